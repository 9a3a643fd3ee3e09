#pragma once

// What the engine needs of the program that hosts it: a clock, message boxes, its progress
// windows and a message pump. The engine computes every text, bar position and colour of a
// progress window itself; the host only shows the state it is handed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct MultiChart;

enum class MessageKind { Information, Error };

// TWaitForm for an optimizer run, TWaitFormSRS for a stock range scan.
enum class ProgressKind { Run, RangeScan };

// Colours are 0xBBGGRR values.
constexpr uint32_t ColorNavy = 0x800000;
constexpr uint32_t ColorGrey = 0x808080;

// Everything a progress window shows. The range scan window has no TimeLab.
struct ProgressView {
    std::string caption = "STVN Optimizer ";
    int packBar = 0;  // PackProgBar, 0..100
    int multiBar = 0; // MultiProgBar, 0..100
    std::string progLab = "Optimizer Run...  ";
    std::string waitLab = "Esc to abort";
    bool waitLabVisible = true;
    std::string timeLab = "       Time";
    std::string critTimeLab = "Criterion / Time:";
    std::string critTopLab = "CritTop";
    std::string timeTopLab = "Ttop";
    uint32_t critTopColor = ColorNavy;
    uint32_t timeTopColor = ColorNavy;

    bool operator==(const ProgressView&) const = default;
};

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // Milliseconds from a fixed point; must never run backwards.
    virtual double clockMs() = 0;

    // A modal box with an OK button; the text uses "\r" for line breaks.
    virtual void showMessage(MessageKind kind, const std::string& text) = 0;

    // Creates the window of the kind if it does not exist; Esc pressed in it calls onEscape
    // (during processEvents).
    virtual void createProgress(ProgressKind kind, std::function<void()> onEscape) = 0;
    // The main window places the progress window over itself.
    virtual void placeProgress(ProgressKind kind) = 0;
    virtual void showProgress(ProgressKind kind, const ProgressView& view) = 0;
    virtual void updateProgress(ProgressKind kind, const ProgressView& view) = 0;
    virtual void repaintProgress(ProgressKind kind) = 0;
    // Hides and frees the window; nothing when it does not exist.
    virtual void destroyProgress(ProgressKind kind) = 0;

    // Lets pending user-interface messages run once.
    virtual void processEvents() = 0;

    // Developer mode of the main window and its three developer labels.
    virtual bool developerMode() const { return false; }
    virtual void setDeveloperFigures(const std::string& criterion, const std::string& iterations,
                                     const std::string& time)
    {
        (void)criterion;
        (void)iterations;
        (void)time;
    }
    // The track window's time label (SecTimeLab), written at the end of a run.
    virtual void setTrackTimeLabel(const std::string& text) { (void)text; }

    // The Multi Track window, fed only while the engine's multi view switch is on: the memo's
    // head label and first line, more memo lines, and the chart of the bundle candidates.
    virtual void multiTrackHeaders(const std::string& caption, const std::string& line)
    {
        (void)caption;
        (void)line;
    }
    virtual void multiTrackLines(const std::vector<std::string>& lines) { (void)lines; }
    virtual void multiTrackChart(const MultiChart& chart) { (void)chart; }
    // The caller's scales of sizes and costs, for the Multi Track window's figures.
    virtual double sizeScale() const { return 1; }
    virtual double costScale() const { return 1; }
};

} // namespace engine
