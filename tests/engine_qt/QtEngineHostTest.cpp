// The engine's Qt windows: what they show, Esc, and their lifetime.

#include "engine/qt/QtEngineHost.h"
#include "engine/Engine.h"
#include "engine/qt/WaitForm.h"
#include "engine/qt/WaitFormSRS.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace engine;

TEST(QtEngineHostTest, RunWindowFollowsTheEngine)
{
    // Declared before the engine, which holds on to it, so that the engine is destroyed first.
    QtEngineHost host;
    auto eng = std::make_unique<Engine>(host);
    // The switches are set before OpenProgress, which decides from them whether a window opens and
    // whether it shows the abort hint.
    eng->Options.ProgressSwitch = true;
    eng->Options.AbortSwitch = true;
    eng->Options.Intensity = 10;
    eng->OpenProgress();
    WaitForm* w = host.progressWindow(ProgressKind::Run);
    // Must stop the test on null, since w is dereferenced from here on.
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Stavrin");
    EXPECT_EQ(w->size(), QSize(272, 106));
    EXPECT_FALSE(w->WaitLab->isHidden());
    EXPECT_EQ(w->findChild<QLabel*>("CritTopLab")->text(), "0");
    EXPECT_EQ(w->findChild<QLabel*>("TimeLab")->text(), "0 sec");

    eng->Driver.StagePower = 9;
    eng->StepProgress(0);
    EXPECT_EQ(w->findChild<QProgressBar*>("MultiProgBar")->value(), 6);
    // The criterion is shown as a percentage and the time in seconds: 0.9 becomes "90" and 1500 ms
    // becomes "1.5 sec".
    eng->ShowBestStage(0.9, 1500);
    EXPECT_EQ(w->CritTopLab->text(), "90");
    EXPECT_EQ(w->TimeTopLab->text(), "1.5 sec");
    EXPECT_EQ(w->CritTopLab->palette().color(QPalette::WindowText), QColor(0, 0, 128));

    // Esc sets the abort flag and leaves the window open.
    QTest::keyClick(w, Qt::Key_Escape);
    // Esc only raises a request; the window stays until the engine closes it.
    EXPECT_TRUE(eng->Progress.AbortRequested);
    EXPECT_TRUE(w->isVisible());
    // Other keys do nothing.
    eng->Progress.AbortRequested = false;
    QTest::keyClick(w, Qt::Key_A);
    EXPECT_FALSE(eng->Progress.AbortRequested);

    // Closing removes the window from the host, so w must not be used after this line.
    eng->CloseProgress();
    EXPECT_EQ(host.progressWindow(ProgressKind::Run), nullptr);
    eng->TickProgress(); // nothing left to update
}

TEST(QtEngineHostTest, WaitLabHiddenWithoutTheAbortSwitch)
{
    QtEngineHost host;
    auto eng = std::make_unique<Engine>(host);
    eng->Options.ProgressSwitch = true;
    eng->OpenProgress();
    // isHidden tells a label hidden on its own from one that is merely inside a window not yet
    // shown.
    EXPECT_TRUE(host.progressWindow(ProgressKind::Run)->WaitLab->isHidden());
    eng->CloseProgress();
}

TEST(QtEngineHostTest, RangeScanWindowHasNoTimeLabel)
{
    QtEngineHost host;
    bool escaped = false;
    // The callback goes directly to the host, without an engine, so this checks the window's key
    // handling alone. It captures a local by reference, and the window is destroyed before that
    // local goes away.
    host.createProgress(ProgressKind::RangeScan, [&] { escaped = true; });
    // qobject_cast gives null for a window of another class, so the assertion below checks both
    // that a window exists and that it has the right type.
    auto* w = qobject_cast<WaitFormSRS*>(host.progressWindow(ProgressKind::RangeScan));
    ASSERT_NE(w, nullptr);
    ProgressView v;
    v.caption = "Stavrin - Stock Range Scan";
    // Filled on purpose: the label must stay hidden even when the view carries a text for it.
    v.timeLab = "never shown";
    host.showProgress(ProgressKind::RangeScan, v);
    EXPECT_TRUE(w->TimeLab->isHidden());
    EXPECT_EQ(w->PackProgBar->width(), 241);
    EXPECT_EQ(w->windowTitle(), "Stavrin - Stock Range Scan");
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(escaped);
    // Windows are kept per kind, so opening the range scan must not make a run window appear.
    EXPECT_EQ(host.progressWindow(ProgressKind::Run), nullptr);
    host.destroyProgress(ProgressKind::RangeScan);
    EXPECT_EQ(host.progressWindow(ProgressKind::RangeScan), nullptr);
    // Destroying a kind that has no window must do nothing.
    host.destroyProgress(ProgressKind::RangeScan);
}

TEST(QtEngineHostTest, ClockIsMonotonic)
{
    QtEngineHost host;
    const double a = host.clockMs();
    const double b = host.clockMs();
    // Two quick readings may be equal, so the check allows that and only forbids going backwards.
    EXPECT_LE(a, b);
}

TEST(QtEngineHostTest, EscReachesTheWindowWhileTheMainWindowIsDisabled)
{
    // The caller disables its main window during a run; the progress window must still take Esc.
    QWidget main;
    main.resize(800, 600);
    main.show();
    // The main window is passed to the host and declared before it, so it is still alive when the
    // host is destroyed.
    QtEngineHost host(&main);
    auto eng = std::make_unique<Engine>(host);
    eng->Options.ProgressSwitch = true;
    eng->Options.AbortSwitch = true;
    eng->OpenProgress();
    // Qt passes a widget's disabled state on to its children, and a disabled widget takes no key
    // input. Disabling after the progress window is open tests that this does not reach it.
    main.setEnabled(false);
    WaitForm* w = host.progressWindow(ProgressKind::Run);
    EXPECT_TRUE(w->isEnabled());
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(eng->Progress.AbortRequested);
    eng->CloseProgress();
    main.setEnabled(true);
}
