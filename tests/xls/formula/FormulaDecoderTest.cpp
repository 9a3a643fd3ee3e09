#include "xls/core/XLSCodePage.h"
#include "xls/formula/FormulaBook.h"
#include "xls/formula/FormulaText.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "../HexBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Sheets "Sheet1", "Sheet2", "My Sheet"; the names Rate (workbook), Local (workbook, and on
// Sheet2 a second one) and Block.
struct Book {
    TXLSWorkbook workbook;
    Book()
    {
        IXLSWorkSheets& sheets = workbook.Worksheets();
        sheets.Add();
        sheets.Add();
        sheets.Add()->SetName(u"My Sheet");
        TXLSCustomNames& names = formulas().Names();
        names.AddName(u"Rate", u"=Sheet1!$A$1", true);
        names.AddName(u"Local", u"=Sheet1!$B$1", true);
        names.AddName(u"Block", u"=Sheet1!$A$1:$B$3", true);
        names.EnsureSheetNames(sheetId(2)).AddName(u"Local", u"=Sheet2!$C$1", true);
    }
    TXLSFormulaBook& formulas() { return workbook.Formulas(); }
    std::int32_t sheetId(int position)
    {
        return static_cast<std::int32_t>(workbook.Worksheets().Item(position)->SheetId());
    }
    // What a write does first: the reference table and the NAME record indexes.
    void Prepare(BiffVersion version)
    {
        formulas().PrepareWrite(version);
        formulas().NameRecords(version);
    }
    // Tokens of a formula text on Sheet2 at (row, column), with their size word; empty on failure.
    std::vector<std::uint8_t> Compile(const std::string& text, BiffVersion version, int row = 0,
                                      int column = 0)
    {
        std::vector<std::uint8_t> out;
        auto formula = formulas().CompileFormula(Utf8ToWide(text), sheetId(2));
        Prepare(version);
        if (!formula || formulas().BuildCellTokens(*formula, version, row, column, out) != 1)
            out.clear();
        return out;
    }
    // The text of a token stream (size word first) at (row, column); "decode" or "text" on failure.
    std::string Text(const std::vector<std::uint8_t>& tokens, BiffVersion version, int row = 0,
                     int column = 0)
    {
        auto formula = formulas().DecodeFormula(tokens, version);
        if (!formula)
            return "decode";
        std::u16string text;
        if (formulas().FormulaText(*formula, row, column, text) != 1)
            return "text";
        return WideToUtf8(text);
    }
};

const BiffVersion versions[] = {BiffVersion::Biff5, BiffVersion::Biff8};

// Tokens given as hex, with their size word put before them.
std::vector<std::uint8_t> Stream(const std::string& hex)
{
    std::vector<std::uint8_t> tokens = HexBytes(hex);
    const auto size = static_cast<std::uint16_t>(tokens.size());
    tokens.insert(tokens.begin(), {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8)});
    return tokens;
}

} // namespace

