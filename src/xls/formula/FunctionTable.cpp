/*
 * Keeps the worksheet functions as constant tables and builds the lookups by name and by number
 * from them. A function's default argument class follows from the table its row stands in, and a
 * separate list of exceptions overrides classes by function number. Functions that only files hold
 * go into the number index but not the name map, which is how the parser's lookup misses them
 * while the others still find them. The number index points at entries owned by the two other
 * maps, so entries must not be removed or the table copied. After construction the lookups only
 * read.
 */
#include "xls/formula/FunctionTable.h"

namespace {

constexpr std::int32_t v = -1; // variable argument count

// One function as listed below. The row does not say its argument class; moving it to another
// table changes the class of its arguments.
struct Row {
    std::int32_t number;
    const char* name;
    std::int32_t argCount;
};

// Functions whose arguments default to the value class.
constexpr Row valueRows[] = {
    {1, "IF", v},
    {2, "ISNA", 1},
    {3, "ISERROR", 1},
    {13, "DOLLAR", v},
    {14, "FIXED", v},
    {15, "SIN", 1},
    {16, "COS", 1},
    {17, "TAN", 1},
    {18, "ATAN", 1},
    {19, "PI", 0},
    {20, "SQRT", 1},
    {21, "EXP", 1},
    {22, "LN", 1},
    {23, "LOG10", 1},
    {24, "ABS", 1},
    {25, "INT", 1},
    {26, "SIGN", 1},
    {27, "ROUND", 2},
    {30, "REPT", 2},
    {31, "MID", 3},
    {32, "LEN", 1},
    {33, "VALUE", 1},
    {34, "TRUE", 0},
    {35, "FALSE", 0},
    {36, "AND", v},
    {37, "OR", v},
    {38, "NOT", 1},
    {39, "MOD", 2},
    {48, "TEXT", 2},
    {56, "PV", v},
    {57, "FV", v},
    {58, "NPER", v},
    {59, "PMT", v},
    {60, "RATE", v},
    {63, "RAND", 0},
    {65, "DATE", 3},
    {66, "TIME", 3},
    {67, "DAY", 1},
    {68, "MONTH", 1},
    {69, "YEAR", 1},
    {70, "WEEKDAY", v},
    {71, "HOUR", 1},
    {72, "MINUTE", 1},
    {73, "SECOND", 1},
    {74, "NOW", 0},
    {78, "OFFSET", v},
    {82, "SEARCH", v},
    {83, "TRANSPOSE", 1},
    {86, "TYPE", 1},
    {97, "ATAN2", 2},
    {98, "ASIN", 1},
    {99, "ACOS", 1},
    {109, "LOG", v},
    {111, "CHAR", 1},
    {112, "LOWER", 1},
    {113, "UPPER", 1},
    {114, "PROPER", 1},
    {115, "LEFT", v},
    {116, "RIGHT", v},
    {117, "EXACT", 2},
    {118, "TRIM", 1},
    {119, "REPLACE", 4},
    {120, "SUBSTITUTE", v},
    {121, "CODE", 1},
    {124, "FIND", v},
    {126, "ISERR", 1},
    {127, "ISTEXT", 1},
    {128, "ISNUMBER", 1},
    {129, "ISBLANK", 1},
    {140, "DATEVALUE", 1},
    {141, "TIMEVALUE", 1},
    {142, "SLN", 3},
    {143, "SYD", 4},
    {144, "DDB", v},
    {148, "INDIRECT", v},
    {150, "CALL", v},
    {162, "CLEAN", 1},
    {167, "IPMT", v},
    {168, "PPMT", v},
    {184, "FACT", 1},
    {190, "ISNONTEXT", 1},
    {197, "TRUNC", v},
    {198, "ISLOGICAL", 1},
    {212, "ROUNDUP", 2},
    {213, "ROUNDDOWN", 2},
    {219, "ADDRESS", v},
    {220, "DAYS360", v},
    {221, "TODAY", 0},
    {222, "VDB", v},
    {229, "SINH", 1},
    {230, "COSH", 1},
    {231, "TANH", 1},
    {232, "ASINH", 1},
    {233, "ACOSH", 1},
    {234, "ATANH", 1},
    {244, "INFO", 1},
    {247, "DB", v},
    {261, "ERROR.TYPE", 1},
    {267, "REGISTER.ID", v},
    {270, "BETADIST", v},
    {271, "GAMMALN", 1},
    {272, "BETAINV", v},
    {273, "BINOMDIST", 4},
    {274, "CHIDIST", 2},
    {275, "CHIINV", 2},
    {276, "COMBIN", 2},
    {277, "CONFIDENCE", 3},
    {278, "CRITBINOM", 3},
    {279, "EVEN", 1},
    {280, "EXPONDIST", 3},
    {281, "FDIST", 3},
    {282, "FINV", 3},
    {283, "FISHER", 1},
    {284, "FISHERINV", 1},
    {285, "FLOOR", 2},
    {286, "GAMMADIST", 4},
    {287, "GAMMAINV", 3},
    {288, "CEILING", 2},
    {289, "HYPGEOMDIST", 4},
    {290, "LOGNORMDIST", 3},
    {291, "LOGINV", 3},
    {292, "NEGBINOMDIST", 3},
    {293, "NORMDIST", 4},
    {294, "NORMSDIST", 1},
    {295, "NORMINV", 3},
    {296, "NORMSINV", 1},
    {297, "STANDARDIZE", 3},
    {298, "ODD", 1},
    {299, "PERMUT", 2},
    {300, "POISSON", 3},
    {301, "TDIST", 3},
    {302, "WEIBULL", 4},
    {332, "TINV", 2},
    {336, "CONCATENATE", v},
    {337, "POWER", 2},
    {342, "RADIANS", 1},
    {343, "DEGREES", 1},
    {354, "ROMAN", v},
    {359, "HYPERLINK", v},
    {360, "PHONETIC", v},
};

// Functions whose arguments default to the reference class.
constexpr Row referenceRows[] = {
    {0, "COUNT", v},        {4, "SUM", v},           {5, "AVERAGE", v},      {6, "MIN", v},
    {7, "MAX", v},          {8, "ROW", v},           {9, "COLUMN", v},       {10, "NA", 0},
    {11, "NPV", v},         {12, "STDEV", v},        {28, "LOOKUP", v},      {29, "INDEX", v},
    {40, "DCOUNT", 3},      {41, "DSUM", 3},         {42, "DAVERAGE", 3},    {43, "DMIN", 3},
    {44, "DMAX", 3},        {45, "DSTDEV", 3},       {46, "VAR", v},         {47, "DVAR", 3},
    {49, "LINEST", v},      {50, "TREND", v},        {51, "LOGEST", v},      {52, "GROWTH", v},
    {61, "MIRR", 3},        {62, "IRR", v},          {64, "MATCH", v},       {75, "AREAS", 1},
    {76, "ROWS", 1},        {77, "COLUMNS", 1},      {100, "CHOOSE", v},     {101, "HLOOKUP", v},
    {102, "VLOOKUP", v},    {105, "ISREF", 1},       {125, "CELL", v},       {130, "T", 1},
    {131, "N", 1},          {169, "COUNTA", v},      {183, "PRODUCT", v},    {189, "DPRODUCT", 3},
    {193, "STDEVP", v},     {194, "VARP", v},        {195, "DSTDEVP", 3},    {196, "DVARP", 3},
    {199, "DCOUNTA", 3},    {216, "RANK", v},        {227, "MEDIAN", v},     {235, "DGET", 3},
    {252, "FREQUENCY", 2},  {269, "AVEDEV", v},      {318, "DEVSQ", v},      {319, "GEOMEAN", v},
    {320, "HARMEAN", v},    {321, "SUMSQ", v},       {322, "KURT", v},       {323, "SKEW", v},
    {324, "ZTEST", v},      {325, "LARGE", 2},       {326, "SMALL", 2},      {327, "QUARTILE", 2},
    {328, "PERCENTILE", 2}, {329, "PERCENTRANK", v}, {331, "TRIMMEAN", 2},   {344, "SUBTOTAL", v},
    {345, "SUMIF", v},      {346, "COUNTIF", 2},     {347, "COUNTBLANK", 1}, {361, "AVERAGEA", v},
    {362, "MAXA", v},       {363, "MINA", v},        {364, "STDEVPA", v},    {365, "VARPA", v},
    {366, "STDEVA", v},     {367, "VARA", v},
};

// Functions whose arguments default to the array class.
constexpr Row arrayRows[] = {
    {163, "MDETERM", 1},   {164, "MINVERSE", 1}, {165, "MMULT", 2},    {228, "SUMPRODUCT", v},
    {303, "SUMXMY2", 2},   {304, "SUMX2MY2", 2}, {305, "SUMX2PY2", 2}, {306, "CHITEST", 2},
    {307, "CORREL", 2},    {308, "COVAR", 2},    {309, "FORECAST", 3}, {310, "FTEST", 2},
    {311, "INTERCEPT", 2}, {312, "PEARSON", 2},  {313, "RSQ", 2},      {314, "STEYX", 2},
    {315, "SLOPE", 2},     {316, "TTEST", 4},    {317, "PROB", v},     {330, "MODE", v},
};

// Argument classes and result classes that differ from the defaults above.
struct Special {
    std::int32_t number;
    // One digit per argument, with the values of the operand class enum: 0 reference, 1 value, 2
    // array. Arguments past the last digit get the default of the function's table. For IF, "100"
    // makes the condition a value and the two branches references, although its table defaults to
    // value. An empty string leaves the arguments at the default and changes only the result
    // class.
    const char* classes;
    // Has to be given even when only the arguments differ, because an entry here replaces both
    // settings.
    std::int32_t resultClass;
};
// Matched to the rows above by number alone, so renumbering a function there means changing it
// here too. A function not listed has a value result and the default class for its arguments.
constexpr Special specials[] = {
    {1, "100", classReference},   {11, "1", classValue},       {28, "100", classValue},
    {29, "0111", classReference}, {49, "0011", classArray},    {50, "0001", classArray},
    {51, "0011", classArray},     {52, "0001", classArray},    {61, "011", classValue},
    {62, "01", classValue},       {64, "100", classValue},     {78, "011111", classReference},
    {83, "", classArray},         {100, "10", classReference}, {101, "1011", classValue},
    {102, "1011", classValue},    {125, "10", classValue},     {148, "", classReference},
    {164, "", classArray},        {165, "", classArray},       {216, "101", classValue},
    {252, "", classArray},        {309, "122", classValue},    {316, "2211", classValue},
    {317, "2211", classValue},    {324, "011", classValue},    {325, "01", classValue},
    {326, "01", classValue},      {327, "01", classValue},     {328, "01", classValue},
    {329, "011", classValue},     {331, "01", classValue},     {344, "10", classValue},
    {345, "010", classValue},     {346, "010", classValue},
};

// Functions files hold that formula text cannot call.
constexpr Row fileOnlyRows[] = {
    {204, "USDOLLAR", v},
    {205, "FINDB", v},
    {206, "SEARCHB", v},
    {207, "REPLACEB", 4},
    {208, "LEFTB", v},
    {209, "RIGHTB", v},
    {210, "MIDB", 3},
    {211, "LENB", 1},
    {214, "ASC", 1},
    {215, "DBCS", 1},
    {350, "ISPMT", 4},
    {351, "DATEDIF", 3},
    {352, "DATESTRING", 1},
    {353, "NUMBERSTRING", 2},
    {358, "GETPIVOTDATA", v},
    {368, "BAHTTEXT", 1},
    {369, "THAIDAYOFWEEK", 1},
    {370, "THAIDIGIT", 1},
    {371, "THAIMONTHOFYEAR", 1},
    {372, "THAINUMSOUND", 1},
    {373, "THAINUMSTRING", 1},
    {374, "THAISTRINGLENGTH", 1},
    {375, "ISTHAIDIGIT", 1},
    {376, "ROUNDBAHTDOWN", 1},
    {377, "ROUNDBAHTUP", 1},
    {378, "THAIYEAR", 1},
    {379, "RTD", v},
};

// Copies each byte into one UTF-16 unit, which is right only for ASCII; names added to the tables
// must keep to that.
std::u16string widen(const char* s)
{
    std::u16string out;
    for (; *s; ++s)
        out += static_cast<char16_t>(*s);
    return out;
}

} // namespace

