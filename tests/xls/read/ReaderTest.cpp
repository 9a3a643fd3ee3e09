// Reading workbooks into the model: our own files back to the model that wrote them, and the
// reader's rules on hand-made record streams.
#include "xls/read/Reader.h"
#include "../BiffRecords.h"
#include "../HexBytes.h"
#include "../drawing/DrawingRecords.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/drawing/Chart.h"
#include "xls/drawing/Notes.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Cells.h"
#include "xls/model/PageSetup.h"
#include "xls/model/Range.h"
#include "xls/model/SheetParts.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/ColRowInfo.h"
#include "xls/records/XF.h"
#include "xls/sheet/Autofilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

namespace {

std::string Bytes(const std::vector<std::uint8_t>& v)
{
    return {v.begin(), v.end()};
}

int Read(TXLSWorkbook& book, const std::vector<std::uint8_t>& file, BiffVersion& version)
{
    std::istringstream in(Bytes(file));
    return ReadWorkbookStream(book, in, std::nullopt, version);
}

// Everything a sheet holds that the reader restores, as text.
std::string Describe(TXLSWorkbook& book)
{
    std::ostringstream out;
    for (int i = 1; i <= book.Worksheets().Count(); ++i) {
        IXLSWorksheet& s = *book.Worksheets().Item(i);
        out << "sheet " << std::string(s.Name().begin(), s.Name().end()) << " visible " << int(s.Visible())
            << "\n";
        const TXLSCellHeap& heap = s.CellHeap();
        for (int r = heap.MinRow(); heap.RowCount() > 0 && r <= heap.MaxRow(); ++r)
            for (int c = heap.MinColumn(); c <= heap.MaxColumn(); ++c) {
                const Variant v = s.GetValue(r, c);
                if (!v.isEmptyOrNull())
                    out << r << "," << c << " " << int(v.type()) << " " << WideToUtf8(v.asString())
                        << v.asDouble() << " bold " << book.XFList().GetFontBold(s.GetCellXF(r, c)) << " fmt "
                        << WideToUtf8(book.XFList().GetFormatText(s.GetCellXF(r, c))) << "\n";
            }
        for (const auto& [key, area] : heap.MergeAreas())
            out << "merge " << area.MasterRow << "," << int(area.MasterColumn) << " " << area.MergeRows << "x"
                << area.MergeColumns << "\n";
        for (int c = 0; c < 8; ++c)
            out << "width " << c << " " << s.ColumnInfo().GetColumnWidth(c) << "\n";
        for (int r = 0; r < 8; ++r)
            out << "height " << r << " " << s.RowInfo().GetRowHeight(r) << "\n";
    }
    return out.str();
}

// Random workbooks of numbers, texts, booleans, error values, formats, merged areas, widths and
// heights, saved in both versions, read back: the model describes itself the same (BIFF5 keeps
// fewer characters), and a second save and read changes nothing.
TEST(Reader, OwnFilesReadBackToTheModelThatWroteThem)
{
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        TXLSWorkbook book;
        const int sheets = 1 + int(random() % 3);
        for (int i = 0; i < sheets; ++i) {
            IXLSWorksheet& s = *book.Worksheets().Add();
            if (i == 1)
                s.SetVisible(Variant(1));
            for (int k = 0; k < 60; ++k) {
                const int r = int(random() % 40), c = int(random() % 8);
                switch (random() % 6) {
                case 0:
                    s.SetValue(r, c, Variant(double(std::int32_t(random())) / 8));
                    break;
                case 1:
                    s.SetValue(r, c,
                               Variant(u"'text " + std::u16string(1, char16_t(0x400 + random() % 200))));
                    break;
                case 2:
                    s.SetValue(r, c, Variant(random() % 2 == 0));
                    break;
                case 3:
                    s.SetCellXF(r, c, book.XFList().SetFontBold(s.GetCellXF(r, c), true, false));
                    s.SetValue(r, c, Variant(double(k)));
                    break;
                case 4:
                    s.SetCellXF(r, c, book.XFList().SetNumberFormat(s.GetCellXF(r, c), u"0.000", false));
                    s.SetValue(r, c, Variant(k + 0.125));
                    break;
                default: {
                    const std::int32_t codes[] = {errorNull, errorDiv0, errorValue, errorRef,
                                                  errorName, errorNum,  errorNA};
                    s.SetValue(r, c, Variant::error(codes[random() % 7]));
                    break;
                }
                }
            }
            s.MergeCells(50 + i, 1, 51 + i, 3);
            s.ColumnInfo().SetColumnWidth(int(random() % 8), 5 + double(random() % 20));
            s.RowInfo().SetRowHeight(int(random() % 8), 10 + double(random() % 30));
        }
        const std::string before = Describe(book);
        for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
            std::vector<std::uint8_t> first, second;
            ASSERT_EQ(book.SaveToStreamType(first, type) > 0, true);
            TXLSWorkbook back;
            BiffVersion version{};
            ASSERT_EQ(Read(back, first, version), xlsOK) << "round " << round;
            EXPECT_EQ(version, type == xlsSaveBiff8 ? BiffVersion::Biff8 : BiffVersion::Biff5);
            if (type == xlsSaveBiff8) {
                EXPECT_EQ(Describe(back), before) << "round " << round;
            }
            // saved again and read again: nothing drifts
            ASSERT_EQ(back.SaveToStreamType(second, type) > 0, true);
            TXLSWorkbook again;
            ASSERT_EQ(Read(again, second, version), xlsOK);
            EXPECT_EQ(Describe(again), Describe(back)) << "round " << round << " type " << type;
        }
    }
}

void AppendRecord(std::vector<std::uint8_t>& out, std::uint16_t id, const std::vector<std::uint8_t>& body)
{
    out.push_back(std::uint8_t(id));
    out.push_back(std::uint8_t(id >> 8));
    out.push_back(std::uint8_t(body.size()));
    out.push_back(std::uint8_t(body.size() >> 8));
    out.insert(out.end(), body.begin(), body.end());
}

// A bare BIFF stream from records given as (id, body hex).
std::vector<std::uint8_t> Stream(const std::vector<std::pair<std::uint16_t, std::string>>& records)
{
    std::vector<std::uint8_t> out;
    for (const auto& [id, hex] : records)
        AppendRecord(out, id, HexBytes(hex));
    return out;
}

const std::string globals8 = "0006 0500 0000 0000 0000 0000 0006 0000";
const std::string sheet8 = "0006 1000 0000 0000 0000 0000 0006 0000";

TEST(Reader, VersionsEndsAndSkippedSheets)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint16_t, std::string>> records;
        int result;
        int sheets;
    };
    const std::string boundSheet = "0000 0000 0000 01 00 41"; // worksheet "A"
    const std::string macroSheet = "0000 0000 0001 01 00 4d"; // macro sheet "M"
    const Case cases[] = {
        {"BIFF8",
         {{0x0809, globals8}, {0x0085, boundSheet}, {0x000A, ""}, {0x0809, sheet8}, {0x000A, ""}},
         xlsOK,
         1},
        {"BIFF5",
         {{0x0809, "0005 0500 0000 0000"}, {0x0085, "0000 0000 0000 01 41"}, {0x000A, ""}},
         xlsOK,
         1},
        {"BIFF4 globals", {{0x0809, "0004 0500 0000 0000"}, {0x000A, ""}}, xlsFail, 0},
        {"ends inside a sheet",
         {{0x0809, globals8}, {0x000A, ""}, {0x0809, sheet8}, {0x0203, "0000 0000 0f00 0000000000000040"}},
         100,
         1},
        {"macro sheet skipped",
         {{0x0809, globals8},
          {0x0085, macroSheet},
          {0x0085, boundSheet},
          {0x000A, ""},
          {0x0809, "0006 4000 0000 0000 0000 0000 0006 0000"},
          {0x0203, "0000 0000 0f00 0000000000000040"},
          {0x000A, ""},
          {0x0809, sheet8},
          {0x000A, ""}},
         xlsOK,
         1},
    };
    for (const auto& c : cases) {
        TXLSWorkbook book;
        BiffVersion version{};
        EXPECT_EQ(Read(book, Stream(c.records), version), c.result) << c.what;
        EXPECT_EQ(book.Worksheets().Count(), c.sheets) << c.what;
    }
}

TEST(Reader, DatesOfA1904WorkbookBecome1900Serials)
{
    // DATEMODE 1904, XF 16 with the date format 14, a NUMBER 0 with it and one without.
    std::string xfs;
    std::vector<std::pair<std::uint16_t, std::string>> records = {{0x0809, globals8}, {0x0022, "0100"}};
    for (int i = 0; i < 16; ++i)
        records.push_back({0x00E0, "0000 0000 f5ff 20 00 00 00 00000000 00000000 c020"});
    records.push_back({0x00E0, "0000 0e00 0100 20 00 00 fc 00000000 00000000 c020"});
    records.push_back({0x0085, "0000 0000 0000 01 00 41"});
    records.push_back({0x000A, ""});
    records.push_back({0x0809, sheet8});
    records.push_back({0x0203, "0000 0000 1000 0000000000000000"});
    records.push_back({0x0203, "0100 0000 0f00 0000000000000000"});
    records.push_back({0x000A, ""});
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(Read(book, Stream(records), version), xlsOK);
    IXLSWorksheet& s = *book.Worksheets().Item(1);
    EXPECT_TRUE(book.GetDate1904());
    EXPECT_EQ(s.CellHeap().GetCell(0, 0)->Value, 1462);
    EXPECT_EQ(s.GetValue(1, 0).asDouble(), 0);
}

