#include "toolkit/StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Window {
    QWidget top;
    StringGrid* grid;
    QLineEdit* other;
    Window(int cols = 4, int rows = 6)
    {
        grid = new StringGrid(cols, rows, &top);
        grid->setObjectName("grid");
        grid->setGeometry(0, 0, 300, 200);
        other = new QLineEdit(&top);
        other->setObjectName("other");
        other->setGeometry(0, 210, 100, 20);
        top.resize(320, 240);
        top.show();
        top.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
        grid->setFocus();
        QApplication::processEvents();
    }
};

TEST(StringGrid, HeadRowAndCellsAreAddressedColumnFirst)
{
    StringGrid grid(3, 6);
    EXPECT_EQ(grid.rows(), 6);
    EXPECT_EQ(grid.cols(), 3);
    grid.setCell(1, 0, " Q'ty");
    grid.setCell(2, 4, "x");
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), " Q'ty");
    EXPECT_EQ(grid.cell(1, 0), " Q'ty");
    EXPECT_EQ(grid.item(3, 2)->text(), "x");
    EXPECT_EQ(grid.cell(2, 4), "x");
    EXPECT_EQ(grid.cell(0, 1), "");
    // Outside the grid: nothing, and no crash.
    EXPECT_EQ(grid.cell(0, 6), "");
    EXPECT_EQ(grid.cell(5, 1), "");
    grid.setCell(0, 9, "lost");
    EXPECT_EQ(grid.rows(), 6);

    grid.setRows(9);
    EXPECT_EQ(grid.rows(), 9);
    EXPECT_EQ(grid.cell(2, 4), "x");
    grid.setCell(0, 8, "last");
    EXPECT_EQ(grid.cell(0, 8), "last");
    grid.setRows(4);
    EXPECT_EQ(grid.cell(2, 4), "");
    EXPECT_EQ(grid.cell(1, 0), " Q'ty");
}

TEST(StringGrid, CopiesToAndFromPlainRows)
{
    StringGrid grid(2, 6);
    grid.fromRows({{"Size", "Cost"}, {"1000", "2.5"}, {"Ä-ü", ""}});
    EXPECT_EQ(grid.cell(0, 0), "Size");
    EXPECT_EQ(grid.cell(0, 2), QString::fromUtf8("Ä-ü"));
    auto rows = grid.toRows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1][1], "2.5");
    EXPECT_EQ(rows[2][0], "Ä-ü");
    EXPECT_EQ(rows[5][0], "");
}

TEST(StringGrid, CurrentCellMovesOnlyWhenTheHandlerAllows)
{
    Window w;
    StringGrid* g = w.grid;
    EXPECT_EQ(g->curRow(), 1);
    EXPECT_EQ(g->curCol(), 0);

    bool allow = false;
    int asked = 0;
    g->onSelectCell = [&](int& col, int& row) {
        ++asked;
        if (col == 2) // a computed column: skip on to the next
            col = 3;
        (void)row;
        return allow;
    };
    QTest::keyClick(g, Qt::Key_Right);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(g->curCol(), 0);
    QTest::keyClick(g, Qt::Key_Tab);
    EXPECT_EQ(g->curCol(), 0);
    EXPECT_TRUE(g->hasFocus()); // a refused Tab keeps the focus in the grid

    allow = true;
    QTest::keyClick(g, Qt::Key_Right);
    EXPECT_EQ(g->curCol(), 1);
    QTest::keyClick(g, Qt::Key_Right);
    EXPECT_EQ(g->curCol(), 3); // redirected past column 2
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->curRow(), 2);

    // Mouse: refused click keeps the cell.
    allow = false;
    QRect r = g->visualRect(g->model()->index(3, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(g->curRow(), 2);
    allow = true;
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(g->curRow(), 4);
    EXPECT_EQ(g->curCol(), 1);

    // Programmatic moves do not ask.
    asked = 0;
    g->moveTo(0, 5);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(g->curRow(), 5);
}

TEST(StringGrid, KeysReachTheHandlerInTheGridAndInTheEditor)
{
    Window w;
    StringGrid* g = w.grid;
    std::vector<std::pair<int, bool>> keys;
    g->onKeyDown = [&](QKeyEvent* e, bool editing) {
        if (e->key() == Qt::Key_Control)
            return false;
        keys.push_back({e->key() | int(e->modifiers()), editing});
        return e->key() == Qt::Key_Insert || e->key() == Qt::Key_Delete;
    };
    QTest::keyClick(g, Qt::Key_Insert);
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(g, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], std::make_pair(int(Qt::Key_Insert), false));
    EXPECT_EQ(keys[1], std::make_pair(int(Qt::Key_Delete) | int(Qt::ControlModifier), false));
    EXPECT_EQ(keys[2], std::make_pair(int(Qt::Key_Tab) | int(Qt::ControlModifier), false));

    g->startEdit();
    ASSERT_TRUE(g->editing());
    QLineEdit* ed = qobject_cast<QLineEdit*>(g->editor());
    ASSERT_NE(ed, nullptr);
    ed->setText("12.5");
    keys.clear();
    QTest::keyClick(ed, Qt::Key_Escape);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(keys[0].second);
}

