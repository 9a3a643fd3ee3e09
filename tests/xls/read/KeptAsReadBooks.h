#pragma once
// Workbooks of hand-written records whose texts, row heights and file links a read and a save keep
// as they stand: BIFF5 books in the Vietnamese (1258) and Mac Roman (10000) code pages, a BIFF8 book
// of rows of the default, zero and odd heights and of rows hidden by default, and a BIFF8 book of
// file links in the form LibreOffice writes them.
#include "Biff5Books.h"
#include "KeptNamesBooks.h"

#include <string>
#include <vector>

namespace keptasread {

using macrocalls::Chars;
using macrocalls::Number;
using macrocalls::Records;
using macrocalls::Word;

// A BIFF5 LABEL of the first cell format; the text as the bytes of the code page.
inline std::string Label(int row, int column, const std::string& bytes)
{
    return Word(row) + Word(column) + "0f00" + Word(int(bytes.size())) + Chars(bytes);
}

// A BIFF5 book in a code page, each text given as its bytes in that code page. The first sheet holds
// the text `a1` in A1 and 0.5 in A2 in the number format `format` (index 164, the cell format 16);
// the second sheet the text `other` in A1; the workbook-level name `name` is the first sheet's $A$1.
struct CodePageBook {
    int codePage;
    std::vector<std::string> sheets;
    std::string a1, other, format, name;

