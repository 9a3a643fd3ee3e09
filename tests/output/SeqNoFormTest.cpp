/*
 * Drives the stacking window through a real main window, with the solver replaced by a function
 * that returns layouts chosen by the test. A test solves a task, opens the window with a number of
 * bins, clicks Search, and then compares the form's run data, the results grid, the bin grid and
 * the layout view. These places have to agree on one order, because the window writes the found
 * sequence into the run data the others read. Solving must come before opening, since without a
 * result the window does not appear.
 */
#include "output/SeqNoForm.h"

#include "output/ViewForm.h"
#include "tests/workspace/MainWindowFixture.h"
#include "toolkit/Help.h"
#include "workspace/UseHtmlHelp.h"
#include "workspace/core/NumberText.h"
#include "workspace/core/RunData.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <map>
#include <utility>
#include <vector>

namespace {

// A main window with the sequencing window and the layout view, and a solver that answers with
// one stock item per layout cutting the given piece lengths.
class SeqNoForm : public MainWindow {
protected:
    // The base SetUp runs first because it prepares the main window that the two output windows
    // are attached to. Until Outputs points to them, the form cannot pass results or clears on to
    // either window.
    void SetUp() override
    {
        MainWindow::SetUp();
        view = program.Create<TViewForm>(program);
        seq = program.Create<TSeqNoForm>(program);
        form->Outputs.layout = view;
        form->Outputs.sequence = seq;
    }

    // Formats a length with the program's own number settings, so the expected texts follow the
    // accuracy in use instead of fixed strings.
    std::string Size(double value) const
    {
        return FormatFixed(program.Number, program.Number.sizeAccuracy, value);
    }

    // Pieces: each length as often as the layouts cut it; stock 1000 enough for every layout.
    bool Solve(const std::vector<std::vector<int>>& layouts)
    {
        // The map merges equal lengths and sorts them, so the grid gets one row per length in
        // rising order. Chain gives 100 once, 200 twice, 300 twice and 400 once.
        std::map<int, int> counts;
        for (const auto& pieces : layouts)
            for (int length : pieces)
                ++counts[length];
        Rows pieces;
        for (const auto& [length, count] : counts)
            pieces.push_back({std::to_string(length), std::to_string(count), "", ""});
        Pieces(pieces);
        Stock({{"1000", std::to_string(layouts.size()), "", ""}});
        // The layouts are captured by value because the form keeps this function and calls it
        // later, during RunSolver.
        form->SolverOverride = SolveWith([layouts](RunData& d) {
            engine::ExchangeBlock& b = d.Block;
            std::map<int, int> group; // length -> piece group
            // Group lengths are held in hundredths, so 20000 is found again as 200. The group
            // numbers are read back from the block rather than assumed to follow the order of the
            // rows.
            for (int g = 1; g <= d.PartGrCount; ++g)
                group[b.PartGrLth[g] / 100] = g;
            // Both counters are raised before use, since the block's arrays count from 1. After
            // the loops they hold the totals that FrameResults needs: 3 stock items and 6 pieces
            // for Chain.
            int stock = 0, item = 0;
            for (const auto& pieces : layouts) {
                ++stock;
                b.StockItemGroup[stock] = 1;
                b.StockItemLayout[stock] = int16_t(stock);
                b.StockItemVariant[stock] = 1;
                b.StockItemPieces[stock] = int16_t(pieces.size());
                for (int length : pieces) {
                    ++item;
                    b.PartItemGroup[item] = int16_t(group[length]);
                    b.PartItemStock[item] = int16_t(stock);
                }
            }
            FrameResults(b, stock, item);
            b.ResUtilization = 60000;
            b.ResLayouts = b.ResLayRows = stock;
        });
        // Options and grid data have to be read before the run, as the solver function works on
        // the groups made from them. If the grid data is refused, no run starts and the caller's
        // assertion fails.
        form->GetOptSets();
        if (!form->GetGridData(0))
            return false;
        form->RunSolver(true);
        return form->ResultPresent;
    }

