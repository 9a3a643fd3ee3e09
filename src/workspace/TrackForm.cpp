#include "workspace/TrackForm.h"

#include "workspace/Program.h"

TTrackForm::TTrackForm(TProgram& program, QWidget* parent) : QDialog(parent), Program(program)
{
    Program.TrackForm = this;
    setObjectName("TrackForm");
    setWindowTitle(" Optimizer track:  you may restore another solution stage");
}
