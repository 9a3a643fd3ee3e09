#pragma once
// Workbooks of drawings for the tests that read and save them: Apache POI's book of PoiDrawings.java
// and its copies patched by drawing_books.py, what POI reads of their drawings, and each sheet's
// drawing records by our own record walk.
#include "../ExternalTools.h"
#include "../drawing/DrawingRecords.h"
#include "../formula/BiffWalk.h"
#include "TestSupport.h"

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace drawingbooks {

namespace fs = std::filesystem;

inline const char* const poiJars = "/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:"
                                   "/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar";

inline bool HavePoi()
{
    return externaltools::Have("javac") && fs::exists("/usr/share/java/poi.jar");
}

inline std::string Script()
{
    return "/usr/bin/python3 " + externaltools::Quote(testsupport::sourceDir() / "tests/xls/read/drawing_books.py");
}

// Compiles PoiDrawings.java into dir and writes dir/poi.xls, then its patched copies dir/KIND.xls: a
// Mac's pictures (mac-pict), a corner at the far edges of cells (edge-1024), a store entry that cannot
// be read (bad-blip) and a note shape without its NOTE record (drop-note). The names of the books
// made, without ".xls"; what the tools said goes to log.
inline std::vector<std::string> MakePoiBooks(const fs::path& dir, std::string& log)
{
    using externaltools::Quote;
    using externaltools::Shell;
    log += Shell("javac -d " + Quote(dir) + " -cp " + poiJars + " " +
                 Quote(testsupport::sourceDir() / "tests/xls/read/PoiDrawings.java"));
    const fs::path png = testsupport::sourceDir() / "tests/data/xls/drawing/blue.png";
    log += Shell("java -cp " + Quote(dir) + ":" + poiJars + " PoiDrawings write " + Quote(png) + " " +
                 Quote(dir / "poi.xls"));
    std::vector<std::string> made;
    if (!fs::exists(dir / "poi.xls"))
        return made;
    made.push_back("poi");
    for (const std::string kind : {"mac-pict", "edge-1024", "bad-blip", "drop-note"}) {
        log += Shell(Script() + " patch " + kind + " " + Quote(dir / "poi.xls") + " " + Quote(dir / (kind + ".xls")));
        if (fs::exists(dir / (kind + ".xls")))
            made.push_back(kind);
    }
    return made;
}

// What POI reads of the drawings of the files (PoiDrawings dump), by file name, in one run of POI.
inline std::map<std::string, std::string> PoiDump(const fs::path& dir, const std::vector<fs::path>& files)
{
    std::string args;
    for (const fs::path& f : files)
        args += " " + externaltools::Quote(f);
    std::istringstream out(externaltools::Shell("java -cp " + externaltools::Quote(dir) + ":" + poiJars +
                                                " PoiDrawings dump" + args));
    std::map<std::string, std::string> dumps;
    std::string line, file;
    while (std::getline(out, line)) {
        if (line.rfind("file ", 0) == 0)
            file = line.substr(5);
        else
            dumps[file] += line + "\n";
    }
    return dumps;
}

// The drawing records (MSODRAWING, OBJ, TXO and their CONTINUE, NOTE) of each worksheet of a file, in
// sheet order; embedded charts' records are left out.
inline std::vector<std::vector<DrawingRecord>> SheetDrawings(const fs::path& file)
{
    std::vector<std::vector<DrawingRecord>> sheets;
    int depth = 0;
    bool worksheet = false;
    for (const WalkedRecord& r : WalkRecordsAsWritten(file)) {
        if (r.id == 0x0809) {
            if (depth++ == 0 && (worksheet = r.u16(2) == 0x0010))
                sheets.emplace_back();
            continue;
        }
        if (r.id == 0x000A) {
            depth = depth > 0 ? depth - 1 : 0;
            continue;
        }
        if (depth == 1 && worksheet &&
            (r.id == 0x00EC || r.id == 0x005D || r.id == 0x01B6 || r.id == 0x003C || r.id == 0x001C))
            sheets.back().push_back({r.id, r.data});
    }
    return sheets;
}

// The client anchors of every worksheet's shapes, sheet after sheet.
inline std::vector<std::array<int, 8>> Anchors(const fs::path& file)
{
    std::vector<std::array<int, 8>> anchors;
    for (const auto& sheet : SheetDrawings(file)) {
        const auto some = AnchorsOf(sheet);
        anchors.insert(anchors.end(), some.begin(), some.end());
    }
    return anchors;
}

} // namespace drawingbooks
