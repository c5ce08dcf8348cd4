#pragma once

// Settings a module keeps outside its memory image, pushed by command: the
// clock request, the sunrise/sunset switches, the alarm clocks, the auto-send
// intervals, the active program, the sensor mode and the value of an energy
// counter. Frames go to the
// module's main address with the low priority unless noted, and only while
// the module belongs to an engine. The capability checks raise before
// anything is sent.

#include "core/Enums.h"

#include <cstdint>

class TAlarm;
class TChannel;
class TModule;

// [0xD7]; to address 0 for XBT4D and XLC1.
void SendClockRequest(TModule &module);
// [0xAE, 0xFF, bit 0 sunrise | bit 1 sunset].
void SendSunriseSunsetEnable(TModule &module);
// Alarm clock 1, then alarm clock 2.
void SendAlarmClocks(TModule &module);
// [0xC3, Number, wake-up hour, minute, bed-time hour, minute, enabled];
// to address 0 for a global alarm.
void SendAlarmClock(TModule &module, const TAlarm &alarm, int number);
// Raises "Channel does not support auto-send interval".
void SendChannelAutoSendInterval(TChannel &channel);
// Raises "Module does not support auto-send interval".
void SendModuleAutoSendInterval(TModule &module);
// [0xB3, active program]; raises "Module does not support programs".
void SendActiveProgram(TModule &module);
// [0xB3, Program].
void SendSelectProgram(TModule &module, std::uint8_t program);
// The object's own mode command (ISensorMode); raises "Module does not
// support sensor mode" for a module or channel without it.
void SendSensorMode(TModule &module, TSensorMode mode);
void SendSensorMode(TChannel &channel, TSensorMode mode);
// Sets the channel's energy counter to Value: count = scaled pulses x Value,
// rounded half to even, its low 32 bits high byte first:
// [0xAD, index - 1, 0, count] from build 5158 on, else [0xAD, index - 1]
// (a reset). Through the channel, to its module's main address. Raises
// "Channel does not support IPowerSettings" for a channel without the
// capability, and, sending nothing, for one whose power settings were never
// created or a count that is not a finite number within 64 bits.
// Build: the program build whose form is sent (-1: the module's own; a
// module just flashed runs a build the project does not hold yet).
void SendEnergyCounterValue(TChannel &channel, double value, int build = -1);
