// The main window's buttons, range switch, results-grid format menu, table pop-up menu, help menu,
// activation and resizing.
#include "workspace/TasksForm.h"

#include "toolkit/BgrColor.h"
#include "toolkit/Help.h"
#include "toolkit/StringGrid.h"
#include "toolkit/WindowPlace.h"
#include "workspace/AboutForm.h"
#include "workspace/GridRows.h"
#include "workspace/Messages.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/StockForm.h"
#include "workspace/TrackForm.h"
#include "workspace/core/RunData.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

using toolkit::mbOK;
using toolkit::mbOKCancel;
using toolkit::mrOk;

namespace {

// The index is the stored format number: CreateResultsArea passes it from the menu item to
// SetLayoutViewFormat, which clamps it to 0-13, and SetLayoutShowFormat names entries 4, 7 and 13
// by number. Moving a caption changes what a saved LayoutViewFormat shows, and a changed count
// needs the array, the menu loop and the clamp changed together.
const char* const LayFormCaptions[14] = {
    "55.5    77.7    77.7", "55.5  77.7  77.7", "55.5    77.7 x 2",  "55.5    77.7 x2",   "55.5   77.7 x2",
    "55.5  77.7x2",         "55.5    77.7 *2",  "55.5   77.7 *2",    "55.5  77.7*2",      "55.5    77.7 -2",
    "55.5   77.7 -2",       "55.5  77.7-2",     "55.5 *1   77.7 *2", "55.5 *1 + 77.7 *2",
};

// Makes a box for output only: it is read-only, and NoFocus keeps both Tab and a mouse click from
// putting the cursor in it. The parent owns it, and " ?" stands there until a figure is written.
QLineEdit* ResultEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(" ?", parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

QPushButton* Button(QWidget* parent, const char* caption, const char* name)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// Mouse release on a button: the results grid (and then a window) takes the focus once the
// button has handled the release (moving the focus while it is down would cancel its click).
class ReleaseFocus : public QObject {
public:
    // The parent is the button that is watched, so the filter goes with it. The timer is tied to
    // this object as well, so an action still waiting when the button is destroyed is dropped.
    ReleaseFocus(QObject* parent, std::function<void()> action) : QObject(parent), action_(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // After the button has taken the release as its click: moving the focus first would
        // lift the button and lose the click.
        if (event->type() == QEvent::MouseButtonRelease)
            QTimer::singleShot(0, this, action_);
        // False lets the release go on to the button; true would swallow it, and no click would
        // follow.
        return false;
    }

private:
    std::function<void()> action_;
};

// Activation, deactivation and resizing of the main window.
class WindowWatch : public QObject {
public:
    explicit WindowWatch(TTasksForm& form) : QObject(&form), form_(form) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Nothing once the main window is being destroyed (it is no longer a TTasksForm then).
        if (!qobject_cast<TTasksForm*>(&form_))
            return false;
        // One filter object serves both the form and ResultScroll, and the sender tells them
        // apart. A filter runs before its target handles the event, so on a form resize the labels
        // still have their old widths; ResizeTotals compares those widths and is therefore put off
        // to the event loop.
        if (object == &form_) {
            if (event->type() == QEvent::WindowActivate)
                form_.FormActivate(true);
            else if (event->type() == QEvent::WindowDeactivate)
                form_.FormActivate(false);
            else if (event->type() == QEvent::Resize)
                QTimer::singleShot(0, &form_, [form = &form_] { form->ResizeTotals(); });
        } else if (event->type() == QEvent::Resize && form_.ResultScroll && form_.ResultGrid) {
            // Keeps the scroll position when the viewport changes size. With a viewport of 600
            // scrolled to 40 the grid needs at least 640; a narrower one would shorten the bar's
            // range and pull the view back to the left.
            form_.ResultGrid->setMinimumWidth(form_.ResultScroll->viewport()->width() +
                                              form_.ResultScroll->horizontalScrollBar()->value());
        }
        return false;
    }

private:
    TTasksForm& form_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Building

void TTasksForm::CreateResultsArea()
{
    // ResultGrid doubles as the mark that the area is built. Without this test a second call would
    // add the widgets, menus, connections and event filters once more.
    if (ResultGrid)
        return;
    QWidget* central = centralWidget();
    auto* area = new QWidget(central);
    area->setObjectName("ResultsArea");
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* buttons = new QHBoxLayout;
    OptBut = Button(area, "Setti&ngs", "OptBut");
    ViewBut = Button(area, "&View", "ViewBut");
    SeqButton = Button(area, "Sequence", "SeqButton");
    LayoutButton = Button(area, "Format", "LayoutButton");
    TrackBut = Button(area, "&Track", "TrackBut");
    HelpBut = Button(area, "?", "HelpBut");
    srsCheck = new QCheckBox("Range", area);
    srsCheck->setObjectName("srsCheck");
    CutLayLab = new QLabel("CUTTING  LAYOUTS", area);
    CutLayLab->setObjectName("CutLayLab");
    for (QWidget* w : std::initializer_list<QWidget*>{OptBut, ViewBut, SeqButton, LayoutButton, TrackBut,
                                                      HelpBut, srsCheck, CutLayLab})
        buttons->addWidget(w);
    buttons->addStretch();
    layout->addLayout(buttons);

    auto* totals = new QGridLayout;
    // The addresses of the members are stored, so the loop below can fill them. This list, the
    // captions and the boxes share one order, which is also the column order of the layout.
    const std::pair<QLabel**, const char*> labels[] = {{&UtilLabel, "UtilLabel"},
                                                       {&WasteLabel, "WasteLabel"},
                                                       {&LengthLabel, "LengthLabel"},
                                                       {&CostLabel, "CostLabel"}};
    const char* captions[] = {"Total Utilization", "Total Waste", "Total Length", "Total Cost"};
    for (int i = 0; i < 4; ++i) {
        QLabel* label = *labels[i].first = new QLabel(captions[i], area);
        label->setObjectName(labels[i].second);
        // The boxes below set the width; the caption takes the form that fits (ResizeTotals).
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // An Ignored width policy discards the label's own hint, so this minimum is all that stops
        // the column from squeezing the caption to nothing.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance("           Utilization") / 2);
        totals->addWidget(*labels[i].first, 0, i);
    }
    // The saw cuts box has its caption too; the settings give it the box's hint.
    SawCutsLab = new QLabel("Saw Cuts", area);
    SawCutsLab->setObjectName("SawCutsLab");
    totals->addWidget(SawCutsLab, 0, 4);
    UtilEd = ResultEdit(area, "UtilEd");
    WastEd = ResultEdit(area, "WastEd");
    LengthEd = ResultEdit(area, "LengthEd");
    CostEd = ResultEdit(area, "CostEd");
    LaySumEd = ResultEdit(area, "LaySumEd");
    LaySumEd->setToolTip("Saw cuts");
    // Row 1 takes the boxes in the order of the captions in row 0, with LaySumEd under SawCutsLab
    // in column 4. A box moved in this list would stand under the wrong caption.
    int column = 0;
    for (QLineEdit* edit : {UtilEd, WastEd, LengthEd, CostEd, LaySumEd})
        totals->addWidget(edit, 1, column++);
    layout->addLayout(totals);

    ResultScroll = new QScrollArea(area);
    ResultScroll->setObjectName("ResultScroll");
    // Lets the scroll area stretch the grid to the viewport; the minimum width that WindowWatch
    // sets then decides when the grid is wider than that.
    ResultScroll->setWidgetResizable(true);
    ResultGrid = new StringGrid(6, 6, ResultScroll);
    ResultGrid->setObjectName("ResultGrid");
    ResultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const std::pair<const char*, int> heads[] = {
        {" No", 30}, {" Mult", 35}, {"  Size", 68}, {"  Offcut", 62}, {"    Pieces to cut out", 2718},
        {"Cost", 56}};
    for (int c = 0; c < 6; ++c) {
        ResultGrid->setCell(c, 0, heads[c].first);
        ResultGrid->setColWidth(c, heads[c].second);
    }
    // Answers false for column 4, the list of pieces, and true for the other five.
    ResultGrid->onSelectCell = [](int& col, int&) { return col != 4; };
    // False leaves the cell to the grid's ordinary drawing, true says that it has been painted
    // here. ResultCellLook decides which, cell by cell, at painting time, so a changed look needs
    // a repaint but no new cell text.
    ResultGrid->onDrawCell = [this](QPainter* p, int col, int row, const QRect& rect, StringGrid::CellState) {
        const CellLook look = ResultCellLook(col, row);
        if (!look.custom)
            return false;
        StringGrid::paintCell(p, rect, ResultGrid->cell(col, row), look.background, look.font);
        return true;
    };
    ResultScroll->setWidget(ResultGrid);
    layout->addWidget(ResultScroll, 1);
    // The results take their share of a larger window.
    if (auto* box = central ? qobject_cast<QBoxLayout*>(central->layout()) : nullptr)
        box->addWidget(area, 1);
    else if (central && central->layout())
        central->layout()->addWidget(area);

    // Results-grid format menu.
    LayoutPopup = new QMenu(this);
    LayoutPopup->setObjectName("LayoutPopup");
    ChooseForm = LayoutPopup->addAction("Choose format :");
    // An action group is exclusive by default, so ticking one format clears the tick of the one
    // before. The show modes get a group of their own below, because one format and one show mode
    // can be ticked at the same time.
    auto* formats = new QActionGroup(this);
    for (int i = 0; i < 14; ++i) {
        QAction* item = LayoutPopup->addAction(LayFormCaptions[i]);
        item->setObjectName(QString("LayForm%1").arg(i));
        item->setCheckable(true);
        formats->addAction(item);
        LayForm[std::size_t(i)] = item;
        connect(item, &QAction::triggered, this, [this, i] { SetLayoutViewFormat(i); });
    }
    LayoutPopup->addSeparator();
    auto* shows = new QActionGroup(this);
    const std::pair<QAction**, const char*> showItems[] = {{&SizeForm, "Show &Sizes"},
                                                           {&MarkForm, "Show &Marks"},
                                                           {&SizeMarkForm, "Show All &briefly"},
                                                           {&SizeAllForm, "Show All in &full"}};
    const char* showNames[] = {"SizeForm", "MarkForm", "SizeMarkForm", "SizeAllForm"};
    // The position in showItems is the show mode given to SetLayoutShowFormat, where it indexes
    // ViewFormats, and showNames follows the same order. Keep the three in step.
    for (int i = 0; i < 4; ++i) {
        QAction* item = LayoutPopup->addAction(showItems[i].second);
        item->setObjectName(showNames[i]);
        item->setCheckable(true);
        shows->addAction(item);
        *showItems[i].first = item;
        connect(item, &QAction::triggered, this, [this, i] { SetLayoutShowFormat(i); });
    }
    LayoutPopup->addSeparator();
    CopyClpForm = LayoutPopup->addAction("Copy to clipboard");
    CopyClpForm->setObjectName("CopyClpForm");
    // Choosing an entry closes the menu, so the heading opens it again instead of leaving the user
    // without a choice.
    connect(ChooseForm, &QAction::triggered, this, [this] { LayoutButtonClick(); });

    // Table pop-up menu of the three input grids.
    GridPopup = new QMenu(this);
    GridPopup->setObjectName("GridPopup");
    // The item is taken by reference so that the member itself is set: GridPopupOpen and
    // GridPopupCommand recognise an entry by comparing these pointers, not by its text.
    auto add = [this](QAction*& item, const char* caption, const char* name) {
        item = GridPopup->addAction(caption);
        item->setObjectName(name);
    };
    // The keys in these captions are plain text; no shortcut is attached to the actions here.
    add(InsRowPop, "Insert row      Ctrl+Ins", "InsRowPop");
    add(DelRowPop, "Delete row     Ctrl+Del", "DelRowPop");
    add(ClrTblPop, "Clear table", "ClrTblPop");
    add(ChkTblPop, "Check table", "ChkTblPop");
    add(SortTblPop, "Sort by size", "SortTblPop");
    QMenu* copy = GridPopup->addMenu("Copy table");
    CopyTblSpace = copy->addAction("Space/Tab separated");
    CopyTblSpace->setObjectName("CopyTblSpace");
    CopyTblComma = copy->addAction("Comma separated");
    CopyTblComma->setObjectName("CopyTblComma");
    QMenu* paste = GridPopup->addMenu("Paste table");
    PasteTblRepl = paste->addAction("Replace");
    PasteTblRepl->setObjectName("PasteTblRepl");
    PasteTblAppd = paste->addAction("Append");
    PasteTblAppd->setObjectName("PasteTblAppd");
    add(ActionTblPop, "Update Q'ty by Left", "ActionTblPop");
    // Runs before the menu appears, so the entries are enabled for the grid that has the focus at
    // that moment.
    connect(GridPopup, &QMenu::aboutToShow, this, [this] { GridPopupOpen(); });
    // A menu also reports the entries of its submenus, so this one connection covers Copy table
    // and Paste table too.
    connect(GridPopup, &QMenu::triggered, this, [this](QAction* item) { GridPopupCommand(item); });
    // The three grids share one menu, and PopupGrid works out later which of them is meant. The
    // grids must exist by now, as one made afterwards would not get the menu.
    for (StringGrid* grid : {BoxGrid, CntGrid, srsGrid})
        if (grid)
            grid->popupMenu = GridPopup;

    HelpPopup = new QMenu(this);
    HelpPopup->setObjectName("HelpPopup");
    QAction* help = HelpPopup->addAction("Help");
    help->setObjectName("HelpItem");
    connect(help, &QAction::triggered, this, [] { toolkit::HelpContext(1); });
    QAction* about = HelpPopup->addAction("About");
    connect(about, &QAction::triggered, this, [this] {
        if (Program.AboutForm)
            Program.AboutForm->exec();
    });

    // RunBut is not made in this method, so it has to exist beforehand for its click to be
    // connected. CallModeBut and TestBut are optional and are tested below.
    connect(RunBut, &QPushButton::clicked, this, [this] { RunButClick(); });
    connect(OptBut, &QPushButton::clicked, this, [this] { OptButClick(); });
    connect(ViewBut, &QPushButton::clicked, this, [this] { ViewButClick(); });
    connect(SeqButton, &QPushButton::clicked, this, [this] { SeqButtonClick(); });
    connect(LayoutButton, &QPushButton::clicked, this, [this] { LayoutButtonClick(); });
    connect(TrackBut, &QPushButton::clicked, this, [this] { TrackButClick(); });
    connect(HelpBut, &QPushButton::clicked, this,
            [this] { HelpPopup->popup(HelpBut->mapToGlobal(QPoint(0, 0))); });
    // The clicked signal comes from the user only, not from setChecked. The initial setChecked at
    // the end of this method therefore does not run srsCheckClick, which would write the setting
    // and stamp the task.
    connect(srsCheck, &QCheckBox::clicked, this, [this] { srsCheckClick(); });
    if (CallModeBut)
        connect(CallModeBut, &QPushButton::clicked, this, [this] { CallModeButClick(); });
    if (TestBut)
        connect(TestBut, &QPushButton::clicked, this, [this] { TestButClick(); });
    // Alt+L opens the layout format menu.
    auto* formatKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_L), this);
    connect(formatKey, &QShortcut::activated, this, [this] { LayoutButtonClick(); });
    LayoutButton->installEventFilter(new ReleaseFocus(LayoutButton, [this] { ResultGrid->setFocus(); }));
    SeqButton->installEventFilter(new ReleaseFocus(SeqButton, [this] {
        ResultGrid->setFocus();
        // The grid has taken the focus just before; a visible sequence window takes it from there,
        // so this has to come second.
        if (QWidget* seq = Outputs.sequence ? Outputs.sequence->SequenceWindow() : nullptr)
            if (seq->isVisible())
                seq->setFocus();
    }));
    auto* watch = new WindowWatch(*this);
    installEventFilter(watch);
    ResultScroll->installEventFilter(watch);

