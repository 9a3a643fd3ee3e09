/*
 * Runs the window with two editable lists, stock material and piece samples, one on each tab. The
 * same methods serve both: a ListPage carries the widgets, row count, file lock and saved stamp of
 * one list, and its Kind picks the texts, limits and file format. The grid text is the working
 * copy of the rows; ListData takes a snapshot, the core routines change it and ShowListData puts
 * it back. A list counts as unsaved when its Stamp differs from SavedStamp, which loading and
 * saving set. While a list is current its file is held open as a lock, so the lock has to be
 * released before another file is chosen and taken again when nothing was chosen. Write-offs and
 * transfers exchange rows with the tables of the main window, reached through Program.TasksForm.
 */
#include "workspace/StockForm.h"

#include "toolkit/Clipboard.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Help.h"
#include "toolkit/PrintSetup.h"
#include "toolkit/PrinterText.h"
#include "toolkit/StringGrid.h"
#include "toolkit/WindowPlace.h"
#include "workspace/GridRows.h"
#include "workspace/MatchForm.h"
#include "workspace/Messages.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/SettingsStartup.h"
#include "workspace/TasksForm.h"
#include "workspace/UseHtmlHelp.h"
#include "workspace/core/ListImport.h"
#include "workspace/core/NumberText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>

using toolkit::LockedFile;
using toolkit::mbNo;
using toolkit::mbOK;
using toolkit::mbOKCancel;
using toolkit::mbYes;
using toolkit::mbYesNoCancel;
using toolkit::mrCancel;
using toolkit::mrNo;
using toolkit::mrOk;
using toolkit::mrYes;

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

const QColor StockListColor(0xFF, 0xF0, 0xFD); // BGR FDF0FF
const QColor PieceListColor(0xEA, 0xFF, 0xFF); // BGR FFFFEA
const QColor CommentColor(0xF3, 0xF3, 0xF3);
const QColor CopyFontColor(Qt::blue);
const QColor CostFontColor(0x00, 0x55, 0x00);

// The texts that tell the twins apart.
struct ListTexts {
    // Put in front of " file:", " List created" and similar words, so it has to read well as the
    // first word of a message.
    const char* noun;      // "Stock" / "Sample"
    const char* listName;  // in the accept messages
    // Kept with its dot for building names; the file dialogs want it without, so they get mid(1),
    // which makes "stc" out of ".stc".
    const char* extension; // ".stc" / ".spl"
    const char* filter;
    const char* openTitle;
    // The file name and " ?" are added right behind this text, which is why it ends in a colon and
    // blanks.
    const char* saveQuestion;
    const char* newCaption;
    const char* newPrompt;
};

// The tables are function statics, so the reference stays valid for the whole run and callers may
// keep it.
const ListTexts& TextsOf(StockListKind kind)
{
    static const ListTexts stock{"Stock",
                                 "Stock Material Inventory List",
                                 ".stc",
                                 "STVN Stock Material data files *.stc|*.stc",
                                 "Choose Stock List to load,  or enter a new Stock List name",
                                 "Save current Stock List state\rin:  ",
                                 " STVN:  new Stock List creation",
                                 "Enter a new Stock List file name"};
    static const ListTexts sample{"Sample",
                                  "Piece Samples Reference List",
                                  ".spl",
                                  "STVN Piece Samples data files *.spl|*.spl",
                                  "Choose Sample List to load,  or enter a new List name",
                                  "Save current Sample List\rin:  ",
                                  " STVN:  new Sample List creation",
                                  "Enter a new Sample List file name"};
    return kind == StockListKind::Stock ? stock : sample;
}

// Gives the part before the last slash, so "data/a.stc" yields "data" and a plain "a.stc" yields
// an empty string. OpenList passes it on as the folder in which a new name without a usable folder
// is placed.
QString FolderOfName(const std::string& name)
{
    const QString n = Q(name);
    const int slash = n.lastIndexOf('/');
    return slash < 0 ? QString() : n.left(slash);
}

} // namespace

// Builds the window from top to bottom. The tab widget has to exist before CreatePage, which adds
// a tab to it, and the buttons have to exist before the tab-change handler is connected, because
// that handler uses them.
TStockForm::TStockForm(TProgram& program, QWidget* parent) : QWidget(parent), Program(program)
{
    Program.StockForm = this;
    setObjectName("StockForm");
    toolkit::SetHelpContext(this, StockPageHelp);
    setWindowTitle(Program.Title + "  -  Stock Page");

    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    layout->addWidget(Pages, 1);
    // The order of these two calls fixes the tab numbers: stock becomes tab 0 and samples tab 1,
    // which ActivePage relies on.
    CreatePage(Stock, StockListKind::Stock);
    CreatePage(Sampl, StockListKind::Sample);

    auto* transfers = new QHBoxLayout;
    auto* buttons = new QHBoxLayout;
    auto button = [this](QHBoxLayout* row, const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        row->addWidget(b);
        return b;
    };
    EditBut = button(transfers, "StockEditBut", "&Edit");
    StkCopBut = button(transfers, "StkCopBut", "C&opy");
    StkCopBut->setToolTip("Add the \"Copy\" quantities to the task");
    StkResBut = button(transfers, "StkResBut", "C&lear");
    StkResBut->setToolTip("Clear the \"Copy\" column");
    UpdatePlanBut = button(transfers, "UpdatePlanBut", "&Move Plan > Copy");
    transfers->addStretch(1);
    SubtrBut = button(buttons, "SubtrBut", "&Subtract Used");
    SubtrPlanBut = button(buttons, "SubtrPlanBut", "&Subtract  Produced");
    ReturnBut = button(buttons, "ReturnBut", "&Add  Reusable");
    buttons->addStretch(1);
    CloseBut = button(buttons, "CloseBut", "&Close");
    layout->addLayout(transfers);
    layout->addLayout(buttons);

    connect(EditBut, &QPushButton::clicked, this, [this] { EditMode(ActivePage(), !ActivePage().EditOn); });
    connect(StkCopBut, &QPushButton::clicked, this, &TStockForm::StkCopButClick);
    connect(StkResBut, &QPushButton::clicked, this, &TStockForm::StkResButClick);
    connect(UpdatePlanBut, &QPushButton::clicked, this, &TStockForm::UpdatePlanButClick);
    connect(SubtrBut, &QPushButton::clicked, this, &TStockForm::SubtrButClick);
    connect(SubtrPlanBut, &QPushButton::clicked, this, &TStockForm::SubtrPlanButClick);
    connect(ReturnBut, &QPushButton::clicked, this, &TStockForm::ReturnButClick);
    connect(CloseBut, &QPushButton::clicked, this, &QWidget::close);
    // Connected after both tabs were added, so the change signal of the first tab does not reach
    // it. The subtract and add buttons for stock give way to the two plan buttons on the sample
    // tab.
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        EditBut->setText(ActivePage().EditOn ? "&Edit stop" : "&Edit");
        const bool stock = &ActivePage() == &Stock;
        SubtrBut->setVisible(stock);
        ReturnBut->setVisible(stock);
        SubtrPlanBut->setVisible(!stock);
        UpdatePlanBut->setVisible(!stock);
        RangeControls();
    });
    // No tab change has been handled yet, so the state that fits the stock tab is set by hand
    // here.
    SubtrPlanBut->setVisible(false);
    UpdatePlanBut->setVisible(false);
    ResultButtons();

    // Keys of the file menu, on the list of the active tab.
    auto key = [this](QKeyCombination combination, std::function<void()> action) {
        auto* shortcut = new QShortcut(QKeySequence(combination), this);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    // These keys look up the active page when pressed, whereas the menu items built in CreatePage
    // are tied to their own page. Ctrl+S also differs from the menu's Save: it asks before
    // writing, the menu item writes at once.
    key(Qt::CTRL | Qt::Key_N, [this] { OpenList(ActivePage(), true, true); });
    key(Qt::CTRL | Qt::Key_O, [this] { OpenList(ActivePage(), true, false); });
    key(Qt::CTRL | Qt::Key_S, [this] { SaveList(ActivePage(), false, true); });
    key(Qt::ALT | Qt::Key_F, [this] { PopupFileMenu(ActivePage()); });

    resize(380, 520);
}

TStockForm::~TStockForm() = default;