// Our own save of the workbook in a version, read into another.
bool SavedAndRead(TXLSWorkbook& book, int type, TXLSWorkbook& back)
{
    std::vector<std::uint8_t> file;
    BiffVersion version{};
    return book.SaveToStreamType(file, type) > 0 && Read(back, file, version) == xlsOK;
}

// FORMULA body: the cell, XF 15, the cached result, options and the size word with the tokens.
std::string FormulaRecord(const std::string& cell, const std::string& result, const std::string& tokens)
{
    return cell + " 0f00 " + result + " 0000 00000000 " + tokens;
}

std::string FormulaText(TXLSWorkbook& book, int row, int column)
{
    const TXLSCompiledFormula* f = book.Worksheets().Item(1)->GetCellFormula(row, column);
    if (!f)
        return "(none)";
    std::u16string text;
    book.Formulas().FormulaText(*f, row, column, text);
    return WideToUtf8(text);
}

// Plain, shared and array formulas with their cached results; a formula that does not decode
// stays a formula cell without a text that reads as its result; a reference to a master without a
// formula and a master whose SHRFMLA never comes keep the result as the cell's value. Saved and read again, formulas and results stay.
TEST(Reader, FormulasKeepTheirCachedResults)
{
    const std::string three = "0000000000000840", five = "0000000000001440", seven = "0000000000001c40",
                      nine = "0000000000002240", four = "0000000000001040", text = "000000000000ffff";
    const std::vector<std::pair<std::uint16_t, std::string>> records = {
        {0x0809, globals8},
        {0x0085, "0000 0000 0000 01 00 41"},
        {0x000A, ""},
        {0x0809, sheet8},
        {0x0006, FormulaRecord("0000 0000", three, "0700 1e0100 1e0200 03")}, // A1 =1+2
        {0x0006, FormulaRecord("0100 0000", text, "0500 17 0200 6869")},      // A2 ="hi"
        {0x0207, "0200 00 6869"},
        {0x0006, FormulaRecord("0200 0000", seven, "0100 ff")},           // A3 unknown token
        {0x0006, FormulaRecord("0000 0100", three, "0500 01 0000 0100")}, // B1 shared =A1
        {0x04BC, "0000 0100 01 01 00 02 0500 2c 0000 ffc0"},
        {0x0006, FormulaRecord("0100 0100", text, "0500 01 0000 0100")}, // B2 shared =A2
        {0x0207, "0200 00 6869"},
        {0x0006, FormulaRecord("0000 0200", five, "0500 01 0000 0200")}, // C1:C2 {=5}
        {0x0221, "0000 0100 02 02 0000 00000000 0300 1e0500"},
        {0x0006, FormulaRecord("0100 0200", five, "0500 01 0000 0200")},
        {0x0006, FormulaRecord("0000 0300", nine, "0500 01 0500 0500")}, // D1 master missing
        {0x0006, FormulaRecord("0000 0400", four, "0500 01 0000 0400")}, // E1 no SHRFMLA follows
        {0x0203, "0100 0400 0f00 " + four},
        {0x000A, ""}};
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(Read(book, Stream(records), version), xlsOK);
    for (int pass = 0; pass < 2; ++pass) {
        IXLSWorksheet& s = *book.Worksheets().Item(1);
        const auto cached = [&](int r, int c) {
            const TXLSCompiledFormula* f = s.GetCellFormula(r, c);
            return f ? f->lastValue : Variant();
        };
        EXPECT_EQ(FormulaText(book, 0, 0), "1+2");
        EXPECT_EQ(cached(0, 0).asDouble(), 3);
        EXPECT_EQ(FormulaText(book, 1, 0), "\"hi\"");
        EXPECT_EQ(WideToUtf8(cached(1, 0).asString()), "hi");
        EXPECT_EQ(FormulaText(book, 2, 0), "");
        EXPECT_EQ(s.GetValue(2, 0).asDouble(), 7);
        EXPECT_EQ(FormulaText(book, 0, 1), "A1");
        EXPECT_EQ(FormulaText(book, 1, 1), "A2");
        EXPECT_EQ(cached(0, 1).asDouble(), 3);
        EXPECT_EQ(WideToUtf8(cached(1, 1).asString()), "hi");
        const TXLSCompiledFormula* master = s.GetCellFormula(0, 2);
        const TXLSCompiledFormula* member = s.GetCellFormula(1, 2);
        ASSERT_TRUE(master && member);
        ASSERT_TRUE(master->arrayLink && member->arrayLink);
        EXPECT_EQ(member->arrayLink->formula, master);
        EXPECT_EQ(master->arrayLink->lastRow, 1);
        EXPECT_EQ(FormulaText(book, 0, 2), "5");
        EXPECT_EQ(cached(1, 2).asDouble(), 5);
        EXPECT_EQ(FormulaText(book, 0, 3), "(none)");
        EXPECT_EQ(s.GetValue(0, 3).asDouble(), 9);
        EXPECT_EQ(FormulaText(book, 0, 4), "(none)");
        EXPECT_EQ(s.GetValue(0, 4).asDouble(), 4);
        EXPECT_EQ(s.GetCellXF(0, 1), 15);
        // the same again from our own save of what was read
        std::vector<std::uint8_t> saved;
        ASSERT_GT(book.SaveToStreamType(saved, xlsSaveBiff8), 0);
        ASSERT_EQ(Read(book, saved, version), xlsOK);
    }
}

// Shared formulas of IF and CHOOSE chains with strings, tRefN and an argument left out, as Excel
// writes them: members name the first cell of the shared range by tExp, also when that cell no
// longer holds the shared formula (a value or another formula was put there); every member keeps
// its formula and cached text, and so does our own save of them.
TEST(Reader, SharedFormulasReachEveryMember)
{
    const std::string text = "000000000000ffff", two = "0000000000000040";
    // IF(A1>1;"big";"small") with A1 one column to the left
    const std::string ifChain = "2700 4c 0000 ffc0 1e0100 0d 19 02 0a00 17 0300 626967 19 08 0f00"
                                " 17 0500 736d616c6c 19 08 0300 42 03 0100";
    // CHOOSE(A1;"a";;"c") with A1 two columns to the left
    const std::string choose = "2a00 4c 0000 fec0 19 04 0300 0c00 1200 1500 1600 17 0100 61 19 08 0b00"
                               " 16 19 08 0700 17 0100 63 19 08 0300 42 04 6400";
    const std::vector<std::pair<std::uint16_t, std::string>> records = {
        {0x0809, globals8},
        {0x0085, "0000 0000 0000 01 00 41"},
        {0x000A, ""},
        {0x0809, sheet8},
        {0x027E, "0000 0000 0f00 06000000"}, // A1:A3 1, 2, 3
        {0x027E, "0100 0000 0f00 0a000000"},
        {0x027E, "0200 0000 0f00 0e000000"},
        {0x0203, "0000 0100 0f00 " + two},                               // B1 a value now
        {0x0006, FormulaRecord("0100 0100", text, "0500 01 0000 0100")}, // B2 shared from B1
        {0x04BC, "0000 0200 01 01 0003 " + ifChain},
        {0x0207, "0300 00 626967"},
        {0x0006, FormulaRecord("0200 0100", text, "0500 01 0000 0100")}, // B3
        {0x0207, "0300 00 626967"},
        {0x0006, FormulaRecord("0000 0200", text, "0500 01 0000 0200")}, // C1 shared, C1:C2
        {0x04BC, "0000 0100 02 02 0002 " + choose},
        {0x0207, "0100 00 61"},
        {0x0006, FormulaRecord("0100 0200", two, "0500 01 0000 0200")},     // C2
        {0x0006, FormulaRecord("0000 0300", two, "0700 1e0100 1e0200 03")}, // D1 =1+2 now
        {0x0006, FormulaRecord("0100 0300", two, "0500 01 0000 0300")},     // D2 shared from D1
        {0x04BC, "0000 0200 03 03 0002 0900 4c 0000 fdc0 1e0a00 05"},       // A1*10
        {0x0006, FormulaRecord("0200 0300", two, "0500 01 0000 0300")},     // D3
        {0x000A, ""}};
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(Read(book, Stream(records), version), xlsOK);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "read" : "read from our save");
        IXLSWorksheet& s = *book.Worksheets().Item(1);
        EXPECT_EQ(FormulaText(book, 0, 1), "(none)");
        EXPECT_EQ(s.GetValue(0, 1).asDouble(), 2);
        EXPECT_EQ(FormulaText(book, 1, 1), "IF(A2>1;\"big\";\"small\")");
        EXPECT_EQ(FormulaText(book, 2, 1), "IF(A3>1;\"big\";\"small\")");
        EXPECT_EQ(FormulaText(book, 0, 2), "CHOOSE(A1;\"a\";;\"c\")");
        EXPECT_EQ(FormulaText(book, 1, 2), "CHOOSE(A2;\"a\";;\"c\")");
        EXPECT_EQ(FormulaText(book, 0, 3), "1+2");
        EXPECT_EQ(FormulaText(book, 1, 3), "A2*10");
        EXPECT_EQ(FormulaText(book, 2, 3), "A3*10");
        for (int r : {1, 2}) {
            const TXLSCompiledFormula* f = s.GetCellFormula(r, 1);
            ASSERT_TRUE(f);
            EXPECT_EQ(WideToUtf8(f->lastValue.asString()), "big");
        }
        std::vector<std::uint8_t> saved;
        ASSERT_GT(book.SaveToStreamType(saved, xlsSaveBiff8), 0);
        ASSERT_EQ(Read(book, saved, version), xlsOK);
    }
}

