/*
 * Tests the layout view in two ways: alone, fed with a ready-made drawing through SolutionSource,
 * and attached to a main window that has run a task. Showing the view pulls the drawing from its
 * source, works out the bar width and how many bars fit, and paints a picture. The tests read back
 * those numbers, the state of the buttons and the colours of single pixels. Settings pass both
 * ways: a showing reads them, and the view's actions write them.
 */
#include "output/ViewForm.h"

#include "BarSolution.h"

#include "tests/workspace/MainWindowFixture.h"
#include "workspace/core/RunData.h"

#include "workspace/Program.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct ViewFixture : ::testing::Test {
    TProgram program;
    TViewForm* view = nullptr;
    void SetUp() override { view = program.Create<TViewForm>(program); }
    // The source is set before show because showing the view already draws. It captures the row
    // count by value, as it is called again at later redraws, and its true result means there is a
    // solution to draw.
    void open(int rows)
    {
        view->SolutionSource = [rows](LayoutDrawing& d) {
            d = Solution(rows);
            return true;
        };
        view->show();
        QApplication::processEvents();
    }
    // Counts exact matches only, so blended pixels at smoothed edges are left out. Tests therefore
    // ask for more than none, or for none at all, and not for a precise number.
    int pixels(const QColor& colour) const
    {
        const QImage image = view->Picture();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(ViewFixture, ShowsEveryBarOfASmallSolutionWithPagingOff)
{
    EXPECT_EQ(view->windowTitle(), "Stavrin  -  Cutting Layouts/Patterns");
    open(3);
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->ViewFirstLayout, 1);
    EXPECT_EQ(view->ViewLastLayout, 3);
    EXPECT_GE(view->ViewBarsFit, 3);
    EXPECT_GE(view->CntPix, view->MinBarWidth);
    EXPECT_LE(view->CntPix, view->MaxBarWidth);
    // All three bars are in view, so there is nowhere to page and the four paging buttons are off.
    for (QPushButton* b : {view->LeftBut, view->Minus1But, view->RightBut, view->Plus1But})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_GT(pixels(ScreenColors().kerf), 0);
    EXPECT_GT(pixels(ScreenColors().offcut), 0);
    EXPECT_GT(pixels(ScreenColors().barFill), 0);
    EXPECT_EQ(view->Picture().size(), view->Image1->size());
    // The platform may give the test window no focus at all, so a missing focus widget is
    // accepted.
    EXPECT_TRUE(view->CloseBut->hasFocus() || !QApplication::focusWidget());
}

TEST_F(ViewFixture, PagesRightByOneBarLessThanAPageAndStopsAtTheLastPage)
{
    open(40);
    // The fit includes the last bar, which may be only partly visible. A page therefore moves by
    // one less: with a fit of 10 the first bar goes from 1 to 10, and bar 10 is then seen whole.
    const int fit = view->ViewBarsFit;
    ASSERT_LT(fit, 40);
    EXPECT_TRUE(view->RightBut->isEnabled());
    EXPECT_FALSE(view->LeftBut->isEnabled());
    view->RightBut->click();
    EXPECT_EQ(view->ViewFirstLayout, fit) << "the partly visible bar becomes the first";
    EXPECT_TRUE(view->LeftBut->isEnabled());
    // The handler is called directly, so it is reached even when the button is disabled and must
    // hold the limit itself.
    for (int i = 0; i < 20; ++i)
        view->RightButClick();
    // The last page shows one bar less than the fit, so that bar 40 is whole. With a fit of 10 it
    // starts at 32 and shows 32 to 40.
    EXPECT_EQ(view->ViewFirstLayout, 40 - fit + 2);
    EXPECT_EQ(view->ViewLastLayout, 40);
    EXPECT_FALSE(view->RightBut->isEnabled());
    EXPECT_FALSE(view->Plus1But->isEnabled());
    view->Minus1But->click();
    EXPECT_EQ(view->ViewFirstLayout, 40 - fit + 1);
    // The first step returns to the last page and the second must change nothing.
    view->Plus1ButClick();
    view->Plus1ButClick();
    EXPECT_EQ(view->ViewFirstLayout, 40 - fit + 2);
    for (int i = 0; i < 20; ++i)
        view->LeftButClick();
    EXPECT_EQ(view->ViewFirstLayout, 1);
    EXPECT_FALSE(view->Minus1But->isEnabled());
    // Every showing starts at the first bar.
    view->RightButClick();
    view->close();
    view->show();
    EXPECT_EQ(view->ViewFirstLayout, 1);
}

