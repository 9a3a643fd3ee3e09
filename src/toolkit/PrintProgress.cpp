/*
 * Shows a modeless dialog with a label and a bar while pages are printed. The constructor only
 * builds it; setPage fills in the state, shows it when hidden and lets pending events run.
 */
#include "toolkit/PrintProgress.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace toolkit {

PrintProgress::PrintProgress(QWidget* owner) : window_(new QDialog(owner))
{
    window_->setObjectName("PrintProgress");
    window_->setWindowTitle(QStringLiteral("Printing progress"));
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(window_);
    text_ = new QLabel(window_);
    text_->setObjectName("ProgressLab");
    text_->setMinimumWidth(240);
    bar_ = new QProgressBar(window_);
    bar_->setObjectName("ProgressBar");
    layout->addWidget(text_);
    layout->addWidget(bar_);
}

PrintProgress::~PrintProgress()
{
    // The owner, as Qt parent, may have deleted the dialog already; the QPointer is then null and
    // the delete does nothing.
    if (window_)
        window_->close();
    delete window_;
}

void PrintProgress::setPage(int page, int done, int total)
{
    text_->setText(QStringLiteral("Printing page %1").arg(page));
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
    bar_->setRange(0, std::max(total, 1));
    bar_->setValue(std::clamp(done, 0, std::max(total, 1)));
    if (!window_->isVisible())
        window_->show();
    // Pages take a while to draw and send: the window shows its state before the work goes on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace toolkit