    // Calls the button's handler directly, then sets the bins once the window is up. Setting the
    // spin box also stores the value in the program's settings.
    void OpenSequencing(int bins)
    {
        form->SeqButtonClick();
        QApplication::processEvents();
        seq->KndBinNUpDn->setValue(bins);
    }

    // A click on a disabled button would do nothing, so that is asserted first. The assertion ends
    // only this helper; the calling test goes on, which is why tests check StackSequenceOn again
    // after a click.
    void Click(QPushButton* button)
    {
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Column "No" and the first piece of every results row.
    std::vector<std::pair<std::string, std::string>> ResultRows() const
    {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int r = 1; r <= form->LayoutRowCount; ++r) {
            // The piece text starts with one space and separates pieces by two or more. In " 200
            // 100" the gap is at 4, so three characters from position 1 give "200". With a single
            // piece nothing is found and substr runs to the end of the text.
            const std::string pieces = form->ResultGrid->cellText(4, r);
            rows.emplace_back(form->ResultGrid->cellText(0, r), pieces.substr(1, pieces.find("  ") - 1));
        }
        return rows;
    }

    // Reads from row 1, below the headings, to the first row without a layout number, so unused
    // rows at the end of the grid do not count.
    std::vector<std::pair<std::string, std::string>> BinRows() const
    {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int r = 1; r < seq->SeqNoGrid->rows() && !seq->SeqNoGrid->cell(0, r).isEmpty(); ++r)
            rows.emplace_back(seq->SeqNoGrid->cellText(0, r), seq->SeqNoGrid->cellText(1, r));
        return rows;
    }

    TViewForm* view = nullptr;
    TSeqNoForm* seq = nullptr;
};

// Neighbouring layouts share one length, so two bins suffice only for 1, 2, 3 or its reverse.
// Starting with layout 2 leaves both 200 and 300 open, and either neighbour would then need a
// third bin.
const std::vector<std::vector<int>> Chain{{200, 100}, {300, 200}, {400, 300}};

} // namespace

TEST_F(SeqNoForm, TheWindowStartsWithItsSettingsAndNothingToSwitch)
{
    EXPECT_EQ(seq->windowTitle(), "Layout Sequencing for Stacking");
    EXPECT_EQ(seq->KndBinNUpDn->value(), 5);
    EXPECT_EQ(seq->KndBinNUpDn->minimum(), 2);
    EXPECT_EQ(seq->KndBinNUpDn->maximum(), 33);
    EXPECT_EQ(seq->IgnQtyNUpDn->maximum(), 200);
    EXPECT_FALSE(seq->SearchBut->isEnabled());
    EXPECT_FALSE(seq->SwitchBut->isEnabled());
    EXPECT_EQ(seq->SeqNoGrid->cell(0, 0), " Lay#");
    EXPECT_EQ(seq->SeqNoGrid->cell(1, 0), " Piece size");
    // No result: the button shows nothing.
    form->SeqButtonClick();
    EXPECT_FALSE(seq->isVisible());
}

