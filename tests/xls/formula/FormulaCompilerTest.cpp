/*
 * Compiles formula texts into BIFF token streams and compares them byte for byte with hex written
 * out by hand, for BIFF5 and BIFF8. A text first goes through CompileFormula, which builds a
 * syntax tree or refuses the text; PrepareWrite then readies the workbook's tables for one
 * version, and BuildTokens turns the tree into tokens or refuses it. Tokens runs these steps in
 * that order and turns the two refusals into different words, so a case also tells where its text
 * was stopped. Further tests look at the tree, the address parser and the function table directly,
 * and push long and deep texts against the limits.
 */
#include "xls/formula/FormulaBook.h"
#include "xls/formula/FormulaParser.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "../HexBytes.h"

#include <gtest/gtest.h>

namespace {

// A workbook with the sheets "Sheet1", "Sheet2" and "My Sheet".
struct Book {
    TXLSWorkbook workbook;
    Book()
    {
        IXLSWorkSheets& sheets = workbook.Worksheets();
        // The order of the sheets matters: the BIFF5 tokens below hold positions counted from 0,
        // so Sheet2 appears as 01 00 and My Sheet as 02 00.
        sheets.Add();
        sheets.Add();
        sheets.Add()->SetName(u"My Sheet");
    }
    TXLSFormulaBook& formulas() { return workbook.Formulas(); }
    // Positions count from 1 here, so sheetId(1) belongs to Sheet1. CompileFormula takes this id,
    // not the position.
    std::int32_t sheetId(int position)
    {
        return static_cast<std::int32_t>(workbook.Worksheets().Item(position)->SheetId());
    }
};

// Widens byte by byte without decoding, so the texts passed in must be plain ASCII; a UTF-8
// sequence would fall apart into several characters.
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// The token stream with its size word as hex; "parse" or "compile" when that step fails.
std::string Tokens(Book& book, const std::string& text, int version, int row = 0, int column = 0)
{
    // The text is compiled as if it stood on Sheet1. A null result means that no tree was built,
    // as for "A0" or "(1".
    auto formula = book.formulas().CompileFormula(Wide(text), book.sheetId(1));
    if (!formula)
        return "parse";
    // Must come before BuildTokens: 3-D tokens carry an index into the reference table, which is
    // made ready here for the version being written.
    book.formulas().PrepareWrite(static_cast<BiffVersion>(version));
    std::vector<std::uint8_t> out;
    // classValue asks for a value as the result, so a lone A1 comes out as token 44, while SUM(A1)
    // holds it as 24, a reference. A text refused here did parse: ROUND(1) has a tree, but one
    // argument too few.
    if (book.formulas().BuildTokens(*formula, static_cast<BiffVersion>(version), row, column, classValue,
                                    out) != 1)
        return "compile";
    return ToHex(out);
}

} // namespace

