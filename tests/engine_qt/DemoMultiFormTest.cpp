// The Multi Track window fed by a run with the multi view on.

#include "engine/qt/DemoMultiForm.h"
#include "../engine/TestBlocks.h"
#include "engine/Engine.h"
#include "engine/qt/QtEngineHost.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace engine;

TEST(DemoMultiForm, EmptyAndHiddenUntilAScanFeedsIt)
{
    TDemoMultiForm form;
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.MultiMemo->toPlainText().isEmpty());
    EXPECT_TRUE(form.MultiMemo->isReadOnly());
    EXPECT_EQ(form.Pages->tabText(0), "Memo");
    EXPECT_EQ(form.Pages->tabText(1), "Chart");
    // Asserted rather than expected, because the lines below index the legend up to element 7.
    ASSERT_EQ(form.Legend.size(), 8u);
    EXPECT_EQ(form.Legend[0]->text(), "Criter T");
    // isHidden reports the label's own state. isVisible would be false for every label here, as
    // the form has not been shown.
    EXPECT_TRUE(form.Legend[7]->isHidden());
    EXPECT_EQ(form.Drawing.size(), QSize(1600, 1200));

    // A run with the switch off leaves it so.
    QtEngineHost host;
    // The host is given the address of the form, so the form is declared first and outlives it.
    host.setMultiTrackForm(&form);
    auto eng = std::make_unique<Engine>(host);
    auto b = enginetest::groupBlock({{6000, 40, 600}}, {{1730, 12, 1}, {980, 20, 0}, {433, 24, 0}});
    b->Intensity = 0;
    eng->OptimizeGroups(*b);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.MultiMemo->toPlainText().isEmpty());
}

TEST(DemoMultiForm, ARunWithTheMultiViewShowsLinesAndChart)
{
    TDemoMultiForm form;
    QtEngineHost host;
    host.setMultiTrackForm(&form);
    auto eng = std::make_unique<Engine>(host);
    // Set before the run starts; the test above leaves it alone and expects the form to stay
    // hidden and empty.
    eng->MultiViewSwitch = true;
    auto b = enginetest::groupBlock({{6000, 40, 600}, {4000, 30, 420}},
                                    {{1730, 12, 1}, {1250, 16, 2}, {980, 20, 0}, {760, 12, 1}, {433, 24, 0}});
    // Intensity 1 gives the two levels counted below, so changing it changes the expected number
    // of column lines.
    b->Intensity = 1;
    b->IterMult = 5;
    eng->OptimizeGroups(*b);
    ASSERT_EQ(b->ErrorNumb, 0);
    // Showing a window takes effect through the event loop, so the test waits for exposure before
    // it reads the contents.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.MultiMemoLabel->text().toStdString(), MultiHeaderCaption());
    const QStringList lines = form.MultiMemo->toPlainText().split('\n');
    EXPECT_EQ(lines[0].toStdString(), MultiHeaderLine());
    // count compares whole lines, so a line that merely contains this text would not add to the
    // total.
    EXPECT_EQ(lines.count("TM\tBoxM\tBoxB\tCrit\tSec"), 2); // after each of the two levels

    // The chart is drawn: grey grid and coloured series on black.
    const QImage& drawing = form.Drawing;
    // Fixed probe points: (20, 20) must lie on a grid line and (5, 5) outside the grid. Moving the
    // chart's margins means moving these too.
    EXPECT_EQ(drawing.pixelColor(20, 20), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(drawing.pixelColor(5, 5), QColor(Qt::black));
    int red = 0;
    // Samples every second pixel in both directions, a quarter of the image. Lines are thin, so a
    // handful of red hits is enough to prove a series was drawn.
    for (int y = 0; y < drawing.height(); y += 2)
        for (int x = 0; x < drawing.width(); x += 2)
            red += drawing.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_GT(red, 10);
    // Brings the chart page to the front before its pixmap is read. A null pixmap has size (0, 0),
    // so any other size means an image was set.
    form.Pages->setCurrentIndex(1);
    ASSERT_NE(form.MultiImage->pixmap().size(), QSize(0, 0));
}
