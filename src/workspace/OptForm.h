#pragma once

#include <QDialog>

class TProgram;

// The settings window: the optimizer settings of the task and the program-wide formats.
class TOptForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;
};
