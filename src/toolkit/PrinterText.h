#pragma once

// Text printing on a QPrinter: lines of fixed-pitch text drawn one after another, a new page when
// a page is full or on a form feed, and font changes that apply to the text written after them.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainter>
#include <QString>

class QPrinter;

namespace toolkit {

class PrinterText {
public:
    explicit PrinterText(QPrinter& printer);
    ~PrinterText();
    PrinterText(const PrinterText&) = delete;
    PrinterText& operator=(const PrinterText&) = delete;

    // Sends the document to a PDF file when no printer is set up; true when it does.
    static bool usePdfWhenNoPrinter(QPrinter& printer, const QString& pdfFile);

    // Starts the document ("Courier New", fixed pitch, bold, 10 points, white); false when the
    // printer cannot be opened.
    bool open();
    // Ends the document; false when it was not open or the printer failed.
    bool close();
    bool isOpen() const { return painter_.isActive(); }

    bool write(const QString& text);
    bool endLine();
    bool formFeed();

    void setStyle(bool bold, bool italic, bool underline);
    void setBackground(const QColor& colour);
    void setPointSize(int points);
    // Cell height of the font in printer pixels.
    void setPixelHeight(int pixels);
    int pixelsPerInch() const;
    int pageNumber() const { return page_; }

private:
    // Text of the current line, drawn on one baseline when the line ends.
    struct Piece {
        QString text;
        QFont font;
        QColor background;
        qreal x;
    };

    bool drawLine();
    bool newPage();
    qreal pageHeight() const;

    QPrinter& printer_;
    QPainter painter_;
    QFont font_;
    QColor background_ = Qt::white;
    QList<Piece> line_;
    qreal x_ = 0;
    qreal y_ = 0;
    int page_ = 1;
    bool failed_ = false;
};

} // namespace toolkit