// Compiling, decoding and writing the text back gives the text (in its written form), and the
// text compiles to the same tokens again.
TEST(FormulaDecoder, CompileDecodeGivesTheText)
{
    struct Case {
        const char* text;
        const char* written = nullptr; // when it differs from text
    };
    const Case cases[] = {
        // Every operator; parentheses and unary signs stay where they were written.
        {"1+2*3"},
        {"(1+2)*3"},
        {"2^3^2"},
        {"-2^2"},
        {"+3- -2", "+3--2"},
        {"10/4-1"},
        {"50%"},
        {"-A1%"},
        {"1<2"},
        {"1<=2"},
        {"1=2=3"},
        {"1>=2"},
        {"1>2"},
        {"1<>2"},
        {"\"x\"&\"y\""},
        // Constants.
        {"1.5"},
        {"0.1+123456789012345"},
        {"TRUE"},
        {"false", "FALSE"},
        {"\"say \"\"hi\"\"\""},
        {"\"\""},
        {"\"äöü €\""},
        // References: relative, absolute, mixed, areas, whole rows and columns.
        {"A1+$B$2+C$3+$D4"},
        {"IV16384"},
        {"A1:B2"},
        {"$A$1:B$2"},
        {"B2:A1", "A1:B2"},
        {"1:3"},
        {"$1:$3"},
        {"A:C"},
        {"$A:$C"},
        {"a1", "A1"},
        // Functions of every argument class, fixed and variable counts.
        {"PI()"},
        {"TRUE()"},
        {"ROUND(2.567;2)"},
        {"sum(a1:b2)", "SUM(A1:B2)"},
        {"SUM(A1;B2;3)"},
        {"IF(A1>1;\"big\";\"small\")"},
        {"CHOOSE(2;A1;B1)"},
        {"INDEX(A1:B3;2;1)"},
        {"VLOOKUP(4;A1:B3;2;FALSE)"},
        {"SUMPRODUCT(A1:A3;B1:B3)"},
        {"MMULT(A1:B2;C1:D2)"},
        {"TRANSPOSE(A1:B2)"},
        {"OFFSET(A1;1;1)"},
        {"FORECAST(1;A1:A3;B1:B3)"},
        {"UPPER(MID(\"abcdef\";2;3))"},
        {"AND(TRUE;NOT(FALSE))"},
        {"ROWS(A1:B3)*COLUMNS(A1:B3)"},
        // 3-D references over one sheet and over a range of sheets.
        {"Sheet1!A1", "'Sheet1'!A1"},
        {"'My Sheet'!$B$2:C3"},
        {"SUM(Sheet1:'My Sheet'!A1:B2)", "SUM('Sheet1':'My Sheet'!A1:B2)"},
        {"'Sheet1'!1:2+1"},
        // Names: workbook level, the sheet's own name hiding the workbook's, one named by sheet.
        {"Rate*2"},
        {"Local"},
        // Error constants.
        {"IF(A1>0;#N/A;#ref!)", "IF(A1>0;#N/A;#REF!)"},
        {"#NULL!&#DIV/0!&#VALUE!&#NAME?&#NUM!"},
        {"Sheet2!Local", "'Sheet2'!Local"},
        {"SUM(Block)"},
        // Arguments left out.
        {"IF(A1;;1)"},
        {"INDEX(A1:B2;;2)"},
        {"CHOOSE(1;;2;)"},
        {"ROUND(;)"},
    };
    Book book;
    for (BiffVersion version : versions) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (version == BiffVersion::Biff8 ? " BIFF8" : " BIFF5"));
            const std::vector<std::uint8_t> tokens = book.Compile(c.text, version, 4, 2);
            ASSERT_FALSE(tokens.empty());
            const std::string text = book.Text(tokens, version, 4, 2);
            EXPECT_EQ(text, c.written ? c.written : c.text);
            EXPECT_EQ(ToHex(book.Compile(text, version, 4, 2)), ToHex(tokens));
        }
    }
}

// Token streams as other programs write them.
// Numbers in a formula's text have a dot for their decimal point, also in a program whose locale
// writes numbers with a comma (as a Qt program takes the user's locale).
TEST(FormulaDecoder, NumbersKeepTheirDotInACommaLocale)
{
    testsupport::CommaDecimals comma;
    if (!comma.active())
        GTEST_SKIP() << "no comma-decimal locale can be had here";
    Book book;
    for (BiffVersion version : versions)
        // tNum 1.5, tNum 0.25, tAdd, tNum 1E+20, tAdd
        EXPECT_EQ(book.Text(Stream("1f 000000000000f83f 1f 000000000000d03f 03 1f 408cb5781daf1544 03"), version),
                  "1.5+0.25+1E+20");
}

