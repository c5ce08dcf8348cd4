// The simulated installation is the peer of every bus test: these check that
// it answers, misbehaves on request and relays over TCP as documented.

#include "support/BrindoSim.h"
#include "support/SimConfig.h"
#include "support/SimWires.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace simulator_test {
namespace {

namespace {

using sim::Bytes;
using sim::Frame;
using sim::SpinUntil;

// The module most tests share. Its serial and build come back as bytes with the high one first,
// 0xBEEF as BE EF and 0x0102 as 01 02, so swapped bytes show up in the type answer.
sim::Module Dimmer()
{
    sim::Module module;
    module.type = 0x06;
    module.serial = 0xBEEF;
    module.build = 0x0102;
    module.addresses = {0x20};
    module.statusAnswers[0xFF] = {{0xB8, 0x01}};
    return module;
}

// Installation with one dimmer, reached in-process.
struct DirectFixture
{
    // The body runs after the members below are built, so the installation already has its wire
    // when the module joins.
    DirectFixture() { installation.AddModule(Dimmer()); }
    void Send(const Frame &frame) { wire.FromProgram(sim::Encode(frame)); }
    std::vector<Frame> Answers()
    {
        // A fresh decoder reads toProgram from its first byte on each call, so the result holds
        // the frames since the buffer was last cleared, not just the new ones.
        sim::StreamDecoder decoder;
        return decoder.Push(toProgram);
    }

    // Declared before wire, which is built with a reference to it. Members are destroyed in
    // reverse, so the wire goes before the installation and before the buffer its callback appends
    // to.
    sim::Installation installation;
    Bytes toProgram;
    sim::DirectWire wire{installation, [this](const Bytes &b) { toProgram.insert(toProgram.end(), b.begin(), b.end()); }};
};

TEST(Simulator, AnswersTypeRequestsOnlyAtTheMainAddressAndNeverInsideTheCall)
{
    DirectFixture f;
    f.installation.Modules().front().addresses.push_back(0x21);
    f.Send(Frame(0xFB, 0x21, true, {})); // sub-address: no type answer
    f.Send(Frame(0xFB, 0x20, true, {}));
    // Checked before any wait: an answer sent from inside Send would already be in the buffer.
    EXPECT_TRUE(f.toProgram.empty());
    ASSERT_TRUE(f.installation.WaitForSent(1));
    const auto answers = f.Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].raw, sim::Encode(Frame(0xFB, 0x20, false, {0xFF, 0x06, 0xBE, 0xEF, 0x00, 0x01, 0x02, 0x00})));
    // Both requests are logged as received, including the one that got no answer.
    EXPECT_EQ(f.installation.Received().size(), 2u);
}

TEST(Simulator, AnswerFaults)
{
    DirectFixture f;
    // One of three answers is swallowed. AnswerCount still gives 3, as it counts the dropped one
    // too, while two frames reach the program.
    f.installation.GetFaults().dropAnswers = {2};
    for (int i = 0; i < 3; ++i)
        f.Send(Frame(0xFB, 0x20, false, {0xFA, 0xFF}));
    ASSERT_TRUE(f.installation.WaitForSent(2));
    // The condition cannot come true, so this just lets 20 ms pass. A third frame arriving late
    // would then be caught by the size check.
    SpinUntil([] { return false; }, 20);
    EXPECT_EQ(f.installation.AnswerCount(), 3);
    EXPECT_EQ(f.Answers().size(), 2u);

    f.installation.GetFaults().silent = true;
    f.Send(Frame(0xFB, 0x20, true, {}));
    SpinUntil([] { return false; }, 20);
    EXPECT_EQ(f.Answers().size(), 2u);
}