    srsCheck->setChecked(RangeModeOn());
    ClearResults(false);
}

// ---------------------------------------------------------------------------------------------
// Buttons

namespace {

void ToggleWindow(QWidget* window)
{
    if (!window)
        return;
    if (window->isVisible())
        window->close();
    else
        window->show();
}

} // namespace

void TTasksForm::OptButClick()
{
    ToggleWindow(Program.OptForm);
}

void TTasksForm::ViewButClick()
{
    // Closing is possible at any time, opening only with a utilization above 0. LoadTask sets that
    // to 0 before it reads a stored solution, so a task without one opens no empty view.
    QWidget* view = LayoutViewWindow();
    if (!view)
        return;
    if (view->isVisible())
        view->close();
    else if (ResUtilization > 0)
        view->show();
}

void TTasksForm::SeqButtonClick()
{
    QWidget* seq = Outputs.sequence ? Outputs.sequence->SequenceWindow() : nullptr;
    if (!seq)
        return;
    Outputs.sequence->SequenceCalled();
    // Lines the window up 8 pixels left of the range switch and 1 above the form's client area: a
    // switch at x = 420 gives the point (412, -1), which is then mapped to the screen. This
    // happens at each click, so a window that was moved away comes back.
    if (srsCheck)
        seq->move(mapToGlobal(QPoint(srsCheck->mapTo(this, QPoint(0, 0)).x() - 8, -1)));
    // Unlike the View button, a second click does not close the window but brings it to the front.
    if (seq->isVisible())
        seq->raise();
    else if (ResUtilization > 0)
        seq->show();
}

