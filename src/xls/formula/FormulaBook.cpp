/*
 * Connects formulas with one workbook's sheets, defined names and EXTERNSHEET entries: it
 * compiles, decodes, shifts and writes them. A formula is held as a tree, as the token bytes it
 * was read with, or both. Writing tries the kept bytes first, renumbered for the new file, and
 * compiles the tree when they cannot be used. Row and column edits likewise go to the kept bytes
 * where there are some, else to the tree. PrepareWrite settles the entries and record numbers for
 * a version, so it belongs before the tokens and NAME records that carry them.
 */
#include "xls/formula/FormulaBook.h"
#include "xls/core/XLSResult.h"

#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"
#include "xls/formula/FormulaBytes.h"
#include "xls/formula/FormulaText.h"
#include "xls/formula/ReferenceShift.h"
#include "xls/formula/TokenWalk.h"

#include <algorithm>

namespace {

// The handlers hold references, and names is the unique_ptr itself, looked through at each call.
// They can therefore be made before the names exist, but none that asks for a name may be called
// until then, and both arguments must outlive the handlers.
TXLSExternHandlers workbookHandlers(IXLSFormulaSheets& sheets, std::unique_ptr<TXLSCustomNames>& names)
{
    TXLSExternHandlers h;
    h.sheetIdByName = [&sheets](const std::u16string& name) { return sheets.SheetIdByName(name); };
    // Sheet ids start at 1; a smaller one gets -1 without asking the sheets.
    h.sheetPosition = [&sheets](std::int32_t id) { return id < 1 ? -1 : sheets.PositionOfId(id); };
    h.sheetIdAt = [&sheets](std::int32_t position) { return sheets.SheetIdAt(position); };
    h.sheetName = [&sheets](std::int32_t position) { return sheets.SheetNameAt(position); };
    h.sheetCountPlusOne = [&sheets] { return sheets.SheetCount() + 1; };
    h.nameText = [&names](std::int32_t id) { return names->GetNameText(id); };
    h.nameIndex = [&names](std::int32_t id) { return names->GetNameRecordIndex(id); };
    h.findName = [&names](const std::u16string& text, std::int32_t sheetId) {
        return names->FindName(text, sheetId);
    };
    h.nameScope = [&names](std::int32_t id) { return names->GetNameScope(id); };
    return h;
}

} // namespace

TXLSFormulaBook::TXLSFormulaBook(IXLSFormulaSheets& sheets)
    : sheets_(sheets), externSheet_(workbookHandlers(sheets, names_)), compiler_(&externSheet_),
      names_(std::make_unique<TXLSCustomNames>(nullptr, *this, 0))
{
    // Name tokens of streams this workbook wrote refer to its names by record index.
    compiler_.SetNameResolver([this](std::int32_t index) {
        // An index that belongs to no name is passed through as it stands.
        const std::int32_t id = names_->NameIdOfRecordIndex(index);
        return id > 0 ? id : index;
    });
}

TXLSFormulaBook::~TXLSFormulaBook() = default;

std::unique_ptr<TXLSCompiledFormula> TXLSFormulaBook::CompileFormula(std::u16string_view text,
                                                                     std::int32_t sheetId)
{
    auto tree = compiler_.Parse(text, sheetId);
    if (!tree)
        return nullptr;
    return std::make_unique<TXLSCompiledFormula>(std::move(tree));
}

// The result is the size word, the tokens and then the values of the array constants, which the
// size word does not count. The compiler keeps the version set here after the call.
int TXLSFormulaBook::BuildTokens(const TXLSCompiledFormula& formula, BiffVersion version, int row, int column,
                                 std::int32_t topClass, std::vector<std::uint8_t>& out)
{
    const TXLSSyntaxItem* tree = formula.Tree();
    if (!tree)
        return xlsFail;
    compiler_.SetBiffVersion(version);
    if (compiler_.Compile(*tree, row, column, topClass, out) != 1)
        return xlsFail;
    const std::vector<std::uint8_t> arrays = formula.WriteArrays(version);
    out.insert(out.end(), arrays.begin(), arrays.end());
    return xlsOK;
}

