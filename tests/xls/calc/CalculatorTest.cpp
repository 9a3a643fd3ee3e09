#include "xls/calc/Calculator.h"
#include "xls/calc/CalcValues.h"
#include "xls/core/ValueFormat.h"
#include "xls/core/XLSCodePage.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Workbook.h"
#include "xls/model/WorkbookCells.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "../HexBytes.h"
#include "CalcFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// A calculated value as text: numbers in general form, texts quoted, BIFF errors by their text,
// other codes as numbers.
std::string Show(int code, const Variant& v)
{
    if (IsErrorCode(code))
        return CalcResultText(code);
    if (code != 1)
        return std::to_string(code);
    switch (v.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        return "empty";
    case Variant::Type::Error:
        return "value " + WideToUtf8(v.asString());
    case Variant::Type::Boolean:
        return v.asBoolean() ? "TRUE" : "FALSE";
    case Variant::Type::String:
        return "\"" + WideToUtf8(v.asString()) + "\"";
    default:
        return WideToUtf8(FloatToText(v.asDouble()));
    }
}

// Same text, or numbers within 1e-12 relative ("~x" within 5e-7).
bool Same(const std::string& got, const std::string& want)
{
    if (got == want)
        return true;
    const bool loose = !want.empty() && want[0] == '~';
    const std::string w = loose ? want.substr(1) : want;
    char* end = nullptr;
    const double a = std::strtod(got.c_str(), &end);
    if (got.empty() || *end)
        return false;
    const double b = std::strtod(w.c_str(), &end);
    if (w.empty() || *end)
        return false;
    return std::fabs(a - b) <= (loose ? 5e-7 : 1e-12 * std::fabs(b));
}

// A workbook with a "Data" sheet of fixtures and a "Calc" sheet for the formulas under test.
struct Book {
    TXLSWorkbook book;
    IXLSWorksheet* data;
    IXLSWorksheet* calc;

    Book()
    {
        data = book.Worksheets().Add();
        calc = book.Worksheets().Add();
        data->SetName(u"Data");
        calc->SetName(u"Calc");
        // A1:A3 a number, a text, a number; B1:B5 for SUMIF; C1:C4 for COUNTIF with a mask.
        calcfixture::FillColumn(data, 0, {Variant(1), Variant(u"x"), Variant(2)});
        calcfixture::FillColumn(data, 1,
                                {Variant(5), Variant(10), Variant(12), Variant(u"abc"), Variant(20)});
        calcfixture::FillColumn(data, 2, {Variant(u"ABc"), Variant(u"xab"), Variant(u"ab"), Variant(5)});
        calcfixture::FillLookupTable(data);
    }

    // A formula calculated in Calc!A1 with the workbook's calculation id.
    std::string Eval(const std::string& formula)
    {
        auto compiled =
            book.Formulas().CompileFormula(Utf8ToWide(formula), static_cast<std::int32_t>(calc->SheetId()));
        if (!compiled)
            return "no parse";
        Variant v;
        const int code = book.Calculator().Calculate(calc->Index(), *compiled, book.CalcId(), v, 0, 0);
        return Show(code, v);
    }

    std::string Cell(IXLSWorksheet* sheet, int row, int column)
    {
        Variant v;
        const int code = GetCellValue(sheet->CellHeap().GetCell(row, column), sheet, row, column, v);
        return Show(code, v);
    }
};

} // namespace

