#pragma once

#include <QDialog>

class StringGrid;
class TProgram;

// The optimizer track: the stored solution stages of the last run (modal).
class TTrackForm : public QDialog {
    Q_OBJECT
public:
    explicit TTrackForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;
    // The stages of the run, one a row (the main window's run reads a chosen row's figures).
    StringGrid* BinGrid = nullptr;
};
