#pragma once

// The windows of the firmware path that the main window opens: the
// synchronisation window behind its synchronise command, the upgrade window
// behind its module command, and the replace, copy, replacement-wizard and
// upgrade-wizard windows in its window registry. The program
// installs them at start-up (app/ cannot include this layer); tests install
// them into the main window they build.

class TMainForm;

void InstallFirmwareWindows(TMainForm &form);
