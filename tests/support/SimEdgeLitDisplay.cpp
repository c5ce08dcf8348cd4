/*
 * Decodes the pictures of an edge-lit panel with display and keeps its memory dump in step with
 * them. The length words steer it all: EdgeLitPagePixels picks the decoding by them, and
 * EdgeLitUnusedTails derives the ranges that StaleEdgeLitTails overwrites and that a dump leaves
 * out. The module's memory must already cover the picture area, because the length words are read
 * with at(), which throws past the end.
 */
#include "support/SimEdgeLitDisplay.h"

#include "support/SimModels.h"

#include "core/Enums.h"

#include <random>

namespace sim {

void SetUpEdgeLit(Module &module);

namespace {

constexpr int MemorySize = 20480;
constexpr int NoPicture = 0xFFFF;

// Sets the eight pixels of group byte B from Index on, none past the picture.
void Group(std::vector<std::uint8_t> &pixels, int &index, std::uint8_t b)
{
    for (int bit = 7; bit >= 0; --bit, ++index)
        if (index < EdgeLitPixelCount)
            pixels[static_cast<size_t>(index)] = (b >> bit) & 1u;
}

} // namespace

int EdgeLitPageLength(const Module &module, int page)
{
    const size_t at = static_cast<size_t>(EdgeLitPictureArea + 2 * page);
    return module.memory.at(at) | module.memory.at(at + 1) << 8;
}

std::optional<std::vector<std::uint8_t>> EdgeLitPagePixels(const Module &module, int page)
{
    const int length = EdgeLitPageLength(module, page);
    if (length == 0 || length == NoPicture || length > EdgeLitSlotSize)
        return std::nullopt;
    const auto data = module.memory.begin() + EdgeLitSlotAddress(page);
    std::vector<std::uint8_t> pixels(EdgeLitPixelCount, 0);
    int index = 0;
    if (length == EdgeLitSlotSize) {
        for (int i = 0; i < EdgeLitSlotSize; ++i)
            Group(pixels, index, data[i]);
        return pixels;
    }
    // A step needs a whole pair, so a single byte left at the end is ignored. Pixels the stream
    // does not reach keep their initial 0.
    for (int at = 0; at + 1 < length;) {
        const std::uint8_t count = data[at];
        const std::uint8_t value = data[at + 1];
        if (count != 0) {
            for (int n = 0; n < count; ++n)
                Group(pixels, index, value);
            at += 2;
        } else if (value == 1) {
            break; // the rest stays black
        } else {
            // The stream's length bounds the copy, so a literal cut short ends there. For 00 03 AA
            // BB CC, 24 pixels are set and the position moves on by 5.
            for (int n = 0; n < value && at + 2 + n < length; ++n)
                Group(pixels, index, data[at + 2 + n]);
            at += 2 + value;
        }
    }
    return pixels;
}

std::vector<std::pair<int, int>> EdgeLitUnusedTails(const Module &module)
{
    std::vector<std::pair<int, int>> tails;
    for (int page = 0; page < EdgeLitPictureSlots; ++page) {
        const int length = EdgeLitPageLength(module, page);
        // Length 0 makes the whole slot a tail, while 2048 and 0xFFFF give none. Length 100 on
        // page 0 gives 4088 to 6035.
        if (length < EdgeLitSlotSize)
            tails.emplace_back(EdgeLitSlotAddress(page) + length, EdgeLitSlotAddress(page) + EdgeLitSlotSize - 1);
    }
    return tails;
}

void StaleEdgeLitTails(Module &module, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    for (const auto &[first, last] : EdgeLitUnusedTails(module))
        for (int a = first; a <= last; ++a)
            module.memory[static_cast<size_t>(a)] = static_cast<std::uint8_t>(rng() % 255); // never 0xFF
}

void SetUpEdgeLitDisplay(Module &module)
{
    SizeMemory(module, MemorySize);
    SetUpEdgeLit(module);
    // Computed when the hook runs, so the holes follow length words changed after set-up.
    module.beforeDump = [](Module &m) { m.dumpHoles = EdgeLitUnusedTails(m); };
}

} // namespace sim
