/*
 * Turns channels, readings and catalogue actions into short display texts. State numbers go
 * through fixed tables by way of TableText, readings through FormatReading with a unit formatter,
 * and ChannelStateText chooses what fits a given channel. Action texts start from a catalogue map,
 * take its name through GetActionDisplayName and then either list the parameters or fill the
 * name's placeholders. Two pieces of state matter beyond a single expression: the threshold
 * function that SetAnalogModeThresholdText installs, and the map's parameter values, which
 * FormatActionDescription overwrites while it runs.
 */
#include "app/project/ChannelTexts.h"

#include "app/project/Formatting.h"
#include "bus/Utils.h"
#include "catalogue/BrindoActions.h"
#include "catalogue/ParameterTexts.h"
#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/OpenCollector.h"
#include "core/PowerSettings.h"
#include "models/MeteoSensor.h"
#include "models/Relay.h"

#include <QCoreApplication>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Tr looks texts up under this context, so it has to equal the literal in the QT_TRANSLATE_NOOP
// marks; a text marked under another name would not be found and would show untranslated.
const char *const Context = "ChannelTexts";

QString Tr(const char *text)
{
    return QCoreApplication::translate(Context, text);
}

// The index is checked as an int before the cast, because -1 as a size_t would be a huge index.
// Tables hold just the marked source texts; translating at each call lets a newly installed
// translator take effect with the next text.
template <std::size_t N>
QString TableText(const std::array<const char *, N> &table, int index)
{
    if (index < 0 || index >= static_cast<int>(N))
        return {};
    return Tr(table[static_cast<std::size_t>(index)]);
}

// In this and the next tables the position is the state or status number itself, so entries cannot
// be reordered or removed from the middle: BlindStateName(4) gives "Descente forcée" because that
// is the fifth entry.
const std::array<const char *, 4> OutputStateTexts = {
    QT_TRANSLATE_NOOP("ChannelTexts", "Normal"), QT_TRANSLATE_NOOP("ChannelTexts", "Inhiber"),
    QT_TRANSLATE_NOOP("ChannelTexts", "Allumage forcée"), QT_TRANSLATE_NOOP("ChannelTexts", "Extinction forcée")};
const std::array<const char *, 7> BlindStateTexts = {
    QT_TRANSLATE_NOOP("ChannelTexts", "Normal"),           QT_TRANSLATE_NOOP("ChannelTexts", "Inhiber"),
    QT_TRANSLATE_NOOP("ChannelTexts", "Inhibé et descendu"), QT_TRANSLATE_NOOP("ChannelTexts", "Inhibé et monté"),
    QT_TRANSLATE_NOOP("ChannelTexts", "Descente forcée"),  QT_TRANSLATE_NOOP("ChannelTexts", "Montée forcée"),
    QT_TRANSLATE_NOOP("ChannelTexts", "Forcé sur pos. actuelle")};
const std::array<const char *, 3> RelayStatusTexts = {QT_TRANSLATE_NOOP("ChannelTexts", "Allumer"),
                                                      QT_TRANSLATE_NOOP("ChannelTexts", "Éteindre"),
                                                      QT_TRANSLATE_NOOP("ChannelTexts", "Minuteur")};
const std::array<const char *, 3> ButtonStatusTexts = {QT_TRANSLATE_NOOP("ChannelTexts", "Lâché"),
                                                       QT_TRANSLATE_NOOP("ChannelTexts", "Pression"),
                                                       QT_TRANSLATE_NOOP("ChannelTexts", "Pression+")};
const std::array<const char *, 3> BlindStatusTexts = {QT_TRANSLATE_NOOP("ChannelTexts", "Arrêt"),
                                                      QT_TRANSLATE_NOOP("ChannelTexts", "Monté"),
                                                      QT_TRANSLATE_NOOP("ChannelTexts", "Descendu")};
