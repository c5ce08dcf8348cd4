#include "bus/DispatchClock.h"

#include <QMetaObject>

TTimerDispatchClock::TTimerDispatchClock() : m_context(std::make_unique<QObject>())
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
    // Freeing the context drops an action already handed to the event loop.
}

qint64 TTimerDispatchClock::NowUs() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_origin).count();
}

void TTimerDispatchClock::Start(qint64 microseconds, std::function<void()> action)
{
    m_action = std::move(action);
    quint64 generation = 0;
    {
        const std::lock_guard lock(m_mutex);
        generation = ++m_generation;
        m_armed = microseconds > 0;
        if (m_armed)
            m_due = Clock::now() + std::chrono::microseconds(microseconds);
        if (m_armed && !m_worker.joinable())
            m_worker = std::thread([this] { Sleeper(); });
    }
    if (microseconds > 0) {
        m_wake.notify_all();
        return;
    }
    QMetaObject::invokeMethod(m_context.get(), [this, generation] { Fire(generation); }, Qt::QueuedConnection);
}

void TTimerDispatchClock::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_generation;
        m_armed = false;
    }
    m_action = nullptr;
    m_wake.notify_all();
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
        const quint64 generation = m_generation;
        // The context lives on the owner thread and is freed only after this
        // thread has ended, so posting to it here is safe.
        QMetaObject::invokeMethod(m_context.get(), [this, generation] { Fire(generation); }, Qt::QueuedConnection);
    }
}

void TTimerDispatchClock::Fire(quint64 generation)
{
    {
        const std::lock_guard lock(m_mutex);
        if (generation != m_generation)
            return; // stopped or restarted since
    }
    // The action may free this clock: run it from a local.
    auto action = std::move(m_action);
    m_action = nullptr;
    if (action)
        action();
}