TEST(FormulaDecoder, ForeignTokens)
{
    struct Case {
        const char* hex;
        BiffVersion version;
        const char* text;
        int row = 0, column = 0;
    };
    const Case cases[] = {
        // Short integers.
        {"1E 05 00 1E 03 00 03", BiffVersion::Biff8, "5+3"},
        // The sum attribute turns the reference before it into SUM of it; IF, skip and space
        // attributes pass over.
        {"25 00 00 01 00 00 C0 01 C0 19 10 00 00", BiffVersion::Biff8, "SUM(A1:B2)"},
        {"44 00 00 00 C0 19 02 04 00 1E 01 00 19 08 03 00 1E 02 00 19 08 03 00 42 03 01 00",
         BiffVersion::Biff8, "IF(A1;1;2)"},
        {"19 40 00 01 1E 01 00 1E 02 00 03", BiffVersion::Biff8, "1+2"},
        // CHOOSE with its jump table of 3 offsets.
        {"1E 02 00 19 04 02 00 08 00 0E 00 14 00 1E 0A 00 19 08 03 00 1E 14 00 42 03 64 00",
         BiffVersion::Biff8, "CHOOSE(2;10;20)"},
        // BIFF5 fixed-count function: a 16-bit number as in BIFF8.
        {"1E 02 00 41 1A 00", BiffVersion::Biff5, "SIGN(2)"},
        // Offset forms of shared formulas: -1 row and +1 column from the cell D5.
        {"4C FF FF 01 C0", BiffVersion::Biff8, "E4", 4, 3},
        {"4C FF FF 01", BiffVersion::Biff5, "E4", 4, 3},
        {"2D 00 00 02 00 FF C0 00 40", BiffVersion::Biff8, "C5:D$3", 4, 3},
        // A relative offset that leaves the sheet, and a deleted reference.
        {"4C FF FF 00 C0", BiffVersion::Biff8, "#REF!", 0, 0},
        {"4A 00 00 00 00", BiffVersion::Biff8, "#REF!"},
        {"4B 00 00 00 00 00 00", BiffVersion::Biff5, "#REF!"},
        // A reference sub-expression: the part it holds, or nothing.
        {"29 0B 00 3B 00 00 00 00 01 00 00 00 FF 00", BiffVersion::Biff8, "'Sheet1'!$1:$2"},
        {"29 00 00", BiffVersion::Biff8, "#REF!"},
        // The union of title columns and title rows that Print_Titles holds.
        {"29 17 00 3B 00 00 00 00 FF FF 01 00 02 00 3B 00 00 00 00 01 00 00 00 FF 00 10", BiffVersion::Biff8,
         "'Sheet1'!$B:$C,'Sheet1'!$1:$2"},
        // Error constants, as gnumeric writes IF(A1>0,#N/A,2) and IF(A1<0,#DIV/0!,2).
        {"44 00 00 00 C0 1E 00 00 0D 1C 2A 1E 02 00 42 03 01 00", BiffVersion::Biff8, "IF(A1>0;#N/A;2)"},
        {"44 00 C0 00 1E 00 00 09 1C 07 1E 02 00 42 03 01 00", BiffVersion::Biff5, "IF(A1<0;#DIV/0!;2)"},
        // A variable-count call to a function the table lacks keeps its number, shown in its text
        // (255 calls by name only with a name first).
        {"42 00 FF 00", BiffVersion::Biff8, "_FUNCTION255()"},
        // Unicode and compressed strings.
        {"17 02 00 61 62", BiffVersion::Biff8, "\"ab\""},
        {"17 02 01 61 00 62 00", BiffVersion::Biff8, "\"ab\""},
        {"17 02 E4 FC", BiffVersion::Biff5, "\"äü\""},
    };
    Book book;
    book.Prepare(BiffVersion::Biff8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(book.Text(Stream(c.hex), c.version, c.row, c.column), c.text);
    }
}

