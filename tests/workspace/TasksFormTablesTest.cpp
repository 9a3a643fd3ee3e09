/*
 * Drives the main window's pieces, stock and range tables with key presses, mouse clicks and
 * direct calls, then checks cell texts, row counts, totals, messages and colours. The fixture
 * shows and activates the window first, because simulated keys go to whichever widget has the
 * focus. Tests mostly load a table together with the form's own row count, trigger a check, a
 * total or a cursor move, and read the outcome back from the grid and the form. Bad input is put
 * in unchecked, so the form's own checks have to find it. Messages gather in the scripted dialogs
 * until they are cleared, so expected lists and counts include earlier ones from the same test.
 */
#include "workspace/TasksForm.h"

#include "ProgramHome.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileLock.h"
#include "toolkit/StringGrid.h"
#include "workspace/Program.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace toolkit;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A main window in a fresh program folder, shown and active, with scripted dialogs.
class Tables : public ::testing::Test {
protected:
    // Keys can reach a cell only once the window is active, hence the wait. If it fails, the
    // assertion ends the setup before box and cnt are set, and the test framework then skips the
    // test body.
    void SetUp() override
    {
        form = program_.Create<TTasksForm>(program_);
        program_.StartupComplete = true;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        box = form->BoxGrid;
        cnt = form->CntGrid;
    }
    TProgram& program() { return program_; }

    // Loads rows as if they were the table's list. The count is passed by reference and is the
    // form's PieceRowCount or StockRowCount, so the form sees the rows as its own. Grid row 0
    // holds the heads, so rows[0] goes to grid row 1.
    void fill(StringGrid* grid, int& count, const Rows& rows)
    {
        count = int(rows.size());
        // At least 6 grid rows, otherwise the head, the list and two empty rows: 1 row gives
        // max(6, 4) = 6, and 4 rows give 7.
        grid->setRows(std::max(6, count + 3));
        for (int r = 0; r < count; ++r)
            for (int c = 0; c < int(rows[r].size()); ++c)
                grid->setCellText(c, r + 1, rows[r][c]);
    }
    // Reads grid rows 1 to count with all their columns, so expected rows must also name the
    // computed third column, usually as "".
    Rows filled(StringGrid* grid, int count)
    {
        Rows out;
        for (int r = 1; r <= count; ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < grid->cols(); ++c)
                row.push_back(grid->cellText(c, r));
            out.push_back(row);
        }
        return out;
    }
    // Types text into the current cell of the focused grid, as a user would.
    void type(StringGrid* grid, const QString& text)
    {
        grid->setFocus();
        // The first key goes to the grid and may open a cell editor that takes the focus. The rest
        // therefore go to whatever has the focus by then. The text must not be empty, since its
        // first character is read unconditionally.
        QTest::keyClick(grid, text[0].toLatin1());
        for (int i = 1; i < text.size(); ++i)
            QTest::keyClick(QApplication::focusWidget(), text[i].toLatin1());
    }
    // Goes to the cell editor while one is open and has the focus, otherwise to the grid or
    // another focused widget, so a test must set the focus first.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    }

    ScriptedDialogs dialogs;
    // Created through program_ in SetUp; the fixture itself never deletes it.
    TTasksForm* form = nullptr;
    StringGrid* box = nullptr;
    StringGrid* cnt = nullptr;

private:
    // Declared before program_, so it is set up before the program is built and is destroyed after
    // it.
    ProgramHome home_;
    TProgram program_;
};

