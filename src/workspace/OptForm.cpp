#include "OptForm.h"

#include "Program.h"

TOptForm::TOptForm(TProgram& program, QWidget* parent) : QDialog(parent), Program(program)
{
    program.OptForm = this;
    setObjectName("OptForm");
}
