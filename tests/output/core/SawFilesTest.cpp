/*
 * Fills the result rows of small hand-made solved tasks, runs the Elumatec and TigerStop writers
 * over them and compares the output byte for byte with text spelled out here. The tests rely on
 * the task's rows being filled before a writer sees it, and most of them go through a real file,
 * so closing and reading back are covered too. The unit conversion is checked on its own first,
 * because the Elumatec lengths are whole micrometres.
 */
#include "output/core/SawFiles.h"

#include "FileSizeLimit.h"
#include "SolvedTask.h"
#include "StringSink.h"
#include "TestSupport.h"
#include "output/core/LayoutList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The solved task with its result rows filled, as after a run.
std::unique_ptr<RunData> SolvedWithRows(const SolvedSizes& sizes, const NumberFormat& nf)
{
    auto d = SolvedTask(sizes);
    LayoutListFromResult(*d, nf, GridOptions(0, 0), false);
    return d;
}

// Takes the writer as a function pointer so that both formats share it. A refused task also comes
// back as file contents, which lets a caller check that nothing was written. The checks are EXPECT
// ones because gtest's ASSERT macros can't be used in a function that returns a value.
std::string WrittenFile(SawFileResult (*writer)(TextSink&, const SawFileInput&), const SawFileInput& input,
                        SawFileResult expected = SawFileResult::Written)
{
    testsupport::TempDir dir;
    const auto path = dir / "out";
    FileTextSink file(path.string());
    EXPECT_EQ(writer(file, input), expected);
    // Closed before reading, so that text still buffered reaches the disk.
    EXPECT_TRUE(file.close());
    return testsupport::readFile(path);
}

// Nothing is padded here: bar and piece must come as 7 digits, count as 4 and mark as 10
// characters, or the line misses its 128 bytes.
std::string DataSet(const std::string& bar, const std::string& piece, const std::string& count,
                    const std::string& mark)
{
    return "\x02" + bar + piece + count + "09000090000900009000" + mark + "          Info" + "    " +
           "0000000001" + "     00001" + "     Color" + "00000" + "000000000000" + "000000000000" + "\r\n";
}

TEST(ToMicrometres, MillimetresAndInches)
{
    // Accuracy from 0 up counts decimals of a millimetre; below 0 it is a power of two dividing
    // the inch. So 168 at -4 is 168/16 = 10.5 inches, times 25400 = 266700. Exact halves go to the
    // even neighbour: 1587.5 gives 1588 but 4762.5 gives 4762. The last row needs more than 32
    // bits.
    const struct {
        int accuracy;
        int32_t size;
        int64_t micrometres;
    } cases[] = {
        {1, 60000, 6000000}, // 6000.0 mm
        {1, 12345, 1234500}, // 1234.5 mm
        {0, 7, 7000},        // 7 mm
        {3, 1, 1},           // 0.001 mm
        {-1, 21, 266700},    // 10 1/2"
        {-4, 168, 266700},   // 10 8/16"
        {-8, 1, 99},         // 1/256" = 99.21875
        {-2, 1, 6350},       // 1/4"
        {4, 5, 0},           // 0.0005 mm: the half rounds to even
        {4, 15, 2},          // 0.0015 mm
        {4, 25, 2},          // 0.0025 mm
        {-4, 1, 1588},       // 1/16" = 1587.5
        {-4, 3, 4762},       // 3/16" = 4762.5
        {0, 2000000000, 2000000000000LL},
    };
    for (const auto& c : cases) {
        // InchFormat() has already run update() for sixteenths, so it is run again once the
        // accuracy changes.
        const NumberFormat nf = c.accuracy >= 0 ? DecimalFormat(c.accuracy) : [&] {
            NumberFormat f = InchFormat();
            f.sizeAccuracy = c.accuracy;
            f.update();
            return f;
        }();
        EXPECT_EQ(ToMicrometres(nf, c.size), c.micrometres) << c.size << " at " << c.accuracy;
    }
}

TEST(Elumatec, SolvedTaskFile)
{
    const NumberFormat nf = DecimalFormat(1);
    auto d = SolvedWithRows(MillimetreSizes, nf);
    const SawFileInput input{d.get(), &nf, "tasks/door-frames.tsk"};
    EXPECT_EQ(CountElumatecDataSets(input), 5);
    // The header takes the file name without folder and extension, cut or blank-filled to 8
    // characters. "\x02" stays a literal of its own, since a hex escape would swallow the digits
    // after it.
    const std::string expected =
        std::string("\x02") + "10005door-fra\r\n" +
        // Layout 1 twice: each bar's first data set carries its length.
        DataSet("6000000", "1500000", "0004", "        A1") +
        DataSet("6000000", "1500000", "0004", "        A1") +
        // Shortest pieces first; the mark cut to 10 characters, an empty one ten blanks.
        DataSet("4000000", "0700000", "0002", "          ") +
        DataSet("0000000", "1234500", "0002", "MARK-LONGE") +
        DataSet("4000000", "0700000", "0001", "          ");
    const std::string file = WrittenFile(WriteElumatecFile, input);
    EXPECT_EQ(file, expected);
    // Every data line is 128 bytes with its CR LF.
    EXPECT_EQ(DataSet("6000000", "1500000", "0004", "        A1").size(), 128u);
    EXPECT_EQ(file.size(), 16u + 5 * 128u);
}

