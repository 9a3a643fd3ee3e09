#include "workspace/TrackForm.h"

#include "toolkit/Help.h"
#include "workspace/Program.h"

TTrackForm::TTrackForm(TProgram& program, QWidget* parent) : QDialog(parent), Program(program)
{
    Program.TrackForm = this;
    setObjectName("TrackForm");
    toolkit::SetHelpContext(this, 6);
    setWindowTitle(" Optimizer track:  you may restore another solution stage");
}