// A data table: each cell's FORMULA names the table's first cell (tTbl), whose FORMULA is followed
// by the TABLE record and then the STRING of its text result. The cells keep their formulas and
// results; a save writes the TABLE record again between the first cell's FORMULA and STRING.
TEST(Reader, DataTablesKeepTheirCellsAndTableRecord)
{
    const std::string text = "000000000000ffff";
    const std::string table = "0300 0400 01 01 0300 0000 0000 0000 0000"; // B4:B5, column input A1
    const std::vector<std::pair<std::uint16_t, std::string>> records = {
        {0x0809, globals8},
        {0x0085, "0000 0000 0000 01 00 41"},
        {0x000A, ""},
        {0x0809, sheet8},
        {0x0006, FormulaRecord("0300 0100", text, "0500 02 0300 0100")}, // B4
        {0x0236, table},
        {0x0207, "0400 00 31303361"},                                    // "103a"
        {0x0006, FormulaRecord("0400 0100", text, "0500 02 0300 0100")}, // B5
        {0x0207, "0200 00 3961"},                                        // "9a"
        {0x000A, ""}};
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(Read(book, Stream(records), version), xlsOK);
    IXLSWorksheet& s = *book.Worksheets().Item(1);
    for (const auto& [row, result] : {std::pair{3, "103a"}, std::pair{4, "9a"}}) {
        EXPECT_EQ(FormulaText(book, row, 1), "TABLE(;A1)");
        const TXLSCompiledFormula* f = s.GetCellFormula(row, 1);
        ASSERT_TRUE(f);
        EXPECT_EQ(WideToUtf8(f->lastValue.asString()), result);
    }
    int result = 0;
    const BiffStream saved = SaveAndRead(book, xlsSaveBiff8, &result);
    ASSERT_EQ(result, xlsOK);
    const int first = saved.Find(0x0006);
    ASSERT_GE(first, 0);
    ASSERT_LT(first + 4, static_cast<int>(saved.records.size()));
    EXPECT_EQ(saved.records[first + 1].id, 0x0236);
    EXPECT_EQ(ToHex(saved.records[first + 1].data), ToHex(HexBytes(table)));
    EXPECT_EQ(saved.records[first + 2].id, 0x0207);
    EXPECT_EQ(saved.records[first + 3].id, 0x0006);
    EXPECT_EQ(saved.Count(0x0236), 1);
    // the cells' tokens: tTbl of the first cell
    for (int k : {first, first + 3})
        EXPECT_EQ(ToHex({saved.records[k].data.begin() + 20, saved.records[k].data.end()}),
                  "05 00 02 03 00 01 00");
    // A copy outside the table's area, and the cells of a table whose first cell lost its formula,
    // keep their values: no tTbl to nothing.
    s.SetCellFormula(9, 9, s.GetCellFormula(4, 1)->Clone());
    EXPECT_EQ(SaveAndRead(book, xlsSaveBiff8, &result).Count(0x0006), 2);
    s.SetValue(3, 1, Variant(1.0));
    const BiffStream plain = SaveAndRead(book, xlsSaveBiff8, &result);
    ASSERT_EQ(result, xlsRecordsLeftOut);
    EXPECT_EQ(book.LastSaveLeftOut(), (TXLSLeftOut{0, 2, 0}));
    EXPECT_EQ(plain.Count(0x0006), 0);
    EXPECT_EQ(plain.Count(0x0236), 0);
    EXPECT_EQ(plain.Count(0x0204), 0); // the value 9a goes through the shared strings, not LABEL
    EXPECT_GE(plain.Count(0x00FD), 1);
}

// A text result goes on in CONTINUE records: in BIFF8 each piece with its own option byte, in BIFF5
// bytes straight on. A formula that does not decode keeps the whole text as the cell's value.
TEST(Reader, TextResultsGoOnInContinueRecords)
{
    const std::string text = "000000000000ffff";
    const std::vector<std::pair<std::uint16_t, std::string>> records = {
        {0x0809, globals8},
        {0x0085, "0000 0000 0000 01 00 41"},
        {0x000A, ""},
        {0x0809, sheet8},
        {0x0006, FormulaRecord("0000 0000", text, "0500 17 0200 6869")}, // A1 ="hi"
        {0x0207, "0500 00 6162"},                                        // five characters: "ab",
        {0x003C, "01 e565"},                                             // one of 16 bits,
        {0x003C, "00 6364"},                                             // "cd"
        {0x0006, FormulaRecord("0100 0000", text, "0100 ff")},           // A2 unknown token
        {0x0207, "0300 01 7800"},
        {0x003C, "00 797a"},
        {0x000A, ""}};
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(Read(book, Stream(records), version), xlsOK);
    IXLSWorksheet& s = *book.Worksheets().Item(1);
    const TXLSCompiledFormula* formula = s.GetCellFormula(0, 0);
    ASSERT_TRUE(formula);
    EXPECT_EQ(formula->lastValue.asString(), u"ab\u65E5cd");
    EXPECT_EQ(FormulaText(book, 1, 0), "");
    EXPECT_EQ(WideToUtf8(s.GetValue(1, 0).asString()), "xyz");
}

// BIFF5 texts are read in the code page of the CODEPAGE record (sheet names, cells, formula results,
// notes), a double-byte character also where it lies across two records, and a save keeps that code
// page; without the record they are Windows-1252.
TEST(Reader, Biff5TextsAreReadInTheFilesCodePage)
{
    const auto records = [](bool withCodePage) {
        std::vector<std::pair<std::uint16_t, std::string>> r = {{0x0809, "0005 0500 0000 0000"}};
        if (withCodePage)
            r.push_back({0x0042, "a403"});
        const std::vector<std::pair<std::uint16_t, std::string>> rest = {
            {0x0085, "0000 0000 00 00 04 938c8b9e"}, // sheet "東京"
            {0x000A, ""},
            {0x0809, "0005 1000 0000 0000"},
            {0x0006, FormulaRecord("0000 0000", "000000000000ffff", "0400 17 02 6869")}, // A1 ="hi"
            {0x0207, "0600 93fa 96"}, // "日本語", the second character across two records
            {0x003C, "7b 8cea"},
            {0x0204, "0100 0000 0f00 0400 82a0 82"}, // A2 "あい" across two records
            {0x003C, "a2"},
            {0x001C, "0200 0000 0400 82a0 82"}, // a note on A3: "あい" across two records
            {0x001C, "ffff 0000 0100 a2"},
            {0x000A, ""}};
        r.insert(r.end(), rest.begin(), rest.end());
        return Stream(r);
    };
    const auto texts = [](TXLSWorkbook& book) {
        IXLSWorksheet& s = *book.Worksheets().Item(1);
        const TXLSCompiledFormula* formula = s.GetCellFormula(0, 0);
        const TXLSComment* note = s.Drawing()->Comments().Find(2, 0);
        return WideToUtf8(s.Name()) + "|" + WideToUtf8(formula ? formula->lastValue.asString() : u"") + "|" +
               WideToUtf8(s.GetValue(1, 0).asString()) + "|" + WideToUtf8(note ? note->GetText() : u"");
    };
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(Read(book, records(true), version), xlsOK);
    EXPECT_EQ(texts(book), "東京|日本語|あい|あい");
    TXLSWorkbook back;
    ASSERT_TRUE(SavedAndRead(book, xlsSaveBiff5, back));
    EXPECT_EQ(back.CodePage(), 932);
    EXPECT_EQ(texts(back), "東京|日本語|あい|あい");
    TXLSWorkbook plain;
    ASSERT_EQ(Read(plain, records(false), version), xlsOK);
    EXPECT_EQ(texts(plain),
              "\u201C\u0152\u2039\u017E|\u201C\u00FA\u2013{\u0152\u00EA|\u201A\u00A0\u201A\u00A2|"
              "\u201A\u00A0\u201A\u00A2");
}

