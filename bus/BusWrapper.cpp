/*
 * Keeps one transport at a time and stands between it and the links. SetBus hooks the transport's
 * events and then opens it; from there an event runs through its hook into FanOut, which calls the
 * matching handler of the links in turn. In the other direction, a packet reaches the transport
 * only while Connected() holds. CloseBus disconnects with the hooks still in place, so the links
 * can hear of it, and then unhooks and frees the transport.
 */
#include "bus/BusWrapper.h"

#include "bus/Exception.h"

#include <QCoreApplication>
#include <algorithm>
#include <utility>

TBusWrapper::TBusWrapper(QObject *parent)
    : QObject(parent)
{
}

TBusWrapper::~TBusWrapper()
{
    CloseBus();
}

// A transport that has to stop counts as neither connected nor connecting, whatever its own flags
// say, so sends are dropped and SetBus may replace it.
bool TBusWrapper::Connected() const
{
    return m_bus && m_bus->GetConnected() && !m_bus->ShouldStopImmediately();
}

bool TBusWrapper::IsConnecting() const
{
    return m_bus && m_bus->GetIsConnecting() && !m_bus->ShouldStopImmediately();
}

bool TBusWrapper::ShouldStopImmediately() const
{
    return m_bus && m_bus->ShouldStopImmediately();
}

TConnectionMethod TBusWrapper::ConnectionMethod() const
{
    return m_bus ? m_bus->ConnectionMethod() : cnDirectCable;
}

// The event is a pointer to a member of TBusLink, so one loop serves handlers of different
// signatures. The sender passed on is the current m_bus, not the object that raised the event.
template <typename Field, typename... Args>
void TBusWrapper::FanOut(Field TBusLink::*event, const Args &...args)
{
    // The count is taken once: links are not added or removed from inside a
    // handler, but a misbehaving one must not make this walk off the list.
    const size_t count = m_links.size();
    // The second bound covers a list that shrank meanwhile: with three links and one removed by
    // the first handler, the walk ends after index 1.
    for (size_t i = 0; i < count && i < m_links.size(); ++i) {
        const auto &handler = m_links[i]->*event;
        if (handler)
            handler(m_bus.get(), args...);
    }
}

void TBusWrapper::HookEvents(TCustomBus &bus)
{
    bus.OnConnected = [this](TCustomBus *) { FanOut(&TBusLink::OnConnected); };
    bus.OnDisconnected = [this](TCustomBus *) { FanOut(&TBusLink::OnDisconnected); };
    bus.OnPacketReceived = [this](TCustomBus *, const TPacket &p) { FanOut(&TBusLink::OnPacketReceived, p); };
    bus.OnPacketSent = [this](TCustomBus *, const TPacket &p) { FanOut(&TBusLink::OnPacketSent, p); };
    bus.OnReady = [this](TCustomBus *) { FanOut(&TBusLink::OnReady); };
    bus.OnStatusChanged = [this](TCustomBus *) { FanOut(&TBusLink::OnStatusChanged); };
    bus.OnError = [this](TCustomBus *, std::uint8_t code) { FanOut(&TBusLink::OnError, code); };
}

void TBusWrapper::SetBus(std::unique_ptr<TCustomBus> &&bus)
{
    if (Connected() || IsConnecting())
        throw Exception(QStringLiteral("A bus is already open"));
    // The old transport is no longer ours while it goes: its destructor's
    // disconnection reaches the links with an empty sender.
    std::unique_ptr<TCustomBus> old = std::move(m_bus);
    old.reset();
    m_bus = std::move(bus);
    if (m_bus) {
        // Hooked before opening, so that events raised during the opening already reach the links.
        HookEvents(*m_bus);
        m_bus->OpenIfClosed();
    }
}

void TBusWrapper::CloseBus()
{
    if (!m_bus)
        return;
    {
        // The flag covers just the Disconnect() call, and the guard puts it back even when that
        // call throws.
        const bool wasClosing = std::exchange(m_closing, true);
        struct TRestore
        {
            bool &Flag;
            bool Value;
            ~TRestore() { Flag = Value; }
        } restore{m_closing, wasClosing};
        m_bus->Disconnect();
    }
    // One disconnection per close: the destructor's own Disconnect() would
    // tell the links a second time.
    std::unique_ptr<TCustomBus> old = std::move(m_bus);
    old->OnConnected = nullptr;
    old->OnDisconnected = nullptr;
    old->OnPacketReceived = nullptr;
    old->OnPacketSent = nullptr;
    old->OnReady = nullptr;
    old->OnStatusChanged = nullptr;
    old->OnError = nullptr;
}

void TBusWrapper::Send(const TPacket &packet)
{
    if (Connected())
        m_bus->Send(packet);
}

void TBusWrapper::SendWithCallback(const TPacket &packet, const TPacketEvent &callback)
{
    if (Connected())
        m_bus->Send(packet, callback);
}

void TBusWrapper::SendDelayed(const TPacket &packet, int delay, const TPacketEvent &callback)
{
    if (Connected())
        m_bus->Send(packet, delay, callback);
}

void TBusWrapper::AddLink(TBusLink *link)
{
    if (link)
        m_links.push_back(link);
}

void TBusWrapper::RemoveLink(TBusLink *link)
{
    // Takes out one entry per call. AddLink does not look for duplicates, so a link added twice is
    // called twice per event and needs two removals.
    auto it = std::find(m_links.begin(), m_links.end(), link);
    if (it != m_links.end())
        m_links.erase(it);
}

QString TBusWrapper::GetDescription() const
{
    if (!Connected())
        return QCoreApplication::translate("TBusWrapper", "Mode déconnecté");
    return m_bus->GetDescription();
}
