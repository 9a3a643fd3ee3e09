#pragma once

#include "xls/core/Prefaulted.h"
#include "xls/core/XLSBlob.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

// What the reference table asks of its workbook and defined names; absent handlers give the
// fallbacks of the forwarding calls.
struct TXLSExternHandlers {
    std::function<std::int32_t(const std::u16string&)> sheetIdByName;
    std::function<std::int32_t(std::int32_t id)> sheetPosition;
    std::function<std::int32_t(std::int32_t position)> sheetIdAt;
    std::function<std::u16string(std::int32_t position)> sheetName;
    std::function<std::int32_t()> sheetCountPlusOne;
    std::function<std::u16string(std::int32_t nameId)> nameText;
    std::function<std::int32_t(std::int32_t nameId)> nameIndex;
    std::function<std::int32_t(const std::u16string& text, std::int32_t sheetId)> findName;
    std::function<std::int32_t(std::int32_t nameId)> nameScope;
};


// One supporting book: the own workbook, add-in functions or another workbook.
struct TXLSSupBookItem {
    bool self = false;
    bool addIn = false;
    std::u16string fileName;
    std::vector<std::u16string> sheetNames;
    // The EXTERNNAME records read for this book (add-in functions, names of another workbook):
    // their names, and their bodies with those of the CONTINUE records after them, written back as
    // read.
    std::vector<std::u16string> externNames;
    std::vector<std::vector<std::vector<std::uint8_t>>> externBodies;
    // The cached values of another workbook's cells read after its SUPBOOK (XCT records, each
    // followed by its CRN records), written back as read, the CONTINUE records of one too: the
    // records one after another as a stream holds them (16-bit id, 16-bit length, body), in
    // chunks that a record never crosses, so that thousands of them take few blocks.
    TXLSPrefaultedChunks cachedRecords;

    // From a SUPBOOK body and its CONTINUE records; a text running past them ends the list of
    // sheet names.
    void Parse(const std::vector<TXLSBlob>& pieces);
    void ReadExternName(const std::vector<TXLSBlob>& pieces);
};

class TXLSSupBook {
public:
    // The own workbook's index; 0 while there is none.
    std::int32_t GetSelfIndex() const { return selfIndex_ < 0 ? 0 : selfIndex_; }
    void AddSelf();
    int Count() const { return static_cast<int>(items_.size()); }
    // Items 0..Count-1; nullptr outside.
    const TXLSSupBookItem* Item(std::int32_t index) const
    {
        return index >= 0 && index < Count() ? &items_[static_cast<std::size_t>(index)] : nullptr;
    }
    // Whether the book of this index is the own workbook (also while no book was read).
    bool IsSelf(std::int32_t index) const { return items_.empty() || index == selfIndex_; }
    // Reading: a SUPBOOK adds a book; an EXTERNNAME belongs to the last one.
    void ReadSupBook(const std::vector<TXLSBlob>& pieces);
    void ReadExternName(const std::vector<TXLSBlob>& pieces);
    // An XCT or CRN record belongs to the last book too.
    void ReadCachedRecord(std::uint16_t id, std::span<const std::uint8_t> body);
    // BIFF5: the add-in entry of the EXTERNSHEET list adds an add-in book (after the own
    // workbook); the names of its EXTERNNAME records follow. Returns the book's index.
    std::int32_t AddAddIn();
    void AddExternName(std::u16string name)
    {
        if (!items_.empty())
            items_.back().externNames.push_back(std::move(name));
    }
    // The first add-in book; -1 when there is none.
    std::int32_t AddInIndex() const;
    // BIFF5: the add-in EXTERNSHEET record and one EXTERNNAME per name of the first add-in book;
    // nothing without one. Names take the code page's bytes.
    std::vector<std::unique_ptr<TXLSBlob>> Biff5AddInRecords() const;
    // The n-th (1-based) EXTERNNAME of a book; empty when unknown.
    std::u16string ExternName(std::int32_t book, std::int32_t index) const;
    // One SUPBOOK per item (the own workbook added when there are none), each followed by its
    // EXTERNNAME records and the XCT and CRN records read with it.
    void WriteRecords(TXLSBlobList& list, std::uint16_t sheetCount);

private:
    std::vector<TXLSSupBookItem> items_;
    std::int32_t selfIndex_ = -1;
};

