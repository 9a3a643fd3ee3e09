// The main window's pieces, stock and stock-range tables: cell checks, whole-table checks,
// totals with their limits, drawing, keys and mouse actions.
#include "workspace/TasksForm.h"

#include "toolkit/BgrColor.h"
#include "toolkit/StringGrid.h"
#include "workspace/GridRows.h"
#include "workspace/Messages.h"
#include "workspace/Program.h"
#include "workspace/core/ChangeStamps.h"
#include "workspace/core/NumberText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

using toolkit::BgrColor;
using toolkit::mbOK;
using toolkit::mbOKCancel;
using toolkit::mrOk;

namespace {

// Index of the last column of the pieces and stock tables, handed to the helpers that drop, merge,
// clear and sort whole rows. In both tables column 0 is the size, 1 the quantity, 2 a result and 3
// the mark (pieces) or the cost (stock).
constexpr int LastColumn = 3;
const QColor Aqua = BgrColor(0xFFFF00);
const QColor Grey = BgrColor(0x808080);
const QColor Red = BgrColor(0x0000FF);

const char* PiecesName = "\"Pieces to Cut Out\"";
const char* StockName = "\"Stock Material to Use\"";

// Has to come after the stamps are rebuilt: ColorResults compares the stored stamps and does not
// read the tables itself, so an earlier call would judge the results by the old content.
void RecolourResults(TTasksForm& form)
{
    form.ColorResults();
}

// Read-only and out of the focus order, so that totals can be selected neither by Tab nor by a
// click and never take the focus from a grid, which would run its exit check.
QLineEdit* TotalsEdit(QWidget* parent, const char* name, const char* hint)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setToolTip(hint);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

void SetEditColor(QLineEdit* edit, const QColor& color)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, color);
    edit->setPalette(p);
}

// The background colour doubles as state: ShowLimit reads it back to learn whether a total was
// already shown as over its limit.
QColor EditColor(const QLineEdit* edit)
{
    return edit->palette().color(QPalette::Base);
}

// A value that reads leniently and is above 0, else 0.
int PositiveValue(const NumberFormat& nf, const StringGrid& grid, int col, int row, int accuracy)
{
    int code = ParseEmpty;
    int v = ParseFixed(nf, grid.cellText(col, row), accuracy, NoValue, code, true);
    return ParsedOk(code) && v > 0 ? v : 0;
}

bool WholeCell(const StringGrid& grid, int col, int row, int& value)
{
    return ReadWholeNumber(TrimBlanks(grid.cellText(col, row)), value);
}

// The value of a cell as a stamp reads it: lenient fixed point, or NoValue.
int32_t StampValue(const NumberFormat& nf, const StringGrid& grid, int col, int row, int accuracy)
{
    int code = ParseEmpty;
    int v = ParseFixed(nf, grid.cellText(col, row), accuracy, NoValue, code, true);
    return ParsedOk(code) ? v : NoValue;
}

// Text that is not a whole number becomes NoValue, so each row still gives one entry to the stamp.
int32_t StampWhole(const StringGrid& grid, int col, int row)
{
    int n = 0;
    return WholeCell(grid, col, row, n) ? n : NoValue;
}

// Sums of one stamped column: plain sum and the sum of squares of value x row number (mod 2^32).
struct ColumnSums {
    int64_t sum = 0;
    double squares = 0;
    // The row factor makes the second sum depend on row order: sizes 1 and 2 in rows 1 and 2 give
    // 1 + 16 = 17, swapped they give 4 + 4 = 8, while the plain sum is 3 both times.
    void add(int value, int row)
    {
        // Unsigned arithmetic lets both products wrap instead of overflowing. The square is then
        // read as signed, so a term can be negative: value 1000 in row 50 gives x = 50000, whose
        // square 2500000000 is added as -1794967296.
        uint32_t x = uint32_t(value) * uint32_t(row);
        sum += value;
        squares += double(int32_t(x * x));
    }
    QString text() const { return QString::number(sum) + QString::fromStdString(FloatText(squares)); }
};

// Integer division rounds down to a multiple of 10. With divisor 10 the text is the full limit,
// with 20 half of it: if FixedLimit / scale were 1234567, the results would be 1234560 and 617280.
// The comparisons themselves use the unrounded limit.
QString LimitText(int scale, int divisor)
{
    return QString::number(int64_t(FixedLimit) / scale / divisor * 10);
}

// A trailing "?" or "!" is the sign of a refused cell. StateLook colours by it, and ReportEmpty
// writes a lone "?" to get the same colour for an empty cell.
bool EndsMarked(const QString& text)
{
    return text.endsWith('?') || text.endsWith('!');
}

// Entering, Esc, leaving and clicking of the title edit; the comment edit only keeps its text
// for Esc.
class TitleEditFilter : public QObject {
public:
    // The edit is the parent and so owns the filter. backup_ is a reference to the caller's
    // string, which must therefore live as long as the edit does.
    TitleEditFilter(QLineEdit* edit, QString& backup, bool title)
        : QObject(edit), edit_(edit), backup_(backup), title_(title)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            // The text at the moment of entering is what Esc brings back, however many changes
            // follow before the edit is left.
            backup_ = edit_->text();
            if (title_)
                SetEditColor(edit_, Qt::white);
            break;
        case QEvent::FocusOut:
            // A read-only title does not turn aqua on leaving, in line with TitleEditHandlers,
            // which also leaves its colour alone at the start.
            if (title_ && !edit_->isReadOnly())
                SetEditColor(edit_, Aqua);
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                edit_->setText(backup_);
                // The key is used up here, so neither the edit nor its parents act on Esc as well.
                return true;
            }
            break;
        // The text width is only estimated, at 7 pixels a character: 30 characters count as 210
        // pixels, so in an edit 200 pixels wide the title becomes the hint.
        case QEvent::MouseButtonPress:
            // A title wider than the edit shows whole as the hint.
            if (title_ && edit_->text().size() * 7 > edit_->width())
                edit_->setToolTip(edit_->text());
            break;
        default:
            break;
        }
        // The edit still handles the event itself; the filter only adds to its normal behaviour.
        return false;
    }

private:
    QLineEdit* edit_;
    QString& backup_;
    bool title_;
};

// A mouse press on a label runs its action.
class LabelClick : public QObject {
public:
    // The label owns the filter, so an action that captures the form needs the form to outlive the
    // label.
    LabelClick(QLabel* label, std::function<void()> action) : QObject(label), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress ||
            static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        action_();
        return true;
    }

private:
    std::function<void()> action_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Building

void TTasksForm::TitleEditHandlers()
{
    // Without a title edit there is nothing to hook up. CreateTables calls this as its last step.
    if (!TitleEdit)
        return;
    TitleEdit->installEventFilter(new TitleEditFilter(TitleEdit, TitleBackup, true));
    if (!TitleEdit->isReadOnly())
        SetEditColor(TitleEdit, Aqua);
}

void TTasksForm::CommentEditHandlers()
{
    if (CommentEdit)
        CommentEdit->installEventFilter(new TitleEditFilter(CommentEdit, CommentBackup, false));
}

