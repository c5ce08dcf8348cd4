#pragma once

// Keeps the computer from going to sleep while a firmware upgrade runs, as
// the desktop offers it on Linux: logind's inhibitor lock ("sleep", mode
// "block") asked for over D-Bus; the lock lasts as long as the file
// descriptor logind hands back is open, so it is held until Release. Where
// there is no D-Bus (or no logind answers) nothing is held and nothing fails.

#include <QString>
#include <memory>

class TSleepInhibitor
{
public:
    // BusAddress: the D-Bus to ask; empty: the system bus.
    explicit TSleepInhibitor(QString busAddress = {});
    ~TSleepInhibitor();
    TSleepInhibitor(const TSleepInhibitor &) = delete;
    TSleepInhibitor &operator=(const TSleepInhibitor &) = delete;

    // Asks for the lock unless it is held; true when it is held afterwards.
    bool Acquire();
    // Lets the lock go (closes its file descriptor).
    void Release();
    bool Held() const;
    // Why the last Acquire got no lock; empty after one that did.
    const QString &ErrorString() const { return m_error; }

private:
    struct TLock;
    QString m_busAddress;
    std::unique_ptr<TLock> m_lock;
    QString m_error;
};
