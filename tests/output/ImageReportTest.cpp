// Layout image printing: the report page painted on an image and printed into a PDF that
// pdftotext and pdftoppm read back.
#include "output/ImageReport.h"

#include "output/ViewForm.h"

#include "BarSolution.h"
#include "tests/workspace/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>

namespace {

using toolkit::mrCancel;
using toolkit::mrOk;
using toolkit::ShownDialog;

// Runs a command line tool to its end and returns its standard output. A tool that hangs for 60
// seconds or ends with a non-zero code only marks the test as failed; the caller still gets
// whatever text was read.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Pixels that are not white in a part of an image (fractions of its width and height).
int Marked(const QImage& image, double left, double top, double right, double bottom)
{
    int n = 0;
    // The bounds are cut to whole pixels and the far edge is left out, so a fraction of 1.0 stops
    // at the last row or column. On a 585 pixel wide sheet, 0 to 0.05 covers columns 0 to 28.
    for (int y = int(top * image.height()); y < int(bottom * image.height()); ++y)
        for (int x = int(left * image.width()); x < int(right * image.width()); ++x) {
            const QColor c = image.pixelColor(x, y);
            // White sums to 765. A grey of 240 gives exactly 720 and still passes as white, 239
            // gives 717 and counts, so faint smoothing at the edges of lines is ignored.
            n += c.red() + c.green() + c.blue() < 720;
        }
    return n;
}

class ImagePrinting : public MainWindow {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because program and form used below come from it.
        MainWindow::SetUp();
        view = program.Create<TViewForm>(program);
        report = program.Create<TImageReport>(program);
        form->TitleEdit->setText("Door frames");
    }
    void Open(int rows)
    {
        // The view keeps this function after Open has returned, so rows is captured by value. A
        // second Open in the same test replaces it.
        view->SolutionSource = [rows](LayoutDrawing& d) {
            d = Solution(rows);
            return true;
        };
        view->show();
        QApplication::processEvents();
    }
    // Bars as wide as it takes for the report picture to hold fit of them.
    void FitOnReport(int fit)
    {
        // Leaves CntPix at the first width from 2 to 399 that gives the wanted count; the prints
        // that follow depend on that value staying in the view.
        for (view->CntPix = 2; view->CntPix < 400; ++view->CntPix)
            if (report->DrawPicture(*view, 1) == fit)
                return;
        // FAIL returns from this helper only, so the calling test goes on with CntPix at 400.
        FAIL() << "no bar width gives " << fit << " bars";
    }
    QString Pdf() const { return home.path + "/layouts.pdf"; }
    // A page of the PDF as a picture (50 dots an inch).
    QImage Page(int page) const
    {
        const QString base = home.path + "/page";
        // With -singlefile the tool adds no page number to the name, so each call overwrites the
        // same page.png. The image is loaded before returning, so pages fetched earlier keep their
        // own pixels.
        RunTool("pdftoppm", {"-png", "-r", "50", "-f", QString::number(page), "-l", QString::number(page),
                             "-singlefile", Pdf(), base});
        return QImage(base + ".png");
    }

    TViewForm* view = nullptr;
    TImageReport* report = nullptr;
};

// Neighbouring pages share one layout: with ten bars a page the start moves on by nine, giving 1,
// 10 and 19, and the last page holds 19 to 25.
TEST_F(ImagePrinting, AllOf25LayoutsTenToAPageStartAtRows1_10And19)
{
    Open(25);
    FitOnReport(10);
    view->RightButClick();
    const int first = view->ViewFirstLayout;
    // If the view already stood at layout 1, the check at the end could not tell a restored view
    // from one left at the start.
    ASSERT_GT(first, 1);
    // Both answers are queued beforehand, as the question and the print set-up come up inside
    // PrintLayoutImages.
    dialogs.setNextAnswer(mrOk);
    dialogs.setNextPrint(Pdf());
    view->PrintLayoutImages(true);
    EXPECT_EQ(dialogs.messages(), QStringList{"Print all layout images now:\rLayout Nos: 1  -  25 ?"});
    EXPECT_TRUE(dialogs.shown().back().choosePages);
    EXPECT_EQ(report->PrintedPages, (std::vector<int>{1, 10, 19}));

    const QString text = RunTool("pdftotext", {"-layout", Pdf(), "-"});
    // pdftotext ends every page with a form feed, the last one too, so the empty part after it is
    // skipped.
    const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3) << text.toStdString();
    for (const QString& page : pages) {
        EXPECT_TRUE(page.contains("Layouts for a task:")) << page.toStdString();
        EXPECT_TRUE(page.contains("Door frames"));
        // With -layout the tool pads with blanks to keep positions, so both sides are compared
        // with their blanks collapsed.
        EXPECT_TRUE(page.simplified().contains(report->DateQRLab.simplified())) << page.toStdString();
    }
    // A landscape page; the last page holds 7 bars, so the right of its picture stays empty.
    const QImage one = Page(1), three = Page(3);
    // An image that could not be loaded has no pixels, and would pass the check for an empty strip
    // below.
    ASSERT_FALSE(three.isNull());
    EXPECT_GT(three.width(), three.height());
    EXPECT_GT(Marked(one, 0.10, 0.20, 0.50, 0.80), 1000);
    EXPECT_GT(Marked(three, 0.10, 0.20, 0.50, 0.80), 1000);
    // The same strip has marks on the full first page, which shows that it lies within the picture
    // and is blank on page 3 for want of bars.
    EXPECT_GT(Marked(one, 0.84, 0.20, 0.90, 0.80), 200);
    EXPECT_EQ(Marked(three, 0.84, 0.20, 0.90, 0.80), 0);

    // The view is back where it was, enabled, and drawn again.
    EXPECT_EQ(view->ViewFirstLayout, first);
    EXPECT_TRUE(view->isEnabled());
}