void TTasksForm::LayoutButtonClick()
{
    // No result, no format to choose.
    if (!ResultPresent || !LayoutPopup)
        return;
    LayoutPopup->popup(LayoutButton->mapToGlobal(QPoint(0, LayoutButton->height())));
}

void TTasksForm::TrackButClick()
{
    // Placing comes before exec, because exec returns only when the dialog has been closed.
    QWidget* track = Program.TrackForm;
    if (!track || !ResultGrid)
        return;
    // The frame at the grid's client corner (inside its border, above its heads) less 1, placed the
    // same way at every showing whether the frame is known yet or not.
    toolkit::PlaceOnScreen(track,
                           ResultGrid->mapToGlobal(ResultGrid->contentsRect().topLeft() - QPoint(1, 1)));
    if (auto* dialog = qobject_cast<QDialog*>(track))
        dialog->exec();
}

void TTasksForm::CallModeButClick()
{
    // Switches 0 to 1 and 1 to 0; this works only while SolverCallMode holds one of these two
    // values.
    SolverCallMode = 1 - SolverCallMode;
    if (CallModeBut)
        CallModeBut->setText(QString::number(SolverCallMode));
}

void TTasksForm::TestButClick()
{
    // The search covers the whole stored name, folder part included, and knows these two spellings
    // only: "tasks/Test01.tsk" passes, "tasks/TEST01.tsk" gets the message.
    const std::string& task = Program.Settings.Ini.TaskFileName;
    if (task.find("test") == std::string::npos && task.find("Test") == std::string::npos) {
        ShowMessageDialog("Open \"Test0..\" task", DialogKind::Information, mbOK);
        return;
    }
    if (Program.TrackForm)
        Program.TrackForm->ResetBinGrid();
    // The track grid has just been reset, so its button is switched off before the benchmark
    // starts.
    if (TrackBut)
        TrackBut->setEnabled(false);
    GetOptSets();
    if (Outputs.benchmark)
        Outputs.benchmark->RunBenchmark();
}

