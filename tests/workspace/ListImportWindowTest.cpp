/*
 * Exercises how piece and stock lists get into and out of the main window: the autostart files,
 * the import commands, pasting and copying. BoxGrid with PieceRowCount is the piece table, CntGrid
 * with StockRowCount the stock table. The tests write list files under the program home, queue the
 * answers and file names that the dialogs will need, run a form command, and compare the tables
 * and the recorded messages. The autostart tests build their own home and program, because their
 * files must be in place before the form is first shown.
 */
#include "MainWindowFixture.h"

#include "toolkit/Clipboard.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

using toolkit::mrCancel;
using toolkit::mrOk;
using Rows = std::vector<std::vector<std::string>>;

// Size, quantity or max, and mark or cost of the filled rows.
Rows TableOf(StringGrid* grid, int count)
{
    // Column 2 is left out, so a test that compares these rows says nothing about its content.
    Rows rows;
    for (int r = 1; r <= count; ++r)
        rows.push_back({grid->cellText(0, r), grid->cellText(1, r), grid->cellText(3, r)});
    return rows;
}

// Adds the import directory to the main window fixture, whose home, form, program and dialogs the
// tests use. Write takes a path relative to the home, and the import calls are then given the same
// relative path.
class ListImportWindow : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        QDir(home.path).mkpath("import");
    }
    void Write(const char* name, const std::string& text) { testsupport::writeFile(home.file(name), text); }
};

TEST(ListAutostart, FirstShowingTakesInTheStockAndPieceListsOnce)
{
    ProgramHome home;
    QDir(home.path).mkpath("import");
    // The two files differ on purpose in line ends and separators: carriage return with line feed
    // here, bare line feeds and a tab in the piece list. Both lists also have a row that lacks its
    // third field.
    testsupport::writeFile(home.file("import/autostart.ims"), "Size Max Cost\r\n6000 -1 12.5\r\n4000 3\r\n");
    testsupport::writeFile(home.file("import/autostart.imp"), "Size Qty Mark\n1200 4 Door\n850.5\t12\n");
    toolkit::ScriptedDialogs script;
    TProgram program;
    auto* tasks = program.Create<TTasksForm>(program);
    program.StartupComplete = true;
    tasks->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tasks));
    // A missing cost is filled in as 0, while a missing mark stays blank.
    EXPECT_EQ(TableOf(tasks->CntGrid, tasks->StockRowCount),
              (Rows{{"6000", "-1", "12.5"}, {"4000", "3", "0"}}));
    EXPECT_EQ(TableOf(tasks->BoxGrid, tasks->PieceRowCount),
              (Rows{{"1200", "4", "Door"}, {"850.5", "12", ""}}));
    // The total of the quantities follows the import: 4 + 12 = 16.
    EXPECT_EQ(tasks->BoxSumEd->text(), "16");
    EXPECT_TRUE(script.shown().empty()) << script.messages().join("|").toStdString();

    script.setNextAnswer(mrOk);
    // The table is emptied while the autostart files still exist. If FormShow imported again, the
    // two piece rows would be back. Clearing asks first, hence the queued OK.
    tasks->BoxClear();
    tasks->FormShow();
    EXPECT_EQ(tasks->PieceRowCount, 0) << "a later showing imports nothing";
}

TEST(ListAutostart, RangeModeRefusesTheStockList)
{
    ProgramHome home;
    QDir(home.path).mkpath("import");
    testsupport::writeFile(home.file("import/autostart.ims"), "6000 2\n");
    toolkit::ScriptedDialogs script;
    TProgram program;
    auto* tasks = program.Create<TTasksForm>(program);
    program.StartupComplete = true;
    // The mode has to be set before FormShow, since that call is where the autostart import is
    // decided.
    program.Settings.Opt.RangeMode = true;
    tasks->ShowRangeDisplay(true);
    tasks->FormShow();
    EXPECT_EQ(script.messages(), QStringList{"Stock import is not allowed\rin Stock Range Mode"});
    EXPECT_EQ(tasks->StockRowCount, 0);
}

