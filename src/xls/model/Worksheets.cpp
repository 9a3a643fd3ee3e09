/*
 * Keeps a workbook's sheets in order and gives out their positions, ids and names. Insert places a
 * new sheet, renumbers from there on and asks the workbook's FollowChange to carry the change
 * through, taking the sheet out again if that fails. A sheet's index is its place in items_ plus
 * one, so an insertion or removal must be followed by renumbering, while its id stays the same.
 */
#include "xls/model/Worksheets.h"

#include "xls/core/XLSCodePage.h"
#include "xls/formula/StructureChange.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"

IXLSWorkSheets::IXLSWorkSheets(TXLSWorkbook* workbook) : workbook_(workbook) {}

IXLSWorkSheets::~IXLSWorkSheets() = default;

IXLSWorksheet* IXLSWorkSheets::Add()
{
    return Insert(Count() + 1);
}

IXLSWorksheet* IXLSWorkSheets::Insert(int position)
{
    if (position < 1 || position > Count() + 1)
        return nullptr;
    const std::u16string name = NewSheetName();
    // The id stays spent even when the insertion is undone below, because idCounter_ only goes up.
    auto sheet = std::make_unique<IXLSWorksheet>(workbook_, NextSheetId());
    sheet->AssignName(name);
    IXLSWorksheet* result = sheet.get();
    items_.insert(items_.begin() + (position - 1), std::move(sheet));
    // Sheets before the insertion point keep their index: with three sheets, inserting at 2 turns
    // the old 2 and 3 into 3 and 4.
    auto renumber = [this](int from) {
        for (int i = from; i < Count(); ++i)
            items_[i]->SetIndex(static_cast<std::uint16_t>(i + 1));
    };
    renumber(position - 1);
    if (!workbook_->FollowChange(
            TXLSStructureChange::SheetInserted(static_cast<std::int32_t>(result->SheetId()), position))) {
        // Erasing destroys the new sheet, so result must not be used after this.
        items_.erase(items_.begin() + (position - 1));
        renumber(position - 1);
        return nullptr;
    }
    if (Count() == 1)
        result->Activate();
    return result;
}

IXLSWorksheet* IXLSWorkSheets::Item(int position) const
{
    return position >= 1 && position <= Count() ? items_[position - 1].get() : nullptr;
}

void IXLSWorkSheets::DeselectAll()
{
    for (auto& s : items_)
        s->SetSelected(false);
}

std::int32_t IXLSWorkSheets::SheetIdByName(const std::u16string& name) const
{
    for (auto& s : items_) {
        if (s->Name() == name)
            return static_cast<std::int32_t>(s->SheetId());
    }
    return -1;
}

std::int32_t IXLSWorkSheets::IndexOfId(std::uint32_t id) const
{
    for (int i = 0; i < Count(); ++i) {
        if (items_[i]->SheetId() == id)
            return i + 1;
    }
    return -1;
}

std::u16string IXLSWorkSheets::NewSheetName() const
{
    const std::u16string prefix = workbook_ ? workbook_->SheetNamePrefix() : u"Sheet";
    // With Sheet1 and Sheet3 present, n starts at 3, which is taken, and Sheet4 results. Position
    // 0 matches no sheet, so none is left out of the comparison.
    for (long n = Count() + 1;; ++n) {
        std::u16string name = prefix;
        for (char c : std::to_string(n))
            name.push_back(static_cast<char16_t>(c));
        if (IsValidName(0, name))
            return name;
    }
}

bool IXLSWorkSheets::IsValidName(int position, const std::u16string& name) const
{
    // An empty name would make a sheet nobody can refer to by name.
    if (name.empty() || name.size() > 31)
        return false;
    for (char16_t c : name) {
        switch (c) {
        case u'[':
        case u':':
        case u'*':
        case u'?':
        case u'/':
        case u'\\':
        case u']':
            return false;
        default:
            break;
        }
    }
    // Readers refer to sheets as 'name': an apostrophe cannot open or close one.
    if (name.front() == u'\'' || name.back() == u'\'')
        return false;
    // Readers take names that differ only in letter case for the same sheet.
    const std::u16string folded = FoldCase(name);
    // Skipping position lets a sheet keep its own name or change just its letter case.
    for (int i = 0; i < Count(); ++i) {
        if (i + 1 != position && FoldCase(items_[i]->Name()) == folded)
            return false;
    }
    return true;
}
