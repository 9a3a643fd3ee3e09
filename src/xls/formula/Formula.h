#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/formula/FunctionTable.h"
#include "xls/formula/SyntaxTree.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class TXLSExternSheet;

// How a token stream numbers names and BIFF8 EXTERNSHEET entries: as the workbook's last write
// numbered them, or as the file read numbered them (bytes kept as read: a name token holds the
// name's id, an EXTERNSHEET index its item's number less one).
enum class TXLSNumbering { written, asRead };

// Largest token stream of one formula: it fits a BIFF5 FORMULA or NAME record without CONTINUE.
constexpr int formulaMaxTokenBytes = 1800;

// Formula text to syntax tree to BIFF5 (version 1) or BIFF8 (version 2) parsed-expression tokens.
class TXLSFormula {
public:
    explicit TXLSFormula(TXLSExternSheet* externSheet) : extern_(externSheet) {}

    // The tree of a formula text without its "=", for the sheet with this id (sheet-scoped names);
    // nullptr when the text does not parse.
    std::unique_ptr<TXLSSyntaxItem> Parse(std::u16string_view text, std::int32_t sheetId) const;

    // Bytes of the token stream; -1 when the tree cannot be compiled.
    int TokenLength(const TXLSSyntaxItem& tree) const;
    // The 16-bit token-stream size followed by the tokens, for a formula in the given 0-based cell;
    // 1, or -1 (and out empty).
    int Compile(const TXLSSyntaxItem& tree, int row, int column, std::int32_t topClass,
                std::vector<std::uint8_t>& out) const;

    // The tree of size bytes of tokens from the position, which moves past what was read; nullptr
    // for a stream cut short, an unknown token, or one that does not leave exactly one node.
    // Array constants' values are not read: they follow the whole stream.
    std::unique_ptr<TXLSSyntaxItem> Decode(std::span<const std::uint8_t> data, std::size_t& position,
                                           BiffVersion version, std::size_t size,
                                           TXLSNumbering numbering = TXLSNumbering::written) const;
    // The same after a 16-bit size at the position.
    std::unique_ptr<TXLSSyntaxItem> DecodeCounted(std::span<const std::uint8_t> data, std::size_t& position,
                                                  BiffVersion version,
                                                  TXLSNumbering numbering = TXLSNumbering::written) const;
    // Turns the NAME record index of a name token into the name's id; without one the index is
    // kept.
    void SetNameResolver(std::function<std::int32_t(std::int32_t index)> resolver)
    {
        nameResolver_ = std::move(resolver);
    }

    void SetBiffVersion(BiffVersion version) { version_ = version; }
    BiffVersion Version() const { return version_; }
    // 'A' positions (cells), 'B' offsets (conditional formats, validations).
    void SetReferenceMode(char mode) { mode_ = mode == 'B' ? 'B' : 'A'; }
    const THashFunc& Functions() const { return functions_; }

private:
    struct Emitter;
    struct Decoder;
    int ReferenceLength(const TXLSRangeItem& range) const;

    const THashFunc& functions_ = THashFunc::Shared();
    TXLSExternSheet* extern_;
    BiffVersion version_ = BiffVersion::Biff8;
    char mode_ = 'A';
    std::function<std::int32_t(std::int32_t)> nameResolver_;
};

// The BIFF version of a sub-stream by the version word of its BOF record.
inline BiffVersion BiffVersionOfBof(std::uint16_t bofVersion)
{
    return bofVersion < 0x0600 ? BiffVersion::Biff5 : BiffVersion::Biff8;
}
