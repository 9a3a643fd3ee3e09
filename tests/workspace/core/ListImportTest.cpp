/*
 * Feeds list texts through the import and compares the rows, refusal codes and messages that come
 * out. A text passes through ImportList together with a format derived from the settings, a number
 * format and the table to append to; reading stops at the first refused line and keeps the rows
 * before it. The codes of that line then go to ListImportReport or ListImportMessage for the
 * wording. Other tests cover line splitting, decoding of the bytes, and the way back from rows to
 * text.
 */
#include "workspace/core/ListImport.h"

#include <gtest/gtest.h>

namespace {

// Rows as "size|quantity|third" joined by ";".
std::string Shown(const std::vector<ListRow>& rows)
{
    // The fourth field of a row is left out, so a comparison made through this text says nothing
    // about it.
    std::string s;
    for (const ListRow& r : rows)
        s += (s.empty() ? "" : ";") + r.size + "|" + r.quantity + "|" + r.third;
    return s;
}

// Builds the import format by way of the settings, as ListFormatOf expects them. The column order
// goes into both the piece and the stock setting, so the same number applies whichever of the two
// the kind uses.
ListImportFormat Format(ListKind kind, int separatorCode, int headerLine, int columnOrder)
{
    FormatSettings settings;
    settings.ImportSeparatorCode = separatorCode;
    settings.ImportHeaderLine = headerLine;
    settings.PieceColumnOrder = settings.StockColumnOrder = columnOrder;
    return ListFormatOf(settings, kind);
}

NumberFormat Decimals()
{
    NumberFormat nf;
    nf.update();
    return nf;
}

// One import into an empty table. When the import is refused, rows still lists what was read
// before the refused line, and both code and dataLine must be given; a case that leaves them out
// expects no refusal.
struct Case {
    const char* name;
    ListKind kind;
    int separatorCode, headerLine, columnOrder;
    std::string text;
    const char* rows;
    int code = 0;     // first refusal, 0 when none
    int dataLine = 0; // its ordinal among the data lines
};

const ListKind P = ListKind::Pieces;
const ListKind S = ListKind::Stock;
const ListKind SL = ListKind::SampleList;
const ListKind KL = ListKind::StockList;

// Imports the text of each case and compares five results: rows, end marker, first code, data line
// and number of added rows. Failures show the case name, so names should stay distinct.
void ExpectCases(const std::vector<Case>& cases)
{
    const NumberFormat nf = Decimals();
    for (const Case& c : cases) {
        ListImportResult r =
            ImportList(c.text, c.kind, Format(c.kind, c.separatorCode, c.headerLine, c.columnOrder), nf, {});
        EXPECT_EQ(Shown(r.rows), c.rows) << c.name;
        // The case name decides what is expected here: a case must contain "end line" in its name
        // exactly when its text stops at the end marker. Renaming such a case makes this check
        // fail.
        EXPECT_EQ(r.endMarker, std::string(c.name).find("end line") != std::string::npos) << c.name;
        // Just the first code is compared; a line that fails several checks has its own test
        // below.
        EXPECT_EQ(r.codes.empty() ? 0 : int(r.codes.front()), c.code) << c.name;
        EXPECT_EQ(r.dataLine, c.dataLine) << c.name;
        // Holds because the import starts from an empty table. With rows already there, added and
        // the row count would differ.
        EXPECT_EQ(r.added, int(r.rows.size())) << c.name;
    }
}

TEST(ListImport, ReadsEverySeparatorCodeColumnOrderAndLineEnd)
{
    // The piece total may reach 5000: 4000 and 1001 make 5001, so the second line is refused and
    // the first stays. For stock, 5000, -1 and 1 pass, which add up to 5000 with the -1 taken as
    // it stands, while 5000 and 2 are refused. With codes 4 to 6 an empty field keeps its place,
    // so "1200,,4" has no quantity and fails, while "1200,4,,X" just has an empty mark. Blanks
    // inside a mark turn into underscores.
    ExpectCases({
        // Separator codes 0 and 3: blank and tab, runs count as one.
        {"code 3 CRLF", P, 3, 1, 0, "Size Qty Mark\r\n1200  4\tDoor\r\n", "1200|4|Door"},
        {"code 3 LF", P, 3, 1, 0, "Size Qty Mark\n1200  4\tDoor\n", "1200|4|Door"},
        {"code 0 CR only", P, 0, 0, 0, "1200 4 A\r 900\t\t2 B\r", "1200|4|A;900|2|B"},
        {"leading blanks", P, 3, 0, 0, "   1200 4\n", "1200|4|"},
        {"code 1 blanks", P, 1, 0, 0, "1200     4  Door  \r\n", "1200|4|Door"},
        {"code 2 tabs", P, 2, 0, 0, "1200\t\t4\tBig door\n", "1200|4|Big_door"},
        {"code 2 no header", P, 2, 1, 0, "1200\t4\n1300\t5\n", "1300|5|"},
        // Comma, semicolon and both: every separator ends a field.
        {"code 4", P, 4, 1, 0, "Size,Qty,Mark\r\n1200,4,Big door\r\n", "1200|4|Big_door"},
        {"code 4 empty quantity", P, 4, 0, 0, "1200,,4\n", "", ImportFormatError, 1},
        {"code 4 empty mark", P, 4, 0, 0, "1200,4,,X\n", "1200|4|"},
        {"code 4 trailing comma", P, 4, 0, 0, "1200,4,\n", "1200|4|"},
        {"code 5", P, 5, 0, 0, "1200;4;X\n1250.5;1;Y", "1200|4|X;1250.5|1|Y"},
        {"code 6", P, 6, 0, 0, "1200,4;X\r\n", "1200|4|X"},
        {"code 5 leading separator", P, 5, 0, 0, ";1200;4\n", "", ImportFormatError, 1},
        // Column orders: size, quantity, mark fields 13 2, 21 3, 31 2, 23 1, 32 1.
        {"order 1", P, 3, 0, 1, "1200 Door 4\n", "1200|4|Door"},
        {"order 2", P, 3, 0, 2, "4 1200 Door\n", "1200|4|Door"},
        {"order 3", P, 3, 0, 3, "4 Door 1200\n", "1200|4|Door"},
        {"order 4", P, 3, 0, 4, "Door 1200 4\n", "1200|4|Door"},
        {"order 5", P, 3, 0, 5, "Door 4 1200\n", "1200|4|Door"},
        {"order 9 as 0", P, 3, 0, 9, "1200 4 Door\n", "1200|4|Door"},
        {"stock order 3", S, 4, 0, 3, "10,12.5,6000\n", "6000|10|12.5"},
        // Quotes, marks and the end line.
        {"quoted sizes", P, 4, 0, 0, "'1200',4\n\"1300\",\"2\"\n\" '1400' \",1\n", "1200|4|;1300|2|;1400|1|"},
        {"mark cut", P, 4, 0, 0, "1200,4,ABCDEFGHIJ\n", "1200|4|ABCDEFGH"},
        {"end line", P, 3, 1, 0, "head\n1200 4\n900 2\n555 555\n800 1\n", "1200|4|;900|2|"},
        {"empty lines", P, 3, 1, 0, "\n  \r\nhead\n\n1200 4\n", "1200|4|"},
        {"imperial size", P, 3, 0, 0, "5'-5-1/2\" 2\n", "65.5|2|"},
        // Checks and errors keep the rows before.
        {"bad line", P, 3, 0, 0, "1200 4\nabc 5\n1300 2\n", "1200|4|", ImportFormatError, 2},
        {"too few fields", P, 3, 0, 0, "1200\n", "", ImportFormatError, 1},
        {"decimal quantity", P, 3, 0, 0, "1200 4.5\n", "", ImportFormatError, 1},
        {"pieces -1", P, 3, 0, 0, "1200 -1\n", "", ImportQuantityNegative, 1},
        {"zero size", P, 3, 0, 0, "1200 1\n0 1\n", "1200|1|", ImportSizeNotPositive, 2},
        {"pieces total", P, 3, 0, 0, "1200 4000\n900 1001\n", "1200|4000|", ImportTotalLimit, 2},
        {"huge size", P, 3, 0, 0, "99999999999 4\n", "", ImportSizeRange, 1},
        {"huge quantity", P, 3, 0, 0, "1200 99999999999\n", "", ImportQuantityRange, 1},
        {"stock -1", S, 3, 0, 0, "6000 -1 10\n", "6000|-1|10"},
        {"stock -2", S, 3, 0, 0, "6000 -2 10\n", "", ImportQuantityNegative, 1},
        {"stock no cost", S, 4, 0, 0, "6000,3\n6500,2,\n", "6000|3|0;6500|2|0"},
        {"stock cost 0", S, 4, 0, 0, "6000,3,0\n", "6000|3|0"},
        {"stock cost negative", S, 4, 0, 0, "6000,3,-1\n", "", ImportCostNegative, 1},
        {"stock bad cost", S, 4, 0, 0, "6000,3,abc\n", "", ImportFormatError, 1},
        {"stock huge cost", S, 4, 0, 0, "6000,3,99999999999\n", "", ImportCostRange, 1},
        {"stock total", S, 3, 0, 0, "6000 5000\n6000 -1\n6000 1\n", "6000|5000|0;6000|-1|0;6000|1|0"},
        {"stock total over", S, 3, 0, 0, "6000 5000\n6000 2\n", "6000|5000|0", ImportTotalLimit, 2},
    });
}

// Covers the sample and stock lists, where the quantity of a single row is limited to 100000 in
// either direction and no total is kept.
TEST(ListImport, TheStockPageListsKeepTheirOwnLimits)
{
    // 1001 rows of 5000 pass both the row limit of 1000 and the total limit of 5000 that stop an
    // import into the piece table.
    std::string many;
    for (int i = 1; i <= 1001; ++i)
        many += std::to_string(i) + " 5000 X\n";
    std::string expected;
    for (int i = 1; i <= 1001; ++i)
        expected += (i > 1 ? ";" : "") + std::to_string(i) + "|5000|X";
    // A quantity of 100000 or -100000 is accepted and 100001 is refused. The value -99999999999,
    // too large for a 32-bit integer, gives the same ImportListQuantity code and not the
    // ImportQuantityRange of the tables.
    ExpectCases({
        // No row or total limit, either sign, marks and costs as the tables read them.
        {"samples past the table limits", SL, 3, 0, 0, many, expected.c_str()},
        {"negative plan", SL, 2, 1, 0, "Size\tPlan\tMark\n800\t-100000\tBig door\n", "800|-100000|Big_door"},
        {"plan past limit", SL, 3, 0, 0, "800 1\n800 100001\n", "800|1|", ImportListQuantity, 2},
        {"plan far past limit", SL, 3, 0, 0, "800 -99999999999\n", "", ImportListQuantity, 1},
        {"sample zero size", SL, 3, 0, 0, "0 1\n", "", ImportSizeNotPositive, 1},
        {"sample bad size", SL, 3, 0, 0, "8x0 1\n", "", ImportFormatError, 1},
        {"sample order 4", SL, 3, 0, 4, "Door 1200 4\n", "1200|4|Door"},
        {"stock list negative avail", KL, 4, 0, 0, "6000,-7,12.5\n6000,100000\n",
         "6000|-7|12.5;6000|100000|0"},
        {"stock list -100001", KL, 4, 0, 0, "6000,-100001,1\n", "", ImportListQuantity, 1},
        {"stock list cost negative", KL, 4, 0, 0, "6000,1,-1\n", "", ImportCostNegative, 1},
        {"stock list order 3", KL, 4, 0, 3, "10,12.5,6000\n", "6000|10|12.5"},
        {"list end line", KL, 3, 1, 0, "head\n6000 1\n555 555\n7000 1\n", "6000|1|0"},
    });
}

// The same code gets different words for each list, since the kind is passed along with it. The
// carriage returns inside the messages are part of the expected text.
TEST(ListImport, ListMessagesNameTheList)
{
    const NumberFormat nf = Decimals();
    ListImportResult s = ImportList("800 1\n0 200000 X\n", SL, Format(SL, 3, 0, 0), nf, {});
    // The second line breaks two rules at once. The quantity code comes first, so the report built
    // from codes[0] speaks of the quantity and not of the zero size.
    ASSERT_EQ(s.codes, (std::vector<ListImportCode>{ImportListQuantity, ImportSizeNotPositive}));
    EXPECT_EQ(ListImportReport(s, s.codes[0], SL, nf),
              "Sample quantity exceeds \rprogram limit:  100000\rSee sample file (list) line/row # 2.\r"
              "All lines/rows below are omited.");
    EXPECT_EQ(ListImportMessage(ImportSizeNotPositive, SL, nf), "Sample lengths must be positive.");
    EXPECT_EQ(ListImportMessage(ImportFormatError, SL, nf),
              "Piece samples import file format or reading error.");
    ListImportResult k = ImportList("6000 x\n", KL, Format(KL, 3, 0, 0), nf, {});
    EXPECT_EQ(ListImportReport(k, k.codes[0], KL, nf),
              "Stock material import file format or reading error.\rSee stock file (list) line/row # 1.\r"
              "All lines/rows below are omited.");
    EXPECT_EQ(ListImportMessage(ImportListQuantity, KL, nf),
              "Stock quantity exceeds \rprogram limit:  100000");
}

TEST(ListImport, OneLineCanFailSeveralChecks)
{
    ListImportResult r = ImportList("0 -3\n", P, Format(P, 3, 0, 0), Decimals(), {});
    EXPECT_EQ(r.codes, (std::vector<ListImportCode>{ImportQuantityNegative, ImportSizeNotPositive}));
    EXPECT_EQ(r.dataLine, 1);
}

// Appends to tables that are nearly full. The row limit is 1000 for pieces, and the stock table is
// filled to 100 rows.
TEST(ListImport, AppendingStopsAtTheRowLimitAfterMergingDuplicates)
{
    const NumberFormat nf = Decimals();
    std::vector<ListRow> table;
    // The sizes 1 to 999 are all different, so no rows can be merged and exactly one place is
    // left.
    for (int i = 1; i <= 999; ++i)
        table.push_back({std::to_string(i), "1", "", ""});
    ListImportResult r = ImportList("5000 1 A\n5001 1 B\n", P, Format(P, 3, 0, 0), nf, table);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.rows.size(), 1000u);
    EXPECT_EQ(r.codes, std::vector<ListImportCode>{ImportRowLimit});
    EXPECT_EQ(r.dataLine, 2);
    EXPECT_EQ(ListImportMessage(r.codes[0], P, nf), "Piece group number exceeds \rprogram limit:  1000");