// Three sources are tried in order: the link of a cell in an array formula, the bytes kept from
// reading, and the compiled tree.
int TXLSFormulaBook::BuildCellTokens(const TXLSCompiledFormula& formula, BiffVersion version, int row,
                                     int column, std::vector<std::uint8_t>& out)
{
    if (const TXLSArrayFormula* link = formula.arrayLink.get()) {
        // Such a cell holds a single five-byte token that points to the master cell: master row 2,
        // column 3 gives 05 00 01 02 00 03 00. The expression itself goes into the record
        // BuildArrayRecord makes.
        out = {5, 0, 0x01};
        for (std::int32_t v : {link->masterRow, link->masterColumn}) {
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        return xlsOK;
    }
    if (KeptTokens(formula, version, out))
        return xlsOK;
    return BuildTokens(formula, version, row, column, classValue, out);
}

int TXLSFormulaBook::BuildSharedCellTokens(const TXLSCompiledFormula& shared, int firstRow, int firstColumn,
                                           BiffVersion version, int row, int column,
                                           std::vector<std::uint8_t>& out)
{
    if (shared.HasKept()) {
        // Worked on as a copy, because the shared formula must stay as it is for the other cells
        // that use it.
        std::vector<std::uint8_t> bytes = shared.Kept();
        const TXLSTokenEdit edit =
            SharedTokensForCell(bytes, shared.KeptVersion(), row, column, firstRow, firstColumn);
        if ((edit == TXLSTokenEdit::unchanged || edit == TXLSTokenEdit::changed) &&
            KeptForWrite(bytes, shared.KeptVersion(), version, out) == TXLSRenumber::done)
            return xlsOK;
        // KeptForWrite fills out before it knows whether it will succeed, so leftovers are dropped
        // before the tree is compiled.
        out.clear();
    }
    // relative parts of the shared tree are offsets from the cell, which the compiler adds
    return BuildTokens(shared, version, row, column, classValue, out);
}

// True only when the kept bytes could be fully renumbered for this version; otherwise out is left
// empty for the caller to build from the tree.
bool TXLSFormulaBook::KeptTokens(const TXLSCompiledFormula& formula, BiffVersion version,
                                 std::vector<std::uint8_t>& out)
{
    if (formula.HasKept() &&
        KeptForWrite(formula.Kept(), formula.KeptVersion(), version, out) == TXLSRenumber::done)
        return true;
    out.clear();
    return false;
}

std::unique_ptr<TXLSCompiledFormula> TXLSFormulaBook::KeepFormula(std::span<const std::uint8_t> data,
                                                                  BiffVersion version)
{
    auto formula = std::make_unique<TXLSCompiledFormula>();
    formula->Keep(std::vector<std::uint8_t>(data.begin(), data.end()), version, this);
    // Called for its effect: a BIFF5 stream can be decoded only while the reader's tables stand,
    // so its tree is made now.
    if (version == BiffVersion::Biff5)
        formula->Tree();
    return formula;
}

// Gives one cell a formula of its own from a shared one. The kept bytes are rewritten for the cell
// where possible, otherwise the formula gets a copy of the shared tree.
std::unique_ptr<TXLSCompiledFormula> TXLSFormulaBook::SharedToCell(const TXLSCompiledFormula& shared,
                                                                  int firstRow, int firstColumn, int row,
                                                                  int column)
{
    std::vector<std::uint8_t> bytes = shared.Kept();
    // A shared formula without kept bytes is treated like one with damaged bytes, which leads to
    // the tree below.
    const TXLSTokenEdit edit = shared.HasKept() ? SharedTokensForCell(bytes, shared.KeptVersion(), row, column,
                                                                      firstRow, firstColumn)
                                                : TXLSTokenEdit::damaged;
    if (edit != TXLSTokenEdit::unchanged && edit != TXLSTokenEdit::changed) {
        // the offsets of the shared tree are taken from the cell the formula stands in
        const TXLSSyntaxItem* tree = shared.Tree();
        auto formula = std::make_unique<TXLSCompiledFormula>(tree ? tree->Clone() : nullptr);
        // The values of array constants are held beside the tree and not in it, so a clone of the
        // tree needs its own copy of them.
        if (const TXLSFormulatArrays* arrays = shared.Arrays())
            formula->arrays = std::make_unique<TXLSFormulatArrays>(*arrays);
        return formula;
    }
    auto formula = std::make_unique<TXLSCompiledFormula>();
    // BIFF5 decodes only while the reader's tables stand: the cell's tree is the shared one's
    if (shared.KeptVersion() == BiffVersion::Biff5)
        if (const TXLSSyntaxItem* tree = shared.Tree()) {
            formula = std::make_unique<TXLSCompiledFormula>(tree->Clone());
            if (const TXLSFormulatArrays* arrays = shared.Arrays())
                formula->arrays = std::make_unique<TXLSFormulatArrays>(*arrays);
        }
    // Comes last because the BIFF5 branch may have replaced the formula object; bytes kept earlier
    // would have gone with the old one.
    formula->Keep(std::move(bytes), shared.KeptVersion(), this);
    return formula;
}

// Names and EXTERNSHEET entries in kept bytes still carry the numbers of the file they came from,
// hence the asRead numbering.
std::unique_ptr<TXLSSyntaxItem> TXLSFormulaBook::DecodeKept(const TXLSCompiledFormula& formula,
                                                            std::unique_ptr<TXLSFormulatArrays>& arrays)
{
    const std::vector<std::uint8_t>& bytes = formula.Kept();
    if (bytes.size() < 2)
        return nullptr;
    std::size_t position = 2;
    // The size word is low byte first: 0B 00 means eleven bytes of tokens from position 2.
    return DecodeAt(bytes, position, bytes[0] | bytes[1] << 8, formula.KeptVersion(), TXLSNumbering::asRead,
                    arrays);
}

// Builds the body of the array formula's record, for the master cell only: without a link marked
// as master it fails and leaves out empty.
int TXLSFormulaBook::BuildArrayRecord(const TXLSCompiledFormula& master, BiffVersion version,
                                      std::vector<std::uint8_t>& out)
{
    const TXLSArrayFormula* link = master.arrayLink.get();
    out.clear();
    std::vector<std::uint8_t> tokens;
    if (!link || !link->master)
        return xlsFail;
    // The relative references are compiled for the master cell, the one cell that carries the
    // expression.
    if (!KeptTokens(master, version, tokens) &&
        BuildTokens(master, version, link->masterRow, link->masterColumn, classValue, tokens) != 1)
        return xlsFail;
    auto u16 = [&out](std::int32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // The body starts with the range: rows 0 to 2 of column 1 give 00 00 02 00 01 01. Rows take a
    // word each and columns a byte.
    u16(link->firstRow);
    u16(link->lastRow);
    out.push_back(static_cast<std::uint8_t>(link->firstColumn));
    out.push_back(static_cast<std::uint8_t>(link->lastColumn));
    u16(2);
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), tokens.begin(), tokens.end());
    return xlsOK;
}

