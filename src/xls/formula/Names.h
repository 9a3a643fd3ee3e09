#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSBlob.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/FormulaSheets.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TXLSCustomNames;
class TXLSFormulaBook;

// Codes of the built-in names that sheets write from their settings: the print area, the print
// titles and the range of an active autofilter.
enum : char16_t {
    builtInPrintArea = 6,
    builtInPrintTitles = 7,
    builtInFilterDatabase = 13,
};

// The text formulas show for a built-in name's one-character code ("Print_Area" for 6); empty for
// a code outside the built-in names.
std::u16string BuiltInNameText(char16_t code);

// A defined name: a permanent id, unique across all scopes, and its compiled formula.
struct TXLSCustomName {
    std::int32_t id = 0;
    std::u16string text;
    std::unique_ptr<TXLSCompiledFormula> formula;
    // 1-based index of its NAME record in the last write; -1 when it was not written.
    std::int32_t recordIndex = -1;
    bool hidden = false;
    // A name as a file holds it (AddScopedName): its id is its NAME record's number in the file,
    // and the records of such names keep that order in every write.
    bool asRead = false;
    // Option bits of the NAME record read other than hidden, written back as read: a function or
    // command name (as "_xlfn." names of newer functions are) and its group, a built-in name.
    std::uint16_t keptOptions = 0;
    // A name read without a formula, or with one that does not decode: the size word, the tokens
    // and what follows them in the record (array values, then the menu, description, help and
    // status texts of the lengths keptTexts gives), numbered as read; it follows edits as a
    // formula does and is written back renumbered (see TXLSFormulaBook::KeptForWrite).
    std::optional<std::vector<std::uint8_t>> keptTokens;
    BiffVersion keptVersion = BiffVersion::Biff8;
    std::array<std::uint8_t, 4> keptTexts{};
    // Kept tokens that could not follow an edit (a token the walk does not know, a label): the
    // name is left out of the files written, and formulas that call it keep their values.
    bool keptUnsound = false;
    // A built-in name read beside the one its sheet took into its page setup: written whatever
    // the sheet holds.
    bool besideSheet = false;
    // A built-in name whose sheet took it into its page setup: it goes with the sheet's setting.
    bool takenBySheet = false;
    // In the last write the name's record was the one its sheet wrote from its own settings.
    bool writtenBySheet = false;
    // Deleted while formulas call it: its formula is the error #NAME?, its record has none.
    bool undefined = false;
    TXLSCustomNames* owner = nullptr;

    // Keeps a formula as read that does not decode: a size word, the tokens and what follows them
    // in the record, with the lengths of the texts at its end. Tokens cut short are not kept: the
    // name has no formula.
    void KeepTokens(std::vector<std::uint8_t> stream, BiffVersion version, std::array<std::uint8_t, 4> texts);

    // What the collection does for the name.
    std::u16string GetRefersTo() const;
    int SetRefersTo(const std::u16string& formulaText);
    bool GetRefersToRange(TXLSSheetArea& area) const;
    void SetName(const std::u16string& newText);
    // Its position in its collection.
    int Index() const;
    // Removes the name from its collection, which frees it.
    void Delete();
};

// The defined names of one scope: the workbook (scope 0), which also owns the collections of the
// sheets that have names, or one sheet.
class TXLSCustomNames {
public:
    TXLSCustomNames(TXLSCustomNames* parent, TXLSFormulaBook& book, std::int32_t scopeSheetId);
    ~TXLSCustomNames();
    TXLSCustomNames(const TXLSCustomNames&) = delete;
    TXLSCustomNames& operator=(const TXLSCustomNames&) = delete;

    int Count() const { return static_cast<int>(names_.size()); }
    // Positions 1..Count; nullptr outside.
    TXLSCustomName* Item(int position) const;
    TXLSCustomName* FindByText(const std::u16string& text) const;
    // Any scope.
    TXLSCustomName* FindById(std::int32_t id) const;
    int PositionOf(const TXLSCustomName* name) const;
    std::int32_t ScopeSheetId() const { return scope_; }

