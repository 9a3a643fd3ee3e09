#pragma once

#include <QColor>
#include <QMainWindow>
#include <QPoint>
#include <QString>

#include "toolkit/FileLock.h"
#include "workspace/GridRows.h"
#include "workspace/OutputSeams.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cstdint>

class QAction;
class QCheckBox;
class QKeyEvent;
class QMenu;
class QScrollArea;
struct RunData;
enum class AutoExport;
class WorkspaceEngineHost;
namespace engine {
class Engine;
}
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class StringGrid;
class TProgram;

// The main window: the task's tables, run control and results, and the program's start-up and
// shut-down. Created first; its FormCreate settles the program folder and the single-instance lock.
class TTasksForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TTasksForm(TProgram& program, QWidget* parent = nullptr);
    ~TTasksForm() override;

    TProgram& Program;

    // --- Start-up and shut-down ---
    void FormCreate();
    void FormShow();
    // Start-up imports at the first showing: "import/autostart.imo" (optimizer settings) and the
    // stock table caption "import/stocklist_header.txt"; each runs at most once.
    void AutostartSettings();
    void AutostartStockHeader();
    // Commits the cell being edited, saves what changed and releases the files; false when the
    // user cancelled a question or a save failed (the window then stays open).
    bool FormCloseActions();
    // The leave-grid check of the table that has the focus; false when its cell was refused.
    bool TasksLeaveGrids();
    // Savers of the exit sequence, each with its only-if-changed and ask-first flags; false stops
    // the closing. Filled by the task files.
    virtual bool SaveTask(bool onlyIfChanged, bool askFirst);
    // Writes "stvrn.opt" (without task) and "stvrn.ini" at exit; false when a write failed.
    virtual bool SaveSettingsAtExit();
    // Closes the settings file and the open task, stock and sample files.
    virtual void CloseDataFiles();

    // --- Run control ---
    void ClearVelaCallVars();

    // Developer-mode controls, visible only with DeveloperMode.
    QPushButton* TestBut = nullptr;
    QPushButton* CallModeBut = nullptr;
    QLabel* UtilLab = nullptr;
    QLabel* WastLab = nullptr;
    QLabel* SecLab = nullptr;
    QLabel* IterLab = nullptr;
    QLabel* CritLab = nullptr;
    QLabel* BoxCountLab = nullptr;
    QLabel* CntCountLab = nullptr;

    QPushButton* RunBut = nullptr;
    QPushButton* StockBut = nullptr;
    QPushButton* ExitBut = nullptr;
    QLineEdit* TitleEdit = nullptr;

    // Number-text marks and start-up switches.
    QString FeetMark = "'";
    QString InchMark = "\"";
    QString FractionDash = "-";
    QString DashMark = "-";
    bool AutoImportStock = true;
    bool AutoImportPieces = true;
    bool AutoImportSettings = true;
    bool AutoImportStockHeader = true;
    bool CellLeaveChecks = true;
    bool CellValidationMessages = true;

    // Table and result colours.
    QColor PieceColor;
    QColor StockColor;
    QColor ResultColor;
    QColor StaleResultColor;
    QColor SelectedCellColor;
    QColor FocusedCellColor;
    QColor InvalidCellColor;
    QColor InvalidFocusedColor;
    QColor CostFontColor;

    // Run and result state.
    int SolverCallMode = 0;
    QString SolvedTaskStamp;
    int ResUtilization = 0;
    int LayoutRowCount = 0;
    int StockListRowCount = 0;
    int SampleListRowCount = 0;
    QString MaxOffcutText = "0";
    bool ResultPresent = false;
    bool ResultStale = false;

    // Tables: pieces, stock and stock range
    // (grids, row counts and their handlers; defined in TasksFormTables.cpp)
    StringGrid* BoxGrid = nullptr;
    StringGrid* CntGrid = nullptr;
    StringGrid* srsGrid = nullptr;
    QWidget* srsPanel = nullptr;
    StringGrid* srsResGrid = nullptr;
    // The range table's rows (Maximum, Increment, Minimum) and the range results' (USE, Totals).
    static constexpr int RangeRows = 3;
    static constexpr int RangeResultRows = 2;
    QWidget* CntPanel = nullptr;
    QLabel* BoxLabel = nullptr;
    QLabel* CntLabel = nullptr;
    QLabel* srsMinLabel = nullptr;
    QLineEdit* BoxSizeEd = nullptr;
    QLineEdit* BoxSumEd = nullptr;
    QLineEdit* BoxLeftEd = nullptr;
    QLineEdit* CntSizeEd = nullptr;
    QLineEdit* CntSumEd = nullptr;
    QLineEdit* CntUsedEd = nullptr;
    QLineEdit* CntCostEd = nullptr;
    int PieceRowCount = 0;
    int StockRowCount = 0;

    // The engine's limits.
    static constexpr int PieceQuantityLimit = 5000;
    static constexpr int PieceKindLimit = 1000;
    static constexpr int StockQuantityLimit = 5000;
    // The cell rules of the pieces (size, quantity, left, mark), stock (size, max, use, cost) and
    // stock range (size, cost) tables, by column.
    static const std::array<ColumnRule, 4> PieceColumns;
    static const std::array<ColumnRule, 4> StockColumns;
    static const std::array<ColumnRule, 2> RangeColumns;
    static constexpr int StockTypeLimit = 100;
    enum TableIndex { PieceTable = 0, StockTable = 1, RangeTable = 2 };
    bool TotalsOverLimit[3] = {false, false, false};
    int SkippedPieceRows = 0;
    int SkippedStockRows = 0;
    int UnlimitedStockRows = 0;
    QString PieceCellBackup, StockCellBackup, RangeCellBackup;
    QString TitleBackup, CommentBackup;
    QPoint PieceClickCell, StockClickCell; // column, row of the last mouse press
    // Change stamps of the tables, rebuilt with their totals, and of the optimizer settings.
    QString PieceStamp, StockStamp, RangeStamp, SettingsStamp;
    // Rebuilds SettingsStamp from the optimizer settings.
    void OptStamp();
    // The stamp of the task: stock part (range, list or both), pieces and settings.
    QString TaskStamp(bool recompute, bool both);
    // A shown result that no longer matches the task turns stale.
    void ColorResults();

    // Builds the three grids into TablesArea (called once by FormCreate before the heads).
    void CreateTables();
    void GridHeads();
    // Shows the stock range table instead of the stock table, or back.
    void ShowRangeDisplay(bool range);
    bool RangeModeOn() const;

    // Cell checks: 0 valid or empty, 1 refused the first time, 2 refused again.
    int BoxValidCell(int col, int row);
    int CntValidCell(int col, int row);
    int srsValidCell(int col, int row);
    int BoxLeaveCell(bool dropIfEmpty);
    int CntLeaveCell(bool dropIfEmpty);
    int srsLeaveCell(bool dropIfEmpty);
    // False when a freshly refused cell keeps the focus (the action that asked is abandoned).
    bool BoxLeaveGrid();
    bool CntLeaveGrid();
    bool srsLeaveGrid();
    bool BoxValidCellsAll();
    bool CntValidCellsAll();
    bool srsValidCellsAll();
    bool BoxValidGrid();
    bool CntValidGrid(bool merge);
    bool srsValidGrid();
    bool BoxCompleteGrid();
    bool CntCompleteGrid();
    bool srsCompleteGrid();
    // The gate of a run: tidy, check, complete, totals.
    bool BoxCheckGrid();
    bool CntCheckGrid();
    bool srsCheckGrid();
    // Totals, limits and stamps; pieces and stock return the total quantity.
    int64_t BoxTotStamp(bool showMessages);
    int64_t CntTotStamp(bool showMessages);
    void srsTotStamp(bool showMessages);
    void BoxClear();
    void CntClear();
    void srsClear();
    void BoxCntSrsClear();
    void BoxLabelClick();
    void CntLabelClick();
    void MergePieceRows();
    void MergeStockRows();

    // What other windows change in the tables (the settings and matching windows).
    enum class FormatColumns { Sizes, Costs };
    // A format Apply: every cell of the size or cost columns of the three tables rewritten by
    // convert, then equal rows merged.
    void ApplyFormatToTables(FormatColumns columns, const std::function<QString(const QString&)>& convert);
    // Cuts the pieces' marks to maxBytes, then merges equal rows.
    void CutMarksToLength(std::size_t maxBytes);
    void SetMarkColumnWidth(int width);
    // Checks every cell of the three tables again without messages and stamps their totals.
    void RevalidateTables();
    // The background of the pieces and stock tables.
    void ColorTables(const QColor& pieces, const QColor& stock);

    // The look of an owner-drawn cell; custom false keeps the grid's own.
    struct CellLook {
        bool custom = false;
        QColor background, font;
    };
    CellLook BoxCellLook(int col, int row, bool selected, bool focused) const;
    CellLook CntCellLook(int col, int row, bool selected, bool focused) const;
    CellLook srsCellLook(int col, int row, bool selected, bool focused) const;
    CellLook srsResCellLook(int col, int row, bool selected) const;

    // Grid events.
    bool BoxGridSelectCell(int& col, int& row);
    bool CntGridSelectCell(int& col, int& row);
    bool srsGridSelectCell(int& col, int& row);
    bool BoxGridKeyDown(QKeyEvent* key, bool editing);
    bool CntGridKeyDown(QKeyEvent* key, bool editing);
    bool srsGridKeyDown(QKeyEvent* key, bool editing);
    void FocusStockButton();
    // The title edit: Esc puts back the text it had when entered; white while entered, aqua after.
    void TitleEditHandlers();
    // The comment edit: Esc puts back the text it had when entered.
    void CommentEditHandlers();
    bool BoxGridContextPopup();
    bool CntGridContextPopup();
    bool srsGridContextPopup();
    void BoxGridDblClick(int col);
    void CntGridDblClick(int col);
    void BoxGridMouseUp();
    void CntGridMouseUp();
    // End of tables

    // Run control, results grid, stamps and commands
    // (RunControl.cpp, TasksFormCommands.cpp)
    // The exchange block with the engine and what is derived from a result.
    std::shared_ptr<RunData> Vela;
    std::shared_ptr<WorkspaceEngineHost> SolverHost;
    std::shared_ptr<engine::Engine> Solver; // destroyed before its host
    // Stands in for the engine call when set (tests hand in a known result).
    std::shared_ptr<SolverStandIn> SolverOverride;
    // The layout view, the sequencing window, exports and printing, the stock page's lists and
    // the benchmark series; wired by the program's start.
    OutputSeams Outputs;

    void GetOptSets();
    bool GetGridData(int trackRow);
    void RunSolver(bool writeBack);
    // The warning for pieces longer than every stock of the run, empty when there are none.
    QString TooLongPiecesText() const;
    // Messages shown when the window was last activated or deactivated.
    int MessagesAtActivation = 0;
    void RunButClick();
    // The Track button has stages to offer.
    bool TrackHasStages() const;
    void OpenVelaCallResult(bool commaSeparated);
    // The last grid text built (the layout list writer reads it in its comma-separated form).
    std::vector<std::array<std::string, 6>> LastResultRows;
    void PutUsedCounts();
    void ResFillControls();
    void ClearResults(bool closeView);
    // Drops the shown result with the exchange block's (both hold the old scale after a format
    // change) and recolours.
    void ClearResult();
    void ResultColors(bool current);
    // Colours and result buttons after the staleness test (ColorResults sets ResultStale first).
    void ApplyResultState();
    bool ViewStale = false;
    QString ResultStamp() const;
    void WaitFormPosition(QWidget* window, int mode);
    void ShowDeveloperCounts();
    QWidget* LayoutViewWindow() const;
    void RedrawLayoutView(int firstLayout);
    CellLook ResultCellLook(int col, int row) const;

    bool RangeMode() const { return RangeModeOn(); }
    bool ShowLayoutNumbers = false;
    bool AbortRequested = false;
    // Esc stopped the last engine call (kept after RunSolver resets the abort flags).
    bool RunAborted = false;
    QString LargestOffcutText;
    int LayoutViewFormat() const;
    int LayoutShowFormat() const;

    // Result area, buttons and menus.
    void CreateResultsArea();
    QScrollArea* ResultScroll = nullptr;
    StringGrid* ResultGrid = nullptr;
    QLabel* CutLayLab = nullptr;
    QLineEdit* UtilEd = nullptr;
    QLineEdit* WastEd = nullptr;
    QLineEdit* LengthEd = nullptr;
    QLineEdit* CostEd = nullptr;
    QLineEdit* LaySumEd = nullptr;
    QLabel* UtilLabel = nullptr;
    QLabel* WasteLabel = nullptr;
    QLabel* LengthLabel = nullptr;
    QLabel* CostLabel = nullptr;
    QLabel* SawCutsLab = nullptr;
    QPushButton* OptBut = nullptr;
    QPushButton* ViewBut = nullptr;
    QPushButton* SeqButton = nullptr;
    QPushButton* LayoutButton = nullptr;
    QPushButton* TrackBut = nullptr;
    QPushButton* HelpBut = nullptr;
    QCheckBox* srsCheck = nullptr;
    QMenu* LayoutPopup = nullptr;
    QMenu* GridPopup = nullptr;
    QMenu* HelpPopup = nullptr;
    std::array<QAction*, 14> LayForm{};
    QAction* ChooseForm = nullptr;
    QAction* SizeForm = nullptr;
    QAction* MarkForm = nullptr;
    QAction* SizeMarkForm = nullptr;
    QAction* SizeAllForm = nullptr;
    QAction* CopyClpForm = nullptr;
    QAction* InsRowPop = nullptr;
    QAction* DelRowPop = nullptr;
    QAction* ClrTblPop = nullptr;
    QAction* ChkTblPop = nullptr;
    QAction* SortTblPop = nullptr;
    QAction* CopyTblSpace = nullptr;
    QAction* CopyTblComma = nullptr;
    QAction* PasteTblRepl = nullptr;
    QAction* PasteTblAppd = nullptr;
    QAction* ActionTblPop = nullptr;

    void OptButClick();
    void ViewButClick();
    void SeqButtonClick();
    void LayoutButtonClick();
    void TrackButClick();
    void CallModeButClick();
    // Developer's benchmark series on a "test" task, run by the benchmark seam.
    void TestButClick();
    void srsCheckClick();
    void SetLayoutViewFormat(int format);
    void SetLayoutShowFormat(int showFormat);
    // The table pop-up: which grid it acts on, set up as the menu opens.
    StringGrid* PopupGrid() const;
    void GridPopupOpen();
    void GridPopupCommand(QAction* item);
    void UpdateQuantityByLeft();
    void FormActivate(bool active);
    void ResizeTotals();
    // End of run control, results grid, stamps and commands

    // Task files
    // (TasksFormFiles.cpp: the current task's ".tsk", ".opt" and ".res" and the task menu)
    // The current task file, relative to the program folder (kept in the ini record).
    std::string& TaskFileName();
    // Held open and locked from the task's load or save until the next switch or the exit.
    toolkit::LockedFile TaskDataFile;
    QLineEdit* CommentEdit = nullptr;
    QPushButton* TaskFileBut = nullptr;
    QMenu* TaskPopup = nullptr;
    QAction* PrintLabelsItem = nullptr;
    // Versions and scales of the task file last read; the stored solution follows them.
    int32_t CellFileVersion = 100;
    int32_t CellFileSizeScale = 100;
    int32_t CellFileCostScale = 100;
    // Set by the first load or save of a task in this run.
    bool TaskLoaded = false;
    // Stamps at the last load or save.
    QString SavedTaskStamp, SavedTitleStamp, SavedMatchStamp, SavedResultStamp;
    QString TitleStamp() const;
    QString DefaultTitle() const;
    void DefaultComment();
    void NewFileNameCaption();
    // Builds the comment edit, the "..." button and the task menu (once).
    void CreateTaskFileControls();
    void TaskFileButClick();
    // SaveTask (above): false when the user cancelled or a file could not be written; the saved
    // stamps then stay.
    // Loads the task named TaskFileName, or creates it when missing. False when it could not be
    // read: it is refused as it is, and a task that was open stays as it was (the caller restores
    // the name). A missing task is made only under a ".tsk" name none of whose files exists.
    bool LoadTask();
    // The start-up's load of the last task: a task file of the stored name opens under that name,
    // whatever its ending or characters. A stored name without a task file gets the ".tsk" ending
    // as a chosen one does; a name that is blank, cannot be read, or is not free for a new task is
    // left as it is, and the program starts on a new task of a name not yet taken.
    bool LoadLastTask();
    bool SaveVelaCallResult();
    // False when no solution was restored.
    bool LoadVelaCallResult();
    bool OpenTask(bool saveFirst, bool newTask);
    // The two ways of OpenTask: a name typed for a new task, or a file chosen in the dialog.
    bool CreateNamedTask(bool saveFirst);
    bool OpenChosenTask(bool saveFirst);
    void SaveTaskAs();
    void OpenWithMatches();
    void ClearAllTables();
    void CloseTaskFile();
    void StoreSavedStamps();
    // End of task files

    // List import and clipboard
    // (TasksFormImport.cpp: the "&Data" menu, the start-up lists, copy and paste of the tables)
    QPushButton* ImportBut = nullptr;
    QMenu* ImportPopup = nullptr;
    QAction* ImpStock = nullptr;
    QAction* ImpSettings = nullptr;
    void CreateImportControls();
    // The export entries of the "&Data" menu; "Export &Layouts" needs a solution shown,
    // "Export La&bels (.lab file)" a current one.
    void CreateExportMenus();
    QMenu* ExportTaskMenu = nullptr;
    QMenu* ExportLaysMenu = nullptr;
    QAction* FileLabels = nullptr;
    void ImportButClick();
    // Import a list file (relative to the program folder) into the pieces or stock table with the
    // current import settings, replacing or appending; false when a line was refused.
    bool ImportBoxes(const std::string& fileName, bool replace);
    bool ImportConts(const std::string& fileName, bool replace);
    // False when the import stopped or the list held no rows (then, with noRows, that is told).
    bool ImportListFile(bool pieces, const std::string& fileName, bool replace, bool* noRows = nullptr);
    void ReportImportLine(StringGrid& grid, int row, const QString& text);
    QString FilterPieceBySep() const;
    QString FilterStockBySep() const;
    bool ImportSeparatorsAreCommas() const;
    // The open dialog of the import menu; the chosen name goes into ImportFileName.
    bool ChooseImportFile(const QString& title, const QString& filter, const QString& defaultExt);
    void ImpBoxes(bool replace);
    void ImpConts(bool replace);
    void ImpSettingsClick();
    // Start-up lists "import/autostart.ims" and "import/autostart.imp", each at most once.
    void AutostartStocks();
    void AutostartPieces();
    // The clipboard goes through a log file of the import folder and the list import.
    void PasteList(bool pieces, bool replace);
    // Writes the clipboard text into the log (relative to the program folder) after the question;
    // false when there was no text, the user cancelled or the log could not be written.
    static bool ClipboardToPasteLog(const QString& question, const std::string& logName);
    void PasteBoxes(bool replace);
    void PasteConts(bool replace);
    void CopyTable(bool pieces, bool comma);
    void CopyPiecesTable(bool comma);
    void CopyStockTable(bool comma);
    void CopyLayoutsTable(bool comma, bool withCost);
    // End of list import and clipboard

    // Task-and-solution workbook (TasksFormExcel.cpp: the "&Data" menu's workbook and web page)
    QAction* FileSolutExcel = nullptr;
    QAction* FileSolutHTML = nullptr;
    void CreateWorkbookExportItems();
    // Checks the tables and settings, takes the file name (from the save dialog, or without one
    // into the folder of the last export) and writes the task, with its solution when it is
    // current, as a workbook (".xls") or web page (".htm").
    void TaskExportExcel(bool automatic, bool html);
    // End of task-and-solution workbook

    // Where CreateTables puts the grids.
    QWidget* TablesArea = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool firstShowDone_ = false;
};
