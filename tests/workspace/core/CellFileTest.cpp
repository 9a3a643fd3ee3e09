/*
 * Checks the cell format in which grid tables are saved, a stream of 32-bit little-endian
 * integers. WriteGridCells turns grid text into a block: a start row, a header with accuracy codes
 * and version, the data rows and an end row. ReadGridCells turns it back into text at the reader's
 * own accuracy. Numbers are stored as scaled integers and marks as four packed characters to a
 * cell. Blocks may follow one another, since the reader keeps its position between calls, and
 * damage is reported through the error value while complete rows are kept.
 */
#include "workspace/core/CellFile.h"
#include "workspace/core/NumberText.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

NumberFormat format(int sizeAccuracy = 2, int costAccuracy = 2)
{
    NumberFormat nf;
    nf.sizeAccuracy = sizeAccuracy;
    nf.costAccuracy = costAccuracy;
    nf.update();
    return nf;
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned char so that a byte such as FF gives index 15 and not a negative one.
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A pieces table: Size, Q'ty, Left, Mark.
CellRows piecesTable(const std::vector<std::vector<std::string>>& rows)
{
    CellRows grid{{"Size", "Q'ty", "Left", "Mark"}};
    for (const auto& r : rows)
        grid.push_back(r);
    return grid;
}

struct ReadResult {
    CellRows grid;
    int rows = 0;
    int32_t errors = 0;
};

ReadResult readPieces(CellReader& reader, const NumberFormat& nf)
{
    ReadResult r;
    r.grid = piecesTable({});
    // Column 0 holds the sizes, no column holds costs, the numbers end at column 2 and the marks
    // are in column 3; the last 2 asks for two empty rows after the data. The stock and range
    // tables further down fill the same places with other columns.
    r.rows =
        ReadGridCells(reader, nf, r.grid, {nf.sizeAccuracy, 0, 0, 0}, 0, NoCellColumn, 2, 3, 2, r.errors);
    return r;
}

std::string writePieces(const CellRows& grid, const NumberFormat& nf, int n)
{
    CellWriter writer;
    WriteGridCells(writer, nf, grid, {nf.sizeAccuracy, 0, 0, 0}, 2, 3, n);
    return writer.bytes();
}

} // namespace

TEST(CellFile, MarkersAndHeaderAreWrittenAsTheirLittleEndianBytes)
{
    const NumberFormat nf = format();
    CellWriter writer;
    // The start row has one marker per number column and then a row end; the end row has as many
    // cells, all of them row ends. A single column therefore gives 2 + 3 + 2 cells. Version 311 is
    // 0x137, stored as 37 01 00 00.
    WriteGridCells(writer, nf, CellRows{{"size"}}, {2, 0, 0, 0}, 0, NoCellColumn, 0);
    // Start row, header row with accuracy 2 and version 311, end row.
    EXPECT_EQ(hex(writer.bytes()), "FF 26 FF FF FE 26 FF FF "
                                   "02 00 00 00 FE 26 FF FF 37 01 00 00 "
                                   "FE 26 FF FF FE 26 FF FF");
    CellWriter empty;
    empty.write(EmptyCell);
    EXPECT_EQ(hex(empty.bytes()), "FD 26 FF FF");
}

TEST(CellFile, PackedTextWorkedValues)
{
    // Four characters go into one cell, the first in the lowest byte. A blank in the fourth place
    // is stored as 0x60 and not as 0x20, so abc and a blank give 0x60636261 = 1617125985. The
    // second argument counts cells: cell 1 starts at the fifth character.
    EXPECT_EQ(PackCell("abc             ", 0), 1617125985);
    EXPECT_EQ(PackCell("                ", 0), 1612718112);
    EXPECT_EQ(PackCell("    abc         ", 1), 1617125985);

    std::string text(16, ' ');
    // Only characters 9 to 12 are overwritten, so the text is made 16 blanks long first.
    UnpackCell(1617125985, text, 2);
    EXPECT_EQ(text, "        abc     ");
}

TEST(CellFile, EveryByteSurvivesPackingInEveryPlace)
{
    for (int place = 0; place < 4; ++place) {
        for (int byte = 1; byte < 256; ++byte) {
            std::string text = "AbCd1234efgh5678";
            text[std::size_t(4 + place)] = char(byte);
            const int32_t cell = PackCell(text, 1);
            // Packed texts never look like markers.
            EXPECT_TRUE(cell >= 0 || cell <= -(1 << 24)) << place << " " << byte;
            std::string back(16, ' ');
            UnpackCell(cell, back, 1);
            EXPECT_EQ(back.substr(4, 4), text.substr(4, 4)) << place << " " << byte;
        }
    }
    // A zero byte in the fourth place cannot be packed; it is kept as a blank.
    std::string zero = std::string("abc") + '\0' + "            ";
    std::string back(16, ' ');
    UnpackCell(PackCell(zero, 0), back, 0);
    EXPECT_EQ(back.substr(0, 4), "abc ");
}

