/*
 * Finds the program's base folder; a relative path in the environment variable is resolved against
 * the current directory.
 */
#include "toolkit/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace toolkit {

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("STAVRIN_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

} // namespace toolkit
