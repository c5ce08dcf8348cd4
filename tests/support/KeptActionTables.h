#pragma once

// A module whose action table for one channel and code is full of records of
// initiators the project lacks, as a module read from the bus holds them
// when the installer's project has not (yet) got the push-button modules
// that wrote them, and the question every test of a command that adds or
// moves actions asks afterwards: does the module's image still hold every
// one of them?
//
// The records are made the way the module would hold them: a copy of the
// model in a scratch engine that has the push-button modules (XBT8 at
// AbsentButtonsAt and on) takes actions of their buttons until its table
// has no room for one more (TModule::HasRoomForAction), encodes, and the
// module of the real project reads that image.

#include "core/Brindo.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "support/ScopedFlags.h"

#include <QString>
#include <array>
#include <memory>
#include <set>
#include <tuple>

inline constexpr int AbsentButtonsAt = 0x60;
inline constexpr int AbsentButtonModules = 32;
// Buttons of other modules, for the room a table is left with.
inline constexpr int ProbeButtonsAt = 0x50;
inline constexpr int ProbeButtonModules = 4;
inline constexpr std::array<std::uint8_t, 3> KeptParameters{0x05, 0x06, 0x07};

// A copy of Module (type, build, addresses) in Engine.
inline TModule *CopyInto(TBrindo &engine, const TModule &module)
{
    // The module exists already, released or not.
    const TScopedUnreleasedModules admit(true);
    std::unique_ptr<TModule> copy = TModuleFactory::CreateModule(module.GetTypeId());
    const TBusAddresses &addresses = module.Addresses();
    copy->Addresses().SetCount(addresses.GetCount());
    for (int i = 0; i < addresses.GetCount(); ++i)
        copy->Addresses().StoreAddress(i, addresses.GetAddress(i));
    copy->SetBuild(module.GetBuild());
    copy->ResetToDefaults();
    copy->SaveToMemory();
    TModule *placed = copy.get();
    engine.Modules().Add(copy.release());
    return placed;
}

// Count push-button modules (XBT8) from address First on.
inline void AddButtonModules(TBrindo &engine, int first, int count)
{
    for (int m = 0; m < count; ++m) {
        std::unique_ptr<TModule> buttons = TModuleFactory::CreateModule(XBT8);
        buttons->Addresses().SetText(QString::number(first + m, 16).toUpper());
        buttons->ResetToDefaults();
        engine.Modules().Add(buttons.release());
    }
}

inline TChannel *FirstButtonAt(const TBrindo &engine, int address)
{
    const TModule *buttons = engine.Modules().FindByAddress(static_cast<std::uint8_t>(address));
    for (TChannel *channel : buttons->Channels())
        if (channel->HasActionType(atInitiator))
            return channel;
    return nullptr;
}

inline int ChannelIndexOf(const TChannel &channel)
{
    const TModule &module = *channel.GetParent();
    for (int c = 0; c < module.Channels().GetCount(); ++c)
        if (module.Channels().GetItem(c) == &channel)
            return c;
    return -1;
}

// Fills Subject's table for Code with actions of the absent buttons, as
// full as it gets while it still takes Room more actions of buttons of other
// modules (a record each, or a mask pair each), and lets Subject's module
// read the image as read from the bus. Returns the number of actions the
// table holds; -1 when the absent buttons did not fill it.
inline int FillWithKeptActions(TChannel &subject, int code, int room = 0)
{
    TModule &module = *subject.GetParent();
    TBrindo scratch;
    AddButtonModules(scratch, AbsentButtonsAt, AbsentButtonModules);
    AddButtonModules(scratch, ProbeButtonsAt, ProbeButtonModules);
    TModule *copy = CopyInto(scratch, module);
    TChannel *target = copy->Channels().GetItem(ChannelIndexOf(subject));
    // Asked of the module's room check itself, not of the commands' way of asking.
    const auto add = [&](TChannel *button) -> TChannelAction * {
        if (!copy->HasRoomForAction(*target, *button, code, KeptParameters))
            return nullptr;
        TChannelAction *action = target->Actions().Add(button, code);
        for (int p = 0; p < 3; ++p)
            action->SetParam(p, KeptParameters[static_cast<std::size_t>(p)]);
        return action;
    };
    std::vector<TChannelAction *> given;
    bool full = false;
    for (int m = 0; m < AbsentButtonModules && !full; ++m) {
        const TModule *buttons = scratch.Modules().FindByAddress(static_cast<std::uint8_t>(AbsentButtonsAt + m));
        for (TChannel *button : buttons->Channels()) {
            if (!button->HasActionType(atInitiator))
                continue;
            TChannelAction *action = add(button);
            if (!action) {
                full = true;
                break;
            }
            given.push_back(action);
        }
    }
    // Whether the table takes N actions of N other modules besides.
    const auto takes = [&](int n) {
        std::vector<TChannelAction *> probes;
        for (int p = 0; p < n; ++p) {
            TChannelAction *probe = add(FirstButtonAt(scratch, ProbeButtonsAt + p));
            if (!probe)
                break;
            probes.push_back(probe);
        }
        const bool all = static_cast<int>(probes.size()) == n;
        for (TChannelAction *probe : probes)
            probe->Delete();
        return all;
    };
    while (full && !given.empty() && !takes(room)) {
        given.back()->Delete();
        given.pop_back();
    }
    if (!full || given.empty())
        return -1;
    copy->SaveToMemory();
    const TRawMemory image = copy->Memory().GetMemory();
    module.Memory().RestoreImages(image, image);
    module.LoadFromMemory();
    return static_cast<int>(given.size());
}

// (channel position, initiator address and Id, code, parameters) of an action.
using TKeptFacts = std::tuple<int, int, int, int, int, int, int>;

// The actions of the absent buttons that Module's image holds, as a copy of
// the module reads them in a project that has those buttons.
inline std::multiset<TKeptFacts> KeptActionsOf(const TModule &module)
{
    TBrindo scratch;
    AddButtonModules(scratch, AbsentButtonsAt, AbsentButtonModules);
    TModule *copy = CopyInto(scratch, module);
    const TRawMemory image = module.Memory().GetMemory();
    copy->Memory().RestoreImages(image, image);
    copy->LoadFromMemory();
    std::multiset<TKeptFacts> facts;
    for (int c = 0; c < copy->Channels().GetCount(); ++c) {
        const TChannel *channel = copy->Channels().GetItem(c);
        const TChannelActions &actions = channel->Actions();
        for (int i = 0; i < actions.GetCount(); ++i) {
            const TChannelAction *action = actions.GetItem(i);
            const TChannel *initiator = action->GetInitiator();
            if (action->GetSubject() != channel || !initiator || initiator->GetAddress() < AbsentButtonsAt
                || initiator->GetAddress() >= AbsentButtonsAt + AbsentButtonModules)
                continue;
            facts.emplace(c, initiator->GetAddress(), initiator->GetId(), action->GetActionCode(), action->GetParam(0),
                          action->GetParam(1), action->GetParam(2));
        }
    }
    return facts;
}
