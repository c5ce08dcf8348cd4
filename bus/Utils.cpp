/*
 * Turns numbers, bytes and text into one another for the rest of the program: clamping, packing of
 * bits and bit fields, hexadecimal and address text, splitting, and Windows-1252. The routines
 * depend on their arguments alone, except AddressToStr and TryStrToAddress, which read
 * UseDecimalAddresses at each call, and GetMyDocumentsFolder, which asks the system. Setters of
 * packed fields take the old byte and return a new one, so calls can be chained and the other bits
 * survive. Bad input mostly yields a clamped or default value; StrArrayToByteArray and
 * GetMyDocumentsFolder throw instead.
 */
#include "bus/Utils.h"

#include "bus/Exception.h"

#include <QStandardPaths>
#include <algorithm>
#include <cmath>

// Text made in one notation has to be read back before this flag changes: "10" is 10 in decimal
// and 16 in hexadecimal.
bool UseDecimalAddresses = true;

// With low above high, high wins, because the upper limit is applied last. EnsureRangeInt does it
// the other way round and returns low.
std::uint8_t ClampByte(std::uint8_t value, std::uint8_t low, std::uint8_t high)
{
    return std::min(high, std::max(value, low));
}

std::uint8_t ClampToByte(int value)
{
    return static_cast<std::uint8_t>(std::max(std::min(value, 255), 0));
}

