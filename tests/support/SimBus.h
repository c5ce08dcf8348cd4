#pragma once

// An in-process transport to a simulated installation: the program's side of
// a DirectWire, behaving as the network transports do (every frame is
// written at once, then the sent event and the callback fire). What the
// modules send arrives through the event loop, never inside a send. When the
// installation kills its links the transport reports a lost connection.
//
// Header only: the simulator itself does not link the program's bus library.

#include "bus/CustomBus.h"
#include "support/SimWires.h"

class TSimBus : public TCustomBus
{
public:
    explicit TSimBus(sim::Installation &installation)
        : TCustomBus(cnDirectCable),
          m_wire(installation, [this](const sim::Bytes &bytes) {
              if (m_connected)
                  FeedReceived(bytes.data(), static_cast<int>(bytes.size()));
          })
    {
        m_wire.OnKilled = [this] {
            if (m_connected)
                StopWithError(beConnectionLost);
        };
    }

    ~TSimBus() override { DisconnectQuietly(); }

    void Open() override
    {
        if (!m_wire.Alive()) {
            StopWithError(beConnectFailed);
            return;
        }
        m_connected = true;
        DoConnected();
        DoReady();
    }
    void Close() override { m_connected = false; }
    bool GetConnected() const override { return m_connected && m_wire.Alive(); }

    void QueuePacket(const TPacket &packet, int, int, const TPacketEvent &callback) override
    {
        if (!GetConnected() || ShouldStopImmediately())
            return;
        TPacket copy(packet);
        WritePacket(copy);
        if (callback)
            callback(this, copy);
    }
    void WritePacket(TPacket &packet) override
    {
        TPacket::TFrame frame;
        packet.BuildFrame(frame);
        m_wire.FromProgram(sim::Bytes(frame.begin(), frame.begin() + packet.GetFrameLength()));
        DoPacketSent(packet);
    }
    void ClearQueue() override {}
    QString GetDescription() const override { return QStringLiteral("brindo-sim"); }

    sim::DirectWire &Wire() { return m_wire; }

private:
    sim::DirectWire m_wire;
    bool m_connected = false;
};