// Fills one ListPage with its widgets, menu and grid callbacks. The callbacks keep a reference to
// the page, so it must be a member of the window, as Stock and Sampl are, and must not be a
// temporary or be moved afterwards.
void TStockForm::CreatePage(ListPage& page, StockListKind kind)
{
    const bool stock = kind == StockListKind::Stock;
    const QString prefix = stock ? "Stock" : "Sampl";
    page.Kind = kind;
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);

    auto* fileRow = new QHBoxLayout;
    auto* title = new QLabel(stock ? "Inventory List" : "Reference List");
    fileRow->addWidget(title);
    page.FileEdit = new QLineEdit;
    page.FileEdit->setObjectName(prefix + "Edit");
    page.FileEdit->setReadOnly(true);
    page.FileEdit->setToolTip(stock ? "Current Stock List file name" : "Current Sample List file name");
    // While the hint shows the file name, it follows the name.
    connect(page.FileEdit, &QLineEdit::textChanged, this, [&page](const QString& text) {
        // Both fixed hints begin with the letter C, and that first letter tells the fixed hint
        // from a shown file name here and in eventFilter. Rewording the fixed hints means changing
        // these tests too.
        if (!page.FileEdit->toolTip().startsWith('C'))
            page.FileEdit->setToolTip(text);
    });
    fileRow->addWidget(page.FileEdit, 1);
    page.FileBut = new QPushButton("...");
    page.FileBut->setObjectName(prefix + "FileBut");
    page.FileBut->setFixedWidth(28);
    fileRow->addWidget(page.FileBut);
    layout->addLayout(fileRow);

    page.Grid = new StringGrid(ListColumns, 6);
    page.Grid->setObjectName(prefix + "Grid");
    const int widths[] = {88, 44, 42, 72};
    // Row 0 carries the heads, so list rows count from 1 throughout. The two lists differ in the
    // second and fourth columns, available amount and cost against plan and mark.
    const char* heads[] = {"   Size", stock ? " Avail" : " Plan", " Copy", stock ? "  Cost" : "  Mark"};
    for (int c = 0; c < ListColumns; ++c) {
        page.Grid->setColWidth(c, widths[c]);
        page.Grid->setCell(c, 0, heads[c]);
    }
    layout->addWidget(page.Grid, 1);

    page.CommEdit = new QLineEdit;
    page.CommEdit->setObjectName(prefix + "CommEdit");
    page.CommEdit->setPlaceholderText(stock ? "<Stock Comments>" : "<Sample Comments>");
    page.CommEdit->setMaxLength(ListCommentLimit);
    QPalette palette = page.CommEdit->palette();
    palette.setColor(QPalette::Base, CommentColor);
    page.CommEdit->setPalette(palette);
    layout->addWidget(page.CommEdit);

    page.CountLabel = new QLabel;
    page.CountLabel->setObjectName(prefix + "CountLabel");
    // The label exists in both cases, so ShowRowCount can go on updating it while it is hidden.
    page.CountLabel->setVisible(Program.DeveloperMode);
    layout->addWidget(page.CountLabel);

    Pages->addTab(panel, stock ? "   Stock Material   " : "   Piece Samples   ");

    page.FileMenu = new QMenu(this);
    page.FileMenu->setObjectName(prefix + "FileMenu");
    // The title item opens the menu again.
    auto* head = page.FileMenu->addAction(stock ? "Stock List:" : "Sample List:");
    // The reopening goes through a timer of zero length, so it runs from the event loop after the
    // handling of this click is over, not in the middle of it.
    connect(head, &QAction::triggered, this,
            [this, &page] { QTimer::singleShot(0, this, [this, &page] { PopupFileMenu(page); }); });
    page.FileMenu->addSeparator();
    connect(page.FileMenu->addAction("&New"), &QAction::triggered, this,
            [this, &page] { OpenList(page, true, true); });
    connect(page.FileMenu->addAction("&Open..."), &QAction::triggered, this,
            [this, &page] { OpenList(page, true, false); });
    connect(page.FileMenu->addAction("&Save"), &QAction::triggered, this,
            [this, &page] { SaveList(page, false, false); });
    connect(page.FileMenu->addAction("Save &As..."), &QAction::triggered, this,
            [this, &page] { SaveAs(page); });
    page.FileMenu->addSeparator();
    QMenu* print = page.FileMenu->addMenu("&Print");
    print->setObjectName(prefix + "PrintMenu");
    connect(print->addAction("&Single column"), &QAction::triggered, this,
            [this, &page] { Print(page, false); });
    connect(print->addAction("&Double columns"), &QAction::triggered, this,
            [this, &page] { Print(page, true); });
    connect(page.FileMenu->addAction("Printer Se&tup"), &QAction::triggered, this,
            [this] { toolkit::ExecutePrinterSetup(this); });
    page.FileMenu->addSeparator();
    QMenu* import = page.FileMenu->addMenu("&Import Data");
    import->setObjectName(prefix + "ImportMenu");
    // Replace and append share one path; the flag reaches ImportListFile, which empties the list
    // first when it is true.
    connect(import->addAction("&Replace"), &QAction::triggered, this,
            [this, &page] { ChooseImport(page, true); });
    connect(import->addAction("&Append"), &QAction::triggered, this,
            [this, &page] { ChooseImport(page, false); });
    connect(page.FileBut, &QPushButton::clicked, this, [this, &page] { PopupFileMenu(page); });
    // The double click, the hint and the Esc key of these two edits are handled in eventFilter.
    page.FileEdit->installEventFilter(this);
    page.CommEdit->installEventFilter(this);

    StringGrid* grid = page.Grid;
    grid->setBackground(stock ? StockListColor : PieceListColor);
    // Column and row are passed by reference because SelectCell may move the target up by one when
    // it removes a row above it.
    grid->onSelectCell = [this, &page](int& col, int& row) { return SelectCell(page, col, row); };
    grid->onDrawCell = [grid](QPainter* painter, int col, int row, const QRect& rect,
                              StringGrid::CellState state) {
        // The order of the tests is the order of precedence. A text ending in ? or ! gets a red
        // background even when the cell is focused or selected; after that come focus and
        // selection, and the column font colours show just on cells that are none of these. False
        // means nothing was painted here.
        const QString text = grid->cell(col, row);
        QColor background = Qt::white, font = Qt::black;
        const bool marked = text.endsWith('?') || text.endsWith('!');
        if (marked)
            background = state.focused ? QColor(0xFF, 0xAA, 0xAA) : QColor(0xFF, 0xCC, 0xCC);
        else if (state.focused)
            background = QColor(0x60, 0xFF, 0xFF);
        else if (state.selected)
            background = QColor(0xB0, 0xFF, 0xFF);
        else if (col == ListCopyCol)
            font = CopyFontColor;
        else if (col == ListThirdCol && grid->objectName() == "StockGrid")
            font = CostFontColor;
        else
            return false;
        StringGrid::paintCell(painter, rect, text, background, font);
        return true;
    };
    grid->onKeyDown = [this, &page, grid](QKeyEvent* key, bool editing) {
        // Esc puts the text back only where typing is allowed.
        if (key->key() == Qt::Key_Escape && !Editable(page))
            return false;
        // The shared key handler gets pointers to this page's row count and cell backup, so it
        // works on the state that SelectCell and LeaveGrid use. The functions passed along check a
        // cell, refit the count after a change and hand the focus on to the Close button.
        TableKeys keys{grid,
                       &page.RowCount,
                       &page.CellBackup,
                       page.EditOn,
                       [this, &page](int c, int r) { return ValidCell(page, c, r, true); },
                       [this, &page] {
                           FitRowCount(*page.Grid, page.RowCount);
                           ShowRowCount(page);
                       },
                       [this] { CloseBut->setFocus(Qt::TabFocusReason); }};
        return TableKeyDown(keys, key, editing);
    };
    grid->onHeadDoubleClick = [this, &page](int col) { SortByHead(page, col); };
    // Yields false while the current cell takes typing and fails its check, so the fault is
    // reported before any row command can act on it.
    grid->onContextPopup = [this, &page] {
        return !(Editable(page) && ValidCell(page, page.Grid->curCol(), page.Grid->curRow(), true) == 1);
    };
    // Leaving the grid rewrites its rows and may open dialogs, so it waits until start-up is
    // complete.
    grid->onExit = [this, &page] {
        if (Program.StartupComplete)
            LeaveGrid(page);
    };
    // The edit triggers belong to the whole grid, not to a column, so they have to be set again
    // whenever the current cell changes.
    connect(grid, &QTableWidget::currentCellChanged, this, [this, &page] { FitEditing(page); });
    // Comes last because it needs the finished grid. The Edit button does not exist yet at this
    // point, which EditMode allows for.
    EditMode(page, false);
}

// Falls back to the stock list while there is no tab widget or no current tab, so it can be called
// during construction.
TStockForm::ListPage& TStockForm::ActivePage()
{
    return Pages && Pages->currentIndex() == 1 ? Sampl : Stock;
}

