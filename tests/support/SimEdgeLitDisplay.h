#pragma once

// The edge-lit panel with display (XEG4D) of the simulated installation:
// 20480 bytes of memory, the status answer of every edge-lit panel, and a
// memory dump that leaves out the unused tail of each picture slot, as the
// module's own length words say. The picture area is read here with a
// decoder of the simulator's own, so that tests compare pixels rather than
// bytes.
//
// Picture area at 3972: eight length words (low byte first), then eight
// slots of 2048 bytes. Length 0 or 0xFFFF: no picture; 2048: eight pixels a
// byte, first pixel in bit 7; anything else below 2048: a coded stream of
// (n 1..255, b) runs of n bytes b, (0, 1) the rest black, (0, n, n bytes).

#include "support/BrindoSim.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

constexpr int EdgeLitPictureArea = 3972;
constexpr int EdgeLitPictureSlots = 8;
constexpr int EdgeLitSlotSize = 2048;
constexpr int EdgeLitPixelCount = 128 * 128;

// The length word of Page.
int EdgeLitPageLength(const Module &module, int page);
// The first address of Page's slot.
constexpr int EdgeLitSlotAddress(int page)
{
    return EdgeLitPictureArea + 16 + EdgeLitSlotSize * page;
}
// The pixels (16384 values 0 or 1, row by row) of Page's picture as the
// module shows it; none for a page without picture or with a length word
// past its slot.
std::optional<std::vector<std::uint8_t>> EdgeLitPagePixels(const Module &module, int page);
// The address ranges (inclusive) of the slot tails that carry no meaning.
std::vector<std::pair<int, int>> EdgeLitUnusedTails(const Module &module);
// Fills every unused slot tail with bytes left from older pictures.
void StaleEdgeLitTails(Module &module, std::uint32_t seed);

} // namespace sim
