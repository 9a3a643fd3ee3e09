/*
 * Shows message, input, file and print dialogs and turns their outcome into modal results or
 * changed arguments. Each dialog function first fills a ShownDialog, then takes the first of three
 * ways that applies: the active script answers from its queues, a platform without a user
 * dismisses the dialog, or a Qt dialog opens. The script, the help handler and the list of
 * unexpected dialogs are shared by the whole program, so what a ScriptedDialogs object sets
 * affects later calls from anywhere.
 */
#include "toolkit/Dialogs.h"

#include "toolkit/Help.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <optional>

namespace toolkit {

namespace {

// Prepared answers wait in one queue per kind of dialog and are taken from the front; shown and
// beeps record what the program did. The order between different kinds is not kept, so a file name
// queued before a message answer does not hold that answer back.
struct Script {
    bool active = false;
    std::deque<int> answers;
    std::deque<std::optional<QString>> fileNames;
    // An entry without a value stands for Cancel, which keeps it apart from an empty text
    // confirmed with OK.
    std::deque<std::optional<QString>> inputs;
    struct Print {
        QString pdfFile;
        PageRange pages;
    };
    std::deque<Print> prints;
    std::vector<ShownDialog> shown;
    std::vector<unsigned> beeps;
};

// Built on the first call, so it can be used from any place without regard to the order in which
// globals are set up.
Script& script()
{
    static Script s;
    return s;
}

std::function<void(int)>& helpHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

// Ties a button flag to its caption, result and Qt role. Help has the result mrNone because a
// click on it does not end the dialog.
struct ButtonInfo {
    DialogButtons button;
    const char* caption;
    ModalResult result;
    QMessageBox::ButtonRole role;
};

// In the order the dialog shows them.
const ButtonInfo buttonTable[] = {
    {mbYes, "&Yes", mrYes, QMessageBox::YesRole},
    {mbNo, "&No", mrNo, QMessageBox::NoRole},
    {mbOK, "OK", mrOk, QMessageBox::AcceptRole},
    {mbCancel, "Cancel", mrCancel, QMessageBox::RejectRole},
    {mbAbort, "&Abort", mrAbort, QMessageBox::RejectRole},
    {mbRetry, "&Retry", mrRetry, QMessageBox::AcceptRole},
    {mbIgnore, "&Ignore", mrIgnore, QMessageBox::AcceptRole},
    {mbAll, "&All", mrAll, QMessageBox::YesRole},
    {mbNoToAll, "N&o to All", mrNoToAll, QMessageBox::NoRole},
    {mbYesToAll, "Yes to &All", mrYesToAll, QMessageBox::YesRole},
    {mbHelp, "&Help", mrNone, QMessageBox::HelpRole},
};

// The result Esc or the close box gives.
ModalResult escapeResult(DialogButtons buttons)
{
    // Cancel goes before No and No before OK: with Yes and No alone, Esc means mrNo. Without any
    // of the three, as with Abort and Retry, the result is mrCancel although no button returns it.
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbOK)
        return mrOk;
    return mrCancel;
}

// Opens help on F1 while a message dialog with a help context is shown.
class HelpKeyFilter : public QObject {
public:
    explicit HelpKeyFilter(int context) : context_(context) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // F1 is consumed even when no help handler is set, so the box itself does not see the key.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
            if (helpHandler())
                helpHandler()(context_);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int context_;
};

QString absoluteIn(const QString& folder, const QString& name)
{
    // An empty name stays empty, since joining it to the folder would yield the folder itself as a
    // file name. A relative name without a folder is taken from the current directory.
    if (name.isEmpty() || QFileInfo(name).isAbsolute())
        return name;
    return QDir(folder.isEmpty() ? QDir::currentPath() : folder).absoluteFilePath(name);
}

// Kept apart from the script, so clearing the script leaves this list as it is; it grows until
// ClearUnexpectedDialogs is called.
std::vector<ShownDialog>& unexpected()
{
    static std::vector<ShownDialog> list;
    return list;
}

// On a platform that nobody looks at (tests run on "offscreen") a modal dialog would wait for
// ever: it is not opened, counts as dismissed and is kept in the list of unexpected dialogs.
bool showWithoutUser = false;

// On true the caller must return without opening its dialog. The result is set before the copy
// goes into the list, so the entry shows how the dialog was dismissed.
bool noUserToAnswer(ShownDialog& shown, int dismissedResult)
{
    const QString platform = QGuiApplication::platformName();
    if (showWithoutUser || (platform != "offscreen" && platform != "minimal"))
        return false;
    shown.result = dismissedResult;
    unexpected().push_back(shown);
    qWarning("Dialog not shown on platform %s: %s \"%s\"", qPrintable(platform), qPrintable(shown.caption),
             qPrintable(shown.text));
    return true;
}

// The width a window needs for its title bar to show its caption whole: the title bar writes it
// in a bold face beside the window's icon and its three buttons, each about a title bar wide,
// with a margin either side.
int captionRoom(const QWidget& window, const QString& caption)
{
    // The five bars are one for the icon, three for the buttons and one for both margins together.
    // With a title bar 30 pixels high, a caption 200 pixels wide needs 350.
    QFont bold = window.font();
    bold.setBold(true);
    const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QFontMetrics(bold).horizontalAdvance(caption.trimmed()) + 5 * bar;
}

} // namespace