TEST(Simulator, DelayedAnswersAndWireTime)
{
    DirectFixture f;
    f.installation.GetFaults().answerDelayMs = 60;
    const qint64 start = f.installation.NowMs();
    f.Send(Frame(0xFB, 0x20, true, {}));
    ASSERT_TRUE(f.installation.WaitForSent(1));
    EXPECT_GE(f.installation.Sent()[0].atMs - start, 60);

    f.installation.GetFaults().answerDelayMs = 0;
    f.installation.GetFaults().wireTime = true;
    const qint64 burstStart = f.installation.NowMs();
    for (int i = 0; i < 20; ++i) // 20 frames of 14 bytes: 20 x 14 x 10 / 38400 s = 73 ms
        f.Send(Frame(0xFB, 0x20, true, {}));
    ASSERT_TRUE(f.installation.WaitForSent(21));
    // Index 20 is the last answer of the burst, entry 0 being the delayed one above. The bound
    // counts the answers alone and sits just under 72.9 ms to leave room for whole milliseconds.
    EXPECT_GE(f.installation.Sent()[20].atMs - burstStart, 72);
}

TEST(Simulator, LinkDiesAfterSoManyAnswers)
{
    DirectFixture f;
    f.installation.GetFaults().killAfterAnswers = 1;
    f.Send(Frame(0xFB, 0x20, true, {}));
    // The first answer still gets through before the link goes down; the request after it must add
    // nothing.
    ASSERT_TRUE(SpinUntil([&] { return !f.wire.Alive(); }));
    f.Send(Frame(0xFB, 0x20, true, {}));
    SpinUntil([] { return false; }, 20);
    EXPECT_EQ(f.Answers().size(), 1u);
}

TEST(Simulator, CustomHandlerReplacesTheBuiltInAnswer)
{
    DirectFixture f;
    // Keyed by the command byte, data[0]. The answer copies data[1], so the 07 coming back shows
    // that the handler was given this request.
    f.installation.SetHandler(0xFA, [](sim::Installation &installation, sim::Module &module, const Frame &frame) {
        installation.Answer(module, {0xB8, frame.data[1], 0x42});
    });
    f.Send(Frame(0xFB, 0x20, false, {0xFA, 0x07}));
    ASSERT_TRUE(f.installation.WaitForSent(1));
    EXPECT_EQ(f.Answers()[0].data, (Bytes{0xB8, 0x07, 0x42}));
}

// A module with 10 bytes of memory 0x00..0x09 at 0x20.
struct MemoryFixture : DirectFixture
{
    MemoryFixture()
    {
        // The base constructor has already added the dimmer, so front() exists. Each byte holds
        // its own address, which makes a read from the wrong place visible.
        auto &m = installation.Modules().front();
        for (std::uint8_t i = 0; i < 10; ++i)
            m.memory.push_back(i);
    }
    sim::Module &Module() { return installation.Modules().front(); }
    // Clears the buffer, but Sent() keeps growing over the test, hence the count taken before
    // sending. With answers at 0 the wait is met at once, and the 10 ms spin is what lets an
    // unwanted answer turn up.
    std::vector<Frame> Exchange(const Bytes &request, size_t answers)
    {
        toProgram.clear();
        const size_t before = installation.Sent().size();
        Send(Frame(0xFB, 0x20, false, request));
        EXPECT_TRUE(installation.WaitForSent(before + answers));
        SpinUntil([] { return false; }, 10);
        return Answers();
    }
};

// Priority and address are dropped here, so comparisons made through this do not check them.
std::vector<Bytes> DataOf(const std::vector<Frame> &frames)
{
    std::vector<Bytes> data;
    for (const Frame &f : frames)
        data.push_back(f.data);
    return data;
}

TEST(Simulator, ReadsMemoryByByteAndBlock)
{
    MemoryFixture f;
    EXPECT_EQ(DataOf(f.Exchange({0xFD, 0x00, 0x03}, 1)), (std::vector<Bytes>{{0xFE, 0x00, 0x03, 0x03}}));
    // The last block reaches past the end: 0xFF there.
    EXPECT_EQ(DataOf(f.Exchange({0xC9, 0x00, 0x08}, 1)),
              (std::vector<Bytes>{{0xCC, 0x00, 0x08, 0x08, 0x09, 0xFF, 0xFF}}));
    // Outside the memory, and too short: no answer.
    EXPECT_TRUE(f.Exchange({0xFD, 0x00, 0x0A}, 0).empty());
    EXPECT_TRUE(f.Exchange({0xC9, 0x00}, 0).empty());
}

