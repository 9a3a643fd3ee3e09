// Texts in the file's code page, row heights and hidden rows, and file links come back from a read
// and a save as they stand in the file, by our own record walk of the save.
#include "../BiffRecords.h"
#include "KeptAsReadBooks.h"
#include "ReadBack.h"
#include "xls/formula/Names.h"
#include "xls/model/Hyperlinks.h"
#include "xls/model/SheetParts.h"
#include "xls/records/ColRowInfo.h"
#include "xls/records/XF.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using readback::HandMade;

std::string Utf8(const std::u16string& text)
{
    return WideToUtf8(text);
}

// The bytes of a record's data from an offset on, as text.
std::string BytesFrom(const BiffRecord& r, std::size_t at, std::size_t count)
{
    return std::string(r.data.begin() + long(at), r.data.begin() + long(std::min(at + count, r.data.size())));
}

// A BIFF5 book in code page 1258 or 10000: every text read whole in it, and saved as BIFF5 again
// with that CODEPAGE and the bytes the file had: sheet names, a cell, a number format, a name.
TEST(KeptAsRead, TextsOfTheVietnameseAndMacCodePages)
{
    const struct {
        keptasread::CodePageBook book;
        std::vector<std::string> sheets;
        std::string a1, other, format, name;
    } cases[] = {
        {keptasread::Vietnamese(), {"Implied", "SSF"}, "Format", "Ti\u1EBFng Vi\u1EC7t", "h:mm", "Dofmt"},
        {keptasread::MacRoman(), {"Größe", "Maß"}, "äø", "Blåbær", "0.0\" kø\"", "Ærø"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book.codePage);
        HandMade made;
        ASSERT_NO_FATAL_FAILURE(made.Open(c.book.Book(), false));
        TXLSWorkbook& book = made.book;
        ASSERT_EQ(book.Worksheets().Count(), 2);
        IXLSWorksheet& first = *book.Worksheets().Item(1);
        EXPECT_EQ(Utf8(first.Name()), c.sheets[0]);
        EXPECT_EQ(Utf8(book.Worksheets().Item(2)->Name()), c.sheets[1]);
        EXPECT_EQ(Utf8(first.GetValue(0, 0).asString()), c.a1);
        EXPECT_EQ(Utf8(book.Worksheets().Item(2)->GetValue(0, 0).asString()), c.other);
        EXPECT_EQ(Utf8(book.XFList().GetFormatText(first.GetCellXF(1, 0))), c.format);
        EXPECT_NE(book.Formulas().Names().FindByText(Utf8ToWide(c.name)), nullptr);

        const BiffStream saved = SaveAndRead(book, xlsSaveBiff5);
        ASSERT_FALSE(saved.records.empty());
        EXPECT_EQ(saved.records[saved.Find(rid::CODEPAGE)].u16(0), c.book.codePage);
        std::vector<std::string> names;
        for (const BiffRecord& r : saved.records)
            if (r.id == rid::BOUNDSHEET)
                names.push_back(BytesFrom(r, 7, r.data.at(6)));
        EXPECT_EQ(names, c.book.sheets);
        const int label = saved.Find(rid::LABEL);
        ASSERT_GE(label, 0);
        EXPECT_EQ(BytesFrom(saved.records[label], 8, saved.records[label].u16(6)), c.book.a1);
        const int second = saved.Find(rid::LABEL, label + 1);
        ASSERT_GE(second, 0);
        EXPECT_EQ(BytesFrom(saved.records[second], 8, saved.records[second].u16(6)), c.book.other);
        const int format = saved.Find(rid::FORMAT);
        ASSERT_GE(format, 0);
        EXPECT_EQ(BytesFrom(saved.records[format], 3, saved.records[format].data.at(2)), c.book.format);
        const int name = saved.Find(rid::NAME);
        ASSERT_GE(name, 0);
        EXPECT_EQ(BytesFrom(saved.records[name], 14, saved.records[name].data.at(3)), c.book.name);
    }
}

