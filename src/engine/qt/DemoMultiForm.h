#pragma once

#include "engine/MultiTrack.h"

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QTabWidget;

// The Multi Track window: the engine's bundle scan as memo lines and a chart of the candidates.
// The engine only writes to it.
class TDemoMultiForm : public QWidget {
    Q_OBJECT
public:
    explicit TDemoMultiForm(QWidget* parent = nullptr);

    void AddMultiHeaders(const std::string& caption, const std::string& line);
    void AddMultiLines(const std::vector<std::string>& lines);
    void DrawScanTasks(const engine::MultiChart& chart);

    QTabWidget* Pages = nullptr;
    QLabel* MultiMemoLabel = nullptr;
    QPlainTextEdit* MultiMemo = nullptr;
    QLabel* MultiImage = nullptr;
    std::vector<QLabel*> Legend; // Label1..Label8
    // The 1600 x 1200 drawing the chart page shows scaled to its size.
    QImage Drawing;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowDrawing();
};