TEST_F(Tables, HeadsWidthsAndHints)
{
    // Cells are addressed as column, row, with the heads in row 0. The leading blanks are part of
    // the head texts.
    EXPECT_EQ(box->cell(0, 0), "   Size");
    EXPECT_EQ(box->cell(1, 0), " Q'ty");
    EXPECT_EQ(box->cell(2, 0), " Left");
    EXPECT_EQ(box->cell(3, 0), "  Mark");
    EXPECT_EQ(cnt->cell(1, 0), " Max");
    EXPECT_EQ(cnt->cell(3, 0), "   Cost");
    EXPECT_EQ(form->srsGrid->cell(0, 0), "      Size");
    EXPECT_EQ(form->srsGrid->rows(), 4);
    // The range results' labels stand beside the grid, so the values leave them in place.
    const auto* useLabel = form->findChild<QLabel*>("srsUseLabel");
    const auto* totalsLabel = form->findChild<QLabel*>("srsTotalsLabel");
    ASSERT_NE(useLabel, nullptr);
    ASSERT_NE(totalsLabel, nullptr);
    EXPECT_EQ(useLabel->text(), "USE:");
    EXPECT_EQ(useLabel->toolTip(), "The best stock size/cost found");
    EXPECT_EQ(totalsLabel->text(), "Totals");
    EXPECT_EQ(totalsLabel->toolTip(), "Totals including Last Stock (if any)");
    EXPECT_EQ(form->srsResGrid->cols(), 3);
    EXPECT_EQ(form->srsResGrid->cell(0, 1), "");
    EXPECT_EQ(box->colWidth(0), 70);
    EXPECT_EQ(cnt->colWidth(3), 54);
    EXPECT_EQ(box->rows(), 6);
    EXPECT_EQ(form->findChild<QLineEdit*>("CntUsedEd")->toolTip(),
              "Stock number used (including Last Stock, if any)");
    EXPECT_EQ(cnt->toolTip(), "Enter Max = -1 for unlimited available numbers");
    EXPECT_EQ(form->BoxSumEd->width(), box->colWidth(1) + 2);
    EXPECT_EQ(form->CntUsedEd->width(), cnt->colWidth(2) + 3);
}

// 12.345 has three decimals where the accuracy is 0.01, so it is refused. The first Tab adds "?"
// and keeps the cursor on the cell; the second adds "!" and lets it move on, with one message each
// time.
TEST_F(Tables, ARefusedCellHoldsTheCursorOnceThenLetsGo)
{
    box->setFocus();
    box->moveTo(0, 1);
    type(box, "12.345");
    key(Qt::Key_Tab);
    EXPECT_EQ(box->cell(0, 1), "12.345?");
    EXPECT_EQ(box->curCol(), 0);
    EXPECT_EQ(box->curRow(), 1);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(
        "Decimal value to 0.01 accuracy in the\rrange from 0.01 to 20000000"));

    // An editor may still be open after the refusal. It is closed so that the next Tab acts on the
    // marked cell and not on an edit in progress.
    if (box->editing())
        key(Qt::Key_Escape);
    box->setFocus();
    key(Qt::Key_Tab);
    EXPECT_EQ(box->cell(0, 1), "12.345?!");
    EXPECT_EQ(box->curCol(), 1);
    EXPECT_EQ(dialogs.messages().size(), 2);
    // A row counts as part of the list even though its one filled cell was refused.
    EXPECT_EQ(form->PieceRowCount, 1);
}