// The 3-D references of a workbook: sheet ranges by permanent item number, numbered into the
// EXTERNSHEET record at each BIFF8 write.
class TXLSExternSheet {
public:
    explicit TXLSExternSheet(TXLSExternHandlers handlers);

    std::int32_t NextItemNumber() { return ++lastItem_; }
    // Item numbers; -1 for an unknown sheet. The two sheets may come in either order.
    std::int32_t GetRefBySheetNames(const std::u16string& firstName, const std::u16string& lastName);
    std::int32_t GetRefBySheetPositions(std::int32_t firstPosition, std::int32_t lastPosition);
    std::int32_t AddRefBySheetIds(std::int32_t forcedNumber, std::int32_t firstId, std::int32_t lastId);
    // A BIFF8 EXTERNSHEET entry read, its sheets as the record holds them (0-based): the own
    // workbook's through the file's sheet numbers, another book's kept as they are. An own entry of
    // a deleted sheet (0xFFFF) or of a sheet the workbook does not keep becomes a deleted-sheet
    // item, one of the workbook as a whole (0xFFFE) a whole-book item; both are written back as such.
    std::int32_t AddEntry(std::int32_t forcedNumber, std::int32_t supBook, std::int32_t firstSheet,
                          std::int32_t lastSheet);
    // The item of a 3-D reference to the own workbook's sheets by the file's 0-based sheet numbers
    // (a BIFF5 token's); the deleted-sheet item when either is not a sheet the workbook keeps.
    std::int32_t FileSheetsItem(std::int32_t firstNumber, std::int32_t lastNumber);

    // How the file read numbers its sheets (0-based, as tokens, EXTERNSHEET entries and NAME
    // records of both versions hold them): the order of its BOUNDSHEET records, with the macro
    // sheets and modules the workbook does not keep. The reader adds each sheet's id (0 for one not
    // kept); the numbering stays until the next read, for the bytes kept as read.
    void ClearFileSheets() { fileSheets_.clear(); }
    void AddFileSheet(std::int32_t sheetId) { fileSheets_.push_back(sheetId); }
    // The id of the sheet a file's 0-based sheet number names; 0 for a sheet the workbook does not
    // keep or a number past the file's sheets. A file without BOUNDSHEET records numbers the
    // workbook's sheets in their order.
    std::int32_t FileSheetId(std::int32_t number) const;
    // The deleted-sheet and the whole-book item of BIFF5 tokens, made on first use.
    std::int32_t DeletedSheetItem();
    std::int32_t WholeBookItem();
    // A reference through a deleted-sheet item stands for #REF!; its sheet text is "#REF".
    bool IsDeletedSheet(std::int32_t item) const;
    // Names reached through a whole-book item are the workbook's own.
    bool IsWholeBook(std::int32_t item) const;
    // The item of the first add-in book's functions; -1 without one.
    std::int32_t AddInItem();
    // Whether the item refers to another workbook or to add-in functions.
    bool IsOtherBook(std::int32_t item) const;
    // -1 for a workbook-level or unknown name.
    std::int32_t GetNameSheetRef(std::int32_t nameId);

