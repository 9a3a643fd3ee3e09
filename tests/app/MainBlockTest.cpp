#include "MainBlock.h"

#include "TestSupport.h"
#include "tests/workspace/ProgramHome.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileLock.h"
#include "workspace/DemoStatForm.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"

#include <QDir>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/resource.h>

using namespace toolkit;

namespace {

QStringList formNames(const TProgram& program)
{
    QStringList names;
    for (const auto& form : program.Forms())
        names << form->objectName();
    return names;
}

} // namespace

TEST(MainBlock, CreatesTheWindowsInOrderAndCompletesTheStartup)
{
    ProgramHome home;
    const QString before = QDir::currentPath();
    TProgram program;
    ScriptedDialogs script;
    for (int i = 0; i < 4; ++i)
        script.setNextAnswer(mrOk);
    ASSERT_TRUE(CreateForms(program));
    // A first start finds no settings file and says so once, then makes the default task and lists.
    EXPECT_EQ(
        script.messages(),
        (QStringList{"Initial Settings file reading error.\rLoading default settings...",
                     "New task created:  tasks/task0.tsk", "New Stock List created:  material/material0.stc",
                     "New Sample List created:  samples/samples0.spl"}));
    EXPECT_EQ(formNames(program),
              (QStringList{"TasksForm", "StockForm", "ViewForm", "OptForm", "MatchForm", "TrackForm",
                           "SeqNoForm", "DemoStatForm", "DemoMultiForm", "ImageReport", "AboutForm"}));
    EXPECT_TRUE(program.StartupComplete);
    EXPECT_FALSE(program.ImageReportFailed);
    EXPECT_EQ(program.TasksForm->Outputs.benchmark, program.DemoStatForm) << "the Test button's series";
    EXPECT_EQ(program.Title, "Stavrin");
    EXPECT_EQ(program.HelpFile, "stvrn.chm");
    for (const char* folder : {"tasks", "material", "samples", "import", "export"})
        EXPECT_TRUE(QDir(home.path).exists(folder)) << folder;
    EXPECT_TRUE(IsFileLocked(home.file("stvrn.ini"))) << "the running program holds its settings file";
    EXPECT_EQ(QDir::currentPath(), home.path);
    EXPECT_TRUE(program.TasksForm->Outputs.workbook) << "the task's workbook is wired";

    program.TasksForm->show();
    EXPECT_TRUE(program.TasksForm->close());
    EXPECT_FALSE(IsFileLocked(home.file("stvrn.ini")));
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_TRUE(script.allAnswered());
}

TEST(MainBlock, SecondCopyStopsAfterTheMainWindow)
{
    ProgramHome home;
    testsupport::writeFile(home.file("stvrn.ini"), "held\r\n");
    SetExclusiveFileMode(true);
    LockedFile running;
    ASSERT_EQ(running.open(home.file("stvrn.ini"), LockedFile::Mode::Read), LockedFile::Status::Ok);

    TProgram program;
    ScriptedDialogs script;
    script.setNextAnswer(mrOk);
    EXPECT_FALSE(CreateForms(program));
    EXPECT_EQ(formNames(program), QStringList{"TasksForm"});
    EXPECT_EQ(script.messages(), QStringList{"Stavrin is already running"});
    EXPECT_FALSE(program.StartupComplete);
    EXPECT_EQ(home.entries(), QStringList{"stvrn.ini"}) << "no data folder is made by the second copy";
    EXPECT_EQ(testsupport::readFile(home.file("stvrn.ini")), "held\r\n");
}

// The built program itself: it holds its settings file while it runs, and a second copy started
// meanwhile ends at its message and changes nothing.
TEST(MainBlock, TheProgramHoldsItsFolderAgainstASecondCopy)
{
    const QString exe = QString::fromStdString((testsupport::binaryDir() / "app" / "stavrin").string());
    if (!QFile::exists(exe))
        GTEST_SKIP() << "program not built";
    ProgramHome home;
    {
        // A run before leaves good settings files, so that the program starts without a message.
        TProgram earlier;
        ScriptedDialogs script;
        ASSERT_TRUE(CreateForms(earlier));
        ASSERT_TRUE(earlier.TasksForm->close());
        ASSERT_TRUE(QFile::exists(home.path + "/stvrn.ini"));
        toolkit::SetExclusiveFileMode(false);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STAVRIN_HOME", home.path);
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(exe, {});
    ASSERT_TRUE(first.waitForStarted());
    for (int i = 0; i < 600 && !IsFileLocked(home.file("stvrn.ini")); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(IsFileLocked(home.file("stvrn.ini")));
    for (const char* folder : {"tasks", "material", "samples", "import", "export"})
        EXPECT_TRUE(QDir(home.path).exists(folder)) << folder;
    // The first copy may still be replacing a settings file through a temporary file beside it:
    // take the folder once it has stayed the same for a while.
    QStringList entries = home.entries();
    for (int still = 0, i = 0; still < 6 && i < 600; ++i) {
        QThread::msleep(50);
        const QStringList now = home.entries();
        still = now == entries ? still + 1 : 0;
        entries = now;
    }
    const std::string ini = testsupport::readFile(home.file("stvrn.ini"));

    // Nobody can answer on the offscreen platform: the message is dismissed at once and logged.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(exe, {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("Stavrin is already running"));
    EXPECT_EQ(home.entries(), entries);
    EXPECT_EQ(testsupport::readFile(home.file("stvrn.ini")), ini);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}

// Under a file-size limit the program runs on: the settings write fails with its message and
// leaves no temporary file, where the limit's signal used to end the program without a word.
TEST(MainBlock, AWritePastAFileSizeLimitIsAWriteError)
{
    const QString exe = QString::fromStdString((testsupport::binaryDir() / "app" / "stavrin").string());
    if (!QFile::exists(exe))
        GTEST_SKIP() << "program not built";
    ProgramHome home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STAVRIN_HOME", home.path);
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess program;
    program.setProcessEnvironment(env);
    program.setChildProcessModifier([] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 200;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    program.start(exe, {});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray messages;
    for (int i = 0;
         i < 600 && program.state() == QProcess::Running && !messages.contains("New Sample List created");
         ++i) {
        program.waitForReadyRead(50);
        messages += program.readAllStandardError();
    }
    EXPECT_EQ(program.state(), QProcess::Running) << "ended by " << program.exitCode();
    EXPECT_TRUE(messages.contains("Initial Settings file write error")) << messages.toStdString();
    EXPECT_TRUE(messages.contains("Optimizer Settings file write error")) << messages.toStdString();
    for (const QString& name : home.entries())
        EXPECT_FALSE(name.startsWith("stvrn.")) << name.toStdString();
    for (const QString& name : QDir(home.path + "/tasks").entryList(QDir::Files))
        EXPECT_FALSE(name.contains(".opt.")) << name.toStdString();
    program.kill();
    program.waitForFinished();
}