    // A full stock table with two equal rows makes room by merging them; -1 stays unlimited.
    std::vector<ListRow> stock;
    // 98 different rows and the two of size 6000 below make 100.
    for (int i = 1; i <= 98; ++i)
        stock.push_back({std::to_string(1000 + i), "1", "2", "0"});
    stock.push_back({"6000", "-1", "3", "1"});
    stock.push_back({"6000.00", "2", "3.0", "4"});
    // "6000" and "6000.00" as well as "3" and "3.0" are equal as numbers, so the two rows merge
    // although their texts differ. That leaves 99 rows, and the new one becomes the hundredth.
    ListImportResult m = ImportList("7000 2 5\n", S, Format(S, 3, 0, 0), nf, stock);
    EXPECT_TRUE(m.merged);
    EXPECT_FALSE(m.stopped());
    ASSERT_EQ(m.rows.size(), 100u);
    // The merged row keeps the place and the spelling of the first one. Its quantity stays -1 and
    // does not become -1 + 2 = 1, while the fourth fields are added: 1 + 4 = 5.
    EXPECT_EQ(m.rows[98], (ListRow{"6000", "-1", "3", "5"}));
    EXPECT_EQ(Shown({m.rows.back()}), "7000|2|5");
}

// The line is counted among the data lines of the import: the header and empty lines before it and
// the rows of the table before the import do not count.
TEST(ListImport, ReportCountsTheDataLinesOfTheImport)
{
    const NumberFormat nf = Decimals();
    // Hides the Case declared above within this test; it adds a starting table and holds the full
    // report text.
    struct Case {
        const char* text;
        int headerLine;
        std::vector<ListRow> table;
        const char* report;
    };
    // In the first text "12x0 5" stands on the fourth line but is reported as 2, because the
    // header and the empty line are left out. In the second, the row already in the table does not
    // push the number from 1 to 2.
    const Case cases[] = {
        {"head\n1200 4\n\n12x0 5\n1300 1\n", 1, {},
         "Piece import file format or reading error.\rSee piece file (list) line/row # 2.\r"
         "All lines/rows below are omited."},
        {"\n  \nhead\n\n0 4\n", 1, {{"500", "1", "", "X"}},
         "Piece lengths must be positive.\rSee piece file (list) line/row # 1.\r"
         "All lines/rows below are omited."},
        {"1200 4\r\n900 2\r\n\r\n800 -1\r\n", 0, {},
         "Piece quantities must be positive integers.\rSee piece file (list) line/row # 3.\r"
         "All lines/rows below are omited."},
    };
    for (const Case& c : cases) {
        ListImportResult r = ImportList(c.text, P, Format(P, 3, c.headerLine, 0), nf, c.table);
        ASSERT_TRUE(r.stopped()) << c.text;
        EXPECT_EQ(ListImportReport(r, r.codes[0], P, nf), c.report) << c.text;
    }
    ListImportResult s = ImportList("Size Max Cost\n6000 1 -5\n", S, Format(S, 3, 1, 0), nf, {});
    EXPECT_EQ(ListImportReport(s, s.codes[0], S, nf),
              "Stock costs must be positive.\rSee stock file (list) line/row # 1.\r"
              "All lines/rows below are omited.");
}

