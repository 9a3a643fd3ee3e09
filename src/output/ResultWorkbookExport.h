#pragma once

#include <QDateTime>
#include <QObject>

#include "output/core/TaskReport.h"
#include "workspace/OutputSeams.h"

#include <functional>
#include <string>

class TProgram;

// The task, its settings, its solution and the stacking sequence as the windows show them: the
// main window's tables, totals and results grid, the settings window's controls and the
// sequencing window's grid.
TaskReportInput TaskAsShown(const TProgram& program);

// The main window's workbook seam: writes what the windows show through the workbook writer and
// reports a failed save.
class TResultWorkbookExport : public QObject, public WorkbookOutput {
public:
    TResultWorkbookExport(TProgram& program, QObject* parent);

    bool WriteResultWorkbook(bool withSolution, bool html, const std::string& fileName) override;

    // The date and time written on the Task sheet.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

private:
    TProgram& Program;
};
