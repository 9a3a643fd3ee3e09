/*
 * Derives export file names by plain text work on stored names, without touching the disk.
 */
#include "workspace/core/ExportNames.h"

namespace {

std::size_t LastSlash(const std::string& name)
{
    // Accepts both separators, so names with backslashes split as well.
    return name.find_last_of("/\\");
}

} // namespace

std::string ExportFolder(const std::string& exportFileName)
{
    const std::size_t slash = LastSlash(exportFileName);
    // A slash in first place would leave an empty folder, so "/a.xls" also falls back to the
    // default.
    if (slash == std::string::npos || slash == 0)
        return ExportFolderName;
    return exportFileName.substr(0, slash);
}

std::string ProposedExportName(const std::string& taskFileName, const std::string& ending)
{
    const std::size_t slash = LastSlash(taskFileName);
    std::string name = slash == std::string::npos ? taskFileName : taskFileName.substr(slash + 1);
    // Searched after the folder is cut off, so a dot in a folder name does no harm. A leading dot
    // is no extension: ".tsk" keeps its name.
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name + ending;
}

// "out/old.xls" with "task0.xls" gives "out/task0.xls".
std::string AutomaticExportName(const std::string& exportFileName, const std::string& proposedName)
{
    return ExportFolder(exportFileName) + "/" + proposedName;
}
