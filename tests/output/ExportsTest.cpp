// The result exports driven through the main window's menus with scripted dialogs, and the
// automatic export after a run.
#include "output/Exports.h"

#include "core/FileSizeLimit.h"
#include "tests/workspace/MainWindowFixture.h"
#include "toolkit/PrintSetup.h"
#include "workspace/StockForm.h"
#include "workspace/core/RunData.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace {

using toolkit::mrCancel;
using toolkit::mrOk;
using toolkit::ShownDialog;

// Main window fixture with the import and task menus built and an export object wired to the form.
// Answers to dialogs are queued in advance in dialogs, which also records what was shown. Exported
// files go to the export folder under home.
class Exports : public MainWindow {
protected:
    void SetUp() override
    {
        // The base provides home, program and form, which the lines below use, so it has to run
        // first.
        MainWindow::SetUp();
        ASSERT_TRUE(QDir(home.path).mkpath("export"));
        // The names proposed in the tests, such as door.sol and door-EL.dgx, come from this task
        // name.
        program.Settings.Ini.TaskFileName = "tasks/door.tsk";
        exports = new TResultExports(program, form);
        form->Outputs.exports = exports;
        form->CreateImportControls();
        form->CreateTaskFileControls();
        form->TitleEdit->setText("Door frames");
    }

    // Pieces 400 "A" x2 and 300 x1 on stock 1000 x3, solved: 400 + 300 and 400.
    void Solve()
    {
        Pieces({{"400", "2", "", "A"}, {"300", "1", "", ""}});
        Stock({{"1000", "3", "", "5"}});
        // The override fills in a prepared result, so the layouts are known in advance.
        // GetGridData takes over the tables before RunSolver works on them, and an AutoExportMode
        // set before Solve takes effect inside that run.
        form->SolverOverride = SolveWith([](RunData& d) { SolveSmallTask(d); });
        form->GetOptSets();
        ASSERT_TRUE(form->GetGridData(0));
        form->RunSolver(true);
        ASSERT_TRUE(form->ResultPresent);
    }

