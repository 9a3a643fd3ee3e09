// The stock page's lists: kept in their files across runs of the program.
#include "MainWindowFixture.h"
#include "ProgramHome.h"

#include "toolkit/Clipboard.h"
#include "toolkit/Dialogs.h"
#include "toolkit/PrintSetup.h"
#include "toolkit/StringGrid.h"
#include "workspace/AboutForm.h"
#include "workspace/MatchForm.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/StockForm.h"
#include "workspace/TasksForm.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace toolkit;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The windows of one run in the program's order, the stock page before the settings start-up.
struct RunningProgram {
    RunningProgram()
    {
        program.TasksForm = program.Create<TTasksForm>(program);
        program.StockForm = program.Create<TStockForm>(program);
        program.OptForm = program.Create<TOptForm>(program);
        program.MatchForm = program.Create<TMatchForm>(program);
        program.AboutForm = program.Create<TAboutForm>(program);
    }
    TStockForm& stock() { return *program.StockForm; }

    TProgram program;
};

// Gives the rows in use as text. Grid row 0 is the heading and is skipped, and empty rows after
// RowCount are left out: with RowCount 2 the result is grid rows 1 and 2. The grid must have at
// least RowCount + 1 rows.
Rows Filled(const TStockForm::ListPage& page)
{
    const Rows all = page.Grid->toRows();
    return {all.begin() + 1, all.begin() + 1 + page.RowCount};
}

// Binary mode keeps the bytes as given, without any change of line ends. Opening empties an
// existing file, and the temporary stream is closed at the end of the statement, so the file is
// complete on return.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A first start in a fresh folder: no settings file, a new task and two new lists.
void AnswerFirstStart(ScriptedDialogs& script)
{
    // One OK for each message, in the order settings, task, stock list, sample list. The first
    // test below checks their texts; a test that reads messages by index has to skip these four or
    // clear the script first.
    for (int i = 0; i < 4; ++i)
        script.setNextAnswer(mrOk);
}

// A started program in a fresh folder with its stock page shown and active.
struct StockPage : ::testing::Test {
    // The answers are queued before the program is built, because the messages appear inside its
    // constructor. The script is cleared afterwards, so that index 0 is the first dialog of the
    // test itself. The window has to be active, as the key and focus tests rely on the keyboard
    // focus.
    void SetUp() override
    {
        ClearUnexpectedDialogs();
        AnswerFirstStart(script);
        run = std::make_unique<RunningProgram>();
        ASSERT_TRUE(run->program.StartupComplete);
        script.clear();
        QDir(home.path).mkpath("import");
        form().show();
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    }
    // The unexpected dialogs are checked last, so that one raised while the window hides or the
    // program is destroyed counts too. Unused answers fail the test as well: a question that was
    // expected did not come.
    void TearDown() override
    {
        EXPECT_TRUE(script.allAnswered()) << script.messages().join(" | ").toStdString();
        form().hide();
        run.reset();
        EXPECT_TRUE(UnexpectedDialogs().empty());
    }
    TStockForm& form() { return run->stock(); }
    // Joins the messages after the first "from" ones into one text, so a failed comparison shows
    // all of them. File dialogs are recorded in shown() but not here, so they do not shift the
    // index.
    std::string Messages(int from) { return script.messages().mid(from).join(" | ").toStdString(); }
    TTasksForm& tasks() { return *run->program.TasksForm; }
    // Walks a menu by the texts of its items, "&" included, with '>' between the levels. "&Import
    // Data>&Replace" finds "&Import Data" in the given menu, moves to its submenu and returns
    // "&Replace" from there. Every part before the last must name an item with a submenu. The
    // result is null if the last part is not found, so a caller that triggers it at once needs the
    // exact text.
    QAction* MenuItem(QMenu* menu, const QString& path)
    {
        const QStringList parts = path.split('>');
        for (int i = 0; i < parts.size(); ++i)
            for (QAction* a : menu->actions())
                if (a->text() == parts[i]) {
                    if (i + 1 == parts.size())
                        return a;
                    // The next part is looked up in the submenu. The break leaves only the inner
                    // loop, which still runs over the items of the menu just left.
                    menu = a->menu();
                    break;
                }
        return nullptr;
    }

    // Members are destroyed in reverse order: the program goes first, then the script that answers
    // its dialogs, and the folder last.
    ProgramHome home;
    ScriptedDialogs script;
    std::unique_ptr<RunningProgram> run;
};

} // namespace

