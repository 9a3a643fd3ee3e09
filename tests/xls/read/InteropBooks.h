#pragma once
// The workbooks of the interop tests made by interop_books.py and turned into .xls files by the
// programs that read their sources (LibreOffice, gnumeric), saved again with `xlsbench resave`, and
// LibreOffice's view of a file's formulas.
#include "../ExternalTools.h"
#include "TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace interopbooks {

namespace fs = std::filesystem;
using externaltools::Quote;
using externaltools::Shell;
using externaltools::Xlsbench;

inline std::string Script(const char* name)
{
    return "/usr/bin/python3 " + Quote(testsupport::sourceDir() / "tests/xls/read" / name);
}

// The source book of the given kind, written by interop_books.py.
inline fs::path Book(const testsupport::TempDir& dir, const std::string& kind, const std::string& extension)
{
    const fs::path file = dir / (kind + extension);
    Shell(Script("interop_books.py") + " " + kind + " " + Quote(file));
    return file;
}

// LibreOffice's BIFF8 file of the flat OpenDocument book of the given kind.
inline fs::path LibreOffice(const testsupport::TempDir& dir, const std::string& kind)
{
    Book(dir, kind, ".fods");
    Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" + dir.path().string() +
          "/profile --headless --convert-to 'xls:MS Excel 97' " + kind + ".fods");
    return dir / (kind + ".xls");
}

// gnumeric's .xls file of a gnumeric book in one of its formats, results calculated.
inline fs::path Gnumeric(const fs::path& book, const std::string& format)
{
    fs::path file = book;
    file.replace_extension("." + format + ".xls");
    Shell("ssconvert --recalc -T Gnumeric_Excel:" + format + " " + Quote(book) + " " + Quote(file));
    return file;
}

// A file of another program and the file `xlsbench resave` wrote of it: empty when the resave
// failed, with what it said.
struct Resaved {
    std::string maker;
    fs::path original, again;
    std::string said;
};

inline Resaved Resave(const std::string& maker, const fs::path& original)
{
    Resaved r{maker, original, original, ""};
    r.again.replace_extension(".again.xls");
    int status = 0;
    r.said = Shell(Xlsbench() + " resave " + Quote(original) + " " + Quote(r.again), &status);
    if (status != 0)
        r.again.clear();
    return r;
}

// What LibreOffice shows of a file: its formulas, names and print ranges (formula_view.py of the
// flat file LibreOffice saves of it).
inline std::string LibreOfficeView(const testsupport::TempDir& dir, const fs::path& file)
{
    Shell("soffice -env:UserInstallation=file://" + dir.path().string() +
          "/profile --headless --convert-to fods --outdir " + Quote(dir / "view") + " " + Quote(file));
    const fs::path fods = dir / "view" / (file.stem().string() + ".fods");
    return Shell(Script("formula_view.py") + " " + Quote(fods));
}

} // namespace interopbooks
