// Workbooks that call macro and add-in functions through defined names (a NAME with the function
// bits and no formula; tName, its arguments, tFuncVar 255), made of hand-written records in both
// versions, read and saved again: the names and the calls are kept, and a formula that cannot be
// written again leaves its cached value in the cell. xlrd judges the saved files.
#include "../BiffRecords.h"
#include "../ExternalTools.h"
#include "../HexBytes.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

namespace {

using externaltools::Quote;
using externaltools::Shell;

using Records = std::vector<std::pair<std::uint16_t, std::string>>;

// A compound file whose workbook stream holds the records; the BOUNDSHEET of the one sheet
// gets the position of the sheet's BOF.
void WriteBook(const std::filesystem::path& file, bool biff8, const Records& records)
{
    std::vector<std::uint8_t> bytes;
    std::size_t boundSheet = 0;
    for (const auto& [id, hex] : records) {
        if (id == rid::BOUNDSHEET)
            boundSheet = bytes.size() + 4;
        else if (id == rid::BOF && boundSheet > 0)
            for (int i = 0; i < 4; ++i)
                bytes[boundSheet + i] = std::uint8_t(bytes.size() >> 8 * i);
        const std::vector<std::uint8_t> body = HexBytes(hex);
        for (std::size_t v : {std::size_t(id), body.size()}) {
            bytes.push_back(std::uint8_t(v));
            bytes.push_back(std::uint8_t(v >> 8));
        }
        bytes.insert(bytes.end(), body.begin(), body.end());
    }
    xls::cfb::Storage root;
    xls::cfb::Stream stream;
    ASSERT_EQ(xls::cfb::createFile(file, root), 1);
    ASSERT_EQ(root.createStream(biff8 ? u"Workbook" : u"Book", stream), 1);
    ASSERT_EQ(stream.write(bytes.data(), bytes.size()), 1);
    stream.release();
    ASSERT_EQ(root.commit(), 1);
}

// Hex of a little-endian 16-bit word and of a double.
std::string Word(int v)
{
    return ToHex({std::uint8_t(v), std::uint8_t(v >> 8)});
}
std::string Number(double v)
{
    std::uint8_t b[8];
    std::memcpy(b, &v, 8);
    return ToHex(std::vector<std::uint8_t>(b, b + 8));
}
// Hex of 8-bit characters.
std::string Chars(const std::string& text)
{
    return ToHex(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The records of one version. Names: 1 the VBA function "Square" (function, macro project,
// command or function macro; function group 14), 2 the VBA macro "COB_To_Clipboard" (macro
// project, command), 3 "Rate" = 0.5. Cells: A1:A4 the numbers 1..4; B1:B4 =Square(An) through
// tName; C1 =Square(A1)*Rate; BIFF8 also C2 =Square(A2) through tNameX of the own workbook, as
// Excel writes it. D1:D4 call a name the file does not have (index 9), with a text, a Boolean,
// an error and a number as their cached values; E1:E2 an array formula that calls it too.
Records Fixture(bool biff8)
{
    const auto cell = [](int row, int column) { return Word(row) + Word(column) + "0f00"; };
    const auto name = [&](int options, const std::string& text, const std::string& tokens) {
        return Word(options) + " 00 " + ToHex({std::uint8_t(text.size())}) +
               Word(int(HexBytes(tokens).size())) +
               (biff8 ? "0000 0000 00000000 00 " : "0000 0000 00000000 ") + Chars(text) + tokens;
    };
    // a 16-bit size word before the tokens
    const auto sized = [](const std::string& tokens) { return Word(int(HexBytes(tokens).size())) + tokens; };
    const auto formula = [&](int row, int column, const std::string& result, const std::string& tokens) {
        return cell(row, column) + result + "0000 00000000" + sized(tokens);
    };
    const auto nameToken = [&](int index) {
        return "23" + Word(index) + (biff8 ? "0000" : "000000000000000000000000");
    };
    const auto ref = [&](int row, int column) {
        return biff8 ? "24" + Word(row) + Word(0xC000 | column)
                     : "24" + Word(0xC000 | row) + ToHex({std::uint8_t(column)});
    };
    const std::string call1 = "42 02 ff00", text = "000000000000ffff";
    const auto string = [&](const std::string& s) {
        return Word(int(s.size())) + (biff8 ? "00" : "") + Chars(s);
    };

    Records r;
    r.push_back({0x0809, biff8 ? "0006 0500 0000 0000 0000 0000 0006 0000" : "0005 0500 0000 0000"});
    r.push_back({0x0042, biff8 ? "b004" : "e404"}); // CODEPAGE 1200, 1252
    // the 15 style formats and the default cell format 15
    for (int xf = 0; xf < 16; ++xf)
        r.push_back(
            {0x00E0, std::string("0000 0000 ") + (xf < 15 ? "f5ff" : "0100") +
                         (biff8 ? " 20 00 00 00 00000000 00000000 c020" : " 2000 c020 00000000 00000000")});
    r.push_back({0x0085, biff8 ? "00000000 0000 06 00 536865657431" : "00000000 0000 06 536865657431"});
    if (biff8) {
        r.push_back({0x01AE, "0100 0104"});           // SUPBOOK: the own workbook
        r.push_back({0x0017, "0100 0000 feff feff"}); // EXTERNSHEET: its names, no sheet
    }
    r.push_back({0x0018, name(0x038E, "Square", "")});
    r.push_back({0x0018, name(0x000C, "COB_To_Clipboard", "")});
    r.push_back({0x0018, name(0x0000, "Rate", "1f" + Number(0.5))});
    r.push_back({0x000A, ""});
    r.push_back({0x0809, biff8 ? "0006 1000 0000 0000 0000 0000 0006 0000" : "0005 1000 0000 0000"});
    for (int row = 0; row < 4; ++row) {
        r.push_back({0x0203, cell(row, 0) + Number(row + 1)});
        r.push_back(
            {0x0006, formula(row, 1, Number((row + 1) * (row + 1)), nameToken(1) + ref(row, 0) + call1)});
    }
    r.push_back({0x0006, formula(0, 2, Number(0.5), nameToken(1) + ref(0, 0) + call1 + nameToken(3) + "05")});
    if (biff8)
        r.push_back({0x0006, formula(1, 2, Number(4), "39 0000 0100 0000" + ref(1, 0) + call1)});
    const std::string missing = nameToken(9) + ref(0, 0) + call1;
    r.push_back({0x0006, formula(0, 3, text, missing)});
    r.push_back({0x0207, string("kept")});
    r.push_back({0x0006, formula(1, 3, "010001000000ffff", missing)}); // TRUE
    r.push_back({0x0006, formula(2, 3, "02002a000000ffff", missing)}); // #N/A
    r.push_back({0x0006, formula(3, 3, Number(7.5), missing)});
    r.push_back({0x0006, formula(0, 4, Number(5), "01" + Word(0) + Word(4))});
    r.push_back({0x0221, Word(0) + Word(1) + "04 04 0000 00000000" + sized(missing)});
    r.push_back({0x0006, formula(1, 4, Number(6), "01" + Word(0) + Word(4))});
    r.push_back({0x000A, ""});
    return r;
}

// What xlrd reads of a file: per cell "A1 TYPE VALUE", then per name
// "NAME macro func group FORMULA-BYTES", the names sorted.
std::string XlrdView(const std::filesystem::path& file)
{
    return Shell(
        "/usr/bin/python3 -c \"import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
        "s = b.sheet_by_index(0)\n"
        "for r in range(s.nrows):\n"
        "    print(' '.join('%s %d %r' % (xlrd.cellname(r, c), s.cell_type(r, c), s.cell_value(r, c))\n"
        "                   for c in range(s.ncols) if s.cell_type(r, c)))\n"
        "for n in sorted(b.name_obj_list, key=lambda n: n.name):\n"
        "    print(n.name, n.macro, n.func, n.funcgroup, len(n.raw_formula))\" " +
        Quote(file));
}

std::string FormulaText(TXLSWorkbook& book, int row, int column)
{
    const TXLSCompiledFormula* formula = book.Worksheets().Item(1)->GetCellFormula(row, column);
    std::u16string text;
    if (!formula || book.Formulas().FormulaText(*formula, row, column, text) != 1)
        return "(none)";
    return WideToUtf8(text);
}

} // namespace

TEST(MacroCalls, NamesAndCallsSurviveAResaveAndOtherFormulasKeepTheirValues)
{
    testsupport::TempDir dir;
    for (bool biff8 : {true, false}) {
        SCOPED_TRACE(biff8 ? "BIFF8" : "BIFF5");
        const std::filesystem::path original = dir / "macros.xls", again = dir / "again.xls";
        ASSERT_NO_FATAL_FAILURE(WriteBook(original, biff8, Fixture(biff8)));
        const std::string view = XlrdView(original);
        TXLSWorkbook book;
        ASSERT_EQ(book.Open(original), xlsOK);
        EXPECT_EQ(FormulaText(book, 3, 1), "Square(A4)");
        const TXLSCustomName* square = book.Formulas().Names().FindByText(u"Square");
        EXPECT_TRUE(square && !square->formula);
        EXPECT_TRUE(book.Formulas().Names().FindByText(u"COB_To_Clipboard"));
        ASSERT_EQ(book.SaveAsType(again, biff8 ? xlsSaveBiff8 : xlsSaveBiff5), xlsOK);

        // xlrd finds every cell and name of the original again
        const std::string c2 = biff8 ? " C2 2 4.0" : "";
        EXPECT_EQ(view, "A1 2 1.0 B1 2 1.0 C1 2 0.5 D1 1 'kept' E1 2 5.0\n"
                        "A2 2 2.0 B2 2 4.0" +
                            c2 +
                            " D2 4 1 E2 2 6.0\n"
                            "A3 2 3.0 B3 2 9.0 D3 5 42\n"
                            "A4 2 4.0 B4 2 16.0 D4 2 7.5\n"
                            "COB_To_Clipboard 1 0 0 0\n"
                            "Rate 0 0 0 9\n"
                            "Square 1 1 14 0\n");
        EXPECT_EQ(XlrdView(again), view);

        // only the calls are formulas (no cell of the array points to a master that is not one),
        // and they read back through the names' new indexes
        std::string formulas;
        for (const BiffRecord& r : SaveAndRead(book, biff8 ? xlsSaveBiff8 : xlsSaveBiff5).records)
            if (r.id == rid::FORMULA || r.id == rid::ARRAY)
                formulas += (r.id == rid::ARRAY ? "array " : "") + std::to_string(r.u16(0)) + "," +
                            std::to_string(r.u16(2)) + " ";
        EXPECT_EQ(formulas, biff8 ? "0,1 0,2 1,1 1,2 2,1 3,1 " : "0,1 0,2 1,1 2,1 3,1 ");
        TXLSWorkbook back;
        ASSERT_EQ(back.Open(again), xlsOK);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(FormulaText(back, row, 1), "Square(A" + std::to_string(row + 1) + ")");
        EXPECT_EQ(FormulaText(back, 0, 2), "Square(A1)*Rate");
        if (biff8) {
            EXPECT_EQ(FormulaText(back, 1, 2), "Square(A2)");
        }
    }
}
