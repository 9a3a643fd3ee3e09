#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class QPrinter;

namespace toolkit {

enum class DialogKind { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message dialog, combinable with |.
enum DialogButtons : unsigned {
    mbNone = 0,
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
constexpr DialogButtons operator|(DialogButtons a, DialogButtons b)
{
    return static_cast<DialogButtons>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr DialogButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr DialogButtons mbYesAllNoAllCancel = mbYes | mbYesToAll | mbNo | mbNoToAll | mbCancel;
constexpr DialogButtons mbOKCancel = mbOK | mbCancel;
constexpr DialogButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;
constexpr DialogButtons mbAbortIgnore = mbAbort | mbIgnore;

// What a modal dialog returns.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// Sounds of MessageBeep.
enum BeepSound : unsigned {
    BeepDefault = 0,
    BeepHand = 0x10,
    BeepQuestion = 0x20,
    BeepExclamation = 0x30,
    BeepAsterisk = 0x40,
};

// The caption a message dialog of a kind gets (Custom: the application's title).
QString DialogCaption(DialogKind kind);
// The result a button gives, and the button Enter chooses in a set.
ModalResult ButtonResult(DialogButtons button);
ModalResult DefaultResult(DialogButtons buttons);

// Plays a system sound.
void MessageBeep(unsigned sound);

// The modal message dialog: text, kind, buttons and help context; returns the button pressed
// (mrCancel when closed by Esc or the window's close box while Cancel is offered).
int MessageDlg(const QString& text, DialogKind kind, DialogButtons buttons, int helpContext = 0);

// The input query: false when cancelled, else value holds the text entered.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);

// Open and save dialogs. Filter in the form "Description|*.a;*.b|Description|*.c".
class TFileDialog {
public:
    QString Title;
    QString Filter;
    int FilterIndex = 1; // 1-based
    QString DefaultExt;  // without the dot
    QString InitialDir;
    QString FileName; // proposed name before, chosen name (absolute) after a successful Execute
    bool OverwritePrompt = false;
    // Open dialog: false lets the user name a file that does not exist yet.
    bool FileMustExist = true;

    bool ExecuteOpen();
    bool ExecuteSave();

private:
    bool execute(bool save);
};

// Pages chosen in a print dialog; 0 and 0 when all pages are to be printed.
struct PageRange {
    int firstPage = 0;
    int lastPage = 0;
};

// The printer set-up dialog on a printer: the user chooses the printer (or a PDF file) and, with
// choosePages, a page range. False when cancelled.
bool PrintSetupDialog(QPrinter& printer, const QString& title, bool choosePages, PageRange& pages);

// Converts "Description|*.a;*.b|..." into Qt's "Description (*.a *.b);;...".
QString QtFilter(const QString& filter);

// Called for F1 in a message dialog with a help context (set by the help module).
void SetHelpContextHandler(std::function<void(int)> handler);

// What a dialog showed, kept while dialogs are scripted.
struct ShownDialog {
    enum Type { Message, Input, OpenFile, SaveFile, Print } type = Message;
    QString caption;
    QString text; // message text, input prompt, or file dialog title
    DialogKind kind = DialogKind::Information;
    DialogButtons buttons = mbNone;
    int helpContext = 0;
    QString value;            // the input's initial value, or the file dialog's proposed name
    QString filter;           // file dialogs
    QString defaultExt;       // file dialogs
    QString initialDir;       // file dialogs
    bool mustExist = false;   // open dialogs: only a file that exists can be chosen
    bool choosePages = false; // print dialogs
    int result = mrNone;
    bool answered = false; // false when no scripted answer was waiting
};

// While an object of this class lives, no dialog window opens: every dialog takes the next
// scripted answer of its type and is recorded together with every beep. A message without a
// waiting answer returns its default button, a file dialog or input query without one is
// cancelled; both are recorded as unanswered (a print dialog likewise).
class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void setNextAnswer(int modalResult);
    // An empty name cancels the dialog.
    void setNextFileName(const QString& name);
    void setNextInput(const QString& text);
    void setNextInputCancelled();
    // The next print dialog prints into this PDF file, the given pages (0, 0: all); an empty name
    // cancels it.
    void setNextPrint(const QString& pdfFile, int firstPage = 0, int lastPage = 0);

    const std::vector<ShownDialog>& shown() const;
    const std::vector<unsigned>& beeps() const;
    // The texts of the messages shown, in order.
    QStringList messages() const;
    bool allAnswered() const;
    void clear();

    static bool active();
};

// Dialogs that were due while no script was active on a platform without a user ("offscreen",
// "minimal"): they were not opened and returned what dismissing them gives (Esc: Cancel, No or
// OK; file dialogs and input queries: cancelled). A test that sees one here missed a script.
const std::vector<ShownDialog>& UnexpectedDialogs();
void ClearUnexpectedDialogs();
// Opens dialogs even there (for tests that drive the dialog windows themselves).
void ShowDialogsWithoutUser(bool on);

} // namespace toolkit
