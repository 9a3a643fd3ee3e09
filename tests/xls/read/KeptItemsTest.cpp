// The macro project storage and the controls stream of a file read are written back unchanged into
// files saved in the same version, and only there.
#include "../BiffRecords.h"
#include "../ExternalTools.h"
#include "TestSupport.h"
#include "xls/cfb/CompoundFile.h"
#include "xls/core/XLSResult.h"
#include "xls/model/FileItems.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/read/Reader.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace xls::cfb;

namespace {

// Creates the stream and writes the bytes in one go. The assertions return only from this helper,
// so a failure here marks the test as failed but the caller goes on with its next step.
void AddStream(Storage& parent, const std::u16string& name, const std::string& bytes)
{
    Stream s;
    ASSERT_EQ(parent.createStream(name, s), CfbOk);
    ASSERT_EQ(s.write(bytes.data(), bytes.size()), CfbOk);
}

// Our workbook stream beside a project storage (two streams and a sub-storage) and, when asked, a
// controls stream of 100 bytes.
std::vector<std::uint8_t> FileWithProject(bool controls)
{
    // The library saves a one-cell workbook, whose stream is then lifted out of that file and
    // copied into a second compound file built by hand, as a saved new book has no project of its
    // own. The checks are EXPECT because ASSERT needs a function that returns void.
    TXLSWorkbook book;
    book.Worksheets().Add()->SetValue(0, 0, Variant(1.5));
    std::vector<std::uint8_t> plain;
    EXPECT_EQ(book.SaveToStreamType(plain, xlsSaveBiff8), xlsOK);
    Storage source, root, project, sub;
    Stream workbook;
    EXPECT_EQ(openMemory(plain.data(), plain.size(), source), CfbOk);
    EXPECT_EQ(source.openStream(u"Workbook", workbook), CfbOk);
    std::vector<std::uint8_t> stream(std::size_t(workbook.size()));
    std::size_t done = 0;
    workbook.read(stream.data(), stream.size(), &done);

    EXPECT_EQ(createInMemory(root), CfbOk);
    AddStream(root, u"Workbook", std::string(stream.begin(), stream.end()));
    EXPECT_EQ(root.createStorage(u"_VBA_PROJECT_CUR", project), CfbOk);
    // These are 10 bytes, the size the tree of the saved file is searched for later.
    AddStream(project, u"PROJECT", "ID=\"{0}\"\r\n");
    // 5000 bytes is above the 4096-byte limit under which a compound file puts a stream into its
    // mini stream, while the other project streams are below it, so both ways of storing are
    // covered.
    AddStream(project, u"PROJECTwm", std::string(5000, 'w'));
    EXPECT_EQ(project.createStorage(u"VBA", sub), CfbOk);
    // The explicit length makes the content exactly three bytes.
    AddStream(sub, u"dir", std::string("\x01\x02\x03", 3));
    sub.release();
    project.release();
    if (controls)
        AddStream(root, u"Ctls", std::string(100, 'c'));
    std::vector<std::uint8_t> image;
    EXPECT_EQ(root.commit(), CfbOk);
    EXPECT_EQ(root.memoryImage(image), CfbOk);
    return image;
}

// Names and sizes of everything in a storage, nested.
std::string Tree(Storage& storage, const std::string& indent = "")
{
    std::vector<Element> elements;
    storage.elements(elements);
    std::string out;
    for (const Element& e : elements) {
        // Each UTF-16 unit is narrowed to one char, which keeps the ASCII names used here
        // readable.
        out += indent + std::string(e.name.begin(), e.name.end());
        if (e.type == ElementType::Storage) {
            Storage child;
            storage.openStorage(e.name, child);
            // Each level adds two spaces, so a stream in VBA, itself in the project storage,
            // stands four spaces in.
            out += "/\n" + Tree(child, indent + "  ");
        } else {
            Stream s;
            storage.openStream(e.name, s);
            std::string bytes(std::size_t(s.size()), '\0');
            std::size_t done = 0;
            s.read(bytes.data(), bytes.size(), &done);
            // The hash stands for the content, so equal lines mean equal size and, but for a
            // collision, equal bytes. std::hash is only sure to repeat within one run, so trees
            // may be compared with each other but not with stored text.
            out +=
                " " + std::to_string(s.size()) + " " + std::to_string(std::hash<std::string>{}(bytes)) + "\n";
        }
    }
    return out;
}

std::string TreeOf(const std::vector<std::uint8_t>& image)
{
    Storage root;
    EXPECT_EQ(openMemory(image.data(), image.size(), root), CfbOk);
    return Tree(root);
}

TEST(KeptItems, ProjectAndControlsGoBackIntoTheSameVersion)
{
    for (bool controls : {true, false}) {
        const auto file = FileWithProject(controls);
        TXLSWorkbook book;
        BiffVersion version{};
        std::istringstream in(std::string(file.begin(), file.end()));
        ASSERT_EQ(ReadWorkbookStream(book, in, std::nullopt, version), xlsOK);
        ASSERT_NE(book.KeptProject(), nullptr);
        EXPECT_EQ(book.KeptControls() != nullptr, controls);
        if (controls) {
            EXPECT_EQ(static_cast<const TXLSFileStream*>(book.KeptControls())->Data().size(), 100u);
        }

        std::vector<std::uint8_t> again, biff5;
        ASSERT_EQ(book.SaveToStreamType(again, xlsSaveBiff8), xlsOK);
        const std::string tree = TreeOf(again);
        // The pattern stops after the size because the hash that follows can't be written down in
        // advance. The newline and two spaces tie the match to a stream directly inside a storage
        // of the root.
        EXPECT_NE(tree.find("\n  PROJECT 10 "), std::string::npos) << tree;
        EXPECT_NE(tree.find("\n  PROJECTwm 5000 "), std::string::npos) << tree;
        EXPECT_NE(tree.find("\n  VBA/\n    dir 3 "), std::string::npos) << tree;
        EXPECT_EQ(tree.find("Ctls") != std::string::npos, controls) << tree;
        // the items are as they were in the file read
        std::string original = TreeOf(file), saved = tree;
        // Takes out the line of the workbook stream, from its name through its newline. That
        // stream is written anew by the save, so its size and hash may differ, while the rest has
        // to match exactly.
        auto cut = [](std::string t) {
            return t.substr(0, t.find("Workbook")) + t.substr(t.find('\n', t.find("Workbook")) + 1);
        };
        EXPECT_EQ(cut(saved), cut(original));

        // The same book, still holding its kept items, is now saved in the other version, where
        // neither may appear.
        ASSERT_EQ(book.SaveToStreamType(biff5, xlsSaveBiff5), xlsOK);
        const std::string tree5 = TreeOf(biff5);
        EXPECT_EQ(tree5.find("_VBA"), std::string::npos) << tree5;
        EXPECT_EQ(tree5.find("Ctls"), std::string::npos) << tree5;
    }
}

// The code names of the workbook and its sheets tie them to the kept project: read, kept and
// written with OBPROJ into a save in the version read, and into no other.
TEST(KeptItems, CodeNamesAndProjectRecordGoWithTheProject)
{
    const auto file = FileWithProject(false);
    std::vector<std::uint8_t> named;
    {
        // The first pass only makes a file that has code names in it, so that the second book
        // below must get them from reading and not from a setter.
        TXLSWorkbook book;
        std::istringstream in(std::string(file.begin(), file.end()));
        ASSERT_EQ(book.OpenStream(in), xlsOK);
        book.SetCodeName(u"ThisWorkbook");
        book.Worksheets().Item(1)->SetCodeName(u"Tabelle1");
        ASSERT_EQ(book.SaveToStreamType(named, xlsSaveBiff8), xlsOK);
    }
    TXLSWorkbook book;
    std::istringstream in(std::string(named.begin(), named.end()));
    ASSERT_EQ(book.OpenStream(in), xlsOK);
    EXPECT_EQ(book.CodeName(), u"ThisWorkbook");
    EXPECT_EQ(book.Worksheets().Item(1)->CodeName(), u"Tabelle1");

    const BiffStream same = SaveAndRead(book, xlsSaveBiff8);
    const int project = same.Find(0x00D3);
    ASSERT_GE(project, 0);
    // The record has no body; its presence alone carries the meaning.
    EXPECT_TRUE(same.records[project].data.empty());
    const int workbookName = same.Find(0x01BA);
    ASSERT_GE(workbookName, 0);
    EXPECT_EQ(workbookName, project + 1);
    // The length 12 as a little-endian word, the flag byte 1 for 16-bit characters, then the 12
    // characters of two bytes each: 27 bytes in all.
    EXPECT_EQ(same.records[workbookName].data,
              std::vector<std::uint8_t>({12, 0,   1, 'T', 0, 'h', 0, 'i', 0, 's', 0, 'W', 0, 'o',
                                         0,  'r', 0, 'k', 0, 'b', 0, 'o', 0, 'o', 0, 'k', 0}));
    const int sheetName = same.Find(0x01BA, workbookName + 1);
    // The search for 0x0809 starts at index 1 to pass over the BOF that opens the globals, so it
    // finds the sheet's BOF. A missing name gives -1, which can't be greater than any result of
    // Find.
    ASSERT_GT(sheetName, same.Find(0x0809, 1)) << "in the sheet's records";
    // The record starts with the character count, 8 for Tabelle1.
    EXPECT_EQ(same.records[sheetName].u16(0), 8);

    const BiffStream other = SaveAndRead(book, xlsSaveBiff5);
    EXPECT_EQ(other.Find(0x00D3), -1);
    EXPECT_EQ(other.Find(0x01BA), -1);
}

// A dropped project leaves nothing behind that needs it: no project storage, no controls stream
// (olefile lists the streams), no OBPROJ and no code names; a later read finds none.
TEST(KeptItems, DroppedProjectLeavesNothingThatNeedsIt)
{
    EXPECT_FALSE(TXLSWorkbook().HasVBAStorage());
    testsupport::TempDir dir;
    for (bool controls : {true, false}) {
        const auto file = FileWithProject(controls);
        TXLSWorkbook book;
        std::istringstream in(std::string(file.begin(), file.end()));
        ASSERT_EQ(book.OpenStream(in), xlsOK);
        ASSERT_TRUE(book.HasVBAStorage());
        book.SetCodeName(u"ThisWorkbook");
        book.Worksheets().Item(1)->SetCodeName(u"Sheet1");
        // Shows that the record is written while the project is there, so its absence further down
        // is due to the drop.
        ASSERT_GE(SaveAndRead(book, xlsSaveBiff8).Find(0x00D3), 0) << "kept before the drop";

        book.DropVBAStorage();
        EXPECT_FALSE(book.HasVBAStorage());
        EXPECT_EQ(book.KeptControls(), nullptr);
        const BiffStream records = SaveAndRead(book, xlsSaveBiff8);
        EXPECT_EQ(records.Find(0x00D3), -1);
        // Both code names were set before the drop, yet neither record may be written without the
        // project.
        EXPECT_EQ(records.Find(0x01BA), -1);

        const auto saved = dir / (controls ? "controls.xls" : "plain.xls");
        ASSERT_EQ(book.SaveAs(saved), xlsOK);
        int status = 0;
        const std::string streams = externaltools::Shell(
            "/usr/bin/python3 " +
                externaltools::Quote(testsupport::sourceDir() / "tests/xls/olefile_check.py") + " " +
                externaltools::Quote(saved),
            &status);
        EXPECT_EQ(status, 0) << streams;
        // rfind from position 0 can match only at the very start, so this tests a prefix and also
        // fails on empty output.
        EXPECT_EQ(streams.rfind("Workbook\t", 0), 0u) << streams;
        // The first newline is the last character, so there is exactly one line. Empty output
        // would pass here, as npos equals size() - 1 for size 0, and is caught by the prefix check
        // above.
        EXPECT_EQ(streams.find('\n'), streams.size() - 1) << "the workbook stream only: " << streams;

        TXLSWorkbook again;
        ASSERT_EQ(again.Open(saved), xlsOK);
        EXPECT_FALSE(again.HasVBAStorage());
    }
}

} // namespace
