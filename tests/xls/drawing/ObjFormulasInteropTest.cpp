// The formulas inside the OBJ records of list boxes made by LibreOffice (the linked cell and the
// list's source range) are read, follow rows inserted above them and are written with the
// EXTERNSHEET numbering of the file as saved; LibreOffice reads the controls' ranges back.
#include "../ExternalTools.h"
#include "../formula/BiffWalk.h"
#include "xls/core/RecordIds.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/read/Reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;

namespace {

// Sheet1: a list box of Sheet1.A2:A4 linked to Sheet1.C1 and one of Sheet3.A1:A3; Sheet1!B1 refers
// to Sheet2, so that Sheet2 has the first EXTERNSHEET entry and Sheet3 the second.
const char* lists = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:form="urn:oasis:names:tc:opendocument:xmlns:form:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" xmlns:ooo="http://openoffice.org/2004/office" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body>
  <office:spreadsheet>
   <table:table table:name="Sheet1">
    <office:forms form:automatic-focus="false" form:apply-design-mode="false">
     <form:form form:name="Standard" form:command-type="table">
      <form:listbox form:name="Here" form:control-implementation="ooo:com.sun.star.form.component.ListBox" xml:id="control1" form:id="control1" form:size="3" form:source-cell-range="Sheet1.A2:Sheet1.A4" form:linked-cell="Sheet1.C1"/>
      <form:listbox form:name="There" form:control-implementation="ooo:com.sun.star.form.component.ListBox" xml:id="control2" form:id="control2" form:size="3" form:source-cell-range="Sheet3.A1:Sheet3.A3"/>
     </form:form>
    </office:forms>
    <table:shapes>
     <draw:control draw:control="control1" svg:width="2cm" svg:height="2cm" svg:x="5cm" svg:y="1cm"/>
     <draw:control draw:control="control2" svg:width="2cm" svg:height="2cm" svg:x="8cm" svg:y="1cm"/>
    </table:shapes>
    <table:table-row><table:table-cell office:value-type="string"><text:p>Head</text:p></table:table-cell><table:table-cell table:formula="of:=[Sheet2.A1]*2" office:value-type="float" office:value="14"><text:p>14</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell office:value-type="string"><text:p>one</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell office:value-type="string"><text:p>two</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell office:value-type="string"><text:p>three</text:p></table:table-cell></table:table-row>
   </table:table>
   <table:table table:name="Sheet2"><table:table-row><table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell></table:table-row></table:table>
   <table:table table:name="Sheet3">
    <table:table-row><table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell office:value-type="string"><text:p>y</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell office:value-type="string"><text:p>z</text:p></table:table-cell></table:table-row>
   </table:table>
  </office:spreadsheet>
 </office:body>
</office:document>
)";

// The first EXTERNSHEET entry becomes one of a deleted sheet, which a save leaves out: every
// later entry moves down by one.
bool DeleteFirstEntry(std::vector<std::uint8_t>& stream)
{
    // Walks the stream record by record: two bytes of id, two of body length, both low byte first,
    // then the body. The condition makes sure a whole header is left to read.
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::uint16_t id = stream[at] | stream[at + 1] << 8;
        const std::size_t length = stream[at + 2] | stream[at + 3] << 8;
        // The body is a two-byte count and then six bytes per entry, so two entries need 2 + 2 * 6
        // = 14 bytes. A second entry is required because the test needs one that moves down.
        if (id == rid::EXTERNSHEET && length >= 14 && (stream[at + 4] | stream[at + 5] << 8) >= 2) {
            // the entry's first and last sheet
            for (std::size_t i : {at + 8, at + 10}) {
                // Both indexes become 0xFFFE, low byte first. Length and count stay as they are,
                // so nothing else in the stream shifts.
                stream[i] = 0xFE;
                stream[i + 1] = 0xFF;
            }
            return true;
        }
        // Steps over the four header bytes and the body to the next record.
        at += 4 + length;
    }
    return false;
}

// name -> "source|linked cell" of every list box in LibreOffice's reading of the file.
std::map<std::string, std::string> LibreOfficeLists(const testsupport::TempDir& dir, const std::string& file)
{
    // The converter writes into the current directory, hence the cd. A profile inside the
    // temporary directory keeps the run apart from the user's own settings and from an office
    // instance already open.
    Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
          (dir / "profile").string() + " --headless --convert-to fods " + Quote(dir / file));
    // The output takes the stem of the input: lists.xls gives lists.fods, which replaces the
    // source document the test wrote under that name.
    std::ifstream in(dir / (std::filesystem::path(file).stem().string() + ".fods"));
    // A file that is not there reads as empty text and so ends in an empty map, which the caller's
    // comparison rejects.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> out;
    const std::regex listbox("<form:listbox [^>]*>");
    // The space before each attribute name ties the match to the start of an attribute.
    const std::regex name(" form:name=\"([^\"]*)\""), source(" form:source-cell-range=\"([^\"]*)\""),
        linked(" form:linked-cell=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), listbox); it != std::sregex_iterator();
         ++it) {
        // The match results hold iterators into the string they searched, so the tag must be a
        // named string that outlives them.
        const std::string tag = it->str();
        std::smatch n, s, l;
        std::regex_search(tag, n, name);
        std::regex_search(tag, s, source);
        std::regex_search(tag, l, linked);
        // A failed search leaves a match of size 0, and the missing attribute becomes an empty
        // part: the list box There, without a linked cell, gives "Sheet3.A1:Sheet3.A3|".
        out[n.size() > 1 ? n[1].str() : ""] =
            (s.size() > 1 ? s[1].str() : "") + "|" + (l.size() > 1 ? l[1].str() : "");
    }
    return out;
}