std::unique_ptr<TXLSCompiledFormula> TXLSFormulaBook::DecodeFormula(std::span<const std::uint8_t> data,
                                                                    BiffVersion version,
                                                                    TXLSNumbering numbering)
{
    if (data.size() < 2)
        return nullptr;
    // The size word is passed over here; where the decoding ended is not reported to the caller.
    std::size_t position = 2;
    return DecodeFormulaAt(data, position, data[0] | data[1] << 8, version, numbering);
}

// The position moves only when a tree was decoded; then it stands after the tokens and any
// trailing values that were read.
std::unique_ptr<TXLSCompiledFormula> TXLSFormulaBook::DecodeFormulaAt(std::span<const std::uint8_t> data,
                                                                      std::size_t& position, std::size_t size,
                                                                      BiffVersion version,
                                                                      TXLSNumbering numbering)
{
    std::unique_ptr<TXLSFormulatArrays> arrays;
    auto tree = DecodeAt(data, position, size, version, numbering, arrays);
    if (!tree)
        return nullptr;
    auto formula = std::make_unique<TXLSCompiledFormula>(std::move(tree));
    formula->arrays = std::move(arrays);
    return formula;
}

std::unique_ptr<TXLSSyntaxItem> TXLSFormulaBook::DecodeAt(std::span<const std::uint8_t> data,
                                                          std::size_t& position, std::size_t size,
                                                          BiffVersion version, TXLSNumbering numbering,
                                                          std::unique_ptr<TXLSFormulatArrays>& arrays)
{
    // Decoding advances a local copy, since the original position is still needed below to find
    // the tokens and must not move on failure.
    std::size_t at = position;
    auto tree = compiler_.Decode(data, at, version, size, numbering);
    if (!tree)
        return nullptr;
    // The values of the array constants follow the tokens, one array per array token; the areas
    // of a tMemArea stand among them and are passed over: the sub-expression is written again
    // with tMemFunc.
    std::vector<TXLSTrailingPart> parts;
    // From here at stands just after the tokens, and the offsets of the trailing parts count from
    // it.
    const auto trailing = data.subspan(at);
    // (nothing after the tokens: no array or area can have its values there)
    if (!trailing.empty() && TrailingParts(data.subspan(position, size), trailing, version, parts) &&
        !parts.empty()) {
        auto values = std::make_unique<TXLSFormulatArrays>();
        bool read = true;
        for (const TXLSTrailingPart& part : parts) {
            std::size_t next = at + part.at;
            // The limit of 1 makes each call read just the array that belongs to this part; the
            // next one starts at its own offset, so next can be thrown away.
            if (part.base == ptg::array && values->Read(data, next, version, 1) != 1) {
                read = false;
                break;
            }
        }
        // When a value cannot be read the tree is still returned, but without arrays and with the
        // position just after the tokens.
        if (read) {
            // The last part's offset plus its size covers all of them: parts of 10 and 21 bytes,
            // at 0 and 10, move the position by 31.
            at += parts.back().at + parts.back().size;
            // Parts that were all areas leave no arrays, and the pointer stays null.
            if (values->Count() > 0)
                arrays = std::move(values);
        }
    }
    position = at;
    return tree;
}

