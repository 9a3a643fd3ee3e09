/*
 * Writes the task, its solution, layouts, labels and saw data to files, and prints the report and
 * the labels. An export checks its preconditions, describes the file in a Target, settles the name
 * and passes a writer callback to WriteChosenFile. The name travels between these steps in the
 * settings' ExportFileName, so ChooseExportFile must come before WriteChosenFile. Reports and
 * labels need valid tables, while layouts and saw files need only a result that is present, even a
 * stale one. Printing gives the same report and label writers a printer sink.
 */
#include "output/Exports.h"

#include "output/PrinterSink.h"
#include "output/SeqNoForm.h"
#include "output/core/LayoutList.h"
#include "output/core/SawFiles.h"
#include "toolkit/Dialogs.h"
#include "toolkit/LocaleText.h"
#include "toolkit/PrintSetup.h"
#include "toolkit/PrinterText.h"
#include "toolkit/StringGrid.h"
#include "workspace/Messages.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/SettingsStartup.h"
#include "workspace/TasksForm.h"
#include "workspace/core/RunData.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPrinter>
#include <QSpinBox>

#include <algorithm>

using toolkit::mbOK;
using toolkit::mbOKCancel;
using toolkit::mrOk;

namespace {

const char* const LayoutWriteError = "Layout export file write error";

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A missing edit counts as an empty one, so ReportInput needs no check per field.
std::string Text(const QLineEdit* edit)
{
    return edit ? edit->text().toStdString() : std::string();
}

// Takes the column before the row, and gives an empty text for a missing grid.
std::string Cell(const StringGrid* grid, int col, int row)
{
    return grid ? grid->cellText(col, row) : std::string();
}

// The options the results grid was filled with.
ResultsGridOptions GridOptions(const TTasksForm& form, const RunData& d)
{
    ResultsGridOptions options;
    options.format = {form.LayoutViewFormat(), form.LayoutShowFormat(), false};
    options.showLayoutNumbers = form.ShowLayoutNumbers;
    options.ignoreQuantity = form.Program.Settings.Ini.IgnorePieceQty;
    // At least 5, else one more than the result rows: 3 rows give max(6, 5) - 1 = 5, and 10 rows
    // give 11.
    options.capacity = std::max(6, d.Block.ResLayRows + 2) - 1;
    return options;
}

} // namespace

TResultExports::TResultExports(TProgram& program, QObject* parent) : QObject(parent), Program(program)
{
    setObjectName("ResultExports");
}

TResultExports::~TResultExports() = default;

QPrinter& TResultExports::Printer()
{
    return toolkit::ProgramPrinter();
}

// The checks stop at the first table that fails, so later ones are not run. Without an options
// window its edits count as valid.
bool TResultExports::TablesValid() const
{
    TTasksForm* form = Program.TasksForm;
    if (!form || !form->BoxValidGrid() || !form->CntValidGrid(false) || !form->srsValidGrid())
        return false;
    return !Program.OptForm || Program.OptForm->OptValidEditsAll();
}

// A result that is present but stale does not count: reports then go out without a solution, and
// labels are refused.
bool TResultExports::SolutionCurrent() const
{
    const TTasksForm* form = Program.TasksForm;
    return form && form->ResultPresent && !form->ResultStale;
}

