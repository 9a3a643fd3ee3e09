/*
 * Runs a series of random cutting tasks through the main window's solver and lists each result,
 * with summary lines per type and totals at the end. GetRunDemoTests picks the series from the
 * current task file name and RunSeries does the work: for each task it clears the run data, fills
 * it from a seeded generator, solves it, shows the layout view and has ReadRun collect the
 * figures. The run data is the tasks form's own, so a series replaces what that form held, and
 * ReadRun must come before the next clearing.
 */
#include "workspace/DemoStatForm.h"

#include "engine/Engine.h"
#include "engine/Random.h"
#include "toolkit/BgrColor.h"
#include "workspace/Messages.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"
#include "workspace/core/RunData.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using toolkit::mbOK;

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

QPlainTextEdit* Memo(QWidget* parent, const char* name)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFont("Courier New", 9));
    // Tab stops every eight characters line the figures up under their heads.
    memo->setTabStopDistance(8 * QFontMetricsF(memo->font()).horizontalAdvance(' '));
    return memo;
}

// A line at the end of a memo, shown from its first column.
void AddLine(QPlainTextEdit* memo, const QString& line)
{
    memo->appendPlainText(line);
    memo->horizontalScrollBar()->setValue(0);
}

} // namespace

TDemoStatForm::TDemoStatForm(TProgram& program, QWidget* parent)
    : QWidget(parent, Qt::Window), Program(program)
{
    Program.DemoStatForm = this;
    setObjectName("DemoStatForm");
    setWindowTitle("Demo Statistics");
    resize(900, 640);

    auto* layout = new QVBoxLayout(this);
    DemoHeadLab = new QLabel(this);
    DemoHeadLab->setObjectName("DemoHeadLab");
    DemoHeadLab->setFont(QFont("Courier New", 9));
    layout->addWidget(DemoHeadLab);
    DemoMemo = Memo(this, "DemoMemo");
    layout->addWidget(DemoMemo, 1);

    auto* labels = new QHBoxLayout;
    for (auto [label, name] :
         {std::pair{&CutsLab, "CutsLab"}, std::pair{&LaysLab, "LaysLab"}, std::pair{&LastLab, "LastLab"},
          std::pair{&LeftLab, "LeftLab"}, std::pair{&GrRegLab, "GrRegLab"}}) {
        *label = new QLabel(this);
        (*label)->setObjectName(name);
        (*label)->setMinimumWidth(90);
        labels->addWidget(*label);
    }
    labels->addStretch();
    Button1 = new QPushButton("Exit", this);
    Button1->setObjectName("Button1");
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    labels->addWidget(Button1);
    layout->addLayout(labels);

    StatMemo = Memo(this, "StatMemo");
    // The head, nine types and the totals without scrolling.
    StatMemo->setMinimumHeight(15 * QFontMetrics(StatMemo->font()).lineSpacing());
    layout->addWidget(StatMemo);
}

void TDemoStatForm::Button1Click()
{
    close();
}

void TDemoStatForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Button1Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TDemoStatForm::GetRunDemoTests()
{
    const std::optional<BenchmarkSeries> series = SeriesForTask(Program.Settings.Ini.TaskFileName);
    if (!series) {
        ShowMessageDialog(NoSeriesText, DialogKind::Information, mbOK);
        return;
    }
    RunSeries(*series);
}