TEST(CellFile, ValueAtTwoDecimalsIsStoredScaledWithItsCode)
{
    const NumberFormat nf = format(2);
    const std::string bytes = writePieces(piecesTable({{"12.5", "3", "", "A1"}}), nf, 1);
    // 4 start + 5 header + 8 per row + 4 end cells.
    ASSERT_EQ(bytes.size(), std::size_t(4 * (4 + 5 + 8 + 4)));
    // The first data cell: 1250 = 0x04E2.
    EXPECT_EQ(hex(bytes.substr(4 * 9, 4)), "E2 04 00 00");
    // The empty "Left" cell is stored as no value.
    EXPECT_EQ(hex(bytes.substr(4 * 11, 4)), "FD 26 FF FF");
    // The row end comes after the three number cells and before the four mark cells, so a row is 3
    // + 1 + 4 cells.
    EXPECT_EQ(hex(bytes.substr(4 * 12, 4)), "FE 26 FF FF");
}

TEST(CellFile, ValuesAreShownAtTheReadersAccuracy)
{
    // Written once at two decimals and read at four accuracies, so the scale has to come from the
    // file. At 0 decimals 12.5 rounds up to 13; at -4 the value is taken as inches and shown with
    // feet, 1000 being 83 x 12 + 4.
    const std::string bytes =
        writePieces(piecesTable({{"12.5", "3", "", "A1"}, {"1000", "", "2", "B"}}), format(2), 2);

    struct Case {
        int accuracy;
        std::string first, second;
    } cases[] = {
        {2, "12.5", "1000"},
        {3, "12.5", "1000"},
        {0, "13", "1000"},
        {-4, "1'-1/2\"", "83'-4\""},
    };
    for (const auto& c : cases) {
        CellReader reader(bytes);
        const ReadResult r = readPieces(reader, format(c.accuracy));
        EXPECT_EQ(r.errors, 0) << c.accuracy;
        ASSERT_EQ(r.rows, 2);
        EXPECT_EQ(r.grid[1][0], c.first) << c.accuracy;
        EXPECT_EQ(r.grid[2][0], c.second) << c.accuracy;
        EXPECT_EQ(r.grid[1][1], "3");
        // An empty cell comes back empty, not as 0.
        EXPECT_EQ(r.grid[1][2], "");
        EXPECT_EQ(r.grid[2][1], "");
        EXPECT_EQ(r.grid[1][3], "A1");
        EXPECT_EQ(r.grid[2][3], "B");
        EXPECT_EQ(reader.CellFileVersion, 311);
        EXPECT_EQ(reader.CellFileSizeScale, 100);
        // Heading row, two rows and two empty rows, but at least 6.
        EXPECT_EQ(r.grid.size(), std::size_t(6));
    }
}

TEST(CellFile, EmptyTableGivesNoRowsAndSixGridRows)
{
    const NumberFormat nf = format();
    const std::string bytes = writePieces(piecesTable({}), nf, 0);
    EXPECT_EQ(bytes.size(), std::size_t(4 * (4 + 5 + 4)));
    CellReader reader(bytes);
    const ReadResult r = readPieces(reader, nf);
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.rows, 0);
    EXPECT_EQ(r.grid.size(), std::size_t(6));
    EXPECT_EQ(r.grid[0][0], "Size");
    EXPECT_TRUE(reader.atEnd());
}

TEST(CellFile, LongMarksAreCutWhenWrittenAndWhenRead)
{
    NumberFormat nf = format();
    nf.markLengthQuads = 4;
    const std::string bytes = writePieces(piecesTable({{"1", "1", "", "  ABCDEFGHIJKLMNOPQRST  "}}), nf, 1);
    CellReader wide(bytes);
    // markLengthQuads counts cells of four characters, so 4 keeps 16. The blanks around the mark
    // are trimmed before it is cut; otherwise two of the 16 places would go to blanks and the mark
    // would end at N.
    EXPECT_EQ(readPieces(wide, nf).grid[1][3], "ABCDEFGHIJKLMNOP");

    nf.markLengthQuads = 1;
    CellReader narrow(bytes);
    EXPECT_EQ(readPieces(narrow, nf).grid[1][3], "ABCD");

    // Cutting a mark that holds a blank trims it again.
    const std::string spaced = writePieces(piecesTable({{"1", "1", "", "AB  CDEF"}}), nf, 1);
    CellReader again(spaced);
    EXPECT_EQ(readPieces(again, nf).grid[1][3], "AB");
}

