// The main window's workbook and web page export: the "&Data" menu's entries with their dialog,
// the automatic export after a run, and the messages of a save that fails.
#include "output/ResultWorkbookExport.h"

#include "output/SeqNoForm.h"
#include "tests/workspace/MainWindowFixture.h"
#include "tests/xls/ExternalTools.h"
#include "toolkit/FileLock.h"
#include "workspace/OptForm.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Main window with the real workbook writer and the sequence form connected to it. The tests start
// exports through the Run button or the menu entries and look at the files, the dialogs shown and
// the stored file name.
class WorkbookExport : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        program.OptForm = program.Create<TOptForm>(program);
        program.SeqNoForm = program.Create<TSeqNoForm>(program);
        form->Outputs.sequence = program.SeqNoForm;
        auto* writer = new TResultWorkbookExport(program, form);
        // A fixed clock keeps the date and time written to the file the same in every run.
        writer->Now = [] { return QDateTime(QDate(2026, 12, 12), QTime(14, 50, 0)); };
        form->Outputs.workbook = writer;
        form->CreateImportControls();
        QDir(home.path).mkpath("export");
        program.Settings.Opt.PowerTrack = 1;
        // Proposed and automatic export names take their base from this one: door.tsk gives
        // door.xls and door.htm.
        program.Settings.Ini.TaskFileName = "tasks/door.tsk";
    }

    // Pieces 400 "A" x2 and 300 x1 on stock 1000 x3 at cost 5, solved by the Run button.
    void SolveSmallTask()
    {
        Pieces({{"400", "2", "", "A"}, {"300", "1", "", ""}});
        Stock({{"1000", "3", "", "5"}});
        form->RunBut->click();
    }

    fs::path File(const std::string& name) const { return fs::path(home.path.toStdString()) / name; }

    // What xlrd reads of the workbook (see tests/output/core/workbook_cells.py).
    std::string Read(const std::string& name) const
    {
        const fs::path script = testsupport::sourceDir() / "tests/output/core/workbook_cells.py";
        // Python is told to print UTF-8 so that the cell texts do not depend on the locale of the
        // machine. Both paths are quoted for the shell.
        return externaltools::Shell("PYTHONIOENCODING=utf-8 /usr/bin/python3 " +
                                    externaltools::Quote(script) + " " + externaltools::Quote(File(name)));
    }

    // Gives null when the popup has no action of that name.
    QAction* Item(const char* name) const { return form->ImportPopup->findChild<QAction*>(name); }
};

TEST_F(WorkbookExport, RunWritesTheWorkbookIntoTheLastExportFolder)
{
    // One run each: the export mode, the last export name before the run, what the export folder
    // must hold afterwards, and the name stored then. Mode 0 writes nothing and keeps the name;
    // where both kinds are written, the web page's name is the one kept.
    struct Case {
        int mode;
        const char* lastExport;
        std::vector<const char*> written;
        const char* stored;
    };
    const Case cases[] = {
        {0, "export/tempo.lay", {}, "export/tempo.lay"},
        {3, "export/tempo.lay", {"export/door.xls"}, "export/door.xls"},
        {20,
         "export/tempo.lay",
         {"export/door.xls", "export/door.htm", "export/door.files"},
         "export/door.htm"},
        {14, "export/tempo.lay", {"export/door.htm", "export/door.files"}, "export/door.htm"},
        // A last export without a folder: into the export folder.
        {13, "tempo.lay", {"export/door.xls"}, "export/door.xls"},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty folder, otherwise files of the case before would be
        // counted as written by this one.
        fs::remove_all(File("export"));
        fs::create_directory(File("export"));
        program.Settings.Ini.AutoExportMode = c.mode;
        program.Settings.Ini.ExportFileName = c.lastExport;
        SolveSmallTask();
        ASSERT_TRUE(form->ResultPresent);
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(File("export")))
            files.push_back("export/" + entry.path().filename().string());
        // A directory is listed in no fixed order, so both lists are sorted before they are
        // compared.
        std::sort(files.begin(), files.end());
        // Copied into strings first, because sorting the char pointers would order them by
        // address.
        std::vector<std::string> expected(c.written.begin(), c.written.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected) << "mode " << c.mode;
        EXPECT_EQ(program.Settings.Ini.ExportFileName, c.stored) << "mode " << c.mode;
        // The automatic export asks for no name and reports nothing when it succeeds.
        EXPECT_TRUE(dialogs.shown().empty()) << "mode " << c.mode;
    }
    // The last case had a name without a folder; its workbook must not land beside the export
    // folder.
    EXPECT_FALSE(fs::exists(File("door.xls")));
    // The solution went in: the Task sheet's totals, the used stock and the layouts.
    const std::string cells = Read("export/door.xls");
    for (const char* line : {"Task A1 |Date: |", "Task B1 | " /* date and time */, "Task A20 |SOLUTION:  |",
                             "Task B26 | ", "Task A29 |Stavrin 3.11  |", "Stocks D2 |"})
        EXPECT_NE(cells.find(line), std::string::npos) << line << "\n" << cells;
    EXPECT_NE(cells.find("Pieces A2 |A| bold"), std::string::npos) << cells;
    // The layouts as the results grid shows them.
    ASSERT_GE(form->LayoutRowCount, 1);
    // Grid row r stands in sheet row r + 1, so the first layout is looked for in A2 to F2. The
    // last two columns change places: E takes grid column 5 and F takes grid column 4.
    for (int r = 1; r <= form->LayoutRowCount; ++r)
        for (const auto& [column, grid] :
             {std::pair{'A', 0}, {'B', 1}, {'C', 2}, {'D', 3}, {'E', 5}, {'F', 4}}) {
            // The closing bar makes the whole cell text count, not just its beginning.
            const std::string line = "Layouts " + std::string(1, column) + std::to_string(r + 1) + " |" +
                                     form->ResultGrid->cellText(grid, r) + "|";
            EXPECT_NE(cells.find(line), std::string::npos) << line << "\n" << cells;
        }
}