const std::array<const char *, 5> ResponseTimeNames = {
    QT_TRANSLATE_NOOP("ChannelTexts", "Immédiat"), QT_TRANSLATE_NOOP("ChannelTexts", "1s"),
    QT_TRANSLATE_NOOP("ChannelTexts", "2s"), QT_TRANSLATE_NOOP("ChannelTexts", "3s"),
    QT_TRANSLATE_NOOP("ChannelTexts", "Désactivé")};

// Unit symbols stay out of translation, unlike the tables above; PowerUnitName reads them as UTF-8
// because of the "³".
const std::array<const char *, 3> PowerUnitNames = {"l/h", "m³/h", "W"};
const char *const LitresText = QT_TRANSLATE_NOOP("ChannelTexts", "litres");

// Value and unit of the first step of a ladder at which the value is 1 or
// more: each further step multiplies by Factor; the last step takes what
// is left.
template <typename Format>
QString FormatLadder(double value, const QStringList &units, double factor, Format format)
{
    // FormatKWh(0.0004) goes from 0.0004 kWh to 0.4 Wh to 400 mWh and ends as "400.00 mWh". The
    // bound on step keeps units.at in range for 0, which never reaches 1 and comes out as "0.00
    // mWh". Units needs at least one entry.
    qsizetype step = 0;
    while (value < 1 && step + 1 < units.size()) {
        value *= factor;
        ++step;
    }
    return format(value) + QLatin1Char(' ') + units.at(step);
}

// Puts the values of the first three parameters of a map back when it goes,
// whatever happened in between.
class TBorrowedParameterValues
{
public:
    // Values are set by position and stop at the map's last parameter, so a map with one parameter
    // takes the first value alone. Each old value is saved before it is overwritten, which leaves
    // m_saved with one entry per changed parameter.
    TBorrowedParameterValues(const TBrindoActionMap &map, std::initializer_list<int> values) : m_map(map)
    {
        int i = 0;
        for (int value : values) {
            if (i >= map.Parameters.GetCount())
                break;
            TBrindoActionParameter *parameter = map.Parameters.GetItem(i++);
            m_saved.push_back(parameter->Value);
            parameter->Value = value;
        }
    }
    ~TBorrowedParameterValues()
    {
        // Restoring goes by index over what was saved, so the map has to outlive this object and
        // keep its parameters in the same order until then.
        for (std::size_t i = 0; i < m_saved.size(); ++i)
            m_map.Parameters.GetItem(static_cast<int>(i))->Value = m_saved[i];
    }
    // A copy would carry the same saved values and write them back a second time, possibly over
    // newer ones.
    TBorrowedParameterValues(const TBorrowedParameterValues &) = delete;
    TBorrowedParameterValues &operator=(const TBorrowedParameterValues &) = delete;

private:
    const TBrindoActionMap &m_map;
    std::vector<int> m_saved;
};

// Kind is the type under which the packed value is read for this part; Name is the marked label,
// which FormatActionDescription translates when it builds the line.
struct TParameterPart
{
    TBrindoActionParameterType Kind;
    const char *Name;
};

// The parts a packed parameter is shown as; empty for a plain parameter.
std::vector<TParameterPart> ParameterParts(TBrindoActionParameterType kind, const TChannel *channel)
{
    switch (kind) {
    case vtColorNumberPriorityBlink:
    case vtColorNumberPriorityBlinkFeedback:
        // Both kinds split into the same three lines; they differ in the type under which the
        // colour is read.
        return {{vtBPCBlink, QT_TRANSLATE_NOOP("ChannelTexts", "Clignoter")},
                {vtBPCPriority, QT_TRANSLATE_NOOP("ChannelTexts", "Priorité de la couleur")},
                {kind == vtColorNumberPriorityBlink ? vtBPCColorNumber : vtBPCColorNumberFeedback,
                 QT_TRANSLATE_NOOP("ChannelTexts", "Couleur")}};
    case vtPageEdge: {
        // The page line is added when there is no channel to go by or when the channel's module is
        // an XEG4D. A channel without a parent gets the edge line alone.
        std::vector<TParameterPart> parts{{vtEdge, QT_TRANSLATE_NOOP("ChannelTexts", "Côté")}};
        if (!channel || (channel->GetParent() && channel->GetParent()->GetTypeId() == XEG4D))
            parts.push_back({vtPage, QT_TRANSLATE_NOOP("ChannelTexts", "Page")});
        return parts;
    }
    case vtUnlockKeyPressPage:
        return {{vtUnlockKeyPressPage_KeyPress, QT_TRANSLATE_NOOP("ChannelTexts", "Déverrouiller lors de pression")},
                {vtUnlockKeyPressPage_Page, QT_TRANSLATE_NOOP("ChannelTexts", "Page")}};
    default:
        return {};
    }
}

} // namespace

