#pragma once

// The engine's host in the main window: its progress window placed over the results area, its
// boxes through the program's message routine, and the developer labels.

#include "engine/qt/QtEngineHost.h"

class TTasksForm;

class WorkspaceEngineHost : public engine::QtEngineHost {
public:
    explicit WorkspaceEngineHost(TTasksForm& form);

    void showMessage(engine::MessageKind kind, const std::string& text) override;
    void placeProgress(engine::ProgressKind kind) override;
    bool developerMode() const override;
    void setDeveloperFigures(const std::string& criterion, const std::string& iterations,
                             const std::string& time) override;
    void setTrackTimeLabel(const std::string& text) override;
    double sizeScale() const override;
    double costScale() const override;

    // What the engine last wrote into the track window's time label.
    std::string TrackTimeText;

private:
    TTasksForm& form_;
};
