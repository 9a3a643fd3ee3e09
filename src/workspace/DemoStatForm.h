#pragma once

#include <QWidget>

class TProgram;

// Benchmark statistics runs over series of test tasks.
class TDemoStatForm : public QWidget {
    Q_OBJECT
public:
    explicit TDemoStatForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;
};