TEST(CellFile, ManyRowsGrowTheGridByTheExtraRows)
{
    const NumberFormat nf = format();
    CellRows grid = piecesTable({});
    for (int i = 1; i <= 20; ++i)
        grid.push_back({std::to_string(i), std::to_string(i * 2), "", "M" + std::to_string(i)});
    CellReader reader(writePieces(grid, nf, 20));
    const ReadResult r = readPieces(reader, nf);
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.rows, 20);
    EXPECT_EQ(r.grid.size(), std::size_t(23));
    EXPECT_EQ(r.grid[20][3], "M20");
    EXPECT_EQ(r.grid[20][1], "40");
}

// A block longer than its table holds is refused as damage; one at the limit reads whole.
TEST(CellFile, ABlockPastItsRowLimitIsAnError)
{
    const NumberFormat nf = format();
    CellRows grid = piecesTable({});
    for (int i = 1; i <= 12; ++i)
        grid.push_back({std::to_string(i), "1", "", ""});
    const std::string bytes = writePieces(grid, nf, 12);
    // The values are the row limit, whether an error is expected, and the rows that must come
    // back. With a limit of 11 the first 11 rows are still delivered, and the error tells the
    // caller that the block went on.
    for (const auto& [limit, errors, rows] : {std::tuple{12, false, 12}, std::tuple{11, true, 11}}) {
        CellReader reader(bytes);
        CellRows read = piecesTable({});
        int32_t errorSum = 0;
        const int got = ReadGridCells(reader, nf, read, {nf.sizeAccuracy, 0, 0, 0}, 0, NoCellColumn, 2, 3, 2,
                                      errorSum, limit);
        EXPECT_EQ(errorSum != 0, errors) << limit;
        EXPECT_EQ(got, rows) << limit;
        EXPECT_EQ(read[std::size_t(rows)][0], std::to_string(rows)) << limit;
    }
}

TEST(CellFile, BlocksFollowEachOtherAndKeepTheirScales)
{
    // Sizes are written with three decimals and costs with one, while the reader uses two for
    // both. The scales found in the file are therefore 1000 and 10, and 6000.125 comes back as
    // 6000.13.
    const NumberFormat written = format(3, 1);
    CellWriter writer;
    CellRows stock{{"Size", "Max", "Use", "Cost"}, {"6000.125", "-1", "", "12.5"}};
    WriteGridCells(writer, written, stock, {3, 0, 0, 1}, 3, NoCellColumn, 1);
    CellRows range{{"size", "cost"}, {"7000", "3"}, {"5000", "2"}, {"500", ""}};
    WriteGridCells(writer, written, range, {3, 1, 0, 0}, 1, NoCellColumn, 3);
    const std::string bytes = writer.bytes();
    EXPECT_EQ(bytes.size(), std::size_t(4 * ((5 + 6 + 5 + 5) + (3 + 4 + 3 * 3 + 3))));

    const NumberFormat nf = format(2, 2);
    CellReader reader(bytes);
    int32_t errors = 0;
    CellRows stockBack{{"Size", "Max", "Use", "Cost"}};
    EXPECT_EQ(ReadGridCells(reader, nf, stockBack, {2, 0, 0, 2}, 0, 3, 3, NoCellColumn, 2, errors), 1);
    EXPECT_EQ(reader.CellFileSizeScale, 1000);
    EXPECT_EQ(reader.CellFileCostScale, 10);
    CellRows rangeBack{{"size", "cost"}};
    // The same reader goes on where the first block ended, so the blocks have to be read in the
    // order and with the columns they were written with.
    EXPECT_EQ(ReadGridCells(reader, nf, rangeBack, {2, 2, 0, 0}, 0, 1, 1, NoCellColumn, 1, errors), 3);
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(stockBack[1], (std::vector<std::string>{"6000.13", "-1", "", "12.5"}));
    EXPECT_EQ(rangeBack[3], (std::vector<std::string>{"500", ""}));
}

TEST(CellFile, OldBlockWithoutHeaderIsReadAtTwoDecimals)
{
    CellWriter writer;
    // There is no start row, so the first cell is already data. Quantities are scaled here too:
    // 1250 stands for 12.5 and 300 for 3.
    for (int32_t cell : {1250, 300, EmptyCell, RowEndCell})
        writer.write(cell);
    std::string mark = "OLD             ";
    for (int g = 0; g < 4; ++g)
        writer.write(PackCell(mark, g));
    for (int j = 0; j < 4; ++j)
        writer.write(RowEndCell);

    CellReader reader(writer.bytes());
    reader.CellFileVersion = 100;
    // A block without a header neither uses nor changes this scale: dividing 1250 by 7 would not
    // give the 12.5 expected below.
    reader.CellFileSizeScale = 7;
    const ReadResult r = readPieces(reader, format(3));
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.rows, 1);
    EXPECT_EQ(r.grid[1][0], "12.5");
    EXPECT_EQ(r.grid[1][1], "3");
    EXPECT_EQ(r.grid[1][3], "OLD");
    EXPECT_EQ(reader.CellFileVersion, 100);
    EXPECT_EQ(reader.CellFileSizeScale, 7);
}

