#pragma once

// Installs the bus tools' action dialog and macro wizard into the main
// window's seam (app/services/ActionDialogs.h). The program does it once at
// start-up and puts the previous factory back at shutdown.

#include "app/services/ActionDialogs.h"

class QWidget;
class TProject;

// The project of the main window Owner belongs to (the program's main window
// when Owner is in none); null when there is none.
TProject *ActionDialogProject(QWidget *owner);

// The factory that makes TActionDialog and TMultipleActionsDialog for the
// project of their owner's main window.
TActionDialogFactory ActionDialogFactory();

// Installs ActionDialogFactory() and returns the factory it replaces.
TActionDialogFactory InstallActionDialogs();
