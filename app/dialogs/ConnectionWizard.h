#pragma once

#include <functional>

class QWidget;
class TProject;
class TUSBPnPGroup;

// The connection wizard belongs to the bus tools (tools/ConnectionDialog.h), a
// layer above these windows; the program installs it at start-up
// (InstallConnectionWizard) and the windows here reach it only through this
// hook.
using TConnectionWizardRunner = std::function<void(QWidget *owner, TProject &project, TUSBPnPGroup *usbGroup)>;

// Installs Runner (empty: none) and returns the one it replaces.
TConnectionWizardRunner SetConnectionWizardRunner(TConnectionWizardRunner runner);

// Runs the installed wizard modally over Owner: the user sets up the link and,
// when confirmed, Project connects through it. UsbGroup lists the USB bus
// interfaces plugged in (null: none known). Nothing happens without a wizard.
void RunConnectionWizard(QWidget *owner, TProject &project, TUSBPnPGroup *usbGroup = nullptr);
