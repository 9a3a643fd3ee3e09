// xlsbench styled: writes one sheet "Styles" formatted only through ranges and their views.
//   xlsbench styled [--biff 5|8] OUT
// A1 bold, A2 italic, A3 single underline, A4 14 pt, A5 font colour 3, A6 fill colour 6, A7 thin
// box, A8 3.14159 as "0.00", A9 centred, A10 a wrapped 60-character text, B1 in a column 20
// characters wide, A12 in a row 30 points high, C1:E3 the numbers 1..9 from one 3 x 3 array.

#include "XlsBench.h"

#include "xls/model/Range.h"
#include "xls/model/RangeViews.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usageError()
{
    std::fprintf(stderr, "usage: xlsbench styled [--biff 5|8] OUT\n");
    return 2;
}

int runStyled(int argc, char** argv)
{
    int biff = 8;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--biff")) {
            if (++i >= argc)
                return usageError();
            if (!std::strcmp(argv[i], "5"))
                biff = 5;
            else if (!std::strcmp(argv[i], "8"))
                biff = 8;
            else
                return usageError();
        } else if (!out && argv[i][0] != '-') {
            out = argv[i];
        } else {
            return usageError();
        }
    }
    if (!out)
        return usageError();

    TXLSWorkbook workbook;
    IXLSWorksheet* sheet = workbook.Worksheets().Add();
    sheet->SetName(u"Styles");
    auto cell = [&](const char* name, const Variant& value) {
        IXLSRange r = sheet->Range(name, name);
        r->SetValue(value);
        return r;
    };

    cell("A1", Variant(u"bold"))->Font()->SetBold(true);
    cell("A2", Variant(u"italic"))->Font()->SetItalic(true);
    cell("A3", Variant(u"under"))->Font()->SetUnderline(xlUnderlineSingle);
    cell("A4", Variant(u"big"))->Font()->SetSize(14);
    cell("A5", Variant(u"red"))->Font()->SetColorIndex(3);
    cell("A6", Variant(u"fill"))->Interior()->SetColorIndex(6);
    IXLSBorders box = cell("A7", Variant(u"box"))->Borders();
    box->SetLineStyle(xlLineContinuous);
    box->SetWeight(xlWeightThin);
    cell("A8", Variant(3.14159))->SetNumberFormat(u"0.00");
    cell("A9", Variant(u"mid"))->SetHorizontalAlignment(xlAlignCenter);
    IXLSRange wrapped = cell("A10", Variant(u"A text of sixty characters that wraps inside its narrow cell"));
    wrapped->SetWrapText(Variant(true));
    cell("B1", Variant(u"wide"))->EntireColumn()->SetColumnWidth(Variant(20.0));
    cell("A12", Variant(u"tall"))->EntireRow()->SetRowHeight(Variant(30.0));
    Variant numbers = Variant::array(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            numbers.at(r, c) = Variant(r * 3 + c + 1.0);
    sheet->Range("C1", "E3")->SetValue(numbers);

    const int result = workbook.SaveAsType(out, biff == 5 ? xlsSaveBiff5 : xlsSaveBiff8);
    if (result != 1) {
        std::fprintf(stderr, "xlsbench styled: save failed with %d\n", result);
        return 1;
    }
    return 0;
}

const bool registered = registerCommand({"styled", "[--biff 5|8] OUT", runStyled});

} // namespace
