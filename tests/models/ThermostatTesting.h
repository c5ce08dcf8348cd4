#pragma once

// Shared by the thermostat tests: a frame as a module would send it.

#include "ModelKit.h"

#include "bus/Packet.h"

// From Address with the data bytes of Hex (command first), priority low.
inline TPacket FrameFrom(std::uint8_t address, const char *hex)
{
    const kit::Bytes bytes = kit::Hex(hex);
    TPacket packet;
    packet.SetPriority(ppLow);
    packet.SetAddress(address);
    packet.SetDataSize(static_cast<std::uint8_t>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        packet.SetData(static_cast<int>(i), bytes[i]);
    return packet;
}
