/*
 * Builds the program's windows in one fixed order and then runs the Qt message loop. The main
 * window comes first, because the later steps hand other windows and the two export objects to its
 * Outputs. Messages are processed twice between the creations, and a program terminated by then
 * makes CreateForms return false at once. RunMainBlock then returns 0 without showing the main
 * window or entering the loop.
 */
#include "MainBlock.h"

#include "engine/qt/DemoMultiForm.h"
#include "output/Exports.h"
#include "output/ImageReport.h"
#include "output/ResultWorkbookExport.h"
#include "output/SeqNoForm.h"
#include "output/ViewForm.h"
#include "workspace/AboutForm.h"
#include "workspace/DemoStatForm.h"
#include "workspace/MatchForm.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/StockForm.h"
#include "workspace/TasksForm.h"
#include "workspace/TrackForm.h"

#include <QApplication>

#include <exception>

bool CreateForms(TProgram& program)
{
    program.Title = "Stavrin";
    program.HelpFile = "stvrn.chm";
    QCoreApplication::setApplicationName(program.Title);

    program.TasksForm = program.Create<TTasksForm>(program);
    program.ProcessMessages();
    if (program.Terminated())
        return false;

    program.StockForm = program.Create<TStockForm>(program);
    program.TasksForm->Outputs.stockLists = program.StockForm;
    program.ViewForm = program.Create<TViewForm>(program);
    program.TasksForm->Outputs.layout = program.ViewForm;
    program.OptForm = program.Create<TOptForm>(program);
    program.ProcessMessages();
    if (program.Terminated())
        return false;

    program.MatchForm = program.Create<TMatchForm>(program);
    program.TrackForm = program.Create<TTrackForm>(program);
    program.SeqNoForm = program.Create<TSeqNoForm>(program);
    program.TasksForm->Outputs.sequence = program.SeqNoForm;
    // Owned by the main window, whose menus call them.
    program.TasksForm->Outputs.exports = new TResultExports(program, program.TasksForm);
    program.TasksForm->Outputs.workbook = new TResultWorkbookExport(program, program.TasksForm);
    program.DemoStatForm = program.Create<TDemoStatForm>(program);
    program.TasksForm->Outputs.benchmark = program.DemoStatForm;
    program.DemoMultiForm = program.Create<TDemoMultiForm>();

    // Without a printer only image printing is lost.
    program.ImageReportFailed = false;
    // A std::exception from this one creation does not stop the start: ImageReport stays null and
    // ImageReportFailed is set, so code that uses ImageReport must reckon with null.
    try {
        program.ImageReport = program.Create<TImageReport>(program);
    } catch (const std::exception&) {
        program.ImageReport = nullptr;
        program.ImageReportFailed = true;
    }

    program.AboutForm = program.Create<TAboutForm>(program);
    // Checks Terminated once more, for the windows created since the last check; StartupComplete
    // must be set as well before the main window may be shown.
    return program.StartupComplete && !program.Terminated();
}

int RunMainBlock(TProgram& program)
{
    if (!CreateForms(program))
        return 0;
    program.TasksForm->show();
    return QApplication::exec();
}