const std::vector<ShownDialog>& UnexpectedDialogs()
{
    return unexpected();
}

void ClearUnexpectedDialogs()
{
    unexpected().clear();
}

void ShowDialogsWithoutUser(bool on)
{
    showWithoutUser = on;
}

QString DialogCaption(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Warning:
        return "Warning";
    case DialogKind::Error:
        return "Error";
    case DialogKind::Information:
        return "Information";
    case DialogKind::Confirmation:
        return "Confirm";
    case DialogKind::Custom:
        break;
    }
    // Reached for Custom, which has no caption of its own and takes the application's name.
    return QGuiApplication::applicationDisplayName();
}

ModalResult ButtonResult(DialogButtons button)
{
    for (const ButtonInfo& info : buttonTable)
        if (info.button == button)
            return info.result;
    return mrNone;
}

ModalResult DefaultResult(DialogButtons buttons)
{
    // OK, Yes and Retry take precedence in this order, then the first match in the table: No with
    // Cancel gives mrNo. Help is passed over, so Help alone gives mrNone.
    if (buttons & mbOK)
        return mrOk;
    if (buttons & mbYes)
        return mrYes;
    if (buttons & mbRetry)
        return mrRetry;
    for (const ButtonInfo& info : buttonTable)
        if ((buttons & info.button) && info.result != mrNone)
            return info.result;
    return mrNone;
}

void MessageBeep(unsigned sound)
{
    // The sound number is only recorded by the script; the real beep has no variants.
    Script& s = script();
    if (s.active) {
        s.beeps.push_back(sound);
        return;
    }
    QApplication::beep();
}

int MessageDlg(const QString& text, DialogKind kind, DialogButtons buttons, int helpContext)
{
    // Filled in before the ways part, so the script and the list of unexpected dialogs record the
    // same details.
    ShownDialog shown;
    shown.type = ShownDialog::Message;
    shown.caption = DialogCaption(kind);
    shown.text = text;
    shown.kind = kind;
    shown.buttons = buttons;
    shown.helpContext = helpContext;

    Script& s = script();
    // The script is asked before the platform, so scripted dialogs work on "offscreen" too and do
    // not count as unexpected.
    if (s.active) {
        if (!s.answers.empty()) {
            // The queued number is returned as it is, without a check that a button for it is on
            // offer.
            shown.result = s.answers.front();
            s.answers.pop_front();
            shown.answered = true;
        } else {
            // With the queue empty the dialog gets its default result, but answered stays false
            // and allAnswered reports it.
            shown.result = DefaultResult(buttons);
        }
        s.shown.push_back(shown);
        return shown.result;
    }
    if (noUserToAnswer(shown, escapeResult(buttons)))
        return shown.result;

    QMessageBox box;
    box.setWindowTitle(shown.caption);
    // Texts may break their lines with a bare CR, which the box would not show as a line break.
    box.setText(QString(text).replace('\r', '\n'));
    switch (kind) {
    case DialogKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case DialogKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case DialogKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case DialogKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case DialogKind::Custom:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    const ModalResult defaultResult = DefaultResult(buttons);
    const ModalResult cancelResult = escapeResult(buttons);
    std::vector<std::pair<QAbstractButton*, ModalResult>> made;
    QPushButton* helpButton = nullptr;
    for (const ButtonInfo& info : buttonTable) {
        if (!(buttons & info.button))
            continue;
        QPushButton* button = box.addButton(QString::fromLatin1(info.caption), info.role);
        // Help stays out of the list of made buttons, so it can be neither the default nor the Esc
        // button and never supplies the result.
        if (info.button == mbHelp) {
            helpButton = button;
            continue;
        }
        made.emplace_back(button, info.result);
        if (info.result == defaultResult)
            box.setDefaultButton(button);
        if (info.result == cancelResult)
            box.setEscapeButton(button);
    }
    // With no button flags, or Help alone, the box still needs a button that ends it. This one
    // returns mrOk, where DefaultResult would give mrNone.
    if (made.empty()) {
        QPushButton* ok = box.addButton("OK", QMessageBox::AcceptRole);
        made.emplace_back(ok, mrOk);
        box.setDefaultButton(ok);
    }
    if (helpButton) {
        // Help shows the topic and leaves the dialog open.
        helpButton->disconnect();
        // Without the disconnect above, the box's own handling of the click would still run and
        // close it. The context is captured by value.
        QObject::connect(helpButton, &QPushButton::clicked, [helpContext] {
            if (helpHandler())
                helpHandler()(helpContext);
        });
    }
    // Must live until exec returns, hence a local of the function and not of the if below. With
    // context 0 it is not installed and F1 is not intercepted here.
    HelpKeyFilter filter(helpContext);
    if (helpContext != 0)
        box.installEventFilter(&filter);
    // F1 anywhere in the box asks for its topic.
    SetHelpContext(&box, helpContext);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, result] : made)
        if (button == clicked)
            return result;
    // Reached when the box closed without one of the made buttons being clicked; it then counts as
    // Esc.
    return cancelResult;
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    ShownDialog shown;
    shown.type = ShownDialog::Input;
    shown.caption = caption;
    shown.text = prompt;
    shown.value = value;
    shown.buttons = mbOKCancel;

    Script& s = script();
    if (s.active) {
        // Three cases meet here: a queued text confirms, a queued entry without a value cancels,
        // and an empty queue cancels too but leaves answered false.
        std::optional<QString> answer;
        if (!s.inputs.empty()) {
            answer = s.inputs.front();
            s.inputs.pop_front();
            shown.answered = true;
        }
        shown.result = answer ? mrOk : mrCancel;
        s.shown.push_back(shown);
        if (answer)
            value = *answer;
        return answer.has_value();
    }
    // On this and the other cancelled ways, value keeps what the caller passed in.
    if (noUserToAnswer(shown, mrCancel))
        return false;

    QInputDialog dialog;
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // The dialog's layout sets its least size: the text field holds the caption's room open.
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        // The layout adds its margins around the field, so they are taken off the room: with 400
        // pixels needed and margins of 10 on each side, the field gets 380.
        const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
        edit->setMinimumWidth(captionRoom(dialog, caption) - margins.left() - margins.right());
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

