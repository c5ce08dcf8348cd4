/*
 * Queued and directly written packets go to separate lists, and neither path runs a callback or
 * raises a sent event, so a test does that itself with the stored copy. Open raises connected and
 * then ready before it returns, unless connectsOnOpen is cleared; Close changes the flag and the
 * count but raises nothing.
 */
#pragma once

// An in-process transport for tests of the transport base and the bus
// wrapper: it records what it is asked to send and lets the test raise the
// transport events by hand.

#include "bus/CustomBus.h"

#include <vector>

class TFakeBus : public TCustomBus
{
public:
    struct TQueued
    {
        TPacket packet;
        int delayBefore;
        int delayAfter;
        TPacketEvent callback;
    };

    explicit TFakeBus(TConnectionMethod method = cnDirectCable, bool *destroyed = nullptr)
        : TCustomBus(method), m_destroyed(destroyed)
    {
    }

    ~TFakeBus() override
    {
        // Called here and not left to the base destructor, where virtual calls no longer reach
        // this class's overrides.
        DisconnectQuietly();
        if (m_destroyed)
            *m_destroyed = true;
    }

    void Open() override
    {
        ++opens;
        if (connectsOnOpen) {
            // Set before the events, so a listener that asks GetConnected from its handler already
            // gets true.
            connected = true;
            DoConnected();
            DoReady();
        }
    }
    void Close() override
    {
        ++closes;
        connected = false;
    }
    bool GetConnected() const override { return connected; }
    bool GetIsConnecting() const override { return connecting; }

    void QueuePacket(const TPacket &packet, int delayBefore, int delayAfter,
                     const TPacketEvent &callback) override
    {
        queued.push_back({packet, delayBefore, delayAfter, callback});
    }
    void WritePacket(TPacket &packet) override { written.push_back(packet); }
    void ClearQueue() override { queued.clear(); }
    QString GetDescription() const override { return description; }

    using TCustomBus::FeedReceived;
    using TCustomBus::StopWithError;

    bool connected = false;
    bool connecting = false;
    bool connectsOnOpen = true;
    int opens = 0;
    int closes = 0;
    QString description = QStringLiteral("fake");
    std::vector<TQueued> queued;
    std::vector<TPacket> written;

private:
    // Borrowed and may be null; otherwise it must outlive the bus, because the destructor writes
    // to it.
    bool *m_destroyed;
};