// Leaving the cell writes the value back without its needless last zero, so 1000.50 becomes
// 1000.5.
TEST_F(Tables, AGoodCellIsRewrittenInTheSizeFormat)
{
    box->setFocus();
    box->moveTo(0, 1);
    type(box, "1000.50");
    key(Qt::Key_Tab);
    EXPECT_EQ(box->cell(0, 1), "1000.5");
    EXPECT_EQ(box->curCol(), 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Sideways past the computed Left column.
    key(Qt::Key_Right);
    EXPECT_EQ(box->curCol(), 3);
    key(Qt::Key_Left);
    EXPECT_EQ(box->curCol(), 1);
}

// With one row in the list, rows 1 and 2 can be reached, the second being the empty row where a
// new entry would start.
TEST_F(Tables, OnlyTheListAndOneEmptyRowCanBeSelected)
{
    fill(box, form->PieceRowCount, {{"100", "1", "", "A"}});
    box->setFocus();
    box->moveTo(0, 1);
    key(Qt::Key_Down);
    EXPECT_EQ(box->curRow(), 2);
    key(Qt::Key_Down);
    EXPECT_EQ(box->curRow(), 2); // row 3 lies below the first empty row
    // The model does not count the heads, so its row 3 is grid row 4. The click lands two rows
    // below the first empty one and must leave the cursor where it was.
    QRect r = box->visualRect(box->model()->index(3, 0));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(box->curRow(), 2);
}

TEST_F(Tables, AnEmptiedRowDisappearsWhenTheCursorMovesOn)
{
    fill(box, form->PieceRowCount, {{"100", "1", "", "A"}, {"200", "2", "", "B"}, {"300", "3", "", "C"}});
    box->setFocus();
    box->moveTo(0, 2);
    // Column 2 is already empty, so these three make the whole row blank. It still counts until
    // the cursor leaves it; then the row with C moves up into its place.
    for (int c : {0, 1, 3})
        box->setCell(c, 2, "");
    key(Qt::Key_Down);
    EXPECT_EQ(form->PieceRowCount, 2);
    EXPECT_EQ(filled(box, 2), (Rows{{"100", "1", "", "A"}, {"300", "3", "", "C"}}));
}

// Rows with equal values are merged by adding their quantities. 100.00 equals 100 and both are
// marked A, so 2 + 4 = 6, while the row marked B stays apart. The row without a size is dropped.
// The totals follow the tidied list: 6 + 3 = 9 pieces and 9 * 100 = 900 length.
TEST_F(Tables, LeavingThePiecesTableTidiesAndFoldsRows)
{
    fill(box, form->PieceRowCount,
         {{"100", "2", "", "A"}, {"", "7", "", ""}, {"100", "3", "", "B"}, {"100.00", "4", "", "A"}});
    box->moveTo(0, 1);
    EXPECT_TRUE(form->BoxLeaveGrid());
    EXPECT_EQ(filled(box, form->PieceRowCount), (Rows{{"100", "6", "", "A"}, {"100", "3", "", "B"}}));
    EXPECT_EQ(form->BoxSumEd->text(), "9");
    EXPECT_EQ(form->BoxSizeEd->text(), "900");

    // Two unlimited rows of the same size and cost become one that is still -1, not -2. The row
    // with Max 2 and cost 12 differs and is kept.
    fill(cnt, form->StockRowCount,
         {{"6000", "-1", "", "10"}, {"", "3", "", ""}, {"6000", "-1", "", "10"}, {"6000", "2", "", "12"}});
    cnt->moveTo(0, 1);
    EXPECT_TRUE(form->CntLeaveGrid());
    EXPECT_EQ(filled(cnt, form->StockRowCount), (Rows{{"6000", "-1", "", "10"}, {"6000", "2", "", "12"}}));
}

// The return value says whether the table may be left: false at the first refusal, true at the
// second, while the mark grows from "?" to "?!".
TEST_F(Tables, LeavingWithAFreshlyRefusedCellIsAbandoned)
{
    fill(box, form->PieceRowCount, {{"abc", "1", "", ""}});
    box->moveTo(0, 1);
    EXPECT_FALSE(form->BoxLeaveGrid());
    EXPECT_EQ(box->cell(0, 1), "abc?");
    EXPECT_TRUE(form->BoxLeaveGrid()); // refused again: the user may go
    EXPECT_EQ(box->cell(0, 1), "abc?!");
}

TEST_F(Tables, PieceTotalsSkipZeroQuantitiesAndLeftNeedsEveryRow)
{
    // The length is 100 * 2 + 50 * 4 = 400 and the quantity 2 + 4 = 6. The middle row has quantity
    // 0, adds nothing and is counted as skipped. Left adds up to 1 + 0 + 3 = 4.
    fill(box, form->PieceRowCount, {{"100", "2", "1", "A"}, {"250.5", "0", "0", "B"}, {"50", "4", "3", ""}});
    EXPECT_EQ(form->BoxTotStamp(false), 6);
    EXPECT_EQ(form->SkippedPieceRows, 1);
    EXPECT_EQ(form->BoxSizeEd->text(), "400");
    EXPECT_EQ(form->BoxSumEd->text(), "6");
    EXPECT_EQ(form->BoxLeftEd->text(), "4");
    QString stamp = form->PieceStamp;
    box->setCell(3, 3, "Z");
    form->BoxTotStamp(false);
    EXPECT_NE(form->PieceStamp, stamp); // a mark change shows in the stamp
    // This is the row with quantity 0. Even there a missing Left value empties the Left total, so
    // no partial sum is shown.
    box->setCell(2, 2, "");
    form->BoxTotStamp(false);
    EXPECT_EQ(form->BoxLeftEd->text(), "");
}

// Both lists hold 6 pieces with a length of 1200: 200 + 400 + 600 and 100 + 800 + 300. A stamp
// made from the totals alone could not tell them apart, so it has to depend on the single rows.
TEST_F(Tables, StampsTellRowsApartThatShareTheirTotals)
{
    fill(box, form->PieceRowCount, {{"100", "2", "", ""}, {"200", "2", "", ""}, {"300", "2", "", ""}});
    form->BoxTotStamp(false);
    QString even = form->PieceStamp;
    fill(box, form->PieceRowCount, {{"100", "1", "", ""}, {"200", "4", "", ""}, {"300", "1", "", ""}});
    form->BoxTotStamp(false);
    EXPECT_EQ(form->BoxSizeEd->text(), "1200");
    EXPECT_NE(form->PieceStamp, even);
    // The same values written otherwise keep the stamp.
    QString before = form->PieceStamp;
    // The stamp follows the value and not its spelling; otherwise rewriting a cell in another
    // format would look like a changed task.
    box->setCell(0, 1, "100.00");
    form->BoxTotStamp(false);
    EXPECT_EQ(form->PieceStamp, before);
}

TEST_F(Tables, UnlimitedStockAddsAPlusToEveryTotal)
{
    // The first row gives the numbers: 3 * 6000 = 18000 and 3 * 12.5 = 37.5. The row with -1 adds
    // no amount, only the plus sign, and the row with Max 0 is skipped.
    fill(cnt, form->StockRowCount,
         {{"6000", "3", "1", "12.5"}, {"4000", "-1", "", "8"}, {"3000", "0", "", "5"}});
    EXPECT_EQ(form->CntTotStamp(false), 3);
    EXPECT_EQ(form->UnlimitedStockRows, 1);
    EXPECT_EQ(form->SkippedStockRows, 1);
    EXPECT_EQ(form->CntSizeEd->text(), "18000+");
    EXPECT_EQ(form->CntCostEd->text(), "37.5+");
    EXPECT_EQ(form->CntSumEd->text(), "3+");
    EXPECT_EQ(form->CntUsedEd->text(), "");
}

TEST_F(Tables, TotalsAboveTheLimitTurnRedAndWarnOnce)
{
    // The length is 2 * 20000000 = 40000000, twice the limit.
    fill(box, form->PieceRowCount, {{"20000000", "2", "", ""}});
    form->BoxTotStamp(false);
    EXPECT_TRUE(form->TotalsOverLimit[TTasksForm::PieceTable]);
    EXPECT_EQ(form->BoxSizeEd->palette().color(QPalette::Base), form->InvalidCellColor);
    EXPECT_EQ(dialogs.messages(), QStringList{"Total \"Pieces to Cut Out\" length\rexceeds limit  20000000"});
    form->BoxTotStamp(false); // already red: no second message
    EXPECT_EQ(dialogs.messages().size(), 1);
    form->BoxTotStamp(true); // asked for
    EXPECT_EQ(dialogs.messages().size(), 2);
    // One piece gives exactly 20000000, which is still allowed: the limit itself is not an excess.
    // The flag and the colour go back without a new message.
    box->setCell(1, 1, "1");
    form->BoxTotStamp(false);
    EXPECT_FALSE(form->TotalsOverLimit[TTasksForm::PieceTable]);
    EXPECT_EQ(form->BoxSizeEd->palette().color(QPalette::Base), QColor(0x00, 0xFF, 0xFF));

    // The cost is 15000000 + 15000000 = 30000000, while the length is just 300, so the message
    // must name the cost.
    fill(cnt, form->StockRowCount, {{"100", "1", "", "15000000"}, {"200", "1", "", "15000000"}});
    form->CntTotStamp(false);
    EXPECT_TRUE(form->TotalsOverLimit[TTasksForm::StockTable]);
    EXPECT_EQ(dialogs.messages().back(), "Total \"Stock Material to Use\" cost\rexceeds limit  20000000");

    StringGrid* srs = form->srsGrid;
    // The sizes in rows 1 and 3 add up to 11000000. That would pass the limit of 20000000 used
    // above, but the range table has a lower one of 10000000.
    srs->setCell(0, 1, "6000000");
    srs->setCell(0, 3, "5000000");
    form->srsTotStamp(true);
    EXPECT_TRUE(form->TotalsOverLimit[TTasksForm::RangeTable]);
    EXPECT_EQ(dialogs.messages().back(), "Total \"Stock Material to Use\" length\rexceeds limit  10000000");
}

TEST_F(Tables, WholeTableChecksReportWithoutMovingTheCursor)
{
    // The second row has three bad cells: too many decimals, a quantity that is no number, and a
    // mark with a blank in it. Each gets its "?", yet the user sees one message for the whole
    // table.
    fill(box, form->PieceRowCount, {{"100", "1", "", "A"}, {"12.345", "x", "", "A B"}});
    box->moveTo(1, 1);
    EXPECT_FALSE(form->BoxValidGrid());
    EXPECT_EQ(dialogs.messages(), QStringList{"\"Pieces to Cut Out\" table data\rare not quite correct"});
    EXPECT_EQ(box->cell(0, 2), "12.345?");
    EXPECT_EQ(box->cell(1, 2), "x?");
    EXPECT_EQ(box->cell(3, 2), "A B?");
    EXPECT_EQ(box->curRow(), 1);
    EXPECT_EQ(box->curCol(), 1);
    // Both switches must read true after the check, including when it has failed, as here.
    EXPECT_TRUE(form->CellValidationMessages);
    EXPECT_TRUE(form->CellLeaveChecks);
}

// The check fills in what has a default and reports what has none. Here the cost in row 1 can be
// filled in, but the missing Max in row 2 fails the check with two messages, first for the cell
// and then for the table.
TEST_F(Tables, CheckGridCompletesOrReportsMissingCells)
{
    fill(cnt, form->StockRowCount, {{"6000", "2", "", ""}, {"4000", "", "", "3"}});
    EXPECT_FALSE(form->CntCheckGrid());
    EXPECT_EQ(cnt->cell(3, 1), "0"); // an empty cost becomes 0
    EXPECT_EQ(cnt->cell(1, 2), "");  // the "?" is gone after the message
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"Stock \"Max\" value more\ror equal to  -1  required",
                           "\"Stock Material to Use\" table\rdata are not quite complete"}));
    EXPECT_EQ(dialogs.shown().back().kind, DialogKind::Warning);

    dialogs.clear();
    // Row 1 fails for its missing size. The blank Mark in row 2 is no lack, as the passing list
    // further down has one too.
    fill(box, form->PieceRowCount, {{"", "2", "", "A"}, {"300", "1", "", ""}});
    EXPECT_FALSE(form->BoxCheckGrid());
    EXPECT_EQ(dialogs.messages(), (QStringList{"Piece \"Size\" value required",
                                               "\"Pieces to Cut Out\" table data\rare not quite complete"}));

    dialogs.clear();
    fill(box, form->PieceRowCount, {{"100", "2", "", "A"}, {"300", "1", "", ""}});
    EXPECT_TRUE(form->BoxCheckGrid());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(Tables, RangeTableChecks)
{
    StringGrid* srs = form->srsGrid;
    srs->setCell(0, 1, "6000");
    srs->setCell(0, 2, "500");
    // Row 3 gets a cost but no size, which is what the check reports. Row 1 has a size but no
    // cost, and its cost is completed to 0.
    srs->setCell(1, 3, "2");
    EXPECT_FALSE(form->srsCheckGrid());
    EXPECT_EQ(srs->cell(1, 1), "0");
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"Stock \"Size\" value required",
                           "\"Stock Material to Use\" table\rdata are not quite complete"}));
    dialogs.clear();
    // Now a size is present but is not a number. That is a matter for the validity check, which
    // has its own message about range data.
    srs->setCell(0, 3, "x");
    EXPECT_FALSE(form->srsValidGrid());
    EXPECT_EQ(dialogs.messages(),
              QStringList{"\"Stock Material to Use\" table\rrange data are not quite correct"});
}