TEST_F(ListImportWindow, DataMenuImportsAChosenFileReplacingOrAppending)
{
    Write("import/doors.imp", "Size Qty Mark\r\n1200 4 Door\r\n");
    Write("import/more.imp", "Size Qty Mark\r\n900 2 Lid\r\n");
    Pieces({{"500", "1", "", "X"}});

    // The file name is queued first because ImpBoxes opens the file dialog itself and takes the
    // name from there.
    dialogs.setNextFileName(QString::fromStdString(home.file("import/doors.imp")));
    form->ImpBoxes(true);
    ASSERT_FALSE(dialogs.shown().empty());
    const toolkit::ShownDialog& open = dialogs.shown().front();
    EXPECT_EQ(open.text, "Choose file to import \"Pieces to Cut Out\" list");
    EXPECT_EQ(open.filter, "STVN import piece files (*.imp)|*.imp|All files (*.*)|*.*");
    EXPECT_EQ(open.defaultExt, "imp");
    // The chosen file is remembered relative to the program home, not by the full path the dialog
    // returned.
    EXPECT_EQ(program.Settings.Ini.ImportFileName, "import/doors.imp");
    // The row of size 500 is gone because true replaces the table. The next import passes false
    // and adds its row below, giving a total of 4 + 2 = 6.
    EXPECT_EQ(TableOf(form->BoxGrid, form->PieceRowCount), (Rows{{"1200", "4", "Door"}}));

    dialogs.setNextFileName(QString::fromStdString(home.file("import/more.imp")));
    form->ImpBoxes(false);
    EXPECT_EQ(TableOf(form->BoxGrid, form->PieceRowCount),
              (Rows{{"1200", "4", "Door"}, {"900", "2", "Lid"}}));
    EXPECT_EQ(form->BoxSumEd->text(), "6");

    // Comma separators choose the csv filter; a cancelled dialog imports nothing.
    program.Settings.Ini.Format.ImportSeparatorCode = 4;
    dialogs.setNextFileName(QString());
    form->ImpConts(true);
    EXPECT_EQ(dialogs.shown().back().filter, "STVN import stock files (*.csv)|*.csv|All files (*.*)|*.*");
    EXPECT_EQ(dialogs.shown().back().defaultExt, "csv");
    EXPECT_EQ(form->StockRowCount, 0);

    // The "&Data" button stands right of "&Stock" and opens the menu.
    EXPECT_EQ(form->ImportBut->y(), form->StockBut->y());
    EXPECT_GT(form->ImportBut->x(), form->StockBut->x());
    QTest::mouseClick(form->ImportBut, Qt::LeftButton);
    // The menu need not be up as soon as the click returns, so the check polls. It is closed again
    // below so that it does not outlive the test.
    QTRY_VERIFY(form->ImportPopup->isVisible());
    EXPECT_TRUE(form->ImpStock->isEnabled());
    form->ImportPopup->close();
}

TEST_F(ListImportWindow, RefusedLineIsReportedAndEarlierRowsStay)
{
    Pieces({{"500", "1", "", "X"}});
    // The list has a head, a good row, a blank line, an unreadable size and another good row.
    Write("import/bad.imp", "head\n1200 4\n\n12x0 5\n1300 1\n");
    EXPECT_FALSE(form->ImportBoxes("import/bad.imp", true));
    EXPECT_EQ(TableOf(form->BoxGrid, form->PieceRowCount), (Rows{{"1200", "4", ""}}));
    // The reported number counts list rows, not file lines: neither the head nor the blank line
    // counts, so 12x0 is number 2 although it stands on the fourth line of text. The good row
    // after it is not taken in.
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Piece import file format or reading error.\rSee piece file (list) "
                          "line/row # 2.\rAll lines/rows below are omited."});
    // White is the normal colour, so any colouring used during the message has been taken back.
    EXPECT_EQ(form->BoxGrid->backgroundColor(), QColor(Qt::white));

    // A list refused at its first line leaves the table whole.
    dialogs.clear();
    // The quantity does not fit a 32-bit integer and has to end as an ordinary range error. As no
    // row was accepted before it, even a replacing import must keep the old table.
    Write("import/huge.imp", "head\n1200 99999999999\n");
    EXPECT_FALSE(form->ImportBoxes("import/huge.imp", true));
    EXPECT_EQ(TableOf(form->BoxGrid, form->PieceRowCount), (Rows{{"1200", "4", ""}}));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Integer value in the range\rfrom 0 to 5000"));
}