void TTasksForm::srsCheckClick()
{
    // The box has already changed when clicked arrives, so isChecked gives the new state. It is
    // stored first, so that the calls after it find the new mode in the settings.
    Program.Settings.Opt.RangeMode = srsCheck->isChecked();
    ShowRangeDisplay(Program.Settings.Opt.RangeMode);
    TaskStamp(true, false);
    ColorResults();
}

void TTasksForm::SetLayoutViewFormat(int format)
{
    // The bounds are the first and last index of LayFormCaptions, so an out-of-range number ends
    // at the nearest format: 20 becomes 13.
    Program.Settings.Ini.LayoutViewFormat = std::clamp(format, 0, 13);
    OpenVelaCallResult(false);
}

void TTasksForm::SetLayoutShowFormat(int showFormat)
{
    // Gives each show mode its starting view format: 0 and 1 start with 7 ("55.5   77.7 *2"), 2
    // with 4 and 3 with 13. The index is not clamped, so showFormat must be 0 to 3, as the menu
    // passes it.
    static constexpr int ViewFormats[4] = {7, 7, 4, 13};
    // Choosing the current mode again changes nothing, so a view format picked since then
    // survives: with format 9 chosen under mode 0, another click on mode 0 keeps 9 instead of
    // going back to 7.
    if (Program.Settings.Ini.LayoutShowFormat == showFormat)
        return;
    Program.Settings.Ini.LayoutShowFormat = showFormat;
    Program.Settings.Ini.LayoutViewFormat = ViewFormats[showFormat];
    OpenVelaCallResult(false);
}

