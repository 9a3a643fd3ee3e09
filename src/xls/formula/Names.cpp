/*
 * Holds the defined names of a workbook and its sheets in two levels of collections and turns them
 * into NAME records. The workbook collection keeps the id counter, the map from id to name and the
 * sheets' collections; a sheet's collection reaches these through Root(), so an id finds its name
 * from either level. A collection owns its defined names and, in a second list, deleted ones that
 * formulas still call. For a write, NumberRecords has to run first, because the tokens of names
 * that call other names carry those record indexes; BuildRecords then emits the records in that
 * order.
 */
#include "xls/formula/Names.h"
#include "xls/core/XLSResult.h"

#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/formula/FormulaBook.h"
#include "xls/formula/KeptTokens.h"
#include "xls/formula/TokenWalk.h"

#include <algorithm>

TXLSCustomNames::TXLSCustomNames(TXLSCustomNames* parent, TXLSFormulaBook& book, std::int32_t scopeSheetId)
    : parent_(parent), book_(book), scope_(scopeSheetId)
{
}

TXLSCustomNames::~TXLSCustomNames() = default;

TXLSCustomNames& TXLSCustomNames::Root()
{
    // One step up is enough: EnsureSheetNames gives a sheet's collection the workbook level as its
    // parent, so the tree has no third level.
    return parent_ ? *parent_ : *this;
}

const TXLSCustomNames& TXLSCustomNames::Root() const
{
    return parent_ ? *parent_ : *this;
}

TXLSCustomName* TXLSCustomNames::Item(int position) const
{
    return position >= 1 && position <= Count() ? names_[position - 1].get() : nullptr;
}

TXLSCustomName* TXLSCustomNames::FindByText(const std::u16string& text) const
{
    // Compares the text exactly, case included, and looks at defined names alone; a deleted name
    // that is still called is found by FindUndefined instead.
    for (const auto& n : names_)
        if (n->text == text)
            return n.get();
    return nullptr;
}

