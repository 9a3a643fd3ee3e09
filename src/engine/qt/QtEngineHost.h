#pragma once

// The engine's real host: progress windows as Qt windows, message boxes, the monotonic clock
// and the Qt event loop. The application derives from it to place the windows over its main
// window, to route boxes through its own message routine and to fill its developer labels.

#include "engine/EngineHost.h"

#include <QPointer>

#include <memory>

class QWidget;
class TDemoMultiForm;

namespace engine {

class WaitForm;

class QtEngineHost : public EngineHost {
public:
    explicit QtEngineHost(QWidget* mainWindow = nullptr);
    ~QtEngineHost() override;

    void setMainWindow(QWidget* w) { mainWindow_ = w; }
    QWidget* mainWindow() const { return mainWindow_; }
    // The window of a kind while it exists, else null.
    WaitForm* progressWindow(ProgressKind kind) const;

    double clockMs() override;
    void showMessage(MessageKind kind, const std::string& text) override;
    void createProgress(ProgressKind kind, std::function<void()> onEscape) override;
    // Centres the window over the main window.
    void placeProgress(ProgressKind kind) override;
    void showProgress(ProgressKind kind, const ProgressView& view) override;
    void updateProgress(ProgressKind kind, const ProgressView& view) override;
    void repaintProgress(ProgressKind kind) override;
    void destroyProgress(ProgressKind kind) override;
    void processEvents() override;

    // The Multi Track window the engine's scan goes to; shown when a scan starts to feed it.
    void setMultiTrackForm(TDemoMultiForm* form);
    void multiTrackHeaders(const std::string& caption, const std::string& line) override;
    void multiTrackLines(const std::vector<std::string>& lines) override;
    void multiTrackChart(const MultiChart& chart) override;

private:
    QPointer<WaitForm>& slot(ProgressKind kind);

    QPointer<QWidget> mainWindow_;
    QPointer<WaitForm> run_;
    QPointer<WaitForm> range_;
    QPointer<TDemoMultiForm> multi_;
};

} // namespace engine