// Token forms of other programs that stay formulas: the text shows them, the text and the decoded
// formula compile to the same tokens (tMemArea, tMemErr and tMemNoMem become tMemFunc, a short
// integer a number), which decode to the same text again. A call of a function number known
// nowhere shows the number in a text the parser refuses.
TEST(FormulaDecoder, TokensOfOtherProgramsAreWrittenBack)
{
    struct Case {
        const char* hex;
        const char* text;
        const char* written;       // the tokens written, when the text does not compile to them
        const char* trailing = ""; // data after the tokens, read and written
        const char* trailingWritten = "";
        BiffVersion version = BiffVersion::Biff8;
    };
    const Case cases[] = {
        // Arguments left out, as LibreOffice and gnumeric write IF(A1,,1) and INDEX(A1:B2,,2).
        {"44 00 00 00 C0 19 02 05 00 16 19 08 0A 00 1E 01 00 19 08 03 00 42 03 01 00", "IF(A1;;1)", nullptr},
        {"25 00 00 01 00 00 C0 01 C0 16 1E 02 00 42 03 1D 00", "INDEX(A1:B2;;2)", nullptr},
        // The intersection behind tMemArea, its areas after the tokens before an array's values;
        // the union behind tMemNoMem, the empty intersection behind tMemErr (#NULL!); tMemFunc.
        {"26 00 00 00 00 13 00 25 00 00 01 00 00 C0 01 C0 25 00 00 02 00 01 C0 02 C0 0F 15"
         " 60 00 00 00 00 00 00 00 42 02 04 00",
         "SUM((A1:B2 B1:C3);{1,2})",
         "29 13 00 25 00 00 01 00 00 C0 01 C0 25 00 00 02 00 01 C0 02 C0 0F 15 60 00 00 00 00 00 00 00 42 02 "
         "04 00",
         "01 00 00 00 01 00 01 00 01 00  01 00 00 01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40",
         "01 00 00 01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40"},
        {"26 00 00 00 00 0F 00 25 00 C0 01 C0 00 01 25 00 C0 02 C0 01 02 0F 15 60 00 00 00 00 00 00 00 42 02 "
         "04 00",
         "SUM((A1:B2 B1:C3);{1,2})",
         "29 0F 00 25 00 C0 01 C0 00 01 25 00 C0 02 C0 01 02 0F 15 60 00 00 00 00 00 00 00 42 02 04 00",
         "01 00 00 00 01 00 01 01  02 01 00 01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40",
         "02 01 00 01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40", BiffVersion::Biff5},
        {"28 00 00 00 00 0B 00 24 00 00 00 C0 24 01 00 01 C0 10 15 19 10 00 00", "SUM((A1,B2))",
         "29 0B 00 24 00 00 00 C0 24 01 00 01 C0 10 15 42 01 04 00"},
        {"27 00 00 00 00 0B 00 24 00 00 00 C0 24 01 00 01 C0 0F 15 19 10 00 00", "SUM((A1 B2))",
         "29 0B 00 24 00 00 00 C0 24 01 00 01 C0 0F 15 42 01 04 00"},
        {"29 0B 00 24 00 00 00 C0 24 01 00 01 C0 10 15 19 10 00 00", "SUM((A1,B2))",
         "29 0B 00 24 00 00 00 C0 24 01 00 01 C0 10 15 42 01 04 00"},
        // Functions the table does not know keep their number and their classes: DATEDIF by a fixed
        // count, GETPIVOTDATA and a number known nowhere by a variable one.
        {"44 00 00 00 C0 44 00 00 01 C0 17 01 00 64 41 5F 01", "DATEDIF(A1;B1;\"d\")",
         "44 00 00 00 C0 44 00 00 01 C0 17 01 01 64 00 41 5F 01"},
        {"17 01 00 78 25 00 00 01 00 00 C0 01 C0 42 02 66 01", "GETPIVOTDATA(\"x\";A1:B2)",
         "17 01 01 78 00 25 00 00 01 00 00 C0 01 C0 42 02 66 01"},
        {"24 00 00 00 C0 62 01 90 01", "_FUNCTION400(A1)", "24 00 00 00 C0 62 01 90 01"},
        // A cell of a data table names the table's first cell.
        {"02 03 00 01 00", "TABLE()", "02 03 00 01 00"},
    };
    Book book;
    book.Prepare(BiffVersion::Biff8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        std::vector<std::uint8_t> stream = Stream(c.hex);
        for (std::uint8_t b : HexBytes(c.trailing))
            stream.push_back(b);
        auto formula = book.formulas().DecodeFormula(stream, c.version);
        ASSERT_TRUE(formula);
        std::u16string text;
        ASSERT_EQ(book.formulas().FormulaText(*formula, 0, 0, text), 1);
        EXPECT_EQ(WideToUtf8(text), c.text);
        std::vector<std::uint8_t> tokens;
        ASSERT_EQ(book.formulas().BuildCellTokens(*formula, c.version, 0, 0, tokens), 1);
        if (c.written) {
            std::vector<std::uint8_t> written = Stream(c.written);
            for (std::uint8_t b : HexBytes(c.trailingWritten))
                written.push_back(b);
            EXPECT_EQ(ToHex(tokens), ToHex(written));
        } else {
            EXPECT_EQ(ToHex(tokens), ToHex(book.Compile(c.text, c.version)));
        }
        EXPECT_EQ(book.Text(tokens, c.version), c.text);
    }
    // The text of a number known nowhere is no call formula text can make: typed back it fails,
    // alone or inside another formula, rather than becoming another formula.
    for (const char* text : {"_FUNCTION400(A1)", "1+_FUNCTION400(A1)", "_FUNCTION400"})
        EXPECT_TRUE(book.Compile(text, BiffVersion::Biff8).empty()) << text;
}

