#pragma once

// A host without windows: the monotonic clock, no progress window, and message boxes handed
// to an optional sink. For tools and batch runs.

#include "engine/EngineClock.h"
#include "engine/EngineHost.h"

#include <functional>

namespace engine {

class SilentHost : public EngineHost {
public:
    std::function<void(MessageKind, const std::string&)> messageSink;

    double clockMs() override { return MonotonicMs(); }
    void showMessage(MessageKind kind, const std::string& text) override
    {
        if (messageSink)
            messageSink(kind, text);
    }
    void createProgress(ProgressKind, std::function<void()>) override {}
    void placeProgress(ProgressKind) override {}
    void showProgress(ProgressKind, const ProgressView&) override {}
    void updateProgress(ProgressKind, const ProgressView&) override {}
    void repaintProgress(ProgressKind) override {}
    void destroyProgress(ProgressKind) override {}
    void processEvents() override {}
};

} // namespace engine
