/*
 * Tests the packet log from single events up to files on disk. Events go into a TPacketLog with a
 * direction, a packet and a time; the text writer turns each into one line, and the text reader
 * parses such lines back and replaces the log's content. The reader is lenient about dates and
 * times but strict about frame bytes, and a refused line leaves the log as it was. Most tests feed
 * text through Load; the last one looks at the line splitting by itself.
 */
#include "bus/Exception.h"
#include "bus/PacketLog.h"
#include "support/SimFrame.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace packet_log_test {
namespace {

namespace {

// A frame from the simulator's own encoder.
TPacket Frame(std::uint8_t priority, std::uint8_t address, bool rtr, sim::Bytes data)
{
    // An encoded frame has six bytes around its data, so eight raw bytes mean a data size of 2.
    // The copy comes last, so the packet ends up with the encoder's exact bytes, checksum
    // included.
    const sim::Bytes raw = sim::Encode(sim::Frame(priority, address, rtr, std::move(data)));
    TPacket packet;
    packet.SetDataSize(static_cast<std::uint8_t>(raw.size() - 6));
    std::copy(raw.begin(), raw.end(), packet.Frame().begin());
    return packet;
}

QDateTime At(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Reads Text as a whole log file into Log.
void Load(TPacketLog &log, const QByteArray &text)
{
    QByteArray bytes(text);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TPacketLogTextReader(log).ReadFromStream(buffer);
}

TEST(PacketLog, CountsFramesAndBytesPerDirection)
{
    TPacketLog log;
    // Byte counts cover the whole frame, not just the data: 6 + 0 for the received one and 6 + 2
    // for the sent one. With two events the last valid index is 1, so GetEvent(2) must throw.
    log.Add(TPacketLogEvent::Received, Frame(0xFB, 0x05, true, {}), At(2026, 1, 1, 0, 0, 0, 0));
    log.Add(TPacketLogEvent::Sent, Frame(0xF8, 0x05, false, {0x02, 0x01}), At(2026, 1, 1, 0, 0, 0, 1));
    EXPECT_EQ(log.GetCount(), 2);
    EXPECT_EQ(log.ReceivedCount(), 1);
    EXPECT_EQ(log.SentCount(), 1);
    EXPECT_EQ(log.ReceivedBytes(), 6);
    EXPECT_EQ(log.SentBytes(), 8);
    EXPECT_THROW(log.GetEvent(2), Exception);

    log.Clear();
    EXPECT_EQ(log.GetCount(), 0);
    EXPECT_EQ(log.ReceivedCount() + log.SentCount(), 0);
    EXPECT_EQ(log.ReceivedBytes() + log.SentBytes(), 0);
}

TEST(PacketLog, EventKeepsItsOwnCopy)
{
    TPacketLog log;
    TPacket packet = Frame(0xF8, 0x10, false, {0xFF});
    log.Add(TPacketLogEvent::Received, packet, At(2026, 1, 1, 0, 0, 0, 0));
    packet.SetAddress(0x20);
    EXPECT_EQ(log.GetEvent(0).Packet.GetAddress(), 0x10);
}

TEST(PacketLog, Captions)
{
    auto caption = [](const TPacket &packet) {
        return TPacketLogEvent(TPacketLogEvent::Received, packet, QDateTime()).GetCaption();
    };
    EXPECT_EQ(caption(Frame(0xFB, 0x05, false, {0xFF, 0x01})), QStringLiteral("Module type (FF)"));
    EXPECT_EQ(caption(Frame(0xF8, 0x05, false, {0x0B})), QStringLiteral("Buffer full (0B)"));
    // "[scan]" takes all three conditions: no data, RTR set and low priority (0xFB). The next two
    // checks remove RTR and then the low priority, and each falls back to a dash.
    EXPECT_EQ(caption(Frame(0xFB, 0x05, true, {})), QStringLiteral("[scan]"));
    EXPECT_EQ(caption(Frame(0xFB, 0x05, false, {})), QStringLiteral("-"));
    EXPECT_EQ(caption(Frame(0xF8, 0x05, true, {})), QStringLiteral("-"));

    TPacket badPriority = Frame(0xF8, 0x05, true, {});
    // Written straight into the frame's second byte, since 0x11 is no valid priority. It throws
    // while RTR is set and goes unnoticed once RTR is cleared.
    badPriority.Frame()[1] = 0x11;
    EXPECT_THROW(caption(badPriority), Exception);
    badPriority.SetRtr(false);
    EXPECT_EQ(caption(badPriority), QStringLiteral("-")) << "the priority is read only for RTR frames";
}

TEST(PacketLog, LineHasFixedSeparatorsWhateverTheLocale)
{
    TPacket scan;
    scan.SetPriority(ppLow);
    scan.SetAddress(0x05);
    scan.SetRtr(true);
    // The setters leave the checksum to the test: 0F + FB + 05 + 40 = 0x14F, and the low byte 0x4F
    // negated is 0xB1. The 0x40 is the RTR bit in the length byte.
    scan.Frame()[4] = 0xB1;
    scan.Frame()[5] = 0x04;
    const TPacketLogEvent event(TPacketLogEvent::Received, scan, At(2026, 12, 15, 6, 47, 1, 123));
    const QString expected = QStringLiteral("15/12/2026 06:47:01.123 RECV 0F FB 05 40 B1 04\r\n");

    // A default-constructed QLocale copies the current default, which is shared by the whole
    // process and must be put back for later tests. EXPECT in the loop, unlike ASSERT, carries on
    // after a failure and so still reaches the restore.
    const QLocale saved;
    for (const auto language : {QLocale::C, QLocale::German, QLocale::French, QLocale::Finnish}) {
        QLocale::setDefault(QLocale(language));
        EXPECT_EQ(event.ToLine(), expected) << QLocale::languageToString(language).toStdString();
    }
    QLocale::setDefault(saved);

    const TPacketLogEvent sent(TPacketLogEvent::Sent, Frame(0xF8, 0x01, false, {0x02}),
                               At(999, 1, 2, 23, 0, 9, 7));
    // The year 999 is padded to four digits and 7 ms to three, which keeps the columns fixed;
    // date, time and direction fill 28 characters.
    EXPECT_EQ(sent.ToLine().left(28), QStringLiteral("02/01/0999 23:00:09.007 SEND"));
}

TEST(PacketLog, FileRoundTripKeepsEveryLengthToTheMillisecond)
{
    TPacketLog log;
    for (int length = 0; length <= 8; ++length) {
        sim::Bytes data;
        // Varies the bytes with position and length. At length 8 the last one is 0xF0 + 21 + 8 =
        // 269, which the cast wraps to 0x0D.
        for (int i = 0; i < length; ++i)
            data.push_back(static_cast<std::uint8_t>(0xF0 + i * 3 + length));
        const QDateTime time = At(2026, 3, 29, 1 + length, 59, 58, 1 + 111 * length);
        log.Add(TPacketLogEvent::Received, Frame(0xF8, static_cast<std::uint8_t>(length), false, data),
                time);
        // The added 999 ms carry into the next second: 01:59:58.001 becomes 01:59:59.000. Only the
        // frame without data is sent as RTR.
        log.Add(TPacketLogEvent::Sent,
                Frame(0xFB, static_cast<std::uint8_t>(0xF0 + length), length == 0, data),
                time.addMSecs(999));
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("project 2026-03-29.log"));
    TPacketLogTextWriter(log).SaveToFile(file);

    TPacketLog loaded;
    loaded.Add(TPacketLogEvent::Received, Frame(0xF8, 0x77, false, {}), QDateTime::currentDateTime());
    TPacketLogTextReader(loaded).LoadFromFile(file);
    ASSERT_EQ(loaded.GetCount(), log.GetCount()) << "the load replaces what the log held";
    for (int i = 0; i < log.GetCount(); ++i) {
        const TPacketLogEvent &a = log.GetEvent(i);
        const TPacketLogEvent &b = loaded.GetEvent(i);
        EXPECT_EQ(b.Direction, a.Direction) << i;
        EXPECT_EQ(b.Time, a.Time) << i;
        EXPECT_EQ(b.Packet.ToHexString(), a.Packet.ToHexString()) << i;
    }
    EXPECT_EQ(loaded.ReceivedCount(), 9);
    EXPECT_EQ(loaded.SentBytes(), log.SentBytes());

    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Nine lengths in two directions make 18 lines, and the last one is terminated as well.
    EXPECT_EQ(bytes.count("\r\n"), 18);
    EXPECT_TRUE(bytes.startsWith("29/03/2026 01:59:58.001 RECV 0F F8 00 00 "));
}

TEST(PacketLogReader, TimeFormsAndDirections)
{
    TPacketLog log;
    Load(log, "15/12/2026 06:47:01:123 RECV 0F FB 05 40 B1 04\r\n"
              "01/02/2026 10:00:00.5 recv 0f f8 01 00 f8 04\r\n"
              "01/02/2026 10:00:00.000 SEND 0F F8 01 01 02 F6 04\r\n");
    ASSERT_EQ(log.GetCount(), 3);
    EXPECT_EQ(log.GetEvent(0).Time, At(2026, 12, 15, 6, 47, 1, 123)) << "a fourth ':' before the ms";
    EXPECT_EQ(log.GetEvent(0).Direction, TPacketLogEvent::Received);
    // The digits after the point are read as a whole number, so ".5" is 5 ms and not half a
    // second.
    EXPECT_EQ(log.GetEvent(1).Time.time().msec(), 5);
    EXPECT_EQ(log.GetEvent(1).Direction, TPacketLogEvent::Sent) << "only RECV in capitals is received";
    EXPECT_EQ(log.GetEvent(1).Packet.ToHexString(), QStringLiteral("0F F8 01 00 F8 04"));
    EXPECT_EQ(log.GetEvent(2).Packet.GetCommand(), 0x02);
}

TEST(PacketLogReader, DateOrTimePartsThatDoNotReadKeepTheCurrentOnes)
{
    struct TCase
    {
        const char *date;
        const char *time;
        int day, month, year; // 0: today's
        int hour, minute;     // -1: now's
    };
    // Dates are settled from the year down, and a part that fails takes the smaller ones with it.
    // 31/02/2026 keeps year and month and becomes 1 February; 15/13/2026 keeps only the year and
    // becomes 1 January; "15/12" has no year, so it becomes 1 January of the current one. Times
    // work the same way from the hour down, except that lost parts come from the clock: "10:xx"
    // keeps the 10 but not the minute.
    const TCase cases[] = {
        {"31/02/2026", "10:20:30.400", 1, 2, 2026, 10, 20},
        {"15/13/2026", "10:20:30.400", 1, 1, 2026, 10, 20},
        {"15/12", "10:20:30.400", 1, 1, 0, 10, 20},
        {"15/12/2026", "24:20:30.400", 15, 12, 2026, -1, -1},
        {"15/12/2026", "10:xx:30.400", 15, 12, 2026, 10, -1},
        {"a/b/c", "10", 1, 1, 0, 10, -1},
    };
    for (const auto &c : cases) {
        TPacketLog log;
        const QDateTime before = QDateTime::currentDateTime();
        Load(log, QByteArray(c.date) + ' ' + c.time + " RECV 0F F8 01 00 F8 04\r\n");
        ASSERT_EQ(log.GetCount(), 1) << c.date << ' ' << c.time;
        const QDateTime t = log.GetEvent(0).Time;
        EXPECT_EQ(t.date().day(), c.day) << c.date;
        EXPECT_EQ(t.date().month(), c.month) << c.date;
        EXPECT_EQ(t.date().year(), c.year ? c.year : before.date().year()) << c.date;
        // A -1 switches the check off, because the clock may move on between the load and the
        // comparison.
        if (c.hour >= 0) {
            EXPECT_EQ(t.time().hour(), c.hour) << c.time;
        }
        if (c.minute >= 0) {
            EXPECT_EQ(t.time().minute(), c.minute) << c.time;
        }
    }
}

TEST(PacketLogReader, StopsAtTheFirstEmptyLine)
{
    TPacketLog log;
    Load(log, "15/12/2026 06:47:01.123 RECV 0F FB 05 40 B1 04\r\n"
              "\r\n"
              "15/12/2026 06:47:02.000 RECV 0F FB 06 40 B0 04\r\n");
    EXPECT_EQ(log.GetCount(), 1);

    // An empty text is a valid log without events, so it clears the event loaded above instead of
    // being refused.
    Load(log, "");
    EXPECT_EQ(log.GetCount(), 0);
}

struct TBadLine
{
    const char *name;
    const char *line;
    const char *says;
    // Without this, GoogleTest would print a failing parameter as raw bytes, which for a struct of
    // pointers tells nothing.
    friend void PrintTo(const TBadLine &c, std::ostream *os) { *os << c.name; }
};

// A frame has 6 to 14 bytes, six plus at most eight of data, and the length is the low half of the
// fourth byte: 4F means 15, with the 0x40 bit left out. Under "count off" a length of 2 calls for
// eight bytes but seven are given. Under "LF line ends" the reader skips the line feed, so the
// final 04 runs into the next line's date and "0415/12/2026" is refused as a byte. The third
// column is a piece of the message each line must produce.
const TBadLine BadLines[] = {
    {"no bytes", "15/12/2026 06:47:01.123 RECV", "date"},
    {"three fields", "15/12/2026 06:47:01.123", "date"},
    {"not hex", "15/12/2026 06:47:01.123 RECV 0F FB 05 40 G1 04", "« G1 »"},
    {"three digits", "15/12/2026 06:47:01.123 RECV 0F FB 05 40 0B1 04", "« 0B1 »"},
    {"double space", "15/12/2026 06:47:01.123 RECV 0F FB 05  40 B1 04", "espace en trop"},
    {"trailing space", "15/12/2026 06:47:01.123 RECV 0F FB 05 40 B1 04 ", "espace en trop"},
    {"sign", "15/12/2026 06:47:01.123 RECV 0F FB 05 40 -1 04", "« -1 »"},
    {"five bytes", "15/12/2026 06:47:01.123 RECV 0F FB 05 40 04", "5 octets"},
    {"fifteen bytes",
     "15/12/2026 06:47:01.123 SEND 0F F8 01 08 01 02 03 04 05 06 07 08 00 04 04", "15 octets"},
    {"length nine", "15/12/2026 06:47:01.123 SEND 0F F8 01 09 01 02 03 04 05 06 07 08 00 04",
     "longueur de données 9"},
    {"length nibble F", "15/12/2026 06:47:01.123 SEND 0F F8 01 4F 00 04", "longueur de données 15"},
    {"count off", "15/12/2026 06:47:01.123 SEND 0F F8 01 02 01 00 04", "7 octets pour une longueur de données de 2"},
    {"priority F7 without data", "15/12/2026 06:47:01.123 RECV 0F F7 05 40 B1 04", "priorité F7"},
    {"priority 00 without data or RTR", "15/12/2026 06:47:01.123 RECV 0F 00 05 00 F1 04", "priorité 00"},
    {"priority FC with data", "15/12/2026 06:47:01.123 SEND 0F FC 05 01 FF FC 04", "priorité FC"},
    {"LF line ends",
     "15/12/2026 06:47:01.123 RECV 0F FB 05 40 B1 04\n15/12/2026 06:47:02.000 RECV 0F FB 06 40 B0 04",
     "« 0415/12/2026 »"},
};

class PacketLogBadLines : public ::testing::TestWithParam<TBadLine> {};

TEST_P(PacketLogBadLines, AreRefusedNamingTheLineAndTheLogKeepsWhatItHeld)
{
    const TBadLine &c = GetParam();
    TPacketLog log;
    Load(log, "01/01/2026 00:00:00.000 RECV 0F FB 05 40 B1 04\r\n");
    ASSERT_EQ(log.GetCount(), 1);

    const QByteArray file = QByteArray("15/12/2026 06:47:01.123 RECV 0F FB 05 40 B1 04\r\n"
                                       "15/12/2026 06:47:01.124 SEND 0F F8 05 01 FF FC 04\r\n") +
                            c.line + "\r\n";
    const int lineNumber = 3;
    try {
        Load(log, file);
        FAIL() << "accepted";
    } catch (const EPacketLogError &error) {
        EXPECT_EQ(error.Line(), lineNumber);
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Ligne 3 du journal de paquets illisible")))
            << error.what();
        EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.says))) << error.what();
    }
    // A load is all or nothing: neither the two good lines nor an emptied log may show, only the
    // event from before, with its 6 bytes.
    ASSERT_EQ(log.GetCount(), 1);
    EXPECT_EQ(log.GetEvent(0).Time, At(2026, 1, 1, 0, 0, 0, 0));
    EXPECT_EQ(log.ReceivedBytes(), 6);
}

