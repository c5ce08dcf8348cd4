/*
 * Holds one program-wide set of hooks that the start-up code fills and the main window's calls go
 * through, each call testing its hook first because an empty std::function throws when called.
 */
#include "app/dialogs/LiveControlHook.h"

#include <utility>

namespace {

TLiveControlHooks &Hooks()
{
    // Built on first use, so static initialisation order does not matter.
    static TLiveControlHooks hooks;
    return hooks;
}

} // namespace

TLiveControlHooks SetLiveControlHooks(TLiveControlHooks hooks)
{
    return std::exchange(Hooks(), std::move(hooks));
}

const TLiveControlHooks &LiveControlHooks()
{
    return Hooks();
}

QWidget *CreateLiveControlWindow(QWidget *owner, TModule &module, const std::vector<TChannel *> &channels)
{
    return Hooks().CreateWindow ? Hooks().CreateWindow(owner, module, channels) : nullptr;
}

bool CanOperateChannelLive(const TChannel &channel)
{
    return Hooks().CanOperateChannel && Hooks().CanOperateChannel(channel);
}

bool CanOperateModuleLive(const TModule &module)
{
    return Hooks().CanOperateModule && Hooks().CanOperateModule(module);
}
