/*
 * Keeps bus frames with their direction and time, and converts them to and from a text with one
 * line for each event. The writer gets its lines from ToLine; the reader takes them from
 * TStreamReader, checks them in ReadLogLine and enters them through TPacketLog::Add, which also
 * keeps the frame and byte counts. Each event holds its own copy of the frame. Loading fills a
 * separate log and hands it over only after the last line was accepted.
 */
#include "bus/PacketLog.h"

#include "bus/CommandNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TPacketLogTextReader", text);
}

const char *const ReceivedWord = "RECV";
const char *const SentWord = "SEND";

// Local time as "dd/mm/yyyy hh:nn:ss.zzz" with fixed separators.
QString FormatLogTime(const QDateTime &time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    return QString::asprintf("%02d/%02d/%04d %02d:%02d:%02d.%03d", date.day(), date.month(),
                             date.year(), clock.hour(), clock.minute(), clock.second(), clock.msec());
}

// A decimal number within Low .. High, or false.
bool ReadNumber(const QString &text, int low, int high, int &value)
{
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    // Value stays untouched on a refusal. ReadTime relies on this, as it passes in the very part
    // that is to keep its old value.
    if (!ok || number < low || number > high)
        return false;
    value = number;
    return true;
}

// "dd/mm/yyyy" onto Date: day and month start at 1, then year, month and day
// are taken in that order until the first part that is missing or does not
// fit; the parts read so far stay.
QDate ReadDate(const QString &field, QDate date)
{
    int year = date.year();
    int month = 1;
    int day = 1;
    const QStringList parts = field.split(QLatin1Char('/'));
    int value = 0;
    // With fewer than three parts the result is 1 January of the given date's year. The day is
    // tested last because its limit depends on the other two: 31/02/2023 gives the first of
    // February 2023.
    if (parts.size() > 2 && ReadNumber(parts[2], 1, 9999, value)) {
        year = value;
        if (ReadNumber(parts[1], 1, 12, value)) {
            month = value;
            if (ReadNumber(parts[0], 1, 31, value) && QDate(year, month, value).isValid())
                day = value;
        }
    }
    return QDate(year, month, day);
}

// "hh:nn:ss.zzz" (or "hh:nn:ss:zzz") onto Time, part by part in that order
// until the first part that is missing or does not fit.
QTime ReadTime(const QString &field, QTime time)
{
    int part[4] = {time.hour(), time.minute(), time.second(), time.msec()};
    const QStringList parts = field.split(QLatin1Char(':'));
    QStringList texts = parts.mid(0, 2);
    // Four parts mean that a colon stands before the milliseconds; otherwise the third part is
    // split at the point. A plain "12:34" yields two texts, and seconds and milliseconds keep the
    // values of the time passed in. Milliseconds are read as a whole number, so "56.5" means 5 of
    // them.
    if (parts.size() == 4) {
        texts << parts[2] << parts[3];
    } else if (parts.size() > 2) {
        const QStringList seconds = parts[2].split(QLatin1Char('.'));
        texts << seconds.mid(0, 2);
    }
    const int highs[4] = {23, 59, 59, 999};
    for (int i = 0; i < texts.size() && i < 4; ++i) {
        if (!ReadNumber(texts[i], 0, highs[i], part[i]))
            break;
    }
    return QTime(part[0], part[1], part[2], part[3]);
}

// One or two hexadecimal digits.
bool ReadHexByte(const QString &text, std::uint8_t &value)
{
    if (text.isEmpty() || text.size() > 2)
        return false;
    int result = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else
            return false;
        // "F8" gives 15, then 15 * 16 + 8 = 248; two digits at most cannot exceed a byte.
        result = result * 16 + digit;
    }
    value = static_cast<std::uint8_t>(result);
    return true;
}

[[noreturn]] void Refuse(int line, const QString &reason)
{
    // The reason goes in last, so a percent sign quoted from the file is not taken for a
    // placeholder.
    throw EPacketLogError(line, Tr("Ligne %1 du journal de paquets illisible : %2.").arg(line).arg(reason));
}

// One line of the text file as an event added to Log.
void ReadLogLine(const QString &text, int line, const QDateTime &now, TPacketLog &log)
{
    // Split at every single space, so a doubled one yields an empty field, which the loop below
    // reports.
    const QStringList fields = text.split(QLatin1Char(' '));
    if (fields.size() < 4)
        Refuse(line, Tr("il faut une date, une heure, un sens et les octets de la trame"));

    const int count = static_cast<int>(fields.size()) - 3;
    std::uint8_t bytes[TPacket::MaxFrameLength] = {};
    // Count may exceed the array, hence the second bound. The number of bytes is judged only after
    // the loop, so an unreadable byte among the first 14 is reported before a wrong count.
    for (int i = 0; i < count && i < TPacket::MaxFrameLength; ++i) {
        if (fields[3 + i].isEmpty())
            Refuse(line, Tr("espace en trop entre les octets"));
        if (!ReadHexByte(fields[3 + i], bytes[i]))
            Refuse(line, Tr("« %1 » n'est pas un octet hexadécimal").arg(fields[3 + i].left(16)));
    }
    if (count < 6 || count > TPacket::MaxFrameLength)
        Refuse(line, Tr("%1 octets, une trame en compte de 6 à 14").arg(count));
    // The frame parser lets no other priority through, and a frame holding
    // one raises wherever its priority is asked for.
    if (bytes[1] < 0xF8 || bytes[1] > 0xFB)
        Refuse(line, Tr("priorité %1, F8 à FB attendu").arg(QString::asprintf("%02X", bytes[1])));
    // Four bits can say up to 15, so the limit is tested before the count: data length 2 calls for
    // exactly 8 bytes.
    const int dataSize = bytes[3] & 0x0F;
    if (dataSize > TPacket::MaxDataSize)
        Refuse(line, Tr("longueur de données %1, 8 au plus").arg(dataSize));
    if (count != dataSize + 6)
        Refuse(line, Tr("%1 octets pour une longueur de données de %2").arg(count).arg(dataSize));

    TPacket packet;
    // The checks above guarantee that the bytes fit the frame and that the length is one Assign
    // accepts when the event copies the packet.
    std::copy_n(bytes, count, packet.Frame().begin());
    const QDateTime time(ReadDate(fields[0], now.date()), ReadTime(fields[1], now.time()));
    // Only RECV marks a received frame; any other word is entered as sent.
    const std::uint8_t direction =
        fields[2] == QLatin1String(ReceivedWord) ? TPacketLogEvent::Received : TPacketLogEvent::Sent;
    log.Add(direction, packet, time);
}

} // namespace