TEST_F(SeqNoForm, SearchShowsTheLayoutsInStackingOrderAndRestoreGoesBack)
{
    ASSERT_TRUE(Solve(Chain));
    view->show();
    OpenSequencing(2);
    ASSERT_TRUE(seq->isVisible());
    EXPECT_EQ(program.Settings.Ini.MaxStackingBins, 2);
    Click(seq->SearchBut);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    ASSERT_TRUE(seq->StackSequenceOn);

    const RunData& d = *form->Vela;
    // Both directions of Chain are valid answers. The test reads which one the search chose and
    // derives the remaining expectations from it.
    const bool forward = d.StackSequence[1] == 1;
    const std::vector<int> order = forward ? std::vector<int>{1, 2, 3} : std::vector<int>{3, 2, 1};
    for (int p = 1; p <= 3; ++p) {
        // LayoutOrder goes from position to layout and LaySeqNo from layout to position, so each
        // must undo the other. In the reversed order LayoutOrder[1] is 3 and LaySeqNo(3) is 1.
        EXPECT_EQ(d.LayoutOrder[std::size_t(p)], order[std::size_t(p - 1)]);
        EXPECT_EQ(seq->LaySeqNo(order[std::size_t(p - 1)]), p);
    }
    // A layout number beyond the result has no position and gives 0.
    EXPECT_EQ(seq->LaySeqNo(4), 0);
    using Rows2 = std::vector<std::pair<std::string, std::string>>;
    // The results grid lists the layouts in that order under their positions.
    const Rows2 listed = forward ? Rows2{{"1", Size(200)}, {"2", Size(300)}, {"3", Size(400)}}
                                 : Rows2{{"1", Size(400)}, {"2", Size(300)}, {"3", Size(200)}};
    EXPECT_EQ(ResultRows(), listed);
    // Each bin once, after the layout that completes it.
    const Rows2 bins = forward
                           ? Rows2{{"1", Size(100)}, {"2", Size(200)}, {"3", Size(300)}, {"3", Size(400)}}
                           : Rows2{{"1", Size(400)}, {"2", Size(300)}, {"3", Size(100)}, {"3", Size(200)}};
    // The first column is the position in the sequence, not the layout's own number. Forwards, 100
    // is finished after position 1, 200 after 2, and 300 and 400 both after 3, as nothing follows
    // that needs them.
    EXPECT_EQ(BinRows(), bins);
    // The view draws its bars in the same order and numbers them alike.
    ASSERT_GE(view->Drawing.rowFirstStock.size(), 4u);
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(view->Drawing.rowFirstStock[std::size_t(r)], order[std::size_t(r - 1)]);
        ASSERT_TRUE(view->Drawing.shownLayoutNumber);
        EXPECT_EQ(view->Drawing.shownLayoutNumber(order[std::size_t(r - 1)]), r);
    }

    // The button toggles between the two orders. The first click restores the solver's order but
    // keeps the found sequence, so the second click brings it back without another search.
    Click(seq->SwitchBut);
    EXPECT_FALSE(seq->StackSequenceOn);
    EXPECT_EQ(ResultRows(), (Rows2{{"1", Size(200)}, {"2", Size(300)}, {"3", Size(400)}}));
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(d.LayoutOrder[std::size_t(r)], r);
        EXPECT_EQ(view->Drawing.rowFirstStock[std::size_t(r)], r);
        EXPECT_EQ(seq->LaySeqNo(r), r);
    }
    Click(seq->SwitchBut);
    EXPECT_TRUE(seq->StackSequenceOn);
    EXPECT_EQ(d.LayoutOrder[1], order[0]);
}