TEST_F(ImagePrinting, CurrentViewIsOnePageAndTheViewIsRedrawnAfterwards)
{
    Open(25);
    view->RightButClick();
    const int first = view->ViewFirstLayout;
    // Black is painted over the old picture so that a missing redraw shows: the count of marked
    // pixels alone would also pass on a black image, the corner pixel would not.
    view->Image1->Bitmap.fill(Qt::black);
    dialogs.setNextAnswer(mrOk);
    dialogs.setNextPrint(Pdf());
    view->PrintLayoutImages(false);
    EXPECT_EQ(dialogs.messages(), QStringList{QString("Print current image now:\rLayout Nos: %1  -  %2 ?")
                                                  .arg(first)
                                                  .arg(view->ViewLastLayout)});
    EXPECT_FALSE(dialogs.shown().back().choosePages);
    EXPECT_EQ(report->PrintedPages, std::vector<int>{first});
    EXPECT_EQ(RunTool("pdftotext", {Pdf(), "-"}).count('\f'), 1);
    EXPECT_EQ(view->ViewFirstLayout, first);
    EXPECT_GT(Marked(view->Picture(), 0, 0, 1, 1), 0) << "redrawn";
    EXPECT_NE(view->Picture().pixelColor(1, 1), QColor(Qt::black));
}

TEST_F(ImagePrinting, CancellingTheQuestionOrTheSetUpPrintsNothing)
{
    Open(25);
    dialogs.setNextAnswer(mrCancel);
    view->PrintLayoutImages(true);
    dialogs.setNextAnswer(mrOk);
    dialogs.setNextPrint("");
    view->PrintLayoutImages(true);
    // One dialog from the first call, which stops at the question, and two from the second: the
    // question and the set-up.
    EXPECT_EQ(dialogs.shown().size(), 3u);
    EXPECT_FALSE(QFile::exists(Pdf()));
    EXPECT_TRUE(view->isEnabled());
}

TEST_F(ImagePrinting, APageRangePastTheLastRowPrintsNothing)
{
    Open(25);
    FitOnReport(10);
    // FitOnReport has changed the bar width, so the view is drawn again before ViewBarsFit is
    // read.
    view->RedrawLayoutView(1);
    const int step = view->ViewBarsFit - 1;
    ASSERT_GE(step, 1);
    dialogs.setNextAnswer(mrOk);
    dialogs.setNextPrint(Pdf(), 2, 3);
    view->PrintLayoutImages(true);
    // Printing begins at page 2, whose first layout is the last one of page 1.
    EXPECT_EQ(report->PrintedPages.front(), step + 1);
    dialogs.setNextAnswer(mrOk);
    dialogs.setNextPrint(home.path + "/past.pdf", 30, 31);
    view->PrintLayoutImages(true);
    // The list is emptied by a print without pages; it does not keep those of the print before.
    EXPECT_TRUE(report->PrintedPages.empty());
    EXPECT_FALSE(QFile::exists(home.path + "/past.pdf"));
    EXPECT_EQ(report->FirstPage, 0);
    EXPECT_EQ(report->LastPage, 0);
}

TEST_F(ImagePrinting, PrintButtonOffersAllLayoutsOnlyWhenTheyTakeMoreThanAPage)
{
    Open(3);
    view->PrintBut->click();
    EXPECT_TRUE(view->PrintPopup->isVisible());
    EXPECT_FALSE(view->PrintImageAll->isEnabled());
    EXPECT_TRUE(view->PrintImageCur->isEnabled());
    view->PrintPopup->hide();
    Open(40);
    view->RedrawLayoutView(1);
    view->PrintBut->click();
    EXPECT_TRUE(view->PrintImageAll->isEnabled());
    // The popup has to be closed here, or the last check would find it still open from this click.
    view->PrintPopup->hide();

    program.ImageReportFailed = true;
    view->PrintBut->click();
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Default printer was not found on program start.\rPlease turn on "
                          "printer/server and restart program."});
    EXPECT_FALSE(view->PrintPopup->isVisible());
}

