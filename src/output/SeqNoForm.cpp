/*
 * Lets the user search for an order of the cutting layouts that suits a limited number of stacking
 * bins, and switch the result lists between that order and the plain one. A search turns the main
 * window's run data into a StackProblem, stores the found order in StackSequence and the completed
 * bins in BinCloses. StackSeqActiVis then copies either order into LayoutOrder, which the lists
 * and LaySeqNo read. The grid shows the completed bins, and its text counts as current only while
 * both spin boxes hold the values of the last search. A cleared result resets all of this through
 * ResultShown.
 */
#include "output/SeqNoForm.h"

#include "engine/EngineClock.h"
#include "toolkit/Help.h"
#include "toolkit/StringGrid.h"
#include "workspace/Messages.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"
#include "workspace/core/RunData.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

using toolkit::mbOK;

namespace {

// Builds a spin box whose inner edit gets its own object name, so that both parts can be found by
// name.
QSpinBox* UpDown(QWidget* parent, const char* name, const char* editName, int low, int high, int value)
{
    auto* upDown = new QSpinBox(parent);
    upDown->setObjectName(name);
    // The range goes first because setValue clamps to the current range, and a new spin box only
    // covers 0 to 99.
    upDown->setRange(low, high);
    upDown->setValue(value);
    // The arrows change the value; the edit only shows it.
    if (QLineEdit* edit = upDown->findChild<QLineEdit*>()) {
        edit->setObjectName(editName);
        edit->setReadOnly(true);
    }
    return upDown;
}

} // namespace

