/*
 * Pins the exact texts and numbers the project's formatters give for durations, bytes, bus
 * addresses, sensor types and analog readings. The analog test drives them through a fake input
 * whose fields it changes between checks, so an expectation there depends on the assignments above
 * it. The default locale is shared by the whole process and is therefore changed inside a scope
 * object that puts it back. Checks outside that scope count on a default locale with a decimal
 * point.
 */
#include "app/project/Formatting.h"

#include "bus/Utils.h"
#include "core/Enums.h"
#include "support/ScopedFlags.h"
#include "support/ExceptionText.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace formatting_test {
namespace {

namespace {

// An analog input as the formatters see it: a linear curve, value =
// (raw + offset) × Factor.
class TFakeAnalogInput : public IAnalogInput
{
public:
    // The fields are public and start as a voltage input with one decimal; a test overwrites those
    // it wants to vary.
    int SensorType = stVoltage;
    QString Unit = QStringLiteral("°C");
    int Decimals = 1;
    int RawOffset = 0;
    double Factor = 0.1;

    int GetSensorType() const override { return SensorType; }
    QString GetUnitCharacter() const override { return Unit; }
    int GetDecimals() const override { return Decimals; }
    int GetRawOffset() const override { return RawOffset; }
    // Uses the offset passed in and never RawOffset, so the tests can tell which one a formatter
    // handed over. Raw 250 with offset -20 gives 230 × 0.1 = 23.
    double RawToValue(int raw, int offset) const override { return (raw + offset) * Factor; }
};

// Runs the body under another default locale.
class TLocaleScope
{
public:
    // The former default is saved in the initialiser, before the body replaces it.
    explicit TLocaleScope(const QLocale &locale) : m_saved(QLocale()) { QLocale::setDefault(locale); }
    ~TLocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace

TEST(Formatting, Durations)
{
    // Leading units that are zero are left out, but those after the first shown unit stay: 3600
    // gives "1h 0m 0s". Hours do not roll over into days: 90061 = 25 × 3600 + 60 + 1 gives "25h 1m
    // 1s".
    const std::pair<int, const char *> cases[] = {
        {3725, "1h 2m 5s"}, {125, "2m 5s"}, {59, "59s"}, {0, "0s"}, {3600, "1h 0m 0s"}, {60, "1m 0s"}, {90061, "25h 1m 1s"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(FormatDuration(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(Formatting, BinaryTextAndAddressLists)
{
    EXPECT_EQ(ByteToBinaryText(0), QStringLiteral("00000000"));
    // The highest bit comes first and the text is padded to eight digits: 129 = 128 + 1.
    EXPECT_EQ(ByteToBinaryText(129), QStringLiteral("10000001"));
    EXPECT_EQ(ByteToBinaryText(0x4C), QStringLiteral("01001100"));

    TBusAddressInfo a, b;
    a.Address = 10;
    b.Address = 0xFE;
    // False selects hexadecimal, in lower case with two digits, so address 10 becomes "0a"; true
    // below gives plain decimals.
    TScopedDecimalAddresses notation(false);
    EXPECT_EQ(AddressesToText({&a, &b}), QStringLiteral("0a,fe"));
    notation.Set(true);
    EXPECT_EQ(AddressesToText({&a, &b}), QStringLiteral("10,254"));
    EXPECT_EQ(AddressesToText({}), QString());
}

TEST(Formatting, SensorTypeStepsAndDecimals)
{
    // The last two rows are type numbers outside the four named ones: they get step 0, two
    // decimals and no unit.
    const struct
    {
        int Type;
        double Step;
        int Decimals;
        const char *Unit;
    } cases[] = {
        {stVoltage, 0.25, 2, "mV"}, {stCurrent, 5, 0, "µA"}, {stResistance, 0.25, 2, "Ohm"},
        {stPeriod, 0.5, 1, "µs"},   {4, 0, 2, ""},            {200, 0, 2, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetSensorTypeStep(c.Type), c.Step) << c.Type;
        EXPECT_EQ(GetSensorTypeDecimals(c.Type), c.Decimals) << c.Type;
        EXPECT_EQ(GetSensorTypeUnit(c.Type), QString::fromUtf8(c.Unit)) << c.Type;
    }
}

TEST(Formatting, MeasurementToStepsRoundsHalfToEvenAndRefusesATypeWithoutStep)
{
    // Ties go to the even neighbour: 2.25 / 0.5 = 4.5 gives 4, while 2.75 / 0.5 = 5.5 gives 6.
    EXPECT_EQ(MeasurementToSteps(stPeriod, 2.25), 4);
    EXPECT_EQ(MeasurementToSteps(stPeriod, 2.75), 6);
    EXPECT_EQ(MeasurementToSteps(stVoltage, 1000), 4000);
    EXPECT_EQ(MeasurementToSteps(stCurrent, 12.5), 2);
    EXPECT_EQ(MeasurementToSteps(stCurrent, 17.5), 4);
    // The same rule holds below zero: -0.375 / 0.25 = -1.5 gives -2.
    EXPECT_EQ(MeasurementToSteps(stVoltage, -0.375), -2);
    // These types have step 0, by which nothing can be divided, so the call must throw.
    for (const int type : {4, 9})
        EXPECT_NE(ExceptionText([&] { MeasurementToSteps(type, 1.0); }), QStringLiteral("<no exception>")) << type;
    // 1e12 / 0.5 is far beyond a 32-bit integer and must be refused, not wrapped.
    EXPECT_THROW(MeasurementToSteps(stPeriod, 1e12), Exception);
}

TEST(Formatting, AnalogValuesUseTheLocalesDecimalSeparator)
{
    TFakeAnalogInput input;
    input.SensorType = stVoltage;
    {
        TLocaleScope french(QLocale(QLocale::French, QLocale::France));
        // The number is a count of steps: 4000 × 0.25 mV = 1000, with the two decimals of a
        // voltage.
        EXPECT_EQ(FormatAnalogMeasurement(input, 4000), QStringLiteral("1000,00 mV"));
        // A scaled value takes its decimals and unit from the input, 215 with one decimal being
        // 21.5, and has no space before the unit.
        EXPECT_EQ(FormatAnalogScaledValue(input, 215), QStringLiteral("21,5°C"));
        EXPECT_EQ(FormatAnalogReadout(input, 250, 0), QStringLiteral("25,0°C"));
    }
    EXPECT_EQ(FormatAnalogMeasurement(input, 4000), QStringLiteral("1000.00 mV"));
    EXPECT_EQ(FormatAnalogMeasurement(input, 123456), QStringLiteral("30864.00 mV")) << "no group separator";

    input.SensorType = stCurrent;
    EXPECT_EQ(FormatAnalogMeasurement(input, 3), QStringLiteral("15 µA"));
    input.SensorType = stPeriod;
    EXPECT_EQ(FormatAnalogMeasurement(input, 3), QStringLiteral("1.5 µs"));

    input.Decimals = 2;
    input.Unit = QStringLiteral("%");
    // Divides by ten to the number of decimals, 1234 / 100; the curve's factor of 0.1 plays no
    // part.
    EXPECT_DOUBLE_EQ(ScaleByPrecision(input, 1234), 12.34);
    EXPECT_EQ(FormatAnalogScaledValue(input, -5), QStringLiteral("-0.05%"));
    input.Decimals = 0;
    EXPECT_EQ(FormatAnalogScaledValue(input, 42), QStringLiteral("42%"));

    // The readout passes the offset it is given to the curve.
    input.Decimals = 1;
    input.RawOffset = -20;
    EXPECT_EQ(FormatAnalogReadout(input, 250, input.GetRawOffset()), QStringLiteral("23.0%"));
    // The input still has its offset of -20, yet 0 is what counts here: 250 × 0.1 = 25.
    EXPECT_EQ(FormatAnalogReadout(input, 250, 0), QStringLiteral("25.0%"));
}

TEST(Formatting, RoundToIncrementKeepsTheValue)
{
    // 1.3 and 2.26 are no multiples of 0.25 and still come back as they are, not as 1.25 and 2.25.
    for (const double value : {0.0, 1.3, 2.26, -7.75, 1234.5})
        EXPECT_DOUBLE_EQ(RoundToIncrement(value, 0.25), value);
}

} // namespace
} // namespace formatting_test
