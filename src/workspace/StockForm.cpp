#include "workspace/StockForm.h"

#include "workspace/Program.h"

TStockForm::TStockForm(TProgram& program, QWidget* parent) : QWidget(parent), Program(program)
{
    Program.StockForm = this;
    setObjectName("StockForm");
    setWindowTitle(Program.Title + "  -  Stock Page");
}

// Nothing is held yet that could need saving.
bool TStockForm::SaveStock(bool, bool)
{
    return true;
}
bool TStockForm::SaveSampl(bool, bool)
{
    return true;
}
