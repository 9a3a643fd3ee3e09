#pragma once

// The program's printer: one QPrinter that every print command uses, chosen in the print dialog
// and set up in the printer set-up dialog.

#include <functional>

class QPrinter;
class QWidget;

namespace toolkit {

QPrinter& ProgramPrinter();

// The print dialog on the program's printer; false when cancelled.
bool ExecutePrintDialog(QWidget* parent);
// The printer set-up dialog of every window (the printer, or a PDF file, with its page set-up);
// false when cancelled. It takes scripted answers like the print dialogs of the exports.
bool ExecutePrinterSetup(QWidget* parent);

// While a handler is set, neither dialog opens: the handler answers for it (setup tells which one
// was asked) and may set the printer up, for example to print into a PDF file. Without a handler,
// on a platform that nobody looks at, the print dialog counts as cancelled.
using PrintDialogHandler = std::function<bool(QPrinter& printer, bool setup)>;
void SetPrintDialogHandler(PrintDialogHandler handler);

} // namespace toolkit
