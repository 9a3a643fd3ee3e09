// Charts, pictures, groups and notes of workbooks LibreOffice wrote, read and saved by the library,
// and saved again: LibreOffice shows what the originals show, gnumeric finds every font a chart
// names, and a save of a save writes the drawing, notes, charts and fonts of the first save.
#include "../ExternalTools.h"
#include "../formula/BiffWalk.h"
#include "TestSupport.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Workbook.h"

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;

namespace {

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

std::string Books()
{
    return "/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/read/drawing_books.py") + " ";
}

// Opened by the library and saved as BIFF8; false when either fails.
bool Resave(const fs::path& from, const fs::path& to)
{
    TXLSWorkbook book;
    return book.Open(from) == xlsOK && book.SaveAsType(to, xlsSaveBiff8) == xlsOK;
}

struct Saved {
    testsupport::TempDir dir;
    bool ready = false;
    std::string log;

    std::string Soffice(const std::string& args)
    {
        return Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
                     (dir / "profile").string() + " --headless " + args);
    }

    Saved()
    {
        if (!Have("soffice"))
            return;
        const fs::path png = testsupport::sourceDir() / "tests/data/xls/drawing/blue.png";
        for (const char* kind : {"chart-fonts", "charts", "group", "notes"})
            log += Shell(Books() + "fods " + kind + " " + Quote(png) + " " + Quote(dir / (kind + std::string(".fods"))));
        log += Soffice("--convert-to 'xls:MS Excel 97' chart-fonts.fods charts.fods group.fods notes.fods");
        log += Shell(Books() + "patch continue " + Quote(dir / "charts.xls") + " " + Quote(dir / "continued.xls"));
        log += Shell(Books() + "patch dg-version0 " + Quote(dir / "group.xls") + " " + Quote(dir / "version0.xls"));
        // the chart fonts through three saves, the others through two
        ready = Resave(dir / "chart-fonts.xls", dir / "fonts1.xls") && Resave(dir / "fonts1.xls", dir / "fonts2.xls") &&
                Resave(dir / "fonts2.xls", dir / "fonts3.xls") &&
                Resave(dir / "continued.xls", dir / "continued1.xls") &&
                Resave(dir / "group.xls", dir / "group1.xls") && Resave(dir / "group1.xls", dir / "group2.xls") &&
                Resave(dir / "version0.xls", dir / "version01.xls") &&
                Resave(dir / "notes.xls", dir / "notes1.xls") && Resave(dir / "notes1.xls", dir / "notes2.xls");
        log += Soffice("--convert-to ods --outdir ods continued.xls version0.xls fonts3.xls continued1.xls "
                       "group1.xls version01.xls");
    }

    // What LibreOffice shows of a file converted to ods.
    std::string Shapes(const std::string& name)
    {
        return Shell(Books() + "shapes " + Quote(dir / "ods" / (name + ".ods")));
    }
};

Saved& Files()
{
    static Saved saved;
    return saved;
}

#define NEED_BOOKS()                                                                                     \
    if (!Have("soffice"))                                                                                \
        GTEST_SKIP() << "LibreOffice is needed";                                                         \
    ASSERT_TRUE(Files().ready) << Files().log

// The records of the drawing layer, the notes, the fonts and every chart sub-stream, as text.
std::vector<std::string> DrawingRecords(const fs::path& file)
{
    const std::set<std::uint16_t> ids = {0x0031, 0x00EB, 0x00EC, 0x005D, 0x01B6, 0x001C};
    std::vector<std::string> out;
    bool chart = false;
    for (const WalkedRecord& r : WalkWorkbook(file)) {
        if (r.id == 0x0809)
            chart = r.u16(2) == 0x0020;
        if (chart || ids.count(r.id)) {
            std::string text = std::to_string(r.id) + ":";
            for (std::uint8_t b : r.data)
                text += " " + std::to_string(b);
            out.push_back(text);
        }
        if (r.id == 0x000A)
            chart = false;
    }
    return out;
}

