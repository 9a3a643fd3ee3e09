// links: engine
// cutbench: runs the engine once on a problem file and prints the outcome as one JSON object.
//
//   cutbench [options] FILE
//
// FILE is either the BPPLIB text form (n, capacity, then n lines "size" or "size count") or
// lines "stock LENGTH QTY COST" and "piece LENGTH QTY [MARK]" with # comments. Options take a
// value ("--kerf 3" or "--kerf=3"; a bare flag means 1): --intensity (5), --itermult (20),
// --time, --cost, --ignorelast, --reduce, --prefshort, --diffstocks, --diffpieces, --maxpieces,
// --bundle, --reuslength, --reusability, --kerf, --trim, --grip, --laybymark, --runmsg (-1),
// --errormsgs (0); --items calls the item form. Values go into the block unchecked. --help prints
// the usage and the option names.
//
// Range form: --range MAX,MIN,INC [--range-cost MAXCOST,MINCOST,INCCOST] runs ScanStockRange on
// the file's pieces (stock lines are ignored); sizes and costs as the engine takes them. The JSON
// then also holds "RangeStockLength" and "RangeStockCost", the stock size and cost of the final
// run (cost 0 when costs are not ranged).

#include "engine/Engine.h"
#include "engine/EngineClock.h"
#include "engine/RangeScan.h"
#include "engine/SilentHost.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// One group of equal items. The meaning of costOrMark depends on which vector of Input holds the
// group; for a piece, 0 means that no mark was given.
struct Group {
    int32_t length = 0;
    int32_t qty = 0;
    int32_t costOrMark = 0;
};

struct Input {
    std::vector<Group> stock;  // cost in costOrMark
    std::vector<Group> pieces; // mark identifier in costOrMark
};

// Accepts a text only if the number fills it to the end: "12" and "-3" pass, while "", "12x", "+5"
// and a number too large for 64 bits give nullopt. The command line relies on this to tell an
// option's value from a file name.
std::optional<int64_t> parseInt(const std::string& s)
{
    int64_t v = 0;
    const char* end = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), end, v);
    if (ec != std::errc() || p != end)
        return std::nullopt;
    return v;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647, so an oversized input stays large
// and keeps its sign.
int32_t clamp32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Same saturation for the 16-bit quantities: 40000 becomes 32767, where a plain cast would give
// -25536.
int16_t clamp16(int64_t v)
{
    return static_cast<int16_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// Splits at any run of white space, so no word is ever empty and a blank line gives an empty
// vector, which the callers take as a line to skip.
std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Without a '#', find returns npos and substr keeps the whole line. The file is read in binary
// mode, so a line may still end in '\r', which is dropped here.
std::string withoutComment(const std::string& line)
{
    std::string s = line.substr(0, line.find('#'));
    if (!s.empty() && s.back() == '\r')
        s.pop_back();
    return s;
}

// Returns an error text, empty on success.
std::string parseKeywords(const std::vector<std::string>& lines, Input& in)
{
    // Numbers the mark texts from 1 in the order they first appear, leaving 0 for pieces without a
    // mark.
    std::map<std::string, int32_t> marks;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const auto w = words(withoutComment(lines[n]));
        if (w.empty())
            continue;
        // Counts blank and comment lines too, so the number matches the line in the file.
        const std::string where = "line " + std::to_string(n + 1) + ": ";
        if (w[0] == "stock") {
            if (w.size() != 4)
                return where + "expected \"stock LENGTH QTY COST\"";
            const auto l = parseInt(w[1]), q = parseInt(w[2]), c = parseInt(w[3]);
            if (!l || !q || !c)
                return where + "not a whole number";
            in.stock.push_back({clamp32(*l), clamp32(*q), clamp32(*c)});
        } else if (w[0] == "piece") {
            if (w.size() != 3 && w.size() != 4)
                return where + "expected \"piece LENGTH QTY [MARK]\"";
            const auto l = parseInt(w[1]), q = parseInt(w[2]);
            if (!l || !q)
                return where + "not a whole number";
            int32_t mark = 0;
            // emplace keeps the identifier of a mark already in the map and adds a new one
            // otherwise. Marks A, B, A give 1, 2, 1.
            if (w.size() == 4)
                mark = marks.emplace(w[3], static_cast<int32_t>(marks.size()) + 1).first->second;
            in.pieces.push_back({clamp32(*l), clamp32(*q), mark});
        } else {
            return where + "expected \"stock\" or \"piece\"";
        }
    }
    return {};
}