TEST(Calculator, WorkedValues)
{
    struct Row {
        const char* formula;
        const char* want;
    };
    const Row rows[] = {
        // The cancellation rule holds only for the top item.
        {"0.1+0.2-0.3", "0"},
        {"(0.1+0.2-0.3)*1", "5.55111512312578E-17"},
        {"1-0.9", "0.1"},
        {"1/0", "#DIV/0!"},
        {"1+\"abc\"", "#VALUE!"},
        {"1+\"2\"", "3"},
        {"1+\" -2.5e1 \"", "-24"},
        {"\"abc\"=\"ABC\"", "TRUE"},
        {"1<\"a\"", "TRUE"},
        {"\"z\"<TRUE", "TRUE"},
        {"Data!Z9=0", "TRUE"},
        {"Data!Z9=\"\"", "TRUE"},
        {"Data!A1:A3", "3"},
        {"Data!Z9", "0"},
        {"-Data!Z9&\"\"", "\"0\""},
        {"50%", "0.5"},
        {"2^10", "1024"},
        {"\"a\"&1.5&TRUE", "\"a1.5TRUE\""},
        {"ROUND(2.675;2)", "2.68"},
        // An argument left out counts as empty.
        {"IF(TRUE;;1)", "0"},
        {"IF(FALSE;1;)", "0"},
        {"CONCATENATE(\"a\";;\"b\")", "\"ab\""},
        {"NORMSINV(0.975)", "~1.959964"},
        {"NORMSINV(0.5)", "0"},
        {"NORMSINV(0)", "#NUM!"},
        {"NORMSINV(1)", "#NUM!"},
        {"SUMIF(Data!B1:B5;\">=10\")", "42"},
        {"SUMIF(Data!B1:B5;\"<>10\")", "37"},
        {"SUMIF(Data!D1:D4;\">2\";Data!B1:B4)", "22"},
        {"COUNTIF(Data!C1:C4;\"ab*\")", "2"},
        {"COUNTIF(Data!C1:C4;\"?b\")", "1"},
        {"COUNTIF(Data!B1:B5;\"abc\")", "1"},
        {"COUNTIF(Data!B1:B5;10)", "1"},
        {"COUNTIF(Data!C1:C4;\"ab*\";1)", "#N/A"},
        {"COUNTIF(Data!C1:C4;\"[b\")", "0"},
        {"VLOOKUP(5;Data!D1:E4;2)", "\"three\""},
        {"VLOOKUP(9;Data!D1:E4;2)", "\"nine\""},
        {"VLOOKUP(0;Data!D1:E4;2)", "#N/A"},
        {"VLOOKUP(5;Data!D1:E4;2;FALSE)", "#N/A"},
        {"VLOOKUP(5;Data!D1:E4;3)", "#VALUE!"},
        {"VLOOKUP(0.30000001;Data!F1:F1;1;FALSE)", "0.3"},
        {"HLOOKUP(5;Data!B1:C5;2)", "10"},
        {"HLOOKUP(3;Data!B1:C5;2)", "#N/A"},
        {"LOOKUP(8;Data!D1:E4)", "\"seven\""},
        {"LOOKUP(8;Data!D1:D4;Data!B1:B4)", "12"},
        {"CEILING(2.5;1)", "3"},
        {"CEILING(-2.5;1)", "#VALUE!"},
        {"FLOOR(5;0)", "#DIV/0!"},
        {"FLOOR(0;0)", "0"},
        {"FLOOR(-2.5;-2)", "-2"},
        {"POWER(0;-1)", "0"},
        {"ROUND(2.5;0)", "3"},
        {"ROUND(-2.5;0)", "-3"},
        {"ROUNDDOWN(-2.7;0)", "-2"},
        {"ROUNDUP(1.21;1)", "1.3"},
        {"ROUND(1234;-2)", "1200"},
        {"ROUND(1)", "#VALUE!"},
        {"TRUNC(-8.9)", "-8"},
        {"INT(-0.5)", "-1"},
        {"INT(2.9999999999999996)", "3"},
        {"DATE(99;1;1)", "36161"},
        {"DATE(2024;2;29)", "45351"},
        {"DATE(2023;2;29)", "#VALUE!"},
        {"DATE(2024;13;1)", "#VALUE!"},
        {"YEAR(45351)*10000+MONTH(45351)*100+DAY(45351)", "20240229"},
        {"WEEKDAY(DATE(2024;1;1);2)", "1"},
        {"WEEKDAY(DATE(2024;1;1))", "2"},
        {"WEEKDAY(DATE(2024;1;1);1)", "2"},
        {"WEEKDAY(DATE(2024;1;7);3)", "6"},
        {"SUM(\"3\";4)", "4"},
        {"SUM(1/0;2)", "#DIV/0!"},
        {"MIN(Data!C1:C3)", "0"},
        {"MAX(Data!A1:A3;-5)", "2"},
        {"AVERAGE(Data!B1:B5)", "11.75"},
        {"COUNT(Data!A1:C5)", "7"},
        {"COUNTA(Data!A1:C5;\"\")", "13"},
        {"NPV(0.1;100;Data!Z9;110)", "~181.818182"},
        {"NPV(-1;1)", "#DIV/0!"},
        {"NPV(0.1)", "#N/A"},
        {"SUMPRODUCT(Data!A1:A3;Data!B1:B3)", "29"},
        {"SUMPRODUCT(Data!A1:A3;Data!B1:B2)", "#VALUE!"},
        {"SUMPRODUCT(Data!A1:A3)", "#N/A"},
        {"NA()", "-100"},
        {"OFFSET(Data!A1;1;1)", "-100"},
        {"MATCH(1;Data!A1:A3;0)", "-100"},
        // MOD takes the divisor's sign.
        {"MOD(-7;3)", "2"},
        {"MOD(7;-3)", "-2"},
        {"MOD(-7;-3)", "-1"},
        {"MOD(5.5;2)", "1.5"},
        {"MOD(-5.5;2)", "0.5"},
        {"MOD(1;0)", "#DIV/0!"},
        {"IF(1>2;1/0;\"no\")", "\"no\""},
        {"IF(FALSE;1)", "FALSE"},
        {"IF(\"x\";1;2)", "#VALUE!"},
        {"AND(TRUE;Data!Z9;1)", "TRUE"},
        {"OR(FALSE;0)", "FALSE"},
        {"AND(\"x\")", "#VALUE!"},
        {"NOT(0)", "TRUE"},
        {"ROW()+COLUMN()", "2"},
        {"ROW(Data!B3:C9)*100+COLUMN(Data!B3:C9)", "302"},
        {"ROWS(Data!B3:C9)*100+COLUMNS(Data!B3:C9)", "702"},
        {"ROW(5)", "-100"},
        {"MID(\"abcdef\";2;3)", "\"bcd\""},
        {"MID(\"abc\";5;1)", "\"\""},
        {"MID(\"abc\";0;1)", "#VALUE!"},
        {"LEFT(\"abc\")&RIGHT(\"abc\";2)", "\"abc\""},
        {"LEFT(\"\")", "0"},
        {"LEN(12.5)", "4"},
        {"VALUE(\"12.5\")", "12.5"},
        {"VALUE(\"x\")", "#VALUE!"},
        {"UPPER(\"straße\")&LOWER(\"ÄB\")", "\"STRAßEäb\""},
        {"PROPER(\"hello wORLD-x\")", "\"Hello World-X\""},
        {"ISTEXT(Data!A2)", "TRUE"},
        {"ISBLANK(Data!Z9)", "TRUE"},
        {"CONCATENATE(\"a\";1;TRUE)", "\"a1TRUE\""},
        {"TEXT(0.5;\"0.00%\")", "\"50.00%\""},
        {"TEXT(45351;\"yyyy-mm-dd\")", "\"2024-02-29\""},
        {"LOG(8;2)", "3"},
        {"LOG(100)", "2"},
        {"LN(0)", "#NUM!"},
        {"SQRT(-1)", "#NUM!"},
        {"ABS(-2)+SIGN(-3)", "1"},
        {"PI()", "3.14159265358979"},
    };
    Book b;
    for (const Row& r : rows) {
        const std::string got = b.Eval(r.formula);
        EXPECT_TRUE(Same(got, r.want)) << r.formula << ": " << got << ", expected " << r.want;
    }
    // An empty or zero result is the integer 0; a small one is kept.
    for (const char16_t* text : {u"0.1+0.2-0.3", u"Data!Z9", u"-0", u"LEFT(\"\")"}) {
        auto f = b.book.Formulas().CompileFormula(text, static_cast<std::int32_t>(b.calc->SheetId()));
        Variant v;
        EXPECT_EQ(b.book.Calculator().Calculate(b.calc->Index(), *f, 0, v, 0, 0), 1);
        EXPECT_EQ(v.type(), Variant::Type::Integer);
    }
}

