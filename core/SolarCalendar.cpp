#include "core/SolarCalendar.h"

#include "bus/Exception.h"
#include "core/Capabilities.h"
#include "core/ModuleInterfaces.h"
#include "core/ModuleMemory.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace {

struct TDefaultCycle
{
    int Month;
    int Day;
    int SunriseHour;
    int SunriseMinute;
    int SunsetHour;
    int SunsetMinute;
};

// Cycles 6 to 19 are in summer time.
constexpr std::array<TDefaultCycle, TSolarCalendar::CycleCount> DefaultCycles{{
    {1, 5, 8, 44, 16, 52},   {1, 21, 8, 33, 17, 15},  {2, 5, 8, 13, 17, 41},   {2, 21, 7, 44, 18, 9},
    {3, 5, 7, 19, 18, 30},   {3, 21, 6, 44, 18, 57},  {4, 5, 7, 11, 20, 21},   {4, 21, 6, 37, 20, 47},
    {5, 5, 6, 10, 21, 10},   {5, 21, 5, 46, 21, 33},  {6, 5, 5, 32, 21, 51},   {6, 21, 5, 29, 22, 0},
    {7, 5, 5, 36, 21, 58},   {7, 21, 5, 53, 21, 44},  {8, 5, 6, 14, 21, 22},   {8, 21, 6, 38, 20, 52},
    {9, 5, 7, 2, 20, 20},    {9, 21, 7, 26, 19, 44},  {10, 5, 7, 49, 19, 13},  {10, 21, 8, 15, 18, 39},
    {11, 5, 7, 41, 17, 11},  {11, 21, 8, 7, 16, 49},  {12, 5, 8, 28, 16, 38},  {12, 21, 8, 42, 16, 39},
}};

// The memory format keeps the steps free of the clock changes: the step that
// crosses into summer time (cycle 5 to 6) and the one that leaves it (19 to
// 20) carry an hour less and more.
constexpr int SpringStep = 5;
constexpr int AutumnStep = 19;

QDate LastSunday(int year, int month)
{
    QDate date(year, month, QDate(year, month, 1).daysInMonth());
    return date.addDays(-(date.dayOfWeek() % 7));
}

QTime AddMinutes(const QTime &time, int minutes)
{
    return time.addSecs(minutes * 60);
}

// The cycle's date moved into another year (29 February does not occur).
QDate InYear(const QDate &date, int year)
{
    return QDate(year, date.month(), date.day());
}

// A time of day from stored hour and minute; out-of-range parts read as 0.
QTime StoredTime(int hour, int minute)
{
    return QTime(hour > 23 ? 0 : hour, minute > 59 ? 0 : minute, 0);
}

// Step from A to B to the nearest minute (halves to even).
// The step from A to B the short way round the clock: decoding adds the steps
// modulo a day, so a step across midnight is a small one, not almost a day.
int StepMinutes(const QTime &a, const QTime &b)
{
    constexpr int day = 24 * 60;
    const int minutes = static_cast<int>(std::nearbyint(a.secsTo(b) / 60.0));
    return ((minutes + day / 2) % day + day) % day - day / 2;
}