    QAction* Item(const char* name) const
    {
        auto* a = form->ImportPopup->findChild<QAction*>(name);
        if (!a) // entries of submenus are children of their menus
            for (QMenu* menu : form->ImportPopup->findChildren<QMenu*>())
                if ((a = menu->findChild<QAction*>(name)))
                    break;
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // The menu entry run with the save dialog answered by a name in the export folder.
    void Choose(const char* item, const QString& name)
    {
        // The answer has to be queued before the trigger, because the save dialog is asked for and
        // answered within it.
        dialogs.setNextFileName(home.path + "/export/" + name);
        Item(item)->trigger();
    }
    std::string Read(const QString& name) const
    {
        // A file that cannot be opened reads as an empty text, so a missing export fails the
        // searches for its contents.
        QFile f(home.path + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    // Needs at least one dialog shown before.
    const ShownDialog& LastDialog() const { return dialogs.shown().back(); }

    TResultExports* exports = nullptr;
};

TEST_F(Exports, EveryMenuExportWritesItsFileFromTheSolvedTask)
{
    Solve();
    struct Case {
        const char* item;
        const char* proposed;
        const char* filter;
        const char* defaultExt;
        const char* contains; // a text the file holds
    };
    // The byte 02 stands in a string literal of its own, because a hex escape would otherwise take
    // in the digits after it.
    const Case cases[] = {
        {"FileSolutComp", "door.sol", "STVN task/solution export files (*.sol)|*.sol|All files (*.*)|*.*",
         "sol", "CUTTING LAYOUTS:"},
        {"FileSolutNorm", "door.sol", "STVN task/solution export files (*.sol)|*.sol|All files (*.*)|*.*",
         "sol", "TASK: Door frames"},
        {"FileLaysComp", "door.lay", "STVN Layout export files (*.lay)|*.lay|All files (*.*)|*.*", "lay",
         "#"},
        {"FileLaysNorm", "door.lay", "STVN Layout export files (*.lay)|*.lay|All files (*.*)|*.*", "lay",
         "#"},
        {"FileLaysCompCSV", "door.csv", "STVN Layout export .csv files (*.csv)|*.csv|All files (*.*)|*.*",
         "csv", "#,"},
        {"FileLaysNormCSV", "door.csv", "STVN Layout export .csv files (*.csv)|*.csv|All files (*.*)|*.*",
         "csv", "#,"},
        {"FileLabels", "door.lab", "STVN Labels export files (*.lab)|*.lab|All files (*.*)|*.*", "lab",
         "Stock"},
        {"FileElumatec", "door-EL.dgx", "Elumatic Saw format files (*.dgx)|*.dgx|All files (*.*)|*.*", "dgx",
         "\x02"
         "10003door"},
        {"FileTiger", "door-TS.csv", "TigerStop format files (*.csv)|*.csv|All files (*.*)|*.*", "csv",
         "StockSizeToUse,PartToCutSize,Qty\r\n1000.00,400.00,1\r\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Several entries propose the same name; the running number keeps their files apart so
        // that they can be compared after the loop.
        const QString name = QString("%1-%2").arg(++n).arg(c.proposed);
        Choose(c.item, name);
        const ShownDialog& d = LastDialog();
        EXPECT_EQ(d.type, ShownDialog::SaveFile) << c.item;
        // The proposal still follows the task name, although the export before has put its own
        // name into ExportFileName.
        EXPECT_EQ(d.value, c.proposed) << c.item;
        EXPECT_EQ(d.filter, c.filter) << c.item;
        EXPECT_EQ(d.defaultExt, c.defaultExt) << c.item;
        EXPECT_EQ(QDir(d.initialDir).canonicalPath(), home.path + "/export") << c.item;
        const std::string text = Read("export/" + name);
        EXPECT_NE(text.find(c.contains), std::string::npos) << c.item << "\n" << text;
        // The dialog returned a full path, but the setting keeps the part below home.
        EXPECT_EQ(program.Settings.Ini.ExportFileName, ("export/" + name).toStdString());
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("|").toStdString();
    // The compact and the normal report differ; the lists in line and in column too.
    EXPECT_NE(Read("export/1-door.sol"), Read("export/2-door.sol"));
    EXPECT_NE(Read("export/3-door.lay"), Read("export/4-door.lay"));
    EXPECT_NE(Read("export/5-door.csv"), Read("export/6-door.csv"));
    // The last case is the TigerStop list, which shares its caption with the layout exports.
    EXPECT_EQ(LastDialog().text, "Choose file name to export Layouts");
}

TEST_F(Exports, StaleSolutionExportsTheTaskAloneAndNoLabels)
{
    Solve();
    Choose("FileSolutComp", "fresh.sol");
    EXPECT_EQ(LastDialog().text, "Choose file name to export task & solution");
    // A changed piece size makes the result out of date; the flag is asserted because everything
    // below depends on it.
    form->BoxGrid->setCellText(0, 1, "450");
    form->BoxTotStamp(false);
    form->ColorResults();
    ASSERT_TRUE(form->ResultStale);

    // Emitting the signal updates the entries as opening the menu would. A stale result still
    // allows layout exports but no labels.
    Q_EMIT form->ImportPopup->aboutToShow();
    EXPECT_TRUE(form->ExportLaysMenu->menuAction()->isEnabled());
    EXPECT_FALSE(form->FileLabels->isEnabled());
    form->TaskFileButClick();
    EXPECT_FALSE(form->PrintLabelsItem->isEnabled());
    // TaskFileButClick opened this menu, so it is closed before the next export.
    form->TaskPopup->hide();

    Choose("FileSolutComp", "stale.sol");
    EXPECT_EQ(LastDialog().text, "Choose file name to export task (no solution)");
    const std::string stale = Read("export/stale.sol");
    // Finding the new size shows that the file was written; the search for the absent heading
    // would also succeed on an empty text.
    EXPECT_NE(stale.find("450"), std::string::npos);
    EXPECT_EQ(stale.find("CUTTING LAYOUTS:"), std::string::npos);
    EXPECT_NE(Read("export/fresh.sol").find("CUTTING LAYOUTS:"), std::string::npos);

    // The labels need a current solution even when called directly.
    const std::size_t shown = dialogs.shown().size();
    // An unchanged number of dialogs shows that the call returned before asking for a file name.
    exports->LabelExporting(false, 1);
    EXPECT_EQ(dialogs.shown().size(), shown);
}

TEST_F(Exports, WithoutASolutionOnlyTheTaskIsExported)
{
    Q_EMIT form->ImportPopup->aboutToShow();
    EXPECT_FALSE(form->ExportLaysMenu->menuAction()->isEnabled());
    EXPECT_FALSE(form->FileLabels->isEnabled());
    Pieces({{"400", "2", "", "A"}});
    Stock({{"1000", "3", "", "5"}});
    Choose("FileSolutNorm", "task.sol");
    EXPECT_EQ(LastDialog().text, "Choose file name to export task (no solution)");
    // The task part of the report is written even though there is no solution to go with it.
    EXPECT_NE(Read("export/task.sol").find("SETTINGS:"), std::string::npos);
    const std::size_t shown = dialogs.shown().size();
    // Called past the disabled menu entries, both layout exports return without a dialog.
    exports->LaysExporting(false, 0, false);
    exports->LaysExportElumatec();
    EXPECT_EQ(dialogs.shown().size(), shown);
}

TEST_F(Exports, CancellingTheDialogKeepsTheLastExportName)
{
    Solve();
    program.Settings.Ini.ExportFileName = "export/tempo.lay";
    // An empty name stands for a cancelled dialog. The stored name must then stay as set above,
    // and no file may appear.
    dialogs.setNextFileName("");
    Item("FileLaysComp")->trigger();
    EXPECT_EQ(program.Settings.Ini.ExportFileName, "export/tempo.lay");
    EXPECT_EQ(QDir(home.path + "/export").entryList(QDir::Files), QStringList());
}

TEST_F(Exports, AutomaticExportAfterARunWritesTheFilesOfItsMode)
{
    struct Case {
        int mode;
        QStringList files;
        const char* last;
    };
    // The files are listed in name order, as entryList returns them, not in the order of writing.
    // Where a mode writes several, last shows that the labels were the final one to store its
    // name.
    const Case cases[] = {
        {9, {}, "export/tempo.lay"},
        {1, {"door.sol"}, "export/door.sol"},
        {7, {"door.csv"}, "export/door.csv"},
        {19, {"door.lab"}, "export/door.lab"},
        {16, {"door.lab", "door.lay"}, "export/door.lab"},
        {20, {"door.csv", "door.lab", "door.lay", "door.sol"}, "export/door.lab"},
    };
    for (const Case& c : cases) {
        // Clearing the folder keeps the files of the mode before out of the comparison.
        QDir(home.path + "/export").removeRecursively();
        QDir(home.path).mkpath("export");
        // The run before replaced this name. Its folder is used for the new files, while their
        // base name comes from the task.
        program.Settings.Ini.ExportFileName = "export/tempo.lay";
        program.Settings.Ini.AutoExportMode = c.mode;
        Solve();
        EXPECT_EQ(QDir(home.path + "/export").entryList(QDir::Files), c.files) << "mode " << c.mode;
        EXPECT_EQ(program.Settings.Ini.ExportFileName, c.last) << "mode " << c.mode;
    }
    // Automatic exports take their names without asking.
    EXPECT_TRUE(dialogs.shown().empty());
    // Mode 20 wrote the normal report last and the list in column form as csv.
    EXPECT_NE(Read("export/door.sol").find("TASK: Door frames"), std::string::npos);
    EXPECT_NE(Read("export/door.csv").find("#,"), std::string::npos);
}

TEST_F(Exports, AutomaticExportWithoutAFolderGoesToTheExportFolder)
{
    // With no folder in the stored name, the file has to land in export below home.
    program.Settings.Ini.ExportFileName = "tempo.lay";
    program.Settings.Ini.AutoExportMode = 1;
    Solve();
    EXPECT_EQ(program.Settings.Ini.ExportFileName, "export/door.sol");
    EXPECT_NE(Read("export/door.sol").find("TASK:"), std::string::npos);
    // Joining an empty folder and the name with a slash would give this path in the root
    // directory.
    EXPECT_FALSE(QFile::exists("/door.sol"));
}

TEST_F(Exports, AFullDiskGivesTheMessageAndLeavesTheProgramUsable)
{
    Solve();
    // This report is 17 bytes long and is written before the limit applies; it shows later whether
    // a failed export touches an existing file.
    testsupport::writeFile((home.path + "/export/full.sol").toStdString(), "an older report\r\n");
    {
        // The limit of 64 bytes holds for the life of this object, so the closing brace lifts it
        // before the results are examined.
        FileSizeLimit full(64);
        Choose("FileSolutComp", "full.sol");
        Choose("FileLaysComp", "full.lay");
        Choose("FileLabels", "full.lab");
        Choose("FileTiger", "full-TS.csv");
        // The automatic export after a run, while the main window is disabled.
        program.Settings.Ini.AutoExportMode = 1;
        dialogs.setNextAnswer(mrOk);
        form->RunSolver(true);
    }
    // One message for each failed export, in the order of the calls; the TigerStop export reports
    // as a layout export. The fifth comes from the automatic export.
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"Solution export file write error", "Layout export file write error",
                           "Label export file write error", "Layout export file write error",
                           "Solution export file write error"}));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(form->ResultPresent);
    // The old report stays whole and the failed exports leave no file.
    EXPECT_EQ(testsupport::readFile((home.path + "/export/full.sol").toStdString()), "an older report\r\n");
    // The other exports had no older file, so a partly written one would show up in this list.
    EXPECT_EQ(QDir(home.path + "/export").entryList(QDir::Files), QStringList{"full.sol"});
    // Room again: the same export succeeds.
    Choose("FileSolutComp", "full.sol");
    // Still five messages, so the repeated export reported nothing, and its file is now larger
    // than the limit was.
    EXPECT_EQ(dialogs.messages().size(), 5);
    EXPECT_GT(QFile(home.path + "/export/full.sol").size(), 64);
}

TEST_F(Exports, AMissingExportFolderGivesTheMessage)
{
    Solve();
    // The folder goes after the first run, so the second run finds nowhere to write. The export
    // reports this instead of creating the folder again.
    QDir(home.path + "/export").removeRecursively();
    program.Settings.Ini.AutoExportMode = 19;
    form->RunSolver(true);
    EXPECT_EQ(dialogs.messages(), QStringList{"Label export file write error"});
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(Exports, PrintingAsksThenPrintsThroughTheSetUpDialog)
{
    Solve();
    const QString pdf = home.path + "/report.pdf";
    // Cancelled at the question: no print dialog.
    dialogs.setNextAnswer(mrCancel);
    // The question comes before the print dialog, so the last dialog recorded is still the
    // message.
    exports->PrintTaskReport(0);
    EXPECT_EQ(dialogs.messages(), QStringList{"Print current task report\ralong with solution now ?"});
    EXPECT_EQ(LastDialog().type, ShownDialog::Message);

    dialogs.setNextAnswer(mrOk);
    dialogs.setNextPrint(pdf);
    exports->PrintTaskReport(1);
    EXPECT_EQ(LastDialog().type, ShownDialog::Print);
    // The task report offers no choice of pages, unlike the labels below.
    EXPECT_FALSE(LastDialog().choosePages);
    ASSERT_TRUE(QFile::exists(pdf));

    dialogs.setNextAnswer(mrOk);
    dialogs.setNextPrint(home.path + "/labels.pdf", 1, 1);
    exports->PrintLabels(2);
    EXPECT_EQ(dialogs.messages().back(), "Print Labels for the current solution now ?");
    EXPECT_TRUE(LastDialog().choosePages);
    EXPECT_TRUE(QFile::exists(home.path + "/labels.pdf"));

    // Cancelled in the print dialog: nothing printed.
    dialogs.setNextAnswer(mrOk);
    // An empty file name stands for cancelling the print dialog, after the question was answered
    // with OK.
    dialogs.setNextPrint("");
    exports->PrintLabels(1);
    EXPECT_FALSE(QFile::exists(home.path + "/export/door-labels.pdf"));
    // No answer is left over, so both the question and the print dialog were reached.
    EXPECT_TRUE(dialogs.allAnswered());
}

// The menu entry of a menu or of one of its submenus with this text.
QAction* Entry(QMenu* menu, const QString& text)
{
    // The search takes in submenus, and the text must match exactly, with the & that marks the
    // shortcut letter.
    for (QAction* a : menu->findChildren<QAction*>())
        if (a->text() == text)
            return a;
    // A function that returns a value cannot use the ASSERT macros, so the failure is recorded and
    // the caller gets null.
    ADD_FAILURE() << text.toStdString();
    return nullptr;
}

std::string PdfInfo(const QString& pdf)
{
    // Runs the external pdfinfo tool. If it cannot start or takes longer than a minute the result
    // is empty, and the searches in it fail.
    QProcess process;
    process.start("pdfinfo", {pdf});
    return process.waitForFinished(60000) ? process.readAllStandardOutput().toStdString() : std::string();
}

TEST_F(Exports, ThePrinterSetUpInOneWindowIsTheOneTheOtherPrintsOn)
{
    Solve();
    program.StockForm = program.Create<TStockForm>(program);
    TStockForm& stock = *program.StockForm;
    Fill(stock.Stock.Grid, stock.Stock.RowCount, {{"6000", "2", "", "4.5"}});
    // Both windows print through this one object. Its page layout is kept here and put back at the
    // end, so that the A5 set below does not carry over into other tests.
    QPrinter& printer = toolkit::ProgramPrinter();
    const QPageLayout pageLayout = printer.pageLayout();

    // The main window's set-up chooses a PDF file; the stock page prints into it without asking
    // for another.
    const QString chosen = home.path + "/chosen.pdf";
    dialogs.setNextPrint(chosen);
    Entry(form->TaskPopup, "Printer se&tup")->trigger();
    EXPECT_EQ(LastDialog().type, ShownDialog::Print);
    EXPECT_EQ(LastDialog().caption, "Printer setup");
    // This handler accepts the print dialog without naming a file and refuses a set-up dialog, so
    // the output can only go to the file chosen before.
    toolkit::SetPrintDialogHandler([](QPrinter&, bool setup) { return !setup; });
    dialogs.setNextAnswer(mrOk);
    EXPECT_TRUE(stock.StockPrinting(false));
    // With the handler removed, the queued answers serve the print dialogs again.
    toolkit::SetPrintDialogHandler(nullptr);
    EXPECT_NE(PdfInfo(chosen).find("Pages:"), std::string::npos);

    // The stock page's set-up is the same dialog on the same printer.
    const QString other = home.path + "/other.pdf";
    dialogs.setNextPrint(other);
    Entry(stock.Stock.FileMenu, "Printer Se&tup")->trigger();
    EXPECT_EQ(LastDialog().caption, "Printer setup");
    // Set up from the stock page, yet read from the printer object that the main window uses.
    EXPECT_EQ(printer.outputFileName(), other);

    // A page size set up there is the one the task report comes out on.
    toolkit::SetPrintDialogHandler([](QPrinter& p, bool setup) {
        // The lambda stands for a user who picks A5 in the set-up dialog, and it makes sure that
        // this is the dialog being opened.
        EXPECT_TRUE(setup);
        return p.setPageSize(QPageSize(QPageSize::A5));
    });
    Entry(stock.Stock.FileMenu, "Printer Se&tup")->trigger();
    toolkit::SetPrintDialogHandler(nullptr);
    const QString report = home.path + "/report.pdf";
    dialogs.setNextAnswer(mrOk);
    dialogs.setNextPrint(report);
    Entry(form->TaskPopup, "&Compact")->trigger();
    // pdfinfo names the paper format in brackets after the page size.
    EXPECT_NE(PdfInfo(report).find("(A5)"), std::string::npos) << PdfInfo(report);
    EXPECT_TRUE(dialogs.allAnswered());
    printer.setPageLayout(pageLayout);
}

TEST_F(Exports, AnInvalidTableStopsTheTaskExportBeforeTheDialog)
{
    Pieces({{"400", "2", "", "A"}, {"abc", "1", "", ""}});
    Stock({{"1000", "3", "", "5"}});
    Item("FileSolutComp")->trigger();
    // The error about abc is the one dialog shown, so the export stopped before asking for a file
    // name.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(LastDialog().type, ShownDialog::Message);
    EXPECT_EQ(LastDialog().kind, toolkit::DialogKind::Error);
    EXPECT_EQ(QDir(home.path + "/export").entryList(QDir::Files), QStringList());
}

TEST_F(Exports, MoreThanAThousandSawDataSetsAreAskedForAfterTheDialog)
{
    // 1001 bars of one layout, one piece each: 1001 data sets.
    constexpr int n = 1001;
    Pieces({{"100", std::to_string(n), "", ""}});
    Stock({{"1000", std::to_string(n), "", "5"}});
    form->SolverOverride = SolveWith([](RunData& d) {
        engine::ExchangeBlock& b = d.Block;
        for (int i = 1; i <= n; ++i) {
            // Piece i lies on stock item i, and all items share layout 1 and variant 1, which
            // gives one row for 1001 bars.
            b.PartItemGroup[i] = 1;
            b.PartItemStock[i] = int16_t(i);
            b.StockItemGroup[i] = 1;
            b.StockItemLayout[i] = 1;
            b.StockItemVariant[i] = 1;
            b.StockItemPieces[i] = 1;
            // A bar of 1000 less a piece of 100 leaves 900, held in hundredths.
            b.StockItemWaste[i] = 90000;
        }
        FrameResults(b, n, n);
        b.ResUtilization = 10000;
        b.ResStocksUsed = b.ResPiecesCut = n;
        b.ResLayouts = b.ResLayRows = 1;
        b.ResCuts = 1;
    });
    form->GetOptSets();
    ASSERT_TRUE(form->GetGridData(0));
    form->RunSolver(true);
    ASSERT_TRUE(form->ResultPresent);

    // This answer is for the question about the number of sets; the file name for the save dialog
    // is queued in Choose.
    dialogs.setNextAnswer(mrCancel);
    Choose("FileElumatec", "many-EL.dgx");
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].type, ShownDialog::SaveFile);
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Number of data sets to export (1001) exceeds 1000. Continue ?"});
    // Refusing the question leaves no file, although a name had been chosen already.
    EXPECT_FALSE(QFile::exists(home.path + "/export/many-EL.dgx"));

    dialogs.setNextAnswer(mrOk);
    Choose("FileElumatec", "many-EL.dgx");
    const std::string file = Read("export/many-EL.dgx");
    // After the control byte and a 1 come four digits with the number of data sets, 1001 here and
    // 0003 for the three pieces of the small task. The literal is split so that the hex escape
    // ends before the digits.
    EXPECT_EQ(file.substr(0, 6), "\x02"
                                 "11001");
    // One line for each data set and one for the header.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), n + 1);
}

} // namespace

