// The road from the Run button to a shown result: options and tables into the exchange block,
// the engine call with the main window disabled, the checks of what came back, the results grid,
// the used quantities written back, the solved stamp and the result display.
#include "workspace/TasksForm.h"

#include "engine/Engine.h"
#include "engine/RangeScan.h"
#include "toolkit/BgrColor.h"
#include "toolkit/StringGrid.h"
#include "workspace/Messages.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/StockForm.h"
#include "workspace/TrackForm.h"
#include "workspace/WorkspaceEngineHost.h"
#include "workspace/core/CellFile.h"
#include "workspace/core/ChangeStamps.h"
#include "workspace/core/NumberText.h"
#include "workspace/core/ResultsGrid.h"
#include "workspace/core/RunData.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

using toolkit::BgrColor;
using toolkit::mbOK;

namespace {

// The literals carry blue in the high byte, so 0xFFFF00 is full blue and full green without red.
const QColor Aqua = BgrColor(0xFFFF00);
const QColor Grey = BgrColor(0x808080);

// A cell that is not a whole number counts as 0. The loops over the tables leave a row with 0 out
// of the run, so an unreadable quantity drops its row instead of stopping the transfer.
int ReadQuantity(const StringGrid& grid, int col, int row)
{
    int value = 0;
    return ReadWholeNumber(TrimBlanks(grid.cellText(col, row)), value) ? value : 0;
}

// Turns a text into the scaled integer the exchange block holds, for example 12.5 into 1250 where
// the scale is 100. Callers that read a cost compare the result with NoValue and take 0 instead,
// so that the marker does not enter the block as a price.
int ReadFixed(const NumberFormat& nf, const std::string& text, int accuracy)
{
    int code = ParseEmpty;
    return ParseFixed(nf, text, accuracy, NoValue, code, false);
}

// Works on a copy of the edit's palette, so the roles other than Base and Text keep their colours.
// A null edit is skipped, which lets ResultColors pass its whole list untested.
void SetEditColors(QLineEdit* edit, const QColor& background, const QColor& text)
{
    if (!edit)
        return;
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Text, text);
    edit->setPalette(p);
}

// The focus is set after the message, so that it ends up in the table the user has to correct.
void Refuse(StringGrid* grid, const QString& text, DialogKind kind)
{
    ShowMessageDialog(text, kind, mbOK);
    if (grid)
        grid->setFocus();
}

// The limit in the user's units, rounded down to a multiple of ten by integer division: a quotient
// of 4567 is shown as 4560, so the text does not promise more than the limit.
QString LimitText(int scale)
{
    return QString::number(int64_t(FixedLimit) / scale / 10 * 10);
}