TEST(StringGrid, EndEditCommitsTheEditorText)
{
    Window w;
    StringGrid* g = w.grid;
    g->moveTo(1, 2);
    g->startEdit();
    QLineEdit* ed = qobject_cast<QLineEdit*>(g->editor());
    ASSERT_NE(ed, nullptr);
    ed->setText("42");
    g->endEdit();
    EXPECT_FALSE(g->editing());
    EXPECT_EQ(g->cell(1, 2), "42");
    g->endEdit(); // nothing to do
}

TEST(StringGrid, TypingThenTabCommitsBeforeTheHandlerRuns)
{
    Window w;
    StringGrid* g = w.grid;
    QString seen;
    g->onSelectCell = [&](int&, int&) {
        seen = g->cell(0, 1);
        return false;
    };
    QTest::keyClick(g, Qt::Key_7);
    ASSERT_TRUE(g->editing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(seen, "7");
    EXPECT_EQ(g->curCol(), 0);
}

TEST(StringGrid, HeadDoubleClickPopupAndExit)
{
    Window w;
    StringGrid* g = w.grid;
    int clicked = -1;
    g->onHeadDoubleClick = [&](int col) { clicked = col; };
    QHeaderView* head = g->horizontalHeader();
    int x = head->sectionViewportPosition(2) + 5;
    QTest::mouseDClick(head->viewport(), Qt::LeftButton, {}, QPoint(x, head->height() / 2));
    EXPECT_EQ(clicked, 2);

    QMenu menu;
    g->popupMenu = &menu;
    bool allowPopup = false;
    g->onContextPopup = [&] { return allowPopup; };
    g->contextPopup(QPoint(5, 5));
    EXPECT_FALSE(menu.isVisible());
    allowPopup = true;
    menu.addAction("x");
    g->contextPopup(QPoint(5, 5));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    w.top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.top));

    int exits = 0;
    g->onExit = [&] { ++exits; };
    g->setFocus();
    g->startEdit(); // focus into the own editor is no exit
    QApplication::processEvents();
    EXPECT_EQ(exits, 0);
    w.other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(exits, 1);
}

TEST(StringGrid, OwnerDrawnCellsShowTheHandlersColours)
{
    Window w;
    StringGrid* g = w.grid;
    g->setCell(1, 2, "bad?");
    g->onDrawCell = [](QPainter* p, int col, int row, const QRect& rect, StringGrid::CellState) {
        if (col != 1 || row != 2)
            return false;
        StringGrid::paintCell(p, rect, "bad?", QColor(0xFF, 0xCC, 0xCC), Qt::black);
        return true;
    };
    g->setBackground(QColor(0xEA, 0xFF, 0xFF));
    g->viewport()->update();
    QImage img = g->viewport()->grab().toImage();
    QRect drawn = g->visualRect(g->model()->index(1, 1));
    QRect plain = g->visualRect(g->model()->index(3, 2));
    EXPECT_EQ(QColor(img.pixel(drawn.right() - 3, drawn.bottom() - 3)), QColor(0xFF, 0xCC, 0xCC));
    EXPECT_EQ(QColor(img.pixel(plain.right() - 3, plain.bottom() - 3)), QColor(0xEA, 0xFF, 0xFF));
}

// Keys as a user types them: each to the widget that has the focus then, with the work they queue
// (Return commits the editor's text that way) done before the next.
void Type(const QString& keys)
{
    for (QChar c : keys) {
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QApplication::processEvents();
    }
}

void ClickCell(StringGrid* g, int col, int row)
{
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row - 1, col)).center());
}

// Whether the grid shows a cell as the current one: to its draw handler, or in the grid's own
// look, where the current cell is not painted in the grid's background.
bool ShowsACurrentCell(StringGrid* g)
{
    bool shown = false;
    g->onDrawCell = [&shown](QPainter*, int, int, const QRect&, StringGrid::CellState state) {
        shown = shown || state.selected;
        return false;
    };
    g->viewport()->grab();
    g->onDrawCell = nullptr;
    const QImage painted = g->viewport()->grab().toImage();
    const QPoint inside = g->visualRect(g->currentIndex()).bottomRight() - QPoint(3, 3);
    return shown || QColor(painted.pixel(inside)) != g->backgroundColor();
}

