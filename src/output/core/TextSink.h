#pragma once

// Where the text writers put their lines: a disk file or the printer. The writers only write;
// the caller opens the output before and closes it after.

#include "workspace/core/FileReplace.h"

#include <string>
#include <string_view>

// How the printer shows the text that follows; a file has no styles.
enum class TextStyle {
    Body,    // bold on white
    Title,   // bold, underlined
    Head,    // bold italic on light grey
    Closing, // bold italic
};

class TextSink {
public:
    virtual ~TextSink() = default;

    // Each call returns false when the text could not be written.
    virtual bool write(std::string_view text) = 0;
    virtual bool endLine() = 0;
    // Starts a new page.
    virtual bool formFeed() = 0;

    // True when the text goes to the printer.
    virtual bool printing() const { return false; }
    // Printer only: the font of the text written from now on.
    virtual void setStyle(TextStyle) {}
    virtual void setPointSize(int) {}
    virtual void setPixelHeight(int) {}
    // Printer resolution (0 in a file).
    virtual int pixelsPerInch() const { return 0; }
};

// A text file on disk; lines end with CR LF. The text goes to a temporary file beside it, which
// replaces the old file only when closed after every write succeeded.
class FileTextSink : public TextSink {
public:
    explicit FileTextSink(const std::string& fileName);
    FileTextSink(const FileTextSink&) = delete;
    FileTextSink& operator=(const FileTextSink&) = delete;

    bool isOpen() const { return file_.isOpen(); }
    // Puts the new file in place. False when it was not open or a write or the replacing failed;
    // the old file then stays as it was.
    bool close();
    // Drops what was written; the old file stays as it was. A sink not closed is dropped too.
    void discard() { file_.discard(); }

    bool write(std::string_view text) override;
    bool endLine() override;
    bool formFeed() override;

private:
    FileReplacement file_;
};

// Thrown by TextLines on the first text that could not be written.
struct TextWriteFailed {};

// Writes lines through a sink with a left margin: the margin goes before the first text of a
// line, in the body style. Fields are right-justified and never cut.
class TextLines {
public:
    TextLines(TextSink& sink, std::string margin);

    bool printing() const { return sink_.printing(); }
    TextSink& sink() { return sink_; }

    void text(std::string_view s);
    // n blanks, one when n < 1.
    void blanks(int n);
    // The text right-justified in w characters.
    void field(std::string_view s, int w);
    void field(long long value, int w);
    void end();
    // Ends the line when text stands on it, then writes an empty line.
    void emptyLine();
    void formFeed();

    void style(TextStyle s);
    void pointSize(int points);

private:
    void check(bool ok);
    void startLine();

    TextSink& sink_;
    std::string margin_;
    TextStyle style_ = TextStyle::Body;
    bool lineStarted_ = false;
};

// Characters of a UTF-8 text (what a field width counts).
int TextLength(std::string_view text);
// The text right-justified in w characters, never cut.
std::string PadLeft(std::string_view text, int w);
// The first n characters of a UTF-8 text.
std::string TextHead(std::string_view text, int n);
