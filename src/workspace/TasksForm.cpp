/*
 * Builds the main window and carries the program through start-up, first showing and exit. The
 * constructor makes the widgets and then calls FormCreate, which enters the program folder, checks
 * for a running copy and sets the starting state. Program.StartupComplete links the stages:
 * FormCreate clears it, and until it is set elsewhere the showing starts no imports and closing
 * saves nothing. Closing runs through FormCloseActions, which checks the focused table, saves,
 * closes the files and goes back to the start-up folder; a refusal before the files are closed
 * keeps the window open.
 */
#include "workspace/TasksForm.h"

#include "toolkit/BgrColor.h"
#include "toolkit/FileLock.h"
#include "toolkit/Help.h"
#include "toolkit/ProgramFolder.h"
#include "toolkit/StringGrid.h"
#include "workspace/DemoStatForm.h"
#include "workspace/Messages.h"
#include "workspace/Program.h"
#include "workspace/SettingsStartup.h"
#include "workspace/StockForm.h"
#include "workspace/UseHtmlHelp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using toolkit::BgrColor;

TTasksForm::TTasksForm(TProgram& program, QWidget* parent) : QMainWindow(parent), Program(program)
{
    // Set first, so code reached from the rest of the constructor can find the window through
    // Program; the widget pointers are still null at this point.
    Program.TasksForm = this;
    setObjectName("TasksForm");
    setWindowTitle(Program.Title);
    toolkit::SetHelpContext(this, MainWindowHelp);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* top = new QHBoxLayout;
    TitleEdit = new QLineEdit(central);
    TitleEdit->setObjectName("TitleEdit");
    top->addWidget(TitleEdit, 1);
    RunBut = new QPushButton("&Run", central);
    RunBut->setObjectName("RunBut");
    top->addWidget(RunBut);
    StockBut = new QPushButton("&Stock", central);
    StockBut->setObjectName("StockBut");
    top->addWidget(StockBut);
    TestBut = new QPushButton("Test", central);
    TestBut->setObjectName("TestBut");
    top->addWidget(TestBut);
    CallModeBut = new QPushButton("0", central);
    CallModeBut->setObjectName("CallModeBut");
    top->addWidget(CallModeBut);
    ExitBut = new QPushButton("&Exit", central);
    ExitBut->setObjectName("ExitBut");
    top->addWidget(ExitBut);
    layout->addLayout(top);

    auto* counters = new QHBoxLayout;
    // Each pair holds the address of a label member, so the loop fills the members themselves and
    // gives each label its object name.
    for (auto [label, name] : {std::pair{&UtilLab, "UtilLab"},
                               {&WastLab, "WastLab"},
                               {&SecLab, "SecLab"},
                               {&IterLab, "IterLab"},
                               {&CritLab, "CritLab"},
                               {&BoxCountLab, "BoxCountLab"},
                               {&CntCountLab, "CntCountLab"}}) {
        *label = new QLabel("0", central);
        (*label)->setObjectName(name);
        counters->addWidget(*label);
    }
    counters->addStretch();
    layout->addLayout(counters);
    // Hidden here because DeveloperMode is not settled until FormCreate; if that returns early,
    // they stay hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{TestBut, CallModeBut, UtilLab, WastLab, SecLab, IterLab,
                                                      CritLab, BoxCountLab, CntCountLab})
        w->setVisible(false);

    TablesArea = new QWidget(central);
    TablesArea->setObjectName("TablesArea");
    layout->addWidget(TablesArea, 1);
    setCentralWidget(central);
    // The grids go into TablesArea, so it has to exist by now, and FormCreate has to come after
    // these calls because it ends by setting the grid heads.
    CreateTables();
    CreateResultsArea();
    CreateImportControls();

    connect(ExitBut, &QPushButton::clicked, this, &QWidget::close);
    // StockForm is looked up at each click, not captured, so the button does nothing while there
    // is no stock window.
    connect(StockBut, &QPushButton::clicked, this, [this] {
        if (TStockForm* stock = Program.StockForm)
            stock->setVisible(!stock->isVisible());
    });

    FormCreate();
}

TTasksForm::~TTasksForm() = default;

void TTasksForm::FormCreate()
{
    Program.StartupComplete = false;

    // Every relative file name is below the program folder from here on.
    Program.StartupFolder = QDir::currentPath();
    const QString home = toolkit::ProgramFolder();
    // mkpath also succeeds when the folder is already there, so this branch means it could not be
    // created or could not be entered.
    if (!QDir().mkpath(home) || !QDir::setCurrent(home)) {
        ShowMessageDialog("Program folder is not accessible:\r" + home, DialogKind::Error, toolkit::mbOK);
        Program.Terminate();
        return;
    }
    // Data files opened from now on are locked against other programs.
    toolkit::SetExclusiveFileMode(true);

    // The running copy holds "stvrn.ini".
    if (toolkit::IsFileLocked("stvrn.ini")) {
        // The lock test uses a relative name, so it works on the program folder's file only after
        // setCurrent above. This return, like the one before it, leaves StartupComplete false.
        ShowMessageDialog(Program.Title + " is already running", DialogKind::Warning, toolkit::mbOK);
        Program.Terminate();
        return;
    }

    // Only the first argument counts, and its case must match; the isEmpty test keeps first() from
    // being called on an empty list.
    Program.DeveloperMode = !Program.Arguments.isEmpty() && Program.Arguments.first() == "DebTest";
    for (QWidget* w : std::initializer_list<QWidget*>{TestBut, CallModeBut, UtilLab, WastLab, SecLab, IterLab,
                                                      CritLab, BoxCountLab, CntCountLab})
        w->setVisible(Program.DeveloperMode);

    FeetMark = "'";
    InchMark = "\"";
    FractionDash = "-";
    DashMark = "-";
    AutoImportStock = AutoImportPieces = AutoImportSettings = AutoImportStockHeader = true;
    CellLeaveChecks = true;
    CellValidationMessages = true;

    move(4, 4);
    resize(796, 555);

    PieceColor = BgrColor(0xFFFFEA);
    StockColor = BgrColor(0xFDF0FF);
    ResultColor = BgrColor(0xE2FFFF);
    StaleResultColor = BgrColor(0xEFEFEF);
    SelectedCellColor = BgrColor(0xFFFFB0);
    FocusedCellColor = BgrColor(0xFFFF60);
    InvalidCellColor = BgrColor(0xCCCCFF);
    InvalidFocusedColor = BgrColor(0xAAAAFF);
    CostFontColor = BgrColor(0x005500);

    ClearVelaCallVars();
    SolverCallMode = 0;
    SolvedTaskStamp.clear();
    ResUtilization = 0;
    PieceRowCount = 0;
    StockRowCount = 0;
    LayoutRowCount = 0;
    StockListRowCount = 0;
    SampleListRowCount = 0;
    MaxOffcutText = "0";
    ResultPresent = false;
    ResultStale = false;

    TitleEdit->setToolTip("Current task title (by default - file name)");
    GridHeads();
}

void TTasksForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored, and must not run the start-up work again.
    if (!event->spontaneous())
        FormShow();
}

void TTasksForm::FormShow()
{
    // Returning here leaves the import switches set, so a later showing can still do the imports.
    if (!Program.StartupComplete)
        return;
    (Program.DeveloperMode ? TestBut : RunBut)->setFocus();
    // Files of the import folder taken in without asking, each once per run.
    AutostartStocks();
    AutostartPieces();
    AutostartSettings();
    // Last, because it tests Opt.RangeMode, which belongs to the optimizer settings imported just
    // before.
    AutostartStockHeader();
}

void TTasksForm::AutostartSettings()
{
    if (!AutoImportSettings)
        return;
    // Cleared before the file is looked for, so a missing file also uses up the one attempt of
    // this run.
    AutoImportSettings = false;
    const std::string name = "import/autostart.imo";
    if (!QFile::exists(QString::fromStdString(ProgramPath(name))))
        return;
    OptTaskPart task;
    LoadOptSet(Program, name, false, task, true);
}

void TTasksForm::AutostartStockHeader()
{
    if (!AutoImportStockHeader)
        return;
    // Cleared before the range mode test: a start in range mode gives up the caption for the whole
    // run, even if the mode is switched off later.
    AutoImportStockHeader = false;
    if (Program.Settings.Opt.RangeMode || !CntLabel)
        return;
    QFile file(QString::fromStdString(ProgramPath("import/stocklist_header.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Only the first line is used, read in the system's local encoding; trimming removes its line
    // end. An empty file blanks the caption, while one that cannot be opened leaves it unchanged.
    CntLabel->setText(QString::fromLocal8Bit(file.readLine()).trimmed());
    // 10 pixels in from the table's left edge and 20 narrower than the table; a long caption
    // does not widen the table.
    CntLabel->setContentsMargins(10, 0, 10, 0);
    CntLabel->setSizePolicy(QSizePolicy::Ignored, CntLabel->sizePolicy().verticalPolicy());
}

void TTasksForm::closeEvent(QCloseEvent* event)
{
    if (!FormCloseActions()) {
        event->ignore();
        return;
    }
    event->accept();
    // The main window ends the program.
    Program.Terminate();
}

bool TTasksForm::FormCloseActions()
{
    // A refused cell keeps the focus and the window.
    if (!TasksLeaveGrids())
        return false;
    // After a failed start-up the saves are skipped, but the files are still closed and the folder
    // restored below.
    if (Program.StartupComplete) {
        // The benchmark's result belongs to its random tasks: it is dropped, and the task with the
        // user's edits is saved as always.
        if (Program.DemoStatForm && Program.DemoStatForm->isVisible() && ResultPresent)
            ClearResult();
        bool saved = SaveTask(true, true);
        // The order is task, stock, samples, and the first failure or cancel stops the chain. If
        // the stock save returns false, the samples are not tried and the window stays open, with
        // the task already saved.
        if (saved && Program.StockForm)
            saved = Program.StockForm->SaveStock(true, true) && Program.StockForm->SaveSampl(true, true);
        if (!saved)
            return false;
        // A failed settings write has shown its message; it does not keep the program open.
        SaveSettingsAtExit();
    }
    // Files are closed after the last save and before the folder changes, since relative file
    // names resolve against the program folder.
    CloseDataFiles();
    Program.RestoreStartupFolder();
    ExitBut->setFocus();
    return true;
}

bool TTasksForm::TasksLeaveGrids()
{
    if (!Program.StartupComplete)
        return true;
    QWidget* focus = QApplication::focusWidget();
    auto active = [focus](QWidget* grid) {
        // While a cell is edited the focus can sit on an editor inside the grid, so descendants
        // count too. A missing grid or no focused widget counts as inactive.
        return grid && focus && (grid == focus || grid->isAncestorOf(focus));
    };
    // At most one grid can hold the focus, so the first match decides and the other tables are not
    // checked.
    if (active(BoxGrid))
        return BoxLeaveGrid();
    if (active(CntGrid))
        return CntLeaveGrid();
    if (active(srsGrid))
        return srsLeaveGrid();
    return true;
}

bool TTasksForm::SaveSettingsAtExit()
{
    return SettingsShutdown(Program);
}

void TTasksForm::CloseDataFiles()
{
    // Also reached when start-up failed, so both calls have to cope with files that were not
    // opened.
    CloseTaskFile();
    CloseSettingsFiles(Program);
}
