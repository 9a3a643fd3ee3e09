/*
 * Follows an optimization run from the settings and tables into the engine's exchange block, and
 * back into the result grid, totals and stamps. A run needs its steps in order: options are read,
 * the tables are checked and turned into groups, and then the solver is called. Many tests put a
 * function in SolverOverride that fills in a known answer or a fault, so the handling of results
 * is tested apart from the search; the others use the real engine. Results stay tied to the tables
 * by a stamp, which makes them stale after an edit and current again when the edit is undone.
 */
#include "MainWindowFixture.h"

#include "engine/Engine.h"
#include "toolkit/BgrColor.h"
#include "workspace/WorkspaceEngineHost.h"
#include "workspace/core/NumberText.h"
#include "workspace/core/RunData.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

using toolkit::mrOk;

// Adds to the main window fixture a small task with a known answer and the sequence of calls that
// makes up a run.
class RunControl : public MainWindow {
protected:
    // Formats an expected size with the program's own number settings, so the comparisons hold
    // whatever size format is in force.
    std::string Size(double value) const
    {
        return FormatFixed(program.Number, program.Number.sizeAccuracy, value);
    }

    // Pieces 400 "A" x2 and 300 x1; stock 1000 x3 at cost 5.
    void SmallTask()
    {
        // A piece row is length, quantity, left and mark; a stock row is length, maximum, used and
        // cost. The third entry stays blank because the run writes it.
        Pieces({{"400", "2", "", "A"}, {"300", "1", "", ""}});
        Stock({{"1000", "3", "", "5"}});
    }

    // The engine's answer for SmallTask: stock 1 cuts 400 + 300, stock 2 cuts 400, stock 3 is unused.
    static void SmallSolution(RunData& d) { SolveSmallTask(d); }

    // Returns false when the tables are refused, in which case the solver is not called. True
    // means only that the call came back: a run that ended in an engine error returns true as
    // well, so tests must look at ResultPresent.
    bool Run()
    {
        form->GetOptSets();
        if (!form->GetGridData(0))
            return false;
        form->RunSolver(true);
        return true;
    }
};

TEST_F(RunControl, OptionsComeFromTheSettings)
{
    OptimizerSettings& o = program.Settings.Opt;
    o.CostCheck = true;
    o.LastCheck = false;
    o.PowerTrack = 7;
    o.LthMinTrack = -3;
    o.BundleUpDn = 4;
    o.ReusEdit = "150";
    o.BBEdit = "2.5";
    o.BWEdit = "20";
    o.GripCheck = false;
    program.Settings.Ini.IterationMultiplier = 33;
    program.Settings.Ini.LayoutsByMark = 1;
    form->GetOptSets();
    const engine::ExchangeBlock& b = form->Vela->Block;
    EXPECT_EQ(b.CostOptim, 1);
    EXPECT_EQ(b.IgnoreLast, 0);
    EXPECT_EQ(b.Intensity, 7);
    EXPECT_EQ(b.PrefShort, -3);
    EXPECT_EQ(b.StockBundle, 4);
    // Lengths enter the block as whole hundredths: 150 becomes 15000, 2.5 becomes 250 and 20
    // becomes 2000.
    EXPECT_EQ(b.ReusLength, 15000);
    EXPECT_EQ(b.GapItIt, 250);
    // The end zone of 20 goes to one of two fields, chosen by GripCheck, and the other field is
    // zero. The second half of the test flips the switch and expects the values to trade places.
    EXPECT_EQ(b.GapItEnd, 0);
    EXPECT_EQ(b.GapGripEnd, 2000);
    EXPECT_EQ(b.IterMult, 33);
    EXPECT_EQ(b.LayByMark, 1);
    EXPECT_EQ(b.RunMsgMode, 2);
    EXPECT_EQ(b.OptimTime, 0);
    // A usable end zone becomes the stock-end trim instead.
    o.GripCheck = true;
    // Settings reach the block only through this call, so the changed option needs it again.
    form->GetOptSets();
    EXPECT_EQ(form->Vela->Block.GapItEnd, 2000);
    EXPECT_EQ(form->Vela->Block.GapGripEnd, 0);
}