// ---------------------------------------------------------------------------------------------
// Table pop-up menu

StringGrid* TTasksForm::PopupGrid() const
{
    // While a cell is being edited the focus is on the editor inside the grid, hence the ancestor
    // test. With the focus outside all three grids the answer is null, and callers must expect
    // that.
    QWidget* focus = QApplication::focusWidget();
    for (StringGrid* grid : {BoxGrid, CntGrid, srsGrid})
        if (grid && focus && (grid == focus || grid->isAncestorOf(focus)))
            return grid;
    return nullptr;
}

void TTasksForm::GridPopupOpen()
{
    // Open cell editors are closed first, in whichever grid, so the menu does not come up over a
    // half-finished entry.
    for (StringGrid* grid : {BoxGrid, CntGrid, srsGrid})
        if (grid && grid->editing())
            grid->endEdit();
    // The stock page's lists share the menu.
    if (Program.StockForm && Program.StockForm->GridPopupOpen())
        return;
    StringGrid* grid = PopupGrid();
    const bool range = grid && grid == srsGrid;
    // Sets the state anew in both directions, because the menu is shared and may still carry the
    // state of its last opening. The range table has fixed rows, so inserting, sorting, copying
    // and pasting are off there.
    for (QAction* item :
         {InsRowPop, DelRowPop, SortTblPop, CopyTblSpace, CopyTblComma, PasteTblRepl, PasteTblAppd})
        item->setEnabled(!range);
    // The row commands work on the current row: none without a chosen cell.
    for (QAction* item : {InsRowPop, DelRowPop})
        item->setEnabled(item->isEnabled() && grid && grid->cellChosen());
    // The stock page uses this same action, so caption and visibility are set again for the grids
    // of this window.
    ActionTblPop->setText("Update Q'ty by Left");
    ActionTblPop->setVisible(grid == BoxGrid);
    // The test is on the trimmed text: "" and " 0 " leave the command disabled, "3" enables it if
    // there is a result.
    const QString left = BoxLeftEd ? BoxLeftEd->text().trimmed() : QString();
    ActionTblPop->setEnabled(grid == BoxGrid && ResultPresent && !left.isEmpty() && left != "0");
}

