#include "output/ViewForm.h"

#include "workspace/Program.h"

TViewForm::TViewForm(TProgram& program, QWidget* parent) : QWidget(parent), Program(program)
{
    Program.ViewForm = this;
    setObjectName("ViewForm");
    setWindowTitle(Program.Title + "  -  Cutting Layouts/Patterns");
}
