/*
 * Passes help requests to one installed handler and opens URLs. F1 is caught by an
 * application-wide event filter, which looks up a context number kept as a dynamic property on the
 * widget or its parents and sends it on through ApplicationHelp. The handler, the key filter and
 * the scripted opener each sit in a function-local static that the whole program shares. OpenUrl
 * goes to the desktop unless a scripted opener is registered.
 */
#include "toolkit/Help.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>

namespace toolkit {

namespace {

HelpHandler& helpHandler()
{
    static HelpHandler handler;
    return handler;
}

ScriptedUrlOpener*& scriptedOpener()
{
    static ScriptedUrlOpener* opener = nullptr;
    return opener;
}

const char* const HelpContextProperty = "helpContext";

// Turns F1 into a help request for the context of the widget it was pressed in.
class HelpKeyFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 ||
            static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier || !watched->isWidgetType())
            return false;
        // The handler's answer becomes the filter's result, so an F1 that no handler took still
        // reaches the widget as a normal key press.
        const int context = WidgetHelpContext(static_cast<QWidget*>(watched));
        // A window without a topic of its own shows the help contents.
        return context != 0 ? HelpContext(context) : ApplicationHelp(HELP_FINDER, 0);
    }
};

HelpKeyFilter*& helpKeyFilter()
{
    static HelpKeyFilter* filter = nullptr;
    return filter;
}

} // namespace

void SetApplicationHelpHandler(HelpHandler handler)
{
    helpHandler() = std::move(handler);
}

bool ApplicationHelp(unsigned command, intptr_t data)
{
    return helpHandler() ? helpHandler()(command, data) : false;
}

bool HelpContext(int context)
{
    return ApplicationHelp(HELP_CONTEXT, context);
}

void SetHelpContext(QWidget* widget, int context)
{
    // Setting an invalid QVariant removes a dynamic property, so 0 leaves the widget as if it had
    // never had a context.
    widget->setProperty(HelpContextProperty, context == 0 ? QVariant() : QVariant(context));
}

int WidgetHelpContext(const QWidget* widget)
{
    // A popup menu takes the topic of the menu or window it belongs to.
    auto next = [](const QWidget* w) {
        return w->isWindow() && !qobject_cast<const QMenu*>(w) ? nullptr : w->parentWidget();
    };
    // A widget is tested before the next one is fetched, so a window's own context still counts
    // and only the window's parent is left out.
    for (const QWidget* w = widget; w; w = next(w)) {
        // A missing property converts to 0, the same value that stands for no context.
        const int context = w->property(HelpContextProperty).toInt();
        if (context != 0)
            return context;
    }
    return 0;
}

void InstallHelpKey(bool on)
{
    HelpKeyFilter*& filter = helpKeyFilter();
    if (on && !filter) {
        filter = new HelpKeyFilter;
        qApp->installEventFilter(filter);
    } else if (!on && filter) {
        qApp->removeEventFilter(filter);
        delete filter;
        filter = nullptr;
    }
}

QString HelpIndexPage(const QString& helpFile)
{
    // Only the last suffix is cut off: "a.b.chm" gives "a.b.htm".
    return QFileInfo(helpFile).completeBaseName() + ".htm";
}

QString HelpTopicPage(const QString& helpFile, int context)
{
    return QFileInfo(helpFile).completeBaseName() + "-" + QString::number(context) + ".htm";
}

bool OpenUrl(const QUrl& url)
{
    if (ScriptedUrlOpener* scripted = scriptedOpener()) {
        if (!scripted->browserPresent_)
            return false;
        scripted->opened_.append(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

ScriptedUrlOpener::ScriptedUrlOpener()
{
    scriptedOpener() = this;
}

ScriptedUrlOpener::~ScriptedUrlOpener()
{
    scriptedOpener() = nullptr;
}

QStringList ScriptedUrlOpener::files() const
{
    QStringList names;
    for (const QUrl& url : opened_)
        names << url.toLocalFile();
    return names;
}

} // namespace toolkit
