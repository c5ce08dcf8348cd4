/*
 * Tests the behaviour common to all transports through TFakeBus, which counts opens and closes and
 * keeps queued and written packets for inspection. Packets enter either whole through
 * DoPacketReceived or as raw bytes through FeedReceived, and listeners record what comes out and
 * in which order. The first half covers status flags, connecting, queueing and error reporting;
 * the second covers the receive path, from split frames to listeners that throw or delete the bus.
 * Listeners hold references to local variables, and the bus still reports while it is destroyed,
 * so those variables have to be declared before it.
 */
#include "FakeBus.h"

#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "support/SimFrame.h"

#include <gtest/gtest.h>
#include <string>

namespace custom_bus_test {
namespace {

namespace {

// Records every event of one transport, in order, as short words.
struct EventTrace
{
    std::vector<std::string> events;

    // Replaces the handlers the bus had. They keep the address of this trace, so it must not be
    // copied or moved while the bus can still report.
    void Attach(TCustomBus &bus)
    {
        bus.OnConnected = [this](TCustomBus *) { events.push_back("connected"); };
        bus.OnDisconnected = [this](TCustomBus *) { events.push_back("disconnected"); };
        bus.OnReady = [this](TCustomBus *) { events.push_back("ready"); };
        // Reads the flags at the moment of the call and not afterwards, so the recorded word shows
        // that the bus had changed them before it told its listener.
        bus.OnStatusChanged = [this, &bus](TCustomBus *) {
            events.push_back(std::string("status:") + (bus.BusActive() ? "active" : "off")
                             + (bus.GetBufferFull() ? ",full" : ""));
        };
        bus.OnPacketReceived = [this](TCustomBus *, const TPacket &p) {
            events.push_back("received:" + std::to_string(p.GetCommand()));
        };
        bus.OnPacketSent = [this](TCustomBus *, const TPacket &) { events.push_back("sent"); };
        bus.OnError = [this](TCustomBus *, std::uint8_t code) { events.push_back("error:" + std::to_string(code)); };
    }
};

// Builds a packet whose first data byte is its command. The size is narrowed to 8 bits, so data
// has to stay below 256 bytes.
TPacket MakePacket(std::uint8_t address, std::vector<std::uint8_t> data, bool rtr = false)
{
    TPacket packet;
    packet.SetAddress(address);
    packet.SetDataSize(static_cast<std::uint8_t>(data.size()));
    for (size_t i = 0; i < data.size(); ++i)
        packet.SetData(static_cast<int>(i), data[i]);
    packet.SetRtr(rtr);
    return packet;
}

// One received frame and the events it must cause, in order. The name also becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct StatusCase
{
    const char *name;
    std::vector<std::uint8_t> data;
    bool rtr;
    std::vector<std::string> expected;
    friend void PrintTo(const StatusCase &c, std::ostream *os) { *os << c.name; }
};

class BusStatusCommands : public ::testing::TestWithParam<StatusCase> {};

TEST_P(BusStatusCommands, ChangeFlagsBeforeListenersSeeTheFrame)
{
    const StatusCase &c = GetParam();
    EventTrace trace; // outlives the bus: its destructor still reports
    TFakeBus bus;
    trace.Attach(bus);
    bus.DoPacketReceived(MakePacket(0x00, c.data, c.rtr));
    EXPECT_EQ(trace.events, c.expected);
}

// Status frames give a status event first and are then still delivered as ordinary packets. A new
// bus counts as active with its buffer not full, which is why buffer_full shows "active,full";
// buffer_ready reports a status even though nothing was full. A frame without data is delivered
// with command 0.
INSTANTIATE_TEST_SUITE_P(
    Commands, BusStatusCommands,
    ::testing::Values(StatusCase{"bus_off", {0x09}, false, {"status:off", "received:9"}},
                      StatusCase{"bus_active", {0x0A, 0x00}, false, {"status:active", "received:10"}},
                      StatusCase{"buffer_full", {0x0B}, false, {"status:active,full", "received:11"}},
                      StatusCase{"buffer_ready", {0x0C}, false, {"status:active", "received:12"}},
                      StatusCase{"rtr_without_data", {}, true, {"received:0"}},
                      StatusCase{"ordinary_frame", {0xFA, 0xFF}, false, {"received:250"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The two flags are independent: both are set at once here, and each has its own command to clear
// it.
TEST(CustomBus, BufferFullIsClearedByBufferReadyAndBusOffByBusActive)
{
    TFakeBus bus;
    bus.DoPacketReceived(MakePacket(0x00, {0x0B}));
    bus.DoPacketReceived(MakePacket(0x00, {0x09}));
    EXPECT_TRUE(bus.GetBufferFull());
    EXPECT_FALSE(bus.BusActive());
    bus.DoPacketReceived(MakePacket(0x00, {0x0C}));
    bus.DoPacketReceived(MakePacket(0x00, {0x0A}));
    EXPECT_FALSE(bus.GetBufferFull());
    EXPECT_TRUE(bus.BusActive());
}

TEST(CustomBus, DisconnectAlwaysReportsOnceAndClearsTheStopFlag)
{
    EventTrace trace; // outlives the bus: its destructor still reports
    TFakeBus bus;
    trace.Attach(bus);
    bus.SetShouldStopImmediately(true);
    bus.Disconnect();
    EXPECT_EQ(trace.events, std::vector<std::string>{"disconnected"});
    // The bus was never opened, so there is nothing to close, yet the listener is still told.
    EXPECT_EQ(bus.closes, 0);
    EXPECT_FALSE(bus.ShouldStopImmediately());

    bus.OpenIfClosed();
    bus.OpenIfClosed(); // already open: not opened twice
    EXPECT_EQ(bus.opens, 1);
    bus.Disconnect();
    EXPECT_EQ(bus.closes, 1);
}

// Leaving out the delay and passing 0 are different requests: the first takes the default of 50,
// the second really means no wait.
TEST(CustomBus, SimpleSendsUseTheDefaultDelayBeforeAndNoneAfter)
{
    TFakeBus bus;
    bus.SetDefaultDelay(50);
    const TPacket packet = MakePacket(0x10, {0xFA, 0x01});
    int called = 0;
    const TPacketEvent callback = [&](TCustomBus *, const TPacket &) { ++called; };
    bus.Send(packet);
    bus.Send(packet, callback);
    bus.Send(packet, 0, callback);
    ASSERT_EQ(bus.queued.size(), 3u);
    EXPECT_EQ(bus.queued[0].delayBefore, 50);
    EXPECT_FALSE(bus.queued[0].callback);
    EXPECT_EQ(bus.queued[1].delayBefore, 50);
    EXPECT_TRUE(bus.queued[1].callback);
    EXPECT_EQ(bus.queued[2].delayBefore, 0);
    for (const auto &q : bus.queued)
        EXPECT_EQ(q.delayAfter, 0);
    // Sending only queues the packet and its callback; the callback belongs to the later write,
    // which does not happen here.
    EXPECT_EQ(called, 0);
}

// The first error sets the stop flag, and while it is set further errors return false and reach no
// listener. Disconnect clears the flag, so the next error, code 4, is reported again after code 5.
TEST(CustomBus, FatalErrorIsReportedOnlyOnceUntilDisconnect)
{
    EventTrace trace; // outlives the bus: its destructor still reports
    TFakeBus bus;
    trace.Attach(bus);
    EXPECT_TRUE(bus.StopWithError(beConnectionLost));
    EXPECT_FALSE(bus.StopWithError(beUnexpected));
    EXPECT_TRUE(bus.ShouldStopImmediately());
    bus.Disconnect();
    EXPECT_TRUE(bus.StopWithError(beConnectFailed));
    EXPECT_EQ(trace.events, (std::vector<std::string>{"error:5", "disconnected", "error:4"}));
}

TEST(CustomBus, ErrorTexts)
{
    // The position in this list is the error code. The loop runs up to BusErrorCount, so a new
    // code needs its text added here, or the loop would read past the end. A code beyond the list,
    // such as 7, is shown as its number.
    const char *expected[] = {
        "Échec de l'authentification.",
        "Serveur trop occupé. Nombre maximal de connexions atteint.",
        "Pass-through n'est pas activé pour cet utilisateur.",
        "Le serveur a terminé la connexion.",
        "Connexion au port spécifié échoué",
        "Connexion terminée de manière inattendue, vérifiez la connexion",
        "Une erreur inattendue s'est produit, vous avez été déconnecté du bus",
    };
    for (int code = 0; code < BusErrorCount; ++code)
        EXPECT_EQ(BusErrorText(code), QString::fromUtf8(expected[code])) << code;
    EXPECT_EQ(BusErrorText(7), QStringLiteral("7"));
}

// --- the receive path shared by the transports ------------------------------

sim::Bytes Stream(int frames)
{
    sim::Bytes bytes;
    for (int i = 0; i < frames; ++i) {
        // The frame number goes into the address and the second data byte. Both have 8 bits, so
        // frame 256 carries 0 again.
        const auto frame = sim::Encode(sim::Frame(0xFB, static_cast<std::uint8_t>(i), false,
                                                  {0xED, static_cast<std::uint8_t>(i), 1, 2, 3, 4}));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

// Collects reported exception messages for as long as it exists and then puts the earlier reporter
// back, even when an assertion leaves the test early. The installed handler points to this object,
// so it must stay where it was built.
struct ReportRecorder
{
    ReportRecorder()
    {
        previous = SetExceptionReporter([this](const QString &m) { messages << m; });
    }
    ~ReportRecorder() { SetExceptionReporter(previous); }
    QStringList messages;
    TExceptionReporter previous;
};

TEST(CustomBusReceive, ChunkLargerThanTheParserBufferDeliversEveryFrame)
{
    TFakeBus bus;
    std::vector<int> addresses;
    bus.OnPacketReceived = [&](TCustomBus *, const TPacket &p) { addresses.push_back(p.GetAddress()); };
    const sim::Bytes bytes = Stream(400); // 400 x 12 bytes = 4800 > 4096
    bus.FeedReceived(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_EQ(addresses.size(), 400u);
    // Checking each address, and not just the count, also reveals frames that were swapped or
    // repeated. The last one, 399, has address 143.
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ(addresses[static_cast<size_t>(i)], i % 256);
}

TEST(CustomBusReceive, FramesSplitAcrossChunksAndJunkAreHandled)
{
    TFakeBus bus;
    int count = 0;
    bus.OnPacketReceived = [&](TCustomBus *, const TPacket &) { ++count; };
    sim::Bytes bytes = {0x00, 0x13, 0x0F};
    const sim::Bytes frames = Stream(3);
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    // Feeding single bytes means no call ever holds a complete frame, so the bus has to keep the
    // unfinished part between calls, and has to get past the three leading bytes that belong to no
    // frame.
    for (std::uint8_t b : bytes)
        bus.FeedReceived(&b, 1);
    EXPECT_EQ(count, 3);
}

TEST(CustomBusReceive, ListenerFaultIsReportedAndLaterFramesStillArrive)
{
    ReportRecorder reports;
    TFakeBus bus;
    int count = 0;
    bus.OnPacketReceived = [&](TCustomBus *, const TPacket &) {
        // The count rises before the throw, so the total of 3 includes the failed call and shows
        // that the third frame still arrived. The exception must not leave FeedReceived; its
        // message goes to the reporter instead.
        if (++count == 2)
            throw Exception(QStringLiteral("listener failed"));
    };
    const sim::Bytes bytes = Stream(3);
    bus.FeedReceived(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(reports.messages, QStringList{QStringLiteral("listener failed")});
}

TEST(CustomBusReceive, ListenerThatFreesTheTransportEndsDelivery)
{
    bool destroyed = false;
    auto *bus = new TFakeBus(cnDirectCable, &destroyed);
    int count = 0;
    bus->OnPacketReceived = [&](TCustomBus *sender, const TPacket &) {
        // Counts before deleting, because this handler is stored in the bus and its captured
        // references may be gone once the bus is.
        ++count;
        delete sender;
    };
    const sim::Bytes bytes = Stream(3);
    // The last use of the pointer: the bus is deleted during this call. Two frames are still
    // waiting at that point, and a count of 1 shows that the receive loop noticed and dropped
    // them.
    bus->FeedReceived(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(count, 1);
}

} // namespace

} // namespace
} // namespace custom_bus_test
