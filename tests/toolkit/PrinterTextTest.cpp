/*
 * Prints through PrinterText into a PDF and reads the text back with the external program
 * pdftotext, so the checks see what reached the pages. The fixture sets up an A4 printer writing
 * to a temporary file; a test opens the text, writes lines, closes it and only then reads the PDF.
 * The last test covers the choice of a PDF when there is no printer, and calls on a text that was
 * never opened.
 */
#include "toolkit/PrinterText.h"

#include "TestSupport.h"

#include <QPrinter>
#include <QProcess>
#include <gtest/gtest.h>

using namespace toolkit;

namespace {

// The text of a PDF as pdftotext lays it out; pages end with a form feed.
QString PdfText(const QString& pdf)
{
    // The program must be found on the PATH; the final "-" sends its result to standard output.
    // The checks here are EXPECT because ASSERT returns without a value, which a function
    // returning QString cannot do.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Members are initialized in the order they are declared, and pdf is built from dir, so dir has to
// stay first.
struct PdfPrinter : ::testing::Test {
    testsupport::TempDir dir;
    QString pdf = QString::fromStdString((dir / "out.pdf").string());
    QPrinter printer{QPrinter::HighResolution};

    PdfPrinter()
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
    }
};

TEST_F(PdfPrinter, LinesPagesAndFontsReachThePdf)
{
    PrinterText text(printer);
    ASSERT_TRUE(text.open());
    // Qt gives a high resolution printer 1200 dots per inch for PDF output.
    EXPECT_EQ(text.pixelsPerInch(), 1200);
    EXPECT_TRUE(text.write(QStringLiteral("     First line")));
    EXPECT_TRUE(text.endLine());
    text.setStyle(true, true, false);
    text.setBackground(QColor(0xDD, 0xDD, 0xDD));
    EXPECT_TRUE(text.write(QStringLiteral("Head")));
    text.setStyle(true, false, false);
    text.setBackground(Qt::white);
    text.setPointSize(6);
    EXPECT_TRUE(text.write(QStringLiteral(" small ÄÖÜ ß €")));
    EXPECT_TRUE(text.endLine());
    EXPECT_TRUE(text.formFeed());
    EXPECT_EQ(text.pageNumber(), 2);
    text.setPointSize(10);
    EXPECT_TRUE(text.write(QStringLiteral("Second page")));
    EXPECT_TRUE(text.endLine());
    ASSERT_TRUE(text.close());
    EXPECT_FALSE(text.write(QStringLiteral("after the end")));

    // The form feed after the last page leaves one more, empty piece, hence at least 2 and not
    // exactly 2.
    const QStringList pages = PdfText(pdf).split(QChar('\f'));
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("First line"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("small ÄÖÜ ß €"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Head"))) << pages[0].toStdString();
    // Comparing the whole trimmed page shows that nothing of the first page ran over onto it.
    EXPECT_TRUE(pages[1].trimmed() == QStringLiteral("Second page")) << pages[1].toStdString();
}

TEST_F(PdfPrinter, AFullPageGoesOnToTheNext)
{
    PrinterText text(printer);
    ASSERT_TRUE(text.open());
    // More lines than one A4 page holds, with no formFeed call: the page break has to come from
    // the text itself.
    for (int i = 1; i <= 150; ++i) {
        ASSERT_TRUE(text.write(QStringLiteral("Line %1").arg(i)));
        ASSERT_TRUE(text.endLine());
    }
    ASSERT_TRUE(text.close());
    EXPECT_GE(text.pageNumber(), 2);
    const QStringList pages = PdfText(pdf).split(QChar('\f'), Qt::SkipEmptyParts);
    // With the empty piece dropped, the count is that of the pages, and pageNumber must still give
    // it after close.
    ASSERT_EQ(pages.size(), text.pageNumber());
    QStringList all;
    for (const QString& page : pages)
        for (const QString& line : page.split(QChar('\n'), Qt::SkipEmptyParts))
            if (!line.trimmed().isEmpty())
                all << line.trimmed();
    // All 150 lines must arrive, so none is lost or printed twice at a page break.
    ASSERT_EQ(all.size(), 150);
    EXPECT_EQ(all.front(), QStringLiteral("Line 1"));
    EXPECT_EQ(all.back(), QStringLiteral("Line 150"));
}

TEST(PrinterText, NoPrinterMeansAPdf)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    EXPECT_TRUE(PrinterText::usePdfWhenNoPrinter(printer, QStringLiteral("x.pdf")));
    EXPECT_EQ(printer.outputFileName(), QStringLiteral("x.pdf"));
    PrinterText closed(printer);
    EXPECT_FALSE(closed.write(QStringLiteral("not open")));
    EXPECT_FALSE(closed.close());
}

} // namespace
