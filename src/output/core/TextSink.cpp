/*
 * Lays out report lines over an abstract sink and provides the sink that writes them to disk. Text
 * passes through startLine, which puts the margin in once per line, and a false result from a
 * write becomes a thrown TextWriteFailed, so callers need no test after each line. Widths count
 * UTF-8 characters, not bytes.
 */
#include "output/core/TextSink.h"

#include <utility>

FileTextSink::FileTextSink(const std::string& fileName) : file_(fileName) {}

bool FileTextSink::close()
{
    return file_.commit();
}

bool FileTextSink::write(std::string_view text)
{
    return file_.write(text);
}

bool FileTextSink::endLine()
{
    return write("\r\n");
}

bool FileTextSink::formFeed()
{
    return write("\f");
}

TextLines::TextLines(TextSink& sink, std::string margin) : sink_(sink), margin_(std::move(margin)) {}

void TextLines::check(bool ok)
{
    if (!ok)
        throw TextWriteFailed{};
}

void TextLines::startLine()
{
    if (lineStarted_)
        return;
    lineStarted_ = true;
    if (margin_.empty())
        return;
    // The sink is switched to Body only around the margin, so the underline or grey of a heading
    // does not cover it.
    if (style_ != TextStyle::Body)
        sink_.setStyle(TextStyle::Body);
    check(sink_.write(margin_));
    if (style_ != TextStyle::Body)
        sink_.setStyle(style_);
}

void TextLines::text(std::string_view s)
{
    startLine();
    if (!s.empty())
        check(sink_.write(s));
}

void TextLines::blanks(int n)
{
    text(std::string(n < 1 ? 1 : n, ' '));
}

void TextLines::field(std::string_view s, int w)
{
    text(PadLeft(s, w));
}

void TextLines::field(long long value, int w)
{
    field(std::to_string(value), w);
}

void TextLines::end()
{
    check(sink_.endLine());
    lineStarted_ = false;
}

void TextLines::emptyLine()
{
    // Ending the started line takes one line end and the empty line a second.
    if (lineStarted_)
        end();
    end();
}

void TextLines::formFeed()
{
    check(sink_.formFeed());
    lineStarted_ = false;
}

void TextLines::style(TextStyle s)
{
    style_ = s;
    sink_.setStyle(s);
}

void TextLines::pointSize(int points)
{
    sink_.setPointSize(points);
}

int TextLength(std::string_view text)
{
    // Bytes of the form 10xxxxxx continue a character and are skipped: "é" has two bytes and
    // counts as 1.
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string PadLeft(std::string_view text, int w)
{
    const int n = TextLength(text);
    std::string out(n < w ? std::size_t(w - n) : 0, ' ');
    out += text;
    return out;
}

std::string TextHead(std::string_view text, int n)
{
    std::size_t at = 0;
    for (int i = 0; i < n && at < text.size(); ++i) {
        ++at;
        // Steps over continuation bytes so that the cut never splits a character.
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return std::string(text.substr(0, at));
}