TEST(FormulaCompiler, TokenStreams)
{
    // version is the number of the BiffVersion value: 1 is BIFF5 and 2 is BIFF8. hex is either the
    // expected stream or one of the two failure words of Tokens.
    struct Case {
        const char* text;
        int version;
        const char* hex;
    };
    // The first two bytes are the size of the rest, low byte first. In BIFF8, A1+B$2 is 0B 00 for
    // 11 bytes: 44, row 0, column word C000 with both parts relative; 44, row 1, column word 4001
    // with just the column relative; then 03 for the addition. BIFF5 moves the same two bits into
    // the row word and keeps the column in one byte, which makes 9 bytes.
    const Case cases[] = {
        {"1", 2, "09 00 1F 00 00 00 00 00 00 F0 3F"},
        {"1", 1, "09 00 1F 00 00 00 00 00 00 F0 3F"},
        // Cells: BIFF8 marks relative parts in the column word, BIFF5 in the row word.
        {"A1+B$2", 2, "0B 00 44 00 00 00 C0 44 01 00 01 40 03"},
        {"A1+B$2", 1, "09 00 44 00 C0 00 44 01 40 01 03"},
        {"$C$3", 2, "05 00 44 02 00 02 00"},
        {"IV65536", 2, "05 00 44 FF FF FF C0"},
        {"PI()", 2, "03 00 41 13 00"},
        {"TRUE()", 2, "03 00 41 22 00"},
        {"true", 2, "02 00 1D 01"},
        {"FALSE", 2, "02 00 1D 00"},
        // IF: a plain variable-count call, its reference result lowered to the value class.
        {"IF(A1;1;2)", 2,
         "1B 00 44 00 00 00 C0 1F 00 00 00 00 00 00 F0 3F 1F 00 00 00 00 00 00 00 40 42 03 01 00"},
        {"CHOOSE(2;A1;B1)", 2, "17 00 1F 00 00 00 00 00 00 00 40 24 00 00 00 C0 24 00 00 01 C0 42 03 64 00"},
        // Areas: SUM takes references, whole rows and whole columns fill the sheet.
        {"SUM(A1:B2)", 2, "0D 00 25 00 00 01 00 00 C0 01 C0 42 01 04 00"},
        {"SUM(A1:B2)", 1, "0B 00 25 00 C0 01 C0 00 01 42 01 04 00"},
        {"B2:A1", 2, "09 00 45 00 00 01 00 00 C0 01 C0"},
        {"1:3", 2, "09 00 45 00 00 02 00 00 C0 FF C0"},
        {"A:C", 2, "09 00 45 00 00 FF FF 00 40 02 40"},
        {"A:C", 1, "07 00 45 00 40 FF 7F 00 02"},
        // A row beyond BIFF5's last row is written as the error form.
        {"A20000", 1, "04 00 4A 00 00 00"},
        {"A20000", 2, "05 00 44 1F 4E 00 C0"},
        // Strings.
        {"\"ab\"", 2, "07 00 17 02 01 61 00 62 00"},
        {"\"ab\"", 1, "04 00 17 02 61 62"},
        {"\"a\"\"b\"", 1, "05 00 17 03 61 22 62"},
        // 3-D references: BIFF8 EXTERNSHEET index - 1; BIFF5 the first sheet's entry (the sheets in
        // their order) and the 0-based sheet positions.
        {"Sheet2!A1", 2, "07 00 5A 00 00 00 00 00 C0"},
        {"Sheet2!A1", 1, "12 00 5A FE FF 00 00 00 00 00 00 00 00 01 00 01 00 00 C0 00"},
        {"Sheet2:Sheet1!A1:B2", 2, "0B 00 5B 00 00 00 00 01 00 00 C0 01 C0"},
        {"Sheet1:Sheet2!A1:B2", 1, "15 00 5B FF FF 00 00 00 00 00 00 00 00 00 00 01 00 00 C0 01 C0 00 01"},
        {"'My Sheet'!A1", 1, "12 00 5A FD FF 00 00 00 00 00 00 00 00 02 00 02 00 00 C0 00"},
        {"'My Sheet'!$B$3", 2, "07 00 5A 00 00 02 00 01 00"},
        // Precedence: "^" groups to the left, comparisons to the right, "-" binds before "^".
        {"2^3^2", 2,
         "1D 00 1F 00 00 00 00 00 00 00 40 1F 00 00 00 00 00 00 08 40 07 1F 00 00 00 00 00 00 00 40 07"},
        {"1=2=3", 2,
         "1D 00 1F 00 00 00 00 00 00 F0 3F 1F 00 00 00 00 00 00 00 40 1F 00 00 00 00 00 00 08 40 0B 0B"},
        {"-2^2", 2, "14 00 1F 00 00 00 00 00 00 00 40 13 1F 00 00 00 00 00 00 00 40 07"},
        {"1&2+3", 2,
         "1D 00 1F 00 00 00 00 00 00 F0 3F 1F 00 00 00 00 00 00 00 40 08 1F 00 00 00 00 00 00 08 40 03"},
        {"1+2*3", 2,
         "1D 00 1F 00 00 00 00 00 00 F0 3F 1F 00 00 00 00 00 00 00 40 1F 00 00 00 00 00 00 08 40 05 03"},
        {"-A1%", 2, "07 00 44 00 00 00 C0 13 14"},
        {"(1)<>2", 2, "14 00 1F 00 00 00 00 00 00 F0 3F 15 1F 00 00 00 00 00 00 00 40 0E"},
        {" 1.5 >= .5", 2, "13 00 1F 00 00 00 00 00 00 F8 3F 1F 00 00 00 00 00 00 E0 3F 0C"},
        {"sum(a1)", 2, "09 00 24 00 00 00 C0 42 01 04 00"},
        {"ROUND(1)", 2, "compile"},
        // An argument left out: tMissArg.
        {"SUM(1;)", 2, "0E 00 1F 00 00 00 00 00 00 F0 3F 16 42 02 04 00"},
        {"ROUND(;2)", 1, "0D 00 16 1F 00 00 00 00 00 00 00 40 41 1B 00"},
        // Texts that are no formula.
        {"IW1", 2, "parse"},
        {"A65537", 2, "parse"},
        {"A0", 2, "parse"},
        {"AAA1", 2, "parse"},
        {"A1:3", 2, "parse"},
        {"1E3", 2, "parse"},
        {"1,5", 2, "parse"},
        {"1.2.3", 2, "parse"},
        {"SUM(A1,B2)", 2, "parse"},
        {"NOSUCH(1)", 2, "parse"},
        {"\"abc", 2, "parse"},
        {"'Sheet1!A1", 2, "parse"},
        {"Sheet9!A1", 2, "parse"},
        {"{1;2}", 2, "parse"},
        // Error constants in any letter case; "#" before anything else starts no token.
        {"#N/A", 2, "02 00 1C 2A"},
        {"#n/a+#DIV/0!", 1, "05 00 1C 2A 1C 07 03"},
        {"IF(A1>0;#NULL!;#value!)", 2,
         "17 00 44 00 00 00 C0 1F 00 00 00 00 00 00 00 00 0D 1C 00 1C 0F 42 03 01 00"},
        {"#FOO!", 2, "parse"},
        {"#N/", 2, "parse"},
        {"", 2, "parse"},
        {"(1", 2, "parse"},
        {"1)", 2, "parse"},
        {"1+", 2, "parse"},
        {"ERROR.TYPE(1)", 2, "parse"},
    };
    // A new book for each case keeps the sheet references of earlier cases out of its EXTERNSHEET
    // table; the BIFF8 cases count on their own reference having index 0.
    for (const Case& c : cases) {
        Book book;
        EXPECT_EQ(Tokens(book, c.text, c.version), c.hex) << c.text << " BIFF" << (c.version == 1 ? 5 : 8);
    }
}