// Works without the locale, so a lookup gives the same result on every system. In ASCII the
// lower-case letters stand 32 above the upper-case ones: "Sum1" becomes "SUM1", while "é" stays as
// it is.
std::u16string FormulaUpper(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    return out;
}

const THashFunc& THashFunc::Shared()
{
    // Built on the first call and kept until the program ends. The language makes this
    // initialization happen once even when several threads arrive together, and the const result
    // offers lookups only.
    static const THashFunc table;
    return table;
}

// Fills the maps from the constant tables. The name map and the file-only map own the entries, and
// the number index receives a pointer to each.
THashFunc::THashFunc()
{
    auto addAll = [this](const auto& rows, std::int32_t defaultClass) {
        for (const Row& r : rows) {
            // These two hold for a function without an exception: a value result and no classes of
            // its own, so ArgClass falls back to the default.
            std::int32_t resultClass = classValue;
            const char* classes = "";
            // A plain search for each row is enough, since it runs only while a table is built. It
            // does not stop at a match, so of two exceptions with the same number the later one
            // would count.
            for (const Special& s : specials) {
                if (s.number == r.number) {
                    resultClass = s.resultClass;
                    classes = s.classes;
                }
            }
            AddFunc(r.name, r.number, defaultClass, r.argCount, resultClass, classes);
        }
    };
    // The second argument is what ArgClass returns for an argument without a digit. Numbers must
    // be unique across the tables, because a later row with the same number would take over its
    // place in the index.
    addAll(valueRows, classValue);
    addAll(referenceRows, classReference);
    addAll(arrayRows, classArray);
    // These bypass AddFunc so that they stay out of byName_: FindByName does not find them and
    // Count does not include them. Exceptions are not applied, and the classes keep the value
    // defaults of the entry.
    for (const Row& r : fileOnlyRows) {
        // Creates the entry in place. The reference stays good while further rows are added,
        // because an unordered_map does not move its elements when it grows.
        THashFuncEntry& e = fileOnly_[r.number];
        e.name = widen(r.name);
        e.number = r.number;
        e.argCount = r.argCount;
        // Makes GetName and GetArgCount treat the function as unknown, while FindByNumber and
        // CallName still give it.
        e.fileOnly = true;
        byNumber_[r.number] = &e;
    }
}

