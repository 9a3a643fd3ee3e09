#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class TProgram;

// The about box. Its creation runs the settings start-up; its "Sounds" and "Hints/Prompts"
// boxes are the program-wide switches.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;
    QCheckBox* SoundsCheck = nullptr;
    QCheckBox* HintsCheck = nullptr;
    QPushButton* OkBut = nullptr;

    void FormCreate();
    // "Sounds" and "Hints/Prompts" from the settings; ticking them changes the settings.
    void ShowSwitches();
};
