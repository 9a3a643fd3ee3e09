#pragma once

#include <QDialog>

class TProgram;

// Matching of stock and sample lists to the task (modal).
class TMatchForm : public QDialog {
    Q_OBJECT
public:
    explicit TMatchForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;
};
