#pragma once

#include <QColor>
#include <QMainWindow>
#include <QString>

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
    // Commits the cell being edited, saves what changed and releases the files; false when the
    // user cancelled a question or a save failed (the window then stays open).
    bool FormCloseActions();
    void TasksLeaveGrids();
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
    int PieceRowCount = 0;
    int StockRowCount = 0;
    // Builds the three grids into TablesArea (called once by FormCreate before the heads).
    void CreateTables();
    void GridHeads();
    void BoxLeaveGrid();
    void CntLeaveGrid();
    void srsLeaveGrid();
    // End of tables

    // Where CreateTables puts the grids.
    QWidget* TablesArea = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool firstShowDone_ = false;
};