// Error values of cells (BOOLERR kind 1) and error results of formulas, from hand-made records
// and again from our own saves in both versions; an unknown code sets no value. A formula that does
// not decode keeps its error result as the cell's value.
TEST(Reader, ErrorValuesAndErrorResultsComeBack)
{
    const std::vector<std::pair<std::uint16_t, std::string>> records = {
        {0x0809, globals8},
        {0x0085, "0000 0000 0000 01 00 41"},
        {0x000A, ""},
        {0x0809, sheet8},
        {0x0205, "0000 0000 0f00 07 01"}, // A1 #DIV/0!
        {0x0205, "0000 0100 0f00 00 01"}, // B1 #NULL!
        {0x0205, "0000 0200 0f00 2a 01"}, // C1 #N/A
        {0x0205, "0000 0300 0f00 05 01"}, // D1 no error code: no value
        {0x0205, "0000 0400 0f00 01 00"}, // E1 TRUE
        {0x0006, FormulaRecord("0100 0000", "0200 0700 0000 ffff", "0700 1e0100 1e0000 06")}, // A2 =1/0
        {0x0006, FormulaRecord("0100 0100", "0200 2a00 0000 ffff", "0300 41 0a00")},          // B2 =NA()
        {0x0006, FormulaRecord("0100 0200", "0200 1700 0000 ffff", "0200 1c17")},             // C2 =#REF!
        {0x0006, FormulaRecord("0100 0300", "0200 0300 0000 ffff", "0300 41 0a00")}, // D2 unknown code
        {0x000A, ""}};
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(Read(book, Stream(records), version), xlsOK);
    const auto check = [](TXLSWorkbook& b, const std::string& what) {
        IXLSWorksheet& s = *b.Worksheets().Item(1);
        EXPECT_EQ(s.GetValue(0, 0), Variant::error(errorDiv0)) << what;
        EXPECT_EQ(WideToUtf8(s.GetValue(0, 0).asString()), "#DIV/0!") << what;
        EXPECT_EQ(s.GetCellXF(0, 0), 15) << what;
        EXPECT_EQ(s.GetValue(0, 1), Variant::error(errorNull)) << what;
        EXPECT_EQ(s.GetValue(0, 2), Variant::error(errorNA)) << what;
        EXPECT_TRUE(s.GetValue(0, 3).isNull()) << what;
        EXPECT_EQ(s.GetValue(0, 4), Variant(true)) << what;
        const auto cached = [&](int r, int c) {
            const TXLSCompiledFormula* f = s.GetCellFormula(r, c);
            return f ? f->lastValue : Variant(u"(no formula)");
        };
        EXPECT_EQ(FormulaText(b, 1, 0), "1/0") << what;
        EXPECT_EQ(cached(1, 0), Variant::error(errorDiv0)) << what;
        EXPECT_EQ(FormulaText(b, 1, 1), "NA()") << what;
        EXPECT_EQ(cached(1, 1), Variant::error(errorNA)) << what;
        EXPECT_EQ(FormulaText(b, 1, 2), "#REF!") << what;
        EXPECT_EQ(s.GetValue(1, 2), Variant::error(errorRef)) << what;
        EXPECT_EQ(FormulaText(b, 1, 3), "NA()") << what;
        EXPECT_FALSE(cached(1, 3).isError()) << what;
    };
    check(book, "records");
    for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
        TXLSWorkbook back, again;
        ASSERT_TRUE(SavedAndRead(book, type, back)) << type;
        check(back, "saved as " + std::to_string(type));
        ASSERT_TRUE(SavedAndRead(back, type, again)) << type;
        check(again, "saved again as " + std::to_string(type));
    }
}

// Defined names of the workbook and of a sheet, with 3-D references, and the print area and
// titles, in our own files of both versions.

// Defined names of the workbook and of a sheet, with 3-D references across three sheets, cell
// formulas that use them, and the print area and titles, in our own files of both versions (BIFF5
// writes its names before the sheets they name).
TEST(Reader, NamesAndPrintAreasComeBack)
{
    TXLSWorkbook book;
    IXLSWorksheet& first = *book.Worksheets().Add();
    IXLSWorksheet& second = *book.Worksheets().Add();
    IXLSWorksheet& third = *book.Worksheets().Add();
    first.AssignName(u"Data");
    second.AssignName(u"Other");
    third.AssignName(u"Third");
    first.SetValue(0, 0, Variant(1.0));
    TXLSFormulaBook& formulas = book.Formulas();
    ASSERT_TRUE(formulas.Names().AddName(u"Total", u"=SUM(Data!$A$1:$B$4)", true));
    ASSERT_TRUE(formulas.Names().AddName(u"Rate", u"=0.25", false));
    ASSERT_TRUE(formulas.Names().AddName(u"Span", u"=Data:Third!$A$1", true));
    ASSERT_TRUE(formulas.Names()
                    .EnsureSheetNames(std::int32_t(second.SheetId()))
                    .AddName(u"Here", u"=Other!$C$3", true));
    const std::int32_t otherId = std::int32_t(second.SheetId());
    second.SetCellFormula(0, 1, formulas.CompileFormula(u"SUM(Data:Third!A1)+Total", otherId));
    second.SetCellFormula(1, 1, formulas.CompileFormula(u"Third!A1*2+Here", otherId));
    IXLSPageSetup(first.PageSetup()).SetPrintArea("B2:D9");
    IXLSPageSetup(second.PageSetup()).SetPrintTitleRows("$1:$2");
    IXLSPageSetup(second.PageSetup()).SetPrintTitleColumns("$A:$B");
    for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
        TXLSWorkbook back;
        ASSERT_TRUE(SavedAndRead(book, type, back)) << type;
        TXLSFormulaBook& read = back.Formulas();
        const auto text = [&](const TXLSCompiledFormula* formula) {
            std::u16string out;
            return formula && read.FormulaText(*formula, 0, 0, out) == 1 ? WideToUtf8(out) : "none";
        };
        const auto named = [&](const TXLSCustomNames* names, const char16_t* name) {
            const TXLSCustomName* found = names ? names->FindByText(name) : nullptr;
            return found ? text(found->formula.get()) : "missing";
        };
        EXPECT_EQ(named(&read.Names(), u"Rate"), "0.25") << type;
        EXPECT_TRUE(read.Names().FindByText(u"Rate")->hidden);
        EXPECT_EQ(named(&read.Names(), u"Total"), "SUM('Data'!$A$1:$B$4)") << type;
        EXPECT_EQ(named(&read.Names(), u"Span"), "'Data':'Third'!$A$1") << type;
        IXLSWorksheet& other = *back.Worksheets().Item(2);
        const TXLSCustomNames* local = read.Names().SheetNames(std::int32_t(other.SheetId()));
        EXPECT_EQ(named(local, u"Here"), "'Other'!$C$3") << type;
        EXPECT_EQ(read.Names().FindByText(u"Here"), nullptr) << type;
        EXPECT_EQ(text(other.GetCellFormula(0, 1)), "SUM('Data':'Third'!A1)+Total") << type;
        EXPECT_EQ(text(other.GetCellFormula(1, 1)), "'Third'!A1*2+Here") << type;
        const TXLSPageSetup& area = back.Worksheets().Item(1)->PageSetup();
        EXPECT_EQ(area.printAreaFirstRow, 1) << type;
        EXPECT_EQ(area.printAreaLastColumn, 3) << type;
        EXPECT_EQ(IXLSPageSetup(other.PageSetup()).PrintTitleRows(), "$1:$2") << type;
        EXPECT_EQ(IXLSPageSetup(other.PageSetup()).PrintTitleColumns(), "$A:$B") << type;
    }
}

// Name tokens count every NAME record of the file, built-in ones included.
TEST(Reader, NameTokensCountBuiltInNames)
{
    const std::vector<std::pair<std::uint16_t, std::string>> records = {
        {0x0809, globals8},
        {0x0085, "0000 0000 0000 01 00 41"},
        {0x0018, "2000 00 01 0b00 0000 0100 00000000 00 06 3b 0000 0000 0000 0000 0000"}, // print area
        {0x0018, "0000 00 04 0900 0000 0000 00000000 00 52617465 1f 000000000000d03f"},   // Rate
        {0x000A, ""},
        {0x0809, sheet8},
        {0x0006, FormulaRecord("0000 0000", "000000000000d03f", "0500 43 0200 0000")}, // =Rate
        {0x000A, ""}};
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(Read(book, Stream(records), version), xlsOK);
    EXPECT_EQ(FormulaText(book, 0, 0), "Rate");
}