// Returns a reference into the settings record. Assigning to it, as OpenList and SaveAs do,
// changes the stored name itself, and later calls to LoadList, SaveList and HoldFile work on the
// new name.
std::string& TStockForm::FileName(const ListPage& page)
{
    return page.Kind == StockListKind::Stock ? Program.Settings.Ini.StockFileName
                                             : Program.Settings.Ini.SampleFileName;
}

// The rows include the head row at index 0, while RowCount counts list rows without it. Code that
// rebuilds the rows has to keep that first entry.
StockListData TStockForm::ListData(const ListPage& page) const
{
    StockListData data;
    data.Rows = page.Grid->toRows();
    data.RowCount = page.RowCount;
    data.Comment = page.CommEdit->text().toStdString();
    return data;
}

// Works on a copy because FitListRows adjusts the rows before they are shown. SavedStamp is left
// alone, so whatever is shown this way counts as a change until LoadList or SaveList sets the
// stamp.
void TStockForm::ShowListData(ListPage& page, const StockListData& data)
{
    StockListData shown = data;
    FitListRows(shown);
    page.Grid->fromRows(shown.Rows);
    page.RowCount = shown.RowCount;
    page.CommEdit->setText(Q(shown.Comment));
    ShowRowCount(page);
}

// Depends on the number format as well as on rows and comment, so two stamps can be compared
// meaningfully when they were made under the same format.
QString TStockForm::Stamp(const ListPage& page) const
{
    return Q(StockListStamp(page.Kind, Program.Number, ListData(page)));
}

QString TStockForm::StockStamp() const
{
    return Stamp(Stock);
}

QString TStockForm::SamplStamp() const
{
    return Stamp(Sampl);
}

void TStockForm::ShowRowCount(ListPage& page)
{
    if (page.CountLabel)
        page.CountLabel->setText(QString::number(page.RowCount) + " / " + QString::number(page.Grid->rows()));
}

// ---------------------------------------------------------------------------------------------
// Cell checks

int TStockForm::ValidCell(ListPage& page, int col, int row, bool messages)
{
    // Callers read 0 as correct and 1 as a fault that keeps the user in the cell. Sizes start at 1
    // and costs at 0, both with the accuracy of the number format; quantities and copies are
    // checked with accuracy 0. A quantity may be negative, down to -100000, but a copy count may
    // not. With messages false the check opens no dialog of its own accord for the caller.
    const NumberFormat& nf = Program.Number;
    StringGrid& grid = *page.Grid;
    switch (col) {
    case ListSizeCol:
        return ValidateGridCell(grid, nf, nf.sizeAccuracy, 1, 2000000000, col, row, messages);
    case ListQuantityCol:
        return ValidateGridCell(grid, nf, 0, -100000, 100000, col, row, messages);
    case ListCopyCol:
        return ValidateGridCell(grid, nf, 0, 0, ListQuantityLimit, col, row, messages);
    default:
        if (page.Kind == StockListKind::Stock)
            return ValidateGridCell(grid, nf, nf.costAccuracy, 0, 2000000000, col, row, messages);
        return ValidateMarkCell(grid, nf, col, row, messages);
    }
}

// Tells whether the current cell takes typing. Cells that do not are left without a check, so an
// old fault in a locked column does not trap the user there.
bool TStockForm::Editable(const ListPage& page) const
{
    return page.EditOn || page.Grid->curCol() == ListCopyCol;
}

// Checks without messages and gives one verdict for the list. With allRows false a row counts when
// its Copy cell reads 1 or more: a row with Copy 3 is checked, one with Copy 0 is passed over, so
// faults in rows that are not being transferred do not block the transfer.
bool TStockForm::ValidCellsAll(ListPage& page, bool allRows)
{
    bool ok = true;
    for (int r = 1; r <= page.RowCount; ++r) {
        int copy = 0;
        if (!allRows &&
            !(ReadWholeNumber(TrimBlanks(page.Grid->cellText(ListCopyCol, r)), copy) && copy >= 1))
            continue;
        // The check stands before "&& ok" on purpose. The other way round, the first fault would
        // end the checking and the remaining cells would not be visited.
        for (int c = 0; c < ListColumns; ++c)
            ok = ValidCell(page, c, r, false) == 0 && ok;
    }
    return ok;
}

// The gate before a list is used: cells must be correct first, then complete. A missing size
// refuses the list, as does a missing available amount in the stock list. A missing cost or plan
// is filled with 0 instead. The filling happens row by row, so rows above an incomplete one have
// already been completed when false is returned.
bool TStockForm::AcceptList(ListPage& page, bool allRows)
{
    const ListTexts& t = TextsOf(page.Kind);
    if (!ValidCellsAll(page, allRows)) {
        ShowMessageDialog(QString(t.listName) + "\rdata are not quite correct", DialogKind::Error, mbOK);
        return false;
    }
    const bool stock = page.Kind == StockListKind::Stock;
    for (int r = 1; r <= page.RowCount; ++r) {
        int copy = 0;
        if (!allRows &&
            !(ReadWholeNumber(TrimBlanks(page.Grid->cellText(ListCopyCol, r)), copy) && copy >= 1))
            continue;
        const bool noSize = CellBlank(*page.Grid, ListSizeCol, r);
        const bool noAvail = stock && CellBlank(*page.Grid, ListQuantityCol, r);
        if (noSize || noAvail) {
            ShowMessageDialog(QString(t.listName) + "\rdata are not quite complete", DialogKind::Warning,
                              mbOK);
            return false;
        }
        // The optional column depends on the kind: cost for stock, plan for samples.
        if (CellBlank(*page.Grid, stock ? ListThirdCol : ListQuantityCol, r))
            page.Grid->setCell(stock ? ListThirdCol : ListQuantityCol, r, "0");
        // A cell that counts as blank is set to truly empty text, so stray blanks do not stay in
        // it.
        if (CellBlank(*page.Grid, ListCopyCol, r))
            page.Grid->setCell(ListCopyCol, r, QString());
    }
    return true;
}

// Weaker than AcceptList: it checks the cells but does not ask for missing values or fill them in.
// Callers that must keep the row order as it is pass merge as false.
bool TStockForm::ValidList(ListPage& page, bool merge)
{
    if (merge)
        MergeList(page);
    if (ValidCellsAll(page))
        return true;
    ShowMessageDialog(QString(TextsOf(page.Kind).listName) + "\rdata are not quite correct",
                      DialogKind::Error, mbOK);
    return false;
}

// Empty rows go first, because AcceptList would take a row without a size for an incomplete one
// and refuse the whole list.
bool TStockForm::CheckList(ListPage& page)
{
    DropEmptyRows(*page.Grid, ListThirdCol, ListColumns - 1, page.RowCount);
    MergeList(page);
    const bool ok = AcceptList(page);
    ShowRowCount(page);
    return ok;
}

// False means that the current cell is wrong and the focus went back to the grid, so the caller
// must not close or leave. Once that cell passes, the list is tidied and the result is true even
// if AcceptList complains: an incomplete list is reported, but it does not hold the user.
bool TStockForm::LeaveGrid(ListPage& page)
{
    StringGrid& grid = *page.Grid;
    if (Editable(page) && ValidCell(page, grid.curCol(), grid.curRow(), true) == 1) {
        grid.setFocus();
        return false;
    }
    FitRowCount(grid, page.RowCount);
    DropEmptyRows(grid, ListThirdCol, ListColumns - 1, page.RowCount);
    MergeList(page);
    AcceptList(page);
    ShowRowCount(page);
    return true;
}

// When the application focus is missing or in another window, the widget this window itself
// remembers as focused is used. An open cell editor is a child of the grid, hence the ancestor
// test. The result is null when the focus is on neither grid, for example on a button.
TStockForm::ListPage* TStockForm::FocusedPage()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        focus = focusWidget();
    for (ListPage* page : {&Stock, &Sampl})
        if (focus && (focus == page->Grid || page->Grid->isAncestorOf(focus)))
            return page;
    return nullptr;
}

// With no grid in focus there is nothing to check and the answer is true.
bool TStockForm::LeaveGrids()
{
    ListPage* page = FocusedPage();
    return !page || LeaveGrid(*page);
}