TEST(CellFile, BadHeadersAreErrors)
{
    struct Case {
        const char* name;
        std::vector<int32_t> header; // codes, row end, version
    } cases[] = {
        {"code 11", {11, 0, 0, RowEndCell, 311}},    {"code -11", {2, -11, 0, RowEndCell, 311}},
        {"version 999", {2, 0, 0, RowEndCell, 999}}, {"version -999", {2, 0, 0, RowEndCell, -999}},
        {"row end missing", {2, 0, 0, 0, 311}},
    };
    // The start and end rows around each header are good, so only the header can cause the error.
    // Together with the good header at the end this fixes the limits: codes 10 and -10 are
    // accepted, 11 and -11 are not; version -998 is accepted, 999 and -999 are not.
    for (const auto& c : cases) {
        CellWriter writer;
        for (int32_t cell : {BlockStartCell, BlockStartCell, BlockStartCell, RowEndCell})
            writer.write(cell);
        for (int32_t cell : c.header)
            writer.write(cell);
        for (int j = 0; j < 4; ++j)
            writer.write(RowEndCell);
        CellReader reader(writer.bytes());
        const ReadResult r = readPieces(reader, format());
        EXPECT_NE(r.errors, 0) << c.name;
        EXPECT_EQ(r.rows, 0) << c.name;
        // A refused header does not pass its version on: the 999 in the file must not appear here.
        EXPECT_EQ(reader.CellFileVersion, 100) << c.name;
    }
    // The limits themselves are good.
    CellWriter writer;
    for (int32_t cell :
         {BlockStartCell, BlockStartCell, BlockStartCell, RowEndCell, 10, -10, 0, RowEndCell, -998})
        writer.write(cell);
    for (int j = 0; j < 4; ++j)
        writer.write(RowEndCell);
    CellReader reader(writer.bytes());
    EXPECT_EQ(readPieces(reader, format()).errors, 0);
    EXPECT_EQ(reader.CellFileVersion, -998);
}

TEST(CellFile, ATruncatedFileIsAnErrorAtEveryLengthAndKeepsTheRowsRead)
{
    const NumberFormat nf = format();
    const std::string bytes =
        writePieces(piecesTable({{"1", "2", "", "A"}, {"3", "4", "", "B"}, {"5", "6", "", "C"}}), nf, 3);
    // The cut moves by single bytes, so it also falls inside cells. Even with all three rows
    // complete, a damaged end row still has to count as an error.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        CellReader reader(std::string_view(bytes).substr(0, cut));
        const ReadResult r = readPieces(reader, nf);
        EXPECT_NE(r.errors, 0) << cut;
        EXPECT_TRUE(reader.atEnd()) << cut;
        // Complete rows before the cut are kept.
        const int complete = cut < 4 * 9 ? 0 : int((cut / 4 - 9) / 8);
        // Start row and header take 9 cells and a row takes 8: a cut at 70 bytes leaves 17 whole
        // cells, and (17 - 9) / 8 gives one row. Below 36 bytes the unsigned subtraction would
        // wrap round, hence the separate 0.
        EXPECT_EQ(r.rows, std::min(complete, 3)) << cut;
        for (int row = 1; row <= r.rows; ++row)
            EXPECT_EQ(r.grid[std::size_t(row)][0], std::to_string(2 * row - 1)) << cut;
    }
}

TEST(CellFile, GarbageNeverReadsPastTheEnd)
{
    // Cells that look like a start row and then never close a row.
    CellWriter writer;
    for (int32_t cell :
         {BlockStartCell, BlockStartCell, BlockStartCell, RowEndCell, 2, 0, 0, RowEndCell, 311})
        writer.write(cell);
    // A row needs its row end in the fourth cell; these seven cells have none there and are fewer
    // than the eight of a full row.
    for (int i = 0; i < 7; ++i)
        writer.write(int32_t(0x80000000u + uint32_t(i)));
    // The two extra bytes are too few for a cell, so the reader also meets an incomplete one at
    // the end.
    CellReader reader(writer.bytes() + "\x01\x02");
    const ReadResult r = readPieces(reader, format());
    EXPECT_NE(r.errors, 0);
    EXPECT_EQ(r.rows, 0);
}
