#include "ProgramModel.h"
#include "support/ExceptionText.h"

#include "bus/Exception.h"
#include "core/ModuleMemory.h"
#include "core/SolarCalendar.h"

#include <gtest/gtest.h>

namespace solar_calendar_test {
namespace {

namespace {

// The default table in the narrow layout: the last cycle's hour and minute,
// then the 24 steps, for sunrise and then for sunset.
constexpr std::array<std::uint8_t, 52> DefaultCalendarBlock{
    0x08, 0x2A, 0xF5, 0xEC, 0xE3, 0xE7, 0xDD, 0xDF, 0xDE, 0xE5, 0xE8, 0xF2, 0xFD,
    0x07, 0x11, 0x15, 0x18, 0x18, 0x18, 0x17, 0x1A, 0x1A, 0x1A, 0x15, 0x0E, 0x02,
    0x10, 0x27, 0x17, 0x1A, 0x1C, 0x15, 0x1B, 0x18, 0x1A, 0x17, 0x17, 0x12, 0x09,
    0xFE, 0xF2, 0xEA, 0xE2, 0xE0, 0xDC, 0xE1, 0xDE, 0xE4, 0xEA, 0xF5, 0x01, 0x0D,
};

// An image of Size bytes, all Fill.
struct TImage : TModuleMemory
{
    explicit TImage(int size, std::uint8_t fill = 0xFF)
    {
        SetSize(size);
        Fill(0, size - 1, fill);
    }
};

std::vector<std::uint8_t> Bytes(const TModuleMemory &memory, int first, int count)
{
    std::vector<std::uint8_t> bytes;
    for (int a = first; a < first + count; ++a)
        bytes.push_back(memory.GetByte(a));
    return bytes;
}

void ExpectSameTimes(const TSolarCalendar &a, const TSolarCalendar &b)
{
    for (int i = 0; i < TSolarCalendar::CycleCount; ++i) {
        EXPECT_EQ(a.GetCycle(i).Sunrise, b.GetCycle(i).Sunrise) << "cycle " << i;
        EXPECT_EQ(a.GetCycle(i).Sunset, b.GetCycle(i).Sunset) << "cycle " << i;
    }
}

} // namespace

TEST(SolarCalendar, DefaultTableEncodesToItsBlockAndBack)
{
    const TSolarCalendar defaults;
    TImage memory(64);
    EncodeSolarCalendar(memory, defaults, 4, false);

    const std::vector<std::uint8_t> expected(DefaultCalendarBlock.begin(), DefaultCalendarBlock.end());
    EXPECT_EQ(Bytes(memory, 4, 52), expected);
    // Around the block nothing changes.
    EXPECT_EQ(memory.GetByte(3), 0xFF);
    EXPECT_EQ(memory.GetByte(56), 0xFF);
    // Sunrise from 21 March to 5 April: 27 minutes less the clock change.
    EXPECT_EQ(memory.GetByte(4 + 2 + 5), 0xDF);
    EXPECT_EQ(memory.GetByte(4 + 26 + 2 + 5), 24);

    TSolarCalendar decoded;
    for (int i = 0; i < TSolarCalendar::CycleCount; ++i)
        decoded.GetCycle(i).Sunrise = decoded.GetCycle(i).Sunset = QTime(3, 3);
    DecodeSolarCalendar(memory, decoded, 4, false);
    ExpectSameTimes(decoded, defaults);
    // Dates are not stored.
    EXPECT_EQ(decoded.GetCycle(7).Date, defaults.GetCycle(7).Date);

    // Decode -> encode of the block gives the same bytes.
    TImage again(64);
    EncodeSolarCalendar(again, decoded, 4, false);
    EXPECT_EQ(Bytes(again, 4, 52), expected);
}

// Each time is stored as a signed byte of minutes from the cycle before,
// the clock changes taken out. A time whose step does not fit is refused,
// by the setter and (but for the closing step) by the encoder, and changes
// nothing.
TEST(SolarCalendar, TimesWhoseStepsDoNotFitAByteAreRefused)
{
    struct Case
    {
        const char *name;
        int cycle;
        QTime sunrise; // invalid: the default stays
        QTime sunset;
        bool fits;
        const char *named; // in the error
    };
    const Case cases[] = {
        {"sunset of 21 June 128 minutes after 5 June", 11, {}, QTime(23, 59), false, "coucher du soleil du 05/06 (21:51)"},
        {"sunset of 21 June 127 minutes after 5 June", 11, {}, QTime(23, 58), true, ""},
        {"sunrise of 21 March 69 minutes after 5 April, less the clock change", 5, QTime(8, 20), {}, false,
         "lever du soleil du 21/03 (08:20)"},
        {"sunrise of 21 March 68 minutes after 5 April", 5, QTime(8, 19), {}, true, ""},
        {"sunset of 21 December 129 minutes before 5 January", 23, {}, QTime(14, 43), false, "du 05/01 (16:52)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TSolarCalendar defaults;
        TSolarCalendar calendar;
        const QTime sunrise = c.sunrise.isValid() ? c.sunrise : defaults.GetCycle(c.cycle).Sunrise;
        const QTime sunset = c.sunset.isValid() ? c.sunset : defaults.GetCycle(c.cycle).Sunset;

        const QString error = ExceptionText([&] { calendar.SetTimes(c.cycle, sunrise, sunset); });
        TImage memory(52, 0x5A);
        if (!c.fits) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.named))) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("-128 à 127"))) << error.toStdString();
            ExpectSameTimes(calendar, defaults);
            // Set behind the setter's back, the encoder refuses it before
            // writing anything. The closing step (21 December to 5 January)
            // is the exception: a table decoded from a block whose chain does
            // not close has such a step, and it must write back. The encoder
            // wraps it and picks the anchor so the table reads back cycle
            // for cycle.
            calendar.GetCycle(c.cycle).Sunrise = sunrise;
            calendar.GetCycle(c.cycle).Sunset = sunset;
            if (c.cycle == TSolarCalendar::CycleCount - 1) {
                EncodeSolarCalendar(memory, calendar, 0, false);
                TSolarCalendar decoded;
                DecodeSolarCalendar(memory, decoded, 0, false);
                ExpectSameTimes(decoded, calendar);
                continue;
            }
            EXPECT_THROW(EncodeSolarCalendar(memory, calendar, 0, false), ECalendarError);
            EXPECT_EQ(Bytes(memory, 0, 52), std::vector<std::uint8_t>(52, 0x5A));
            continue;
        }
        EXPECT_EQ(error, QStringLiteral("<no exception>"));
        EXPECT_EQ(calendar.GetCycle(c.cycle).Sunrise, sunrise);
        EXPECT_EQ(calendar.GetCycle(c.cycle).Sunset, sunset);
        EncodeSolarCalendar(memory, calendar, 0, false);
        TSolarCalendar decoded;
        DecodeSolarCalendar(memory, decoded, 0, false);
        ExpectSameTimes(decoded, calendar);
    }
}

