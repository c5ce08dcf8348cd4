/*
 * Turns an analog input's sensor settings into preset text and back again. Saving builds the
 * complete byte array first and then hands it to the file writer. Loading runs in two stages: the
 * first parses and checks the bytes into a TAnalogPreset without changing the input, the second
 * copies that preset into the input. A refusal in the first stage is an exception, so the second
 * does not start. The reading loop carries two pieces of running state, the current section and
 * the current sensor type, so the order of the lines in a file matters.
 */
#include "editors/AnalogPresetFile.h"

#include "bus/Exception.h"
#include "bus/Utils.h"
#include "editors/PresetFileSteps.h"
#include "core/AnalogInput.h"
#include "models/AnalogCalibration.h"
#include "models/AnalogChannels.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringList>

#include <charconv>
#include <cmath>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString InfoHeader = QStringLiteral("[Info]");
const QString DataHeader = QStringLiteral("[Data]");
constexpr int HighestPrecision = 3;
constexpr int HighestSensorType = 3;

QString Tr(const char *text)
{
    return QCoreApplication::translate("TAnalogPresetFile", text);
}

// Being noreturn, it lets callers use an optional's value right after the check that calls it. The
// reason is filled in last, so a "%1" inside it would not be taken for a placeholder.
[[noreturn]] void Refuse(int line, const QString &reason)
{
    throw Exception(Tr("Fichier de capteur refusé, ligne %1 : %2").arg(line).arg(reason));
}

// A decimal number with "," or "." as its decimal sign; no blanks, no
// thousands separator.
std::optional<long double> ParseNumber(QString text)
{
    // from_chars knows only the point as decimal sign and takes no leading plus, so the text is
    // adapted first: "+3,5" becomes "3.5".
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    const QByteArray latin = text.toLatin1();
    if (latin.isEmpty() || text.contains(QChar(0xFFFD)))
        return std::nullopt;
    long double value = 0;
    const char *end = latin.constData() + latin.size();
    // The whole text must be used up. "1.234,5" has become "1.234.5" by now, parsing stops at the
    // second point, and the number is refused.
    const auto [ptr, ec] = std::from_chars(latin.constData(), end, value);
    // Beyond a double's range the number could not be written back.
    if (ec != std::errc() || ptr != end || !std::isfinite(static_cast<double>(value)))
        return std::nullopt;
    return value;
}

std::optional<int> ParseInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Removes every "Â" and "â" (the lead byte a UTF-8 editor writes before "°").
QString WithoutLeadBytes(QString text)
{
    text.remove(QChar(0x00C2));
    text.remove(QChar(0x00E2));
    return text;
}

// The input's default caption: "Capteur n" with its input number.
QString DefaultInputCaption(const TAnalogInChannel &input)
{
    // An input with id 9 gets "Capteur 1". The text goes through the translator, so it follows the
    // language in use.
    return QCoreApplication::translate("TXAI4", "Capteur %1").arg(input.GetId() - 8);
}

} // namespace

QString TAnalogPresetFile::FileFilter()
{
    return Tr("Brindo sensor configuration file (*.tsc)") + QStringLiteral("|*.tsc");
}