// A chart sheet keeps its sub-stream, BOF first, CONTINUE records as records of their own; a chart
// embedded in a sheet without a chart shape is dropped and the sheet's records after it are read.
TEST(Reader, ChartSubStreamsAreKept)
{
    const std::string chartBof = "0006 2000 0000 0000 0000 0000 0006 0000";
    const std::vector<std::pair<std::uint16_t, std::string>> records = {
        {0x0809, globals8},
        {0x0085, "0000 0000 0002 01 00 43"},
        {0x0085, "0000 0000 0000 01 00 53"},
        {0x000A, ""},
        {0x0809, chartBof},
        {0x1002, "0000 0000 0000 0000"},
        {0x0012, "0100"}, // kept, not a protection of the sheet
        {0x003C, "0102"},
        {0x000A, ""},
        {0x0809, sheet8},
        {0x0809, chartBof},
        {0x1002, "0000 0000 0000 0000"},
        {0x000A, ""},
        {0x0203, "0000 0000 0f00 0000000000001440"},
        {0x000A, ""}};
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(Read(book, Stream(records), version), xlsOK);
    ASSERT_EQ(book.Worksheets().Count(), 2);
    const TXLSCustomChart* chart = book.Worksheets().Item(1)->Chart();
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->Count(), 4);
    EXPECT_EQ(chart->Item(0).id, 0x0809);
    EXPECT_EQ(chart->Item(2).id, 0x0012);
    EXPECT_EQ(chart->Item(3).id, 0x003C);
    EXPECT_FALSE(book.Worksheets().Item(1)->Protection().IsProtected());
    EXPECT_FALSE(book.Worksheets().Item(2)->Chart());
    EXPECT_EQ(book.Worksheets().Item(2)->GetValue(0, 0).asDouble(), 5);
    // saved and read again, the chart sheet is one still
    std::vector<std::uint8_t> saved;
    ASSERT_GT(book.SaveToStreamType(saved, xlsSaveBiff8), 0);
    TXLSWorkbook again;
    ASSERT_EQ(Read(again, saved, version), xlsOK);
    ASSERT_TRUE(again.Worksheets().Item(1)->Chart());
    EXPECT_EQ(again.Worksheets().Item(1)->Chart()->Count(), 4);
}

// FONT records of the given heights (BIFF8, Arial) and 16 XFs of font 0.
std::vector<std::pair<std::uint16_t, std::string>> FontsAndXFs(const std::vector<int>& heights)
{
    std::vector<std::pair<std::uint16_t, std::string>> records;
    for (int h : heights)
        records.push_back({0x0031, ToHex({std::uint8_t(h), std::uint8_t(h >> 8)}) +
                                       " 0000 ff7f 9001 0000 00 00 00 00 05 00 417269616c"});
    records.insert(records.end(), 16, {0x00E0, "0000 0000 f5ff 2000 0000 0000 0000 0000 0000 0000"});
    return records;
}

// The heights of a saved stream's FONT records, and those of the fonts its chart records name.
std::vector<int> FontHeights(const BiffStream& s)
{
    std::vector<int> heights;
    for (const BiffRecord& r : s.records)
        if (r.id == 0x0031)
            heights.push_back(r.u16(0));
    return heights;
}

std::vector<int> ChartFontHeights(const BiffStream& s)
{
    const std::vector<int> table = FontHeights(s);
    std::vector<int> heights;
    for (const BiffRecord& r : s.records) {
        if (r.id != 0x1026 && r.id != 0x1060)
            continue;
        const int number = r.u16(r.id == 0x1026 ? 0 : 8);
        const int at = number < 4 ? number : number - 1;
        heights.push_back(number != 4 && at < int(table.size()) ? table[std::size_t(at)] : -1);
    }
    return heights;
}