// Numeric failures are #NUM!, a mean of nothing divides by zero, and the dates of days 0 to 60
// follow the file format's calendar (day 1 is 1 January 1900, day 60 is 29 February 1900).
TEST(Calculator, NumericFailuresEmptyMeansAndTheFirstDaysOf1900)
{
    Book b;
    struct Row {
        const char* formula;
        const char* want;
    };
    const Row rows[] = {
        {"SQRT(-1)", "#NUM!"},
        {"LN(0)", "#NUM!"},
        {"LN(-1)", "#NUM!"},
        {"LOG10(-1)", "#NUM!"},
        {"LOG(-8;2)", "#NUM!"},
        {"EXP(710)", "#NUM!"},
        {"EXP(709)", "~8.21840746155497e+307"},
        {"10^400", "#NUM!"},
        {"(-8)^(1/3)", "#NUM!"},
        {"POWER(-8;0.5)", "#NUM!"},
        {"10^308*10", "#NUM!"},
        {"LOG(10;1)", "#DIV/0!"},
        {"1/0", "#DIV/0!"},
        {"AVERAGE(Data!A2)", "#DIV/0!"},
        {"AVERAGE(Data!Z1:Z9)", "#DIV/0!"},
        {"AVERAGE(\"3\")", "#DIV/0!"},
        {"AVERAGE(Data!A1:A3)", "1.5"},
        {"YEAR(0)*10000+MONTH(0)*100+DAY(0)", "19000100"},
        {"YEAR(1)*10000+MONTH(1)*100+DAY(1)", "19000101"},
        {"YEAR(59)*10000+MONTH(59)*100+DAY(59)", "19000228"},
        {"YEAR(60)*10000+MONTH(60)*100+DAY(60)", "19000229"},
        {"YEAR(61)*10000+MONTH(61)*100+DAY(61)", "19000301"},
        {"YEAR(0.75)*10000+MONTH(0.75)*100+DAY(0.75)", "19000100"},
        {"WEEKDAY(0)", "7"},
        {"WEEKDAY(1)", "1"},
        {"WEEKDAY(60)", "4"},
        {"WEEKDAY(61)", "5"},
        {"WEEKDAY(60;2)", "3"},
        {"DATE(1900;1;1)", "1"},
        {"DATE(1900;2;28)", "59"},
        {"DATE(1900;2;29)", "60"},
        {"DATE(1900;3;1)", "61"},
        {"DAY(DATE(1900;1;31))", "31"},
        {"DATE(1900;2;30)", "#VALUE!"},
    };
    for (const Row& r : rows) {
        const std::string got = b.Eval(r.formula);
        EXPECT_TRUE(Same(got, r.want)) << r.formula << ": " << got << ", expected " << r.want;
    }
}