// Builds three panels side by side in TablesArea, then connects the grids to the form's methods.
// TablesArea must exist already, and GridHeads may only run afterwards because it uses the grids
// and totals edits without checking them.
void TTasksForm::CreateTables()
{
    auto* layout = new QHBoxLayout(TablesArea);
    layout->setContentsMargins(0, 0, 0, 0);

    // Lays out totals edits without gaps, so that the widths FitTotals gives them line up with the
    // grid columns above; the stretch at the end takes the remaining width. The row gets its
    // parent when it is added to the panel's layout.
    auto totalsRow = [](QWidget* parent, std::initializer_list<QLineEdit*> edits) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        for (QLineEdit* e : edits)
            row->addWidget(e);
        row->addStretch();
        (void)parent;
        return row;
    };

    // Pieces.
    auto* boxPanel = new QWidget(TablesArea);
    boxPanel->setObjectName("BoxPanel");
    auto* boxLayout = new QVBoxLayout(boxPanel);
    BoxLabel = new QLabel("PIECES  to CUT OUT", boxPanel);
    BoxLabel->setObjectName("BoxLabel");
    BoxGrid = new StringGrid(4, MinGridRows, boxPanel);
    BoxGrid->setObjectName("BoxGrid");
    BoxSizeEd = TotalsEdit(boxPanel, "BoxSizeEd", "Total piece length");
    BoxSumEd = TotalsEdit(boxPanel, "BoxSumEd", "Total piece number");
    BoxLeftEd = TotalsEdit(boxPanel, "BoxLeftEd", "Piece number left");
    boxLayout->addWidget(BoxLabel);
    boxLayout->addWidget(BoxGrid, 1);
    boxLayout->addLayout(totalsRow(boxPanel, {BoxSizeEd, BoxSumEd, BoxLeftEd}));
    // Stretch 5 here against 4 for either stock panel. As just one of the two stock panels is
    // shown at a time, switching between them keeps the same 5 to 4 split.
    layout->addWidget(boxPanel, 5);

    // Stock.
    CntPanel = new QWidget(TablesArea);
    CntPanel->setObjectName("CntPanel");
    auto* cntLayout = new QVBoxLayout(CntPanel);
    CntLabel = new QLabel("STOCK  MATERIAL  to  USE", CntPanel);
    CntLabel->setObjectName("CntLabel");
    CntGrid = new StringGrid(4, MinGridRows, CntPanel);
    CntGrid->setObjectName("CntGrid");
    CntGrid->setToolTip("Enter Max = -1 for unlimited available numbers");
    CntSizeEd = TotalsEdit(CntPanel, "CntSizeEd", "Total available stock length");
    CntSumEd = TotalsEdit(CntPanel, "CntSumEd", "Total stock number available");
    CntUsedEd = TotalsEdit(CntPanel, "CntUsedEd", "Stock number used (including Last Stock, if any)");
    CntCostEd = TotalsEdit(CntPanel, "CntCostEd", "Total available stock cost");
    cntLayout->addWidget(CntLabel);
    cntLayout->addWidget(CntGrid, 1);
    cntLayout->addLayout(totalsRow(CntPanel, {CntSizeEd, CntSumEd, CntUsedEd, CntCostEd}));
    layout->addWidget(CntPanel, 4);

    // Stock range, shown instead of the stock table in range mode.
    srsPanel = new QWidget(TablesArea);
    srsPanel->setObjectName("srsPanel");
    auto* srsLayout = new QGridLayout(srsPanel);
    // One row more than there are range rows, because row 0 holds the heads and the data starts at
    // row 1.
    srsGrid = new StringGrid(2, RangeRows + 1, srsPanel);
    srsGrid->setObjectName("srsGrid");
    srsResGrid = new StringGrid(3, RangeResultRows + 1, srsPanel);
    srsResGrid->setObjectName("srsResGrid");
    srsResGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    srsResGrid->horizontalHeader()->hide(); // its head row stays empty
    // Both show their fixed rows whole, with no room below them that looks like a row.
    for (StringGrid* grid : {srsGrid, srsResGrid}) {
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const QHeaderView* head = grid->horizontalHeader();
        // Head height, data rows and both frame edges. With a head of 24 pixels, 4 rows of 20
        // including row 0, and a frame of 1, the height is 24 + 3 * 20 + 2 = 86. Row 0 is left out
        // of the product because the header draws it.
        grid->setFixedHeight((head->isHidden() ? 0 : head->sizeHint().height()) +
                             (grid->rows() - 1) * grid->verticalHeader()->defaultSectionSize() +
                             2 * grid->frameWidth());
    }
    srsLayout->addWidget(new QLabel("STOCK  MATERIAL  to  USE", srsPanel), 0, 1);
    auto* rangeLabels = new QVBoxLayout;
    rangeLabels->setSpacing(0); // one label per grid row
    rangeLabels->addSpacing(srsGrid->horizontalHeader()->sizeHint().height());
    for (const char* text : {"Maximum", "Increment", "Minimum"}) {
        auto* label = new QLabel(text, srsPanel);
        label->setObjectName(QString(text) + "Label");
        label->setFixedHeight(srsGrid->verticalHeader()->defaultSectionSize());
        rangeLabels->addWidget(label);
        // Overwritten on each turn, so after the loop it points to the last label, "Minimum",
        // which gets its hint below. Reordering the texts would move that hint to another row.
        srsMinLabel = label;
    }
    srsMinLabel->setToolTip("Approximate minimums");
    rangeLabels->addStretch();
    srsLayout->addLayout(rangeLabels, 1, 0);
    srsLayout->addWidget(srsGrid, 1, 1);
    // The result rows' labels stand beside the grid, whose three columns take the values.
    auto* resultLabels = new QVBoxLayout;
    resultLabels->setSpacing(0);
    struct ResultLabel {
        const char* text;
        const char* name;
        const char* hint;
    };
    const ResultLabel results[] = {{"USE:", "srsUseLabel", "The best stock size/cost found"},
                                   {"Totals", "srsTotalsLabel", "Totals including Last Stock (if any)"}};
    for (const ResultLabel& r : results) {
        auto* label = new QLabel(r.text, srsPanel);
        label->setObjectName(r.name);
        label->setToolTip(r.hint);
        label->setFixedHeight(srsResGrid->verticalHeader()->defaultSectionSize());
        resultLabels->addWidget(label);
    }
    resultLabels->addStretch();
    srsLayout->addLayout(resultLabels, 2, 0);
    srsLayout->addWidget(srsResGrid, 2, 1);
    // Grid row 3 is empty and takes all spare height, which keeps the two fixed-height grids and
    // their labels together at the top.
    srsLayout->setRowStretch(3, 1);
    layout->addWidget(srsPanel, 4);
    // The panel starts hidden; ShowRangeDisplay swaps it with the stock table.
    srsPanel->setVisible(false);

    // Handlers.
    BoxGrid->onSelectCell = [this](int& c, int& r) { return BoxGridSelectCell(c, r); };
    CntGrid->onSelectCell = [this](int& c, int& r) { return CntGridSelectCell(c, r); };
    srsGrid->onSelectCell = [this](int& c, int& r) { return srsGridSelectCell(c, r); };
    BoxGrid->onKeyDown = [this](QKeyEvent* k, bool e) { return BoxGridKeyDown(k, e); };
    CntGrid->onKeyDown = [this](QKeyEvent* k, bool e) { return CntGridKeyDown(k, e); };
    srsGrid->onKeyDown = [this](QKeyEvent* k, bool e) { return srsGridKeyDown(k, e); };
    BoxGrid->onContextPopup = [this] { return BoxGridContextPopup(); };
    CntGrid->onContextPopup = [this] { return CntGridContextPopup(); };
    srsGrid->onContextPopup = [this] { return srsGridContextPopup(); };
    // Leaving a grid: a refused cell takes the focus back once the focus change is over.
    auto exitHandler = [this](StringGrid* grid, bool (TTasksForm::*leave)()) {
        return [this, grid, leave] {
            // Focus changes while the program is still starting run no checks.
            if (!Program.StartupComplete)
                return;
            // The grid is the timer's context object, so the pending call is dropped if the grid
            // is destroyed before the event loop gets to it.
            if (!(this->*leave)())
                QTimer::singleShot(0, grid, [grid] { grid->setFocus(); });
        };
    };
    BoxGrid->onExit = exitHandler(BoxGrid, &TTasksForm::BoxLeaveGrid);
    CntGrid->onExit = exitHandler(CntGrid, &TTasksForm::CntLeaveGrid);
    srsGrid->onExit = exitHandler(srsGrid, &TTasksForm::srsLeaveGrid);
    BoxGrid->onHeadDoubleClick = [this](int c) { BoxGridDblClick(c); };
    CntGrid->onHeadDoubleClick = [this](int c) { CntGridDblClick(c); };
    BoxGrid->onMouseDown = [this](int c, int r) { PieceClickCell = QPoint(c, r); };
    CntGrid->onMouseDown = [this](int c, int r) { StockClickCell = QPoint(c, r); };
    // After the user drags a column edge, the widths are capped and the totals edits fitted to
    // them again.
    BoxGrid->onColumnsResized = [this] { BoxGridMouseUp(); };
    CntGrid->onColumnsResized = [this] { CntGridMouseUp(); };

    // Joins a look function to a grid. When the look is not custom the handler returns false and
    // the grid paints the cell itself; otherwise the cell is painted here with the given
    // background and font. The generic parameter accepts a different lambda for each grid.
    auto drawer = [](StringGrid* grid, auto look) {
        return [grid, look](QPainter* p, int col, int row, const QRect& rect, StringGrid::CellState state) {
            CellLook l = look(col, row, state);
            if (!l.custom)
                return false;
            StringGrid::paintCell(p, rect, grid->cell(col, row), l.background, l.font);
            return true;
        };
    };
    BoxGrid->onDrawCell = drawer(BoxGrid, [this](int c, int r, StringGrid::CellState s) {
        return BoxCellLook(c, r, s.selected, s.focused);
    });
    CntGrid->onDrawCell = drawer(CntGrid, [this](int c, int r, StringGrid::CellState s) {
        return CntCellLook(c, r, s.selected, s.focused);
    });
    srsGrid->onDrawCell = drawer(srsGrid, [this](int c, int r, StringGrid::CellState s) {
        return srsCellLook(c, r, s.selected, s.focused);
    });
    srsResGrid->onDrawCell = drawer(srsResGrid, [this](int c, int r, StringGrid::CellState s) {
        return srsResCellLook(c, r, s.selected);
    });
    BoxLabel->installEventFilter(new LabelClick(BoxLabel, [this] { BoxLabelClick(); }));
    CntLabel->installEventFilter(new LabelClick(CntLabel, [this] { CntLabelClick(); }));
    TitleEditHandlers();
}

