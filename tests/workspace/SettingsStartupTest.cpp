/*
 * Runs settings start-up, saving, loading and shutdown against real files in a temporary folder
 * that STAVRIN_HOME points to. A test prepares the files, queues answers where questions are
 * expected, calls SettingsStartup on a new TProgram, then compares the messages, the settings in
 * memory and the text on disk. Answers must be queued before the call that asks, in the order of
 * its questions. The program holds stvrn.ini open after a start, so CloseSettingsFiles comes
 * before the next start on the same folder.
 */
#include "workspace/SettingsStartup.h"
#include "workspace/Program.h"

#include "toolkit/Dialogs.h"
#include "toolkit/FileLock.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <cstdlib>
#include <filesystem>

namespace {

// A program folder of its own for every test, with data files opened exclusively.
class SettingsStartupTest : public ::testing::Test {
protected:
    // The member home is built before this body runs, so its path exists when the variable is set,
    // and both switches are in place before a test body creates a TProgram.
    SettingsStartupTest()
    {
        qputenv("STAVRIN_HOME", QByteArray::fromStdString(home.path().string()));
        toolkit::SetExclusiveFileMode(true);
    }
    // This body runs before home is destroyed, so the variable stops naming the folder first. Both
    // settings outlive the fixture and would otherwise carry over into later tests.
    ~SettingsStartupTest() override
    {
        qunsetenv("STAVRIN_HOME");
        toolkit::SetExclusiveFileMode(false);
    }

    std::string iniPath() const { return (home / "stvrn.ini").string(); }
    std::string iniText() const { return testsupport::readFile(home / "stvrn.ini"); }

    testsupport::TempDir home;
};

// Works on its own copy and turns each line feed into a carriage return, so a comparison does not
// depend on which of the two a message uses. A pair of both would become two carriage returns.
QString Normalised(QString text)
{
    return text.replace('\n', '\r');
}

} // namespace

TEST_F(SettingsStartupTest, FirstStartWritesTheDefaultsAndHoldsTheIniFile)
{
    toolkit::ScriptedDialogs script;
    TProgram program;
    ASSERT_TRUE(SettingsStartup(program));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(Normalised(script.messages()[0]),
              "Initial Settings file reading error.\rLoading default settings...");
    EXPECT_EQ(iniText(), IniSettingsText(IniSettings{}));
    for (const char* folder : {"tasks", "material", "samples", "import", "export"})
        EXPECT_TRUE(std::filesystem::is_directory(home / folder)) << folder;

    // A second copy of the program finds the file in use, also after it was written again.
    EXPECT_TRUE(FileInUse("stvrn.ini"));
    EXPECT_TRUE(toolkit::IsFileLocked(iniPath()));
    // Saving rewrites a file that is already held. The lock is checked again afterwards because a
    // save that closed the file and did not take it back would let a second copy in.
    ASSERT_TRUE(SaveIniSet(program));
    EXPECT_TRUE(toolkit::IsFileLocked(iniPath()));
    CloseSettingsFiles(program);
    EXPECT_FALSE(toolkit::IsFileLocked(iniPath()));
}

TEST_F(SettingsStartupTest, AnOutOfRangeLineGivesTheDefaultsWrittenBack)
{
    // Two acceptable values stand beside one bad one, to show that the file is rejected as a
    // whole: the accuracy 3 and the task name are dropped too, not just the zero multiplier.
    IniSettings changed;
    changed.Format.SizeAccuracy = 3;
    changed.TaskFileName = "tasks/frame.tsk";
    changed.IterationMultiplier = 0; // out of range
    testsupport::writeFile(home / "stvrn.ini", IniSettingsText(changed));

    toolkit::ScriptedDialogs script;
    TProgram program;
    ASSERT_TRUE(SettingsStartup(program));
    EXPECT_EQ(script.messages().size(), 1);
    EXPECT_EQ(program.Settings.Ini, IniSettings{});
    // The derived number format must follow the defaults as well, giving 2 and not the 3 read from
    // the rejected file.
    EXPECT_EQ(program.Number.sizeAccuracy, 2);
    EXPECT_EQ(iniText(), IniSettingsText(IniSettings{}));
}

