#include "bus/DispatchClock.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

QEvent::Type WakeEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

// Lives on the owner thread; each wake-up posted to it runs Fire there.
class TTimerDispatchClock::TWakeTarget : public QObject
{
public:
    explicit TWakeTarget(TTimerDispatchClock &clock) : m_clock(clock) {}

protected:
    void customEvent(QEvent *) override { m_clock.Fire(); }

private:
    TTimerDispatchClock &m_clock;
};

TTimerDispatchClock::TTimerDispatchClock()
    : m_target(std::make_unique<TWakeTarget>(*this)), m_wakeEvent(new QEvent(WakeEventType()))
{
}

TTimerDispatchClock::~TTimerDispatchClock()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
        m_armed = false;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    delete m_wakeEvent;
    // Freeing the target drops a wake-up already posted.
}

qint64 TTimerDispatchClock::NowUs() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_origin).count();
}

void TTimerDispatchClock::Start(qint64 microseconds, std::function<void()> action)
{
    m_action = std::move(action);
    {
        const std::lock_guard lock(m_mutex);
        ++m_generation;
        m_dueGeneration = 0;
        m_armed = microseconds > 0;
        if (!m_armed) {
            m_dueGeneration = m_generation;
            PostWake();
            return;
        }
        m_due = Clock::now() + std::chrono::microseconds(microseconds);
        if (!m_worker.joinable())
            m_worker = std::thread([this] { Sleeper(); });
    }
    m_wake.notify_all();
}

void TTimerDispatchClock::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_generation;
        m_dueGeneration = 0;
        m_armed = false;
    }
    m_action = nullptr;
    m_wake.notify_all();
}

void TTimerDispatchClock::PostWake()
{
    // One wake-up at a time: one already posted serves this run too.
    if (!m_wakeEvent)
        return;
    QCoreApplication::postEvent(m_target.get(), std::exchange(m_wakeEvent, nullptr));
}

void TTimerDispatchClock::Sleeper()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (!m_armed) {
            m_wake.wait(lock);
            continue;
        }
        if (Clock::now() < m_due) {
            // Woken early by a new Start or Stop, or at the due time.
            m_wake.wait_until(lock, m_due);
            continue;
        }
        m_armed = false;
        m_dueGeneration = m_generation;
        PostWake();
    }
}

void TTimerDispatchClock::Fire()
{
    bool due = false;
    {
        const std::lock_guard lock(m_mutex);
        // Qt frees the event just delivered; the next is made here.
        m_wakeEvent = new QEvent(WakeEventType());
        due = m_dueGeneration != 0 && m_dueGeneration == m_generation;
        m_dueGeneration = 0;
    }
    if (!due)
        return; // stopped or restarted since
    // The action may free this clock: run it from a local.
    auto action = std::move(m_action);
    m_action = nullptr;
    if (action)
        action();
}