// The scale has to belong to the quantity named, the size scale for a length and the cost scale
// for a cost, or the limit in the text is off by a power of ten.
QString EstimateWarning(bool length, int scale)
{
    const QString what = length ? "length" : "cost";
    return "Estimated total required " + what +
           " of \"Stock material to use\"\rgroups specified to be unlimited/indefinite (Max = -1)\r"
           "exceeds current overall stock " +
           what + " limit: " + LimitText(scale) + "\r" + "\r" +
           "You may choose from the following options:" + "\r" +
           (length ? "  - reduce size decimal accuracy (use Settings/Format page),"
                   : "  - reduce cost decimal accuracy (use Settings/Format page),") +
           "\r" + "  - specify definite \"Stock material to use\" Max values," + "\r" +
           "  - reduce \"Pieces to cut out\" total number/length.";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Exchange block

void TTasksForm::ClearVelaCallVars()
{
    // An existing block is emptied in place and not replaced, so references into it, such as d and
    // b in RunSolver, stay valid across this call.
    if (!Vela)
        Vela = std::make_shared<RunData>();
    else
        Vela->clear();
}

// OpenVelaCallResult uses the result as an index into LayForm without testing it again, so a
// setting outside the range has to be cut here: 20 becomes 13 and -1 becomes 0.
int TTasksForm::LayoutViewFormat() const
{
    return std::clamp(Program.Settings.Ini.LayoutViewFormat, 0, 13);
}

int TTasksForm::LayoutShowFormat() const
{
    return std::clamp(Program.Settings.Ini.LayoutShowFormat, 0, 3);
}

// Fills the option fields from the settings record, with the length texts converted at the size
// accuracy in use. The integers do not carry their scale, so they have to be read again after the
// accuracy changes.
void TTasksForm::GetOptSets()
{
    if (!Vela)
        ClearVelaCallVars();
    // A length typed into the settings window counts at once, also while its edit has the focus.
    if (Program.OptForm)
        Program.OptForm->TakeLengthEdits();
    const OptimizerSettings& o = Program.Settings.Opt;
    const NumberFormat& nf = Program.Number;
    engine::ExchangeBlock& b = Vela->Block;
    b.CostOptim = o.CostCheck ? 1 : 0;
    b.IgnoreLast = o.LastCheck ? 1 : 0;
    b.Intensity = o.PowerTrack;
    b.ReduceLays = o.LayMinTrack;
    b.PrefShort = o.LthMinTrack;
    b.DiffStocks = o.TypeUpDn;
    b.DiffPieces = o.KindUpDn;
    b.MaxPieces = o.PieceUpDn;
    b.StockBundle = o.BundleUpDn;
    b.ReusLength = ReadFixed(nf, o.ReusEdit, nf.sizeAccuracy);
    b.ReusAbility = o.ReusabUpDn;
    b.GapItIt = ReadFixed(nf, o.BBEdit, nf.sizeAccuracy);
    // The one end zone length goes into one of two fields and the other gets 0: a zone of 250
    // gives GapItEnd 250 and GapGripEnd 0 with GripCheck on, and the reverse with it off.
    const int endZone = ReadFixed(nf, o.BWEdit, nf.sizeAccuracy);
    b.GapItEnd = o.GripCheck ? endZone : 0;
    b.GapGripEnd = o.GripCheck ? 0 : endZone;
    b.OptimTime = 0;
    b.IterMult = Program.Settings.Ini.IterationMultiplier;
    b.LayByMark = Program.Settings.Ini.LayoutsByMark;
    b.RunMsgMode = 2;
    b.SpareArg1 = b.SpareArg2 = b.SpareArg3 = b.SpareArg4 = 0;
}

// Checks the tables and then copies them into the exchange block; false means that the run must
// not start. A trackRow of 0 is a plain run, while a row from 1 up also copies the figures of that
// stage.
bool TTasksForm::GetGridData(int trackRow)
{
    if (!Vela)
        ClearVelaCallVars();
    const NumberFormat& nf = Program.Number;
    const bool range = RangeModeOn();
    StringGrid* stockGrid = range ? srsGrid : CntGrid;

    if (!BoxCheckGrid()) {
        BoxGrid->setFocus();
        return false;
    }
    if (range ? !srsCheckGrid() : !CntCheckGrid()) {
        stockGrid->setFocus();
        return false;
    }
    // No message is added here, because OptValidEditsAll either shows its own or stays silent on
    // purpose while a refused edit holds the focus.
    if (Program.OptForm && !Program.OptForm->OptValidEditsAll())
        return false;
    // This refusal and the next show no text of their own; they just move the focus to the table
    // whose total is over the limit.
    if (TotalsOverLimit[PieceTable]) {
        BoxGrid->setFocus();
        return false;
    }
    if (TotalsOverLimit[range ? RangeTable : StockTable]) {
        stockGrid->setFocus();
        return false;
    }
    // Rows with quantity 0 stay in the table but are not part of the run: 5 rows with 2 skipped
    // count as 3 groups.
    if (PieceRowCount - SkippedPieceRows < 1) {
        BoxGrid->moveTo(0, 1);
        Refuse(BoxGrid, "No pieces to cut out correctly defined", DialogKind::Warning);
        return false;
    }
    if (!range && StockRowCount - SkippedStockRows < 1) {
        CntGrid->moveTo(0, 1);
        Refuse(CntGrid, "No stock lengths correctly defined", DialogKind::Warning);
        return false;
    }
    if (PieceRowCount - SkippedPieceRows > PieceKindLimit) {
        Refuse(BoxGrid,
               "Number of different piece kinds (sizes)\rexceeds limit  " + QString::number(PieceKindLimit),
               DialogKind::Error);
        return false;
    }
    if (!range && StockRowCount - SkippedStockRows > StockTypeLimit) {
        Refuse(CntGrid,
               "Number of different stock types (sizes)\rexceeds limit  " + QString::number(StockTypeLimit),
               DialogKind::Error);
        return false;
    }
    // The tests above count the groups, this one and the next the sum of the quantities: 3 rows of
    // 1000 pieces are 3 kinds but 3000 pieces.
    if (BoxTotStamp(false) > PieceQuantityLimit) {
        Refuse(BoxGrid,
               "Total number of pieces to cut out\rexceeds limit  " + QString::number(PieceQuantityLimit),
               DialogKind::Error);
        return false;
    }
    if (!range && CntTotStamp(false) > StockQuantityLimit) {
        Refuse(CntGrid,
               "Total number of stock items to use\rexceeds limit  " + QString::number(StockQuantityLimit),
               DialogKind::Error);
        return false;
    }
    // In range mode the stock comes from a table of three sizes and three costs. A cell without a
    // value counts as 0, and CheckStockRange then judges the six figures together; an empty answer
    // lets the run go on.
    StockRange stockRange;
    if (range) {
        srsTotStamp(false);
        auto cell = [&](int col, int row, int accuracy) {
            const int v = ReadFixed(nf, srsGrid->cellText(col, row), accuracy);
            return v == NoValue ? 0 : v;
        };
        stockRange = {cell(0, 1, nf.sizeAccuracy), cell(0, 2, nf.sizeAccuracy), cell(0, 3, nf.sizeAccuracy),
                      cell(1, 1, nf.costAccuracy), cell(1, 2, nf.costAccuracy), cell(1, 3, nf.costAccuracy)};
        const std::string problem = CheckStockRange(stockRange);
        if (!problem.empty()) {
            Refuse(srsGrid, QString::fromStdString(problem), DialogKind::Error);
            return false;
        }
    }

    // The refusals above return before this point, so they do not empty the block. From here on
    // its former groups are replaced, and the target figures below have to be written after the
    // clearing.
    ClearVelaCallVars();
    RunData& d = *Vela;
    engine::ExchangeBlock& b = d.Block;
    if (trackRow >= 1 && Program.TrackForm) {
        // The stage of the track window's row becomes the run's target.
        if (StringGrid* bins = Program.TrackForm->BinGrid) {
            // The utilization is a percentage with up to three decimals of its own, whatever the
            // size accuracy.
            bool read = false;
            // The C locale expects a decimal point whatever the system's own setting. Rounding
            // matters because the product can fall just below the whole number: 98.765 has to
            // become 98765 and not 98764.
            const double utilization = QLocale::c().toDouble(bins->cell(1, trackRow).trimmed(), &read);
            b.ResUtilization = read ? static_cast<int32_t>(std::lround(utilization * 1000)) : 0;
            const int cost = ReadFixed(nf, bins->cellText(2, trackRow), nf.costAccuracy);
            b.ResCost = cost == NoValue ? 0 : cost;
            b.ResLayouts = ReadQuantity(*bins, 3, trackRow);
            b.ResCuts = ReadQuantity(*bins, 4, trackRow);
            b.ResStocksUsed = ReadQuantity(*bins, 5, trackRow);
            b.ResPiecesCut = ReadQuantity(*bins, 6, trackRow);
        }
    }

    // A range takes the first three group slots for its maximum, increment and minimum instead of
    // for three stocks, hence the count of 3. RunSolver sets the count to 1 once the scan is done.
    if (range) {
        b.StockGrLth[1] = stockRange.sizeMax;
        b.StockGrLth[2] = stockRange.sizeInc;
        b.StockGrLth[3] = stockRange.sizeMin;
        b.StockGrCst[1] = stockRange.costMax;
        b.StockGrCst[2] = stockRange.costInc;
        b.StockGrCst[3] = stockRange.costMin;
        d.StockGrCount = 3;
    } else {
        SkippedStockRows = 0;
        for (int r = 1; r <= StockRowCount; ++r) {
            const int max = ReadQuantity(*CntGrid, 1, r);
            if (max == 0) {
                ++SkippedStockRows;
                continue;
            }
            // Groups are numbered without gaps: when row 2 of 3 has Max 0, row 3 becomes group 2.
            // PutUsedCounts repeats this counting to find the row of a group, so both loops must
            // skip the same rows.
            const int g = r - SkippedStockRows;
            b.StockGrLth[g] = ReadFixed(nf, CntGrid->cellText(0, r), nf.sizeAccuracy);
            const int cost = ReadFixed(nf, CntGrid->cellText(3, r), nf.costAccuracy);
            b.StockGrCst[g] = cost == NoValue ? 0 : cost;
            // The field has 16 bits. The -1 of an unlimited stock is kept, and 40000 becomes
            // 32767, where a plain cast would turn it into a negative number.
            b.StockGrQty[g] = static_cast<int16_t>(std::clamp(max, -1, 32767));
        }
        d.StockGrCount = StockRowCount - SkippedStockRows;
    }

    SkippedPieceRows = 0;
    for (int r = 1; r <= PieceRowCount; ++r) {
        const int quantity = ReadQuantity(*BoxGrid, 1, r);
        if (quantity == 0) {
            ++SkippedPieceRows;
            continue;
        }
        const int g = r - SkippedPieceRows;
        b.PartGrLth[g] = ReadFixed(nf, BoxGrid->cellText(0, r), nf.sizeAccuracy);
        // Pieces have no unlimited quantity, so the lower bound is 0 here and a -1 would become 0.
        b.PartGrQty[g] = static_cast<int16_t>(std::clamp(quantity, 0, 32767));
        d.PartGrMark[g] = CutMarkText(BoxGrid->cellText(3, r), PackedTextLength);
    }
    d.PartGrCount = PieceRowCount - SkippedPieceRows;
    AssignMarkIds(d);

    // Slot 0 carries the number of groups, which is why the groups themselves start at 1. The
    // totals are tested after BoundStockByNeed, so that they are taken from the bounded block.
    if (!range) {
        b.StockGrLth[0] = d.StockGrCount;
        b.PartGrLth[0] = d.PartGrCount;
        BoundStockByNeed(d);
        // Code 1 stands for the length total; another nonzero code selects the cost text, and the
        // scale follows the same choice.
        if (const int over = StockTotalsOverLimit(d)) {
            ShowMessageDialog(EstimateWarning(over == 1, over == 1 ? nf.sizeScale : nf.costScale),
                              DialogKind::Warning, mbOK);
            CntGrid->setFocus();
            return false;
        }
    }
    BuildPieceKinds(d, b.LayByMark != 0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The engine call

void TTasksForm::RunButClick()
{
    // The track list is reset before the checks, so this also happens when the run is then
    // refused.
    if (Program.TrackForm)
        Program.TrackForm->ResetBinGrid();
    GetOptSets();
    if (!GetGridData(0))
        return;
    RunSolver(true);
    if (Program.TrackForm)
        Program.TrackForm->FillBinGrid();
    // ResFillControls enables this button for any result. It is set again after FillBinGrid,
    // because TrackHasStages looks at the rows the track window has by then.
    if (TrackBut)
        TrackBut->setEnabled(!RangeModeOn() && TrackHasStages());
}

bool TTasksForm::TrackHasStages() const
{
    // The stages the track window lists (emptied when another task is opened); without the
    // window, those of the engine's last run.
    if (Program.TrackForm)
        return Program.TrackForm->TrackFilledRows >= 1;
    return Solver && Solver->Track.SolutionTrackCount >= 1;
}

// Needs a block filled by GetOptSets and a GetGridData that returned true. The result is built
// while the window is still disabled; focus changes, the beep and the closing messages wait until
// it is enabled again. Without writeBack, column 2 of the tables stays empty, since ClearResults
// has blanked it.
void TTasksForm::RunSolver(bool writeBack)
{
    RunData& d = *Vela;
    engine::ExchangeBlock& b = d.Block;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    // Events may still be handled while the engine works. A disabled window takes no mouse or key
    // input, so the tables cannot be edited and no second run can be started from it in the
    // meantime.
    setEnabled(false);

    b.ErrorNumb = 0;
    b.ErrorMsgs = 1;
    using engine::FrameArray;
    // The check values are placed according to the group counts, so the counts must be final by
    // now. In range mode the stock count is still 3 at this point.
    FrameArray(b.StockGrLth, d.StockGrCount, engine::StockCheckValue);
    FrameArray(b.StockGrCst, d.StockGrCount, engine::StockCheckValue);
    FrameArray(b.StockGrQty, d.StockGrCount, engine::StockCheckValue);
    FrameArray(b.PartGrLth, d.PartGrCount, engine::PartCheckValue);
    FrameArray(b.PartGrMrkID, d.PartGrCount, engine::PartCheckValue);
    FrameArray(b.PartGrQty, d.PartGrCount, engine::PartCheckValue);

    bool messageShown = false;
    // Starts at 1 so that a run through SolverOverride, which does not set it, is not taken below
    // for a run without usable stock.
    int32_t availableStock = 1;
    const bool range = RangeModeOn();
    // The item form passes single items instead of groups. A range scan excludes it, whatever
    // SolverCallMode says.
    const bool itemForm = !range && SolverCallMode == 1;
    // What stopped an engine call that threw (an allocation that failed, say); the closing steps
    // below run all the same.
    QString failure;
    try {
        // Host and engine are made at the first run and then kept, so TrackHasStages can still
        // read the track of the last run. They are created inside the try block so that a failure
        // here is reported like one in the engine.
        if (!Solver) {
            SolverHost = std::make_shared<WorkspaceEngineHost>(*this);
            Solver = std::make_shared<engine::Engine>(*SolverHost);
        }
        if (itemForm)
            ExpandToItems(d);
        if (SolverOverride) {
            SolverOverride->Solve(d);
        } else if (range) {
            engine::ScanStockRange(*Solver, b);
        } else if (itemForm) {
            Solver->OptimizeItems(d.Items);
            TakeItemResult(d);
        } else {
            Solver->OptimizeGroups(b);
        }
        // With the count left at 3, TooLongPiecesText would also compare the pieces with slots 2
        // and 3.
        if (range) // the scan leaves one stock group: the size and cost of its final run
            d.StockGrCount = 1;
        if (!SolverOverride)
            availableStock = Solver->Prob.MaxAvailStockLength;
        if (b.ErrorNumb > 0) {
            ShowMessageDialog("Solver reports error " + QString::number(b.ErrorNumb), DialogKind::Error,
                              mbOK);
            messageShown = true;
        } else if (const int code = CheckResultTransfer(d, itemForm)) {
            ShowMessageDialog(code == 98 ? "Solver returns error Piece or Stock Number"
                                         : "Data transfer check ReturnCode error",
                              DialogKind::Error, mbOK);
            // Storing the code in ErrorNumb makes the test after the try block discard the result,
            // just as it does for an error the engine reports itself.
            b.ErrorNumb = code;
            messageShown = true;
        }
    } catch (const std::bad_alloc&) {
        failure = "not enough memory";
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what()).trimmed();
        if (failure.isEmpty())
            failure = "unknown error";
    } catch (...) {
        failure = "unknown error";
    }
    if (!failure.isEmpty()) {
        // The engine's progress windows go with the call that opened them.
        if (SolverHost) {
            SolverHost->destroyProgress(engine::ProgressKind::Run);
            SolverHost->destroyProgress(engine::ProgressKind::RangeScan);
        }
        messageShown = true;
    }

    // The old display goes whatever the outcome, but not before the engine call has ended. The
    // layout view stays open for now, because it is redrawn or closed further down.
    ClearResults(false);
    // An error number, no available stock length or an exception each discard the run. A
    // utilization of 0 then steers the tests below into the branch without a result.
    if (b.ErrorNumb != 0 || availableStock < 1 || !failure.isEmpty()) {
        b.ResUtilization = 0;
        ClearVelaCallVars();
    }
    ResUtilization = b.ResUtilization;
    // Collected here from the groups, but shown as the last message of the run.
    const QString tooLong = ResUtilization > 0 ? TooLongPiecesText() : QString();
    if (ResUtilization > 0) {
        RenumberVariants(d);
        FindMaxUsedStockLength(d);
        SortPartsByLength(d);
        // This sets ResultPresent, without which OpenVelaCallResult returns before it fills the
        // grid.
        ResFillControls();
        OpenVelaCallResult(false);
        if (writeBack)
            PutUsedCounts();
        MarkEndZoneRows(d, b.ResLayRows);
        // ClearResults has emptied the stamp, so it is taken anew for the tables as they were
        // solved, before the colouring is refreshed.
        SolvedTaskStamp = TaskStamp(true, false);
        ColorResults();
        // Workbook and Html go through this window's own TaskExportExcel. The other steps need the
        // export part and are passed over when it is not wired.
        for (AutoExport step : AutoExportSteps(Program.Settings.Ini.AutoExportMode))
            if (step == AutoExport::Workbook || step == AutoExport::Html)
                TaskExportExcel(true, step == AutoExport::Html);
            else if (Outputs.exports)
                Outputs.exports->RunExport(step);
    }

    // Clicks and keys that piled up during the run are delivered while the window is still
    // disabled, and so are dropped. Enabling first would let them act on the new result.
    QApplication::processEvents();
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    // Both flags are read before they are reset, so that a stop requested in this run does not
    // carry over into the next one.
    RunAborted = AbortRequested || (Solver && Solver->Progress.AbortRequested);
    AbortRequested = false;
    if (Solver)
        Solver->Progress.AbortRequested = false;

    QWidget* view = LayoutViewWindow();
    // Without a result an open view is closed. With one, an open view is redrawn from layout 1, a
    // hidden view is shown if the settings ask for it, and otherwise the focus goes to the View
    // button.
    if (ResUtilization <= 0) {
        if (view && view->isVisible())
            view->close();
    } else if (view && view->isVisible()) {
        RedrawLayoutView(1);
        view->setFocus();
    } else if (view && Program.Settings.Ini.ImageAutoOpen) {
        view->show();
    } else if (ViewBut) {
        ViewBut->setFocus();
    }
    // Reported once the window is usable again.
    if (!failure.isEmpty())
        ShowMessageDialog("Solver stopped by an error:\r" + failure, DialogKind::Error, mbOK);
    // A good run beeps, also when some pieces were too long to cut.
    if (!messageShown && Program.Settings.Ini.PlaySounds)
        toolkit::MessageBeep(toolkit::BeepDefault);
    if (!tooLong.isEmpty())
        ShowMessageDialog(tooLong, DialogKind::Warning, mbOK);
}

// Compares each piece group with the longest stock group. A piece of equal length is not listed:
// with a longest stock of 60000, a piece of 60001 appears, at a scale of 100 as 600.01. An empty
// text means that there is nothing to report.
QString TTasksForm::TooLongPiecesText() const
{
    const RunData& d = *Vela;
    const engine::ExchangeBlock& b = d.Block;
    const NumberFormat& nf = Program.Number;
    int32_t longest = 0;
    for (int s = 1; s <= d.StockGrCount; ++s)
        longest = std::max(longest, b.StockGrLth[s]);
    QString lines;
    for (int p = 1; p <= d.PartGrCount; ++p) {
        if (b.PartGrLth[p] <= longest)
            continue;
        const std::string& mark = d.PartGrMark[std::size_t(p)];
        lines +=
            "\r   " +
            QString::fromStdString(FormatFixed(nf, nf.sizeAccuracy, double(b.PartGrLth[p]) / nf.sizeScale)) +
            (mark.empty() ? QString() : "  " + QString::fromStdString(mark)) + "  x " +
            QString::number(b.PartGrQty[p]);
    }
    if (lines.isEmpty())
        return {};
    return "Not cut: these pieces are longer than\rthe longest stock (" +
           QString::fromStdString(FormatFixed(nf, nf.sizeAccuracy, double(longest) / nf.sizeScale)) +
           "):" + lines + "\rAdd longer stock or shorten the pieces.";
}

// ---------------------------------------------------------------------------------------------
// Results grid and written-back quantities

void TTasksForm::OpenVelaCallResult(bool commaSeparated)
{
    // Builds the rows from the exchange block and puts them into the grid. With commaSeparated the
    // rows, their count and the offcut text are stored, but the grid and the figures beside it
    // stay as they are.
    if (!Vela || !ResultGrid)
        return;
    RunData& d = *Vela;
    const engine::ExchangeBlock& b = d.Block;
    ResultsGridOptions options;
    options.format = {LayoutViewFormat(), LayoutShowFormat(), commaSeparated};
    options.showLayoutNumbers = ShowLayoutNumbers;
    options.ignoreQuantity = Program.Settings.Ini.IgnorePieceQty;

    const int show = LayoutShowFormat();
    // The menu marks are set before the test for a result, so they follow the settings also when
    // nothing has been solved.
    if (!commaSeparated && LayForm[std::size_t(LayoutViewFormat())])
        LayForm[std::size_t(LayoutViewFormat())]->setChecked(true);
    if (QAction* item = show == 1 ? MarkForm : show == 2 ? SizeMarkForm : show == 3 ? SizeAllForm : SizeForm)
        item->setChecked(true);
    if (!ResultPresent)
        return;

    // Filled rows start at 1, so 10 layout rows give 12 grid rows and a capacity of 11, which
    // leaves one spare. With few layouts the grid keeps at least 6 rows.
    const int rows = std::max(6, b.ResLayRows + 2);
    if (!commaSeparated)
        ResultGrid->setRows(rows);
    options.capacity = rows - 1;
    const ResultsGridText text = BuildResultsGrid(d, Program.Number, options);
    LastResultRows = text.rows;
    // ClearResults blanks as many grid rows as this count says, so it has to cover the rows
    // written below.
    LayoutRowCount = int(text.rows.size());
    // ResultCellLook finds the largest offcut by comparing cell texts with this one, so both must
    // come from the same build.
    MaxOffcutText = LargestOffcutText = QString::fromStdString(text.maxOffcutText);
    if (commaSeparated)
        return;
    for (int r = 1; r <= LayoutRowCount; ++r)
        for (int c = 0; c < 6; ++c)
            ResultGrid->setCellText(c, r, text.rows[std::size_t(r - 1)][std::size_t(c)]);
    if (Program.DeveloperMode) {
        ShowDeveloperCounts();
        if (LayoutRowCount != b.ResLayRows)
            ShowMessageDialog("Error Layout List (RowNo/PatternSum): " + QString::number(LayoutRowCount) +
                                  " / " + QString::number(b.ResLayRows),
                              DialogKind::Error, mbOK);
    }
    if (text.rowsRanOut)
        ShowMessageDialog("Not enough table rows\rto display all layouts", DialogKind::Warning, mbOK);
    UtilEd->setText(QString::fromStdString(text.utilization));
    WastEd->setText(QString::fromStdString(text.waste));
    LengthEd->setText(QString::fromStdString(text.length));
    CostEd->setText(QString::fromStdString(text.cost));
    LaySumEd->setText(QString::fromStdString(text.cuts));
    CutLayLab->setText(QString::fromStdString(text.cutLayouts));
    if (Program.DeveloperMode) {
        UtilLab->setText(QString::fromStdString(text.developerUtilization));
        WastLab->setText(QString::fromStdString(text.developerWaste));
    }
}

// Fills column 2 of the tables: pieces still missing in the one, stock items used in the other.
// Quantities are read from the tables again, so they must be the same as when GetGridData numbered
// the groups.
void TTasksForm::PutUsedCounts()
{
    const RunData& d = *Vela;
    const UsedCounts counts = CountUsed(d);
    int skipped = 0;
    for (int r = 1; r <= PieceRowCount; ++r) {
        const int quantity = ReadQuantity(*BoxGrid, 1, r);
        if (quantity == 0) {
            ++skipped;
            BoxGrid->setCell(2, r, "0");
            continue;
        }
        const int g = r - skipped;
        // With 20 pieces wanted and 18 placed, the cell shows 2.
        if (g <= d.PartGrCount)
            BoxGrid->setCell(2, r, QString::number(d.Block.PartGrQty[g] - counts.placed[std::size_t(g)]));
    }
    if (RangeModeOn() && srsResGrid) {
        const NumberFormat& nf = Program.Number;
        // Group 1 is the one stock left by the range scan. The size test gives 0 when the counts
        // hold no entry for it.
        const int used = counts.used.size() > 1 ? counts.used[1] : 0;
        auto size = [&](int64_t v) { return FormatFixed(nf, nf.sizeAccuracy, double(v) / nf.sizeScale); };
        auto cost = [&](int64_t v) { return FormatFixed(nf, nf.costAccuracy, double(v) / nf.costScale); };
        const int64_t length = d.Block.StockGrLth[1], price = d.Block.StockGrCst[1];
        // The first row describes one stock item, the second the total: 4 items of length 6 and
        // cost 10 give 4, 6, 10 and then 4, 24, 40. Length and price are held in 64 bits, so the
        // products have room beyond 32 bits.
        const std::string rows[2][3] = {{std::to_string(used), size(length), cost(price)},
                                        {std::to_string(used), size(used * length), cost(used * price)}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                srsResGrid->setCell(c, r + 1, QString::fromStdString(rows[r][c]));
    } else if (!RangeModeOn()) {
        skipped = 0;
        for (int r = 1; r <= StockRowCount; ++r) {
            if (ReadQuantity(*CntGrid, 1, r) == 0) {
                ++skipped;
                CntGrid->setCell(2, r, "0");
                continue;
            }
            const int g = r - skipped;
            if (g <= d.StockGrCount)
                CntGrid->setCell(2, r, QString::number(counts.used[std::size_t(g)]));
        }
    }
    // The totals are taken again because column 2 has just changed.
    BoxTotStamp(false);
    CntTotStamp(false);
}

// ---------------------------------------------------------------------------------------------
// Result display

void TTasksForm::ResFillControls()
{
    ResultPresent = true;
    const bool hints = Program.Settings.Ini.ShowPrompts;
    if (ResultGrid)
        ResultGrid->setToolTip(
            hints ? "Cutting layouts: number, multiplicity, stock size, offcut, pieces, cost" : QString());
    // The Track button is enabled with the others here; ApplyResultState turns it off again in
    // range mode or when no stages are listed.
    for (QPushButton* button : {ViewBut, TrackBut, LayoutButton, SeqButton})
        if (button)
            button->setEnabled(true);
    if (Outputs.sequence)
        Outputs.sequence->ResultShown(true);
    if (ResultGrid) {
        ResultGrid->moveTo(0, 1);
        ResultGrid->setTopRow(1);
    }
}

// Resets what is shown but leaves the exchange block alone, which is why RunSolver can call it
// between the engine call and the display of the new result. Parts that are null are skipped.
void TTasksForm::ClearResults(bool closeView)
{
    SolvedTaskStamp.clear();
    ResultPresent = false;
    ResultStale = false;
    if (ResultGrid)
        ResultGrid->setToolTip(QString());
    for (QPushButton* button : {ViewBut, TrackBut, LayoutButton, SeqButton})
        if (button)
            button->setEnabled(false);
    if (Program.StockForm)
        Program.StockForm->ResultCleared();
    if (Outputs.sequence)
        Outputs.sequence->ResultShown(false);
    if (closeView)
        if (QWidget* view = LayoutViewWindow(); view && view->isVisible())
            view->close();
    // One row beyond the last counted one is blanked as well, as far as the grid has it.
    if (BoxGrid)
        for (int r = 1; r <= PieceRowCount + 1 && r < BoxGrid->rows(); ++r)
            BoxGrid->setCell(2, r, QString());
    if (CntGrid)
        for (int r = 1; r <= StockRowCount + 1 && r < CntGrid->rows(); ++r)
            CntGrid->setCell(2, r, QString());
    if (srsResGrid)
        for (int r = 1; r <= 2 && r < srsResGrid->rows(); ++r)
            for (int c = 0; c < srsResGrid->cols(); ++c)
                srsResGrid->setCell(c, r, QString());
    // The loop needs the row count of the old result, so it has to run before LayoutRowCount is
    // set to 0.
    if (ResultGrid) {
        for (int r = 1; r <= LayoutRowCount && r < ResultGrid->rows(); ++r)
            for (int c = 0; c < ResultGrid->cols(); ++c)
                ResultGrid->setCell(c, r, QString());
        ResultGrid->moveTo(0, 1);
        ResultGrid->setTopRow(1);
        ResultGrid->setLeftCol(0);
    }
    LayoutRowCount = 0;
    LastResultRows.clear();
    if (ResultScroll)
        ResultScroll->horizontalScrollBar()->setValue(0);
    if (CutLayLab)
        CutLayLab->setText("CUTTING  LAYOUTS");
    for (QLineEdit* edit : {UtilEd, WastEd, CostEd, LengthEd, LaySumEd})
        if (edit)
            edit->setText(" ?");
    if (BoxLeftEd)
        BoxLeftEd->clear();
    if (CntUsedEd)
        CntUsedEd->clear();
    // BoxLeftEd must be empty by now, because ResultColors chooses its background from the text in
    // it.
    ResultColors(true);
    ShowDeveloperCounts();
    if (UtilLab)
        UtilLab->setText("?");
    if (WastLab)
        WastLab->setText("?");
}

// True gives the normal colours, which ClearResults also uses for an empty display; false gives
// grey text on the stale background for a result that no longer matches the task.
void TTasksForm::ResultColors(bool current)
{
    const QColor background = current ? ResultColor : StaleResultColor;
    const QColor text = current ? QColor(Qt::black) : Grey;
    for (StringGrid* grid : {ResultGrid, srsResGrid})
        if (grid) {
            grid->setBackground(background);
            grid->setFontColor(text);
        }
    if (current) {
        for (QLineEdit* edit : {UtilEd, WastEd, CostEd, LengthEd, CntUsedEd})
            SetEditColors(edit, Aqua, text);
        SetEditColors(LaySumEd, ResultColor, text);
        const QString left = BoxLeftEd ? BoxLeftEd->text().trimmed() : QString();
        // An empty text or 0 gets the same background as the other figures; a rest such as 2 gets
        // the colour of an invalid cell, so that uncut pieces stand out.
        SetEditColors(BoxLeftEd, left.isEmpty() || left == "0" ? Aqua : InvalidCellColor, text);
    } else {
        for (QLineEdit* edit : {UtilEd, WastEd, CostEd, LengthEd, CntUsedEd, LaySumEd, BoxLeftEd})
            SetEditColors(edit, background, text);
    }
    for (StringGrid* grid : {BoxGrid, CntGrid})
        if (grid)
            grid->viewport()->update();
}

// Brings colours, buttons and layout view in line with ResultPresent and ResultStale, which must
// be set before the call. Without a result nothing counts as stale, so the normal colours apply.
void TTasksForm::ApplyResultState()
{
    const bool stale = ResultPresent && ResultStale;
    ResultColors(!stale);
    const bool tracked = TrackHasStages();
    if (TrackBut)
        TrackBut->setEnabled(ResultPresent && !stale && !RangeModeOn() && tracked);
    if (Program.StockForm)
        Program.StockForm->ResultButtons();
    // ViewStale remembers the state last passed on, so the view is redrawn when staleness changes
    // and not at each call. Layout 0 leaves the choice of the first layout to the view.
    if (Program.ViewForm && ViewStale != stale && LayoutViewWindow()) {
        ViewStale = stale;
        RedrawLayoutView(0);
    }
    ShowDeveloperCounts();
}

// Joins figures from the exchange block with the texts on screen, so a change in how the cost or
// length is written changes the stamp too. A missing edit counts as an empty text.
QString TTasksForm::ResultStamp() const
{
    ResultFigures r;
    r.current = ResultPresent && !ResultStale;
    if (Vela) {
        const engine::ExchangeBlock& b = Vela->Block;
        r.utilization = b.ResUtilization;
        r.lastStock = b.ResLastStock;
        r.layouts = b.ResLayouts;
        r.layoutRows = b.ResLayRows;
        r.cuts = b.ResCuts;
    }
    auto text = [](const QLineEdit* e) { return e ? e->text().toStdString() : std::string(); };
    r.cost = text(CostEd);
    r.waste = text(WastEd);
    r.length = text(LengthEd);
    r.utilizationText = text(UtilEd);
    return QString::fromStdString(ResultStampText(r));
}

void TTasksForm::ShowDeveloperCounts()
{
    if (!Program.DeveloperMode)
        return;
    if (BoxCountLab)
        BoxCountLab->setText(QString::number(PieceRowCount));
    if (CntCountLab)
        CntCountLab->setText(QString::number(StockRowCount));
}

// Drops the result itself, where ClearResults resets just its display: the view is closed, the
// exchange block emptied and the utilization set to 0 before the colouring is refreshed.
void TTasksForm::ClearResult()
{
    ClearResults(true);
    ClearVelaCallVars();
    ResUtilization = 0;
    ColorResults();
}

// May be null, when no layout part is wired or the part returns no window, so callers have to test
// it.
QWidget* TTasksForm::LayoutViewWindow() const
{
    return Outputs.layout ? Outputs.layout->LayoutWindow() : nullptr;
}

// A hidden view is left alone. A view that is not null implies that Outputs.layout is set, so the
// call needs no further test.
void TTasksForm::RedrawLayoutView(int firstLayout)
{
    QWidget* view = LayoutViewWindow();
    if (view && view->isVisible())
        Outputs.layout->RedrawLayoutView(firstLayout);
}

// ---------------------------------------------------------------------------------------------
// Wait window and result cells

void TTasksForm::WaitFormPosition(QWidget* window, int mode)
{
    if (!window || !ResultScroll)
        return;
    // Screen coordinates are needed because a top-level window is moved in them, while the scroll
    // area's own position is relative to its parent.
    const QPoint origin = ResultScroll->mapToGlobal(QPoint(0, 0));
    const int x = origin.x(), y = origin.y();
    const int w = ResultScroll->width(), h = ResultScroll->height();
    // Mode 1 fixes the width at 230 and starts 5 pixels inside the right edge of the result area,
    // so most of the window lies beside the results.
    if (mode == 1) {
        window->move(x + w - 5, y + 25);
        window->resize(230, window->height());
        return;
    }
    // The divisor 2 centres the window, apart from a shift of 8: in an area of 800 by 400, a
    // window of 200 by 100 lands at 292, 158. In developer mode the divisor 1 moves it to 692,
    // 308, near the lower right corner.
    const int d = Program.DeveloperMode ? 1 : 2;
    window->move(x + w / d - window->width() / 2 - 8, y + h / d - window->height() / d + 8);
}

// Chooses the colours of one cell, with later rules overriding earlier ones. The heading row gets
// the default look, and a stale result returns before the special colours, so it is grey
// throughout.
TTasksForm::CellLook TTasksForm::ResultCellLook(int col, int row) const
{
    if (row < 1 || !ResultGrid)
        return {};
    const bool current = ResultPresent && !ResultStale;
    CellLook look{true, current ? ResultColor : StaleResultColor, current ? QColor(Qt::black) : Grey};
    if (!current)
        return look;
    if (col == 5)
        look.font = CostFontColor;
    // The test looks at column 0, so the colour applies to the whole row and replaces the cost
    // colour in column 5.
    if (ResultGrid->cell(0, row).contains('L'))
        look.font = BgrColor(0x864700);
    // Texts are compared, not numbers, so each row whose offcut reads the same as the largest one
    // is coloured.
    if (col == 3 && !ResultGrid->cell(3, row).isEmpty() && ResultGrid->cell(3, row) == LargestOffcutText)
        look.font = BgrColor(0x000096);
    return look;
}