TEST(FormulaCompiler, TreeShapes)
{
    Book book;
    auto f = book.formulas().CompileFormula(u"1+2*3", 0);
    ASSERT_TRUE(f);
    // root refers into the tree that f holds, so its checks have to be done before f takes the
    // next formula.
    const TXLSSyntaxItem& root = *f->Tree();
    // Operands count from 1. The product is the second operand of the sum, because "*" binds
    // tighter than "+".
    EXPECT_EQ(root.Kind(), nodeAdd);
    EXPECT_EQ(root.GetItem(1)->Kind(), nodeNumber);
    EXPECT_EQ(root.GetItem(2)->Kind(), nodeMultiply);

    f = book.formulas().CompileFormula(u"-A1%", 0);
    ASSERT_TRUE(f);
    // The percent sign is applied last, to the negated reference: the same order as the tokens 44,
    // 13, 14 expected above.
    EXPECT_EQ(f->Tree()->Kind(), nodePercent);
    EXPECT_EQ(f->Tree()->GetItem(1)->Kind(), nodeUnaryMinus);
    EXPECT_EQ(f->Tree()->GetItem(1)->GetItem(1)->Kind(), nodeReference);

    f = book.formulas().CompileFormula(u"'My Sheet'!B3", 0);
    ASSERT_TRUE(f);
    // The kind goes by the part after the "!": the single cell B3 gives refCell3D, the area B3:C4
    // further down refArea3D.
    EXPECT_EQ(f->Tree()->Range()->kind, refCell3D);
    f = book.formulas().CompileFormula(u"Sheet1:'My Sheet'!B3:C4", 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Tree()->Range()->kind, refArea3D);
}

