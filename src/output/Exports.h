#pragma once

// The exporters of the main window: the task report, the layout lists, the labels and the saw
// machine files written to a file (chosen in the save dialog, or automatically into the export
// folder), and the task report and labels printed.

#include "output/core/ExportFiles.h"
#include "output/core/LabelSheets.h"
#include "output/core/TaskReport.h"
#include "workspace/OutputSeams.h"
#include "workspace/core/ExportNames.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QPrinter;
class TProgram;
class TTasksForm;

class TResultExports : public QObject, public ExportOutput {
    Q_OBJECT
public:
    explicit TResultExports(TProgram& program, QObject* parent = nullptr);
    ~TResultExports() override;

    TProgram& Program;
    // The program's printer: the task report and the labels print on it like every other window.
    QPrinter& Printer();

    void TaskExporting(bool automatic, int form);
    void LaysExporting(bool automatic, int form, bool csv);
    void LabelExporting(bool automatic, int sheet);
    void LaysExportElumatec();
    void LaysExportTiger();
    void TaskPrinting(int form);
    void LabelPrinting(int sheet);

    // What the windows show, for the writers.
    TaskReportInput ReportInput(bool solution) const;
    LabelInput LabelsInput() const;

    void RunExport(AutoExport step) override;
    void MenuExport(AutoExport step) override;
    void ExportElumatec() override { LaysExportElumatec(); }
    void ExportTigerStop() override { LaysExportTiger(); }
    void PrintTaskReport(int form) override { TaskPrinting(form); }
    void PrintLabels(int sheet) override { LabelPrinting(sheet); }
    void PrinterSetup() override;

private:
    struct Target {
        QString title, filter, defaultExt;
        std::string ending; // ".sol", "-EL.dgx"
        const char* errorMessage = "";
    };
    // The dialog (or the automatic name) sets the last export name; false when cancelled.
    bool ChooseExportFile(bool automatic, const Target& target);
    // Writes the last export file; an exception of the writer counts as a failed write.
    ExportFileResult WriteChosenFile(const std::function<bool(TextSink&)>& writer);
    // Both, with the target's message on a failure.
    void ExportFile(bool automatic, const Target& target, const std::function<bool(TextSink&)>& writer);
    static Target SawTarget(bool elumatec);
    void SawFileExporting(bool elumatec);
    void Export(AutoExport step, bool automatic);
    // The tables and the settings validate (each validator reports its own problem).
    bool TablesValid() const;
    bool SolutionCurrent() const;
    // Sets up and prints through the printer; false when the dialog was cancelled.
    bool PrintText(bool choosePages, const std::string& pdfEnding,
                   const std::function<bool(TextSink&, int firstPage, int lastPage)>& writer);
};