QString TAnalogPresetFile::FormatNumber(long double value)
{
    // The 'g' form gives "1e+20" and "1e-05"; the block below drops the plus and the leading zeros
    // of the exponent. A plain number skips that block, so 21.5 ends as "21,5".
    QString text = QString::number(static_cast<double>(value), 'g', 15);
    // The exponent as "1E20" / "1E-5".
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        if (exponent.startsWith(QLatin1Char('+')) || negative)
            exponent.remove(0, 1);
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = mantissa + QStringLiteral("E") + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QByteArray TAnalogPresetFile::Write(const TAnalogInChannel &input)
{
    QString text;
    text += InfoHeader + CrLf;
    text += QStringLiteral("Name=") + input.GetCaption() + CrLf;
    text += QStringLiteral("Manufacturer=") + CrLf;
    text += QStringLiteral("Description=") + CrLf;
    // Parse takes the name from this key and passes over "Name".
    text += QStringLiteral("SensorName=") + input.GetCaption() + CrLf;
    text += QStringLiteral("UnitCharacter=") + input.GetUnitCharacter() + CrLf;
    text += QStringLiteral("Precision=") + QString::number(input.AnalogData().GetDecimalPoints()) + CrLf;
    // Must stay ahead of the points, because Parse converts each point with the type it has read
    // so far.
    text += QStringLiteral("SensorType=") + QString::number(input.GetSensorType()) + CrLf;
    text += DataHeader + CrLf;
    const TAnalogXYPoints &points = input.AnalogData().XYPoints();
    for (int i = 0; i < points.GetCount(); ++i) {
        const TAnalogXYPoint *point = points.GetItem(i);
        text += FormatNumber(input.RawToMeasurement(point->Raw)) + QStringLiteral("=") + FormatNumber(point->Value)
                + CrLf;
    }
    return ToWindows1252(text);
}

void TAnalogPresetFile::Save(const TAnalogInChannel &input, const QString &fileName)
{
    // An error while building the bytes is raised before WritePresetFile is called.
    const QByteArray bytes = Write(input);
    WritePresetFile(fileName, bytes);
}

TAnalogPreset TAnalogPresetFile::Parse(const QByteArray &bytes, const TAnalogInChannel &input)
{
    enum class TSection { None, Info, Data };
    TAnalogPreset preset;
    TSection section = TSection::None;
    // Starts as the input's own type and follows each "SensorType" line, so a point is converted
    // with the last type given above it.
    int sensorType = input.GetSensorType();
    // An editor that saves in UTF-8 may put a byte-order mark before the
    // first line: it is no part of the text, and it says the text after it
    // is UTF-8 (accented names read as Windows-1252 would come out as two
    // characters each). Without it the file is the program's own code page.
    const QByteArray bom("\xEF\xBB\xBF");
    const bool utf8 = bytes.startsWith(bom);
    // Only the one mark: a second is text (and no header), as in Windows-1252.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8 ? decoder.decode(bytes.mid(bom.size())) : FromWindows1252(bytes);
    QString normalised = text;
    normalised.replace(CrLf, QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalised.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int lineNumber = static_cast<int>(index) + 1;
        const QString &line = lines[index];
        // Headers are compared before any trimming, so one with a blank beside it does not count
        // as a header.
        if (line == InfoHeader) {
            section = TSection::Info;
            continue;
        }
        if (line == DataHeader) {
            section = TSection::Data;
            continue;
        }
        // Blank lines (the end of the file among them) carry nothing.
        if (line.trimmed().isEmpty())
            continue;
        // Splits at each "=", so a data line such as "1=2=3" gives three parts and is refused
        // below.
        QStringList parts = line.split(QLatin1Char('='));
        for (QString &part : parts)
            part = part.trimmed();
        if (section == TSection::Info) {
            const QString &key = parts[0];
            const bool known = key == QLatin1String("UnitCharacter") || key == QLatin1String("Precision")
                               || key == QLatin1String("SensorType") || key == QLatin1String("SensorName");
            // Unknown keys are passed over before the check for "=", so "Manufacturer" or a stray
            // remark in this section does not refuse the file.
            if (!known)
                continue;
            if (parts.size() < 2)
                Refuse(lineNumber, Tr("pas de signe \"=\""));
            const QString &value = parts[1];
            if (key == QLatin1String("UnitCharacter")) {
                // Read as UTF-8, "°" has no stray lead byte to drop, and an
                // "â" of the unit is a letter.
                preset.UnitCharacter = (utf8 ? value : WithoutLeadBytes(value)).left(UnitCharacterLength);
            } else if (key == QLatin1String("Precision")) {
                const std::optional<int> precision = ParseInteger(value);
                if (!precision || *precision < 0 || *precision > HighestPrecision)
                    Refuse(lineNumber, Tr("la précision doit être de 0 à %1").arg(HighestPrecision));
                preset.Precision = *precision;
            } else if (key == QLatin1String("SensorType")) {
                // Apply casts this number to TSensorType without a check of its own, so the range
                // has to be enforced here.
                const std::optional<int> type = ParseInteger(value);
                if (!type || *type < 0 || *type > HighestSensorType)
                    Refuse(lineNumber, Tr("le type de capteur doit être de 0 à %1").arg(HighestSensorType));
                preset.SensorType = *type;
                sensorType = *type;
            } else {
                preset.SensorName = value;
            }
            continue;
        }
        // A point, in the data section or before any header.
        if (parts.size() != 2)
            Refuse(lineNumber, Tr("une ligne de données est de la forme mesure=valeur"));
        const std::optional<long double> measurement = ParseNumber(parts[0]);
        const std::optional<long double> readout = ParseNumber(parts[1]);
        if (!measurement || !readout)
            Refuse(lineNumber, Tr("nombre incorrect"));
        const double step = GetSensorTypeStep(sensorType);
        // Rounds to the nearest raw count: with a step of 0.5, a measurement of 21.3 gives 42.6
        // and so 43. A step of 0 gives count 0 instead of a division by zero.
        const long double raw = step == 0 ? 0 : std::nearbyint(*measurement / step);
        // Checked while still a floating-point number, since casting a value beyond int's range is
        // undefined. A measurement of -0.1 with a step of 0.5 has already rounded to zero and
        // passes.
        if (raw < 0 || raw > TAnalogSensorConfigurationPoint::TopRaw)
            Refuse(lineNumber, Tr("mesure hors de la plage du capteur"));
        preset.Points.push_back({static_cast<int>(raw), *readout, lineNumber});
    }

    // The curve must fit, with the decimals it will have.
    TAnalogData scratch;
    // Without a "Precision" line the input's present decimals are used. They are set ahead of the
    // points, the same order Apply uses.
    scratch.SetDecimalPoints(preset.Precision.value_or(input.AnalogData().GetDecimalPoints()));
    for (const TAnalogPreset::TPoint &point : preset.Points) {
        try {
            scratch.AddXYPoint(point.Raw, point.Value);
        } catch (const std::exception &e) {
            // Joins the curve's own message to the line the point came from, which is why each
            // point carries its line.
            Refuse(point.Line, QString::fromUtf8(e.what()));
        }
    }
    return preset;
}

void TAnalogPresetFile::Apply(TAnalogInChannel &input, const TAnalogPreset &preset)
{
    TAnalogData &curve = input.AnalogData();
    // The old points go first, so a preset without points leaves the curve empty. A field the file
    // did not give causes no call on the input below.
    curve.Clear();
    if (preset.Precision)
        curve.SetDecimalPoints(*preset.Precision);
    for (const TAnalogPreset::TPoint &point : preset.Points)
        curve.AddXYPoint(point.Raw, point.Value);
    if (preset.UnitCharacter)
        input.SetUnitCharacter(*preset.UnitCharacter);
    // The file's name replaces only a caption that begins with the default one, in any letter
    // case.
    if (preset.SensorName
        && input.GetCaption().startsWith(DefaultInputCaption(input), Qt::CaseInsensitive))
        input.SetCaption(*preset.SensorName);
    if (preset.SensorType) {
        // The type is set before it is sent, and both come after the curve and the unit are in
        // place.
        input.SetSensorType(static_cast<TSensorType>(*preset.SensorType));
        input.SendSensorType();
    }
}

void TAnalogPresetFile::Load(TAnalogInChannel &input, const QString &fileName)
{
    // Parse has to return before Apply starts, so a refused file leaves this method here by
    // exception.
    const TAnalogPreset preset = Parse(ReadPresetFile(fileName), input);
    Apply(input, preset);
}

bool TAnalogPresetFile::SaveWithDialog(const TAnalogInChannel &input)
{
    const QString fileName = ChoosePresetFileToSave(FileFilter(), QStringLiteral("tsc"));
    if (fileName.isEmpty())
        return false;
    Save(input, fileName);
    return true;
}

bool TAnalogPresetFile::LoadWithDialog(TAnalogInChannel &input)
{
    const QString fileName = ChoosePresetFileToOpen(FileFilter(), QStringLiteral("tsc"));
    if (fileName.isEmpty())
        return false;
    Load(input, fileName);
    return true;
}
