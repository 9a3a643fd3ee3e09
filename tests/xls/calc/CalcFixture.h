#pragma once

#include "xls/core/Variant.h"
#include "xls/model/Worksheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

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

// The sheet "Data" of the tests against LibreOffice: A1:A6 1, "x", 2, blank, "y", 2.5;
// B1:B5 5, 10, 12, "abc", 20; C1:C5 "ABc", "xab", "ab", 5, "a?c"; D1:E4 1 one, 3 three, 7 seven,
// 9 nine; F1 0.3, F2 =1/0; G1:G3 "10", 3, "abc"; H1 TRUE.
inline void FillInteropData(IXLSWorksheet* data)
{
    FillColumn(data, 0, {Variant(1), Variant(u"x"), Variant(2), Variant(), Variant(u"y"), Variant(2.5)});
    FillColumn(data, 1, {Variant(5), Variant(10), Variant(12), Variant(u"abc"), Variant(20)});
    FillColumn(data, 2, {Variant(u"ABc"), Variant(u"xab"), Variant(u"ab"), Variant(5), Variant(u"a?c")});
    FillLookupTable(data);
    data->SetValue(1, 5, u"=1/0");
    data->SetValue(0, 6, u"'10");
    data->SetValue(1, 6, 3);
    data->SetValue(2, 6, u"abc");
    data->SetValue(0, 7, true);
}

// A value as a judge shows it against ours: Booleans may show as 1 and 0; numbers agree to 1e-12
// relative.
inline bool SameShownValue(const std::string& got, const std::string& want)
{
    if (got == want || (got == "TRUE" && want == "1") || (got == "FALSE" && want == "0") ||
        (want == "TRUE" && got == "1") || (want == "FALSE" && got == "0"))
        return true;
    char* end = nullptr;
    const double w = std::strtod(want.c_str(), &end);
    if (want.empty() || *end)
        return false;
    const double g = std::strtod(got.c_str(), &end);
    return !got.empty() && !*end && std::fabs(g - w) <= 1e-12 * std::max(std::fabs(g), std::fabs(w));
}

} // namespace calcfixture
