/*
 * Runs the print and the set-up dialog on one shared QPrinter, so that what is accepted in one
 * holds for the other. Both entry points meet in Execute, where an installed handler takes
 * precedence over any dialog.
 */
#include "toolkit/PrintSetup.h"

#include "toolkit/Dialogs.h"

#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>

namespace toolkit {

namespace {

PrintDialogHandler& handler()
{
    static PrintDialogHandler h;
    return h;
}

bool NobodyToAnswer()
{
    const QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal";
}

bool Execute(QWidget* parent, bool setup)
{
    QPrinter& printer = ProgramPrinter();
    if (handler())
        return handler()(printer, setup);
    // Set-up comes before the platform test: PrintSetupDialog takes scripted answers and has to be
    // called even where no user is present.
    if (setup) {
        PageRange pages;
        return PrintSetupDialog(printer, "Printer setup", false, pages);
    }
    if (NobodyToAnswer())
        return false;
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

QPrinter& ProgramPrinter()
{
    // Never deleted: a printer may not go after the application object.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

bool ExecutePrintDialog(QWidget* parent)
{
    return Execute(parent, false);
}

bool ExecutePrinterSetup(QWidget* parent)
{
    return Execute(parent, true);
}

void SetPrintDialogHandler(PrintDialogHandler handler_)
{
    handler() = std::move(handler_);
}

} // namespace toolkit
