#pragma once

#include <QWidget>

class TProgram;

// The layout view: the layouts of the solution drawn as bars (modeless).
class TViewForm : public QWidget {
    Q_OBJECT
public:
    explicit TViewForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;
};