// Every defect gives a failure, never a crash or a partial tree.
TEST(FormulaDecoder, MalformedStreamsFail)
{
    const char* cases[] = {
        "1E 05 00 03",                // operator with one operand
        "1E 05 00 1E 03 00",          // two nodes left
        "",                           // nothing
        "16",                         // an argument left out, outside a call
        "1E 05 00 16 03",             // an argument left out in an operation
        "41 5F 01",                   // DATEDIF without its arguments
        "26 00 00 00 00 05 00 1E 01", // tMemArea longer than the stream
        "02 03 00",                   // data table cell cut short
        "1C 05",                      // error constant of no error
        "1C",                         // error constant cut short
        "0F",                         // intersection
        "11",                         // range operator
        "FF",                         // unknown token
        "01",                         // a shared formula's reference is no formula
        "41 04 00",                   // SUM has no fixed count
        "41 FF 00",                   // nor has an unknown number
        "42 02 04 00",                // SUM of two arguments with none there
        "1E 05 00 42",                // call cut short
        "3A 63 00 00 00",             // 3-D reference to an unknown EXTERNSHEET index
        "1E 05 00 1E 03 00 03 1E 01", // number cut short
        "29 05 00 1E 01 00",          // sub-expression longer than the stream
        "43 30 00 00 00 42 01 FF 00", // a call through a name the workbook does not have
    };
    Book book;
    book.Prepare(BiffVersion::Biff8);
    for (const char* hex : cases) {
        SCOPED_TRACE(hex);
        EXPECT_EQ(book.Text(Stream(hex), BiffVersion::Biff8), "decode");
    }
    // A size word beyond the data fails; a stream cut anywhere and sized to fit decodes to
    // something or fails, but never reads past its end (the sanitizer builds watch).
    for (BiffVersion version : versions) {
        for (const char* text : {"SUM(A1:B2;'My Sheet'!C3;Rate)*-2.5%", "IF(A1=\"x\";Sheet2!Local;TRUE)"}) {
            const std::vector<std::uint8_t> tokens = book.Compile(text, version);
            ASSERT_FALSE(tokens.empty());
            for (std::size_t n = 2; n < tokens.size(); ++n) {
                std::vector<std::uint8_t> cut(tokens.begin(), tokens.begin() + static_cast<long>(n));
                EXPECT_EQ(book.Text(cut, version), "decode") << text << " cut to " << n;
                cut[0] = static_cast<std::uint8_t>(n - 2);
                std::vector<std::uint8_t> exact(cut.begin(), cut.end());
                EXPECT_NE(book.Text(exact, version), book.Text(tokens, version)) << text << " cut to " << n;
            }
        }
    }
}