    Records Book() const
    {
        using biff5books::BookSheet;
        std::vector<BookSheet> book;
        for (const std::string& sheet : sheets)
            book.push_back({sheet});
        Records r;
        r.push_back({0x0809, "0005 0500 6c09 c907"});
        r.push_back({0x0042, Word(codePage)});
        biff5books::ExternSheets(r, book);
        r.push_back({0x0018, biff5books::Name(0, name, 0, 0, biff5books::Ref3d(1, 0, 0, 0, 0, 0x3A))});
        r.push_back({0x003D, "0000 0000 bc25 7215 3800 0000 0000 0100 5802"}); // WINDOW1
        for (int font = 0; font < 5; ++font)
            r.push_back({0x0031, "c800 0000 ff7f 9001 0000 00 00 00 00 05" + Chars("Arial")});
        r.push_back({0x041E, Word(164) + biff5books::Byte(int(format.size())) + Chars(format)});
        for (int xf = 0; xf < 17; ++xf)
            r.push_back({0x00E0, std::string("0000 ") + (xf == 16 ? "a400 " : "0000 ") +
                                     (xf < 15 ? "f5ff" : "0100") + " 20 00 c0200000 00000000"});
        for (const BookSheet& sheet : book)
            r.push_back(
                {0x0085, "00000000 0000 " + biff5books::Byte(int(sheet.name.size())) + Chars(sheet.name)});
        r.push_back({0x000A, ""});
        biff5books::Sheet(r, book, false,
                          {{0x0204, Label(0, 0, a1)}, {0x0203, Word(1) + Word(0) + "1000" + Number(0.5)}});
        biff5books::Sheet(r, book, false, {{0x0204, Label(0, 0, other)}});
        return r;
    }
};

// Sheets Implied and SSF; "Format", "h:mm", the name Dofmt and "Tiếng Việt", whose ế and ệ the
// code page writes as a base letter and a combining mark: every text ends in a letter that the
// system's converter holds back for a mark that may follow.
inline CodePageBook Vietnamese()
{
    return {1258, {"Implied", "SSF"}, "Format", "Ti\xEA\xECng Vi\xEA\xF2t", "h:mm", "Dofmt"};
}

// Sheets Größe and Maß; "äø", "Blåbær", the format 0.0" kø" and the name Ærø, in Mac Roman bytes.
inline CodePageBook MacRoman()
{
    return {10000,
            {"Gr\x9A\xA7"
             "e",
             "Ma\xA7"},
            "\x8A\xBF",
            "Bl\x8C"
            "b\xBE"
            "r",
            "0.0\" k\xBF\"",
            "\xAEr\xBF"};
}

// A BIFF8 ROW of the first cell format over column A: the row, its height word and options.
inline std::string Row(int row, int height, int options)
{
    return Word(row) + Word(0) + Word(1) + Word(height) + "0000 0000" + Word(options) + "0f00";
}

inline std::string NumberCell(int row, int column, double value)
{
    return Word(row) + Word(column) + "0f00" + Number(value);
}

// Sheet Rows (default height 300 twips), numbers in A1:A6, A8 and A9: rows 1, 6 and 8 without a ROW
// record; row 2 0 twips high and hidden, row 3 0 twips without the hidden flag, row 4 1026 twips,
// row 5 of the default height flagged as such (bit 15), row 7 1026 twips without a cell, row 9 the
// default height flagged with a height of 0 (numbers in A9 too). Sheet Hidden
// (empty rows hidden by default, 255 twips): numbers in A1:A4, rows 1 to 3 without a ROW record, so
// shown, row 4 400 twips.
inline Records RowHeights()
{
    Records r = keptnames::Globals({"Rows", "Hidden"}, {});
    r.push_back({0x000A, ""});
    keptnames::Sheet(r, {{0x0225, "0000" + Word(300)},
                         {0x0208, Row(1, 0, 0x0160)},
                         {0x0208, Row(2, 0, 0x0140)},
                         {0x0208, Row(3, 1026, 0x0140)},
                         {0x0208, Row(4, 0x8000 | 300, 0x0100)},
                         {0x0208, Row(8, 0x8000, 0x0100)},
                         {0x0208, Word(6) + "0000 0000" + Word(1026) + "0000 0000 4001 0f00"},
                         {0x0203, NumberCell(0, 0, 1)},
                         {0x0203, NumberCell(1, 0, 2)},
                         {0x0203, NumberCell(2, 0, 3)},
                         {0x0203, NumberCell(3, 0, 4)},
                         {0x0203, NumberCell(4, 0, 5)},
                         {0x0203, NumberCell(5, 0, 6)},
                         {0x0203, NumberCell(7, 0, 7)},
                         {0x0203, NumberCell(8, 0, 8)}});
    keptnames::Sheet(r, {{0x0225, "0200" + Word(255)},
                         {0x0208, Row(3, 400, 0x0140)},
                         {0x0203, NumberCell(0, 0, 1)},
                         {0x0203, NumberCell(1, 0, 2)},
                         {0x0203, NumberCell(2, 0, 3)},
                         {0x0203, NumberCell(3, 0, 4)}});
    return r;
}

// An HLINK on a cell to a file, as LibreOffice writes it: a display text, the file moniker with its
// up-level count, the path as 8-bit text and again as UTF-16, no absolute flag.
inline std::string FileLink(int row, const std::string& text, int upLevels, const std::string& path)
{
    std::string wide;
    for (char c : path)
        wide += Chars(std::string(1, c)) + "00";
    std::string shown;
    for (char c : text)
        shown += Chars(std::string(1, c)) + "00";
    return Word(row) + Word(row) + "0000 0000" + "d0c9ea79f9bace118c8200aa004ba90b" + "02000000" +
           "15000000" + Word(int(text.size()) + 1) + "0000" + shown + "0000" +
           "0303000000000000c000000000000046" + Word(upLevels) + Word(int(path.size()) + 1) + "0000" +
           Chars(path) + "00" + "ffffadde" + std::string(40, '0') + Word(int(2 * path.size()) + 6) + "0000" +
           Word(int(2 * path.size())) + "0000" + "0300" + wide;
}

// Sheet Links: in A1:A3 the texts of links to C:/Data/Reports/report.xls three folders up
// (LibreOffice's form of that absolute path from a file three folders deep), to the same path
// without up-levels, and to other/book.xls one folder up.
inline Records FileLinks()
{
    Records r = keptnames::Globals({"Links"}, {});
    r.push_back({0x000A, ""});
    const auto label = [](int row, const std::string& text) {
        return Word(row) + "0000 0f00" + Word(int(text.size())) + "00" + Chars(text);
    };
    keptnames::Sheet(r, {{0x0225, "0000" + Word(255)},
                         {0x0204, label(0, "up")},
                         {0x0204, label(1, "at")},
                         {0x0204, label(2, "rel")},
                         {0x01B8, FileLink(0, "up", 3, "C:/Data/Reports/report.xls")},
                         {0x01B8, FileLink(1, "at", 0, "C:/Data/Reports/report.xls")},
                         {0x01B8, FileLink(2, "rel", 1, "other/book.xls")}});
    return r;
}

} // namespace keptasread
