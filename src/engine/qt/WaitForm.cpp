/*
 * Lays out a progress window of fixed size and copies the engine's view state into its bars and
 * labels. The constructors pass the variant to build, which creates the children once; after that
 * setView overwrites their contents at each call. Esc goes to the stored handler and leaves the
 * window open.
 */
#include "engine/qt/WaitForm.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

namespace engine {

namespace {

// 0xBBGGRR to a Qt colour.
QColor fromBgr(uint32_t bgr)
{
    // Red is the low byte, the reverse of the usual order: 0xFF0000 gives (0, 0, 255), which is
    // blue.
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

void setTextColor(QLabel* label, uint32_t bgr)
{
    // palette() gives a constant reference, so the colour is changed in a copy and set back.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, fromBgr(bgr));
    label->setPalette(p);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, uint32_t bgr, QRect geometry,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setAlignment(align);
    setTextColor(l, bgr);
    return l;
}

QProgressBar* makeBar(QWidget* parent, const char* name, QRect geometry)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(name);
    // Views must give percentages: QProgressBar ignores a value outside its range.
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    b->setGeometry(geometry);
    return b;
}

constexpr uint32_t Blue = 0xFF0000;
constexpr uint32_t Grey = 0x808080;

} // namespace

// The bar runs from x = 16 to 177 and so ends before the time label, which starts at 183.
WaitForm::WaitForm(QWidget* parent) : WaitForm(parent, true, 161) {}

// With CustomizeWindowHint only the hints named here apply, so the title bar gets no close button.
WaitForm::WaitForm(QWidget* parent, bool withTimeLab, int packBarWidth)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), withTimeLab_(withTimeLab)
{
    build(withTimeLab, packBarWidth);
}

void WaitForm::build(bool withTimeLab, int packBarWidth)
{
    setObjectName("WaitForm");
    setWindowTitle("STVN Optimizer ");
    setFixedSize(272, 106);
    setCursor(Qt::WaitCursor);
    QFont f("MS Sans Serif");
    // A size in pixels keeps the texts in step with the pixel geometry of the labels below.
    f.setPixelSize(13);
    setFont(f);

    PackProgBar = makeBar(this, "PackProgBar", QRect(16, 65, packBarWidth, 6));
    MultiProgBar = makeBar(this, "MultiProgBar", QRect(16, 32, 243, 20));
    ProgLab = makeLabel(this, "ProgLab", "Optimizer Run...  ", Blue, QRect(16, 8, 130, 18));
    WaitLab = makeLabel(this, "WaitLab", "Esc to abort", Blue, QRect(150, 8, 109, 18),
                        Qt::AlignRight | Qt::AlignVCenter);
    TimeLab = makeLabel(this, "TimeLab", "       Time", Blue, QRect(183, 58, 76, 18),
                        Qt::AlignRight | Qt::AlignVCenter);
    TimeLab->setToolTip("Clear packing time");
    // The label is created even when it stays hidden, so TimeLab is a valid pointer in both
    // variants.
    TimeLab->setVisible(withTimeLab);
    CritTimeLab = makeLabel(this, "CritTimeLab", "Criterion / Time:", Grey, QRect(16, 80, 110, 18));
    CritTopLab = makeLabel(this, "CritTopLab", "CritTop", ColorNavy, QRect(130, 80, 60, 18));
    TimeTopLab = makeLabel(this, "TimeTopLab", "Ttop", ColorNavy, QRect(190, 80, 69, 18),
                           Qt::AlignRight | Qt::AlignVCenter);
}

void WaitForm::setView(const ProgressView& v)
{
    setWindowTitle(QString::fromStdString(v.caption));
    PackProgBar->setValue(v.packBar);
    MultiProgBar->setValue(v.multiBar);
    ProgLab->setText(QString::fromStdString(v.progLab));
    WaitLab->setText(QString::fromStdString(v.waitLab));
    WaitLab->setVisible(v.waitLabVisible);
    if (withTimeLab_)
        TimeLab->setText(QString::fromStdString(v.timeLab));
    CritTimeLab->setText(QString::fromStdString(v.critTimeLab));
    CritTopLab->setText(QString::fromStdString(v.critTopLab));
    TimeTopLab->setText(QString::fromStdString(v.timeTopLab));
    setTextColor(CritTopLab, v.critTopColor);
    setTextColor(TimeTopLab, v.timeTopColor);
}

// Esc is accepted even without a handler, so it goes no further. Other keys are ignored and not
// given to QDialog, whose own key handling therefore does not run.
void WaitForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (onEscape_)
            onEscape_();
        event->accept();
        return;
    }
    event->ignore();
}

// Esc must not close the window: the run decides when it ends.
void WaitForm::reject() {}

} // namespace engine
