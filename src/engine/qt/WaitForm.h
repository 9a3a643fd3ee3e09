#pragma once

// TWaitForm: the optimizer's progress window. It shows the state the engine hands it and
// reports Esc; it never closes itself.

#include "engine/EngineHost.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;

namespace engine {

class WaitForm : public QDialog {
    Q_OBJECT
public:
    explicit WaitForm(QWidget* parent = nullptr);

    void setView(const ProgressView& view);
    void setEscapeHandler(std::function<void()> onEscape) { onEscape_ = std::move(onEscape); }

    QProgressBar* PackProgBar;
    QProgressBar* MultiProgBar;
    QLabel* ProgLab;
    QLabel* WaitLab;
    QLabel* TimeLab;
    QLabel* CritTimeLab;
    QLabel* CritTopLab;
    QLabel* TimeTopLab;

protected:
    // The range scan window has no time label and a wider search bar.
    WaitForm(QWidget* parent, bool withTimeLab, int packBarWidth);
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void build(bool withTimeLab, int packBarWidth);

    bool withTimeLab_ = true;
    std::function<void()> onEscape_;
};

} // namespace engine