TEST_F(RunControl, NoPieceWithAQuantityRefusesTheRunOnTheFirstCell)
{
    Pieces({{"400", "0", "", ""}, {"300", "0", "", ""}});
    Stock({{"1000", "3", "", ""}});
    // The cursor is moved away first. Without that, finding it on the first cell afterwards would
    // prove nothing.
    form->BoxGrid->moveTo(1, 2);
    form->GetOptSets();
    EXPECT_FALSE(form->GetGridData(0));
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().back(), "No pieces to cut out correctly defined");
    EXPECT_EQ(form->BoxGrid->curCol(), 0);
    EXPECT_EQ(form->BoxGrid->curRow(), 1);
    EXPECT_TRUE(form->BoxGrid->hasFocus());
}

TEST_F(RunControl, NoStockWithAMaxRefusesTheRun)
{
    Pieces({{"400", "1", "", ""}});
    // A maximum of 0 makes the row unusable although its length is valid; the unlimited case is
    // written as -1 in the next test.
    Stock({{"1000", "0", "", ""}});
    form->GetOptSets();
    EXPECT_FALSE(form->GetGridData(0));
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().back(), "No stock lengths correctly defined");
}

TEST_F(RunControl, TablesBecomeGroupsSkippingZeroRowsWithSharedMarksAndBoundedStock)
{
    // "A " and "A" are one mark after trimming and share number 1, while "a" is another mark and
    // gets number 2. The 250 row has no quantity and takes no group, so 200 moves up to group 2.
    Pieces({{"300", "2", "", "A "}, {"250", "0", "", ""}, {"200", "3", "", "A"}, {"100", "1", "", "a"}});
    // The first row has a maximum of 0 and is dropped, which makes 3000 the first stock group.
    Stock({{"6000", "0", "", ""}, {"3000", "-1", "", "10"}, {"2000", "500", "", "4"}});
    form->GetOptSets();
    ASSERT_TRUE(form->GetGridData(0)) << dialogs.messages().join(" | ").toStdString();
    const RunData& d = *form->Vela;
    const engine::ExchangeBlock& b = d.Block;
    EXPECT_EQ(d.PartGrCount, 3);
    // Groups are counted from 1 in these arrays, in table order.
    EXPECT_EQ(b.PartGrLth[1], 30000);
    EXPECT_EQ(b.PartGrLth[2], 20000);
    EXPECT_EQ(b.PartGrLth[3], 10000);
    EXPECT_EQ(b.PartGrQty[2], 3);
    EXPECT_EQ(b.PartGrMrkID[1], 1);
    EXPECT_EQ(b.PartGrMrkID[2], 1);
    EXPECT_EQ(b.PartGrMrkID[3], 2);
    EXPECT_EQ(d.PartGrMark[1], "A"); // the table check trims marks
    EXPECT_EQ(form->SkippedPieceRows, 1);
    EXPECT_EQ(d.StockGrCount, 2);
    EXPECT_EQ(b.StockGrLth[1], 300000);
    // Costs are stored in hundredths too, so 10 becomes 1000.
    EXPECT_EQ(b.StockGrCst[1], 1000);
    // The pieces need about one stock item: the unlimited group gets its estimate, the limited
    // one no more than it.
    EXPECT_GE(b.StockGrQty[1], 1);
    EXPECT_LE(b.StockGrQty[1], 3);
    EXPECT_GE(b.StockGrQty[2], 1);
    EXPECT_LE(b.StockGrQty[2], 3);
    EXPECT_EQ(d.KindCount, 3);
}

