// The benchmark driver: it reads both problem forms, passes the values unchecked and reports
// the engine's own codes as JSON that an independent parser accepts.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Each test runs the cutbench executable through the shell, captures its standard output and exit
// code, and checks the JSON text it printed. Single integers are picked straight out of the text
// with field, while arrays and relations between values go through a Python process that parses
// the whole output. Two kinds of failure are kept apart: an input the engine refuses still exits
// with 0 and carries its code in ErrorNumb, while a command line or file the driver cannot use
// exits with 2.
struct ToolRun {
    // Stays -1 when the process could not be started, a value that no test expects.
    int exitCode = -1;
    std::string out;
};

ToolRun cutbench(const std::string& args)
{
    const auto exe = testsupport::binaryDir() / "bench" / "cutbench";
    // The shell splits args at its spaces, so one string can carry several options and the file.
    // Standard error is dropped, which leaves only standard output in the captured text.
    const std::string cmd = exe.string() + " " + args + " 2>/dev/null";
    ToolRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf;
    // Reads until the pipe is at its end, before pclose waits for the child. Without this a child
    // with much output could block on a full pipe or be cut off. Appending by length copes with a
    // final block shorter than the buffer.
    for (std::size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;)
        r.out.append(buf.data(), n);
    const int status = pclose(p);
    // WEXITSTATUS means something only after a normal exit, so an end by signal becomes -1 and
    // cannot pass for a real exit code.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string fixture(const std::string& name)
{
    return (testsupport::sourceDir() / "tests" / "data" / "engine" / name).string();
}

// The integer after "key": in the JSON text.
long long field(const std::string& json, const std::string& key)
{
    // The quotes and the colon belong to the search text, so a key matches only as a whole:
    // "ResCost" is not found inside a longer name. The first match in the text wins.
    const auto at = json.find("\"" + key + "\":");
    // A missing key answers a marker instead of throwing. Tests use it both ways: to show that a
    // key is present and to show that no ErrorNumb was printed.
    if (at == std::string::npos)
        return -999999;
    // Skips the key plus two quotes and a colon, so 5 characters for ms. stoll stops at the first
    // character that is not part of an integer, so a fraction such as 0.93 reads as 0; it throws
    // if no number follows.
    return std::stoll(json.substr(at + key.size() + 3));
}

// Python runs a script with the path of the JSON text as its argument and answers what it prints.
std::string pythonRun(const std::string& json, const std::filesystem::path& script)
{
    // Lives until the function returns, so the JSON file is still there while Python reads it.
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "out.json", json);
    const std::string cmd = "/usr/bin/python3 " + script.string() + " " + (dir / "out.json").string();
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 512> buf;
    for (std::size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;)
        out.append(buf.data(), n);
    pclose(p);
    // Python's print ends with a line break; removing it lets the tests compare with plain
    // literals.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Python's json module parses the output and answers one expression over it.
std::string pythonEval(const std::string& json, const std::string& expr)
{
    testsupport::TempDir dir;
    // The inner parentheses make several comma-separated expressions one tuple, so "1, 2" prints
    // as (1, 2) and not as 1 2. A single expression prints as itself.
    testsupport::writeFile(dir / "eval.py",
                           "import json, sys\nd = json.load(open(sys.argv[1]))\nprint((" + expr + "))\n");
    return pythonRun(json, dir / "eval.py");
}

} // namespace

