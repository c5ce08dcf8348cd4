// Fuzz target of the packet-log file reader: whatever the bytes, reading
// either refuses the file with EPacketLogError and leaves the log exactly as
// it was, or fills it with well-formed frames that write out and read back
// to the same events.
#include "bus/PacketLog.h"

#include <QBuffer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "packet log reader: %s\n", what);
    std::abort();
}

bool SameEvents(const TPacketLog &a, const TPacketLog &b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i) {
        const TPacketLogEvent &x = a.GetEvent(i);
        const TPacketLogEvent &y = b.GetEvent(i);
        if (x.Direction != y.Direction || x.Time != y.Time ||
            x.Packet.ToHexString() != y.Packet.ToHexString())
            return false;
    }
    return a.ReceivedBytes() == b.ReceivedBytes() && a.SentBytes() == b.SentBytes();
}

void Read(TPacketLog &log, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TPacketLogTextReader(log).ReadFromStream(buffer);
}

// Local time without daylight-saving gaps, so every time read back is the
// time written.
bool UseUniversalTime()
{
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    static const bool utc = UseUniversalTime();
    (void)utc;

    TPacket before;
    before.SetAddress(0x42);
    TPacketLog log;
    const QDateTime then(QDate(2001, 2, 3), QTime(4, 5, 6, 7));
    log.Add(TPacketLogEvent::Sent, before, then);

    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        Read(log, input);
    } catch (const EPacketLogError &error) {
        if (error.Line() < 1)
            Fail("an error without a line number");
        if (log.GetCount() != 1 || log.GetEvent(0).Time != then || log.GetEvent(0).Packet.GetAddress() != 0x42 ||
            log.SentBytes() != 6 || log.ReceivedBytes() != 0)
            Fail("a refused file changed the log");
        return 0;
    }

    for (int i = 0; i < log.GetCount(); ++i) {
        const TPacket &packet = log.GetEvent(i).Packet;
        if (packet.GetDataSize() > TPacket::MaxDataSize || !log.GetEvent(i).Time.isValid())
            Fail("an accepted event is not a frame");
    }

    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    TPacketLogTextWriter(log).WriteToStream(out);
    TPacketLog again;
    try {
        Read(again, written);
    } catch (const EPacketLogError &) {
        Fail("a written log does not read back");
    }
    if (!SameEvents(log, again))
        Fail("a written log reads back different");
    return 0;
}