TEST(SolarCalendar, WideLayoutMovesTheSunsetHalf)
{
    const TSolarCalendar defaults;
    TImage memory(64);
    memory.SetByte(26, 0x5A);
    memory.SetByte(27, 0xA5);
    EncodeSolarCalendar(memory, defaults, 0, true);

    std::vector<std::uint8_t> expected(DefaultCalendarBlock.begin(), DefaultCalendarBlock.begin() + 26);
    expected.push_back(0x5A);
    expected.push_back(0xA5);
    expected.insert(expected.end(), DefaultCalendarBlock.begin() + 26, DefaultCalendarBlock.end());
    EXPECT_EQ(Bytes(memory, 0, SolarCalendarSize(true)), expected);

    TSolarCalendar decoded;
    decoded.GetCycle(0).Sunset = QTime(1, 1);
    DecodeSolarCalendar(memory, decoded, 0, true);
    ExpectSameTimes(decoded, defaults);
}

TEST(SolarCalendar, StepsOfAnyTableCloseTheChain)
{
    TSolarCalendar calendar;
    for (int i = 0; i < TSolarCalendar::CycleCount; ++i) {
        calendar.GetCycle(i).Sunrise = QTime(6, (i * 13) % 60);
        calendar.GetCycle(i).Sunset = QTime(18, (i * 29) % 60);
    }
    TImage memory(52);
    EncodeSolarCalendar(memory, calendar, 0, false);
    int sunriseSum = 0;
    for (int i = 0; i < 24; ++i)
        sunriseSum += static_cast<std::int8_t>(memory.GetByte(2 + i));
    EXPECT_EQ(sunriseSum, 0);

    TSolarCalendar decoded;
    DecodeSolarCalendar(memory, decoded, 0, false);
    ExpectSameTimes(decoded, calendar);
}

