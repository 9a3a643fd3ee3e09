/*
 * Builds a small dialog whose two check boxes write straight into the program's settings, and ends
 * its own construction by running the settings start-up. FormCreate hands SettingsStartup
 * callbacks into the tasks and stock forms, then either terminates the program or has ShowSwitches
 * copy the loaded values into the boxes. Boxes and settings are tied both ways: toggled stores a
 * box's state, ShowSwitches shows the stored one.
 */
#include "workspace/AboutForm.h"

#include "toolkit/Dialogs.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/SettingsStartup.h"
#include "workspace/StockForm.h"
#include "workspace/TasksForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutForm::TAboutForm(TProgram& program, QWidget* parent) : QDialog(parent), Program(program)
{
    Program.AboutForm = this;
    setObjectName("AboutForm");
    setWindowTitle("About  Stavrin");

    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel("Stavrin 3.11", this);
    QFont big = name->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    name->setFont(big);
    layout->addWidget(name);
    layout->addWidget(new QLabel("One-dimensional stock cutting optimizer", this));
    layout->addWidget(new QLabel("Pieces, stock bars and stock ranges: cutting layouts with the least "
                                 "waste or cost.",
                                 this));
    SoundsCheck = new QCheckBox("Sounds", this);
    SoundsCheck->setObjectName("SoundsCheck");
    // Both boxes are ticked before toggled is connected, so this starting state is not written to
    // the settings.
    SoundsCheck->setChecked(true);
    HintsCheck = new QCheckBox("Hints/Prompts", this);
    HintsCheck->setObjectName("HintsCheck");
    HintsCheck->setChecked(true);
    auto* checks = new QHBoxLayout;
    checks->addWidget(SoundsCheck);
    checks->addWidget(HintsCheck);
    checks->addStretch();
    layout->addLayout(checks);
    OkBut = new QPushButton("Ok", this);
    OkBut->setObjectName("OkBut");
    OkBut->setDefault(true);
    layout->addWidget(OkBut, 0, Qt::AlignRight);

    connect(OkBut, &QPushButton::clicked, this, &QDialog::accept);
    connect(SoundsCheck, &QCheckBox::toggled, this,
            [this](bool on) { Program.Settings.Ini.PlaySounds = on; });
    // toggled also fires when ShowSwitches changes the box: stored hints that are off untick it
    // and so reach an existing OptForm, while a box already in the right state sends nothing.
    connect(HintsCheck, &QCheckBox::toggled, this, [this](bool on) {
        Program.Settings.Ini.ShowPrompts = on;
        if (Program.OptForm)
            Program.OptForm->FormsShowHints(on);
    });
    // Ticking "Sounds" lets the user hear it.
    connect(SoundsCheck, &QCheckBox::clicked, this, [](bool checked) {
        // clicked comes from the user and not from setChecked, so showing the stored switches
        // makes no beep.
        if (checked)
            toolkit::MessageBeep(toolkit::BeepDefault);
    });

    // Comes last because ShowSwitches needs both boxes and their connections.
    FormCreate();
}

// The settings start-up: settings files, data folders and the last task and lists.
void TAboutForm::FormCreate()
{
    // The last task comes back through the main window's own load and open commands.
    StoredDataLoaders loaders;
    // A form not yet registered in Program leaves its callbacks unset, so both forms have to exist
    // before this dialog is built for their data to be loaded through them.
    if (TTasksForm* tasks = Program.TasksForm) {
        loaders.LoadTask = [tasks](const std::string&) { tasks->LoadLastTask(); };
        loaders.OpenTask = [tasks] { return tasks->OpenTask(false, false); };
    }
    if (TStockForm* stock = Program.StockForm) {
        loaders.LoadStock = [stock](const std::string&) { stock->LoadStock(); };
        loaders.OpenStock = [stock] { return stock->OpenStock(false, false); };
        loaders.LoadSample = [stock](const std::string&) { stock->LoadSampl(); };
        loaders.OpenSample = [stock] { return stock->OpenSampl(false, false); };
    }
    if (!SettingsStartup(Program, loaders)) {
        Program.Terminate();
        return;
    }
    ShowSwitches();
    Program.StartupComplete = true;
}

void TAboutForm::ShowSwitches()
{
    SoundsCheck->setChecked(Program.Settings.Ini.PlaySounds);
    HintsCheck->setChecked(Program.Settings.Ini.ShowPrompts);
}
