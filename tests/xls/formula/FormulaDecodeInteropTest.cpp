/*
 * Checks the formula decoder against files written by LibreOffice and gnumeric. Source prepares a
 * tab-separated text and a workbook once for both tests; the tests have the other program convert
 * these to xls and hand the results to CheckFile. DecodeFile walks the records of such a file,
 * rebuilds its sheets and references in an empty workbook and turns the formula cells back into
 * text. CheckFile compares these texts with the ones that went in, then sends each through
 * compile, write and decode once more.
 */
#include "xls/core/XLSCodePage.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include "../ExternalTools.h"
#include "BiffWalk.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace fs = std::filesystem;
using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

// Formulas in our notation; the programs get them with "," between arguments. Formula k stands
// in column B of row k + 1 of the sheet "Data", beside the number k + 1 in column A.
const char* const formulas[] = {
    "1+2*3",
    "(1+2)*3",
    "(2^3)^2",
    "-A1+5",
    "50%",
    "A1<>2",
    "A1>=1",
    "\"a\"&\"b\"",
    "1.5*A1",
    "SUM(A1:A3)",
    "SUM(A1;A2;3)",
    "AVERAGE($A$1:A$3)",
    "IF(A1>1;\"big\";\"small\")",
    "CHOOSE(2;A1;A2;A3)",
    "ROUND(PI();2)",
    "MID(\"abcdef\";2;3)",
    "VLOOKUP(2;A1:A3;1;0)",
    "INDEX(A1:A3;2)",
    "SUMPRODUCT(A1:A3;A1:A3)",
    "COUNTIF(A1:A3;\">1\")",
    "SUM(A:A)",
    "ABS(-3)+MOD(7;3)",
    "LEN(TRIM(\" x \"))",
    "DATE(2020;1;2)",
    "$A1*A$2",
};

// 3-D references: the programs read them from a workbook of ours with the sheets "Data", "Calc"
// and "Last" (they take no sheet names from imported text) and write them again; these formulas
// stand in column B of "Calc".
const char* const sheetFormulas[] = {
    "'Data'!A1*2",
    "SUM('Data':'Last'!A1:B2)",
    "'Last'!$B$2+'Calc'!A1",
    "COUNT('Calc':'Last'!A:A)",
};
// Turns ";" into "," outside string literals. Each quote mark flips the state, so a doubled quote
// inside a literal flips it twice and leaves it as it was. IF(A1>1;"big";"small") becomes
// IF(A1>1,"big","small").
std::string ToolText(const std::string& text)
{
    std::string out;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        out += c == ';' && !quoted ? ',' : c;
    }
    return out;
}

// The formula cells of a file decoded in a workbook with the file's sheets: text by row, or
// "decode" / "text" where that failed.
struct Decoded {
    // Keyed by the row counted from 0, without the sheet, so the formulas of a file must all stand
    // on one sheet; a second one in the same row would replace the first.
    std::map<int, std::string> texts;
    int biffVersion = 0;
};