// Two runs share one folder: the first fills and saves both lists, the second must show the same
// rows and write the same bytes.
TEST(StockForm, ListsEditedAndSavedComeBackWithTheNextStart)
{
    ProgramHome home;
    ClearUnexpectedDialogs();
    // Kept outside the inner block, because the first program is gone when the second run is
    // compared with them.
    std::string stockBytes, sampleBytes;
    Rows stockRows, sampleRows;
    {
        // The block ends the first run completely, so its windows and file locks are gone before
        // the second program opens the same files.
        ScriptedDialogs script;
        AnswerFirstStart(script);
        RunningProgram run;
        ASSERT_TRUE(run.program.StartupComplete);
        EXPECT_EQ(script.messages(),
                  (QStringList{"Initial Settings file reading error.\rLoading default settings...",
                               "New task created:  tasks/task0.tsk",
                               "New Stock List created:  material/material0.stc",
                               "New Sample List created:  samples/samples0.spl"}))
            << script.messages().join(" | ").toStdString();
        TStockForm& form = run.stock();
        // The cells of a stock row are Size, Avail, Copy and Cost. The second row carries a
        // negative quantity and an empty Copy cell, and both must survive the file.
        FillTable(form.Stock.Grid, form.Stock.RowCount,
                  {{"6000", "12", "3", "45.5"}, {"1200.25", "-4", "", "0"}});
        form.Stock.CommEdit->setText("offcuts of May");
        // A sample row is Size, Plan, Copy and Mark; the second one has a plan of 0 and no mark.
        FillTable(form.Sampl.Grid, form.Sampl.RowCount, {{"800", "10", "2", "A-1"}, {"350", "0", "", ""}});

        // The exit asks for both changed lists and saves them.
        script.setNextAnswer(mrYes);
        script.setNextAnswer(mrYes);
        ASSERT_TRUE(run.program.TasksForm->FormCloseActions());
        // The first four messages belong to the first start, so the exit's questions begin at
        // index 4.
        EXPECT_EQ(script.messages().mid(4),
                  (QStringList{"Save current Stock List state\rin:  material/material0.stc ?",
                               "Save current Sample List\rin:  samples/samples0.spl ?"}))
            << script.messages().join(" | ").toStdString();
        // Read after the exit, so that any change the saving makes to the cells is part of what
        // the next start has to show.
        stockRows = Filled(form.Stock);
        sampleRows = Filled(form.Sampl);
        stockBytes = testsupport::readFile(home.file("material/material0.stc"));
        sampleBytes = testsupport::readFile(home.file("samples/samples0.spl"));
    }
    ASSERT_FALSE(stockBytes.empty());

    ScriptedDialogs script;
    RunningProgram run;
    ASSERT_TRUE(run.program.StartupComplete);
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(" | ").toStdString();
    TStockForm& form = run.stock();
    EXPECT_EQ(Filled(form.Stock), stockRows);
    EXPECT_EQ(Filled(form.Sampl), sampleRows);
    // The comment comes back with a blank in front: "offcuts of May" is shown as " offcuts of
    // May".
    EXPECT_EQ(form.Stock.CommEdit->text(), " offcuts of May");
    EXPECT_EQ(form.Stock.FileEdit->text(), "material/material0.stc");
    // The files stay held: another holder finds them in use.
    EXPECT_TRUE(IsFileLocked(home.file("material/material0.stc")));

    // Unchanged, nothing is written; saved again, the bytes are the same.
    ASSERT_TRUE(form.SaveStock(true, true));
    // With both flags false the list is written without a question even though nothing changed,
    // which is what makes the comparison of the bytes meaningful. The call before it, with both
    // flags true, had nothing to ask or write.
    ASSERT_TRUE(form.SaveStock(false, false));
    ASSERT_TRUE(form.SaveSampl(false, false));
    EXPECT_EQ(testsupport::readFile(home.file("material/material0.stc")), stockBytes);
    EXPECT_EQ(testsupport::readFile(home.file("samples/samples0.spl")), sampleBytes);
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(" | ").toStdString();
}

TEST(StockForm, ABrokenListFileIsReportedAndLeftAsItWas)
{
    ProgramHome home;
    ClearUnexpectedDialogs();
    {
        ScriptedDialogs script;
        AnswerFirstStart(script);
        RunningProgram run;
        // A complete first run leaves a settings file and both lists behind, so each later start
        // has only the broken stock file to report.
        ASSERT_TRUE(run.program.TasksForm->FormCloseActions());
    }
    const std::string good = testsupport::readFile(home.file("material/material0.stc"));
    // The first damage cuts the file before its middle at a multiple of 4 bytes: a size of 100 is
    // halved to 50, rounded down to 48 and reduced to 44. The file needs at least 8 bytes, as a
    // smaller size would wrap below zero and keep everything. The second damage is 40 equal bytes
    // in place of the whole file.
    const std::string broken[] = {good.substr(0, good.size() / 2 / 4 * 4 - 4), std::string(40, '\x5a')};
    for (const std::string& bytes : broken) {
        WriteFile(home.file("material/material0.stc"), bytes);
        ScriptedDialogs script;
        script.setNextAnswer(mrOk);
        // The program lives for one pass only, so its hold on the file is gone before the next
        // pass writes the other damage.
        RunningProgram run;
        ASSERT_TRUE(run.program.StartupComplete);
        EXPECT_EQ(script.messages(), QStringList{"Stock file access error."});
        // A file that breaks off gives an empty list, not the rows read up to the break.
        EXPECT_EQ(run.stock().Stock.RowCount, 0);
        // The exit finds nothing changed and writes nothing over the file.
        ASSERT_TRUE(run.program.TasksForm->FormCloseActions());
        EXPECT_EQ(testsupport::readFile(home.file("material/material0.stc")), bytes);
    }
}