// Every font of a file is written back in its place, and a font only a chart names is kept too,
// so the chart's font numbers still name its fonts; a save of that save writes the same table.
TEST(Reader, FontsChartsNameAreKept)
{
    struct Case {
        const char* what;
        std::vector<int> heights;
        std::vector<std::string> chartFonts; // FONTX and FBI records
        std::vector<int> chartHeights;
    };
    const Case cases[] = {
        {"seven fonts, the last three a chart's",
         {200, 200, 200, 200, 320, 140, 180},
         {"0600", "0700", "1027 4a1d c800 0100 0500"},
         {140, 180, 320}},
        {"five fonts, the fifth a chart's", {200, 200, 200, 200, 240}, {"0500"}, {240}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::uint16_t, std::string>> records = {{0x0809, globals8}};
        const auto tables = FontsAndXFs(c.heights);
        records.insert(records.end(), tables.begin(), tables.end());
        records.insert(records.end(), {{0x0085, "0000 0000 0002 01 00 43"},
                                       {0x000A, ""},
                                       {0x0809, "0006 2000 0000 0000 0000 0000 0006 0000"}});
        for (const std::string& font : c.chartFonts)
            records.push_back({font.size() > 4 ? 0x1060 : 0x1026, font});
        records.push_back({0x000A, ""});
        TXLSWorkbook book;
        BiffVersion version{};
        ASSERT_EQ(Read(book, Stream(records), version), xlsOK) << c.what;
        int result = 0;
        const BiffStream first = SaveAndRead(book, xlsSaveBiff8, &result);
        ASSERT_EQ(result, 1) << c.what;
        EXPECT_EQ(FontHeights(first), c.heights) << c.what;
        EXPECT_EQ(ChartFontHeights(first), c.chartHeights) << c.what;

        TXLSWorkbook again;
        ASSERT_EQ(Read(again, first.bytes, version), xlsOK) << c.what;
        const BiffStream second = SaveAndRead(again, xlsSaveBiff8, &result);
        EXPECT_EQ(FontHeights(second), c.heights) << c.what;
        EXPECT_EQ(ChartFontHeights(second), c.chartHeights) << c.what;
    }
}

// The drawing data of a sheet may go on in a CONTINUE record right after the EOF of a chart in it:
// the next chart's shape is in there, and both charts are read and saved.
TEST(Reader, DrawingDataAfterAChartsEndIsRead)
{
    // two controls whose OBJ records say chart
    std::vector<DrawingRecord> shapes = HostControlRecords(2);
    ASSERT_EQ(shapes.size(), 4u);
    shapes[1].data[4] = shapes[3].data[4] = 5;
    const std::string chartBof = "0006 2000 0000 0000 0000 0000 0006 0000";
    const std::vector<std::pair<std::uint16_t, std::string>> records = {
        {0x0809, globals8},
        {0x0085, "0000 0000 0000 01 00 53"},
        {0x000A, ""},
        {0x0809, sheet8},
        {0x00EC, ToHex(shapes[0].data)},
        {0x005D, ToHex(shapes[1].data)},
        {0x0809, chartBof},
        {0x1002, "0000 0000 0000 0000 0000 0100 0000 0100"},
        {0x000A, ""},
        {0x003C, ToHex(shapes[2].data)},
        {0x005D, ToHex(shapes[3].data)},
        {0x0809, chartBof},
        {0x1002, "0000 0000 0000 0000 0000 0200 0000 0200"},
        {0x000A, ""},
        {0x0203, "0000 0000 0f00 0000000000001440"},
        {0x000A, ""}};
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(Read(book, Stream(records), version), xlsOK);
    auto charts = [](TXLSWorkbook& wb) {
        std::vector<std::string> found;
        TMsoDrawing* drawing = wb.Worksheets().Item(1)->DrawingIfAny();
        for (int i = 0; drawing && i < drawing->ShapeCount(); ++i)
            if (drawing->Shape(i)->Kind() == TMsoShapeKind::Chart) {
                const auto& chart = static_cast<TMSOShapeChart&>(*drawing->Shape(i)).chart;
                found.push_back(chart && chart->Count() == 2 ? ToHex(chart->Item(1).body->Bytes()) : "none");
            }
        return found;
    };
    const std::vector<std::string> expected = {"00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00",
                                               "00 00 00 00 00 00 00 00 00 00 02 00 00 00 02 00"};
    EXPECT_EQ(charts(book), expected);
    EXPECT_EQ(book.Worksheets().Item(1)->GetValue(0, 0).asDouble(), 5);
    TXLSWorkbook back;
    ASSERT_TRUE(SavedAndRead(book, xlsSaveBiff8, back));
    EXPECT_EQ(charts(back), expected);
}

// A shape is known by its OBJ record whatever its shape type: gnumeric gives its charts a type of
// its own. Such a chart is read with its chart, saved as a host control, and read back; a shape of
// another type that is nothing kept (a rectangle, or a shape without an OBJ) is passed over and the
// shapes after it are read.
TEST(Reader, ShapesOfOtherTypesAreKnownByTheirObj)
{
    struct Case {
        const char* what;
        std::uint16_t firstType; // the first shape's Sp version and instance word
        int firstObject;         // its OBJ's object type; 0: no OBJ
        std::vector<std::string> charts;
    };
    const std::string first = "00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00";
    const std::string second = "00 00 00 00 00 00 00 00 00 00 02 00 00 00 02 00";
    const Case cases[] = {
        {"gnumeric's chart", 0x0922, 5, {first, second}},
        {"a rectangle", 0x0012, 2, {second}},
        {"a shape without OBJ", 0x0012, 0, {second}},
    };
    const std::string chartBof = "0006 2000 0000 0000 0000 0000 0006 0000";
    for (const Case& c : cases) {
        std::vector<DrawingRecord> shapes = HostControlRecords(2);
        ASSERT_EQ(shapes.size(), 4u);
        const std::size_t sp = 80 + 8; // the first shape's Sp instance, after the drawing's headers
        shapes[0].data[sp] = static_cast<std::uint8_t>(c.firstType);
        shapes[0].data[sp + 1] = static_cast<std::uint8_t>(c.firstType >> 8);
        shapes[1].data[4] = static_cast<std::uint8_t>(c.firstObject);
        shapes[3].data[4] = 5;
        std::vector<std::pair<std::uint16_t, std::string>> records = {{0x0809, globals8},
                                                                      {0x0085, "0000 0000 0000 01 00 53"},
                                                                      {0x000A, ""},
                                                                      {0x0809, sheet8},
                                                                      {0x00EC, ToHex(shapes[0].data)}};
        if (c.firstObject != 0)
            records.push_back({0x005D, ToHex(shapes[1].data)});
        if (c.firstObject == 5) {
            records.push_back({0x0809, chartBof});
            records.push_back({0x1002, "0000 0000 0000 0000 0000 0100 0000 0100"});
            records.push_back({0x000A, ""});
        }
        records.insert(records.end(), {{0x00EC, ToHex(shapes[2].data)},
                                       {0x005D, ToHex(shapes[3].data)},
                                       {0x0809, chartBof},
                                       {0x1002, "0000 0000 0000 0000 0000 0200 0000 0200"},
                                       {0x000A, ""},
                                       {0x000A, ""}});
        TXLSWorkbook book;
        BiffVersion version{};
        ASSERT_EQ(Read(book, Stream(records), version), xlsOK) << c.what;
        // the charts' dimensions, and whether every shape is written as a host control
        auto charts = [](TXLSWorkbook& wb, bool& hostControls) {
            std::vector<std::string> found;
            hostControls = true;
            TMsoDrawing* drawing = wb.Worksheets().Item(1)->DrawingIfAny();
            for (int i = 0; drawing && i < drawing->ShapeCount(); ++i) {
                hostControls = hostControls && drawing->Shape(i)->Sp().shapeType == msoShapeHostControl;
                if (drawing->Shape(i)->Kind() == TMsoShapeKind::Chart) {
                    const auto& chart = static_cast<TMSOShapeChart&>(*drawing->Shape(i)).chart;
                    found.push_back(chart && chart->Count() == 2 ? ToHex(chart->Item(1).body->Bytes())
                                                                 : "none");
                }
            }
            return found;
        };
        bool hostControls = false;
        EXPECT_EQ(charts(book, hostControls), c.charts) << c.what;
        TXLSWorkbook back;
        ASSERT_TRUE(SavedAndRead(book, xlsSaveBiff8, back)) << c.what;
        EXPECT_EQ(charts(back, hostControls), c.charts) << c.what;
        EXPECT_TRUE(hostControls) << c.what;
    }
}

// The sheets a file selects (WINDOW2) and its active sheet (WINDOW1) are read as they are; a sheet
// inserted at the front is neither, and the save says so: one WINDOW1 count of the selected sheets,
// each sheet's WINDOW2 flag, the active sheet among the selected, and a second save the same.
TEST(Reader, SelectedSheetsAreReadAsTheFileSaysAndKeptOverASheetInsert)
{
    struct Case {
        const char* what;
        std::vector<int> selected; // WINDOW2 selected flag of sheets A, B, C
        int active;                // WINDOW1 active sheet index
        std::vector<int> read;     // the sheets selected when read
        std::vector<int> saved;    // WINDOW2 selected flags after a sheet is inserted at the front
    };
    const Case cases[] = {
        {"the second sheet alone", {0, 1, 0}, 1, {0, 1, 0}, {0, 0, 1, 0}},
        {"the first sheet alone", {1, 0, 0}, 0, {1, 0, 0}, {0, 1, 0, 0}},
        {"two sheets grouped", {0, 1, 1}, 2, {0, 1, 1}, {0, 0, 1, 1}},
        {"no sheet flagged: the active one", {0, 0, 0}, 2, {0, 0, 1}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        char window1[64];
        std::snprintf(window1, sizeof window1, "0000 0000 3c25 7215 3800 %02x00 0000 0100 5802", c.active);
        std::vector<std::pair<std::uint16_t, std::string>> records = {{0x0809, globals8}, {0x003D, window1}};
        for (const char* name : {"41", "42", "43"})
            records.push_back({0x0085, std::string("0000 0000 0000 01 00 ") + name});
        records.push_back({0x000A, ""});
        for (int flag : c.selected) {
            records.push_back({0x0809, sheet8});
            records.push_back({0x023E, flag ? "b606 0000 0000 4000 0000 0000 0000 00000000"
                                            : "b600 0000 0000 4000 0000 0000 0000 00000000"});
            records.push_back({0x000A, ""});
        }
        TXLSWorkbook book;
        BiffVersion version{};
        ASSERT_EQ(Read(book, Stream(records), version), xlsOK) << c.what;
        IXLSWorkSheets& sheets = book.Worksheets();
        std::vector<int> read;
        for (int i = 1; i <= sheets.Count(); ++i)
            read.push_back(sheets.Item(i)->Selected());
        EXPECT_EQ(read, c.read) << c.what;
        EXPECT_EQ(sheets.ActiveSheet(), sheets.Item(c.active + 1)) << c.what;

        ASSERT_NE(sheets.Insert(1), nullptr);
        int result = 0;
        const BiffStream first = SaveAndRead(book, xlsSaveBiff8, &result);
        ASSERT_EQ(result, xlsOK) << c.what;
        const int w1 = first.Find(0x003D);
        ASSERT_GE(w1, 0);
        EXPECT_EQ(first.records[w1].u16(10), c.active + 1) << c.what << ": the active sheet moved up";
        std::vector<int> saved;
        for (int at = first.Find(0x023E); at >= 0; at = first.Find(0x023E, at + 1))
            saved.push_back(first.records[at].u16(0) >> 9 & 1);
        EXPECT_EQ(saved, c.saved) << c.what;
        EXPECT_EQ(first.records[w1].u16(14), std::count(saved.begin(), saved.end(), 1)) << c.what;

        TXLSWorkbook back;
        ASSERT_EQ(Read(back, first.bytes, version), xlsOK) << c.what;
        const BiffStream second = SaveAndRead(back, xlsSaveBiff8, &result);
        EXPECT_TRUE(first.bytes == second.bytes) << c.what << ": a second save differs";
    }
}

// A reference into another workbook (its SUPBOOK names a file and a sheet) reads with that book's
// name, is written back to the same book, and rows inserted into a sheet of this workbook whose id
// equals that book's sheet number leave it alone.
TEST(Reader, ReferencesIntoOtherBooksStayThere)
{
    const std::vector<std::pair<std::uint16_t, std::string>> records = {
        {0x0809, globals8},
        {0x0085, "0000 0000 0000 01 00 41"},
        {0x01AE, "0100 0104"},                          // this workbook, one sheet
        {0x01AE, "0100 0300 00 616263 0300 00 783131"}, // "abc", sheet "x11"
        {0x0017, "0200 0000 0000 0000 0100 0000 0000"},
        {0x000A, ""},
        {0x0809, sheet8},
        {0x0006, FormulaRecord("0000 0000", "0000000000001440", "0700 3a 0100 0400 00c0")}, // [abc]x11!A5
        {0x0006, FormulaRecord("0100 0000", "0000000000001440", "0700 3a 0000 0400 00c0")}, // A!A5
        {0x000A, ""}};
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(Read(book, Stream(records), version), xlsOK);
    EXPECT_EQ(FormulaText(book, 0, 0), "'[abc]x11'!A5");
    EXPECT_EQ(FormulaText(book, 1, 0), "'A'!A5");
    book.Worksheets().Item(1)->Range("A2", "A3")->EntireRow()->Insert(Variant());
    EXPECT_EQ(FormulaText(book, 0, 0), "'[abc]x11'!A5");
    EXPECT_EQ(FormulaText(book, 3, 0), "'A'!A7");
    std::vector<std::uint8_t> saved;
    ASSERT_GT(book.SaveToStreamType(saved, xlsSaveBiff8), 0);
    TXLSWorkbook again;
    ASSERT_EQ(Read(again, saved, version), xlsOK);
    EXPECT_EQ(FormulaText(again, 0, 0), "'[abc]x11'!A5");
    EXPECT_EQ(FormulaText(again, 3, 0), "'A'!A7");
}

// Margins, centring, headings and gridlines, paper and fit, breaks, frozen panes and the
// selection of our own files come back in both versions.
TEST(Reader, PageSetupPanesAndSelectionComeBack)
{
    TXLSWorkbook book;
    IXLSWorksheet& sheet = *book.Worksheets().Add();
    sheet.SetValue(0, 0, Variant(1.0));
    IXLSPageSetup setup(sheet.PageSetup());
    setup.SetLeftMargin(0.5);
    setup.SetTopMargin(1.25);
    setup.SetHeaderMargin(0.2);
    setup.SetCenterHorizontally(true);
    setup.SetPrintHeadings(true);
    setup.SetPrintGridlines(false);
    setup.SetOrientation(2);
    setup.SetPaperSize(9);
    setup.SetFitToPagesWide(Variant(1));
    setup.SetFitToPagesTall(Variant(2));
    setup.SetZoom(Variant(false));
    setup.SetLeftHeader(u"Left");
    setup.SetCenterHeader(u"Mid & more");
    setup.SetRightHeader(u"Right");
    setup.SetCenterFooter(u"Page &P");
    AddPageBreak(sheet.HPageBreaks(), 20);
    AddPageBreak(sheet.VPageBreaks(), 3);
    sheet.FreezePanes(2, 1, 1, 2);
    sheet.SetSelection(4, 2, 6, 3);
    for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
        TXLSWorkbook back;
        ASSERT_TRUE(SavedAndRead(book, type, back)) << type;
        IXLSWorksheet& s = *back.Worksheets().Item(1);
        IXLSPageSetup read(s.PageSetup());
        EXPECT_EQ(read.LeftMargin(), 0.5) << type;
        EXPECT_EQ(read.TopMargin(), 1.25) << type;
        EXPECT_EQ(read.HeaderMargin(), 0.2) << type;
        EXPECT_TRUE(read.CenterHorizontally()) << type;
        EXPECT_FALSE(read.CenterVertically()) << type;
        EXPECT_TRUE(read.PrintHeadings()) << type;
        EXPECT_FALSE(read.PrintGridlines()) << type;
        EXPECT_EQ(read.Orientation(), 2) << type;
        EXPECT_EQ(read.PaperSize(), 9) << type;
        EXPECT_EQ(read.FitToPagesTall().asDouble(), 2) << type;
        EXPECT_EQ(s.PageSetup().fitMode, 1) << type;
        EXPECT_EQ(WideToUtf8(read.LeftHeader() + u"|" + read.CenterHeader() + u"|" + read.RightHeader()),
                  "Left|Mid & more|Right")
            << type;
        EXPECT_EQ(WideToUtf8(read.CenterFooter()), "Page &P") << type;
        EXPECT_EQ(s.HPageBreaks(), std::vector<int>{20}) << type;
        EXPECT_EQ(s.VPageBreaks(), std::vector<int>{3}) << type;
        ASSERT_TRUE(s.Panes()) << type;
        EXPECT_TRUE(s.Frozen()) << type;
        EXPECT_EQ(s.Panes()->vertical, 2) << type;
        EXPECT_EQ(s.Panes()->horizontal, 1) << type;
        EXPECT_EQ(s.SelectionFirstRow(), 4) << type;
        EXPECT_EQ(s.SelectionLastColumn(), 3) << type;
    }
}

// Header texts cut into left, centre and right sections; "&&" is an ampersand, not a code.
TEST(Reader, HeaderSections)
{
    const struct {
        const char* text;
        const char* sections;
    } cases[] = {
        {"&LOne&CTwo&RThree", "One|Two|Three"},
        {"&RRight only", "||Right only"},
        {"Plain", "|Plain|"},
        {"&LA&&RB", "A&&RB||"},
        {"&CMid&LLeft", "Left|Mid|"},
        {"", "||"},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        // BIFF8 text: 16-bit count, option byte 0, 8-bit characters
        const std::uint8_t head[] = {std::uint8_t(text.size()), 0, 0};
        const std::string body = std::string(head, head + 3) + text;
        auto file =
            Stream({{0x0809, globals8}, {0x0085, "0000 0000 0000 01 00 41"}, {0x000A, ""}, {0x0809, sheet8}});
        AppendRecord(file, 0x0014, std::vector<std::uint8_t>(body.begin(), body.end()));
        AppendRecord(file, 0x000A, {});
        TXLSWorkbook book;
        BiffVersion version{};
        ASSERT_EQ(Read(book, file, version), xlsOK);
        IXLSPageSetup setup(book.Worksheets().Item(1)->PageSetup());
        EXPECT_EQ(WideToUtf8(setup.LeftHeader() + u"|" + setup.CenterHeader() + u"|" + setup.RightHeader()),
                  c.sections)
            << c.text;
    }
}

// Notes of our own files come back in both versions, also one longer than a BIFF5 NOTE record holds;
// a BIFF5 text goes on in NOTE records of row 0xFFFF.
TEST(Reader, NotesComeBack)
{
    TXLSWorkbook book;
    IXLSWorksheet& sheet = *book.Worksheets().Add();
    sheet.SetValue(0, 0, Variant(1.0));
    sheet.Drawing()->Comments().FindOrAdd(0, 0)->SetText(u"First");
    sheet.Drawing()->Comments().FindOrAdd(4, 2)->SetText(std::u16string(2000, u'n'));
    std::u16string longText;
    for (int i = 0; i < 3000; ++i)
        longText += char16_t(u'a' + i % 26);
    sheet.Drawing()->Comments().FindOrAdd(6, 1)->SetText(longText);
    for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
        TXLSWorkbook back;
        ASSERT_TRUE(SavedAndRead(book, type, back)) << type;
        TXLSComments& notes = back.Worksheets().Item(1)->Drawing()->Comments();
        ASSERT_EQ(notes.Count(), 3) << type;
        ASSERT_TRUE(notes.Find(0, 0) && notes.Find(4, 2) && notes.Find(6, 1)) << type;
        EXPECT_EQ(WideToUtf8(notes.Find(0, 0)->GetText()), "First") << type;
        EXPECT_EQ(notes.Find(4, 2)->GetText().size(), 2000u) << type;
        EXPECT_TRUE(notes.Find(6, 1)->GetText() == longText) << type;
    }
    TXLSWorkbook biff5;
    BiffVersion version{};
    ASSERT_EQ(Read(biff5,
                   Stream({{0x0809, "0005 0500 0000 0000"},
                           {0x0085, "0000 0000 0000 01 41"},
                           {0x000A, ""},
                           {0x0809, "0005 1000 0000 0000"},
                           {0x001C, "0100 0200 0500 616263"}, // five characters, three here
                           {0x001C, "ffff 0000 0200 6465"},
                           {0x001C, "0000 0000 0200 6667"},
                           {0x001C, "ffff 0000 0200 6869"}, // nothing left to continue
                           {0x000A, ""}}),
                   version),
              xlsOK);
    TXLSComments& read = biff5.Worksheets().Item(1)->Drawing()->Comments();
    ASSERT_TRUE(read.Find(1, 2) && read.Find(0, 0));
    EXPECT_EQ(WideToUtf8(read.Find(1, 2)->GetText()), "abcde");
    EXPECT_EQ(WideToUtf8(read.Find(0, 0)->GetText()), "fg");
}

