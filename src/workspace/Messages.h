#pragma once

#include "toolkit/Dialogs.h"

#include <QString>

using toolkit::DialogButtons;
using toolkit::DialogKind;

// The one routine that shows a message to the user: beeps by kind while the start-up is not
// complete or while the about box's "Sounds" is on, then shows the modal message dialog and
// returns the button pressed (mrOk, mrCancel, ...). "\r" in the text breaks the line.
int ShowMessageDialog(const QString& text, DialogKind kind, DialogButtons buttons, int helpContext = 0);
// How many messages were shown so far (a box takes the activation from the window below it).
int MessageDialogsShown();

// The sound that announces a message of a kind.
unsigned MessageSound(DialogKind kind);

// The stored form of a chosen file name: relative to the program folder (the current folder)
// when it lies below it, else unchanged; extension (".tsk", may be empty) appended unless the
// name already ends with it.
QString RelativeFileName(const QString& path, const QString& extension);

// The form of a stored file name shown in edits, captions and reports.
QString DisplayFileName(const QString& storedName);

// True when the name part of a path holds a character that file names may not hold:
// \ / : * ? " < > |
bool HasForbiddenFileChars(const QString& path);
