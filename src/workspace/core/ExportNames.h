#pragma once

// Names of export files. Stored names are relative to the program folder and use "/".

#include <string>

// The folder of the data files that exports go to by default.
inline constexpr const char* ExportFolderName = "export";

// The folder where export dialogs start and automatic exports go: the folder of the last export,
// or "export" when that name has no folder (never the file system's root).
std::string ExportFolder(const std::string& exportFileName);

// The task file's name without its folder, its extension replaced by ending (".sol", "-EL.dgx",
// ".xls"): "task0.xls" of "tasks/task0.tsk".
std::string ProposedExportName(const std::string& taskFileName, const std::string& ending);

// The file an automatic export writes: the proposed name in the export folder.
std::string AutomaticExportName(const std::string& exportFileName, const std::string& proposedName);