TEST(CutbenchTest, AnswersTheEngineCodes)
{
    struct Case {
        const char* args;
        int errorNumb;
    };
    // Neighbouring rows pin down the limits: time 55555 is accepted and 55556 is not, and bundle 7
    // passes where 9 is refused. The same file can give another code under --items, as
    // TooManyPieceItems does with 16 and 2. Options appear both as "--time 55555" and
    // "--time=55556".
    const Case cases[] = {
        {"BpplibSmall.txt", 0},
        {"BpplibLf.txt", 0},
        {"StocksAndPieces.txt", 0},
        {"--items StocksAndPieces.txt", 0},
        {"NoStockQuantity.txt", 11},
        {"NegativeStockQuantity.txt", 9},
        {"NegativeStockCost.txt", 7},
        {"ZeroPieceLength.txt", 6},
        {"PiecesLongerThanStock.txt", 21},
        {"TooManyPieceItems.txt", 16},
        {"--items TooManyPieceItems.txt", 2},
        {"NoStockLines.txt", 1},
        {"StockLengthSumAboveLimit.txt", 17},
        {"--intensity 11 StocksAndPieces.txt", 25},
        {"--itermult 0 StocksAndPieces.txt", 25},
        {"--time 55555 StocksAndPieces.txt", 0},
        {"--time=55556 StocksAndPieces.txt", 25},
        {"--runmsg -2 StocksAndPieces.txt", 25},
        {"--bundle 9 StocksAndPieces.txt", 23},
        {"--bundle 7 StocksAndPieces.txt", 0},
        {"--trim 4801 --kerf 0 StocksAndPieces.txt", 0},
        {"--trim 5551 StocksAndPieces.txt", 21},
    };
    for (const auto& c : cases) {
        std::string args = c.args;
        // The file name is whatever follows the last space. "--trim 5551 StocksAndPieces.txt"
        // splits into "--trim 5551 " and the name, which is then replaced by its full fixture
        // path. Names in the table must therefore contain no space.
        const auto space = args.rfind(' ');
        const std::string file = space == std::string::npos ? args : args.substr(space + 1);
        args = (space == std::string::npos ? "" : args.substr(0, space + 1)) + fixture(file);
        const ToolRun r = cutbench(args);
        EXPECT_EQ(r.exitCode, 0) << c.args;
        EXPECT_EQ(field(r.out, "ErrorNumb"), c.errorNumb) << c.args;
    }
}

TEST(CutbenchTest, OutputIsJsonWithFramedArrays)
{
    const ToolRun r = cutbench(fixture("StocksAndPieces.txt"));
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(pythonEval(r.out, "d['ErrorNumb'], d['SearchEvaluations'] > 0, len(d['StockItemGroup']), "
                                "len(d['PartItemGroup']), len(d['StockItemWaste'])"),
              "(0, True, 15, 19, 15)");
    // Every piece is cut from a stock item.
    EXPECT_EQ(pythonEval(r.out, "d['ResPiecesCut'] + d['ResLastPieces'], min(d['PartItemStock'])"),
              "(19, 1)");
    // The set folds equal values together, so a list with one number proves that all seven checks
    // entries agree.
    EXPECT_EQ(pythonEval(r.out, "sorted(set(d['checks'].values())), sorted(d['checks'])"),
              "([1332], ['PartItemGroup', 'PartItemStock', 'StockItemGroup', 'StockItemLayout', "
              "'StockItemPieces', 'StockItemVariant', 'StockItemWaste'])");
    // Piece groups in file order; stock items group by group.
    EXPECT_EQ(pythonEval(r.out, "d['PartItemGroup']"),
              "[1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4, 4, 4, 4, 4, 4]");
    // Python counts from 0, so this slice is the tenth and eleventh stock item: group 1 ends with
    // the tenth.
    EXPECT_EQ(pythonEval(r.out, "d['StockItemGroup'][9:11]"), "[1, 2]");
    for (const char* key :
         {"ResCriterion", "ResUtilization", "ResStocksUsed", "ResPiecesCut", "ResStockLength", "ResWaste",
          "ResCost", "ResLastStock", "ResLastPieces", "ResLastLength", "ResLastWaste", "ResLastCost",
          "ResLayRows", "ResLayouts", "ResCuts", "ms"})
        EXPECT_NE(field(r.out, key), -999999) << key;

    // The BPPLIB form: one stock group as long as the capacity, one item per piece.
    const ToolRun b = cutbench(fixture("BpplibSmall.txt"));
    // The file's nine pieces give nine stock items, enough for one piece on each.
    EXPECT_EQ(pythonEval(b.out, "len(d['StockItemGroup']), d['PartItemGroup']"),
              "(9, [1, 1, 1, 1, 1, 2, 2, 3, 3])");
}

