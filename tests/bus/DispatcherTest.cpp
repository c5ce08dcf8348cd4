#include "FakeBus.h"

#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "bus/SerialBus.h"

#include <gtest/gtest.h>
#include <map>

namespace dispatcher_test {
namespace {

namespace {

// A clock the test moves by hand, in microseconds; the pending action runs
// only when the time it waits for is reached through Advance(). The cases
// speak in milliseconds.
class ManualClock : public TDispatchClock
{
public:
    qint64 NowUs() const override { return m_now; }
    void Start(qint64 microseconds, std::function<void()> action) override
    {
        m_due = m_now + std::max<qint64>(0, microseconds);
        m_action = std::move(action);
    }
    void Stop() override { m_action = nullptr; }

    qint64 NowMs() const { return m_now / 1000; }
    // Moves to At (microseconds), running every action that falls due on
    // the way at its own time.
    void AdvanceToUs(qint64 at)
    {
        while (m_action && m_due <= at) {
            m_now = std::max(m_now, m_due);
            auto action = std::move(m_action);
            m_action = nullptr;
            action();
        }
        m_now = std::max(m_now, at);
    }
    void AdvanceTo(qint64 atMs) { AdvanceToUs(atMs * 1000); }
    // Time spent inside a call (a write), with no action run.
    void Spend(qint64 microseconds) { m_now += microseconds; }
    void RunAll() { AdvanceTo(NowMs() + 1'000'000); }
    bool Pending() const { return static_cast<bool>(m_action); }

private:
    qint64 m_now = 10'000'000;
    qint64 m_due = 0;
    std::function<void()> m_action;
};

// What the queue owns: a view of the fixture's clock, which outlives it.
class ClockView : public TDispatchClock
{
public:
    explicit ClockView(ManualClock &clock) : m_clock(clock) {}
    qint64 NowUs() const override { return m_clock.NowUs(); }
    void Start(qint64 microseconds, std::function<void()> action) override
    {
        m_clock.Start(microseconds, std::move(action));
    }
    void Stop() override { m_clock.Stop(); }

private:
    ManualClock &m_clock;
};

// A transport whose writes are stamped with the manual clock.
class PacedBus : public TFakeBus
{
public:
    explicit PacedBus(ManualClock &clock) : m_clock(clock) {}
    void WritePacket(TPacket &packet) override
    {
        if (failNextWrite) {
            failNextWrite = false;
            throw EBusError(QStringLiteral("write failed"));
        }
        if (dieOnNextWrite) {
            // As a serial port that fails under the write: the error path
            // stops the bus and the write returns without sending.
            dieOnNextWrite = false;
            StopWithError(beConnectionLost);
            return;
        }
        TFakeBus::WritePacket(packet);
        writeTimes.push_back(m_clock.NowUs());
        m_clock.Spend(writeCostUs);
        DoPacketSent(packet);
    }
    std::vector<qint64> writeTimes; // microseconds, when each write began
    qint64 writeCostUs = 0;         // how long each write takes
    bool failNextWrite = false;
    bool dieOnNextWrite = false;

private:
    ManualClock &m_clock;
};

struct Fixture
{
    Fixture()
    {
        bus = std::make_unique<PacedBus>(*clock);
        dispatcher = std::make_unique<TDispatcher>(*bus, std::make_unique<ClockView>(*clock));
    }
    TPacket Frame(std::uint8_t address)
    {
        TPacket packet;
        packet.SetAddress(address);
        packet.SetRtr(true);
        return packet;
    }
    // Write times in milliseconds relative to Start (milliseconds).
    std::vector<qint64> Relative(qint64 start) const
    {
        std::vector<qint64> out;
        for (qint64 t : RelativeUs(start * 1000))
            out.push_back(t / 1000);
        return out;
    }
    std::vector<qint64> RelativeUs(qint64 startUs) const
    {
        std::vector<qint64> out;
        for (qint64 t : bus->writeTimes)
            out.push_back(t - startUs);
        return out;
    }
    std::unique_ptr<ManualClock> owned = std::make_unique<ManualClock>();
    ManualClock *clock = owned.get();
    std::unique_ptr<PacedBus> bus;
    std::unique_ptr<TDispatcher> dispatcher;
};

struct Send
{
    qint64 at; // ms after the start of the case
    int before;
    int after;
};

struct PacingCase
{
    const char *name;
    std::vector<Send> sends;
    std::vector<qint64> writes; // ms after the start of the case
    friend void PrintTo(const PacingCase &c, std::ostream *os) { *os << c.name; }
};

class Pacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, WritesAtTheRuledTimes)
{
    const PacingCase &c = GetParam();
    Fixture f;
    const qint64 start = f.clock->NowMs();
    std::uint8_t address = 1;
    for (const Send &send : c.sends) {
        // Sends at the same time are queued in one go, with no turn of the
        // event loop in between.
        if (start + send.at > f.clock->NowMs())
            f.clock->AdvanceTo(start + send.at);
        f.dispatcher->Enqueue(f.Frame(address++), send.before, send.after, {});
    }
    f.clock->RunAll();
    EXPECT_EQ(f.Relative(start), c.writes);
    for (size_t i = 0; i < f.bus->written.size(); ++i)
        EXPECT_EQ(f.bus->written[i].GetAddress(), i + 1) << "order";
}

INSTANTIATE_TEST_SUITE_P(
    Dispatcher, Pacing,
    ::testing::Values(
        PacingCase{"burst_of_three_after_idle", {{0, 50, 0}, {0, 50, 0}, {0, 50, 0}}, {0, 50, 100}},
        PacingCase{"delay_after_ignored_by_the_last_frame", {{0, 0, 200}, {0, 0, 0}}, {0, 0}},
        PacingCase{"delay_after_holds_a_frame_with_more_behind", {{0, 0, 200}, {0, 0, 0}, {0, 0, 0}}, {0, 200, 200}},
        PacingCase{"larger_delay_after_wins_when_delay_before_not_passed", {{0, 0, 200}, {0, 50, 0}}, {0, 200}},
        PacingCase{"single_frame_after_long_idle_goes_at_once", {{0, 0, 500}, {100, 50, 0}}, {0, 100}},
        PacingCase{"single_frame_waits_rest_of_its_delay_before", {{0, 50, 0}, {20, 50, 0}}, {0, 50}},
        PacingCase{"rest_of_delay_before_against_delay_after", {{0, 0, 40}, {10, 50, 0}}, {0, 50}},
        PacingCase{"frames_queued_during_a_hold_join_the_burst",
                   {{0, 50, 0}, {0, 50, 0}, {10, 50, 0}, {10, 50, 0}}, {0, 50, 100, 150}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Dispatcher, HoldRule)
{
    // delay-before and previous delay-after (ms), elapsed (us), more behind
    // -> hold (us)
    EXPECT_EQ(TDispatcher::HoldTime(50, 0, -1, false), 0);
    EXPECT_EQ(TDispatcher::HoldTime(50, 300, -1, true), 300'000);
    EXPECT_EQ(TDispatcher::HoldTime(50, 0, 10'000, false), 40'000);
    EXPECT_EQ(TDispatcher::HoldTime(50, 0, 60'000, true), 0);
    EXPECT_EQ(TDispatcher::HoldTime(50, 100, 60'000, true), 100'000);
    EXPECT_EQ(TDispatcher::HoldTime(0, 100, 60'000, false), 0);
    EXPECT_EQ(TDispatcher::HoldTime(50, 0, 49'999, false), 1) << "a frame never leaves before its delay-before";
}

// The gaps are measured from the end of the previous write to the
// microsecond: a write that ends part-way through a millisecond neither
// shortens nor lengthens the next gap.
TEST(Dispatcher, GapsCountFromTheEndOfTheWriteToTheMicrosecond)
{
    Fixture f;
    f.bus->writeCostUs = 700;
    const qint64 start = f.clock->NowUs();
    // A frame on its own, and one sent 20.3 ms later that waits out the
    // rest of its delay-before.
    f.dispatcher->Enqueue(f.Frame(1), 50, 0, {});
    f.clock->AdvanceToUs(start + 20'300);
    f.dispatcher->Enqueue(f.Frame(2), 50, 0, {});
    f.clock->RunAll();
    // A chain like the scanner's, each request queued from the callback of
    // the one before.
    const qint64 chainStart = f.clock->NowUs() + 1'000'000;
    f.clock->AdvanceToUs(chainStart);
    std::function<void(TCustomBus *, const TPacket &)> chain = [&](TCustomBus *, const TPacket &p) {
        f.clock->Spend(150); // the callback's own work
        if (p.GetAddress() < 5)
            f.dispatcher->Enqueue(f.Frame(static_cast<std::uint8_t>(p.GetAddress() + 1)), 50, 0, chain);
    };
    f.dispatcher->Enqueue(f.Frame(3), 50, 0, chain);
    f.clock->RunAll();
    const std::vector<qint64> times = f.RelativeUs(start);
    ASSERT_EQ(times.size(), 5u);
    EXPECT_EQ(times[1], 700 + 50'000);
    const qint64 chainAt = chainStart - start;
    EXPECT_EQ((std::vector<qint64>{times[2], times[3], times[4]}),
              (std::vector<qint64>{chainAt, chainAt + 50'850, chainAt + 101'700}));
}

TEST(Dispatcher, CallbackRunsAfterTheWriteAndBeforeTheNextFrameIsTaken)
{
    Fixture f;
    std::vector<std::string> trace;
    f.bus->OnPacketSent = [&](TCustomBus *, const TPacket &p) { trace.push_back("sent" + std::to_string(p.GetAddress())); };
    // Like the scanner: each callback queues the next request.
    std::function<void(TCustomBus *, const TPacket &)> chain;
    chain = [&](TCustomBus *sender, const TPacket &p) {
        EXPECT_EQ(sender, f.bus.get());
        trace.push_back("callback" + std::to_string(p.GetAddress()));
        if (p.GetAddress() < 3)
            f.dispatcher->Enqueue(f.Frame(static_cast<std::uint8_t>(p.GetAddress() + 1)), 50, 0, chain);
    };
    const qint64 start = f.clock->NowMs();
    f.dispatcher->Enqueue(f.Frame(1), 50, 0, chain);
    EXPECT_TRUE(f.bus->written.empty()) << "never written inside Enqueue";
    f.clock->RunAll();
    EXPECT_EQ(trace, (std::vector<std::string>{"sent1", "callback1", "sent2", "callback2", "sent3", "callback3"}));
    EXPECT_EQ(f.Relative(start), (std::vector<qint64>{0, 50, 100}));
}

TEST(Dispatcher, ClearKeepsTheTakenFrameAndDropsTheRestWithoutCallbacks)
{
    Fixture f;
    int callbacks = 0;
    const TPacketEvent count = [&](TCustomBus *, const TPacket &) { ++callbacks; };
    for (std::uint8_t a = 1; a <= 4; ++a)
        f.dispatcher->Enqueue(f.Frame(a), 50, 0, count);
    f.clock->AdvanceTo(f.clock->NowMs()); // the first goes out, the second is taken and waits
    ASSERT_EQ(f.bus->written.size(), 1u);
    f.dispatcher->Clear();
    f.clock->RunAll();
    ASSERT_EQ(f.bus->written.size(), 2u);
    EXPECT_EQ(f.bus->written[1].GetAddress(), 2);
    EXPECT_EQ(callbacks, 2);
}

TEST(Dispatcher, StopFlagEndsDrainingWithoutWritesOrCallbacks)
{
    Fixture f;
    int callbacks = 0;
    const TPacketEvent count = [&](TCustomBus *, const TPacket &) { ++callbacks; };
    for (std::uint8_t a = 1; a <= 3; ++a)
        f.dispatcher->Enqueue(f.Frame(a), 50, 0, count);
    f.clock->AdvanceTo(f.clock->NowMs());
    f.bus->StopWithError(beConnectionLost);
    f.clock->RunAll();
    EXPECT_EQ(f.bus->written.size(), 1u);
    EXPECT_EQ(callbacks, 1);
    f.dispatcher->Enqueue(f.Frame(9), 0, 0, count);
    f.clock->RunAll();
    EXPECT_EQ(f.bus->written.size(), 1u);
}

TEST(Dispatcher, FailedWriteIsReportedAndTheQueueGoesOn)
{
    QStringList reports;
    auto previous = SetExceptionReporter([&](const QString &m) { reports << m; });
    Fixture f;
    int callbacks = 0;
    const TPacketEvent count = [&](TCustomBus *, const TPacket &) { ++callbacks; };
    f.bus->failNextWrite = true;
    f.dispatcher->Enqueue(f.Frame(1), 0, 0, count);
    f.dispatcher->Enqueue(f.Frame(2), 0, 0, count);
    f.clock->RunAll();
    SetExceptionReporter(previous);
    EXPECT_EQ(reports, QStringList{QStringLiteral("write failed")});
    ASSERT_EQ(f.bus->written.size(), 1u);
    EXPECT_EQ(f.bus->written[0].GetAddress(), 2);
    EXPECT_EQ(callbacks, 1) << "no callback for a frame that was not written";
}

TEST(Dispatcher, WriteThatStopsTheBusIsNotCalledBack)
{
    Fixture f;
    std::vector<int> errors;
    f.bus->OnError = [&](TCustomBus *, std::uint8_t code) { errors.push_back(code); };
    int callbacks = 0;
    const TPacketEvent count = [&](TCustomBus *, const TPacket &) { ++callbacks; };
    f.dispatcher->Enqueue(f.Frame(1), 0, 0, count);
    f.dispatcher->Enqueue(f.Frame(2), 50, 0, count);
    f.clock->AdvanceTo(f.clock->NowMs()); // the first goes out, the second waits its turn
    ASSERT_EQ(callbacks, 1);
    f.bus->dieOnNextWrite = true;
    f.clock->RunAll();
    EXPECT_EQ(errors, std::vector<int>{beConnectionLost});
    EXPECT_EQ(f.bus->written.size(), 1u);
    EXPECT_EQ(callbacks, 1) << "a frame the port failed to send was reported as sent";
}

TEST(Dispatcher, CallbackMayFreeTheQueue)
{
    Fixture f;
    int callbacks = 0;
    const TPacketEvent destroy = [&](TCustomBus *, const TPacket &) {
        ++callbacks;
        f.dispatcher.reset();
    };
    f.dispatcher->Enqueue(f.Frame(1), 0, 0, destroy);
    f.dispatcher->Enqueue(f.Frame(2), 0, 0, destroy);
    f.clock->RunAll();
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(f.bus->written.size(), 1u);
}

TEST(Dispatcher, EachRequestHoldsItsOwnCopy)
{
    Fixture f;
    TPacket packet = f.Frame(1);
    f.dispatcher->Enqueue(packet, 0, 0, {});
    packet.SetAddress(2);
    f.dispatcher->Enqueue(packet, 0, 0, {});
    f.clock->RunAll();
    ASSERT_EQ(f.bus->written.size(), 2u);
    EXPECT_EQ(f.bus->written[0].GetAddress(), 1);
    EXPECT_EQ(f.bus->written[1].GetAddress(), 2);
}

} // namespace

} // namespace
} // namespace dispatcher_test