TEST_F(ViewFixture, WidenNarrowWithinLimitsAndAutoWidth)
{
    open(40);
    const int automatic = view->CntPix;
    // One step is 6 pixels. The loops below press until the button turns off, which must happen
    // when one more step would pass the limit, not when the limit is hit exactly.
    view->WidenBut->click();
    EXPECT_EQ(view->CntPix, automatic + 6);
    while (view->WidenBut->isEnabled())
        view->WidenBut->click();
    EXPECT_LE(view->CntPix, view->MaxBarWidth);
    EXPECT_GT(view->CntPix + 6, view->MaxBarWidth);
    const int fitWide = view->ViewBarsFit;
    while (view->NarrowBut->isEnabled())
        view->NarrowBut->click();
    EXPECT_GE(view->CntPix, view->MinBarWidth);
    EXPECT_LT(view->CntPix - 6, view->MinBarWidth);
    // Narrower bars leave room for more of them, so the fit has to be worked out again with each
    // width.
    EXPECT_GT(view->ViewBarsFit, fitWide);
    view->NarrowButClick();
    EXPECT_GE(view->CntPix, view->MinBarWidth) << "a disabled step changes nothing";

    view->RightButClick();
    view->AutoWidthCheck->click(); // off
    // With automatic width off, the reset is refused and the user's chosen width stays.
    EXPECT_FALSE(view->ResetCntPix());
    view->AutoWidthCheck->click(); // on: recomputed, back to the first bar
    EXPECT_EQ(view->CntPix, automatic);
    EXPECT_EQ(view->ViewFirstLayout, 1);
    // Moves the width away from the automatic one again, so that the reset below has something to
    // undo.
    view->WidenButClick();
    // The main window's layer calls it through its seam.
    LayoutOutput& seam = *view;
    EXPECT_TRUE(seam.ResetCntPix());
    // The reset only puts 1 here as a mark; the automatic width is computed by the next redraw,
    // not by the reset.
    EXPECT_EQ(view->CntPix, 1);
    view->RedrawLayoutView(0);
    EXPECT_EQ(view->CntPix, automatic);
}

TEST_F(ViewFixture, FontStepsStopAtNineAndMinusNine)
{
    // The view already exists at this point, so the value can only arrive if the showing reads it.
    program.Settings.Ini.SavedFontSizeCorrection = 3; // read after the windows were made
    open(3);
    EXPECT_EQ(view->FontSizeCorrection, 3) << "the saved size counts from the first showing";
    // Starting from 3, six steps reach 9 and the other six must have no effect.
    for (int i = 0; i < 12; ++i)
        view->IncreaseFont->trigger();
    EXPECT_EQ(view->FontSizeCorrection, 9);
    view->SaveFont->trigger();
    EXPECT_EQ(program.Settings.Ini.SavedFontSizeCorrection, 9);
    // Eighteen steps lead from 9 to -9; the remaining twelve check the lower stop.
    for (int i = 0; i < 30; ++i)
        view->DecreaseFont->trigger();
    EXPECT_EQ(view->FontSizeCorrection, -9);
    EXPECT_EQ(LayoutFont(view->DrawOptions(false)).pointSize(), 1);
    EXPECT_GT(pixels(ScreenColors().kerf), 0) << "still draws with the smallest font";
    // The default applies to the view alone. The stored size stays at 9 until it is saved again.
    view->DefaultFont->trigger();
    EXPECT_EQ(view->FontSizeCorrection, 0);
    EXPECT_EQ(program.Settings.Ini.SavedFontSizeCorrection, 9);
}