int TXLSFormulaBook::FormulaText(const TXLSCompiledFormula& formula, int row, int column,
                                 std::u16string& text)
{
    return FormulaToText(formula, &externSheet_, row, column, text);
}

bool TXLSFormulaBook::PointsInto(const TXLSRangeItem& item, std::int32_t formulaSheet,
                                 std::int32_t sheetId) const
{
    // A reference without a sheet means the sheet its formula stands in. Defined names pass 0,
    // which is no sheet's id, so theirs never match.
    if (item.kind == refCell || item.kind == refArea)
        return formulaSheet == sheetId;
    if (item.kind != refCell3D && item.kind != refArea3D)
        return false;
    // A 3-D reference counts only when it lies in this workbook and covers the one sheet alone; a
    // span over several sheets is not moved by an edit in one of them.
    std::int32_t supBook, first, last;
    return externSheet_.GetEntry(item.externItem, supBook, first, last) == 1 &&
           !externSheet_.IsOtherBook(item.externItem) && first == sheetId && last == sheetId;
}

void TXLSFormulaBook::Follow(const TXLSStructureChange& change)
{
    // Only inserted or deleted lines carry a shift of references; other kinds of change pass
    // without effect here.
    if (change.kind == TXLSStructureChange::Kind::lines)
        ShiftReferences(change.sheetId, change.shift);
}

// Applies one row or column edit to everything that may refer to the sheet: the formulas and data
// tables of the sheets, the workbook's names, then the names of each sheet.
void TXLSFormulaBook::ShiftReferences(std::int32_t sheetId, const TXLSStructureShift& shift)
{
    auto pointsInto = [&](const TXLSRangeItem& item, std::int32_t formulaSheet) {
        return PointsInto(item, formulaSheet, sheetId);
    };
    // A formula kept as read follows the shift in its bytes; one whose bytes cannot follow it
    // keeps the value it has, as a cell does when its formula cannot be written.
    auto shiftCell = [&](TXLSCompiledFormula& formula, std::int32_t formulaSheet,
                         const std::function<bool(const TXLSRangeItem&)>& onSheet) {
        // Without kept bytes the tree is the formula, and it is edited in place.
        if (!formula.HasKept()) {
            if (TXLSSyntaxItem* tree = formula.EditTree())
                ShiftTree(*tree, shift, onSheet);
            return;
        }
        // The shift is tried on a copy, which replaces the kept bytes only when something in it
        // changed.
        std::vector<std::uint8_t> bytes = formula.Kept();
        switch (ShiftKept(bytes, formula.KeptVersion(), formulaSheet, sheetId, shift)) {
        case TXLSTokenEdit::unchanged:
            break;
        case TXLSTokenEdit::changed:
            formula.EditKept() = std::move(bytes);
            break;
        default:
            formula.SetTree(nullptr);
            break;
        }
    };
    // Every sheet is visited, not just the edited one, because a 3-D reference elsewhere may point
    // into it. The id given along is that of the formula's own sheet, which decides its references
    // without a sheet.
    for (int i = 1; i <= sheets_.SheetCount(); ++i) {
        const std::int32_t id = sheets_.SheetIdAt(i);
        auto onSheet = [&](const TXLSRangeItem& item) { return pointsInto(item, id); };
        sheets_.ForEachFormula(i, [&](TXLSCompiledFormula& formula) {
            shiftCell(formula, id, onSheet);
            // a data table the edit cuts through keeps its cells' values
            if (formula.table && id == sheetId && !formula.table->Shift(shift))
                formula.table.reset();
        });
    }
    auto onSheet = [&](const TXLSRangeItem& item) { return pointsInto(item, 0); };
    auto shiftNames = [&](const TXLSCustomNames* names) {
        // The pointer is tested in the loop because a sheet may have no list of names.
        for (int i = 1; names && i <= names->Count(); ++i) {
            TXLSCustomName* name = names->Item(i);
            if (name->formula)
                shiftCell(*name->formula, 0, onSheet);
            if (name->keptTokens && !name->keptUnsound) {
                // A name's tokens that cannot follow the edit are marked unsound and left out of
                // later shifts, since their references no longer agree with the sheet.
                const TXLSTokenEdit edit = ShiftKept(*name->keptTokens, name->keptVersion, 0, sheetId, shift);
                name->keptUnsound = edit == TXLSTokenEdit::unfollowed || edit == TXLSTokenEdit::lost ||
                                    edit == TXLSTokenEdit::damaged;
            }
        }
    };
    shiftNames(names_.get());
    for (int i = 1; i <= sheets_.SheetCount(); ++i)
        shiftNames(names_->SheetNames(sheets_.SheetIdAt(i)));
}

