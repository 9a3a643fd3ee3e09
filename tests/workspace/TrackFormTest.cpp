// The optimizer track window: the stages of the last run, and a chosen stage restored by
// running the optimizer again with its figures as targets.

#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "engine/Engine.h"
#include "toolkit/StringGrid.h"
#include "workspace/OptForm.h"
#include "workspace/TrackForm.h"
#include "workspace/core/NumberText.h"
#include "workspace/core/RunData.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

class TrackWindow : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        track = program.Create<TTrackForm>(program);
    }

    // A task whose search passes through several stages.
    void StagedRun()
    {
        program.Settings.Opt.PowerTrack = 4;
        program.Settings.Opt.BBEdit = "3";
        Pieces({{"430", "17", "", ""}, {"250", "19", "", ""}, {"610", "13", "", ""}, {"170", "21", "", ""}});
        Stock({{"2400", "-1", "", "7"}, {"1900", "-1", "", "5"}});
        form->RunBut->click();
        ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
        ASSERT_TRUE(form->ResultPresent);
    }

    void ClickRow(int row)
    {
        StringGrid* g = track->BinGrid;
        const QRect r = g->visualRect(g->model()->index(row - 1, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }

    TTrackForm* track = nullptr;
};

TEST_F(TrackWindow, RowsListTheStagesAndTheRestLeftAtZero)
{
    StagedRun();
    const engine::SolutionTrackState& t = form->Solver->Track;
    ASSERT_GE(t.SolutionTrackCount, 1);
    EXPECT_EQ(track->TrackFilledRows, t.SolutionTrackCount);
    EXPECT_EQ(track->TrackCurrentRow, t.SolutionTrackBest);
    EXPECT_TRUE(form->TrackBut->isEnabled());
    for (int r = 1; r <= t.SolutionTrackCount; ++r) {
        EXPECT_EQ(track->BinGrid->cellText(3, r), std::to_string(t.SolutionTrack[r].layouts));
        EXPECT_EQ(track->BinGrid->cellText(6, r), std::to_string(t.SolutionTrack[r].pieces));
    }
    for (int r = t.SolutionTrackCount + 1; r <= 10; ++r)
        for (int c = 1; c <= 8; ++c)
            EXPECT_EQ(track->BinGrid->cellText(c, r), "0") << c << "," << r;
    EXPECT_TRUE(track->TopTimeLab->text().endsWith(" sec"));
    EXPECT_FALSE(track->SecTimeLab->text().isEmpty()); // written by the engine

    track->ResetBinGrid();
    EXPECT_EQ(track->TrackFilledRows, 0);
    EXPECT_EQ(track->BinGrid->cellText(1, 1), "0");
    EXPECT_FALSE(form->TrackBut->isEnabled());
}

TEST_F(TrackWindow, ARestoredStageGivesExactlyItsListedFigures)
{
    StagedRun();
    ASSERT_GE(track->TrackFilledRows, 2);
    const int row = track->TrackCurrentRow == 1 ? 2 : 1;
    std::vector<std::string> listed;
    for (int c = 1; c <= 6; ++c)
        listed.push_back(track->BinGrid->cellText(c, row));

    track->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(track));
    ClickRow(row);
    ASSERT_EQ(track->BinGrid->curRow(), row);
    QTest::mouseClick(track->RestoreBut, Qt::LeftButton);
    EXPECT_FALSE(track->isVisible());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    ASSERT_TRUE(form->ResultPresent);
    EXPECT_EQ(track->TrackCurrentRow, row);

    const engine::ExchangeBlock& b = form->Vela->Block;
    const NumberFormat& nf = program.Number;
    EXPECT_EQ(listed[0], FloatText(b.ResUtilization / 1000.0));
    EXPECT_EQ(listed[1], FormatFixed(nf, nf.costAccuracy, double(b.ResCost) / nf.costScale));
    EXPECT_EQ(listed[2], std::to_string(b.ResLayouts));
    EXPECT_EQ(listed[3], std::to_string(b.ResCuts));
    // A stage counts the set-aside last stock and its pieces; the result lists them apart.
    const int last = b.ResLastStock > 0 ? 1 : 0;
    EXPECT_EQ(listed[4], std::to_string(b.ResStocksUsed + last));
    EXPECT_EQ(listed[5], std::to_string(b.ResPiecesCut + b.ResLastPieces));
    // The rows keep the figures of the run that filled them.
    EXPECT_EQ(track->BinGrid->cellText(3, row), listed[2]);
}

// A blade typed into the settings window while the track window is open, then a stage restored
// with the mouse: the settings window stays active (no window manager), its edit is never left,
// and the restoring run still cuts with the blade as typed.
TEST_F(TrackWindow, ARestoreCutsWithTheBladeStillInItsEdit)
{
    StagedRun();
    ASSERT_GE(track->TrackFilledRows, 2);
    const int row = track->TrackCurrentRow == 1 ? 2 : 1;
    auto* settings = program.Create<TOptForm>(program);
    track->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(track));
    settings->show();
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    auto* blade = settings->findChild<QLineEdit*>("BBEdit");
    ASSERT_EQ(blade->text(), "3");
    blade->setFocus();
    blade->selectAll();
    QTest::keyClicks(blade, "5");

    ClickRow(row);
    ASSERT_EQ(QApplication::focusWidget(), blade) << "the edit was left";
    QTest::mouseClick(track->RestoreBut, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    EXPECT_EQ(track->TrackCurrentRow, row);
    EXPECT_EQ(form->Vela->Block.GapItIt, 500);
}

