#pragma once

#include "xls/formula/FormulaBook.h"
#include "xls/model/Range.h"
#include "xls/model/SheetParts.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <string>

// A sheet with one of every feature the sheet parts keep, for the record and interop tests.
namespace sheetfeatures {

// Option flags of a conditional format rule that carries only a pattern block.
constexpr std::uint32_t patternOnly = 0x2038FFFF;
// Validation flags: explicit list, blanks allowed, input prompt and error box shown.
constexpr std::uint32_t explicitList = 0x80;
constexpr std::uint32_t allowBlank = 0x100;
constexpr std::uint32_t showPrompt = 0x40000;
constexpr std::uint32_t showError = 0x80000;

inline std::unique_ptr<TXLSCompiledFormula> Formula(IXLSWorksheet& sheet, std::u16string_view text)
{
    return sheet.Workbook()->Formulas().CompileFormula(text, static_cast<std::int32_t>(sheet.SheetId()));
}

// Cells B2:B10 between 10 and 20 show a red fill.
inline TCondFormat& AddBetweenRule(IXLSWorksheet& sheet, int lastRow = 9)
{
    TCondFormat& f = sheet.Parts().CondFormats().Add();
    f.ranges.AddRange(TCondRange(1, 1, lastRow, 1));
    auto rule = std::make_unique<TCondFormatRule>();
    rule->conditionType = 1;
    rule->comparison = 1; // between
    rule->options = patternOnly;
    rule->formatting = {0x00, 0x04, 0x0A, 0x05}; // solid, colour 10 for pattern and background
    rule->formula1 = Formula(sheet, u"10");
    rule->formula2 = Formula(sheet, u"20");
    f.rules.push_back(std::move(rule));
    return f;
}

// D2:D10 take one of Yes, No, Maybe.
inline TDataValidation& AddListValidation(IXLSWorksheet& sheet)
{
    TDataValidation& v = sheet.Parts().Validations().Add();
    v.ranges.AddRange(TDVRange(1, 3, 9, 3));
    v.options = dvTypeList | explicitList | allowBlank | showError;
    v.formula1 = Formula(sheet, std::u16string_view(u"\"Yes\0No\0Maybe\"", 14));
    return v;
}

// E2:E10 take whole numbers from 1 to 100.
inline TDataValidation& AddNumberValidation(IXLSWorksheet& sheet)
{
    TDataValidation& v = sheet.Parts().Validations().Add();
    v.ranges.AddRange(TDVRange(1, 4, 9, 4));
    v.options = dvTypeWhole | allowBlank | showPrompt | showError;
    v.promptTitle = u"Count";
    v.promptText = u"A whole number from 1 to 100";
    v.errorTitle = u"Count";
    v.errorText = u"Out of range";
    v.formula1 = Formula(sheet, u"1");
    v.formula2 = Formula(sheet, u"100");
    return v;
}

// A table A1:C5 with a header row and the autofilter on it, the three features above, and four
// links in G1:G4 (web, file, mail, a place in the workbook).
inline void Build(TXLSWorkbook& workbook)
{
    IXLSWorksheet& sheet = *workbook.Worksheets().Add();
    sheet.SetName(u"Features");
    IXLSWorksheet& other = *workbook.Worksheets().Add();
    other.SetName(u"Target");
    other.SetValue(0, 0, Variant(u"here"));
    const char16_t* header[] = {u"Item", u"Size", u"Colour"};
    for (int c = 0; c < 3; ++c)
        sheet.SetValue(0, c, Variant(header[c]));
    const char16_t* colours[] = {u"red", u"blue", u"red", u"green"};
    for (int r = 1; r <= 4; ++r) {
        sheet.SetValue(r, 0, Variant(u"item" + std::u16string(1, static_cast<char16_t>(u'0' + r))));
        sheet.SetValue(r, 1, Variant(r * 7));
        sheet.SetValue(r, 2, Variant(colours[r - 1]));
    }
    sheet.Range("A1", "C5")->AutoFilter();
    AddBetweenRule(sheet);
    AddListValidation(sheet);
    AddNumberValidation(sheet);
    TXLSCustomHyperlinks& links = sheet.Parts().Hyperlinks();
    links.Add(sheet.Range("G1", "G1"), u"http://www.example.com/", u"", u"Example site", u"Web");
    links.Add(sheet.Range("G2", "G2"), u"report.xls", u"", u"", u"File");
    links.Add(sheet.Range("G3", "G3"), u"mailto:office@example.com", u"", u"", u"Mail");
    links.Add(sheet.Range("G4", "G4"), u"", u"Target!A1", u"", u"");
}

} // namespace sheetfeatures