namespace {

// Searches the node and then its children, depth first, and stops at the first match.
bool treeCalls(const TXLSSyntaxItem& node, std::int32_t id)
{
    if (node.Kind() == nodeName && node.Integer() == id)
        return true;
    for (int i = 1; i <= node.Count(); ++i)
        if (treeCalls(*node.GetItem(i), id))
            return true;
    return false;
}

// Kept bytes name the names of the workbook by the NAME record they were read with, their id.
bool bytesCall(const std::vector<std::uint8_t>& stream, BiffVersion version, std::int32_t id)
{
    if (stream.size() < 2)
        return false;
    // Cut to the smaller of the size word and what is there: a size of 20 in a stream of 12 bytes
    // gives 10. Array values after the tokens are left out, so their bytes are not taken for
    // tokens.
    const auto tokens = std::span(stream).subspan(2, std::min<std::size_t>(TokenWord(stream, 0), stream.size() - 2));
    TXLSTokenWalk walk(tokens, version);
    TXLSStreamToken token;
    while (walk.Next(token))
        if (token.base == ptg::name && TokenWord(tokens, token.at + std::size_t(walk.Fields(token).name)) == id)
            return true;
    return false;
}

bool formulaCalls(const TXLSCompiledFormula& formula, std::int32_t id)
{
    // Kept bytes are searched directly, which spares decoding a tree for the question.
    if (formula.HasKept())
        return bytesCall(formula.Kept(), formula.KeptVersion(), id);
    const TXLSSyntaxItem* tree = formula.Tree();
    return tree && treeCalls(*tree, id);
}

} // namespace

// Looks through the cell formulas, the workbook's names and the sheets' names until one refers to
// the id. A name whose own formula uses it counts too.
bool TXLSFormulaBook::NameCalled(std::int32_t id)
{
    bool called = false;
    // ForEachFormula is not told to stop, so after the first hit the visitor merely keeps the
    // answer and looks at no more formulas.
    auto visit = [&](TXLSCompiledFormula& formula) { called = called || formulaCalls(formula, id); };
    for (int i = 1; i <= sheets_.SheetCount() && !called; ++i)
        sheets_.ForEachFormula(i, visit);
    auto namesCall = [&](const TXLSCustomNames* names) {
        for (int i = 1; names && i <= names->Count() && !called; ++i) {
            const TXLSCustomName& name = *names->Item(i);
            // A name's kept tokens are asked only when it has no formula object.
            called = (name.formula && formulaCalls(*name.formula, id)) ||
                     (!name.formula && name.keptTokens && bytesCall(*name.keptTokens, name.keptVersion, id));
        }
    };
    namesCall(names_.get());
    for (int i = 1; i <= sheets_.SheetCount() && !called; ++i)
        namesCall(names_->SheetNames(sheets_.SheetIdAt(i)));
    return called;
}

// Tells whether the names of other books in a BIFF5 stream can be written again. Other versions,
// and streams too short for a size word, have nothing to check and give true.
bool TXLSFormulaBook::ReadBooksWritable(const std::vector<std::uint8_t>& stream, BiffVersion version) const
{
    if (version != BiffVersion::Biff5 || stream.size() < 2)
        return true;
    const std::span<const std::uint8_t> tokens =
        std::span(stream).subspan(2, std::min<std::size_t>(TokenWord(stream, 0), stream.size() - 2));
    TXLSTokenWalk walk(tokens, version);
    TXLSStreamToken token;
    while (walk.Next(token)) {
        if (token.base != ptg::nameX)
            continue;
        // a name of another book: BIFF5 writes only the add-in functions'
        const auto entry = static_cast<std::int16_t>(TokenWord(tokens, token.at + walk.Fields(token).entry));
        // The entry is read as signed, so FF FF is -1 and passes; a positive one must belong to
        // the add-in functions.
        if (entry > 0 && !externSheet_.IsReaderAddIn(entry))
            return false;
    }
    return true;
}

