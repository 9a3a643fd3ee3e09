/*
 * Keeps a pointer to the most recently built TProgram object and ends the program in order, first
 * the windows and then the current folder.
 */
#include "workspace/Program.h"

#include <QCoreApplication>
#include <QDir>

namespace {
TProgram* living = nullptr;
}

TProgram::TProgram(QStringList arguments) : Arguments(std::move(arguments))
{
    living = this;
}

TProgram::~TProgram()
{
    // Popping from the back fixes the order of deletion, which clearing the vector would leave
    // open.
    while (!forms_.empty())
        forms_.pop_back();
    RestoreStartupFolder();
    if (living == this)
        living = nullptr;
}

TProgram* TProgram::current()
{
    return living;
}

void TProgram::Terminate()
{
    terminated_ = true;
    QCoreApplication::quit();
}

void TProgram::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void TProgram::RestoreStartupFolder()
{
    if (StartupFolder.isEmpty())
        return;
    QDir::setCurrent(StartupFolder);
    StartupFolder.clear();
}
