/*
 * Builds the word tables that the editors index by code, and turns alarm limits, percentages,
 * pulse rates and auto-send settings into display text. Fill writes the tables into the single
 * TDisplayTexts held by a static store, and DisplayTexts runs that filling when the store's Filled
 * flag is clear. The words are translated while the tables are filled, so a translator installed
 * later has no effect on them until InitializeDisplayTexts runs again. FormatPulsesPerUnit and
 * AutoSendIntervalText translate at the time of each call instead.
 */
#include "editors/DisplayTexts.h"

#include "app/project/ChannelTypeNames.h"
#include "catalogue/ParameterTexts.h"
#include "core/AnalogInput.h"
#include "core/Enums.h"
#include "core/ModuleInterfaces.h"
#include "core/PowerSettings.h"
#include "models/MeteoAlarmCondition.h"
#include "models/XEG4D.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

namespace {

// Must stay the same string as the context inside DISPLAY_TEXT, because the run-time lookup uses
// this one and the marked texts carry the other.
const char *const Context = "DisplayTexts";

// Yields the literal unchanged; the translation itself happens later, in Translated or Tr.
#define DISPLAY_TEXT(text) QT_TRANSLATE_NOOP("DisplayTexts", text)

// A table of resource texts, translated in order.
QStringList Translated(std::initializer_list<const char *> texts)
{
    QStringList result;
    // translate returns the source text when no translation is found, so the French words appear
    // without a translator and the entry count stays the same.
    for (const char *text : texts)
        result << QCoreApplication::translate(Context, text);
    return result;
}

// Texts fixed in every language.
QStringList Constants(std::initializer_list<const char *> texts)
{
    QStringList result;
    // The UTF-8 conversion matters for texts outside ASCII, such as the "m³" among the counter
    // units.
    for (const char *text : texts)
        result << QString::fromUtf8(text);
    return result;
}

// The entries 0..Count-1 of a landed name routine.
template <typename Name>
QStringList FromRoutine(int count, Name name)
{
    QStringList result;
    // The position in the list is the code passed to the routine, so entry i is name(i). A count
    // of 0 gives an empty table.
    for (int i = 0; i < count; ++i)
        result << name(i);
    return result;
}

// Code n: 3 h 45 min minus n quarter hours, "+3h45min" ... "+0min" ... "-4h".
QStringList SunOffsets()
{
    QStringList result;
    for (int code = 0; code < 32; ++code) {
        const int minutes = 225 - 15 * code;
        const int size = std::abs(minutes);
        QString text = minutes < 0 ? QStringLiteral("-") : QStringLiteral("+");
        // Whole hours drop the minutes and times under an hour drop the hours, but zero keeps its
        // minutes so that the text is never a bare sign. Code 3 is 180 minutes, "+3h"; code 15 is
        // 0, "+0min"; code 16 is -15, "-15min".
        if (size >= 60)
            text += QStringLiteral("%1h").arg(size / 60);
        if (size % 60 != 0 || size < 60)
            text += QStringLiteral("%1min").arg(size % 60);
        result << text;
    }
    return result;
}

// "1st" ... "31st" (English constants).
QStringList DayOrdinals()
{
    QStringList result;
    for (int day = 1; day <= 31; ++day) {
        const char *suffix = "th";
        // The days 11, 12 and 13 are excluded by value because their last digit would give them
        // the wrong suffix: 21 becomes "21st" but 11 stays "11th".
        if (day % 10 == 1 && day != 11)
            suffix = "st";
        else if (day % 10 == 2 && day != 12)
            suffix = "nd";
        else if (day % 10 == 3 && day != 13)
            suffix = "rd";
        result << QString::number(day) + QLatin1String(suffix);
    }
    return result;
}

// Leaves out the seconds when they are zero: 135 gives "2 min. 15 sec." and 1800 gives "30 min.".
QString MinutesAndSeconds(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    if (rest == 0)
        return QStringLiteral("%1 min.").arg(minutes);
    return QStringLiteral("%1 min. %2 sec.").arg(minutes).arg(rest);
}

// The code scale of the alarm-condition time fields: seconds up to a
// minute, then seconds, quarter minutes, half minutes and minutes, and one
// hour at code 212.
QStringList Durations()
{
    // The list position is the code, so the runs below must follow each other without gap or
    // overlap. Each run also continues the time scale of the one before: code 131 is 285 seconds
    // and 132 is 300, code 181 is 1770 seconds and 182 is 1800. A change to one bound shifts every
    // later entry.
    QStringList result;
    for (int code = 0; code < 60; ++code)
        result << QStringLiteral("%1 sec.").arg(code);
    for (int code = 60; code < 120; ++code)
        result << MinutesAndSeconds(code);
    for (int code = 120; code < 132; ++code)
        result << MinutesAndSeconds(120 + 15 * (code - 120));
    for (int code = 132; code < 182; ++code)
        result << MinutesAndSeconds(300 + 30 * (code - 132));
    for (int code = 182; code < 212; ++code)
        result << MinutesAndSeconds(60 * (code - 182 + 30));
    result << QStringLiteral("1 hour");
    return result;
}

// Sets every table afresh, so it can run again on a filled store, for instance after a change of
// translator. The order of the words in each list is the numbering of the code that indexes it;
// inserting or sorting words would make the editors show the wrong text.
void Fill(TDisplayTexts &t)
{
    t.RecurrenceNames = Translated({DISPLAY_TEXT("lundi"), DISPLAY_TEXT("mardi"), DISPLAY_TEXT("mercredi"), DISPLAY_TEXT("jeudi"), DISPLAY_TEXT("vendredi"),
                                    DISPLAY_TEXT("samedi"), DISPLAY_TEXT("dimanche"), DISPLAY_TEXT("Week-end"), DISPLAY_TEXT("Jour de semaine"),
                                    DISPLAY_TEXT("lundi..samedi"), DISPLAY_TEXT("Tous les jours"), DISPLAY_TEXT("Jamais")});
    t.ProgramDayNames = Translated({DISPLAY_TEXT("Le lundi"), DISPLAY_TEXT("Le mardi"), DISPLAY_TEXT("Le mercredi"), DISPLAY_TEXT("Le jeudi"),
                                    DISPLAY_TEXT("Tous les vendredis"), DISPLAY_TEXT("Le samedi"), DISPLAY_TEXT("Le dimanche"),
                                    DISPLAY_TEXT("Tous les week-ends"), DISPLAY_TEXT("Tous les jours ouvrables"),
                                    DISPLAY_TEXT("Tous les jours sauf le dimanche"), DISPLAY_TEXT("Tous les jours")});
    t.ProgramMonthNames = Translated({DISPLAY_TEXT("janvier"), DISPLAY_TEXT("février"), DISPLAY_TEXT("mars"), DISPLAY_TEXT("avril"), DISPLAY_TEXT("mai"),
                                      DISPLAY_TEXT("juin"), DISPLAY_TEXT("juillet"), DISPLAY_TEXT("août"), DISPLAY_TEXT("septembre"), DISPLAY_TEXT("octobre"),
                                      DISPLAY_TEXT("novembre"), DISPLAY_TEXT("décembre"), DISPLAY_TEXT("Chaque mois")});
    t.ActiveProgramNames =
        Translated({DISPLAY_TEXT("Aucun programme"), DISPLAY_TEXT("Programme 1"), DISPLAY_TEXT("Programme 2"), DISPLAY_TEXT("Programme 3")});
    // Sunrise and sunset are the catalogue's words.
    const QStringList &alarmSources = AlarmSourceNames();
    // The five translated words take entries 0 to 4, and the two catalogue words follow as 5 and
    // 6. The catalogue list must hold at least four entries, since at() does not tolerate an index
    // past the end.
    t.TimeReferenceNames = Translated({DISPLAY_TEXT("Heure fixe"), DISPLAY_TEXT("Alarme réveil 1"), DISPLAY_TEXT("Alerte heure du coucher 1"),
                                       DISPLAY_TEXT("Alarme réveil 2"), DISPLAY_TEXT("Alerte heure du coucher 2")})
                           << alarmSources.at(2) << alarmSources.at(3);
    t.SunOffsetNames = SunOffsets();
    t.DayOrdinalNames = DayOrdinals();
    t.WeekdayNames = Translated({DISPLAY_TEXT("lundi"), DISPLAY_TEXT("mardi"), DISPLAY_TEXT("mercredi"), DISPLAY_TEXT("jeudi"), DISPLAY_TEXT("vendredi"),
                                 DISPLAY_TEXT("samedi"), DISPLAY_TEXT("dimanche")});
    t.ChannelTypeNames = FromRoutine(ChannelTypeCount, ChannelTypeName);
    t.ButtonStatusNames = FromRoutine(3, ButtonStatusName);
    // Takes just the first two of the three button status names listed above.
    t.ButtonPressNames = FromRoutine(2, ButtonStatusName);
    t.ButtonModeDelayNames = Constants({"1s", "2s", "3s"});
    t.ButtonModeNames = Translated({DISPLAY_TEXT("Simple"), DISPLAY_TEXT("Double"), DISPLAY_TEXT("Multiple")});
    t.ContactTypeNames = Translated({DISPLAY_TEXT("Normalement ouvert (NO)"), DISPLAY_TEXT("Normalement fermé (NF)")});
    t.LedFeedbackModeNames = Translated({DISPLAY_TEXT("Témoin"), DISPLAY_TEXT("Surveillance")});
    t.RelayStatusNames = FromRoutine(3, RelayStatusName);
    t.ChannelStateNames = FromRoutine(4, ChannelStateName);
    t.BlindStatusNames = FromRoutine(3, BlindStatusName);
    t.BlindStateNames = FromRoutine(7, BlindStateName);
    // Built in the order off, on, so that a 0/1 state can index it whatever the numeric values of
    // rsOff and rsOn are.
    t.OffOnNames = QStringList{RelayStatusName(rsOff), RelayStatusName(rsOn)};
    t.PacketPriorityNames = Translated({DISPLAY_TEXT("Basse"), DISPLAY_TEXT("Haute"), DISPLAY_TEXT("Microprogramme"), DISPLAY_TEXT("Tiers")});
    // mcConfiguration is the last category included; the added 1 turns its index into a count.
    t.ModuleCategoryNames = FromRoutine(mcConfiguration + 1, ModuleCategoryName);
    t.CounterUnitShortNames = Constants({"liter", "m³", "kWh"});
    t.EnergyUnitNames = FromRoutine(3, EnergyUnitName);
    t.PowerUnitNames = FromRoutine(3, PowerUnitName);
    t.KWhScaleNames = KWhScaleNames();
    t.LitreScaleNames = LitreScaleNames();
    t.CubicMetreScaleNames = CubicMetreScaleNames();
    t.MeteoAlarmTypeNames = Translated({DISPLAY_TEXT("Température"), DISPLAY_TEXT("Pluie"), DISPLAY_TEXT("Crépuscule"), DISPLAY_TEXT("Vent")});
    t.ConditionJoinNames = Translated({DISPLAY_TEXT("OU"), DISPLAY_TEXT("ET")});
    t.ComparatorNames = Translated({DISPLAY_TEXT("supérieur à ou égal à"), DISPLAY_TEXT("inférieur à")});
    t.ComparatorCaptions = Translated({DISPLAY_TEXT("Supérieur à ou égal à"), DISPLAY_TEXT("Inférieur à")});
    t.AnalogSensorTypeNames =
        Translated({DISPLAY_TEXT("Capteur tension (0...10V)"), DISPLAY_TEXT("Capteur courant (4...20mA)"),
                    DISPLAY_TEXT("Capteur résistance (PT100/PT1000/Ni1000)"), DISPLAY_TEXT("Capteur fréquence")});
    t.AnalogRawUnitNames = FromRoutine(4, GetSensorTypeUnit);
    t.DurationNames = Durations();
    t.PanelLanguageNames = Translated({DISPLAY_TEXT("Anglais"), DISPLAY_TEXT("Français"), DISPLAY_TEXT("Néerlandais"), DISPLAY_TEXT("Espagnol"),
                                       DISPLAY_TEXT("Allemand"), DISPLAY_TEXT("Italien")});
    // Keeps the first five languages and so leaves out Italian. It copies from the table filled
    // just above, so that one has to come first.
    t.ThermostatLanguageNames = t.PanelLanguageNames.mid(0, 5);
    // The counter, temperature, analog and clock pages are the edge-lit
    // panel's words; the start page is the glass panel's own.
    t.ScreensaverPageNames.clear();
    // The entries are shifted so that elpCounter1 lands at position 0 and elpClock just before the
    // start page. The loop appends, which is why the list is cleared first; without that a second
    // filling would double it.
    for (int page = elpCounter1; page <= elpClock; ++page)
        t.ScreensaverPageNames << EdgeLitPageNames(page);
    t.ScreensaverPageNames << QCoreApplication::translate(Context, DISPLAY_TEXT("Page d'acceuil"));
    t.PageLayoutNames = Translated({DISPLAY_TEXT("Vide"), DISPLAY_TEXT("Vertical"), DISPLAY_TEXT("Carré"), DISPLAY_TEXT("Stores")});
    t.ResponseTimeNames = FromRoutine(5, ResponseTimeName);
    t.ThermostatModeNames = Translated({DISPLAY_TEXT("Antigel"), DISPLAY_TEXT("Nuit/I"), DISPLAY_TEXT("Jour/II"), DISPLAY_TEXT("Confort/III")});
    t.EdgeLitPageNames = FromRoutine(elpCurrentPage + 1, EdgeLitPageNames);
}

// The tables together with the flag that tells whether they have been filled. The flag is needed
// because empty tables alone would not show whether filling is still due.
struct TStore
{
    TDisplayTexts Texts;
    bool Filled = false;
};

// The static is created at the first call, so the tables do not depend on the order in which
// global objects are initialised.
TStore &Store()
{
    static TStore store;
    return store;
}

// Translates one text at the moment of the call, for sentences that are not kept in a table.
QString Tr(const char *text)
{
    return QCoreApplication::translate(Context, text);
}

// Round half to even, kept inside the integer range.
int RoundedInt(double value)
{
    // NaN compares false with both limits below and would otherwise reach the integer cast, whose
    // result is then undefined.
    if (std::isnan(value))
        return 0;
    // nearbyint follows the current floating-point rounding mode, which by default rounds halves
    // to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2.
    const double rounded = std::nearbyint(value);
    // Both limits are tested before the cast, because converting a double outside the integer
    // range is undefined. Infinities end up at the limits too.
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

// Capability bits of IAutoSendInterval::GetAutoSendFlags that the text reads.
constexpr int FixedMinimumSleep = 1 << 2;
constexpr int SettableMinimumSleep = 1 << 3;
constexpr int ChangeThreshold = 1 << 4;
// GetAutoSendParameter kinds of the two minimum sleep times.
constexpr int FixedMinimumSleepKind = 2;
// Each kind number equals the position of its capability bit: bit 2 goes with kind 2, bit 3 with
// kind 3.
constexpr int SettableMinimumSleepKind = 3;

} // namespace

// The returned reference points into the static store, so it stays valid, but its contents are
// replaced by a new filling and emptied by FinalizeDisplayTexts.
const TDisplayTexts &DisplayTexts()
{
    TStore &store = Store();
    if (!store.Filled)
        InitializeDisplayTexts();
    return store.Texts;
}

// Fills even when the tables are already filled, which is the way to bring them to a new language.
// Filled is set last, so an exception during the first filling leaves it clear and the next use
// tries again.
void InitializeDisplayTexts()
{
    TStore &store = Store();
    Fill(store.Texts);
    store.Filled = true;
}

// Assigning a fresh store also clears Filled, so a later call of DisplayTexts fills the tables
// again instead of returning empty ones.
void FinalizeDisplayTexts()
{
    Store() = TStore();
}

// Codes read from elsewhere can be passed without a check: -1 or an index equal to the table size
// gives an empty string.
QString TableText(const QStringList &table, int index)
{
    return index >= 0 && index < table.size() ? table.at(index) : QString();
}

QString FormatMeteoAlarmLimit(const TMeteoAlarmLimit &limit)
{
    switch (limit.GetKind()) {
    case matTemperature:
        return FormatTemperature(limit.GetValue());
    case matWind:
        return FormatWind(limit.GetValue());
    case matRain:
        return FormatRain(limit.GetValue());
    // Light is formatted as an unsigned number, so the value is rounded first and negatives are
    // raised to 0; converted directly, -1 would become a huge level.
    case matLight:
        return FormatLight(static_cast<unsigned>(std::max(0, RoundedInt(limit.GetValue()))));
    }
    return {};
}

QString ThermostatModeName(int mode)
{
    return TableText(DisplayTexts().ThermostatModeNames, mode);
}

QString ChooseText(bool flag, const QString &whenSet, const QString &whenClear)
{
    return flag ? whenSet : whenClear;
}

// The range may run downwards, since the signs cancel: with min 10 and max 0, the value 10 gives 0
// and the value 0 gives 100. Values outside the range are not limited to 0..100; with 0 and 10,
// the value 12 gives 120.
int ValueToPercent(double value, double min, double max)
{
    if (max == min)
        return 0;
    return RoundedInt(100 / (max - min) * (value - min));
}

// The reverse of ValueToPercent up to rounding: 50 percent of 0..255 is 127.5, which becomes 128.
// Going there and back can therefore change a value slightly.
int PercentToValue(double percent, double min, double max)
{
    return RoundedInt(min + (max - min) * (percent / 100));
}

QString FormatValuePerPulse(const TPowerSettings &settings)
{
    const std::int64_t pulses = settings.GetScaledPulses();
    // Zero pulses must be caught before the division below. With 1000 pulses per unit, the value
    // formatted is 0.001.
    if (pulses == 0)
        return QStringLiteral("-");
    return FormatEnergyValue(settings, 1.0 / static_cast<double>(pulses));
}

QString FormatPulsesPerUnit(const TPowerSettings &settings)
{
    return Tr(DISPLAY_TEXT("%1/pulsation (= %2 pulsation(s)/%3)"))
        .arg(FormatValuePerPulse(settings))
        .arg(settings.GetScaledPulses())
        .arg(EnergyUnitName(settings.UnitType));
}

// The code selects the wording: 1 to 4 never, 5 every change, 6 to 9 a percentage of change, 10 to
// 255 that number of seconds. Without the ChangeThreshold capability, 6 to 9 read as every change
// as well.
QString AutoSendIntervalText(const IAutoSendInterval &interval)
{
    const int flags = interval.GetAutoSendFlags();
    const int code = interval.GetAutoSendInterval();
    QString text;
    // Everything outside 1..255 ends here, so the branches below need no further range check.
    if (code <= 0 || code > 255)
        return QStringLiteral("Unknown");
    if (code <= 4)
        text = Tr(DISPLAY_TEXT("Jamais (défaut)"));
    else if (code >= 10)
        text = Tr(DISPLAY_TEXT("Toutes les %1 second(es)")).arg(code);
    else if (!(flags & ChangeThreshold) || code == 5)
        text = Tr(DISPLAY_TEXT("A chaque modification"));
    else
        text = Translated({DISPLAY_TEXT("Après un changement de 3,125%"), DISPLAY_TEXT("Après un changement de 6,25%"),
                           DISPLAY_TEXT("Après un changement de 12,5%"), DISPLAY_TEXT("Après un changement de 25%")})
                   .at(code - 6);
    // The minimum sleep time goes with the change-driven codes alone. Each capability adds its own
    // phrase, so a module with both flags gets two.
    if (code >= 5 && code <= 9) {
        const QString sleep = Tr(DISPLAY_TEXT("avec un minimum temps de sommeil de %1 secondes"));
        if (flags & FixedMinimumSleep)
            text += QLatin1Char(' ') + sleep.arg(interval.GetAutoSendParameter(FixedMinimumSleepKind));
        if (flags & SettableMinimumSleep)
            text += QLatin1Char(' ') + sleep.arg(interval.GetAutoSendParameter(SettableMinimumSleepKind));
    }
    return text;
}