void TTasksForm::GridPopupCommand(QAction* item)
{
    // The stock page is asked first, since the menu may have been opened on one of its lists; true
    // means that it has dealt with the command.
    if (Program.StockForm && Program.StockForm->GridPopupCommand(item))
        return;
    StringGrid* grid = PopupGrid();
    if (!grid || !item)
        return;
    const bool pieces = grid == BoxGrid;
    const bool stock = grid == CntGrid;
    // For the range table this binds to StockRowCount, which is not its row count. Each branch
    // that uses count therefore tests pieces || stock first, and a new branch must do the same.
    int& count = pieces ? PieceRowCount : StockRowCount;
    // Shared ending of the commands that change rows here: the totals of the table concerned
    // first, then the colours of the results.
    auto refresh = [this, pieces] {
        if (pieces)
            BoxTotStamp(false);
        else
            CntTotStamp(false);
        ColorResults();
    };
    if (item == InsRowPop && (pieces || stock)) {
        InsertGridRow(*grid, grid->curRow(), 3, count);
        refresh();
    } else if (item == DelRowPop && (pieces || stock)) {
        DeleteGridRow(*grid, grid->curRow(), 3, count, false);
        refresh();
    } else if (item == ClrTblPop) {
        if (pieces)
            BoxClear();
        else if (stock)
            CntClear();
        else
            srsClear();
    } else if (item == ChkTblPop) {
        // The last choice is the range table, as a null grid has already returned. The message
        // appears only when the check passes.
        const bool ok = pieces ? BoxValidGrid() : stock ? CntValidGrid(true) : srsValidGrid();
        if (ok)
            ShowMessageDialog("Table contents OK", DialogKind::Information, mbOK);
    } else if (item == SortTblPop && (pieces || stock)) {
        SortRowsByNumber(*grid, Program.Number, Program.Number.sizeAccuracy, 0, count, 3);
        refresh();
    } else if (item == ActionTblPop && pieces) {
        UpdateQuantityByLeft();
    } else if ((item == CopyTblSpace || item == CopyTblComma) && (pieces || stock)) {
        CopyTable(pieces, item == CopyTblComma);
    } else if ((item == PasteTblRepl || item == PasteTblAppd) && (pieces || stock)) {
        PasteList(pieces, item == PasteTblRepl);
    }
}

