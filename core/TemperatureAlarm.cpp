#include "core/TemperatureAlarm.h"

std::uint8_t EncodeTemperatureAlarmPair(const TTemperatureAlarm_V2 &first, const TTemperatureAlarm_V2 &second)
{
    // A mode above 7 must not spill into the flag bits or the other alarm.
    return static_cast<std::uint8_t>((first.Mode & 0x07) | (first.Relative ? 0x08 : 0)
                                     | ((second.Mode & 0x07) << 4) | (second.Relative ? 0x80 : 0));
}

void DecodeTemperatureAlarmPair(TTemperatureAlarm_V2 &first, TTemperatureAlarm_V2 &second, std::uint8_t value)
{
    first.Mode = value & 0x07;
    first.Relative = (value & 0x08) != 0;
    second.Mode = (value >> 4) & 0x07;
    second.Relative = (value & 0x80) != 0;
}
