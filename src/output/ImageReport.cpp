/*
 * Prints cutting layouts as pictures, one picture to a page. A layout page is first drawn at
 * screen resolution onto an image kept in the form, and that image is then stretched into a frame
 * measured in millimetres on the sheet. The printing method asks, sets up the printer and passes a
 * callback that runs these two steps page by page and hands back how many bars fitted. The
 * picture, the captions and the chosen pages are members, so they must be filled before a page is
 * painted.
 */
#include "output/ImageReport.h"

#include "output/DrawLayouts.h"
#include "output/ViewForm.h"
#include "toolkit/Dialogs.h"
#include "toolkit/PrintProgress.h"
#include "toolkit/PrinterText.h"
#include "workspace/Messages.h"
#include "workspace/Program.h"
#include "workspace/SettingsStartup.h"
#include "workspace/TasksForm.h"

#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <cmath>

using toolkit::mbOK;
using toolkit::mbOKCancel;
using toolkit::mrOk;

namespace {

// The report form's own resolution: the picture's canvas has its frame's size at this.
constexpr double ScreenDpi = 96;

// Millimetres become device pixels, rounded to the nearest: the 257.81 by 171.03 mm picture at 96
// dpi gives a canvas of 974 by 646 pixels.
int Pixels(double mm, double dpi)
{
    return int(std::lround(mm / 25.4 * dpi));
}

QFont ArialFont(int points)
{
    QFont font(QStringLiteral("Arial"));
    // Steers the substitution to another sans serif font where Arial is not installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points);
    return font;
}

} // namespace

TImageReport::TImageReport(TProgram& program, QWidget* parent)
    : QWidget(parent), Program(program),
      QRImage1(Pixels(PictureWidth, ScreenDpi), Pixels(PictureHeight, ScreenDpi), QImage::Format_RGB32)
{
    Program.ImageReport = this;
    setObjectName("ImageReport");
    setWindowTitle(Program.Title);
    // A QImage created by size has undefined pixels, so without this a page painted before the
    // first drawing would show garbage.
    QRImage1.fill(Qt::white);
}

// Defined here because the unique_ptr member needs the complete QPrinter, which the header only
// declares.
TImageReport::~TImageReport() = default;

QPrinter& TImageReport::Printer()
{
    // Created on first use and then kept, so later prints start from the same printer object.
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setDocName("STVN Image");
        printer_->setPageSize(QPageSize(QPageSize::A4));
        printer_->setPageOrientation(QPageLayout::Landscape);
        printer_->setPageMargins(QMarginsF(LeftMargin, TopMargin, 15, 10), QPageLayout::Millimeter);
        // Puts the painter's origin at the sheet's corner; PaintPage therefore adds the margins
        // itself.
        printer_->setFullPage(true);
    }
    return *printer_;
}

void TImageReport::PaintPage(QPainter& painter) const
{
    // The horizontal resolution serves both directions, so the page keeps its proportions only on
    // a device with equal ones.
    const double dpi = painter.device()->logicalDpiX();
    const double x0 = LeftMargin, y0 = TopMargin;
    auto label = [&](const QString& text, int points, double left, double top) {
        painter.setFont(ArialFont(points));
        painter.setPen(Qt::black);
        const QFontMetrics fm = painter.fontMetrics();
        // drawText places the baseline, so the ascent is added to make the given top the upper
        // edge of the text.
        painter.drawText(Pixels(x0 + left, dpi), Pixels(y0 + top, dpi) + fm.ascent(), text);
    };
    label(DateQRLab, 12, 5.08, 2.96);
    label(TaskQRLab, 10, 69.2, 3.81);
    label(NameQRLab, 12, 104.99, 2.96);
    // At 600 dpi this frame is 6090 pixels wide, so the 974 pixel canvas is enlarged about six
    // times, hence the smooth transform.
    const QRect frame(Pixels(x0 + PictureLeft, dpi), Pixels(y0 + PictureTop, dpi), Pixels(PictureWidth, dpi),
                      Pixels(PictureHeight, dpi));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(frame, QRImage1.convertToFormat(QImage::Format_RGB888));
}