TPacketLogEvent::TPacketLogEvent(std::uint8_t direction, const TPacket &packet, const QDateTime &time)
    : Direction(direction), Time(time)
{
    Packet.Assign(packet);
}

QString TPacketLogEvent::GetCaption() const
{
    if (Packet.HasCommand()) {
        const std::uint8_t command = Packet.GetCommand();
        return QStringLiteral("%1 (%2)").arg(CommandToStr(command),
                                             QString::asprintf("%02X", command));
    }
    // Reached only without data bytes. GetPriority raises on a priority byte outside F8 to FB, but
    // is asked only when the RTR flag is set.
    if (Packet.GetRtr() && Packet.GetPriority() == ppLow)
        return QStringLiteral("[scan]");
    return QStringLiteral("-");
}

QString TPacketLogEvent::ToLine() const
{
    return QStringLiteral("%1 %2 %3\r\n")
        .arg(FormatLogTime(Time),
             QLatin1String(Direction == Received ? ReceivedWord : SentWord),
             Packet.ToHexString());
}

TPacketLogEvent &TPacketLog::Add(std::uint8_t direction, const TPacket &packet, const QDateTime &time)
{
    // The event is allocated on its own, so the returned reference stays valid while the list
    // grows, until the event itself is removed.
    m_events.push_back(std::make_unique<TPacketLogEvent>(direction, packet, time));
    const int length = packet.GetFrameLength();
    // A direction that is neither of the two is kept in the list but not counted. The byte totals
    // take whole frames: two data bytes add 8.
    if (direction == TPacketLogEvent::Received) {
        ++m_receivedCount;
        m_receivedBytes += length;
    } else if (direction == TPacketLogEvent::Sent) {
        ++m_sentCount;
        m_sentBytes += length;
    }
    return *m_events.back();
}

void TPacketLog::Clear()
{
    m_events.clear();
    m_receivedCount = 0;
    m_sentCount = 0;
    m_receivedBytes = 0;
    m_sentBytes = 0;
}

const TPacketLogEvent &TPacketLog::GetEvent(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("Packet log index %1 out of bounds (%2 events)")
                            .arg(index)
                            .arg(GetCount()));
    return *m_events[static_cast<size_t>(index)];
}

void TPacketLogTextWriter::WriteToStream(QIODevice &stream)
{
    for (int i = 0; i < m_log.GetCount(); ++i) {
        const QByteArray line = m_log.GetEvent(i).ToLine().toLatin1();
        if (stream.write(line) != line.size())
            throw Exception(QCoreApplication::translate("TPacketLogTextWriter",
                                                        "Écriture du journal de paquets impossible : %1")
                                .arg(stream.errorString()));
    }
}

void TPacketLogTextWriter::SaveToFile(const QString &fileName)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If
    // WriteToStream raises, the destructor drops the temporary file and an existing log stays as
    // it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QCoreApplication::translate("TPacketLogTextWriter",
                                                    "Impossible de créer le fichier « %1 » : %2")
                            .arg(fileName, file.errorString()));
    WriteToStream(file);
    if (!file.commit())
        throw Exception(QCoreApplication::translate("TPacketLogTextWriter",
                                                    "Impossible d'écrire le fichier « %1 » : %2")
                            .arg(fileName, file.errorString()));
}

void TPacketLogTextReader::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    // Opened without QIODevice::Text on purpose of the line ends: ReadLine needs the '\r', which
    // text mode would remove, and all lines would then run together.
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QCoreApplication::translate("TPacketLogTextReader",
                                                    "Impossible d'ouvrir le fichier « %1 » : %2")
                            .arg(fileName, file.errorString()));
    ReadFromStream(file);
}

void TPacketLogTextReader::ReadFromStream(QIODevice &stream)
{
    // Read into a log of its own first, so a bad line leaves the log as it was.
    TPacketLog loaded;
    // Taken once for the whole text, so that all lines lacking parts of their date or time are
    // completed from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    TStreamReader reader(stream);
    QString line;
    for (int number = 1; reader.ReadLine(line); ++number)
        ReadLogLine(line, number, now, loaded);
    m_log = std::move(loaded);
}

bool TStreamReader::ReadLine(QString &line)
{
    // A line ends at '\r' or at the end of the stream. The '\n' of a "\r\n" pair is left for the
    // next call, which skips it, so a lone '\n' ends no line.
    line.clear();
    char c = 0;
    while (m_stream.getChar(&c)) {
        if (c == '\r')
            break;
        if (c == '\n')
            continue;
        // Without the cast, bytes from 0x80 up could be sign-extended where char is signed; with
        // it each byte becomes the Latin-1 character of the same number.
        line += QChar(static_cast<uchar>(c));
    }
    // False also for an empty line, which therefore ends the caller's loop just as the end of the
    // stream does.
    return !line.isEmpty();
}