INSTANTIATE_TEST_SUITE_P(Table, PacketLogBadLines, ::testing::ValuesIn(BadLines),
                         [](const auto &info) {
                             // GoogleTest allows no spaces in test names, so "not hex" becomes
                             // "not_hex"; names must stay distinct after that. The cast matters
                             // because isalnum is undefined for negative char values.
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(PacketLogReader, FirstLineIsLineOne)
{
    TPacketLog log;
    try {
        Load(log, "rubbish\r\n");
        FAIL() << "accepted";
    } catch (const EPacketLogError &error) {
        EXPECT_EQ(error.Line(), 1);
    }
}

TEST(PacketLogFiles, MissingFileOrFolderRaises)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TPacketLog log;
    log.Add(TPacketLogEvent::Sent, Frame(0xF8, 1, false, {}), QDateTime::currentDateTime());
    EXPECT_THROW(TPacketLogTextReader(log).LoadFromFile(dir.filePath(QStringLiteral("none.log"))),
                 Exception);
    // The file is missing, so the load fails before it touches the log.
    EXPECT_EQ(log.GetCount(), 1);
    EXPECT_THROW(TPacketLogTextWriter(log).SaveToFile(dir.filePath(QStringLiteral("no/such/dir.log"))),
                 Exception);
}

TEST(StreamReader, CarriageReturnEndsLinesAndLineFeedsAreSkipped)
{
    // "ab" ends at the first CR. The LFs around "c" vanish, which joins it with "d". Two CRs in a
    // row make an empty line, for which ReadLine returns false just as it does at the end of the
    // stream; that is why a caller looping on the result stops at an empty line. The last byte has
    // no CR behind it and still counts as a line, read as Latin-1.
    QByteArray bytes("ab\r\nc\nd\r\r\xE9");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TStreamReader reader(buffer);
    QString line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, QStringLiteral("ab"));
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, QStringLiteral("cd"));
    EXPECT_FALSE(reader.ReadLine(line)) << "an empty line";
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, QStringLiteral("\u00e9")) << "8-bit text";
    EXPECT_FALSE(reader.ReadLine(line)) << "end of stream";
}

} // namespace

} // namespace
} // namespace packet_log_test
