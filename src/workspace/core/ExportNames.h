#pragma once

// Names of export files. Stored names are relative to the program folder and use "/".

#include <string>

// The folder of the data files that exports go to by default.
inline constexpr const char* ExportFolderName = "export";

// The folder part of a stored name with its separator ("export/" of "export/tempo.lay"); empty
// for a name without a folder.
std::string FolderPart(const std::string& name);

// The name proposed for an export: the task file's name without its folder, its extension
// replaced ("task0.xls" of "tasks/task0.tsk" and ".xls").
std::string ProposedExportName(const std::string& taskFileName, const std::string& extension);

// The name an automatic export writes: the proposed name in the folder of the last export, or
// in the export folder when the last export's name has no folder (never the file system's root).
std::string AutomaticExportName(const std::string& exportFileName, const std::string& proposedName);
