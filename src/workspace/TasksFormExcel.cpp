// The task and its solution as a workbook or a web page: the "&Data" menu's two entries and the
// export command that the automatic export after a run shares.
#include "workspace/TasksForm.h"

#include "toolkit/Dialogs.h"
#include "workspace/Messages.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/SettingsStartup.h"
#include "workspace/core/ExportNames.h"

#include <QFileInfo>
#include <QMenu>

// Adds the Excel and HTML entries to the import menu and exports the task, with its solution if
// that is still current, as an .xls or .htm file. Both entries and the automatic export go through
// TaskExportExcel, which checks tables and settings, settles the name in Ini.ExportFileName and
// passes it to Outputs.workbook. The entries need ImportPopup to exist, and a second call adds
// nothing.
void TTasksForm::CreateWorkbookExportItems()
{
    if (FileSolutExcel || !ImportPopup)
        return;
    const QString caption = "Export &Task / Solution";
    QMenu* solution = nullptr;
    for (QAction* item : ImportPopup->actions())
        if (item->menu() && item->text() == caption)
            solution = item->menu();
    if (!solution) {
        solution = ImportPopup->addMenu(caption);
        solution->setObjectName("FileSolut");
    }
    FileSolutExcel = solution->addAction("&MS Excel (.xls file)");
    FileSolutExcel->setObjectName("FileSolutExcel");
    FileSolutHTML = solution->addAction("&HTML (.htm file)");
    FileSolutHTML->setObjectName("FileSolutHTML");
    connect(FileSolutExcel, &QAction::triggered, this, [this] { TaskExportExcel(false, false); });
    connect(FileSolutHTML, &QAction::triggered, this, [this] { TaskExportExcel(false, true); });
}

void TTasksForm::TaskExportExcel(bool automatic, bool html)
{
    // The first table that fails its check ends the export, before the stored name is touched.
    if (!BoxValidGrid() || !CntValidGrid(false) || !srsValidGrid())
        return;
    if (Program.OptForm && !Program.OptForm->OptValidEditsAll())
        return;
    // A solution that no longer fits the tables counts as none: the task is exported without it.
    const bool noSolution = !ResultPresent || ResultStale;
    const std::string proposed = ProposedExportName(TaskFileName(), html ? ".htm" : ".xls");
    std::string& exportName = Program.Settings.Ini.ExportFileName;
    if (automatic) {
        exportName = AutomaticExportName(exportName, proposed);
    } else {
        toolkit::TFileDialog dialog;
        dialog.Title = QString("Choose ") + (html ? "HTML" : "MS Excel") + " file name to export task " +
                       (noSolution ? "(no solution)" : "& solution");
        dialog.InitialDir = QFileInfo(QString::fromStdString(ProgramPath(exportName))).absolutePath();
        dialog.Filter = html ? "HTML files (*.htm)|*.htm" : "MS Excel files (*.xls)|*.xls";
        dialog.DefaultExt = html ? "htm" : "xls";
        dialog.FileName = QString::fromStdString(proposed);
        if (!dialog.ExecuteSave())
            return;
        // Reached only after the dialog was accepted, so cancelling keeps the previous export
        // name.
        exportName = RelativeFileName(dialog.FileName, QString()).toStdString();
    }
    // The writer reports its own failure.
    if (Outputs.workbook)
        Outputs.workbook->WriteResultWorkbook(!noSolution, html, ProgramPath(exportName));
}
