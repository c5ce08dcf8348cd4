/*
 * Turns the state of a module or channel into the list of icon numbers for its row. Each of the
 * two list builders runs through a fixed series of checks and appends as it goes, so the order of
 * the checks is the order of the icons, and moving a block moves its icon. Many features are found
 * with dynamic_cast: an object without the interface simply adds nothing. The helpers at the top
 * settle the cases where several settings share a few icons, such as two clocks or a temperature
 * mode.
 */
#include "app/shell/NavigatorIndicators.h"

#include "models/AnalogChannels.h"
#include "models/EdgeLit.h"

#include "app/project/ProjectQueries.h"
#include "catalogue/ProgramStepsActionsLoader.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/PowerSettings.h"
#include "core/ProgramCollection.h"
#include "models/TemperatureSensor.h"
#include "models/Thermostat.h"

#include <array>

namespace {

// Sunrise and sunset (or alarm clock 1 and 2) of one row, by which of the two
// have steps and which are enabled: Pair[first enabled][second enabled] when
// both have steps, else the single icon for the enabled state.
struct TPairIcons
{
    // The two tables below fill these fields by position, so adding or moving a field shifts the
    // numbers in both.
    int BothEnabled, BothDisabled;
    int FirstEnabled, FirstDisabled;
    int SecondEnabled, SecondDisabled;
};

// In terms of TOptionsImage: 13 and 31 are both on and both off, 3 and 29 sunrise on and off, 4
// and 30 sunset on and off.
constexpr TPairIcons SolarIcons{13, 31, 3, 29, 4, 30};
constexpr TPairIcons AlarmIcons{28, 14, 26, 1, 27, 2};

// Adds nothing when neither has steps, one icon when only one has steps or both agree, and two
// icons when both have steps but differ. With SolarIcons, sunrise on and sunset off gives 3, then
// 30.
void AppendPair(std::vector<int> &list, const TPairIcons &icons, bool hasFirst, bool hasSecond, bool first, bool second)
{
    if (hasFirst && hasSecond) {
        if (first && second)
            list.push_back(icons.BothEnabled);
        else if (!first && !second)
            list.push_back(icons.BothDisabled);
        else {
            list.push_back(first ? icons.FirstEnabled : icons.FirstDisabled);
            list.push_back(second ? icons.SecondEnabled : icons.SecondDisabled);
        }
    } else if (hasFirst) {
        // The one without steps is left out, even if it is enabled.
        list.push_back(first ? icons.FirstEnabled : icons.FirstDisabled);
    } else if (hasSecond) {
        list.push_back(second ? icons.SecondEnabled : icons.SecondDisabled);
    }
}

// Heating: safe, night, day, comfort; cooling: the same order.
constexpr std::array<int, 4> HeatingModeIcons = {36, 35, 34, 33};
constexpr std::array<int, 4> CoolingModeIcons = {40, 37, 38, 39};

// The mode is the index into a table of four: mode 1 adds 35 for a heater and 37 for any other
// disposition. A mode of 4 or more adds nothing.
void AppendTemperatureMode(std::vector<int> &list, TSensorMode mode, TSensorDisposition disposition)
{
    const auto &icons = disposition == sdHeater ? HeatingModeIcons : CoolingModeIcons;
    if (mode < icons.size())
        list.push_back(icons[mode]);
}

// One matching step is enough; a program without steps gives false.
bool HasTimeBase(const TProgramSteps_V2 &steps, std::initializer_list<int> timeBases)
{
    for (int i = 0; i < steps.GetCount(); ++i)
        for (int base : timeBases)
            if (steps.GetItem(i)->TimeBase == base)
                return true;
    return false;
}

} // namespace

int ChannelActionRole(const TChannel &channel)
{
    // A single action can set both flags, and two different actions can set one each, so the whole
    // list is read before the role is decided.
    bool initiator = false;
    bool subject = false;
    const TChannelActions &actions = channel.Actions();
    for (int i = 0; i < actions.GetCount(); ++i) {
        const TChannelAction *action = actions.GetItem(i);
        initiator = initiator || action->GetInitiator() == &channel;
        subject = subject || action->GetSubject() == &channel;
    }
    // Tested first, because a channel in both roles would also pass the single tests below.
    if (initiator && subject)
        return 3;
    if (subject)
        return 2;
    return initiator ? 1 : -1;
}

