/*
 * Answers help requests by opening local HTML pages in the browser. The constructor registers
 * handlers with the toolkit, Handle turns a command into a page name, and Open checks that the
 * page exists before passing it on, with a message for each way this can fail.
 */
#include "workspace/UseHtmlHelp.h"

#include "toolkit/Dialogs.h"
#include "toolkit/Help.h"
#include "workspace/Messages.h"
#include "workspace/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

TUseHTMLHelp::TUseHTMLHelp(QString folder) : Folder(std::move(folder))
{
    if (Folder.isEmpty())
        Folder = QCoreApplication::applicationDirPath() + "/help";
    // The handler keeps a pointer to this object, so it must not outlive it; the destructor clears
    // it.
    toolkit::SetApplicationHelpHandler(
        [this](unsigned command, intptr_t data) { return Handle(command, data); });
    toolkit::SetHelpContextHandler([](int context) { toolkit::HelpContext(context); });
    toolkit::InstallHelpKey(true);
}

TUseHTMLHelp::~TUseHTMLHelp()
{
    // Undone in reverse order, so the key is off before the handlers it leads to are gone.
    toolkit::InstallHelpKey(false);
    toolkit::SetHelpContextHandler(nullptr);
    toolkit::SetApplicationHelpHandler(nullptr);
}

bool TUseHTMLHelp::Handle(unsigned command, intptr_t data)
{
    const TProgram* program = TProgram::current();
    // The fixed name serves when help is asked for while no program object exists.
    const QString helpFile = program ? program->HelpFile : QString("stvrn.chm");
    switch (command) {
    case toolkit::HELP_CONTEXT:
    case toolkit::HELP_CONTEXTPOPUP: {
        const QString topic = toolkit::HelpTopicPage(helpFile, static_cast<int>(data));
        // A topic without a page falls back to the index: topic 3 opens "stvrn-3.htm" if that file
        // is in the folder.
        Open(QFileInfo::exists(QDir(Folder).filePath(topic)) ? topic : toolkit::HelpIndexPage(helpFile));
        break;
    }
    case toolkit::HELP_QUIT:
        break; // the browser's pages stay with the user
    default:   // the index for a keyword or any other command
        Open(toolkit::HelpIndexPage(helpFile));
        break;
    }
    return true;
}

void TUseHTMLHelp::Open(const QString& page)
{
    // Tested before the page, so that a missing folder is reported as such.
    if (!QFileInfo(Folder).isDir()) {
        ShowMessageDialog("Help folder not found:\r" + QDir::toNativeSeparators(Folder), DialogKind::Error,
                          toolkit::mbOK);
        return;
    }
    const QString path = QDir(Folder).absoluteFilePath(page);
    if (!QFileInfo::exists(path)) {
        ShowMessageDialog("Help page not found:\r" + QDir::toNativeSeparators(path), DialogKind::Error,
                          toolkit::mbOK);
        return;
    }
    if (!toolkit::OpenUrl(QUrl::fromLocalFile(path)))
        ShowMessageDialog("The help page could not be shown:\r" + QDir::toNativeSeparators(path) +
                              "\rNo web browser could be started.",
                          DialogKind::Error, toolkit::mbOK);
}
