#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/Variant.h"
#include "xls/formula/DataTable.h"
#include "xls/formula/FormulaArrays.h"
#include "xls/formula/SyntaxTree.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct TXLSCompiledFormula;

// The link of a cell to an array formula: the array's rectangle and the cell that holds the
// formula (0-based). The master's link is flagged; a member's only points at the master.
struct TXLSArrayFormula {
    std::int32_t firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
    std::int32_t masterRow = 0, masterColumn = 0;
    std::uint8_t master = 0;
    const TXLSCompiledFormula* formula = nullptr; // the master's, not owned

    // How the array meets rows or columns inserted into or deleted from its sheet: its cells stay,
    // move all alike, are all deleted, or the change cuts through it (moves or deletes some of its
    // cells and not the others).
    enum class Edit { stays, moves, deleted, cut };
    Edit Meets(const TXLSStructureShift& shift) const;
    // The rectangle and the master cell move with the cells (for an array the change moves).
    void Move(const TXLSStructureShift& shift);
};

// Makes the tree of a formula kept as the bytes it was read with (the formula book does).
class IXLSKeptDecoder {
public:
    virtual ~IXLSKeptDecoder() = default;
    // The tree and the values of the array constants of formula.Kept(); nullptr when the tokens
    // do not decode.
    virtual std::unique_ptr<TXLSSyntaxItem> DecodeKept(const TXLSCompiledFormula& formula,
                                                       std::unique_ptr<TXLSFormulatArrays>& arrays) = 0;
};

// A formula as a cell or a defined name keeps it: its tree, the values of its array constants,
// the last value known for it (Empty while none is known) and, in an array formula, its link.
// A formula read from a file also keeps the bytes it was read with (the size word, the tokens and
// the values after them), which a save writes again while nobody sets the formula anew; its tree
// is made from them when something first asks for it.
struct TXLSCompiledFormula {
    // Made with the tree from kept bytes.
    mutable std::unique_ptr<TXLSFormulatArrays> arrays;
    Variant lastValue;
    std::unique_ptr<TXLSArrayFormula> arrayLink;
    // The first cell of a data table keeps the table its TABLE record gives, written again after
    // the cell's FORMULA (held apart: thousands of formulas are read for each table).
    std::unique_ptr<TXLSDataTable> table;
    // Calculation state: the pass (calculation id, 0 none) that gave lastValue and its result
    // code, and the flag set while the formula is being evaluated.
    std::int32_t calcId = 0;
    std::int32_t lastCode = 1;
    bool busy = false;

private:
    // Beside busy, so that the small fields share one word.
    mutable bool decoded_ = true; // no decoding of kept_ is still to try
    BiffVersion keptVersion_ = BiffVersion::Biff8;

public:

    TXLSCompiledFormula() = default;
    explicit TXLSCompiledFormula(std::unique_ptr<TXLSSyntaxItem> tree) : tree_(std::move(tree)) {}

    bool HasArrayConstants() const { return Arrays() != nullptr; }
    bool IsArrayMember() const { return arrayLink != nullptr; }

    // The tree, made from the kept bytes on first use; nullptr for a cell of an array formula and
    // for kept bytes that do not decode.
    const TXLSSyntaxItem* Tree() const;
    // The values of the array constants (made with the tree from kept bytes); nullptr for none.
    const TXLSFormulatArrays* Arrays() const
    {
        Tree();
        return arrays.get();
    }
    // The tree to change: the kept bytes go, so the formula is written from the tree from now on.
    TXLSSyntaxItem* EditTree();
    // A formula set anew: the kept bytes go.
    void SetTree(std::unique_ptr<TXLSSyntaxItem> tree);

    // The bytes the formula was read with and their version; empty when it has none (set from a
    // text or changed since).
    const std::vector<std::uint8_t>& Kept() const { return kept_; }
    BiffVersion KeptVersion() const { return keptVersion_; }
    bool HasKept() const { return !kept_.empty(); }
    // Keeps bytes read in the version; the tree is made from them by the decoder when asked for
    // (a tree made already stays).
    void Keep(std::vector<std::uint8_t> bytes, BiffVersion version, IXLSKeptDecoder* decoder);
    // The kept bytes to change in place (their tree, if made, is made again when next asked for).
    std::vector<std::uint8_t>& EditKept();
    // The kept bytes go (the tree is made first, so the formula stays what it was).
    void DropKept();

    // The tree (or the kept bytes) and the arrays copied; the value and the link are not.
    std::unique_ptr<TXLSCompiledFormula> Clone() const;

    // The values of the array constants as they follow a token stream; empty when there are none.
    std::vector<std::uint8_t> WriteArrays(BiffVersion version) const
    {
        std::vector<std::uint8_t> out;
        if (const TXLSFormulatArrays* values = Arrays())
            values->Write(out, version);
        return out;
    }
    // A copy for a cell that lies rowDelta rows and columnDelta columns away: relative references
    // move by the distance.
    std::unique_ptr<TXLSCompiledFormula> CloneOffset(int rowDelta, int columnDelta) const;

private:
    // Made from kept_ on first use, so both change only through the members above.
    mutable std::unique_ptr<TXLSSyntaxItem> tree_;
    std::vector<std::uint8_t> kept_;
    IXLSKeptDecoder* decoder_ = nullptr;
};
