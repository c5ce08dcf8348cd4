#pragma once

#include <cstdint>
#include <span>

// The frame checksum: the low byte of the sum of Bytes[0..LastIndex],
// negated modulo 256, so that every byte up to and including the checksum
// adds up to 0 modulo 256.
std::uint8_t ComputeChecksum(std::span<const std::uint8_t> bytes, int lastIndex);