TEST_F(SeqNoForm, AMouseClickOnTheSequenceButtonShowsTheWindowAndFocusesIt)
{
    ASSERT_TRUE(Solve(Chain));
    QTest::mouseClick(form->SeqButton, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(seq->isVisible());
    // Focus may sit on the window itself or on one of its controls; either is accepted.
    EXPECT_TRUE(seq->hasFocus() || seq->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(SeqNoForm, TheSameResultGivesTheSameSequenceEachTimeTheWindowIsCalledUp)
{
    // Two separate chains, layouts 1, 3, 5 and layouts 2, 4. Each can run either way and either
    // can come first, so eight orders fit two bins, and a search influenced by its previous run
    // could settle on a different one.
    const std::vector<std::vector<int>> layouts{{100, 200}, {500, 600}, {200, 300}, {600, 700}, {300, 400}};
    ASSERT_TRUE(Solve(layouts));
    std::vector<std::vector<int>> found;
    for (int i = 0; i < 3; ++i) {
        OpenSequencing(2);
        Click(seq->SearchBut);
        ASSERT_TRUE(seq->StackSequenceOn);
        std::vector<int> order;
        for (int p = 1; p <= 5; ++p)
            order.push_back(form->Vela->StackSequence[std::size_t(p)]);
        found.push_back(order);
        seq->close();
    }
    EXPECT_EQ(found[0], found[1]);
    EXPECT_EQ(found[0], found[2]);
}

TEST_F(SeqNoForm, ChangedSettingsHideTheGridAndBlockTheSwitchWhileTheReportKeepsTheSearchFigures)
{
    ASSERT_TRUE(Solve(Chain));
    OpenSequencing(2);
    Click(seq->SearchBut);
    ASSERT_TRUE(seq->SwitchBut->isEnabled());
    const QColor shown = seq->SeqNoGrid->fontColor();

    // Going from 2 to 3 bins makes the settings differ from those of the search. The grid keeps
    // its contents and is hidden by giving the text the background's colour.
    seq->KndBinNUpDn->stepBy(1);
    EXPECT_FALSE(seq->SwitchBut->isEnabled());
    EXPECT_EQ(seq->SeqNoGrid->fontColor(), seq->SeqNoGrid->backgroundColor());
    const TSeqNoForm::SequenceFigures figures = seq->ReportFigures();
    EXPECT_TRUE(figures.on);
    // The report figures describe the search that was made, so they still say 2 bins while the
    // spin box shows 3. The four entries are the bins for 100, 200, 300 and 400.
    EXPECT_EQ(figures.bins, 2);
    EXPECT_EQ(figures.ignore, 0);
    EXPECT_EQ(figures.entries.size(), 4u);

    // Returning to the searched value is enough to show the grid and enable the switch again; no
    // new search is needed.
    seq->KndBinNUpDn->stepBy(-1);
    EXPECT_TRUE(seq->SwitchBut->isEnabled());
    EXPECT_EQ(seq->SeqNoGrid->fontColor(), shown);
}

TEST_F(SeqNoForm, ClearingOrReplacingTheResultSwitchesTheSequenceOff)
{
    ASSERT_TRUE(Solve(Chain));
    // With this setting on, a sequence in force also turns on the form's ShowLayoutNumbers, which
    // clearing the results must turn off again.
    program.Settings.Ini.KeepLayNoOnSeq = true;
    OpenSequencing(2);
    Click(seq->SearchBut);
    ASSERT_TRUE(seq->StackSequenceOn);
    EXPECT_TRUE(form->ShowLayoutNumbers);

    form->ClearResults(false);
    EXPECT_FALSE(seq->StackSequenceOn);
    EXPECT_FALSE(form->ShowLayoutNumbers);
    EXPECT_FALSE(seq->SearchBut->isEnabled());
    EXPECT_FALSE(seq->SwitchBut->isEnabled());
    EXPECT_TRUE(BinRows().empty());
    EXPECT_FALSE(seq->ReportFigures().on);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(form->Vela->LayoutOrder[std::size_t(p)], p);

    // A new run shows its layouts in plain order.
    ASSERT_TRUE(Solve(Chain));
    EXPECT_TRUE(seq->SearchBut->isEnabled());
    EXPECT_FALSE(seq->StackSequenceOn);
    EXPECT_EQ(form->ResultGrid->cellText(0, 1), "1");
    // Only the first piece is compared, after the leading space, because the row goes on with the
    // layout's other piece.
    EXPECT_EQ(form->ResultGrid->cellText(4, 1).substr(1, Size(200).size()), Size(200));
}

TEST_F(SeqNoForm, ALayoutWithMoreKindsThanBinsIsReportedAtOnce)
{
    // The second layout alone needs bins for 200, 300 and 400, so no order can work with two. The
    // message names that layout, and SearchTrials stays 0 because the refusal comes before any
    // order is tried.
    ASSERT_TRUE(Solve({{100}, {200, 300, 400}, {500}}));
    OpenSequencing(2);
    // The answer has to be queued before the click, since the message box opens while the click is
    // being handled.
    dialogs.setNextAnswer(toolkit::mrOk);
    Click(seq->SearchBut);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0],
              "Different piece set in Layout No: 2\rexceeds a number of stack bins: 2");
    EXPECT_FALSE(seq->StackSequenceOn);
    EXPECT_EQ(seq->SearchTrials, 0);
}

TEST_F(SeqNoForm, NoOrderWithinTheTimeIsReportedAndThePreviousOrderStays)
{
    // Each pair of layouts shares a length, in a ring. Whichever comes first, both its lengths are
    // still needed later, and the second layout adds the third length: three bins always suffice
    // and two never do.
    ASSERT_TRUE(Solve({{100, 200}, {200, 300}, {300, 100}}));
    OpenSequencing(3);
    Click(seq->SearchBut);
    ASSERT_TRUE(seq->StackSequenceOn);
    const int16_t first = form->Vela->StackSequence[1];

    double now = 0;
    // Each reading moves the clock on by 100, so the time limit is reached after the same number
    // of trials on any machine and without waiting. The variable is captured by reference and must
    // live as long as searches are made.
    seq->Clock = [&now] { return now += 100; };
    seq->KndBinNUpDn->setValue(2);
    dialogs.setNextAnswer(toolkit::mrOk);
    Click(seq->SearchBut);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0], "No required sequence found\rfor given Max.Stacking Bins: 2");
    EXPECT_EQ(seq->SearchTrials, 51);
    // The failed search must not overwrite the sequence found with three bins.
    EXPECT_EQ(form->Vela->StackSequence[1], first);
}

