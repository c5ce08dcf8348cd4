/*
 * Drives TBusWrapper with a fake transport and checks how it passes transport events to registered
 * links, and when it accepts packets or a new transport. Events start at the fake's Do... methods
 * and reach the links through the wrapper; NamedLink records them as text in a trace shared
 * between links, which makes their order comparable. Packets go the other way and end up in the
 * fake's queue. Installing a transport already produces events, so several tests clear the trace
 * before the part they examine.
 */
#include "FakeBus.h"
#include "LinkTesting.h"

#include "bus/BusWrapper.h"
#include "bus/Exception.h"

#include <gtest/gtest.h>
#include <string>

namespace bus_wrapper_test {
namespace {

namespace {

// A link that writes "<name>:<event>" with the sender into a shared trace.
struct NamedLink
{
    // The handlers hold the trace by reference and the senders by pointer, so both must outlive
    // the link. Without a senders list only the text is recorded.
    NamedLink(std::string name, std::vector<std::string> &trace, std::vector<TCustomBus *> *senders = nullptr)
    {
        // The name is captured by value and each handler keeps its own copy of this lambda, so
        // nothing refers to the constructor's parameters afterwards.
        auto note = [&trace, senders, name](const std::string &event, TCustomBus *sender) {
            trace.push_back(name + ":" + event);
            if (senders)
                senders->push_back(sender);
        };
        link.OnConnected = [note](TCustomBus *s) { note("connected", s); };
        link.OnDisconnected = [note](TCustomBus *s) { note("disconnected", s); };
        link.OnPacketReceived = [note](TCustomBus *s, const TPacket &p) {
            note("received" + std::to_string(p.GetAddress()), s);
        };
        link.OnPacketSent = [note](TCustomBus *s, const TPacket &p) { note("sent" + std::to_string(p.GetAddress()), s); };
        link.OnReady = [note](TCustomBus *s) { note("ready", s); };
        link.OnStatusChanged = [note](TCustomBus *s) { note("status", s); };
        link.OnError = [note](TCustomBus *s, std::uint8_t code) { note("error" + std::to_string(code), s); };
    }
    TBusLink link;
};

// The address serves as the mark by which a test recognises its packet in the trace or the queue;
// size and command are the same for all.
TPacket Addressed(std::uint8_t address)
{
    TPacket packet;
    packet.SetAddress(address);
    packet.SetDataSize(1);
    packet.SetCommand(0xFA);
    return packet;
}

using linktest::Install;

TEST(BusWrapper, WithoutTransportNothingIsConnected)
{
    TBusWrapper wrapper;
    EXPECT_FALSE(wrapper.Connected());
    EXPECT_FALSE(wrapper.IsConnecting());
    EXPECT_FALSE(wrapper.BusAssigned());
    EXPECT_FALSE(wrapper.ShouldStopImmediately());
    EXPECT_EQ(wrapper.GetDescription(), QString::fromUtf8("Mode déconnecté"));
    wrapper.Send(Addressed(1)); // nowhere to go, and no failure
}

TEST(BusWrapper, SetBusOpensTheTransportAndFansEveryEventOutInRegistrationOrder)
{
    std::vector<std::string> trace;
    std::vector<TCustomBus *> senders;
    NamedLink a("A", trace, &senders), b("B", trace, &senders);
    TBusWrapper wrapper;
    wrapper.AddLink(&a.link);
    wrapper.AddLink(&b.link);
    // Install hands the transport over and returns a plain pointer for driving it. The wrapper
    // owns the object, so the pointer is good only until the transport is replaced or closed.
    TFakeBus *bus = Install(wrapper, std::make_unique<TFakeBus>(cnNetwork));
    EXPECT_EQ(bus->opens, 1);
    EXPECT_TRUE(wrapper.Connected());
    EXPECT_EQ(wrapper.ConnectionMethod(), cnNetwork);
    EXPECT_EQ(wrapper.GetDescription(), QStringLiteral("fake"));

    bus->DoPacketReceived(Addressed(7));
    bus->DoPacketSent(Addressed(8));
    bus->DoStatusChanged();
    bus->DoError(beUnexpected);
    // All links get one event before any gets the next. Installing alone accounts for the first
    // four entries, connected before ready; the number after received and sent is the packet
    // address, after error the code.
    EXPECT_EQ(trace, (std::vector<std::string>{"A:connected", "B:connected", "A:ready", "B:ready",
                                               "A:received7", "B:received7", "A:sent8", "B:sent8",
                                               "A:status", "B:status", "A:error6", "B:error6"}));
    // Links are told the transport itself as the sender, not the wrapper.
    for (TCustomBus *sender : senders)
        EXPECT_EQ(sender, bus);

    trace.clear();
    wrapper.RemoveLink(&a.link);
    wrapper.RemoveLink(&a.link); // not registered any more: nothing happens
    bus->DoReady();
    EXPECT_EQ(trace, std::vector<std::string>{"B:ready"});
}

TEST(BusWrapper, OnlyAssignedHandlersAreCalled)
{
    TBusWrapper wrapper;
    // One link has no handler at all and the other has only OnPacketReceived, so connecting and
    // the error below must pass both by without a call.
    TBusLink empty;
    int received = 0;
    TBusLink partial;
    partial.OnPacketReceived = [&](TCustomBus *, const TPacket &) { ++received; };
    wrapper.AddLink(&empty);
    wrapper.AddLink(&partial);
    TFakeBus *bus = Install(wrapper, std::make_unique<TFakeBus>());
    bus->DoPacketReceived(Addressed(1));
    bus->DoError(beConnectionLost);
    EXPECT_EQ(received, 1);
}

TEST(BusWrapper, SendsOnlyWhileConnectedAndNeverCallsBackOtherwise)
{
    TBusWrapper wrapper;
    TFakeBus *bus = Install(wrapper, std::make_unique<TFakeBus>());
    // A default other than zero makes the two cases distinguishable: Send and SendWithCallback
    // take 50, while SendDelayed keeps its explicit 0.
    bus->SetDefaultDelay(50);
    int callbacks = 0;
    const TPacketEvent callback = [&](TCustomBus *, const TPacket &) { ++callbacks; };

    wrapper.Send(Addressed(1));
    wrapper.SendWithCallback(Addressed(2), callback);
    wrapper.SendDelayed(Addressed(3), 0, callback);
    ASSERT_EQ(bus->queued.size(), 3u);
    EXPECT_EQ(bus->queued[0].delayBefore, 50);
    // A plain Send queues an empty callback, so the transport can tell that nobody waits for the
    // result.
    EXPECT_FALSE(bus->queued[0].callback);
    EXPECT_EQ(bus->queued[1].delayBefore, 50);
    EXPECT_TRUE(bus->queued[1].callback);
    EXPECT_EQ(bus->queued[2].delayBefore, 0);
    EXPECT_EQ(bus->queued[2].packet.GetAddress(), 3);

    // A transport that stopped on a fatal error counts as disconnected even
    // though its port is still open.
    bus->StopWithError(beConnectionLost);
    // The port state alone is therefore not enough to decide whether sending is possible; the
    // wrapper's Connected() also has to take the stop into account.
    EXPECT_TRUE(bus->GetConnected());
    EXPECT_FALSE(wrapper.Connected());
    EXPECT_TRUE(wrapper.ShouldStopImmediately());
    wrapper.Send(Addressed(4));
    wrapper.SendWithCallback(Addressed(5), callback);
    wrapper.SendDelayed(Addressed(6), 0, callback);
    // The three later packets are dropped, not kept for a future connection, and their callbacks
    // are not called either.
    EXPECT_EQ(bus->queued.size(), 3u);
    EXPECT_EQ(callbacks, 0);
}

TEST(BusWrapper, SetBusIsRefusedWhileConnectedOrConnecting)
{
    TBusWrapper wrapper;
    TFakeBus *first = Install(wrapper, std::make_unique<TFakeBus>());
    bool secondDestroyed = false;
    std::unique_ptr<TCustomBus> second = std::make_unique<TFakeBus>(cnDirectCable, &secondDestroyed);
    // The inner try checks the message and throws again, because EXPECT_THROW looks only at the
    // type and needs the exception to leave the block.
    EXPECT_THROW(
        {
            try {
                wrapper.SetBus(std::move(second));
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("A bus is already open"));
                throw;
            }
        },
        Exception);
    EXPECT_EQ(wrapper.Bus(), first);
    // This holds only if SetBus takes the pointer by rvalue reference and throws before moving
    // from it. Taking it by value would destroy the refused transport during the call.
    ASSERT_TRUE(second); // refused: still the caller's
    second.reset();
    EXPECT_TRUE(secondDestroyed);

