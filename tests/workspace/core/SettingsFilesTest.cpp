#include "workspace/core/SettingsFiles.h"
#include "workspace/core/NumberText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string Join(const std::vector<std::string>& lines, std::size_t count = std::string::npos)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < count; ++i)
        text += lines[i] + "\r\n";
    return text;
}

// The default "stvrn.ini" with one line (1-based) replaced.
std::string IniWithLine(int line, const std::string& replacement)
{
    IniSettings defaults;
    auto lines = Lines(IniSettingsText(defaults));
    lines[std::size_t(line - 1)] = replacement;
    return Join(lines);
}

NumberFormat SizeFormat(int sizeAccuracy)
{
    NumberFormat nf;
    nf.sizeAccuracy = sizeAccuracy;
    nf.update();
    return nf;
}

} // namespace

TEST(SettingsFiles, DefaultIniFileHasItsFortyFourLines)
{
    IniSettings ini;
    ini.SampleFileName = "junk";
    DefaultIniSet(ini);
    const auto lines = Lines(IniSettingsText(ini));
    ASSERT_EQ(lines.size(), 44u);
    EXPECT_EQ(lines[0], "tasks/task0.tsk");
    EXPECT_EQ(lines[2], "samples/samples0.spl");
    EXPECT_EQ(lines[3], "0    Keep Current Settings (Auto! Do not edit!)");
    EXPECT_EQ(lines[7], "2    Size Decim/Fract Accuracy (Auto! Do not edit!)");
    EXPECT_EQ(lines[13], "20   Iteration Multiplier (20; 1..99, see F1 Help)");
    EXPECT_EQ(lines[23], "5    Max.Stacking Bins (Auto! Do not edit!)");
    EXPECT_EQ(lines[29], "0    Auto Run/Close (0..? - Custom switch)");
    EXPECT_EQ(lines[30], "export/tempo.lay");
    EXPECT_EQ(lines[31], "import/tempo.imp");
    EXPECT_EQ(lines[32], "0    Do not reset LayNo by SeqNo = 1,2,3 (0; 0/1, see F1 Help)");
    EXPECT_EQ(lines[43], "0    Reserved");
}

TEST(SettingsFiles, IniValuesSurviveWritingAndReading)
{
    IniSettings ini;
    ini.TaskFileName = "tasks/frame 12.tsk";
    ini.StockFileName = "material/alu.stc";
    ini.SampleFileName = "samples/doors.spl";
    ini.ExportFileName = "export/frame.xls";
    ini.ImportFileName = "import/list.csv";
    ini.KeepCurrentSettings = true;
    ini.ImageAutoOpen = true;
    ini.LayoutViewFormat = 13;
    ini.LayoutShowFormat = 3;
    ini.Format.SizeAccuracy = -8;
    ini.Format.CostAccuracy = 3;
    ini.Format.FeetFormat = false;
    ini.Format.FullFractionFormat = false;
    ini.Format.MarkLengthQuads = 4;
    ini.Format.ImportSeparatorCode = 9;
    ini.IterationMultiplier = 99;
    ini.ShowPrompts = false;
    ini.PlaySounds = false;
    ini.LayoutsByMark = 1;
    ini.Format.ImportHeaderLine = 0;
    ini.AutoExportMode = 20;
    ini.Format.PieceColumnOrder = 5;
    ini.Format.StockColumnOrder = 3;
    ini.SavedFontSizeCorrection = -9;
    ini.Format.CostColumnOn = true;
    ini.MaxStackingBins = 33;
    ini.IgnorePieceQty = 200;
    ini.LabelLeftMarginInc = -1;
    ini.LabelTopMarginInc = -2;
    ini.LabelFontSizeDec = 9;
    ini.LayoutImageFormat = 2;
    ini.KeepLayNoOnSeq = true;

    IniSettings back;
    EXPECT_EQ(ReadIniSettings(IniSettingsText(ini), back), 0);
    EXPECT_EQ(back, ini);
}

