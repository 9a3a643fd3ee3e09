// Drawings of Apache POI's workbook (PoiDrawings.java) and of its patched copies, read and saved by the
// library: pictures whose corners lie on cell edges keep their anchors, pictures made on a Mac keep
// their data, POI's autofilter arrows are not doubled, the drawing's containers say the lengths of
// what they hold, and a note shape without a NOTE record gives no cell a note. POI, gnumeric, xlrd and
// LibreOffice read the saves; our record walk looks at their drawing records.
#include "DrawingBooks.h"
#include "xls/core/XLSResult.h"
#include "xls/model/Workbook.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

struct Books {
    testsupport::TempDir dir;
    std::vector<std::string> names; // NAME.xls, each saved by the library as NAME.g1.xls
    std::map<std::string, std::string> poi;
    std::string log;

    Books()
    {
        if (!drawingbooks::HavePoi())
            return;
        names = drawingbooks::MakePoiBooks(dir.path(), log);
        std::vector<fs::path> files;
        for (const std::string& name : names) {
            TXLSWorkbook book;
            if (book.Open(dir / (name + ".xls")) != xlsOK ||
                book.SaveAsType(dir / (name + ".g1.xls"), xlsSaveBiff8) != xlsOK)
                log += "cannot save " + name + " again\n";
            files.push_back(dir / (name + ".xls"));
            files.push_back(dir / (name + ".g1.xls"));
        }
        poi = drawingbooks::PoiDump(dir.path(), files);
    }

    // What POI reads of a file's drawings.
    std::string Poi(const std::string& file) const
    {
        auto found = poi.find(file);
        return found == poi.end() ? "(not read)" : found->second;
    }
};

Books& Files()
{
    static Books books;
    return books;
}

#define NEED_BOOKS(...)                                                                                 \
    if (!drawingbooks::HavePoi())                                                                       \
        GTEST_SKIP() << "Apache POI (libapache-poi-java) and a JDK are needed";                         \
    for (const std::string name : {__VA_ARGS__})                                                        \
        ASSERT_NE(std::find(Files().names.begin(), Files().names.end(), name), Files().names.end())     \
            << name << ": " << Files().log;

int Count(const std::string& text, const std::string& start)
{
    int n = 0;
    for (std::size_t at = 0; (at = text.find(start, at)) != std::string::npos; at += start.size())
        n += at == 0 || text[at - 1] == '\n';
    return n;
}

} // namespace

// Pictures with every corner on a cell edge, one ending at offsets of a whole cell (1024 and 256),
// one just before an edge: POI reads every anchor of the save as in the original.
TEST(DrawingsKeptInterop, PicturesOnCellEdgesKeepTheirAnchors)
{
    NEED_BOOKS("poi", "edge-1024");
    for (const std::string name : {"poi", "edge-1024"}) {
        const fs::path original = Files().dir / (name + ".xls"), saved = Files().dir / (name + ".g1.xls");
        EXPECT_EQ(Files().Poi(saved.filename().string()), Files().Poi(original.filename().string())) << name;
        EXPECT_EQ(drawingbooks::Anchors(saved), drawingbooks::Anchors(original)) << name;
    }
    EXPECT_NE(Files().Poi("edge-1024.xls").find("picture Edges 7 0 1 0 8 1024 4 256 6 280\n"), std::string::npos)
        << "the patched anchor";
}

// Three pictures whose entries say WMF for Windows and hold a Mac's PICT: POI reads them with their
// data from the save as from the original.
TEST(DrawingsKeptInterop, MacPicturesKeepTheirData)
{
    NEED_BOOKS("mac-pict");
    const std::string original = Files().Poi("mac-pict.xls");
    EXPECT_EQ(Count(original, "store 4 24 "), 3) << original;
    EXPECT_EQ(Count(original, "picture Mac "), 3) << original;
    EXPECT_EQ(Files().Poi("mac-pict.g1.xls"), original);
    EXPECT_EQ(Count(Files().Poi("mac-pict.g1.xls"), "store 4 24 "), 3);
}

// POI writes its autofilter arrows without the option bit of Excel's: the save holds the five arrows
// of the original, not five more.
TEST(DrawingsKeptInterop, PoiAutofilterArrowsAreNotDoubled)
{
    NEED_BOOKS("poi");
    EXPECT_EQ(Count(Files().Poi("poi.xls"), "combo Filter "), 5);
    EXPECT_EQ(Count(Files().Poi("poi.g1.xls"), "combo Filter "), 5);
    int combos = 0;
    for (const auto& sheet : drawingbooks::SheetDrawings(Files().dir / "poi.g1.xls"))
        for (const DrawingRecord& r : sheet)
            combos += r.id == 0x005D && r.data.size() >= 6 && r.data[4] == 20 && r.data[5] == 0;
    EXPECT_EQ(combos, 5);
}

// A store entry that cannot be read is dropped and the frames that showed it lose the property that
// named it: the drawing's containers say the lengths of what follows, and gnumeric reads the save
// without a word on the drawing. So do they in every save.
TEST(DrawingsKeptInterop, DrawingContainersSayTheLengthsTheyHold)
{
    NEED_BOOKS("bad-blip");
    for (const std::string& name : Files().names) {
        const auto sheets = drawingbooks::SheetDrawings(Files().dir / (name + ".g1.xls"));
        ASSERT_EQ(sheets.size(), 3u) << name;
        for (std::size_t i = 0; i < sheets.size(); ++i)
            EXPECT_EQ(ContainerLengthsMismatch(sheets[i]), "") << name << ", sheet " << i + 1;
    }
    EXPECT_EQ(Count(Files().Poi("bad-blip.g1.xls"), "picture "), 7);
    if (!Have("ssconvert"))
        GTEST_SKIP() << "gnumeric's ssconvert is needed";
    const std::string said = Shell("ssconvert -T Gnumeric_stf:stf_csv " + Quote(Files().dir / "bad-blip.g1.xls") +
                                   " " + Quote(Files().dir / "bad-blip.csv"));
    EXPECT_EQ(said.find("escher"), std::string::npos) << said;
}

// The note shape of the original has no NOTE record: POI, xlrd and LibreOffice find no note at a cell
// in the save either, where a NOTE at A1 was added before.
TEST(DrawingsKeptInterop, NoteShapeWithoutNoteRecordGivesNoCellANote)
{
    NEED_BOOKS("drop-note");
    EXPECT_EQ(Files().Poi("drop-note.g1.xls"), Files().Poi("drop-note.xls"));
    EXPECT_EQ(Count(Files().Poi("drop-note.g1.xls"), "comment Filter without cell "), 1);
    const std::string notes = "/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/drawing/notes_check.py");
    EXPECT_EQ(Shell(notes + " " + Quote(Files().dir / "drop-note.g1.xls")), "sheet Edges\nsheet Mac\nsheet Filter\n");
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    Shell("cd " + Quote(Files().dir.path()) + " && soffice -env:UserInstallation=file://" +
          (Files().dir / "profile").string() + " --headless --convert-to ods --outdir ods drop-note.g1.xls");
    EXPECT_EQ(Shell(drawingbooks::Script() + " shapes " + Quote(Files().dir / "ods/drop-note.g1.ods")),
              "sheet Edges: 0 charts, 0 pictures, 0 groups, 0 notes\n"
              "sheet Mac: 0 charts, 0 pictures, 0 groups, 0 notes\n"
              "sheet Filter: 0 charts, 0 pictures, 0 groups, 0 notes\n");
}
