#pragma once

// The BIFF version of a record layout; the values are those of the save types.
enum class BiffVersion { Biff5 = 1, Biff8 = 2 };

// The last row and column (0-based) the cell references of a version reach: a BIFF5 sheet ends at
// row 16383, so its whole columns are rows 0-16383. The reader, the reference shift and the
// writers take the sheet's edge from here.
constexpr int BiffLastRow(BiffVersion version)
{
    return version == BiffVersion::Biff5 ? 0x3FFF : 0xFFFF;
}
constexpr int BiffLastColumn(BiffVersion)
{
    return 0xFF;
}
