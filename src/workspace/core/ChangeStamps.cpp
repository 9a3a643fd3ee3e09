/*
 * Turns parsed table rows and result figures into texts that can be compared for equality to
 * detect a change. The three row stamps begin with a letter for the kind of table and the row
 * count, then add each row in table order, so moving a row changes the stamp too.
 */
#include "workspace/core/ChangeStamps.h"

namespace {

// The comma keeps neighbours apart: 1 and 23 give "1,23," while 12 and 3 give "12,3,".
void AddNumber(std::string& out, int64_t value)
{
    out += std::to_string(value);
    out += ',';
}

// Length first, so that no mark text can imitate the rows that follow it.
void AddText(std::string& out, const std::string& text)
{
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

} // namespace

// One row of size 250, quantity 3 and mark "A" gives "P1|250,3,1:A;".
std::string PieceRowsStamp(const std::vector<PieceStampRow>& rows)
{
    std::string out = "P" + std::to_string(rows.size()) + "|";
    for (const PieceStampRow& r : rows) {
        AddNumber(out, r.size);
        AddNumber(out, r.quantity);
        AddText(out, r.mark);
        out += ';';
    }
    return out;
}

std::string StockRowsStamp(const std::vector<StockStampRow>& rows)
{
    std::string out = "S" + std::to_string(rows.size()) + "|";
    for (const StockStampRow& r : rows) {
        AddNumber(out, r.size);
        AddNumber(out, r.quantity);
        AddNumber(out, r.cost);
        out += ';';
    }
    return out;
}

std::string RangeRowsStamp(const std::vector<RangeStampRow>& rows)
{
    std::string out = "R" + std::to_string(rows.size()) + "|";
    for (const RangeStampRow& r : rows) {
        AddNumber(out, r.size);
        AddNumber(out, r.cost);
        out += ';';
    }
    return out;
}

std::string ResultStampText(const ResultFigures& r)
{
    if (!r.current)
        return {};
    return std::to_string(r.utilization) + std::to_string(r.lastStock) + std::to_string(r.layouts) +
           std::to_string(r.layoutRows) + r.cost + r.waste + r.length + r.utilizationText +
           std::to_string(r.cuts);
}