std::vector<int> ModuleIndicators(const TModule &module)
{
    std::vector<int> list;
    // The casts to IPrograms, ISunriseSunset and IClockAlarms ask for non-const interfaces, which
    // dynamic_cast does not give from a const object. Only getters are called through them.
    auto &m = const_cast<TModule &>(module);
    if (!module.GetRemark().isEmpty())
        list.push_back(oiRemark);
    // A terminator that is set on a module that does not support one is still shown, with its own
    // icon.
    if (module.GetTerminator())
        list.push_back(module.SupportsTerminator() ? oiTerminator : oiTerminatorUnsupported);
    if (auto *edgeLit = dynamic_cast<const TEdgeLit *>(&module); edgeLit && edgeLit->ColorInhibited)
        list.push_back(oiSideLightingInhibited);
    // TNavigatorModel::AddModule() gives the hub channel no row, so its actions are marked on the
    // module's row.
    if (const TChannel *hub = module.Channels().FindByType(chHub); hub && hub->Actions().GetCount() > 0)
        list.push_back(oiModuleActions);
    if (auto *testMode = dynamic_cast<const ITestMode *>(&module); testMode && testMode->GetTestMode())
        list.push_back(oiTestMode);
    // Without steps nothing is added, not even the icon of the active program.
    if (auto *programs = dynamic_cast<IPrograms *>(&m); programs && programs->GetPrograms().Steps().GetCount() > 0) {
        const TProgramCollection &collection = programs->GetPrograms();
        // Programs 0 to 3 give icons 9 to 12; a 4 would land on 13, which is
        // oiSunriseSunsetEnabled.
        if (collection.ActiveProgram <= 3)
            list.push_back(oiNoProgram + collection.ActiveProgram);
        const TProgramSteps_V2 &steps = collection.Steps();
        // The steps decide whether an icon appears, the calendar only whether it is the enabled or
        // the disabled one. Sunrise needs a step with time base 5, sunset one with 6.
        AppendPair(list, SolarIcons, HasTimeBase(steps, {5}), HasTimeBase(steps, {6}),
                   collection.Calendar().SunriseEnabled, collection.Calendar().SunsetEnabled);
        // Each alarm clock answers to two time bases; a step with either one is enough.
        AppendPair(list, AlarmIcons, HasTimeBase(steps, {1, 2}), HasTimeBase(steps, {3, 4}),
                   collection.Alarm1().Enabled, collection.Alarm2().Enabled);
    }
    // Unlike the pairs above, calendars and clocks found through these two interfaces have no
    // disabled icon: what is off adds nothing.
    if (auto *solar = dynamic_cast<ISunriseSunset *>(&m)) {
        const TSolarCalendar &calendar = solar->GetSolarCalendar();
        if (calendar.SunriseEnabled && calendar.SunsetEnabled)
            list.push_back(oiSunriseSunsetEnabled);
        else {
            if (calendar.SunriseEnabled)
                list.push_back(oiSunriseEnabled);
            if (calendar.SunsetEnabled)
                list.push_back(oiSunsetEnabled);
        }
    }
    if (auto *alarms = dynamic_cast<IClockAlarms *>(&m)) {
        const bool first = alarms->GetAlarm1().Enabled;
        const bool second = alarms->GetAlarm2().Enabled;
        if (first && second)
            list.push_back(oiAlarmsBothEnabled);
        else {
            if (first)
                list.push_back(oiAlarm1Enabled);
            if (second)
                list.push_back(oiAlarm2Enabled);
        }
    }
    return list;
}