// Gathers the report's data from the windows and settings. The tasks window must exist, which the
// callers ensure through TablesValid. The solution part is filled only when asked for and when run
// data is there.
TaskReportInput TResultExports::ReportInput(bool solution) const
{
    TaskReportInput in;
    const TTasksForm& form = *Program.TasksForm;
    const IniSettings& ini = Program.Settings.Ini;
    // Read once, so that date and time belong to the same moment, even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    in.dateTime =
        (toolkit::ShortDateText(now.date()) + ", " + toolkit::LongTimeText(now.time())).toStdString();
    in.title = Text(form.TitleEdit);
    in.comment = Text(form.CommentEdit);
    auto trim = [](std::string& s) { s = Q(s).trimmed().toStdString(); };
    trim(in.title);
    trim(in.comment);
    in.taskFileName = DisplayFileName(Q(ini.TaskFileName)).toStdString();
    in.sampleFileName = DisplayFileName(Q(ini.SampleFileName)).toStdString();
    in.stockFileName = DisplayFileName(Q(ini.StockFileName)).toStdString();

    // Rows are read from 1 up to the row count, four columns each.
    for (int r = 1; r <= form.PieceRowCount; ++r)
        in.pieces.push_back({Cell(form.BoxGrid, 0, r), Cell(form.BoxGrid, 1, r), Cell(form.BoxGrid, 2, r),
                             Cell(form.BoxGrid, 3, r)});
    in.pieceSizeTotal = Text(form.BoxSizeEd);
    in.pieceQuantityTotal = Text(form.BoxSumEd);
    in.pieceLeftTotal = Text(form.BoxLeftEd);
    for (int r = 1; r <= form.StockRowCount; ++r)
        in.stock.push_back({Cell(form.CntGrid, 0, r), Cell(form.CntGrid, 1, r), Cell(form.CntGrid, 2, r),
                            Cell(form.CntGrid, 3, r)});
    in.stockSizeTotal = Text(form.CntSizeEd);
    in.stockCostTotal = Text(form.CntCostEd);
    in.stockMaxTotal = Text(form.CntSumEd);
    in.stockUsedTotal = Text(form.CntUsedEd);
    in.rangeMode = form.RangeModeOn();
    // The array is indexed by row and then column, the grid by column and then row: range[2][1]
    // comes from column 1, row 3.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            in.range[std::size_t(r)][std::size_t(c)] = Cell(form.srsGrid, c, r + 1);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            in.rangeResult[std::size_t(r)][std::size_t(c)] = Cell(form.srsResGrid, c, r + 1);

    // The options window, when there is one, supplies the values; the stored settings serve only
    // without it.
    const OptimizerSettings opt = Program.OptForm ? Program.OptForm->OptSettings() : Program.Settings.Opt;
    in.intensity = opt.PowerTrack;
    in.costOptim = opt.CostCheck;
    in.ignoreLast = opt.LastCheck;
    in.lowerLayouts = opt.LayMinTrack;
    in.shorterLonger = opt.LthMinTrack;
    in.stockTypes = opt.TypeUpDn;
    in.pieceKinds = opt.KindUpDn;
    in.maxPieces = opt.PieceUpDn;
    in.bundle = opt.BundleUpDn;
    in.reusability = opt.ReusabUpDn;
    in.endZone = opt.GripCheck;
    in.reusableLength = opt.ReusEdit;
    in.bladeThickness = opt.BBEdit;
    in.endZoneLength = opt.BWEdit;

    // A negative size accuracy stands for sizes in inches.
    in.inchSizes = Program.Number.sizeAccuracy < 0;
    in.feetFormat = Program.Number.feetFormat;
    in.markLengthQuads = ini.Format.MarkLengthQuads;
    in.costColumn = ini.Format.CostColumnOn;
    // Without a solution the fields below keep their initial values.
    if (!solution || !form.Vela)
        return in;

    const RunData& d = *form.Vela;
    in.utilization = Text(form.UtilEd);
    in.totalLength = Text(form.LengthEd);
    in.totalWaste = Text(form.WastEd);
    in.totalCost = Text(form.CostEd);
    in.maxOffcut = form.MaxOffcutText.toStdString();
    in.cuts = d.Block.ResCuts;
    in.layouts = d.Block.ResLayouts;
    // The list takes its separator from the options of the results grid, because its rows are the
    // grid's rows.
    const ResultsGridOptions options = GridOptions(form, d);
    in.layoutList.rows = form.LastResultRows;
    in.layoutList.pieceSeparator = PieceSeparator(options.format);
    in.layoutList.inchSizes = in.inchSizes;
    in.layoutList.feetFormat = in.feetFormat;

    if (const TSeqNoForm* seq = Program.SeqNoForm) {
        in.stackSequenceOn = seq->StackSequenceOn;
        in.stackingBins = seq->KndBinNUpDn->value();
        in.ignorePieceQuantity = seq->IgnQtyNUpDn->value();
        // The first and the last grid row are left out: with 6 rows, e runs from 1 to 4.
        for (int e = 1; e <= seq->SeqNoGrid->rows() - 2; ++e)
            in.sequence.emplace_back(Cell(seq->SeqNoGrid, 0, e), Cell(seq->SeqNoGrid, 1, e));
    }
    return in;
}

