#pragma once

// What the simulated motion detectors (XMS1-3) and the generic input module
// (XSI1) keep under Module::kept, and their reports on demand
// (SimMotion.cpp describes the modules).

#include "support/BrindoSim.h"
#include "support/SimModels.h"

#include <cstdint>

namespace sim {

namespace MotionKey {
// The 0xED status data after the command (InputStatusKey of SimModels.h):
//   motion detectors: on bits, light value high, low, test mode (bit 7) |
//                     locked bits, steps-off bits, program byte, interval
//   XSI1:             on bits, locked bits, motion steps-off bits, program
//                     byte, steps-off bits | test mode (bit 7)
constexpr std::uint32_t Status = InputStatusKey;
constexpr std::uint32_t TemperatureInterval = 0xE500; // from 0xE5, reported in 0xE8 data 6
constexpr std::uint32_t ClockRequests = 0xD700;       // one byte: 0xD7 frames taken
} // namespace MotionKey

// Sets data byte Index (1-based, as in the frame) of the kept 0xED status.
void SetStatusByte(Module &module, int index, std::uint8_t value);

// The module reports its inputs by itself: [0x00, on bits, off bits, 0].
void ReportInputs(Installation &installation, const Module &module, std::uint8_t on, std::uint8_t off);
// The module reports its kept 0xED status by itself.
void ReportStatus(Installation &installation, Module &module);

} // namespace sim
