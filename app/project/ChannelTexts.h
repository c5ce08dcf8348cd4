#pragma once

// Short texts about channels and actions: the live state of a channel, the
// description and display name of an action, the action text of the action
// views and the response-time choices. Pure functions over the model and the
// catalogue; the catalogue's shared parameter values are borrowed while an
// action is described and always given back.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class ITemperatureReading;
class ITemperatureTarget;
class TBrindoActionMap;
class TChannel;
class TChannelAction;
class TPowerSettings;
struct TActionLeftOut;

// Value texts of the display-text unit. Numbers take the decimal separator
// of the user's locale and are rounded half to even.
QString FormatTemperature(double value); // "%.1f °C": "21.5 °C"
QString FormatWind(double value);        // "%.1f km/h": "12.0 km/h"
QString FormatRain(double value);        // "%.1f mm/h": "0.5 mm/h"
QString FormatLight(unsigned value);     // "%u lx": "300 lx"

// Readings and setpoints that come from the module (a temperature, a
// target, a light value, a counter): until the module reported one, the
// model holds a placeholder, and every window shows "-" in its place.
QString NotReportedText();
// Format of Value when Reported, else NotReportedText.
template <typename Value, typename Format>
QString FormatReading(bool reported, const Value &value, Format format)
{
    return reported ? QString(format(value)) : NotReportedText();
}
// The temperature of Reading in Format, or "-" while the module has not
// reported one.
QString FormatTemperatureReading(const ITemperatureReading &reading, QString (*format)(double) = FormatTemperature);
// The target of Thermostat in Format, or "-" while the module has not
// reported it.
QString FormatTargetReading(const ITemperatureTarget &thermostat, QString (*format)(double) = FormatTemperature);

// The energy-counter units (TEnergyCounterUnit 0 litre, 1 cubic metre,
// 2 kilowatt-hour): "litres", "m³", "kWh" and the rates "l/h", "m³/h", "W";
// empty for any other unit.
QString EnergyUnitName(int unit);
QString PowerUnitName(int unit);
// PowerUnitName of the settings' unit.
QString GetPowerUnitName(const TPowerSettings &settings);
// The steps of the three unit ladders: "kWh", "Wh", "mWh"; "litres", "dl",
// "cl", "ml"; "m³", "dm³", "cm³".
QStringList KWhScaleNames();
QStringList LitreScaleNames();
QStringList CubicMetreScaleNames();
// Value in the first step of its ladder that shows it as 1 or more (the
// last step at most): "%.2f %s" for energy ("400.00 mWh"), "%.3g %s" for
// litres and cubic metres ("5 cl", "1.23E3 litres").
QString FormatKWh(double value);
QString FormatLitres(double value);
QString FormatCubicMetres(double value);
// Value in the ladder of the settings' unit; "-" for a unit outside 0..2.
QString FormatEnergyValue(const TPowerSettings &settings, double value);
// FormatEnergyValue of the counted energy.
QString FormatEnergy(const TPowerSettings &settings);
// "%.2f %s" of the absolute power and its rate unit, inside "<%s" when negative.
QString FormatPower(const TPowerSettings &settings);
// "Immédiat", "1s", "2s", "3s", "Désactivé" for codes 0-4; empty otherwise.
QString ResponseTimeName(int code);

// The state words, by their enumeration; empty outside it.
QString ButtonStatusName(int status); // TPushButtonStatus: "Lâché", "Pression", "Pression+"
QString RelayStatusName(int status);  // TRelayStatus: "Allumer", "Éteindre", "Minuteur"
QString ChannelStateName(int state);  // TChannelState: "Normal" ... "Extinction forcée"
QString BlindStatusName(int status);  // TBlindStatus: "Arrêt", "Monté", "Descendu"
QString BlindStateName(int state);    // blind state 0-6: "Normal" ... "Forcé sur pos. actuelle"

// The live state of a channel in a few words; empty when nothing applies
// (a disabled channel always gives an empty text).
QString ChannelStateText(const TChannel *channel);

// The description of an action of Map with the parameter values P1..P3,
// shown for Channel (may be null): the wrapped title, then one line per
// parameter. Lines are separated by "\r\n".
QString FormatActionDescription(const TBrindoActionMap &map, int p1, int p2, int p3, const TChannel *channel);
// FormatActionDescription of a stored action, for its subject. Raises the
// catalogue's exception when the subject's module has no action of that code.
QString FormatChannelActionDescription(const TChannelAction &action);
// The threshold of sensor mode 1-4 of a configured analog input through its
// curve, with the unit behind it ("21.5°C"); empty for any other channel.
// Installed by the analog input model.
using TAnalogModeThresholdText = std::function<QString(const TChannel &channel, int mode)>;
// Installs Lookup (empty: none) and returns the one it replaces.
TAnalogModeThresholdText SetAnalogModeThresholdText(TAnalogModeThresholdText lookup);
// The map's name; for the four sensor-mode actions (140-143) of a configured
// analog input followed by " (" threshold and unit ")".
QString GetActionDisplayName(const TBrindoActionMap &map, const TChannel *channel);
// The action text of the action views: "<full number>. <name>", where the
// name's own placeholders take the subject's and initiator's full captions
// and the parameters P1..P3, in that order; what GetActionDisplayName adds
// behind the name (a unit, say) is appended as plain text and never read as
// a placeholder. Raises like FormatChannelActionDescription.
QString FormatActionViewText(const TChannelAction &action);
// The same for an action Subject does not hold (one left out, say).
QString FormatActionViewText(const TChannel &subject, const TChannel *initiator, int code,
                             const std::array<std::uint8_t, 3> &parameters);
// The one message of a command that left out actions for want of room in
// their subject's module (TChannelActions::AddIfRoom): Heading (empty: "Ces
// actions n'ont pas été ajoutées :"), then a line each that names the
// initiator, the subject, the action and why.
QString ActionsNotAddedText(const std::vector<TActionLeftOut> &actions, const QString &heading = {});
// Fills Items with the response-time choices of Channel: codes 1-3 only for
// a channel that is not virtual, code 4 ("Désactivé") only when AllowDisabled.
void FillResponseTimeItems(const TChannel *channel, QStringList &items, bool allowDisabled);

// Breaks Text into lines of at most Width characters at spaces (the space
// stays at the end of its line), joined by "\r\n"; a word longer than Width
// stays whole.
QString WrapTextAtSpaces(const QString &text, int width);
// Fills Template's placeholders one argument after the other: "%s" and "%d"
// (an optional "n:" index, width and precision are read and ignored but for
// the index) take the next argument, "%%" is a percent sign. Placeholders
// without an argument, and anything else after a "%", stay as they are.
QString FillPlaceholders(const QString &templateText, const QStringList &arguments);
