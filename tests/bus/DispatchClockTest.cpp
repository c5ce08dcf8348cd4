#include "bus/DispatchClock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace dispatch_clock_test {
namespace {

// Turns the event loop until Done or the time-out; this file also builds
// alone under ThreadSanitizer, away from the simulator.
bool SpinUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

// The program's clock against real time. How late it runs an action is a
// speed figure and lives in the installation benchmark; here: never early,
// on the owner's thread, once, and never after Stop or its own end.
TEST(DispatchClock, RunsTheActionOnceOnTheOwnerThreadAndNeverEarly)
{
    TTimerDispatchClock clock;
    for (const qint64 wait : {0LL, 300LL, 2'500LL, 20'000LL}) {
        int runs = 0;
        QThread *ranOn = nullptr;
        qint64 ranAt = 0;
        const qint64 startedAt = clock.NowUs();
        clock.Start(wait, [&] {
            ++runs;
            ranOn = QThread::currentThread();
            ranAt = clock.NowUs();
        });
        EXPECT_EQ(runs, 0) << "never inside Start";
        ASSERT_TRUE(SpinUntil([&] { return runs > 0; }, 5000)) << wait;
        SpinUntil([] { return false; }, 30);
        EXPECT_EQ(runs, 1) << wait;
        EXPECT_EQ(ranOn, QCoreApplication::instance()->thread()) << wait;
        EXPECT_GE(ranAt - startedAt, wait) << "ran before its time";
    }
}

TEST(DispatchClock, StopAndARestartDropThePendingAction)
{
    TTimerDispatchClock clock;
    std::vector<int> ran;
    clock.Start(5'000, [&] { ran.push_back(1); });
    clock.Stop();
    clock.Start(0, [&] { ran.push_back(2); });
    clock.Start(10'000, [&] { ran.push_back(3); });
    SpinUntil([] { return false; }, 60);
    EXPECT_EQ(ran, std::vector<int>{3});

    // Stopped after the worker handed it over but before it ran.
    clock.Start(1'000, [&] { ran.push_back(4); });
    QThread::msleep(20);
    clock.Stop();
    SpinUntil([] { return false; }, 30);
    EXPECT_EQ(ran, std::vector<int>{3});
}

TEST(DispatchClock, AnActionMayFreeTheClockAndAFreedClockRunsNothing)
{
    auto clock = std::make_unique<TTimerDispatchClock>();
    bool ran = false;
    clock->Start(1'000, [&] {
        ran = true;
        clock.reset();
    });
    ASSERT_TRUE(SpinUntil([&] { return ran; }, 5000));
    EXPECT_EQ(clock, nullptr);

    // Handed over to the event loop, then freed.
    ran = false;
    clock = std::make_unique<TTimerDispatchClock>();
    clock->Start(1'000, [&] { ran = true; });
    QThread::msleep(20);
    clock.reset();
    SpinUntil([] { return false; }, 30);
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace dispatch_clock_test
