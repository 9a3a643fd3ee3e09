#pragma once

// The task and its solution as a workbook of five sheets, "Task", "Pieces", "Stocks", "Layouts"
// and "Sequence", saved as a BIFF8 ".xls" file or as ".htm" pages. Every cell is a text copied
// from what the windows show, so sizes read as on the screen (decimals or feet and fractions).

#include "output/core/TaskReport.h"

#include <memory>
#include <string>

class TXLSWorkbook;

struct ResultWorkbookInput {
    // The tables, settings, solution and sequence as the windows show them (its dateTime is not
    // used: the Task sheet writes the date and the time apart).
    TaskReportInput task;
    std::string date; // short date
    std::string time; // long time
    std::string title = ApplicationTitle;
    std::string version = "3.11";
};

// The five sheets filled and formatted. With solution: the Left and Use columns, the range
// result, the solution rows of the Task sheet, the layouts and, when the stacking sequence is
// on, the sequence; without, those sheets keep their head rows.
std::unique_ptr<TXLSWorkbook> BuildResultWorkbook(const ResultWorkbookInput& input, bool withSolution);

// What the export tells the user after a save whose result is not 1.
struct ResultWorkbookMessage {
    std::string text;
    // The file was written without what it cannot hold (a warning); otherwise the save failed.
    bool written = false;
};

// Builds the workbook and saves it under fileName (UTF-8) as HTML pages or as BIFF8. The save's
// result: 1 when written whole; xlsRecordsLeftOut when written without what the file cannot hold
// (a cell text longer than a cell holds is cut); anything else leaves an existing file as it was.
// For a result other than 1, message (when given) gets what to tell the user.
int WriteResultWorkbook(const ResultWorkbookInput& input, bool withSolution, bool html,
                        const std::string& fileName, ResultWorkbookMessage* message = nullptr);

// The message for a save that failed.
const char* ResultWorkbookWriteError(bool html);