TEST_F(RunControl, AGoodRunFillsTheResultsAndWritesUsedQuantitiesBack)
{
    SmallTask();
    form->SolverOverride = SolveWith([](RunData& d) { SmallSolution(d); });
    ASSERT_TRUE(Run()) << dialogs.messages().join(" | ").toStdString();

    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(form->ResultPresent);
    EXPECT_FALSE(form->ResultStale);
    EXPECT_FALSE(form->SolvedTaskStamp.isEmpty());
    // Thousandths of a percent: 1100 cut out of two stocks of 1000 is 55 %, stored as 55000 and
    // shown as 55.00 %.
    EXPECT_EQ(form->ResUtilization, 55000);
    EXPECT_EQ(form->LayoutRowCount, 2);
    StringGrid* grid = form->ResultGrid;
    EXPECT_EQ(grid->cellText(0, 1), "1");
    EXPECT_EQ(grid->cellText(1, 1), "1");
    EXPECT_EQ(grid->cellText(2, 1), Size(1000));
    // The offcut is what the stock has left, 1000 - 400 - 300 = 300. The second layout holds a
    // single 400 and leaves 600, which is also the largest offcut.
    EXPECT_EQ(grid->cellText(3, 1), Size(300));
    EXPECT_EQ(grid->cellText(4, 1), " " + Size(400) + "    " + Size(300));
    EXPECT_EQ(grid->cellText(0, 2), "2");
    EXPECT_EQ(grid->cellText(3, 2), Size(600));
    EXPECT_EQ(form->LargestOffcutText.toStdString(), Size(600));
    EXPECT_EQ(form->UtilEd->text(), "55.00 %");
    // Counts the pieces cut, not the layouts: two on the first stock and one on the second.
    EXPECT_EQ(form->LaySumEd->text(), "3");
    EXPECT_EQ(form->CutLayLab->text(), "CUTTING  LAYOUTS  (2)");
    // Every piece placed: nothing left; two stock items used.
    EXPECT_EQ(form->BoxGrid->cellText(2, 1), "0");
    EXPECT_EQ(form->BoxGrid->cellText(2, 2), "0");
    // Used stock is counted up from zero, while the piece table beside it counts down to what is
    // left.
    EXPECT_EQ(form->CntGrid->cellText(2, 1), "2");
    EXPECT_TRUE(form->ViewBut->isEnabled());
    EXPECT_TRUE(form->LayoutButton->isEnabled());
    EXPECT_EQ(form->Vela->MaxUsedStockLength, 100000);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(form->ResultStamp().isEmpty());
}

TEST_F(RunControl, TheCommaSeparatedFormIsBuiltApartFromTheScreen)
{
    SmallTask();
    form->SolverOverride = SolveWith([](RunData& d) { SmallSolution(d); });
    ASSERT_TRUE(Run());
    program.Settings.Ini.LayoutViewFormat = 2;
    // Builds LastResultRows in the new form and leaves the grid alone. These rows have no heading,
    // so index 0 here matches grid row 1.
    form->OpenVelaCallResult(true);
    ASSERT_EQ(form->LastResultRows.size(), 2u);
    EXPECT_EQ(form->LastResultRows[0][4], " " + Size(400) + ",1,  " + Size(300) + ",1,  ");
    // The screen keeps its own form until it is refilled.
    EXPECT_EQ(form->ResultGrid->cellText(4, 1), " " + Size(400) + "    " + Size(300));
    EXPECT_FALSE(form->LayForm[2]->isChecked());
}

TEST_F(RunControl, EditingATableAndBackTurnsTheResultStaleAndCurrentAgain)
{
    SmallTask();
    form->SolverOverride = SolveWith([](RunData& d) { SmallSolution(d); });
    ASSERT_TRUE(Run());
    const QString stamp = form->ResultStamp();
    form->BoxGrid->setCellText(1, 2, "2");
    // The cell was changed from code, so the follow-up is called by hand. The table's stamp has to
    // be renewed first, because the result is judged against it, and the buttons and colours are
    // updated last.
    form->BoxTotStamp(false);
    form->ColorResults();
    form->ApplyResultState();
    EXPECT_TRUE(form->ResultStale);
    EXPECT_TRUE(form->ResultStamp().isEmpty());
    EXPECT_FALSE(form->TrackBut->isEnabled());
    form->BoxGrid->setCellText(1, 2, "1");
    form->BoxTotStamp(false);
    form->ColorResults();
    form->ApplyResultState();
    EXPECT_FALSE(form->ResultStale);
    // The old stamp returns with the old value. Staleness comes from comparing contents and not
    // from a flag that an edit sets for good.
    EXPECT_EQ(form->ResultStamp(), stamp);
}