// A list file that cannot be opened or read is reported as its first line, through the line
// reporter: the row below the table's rows selected, the table coloured while the message shows.
TEST_F(ListImportWindow, AnUnreadableListFileIsReportedAsItsFirstLine)
{
    // A directory with a list file's name exists but cannot be read as a file. Together with the
    // names that do not exist, this covers both ways an import can fail before its first line.
    QDir(home.path).mkpath("import/folder.imp");
    QDir(home.path).mkpath("import/folder.ims");
    struct Case {
        bool pieces;
        const char* file;
        bool replace;
        const char* message;
    };
    const char* pieceReport =
        "Piece import file format or reading error.\rSee piece file (list) line/row # 1."
        "\rAll lines/rows below are omited.";
    const char* stockReport =
        "Stock import file format or reading error.\rSee stock file (list) line/row # 1."
        "\rAll lines/rows below are omited.";
    // For both tables the cases mix replacing and appending, because a file that yields nothing
    // must leave the rows alone either way.
    const Case cases[] = {
        {true, "import/none.imp", true, pieceReport},
        {true, "import/folder.imp", false, pieceReport},
        {false, "import/none.ims", false, stockReport},
        {false, "import/folder.ims", true, stockReport},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Both tables are refilled on each pass, so the row counts used below hold whatever the
        // previous case did.
        Pieces({{"500", "1", "", "X"}, {"600", "2", "", ""}});
        Stock({{"6000", "2", "", "1"}});
        StringGrid* grid = c.pieces ? form->BoxGrid : form->CntGrid;
        const int count = c.pieces ? 2 : 1;
        const Rows rows = c.pieces ? TableOf(form->BoxGrid, 2) : TableOf(form->CntGrid, 1);
        dialogs.clear();
        // The log must be attached before the import, as the colouring is already over when the
        // call returns.
        BackgroundLog log(grid);
        EXPECT_FALSE(c.pieces ? form->ImportBoxes(c.file, c.replace) : form->ImportConts(c.file, c.replace));
        EXPECT_EQ(dialogs.messages().join(" | ").toStdString(), c.message);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].kind, toolkit::DialogKind::Error);
        // With two piece rows the selected row is 3, with one stock row it is 2.
        EXPECT_EQ(grid->curRow(), count + 1);
        // Exactly two changes are expected: to the colour for invalid cells while the message is
        // up, then back to white.
        EXPECT_EQ(log.colours,
                  (std::vector<std::string>{form->InvalidCellColor.name().toStdString(), "#ffffff"}));
        EXPECT_EQ(c.pieces ? TableOf(form->BoxGrid, form->PieceRowCount)
                           : TableOf(form->CntGrid, form->StockRowCount),
                  rows);
    }
}