// BIFF5 3-D references to another workbook fail; those of the own one resolve by sheet
// positions; one to a deleted sheet (0xFFFF) stands for #REF! and is written the same way again.
TEST(FormulaDecoder, Biff5SheetReferences)
{
    Book book;
    book.Prepare(BiffVersion::Biff5);
    const char* own = "3A FE FF 00 00 00 00 00 00 00 00 01 00 02 00 00 C0 01";
    EXPECT_EQ(book.Text(Stream(own), BiffVersion::Biff5), "'Sheet2':'My Sheet'!B1");
    EXPECT_EQ(book.Text(Stream("3A 01 00 00 00 00 00 00 00 00 00 01 00 02 00 00 C0 01"), BiffVersion::Biff5),
              "decode");
    const std::vector<std::uint8_t> deleted = Stream("3A FE FF 00 00 00 00 00 00 00 00 FF FF 02 00 00 C0 01");
    EXPECT_EQ(book.Text(deleted, BiffVersion::Biff5), "#REF!B1");
    auto formula = book.formulas().DecodeFormula(deleted, BiffVersion::Biff5);
    ASSERT_TRUE(formula);
    std::vector<std::uint8_t> again;
    ASSERT_EQ(book.formulas().BuildTokens(*formula, BiffVersion::Biff5, 0, 0, classReference, again), 1);
    // the own workbook's entry (after the three sheets) and no sheet
    EXPECT_EQ(ToHex(again), ToHex(Stream("3A FC FF 00 00 00 00 00 00 00 00 FF FF FF FF 00 C0 01")));
    EXPECT_EQ(book.Text(again, BiffVersion::Biff5), "#REF!B1");
}