// The mark that the list has changed may be cleared only by a write that succeeded. Otherwise the
// edits would be skipped by the next save that writes changes only.
TEST(StockForm, AFailedSaveReportsAndKeepsTheListChanged)
{
    ProgramHome home;
    ClearUnexpectedDialogs();
    ScriptedDialogs script;
    AnswerFirstStart(script);
    RunningProgram run;
    ASSERT_TRUE(run.program.StartupComplete);
    TStockForm& form = run.stock();
    FillTable(form.Stock.Grid, form.Stock.RowCount, {{"6000", "12", "", "45"}});
    // A folder that does not exist cannot take the file.
    run.program.Settings.Ini.StockFileName = "gone/list.stc";
    script.setNextAnswer(mrOk);
    // The name in the settings decides where the list is written, so replacing it is enough to
    // send the save to the missing folder. The list itself is not touched.
    EXPECT_FALSE(form.SaveStock(true, false));
    EXPECT_EQ(script.messages().last(), "Stock file write error");
    // Still changed: the next save with only-if-changed tries again.
    run.program.Settings.Ini.StockFileName = "material/material0.stc";
    ASSERT_TRUE(form.SaveStock(true, false));
    EXPECT_TRUE(form.SaveStock(true, true)); // now unchanged: no question
    EXPECT_TRUE(script.allAnswered());
}

// Coarser decimals can make different rows equal, and equal rows are then joined into one with
// their quantities added.
TEST(StockForm, FormatApplyConvertsAndMergesTheLists)
{
    ProgramHome home;
    ClearUnexpectedDialogs();
    ScriptedDialogs script;
    AnswerFirstStart(script);
    RunningProgram run;
    ASSERT_TRUE(run.program.StartupComplete);
    TStockForm& form = run.stock();
    FillTable(form.Stock.Grid, form.Stock.RowCount,
              {{"6000.4", "1", "", "5.24"}, {"6000.2", "2", "1", "5.2"}, {"3000", "1", "", "7"}});
    FillTable(form.Sampl.Grid, form.Sampl.RowCount, {{"800.4", "1", "", "A"}, {"800", "2", "", "A"}});

    TOptForm& opt = *run.program.OptForm;
    // Sizes get no decimals and costs one. This is what makes 6000.4 equal to 6000.2, and a cost
    // of 5.24 equal to 5.2.
    opt.DecimUpDn->setValue(0);
    opt.CostDecimUpDn->setValue(1);
    script.clear();
    script.setNextAnswer(mrOk);
    script.setNextAnswer(mrOk);
    opt.ApplyButton->click();
    ASSERT_EQ(run.program.Settings.Ini.Format.SizeAccuracy, 0);
    // The first two rows both become 6000 at 5.2, so Avail is 1 + 2 = 3 and Copy is the 1 that one
    // of them held. The 3000 row has no partner and stays.
    EXPECT_EQ(Filled(form.Stock), (Rows{{"6000", "3", "1", "5.2"}, {"3000", "1", "", "7"}}));
    // 800.4 becomes 800 and the marks are both "A", so the plans 1 and 2 add up to 3.
    EXPECT_EQ(Filled(form.Sampl), (Rows{{"800", "3", "", "A"}}));
}