TEST_F(ListImportWindow, CopyThenPasteThroughTheClipboardGivesTheSameRows)
{
    const Rows pieces{{"1200", "4", "", "Door"}, {"850.5", "12", "", ""}, {"300", "1", "", "A_1"}};
    Pieces(pieces);
    form->BoxGrid->setFocus();
    // The copy and paste commands are meant for the grid that PopupGrid names, so the test waits
    // until the focus change has reached it.
    QTRY_VERIFY(form->PopupGrid() == form->BoxGrid);
    for (QAction* copy : {form->CopyTblSpace, form->CopyTblComma}) {
        for (int head : {1, 0}) {
            // Copying and pasting share these settings. The separator code has to fit the copy
            // command, 3 for spacing and 4 for commas, and the header flag is run both ways, or
            // the pasted text would be split wrongly or lose a row.
            program.Settings.Ini.Format.ImportHeaderLine = head;
            program.Settings.Ini.Format.ImportSeparatorCode = copy == form->CopyTblSpace ? 3 : 4;
            QGuiApplication::clipboard()->clear();
            // Each round needs three OK answers, for copying, clearing and pasting. The table is
            // cleared in between so that the rows compared at the end can have come from the
            // clipboard alone.
            dialogs.setNextAnswer(mrOk);
            form->GridPopupCommand(copy);
            EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
            dialogs.setNextAnswer(mrOk);
            form->BoxClear();
            ASSERT_EQ(form->PieceRowCount, 0);
            dialogs.setNextAnswer(mrOk);
            form->GridPopupCommand(form->PasteTblRepl);
            EXPECT_EQ(TableOf(form->BoxGrid, form->PieceRowCount),
                      (Rows{{"1200", "4", "Door"}, {"850.5", "12", ""}, {"300", "1", "A_1"}}));
        }
    }
    // The log equals the text of the last round, so a paste overwrites it and does not add to it.
    EXPECT_EQ(testsupport::readFile(home.file("import/PastePiecesLog.imp")),
              QGuiApplication::clipboard()->text().toStdString());
    EXPECT_TRUE(dialogs.allAnswered());
    const QStringList asked = dialogs.messages();
    EXPECT_TRUE(asked.contains("Copy \"Pieces to Cut Out\" table to the clipboard ?"));
    EXPECT_TRUE(
        asked.contains("Are you sure to replace current table data\rby the current Clipboard contents ?"));
}

TEST_F(ListImportWindow, PasteAsksAndAppendsToTheStockTable)
{
    Stock({{"6000", "2", "", "10"}});
    // Spaces and a line end count as no text. The refusal comes before any question, so no answer
    // is queued.
    toolkit::ScriptedClipboard clip("   \r\n");
    form->PasteConts(false);
    EXPECT_EQ(dialogs.messages(), QStringList{"There is no text data on the Clipboard"});

    clip.text = "Size,Max,Cost\r\n4000,-1,7.25\r\n";
    program.Settings.Ini.Format.ImportSeparatorCode = 4;
    dialogs.clear();
    dialogs.setNextAnswer(mrCancel);
    form->PasteConts(false);
    // After a cancelled question the single stock row is still alone; the same call with OK then
    // adds the second one.
    EXPECT_EQ(form->StockRowCount, 1);
    dialogs.setNextAnswer(mrOk);
    form->PasteConts(false);
    EXPECT_EQ(dialogs.messages().back(),
              "Are you sure to append current Clipboard\rcontents to the current table data ?");
    EXPECT_EQ(TableOf(form->CntGrid, form->StockRowCount),
              (Rows{{"6000", "2", "10"}, {"4000", "-1", "7.25"}}));

    // The copy carries the head words the importer skips, and nothing when the table is empty.
    dialogs.setNextAnswer(mrOk);
    form->CopyStockTable(false);
    // Passing false separates by tabs, and a tab follows the last cell too. The cost from column 3
    // is written before column 2, and a blank cell becomes a pair of quotes so that it keeps its
    // place.
    EXPECT_EQ(clip.text, "Size\tMax\tCost\tUse\t\r\n6000\t2\t10\t\"\"\t\r\n4000\t-1\t7.25\t\"\"\t\r\n");
    dialogs.setNextAnswer(mrOk);
    form->CntClear();
    form->CopyStockTable(true);
    // The write count is still 1 from the first copy: with an empty table the second call returns
    // without writing.
    EXPECT_EQ(clip.writes, 1);

    // The results grid is copied as shown, with the cost column after the offcut when asked.
    const std::array<const char*, 6> shown{"1", "2", "6000", "150", "1200 x4", "12.5"};
    for (int c = 0; c < 6; ++c)
        form->ResultGrid->setCell(c, 1, shown[size_t(c)]);
    // No solver has run here, so the number of filled layout rows is set by hand to match the
    // single row just written.
    form->LayoutRowCount = 1;
    dialogs.setNextAnswer(mrOk);
    form->CopyLayoutsTable(false, true);
    EXPECT_EQ(clip.text,
              "No\tMult\tSize\tOffcut\tCost\t Pieces to cut out\r\n1\t2\t6000\t150\t12.5\t1200 x4\t\r\n");
    EXPECT_EQ(dialogs.messages().back(), "Copy \"Cutting Layouts\" table to the clipboard ?");
}

} // namespace

