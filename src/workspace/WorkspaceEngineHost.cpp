/*
 * Connects the solver's host interface to the tasks form: scales and the developer setting are
 * read from the program, while messages, progress windows and figures go out to the screen. It
 * holds a reference to the form, which must outlive it.
 */
#include "workspace/WorkspaceEngineHost.h"

#include "engine/qt/WaitForm.h"
#include "workspace/Messages.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"
#include "workspace/TrackForm.h"

#include <QLabel>

WorkspaceEngineHost::WorkspaceEngineHost(TTasksForm& form) : QtEngineHost(&form), form_(form)
{
    // Taken once here; a later change of the program's setting does not reach this host by itself.
    setMultiTrackForm(form.Program.DemoMultiForm);
}

double WorkspaceEngineHost::sizeScale() const
{
    // Read at each call, so a changed number format takes effect without a new host.
    return form_.Program.Number.sizeScale;
}

double WorkspaceEngineHost::costScale() const
{
    return form_.Program.Number.costScale;
}

void WorkspaceEngineHost::showMessage(engine::MessageKind kind, const std::string& text)
{
    // Every kind other than Error is shown as information.
    ShowMessageDialog(QString::fromStdString(text),
                      kind == engine::MessageKind::Error ? DialogKind::Error : DialogKind::Information,
                      toolkit::mbOK);
}

void WorkspaceEngineHost::placeProgress(engine::ProgressKind kind)
{
    // There may be no window for this kind, and then nothing is placed.
    if (engine::WaitForm* window = progressWindow(kind))
        form_.WaitFormPosition(window, 0);
}

bool WorkspaceEngineHost::developerMode() const
{
    return form_.Program.DeveloperMode;
}

void WorkspaceEngineHost::setDeveloperFigures(const std::string& criterion, const std::string& iterations,
                                              const std::string& time)
{
    // Each label is tested by itself, so one that is absent does not keep the others from being
    // updated.
    if (form_.CritLab)
        form_.CritLab->setText(QString::fromStdString(criterion));
    if (form_.IterLab)
        form_.IterLab->setText(QString::fromStdString(iterations));
    if (form_.SecLab)
        form_.SecLab->setText(QString::fromStdString(time));
}

void WorkspaceEngineHost::setTrackTimeLabel(const std::string& text)
{
    // Kept even when there is no track form to show it; FillBinGrid copies it into the label
    // later.
    TrackTimeText = text;
    if (form_.Program.TrackForm && form_.Program.TrackForm->SecTimeLab)
        form_.Program.TrackForm->SecTimeLab->setText(QString::fromStdString(text));
}