TEST_F(RunControl, ARealEngineRunPlacesEveryPieceOfASmallTask)
{
    program.Settings.Opt.PowerTrack = 1;
    SmallTask();
    ASSERT_TRUE(Run());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    ASSERT_TRUE(form->ResultPresent);
    EXPECT_TRUE(form->isEnabled());
    const engine::ExchangeBlock& b = form->Vela->Block;
    // The engine counts the pieces on the set-aside last stock separately, so both numbers are
    // needed to reach the three pieces of the task.
    EXPECT_EQ(b.ResPiecesCut + b.ResLastPieces, 3); // with the set-aside last stock apart
    EXPECT_EQ(form->LayoutRowCount, b.ResLayRows);
    EXPECT_EQ(form->BoxGrid->cellText(2, 1), "0");
    EXPECT_EQ(form->BoxGrid->cellText(2, 2), "0");
    // The set-aside stock is missing from ResStocksUsed, but the table counts it as used, hence
    // the extra one when ResLastStock is set.
    EXPECT_EQ(form->CntGrid->cellText(2, 1), std::to_string(b.ResStocksUsed + (b.ResLastStock > 0 ? 1 : 0)));
    EXPECT_FALSE(form->ResultGrid->cellText(4, 1).empty());
}

TEST_F(RunControl, TheRunButtonRunsTheEngineAndOffersTheTrackOfItsStages)
{
    program.Settings.Opt.PowerTrack = 1;
    SmallTask();
    form->RunBut->click();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    ASSERT_TRUE(form->ResultPresent);
    ASSERT_TRUE(form->Solver);
    // The button follows the engine's own record: it is enabled when at least one stage was kept.
    // The number of stages depends on the search, so the test ties the two together instead of
    // expecting a fixed state.
    EXPECT_EQ(form->TrackBut->isEnabled(), form->Solver->Track.SolutionTrackCount >= 1);
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(RunControl, TablesWithEqualTotalsButOtherRowsHaveTheirOwnStamps)
{
    Stock({{"1000", "6", "", ""}});
    Pieces({{"100", "2", "", ""}, {"200", "2", "", ""}, {"300", "2", "", ""}});
    // This table and the next both have 6 pieces and a total length of 1200: 200 + 400 + 600 here,
    // 100 + 800 + 300 there. A stamp made from totals alone could not tell them apart.
    const QString even = form->TaskStamp(true, false);
    Pieces({{"100", "1", "", ""}, {"200", "4", "", ""}, {"300", "1", "", ""}});
    EXPECT_NE(form->TaskStamp(true, false), even);
    // The same values in another notation keep the stamp; another order does not.
    Pieces({{"100.0", "2", "", ""}, {"200.00", "2", "", ""}, {"300", "2", "", ""}});
    EXPECT_EQ(form->TaskStamp(true, false), even);
    Pieces({{"300", "2", "", ""}, {"200", "2", "", ""}, {"100", "2", "", ""}});
    EXPECT_NE(form->TaskStamp(true, false), even);
}

TEST_F(RunControl, UncutPiecesShowInTheLeftTotalOnlyWhileTheResultIsCurrent)
{
    SmallTask();
    form->SolverOverride = SolveWith([](RunData& d) {
        SmallSolution(d);
        // Piece items are numbered from 1 through the table, so items 1 and 2 are the two 400s and
        // item 3 is the 300. A stock number of 0 means the piece was not placed.
        d.Block.PartItemStock[2] = 0; // the second 400 found no stock
    });
    ASSERT_TRUE(Run());
    EXPECT_EQ(form->BoxGrid->cellText(2, 1), "1");
    EXPECT_EQ(form->BoxLeftEd->text(), "1");
    // Uncut pieces in a current result get the warning colour. Once the result is stale the stale
    // colour takes its place, since the number no longer describes the table.
    EXPECT_EQ(form->BoxLeftEd->palette().color(QPalette::Base), form->InvalidCellColor);
    form->BoxGrid->setCellText(1, 2, "5");
    form->BoxTotStamp(false);
    form->ColorResults();
    form->ApplyResultState();
    ASSERT_TRUE(form->ResultStale);
    EXPECT_EQ(form->BoxLeftEd->palette().color(QPalette::Base), form->StaleResultColor);
    EXPECT_EQ(form->UtilEd->palette().color(QPalette::Base), form->StaleResultColor);
}

TEST_F(RunControl, ResultCellsColourCostTheLastStockAndTheLargestOffcut)
{
    program.Settings.Opt.LastCheck = true;
    SmallTask();
    form->SolverOverride = SolveWith([](RunData& d) {
        SmallSolution(d);
        // Names stock 2 as the set-aside one, which gives its row the L suffix and takes its
        // offcut out of the comparison.
        d.Block.ResLastStock = 2; // the 400 alone is the set-aside stock
    });
    ASSERT_TRUE(Run());
    EXPECT_EQ(form->ResultGrid->cellText(0, 2), "2L");
    // The set-aside stock's 600 does not count: the largest offcut is row 1's 300.
    EXPECT_EQ(form->LargestOffcutText.toStdString(), Size(300));
    // The arguments are column and row: column 5 is the cost and column 3 the offcut, with row 1
    // the first layout.
    EXPECT_EQ(form->ResultCellLook(5, 1).font, form->CostFontColor);
    EXPECT_EQ(form->ResultCellLook(3, 1).font, toolkit::BgrColor(0x000096));
    EXPECT_EQ(form->ResultCellLook(1, 2).font, toolkit::BgrColor(0x864700));
    EXPECT_EQ(form->ResultCellLook(1, 1).background, form->ResultColor);
    // Set directly, with no table edited, so only the effect of the flag on the colours is tested.
    form->ResultStale = true;
    EXPECT_EQ(form->ResultCellLook(5, 1).background, form->StaleResultColor);
    EXPECT_NE(form->ResultCellLook(5, 1).font, form->CostFontColor);
}

TEST_F(RunControl, AnEngineErrorIsReportedWithItsCodeAndClearsEverything)
{
    SmallTask();
    // Any answer already in the block is ignored once this is non-zero: the error is reported and
    // the result is cleared.
    form->SolverOverride = SolveWith([](RunData& d) { d.Block.ErrorNumb = 7; });
    ASSERT_TRUE(Run());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().front(), "Solver reports error 7");
    EXPECT_FALSE(form->ResultPresent);
    EXPECT_EQ(form->ResUtilization, 0);
    EXPECT_EQ(form->Vela->StockGrCount, 0);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->UtilEd->text(), " ?");
    // The tables stay as they were.
    EXPECT_EQ(form->BoxGrid->cellText(0, 1), "400");
}

