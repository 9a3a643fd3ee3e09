#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace toolkit {

// The classic help commands of the application's help event.
enum HelpCommand : unsigned {
    HELP_CONTEXT = 1,
    HELP_QUIT = 2,
    HELP_CONTEXTPOPUP = 8,
    HELP_FINDER = 0x0b,
    HELP_KEY = 0x101,
};

// The application's help event: every help request (F1, help menus, the Help button of a
// message) goes to the handler installed here; false when none is installed.
using HelpHandler = std::function<bool(unsigned command, intptr_t data)>;
void SetApplicationHelpHandler(HelpHandler handler);
bool ApplicationHelp(unsigned command, intptr_t data);
// ApplicationHelp(HELP_CONTEXT, context).
bool HelpContext(int context);

// The help context of a window or control; F1 takes the nearest one from the widget with the
// focus up to its window, and a window without one shows the help contents. 0 removes it.
void SetHelpContext(QWidget* widget, int context);
int WidgetHelpContext(const QWidget* widget);
// While installed, F1 anywhere in the application asks for the help context found there.
void InstallHelpKey(bool on);

// Pages of a set of help pages named after the help file: for "stvrn.chm" the index is
// "stvrn.htm" and the topic of context 6 is "stvrn-6.htm".
QString HelpIndexPage(const QString& helpFile);
QString HelpTopicPage(const QString& helpFile, int context);

// Opens an address in the user's browser; false when no browser could be started.
bool OpenUrl(const QUrl& url);

// While an object of this class lives, OpenUrl opens nothing and records the addresses.
class ScriptedUrlOpener {
public:
    ScriptedUrlOpener();
    ~ScriptedUrlOpener();
    ScriptedUrlOpener(const ScriptedUrlOpener&) = delete;
    ScriptedUrlOpener& operator=(const ScriptedUrlOpener&) = delete;

    const QList<QUrl>& opened() const { return opened_; }
    // false: as on a system without a browser, OpenUrl records nothing and fails.
    void setBrowserPresent(bool present) { browserPresent_ = present; }
    // The local files opened, in order.
    QStringList files() const;
    void clear() { opened_.clear(); }

private:
    friend bool OpenUrl(const QUrl& url);
    QList<QUrl> opened_;
    bool browserPresent_ = true;
};

} // namespace toolkit
