#pragma once

// The report form that prints layout images: an A4 landscape page with a title line (the caption
// "Layouts for a task:", the date and time, the task's title) above one stretched picture of the
// layouts. The page paints on any paint device; printing runs one page per image.

#include "output/core/ExportFiles.h"
#include "workspace/core/ExportNames.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class TProgram;
class TViewForm;

class TImageReport : public QWidget {
    Q_OBJECT
public:
    explicit TImageReport(TProgram& program, QWidget* parent = nullptr);
    ~TImageReport() override;

    TProgram& Program;

    // The page in millimetres.
    static constexpr double PageWidth = 297, PageHeight = 210;
    static constexpr double LeftMargin = 15, TopMargin = 5;
    // The picture within the band, which starts at the margins.
    static constexpr double PictureLeft = 1.69, PictureTop = 10.16, PictureWidth = 257.81,
                            PictureHeight = 171.03;

    // The labels' captions.
    QString TaskQRLab = "Layouts for a task:";
    QString DateQRLab;
    QString NameQRLab;
    // The picture's canvas: the picture's frame in screen pixels.
    QImage QRImage1;

    // Pages chosen in the set-up dialog (0: all), reset after each use.
    int FirstPage = 0;
    int LastPage = 0;

    QPrinter& Printer();
    // Paints the page on a painter whose device is the whole sheet (origin at its corner).
    void PaintPage(QPainter& painter) const;
    // Draws the layouts from a row onto the picture with the view's print settings; returns the
    // bars that fit.
    int DrawPicture(TViewForm& view, int firstRow);

    // Asks, sets the printer up and prints the current view or all layouts, one page per image.
    // The view gets back its first row and is enabled and redrawn, also when printing failed.
    void PrintLayoutImages(TViewForm& view, bool all);
    // The first rows of the pages printed last.
    std::vector<int> PrintedPages;

private:
    std::unique_ptr<QPrinter> printer_;
};