// Array constants: their values follow the tokens.
TEST(FormulaDecoder, ArrayConstants)
{
    TXLSFormulatArray array(2, 2);
    array.Set(1, 1, {Variant(1.0), arrayItemNumber});
    array.Set(1, 2, {Variant(u"ab"), arrayItemString});
    array.Set(2, 1, {Variant(true), arrayItemBoolean});
    array.Set(2, 2, {Variant(0x2A), arrayItemError});
    TXLSFormulatArrays arrays;
    arrays.Add(array);
    std::vector<std::uint8_t> bytes;
    arrays.Write(bytes, BiffVersion::Biff8);
    EXPECT_EQ(ToHex(bytes), ToHex(HexBytes("01 01 00"                       // 2 columns, 2 rows
                                           "01 00 00 00 00 00 00 F0 3F"     // 1.0
                                           "02 02 00 01 61 00 62 00"        // "ab"
                                           "04 01 00 00 00 00 00 00 00"     // TRUE
                                           "10 2A 00 00 00 00 00 00 00"))); // #N/A
    EXPECT_EQ(arrays.Size(BiffVersion::Biff8), bytes.size());

    // 256 columns in BIFF5 are the column byte 0.
    TXLSFormulatArrays wide;
    wide.Add(TXLSFormulatArray(1, 256));
    std::vector<std::uint8_t> wideBytes;
    wide.Write(wideBytes, BiffVersion::Biff5);
    ASSERT_EQ(wideBytes.size(), 3u + 256 * 9);
    EXPECT_EQ(ToHex({wideBytes.begin(), wideBytes.begin() + 3}), "00 01 00");
    TXLSFormulatArrays wideBack;
    std::size_t at = 0;
    ASSERT_EQ(wideBack.Read(wideBytes, at, BiffVersion::Biff5), 1);
    EXPECT_EQ(wideBack.Get(1)->Columns(), 256);

    // A formula with two arrays, compiled, written with its values, decoded and shown.
    Book book;
    for (BiffVersion version : versions) {
        auto add = std::make_unique<TXLSSyntaxItem>(nodeAdd);
        auto sum = std::make_unique<TXLSSyntaxItem>(nodeFunction);
        sum->SetText(u"SUM");
        sum->Add(std::make_unique<TXLSSyntaxItem>(nodeArray));
        add->Add(std::move(sum));
        add->Add(std::make_unique<TXLSSyntaxItem>(nodeArray));
        TXLSCompiledFormula formula(std::move(add));
        formula.arrays = std::make_unique<TXLSFormulatArrays>(arrays);
        TXLSFormulatArray row(1, 3);
        row.Set(1, 1, {Variant(2.5), arrayItemNumber});
        row.Set(1, 3, {Variant(false), arrayItemBoolean});
        formula.arrays->Add(row);
        book.Prepare(version);
        std::vector<std::uint8_t> tokens;
        ASSERT_EQ(book.formulas().BuildCellTokens(formula, version, 0, 0, tokens), 1);
        EXPECT_EQ(book.Text(tokens, version), "SUM({1,\"ab\";TRUE,#N/A})+{2.5,,FALSE}");
        // Values cut short: the formula stays, without its arrays.
        tokens.pop_back();
        auto cut = book.formulas().DecodeFormula(tokens, version);
        ASSERT_TRUE(cut);
        EXPECT_FALSE(cut->HasArrayConstants());
    }
}

// A function outside the function table called through a hidden function name of the workbook, as
// LibreOffice writes FLOOR.MATH: the call keeps its name and is written with the same tokens; the
// NAME record keeps its function bits.
TEST(FormulaDecoder, CallsThroughAFunctionNameOfTheWorkbook)
{
    Book book;
    TXLSCustomNames& names = book.formulas().Names();
    // kept as the reader keeps it: outside the naming rules of names made by hand
    TXLSCustomName* floor =
        names.AddScopedName(5, u"_xlfn.FLOOR.MATH", 0, true, book.formulas().CompileFormula(u"#NAME?", 0));
    ASSERT_TRUE(floor);
    floor->keptOptions = 0x000E; // function, VB procedure, command
    for (BiffVersion version : versions) {
        SCOPED_TRACE(version == BiffVersion::Biff8 ? "BIFF8" : "BIFF5");
        book.Prepare(version);
        const auto index = static_cast<std::uint8_t>(floor->recordIndex);
        ASSERT_GE(index, 1);
        // tName of the function name (BIFF5 with 10 more zero bytes), 2.5, tFuncVar 2 arguments 255
        std::string hex = "23 " + ToHex({index}) + " 00 00 00 ";
        if (version == BiffVersion::Biff5)
            hex += "00 00 00 00 00 00 00 00 00 00 ";
        hex += "1F 00 00 00 00 00 00 04 40 42 02 FF 00";
        auto formula = book.formulas().DecodeFormula(Stream(hex), version);
        ASSERT_TRUE(formula);
        std::u16string text;
        ASSERT_EQ(book.formulas().FormulaText(*formula, 0, 0, text), 1);
        EXPECT_EQ(WideToUtf8(text), "_xlfn.FLOOR.MATH(2.5)");
        std::vector<std::uint8_t> tokens;
        ASSERT_EQ(book.formulas().BuildCellTokens(*formula, version, 0, 0, tokens), 1);
        EXPECT_EQ(ToHex(tokens), ToHex(Stream(hex)));

        const auto records = book.formulas().NameRecords(version);
        ASSERT_GE(records.size(), static_cast<std::size_t>(index));
        // after the record header: hidden and the function bits as read
        EXPECT_EQ(records[index - 1]->GetData()[4], 0x0F);
    }
    // Without its name the call is not written with a token to nothing.
    auto formula =
        book.formulas().DecodeFormula(Stream("23 " + ToHex({static_cast<std::uint8_t>(floor->recordIndex)}) +
                                             " 00 00 00 1F 00 00 00 00 00 00 04 40 42 02 FF 00"),
                                      BiffVersion::Biff8);
    ASSERT_TRUE(formula);
    names.Delete(names.PositionOf(floor));
    book.Prepare(BiffVersion::Biff8);
    std::vector<std::uint8_t> tokens;
    EXPECT_EQ(book.formulas().BuildCellTokens(*formula, BiffVersion::Biff8, 0, 0, tokens), -1);
}

