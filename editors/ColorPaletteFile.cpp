/*
 * Converts a colour palette to and from its semicolon-separated text file. Saving runs Write,
 * which builds all the bytes, and then hands them to WritePresetFile. Loading runs ReadPresetFile,
 * Parse and Apply in that order: Parse turns the bytes into checked lines without touching a
 * palette, and Apply copies them in. Apply checks no index itself, so it relies on lines that went
 * through Parse. The dialog methods only put the choice of a file name in front of these paths.
 */
#include "editors/ColorPaletteFile.h"

#include "bus/Exception.h"
#include "bus/Utils.h"
#include "editors/PresetFileSteps.h"
#include "models/ColorPalettes.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString InfoHeader = QStringLiteral("[Info]");
const QString DataHeader = QStringLiteral("[Data]");
constexpr int PartCount = 7;
constexpr int RemarkPart = 6;

QString Tr(const char *text)
{
    // The context is spelled out because this helper is a free function; the translations of these
    // texts are looked up under that name.
    return QCoreApplication::translate("TColorPaletteFile", text);
}

[[noreturn]] void Refuse(int line, const QString &reason)
{
    // The reason goes in last, so a percent sign in a quoted field stays plain text.
    throw Exception(Tr("Fichier de palette refusé, ligne %1 : %2").arg(line).arg(reason));
}

// CR LF, LF and CR all end a line; text after the last line end is a line,
// an empty rest is not.
QStringList SplitLines(const QString &text)
{
    // Empty lines are kept in the list, so that index + 1 is the line number a refusal names.
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(current);
            current.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

// The text after the n-th Separator, or an empty text.
QString AfterNth(const QString &text, QChar separator, int n)
{
    // Starting at -1 makes the first search begin at 0. For "3;255;0;0;100;Red;a;b" and n = 6 the
    // last hit is the ";" before "a", and the result is "a;b".
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = text.indexOf(separator, at + 1);
        if (at < 0)
            return QString();
    }
    return text.mid(at + 1);
}

} // namespace

QString TColorPaletteFile::FileFilter()
{
    return Tr("Brindo color configuration file (*.tcc)") + QStringLiteral("|*.tcc");
}

QByteArray TColorPaletteFile::Write(const TColorPalettes &palettes)
{
    QString text;
    text += InfoHeader + CrLf;
    text += QStringLiteral("Version=1") + CrLf;
    text += DataHeader + CrLf;
    for (int i = 0; i < palettes.GetCount(); ++i) {
        const TColorPalette &entry = palettes.GetItem(i);
        // Both texts go in with one arg() call, so a "%7" inside a name is not taken for the
        // remark's place.
        text += QStringLiteral("%1;%2;%3;%4;%5;%6;%7")
                    .arg(i)
                    .arg(entry.Red)
                    .arg(entry.Green)
                    .arg(entry.Blue)
                    .arg(entry.Brightness)
                    .arg(entry.Name, entry.Remark)
                + CrLf;
    }
    return ToWindows1252(text);
}

void TColorPaletteFile::Save(const TColorPalettes &palettes, const QString &fileName)
{
    const QByteArray bytes = Write(palettes);
    WritePresetFile(fileName, bytes);
}

std::vector<TColorPaletteLine> TColorPaletteFile::Parse(const QByteArray &bytes)
{
    std::vector<TColorPaletteLine> result;
    const QStringList lines = SplitLines(FromWindows1252(bytes));
    bool inData = false;
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        // Headers are compared whole: with a trailing space the line is no header, and inside the
        // data part it is then refused for its missing fields.
        if (line == InfoHeader) {
            inData = false;
            continue;
        }
        if (line == DataHeader) {
            inData = true;
            continue;
        }
        if (!inData)
            continue;
        // An empty line in the data part gives a single part and is refused too.
        const QStringList parts = line.split(QLatin1Char(';'));
        if (parts.size() < PartCount)
            Refuse(n + 1, Tr("sept champs attendus"));
        int numbers[5] = {};
        for (int p = 0; p < 5; ++p) {
            bool ok = false;
            // Blanks around a number are accepted; an empty field, "0x10" or a value too large for
            // int leaves ok false.
            numbers[p] = parts.at(p).trimmed().toInt(&ok, 10);
            if (!ok)
                Refuse(n + 1, Tr("« %1 » n'est pas un nombre entier").arg(parts.at(p).trimmed()));
        }
        if (numbers[0] < 0 || numbers[0] >= TColorPalettes::Count)
            Refuse(n + 1, Tr("numéro de couleur %1 hors de 0..31").arg(numbers[0]));
        TColorPaletteLine entry;
        entry.Index = numbers[0];
        entry.Red = numbers[1];
        entry.Green = numbers[2];
        entry.Blue = numbers[3];
        entry.Brightness = numbers[4];
        entry.Name = parts.at(5).trimmed().left(TColorPalettes::NameSize);
        // Taken from the whole line rather than from parts.at(6), so that semicolons within the
        // remark survive.
        entry.Remark = AfterNth(line, QLatin1Char(';'), RemarkPart).trimmed();
        result.push_back(entry);
    }
    return result;
}

void TColorPaletteFile::Apply(TColorPalettes &palettes, const std::vector<TColorPaletteLine> &lines)
{
    for (const TColorPaletteLine &line : lines) {
        // The file sets the fixed entries too.
        TColorPalette &entry = palettes.GetItem(line.Index);
        entry.Name = line.Name;
        // The mask turns 300 into 44 and -1 into 255.
        entry.Red = static_cast<std::uint8_t>(line.Red & 0xFF);
        entry.Green = static_cast<std::uint8_t>(line.Green & 0xFF);
        entry.Blue = static_cast<std::uint8_t>(line.Blue & 0xFF);
        const auto brightness = static_cast<std::uint8_t>(line.Brightness & 0xFF);
        // 356 gives 100 and is stored; 200 stays 200, so the entry keeps the brightness it had.
        if (brightness < 128)
            entry.Brightness = brightness;
        entry.Remark = line.Remark;
    }
}

void TColorPaletteFile::Load(TColorPalettes &palettes, const QString &fileName)
{
    Apply(palettes, Parse(ReadPresetFile(fileName)));
}

bool TColorPaletteFile::SaveWithDialog(const TColorPalettes &palettes)
{
    const QString fileName = ChoosePresetFileToSave(FileFilter(), QStringLiteral("tcc"));
    if (fileName.isEmpty())
        return false;
    Save(palettes, fileName);
    return true;
}

bool TColorPaletteFile::LoadWithDialog(TColorPalettes &palettes)
{
    const QString fileName = ChoosePresetFileToOpen(FileFilter(), QStringLiteral("tcc"));
    if (fileName.isEmpty())
        return false;
    Load(palettes, fileName);
    return true;
}