TEST(SettingsFiles, IniLinesAreCheckedAndCorrected)
{
    struct Case {
        int line;
        std::string text;
        bool error;
        std::function<bool(const IniSettings&)> check;
    };
    const Case cases[] = {
        {14, "150   Iteration Multiplier", false, [](auto& s) { return s.IterationMultiplier == 99; }},
        {14, "0   Iteration Multiplier", true, nullptr},
        {14, "556", true, nullptr},
        {13, "7   Import column separators", false,
         [](auto& s) { return s.Format.ImportSeparatorCode == 9; }},
        {13, "0   Import column separators", false,
         [](auto& s) { return s.Format.ImportSeparatorCode == 3; }},
        {13, "10", true, nullptr},
        {24, "1    Max.Stacking Bins", false, [](auto& s) { return s.MaxStackingBins == 5; }},
        {24, "34", true, nullptr},
        {25, "150    Ignore Piece Qty", false, [](auto& s) { return s.IgnorePieceQty == 150; }},
        {12, "0", false, [](auto& s) { return s.Format.MarkLengthQuads == 1; }},
        {12, "5", true, nullptr},
        {30, "1    Auto Run/Close", false, [](auto& s) { return s.AutoRunClose == 0; }},
        {30, "2", true, nullptr},
        {8, "-8", false, [](auto& s) { return s.Format.SizeAccuracy == -8; }},
        {8, "-9", true, nullptr},
        {8, "7", true, nullptr},
        {8, "2.0", true, nullptr},
        {4, "x    Keep Current Settings", true, nullptr},
        {4, "2", true, nullptr},
        {22, "-9", false, [](auto& s) { return s.SavedFontSizeCorrection == -9; }},
        {31, "0    Reserved", false, [](auto& s) { return s.ExportFileName == "export/tempo.lay"; }},
        {32, "0    Reserved", false, [](auto& s) { return s.ImportFileName == "import/tempo.imp"; }},
        {31, "export\\jobs\\a.lay", false, [](auto& s) { return s.ExportFileName == "export/jobs/a.lay"; }},
        {1, "tasks\\old\\t1.tsk", false, [](auto& s) { return s.TaskFileName == "tasks/old/t1.tsk"; }},
        {34, "1    Reserved", true, nullptr},
        {44, "-1    Reserved", true, nullptr},
    };
    for (const auto& c : cases) {
        IniSettings ini;
        const int errors = ReadIniSettings(IniWithLine(c.line, c.text), ini);
        EXPECT_EQ(errors != 0, c.error) << "line " << c.line << ": " << c.text;
        if (c.check) {
            EXPECT_TRUE(c.check(ini)) << "line " << c.line << ": " << c.text;
        }
    }
}

TEST(SettingsFiles, ShortIniFiles)
{
    const auto lines = Lines(IniSettingsText(IniSettings{}));
    IniSettings ini;
    // The reserved lines read 0 at the end of the file.
    EXPECT_EQ(ReadIniSettings(Join(lines, 33), ini), 0);
    // The iteration multiplier reads 0.
    EXPECT_NE(ReadIniSettings(Join(lines, 13), ini), 0);
    EXPECT_NE(ReadIniSettings("", ini), 0);
    // Lines that end with a line feed alone are read too.
    std::string unix;
    for (const auto& line : lines)
        unix += line + "\n";
    EXPECT_EQ(ReadIniSettings(unix, ini), 0);
    EXPECT_EQ(ini, IniSettings{});
}