// Turns the item list into one stock group and one piece group per distinct size. Blank and
// comment lines are dropped first, so item line numbers in the errors count only the lines left;
// lines after the announced count are ignored. Returns an error text, empty on success.
std::string parseBpplib(const std::vector<std::string>& lines, Input& in)
{
    std::vector<std::vector<std::string>> rows;
    for (const auto& l : lines) {
        auto w = words(withoutComment(l));
        if (!w.empty())
            rows.push_back(std::move(w));
    }
    if (rows.size() < 2 || rows[0].size() != 1 || rows[1].size() != 1)
        return "expected the item count and the capacity on the first two lines";
    const auto n = parseInt(rows[0][0]);
    const auto capacity = parseInt(rows[1][0]);
    if (!n || !capacity || *n < 0)
        return "expected the item count and the capacity on the first two lines";
    // The two head lines are not items: a count of 3 needs at least 5 rows.
    if (static_cast<int64_t>(rows.size()) - 2 < *n)
        return "fewer item lines than the count says";
    int64_t total = 0;
    for (int64_t i = 0; i < *n; ++i) {
        const auto& r = rows[static_cast<std::size_t>(i) + 2];
        if (r.size() != 1 && r.size() != 2)
            return "item line " + std::to_string(i + 1) + ": expected \"size\" or \"size count\"";
        const auto size = parseInt(r[0]);
        const auto count = r.size() == 2 ? parseInt(r[1]) : std::optional<int64_t>(1);
        if (!size || !count)
            return "item line " + std::to_string(i + 1) + ": not a whole number";
        total += *count;
        // Repeated sizes are merged into the group of their first appearance: sizes 40, 60, 40
        // give 40 twice and 60 once. Group numbers in the output therefore refer to distinct
        // sizes, not to item lines. The comparison uses the clamped size, as that is what the
        // group stores.
        auto same = std::find_if(in.pieces.begin(), in.pieces.end(),
                                 [&](const Group& g) { return g.length == clamp32(*size); });
        // Adds in 64 bits and clamps afterwards, so the sum cannot wrap round in 32 bits.
        if (same != in.pieces.end())
            same->qty = clamp32(int64_t{same->qty} + *count);
        else
            in.pieces.push_back({clamp32(*size), clamp32(*count), 0});
    }
    // Supplies as many stocks as there are items, so with one item per stock the supply still
    // suffices. The cost equals the length. Capacity 100 with sizes 40, 60, 40 gives length 100,
    // quantity 3, cost 100.
    in.stock.push_back({clamp32(*capacity), clamp32(total), clamp32(*capacity)});
    return {};
}

// Stores up to the array's room; the count goes in as it is, so the engine's checks answer.
template <typename Array, typename T>
void fillArray(Array& a, const std::vector<T>& values, int32_t check, int limit)
{
    // Lays out an array as the count in [0], the values from [1] and the check value right behind
    // the last one: values 7 and 9 with check 5 give 2, 7, 9, 5. The array needs room for limit +
    // 2 elements.
    const int n = static_cast<int>(values.size());
    // A 16-bit element cannot hold a larger count, so it is capped at 32767; 40000 would otherwise
    // turn negative. Arrays of 4-byte elements get the full count in the next step.
    a[0] = static_cast<std::remove_reference_t<decltype(a[0])>>(std::min<int64_t>(n, 32767));
    if constexpr (sizeof(a[0]) == 4)
        a[0] = n;
    for (int i = 0; i < n && i < limit; ++i)
        a[static_cast<std::size_t>(i) + 1] = values[static_cast<std::size_t>(i)];
    // With more values than the limit there is no slot for the check value, so none is written;
    // the count in [0] still tells of the excess.
    if (n <= limit)
        a[static_cast<std::size_t>(n) + 1] = static_cast<std::remove_reference_t<decltype(a[0])>>(check);
}

// Lists the elements from [1] on, as [0] is the count. The count is clamped to 0..ItemLimit, so a
// negative one gives "[]" and an oversized one does not lead the loop past ItemLimit.
template <typename Array> std::string jsonArray(const Array& a)
{
    const int n = std::clamp(static_cast<int>(a[0]), 0, ItemLimit);
    std::string s = "[";
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            s += ",";
        s += std::to_string(a[static_cast<std::size_t>(i)]);
    }
    return s + "]";
}