QString QtFilter(const QString& filter)
{
    // Descriptions and patterns alternate between the bars. "Text|*.txt;*.log|All (*)|*" becomes
    // "Text (*.txt *.log);;All (*)": the second description already ends with its patterns and
    // gets no addition.
    const QStringList parts = filter.split('|');
    QStringList out;
    // Steps by pairs; a last description without patterns is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
        // Qt reads the patterns from the parentheses that end the description.
        if (!description.endsWith("(" + patterns + ")"))
            description += " (" + patterns + ")";
        out << description;
    }
    return out.join(";;");
}

bool TFileDialog::ExecuteOpen()
{
    return execute(false);
}
bool TFileDialog::ExecuteSave()
{
    return execute(true);
}

bool TFileDialog::execute(bool save)
{
    // Records the fields as they stand before the dialog, since FileName and FilterIndex may
    // change below. The must-exist rule applies to opening only.
    ShownDialog shown;
    shown.type = save ? ShownDialog::SaveFile : ShownDialog::OpenFile;
    shown.caption = Title;
    shown.text = Title;
    shown.value = FileName;
    shown.filter = Filter;
    shown.defaultExt = DefaultExt;
    shown.initialDir = InitialDir;
    shown.mustExist = !save && FileMustExist;
    shown.buttons = mbOKCancel;

    std::optional<QString> chosen;
    Script& s = script();
    if (s.active) {
        if (!s.fileNames.empty()) {
            chosen = s.fileNames.front();
            s.fileNames.pop_front();
            shown.answered = true;
        }
        // An empty scripted name means Cancel, yet the dialog still counts as answered.
        if (chosen && chosen->isEmpty())
            chosen.reset();
        shown.result = chosen ? mrOk : mrCancel;
        s.shown.push_back(shown);
    } else if (noUserToAnswer(shown, mrCancel)) {
        return false;
    } else {
        QFileDialog dialog(nullptr, Title, InitialDir, QtFilter(Filter));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save || !FileMustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!OverwritePrompt)
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // FilterIndex counts from 1, the list from 0, so index 2 selects filters[1]. An index
        // outside the list leaves Qt's own choice.
        const QStringList filters = dialog.nameFilters();
        if (FilterIndex >= 1 && FilterIndex <= filters.size())
            dialog.selectNameFilter(filters[FilterIndex - 1]);
        if (!FileName.isEmpty())
            dialog.selectFile(absoluteIn(InitialDir, FileName));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().first();
            // Back to counting from 1; a filter that is not in the list gives indexOf -1 and so
            // FilterIndex 0.
            FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        }
    }
    if (!chosen)
        return false;

    // Scripted and real choices both come through here, so both get the same completion. With
    // InitialDir "/tasks" and DefaultExt "txt", "plan" becomes "/tasks/plan.txt".
    QString name = absoluteIn(InitialDir, QDir::fromNativeSeparators(*chosen));
    // A name with a suffix keeps it, as "plan.v2" does, and a dot at the end, as in "plan.",
    // prevents the extension.
    if (!DefaultExt.isEmpty() && QFileInfo(name).suffix().isEmpty() && !name.endsWith('.'))
        name += "." + DefaultExt;
    FileName = name;
    return true;
}