TEST_F(RunControl, AMissingCheckValueIsATransferFault)
{
    SmallTask();
    form->SolverOverride = SolveWith([](RunData& d) {
        SmallSolution(d);
        // Slot 4 lies past the three stock items of the task. A zero there is taken as damaged
        // data and the whole result is dropped, although the layouts themselves are in order.
        d.Block.StockItemWaste[4] = 0;
    });
    ASSERT_TRUE(Run());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().front(), "Data transfer check ReturnCode error");
    EXPECT_FALSE(form->ResultPresent);
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(RunControl, TheEngineItselfRefusesBadOptionsAndTheWindowStaysUsable)
{
    SmallTask();
    // No SolverOverride is set, so the value reaches the real engine. The exact error number is
    // left open below, as only the refusal matters.
    program.Settings.Ini.IterationMultiplier = 0; // refused by the engine's option check
    ASSERT_TRUE(Run());
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages().back().startsWith("Solver reports error "))
        << dialogs.messages().back().toStdString();
    EXPECT_FALSE(form->ResultPresent);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->AbortRequested);
}

TEST_F(RunControl, TheItemFormExpandsTheGroupsAndChecksTheItemCountsThatComeBack)
{
    SmallTask();
    // In this mode the engine is given single items instead of groups, so 400 x2 and 300 x1 become
    // three piece entries.
    form->SolverCallMode = 1;
    int stockItems = 0, pieceItems = 0;
    form->SolverOverride = SolveWith([&](RunData& d) {
        // Element 0 of each item array holds the number of items, with the items after it. The
        // counts are copied here, while the engine's input is at hand.
        stockItems = d.Items.StockLength[0];
        pieceItems = d.Items.PartLength[0];
        SmallSolution(d);
        // The answer carries the item count back in element 0. Returning 4 where 3 were sent has
        // to be refused, or the program would read results for a piece it never had.
        d.Block.PartItemStock[0] = int16_t(pieceItems + 1);
    });
    ASSERT_TRUE(Run()) << dialogs.messages().join(" | ").toStdString();
    EXPECT_GE(stockItems, 1);
    EXPECT_LE(stockItems, 3);
    EXPECT_EQ(pieceItems, 3);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().front(), "Solver returns error Piece or Stock Number");
    EXPECT_FALSE(form->ResultPresent);
}

