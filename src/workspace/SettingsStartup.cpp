/*
 * Moves the settings between their files and the program record, and reopens the data files named
 * in that record. SettingsStartup runs the steps in a fixed order: the ini file gives the number
 * format and the stored names, which the optimizer load and LoadStoredData then rely on. A failed
 * load reports through a dialog and, unless it is an import, falls back to defaults; the windows
 * are refreshed from the record afterwards. Saves build the whole text first and replace the file
 * in one step. program.IniTextFile holds the ini lock from the load, through every save, until
 * CloseSettingsFiles.
 */
#include "workspace/SettingsStartup.h"

#include "workspace/Messages.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"

#include "toolkit/FileLock.h"
#include "toolkit/ProgramFolder.h"

#include <cstdio>
#include <filesystem>

namespace {

using toolkit::LockedFile;

// The stored names of a first start.
const IniSettings DefaultNames;

// Reads from the stream's current position to its end and leaves the stream open. A file of 10000
// bytes arrives as 4096, 4096 and 1808 bytes, then a count of 0 ends the loop.
bool ReadStream(std::FILE* stream, std::string& bytes)
{
    bytes.clear();
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.append(buffer, n);
    // A count of 0 can mean the end of the file or a fault, so the error flag decides; bytes may
    // hold a part of the file when the result is false.
    return std::ferror(stream) == 0;
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The folder part of a stored name ("" when it has none).
std::string FolderOf(const std::string& name)
{
    // Only a forward slash separates: "tasks/a" gives "tasks", while "a" and "/a" both give an
    // empty string.
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

bool FolderExists(const std::string& folder)
{
    // With an error code the check returns false on an unreachable folder instead of throwing. An
    // empty folder part counts as existing.
    std::error_code ec;
    return folder.empty() || std::filesystem::is_directory(ProgramPath(folder), ec);
}

// The settings window shows what a load put into the record.
void ShowLoadedSettings(TProgram& program)
{
    if (program.OptForm) {
        program.OptForm->ShowSettings();
        program.OptForm->FormsShowHints(program.Settings.Ini.ShowPrompts);
    }
    if (program.TasksForm)
        program.TasksForm->ShowRangeDisplay(program.Settings.Opt.RangeMode);
}

} // namespace

std::string ProgramPath(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    return toolkit::ProgramFolder().toStdString() + "/" + name;
}

bool LoadIniSet(TProgram& program)
{
    int errors = 0;
    bool inUse = false;
    std::string text;
    const LockedFile::Status status =
        program.IniTextFile.open(ProgramPath(IniFileName), LockedFile::Mode::Read);
    // The text is read through the locked file itself, which stays open afterwards; closing it
    // here would give up the single-instance lock.
    if (status == LockedFile::Status::Ok && ReadStream(program.IniTextFile.stream(), text)) {
        errors = ReadIniSettings(text, program.Settings.Ini);
    } else {
        errors = 1;
        // A missing, unreadable or locked file all count as one error, but only a locked one must
        // keep the defaults from being written back.
        inUse = status == LockedFile::Status::InUse;
    }
    if (errors != 0) {
        ShowMessageDialog("Initial Settings file reading error.\rLoading default settings...",
                          DialogKind::Error, toolkit::mbOK);
        DefaultIniSet(program.Settings.Ini);
        // Another copy of the program owns the file: it is not ours to write.
        if (!inUse)
            SaveIniSet(program);
    }
    // Needed on both paths, because the number format follows from the settings just read or
    // reset, and LoadOptSet reads its lengths with it.
    ApplySettings(program.Settings, program.Number);
    ShowLoadedSettings(program);
    return errors == 0;
}

bool SaveIniSet(TProgram& program)
{
    // Declared outside the callback so that the lock taken on the temporary file outlives the
    // rename. If that file cannot be locked, the callback refuses the rename and
    // program.IniTextFile keeps its present hold.
    LockedFile held;
    const bool ok = WriteFileAtomically(
        ProgramPath(IniFileName), IniSettingsText(program.Settings.Ini), [&held](const std::string& temp) {
            return held.open(temp, LockedFile::Mode::Read) == LockedFile::Status::Ok;
        });
    if (ok) {
        // The new file is locked before it takes the name, so the old lock can go.
        program.IniTextFile = std::move(held);
    } else {
        ShowMessageDialog("Initial Settings file write error", DialogKind::Error, toolkit::mbOK);
    }
    return ok;
}

bool LoadOptSet(TProgram& program, const std::string& fileName, bool withTask, OptTaskPart& task,
                bool importing)
{
    int errors = 0;
    std::string text;
    const bool found = ReadWholeFile(ProgramPath(fileName), text);
    // Read apart, so that a refused import leaves the settings in use as they were.
    OptimizerSettings read = program.Settings.Opt;
    if (found) {
        errors = ReadOptSettings(text, withTask, program.Number, read, task);
    } else {
        errors = 1;
        // The reader did not run, so the caller's task part is emptied here; otherwise it could
        // keep a title or lists from an earlier load.
        task = OptTaskPart{};
    }
    if (errors == 0) {
        program.Settings.Opt = read;
    } else {
        if (program.DeveloperMode)
            ShowMessageDialog("OptSet reading error or old OptSet format", DialogKind::Custom, toolkit::mbOK);
        // Lists from a faulty file are dropped, but a title or comment read before the fault stays
        // in task.
        task.StockLists.clear();
        task.SampleLists.clear();
        if (importing) {
            ShowMessageDialog("Optimizer Settings file reading error.\rCurrent settings are kept.",
                              DialogKind::Error, toolkit::mbOK);
        } else {
            ShowMessageDialog("Optimizer Settings file reading error.\rLoading default settings...",
                              DialogKind::Error, toolkit::mbOK);
            DefaultOptSet(program.Settings.Opt);
            // A missing file is made; a damaged one stays as it is until the settings are saved.
            if (!found)
                SaveOptSet(program, fileName, &task);
        }
    }
    ShowLoadedSettings(program);
    return errors == 0;
}

bool SaveOptSet(TProgram& program, const std::string& fileName, const OptTaskPart* task)
{
    const bool ok = WriteFileAtomically(ProgramPath(fileName), OptSettingsText(program.Settings.Opt, task));
    if (!ok)
        ShowMessageDialog("Optimizer Settings file write error", DialogKind::Error, toolkit::mbOK);
    return ok;
}

bool FileInUse(const std::string& fileName)
{
    return toolkit::IsFileLocked(ProgramPath(fileName));
}

bool FileInUseMessage(const QString& text)
{
    return ShowMessageDialog("File is already in use\r" + text + "\r" + "Please choose another file name",
                             DialogKind::Warning, toolkit::mbOKCancel) == toolkit::mrCancel;
}

bool ConfirmDefaultDataFile(std::string& storedName, const std::string& defaultName)
{
    const int answer = ShowMessageDialog(
        "Data file path does not exist or drive is inactive:\r" + DisplayFileName(Q(storedName)) + "\r" +
            "Confirm openning default data file instead:" + "\r" + DisplayFileName(Q(defaultName)),
        DialogKind::Warning, toolkit::mbOKCancel);
    // Any answer but OK leaves the stored name as it was.
    if (answer != toolkit::mrOk)
        return false;
    storedName = defaultName;
    return true;
}

bool LoadStoredData(TProgram& program, const StoredDataLoaders& loaders)
{
    for (const char* folder : {"tasks", "material", "samples", "import", "export"}) {
        // Failures are ignored here; a folder that could not be made is noticed below only if a
        // stored name points into it.
        std::error_code ec;
        std::filesystem::create_directories(ProgramPath(folder), ec);
    }

    IniSettings& ini = program.Settings.Ini;
    // The name is a reference into the ini record, so accepting a default changes the setting
    // itself and the next SaveIniSet writes it.
    struct DataFile {
        std::string& name;
        const std::string& defaultName;
        const char* label;
        const std::function<void(const std::string&)>& load;
        const std::function<bool()>& open;
    };
    const DataFile files[] = {
        {ini.TaskFileName, DefaultNames.TaskFileName, "Task file:\r", loaders.LoadTask, loaders.OpenTask},
        {ini.StockFileName, DefaultNames.StockFileName, "Stock file:\r", loaders.LoadStock,
         loaders.OpenStock},
        {ini.SampleFileName, DefaultNames.SampleFileName, "Sample file:\r", loaders.LoadSample,
         loaders.OpenSample},
    };
    for (const DataFile& file : files) {
        // Only the folder is tested, so a missing file in an existing folder is not caught here.
        // This comes before the lock check, which must see the name after any change to the
        // default.
        if (!FolderExists(FolderOf(file.name)) && !ConfirmDefaultDataFile(file.name, file.defaultName)) {
            program.Terminate();
            return false;
        }
        if (FileInUse(file.name)) {
            // Start-up goes on past a locked file only if the user chooses OK, an open command was
            // given and it reports a file opened; otherwise the program ends.
            if (FileInUseMessage(file.label + DisplayFileName(Q(file.name))) || !file.open || !file.open()) {
                program.Terminate();
                return false;
            }
        } else if (file.load) {
            // Without a load routine the file is passed over, so empty loaders still get the
            // folder and lock checks.
            file.load(file.name);
        }
    }

    struct LastFolder {
        std::string& name;
        const std::string& defaultName;
        const char* question;
        const char* confirmation;
    };
    const LastFolder folders[] = {
        {ini.ExportFileName, DefaultNames.ExportFileName,
         "Last export folder does not exist or drive is inactive:\r",
         "Confirm using default export folder \"\\export\" instead"},
        {ini.ImportFileName, DefaultNames.ImportFileName,
         "Last import folder does not exist or drive is inactive:\r",
         "Confirm using default import folder \"\\import\" instead"},
    };
    for (const LastFolder& last : folders) {
        const std::string folder = FolderOf(last.name);
        if (FolderExists(folder))
            continue;
        if (ShowMessageDialog(last.question + DisplayFileName(Q(folder)) + "\r" + last.confirmation,
                              DialogKind::Warning, toolkit::mbOKCancel) != toolkit::mrOk) {
            program.Terminate();
            return false;
        }
        // The whole stored name is replaced, not just its folder part.
        last.name = last.defaultName;
    }
    return true;
}

void CustomTechFuncSettings(TProgram&) {}

bool SettingsStartup(TProgram& program, const StoredDataLoaders& loaders)
{
    DefaultIniSet(program.Settings.Ini);
    // The result can be ignored: after a failed load the record already holds usable defaults.
    LoadIniSet(program);
    if (program.Settings.Ini.KeepCurrentSettings) {
        // The task part is read only to get past its lines and is then discarded; the settings go
        // into the record.
        OptTaskPart task;
        LoadOptSet(program, ProgramOptFileName, true, task);
    }
    if (!LoadStoredData(program, loaders))
        return false;
    CustomTechFuncSettings(program);
    return true;
}

bool SettingsShutdown(TProgram& program)
{
    // Both results are stored before they are combined, so a failed optimizer save does not skip
    // the ini save.
    const bool opt = SaveOptSet(program, ProgramOptFileName, nullptr);
    const bool ini = SaveIniSet(program);
    return opt && ini;
}

void CloseSettingsFiles(TProgram& program)
{
    // Belongs after the last SaveIniSet, since a successful save would take the lock again.
    program.IniTextFile.close();
}
