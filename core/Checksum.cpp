/*
 * Adds bytes 0 to lastIndex and negates the low byte: 0x12 and 0x34 sum to 0x46 and give 0xBA.
 */
#include "core/Checksum.h"

std::uint8_t ComputeChecksum(std::span<const std::uint8_t> bytes, int lastIndex)
{
    unsigned sum = 0;
    for (int i = 0; i <= lastIndex; ++i)
        sum += bytes[static_cast<size_t>(i)];
    return static_cast<std::uint8_t>(-sum & 0xFF);
}