TXLSCustomName* TXLSCustomNames::FindById(std::int32_t id) const
{
    // The map also holds undefined names, since Delete leaves their entry in place while formulas
    // call them.
    const auto& byId = Root().byId_;
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

int TXLSCustomNames::PositionOf(const TXLSCustomName* name) const
{
    // An undefined name is no longer in names_, so it gives -1, which Item and Delete treat as no
    // name.
    for (int i = 0; i < Count(); ++i)
        if (names_[i].get() == name)
            return i + 1;
    return -1;
}

int TXLSCustomNames::IsValidName(const std::u16string& text)
{
    static constexpr std::u16string_view forbidden = u"$'\"`!@#%^&*()-+\\/.,;|:[]{}?><=~ ";
    // "1st" fails here for its leading digit and "Net Sales" fails below for its space.
    // AddScopedName does not ask this test, so names read from a file may hold such texts.
    if (text.empty() || (text[0] >= u'0' && text[0] <= u'9'))
        return xlsFail;
    for (char16_t c : text)
        if (forbidden.find(c) != std::u16string_view::npos)
            return xlsFail;
    return xlsOK;
}

TXLSCustomName* TXLSCustomNames::AddName(const std::u16string& text, const std::u16string& formulaText,
                                         bool visible)
{
    // All refusals come before the first change, so a nullptr result leaves the collection and the
    // id counter as they were.
    if (IsValidName(text) != 1 || FindByText(text))
        return nullptr;
    if (formulaText.empty() || formulaText[0] != u'=')
        return nullptr;
    // The compiler gets the text without its "=", and the scope whose names and sheet the formula
    // is read for.
    auto formula = book_.CompileFormula(std::u16string_view(formulaText).substr(1), scope_);
    if (!formula)
        return nullptr;
    TXLSCustomNames& root = Root();
    std::unique_ptr<TXLSCustomName> name;
    // a deleted name that formulas still call is defined again, and they call it
    const auto undefined = std::find_if(undefined_.begin(), undefined_.end(),
                                        [&](const auto& n) { return n->text == text; });
    if (undefined != undefined_.end()) {
        // The object is moved out before its slot is erased, so it survives with its old id. The
        // entry in byId_ stays valid, and callers that hold the id reach the new definition.
        name = std::move(*undefined);
        undefined_.erase(undefined);
        name->undefined = false;
        book_.Sheets().FormulasChanged();
    } else {
        name = std::make_unique<TXLSCustomName>();
        // The counter is the workbook level's, also for a sheet's name, which keeps ids unique
        // across scopes. The first id given is 1.
        name->id = ++root.idCounter_;
        name->text = text;
        name->owner = this;
        root.byId_[name->id] = name.get();
    }
    // For a name defined again this replaces the #NAME? error that Delete left as its formula.
    name->formula = std::move(formula);
    name->hidden = !visible;
    names_.push_back(std::move(name));
    return names_.back().get();
}

TXLSCustomName* TXLSCustomNames::AddScopedName(std::int32_t id, std::u16string text,
                                               std::int32_t scopeSheetId, bool hidden,
                                               std::unique_ptr<TXLSCompiledFormula> formula)
{
    // A sheet's name given to the workbook level goes down one step and stops there, because the
    // collection EnsureSheetNames returns has that sheet as its scope.
    if (scopeSheetId != scope_) {
        if (parent_ || scopeSheetId < 0)
            return nullptr;
        return EnsureSheetNames(scopeSheetId)
            .AddScopedName(id, std::move(text), scopeSheetId, hidden, std::move(formula));
    }
    TXLSCustomNames& root = Root();
    // An id already used in another scope is refused too; a second entry would take the first
    // name's place in byId_.
    if (id < 1 || root.byId_.count(id))
        return nullptr;
    auto name = std::make_unique<TXLSCustomName>();
    name->id = id;
    name->text = std::move(text);
    name->formula = std::move(formula);
    name->hidden = hidden;
    name->asRead = true;
    name->owner = this;
    // Keeps the counter at the highest id seen: after names read with ids 3 and 7, AddName gives
    // 8.
    root.idCounter_ = std::max(root.idCounter_, id);
    root.byId_[id] = name.get();
    names_.push_back(std::move(name));
    return names_.back().get();
}

int TXLSCustomNames::SetRefersTo(TXLSCustomName* name, const std::u16string& formulaText)
{
    if (!name || formulaText.empty() || formulaText[0] != u'=')
        return xlsFail;
    // Compiled into a local first, so a refused text leaves the old formula in place.
    auto formula = book_.CompileFormula(std::u16string_view(formulaText).substr(1), scope_);
    if (!formula)
        return xlsFail;
    name->formula = std::move(formula);
    book_.Sheets().FormulasChanged(); // formulas over the name are calculated again
    return xlsOK;
}

void TXLSCustomNames::Rename(TXLSCustomName* name, const std::u16string& newText)
{
    // The text of an undefined name counts as taken: its callers still show it, and AddName looks
    // for it there to define the name again.
    if (!name || name->text == newText || IsValidName(newText) != 1 || FindByText(newText) ||
        FindUndefined(newText))
        return;
    name->text = newText;
}

std::u16string TXLSCustomNames::GetRefersTo(const TXLSCustomName* name) const
{
    std::u16string text;
    if (!name || !name->formula || book_.FormulaText(*name->formula, 0, 0, text) != 1)
        return {};
    return u"=" + text;
}

bool TXLSCustomNames::GetRefersToRange(const TXLSCustomName* name, TXLSSheetArea& area) const
{
    return name && name->formula && book_.Sheets().ReferenceArea(*name->formula, scope_, area);
}

void TXLSCustomNames::Delete(int position)
{
    const TXLSCustomName* deleted = Item(position);
    // The formulas have to accept the deletion before the lists are touched; when FollowChange
    // refuses, the name stays where it is.
    if (!deleted || !book_.Sheets().FollowChange(TXLSStructureChange::NameDeleted(deleted->id)))
        return;
    // Taken out of its slot before the erase, so the name lives on to be moved to undefined_ or
    // freed at the end of this method.
    std::unique_ptr<TXLSCustomName> name = std::move(names_[position - 1]);
    names_.erase(names_.begin() + (position - 1));
    // a built-in name goes with what its sheet holds
    if (!(name->keptOptions & 0x0020) && book_.NameCalled(name->id)) {
        // The name keeps its id, text and entry in byId_, so callers still find it; its formula
        // becomes a single error node, and the tokens as read no longer apply.
        auto error = std::make_unique<TXLSSyntaxItem>(nodeError);
        error->SetInteger(errorName);
        name->formula = std::make_unique<TXLSCompiledFormula>(std::move(error));
        name->keptTokens.reset();
        name->undefined = true;
        undefined_.push_back(std::move(name));
    } else {
        // byId_ holds plain pointers, so the entry has to go before the name is freed.
        Root().byId_.erase(name->id);
    }
    book_.Sheets().FormulasChanged();
}

TXLSCustomName* TXLSCustomNames::FindUndefined(const std::u16string& text) const
{
    for (const auto& n : undefined_)
        if (n->text == text)
            return n.get();
    return nullptr;
}

std::vector<TXLSCustomName*> TXLSCustomNames::Written() const
{
    std::vector<TXLSCustomName*> names;
    names.reserve(names_.size() + undefined_.size());
    for (const auto* list : {&names_, &undefined_})
        for (const auto& name : *list)
            names.push_back(name.get());
    return names;
}

TXLSCustomNames* TXLSCustomNames::SheetNames(std::int32_t sheetId) const
{
    const auto& sheets = Root().sheets_;
    auto it = sheets.find(sheetId);
    return it == sheets.end() ? nullptr : it->second.get();
}

TXLSCustomNames& TXLSCustomNames::EnsureSheetNames(std::int32_t sheetId)
{
    TXLSCustomNames& root = Root();
    // Scope 0 and negative ids mean the workbook level, which has no entry in sheets_.
    if (sheetId <= 0)
        return root;
    // Creates an empty slot for a sheet seen for the first time; a later call finds the collection
    // there and returns the same one.
    auto& slot = root.sheets_[sheetId];
    if (!slot)
        slot = std::make_unique<TXLSCustomNames>(&root, book_, sheetId);
    return *slot;
}

std::u16string BuiltInNameText(char16_t code)
{
    static constexpr const char16_t* texts[] = {
        u"Consolidate_Area", u"Auto_Open",     u"Auto_Close",      u"Extract",     u"Database",
        u"Criteria",         u"Print_Area",    u"Print_Titles",    u"Recorder",    u"Data_Form",
        u"Auto_Activate",    u"Auto_Deactivate", u"Sheet_Title",   u"_FilterDatabase"};
    // The code is the index in the table: 6 gives "Print_Area", 13 "_FilterDatabase", and 14 or
    // more an empty text.
    return code < std::size(texts) ? texts[code] : std::u16string();
}

std::u16string TXLSCustomNames::GetNameText(std::int32_t id) const
{
    const TXLSCustomName* name = FindById(id);
    if (!name)
        return {};
    // a built-in name by the text its code stands for
    if ((name->keptOptions & 0x0020) && name->text.size() == 1)
        if (std::u16string text = BuiltInNameText(name->text[0]); !text.empty())
            return text;
    return name->text;
}

std::int32_t TXLSCustomNames::GetNameScope(std::int32_t id) const
{
    const TXLSCustomName* name = FindById(id);
    return name ? name->owner->scope_ : -1;
}

std::int32_t TXLSCustomNames::GetNameRecordIndex(std::int32_t id) const
{
    const TXLSCustomName* name = FindById(id);
    return name ? name->recordIndex : -1;
}

std::int32_t TXLSCustomNames::NameIdOfRecordIndex(std::int32_t index) const
{
    // Needed because names that were not written have -1 as their index, and a search for -1 would
    // match one of them.
    if (index < 1)
        return -1;
    for (const auto& [id, name] : Root().byId_)
        if (name->recordIndex == index)
            return id;
    return -1;
}

std::int32_t TXLSCustomNames::FindName(const std::u16string& text, std::int32_t sheetId) const
{
    // The search starts at the sheet's collection, if it has one, and climbs to the workbook
    // level. Undefined names are not found, so their text gives -1 here.
    const TXLSCustomNames* scope = &Root();
    if (sheetId > 0)
        if (const TXLSCustomNames* sheet = SheetNames(sheetId))
            scope = sheet;
    for (; scope; scope = scope->parent_)
        if (const TXLSCustomName* name = scope->FindByText(text))
            return name->id;
    return -1;
}

std::vector<TXLSCustomNames*> TXLSCustomNames::Scopes()
{
    // The sheets' names in the order of the sheets, not of their ids.
    TXLSCustomNames& root = Root();
    std::vector<TXLSCustomNames*> scopes{&root};
    const IXLSFormulaSheets& sheets = book_.Sheets();
    for (int position = 1; position <= sheets.SheetCount(); ++position)
        if (TXLSCustomNames* names = SheetNames(sheets.SheetIdAt(position)))
            scopes.push_back(names);
    // Collections whose sheet has no position in the book come last, in the order of their ids, so
    // that no name is passed over.
    for (auto& [id, names] : root.sheets_)
        if (sheets.PositionOfId(id) < 1)
            scopes.push_back(names.get());
    return scopes;
}

void TXLSCustomName::KeepTokens(std::vector<std::uint8_t> stream, BiffVersion version,
                                std::array<std::uint8_t, 4> texts)
{
    keptVersion = version;
    keptTexts = texts;
    // The size is little-endian: bytes 05 00 mean 5 bytes of tokens, so the stream needs at least
    // 7. A stream below two bytes counts as size 0 and fails the length test that follows.
    const std::size_t size = stream.size() >= 2 ? std::size_t(stream[0] | stream[1] << 8) : 0;
    // The length is tested first, so the span never reaches past the stream. Tokens the walk does
    // not know are no reason to drop the stream; only a cut one is.
    if (stream.size() < 2 + size ||
        WalkTokens(std::span(stream).subspan(2, size), version) == TXLSWalkEnd::cutShort) {
        // A size word of 0 is the form NameTokens reads as a name without a formula. The text
        // lengths go as well, since the texts they measure are gone.
        stream.assign(2, 0);
        keptTexts = {};
    }
    keptTokens = std::move(stream);
}

std::unique_ptr<TXLSBlob> TXLSCustomNames::BuildRecord(const TXLSCustomName& name,
                                                       const std::vector<std::uint8_t>& tokens,
                                                       BiffVersion version) const
{
    // Clamped at 0, so that a negative position does not wrap to a large number in the 16-bit
    // fields below.
    const std::int32_t position = scope_ > 0 ? std::max(0, book_.ExternSheet().GetSheetPosition(scope_)) : 0;
    // The size counts the tokens; the values of array constants follow them.
    const std::uint16_t formulaSize = static_cast<std::uint16_t>(tokens[0] | tokens[1] << 8);
    // The length field is one byte, hence 255. The BIFF5 text is cut again after its conversion,
    // because there the field counts converted bytes.
    const std::u16string text = name.text.substr(0, 255);
    const std::string ansi = version == BiffVersion::Biff5 ? WideToAnsi(text).substr(0, 255) : std::string();
    auto r = biff::record(rid::NAME);
    r->AddWord(static_cast<std::uint16_t>((name.hidden ? 1 : 0) | name.keptOptions));
    r->AddByte(0);
    r->AddByte(static_cast<std::uint8_t>(version == BiffVersion::Biff5 ? ansi.size() : text.size()));
    r->AddWord(formulaSize);
    // BIFF5: the sheet's EXTERNSHEET entry
    r->AddWord(version == BiffVersion::Biff5 ? static_cast<std::uint16_t>(position) : 0);
    r->AddWord(static_cast<std::uint16_t>(position));
    // the lengths of the texts that kept tokens carry after them
    const bool texts = !name.formula && name.keptTokens && name.keptVersion == version;
    for (std::uint8_t length : texts ? name.keptTexts : std::array<std::uint8_t, 4>{})
        r->AddByte(length);
    // A built-in name is its one-byte code: files write it as 8-bit text, and readers take the
    // byte after the option byte as the code.
    const bool eightBit = (name.keptOptions & 0x0020) &&
                          std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 0xFF; });
    if (version == BiffVersion::Biff5) {
        r->AddAnsiString(ansi);
    } else if (eightBit) {
        // The option byte tells the width of the characters: 0 for one byte each, 1 for two.
        r->AddByte(0);
        for (char16_t c : text)
            r->AddByte(static_cast<std::uint8_t>(c));
    } else {
        r->AddByte(1);
        r->AddWideString(text);
    }
    // The size word went into the header above, so it is skipped here. The caller must pass at
    // least these two bytes, or the subtraction wraps.
    r->AddBytes(tokens.data() + 2, static_cast<std::uint32_t>(tokens.size() - 2));
    return biff::finish(std::move(r));
}