// The counterpart of PointsInto for token bytes: the scope tells ShiftTokens which references lie
// on the changed sheet.
TXLSTokenEdit TXLSFormulaBook::ShiftKept(std::vector<std::uint8_t>& stream, BiffVersion keptVersion,
                                         std::int32_t formulaSheet, std::int32_t changedSheet,
                                         const TXLSStructureShift& shift)
{
    TXLSShiftScope scope;
    // A defined name comes with sheet 0, so its references without a sheet are never taken as its
    // own.
    scope.ownSheet = formulaSheet > 0 && formulaSheet == changedSheet;
    scope.threeD = [&](const TXLSTokenSheets& sheets) {
        // A BIFF5 token holds the file's sheet numbers itself; an entry of zero or less means the
        // own workbook, and the number is turned into an id before comparing.
        if (keptVersion == BiffVersion::Biff5)
            return sheets.entry <= 0 && sheets.firstSheet == sheets.lastSheet &&
                   externSheet_.FileSheetId(sheets.firstSheet) == changedSheet;
        std::int32_t supBook, first, last;
        return externSheet_.GetEntry(sheets.entry, supBook, first, last) == 1 &&
               !externSheet_.IsOtherBook(sheets.entry) && first == changedSheet && last == changedSheet;
    };
    return ShiftTokens(stream, keptVersion, shift, scope);
}

// Tells whether every number in the bytes as read is also the number this write would give. If so,
// the bytes hold without renumbering.
bool TXLSFormulaBook::ReadNumbersHold(BiffVersion version) const
{
    // a BIFF5 file's EXTERNSHEET lists are its own: the write's cannot be known to match
    if (version != readNumbering_.version || version == BiffVersion::Biff5)
        return false;
    // One moved record is enough to fail: if name 2 is now written as record 1, tokens that hold 2
    // would call another name. Names added after reading are not checked, as the bytes cannot
    // refer to them.
    for (std::int32_t id = 1; id <= readNumbering_.names; ++id)
        if (names_->GetNameRecordIndex(id) != id)
            return false;
    for (std::int32_t item = 1; item <= readNumbering_.entries; ++item)
        if (externSheet_.GetExternIndex(item) != item)
            return false;
    return true;
}

TXLSRenumber TXLSFormulaBook::KeptForWrite(std::span<const std::uint8_t> stream, BiffVersion keptVersion,
                                           BiffVersion version, std::vector<std::uint8_t>& out)
{
    // Copied before any check, so out holds bytes even when the result is not done; callers clear
    // it then.
    out.assign(stream.begin(), stream.end());
    // Tokens are laid out differently in the two versions, so bytes of one cannot serve the other
    // and the caller has to use the tree.
    if (keptVersion != version)
        return TXLSRenumber::notFound;
    TXLSTokenNumbers numbers;
    // names by the index they were read with, which is their id
    numbers.name = [this](std::int32_t id) { return names_->GetNameRecordIndex(id); };
    if (version == BiffVersion::Biff8) {
        // entries by the item they were read as
        numbers.externSheet = [this](std::int32_t item) { return externSheet_.GetExternIndex(item); };
        numbers.ownBook = [this](std::int32_t item) {
            std::int32_t supBook, first, last;
            return externSheet_.GetEntry(item, supBook, first, last) == 1 && !externSheet_.IsOtherBook(item);
        };
    } else {
        // sheets by the ids the file's numbers name; the EXTERNSHEET list the BIFF5 writer makes:
        // the sheets in their order, then the own workbook, then the add-in functions
        const std::int32_t own = externSheet_.GetSheetCountPlusOne();
        // Goes from the file's sheet number to the sheet's id and from there to its present place,
        // counted from 0: a sheet now third gives 2. A sheet that is gone gives -1.
        numbers.sheet = [this](std::int32_t fileSheet) {
            const std::int32_t id = externSheet_.FileSheetId(fileSheet);
            const std::int32_t position = id > 0 ? sheets_.PositionOfId(id) : -1;
            return position >= 1 ? position - 1 : -1;
        };
        numbers.sheetEntry = [](std::int32_t sheet) { return sheet + 1; };
        // With three sheets the entries 1 to 3 are the sheets, 4 is the own workbook and 5 the
        // add-in functions; 0 stands for no add-in entry.
        numbers.ownEntry = own;
        numbers.addInEntry = externSheet_.SupBook().AddInIndex() >= 0 ? own + 1 : 0;
    }
    const TXLSRenumber result = RenumberTokens(out, version, numbers);
    // A stream the renumbering could not judge is still good when all numbers stand as read,
    // because nothing in it would have to change. BIFF5 never passes this test.
    if (result == TXLSRenumber::unknown && ReadNumbersHold(version))
        return TXLSRenumber::done;
    return result;
}