// Reads the element behind the last counted one. With a full count that is index ItemLimit + 1, so
// the array must have room for it.
template <typename Array> std::string checkValue(const Array& a)
{
    const int n = std::clamp(static_cast<int>(a[0]), 0, ItemLimit);
    return std::to_string(a[static_cast<std::size_t>(n) + 1]);
}

// The result arrays of a call; the group arrays come from the engine only in the group form.
struct ResultArrays {
    const ItemInt16& StockItemGroup;
    const ItemInt16& PartItemGroup;
    // False in the item form, where main builds both group arrays itself; they are then printed
    // but left out of "checks".
    bool groupsFromEngine;
    const ItemInt16& PartItemStock;
    const ItemInt16& StockItemLayout;
    const ItemInt16& StockItemVariant;
    const ItemInt16& StockItemPieces;
    const ItemInt32& StockItemWaste;
};

// "checks" (the value after the last element of each array the engine wrote), then the arrays.
void writeArrays(std::ostream& out, const ResultArrays& r)
{
    // Calls f with name, array and origin for every array in one fixed order, so the check values
    // and the arrays are listed alike. The visitors take the array as auto because the waste is
    // 32-bit and the others are 16-bit.
    auto each = [&r](auto f) {
        f("StockItemGroup", r.StockItemGroup, r.groupsFromEngine);
        f("PartItemGroup", r.PartItemGroup, r.groupsFromEngine);
        f("PartItemStock", r.PartItemStock, true);
        f("StockItemLayout", r.StockItemLayout, true);
        f("StockItemVariant", r.StockItemVariant, true);
        f("StockItemPieces", r.StockItemPieces, true);
        f("StockItemWaste", r.StockItemWaste, true);
    };
    std::string sep;
    out << ",\"checks\":{";
    each([&](const char* name, const auto& a, bool fromEngine) {
        if (fromEngine) {
            out << sep << "\"" << name << "\":" << checkValue(a);
            sep = ",";
        }
    });
    out << "}";
    each([&](const char* name, const auto& a, bool) { out << ",\"" << name << "\":" << jsonArray(a); });
    // Closes the object that the results lambda in main opened, so writeArrays has to come last
    // and results first.
    out << "}";
}

// The names main accepts and --help prints. A new option needs an entry here and a branch in
// setOption; with the entry alone it would be accepted without effect.
const char* const OptionNames[] = {"intensity", "itermult",   "time",        "cost",       "ignorelast",
                                   "reduce",    "prefshort",  "diffstocks",  "diffpieces", "maxpieces",
                                   "bundle",    "reuslength", "reusability", "kerf",       "trim",
                                   "grip",      "laybymark",  "runmsg",      "errormsgs"};

// Stores the value as it is, without a range check. An unknown name changes nothing, so main
// compares the name with OptionNames before the call.
void setOption(EngineArgs& a, const std::string& name, int32_t v)
{
    if (name == "intensity")
        a.Intensity = v;
    else if (name == "itermult")
        a.IterMult = v;
    else if (name == "time")
        a.OptimTime = v;
    else if (name == "cost")
        a.CostOptim = v;
    else if (name == "ignorelast")
        a.IgnoreLast = v;
    else if (name == "reduce")
        a.ReduceLays = v;
    else if (name == "prefshort")
        a.PrefShort = v;
    else if (name == "diffstocks")
        a.DiffStocks = v;
    else if (name == "diffpieces")
        a.DiffPieces = v;
    else if (name == "maxpieces")
        a.MaxPieces = v;
    else if (name == "bundle")
        a.StockBundle = v;
    else if (name == "reuslength")
        a.ReusLength = v;
    else if (name == "reusability")
        a.ReusAbility = v;
    else if (name == "kerf")
        a.GapItIt = v;
    else if (name == "trim")
        a.GapItEnd = v;
    else if (name == "grip")
        a.GapGripEnd = v;
    else if (name == "laybymark")
        a.LayByMark = v;
    else if (name == "runmsg")
        a.RunMsgMode = v;
    else if (name == "errormsgs")
        a.ErrorMsgs = v;
}

const char* const UsageText =
    "usage: cutbench [--items] [--OPTION VALUE ...] FILE\n"
    "       cutbench --range MAX,MIN,INC [--range-cost MAXCOST,MINCOST,INCCOST] [--OPTION VALUE ...] FILE\n";

// Returns the exit code 2, so that main can report and leave in one statement. It also serves for
// unreadable files; the text goes to standard error and standard output stays empty.
int usage(const std::string& why)
{
    std::cerr << "cutbench: " << why << "\n" << UsageText;
    return 2;
}

