/*
 * Checks how a help request becomes an opened HTML page. While a TUseHTMLHelp object is in place,
 * help commands, F1 and the Help menu reach it through the toolkit, and it picks a page in its
 * folder by help file name and context number. Opened files are read back from the scripted opener
 * and error messages from the scripted dialogs. Some tests fill a temporary folder with chosen
 * pages, others use the repository's own help folder and fail when a page is removed there.
 */
#include "workspace/UseHtmlHelp.h"
#include "ProgramHome.h"
#include "TestSupport.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Help.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"
#include "workspace/TrackForm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString repoHelpFolder()
{
    return QString::fromStdString((testsupport::sourceDir() / "help").string());
}

// A help folder of our own with an index and the pages of the given contexts.
struct PagesFolder {
    testsupport::TempDir dir;
    QString path() const { return QString::fromStdString(dir.path().string()); }
    // Gives the absolute path whether or not the file exists, so a test can also name a page it
    // expects to be reported as missing.
    QString page(const QString& name) const { return QDir(path()).absoluteFilePath(name); }
    void write(const QString& name) const
    {
        // ASSERT_TRUE leaves only this function on failure, which is why it returns void; the
        // calling test goes on. The file is closed, and so flushed, at the end of the function.
        QFile file(page(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
    }
};

void pressF1(QWidget* window)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::keyClick(window, Qt::Key_F1);
}

} // namespace

TEST(HelpPages, NamedAfterTheHelpFile)
{
    EXPECT_EQ(toolkit::HelpIndexPage("stvrn.chm"), "stvrn.htm");
    EXPECT_EQ(toolkit::HelpTopicPage("stvrn.chm", 6), "stvrn-6.htm");
    // The folder and the extension are dropped: other/guide.chm with context 13 gives
    // guide-13.htm.
    EXPECT_EQ(toolkit::HelpTopicPage("other/guide.chm", 13), "guide-13.htm");
}

// Every context the windows use has its page, and the pages link only to pages that exist.
TEST(HelpPages, RepositoryHasAPagePerContextAndNoBrokenLinks)
{
    const QDir folder(repoHelpFolder());
    ASSERT_TRUE(folder.exists()) << repoHelpFolder().toStdString();
    EXPECT_TRUE(folder.exists("stvrn.htm"));
    for (int context : {1, 2, 3, 4, 5, 6, 8, 13})
        EXPECT_TRUE(folder.exists(toolkit::HelpTopicPage("stvrn.chm", context))) << context;
    // Captures an href that holds no #: href="stvrn-2.htm" gives stvrn-2.htm, while an href with a
    // # in it does not match and is passed over. A web address would be looked up as a file name
    // and fail.
    const QRegularExpression link("href=\"([^\"#]+)\"");
    for (const QString& name : folder.entryList({"*.htm"})) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains("<title>")) << name.toStdString();
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(folder.exists(target)) << name.toStdString() << " -> " << target.toStdString();
        }
    }
}

// Gives each test a fresh program, recorders and page folder. The members are built in this order
// and destroyed in reverse, so home exists before program is constructed and outlives it.
class HelpAccess : public ::testing::Test {
protected:
    ProgramHome home;
    TProgram program;
    toolkit::ScriptedDialogs dialogs;
    toolkit::ScriptedUrlOpener opener;
    PagesFolder pages;
};