TEST_F(StockPage, ImportAndPasteKeepTheListsOwnLimits)
{
    TStockForm& f = form();
    // A negative plan and the limit of 100000 itself are accepted; 100001 is one too many. Reading
    // ends at that line, so the valid "700 1 Y" below it is dropped too. The reported row is 3
    // because the heading is not counted.
    testsupport::writeFile(home.file("import/samples.imp"),
                           "Size Plan Mark\r\n800 -3 Door\r\n350.5 100000\r\n900 100001 X\r\n700 1 Y\r\n");
    // Set to values other than 0, so that the reset by a replacing import can be seen.
    f.Sampl.WriteOffCount = 2;
    f.OffcutReturnCount = 1;
    // Chosen in the file menu's "&Import Data > &Replace".
    script.setNextFileName(home.path + "/import/samples.imp");
    script.setNextAnswer(mrOk);
    MenuItem(f.Sampl.FileMenu, "&Import Data>&Replace")->trigger();
    EXPECT_EQ(script.shown().at(0).text, "Choose file to import Piece Samples Reference List");
    EXPECT_EQ(script.shown().at(0).defaultExt, "imp");
    // The dialog returned a full path; the settings keep it relative to the program folder.
    EXPECT_EQ(run->program.Settings.Ini.ImportFileName, "import/samples.imp");
    EXPECT_EQ(script.messages().last(), "Sample quantity exceeds \rprogram limit:  100000\r"
                                        "See sample file (list) line/row # 3.\r"
                                        "All lines/rows below are omited.");
    EXPECT_EQ(Filled(f.Sampl), (Rows{{"800", "-3", "", "Door"}, {"350.5", "100000", "", ""}}));
    EXPECT_EQ(f.Sampl.WriteOffCount, 0);
    EXPECT_EQ(f.OffcutReturnCount, 0);

    // Appending keeps the rows and their Copy cells; past the task tables' limits.
    f.Sampl.Grid->setCell(ListCopyCol, 1, "2");
    std::string many = "Size Qty\n";
    // Sizes 1001 to 2001 all differ from each other and from the two rows present, so 2 + 1001
    // rows make the 1003 expected below.
    for (int i = 1; i <= 1001; ++i)
        many += std::to_string(1000 + i) + " 5000\n";
    testsupport::writeFile(home.file("import/many.imp"), many);
    // The last argument chooses between replacing and appending; false keeps the rows that are
    // there.
    EXPECT_TRUE(f.ImportSamples("import/many.imp",
                                ListFormatOf(run->program.Settings.Ini.Format, ListKind::SampleList), false));
    EXPECT_EQ(f.Sampl.RowCount, 1003);
    EXPECT_EQ(Filled(f.Sampl)[0], (std::vector<std::string>{"800", "-3", "2", "Door"}));

    // The stock list from the clipboard through its log; a size of 0 stops it at that line.
    ScriptedClipboard clipboard(
        "Size\tAvail\tCost\r\n6000\t-7\t12.5\r\n4000\t2\r\n0\t1\t1\r\n5000\t1\t1\r\n");
    // Two answers: one for the question before the list is replaced, one for the report of the bad
    // line.
    script.setNextAnswer(mrOk);
    script.setNextAnswer(mrOk);
    f.PasteStocks(true);
    // Starts at 1 to skip the limit message of the sample import; the long import after it gave
    // none.
    EXPECT_EQ(Messages(1),
              (QStringList{"Are you sure to replace current\rStock Material Inventory List data\r"
                           "by the current Clipboard contents ?",
                           "Stock lengths must be positive.\rSee stock file (list) line/row # 3.\r"
                           "All lines/rows below are omited."}
                   .join(" | ")
                   .toStdString()));
    // The log holds the clipboard text unchanged, including the lines that the list did not take.
    EXPECT_EQ(testsupport::readFile(home.file("import/PasteMaterialsLog.ims")), clipboard.text.toStdString());
    // The second line has no cost and gets "0". The clipboard has no Copy column, so those cells
    // stay empty. The 0 size ends the reading, and the 5000 after it is left out.
    EXPECT_EQ(Filled(f.Stock), (Rows{{"6000", "-7", "", "12.5"}, {"4000", "2", "", "0"}}));

    // Cancelled, nothing changes; an empty clipboard is told.
    clipboard.text = "7000\t1\r\n";
    script.setNextAnswer(mrCancel);
    f.PasteStocks(false);
    // Only blanks count as no text. The message comes in place of the question, so one answer is
    // enough.
    clipboard.text = "  ";
    script.setNextAnswer(mrOk);
    f.PasteStocks(false);
    EXPECT_EQ(Messages(3), (QStringList{"Are you sure to append current\rClipboard contents to the current\r"
                                        "Stock Material Inventory List ?",
                                        "There is no text data on the Clipboard"}
                                .join(" | ")
                                .toStdString()));
    // Neither the cancelled paste nor the empty one added a row to the two from before.
    EXPECT_EQ(f.Stock.RowCount, 2);
}