// gnumeric's BIFF5 call of a function outside the table: tNameX on the add-in entry of the
// EXTERNSHEET list (the one after the own workbook's), the function's EXTERNNAME, tFuncVar 255.
// The call keeps its name and is written with the same tokens; the add-in records list its names.
TEST(FormulaDecoder, Biff5AddInCalls)
{
    Book book;
    TXLSExternSheet& table = book.formulas().ExternSheet();
    TXLSSupBook& books = table.SupBook();
    EXPECT_TRUE(books.Biff5AddInRecords().empty());
    books.AddAddIn();
    books.AddExternName(u"_XLFN.FLOOR.PRECISE");
    books.AddExternName(u"_XLFN.CEILING.MATH");
    // three sheets, the own workbook: the add-in is entry 5
    table.SetReaderAddInHook([] { return 5; });
    const std::string zeros8 = "00 00 00 00 00 00 00 00 ";
    const std::string hex =
        "39 05 00 " + zeros8 + "02 00 " + zeros8 + "00 00 00 00 " + "1F 00 00 00 00 00 00 04 40 42 02 FF 00";
    auto formula = book.formulas().DecodeFormula(Stream(hex), BiffVersion::Biff5);
    ASSERT_TRUE(formula);
    std::u16string text;
    ASSERT_EQ(book.formulas().FormulaText(*formula, 0, 0, text), 1);
    EXPECT_EQ(WideToUtf8(text), "_XLFN.CEILING.MATH(2.5)");
    book.Prepare(BiffVersion::Biff5);
    std::vector<std::uint8_t> tokens;
    ASSERT_EQ(book.formulas().BuildCellTokens(*formula, BiffVersion::Biff5, 0, 0, tokens), 1);
    EXPECT_EQ(ToHex(tokens), ToHex(Stream(hex)));
    // BIFF8 calls through the add-in's SUPBOOK
    book.Prepare(BiffVersion::Biff8);
    ASSERT_EQ(book.formulas().BuildCellTokens(*formula, BiffVersion::Biff8, 0, 0, tokens), 1);
    EXPECT_EQ(tokens[2], 0x39);
    EXPECT_EQ(tokens[5], 0x02);

    // an entry that is not the add-in's does not decode
    table.SetReaderAddInHook([] { return 0; });
    EXPECT_FALSE(book.formulas().DecodeFormula(Stream(hex), BiffVersion::Biff5));
    table.SetReaderAddInHook({});

    const auto records = books.Biff5AddInRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(ToHex(records[0]->Bytes()), "17 00 02 00 01 3A");
    std::vector<std::uint8_t> name = HexBytes("23 00 1E 00 00 00 00 00 00 00 13");
    for (char c : std::string("_XLFN.FLOOR.PRECISE"))
        name.push_back(static_cast<std::uint8_t>(c));
    for (std::uint8_t b : HexBytes("02 00 1C 17"))
        name.push_back(b);
    EXPECT_EQ(ToHex(records[1]->Bytes()), ToHex(name));
}