// The run data and the number format are only pointed to, so both must outlive the returned input.
// The tasks window must exist, which SolutionCurrent has checked for the callers.
LabelInput TResultExports::LabelsInput() const
{
    const IniSettings& ini = Program.Settings.Ini;
    LabelInput in;
    in.run = Program.TasksForm->Vela.get();
    in.format = &Program.Number;
    in.taskFileName = ini.TaskFileName;
    in.keepLayNoOnSeq = ini.KeepLayNoOnSeq;
    // Without a sequencing window the function stays empty. The lambda keeps a plain pointer, so
    // the window must exist for as long as the input is used.
    if (const TSeqNoForm* seq = Program.SeqNoForm)
        in.laySeqNo = [seq](int layout) { return seq->LaySeqNo(layout); };
    in.leftMarginInc = ini.LabelLeftMarginInc;
    in.topMarginInc = ini.LabelTopMarginInc;
    in.fontSizeDec = ini.LabelFontSizeDec;
    return in;
}

// Settles the export name and stores it in the settings, where WriteChosenFile reads it. Gives
// false only when the user cancels the dialog, and the stored name is then unchanged.
bool TResultExports::ChooseExportFile(bool automatic, const Target& target)
{
    std::string& exportName = Program.Settings.Ini.ExportFileName;
    const std::string& task = Program.Settings.Ini.TaskFileName;
    if (automatic) {
        // No dialog here: the new name is derived from the previous export name and the one
        // proposed for the task. exportName is a reference, so this changes the settings directly.
        exportName = AutomaticExportName(exportName, ProposedExportName(task, target.ending));
        return true;
    }
    toolkit::TFileDialog dialog;
    dialog.Title = target.title;
    dialog.Filter = target.filter;
    dialog.DefaultExt = target.defaultExt;
    // The dialog opens in the folder of the last export, but proposes a name made from the current
    // task.
    dialog.InitialDir = Q(ProgramPath(ExportFolder(exportName)));
    dialog.FileName = Q(ProposedExportName(task, target.ending));
    if (!dialog.ExecuteSave())
        return false;
    // Stored in relative form; WriteChosenFile passes it through ProgramPath before it opens the
    // file.
    exportName = RelativeFileName(dialog.FileName, QString()).toStdString();
    return true;
}

// Writes to the name stored last. An exception from the writer or the file becomes WriteFailed, so
// callers have one kind of failure to handle.
ExportFileResult TResultExports::WriteChosenFile(const std::function<bool(TextSink&)>& writer)
{
    try {
        return WriteExportFile(ProgramPath(Program.Settings.Ini.ExportFileName), writer);
    } catch (...) {
        return ExportFileResult::WriteFailed;
    }
}

void TResultExports::ExportFile(bool automatic, const Target& target,
                                const std::function<bool(TextSink&)>& writer)
{
    // A cancelled dialog ends the export without a message.
    if (!ChooseExportFile(automatic, target))
        return;
    if (WriteChosenFile(writer) != ExportFileResult::Written)
        ShowMessageDialog(target.errorMessage, DialogKind::Error, mbOK);
}

void TResultExports::TaskExporting(bool automatic, int form)
{
    if (!TablesValid())
        return;
    // Asked once, so that the dialog title, the gathered input and the written report agree on
    // whether there is a solution.
    const bool solution = SolutionCurrent();
    Target t;
    t.title = solution ? "Choose file name to export task & solution"
                       : "Choose file name to export task (no solution)";
    t.filter = "STVN task/solution export files (*.sol)|*.sol|All files (*.*)|*.*";
    t.defaultExt = "sol";
    t.ending = ".sol";
    t.errorMessage = "Solution export file write error";
    // Gathered before the file dialog opens, so the report holds the state at the time of the
    // command.
    const TaskReportInput input = ReportInput(solution);
    ExportFile(automatic, t, [&](TextSink& sink) { return WriteTaskReport(sink, input, solution, form); });
}

