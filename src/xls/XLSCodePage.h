#pragma once

#include <string>
#include <string_view>

// The library's 8-bit code page is Windows-1252; wide text is UTF-16.
std::u16string AnsiToWide(std::string_view text);
// BIFF8 "compressed" text: each byte is the low byte of a UTF-16 unit (ISO 8859-1).
std::u16string Latin1ToWide(std::string_view text);
// Characters without a Windows-1252 byte become '?'.
std::string WideToAnsi(std::u16string_view text);
// UTF-8 <-> UTF-16 for callers that hold std::string in UTF-8.
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);
// Upper case for comparing names without regard to letter case (any script).
std::u16string FoldCase(std::u16string_view text);
