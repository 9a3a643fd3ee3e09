/*
 * Hands out shared_ptr views of defined names and passes reads and edits straight to the
 * underlying name or collection. Item and AddVisible both end in View, which turns a null name
 * into a null view. Each name found gets a new view, so two views of one name are different
 * pointers onto the same state.
 */
#include "xls/model/NameViews.h"

#include "xls/formula/Names.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <cmath>

std::u16string TXLSName::Name() const
{
    return name_.text;
}

std::u16string TXLSName::RefersTo() const
{
    return name_.GetRefersTo();
}

IXLSRange TXLSName::RefersToRange() const
{
    TXLSSheetArea area;
    IXLSWorksheet* sheet = name_.GetRefersToRange(area) ? book_.Worksheets().Item(area.sheet) : nullptr;
    if (!sheet)
        return {};
    // The area is 0-based and RangeRC 1-based, with the last column before the last row: rows 0-4,
    // columns 1-2 give RangeRC(1, 2, 3, 5).
    return sheet->RangeRC(area.firstRow + 1, area.firstColumn + 1, area.lastColumn + 1, area.lastRow + 1);
}

int TXLSName::SetRefersTo(const std::u16string& formulaText)
{
    return name_.SetRefersTo(formulaText);
}

void TXLSName::SetName(const std::u16string& text)
{
    name_.SetName(text);
}

int TXLSName::Index() const
{
    return name_.Index();
}

bool TXLSName::GetVisible() const
{
    return !name_.hidden;
}

void TXLSName::SetVisible(bool visible)
{
    name_.hidden = !visible;
}

void TXLSName::Delete()
{
    name_.Delete();
}

IXLSName TXLSNames::View(TXLSCustomName* name) const
{
    return name ? std::make_shared<TXLSName>(book_, *name) : nullptr;
}

IXLSName TXLSNames::Item(const Variant& index) const
{
    switch (index.type()) {
    case Variant::Type::Integer:
    case Variant::Type::Double:
    case Variant::Type::Date: {
        // Truncation makes 2.9 select item 2; checking the range as a double keeps NaN and huge
        // values out of the int cast.
        const double position = std::trunc(index.asDouble());
        return position >= 1 && position <= Count() ? View(names_.Item(static_cast<int>(position))) : nullptr;
    }
    default:
        return View(names_.FindByText(index.asString()));
    }
}

int TXLSNames::Count() const
{
    return names_.Count();
}

IXLSName TXLSNames::AddVisible(const std::u16string& name, const std::u16string& refersTo, bool visible)
{
    return View(names_.AddName(name, refersTo, visible));
}