TEST(Simulator, DumpsMemoryAsBlocksLeavingHolesOutAndStopsOnRequest)
{
    MemoryFixture f;
    // Bytes 0x0A to 0x0F become EE, so the whole memory is four blocks, at 0, 4, 8 and 0x0C. Three
    // are expected back.
    f.Module().memory.resize(16, 0xEE);
    f.Module().dumpHoles = {{4, 8}}; // holds the block at 4 only
    EXPECT_EQ(DataOf(f.Exchange({0xCB}, 3)),
              (std::vector<Bytes>{{0xCC, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03},
                                  {0xCC, 0x00, 0x08, 0x08, 0x09, 0xEE, 0xEE},
                                  {0xCC, 0x00, 0x0C, 0xEE, 0xEE, 0xEE, 0xEE}}));
    f.installation.GetFaults().dumpStopAfter = 1;
    EXPECT_EQ(f.Exchange({0xCB}, 1).size(), 1u);
    // The dump that was cut short after one block counts as a request as well.
    EXPECT_EQ(f.installation.DumpRequests(), 2);
}

TEST(Simulator, WritesMemoryWithReadBackAndCanStoreTheWrongByte)
{
    MemoryFixture f;
    EXPECT_EQ(DataOf(f.Exchange({0xFC, 0x00, 0x02, 0x42}, 1)), (std::vector<Bytes>{{0xFE, 0x00, 0x02, 0x42}}));
    EXPECT_EQ(f.Module().memory[2], 0x42);
    // A block write stores only what lies inside the memory.
    EXPECT_EQ(DataOf(f.Exchange({0xCA, 0x00, 0x08, 0xA0, 0xA1, 0xA2, 0xA3}, 1)),
              (std::vector<Bytes>{{0xCC, 0x00, 0x08, 0xA0, 0xA1, 0xFF, 0xFF}}));
    // A0 and A1 landed at 8 and 9. The other two bytes fell past the end: they read back as FF and
    // must not have grown the memory.
    EXPECT_EQ(f.Module().memory.size(), 10u);
    // The read-back carries F0 where 0F was written, so a program that compares the two can notice
    // the bad write.
    f.installation.GetFaults().badWrites = {5};
    EXPECT_EQ(DataOf(f.Exchange({0xFC, 0x00, 0x05, 0x0F}, 1)), (std::vector<Bytes>{{0xFE, 0x00, 0x05, 0xF0}}));
}

TEST(Simulator, SubtypeAnswerAndClockBroadcasts)
{
    MemoryFixture f;
    // The second answer lists 21 and 22 after type and serial and fills the two unused places with
    // FF. The main address is not repeated among them.
    f.Module().addresses = {0x20, 0x21, 0x22};
    f.Module().answersSubtype = true;
    f.Send(Frame(0xFB, 0x20, true, {}));
    ASSERT_TRUE(f.installation.WaitForSent(2));
    const auto answers = f.Answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].data, (Bytes{0xB0, 0x06, 0xBE, 0xEF, 0x21, 0x22, 0xFF, 0xFF}));

    // Day 2, 0x0D = 13 hours, 0x2A = 42 minutes; then 0x1F = day 31, month 12 and the year over
    // two bytes, 7 x 256 + 232 = 2024.
    f.Send(Frame(0xFB, 0x00, false, {0xD8, 0x02, 0x0D, 0x2A}));
    f.Send(Frame(0xFB, 0x00, false, {0xB7, 0x1F, 0x0C, 0x07, 0xE8}));
    f.Send(Frame(0xFB, 0x00, false, {0xAF, 0x01}));
    const sim::Clock &clock = f.installation.ReceivedClock();
    EXPECT_EQ(clock.frames, 3);
    EXPECT_EQ(std::tuple(clock.dayOfWeek, clock.hour, clock.minute, clock.day, clock.month, clock.year,
                         clock.daylightSaving),
              std::tuple(2, 13, 42, 31, 12, 2024, 1));

    f.toProgram.clear();
    f.installation.EmitClock(clock);
    // Two answers from before plus the three clock frames.
    ASSERT_TRUE(f.installation.WaitForSent(5));
    EXPECT_EQ(DataOf(f.Answers()), (std::vector<Bytes>{{0xD8, 0x02, 0x0D, 0x2A},
                                                       {0xB7, 0x1F, 0x0C, 0x07, 0xE8},
                                                       {0xAF, 0x01}}));
}