TEST_F(ImagePrinting, ThePagePaintsOnAnyDevice)
{
    Open(5);
    // PrintLayoutImages is not run in this test, so the picture and both label texts that the page
    // needs are set by hand.
    report->DrawPicture(*view, 1);
    report->DateQRLab = "12.12.26   14:50";
    report->NameQRLab = "Door frames";
    // The sheet at 50 dots an inch.
    QImage sheet(585, 413, QImage::Format_RGB32);
    // 50 dots an inch are 50 / 0.0254, about 1969 dots a metre. At that density 585 by 413 pixels
    // make 11.7 by 8.26 inches, a landscape A4 sheet.
    sheet.setDotsPerMeterX(1969);
    sheet.setDotsPerMeterY(1969);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    report->PaintPage(painter);
    painter.end();
    // Title line above the picture, picture within its frame, margins empty.
    EXPECT_GT(Marked(sheet, 0.05, 0.02, 0.60, 0.08), 50);
    EXPECT_GT(Marked(sheet, 0.06, 0.10, 0.50, 0.85), 1000);
    EXPECT_EQ(Marked(sheet, 0.0, 0.0, 0.05, 1.0), 0);
    EXPECT_EQ(Marked(sheet, 0.0, 0.92, 1.0, 1.0), 0);
}

TEST_F(ImagePrinting, APrinterThatFailsIsReportedAndTheViewComesBack)
{
    Open(25);
    view->RightButClick();
    const int first = view->ViewFirstLayout;
    dialogs.setNextAnswer(mrOk);
    // The folder does not exist, so the PDF cannot be created.
    dialogs.setNextPrint(home.path + "/no such folder/layouts.pdf");
    view->PrintLayoutImages(true);
    EXPECT_EQ(dialogs.messages().back(), "Printer error: the layout images were not printed completely");
    // The page that failed is still recorded, and no further page is tried.
    EXPECT_EQ(report->PrintedPages, std::vector<int>{1});
    EXPECT_EQ(view->ViewFirstLayout, first);
    EXPECT_TRUE(view->isEnabled());
}

// Records the showing and hiding of the print's progress window, with its text and whether the
// document was complete in its file at that moment.
class ProgressWatch : public QObject {
public:
    // The filter sits on the application because the progress window comes up within the print
    // call, where the test has no hold of it.
    explicit ProgressWatch(QString pdf) : pdf_(std::move(pdf)) { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    QStringList log;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(object);
        if (!window || !window->isWindow() || window->windowTitle() != "Printing progress" ||
            (event->type() != QEvent::Show && event->type() != QEvent::Hide))
            return false;
        QFile file(pdf_);
        // A PDF closes with the %%EOF mark, so a file that is missing or still being written
        // counts as not complete.
        const bool complete = file.open(QIODevice::ReadOnly) && file.readAll().contains("%%EOF");
        const auto* text = window->findChild<QLabel*>();
        log << QString("%1 (%2), document %3")
                   .arg(event->type() == QEvent::Show ? "shown" : "hidden", text ? text->text() : QString(),
                        complete ? "complete" : "not complete");
        // False lets the event go on to its window; the watch only looks.
        return false;
    }

private:
    QString pdf_;
};

TEST_F(ImagePrinting, ThePrintShowsItsProgressWindowUntilTheDocumentIsComplete)
{
    Open(25);
    FitOnReport(10);
    {
        ProgressWatch watch(Pdf());
        dialogs.setNextAnswer(mrOk);
        dialogs.setNextPrint(Pdf());
        view->PrintLayoutImages(true);
        // Exactly two entries are expected: the window appears once, its text has moved on to page
        // 3 by the end, and it goes away only after the file is finished.
        EXPECT_EQ(
            watch.log.join(" | ").toStdString(),
            "shown (Printing page 1), document not complete | hidden (Printing page 3), document complete");
    }
    EXPECT_EQ(RunTool("pdftotext", {Pdf(), "-"}).count('\f'), 3);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && window->windowTitle() == "Printing progress");
    EXPECT_TRUE(view->isEnabled());

    // Nothing printed, no progress window.
    ProgressWatch watch(home.path + "/past.pdf");
    dialogs.setNextAnswer(mrOk);
    dialogs.setNextPrint(home.path + "/past.pdf", 30, 31);
    view->PrintLayoutImages(true);
    EXPECT_TRUE(watch.log.isEmpty()) << watch.log.join(" | ").toStdString();
}

} // namespace