// The report's first line: the date, the time without its zone, then the title.
TEST_F(Exports, TheReportDateLineHoldsDateAndTimeWithoutTheZone)
{
    Solve();
    const QDateTime before = QDateTime::currentDateTime();
    Choose("FileSolutComp", "dated.sol");
    const std::string report = Read("export/dated.sol");
    // The line is cut at the line feed, and trimming removes a carriage return left before it.
    const QString first = QString::fromStdString(report.substr(0, report.find('\n'))).trimmed();
    // The title's position marks the end of the time. With a date of 8 characters and a time of 8
    // it is 8 + 2 + 8 = 18, and the time is then the 18 - 8 - 2 = 8 characters from position 10.
    const int task = int(first.indexOf(",  TASK: Door frames"));
    ASSERT_GT(task, 0) << first.toStdString();
    const QString date = first.left(first.indexOf(", "));
    const QString time = first.mid(date.size() + 2, task - date.size() - 2);
    // The date follows the system's short format, so the expected text is built from the same
    // locale instead of being fixed.
    EXPECT_EQ(date, QLocale::system().toString(before.date(), QLocale::ShortFormat));
    EXPECT_FALSE(time.contains(before.timeZoneAbbreviation())) << time.toStdString();
    // Hours, minutes and seconds may be parted by colons or dots and followed by an AM or PM mark,
    // as locales differ; a zone after them would break the match.
    EXPECT_TRUE(QRegularExpression("^[0-9]{1,2}[:.][0-9]{2}[:.][0-9]{2}( ?[AaPp]\\.? ?[Mm]\\.?)?$")
                    .match(time)
                    .hasMatch())
        << time.toStdString();
}