namespace {

// A sheet with its print ranges.
struct PrintSheet {
    std::int32_t id;
    std::u16string name;
    IXLSFormulaSheets::PrintRanges ranges;
};

// The sheets that write the built-in name of the code from their settings, in the order of their
// names (UTF-16 code units), which is the order of those NAME records.
std::vector<PrintSheet> sheetsByName(IXLSFormulaSheets& book, char16_t code)
{
    std::vector<PrintSheet> sheets;
    for (int i = 1; i <= book.SheetCount(); ++i) {
        PrintSheet sheet{book.SheetIdAt(i), book.SheetNameAt(i), book.PrintRangesAt(i)};
        const IXLSFormulaSheets::PrintRanges& r = sheet.ranges;
        // Each code looks at its own setting, so a sheet with both a print area and print titles
        // appears in both lists.
        if ((code == builtInPrintArea && r.HasArea()) || (code == builtInPrintTitles && r.HasTitles()) ||
            (code == builtInFilterDatabase && r.filtered))
            sheets.push_back(std::move(sheet));
    }
    // Compares code units, so "Z" comes before "a"; sheets with equal names keep their workbook
    // order.
    std::stable_sort(sheets.begin(), sheets.end(),
                     [](const PrintSheet& a, const PrintSheet& b) { return a.name < b.name; });
    return sheets;
}

// 0-based rows and columns of one area.
struct Area {
    int firstRow, lastRow, firstColumn, lastColumn;
};

// A 3-D area token on the sheet at position, to its EXTERNSHEET index or (BIFF5) entry.
void addArea(TXLSBlob& r, BiffVersion version, std::uint16_t position, std::int32_t index, const Area& a,
             std::uint16_t biff5Flags)
{
    // Writes 21 bytes for BIFF5 and 11 for BIFF8, sizes that builtInName counts on. BIFF5 has the
    // entry negated, 2 as FE FF, and the sheet's 0-based position twice, as first and last sheet.
    r.AddByte(0x3B);
    if (version == BiffVersion::Biff5) {
        for (std::uint16_t w :
             {static_cast<std::uint16_t>(-index), std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{0x1087},
              biff5Flags, static_cast<std::uint16_t>(position - 1), static_cast<std::uint16_t>(position - 1)})
            r.AddWord(w);
        // Rows past the last one BIFF5 has are cut to it.
        r.AddWord(static_cast<std::uint16_t>(std::min(a.firstRow, BiffLastRow(version))));
        r.AddWord(static_cast<std::uint16_t>(std::min(a.lastRow, BiffLastRow(version))));
        r.AddByte(static_cast<std::uint8_t>(a.firstColumn));
        r.AddByte(static_cast<std::uint8_t>(a.lastColumn));
    } else {
        // The index counts from 1, the token's from 0.
        r.AddWord(static_cast<std::uint16_t>(index - 1));
        r.AddWord(static_cast<std::uint16_t>(a.firstRow));
        r.AddWord(static_cast<std::uint16_t>(a.lastRow));
        r.AddWord(static_cast<std::uint16_t>(a.firstColumn));
        r.AddWord(static_cast<std::uint16_t>(a.lastColumn));
    }
}

// A built-in NAME (Print_Area 6, Print_Titles 7) over one area, or over the union of two.
std::unique_ptr<TXLSBlob> builtInName(BiffVersion version, std::uint8_t code, std::uint16_t position,
                                      std::int32_t index, const Area& first, const Area* second)
{
    const bool biff5 = version == BiffVersion::Biff5;
    // BIFF5: the token byte, seven words, two row words and two column bytes, 1 + 14 + 4 + 2 = 21.
    // BIFF8: the token byte and five words, 11. A change in addArea must be matched here.
    const std::uint16_t areaSize = biff5 ? 21 : 11;
    auto r = biff::record(rid::NAME);
    r->AddWord(0x0020);
    r->AddByte(0);
    // The name is one character long, the built-in code itself.
    r->AddByte(1);
    // Two areas need four bytes more: three for the token with its size word that opens the
    // expression and one for the union operator. In BIFF8 that is 2 x 11 + 4 = 26.
    r->AddWord(second ? 2 * areaSize + 4 : areaSize);
    r->AddWord(static_cast<std::uint16_t>(biff5 ? index : second ? position : 0));
    r->AddWord(position);
    r->AddDWord(0);
    // BIFF8 has an option byte before the name's characters; 0 means one byte a character.
    if (!biff5)
        r->AddByte(0);
    r->AddByte(code);
    if (!second) {
        addArea(*r, version, position, index, first, 0x8005);
    } else {
        r->AddByte(0x29);
        // Counts what follows this word: both areas and the union operator, 23 bytes in BIFF8 and
        // 43 in BIFF5.
        r->AddWord(2 * areaSize + 1);
        addArea(*r, version, position, index, first, 0x8008);
        addArea(*r, version, position, index, *second, 0x8008);
        r->AddByte(0x10);
    }
    return biff::finish(std::move(r));
}

} // namespace

