#include "MainBlock.h"
#include "workspace/Program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    TProgram program(arguments);
    return RunMainBlock(program);
}