// Sorting moves the rows, so a faulty current cell stops it first. Marks are sorted as text and
// the other columns as numbers; a double click on the Copy head does nothing.
void TStockForm::SortByHead(ListPage& page, int col)
{
    StringGrid& grid = *page.Grid;
    if (Editable(page) && ValidCell(page, grid.curCol(), grid.curRow(), true) == 1)
        return;
    const NumberFormat& nf = Program.Number;
    const int last = ListColumns - 1;
    if (col == ListSizeCol)
        SortRowsByNumber(grid, nf, nf.sizeAccuracy, ListSizeCol, page.RowCount, last);
    else if (col == ListQuantityCol)
        SortRowsByNumber(grid, nf, 0, ListQuantityCol, page.RowCount, last);
    else if (col == ListThirdCol && page.Kind == StockListKind::Stock)
        SortRowsByNumber(grid, nf, nf.costAccuracy, ListThirdCol, page.RowCount, last);
    else if (col == ListThirdCol)
        SortRowsByText(grid, nf, ListThirdCol, last, page.RowCount);
}

// Decides whether the cursor may go to the wanted cell; false keeps it where it is. The main
// window can suspend the check of the cell being left through CellLeaveChecks; without a main
// window the check is on.
bool TStockForm::SelectCell(ListPage& page, int& col, int& row)
{
    StringGrid& grid = *page.Grid;
    const int curRow = grid.curRow();
    const bool checks = !Program.TasksForm || Program.TasksForm->CellLeaveChecks;
    if (checks && Editable(page) && curRow >= 1 && curRow <= page.RowCount + 1 &&
        ValidCell(page, grid.curCol(), curRow, true) == 1)
        return false;
    // One row below the last is allowed, for typing a new item. With four rows, row 5 can be
    // entered and row 6 cannot.
    if (row > page.RowCount + 1)
        return false;
    // The count is refitted before the row being left is tested for emptiness. When that row is
    // removed, the rows below it move up and the target has to follow: going from an empty row 3
    // to row 5 ends in row 4, which holds the same item.
    FitRowCount(grid, page.RowCount);
    // A row left empty apart from its Copy cell goes.
    if (row != curRow && curRow >= 1 && DropRowIfEmpty(grid, ListCopyCol, ListColumns - 1, page.RowCount) &&
        row > curRow)
        --row;
    ShowRowCount(page);
    // Read after the row was corrected, so the backup belongs to the cell that is really entered.
    // The key handler gets it for putting the old text back.
    page.CellBackup = grid.cell(col, row);
    return true;
}

