#include "workspace/StockForm.h"

#include "toolkit/Dialogs.h"
#include "toolkit/StringGrid.h"
#include "workspace/GridRows.h"
#include "workspace/MatchForm.h"
#include "workspace/Messages.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/SettingsStartup.h"
#include "workspace/TasksForm.h"
#include "workspace/core/ListImport.h"
#include "workspace/core/NumberText.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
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
    const char* noun;      // "Stock" / "Sample"
    const char* listName;  // in the accept messages
    const char* extension; // ".stc" / ".spl"
    const char* filter;
    const char* openTitle;
    const char* saveQuestion;
    const char* newCaption;
    const char* newPrompt;
};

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

QString FolderOfName(const std::string& name)
{
    const QString n = Q(name);
    const int slash = n.lastIndexOf('/');
    return slash < 0 ? QString() : n.left(slash);
}

} // namespace

TStockForm::TStockForm(TProgram& program, QWidget* parent) : QWidget(parent), Program(program)
{
    Program.StockForm = this;
    setObjectName("StockForm");
    setWindowTitle(Program.Title + "  -  Stock Page");

    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    layout->addWidget(Pages, 1);
    CreatePage(Stock, StockListKind::Stock);
    CreatePage(Sampl, StockListKind::Sample);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    EditBut = button("StockEditBut", "&Edit");
    SubtrBut = button("SubtrBut", "&Subtract Used");
    SubtrPlanBut = button("SubtrPlanBut", "&Subtract  Produced");
    ReturnBut = button("ReturnBut", "&Add  Reusable");
    buttons->addStretch(1);
    CloseBut = button("CloseBut", "&Close");
    layout->addLayout(buttons);

    connect(EditBut, &QPushButton::clicked, this, [this] { EditMode(ActivePage(), !ActivePage().EditOn); });
    connect(SubtrBut, &QPushButton::clicked, this, &TStockForm::SubtrButClick);
    connect(SubtrPlanBut, &QPushButton::clicked, this, &TStockForm::SubtrPlanButClick);
    connect(ReturnBut, &QPushButton::clicked, this, &TStockForm::ReturnButClick);
    connect(CloseBut, &QPushButton::clicked, this, &QWidget::close);
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        EditBut->setText(ActivePage().EditOn ? "&Edit stop" : "&Edit");
        const bool stock = &ActivePage() == &Stock;
        SubtrBut->setVisible(stock);
        ReturnBut->setVisible(stock);
        SubtrPlanBut->setVisible(!stock);
    });
    SubtrPlanBut->setVisible(false);

    resize(380, 520);
}

TStockForm::~TStockForm() = default;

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
    fileRow->addWidget(page.FileEdit, 1);
    page.FileBut = new QPushButton("...");
    page.FileBut->setObjectName(prefix + "FileBut");
    page.FileBut->setFixedWidth(28);
    fileRow->addWidget(page.FileBut);
    layout->addLayout(fileRow);

    page.Grid = new StringGrid(ListColumns, 6);
    page.Grid->setObjectName(prefix + "Grid");
    const int widths[] = {88, 44, 42, 72};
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
    page.CountLabel->setVisible(Program.DeveloperMode);
    layout->addWidget(page.CountLabel);

    Pages->addTab(panel, stock ? "   Stock Material   " : "   Piece Samples   ");

    page.FileMenu = new QMenu(this);
    page.FileMenu->setObjectName(prefix + "FileMenu");
    auto* head = page.FileMenu->addAction(stock ? "Stock List:" : "Sample List:");
    head->setEnabled(false);
    page.FileMenu->addSeparator();
    connect(page.FileMenu->addAction("&New"), &QAction::triggered, this,
            [this, &page] { OpenList(page, true, true); });
    connect(page.FileMenu->addAction("&Open..."), &QAction::triggered, this,
            [this, &page] { OpenList(page, true, false); });
    connect(page.FileMenu->addAction("&Save"), &QAction::triggered, this,
            [this, &page] { SaveList(page, false, false); });
    connect(page.FileMenu->addAction("Save &As..."), &QAction::triggered, this,
            [this, &page] { SaveAs(page); });
    connect(page.FileBut, &QPushButton::clicked, this,
            [&page] { page.FileMenu->popup(page.FileBut->mapToGlobal(QPoint(0, page.FileBut->height()))); });

    StringGrid* grid = page.Grid;
    grid->setBackground(stock ? StockListColor : PieceListColor);
    grid->onSelectCell = [this, &page](int& col, int& row) { return SelectCell(page, col, row); };
    grid->onDrawCell = [grid](QPainter* painter, int col, int row, const QRect& rect,
                              StringGrid::CellState state) {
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
        if (!page.EditOn || editing)
            return false;
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            if (ValidCell(page, grid->curCol(), grid->curRow(), true) != 1)
                InsertGridRow(*grid, grid->curRow(), ListColumns - 1, page.RowCount);
        } else if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            DeleteGridRow(*grid, grid->curRow(), ListColumns - 1, page.RowCount, true);
        } else {
            return false;
        }
        ShowRowCount(page);
        return true;
    };
    connect(grid, &QTableWidget::currentCellChanged, this, [this, &page] { FitEditing(page); });
    EditMode(page, false);
}

