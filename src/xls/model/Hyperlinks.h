#pragma once

#include "xls/core/XLSBlob.h"
#include "xls/formula/StructureChange.h"
#include "xls/model/Range.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IXLSWorksheet;
class TXLSCustomHyperlinks;

// Kinds of a link target.
enum : std::uint8_t {
    linkUrl = 0,
    linkNetworkPath = 1,
    linkLocalFile = 2,
    linkPlace = 3,
};

// One hyperlink anchored to a rectangle of cells (0-based, first <= last).
class TXLSCustomHyperlink {
public:
    TXLSCustomHyperlink(TXLSCustomHyperlinks* owner, int index) : owner_(owner), index_(index) {}

    std::int32_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    std::uint8_t kind = linkPlace;
    std::u16string screenTip, targetFrame;

    const std::u16string& Address() const { return address_; }
    const std::u16string& SubAddress() const { return location_; }
    const std::u16string& TextToDisplay() const { return text_; }
    // Stores the address and takes the kind from it.
    void SetAddress(const std::u16string& text);
    void SetSubAddress(const std::u16string& text);
    // Stores the text and writes it into the anchor's first cell as a text value.
    void SetTextToDisplay(const std::u16string& text);
    void StoreTextToDisplay(const std::u16string& text) { text_ = text; }
    void StoreLocation(const std::u16string& text) { location_ = text; }
    void StoreAddress(const std::u16string& text) { address_ = text; }
    // Orders and stores the bounds and gives the cells the link look.
    void SetBounds(int row1, int col1, int col2, int row2);
    // A range of the link's sheet moves the anchor there; others are ignored.
    void SetRange(const IXLSRange& range);
    IXLSRange GetRange() const;
    void Delete();
    int Index() const { return index_; }

    static std::uint8_t KindOf(const std::u16string& address);

private:
    friend class TXLSCustomHyperlinks;
    TXLSCustomHyperlinks* owner_;
    int index_;
    std::u16string text_, address_, location_;
};

// The hyperlinks of one sheet; indexes are 1-based in list order. They follow the rows and columns
// of their sheet.
class TXLSCustomHyperlinks : public IXLSReferenceHolder {
public:
    explicit TXLSCustomHyperlinks(IXLSWorksheet& sheet) : sheet_(sheet) {}

    void Follow(const TXLSStructureChange& change) override;

    IXLSWorksheet& Sheet() const { return sheet_; }
    int Count() const { return static_cast<int>(links_.size()); }
    // nullptr outside 1..Count.
    TXLSCustomHyperlink* Item(int index) const;
    TXLSCustomHyperlink* Add(const IXLSRange& anchor, const std::u16string& address,
                             const std::u16string& subAddress, const std::u16string& screenTip,
                             const std::u16string& textToDisplay);
    // Removes the link look, then the link.
    void Delete(int index);
    void Clear();
    // Links whose rectangle overlaps a range of this sheet.
    void DeleteInRange(const IXLSRange& range);
    int CountInRange(const IXLSRange& range) const;
    TXLSCustomHyperlink* ItemInRange(const IXLSRange& range, int index) const;

    // Links whose first cell lies in the block (a negative bound open) go, without touching the
    // cells' formats, or move; a link moved off the sheet goes.
    void DeleteCells(std::int32_t row1, std::int32_t col1, std::int32_t col2, std::int32_t row2);
    void MoveCells(std::int32_t row1, std::int32_t col1, std::int32_t dCol, std::int32_t dRow,
                   std::int32_t col2, std::int32_t row2);
    // Copies the links whose first cell lies in the block to another list, moved by (dRow, dCol).
    void CopyCells(TXLSCustomHyperlinks& target, std::int32_t row1, std::int32_t col1, std::int32_t dCol,
                   std::int32_t dRow, std::int32_t col2, std::int32_t row2) const;

    // HLINK and, with a screen tip, HLINKTOOLTIP per link; total grows by their bytes.
    int WriteRecords(TXLSBlobList& list, std::int32_t& total) const;
    // A link from an HLINK record's data, appended without cell formatting: its index, or -1.
    int ReadHLINK(const TXLSBlob& data);
    int ReadTooltip(const TXLSBlob& data);

    // Link look of a rectangle on or off.
    void SetLook(int row1, int col1, int row2, int col2, bool on) const;

private:
    void Renumber();
    TXLSCustomHyperlink& Append();

    IXLSWorksheet& sheet_;
    std::vector<std::unique_ptr<TXLSCustomHyperlink>> links_;
};

// Automation-style views over a sheet's links: one link, and the links of a range (or all).
class TXLSHyperLink {
public:
    explicit TXLSHyperLink(TXLSCustomHyperlink* link) : link_(link) {}
    bool IsEmpty() const { return link_ == nullptr; }
    void Delete();
    std::u16string GetAddress() const;
    void SetAddress(const std::u16string& text);
    std::u16string GetSubAddress() const;
    void SetSubAddress(const std::u16string& text);
    std::u16string GetScreenTip() const;
    void SetScreenTip(const std::u16string& text);
    std::u16string GetTextToDisplay() const;
    void SetTextToDisplay(const std::u16string& text);
    IXLSRange GetRange() const;
    void SetRange(const IXLSRange& range);

private:
    TXLSCustomHyperlink* link_;
};

class TXLSHyperLinks {
public:
    TXLSHyperLinks(TXLSCustomHyperlinks& links, IXLSRange scope) : links_(links), scope_(std::move(scope)) {}
    int Count() const;
    TXLSHyperLink Item(int index) const;
    void Delete();
    TXLSHyperLink Add(const IXLSRange& anchor, const std::u16string& address,
                      const std::u16string& subAddress, const std::u16string& screenTip,
                      const std::u16string& textToDisplay);

private:
    TXLSCustomHyperlinks& links_;
    IXLSRange scope_;
};
