#pragma once

// A module whose action table for one channel and code is full of records of
// initiators the project lacks, as a module read from the bus holds them
// when the installer's project has not (yet) got the push-button modules
// that wrote them, and the question every test of a command that adds or
// moves actions asks afterwards: does the module's image still hold every
// one of them?
//
// The records are made the way the module would hold them: a copy of the
// model in a scratch project that has the push-button modules (XBT8 at
// AbsentButtonsAt and on) takes actions of their buttons until its table
// has no room for one more, encodes, and the module of the real project
// reads that image.

#include "app/project/Project.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"

#include <QString>
#include <array>
#include <memory>
#include <set>
#include <tuple>

inline constexpr int AbsentButtonsAt = 0x60;
inline constexpr int AbsentButtonModules = 16;
inline constexpr std::array<std::uint8_t, 3> KeptParameters{0x05, 0x06, 0x07};

// A copy of Module (type, build, addresses) in Project.
inline TModule *CopyInto(TProject &project, const TModule &module)
{
    std::unique_ptr<TModule> copy = TModuleFactory::CreateModule(module.GetTypeId());
    copy->Addresses().SetText(module.Addresses().GetText());
    copy->SetBuild(module.GetBuild());
    copy->ResetToDefaults();
    copy->SaveToMemory();
    TModule *placed = copy.get();
    project.Modules().Add(copy.release());
    return placed;
}

inline void AddAbsentButtons(TProject &project)
{
    for (int m = 0; m < AbsentButtonModules; ++m) {
        std::unique_ptr<TModule> buttons = TModuleFactory::CreateModule(XBT8);
        buttons->Addresses().SetText(QString::number(AbsentButtonsAt + m, 16).toUpper());
        buttons->ResetToDefaults();
        project.Modules().Add(buttons.release());
    }
}

inline int ChannelIndexOf(const TChannel &channel)
{
    const TModule &module = *channel.GetParent();
    for (int c = 0; c < module.Channels().GetCount(); ++c)
        if (module.Channels().GetItem(c) == &channel)
            return c;
    return -1;
}

// Fills Subject's table for Code with records of the absent buttons, Room
// records short of full, and lets Subject's module read the image as read
// from the bus. Returns the number of records the table holds; -1 when the
// absent buttons did not fill it.
inline int FillWithKeptActions(TChannel &subject, int code, int room = 0)
{
    TModule &module = *subject.GetParent();
    TProject scratch;
    AddAbsentButtons(scratch);
    TModule *copy = CopyInto(scratch, module);
    TChannel *target = copy->Channels().GetItem(ChannelIndexOf(subject));
    std::vector<TChannelAction *> given;
    bool full = false;
    for (int m = 0; m < AbsentButtonModules && !full; ++m) {
        const TModule *buttons = scratch.Modules().FindByAddress(static_cast<std::uint8_t>(AbsentButtonsAt + m));
        for (TChannel *button : buttons->Channels()) {
            if (!button->HasActionType(atInitiator))
                continue;
            if (!copy->HasRoomForAction(*target, *button, code, KeptParameters)) {
                full = true;
                break;
            }
            TChannelAction *action = target->Actions().Add(button, code);
            for (int p = 0; p < 3; ++p)
                action->SetParam(p, KeptParameters[static_cast<std::size_t>(p)]);
            given.push_back(action);
        }
    }
    if (!full || static_cast<int>(given.size()) < room)
        return -1;
    for (int r = 0; r < room; ++r) {
        given.back()->Delete();
        given.pop_back();
    }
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
    TProject scratch;
    AddAbsentButtons(scratch);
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
