#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The library's 8-bit code page is Windows-1252, or the code page of the TXLSAnsiCodePage alive on
// this thread; wide text is UTF-16. Bytes that another code page does not decode become U+FFFD.
std::u16string AnsiToWide(std::string_view text);
// BIFF8 "compressed" text: each byte is the low byte of a UTF-16 unit (ISO 8859-1).
std::u16string Latin1ToWide(std::string_view text);
// Characters without a byte in the code page become '?': Windows-1252, or the code page of the
// TXLSAnsiCodePage alive on this thread.
std::string WideToAnsi(std::u16string_view text);
// The same, cut to at most maxBytes between characters (a double-byte character is never split).
std::string WideToAnsi(std::u16string_view text, std::size_t maxBytes);

// The code pages besides Windows-1252 that a TXLSAnsiCodePage converts in, where the system has a
// converter for them.
std::vector<std::uint16_t> MappedCodePages();

// While one lives on a thread, WideToAnsi writes its code page and notes when a text had
// characters that the code page cannot hold, and AnsiToWide reads it.
class TXLSAnsiCodePage {
public:
    explicit TXLSAnsiCodePage(std::uint16_t codePage);
    ~TXLSAnsiCodePage();
    TXLSAnsiCodePage(const TXLSAnsiCodePage&) = delete;
    TXLSAnsiCodePage& operator=(const TXLSAnsiCodePage&) = delete;

    // The code page in use: 1252 where the system has no converter for the one asked, or where
    // it would not keep ASCII in single bytes.
    std::uint16_t CodePage() const { return codePage_; }
    bool Replaced() const { return replaced_; }
    std::string Convert(std::u16string_view text, std::size_t maxBytes = std::string::npos);
    std::u16string ToWide(std::string_view text) const;

private:
    std::uint16_t codePage_ = 1252;
    void* converter_ = nullptr; // iconv_t, to the code page
    void* decoder_ = nullptr;   // iconv_t, from it
    bool replaced_ = false;
    TXLSAnsiCodePage* outer_;
};
// UTF-8 <-> UTF-16 for callers that hold std::string in UTF-8.
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);
// UTF-16 text as a file may hold it: at most maxUnits code units, cut between characters (never
// inside a surrogate pair), and a lone surrogate replaced by U+FFFD.
std::u16string SoundUtf16(std::u16string_view text, std::size_t maxUnits = std::u16string_view::npos);

// Upper case for comparing names without regard to letter case (any script).
std::u16string FoldCase(std::u16string_view text);