// Registers the window in Program, builds the controls, then connects them. The default values are
// set before the connections exist, so 5 bins and 0 ignored pieces never overwrite the stored
// settings.
TSeqNoForm::TSeqNoForm(TProgram& program, QWidget* parent)
    : QWidget(parent, Qt::Window), Program(program), Clock(engine::MonotonicMs)
{
    Program.SeqNoForm = this;
    setObjectName("SeqNoForm");
    toolkit::SetHelpContext(this, 8);
    setWindowTitle("Layout Sequencing for Stacking");
    setToolTip("Layout Sequencing for less stacking space near cutting machine");
    setMinimumSize(340, 200);
    setMaximumWidth(360);
    resize(350, 420);
    Random.setSeed(1);

    Label2 = new QLabel("Max. Differ. Pieces", this);
    OptKindLab = new QLabel(this);
    OptKindLab->setObjectName("OptKindLab");
    for (QLabel* l : {Label2, OptKindLab})
        l->setToolTip("See in Optimizer Settings");
    Label3 = new QLabel("Max. Stacking Bins", this);
    KndBinNUpDn = UpDown(this, "KndBinNUpDn", "KndBinNEdit", 2, 33, 5);
    KndBinNUpDn->setToolTip("Max. number of stacking bins");
    Label4 = new QLabel("Ignore Piece Q'ty", this);
    Label4->setToolTip("Ignore piece groups up to..");
    IgnQtyNUpDn = UpDown(this, "IgnQtyNUpDn", "IgnQtyNEdit", 0, 200, 0);
    IgnQtyNUpDn->setToolTip("Ignore piece groups less than..");

    SearchBut = new QPushButton("Search", this);
    SearchBut->setObjectName("SearchBut");
    SearchBut->setToolTip("Try new sequence for stacking search");
    SearchBut->setDefault(true);
    // Stays off until ResultShown(true) reports a result to work on.
    SearchBut->setEnabled(false);
    SwitchBut = new QPushButton("Restore", this);
    SwitchBut->setObjectName("SwitchBut");
    SwitchBut->setToolTip("Regular vs optimized stacking sequence");
    // FillSeqNoGrid and ParamUpDnClick decide when there is a sequence to switch to.
    SwitchBut->setEnabled(false);
    CloseBut = new QPushButton("Close", this);
    CloseBut->setObjectName("CloseBut");
    CloseBut->setToolTip("Hide this panel");

    SeqNoGrid = new StringGrid(2, 20, this);
    SeqNoGrid->setObjectName("SeqNoGrid");
    SeqNoGrid->setToolTip("Piece completing sequence");
    SeqNoGrid->setCell(0, 0, " Lay#");
    SeqNoGrid->setCell(1, 0, " Piece size");
    SeqNoGrid->setColWidth(0, 40);
    SeqNoGrid->setColWidth(1, 72);
    SeqNoGrid->horizontalHeader()->setFixedHeight(20);
    // Both columns in full beside the vertical scroll bar.
    SeqNoGrid->setMinimumWidth(40 + 72 + SeqNoGrid->verticalScrollBar()->sizeHint().width() +
                               2 * SeqNoGrid->frameWidth());
    SeqNoGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SeqNoGrid->setBackground(palette().color(QPalette::Window));
    // The current cell shows no highlight.
    SeqNoGrid->onDrawCell = [this](QPainter* painter, int col, int row, const QRect& rect,
                                   StringGrid::CellState state) {
        if (!state.selected)
            return false;
        StringGrid::paintCell(painter, rect, SeqNoGrid->cell(col, row), palette().color(QPalette::Window),
                              SeqNoGrid->fontColor());
        return true;
    };
    ColorSeqNoGrid(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(Label2, 0, 0);
    layout->addWidget(OptKindLab, 0, 1);
    layout->addWidget(Label3, 1, 0);
    layout->addWidget(KndBinNUpDn, 1, 1);
    layout->addWidget(Label4, 2, 0);
    layout->addWidget(IgnQtyNUpDn, 2, 1);
    layout->addWidget(SearchBut, 3, 0);
    layout->addWidget(SwitchBut, 3, 1);
    layout->addWidget(CloseBut, 4, 1);
    layout->addWidget(SeqNoGrid, 0, 2, 6, 1);
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(2, 1);

    connect(SearchBut, &QPushButton::clicked, this, [this] { SearchButClick(); });
    connect(SwitchBut, &QPushButton::clicked, this, [this] { SwitchButClick(); });
    connect(CloseBut, &QPushButton::clicked, this, [this] { close(); });
    // Either box writes both values to the settings, so code that loads the boxes from the
    // settings has to block these signals, as TakeSettings does.
    for (QSpinBox* upDown : {KndBinNUpDn, IgnQtyNUpDn})
        connect(upDown, &QSpinBox::valueChanged, this, [this] {
            Program.Settings.Ini.MaxStackingBins = KndBinNUpDn->value();
            Program.Settings.Ini.IgnorePieceQty = IgnQtyNUpDn->value();
            ParamUpDnClick();
        });

    // The window may be made when a result is already on show, so it takes over the present state
    // instead of waiting for the next ResultShown call.
    if (TTasksForm* tasks = Program.TasksForm)
        ResultShown(tasks->ResultPresent);
}

// Looks the layout up in LayoutOrder, so the answer changes with StackSeqActiVis. With positions 1
// to 3 holding 3, 1, 2, layout 3 is shown as number 1. Without run data the answer is 0.
int TSeqNoForm::LaySeqNo(int layout) const
{
    const TTasksForm* tasks = Program.TasksForm;
    if (!tasks || !tasks->Vela)
        return 0;
    return LayoutPosition(tasks->Vela->LayoutOrder, tasks->Vela->Block.ResLayouts, layout);
}

// Runs the search synchronously on a copy of the run data. StackSequence and BinCloses change only
// when an order is found, so a failed search leaves the previous ones in place. SearchTrials is
// set back first, because SearchButClick reads it after a failure.
bool TSeqNoForm::StackSearch()
{
    SearchTrials = 0;
    TTasksForm* tasks = Program.TasksForm;
    if (!tasks || !tasks->Vela)
        return false;
    RunData& d = *tasks->Vela;
    const int layouts = std::clamp(d.Block.ResLayouts, 0, StackLimit);
    StackProblem p;
    // Layouts count from 1, so the copy takes slot 0 as well: 12 layouts need 13 elements.
    p.layoutKinds.assign(d.LayoutKindSets.begin(), d.LayoutKindSets.begin() + layouts + 1);
    p.kindCount = d.KindCount;
    // A filler in slot 0 keeps the group numbers equal to the indexes in both lists.
    p.groupKind.assign(1, 0);
    p.groupQuantity.assign(1, 0);
    for (int g = 1; g <= d.PartGrCount && g <= engine::PartGroupLimit; ++g) {
        p.groupKind.push_back(d.KindId[std::size_t(g)]);
        p.groupQuantity.push_back(d.Block.PartGrQty[std::size_t(g)]);
    }
    p.bins = KndBinNUpDn->value();
    p.ignoreQuantity = IgnQtyNUpDn->value();

    // Override cursors are stacked, so each set needs exactly one restore; the restore comes
    // before the message box below can open.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const StackResult r = ::StackSearch(p, Random, Clock);
    QApplication::restoreOverrideCursor();
    SearchTrials = r.trials;
    if (r.outcome == StackOutcome::LayoutTooWide) {
        // Names the layout as the lists do: by its own number if numbers are kept, otherwise by
        // its position in the order now shown.
        const int shown = Program.Settings.Ini.KeepLayNoOnSeq ? r.wideLayout : LaySeqNo(r.wideLayout);
        ShowMessageDialog("Different piece set in Layout No: " + QString::number(shown) + "\r" +
                              "exceeds a number of stack bins: " + QString::number(p.bins),
                          DialogKind::Information, mbOK);
        return false;
    }
    if (r.outcome != StackOutcome::Found)
        return false;
    // The whole table first maps each position to itself, so positions past the found order stay
    // valid. The order counts from 0 and the table from 1: an order of 3, 1, 2 fills positions 1
    // to 3, and position 4 keeps 4.
    for (int i = 0; i < RowLimit; ++i)
        d.StackSequence[std::size_t(i)] = static_cast<int16_t>(i);
    for (std::size_t i = 0; i < r.order.size(); ++i)
        d.StackSequence[i + 1] = static_cast<int16_t>(r.order[i]);
    BinCloses = r.closes;
    return true;
}

// Chooses the order the results use by rewriting LayoutOrder from position 1 on, either from
// StackSequence or as 1, 2, 3 and so on. It does not refresh the lists or the drawing; the button
// handlers do that afterwards.
void TSeqNoForm::StackSeqActiVis(bool on)
{
    StackSequenceOn = on;
    ColorSeqNoGrid(on);
    TTasksForm* tasks = Program.TasksForm;
    if (tasks && tasks->Vela) {
        RunData& d = *tasks->Vela;
        const int layouts = std::clamp(int(d.Block.ResLayouts), 0, RowLimit - 1);
        for (int p = 1; p <= layouts; ++p)
            d.LayoutOrder[std::size_t(p)] = on ? d.StackSequence[std::size_t(p)] : static_cast<int16_t>(p);
    }
    // With their own numbers kept, the grid's "No" column shows the layouts' numbers.
    if (tasks)
        tasks->ShowLayoutNumbers = on && Program.Settings.Ini.KeepLayNoOnSeq;
    SwitchBut->setToolTip(on ? ".. original layout sequence by size" : ".. layout sequence for stacking");
}

// Fills the grid from BinCloses and remembers the settings it belongs to, or blanks everything
// under the header row. Numbers that are not kept come from LaySeqNo, so StackSeqActiVis(true)
// must run before a fill.
void TSeqNoForm::FillSeqNoGrid(bool filled)
{
    SeqGridFilled = filled;
    SwitchBut->setEnabled(filled);
    if (!filled) {
        SeqBinsAtSearch = SeqIgnoreAtSearch = 0;
        for (int r = 1; r < SeqNoGrid->rows(); ++r)
            for (int c = 0; c < SeqNoGrid->cols(); ++c)
                SeqNoGrid->setCell(c, r, QString());
        return;
    }
    SeqBinsAtSearch = KndBinNUpDn->value();
    SeqIgnoreAtSearch = IgnQtyNUpDn->value();
    const TTasksForm* tasks = Program.TasksForm;
    if (!tasks || !tasks->Vela)
        return;
    const RunData& d = *tasks->Vela;
    const NumberFormat& nf = Program.Number;
    // One row for the header and one blank row at the end: 5 completed bins give 7 rows.
    SeqNoGrid->setRows(int(BinCloses.size()) + 2);
    for (int i = 1; i <= int(BinCloses.size()); ++i) {
        const BinClose& c = BinCloses[std::size_t(i - 1)];
        // A kind outside the length table is shown with length 0 instead of reading past the
        // table.
        const int length =
            c.kind >= 0 && c.kind < int(d.KindLength.size()) ? d.KindLength[std::size_t(c.kind)] : 0;
        // Lengths are scaled integers: 12345 with a sizeScale of 10 stands for 1234.5.
        SeqNoGrid->setCellText(1, i, FormatFixed(nf, nf.sizeAccuracy, double(length) / nf.sizeScale));
        const int layout = Program.Settings.Ini.KeepLayNoOnSeq ? c.layout : LaySeqNo(c.layout);
        SeqNoGrid->setCell(0, i, QString::number(layout));
    }
    for (int c = 0; c < SeqNoGrid->cols(); ++c)
        SeqNoGrid->setCell(c, SeqNoGrid->rows() - 1, QString());
}

// Off paints the text in the grid's background colour. The entries become invisible but stay in
// the cells, so they can be shown again without a search.
void TSeqNoForm::ColorSeqNoGrid(bool on)
{
    SeqNoGrid->setFontColor(palette().color(on ? QPalette::WindowText : QPalette::Window));
}

void TSeqNoForm::SearchButClick()
{
    TTasksForm* tasks = Program.TasksForm;
    if (!tasks || !tasks->Vela || !tasks->ResultPresent)
        return;
    const RunData& d = *tasks->Vela;
    const QString limit = "exceeds a limit for sequencing: " + QString::number(StackLimit);
    // StackSearch cuts the layout count down to StackLimit, so a larger task has to be refused
    // here or only part of it would be sequenced.
    if (d.Block.ResLayouts > StackLimit) {
        ShowMessageDialog("Actual number of Layouts: " + QString::number(d.Block.ResLayouts) + "\r" + limit,
                          DialogKind::Information, mbOK);
        return;
    }
    if (d.KindCount > StackLimit) {
        ShowMessageDialog("Actual number of Piece Kinds: " + QString::number(d.KindCount) + "\r" + limit,
                          DialogKind::Information, mbOK);
        return;
    }
    // The kind sets follow the ignore quantity now in the window.
    tasks->OpenVelaCallResult(false);
    if (StackSearch()) {
        // The new order must be active before the grid is filled, since the fill may ask LaySeqNo
        // for positions; the lists and the drawing are rebuilt last from the new LayoutOrder.
        StackSeqActiVis(true);
        FillSeqNoGrid(true);
        tasks->OpenVelaCallResult(false);
        tasks->RedrawLayoutView(1);
    } else {
        // With no trials made, this message is left out.
        if (SearchTrials > 0)
            ShowMessageDialog("No required sequence found\rfor given Max.Stacking Bins: " +
                                  KndBinNUpDn->findChild<QLineEdit*>()->text(),
                              DialogKind::Information, mbOK);
        // The results keep the stacking order only while this window shows it; with other
        // settings than those of the last search it is hidden, so the results go back too.
        if (StackSequenceOn && !SwitchBut->isEnabled()) {
            StackSeqActiVis(false);
            tasks->OpenVelaCallResult(false);
            tasks->RedrawLayoutView(1);
        }
    }
}

// Needs no new search, because the found order stays in StackSequence while the plain one is
// shown.
void TSeqNoForm::SwitchButClick()
{
    StackSeqActiVis(!StackSequenceOn);
    if (TTasksForm* tasks = Program.TasksForm) {
        tasks->OpenVelaCallResult(false);
        tasks->RedrawLayoutView(1);
    }
}

// Compares the boxes with the values of the last search. After a search with 5 bins, going to 6
// disables the switch and hides the entries; going back to 5 brings both back.
void TSeqNoForm::ParamUpDnClick()
{
    SwitchBut->setEnabled(SeqGridFilled && KndBinNUpDn->value() == SeqBinsAtSearch &&
                          IgnQtyNUpDn->value() == SeqIgnoreAtSearch);
    ColorSeqNoGrid(SwitchBut->isEnabled() && StackSequenceOn);
}

// Reports the settings of the search, not those now in the boxes, and takes the entries as the
// grid's formatted text. Row 0 is the header, so entries start at row 1.
TSeqNoForm::SequenceFigures TSeqNoForm::ReportFigures() const
{
    SequenceFigures f;
    f.on = StackSequenceOn && SeqGridFilled;
    if (!f.on)
        return f;
    f.bins = SeqBinsAtSearch;
    f.ignore = SeqIgnoreAtSearch;
    for (int r = 1; r <= int(BinCloses.size()) && r < SeqNoGrid->rows(); ++r)
        f.entries.emplace_back(SeqNoGrid->cellText(0, r), SeqNoGrid->cellText(1, r));
    return f;
}

// A shown result only enables the search. A cleared one also puts LayoutOrder back to the plain
// order, if there is run data.
void TSeqNoForm::ResultShown(bool shown)
{
    SearchBut->setEnabled(shown);
    if (shown)
        return;
    // A cleared or replaced result takes its sequence with it.
    ColorSeqNoGrid(false);
    FillSeqNoGrid(false);
    StackSeqActiVis(false);
    BinCloses.clear();
}

void TSeqNoForm::TakeSettings()
{
    {
        // Unblocked, the first setValue would store both boxes. With 8 and 3 in the settings and 5
        // and 0 in the window, setting 8 would store 0 as the ignore quantity, and the next line
        // would read that 0 back.
        const QSignalBlocker bins(KndBinNUpDn), ignore(IgnQtyNUpDn);
        KndBinNUpDn->setValue(Program.Settings.Ini.MaxStackingBins);
        IgnQtyNUpDn->setValue(Program.Settings.Ini.IgnorePieceQty);
    }
    // The blocked signals skipped this check, so it is made once here with both values in place.
    ParamUpDnClick();
}

// The window is modeless, so the optimizer setting may change while it stays open; the label is
// refreshed each time the window becomes active.
void TSeqNoForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        OptKindLab->setText(QString::number(Program.Settings.Opt.KindUpDn));
    QWidget::changeEvent(event);
}

void TSeqNoForm::showEvent(QShowEvent* event)
{
    OptKindLab->setText(QString::number(Program.Settings.Opt.KindUpDn));
    TakeSettings();
    QWidget::showEvent(event);
}
