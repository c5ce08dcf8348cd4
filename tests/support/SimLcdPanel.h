#pragma once

// The LCD panel XLC1 of the simulated installation (SimLcdPanel.cpp).

#include "support/BrindoSim.h"

#include <cstdint>

namespace sim {

// The panel reports its buttons by itself from address slot Slot (0-3, the
// eight buttons of that address): [0x00, pressed, released, long pressed].
void ReportLcdButtons(Installation &installation, const Module &module, int slot, std::uint8_t pressed,
                      std::uint8_t released, std::uint8_t longPressed);

} // namespace sim