// Under a comma-decimal locale (as de_DE.UTF-8 has) every listed stage still reads back as its own
// figures, so a restore can stop on it.
TEST_F(TrackWindow, StagesReadBackWholeUnderACommaDecimalLocale)
{
    testsupport::CommaDecimals comma;
    if (!comma.active())
        GTEST_SKIP() << "no comma-decimal locale can be had here";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 96.5);
    ASSERT_STREQ(probe, "96,50");

    StagedRun();
    const engine::SolutionTrackState& t = form->Solver->Track;
    ASSERT_GE(track->TrackFilledRows, 2);
    for (int r = 1; r <= track->TrackFilledRows; ++r) {
        ASSERT_TRUE(form->GetGridData(r)) << r;
        const engine::ExchangeBlock& b = form->Vela->Block;
        EXPECT_EQ(b.ResUtilization, t.SolutionTrack[r].utilization)
            << track->BinGrid->cell(1, r).toStdString();
        EXPECT_EQ(b.ResLayouts, t.SolutionTrack[r].layouts) << r;
    }
}

TEST_F(TrackWindow, TheShownStageAndEmptyRowsRunNothing)
{
    StagedRun();
    const int shown = track->TrackCurrentRow;
    ASSERT_GE(shown, 1);
    const QString util = form->UtilEd->text();
    track->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(track));
    if (track->TrackFilledRows < 10) {
        // Double-clicking an empty row leaves the window open.
        StringGrid* g = track->BinGrid;
        const QRect r = g->visualRect(g->model()->index(9, 1));
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_TRUE(track->isVisible());
    }
    ClickRow(shown);
    form->Vela->Block.ResLayouts = -1; // a run would overwrite it
    QTest::mouseClick(track->RestoreBut, Qt::LeftButton);
    EXPECT_FALSE(track->isVisible());
    EXPECT_EQ(form->Vela->Block.ResLayouts, -1);
    EXPECT_EQ(form->UtilEd->text(), util);
}

// The Track button stands the window's frame 1 above and left of the results grid's client corner,
// where its heads begin on the screen, as far as the screen lets it: at the first showing, before
// any frame is known, as at every later one. Near the screen's corner the window keeps to it.
TEST_F(TrackWindow, EveryShowingStandsAtTheResultsGridsCorner)
{
    StagedRun();
    ASSERT_TRUE(form->TrackBut->isEnabled());
    const QHeaderView* heads = form->ResultGrid->horizontalHeader();
    const QRect area = form->screen()->availableGeometry();
    // The main window moved so that the heads begin near a place of the screen; where they begin.
    const auto headsNear = [&](QPoint place) {
        form->move(form->pos() + place - heads->mapToGlobal(QPoint(0, 0)));
        QApplication::processEvents();
        return heads->mapToGlobal(QPoint(0, 0));
    };
    // The frames of three showings, each taken once it is placed (a window manager frames it late).
    const auto showings = [&](auto placed) {
        std::vector<QRect> frames;
        for (int showing = 1; showing <= 3; ++showing) {
            QTimer::singleShot(0, track, [&] {
                (void)QTest::qWaitFor([&] { return placed(track->frameGeometry()); }, 500);
                frames.push_back(track->frameGeometry());
                track->reject();
            });
            form->TrackBut->click();
        }
        return frames;
    };

    const QPoint open = headsNear(area.topLeft() + QPoint(40, 30));
    ASSERT_LT((open - area.topLeft() - QPoint(40, 30)).manhattanLength(), 10);
    std::vector<QRect> frames = showings([&](const QRect& f) { return f.topLeft() == open - QPoint(1, 1); });
    ASSERT_EQ(frames.size(), 3u);
    for (const QRect& frame : frames)
        EXPECT_EQ(frame.topLeft(), open - QPoint(1, 1));
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[2], frames[0]);

    // Too near the bottom right corner for the whole window: it stands in that corner.
    const QSize size = frames[0].size();
    ASSERT_LT(size.width(), area.width() - 60);
    ASSERT_LT(size.height(), area.height() - 60);
    const QPoint corner = headsNear(area.bottomRight() - QPoint(60, 60));
    ASSERT_TRUE(area.contains(corner));
    frames = showings([&](const QRect& f) { return f.bottomRight() == area.bottomRight(); });
    ASSERT_EQ(frames.size(), 3u);
    for (const QRect& frame : frames) {
        EXPECT_EQ(frame.size(), size);
        EXPECT_EQ(frame.bottomRight(), area.bottomRight());
    }
}

} // namespace