// A list file that cannot be opened or read is reported as its first line, through the line
// reporter, and the list stays as it was.
TEST_F(StockPage, AnUnreadableImportFileIsReportedAsItsFirstLine)
{
    TStockForm& f = form();
    testsupport::writeFile(home.file("import/good.imp"), "Size Qty\r\n800 3\r\n900 1\r\n");
    // A folder with the name of an import file exists but cannot be read as one, while "none.imp"
    // does not exist at all. The two cases thus fail in different ways.
    QDir(home.path).mkpath("import/folder.imp");
    const ListImportFormat format = ListFormatOf(run->program.Settings.Ini.Format, ListKind::SampleList);
    struct Case {
        TStockForm::ListPage* page;
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {&f.Stock, "import/none.imp",
         "Stock material import file format or reading error.\rSee stock file (list) line/row # 1.\r"
         "All lines/rows below are omited."},
        {&f.Sampl, "import/folder.imp",
         "Piece samples import file format or reading error.\rSee sample file (list) line/row # 1.\r"
         "All lines/rows below are omited."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const bool stock = c.page == &f.Stock;
        // A good import first puts two rows in the list, so that a failed one which emptied or
        // changed it would show.
        ASSERT_TRUE(stock ? f.ImportStocks("import/good.imp", format, true)
                          : f.ImportSamples("import/good.imp", format, true));
        const Rows rows = Filled(*c.page);
        ASSERT_EQ(rows.size(), 2u);
        // A replacing import that reads rows sets this to 0; one that reads nothing must leave the
        // 2 alone.
        c.page->WriteOffCount = 2;
        script.clear();
        script.setNextAnswer(mrOk);
        const std::string colour = c.page->Grid->backgroundColor().name().toStdString();
        // Created after the good import, so that it holds only the colour changes of the failing
        // one.
        BackgroundLog log(c.page->Grid);
        EXPECT_FALSE(stock ? f.ImportStocks(c.file, format, true) : f.ImportSamples(c.file, format, true));
        EXPECT_EQ(Messages(0), c.message);
        EXPECT_EQ(c.page->Grid->curRow(), 3);
        // The grid takes the colour for invalid cells and then returns to the one it had before.
        EXPECT_EQ(log.colours,
                  (std::vector<std::string>{tasks().InvalidCellColor.name().toStdString(), colour}));
        EXPECT_EQ(Filled(*c.page), rows);
        EXPECT_EQ(c.page->WriteOffCount, 2) << "nothing was read";
    }
}

// "Open with Matches" on a task whose matching lists are the ones the page shows: the page lets go
// of each file before it is tested, so both load again without a word.
TEST_F(StockPage, OpenWithMatchesTakesTheListsThePageHolds)
{
    TTasksForm& t = tasks();
    // The task window reaches the lists through this pointer, which the test sets itself.
    t.Outputs.stockLists = &form();
    TStockForm& f = form();
    TMatchForm& match = *run->program.MatchForm;
    match.SetMatches({"material/material0.stc"}, {"samples/samples0.spl"});
    // The matching names have to be in the task file before that file is opened again, so the save
    // is forced and asks nothing.
    ASSERT_TRUE(t.SaveTask(false, false));
    // Changed after the task was saved, so that opening has an edited stock list to ask about. The
    // row must reach the file before the list is loaded again.
    FillTable(f.Stock.Grid, f.Stock.RowCount, {{"6000", "12", "", "45"}});
    script.setNextFileName(home.path + "/tasks/task0.tsk");
    script.setNextAnswer(mrYes); // the changed stock list is saved first
    MenuItem(t.TaskPopup, "Open &with Matches")->trigger();
    // This is the whole text of the messages: no complaint about a list that cannot be opened may
    // follow the question.
    EXPECT_EQ(Messages(0), "Save current Stock List state\rin:  material/material0.stc ?");
    EXPECT_EQ(Filled(f.Stock), (Rows{{"6000", "12", "", "45"}}));
    EXPECT_EQ(f.Stock.FileEdit->text(), "material/material0.stc");
    EXPECT_TRUE(IsFileLocked(home.file("material/material0.stc")));
    EXPECT_TRUE(IsFileLocked(home.file("samples/samples0.spl")));

    // A first match that is not there is told; the list shown stays, its file held again.
    match.SetMatches({"material/none.stc"}, {"samples/samples0.spl"});
    ASSERT_TRUE(t.SaveTask(false, false));
    script.clear();
    script.setNextFileName(home.path + "/tasks/task0.tsk");
    script.setNextAnswer(mrOk);
    MenuItem(t.TaskPopup, "Open &with Matches")->trigger();
    EXPECT_EQ(Messages(0), "Can't open matching Stock file:\rmaterial/none.stc");
    // The failed match must not become the current name, or the next save would write the list
    // shown into another file.
    EXPECT_EQ(run->program.Settings.Ini.StockFileName, "material/material0.stc");
    EXPECT_EQ(Filled(f.Stock), (Rows{{"6000", "12", "", "45"}}));
    EXPECT_TRUE(IsFileLocked(home.file("material/material0.stc")));
}

// The list's Open dialog takes the name of a list that does not exist yet and makes that list.
TEST_F(StockPage, TheOpenDialogMakesTheListOfANewName)
{
    TStockForm& f = form();
    struct Case {
        TStockForm::ListPage* page;
        const char* typed;
        const char* title;
        const char* created;
        const char* file;
    };
    // The names are typed without an ending, and each list adds its own: "oak" becomes "oak.stc"
    // and "doors" becomes "doors.spl".
    const Case cases[] = {
        {&f.Stock, "/material/oak", "Choose Stock List to load,  or enter a new Stock List name",
         "New Stock List created:  material/oak.stc", "material/oak.stc"},
        {&f.Sampl, "/samples/doors", "Choose Sample List to load,  or enter a new List name",
         "New Sample List created:  samples/doors.spl", "samples/doors.spl"},
    };
    for (const Case& c : cases) {
        script.clear();
        script.setNextFileName(home.path + c.typed);
        script.setNextAnswer(mrOk);
        MenuItem(c.page->FileMenu, "&Open...")->trigger();
        ASSERT_FALSE(script.shown().empty());
        // The file dialog is the first one shown; the message about the new list comes after it.
        const ShownDialog& open = script.shown().front();
        EXPECT_EQ(open.text, c.title);
        EXPECT_FALSE(open.mustExist) << c.file << ": the dialog takes names of lists that do not exist yet";
        EXPECT_EQ(Messages(0), c.created);
        EXPECT_EQ(c.page->FileEdit->text(), c.file);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(home.file(c.file))));
        EXPECT_TRUE(IsFileLocked(home.file(c.file)));
    }
    // The new names also become the current ones in the settings, each under its own kind of list.
    EXPECT_EQ(run->program.Settings.Ini.StockFileName, "material/oak.stc");
    EXPECT_EQ(run->program.Settings.Ini.SampleFileName, "samples/doors.spl");
}

