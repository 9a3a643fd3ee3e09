/*
 * Checks that clipboard text passes unchanged between the toolkit functions and Qt's clipboard,
 * and that a ScriptedClipboard takes over both directions until it is destroyed.
 */
#include "toolkit/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(Clipboard, TextGoesThroughTheSystemClipboard)
{
    // Tabs, a non-ASCII letter and CR LF must all survive the round trip.
    const QString text = "1200\t4\tT\u00fcr\t\r\n";
    toolkit::SetClipboardText(text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    QGuiApplication::clipboard()->setText("6000,1,");
    EXPECT_EQ(toolkit::ClipboardText(), "6000,1,");
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(toolkit::ClipboardText().isEmpty());
}

TEST(Clipboard, ScriptedClipboardStandsInWhileItLives)
{
    QGuiApplication::clipboard()->setText("system");
    {
        toolkit::ScriptedClipboard clip("scripted");
        EXPECT_EQ(toolkit::ClipboardText(), "scripted");
        toolkit::SetClipboardText("written");
        EXPECT_EQ(clip.text, "written");
        EXPECT_EQ(clip.writes, 1);
        // The write went to the script alone.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "system");
    }
    EXPECT_EQ(toolkit::ClipboardText(), "system");
}

} // namespace
