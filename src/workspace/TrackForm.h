#pragma once

#include <QDialog>

class TProgram;

// The optimizer track: the stored solution stages of the last run (modal).
class TTrackForm : public QDialog {
    Q_OBJECT
public:
    explicit TTrackForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;
};