std::uint8_t SignedByte(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

int FromSignedByte(std::uint8_t value)
{
    return static_cast<std::int8_t>(value);
}

struct TCalendarHalf
{
    QTime TSolarCalendarCycle::*Time;
    int Offset; // from the block's start; the sunset half depends on the layout
    const char *Name;
};

std::array<TCalendarHalf, 2> CalendarHalves(bool wideLayout = false)
{
    return {{{&TSolarCalendarCycle::Sunrise, 0, QT_TRANSLATE_NOOP("TSolarCalendar", "lever du soleil")},
             {&TSolarCalendarCycle::Sunset, wideLayout ? 28 : 26,
              QT_TRANSLATE_NOOP("TSolarCalendar", "coucher du soleil")}}};
}

// The steps as stored for one half: from each cycle to the next (23 to 0),
// without the clock changes. Raises when one does not fit a signed byte,
// which would wrap and read back as another time. With ClosingMayWrap the
// closing step (23 to 0) is stored wrapped instead: decoding recomputes the
// last cycle from the chain, so a table decoded from a damaged block, whose
// chain does not close within a byte, still reads back cycle for cycle when
// the anchor is chosen from the wrapped step (see EncodeSolarCalendar).
std::array<int, TSolarCalendar::CycleCount> StoredSteps(const TSolarCalendar &calendar, const TCalendarHalf &half,
                                                        bool closingMayWrap = false)
{
    constexpr int last = TSolarCalendar::CycleCount - 1;
    std::array<int, TSolarCalendar::CycleCount> steps{};
    for (int i = 0; i <= last; ++i) {
        const int j = i == last ? 0 : i + 1;
        int step = StepMinutes(calendar.GetCycle(i).*half.Time, calendar.GetCycle(j).*half.Time);
        if (i == SpringStep)
            step -= 60;
        else if (i == AutumnStep)
            step += 60;
        if (closingMayWrap && i == last)
            step = FromSignedByte(SignedByte(step));
        if (step < std::numeric_limits<std::int8_t>::min() || step > std::numeric_limits<std::int8_t>::max())
            throw ECalendarError(
                QCoreApplication::translate("TSolarCalendar",
                                            "Le %1 du %2 (%3) et celui du %4 (%5) sont trop éloignés : le module "
                                            "n'enregistre que des écarts de -128 à 127 minutes d'une date à la "
                                            "suivante.")
                    .arg(QCoreApplication::translate("TSolarCalendar", half.Name),
                         calendar.GetCycle(i).Date.toString(QStringLiteral("dd/MM")),
                         (calendar.GetCycle(i).*half.Time).toString(QStringLiteral("HH:mm")),
                         calendar.GetCycle(j).Date.toString(QStringLiteral("dd/MM")),
                         (calendar.GetCycle(j).*half.Time).toString(QStringLiteral("HH:mm"))));
        steps[static_cast<std::size_t>(i)] = step;
    }
    return steps;
}

} // namespace

// TSolarCalendar

TSolarCalendar::TSolarCalendar()
{
    SetDefaults();
}

TSolarCalendarCycle &TSolarCalendar::GetCycle(int index)
{
    if (index < 0 || index >= CycleCount)
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_cycles[static_cast<std::size_t>(index)];
}

const TSolarCalendarCycle &TSolarCalendar::GetCycle(int index) const
{
    return const_cast<TSolarCalendar *>(this)->GetCycle(index);
}

void TSolarCalendar::SetDefaults()
{
    SunriseEnabled = true;
    SunsetEnabled = true;
    const int year = QDate::currentDate().year();
    for (int i = 0; i < CycleCount; ++i) {
        const TDefaultCycle &row = DefaultCycles[static_cast<std::size_t>(i)];
        TSolarCalendarCycle &cycle = m_cycles[static_cast<std::size_t>(i)];
        cycle.Date = QDate(year, row.Month, row.Day);
        cycle.Sunrise = QTime(row.SunriseHour, row.SunriseMinute);
        cycle.Sunset = QTime(row.SunsetHour, row.SunsetMinute);
    }
}

void TSolarCalendar::CopyFrom(const TSolarCalendar &other)
{
    if (&other == this)
        return;
    m_cycles = other.m_cycles;
}

void TSolarCalendar::SetTimes(int index, const QTime &sunrise, const QTime &sunset)
{
    TSolarCalendar changed;
    changed.CopyFrom(*this);
    changed.GetCycle(index).Sunrise = sunrise;
    changed.GetCycle(index).Sunset = sunset;
    for (const TCalendarHalf &half : CalendarHalves())
        StoredSteps(changed, half);
    m_cycles = changed.m_cycles;
}

bool TSolarCalendar::IsSummerTime(const QDateTime &dateTime)
{
    const int year = dateTime.date().year();
    const QDateTime start(LastSunday(year, 3), QTime(0, 0), dateTime.timeSpec());
    const QDateTime end(LastSunday(year, 10), QTime(0, 0), dateTime.timeSpec());
    return start <= dateTime && dateTime <= end;
}

int TSolarCalendar::MinutesBetweenTimes(const QTime &a, const QTime &b)
{
    return (b.hour() * 60 + b.minute()) - (a.hour() * 60 + a.minute());
}