// A click that hits none of the cells leaves nothing to type into: the keys after it change no
// cell and reach no handler, and no cell shows as current, until a cell is chosen again by a
// click, a cursor key or the focus coming by Tab. A grid that takes no typing keeps its cursor.
TEST(StringGrid, KeysAfterAClickBesideTheCellsChangeNoCell)
{
    struct Case {
        const char* where;
        QWidget* (*target)(Window&);
        QPoint (*point)(Window&);
    };
    const Case cases[] = {
        {"below the last row", [](Window& w) -> QWidget* { return w.grid->viewport(); },
         [](Window& w) {
             return QPoint(25, w.grid->visualRect(w.grid->model()->index(4, 0)).bottom() + 10);
         }},
        {"right of the last column", [](Window& w) -> QWidget* { return w.grid->viewport(); },
         [](Window& w) {
             return QPoint(w.grid->visualRect(w.grid->model()->index(1, 3)).right() + 20,
                           w.grid->visualRect(w.grid->model()->index(1, 3)).center().y());
         }},
        {"on a head", [](Window& w) -> QWidget* { return w.grid->horizontalHeader()->viewport(); },
         [](Window& w) { return QPoint(5, w.grid->horizontalHeader()->height() / 2); }},
        {"on the window beside the grid", [](Window& w) -> QWidget* { return &w.top; },
         [](Window& w) { return QPoint(w.grid->geometry().right() + 8, 100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Window w;
        StringGrid* g = w.grid;
        for (int col = 0; col < g->cols(); ++col)
            g->setColWidth(col, 50);
        ASSERT_LT(g->visualRect(g->model()->index(4, 0)).bottom() + 10, g->viewport()->height());
        std::vector<int> keys;
        g->onKeyDown = [&keys](QKeyEvent* e, bool) {
            keys.push_back(e->key());
            return false;
        };

        // Keys after a click on a cell go into it.
        ClickCell(g, 1, 2);
        Type("5\r");
        ASSERT_EQ(g->cell(1, 2), "5");

        QWidget* target = c.target(w);
        QTest::mouseClick(target, Qt::LeftButton, {}, c.point(w));
        keys.clear();
        Type("92\r");
        EXPECT_EQ(g->cell(1, 2), "5");
        EXPECT_FALSE(g->editing());
        EXPECT_TRUE(keys.empty()) << keys.size() << " keys reached the handler";
        EXPECT_FALSE(ShowsACurrentCell(g));

        // An open editor keeps its text; the keys after the click go nowhere.
        ClickCell(g, 0, 3);
        Type("7");
        ASSERT_TRUE(g->editing());
        QTest::mouseClick(target, Qt::LeftButton, {}, c.point(w));
        EXPECT_FALSE(g->editing());
        EXPECT_EQ(g->cell(0, 3), "7");
        Type("1\r");
        EXPECT_EQ(g->cell(0, 3), "7");

        // A cursor key chooses the next cell; the keys after it go there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(g->curRow(), 4);
        EXPECT_TRUE(ShowsACurrentCell(g));
        Type("8\r");
        EXPECT_EQ(g->cell(0, 4), "8");

        // So does a click on a cell, and the focus coming back by Tab.
        QTest::mouseClick(target, Qt::LeftButton, {}, c.point(w));
        ClickCell(g, 2, 1);
        Type("6\r");
        EXPECT_EQ(g->cell(2, 1), "6");
        QTest::mouseClick(target, Qt::LeftButton, {}, c.point(w));
        w.other->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w.other, Qt::Key_Tab);
        ASSERT_TRUE(g->hasFocus());
        Type("4\r");
        EXPECT_EQ(g->cell(2, 1), "4");

        // Nothing can be typed into a grid that takes no typing: its cursor stays in sight.
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        ClickCell(g, 1, 1);
        QTest::mouseClick(target, Qt::LeftButton, {}, c.point(w));
        EXPECT_TRUE(ShowsACurrentCell(g));
    }
}

TEST(StringGrid, TopRowAndVisibleRows)
{
    Window w(2, 40);
    StringGrid* g = w.grid;
    EXPECT_EQ(g->topRow(), 1);
    int visible = g->visibleRows();
    EXPECT_GT(visible, 2);
    EXPECT_LT(visible, 39);
    g->setTopRow(10);
    EXPECT_EQ(g->topRow(), 10);
    g->setTopRow(1);
    EXPECT_EQ(g->topRow(), 1);
}

} // namespace

namespace {

TEST(StringGrid, ADestroyedGridCallsNoHandler)
{
    Window w;
    auto exits = std::make_shared<int>(0);
    w.grid->onExit = [exits] { ++*exits; };
    w.grid->startEdit();
    ASSERT_TRUE(w.grid->editing());
    delete w.grid;
    w.other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(*exits, 0);
}

} // namespace
