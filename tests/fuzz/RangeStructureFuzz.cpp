// links: xls
// Runs any sequence of structure operations (merge, clear, insert, delete, copy, move, links,
// conditional formats) on a small sheet with formulas, then saves it as BIFF8 and BIFF5, and feeds
// the same bytes to the hyperlink and autofilter record readers: nothing may crash.
#include "xls/model/Range.h"
#include "xls/model/SheetParts.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int Next() { return at < size ? data[at++] : 0; }
    // A row near the top or near the sheet's last row.
    int Row()
    {
        const int v = Next();
        return v & 0x80 ? 65535 - (v & 0x7F) : v & 0x1F;
    }
    int Column()
    {
        const int v = Next();
        return v & 0x80 ? 255 - (v & 0x0F) : v & 0x0F;
    }
};

void fill(IXLSWorksheet& s)
{
    for (int r = 0; r < 12; ++r) {
        s.SetValue(r, 0, Variant(r));
        s.SetValue(r, 1, Variant(u"t"));
    }
    s.SetValue(0, 3, Variant(u"=SUM(A1:A12)+B$3"));
    s.SetValue(5, 4, Variant(u"=$A$5*Sheet2!A1"));
    s.Range("C2", "D3")->MergeAll();
    TCondFormat& f = s.Parts().CondFormats().Add();
    f.ranges.AddRange(TCondRange(1, 1, 9, 2));
    f.rules.push_back(std::make_unique<TCondFormatRule>());
    TDataValidation& v = s.Parts().Validations().Add();
    v.ranges.AddRange(TDVRange(0, 4, 20, 4));
    s.Parts().Hyperlinks().Add(s.Range("F3", "G4"), u"http://x/", u"", u"tip", u"");
    s.Range("A1", "C12")->AutoFilter();
}

// Positions an insert of the range may give a format: its lines times the used part of the sheet
// across them, the larger of the two directions; none in a direction with no line before the block
// to take the format from.
long insertReach(const IXLSWorksheet& s, const TXLSRange& range)
{
    const TXLSCellHeap& heap = s.CellHeap();
    if (heap.RowCount() == 0)
        return 0;
    auto overlap = [](int a1, int a2, int b1, int b2) {
        return std::max(0, std::min(a2, b2) - std::max(a1, b1) + 1);
    };
    int firstRow = heap.MinRow(), lastRow = heap.MaxRow();
    if (s.RowInfo().Count() > 0) {
        firstRow = std::min(firstRow, s.RowInfo().FirstRow());
        lastRow = std::max(lastRow, s.RowInfo().LastRow());
    }
    const long down =
        range.TopRowIndex() == 0
            ? 0
            : long{range.RowCount()} * overlap(range.LeftColumnIndex(), range.RightColumnIndex(),
                                               heap.MinColumn(), heap.MaxColumn());
    const long right = range.LeftColumnIndex() == 0
                           ? 0
                           : long{range.ColumnCount()} *
                                 overlap(range.TopRowIndex(), range.BottomRowIndex(), firstRow, lastRow);
    return std::max(down, right);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TXLSBlob blob;
    blob.AddBytes(data, static_cast<std::uint32_t>(size));
    {
        TXLSWorkbook book;
        IXLSWorksheet& sheet = *book.Worksheets().Add();
        TXLSSheetParts& parts = sheet.Parts();
        parts.Hyperlinks().ReadHLINK(blob);
        parts.Hyperlinks().ReadTooltip(blob);
        parts.Autofilter().SetColumnCount(4);
        parts.Autofilter().ReadColumnFilter(blob, 0x0500);
        parts.Autofilter().ReadColumnFilter(blob, 0x0600);
    }

    TXLSWorkbook book;
    IXLSWorksheet& sheet = *book.Worksheets().Add();
    book.Worksheets().Add();
    fill(sheet);
    Reader in{data, size};
    static const std::int32_t shifts[] = {0, xlShiftUp, xlShiftToLeft, xlShiftDown, xlShiftToRight};
    // Every inserted position beside a formatted cell gets a cell: blocks of tens of thousands of
    // lines only cost time, so the inserts of one input may format 2^20 positions in all.
    long insertBudget = 1 << 20;
    auto insert = [&](TXLSRange& block, const Variant& shift) {
        const long reach = insertReach(sheet, block);
        if (reach > insertBudget)
            return;
        insertBudget -= reach;
        block.Insert(shift);
    };
    for (int step = 0; step < 8 && in.at < size; ++step) {
        const int op = in.Next() % 9;
        const int r1 = in.Row(), c1 = in.Column(), r2 = in.Row(), c2 = in.Column();
        IXLSRange range = sheet.RangeRC(r1 + 1, c1 + 1, c2 + 1, r2 + 1);
        const Variant shift(shifts[in.Next() % 5]);
        switch (op) {
        case 0:
            range->Delete(shift);
            break;
        case 1:
            insert(*range, shift);
            break;
        case 2:
            range->EntireRow()->Delete(shift);
            break;
        case 3:
            insert(*range->EntireColumn(), shift);
            break;
        case 4:
            // The store keeps every merged cell: whole-sheet merges only cost time.
            if (range->Count() <= 4096)
                range->Merge(Variant(in.Next() % 2 == 0));
            break;
        case 5:
            range->Clear();
            break;
        case 6: {
            IXLSRange to = sheet.RangeRC(in.Row() + 1, in.Column() + 1, in.Column() + 1, in.Row() + 1);
            // Copies visit every cell of both rectangles: keep them small.
            if (range->Count() > 4096 || to->Count() > 4096)
                break;
            if (in.Next() % 2)
                range->MoveCells(*to);
            else
                range->CopyCellsEx(*to, in.Next() & 31);
            break;
        }
        case 7:
            range->UnMerge();
            break;
        default:
            range->Group(in.Next() % 2 == 0);
            break;
        }
    }
    std::vector<std::uint8_t> out;
    book.SaveToStreamType(out, xlsSaveBiff8);
    out.clear();
    book.SaveToStreamType(out, xlsSaveBiff5);
    return 0;
}