std::unique_ptr<TSolarCalendarCycle> TSolarCalendar::CalculateCycle(bool daylightSaving, const QDateTime &dateTime) const
{
    const QDate date = dateTime.date();
    auto result = std::make_unique<TSolarCalendarCycle>();
    result->Date = date;

    TSolarCalendarCycle previous;
    TSolarCalendarCycle next;
    if ((date.month() == 12 && date.day() > 20) || (date.month() == 1 && date.day() < 5)) {
        previous = m_cycles[CycleCount - 1];
        previous.Date = InYear(previous.Date, date.year() - 1);
        next = m_cycles[0];
    } else {
        // The wrap above covers every date after the last cycle, so some cycle
        // lies after the date.
        int found = 1;
        while (found < CycleCount - 1 && InYear(m_cycles[static_cast<std::size_t>(found)].Date, date.year()) <= date)
            ++found;
        previous = m_cycles[static_cast<std::size_t>(found - 1)];
        next = m_cycles[static_cast<std::size_t>(found)];
        previous.Date = InYear(previous.Date, date.year());
        next.Date = InYear(next.Date, date.year());
    }

    // Half a month is 16 steps, whatever the month's length.
    int steps = 0;
    for (int day = previous.Date.day(); day != date.day(); day = day >= 32 ? 1 : day + 1)
        ++steps;

    QTime previousSunrise = previous.Sunrise;
    QTime previousSunset = previous.Sunset;
    QTime nextSunrise = next.Sunrise;
    QTime nextSunset = next.Sunset;
    if (daylightSaving) {
        const bool previousSummer = IsSummerTime(previous.Date);
        const bool nextSummer = IsSummerTime(next.Date);
        if (previousSummer && !nextSummer) {
            previousSunrise = AddMinutes(previousSunrise, -60);
            previousSunset = AddMinutes(previousSunset, -60);
        } else if (!previousSummer && nextSummer) {
            nextSunrise = AddMinutes(nextSunrise, -60);
            nextSunset = AddMinutes(nextSunset, -60);
        }
    }
    const int e = MinutesBetweenTimes(previousSunrise, nextSunrise);
    const int f = MinutesBetweenTimes(previousSunset, nextSunset);
    // Integer division truncates towards zero, as the module does.
    result->Sunrise = AddMinutes(previous.Sunrise, steps * e / 16);
    result->Sunset = AddMinutes(previous.Sunset, steps * f / 16);

    if (daylightSaving) {
        const QDate spring(date.year(), 3, 21);
        const QDate springEnd(date.year(), 4, 5);
        const QDate autumn(date.year(), 10, 21);
        const QDate autumnEnd(date.year(), 11, 5);
        const bool summer = IsSummerTime(dateTime);
        int shift = 0;
        if (summer && date > spring && date < springEnd)
            shift = 60;
        else if (!summer && date > autumn && date < autumnEnd)
            shift = -60;
        result->Sunrise = AddMinutes(result->Sunrise, shift);
        result->Sunset = AddMinutes(result->Sunset, shift);
    }
    return result;
}

// TAlarm

void TAlarm::Reset()
{
    Enabled = true;
    Global = false;
    WakeUpTime.SetTime(7, 0);
    WakeUpTime.Offset = 0;
    BedTime.SetTime(22, 0);
    BedTime.Offset = 0;
}

void TAlarm::CopyFrom(const TAlarm &other)
{
    if (&other == this)
        return;
    Enabled = other.Enabled;
    Global = other.Global;
    WakeUpTime.CopyFrom(other.WakeUpTime);
    BedTime.CopyFrom(other.BedTime);
}

// Codecs

void EncodeSolarCalendar(TModuleMemory &memory, const TSolarCalendar &calendar, int address, bool wideLayout)
{
    constexpr int last = TSolarCalendar::CycleCount - 1;
    const auto halves = CalendarHalves(wideLayout);
    // Every step is checked before the first byte is written.
    std::array<std::array<int, TSolarCalendar::CycleCount>, 2> steps;
    for (std::size_t h = 0; h < halves.size(); ++h)
        steps[h] = StoredSteps(calendar, halves[h], true);
    for (std::size_t h = 0; h < halves.size(); ++h) {
        const int start = address + halves[h].Offset;
        // Each time is the one before plus its step: each half (the
        // sunrises, the sunsets) is one field.
        memory.LinkField(start, start + 2 + last);
        // The anchor is the time from which the stored closing step reaches
        // cycle 0: the last cycle's time whenever that step fits its byte.
        const QTime &first = calendar.GetCycle(0).*halves[h].Time;
        const QTime anchor = AddMinutes(first, -steps[h][static_cast<std::size_t>(last)]);
        memory.SetByte(start, static_cast<std::uint8_t>(anchor.hour()));
        memory.SetByte(start + 1, static_cast<std::uint8_t>(anchor.minute()));
        for (int i = 0; i <= last; ++i)
            memory.SetByte(start + 2 + i, SignedByte(steps[h][static_cast<std::size_t>(i)]));
    }
}

