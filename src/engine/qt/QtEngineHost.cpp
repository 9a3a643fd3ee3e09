/*
 * Puts the engine's progress, messages and scan output on Qt windows. Each progress kind has a
 * slot that holds at most one window: createProgress fills it, the place, show, update and repaint
 * calls use it, and destroyProgress empties it. The slots are guarded pointers that turn null when
 * their window is deleted, so a call for a window that is gone does nothing.
 */
#include "engine/qt/QtEngineHost.h"

#include "engine/EngineClock.h"
#include "engine/qt/DemoMultiForm.h"
#include "engine/qt/WaitForm.h"
#include "engine/qt/WaitFormSRS.h"

#include <QApplication>
#include <QMessageBox>
#include <QWindow>

namespace engine {

QtEngineHost::QtEngineHost(QWidget* mainWindow) : mainWindow_(mainWindow) {}

QtEngineHost::~QtEngineHost()
{
    // The progress windows have no parent that would delete them, so the host does. An empty slot
    // gives null, which delete ignores.
    delete run_.data();
    delete range_.data();
}

QPointer<WaitForm>& QtEngineHost::slot(ProgressKind kind)
{
    return kind == ProgressKind::Run ? run_ : range_;
}

WaitForm* QtEngineHost::progressWindow(ProgressKind kind) const
{
    return kind == ProgressKind::Run ? run_.data() : range_.data();
}

double QtEngineHost::clockMs()
{
    return MonotonicMs();
}

void QtEngineHost::showMessage(MessageKind kind, const std::string& text)
{
    // Message texts may use a carriage return as their line break: "a\rb" shows as two lines.
    const QString body = QString::fromStdString(text).replace('\r', '\n');
    const QString title = QApplication::applicationName();
    if (kind == MessageKind::Error)
        QMessageBox::critical(mainWindow_, title, body, QMessageBox::Ok);
    else
        QMessageBox::information(mainWindow_, title, body, QMessageBox::Ok);
}

void QtEngineHost::createProgress(ProgressKind kind, std::function<void()> onEscape)
{
    QPointer<WaitForm>& w = slot(kind);
    // A window that still exists is kept, and only its Esc handler is replaced below.
    if (!w) {
        // Not a child of the main window: the caller disables that window during a run, and a
        // disabled parent would take the keyboard (and so Esc) from its child windows. The
        // window stays above the main window as its transient.
        if (kind == ProgressKind::Run)
            w = new WaitForm(nullptr);
        else
            w = new WaitFormSRS(nullptr);
        if (mainWindow_ && mainWindow_->window()->windowHandle()) {
            // winId makes Qt create the native window now; before that windowHandle would be null.
            w->winId();
            w->windowHandle()->setTransientParent(mainWindow_->window()->windowHandle());
        }
    }
    w->setEscapeHandler(std::move(onEscape));
}

void QtEngineHost::placeProgress(ProgressKind kind)
{
    WaitForm* w = slot(kind);
    if (!w || !mainWindow_)
        return;
    const QRect main = mainWindow_->frameGeometry();
    // A 272 x 106 window over a main window centred at (500, 400) goes to (364, 347).
    w->move(main.center() - QPoint(w->width() / 2, w->height() / 2));
}

void QtEngineHost::showProgress(ProgressKind kind, const ProgressView& view)
{
    if (WaitForm* w = slot(kind)) {
        w->setView(view);
        w->show();
        w->raise();
    }
}

void QtEngineHost::updateProgress(ProgressKind kind, const ProgressView& view)
{
    if (WaitForm* w = slot(kind))
        w->setView(view);
}

void QtEngineHost::repaintProgress(ProgressKind kind)
{
    if (WaitForm* w = slot(kind))
        w->repaint();
}

void QtEngineHost::destroyProgress(ProgressKind kind)
{
    QPointer<WaitForm>& w = slot(kind);
    if (!w)
        return;
    w->hide();
    delete w.data();
    w = nullptr;
}

void QtEngineHost::processEvents()
{
    // Pending key presses are delivered inside this call, so the Esc handler can run before it
    // returns.
    QCoreApplication::processEvents();
}

void QtEngineHost::setMultiTrackForm(TDemoMultiForm* form)
{
    multi_ = form;
}

void QtEngineHost::multiTrackHeaders(const std::string& caption, const std::string& line)
{
    if (!multi_)
        return;
    // Only the headers bring the window up; lines and chart fill it without showing it.
    multi_->AddMultiHeaders(caption, line);
    multi_->show();
}

void QtEngineHost::multiTrackLines(const std::vector<std::string>& lines)
{
    if (multi_)
        multi_->AddMultiLines(lines);
}

void QtEngineHost::multiTrackChart(const MultiChart& chart)
{
    if (multi_)
        multi_->DrawScanTasks(chart);
}

} // namespace engine