int TImageReport::DrawPicture(TViewForm& view, int firstRow)
{
    LayoutDrawOptions o = view.DrawOptions(true);
    // Scales the drawing from the view's width to the canvas: a view 487 pixels wide gives 974 /
    // 487 = 2. The lower bound of 1 prevents a division by zero.
    o.printScale = double(QRImage1.width()) / std::max(1, view.Image1->width());
    QPainter painter(&QRImage1);
    const LayoutDrawResult r =
        DrawLayouts(painter, QRImage1.width(), QRImage1.height(), view.Drawing, Program.Number, o, firstRow);
    return r.barsFit;
}

void TImageReport::PrintLayoutImages(TViewForm& view, bool all)
{
    const int rows = view.Drawing.layRows;
    const QString question =
        all ? "Print all layout images now:\rLayout Nos: 1  -  " + QString::number(rows) + " ?"
            : "Print current image now:\rLayout Nos: " + QString::number(view.ViewFirstLayout) + "  -  " +
                  QString::number(view.ViewLastLayout) + " ?";
    if (ShowMessageDialog(question, DialogKind::Confirmation, mbOKCancel) != mrOk)
        return;
    QPrinter& printer = Printer();
    const IniSettings& ini = Program.Settings.Ini;
    toolkit::PrinterText::usePdfWhenNoPrinter(
        printer, QString::fromStdString(ProgramPath(AutomaticExportName(
                     ini.ExportFileName, ProposedExportName(ini.TaskFileName, "-layouts.pdf")))));
    toolkit::PageRange pages;
    if (!toolkit::PrintSetupDialog(printer, "Print", all, pages))
        return;
    // Reached only when both dialogs were accepted; a cancel leaves the view and these members
    // untouched.
    FirstPage = pages.firstPage;
    LastPage = pages.lastPage;

    view.setEnabled(false);
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    const TTasksForm* tasks = Program.TasksForm;
    NameQRLab = tasks && tasks->TitleEdit ? tasks->TitleEdit->text() : QString();
    DateQRLab = locale.toString(now.date(), QLocale::ShortFormat) + "   " +
                locale.toString(now.time(), QLocale::ShortFormat);
    const int savedFirst = view.ViewFirstLayout;
    // The view comes back whatever happens below.
    struct Restore {
        TViewForm& view;
        int first;
        ~Restore()
        {
            // Runs on every way out from here, after the error message too. The painter and the
            // progress window are declared later, so they are already gone by then.
            view.ViewFirstLayout = first;
            view.setEnabled(true);
            view.DrawLayoutsOnView(first);
            view.raise();
            view.activateWindow();
        }
    } restore{view, savedFirst};

    const ImagePageRange range =
        ImagePages(all, view.ViewFirstLayout, rows, view.ViewBarsFit, FirstPage, LastPage);
    // The range has been worked out above, so the choice can be cleared and does not limit the
    // next print.
    FirstPage = LastPage = 0;
    // The set-up dialog can change the page layout, while PaintPage counts on a landscape sheet
    // with its origin at the corner.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setFullPage(true);
    QPainter painter;
    bool failed = false;
    // Shown from the first page until the document has been sent.
    std::unique_ptr<toolkit::PrintProgress> progress;
    int page = 0;
    PrintedPages = PrintImagePages(range, rows, [&](int firstRow) {
        if (!progress)
            progress = std::make_unique<toolkit::PrintProgress>(&view);
        // Both ends count: start 3 and stop 7 make 5 pages, and first row 5 is passed as offset 2.
        // A stop of 0 means a single page.
        const int total = range.stop == 0 ? 1 : range.stop - range.start + 1;
        progress->setPage(++page, range.stop == 0 ? 0 : firstRow - range.start, total);
        const int fit = DrawPicture(view, firstRow);
        // The first page opens the document with begin, which already supplies a page; only later
        // ones call newPage. If no page is asked for, no print job is started.
        if (!painter.isActive() ? !painter.begin(&printer) : !printer.newPage()) {
            failed = true;
            return -1;
        }
        PaintPage(painter);
        return fit;
    });
    // Ending the painter finishes the document and can itself fail, so it is checked before the
    // progress window closes and the result is reported.
    if (painter.isActive() && !painter.end())
        failed = true;
    progress.reset();
    if (failed)
        ShowMessageDialog("Printer error: the layout images were not printed completely", DialogKind::Error,
                          mbOK);
}