// book must come in without sheets: the file's sheets are added in their order, and references are
// then resolved by position. The walk relies on the record order of BIFF, with the sheet names and
// EXTERNSHEET in the globals before the cells.
Decoded DecodeFile(const fs::path& file, TXLSWorkbook& book)
{
    Decoded result;
    const std::vector<WalkedRecord> records = WalkWorkbook(file);
    TXLSFormulaBook& formulas = book.Formulas();
    IXLSWorkSheets& sheets = book.Worksheets();
    BiffVersion version = BiffVersion::Biff8;
    bool inSheet = false;
    std::vector<std::u16string> names;
    for (const WalkedRecord& r : records) {
        if (r.id == 0x0809) {
            version = BiffVersionOfBof(r.u16(0));
            result.biffVersion = version == BiffVersion::Biff8 ? 8 : 5;
            // The second word of a BOF record is the type of the substream, and 0x0010 is a
            // worksheet. FORMULA records elsewhere are passed over.
            inSheet = r.u16(2) == 0x0010;
        } else if (r.id == 0x0085) {
            // BOUNDSHEET: the sheet names, as our workbook gets them.
            const std::size_t count = r.data.at(6);
            // BIFF8 puts a flag byte between the length and the name, whose lowest bit tells
            // two-byte characters from one-byte ones, so the name starts at 8. BIFF5 has no such
            // byte: an ANSI name starts at 7.
            std::u16string name;
            if (version == BiffVersion::Biff8) {
                const bool wide = r.data.at(7) & 1;
                for (std::size_t i = 0; i < count; ++i)
                    name += wide ? static_cast<char16_t>(r.u16(8 + 2 * i))
                                 : static_cast<char16_t>(r.data.at(8 + i));
            } else {
                name = AnsiToWide(
                    std::string(r.data.begin() + 7, r.data.begin() + 7 + static_cast<long>(count)));
            }
            sheets.Add()->SetName(name);
        } else if (r.id == 0x0017 && version == BiffVersion::Biff8) {
            // EXTERNSHEET: the reference table numbered as the file numbers it.
            for (int i = 0; i < r.u16(0); ++i) {
                // Entries are 6 bytes long after the count word, with the first and last sheet in
                // their second and third words: at 4 and 6 for entry 0, at 10 and 12 for entry 1.
                // Sheets count from 0 in the file and from 1 in Item.
                const auto first = sheets.Item(r.u16(4 + 6 * i) + 1);
                const auto last = sheets.Item(r.u16(6 + 6 * i) + 1);
                // An entry without both sheets is left out, but the others keep their numbers,
                // since these come from i and not from a running count.
                if (first && last)
                    formulas.ExternSheet().AddRefBySheetIds(i + 1,
                                                            static_cast<std::int32_t>(first->SheetId()),
                                                            static_cast<std::int32_t>(last->SheetId()));
            }
        } else if (inSheet && r.id == 0x0006) {
            // The cell's position opens the record and the token size word stands at 20, after the
            // format, the cached result, the flags and a reserved field. The span starts at that
            // size word, as DecodeFormula expects.
            const int row = r.u16(0), column = r.u16(2);
            std::span<const std::uint8_t> tokens(r.data.data() + 20, r.data.size() - 20);
            auto formula = formulas.DecodeFormula(tokens, version);
            std::u16string text;
            result.texts[row] = !formula                                                 ? "decode"
                                : formulas.FormulaText(*formula, row, column, text) != 1 ? "text"
                                                                                         : WideToUtf8(text);
        }
    }
    return result;
}

// dir is declared first, so the directory exists before the paths in it are formed and is
// destroyed after them.
struct Files {
    testsupport::TempDir dir;
    fs::path tsv;
    fs::path sheetsBook;
    Files()
    {
        TXLSWorkbook book;
        IXLSWorkSheets& sheets = book.Worksheets();
        for (const char16_t* name : {u"Data", u"Calc", u"Last"}) {
            IXLSWorksheet* sheet = sheets.Add();
            sheet->SetName(name);
            sheet->SetValue(0, 0, 1);
            sheet->SetValue(1, 1, 2);
        }
        // Item(2) is "Calc", and column 1 is B. The second formula lands on B2 and takes the place
        // of the 2 stored there above.
        int formulaRow = 0;
        for (const char* f : sheetFormulas)
            sheets.Item(2)->SetValue(formulaRow++, 1, Utf8ToWide(std::string("=") + f));
        sheetsBook = dir / "Sheets.xls";
        book.SaveAsType(sheetsBook, xlsSaveBiff8);
        tsv = dir / "Data.tsv";
        // Binary mode keeps the line ends as "\n" on every platform. The first line is 1, a tab
        // and =1+2*3.
        std::ofstream out(tsv, std::ios::binary);
        int row = 1;
        for (const char* f : formulas)
            out << row++ << "\t=" << ToolText(f) << "\n";
    }
};

// Built on the first call and then shared, so the tests give their output files different names.
// The tests call it after their check for the program, and a skipped test builds nothing.
Files& Source()
{
    static Files files;
    return files;
}

