#pragma once

#include <QWidget>

#include "engine/Random.h"
#include "output/core/StackSequence.h"
#include "workspace/OutputSeams.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QSpinBox;
class StringGrid;
class TProgram;

// Layout sequencing for stacking bins (modeless): finds an order of the layouts that keeps the
// open bins within the limit and switches the result lists between it and the plain order.
class TSeqNoForm : public QWidget, public SequenceOutput {
    Q_OBJECT
public:
    explicit TSeqNoForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;

    QLabel* Label2 = nullptr;
    QLabel* OptKindLab = nullptr;
    QLabel* Label3 = nullptr;
    QSpinBox* KndBinNUpDn = nullptr; // its read-only edit is "KndBinNEdit"
    QLabel* Label4 = nullptr;
    QSpinBox* IgnQtyNUpDn = nullptr; // its read-only edit is "IgnQtyNEdit"
    QPushButton* SearchBut = nullptr;
    QPushButton* SwitchBut = nullptr;
    QPushButton* CloseBut = nullptr;
    StringGrid* SeqNoGrid = nullptr;

    // The lists show the stacking order.
    bool StackSequenceOn = false;
    // The grid holds a search's result, found with these two settings.
    bool SeqGridFilled = false;
    int SeqBinsAtSearch = 0;
    int SeqIgnoreAtSearch = 0;
    // Bins in the order they complete, of the last search that found an order.
    std::vector<BinClose> BinCloses;
    // Trials of the last search.
    int64_t SearchTrials = 0;

    // Seeded with 1 whenever the window is called up; searches meanwhile go on drawing from it.
    engine::RandomGenerator Random;
    // Milliseconds for the search's time limit.
    std::function<double()> Clock;

    // The number under which a layout is shown: its first position in the shown order, 0 when it
    // is not among the layouts.
    int LaySeqNo(int layout) const;

    // Searches with the window's bins and ignore quantity; true when every layout was placed.
    bool StackSearch();
    void StackSeqActiVis(bool on);
    void FillSeqNoGrid(bool filled);
    void ColorSeqNoGrid(bool on);

    void SearchButClick();
    void SwitchButClick();
    void ParamUpDnClick();

    // What the task report prints for the sequence: the settings the shown order was found with
    // and the grid's entries (layout number, piece size).
    struct SequenceFigures {
        bool on = false;
        int bins = 0;
        int ignore = 0;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    SequenceFigures ReportFigures() const;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QWidget* SequenceWindow() override { return this; }
    // The main window shows (true) or clears (false) a result.
    void ResultShown(bool shown) override;
    // Called up by the Sequence button: the search starts from the same seed.
    void SequenceCalled() override { Random.setSeed(1); }

private:
    // The up-downs follow the settings kept in the settings file.
    void TakeSettings();
};
