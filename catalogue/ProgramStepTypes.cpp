/*
 * Keeps the ordered step types of a module and answers yes/no questions about the program steps
 * behind them. Both ways of adding a step type pass on the group's own step list, so all entries
 * share one TProgramSteps_V2. The queries walk the step types in registration order, pass over a
 * null list and stop at the first match. The thermostat query also resolves action codes through
 * the global ProgramStepsActionsLoader, which must exist by then.
 */
#include "catalogue/ProgramStepTypes.h"

#include "bus/Exception.h"
#include "catalogue/ProgramStepsActionsLoader.h"
#include "core/Channel.h"
#include "core/ProgramSteps.h"

TProgramStepType::TProgramStepType(std::uint8_t typeNameIndex, std::uint8_t actionListType,
                                   const TSubChannels *channels, TProgramSteps_V2 *programSteps)
    : m_typeNameIndex(typeNameIndex), m_actionListType(actionListType), m_channels(channels),
      m_programSteps(programSteps)
{
}

std::unique_ptr<TProgramStepType> TProgramStepType::CreateForChannel(std::uint8_t typeNameIndex,
                                                                     std::uint8_t actionListType,
                                                                     TChannel *channel,
                                                                     TProgramSteps_V2 *programSteps)
{
    // The channel view is null for now: it can only be set once the owned list and the view over
    // it exist.
    auto stepType = std::make_unique<TProgramStepType>(typeNameIndex, actionListType, nullptr, programSteps);
    stepType->m_ownedChannelList = std::make_unique<TChannels>(channel->GetParent(), false);
    // The channel goes in under its index within the module, not at position 0, so its number
    // stays the same in this one-channel list.
    stepType->m_ownedChannelList->AddWithIndex(channel, channel->GetChannelIdx());
    stepType->m_ownedChannels = std::make_unique<TSubChannels>(stepType->m_ownedChannelList.get());
    stepType->m_channels = stepType->m_ownedChannels.get();
    return stepType;
}

// Defined here because the unique_ptr members need complete channel classes to delete, and the
// header only forward-declares them.
TProgramStepType::~TProgramStepType() = default;

TProgramStepGroup::TProgramStepGroup(TProgramSteps_V2 *programSteps)
    : m_programSteps(programSteps)
{
}

TProgramStepGroup::~TProgramStepGroup() = default;

int TProgramStepGroup::AddStepType(std::uint8_t typeNameIndex, std::uint8_t actionListType,
                                   const TSubChannels *channels)
{
    m_stepTypes.push_back(
        std::make_unique<TProgramStepType>(typeNameIndex, actionListType, channels, m_programSteps));
    return GetCount() - 1;
}

void TProgramStepGroup::AddChannelStepType(std::uint8_t typeNameIndex, std::uint8_t actionListType,
                                           TChannel *channel)
{
    m_stepTypes.push_back(TProgramStepType::CreateForChannel(typeNameIndex, actionListType, channel, m_programSteps));
}

const TProgramStepType *TProgramStepGroup::GetItem(int index) const
{
    // Tested as a signed number before the cast below, which would turn -1 into a huge index.
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_stepTypes[static_cast<std::size_t>(index)].get();
}

void TProgramStepGroup::ClearSteps()
{
    // Clear reaches the shared list once per step type; a group without step types clears nothing,
    // even when it holds a list.
    for (const auto &stepType : m_stepTypes) {
        if (stepType->ProgramSteps())
            stepType->ProgramSteps()->Clear();
    }
}

namespace {

// Walks the steps of every step type in order; stops at the first step the
// test accepts.
template <typename Test>
bool AnyStep(const TProgramStepGroup &group, Test test)
{
    for (int i = 0; i < group.GetCount(); ++i) {
        const TProgramSteps_V2 *steps = group.GetItem(i)->ProgramSteps();
        if (!steps)
            continue;
        // With a shared list a failed search repeats the same steps for each step type: 3 step
        // types over 50 steps make 150 tests.
        for (int s = 0; s < steps->GetCount(); ++s) {
            if (test(*steps->GetItem(s)))
                return true;
        }
    }
    return false;
}

// Puts the question to a whole step list at once, for what the list can answer itself.
template <typename Test>
bool AnyStepType(const TProgramStepGroup &group, Test test)
{
    for (int i = 0; i < group.GetCount(); ++i) {
        const TProgramSteps_V2 *steps = group.GetItem(i)->ProgramSteps();
        if (steps && test(*steps))
            return true;
    }
    return false;
}

} // namespace

bool TProgramStepGroup::HasStepsForChannel(const TChannel *channel) const
{
    // Compares addresses, so another channel object with the same index does not match.
    return AnyStep(*this, [channel](const TProgramStep_V2 &step) { return step.Channel == channel; });
}

bool TProgramStepGroup::HasThermostatStepsForChannel(const TChannel *channel) const
{
    // The steps of this group belong to this group's module, so they resolve
    // within this group.
    return AnyStep(*this, [this, channel](const TProgramStep_V2 &step) {
        // The channel is compared first, so steps of other channels are never resolved and cannot
        // raise. The name index 2 is the thermostat; a code that an earlier step type also holds
        // takes that type's name instead.
        return step.Channel == channel && ProgramStepsActionsLoader->GetStepTypeName(*this, step) == 2;
    });
}

bool HasAlarm1ProgramSteps(const TProgramStepGroup &group)
{
    return AnyStepType(group, [](const TProgramSteps_V2 &steps) {
        return steps.ContainsTimeBase(1) || steps.ContainsTimeBase(2);
    });
}

bool HasAlarm2ProgramSteps(const TProgramStepGroup &group)
{
    return AnyStepType(group, [](const TProgramSteps_V2 &steps) {
        return steps.ContainsTimeBase(3) || steps.ContainsTimeBase(4);
    });
}

bool HasSunriseProgramSteps(const TProgramStepGroup &group)
{
    return AnyStepType(group, [](const TProgramSteps_V2 &steps) { return steps.ContainsTimeBase(5); });
}

bool HasSunsetProgramSteps(const TProgramStepGroup &group)
{
    return AnyStepType(group, [](const TProgramSteps_V2 &steps) { return steps.ContainsTimeBase(6); });
}

bool HasProgramSteps(const TProgramStepGroup &group)
{
    // Any step counts here, whatever its time base.
    return AnyStepType(group, [](const TProgramSteps_V2 &steps) { return steps.GetCount() > 0; });
}
