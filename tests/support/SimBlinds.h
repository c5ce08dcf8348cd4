#pragma once

// Blind modules and the meteo station of the simulated installation
// (SimBlinds.cpp, SimMeteo.cpp): the keys of the values they keep.

#include "support/SimModels.h"

namespace sim {

void SetUpFirstGenerationBlinds(Module &module);
void SetUpSecondGenerationBlinds(Module &module);
void SetUpMeteoStation(Module &module);

// Blind i's direction, position, state code and mode.
constexpr std::uint32_t BlindStateKey(int i)
{
    return 0xEC00u | static_cast<std::uint32_t>(i);
}
// The module switches the first blind's status carries in its data byte 7
// (alarm and sunrise/sunset bits).
constexpr std::uint32_t BlindSwitchesKey = 0xEC80u;

// The meteo station's sensor readings, as their frames carry them (six bytes
// each), its status bytes (on, locked and program-off bits, program byte,
// interval, flags) and the settings it took from 0xE4 (sub-code, value).
constexpr std::uint32_t MeteoTemperatureKey = 0xE600u;
constexpr std::uint32_t MeteoRawDataKey = 0xA900u;
constexpr std::uint32_t MeteoStatusKey = 0xED00u;
constexpr std::uint32_t MeteoIntervalKey = 0xE500u;
constexpr std::uint32_t MeteoSettingKey(std::uint8_t subCode)
{
    return 0xE400u | subCode;
}

} // namespace sim
