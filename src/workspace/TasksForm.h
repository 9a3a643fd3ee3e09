#pragma once

#include <QColor>
#include <QPoint>
#include <QMainWindow>
#include <QString>

#include <cstdint>

class QKeyEvent;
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
    bool BoxGridContextPopup();
    bool CntGridContextPopup();
    bool srsGridContextPopup();
    void BoxGridDblClick(int col);
    void CntGridDblClick(int col);
    void BoxGridMouseUp();
    void CntGridMouseUp();
    // End of tables

    // Where CreateTables puts the grids.
    QWidget* TablesArea = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool firstShowDone_ = false;
};