QString FormatTemperature(double value)
{
    return FormatFixedNumber(value, 1) + QLatin1Char(' ') + Tr(QT_TRANSLATE_NOOP("ChannelTexts", "°C"));
}

QString NotReportedText()
{
    return QStringLiteral("-");
}

QString FormatTemperatureReading(const ITemperatureReading &reading, QString (*format)(double))
{
    return FormatReading(reading.HasTemperature(), reading.GetTemperature(), format);
}

QString FormatTargetReading(const ITemperatureTarget &thermostat, QString (*format)(double))
{
    return FormatReading(thermostat.HasTarget(), thermostat.GetTarget(), format);
}

QString FormatWind(double value)
{
    return FormatFixedNumber(value, 1) + QStringLiteral(" km/h");
}

QString FormatRain(double value)
{
    return FormatFixedNumber(value, 1) + QStringLiteral(" mm/h");
}

QString FormatLight(unsigned value)
{
    return QString::number(value) + QStringLiteral(" lx");
}

// The litre word comes from LitresText, which LitreScaleNames uses too, so a unit name and a
// formatted amount show the same translated word.
QString EnergyUnitName(int unit)
{
    switch (unit) {
    case cuLiter:
        return Tr(LitresText);
    case cuCubicMeter:
        return QStringLiteral("m³");
    case cuKilowattHour:
        return QStringLiteral("kWh");
    default:
        return {};
    }
}

QString PowerUnitName(int unit)
{
    if (unit < 0 || unit >= static_cast<int>(PowerUnitNames.size()))
        return {};
    return QString::fromUtf8(PowerUnitNames[static_cast<std::size_t>(unit)]);
}

QString GetPowerUnitName(const TPowerSettings &settings)
{
    return PowerUnitName(settings.UnitType);
}

// Largest unit first, each a thousandth of the one before, to match the factor 1000 that FormatKWh
// passes to FormatLadder. One factor serves the whole ladder, so a new step has to keep that
// ratio.
QStringList KWhScaleNames()
{
    return {QStringLiteral("kWh"), QStringLiteral("Wh"), QStringLiteral("mWh")};
}

QStringList LitreScaleNames()
{
    return {Tr(LitresText), QStringLiteral("dl"), QStringLiteral("cl"), QStringLiteral("ml")};
}

QStringList CubicMetreScaleNames()
{
    return {QStringLiteral("m³"), QStringLiteral("dm³"), QStringLiteral("cm³")};
}

QString FormatKWh(double value)
{
    return FormatLadder(value, KWhScaleNames(), 1000, [](double v) { return FormatFixedNumber(v, 2); });
}

// The factor 10 fits the litre steps: 0.05 litres becomes 0.5 dl, then 5 cl, and stops there as "5
// cl".
QString FormatLitres(double value)
{
    return FormatLadder(value, LitreScaleNames(), 10, [](double v) { return FormatGeneralNumber(v, 3); });
}

QString FormatCubicMetres(double value)
{
    return FormatLadder(value, CubicMetreScaleNames(), 1000, [](double v) { return FormatGeneralNumber(v, 3); });
}

QString FormatEnergyValue(const TPowerSettings &settings, double value)
{
    switch (settings.UnitType) {
    case cuLiter:
        return FormatLitres(value);
    case cuCubicMeter:
        return FormatCubicMetres(value);
    case cuKilowattHour:
        return FormatKWh(value);
    default:
        return QStringLiteral("-");
    }
}

