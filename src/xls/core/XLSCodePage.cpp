/*
 * Converts text between UTF-16 and 8-bit code pages or UTF-8, and prepares UTF-16 for files and
 * name comparison. AnsiToWide and WideToAnsi look at a per-thread pointer: while a
 * TXLSAnsiCodePage lives, they go through its iconv descriptors, and otherwise through the
 * built-in Windows-1252 table. Each such object saves the pointer it finds and puts it back when
 * destroyed, so nested objects must be destroyed in reverse order, on the thread that created
 * them. The remaining conversions do not depend on that pointer.
 */
#include "xls/core/XLSCodePage.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <cerrno>
#include <cwctype>
#include <iconv.h>

#include <locale.h>

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined bytes, which map to themselves.
constexpr char16_t high1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char16_t FromAnsi(unsigned char c)
{
    // 0x80 gives U+20AC, while 0x81 has a 0 in the table and falls through to U+0081.
    if (c >= 0x80 && c < 0xA0 && high1252[c - 0x80])
        return high1252[c - 0x80];
    return c;
}

// '?' for characters without a byte: also U+0081, U+008D, U+008F, U+0090 and U+009D, whose
// bytes the code page leaves undefined.
char ToAnsi(char16_t u, bool& replaced)
{
    if (u < 0x80 || (u >= 0xA0 && u < 0x100))
        return static_cast<char>(u);
    // The 0 entries cannot match here, because every u below 0x80 has already returned.
    for (int i = 0; i < 32; ++i)
        if (high1252[i] == u)
            return static_cast<char>(0x80 + i);
    // Set but never cleared here, so one flag can gather the outcome of a whole text.
    replaced = true;
    return '?';
}

std::u16string Windows1252ToWide(std::string_view text)
{
    std::u16string r;
    r.reserve(text.size());
    for (char c : text)
        r.push_back(FromAnsi(static_cast<unsigned char>(c)));
    return r;
}

// The innermost object alive on this thread; null means plain Windows-1252.
thread_local TXLSAnsiCodePage* current = nullptr;

// The code pages of the CODEPAGE record that 8-bit texts are converted in, with the system
// converter's name for each; Windows-1252 needs none.
struct MappedCodePage {
    std::uint16_t codePage;
    const char* converter;
};
constexpr MappedCodePage mappedCodePages[] = {
    {367, "CP367"},
    {437, "CP437"},
    {737, "CP737"},
    {775, "CP775"},
    {850, "CP850"},
    {852, "CP852"},
    {855, "CP855"},
    {857, "CP857"},
    {858, "CP858"},
    {860, "CP860"},
    {861, "CP861"},
    {862, "CP862"},
    {863, "CP863"},
    {864, "CP864"},
    {865, "CP865"},
    {866, "CP866"},
    {869, "CP869"},
    {874, "CP874"},
    {932, "CP932"},
    {936, "CP936"},
    {949, "CP949"},
    {950, "CP950"},
    {1250, "CP1250"},
    {1251, "CP1251"},
    {1253, "CP1253"},
    {1254, "CP1254"},
    {1255, "CP1255"},
    {1256, "CP1256"},
    {1257, "CP1257"},
    {1258, "CP1258"},
    {1361, "JOHAB"},
    {10000, "MACINTOSH"},
    {10007, "CP10007"},
    {10017, "MACUKRAINIAN"},
    {10029, "MAC-CENTRALEUROPE"},
    {32768, "MACINTOSH"},
};

// Null for a code page outside the table, 1252 included, which sends the constructor to the
// built-in conversion.
const char* ConverterName(std::uint16_t codePage)
{
    for (const MappedCodePage& m : mappedCodePages)
        if (m.codePage == codePage)
            return m.converter;
    return nullptr;
}

// Appends the UTF-16LE units of [out, end) to r.
void AppendUnits(std::u16string& r, const char* out, const char* end)
{
    // Low byte first whatever the host's byte order; an odd byte at the end is ignored.
    for (const char* p = out; p + 1 < end; p += 2)
        r.push_back(
            static_cast<char16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8));
}

bool isSurrogatePair(std::u16string_view text, std::size_t i)
{
    // The length test comes before text[i + 1] is read, so a high surrogate at the very end counts
    // as unpaired.
    return text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
           text[i + 1] < 0xE000;
}

} // namespace

