#pragma once

// The settings files: "stvrn.ini" (program-wide preferences) and the optimizer settings file
// ("stvrn.opt", "<task>.opt", "*.imo"). Both are text files of lines, most of them a value,
// three blanks and a description, read in a fixed order with range checks and written whole.

#include "workspace/Settings.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct NumberFormat;
class QString;
class TProgram;
namespace toolkit {
class LockedFile;
}

inline constexpr const char* IniFileName = "stvrn.ini";
inline constexpr const char* ProgramOptFileName = "stvrn.opt";
inline constexpr int IniReservedLineCount = 11;
inline constexpr int OptReservedLineCount = 10;
inline constexpr const char* TaskTitleMarker = "<STVN Task>";
inline constexpr const char* TaskCommentMarker = "<Comments>";

// Reads the lines of a settings file. Every failed check adds to SettingsErrorCount; once it is
// non-zero the value readers read nothing more (0, or "0" for a length); text lines are still read.
class SettingsLineReader {
public:
    explicit SettingsLineReader(std::string_view text) : text_(text) {}

    // An integer: blanks and line ends before it are skipped, the rest of its line is ignored;
    // 0 at the end of the file (an error only when 0 is out of range).
    int ReadIntLine(int min, int max);
    bool ReadFlagLine() { return ReadIntLine(0, 1) != 0; }
    // A length and its description; the value is shown at the size accuracy.
    std::string ReadLengthLine(const NumberFormat& nf);
    // The whole line; false at the end of the file.
    bool ReadTextLine(std::string& line);
    bool AtEnd() const { return pos_ >= text_.size(); }

    int SettingsErrorCount = 0;

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Writes lines that end with carriage return and line feed.
class SettingsLineWriter {
public:
    void WriteFlagLine(bool value, const std::string& description);
    void WriteIntLine(int value, const std::string& description);
    // A length edit's text, trimmed, and its description.
    void WriteLengthLine(const std::string& value, const std::string& description);
    void WriteTextLine(const std::string& text);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// "stvrn.ini": reads the 44 lines into ini and returns the error count; with no error the
// corrections are applied. With errors ini holds what was read so far: the caller falls back
// to the defaults.
int ReadIniSettings(std::string_view text, IniSettings& ini);
std::string IniSettingsText(const IniSettings& ini);

// What an optimizer settings file written with a task holds besides the settings.
struct OptTaskPart {
    bool TitleFound = false; // line 1 held the title marker
    std::string Title;       // one blank and the text after the marker
    bool CommentFound = false;
    std::string Comment;
    std::vector<std::string> StockLists;  // matching stock lists (".stc")
    std::vector<std::string> SampleLists; // matching sample lists (".spl")
};

// Reads an optimizer settings file and returns the error count. Lengths are read at the size
// accuracy of nf. Without withTask, the title, comment and list lines are not taken.
int ReadOptSettings(std::string_view text, bool withTask, const NumberFormat& nf, OptimizerSettings& opt,
                    OptTaskPart& task);
// Without a task part the title and comment lines are the bare markers and no list lines follow.
std::string OptSettingsText(const OptimizerSettings& opt, const OptTaskPart* task);

// Stored names may use the other system's folder separator.
std::string StoredFileName(const std::string& name);

// Replaces a file whole: the bytes go to a temporary file in the same folder, which is then
// renamed over it, so the file is either the old one or the new one, never a part.
// beforeRename, when given, sees the finished temporary file and may refuse it.
bool WriteFileAtomically(const std::string& path, const std::string& bytes,
                         const std::function<bool(const std::string& tempPath)>& beforeRename = {});
bool ReadWholeFile(const std::string& path, std::string& bytes);

// The values that follow from the settings: number format and import format.
void ApplySettings(Settings& settings, NumberFormat& nf);

// The program's settings routines. They work on the program's record (Settings, Number) and
// report through the message dialog; the windows show the record afterwards.

// A name relative to the program folder made absolute (absolute names stay).
std::string ProgramPath(const std::string& name);

// Reads "stvrn.ini" and keeps it open as the single-instance lock. Any fault: the reading-error
// dialog, then the defaults, which are written back at once. False when the file was refused.
bool LoadIniSet(TProgram& program);
// Replaces "stvrn.ini" whole and holds the new file; the lock never lapses.
bool SaveIniSet(TProgram& program);
// Reads an optimizer settings file into the record. Any fault: the reading-error dialog and the
// default settings, written back into the file unless a chosen settings file is being imported.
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
// exist is taken below currentFolder; the name is made relative with the extension. False when
// the user cancels or gives no name.
bool AskNewDataFileName(const QString& caption, const QString& prompt, const QString& currentFolder,
                        const QString& extension, QString& name);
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
