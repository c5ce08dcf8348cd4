#pragma once

// The words the editors show for enumerated values (weekdays, months,
// program and time-reference names, channel kinds and states, button modes,
// comparators, sensor kinds and units, languages, durations) and the
// routines that turn values into display text.
//
// The tables are filled once at start-up, after the program's translator is
// installed (InitializeDisplayTexts), and read-only afterwards; the first
// use fills them when nothing did. Tables whose words another unit already
// holds (channel types, channel states, response times, edge-lit pages, the
// energy units) are filled from that unit, which stays the only copy. Each
// table is indexed from 0 by the enumeration or code its comment names.
//
// The value texts of the lower layers (temperature, light, rain, wind,
// energy, power, response time) come with this header.

#include "app/project/ChannelTexts.h"

#include <QString>
#include <QStringList>

class IAutoSendInterval;
class TMeteoAlarmLimit;
class TPowerSettings;

struct TDisplayTexts
{
    QStringList RecurrenceNames;       // TTimerStepRecurrence (12)
    QStringList ProgramDayNames;       // program-step day code 0..10
    QStringList ProgramMonthNames;     // program-step month code 0..12
    QStringList ActiveProgramNames;    // active program 0..3
    QStringList TimeReferenceNames;    // program-step time base 0..6
    QStringList SunOffsetNames;        // sunrise/sunset offset code 0..31
    QStringList DayOrdinalNames;       // day of month 1..31 at 0..30
    QStringList WeekdayNames;          // Monday..Sunday
    QStringList ChannelTypeNames;      // TChannelType (18)
    QStringList ButtonStatusNames;     // TPushButtonStatus
    QStringList ButtonPressNames;      // released, pressed
    QStringList ButtonModeDelayNames;  // long-press time code 0..2
    QStringList ButtonModeNames;       // button mode 0..2
    QStringList ContactTypeNames;      // normally open, normally closed
    QStringList LedFeedbackModeNames;  // LED feedback mode 0..1
    QStringList RelayStatusNames;      // TRelayStatus
    QStringList ChannelStateNames;     // TChannelState
    QStringList BlindStatusNames;      // TBlindStatus
    QStringList BlindStateNames;       // blind channel state 0..6
    QStringList OffOnNames;            // off, on
    QStringList PacketPriorityNames;   // priority 0..3 (bytes 0xFB, 0xF8, 0xF9, 0xFA)
    QStringList ModuleCategoryNames;   // TModuleCategory
    QStringList CounterUnitShortNames; // TEnergyCounterUnit
    QStringList EnergyUnitNames;       // TEnergyCounterUnit
    QStringList PowerUnitNames;        // TEnergyCounterUnit
    QStringList KWhScaleNames;         // scaling step 0..2
    QStringList LitreScaleNames;       // scaling step 0..3
    QStringList CubicMetreScaleNames;  // scaling step 0..2
    QStringList MeteoAlarmTypeNames;   // TMeteoAlarmType
    QStringList ConditionJoinNames;    // or, and
    QStringList ComparatorNames;       // TAlarmComperator
    QStringList ComparatorCaptions;    // TAlarmComperator
    QStringList AnalogSensorTypeNames; // TSensorType
    QStringList AnalogRawUnitNames;    // TSensorType
    QStringList DurationNames;         // alarm-condition duration code 0..212
    QStringList PanelLanguageNames;    // display language 0..5
    QStringList ThermostatLanguageNames; // display language 0..4
    QStringList ScreensaverPageNames;  // TScreensaverPage (23)
    QStringList PageLayoutNames;       // layout code 0..3
    QStringList ResponseTimeNames;     // response-time code 0..4
    QStringList ThermostatModeNames;   // TSensorMode
    QStringList EdgeLitPageNames;      // TEdgeLitPage (32)
};

// The tables (filled on first use when InitializeDisplayTexts has not run).
const TDisplayTexts &DisplayTexts();
// Fills every table from the translations in use. Called once at start-up
// after the translator is installed.
void InitializeDisplayTexts();
// Empties the tables again (program end).
void FinalizeDisplayTexts();
// Entry Index of Table; empty outside it.
QString TableText(const QStringList &table, int index);

// The level of a meteo alarm by its kind: FormatTemperature, FormatRain,
// FormatLight or FormatWind of its value.
QString FormatMeteoAlarmLimit(const TMeteoAlarmLimit &limit);
// ThermostatModeNames[mode]; empty outside 0..3.
QString ThermostatModeName(int mode);
// WhenSet or WhenClear.
QString ChooseText(bool flag, const QString &whenSet, const QString &whenClear);
// Round(100 / (max - min) x (value - min)), half to even; 0 when max = min.
// Results beyond the integer range are clamped to it.
int ValueToPercent(double value, double min, double max);
// Round(min + (max - min) x percent / 100), half to even, clamped likewise.
int PercentToValue(double percent, double min, double max);
// FormatEnergyValue of one pulse (1 / GetScaledPulses); "-" without pulses.
QString FormatValuePerPulse(const TPowerSettings &settings);
// "<value per pulse>/pulsation (= <scaled pulses> pulsation(s)/<unit>)".
QString FormatPulsesPerUnit(const TPowerSettings &settings);
// The current auto-send setting of Interval in words: never, on every
// change (or after a change of some percent, with the change-threshold
// capability), every n seconds, with the minimum sleep time where the
// module has one.
QString AutoSendIntervalText(const IAutoSendInterval &interval);
