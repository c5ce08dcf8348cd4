#pragma once

// The indicator icons behind the caption of a navigator row: indices into
// the options image list, in drawing order (the first is drawn rightmost).
// Computed from the model each time a row is painted; nothing is kept.

#include <vector>

class TChannel;
class TModule;

// Module row: remark, terminator, module actions, test mode, programs,
// sunrise/sunset and alarm clocks.
std::vector<int> ModuleIndicators(const TModule &module);
// Channel row (nothing while the module's main address is 0xFF): temperature
// modes, action role, lock (only while Online), program steps, blind mode,
// normally-closed contact, button modes, LED feedback, pulse counting.
std::vector<int> ChannelIndicators(const TChannel &channel, bool online);

// Over the channel's action list: 1 initiator only, 2 subject only, 3 both,
// -1 neither (no actions).
int ChannelActionRole(const TChannel &channel);

// Indices of the options image list.
enum TOptionsImage : int {
    oiProgramStepTarget = 0,
    oiAlarm1Disabled = 1,
    oiAlarm2Disabled = 2,
    oiSunriseEnabled = 3,
    oiSunsetEnabled = 4,
    oiThermostatStepTarget = 5,
    oiInitiatorOnly = 6,
    oiStepsDisabled = 7,
    oiLocked = 8,
    oiNoProgram = 9,
    oiSunriseSunsetEnabled = 13,
    oiAlarmsBothDisabled = 14,
    oiRemark = 15,
    oiTerminator = 16,
    oiNormallyClosed = 17,
    oiTestMode = 19,
    oiMode1 = 20,
    oiMode4 = 32,
    oiSubjectOnly = 23,
    oiInitiatorAndSubject = 24,
    oiModuleActions = 25,
    oiAlarm1Enabled = 26,
    oiAlarm2Enabled = 27,
    oiAlarmsBothEnabled = 28,
    oiSunriseDisabled = 29,
    oiSunsetDisabled = 30,
    oiSunriseSunsetDisabled = 31,
    oiTerminatorUnsupported = 41,
    oiSideLightingInhibited = 42,
    oiDualMode = 43,
    oiMultiMode = 44,
    oiPulseCounter = 45,
    oiStatusMonitoring = 46,
    oiClaimedButton = 47,
    OptionsImageCount = 48,
};