// Writes the head texts into row 0 and sets the starting widths and colours. It needs the widgets
// from CreateTables. The aqua given to the totals edits is also their "within the limit" state for
// ShowLimit.
void TTasksForm::GridHeads()
{
    struct Head {
        StringGrid* grid;
        std::vector<std::pair<const char*, int>> cols;
    };
    const Head heads[] = {
        {BoxGrid, {{"   Size", 70}, {" Q'ty", 40}, {" Left", 38}, {"  Mark", 64}}},
        {CntGrid, {{"   Size", 70}, {" Max", 40}, {" Use", 38}, {"   Cost", 54}}},
        {srsGrid, {{"      Size", 72}, {"    Cost", 60}}},
        {srsResGrid, {{"", 40}, {"", 72}, {"", 60}}},
    };
    for (const Head& h : heads)
        for (size_t c = 0; c < h.cols.size(); ++c) {
            h.grid->setCell(int(c), 0, h.cols[c].first);
            h.grid->setColWidth(int(c), h.cols[c].second);
        }
    BoxGrid->setBackground(PieceColor);
    CntGrid->setBackground(StockColor);
    srsGrid->setBackground(StockColor);
    for (QLineEdit* e : {BoxSizeEd, BoxSumEd, BoxLeftEd, CntSizeEd, CntSumEd, CntUsedEd, CntCostEd})
        SetEditColor(e, Aqua);
    // Last, because the totals edits take their widths from the columns set above. Those starting
    // widths lie below the caps, 70 against 83 for instance, so the caps do not change them here.
    BoxGridMouseUp();
    CntGridMouseUp();
}

bool TTasksForm::RangeModeOn() const
{
    return Program.Settings.Opt.RangeMode;
}

// Changes the display only. The mode itself is in the settings, where RangeModeOn reads it, so
// whoever changes the setting has to call this as well.
void TTasksForm::ShowRangeDisplay(bool range)
{
    CntPanel->setVisible(!range);
    srsPanel->setVisible(range);
    // Settings loaded or reset set the box as well (a click has set it already).
    if (srsCheck)
        srsCheck->setChecked(range);
    if (CntLabel)
        CntLabel->setToolTip(range ? " Specify accessible stock range " : " Enter available stock lengths ");
}

// ---------------------------------------------------------------------------------------------
// Cell checks

using RuleKind = ColumnRule::Kind;
// One rule per column, found by column number: the kind of value, then the lowest and highest one
// allowed. A size starts at 1, the smallest fixed-point unit, and a quantity may be 0. The empty
// rule belongs to the computed column 2.
const std::array<ColumnRule, 4> TTasksForm::PieceColumns = {
    {{RuleKind::Size, 1, FixedLimit}, {RuleKind::Quantity, 0, PieceQuantityLimit}, {}, {RuleKind::Mark}}};
// A quantity of -1 is allowed here and stands for unlimited stock; CntTotStamp counts such rows
// apart from the others.
const std::array<ColumnRule, 4> TTasksForm::StockColumns = {{{RuleKind::Size, 1, FixedLimit},
                                                             {RuleKind::Quantity, -1, StockQuantityLimit},
                                                             {},
                                                             {RuleKind::Cost, 0, FixedLimit}}};
const std::array<ColumnRule, 2> TTasksForm::RangeColumns = {
    {{RuleKind::Size, 1, FixedLimit}, {RuleKind::Cost, 0, FixedLimit}}};

namespace {

// A template because the range table has two rules and the others four. A column outside the
// rules, such as -1 for no current cell, is answered with 0 and the grid is not read. Of the
// results, 0 means accepted and 1 holds the cursor in the cell; 2 holds it in the mark column of
// the pieces only.
template <std::size_t N>
int ValidByRule(StringGrid& grid, const NumberFormat& nf, const std::array<ColumnRule, N>& rules, int col,
                int row, bool messages)
{
    if (col < 0 || std::size_t(col) >= N)
        return 0;
    return ValidateColumnCell(grid, nf, rules[std::size_t(col)], col, row, messages);
}

} // namespace

// Messages follow the form-wide CellValidationMessages, which the whole-table checks turn off so
// that the user gets one summary instead of a message per cell.
int TTasksForm::BoxValidCell(int col, int row)
{
    return ValidByRule(*BoxGrid, Program.Number, PieceColumns, col, row, CellValidationMessages);
}

int TTasksForm::CntValidCell(int col, int row)
{
    return ValidByRule(*CntGrid, Program.Number, StockColumns, col, row, CellValidationMessages);
}

int TTasksForm::srsValidCell(int col, int row)
{
    return ValidByRule(*srsGrid, Program.Number, RangeColumns, col, row, CellValidationMessages);
}

// The current cell is checked first, before rows can be dropped, and that verdict is what the
// caller gets. The count, totals, stamp and colours are brought up to date even if the cell was
// refused. Equal rows are not merged here, so they can stand side by side while the table is being
// edited.
int TTasksForm::BoxLeaveCell(bool dropIfEmpty)
{
    int result = BoxValidCell(BoxGrid->curCol(), BoxGrid->curRow());
    FitRowCount(*BoxGrid, PieceRowCount);
    if (dropIfEmpty)
        DropRowIfEmpty(*BoxGrid, 2, LastColumn, PieceRowCount);
    BoxTotStamp(false);
    RecolourResults(*this);
    return result;
}

