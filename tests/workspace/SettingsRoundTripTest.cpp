// Settings changed in the settings window survive closing and starting the program again.
#include "workspace/AboutForm.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"
#include "workspace/core/SettingsFiles.h"

#include "ProgramHome.h"
#include "toolkit/Dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace toolkit;

namespace {

// The windows that the settings start-up and the exit need, created in the program's order.
struct RunningProgram {
    RunningProgram()
    {
        program.TasksForm = program.Create<TTasksForm>(program);
        program.OptForm = program.Create<TOptForm>(program);
        program.AboutForm = program.Create<TAboutForm>(program);
    }
    TOptForm& opt() { return *program.OptForm; }

    TProgram program;
};

} // namespace

TEST(SettingsRoundTrip, WindowValuesSurviveExitAndStart)
{
    ProgramHome home;
    {
        ScriptedDialogs script;
        script.setNextAnswer(mrOk);
        script.setNextAnswer(mrOk);
        RunningProgram run;
        ASSERT_TRUE(run.program.StartupComplete);
        // The first start has no "stvrn.ini" and makes the default task.
        EXPECT_EQ(script.messages().size(), 2);
        EXPECT_EQ(script.messages().value(1), "New task created:  tasks/task0.tsk");
        TOptForm& opt = run.opt();

        opt.CostCheck->click();
        opt.LastCheck->click();
        opt.PowerTrack->setValue(9);
        opt.LthMinTrack->setValue(-3);
        opt.KindUpDn->setValue(12);
        opt.BundleUpDn->setValue(4);
        opt.ReusEdit->setText("1500");
        EXPECT_EQ(opt.OptValidEdit(opt.ReusEdit), 0);
        opt.ReusabUpDn->setValue(30);
        opt.BBEdit->setText("3.5");
        EXPECT_EQ(opt.OptValidEdit(opt.BBEdit), 0);
        opt.GripCheck->click();
        opt.KeepRadio->click();
        // The main window's "Range" box.
        run.program.Settings.Opt.RangeMode = true;

        // Format page: three decimals for sizes, one for costs, applied.
        opt.DecimUpDn->setValue(3);
        opt.CostDecimUpDn->setValue(1);
        script.clear();
        script.setNextAnswer(mrOk);
        script.setNextAnswer(mrOk);
        opt.ApplyButton->click();
        EXPECT_EQ(run.program.Settings.Ini.Format.SizeAccuracy, 3);
        EXPECT_EQ(run.program.Settings.Ini.Format.CostAccuracy, 1);

        // The settings belong to the task too: the exit offers to save it, and it is saved.
        script.clear();
        script.setNextAnswer(mrYes);
        ASSERT_TRUE(run.program.TasksForm->FormCloseActions());
        EXPECT_EQ(script.messages(), QStringList{"Save current task data\rin:  tasks/task0.tsk ?"});
        EXPECT_TRUE(script.allAnswered());
    }
    {
        ScriptedDialogs script;
        RunningProgram run;
        ASSERT_TRUE(run.program.StartupComplete);
        EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join("|").toStdString();
        TOptForm& opt = run.opt();
        EXPECT_TRUE(opt.CostCheck->isChecked());
        EXPECT_FALSE(opt.LastCheck->isChecked());
        EXPECT_EQ(opt.PowerTrack->value(), 9);
        EXPECT_EQ(opt.LthMinTrack->value(), -3);
        EXPECT_EQ(opt.KindUpDn->value(), 12);
        EXPECT_EQ(opt.BundleUpDn->value(), 4);
        EXPECT_EQ(opt.ReusEdit->text(), "1500");
        EXPECT_EQ(opt.ReusabUpDn->value(), 30);
        EXPECT_EQ(opt.BBEdit->text(), "3.5");
        EXPECT_TRUE(opt.GripCheck->isChecked());
        EXPECT_TRUE(opt.KeepRadio->isChecked());
        EXPECT_FALSE(opt.TaskRadio->isChecked());
        EXPECT_EQ(opt.DecimUpDn->value(), 3);
        EXPECT_EQ(opt.CostDecimUpDn->value(), 1);
        EXPECT_EQ(run.program.Number.sizeScale, 1000);
        EXPECT_EQ(run.program.Number.costScale, 10);
        EXPECT_TRUE(run.program.Settings.Opt.RangeMode);
        EXPECT_TRUE(run.program.TasksForm->srsPanel->isVisibleTo(run.program.TasksForm));
        EXPECT_FALSE(run.program.TasksForm->CntPanel->isVisibleTo(run.program.TasksForm));
        ASSERT_TRUE(run.program.TasksForm->FormCloseActions());
    }
}

TEST(SettingsRoundTrip, TaskSpecificSettingsAreNotKeptAcrossStarts)
{
    ProgramHome home;
    {
        ScriptedDialogs script;
        script.setNextAnswer(mrOk); // no "stvrn.ini" yet
        script.setNextAnswer(mrOk); // "New task created"
        RunningProgram run;
        ASSERT_TRUE(run.program.StartupComplete);
        run.opt().PowerTrack->setValue(2);
        // The task is left as it was made: only the program-wide settings file gets the change.
        script.setNextAnswer(mrNo);
        ASSERT_TRUE(run.program.TasksForm->FormCloseActions());
        EXPECT_EQ(script.messages().value(2), "Save current task data\rin:  tasks/task0.tsk ?");
        EXPECT_TRUE(script.allAnswered());
    }
    {
        ScriptedDialogs script;
        RunningProgram run;
        ASSERT_TRUE(run.program.StartupComplete);
        // "Load task specific": the program-wide optimizer settings are not read at start.
        EXPECT_TRUE(run.opt().TaskRadio->isChecked());
        EXPECT_EQ(run.opt().PowerTrack->value(), 5);
        ASSERT_TRUE(run.program.TasksForm->FormCloseActions());
    }
}
