#include "workspace/DemoStatForm.h"

#include "workspace/Program.h"

TDemoStatForm::TDemoStatForm(TProgram& program, QWidget* parent) : QWidget(parent), Program(program)
{
    Program.DemoStatForm = this;
    setObjectName("DemoStatForm");
    setWindowTitle(Program.Title + "  -  Benchmark Statistics");
}
