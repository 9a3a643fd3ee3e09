// The automation-style views of defined names: the workbook's Names, one name, and what a save
// makes of them as xlrd reads it.
#include "xls/model/NameViews.h"
#include "../ExternalTools.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Range.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <gtest/gtest.h>

namespace {

using externaltools::Quote;
using externaltools::Shell;

// A workbook with three sheets under their default names, Sheet1 to Sheet3, which the formulas in
// the tests refer to.
struct Book {
    TXLSWorkbook workbook;
    Book()
    {
        for (int i = 0; i < 3; ++i)
            workbook.Worksheets().Add();
    }
    // Positions count from 1, so sheet(2) is Sheet2.
    IXLSWorksheet* sheet(int position) { return workbook.Worksheets().Item(position); }
};

// "Sheet2!B2:C5", or "none" for an empty range.
std::string Address(const IXLSRange& range)
{
    // The range is tested first because a name that is not a single area yields an empty one,
    // which must not be dereferenced.
    return range ? WideToUtf8(range->Worksheet()->Name()) + "!" + range->Address() : "none";
}

} // namespace

TEST(NameViews, ByNumberAndByName)
{
    Book book;
    const IXLSNames names = book.workbook.Names();
    EXPECT_EQ(names->Count(), 0);
    const IXLSName rate = names->Add(u"Rate", u"=Sheet1!$A$1:$B$2");
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->Name(), u"Rate");
    // The formula is not kept as typed: it is written back from its parsed form, with the sheet
    // name in quotes.
    EXPECT_EQ(rate->RefersTo(), u"='Sheet1'!$A$1:$B$2");
    EXPECT_TRUE(rate->GetVisible());
    // refused: the naming rules, a text taken (letter case counts), a formula without "="
    for (const char16_t* bad : {u"1a", u"a b", u"Tax.Rat", u"", u"Rate"})
        EXPECT_FALSE(names->Add(bad, u"=1")) << WideToUtf8(bad);
    EXPECT_FALSE(names->Add(u"Tax", u"Sheet1!A1"));
    EXPECT_FALSE(names->Add(u"Tax", u"=1+"));
    // Differs from "Rate" only in letter case, so it is a name of its own and takes number 2.
    ASSERT_TRUE(names->Add(u"RATE", u"=2"));
    const IXLSName secret = names->AddVisible(u"Secret", u"=0.19", false);
    ASSERT_TRUE(secret);
    EXPECT_FALSE(secret->GetVisible());
    // Rate, RATE and Secret: none of the seven refused calls left an entry behind.
    EXPECT_EQ(names->Count(), 3);

    struct Row {
        Variant index;
        const char16_t* want; // nullptr: none
    };
    // Numbers count from 1 and lose their fraction, so 2.9 finds the second name; rounding would
    // find Secret. A date counts as its number. Texts must match in letter case, and an empty
    // index finds nothing.
    const Row rows[] = {
        {Variant(1), u"Rate"},           {Variant(2.9), u"RATE"},     {Variant::date(3), u"Secret"},
        {Variant(u"Secret"), u"Secret"}, {Variant(u"RATE"), u"RATE"}, {Variant(u"rate"), nullptr},
        {Variant(0), nullptr},           {Variant(4), nullptr},       {Variant(), nullptr},
    };
    for (const Row& r : rows) {
        const IXLSName found = names->Item(r.index);
        EXPECT_EQ(found ? found->Name() : u"none", r.want ? r.want : u"none")
            << WideToUtf8(r.index.asString());
        if (found) {
            // The name found by number and the one found by its text must report the same place in
            // the list.
            EXPECT_EQ(found->Index(), names->Item(Variant(found->Name()))->Index());
        }
    }
    EXPECT_EQ(names->Item(Variant(u"RATE"))->Index(), 2);
}

TEST(NameViews, RefersToRangeIsOneAreaOnItsSheet)
{
    Book book;
    const IXLSNames names = book.workbook.Names();
    TXLSCustomNames& custom = book.workbook.Formulas().Names();
    // Lists of sheet names are keyed by the sheet's id, not by its position, so they stay with
    // their sheet when others are inserted.
    const std::int32_t second = static_cast<std::int32_t>(book.sheet(2)->SheetId());
    ASSERT_TRUE(custom.EnsureSheetNames(second).AddName(u"Here", u"=$C$3:$D$4", true));
    struct Row {
        const char16_t* name;
        const char16_t* formula;
        const char* range;
    };
    // The order matters: Alias is resolved through Block, which must already be in the book. Sum
    // covers one area, but a function call is no reference, so it yields no range.
    const Row rows[] = {
        {u"Block", u"=Sheet2!$B$2:$C$5", "Sheet2!B2:C5"},
        {u"Cell", u"=Sheet1!$A$7", "Sheet1!A7"},
        {u"Value", u"=0.19", "none"},
        {u"Sheets", u"=Sheet1:Sheet3!$A$1", "none"}, // three areas
        {u"Sum", u"=SUM(Sheet1!$A$1:$B$2)", "none"},
        {u"Alias", u"=Block", "Sheet2!B2:C5"},
    };
    for (const Row& r : rows) {
        const IXLSName name = names->Add(r.name, r.formula);
        ASSERT_TRUE(name);
        EXPECT_EQ(Address(name->RefersToRange()), r.range) << WideToUtf8(r.name);
    }
    // a sheet's name refers to its own sheet
    const TXLSCustomName* here = custom.SheetNames(second)->FindByText(u"Here");
    TXLSSheetArea area;
    ASSERT_TRUE(here->GetRefersToRange(area));
    EXPECT_EQ(area.sheet, 2);
    EXPECT_EQ(here->GetRefersTo(), u"=$C$3:$D$4");
    // The same view class also works over the list of one sheet, where numbering starts again at
    // 1.
    EXPECT_EQ(Address(TXLSNames(book.workbook, *custom.SheetNames(second)).Item(Variant(1))->RefersToRange()),
              "Sheet2!C3:D4");
}