int EnsureRangeInt(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

// The limits are those of a signed 24-bit number, the range Int24FromBytes can return.
int ClampInt24(int value)
{
    return std::clamp(value, -8388608, 8388607);
}

int Int24FromBytes(std::uint8_t low, std::uint8_t mid, std::uint8_t high)
{
    int value = low | (mid << 8) | (high << 16);
    // Bit 23 is the sign, and an int has to be told so: bytes FE FF FF join to 0xFFFFFE, and
    // taking off 0x1000000 gives -2.
    if (high & 0x80)
        value -= 0x1000000;
    return value;
}

std::uint8_t NibblesToByte(std::uint8_t low, std::uint8_t high)
{
    return static_cast<std::uint8_t>(((high & 0x0F) << 4) | (low & 0x0F));
}

// All bits of the mask must be set, not just one of them; a mask of 0 therefore gives true.
bool TestBits(std::uint8_t value, std::uint8_t mask)
{
    return (value & mask) == mask;
}

std::uint8_t SetBitValue(std::uint8_t value, int bit, int bitValue)
{
    // The bit number must be 0-7. Bit 8 would fall out of the cast and leave the value unchanged,
    // and a negative or very large shift is undefined.
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    return bitValue ? static_cast<std::uint8_t>(value | mask) : static_cast<std::uint8_t>(value & ~mask);
}

std::uint8_t BitsToByte(bool b0, bool b1, bool b2, bool b3, bool b4, bool b5, bool b6, bool b7)
{
    const bool bits[] = {b0, b1, b2, b3, b4, b5, b6, b7};
    std::uint8_t value = 0;
    for (int i = 0; i < 8; ++i)
        if (bits[i])
            value |= static_cast<std::uint8_t>(1u << i);
    return value;
}

// The highest bit comes first, so 5 gives "00000101".
QString ByteToBinStr(std::uint8_t value)
{
    QString text(8, QLatin1Char('0'));
    for (int i = 0; i < 8; ++i)
        if (value & (0x80 >> i))
            text[i] = QLatin1Char('1');
    return text;
}

bool ByteInArray(std::uint8_t value, const TMyByteArray &bytes)
{
    return std::find(bytes.begin(), bytes.end(), value) != bytes.end();
}

// The second argument is the number of steps in one unit, not the size of a step: 2.3 with 4 steps
// has 0.3 * 4 = 1.2, rounded to 1, so the result is 2.25. Only the fraction is scaled, and trunc
// keeps its sign, so -2.3 gives -2.25. In the default rounding mode a half goes to the even step.
// Steps must not be 0.
double RoundToStep(double value, double steps)
{
    const double whole = std::trunc(value);
    return whole + std::nearbyint((value - whole) * steps) / steps;
}

long double RoundToStep(long double value, long double steps)
{
    const long double whole = std::trunc(value);
    return whole + std::nearbyint((value - whole) * steps) / steps;
}

// Parameter bytes

static std::uint8_t WithBit(std::uint8_t value, int bit, bool on)
{
    return SetBitValue(value, bit, on ? 1 : 0);
}

bool GetColorBlink(std::uint8_t value) { return value & 0x80; }
std::uint8_t SetColorBlink(std::uint8_t value, bool blink) { return WithBit(value, 7, blink); }
std::uint8_t GetColorPriority(std::uint8_t value) { return (value >> 5) & 0x03; }
std::uint8_t SetColorPriority(std::uint8_t value, std::uint8_t priority)
{
    // Clearing bits 5-6 first lets a lower priority replace a higher one. The priority is cut to
    // two bits, not clamped: 5 becomes 1.
    return static_cast<std::uint8_t>((value & ~0x60) | ((priority & 0x03) << 5));
}
std::uint8_t GetColorNumber(std::uint8_t value) { return value & 0x1F; }
std::uint8_t SetColorNumber(std::uint8_t value, std::uint8_t number)
{
    // Replaces the field: an editor sets the colour of one byte many times.
    return static_cast<std::uint8_t>((value & ~0x1F) | (number & 0x1F));
}
std::uint8_t GetEdgePage(std::uint8_t value) { return value >> 4; }
std::uint8_t SetEdgePage(std::uint8_t value, std::uint8_t page)
{
    return static_cast<std::uint8_t>((value & 0x0F) | ((page & 0x0F) << 4));
}
bool GetLeftEdge(std::uint8_t value) { return value & 0x01; }
bool GetTopEdge(std::uint8_t value) { return value & 0x02; }
bool GetRightEdge(std::uint8_t value) { return value & 0x04; }
bool GetBottomEdge(std::uint8_t value) { return value & 0x08; }
std::uint8_t SetLeftEdge(std::uint8_t value, bool on) { return WithBit(value, 0, on); }
std::uint8_t SetTopEdge(std::uint8_t value, bool on) { return WithBit(value, 1, on); }
std::uint8_t SetRightEdge(std::uint8_t value, bool on) { return WithBit(value, 2, on); }
std::uint8_t SetBottomEdge(std::uint8_t value, bool on) { return WithBit(value, 3, on); }
std::uint8_t GetUnlockPage(std::uint8_t value) { return value & 0x1F; }
std::uint8_t SetUnlockPage(std::uint8_t value, std::uint8_t page)
{
    // Replaces the field, as SetColorNumber does.
    return static_cast<std::uint8_t>((value & ~0x1F) | (page & 0x1F));
}
bool GetUnlockOnKeyPress(std::uint8_t value) { return value & 0x80; }
std::uint8_t SetUnlockOnKeyPress(std::uint8_t value, bool unlock) { return WithBit(value, 7, unlock); }

// Text

QString SerialToStr(int serial)
{
    // Only the low 16 bits are shown, always as four digits: 0x12ABC gives "2ABC" and -1 gives
    // "FFFF".
    return QStringLiteral("%1").arg(serial & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

QString BuildToStr(int build)
{
    return QStringLiteral("%1").arg(build & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

int StrToIntZero(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// The default also stands in for a number too large for an int, such as "FFFFFFFF".
int HexToIntDef(const QString &text, int defaultValue)
{
    bool ok = false;
    const int value = text.toInt(&ok, 16);
    return ok ? value : defaultValue;
}

int HexDigitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return 0;
}

QString AddressToStr(int address)
{
    // Values outside a byte are shown as the nearest limit, so the text for 300 is the text for
    // 255.
    address = std::clamp(address, 0, 255);
    if (UseDecimalAddresses)
        return QString::number(address);
    return QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0'));
}

bool TryStrToAddress(const QString &text, int &address)
{
    bool ok = false;
    // Nothing checks the range here: in decimal "300" succeeds with 300. A caller that needs a
    // byte must check it. On failure the caller's variable keeps its value.
    const int value = text.toInt(&ok, UseDecimalAddresses ? 10 : 16);
    if (ok)
        address = value;
    return ok;
}

int StrToAddress(const QString &text)
{
    int address = 0;
    // Unreadable text and a real address 0 look alike here; TryStrToAddress tells them apart.
    return TryStrToAddress(text, address) ? address : 0;
}

QStringList SplitToList(const QString &text, const QString &delimiter)
{
    QStringList parts = SplitToArray(text, delimiter);
    // Parts are trimmed after the split, so a part of blanks becomes empty but still keeps its
    // place in the list.
    for (QString &part : parts)
        part = part.trimmed();
    return parts;
}

TStringArray SplitToArray(const QString &text, const QString &delimiter)
{
    // Qt would split at an empty delimiter between all characters; here the whole text stays one
    // part. Empty parts are kept below so that positions hold: "a,,b" at "," has three.
    if (delimiter.isEmpty())
        return {text};
    return text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

int CountSubStr(const QString &text, const QString &sub)
{
    // An empty text is found everywhere and would move the search on by 0, so the loop below would
    // never end.
    if (sub.isEmpty())
        return 0;
    int count = 0;
    // The search resumes behind the match, so overlaps do not count: "aaa" holds "aa" once.
    for (qsizetype at = text.indexOf(sub); at >= 0; at = text.indexOf(sub, at + sub.size()))
        ++count;
    return count;
}

TMyByteArray StrArrayToByteArray(const TStringArray &texts)
{
    TMyByteArray bytes;
    bytes.reserve(static_cast<size_t>(texts.size()));
    for (const QString &text : texts) {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        // One bad text rejects the whole array; the caller never gets a part of the bytes.
        if (!ok || value < 0 || value > 255)
            throw Exception(QStringLiteral("Not a byte"));
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

QString GetMyDocumentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        throw Exception(QStringLiteral("Could not find MyDocuments folder location."));
    return folder;
}

namespace {

// The characters of bytes 0x80-0x9F.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QByteArray ToWindows1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unicode = c.unicode();
        char byte = '?';
        // Code points 0x80-0x9F are left to the table, since most of them are not the character of
        // the byte with the same value. The euro sign, entry 0, becomes byte 0x80. A character
        // stored as a surrogate pair gives two question marks.
        if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF)) {
            byte = static_cast<char>(unicode);
        } else {
            for (int i = 0; i < 32; ++i)
                if (Windows1252High[i] == unicode) {
                    byte = static_cast<char>(0x80 + i);
                    break;
                }
        }
        bytes.append(byte);
    }
    return bytes;
}

QString FromWindows1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // A plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // miss both the range test and the table index.
        const auto value = static_cast<unsigned char>(byte);
        text.append(value >= 0x80 && value < 0xA0 ? QChar(Windows1252High[value - 0x80]) : QChar(value));
    }
    return text;
}
