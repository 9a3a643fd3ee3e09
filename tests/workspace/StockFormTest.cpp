// The stock page's lists: kept in their files across runs of the program.
#include "MainWindowFixture.h"
#include "ProgramHome.h"

#include "toolkit/Dialogs.h"
#include "toolkit/StringGrid.h"
#include "workspace/AboutForm.h"
#include "workspace/MatchForm.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/StockForm.h"
#include "workspace/TasksForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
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

Rows Filled(const TStockForm::ListPage& page)
{
    const Rows all = page.Grid->toRows();
    return {all.begin() + 1, all.begin() + 1 + page.RowCount};
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A first start in a fresh folder: no settings file, a new task and two new lists.
void AnswerFirstStart(ScriptedDialogs& script)
{
    for (int i = 0; i < 4; ++i)
        script.setNextAnswer(mrOk);
}

} // namespace

TEST(StockForm, ListsEditedAndSavedComeBackWithTheNextStart)
{
    ProgramHome home;
    ClearUnexpectedDialogs();
    std::string stockBytes, sampleBytes;
    Rows stockRows, sampleRows;
    {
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
        FillTable(form.Stock.Grid, form.Stock.RowCount,
                  {{"6000", "12", "3", "45.5"}, {"1200.25", "-4", "", "0"}});
        form.Stock.CommEdit->setText("offcuts of May");
        FillTable(form.Sampl.Grid, form.Sampl.RowCount, {{"800", "10", "2", "A-1"}, {"350", "0", "", ""}});

        // The exit asks for both changed lists and saves them.
        script.setNextAnswer(mrYes);
        script.setNextAnswer(mrYes);
        ASSERT_TRUE(run.program.TasksForm->FormCloseActions());
        EXPECT_EQ(script.messages().mid(4),
                  (QStringList{"Save current Stock List state\rin:  material/material0.stc ?",
                               "Save current Sample List\rin:  samples/samples0.spl ?"}))
            << script.messages().join(" | ").toStdString();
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
    EXPECT_EQ(form.Stock.CommEdit->text(), " offcuts of May");
    EXPECT_EQ(form.Stock.FileEdit->text(), "material/material0.stc");
    // The files stay held: another holder finds them in use.
    EXPECT_TRUE(IsFileLocked(home.file("material/material0.stc")));

    // Unchanged, nothing is written; saved again, the bytes are the same.
    ASSERT_TRUE(form.SaveStock(true, true));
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
        ASSERT_TRUE(run.program.TasksForm->FormCloseActions());
    }
    const std::string good = testsupport::readFile(home.file("material/material0.stc"));
    const std::string broken[] = {good.substr(0, good.size() / 2 / 4 * 4 - 4), std::string(40, '\x5a')};
    for (const std::string& bytes : broken) {
        WriteFile(home.file("material/material0.stc"), bytes);
        ScriptedDialogs script;
        script.setNextAnswer(mrOk);
        RunningProgram run;
        ASSERT_TRUE(run.program.StartupComplete);
        EXPECT_EQ(script.messages(), QStringList{"Stock file access error."});
        EXPECT_EQ(run.stock().Stock.RowCount, 0);
        // The exit finds nothing changed and writes nothing over the file.
        ASSERT_TRUE(run.program.TasksForm->FormCloseActions());
        EXPECT_EQ(testsupport::readFile(home.file("material/material0.stc")), bytes);
    }
}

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
    EXPECT_FALSE(form.SaveStock(true, false));
    EXPECT_EQ(script.messages().last(), "Stock file write error");
    // Still changed: the next save with only-if-changed tries again.
    run.program.Settings.Ini.StockFileName = "material/material0.stc";
    ASSERT_TRUE(form.SaveStock(true, false));
    EXPECT_TRUE(form.SaveStock(true, true)); // now unchanged: no question
    EXPECT_TRUE(script.allAnswered());
}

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
    opt.DecimUpDn->setValue(0);
    opt.CostDecimUpDn->setValue(1);
    script.clear();
    script.setNextAnswer(mrOk);
    script.setNextAnswer(mrOk);
    opt.ApplyButton->click();
    ASSERT_EQ(run.program.Settings.Ini.Format.SizeAccuracy, 0);
    EXPECT_EQ(Filled(form.Stock), (Rows{{"6000", "3", "1", "5.2"}, {"3000", "1", "", "7"}}));
    EXPECT_EQ(Filled(form.Sampl), (Rows{{"800", "3", "", "A"}}));
}