std::vector<int> ChannelIndicators(const TChannel &channel, bool online)
{
    std::vector<int> list;
    TModule *module = channel.GetParent();
    // The parent is tested for null first, since the address test and later checks dereference it.
    if (!module || module->GetMainAddress() == 0xFF)
        return list;
    auto &c = const_cast<TChannel &>(channel);
    // The single-button mode of the glass panel with motion detector joins
    // here once its model says which buttons that mode covers.
    if (auto *analog = dynamic_cast<const TAnalogInChannel *>(&channel)) {
        const int mode = analog->GetSensorMode();
        // Modes 0 to 2 give 20 to 22. Mode 3 would fall on 23, which is oiSubjectOnly, so it has a
        // number of its own.
        list.push_back(mode == 3 ? oiMode4 : oiMode1 + mode);
    }
    if (auto *sensor = dynamic_cast<const TSensor *>(&channel))
        AppendTemperatureMode(list, sensor->Mode, sensor->Disposition);
    if (auto *sensor = dynamic_cast<const TTemperatureSensorWithOutputs *>(&channel))
        AppendTemperatureMode(list, sensor->Mode, sensor->Disposition);
    switch (ChannelActionRole(channel)) {
    case 1:
        list.push_back(oiInitiatorOnly);
        break;
    case 2:
        list.push_back(oiSubjectOnly);
        break;
    case 3:
        list.push_back(oiInitiatorAndSubject);
        break;
    default:
        break;
    }
    if (auto *lockable = dynamic_cast<const ILockable *>(&channel); lockable && lockable->GetLocked() && online)
        list.push_back(oiLocked);
    if (auto *programs = dynamic_cast<IPrograms *>(module)) {
        const TProgramCollection &collection = programs->GetPrograms();
        // The loop does not stop at the first step for this channel: a later thermostat step still
        // changes which icon is shown.
        bool target = false;
        bool thermostat = false;
        for (int i = 0; i < collection.Steps().GetCount(); ++i) {
            const TProgramStep_V2 &step = *collection.Steps().GetItem(i);
            if (step.Channel != &channel)
                continue;
            target = true;
            try {
                // Without a loader every step counts as ordinary. The try block is inside the
                // loop, so a step that throws does not keep the remaining ones from being read.
                if (ProgramStepsActionsLoader &&
                    ProgramStepsActionsLoader->GetStepTypeName(collection.Group(), step) == 2)
                    thermostat = true;
            } catch (const std::exception &) {
                // A step no step type resolves is an ordinary target.
            }
        }
        if (thermostat)
            list.push_back(oiThermostatStepTarget);
        else if (target)
            list.push_back(oiProgramStepTarget);
        if (auto *steps = dynamic_cast<const IChannelProgramSteps *>(&channel);
            steps && steps->SupportsProgramSteps() && !steps->GetProgramStepsEnabled())
            list.push_back(oiStepsDisabled);
    }
    if (auto *blind = dynamic_cast<const IBlindMode *>(&channel)) {
        const int mode = blind->GetBlindMode();
        // Modes 1 to 3 give 20 to 22, the same icons as the analogue input modes; any other mode
        // adds nothing.
        if (mode >= 1 && mode <= 3)
            list.push_back(oiMode1 + mode - 1);
    }
    // Channel 4 of an XKY8 gets no such mark, even if its contact is inverted.
    if (!(module->GetTypeId() == XKY8 && channel.GetId() == 4))
        if (auto *contact = dynamic_cast<const IInvertible *>(&channel); contact && contact->GetInverted())
            list.push_back(oiNormallyClosed);
    // At most one button mark is added: a claimed button hides the multi-mode mark, which in turn
    // hides the dual-mode one.
    if (IsButtonClaimedByOtherMode(*module, channel))
        list.push_back(oiClaimedButton);
    else if (IsMultiModeButton(channel))
        list.push_back(oiMultiMode);
    else if (IsDualModeButton(channel))
        list.push_back(oiDualMode);
    if (auto *led = dynamic_cast<const ILedFeedback *>(&channel); led && led->GetHasFeedback() && led->GetFeedbackEvents() == 1)
        list.push_back(oiStatusMonitoring);
    // The interface is asked for without const, hence the cast above. The settings pointer is
    // tested as well before the pulses are read.
    if (auto *power = dynamic_cast<IPowerSettings *>(&c); power && power->HasPowerSettings()) {
        const TPowerSettings *settings = power->GetPowerSettings();
        if (settings && settings->Pulses > 0)
            list.push_back(oiPulseCounter);
    }
    return list;
}
