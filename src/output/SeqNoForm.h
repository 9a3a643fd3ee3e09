#pragma once

#include <QWidget>

class TProgram;

// Layout sequencing for stacking bins (modeless).
class TSeqNoForm : public QWidget {
    Q_OBJECT
public:
    explicit TSeqNoForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;

    // The number under which a layout is shown (its position in the stacking order).
    int LaySeqNo(int layout) const;
};