// Names made and changed through the views, judged by xlrd in both versions.
TEST(NameViews, NamesMadeThroughTheViewsAreSaved)
{
    Book book;
    const IXLSNames names = book.workbook.Names();
    const IXLSName rate = names->Add(u"Rate", u"=Sheet1!$A$1:$B$2");
    const IXLSName temp = names->Add(u"Temp", u"=Sheet3!$A$1");
    const IXLSName second = names->Add(u"RATE", u"=2");
    const IXLSName secret = names->AddVisible(u"Secret", u"=0.19", true);
    ASSERT_TRUE(rate && temp && second && secret);
    EXPECT_EQ(rate->SetRefersTo(u"=Sheet2!$C$3:$D$4"), 1);
    // A refused formula leaves the previous one in place: the dump below still shows
    // Sheet2!$C$3:$D$4.
    EXPECT_EQ(rate->SetRefersTo(u"Sheet2!A1"), -1) << "no leading =";
    second->SetName(u"Second");
    second->SetName(u"Secret"); // taken: no change
    EXPECT_EQ(second->Name(), u"Second");
    secret->SetVisible(false);
    EXPECT_EQ(temp->Index(), 2);
    temp->Delete();
    EXPECT_EQ(names->Count(), 3);
    // Second was number 3 until Temp, number 2, was deleted. A view reports the current place, not
    // the one it had when it was made.
    EXPECT_EQ(second->Index(), 2);
    EXPECT_FALSE(names->Item(Variant(u"Temp")));

    testsupport::TempDir dir;
    for (int type : {xlsSaveBiff5, xlsSaveBiff8}) {
        const auto file = dir / ("names" + std::to_string(type) + ".xls");
        ASSERT_EQ(book.workbook.SaveAsType(file, type), xlsOK);
        // Each dumped line holds the name, its scope (-1 for the whole workbook), the hidden flag
        // and the formula. Comparing the whole output also proves that the deleted Temp was not
        // written.
        EXPECT_EQ(Shell("/usr/bin/python3 " +
                        Quote(testsupport::sourceDir() / "tests/xls/read/names_dump.py") + " " + Quote(file)),
                  "Rate|-1|0|Sheet2!$C$3:$D$4\nSecond|-1|0|2.0\nSecret|-1|1|0.19\n")
            << "BIFF" << (type == xlsSaveBiff5 ? 5 : 8);
    }
}

// A sheet's names follow the order of the sheets, not the order in which the sheets were made:
// xlrd lists the NAME records of the sheet inserted in front first. Formulas keep finding their
// names through the renumbered records.
TEST(NameViews, SheetNamesAreWrittenInTheOrderOfTheSheets)
{
    TXLSWorkbook book;
    IXLSWorksheet* back = book.Worksheets().Add();
    // Put in front of the sheet made first, so that creation order and sheet order differ: Front
    // is sheet 1 and Back is sheet 2.
    IXLSWorksheet* front = book.Worksheets().Insert(1);
    back->SetName(u"Back");
    front->SetName(u"Front");
    TXLSCustomNames& names = book.Formulas().Names();
    // The names are added in the reverse of the order expected in the file: Back's, then Front's,
    // then the workbook's.
    ASSERT_TRUE(names.EnsureSheetNames(std::int32_t(back->SheetId())).AddName(u"OnA", u"=Back!$A$1", true));
    ASSERT_TRUE(names.EnsureSheetNames(std::int32_t(front->SheetId())).AddName(u"OnB", u"=Front!$B$2", true));
    ASSERT_TRUE(book.Names()->Add(u"All", u"=Back!$C$3"));
    back->SetValue(0, 0, 5);
    back->SetValue(1, 0, u"=OnA*2");
    front->SetValue(1, 1, 7);
    // Uses one name of the sheet and one of the workbook, so both kinds of reference must survive
    // the renumbering.
    front->SetValue(1, 0, u"=OnB+All");

    testsupport::TempDir dir;
    for (int type : {xlsSaveBiff5, xlsSaveBiff8}) {
        const auto file = dir / ("order" + std::to_string(type) + ".xls");
        ASSERT_EQ(book.SaveAsType(file, type), xlsOK);
        // The workbook's name comes first with scope -1, then the sheets' names by zero-based
        // sheet number: OnB with 0 for Front, OnA with 1 for Back.
        EXPECT_EQ(Shell("/usr/bin/python3 " +
                        Quote(testsupport::sourceDir() / "tests/xls/read/names_dump.py") + " --file-order " +
                        Quote(file)),
                  "All|-1|0|Back!$C$3\nOnB|0|0|Front!$B$2\nOnA|1|0|Back!$A$1\n")
            << "BIFF" << (type == xlsSaveBiff5 ? 5 : 8);
        // Reading the file back shows whether the formulas point to the right records: a number
        // left from the order of creation would turn up as another name here.
        TXLSWorkbook again;
        ASSERT_EQ(again.Open(file), xlsOK);
        EXPECT_EQ(again.Worksheets().Item(1)->Range("A2", "A2")->GetFormula().asString(), u"=OnB+All");
        EXPECT_EQ(again.Worksheets().Item(2)->Range("A2", "A2")->GetFormula().asString(), u"=OnA*2");
    }
}
