#pragma once

// What the tests of the real transports share: the requests they send, and a
// fixture with a bus wrapper and one link that records every event.

#include "bus/BusWrapper.h"
#include "support/BrindoSim.h"
#include "support/SimFrame.h"

#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace linktest {

// The module-type request: an RTR frame of low priority to Address.
inline TPacket TypeRequest(std::uint8_t address)
{
    TPacket packet;
    packet.SetPriority(ppLow);
    packet.SetAddress(address);
    packet.SetRtr(true);
    return packet;
}

// A status request (0xFA) of low priority to Address for channel Id.
inline TPacket StatusRequest(std::uint8_t address, std::uint8_t id = 0x01)
{
    TPacket packet;
    packet.SetPriority(ppLow);
    packet.SetAddress(address);
    packet.SetDataSize(2);
    packet.SetCommand(0xFA);
    packet.SetData(1, id);
    return packet;
}

inline QByteArray ToByteArray(const sim::Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Hands Bus to Wrapper (which opens it) and returns it, still reachable.
template <typename T>
T *Install(TBusWrapper &wrapper, std::unique_ptr<T> bus)
{
    T *raw = bus.get();
    std::unique_ptr<TCustomBus> base = std::move(bus);
    wrapper.SetBus(std::move(base));
    return raw;
}

// A bus wrapper with one link that records what it hears: "connected",
// "ready" and "disconnected" in Events, error codes, and copies of the frames
// received and sent. The transport is closed before the fixture's own peers
// go away.
class LinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        link.OnConnected = [this](TCustomBus *) { events << QStringLiteral("connected"); };
        link.OnReady = [this](TCustomBus *) { events << QStringLiteral("ready"); };
        link.OnDisconnected = [this](TCustomBus *) { events << QStringLiteral("disconnected"); };
        link.OnError = [this](TCustomBus *, std::uint8_t code) { errors.push_back(code); };
        link.OnPacketReceived = [this](TCustomBus *, const TPacket &p) { received.push_back(p); };
        link.OnPacketSent = [this](TCustomBus *, const TPacket &p) { sent.push_back(p); };
        wrapper.AddLink(&link);
    }

    void TearDown() override { wrapper.CloseBus(); }

    // Until the link heard "ready" (true) or an error (false).
    bool WaitReady(int timeoutMs = 5000)
    {
        return sim::SpinUntil([&] { return events.contains(QStringLiteral("ready")) || !errors.empty(); },
                              timeoutMs)
            && errors.empty();
    }

    QStringList events;
    std::vector<int> errors;
    std::vector<TPacket> received;
    std::vector<TPacket> sent;
    TBusLink link;
    TBusWrapper wrapper;
};

} // namespace linktest
