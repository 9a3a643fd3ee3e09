#pragma once
// What the tests of files read and saved again look at: formula and name texts of the model, a
// hand-made book opened from its records, the NAME records of a file by our own record walk and the
// files LibreOffice converts a workbook to.
#include "../ExternalTools.h"
#include "../formula/BiffWalk.h"
#include "MacroCallsBook.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace readback {

// A cell formula's text without "="; "(none)" without one.
inline std::string FormulaText(TXLSWorkbook& book, int sheet, int row, int column)
{
    const TXLSCompiledFormula* formula = book.Worksheets().Item(sheet)->GetCellFormula(row, column);
    std::u16string text;
    if (!formula || book.Formulas().FormulaText(*formula, row, column, text) != 1)
        return "(none)";
    return WideToUtf8(text);
}

// What a workbook-level name refers to; "(none)" without the name.
inline std::string RefersTo(TXLSWorkbook& book, const char16_t* name)
{
    const TXLSCustomName* n = book.Formulas().Names().FindByText(name);
    return n ? WideToUtf8(n->GetRefersTo()) : "(none)";
}

// A hand-made book written to a file and opened, and the file it is saved to again.
struct HandMade {
    testsupport::TempDir dir;
    std::filesystem::path original = dir / "original.xls", again = dir / "again.xls";
    TXLSWorkbook book;

    void Open(const macrocalls::Records& records, bool biff8 = true)
    {
        ASSERT_NO_FATAL_FAILURE(macrocalls::WriteBook(original, biff8, records));
        ASSERT_EQ(book.Open(original), xlsOK);
    }
};

// The NAME records of a file by our record walk, in their order: the name ("code 6" for a built-in
// one), its EXTERNSHEET entry field (BIFF5; 0 in BIFF8) and its sheet field.
inline std::vector<std::string> NameRecords(const std::filesystem::path& file)
{
    std::vector<std::string> out;
    bool biff8 = true;
    for (const WalkedRecord& r : WalkWorkbook(file)) {
        if (r.id == rid::BOF && r.u16(2) == 0x0005)
            biff8 = r.u16(0) == 0x0600;
        if (r.id != rid::NAME || r.data.size() < 15)
            continue;
        std::string name;
        const bool wide = biff8 && (r.data[14] & 1);
        for (std::size_t i = 0, at = biff8 ? 15 : 14; i < r.data[3] && at < r.data.size(); ++i, at += wide ? 2 : 1)
            name += char(r.data[at]);
        if (name.size() == 1 && name[0] < 0x20)
            name = "code " + std::to_string(int(name[0]));
        out.push_back(name + " " + std::to_string(r.u16(6)) + " " + std::to_string(r.u16(8)));
    }
    return out;
}

// LibreOffice's conversion of a file with a filter ("fods", "csv:..."), into a folder of its own
// beside the file's; the folder.
inline std::filesystem::path LibreOfficeConvert(const std::filesystem::path& file, const std::string& filter)
{
    const std::filesystem::path dir = file.parent_path();
    const std::filesystem::path out = dir / ("lo-" + file.stem().string());
    externaltools::Shell("soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                         " --headless --convert-to '" + filter + "' --outdir " + externaltools::Quote(out) + " " +
                         externaltools::Quote(file));
    return out;
}

// The text of a file.
inline std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What LibreOffice shows of a file: each formula and each named range or expression, in the order
// of its flat document.
inline std::string LibreOfficeFormulas(const std::filesystem::path& file)
{
    const std::string all = ReadText(LibreOfficeConvert(file, "fods") / (file.stem().string() + ".fods"));
    const std::regex item(R"x((table:formula="[^"]*"|<table:named-(range|expression) table:name="[^"]*"[^>]*>))x");
    std::string shown;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), item); it != std::sregex_iterator(); ++it)
        shown += it->str() + "\n";
    return shown;
}

// The token bytes of the FORMULA record of a cell (0-based) on a sheet (1-based) by our own record
// walk, with the data after them and without their size word, in hex; empty without one.
inline std::string FormulaTokens(const std::filesystem::path& file, int sheet, int row, int column)
{
    int at = 0;
    for (const WalkedRecord& r : WalkWorkbook(file)) {
        if (r.id == rid::BOF && r.u16(2) == 0x0010)
            ++at;
        if (at == sheet && r.id == rid::FORMULA && r.data.size() >= 22 && r.u16(0) == row && r.u16(2) == column)
            return ToHex({r.data.begin() + 22, r.data.end()});
    }
    return "";
}

} // namespace readback