TEST_F(WorkbookExport, MenuAsksForTheFileName)
{
    program.Settings.Ini.ExportFileName = "export/tempo.lay";
    Pieces({{"400", "2", "", "A"}});
    Stock({{"1000", "3", "", "5"}});
    struct Case {
        const char* item;
        const char* title;
        const char* filter;
        const char* ext;
        const char* proposed;
    };
    const Case cases[] = {
        {"FileSolutExcel", "Choose MS Excel file name to export task (no solution)",
         "MS Excel files (*.xls)|*.xls", "xls", "door.xls"},
        {"FileSolutHTML", "Choose HTML file name to export task (no solution)", "HTML files (*.htm)|*.htm",
         "htm", "door.htm"},
    };
    for (const Case& c : cases) {
        // Forgets the dialogs of the case before, so that exactly one is expected each time.
        dialogs.clear();
        const QString chosen = home.path + "/export/chosen." + c.ext;
        dialogs.setNextFileName(chosen);
        // Stops here if the entry is missing, as the next line would call through a null pointer.
        ASSERT_TRUE(Item(c.item)) << c.item;
        Item(c.item)->trigger();
        ASSERT_EQ(dialogs.shown().size(), 1u);
        const toolkit::ShownDialog& d = dialogs.shown()[0];
        EXPECT_EQ(d.type, toolkit::ShownDialog::SaveFile);
        EXPECT_EQ(d.text.toStdString(), c.title);
        EXPECT_EQ(d.filter.toStdString(), c.filter);
        EXPECT_EQ(d.defaultExt.toStdString(), c.ext);
        // The proposed name follows the task file, not the last export: door.xls, although
        // tempo.lay was stored. Only the folder comes from the last export.
        EXPECT_EQ(d.value.toStdString(), c.proposed);
        EXPECT_EQ(d.initialDir, home.path + "/export");
        // The dialog returned a full path, but the name is stored relative to the home folder.
        EXPECT_EQ(program.Settings.Ini.ExportFileName, std::string("export/chosen.") + c.ext);
        EXPECT_TRUE(fs::exists(File(std::string("export/chosen.") + c.ext)));
    }
    // Without a solution the Task sheet ends with the settings.
    const std::string cells = Read("export/chosen.xls");
    EXPECT_NE(cells.find("Task A21 |Stavrin 3.11  |"), std::string::npos) << cells;
    EXPECT_EQ(cells.find("SOLUTION"), std::string::npos) << cells;

    // Cancelled: nothing written, the last name kept.
    dialogs.clear();
    dialogs.setNextFileName(QString());
    Item("FileSolutExcel")->trigger();
    // The web page case ran last, so its name is the one still stored.
    EXPECT_EQ(program.Settings.Ini.ExportFileName, "export/chosen.htm");
    EXPECT_FALSE(fs::exists(File("export/door.xls")));

    // With a current solution the title says so; once the task changed it is without again.
    SolveSmallTask();
    // The current solution has to be tried first, because changing the pieces makes it out of date
    // for the second pass.
    for (bool stale : {false, true}) {
        if (stale)
            Pieces({{"400", "3", "", "A"}, {"300", "1", "", ""}});
        form->ColorResults();
        dialogs.clear();
        // Both passes save to the same file, so the second one must replace it: a workbook left
        // from the first would still contain the word SOLUTION.
        dialogs.setNextFileName(home.path + "/export/solved.xls");
        Item("FileSolutExcel")->trigger();
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text.toStdString(),
                  stale ? "Choose MS Excel file name to export task (no solution)"
                        : "Choose MS Excel file name to export task & solution");
        EXPECT_EQ(Read("export/solved.xls").find("SOLUTION") != std::string::npos, !stale);
    }
}