TEST(SettingsFiles, ImportFormatFollowsItsCodes)
{
    struct Case {
        int separatorCode, order;
        std::string separators;
        int csv;
        std::array<int, 3> columns;
    } cases[] = {
        {1, 0, "  ", 0, {1, 2, 3}},  {2, 1, "\t\t", 0, {1, 3, 2}}, {3, 2, " \t", 0, {2, 1, 3}},
        {0, 3, " \t", 0, {3, 1, 2}}, {4, 4, ",,", 1, {2, 3, 1}},   {5, 5, ";;", 1, {3, 2, 1}},
        {9, 6, ",;", 1, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        FormatSettings f;
        f.ImportSeparatorCode = c.separatorCode;
        f.PieceColumnOrder = c.order;
        f.StockColumnOrder = c.order;
        const ImportFormat imp = ApplyImportFormat(f);
        EXPECT_EQ(imp.ImportSeparators, c.separators) << c.separatorCode;
        EXPECT_EQ(imp.ImportCsvMode, c.csv) << c.separatorCode;
        EXPECT_EQ(imp.PieceImportColumns, c.columns) << c.order;
        EXPECT_EQ(imp.StockImportColumns, c.columns) << c.order;
    }
}

TEST(SettingsFiles, OptFileWithTaskKeepsTitleCommentAndLists)
{
    OptimizerSettings opt;
    opt.CostCheck = true;
    opt.LastCheck = false;
    opt.PowerTrack = 10;
    opt.LayMinTrack = 3;
    opt.LthMinTrack = -5;
    opt.TypeUpDn = 10;
    opt.KindUpDn = 100;
    opt.PieceUpDn = 7;
    opt.BundleUpDn = 50;
    opt.ReusEdit = "1500";
    opt.ReusabUpDn = 98;
    opt.BBEdit = "3.5";
    opt.BWEdit = "12.25";
    opt.GripCheck = true;
    opt.RangeMode = true;
    OptTaskPart task;
    task.Title = "  Window frames ";
    task.Comment = "for <b>";
    task.StockLists = {"material/alu.stc", "material/steel.stc"};
    task.SampleLists = {"samples/doors.spl"};

    const std::string text = OptSettingsText(opt, &task);
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[0], "<STVN Task>Window frames");
    EXPECT_EQ(lines[1], "<Comments>for <b>");
    EXPECT_EQ(lines[4], "-5   Prefer Shorter/Longer Stocks Factor (-5..5)");
    EXPECT_EQ(lines[10], "3.5   Saw blade thickness (0..999999.99 for 2 dec)");
    EXPECT_EQ(lines[26], "0   Reserved");
    EXPECT_EQ(lines[27], "material/alu.stc");

    OptimizerSettings optBack;
    OptTaskPart taskBack;
    EXPECT_EQ(ReadOptSettings(text, true, SizeFormat(2), optBack, taskBack), 0);
    EXPECT_EQ(optBack, opt);
    // The title comes back with one leading blank, which writing trims again.
    EXPECT_EQ(taskBack.Title, " Window frames");
    EXPECT_EQ(taskBack.Comment, " for <b>");
    EXPECT_EQ(taskBack.StockLists, task.StockLists);
    EXPECT_EQ(taskBack.SampleLists, task.SampleLists);
    EXPECT_EQ(Lines(OptSettingsText(optBack, &taskBack))[0], "<STVN Task>Window frames");

    // Without a task the markers stand alone and no lists follow; reading ignores them.
    const auto bare = Lines(OptSettingsText(opt, nullptr));
    ASSERT_EQ(bare.size(), 27u);
    EXPECT_EQ(bare[0], "<STVN Task>");
    EXPECT_EQ(bare[1], "<Comments>");
    OptTaskPart untouched;
    untouched.Title = "kept";
    EXPECT_EQ(ReadOptSettings(text, false, SizeFormat(2), optBack, untouched), 0);
    EXPECT_EQ(untouched.Title, "kept");
    EXPECT_TRUE(untouched.StockLists.empty());
}

TEST(SettingsFiles, OptFileTitleMarkersAndListNames)
{
    const auto lines = Lines(OptSettingsText(OptimizerSettings{}, nullptr));
    std::vector<std::string> edited = lines;
    edited[0] = "<stvn task>Lower case";
    edited[1] = "No comment marker";
    edited.push_back("MATERIAL\\ALU.STC");
    edited.push_back("material/old.stc.bak");
    edited.push_back("samples/a.spl");
    edited.push_back("notes.txt");
    OptimizerSettings opt;
    OptTaskPart task;
    EXPECT_EQ(ReadOptSettings(Join(edited), true, SizeFormat(2), opt, task), 0);
    EXPECT_TRUE(task.TitleFound);
    EXPECT_EQ(task.Title, " Lower case");
    EXPECT_FALSE(task.CommentFound);
    EXPECT_EQ(task.StockLists, std::vector<std::string>{"MATERIAL/ALU.STC"});
    EXPECT_EQ(task.SampleLists, std::vector<std::string>{"samples/a.spl"});
}