void DecodeSolarCalendar(const TModuleMemory &memory, TSolarCalendar &calendar, int address, bool wideLayout)
{
    constexpr int last = TSolarCalendar::CycleCount - 1;
    const auto halves = CalendarHalves(wideLayout);
    for (const TCalendarHalf &half : halves) {
        const int start = address + half.Offset;
        // Each time is the one before plus its step: each half is one value,
        // read apart from the other.
        memory.DeclareValue(start, 2 + last + 1);
        calendar.GetCycle(last).*half.Time = StoredTime(memory.GetByte(start), memory.GetByte(start + 1));
        for (int i = 0; i <= last; ++i) {
            const int before = i == 0 ? last : i - 1;
            int step = FromSignedByte(memory.GetByte(start + 2 + before));
            if (i == SpringStep + 1)
                step += 60;
            else if (i == AutumnStep + 1)
                step -= 60;
            calendar.GetCycle(i).*half.Time = AddMinutes(calendar.GetCycle(before).*half.Time, step);
        }
    }
}

void EncodeAlarmTimes(TModuleMemory &memory, const TAlarm &alarm, int address)
{
    memory.SetByte(address, static_cast<std::uint8_t>(alarm.WakeUpTime.Time.hour()));
    memory.SetByte(address + 1, static_cast<std::uint8_t>(alarm.WakeUpTime.Time.minute()));
    memory.SetByte(address + 2, static_cast<std::uint8_t>(alarm.BedTime.Time.hour()));
    memory.SetByte(address + 3, static_cast<std::uint8_t>(alarm.BedTime.Time.minute()));
    memory.LinkField(address, address + 1);
    memory.LinkField(address + 2, address + 3);
}

void DecodeAlarmTimes(const TModuleMemory &memory, TAlarm &alarm, int address)
{
    memory.DeclareValue(address, 2);
    memory.DeclareValue(address + 2, 2);
    alarm.WakeUpTime.Time = StoredTime(memory.GetByte(address), memory.GetByte(address + 1));
    alarm.BedTime.Time = StoredTime(memory.GetByte(address + 2), memory.GetByte(address + 3));
}

namespace {

// The flags of the program flag byte, bit 0 first.
struct TProgramFlagBit
{
    bool &(*Flag)(TModule &module);
};

constexpr std::array<TProgramFlagBit, 7> ProgramFlagBits{{
    {[](TModule &m) -> bool & { return GetAlarm1FromInterface(m).Enabled; }},
    {[](TModule &m) -> bool & { return GetAlarm1FromInterface(m).Global; }},
    {[](TModule &m) -> bool & { return GetAlarm2FromInterface(m).Enabled; }},
    {[](TModule &m) -> bool & { return GetAlarm2FromInterface(m).Global; }},
    {[](TModule &m) -> bool & { return GetSolarCalendarFromInterface(m).SunriseEnabled; }},
    {[](TModule &m) -> bool & { return GetSolarCalendarFromInterface(m).SunsetEnabled; }},
    {[](TModule &m) -> bool & { return GetTimeFromInterface(m).GetTime().DaylightSaving; }},
}};

} // namespace

std::uint8_t EncodeProgramFlags(TModule &module)
{
    std::uint8_t value = 0;
    for (std::size_t bit = 0; bit < ProgramFlagBits.size(); ++bit)
        if (ProgramFlagBits[bit].Flag(module))
            value = static_cast<std::uint8_t>(value | (1u << bit));
    return value;
}

void DecodeProgramFlags(TModule &module, std::uint8_t value)
{
    for (std::size_t bit = 0; bit < ProgramFlagBits.size(); ++bit)
        ProgramFlagBits[bit].Flag(module) = (value >> bit) & 1;
}
