/*
 * Turns stored parameter numbers into the short texts a user reads, and whole actions into one
 * line. FormatParameterValue is the hub: it picks a formatter by parameter kind, and formatters
 * for packed kinds first cut the value to its low byte. Delay texts go through a code-to-seconds
 * step, so the scale table decides both the number and its wording. The only shared state is the
 * two name-source pointers and the name lists, which are built on first use.
 */
#include "catalogue/ParameterTexts.h"

#include "bus/Utils.h"
#include "catalogue/BrindoActions.h"
#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"

#include <QCoreApplication>

#include <array>

// Null is set before any start-up code runs, so a source installed during another unit's
// initialisation is not overwritten. Callers test the pointer and fall back to a number.
TPaletteColourNameFunc PaletteColourNameFunc = nullptr;
TEdgeLitPageNameFunc EdgeLitPageNameFunc = nullptr;

namespace {

// The context string and the source text together form the translation key. Changing either one
// loses the translation, and Qt then returns the source text.
QString Tr(const char *text) { return QCoreApplication::translate("ParameterTexts", text); }

// An index outside the table gives an empty text, because QStringList::at requires a valid index.
QString TextFromTable(const QStringList &table, int index)
{
    return index >= 0 && index < table.size() ? table.at(index) : QString();
}

std::uint8_t LowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

// One step of the delay scale: codes First..Last stand for
// (code - Offset) * Unit seconds.
struct TDelayScaleStep
{
    int First;
    int Last;
    int Offset;
    int Unit;
};

// The steps must stay ascending and without gaps, because the lookup compares only against Last.
// The offsets make the scale continue across steps: code 119 is 119 s, code 120 is (120 - 112) *
// 15 = 120 s, and code 132 is (132 - 122) * 30 = 300 s.
constexpr std::array<TDelayScaleStep, 8> DelayScale{{
    {1, 119, 0, 1},
    {120, 131, 112, 15},
    {132, 181, 122, 30},
    {182, 211, 152, 60},
    {212, 227, 208, 900},
    {228, 238, 218, 1800},
    {239, 251, 228, 3600},
    {252, 254, 251, 86400},
}};

// Fills "%s" and "%d" placeholders of a pattern in order from the arguments;
// "%%" stands for "%". Anything else, and placeholders beyond the arguments,
// stays as written.
QString FormatPattern(const QString &pattern, const QStringList &arguments)
{
    QString text;
    int next = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar kind = pattern.at(i + 1);
            if (kind == QLatin1Char('%')) {
                text += c;
                ++i;
                continue;
            }
            if ((kind == QLatin1Char('s') || kind == QLatin1Char('d')) && next < arguments.size()) {
                // Inserted text is not scanned again, so a percent sign inside a caption stays
                // literal. Both placeholder kinds draw from the same argument list, whatever their
                // letter.
                text += arguments.at(next++);
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

QString NoDelayText() { return Tr("0s (aucun)"); }

} // namespace

const QStringList &AlarmSourceNames()
{
    // Translated once, on the first call, and kept; a translator installed later does not change
    // these texts. The position in the list is the stored value, so the order must not change.
    static const QStringList names{
        Tr("Alerte 1"),
        Tr("Alerte 2"),
        Tr("Lever du soleil"),
        Tr("Coucher du soleil"),
    };
    return names;
}

const QStringList &SleepTimeNames()
{
    static const QStringList names{
        Tr("Pas d'action"),
        Tr("Jusqu'à l'étape de programme suivante"),
        Tr("Temps de sommeil par défaut"),
    };
    return names;
}

int DelayCodeToSeconds(int code)
{
    if (code <= 0)
        return 0;
    for (const TDelayScaleStep &step : DelayScale) {
        if (code <= step.Last)
            return (code - step.Offset) * step.Unit;
    }
    // Reached only for codes above 254, which get (254 - 251) * 86400 = 259200 s.
    const TDelayScaleStep &last = DelayScale.back();
    return (last.Last - last.Offset) * last.Unit;
}

int BlindDelayCodeToSeconds(int code)
{
    // The cap joins the scale smoothly: code 149 gives (149 - 122) * 30 = 810 s and code 150 would
    // give 840 s anyway.
    return code >= 150 ? 840 : DelayCodeToSeconds(code);
}

QString FormatDelayCode(int value)
{
    // Tested before the conversion, which would otherwise turn 255 into three days.
    if (value >= 255)
        return Tr("Continu");
    if (value <= 0)
        return NoDelayText();

    // Split from the largest unit down, leaving out units that are zero. Code 130 is 270 s and
    // reads "4min30s". Codes here are at least 1, so the text is never empty.
    int seconds = DelayCodeToSeconds(value);
    const int days = seconds / 86400;
    seconds %= 86400;
    const int hours = seconds / 3600;
    seconds %= 3600;
    const int minutes = seconds / 60;
    seconds %= 60;

    QString text;
    if (days > 0)
        text += Tr("%1d").arg(days);
    if (hours > 0)
        text += Tr("%1h").arg(hours);
    if (minutes > 0)
        text += Tr("%1min").arg(minutes);
    if (seconds > 0)
        text += Tr("%1s").arg(seconds);
    return text;
}

QString FormatDelay10ms(int value)
{
    // Widened before multiplying, so a large value cannot overflow int.
    return Tr("%1 ms").arg(static_cast<long long>(value) * 10);
}

QString FormatBlindDelay(int value)
{
    if (value <= 0)
        return NoDelayText();
    // At most 840 s, so minutes and seconds are enough. Code 255 reads as 14 minutes here, not as
    // continuous.
    const int seconds = BlindDelayCodeToSeconds(value);
    QString text;
    if (seconds / 60 > 0)
        text += Tr("%1min").arg(seconds / 60);
    if (seconds % 60 > 0)
        text += Tr("%1s").arg(seconds % 60);
    return text;
}

QString FormatPercentage(int value)
{
    return QString::number(value) + QLatin1Char('%');
}

QString FormatShutterPosition(int value)
{
    const QString text = FormatPercentage(value);
    if (value == 0)
        return Tr("%1 (%2)").arg(text, Tr("compl. monté"));
    if (value == 100)
        return Tr("%1 (%2)").arg(text, Tr("compl. descendu"));
    return text;
}

QString FormatDimTime(int value)
{
    const std::uint8_t byte = LowByte(value);
    // These are the lowest and highest counts in either unit; all four read as the fastest time
    // instead of a number.
    if (byte == 0 || byte == 127 || byte == 128 || byte == 255)
        return Tr("Temps de variation le plus vite");
    // Bit 7 selects minutes and the lower seven bits hold the count: 5 reads as 5 s, 133 (128 + 5)
    // as 5 min.
    const QString number = QString::number(byte & 0x7F);
    return (byte & 0x80) ? number + Tr("min") : number + Tr("s");
}

QString FormatEdges(int value)
{
    const std::uint8_t byte = LowByte(value);
    QStringList edges;
    if (GetLeftEdge(byte))
        edges << Tr("Gauche");
    if (GetTopEdge(byte))
        edges << Tr("Haut");
    if (GetRightEdge(byte))
        edges << Tr("Droite");
    if (GetBottomEdge(byte))
        edges << Tr("En bas");
    return edges.isEmpty() ? Tr("Désactivé") : edges.join(QLatin1Char('/'));
}

QString FormatPage(int value)
{
    // Pages count from 0, so 0 to 7 read as "Page 1" to "Page 8" and anything higher means all
    // pages.
    const int page = GetEdgePage(LowByte(value));
    return page < 8 ? Tr("Page %1").arg(page + 1) : Tr("Tout");
}

QString FormatEnabled(bool value)
{
    return value ? Tr("Activé") : Tr("Désactivé");
}

QString FormatPriority(int value)
{
    switch (value) {
    case 1:
        return Tr("Priorité basse");
    case 2:
        return Tr("Priorité moyenne");
    case 3:
        return Tr("Priorité haute");
    default:
        return QString();
    }
}

QString FormatPaletteColour(const TModule *module, int colour)
{
    // Checked before the name source, which is therefore never asked about 31.
    if (colour == 31)
        return Tr("Pas de rétroaction");
    if (module && PaletteColourNameFunc)
        return PaletteColourNameFunc(*module, colour);
    return FormatColourNumber(colour);
}

QString FormatColourNumber(int colour)
{
    if (colour == 31)
        return Tr("Pas de rétroaction");
    // Colour numbers count from 0, so 4 reads as "Couleur 5".
    return Tr("Couleur %1").arg(colour + 1);
}

QString FormatUnlockPage(const TModule *module, int page)
{
    // With a module the page number is shown as it is, without the added 1 of FormatPage.
    if (module)
        return Tr("Page %1").arg(page);
    if (EdgeLitPageNameFunc)
        return EdgeLitPageNameFunc(page);
    return QString::number(page);
}

QString FormatAlarmSource(int value)
{
    return TextFromTable(AlarmSourceNames(), value);
}

QString FormatSleepTime(int value)
{
    return TextFromTable(SleepTimeNames(), value);
}

QString FormatParameterValue(TBrindoActionParameterType kind, int value, const TModule *module)
{
    // Only the packed kinds use this byte. Delays and percentages get the full value, so 300 reads
    // as continuous for a delay code.
    const std::uint8_t byte = LowByte(value);
    switch (kind) {
    case vtDelayTime:
        return FormatDelayCode(value);
    case vtPercentage:
        return FormatPercentage(value);
    case vtShutterPercentage:
        return FormatShutterPosition(value);
    case vtAtmosphericDimTime:
        return FormatDimTime(value);
    case vtAlarmSunriseSunset:
        return FormatAlarmSource(value);
    case vtSleepTime:
        return FormatSleepTime(value);
    case vtEdge:
        return FormatEdges(value);
    case vtBPCColorNumber:
    case vtBPCColorNumberFeedback: {
        const int colour = GetColorNumber(byte);
        // Here 0 means off, so the first colour shown by number is 1, as "Couleur 2".
        if (colour == 0)
            return Tr("Éteindre");
        if (colour == 31)
            return Tr("Pas de rétroaction");
        return module ? FormatPaletteColour(module, colour) : FormatColourNumber(colour);
    }
    case vtBPCPriority:
        return FormatPriority(GetColorPriority(byte));
    case vtBPCBlink:
        return FormatEnabled(GetColorBlink(byte));
    case vtPage:
        return FormatPage(value);
    case vtUnlockKeyPressPage_Page:
        return FormatUnlockPage(module, GetUnlockPage(byte));
    case vtUnlockKeyPressPage_KeyPress:
        return GetUnlockOnKeyPress(byte) ? Tr("Oui") : Tr("Non");
    case vtDelayTimeMS:
        return FormatDelay10ms(value);
    case vtDelayTimeBlind:
        return FormatBlindDelay(value);
    default:
        return QString();
    }
}

QString GetParameterValueText(const TChannel *channel, const TBrindoActionParameter &parameter)
{
    // Reads the parameter's scratch Value, so the caller must set it beforehand.
    return FormatParameterValue(parameter.ParameterType, parameter.Value, channel ? channel->GetParent() : nullptr);
}

QString GetChannelActionText(const TChannelAction &action)
{
    const TChannel *subject = action.GetSubject();
    const TChannel *initiator = action.GetInitiator();
    const TBrindoAction catalogueAction = GetActionForChannel(*subject, action.GetActionCode());
    const TBrindoActionMap &map = *catalogueAction.Map;
    const QString pattern = QString::number(map.GetFullNumber()) + QStringLiteral(". ") + map.Name;
    // The order is fixed: subject, initiator, then the three parameters. A missing initiator still
    // passes an empty text, which keeps the parameters in their places. The subject must not be
    // null.
    return FormatPattern(pattern, {subject->GetFullCaption(),
                                   initiator ? initiator->GetFullCaption() : QString(),
                                   QString::number(action.GetParam(0)),
                                   QString::number(action.GetParam(1)),
                                   QString::number(action.GetParam(2))});
}