// The DEFAULTROWHEIGHT and ROW records of a save of the book of row heights: each sheet's default
// with its flags, every row read with its height and flags, and the rows without a ROW record at
// the sheet's default, marked as such.
TEST(KeptAsRead, RowHeightsAndHiddenRows)
{
    HandMade made;
    ASSERT_NO_FATAL_FAILURE(made.Open(keptasread::RowHeights()));
    const TXLSRowInfoList& rows = made.book.Worksheets().Item(1)->RowInfo();
    EXPECT_EQ(rows.GetRowHeight(1), 0) << "hidden";
    EXPECT_EQ(rows.GetRowHeight(3), TwipsToPoints(1026));
    EXPECT_EQ(rows.GetRowHeight(5), 15) << "the sheet's default";
    const BiffStream saved = SaveAndRead(made.book, xlsSaveBiff8);
    std::vector<std::vector<int>> defaults, written;
    for (const BiffRecord& r : saved.records) {
        if (r.id == rid::DEFAULTROWHEIGHT)
            defaults.push_back({r.u16(0), r.u16(2)});
        if (r.id == rid::ROW)
            written.push_back({r.u16(0), r.u16(6), r.u16(12) & 0x00FF});
    }
    EXPECT_EQ(defaults, (std::vector<std::vector<int>>{{0, 300}, {2, 255}}));
    // row, height word, options: 0x20 hidden, 0x40 height set
    EXPECT_EQ(written, (std::vector<std::vector<int>>{{0, 0x8000 | 300, 0x00},
                                                      {1, 0, 0x60},
                                                      {2, 0, 0x40},
                                                      {3, 1026, 0x40},
                                                      {4, 0x8000 | 300, 0x00},
                                                      {5, 0x8000 | 300, 0x00},
                                                      {6, 1026, 0x40},
                                                      {7, 0x8000 | 300, 0x00},
                                                      {8, 0x8000, 0x00},
                                                      {0, 0x8000 | 255, 0x00},
                                                      {1, 0x8000 | 255, 0x00},
                                                      {2, 0x8000 | 255, 0x00},
                                                      {3, 400, 0x40}}));
    // a standard height set shows the empty rows again
    made.book.Worksheets().Item(2)->SetStandardHeight(20);
    const BiffStream again = SaveAndRead(made.book, xlsSaveBiff8);
    const BiffRecord& hidden =
        again.records[again.Find(rid::DEFAULTROWHEIGHT, again.Find(rid::DEFAULTROWHEIGHT) + 1)];
    EXPECT_EQ(hidden.u16(0), 0);
    EXPECT_EQ(hidden.u16(2), 400);
}

// The HLINK records of LibreOffice's file links come back byte for byte: the up-level count and
// both paths as read. A link given a new address writes its own moniker.
TEST(KeptAsRead, FileLinksKeepTheirMoniker)
{
    HandMade made;
    const macrocalls::Records records = keptasread::FileLinks();
    ASSERT_NO_FATAL_FAILURE(made.Open(records));
    std::vector<std::vector<std::uint8_t>> links;
    for (const auto& [id, hex] : records)
        if (id == rid::HLINK)
            links.push_back(HexBytes(hex));
    ASSERT_EQ(links.size(), 3u);
    const BiffStream saved = SaveAndRead(made.book, xlsSaveBiff8);
    std::vector<std::vector<std::uint8_t>> written;
    for (const BiffRecord& r : saved.records)
        if (r.id == rid::HLINK)
            written.push_back(r.data);
    EXPECT_EQ(written, links);

    TXLSCustomHyperlinks& read = made.book.Worksheets().Item(1)->Parts().Hyperlinks();
    EXPECT_EQ(Utf8(read.Item(1)->Address()), "..\\..\\..\\C:/Data/Reports/report.xls");
    read.Item(1)->SetAddress(u"C:\\Data\\new.xls");
    const BiffStream changed = SaveAndRead(made.book, xlsSaveBiff8);
    const BiffRecord& link = changed.records[changed.Find(rid::HLINK)];
    // after the display text "up": the file moniker's class id, up-level count 0 and the 8-bit path
    const std::size_t moniker = 32 + 4 + 6 + 16;
    EXPECT_EQ(link.u16(moniker), 0);
    EXPECT_EQ(BytesFrom(link, moniker + 6, link.u32(moniker + 2) - 1), "C:\\Data\\new.xls");
    EXPECT_EQ(link.u32(28) & 0x03, 0x03u) << "an absolute path";
}

} // namespace