TEST_F(ViewFixture, DisplayModesAndImageFormats)
{
    open(3);
    view->MarkDisp->trigger();
    EXPECT_EQ(program.Settings.Ini.LayoutImageFormat, 1);
    // Showing cuts rules out marks without sizes, so that item is disabled and the choice moves
    // from format 1 to 2, sizes with marks. Going back to sizes enables the item again.
    view->DisplayCuts->trigger();
    EXPECT_TRUE(view->DisplayCuts->isChecked());
    EXPECT_FALSE(view->MarkDisp->isEnabled());
    EXPECT_TRUE(view->SizeMarkDisp->isChecked()) << "marks alone give way to all";
    EXPECT_EQ(program.Settings.Ini.LayoutImageFormat, 2);
    EXPECT_TRUE(view->DrawOptions(false).displayCuts);
    view->DisplaySizes->trigger();
    EXPECT_TRUE(view->MarkDisp->isEnabled());
    EXPECT_FALSE(view->DrawOptions(false).displayCuts);
    view->SizeDisp->trigger();
    EXPECT_EQ(program.Settings.Ini.LayoutImageFormat, 0);

    // A showing checks the item of the stored format.
    view->close();
    // Changed while the view is closed, so the check mark can only come from the next showing.
    program.Settings.Ini.LayoutImageFormat = 1;
    view->show();
    EXPECT_TRUE(view->MarkDisp->isChecked());
}

TEST_F(ViewFixture, StaleSolutionShowsPastSolutionInRed)
{
    open(3);
    auto red = [this] {
        const QImage image = view->Picture();
        int n = 0;
        // Right half of the top, where no bar of a small task reaches.
        for (int y = 0; y < 30; ++y)
            for (int x = image.width() / 2; x < image.width(); ++x) {
                // Accepts a range of strong reds, because smoothed letters are not painted in one
                // exact colour.
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 180 && c.green() < 80 && c.blue() < 80;
            }
        return n;
    };
    // The same area holds no red while the solution is current, so red found later must come from
    // the notice.
    EXPECT_EQ(red(), 0);
    view->ViewStale = true;
    // Setting the flag does not paint by itself; the picture is drawn anew here.
    view->DrawLayoutsOnView(1);
    EXPECT_GT(red(), 20);
}

TEST_F(ViewFixture, NoSolutionDrawsAnEmptyPicture)
{
    view->SolutionSource = [](LayoutDrawing&) { return false; };
    view->show();
    // With a source that answers false the view still paints its background, but no bars.
    EXPECT_EQ(pixels(ScreenColors().kerf), 0);
    EXPECT_GT(pixels(ScreenColors().background), 0);
}

TEST_F(ViewFixture, AutoOpenCloseAndEsc)
{
    program.Settings.Ini.ImageAutoOpen = true;
    open(3);
    EXPECT_TRUE(view->AutoCheck->isChecked());
    view->AutoCheck->click();
    EXPECT_FALSE(program.Settings.Ini.ImageAutoOpen);
    view->CloseBut->click();
    EXPECT_FALSE(view->isVisible());
    view->show();
    // The key event is sent straight to the view, so the test does not depend on keyboard focus.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view, &esc);
    EXPECT_FALSE(view->isVisible());
    // Hidden, nothing is drawn.
    view->ViewLastLayout = -1;
    view->DrawLayoutsOnView(1);
    EXPECT_EQ(view->ViewLastLayout, -1);
}

// ---- The view opened from the main window after a real run ----

namespace {

// Attaches the view to the main window as its layout output, so that a run, a staleness change and
// the View button reach it the way they do in the program.
class ViewAfterRun : public MainWindow {
protected:
    TViewForm* view = nullptr;
    void SetUp() override
    {
        MainWindow::SetUp();
        view = program.Create<TViewForm>(program);
        form->Outputs.layout = view;
    }
    // Follows the order a run needs: options, then grid data, then the solver. It stops before the
    // solver if the grid is refused.
    bool Run()
    {
        form->GetOptSets();
        if (!form->GetGridData(0))
            return false;
        form->RunSolver(true);
        return form->ResultPresent;
    }
    int red()
    {
        const QImage image = view->Picture();
        int n = 0;
        // Right half of the top, where no bar of a small task reaches.
        for (int y = 0; y < 30; ++y)
            for (int x = image.width() / 2; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 180 && c.green() < 80 && c.blue() < 80;
            }
        return n;
    }
};

} // namespace

