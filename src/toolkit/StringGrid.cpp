/*
 * Builds an editable text grid on QTableWidget in which row 0 is the header and data rows count
 * from 1, so public row r is model row r - 1. Optional callbacks let the owner draw cells, see
 * keys first, refuse or redirect cursor moves and learn that the focus has left. Beside Qt's
 * current cell the grid keeps chosen_, which tells whether that cell is shown as current and takes
 * typing. Presses beside the cells clear it; cursor moves, editing and focus brought by key set
 * it. The delegate reports from the cell editors back to the grid.
 */
#include "toolkit/StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>

// Mouse presses anywhere in the grid's window: one that hits none of its cells while the grid
// holds the focus leaves no cell chosen. Presses in the cell area are the grid's own.
class StringGridPressWatch : public QObject {
public:
    explicit StringGridPressWatch(StringGrid* grid) : QObject(grid), grid_(grid)
    {
        // The filter sits on the application because presses on other widgets of the window do not
        // pass through the grid.
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QWidget* cells = grid_->viewport();
        // The menu bar's menus give the focus back to the cell they found.
        if (widget != cells && !cells->isAncestorOf(widget) && widget->window() == grid_->window() &&
            !qobject_cast<QMenuBar*>(widget) && grid_->focusInside())
            grid_->pressBesideCells();
        // The press is only observed, so the widget that was hit still receives it.
        return false;
    }

private:
    StringGrid* grid_;
};

namespace {

// Keys that choose a cell: they move the cursor from the current cell, or the focus on.
bool ChoosesCell(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

} // namespace

StringGridDelegate::StringGridDelegate(StringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void StringGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // Without a grid to ask, the delegate behaves like a plain QStyledItemDelegate; the same holds
    // for the other methods here.
    if (!grid_) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool chosen = grid_->cellChosen();
    if (grid_->onDrawCell) {
        StringGrid::CellState state;
        state.selected = chosen && index == grid_->currentIndex();
        // During editing the focus is in the editor, so hasFocus() alone would show the edited
        // cell as unfocused.
        state.focused = state.selected && (grid_->hasFocus() || grid_->editing());
        // The callback gets the column first and the row counted from 1. When it returns true it
        // has drawn the cell, and the standard painting is left out.
        if (grid_->onDrawCell(painter, index.column(), index.row() + 1, option.rect, state))
            return;
    }
    if (chosen) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // No cell chosen: none is shown as current.
    QStyleOptionViewItem plain(option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QStyledItemDelegate::paint(painter, plain, index);
}

QWidget* StringGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (grid_)
        grid_->editorCreated(editor);
    return editor;
}

bool StringGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (!grid_)
        return QStyledItemDelegate::eventFilter(object, event);
    // The owner sees the key before the editor does, and true as the second argument tells it that
    // the key was typed in an editor. If it answers true, the editor never gets the key.
    if (event->type() == QEvent::KeyPress && grid_->onKeyDown) {
        if (grid_->onKeyDown(static_cast<QKeyEvent*>(event), true))
            return true;
    }
    bool focusOut = event->type() == QEvent::FocusOut;
    Qt::FocusReason reason = focusOut ? static_cast<QFocusEvent*>(event)->reason() : Qt::OtherFocusReason;
    // On a loss of focus the base class commits and closes the editor. The grid is told only
    // afterwards, so that onExit finds the new text already in the cell.
    bool handled = QStyledItemDelegate::eventFilter(object, event);
    if (focusOut)
        grid_->editorFocusLost(reason);
    return handled;
}

// The row count includes the header: rows = 5 gives 4 table rows, and 0 or 1 gives none.
StringGrid::StringGrid(int cols, int rows, QWidget* parent)
    : QTableWidget(std::max(rows - 1, 0), cols, parent)
{
    auto* delegate = delegate_ = new StringGridDelegate(this);
    editorClosed_ =
        connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] { editor_ = nullptr; });
    setItemDelegate(delegate);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A single click only moves the cursor; typing, a double click or the platform's edit key
    // opens the editor.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setWordWrap(false);
    // A column without a header item would show its number as heading, so each one gets an empty
    // item.
    for (int c = 0; c < cols; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int col) {
        if (onHeadDoubleClick)
            onHeadDoubleClick(col);
    });
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int col) {
        if (onMouseDown)
            onMouseDown(col, 0);
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (resizeNotify_ && onColumnsResized)
            onColumnsResized();
    });
    connect(this, &QWidget::customContextMenuRequested, this, &StringGrid::contextPopup);
    pressWatch_ = new StringGridPressWatch(this);
    if (rowCount() > 0)
        setCurrentCell(0, 0);
}