// A formula that cannot be calculated here keeps the value it was read with; it is not handed on.
TEST(Calculator, AFormulaThatCannotBeCalculatedKeepsItsLastValue)
{
    Book b;
    b.calc->SetValue(0, 1, u"=NA()");
    TXLSCompiledFormula* f = b.calc->GetCellFormula(0, 1);
    ASSERT_NE(f, nullptr);
    f->lastValue = Variant(7.5);
    b.book.NextCalcId();
    Variant v;
    EXPECT_EQ(b.book.Calculator().Calculate(b.calc->Index(), *f, b.book.CalcId(), v, 0, 1),
              calcCannotCalculate);
    EXPECT_TRUE(IsEmptyValue(v));
    EXPECT_EQ(b.book.Calculator().Calculate(b.calc->Index(), *f, b.book.CalcId(), v, 0, 1),
              calcCannotCalculate);
    EXPECT_TRUE(IsEmptyValue(v));
    EXPECT_EQ(f->lastValue.asDouble(), 7.5);
}

// What cannot be calculated here says why: no cell of an array formula can, its master included,
// nor a function outside the table or a cell of a data table (-100), and each keeps the value it
// was read with; a lookup table or result vector that is an array constant, as files hold them, is
// a kind the evaluator does not know (-102), where a table that is a plain number has the wrong
// type. The calculator's text of each shows the values of its array constants.
TEST(Calculator, ArrayFormulasAndArrayConstantsAreNotCalculated)
{
    Book b;
    TXLSFormulaBook& formulas = b.book.Formulas();
    // {=Data!A1:A3*2} over Calc!B1:B2, read with the results 2 and 4: as an ordinary formula the
    // master would be the sum of Data!A1:A3 times 2.
    auto master = formulas.CompileFormula(u"Data!A1:A3*2", static_cast<std::int32_t>(b.calc->SheetId()));
    ASSERT_TRUE(master);
    master->arrayLink =
        std::make_unique<TXLSArrayFormula>(TXLSArrayFormula{0, 1, 1, 1, 0, 1, 1, master.get()});
    master->lastValue = Variant(2.0);
    TXLSCompiledFormula member;
    member.arrayLink =
        std::make_unique<TXLSArrayFormula>(TXLSArrayFormula{0, 1, 1, 1, 0, 1, 0, master.get()});
    member.lastValue = Variant(4.0);
    Variant v;
    b.book.NextCalcId();
    EXPECT_EQ(b.book.Calculator().Calculate(b.calc->Index(), *master, b.book.CalcId(), v, 0, 1),
              calcCannotCalculate);
    EXPECT_EQ(b.book.Calculator().Calculate(b.calc->Index(), member, b.book.CalcId(), v, 1, 1),
              calcCannotCalculate);
    EXPECT_EQ(master->lastValue, Variant(2.0));
    EXPECT_EQ(member.lastValue, Variant(4.0));

    // BIFF8 token streams: size, tokens, then the values of the array constants.
    const std::string one = "01 00 00 00 00 00 00 F0 3F", two = "01 00 00 00 00 00 00 00 40",
                      three = "01 00 00 00 00 00 00 08 40", ten = "01 00 00 00 00 00 00 24 40";
    struct Row {
        const char* formula;
        std::string bytes;
        const char* want;
    };
    const Row rows[] = {
        {"LOOKUP(2;{1,2,3};{10,10,10})",
         "17 00  1E 02 00  60 00 00 00 00 00 00 00  60 00 00 00 00 00 00 00  42 03 1C 00"
         "  02 00 00 " +
             one + two + three + "  02 00 00 " + ten + ten + ten,
         "-102"},
        {"LOOKUP(2;$D$1:$D$3;{10,10,10})", // the result vector, once a position is found
         "18 00  1E 02 00  25 00 00 02 00 03 00 03 00  60 00 00 00 00 00 00 00  42 03 1C 00  02 00 00 " +
             ten + ten + ten,
         "-102"},
        {"VLOOKUP(2;({1;2});1)",
         "13 00  1E 02 00  60 00 00 00 00 00 00 00  15  1E 01 00  42 03 66 00  00 01 00 " + one + two,
         "-102"},
        {"LOOKUP(2;5)", "0A 00  1E 02 00  1E 05 00  42 02 1C 00", "#VALUE!"},
        // Functions files hold that the table lacks, by a fixed or a variable count, and a cell of
        // a data table: not calculated here (their cells keep the values read with them).
        {"DATEDIF(1;2;\"d\")", "0D 00  1E 01 00  1E 02 00  17 01 00 64  41 5F 01", "-100"},
        {"_FUNCTION400(1)", "07 00  1E 01 00  42 01 90 01", "-100"},
        {"TABLE()", "05 00  02 00 00 01 00", "-100"},
    };
    calcfixture::FillColumn(b.calc, 3, {Variant(1), Variant(2), Variant(3)});
    for (const Row& r : rows) {
        auto f = formulas.DecodeFormula(HexBytes(r.bytes), BiffVersion::Biff8);
        ASSERT_TRUE(f) << r.formula;
        // the calculator's text shows the arrays' values, a number known nowhere by its number
        int result = 0;
        EXPECT_EQ(WideToUtf8(b.book.Calculator().FormulaToText(*f, 0, 0, result)), r.formula);
        EXPECT_EQ(result, 1);
        const int code = b.book.Calculator().Calculate(b.calc->Index(), *f, b.book.CalcId(), v, 0, 0);
        EXPECT_EQ(Show(code, v), r.want) << r.formula;
    }
}