int TTasksForm::CntLeaveCell(bool dropIfEmpty)
{
    int result = CntValidCell(CntGrid->curCol(), CntGrid->curRow());
    FitRowCount(*CntGrid, StockRowCount);
    if (dropIfEmpty)
        DropRowIfEmpty(*CntGrid, 2, LastColumn, StockRowCount);
    CntTotStamp(false);
    RecolourResults(*this);
    return result;
}

// The range table has fixed rows, so there is no count to fit and no empty row to drop, and the
// argument is ignored.
int TTasksForm::srsLeaveCell(bool)
{
    int result = srsValidCell(srsGrid->curCol(), srsGrid->curRow());
    srsTotStamp(false);
    RecolourResults(*this);
    return result;
}

// Column 3 goes into the third place of MergeColumns here and into the second place for stock,
// because it holds a mark in this table and a cost in the other.
void TTasksForm::MergePieceRows()
{
    MergeDuplicateRows(*BoxGrid, Program.Number,
                       MergeColumns{0, NoColumn, 3, 1, 2, NoColumn, LastColumn, PieceQuantityLimit},
                       PieceRowCount);
}

void TTasksForm::MergeStockRows()
{
    MergeDuplicateRows(*CntGrid, Program.Number,
                       MergeColumns{0, 3, NoColumn, 1, 2, NoColumn, LastColumn, StockQuantityLimit},
                       StockRowCount);
}

// Runs each cell of the size or cost columns through convert. Rows are merged afterwards because
// conversion can make different values equal: with one decimal, 10.01 and 10.04 would both become
// 10.0. Pieces have no cost column, so they merge only after a size change. Totals and stamps are
// not rebuilt here; RevalidateTables does that.
void TTasksForm::ApplyFormatToTables(FormatColumns columns,
                                     const std::function<QString(const QString&)>& convert)
{
    auto column = [&convert](StringGrid* grid, int col, int last) {
        if (!grid)
            return;
        for (int r = 1; r <= last; ++r)
            grid->setCell(col, r, convert(grid->cell(col, r)));
    };
    if (columns == FormatColumns::Sizes) {
        column(BoxGrid, 0, PieceRowCount);
        column(CntGrid, 0, StockRowCount);
        column(srsGrid, 0, 3);
        MergePieceRows();
    } else {
        column(CntGrid, 3, StockRowCount);
        column(srsGrid, 1, 3);
    }
    MergeStockRows();
}

// Trimming comes after the cut, which can leave a blank at the end: "AB CD" cut to 3 bytes is "AB
// " and is stored as "AB". Shortened marks can become equal, "AB1" and "AB2" cut to 2 bytes for
// instance, hence the merge at the end.
void TTasksForm::CutMarksToLength(std::size_t maxBytes)
{
    for (int r = 1; r <= PieceRowCount; ++r) {
        std::string mark = CleanText(BoxGrid->cellText(3, r), true, true, true);
        BoxGrid->setCell(3, r, QString::fromStdString(TrimBlanks(CutMarkText(mark, maxBytes))));
    }
    MergePieceRows();
}

void TTasksForm::SetMarkColumnWidth(int width)
{
    if (BoxGrid)
        BoxGrid->setColWidth(3, width);
}

// Checks all three tables without cell messages and rebuilds their totals and stamps. It does not
// recolour the results, which is left to the caller, and it ends with messages switched on
// whatever their state was before.
void TTasksForm::RevalidateTables()
{
    CellValidationMessages = false;
    BoxValidCellsAll();
    CntValidCellsAll();
    srsValidCellsAll();
    BoxTotStamp(false);
    CntTotStamp(false);
    srsTotStamp(false);
    CellValidationMessages = true;
}

void TTasksForm::ColorTables(const QColor& pieces, const QColor& stock)
{
    if (BoxGrid)
        BoxGrid->setBackground(pieces);
    if (CntGrid)
        CntGrid->setBackground(stock);
}

// Only verdict 1 keeps the user in the table; a cell with verdict 2 can be left and stays as it
// is. Once the cell is let through, all empty rows are dropped and equal rows merged before the
// stamp is taken, so that the stamp describes the rows as they now stand.
bool TTasksForm::BoxLeaveGrid()
{
    if (BoxValidCell(BoxGrid->curCol(), BoxGrid->curRow()) == 1) {
        BoxGrid->setFocus();
        return false;
    }
    FitRowCount(*BoxGrid, PieceRowCount);
    DropEmptyRows(*BoxGrid, 3, LastColumn, PieceRowCount);
    MergePieceRows();
    BoxTotStamp(false);
    RecolourResults(*this);
    return true;
}

bool TTasksForm::CntLeaveGrid()
{
    if (CntValidCell(CntGrid->curCol(), CntGrid->curRow()) == 1) {
        CntGrid->setFocus();
        return false;
    }
    FitRowCount(*CntGrid, StockRowCount);
    DropEmptyRows(*CntGrid, 3, LastColumn, StockRowCount);
    MergeStockRows();
    CntTotStamp(false);
    RecolourResults(*this);
    return true;
}