StringGrid::~StringGrid()
{
    // The members are gone after this body, while the base classes and child objects are still
    // being torn down. A closeEditor signal arriving then would make the lambda write to a
    // destroyed member.
    disconnect(editorClosed_);
    // As a child object the watch would be deleted only by the QObject base, and until then its
    // application filter could call into a half-destroyed grid.
    delete pressWatch_;
    delegate_->detach();
    onSelectCell = nullptr;
    onDrawCell = nullptr;
    onKeyDown = nullptr;
    onHeadDoubleClick = nullptr;
    onContextPopup = nullptr;
    onExit = nullptr;
    onMouseDown = nullptr;
    onColumnsResized = nullptr;
}

// Row rowCount() is still valid because the header takes row 0: with 4 data rows, 0 to 4 are
// accepted. A position outside the grid and a cell without an item both read as empty.
QString StringGrid::cell(int col, int row) const
{
    if (col < 0 || col >= columnCount() || row < 0 || row > rowCount())
        return QString();
    const QTableWidgetItem* it = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    return it ? it->text() : QString();
}

void StringGrid::setCell(int col, int row, const QString& text)
{
    if (col < 0 || col >= columnCount() || row < 0 || row > rowCount())
        return;
    if (row == 0) {
        QTableWidgetItem* head = horizontalHeaderItem(col);
        if (!head)
            setHorizontalHeaderItem(col, new QTableWidgetItem(text));
        else
            head->setText(text);
        return;
    }
    QTableWidgetItem* it = item(row - 1, col);
    if (!it) {
        // A missing item already reads as empty, so none is created for empty text.
        if (text.isEmpty())
            return;
        setItem(row - 1, col, new QTableWidgetItem(text));
    } else if (it->text() != text) {
        it->setText(text);
    }
}

void StringGrid::setRows(int rows)
{
    // One data row always stays, so that the cursor has a cell to stand on: setRows(0) and
    // setRows(1) both leave one.
    setRowCount(std::max(rows - 1, 1));
    if (!currentIndex().isValid())
        setCurrentCell(0, 0);
}

