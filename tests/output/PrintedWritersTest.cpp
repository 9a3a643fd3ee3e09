// The writers printed through QPrinter to a PDF: pdftotext reads back the lines they wrote.
#include "output/PrinterSink.h"
#include "output/core/LabelSheets.h"
#include "output/core/LayoutList.h"
#include "output/core/TaskReport.h"
#include "toolkit/PrinterText.h"

#include "TestSupport.h"
#include "core/DoorTask.h"
#include "core/SolvedTask.h"
#include "core/StringSink.h"

#include <QPrinter>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

namespace {

// Lines with their blanks collapsed; empty lines and page ends left out (pdftotext reads the text
// in cells of 6 points, the pitch of the body font, so runs of blanks may differ in other fonts).
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string joined;
        for (std::string word; words >> word;)
            joined += (joined.empty() ? "" : " ") + word;
        if (!joined.empty())
            out.push_back(joined);
    }
    return out;
}

// Non-empty lines without trailing blanks, shifted left by the indentation they share.
std::vector<std::string> Shifted(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    std::size_t indent = std::string::npos;
    for (const std::string& line : lines) {
        const auto end = line.find_last_not_of(" \f");
        if (end == std::string::npos)
            continue;
        out.push_back(line.substr(0, end + 1));
        indent = std::min(indent, out.back().find_first_not_of(' '));
    }
    for (std::string& line : out)
        line.erase(0, indent);
    return out;
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Lines printed in the body font, as the text meant them: every column in place.
void ExpectSameColumns(const std::string& pdf, const std::string& meant, std::size_t first, std::size_t last)
{
    auto body = [&](const std::string& text) {
        std::vector<std::string> lines;
        for (const std::string& line : Split(text))
            if (line.find_first_not_of(" \f") != std::string::npos)
                lines.push_back(line);
        EXPECT_GT(lines.size(), first + last);
        return Shifted(std::vector<std::string>(lines.begin() + long(first), lines.end() - long(last)));
    };
    EXPECT_EQ(body(pdf), body(meant)) << pdf;
}

struct PrintedWriters : ::testing::Test {
    testsupport::TempDir dir;

    // Writes through the printer into a PDF and returns its text and page count; the same writer
    // on a printing memory sink gives the text it meant.
    void print(const std::function<bool(TextSink&)>& writer, std::string& pdfText, std::string& meant,
               int& pages)
    {
        const QString pdf = QString::fromStdString((dir / "out.pdf").string());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        toolkit::PrinterText text(printer);
        ASSERT_TRUE(text.open());
        PrinterSink sink(text);
        ASSERT_TRUE(writer(sink));
        ASSERT_TRUE(text.close());
        pages = text.pageNumber();

        StringSink memory(true, printer.resolution());
        ASSERT_TRUE(writer(memory));
        meant = memory.text;

        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-fixed"),
                                                    QStringLiteral("6"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0);
        pdfText = process.readAllStandardOutput().toStdString();
    }
};

TEST_F(PrintedWriters, TaskReportInBothForms)
{
    for (int form : {0, 1}) {
        std::string pdf, meant;
        int pages = 0;
        print([&](TextSink& sink) { return WriteTaskReport(sink, DoorTask(), true, form); }, pdf, meant,
              pages);
        EXPECT_EQ(Words(pdf), Words(meant)) << "form " << form << "\n" << pdf;
        // The title line (12 points) and the closing line (6 points) have other pitches.
        ExpectSameColumns(pdf, meant, 1, 1);
        EXPECT_EQ(pages, 1);
        EXPECT_EQ(Words(pdf).front(), "12.12.2026, 14:50:00, TASK: Door frames");
        EXPECT_NE(pdf.find("3L"), std::string::npos);
    }
}

TEST_F(PrintedWriters, LayoutListOfTheInchTaskWrapsLongLines)
{
    const NumberFormat nf = InchFormat();
    auto d = SolvedTask(InchSizes);
    LayoutListInput input = LayoutListFromResult(*d, nf, GridOptions(0, 0), false);
    input.rows[0][4] = " " + input.rows[0][4] + "    " + input.rows[0][4] + "    " + input.rows[0][4];
    LayoutListOptions options;
    options.heading = true;
    options.costColumn = true;
    options.wrapping = true;
    std::string pdf, meant;
    int pages = 0;
    print([&](TextSink& sink) { return WriteLayoutList(sink, input, options); }, pdf, meant, pages);
    EXPECT_EQ(Words(pdf), Words(meant));
    ExpectSameColumns(pdf, meant, 0, 0);
    EXPECT_GE(Words(meant).size(), 7u); // the long row took more than one line
}

TEST_F(PrintedWriters, LabelPagesAndPageRange)
{
    const NumberFormat nf = DecimalFormat(1);
    auto d = ManyPieces(40);
    LabelInput in;
    in.run = d.get();
    in.format = &nf;
    in.taskFileName = "tasks/door.tsk";
    for (int sheet = 1; sheet <= 4; ++sheet) {
        std::string pdf, meant;
        int pages = 0;
        print([&](TextSink& sink) { return WriteLabelSheets(sink, in, sheet); }, pdf, meant, pages);
        EXPECT_EQ(Words(pdf), Words(meant)) << "sheet " << sheet;
        EXPECT_EQ(pages, 2) << "sheet " << sheet; // 36 or 30 labels a page
    }
    in.firstPage = in.lastPage = 2;
    std::string pdf, meant;
    int pages = 0;
    print([&](TextSink& sink) { return WriteLabelSheets(sink, in, 2); }, pdf, meant, pages);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(Words(pdf), Words(meant));
    EXPECT_EQ(Words(pdf).front(), "Page 2");
}

} // namespace
