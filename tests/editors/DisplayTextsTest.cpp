// The display-text tables of the editors and the value formatters, under a
// French locale (decimal comma) as the program shows them.

#include "editors/DisplayTexts.h"

#include "core/Enums.h"
#include "core/ModuleInterfaces.h"
#include "core/PowerSettings.h"
#include "models/MeteoAlarmCondition.h"
#include "support/QStringPrinter.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <gtest/gtest.h>
#include <limits>

namespace display_texts_test {
namespace {

namespace {

// The French locale for the lifetime of the object.
class TFrenchLocale
{
public:
    // QLocale() without arguments is the current default, and members are initialised before the
    // constructor body runs, so m_previous holds the old locale by the time the French one is set.
    // Reading it inside the body after setDefault would save French and lose the locale to go back
    // to.
    TFrenchLocale() : m_previous(QLocale()) { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }
    ~TFrenchLocale() { QLocale::setDefault(m_previous); }
    // Each object undoes its own change once. A copy would restore the default locale a second
    // time when it dies, possibly in the middle of a test that still needs French.
    TFrenchLocale(const TFrenchLocale &) = delete;
    TFrenchLocale &operator=(const TFrenchLocale &) = delete;

private:
    QLocale m_previous;
};

// GoogleTest builds a new fixture for each TEST_F, so the locale is French before the body starts
// and goes back afterwards, also when an ASSERT leaves the body early. The plain TEST cases of the
// DisplayTexts suite below do not use this fixture and run under whatever default locale the
// process has.
class DisplayTextsTest : public ::testing::Test
{
protected:
    TFrenchLocale french;
};

// Power and Energy are left as TPowerSettings initialises them, so a test that formats either one
// sets it afterwards. With the default of 0 pulses there is no value per pulse.
TPowerSettings Settings(TEnergyCounterUnit unit, int pulses = 0, TEnergyCounterFactor factor = ef1_00)
{
    TPowerSettings settings;
    settings.UnitType = unit;
    settings.Pulses = pulses;
    settings.Factor = factor;
    return settings;
}

// An auto-send capability with its flags, interval and minimum sleep times.
class TAutoSend : public IAutoSendInterval
{
public:
    TAutoSend(int flags, int code, int fixedMinimum = 0, int settableMinimum = 0)
        : m_flags(flags), m_code(code), m_fixed(fixedMinimum), m_settable(settableMinimum)
    {
    }
    // The flags are a bit mask. The tests below use bit 2 for a fixed minimum sleep time, bit 3
    // for a settable one and bit 4 for change thresholds.
    int GetAutoSendFlags() const override { return m_flags; }
    int GetAutoSendInterval() const override { return m_code; }
    void SetAutoSendInterval(int value) override { m_code = value; }
    // Kind 2 gives the fixed minimum and kind 3 the settable one, the same numbers as the flag
    // bits 2 and 3. Another kind gives -1, so a formatter asking for the wrong parameter would
    // show up as a wrong number in the text.
    int GetAutoSendParameter(int kind) const override { return kind == 2 ? m_fixed : kind == 3 ? m_settable : -1; }
    // Writes are dropped, so the two sleep times stay as constructed and the table of cases can
    // rely on them.
    void SetAutoSendParameter(int, int) override {}

private:
    int m_flags, m_code, m_fixed, m_settable;
};

} // namespace

// ---------------------------------------------------------------------------
// Numbers

TEST_F(DisplayTextsTest, ValueTextsWithTheDecimalCommaRoundedHalfToEven)
{
    struct Case
    {
        const char *What;
        // The formatter runs while the array is being built, not in the loop. The locale therefore
        // has to be French already at that point, which the fixture sees to.
        QString Text;
        QString Expected;
    };
    // The negative power checks the sign: -0.5 is expected as "<0,50 W", with the magnitude behind
    // a "<" in place of a minus.
    TPowerSettings kwh = Settings(cuKilowattHour);
    kwh.Power = -0.5;
    kwh.Energy = 12.5;
    // Litres move down their scale by tens: 0.05 becomes 0.5 and then 5, two steps down, hence "5
    // cl".
    TPowerSettings litres = Settings(cuLiter);
    litres.Power = 12.5;
    litres.Energy = 0.05;
    TPowerSettings cubic = Settings(cuCubicMeter);
    // 0.125 is exact in binary, so it is a true tie between 0.12 and 0.13, and half to even gives
    // 0.12.
    cubic.Power = 0.125;
    // 3 is one past the three known units. An energy value then falls back to "-", while a power
    // keeps its number and just loses the unit, "0,00".
    TPowerSettings unknown = Settings(static_cast<TEnergyCounterUnit>(3));
    // Values below 1 move to the next smaller unit until the scale ends. For kWh and m³ a step is
    // a factor of 1000: 0.0004 kWh is 0.4 and then 400, so "400,00 mWh". Zero never reaches 1 and
    // ends in the smallest unit. Litres and m³ show at most three significant digits without
    // trailing zeros, so 999.4 stays "999" but 999.6 rounds to a fourth integer digit and becomes
    // "1E3". The tie cases use 1.125, 0.125, 21.25 and 0.25, which a double holds exactly; a value
    // such as 1.005 would not be a real tie.
    const Case cases[] = {
        {"kWh two steps", FormatKWh(0.0004), "400,00 mWh"},
        {"kWh zero takes both steps", FormatKWh(0), "0,00 mWh"},
        {"kWh as it is", FormatKWh(2.5), "2,50 kWh"},
        {"kWh one step", FormatKWh(0.5), "500,00 Wh"},
        {"kWh tie to even", FormatKWh(1.125), "1,12 kWh"},
        {"litres, no trailing zeros", FormatLitres(0.05), "5 cl"},
        {"litres stop after three steps", FormatLitres(0.0001), "0,1 ml"},
        {"litres general", FormatLitres(2.5), "2,5 litres"},
        {"litres, three digits tie to even", FormatLitres(1.125), "1,12 litres"},
        {"litres with an exponent", FormatLitres(1234.5), "1,23E3 litres"},
        {"rounding up to an exponent", FormatLitres(999.6), "1E3 litres"},
        {"three integer digits stay fixed", FormatLitres(999.4), "999 litres"},
        {"cubic metres one step", FormatCubicMetres(0.0125), "12,5 dm³"},
        {"cubic metres two steps", FormatCubicMetres(0.0000004), "0,4 cm³"},
        {"fixed down to 0.00001", FormatCubicMetres(1e-11), "0,00001 cm³"},
        {"a negative exponent below", FormatCubicMetres(1e-12), "1E-6 cm³"},
        {"energy value by unit: litres", FormatEnergyValue(litres, 0.05), "5 cl"},
        {"energy value by unit: m³", FormatEnergyValue(cubic, 3), "3 m³"},
        {"energy value by unit: kWh", FormatEnergyValue(kwh, 3), "3,00 kWh"},
        {"energy value, unknown unit", FormatEnergyValue(unknown, 3), "-"},
        {"energy of the settings", FormatEnergy(kwh), "12,50 kWh"},
        {"energy in litres", FormatEnergy(litres), "5 cl"},
        {"negative power", FormatPower(kwh), "<0,50 W"},
        {"power in litres per hour", FormatPower(litres), "12,50 l/h"},
        {"power in cubic metres, tie to even", FormatPower(cubic), "0,12 m³/h"},
        {"power of an unknown unit", FormatPower(unknown), "0,00"},
        {"temperature", FormatTemperature(21.46), "21,5 °C"},
        {"temperature tie to even", FormatTemperature(21.25), "21,2 °C"},
        {"negative temperature", FormatTemperature(-5.5), "-5,5 °C"},
        {"a rounded zero has no sign", FormatTemperature(-0.04), "0,0 °C"},
        {"wind", FormatWind(12), "12,0 km/h"},
        {"rain tie to even", FormatRain(0.25), "0,2 mm/h"},
        {"light", FormatLight(300), "300 lx"},
    };
    // All cases run even after a failure, and What names the one that failed.
    for (const Case &c : cases)
        EXPECT_EQ(c.Text, c.Expected) << c.What;
}

TEST_F(DisplayTextsTest, ThousandsHaveNoGroupSeparator)
{
    // QLocale groups thousands in French by default, so a formatter that does not switch grouping
    // off would put a separator after the 12 and fail here.
    EXPECT_EQ(FormatKWh(12345.5), QStringLiteral("12345,50 kWh"));
    EXPECT_EQ(FormatTemperature(1234.5), QStringLiteral("1234,5 °C"));
}

TEST_F(DisplayTextsTest, PercentagesRoundHalfToEven)
{
    // 128 / 255 is 50.2 percent, which rounds to 50. The next line goes back from 50 to 128, so
    // this pair survives the round trip.
    EXPECT_EQ(ValueToPercent(128, 0, 255), 50);
    EXPECT_EQ(PercentToValue(50, 0, 255), 128) << "127.5 to the even 128";
    EXPECT_EQ(PercentToValue(25, 0, 2), 0) << "0.5 to the even 0";
    EXPECT_EQ(PercentToValue(75, 0, 2), 2) << "1.5 to the even 2";
    // The range runs from -55 to 63.5, so the lower bound has to be subtracted first: -55 is 0
    // percent and 63.5 is 100 percent. Dividing the value by the upper bound alone would fail for
    // both ends.
    EXPECT_EQ(ValueToPercent(-55, -55, 63.5), 0);
    EXPECT_EQ(ValueToPercent(63.5, -55, 63.5), 100);
    // The result is an int, so the upper bound 63.5 itself cannot come back. The tie goes to 64,
    // half a unit above the range.
    EXPECT_EQ(PercentToValue(100, -55, 63.5), 64) << "63.5 to the even 64";
    EXPECT_EQ(ValueToPercent(5, 3, 3), 0) << "no range: 0, not a division by zero";
    // Results outside the int range are clamped to its ends. Converting such a double to int
    // directly is undefined behaviour in C++, so the clamp has to come before the conversion.
    EXPECT_EQ(ValueToPercent(1e300, 0, 1), std::numeric_limits<int>::max());
    EXPECT_EQ(PercentToValue(-1e300, 0, 1), std::numeric_limits<int>::min());
}

TEST_F(DisplayTextsTest, MeteoLimitsByTheirKind)
{
    struct Case
    {
        TMeteoAlarmType Kind;
        double Value;
        const char *Text;
    };
    // The kind alone decides unit and number of decimals: one decimal for temperature, rain and
    // wind, none for light.
    for (const Case &c : {Case{matTemperature, -5.5, "-5,5 °C"}, Case{matRain, 2.5, "2,5 mm/h"},
                          Case{matLight, 300, "300 lx"}, Case{matWind, 10, "10,0 km/h"}}) {
        // The factory hands over ownership, and the limit is formatted through its base type, so
        // the formatter has to find the kind from the object itself.
        const std::unique_ptr<TMeteoAlarmLimit> limit = CreateMeteoAlarmLimit(c.Kind);
        limit->SetValue(c.Value);
        EXPECT_EQ(FormatMeteoAlarmLimit(*limit), QString::fromUtf8(c.Text)) << c.Kind;
    }
}

TEST_F(DisplayTextsTest, PulsesOfAnEnergyCounter)
{
    // 10 pulses x 1.00: a thousandth of a kWh each.
    const TPowerSettings kwh = Settings(cuKilowattHour, 10, ef1_00);
    // The expected numbers fit a factor of 100 on top of the two settings: 10 x 1.00 x 100 is 1000
    // pulses per kWh. One pulse is then 0.001 kWh, which the kWh scale shows one step down as 1,00
    // Wh.
    EXPECT_EQ(FormatValuePerPulse(kwh), QStringLiteral("1,00 Wh"));
    EXPECT_EQ(FormatPulsesPerUnit(kwh), QStringLiteral("1,00 Wh/pulsation (= 1000 pulsation(s)/kWh)"));
    // 2 pulses x 2.50 in litres.
    const TPowerSettings litres = Settings(cuLiter, 2, ef2_50);
    // 2 x 2.50 x 100 is 500 pulses per litre, so one pulse is 0.002 litres. Three steps of ten
    // turn that into 2 ml.
    EXPECT_EQ(FormatValuePerPulse(litres), QStringLiteral("2 ml"));
    EXPECT_EQ(FormatPulsesPerUnit(litres), QStringLiteral("2 ml/pulsation (= 500 pulsation(s)/litres)"));
    // Without pulses there is no value per pulse.
    const TPowerSettings none = Settings(cuCubicMeter, 0);
    // Zero pulses would mean dividing by zero, so the value becomes a dash. The longer text keeps
    // its shape around that dash and reports 0 pulses per m³.
    EXPECT_EQ(FormatValuePerPulse(none), QStringLiteral("-"));
    EXPECT_EQ(FormatPulsesPerUnit(none), QStringLiteral("-/pulsation (= 0 pulsation(s)/m³)"));
    EXPECT_EQ(GetPowerUnitName(kwh), QStringLiteral("W"));
    EXPECT_EQ(EnergyUnitName(cuLiter), QStringLiteral("litres"));
    // An index past the end of the unit table gives an empty text instead of reading outside the
    // list.
    EXPECT_EQ(PowerUnitName(3), QString());
}

TEST_F(DisplayTextsTest, AutoSendIntervalInWords)
{
    // These are the bits that GetAutoSendFlags returns. They can be combined, as the last two
    // cases of the table do.
    constexpr int Threshold = 1 << 4, FixedMinimum = 1 << 2, SettableMinimum = 1 << 3;
    // The leading space belongs to the text, because the sleep time is appended directly to the
    // interval.
    const QString sleep30 = QStringLiteral(" avec un minimum temps de sommeil de 30 secondes");
    struct Case
    {
        TAutoSend Interval;
        QString Text;
    };
    // Without the threshold bit, 1 to 4 mean never, 5 to 9 every change and 10 to 255 that number
    // of seconds; 0 and 256 lie just outside. With the bit, 6 to 9 become percentages that double
    // each time: 3.125, 6.25, 12.5, 25. Code 5 stays "every change" either way. A minimum sleep
    // time is added to texts about changes but not to "never" or to a fixed period, as codes 4 and
    // 10 with FixedMinimum show. With both minimum bits set, the fixed time comes before the
    // settable one.
    const Case cases[] = {
        {{0, 0}, "Unknown"},
        {{0, 1}, "Jamais (défaut)"},
        {{0, 4}, "Jamais (défaut)"},
        {{0, 5}, "A chaque modification"},
        {{0, 7}, "A chaque modification"},
        {{0, 9}, "A chaque modification"},
        {{0, 10}, "Toutes les 10 second(es)"},
        {{0, 255}, "Toutes les 255 second(es)"},
        {{0, 256}, "Unknown"},
        {{Threshold, 0}, "Unknown"},
        {{Threshold, 3}, "Jamais (défaut)"},
        {{Threshold, 5}, "A chaque modification"},
        {{Threshold, 6}, "Après un changement de 3,125%"},
        {{Threshold, 7}, "Après un changement de 6,25%"},
        {{Threshold, 8}, "Après un changement de 12,5%"},
        {{Threshold, 9}, "Après un changement de 25%"},
        {{Threshold, 12}, "Toutes les 12 second(es)"},
        {{FixedMinimum, 7, 30}, "A chaque modification" + sleep30},
        {{FixedMinimum, 4, 30}, "Jamais (défaut)"},
        {{FixedMinimum, 10, 30}, "Toutes les 10 second(es)"},
        {{SettableMinimum, 5, 0, 45}, "A chaque modification avec un minimum temps de sommeil de 45 secondes"},
        {{FixedMinimum | SettableMinimum, 6, 30, 45},
         "A chaque modification" + sleep30 + " avec un minimum temps de sommeil de 45 secondes"},
        {{Threshold | FixedMinimum, 9, 30}, "Après un changement de 25%" + sleep30},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AutoSendIntervalText(c.Interval), c.Text)
            << "flags " << c.Interval.GetAutoSendFlags() << " code " << c.Interval.GetAutoSendInterval();
}

TEST_F(DisplayTextsTest, SmallRoutines)
{
    EXPECT_EQ(ThermostatModeName(smSafe), QStringLiteral("Antigel"));
    EXPECT_EQ(ThermostatModeName(smComfort), QStringLiteral("Confort/III"));
    // There are four modes, 0 to 3, so 4 and -1 are the nearest indexes outside. Both give an
    // empty text.
    EXPECT_EQ(ThermostatModeName(4), QString());
    EXPECT_EQ(ThermostatModeName(-1), QString());
    EXPECT_EQ(ChooseText(true, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a"));
    EXPECT_EQ(ChooseText(false, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("b"));
    // Index 4 is the last of five response times, which makes 5 the first one outside.
    EXPECT_EQ(ResponseTimeName(4), QStringLiteral("Désactivé"));
    EXPECT_EQ(ResponseTimeName(5), QString());
}

// ---------------------------------------------------------------------------
// Tables

TEST(DisplayTexts, FortyTwoTablesWithTheirSizesAndEnds)
{
    // The rows below refer to these tables and do not copy them, so nothing may refill or release
    // the tables while the rows are in use.
    const TDisplayTexts &t = DisplayTexts();
    struct Row
    {
        const char *Name;
        // A reference member ties the row to the table itself, so size and ends are read when the
        // loop gets there.
        const QStringList &Table;
        int Size;
        const char *First;
        const char *Last;
    };
    // Size, first and last entry together catch a missing, added or shifted text at either end of
    // a table. Entries in between are checked by the next test.
    const Row rows[] = {
        {"RecurrenceNames", t.RecurrenceNames, 12, "lundi", "Jamais"},
        {"ProgramDayNames", t.ProgramDayNames, 11, "Le lundi", "Tous les jours"},
        {"ProgramMonthNames", t.ProgramMonthNames, 13, "janvier", "Chaque mois"},
        {"ActiveProgramNames", t.ActiveProgramNames, 4, "Aucun programme", "Programme 3"},
        {"TimeReferenceNames", t.TimeReferenceNames, 7, "Heure fixe", "Coucher du soleil"},
        {"SunOffsetNames", t.SunOffsetNames, 32, "+3h45min", "-4h"},
        {"DayOrdinalNames", t.DayOrdinalNames, 31, "1st", "31st"},
        {"WeekdayNames", t.WeekdayNames, 7, "lundi", "dimanche"},
        {"ChannelTypeNames", t.ChannelTypeNames, 18, "Bouton", "Open collector"},
        {"ButtonStatusNames", t.ButtonStatusNames, 3, "Lâché", "Pression+"},
        {"ButtonPressNames", t.ButtonPressNames, 2, "Lâché", "Pression"},
        {"ButtonModeDelayNames", t.ButtonModeDelayNames, 3, "1s", "3s"},
        {"ButtonModeNames", t.ButtonModeNames, 3, "Simple", "Multiple"},
        {"ContactTypeNames", t.ContactTypeNames, 2, "Normalement ouvert (NO)", "Normalement fermé (NF)"},
        {"LedFeedbackModeNames", t.LedFeedbackModeNames, 2, "Témoin", "Surveillance"},
        {"RelayStatusNames", t.RelayStatusNames, 3, "Allumer", "Minuteur"},
        {"ChannelStateNames", t.ChannelStateNames, 4, "Normal", "Extinction forcée"},
        {"BlindStatusNames", t.BlindStatusNames, 3, "Arrêt", "Descendu"},
        {"BlindStateNames", t.BlindStateNames, 7, "Normal", "Forcé sur pos. actuelle"},
        {"OffOnNames", t.OffOnNames, 2, "Éteindre", "Allumer"},
        {"PacketPriorityNames", t.PacketPriorityNames, 4, "Basse", "Tiers"},
        {"ModuleCategoryNames", t.ModuleCategoryNames, 7, "Modules relais", "Configuration"},
        {"CounterUnitShortNames", t.CounterUnitShortNames, 3, "liter", "kWh"},
        {"EnergyUnitNames", t.EnergyUnitNames, 3, "litres", "kWh"},
        {"PowerUnitNames", t.PowerUnitNames, 3, "l/h", "W"},
        {"KWhScaleNames", t.KWhScaleNames, 3, "kWh", "mWh"},
        {"LitreScaleNames", t.LitreScaleNames, 4, "litres", "ml"},
        {"CubicMetreScaleNames", t.CubicMetreScaleNames, 3, "m³", "cm³"},
        {"MeteoAlarmTypeNames", t.MeteoAlarmTypeNames, 4, "Température", "Vent"},
        {"ConditionJoinNames", t.ConditionJoinNames, 2, "OU", "ET"},
        {"ComparatorNames", t.ComparatorNames, 2, "supérieur à ou égal à", "inférieur à"},
        {"ComparatorCaptions", t.ComparatorCaptions, 2, "Supérieur à ou égal à", "Inférieur à"},
        {"AnalogSensorTypeNames", t.AnalogSensorTypeNames, 4, "Capteur tension (0...10V)", "Capteur fréquence"},
        {"AnalogRawUnitNames", t.AnalogRawUnitNames, 4, "mV", "µs"},
        {"DurationNames", t.DurationNames, 213, "0 sec.", "1 hour"},
        {"PanelLanguageNames", t.PanelLanguageNames, 6, "Anglais", "Italien"},
        {"ThermostatLanguageNames", t.ThermostatLanguageNames, 5, "Anglais", "Allemand"},
        {"ScreensaverPageNames", t.ScreensaverPageNames, 23, "Compteur à impulsions 1", "Page d'acceuil"},
        {"PageLayoutNames", t.PageLayoutNames, 4, "Vide", "Stores"},
        {"ResponseTimeNames", t.ResponseTimeNames, 5, "Immédiat", "Désactivé"},
        {"ThermostatModeNames", t.ThermostatModeNames, 4, "Antigel", "Confort/III"},
        {"EdgeLitPageNames", t.EdgeLitPageNames, 32, "Page de boutons 1", "Page actuelle"},
    };
    // This counts the rows listed above, so a new table needs both a row and a new number here.
    ASSERT_EQ(std::size(rows), 42u);
    for (const Row &row : rows) {
        // The table name is added to any failure message inside the loop, including those from the
        // entries, which would otherwise not say which table they belong to.
        SCOPED_TRACE(row.Name);
        // The size has to be asserted before front() and back(), because both are undefined on an
        // empty list.
        ASSERT_EQ(row.Table.size(), row.Size);
        EXPECT_EQ(row.Table.front(), QString::fromUtf8(row.First));
        EXPECT_EQ(row.Table.back(), QString::fromUtf8(row.Last));
        for (const QString &text : row.Table)
            EXPECT_FALSE(text.isEmpty());
    }
    // ButtonModeNames has three entries, so 3 is one past the end. TableText gives an empty text
    // there and for a negative index.
    EXPECT_EQ(TableText(t.ButtonModeNames, 3), QString());
    EXPECT_EQ(TableText(t.ButtonModeNames, -1), QString());
}

TEST(DisplayTexts, EntriesInsideTheTables)
{
    const TDisplayTexts &t = DisplayTexts();
    struct Case
    {
        const QStringList &Table;
        int Index;
        const char *Text;
    };
    // The durations change their step on the way: entries 0 to 119 are single seconds, 120 to 131
    // quarter minutes from 2 min., 132 to 181 half minutes from 5 min., 182 to 211 whole minutes
    // from 30 min., and 212 is the hour. Entry 133 is thus 5 min. 30 sec. A sun offset is 225 - 15
    // x index minutes, so index 12 gives +45 and index 20 gives -75, shown as -1h15min. Day
    // ordinals sit at day - 1, and 11 to 13 take "th" despite their last digit. Where an
    // enumerator is the index, its value must match the order of the table.
    const Case cases[] = {
        // Durations: seconds, a minute and seconds, quarter and half minutes, minutes.
        {t.DurationNames, 59, "59 sec."},
        {t.DurationNames, 60, "1 min."},
        {t.DurationNames, 61, "1 min. 1 sec."},
        {t.DurationNames, 119, "1 min. 59 sec."},
        {t.DurationNames, 120, "2 min."},
        {t.DurationNames, 121, "2 min. 15 sec."},
        {t.DurationNames, 128, "4 min."},
        {t.DurationNames, 131, "4 min. 45 sec."},
        {t.DurationNames, 132, "5 min."},
        {t.DurationNames, 133, "5 min. 30 sec."},
        {t.DurationNames, 181, "29 min. 30 sec."},
        {t.DurationNames, 182, "30 min."},
        {t.DurationNames, 211, "59 min."},
        // Sun offsets in quarter hours.
        {t.SunOffsetNames, 1, "+3h30min"},
        {t.SunOffsetNames, 3, "+3h"},
        {t.SunOffsetNames, 12, "+45min"},
        {t.SunOffsetNames, 15, "+0min"},
        {t.SunOffsetNames, 16, "-15min"},
        {t.SunOffsetNames, 19, "-1h"},
        {t.SunOffsetNames, 20, "-1h15min"},
        // English ordinals.
        {t.DayOrdinalNames, 1, "2nd"},
        {t.DayOrdinalNames, 2, "3rd"},
        {t.DayOrdinalNames, 3, "4th"},
        {t.DayOrdinalNames, 10, "11th"},
        {t.DayOrdinalNames, 11, "12th"},
        {t.DayOrdinalNames, 12, "13th"},
        {t.DayOrdinalNames, 20, "21st"},
        {t.DayOrdinalNames, 21, "22nd"},
        {t.DayOrdinalNames, 22, "23rd"},
        {t.DayOrdinalNames, 29, "30th"},
        // Texts kept as the program always had them.
        {t.ChannelTypeNames, chAlarmOutput, "Détecteur de mouvement"},
        {t.ChannelTypeNames, chAnalogIn, "Sortie analogique"},
        {t.ModuleCategoryNames, mcInputs, "Modules d'éntrée"},
        {t.RecurrenceNames, tsMondayToSaturday, "lundi..samedi"},
        {t.ProgramDayNames, 4, "Tous les vendredis"},
        {t.TimeReferenceNames, 5, "Lever du soleil"},
        {t.TimeReferenceNames, 2, "Alerte heure du coucher 1"},
        {t.MeteoAlarmTypeNames, matLight, "Crépuscule"},
        {t.AnalogSensorTypeNames, stResistance, "Capteur résistance (PT100/PT1000/Ni1000)"},
        {t.AnalogRawUnitNames, stCurrent, "µA"},
        {t.PageLayoutNames, 2, "Carré"},
        {t.PacketPriorityNames, 2, "Microprogramme"},
        // The screensaver pages share the edge-lit panel's words.
        {t.ScreensaverPageNames, scrsvrpEnergy4, "Compteur à impulsions 4"},
        {t.ScreensaverPageNames, scrsvrpLocalTemp, "Capteur de température local"},
        {t.ScreensaverPageNames, scrsvrpRemoteTemp1, "Capteur de temp. 1"},
        {t.ScreensaverPageNames, scrsvrpRemoteTemp12, "Capteur de temp. 12"},
        {t.ScreensaverPageNames, scrsvrpAnalogSensor1, "Capteur analogique 1"},
        {t.ScreensaverPageNames, scrsvrpClock, "Horloge"},
        {t.EdgeLitPageNames, elpButtonPage8, "Page de boutons 8"},
        {t.EdgeLitPageNames, elpUnused, "Non utilisé"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TableText(c.Table, c.Index), QString::fromUtf8(c.Text)) << c.Index;
}

// A translator that gives every text of the display-text unit in capitals.
class TCapitals : public QTranslator
{
public:
    // A QTranslator with no file loaded counts as empty, and installTranslator returns false for
    // an empty one. Without this override the test would stop at its first assertion.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // A null string tells Qt that this translator has no text, so the lookup goes on to other
        // translators and finally to the source text.
        if (qstrcmp(context, "DisplayTexts") != 0)
            return {};
        return QString::fromUtf8(sourceText).toUpper();
    }
};

TEST(DisplayTexts, FilledFromTheTranslatorInstalledBeforeAndKeptAfterwards)
{
    TCapitals capitals;
    ASSERT_TRUE(QCoreApplication::installTranslator(&capitals));
    // Other tests in the same process may have filled the tables already, so they are filled again
    // explicitly while the translator is installed.
    InitializeDisplayTexts();
    EXPECT_EQ(DisplayTexts().ButtonModeNames.front(), QStringLiteral("SIMPLE"));
    EXPECT_EQ(DisplayTexts().ContactTypeNames.back(), QStringLiteral("NORMALEMENT FERMÉ (NF)"));
    // The last duration is still in lower case, so it does not pass through the translator, unlike
    // the two texts above.
    EXPECT_EQ(DisplayTexts().DurationNames.back(), QStringLiteral("1 hour")) << "constants stay";
    // Removing the translator leaves the filled tables alone. A change of language therefore takes
    // effect with the next fill and not before.
    QCoreApplication::removeTranslator(&capitals);
    EXPECT_EQ(DisplayTexts().ButtonModeNames.front(), QStringLiteral("SIMPLE")) << "read-only until filled again";
    // After this the tables are filled again on the next access, now without the capitals. It also
    // keeps the capitals from reaching tests that run later in the same process.
    FinalizeDisplayTexts();
    EXPECT_EQ(DisplayTexts().ButtonModeNames.front(), QStringLiteral("Simple")) << "the first use fills them";
}

} // namespace
} // namespace display_texts_test
