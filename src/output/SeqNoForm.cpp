#include "output/SeqNoForm.h"

#include "workspace/Program.h"

TSeqNoForm::TSeqNoForm(TProgram& program, QWidget* parent) : QWidget(parent), Program(program)
{
    Program.SeqNoForm = this;
    setObjectName("SeqNoForm");
    setWindowTitle("Layout Sequencing for Stacking");
}

int TSeqNoForm::LaySeqNo(int layout) const
{
    // Until layouts are sequenced they keep their own numbers.
    return layout;
}