TStockForm::ListPage& TStockForm::ActivePage()
{
    return Pages && Pages->currentIndex() == 1 ? Sampl : Stock;
}

std::string& TStockForm::FileName(const ListPage& page)
{
    return page.Kind == StockListKind::Stock ? Program.Settings.Ini.StockFileName
                                             : Program.Settings.Ini.SampleFileName;
}

StockListData TStockForm::ListData(const ListPage& page) const
{
    StockListData data;
    data.Rows = page.Grid->toRows();
    data.RowCount = page.RowCount;
    data.Comment = page.CommEdit->text().toStdString();
    return data;
}

void TStockForm::ShowListData(ListPage& page, const StockListData& data)
{
    StockListData shown = data;
    FitListRows(shown);
    page.Grid->fromRows(shown.Rows);
    page.RowCount = shown.RowCount;
    page.CommEdit->setText(Q(shown.Comment));
    ShowRowCount(page);
}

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

bool TStockForm::ValidCellsAll(ListPage& page)
{
    bool ok = true;
    for (int r = 1; r <= page.RowCount; ++r)
        for (int c = 0; c < ListColumns; ++c)
            ok = ValidCell(page, c, r, false) == 0 && ok;
    return ok;
}

bool TStockForm::AcceptList(ListPage& page)
{
    const ListTexts& t = TextsOf(page.Kind);
    if (!ValidCellsAll(page)) {
        ShowMessageDialog(QString(t.listName) + "\rdata are not quite correct", DialogKind::Error, mbOK);
        return false;
    }
    for (int r = 1; r <= page.RowCount; ++r) {
        const bool noSize = CellBlank(*page.Grid, ListSizeCol, r);
        const bool noAvail = page.Kind == StockListKind::Stock && CellBlank(*page.Grid, ListQuantityCol, r);
        if (noSize || noAvail) {
            ShowMessageDialog(QString(t.listName) + "\rdata are not quite complete", DialogKind::Warning,
                              mbOK);
            return false;
        }
        if (CellBlank(*page.Grid, page.Kind == StockListKind::Stock ? ListThirdCol : ListQuantityCol, r))
            page.Grid->setCell(page.Kind == StockListKind::Stock ? ListThirdCol : ListQuantityCol, r, "0");
    }
    return true;
}

bool TStockForm::SelectCell(ListPage& page, int& col, int& row)
{
    StringGrid& grid = *page.Grid;
    const int cur = grid.curCol();
    const int curRow = grid.curRow();
    if ((page.EditOn || cur == ListCopyCol) && curRow >= 1 && curRow <= page.RowCount + 1 &&
        ValidCell(page, cur, curRow, true) == 1)
        return false;
    if (row > page.RowCount + 1)
        return false;
    FitRowCount(grid, page.RowCount);
    ShowRowCount(page);
    (void)col;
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

void TStockForm::EditMode(ListPage& page, bool on)
{
    page.EditOn = on;
    page.Grid->setBackground(on ? QColor(Qt::white)
                                : (page.Kind == StockListKind::Stock ? StockListColor : PieceListColor));
    FitEditing(page);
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

void TStockForm::ClearList(ListPage& page)
{
    StockListData empty;
    empty.Rows = page.Grid->toRows();
    empty.Rows.resize(1);
    ShowListData(page, empty);
}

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
    if (!ReplaceFile(name, StockListFileBytes(page.Kind, Program.Number, data), &page.File)) {
        ShowMessageDialog(QString(t.noun) + " file write error", DialogKind::Error, mbOK);
        return false;
    }
    page.SavedStamp = Stamp(page);
    return true;
}

void TStockForm::LoadList(ListPage& page)
{
    const ListTexts& t = TextsOf(page.Kind);
    ClearList(page);
    const std::string name = FileName(page);
    page.FileEdit->setText(DisplayFileName(Q(name)));
    page.File.close();
    const LockedFile::Status status = page.File.open(ProgramPath(name), LockedFile::Mode::Read);
    if (status == LockedFile::Status::Failed && page.File.error() == ENOENT) {
        // Only a missing file starts a new list.
        ShowMessageDialog("New " + QString(t.noun) + " List created:  " + DisplayFileName(Q(name)),
                          DialogKind::Information, mbOK);
        SaveList(page, false, false);
    } else {
        std::string bytes;
        StockListData data;
        data.Rows = page.Grid->toRows();
        int32_t errorSum = 1;
        // In use elsewhere or unreadable: reported, and nothing is written over it.
        if (status == LockedFile::Status::Ok && ReadWholeFile(ProgramPath(name), bytes))
            errorSum = ReadStockListFile(bytes, page.Kind, Program.Number, data);
        if (errorSum != 0) {
            ShowMessageDialog(QString(t.noun) + " file access error.", DialogKind::Error, mbOK);
            ClearList(page);
        } else {
            ShowListData(page, data);
            ValidCellsAll(page);
        }
    }
    page.SavedStamp = Stamp(page);
    ShowRowCount(page);
}

bool TStockForm::OpenList(ListPage& page, bool saveFirst, bool newList)
{
    const ListTexts& t = TextsOf(page.Kind);
    if (saveFirst && !SaveList(page, true, true))
        return false;
    std::string& current = FileName(page);
    page.File.close();
    EditMode(page, false);
    bool opened = false;
    if (newList) {
        QString name;
        if (AskNewDataFileName(t.newCaption, t.newPrompt, FolderOfName(current), t.extension, name)) {
            current = name.toStdString();
            LoadList(page);
            if (saveFirst)
                page.Grid->setFocus();
            opened = true;
        }
    } else {
        toolkit::TFileDialog dialog;
        dialog.Title = t.openTitle;
        dialog.Filter = t.filter;
        dialog.DefaultExt = QString(t.extension).mid(1);
        dialog.InitialDir = QFileInfo(Q(ProgramPath(current))).absolutePath();
        while (dialog.ExecuteOpen()) {
            const QString name = RelativeFileName(dialog.FileName, t.extension);
            if (FileInUse(name.toStdString())) {
                if (FileInUseMessage(QString(t.noun) + " file:\r" + DisplayFileName(name)))
                    break;
                continue;
            }
            current = name.toStdString();
            LoadList(page);
            opened = true;
            break;
        }
    }
    // Nothing opened: the current list's file is held again.
    if (!opened)
        page.File.open(ProgramPath(current), LockedFile::Mode::Read);
    return opened;
}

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
        const std::string previous = current;
        current = name.toStdString();
        page.FileEdit->setText(DisplayFileName(name));
        if (!SaveList(page, false, false)) {
            current = previous;
            page.FileEdit->setText(DisplayFileName(Q(previous)));
            break;
        }
        return;
    }
    // Cancelled: the current list's file is held again.
    page.File.open(ProgramPath(current), LockedFile::Mode::Read);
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
    TMatchForm* match = Program.MatchForm;
    if (!match)
        return true;
    const QString name = Q(FileName(page));
    return page.Kind == StockListKind::Stock ? match->CheckStock(name) : match->CheckSampl(name);
}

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
    ++Stock.WriteOffCount;
    StockListData data = ListData(Stock);
    WriteOffUsedStock(data, tasks->CntGrid->toRows(), tasks->StockRowCount);
    ShowListData(Stock, data);
}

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

