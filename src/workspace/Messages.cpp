/*
 * Shows user messages with an optional beep and turns chosen paths into stored file names. A
 * message is counted first, then sounded according to the program's state, then shown in a dialog
 * that blocks until it is answered. Path shortening compares text first and asks the file system
 * only when two spellings may mean one folder. The message counter is the state kept here.
 */
#include "workspace/Messages.h"

#include "toolkit/ProgramFolder.h"
#include "workspace/AboutForm.h"
#include "workspace/Program.h"

#include <QCheckBox>
#include <QDir>

#include <filesystem>
#include <system_error>

unsigned MessageSound(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Warning:
        return toolkit::BeepExclamation;
    case DialogKind::Error:
        return toolkit::BeepHand;
    case DialogKind::Information:
        return toolkit::BeepDefault;
    case DialogKind::Confirmation:
        return toolkit::BeepQuestion;
    case DialogKind::Custom:
        return toolkit::BeepAsterisk;
    }
    // Reached when kind holds a value outside the enumeration.
    return toolkit::BeepDefault;
}

namespace {
int messagesShown = 0;
}

int MessageDialogsShown()
{
    return messagesShown;
}

int ShowMessageDialog(const QString& text, DialogKind kind, DialogButtons buttons, int helpContext)
{
    ++messagesShown;
    // Messages can come before a program object exists; these beep, as do those during start-up.
    // After that a missing about box means silence.
    const TProgram* program = TProgram::current();
    const bool sounds = !program || !program->StartupComplete ||
                        (program->AboutForm && program->AboutForm->SoundsCheck->isChecked());
    if (sounds)
        toolkit::MessageBeep(MessageSound(kind));
    return toolkit::MessageDlg(text, kind, buttons, helpContext);
}

namespace {

bool sameFolder(const QString& a, const QString& b)
{
    // The error_code overload does not throw, so a folder that cannot be examined counts as
    // different.
    std::error_code ec;
    const bool same = std::filesystem::equivalent(std::filesystem::path(a.toStdString()),
                                                  std::filesystem::path(b.toStdString()), ec);
    return !ec && same;
}

// Length of the program folder prefix ("<folder>/") that starts path, or 0.
qsizetype folderPrefixLength(const QString& path, const QString& folder)
{
    // The closing slash stops "/work" from matching "/workshop/a".
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    if (path.startsWith(prefix))
        return prefix.size();
    // Another spelling of the same folder (letter case, on a file system that ignores it).
    if (path.startsWith(prefix, Qt::CaseInsensitive) && sameFolder(path.left(prefix.size() - 1), folder))
        return prefix.size();
    return 0;
}

} // namespace

QString RelativeFileName(const QString& path, const QString& extension)
{
    QString name = path;
    const QString current = QDir::currentPath();
    qsizetype cut = folderPrefixLength(name, current);
    if (cut == 0) {
        // The program folder under the name it was given, when that is the current folder.
        const QString home = toolkit::ProgramFolder();
        if (home != current && sameFolder(home, current))
            cut = folderPrefixLength(name, home);
    }
    // With "/work" current, "/work/a/job" loses 6 characters, and ".tsk" then makes it
    // "a/job.tsk".
    name.remove(0, cut);
    if (!extension.isEmpty() && !name.endsWith(extension, Qt::CaseInsensitive))
        name += extension;
    return name;
}

QString DisplayFileName(const QString& storedName)
{
    return storedName;
}

bool HasForbiddenFileChars(const QString& path)
{
    // Folder parts are not examined; without a slash lastIndexOf gives -1 and the whole text is
    // checked.
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    for (const QChar c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            return true;
    return false;
}
