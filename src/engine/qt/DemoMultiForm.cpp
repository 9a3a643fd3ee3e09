#include "engine/qt/DemoMultiForm.h"

TDemoMultiForm::TDemoMultiForm(QWidget* parent) : QWidget(parent)
{
    setObjectName("DemoMultiForm");
    setWindowTitle("Stavrin - Multi Track");
}