// Outside edit mode only the Copy column takes typing.
void TStockForm::FitEditing(ListPage& page)
{
    const bool editable = page.EditOn || page.Grid->curCol() == ListCopyCol;
    page.Grid->setEditTriggers(editable
                                   ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                         QAbstractItemView::EditKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
}

// The menu is shared with the main window, so its commands come back through GridPopupOpen and
// GridPopupCommand. Without a main window there is no row menu even in edit mode.
void TStockForm::EditMode(ListPage& page, bool on)
{
    page.EditOn = on;
    // The main window's row menu serves the list while it is edited.
    page.Grid->popupMenu = on && Program.TasksForm ? Program.TasksForm->GridPopup : nullptr;
    page.Grid->setBackground(on ? QColor(Qt::white)
                                : (page.Kind == StockListKind::Stock ? StockListColor : PieceListColor));
    FitEditing(page);
    // The button stands for the visible tab, so a change to the hidden page must not alter its
    // text. The null test covers the calls made while the pages are being built.
    if (&page == &ActivePage() && EditBut)
        EditBut->setText(on ? "&Edit stop" : "&Edit");
}

void TStockForm::StockEditMode(bool on)
{
    EditMode(Stock, on);
}

void TStockForm::SamplEditMode(bool on)
{
    EditMode(Sampl, on);
}

// Cutting the rows to one keeps the heads, and the comment is cleared with the rows. Neither the
// file nor SavedStamp is touched, so emptying a filled list counts as an unsaved change.
void TStockForm::ClearList(ListPage& page)
{
    StockListData empty;
    empty.Rows = page.Grid->toRows();
    empty.Rows.resize(1);
    ShowListData(page, empty);
}

// The grid is refilled from the merged snapshot, so row numbers taken before the call may no
// longer point at the same items.
void TStockForm::MergeList(ListPage& page)
{
    StockListData data = ListData(page);
    MergeListRows(page.Kind, Program.Number, data);
    ShowListData(page, data);
}

void TStockForm::RevalidateLists()
{
    ValidCellsAll(Stock);
    ValidCellsAll(Sampl);
}

// ---------------------------------------------------------------------------------------------
// Files

bool TStockForm::SaveList(ListPage& page, bool onlyIfChanged, bool askFirst)
{
    // True means the caller may go on: the list was written, was unchanged, or the user answered
    // No. False means Cancel, a file in use or a failed write, and callers such as OpenList then
    // stop. Incorrect cells are reported but do not prevent the saving. Before writing, the page's
    // own lock is ruled out with HoldsFile, since otherwise it could be taken for another holder.
    if (onlyIfChanged && Stamp(page) == page.SavedStamp)
        return true;
    const ListTexts& t = TextsOf(page.Kind);
    if (!ValidCellsAll(page))
        ShowMessageDialog(QString(t.listName) + "\rdata are not quite correct", DialogKind::Error, mbOK);

    const std::string name = FileName(page);
    if (askFirst) {
        const int answer = ShowMessageDialog(t.saveQuestion + DisplayFileName(Q(name)) + " ?",
                                             DialogKind::Confirmation, mbYesNoCancel);
        if (answer == mrCancel)
            return false;
        if (answer == mrNo)
            return true;
    }
    // A file held by another program is not replaced under it.
    if (!HoldsFile(page.File, ProgramPath(name)) && toolkit::IsFileLocked(ProgramPath(name))) {
        FileInUseMessage(QString(t.noun) + " file:\r" + DisplayFileName(Q(name)));
        return false;
    }
    const StockListData data = ListData(page);
    // The page's lock is handed over so that it passes to the new file in the same step; no
    // separate HoldFile is needed afterwards.
    if (!ReplaceFile(name, StockListFileBytes(page.Kind, Program.Number, data), &page.File)) {
        ShowMessageDialog(QString(t.noun) + " file write error", DialogKind::Error, mbOK);
        return false;
    }
    // Set after the write has succeeded, so that after a failure the list still counts as changed
    // and the next save is not skipped.
    page.SavedStamp = Stamp(page);
    return true;
}

// Loads the file that FileName currently names, so a caller sets that name first. The old contents
// are dropped without a question; saving them is the caller's task.
void TStockForm::LoadList(ListPage& page)
{
    const ListTexts& t = TextsOf(page.Kind);
    ClearList(page);
    const std::string name = FileName(page);
    page.FileEdit->setText(DisplayFileName(Q(name)));
    // The lock on the previous file goes before the new one is opened through the same member.
    page.File.close();
    const LockedFile::Status status = page.File.open(ProgramPath(name), LockedFile::Mode::Read);
    if (status == LockedFile::Status::Failed && page.File.error() == ENOENT) {
        // Only a missing file starts a new list.
        ShowMessageDialog("New " + QString(t.noun) + " List created:  " + DisplayFileName(Q(name)),
                          DialogKind::Information, mbOK);
        // Writes the empty list without asking, which creates the file and leaves it locked
        // through page.File.
        SaveList(page, false, false);
    } else {
        std::string bytes;
        StockListData data;
        // Starts from the cleared grid, so the head row is already in place for the reader to add
        // to.
        data.Rows = page.Grid->toRows();
        // Begins as an error. If the file cannot be opened or read, the reader is not called and
        // the value stays 1, so that case takes the same error branch as damaged contents.
        int32_t errorSum = 1;
        // In use elsewhere or unreadable: reported, and nothing is written over it.
        if (status == LockedFile::Status::Ok && ReadWholeFile(ProgramPath(name), bytes))
            errorSum = ReadStockListFile(bytes, page.Kind, Program.Number, data);
        if (errorSum != 0) {
            ShowMessageDialog(QString(t.noun) + " file access error.", DialogKind::Error, mbOK);
            ClearList(page);
        } else {
            // The cells are checked after they are shown, because the check works on the grid and
            // not on the data just read.
            ShowListData(page, data);
            ValidCellsAll(page);
        }
    }
    // Taken on the error path too. The empty list left by a failed load then counts as unchanged,
    // so a later save that is limited to changes does not write it over the file that could not be
    // read.
    page.SavedStamp = Stamp(page);
    ShowRowCount(page);
}

// Returns true when another list was loaded. With saveFirst a Cancel at the save question ends the
// call before the lock or the edit mode is touched.
bool TStockForm::OpenList(ListPage& page, bool saveFirst, bool newList)
{
    const ListTexts& t = TextsOf(page.Kind);
    if (saveFirst && !SaveList(page, true, true))
        return false;
    std::string& current = FileName(page);
    // Released before the dialog. Otherwise choosing the list's own file again would be reported
    // as in use.
    page.File.close();
    EditMode(page, false);
    bool opened = false;
    if (newList) {
        QString name;
        if (AskNewDataFileName(t.newCaption, t.newPrompt, FolderOfName(current), t.extension, name)) {
            current = name.toStdString();
            LoadList(page);
            // The callers from this window pass saveFirst as true, and for them the cursor goes to
            // the fresh list. Other callers keep their focus.
            if (saveFirst)
                page.Grid->setFocus();
            opened = true;
        }
    } else {
        toolkit::TFileDialog dialog;
        dialog.Title = t.openTitle;
        dialog.Filter = t.filter;
        dialog.DefaultExt = QString(t.extension).mid(1);
        // A name that does not exist yet makes a new list.
        dialog.FileMustExist = false;
        dialog.InitialDir = QFileInfo(Q(ProgramPath(current))).absolutePath();
        while (dialog.ExecuteOpen()) {
            const QString name = RelativeFileName(dialog.FileName, t.extension);
            // Cancel in the warning gives up the whole command; any other answer opens the dialog
            // again for another choice.
            if (FileInUse(name.toStdString())) {
                if (FileInUseMessage(QString(t.noun) + " file:\r" + DisplayFileName(name)))
                    break;
                continue;
            }
            // The stored name has to change before LoadList, which takes its file from there.
            current = name.toStdString();
            LoadList(page);
            opened = true;
            break;
        }
    }
    // Nothing opened: the current list's file is held again.
    if (!opened)
        HoldFile(page);
    return opened;
}

// The result of opening is not reported; a file that cannot be held leaves the list usable on
// screen without its lock.
void TStockForm::HoldFile(ListPage& page)
{
    page.File.open(ProgramPath(FileName(page)), LockedFile::Mode::Read);
}

// Releases the lock first, so that saving under the present name is not refused by the FileInUse
// test below.
void TStockForm::SaveAs(ListPage& page)
{
    const ListTexts& t = TextsOf(page.Kind);
    std::string& current = FileName(page);
    page.File.close();
    toolkit::TFileDialog dialog;
    dialog.Title = page.Kind == StockListKind::Stock ? "Save current Stock List with a new name"
                                                     : "Save current Sample List with a new name";
    dialog.Filter = t.filter;
    dialog.DefaultExt = QString(t.extension).mid(1);
    dialog.InitialDir = QFileInfo(Q(ProgramPath(current))).absolutePath();
    dialog.FileName = QFileInfo(Q(current)).fileName();
    while (dialog.ExecuteSave()) {
        const QString name = RelativeFileName(dialog.FileName, QString());
        if (FileInUse(name.toStdString())) {
            if (FileInUseMessage(QString(t.noun) + " file:\r" + DisplayFileName(name)))
                break;
            continue;
        }
        // SaveList writes to the name in the settings, so the new name is put there beforehand and
        // the old one is remembered. If the write fails, the setting and the shown name both go
        // back, and the old file is held again after the loop.
        const std::string previous = current;
        current = name.toStdString();
        page.FileEdit->setText(DisplayFileName(name));
        if (!SaveList(page, false, false)) {
            current = previous;
            page.FileEdit->setText(DisplayFileName(Q(previous)));
            break;
        }
        // Leaves without HoldFile, because the successful save has already locked the new file.
        return;
    }
    // Cancelled: the current list's file is held again.
    HoldFile(page);
}

bool TStockForm::SaveStock(bool onlyIfChanged, bool askFirst)
{
    return SaveList(Stock, onlyIfChanged, askFirst);
}

bool TStockForm::SaveSampl(bool onlyIfChanged, bool askFirst)
{
    return SaveList(Sampl, onlyIfChanged, askFirst);
}

void TStockForm::LoadStock()
{
    LoadList(Stock);
}

void TStockForm::LoadSampl()
{
    LoadList(Sampl);
}

bool TStockForm::OpenStock(bool saveFirst, bool newList)
{
    return OpenList(Stock, saveFirst, newList);
}

bool TStockForm::OpenSampl(bool saveFirst, bool newList)
{
    return OpenList(Sampl, saveFirst, newList);
}

void TStockForm::StockSaveAsClick()
{
    SaveAs(Stock);
}

void TStockForm::SamplSaveAsClick()
{
    SaveAs(Sampl);
}

// ---------------------------------------------------------------------------------------------
// Updating from the current solution

bool TStockForm::CheckMatch(const ListPage& page)
{
    // Without a match window there is nothing to compare with, and the answer is true. Otherwise
    // that window judges the list's stored file name, and a false answer stops the command that
    // asked.
    TMatchForm* match = Program.MatchForm;
    if (!match)
        return true;
    const QString name = Q(FileName(page));
    return page.Kind == StockListKind::Stock ? match->CheckStock(name) : match->CheckSampl(name);
}

// The conditions run from cheap to noticeable: a present and current result first, then the match
// and list checks, which may speak to the user, and the question last. The list is changed on
// screen and not saved here.
void TStockForm::SubtrButClick()
{
    TTasksForm* tasks = Program.TasksForm;
    if (!tasks || !tasks->ResultPresent || tasks->ResultStale || !CheckMatch(Stock) || !AcceptList(Stock))
        return;
    if (ShowMessageDialog("Write off stock items used in the current solution\rfrom the current Stock list "
                          "\"Available\" quantities" +
                              Q(WriteOffRepeatSuffix(Stock.WriteOffCount + 1)),
                          DialogKind::Confirmation, mbOKCancel) != mrOk)
        return;
    // Counted after the user agrees, so a declined question does not count. The question passes
    // the count plus one, 1 for the first write-off and 2 for the next, to the text that tells of
    // repeats. ResultCleared and an import set it back to 0.
    ++Stock.WriteOffCount;
    StockListData data = ListData(Stock);
    WriteOffUsedStock(data, tasks->CntGrid->toRows(), tasks->StockRowCount);
    ShowListData(Stock, data);
}

// The counterpart of SubtrButClick for samples: it takes the produced pieces from the main
// window's piece table and lowers the plan numbers, with a repeat counter of its own.
void TStockForm::SubtrPlanButClick()
{
    TTasksForm* tasks = Program.TasksForm;
    if (!tasks || !tasks->ResultPresent || tasks->ResultStale || !CheckMatch(Sampl) || !AcceptList(Sampl))
        return;
    if (ShowMessageDialog("Write off pieces produced in the current solution\rfrom the current Sample list "
                          "\"Plan\" numbers" +
                              Q(WriteOffRepeatSuffix(Sampl.WriteOffCount + 1)),
                          DialogKind::Confirmation, mbOKCancel) != mrOk)
        return;
    ++Sampl.WriteOffCount;
    StockListData data = ListData(Sampl);
    WriteOffProducedPieces(data, tasks->BoxGrid->toRows(), tasks->PieceRowCount);
    ShowListData(Sampl, data);
}

// Adds leftover pieces of the layouts to the stock list. It also needs the result grid itself,
// because the offcuts are read from its rows and not from the summary tables.
void TStockForm::ReturnButClick()
{
    TTasksForm* tasks = Program.TasksForm;
    if (!tasks || !tasks->ResultPresent || tasks->ResultStale || !tasks->ResultGrid || !CheckMatch(Stock) ||
        !AcceptList(Stock))
        return;
    const NumberFormat& nf = Program.Number;
    // The minimum length is the text in the options window, or "0" when that window or its field
    // does not exist. The text is shown in the question as typed; its parsed value does the
    // comparing.
    const QString minimumText =
        Program.OptForm && Program.OptForm->ReusEdit ? Program.OptForm->ReusEdit->text() : "0";
    int code = 0;
    const int minimum = ParseFixed(nf, minimumText.toStdString(), nf.sizeAccuracy, 0, code, true);
    std::vector<LayoutOffcut> layouts;
    // Both limits matter: LayoutRowCount leaves out rows that are not layouts, and the grid size
    // keeps the index inside the grid.
    for (int r = 1; r <= tasks->LayoutRowCount && r < tasks->ResultGrid->rows(); ++r)
        layouts.push_back({tasks->ResultGrid->cellText(1, r), tasks->ResultGrid->cellText(3, r)});
    // Looks before asking, so the user is not asked to confirm an addition that would add nothing.
    const bool any = std::any_of(layouts.begin(), layouts.end(),
                                 [&](const LayoutOffcut& l) { return IsReusableOffcut(nf, l, minimum); });
    if (!any) {
        ShowMessageDialog("No reusable pieces present\rin the resulting layouts", DialogKind::Information,
                          mbOK);
        return;
    }
    if (ShowMessageDialog("Add reusable offcuts (" + minimumText + " in length or more)" + "\r" +
                              "from resulting layouts to the current Stock List" +
                              Q(WriteOffRepeatSuffix(OffcutReturnCount + 1)),
                          DialogKind::Confirmation, mbYes | mbNo) != mrYes)
        return;
    ++OffcutReturnCount;
    StockListData data = ListData(Stock);
    ReturnReusableOffcuts(data, nf, layouts, minimum);
    ShowListData(Stock, data);
    // The request for costs appears after the first return for a solution, with the cursor on the
    // cost cell of the last row. Later returns skip it.
    if (OffcutReturnCount == 1) {
        ShowMessageDialog(
            "Stock List is updated.\rPlease define \"Cost\" values\rfor the new stock items, if any.",
            DialogKind::Information, mbOK);
        Stock.Grid->moveTo(ListThirdCol, Stock.RowCount);
    }
}

// ---------------------------------------------------------------------------------------------
// Transfers to the task and resets

void TStockForm::CopyToTask(ListPage& page)
{
    // Adds the rows with a Copy count to the main window's task table. AcceptList gets false here,
    // so just the rows to be copied have to be correct and complete.
    TTasksForm* tasks = Program.TasksForm;
    if (!tasks || tasks->RangeModeOn() || !CheckMatch(page) || !AcceptList(page, false))
        return;
    const bool stock = page.Kind == StockListKind::Stock;
    if (ShowMessageDialog(stock ? "Add to Task page all Stock items\rspecified in a \"Copy\" column ?"
                                : "Add to Task page all sample items\rspecified in a \"Copy\" column ?",
                          DialogKind::Confirmation, mbOKCancel) != mrOk)
        return;
    // Both are references: the stock list goes to CntGrid and the samples to BoxGrid, together
    // with the main window's own row counter, so no separate step is needed to store a new count.
    StringGrid& grid = stock ? *tasks->CntGrid : *tasks->BoxGrid;
    int& count = stock ? tasks->StockRowCount : tasks->PieceRowCount;
    CellRows rows = grid.toRows();
    const ListCopyResult result =
        CopyListToTask(page.Kind, ListData(page), rows, count,
                       stock ? TTasksForm::StockTypeLimit : TTasksForm::PieceKindLimit);
    grid.fromRows(rows);
    // Sizes that no longer fitted within the table limit are named one by one. The rows that did
    // fit have already been put in the grid.
    for (const std::string& size : result.notAdded)
        ShowMessageDialog("The task table is full:\ritem of size  " + Q(size) + "  is not added",
                          DialogKind::Warning, mbOK);
    // The table that received rows is checked again and the results recoloured, because the task
    // has changed behind them.
    if (stock)
        tasks->CntValidGrid(false);
    else
        tasks->BoxValidGrid();
    tasks->ColorResults();
    if (result.copiedRows == 0)
        ShowMessageDialog("No items specified to copy", DialogKind::Warning, mbOK);
}

void TStockForm::StkCopButClick()
{
    CopyToTask(ActivePage());
}

void TStockForm::ClearCopy(ListPage& page)
{
    if (ShowMessageDialog(page.Kind == StockListKind::Stock ? "Clear Stock list \"Copy\" column ?"
                                                            : "Clear Sample list \"Copy\" column ?",
                          DialogKind::Confirmation, mbOKCancel) != mrOk)
        return;
    // Runs to the end of the grid and not to RowCount, so a Copy text in a row below the list is
    // cleared as well.
    for (int r = 1; r < page.Grid->rows(); ++r)
        page.Grid->setCell(ListCopyCol, r, QString());
}

void TStockForm::StkResButClick()
{
    ClearCopy(ActivePage());
}

// Range mode blocks this even though it changes the sample list alone, since the Copy column feeds
// the task. A missing main window does not block it.
void TStockForm::UpdatePlanButClick()
{
    TTasksForm* tasks = Program.TasksForm;
    if ((tasks && tasks->RangeModeOn()) || !AcceptList(Sampl))
        return;
    if (ShowMessageDialog("Update \"Copy\" column data from \"Plan\" column ?", DialogKind::Confirmation,
                          mbOKCancel) != mrOk)
        return;
    for (int r = 1; r <= Sampl.RowCount; ++r)
        Sampl.Grid->setCell(ListCopyCol, r, Sampl.Grid->cell(ListQuantityCol, r));
    // Needed because the two columns have different limits. A plan of -5 passes as a quantity, but
    // a copy count starts at 0, so the copied -5 is reported here. No merging, so the rows stay in
    // their order.
    ValidList(Sampl, false);
}

// Writes "0" and not an empty text, because AcceptList refuses a stock row whose available amount
// is blank.
void TStockForm::ResetQuantity(ListPage& page)
{
    if (ShowMessageDialog(page.Kind == StockListKind::Stock ? "Reset Stock list \"Available\" column ?"
                                                            : "Reset Sample list \"Plan\" column ?",
                          DialogKind::Confirmation, mbOKCancel) != mrOk)
        return;
    for (int r = 1; r <= page.RowCount; ++r)
        page.Grid->setCell(ListQuantityCol, r, "0");
}

void TStockForm::ZeroAvail()
{
    ResetQuantity(Stock);
}

void TStockForm::ZeroPlan()
{
    ResetQuantity(Sampl);
}

void TStockForm::AskClearList(ListPage& page)
{
    if (ShowMessageDialog(page.Kind == StockListKind::Stock ? "Clear all Stock Material Inventory List ?"
                                                            : "Clear all Piece Samples Reference List ?",
                          DialogKind::Confirmation, mbOKCancel) != mrOk)
        return;
    ClearList(page);
    page.Grid->setFocus();
}

void TStockForm::StockClear()
{
    AskClearList(Stock);
}

void TStockForm::SamplClear()
{
    AskClearList(Sampl);
}

// The public check and valid calls differ in strength: the check pair drops empty rows and
// requires complete rows, the valid pair below looks at the cells alone.
bool TStockForm::StockCheckGrid()
{
    return CheckList(Stock);
}

bool TStockForm::SamplCheckGrid()
{
    return CheckList(Sampl);
}

bool TStockForm::StockValidGrid(bool merge)
{
    return ValidList(Stock, merge);
}

bool TStockForm::SamplValidGrid(bool merge)
{
    return ValidList(Sampl, merge);
}

// Uses the same row form and header setting as the import, with a comma or a tab between the
// columns. An empty list is passed over without a question.
void TStockForm::CopyToClipboard(ListPage& page, bool comma)
{
    if (page.RowCount < 1)
        return;
    const bool stock = page.Kind == StockListKind::Stock;
    if (ShowMessageDialog(stock ? "Copy current Stock List to the clipboard ?"
                                : "Copy current Sample List to the clipboard ?",
                          DialogKind::Confirmation, mbOKCancel) != mrOk)
        return;
    const std::string text =
        ListRowsText(ImportRows(page), stock ? ListKind::StockList : ListKind::SampleList, comma ? ',' : '\t',
                     Program.Settings.Ini.Format.ImportHeaderLine == 1);
    toolkit::SetClipboardText(Q(text));
}

// Prepares the main window's row menu for the list in focus. False means that neither list has the
// focus and nothing was changed.
bool TStockForm::GridPopupOpen()
{
    ListPage* page = FocusedPage();
    TTasksForm* tasks = Program.TasksForm;
    if (!page || !tasks)
        return false;
    // An open cell editor is closed first, so the commands work on the finished text and not on
    // what the cell held before.
    for (ListPage* p : {&Stock, &Sampl})
        if (p->Grid->editing())
            p->Grid->endEdit();
    // The menu is shared, so its items may come in whatever state the last user left them. They
    // are all enabled first and then limited to what fits this list.
    for (QAction* item : {tasks->InsRowPop, tasks->DelRowPop, tasks->SortTblPop, tasks->CopyTblSpace,
                          tasks->CopyTblComma, tasks->PasteTblRepl, tasks->PasteTblAppd, tasks->ActionTblPop})
        item->setEnabled(true);
    // Inserting and deleting act on the current row and therefore need a chosen cell.
    for (QAction* item : {tasks->InsRowPop, tasks->DelRowPop})
        item->setEnabled(page->Grid->cellChosen());
    tasks->ActionTblPop->setText(page->Kind == StockListKind::Stock ? "Reset \"Avail\" column"
                                                                    : "Reset \"Plan\" column");
    tasks->ActionTblPop->setVisible(true);
    return true;
}

// Carries out one item of the shared menu on the list in focus. False means the item is not
// handled here or no list has the focus, so the caller can tell whether it was dealt with.
bool TStockForm::GridPopupCommand(QAction* item)
{
    ListPage* page = FocusedPage();
    TTasksForm* tasks = Program.TasksForm;
    if (!page || !tasks || !item)
        return false;
    StringGrid& grid = *page->Grid;
    const int last = ListColumns - 1;
    if (item == tasks->InsRowPop) {
        InsertGridRow(grid, grid.curRow(), last, page->RowCount);
    } else if (item == tasks->DelRowPop) {
        DeleteGridRow(grid, grid.curRow(), last, page->RowCount, false);
    } else if (item == tasks->ClrTblPop) {
        AskClearList(*page);
    } else if (item == tasks->ChkTblPop) {
        if (CheckList(*page))
            ShowMessageDialog("Table contents OK", DialogKind::Information, mbOK);
    } else if (item == tasks->SortTblPop) {
        SortRowsByNumber(grid, Program.Number, Program.Number.sizeAccuracy, ListSizeCol, page->RowCount,
                         last);
    } else if (item == tasks->CopyTblSpace || item == tasks->CopyTblComma) {
        CopyToClipboard(*page, item == tasks->CopyTblComma);
    } else if (item == tasks->PasteTblRepl || item == tasks->PasteTblAppd) {
        Paste(*page, item == tasks->PasteTblRepl);
    } else if (item == tasks->ActionTblPop) {
        ResetQuantity(*page);
    } else {
        return false;
    }
    // Several of the commands change RowCount, so the display is refreshed once for all of them.
    ShowRowCount(*page);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Import, paste and printing

std::vector<ListRow> TStockForm::ImportRows(const ListPage& page) const
{
    std::vector<ListRow> rows;
    // The fourth grid column goes before Copy here, which is not the grid's own order.
    // ImportListFile reverses this when it puts rows back, writing other, the Copy text, before
    // third. The two places must change together.
    for (int r = 1; r <= page.RowCount; ++r)
        rows.push_back({page.Grid->cellText(ListSizeCol, r), page.Grid->cellText(ListQuantityCol, r),
                        page.Grid->cellText(ListThirdCol, r), page.Grid->cellText(ListCopyCol, r)});
    return rows;
}

bool TStockForm::ImportListFile(ListPage& page, const std::string& fileName, const ListImportFormat& format,
                                bool replace)
{
    // Reads the file once but interprets it twice: a trial run against an empty list finds out
    // whether it has any rows, and the real run adds to the present ones. Nothing has been changed
    // when the trial run ends the import. The result is true when the import ran through without
    // stopping.
    const ListKind kind = page.Kind == StockListKind::Stock ? ListKind::StockList : ListKind::SampleList;
    // A file that cannot be opened is read as one whose first line cannot be read; the list stays
    // as it is.
    QFile file(Q(ProgramPath(fileName)));
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    // Covers a file that opened but failed while being read, where bytes may hold just the first
    // part.
    const bool readFailed = !opened || file.error() != QFileDevice::NoError;
    file.close();
    // A list without rows changes nothing, and says so.
    if (!readFailed &&
        ImportList(DecodeListText(bytes.toStdString()), kind, format, Program.Number, {}).noRows()) {
        ShowMessageDialog(Q(EmptyListImportMessage(kind)), DialogKind::Warning, mbOK);
        return false;
    }

    if (opened) {
        // All three repeat counters start again, whichever list is imported, because the numbers
        // they refer to are no longer the same. Clearing has to come before ImportRows below, so
        // that a replacing import begins with no rows.
        Stock.WriteOffCount = Sampl.WriteOffCount = OffcutReturnCount = 0;
        if (replace)
            ClearList(page);
    }
    page.Grid->setFocus();
    ListImportResult result =
        ImportList(DecodeListText(bytes.toStdString()), kind, format, Program.Number, ImportRows(page));
    if (readFailed && !result.stopped()) {
        result.codes = {ImportFormatError};
        result.dataLine = result.added + 1;
    }
    if (opened) {
        // Taken from the page so that the comment and the head row survive. The rows are then
        // rebuilt completely, because result.rows holds the existing items as well as the new
        // ones.
        StockListData data = ListData(page);
        data.RowCount = int(result.rows.size());
        data.Rows.resize(1);
        for (const ListRow& row : result.rows)
            data.Rows.push_back({row.size, row.quantity, row.other, row.third});
        ShowListData(page, data);
    }

    // The main window reports at the row below the last one, where the import stopped adding;
    // without it a plain dialog shows the text.
    for (ListImportCode code : result.codes) {
        const QString text = Q(ListImportReport(result, code, kind, Program.Number));
        if (Program.TasksForm)
            Program.TasksForm->ReportImportLine(*page.Grid, page.RowCount + 1, text);
        else
            ShowMessageDialog(text, DialogKind::Error, mbOK);
    }
    // Speaks up about incorrect cells but does not influence the return value, which tells about
    // the import alone.
    ValidList(page, false);
    return !result.stopped();
}

bool TStockForm::ImportStocks(const std::string& fileName, const ListImportFormat& format, bool replace)
{
    return ImportListFile(Stock, fileName, format, replace);
}

bool TStockForm::ImportSamples(const std::string& fileName, const ListImportFormat& format, bool replace)
{
    return ImportListFile(Sampl, fileName, format, replace);
}

// The chosen name does not come back as a result; ChooseImportFile leaves it in the settings as
// ImportFileName, which is read right after it.
void TStockForm::ChooseImport(ListPage& page, bool replace)
{
    TTasksForm* tasks = Program.TasksForm;
    if (!tasks)
        return;
    const bool stock = page.Kind == StockListKind::Stock;
    // From separator code 4 upwards the default extension is csv for both lists. Code 3, for
    // example, gives ims for stock and imp for samples.
    const bool csv = Program.Settings.Ini.Format.ImportSeparatorCode >= 4;
    const bool chosen = stock ? tasks->ChooseImportFile("Choose file to import Stock Material Inventory List",
                                                        tasks->FilterStockBySep(), csv ? "csv" : "ims")
                              : tasks->ChooseImportFile("Choose file to import Piece Samples Reference List",
                                                        tasks->FilterPieceBySep(), csv ? "csv" : "imp");
    if (chosen)
        ImportListFile(
            page, Program.Settings.Ini.ImportFileName,
            ListFormatOf(Program.Settings.Ini.Format, stock ? ListKind::StockList : ListKind::SampleList),
            replace);
}

void TStockForm::ImpStocks(bool replace)
{
    ChooseImport(Stock, replace);
}

void TStockForm::ImpSamples(bool replace)
{
    ChooseImport(Sampl, replace);
}

// The clipboard goes through a file: it is written to the log first, then imported like a chosen
// file, so pasting and importing share their checks and reports. The log name is relative and
// ImportListFile takes it below the program folder.
void TStockForm::Paste(ListPage& page, bool replace)
{
    const bool stock = page.Kind == StockListKind::Stock;
    const QString name = TextsOf(page.Kind).listName;
    const QString question =
        replace ? "Are you sure to replace current\r" + name + " data\rby the current Clipboard contents ?"
                : "Are you sure to append current\rClipboard contents to the current\r" + name + " ?";
    const std::string log = stock ? "import/PasteMaterialsLog.ims" : "import/PasteSamplesLog.imp";
    if (TTasksForm::ClipboardToPasteLog(question, log))
        ImportListFile(
            page, log,
            ListFormatOf(Program.Settings.Ini.Format, stock ? ListKind::StockList : ListKind::SampleList),
            replace);
}

void TStockForm::PasteStocks(bool replace)
{
    Paste(Stock, replace);
}

void TStockForm::PasteSampls(bool replace)
{
    Paste(Sampl, replace);
}

// Edit mode is ended first and the cells must be correct, so the lines are built from a settled
// list. False also covers a user who declines one of the two dialogs.
bool TStockForm::Print(ListPage& page, bool twoColumns)
{
    const bool stock = page.Kind == StockListKind::Stock;
    EditMode(page, false);
    if (!ValidList(page, false))
        return false;
    if (ShowMessageDialog(stock ? "Print current Stock List now ?" : "Print current Sample List now ?",
                          DialogKind::Confirmation, mbOKCancel) != mrOk)
        return false;
    if (!toolkit::ExecutePrintDialog(this))
        return false;
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    const std::vector<PrintLine> lines =
        StockListPrintLines(page.Kind, ListData(page), DisplayFileName(Q(FileName(page))).toStdString(),
                            date.toStdString(), Program.Number.markLengthQuads, twoColumns);
    toolkit::PrinterText printer(toolkit::ProgramPrinter());
    bool ok = printer.open();
    for (const PrintLine& line : lines) {
        for (const PrintPiece& piece : line) {
            printer.setPointSize(piece.points);
            printer.setStyle(true, piece.head, false);
            printer.setBackground(piece.head ? QColor(0xDD, 0xDD, 0xDD) : QColor(Qt::white));
            // After the first failure "ok &&" skips the remaining writes, while the loop still
            // runs to its end.
            ok = ok && printer.write(Q(piece.text));
        }
        ok = ok && printer.endLine();
    }
    // close stands first in the condition so that it is called even when printing has already
    // failed.
    ok = printer.close() && ok;
    if (!ok)
        ShowMessageDialog(stock ? "Stock List printing error" : "Sample List printing error",
                          DialogKind::Error, mbOK);
    return ok;
}

bool TStockForm::StockPrinting(bool twoColumns)
{
    return Print(Stock, twoColumns);
}

bool TStockForm::SamplPrinting(bool twoColumns)
{
    return Print(Sampl, twoColumns);
}

// ---------------------------------------------------------------------------------------------
// Window events

void TStockForm::showEvent(QShowEvent* event)
{
    // Placing happens once, at the first show with a main window present. Without one it is left
    // for a later show, and afterwards the user's own position is kept.
    if (!placed_ && Program.TasksForm) {
        placed_ = true;
        // Beside the main window and as tall as it, the whole frame on the main window's screen.
        const QWidget* main = Program.TasksForm;
        const QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        // Limits the height to the screen: a main window 1100 high on a usable area of 1040 gives
        // 1036. The position is limited in the same way, against the right and lower edges.
        const int h = std::min(main->height(), area.height() - 4);
        resize(width(), h);
        const int left = std::min(main->x() + main->frameGeometry().width() - 4,
                                  area.right() - frameGeometry().width() - 2);
        const int top = std::min(main->geometry().top() - 24, area.bottom() - h - 30);
        toolkit::PlaceOnScreen(this, QPoint(left, top));
    }
    // Both lists start in their first cell at every show, and the focus then goes to the Close
    // button, so that no grid is being edited when the window appears.
    for (ListPage* page : {&Stock, &Sampl})
        page->Grid->moveTo(ListSizeCol, 1);
    RangeControls();
    CloseBut->setFocus();
    QWidget::showEvent(event);
}

// A faulty current cell keeps the window open. During start-up the check is left out, and a normal
// close ends the edit mode of both lists.
void TStockForm::closeEvent(QCloseEvent* event)
{
    if (Program.StartupComplete && !LeaveGrids()) {
        event->ignore();
        return;
    }
    EditMode(Stock, false);
    EditMode(Sampl, false);
    QWidget::closeEvent(event);
}

void TStockForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow()) {
        // Range mode and the result may have changed in the main window meanwhile, so the buttons
        // are brought up to date on return.
        RangeControls();
        return;
    }
    // Leaving the window; a message box of the check itself takes the activation, not the user.
    if (!isVisible() || !Program.StartupComplete || leaving_ || QApplication::activeModalWidget())
        return;
    // LeaveGrids may open a message, which changes the activation and brings this handler up
    // again. The flag makes that inner call return at once.
    leaving_ = true;
    LeaveGrids();
    leaving_ = false;
}

