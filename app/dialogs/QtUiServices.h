#pragma once

class TUiServices;

// The program's own implementation of the UI services: application-modal
// QMessageBox, QInputDialog and QFileDialog; the window active before gets the
// focus back. Start-up makes it the default (SetDefaultUiServices).
TUiServices &QtUiServices();
