/*
 * Checks the order in which a scan visits the bus addresses, then how the engine carries a scan
 * out one request at a time. The generator tests compare whole sequences for two strategies. The
 * scan tests give the engine a bus that holds packets back until WriteNext, so the state between
 * two writes can be examined. The callback of a write drives the scan: it reports progress and
 * queues the next request, or finishes. The fixture's link turns these reports into text in
 * events, which the tests compare in order.
 */
#include "EngineModel.h"

#include "bus/BusWrapper.h"
#include "bus/PacketLog.h"
#include "bus/Utils.h"
#include "core/Scanner.h"
#include "support/ScopedFlags.h"

#include <gtest/gtest.h>
#include <numeric>

namespace scanner_test {
namespace {

namespace {

// Both ends are included, and first above last gives an empty vector. The counter is an int
// because a byte could never pass 255 and the loop would not end.
std::vector<std::uint8_t> Range(int first, int last)
{
    std::vector<std::uint8_t> v;
    for (int a = first; a <= last; ++a)
        v.push_back(static_cast<std::uint8_t>(a));
    return v;
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> v;
    for (const auto &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

struct GeneratorCase
{
    // Plain ints, so that a failure message prints numbers where a uint8_t would print a
    // character.
    int strategy;
    int from;
    int to;
    std::vector<std::uint8_t> expected;
};

TEST(ScanGenerator, OrdersOfBothNotations)
{
    // Ascending puts 255 in front when the range goes from 1 to 255. Digits first sorts by the low
    // hexadecimal digit: 0..20 gives 0x00-0x09, 0x10-0x14, then 0x0A-0x0F. There 254 and 255 lead,
    // and asking for 255 alone brings 254 along.
    const GeneratorCase cases[] = {
        {ssAscending, 1, 255, Concat({{255}, Range(1, 254)})},
        {ssAscending, 255, 255, {255}},
        {ssAscending, 254, 254, {254}},
        {ssAscending, 0, 3, Range(0, 3)},
        {ssAscending, 5, 3, {}},
        {ssDigitsFirst, 255, 255, {254, 255}},
        {ssDigitsFirst, 254, 254, {254}},
        {ssDigitsFirst, 0, 9, Range(0, 9)},
        {ssDigitsFirst, 0, 20, Concat({Range(0, 9), Range(16, 20), Range(10, 15)})},
        {ssDigitsFirst, 0xF5, 0xFF, {0xFE, 0xFF, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD}},
    };
    TScanGenerator generator;
    for (const GeneratorCase &c : cases) {
        TScanSequence sequence;
        sequence.Add(0x77); // every strategy starts afresh
        generator.Generate(sequence, static_cast<std::uint8_t>(c.from), c.strategy, static_cast<std::uint8_t>(c.to));
        EXPECT_EQ(sequence.Items(), c.expected) << c.strategy << " " << c.from << ".." << c.to;
    }
}

TEST(ScanGenerator, WholeHexadecimalScanVisitsEveryAddressOnce)
{
    TScanGenerator generator;
    TScanSequence sequence;
    generator.Generate(sequence, 0, ssDigitsFirst, 255);
    std::vector<std::uint8_t> expected{0xFE, 0xFF};
    for (int high = 0; high < 16; ++high)
        for (int low = 0; low <= 9; ++low)
            expected.push_back(static_cast<std::uint8_t>(high * 16 + low));
    // The letter digits come last, without 0xFE and 0xFF, which already lead: 2 + 160 + 94 = 256
    // addresses.
    for (int high = 0; high < 16; ++high)
        for (int low = 10; low <= 15; ++low)
            if (high * 16 + low < 254)
                expected.push_back(static_cast<std::uint8_t>(high * 16 + low));
    EXPECT_EQ(sequence.Items(), expected);
    EXPECT_EQ(sequence.GetCount(), 256);

    // An unknown strategy leaves the sequence alone; repeats are not added.
    generator.Generate(sequence, 0, 7, 3);
    EXPECT_EQ(sequence.GetCount(), 256);
    // Add returns the position of the address already there: 2 leading ones, 4 rows of ten for
    // 0x00 to 0x39, then 0x40 and 0x41 come before 0x42, so 44.
    EXPECT_EQ(sequence.Add(0x42), 2 + 4 * 10 + 2);
}

// An engine on a transport that writes only when the test says so.
class ScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<TRecordingBus>();
        // Kept before the move, since the engine owns the bus from then on.
        bus = owned.get();
        engine.BusWrapper().SetBus(std::move(owned));
        link.OnScanStarted = [this](TBrindo *sender) {
            EXPECT_EQ(sender, &engine);
            events << QStringLiteral("started");
        };
        link.OnScanProgress = [this](TBrindo *, std::uint8_t address, int index, int count) {
            events << QStringLiteral("%1 %2/%3").arg(address).arg(index).arg(count);
        };
        link.OnScanFinished = [this](TBrindo *) { events << QStringLiteral("finished"); };
        engine.AddProjectLink(&link);
    }
    void TearDown() override
    {
        // link is declared after engine and so is destroyed before it; it has to be unregistered
        // first.
        engine.RemoveProjectLink(&link);
    }

    std::vector<int> QueuedAddresses() const
    {
        std::vector<int> a;
        for (const auto &q : bus->queued)
            a.push_back(q.packet.GetAddress());
        return a;
    }

    // Declared before engine, so the notation is in force while the engine is built.
    TScopedDecimalAddresses notation{true};
    TTestEngine engine;
    TRecordingBus *bus = nullptr;
    TProjectLink link;
    QStringList events;
};

TEST_F(ScanTest, OneRequestInFlightEventsFollowTheWrites)
{
    engine.Scan(1, 3);
    ASSERT_EQ(bus->queued.size(), 1u);
    TPacket request = bus->queued[0].packet;
    TPacket::TFrame frame;
    // The checksum brings the sum of the bytes before the closing 04 to zero modulo 256: 0F + FB +
    // 01 + 40 = 14B, and 4B + B5 = 100.
    request.BuildFrame(frame);
    // 0F FB 01 40 checksum 04
    EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.begin() + request.GetFrameLength()),
              (std::vector<std::uint8_t>{0x0F, 0xFB, 0x01, 0x40, 0xB5, 0x04}));
    EXPECT_TRUE(events.isEmpty()) << "nothing before the first write";

