#pragma once

// The bus tools that the main window opens on a module or from its tool
// commands: the serial-number dialog, the module clock, the memory viewer,
// the heating overview, the chime tool and the developer dialog. The program
// installs them at start-up (app/ cannot include this layer); tests install
// them into the main window they build.

class TMainForm;

void InstallModuleToolWindows(TMainForm &form);
