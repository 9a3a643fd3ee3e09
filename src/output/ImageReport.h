#pragma once

#include <QWidget>

class TProgram;

// The report form that prints a layout image on one page.
class TImageReport : public QWidget {
    Q_OBJECT
public:
    explicit TImageReport(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;
};
