#pragma once

// What a simulated temperature sensor (XTM1) keeps from the frames it is
// sent, under Module::kept (SimThermostats.cpp describes the module).

#include "support/BrindoSim.h"

#include <cstdint>

namespace sim {

namespace ThermostatKey {
constexpr std::uint32_t Mode = 0x0100;        // 0 safe, 1 night, 2 day, 3 comfort
constexpr std::uint32_t Cooling = 0x0101;     // 1 cooling, 0 heating
constexpr std::uint32_t Locked = 0x0102;      // 1 local control locked
constexpr std::uint32_t Zone = 0x0103;
constexpr std::uint32_t Interval = 0x0104;    // auto-send interval
constexpr std::uint32_t Target = 0x0105;      // temperature byte
constexpr std::uint32_t Temperature = 0x0106; // temperature byte (20.5 degrees when not set)
constexpr std::uint32_t Options = 0x0107;
constexpr std::uint32_t Outputs = 0x0108;     // bit 0 heater ... bit 6 alarm high
} // namespace ThermostatKey

// The value of setting Index (0xE4 index value).
constexpr std::uint32_t SettingKey(int index)
{
    return 0xE400u | static_cast<std::uint32_t>(index & 0xFF);
}

// The 0xEA status the module reports now.
Bytes ThermostatStatus(const Module &module);

} // namespace sim
