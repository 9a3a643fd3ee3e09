#pragma once

#include "xls/core/Variant.h"
#include "xls/core/Prefaulted.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

struct TXLSCompiledFormula;

// A shared formula read from a file: its formula in the form its SHRFMLA record holds it
// (relative parts as offsets from the cell) and its first cell (0-based).
struct TXLSSharedFormula {
    std::unique_ptr<TXLSCompiledFormula> formula;
    int firstRow = 0, firstColumn = 0;
};

// The formulas of a sheet's cells. A formula cell's record holds the number of its entry here
// (TXLSCellRef::FormulaSlot), so the entry moves with the record. An entry holds the cell's own
// compiled formula; or, for a cell of a shared formula read from a file, only the group's number
// and the value read; or, for a formula read from a BIFF8 file, only its bytes (in a store of
// bytes shared by the sheet's formulas) and the value read. The last two get a compiled formula
// of their own when something asks for it, so a read costs no allocation per formula cell.
class TXLSCellFormulas {
public:
    TXLSCellFormulas();
    ~TXLSCellFormulas();
    TXLSCellFormulas(const TXLSCellFormulas&) = delete;
    TXLSCellFormulas& operator=(const TXLSCellFormulas&) = delete;

    // A shared formula; its number (from 1).
    std::uint32_t AddGroup(TXLSSharedFormula shared);
    const TXLSSharedFormula* Group(std::uint32_t group) const;

    // A new entry for a formula of the cell's own, or for a cell of a group with the value read;
    // the entry's number.
    std::uint32_t Add(std::unique_ptr<TXLSCompiledFormula> formula);
    std::uint32_t AddMember(std::uint32_t group, const Variant& value);
    // A new entry for a formula read from a BIFF8 file as its bytes (the size word, the tokens
    // and the values after them), with the value read.
    std::uint32_t AddKept(std::span<const std::uint8_t> bytes, const Variant& value);
    // Frees an entry and its formula.
    void Remove(std::uint32_t slot);

    // The cell's own formula; nullptr for a cell of a group that has none yet.
    TXLSCompiledFormula* Own(std::uint32_t slot) const;
    // The group of a cell that has no formula of its own; 0 otherwise.
    std::uint32_t GroupOf(std::uint32_t slot) const;
    // The bytes of a formula kept by AddKept that has no compiled formula yet; empty otherwise.
    std::span<const std::uint8_t> KeptOf(std::uint32_t slot) const;
    // The value read with a cell of a group, or with kept bytes, that has no formula of its own.
    Variant MemberValue(std::uint32_t slot) const;
    void SetMemberValue(std::uint32_t slot, const Variant& value);
    // Gives a cell of a group, or kept bytes, its own formula, with the value read.
    TXLSCompiledFormula& MakeOwn(std::uint32_t slot, std::unique_ptr<TXLSCompiledFormula> formula);

    // Entries in use.
    std::size_t Count() const { return slots_.size() - free_.size(); }

private:
    // The value of a cell of a group: a number, Boolean or error code in number, a text by the
    // entry's number in texts_.
    enum : std::uint8_t { valueEmpty, valueNumber, valueBoolean, valueError, valueText };
    struct Slot {
        std::unique_ptr<TXLSCompiledFormula> formula;
        double number = 0;
        // a cell of a group: the group; kept bytes: where they start in the byte store
        std::uint32_t group = 0;
        std::uint16_t keptSize = 0; // kept bytes: how many (0: none)
        std::uint8_t valueType = valueEmpty;
        bool used = false;
    };
    std::uint32_t NewSlot();
    // The bytes of kept formulas, in chunks that never move: a chunk's number in the high half of
    // a position, the offset in it in the low half. Bytes of entries removed stay until the end.
    TXLSPrefaultedChunks chunks_;

    // a deque: growing it moves no entry, so a read never holds two copies of them
    std::deque<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::unordered_map<std::uint32_t, std::u16string> texts_;
    std::vector<TXLSSharedFormula> groups_;
};