void TDemoStatForm::RunSeries(const BenchmarkSeries& series)
{
    TTasksForm* tasks = Program.TasksForm;
    // running_ refuses a second series while one is under way; it is cleared only at the very end,
    // so a return added in between has to clear it too.
    if (!tasks || running_)
        return;
    running_ = true;
    PlaceAtMainWindow();
    DemoMemo->clear();
    StatMemo->clear();
    AddLine(DemoMemo, RunListHead);
    DemoHeadLab->setText(RunListCaption);
    AddLine(StatMemo, TypeTableHead);
    show();

    // Vela is dereferenced right below, so ClearVelaCallVars has to provide it when there is none
    // yet.
    if (!tasks->Vela)
        tasks->ClearVelaCallVars();
    // The option arguments stay through the clearing of every task.
    tasks->Vela->Block.IterMult = SeriesIterationMultiplier(series, Program.Settings.Ini.IterationMultiplier);
    const QColor silver = toolkit::BgrColor(0xC0C0C0);

    BenchmarkStats stats;
    bool stop = false;
    // Types count from 1 but the vector from 0: with three types t runs 1 to 3 and reads types[0]
    // to types[2]. A refused task or an aborted run sets stop, which also ends this loop.
    for (int t = 1; t <= int(series.types.size()) && !stop; ++t) {
        const RandomTaskType& type = series.types[std::size_t(t - 1)];
        const double start = DemoClockMs();
        stats.StartType(t, RandomTaskDescription(type));
        AddLine(DemoMemo, Q(TypeLine(t)));
        for (int n = 1; n <= series.tasksPerType; ++n) {
            tasks->ColorTables(silver, silver);
            tasks->ClearVelaCallVars();
            // A new generator for each task, seeded from its number and type, keeps the tasks
            // independent: numbers drawn for one do not shift the next.
            engine::RandomGenerator random;
            random.setSeed(TaskSeed(n, t));
            const std::string refusal = MakeRandomTask(*tasks->Vela, type, Program.Number.sizeScale, random);
            // A non-empty text is the reason no task was made; the series ends there, but the
            // totals below are still written.
            if (!refusal.empty()) {
                ShowMessageDialog(Q(refusal), DialogKind::Error, mbOK);
                stop = true;
                break;
            }
            tasks->RunSolver(false);
            show();
            ShowLayoutView();
            const BenchmarkRun run = ReadRun();
            stats.AddRun(run);
            AddLine(DemoMemo, Q(RunLine(n, run)));
            CutsLab->setText("Cuts  " + QString::number(run.cuts));
            LaysLab->setText("Lays  " + QString::number(run.layouts));
            LastLab->setText("Last  " + QString::number(run.lastPieces));
            LeftLab->setText("Left  " + QString::number(run.leftPieces()));
            GrRegLab->setText("GrReg  " + QString::number(run.moveVariant));
            // Checked after AddRun, so an aborted run is still listed and counted: an abort in the
            // third task of a type leaves three runs for it.
            if (tasks->RunAborted) {
                stop = true;
                break;
            }
        }
        if (stats.Runs() > 0)
            AddLine(StatMemo, Q(stats.EndType(DemoClockMs() - start)));
    }
    // The last random task's layouts stay to look at, but never pass for the task's solution.
    tasks->SolvedTaskStamp.clear();
    tasks->ColorResults();
    AddLine(StatMemo, QString());
    for (const std::string& line : stats.TotalLines(series.tasksPerType))
        AddLine(StatMemo, Q(line));
    running_ = false;
}

BenchmarkRun TDemoStatForm::ReadRun() const
{
    const TTasksForm& tasks = *Program.TasksForm;
    const RunData& d = *tasks.Vela;
    const engine::ExchangeBlock& b = d.Block;
    BenchmarkRun run;
    run.criterionText = tasks.CritLab ? tasks.CritLab->text().toStdString() : std::string();
    run.utilization = b.ResUtilization;
    run.cuts = b.ResCuts;
    run.layouts = b.ResLayouts;
    run.lastPieces = b.ResLastPieces;
    run.pieceItems = d.PartItemCount;
    run.piecesCut = b.ResPiecesCut;
    // The move variant is read from the solver object, so it is taken only with a positive
    // utilization, an existing solver and no SolverOverride; otherwise the field keeps its initial
    // value.
    if (b.ResUtilization > 0 && tasks.Solver && !tasks.SolverOverride)
        run.moveVariant = tasks.Solver->Records.Figures.moveVariant;
    return run;
}

// Aims 4 left of and 16 above the main window's inner corner: a corner at (100, 80) gives (96,
// 64), while one at (0, 0) gives (-4, -16), which is pulled back to the screen area's left and top
// edges.
void TDemoStatForm::PlaceAtMainWindow()
{
    TTasksForm& tasks = *Program.TasksForm;
    QPoint at = tasks.mapToGlobal(QPoint(0, 0)) - QPoint(4, 16);
    // Kept on the screen, where a main window without a frame would push it off.
    if (const QScreen* screen = tasks.screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::max(at.x(), area.left()));
        at.setY(std::max(at.y(), area.top()));
    }
    move(at);
    // Down to the main window's lower edge, where the layout view starts.
    resize(width(), std::max(minimumSizeHint().height(), tasks.frameGeometry().bottom() + 1 - at.y()));
}

// Runs after each solved task, so a view moved in the meantime returns to its place; the geometry
// is set before show, so a hidden view opens there.
void TDemoStatForm::ShowLayoutView()
{
    TTasksForm& tasks = *Program.TasksForm;
    QWidget* view = tasks.LayoutViewWindow();
    if (!view)
        return;
    // Full screen width, below the main window.
    const QScreen* screen = tasks.screen() ? tasks.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // bottom() is the last row inside the frame, top + height - 1: a frame at top 0 and 600 high
    // has 599, so the view starts at 600.
    view->setGeometry(area.x(), tasks.frameGeometry().bottom() + 1, area.width(), 340);
    if (!view->isVisible())
        view->show();
}
