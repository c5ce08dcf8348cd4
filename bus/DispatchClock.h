#pragma once

#include <QObject>
#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QEvent;

// Time source and single-shot timer of the serial send queue, in
// microseconds: the queue spaces frames by whole milliseconds, and a clock
// that only counts whole milliseconds would make each gap up to one
// millisecond too short or too long. The program uses TTimerDispatchClock;
// tests inject a clock they advance by hand.
class TDispatchClock
{
public:
    virtual ~TDispatchClock() = default;
    // Monotonic microseconds.
    virtual qint64 NowUs() const = 0;
    // Runs Action once, on the thread that owns the queue, when Microseconds
    // have passed (0 or less: on the next turn of the event loop, never
    // inside this call). Replaces a pending action.
    virtual void Start(qint64 microseconds, std::function<void()> action) = 0;
    virtual void Stop() = 0;
};

// The program's clock. A Qt timer wakes on whole milliseconds and the event
// loop rounds each wait up to the next one, so a 50 ms hold would end about
// half a millisecond late on average, which over a scan of the bus adds a
// second per hundred frames. Here a worker thread sleeps to the due time on
// the steady clock and posts a wake-up to the owner's event loop, which runs
// the action at once unless it is busy. The owner thread never sleeps.
//
// The wake-up event is made on the owner thread and only handed to the
// worker under the lock, so everything the two threads share goes through
// that lock (and stays visible as such to a race detector).
class TTimerDispatchClock : public TDispatchClock
{
public:
    TTimerDispatchClock();
    // Waits for the worker to end; a pending action is dropped.
    ~TTimerDispatchClock() override;

    TTimerDispatchClock(const TTimerDispatchClock &) = delete;
    TTimerDispatchClock &operator=(const TTimerDispatchClock &) = delete;

    qint64 NowUs() const override;
    void Start(qint64 microseconds, std::function<void()> action) override;
    void Stop() override;

private:
    using Clock = std::chrono::steady_clock;
    class TWakeTarget;

    void Sleeper();
    void PostWake(); // under m_mutex
    void Fire();

    const Clock::time_point m_origin = Clock::now();
    // Owner thread only: the action, and the object whose thread runs it.
    std::function<void()> m_action;
    std::unique_ptr<QObject> m_target;
    // Shared with the worker, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Clock::time_point m_due{};
    quint64 m_generation = 0;    // bumped by every Start and Stop
    quint64 m_dueGeneration = 0; // the run whose time has come (0: none)
    QEvent *m_wakeEvent = nullptr; // owned; none while one is posted
    bool m_armed = false;
    bool m_quit = false;
    std::thread m_worker; // started by the first Start that waits
};
