#pragma once

// The live-control window belongs to the bus tools (tools/NewControlDialog.h),
// a layer above the main window; the program installs it at start-up
// (InstallLiveControl) and the main window reaches it only through these
// hooks. Without them no window opens and nothing counts as operable.

#include <QWidget>
#include <functional>
#include <vector>

class TChannel;
class TModule;

struct TLiveControlHooks
{
    // A new modeless live-control window for Module over Owner, with Channels
    // selected; null when none can be opened. The caller shows it.
    std::function<QWidget *(QWidget *owner, TModule &module, const std::vector<TChannel *> &channels)> CreateWindow;
    // Whether the window can operate Channel / anything of Module.
    std::function<bool(const TChannel &channel)> CanOperateChannel;
    std::function<bool(const TModule &module)> CanOperateModule;
};

// Installs Hooks and returns the ones they replace.
TLiveControlHooks SetLiveControlHooks(TLiveControlHooks hooks);
const TLiveControlHooks &LiveControlHooks();

// The hooks, or null / false where none is installed.
QWidget *CreateLiveControlWindow(QWidget *owner, TModule &module, const std::vector<TChannel *> &channels);
bool CanOperateChannelLive(const TChannel &channel);
bool CanOperateModuleLive(const TModule &module);