int StringGrid::curCol() const
{
    QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

// Without a current cell this gives the first data row, so a result of 1 does not prove that there
// is one.
int StringGrid::curRow() const
{
    QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 1;
}

// Targets outside the data rows, header included, are ignored. onSelectCell is not asked here,
// which lets mousePressEvent() use this method for a target that the callback itself has named.
void StringGrid::moveTo(int col, int row)
{
    if (row < 1 || row > rowCount() || col < 0 || col >= columnCount())
        return;
    setCurrentCell(row - 1, col, QItemSelectionModel::ClearAndSelect);
    // Needed when the target is already the current cell: currentChanged() is not called then and
    // would not set it.
    setChosen(true);
}

// Turns the display of the current cell on or off without changing the current index, so curCol()
// and curRow() keep their values while no cell is chosen.
void StringGrid::setChosen(bool chosen)
{
    if (chosen_ == chosen)
        return;
    chosen_ = chosen;
    // The style paints a selected cell's panel itself: without a chosen cell nothing is selected.
    if (QItemSelectionModel* selection = selectionModel()) {
        if (!chosen) {
            selection->clearSelection();
        } else if (currentIndex().isValid()) {
            // Brings back the selection that clearSelection() removed; when whole rows are
            // selected it has to cover the row again.
            QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
            if (selectionBehavior() == SelectRows)
                flags |= QItemSelectionModel::Rows;
            selection->select(currentIndex(), flags);
        }
    }
    viewport()->update();
}

void StringGrid::pressBesideCells()
{
    // A grid that takes no typing keeps its cursor.
    if (editTriggers() == QAbstractItemView::NoEditTriggers)
        return;
    // The edit must end first: endEdit() can give the focus back to the grid, and focusInEvent()
    // would then set the cell chosen again.
    endEdit();
    setChosen(false);
}

int StringGrid::topRow() const
{
    // rowAt() gives -1 when no row is there; the first data row is reported in that case.
    int r = rowAt(0);
    return r < 0 ? 1 : r + 1;
}

void StringGrid::setTopRow(int row)
{
    // With ScrollPerItem the vertical bar counts rows instead of pixels, so row 5 is bar value 4.
    verticalScrollBar()->setValue(std::max(row - 1, 0));
}

int StringGrid::leftCol() const
{
    int c = columnAt(0);
    return c < 0 ? 0 : c;
}

// The horizontal bar counts pixels, so a column is reached through scrollTo(). Naming a cell of
// the top row keeps the vertical position.
void StringGrid::setLeftCol(int col)
{
    if (col <= 0)
        horizontalScrollBar()->setValue(0);
    else
        scrollTo(model()->index(topRow() - 1, col), QAbstractItemView::PositionAtTop);
}

// Counts the rows that fit in full from the top one down, so a row cut off at the bottom is left
// out: rows of 20 pixels give 5 in a height of 100 and also in 110. The result is at least 1, even
// if the viewport is lower than a single row.
int StringGrid::visibleRows() const
{
    int height = viewport()->height();
    int n = 0;
    for (int r = topRow() - 1; r < rowCount(); ++r) {
        if (rowViewportPosition(r) + rowHeight(r) > height)
            break;
        ++n;
    }
    return std::max(n, 1);
}

void StringGrid::setBackground(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

QColor StringGrid::backgroundColor() const
{
    return palette().color(QPalette::Base);
}

QColor StringGrid::fontColor() const
{
    return palette().color(QPalette::Text);
}

void StringGrid::setFontColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

bool StringGrid::editing() const
{
    // Both conditions are needed: editor_ is cleared when the delegate closes the editor, and Qt's
    // state tells whether an edit is under way.
    return state() == QAbstractItemView::EditingState && editor_;
}

void StringGrid::startEdit()
{
    setChosen(true);
    edit(currentIndex());
}

void StringGrid::endEdit()
{
    if (!editor_)
        return;
    QWidget* ed = editor_;
    // Asked before closing, because afterwards the editor no longer has the focus and the grid
    // would not know to take it back.
    bool hadFocus = ed->hasFocus();
    // Closing alone would drop the typed text; this writes it into the cell first.
    commitData(ed);
    closeEditor(ed, QAbstractItemDelegate::NoHint);
    editor_ = nullptr;
    if (hadFocus)
        setFocus();
}

void StringGrid::paintCell(QPainter* painter, const QRect& rect, const QString& text,
                           const QColor& background, const QColor& font)
{
    // One painter serves many cells in a paint pass, so the pen set here must not carry over to
    // the next.
    painter->save();
    painter->fillRect(rect, background);
    painter->setPen(font);
    QRect textRect = rect.adjusted(2, 2, -1, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter->restore();
}

std::vector<std::vector<std::string>> StringGrid::toRows() const
{
    // Starts at row 0, so the header texts come first in the result.
    std::vector<std::vector<std::string>> out(rows(), std::vector<std::string>(cols()));
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < cols(); ++c)
            out[r][c] = cellText(c, r);
    return out;
}

// Grows the grid when more rows come in but does not shrink it. Cells for which the input has no
// text, in short rows or below the last one, are emptied so that no old contents stay; entries
// beyond the last column are ignored.
void StringGrid::fromRows(const std::vector<std::vector<std::string>>& rowsIn)
{
    if (int(rowsIn.size()) > rows())
        setRows(int(rowsIn.size()));
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < cols(); ++c) {
            bool has = r < int(rowsIn.size()) && c < int(rowsIn[r].size());
            setCellText(c, r, has ? rowsIn[r][c] : std::string());
        }
}

void StringGrid::contextPopup(const QPoint& pos)
{
    // The callback can suppress the menu by returning false; without a callback the menu opens.
    if (onContextPopup && !onContextPopup())
        return;
    if (popupMenu)
        popupMenu->popup(viewport()->mapToGlobal(pos));
}

void StringGrid::editorFocusLost(Qt::FocusReason reason)
{
    // leavesGrid() is also false when no onExit is set, so the call needs no test of its own.
    // focusOutEvent() relies on the same.
    if (leavesGrid(reason))
        onExit();
}

// A popup menu or another window taking the focus is no exit from the grid.
bool StringGrid::leavesGrid(Qt::FocusReason reason) const
{
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return false;
    // The editor is a child of the grid, so the focus passing between the two counts as staying
    // inside.
    return !focusInside() && onExit;
}

// Column and row go by reference: the callback may change them to send the cursor elsewhere, or
// return false to refuse the move. Without a callback every move is allowed.
bool StringGrid::askSelect(int& col, int& row)
{
    if (!onSelectCell)
        return true;
    return onSelectCell(col, row);
}

bool StringGrid::focusInside() const
{
    QWidget* f = QApplication::focusWidget();
    return f && (f == this || isAncestorOf(f));
}

void StringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab in the editor moves on to the next cell without opening its editor.
    bool next = hint == QAbstractItemDelegate::EditNextItem;
    bool previous = hint == QAbstractItemDelegate::EditPreviousItem;
    // On these two hints the base class would open an editor in the neighbouring cell, so it gets
    // NoHint and the move is made below.
    QTableWidget::closeEditor(editor, (next || previous) ? QAbstractItemDelegate::NoHint : hint);
    if (next || previous) {
        // Going through moveCursor() lets onSelectCell refuse or redirect this move too; a refusal
        // returns the current index, and nothing moves.
        QModelIndex target = moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier);
        if (target.isValid() && target != currentIndex())
            setCurrentIndex(target);
    }
}