// Tables are not checked and a stale result is accepted, since the list is made from the run data
// and not from the input tables.
void TResultExports::LaysExporting(bool automatic, int form, bool csv)
{
    TTasksForm* tasks = Program.TasksForm;
    if (!tasks || !tasks->ResultPresent || !tasks->Vela)
        return;
    Target t;
    t.title = "Choose file name to export Layouts";
    t.filter = csv ? "STVN Layout export .csv files (*.csv)|*.csv|All files (*.*)|*.*"
                   : "STVN Layout export files (*.lay)|*.lay|All files (*.*)|*.*";
    t.defaultExt = csv ? "csv" : "lay";
    t.ending = csv ? ".csv" : ".lay";
    t.errorMessage = LayoutWriteError;
    LayoutListOptions options;
    options.costColumn = Program.Settings.Ini.Format.CostColumnOn;
    options.comma = csv;
    options.form = form;
    // The list is built inside the writer, after the name is settled, so an exception while
    // building it also ends as a write error.
    ExportFile(automatic, t, [&](TextSink& sink) {
        RunData& d = *tasks->Vela;
        const LayoutListInput input = LayoutListFromResult(d, Program.Number, GridOptions(*tasks, d), csv);
        return WriteLayoutList(sink, input, options);
    });
}

void TResultExports::LabelExporting(bool automatic, int sheet)
{
    // Labels need a result that is not stale, unlike the layout export.
    if (!SolutionCurrent() || !TablesValid())
        return;
    Target t;
    t.title = "Choose file name to export Labels";
    t.filter = "STVN Labels export files (*.lab)|*.lab|All files (*.*)|*.*";
    t.defaultExt = "lab";
    t.ending = ".lab";
    t.errorMessage = "Label export file write error";
    const LabelInput input = LabelsInput();
    ExportFile(automatic, t, [&](TextSink& sink) { return WriteLabelSheets(sink, input, sheet); });
}

TResultExports::Target TResultExports::SawTarget(bool elumatec)
{
    Target t;
    t.title = "Choose file name to export Layouts";
    t.filter = elumatec ? "Elumatic Saw format files (*.dgx)|*.dgx|All files (*.*)|*.*"
                        : "TigerStop format files (*.csv)|*.csv|All files (*.*)|*.*";
    t.defaultExt = elumatec ? "dgx" : "csv";
    // The suffix before the extension keeps the proposed name apart from that of the plain layout
    // export, which also ends in .csv.
    t.ending = elumatec ? "-EL.dgx" : "-TS.csv";
    t.errorMessage = LayoutWriteError;
    return t;
}

// Writes one of the two saw formats. Two results are tracked: the saw writer's own, which can name
// a reason, and that of the file, which covers opening and writing.
void TResultExports::SawFileExporting(bool elumatec)
{
    TTasksForm* tasks = Program.TasksForm;
    if (!tasks || !tasks->ResultPresent || !tasks->Vela)
        return;
    if (!ChooseExportFile(false, SawTarget(elumatec)))
        return;
    const SawFileInput input{tasks->Vela.get(), &Program.Number, Program.Settings.Ini.TaskFileName};
    if (elumatec) {
        // Counted before the file is written, so that declining writes nothing. Exactly 1000 sets
        // pass without a question, 1001 ask. The chosen name is already stored by then and stays.
        const int sets = CountElumatecDataSets(input);
        if (sets > 1000 && ShowMessageDialog("Number of data sets to export (" + QString::number(sets) +
                                                 ") exceeds 1000. Continue ?",
                                             DialogKind::Confirmation, mbOKCancel) != mrOk)
            return;
    }
    // Set by the writer through the capture. It keeps this value if the writer is never called or
    // throws.
    SawFileResult result = SawFileResult::Written;
    const ExportFileResult written = WriteChosenFile([&](TextSink& sink) {
        result = elumatec ? WriteElumatecFile(sink, input) : WriteTigerStopFile(sink, input);
        return result == SawFileResult::Written;
    });
    if (written == ExportFileResult::Written)
        return;
    // The saw writer reported no problem, yet the file was not written, so the failure is turned
    // into a general write error. Otherwise the message would be looked up for a success.
    if (result == SawFileResult::Written)
        result = SawFileResult::WriteFailed;
    ShowMessageDialog(Q(SawFileMessage(result)), DialogKind::Error, mbOK);
}

void TResultExports::LaysExportElumatec()
{
    SawFileExporting(true);
}

void TResultExports::LaysExportTiger()
{
    SawFileExporting(false);
}

