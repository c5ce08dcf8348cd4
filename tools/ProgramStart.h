#pragma once

// The program's start, its run and its end: the catalogues, the application
// object, the windows of every layer installed into the hooks of the lower
// ones, the main window shown, the event loop and the shutdown. main() is
// only this, and the start-up benchmark's probe runs the same.

#include <functional>

class QWidget;

// Returns the program's exit code. BeforeShow, when given, gets the main
// window just before it is first shown.
int RunProgram(int argc, char *argv[], const std::function<void(QWidget &mainWindow)> &beforeShow = {});
