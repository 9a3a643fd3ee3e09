// What a workbook holds of other books: the cached values of another workbook's cells (XCT and CRN
// records after its SUPBOOK) and the external names of the add-in functions. Read and saved again,
// the file keeps what it had and adds nothing, judged by our own record walk, LibreOffice and
// gnumeric.
#include "Biff5Books.h"
#include "KeptNamesBooks.h"
#include "ReadBack.h"

namespace {

namespace fs = std::filesystem;
using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;
using macrocalls::Chars;
using macrocalls::Number;
using macrocalls::Records;
using macrocalls::Word;
using namespace readback;

// A BIFF8 text with a 16-bit count and 8-bit characters.
std::string Text8(const std::string& text)
{
    return Word(int(text.size())) + "00" + Chars(text);
}

// Sheet1 refers to B1 and C1 of Sheet1 of another workbook, other.xls, which the file does not come
// with: SUPBOOK 0 the own workbook, 1 other.xls with its name Rate (an EXTERNNAME whose formula goes
// on in a CONTINUE record) and its cached cells B1 3.526 and C1 100 (an XCT and a CRN), EXTERNSHEET
// entries 0 Sheet1, 1 other.xls's Sheet1. Sheet1: A1
// ='[other.xls]Sheet1'!$B$1+0 (3.526), B1 =VLOOKUP(3.526;'[other.xls]Sheet1'!$B$1:$C$1;2;FALSE)
// (100).
Records OtherBookReferences()
{
    Records r = keptnames::Globals({"Sheet1"}, {"0000 0000 0000", "0100 0000 0000"});
    const Records supBooks = {
        {0x01AE, "0100" + Text8("\x01other.xls") + Text8("Sheet1")},
        {0x0023, "0000 0000 0000 04 00" + Chars("Rate") + "0700 3a 0100"}, // EXTERNNAME: Rate
        {0x003C, "0000 0100"},                                            // = [other.xls]Sheet1!$B$1
        {0x0059, "0100 0000"},                                          // XCT: one CRN, sheet 0
        {0x005A, "02 01 0000" "01" + Number(3.526) + "01" + Number(100)}, // CRN: row 0, B1:C1
    };
    r.insert(r.end() - 1, supBooks.begin(), supBooks.end());
    r.push_back({0x000A, ""});
    // (LibreOffice reads the first cell of a sheet only after a DIMENSIONS record)
    keptnames::Sheet(r, {{0x0200, "00000000 01000000 0000 0200 0000"},
                         {0x0006, keptnames::Formula(0, 0, Number(3.526), "5a 0100 0000 0100 1e 0000 03")},
                         {0x0006, keptnames::Formula(0, 1, Number(100), "1f" + Number(3.526) +
                                                                          "3b 0100 0000 0000 0100 0200 1e 0200"
                                                                          "1d 00 42 04 6600")}});
    return r;
}

// The records of the globals from the first SUPBOOK to the EXTERNSHEET, by our record walk:
// "SUPBOOK" for each book (the save may write its texts in another form), the others with their
// ids and bodies.
std::vector<std::string> ExternalRecords(const fs::path& file)
{
    std::vector<std::string> out;
    bool in = false;
    for (const WalkedRecord& r : WalkWorkbook(file)) {
        in = in || r.id == rid::SUPBOOK;
        if (in && r.id == rid::EXTERNSHEET)
            break;
        if (in)
            out.push_back(r.id == rid::SUPBOOK ? "SUPBOOK"
                                               : ToHex({std::uint8_t(r.id), std::uint8_t(r.id >> 8)}) + ": " +
                                                     ToHex(r.data));
    }
    return out;
}

// The first line of Sheet1 as LibreOffice shows it.
std::string LibreOfficeRow(const fs::path& file)
{
    const std::string text = ReadText(LibreOfficeConvert(file, "csv:Text - txt - csv (StarCalc):44,34,76,1") /
                                      (file.stem().string() + ".csv"));
    return text.substr(0, text.find_first_of("\r\n"));
}

int CountRecords(const fs::path& file, std::uint16_t id)
{
    int n = 0;
    for (const WalkedRecord& r : WalkWorkbook(file))
        n += r.id == id;
    return n;
}

} // namespace

// The cached values of another workbook's cells and its names stay after its SUPBOOK, as read, the
// CONTINUE records of a name too: LibreOffice, without the other workbook at hand, shows the values
// in the resave as in the original.
TEST(ExternalBooks, CachedValuesOfAnotherBookAreKept)
{
    HandMade file;
    ASSERT_NO_FATAL_FAILURE(file.Open(OtherBookReferences()));
    EXPECT_EQ(FormulaText(file.book, 1, 0, 0), "'[other.xls]Sheet1'!$B$1+0");
    ASSERT_EQ(file.book.SaveAsType(file.again, xlsSaveBiff8), xlsOK);
    EXPECT_EQ(ExternalRecords(file.again), ExternalRecords(file.original));
    ASSERT_EQ(ExternalRecords(file.again).size(), 5u);
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    EXPECT_EQ(LibreOfficeRow(file.original), "3.526,100");
    EXPECT_EQ(LibreOfficeRow(file.again), "3.526,100");
}

// An add-in book without external names (gnumeric's BIFF5 files list one in every EXTERNSHEET
// table) gets none in the resave: gnumeric complains of an external name without a name.
TEST(ExternalBooks, NoExternalNameIsAdded)
{
    testsupport::TempDir dir;
    Records biff8 = keptnames::Globals({"Sheet1"}, {"0000 0000 0000"});
    biff8.insert(biff8.end() - 1, {0x01AE, "0100 013a"}); // SUPBOOK of add-in functions
    biff8.push_back({0x000A, ""});
    keptnames::Sheet(biff8, {{0x0203, "0000 0000 0f00" + Number(1)}});

    const std::vector<biff5books::BookSheet> sheets{{"Sheet1"}};
    Records biff5 = biff5books::Globals(sheets, {});
    // the add-in entry after the own workbook's, the count raised
    for (auto& [id, body] : biff5)
        if (id == 0x0016)
            body = Word(3);
    biff5.insert(std::find(biff5.begin(), biff5.end(), std::pair<std::uint16_t, std::string>{0x0017, "0104"}) + 1,
                 {0x0017, "013a"});
    biff5books::Sheet(biff5, sheets, false, {{0x0203, biff5books::NumberCell(0, 0, 1)}});

    for (const auto& [version, records] : {std::pair{8, biff8}, std::pair{5, biff5}}) {
        SCOPED_TRACE(version);
        const fs::path original = dir / ("addin" + std::to_string(version) + ".xls");
        const fs::path again = dir / ("again" + std::to_string(version) + ".xls");
        ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(original, version == 8, records));
        TXLSWorkbook book;
        ASSERT_EQ(book.Open(original), xlsOK);
        ASSERT_EQ(book.SaveAsType(again, version == 8 ? xlsSaveBiff8 : xlsSaveBiff5), xlsOK);
        EXPECT_EQ(CountRecords(again, rid::EXTERNNAME), 0);
        if (Have("ssconvert")) {
            EXPECT_EQ(Shell("ssconvert " + Quote(again) + " " + Quote(dir / "out.csv") + " 2>&1 | grep CRITICAL"), "");
        }
    }
}
