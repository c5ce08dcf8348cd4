#pragma once

// Waiting for the program's frames without a fixed wait, shared by the
// firmware test rigs.

#include "bus/BusWrapper.h"
#include "bus/Packet.h"
#include "support/BrindoSim.h"

#include <algorithm>
#include <cstdint>

// An address no simulated module has.
inline constexpr std::uint8_t HeardMarkerAddress = 0x7E;

// Sends a frame to HeardMarkerAddress through Bus and waits until
// Installation has heard it. Frames leave in the order they were queued,
// so whatever the program had sent before has been heard too: a check that
// something was not sent needs no fixed wait.
inline bool HearAllSent(TBusWrapper &bus, sim::Installation &installation)
{
    const auto markers = [&installation] {
        return std::count_if(installation.Received().begin(), installation.Received().end(),
                             [](const sim::LoggedFrame &f) { return f.frame.rtr && f.frame.address == HeardMarkerAddress; });
    };
    const auto before = markers();
    TPacket marker;
    marker.SetPriority(ppLow);
    marker.SetAddress(HeardMarkerAddress);
    marker.SetRtr(true);
    bus.Send(marker);
    return sim::SpinUntil([&] { return markers() > before; });
}