TEST(SolarCalendar, StepsAcrossMidnightTakeTheShortWayRound)
{
    // Sunsets around midnight: the steps between them cross it both ways.
    TSolarCalendar calendar;
    for (int i = 0; i < TSolarCalendar::CycleCount; ++i)
        calendar.GetCycle(i).Sunset = i % 2 ? QTime(0, 10) : QTime(23, 50);
    calendar.GetCycle(6).Sunset = QTime(0, 40); // with the spring clock change
    calendar.GetCycle(20).Sunset = QTime(23, 20);
    TImage memory(52);
    EncodeSolarCalendar(memory, calendar, 0, false);
    EXPECT_EQ(static_cast<std::int8_t>(memory.GetByte(26 + 2)), 20);  // 23:50 -> 00:10
    EXPECT_EQ(static_cast<std::int8_t>(memory.GetByte(26 + 3)), -20); // 00:10 -> 23:50

    TSolarCalendar decoded;
    DecodeSolarCalendar(memory, decoded, 0, false);
    ExpectSameTimes(decoded, calendar);
    TImage again(52);
    EncodeSolarCalendar(again, decoded, 0, false);
    EXPECT_EQ(Bytes(again, 0, 52), Bytes(memory, 0, 52));
}

TEST(SolarCalendar, ABlockWhoseChainDoesNotCloseReadsBackTheSame)
{
    // Every step +100 minutes: the chain ends far from where it started, and
    // the step back to cycle 0 does not fit its byte.
    TImage memory(52, 100);
    memory.SetByte(0, 6);
    memory.SetByte(1, 0);
    memory.SetByte(26, 18);
    memory.SetByte(27, 0);
    TSolarCalendar decoded;
    DecodeSolarCalendar(memory, decoded, 0, false);
    TImage encoded(52);
    EncodeSolarCalendar(encoded, decoded, 0, false);
    TSolarCalendar again;
    DecodeSolarCalendar(encoded, again, 0, false);
    ExpectSameTimes(again, decoded);
    TImage reencoded(52);
    EncodeSolarCalendar(reencoded, again, 0, false);
    EXPECT_EQ(Bytes(reencoded, 0, 52), Bytes(encoded, 0, 52));
}

TEST(SolarCalendar, OutOfRangeAnchorReadsAsZero)
{
    TImage memory(52, 0x00);
    memory.SetByte(0, 24); // hour
    memory.SetByte(1, 30);
    memory.SetByte(26, 12);
    memory.SetByte(27, 60); // minute
    TSolarCalendar decoded;
    DecodeSolarCalendar(memory, decoded, 0, false);
    // All steps are 0 apart from the clock changes of cycles 6 and 20.
    EXPECT_EQ(decoded.GetCycle(23).Sunrise, QTime(0, 30));
    EXPECT_EQ(decoded.GetCycle(23).Sunset, QTime(12, 0));
    EXPECT_EQ(decoded.GetCycle(6).Sunrise, QTime(1, 30));
    EXPECT_EQ(decoded.GetCycle(20).Sunset, QTime(12, 0));
}

