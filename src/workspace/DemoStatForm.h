#pragma once

#include "workspace/OutputSeams.h"
#include "workspace/core/BenchmarkSeries.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TProgram;

// The developer's benchmark: series of random tasks solved one after the other through the main
// window's run path, each run listed and each task type tabulated. Shown while a series runs.
class TDemoStatForm : public QWidget, public BenchmarkRunner {
    Q_OBJECT
public:
    explicit TDemoStatForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;

    // The main window's Test button.
    void RunBenchmark() override { GetRunDemoTests(); }
    // The series of the current task's path ("No RandTask defined" when it names none).
    void GetRunDemoTests();
    // Solves every task of the series with the options as they stand and fills the memos; stops
    // after the last type, after a run that Esc aborted, or at a refused task.
    void RunSeries(const BenchmarkSeries& series);
    void Button1Click();

    QLabel* DemoHeadLab = nullptr;
    QPlainTextEdit* DemoMemo = nullptr;
    QPlainTextEdit* StatMemo = nullptr;
    QLabel* CutsLab = nullptr;
    QLabel* LaysLab = nullptr;
    QLabel* LastLab = nullptr;
    QLabel* LeftLab = nullptr;
    QLabel* GrRegLab = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The figures of the run just made, as the main window holds them.
    BenchmarkRun ReadRun() const;
    // At the main window's client origin, 4 pixels left and 16 up.
    void PlaceAtMainWindow();
    void ShowLayoutView();
    bool running_ = false;
};