TEST_F(SettingsStartupTest, SettingsSurviveShutDownAndStartUp)
{
    IniSettings ini;
    // Needed for the optimizer settings below to be read back at the next start; the last block of
    // this test shows the result without it.
    ini.KeepCurrentSettings = true;
    ini.TaskFileName = "tasks/frame.tsk";
    // A negative accuracy selects binary fractions: -5 gives a scale of 2^5 = 32. A positive one
    // counts decimals, so the cost accuracy 3 gives 10^3 = 1000.
    ini.Format.SizeAccuracy = -5;
    ini.Format.CostAccuracy = 3;
    ini.Format.FullFractionFormat = false;
    ini.Format.ImportSeparatorCode = 4;
    ini.Format.StockColumnOrder = 2;
    ini.IterationMultiplier = 40;
    ini.MaxStackingBins = 12;
    ini.ExportFileName = "export/frame.xls";
    OptimizerSettings opt;
    opt.CostCheck = true;
    opt.PowerTrack = 8;
    opt.LthMinTrack = -2;
    opt.ReusEdit = "10-1/2";
    opt.BBEdit = "1/8";
    opt.ReusabUpDn = 40;
    opt.GripCheck = true;

    {
        toolkit::ScriptedDialogs script;
        TProgram program;
        ASSERT_TRUE(SettingsStartup(program));
        program.Settings.Ini = ini;
        // Ini was replaced as a whole after the start had already derived its values, so they are
        // applied again to bring program.Number into line.
        ApplySettings(program.Settings, program.Number);
        program.Settings.Opt = opt;
        ASSERT_TRUE(SettingsShutdown(program));
        CloseSettingsFiles(program);
    }
    {
        toolkit::ScriptedDialogs script;
        TProgram program;
        ASSERT_TRUE(SettingsStartup(program));
        EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join("|").toStdString();
        EXPECT_EQ(program.Settings.Ini, ini);
        EXPECT_EQ(program.Settings.Opt, opt);
        EXPECT_EQ(program.Number.sizeAccuracy, -5);
        EXPECT_EQ(program.Number.sizeScale, 32);
        EXPECT_EQ(program.Number.costScale, 1000);
        EXPECT_EQ(program.Number.shownInchMark, "");
        EXPECT_EQ(program.Settings.Import.ImportSeparators, ",,");
        EXPECT_EQ(program.Settings.Import.StockImportColumns, (std::array<int, 3>{2, 1, 3}));

        // Without "Keep current settings" the kept optimizer settings are not read.
        program.Settings.Ini.KeepCurrentSettings = false;
        // Opt still holds the changed values here, so the defaults found at the next start come
        // from the cleared flag, which this shutdown stores.
        ASSERT_TRUE(SettingsShutdown(program));
        CloseSettingsFiles(program);
    }
    {
        toolkit::ScriptedDialogs script;
        TProgram program;
        ASSERT_TRUE(SettingsStartup(program));
        EXPECT_EQ(program.Settings.Opt, OptimizerSettings{});
        CloseSettingsFiles(program);
    }
}

