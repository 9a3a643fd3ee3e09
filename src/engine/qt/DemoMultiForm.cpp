/*
 * Shows a multi-track run in a window with two tabs, a read-only text log and a chart with its
 * legend. DrawScanTasks paints the chart data into the Drawing image, and ShowDrawing scales that
 * image into the label. Resizing and tab changes only call ShowDrawing, so they need no chart
 * data.
 */
#include "engine/qt/DemoMultiForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The low byte is red and the third byte blue: 0x0000FF is pure red and 0x808000 becomes (0, 128,
// 128), a teal.
QColor bgr(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

TDemoMultiForm::TDemoMultiForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("DemoMultiForm");
    setWindowTitle("Stavrin - Multi Track");
    resize(900, 520);
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName("MultiPages");
    layout->addWidget(Pages);

    auto* memoPage = new QWidget(Pages);
    memoPage->setObjectName("MemoTabSheet");
    auto* memoLayout = new QVBoxLayout(memoPage);
    MultiMemoLabel = new QLabel(memoPage);
    MultiMemoLabel->setObjectName("MultiMemoLabel");
    MultiMemo = new QPlainTextEdit(memoPage);
    MultiMemo->setObjectName("MultiMemo");
    MultiMemo->setReadOnly(true);
    MultiMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    MultiMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A fixed-pitch font, together with the disabled wrapping, keeps columns in the text aligned.
    MultiMemo->setFont(QFont("Courier New", 9));
    memoLayout->addWidget(MultiMemoLabel);
    memoLayout->addWidget(MultiMemo);
    Pages->addTab(memoPage, "Memo");

    auto* chartPage = new QWidget(Pages);
    chartPage->setObjectName("ChartTabSheet");
    auto* chartLayout = new QVBoxLayout(chartPage);
    MultiImage = new QLabel(chartPage);
    MultiImage->setObjectName("MultiImage");
    MultiImage->setMinimumSize(200, 150);
    // Without Ignored the pixmap's own size would feed back into the layout and keep the label
    // from shrinking.
    MultiImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    chartLayout->addWidget(MultiImage, 1);
    auto* legend = new QHBoxLayout;
    struct Entry {
        const char* caption;
        uint32_t color;
    };
    // Label8 stays hidden.
    const Entry entries[] = {{"Criter T", 0x0000FF},  {"Criter M", 0xFF00FF},  {"RunTime", 0xFFFFFF},
                             {"Eff Multi", 0x008000}, {"Eff Balan", 0x808000}, {"Box Multi", 0x00FF00},
                             {"BoxBalan", 0xFF0000},  {"", 0x00FFFF}};
    for (const Entry& e : entries) {
        auto* label = new QLabel(e.caption, chartPage);
        // The size is read before the push below, so the numbering starts at 1.
        label->setObjectName(QString("Label%1").arg(Legend.size() + 1));
        // Needed for the black Window colour to be painted behind the caption.
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, Qt::black);
        palette.setColor(QPalette::WindowText, bgr(e.color));
        label->setPalette(palette);
        legend->addWidget(label);
        Legend.push_back(label);
    }
    Legend.back()->hide();
    legend->addStretch();
    chartLayout->addLayout(legend);
    Pages->addTab(chartPage, "Chart");
    // ShowDrawing skips a hidden chart, so opening its tab has to catch up. Connecting after both
    // tabs are added avoids calls while the window is still being built.
    connect(Pages, &QTabWidget::currentChanged, this, [this] { ShowDrawing(); });

    // A black picture stands in until the first chart arrives.
    Drawing = QImage(engine::MultiImageWidth, engine::MultiImageHeight, QImage::Format_RGB32);
    Drawing.fill(Qt::black);
}

// The caption replaces the previous one, while the line is appended to the text already there.
void TDemoMultiForm::AddMultiHeaders(const std::string& caption, const std::string& line)
{
    MultiMemoLabel->setText(QString::fromStdString(caption));
    AddMultiLines({line});
}

void TDemoMultiForm::AddMultiLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        MultiMemo->appendPlainText(QString::fromStdString(line));
}

void TDemoMultiForm::DrawScanTasks(const engine::MultiChart& chart)
{
    // A chart without lines leaves the previous picture in place, even if it has texts.
    if (chart.lines.empty())
        return;
    Drawing = QImage(chart.width, chart.height, QImage::Format_RGB32);
    Drawing.fill(Qt::black);
    QPainter painter(&Drawing);
    for (const engine::ChartLine& line : chart.lines) {
        painter.setPen(bgr(line.color));
        QPolygon polygon;
        for (const engine::ChartPoint& p : line.points)
            polygon << QPoint(p.x, p.y);
        painter.drawPolyline(polygon);
    }
    painter.setFont(QFont("Arial", 10));
    for (const engine::ChartText& text : chart.texts) {
        painter.setPen(bgr(text.color));
        // Qt places text by its baseline, so the ascent is added to make text.y the top edge: y =
        // 10 with an ascent of 12 draws at 22.
        painter.drawText(QPoint(text.x, text.y + painter.fontMetrics().ascent()),
                         QString::fromStdString(text.text));
    }
    // Painting must be finished before ShowDrawing reads the image.
    painter.end();
    ShowDrawing();
}

void TDemoMultiForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ShowDrawing();
}

void TDemoMultiForm::ShowDrawing()
{
    // Scales from the full Drawing each time, so repeated resizing does not add blur; the picture
    // is stretched to fill the label.
    if (MultiImage && MultiImage->isVisible())
        MultiImage->setPixmap(QPixmap::fromImage(
            Drawing.scaled(MultiImage->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}
