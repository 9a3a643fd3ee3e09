/*
 * Tests the main window's commands by calling the form's handlers directly, triggering its menu
 * actions or sending clicks and keys, then reading back settings, grid texts, widget states and
 * dialog messages. Where a command depends on a result, OneLayoutResult first fills both tables
 * and runs the form's solver path with a function in the engine's place. Dialogs are scripted, so
 * an answer has to be set before the command that asks for it.
 */
#include "MainWindowFixture.h"

#include "workspace/core/RunData.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>

namespace {

using toolkit::mrCancel;
using toolkit::mrOk;

class MainCommands : public MainWindow {
protected:
    // A result of one layout: stock 1000 cuts 400 "A" and 300.
    void OneLayoutResult()
    {
        Pieces({{"400", "1", "", "A"}, {"300", "2", "", ""}});
        Stock({{"1000", "2", "", ""}});
        // The pieces count one by one: item 1 is the 400, items 2 and 3 are the two 300s. Items 1
        // and 2 go on stock item 1, so 700 of 1000 is used, 70 percent, written as 70000. Item 3
        // is given no stock here.
        form->SolverOverride = SolveWith([](RunData& d) {
            engine::ExchangeBlock& b = d.Block;
            b.PartItemGroup[1] = 1;
            b.PartItemGroup[2] = 2;
            b.PartItemGroup[3] = 2;
            b.PartItemStock[1] = 1;
            b.PartItemStock[2] = 1;
            b.StockItemGroup[1] = 1;
            b.StockItemLayout[1] = 1;
            b.StockItemVariant[1] = 1;
            // The counts are items, not table rows: one stock item used, and 1 + 2 = 3 pieces from
            // two rows.
            FrameResults(b, 1, 3);
            b.ResUtilization = 70000;
            b.ResLayouts = b.ResLayRows = 1;
        });
        form->GetOptSets();
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(form->GetGridData(0));
        form->RunSolver(true);
        ASSERT_TRUE(form->ResultPresent);
    }
};

TEST_F(MainCommands, WaitWindowSitsInTheMiddleOfTheResultsOrAtTheirLowerRightForDevelopers)
{
    QWidget window;
    window.resize(200, 100);
    const QPoint origin = form->ResultScroll->mapToGlobal(QPoint(0, 0));
    const int w = form->ResultScroll->width(), h = form->ResultScroll->height();

    // Half of the 200 x 100 window is 100 and 50, so these sums give its centre: the middle of the
    // results area, moved 8 left and 8 down.
    form->WaitFormPosition(&window, 0);
    EXPECT_EQ(window.x() + 100, origin.x() + w / 2 - 8);
    EXPECT_EQ(window.y() + 50, origin.y() + h / 2 + 8);

    program.DeveloperMode = true;
    form->WaitFormPosition(&window, 0);
    // For developers the centre, not the right edge, lies 8 left of the area's right side, so
    // nearly half the window hangs past it. Adding the full height of 100 checks the bottom edge,
    // 8 below the area.
    EXPECT_EQ(window.x() + 100, origin.x() + w - 8);
    EXPECT_EQ(window.y() + 100, origin.y() + h + 8);

    form->WaitFormPosition(&window, 1);
    EXPECT_EQ(window.x(), origin.x() + w - 5);
    EXPECT_EQ(window.y(), origin.y() + 25);
    EXPECT_EQ(window.width(), 230);
}

TEST_F(MainCommands, WithoutASolutionViewAndFormatDoNothing)
{
    // A view window is supplied so that its staying hidden comes from the missing result, not from
    // having no window to show.
    auto* view = program.Create<QWidget>();
    view->setObjectName("ViewForm");
    outputs.view = view;
    form->ViewButClick();
    EXPECT_FALSE(view->isVisible());
    form->LayoutButtonClick();
    EXPECT_FALSE(form->LayoutPopup->isVisible());
    EXPECT_FALSE(form->ViewBut->isEnabled());
    EXPECT_FALSE(form->LayoutButton->isEnabled());
}

TEST_F(MainCommands, ViewOpensOnceASolutionExistsAndClosesOnTheNextClick)
{
    auto* view = program.Create<QWidget>();
    view->setObjectName("ViewForm");
    outputs.view = view;
    OneLayoutResult();
    form->ViewButClick();
    EXPECT_TRUE(view->isVisible());
    form->ViewButClick();
    EXPECT_FALSE(view->isVisible());
}

TEST_F(MainCommands, ShowFormatsPickTheirPieceListFormatAndRefillOnlyOnAChange)
{
    OneLayoutResult();
    program.Settings.Ini.LayoutShowFormat = 1;
    program.Settings.Ini.LayoutViewFormat = 3;
    form->MarkForm->trigger(); // already showing marks: nothing happens
    EXPECT_EQ(program.Settings.Ini.LayoutViewFormat, 3);
    form->SizeForm->trigger();
    EXPECT_EQ(program.Settings.Ini.LayoutShowFormat, 0);
    EXPECT_EQ(program.Settings.Ini.LayoutViewFormat, 7);
    form->SizeMarkForm->trigger();
    EXPECT_EQ(program.Settings.Ini.LayoutViewFormat, 4);
    // The checked entry of LayForm has the same index as LayoutViewFormat, here 4.
    EXPECT_TRUE(form->LayForm[4]->isChecked());
    EXPECT_TRUE(form->SizeMarkForm->isChecked());
    EXPECT_EQ(form->ResultGrid->cellText(4, 1), " A=400   300");
    form->SizeAllForm->trigger();
    EXPECT_EQ(program.Settings.Ini.LayoutViewFormat, 13);
    // A LayForm entry sets its own index as the format. The grid text changes from mark=size to
    // size (mark) without another run; the unmarked 300 reads the same in both.
    form->LayForm[0]->trigger();
    EXPECT_EQ(program.Settings.Ini.LayoutViewFormat, 0);
    EXPECT_EQ(form->ResultGrid->cellText(4, 1), " 400 (A)    300");
}

TEST_F(MainCommands, CallModeButtonFlipsTheEngineEntry)
{
    EXPECT_EQ(form->SolverCallMode, 0);
    form->CallModeButClick();
    EXPECT_EQ(form->SolverCallMode, 1);
    EXPECT_EQ(form->CallModeBut->text(), "1");
    form->CallModeButClick();
    EXPECT_EQ(form->CallModeBut->text(), "0");
}

TEST_F(MainCommands, RangeSwitchChangesTheSettingsStampSoTheResultTurnsStale)
{
    OneLayoutResult();
    const QString before = form->TaskStamp(true, false);
    form->srsCheck->click();
    EXPECT_TRUE(program.Settings.Opt.RangeMode);
    EXPECT_NE(form->TaskStamp(false, false), before);
    EXPECT_TRUE(form->ResultStale);
    // Switching back makes the result current again without a run, so staleness follows the
    // present settings and is not kept once set.
    form->srsCheck->click();
    EXPECT_FALSE(program.Settings.Opt.RangeMode);
    EXPECT_FALSE(form->ResultStale);
}

TEST_F(MainCommands, TablePopupSetsUpItsActionForTheFocusedTable)
{
    Pieces({{"400", "3", "", ""}});
    Stock({{"1000", "2", "", ""}});
    // The popup acts on the table that has the focus, so the focus must be set before each
    // opening.
    form->CntGrid->setFocus();
    form->GridPopupOpen();
    EXPECT_FALSE(form->ActionTblPop->isVisible());
    form->BoxGrid->setFocus();
    form->GridPopupOpen();
    EXPECT_TRUE(form->ActionTblPop->isVisible());
    EXPECT_EQ(form->ActionTblPop->text(), "Update Q'ty by Left");
    EXPECT_FALSE(form->ActionTblPop->isEnabled()); // no result
}

TEST_F(MainCommands, UpdateQuantityByLeftAsksAndCopiesTheLeftColumn)
{
    Pieces({{"400", "3", "2", ""}, {"300", "1", "0", ""}});
    dialogs.setNextAnswer(mrCancel);
    form->UpdateQuantityByLeft();
    EXPECT_EQ(form->BoxGrid->cellText(1, 1), "3");
    dialogs.setNextAnswer(mrOk);
    form->UpdateQuantityByLeft();
    EXPECT_EQ(dialogs.messages().back(), "Update \"Q'ty\" column data from \"Left\" column ?");
    EXPECT_EQ(form->BoxGrid->cellText(1, 1), "2");
    // A Left of 0 is copied like any other number, not skipped, which makes the sum 2 + 0 = 2.
    EXPECT_EQ(form->BoxGrid->cellText(1, 2), "0");
    EXPECT_EQ(form->BoxSumEd->text(), "2");
}

TEST_F(MainCommands, PiecesColumnOfTheResultsCannotBeSelected)
{
    // Column 4 holds the piece texts of a layout; its neighbour, column 3, stays selectable.
    int col = 4, row = 1;
    EXPECT_FALSE(form->ResultGrid->onSelectCell(col, row));
    col = 3;
    EXPECT_TRUE(form->ResultGrid->onSelectCell(col, row));
}

TEST_F(MainCommands, FormatMenuOpensByButtonOrAltLOnceAResultIsShown)
{
    OneLayoutResult();
    form->LayoutButtonClick();
    EXPECT_TRUE(form->LayoutPopup->isVisible());
    // Closed in between, so that the second check can pass only if Alt+L opens the menu itself.
    form->LayoutPopup->close();
    QTest::keyClick(form, Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(form->LayoutPopup->isVisible());
    form->LayoutPopup->close();
}

TEST_F(MainCommands, TestButtonWantsATestTask)
{
    program.Settings.Ini.TaskFileName = "tasks/task0.tsk";
    struct Benchmark : BenchmarkRunner {
        int runs = 0;
        void RunBenchmark() override { ++runs; }
    } benchmark;
    int& runs = benchmark.runs;
    // The form is given the address of a local object, valid only while this test body runs.
    form->Outputs.benchmark = &benchmark;
    form->TestButClick();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().front(), "Open \"Test0..\" task");
    EXPECT_EQ(runs, 0);
    program.Settings.Ini.TaskFileName = "tasks/Test01.tsk";
    form->TestButClick();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(form->TrackBut->isEnabled());
}

TEST_F(MainCommands, InputTablesTurnWhiteWhenActiveAndTakeTheirColoursWhenNot)
{
    // Called directly, so the colours follow from the argument and no other window has to take the
    // activation.
    form->FormActivate(false);
    EXPECT_EQ(form->BoxGrid->backgroundColor(), form->PieceColor);
    EXPECT_EQ(form->CntGrid->backgroundColor(), form->StockColor);
    EXPECT_EQ(form->srsGrid->backgroundColor(), form->StockColor);
    form->FormActivate(true);
    EXPECT_EQ(form->BoxGrid->backgroundColor(), QColor(Qt::white));
}

TEST_F(MainCommands, TablePopupChecksSortsAndDeletesOnTheFocusedTable)
{
    Pieces({{"300", "1", "", ""}, {"500", "2", "", ""}});
    form->BoxGrid->setFocus();
    form->GridPopupCommand(form->ChkTblPop);
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().back(), "Table contents OK");
    form->GridPopupCommand(form->SortTblPop);
    EXPECT_EQ(form->PieceRowCount, 2);
    EXPECT_NE(form->BoxGrid->cellText(0, 1), "300"); // sorted by size
    // The row to delete is taken from the cursor, so it is placed before the command.
    form->BoxGrid->moveTo(0, 1);
    form->GridPopupCommand(form->DelRowPop);
    EXPECT_EQ(form->PieceRowCount, 1);
    // With one row left the sum must equal that row's quantity, whichever row went; this shows the
    // total is renewed after a delete.
    EXPECT_EQ(form->BoxSumEd->text().toStdString(), form->BoxGrid->cellText(1, 1));
}

} // namespace
