#pragma once

// A small module for the catalogue tests: a module of any type and build
// whose channels are of chosen types and can be subject and initiator, with
// a program-step list and group when asked for.

#include "catalogue/ProgramStepTypes.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ProgramSteps.h"
#include "support/QStringPrinter.h"

#include <QString>
#include <initializer_list>
#include <memory>
#include <ostream>

class TCatalogueTestModule : public TModule
{
public:
    TCatalogueTestModule(TModuleType type, int build, std::initializer_list<TChannelType> channelTypes)
    {
        Init(type);
        int n = 0;
        for (TChannelType channelType : channelTypes) {
            auto *channel = Channels().Add(
                std::make_unique<TChannel>(&Channels(), static_cast<std::uint8_t>(1u << (n % 8)), channelType));
            channel->SetActionType({atSubject, atInitiator});
            channel->InitCaption(QStringLiteral("Canal %1").arg(++n));
        }
        SetBuild(build);
    }

    TChannel *Channel(int index) { return Channels().GetItem(index); }

    // A step list and an empty group over it.
    TProgramStepGroup &MakeProgramSteps(int capacity = 20)
    {
        Steps = std::make_unique<TProgramSteps_V2>(capacity);
        Group = std::make_unique<TProgramStepGroup>(Steps.get());
        return *Group;
    }

    // The group goes before the step list, as the module's programs free them.
    std::unique_ptr<TProgramSteps_V2> Steps;
    std::unique_ptr<TProgramStepGroup> Group;

    ~TCatalogueTestModule() override { Group.reset(); }
};
