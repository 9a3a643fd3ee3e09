/*
 * Shows the solution stages the optimizer recorded and lets the user run one of them again.
 * FillBinGrid copies the solver's track into the grid after a run, ResetBinGrid puts it back to
 * zeros, and RestoreBinActual hands the selected row to the tasks form for a new run.
 * TrackFilledRows and TrackCurrentRow tie these together: they decide which rows can be restored,
 * which row counts as the present solution and how BinGridDrawCell colours each cell. Both are
 * grid rows counted from 1, with 0 meaning none.
 */
#include "workspace/TrackForm.h"

#include "engine/Engine.h"
#include "toolkit/BgrColor.h"
#include "toolkit/Help.h"
#include "toolkit/StringGrid.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"
#include "workspace/WorkspaceEngineHost.h"
#include "workspace/core/NumberText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdio>

using toolkit::BgrColor;

namespace {

// Stage rows below the head. Grid row r shows track entry r, so entry 0 is not read and stages
// after the tenth are not shown.
constexpr int StageRows = 10;

// The figures are read back for a restore, so they are written the same in every locale.
QString General(double value)
{
    return QString::fromStdString(FloatText(value));
}

} // namespace

TTrackForm::TTrackForm(TProgram& program, QWidget* parent) : QDialog(parent), Program(program)
{
    Program.TrackForm = this;
    setObjectName("TrackForm");
    toolkit::SetHelpContext(this, 6);
    setWindowTitle(" Optimizer track:  you may restore another solution stage");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    BinGrid = new StringGrid(9, StageRows + 1, this);
    BinGrid->setObjectName("BinGrid");
    BinGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BinGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    BinGrid->setBackground(Qt::white);
    BinGrid->verticalHeader()->setDefaultSectionSize(21);
    const std::pair<const char*, int> heads[] = {{"#", 23},        {"Utilization", 62}, {" Total Cost", 72},
                                                 {" Layouts", 56}, {" Saw cuts", 62},   {" Stocks", 50},
                                                 {" Pieces", 50},  {" Criterion", 64},  {" Seconds", 63}};
    int width = 0;
    for (int c = 0; c < 9; ++c) {
        // The head text has to be in place before the size hint is asked for, since the hint
        // depends on it.
        BinGrid->setCell(c, 0, heads[c].first);
        // Never narrower than its head.
        const int w = std::max(heads[c].second, BinGrid->horizontalHeader()->sectionSizeHint(c));
        BinGrid->setColWidth(c, w);
        width += w;
    }
    for (int r = 1; r <= StageRows; ++r)
        BinGrid->setCell(0, r, QString::number(r));
    BinGrid->setMinimumSize(width + 8, 21 * (StageRows + 1) + 8);
    // The painter captures this form and reads its row counters at paint time, so a change to them
    // needs only a viewport update to show.
    BinGrid->onDrawCell = [this](QPainter* p, int c, int r, const QRect& rect, StringGrid::CellState s) {
        return BinGridDrawCell(p, c, r, rect, s.selected);
    };
    connect(BinGrid, &QTableWidget::cellDoubleClicked, this, [this] { RestoreBinActual(); });

    SecTimeLab = new QLabel(this);
    SecTimeLab->setObjectName("SecTimeLab");
    TopTimeLab = new QLabel(this);
    TopTimeLab->setObjectName("TopTimeLab");
    RestoreBut = new QPushButton("Restore Selected", this);
    RestoreBut->setObjectName("RestoreBut");
    RestoreBut->setDefault(true);
    RestoreBut->setToolTip("Re-build selected solution");
    CloseBut = new QPushButton("Close", this);
    CloseBut->setObjectName("CloseBut");
    CloseBut->setToolTip("Close this form");
    connect(RestoreBut, &QPushButton::clicked, this, [this] { RestoreBinActual(); });
    connect(CloseBut, &QPushButton::clicked, this, [this] { close(); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(BinGrid, 0, 0, 1, 4);
    layout->addWidget(new QLabel("Last run:   ", this), 1, 0);
    layout->addWidget(SecTimeLab, 1, 1);
    layout->addWidget(RestoreBut, 1, 2, 2, 1);
    layout->addWidget(CloseBut, 1, 3, 2, 1);
    layout->addWidget(new QLabel("Max at: ", this), 2, 0);
    layout->addWidget(TopTimeLab, 2, 1);

    // Comes last because it writes into the grid built above; it also gives the form its starting
    // state of no stages.
    ResetBinGrid();
}

void TTrackForm::ResetBinGrid()
{
    // Column 0 is left out, as it holds the fixed row numbers.
    for (int r = 1; r <= StageRows; ++r)
        for (int c = 1; c <= 8; ++c)
            BinGrid->setCell(c, r, "0");
    // With both at 0 every row is drawn pale and RestoreBinActual refuses any selection.
    TrackFilledRows = 0;
    TrackCurrentRow = 0;
    if (Program.TasksForm && Program.TasksForm->TrackBut)
        Program.TasksForm->TrackBut->setEnabled(false);
    BinGrid->viewport()->update();
}

// Without a tasks form or a solver the grid and counters stay as they were. Rows past the filled
// ones are not rewritten here; their zeros come from ResetBinGrid.
void TTrackForm::FillBinGrid()
{
    TTasksForm* tasks = Program.TasksForm;
    if (!tasks || !tasks->Solver)
        return;
    const engine::SolutionTrackState& track = tasks->Solver->Track;
    const NumberFormat& nf = Program.Number;
    // The count is limited to the rows of the grid, so 14 recorded stages fill 10. It must be
    // settled first, because it is the upper bound for the current row.
    TrackFilledRows = std::clamp(track.SolutionTrackCount, 0, StageRows);
    TrackCurrentRow = std::clamp(track.SolutionTrackBest, 0, TrackFilledRows);
    for (int r = 1; r <= TrackFilledRows; ++r) {
        const engine::TrackEntry& t = track.SolutionTrack[std::size_t(r)];
        // In the order of columns 1 to 8. Utilization and criterion are held in thousandths: 87654
        // becomes 87.654. Time is in milliseconds and is rounded to hundredths of a second: 12346
        // gives 1234.6, then 1235, then 12.35.
        const QString texts[8] = {
            General(t.utilization / 1000.0),
            QString::fromStdString(FormatFixed(nf, nf.costAccuracy, double(t.cost) / nf.costScale)),
            QString::number(t.layouts),
            QString::number(t.cuts),
            QString::number(t.stocks),
            QString::number(t.pieces),
            General(t.criterion / 1000.0),
            General(std::lround(t.time / 10.0) / 100.0)};
        for (int c = 1; c <= 8; ++c)
            BinGrid->setCell(c, r, texts[c - 1]);
    }
    // A best stage of 0 means none is marked, so the selection and the "Max at" time are left
    // alone.
    if (TrackCurrentRow >= 1) {
        BinGrid->moveTo(0, TrackCurrentRow);
        // The table's own rows count from 0 without the head, hence one less than the grid row.
        BinGrid->selectRow(TrackCurrentRow - 1);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f",
                      track.SolutionTrack[std::size_t(TrackCurrentRow)].time / 1000.0);
        TopTimeLab->setText(QString(buf) + " sec");
    }
    if (tasks->SolverHost)
        SecTimeLab->setText(QString::fromStdString(tasks->SolverHost->TrackTimeText));
    BinGrid->viewport()->update();
}

void TTrackForm::RestoreBinActual()
{
    const int s = BinGrid->curRow();
    // The head, no selection or an unfilled row does nothing, and the form stays open.
    if (s <= 0 || s > TrackFilledRows)
        return;
    // The modal form goes away before the solver starts, and also when the chosen stage is already
    // the current one.
    hide();
    close();
    if (s == TrackCurrentRow)
        return;
    TTasksForm* tasks = Program.TasksForm;
    if (!tasks)
        return;
    tasks->GetOptSets();
    // The row number is passed on so that its figures can be read from the grid, which must still
    // hold them. If this fails, there is no run and the current row stays.
    if (tasks->GetGridData(s)) {
        tasks->RunSolver(true);
        // Set after the run, so it replaces whatever value the run may have left there.
        TrackCurrentRow = s;
    }
}

bool TTrackForm::BinGridDrawCell(QPainter* painter, int col, int row, const QRect& rect, bool selected)
{
    // The head, the number column and selected cells are not painted here; false reports that to
    // the grid.
    if (row < 1 || col < 1 || selected)
        return false;
    // Colours are written with blue in the high byte. The column gives the first choice, then the
    // row tests below override it: with 3 rows filled and row 2 current, row 2 is maroon and rows
    // 4 to 10 are pale grey.
    QColor font;
    switch (col) {
    case 1:
    case 7:
        font = BgrColor(0x800000); // navy
        break;
    case 2:
        font = BgrColor(0x005500);
        break;
    case 3:
    case 4:
        font = BgrColor(0x800080); // purple
        break;
    case 5:
    case 6:
        font = BgrColor(0x808000); // teal
        break;
    default:
        font = BgrColor(0x808080);
    }
    if (row == TrackCurrentRow)
        font = BgrColor(0x000080); // maroon
    if (row > TrackFilledRows)
        font = BgrColor(0xDDDDDD);
    StringGrid::paintCell(painter, rect, BinGrid->cell(col, row), BinGrid->backgroundColor(), font);
    return true;
}
