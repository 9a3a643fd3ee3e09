#pragma once

class TProgram;

// The program's start: title and help file, then every window in its order, each wired to the
// main window's seams as it comes. The main window settles the folder and refuses a second
// copy; the about box's creation reads the settings.
// False when the program must end without running its message loop.
bool CreateForms(TProgram& program);

// CreateForms, then the message loop with the main window shown; returns the exit code.
int RunMainBlock(TProgram& program);