// Drawing records that make no sense lose the drawing, never the cells after them.
TEST(Reader, DamagedDrawingsLeaveTheCells)
{
    const std::vector<std::pair<std::uint16_t, std::string>> records = {
        {0x0809, globals8},
        {0x00EB, "0f00 00f0 ffff ff7f 0000"},
        {0x0085, "0000 0000 0000 01 00 41"},
        {0x000A, ""},
        {0x0809, sheet8},
        {0x00EC, "0f00 02f0 ffff 0000 1000 08f0 0800 0000"},
        {0x005D, "1500 1200 1900 0100 0000"},
        {0x01B6, "1202 0000 0000 0000 0000 0a00"},
        {0x001C, "0000 0000 0000 0100 0000"},
        {0x0203, "0300 0100 0f00 0000000000001440"},
        {0x000A, ""}};
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(Read(book, Stream(records), version), xlsOK);
    EXPECT_EQ(book.Worksheets().Item(1)->GetValue(3, 1).asDouble(), 5);
}

// An autofilter's range and a column's condition of our own files come back in both versions.
TEST(Reader, AutofilterComesBack)
{
    TXLSWorkbook book;
    book.Worksheets().Add();
    IXLSWorksheet& sheet = *book.Worksheets().Add();
    sheet.SetValue(1, 1, Variant(u"'head"));
    TXLSAutofilter& filter = sheet.Parts().Autofilter();
    filter.SetRange(2, 2, 4, 30);
    filter.Item(1)->first = std::make_unique<TXLSAutofilterDOPER>();
    filter.Item(1)->first->type = 4;
    filter.Item(1)->first->op = 2;
    filter.Item(1)->first->value = Variant(7.5);
    for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
        TXLSWorkbook back;
        ASSERT_TRUE(SavedAndRead(book, type, back)) << type;
        EXPECT_FALSE(back.Worksheets().Item(1)->Parts().HasAutofilter()) << type;
        const TXLSAutofilter& read = back.Worksheets().Item(2)->Parts().Autofilter();
        ASSERT_TRUE(read.IsActive()) << type;
        EXPECT_EQ(read.FirstRow(), 2);
        EXPECT_EQ(read.LastRow(), 30);
        EXPECT_EQ(read.FirstColumn(), 2);
        EXPECT_EQ(read.LastColumn(), 4);
        ASSERT_TRUE(read.Item(1) && read.Item(1)->first) << type;
        EXPECT_EQ(read.Item(1)->first->value.asDouble(), 7.5) << type;
        EXPECT_FALSE(read.Item(0)->HasCondition()) << type;
        // the filter range read is written once, from the filter
        const BiffStream again = SaveAndRead(back, type);
        int filterNames = 0;
        for (const BiffRecord& r : again.records)
            filterNames += r.id == rid::NAME && r.data.at(type == xlsSaveBiff5 ? 14 : 15) == 0x0D;
        EXPECT_EQ(filterNames, 1) << type;
    }
}