// The longest title the title edit takes is one character more than a cell holds once the Task
// sheet puts its blank before it: the file is written with that text cut, and a warning says what
// was left out.
TEST_F(WorkbookExport, WhatTheFileCannotHoldIsTold)
{
    program.Settings.Ini.ExportFileName = "export/tempo.lay";
    Pieces({{"400", "2", "", "A"}});
    Stock({{"1000", "3", "", "5"}});
    form->TitleEdit->setText(QString(40000, 'T'));
    // The line edit cuts the 40000 letters to its default limit of 32767. With the blank in front
    // the cell text has 32768 characters, one too many.
    ASSERT_EQ(form->TitleEdit->text().size(), 32767);
    dialogs.clear();
    dialogs.setNextFileName(home.path + "/export/long.xls");
    Item("FileSolutExcel")->trigger();
    EXPECT_EQ(dialogs.messages(),
              QStringList{"MS Excel file written without what it cannot hold:\r"
                          "1 text cut to the 32767 characters a cell holds."});
    // The first dialog is the one for the file name, the second the warning.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].kind, toolkit::DialogKind::Warning);
    EXPECT_EQ(dialogs.shown()[1].buttons, toolkit::mbOK);
    // A file with cut text still counts as written, so its name is stored.
    EXPECT_EQ(program.Settings.Ini.ExportFileName, "export/long.xls");
    EXPECT_NE(Read("export/long.xls").find("Task B2 | TTT"), std::string::npos);
}

TEST_F(WorkbookExport, FileInUseGivesTheMessageAndStaysAsItWas)
{
    for (const char* ext : {"xls", "htm"}) {
        const std::string name = std::string("export/held.") + ext;
        testsupport::writeFile(File(name), "held by another program");
        toolkit::SetExclusiveFileMode(true);
        // Declared inside the loop so that the file stays held during the export and the checks,
        // and each pass has its own lock.
        toolkit::LockedFile held;
        ASSERT_EQ(held.open(File(name).string(), toolkit::LockedFile::Mode::Read),
                  toolkit::LockedFile::Status::Ok);
        dialogs.clear();
        dialogs.setNextFileName(QString::fromStdString(File(name).string()));
        // Compared as a string, because comparing two char pointers would compare addresses.
        Item(ext == std::string("xls") ? "FileSolutExcel" : "FileSolutHTML")->trigger();
        EXPECT_EQ(dialogs.messages(), QStringList{ext == std::string("xls")
                                                      ? "MS Excel file write error,\rthe file may be in use."
                                                      : "HTML file write error,\rthe file may be in use."});
        ASSERT_EQ(dialogs.shown().size(), 2u);
        EXPECT_EQ(dialogs.shown()[1].kind, toolkit::DialogKind::Error);
        EXPECT_EQ(dialogs.shown()[1].buttons, toolkit::mbOK);
        // The failed save must neither empty the file nor leave part of a new one in it.
        EXPECT_EQ(testsupport::readFile(File(name)), "held by another program");
        // The name is kept for the next export.
        EXPECT_EQ(program.Settings.Ini.ExportFileName, name);
    }

    // The automatic export shows it too.
    program.Settings.Ini.AutoExportMode = 3;
    // The folder of this name and the base name of the task lead to export/door.xls, the file that
    // is held below.
    program.Settings.Ini.ExportFileName = "export/tempo.lay";
    testsupport::writeFile(File("export/door.xls"), "held");
    toolkit::LockedFile held;
    ASSERT_EQ(held.open(File("export/door.xls").string(), toolkit::LockedFile::Mode::Read),
              toolkit::LockedFile::Status::Ok);
    dialogs.clear();
    SolveSmallTask();
    // No file name is asked for here, so the write error is the only message of the run.
    EXPECT_EQ(dialogs.messages(), QStringList{"MS Excel file write error,\rthe file may be in use."});
    EXPECT_EQ(testsupport::readFile(File("export/door.xls")), "held");
}

TEST_F(WorkbookExport, WrongTableStopsBeforeTheDialog)
{
    program.Settings.Ini.ExportFileName = "export/tempo.lay";
    // The count "x" is not a number, which makes the pieces table invalid.
    Pieces({{"400", "x", "", "A"}});
    Stock({{"1000", "3", "", "5"}});
    // An answer is ready in case the file dialog does come up; the checks below then find a second
    // dialog or a written file.
    dialogs.setNextFileName(home.path + "/export/never.xls");
    Item("FileSolutExcel")->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].type, toolkit::ShownDialog::Message);
    EXPECT_EQ(dialogs.messages(), QStringList{"\"Pieces to Cut Out\" table data\rare not quite correct"});
    // An export stopped this early leaves the stored name alone.
    EXPECT_EQ(program.Settings.Ini.ExportFileName, "export/tempo.lay");
    EXPECT_FALSE(fs::exists(File("export/never.xls")));
    dialogs.clear(); // the file name stays unanswered
}

} // namespace
