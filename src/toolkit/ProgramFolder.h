#pragma once

#include <QString>

namespace toolkit {

// The folder that holds the program's settings and data folders: the folder named by the
// environment variable STAVRIN_HOME when it is set, else the executable's folder. Absolute,
// without a trailing separator.
QString ProgramFolder();

} // namespace toolkit