TEST_F(ViewAfterRun, ViewButtonShowsTheBarsOfTheResultsGridAndPastSolutionAfterAnEdit)
{
    program.Settings.Opt.PowerTrack = 1;
    Pieces({{"1200", "3", "", "A"}, {"850", "4", "", "B"}, {"410", "6", "", ""}});
    Stock({{"3000", "10", "", "5"}});
    ASSERT_TRUE(Run());
    form->ViewBut->click();
    ASSERT_TRUE(view->isVisible());
    const engine::ExchangeBlock& b = form->Vela->Block;
    EXPECT_EQ(view->Drawing.layRows, b.ResLayRows);
    EXPECT_EQ(view->Drawing.layRows, form->LayoutRowCount);
    EXPECT_EQ(view->ViewLastLayout, b.ResLayRows);
    EXPECT_EQ(view->Drawing.maxUsedStockLength, form->Vela->MaxUsedStockLength);
    EXPECT_EQ(view->Drawing.gapItIt, b.GapItIt);
    // Every piece placed is in the drawing, each on a drawn row's stock or a repeat of it.
    int placed = 0;
    for (int i = 1; i < int(view->Drawing.partItemStock.size()); ++i)
        placed += view->Drawing.partItemStock[std::size_t(i)] > 0;
    // The pieces ordered are 3, 4 and 6, so 13 entries must name a stock item; an entry of 0
    // belongs to no stock.
    EXPECT_EQ(placed, 13);
    const QImage image = view->Picture();
    int cuts = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            cuts += c == ScreenColors().cut || c == ScreenColors().lastCut;
        }
    EXPECT_GT(cuts, 0);
    EXPECT_EQ(red(), 0);

    // Editing the task turns the picture into a past solution, and back.
    form->BoxGrid->setCellText(1, 2, "5");
    // The cell is changed from code, so the test makes the follow-up calls itself.
    // ApplyResultState comes last, as it hands the state to the view.
    form->BoxTotStamp(false);
    form->ColorResults();
    form->ApplyResultState();
    EXPECT_TRUE(view->ViewStale);
    EXPECT_GT(red(), 20);
    // Putting the old quantity back is enough to make the solution current again, without a new
    // run. The state depends on what the task contains, not on the fact that it was edited.
    form->BoxGrid->setCellText(1, 2, "4");
    form->BoxTotStamp(false);
    form->ColorResults();
    form->ApplyResultState();
    EXPECT_FALSE(view->ViewStale);
    EXPECT_EQ(red(), 0);

    // The same button closes the view when it is open.
    form->ViewBut->click();
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ViewAfterRun, FirstShowingTakesTheMainWindowsWidthAndRedrawRequestsSetTheFirstRow)
{
    form->resize(900, 400);
    // Forty bars replace the small result, so that there is more than one page to move through.
    view->SolutionSource = [](LayoutDrawing& d) {
        d = Solution(40);
        return true;
    };
    view->show();
    // The first width follows the main window's frame plus 4 pixels, kept between 680 and 1608. A
    // frame of 900 would give 904.
    EXPECT_EQ(view->width(), std::clamp(form->frameGeometry().width() + 4, 680, 1608));
    EXPECT_GE(view->x(), 0);
    EXPECT_GE(view->y(), 0);

    view->RightButClick();
    const int page = view->ViewFirstLayout;
    ASSERT_GT(page, 1);
    // Row 0 means redraw where the view stands, so a change of staleness does not throw the reader
    // back to the start. Any other row becomes the first one shown.
    form->RedrawLayoutView(0); // the staleness redraw keeps the page
    EXPECT_EQ(view->ViewFirstLayout, page);
    form->RedrawLayoutView(1); // a new run starts at the first bar
    EXPECT_EQ(view->ViewFirstLayout, 1);
    EXPECT_FALSE(view->LeftBut->isEnabled());
}

TEST_F(ViewFixture, EveryControlKeepsItsWholeCaptionInANarrowWindow)
{
    open(2);
    // Asks for far less room than the controls need. However the window answers, no check box may
    // become narrower than its caption requires.
    view->resize(200, view->height());
    QApplication::processEvents();
    for (auto* check : view->findChildren<QCheckBox*>())
        EXPECT_GE(check->width(), check->sizeHint().width()) << check->text().toStdString();
}
