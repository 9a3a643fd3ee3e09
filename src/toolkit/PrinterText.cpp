/*
 * Prints text on a QPrinter line by line. Writing only collects pieces, each with the font,
 * background and x position of that moment; drawLine later measures them, starts a new page if
 * needed and paints them on one baseline. A document must be open first, since the writing calls
 * return false without an active painter. A page that cannot be started sets failed_, which stops
 * further output and makes closing report failure.
 */
#include "toolkit/PrinterText.h"

#include <QFontMetricsF>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace toolkit {

PrinterText::PrinterText(QPrinter& printer) : printer_(printer)
{
    font_ = QFont(QStringLiteral("Courier New"));
    font_.setStyleHint(QFont::Monospace);
    font_.setFixedPitch(true);
    font_.setBold(true);
    font_.setPointSize(10);
}

PrinterText::~PrinterText()
{
    if (painter_.isActive())
        painter_.end();
}

bool PrinterText::usePdfWhenNoPrinter(QPrinter& printer, const QString& pdfFile)
{
    // Only native output with at least one printer installed is left alone; a printer already set
    // to PDF output gets the new file name as well.
    if (printer.outputFormat() == QPrinter::NativeFormat && !QPrinterInfo::availablePrinters().isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfFile);
    return true;
}

bool PrinterText::open()
{
    if (painter_.isActive())
        return true;
    if (!painter_.begin(&printer_))
        return false;
    line_.clear();
    x_ = y_ = 0;
    page_ = 1;
    failed_ = false;
    return true;
}

bool PrinterText::close()
{
    if (!painter_.isActive())
        return false;
    // Text written without a final endLine() is still waiting in line_ and would be lost.
    if (!line_.isEmpty())
        drawLine();
    return painter_.end() && !failed_;
}

int PrinterText::pixelsPerInch() const
{
    return printer_.resolution();
}

qreal PrinterText::pageHeight() const
{
    return printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
}

bool PrinterText::newPage()
{
    if (!printer_.newPage())
        failed_ = true;
    ++page_;
    y_ = 0;
    return !failed_;
}

bool PrinterText::drawLine()
{
    // An empty line has no pieces to measure, so the current font gives its height.
    qreal ascent = QFontMetricsF(font_, &printer_).ascent();
    qreal descent = QFontMetricsF(font_, &printer_).descent();
    qreal leading = QFontMetricsF(font_, &printer_).leading();
    if (!line_.isEmpty()) {
        ascent = descent = leading = 0;
        for (const Piece& piece : line_) {
            const QFontMetricsF metrics(piece.font, &printer_);
            ascent = std::max(ascent, metrics.ascent());
            descent = std::max(descent, metrics.descent());
            leading = std::max(leading, metrics.leading());
        }
    }
    const qreal height = ascent + descent + leading;
    // With a page height of 1000 and y_ at 980, a line of 30 goes to the next page, as 1010
    // exceeds 1000. At y_ 0 no page is started, or a line taller than the page would leave an
    // empty one before it.
    if (y_ > 0 && y_ + height > pageHeight() && !newPage())
        return false;
    for (const Piece& piece : line_) {
        painter_.setFont(piece.font);
        const QFontMetricsF metrics(piece.font, &printer_);
        const qreal width = metrics.horizontalAdvance(piece.text);
        if (piece.background != Qt::white)
            painter_.fillRect(QRectF(piece.x, y_, width, height), piece.background);
        // y_ is the top of the line while drawText takes the baseline; adding the largest ascent
        // puts small and large fonts on the same one.
        painter_.drawText(QPointF(piece.x, y_ + ascent), piece.text);
    }
    line_.clear();
    x_ = 0;
    y_ += height;
    return true;
}

bool PrinterText::write(const QString& text)
{
    if (!painter_.isActive() || failed_)
        return false;
    line_.append({text, font_, background_, x_});
    x_ += QFontMetricsF(font_, &printer_).horizontalAdvance(text);
    return true;
}

bool PrinterText::endLine()
{
    if (!painter_.isActive() || failed_)
        return false;
    return drawLine();
}

bool PrinterText::formFeed()
{
    if (!painter_.isActive() || failed_)
        return false;
    if (!line_.isEmpty() && !drawLine())
        return false;
    return newPage();
}

void PrinterText::setStyle(bool bold, bool italic, bool underline)
{
    font_.setBold(bold);
    font_.setItalic(italic);
    font_.setUnderline(underline);
}

void PrinterText::setBackground(const QColor& colour)
{
    background_ = colour;
}

void PrinterText::setPointSize(int points)
{
    if (points > 0)
        font_.setPointSize(points);
}

void PrinterText::setPixelHeight(int pixels)
{
    if (pixels <= 0)
        return;
    // The height given is the whole cell (ascent and descent); the font size is the em.
    font_.setPixelSize(pixels);
    const qreal cell = QFontMetricsF(font_, &printer_).height();
    // Scales the em by the ratio of wanted to measured cell: for 40 pixels and a measured cell of
    // 50, 40 * 40 / 50 + 0.5 is 32.5, so the size becomes 32.
    if (cell > 0)
        font_.setPixelSize(std::max(1, int(pixels * pixels / cell + 0.5)));
}

} // namespace toolkit