TEST(Elumatec, MarksAndNamesAreCutByCharacters)
{
    const NumberFormat nf = DecimalFormat(1);
    auto d = SolvedWithRows(MillimetreSizes, nf);
    // Outer blanks go before the cut to 10 characters. The marks change after the rows are filled,
    // so the expected text depends on the writer taking them from the task.
    d->PartGrMark[1] = " Tür-Öffnung-1 ";
    d->PartGrMark[2] = "Ü";
    const std::string file = WrittenFile(WriteElumatecFile, {d.get(), &nf, "Türen.tsk"});
    // 17 bytes instead of 16, because ü takes two bytes while the name is still filled to 8
    // characters.
    EXPECT_EQ(file.substr(0, 17), "\x02"
                                  "10005Türen   \r\n");
    EXPECT_NE(file.find("09000Tür-Öffnun          Info"), std::string::npos);
    EXPECT_NE(file.find("09000         Ü          Info"), std::string::npos);
}

TEST(Elumatec, InchTask)
{
    const NumberFormat nf = InchFormat();
    auto d = SolvedWithRows(InchSizes, nf);
    const std::string file = WrittenFile(WriteElumatecFile, {d.get(), &nf, "door.tsk"});
    // Must hold before going on: substr throws when its start lies past the end.
    ASSERT_EQ(file.size(), 16u + 5 * 128u);
    EXPECT_EQ(file.substr(0, 16), "\x02"
                                  "10005door    \r\n");
    // 20' bar, 5' pieces; 12' bar with 10 1/2" pieces, then 2'-6 1/4".
    EXPECT_EQ(file.substr(16, 19), "\x02"
                                   "609600015240000004");
    EXPECT_EQ(file.substr(16 + 2 * 128, 19), "\x02"
                                             "365760002667000002");
    // Second data set of the same bar, so its bar length is zero; 484/16 = 30.25 inches gives
    // 0768350.
    EXPECT_EQ(file.substr(16 + 3 * 128, 19), "\x02"
                                             "000000007683500002");
}

TEST(Elumatec, LengthsOfTenMetresAreRefusedBeforeWriting)
{
    NumberFormat nf = DecimalFormat(1);
    // A 10 m bar, then a 10 m piece: both would need eight digits.
    for (int which = 0; which < 2; ++which) {
        SolvedSizes sizes = MillimetreSizes;
        (which == 0 ? sizes.longBar : sizes.longPiece) = 100000;
        // The layout puts four long pieces on this bar, so it grows to 40 m to hold them.
        if (which == 1)
            sizes.longBar = 400000;
        auto d = SolvedWithRows(sizes, nf);
        EXPECT_EQ(WrittenFile(WriteElumatecFile, {d.get(), &nf, "door.tsk"}, SawFileResult::LengthTooLarge),
                  "");
    }
    EXPECT_NE(SawFileMessage(SawFileResult::LengthTooLarge), "");
    EXPECT_EQ(SawFileMessage(SawFileResult::WriteFailed), "Layout export file write error");
    // 9999.999 mm still fits.
    nf = DecimalFormat(3);
    // At three decimals a size is already in micrometres, so 9999999 is the largest value seven
    // digits can hold.
    SolvedSizes fits{9999999, 4000000, 1500000, 1234500, 700000};
    auto d = SolvedWithRows(fits, nf);
    const std::string file = WrittenFile(WriteElumatecFile, {d.get(), &nf, "door.tsk"});
    EXPECT_EQ(file.substr(17, 14), "99999991500000");
}

TEST(TigerStop, LinesOfTheSolvedTask)
{
    // Unlike the Elumatec file, the bar length is repeated on the lines that share a bar, and
    // longer pieces come first. Inch sizes appear as decimal inches: 484 sixteenths become
    // 30.2500.
    const struct {
        const char* name;
        NumberFormat nf;
        SolvedSizes sizes;
        std::vector<std::string> lines;
    } cases[] = {
        {"one decimal",
         DecimalFormat(1),
         MillimetreSizes,
         {"6000.0,1500.0,4", "6000.0,1500.0,4", "4000.0,1234.5,2", "4000.0,700.0,2", "4000.0,700.0,1"}},
        {"two decimals",
         DecimalFormat(2),
         {600000, 400000, 150000, 123450, 70000},
         {"6000.00,1500.00,4", "6000.00,1500.00,4", "4000.00,1234.50,2", "4000.00,700.00,2",
          "4000.00,700.00,1"}},
        {"sixteenths",
         InchFormat(),
         InchSizes,
         {"240.0000,60.0000,4", "240.0000,60.0000,4", "144.0000,30.2500,2", "144.0000,10.5000,2",
          "144.0000,10.5000,1"}},
    };
    for (const auto& c : cases) {
        auto d = SolvedWithRows(c.sizes, c.nf);
        std::string expected = "StockSizeToUse,PartToCutSize,Qty\r\n";
        for (const auto& line : c.lines)
            expected += line + "\r\n";
        EXPECT_EQ(WrittenFile(WriteTigerStopFile, {d.get(), &c.nf, "door.tsk"}), expected) << c.name;
    }
}

TEST(SawFiles, AFailedWriteIsReported)
{
    const NumberFormat nf = DecimalFormat(1);
    auto d = SolvedWithRows(MillimetreSizes, nf);
    const SawFileInput input{d.get(), &nf, "door.tsk"};
    for (int failFrom : {0, 1, 4}) {
        StringSink a, b;
        a.failFrom = b.failFrom = failFrom;
        EXPECT_EQ(WriteElumatecFile(a, input), SawFileResult::WriteFailed) << failFrom;
        EXPECT_EQ(WriteTigerStopFile(b, input), SawFileResult::WriteFailed) << failFrom;
    }
    testsupport::TempDir dir;
    // Set before the sink exists and, by reverse destruction, lifted after it is gone. The test
    // never closes the sink itself, so the writer has to notice the failure before it returns.
    FileSizeLimit limit(0);
    FileTextSink full((dir / "door-TS.csv").string());
    EXPECT_EQ(WriteTigerStopFile(full, input), SawFileResult::WriteFailed);
}

} // namespace
