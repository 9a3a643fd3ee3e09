/*
 * Maps number-format indexes to format codes and remembers which indexes show dates or times.
 * Built-in codes sit in a separate list and own codes in the base list, which is asked first, so a
 * text set on an index below 164 hides the built-in one. The virtual string methods are overridden
 * to come here, so the code calls the base versions by qualified name; a plain call would run in a
 * circle. Only own codes become FORMAT records, and reading goes through SetFormat, which keeps
 * text and date flag together.
 */
#include "xls/records/NumberFormats.h"

#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"

#include <algorithm>
#include <cctype>

namespace {

struct BuiltIn {
    std::int32_t index;
    const char16_t* text;
};

// Indexes without a row, such as 23 to 36, have no built-in text. The backslash in row 13 keeps
// two question marks and a slash from forming a trigraph, which older C++ standards turn into a
// backslash.
constexpr BuiltIn builtInFormats[] = {
    {0, u"General"},
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {5, u"\"$\"#,##0;(\"$\"#,##0)"},
    {6, u"\"$\"#,##0;[Red](\"$\"#,##0)"},
    {7, u"\"$\"#,##0.00;(\"$\"#,##0.00)"},
    {8, u"\"$\"#,##0.00;[Red](\"$\"#,##0.00)"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13, u"# ?\?/??"},
    {14, u"M/D/YY"},
    {15, u"D-MM-YY"},
    {16, u"D-MMM"},
    {17, u"MMM-YY"},
    {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {22, u"M/D/YY h:mm"},
    {37, u"_(#,##0_);(#,##0)"},
    {38, u"_(#,##0_);[Red](#,##0)"},
    {39, u"_(#,##0.00_);(#,##0.00)"},
    {40, u"_(#,##0.00_);[Red](#,##0.00)"},
    {41, u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {42, u"_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)"},
    {43, u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"},
    {44, u"_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mm:ss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
};

bool IsDateTimeBuiltIn(std::int32_t index)
{
    return (index >= 14 && index <= 22) || (index >= 45 && index <= 47);
}

// Longest text a FORMAT record holds within one BIFF8 record body.
constexpr std::size_t maxFormatChars8 = (biff8MaxRecordData - 5) / 2;

} // namespace

TXLSNumFormatList::TXLSNumFormatList()
{
    // Sets indexes 0 to 163 aside, so that new own formats are numbered from 164.
    SetCount(firstCustomIndex);
    for (const BuiltIn& b : builtInFormats) {
        builtIn_.SetString(b.index, b.text);
        if (IsDateTimeBuiltIn(b.index))
            dateTime_.SetItem(b.index, true);
    }
}

std::u16string TXLSNumFormatList::BuiltInFormat(std::int32_t index)
{
    for (const BuiltIn& b : builtInFormats)
        if (b.index == index)
            return b.text;
    return {};
}

bool TXLSNumFormatList::IsDateTimeFormat(const std::u16string& text)
{
    std::string s = WideToAnsi(text);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    // A code has to appear doubled: h:mm counts through MM, while the single D of [Red] must not
    // turn a money format into a date.
    for (const char* code : {"DD", "MM", "YY", "HH", "SS"})
        if (s.find(code) != std::string::npos)
            return true;
    return false;
}

void TXLSNumFormatList::SetFormat(std::int32_t index, const std::u16string& text)
{
    if (index < 0)
        return;
    TXLSStringList::SetString(index, text);
    // Set in both cases, so replacing a date code with 0.00 also clears the flag.
    dateTime_.SetItem(index, IsDateTimeFormat(text));
}

std::u16string TXLSNumFormatList::GetFormat(std::int32_t index) const
{
    std::u16string own = TXLSStringList::GetString(index);
    if (own.empty() && index >= 0 && index < firstCustomIndex)
        return builtIn_.GetString(index);
    return own;
}

std::int32_t TXLSNumFormatList::AddFormat(const std::u16string& text)
{
    // Own texts are searched before built-in ones, and a known text gives its existing index; only
    // a new text takes a new index.
    if (Contains(text)) {
        std::int32_t index = IndexOf(text);
        if (IsDateTimeFormat(text))
            dateTime_.SetItem(index, true);
        return index;
    }
    if (builtIn_.Contains(text))
        return builtIn_.IndexOf(text);
    std::int32_t index = TXLSStringList::AddString(text);
    dateTime_.SetItem(index, IsDateTimeFormat(text));
    return index;
}

bool TXLSNumFormatList::IsOwn(std::int32_t index) const
{
    return !TXLSStringList::GetString(index).empty();
}

std::unique_ptr<TXLSBlob> TXLSNumFormatList::WriteRecord(std::int32_t index, BiffVersion version) const
{
    if (!IsOwn(index))
        return nullptr;
    std::u16string text = TXLSStringList::GetString(index);
    // Index, character count and option byte take 5 bytes; the BIFF5 form has a one-byte count and
    // no option byte, hence its limit of 255.
    auto rec = std::make_unique<TXLSRecord>(rid::FORMAT, 5 + 2 * static_cast<std::uint32_t>(text.size()));
    rec->AddWord(static_cast<std::uint16_t>(index));
    if (version == BiffVersion::Biff5) {
        std::string text8 = WideToAnsi(text, 255);
        rec->AddByte(static_cast<std::uint8_t>(text8.size()));
        rec->AddAnsiString(text8);
    } else {
        text = SoundUtf16(text, maxFormatChars8);
        rec->AddWord(static_cast<std::uint16_t>(text.size()));
        rec->AddByte(1);
        rec->AddWideString(text);
    }
    rec->Finish();
    return rec;
}

int TXLSNumFormatList::ReadRecord(const TXLSBlob& body, BiffVersion version)
{
    try {
        // The text is read before SetFormat runs, so a body that ends early leaves the list as it
        // was.
        std::uint32_t pos = 2;
        std::u16string text =
            body.GetBiffString(pos, version == BiffVersion::Biff5, version != BiffVersion::Biff5);
        SetFormat(body.GetWord(0), text);
        return xlsOK;
    } catch (const EXLSBlobOverflow&) {
        return xlsFail;
    }
}