// Adds a task for the range scan, which tries a series of stock lengths instead of taking them
// from the stock table.
class RangeRun : public RunControl {
protected:
    // Turns a whole size into the block's scaled form, for example 4100 into 410000 with a scale
    // of 100.
    int32_t Fixed(int size) const { return size * program.Number.sizeScale; }

    // Pieces 1000 x4, cut 3 wide.
    void RangeTask(const std::vector<std::vector<std::string>>& range)
    {
        program.Settings.Opt.PowerTrack = 2;
        program.Settings.Opt.BBEdit = "3";
        Pieces({{"1000", "4", "", ""}});
        program.Settings.Opt.RangeMode = true;
        // The scan is switched on and its tables are shown before the cells are filled. The three
        // rows are the longest length, the step and the shortest length, each with a cost in the
        // second column.
        form->ShowRangeDisplay(true);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                form->srsGrid->setCellText(c, r + 1, range[std::size_t(r)][std::size_t(c)]);
    }
};

TEST_F(RangeRun, FillsTheResultsAndTheRangeResultTable)
{
    // From 6000 down to 2000 in steps of 100. Four pieces and three cuts need 4 x 1000 + 3 x 3 =
    // 4009, so 4100 is the shortest length tried that holds them all.
    RangeTask({{"6000", "600"}, {"100", "10"}, {"2000", "200"}});
    form->RunBut->click();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    ASSERT_TRUE(form->ResultPresent);
    EXPECT_TRUE(form->isEnabled());
    // A range scan offers no track of stages, unlike the plain run above.
    EXPECT_FALSE(form->TrackBut->isEnabled());
    const engine::ExchangeBlock& b = form->Vela->Block;
    EXPECT_EQ(b.ResPiecesCut + b.ResLastPieces, 4);
    // Four pieces with three cuts between them fit 4009: one stock of 4100 beats two of 2100.
    EXPECT_EQ(b.StockGrLth[1], Fixed(4100));
    EXPECT_EQ(form->BoxGrid->cellText(2, 1), "0");
    EXPECT_FALSE(form->ResultGrid->cellText(4, 1).empty());
    EXPECT_EQ(form->LayoutRowCount, b.ResLayRows);
    const std::string used = form->srsResGrid->cellText(0, 1);
    EXPECT_EQ(used, "1");
    EXPECT_EQ(form->srsResGrid->cellText(1, 1), Size(4100));
    // The cost goes down with the length, by 10 for each step of 100: 4100 is 19 steps below 6000,
    // so it costs 600 - 190 = 410.
    EXPECT_EQ(form->srsResGrid->cellText(2, 1),
              FormatFixed(program.Number, program.Number.costAccuracy, 410));
    // One length was used, so the totals row repeats the row above it.
    EXPECT_EQ(form->srsResGrid->cellText(0, 2), used);
    EXPECT_EQ(form->srsResGrid->cellText(1, 2), Size(4100));
    // The labels beside the two rows keep their texts and stand level with them: no empty head
    // row above "USE:".
    StringGrid* grid = form->srsResGrid;
    EXPECT_FALSE(grid->horizontalHeader()->isVisible());
    const char* labels[] = {"srsUseLabel", "srsTotalsLabel"};
    const char* texts[] = {"USE:", "Totals"};
    for (int r = 0; r < 2; ++r) {
        const QLabel* label = form->findChild<QLabel*>(labels[r]);
        EXPECT_EQ(label->text(), texts[r]);
        // The cell's rectangle is in viewport coordinates and the label's position is relative to
        // its own parent. Both are mapped to the form before they are compared, with three pixels
        // of tolerance.
        const QRect row = grid->visualRect(grid->model()->index(r, 0));
        const int rowTop = grid->viewport()->mapTo(form, row.topLeft()).y();
        EXPECT_NEAR(label->mapTo(form, QPoint(0, 0)).y(), rowTop, 3) << texts[r];
    }
}