TEST(SettingsFiles, OptFileLengthLines)
{
    auto withSawBlade = [](const std::string& line) {
        auto lines = Lines(OptSettingsText(OptimizerSettings{}, nullptr));
        lines[10] = line;
        return Join(lines);
    };
    struct Case {
        std::string line;
        int accuracy;
        bool error;
        std::string value;
    } cases[] = {
        {"12.5   Saw blade thickness (0..999999.99 for 2 dec)", 2, false, "12.5"},
        {"12.5   Saw blade thickness", 3, false, "12.5"},
        {"12.5\tSaw blade thickness", 2, false, "12.5"},
        {"  12.5   Saw blade thickness", 2, false, "12.5"},
        {"12.5   Saw blade thickness", -4, false, "1'-1/2\""},
        {"1/2   Saw blade thickness", 2, false, "0.5"},
        {"12.5", 2, true, "0"},
        {"", 2, true, "0"},
        {"-1   Saw blade thickness", 2, true, "0"},
        {"20000001   Saw blade thickness", 2, true, "0"},
        {"abc   Saw blade thickness", 2, true, "0"},
    };
    for (const auto& c : cases) {
        OptimizerSettings opt;
        OptTaskPart task;
        const int errors = ReadOptSettings(withSawBlade(c.line), false, SizeFormat(c.accuracy), opt, task);
        EXPECT_EQ(errors != 0, c.error) << c.line;
        if (!c.error) {
            EXPECT_EQ(opt.BBEdit, c.value) << c.line;
        }
    }
}

TEST(SettingsFiles, OptFileErrors)
{
    const auto lines = Lines(OptSettingsText(OptimizerSettings{}, nullptr));
    OptimizerSettings opt;
    OptTaskPart task;
    // Ends before its length lines: an empty length line has no separator.
    EXPECT_NE(ReadOptSettings(Join(lines, 9), true, SizeFormat(2), opt, task), 0);
    // Ends after its settings: the reserved lines read 0.
    EXPECT_EQ(ReadOptSettings(Join(lines, 17), true, SizeFormat(2), opt, task), 0);
    for (int line : {3, 5, 7, 16, 17, 18, 27}) {
        auto edited = lines;
        edited[std::size_t(line - 1)] = "99   out of range";
        EXPECT_NE(ReadOptSettings(Join(edited), false, SizeFormat(2), opt, task), 0) << line;
    }
}

TEST(SettingsFiles, FilesAreReplacedWhole)
{
    testsupport::TempDir dir;
    const std::string path = (dir / "stvrn.ini").string();
    ASSERT_TRUE(WriteFileAtomically(path, "first\r\n"));
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(path, "second\r\n"));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "second\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing else is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);

    // Whatever fails before the new file takes the name (a full disk, a crash) leaves the old file.
    EXPECT_FALSE(WriteFileAtomically(path, "third\r\n", [](const std::string& temp) {
        EXPECT_EQ(testsupport::readFile(temp), "third\r\n");
        return false;
    }));
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "second\r\n");

    // A file that cannot be written leaves the old one as it was, and no temporary file.
    EXPECT_FALSE(WriteFileAtomically((dir / "missing" / "stvrn.opt").string(), "x"));
    std::filesystem::create_directories(dir / "busy" / "inside");
    EXPECT_FALSE(WriteFileAtomically((dir / "busy").string(), "x"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "busy" / "inside"));
    entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2);
    if (::geteuid() != 0) {
        ::chmod(dir.path().c_str(), 0500);
        EXPECT_FALSE(WriteFileAtomically(path, "third\r\n"));
        ::chmod(dir.path().c_str(), 0700);
        ASSERT_TRUE(ReadWholeFile(path, bytes));
        EXPECT_EQ(bytes, "second\r\n");
    }
}

// A name held by a link replaces the file it names; one held by a pipe (or a device) is not replaced.
TEST(SettingsFiles, OnlyPlainFilesAreReplaced)
{
    testsupport::TempDir dir;
    const std::string target = (dir / "real.ini").string(), link = (dir / "stvrn.ini").string();
    testsupport::writeFile(target, "old\r\n");
    std::filesystem::create_symlink(target, link);
    ASSERT_TRUE(WriteFileAtomically(link, "new\r\n"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testsupport::readFile(target), "new\r\n");

    const std::string pipe = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(WriteFileAtomically(pipe, "x"));
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 3);
}
