#pragma once

#include "bus/Packet.h"

#include <cstdint>
#include <initializer_list>

// A frame without RTR to one address, its data bytes given command first.
inline TPacket MakeFrame(TPacketPriority priority, std::uint8_t address, std::initializer_list<std::uint8_t> data)
{
    TPacket packet;
    packet.SetPriority(priority);
    packet.SetAddress(address);
    packet.SetRtr(false);
    packet.SetDataSize(static_cast<std::uint8_t>(data.size()));
    int i = 0;
    for (std::uint8_t b : data)
        packet.SetData(i++, b);
    return packet;
}
