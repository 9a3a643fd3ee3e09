#include "workspace/MatchForm.h"

#include "workspace/Program.h"

TMatchForm::TMatchForm(TProgram& program, QWidget* parent) : QDialog(parent), Program(program)
{
    Program.MatchForm = this;
    setObjectName("MatchForm");
    setWindowTitle(Program.Title + "  -  Matching Lists");
}
