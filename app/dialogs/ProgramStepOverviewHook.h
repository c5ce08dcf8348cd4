#pragma once

// The program-step overview belongs to the editors (it reads their display
// texts), a layer above the main window; the program installs its opener at
// start-up (InstallProgramStepOverview) and the main window's command
// reaches it only through this hook. Without it nothing opens.

#include <functional>

class QWidget;
class TBrindo;

// Creates the overview over Project, shows it modally, frees it and returns
// its modal result.
using TProgramStepOverviewOpener = std::function<int(QWidget *owner, TBrindo &project)>;

// Installs Opener and returns the one it replaces.
TProgramStepOverviewOpener SetProgramStepOverviewOpener(TProgramStepOverviewOpener opener);
bool HasProgramStepOverview();
// The installed opener's result, or mrCancel when none is installed.
int OpenProgramStepOverview(QWidget *owner, TBrindo &project);