TEST(FormulaCompiler, CellAddresses)
{
    // row and column count from 0, so "$b$7" is row 6, column 1. For addressInvalid the other
    // fields are not compared.
    struct Case {
        const char* text;
        int result, row, column;
        bool rowAbsolute, columnAbsolute;
    };
    // A column alone counts as having an absolute row, while a row alone has a relative column
    // unless told otherwise. That agrees with the tokens above: A:C carries 40, the column bit
    // alone, and 1:3 carries C0, both bits. Columns run on after Z, which is 25, so AA is 26.
    const Case cases[] = {
        {"A1", addressCell, 0, 0, false, false},
        {"$b$7", addressCell, 6, 1, true, true},
        {"IV65536", addressCell, 65535, 255, false, false},
        {"AA10", addressCell, 9, 26, false, false},
        {"12", addressRow, 11, 0, false, false},
        {"$12", addressRow, 11, 0, true, false},
        {"$C", addressColumn, 0, 2, true, true},
        {"C", addressColumn, 0, 2, true, false},
        {"C$", addressInvalid, 0, 0, false, false},
        {"IW1", addressInvalid, 0, 0, false, false},
        {"A65537", addressInvalid, 0, 0, false, false},
        {"0", addressInvalid, 0, 0, false, false},
        {"A1B", addressInvalid, 0, 0, false, false},
        {"", addressInvalid, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        // -9 is no valid row or column, so a result that ParseCellAddress failed to set would show
        // up in the comparison.
        std::int32_t row = -9, column = -9;
        bool rowAbs = false, colAbs = false;
        const int r = TXLSSyntax::ParseCellAddress(Wide(c.text), row, column, rowAbs, colAbs);
        EXPECT_EQ(r, c.result) << c.text;
        if (r != addressInvalid && r == c.result) {
            EXPECT_EQ(row, c.row) << c.text;
            EXPECT_EQ(column, c.column) << c.text;
            EXPECT_EQ(rowAbs, c.rowAbsolute) << c.text;
            EXPECT_EQ(colAbs, c.columnAbsolute) << c.text;
        }
    }
}

TEST(FormulaCompiler, ArgumentCountsAndFunctionTable)
{
    Book book;
    const THashFunc& functions = book.formulas().Compiler().Functions();
    EXPECT_EQ(functions.Count(), 234);
    EXPECT_EQ(functions.GetName(4), u"SUM");
    // Function 27 is ROUND, which the token cases write as 41 1B 00 with no count of its own. SUM,
    // number 4, answers -1 since its calls carry their count.
    EXPECT_EQ(functions.GetArgCount(27), 2);
    EXPECT_EQ(functions.GetArgCount(4), -1);
    EXPECT_EQ(functions.GetArgCount(368), -2);
    // The lookup ignores letter case.
    const THashFuncEntry* index = functions.FindByName(u"index");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->ArgClass(1), classReference);
    EXPECT_EQ(index->ArgClass(2), classValue);
    // INDEX takes no ninth argument, yet ArgClass still answers with a class for that position.
    EXPECT_EQ(index->ArgClass(9), classReference);

    // One A1 and 254 more make 255 arguments. The 256th is refused for its count and not for
    // length: 256 references of 5 bytes and a 4-byte call are 1284 bytes, fewer than the 1509 of
    // the number chain that fits in the next test.
    std::string many = "SUM(A1";
    for (int i = 0; i < 254; ++i)
        many += ";A1";
    EXPECT_NE(Tokens(book, many + ")", 2), "compile") << "255 arguments";
    EXPECT_EQ(Tokens(book, many + ";A1)", 2), "compile") << "256 arguments";
}

// No input may exhaust the stack: nesting, tree height, text and token length are bounded.
TEST(FormulaCompiler, BoundsRefuseDeepAndLongFormulas)
{
    Book book;
    // Puts depth openers before a "1" and depth closers after it. With an empty closer it builds
    // prefix chains such as "---1" or "1=1=1", which nest without any parentheses.
    auto nested = [](int depth, const char* open, const char* close) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += open;
        s += "1";
        for (int i = 0; i < depth; ++i)
            s += close;
        return s;
    };
    EXPECT_NE(Tokens(book, nested(30, "(", ")"), 2), "parse");
    EXPECT_EQ(Tokens(book, nested(100000, "(", ")"), 2), "parse");
    EXPECT_EQ(Tokens(book, nested(100000, "ABS(", ")"), 2), "parse");
    EXPECT_EQ(Tokens(book, nested(100000, "-", ""), 2), "parse");
    EXPECT_EQ(Tokens(book, nested(100000, "1=", ""), 2), "parse");

    // A number takes 9 bytes and an addition 1, so 151 numbers are 151 * 9 + 150 = 1509 bytes.
    std::string chain = "1";
    for (int i = 0; i < 150; ++i)
        chain += "+1";
    EXPECT_NE(Tokens(book, chain, 2), "compile") << "151 numbers fit";
    // Now 301 numbers, 3009 bytes: the text still parses, and the refusal comes from BuildTokens.
    for (int i = 0; i < 150; ++i)
        chain += "+1";
    EXPECT_EQ(Tokens(book, chain, 2), "compile") << "the token stream passes its limit";
    // With 701 numbers the refusal comes earlier, while the tree is built, so the word changes to
    // "parse".
    for (int i = 0; i < 400; ++i)
        chain += "+1";
    EXPECT_EQ(Tokens(book, chain, 2), "parse") << "the tree passes its height limit";
    // The token byte, the length byte, the flag byte and 255 characters of two bytes are 513
    // bytes, 0x0201, hence "01 02". One character more no longer fits the length byte.
    EXPECT_EQ(Tokens(book, "\"" + std::string(255, 'x') + "\"", 2).substr(0, 5), "01 02");
    EXPECT_EQ(Tokens(book, "\"" + std::string(256, 'x') + "\"", 2), "compile");
    EXPECT_EQ(Tokens(book, std::string(formulaMaxTextLength + 1, '1'), 2), "parse");
}