TEST(Calculator, ReferencesAcrossSheetsAndNames)
{
    Book b;
    TXLSCustomNames& names = b.book.Formulas().Names();
    ASSERT_TRUE(names.AddName(u"Block", u"=Data!$B$1:$B$5", true));
    ASSERT_TRUE(names.AddName(u"Both", u"=Data:Calc!$A$1", true));
    ASSERT_TRUE(names.AddName(u"Fixed", u"=5", true));
    ASSERT_TRUE(names.AddName(u"Alias", u"=Block", true));
    b.calc->SetValue(0, 0, 10); // Calc!A1
    struct Row {
        const char* formula;
        const char* want;
    };
    const Row rows[] = {
        {"SUM(Data:Calc!A1)", "11"},
        {"SUM(Calc:Data!A1:A3)", "13"},
        {"Data:Calc!A1", "11"},
        {"A1*2", "20"},
        {"SUM(Block)", "47"},
        {"ROWS(Block)", "5"},
        {"SUM(Alias)", "47"},
        {"Both", "11"}, // a name over two sheets, as its 3-D reference
        {"Fixed", "5"},
    };
    for (const Row& r : rows) {
        const std::string got = b.Eval(r.formula);
        EXPECT_TRUE(Same(got, r.want)) << r.formula << ": " << got << ", expected " << r.want;
    }
    // A formula over a name follows the name's new area.
    b.calc->SetValue(1, 0, u"=SUM(Block)");
    EXPECT_EQ(b.Cell(b.calc, 1, 0), "47");
    names.SetRefersTo(names.FindByText(u"Block"), u"=Data!$B$1:$B$2");
    EXPECT_EQ(b.Cell(b.calc, 1, 0), "15");
    // A formula in another sheet's cell is calculated on demand.
    b.data->SetValue(9, 0, u"=Calc!A1+1");
    EXPECT_EQ(b.Eval("Data!A10*2"), "22");
    auto f = b.book.Formulas().CompileFormula(u"SUM(Block;Data!A1:B2;'Calc'!$C$3)", 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(b.book.Calculator().GetFormulaText(*f, 0, 0), u"=SUM(Block;'Data'!A1:B2;'Calc'!$C$3)");
}

// A sheet-level name is evaluated on its own sheet, whichever sheet calls it; a workbook-level
// name on the caller's.
TEST(Calculator, SheetLevelNamesAreEvaluatedOnTheirSheet)
{
    TXLSWorkbook book;
    IXLSWorksheet* first = book.Worksheets().Add();
    IXLSWorksheet* second = book.Worksheets().Add();
    first->SetValue(0, 0, 7);  // Sheet1!A1
    second->SetValue(0, 0, 5); // Sheet2!A1
    TXLSCustomNames& names = book.Formulas().Names();
    TXLSCustomNames& local = names.EnsureSheetNames(static_cast<std::int32_t>(second->SheetId()));
    ASSERT_TRUE(local.AddName(u"loc", u"=$A$1", true));
    ASSERT_TRUE(local.AddName(u"twice", u"=$A$1*2", true));
    ASSERT_TRUE(local.AddName(u"alias", u"=loc", true));
    ASSERT_TRUE(names.AddName(u"here", u"=$A$1", true));
    struct Row {
        IXLSWorksheet* sheet;
        const char16_t* formula;
        const char* want;
    };
    const Row rows[] = {
        {first, u"=Sheet2!loc", "5"},    {first, u"=SUM(Sheet2!loc;1)", "6"},
        {first, u"=Sheet2!twice", "10"}, {first, u"=Sheet2!alias+1", "6"},
        {second, u"=loc", "5"},          {first, u"=here", "7"},
        {second, u"=here", "5"},
    };
    int row = 1;
    for (const Row& r : rows) {
        r.sheet->SetValue(row, 0, r.formula);
        Variant v;
        const int code = GetCellValue(r.sheet->CellHeap().GetCell(row, 0), r.sheet, row, 0, v);
        EXPECT_EQ(Show(code, v), r.want) << WideToUtf8(r.sheet->Name()) << "!" << WideToUtf8(r.formula);
        ++row;
    }
}

// Names that hold a value or an expression, and names of 3-D references, give their values in
// cells and as function arguments.
TEST(Calculator, NamesOfConstantsAndOfThreeDimensionalReferences)
{
    TXLSWorkbook book;
    for (int i = 1; i <= 30; ++i)
        book.Worksheets().Add()->SetValue(0, 0, i); // Sheet1..Sheet30, A1 = 1..30
    IXLSWorksheet* first = book.Worksheets().Item(1);
    TXLSCustomNames& names = book.Formulas().Names();
    ASSERT_TRUE(names.AddName(u"TaxConst", u"=0.19", true));
    ASSERT_TRUE(names.AddName(u"AllA1", u"=Sheet1:Sheet30!A1", true));
    ASSERT_TRUE(names.AddName(u"Gross", u"=(1+TaxConst)*100", true));
    ASSERT_TRUE(names.AddName(u"Label", u"=\"net\"", true));
    TXLSCustomName* pong = names.AddName(u"Pong", u"=1", true);
    ASSERT_TRUE(pong && names.AddName(u"Ping", u"=Pong+1", true));
    ASSERT_EQ(names.SetRefersTo(pong, u"=Ping+1"), 1);
    ASSERT_TRUE(names.AddName(u"Hidden", u"=Sheet2!$A$1", false));
    struct Row {
        const char16_t* formula;
        const char* want;
    };
    const Row rows[] = {
        {u"=TaxConst*100", "19"},
        {u"=SUM(AllA1)", "465"},
        {u"=AVERAGE(AllA1)", "15.5"},
        {u"=COUNT(AllA1;TaxConst)", "31"},
        {u"=SUM(TaxConst;Gross)", "119.19"},
        {u"=Gross", "119"},
        {u"=Label&\"!\"", "\"net!\""},
        {u"=Hidden*TaxConst", "0.38"},
        {u"=Ping", "-101"}, // names that refer to each other
    };
    int row = 1;
    for (const Row& r : rows) {
        first->SetValue(row, 0, r.formula);
        Variant v;
        const int code = GetCellValue(first->CellHeap().GetCell(row, 0), first, row, 0, v);
        const std::string got = Show(code, v);
        EXPECT_TRUE(Same(got, r.want)) << WideToUtf8(r.formula) << ": " << got << ", expected " << r.want;
        ++row;
    }
}

TEST(Calculator, CircularReferencesGiveTheirCodeOnEveryCellOfTheCircle)
{
    Book b;
    IXLSWorksheet* s = b.calc;
    s->SetValue(0, 0, u"=B1+1");     // A1
    s->SetValue(0, 1, u"=A1+1");     // B1
    s->SetValue(0, 2, u"=C1");       // C1 refers to itself
    s->SetValue(0, 3, u"=A1*2");     // D1 depends on the circle
    s->SetValue(0, 4, u"=SUM(A:A)"); // E1 through a whole column
    s->SetValue(1, 0, 4);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(b.Cell(s, 0, c), "-101") << c;
    // Asked the other way round, and again in the same pass: still the circle.
    EXPECT_EQ(b.Cell(s, 0, 1), "-101");
    EXPECT_EQ(b.Eval("A1+B1"), "-101");
    // Broken up, a new pass calculates again.
    s->SetValue(0, 1, 5);
    EXPECT_EQ(b.Cell(s, 0, 0), "6");
    EXPECT_EQ(b.Cell(s, 0, 3), "12");
    EXPECT_EQ(b.Cell(s, 0, 4), "10");
}

// A cell holding an error value reads as that value; a reference to it gives its error, as a
// reference to a formula that fails does. #NULL! is the code 0.
TEST(Calculator, ErrorValuesOfCellsPassUp)
{
    Book b;
    IXLSWorksheet* s = b.calc;
    s->SetValue(2, 0, Variant::error(errorNA));   // A3
    s->SetValue(2, 1, Variant::error(errorNull)); // B3
    s->SetValue(2, 2, Variant::error(errorRef));  // C3
    s->SetValue(2, 3, 4);                         // D3
    s->SetValue(3, 0, u"=A3*2");                  // A4
    EXPECT_EQ(b.Cell(s, 2, 0), "value #N/A");
    EXPECT_EQ(b.Cell(s, 2, 1), "value #NULL!");
    EXPECT_EQ(b.Cell(s, 3, 0), "#N/A");
    struct Row {
        const char* formula;
        const char* want;
    };
    const Row rows[] = {
        {"A3", "#N/A"},          {"A3+1", "#N/A"},       {"-B3", "#NULL!"},        {"C3&\"x\"", "#REF!"},
        {"SUM(D3:C3)", "#REF!"}, {"SUM(A3:D3)", "#N/A"}, {"MAX(B3:D3)", "#NULL!"}, {"A4", "#N/A"},
        {"SUM(D3;A4)", "#N/A"},  {"D3+1", "5"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(b.Eval(r.formula), r.want) << r.formula;
    // Error constants of the formula itself.
    const Row constants[] = {
        {"IF(D3>0;#N/A;2)", "value #N/A"},
        {"IF(D3<0;#DIV/0!;2)", "2"},
        {"1+#VALUE!", "#VALUE!"},
    };
    for (const Row& r : constants)
        EXPECT_EQ(b.Eval(r.formula), r.want) << r.formula;
}

TEST(Calculator, ResultsAreKeptForOneCalculationId)
{
    Book b;
    IXLSWorksheet* s = b.calc;
    s->SetValue(0, 0, u"=RAND()");
    const std::string first = b.Cell(s, 0, 0);
    EXPECT_EQ(b.Cell(s, 0, 0), first);
    TXLSCompiledFormula* f = s->GetCellFormula(0, 0);
    EXPECT_EQ(f->calcId, b.book.CalcId());
    s->SetValue(5, 5, 1); // any change starts a new pass
    EXPECT_NE(b.Cell(s, 0, 0), first);
    // A failure is kept for the pass too, with an empty value.
    s->SetValue(1, 0, u"=1/0");
    EXPECT_EQ(b.Cell(s, 1, 0), "#DIV/0!");
    EXPECT_TRUE(s->GetCellFormula(1, 0)->lastValue.isEmpty());
    EXPECT_EQ(s->GetCellFormula(1, 0)->lastCode, calcDivByZero);
    // Null through a range read for any code but 1.
    EXPECT_TRUE(b.book.Evaluate(u"Calc!A2").isNull());
    EXPECT_EQ(b.book.Evaluate(u"1+1"), Variant(2.0));
}

namespace {

// Cell i of a long chain: 0-based positions down column A, then B, ...
std::pair<int, int> ChainCell(int i)
{
    return {i % 65536, i / 65536};
}

std::u16string ChainText(int i)
{
    const auto [row, column] = ChainCell(i);
    return Utf8ToWide(std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1));
}

} // namespace

TEST(Calculator, ChainsOfAHundredThousandFormulasNeedNoDeepStack)
{
    constexpr int n = 100000;
    Book b;
    IXLSWorksheet* s = b.calc;
    for (int i = 0; i + 1 < n; ++i) {
        const auto [row, column] = ChainCell(i);
        s->SetValue(row, column, u"=" + ChainText(i + 1) + u"+1");
    }
    const auto [lastRow, lastColumn] = ChainCell(n - 1);
    s->SetValue(lastRow, lastColumn, 1);
    // The first cell needs every other one first.
    EXPECT_EQ(b.Cell(s, 0, 0), std::to_string(n));
    EXPECT_EQ(b.Cell(s, 1000, 1), std::to_string(n - 66536));
    // Closed into a circle, every cell of it reports the circle.
    s->SetValue(lastRow, lastColumn, u"=A1+1");
    EXPECT_EQ(b.Cell(s, 0, 0), "-101");
    int circular = 0;
    for (int i = 0; i < n; ++i) {
        const auto [row, column] = ChainCell(i);
        circular += b.Cell(s, row, column) == "-101";
    }
    EXPECT_EQ(circular, n);
}

namespace {

// Counts what the calculator asks of the workbook's cells.
class CountingCells : public IXLSCalcCells {
public:
    explicit CountingCells(std::unique_ptr<IXLSCalcCells> inner) : inner_(std::move(inner)) {}
    int CellValue(int sheet, int row, int column, bool& beyondUsed, Variant& value) override
    {
        ++cellValues;
        return inner_->CellValue(sheet, row, column, beyondUsed, value);
    }
    int WalkCells(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn,
                  const Visitor& visit) override
    {
        return inner_->WalkCells(sheet, firstRow, firstColumn, lastRow, lastColumn,
                                 [&](int row, int column, const Variant& v) {
                                     ++visits;
                                     return visit(row, column, v);
                                 });
    }
    TXLSCompiledFormula* NameFormula(std::int32_t id) override { return inner_->NameFormula(id); }

    long cellValues = 0, visits = 0;

private:
    std::unique_ptr<IXLSCalcCells> inner_;
};

} // namespace

TEST(Calculator, WholeColumnsVisitOnlyTheCellsThatExist)
{
    Book b;
    IXLSWorksheet* s = b.calc;
    s->SetValue(0, 0, 1);
    s->SetValue(1, 0, u"abc");
    s->SetValue(2, 0, 2);
    s->SetValue(60000, 7, 9); // the used area reaches row 60001
    auto counting = std::make_unique<CountingCells>(CreateWorkbookCells(b.book));
    CountingCells& cells = *counting;
    TXLSCalculator calculator(&b.book.Formulas().ExternSheet(), std::move(counting));
    struct Row {
        const char* formula;
        const char* want;
    };
    const Row rows[] = {
        {"SUM(A:A)", "3"},
        {"COUNTA(A:A)", "3"},
        {"COUNTIF(A:A;\"\")", "65533"},
        {"COUNTIF(A:A;\"<>1\")", "65535"},
        {"SUMIF(A:A;\"\";H:H)", "9"},
        {"SUMPRODUCT(A:A;A:A)", "5"},
        {"VLOOKUP(10;H:H;1)", "9"},
        {"A:A", "3"},
    };
    for (const Row& r : rows) {
        cells.cellValues = cells.visits = 0;
        auto f =
            b.book.Formulas().CompileFormula(Utf8ToWide(r.formula), static_cast<std::int32_t>(s->SheetId()));
        ASSERT_TRUE(f) << r.formula;
        Variant v;
        const int code = calculator.Calculate(s->Index(), *f, 0, v, 5, 5);
        EXPECT_EQ(Show(code, v), r.want) << r.formula;
        // VLOOKUP reads its first column cell by cell, up to the end of the used area.
        EXPECT_LE(cells.cellValues + cells.visits,
                  std::string(r.formula).rfind("VLOOKUP", 0) == 0 ? 60003 : 10)
            << r.formula;
    }
}
