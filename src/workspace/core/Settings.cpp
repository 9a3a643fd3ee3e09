/*
 * Resets settings groups to their member initializers and turns stored format codes into what the
 * list import and the number formatting work with. Codes are not range-checked here: each
 * out-of-range import code lands in a fallback branch.
 */
#include "workspace/core/Settings.h"

#include "workspace/core/NumberText.h"

void DefaultOptSet(OptimizerSettings& opt)
{
    opt = OptimizerSettings{};
}

void DefaultFormatSet(FormatSettings& format)
{
    format = FormatSettings{};
}

void DefaultIniSet(IniSettings& ini)
{
    ini = IniSettings{};
    DefaultFormatSet(ini.Format);
}

namespace {

std::array<int, 3> importColumns(int orderCode)
{
    // Position n of the result is the column holding field n, not the field found in column n:
    // code 3 means size in column 3, quantity in 1, mark or cost in 2.
    switch (orderCode) {
    case 1:
        return {1, 3, 2};
    case 2:
        return {2, 1, 3};
    case 3:
        return {3, 1, 2};
    case 4:
        return {2, 3, 1};
    case 5:
        return {3, 2, 1};
    default:
        return {1, 2, 3};
    }
}

} // namespace

ImportFormat ApplyImportFormat(const FormatSettings& format)
{
    ImportFormat result;
    const int code = format.ImportSeparatorCode;
    // A single separator is doubled so the string keeps its two characters; 3, 0 and negatives
    // give blank plus tab.
    if (code == 1) {
        result.ImportSeparators = "  ";
    } else if (code == 2) {
        result.ImportSeparators = "\t\t";
    } else if (code == 4) {
        result.ImportSeparators = ",,";
    } else if (code == 5) {
        result.ImportSeparators = ";;";
    } else if (code > 5) {
        result.ImportSeparators = ",;";
    } else {
        result.ImportSeparators = " \t";
    }
    result.ImportCsvMode = (code == 4 || code >= 5) ? 1 : 0;
    result.PieceImportColumns = importColumns(format.PieceColumnOrder);
    result.StockImportColumns = importColumns(format.StockColumnOrder);
    return result;
}

void NumberFormatFromSettings(NumberFormat& nf, const FormatSettings& format)
{
    nf.sizeAccuracy = format.SizeAccuracy;
    nf.costAccuracy = format.CostAccuracy;
    nf.feetFormat = format.FeetFormat;
    nf.fullFractionFormat = format.FullFractionFormat;
    nf.markLengthQuads = format.MarkLengthQuads;
    // Comes last, since the scales follow from the fields set above.
    nf.update();
}