TEST_F(StockPage, CopyAddsTheCopyQuantitiesToTheTask)
{
    TStockForm& f = form();
    TTasksForm& t = tasks();
    // The first size is written with decimals and the second row has a quantity of -1; both matter
    // for how the copies are added.
    FillTable(t.CntGrid, t.StockRowCount, {{"1200.00", "2", "", "0"}, {"6000", "-1", "", "5"}});
    FillTable(f.Stock.Grid, f.Stock.RowCount,
              {{"1200", "5", "3", "0"}, {"6000", "5", "4", "5"}, {"3000", "1", "", "1"}});
    script.setNextAnswer(mrOk);
    f.StkCopBut->click();
    EXPECT_EQ(script.messages(),
              QStringList{"Add to Task page all Stock items\rspecified in a \"Copy\" column ?"});
    // "1200" does not match "1200.00" as text, so its 3 copies form a new row. The 6000 row
    // matches, and its -1 stays -1 rather than becoming 3. The 3000 row has an empty Copy cell and
    // is not transferred.
    Rows task = t.CntGrid->toRows();
    EXPECT_EQ(Rows(task.begin() + 1, task.begin() + 1 + t.StockRowCount),
              (Rows{{"1200", "2", "", "0"}, {"6000", "-1", "", "5"}, {"1200", "3", "", "0"}}))
        << "sizes are matched as written, then the table shows them at its accuracy";

    // The samples tab: nothing marked to copy.
    f.Pages->setCurrentIndex(1);
    // The sample has a plan of 4 but an empty Copy cell. The question is still asked first, and
    // only then does the program find that there is nothing to copy.
    FillTable(f.Sampl.Grid, f.Sampl.RowCount, {{"800", "4", "", "A"}});
    script.clear();
    script.setNextAnswer(mrOk);
    script.setNextAnswer(mrOk);
    f.StkCopBut->click();
    EXPECT_EQ(script.messages(),
              (QStringList{"Add to Task page all sample items\rspecified in a \"Copy\" column ?",
                           "No items specified to copy"}));
    EXPECT_EQ(t.PieceRowCount, 0);

    // "&Move Plan > Copy" fills the Copy column from Plan; then the pieces get them.
    script.setNextAnswer(mrOk);
    f.UpdatePlanBut->click();
    EXPECT_EQ(f.Sampl.Grid->cell(ListCopyCol, 1), "4");
    script.setNextAnswer(mrOk);
    f.StkCopBut->click();
    Rows pieces = t.BoxGrid->toRows();
    EXPECT_EQ(Rows(pieces.begin() + 1, pieces.begin() + 1 + t.PieceRowCount), (Rows{{"800", "4", "", "A"}}));
    // The total on the task page has to follow the transfer: one row with 4 pieces.
    EXPECT_EQ(t.BoxSumEd->text(), "4");

    // "C&lear" empties the Copy column after asking; Cancel keeps it.
    script.setNextAnswer(mrCancel);
    f.StkResBut->click();
    EXPECT_EQ(f.Sampl.Grid->cell(ListCopyCol, 1), "4");
    script.setNextAnswer(mrOk);
    f.StkResBut->click();
    EXPECT_EQ(f.Sampl.Grid->cell(ListCopyCol, 1), "");
    // The two messages of the failed transfer are skipped. "Clear" is listed twice because it was
    // first cancelled and then confirmed.
    EXPECT_EQ(Messages(2),
              (QStringList{"Update \"Copy\" column data from \"Plan\" column ?",
                           "Add to Task page all sample items\rspecified in a \"Copy\" column ?",
                           "Clear Sample list \"Copy\" column ?", "Clear Sample list \"Copy\" column ?"}
                   .join(" | ")
                   .toStdString()));

    // In range mode the transfers are off.
    t.srsCheck->click();
    // RangeControls sets the buttons by the current mode. The second click on the box turns the
    // mode off again, and the same call must then enable the transfer.
    f.RangeControls();
    EXPECT_FALSE(f.StkCopBut->isEnabled());
    t.srsCheck->click();
    f.RangeControls();
    EXPECT_TRUE(f.StkCopBut->isEnabled());
}