QString FormatEnergy(const TPowerSettings &settings)
{
    return FormatEnergyValue(settings, settings.Energy);
}

// A power of -12.5 in W gives "<12.50 W": fabs drops the sign and the "<" stands for it. With a
// unit number outside the table the number stands alone, without a trailing space.
QString FormatPower(const TPowerSettings &settings)
{
    const QString unit = GetPowerUnitName(settings);
    QString text = FormatFixedNumber(std::fabs(settings.Power), 2);
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    return settings.Power < 0 ? QStringLiteral("<") + text : text;
}

QString ResponseTimeName(int code)
{
    return TableText(ResponseTimeNames, code);
}

QString ButtonStatusName(int status)
{
    return TableText(ButtonStatusTexts, status);
}

QString RelayStatusName(int status)
{
    return TableText(RelayStatusTexts, status);
}

QString ChannelStateName(int state)
{
    return TableText(OutputStateTexts, state);
}

QString BlindStatusName(int status)
{
    return TableText(BlindStatusTexts, status);
}

QString BlindStateName(int state)
{
    return TableText(BlindStateTexts, state);
}

// The first check that applies wins, so their order is the priority: the lock, counted energy, a
// state other than normal, then the live value. A channel class can implement several of these
// interfaces, and moving a check changes what such a channel shows.
QString ChannelStateText(const TChannel *channel)
{
    if (!channel || channel->GetDisabled())
        return {};
    if (auto *lockable = dynamic_cast<const ILockable *>(channel); lockable && lockable->GetLocked())
        return Tr(QT_TRANSLATE_NOOP("ChannelTexts", "Verrouillé"));
    // A counter without pulses falls through to the checks below. One with pulses that is not yet
    // synchronized shows "-" through FormatReading. The const_cast is needed to call
    // GetPowerSettings on a const channel; the settings are only read here.
    if (auto *power = dynamic_cast<const IPowerSettings *>(channel); power && power->HasPowerSettings()) {
        auto *settings = const_cast<IPowerSettings *>(power)->GetPowerSettings();
        if (settings && settings->Pulses > 0)
            return FormatReading(settings->HasSynchronized, *settings, [](const TPowerSettings &counted) {
                return QStringLiteral("%1 | %2").arg(FormatEnergy(counted), FormatPower(counted));
            });
    }
    // State 0 is "Normal" and is passed over so that the live status below can show. A channel in
    // state 2 reads "Allumage forcée" whatever its status is; the blind check that follows works
    // the same way.
    if (auto *output = dynamic_cast<const IChannelState *>(channel); output && output->GetChannelState() != 0)
        return TableText(OutputStateTexts, output->GetChannelState());
    if (auto *blind = dynamic_cast<const IBlindState *>(channel); blind && blind->GetBlindState() != 0)
        return TableText(BlindStateTexts, blind->GetBlindState());
    if (auto *relay = dynamic_cast<const TRelay *>(channel))
        return TableText(RelayStatusTexts, relay->GetStatus());
    if (auto *dimmer = dynamic_cast<const IDimmerLevel *>(channel))
        return QString::number(dimmer->GetDimmerLevel()) + QLatin1Char('%');
    if (auto *temperature = dynamic_cast<const ITemperatureReading *>(channel))
        return FormatTemperatureReading(*temperature);
    if (auto *button = dynamic_cast<const IButtonStatus *>(channel))
        return TableText(ButtonStatusTexts, button->GetButtonStatus());
    // Status 1 at position 40 gives "Monté (40%)"; a blind that does not implement IBlindPosition
    // shows the word alone.
    if (auto *blind = dynamic_cast<const IBlindStatus *>(channel)) {
        QString text = TableText(BlindStatusTexts, blind->GetBlindStatus());
        if (auto *position = dynamic_cast<const IBlindPosition *>(channel))
            text += QStringLiteral(" (%1%)").arg(position->GetBlindPosition());
        return text;
    }
    // What is left is told apart by type id. The cast still has to succeed: an object of another
    // class under a sensor's id gives an empty text instead of a bad access.
    switch (channel->GetTypeId()) {
    case chMeteoSensorWind:
        if (auto *wind = dynamic_cast<const TMeteoSensorWind *>(channel))
            return FormatReading(wind->HasValue(), wind->GetWindSpeed(), FormatWind);
        return {};
    case chMeteoSensorIlluminance:
        // A negative value is raised to 0 before the cast, since -1 as an unsigned would show as
        // 4294967295 lx.
        if (auto *light = dynamic_cast<const TMeteoSensorIlluminance *>(channel))
            return FormatReading(light->HasValue(), static_cast<unsigned>(std::max(0, light->GetIlluminance())),
                                 FormatLight);
        return {};
    case chMeteoSensorRain:
        if (auto *rain = dynamic_cast<const TMeteoSensorRain *>(channel))
            return FormatReading(rain->HasValue(), rain->GetRainAmount(), FormatRain);
        return {};
    case chOpenCollector:
        return channel->IsActive() ? TableText(RelayStatusTexts, rsOn) : TableText(RelayStatusTexts, rsOff);
    default:
        return {};
    }
}