bool PrintSetupDialog(QPrinter& printer, const QString& title, bool choosePages, PageRange& pages)
{
    ShownDialog shown;
    shown.type = ShownDialog::Print;
    shown.caption = title;
    shown.text = title;
    shown.buttons = mbOKCancel;
    shown.choosePages = choosePages;
    // Cleared first, so after a cancel or a print of all pages the caller does not find an earlier
    // range.
    pages = {};

    Script& s = script();
    if (s.active) {
        bool accepted = false;
        if (!s.prints.empty()) {
            const Script::Print next = s.prints.front();
            s.prints.pop_front();
            shown.answered = true;
            // An empty PDF name means Cancel and leaves the printer untouched. Otherwise the
            // output goes to that file, and the queued pages count only if the caller lets pages
            // be chosen.
            if (!next.pdfFile.isEmpty()) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(next.pdfFile);
                if (choosePages)
                    pages = next.pages;
                accepted = true;
            }
        }
        shown.result = accepted ? mrOk : mrCancel;
        s.shown.push_back(shown);
        return accepted;
    }
    if (noUserToAnswer(shown, mrCancel))
        return false;
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, choosePages);
    if (choosePages)
        dialog.setMinMax(1, 9999);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Qt gives page 0 where none was set. Without a last page the range stays at its default; a
    // missing first page becomes 1, so 0 to 5 is returned as 1 to 5.
    if (choosePages && printer.printRange() == QPrinter::PageRange && printer.toPage() > 0)
        pages = {std::max(1, printer.fromPage()), printer.toPage()};
    return true;
}

void SetHelpContextHandler(std::function<void(int)> handler)
{
    // Replaces the earlier handler. An empty one turns help off, because the callers test it
    // before each call.
    helpHandler() = std::move(handler);
}

ScriptedDialogs::ScriptedDialogs()
{
    // There is one script for the whole program: a second object made while this one lives would
    // empty its queues, and whichever ends first switches scripting off for both.
    clear();
    script().active = true;
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Leftover answers and records go too, so references obtained from shown() or beeps() find
    // empty lists afterwards.
    clear();
    script().active = false;
}

void ScriptedDialogs::setNextAnswer(int modalResult)
{
    script().answers.push_back(modalResult);
}
void ScriptedDialogs::setNextFileName(const QString& name)
{
    script().fileNames.emplace_back(name);
}
void ScriptedDialogs::setNextInput(const QString& text)
{
    script().inputs.emplace_back(text);
}
void ScriptedDialogs::setNextInputCancelled()
{
    script().inputs.emplace_back(std::nullopt);
}
void ScriptedDialogs::setNextPrint(const QString& pdfFile, int firstPage, int lastPage)
{
    // The file name decides between printing and cancelling: an empty one makes the next print
    // dialog count as cancelled.
    script().prints.push_back({pdfFile, {firstPage, lastPage}});
}

const std::vector<ShownDialog>& ScriptedDialogs::shown() const
{
    return script().shown;
}
const std::vector<unsigned>& ScriptedDialogs::beeps() const
{
    return script().beeps;
}

QStringList ScriptedDialogs::messages() const
{
    QStringList texts;
    for (const ShownDialog& d : script().shown)
        if (d.type == ShownDialog::Message)
            texts << d.text;
    return texts;
}

bool ScriptedDialogs::allAnswered() const
{
    // Also true when no dialog was shown. Answers still waiting in the queues are not looked at.
    for (const ShownDialog& d : script().shown)
        if (!d.answered)
            return false;
    return true;
}

void ScriptedDialogs::clear()
{
    // Leaves the active flag alone; the constructor and destructor set it themselves.
    Script& s = script();
    s.answers.clear();
    s.fileNames.clear();
    s.inputs.clear();
    s.prints.clear();
    s.shown.clear();
    s.beeps.clear();
}

bool ScriptedDialogs::active()
{
    return script().active;
}

} // namespace toolkit
