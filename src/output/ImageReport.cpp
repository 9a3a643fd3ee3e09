#include "output/ImageReport.h"

#include "workspace/Program.h"

TImageReport::TImageReport(TProgram& program, QWidget* parent) : QWidget(parent), Program(program)
{
    Program.ImageReport = this;
    setObjectName("ImageReport");
    setWindowTitle(Program.Title);
}
