#include "workspace/DemoStatForm.h"

#include "engine/Engine.h"
#include "engine/Random.h"
#include "toolkit/BgrColor.h"
#include "workspace/Messages.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"
#include "workspace/core/RunData.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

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
    memo->setTabStopDistance(64);
    return memo;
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
    layout->addWidget(DemoMemo, 3);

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
    layout->addWidget(StatMemo, 2);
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
    if (!tasks || running_)
        return;
    running_ = true;
    move(tasks->mapToGlobal(QPoint(0, 0)) - QPoint(4, 16));
    DemoMemo->clear();
    StatMemo->clear();
    DemoMemo->appendPlainText(RunListHead);
    DemoHeadLab->setText(RunListCaption);
    StatMemo->appendPlainText(TypeTableHead);
    show();

    if (!tasks->Vela)
        tasks->ClearVelaCallVars();
    // The option arguments stay through the clearing of every task.
    tasks->Vela->Block.IterMult = SeriesIterationMultiplier(series, Program.Settings.Ini.IterationMultiplier);
    const QColor silver = toolkit::BgrColor(0xC0C0C0);

    BenchmarkStats stats;
    bool stop = false;
    for (int t = 1; t <= int(series.types.size()) && !stop; ++t) {
        const RandomTaskType& type = series.types[std::size_t(t - 1)];
        const double start = DemoClockMs();
        stats.StartType(t, RandomTaskDescription(type));
        DemoMemo->appendPlainText(Q(TypeLine(t)));
        for (int n = 1; n <= series.tasksPerType; ++n) {
            tasks->ColorTables(silver, silver);
            tasks->ClearVelaCallVars();
            engine::RandomGenerator random;
            random.setSeed(TaskSeed(n, t));
            const std::string refusal = MakeRandomTask(*tasks->Vela, type, Program.Number.sizeScale, random);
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
            DemoMemo->appendPlainText(Q(RunLine(n, run)));
            CutsLab->setText("Cuts  " + QString::number(run.cuts));
            LaysLab->setText("Lays  " + QString::number(run.layouts));
            LastLab->setText("Last  " + QString::number(run.lastPieces));
            LeftLab->setText("Left  " + QString::number(run.leftPieces()));
            GrRegLab->setText("GrReg  " + QString::number(run.moveVariant));
            if (tasks->RunAborted) {
                stop = true;
                break;
            }
        }
        if (stats.Runs() > 0)
            StatMemo->appendPlainText(Q(stats.EndType(DemoClockMs() - start)));
    }
    StatMemo->appendPlainText(QString());
    for (const std::string& line : stats.TotalLines(series.tasksPerType))
        StatMemo->appendPlainText(Q(line));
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
    if (b.ResUtilization > 0 && tasks.Solver && !tasks.SolverOverride)
        run.moveVariant = tasks.Solver->Records.Figures.moveVariant;
    return run;
}

void TDemoStatForm::ShowLayoutView()
{
    TTasksForm& tasks = *Program.TasksForm;
    QWidget* view = tasks.LayoutViewWindow();
    if (!view)
        return;
    // Full screen width, below the main window.
    const QScreen* screen = tasks.screen() ? tasks.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    view->setGeometry(area.x(), tasks.frameGeometry().bottom() + 1, area.width(), 340);
    if (!view->isVisible())
        view->show();
}
