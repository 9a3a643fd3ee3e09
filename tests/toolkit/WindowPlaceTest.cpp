#include "toolkit/WindowPlace.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

using toolkit::FitClient;
using toolkit::PlaceOnScreen;

// The frame a window manager puts around a window: a border of 1 and a title bar of 20.
const QMargins ManagerFrame(1, 20, 1, 1);

TEST(FitClient, TheWindowStandsInsideItsFrameAndTheFrameOnTheArea)
{
    const QRect area(0, 0, 1280, 1024);
    struct Case {
        const char* what;
        QMargins frame;
        QPoint frameAt;
        QRect client;
    };
    const Case cases[] = {
        {"title bar above the screen", ManagerFrame, {800, -20}, {801, 20, 380, 555}},
        {"fits as asked", ManagerFrame, {100, 50}, {101, 70, 380, 555}},
        {"off the right and the bottom", ManagerFrame, {1100, 900}, {899, 468, 380, 555}},
        {"no window manager", QMargins(), {800, -20}, {800, 0, 380, 555}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitClient(QSize(380, 555), c.frame, c.frameAt, area), c.client) << c.what;
    // Taller than the area: the window is made shorter so that its title bar and bottom show.
    EXPECT_EQ(FitClient(QSize(380, 1100), ManagerFrame, {0, -20}, area), QRect(1, 20, 380, 1003));
}

// Before its first showing a window has no frame yet: the title bar is kept free by estimate, and
// once the frame is there the window is placed again with it, its frame where it was asked.
TEST(PlaceOnScreen, KeepsTheTitleBarFreeBeforeTheFrameIsKnownThenPlacesTheRealFrame)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint places[] = {{40, area.top() - 20}, {-300, -200}, {area.right() - 100, area.bottom() - 100}};
    for (const QPoint& at : places) {
        QWidget window;
        window.resize(300, 200);
        ASSERT_EQ(window.frameGeometry(), window.geometry()) << "no frame before the first showing";
        PlaceOnScreen(&window, at);
        const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
        EXPECT_GE(window.geometry().top(), area.top() + title) << at.x() << "," << at.y();

        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect wanted =
            toolkit::FitFrame(window.frameGeometry().translated(at - window.frameGeometry().topLeft()), area);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == wanted; }, 1000))
            << at.x() << "," << at.y() << ": frame at " << window.frameGeometry().x() << ","
            << window.frameGeometry().y();
        EXPECT_TRUE(area.contains(window.frameGeometry()));
    }
}

// Placing a window that nothing has sized yet does not leave it at the default size of a new
// window: it takes the size that showing it gives a twin placed nowhere.
TEST(PlaceOnScreen, AWindowNotSizedYetTakesTheSizeItsShowingGivesIt)
{
    auto window = [] {
        auto w = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(w.get());
        layout->addWidget(new QLabel("A line of text"));
        layout->addWidget(new QPushButton("Close"));
        return w;
    };
    const auto twin = window(), placed = window();
    twin->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(twin.get()));
    PlaceOnScreen(placed.get(), {40, 60});
    placed->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(placed.get()));
    EXPECT_EQ(placed->size(), twin->size());
}

} // namespace