// expected[k] must be the formula in row k. An ASSERT that fails in here leaves this function
// only; the calling test goes on with its next file.
void CheckFile(const fs::path& file, int biffVersion, std::span<const char* const> expected, int sheets)
{
    ASSERT_TRUE(fs::exists(file)) << file;
    TXLSWorkbook book;
    const Decoded decoded = DecodeFile(file, book);
    EXPECT_EQ(decoded.biffVersion, biffVersion);
    ASSERT_EQ(book.Worksheets().Count(), sheets);
    for (int row = 0; row < static_cast<int>(expected.size()); ++row) {
        SCOPED_TRACE(expected[row]);
        auto it = decoded.texts.find(row);
        ASSERT_NE(it, decoded.texts.end());
        EXPECT_EQ(it->second, expected[row]);
    }
    // The texts compile and decode to themselves in our workbook too.
    const auto version = biffVersion == 8 ? BiffVersion::Biff8 : BiffVersion::Biff5;
    TXLSFormulaBook& ours = book.Formulas();
    const auto sheetId = static_cast<std::int32_t>(book.Worksheets().Item(1)->SheetId());
    for (const auto& [row, text] : decoded.texts) {
        auto formula = ours.CompileFormula(Utf8ToWide(text), sheetId);
        ASSERT_TRUE(formula) << text;
        // Has to precede BuildCellTokens, as a compiled text may refer to sheets through the
        // reference table.
        ours.PrepareWrite(version);
        std::vector<std::uint8_t> tokens;
        // Column 1 is B, where the formulas stand. The same row and column go to FormulaText
        // below, so both directions work from one cell.
        ASSERT_EQ(ours.BuildCellTokens(*formula, version, row, 1, tokens), 1) << text;
        auto back = ours.DecodeFormula(tokens, version);
        ASSERT_TRUE(back) << text;
        std::u16string again;
        ours.FormulaText(*back, row, 1, again);
        EXPECT_EQ(WideToUtf8(again), text);
    }
}

} // namespace

TEST(FormulaDecodeInterop, LibreOfficeTokens)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    const Files& files = Source();
    // soffice names its output after the input and writes it to the current directory, hence the
    // cd into a directory of its own. The profile lies in the temporary directory too, apart from
    // the user's.
    const fs::path out = files.dir / "lo";
    fs::create_directories(out);
    Shell("cd " + Quote(out) + " && soffice -env:UserInstallation=file://" +
          (files.dir / "profile").string() +
          " --headless --infilter='CSV:9,34,76,1' --convert-to 'xls:MS Excel 97' " + Quote(files.tsv));
    // A text import makes a single sheet, while the converted workbook below keeps its three.
    CheckFile(out / "Data.xls", 8, formulas, 1);
    Shell("cd " + Quote(out) + " && soffice -env:UserInstallation=file://" +
          (files.dir / "profile").string() + " --headless --convert-to 'xls:MS Excel 97' " +
          Quote(files.sheetsBook));
    CheckFile(out / "Sheets.xls", 8, sheetFormulas, 3);
}

TEST(FormulaDecodeInterop, GnumericTokens)
{
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric is not installed";
    const Files& files = Source();
    // The exporter named biff7 writes BIFF5 streams, so 5 is the version expected from its BOF.
    for (auto [type, version] : {std::pair{"excel_biff8", 8}, std::pair{"excel_biff7", 5}}) {
        SCOPED_TRACE(type);
        // The type is part of the file name, so the second round does not write over the files of
        // the first.
        const fs::path file = files.dir / (std::string("gnumeric-") + type + ".xls");
        Shell("ssconvert -I Gnumeric_stf:stf_csvtab " + Quote(files.tsv) + " " + Quote(file) +
              " -T Gnumeric_Excel:" + type);
        CheckFile(file, version, formulas, 1);
        const fs::path sheetsFile = files.dir / (std::string("sheets-") + type + ".xls");
        Shell("ssconvert " + Quote(files.sheetsBook) + " " + Quote(sheetsFile) +
              " -T Gnumeric_Excel:" + type);
        CheckFile(sheetsFile, version, sheetFormulas, 3);
    }
}