TEST_F(HelpAccess, CommandsOpenTopicIndexOrNothing)
{
    pages.write("stvrn.htm");
    pages.write("stvrn-6.htm");
    TUseHTMLHelp help(pages.path());
    struct Case {
        unsigned command;
        intptr_t data;
        const char* page; // nullptr: nothing opens
    };
    const Case cases[] = {
        {toolkit::HELP_CONTEXT, 6, "stvrn-6.htm"}, {toolkit::HELP_CONTEXTPOPUP, 6, "stvrn-6.htm"},
        {toolkit::HELP_CONTEXT, 7, "stvrn.htm"}, // no page of its own: the index
        {toolkit::HELP_KEY, 0, "stvrn.htm"},       {0x0b, 0, "stvrn.htm"},
        {toolkit::HELP_QUIT, 0, nullptr},
    };
    for (const Case& c : cases) {
        opener.clear();
        EXPECT_TRUE(toolkit::ApplicationHelp(c.command, c.data)) << c.command;
        const QStringList expected = c.page ? QStringList{pages.page(c.page)} : QStringList{};
        EXPECT_EQ(opener.files(), expected) << c.command << " " << c.data;
    }
    EXPECT_TRUE(dialogs.shown().empty());

    // The help file is the program's setting at the time of the call.
    program.HelpFile = "other.chm";
    pages.write("other-6.htm");
    opener.clear();
    toolkit::HelpContext(6);
    EXPECT_EQ(opener.files(), QStringList{pages.page("other-6.htm")});
}

TEST_F(HelpAccess, MissingFolderOrIndexGivesAMessage)
{
    {
        TUseHTMLHelp help(pages.path() + "/absent");
        toolkit::HelpContext(6);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].startsWith("Help folder not found:\r"));
        EXPECT_EQ(dialogs.shown()[0].kind, toolkit::DialogKind::Error);
    }
    dialogs.clear();
    TUseHTMLHelp help(pages.path());
    toolkit::HelpContext(6);
    ASSERT_EQ(dialogs.messages().size(), 1);
    // Page 6 is missing, so the index is tried next; it is missing too, and the message names the
    // index and not the topic page.
    EXPECT_EQ(dialogs.messages()[0],
              "Help page not found:\r" + QDir::toNativeSeparators(pages.page("stvrn.htm")));
    EXPECT_TRUE(opener.opened().isEmpty());
}

TEST_F(HelpAccess, F1OnTheTrackWindowOpensItsPage)
{
    TUseHTMLHelp help(repoHelpFolder());
    auto* track = program.Create<TTrackForm>(program);
    pressF1(track);
    EXPECT_EQ(opener.files(), QStringList{QDir(repoHelpFolder()).absoluteFilePath("stvrn-6.htm")});

    // Gone with the help object: F1 opens nothing.
    opener.clear();
    {
        // Destroying this second object switches help off although the first one still lives: the
        // earlier object is not put back in place.
        TUseHTMLHelp other(repoHelpFolder());
    }
    QTest::keyClick(track, Qt::Key_F1);
    EXPECT_TRUE(opener.opened().isEmpty());
}

TEST_F(HelpAccess, SettingsPagesAndHelpMenuOpenTheirTopics)
{
    TUseHTMLHelp help(repoHelpFolder());
    const QDir folder(repoHelpFolder());
    auto* tasks = program.Create<TTasksForm>(program);
    program.StartupComplete = true;
    auto* opt = program.Create<TOptForm>(program);
    auto* pagesTab = opt->findChild<QTabWidget*>("SettingPages");
    ASSERT_TRUE(pagesTab);
    pressF1(opt);
    pagesTab->setCurrentIndex(1);
    QTest::keyClick(pagesTab->currentWidget(), Qt::Key_F1);
    // The opener is not cleared between the two key presses, so both files are listed in order: 13
    // for the page shown when the window opens, 5 for the one at index 1.
    EXPECT_EQ(opener.files(),
              (QStringList{folder.absoluteFilePath("stvrn-13.htm"), folder.absoluteFilePath("stvrn-5.htm")}));

    opener.clear();
    auto* item = tasks->findChild<QMenu*>("HelpPopup")->findChild<QAction*>("HelpItem");
    ASSERT_TRUE(item);
    // A disabled QAction ignores trigger(), so this check tells a disabled item from one that
    // opens the wrong page.
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(opener.files(), QStringList{folder.absoluteFilePath("stvrn-1.htm")});
}