// Stores one text-callable function under its name and indexes it by number. The name must be
// given in upper case, as FindByName upper-cases what it looks for and would otherwise miss it.
void THashFunc::AddFunc(const char* name, std::int32_t number, std::int32_t defaultClass,
                        std::int32_t argCount, std::int32_t resultClass, const char* classes)
{
    THashFuncEntry e;
    e.name = widen(name);
    e.number = number;
    e.argCount = argCount;
    e.resultClass = resultClass;
    e.defaultClass = defaultClass;
    e.classes = classes;
    // Takes the address of the element in the map, not of the local entry, which is gone after the
    // call. Rehashing while later functions are added leaves that address valid.
    THashFuncEntry& added = byName_[e.name];
    added = std::move(e);
    byNumber_[number] = &added;
}

// Case does not matter for ASCII letters: "sum" and "Sum" both find SUM. The pointer belongs to
// the table and lives as long as it does.
const THashFuncEntry* THashFunc::FindByName(std::u16string_view name) const
{
    auto it = byName_.find(FormulaUpper(name));
    return it == byName_.end() ? nullptr : &it->second;
}

// Uses find, as operator[] would add an empty entry for an unknown number and is not available on
// a const map.
const THashFuncEntry* THashFunc::FindByNumber(std::int32_t number) const
{
    auto it = byNumber_.find(number);
    return it == byNumber_.end() ? nullptr : it->second;
}

// Never empty, so a call can be written whatever its number: 4 gives "SUM", 351 gives "DATEDIF",
// and an unlisted 9999 gives "_FUNCTION9999".
std::u16string THashFunc::CallName(std::int32_t number) const
{
    const THashFuncEntry* e = FindByNumber(number);
    if (e)
        return e->name;
    std::u16string digits;
    for (const char c : std::to_string(number))
        digits += static_cast<char16_t>(c);
    return u"_FUNCTION" + digits;
}

// Unlike CallName this hides the file-only functions: 351 gives an empty text here.
std::u16string THashFunc::GetName(std::int32_t number) const
{
    const THashFuncEntry* e = FindByNumber(number);
    return e && !e->fileOnly ? e->name : std::u16string();
}

std::int32_t THashFunc::GetArgCount(std::int32_t number) const
{
    const THashFuncEntry* e = FindByNumber(number);
    // The -2 keeps an unknown or file-only function apart from one with a variable argument count,
    // which is -1. Callers have to test for both before using the result as a count.
    return e && !e->fileOnly ? e->argCount : -2;
}
