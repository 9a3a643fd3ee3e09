/*
 * Implements the engine's host interface without a real window or timer. Calls from the engine
 * land in public members, which tests read directly or through small query helpers. Control also
 * runs the other way: a test can fire the stored Esc callback, or hook into event processing to
 * act in the middle of an engine call. Messages and window calls pile up over the host's life, so
 * a test that counts them for one engine call needs a new host.
 */
#pragma once

// An engine host for tests: a clock that only moves when told, and a record of every
// message box and every progress-window call.

#include "engine/EngineHost.h"

#include <functional>
#include <string>
#include <vector>

namespace enginetest {

class FakeHost : public engine::EngineHost {
public:
    struct Message {
        engine::MessageKind kind;
        std::string text;
    };
    struct WindowCall {
        std::string what; // "create", "place", "show", "update", "repaint", "destroy"
        engine::ProgressKind kind;
        engine::ProgressView view; // for "show" and "update"
    };

    double nowMs = 0;        // the fake clock
    // With 10 here, three readings give 0, 10 and 20; with 0 the time stands still.
    double msPerReading = 0; // added after every reading
    std::vector<Message> messages;
    std::vector<WindowCall> calls;
    int processEventsCount = 0;
    bool windowExists = false;
    // Empty until createProgress has run, and calling it then throws; destroyProgress leaves it
    // set.
    std::function<void()> escape;          // presses Esc in the window
    std::function<void()> onProcessEvents; // runs inside processEvents
    bool developer = false;
    std::vector<std::string> developerFigures; // criterion, iterations, time
    std::string trackTimeLabel;

    double clockMs() override
    {
        // The reading is taken before the step, so the first one returns the start value.
        const double t = nowMs;
        nowMs += msPerReading;
        return t;
    }
    void showMessage(engine::MessageKind kind, const std::string& text) override
    {
        messages.push_back({kind, text});
    }
    void createProgress(engine::ProgressKind kind, std::function<void()> onEscape) override
    {
        windowExists = true;
        escape = std::move(onEscape);
        calls.push_back({"create", kind, {}});
    }
    void placeProgress(engine::ProgressKind kind) override { calls.push_back({"place", kind, {}}); }
    void showProgress(engine::ProgressKind kind, const engine::ProgressView& view) override
    {
        calls.push_back({"show", kind, view});
    }
    void updateProgress(engine::ProgressKind kind, const engine::ProgressView& view) override
    {
        calls.push_back({"update", kind, view});
    }
    void repaintProgress(engine::ProgressKind kind) override { calls.push_back({"repaint", kind, {}}); }
    void destroyProgress(engine::ProgressKind kind) override
    {
        windowExists = false;
        calls.push_back({"destroy", kind, {}});
    }
    void processEvents() override
    {
        ++processEventsCount;
        if (onProcessEvents)
            onProcessEvents();
    }
    bool developerMode() const override { return developer; }
    void setDeveloperFigures(const std::string& criterion, const std::string& iterations,
                             const std::string& time) override
    {
        // Replaced, not appended: only the latest figures are kept, and an empty vector means none
        // were ever written.
        developerFigures = {criterion, iterations, time};
    }
    void setTrackTimeLabel(const std::string& text) override { trackTimeLabel = text; }

    int count(const std::string& what) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.what == what;
        return n;
    }
    // Searches from the newest call back and returns null if no view was shown. The pointer leads
    // into calls, so it may dangle once another window call is recorded.
    const engine::ProgressView* lastView() const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->what == "update" || it->what == "show")
                return &it->view;
        return nullptr;
    }
    // Leaves out other kinds, such as the argument listings, and keeps the order of display.
    std::vector<std::string> errorTexts() const
    {
        std::vector<std::string> out;
        for (const auto& m : messages)
            if (m.kind == engine::MessageKind::Error)
                out.push_back(m.text);
        return out;
    }
};

} // namespace enginetest