TEST(SolarCalendar, CalculateCycleSteps16TimesPerHalfMonth)
{
    const TSolarCalendar calendar;
    struct Case
    {
        QDate date;
        bool daylightSaving;
        QTime sunrise;
        QTime sunset;
    };
    const Case cases[] = {
        // 8 steps after 5 January: -5.5 truncates to -5, 11.5 to 11.
        {QDate(2025, 1, 13), false, QTime(8, 39), QTime(17, 3)},
        {QDate(2025, 1, 13), true, QTime(8, 39), QTime(17, 3)},
        // Across the new year: 4 and 12 steps after 21 December.
        {QDate(2025, 12, 25), true, QTime(8, 42), QTime(16, 42)},
        {QDate(2026, 1, 1), true, QTime(8, 43), QTime(16, 48)},
        {QDate(2026, 1, 4), false, QTime(8, 43), QTime(16, 51)},
        // 12 steps after 21 March, in summer time (from 30 March 2025).
        {QDate(2025, 4, 1), true, QTime(7, 20), QTime(20, 15)},
        {QDate(2025, 4, 1), false, QTime(7, 4), QTime(20, 0)},
        // Before the clock change the times stay in winter time.
        {QDate(2025, 3, 29), true, QTime(6, 28), QTime(19, 9)},
        // 8 steps after 21 October, in winter time (from 26 October 2025).
        {QDate(2025, 10, 29), true, QTime(7, 28), QTime(17, 25)},
        {QDate(2025, 10, 25), true, QTime(8, 21), QTime(18, 32)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + (c.daylightSaving ? " dst" : ""));
        const auto cycle = calendar.CalculateCycle(c.daylightSaving, c.date);
        EXPECT_EQ(cycle->Date, c.date);
        EXPECT_EQ(cycle->Sunrise, c.sunrise);
        EXPECT_EQ(cycle->Sunset, c.sunset);
    }
}

TEST(SolarCalendar, CalculateCycleOnACycleDateGivesTheCycle)
{
    const TSolarCalendar calendar;
    for (bool daylightSaving : {false, true}) {
        for (int i = 0; i < TSolarCalendar::CycleCount; ++i) {
            const TSolarCalendarCycle &own = calendar.GetCycle(i);
            const auto cycle = calendar.CalculateCycle(daylightSaving, own.Date);
            EXPECT_EQ(cycle->Sunrise, own.Sunrise) << "cycle " << i;
            EXPECT_EQ(cycle->Sunset, own.Sunset) << "cycle " << i;
        }
    }
}