// Tries the sources in order: an undefined name has no tokens, a compiled formula prefers its
// tokens as read and is built anew if they cannot be renumbered, and a name without a formula
// depends on its kept stream. The result depends on the record indexes of the names it calls, so
// it may change between the passes of NumberRecords.
bool TXLSCustomNames::NameTokens(const TXLSCustomName& name, BiffVersion version,
                                 std::vector<std::uint8_t>& tokens)
{
    if (name.undefined) {
        tokens.assign(2, 0);
        return true;
    }
    if (name.formula) {
        const TXLSCompiledFormula& formula = *name.formula;
        if (formula.HasKept() &&
            book_.KeptForWrite(formula.Kept(), formula.KeptVersion(), version, tokens) == TXLSRenumber::done)
            return true;
        // Drops what a failed renumbering may have left in the caller's buffer, which is reused
        // from name to name.
        tokens.clear();
        return book_.BuildTokens(formula, version, 0, 0, 0, tokens) == 1;
    }
    if (!name.keptTokens || name.keptUnsound)
        return false;
    const std::vector<std::uint8_t>& kept = *name.keptTokens;
    if (kept.size() < 2 || (kept[0] == 0 && kept[1] == 0)) {
        // without a formula; its texts only in the version they were read in
        tokens = kept.size() < 2 || name.keptVersion != version ? std::vector<std::uint8_t>(2, 0) : kept;
        return true;
    }
    return book_.KeptForWrite(kept, name.keptVersion, version, tokens) == TXLSRenumber::done;
}

