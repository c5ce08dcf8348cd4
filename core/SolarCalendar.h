#pragma once

// The sunrise and sunset table a module with programs keeps, and its two
// alarm clocks. The module computes no astronomy: it holds the times at 24
// points of the year (the 5th and the 21st of every month) and steps between
// them. The codecs at the end store the table, the alarm times and the
// program flag byte in module memory.

#include "bus/Exception.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <array>
#include <cstdint>
#include <memory>

class TModule;
class TModuleMemory;

// A time the module's calendar cannot hold.
class ECalendarError : public Exception
{
public:
    using Exception::Exception;
};

class TSolarCalendarCycle
{
public:
    // The 5th or the 21st of a month.
    QDate Date;
    // Local time, summer time included.
    QTime Sunrise;
    QTime Sunset;
};

class TSolarCalendar
{
public:
    static constexpr int CycleCount = 24;

    // The 24 cycles with the default table.
    TSolarCalendar();

    bool SunriseEnabled = true;
    bool SunsetEnabled = true;

    int GetCount() const { return CycleCount; }
    // Raises for an index outside 0..23.
    TSolarCalendarCycle &GetCycle(int index);
    const TSolarCalendarCycle &GetCycle(int index) const;

    // Both flags on; every cycle gets the day and month of the default table
    // in the current year and the table's two times.
    void SetDefaults();
    // Dates and times of every cycle; the two flags stay.
    void CopyFrom(const TSolarCalendar &other);
    // Sunrise and sunset of the cycle at Index. The module keeps each time as
    // a step of -128 to 127 minutes from the cycle before (the clock changes
    // taken out): times that do not fit raise ECalendarError and leave the
    // calendar as it was.
    void SetTimes(int index, const QTime &sunrise, const QTime &sunset);

    // Sunrise and sunset for any date, stepping between the surrounding cycles
    // as the module does.
    std::unique_ptr<TSolarCalendarCycle> CalculateCycle(bool daylightSaving, const QDateTime &date) const;
    std::unique_ptr<TSolarCalendarCycle> CalculateCycle(bool daylightSaving, const QDate &date) const
    {
        return CalculateCycle(daylightSaving, QDateTime(date, QTime(0, 0), Qt::UTC));
    }

    // From 00:00 on the last Sunday of March up to and including 00:00 on the
    // last Sunday of October.
    static bool IsSummerTime(const QDateTime &dateTime);
    static bool IsSummerTime(const QDate &date) { return IsSummerTime(QDateTime(date, QTime(0, 0), Qt::UTC)); }
    // (hour of B * 60 + minute of B) - (hour of A * 60 + minute of A).
    static int MinutesBetweenTimes(const QTime &a, const QTime &b);

private:
    std::array<TSolarCalendarCycle, CycleCount> m_cycles;
};

class TAlarmTime
{
public:
    QTime Time{0, 0};
    // A byte the second-generation blind modules keep beside each alarm time.
    int Offset = 0;

    void SetTime(int hour, int minute) { Time = QTime(hour, minute, 0); }
    void CopyFrom(const TAlarmTime &other)
    {
        Time = other.Time;
        Offset = other.Offset;
    }
};

class TAlarm
{
public:
    TAlarm() { Reset(); }
    virtual ~TAlarm() = default;
    TAlarm(const TAlarm &other) { CopyFrom(other); }
    TAlarm &operator=(const TAlarm &other)
    {
        CopyFrom(other);
        return *this;
    }

    TAlarmTime WakeUpTime;
    TAlarmTime BedTime;
    bool Enabled = true;
    // A bus-wide alarm that other modules follow, rather than the module's own.
    bool Global = false;

    // Enabled, local, wake-up 07:00 and bed time 22:00, both offsets 0.
    virtual void Reset();
    virtual void CopyFrom(const TAlarm &other);
};

// The solar calendar block: the hour and minute of the last cycle, then the
// 24 signed steps in minutes from each cycle to the next, for sunrise and
// then for sunset. The clock changes are taken out of the steps. The wide
// layout starts the sunset half two bytes later (52 bytes in the narrow
// layout, 54 in the wide one, whose two bytes between the halves stay as
// they are). Each half is a chain of its own: one value, apart from the
// other. A step that does not fit a signed byte raises ECalendarError
// before anything is written.
void EncodeSolarCalendar(TModuleMemory &memory, const TSolarCalendar &calendar, int address, bool wideLayout);
void DecodeSolarCalendar(const TModuleMemory &memory, TSolarCalendar &calendar, int address, bool wideLayout);
// Bytes of the solar calendar block in each layout.
constexpr int SolarCalendarSize(bool wideLayout) { return wideLayout ? 54 : 52; }

// Wake-up hour and minute, then bed-time hour and minute.
void EncodeAlarmTimes(TModuleMemory &memory, const TAlarm &alarm, int address);
void DecodeAlarmTimes(const TModuleMemory &memory, TAlarm &alarm, int address);

// The program flag byte: bit 0/1 alarm 1 enabled/global, bit 2/3 alarm 2
// enabled/global, bit 4 sunrise, bit 5 sunset, bit 6 daylight saving. They
// reach the calendar, the alarms and the clock through the module's
// capabilities and raise the accessors' errors for a module without them.
std::uint8_t EncodeProgramFlags(TModule &module);
void DecodeProgramFlags(TModule &module, std::uint8_t value);
