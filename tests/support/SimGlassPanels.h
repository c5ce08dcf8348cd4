#pragma once

// What a simulated glass panel keeps (SimGlassPanels.cpp describes it).

#include "support/BrindoSim.h"

#include <cstdint>

namespace sim {

namespace GlassKey {
// The data of the 0xED module status after the command (7 bytes).
constexpr std::uint32_t Status = 0xED10;
} // namespace GlassKey

// XGL4M: the light value (0-1023) and the test mode its status reports.
void SetLightValue(Module &module, int value, bool testMode);

} // namespace sim
