#pragma once

// Piece and stock lists as text, one item per line: reading them into table rows, and writing
// table rows back in a form the reader takes.

#include "workspace/core/NumberText.h"
#include "workspace/core/Settings.h"

#include <array>
#include <string>
#include <vector>

// The main window's pieces and stock tables, and the stock page's sample and stock lists. The lists
// keep no row or total limit, and their quantities may be negative.
enum class ListKind { Pieces, Stock, SampleList, StockList };
// Kinds whose third field is a mark (else a cost).
bool HasMarks(ListKind kind);
bool IsStandingList(ListKind kind);

// How a list file is laid out.
struct ListImportFormat {
    std::string separators = " \t";     // the two separator characters
    bool csvMode = false;               // every separator ends a field (empty fields exist)
    int headerLines = 1;                // non-empty lines skipped first
    std::array<int, 3> fields{1, 2, 3}; // 1-based fields of size, quantity, mark (pieces) or cost (stock)
};

// The layout the format settings choose for a kind of list.
ListImportFormat ListFormatOf(const FormatSettings& settings, ListKind kind);

// A table row as its cell texts: size, quantity, mark or cost, and the column the import leaves
// alone ("Left" of a piece, "Use" of a stock, "Copy" of a list row).
struct ListRow {
    std::string size, quantity, third, other;
    bool operator==(const ListRow&) const = default;
};

// The engine's limits on the tables.
inline constexpr int PieceRowLimit = 1000;
inline constexpr int StockRowLimit = 100;
inline constexpr int ListQuantityLimit = 5000;
// Avail and Plan of the stock page's lists, either sign.
inline constexpr int StandingListQuantityLimit = 100000;
// Fields a line may hold.
inline constexpr int ImportFieldLimit = 50;

// Why a line was refused; one line may fail several checks.
enum ListImportCode {
    ImportFormatError = 1,  // too few fields, unreadable size, quantity or cost, too many fields
    ImportQuantityNegative, // below 0 (pieces) or below -1 (stock)
    ImportSizeNotPositive,
    ImportCostNegative,
    ImportRowLimit,      // one row more than the table holds
    ImportTotalLimit,    // the quantities add up past 5000
    ImportSizeRange,     // a size past the largest fixed-point value
    ImportQuantityRange, // a quantity past 32 bits
    ImportCostRange,     // a cost past the largest fixed-point value
    ImportListQuantity,  // a list quantity past StandingListQuantityLimit in magnitude
};

struct ListImportResult {
    // The table after the import: the rows given, possibly merged at the row limit, then the rows read.
    std::vector<ListRow> rows;
    int added = 0;
    int64_t total = 0; // quantities of all rows
    // The refused line, when the import stopped: its codes, and its ordinal among the data lines of
    // this import (rows added + 1; the header and empty lines do not count).
    std::vector<ListImportCode> codes;
    int dataLine = 0;
    bool endMarker = false; // stopped at a line with size and quantity 555
    bool merged = false;    // duplicate rows were folded at the row limit

    bool stopped() const { return !codes.empty(); }
    // Read whole without a single row: such a list changes no table.
    bool noRows() const { return added == 0 && !stopped(); }
};

// Splits a line into its fields, cleaned of blanks and enclosing quotes; false when it holds more
// than ImportFieldLimit fields.
bool SplitImportLine(const std::string& line, const std::string& separators, bool csvMode,
                     std::vector<std::string>& fields);

// Reads a list text into the rows of a table (empty for replacing). Lines before a refused one
// stay read. Sizes are written at the size accuracy, costs at the cost accuracy, marks cut to the
// mark length with blanks turned into "_".
ListImportResult ImportList(const std::string& text, ListKind kind, const ListImportFormat& format,
                            const NumberFormat& nf, std::vector<ListRow> table);

// The message of a refusal, and the report of one refusal of a stopped import: the message, the
// ordinal of the refused data line, and that the lines below are left out.
std::string ListImportMessage(ListImportCode code, ListKind kind, const NumberFormat& nf);
std::string ListImportReport(const ListImportResult& result, ListImportCode code, ListKind kind,
                             const NumberFormat& nf);

// The message of a list file that holds no rows.
std::string EmptyListImportMessage(ListKind kind);

// Raw file bytes as UTF-8: a byte-order mark is dropped, text that is not UTF-8 is read as Latin-1.
std::string DecodeListText(const std::string& bytes);

// Rows as clipboard text: the head line when asked, each field followed by the separator, CRLF
// after each line, an empty field as "". Pieces write size, quantity, mark, left; stock size, max,
// cost, use; the lists size, avail or plan, cost or mark, copy.
std::string ListRowsText(const std::vector<ListRow>& rows, ListKind kind, char separator, bool headLine);

// Rows of the results grid (No, Mult, Size, Offcut, pieces, Cost) as clipboard text: the head line,
// then No, Mult, Size, Offcut, the cost when asked and the pieces, each followed by the separator.
std::string LayoutRowsText(const std::vector<std::array<std::string, 6>>& rows, char separator,
                           bool withCost);