TEST_F(SeqNoForm, IgnoredPieceGroupsOpenNoBin)
{
    // 100 is ordered once: with Ignore 1 the middle layout needs only the 300 bin.
    ASSERT_TRUE(Solve({{200, 300}, {100, 300, 400}, {400, 500}}));
    OpenSequencing(2);
    dialogs.setNextAnswer(toolkit::mrOk);
    // With nothing ignored, the middle layout has three kinds for two bins, so this first search
    // ends in a message.
    Click(seq->SearchBut);
    ASSERT_EQ(dialogs.messages().size(), 1);
    // Lengths ordered no more than once now take no bin: 100, 200 and 500 drop out. Only 300 and
    // 400 remain, which fits two bins, and the message count below stays at 1.
    seq->IgnQtyNUpDn->setValue(1);
    EXPECT_EQ(program.Settings.Ini.IgnorePieceQty, 1);
    Click(seq->SearchBut);
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(seq->StackSequenceOn);
    for (const auto& [layout, size] : BinRows())
        EXPECT_NE(size, Size(100));
}

TEST_F(SeqNoForm, F1OpensTheSequencingHelpPage)
{
    const QString folder = QString::fromStdString((testsupport::sourceDir() / "help").string());
    // Records the files the help would open, so no browser starts during the test.
    toolkit::ScriptedUrlOpener opener;
    TUseHTMLHelp help(folder);
    seq->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(seq));
    // The key goes to a button inside the window, which shows that F1 is answered from a control
    // and not just from the window itself.
    QTest::keyClick(seq->findChild<QPushButton*>("SearchBut"), Qt::Key_F1);
    EXPECT_EQ(opener.files(), QStringList{QDir(folder).absoluteFilePath("stvrn-8.htm")});
}

// A search that fails with other settings than the last good one leaves the window without the
// stacking order shown: the results go back to their own order with it.
TEST_F(SeqNoForm, AFailedSearchLeavesTheWindowAndTheResultsInTheSameOrder)
{
    ASSERT_TRUE(Solve({{100, 200}, {200, 300}, {300, 100}}));
    OpenSequencing(3);
    // Taken before the search, as the solver's order to which the results must return.
    const auto plain = ResultRows();
    Click(seq->SearchBut);
    ASSERT_TRUE(seq->StackSequenceOn);

    // Too few bins for a layout: refused before any trial.
    seq->KndBinNUpDn->setValue(1);
    dialogs.setNextAnswer(toolkit::mrOk);
    Click(seq->SearchBut);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_FALSE(seq->SwitchBut->isEnabled());
    EXPECT_FALSE(seq->StackSequenceOn);
    EXPECT_EQ(ResultRows(), plain);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(form->Vela->LayoutOrder[std::size_t(p)], p);

    // Back at the settings of the search, Restore shows the stacking order again in both.
    seq->KndBinNUpDn->setValue(3);
    ASSERT_TRUE(seq->SwitchBut->isEnabled());
    // The sequence from the three-bin search has survived the failed one, so this click shows it
    // without searching again.
    Click(seq->SwitchBut);
    EXPECT_TRUE(seq->StackSequenceOn);
    EXPECT_EQ(seq->SeqNoGrid->fontColor(), seq->palette().color(QPalette::WindowText));
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(form->Vela->LayoutOrder[std::size_t(p)], form->Vela->StackSequence[std::size_t(p)]);
}