// Maps each step to an export and its form number. The column layouts use form 2 as .lay but form
// 3 as .csv, so the two cases cannot share a call.
void TResultExports::Export(AutoExport step, bool automatic)
{
    switch (step) {
    case AutoExport::CompactReport:
        TaskExporting(automatic, 0);
        break;
    case AutoExport::NormalReport:
        TaskExporting(automatic, 2);
        break;
    case AutoExport::LaysLine:
        LaysExporting(automatic, 0, false);
        break;
    case AutoExport::LaysColumn:
        LaysExporting(automatic, 2, false);
        break;
    case AutoExport::LaysLineCsv:
        LaysExporting(automatic, 0, true);
        break;
    case AutoExport::LaysColumnCsv:
        LaysExporting(automatic, 3, true);
        break;
    case AutoExport::Labels:
        LabelExporting(automatic, 1);
        break;
    case AutoExport::Workbook:
    case AutoExport::Html:
        break; // the workbook export's own
    }
}

// Runs a step without the file dialog; an error still brings up a message box.
void TResultExports::RunExport(AutoExport step)
{
    Export(step, true);
}

void TResultExports::MenuExport(AutoExport step)
{
    Export(step, false);
}

// Runs the print dialog and prints through the writer, which gets the sink and the chosen first
// and last page. Gives false only when the dialog is cancelled; a failed print shows its message
// and still gives true.
bool TResultExports::PrintText(bool choosePages, const std::string& pdfEnding,
                               const std::function<bool(TextSink&, int, int)>& writer)
{
    QPrinter& printer = Printer();
    const IniSettings& ini = Program.Settings.Ini;
    // Comes before the dialog, so that the PDF fallback is in place when it opens. The name is
    // derived as for an automatic export but not stored in the settings.
    toolkit::PrinterText::usePdfWhenNoPrinter(
        printer, Q(ProgramPath(AutomaticExportName(ini.ExportFileName,
                                                   ProposedExportName(ini.TaskFileName, pdfEnding)))));
    toolkit::PageRange pages;
    if (!toolkit::PrintSetupDialog(printer, "Print", choosePages, pages))
        return false;
    // Set after the dialog, so it overrides an orientation chosen there, and before the document
    // is opened.
    printer.setPageOrientation(QPageLayout::Portrait);
    toolkit::PrinterText text(printer);
    bool printed = text.open();
    if (printed) {
        PrinterSink sink(text);
        // Caught here so that the document is still closed below and the user gets the error
        // message.
        try {
            printed = writer(sink, pages.firstPage, pages.lastPage);
        } catch (...) {
            printed = false;
        }
        // close() stands first because && would skip it after a failed writer and leave the
        // document open.
        printed = text.close() && printed;
    }
    if (!printed)
        ShowMessageDialog("Printer error: the document was not printed completely", DialogKind::Error, mbOK);
    return true;
}

void TResultExports::TaskPrinting(int form)
{
    if (!TablesValid())
        return;
    const bool solution = SolutionCurrent();
    if (ShowMessageDialog(solution ? "Print current task report\ralong with solution now ?"
                                   : "Print current task report\rwithout solution now ?",
                          DialogKind::Confirmation, mbOKCancel) != mrOk)
        return;
    // Read after the confirmation, and before the print dialog.
    const TaskReportInput input = ReportInput(solution);
    // The page numbers are unused: the report is printed whole, and the dialog is told not to
    // offer a choice of pages.
    PrintText(false, ".pdf",
              [&](TextSink& sink, int, int) { return WriteTaskReport(sink, input, solution, form); });
}

void TResultExports::LabelPrinting(int sheet)
{
    if (!SolutionCurrent() || !TablesValid())
        return;
    if (ShowMessageDialog("Print Labels for the current solution now ?", DialogKind::Confirmation,
                          mbOKCancel) != mrOk)
        return;
    // Not const, because the page range is known only after the print dialog and is filled in by
    // the writer.
    LabelInput input = LabelsInput();
    PrintText(true, "-labels.pdf", [&](TextSink& sink, int firstPage, int lastPage) {
        input.firstPage = firstPage;
        input.lastPage = lastPage;
        return WriteLabelSheets(sink, input, sheet);
    });
}

void TResultExports::PrinterSetup()
{
    QPrinter& printer = Printer();
    const IniSettings& ini = Program.Settings.Ini;
    // The same fallback as in PrintText, so the setup also works without a printer.
    toolkit::PrinterText::usePdfWhenNoPrinter(
        printer, Q(ProgramPath(
                     AutomaticExportName(ini.ExportFileName, ProposedExportName(ini.TaskFileName, ".pdf")))));
    toolkit::ExecutePrinterSetup(nullptr);
}
