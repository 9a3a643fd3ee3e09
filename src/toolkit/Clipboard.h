#pragma once

#include <QString>

namespace toolkit {

// Text of the system clipboard (empty when it holds no text).
QString ClipboardText();
void SetClipboardText(const QString& text);

// While an object of this class lives, the clipboard routines read and write its text instead of
// the system clipboard.
class ScriptedClipboard {
public:
    explicit ScriptedClipboard(const QString& initial = QString());
    ~ScriptedClipboard();
    ScriptedClipboard(const ScriptedClipboard&) = delete;
    ScriptedClipboard& operator=(const ScriptedClipboard&) = delete;

    QString text;
    int writes = 0;
};

} // namespace toolkit