// Sorts the names into those that take their sheet's record and the candidates for records of
// their own, then numbers and tests the candidates until one pass drops none.
void TXLSCustomNames::NumberRecords(BiffVersion version, const std::vector<SheetRecord>& sheetRecords,
                                    std::size_t printRecords)
{
    // the place among the sheets' records of the one a sheet writes for a built-in name; -1 for none
    const auto sheetRecord = [&](std::int32_t sheetId, const TXLSCustomName& name) {
        if (!(name.keptOptions & 0x0020) || name.text.size() != 1 || name.besideSheet)
            return -1;
        for (std::size_t i = 0; i < sheetRecords.size(); ++i)
            if (sheetRecords[i].sheetId == sheetId && sheetRecords[i].code == name.text[0])
                return static_cast<int>(i);
        return -1;
    };
    std::vector<TXLSCustomName*> candidates;
    // names written as their sheets' records, with the place of that record
    std::vector<std::pair<TXLSCustomName*, std::size_t>> bySheet;
    for (TXLSCustomNames* scope : Scopes()) {
        for (TXLSCustomName* name : scope->Written()) {
            // Clears the result of the last write, so a name left out now does not keep an old
            // index.
            name->recordIndex = -1;
            name->writtenBySheet = false;
            if (const int place = sheetRecord(scope->scope_, *name); place >= 0)
                bySheet.emplace_back(name, static_cast<std::size_t>(place));
            else if (!name->takenBySheet)
                candidates.push_back(name);
        }
    }
    // Names as read keep the file's order, whatever their scopes: a reader may take a name's
    // reference to a name of a sheet only from a record it has read before.
    std::stable_sort(candidates.begin(), candidates.end(), [](const TXLSCustomName* a, const TXLSCustomName* b) {
        // Two names that were not read compare as equal, so the stable sort leaves them in the
        // order of Scopes(). Names read with ids 2 and 1 and an added one come out as 1, 2, added.
        return a->asRead != b->asRead ? a->asRead : a->asRead && a->id < b->id;
    });
    // Moves the names read beside the sheets' ones to the end without changing the order within
    // either group. The numbering below relies on this: the first such name marks where the print
    // records go.
    std::stable_partition(candidates.begin(), candidates.end(),
                          [](const TXLSCustomName* name) { return !name->besideSheet; });
    // Every name gets its index, so that names may refer to later names; a candidate whose tokens
    // do not build leaves, and so may those that call it.
    std::vector<std::uint8_t> tokens;
    // Each further pass follows the loss of at least one candidate, so the loop ends. Numbering
    // restarts at 1, because a lost name shifts those after it: if B of A, B, C fails, C goes from
    // 3 to 2. The last pass has tested the tokens against the final indexes.
    for (bool changed = true; changed;) {
        // the sheets' print names follow the names, those read beside them follow them, and the
        // sheets' filter ranges come last
        std::int32_t counter = 0;
        std::int32_t printStart = -1;
        for (TXLSCustomName* name : candidates) {
            if (name->besideSheet && printStart < 0) {
                printStart = counter;
                counter += static_cast<std::int32_t>(printRecords);
            }
            name->recordIndex = ++counter;
        }
        // Without names beside the sheets' ones, the print records follow the last candidate.
        if (printStart < 0) {
            printStart = counter;
            counter += static_cast<std::int32_t>(printRecords);
        }
        for (auto [name, place] : bySheet) {
            // With 4 ordinary names, 2 print records and 1 name beside them, printStart is 4 and
            // counter 7. Place 1 gets 4 + 1 + 1 = 6, the name beside has 7, and place 2, the first
            // filter range, gets 7 + 0 + 1 = 8.
            name->recordIndex = static_cast<std::int32_t>(place < printRecords ? printStart + place + 1
                                                                              : counter + (place - printRecords) + 1);
            name->writtenBySheet = true;
        }
        changed = false;
        for (TXLSCustomName*& name : candidates) {
            if (!NameTokens(*name, version, tokens)) {
                // Set at once, so that candidates later in this pass already see the name as left
                // out. The pointer is only cleared here and erased after the loop, which keeps the
                // iteration valid.
                name->recordIndex = -1;
                name = nullptr;
                changed = true;
            }
        }
        std::erase(candidates, nullptr);
    }
}

