/*
 * Gives text access to the system clipboard, or to the living ScriptedClipboard that registered
 * itself last.
 */
#include "toolkit/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace toolkit {

namespace {
ScriptedClipboard* scripted = nullptr;
} // namespace

QString ClipboardText()
{
    if (scripted)
        return scripted->text;
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void SetClipboardText(const QString& text)
{
    if (scripted) {
        scripted->text = text;
        ++scripted->writes;
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

ScriptedClipboard::ScriptedClipboard(const QString& initial) : text(initial)
{
    scripted = this;
}

ScriptedClipboard::~ScriptedClipboard()
{
    // A later object may have taken over; its registration must survive the end of this one.
    if (scripted == this)
        scripted = nullptr;
}

} // namespace toolkit
