#pragma once

// The program's settings routines. They work on the program's record (Settings, Number) and
// report through the message dialog; the windows show the record afterwards.

#include "workspace/core/SettingsFiles.h"

#include <QStringList>

#include <functional>
#include <string>

class TProgram;
namespace toolkit {
class LockedFile;
}

// A name relative to the program folder made absolute (absolute names stay).
std::string ProgramPath(const std::string& name);

// Reads "stvrn.ini" and keeps it open as the single-instance lock. Any fault: the reading-error
// dialog, then the defaults, which are written back at once. False when the file was refused.
bool LoadIniSet(TProgram& program);
// Replaces "stvrn.ini" whole and holds the new file; the lock never lapses.
bool SaveIniSet(TProgram& program);
// Reads an optimizer settings file into the record. Any fault: the reading-error dialog and the
// default settings; a missing file is written with them, a damaged one is left as it is. An
// import that fails leaves the settings as they were.
bool LoadOptSet(TProgram& program, const std::string& fileName, bool withTask, OptTaskPart& task,
                bool importing = false);
// Writes an optimizer settings file; with a task part, its title, comment and matching lists.
bool SaveOptSet(TProgram& program, const std::string& fileName, const OptTaskPart* task);

// True when another holder has the file open.
bool FileInUse(const std::string& fileName);
// "File is already in use" warning; true when Cancel was chosen.
bool FileInUseMessage(const QString& text);
// Writes a program-folder file whole through a temporary file; with held, the new file is locked
// before it takes the name and replaces the held one, so the lock never lapses.
bool ReplaceFile(const std::string& name, const std::string& bytes, toolkit::LockedFile* held = nullptr);
// True when the held file is the one now named path (the held name may be a temporary one).
bool HoldsFile(const toolkit::LockedFile& held, const std::string& path);
// Asks for the name of a new data file until a usable one is given: a folder part that does not
// exist is taken below currentFolder; the name is made relative with the extension. A name is
// taken when its file, or a file of the same stem with one of the companion extensions, exists.
// False when the user cancels or gives no name.
bool AskNewDataFileName(const QString& caption, const QString& prompt, const QString& currentFolder,
                        const QString& extension, QString& name, const QStringList& companions = {});
// "File already exists" for a name that is taken; true when the user chooses to give another.
bool AskAnotherFileName(const QString& takenName);
// Asks whether to use the default data file instead of a stored one whose folder is missing;
// on OK the stored name becomes the default and the result is true.
bool ConfirmDefaultDataFile(std::string& storedName, const std::string& defaultName);

// The routines of the windows that reopen the last data files at start-up. Load routines get the
// stored name; open commands ask for a file and return true when one was opened.
struct StoredDataLoaders {
    std::function<void(const std::string&)> LoadTask, LoadStock, LoadSample;
    std::function<bool()> OpenTask, OpenStock, OpenSample;
};

// Creates the data folders and reopens the last task, stock list and sample list; checks the
// export and import folders. False (and the program asked to end) when the user cancels.
bool LoadStoredData(TProgram& program, const StoredDataLoaders& loaders);
// Room for settings of a customer's own; nothing here.
void CustomTechFuncSettings(TProgram& program);

// The settings start-up: defaults, "stvrn.ini", "stvrn.opt" when the current settings are kept,
// the stored data. False when the program must end.
bool SettingsStartup(TProgram& program, const StoredDataLoaders& loaders = {});
// At exit: "stvrn.opt" (without task), then "stvrn.ini". False when a file could not be written.
bool SettingsShutdown(TProgram& program);
// Lets go of "stvrn.ini".
void CloseSettingsFiles(TProgram& program);