namespace {

// A list with no rows (empty, blank lines only, or only its header) replaces nothing and says so.
TEST_F(ListImportWindow, AListWithoutRowsChangesNothingAndSaysSo)
{
    Pieces({{"500", "1", "", "X"}});
    Stock({{"6000", "2", "", "1"}});
    // In the last text neither the 555 555 line nor the 1200 4 line below it counts as a row, so
    // that list is treated just like an empty one.
    for (const char* text : {"", "\r\n\r\n", "Size Qty Mark\r\n", "Size Qty Mark\r\n555 555\r\n1200 4\r\n"}) {
        Write("import/empty.imp", text);
        Write("import/empty.ims", text);
        dialogs.clear();
        EXPECT_FALSE(form->ImportBoxes("import/empty.imp", true)) << text;
        EXPECT_FALSE(form->ImportConts("import/empty.ims", true)) << text;
        // Both calls asked for replacement, yet the old rows must survive, as must the stock
        // table.
        EXPECT_EQ(TableOf(form->BoxGrid, form->PieceRowCount), (Rows{{"500", "1", "X"}})) << text;
        EXPECT_EQ(TableOf(form->CntGrid, form->StockRowCount), (Rows{{"6000", "2", "1"}})) << text;
        EXPECT_EQ(dialogs.messages(),
                  (QStringList{"Piece import file holds no rows to import.\rThe table is left as it was.",
                               "Stock import file holds no rows to import.\rThe table is left as it was."}))
            << text;
    }
}

// The start-up imports of empty lists leave the task and its shown solution alone.
TEST(ListAutostart, EmptyListsAtStartUpLeaveTheTablesAndTheResult)
{
    ProgramHome home;
    QDir(home.path).mkpath("import");
    testsupport::writeFile(home.file("import/autostart.ims"), "Size Max Cost\r\n");
    testsupport::writeFile(home.file("import/autostart.imp"), "");
    toolkit::ScriptedDialogs script;
    TProgram program;
    auto* tasks = program.Create<TTasksForm>(program);
    program.StartupComplete = true;
    tasks->CreateResultsArea();
    FillTable(tasks->BoxGrid, tasks->PieceRowCount, {{"400", "2", "", "A"}, {"300", "1", "", ""}});
    FillTable(tasks->CntGrid, tasks->StockRowCount, {{"1000", "3", "", "5"}});
    // A solver of the test's own replaces the real one. The settings and the grid data must be
    // read in before RunSolver, and a result must exist, or the later checks would prove nothing.
    tasks->SolverOverride = SolveWith([](RunData& d) { SolveSmallTask(d); });
    tasks->GetOptSets();
    ASSERT_TRUE(tasks->GetGridData(0));
    tasks->RunSolver(true);
    ASSERT_TRUE(tasks->ResultPresent);
    // Drops whatever was recorded so far, so that the comparison below sees the start-up messages
    // alone.
    script.clear();

    // The form has not been shown before, so the one-time import is still due and runs here.
    tasks->FormShow();
    EXPECT_EQ(tasks->PieceRowCount, 2);
    EXPECT_EQ(tasks->StockRowCount, 1);
    EXPECT_TRUE(tasks->ResultPresent);
    // An import that changes no row must not mark the result as outdated either.
    EXPECT_FALSE(tasks->ResultStale);
    // The order of the messages shows that the stock list is handled before the piece list.
    EXPECT_EQ(script.messages(),
              (QStringList{"Stock import file holds no rows to import.\rThe table is left as it was.",
                           "Piece import file holds no rows to import.\rThe table is left as it was."}));
}

} // namespace
