#include "MainBlock.h"
#include "workspace/Program.h"
#include "workspace/UseHtmlHelp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    TProgram program(arguments);
    TUseHTMLHelp help;
    return RunMainBlock(program);
}
