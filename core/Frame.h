#pragma once

#include "bus/Exception.h"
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

// The data-size guard of the frame handlers. TPacket::GetData reads whatever
// lies in the frame buffer; a handler first asks for the data bytes it needs
// (the command byte counts as byte 0) and leaves a shorter frame alone, so a
// short frame changes and notifies nothing.
inline bool HasData(const TPacket &packet, int count)
{
    return packet.GetDataSize() >= count;
}

// Data byte Index of a received frame; raises an Exception instead of reading
// past the frame's data, for handlers whose length depends on the content.
inline std::uint8_t DataAt(const TPacket &packet, int index)
{
    if (index < 0 || index >= packet.GetDataSize())
        throw Exception(QStringLiteral("Frame data byte %1 read from a frame of %2 data bytes")
                            .arg(index)
                            .arg(packet.GetDataSize()));
    return packet.GetData(index);
}