TEST(SolarCalendar, SummerTimeRunsFromSundayToSundayAtMidnight)
{
    struct Case
    {
        QDateTime when;
        bool summer;
    };
    const Case cases[] = {
        {QDateTime(QDate(2025, 3, 29), QTime(23, 59), Qt::UTC), false},
        {QDateTime(QDate(2025, 3, 30), QTime(0, 0), Qt::UTC), true},
        {QDateTime(QDate(2025, 7, 1), QTime(12, 0), Qt::UTC), true},
        {QDateTime(QDate(2025, 10, 26), QTime(0, 0), Qt::UTC), true},
        {QDateTime(QDate(2025, 10, 26), QTime(12, 0), Qt::UTC), false},
        {QDateTime(QDate(2024, 10, 27), QTime(0, 0), Qt::UTC), true},
        {QDateTime(QDate(2024, 10, 28), QTime(0, 0), Qt::UTC), false},
        {QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSolarCalendar::IsSummerTime(c.when), c.summer) << c.when.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(TSolarCalendar::MinutesBetweenTimes(QTime(8, 44), QTime(8, 33)), -11);
}

TEST(SolarCalendar, CopyFromKeepsTheFlags)
{
    TSolarCalendar source;
    source.GetCycle(3).Sunrise = QTime(4, 4);
    source.SunriseEnabled = false;
    TSolarCalendar dest;
    dest.SunsetEnabled = false;
    dest.CopyFrom(source);
    EXPECT_EQ(dest.GetCycle(3).Sunrise, QTime(4, 4));
    EXPECT_TRUE(dest.SunriseEnabled);
    EXPECT_FALSE(dest.SunsetEnabled);
    EXPECT_THROW(dest.GetCycle(24), Exception);
}

TEST(AlarmClocks, TimesCodecAndCopies)
{
    TAlarm alarm;
    EXPECT_TRUE(alarm.Enabled);
    EXPECT_FALSE(alarm.Global);
    TImage memory(8);
    EncodeAlarmTimes(memory, alarm, 2);
    EXPECT_EQ(Bytes(memory, 0, 8), std::vector<std::uint8_t>({0xFF, 0xFF, 7, 0, 22, 0, 0xFF, 0xFF}));

    memory.SetByte(2, 6);
    memory.SetByte(3, 45);
    memory.SetByte(4, 24);
    memory.SetByte(5, 15);
    TAlarm decoded;
    decoded.Enabled = false;
    decoded.WakeUpTime.Offset = 9;
    DecodeAlarmTimes(memory, decoded, 2);
    EXPECT_EQ(decoded.WakeUpTime.Time, QTime(6, 45));
    EXPECT_EQ(decoded.BedTime.Time, QTime(0, 15));
    // Neither the flags nor the offsets are part of the block.
    EXPECT_FALSE(decoded.Enabled);
    EXPECT_EQ(decoded.WakeUpTime.Offset, 9);

    TAlarm copy;
    copy.CopyFrom(decoded);
    EXPECT_FALSE(copy.Enabled);
    EXPECT_EQ(copy.WakeUpTime.Offset, 9);
    EXPECT_EQ(copy.BedTime.Time, QTime(0, 15));
    copy.Reset();
    EXPECT_TRUE(copy.Enabled);
    EXPECT_EQ(copy.WakeUpTime.Offset, 0);
    EXPECT_EQ(copy.WakeUpTime.Time, QTime(7, 0));
}

TEST(ProgramFlags, BitsOfTheFlagByte)
{
    struct Case
    {
        std::uint8_t value;
        bool a1Enabled, a1Global, a2Enabled, a2Global, sunrise, sunset, daylightSaving;
    };
    const Case cases[] = {
        {0x35, true, false, true, false, true, true, false},
        {0x00, false, false, false, false, false, false, false},
        {0x7F, true, true, true, true, true, true, true},
        {0x4A, false, true, false, true, false, false, true},
    };
    for (const Case &c : cases) {
        TTestProgramModule module;
        DecodeProgramFlags(module, c.value);
        TProgramCollection &programs = module.GetPrograms();
        EXPECT_EQ(programs.Alarm1().Enabled, c.a1Enabled);
        EXPECT_EQ(programs.Alarm1().Global, c.a1Global);
        EXPECT_EQ(programs.Alarm2().Enabled, c.a2Enabled);
        EXPECT_EQ(programs.Alarm2().Global, c.a2Global);
        EXPECT_EQ(programs.Calendar().SunriseEnabled, c.sunrise);
        EXPECT_EQ(programs.Calendar().SunsetEnabled, c.sunset);
        EXPECT_EQ(module.GetTime().DaylightSaving, c.daylightSaving);
        EXPECT_EQ(EncodeProgramFlags(module), c.value);
    }

    // Bit 7 is never set; the blind module reaches its own alarms and calendar.
    TTestBlindModule blinds;
    DecodeProgramFlags(blinds, 0xFF);
    EXPECT_EQ(EncodeProgramFlags(blinds), 0x7F);
    EXPECT_TRUE(blinds.GetAlarm2().Global);

    TTestModule relay;
    EXPECT_THROW(EncodeProgramFlags(relay), Exception);
    EXPECT_THROW(DecodeProgramFlags(relay, 0), Exception);
}

} // namespace
} // namespace solar_calendar_test