    // Numbers the resolvable items 1, 2, ... in item order, with the deleted-sheet and whole-book
    // items; references to sheets deleted since drop out.
    void Rebuild();
    // The EXTERNSHEET index (1-based) after the last rebuild; -1 when unknown.
    std::int32_t GetExternIndex(std::int32_t item) const;
    std::int32_t IndexCount() const { return static_cast<std::int32_t>(index_.size()); }
    // The item of an EXTERNSHEET index after the last rebuild; without a rebuild the index itself
    // (tables read from a file number their items as the file does).
    std::int32_t ItemOfIndex(std::int32_t index) const
    {
        if (index_.empty())
            return index;
        return index >= 1 && index <= IndexCount() ? index_[index - 1] : -1;
    }
    // Current 1-based sheet positions of an item, ascending; 1, or -1 when it does not resolve.
    int GetSheetRange(std::int32_t item, std::int32_t& supBook, std::int32_t& first,
                      std::int32_t& last) const;
    int GetSheetRangeByIndex(std::int32_t index, std::int32_t& supBook, std::int32_t& first,
                             std::int32_t& last) const;
    // Stored supporting book and sheet ids; 1, or -1 when unknown.
    int GetEntry(std::int32_t item, std::int32_t& supBook, std::int32_t& first, std::int32_t& last) const;
    // "'Sheet1'" or "'Sheet1':'Sheet3'", "'[book]Sheet1'" for another workbook; 1, or -1.
    int GetSheetRefText(std::int32_t item, std::u16string& text) const;

    std::int32_t GetSheetIdByName(const std::u16string& name) const;
    std::int32_t GetSheetPosition(std::int32_t id) const;
    std::u16string GetSheetName(std::int32_t position) const;
    std::u16string GetNameText(std::int32_t nameId) const;
    // The id of the sheet a name belongs to: 0 for a workbook-level name, -1 when unknown.
    std::int32_t GetNameScope(std::int32_t nameId) const;
    std::int32_t GetNameIndex(std::int32_t nameId) const;
    std::int32_t FindName(const std::u16string& text, std::int32_t sheetId) const;
    // The BIFF5 EXTERNSHEET list written names the sheets in their order, then the own workbook
    // (this entry), then the add-in functions when there are any: entry k (1-based) names the sheet
    // at position k, as a sheet-level NAME's entry field and its sheet field both do. A 3-D
    // reference holds the negative entry of its first sheet and the 0-based positions of its
    // first and last sheet.
    std::int32_t GetSheetCountPlusOne() const;
    // While a BIFF5 file is read: the sheet name of the n-th (1-based) entry of the current
    // sub-stream's EXTERNSHEET list; empty without a reader or for an unknown entry.
    void SetReaderHook(std::function<std::u16string(std::int32_t)> hook) { readerHook_ = std::move(hook); }
    // While a BIFF5 file is read: the entry of the current sub-stream's add-in record; 0 for none.
    void SetReaderAddInHook(std::function<std::int32_t()> hook) { readerAddInHook_ = std::move(hook); }
    bool IsReaderAddIn(std::int32_t entry) const
    {
        return readerAddInHook_ && entry >= 1 && readerAddInHook_() == entry;
    }
    std::u16string GetReaderSheetName(std::int32_t entry) const
    {
        return readerHook_ ? readerHook_(entry) : std::u16string();
    }

    TXLSSupBook& SupBook() { return supBook_; }
    // The BIFF8 EXTERNSHEET record of the last rebuild.
    std::unique_ptr<TXLSBlob> BuildRecord() const;

private:
    struct Item {
        std::int32_t firstSheet = 0, lastSheet = 0;
        std::int32_t used = 1;
        std::int32_t externIndex = -1;
        std::int32_t firstPosition = -1, lastPosition = -1;
        std::int32_t supBook = 0;
        bool otherBook = false;
        // an own-workbook entry without a sheet: 0xFFFF (deleted) or 0xFFFE (the whole book)
        std::uint16_t sheetless = 0;
    };
    std::int32_t AddSheetless(std::int32_t forcedNumber, std::int32_t supBook, std::uint16_t sheetless);
    const Item* Find(std::int32_t item) const;

    TXLSExternHandlers handlers_;
    std::function<std::u16string(std::int32_t)> readerHook_;
    std::function<std::int32_t()> readerAddInHook_;
    std::map<std::int32_t, Item> items_;
    std::map<std::u16string, std::int32_t> keys_;
    std::vector<std::int32_t> index_;
    std::vector<std::int32_t> fileSheets_;
    std::int32_t lastItem_ = 0;
    TXLSSupBook supBook_;
};