// The formula texts our reader gives the list boxes of the first sheet, "source|linked cell" each.
std::vector<std::string> OurLists(TXLSWorkbook& book)
{
    std::vector<std::string> out;
    const TMsoDrawing* drawing = book.Worksheets().Item(1)->DrawingIfAny();
    // A sheet without a drawing gives an empty list, as the pointer is tested on each pass. The
    // results follow the order of the shapes, not their names.
    for (int i = 0; drawing && i < drawing->ShapeCount(); ++i) {
        auto* box = dynamic_cast<TMSOShapeListControl*>(drawing->Shape(i));
        if (!box)
            continue;
        // The text stays empty when the control has no such formula or when its tokens were not
        // decoded.
        auto text = [&book](const TObjFormula* f) {
            std::u16string t;
            if (f && f->formula)
                book.Formulas().FormulaText(*f->formula, 0, 0, t);
            // Narrows character by character, which is enough for the plain ASCII sheet names and
            // references used here.
            return std::string(t.begin(), t.end());
        };
        out.push_back(text(box->lbsData.get()) + "|" + text(box->sbsFormula.get()));
    }
    return out;
}

} // namespace

TEST(ObjFormulasInterop, ListBoxRangesFollowInsertedRowsAndTheExternSheetTable)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    testsupport::TempDir dir;
    // The unnamed stream is destroyed at the end of this statement, so the file is complete and
    // closed before the converter opens it.
    std::ofstream(dir / "lists.fods") << lists;
    Shell("cd " + Quote(dir.path()) + " && soffice -env:UserInstallation=file://" +
          (dir / "profile").string() + " --headless --convert-to 'xls:MS Excel 97' lists.fods");
    ASSERT_TRUE(std::filesystem::exists(dir / "lists.xls"));
    const std::map<std::string, std::string> made = LibreOfficeLists(dir, "lists.xls");
    // The starting point must hold before anything else is worth checking: the conversion to xls
    // kept both source ranges and the linked cell.
    ASSERT_EQ(made, (std::map<std::string, std::string>{{"Here", "Sheet1.A2:Sheet1.A4|Sheet1.C1"},
                                                        {"There", "Sheet3.A1:Sheet3.A3|"}}));

    std::vector<std::uint8_t> stream = WorkbookStreamBytes(dir / "lists.xls");
    // Sheet3 has the second entry, index 1. Once the save leaves out the first entry it has index
    // 0, so the tokens of the list box There must be written with a new index, not copied.
    ASSERT_TRUE(DeleteFirstEntry(stream));
    TXLSWorkbook book;
    std::istringstream in(std::string(stream.begin(), stream.end()));
    BiffVersion version{};
    ASSERT_EQ(ReadWorkbookStream(book, in, std::nullopt, version), 1);
    // Ranges on the control's own sheet come without a sheet name; only the one on Sheet3 carries
    // it.
    EXPECT_EQ(OurLists(book), (std::vector<std::string>{"$A$2:$A$4|$C$1", "'Sheet3'!$A$1:$A$3|"}));

    // A row inserted above row 1 of Sheet1 moves A2:A4 to A3:A5 and C1 to C2. The range on Sheet3
    // must stay, as no row was inserted there.
    book.Worksheets().Item(1)->Range("A1", "A1")->EntireRow()->Insert(Variant());
    EXPECT_EQ(OurLists(book), (std::vector<std::string>{"$A$3:$A$5|$C$2", "'Sheet3'!$A$1:$A$3|"}));
    ASSERT_EQ(book.SaveAsType(dir / "again.xls", xlsSaveBiff8), 1);

    // A fresh workbook makes sure the texts come from the saved file and not from formulas still
    // in memory.
    TXLSWorkbook again;
    ASSERT_EQ(ReadWorkbookFile(again, dir / "again.xls", std::nullopt, version), 1);
    EXPECT_EQ(OurLists(again), (std::vector<std::string>{"$A$3:$A$5|$C$2", "'Sheet3'!$A$1:$A$3|"}));
    // LibreOffice resolves the sheet indexes by itself, so an index that our writer and reader
    // both got wrong in the same way would still show here.
    EXPECT_EQ(LibreOfficeLists(dir, "again.xls"),
              (std::map<std::string, std::string>{{"Here", "Sheet1.A3:Sheet1.A5|Sheet1.C2"},
                                                  {"There", "Sheet3.A1:Sheet3.A3|"}}));
}