TXLSAnsiCodePage::TXLSAnsiCodePage(std::uint16_t codePage) : outer_(current)
{
    // Installed before any return below, so an object that falls back to 1252 still hides the
    // outer one.
    current = this;
    const char* name = ConverterName(codePage);
    if (!name)
        return;
    // Naming the byte order keeps a byte order mark out of the converted text.
    iconv_t cd = iconv_open(name, "UTF-16LE");
    // iconv_open reports failure as -1, not as null. Returning here leaves both descriptors null
    // and the code page at 1252.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return;
    converter_ = cd;
    codePage_ = codePage;
    iconv_t back = iconv_open("UTF-16LE", name);
    if (back != reinterpret_cast<iconv_t>(-1))
        decoder_ = back;
    // Only a code page that keeps ASCII in single bytes can stand in BIFF5 text.
    if (!decoder_ || Convert(u"Az09") != "Az09" || ToWide("Az09") != u"Az09") {
        // Both directions are given up together, so Convert and ToWide never work in different
        // code pages.
        iconv_close(cd);
        converter_ = nullptr;
        if (decoder_)
            iconv_close(static_cast<iconv_t>(decoder_));
        decoder_ = nullptr;
        codePage_ = 1252;
    }
    // The trial Convert above may have set the flag; Replaced() is to tell only about texts
    // converted later.
    replaced_ = false;
}

TXLSAnsiCodePage::~TXLSAnsiCodePage()
{
    if (converter_)
        iconv_close(static_cast<iconv_t>(converter_));
    if (decoder_)
        iconv_close(static_cast<iconv_t>(decoder_));
    current = outer_;
}

std::u16string TXLSAnsiCodePage::ToWide(std::string_view text) const
{
    if (!decoder_)
        return Windows1252ToWide(text);
    std::u16string r;
    auto cd = static_cast<iconv_t>(decoder_);
    // Resets the shift state, so that nothing left from an earlier text runs into this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    r.reserve(text.size());
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    // Holds 256 UTF-16 units at a time. Longer output fills it, iconv stops with E2BIG, and the
    // loop goes on with the buffer emptied.
    char out[512];
    // What the converter holds back (a base letter that waits for a combining mark) comes out when
    // it is flushed: before a byte it cannot read and at the end.
    const auto flush = [&] {
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        AppendUnits(r, out, outPtr);
    };
    while (inLeft > 0) {
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        const bool failed = iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1);
        // Read at once, since AppendUnits may allocate and so change errno.
        const int error = failed ? errno : 0;
        // Also needed after a failure: the characters before the bad byte have already been
        // converted into out.
        AppendUnits(r, out, outPtr);
        // a byte without a character, or a lead byte cut off at the end
        if (failed && error != E2BIG && inLeft > 0) {
            // Held-back output belongs before the replacement character, so it is flushed first.
            flush();
            r.push_back(u'\uFFFD');
            // Skipping a single byte guarantees progress and lets the next byte start a character
            // of its own.
            ++in;
            --inLeft;
        }
    }
    flush();
    return r;
}

// Works one character at a time, so that a failure costs one '?' and the cut at maxBytes falls
// between characters.
std::string TXLSAnsiCodePage::Convert(std::u16string_view text, std::size_t maxBytes)
{
    std::string r;
    r.reserve(std::min(text.size(), maxBytes));
    for (std::size_t i = 0; i < text.size() && r.size() < maxBytes; ++i) {
        const std::size_t before = r.size();
        const std::size_t units = isSurrogatePair(text, i) ? 2 : 1;
        if (!converter_) {
            // A surrogate pair is one character without a code-page byte.
            r.push_back(units == 2 ? (replaced_ = true, '?') : ToAnsi(text[i], replaced_));
        } else {
            char16_t in16[2] = {text[i], units == 2 ? text[i + 1] : u'\0'};
            unsigned char in[4];
            // Laid out low byte first by hand, to match the UTF-16LE the descriptor was opened
            // with on any host.
            for (std::size_t k = 0; k < units; ++k) {
                in[2 * k] = static_cast<unsigned char>(in16[k]);
                in[2 * k + 1] = static_cast<unsigned char>(in16[k] >> 8);
            }
            char out[8];
            char* inPtr = reinterpret_cast<char*>(in);
            char* outPtr = out;
            std::size_t inLeft = 2 * units, outLeft = sizeof out;
            auto cd = static_cast<iconv_t>(converter_);
            const bool failed =
                iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft;
            // flushed after every character, so that nothing it holds back is lost
            if (failed || iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
                // Drops whatever state the failed character left behind, so the next one starts
                // afresh.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                replaced_ = true;
                r.push_back('?');
            } else {
                r.append(out, outPtr);
            }
        }
        // Takes back the whole last character when it does not fit: with maxBytes 3 and two
        // double-byte characters, r grows to 2, then 4, and is cut back to 2.
        if (r.size() > maxBytes) {
            r.resize(before);
            break;
        }
        // Steps over the low surrogate of a pair that was converted as one character.
        i += units - 1;
    }
    return r;
}

