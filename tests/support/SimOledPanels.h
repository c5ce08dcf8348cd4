#pragma once

// The OLED glass panels of the simulated installation (SimOledPanels.cpp)
// and a small installation around one of them whose remote-sensor and
// energy-counter lists name every kind of source module.

#include "support/BrindoSim.h"

#include <cstdint>

namespace sim {

// Where the list fixture puts its modules.
namespace OledFixture {
constexpr std::uint8_t Panel = 0x40;    // XGL4E, addresses 0x40-0x44, build 0x1700
constexpr std::uint8_t Meteo = 0x20;    // XWS1
constexpr std::uint8_t Analog = 0x30;   // XAI4
constexpr std::uint8_t Counters = 0x50; // XDI7 with energy counters
constexpr std::uint8_t Sensor = 0x60;   // XTM1
constexpr std::uint8_t Glass = 0x70;    // XGL4, thermostat on 0x71
constexpr std::uint8_t Relay = 0x80;    // XRL1: named by a record, has no temperature sensor
constexpr std::uint16_t PanelBuild = 0x1700;
} // namespace OledFixture

// The sources and the panel, whose image lists, in this order:
//   remote temperatures  XTM1 (visible, "Salon"), XGL4 by its thermostat
//                        address (not visible), the relay (skipped), XWS1
//   remote analogs       XWS1 illuminance (4), XAI4 input 2 (10)
//   energy counters      XDI7 input 1 (Id 1), a place without counter, input 4 (Id 8)
// and shows page 1 only.
void AddOledListFixture(Installation &installation);

} // namespace sim