    // Clearing connected first shows that an attempt still in progress is enough by itself to
    // refuse a replacement.
    first->connected = false;
    first->connecting = true;
    EXPECT_TRUE(wrapper.IsConnecting());
    std::unique_ptr<TCustomBus> third = std::make_unique<TFakeBus>();
    EXPECT_THROW(wrapper.SetBus(std::move(third)), Exception);
    EXPECT_EQ(wrapper.Bus(), first);
}

TEST(BusWrapper, ReplacingAStoppedTransportFreesItWithAnEmptySender)
{
    std::vector<std::string> trace;
    std::vector<TCustomBus *> senders;
    NamedLink a("A", trace, &senders);
    TBusWrapper wrapper;
    wrapper.AddLink(&a.link);
    bool firstDestroyed = false;
    TFakeBus *first = Install(wrapper, std::make_unique<TFakeBus>(cnDirectCable, &firstDestroyed));
    // A stopped transport no longer counts as connected, so the next Install is accepted without a
    // CloseBus.
    first->StopWithError(beConnectionLost);
    trace.clear();
    senders.clear();

    auto second = std::make_unique<TFakeBus>(cnNetworkBrindo);
    // The second transport stays in the connecting state after it is opened, so no connected or
    // ready event mixes into the trace.
    second->connectsOnOpen = false;
    second->connecting = true;
    TFakeBus *secondRaw = Install(wrapper, std::move(second));
    EXPECT_TRUE(firstDestroyed);
    EXPECT_EQ(trace, std::vector<std::string>{"A:disconnected"});
    // On replacement the disconnected event carries a null sender, so a handler must not
    // dereference it unchecked. CloseBus passes the real transport instead.
    EXPECT_EQ(senders, std::vector<TCustomBus *>{nullptr});
    EXPECT_EQ(wrapper.Bus(), secondRaw);
    EXPECT_EQ(secondRaw->opens, 1);
    EXPECT_TRUE(wrapper.IsConnecting());
    EXPECT_FALSE(wrapper.Connected());
    EXPECT_EQ(wrapper.GetDescription(), QString::fromUtf8("Mode déconnecté"));
}

TEST(BusWrapper, CloseBusDisconnectsOnceAndFreesTheTransport)
{
    std::vector<std::string> trace;
    std::vector<TCustomBus *> senders;
    NamedLink a("A", trace, &senders);
    TBusWrapper wrapper;
    wrapper.AddLink(&a.link);
    bool destroyed = false;
    TFakeBus *bus = Install(wrapper, std::make_unique<TFakeBus>(cnDirectCable, &destroyed));
    trace.clear();
    senders.clear();
    wrapper.CloseBus();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(wrapper.BusAssigned());
    EXPECT_EQ(trace, std::vector<std::string>{"A:disconnected"});
    // The transport is already destroyed here; the stored pointer is compared and must not be
    // followed.
    EXPECT_EQ(senders, std::vector<TCustomBus *>{bus});
    wrapper.CloseBus(); // nothing left to close
    EXPECT_EQ(trace.size(), 1u);
}

TEST(BusWrapper, ListenerExceptionStopsTheFanOutAndReachesTheTransport)
{
    std::vector<std::string> trace;
    TBusLink thrower;
    // This link is registered first, so its exception comes before B's turn.
    thrower.OnPacketReceived = [](TCustomBus *, const TPacket &) { throw Exception(QStringLiteral("boom")); };
    NamedLink b("B", trace);
    TBusWrapper wrapper;
    wrapper.AddLink(&thrower);
    wrapper.AddLink(&b.link);
    TFakeBus *bus = Install(wrapper, std::make_unique<TFakeBus>());
    trace.clear();
    EXPECT_THROW(bus->DoPacketReceived(Addressed(1)), Exception);
    // B got nothing: the wrapper neither swallows the exception nor goes on to the remaining
    // links, and the caller in the transport has to deal with it.
    EXPECT_TRUE(trace.empty());
}

} // namespace

} // namespace
} // namespace bus_wrapper_test