std::vector<std::unique_ptr<TXLSBlob>> TXLSCustomNames::BuildRecords(BiffVersion version, bool beside)
{
    // in the order NumberRecords gave them
    std::vector<TXLSCustomName*> numbered;
    // Names written by their sheets are skipped: they have an index, but their record comes from
    // the sheet's settings.
    for (TXLSCustomNames* scope : Scopes())
        for (TXLSCustomName* name : scope->Written())
            if (name->besideSheet == beside && name->recordIndex >= 1 && !name->writtenBySheet)
                numbered.push_back(name);
    std::sort(numbered.begin(), numbered.end(),
              [](const TXLSCustomName* a, const TXLSCustomName* b) { return a->recordIndex < b->recordIndex; });
    std::vector<std::uint8_t> tokens;
    std::vector<std::unique_ptr<TXLSBlob>> records;
    // Tokens are built again, now that the indexes are final. The record is built by the name's
    // owner, since its scope gives the sheet position.
    for (TXLSCustomName* name : numbered)
        if (NameTokens(*name, version, tokens))
            records.push_back(name->owner->BuildRecord(*name, tokens, version));
    return records;
}

std::u16string TXLSCustomName::GetRefersTo() const
{
    return owner->GetRefersTo(this);
}

int TXLSCustomName::SetRefersTo(const std::u16string& formulaText)
{
    return owner->SetRefersTo(this, formulaText);
}

bool TXLSCustomName::GetRefersToRange(TXLSSheetArea& area) const
{
    return owner->GetRefersToRange(this, area);
}

void TXLSCustomName::SetName(const std::u16string& newText)
{
    // A refused text is not reported; the name just keeps its old one.
    owner->Rename(this, newText);
}

int TXLSCustomName::Index() const
{
    return owner->PositionOf(this);
}

void TXLSCustomName::Delete()
{
    // The name may be freed by this call, so the caller must not use it afterwards. For an
    // undefined name the index is -1 and nothing happens.
    owner->Delete(Index());
}