QString WrapTextAtSpaces(const QString &text, int width)
{
    // With width 5, "aa bb cc" is searched backwards from index 4 and breaks at the space at index
    // 2, giving "aa ", a line break and "bb cc". The remaining five characters fit, so the loop
    // ends.
    QString result;
    int start = 0;
    while (text.size() - start > width) {
        // The last space that still fits on the line, the space included.
        int breakAt = -1;
        for (int i = start + width - 1; i >= start; --i)
            if (text.at(i) == QLatin1Char(' ')) {
                breakAt = i;
                break;
            }
        if (breakAt < 0) {
            // A word longer than the line: break behind it.
            breakAt = text.indexOf(QLatin1Char(' '), start + width);
            // No space is left at all, so the rest goes out whole as the last line.
            if (breakAt < 0)
                break;
        }
        // The space stays on the finished line and start moves behind it, so each round advances
        // and the loop comes to an end.
        result += text.mid(start, breakAt + 1 - start) + QStringLiteral("\r\n");
        start = breakAt + 1;
    }
    return result + text.mid(start);
}

// Works in a single pass: arguments are appended to the result and not scanned again, so a "%s"
// inside a channel's caption stays as it is.
QString FillPlaceholders(const QString &templateText, const QStringList &arguments)
{
    QString result;
    int next = 0;
    for (int i = 0; i < templateText.size(); ++i) {
        const QChar c = templateText.at(i);
        if (c != QLatin1Char('%')) {
            result += c;
            continue;
        }
        if (i + 1 < templateText.size() && templateText.at(i + 1) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        // %[index:][-][width][.precision]type
        int j = i + 1;
        // Digits count as an index only when a colon follows them. In "%5s" there is none, so j
        // stays at the 5, which is then skipped as a width.
        int index = -1;
        int digitsEnd = j;
        while (digitsEnd < templateText.size() && templateText.at(digitsEnd).isDigit())
            ++digitsEnd;
        if (digitsEnd > j && digitsEnd < templateText.size() && templateText.at(digitsEnd) == QLatin1Char(':')) {
            index = templateText.mid(j, digitsEnd - j).toInt();
            j = digitsEnd + 1;
        }
        if (j < templateText.size() && templateText.at(j) == QLatin1Char('-'))
            ++j;
        while (j < templateText.size() && (templateText.at(j).isDigit() || templateText.at(j) == QLatin1Char('.')))
            ++j;
        const QChar type = j < templateText.size() ? templateText.at(j).toLower() : QChar();
        // An explicit index also moves the running position: with the arguments a, b, c the
        // template "%1:s/%s" gives "b/c". Indexes count from 0.
        const int argument = index >= 0 ? index : next;
        if ((type == QLatin1Char('s') || type == QLatin1Char('d')) && argument < arguments.size()) {
            result += arguments.at(argument);
            next = argument + 1;
            i = j;
        } else {
            // Only the "%" is copied and i stays on it, so the characters behind it go out as
            // plain text in the next rounds: "50% max" comes back unchanged.
            result += c;
        }
    }
    return result;
}

namespace {

// A function-local static is built on first use, so a lookup can be installed even while other
// units' static objects are still being initialized.
TAnalogModeThresholdText &AnalogModeThresholdText()
{
    static TAnalogModeThresholdText lookup;
    return lookup;
}

} // namespace

TAnalogModeThresholdText SetAnalogModeThresholdText(TAnalogModeThresholdText lookup)
{
    // After the swap the parameter holds the former lookup, which the caller can pass back in
    // later to restore it.
    std::swap(AnalogModeThresholdText(), lookup);
    return lookup;
}

QString GetActionDisplayName(const TBrindoActionMap &map, const TChannel *channel)
{
    const int fullNumber = map.GetFullNumber();
    const TAnalogModeThresholdText &threshold = AnalogModeThresholdText();
    // Full numbers 140 to 143 become modes 1 to 4, for example 142 - 139 = 3. The lookup is tested
    // first because calling an empty std::function throws; an empty answer from it leaves the
    // plain name.
    if (channel && threshold && fullNumber >= 140 && fullNumber <= 143) {
        const QString text = threshold(*channel, fullNumber - 139);
        if (!text.isEmpty())
            return QStringLiteral("%1 (%2)").arg(map.Name, text);
    }
    return map.Name;
}

QString FormatActionDescription(const TBrindoActionMap &map, int p1, int p2, int p3, const TChannel *channel)
{
    // The map's parameters carry the values that the loop below formats, so p1 to p3 are lent to
    // them until the function returns or throws. By then the text is complete. Parameters after
    // the third keep the value they had.
    const TBorrowedParameterValues borrowed(map, {p1, p2, p3});
    // The name goes in with the last arg call, so a "%1" of its own is not taken for a place
    // marker. Only this title is wrapped, at 100 characters.
    QString text = WrapTextAtSpaces(
        QStringLiteral("%1. %2").arg(map.GetFullNumber()).arg(GetActionDisplayName(map, channel)), 100);
    // Each parameter line starts with its own line break, so this extra one leaves an empty line
    // below the title. Without parameters nothing follows the title.
    if (map.Parameters.GetCount() > 0)
        text += QStringLiteral("\r\n");
    for (const TBrindoActionParameter *parameter : map.Parameters) {
        const std::vector<TParameterPart> parts = ParameterParts(parameter->ParameterType, channel);
        if (parts.empty()) {
            text += QStringLiteral("\r\n%1: %2").arg(parameter->Name, GetParameterValueText(channel, *parameter));
            continue;
        }
        for (const TParameterPart &part : parts) {
            // Each part gets a temporary parameter with the whole packed value and its own type;
            // the type, not the value, makes the lines differ. The map's own parameter keeps its
            // type and name.
            const auto transient = std::make_unique<TBrindoActionParameter>(-1, part.Kind, Tr(part.Name), QString(), 0);
            transient->Value = parameter->Value;
            text += QStringLiteral("\r\n%1: %2").arg(transient->Name, GetParameterValueText(channel, *transient));
        }
    }
    return text;
}

QString FormatChannelActionDescription(const TChannelAction &action)
{
    // The subject is dereferenced at once, so the action must have one; an action without a
    // subject cannot be described.
    const TChannel *subject = action.GetSubject();
    const TBrindoAction found = GetActionForChannel(*subject, action.GetActionCode());
    return FormatActionDescription(*found.Map, action.GetParam(0), action.GetParam(1), action.GetParam(2), subject);
}

QString FormatActionViewText(const TChannelAction &action)
{
    return FormatActionViewText(*action.GetSubject(), action.GetInitiator(), action.GetActionCode(),
                                {action.GetParam(0), action.GetParam(1), action.GetParam(2)});
}

QString FormatActionViewText(const TChannel &subject, const TChannel *initiator, int code,
                             const std::array<std::uint8_t, 3> &parameters)
{
    const TBrindoAction found = GetActionForChannel(subject, code);
    const QString name = found.Map->Name;
    const QString displayName = GetActionDisplayName(*found.Map, &subject);
    // Whatever the display name adds to the catalogue name is plain text.
    const QString added = displayName.startsWith(name) ? displayName.mid(name.size()) : QString();
    // The order is what the catalogue names count on: 0 is the subject, 1 the initiator, 2 to 4
    // the parameters. A missing initiator therefore leaves an empty string in its place instead of
    // shifting the parameters forward.
    const QStringList arguments = {subject.GetFullCaption(), initiator ? initiator->GetFullCaption() : QString(),
                                   QString::number(parameters[0]), QString::number(parameters[1]),
                                   QString::number(parameters[2])};
    return QStringLiteral("%1. ").arg(found.Map->GetFullNumber()) + FillPlaceholders(name, arguments) + added;
}

QString ActionsNotAddedText(const std::vector<TActionLeftOut> &actions, const QString &heading)
{
    // An empty list of actions still returns this heading line, so a caller that wants no message
    // then has to check the list itself.
    QStringList lines{heading.isEmpty() ? Tr(QT_TRANSLATE_NOOP("ChannelTexts", "Ces actions n'ont pas été ajoutées :"))
                                        : heading};
    for (const TActionLeftOut &action : actions) {
        QString name;
        // An action code that the catalogue does not know raises an exception; caught here, it
        // costs that line its name and not the user the whole message.
        try {
            name = FormatActionViewText(*action.Subject, action.Initiator, action.Code, action.Parameters);
        } catch (const std::exception &) {
            // This text has a "%d" rather than a "%1", so FillPlaceholders fills it and not
            // QString::arg. It is looked up under the context "TMainForm", not the one Tr uses.
            name = FillPlaceholders(QCoreApplication::translate("TMainForm", "Action inconnue (%d)"),
                                    {QString::number(action.Code)});
        }
        // A subject without a module is named by its own caption, and its version is then given as
        // build 0.
        const TModule *module = action.Subject->GetParent();
        const QString moduleCaption = module ? module->GetFullCaption() : action.Subject->GetFullCaption();
        // Only arNoPlace blames the module's version; any other value of Room is reported as a
        // full action table.
        const QString reason =
            action.Room == arNoPlace
                ? Tr(QT_TRANSLATE_NOOP("ChannelTexts", "%1 ne peut pas la garder à sa version %2"))
                      .arg(moduleCaption, BuildToStr(module ? module->GetBuild() : 0))
                : Tr(QT_TRANSLATE_NOOP("ChannelTexts", "la table d'actions de %1 est pleine")).arg(moduleCaption);
        lines << Tr(QT_TRANSLATE_NOOP("ChannelTexts", "%1 → %2 : %3 — %4"))
                     .arg(action.Initiator ? action.Initiator->GetFullCaption() : QString(),
                          action.Subject->GetFullCaption(), name, reason);
    }
    return lines.join(QLatin1Char('\n'));
}

void FillResponseTimeItems(const TChannel *channel, QStringList &items, bool allowDisabled)
{
    // The list is emptied first, so earlier choices do not pile up when it is filled again for
    // another channel.
    items.clear();
    const bool isVirtual = channel && channel->GetOptions().Contains(coVirtual);
    // Skipped codes close up, so a position in the list is not a code: a virtual channel with
    // allowDisabled gets "Immédiat" and "Désactivé", where position 1 stands for code 4. A null
    // channel counts as not virtual and gets codes 1 to 3.
    for (int code = 0; code <= 4; ++code) {
        if (code >= 1 && code <= 3 && isVirtual)
            continue;
        if (code == 4 && !allowDisabled)
            continue;
        items.append(ResponseTimeName(code));
    }
}
