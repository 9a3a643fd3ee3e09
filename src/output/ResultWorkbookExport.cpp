/*
 * Collects the task, the options and the results from the open windows into one plain input
 * structure and writes it out as a result workbook. Most values are taken as the text on screen,
 * so the workbook repeats what the user sees. Windows that do not exist are skipped, which leaves
 * their fields at the defaults. The export method adds date, time and title, calls the writer and
 * shows its message when the outcome is not a full success.
 */
#include "output/ResultWorkbookExport.h"

#include "output/SeqNoForm.h"
#include "output/core/ResultWorkbook.h"
#include "toolkit/LocaleText.h"
#include "toolkit/StringGrid.h"
#include "workspace/Messages.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"
#include "workspace/core/RunData.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

namespace {

// A missing field counts as empty text.
std::string Text(const QLineEdit* edit)
{
    return edit ? edit->text().toStdString() : std::string();
}

// Reads the first N columns of grid rows 1 to count, leaving out row 0: N = 4 and count = 2 give
// two rows of four cells. A null grid or a count of 0 gives an empty list.
template <std::size_t N> std::vector<std::array<std::string, N>> GridRows(const StringGrid* grid, int count)
{
    std::vector<std::array<std::string, N>> rows;
    for (int r = 1; grid && r <= count; ++r) {
        std::array<std::string, N> row;
        for (std::size_t c = 0; c < N; ++c)
            row[c] = grid->cellText(int(c), r);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TaskReportInput TaskAsShown(const TProgram& program)
{
    TaskReportInput in;
    const TTasksForm* form = program.TasksForm;
    if (!form)
        return in;
    in.title = Text(form->TitleEdit);
    in.comment = Text(form->CommentEdit);
    in.taskFileName =
        DisplayFileName(QString::fromStdString(program.Settings.Ini.TaskFileName)).toStdString();

    in.pieces = GridRows<4>(form->BoxGrid, form->PieceRowCount);
    in.pieceSizeTotal = Text(form->BoxSizeEd);
    in.pieceQuantityTotal = Text(form->BoxSumEd);
    in.pieceLeftTotal = Text(form->BoxLeftEd);
    in.stock = GridRows<4>(form->CntGrid, form->StockRowCount);
    in.stockSizeTotal = Text(form->CntSizeEd);
    in.stockCostTotal = Text(form->CntCostEd);
    in.stockMaxTotal = Text(form->CntSumEd);
    in.stockUsedTotal = Text(form->CntUsedEd);
    in.rangeMode = form->RangeModeOn();
    // The grid's row 0 is skipped, so range[0] comes from grid row 1 and range[2] from row 3.
    // Without the grid the cells keep their defaults.
    for (int r = 0; r < 3 && form->srsGrid; ++r)
        for (int c = 0; c < 2; ++c)
            in.range[std::size_t(r)][std::size_t(c)] = form->srsGrid->cellText(c, r + 1);
    for (int r = 0; r < 2 && form->srsResGrid; ++r)
        for (int c = 0; c < 3; ++c)
            in.rangeResult[std::size_t(r)][std::size_t(c)] = form->srsResGrid->cellText(c, r + 1);

    if (const TOptForm* opt = program.OptForm) {
        in.costOptim = opt->CostCheck->isChecked();
        in.ignoreLast = opt->LastCheck->isChecked();
        in.intensity = opt->PowerTrack->value();
        in.lowerLayouts = opt->LayMinTrack->value();
        in.shorterLonger = opt->LthMinTrack->value();
        in.stockTypes = opt->TypeUpDn->value();
        in.pieceKinds = opt->KindUpDn->value();
        in.maxPieces = opt->PieceUpDn->value();
        in.bundle = opt->BundleUpDn->value();
        in.reusability = opt->ReusabUpDn->value();
        in.endZone = opt->GripCheck->isChecked();
        in.reusableLength = Text(opt->ReusEdit);
        in.bladeThickness = Text(opt->BBEdit);
        in.endZoneLength = Text(opt->BWEdit);
    }

    in.utilization = Text(form->UtilEd);
    in.totalWaste = Text(form->WastEd);
    in.totalLength = Text(form->LengthEd);
    in.totalCost = Text(form->CostEd);
    in.maxOffcut = form->MaxOffcutText.toStdString();
    // Unlike the totals above, these two come from the result data and not from a text field.
    if (form->Vela) {
        in.cuts = form->Vela->Block.ResCuts;
        in.layouts = form->Vela->Block.ResLayouts;
    }
    in.layoutList.rows = GridRows<6>(form->ResultGrid, form->LayoutRowCount);

    if (const TSeqNoForm* seq = program.SeqNoForm) {
        // Passed on even when off, in which case the sequence stays empty. With a grid of 5 rows
        // the loop takes rows 1 to 3.
        in.stackSequenceOn = seq->StackSequenceOn;
        // The grid's last row stays empty.
        for (int r = 1; seq->StackSequenceOn && r <= seq->SeqNoGrid->rows() - 2; ++r)
            in.sequence.emplace_back(seq->SeqNoGrid->cellText(0, r), seq->SeqNoGrid->cellText(1, r));
    }
    return in;
}

TResultWorkbookExport::TResultWorkbookExport(TProgram& program, QObject* parent)
    : QObject(parent), Program(program)
{
}

// Returns true only when the writer reports 1. A file that was written but came with a message
// also gives false, so false does not mean that there is no file.
bool TResultWorkbookExport::WriteResultWorkbook(bool withSolution, bool html, const std::string& fileName)
{
    ResultWorkbookInput input;
    input.task = TaskAsShown(Program);
    // Read once for both texts, so that date and time belong to the same moment even around
    // midnight.
    const QDateTime now = Now();
    input.date = toolkit::ShortDateText(now.date()).toStdString();
    input.time = toolkit::LongTimeText(now.time()).toStdString();
    input.title = Program.Title.toStdString();
    ResultWorkbookMessage message;
    // The leading :: selects the free function; without it the name would resolve to this method.
    if (::WriteResultWorkbook(input, withSolution, html, fileName, &message) == 1)
        return true;
    // The message is a warning when the file was written all the same and an error when it was
    // not.
    ShowMessageDialog(QString::fromStdString(message.text), message.written ? DialogKind::Warning : DialogKind::Error,
                      toolkit::mbOK);
    return false;
}