// --help: the usage and the options on standard output.
int help()
{
    std::cout << UsageText << "options:";
    for (const char* name : OptionNames)
        std::cout << " --" << name;
    std::cout << "\n";
    return 0;
}

// "A,B,C" as three whole numbers.
std::optional<std::array<int32_t, 3>> parseTriple(const std::string& s)
{
    std::array<int32_t, 3> v{};
    std::size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        // The third part runs to the end of the text. In "1,2,3,4" it is "3,4", which parseInt
        // refuses, so a fourth number is an error rather than ignored. "6000,3000,500" is cut at
        // positions 4 and 9.
        const std::size_t comma = i < 2 ? s.find(',', from) : s.size();
        if (comma == std::string::npos)
            return std::nullopt;
        const auto n = parseInt(s.substr(from, comma - from));
        if (!n)
            return std::nullopt;
        v[static_cast<std::size_t>(i)] = clamp32(*n);
        from = comma + 1;
    }
    return v;
}

} // namespace

// Reads the options, then the file, then runs the engine in one of three forms: range, group or
// item. Exit code 0 means that the engine was called and the JSON written, not that it succeeded;
// its own error is in "ErrorNumb".
int main(int argc, char** argv)
{
    EngineArgs args;
    args.Intensity = 5;
    args.IterMult = 20;
    args.RunMsgMode = -1;
    bool items = false;
    // Holding a value is what selects the range form; costRange does not select it and stays at
    // zeros when no costs are given.
    std::optional<std::array<int32_t, 3>> sizeRange;
    std::array<int32_t, 3> costRange{};
    std::string file;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help")
            return help();
        if (a == "--items") {
            items = true;
            continue;
        }
        // Handled before the general options, since these take one whole number and the range
        // options take three. The prefix test matches both names, so the longer one is checked to
        // tell them apart; something like "--rangex" ends in the unknown option error.
        if (a.rfind("--range", 0) == 0) {
            const bool cost = a.rfind("--range-cost", 0) == 0;
            const std::string name = cost ? "--range-cost" : "--range";
            std::string text;
            if (a.size() > name.size() && a[name.size()] == '=')
                text = a.substr(name.size() + 1);
            else if (a == name && i + 1 < argc)
                text = argv[++i];
            else
                return usage("unknown option " + a);
            const auto v = parseTriple(text);
            if (!v)
                return usage("option " + name + " needs three whole numbers MAX,MIN,INC");
            if (cost)
                costRange = *v;
            else
                sizeRange = v;
            continue;
        }
        // Anything without a leading "--" is the file name, including a number that no option
        // before it has taken.
        if (a.rfind("--", 0) != 0) {
            if (!file.empty())
                return usage("more than one file given");
            file = a;
            continue;
        }
        std::string name = a.substr(2);
        std::optional<int64_t> value;
        // With "=" the value must be a whole number. Without it the next argument is taken only if
        // it is one, and otherwise the option counts as a flag: "--reduce data.txt" sets 1 and
        // leaves data.txt as the file, while "--runmsg -1" takes the -1.
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = parseInt(name.substr(eq + 1));
            name = name.substr(0, eq);
            if (!value)
                return usage("option --" + name + " needs a whole number");
        } else if (i + 1 < argc && parseInt(argv[i + 1])) {
            value = parseInt(argv[++i]);
        } else {
            value = 1;
        }
        if (std::find(std::begin(OptionNames), std::end(OptionNames), name) == std::end(OptionNames))
            return usage("unknown option --" + name);
        setOption(args, name, clamp32(*value));
    }
    if (file.empty())
        return usage("no problem file given");

    std::ifstream f(file, std::ios::binary);
    if (!f)
        return usage("cannot read " + file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);)
        lines.push_back(l);
    // The loop also ends with the fail bit at the normal end of the file; only the bad bit tells
    // of a read error.
    if (f.bad())
        return usage("cannot read " + file);

    Input in;
    // The first word of the first line with content decides the format for the whole file. Any
    // other word, or an empty file, goes to parseBpplib, whose error then answers.
    bool keywords = false;
    for (const auto& l : lines) {
        const auto w = words(withoutComment(l));
        if (!w.empty()) {
            keywords = w[0] == "stock" || w[0] == "piece";
            break;
        }
    }
    const std::string error = keywords ? parseKeywords(lines, in) : parseBpplib(lines, in);
    if (!error.empty())
        return usage("cannot read " + file + ": " + error);

    SilentHost host; // boxes go to standard error
    // Turns each '\r' in a message into a line break and keeps the text off standard output, which
    // carries only the JSON.
    host.messageSink = [](MessageKind, const std::string& text) {
        std::string t = text;
        std::replace(t.begin(), t.end(), '\r', '\n');
        std::cerr << t << "\n";
    };
    auto engine = std::make_unique<Engine>(host);
    std::ostringstream out;
    // The results lambda reads this by reference, so each form has to set it before calling
    // results.
    double ms = 0;
    // Opens the JSON object and leaves it open for the range values and writeArrays. Each form
    // passes its block twice, because the block serves both as the arguments, which hold
    // ErrorNumb, and as the results.
    auto results = [&](const EngineArgs& a, const EngineResults& r) {
        out << "{\"ErrorNumb\":" << a.ErrorNumb;
        const std::pair<const char*, int32_t> values[] = {{"ResCriterion", r.ResCriterion},
                                                          {"ResUtilization", r.ResUtilization},
                                                          {"ResStocksUsed", r.ResStocksUsed},
                                                          {"ResPiecesCut", r.ResPiecesCut},
                                                          {"ResStockLength", r.ResStockLength},
                                                          {"ResWaste", r.ResWaste},
                                                          {"ResCost", r.ResCost},
                                                          {"ResLastStock", r.ResLastStock},
                                                          {"ResLastPieces", r.ResLastPieces},
                                                          {"ResLastLength", r.ResLastLength},
                                                          {"ResLastWaste", r.ResLastWaste},
                                                          {"ResLastCost", r.ResLastCost},
                                                          {"ResLayRows", r.ResLayRows},
                                                          {"ResLayouts", r.ResLayouts},
                                                          {"ResCuts", r.ResCuts}};
        for (const auto& [name, v] : values)
            out << ",\"" << name << "\":" << v;
        // This count comes from the engine object, not from the exchange block.
        out << ",\"SearchEvaluations\":" << engine->Developer.SearchEvaluations;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3f", ms);
        out << ",\"ms\":" << buf;
    };

    if (sizeRange && items)
        return usage("--range takes the group form only");
    if (sizeRange) {
        // The stock arrays carry the ranges: [1] maximum, [2] increment, [3] minimum, [4] 555.
        auto b = std::make_unique<ExchangeBlock>();
        // Assigns only the EngineArgs part of the block; the arrays are filled separately below.
        static_cast<EngineArgs&>(*b) = args;
        std::vector<int32_t> pl, pm;
        std::vector<int16_t> pq;
        for (const auto& g : in.pieces) {
            pl.push_back(g.length);
            pm.push_back(g.costOrMark);
            pq.push_back(clamp16(g.qty));
        }
        // The option gives MAX,MIN,INC but the array wants maximum, increment, minimum, hence the
        // indices 0, 2, 1. "--range 6000,3000,500" is stored as count 3, then 6000, 500, 3000.
        fillArray(b->StockGrLth, std::vector<int32_t>{(*sizeRange)[0], (*sizeRange)[2], (*sizeRange)[1]},
                  StockCheckValue, StockGroupLimit);
        fillArray(b->StockGrCst, std::vector<int32_t>{costRange[0], costRange[2], costRange[1]},
                  StockCheckValue, StockGroupLimit);
        // Three zeros, so that the quantity array has the same count as the lengths and costs.
        fillArray(b->StockGrQty, std::vector<int16_t>{0, 0, 0}, StockCheckValue, StockGroupLimit);
        fillArray(b->PartGrLth, pl, PartCheckValue, PartGroupLimit);
        fillArray(b->PartGrMrkID, pm, 0, PartGroupLimit);
        fillArray(b->PartGrQty, pq, 0, PartGroupLimit);
        // The clock runs only around the engine call, so neither reading the file nor filling the
        // arrays counts in "ms"; the other two forms do the same.
        const double start = MonotonicMs();
        ScanStockRange(*engine, *b);
        ms = MonotonicMs() - start;
        results(*b, *b);
        // The first stock element went in as the maximum and is read back as the final run's size
        // or cost. After an error it is not used and 0 is printed.
        out << ",\"RangeStockLength\":" << (b->ErrorNumb == 0 ? b->StockGrLth[1] : 0)
            << ",\"RangeStockCost\":" << (b->ErrorNumb == 0 ? b->StockGrCst[1] : 0);
        writeArrays(out, {b->StockItemGroup, b->PartItemGroup, true, b->PartItemStock, b->StockItemLayout,
                          b->StockItemVariant, b->StockItemPieces, b->StockItemWaste});
    } else if (!items) {
        auto b = std::make_unique<ExchangeBlock>();
        static_cast<EngineArgs&>(*b) = args;
        // Parallel vectors: the same index in lengths, costs or marks, and quantities belongs to
        // the same group, so they must be filled together.
        std::vector<int32_t> sl, sc, pl, pm;
        std::vector<int16_t> sq, pq;
        for (const auto& g : in.stock) {
            sl.push_back(g.length);
            sc.push_back(g.costOrMark);
            sq.push_back(clamp16(g.qty));
        }
        for (const auto& g : in.pieces) {
            pl.push_back(g.length);
            pm.push_back(g.costOrMark);
            pq.push_back(clamp16(g.qty));
        }
        // The real check value goes behind the lengths only; the other arrays of the group form
        // get 0 in that place.
        fillArray(b->StockGrLth, sl, StockCheckValue, StockGroupLimit);
        fillArray(b->StockGrCst, sc, 0, StockGroupLimit);
        fillArray(b->StockGrQty, sq, 0, StockGroupLimit);
        fillArray(b->PartGrLth, pl, PartCheckValue, PartGroupLimit);
        fillArray(b->PartGrMrkID, pm, 0, PartGroupLimit);
        fillArray(b->PartGrQty, pq, 0, PartGroupLimit);
        const double start = MonotonicMs();
        engine->OptimizeGroups(*b);
        ms = MonotonicMs() - start;
        results(*b, *b);
        writeArrays(out, {b->StockItemGroup, b->PartItemGroup, true, b->PartItemStock, b->StockItemLayout,
                          b->StockItemVariant, b->StockItemPieces, b->StockItemWaste});
    } else {
        // One element per physical item; the groups are the file's lines.
        auto b = std::make_unique<ItemExchangeBlock>();
        static_cast<EngineArgs&>(*b) = args;
        std::vector<int32_t> sl, sc, pl, pm;
        // Maps each physical item to its group, counted from 1, since the item form has no groups
        // of its own to return. Stock quantities 2 and 1 give 1, 1, 2; a group with quantity 0
        // adds no item.
        ItemInt16 stockGroup{}, partGroup{};
        for (std::size_t g = 0; g < in.stock.size(); ++g)
            for (int32_t q = 0; q < in.stock[g].qty; ++q) {
                sl.push_back(in.stock[g].length);
                sc.push_back(in.stock[g].costOrMark);
                // The vectors keep growing past ItemLimit so that fillArray passes on a count that
                // shows the excess, while the group array has to stop at its room. The size is
                // read after push_back, which makes it the index counted from 1.
                if (sl.size() <= ItemLimit)
                    stockGroup[sl.size()] = static_cast<int16_t>(g + 1);
            }
        for (std::size_t g = 0; g < in.pieces.size(); ++g)
            for (int32_t q = 0; q < in.pieces[g].qty; ++q) {
                pl.push_back(in.pieces[g].length);
                pm.push_back(in.pieces[g].costOrMark);
                if (pl.size() <= ItemLimit)
                    partGroup[pl.size()] = static_cast<int16_t>(g + 1);
            }
        // Here the count is capped at ItemLimit, because it has to match the entries really
        // stored; fillArray lets a larger count through.
        stockGroup[0] = clamp16(std::min<int64_t>(static_cast<int64_t>(sl.size()), ItemLimit));
        partGroup[0] = clamp16(std::min<int64_t>(static_cast<int64_t>(pl.size()), ItemLimit));
        fillArray(b->StockLength, sl, StockCheckValue, ItemLimit);
        fillArray(b->StockCost, sc, 0, ItemLimit);
        fillArray(b->PartLength, pl, PartCheckValue, ItemLimit);
        fillArray(b->PartMarkID, pm, 0, ItemLimit);
        const double start = MonotonicMs();
        engine->OptimizeItems(*b);
        ms = MonotonicMs() - start;
        results(*b, *b);
        writeArrays(out, {stockGroup, partGroup, false, b->PartItemStock, b->StockItemLayout,
                          b->StockItemVariant, b->StockItemPieces, b->StockItemWaste});
    }
    // The JSON is gathered in a string stream and written in one go, after the engine has
    // returned.
    std::cout << out.str() << "\n";
    return 0;
}