TEST_F(Tables, RowKeysInsertDeleteAndEscape)
{
    fill(box, form->PieceRowCount, {{"100", "1", "", "A"}, {"200", "2", "", "B"}});
    box->setFocus();
    box->moveTo(0, 2);
    // The blank row goes in at the cursor, and the row that was there moves down, so 200 is now in
    // row 3.
    key(Qt::Key_Insert);
    EXPECT_EQ(form->PieceRowCount, 3);
    EXPECT_EQ(box->cell(0, 3), "200");
    EXPECT_EQ(box->cell(0, 2), "");
    key(Qt::Key_Insert); // on the empty row: nothing
    EXPECT_EQ(form->PieceRowCount, 3);

    // Moving the cursor from code leaves the blank row 2 in place, so row 3 is still the one with
    // 200. Cancel keeps it and OK deletes it. The blank row still counts, which gives 2 rows, and
    // the quantity left is 1.
    box->moveTo(0, 3);
    dialogs.setNextAnswer(mrCancel);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(form->PieceRowCount, 3);
    dialogs.setNextAnswer(mrOk);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(form->PieceRowCount, 2);
    EXPECT_EQ(dialogs.messages(), (QStringList{"Delete table row ?", "Delete table row ?"}));
    EXPECT_EQ(form->BoxSumEd->text(), "1");

    // Esc puts back the text the cell had when selected.
    box->moveTo(0, 1);
    // The cell is changed directly below, not through an edit, so the text that Esc restores is
    // set by hand.
    form->PieceCellBackup = "100";
    box->setCell(0, 1, "999");
    key(Qt::Key_Escape);
    EXPECT_EQ(box->cell(0, 1), "100");
}