void TTasksForm::UpdateQuantityByLeft()
{
    if (PieceRowCount < 1)
        return;
    if (ShowMessageDialog("Update \"Q'ty\" column data from \"Left\" column ?", DialogKind::Confirmation,
                          mbOKCancel) != mrOk)
        return;
    // Row 0 holds the headings, so the data runs from 1 to PieceRowCount. Column 2 overwrites
    // column 1 and stays as it is: a quantity of 10 with 3 left becomes 3, and the old 10 is lost.
    for (int r = 1; r <= PieceRowCount; ++r)
        BoxGrid->setCell(1, r, BoxGrid->cell(2, r));
    BoxTotStamp(false);
    ColorResults();
}

// ---------------------------------------------------------------------------------------------
// Activation and resizing

void TTasksForm::FormActivate(bool active)
{
    if (active) {
        // Remembers how many message boxes had been shown, so that the next deactivation can tell
        // whether one has come up since.
        MessagesAtActivation = MessageDialogsShown();
        for (StringGrid* grid : {BoxGrid, CntGrid, srsGrid})
            if (grid)
                grid->setBackground(Qt::white);
        return;
    }
    // A message box (of the cell check itself) takes the activation: the cell is not tested twice.
    const bool byMessage = QApplication::activeModalWidget() || MessageDialogsShown() != MessagesAtActivation;
    // With 4 boxes counted at activation and 5 now, a message came between and the grids are not
    // checked. Storing the 5 lets a later loss of activation count as the user's own again.
    MessagesAtActivation = MessageDialogsShown();
    // TasksLeaveGrids waits for the end of the startup, so windows that come and go during it do
    // not set off the cell checks.
    if (Program.StartupComplete && !byMessage)
        TasksLeaveGrids();
    // The tables are white while the window is active and take their own colours when it is not,
    // whether or not a message caused the change.
    if (BoxGrid)
        BoxGrid->setBackground(PieceColor);
    for (StringGrid* grid : {CntGrid, srsGrid})
        if (grid)
            grid->setBackground(StockColor);
}

void TTasksForm::ResizeTotals()
{
    // CostLabel is the last of the four labels to be made in CreateResultsArea, so once it is
    // there the other three are too.
    if (!CostLabel)
        return;
    // Every total keeps a caption: the full one where it fits above its box, else the short one.
    const char* full[] = {"Total Utilization", "Total Waste", "Total Length", "Total Cost"};
    const char* brief[] = {"           Utilization", "           Waste", "           Length",
                           "           Cost"};
    // The order must match both caption lists. The labels' Ignored width policy keeps their width
    // independent of the text, so changing a caption here does not alter the width that was just
    // measured.
    QLabel* labels[] = {UtilLabel, WasteLabel, LengthLabel, CostLabel};
    for (int i = 0; i < 4; ++i) {
        const bool fits = labels[i]->fontMetrics().horizontalAdvance(full[i]) <= labels[i]->width();
        labels[i]->setText(fits ? full[i] : brief[i]);
        labels[i]->setVisible(true);
    }
}