// The limit of 50 fields is tested on both sides.
TEST(ListImport, SplitsLinesOfAtMostFiftyFields)
{
    std::vector<std::string> fields;
    std::string line;
    // The text ends with a separator, which closes the fiftieth field and does not open another
    // one.
    for (int i = 0; i < 50; ++i)
        line += "1,";
    EXPECT_TRUE(SplitImportLine(line, ",,", true, fields));
    EXPECT_EQ(fields.size(), 50u);
    // The added "1" is field 51. The split reports failure, and ImportList turns that into a
    // format error.
    EXPECT_FALSE(SplitImportLine(line + "1", ",,", true, fields));
    EXPECT_EQ(ImportList(line + "1\n", P, Format(P, 4, 0, 0), Decimals(), {}).codes.front(),
              ImportFormatError);
}

// The import works on UTF-8, so raw bytes go through DecodeListText first.
TEST(ListImport, ReadsMarksInEveryEncoding)
{
    const NumberFormat nf = Decimals();
    const std::string utf8 = "1200,4,T\xC3\xBCr\xC3\xA9\n";
    // The same mark as UTF-8, as UTF-8 with a byte order mark, and with one byte per accented
    // letter. All three must end as the same UTF-8 row, with the byte order mark gone before the
    // size is read.
    for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8, std::string("1200,4,T\xFCr\xE9\n")}) {
        ListImportResult r = ImportList(DecodeListText(bytes), P, Format(P, 4, 0, 0), nf, {});
        EXPECT_EQ(Shown(r.rows), "1200|4|T\xC3\xBCr\xC3\xA9");
    }
    // The cut counts characters, not bytes.
    ListImportResult cut =
        ImportList("1200,4,\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBCXY\n", P,
                   Format(P, 4, 0, 0), nf, {});
    EXPECT_EQ(cut.rows.at(0).third, "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC");
    // E2 82 lacks its third byte, so the whole text is read one byte per character: E2 becomes C3
    // A2 and 82 becomes C2 82.
    EXPECT_EQ(DecodeListText("ab\xE2\x82"), "ab\xC3\xA2\xC2\x82"); // a cut sequence is not UTF-8
}

