/*
 * Passes the text writers' output on to the printer and turns each text style into font settings
 * and a background colour.
 */
#include "output/PrinterSink.h"

#include <QString>

bool PrinterSink::write(std::string_view text)
{
    return printer_.write(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void PrinterSink::setStyle(TextStyle style)
{
    // Each case sets both font and background, so nothing of the previous style, such as the grey
    // of Head, carries over.
    switch (style) {
    case TextStyle::Body:
        printer_.setStyle(true, false, false);
        printer_.setBackground(Qt::white);
        break;
    case TextStyle::Title:
        printer_.setStyle(true, false, true);
        printer_.setBackground(Qt::white);
        break;
    case TextStyle::Head:
        printer_.setStyle(true, true, false);
        printer_.setBackground(QColor(0xDD, 0xDD, 0xDD));
        break;
    case TextStyle::Closing:
        printer_.setStyle(true, true, false);
        printer_.setBackground(Qt::white);
        break;
    }
}