TEST_F(RangeRun, EscInTheProgressWindowEndsWithTheBestStepSoFar)
{
    RangeTask({{"6000", ""}, {"100", ""}, {"1000", ""}});
    bool shown = false, pressed = false;
    // The click on the run button returns only when the scan is over, so Esc has to come from a
    // timer that fires while the scan processes events.
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "WaitFormSRS" && w->isVisible() && !pressed) {
                shown = true;
                // The main window has to be disabled during the scan, or the user could edit the
                // tables being solved.
                EXPECT_FALSE(form->isEnabled());
                QTest::keyClick(w, Qt::Key_Escape);
                pressed = true;
            }
    });
    escape.start(0);
    form->RunBut->click();
    escape.stop();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    ASSERT_TRUE(form->ResultPresent);
    // Esc came at the first step: the longest stock is the only one solved.
    EXPECT_EQ(form->Vela->Block.StockGrLth[1], Fixed(6000));
    EXPECT_EQ(form->srsResGrid->cellText(1, 1), Size(6000));
    EXPECT_EQ(form->Vela->Block.ResPiecesCut + form->Vela->Block.ResLastPieces, 4);
    // The progress window may still exist after the run, so it is looked for as visible and not
    // merely as present.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == "WaitFormSRS" && w->isVisible());
    EXPECT_TRUE(form->isEnabled());
}

// The range scan's host throws once the scan's progress window is up, as an allocation can fail
// anywhere in a scan; only the first time.
class ThrowingScanHost : public WorkspaceEngineHost {
public:
    using WorkspaceEngineHost::WorkspaceEngineHost;
    void showProgress(engine::ProgressKind kind, const engine::ProgressView& view) override
    {
        // The base class goes first, so the window is really on screen when the exception leaves.
        // Throwing earlier would not test that it gets closed.
        WorkspaceEngineHost::showProgress(kind, view);
        if (kind == engine::ProgressKind::RangeScan && !thrown_) {
            // Set before the throw, since nothing after it runs. The same host then lets the next
            // scan through.
            thrown_ = true;
            throw std::bad_alloc();
        }
    }

private:
    bool thrown_ = false;
};

// Matches by the start of the name, so it covers the range scan's window as well as others named
// alike.
bool ProgressWindowShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith("WaitForm") && w->isVisible())
            return true;
    return false;
}