TEST_F(SettingsStartupTest, UnreadableOptimizerSettingsGiveTheDefaultsAndStayAsTheyAre)
{
    toolkit::ScriptedDialogs script;
    TProgram program;
    ASSERT_TRUE(SettingsStartup(program));
    // Drops the first-start message, so that index 0 below is the message from LoadOptSet.
    script.clear();

    OptimizerSettings bad;
    bad.PowerTrack = 7;
    std::string text = OptSettingsText(bad, nullptr);
    // Changes a single character and leaves the other lines readable, such as the power value 7.
    // If the label were not found, replace would throw std::out_of_range and the test would fail
    // here.
    text.replace(text.find("0   Reserved"), 1, "5");
    testsupport::writeFile(home / "tasks" / "t1.opt", text + "material/alu.stc\r\n");
    testsupport::writeFile(home / "import" / "mine.imo", text);

    // Differs from the 7 in the file, so the comparison below can tell a reset to defaults from a
    // partly read file or from settings left untouched.
    program.Settings.Opt.PowerTrack = 3;
    OptTaskPart task;
    // The result reports whether the file was read, not whether usable settings are present: it is
    // false although the defaults are now loaded.
    EXPECT_FALSE(LoadOptSet(program, "tasks/t1.opt", true, task));
    EXPECT_EQ(Normalised(script.messages().value(0)),
              "Optimizer Settings file reading error.\rLoading default settings...");
    EXPECT_EQ(program.Settings.Opt, OptimizerSettings{});
    EXPECT_TRUE(task.StockLists.empty());
    // One bad line: the file keeps its readable values and list names until the settings are saved.
    EXPECT_EQ(testsupport::readFile(home / "tasks" / "t1.opt"), text + "material/alu.stc\r\n");

    // A settings file chosen for import is left as it was, and so are the settings in use.
    program.Settings.Opt.PowerTrack = 3;
    program.Settings.Opt.BBEdit = "4";
    // A copy taken before the call, so a change made by the failed import would show up in the
    // comparison.
    const OptimizerSettings inUse = program.Settings.Opt;
    script.clear();
    EXPECT_FALSE(LoadOptSet(program, "import/mine.imo", false, task, true));
    EXPECT_EQ(testsupport::readFile(home / "import" / "mine.imo"), text);
    EXPECT_EQ(program.Settings.Opt, inUse);
    EXPECT_EQ(Normalised(script.messages().value(0)),
              "Optimizer Settings file reading error.\rCurrent settings are kept.");

    // A missing file is a reading error too, and gets the defaults.
    EXPECT_FALSE(LoadOptSet(program, "tasks/none.opt", true, task));
    // The call still returns false, but the file has been created along the way.
    EXPECT_TRUE(std::filesystem::exists(home / "tasks" / "none.opt"));
    CloseSettingsFiles(program);
}

TEST_F(SettingsStartupTest, StoredDataFilesAreCheckedAndLoaded)
{
    IniSettings ini;
    ini.TaskFileName = "gone/frame.tsk";
    ini.ExportFileName = "old exports/x.lay";
    testsupport::writeFile(home / "stvrn.ini", IniSettingsText(ini));
    std::filesystem::create_directories(home / "material");
    // Holds the stock file open until the test ends. The fixture's exclusive mode makes this count
    // as in use, and the folder must exist before the file can be opened in it.
    toolkit::LockedFile other;
    ASSERT_EQ(
        other.open((home / "material" / "material0.stc").string(), toolkit::LockedFile::Mode::ReadWrite),
        toolkit::LockedFile::Status::Ok);

    std::vector<std::string> loaded;
    int opened = 0;
    StoredDataLoaders loaders;
    loaders.LoadTask = [&](const std::string& name) { loaded.push_back(name); };
    loaders.LoadStock = [&](const std::string& name) { loaded.push_back(name); };
    loaders.LoadSample = [&](const std::string& name) { loaded.push_back(name); };
    // The comma expression counts the call and then returns true, which lets the start-up go on as
    // if a stock file had been chosen.
    loaders.OpenStock = [&]() { return ++opened, true; };

    toolkit::ScriptedDialogs script;
    script.setNextAnswer(toolkit::mrOk); // default task file instead
    script.setNextAnswer(toolkit::mrOk); // stock file in use: choose another
    script.setNextAnswer(toolkit::mrOk); // default export folder
    TProgram program;
    ASSERT_TRUE(SettingsStartup(program, loaders));
    const QStringList messages = script.messages();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages[0].startsWith("Data file path does not exist or drive is inactive:"));
    EXPECT_TRUE(messages[1].startsWith("File is already in use"));
    EXPECT_TRUE(Normalised(messages[1]).contains("Stock file:\r"));
    EXPECT_TRUE(messages[2].startsWith("Last export folder does not exist or drive is inactive:"));
    EXPECT_EQ(opened, 1);
    // No stock name appears, because the locked file was passed over and OpenStock was called
    // instead of LoadStock. The task and sample names are the defaults, in loading order.
    EXPECT_EQ(loaded, (std::vector<std::string>{"tasks/task0.tsk", "samples/samples0.spl"}));
    EXPECT_EQ(program.Settings.Ini.ExportFileName, "export/tempo.lay");
    EXPECT_FALSE(program.Terminated());
    CloseSettingsFiles(program);
}

