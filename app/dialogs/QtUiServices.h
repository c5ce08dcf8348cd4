#pragma once

class TUiServices;

// The program's own implementation of the UI services: QMessageBox,
// QInputDialog and QFileDialog, run modally over the main window and its dialogs
// (app/dialogs/ModalRun.h), a message box over its owner when it names one;
// the window active before gets the focus back.
// Start-up makes it the default (SetDefaultUiServices).
TUiServices &QtUiServices();
