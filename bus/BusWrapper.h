#pragma once

#include "bus/CustomBus.h"

#include <QObject>
#include <memory>
#include <vector>

// Holds the one current transport of a project, sends through it only while
// it is connected, and fans every transport event out to the registered
// TBusLink records in registration order. Main thread only.
class TBusWrapper : public QObject
{
    Q_OBJECT

public:
    explicit TBusWrapper(QObject *parent = nullptr);
    ~TBusWrapper() override;

    // A transport is set, connected, and has not stopped on a fatal error.
    bool Connected() const;
    bool IsConnecting() const;
    bool BusAssigned() const { return m_bus != nullptr; }
    bool ShouldStopImmediately() const;
    // The current transport's method; cnDirectCable without a transport.
    TConnectionMethod ConnectionMethod() const;

    // The current transport (still owned by the wrapper), or null.
    TCustomBus *Bus() const { return m_bus.get(); }

    // Takes ownership of Bus, frees the previous transport and opens the new
    // one. Raises Exception "A bus is already open" while the current
    // transport is connected or connecting; nothing changes then and Bus
    // stays the caller's. A null Bus just frees the previous transport.
    void SetBus(std::unique_ptr<TCustomBus> &&bus);
    // Disconnects and frees the current transport.
    void CloseBus();
    // CloseBus is under way: a disconnection heard now was asked for.
    bool IsClosing() const { return m_closing; }

    // Forward to the transport while Connected; otherwise nothing happens at
    // all (no error, the callback is not called).
    void Send(const TPacket &packet);
    void SendWithCallback(const TPacket &packet, const TPacketEvent &callback);
    void SendDelayed(const TPacket &packet, int delay, const TPacketEvent &callback);

    // Links are not owned. Their creator removes them before freeing them,
    // and never from inside a handler.
    void AddLink(TBusLink *link);
    void RemoveLink(TBusLink *link);

    QString GetDescription() const;

private:
    template <typename Field, typename... Args>
    void FanOut(Field TBusLink::*event, const Args &...args);
    void HookEvents(TCustomBus &bus);

    std::unique_ptr<TCustomBus> m_bus;
    std::vector<TBusLink *> m_links;
    bool m_closing = false;
};