TEST(Simulator, WireTimeCountsTheProgramsRequestsToo)
{
    MemoryFixture f;
    f.installation.GetFaults().wireTime = true;
    const qint64 start = f.installation.NowMs();
    // 20 block reads: 20 x (9 + 13) bytes x 10 / 38400 s = 115 ms on the line.
    for (int i = 0; i < 20; ++i)
        f.Send(Frame(0xFB, 0x20, false, {0xC9, 0x00, 0x00}));
    ASSERT_TRUE(f.installation.WaitForSent(20));
    // The 440 bytes take 114.6 ms. The answers alone, 20 x 13 bytes, would take 68 ms, so the
    // bound fails if the requests are left out.
    EXPECT_GE(f.installation.Sent()[19].atMs - start, 114);
}

TEST(Simulator, FloodsAtTheWireRateOrAsFastAsTheWireTakesThem)
{
    for (const bool paced : {true, false}) {
        SCOPED_TRACE(paced ? "at the wire rate" : "unpaced");
        DirectFixture f;
        f.installation.GetFaults().wireTime = paced;
        f.installation.GetFaults().floodFrames = 40;
        const qint64 start = f.installation.NowMs();
        f.installation.StartFlood();
        ASSERT_TRUE(f.installation.WaitForSent(1));
        // Unpaced, every frame leaves at once; paced, one after the other.
        EXPECT_EQ(f.installation.Sent().size() == 40u, !paced);
        ASSERT_TRUE(f.installation.WaitForSent(40));
        const auto frames = f.Answers();
        ASSERT_EQ(frames.size(), 40u);
        // The first module's buttons, pressed and released in turn.
        EXPECT_EQ(frames[0].address, 0x20);
        EXPECT_EQ(frames[0].data, (Bytes{0x00, 0x01, 0x00, 0x00}));
        EXPECT_EQ(frames[1].data, (Bytes{0x00, 0x00, 0x01, 0x00}));
        EXPECT_EQ(frames[17].data, frames[1].data);
        // Flood frames are not answers to anything and stay out of this count.
        EXPECT_EQ(f.installation.AnswerCount(), 0);
        if (paced) { // 40 frames of 10 bytes: 40 x 10 x 10 / 38400 s = 104 ms on the line.
            EXPECT_GE(f.installation.Sent()[39].atMs - start, 103);
        }
    }
    // A pattern of its own, in turn.
    DirectFixture f;
    // Three frames from a pattern of two: the third wraps round to the first.
    f.installation.GetFaults().floodFrames = 3;
    f.installation.GetFaults().floodPattern = {Frame(0xF8, 0x05, false, {0xEC}), Frame(0xFB, 0x06, true, {})};
    f.installation.StartFlood();
    ASSERT_TRUE(f.installation.WaitForSent(3));
    const auto frames = f.Answers();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].raw, sim::Encode(Frame(0xF8, 0x05, false, {0xEC})));
    EXPECT_EQ(frames[1].raw, sim::Encode(Frame(0xFB, 0x06, true, {})));
    EXPECT_EQ(frames[2].raw, frames[0].raw);
}