bool TStockForm::eventFilter(QObject* watched, QEvent* event)
{
    for (ListPage* page : {&Stock, &Sampl}) {
        if (watched == page->FileEdit && event->type() == QEvent::MouseButtonDblClick) {
            PopupFileMenu(*page);
            return true;
        }
        // A click shows the whole file name in the hint when the edit cuts it, and the fixed hint again.
        if (watched == page->FileEdit && event->type() == QEvent::MouseButtonPress) {
            const QString fixed = page->Kind == StockListKind::Stock ? "Current Stock List file name"
                                                                     : "Current Sample List file name";
            const QString name = page->FileEdit->text();
            // Clicks switch between the two hints. The width needed is estimated at 7 per
            // character: a name of 40 characters counts as 280, so in an edit 250 wide the full
            // name is shown.
            if (!page->FileEdit->toolTip().startsWith('C'))
                page->FileEdit->setToolTip(fixed);
            else if (name.size() * 7 > page->FileEdit->width())
                page->FileEdit->setToolTip(name);
        }
        if (watched != page->CommEdit)
            continue;
        // The text at the moment of entry is what Esc brings back. The key is then swallowed, so
        // it has no further effect in the window.
        if (event->type() == QEvent::FocusIn)
            page->CommentBackup = page->CommEdit->text();
        else if (event->type() == QEvent::KeyPress &&
                 static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            page->CommEdit->setText(page->CommentBackup);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TStockForm::PopupFileMenu(ListPage& page)
{
    page.FileMenu->popup(page.FileBut->mapToGlobal(QPoint(0, page.FileBut->height())));
}

// Disables what leads to a transfer into the task while range mode is on. Clearing the Copy column
// stays possible, as it does not touch the task.
void TStockForm::RangeControls()
{
    const bool range = Program.TasksForm && Program.TasksForm->RangeModeOn();
    for (QPushButton* b : {StkCopBut, UpdatePlanBut})
        b->setEnabled(!range);
    ResultButtons();
}

void TStockForm::SetMarkColumnWidth(int width)
{
    Sampl.Grid->setColWidth(ListThirdCol, width);
}

void TStockForm::ResultButtons()
{
    const TTasksForm* tasks = Program.TasksForm;
    // Tests tasks first; the conditions below reach its fields behind "current &&" and so do not
    // run when there is no main window.
    const bool current = tasks && tasks->ResultPresent && !tasks->ResultStale && !tasks->RangeModeOn();
    auto whole = [](const QLineEdit* edit, int& value) {
        return edit && ReadWholeNumber(TrimBlanks(edit->text().toStdString()), value);
    };
    int pieces = 0, left = 0, used = 0;
    // A missing field or a text that is not a whole number counts as no. Subtracting produced
    // pieces needs at least one piece and a remainder that is not negative; subtracting used stock
    // needs at least one used item; returning offcuts needs just a current result.
    SubtrPlanBut->setEnabled(current && whole(tasks->BoxSumEd, pieces) && pieces > 0 &&
                             whole(tasks->BoxLeftEd, left) && left >= 0);
    SubtrBut->setEnabled(current && whole(tasks->CntUsedEd, used) && used > 0);
    ReturnBut->setEnabled(current);
}

// The next solution has not been written off yet, so the counters go back to 0 and its first
// write-off is number 1 again.
void TStockForm::ResultCleared()
{
    Stock.WriteOffCount = Sampl.WriteOffCount = OffcutReturnCount = 0;
    for (QPushButton* b : {SubtrPlanBut, SubtrBut, ReturnBut})
        b->setEnabled(false);
}

// The name is not used, since LoadList reads it from the settings. The parameter gives the method
// the shape of the load routines in StoredDataLoaders.
void TStockForm::LoadStock(const std::string&)
{
    LoadStock();
}

void TStockForm::LoadSample(const std::string&)
{
    LoadSampl();
}

// Lets go of a list's file for others to use; HoldList takes it again under the name then in the
// settings.
void TStockForm::ReleaseList(bool sample)
{
    (sample ? Sampl : Stock).File.close();
}

void TStockForm::HoldList(bool sample)
{
    HoldFile(sample ? Sampl : Stock);
}

// The caller supplies the conversion of one text. Sizes are in column 0 of both lists, whereas
// column 3 is a cost in the stock list alone, so the sample list is left out there: its marks must
// not be converted as numbers. The changed lists are merged with Program.Number, which has to fit
// the converted texts by then.
void TStockForm::ApplyFormatToLists(bool sizes, const std::function<QString(const QString&)>& convert)
{
    auto column = [&convert](ListPage& page, int col) {
        for (int r = 1; r <= page.RowCount; ++r)
            page.Grid->setCell(col, r, convert(page.Grid->cell(col, r)));
    };
    if (sizes) {
        for (ListPage* page : {&Stock, &Sampl}) {
            column(*page, 0);
            MergeList(*page);
        }
    } else {
        column(Stock, 3);
        MergeList(Stock);
    }
}

// The limit counts bytes, not characters, so marks with letters outside ASCII hold fewer of them.
// Trimming comes after the cut: "AB CD" cut to 3 bytes leaves a blank at the end, and trimming
// turns it into "AB". Shortened marks may have become equal, hence the merge.
void TStockForm::CutMarksToLength(std::size_t maxBytes)
{
    for (int r = 1; r <= Sampl.RowCount; ++r) {
        std::string mark = CleanText(Sampl.Grid->cellText(3, r), true, true, true);
        Sampl.Grid->setCell(3, r, QString::fromStdString(TrimBlanks(CutMarkText(mark, maxBytes))));
    }
    MergeList(Sampl);
}
