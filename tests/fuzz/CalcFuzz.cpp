// links: xls_calc xls_model
// Evaluates any text as a formula in a cell of a small workbook whose other cells hold values and
// formulas that refer to it (so circles close through it), renders it as text, and uses the text
// up to the first "|" as a wildcard mask against the rest: nothing may crash, and a calculation
// must give a known code.
#include "xls/calc/Calculator.h"
#include "xls/calc/Masks.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool knownCode(int code)
{
    switch (code) {
    case calcOk:
    case calcDivByZero:
    case calcWrongValue:
    case calcBadRef:
    case calcBadNumber:
    case calcNotAvail:
    case calcOutsideBook:
    case calcCannotCalculate:
    case calcCircular:
    case calcMalformedTree:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TXLSWorkbook* book = [] {
        auto* b = new TXLSWorkbook;
        IXLSWorksheet* s1 = b->Worksheets().Add();
        IXLSWorksheet* s2 = b->Worksheets().Add();
        s2->SetName(u"My Sheet");
        for (int r = 0; r < 6; ++r) {
            s1->SetValue(r, 0, r * 1.5);
            s1->SetValue(r, 1, r % 2 ? Variant(u"ab") : Variant(r > 3));
            s2->SetValue(r, 0, u"=Sheet1!A1+Sheet1!C1");
        }
        s1->SetValue(0, 3, u"=SUM(C1:C2)&\"x\"");
        s1->SetValue(1, 3, u"=VLOOKUP(1;A1:C6;3)");
        b->Formulas().Names().AddName(u"Rate", u"=Sheet1!$C$1", true);
        return b;
    }();
    const std::u16string text(data, data + size);
    IXLSWorksheet* s1 = book->Worksheets().Item(1);
    // C1 holds the formula under test; A1 of the second sheet and D1, D2 refer to it.
    s1->SetValue(0, 2, u"=" + text);
    if (TXLSCompiledFormula* f = s1->GetCellFormula(0, 2)) {
        int result = 0;
        book->Calculator().FormulaToText(*f, 0, 2, result);
        for (int r : {0, 1}) {
            Variant v;
            const int code = book->CalculateFormula(1, r, 3, *s1->GetCellFormula(r, 3), v);
            if (!knownCode(code) || f->busy)
                __builtin_trap();
        }
        Variant v;
        IXLSWorksheet* s2 = book->Worksheets().Item(2);
        if (!knownCode(book->CalculateFormula(2, 0, 0, *s2->GetCellFormula(0, 0), v)))
            __builtin_trap();
    }
    const std::size_t bar = text.find(u'|');
    if (bar != std::u16string::npos) {
        try {
            MatchTextToMask(text.substr(bar + 1), text.substr(0, bar));
        } catch (const TMaskError&) {
        }
    }
    return 0;
}