std::size_t Count(const fs::path& file, std::uint16_t id)
{
    std::size_t n = 0;
    for (const WalkedRecord& r : WalkWorkbook(file))
        n += r.id == id;
    return n;
}

} // namespace

// A chart's title of 16 pt bold and axes of 7 and 9 pt keep their fonts through three saves: the
// seven fonts stay in the table, and gnumeric finds every font the chart names.
TEST(DrawingResaveInterop, ChartFontsSurviveSavesOfSaves)
{
    NEED_BOOKS();
    const Saved& f = Files();
    EXPECT_EQ(Count(f.dir / "chart-fonts.xls", 0x0031), 7u);
    for (const char* name : {"fonts1.xls", "fonts2.xls", "fonts3.xls"})
        EXPECT_EQ(Count(f.dir / name, 0x0031), 7u) << name;
    EXPECT_EQ(Files().Shapes("fonts3"), "sheet Data: 1 charts, 0 pictures, 0 groups, 0 notes\n"
                                         "chart: title 16pt bold, axis 7pt, axis 9pt\n");
    if (Have("ssconvert")) {
        const std::string messages =
            Shell("ssconvert " + Quote(f.dir / "fonts3.xls") + " " + Quote(f.dir / "fonts3.gnumeric"));
        EXPECT_EQ(messages.find("Invalid font index"), std::string::npos) << messages;
    }
}

// The shape container of a sheet's second chart in a CONTINUE record right after the first chart's
// EOF: LibreOffice shows both charts, and so it does in the save.
TEST(DrawingResaveInterop, DrawingContinuedAfterAChartKeepsTheNextChart)
{
    NEED_BOOKS();
    const std::string both = "sheet Data: 2 charts, 0 pictures, 0 groups, 0 notes\n"
                             "chart: axis 10pt, axis 10pt\n"
                             "chart: axis 10pt, axis 10pt\n";
    EXPECT_EQ(Files().Shapes("continued"), both);
    EXPECT_EQ(Files().Shapes("continued1"), both);
}

// A note, a group of two pictures spread over several records, a picture and a chart after it: the
// save keeps the note, the picture and the chart (the group is left out). So it does when the
// sheet's drawing container has the version 0 in its header.
TEST(DrawingResaveInterop, ShapesAfterAGroupAndInAVersion0ContainerAreKept)
{
    NEED_BOOKS();
    const std::string group = "sheet Data: 1 charts, 1 pictures, 1 groups, 1 notes\n"
                              "chart: axis 10pt, axis 10pt\n";
    const std::string saved = "sheet Data: 1 charts, 1 pictures, 0 groups, 1 notes\n"
                              "chart: axis 10pt, axis 10pt\n";
    EXPECT_EQ(Files().Shapes("version0"), group) << "LibreOffice reads the container of version 0";
    EXPECT_EQ(Files().Shapes("group1"), saved);
    EXPECT_EQ(Files().Shapes("version01"), saved);
}

// A save of a save writes what the first save wrote: the drawing records, the notes with their
// boxes (also beside columns of unequal widths), the charts and the fonts; xlrd reads the notes of
// both.
TEST(DrawingResaveInterop, SecondSaveWritesTheDrawingOfTheFirst)
{
    NEED_BOOKS();
    const Saved& f = Files();
    for (const auto& [first, second] : {std::pair<const char*, const char*>{"notes1.xls", "notes2.xls"},
                                        {"group1.xls", "group2.xls"},
                                        {"fonts1.xls", "fonts2.xls"}}) {
        const auto a = DrawingRecords(f.dir / first);
        const auto b = DrawingRecords(f.dir / second);
        ASSERT_EQ(a.size(), b.size()) << first;
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i], b[i]) << first << " record " << i;
    }
    const std::string notes = "sheet Notes\n"
                              "0 255 ' ' 'last column'\n"
                              "2 1 ' ' 'at B3'\n"
                              "13 10 ' ' 'beside unequal columns'\n";
    for (const char* name : {"notes1.xls", "notes2.xls"})
        EXPECT_EQ(Shell("/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/drawing/notes_check.py") +
                        " " + Quote(f.dir / name)),
                  notes)
            << name;
}
