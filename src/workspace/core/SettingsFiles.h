#pragma once

// The settings files: "stvrn.ini" (program-wide preferences) and the optimizer settings file
// ("stvrn.opt", "<task>.opt", "*.imo"). Both are text files of lines, most of them a value,
// three blanks and a description, read in a fixed order with range checks and written whole.

#include "workspace/core/FileReplace.h"
#include "workspace/core/Settings.h"

#include <string>
#include <string_view>
#include <vector>

struct NumberFormat;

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

bool ReadWholeFile(const std::string& path, std::string& bytes);

// The values that follow from the settings: number format and import format.
void ApplySettings(Settings& settings, NumberFormat& nf);