TEST_F(StockPage, RowMenuKeysSortingAndEscOnTheLists)
{
    TStockForm& f = form();
    TTasksForm& t = tasks();
    FillTable(f.Stock.Grid, f.Stock.RowCount,
              {{"6000", "5", "", "2"}, {"1200", "-2", "1", "9"}, {"3000", "7", "", "1"}});
    // The row menu is the main window's, and only while editing.
    EXPECT_EQ(f.Stock.Grid->popupMenu, nullptr);
    f.EditBut->click();
    EXPECT_EQ(f.Stock.Grid->popupMenu, t.GridPopup);
    f.Stock.Grid->setFocus();
    f.Stock.Grid->moveTo(0, 1);
    // The menu's texts and actions are set for the grid that has the focus, so the focus and the
    // current cell are set before this call.
    t.GridPopupOpen();
    EXPECT_EQ(t.ActionTblPop->text(), "Reset \"Avail\" column");
    script.setNextAnswer(mrOk);
    t.ActionTblPop->trigger();
    EXPECT_EQ(script.messages().last(), "Reset Stock list \"Available\" column ?");
    // Only the Avail column is set to 0, also where it was negative; sizes, copies and costs stay.
    EXPECT_EQ(Filled(f.Stock),
              (Rows{{"6000", "0", "", "2"}, {"1200", "0", "1", "9"}, {"3000", "0", "", "1"}}));
    t.SortTblPop->trigger();
    EXPECT_EQ(f.Stock.Grid->cell(0, 1), "1200");
    // Copied as the list reads it back.
    ScriptedClipboard clipboard;
    script.setNextAnswer(mrOk);
    t.CopyTblComma->trigger();
    // The columns are copied as Size, Avail, Cost, Copy, while the grid has Copy before Cost. An
    // empty cell is written as a pair of quotes, and each line ends with a comma.
    EXPECT_EQ(clipboard.text, "Size,Avail,Cost,Copy,\r\n1200,0,9,1,\r\n3000,0,1,\"\",\r\n6000,0,2,\"\",\r\n");
    script.setNextAnswer(mrOk);
    t.ChkTblPop->trigger();
    EXPECT_EQ(script.messages().last(), "Table contents OK");

    // A double click on the head sorts by that column; twice reverses.
    QHeaderView* head = f.Stock.Grid->horizontalHeader();
    // Column 3 is Cost. The point lies 5 pixels inside the section, in the coordinates of the
    // head's viewport, which is where the click is sent.
    const QPoint costHead(head->sectionViewportPosition(3) + 5, head->height() / 2);
    QTest::mouseDClick(head->viewport(), Qt::LeftButton, {}, costHead);
    // The costs are 2, 9 and 1: the first double click sorts upwards and puts 1 on top, the second
    // reverses the order and puts 9 there.
    EXPECT_EQ(f.Stock.Grid->cell(3, 1), "1");
    QTest::mouseDClick(head->viewport(), Qt::LeftButton, {}, costHead);
    EXPECT_EQ(f.Stock.Grid->cell(3, 1), "9");

    // Esc puts the text of the selected cell back.
    f.Stock.Grid->setFocus();
    f.Stock.Grid->moveTo(0, 2);
    // Going down and up again enters the cell anew, so the text it holds now is the one Esc has to
    // bring back.
    QTest::keyClick(f.Stock.Grid, Qt::Key_Down);
    QTest::keyClick(f.Stock.Grid, Qt::Key_Up);
    const QString before = f.Stock.Grid->cell(0, 2);
    f.Stock.Grid->setCell(0, 2, "4444");
    QTest::keyClick(f.Stock.Grid, Qt::Key_Escape);
    EXPECT_EQ(f.Stock.Grid->cell(0, 2), before);
    // Insert opens a row above the current one, Ctrl+Delete takes it away after asking.
    QTest::keyClick(f.Stock.Grid, Qt::Key_Insert);
    EXPECT_EQ(f.Stock.RowCount, 4);
    EXPECT_EQ(f.Stock.Grid->cell(0, 2), "");
    script.setNextAnswer(mrOk);
    QTest::keyClick(f.Stock.Grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(f.Stock.RowCount, 3);
    // The inserted empty row is gone and the old one has moved up to row 2 again.
    EXPECT_EQ(f.Stock.Grid->cell(0, 2), before);
    // Outside edit mode typing into the size column does nothing.
    f.EditBut->click();
    QTest::keyClick(f.Stock.Grid, Qt::Key_7);
    EXPECT_FALSE(f.Stock.Grid->editing());
    EXPECT_EQ(f.Stock.Grid->cell(0, 2), before);

    // Esc in the comment puts back what it held when entered.
    f.Stock.CommEdit->setFocus();
    // The comment was empty when it got the focus, so Esc has to leave it empty.
    QTest::keyClicks(f.Stock.CommEdit, "new");
    QTest::keyClick(f.Stock.CommEdit, Qt::Key_Escape);
    EXPECT_EQ(f.Stock.CommEdit->text(), "");

    // A click on a file name that the edit cuts shows it in the hint, the next one the fixed hint.
    f.Stock.FileEdit->setFixedWidth(60);
    QCoreApplication::processEvents();
    QTest::mouseClick(f.Stock.FileEdit, Qt::LeftButton);
    EXPECT_EQ(f.Stock.FileEdit->toolTip(), "material/material0.stc");
    QTest::mouseClick(f.Stock.FileEdit, Qt::LeftButton);
    EXPECT_EQ(f.Stock.FileEdit->toolTip(), "Current Stock List file name");

    // The file menu's keys act on the active tab's list.
    script.setNextAnswer(mrNo);
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(script.messages().last(), "Save current Stock List state\rin:  material/material0.stc ?");
}

// On both lists, edited or taking only copies, typing after a click below the rows changes no cell;
// typing after a click on the cell does.
TEST_F(StockPage, KeysAfterAClickBesideTheCellsChangeNoCell)
{
    TStockForm& f = form();
    f.resize(400, 500);
    for (TStockForm::ListPage* page : {&f.Stock, &f.Sampl}) {
        f.Pages->setCurrentIndex(page == &f.Stock ? 0 : 1);
        QApplication::processEvents();
        StringGrid* g = page->Grid;
        FillTable(g, page->RowCount, {{"6000", "5", "", "2"}, {"3000", "7", "", "1"}});
        for (const bool edit : {true, false}) {
            SCOPED_TRACE(g->objectName().toStdString() + (edit ? " edited" : " copies"));
            // The button toggles the mode, so it is clicked only when the page is not yet in the
            // wanted one.
            if (page->EditOn != edit)
                f.EditBut->click();
            const int col = edit ? 1 : 2; // Avail or Plan; Copy
            const QString before = g->cell(col, 2);
            // The model does not count the heading: model row 1 is grid row 2, the row with 3000.
            const QRect cell = g->visualRect(g->model()->index(1, col));
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
            ASSERT_EQ(g->curRow(), 2);
            // Ends an editor that the click may have opened. The key goes to the widget with the
            // focus, since an open editor would have it instead of the grid.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // With the heading left out, the last model row is rows() - 2: for a heading and two
            // rows, rows() is 3 and the index is 1. The click then lands 4 pixels below that row,
            // where there is no cell.
            const QRect last = g->visualRect(g->model()->index(g->rows() - 2, 0));
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(5, last.bottom() + 4));
            for (const char* key : {"3", "\r"})
                QTest::keyClick(QApplication::focusWidget(), key[0]);
            EXPECT_EQ(g->cell(col, 2), before);
            EXPECT_FALSE(g->editing());

            // The same keys after a click on the cell must take effect, which shows that the keys
            // above were ignored because of where the click was. The cell held "7" or nothing
            // before, so "3" is a real change.
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
            for (const char* key : {"3", "\r"})
                QTest::keyClick(QApplication::focusWidget(), key[0]);
            EXPECT_EQ(g->cell(col, 2), "3");
        }
    }
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(" | ").toStdString();
}

