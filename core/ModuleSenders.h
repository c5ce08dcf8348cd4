#pragma once

// Settings a module keeps outside its memory image, pushed by command: the
// clock request, the sunrise/sunset switches, the alarm clocks, the auto-send
// intervals, the active program and the sensor mode. Frames go to the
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
