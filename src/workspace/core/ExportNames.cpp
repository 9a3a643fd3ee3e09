#include "workspace/core/ExportNames.h"

std::string FolderPart(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string ProposedExportName(const std::string& taskFileName, const std::string& extension)
{
    std::string file = taskFileName.substr(FolderPart(taskFileName).size());
    if (const std::size_t dot = file.find_last_of('.'); dot != std::string::npos)
        file.erase(dot);
    return file + extension;
}

std::string AutomaticExportName(const std::string& exportFileName, const std::string& proposedName)
{
    const std::string folder = FolderPart(exportFileName);
    return (folder.empty() ? std::string(ExportFolderName) + "/" : folder) + proposedName;
}