TEST_F(StockPage, LeavingTheWindowChecksTheFocusedList)
{
    TStockForm& f = form();
    // Two rows of the same size and cost, ready to be merged, and a blank one that has to
    // disappear.
    FillTable(f.Stock.Grid, f.Stock.RowCount,
              {{"6000", "5", "", "2"}, {"6000", "1", "2", "2"}, {"", "", "", ""}});
    f.EditBut->click();
    f.Stock.Grid->setFocus();
    f.Stock.Grid->moveTo(0, 1);
    // Written straight into the grid, past the checks made on typing, so the bad size is found
    // only when the window is left.
    f.Stock.Grid->setCell(0, 1, "-5");
    // A refused cell keeps the window open.
    script.setNextAnswer(mrOk);
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(script.messages().size(), 1);
    // Mended, the equal rows merge and the window closes.
    f.Stock.Grid->setCell(0, 1, "6000");
    EXPECT_TRUE(f.close());
    // Avail is 5 + 1 = 6, Copy is the 2 of the second row, and the blank row is gone. Leaving the
    // window has also ended the edit mode.
    EXPECT_EQ(Filled(f.Stock), (Rows{{"6000", "6", "2", "2"}}));
    EXPECT_FALSE(f.Stock.EditOn);
}

TEST_F(StockPage, PrintedListReadsBackFromThePdf)
{
    TStockForm& f = form();
    std::vector<std::vector<std::string>> rows;
    // Seven rows are an odd number, so with two rows on each line the fourth and last line holds
    // only one.
    for (int i = 1; i <= 7; ++i)
        rows.push_back({std::to_string(1000 * i), std::to_string(i), "", std::to_string(i) + ".5"});
    FillTable(f.Stock.Grid, f.Stock.RowCount, rows);
    f.Stock.CommEdit->setText("hall B");
    const QString pdf = home.path + "/stock.pdf";
    int dialogs = 0;
    // Stands in for the print dialog: it sends the output to a PDF file and returns true, as if
    // the user had accepted. The count shows that it was asked just once.
    SetPrintDialogHandler([&](QPrinter& printer, bool setup) {
        ++dialogs;
        EXPECT_FALSE(setup);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    script.setNextAnswer(mrOk);
    MenuItem(f.Stock.FileMenu, "&Print>&Double columns")->trigger();
    // The handler refers to local variables of this test and must not stay installed after them.
    SetPrintDialogHandler(nullptr);
    EXPECT_EQ(script.messages(), QStringList{"Print current Stock List now ?"});
    EXPECT_EQ(dialogs, 1);

    QProcess process;
    // The test needs the pdftotext program on the path. "-layout" keeps the cells of a line
    // together, and "-" sends the text to the standard output.
    process.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(process.waitForFinished(60000));
    std::vector<std::string> lines;
    // Runs of blanks are reduced to one and empty lines dropped, so the expected lines do not
    // depend on the spacing on the page.
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (!line.simplified().isEmpty())
            lines.push_back(line.simplified().toStdString());
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Stock list: material/material0.stc");
    EXPECT_EQ(lines[1], "Comments: hall B");
    // On paper Cost comes before Avail and there is no Copy column. The heading is repeated for
    // the second half of the page.
    EXPECT_EQ(lines[3], "Size Cost Avail Size Cost Avail");
    EXPECT_EQ(lines[4], "1000 1.5 1 2000 2.5 2");
    EXPECT_EQ(lines[7], "7000 7.5 7");

    // A cancelled print dialog prints nothing; a printer that fails is reported.
    SetPrintDialogHandler([](QPrinter&, bool) { return false; });
    // The question whether to print comes before the print dialog, so a cancelled dialog still
    // uses up one answer.
    script.setNextAnswer(mrOk);
    EXPECT_FALSE(f.StockPrinting(false));
    // The dialog is accepted this time, but the folder for the file does not exist, so the
    // printing itself has to fail.
    SetPrintDialogHandler([&](QPrinter& printer, bool) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(home.path + "/missing/folder/stock.pdf");
        return true;
    });
    script.setNextAnswer(mrOk);
    // The second answer is for the error message that follows the failed printing.
    script.setNextAnswer(mrOk);
    EXPECT_FALSE(f.StockPrinting(false));
    EXPECT_EQ(script.messages().last(), "Stock List printing error");
    SetPrintDialogHandler(nullptr);
}