// Writes rows as text and reads them back. The column order must be 0, because the text is written
// in that order.
TEST(ListImport, CopiedRowsReadBackWithTheDefaultColumnOrders)
{
    const NumberFormat nf = Decimals();
    const std::vector<ListRow> pieces{{"1200", "4", "Door", "0"}, {"850.5", "12", "", "3"}};
    const std::vector<ListRow> stock{{"6000", "-1", "12.5", "2"}, {"4000", "3", "0", ""}};
    const std::vector<ListRow> samples{{"800", "-3", "A_1", ""}, {"350", "0", "", "2"}};
    const std::vector<ListRow> list{{"6000", "-7", "12.5", "1"}};
    // An empty field is written as a pair of quotes. Runs of tabs count as one separator on
    // import, so without the quotes the 3 of the second row would slide into the mark column.
    EXPECT_EQ(ListRowsText(pieces, P, '\t', true), "Size\tQty\tMark\tLeft\t\r\n1200\t4\tDoor\t0\t\r\n"
                                                   "850.5\t12\t\"\"\t3\t\r\n");
    EXPECT_EQ(ListRowsText(samples, SL, ',', true),
              "Size,Plan,Mark,Copy,\r\n800,-3,A_1,\"\",\r\n350,0,\"\",2,\r\n");
    EXPECT_EQ(ListRowsText(list, KL, '\t', true), "Size\tAvail\tCost\tCopy\t\r\n6000\t-7\t12.5\t1\t\r\n");
    // The separator code must match the character written: 2 reads tabs and 4 reads commas. The
    // header setting likewise has to agree with whether a header is written, or the first row
    // would be lost or the header read as data.
    struct Way {
        int separatorCode;
        char separator;
        int headerLine;
    } ways[] = {{2, '\t', 1}, {2, '\t', 0}, {4, ',', 1}, {4, ',', 0}};
    for (const Way& w : ways) {
        for (const auto& [kind, rows] :
             {std::pair{P, pieces}, std::pair{S, stock}, std::pair{SL, samples}, std::pair{KL, list}}) {
            const std::string text = ListRowsText(rows, kind, w.separator, w.headerLine == 1);
            ListImportResult r =
                ImportList(text, kind, Format(kind, w.separatorCode, w.headerLine, 0), nf, {});
            EXPECT_FALSE(r.stopped()) << text;
            // Compares size, quantity and third field; the written fourth column is not checked
            // here.
            EXPECT_EQ(Shown(r.rows), Shown(rows)) << text;
        }
    }
}

// In the array the cost comes last, after the pieces, but in the text it is written before them.
// The pieces thus stay in the last column, with or without the cost. Data rows end with a
// separator and the header does not.
TEST(ListImport, LayoutRowsCarryTheCostOnlyWhenAsked)
{
    const std::vector<std::array<std::string, 6>> rows{{"1", "2", "6000", "150", "1200 x4", "12.5"}};
    EXPECT_EQ(LayoutRowsText(rows, '\t', false),
              "No\tMult\tSize\tOffcut\t Pieces to cut out\r\n1\t2\t6000\t150\t1200 x4\t\r\n");
    EXPECT_EQ(LayoutRowsText(rows, ',', true),
              "No,Mult,Size,Offcut,Cost, Pieces to cut out\r\n1,2,6000,150,12.5,1200 x4,\r\n");
}

} // namespace
