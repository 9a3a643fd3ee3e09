#include "MainBlock.h"
#include "workspace/Program.h"
#include "workspace/UseHtmlHelp.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv)
{
    // A write past a file-size limit fails with its error, which the file routines report,
    // instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    TProgram program(arguments);
    TUseHTMLHelp help;
    return RunMainBlock(program);
}