    std::vector<int> sent;
    // Each write queues the next request through its callback; the loop ends when the last one
    // queues nothing.
    while (!bus->queued.empty()) {
        EXPECT_EQ(bus->queued.size(), 1u);
        sent.push_back(bus->queued[0].packet.GetAddress());
        bus->WriteNext();
    }
    EXPECT_EQ(sent, (std::vector<int>{1, 2, 3}));
    // The index counts from 0, so the last of three addresses reports 2/3.
    EXPECT_EQ(events, (QStringList{"started", "1 0/3", "2 1/3", "3 2/3", "finished"}));
    EXPECT_FALSE(engine.Scanner().GetActive());
    EXPECT_EQ(engine.PacketLog().SentCount(), 3);
}

TEST_F(ScanTest, ScanAddressFollowsTheNotation)
{
    engine.ScanAddress(255);
    EXPECT_EQ(QueuedAddresses(), std::vector<int>{255});
    bus->WriteNext();
    EXPECT_TRUE(bus->queued.empty());

    notation.Set(false);
    engine.ScanAddress(255);
    bus->WriteNext();
    bus->WriteNext();
    // The log keeps the first scan: one packet from it and two from this one, so events 1 and 2
    // are the new ones.
    EXPECT_EQ(engine.PacketLog().SentCount(), 3);
    EXPECT_EQ(engine.PacketLog().GetEvent(1).Packet.GetAddress(), 254);
    EXPECT_EQ(engine.PacketLog().GetEvent(2).Packet.GetAddress(), 255);
}

TEST_F(ScanTest, AbortFinishesOnceAndIgnoresTheLateCallback)
{
    engine.Scan(10, 20);
    bus->WriteNext();
    // Address 11 is already queued when the scan is aborted; aborting does not take it back from
    // the bus.
    ASSERT_EQ(QueuedAddresses(), std::vector<int>{11});
    engine.AbortScan();
    engine.AbortScan();
    bus->WriteNext(); // the pending request's callback comes late
    EXPECT_TRUE(bus->queued.empty());
    EXPECT_EQ(events, (QStringList{"started", "10 0/11", "finished"}));

    // A restarted scan ignores a callback that names another address.
    engine.Scan(30, 31);
    ASSERT_EQ(QueuedAddresses(), std::vector<int>{30});
    // Calls the callback by hand with address 99 while 30 is pending: no event is added, not even
    // a start, and the request for 30 stays queued.
    bus->queued[0].callback(bus, BusFrame(99, {}));
    EXPECT_EQ(events.size(), 3);
    EXPECT_EQ(bus->queued.size(), 1u);
}

TEST_F(ScanTest, EmptyScanStartsAndFinishesAtOnce)
{
    for (bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "connected" : "offline");
        events.clear();
        bus->connected = connected;
        engine.Scan(20, 10); // a reversed range holds no address
        EXPECT_TRUE(bus->queued.empty());
        EXPECT_FALSE(engine.Scanner().GetActive());
        // With no write to wait for, the start is reported from Scan itself, even offline.
        EXPECT_EQ(events, (QStringList{"started", "finished"}));
        engine.AbortScan();
        EXPECT_EQ(events.size(), 2) << "stopping the idle scanner reports nothing";
    }
}

TEST_F(ScanTest, OfflineScanSendsNothingAndWaitsForStop)
{
    bus->connected = false;
    engine.Scan(1, 5);
    EXPECT_TRUE(bus->queued.empty());
    EXPECT_TRUE(engine.Scanner().GetActive());
    engine.AbortScan();
    // The start is tied to the first write, which never came, so stopping reports the finish
    // alone.
    EXPECT_EQ(events, QStringList{"finished"});
}

TEST_F(ScanTest, ListenerMayStopOrRestartFromItsEvents)
{
    // Replaces the fixture's handler and stops the scan from inside the progress event of address
    // 2, so finished must follow at once and address 3 is never reported.
    link.OnScanProgress = [this](TBrindo *, std::uint8_t address, int, int) {
        events << QString::number(address);
        if (address == 2)
            engine.AbortScan();
    };
    engine.Scan(1, 5);
    while (bus->WriteNext()) {
    }
    EXPECT_EQ(events, (QStringList{"started", "1", "2", "finished"}));
}

} // namespace

} // namespace
} // namespace scanner_test