TEST(Simulator, RelaysOverTcpOnLoopback)
{
    sim::Installation installation;
    installation.AddModule(Dimmer());
    sim::TcpWire wire(installation);
    ASSERT_TRUE(wire.IsListening());

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, wire.Port());
    // Both ends are checked because the client can be connected before the relay has accepted it.
    ASSERT_TRUE(SpinUntil([&] { return client.state() == QAbstractSocket::ConnectedState && wire.ClientCount() == 1; }));
    // One request split over two writes.
    const Bytes request = sim::Encode(Frame(0xFB, 0x20, true, {}));
    // The flush and the short spin send these three bytes off on their own; otherwise both writes
    // could leave as one.
    client.write(reinterpret_cast<const char *>(request.data()), 3);
    client.flush();
    SpinUntil([] { return false; }, 10);
    client.write(reinterpret_cast<const char *>(request.data()) + 3, static_cast<qint64>(request.size() - 3));
    QByteArray answer;
    // TCP may hand over the answer in pieces, so they are collected up to 14 bytes: 6 of framing
    // and 8 of data.
    ASSERT_TRUE(SpinUntil([&] {
        answer += client.readAll();
        return answer.size() >= 14;
    }));
    // The first data byte follows four header bytes. Without the cast a signed char would read FF
    // as -1.
    EXPECT_EQ(static_cast<std::uint8_t>(answer[4]), 0xFF);

    wire.Kill();
    EXPECT_TRUE(SpinUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
}

TEST(SimulatorConfig, ParsesModulesAndRejectsMistakes)
{
    QString error;
    // Numbers may be plain or hex strings: "0x10" and 17 give 0x10 and 0x11. A memorySize of 4
    // pads the two given bytes with FF.
    const auto modules = sim::ParseInstallationConfig(R"({"modules": [
        {"type": 17, "serial": "0x1234", "build": 5142, "addresses": ["0x10", 17], "flags": 1,
         "memory": "01 02", "memorySize": 4, "status": {"0xFF": ["ED 00 01"]},
         "dumpHoles": [[0, 3], ["0x10", "0x1F"]], "subtype": true}]})",
                                                      &error);
    ASSERT_TRUE(modules) << error.toStdString();
    ASSERT_EQ(modules->size(), 1u);
    const sim::Module &m = modules->front();
    EXPECT_EQ(m.type, 17);
    EXPECT_EQ(m.serial, 0x1234);
    EXPECT_EQ(m.build, 5142);
    EXPECT_EQ(m.addresses, (std::vector<std::uint8_t>{0x10, 0x11}));
    EXPECT_EQ(m.memory, (Bytes{0x01, 0x02, 0xFF, 0xFF}));
    EXPECT_EQ(m.statusAnswers.at(0xFF).front(), (Bytes{0xED, 0x00, 0x01}));
    EXPECT_EQ(m.dumpHoles, (std::vector<std::pair<int, int>>{{0, 3}, {0x10, 0x1F}}));
    EXPECT_TRUE(m.answersSubtype);

    // In order: an unknown key, an address over one byte, no address, a digit that is not hex,
    // JSON cut off, a hole that ends before it starts, and a hole with one bound.
    const char *bad[] = {
        R"({"modules": [{"type": 17, "addresses": [16], "colour": 1}]})",
        R"({"modules": [{"type": 17, "addresses": [256]}]})",
        R"({"modules": [{"type": 17, "addresses": []}]})",
        R"({"modules": [{"type": 17, "addresses": [1], "memory": "0G"}]})",
        R"({"modules": [)",
        R"({"modules": [{"type": 17, "addresses": [1], "dumpHoles": [[5, 4]]}]})",
        R"({"modules": [{"type": 17, "addresses": [1], "dumpHoles": [[5]]}]})",
    };
    for (const char *text : bad) {
        // Emptied so that a message left by the previous text cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(sim::ParseInstallationConfig(text, &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

} // namespace

} // namespace
} // namespace simulator_test
