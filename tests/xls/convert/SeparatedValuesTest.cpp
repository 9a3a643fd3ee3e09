/*
 * Checks comma- and tab-separated output at three levels: the quoting of one field, the text of
 * one value, and whole arrays saved to a byte vector or a file. The last test goes through a
 * workbook's save types instead and has a Python script read the files back, so its expected text
 * is built from the cell values. Raw bytes are compared where line ends, byte-order marks or
 * replaced characters matter.
 */
#include "xls/convert/SeparatedValues.h"
#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

namespace {

// Built from the iterator range, so the zero bytes of UTF-16 output stay in the string.
std::string Bytes(const std::vector<std::uint8_t>& v)
{
    return {v.begin(), v.end()};
}

// A failed save is recorded but does not stop the test, so the caller's own comparison still runs
// on whatever bytes came out.
std::string Save(TXLSCSVSaver& saver, const Variant& value)
{
    std::vector<std::uint8_t> out;
    EXPECT_EQ(saver.SaveToStream(out, value), 1);
    return Bytes(out);
}

TEST(SeparatedValuesTest, QuotesOnlyWhatNeedsIt)
{
    // A blank, a quote, CR, LF or the separator in use brings on the quotes, and inner quotes are
    // doubled. The last three rows show that the separator decides: a tab is quoted only in
    // tab-separated text, a comma only in comma-separated text.
    struct Case {
        const char16_t* text;
        char16_t separator;
        const char16_t* expected;
    } cases[] = {
        {u"plain", u',', u"plain"},
        {u"", u',', u""},
        {u"a b", u',', u"\"a b\""},
        {u"a,b", u',', u"\"a,b\""},
        {u"say \"hi\"", u',', u"\"say \"\"hi\"\"\""},
        {u"line\nbreak", u',', u"\"line\nbreak\""},
        {u"cr\rhere", u',', u"\"cr\rhere\""},
        {u"tab\there", u',', u"tab\there"},
        {u"tab\there", u'\t', u"\"tab\there\""},
        {u"a,b", u'\t', u"a,b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TXLSCSVSaver::QuoteField(c.text, c.separator), c.expected) << WideToUtf8(c.text);
}

TEST(SeparatedValuesTest, FieldTexts)
{
    EXPECT_EQ(TXLSCSVSaver::FieldText(Variant(true)), u"True");
    EXPECT_EQ(TXLSCSVSaver::FieldText(Variant(false)), u"False");
    EXPECT_EQ(TXLSCSVSaver::FieldText(Variant::null()), u"");
    EXPECT_EQ(TXLSCSVSaver::FieldText(Variant()), u"");
    EXPECT_EQ(TXLSCSVSaver::FieldText(Variant(42)), u"42");
    EXPECT_EQ(TXLSCSVSaver::FieldText(Variant(-2.5)), u"-2.5");
    // A whole serial shows the date alone; the fraction 0.75 is 0.75 * 24 = 18 hours and adds the
    // time.
    EXPECT_EQ(TXLSCSVSaver::FieldText(Variant::date(45000)), u"3/15/2023");
    EXPECT_EQ(TXLSCSVSaver::FieldText(Variant::date(45000.75)), u"3/15/2023 18:00:00");
    EXPECT_EQ(TXLSCSVSaver::FieldText(Variant::error(errorNA)), u"#N/A");
    EXPECT_EQ(TXLSCSVSaver::FieldText(Variant::error(errorDiv0)), u"#DIV/0!");
}

TEST(SeparatedValuesTest, ArraysScalarsAndEncodings)
{
    Variant grid = Variant::array(2, 2);
    grid.at(0, 0) = Variant(1);
    grid.at(0, 1) = Variant(u"a b");
    grid.at(1, 0) = Variant(true);
    grid.at(1, 1) = Variant::null();
    TXLSCSVSaver csv;
    // The null in the last cell keeps its separator, so the second row ends in a comma before CR
    // LF.
    EXPECT_EQ(Save(csv, grid), "1,\"a b\"\r\nTrue,\r\n");
    EXPECT_EQ(Save(csv, Variant(u"x")), "x\r\n");
    // One row of fields.
    Variant row = Variant::array(1, 3);
    row.at(0, 0) = Variant(u"\u00e9t\u00e9");      // Windows-1252 holds it
    row.at(0, 1) = Variant(u"\u043c\u0438\u0440"); // it does not
    TXLSTSVSaver tsv;
    // Each of the three Cyrillic letters becomes one '?'. The third element was never assigned and
    // leaves an empty field after the second tab.
    EXPECT_EQ(Save(tsv, row), "\xe9t\xe9\t???\t\r\n");
    TXLSTSVSaver tsv16(true);
    // The length 8 is given because the literal holds zero bytes: two bytes each for the mark,
    // U+043C, CR and LF.
    EXPECT_EQ(Save(tsv16, Variant(u"\u043c")), std::string("\xff\xfe\x3c\x04\r\0\n\0", 8));
    // The byte-order mark comes also when there are no lines.
    EXPECT_EQ(Save(tsv16, Variant::array(0, 0)), "\xff\xfe");
}

TEST(SeparatedValuesTest, FileThatCannotBeCreated)
{
    testsupport::TempDir dir;
    TXLSCSVSaver csv;
    EXPECT_EQ(csv.SaveToFile((dir.path() / "missing" / "x.csv").u16string(), Variant(1)), -1);
    // The same saver is used again, so a failed save must not spoil the next one.
    EXPECT_EQ(csv.SaveToFile((dir.path() / "x.csv").u16string(), Variant(1)), 1);
    EXPECT_EQ(testsupport::readFile(dir.path() / "x.csv"), "1\r\n");
}

// A sheet with commas, quotes, line breaks, blanks and non-Latin text saved through the workbook's
// save types and read back by Python's csv module.
TEST(SeparatedValuesTest, PythonReadsTheSavedSheet)
{
    using externaltools::Quote;
    using externaltools::Shell;
    TXLSWorkbook book;
    IXLSWorksheet* sheet = book.Worksheets().Add();
    // The used range starts at B2.
    const char16_t* texts[3][3] = {
        {u"name", u"a, b", u"say \"hi\""},
        {u"two\r\nlines", u"", u"\u041f\u0440\u0438\u0432\u0435\u0442 \u4e16\u754c"},
        {u"last", u"tab\tin", u"\U0001F600"},
    };
    // Indices count from zero, so texts[0][0] goes to B2. The empty text is not set, yet its blank
    // cell must come back as an empty field.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (*texts[r][c])
                sheet->SetValue(r + 1, c + 1, Variant(texts[r][c]));
    sheet->SetValue(4, 1, Variant(2.5));
    std::string expected;
    for (const auto& row : texts) {
        // Neither U+001F nor U+001E occurs in the cells, so commas, tabs and line breaks inside a
        // text cannot pass for a boundary.
        for (int c = 0; c < 3; ++c)
            expected += WideToUtf8(row[c]) + (c < 2 ? "\x1f" : "\x1e");
    }
    expected += "2.5\x1f\x1f\x1e";

    testsupport::TempDir dir;
    const std::string script = (testsupport::sourceDir() / "tests/xls/convert/csv_read.py").string();
    struct Type {
        int type;
        const char* encoding;
        const char* delimiter;
    } types[] = {{xlsSaveUnicodeCSV, "utf-16", "comma"}, {xlsSaveUnicodeTabText, "utf-16", "tab"}};
    for (const Type& t : types) {
        const auto file = dir / ("sheet" + std::to_string(t.type) + ".txt");
        ASSERT_EQ(book.SaveAsType(file, t.type), 1);
        EXPECT_EQ(Shell("/usr/bin/python3 " + Quote(script) + " " + Quote(file) + " " + t.encoding + " " +
                        t.delimiter),
                  expected)
            << t.type;
        std::vector<std::uint8_t> stream;
        ASSERT_EQ(book.SaveToStreamType(stream, t.type), 1);
        EXPECT_EQ(Bytes(stream), testsupport::readFile(file));
    }
    // 8-bit text: the Latin cells come back, the others as '?'.
    const auto file = dir / "sheet.csv";
    ASSERT_EQ(book.SaveAsType(file, xlsSaveCSV), 1);
    const std::string back = Shell("/usr/bin/python3 " + Quote(script) + " " + Quote(file) + " cp1252 comma");
    EXPECT_EQ(back.substr(0, back.find("two")), "name\x1f"
                                                "a, b\x1fsay \"hi\"\x1e");
    // Six Cyrillic letters and two Chinese characters turn into question marks one for one, while
    // the blank between them survives.
    EXPECT_NE(back.find("\x1f?????? ??\x1e"), std::string::npos) << back;
    EXPECT_EQ(book.SaveAsType(dir / "tabs.txt", xlsSaveTabText), 1);
    // The first 26 bytes are the whole first row: 4 + 1 + 6 + 1 + 12 + 2, counting quotes, tabs
    // and CR LF.
    EXPECT_EQ(testsupport::readFile(dir / "tabs.txt").substr(0, 26),
              "name\t\"a, b\"\t\"say \"\"hi\"\"\"\r\n");
    EXPECT_EQ(book.SaveAsType(" ", xlsSaveCSV), xlsFail);
}

} // namespace
