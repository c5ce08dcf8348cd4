#pragma once

// The simulator's own frame codec, written independently of the program's
// TPacket/TPacketParser so that a shared bug cannot hide.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

struct Frame
{
    Frame() = default;
    Frame(std::uint8_t priority_, std::uint8_t address_, bool rtr_, Bytes data_)
        : priority(priority_), address(address_), rtr(rtr_), data(std::move(data_))
    {
    }

    std::uint8_t priority = 0xF8;
    std::uint8_t address = 0;
    bool rtr = false;
    Bytes data; // command byte first, at most 8 bytes
    Bytes raw;  // the bytes as received, filled by Decode
};

// Two's complement of the byte sum.
std::uint8_t Checksum(std::span<const std::uint8_t> bytes);

// The checksum routine in the form the program installs (bytes, last index).
std::uint8_t ChecksumUpTo(std::span<const std::uint8_t> bytes, int lastIndex);

Bytes Encode(const Frame &frame);

// Decodes exactly one whole frame; nullopt when the bytes are not one.
std::optional<Frame> Decode(std::span<const std::uint8_t> bytes);

// Splits a byte stream into frames, skipping junk; keeps an unfinished tail.
class StreamDecoder
{
public:
    std::vector<Frame> Push(std::span<const std::uint8_t> bytes);

private:
    Bytes m_pending;
};

} // namespace sim