    // 1, or -1 for an empty text, a leading digit, or one of the characters names never hold.
    static int IsValidName(const std::u16string& text);
    // Adds a name whose formula text begins with "="; nullptr (and no change) when refused.
    TXLSCustomName* AddName(const std::u16string& text, const std::u16string& formulaText, bool visible);
    // A name as a file holds it, kept with its id and formula without any test of its text. The
    // workbook level hands a sheet's name to that sheet's collection; a sheet's collection refuses
    // another scope (nullptr).
    TXLSCustomName* AddScopedName(std::int32_t id, std::u16string text, std::int32_t scopeSheetId,
                                  bool hidden, std::unique_ptr<TXLSCompiledFormula> formula);
    // A new formula from a text that begins with "="; the old one stays when the text is refused.
    int SetRefersTo(TXLSCustomName* name, const std::u16string& formulaText);
    // Renames when the new text is valid and free in this scope (a deleted name that formulas still
    // call holds its text).
    void Rename(TXLSCustomName* name, const std::u16string& newText);
    // "=" and the formula's text; empty without a formula.
    std::u16string GetRefersTo(const TXLSCustomName* name) const;
    // The area the formula refers to, for the scope's sheet (the workbook level: the active
    // sheet); false unless it is exactly one area of one sheet.
    bool GetRefersToRange(const TXLSCustomName* name, TXLSSheetArea& area) const;
    // Removes the name at the position. A name that formulas or other names still call stays
    // behind them without a formula, under its id and text, as a file holds a name no longer
    // defined: they keep their text, calculate #NAME? and are written calling it. A name added
    // later with its text takes its place, and they call the new one.
    void Delete(int position);

    TXLSCustomNames* SheetNames(std::int32_t sheetId) const;
    TXLSCustomNames& EnsureSheetNames(std::int32_t sheetId);

    // Handlers of the reference table, by name id across scopes.
    std::u16string GetNameText(std::int32_t id) const;
    std::int32_t GetNameScope(std::int32_t id) const;
    std::int32_t GetNameRecordIndex(std::int32_t id) const;
    // The id of the name written with this NAME record index in the last write; -1 when none.
    std::int32_t NameIdOfRecordIndex(std::int32_t index) const;
    // A sheet's names hide workbook names of the same text for formulas on that sheet; -1 unknown.
    std::int32_t FindName(const std::u16string& text, std::int32_t sheetId) const;

    // A built-in name the workbook writes from a sheet's settings: the sheet's id and the code.
    struct SheetRecord {
        std::int32_t sheetId;
        char16_t code;
    };
    // Before a write: each name that yields a record gets its NAME record index, counting through
    // all scopes: the names as read in the file's order, then the others (workbook first, then the
    // sheets in their order); a name whose tokens cannot be
    // built, or that calls a name left out, gets -1. `sheetRecords` are the built-in names the
    // workbook writes from its sheets, in their order: the first `printRecords` of them follow
    // the names, then come the built-in names read beside the ones their sheets took, then the
    // rest. A built-in name kept as read whose sheet writes that name takes the index of the
    // sheet's record (formulas refer to it so); one its sheet took and no longer writes gets -1.
    void NumberRecords(BiffVersion version, const std::vector<SheetRecord>& sheetRecords = {},
                       std::size_t printRecords = 0);
    // The NAME records of the names numbered, in that order: those read beside the built-in names
    // of the sheets, or all others.
    std::vector<std::unique_ptr<TXLSBlob>> BuildRecords(BiffVersion version, bool beside = false);

private:
    TXLSCustomNames& Root();
    const TXLSCustomNames& Root() const;
    std::vector<TXLSCustomNames*> Scopes();
    std::unique_ptr<TXLSBlob> BuildRecord(const TXLSCustomName& name, const std::vector<std::uint8_t>& tokens,
                                          BiffVersion version) const;
    // The size word, tokens and array values of a name's formula in the version; false when they
    // cannot be built.
    bool NameTokens(const TXLSCustomName& name, BiffVersion version, std::vector<std::uint8_t>& tokens);

    // The deleted names of the scope that formulas still call, left without a formula.
    TXLSCustomName* FindUndefined(const std::u16string& text) const;
    // The names of the scope a write numbers: the defined ones, then the undefined ones.
    std::vector<TXLSCustomName*> Written() const;

    TXLSCustomNames* parent_;
    TXLSFormulaBook& book_;
    std::int32_t scope_;
    std::vector<std::unique_ptr<TXLSCustomName>> names_;
    std::vector<std::unique_ptr<TXLSCustomName>> undefined_;
    // Workbook level only.
    std::int32_t idCounter_ = 0;
    std::map<std::int32_t, std::unique_ptr<TXLSCustomNames>> sheets_;
    std::unordered_map<std::int32_t, TXLSCustomName*> byId_;
};
