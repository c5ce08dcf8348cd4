#pragma once

// Capability interfaces of modules and channels. Callers test for them with
// dynamic_cast and raise an error that names the missing capability.

#include <QDateTime>
#include <cstdint>

// The clock of a module: the date and time it last broadcast or received.
class TTimeCollection
{
public:
    explicit TTimeCollection(bool hasDate) : HasDate(hasDate) {}

    std::uint8_t DayOfWeek = 0;
    QDateTime DateTime{QDate(1899, 12, 30), QTime(0, 0), Qt::UTC};
    bool DaylightSaving = false;
    // The module keeps a date: the clock window shows date and time, else only the time.
    const bool HasDate;
};

class ITime
{
public:
    virtual ~ITime() = default;
    virtual TTimeCollection &GetTime() = 0;
};

// A module that can be the bus's master clock: only modules with the flag set
// take the clock broadcasts.
class IMasterClock
{
public:
    virtual ~IMasterClock() = default;
    virtual bool GetMasterClock() const = 0;
    virtual void SetMasterClock(bool value) = 0;
};