bool StringGrid::focusNextPrevChild(bool next)
{
    // Tab moves between cells; a refused move keeps the focus in the grid.
    if (tabKeyNavigation() && isVisible() && isEnabled()) {
        setChosen(true);
        // moveCursor() only ever sets this flag, so it is cleared before each try. It separates a
        // move that onSelectCell turned down, which keeps the focus here, from a key the table had
        // no use for, which passes the focus on.
        refused_ = false;
        QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, Qt::NoModifier);
        QTableWidget::keyPressEvent(&tab);
        if (tab.isAccepted() || refused_)
            return true;
    }
    return QWidget::focusNextPrevChild(next);
}

QModelIndex StringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableWidget::moveCursor(action, modifiers);
    if (!next.isValid() || next == currentIndex())
        return next;
    // The callback works with rows counted from 1: a move to model row 1 is offered as row 2, and
    // if the callback changes that to 4, model row 3 is returned. A redirection outside the data
    // cells leaves the cursor where it is.
    int col = next.column(), row = next.row() + 1;
    if (!askSelect(col, row)) {
        refused_ = true;
        return currentIndex();
    }
    if (row < 1 || row > rowCount() || col < 0 || col >= columnCount())
        return currentIndex();
    return model()->index(row - 1, col);
}

void StringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableWidget::currentChanged(current, previous);
    // Keys, clicks and program calls that change the current cell all arrive here, so each such
    // move makes the new cell the chosen one.
    if (current.isValid())
        setChosen(true);
}

void StringGrid::mousePressEvent(QMouseEvent* event)
{
    QModelIndex idx = indexAt(event->position().toPoint());
    // Empty space below the last row or right of the last column counts like a press beside the
    // grid. The press watch skips the cell area, so it has to be handled here.
    if (!idx.isValid()) {
        pressBesideCells();
        event->accept();
        return;
    }
    setChosen(true);
    // Called before the cursor moves, and also for a press on the current cell; inside the
    // callback curCol() and curRow() still give the old position.
    if (idx.isValid() && onMouseDown)
        onMouseDown(idx.column(), idx.row() + 1);
    if (idx.isValid() && idx != currentIndex()) {
        int col = idx.column(), row = idx.row() + 1;
        if (!askSelect(col, row)) {
            event->accept();
            return;
        }
        // The callback chose another cell. The base class would go to the one under the pointer,
        // so the press ends here.
        if (col != idx.column() || row != idx.row() + 1) {
            moveTo(col, row);
            event->accept();
            return;
        }
    }
    QTableWidget::mousePressEvent(event);
}

void StringGrid::mouseMoveEvent(QMouseEvent* event)
{
    // No range selection: dragging does not move the cursor.
    event->accept();
}

void StringGrid::keyPressEvent(QKeyEvent* event)
{
    // Nothing to type into until a cell is chosen; the window still gets the key.
    if (!chosen_) {
        if (!ChoosesCell(event)) {
            event->ignore();
            return;
        }
        // The key goes on to the handling below, so the first arrow key both shows the cursor
        // again and moves it from the cell where it stood.
        setChosen(true);
    }
    // The false marks a key typed in the grid itself; keys from an editor come through the
    // delegate with true.
    if (onKeyDown && onKeyDown(event, false))
        return;
    QTableWidget::keyPressEvent(event);
}

void StringGrid::focusInEvent(QFocusEvent* event)
{
    QTableWidget::focusInEvent(event);
    // The focus brought by key or by the program shows the cursor again; a click decides by where
    // it lands, and a window or a menu coming back leaves things as they were.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        setChosen(true);
        break;
    default:
        break;
    }
}

void StringGrid::focusOutEvent(QFocusEvent* event)
{
    QTableWidget::focusOutEvent(event);
    if (leavesGrid(event->reason()))
        onExit();
}