void TStockForm::ReturnButClick()
{
    TTasksForm* tasks = Program.TasksForm;
    if (!tasks || !tasks->ResultPresent || tasks->ResultStale || !tasks->ResultGrid || !CheckMatch(Stock) ||
        !AcceptList(Stock))
        return;
    const NumberFormat& nf = Program.Number;
    const QString minimumText =
        Program.OptForm && Program.OptForm->ReusEdit ? Program.OptForm->ReusEdit->text() : "0";
    int code = 0;
    const int minimum = ParseFixed(nf, minimumText.toStdString(), nf.sizeAccuracy, 0, code, true);
    std::vector<LayoutOffcut> layouts;
    for (int r = 1; r <= tasks->LayoutRowCount && r < tasks->ResultGrid->rows(); ++r)
        layouts.push_back({tasks->ResultGrid->cellText(1, r), tasks->ResultGrid->cellText(3, r)});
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
    if (OffcutReturnCount == 1) {
        ShowMessageDialog(
            "Stock List is updated.\rPlease define \"Cost\" values\rfor the new stock items, if any.",
            DialogKind::Information, mbOK);
        Stock.Grid->moveTo(ListThirdCol, Stock.RowCount);
    }
}

// ---------------------------------------------------------------------------------------------
// Window events

void TStockForm::showEvent(QShowEvent* event)
{
    if (!placed_ && Program.TasksForm) {
        placed_ = true;
        const QWidget* main = Program.TasksForm;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const int h = std::min(main->height(), screen.height() - 4);
        resize(width(), h);
        const int left = std::max(0, std::min(main->x() + main->frameGeometry().width() - 4,
                                              screen.width() - frameGeometry().width() - 2));
        const int top = std::max(0, std::min(main->geometry().top() - 24, screen.height() - h - 30));
        move(left, top);
    }
    for (ListPage* page : {&Stock, &Sampl})
        page->Grid->moveTo(ListSizeCol, 1);
    CloseBut->setFocus();
    QWidget::showEvent(event);
}

void TStockForm::closeEvent(QCloseEvent* event)
{
    EditMode(Stock, false);
    EditMode(Sampl, false);
    QWidget::closeEvent(event);
}

void TStockForm::LoadStock(const std::string&)
{
    LoadStock();
}

void TStockForm::LoadSample(const std::string&)
{
    LoadSampl();
}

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

void TStockForm::CutMarksToLength(std::size_t maxBytes)
{
    for (int r = 1; r <= Sampl.RowCount; ++r) {
        std::string mark = CleanText(Sampl.Grid->cellText(3, r), true, true, true);
        Sampl.Grid->setCell(3, r, QString::fromStdString(TrimBlanks(CutMarkText(mark, maxBytes))));
    }
    MergeList(Sampl);
}
