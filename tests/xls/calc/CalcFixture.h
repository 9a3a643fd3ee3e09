#pragma once

#include "xls/core/Variant.h"
#include "xls/model/Worksheet.h"

#include <initializer_list>

namespace calcfixture {

// Values down a column from row 0; an empty Variant leaves a blank cell.
inline void FillColumn(IXLSWorksheet* sheet, int column, std::initializer_list<Variant> values)
{
    int row = 0;
    for (const Variant& v : values)
        sheet->SetValue(row++, column, v);
}

// D1:E4: the keys 1, 3, 7, 9 and their names, for the lookups; F1 0.3.
inline void FillLookupTable(IXLSWorksheet* sheet)
{
    FillColumn(sheet, 3, {Variant(1), Variant(3), Variant(7), Variant(9)});
    FillColumn(sheet, 4, {Variant(u"one"), Variant(u"three"), Variant(u"seven"), Variant(u"nine")});
    sheet->SetValue(0, 5, 0.3);
}

} // namespace calcfixture