// Lists the table without asking iconv, so a code page named here can still fall back to 1252 when
// it is opened.
std::vector<std::uint16_t> MappedCodePages()
{
    std::vector<std::uint16_t> r;
    for (const MappedCodePage& m : mappedCodePages)
        r.push_back(m.codePage);
    return r;
}

std::u16string AnsiToWide(std::string_view text)
{
    return current ? current->ToWide(text) : Windows1252ToWide(text);
}

std::u16string Latin1ToWide(std::string_view text)
{
    std::u16string r(text.size(), u'\0');
    // Without the unsigned cast a signed char would extend its sign, and 0xE9 would become U+FFE9
    // instead of U+00E9.
    for (std::size_t i = 0; i < text.size(); ++i)
        r[i] = static_cast<unsigned char>(text[i]);
    return r;
}

std::string WideToAnsi(std::u16string_view text)
{
    return WideToAnsi(text, std::string::npos);
}

std::string WideToAnsi(std::u16string_view text, std::size_t maxBytes)
{
    if (current)
        return current->Convert(text, maxBytes);
    // Stands as the current code page only for this call. 1252 opens no descriptor, so Convert
    // uses the built-in table, and the note of replaced characters is lost with the object.
    TXLSAnsiCodePage plain(1252);
    return plain.Convert(text, maxBytes);
}

std::u16string Utf8ToWide(std::string_view text)
{
    std::u16string r;
    r.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0xFFFD;
        // The number of continuation bytes the lead byte calls for; -1 for a stray continuation
        // byte or 0xF8 and above.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra == 0) {
            cp = c;
        } else if (extra > 0 && i + extra < text.size()) {
            // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07. For E2 82 AC,
            // v goes from 0x2 to 0x82 to 0x20AC.
            std::uint32_t v = c & (0x3F >> extra);
            bool ok = true;
            for (int k = 1; k <= extra; ++k) {
                auto d = static_cast<unsigned char>(text[i + k]);
                if ((d & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                v = (v << 6) | (d & 0x3F);
            }
            static constexpr std::uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
            // Refuses overlong forms, surrogates and values past U+10FFFF. Only a good sequence
            // advances i past its continuation bytes; C0 80 therefore becomes two U+FFFD, one for
            // each byte.
            if (ok && v >= least[extra] && v <= 0x10FFFF && !(v >= 0xD800 && v < 0xE000)) {
                cp = v;
                i += extra;
            }
        }
        ++i;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits
            // 0x200 give DE00.
            cp -= 0x10000;
            r.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            r.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            r.push_back(static_cast<char16_t>(cp));
        }
    }
    return r;
}

std::string WideToUtf8(std::u16string_view text)
{
    std::string r;
    r.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            // A surrogate without its partner has no valid UTF-8 form.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            r.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            r.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            r.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            r.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            r.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            r.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return r;
}

std::u16string FoldCase(std::u16string_view text)
{
    // The C.UTF-8 locale knows the case of every script; without it ASCII letters still fold.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    std::u16string r(text);
    for (char16_t& u : r) {
        // Units of surrogate pairs stay as they are, so characters above U+FFFF are compared with
        // their case.
        if (u >= 0xD800 && u < 0xE000)
            continue;
        if (utf8)
            u = static_cast<char16_t>(towupper_l(u, utf8));
        else if (u >= u'a' && u <= u'z')
            u = static_cast<char16_t>(u - 32);
    }
    return r;
}

std::u16string SoundUtf16(std::u16string_view text, std::size_t maxUnits)
{
    std::u16string r;
    r.reserve(std::min(text.size(), maxUnits));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isSurrogatePair(text, i)) {
            // Stops instead of trying later, shorter characters, so the result always matches a
            // leading part of text: two pairs with maxUnits 3 give 2 units.
            if (r.size() + 2 > maxUnits)
                break;
            r.append(text.substr(i, 2));
            ++i;
            continue;
        }
        if (r.size() + 1 > maxUnits)
            break;
        r.push_back(text[i] >= 0xD800 && text[i] < 0xE000 ? u'\uFFFD' : text[i]);
    }
    return r;
}