// An engine call that throws ends as an error does: the window is usable again, the cursor normal,
// the progress window gone, the error reported, the result cleared, no beep; the next run, with the
// same engine, works.
TEST_F(RangeRun, AnEngineCallThatThrowsEndsWithTheWindowUsableAndTheErrorReported)
{
    struct Case {
        const char* what;
        bool range;
        // Installs its engine in the form when called. It does not run anything itself.
        std::function<void(TTasksForm&)> engine; // an engine whose first call throws
        const char* message;
    };
    const auto good = [](TTasksForm& f) {
        f.SolverOverride = SolveWith([](RunData& d) { SmallSolution(d); });
    };
    // A stand-in that throws at its first call and solves at the next.
    const auto throwsOnce = [](auto error) {
        // The error is captured by value with its own type, so the throw below raises exactly that
        // type and its text survives.
        return [error](TTasksForm& f) {
            // The call counter lives inside the stored function, which is why the lambda is
            // mutable. It carries over from the failing run to the one that follows.
            f.SolverOverride = SolveWith([error, calls = 0](RunData& d) mutable {
                if (calls++ == 0)
                    throw error;
                SmallSolution(d);
            });
        };
    };
    const Case cases[] = {
        {"stand-in throws", false, throwsOnce(std::bad_alloc()), "Solver stopped by an error:\rnot enough memory"},
        {"stand-in throws a runtime error", false, throwsOnce(std::runtime_error("disk gone")),
         "Solver stopped by an error:\rdisk gone"},
        {"range scan's host throws", true,
         [](TTasksForm& f) {
             // The old engine goes before the host it was built on is replaced, and the new engine
             // is built on the new host.
             f.Solver.reset();
             f.SolverHost = std::make_shared<ThrowingScanHost>(f);
             f.Solver = std::make_shared<engine::Engine>(*f.SolverHost);
         },
         "Solver stopped by an error:\rnot enough memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case installed, so each case starts with a newly made engine or
        // override.
        form->SolverOverride.reset();
        form->Solver.reset();
        form->SolverHost.reset();
        if (c.range) {
            RangeTask({{"6000", ""}, {"1000", ""}, {"3000", ""}});
        } else {
            program.Settings.Opt.RangeMode = false;
            form->ShowRangeDisplay(false);
            SmallTask();
            good(*form);
        }
        // A good run first: its result must go.
        ASSERT_TRUE(Run());
        ASSERT_TRUE(form->ResultPresent);
        // Forgets the messages and beeps of the good run, so that what is compared below comes
        // from the failing one.
        dialogs.clear();

        c.engine(*form);
        bool escaped = false;
        // An exception that got out would end the test at once. Catching it turns it into one
        // failed check, and the state of the window is still examined.
        try {
            ASSERT_TRUE(Run());
        } catch (...) {
            escaped = true;
        }
        EXPECT_FALSE(escaped);
        EXPECT_TRUE(form->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Removes cursors that were left behind, so a failure in one case does not carry over into
        // the next.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        EXPECT_FALSE(ProgressWindowShown());
        EXPECT_EQ(dialogs.messages().join(" | ").toStdString(), c.message);
        ASSERT_FALSE(dialogs.shown().empty());
        EXPECT_EQ(dialogs.shown().front().kind, toolkit::DialogKind::Error);
        EXPECT_TRUE(dialogs.beeps().empty()) << "no beep of a good run";
        EXPECT_FALSE(form->ResultPresent);
        EXPECT_EQ(form->ResUtilization, 0);
        EXPECT_EQ(form->Vela->StockGrCount, 0);
        EXPECT_FALSE(form->AbortRequested);
        // The error clears the result but not the user's input, so the first piece length is still
        // in the table.
        EXPECT_EQ(form->BoxGrid->cellText(0, 1), c.range ? "1000" : "400");

        // The next run goes through on the engine the program has.
        const engine::Engine* solver = form->Solver.get();
        const SolverStandIn* standIn = form->SolverOverride.get();
        ASSERT_TRUE(Run());
        EXPECT_TRUE(form->ResultPresent);
        EXPECT_TRUE(form->isEnabled());
        // The same pointers before and after show that the program went on with the engine that
        // had thrown, and did not quietly replace it.
        EXPECT_EQ(form->Solver.get(), solver);
        EXPECT_EQ(form->SolverOverride.get(), standIn);
    }
}

TEST_F(RangeRun, AMinimumLoweredToZeroStillGivesAResult)
{
    // The minimum is lowered to 0, so the last step has no length; it is passed over.
    RangeTask({{"3000", ""}, {"1000", ""}, {"100", ""}});
    // Must follow RangeTask(), which sets the cut width to 3.
    program.Settings.Opt.BBEdit = "0";
    form->RunBut->click();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    ASSERT_TRUE(form->ResultPresent);
    // The steps run 3000, 2000, 1000 and then 0. With the last one passed over, the chosen length
    // cannot be below 1000.
    EXPECT_GE(form->Vela->Block.StockGrLth[1], Fixed(1000));
    EXPECT_EQ(form->Vela->Block.ResPiecesCut + form->Vela->Block.ResLastPieces, 4);
}

} // namespace
