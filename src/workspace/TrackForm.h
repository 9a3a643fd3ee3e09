#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class StringGrid;
class TProgram;

// The optimizer track: the stored solution stages of the last run (modal); a chosen stage is
// restored by running the optimizer again with its figures as targets.
class TTrackForm : public QDialog {
    Q_OBJECT
public:
    explicit TTrackForm(TProgram& program, QWidget* parent = nullptr);

    // Every stage cell "0", nothing filled or shown; the main window's Track button disabled.
    void ResetBinGrid();
    // The stages of the engine's track after a run.
    void FillBinGrid();
    // Runs the selected stage again, unless it is the one shown.
    void RestoreBinActual();

    TProgram& Program;
    // The stages of the run, one a row (the main window's run reads a chosen row's figures).
    StringGrid* BinGrid = nullptr;
    QLabel* SecTimeLab = nullptr;
    QLabel* TopTimeLab = nullptr;
    QPushButton* RestoreBut = nullptr;
    QPushButton* CloseBut = nullptr;
    int TrackFilledRows = 0;
    int TrackCurrentRow = 0;

private:
    bool BinGridDrawCell(QPainter* painter, int col, int row, const QRect& rect, bool selected);
};