// False makes the exit handler give the focus back. The rows are fixed, so nothing is dropped or
// merged.
bool TTasksForm::srsLeaveGrid()
{
    if (srsValidCell(srsGrid->curCol(), srsGrid->curRow()) == 1) {
        srsGrid->setFocus();
        return false;
    }
    srsTotStamp(false);
    RecolourResults(*this);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Whole-table checks

namespace {

// Runs a check over cells with the leave checks off and puts the cursor back afterwards.
template <class Check> bool CheckCells(TTasksForm& form, StringGrid& grid, bool scroll, Check check)
{
    // The select handlers look at this flag and would otherwise check and tidy the cell being left
    // whenever the cursor moves during the check. It is set to true at the end, not to its former
    // value, so one such check must not run inside another.
    form.CellLeaveChecks = false;
    int col = grid.curCol(), row = grid.curRow();
    bool ok = check();
    grid.moveTo(col, row);
    grid.setTopRow(1);
    grid.setLeftCol(0);
    if (scroll)
        ScrollRowIntoView(grid);
    form.CellLeaveChecks = true;
    return ok;
}

} // namespace

bool TTasksForm::BoxValidCellsAll()
{
    return CheckCells(*this, *BoxGrid, true, [this] {
        // The check stands to the left of && so that it runs for every cell even after a failure;
        // the other way round, the first refused cell would keep later ones from being checked and
        // marked. Any verdict but 0 counts as a failure here, 2 included. Column 2 is computed and
        // is skipped.
        bool ok = true;
        for (int r = 1; r <= PieceRowCount; ++r)
            for (int c : {0, 1, 3})
                ok = BoxValidCell(c, r) == 0 && ok;
        return ok;
    });
}

bool TTasksForm::CntValidCellsAll()
{
    return CheckCells(*this, *CntGrid, true, [this] {
        bool ok = true;
        for (int r = 1; r <= StockRowCount; ++r)
            for (int c : {0, 1, 3})
                ok = CntValidCell(c, r) == 0 && ok;
        return ok;
    });
}

bool TTasksForm::srsValidCellsAll()
{
    return CheckCells(*this, *srsGrid, false, [this] {
        bool ok = true;
        for (int r = 1; r <= RangeRows; ++r)
            for (int c : {0, 1})
                ok = srsValidCell(c, r) == 0 && ok;
        return ok;
    });
}

// Cell messages are off while the table is checked, so a bad table gives a single summary. The
// totals are asked to show their limit messages even if an edit was red before.
bool TTasksForm::BoxValidGrid()
{
    CellValidationMessages = false;
    bool ok = BoxValidCellsAll();
    BoxTotStamp(true);
    RecolourResults(*this);
    if (!ok)
        ShowMessageDialog(QString(PiecesName) + " table data\rare not quite correct", DialogKind::Error,
                          mbOK);
    CellValidationMessages = true;
    return ok;
}

bool TTasksForm::CntValidGrid(bool merge)
{
    CellValidationMessages = false;
    // Merging can remove rows, so a caller that needs the rows to stay as they are passes false.
    if (merge)
        MergeStockRows();
    bool ok = CntValidCellsAll();
    CntTotStamp(true);
    RecolourResults(*this);
    if (!ok)
        ShowMessageDialog(QString(StockName) + " table\rdata are not quite correct", DialogKind::Error, mbOK);
    CellValidationMessages = true;
    return ok;
}

bool TTasksForm::srsValidGrid()
{
    CellValidationMessages = false;
    bool ok = srsValidCellsAll();
    srsTotStamp(true);
    RecolourResults(*this);
    if (!ok)
        ShowMessageDialog(QString(StockName) + " table\rrange data are not quite correct", DialogKind::Error,
                          mbOK);
    CellValidationMessages = true;
    return ok;
}

namespace {

// A required cell is empty: it shows "?" while the message is up, then is empty again.
bool ReportEmpty(StringGrid& grid, int col, int row, const QString& message)
{
    // The cursor goes to the cell first so that the user sees which one is meant, and any open
    // editor is closed before the text is replaced. CheckCells puts the cursor back later. The
    // constant false result lets callers assign it straight to their ok.
    grid.moveTo(col, row);
    grid.endEdit();
    ScrollRowIntoView(grid);
    grid.setCell(col, row, "?");
    ShowMessageDialog(message, DialogKind::Error, mbOK);
    grid.setCell(col, row, QString());
    return false;
}

} // namespace

// Looks for missing sizes and quantities. A mark is optional and is not asked for. Each gap brings
// its own message and the search goes on, so several messages can follow one another.
bool TTasksForm::BoxCompleteGrid()
{
    return CheckCells(*this, *BoxGrid, false, [this] {
        bool ok = true;
        for (int r = 1; r <= PieceRowCount; ++r) {
            if (CellBlank(*BoxGrid, 0, r))
                ok = ReportEmpty(*BoxGrid, 0, r, "Piece \"Size\" value required");
            if (CellBlank(*BoxGrid, 1, r))
                ok = ReportEmpty(*BoxGrid, 1, r, "Piece \"Q'ty\" value more\ror equal to  0  required");
        }
        return ok;
    });
}

bool TTasksForm::CntCompleteGrid()
{
    return CheckCells(*this, *CntGrid, false, [this] {
        bool ok = true;
        for (int r = 1; r <= StockRowCount; ++r) {
            // An empty cost is not an error: it is filled in as 0. That changes the table, which
            // is why CntCheckGrid takes the stamp only after this method.
            if (CellBlank(*CntGrid, 3, r))
                CntGrid->setCell(3, r, "0");
            if (CellBlank(*CntGrid, 0, r))
                ok = ReportEmpty(*CntGrid, 0, r, "Stock \"Size\" value required");
            if (CellBlank(*CntGrid, 1, r))
                ok = ReportEmpty(*CntGrid, 1, r, "Stock \"Max\" value more\ror equal to  -1  required");
        }
        return ok;
    });
}

bool TTasksForm::srsCompleteGrid()
{
    return CheckCells(*this, *srsGrid, false, [this] {
        bool ok = true;
        for (int r = 1; r <= RangeRows; ++r) {
            if (CellBlank(*srsGrid, 1, r))
                srsGrid->setCell(1, r, "0");
            if (CellBlank(*srsGrid, 0, r))
                ok = ReportEmpty(*srsGrid, 0, r, "Stock \"Size\" value required");
        }
        return ok;
    });
}

namespace {

// Shows one message at most: wrong data goes before missing data, and the result is true only when
// neither was found.
bool Summary(bool checked, bool complete, const QString& incorrect, const QString& incomplete)
{
    if (!checked)
        ShowMessageDialog(incorrect, DialogKind::Error, mbOK);
    else if (!complete)
        ShowMessageDialog(incomplete, DialogKind::Warning, mbOK);
    return checked && complete;
}

} // namespace

// The full check. Rows are tidied first so that empty ones are not reported as incomplete, then
// both checks run, whatever the first one finds, and the totals come last. Unlike BoxValidGrid it
// leaves CellValidationMessages as it is, so single cells can report too.
bool TTasksForm::BoxCheckGrid()
{
    DropEmptyRows(*BoxGrid, 3, LastColumn, PieceRowCount);
    MergePieceRows();
    bool checked = BoxValidCellsAll();
    bool complete = BoxCompleteGrid();
    BoxTotStamp(true);
    RecolourResults(*this);
    return Summary(checked, complete, QString(PiecesName) + " table data\rare not quite correct",
                   QString(PiecesName) + " table data\rare not quite complete");
}

bool TTasksForm::CntCheckGrid()
{
    DropEmptyRows(*CntGrid, 3, LastColumn, StockRowCount);
    MergeStockRows();
    bool checked = CntValidCellsAll();
    bool complete = CntCompleteGrid();
    CntTotStamp(true);
    RecolourResults(*this);
    return Summary(checked, complete, QString(StockName) + " table\rdata are not quite correct",
                   QString(StockName) + " table\rdata are not quite complete");
}

bool TTasksForm::srsCheckGrid()
{
    // No rows are dropped or merged here. The completeness check may write 0 into empty costs, so
    // the stamp is taken after it.
    bool checked = srsValidCellsAll();
    bool complete = srsCompleteGrid();
    srsTotStamp(true);
    RecolourResults(*this);
    return Summary(checked, complete, QString(StockName) + " table\rdata are not quite correct",
                   QString(StockName) + " table\rdata are not quite complete");
}

// ---------------------------------------------------------------------------------------------
// Totals, limits and stamps

namespace {

// Shows a total in its edit: red and flagged above the limit, with the message when asked for
// or when the edit turns red now.
void ShowLimit(QLineEdit* edit, bool over, bool showMessages, const QColor& invalid, const QString& message,
               bool& flag)
{
    // The flag is not cleared here, because the stock table calls this twice with the same flag,
    // for length and for cost, and clearing it would lose the first finding. Callers reset it
    // before they start.
    if (!over) {
        SetEditColor(edit, Aqua);
        return;
    }
    // The old colour tells whether the limit was exceeded already. With showMessages false the
    // message therefore appears once, when the total first goes over, and not after every further
    // cell. Recolouring the edit by other code resets this memory.
    bool wasRed = EditColor(edit) == invalid;
    SetEditColor(edit, invalid);
    flag = true;
    if (!wasRed || showMessages)
        ShowMessageDialog(message, DialogKind::Error, mbOK);
}

} // namespace

// One pass over the filled rows gives the totals, the skipped-row count and the stamp. Cells that
// cannot be read add nothing. With a size scale of 100, a size of 2.5 is 250, and 4 such pieces
// add 1000 to the length, shown as 10. Returns the total number of pieces.
int64_t TTasksForm::BoxTotStamp(bool showMessages)
{
    const NumberFormat& nf = Program.Number;
    TotalsOverLimit[PieceTable] = false;
    SkippedPieceRows = 0;
    int64_t quantity = 0, length = 0, left = 0;
    bool leftKnown = true;
    ColumnSums sizes;
    int64_t markSums[16] = {};
    std::vector<PieceStampRow> stampRows;
    for (int r = 1; r <= PieceRowCount; ++r) {
        // Every row goes into the row stamp, including those with unreadable cells, which the sums
        // below leave out.
        stampRows.push_back({StampValue(nf, *BoxGrid, 0, r, nf.sizeAccuracy), StampWhole(*BoxGrid, 1, r),
                             TrimBlanks(BoxGrid->cellText(3, r))});
        int size = PositiveValue(nf, *BoxGrid, 0, r, nf.sizeAccuracy);
        int q = 0;
        if (WholeCell(*BoxGrid, 1, r, q)) {
            if (q > 0) {
                // A row without a usable size still counts its pieces but adds no length. A
                // quantity of 0 marks the row as skipped; a negative one does neither. The product
                // is formed in 64 bits, since two ints could overflow.
                quantity += q;
                length += int64_t(size) * q;
            } else if (q == 0) {
                ++SkippedPieceRows;
            }
        }
        int l = 0;
        // A single row with an empty or negative "Left" cell leaves the whole total blank, so that
        // no partial sum is shown.
        if (WholeCell(*BoxGrid, 2, r, l) && l >= 0)
            left += l;
        else
            leftKnown = false;
        if (size > 0) {
            sizes.add(size, r);
            QString mark = BoxGrid->cell(3, r).trimmed();
            // One sum per character position, for the first 16 characters, each weighted by the
            // size: an "A" (65) in a row of size 1000 adds 65000 to the sum of its position.
            // Moving a mark to a piece of another size therefore changes the sums.
            for (int k = 0; k < 16 && k < mark.size(); ++k)
                markSums[k] += int64_t(mark[k].unicode()) * size;
        }
    }
    BoxSizeEd->setText(
        QString::fromStdString(FormatFixed(nf, nf.sizeAccuracy, double(length) / nf.sizeScale)));
    BoxSumEd->setText(QString::number(quantity));
    BoxLeftEd->setText(leftKnown ? QString::number(left) : QString());
    ShowLimit(BoxSizeEd, length > FixedLimit, showMessages, InvalidCellColor,
              QString("Total ") + PiecesName + " length\rexceeds limit  " + LimitText(nf.sizeScale, 10),
              TotalsOverLimit[PieceTable]);

    // Uses the texts of the totals edits, so they must be filled in before this point.
    PieceStamp = BoxSumEd->text() + BoxSizeEd->text() + sizes.text() + QString::number(SkippedPieceRows);
    for (int64_t s : markSums)
        PieceStamp += QString::number(s);
    PieceStamp += QString::fromStdString(PieceRowsStamp(stampRows));
    return quantity;
}

// Works like BoxTotStamp, with a cost total in addition. Rows with Max = -1 add nothing to the
// sums; they are counted and put a "+" behind the totals. Max values of 10 and -1 thus show as
// "10+". Returns the quantity without the unlimited rows.
int64_t TTasksForm::CntTotStamp(bool showMessages)
{
    const NumberFormat& nf = Program.Number;
    TotalsOverLimit[StockTable] = false;
    SkippedStockRows = 0;
    UnlimitedStockRows = 0;
    int64_t quantity = 0, length = 0, cost = 0, used = 0;
    bool usedKnown = true;
    ColumnSums sizes, costs;
    std::vector<StockStampRow> stampRows;
    for (int r = 1; r <= StockRowCount; ++r) {
        stampRows.push_back({StampValue(nf, *CntGrid, 0, r, nf.sizeAccuracy), StampWhole(*CntGrid, 1, r),
                             StampValue(nf, *CntGrid, 3, r, nf.costAccuracy)});
        int size = PositiveValue(nf, *CntGrid, 0, r, nf.sizeAccuracy);
        int price = PositiveValue(nf, *CntGrid, 3, r, nf.costAccuracy);
        int m = 0;
        if (WholeCell(*CntGrid, 1, r, m)) {
            if (m > 0) {
                quantity += m;
                length += int64_t(size) * m;
                cost += int64_t(price) * m;
            } else if (m == 0) {
                ++SkippedStockRows;
            } else if (m == -1) {
                ++UnlimitedStockRows;
            }
        }
        int u = 0;
        if (WholeCell(*CntGrid, 2, r, u) && u >= 0)
            used += u;
        else
            usedKnown = false;
        if (size > 0)
            sizes.add(size, r);
        if (price > 0)
            costs.add(price, r);
    }
    QString plus = UnlimitedStockRows > 0 ? "+" : "";
    CntSizeEd->setText(
        QString::fromStdString(FormatFixed(nf, nf.sizeAccuracy, double(length) / nf.sizeScale)) + plus);
    CntCostEd->setText(QString::fromStdString(FormatFixed(nf, nf.costAccuracy, double(cost) / nf.costScale)) +
                       plus);
    CntSumEd->setText(QString::number(quantity) + plus);
    CntUsedEd->setText(usedKnown ? QString::number(used) : QString());
    ShowLimit(CntSizeEd, length > FixedLimit, showMessages, InvalidCellColor,
              QString("Total ") + StockName + " length\rexceeds limit  " + LimitText(nf.sizeScale, 10),
              TotalsOverLimit[StockTable]);
    // The second limit on the same flag: either the length or the cost is enough to set it.
    ShowLimit(CntCostEd, cost > FixedLimit, showMessages, InvalidCellColor,
              QString("Total ") + StockName + " cost\rexceeds limit  " + LimitText(nf.costScale, 10),
              TotalsOverLimit[StockTable]);

    StockStamp = CntSumEd->text() + CntSizeEd->text() + CntCostEd->text() + sizes.text() + costs.text() +
                 QString::number(SkippedStockRows) + QString::number(UnlimitedStockRows) +
                 QString::fromStdString(StockRowsStamp(stampRows));
    return quantity;
}

void TTasksForm::srsTotStamp(bool showMessages)
{
    const NumberFormat& nf = Program.Number;
    TotalsOverLimit[RangeTable] = false;
    ColumnSums sizes, costs;
    std::vector<RangeStampRow> stampRows;
    for (int r = 1; r <= RangeRows; ++r) {
        stampRows.push_back({StampValue(nf, *srsGrid, 0, r, nf.sizeAccuracy),
                             StampValue(nf, *srsGrid, 1, r, nf.costAccuracy)});
        int size = PositiveValue(nf, *srsGrid, 0, r, nf.sizeAccuracy);
        int price = PositiveValue(nf, *srsGrid, 1, r, nf.costAccuracy);
        if (size > 0)
            sizes.add(size, r);
        if (price > 0)
            costs.add(price, r);
    }
    // The range sums may reach only half of the fixed limit, and LimitText gets 20 instead of 10
    // so that the message names that half. There are no totals edits to turn red here, so the
    // message depends on showMessages alone, while the flag is set in either case.
    const int64_t rangeLimit = FixedLimit / 2;
    if (sizes.sum > rangeLimit) {
        TotalsOverLimit[RangeTable] = true;
        if (showMessages)
            ShowMessageDialog(QString("Total ") + StockName + " length\rexceeds limit  " +
                                  LimitText(nf.sizeScale, 20),
                              DialogKind::Error, mbOK);
    }
    if (costs.sum > rangeLimit) {
        TotalsOverLimit[RangeTable] = true;
        if (showMessages)
            ShowMessageDialog(QString("Total ") + StockName + " cost\rexceeds limit  " +
                                  LimitText(nf.costScale, 20),
                              DialogKind::Error, mbOK);
    }
    RangeStamp = sizes.text() + costs.text() + QString::fromStdString(RangeRowsStamp(stampRows));
}

// Strings the optimizer settings together in a fixed order. A setting that affects the solution
// has to appear here; otherwise changing it would leave old results shown as current.
void TTasksForm::OptStamp()
{
    const OptimizerSettings& o = Program.Settings.Opt;
    auto flag = [](bool b) { return QString(b ? "1" : "0"); };
    SettingsStamp = flag(o.RangeMode) + QString::number(o.KindUpDn) + QString::number(o.LthMinTrack) +
                    QString::number(o.LayMinTrack) + QString::number(o.PowerTrack) +
                    QString::number(o.TypeUpDn) + flag(o.CostCheck) + QString::number(o.PieceUpDn) +
                    flag(o.GripCheck) + flag(o.LastCheck) + QString::number(o.BundleUpDn) +
                    QString::number(o.ReusabUpDn) + QString::fromStdString(o.ReusEdit + o.BBEdit + o.BWEdit);
}

// With recompute false the stored stamps are only joined, so they must be up to date. With both
// false only the stock table in use counts, and edits in the other one do not make the results
// stale. Switching the mode still shows, because the settings stamp contains it.
QString TTasksForm::TaskStamp(bool recompute, bool both)
{
    if (recompute) {
        BoxTotStamp(false);
        CntTotStamp(false);
        srsTotStamp(false);
        OptStamp();
    }
    QString stock = both ? RangeStamp + StockStamp : (RangeModeOn() ? RangeStamp : StockStamp);
    return stock + PieceStamp + SettingsStamp;
}

void TTasksForm::ColorResults()
{
    // Compares content and not the fact of an edit: changing a quantity from 4 to 5 makes the
    // results stale, and typing 4 again makes them current. SolvedTaskStamp must be built with
    // both set to false to be comparable. Without results the flag stays as it was.
    if (ResultPresent)
        ResultStale = TaskStamp(false, false) != SolvedTaskStamp;
    // Colours, result buttons and the layout view follow.
    ApplyResultState();
    // These three grids have cells whose colours depend on ResultStale. The range input grid has
    // none, so it needs no repaint.
    for (StringGrid* grid : {BoxGrid, CntGrid, srsResGrid})
        if (grid)
            grid->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Clearing and limit messages

void TTasksForm::BoxClear()
{
    if (ShowMessageDialog(QString("Clear ") + PiecesName + " table ?", DialogKind::Confirmation,
                          mbOKCancel) != mrOk)
        return;
    ClearGridRows(*BoxGrid, LastColumn, 1, PieceRowCount + 1, PieceRowCount);
    BoxTotStamp(false);
    RecolourResults(*this);
}

void TTasksForm::CntClear()
{
    if (ShowMessageDialog(QString("Clear ") + StockName + " table ?", DialogKind::Confirmation, mbOKCancel) !=
        mrOk)
        return;
    ClearGridRows(*CntGrid, LastColumn, 1, StockRowCount + 1, StockRowCount);
    CntTotStamp(false);
    RecolourResults(*this);
}

void TTasksForm::srsClear()
{
    if (ShowMessageDialog(QString("Clear ") + StockName + " table ?", DialogKind::Confirmation, mbOKCancel) !=
        mrOk)
        return;
    // The range rows are fixed, so the cells are emptied one by one and no row count changes.
    for (int r = 1; r <= RangeRows; ++r)
        for (int c = 0; c < 2; ++c)
            srsGrid->setCell(c, r, QString());
    srsTotStamp(false);
    RecolourResults(*this);
}

// Empties all tables without asking. The results are recoloured once, after all three stamps are
// rebuilt, so that they are not judged against a mix of old and new content.
void TTasksForm::BoxCntSrsClear()
{
    ClearGridRows(*BoxGrid, LastColumn, 1, PieceRowCount + 1, PieceRowCount);
    ClearGridRows(*CntGrid, LastColumn, 1, StockRowCount + 1, StockRowCount);
    for (int r = 1; r <= RangeRows; ++r)
        for (int c = 0; c < 2; ++c)
            srsGrid->setCell(c, r, QString());
    BoxTotStamp(false);
    CntTotStamp(false);
    srsTotStamp(false);
    RecolourResults(*this);
    // Emptied tables: the layout view fits its bar width anew.
    if (Outputs.layout)
        Outputs.layout->ResetCntPix();
}

void TTasksForm::BoxLabelClick()
{
    ShowMessageDialog("Maximum total number of pieces to cut out:  " + QString::number(PieceQuantityLimit) +
                          "\rNumber of different piece kinds (sizes): " + QString::number(PieceKindLimit),
                      DialogKind::Information, mbOK);
}

void TTasksForm::CntLabelClick()
{
    if (RangeModeOn())
        return;
    ShowMessageDialog("Maximum total number of stock items to use:  " + QString::number(StockQuantityLimit) +
                          "\rNumber of different stock types (sizes): " + QString::number(StockTypeLimit),
                      DialogKind::Information, mbOK);
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

// Selected, focused and refused cells; other cells keep the grid's own look unless a font is set.
TTasksForm::CellLook StateLook(const TTasksForm& form, const QString& text, bool selected, bool focused,
                               const QColor* font, const QColor& background)
{
    // The tests run from weakest to strongest and each overrides the one before: own background,
    // selected, focused, refused. A cell "12?" that is both selected and focused ends up with
    // InvalidFocusedColor. If no test applies and no font is given, custom stays false and the
    // grid paints the cell itself.
    TTasksForm::CellLook look;
    look.background = background;
    look.font = font ? *font : QColor(Qt::black);
    look.custom = font != nullptr;
    if (selected) {
        look.background = form.SelectedCellColor;
        look.custom = true;
    }
    if (focused) {
        look.background = form.FocusedCellColor;
        look.custom = true;
    }
    if (EndsMarked(text)) {
        look.background = focused ? form.InvalidFocusedColor : form.InvalidCellColor;
        look.custom = true;
    }
    return look;
}

QColor ResultsBackground(const TTasksForm& form)
{
    return form.ResultStale ? form.StaleResultColor : form.ResultColor;
}

} // namespace

TTasksForm::CellLook TTasksForm::BoxCellLook(int col, int row, bool selected, bool focused) const
{
    if (row < 1)
        return {};
    // The "Left" column shows results, so selection and focus do not change its colours. The
    // number is red while pieces remain, and grey when it is 0 or when the results are stale.
    if (col == 2) {
        QString text = BoxGrid->cell(col, row).trimmed();
        return {true, ResultsBackground(*this), (text == "0" || ResultStale) ? Grey : Red};
    }
    return StateLook(*this, BoxGrid->cell(col, row), selected, focused, nullptr, PieceColor);
}

TTasksForm::CellLook TTasksForm::CntCellLook(int col, int row, bool selected, bool focused) const
{
    if (row < 1)
        return {};
    if (col == 2)
        return {true, ResultsBackground(*this), Grey};
    const QColor* font = col == 3 ? &CostFontColor : nullptr;
    return StateLook(*this, CntGrid->cell(col, row), selected, focused, font, StockColor);
}

TTasksForm::CellLook TTasksForm::srsCellLook(int col, int row, bool selected, bool focused) const
{
    if (row < 1)
        return {};
    const QColor* font = col == 1 ? &CostFontColor : nullptr;
    return StateLook(*this, srsGrid->cell(col, row), selected, focused, font, StockColor);
}

TTasksForm::CellLook TTasksForm::srsResCellLook(int col, int row, bool selected) const
{
    if (row < 1)
        return {};
    // Only current results get black text and the cost colour; stale or absent ones are grey
    // throughout. Row 2 is the "Totals" row and takes the same aqua as the totals edits.
    bool current = ResultPresent && !ResultStale;
    CellLook look{true, ResultsBackground(*this), current ? QColor(Qt::black) : Grey};
    if (current && col == 2)
        look.font = CostFontColor;
    if (row == 2)
        look.background = Aqua;
    (void)selected; // a selected cell keeps the results' own colours
    return look;
}

// ---------------------------------------------------------------------------------------------
// Events

namespace {

// Pieces and stock: the filled rows and the first empty one, never the last grid row; column 2
// (computed) is skipped sideways.
bool ListCellAllowed(const StringGrid& grid, int count, int& col, int& row)
{
    // A step onto the computed column is passed on in the same direction: from 1 to 3, or from 3
    // to 1. From column 0 it is refused. col is changed in place, so the grid goes to the new
    // target.
    if (col == 2) {
        if (grid.curCol() == 1)
            col = 3;
        else if (grid.curCol() == 3)
            col = 1;
        else
            return false;
    }
    // With 5 filled rows in a grid of 20, rows 1 to 6 can be entered, row 6 being the place for a
    // new entry. In a grid of only 7 rows, row 6 is the last one and is refused.
    return row >= 1 && row <= count + 1 && row < grid.rows() - 1;
}

} // namespace

// The old cell is dealt with first, because leaving it can change the row count that the target is
// then tested against. An empty row is dropped only when the cursor goes to another row, so moving
// sideways in a new row keeps it.
bool TTasksForm::BoxGridSelectCell(int& col, int& row)
{
    if (CellLeaveChecks) {
        const int markCol = 3;
        const bool mark = BoxGrid->curCol() == markCol;
        const int left = BoxLeaveCell(row != BoxGrid->curRow());
        // A refused mark holds the cursor until it is put right or Esc puts the old one back:
        // keys typed on would change another row.
        if (left == 1 || (left == 2 && mark))
            return false;
    }
    if (!ListCellAllowed(*BoxGrid, PieceRowCount, col, row))
        return false;
    // Taken after the target is settled, since ListCellAllowed may have moved it to another
    // column. This is the text that Esc restores.
    PieceCellBackup = BoxGrid->cell(col, row);
    return true;
}

bool TTasksForm::CntGridSelectCell(int& col, int& row)
{
    // Only verdict 1 holds the cursor here. With CellLeaveChecks off, as during a whole-table
    // check, the old cell is not checked at all.
    if (CellLeaveChecks && CntLeaveCell(row != CntGrid->curRow()) == 1)
        return false;
    if (!ListCellAllowed(*CntGrid, StockRowCount, col, row))
        return false;
    StockCellBackup = CntGrid->cell(col, row);
    return true;
}

bool TTasksForm::srsGridSelectCell(int& col, int& row)
{
    if (CellLeaveChecks && srsLeaveCell(false) == 1)
        return false;
    if (row < 1 || row > RangeRows)
        return false;
    RangeCellBackup = srsGrid->cell(col, row);
    return true;
}

bool TTasksForm::BoxGridKeyDown(QKeyEvent* key, bool editing)
{
    // Gathers what the shared key handling needs to know about this table. The count and the
    // backup are passed as pointers, so changes made by either side are seen by the other. The
    // last function moves the focus on to whichever stock table is in use.
    TableKeys t{BoxGrid,
                &PieceRowCount,
                &PieceCellBackup,
                true,
                [this](int c, int r) { return BoxValidCell(c, r); },
                [this] {
                    FitRowCount(*BoxGrid, PieceRowCount);
                    BoxTotStamp(false);
                    RecolourResults(*this);
                },
                [this] { (RangeModeOn() ? srsGrid : CntGrid)->setFocus(Qt::TabFocusReason); }};
    return TableKeyDown(t, key, editing);
}

bool TTasksForm::CntGridKeyDown(QKeyEvent* key, bool editing)
{
    TableKeys t{CntGrid,
                &StockRowCount,
                &StockCellBackup,
                true,
                [this](int c, int r) { return CntValidCell(c, r); },
                [this] {
                    FitRowCount(*CntGrid, StockRowCount);
                    CntTotStamp(false);
                    RecolourResults(*this);
                },
                [this] { FocusStockButton(); }};
    return TableKeyDown(t, key, editing);
}

bool TTasksForm::srsGridKeyDown(QKeyEvent* key, bool editing)
{
    // TableKeys takes a pointer to a row count, and the range has only a constant, so a local copy
    // stands in for it. The pointer is valid only until this method returns and must not be kept.
    int rows = RangeRows;
    TableKeys t{srsGrid,
                &rows,
                &RangeCellBackup,
                false,
                [this](int c, int r) { return srsValidCell(c, r); },
                [this] {
                    srsTotStamp(false);
                    RecolourResults(*this);
                },
                [this] { FocusStockButton(); }};
    return TableKeyDown(t, key, editing);
}

void TTasksForm::FocusStockButton()
{
    if (StockBut)
        StockBut->setFocus(Qt::TabFocusReason);
}

bool TTasksForm::BoxGridContextPopup()
{
    // Stricter than moving the cursor: any verdict other than 0 gives false, including 2.
    return BoxLeaveCell(true) == 0;
}

bool TTasksForm::CntGridContextPopup()
{
    return CntLeaveCell(true) == 0;
}

bool TTasksForm::srsGridContextPopup()
{
    return srsLeaveCell(true) == 0;
}

// Sorts by the column whose head was double-clicked. The current cell must be fully accepted
// first, and the computed column cannot be sorted by. Sizes are compared with their accuracy,
// quantities as whole numbers and marks as text. The stamp depends on row order, so it has to be
// rebuilt, and a new order makes the results stale.
void TTasksForm::BoxGridDblClick(int col)
{
    if (col == 2 || BoxLeaveCell(false) != 0)
        return;
    const NumberFormat& nf = Program.Number;
    if (col == 0)
        SortRowsByNumber(*BoxGrid, nf, nf.sizeAccuracy, 0, PieceRowCount, LastColumn);
    else if (col == 1)
        SortRowsByNumber(*BoxGrid, nf, 0, 1, PieceRowCount, LastColumn);
    else if (col == 3)
        SortRowsByText(*BoxGrid, nf, 3, LastColumn, PieceRowCount);
    BoxTotStamp(false);
    RecolourResults(*this);
}

void TTasksForm::CntGridDblClick(int col)
{
    if (col == 2 || CntLeaveCell(false) != 0)
        return;
    const NumberFormat& nf = Program.Number;
    if (col == 0)
        SortRowsByNumber(*CntGrid, nf, nf.sizeAccuracy, 0, StockRowCount, LastColumn);
    else if (col == 1)
        SortRowsByNumber(*CntGrid, nf, 0, 1, StockRowCount, LastColumn);
    else if (col == 3)
        SortRowsByNumber(*CntGrid, nf, nf.costAccuracy, 3, StockRowCount, LastColumn);
    CntTotStamp(false);
    RecolourResults(*this);
}

namespace {

// Caps the column widths and lines the totals edits up under their columns.
void FitTotals(StringGrid& grid, const std::vector<int>& caps, const std::vector<QLineEdit*>& edits,
               int extraLast)
{
    // Setting a width makes the header signal a resize, which would lead back into this function;
    // the blocker stops that until the function ends.
    QSignalBlocker block(grid.horizontalHeader());
    for (size_t c = 0; c < caps.size(); ++c)
        if (grid.colWidth(int(c)) > caps[c])
            grid.setColWidth(int(c), caps[c]);
    for (size_t i = 0; i < edits.size(); ++i) {
        // The third edit gets one pixel more if extraLast is set. A column dragged to 90 with a
        // cap of 83 goes back to 83, and its edit becomes 85 wide, or 86 with the extra pixel.
        int extra = (i == 2 && extraLast) ? 1 : 0;
        edits[i]->setFixedWidth(grid.colWidth(int(i)) + 2 + extra);
    }
}

} // namespace

// There are four caps but three edits: the mark column is limited to 160 and has no total below
// it.
void TTasksForm::BoxGridMouseUp()
{
    FitTotals(*BoxGrid, {83, 43, 43, 160}, {BoxSizeEd, BoxSumEd, BoxLeftEd}, 0);
}

void TTasksForm::CntGridMouseUp()
{
    FitTotals(*CntGrid, {83, 43, 43, 80}, {CntSizeEd, CntSumEd, CntUsedEd, CntCostEd}, 1);
}
