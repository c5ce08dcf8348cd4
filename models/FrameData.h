#pragma once

// Data bytes of a received frame for handlers that take each field from
// the bytes present (through the data-size guard): a byte the frame does not
// carry is absent.

#include "core/Frame.h"

#include <cstdint>
#include <optional>

inline std::optional<std::uint8_t> DataByte(const TPacket &packet, int index)
{
    if (index < 0 || !HasData(packet, index + 1))
        return std::nullopt;
    return packet.GetData(index);
}

// Bytes Index (high) and Index + 1 (low) as one word, when both are present.
inline std::optional<std::uint16_t> DataWord(const TPacket &packet, int index)
{
    const auto high = DataByte(packet, index);
    const auto low = DataByte(packet, index + 1);
    if (!high || !low)
        return std::nullopt;
    return static_cast<std::uint16_t>(*high << 8 | *low);
}

// All bits of Mask (a channel's Id) are set in data byte Index; nothing
// when the frame ends before it.
inline std::optional<bool> BitsSetAt(const TPacket &packet, int index, std::uint8_t mask)
{
    const auto value = DataByte(packet, index);
    if (!value)
        return std::nullopt;
    return (*value & mask) == mask;
}