// The point of the window at a place of a grid's cell area, clicked on whatever lies there: the
// grid's empty area, its frame or the panel around it.
void ClickWindowAt(QWidget* window, QPoint at)
{
    // No child is found where the point lies on the window's own surface; the window itself then
    // takes the click.
    QWidget* target = window->childAt(at);
    if (!target)
        target = window;
    // The point is given in the window's coordinates, but the click needs those of the widget that
    // receives it.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
}

// Typing after a click beside the cells of a table changes no cell, whatever lies there; keys
// after a click on the cell go into it as before.
TEST_F(Tables, KeysAfterAClickBesideTheCellsChangeNoCell)
{
    // A fixed size, so the empty areas to click in do not depend on the size the window opens
    // with.
    form->resize(796, 555);
    fill(box, form->PieceRowCount, {{"400", "2", "", "A"}, {"300", "1", "", ""}});
    fill(cnt, form->StockRowCount, {{"1000", "3", "", "5"}});
    StringGrid* srs = form->srsGrid;
    const Rows range = {{"6000", "600"}, {"100", "10"}, {"2000", "200"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            srs->setCellText(c, r + 1, range[r][c]);

    enum Beside { BelowRow, RightOfColumns, OnTheHead };
    struct Case {
        const char* what;
        StringGrid* grid;
        int col, row; // the cell chosen first
        Beside beside;
        int besideRow; // the row beside which the click lands
        const char* typed;
    };
    // Each case uses a cell of its own and types digits that differ from what the cell holds, so a
    // stray key would show. The row counts are read here after the tables were filled, so rows() -
    // 1 is the last grid row.
    const Case cases[] = {
        {"range: below Minimum", srs, 1, 1, BelowRow, 3, "92"},
        {"range: right of the columns", srs, 1, 2, RightOfColumns, 2, "55"},
        {"pieces: below the last row", box, 1, 1, BelowRow, box->rows() - 1, "99"},
        {"pieces: on a head", box, 1, 2, OnTheHead, 0, "98"},
        {"stock: below the last row", cnt, 3, 1, BelowRow, cnt->rows() - 1, "77"},
        {"stock: right of the columns", cnt, 1, 1, RightOfColumns, 1, "76"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool rangeMode = c.grid == srs;
        // The setting and the display are switched separately, and both must fit the table under
        // test. Pending events are then handled before positions are read, since the switch can
        // move the tables.
        program().Settings.Opt.RangeMode = rangeMode;
        form->ShowRangeDisplay(rangeMode);
        QApplication::processEvents();
        StringGrid* g = c.grid;
        const QString before = g->cell(c.col, c.row);
        // The model has no head row, so grid row 1 is model row 0.
        const QRect cell = g->visualRect(g->model()->index(c.row - 1, c.col));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(g->curRow(), c.row);
        ASSERT_EQ(g->curCol(), c.col);
        // Closes an editor the click may have opened, so that the cell is merely selected when the
        // click beside it follows.
        key(Qt::Key_Escape);

        QPoint at;
        if (c.beside == OnTheHead) {
            at = g->horizontalHeader()->mapTo(form, QPoint(5, g->horizontalHeader()->height() / 2));
        } else {
            // The last column's cell gives both edges needed: 4 below its bottom is under the row,
            // and 15 past its right is beside the columns.
            const QRect row = g->visualRect(g->model()->index(c.besideRow - 1, g->cols() - 1));
            at = g->viewport()->mapTo(form, c.beside == BelowRow ? QPoint(5, row.bottom() + 4)
                                                                 : QPoint(row.right() + 15, row.center().y()));
        }
        ClickWindowAt(form, at);
        // A digit's Qt key code equals its character code, so this conversion works for the digits
        // used in the cases.
        for (QChar ch : QString(c.typed))
            key(Qt::Key(ch.unicode()));
        // Return would store the text if the keys had opened an editor after all, so a wrongly
        // accepted entry cannot go unnoticed.
        key(Qt::Key_Return);
        EXPECT_EQ(g->cell(c.col, c.row), before);
        EXPECT_FALSE(g->editing());
        if (!rangeMode) {
            // No row to insert at or delete.
            form->GridPopupOpen();
            EXPECT_FALSE(form->InsRowPop->isEnabled());
            EXPECT_FALSE(form->DelRowPop->isEnabled());
        }

        // The counterpart: after a click on the cell itself the same keys must replace its text,
        // which shows that the click beside it has not blocked the table for good.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        for (QChar ch : QString(c.typed))
            key(Qt::Key(ch.unicode()));
        key(Qt::Key_Return);
        EXPECT_EQ(g->cell(c.col, c.row), c.typed);
        if (!rangeMode) {
            form->GridPopupOpen();
            EXPECT_TRUE(form->InsRowPop->isEnabled());
        }
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
}

TEST_F(Tables, CtrlTabGoesFromPiecesToStockOrRange)
{
    box->setFocus();
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(cnt->hasFocus());
    // Qt gives no focus to a hidden widget, so the range table must be on display as well as
    // chosen in the settings.
    form->ShowRangeDisplay(true);
    program().Settings.Opt.RangeMode = true;
    box->setFocus();
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(form->srsGrid->hasFocus());
}

TEST_F(Tables, HeadDoubleClickSortsAndASortedColumnReverses)
{
    fill(cnt, form->StockRowCount, {{"3000", "1", "", "5"}, {"6000", "2", "", "9"}, {"4000", "3", "", "7"}});
    form->CntGridDblClick(3);
    EXPECT_EQ(filled(cnt, 3)[0][3], "9"); // last 7 is not below first 5: descending
    // The column now runs 9, 7, 5. Its last value is below its first, so this double click sorts
    // it ascending and 5 comes first.
    form->CntGridDblClick(3);
    EXPECT_EQ(filled(cnt, 3)[0][3], "5");
    form->CntGridDblClick(2); // the Use column: nothing
    EXPECT_EQ(filled(cnt, 3)[0][3], "5");

    QHeaderView* head = box->horizontalHeader();
    fill(box, form->PieceRowCount, {{"1", "1", "", "b"}, {"2", "1", "", "a"}});
    // Five pixels into the head of column 3, through real mouse input this time. The marks are b,
    // a; the last is below the first, so the sort is ascending and a comes first.
    QTest::mouseDClick(head->viewport(), Qt::LeftButton, {}, QPoint(head->sectionViewportPosition(3) + 5, 5));
    EXPECT_EQ(box->cell(3, 1), "a");
}

TEST_F(Tables, ClearAsksFirst)
{
    fill(box, form->PieceRowCount, {{"100", "1", "", "A"}});
    // Cancel must leave the list as it is; OK empties it and brings the grid back to its 6 rows.
    // The question is asked both times.
    dialogs.setNextAnswer(mrCancel);
    form->BoxClear();
    EXPECT_EQ(form->PieceRowCount, 1);
    dialogs.setNextAnswer(mrOk);
    form->BoxClear();
    EXPECT_EQ(form->PieceRowCount, 0);
    EXPECT_EQ(box->cell(0, 1), "");
    EXPECT_EQ(box->rows(), 6);
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"Clear \"Pieces to Cut Out\" table ?", "Clear \"Pieces to Cut Out\" table ?"}));
    form->BoxLabelClick();
    EXPECT_EQ(
        dialogs.messages().back(),
        "Maximum total number of pieces to cut out:  5000\rNumber of different piece kinds (sizes): 1000");
}

TEST_F(Tables, CellColours)
{
    fill(box, form->PieceRowCount, {{"12.345?", "1", "3", "A"}, {"100", "1", "0", ""}});
    // The Left column takes its result colours while a result is present, so one is pretended here
    // without a run.
    form->ResultPresent = true;
    auto look = form->BoxCellLook(0, 1, false, false);
    EXPECT_TRUE(look.custom);
    EXPECT_EQ(look.background, form->InvalidCellColor);
    // The last two arguments are selected and focused. A refused cell keeps a warning colour of
    // its own even then, so the cursor cannot hide the mark.
    EXPECT_EQ(form->BoxCellLook(0, 1, true, true).background, form->InvalidFocusedColor);
    EXPECT_EQ(form->BoxCellLook(1, 1, true, false).background, form->SelectedCellColor);
    EXPECT_EQ(form->BoxCellLook(1, 1, true, true).background, form->FocusedCellColor);
    EXPECT_FALSE(form->BoxCellLook(1, 2, false, false).custom);
    // Left: red while pieces are left, grey for 0 or stale results.
    EXPECT_EQ(form->BoxCellLook(2, 1, false, false).font, QColor(0xFF, 0, 0));
    EXPECT_EQ(form->BoxCellLook(2, 2, false, false).font, QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(form->BoxCellLook(2, 1, false, false).background, form->ResultColor);
    // Row 1 still has 3 pieces left, but a stale result must not show them in red any more.
    form->ResultStale = true;
    EXPECT_EQ(form->BoxCellLook(2, 1, false, false).font, QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(form->BoxCellLook(2, 1, false, false).background, form->StaleResultColor);
    // Cost columns in the cost colour.
    fill(cnt, form->StockRowCount, {{"100", "1", "", "5"}});
    EXPECT_EQ(form->CntCellLook(3, 1, false, false).font, form->CostFontColor);
    EXPECT_EQ(form->srsCellLook(1, 1, false, false).font, form->CostFontColor);
    EXPECT_EQ(form->srsResCellLook(1, 2, false).background, QColor(0x00, 0xFF, 0xFF));
}

TEST_F(Tables, AResultTurnsStaleWhenATableChangesAndBackWhenRestored)
{
    fill(box, form->PieceRowCount, {{"100", "2", "", "A"}});
    fill(cnt, form->StockRowCount, {{"6000", "-1", "", "10"}});
    form->ResultPresent = true;
    // Stands in for a finished run by storing the present task's stamp as the solved one.
    // Staleness then comes from comparing stamps, not from noting that something was edited, so
    // restoring the quantity 2 makes the result current again.
    form->SolvedTaskStamp = form->TaskStamp(true, false);
    form->ColorResults();
    EXPECT_FALSE(form->ResultStale);
    // The cursor is put on the cell to be changed, since leaving a cell concerns the current one.
    box->moveTo(1, 1);
    box->setCell(1, 1, "3");
    form->BoxLeaveCell(false);
    EXPECT_TRUE(form->ResultStale);
    box->setCell(1, 1, "2");
    form->BoxLeaveCell(false);
    EXPECT_FALSE(form->ResultStale);
    // The range table does not count in list mode.
    form->srsGrid->setCell(0, 1, "5000");
    form->srsTotStamp(false);
    form->ColorResults();
    EXPECT_FALSE(form->ResultStale);
    // A changed setting makes the result stale as well. The options' stamp is renewed before the
    // results are coloured again.
    program().Settings.Opt.CostCheck = true;
    form->OptStamp();
    form->ColorResults();
    EXPECT_TRUE(form->ResultStale);
}

// The edit is white while it has the focus and cyan otherwise. Esc brings back the text it had on
// getting the focus, including the leading blank. Events are handled after each focus change so
// that the colours are up to date.
TEST_F(Tables, TitleEditKeepsItsTextForEsc)
{
    QLineEdit* title = form->TitleEdit;
    title->setText(" My task");
    title->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(title->palette().color(QPalette::Base), QColor(Qt::white));
    QTest::keyClicks(title, "xyz");
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_EQ(title->text(), " My task");
    box->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(title->palette().color(QPalette::Base), QColor(0x00, 0xFF, 0xFF));
    title->setText(QString(200, 'T'));
    QTest::mouseClick(title, Qt::LeftButton);
    EXPECT_EQ(title->toolTip(), QString(200, 'T'));
}

TEST_F(Tables, PaintedGridShowsTheRefusedCell)
{
    fill(box, form->PieceRowCount, {{"12.345?", "1", "", ""}});
    // Moves the cursor off the refused cell, so that it is painted in the plain warning colour and
    // not in the focused one.
    box->moveTo(3, 1);
    QImage img = box->viewport()->grab().toImage();
    QRect cell = box->visualRect(box->model()->index(0, 0));
    // The pixel is taken 2 in from the bottom right corner, where the cell's background is
    // expected and not its text.
    EXPECT_EQ(QColor(img.pixel(cell.right() - 2, cell.bottom() - 2)), form->InvalidCellColor);
}

} // namespace