// Uses the same order as SheetNameRecords, so the numbers PrepareWrite gives agree with the
// records written later.
std::vector<std::int32_t> TXLSFormulaBook::BuiltInSheets(char16_t code)
{
    std::vector<std::int32_t> ids;
    for (const PrintSheet& sheet : sheetsByName(sheets_, code))
        ids.push_back(sheet.id);
    return ids;
}

void TXLSFormulaBook::PrepareWrite(BiffVersion version)
{
    // the built-in names the sheets write, in the order of their records: print areas and print
    // titles after the defined names, filter ranges last
    std::vector<TXLSCustomNames::SheetRecord> records;
    std::size_t printRecords = 0;
    for (char16_t code : {builtInPrintArea, builtInPrintTitles, builtInFilterDatabase}) {
        for (std::int32_t id : BuiltInSheets(code)) {
            // Each sheet gets its reference before Rebuild below, so that SheetNameRecords finds
            // an index for it in BIFF8.
            externSheet_.AddRefBySheetIds(-1, id, id);
            records.push_back({id, code});
        }
        // Ends as the number of print records: two areas and one title give 3, and the filter
        // ranges come after that.
        if (code != builtInFilterDatabase)
            printRecords = records.size();
    }
    compiler_.SetBiffVersion(version);
    if (version == BiffVersion::Biff8)
        externSheet_.Rebuild();
    // Numbering needs the complete list, since a record's number depends on those before it.
    names_->NumberRecords(version, records, printRecords);
}

// The defined names come first, then the print names made from the sheets' settings. If a sheet
// has no index, the list ends with the records made so far.
std::vector<std::unique_ptr<TXLSBlob>> TXLSFormulaBook::NameRecords(BiffVersion version)
{
    std::vector<std::unique_ptr<TXLSBlob>> records = names_->BuildRecords(version);
    if (!SheetNameRecords(version, records))
        return records;
    // built-in names read beside those the sheets took follow the sheets' own
    for (auto& record : names_->BuildRecords(version, true))
        records.push_back(std::move(record));
    return records;
}

bool TXLSFormulaBook::SheetNameRecords(BiffVersion version, std::vector<std::unique_ptr<TXLSBlob>>& records)
{
    const int lastRow = BiffLastRow(version);
    // The sheet's position and EXTERNSHEET index or BIFF5 entry; false when BIFF8 has no index for it.
    auto locate = [&](const PrintSheet& sheet, std::uint16_t& position, std::int32_t& index) {
        // In BIFF5 the sheet's position serves as its entry too, because the EXTERNSHEET list
        // there starts with the sheets in their order.
        position = sheet.ranges.index;
        if (version == BiffVersion::Biff5) {
            index = position;
            return true;
        }
        // Adding the reference yields its item, which is then turned into the index the file uses;
        // these two numbers need not be equal.
        index = externSheet_.GetExternIndex(externSheet_.AddRefBySheetIds(-1, sheet.id, sheet.id));
        return index >= 1;
    };
    std::uint16_t position;
    std::int32_t index;
    for (const PrintSheet& sheet : sheetsByName(sheets_, builtInPrintArea)) {
        if (!locate(sheet, position, index))
            return false;
        const IXLSFormulaSheets::PrintRanges& s = sheet.ranges;
        // The print area's bounds are already 0-based, unlike the title bounds below.
        const Area area{s.areaFirstRow, s.areaLastRow, s.areaFirstColumn, s.areaLastColumn};
        records.push_back(builtInName(version, 6, position, index, area, nullptr));
    }
    for (const PrintSheet& sheet : sheetsByName(sheets_, builtInPrintTitles)) {
        if (!locate(sheet, position, index))
            return false;
        const IXLSFormulaSheets::PrintRanges& s = sheet.ranges;
        // Title bounds count from 1, with 0 for none, hence the subtraction. Title columns run
        // over all rows of the version and title rows over columns 0 to 255: title rows 1 to 2
        // become rows 0 to 1.
        const Area columns{0, lastRow, s.titleFirstColumn - 1, s.titleLastColumn - 1};
        const Area rows{s.titleFirstRow - 1, s.titleLastRow - 1, 0, 255};
        // With both kinds set, the name is a union with the columns first. With one kind, the
        // other area holds -1 bounds and is not used.
        if (s.titleFirstColumn > 0 && s.titleFirstRow > 0)
            records.push_back(builtInName(version, 7, position, index, columns, &rows));
        else
            records.push_back(
                builtInName(version, 7, position, index, s.titleFirstRow > 0 ? rows : columns, nullptr));
    }
    return true;
}
