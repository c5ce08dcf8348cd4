#pragma once

#include <cstdint>

// One temperature alarm of the second kind, as the panels' thermostats keep it.
class TTemperatureAlarm_V2
{
public:
    // 0 temperature below Value, 1 above Value, 2 in safe mode, 3 night,
    // 4 day, 5 comfort, 6 night, day or comfort, 7 day or comfort.
    std::uint8_t Mode = 0;
    // Value is an offset from the current target, not a fixed temperature.
    bool Relative = false;
    double Value = 0.0;
};

// Two alarms' modes and relative flags in one byte: bits 2-0 the first
// Mode, bit 3 its Relative flag, bits 6-4 the second Mode, bit 7 its flag.
// Only the low three bits of a Mode are stored.
std::uint8_t EncodeTemperatureAlarmPair(const TTemperatureAlarm_V2 &first, const TTemperatureAlarm_V2 &second);
void DecodeTemperatureAlarmPair(TTemperatureAlarm_V2 &first, TTemperatureAlarm_V2 &second, std::uint8_t value);
