#pragma once

#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>
#include <string>
#include <vector>

class QMenu;
class StringGrid;
class StringGridPressWatch;

// Paints the cells through the grid's draw handler and forwards the editor's keys to the grid.
class StringGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit StringGridDelegate(StringGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // The grid is going: paint and filter as a plain delegate from now on.
    void detach() { grid_ = nullptr; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    StringGrid* grid_;
};

// A text grid addressed as cell(column, row). Row 0 holds the column heads and is shown as the
// grid's head (it cannot be selected or edited); rows 1.. are the cells. rows() counts the head row.
class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    StringGrid(int cols, int rows, QWidget* parent = nullptr);
    // The handlers go first: an owner being destroyed hears nothing more from the grid.
    ~StringGrid() override;

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    std::string cellText(int col, int row) const { return cell(col, row).toStdString(); }
    void setCellText(int col, int row, const std::string& text)
    {
        setCell(col, row, QString::fromStdString(text));
    }

    int rows() const { return rowCount() + 1; }
    void setRows(int rows);
    int cols() const { return columnCount(); }

    // The current cell. moveTo sets it without asking the select handler.
    int curCol() const;
    int curRow() const;
    void moveTo(int col, int row);
    // False after a mouse press that hit none of the cells while the grid held the focus (below or
    // beside the cells, on the heads, a scroll bar or the window around the grid): the current
    // cell is not shown and keys do nothing in the grid until a cell is chosen again by a click,
    // a cursor key, Tab, the focus coming by key or the program moving the cursor.
    bool cellChosen() const { return chosen_; }

    int topRow() const;
    void setTopRow(int row);
    int leftCol() const;
    void setLeftCol(int col);
    // Rows below the head that are wholly visible.
    int visibleRows() const;

    int colWidth(int col) const { return columnWidth(col); }
    void setColWidth(int col, int width) { setColumnWidth(col, width); }
    void setBackground(const QColor& color);
    QColor backgroundColor() const;
    QColor fontColor() const;
    void setFontColor(const QColor& color);

    // Cell editing.
    bool editing() const;
    void startEdit();
    // Commits the editor's text into the cell and closes the editor.
    void endEdit();
    QWidget* editor() const { return editor_; }

    // Fills the rectangle and writes the text at 2, 2 from its corner: the look of an owner-drawn cell.
    static void paintCell(QPainter* painter, const QRect& rect, const QString& text, const QColor& background,
                          const QColor& font);

    // Copies between the grid and plain rows of texts (row 0 = heads).
    std::vector<std::vector<std::string>> toRows() const;
    void fromRows(const std::vector<std::vector<std::string>>& rows);

    struct CellState {
        bool selected = false; // the current cell
        bool focused = false;  // the current cell while the grid has the focus
    };

    // Handlers. onSelectCell runs before the cursor moves to (col, row) by key or mouse: false keeps
    // the cursor where it is; it may change col and row to send the cursor elsewhere.
    std::function<bool(int& col, int& row)> onSelectCell;
    // Paints a cell (row >= 1) and returns true, or returns false for the default look.
    std::function<bool(QPainter*, int col, int row, const QRect&, CellState)> onDrawCell;
    // A key pressed in the grid or in its editor; true when handled.
    std::function<bool(QKeyEvent*, bool editing)> onKeyDown;
    std::function<void(int col)> onHeadDoubleClick;
    // Before the popup menu opens; false cancels it.
    std::function<bool()> onContextPopup;
    // The focus went from the grid (or its editor) to another widget.
    std::function<void()> onExit;
    // A mouse button was pressed on (col, row); row 0 is the head.
    std::function<void(int col, int row)> onMouseDown;
    std::function<void()> onColumnsResized;

    QMenu* popupMenu = nullptr;
    // Runs the popup handler and opens the menu at a viewport position (non-blocking).
    void contextPopup(const QPoint& pos);

    // Used by the delegate.
    void editorCreated(QWidget* editor) { editor_ = editor; }
    void editorFocusLost(Qt::FocusReason reason);

protected:
    bool focusNextPrevChild(bool next) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class StringGridPressWatch;
    bool askSelect(int& col, int& row);
    // A press that hit no cell: the editor's text is kept, and no cell is chosen.
    void pressBesideCells();
    void setChosen(bool chosen);
    bool focusInside() const;
    bool leavesGrid(Qt::FocusReason reason) const;

    StringGridDelegate* delegate_ = nullptr;
    StringGridPressWatch* pressWatch_ = nullptr;
    QMetaObject::Connection editorClosed_;
    QPointer<QWidget> editor_;
    bool resizeNotify_ = true;
    bool refused_ = false;
    bool chosen_ = true;
};