// Each case raises one question and answers it with Cancel. Start-up must then return false, mark
// the program as terminated and ask nothing more, hence exactly one message.
TEST_F(SettingsStartupTest, CancelledQuestionsEndTheProgram)
{
    struct Case {
        const char* name;
        IniSettings ini;
        bool lockStock;
    };
    IniSettings missingTask;
    missingTask.TaskFileName = "gone/frame.tsk";
    IniSettings missingImport;
    missingImport.ImportFileName = "gone/list.imp";
    const Case cases[] = {
        {"missing task folder", missingTask, false},
        {"stock file in use", IniSettings{}, true},
        {"missing import folder", missingImport, false},
    };
    for (const Case& c : cases) {
        // Replaces the fixture's folder for this case, so no ini file or lock carries over from
        // the previous one. Being declared first, it is destroyed last, after the program and the
        // lock on the stock file.
        testsupport::TempDir folder;
        qputenv("STAVRIN_HOME", QByteArray::fromStdString(folder.path().string()));
        testsupport::writeFile(folder / "stvrn.ini", IniSettingsText(c.ini));
        std::filesystem::create_directories(folder / "material");
        toolkit::LockedFile other;
        if (c.lockStock)
            other.open((folder / "material" / "material0.stc").string(),
                       toolkit::LockedFile::Mode::ReadWrite);

        toolkit::ScriptedDialogs script;
        script.setNextAnswer(toolkit::mrCancel);
        TProgram program;
        EXPECT_FALSE(SettingsStartup(program)) << c.name;
        EXPECT_TRUE(program.Terminated()) << c.name;
        EXPECT_EQ(script.messages().size(), 1) << c.name;
        CloseSettingsFiles(program);
    }
}

// The build places the first-start files beside the executable, as an installer would.
TEST_F(SettingsStartupTest, TheBuildPlacesTheDefaultIniAndTheDataFoldersBesideTheProgram)
{
    const char* binary = std::getenv("STAVRIN_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    const std::filesystem::path app = std::filesystem::path(binary) / "app";
    if (!std::filesystem::exists(app / "stavrin"))
        GTEST_SKIP() << "the program is not built";
    // Read before any start, so the comparison below uses the file as the build placed it.
    const std::string placed = testsupport::readFile(app / "stvrn.ini");
    for (const char* folder : {"tasks", "material", "samples", "import", "export"})
        EXPECT_TRUE(std::filesystem::is_directory(app / folder)) << folder;

    // A fresh program folder still gets the message, and writes exactly the placed file.
    {
        toolkit::ScriptedDialogs script;
        TProgram program;
        ASSERT_TRUE(SettingsStartup(program));
        EXPECT_EQ(script.messages().size(), 1);
        CloseSettingsFiles(program);
    }
    // Equality here also lets the second start stand for one with the placed file: it runs in the
    // fixture's folder, on the text just shown to be identical.
    EXPECT_EQ(placed, iniText());

    // Started with the placed file, the program has nothing to complain about.
    toolkit::ScriptedDialogs script;
    TProgram program;
    ASSERT_TRUE(SettingsStartup(program));
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(" | ").toStdString();
    EXPECT_EQ(program.Settings.Ini, IniSettings{});
    CloseSettingsFiles(program);
}