TEST(CutbenchTest, RangeFormScansTheStockSizes)
{
    // Stock lines are ignored; the final run's size and cost come with the usual figures.
    const ToolRun r = cutbench("--intensity 2 --range 6000,3000,500 --range-cost 600,300,50 " +
                               fixture("StocksAndPieces.txt"));
    ASSERT_EQ(r.exitCode, 0);
    // Python's range leaves out its end, hence 6001 to admit 6000. Length and cost step together,
    // 500 with 50 from 6000 with 600, so every size keeps a ratio of 10: 4500 would cost 450.
    EXPECT_EQ(pythonEval(r.out, "d['ErrorNumb'], d['RangeStockLength'] in range(3000, 6001, 500), "
                                "d['RangeStockCost'] * 10 == d['RangeStockLength'], "
                                "d['ResPiecesCut'] + d['ResLastPieces'] == len(d['PartItemGroup'])"),
              "(0, True, True, True)");
    // The same range without costs, in the spelling with an equals sign: both cost figures must
    // then be 0.
    const ToolRun plain = cutbench("--intensity 2 --range=6000,3000,500 " + fixture("StocksAndPieces.txt"));
    EXPECT_EQ(pythonEval(plain.out, "d['ErrorNumb'], d['RangeStockCost'], d['ResCost']"), "(0, 0, 0)");

    struct Case {
        const char* args;
        int exitCode;
        int errorNumb;
    };
    // The first four rows reach the engine and bring back its codes; in the fourth, the costs make
    // (600-500)/50 = 2 steps against (6000-3000)/500 = 6 for the lengths. The last two, a range
    // with two numbers and a range together with --items, are refused by the driver, so there is
    // no ErrorNumb to read.
    const Case cases[] = {
        {"--range 6000,3000,0", 0, 51},
        {"--range 6000,6000,100", 0, 51},
        {"--range 6000,3000,500 --range-cost 600,300,0", 0, 52},
        {"--range 6000,3000,500 --range-cost 600,500,50", 0, 53},
        {"--range 6000,3000", 2, -999999},
        {"--range 6000,3000,500 --items", 2, -999999},
    };
    for (const auto& c : cases) {
        const ToolRun bad = cutbench(std::string(c.args) + " " + fixture("StocksAndPieces.txt"));
        EXPECT_EQ(bad.exitCode, c.exitCode) << c.args;
        EXPECT_EQ(field(bad.out, "ErrorNumb"), c.errorNumb) << c.args;
    }
}

TEST(CutbenchTest, UnreadableFilesExitWithTwo)
{
    EXPECT_EQ(cutbench(fixture("NoSuchFile.txt")).exitCode, 2);
    EXPECT_EQ(cutbench(fixture("MalformedQuantity.txt")).exitCode, 2);
    EXPECT_EQ(cutbench("").exitCode, 2);
}

TEST(CutbenchTest, HelpPrintsTheUsageAndExitsWithZero)
{
    // The last two literals join into "--help NoSuchFile.txt", which shows that help is answered
    // without needing the file.
    for (const char* args : {"--help", "--intensity 3 --help",
                             "--help "
                             "NoSuchFile.txt"}) {
        const ToolRun r = cutbench(args);
        EXPECT_EQ(r.exitCode, 0) << args;
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix.
        EXPECT_EQ(r.out.rfind("usage: cutbench [--items] [--OPTION VALUE ...] FILE\n", 0), 0u) << r.out;
        for (const char* option : {"--range MAX,MIN,INC", "--intensity", "--maxpieces", "--errormsgs"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
    // An unknown option still answers with the usage on standard error and exit code 2.
    EXPECT_EQ(cutbench("--helpme " + fixture("StocksAndPieces.txt")).exitCode, 2);
}

TEST(CutbenchTest, EveryLayoutNumberStandsForOneContent)
{
    // Two bars of this task carry different pieces under equal layout signatures; the check
    // script groups the bars by their pieces independently of the engine.
    const auto script = testsupport::sourceDir() / "tests" / "engine" / "layouts_check.py";
    for (const char* cost : {"0", "1"}) {
        const ToolRun r = cutbench(std::string("--intensity 10 --cost ") + cost + " " +
                                   fixture("LayoutSignatureCollision.txt"));
        ASSERT_EQ(r.exitCode, 0) << cost;
        EXPECT_EQ(field(r.out, "ErrorNumb"), 0) << cost;
        EXPECT_EQ(pythonRun(r.out, script), "(0, 0, True, True)") << "--cost " << cost;
    }
}

TEST(CutbenchTest, SameInputGivesTheSameOutputApartFromTheTime)
{
    // Cuts from the ms key up to, but not including, the next comma. If the key or a comma after
    // it is not found, the text comes back unchanged.
    auto withoutTime = [](std::string s) {
        const auto at = s.find("\"ms\":");
        const auto end = s.find(',', at);
        if (at != std::string::npos && end != std::string::npos)
            s.erase(at, end - at);
        return s;
    };
    const ToolRun a = cutbench("--intensity 3 --kerf 2 " + fixture("StocksAndPieces.txt"));
    const ToolRun b = cutbench("--intensity 3 --kerf 2 " + fixture("StocksAndPieces.txt"));
    ASSERT_EQ(a.exitCode, 0);
    // Makes sure there was a time to remove; otherwise the comparison below would not show that
    // the time is the only difference.
    EXPECT_NE(a.out.find("\"ms\":"), std::string::npos);
    EXPECT_EQ(withoutTime(a.out), withoutTime(b.out));
}
