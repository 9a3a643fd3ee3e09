// Faults at the edges of the writer, judged by xlrd where a reader sees them.

#include "../BiffRecords.h"
#include "../ExternalTools.h"

#include "TestSupport.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Cells.h"
#include "xls/model/Range.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/DBCell.h"
#include "xls/records/SST.h"
#include "xls/records/XF.h"
#include "xls/write/WorksheetWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace fs = std::filesystem;
using externaltools::Quote;
using externaltools::Shell;

namespace {

// What xlrd reads of a saved file (see xlrd_dump.py); status 0 when it could read it.
std::string XlrdDump(const fs::path& file, int* status = nullptr)
{
    int rc = 0;
    std::string out = Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/xlrd_dump.py") +
                                " " + Quote(file),
                            &rc);
    if (status)
        *status = rc;
    return out;
}

bool Has(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

struct Book {
    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
    testsupport::TempDir dir;

    // Saves in the version; the file's path.
    fs::path Save(int type, int expected = 1)
    {
        const fs::path file = dir / ("book" + std::to_string(type) + ".xls");
        EXPECT_EQ(workbook.SaveAsType(file, type), expected);
        return file;
    }
};

TEST(WriterEdges, Biff5TextsInTheWorkbooksCodePage)
{
    Book b;
    b.workbook.SetCodePage(1251);
    ASSERT_TRUE(b.sheet->SetName(u"Лист1"));
    ASSERT_TRUE(b.workbook.Worksheets().Add()->SetName(u"Лист2"));
    b.sheet->SetValue(0, 0, Variant(u"Привет"));
    b.workbook.Worksheets().Item(2)->SetValue(0, 0, Variant(2.0));
    const fs::path file = b.Save(xlsSaveBiff5);
    const std::string dump = XlrdDump(file);
    EXPECT_TRUE(Has(dump, "sheet Лист1")) << dump;
    EXPECT_TRUE(Has(dump, "sheet Лист2")) << dump;
    EXPECT_TRUE(Has(dump, "0 0 1 'Привет'")) << dump;
    if (externaltools::Have("ssconvert")) {
        const std::string csv = Shell("ssconvert -S -T Gnumeric_stf:stf_csv " + Quote(file) + " " +
                                      Quote(b.dir / "out.csv") + " && cat " + Quote(b.dir / "out.csv.1"));
        EXPECT_NE(csv.find('2'), std::string::npos) << csv;
    }

    // Texts the code page cannot hold become '?', the save says so, and the sheets keep
    // distinct names.
    b.workbook.SetCodePage(1252);
    EXPECT_EQ(b.workbook.SaveAsType(file, xlsSaveBiff5), xlsTextReplaced);
    const std::string replaced = XlrdDump(file);
    EXPECT_TRUE(Has(replaced, "sheet ????1")) << replaced;
    EXPECT_TRUE(Has(replaced, "sheet ????2")) << replaced;
    b.workbook.Worksheets().Item(2)->SetName(u"Лист1x");
    ASSERT_TRUE(b.sheet->SetName(u"Лист1"));
    b.workbook.Worksheets().Item(2)->SetName(u"Шшшш1");
    EXPECT_EQ(b.workbook.SaveAsType(file, xlsSaveBiff5), xlsTextReplaced);
    const std::string unique = XlrdDump(file);
    EXPECT_TRUE(Has(unique, "sheet ????1")) << unique;
    EXPECT_TRUE(Has(unique, "sheet ????1(2)")) << unique;

    // The C1 characters without a Windows-1252 byte are '?' too, which xlrd reads.
    b.workbook.Worksheets().Item(2)->SetName(u"Two");
    b.sheet->SetName(u"One");
    b.sheet->SetValue(0, 0, Variant(std::u16string(u"a\u0081\u008D\u008F\u0090\u009Db\u20AC")));
    EXPECT_EQ(b.workbook.SaveAsType(file, xlsSaveBiff5), xlsTextReplaced);
    EXPECT_TRUE(Has(XlrdDump(file), "0 0 1 'a?????b€'"));
    b.sheet->SetValue(0, 0, Variant(u"caf\u00e9 \u20AC"));
    EXPECT_EQ(b.workbook.SaveAsType(file, xlsSaveBiff5), 1);
}

// A font name outside Windows-1252 (MS P Gothic in full-width letters) is written whole in BIFF8,
// in UTF-16, so that save replaced nothing; BIFF5 writes it in the code page with '?' and says so,
// as it does for a cell's text.
TEST(WriterEdges, FontNamesOutsideTheCodePage)
{
    Book b;
    b.sheet->Range("A1", "A1")->SetFontName(u"ＭＳ Ｐゴシック");
    b.sheet->SetValue(0, 0, Variant(u"plain"));
    const std::string fontOfA1 = "/usr/bin/python3 -c \"import sys, xlrd\n"
                                 "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                                 "print(b.font_list[b.xf_list[b.sheet_by_index(0).cell_xf_index(0, 0)]"
                                 ".font_index].name)\" ";
    EXPECT_EQ(Shell(fontOfA1 + Quote(b.Save(xlsSaveBiff8, 1))), "ＭＳ Ｐゴシック\n");
    EXPECT_EQ(Shell(fontOfA1 + Quote(b.Save(xlsSaveBiff5, xlsTextReplaced))), "?? ?????\n");
    b.sheet->Range("A1", "A1")->SetFontName(u"Arial");
    b.sheet->SetValue(0, 1, Variant(u"ゴ"));
    b.Save(xlsSaveBiff8, 1);
    b.Save(xlsSaveBiff5, xlsTextReplaced);
}

TEST(WriterEdges, CutTextsKeepSurrogatePairsWhole)
{
    const std::u16string smile = u"\U0001F600";
    Book b;
    // Pairs that straddle the 255-character limit of a font name and of a header.
    b.sheet->Range("A1", "A1")->SetFontName(std::u16string(254, u'f') + smile);
    b.sheet->PageSetup().centerHeader = std::u16string(252, u'h') + smile; // "&C" goes first
    // A format beyond what one record holds, cut at a pair.
    const std::u16string format = u"\"" + std::u16string(4107, u'x') + smile + u"\"";
    b.sheet->SetCellXF(0, 1, b.workbook.XFList().SetNumberFormat(15, format, false));
    b.sheet->SetValue(0, 0, Variant(1.0));
    b.sheet->SetValue(0, 1, Variant(2.0));
    // Lone surrogates from a caller, and a whole pair.
    b.sheet->SetValue(1, 0, Variant(std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00)));
    b.sheet->SetValue(1, 1, Variant(u"x" + smile));
    int status = 0;
    const std::string dump = XlrdDump(b.Save(xlsSaveBiff8), &status);
    EXPECT_EQ(status, 0) << dump;
    EXPECT_TRUE(Has(dump, "1 0 1 'a\xEF\xBF\xBD"
                          "b\xEF\xBF\xBD'"))
        << dump;
    EXPECT_TRUE(Has(dump, "1 1 1 'x\xF0\x9F\x98\x80'")) << dump;

    EXPECT_EQ(SoundUtf16(u"ab" + smile, 3), u"ab");
    EXPECT_EQ(SoundUtf16(u"ab" + smile, 4), u"ab" + smile);
    EXPECT_EQ(SoundUtf16(smile.substr(1) + smile.substr(0, 1)), u"\uFFFD\uFFFD");
}

TEST(WriterEdges, TimesAndEarlyValuesKeepTheirValueIn1904)
{
    for (int type : {xlsSaveBiff5, xlsSaveBiff8}) {
        Book b;
        b.workbook.SetDate1904(true);
        const std::int32_t timeXF = b.workbook.XFList().SetNumberFormat(15, u"h:mm", false);
        b.sheet->SetCellXF(0, 0, timeXF);
        b.sheet->SetValue(0, 0, Variant(0.75));
        b.sheet->SetValue(0, 1, Variant::date(0.5));
        b.sheet->SetValue(0, 2, Variant::date(1462 + 31));
        const std::string dump = XlrdDump(b.Save(type));
        EXPECT_TRUE(Has(dump, "0 0 3 0.75")) << dump;
        EXPECT_TRUE(Has(dump, "0 1 2 0.5")) << dump;
        EXPECT_TRUE(Has(dump, "0 2 2 31.0")) << dump;
    }
}

TEST(WriterEdges, NanAndInfinitiesAreTheErrorNum)
{
    for (int type : {xlsSaveBiff5, xlsSaveBiff8}) {
        Book b;
        b.sheet->SetValue(0, 0, Variant(std::nan("")));
        b.sheet->SetValue(0, 1, Variant(HUGE_VAL));
        b.sheet->SetValue(0, 2, Variant(-HUGE_VAL));
        b.sheet->SetValue(0, 3, Variant(2.5));
        const std::string dump = XlrdDump(b.Save(type));
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(Has(dump, "0 " + std::to_string(c) + " 5 36")) << dump; // #NUM!
        EXPECT_TRUE(Has(dump, "0 3 2 2.5")) << dump;
    }
}

TEST(WriterEdges, WideColumnsAndTallRowsReachTheFile)
{
    Book b;
    IXLSRange r = b.sheet->Range("B1", "B1");
    r->SetColumnWidth(Variant(300.0));
    r->SetRowHeight(Variant(500.0));
    b.sheet->SetValue(0, 1, Variant(1.0));
    const std::string dump = XlrdDump(b.Save(xlsSaveBiff8));
    EXPECT_TRUE(Has(dump, "width 1 " + std::to_string(255 * 256 + 182))) << dump;
    EXPECT_TRUE(Has(dump, "height 0 10000")) << dump;
}

TEST(WriterEdges, FormatsBeyondTheFileLimitAreRefused)
{
    Book b;
    TXLSXFList& xfs = b.workbook.XFList();
    std::int32_t lastNew = 0;
    for (int k = 0; k < 5000; ++k) {
        std::int32_t xf = xfs.SetRotation(15, k % 91, false);
        xf = xfs.SetIndent(xf, k / 91 % 15, true);
        xf = xfs.SetInteriorColor(xf, 8 + k / (91 * 15), true);
        b.sheet->SetCellXF(k, 0, xf);
        b.sheet->SetValue(k, 0, Variant(double(k)));
        b.sheet->RowInfo().SetRowXF(k, xf);
        if (xfs.Result() == 1)
            lastNew = k;
    }
    EXPECT_EQ(xfs.Result(), xlsTooManyFormats);
    EXPECT_GT(lastNew, 4000);
    // The model keeps working with the formats it has.
    EXPECT_EQ(xfs.GetRotation(b.sheet->GetCellXF(lastNew, 0)), lastNew % 91);
    const std::int32_t kept = xfs.SetRotation(b.sheet->GetCellXF(1, 0), 90, false);
    EXPECT_EQ(xfs.GetRotation(kept), 90);
    xfs.ResetResult();
    EXPECT_EQ(xfs.Result(), 1);

    b.workbook.XFList().BuildIndexMaps();
    EXPECT_LE(xfs.WrittenCount(), xfFileLimit);
    int status = 0;
    const std::string dump = XlrdDump(b.Save(xlsSaveBiff8), &status);
    EXPECT_EQ(status, 0) << dump.substr(0, 300);
    EXPECT_TRUE(Has(dump, "4999 0 2 4999.0")) << dump.substr(0, 300);
}

TEST(WriterEdges, Biff5SheetsHold16384Rows)
{
    Book b;
    b.sheet->SetValue(16383, 0, Variant(1.0));
    const fs::path file = b.Save(xlsSaveBiff5);
    EXPECT_TRUE(Has(XlrdDump(file), "16383 0 2 1.0"));
    const std::string before = testsupport::readFile(file);
    // A row past the last BIFF5 row, by a cell or by a merged area, refuses the save and leaves
    // the file as it was; BIFF8 holds it.
    b.sheet->SetValue(16384, 0, Variant(2.0));
    EXPECT_EQ(b.workbook.SaveAsType(file, xlsSaveBiff5), xlsRowsBeyondVersion);
    EXPECT_EQ(testsupport::readFile(file), before);
    EXPECT_TRUE(Has(XlrdDump(b.Save(xlsSaveBiff8)), "16384 0 2 2.0"));
    b.sheet->SetValue(16384, 0, Variant());
    b.sheet->MergeCells(16380, 2, 16390, 2);
    EXPECT_EQ(b.workbook.SaveAsType(file, xlsSaveBiff5), xlsRowsBeyondVersion);
}

TEST(WriterEdges, RowIndexSizeCountsItsContinueHeaders)
{
    for (int version : {1, 2}) {
        TXLSDBCellIndex index;
        for (int block = 0; block < 2048; ++block)
            index.AddBlock(block * 32, block * 32 + 31, 1000u + 100u * block);
        TXLSBlobList list;
        AddSplitRecord(list, index.BuildRecord(static_cast<BiffVersion>(version), 0),
                       version == 1 ? biff5MaxRecordData : biff8MaxRecordData);
        EXPECT_EQ(static_cast<std::uint32_t>(list.Total()), index.Size(static_cast<BiffVersion>(version)))
            << version;
        // The end of the rows, 65536, does not wrap to 0 in the 16-bit field of BIFF5.
        const std::unique_ptr<TXLSBlob> r = index.BuildRecord(static_cast<BiffVersion>(version), 0);
        if (version == 1) {
            EXPECT_EQ(r->GetData()[10] | r->GetData()[11] << 8, 0xFFFF);
        }
    }
}

TEST(WriterEdges, TallMergedAreasKeepAllTheirRows)
{
    Book b;
    b.sheet->MergeCells(2, 1, 40001, 2); // B3:C40002
    b.sheet->SetValue(2, 1, Variant(u"tall"));
    const TXLSMergeArea* area = b.sheet->CellHeap().MergeAreaOf(2, 1);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->MergeRows, 40000);
    EXPECT_EQ(b.sheet->CellHeap().MergeMasterOf(40001, 2), area);
    const std::string dump = XlrdDump(b.Save(xlsSaveBiff8));
    EXPECT_TRUE(Has(dump, "merged 2 40002 1 3")) << dump.substr(0, 300);
    EXPECT_TRUE(Has(dump, "2 1 1 'tall'")) << dump.substr(0, 300);
}

TEST(WriterEdges, LongFileNamesAndSymbolicLinks)
{
    Book b;
    b.sheet->SetValue(0, 0, Variant(42.0));
    // The longest names a folder holds.
    for (std::size_t length : {248, 251, 255}) {
        const fs::path file = b.dir / (std::string(length - 4, 'n') + ".xls");
        ASSERT_EQ(b.workbook.SaveAs(file), 1) << length;
        EXPECT_TRUE(Has(XlrdDump(file), "0 0 2 42.0")) << length;
    }
    // A long name of several-byte characters is not cut inside one.
    const std::string wide = "\xC3\xA9"; // é in UTF-8
    std::string name;
    while (name.size() + wide.size() + 4 <= 255)
        name += wide;
    ASSERT_EQ(b.workbook.SaveAs(b.dir / (name + ".xls")), 1);

    // Over a link the linked file is written and the link stays.
    fs::create_directory(b.dir / "real");
    const fs::path real = b.dir / "real" / "book.xls";
    testsupport::writeFile(real, "old");
    const fs::path link = b.dir / "link.xls";
    fs::create_symlink("real/book.xls", link);
    ASSERT_EQ(b.workbook.SaveAs(link), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(Has(XlrdDump(real), "0 0 2 42.0"));
    // A link to a file that does not exist yet creates that file.
    fs::remove(real);
    ASSERT_EQ(b.workbook.SaveAs(link), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(Has(XlrdDump(real), "0 0 2 42.0"));
}

TEST(WriterEdges, BordersOfWholeColumnsLiveInTheColumnInfo)
{
    Book b;
    b.sheet->SetValue(4, 1, Variant(5.0));
    IXLSRange columns = b.sheet->Range("B1", "C65536");
    columns->SetBorderLineStyle(xlEdgeLeft, xlLineContinuous);
    columns->SetBorderLineStyle(xlInsideVertical, xlLineContinuous);
    IXLSRange rows = b.sheet->Range("A10", "IV11");
    rows->SetBorderLineStyle(xlEdgeTop, xlLineContinuous);
    // Cells only where a cell exists or a row and a column with formats cross.
    EXPECT_LT(b.sheet->CellHeap().MemoryUsed(), 64u * 1024);
    const fs::path file = b.Save(xlsSaveBiff8);
    EXPECT_LT(fs::file_size(file), 16u * 1024);
    const std::string dump = XlrdDump(file);
    EXPECT_TRUE(Has(dump, "colborder 1 1 1")) << dump;
    EXPECT_TRUE(Has(dump, "colborder 2 1 0")) << dump;
    EXPECT_TRUE(Has(dump, "4 1 2 5.0")) << dump;
    // The facing column and row keep their plain format.
    EXPECT_EQ(dump.find("width 0 "), std::string::npos) << dump;
    EXPECT_EQ(b.sheet->RowInfo().GetRowXF(8), 0);

    // A facing whole column with borders of its own loses the facing edge.
    Book c;
    c.sheet->Range("A1", "A65536")->SetBorderLineStyle(xlEdgeRight, xlLineContinuous);
    c.sheet->Range("B1", "B65536")->SetBorderLineStyle(xlEdgeLeft, xlLineNone);
    EXPECT_EQ(c.sheet->Range("A1", "A65536")->GetBorderLineStyle(xlEdgeRight), xlLineNone);
}

TEST(WriterEdges, CellStoreSizedToTheColumnsUsed)
{
    Book b;
    // Rows of ten numbers, as a report fills them.
    for (int row = 0; row < 1000; ++row)
        for (int c = 0; c < 10; ++c)
            b.sheet->SetValue(row, c, Variant(row * 10.0 + c));
    const TXLSCellHeap& heap = b.sheet->CellHeap();
    EXPECT_LT(heap.MemoryUsed(), 1000u * 10 * sizeof(TXLSCellRef) * 3 / 2);

    // Filled column by column, out of order and far apart: every cell stays where it was put.
    Book c;
    TXLSCellRef* first = c.sheet->CellHeap().AddCell(5, 200);
    ASSERT_TRUE(first);
    first->CellType = cellNumber;
    first->Value = 7;
    for (int column : {3, 255, 0, 199, 201, 100, 4, 2, 1})
        for (int row = 0; row < 10; ++row)
            c.sheet->SetValue(row, column, Variant(row * 1000.0 + column));
    EXPECT_EQ(c.sheet->CellHeap().GetCell(5, 200), first);
    EXPECT_EQ(first->Value, 7);
    for (int column : {3, 255, 0, 199, 201, 100, 4, 2, 1})
        for (int row = 0; row < 10; ++row)
            EXPECT_EQ(c.sheet->GetValue(row, column), Variant(row * 1000.0 + column));
    EXPECT_EQ(c.sheet->GetValue(5, 5), Variant::null());
    const std::string dump = XlrdDump(c.Save(xlsSaveBiff8));
    EXPECT_TRUE(Has(dump, "9 255 2 9255.0")) << dump;
    EXPECT_TRUE(Has(dump, "5 200 2 7.0")) << dump;
    EXPECT_TRUE(Has(dump, "0 0 2 0.0")) << dump;
}

// Formula results as a reader that does not recalculate sees them: calculated at the save, a
// text result whole in BIFF8, an empty text result in a file that BIFF5 readers open.
TEST(WriterEdges, XlrdReadsTheFormulaResultsWithoutRecalculating)
{
    for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
        Book b;
        b.sheet->SetValue(1, 0, Variant(std::u16string(200, u'x')));
        b.sheet->SetValue(0, 0, Variant(u"=1+2"));
        b.sheet->SetValue(0, 1, Variant(u"=A2&A2"));
        b.sheet->SetValue(0, 2, Variant(u"=\"\""));
        b.sheet->SetValue(0, 3, Variant(u"=C1&\"!\""));
        int status = 0;
        const std::string dump = XlrdDump(b.Save(type), &status);
        ASSERT_EQ(status, 0) << dump;
        EXPECT_TRUE(Has(dump, "0 0 2 3.0")) << dump;
        const std::string text(400, 'x');
        EXPECT_TRUE(Has(dump, "0 1 1 '" + text + "'")) << dump;
        EXPECT_TRUE(Has(dump, "0 2 1 ''")) << dump;
        EXPECT_TRUE(Has(dump, "0 3 1 '!'")) << dump;
    }
}

// Formulas whose tokens pass the file's limit of 1,800 bytes cannot be written as formulas: the
// cells keep their values, calculated at the save when nothing calculated them before, and the save
// reports each formula it wrote as its value. A formula's text value goes whole into the cell.
TEST(WriterEdges, FormulasTooLongForTheFileKeepTheirValuesAndAreReported)
{
    // "=" and count terms joined by op
    const auto joined = [](const std::string& term, int count, const std::string& op) {
        std::string text = "=" + term;
        for (int i = 1; i < count; ++i)
            text += op + term;
        return Utf8ToWide(text);
    };
    for (int type : {xlsSaveBiff8, xlsSaveBiff5}) {
        SCOPED_TRACE(type);
        Book b;
        b.sheet->SetValue(0, 0, Variant(joined("1", 190, "+")));
        b.sheet->SetValue(0, 1, Variant(joined("$B$2", 400, "+")));
        b.sheet->SetValue(0, 2, Variant(u"=1/0+" + joined("1", 190, "+").substr(1)));
        b.sheet->SetValue(0, 3, Variant(joined("$B$2", 400, "&")));
        b.sheet->Range("E1", "E1")->SetValue(Variant(joined("A1", 450, "+")));
        b.sheet->SetValue(1, 1, 0.5); // B2, set after the formula over it
        // one that fits stays a formula
        b.sheet->SetValue(1, 0, Variant(joined("A1", 300, "+")));
        int status = 0;
        const std::string dump = XlrdDump(b.Save(type, xlsRecordsLeftOut), &status);
        EXPECT_EQ(b.workbook.LastSaveLeftOut(), (TXLSLeftOut{0, 5, 0}));
        ASSERT_EQ(status, 0) << dump;
        EXPECT_TRUE(Has(dump, "0 0 2 190.0")) << dump;
        EXPECT_TRUE(Has(dump, "0 1 2 200.0")) << dump;
        EXPECT_TRUE(Has(dump, "0 2 5 7")) << dump; // #DIV/0!
        std::string text;
        for (int i = 0; i < 400; ++i)
            text += "0.5";
        EXPECT_TRUE(Has(dump, "0 3 1 '" + text + "'")) << dump;
        EXPECT_TRUE(Has(dump, "0 4 2 85500.0")) << dump;
        const BiffStream s = SaveAndRead(b.workbook, type);
        int formulas = 0;
        for (const BiffRecord& r : s.records)
            formulas += r.id == rid::FORMULA;
        EXPECT_EQ(formulas, 1); // A2
    }
}

// A cell text longer than the file holds is cut to what it holds (BIFF8 32767 characters in the
// shared strings; BIFF5 one LABEL record's 2072 bytes), and the save reports each text it cut.
// Texts that fit go whole, in BIFF5 also those past Excel 95's 255 characters.
TEST(WriterEdges, TextsLongerThanACellHoldsAreCutAndReported)
{
    const struct {
        int type;
        std::size_t length, written;
        int result;
    } cases[] = {
        {xlsSaveBiff8, 32767, 32767, xlsOK},
        {xlsSaveBiff8, 40000, 32767, xlsRecordsLeftOut},
        {xlsSaveBiff5, 300, 300, xlsOK},
        {xlsSaveBiff5, 2072, 2072, xlsOK},
        {xlsSaveBiff5, 5000, 2072, xlsRecordsLeftOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.length));
        Book b;
        b.sheet->SetValue(0, 0, Variant(std::u16string(c.length, u'x')));
        b.sheet->SetValue(0, 1, Variant(u"short"));
        int status = 0;
        const std::string dump = XlrdDump(b.Save(c.type, c.result), &status);
        EXPECT_EQ(b.workbook.LastSaveLeftOut(), (TXLSLeftOut{0, 0, c.result == xlsOK ? 0 : 1}));
        ASSERT_EQ(status, 0) << dump.substr(0, 200);
        EXPECT_TRUE(Has(dump, "0 0 1 '" + std::string(c.written, 'x') + "'")) << dump.substr(0, 200);
        EXPECT_TRUE(Has(dump, "0 1 1 'short'")) << dump.substr(0, 200);
    }
}

// BIFF8 writes the text value of a formula it cannot write as a text cell: through the shared
// strings, whole, never as a LABEL record (which holds 255 characters). The strings the save added
// leave the table with it.
TEST(WriterEdges, TextValuesOfFormulasGoThroughTheSharedStrings)
{
    Book b;
    std::u16string text = u"=$C$2";
    for (int i = 1; i < 400; ++i)
        text += u"&$C$2";
    b.sheet->SetValue(0, 4, Variant(text));
    b.sheet->SetValue(1, 2, Variant(u"abcdefghijkl"));
    const std::int32_t strings = b.workbook.Strings().DistinctStrings();
    const BiffStream s = SaveAndRead(b.workbook, xlsSaveBiff8);
    EXPECT_EQ(b.workbook.Strings().DistinctStrings(), strings);
    EXPECT_EQ(s.Count(rid::LABEL), 0);
    const int cell = s.Find(rid::LABELSST);
    ASSERT_GE(cell, 0);
    EXPECT_EQ(s.records[cell].u16(0), 0);
    EXPECT_EQ(s.records[cell].u16(2), 4);
    std::string want;
    for (int i = 0; i < 400; ++i)
        want += "abcdefghijkl";
    int status = 0;
    const std::string dump = XlrdDump(b.Save(xlsSaveBiff8, xlsRecordsLeftOut), &status);
    ASSERT_EQ(status, 0) << dump;
    EXPECT_TRUE(Has(dump, "0 4 1 '" + want + "'")) << dump.substr(0, 300);
}

} // namespace
