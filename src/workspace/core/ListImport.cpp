/*
 * Turns the text of a piece or stock list into table rows, and rows back into text for the
 * clipboard. ImportList drives the reading: it cuts the text into lines, and each data line goes
 * through SplitImportLine and ReadLine into a LineItem, then through CheckLine against the rows
 * and total gathered so far. The first line that fails ends the import with its codes in the
 * result, and the rows before it stay. The ListKind decides throughout whether the third field is
 * a mark or a cost and which limits hold.
 */
#include "workspace/core/ListImport.h"

#include <cmath>
#include <cstdlib>

namespace {

bool IsSeparator(char c, const std::string& separators)
{
    return separators.find(c) != std::string::npos;
}

// Whole text of digits with an optional sign: a quantity too large for 32 bits.
bool WholeNumberTooLarge(const std::string& text)
{
    // Asked only after ReadWholeNumber has refused the text: digits alone, with or without a sign,
    // can then have failed only by their size. Called on its own it would also say true for "5".
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (i >= text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

bool RangeCode(int code)
{
    return code == ParseDecimalRange || code == ParseFractionRange;
}

// The first n characters of a UTF-8 text.
std::string CutCharacters(const std::string& text, size_t n)
{
    // Counts lead bytes, since bytes of the form 10xxxxxx continue a character. The cut falls at
    // the lead byte of character n + 1, so no sequence is split: with n = 2, "aéb" becomes "aé". A
    // shorter text comes back whole.
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == n)
            return text.substr(0, i);
    }
    return text;
}

std::string PieceMark(const NumberFormat& nf, const std::string& field)
{
    // Trimmed before the cut, so that outer blanks neither use up the length nor turn into "_".
    // Only inner ones do: " A 1 " becomes "A_1" where three characters are allowed.
    std::string mark = CutCharacters(TrimBlanks(field), size_t(nf.markLength()));
    for (char& c : mark)
        if (c == ' ')
            c = '_';
    return mark;
}

// One data line read into a row; codes tell what was refused.
struct LineItem {
    double size = 0;
    int quantity = 0;
    int cost = 0; // fixed-point at the cost accuracy
    std::string mark;
};

// An empty result means the line was read and item is filled; otherwise one code says why, and
// item may be half filled. Only form and number range are judged here, limits and signs in
// CheckLine.
std::vector<ListImportCode> ReadLine(const std::string& line, ListKind kind, const ListImportFormat& format,
                                     const NumberFormat& nf, LineItem& item)
{
    std::vector<std::string> fields;
    if (!SplitImportLine(line, format.separators, format.csvMode, fields))
        return {ImportFormatError};
    const int sizeField = format.fields[0], quantityField = format.fields[1], thirdField = format.fields[2];
    if (int(fields.size()) < sizeField || int(fields.size()) < quantityField)
        return {ImportFormatError};

    int failures = 0, code = 0;
    // ParseFixedFloat tries the size notation and then, unless the size accuracy is 0, the other
    // one, so after a failure code may belong to the second attempt. That is why the refusal below
    // parses once more in the size notation alone.
    item.size = ParseFixedFloat(nf, fields[sizeField - 1], failures, &code);
    if (failures > 0) {
        // A size readable in the size notation but too large is out of range, not unreadable.
        ParseFixed(nf, fields[sizeField - 1], nf.sizeAccuracy, NoValue, code, true);
        return {RangeCode(code) ? ImportSizeRange : ImportFormatError};
    }
    const std::string& quantity = fields[quantityField - 1];
    if (!ReadWholeNumber(quantity, item.quantity))
        return {WholeNumberTooLarge(quantity) ? ImportQuantityRange : ImportFormatError};

    // Without a third field the mark is empty or the cost stays 0, and neither is an error. An
    // empty cost field counts as 0 too, through ParseEmpty.
    const bool hasThird = thirdField >= 1 && thirdField <= int(fields.size());
    if (HasMarks(kind)) {
        item.mark = hasThird ? PieceMark(nf, fields[thirdField - 1]) : std::string();
    } else if (hasThird) {
        item.cost = ParseFixed(nf, fields[thirdField - 1], nf.costAccuracy, 0, code, true);
        if (code != ParseEmpty && !ParsedOk(code))
            return {RangeCode(code) ? ImportCostRange : ImportFormatError};
    }
    return {};
}

// Size, and mark or cost, as the key of duplicate rows.
struct RowKey {
    int size;
    std::string third;
    bool operator==(const RowKey&) const = default;
};

RowKey KeyOf(const ListRow& row, ListKind kind, const NumberFormat& nf)
{
    int code = 0;
    RowKey key{ParseFixed(nf, row.size, nf.sizeAccuracy, NoValue, code, true), row.third};
    if (!HasMarks(kind))
        key.third = std::to_string(ParseFixed(nf, row.third, nf.costAccuracy, 0, code, true));
    return key;
}

int QuantityOf(const std::string& text)
{
    int q = 0;
    return ReadWholeNumber(TrimBlanks(text), q) ? q : 0;
}

// Folds rows with equal size and mark (or cost) into the earliest one; quantities add up, an
// unlimited (-1) quantity stays unlimited. True when a row went.
bool MergeRows(std::vector<ListRow>& rows, ListKind kind, const NumberFormat& nf)
{
    const size_t before = rows.size();
    std::vector<ListRow> merged;
    std::vector<RowKey> keys;
    for (const ListRow& row : rows) {
        const RowKey key = KeyOf(row, kind, nf);
        // A size that cannot be read gives NoValue, and such rows match nothing, since two of them
        // may differ though their keys are equal.
        size_t i = 0;
        while (i < keys.size() && !(keys[i] == key && key.size != NoValue))
            ++i;
        if (i == keys.size()) {
            merged.push_back(row);
            keys.push_back(key);
            continue;
        }
        ListRow& into = merged[i];
        // Summed in 64 bits, as two 32-bit quantities may overflow together. 3 and 4 give 7, while
        // -1 and 4 stay -1.
        const int64_t a = QuantityOf(into.quantity), b = QuantityOf(row.quantity);
        into.quantity = std::to_string(a == -1 || b == -1 ? -1 : a + b);
        int x = 0, y = 0;
        if (ReadWholeNumber(TrimBlanks(into.other), x) && ReadWholeNumber(TrimBlanks(row.other), y))
            into.other = std::to_string(int64_t(x) + y);
    }
    rows = std::move(merged);
    return rows.size() < before;
}

bool ValidUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t follow = 0;
        // C0 and C1 could only begin overlong forms, and bytes from F5 up lie past the last code
        // point, so neither is a lead byte. They fall to the last branch, as a stray continuation
        // byte does.
        if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else if (c >= 0x80)
            return false;
        // The end of the text cuts the sequence short: with one byte left and follow = 1 the test
        // is 1 <= 1. It also keeps text[i + k] inside the text.
        if (text.size() - i <= follow)
            return false;
        for (size_t k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

// The checks of a line read: the tables' limits, or the lists' range of quantities.
std::vector<ListImportCode> CheckLine(const LineItem& item, ListKind kind, const ListImportResult& sofar)
{
    std::vector<ListImportCode> codes;
    if (IsStandingList(kind)) {
        if (std::abs(int64_t(item.quantity)) > StandingListQuantityLimit)
            codes.push_back(ImportListQuantity);
        if (item.size <= 0)
            codes.push_back(ImportSizeNotPositive);
        if (kind == ListKind::StockList && item.cost < 0)
            codes.push_back(ImportCostNegative);
        return codes;
    }
    const bool pieces = kind == ListKind::Pieces;
    if (item.quantity < (pieces ? 0 : -1))
        codes.push_back(ImportQuantityNegative);
    if (item.size <= 0)
        codes.push_back(ImportSizeNotPositive);
    if (!pieces && item.cost < 0)
        codes.push_back(ImportCostNegative);
    if (int(sofar.rows.size()) + 1 > (pieces ? PieceRowLimit : StockRowLimit))
        codes.push_back(ImportRowLimit);
    // sofar does not hold this line yet. Reaching the limit is allowed: with 4990 so far, 10
    // passes and 11 is refused.
    if (sofar.total + item.quantity > ListQuantityLimit)
        codes.push_back(ImportTotalLimit);
    return codes;
}

} // namespace

bool HasMarks(ListKind kind)
{
    return kind == ListKind::Pieces || kind == ListKind::SampleList;
}

bool IsStandingList(ListKind kind)
{
    return kind == ListKind::SampleList || kind == ListKind::StockList;
}

ListImportFormat ListFormatOf(const FormatSettings& settings, ListKind kind)
{
    const ImportFormat import = ApplyImportFormat(settings);
    ListImportFormat format;
    format.separators = import.ImportSeparators;
    format.csvMode = import.ImportCsvMode == 1;
    format.headerLines = settings.ImportHeaderLine == 1 ? 1 : 0;
    format.fields = HasMarks(kind) ? import.PieceImportColumns : import.StockImportColumns;
    return format;
}

bool SplitImportLine(const std::string& line, const std::string& separators, bool csvMode,
                     std::vector<std::string>& fields)
{
    fields.clear();
    size_t start = 0;
    // With a blank as separator and csvMode off, "5  3" gives "5" and "3": the second blank is
    // skipped, stays at the front of the next field and goes with CleanText. With csvMode on each
    // separator closes a field, so "5;;3" split at ";" has an empty one in the middle.
    for (size_t i = 0; i < line.size(); ++i) {
        if (!IsSeparator(line[i], separators))
            continue;
        // A run of separators is one, and a leading one ends nothing, unless every separator counts.
        if (!csvMode && (i == 0 || IsSeparator(line[i - 1], separators)))
            continue;
        fields.push_back(line.substr(start, i - start));
        start = i + 1;
    }
    // A separator at the end closes the last field and opens no further one, so "5;3;" has two
    // fields. This suits the lines of ListRowsText, which end with one.
    if (!line.empty() && !IsSeparator(line.back(), separators))
        fields.push_back(line.substr(start));
    for (std::string& f : fields)
        f = CleanText(f, true, true, true);
    return fields.size() <= size_t(ImportFieldLimit);
}

ListImportResult ImportList(const std::string& text, ListKind kind, const ListImportFormat& format,
                            const NumberFormat& nf, std::vector<ListRow> table)
{
    const bool marks = HasMarks(kind);
    const bool list = IsStandingList(kind);
    const int rowLimit = kind == ListKind::Pieces ? PieceRowLimit : StockRowLimit;
    ListImportResult result;
    result.rows = std::move(table);
    for (const ListRow& row : result.rows)
        result.total += QuantityOf(row.quantity);

    int headers = format.headerLines;
    size_t pos = 0;
    while (pos < text.size()) {
        // A line ends at LF, CR or CRLF.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end;
        // Steps over the line end. CR then LF is one end, and a lone LF is left to the last
        // branch. LF then CR counts as two, and the empty line between them is skipped below.
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
        else if (end < text.size() && text[end] == '\n')
            ++pos;

        // The length 5 is given because the set holds a NUL, at which a plain literal would end.
        // Trailing blanks and tabs go even when they are separators, so empty fields at the end of
        // a tab-separated line vanish.
        line = TrimRightSet(line, std::string(" \t\v\f\0", 5));
        if (TrimBlanks(line).empty())
            continue;
        if (headers > 0) {
            --headers;
            continue;
        }
        // A full table is folded only when a further line turns up, and a standing list not at
        // all. MergeRows stands left of the ||, since otherwise an earlier merge would keep it
        // from running again. If nothing folds, CheckLine answers with ImportRowLimit.
        if (!list && int(result.rows.size()) >= rowLimit)
            result.merged = MergeRows(result.rows, kind, nf) || result.merged;

        LineItem item;
        std::vector<ListImportCode> codes = ReadLine(line, kind, format, nf, item);
        // Tested before CheckLine, so the marker ends the list even when the table is full, and it
        // is not added as a row. The size is rounded, so 555.4 counts as well.
        if (codes.empty() && std::lround(item.size) == 555 && item.quantity == 555) {
            result.endMarker = true;
            break;
        }
        if (codes.empty())
            codes = CheckLine(item, kind, result);
        else if (list && codes.front() == ImportQuantityRange)
            codes.front() = ImportListQuantity;
        if (!codes.empty()) {
            result.codes = std::move(codes);
            result.dataLine = result.added + 1;
            break;
        }
        // The cells are written anew from the values, so the table has one notation whatever the
        // file used: at two decimals "12,50" becomes "12.5". other stays empty.
        ListRow row;
        row.size = FormatFixed(nf, nf.sizeAccuracy, item.size);
        row.quantity = std::to_string(item.quantity);
        row.third = marks ? item.mark : FormatScaled(nf, nf.costAccuracy, item.cost);
        result.rows.push_back(std::move(row));
        result.total += item.quantity;
        ++result.added;
    }
    return result;
}

std::string ListImportMessage(ListImportCode code, ListKind kind, const NumberFormat& nf)
{
    const bool pieces = kind == ListKind::Pieces;
    const bool samples = kind == ListKind::SampleList;
    switch (code) {
    case ImportFormatError:
        return samples                       ? "Piece samples import file format or reading error."
               : kind == ListKind::StockList ? "Stock material import file format or reading error."
               : pieces                      ? "Piece import file format or reading error."
                                             : "Stock import file format or reading error.";
    case ImportQuantityNegative:
        return pieces ? "Piece quantities must be positive integers."
                      : "Stock quantities must be positive integers,\ror \"-1\" to stand for unlimited stock "
                        "number.";
    case ImportSizeNotPositive:
        return samples  ? "Sample lengths must be positive."
               : pieces ? "Piece lengths must be positive."
                        : "Stock lengths must be positive.";
    case ImportCostNegative:
        return "Stock costs must be positive.";
    case ImportRowLimit:
        return pieces ? "Piece group number exceeds \rprogram limit:  " + std::to_string(PieceRowLimit)
                      : "Stock group number exceeds \rprogram limit:  " + std::to_string(StockRowLimit);
    case ImportTotalLimit:
        return (pieces ? "Piece total number exceeds \rprogram limit:  "
                       : "Stock total number exceeds \rprogram limit:  ") +
               std::to_string(ListQuantityLimit);
    case ImportSizeRange:
        return RangeMessage(1, FixedLimit, nf.sizeAccuracy);
    case ImportQuantityRange:
        return IntRangeMessage(pieces ? 0 : -1, ListQuantityLimit);
    case ImportCostRange:
        return RangeMessage(0, FixedLimit, nf.costAccuracy);
    case ImportListQuantity:
        return (samples ? "Sample quantity exceeds \rprogram limit:  "
                        : "Stock quantity exceeds \rprogram limit:  ") +
               std::to_string(StandingListQuantityLimit);
    }
    return {};
}

std::string ListImportReport(const ListImportResult& result, ListImportCode code, ListKind kind,
                             const NumberFormat& nf)
{
    const char* see = kind == ListKind::Pieces       ? "See piece file (list) line/row # "
                      : kind == ListKind::SampleList ? "See sample file (list) line/row # "
                                                     : "See stock file (list) line/row # ";
    return ListImportMessage(code, kind, nf) + "\r" + see + std::to_string(result.dataLine) + "." + "\r" +
           "All lines/rows below are omited.";
}

std::string EmptyListImportMessage(ListKind kind)
{
    const char* name = kind == ListKind::Pieces       ? "Piece"
                       : kind == ListKind::Stock      ? "Stock"
                       : kind == ListKind::SampleList ? "Piece samples"
                                                      : "Stock material";
    return std::string(name) + " import file holds no rows to import.\rThe table is left as it was.";
}

std::string DecodeListText(const std::string& bytes)
{
    std::string text = bytes;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return text.substr(3);
    // Valid UTF-8 stays as it is.
    if (ValidUtf8(text))
        return text;
    // Latin-1 codes equal the Unicode code points, so each byte from 0x80 up becomes two: E9 gives
    // C3 A9.
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string ListRowsText(const std::vector<ListRow>& rows, ListKind kind, char separator, bool headLine)
{
    // Each cell, the last one too, is followed by the separator. SplitImportLine takes no extra
    // field from that, and CleanText turns "" back into an empty one.
    std::string text;
    auto line = [&text, separator](const std::string& a, const std::string& b, const std::string& c,
                                   const std::string& d) {
        // An empty cell is written as "" so that a run of blanks or tabs cannot close it up.
        for (const std::string* f : {&a, &b, &c, &d})
            text += (f->empty() ? std::string("\"\"") : *f) + separator;
        text += "\r\n";
    };
    if (headLine) {
        switch (kind) {
        case ListKind::Pieces:
            line("Size", "Qty", "Mark", "Left");
            break;
        case ListKind::Stock:
            line("Size", "Max", "Cost", "Use");
            break;
        case ListKind::SampleList:
            line("Size", "Plan", "Mark", "Copy");
            break;
        case ListKind::StockList:
            line("Size", "Avail", "Cost", "Copy");
            break;
        }
    }
    for (const ListRow& row : rows)
        line(row.size, row.quantity, row.third, row.other);
    return text;
}

std::string LayoutRowsText(const std::vector<std::array<std::string, 6>>& rows, char separator, bool withCost)
{
    const std::string sep(1, separator);
    std::string text = "No" + sep + "Mult" + sep + "Size" + sep + "Offcut" + sep +
                       (withCost ? "Cost" + sep : "") + " Pieces to cut out\r\n";
    // The pieces are column 4 of the grid and the cost column 5, yet the pieces are written last,
    // to match the head line.
    for (const auto& row : rows) {
        for (int c : {0, 1, 2, 3})
            text += row[size_t(c)] + sep;
        if (withCost)
            text += row[5] + sep;
        text += row[4] + sep + "\r\n";
    }
    return text;
}