// Merged areas: a whole sheet merges; areas past one sheet's worth in all (repeated or overlapping
// areas of a damaged file) are passed over, so a small record cannot cost unbounded time and memory.
TEST(Reader, MergedAreasAreBoundedByOneSheetsWorth)
{
    std::string areas = "e803"; // 1000 areas, each the whole sheet
    for (int i = 0; i < 1000; ++i)
        areas += " 0000 ffff 0000 ff00";
    const std::vector<std::pair<std::uint16_t, std::string>> records = {
        {0x0809, globals8},
        {0x0085, "0000 0000 0000 01 00 41"},
        {0x0085, "0000 0000 0000 01 00 42"},
        {0x000A, ""},
        {0x0809, sheet8},
        {0x00E5, areas},
        {0x000A, ""},
        {0x0809, sheet8},
        {0x00E5, "0200 0000 0100 0000 0100 0300 0300 0000 0000"},
        {0x000A, ""}};
    TXLSWorkbook book;
    BiffVersion version{};
    ASSERT_EQ(Read(book, Stream(records), version), xlsOK);
    const TXLSMergeArea* whole = book.Worksheets().Item(1)->CellHeap().MergeMasterOf(70, 70);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->MergeRows, 65536);
    EXPECT_EQ(whole->MergeColumns, 256);
    // the sheet's worth is spent: the second sheet's areas are passed over
    EXPECT_EQ(book.Worksheets().Item(2)->CellHeap().MergeMasterOf(0, 0), nullptr);
}

TEST(Reader, DamagedStreamsEndWithAFailureNotACrash)
{
    // Bodies cut short inside fields, a LABELSST past the strings, a MULRK of odd length.
    const std::vector<std::pair<std::uint16_t, std::string>> records = {
        {0x0809, globals8},
        {0x0085, "0000 0000 0000 ff 00 41"},
        {0x00E0, "0000"},
        {0x0031, "c800"},
        {0x00FC, "0500 0000 0500 0000 0300 00 616263"},
        {0x000A, ""},
        {0x0809, sheet8},
        {0x00FD, "0000 0000 0f00 ff000000"},
        {0x00BD, "0000 0000 0f00 00"},
        {0x0203, "0000"},
        {0x00E5, "ff00 0000 0100"},
        {0x000A, ""}};
    TXLSWorkbook book;
    BiffVersion version{};
    const int r = Read(book, Stream(records), version);
    EXPECT_TRUE(r == xlsOK || r == xlsFail) << r;
}

std::string ValueText(const Variant& v)
{
    if (v.type() == Variant::Type::String)
        return WideToUtf8(v.asString());
    std::ostringstream out;
    out << v.asDouble();
    return out.str();
}

// Indexes and lengths a file gives are checked against what it holds. A cell whose XF, font, format
// or shared string is missing keeps its value, its look-ups stay inside their tables, and it saves
// with the default XF and font in place of missing ones; a record running past the end of the stream
// fails the read.
TEST(Reader, IndexesAndLengthsPastTheirTablesAreChecked)
{
    // One font and XFs 0-15 as a writer sets them down, so that each case damages one thing.
    std::vector<std::pair<std::uint16_t, std::string>> tables = {
        {0x0031, "c800 0000 ff7f 9001 0000 00 00 00 00 05 00 417269616c"}};
    tables.insert(tables.end(), 16, {0x00E0, "0000 0000 f5ff 2000 0000 0000 0000 0000 0000 0000"});
    const std::string sheetA = "0000 0000 0000 01 00 41";
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint16_t, std::string>> globals, cells;
        std::string boundSheet;
        const char* a1; // A1's text
        int a1SavedXF;  // A1's XF after a save and a read
    };
    const Case cases[] = {
        {"an XF index past the table", {}, {{0x0203, "0000 0000 e703 000000000000f83f"}}, sheetA, "1.5", 15},
        {"a font and a format past their tables",
         {{0x00E0, "6300 e703 0100 20 00 00 fc 00000000 00000000 0000"}}, // XF 16: font 99, format 999
         {{0x0203, "0000 0000 1000 000000000000f83f"}},
         sheetA,
         "1.5",
         16},
        {"an SST counting more strings than it holds",
         {{0x00FC, "e8030000 e8030000 0100 00 41"}},
         {{0x00FD, "0000 0000 0f00 00000000"}, {0x00FD, "0100 0000 0f00 f4010000"}}, // string 0, string 500
         sheetA,
         "A",
         15},
        {"a sheet offset past the stream",
         {},
         {{0x0203, "0000 0000 0f00 000000000000f83f"}},
         "ffff ffff 0000 01 00 41",
         "1.5",
         15},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::uint16_t, std::string>> records = {{0x0809, globals8}};
        records.insert(records.end(), tables.begin(), tables.end());
        records.insert(records.end(), c.globals.begin(), c.globals.end());
        records.insert(records.end(), {{0x0085, c.boundSheet}, {0x000A, ""}, {0x0809, sheet8}});
        records.insert(records.end(), c.cells.begin(), c.cells.end());
        records.push_back({0x000A, ""});
        TXLSWorkbook book;
        BiffVersion version{};
        ASSERT_EQ(Read(book, Stream(records), version), xlsOK) << c.what;
        IXLSWorksheet& sheet = *book.Worksheets().Item(1);
        EXPECT_EQ(ValueText(sheet.GetValue(0, 0)), c.a1) << c.what;
        const std::int32_t xf = sheet.GetCellXF(0, 0);
        EXPECT_FALSE(book.XFList().GetFontBold(xf)) << c.what;
        EXPECT_FALSE(book.XFList().IsDateTimeXF(xf)) << c.what;
        TXLSWorkbook back;
        ASSERT_TRUE(SavedAndRead(book, xlsSaveBiff8, back)) << c.what;
        IXLSWorksheet& saved = *back.Worksheets().Item(1);
        EXPECT_EQ(ValueText(saved.GetValue(0, 0)), c.a1) << c.what;
        EXPECT_EQ(saved.GetCellXF(0, 0), c.a1SavedXF) << c.what;
        EXPECT_EQ(back.XFList().GetFontIndex(c.a1SavedXF), 0) << c.what;
    }

    // the last record's length runs past the end of the stream, by a little and by a lot
    const std::vector<std::uint8_t> whole =
        Stream({{0x0809, globals8}, {0x0085, sheetA}, {0x000A, ""}, {0x0809, sheet8}});
    std::vector<std::uint8_t> cut = whole;
    AppendRecord(cut, 0x0203, HexBytes("0000 0000 0f00 000000000000f83f"));
    cut.resize(cut.size() - 6);
    std::vector<std::uint8_t> longer = whole;
    longer.insert(longer.end(), {0x0a, 0x00, 0xff, 0xff, 1, 2});
    for (const auto& file : {cut, longer}) {
        TXLSWorkbook book;
        BiffVersion version{};
        EXPECT_EQ(Read(book, file, version), xlsFail);
    }
}

} // namespace

// A workbook read and saved unchanged keeps the results its file gave the formulas, even where the
// calculator would give another; after a change they are calculated again.
TEST(Reader, ResultsReadHoldUntilTheWorkbookChanges)
{
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    sheet->SetValue(0, 0, 1);
    sheet->SetValue(0, 1, u"=A1*2");
    std::vector<std::uint8_t> file;
    ASSERT_EQ(book.SaveToStreamType(file, xlsSaveBiff8), 1);
    // The FORMULA of B1 (row 0, column 1) gets the result 99 in place of 2.
    const std::uint8_t head[] = {0x06, 0x00};
    const std::uint8_t cell[] = {0x00, 0x00, 0x01, 0x00};
    std::size_t at = 0;
    for (; at + 18 < file.size(); ++at)
        if (std::equal(head, head + 2, &file[at]) && std::equal(cell, cell + 4, &file[at + 4]))
            break;
    ASSERT_LT(at + 18, file.size());
    const double patched = 99;
    std::memcpy(&file[at + 10], &patched, 8);

    auto savedResult = [](TXLSWorkbook& from) {
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(from.SaveToStreamType(bytes, xlsSaveBiff8), 1);
        TXLSWorkbook again;
        BiffVersion version = BiffVersion::Biff8;
        EXPECT_EQ(Read(again, bytes, version), xlsOK);
        const TXLSCompiledFormula* f = again.Worksheets().Item(1)->GetCellFormula(0, 1);
        return f ? f->lastValue.asDouble() : -1.0;
    };
    TXLSWorkbook read;
    BiffVersion version = BiffVersion::Biff8;
    ASSERT_EQ(Read(read, file, version), xlsOK);
    EXPECT_EQ(savedResult(read), 99);
    read.Worksheets().Item(1)->SetValue(0, 0, 5);
    EXPECT_EQ(savedResult(read), 10);
}
