#pragma once

#include "bus/Exception.h"
#include "bus/Packet.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

// One logged frame: its direction, when it was logged (local time) and a copy
// of the frame, owned by the event.
class TPacketLogEvent
{
public:
    static constexpr std::uint8_t Received = 0;
    static constexpr std::uint8_t Sent = 1;

    TPacketLogEvent(std::uint8_t direction, const TPacket &packet, const QDateTime &time);

    // The short description of the lists: "<command name> (<command hex>)",
    // "[scan]" for a data-less RTR frame of low priority, else "-".
    QString GetCaption() const;

    // The event as one line of the text file, CR LF included:
    //   dd/mm/yyyy hh:nn:ss.zzz RECV|SEND <frame bytes in hex>
    // The separators are always "/" ":" and ".", whatever the locale.
    QString ToLine() const;

    std::uint8_t Direction;
    QDateTime Time;
    TPacket Packet;
};

// The in-memory record of a project's bus traffic, oldest first, with the
// frame and byte counts of each direction.
class TPacketLog
{
public:
    TPacketLog() = default;
    TPacketLog(TPacketLog &&) noexcept = default;
    TPacketLog &operator=(TPacketLog &&) noexcept = default;

    // Appends an event with a copy of Packet and counts it.
    TPacketLogEvent &Add(std::uint8_t direction, const TPacket &packet, const QDateTime &time);
    void Clear();

    int GetCount() const { return static_cast<int>(m_events.size()); }
    // Raises for an index outside 0 .. GetCount() - 1.
    const TPacketLogEvent &GetEvent(int index) const;

    int ReceivedCount() const { return m_receivedCount; }
    int SentCount() const { return m_sentCount; }
    // Sums of the frame lengths; wide, so a long session cannot overflow them.
    qint64 ReceivedBytes() const { return m_receivedBytes; }
    qint64 SentBytes() const { return m_sentBytes; }

private:
    std::vector<std::unique_ptr<TPacketLogEvent>> m_events;
    int m_receivedCount = 0;
    int m_sentCount = 0;
    qint64 m_receivedBytes = 0;
    qint64 m_sentBytes = 0;
};

// A log file line that is not a logged frame. Line is 1-based.
class EPacketLogError : public Exception
{
public:
    EPacketLogError(int line, QString message) : Exception(std::move(message)), m_line(line) {}
    int Line() const { return m_line; }

private:
    int m_line;
};

class TPacketLogWriter
{
public:
    explicit TPacketLogWriter(const TPacketLog &log) : m_log(log) {}
    virtual ~TPacketLogWriter() = default;
    virtual void WriteToStream(QIODevice &stream) = 0;

protected:
    const TPacketLog &m_log;
};

class TPacketLogReader
{
public:
    explicit TPacketLogReader(TPacketLog &log) : m_log(log) {}
    virtual ~TPacketLogReader() = default;
    virtual void ReadFromStream(QIODevice &stream) = 0;

protected:
    TPacketLog &m_log;
};

class TPacketLogTextWriter : public TPacketLogWriter
{
public:
    using TPacketLogWriter::TPacketLogWriter;

    // Replaces the file whole, or leaves it as it was when writing fails.
    void SaveToFile(const QString &fileName);
    void WriteToStream(QIODevice &stream) override;
};

class TPacketLogTextReader : public TPacketLogReader
{
public:
    using TPacketLogReader::TPacketLogReader;

    void LoadFromFile(const QString &fileName);

    // Reads lines up to the first empty line or the end of the stream and
    // replaces the log's events with them. A line that is not a well-formed
    // logged frame raises EPacketLogError naming the line, and the log keeps
    // what it held before. A date or time part that does not read keeps the
    // value of the current date and time for that part.
    void ReadFromStream(QIODevice &stream) override;
};

// Reads 8-bit text lines: CR ends a line and is dropped, LF is skipped
// wherever it stands. ReadLine is false at the end of the stream and for an
// empty line.
class TStreamReader
{
public:
    explicit TStreamReader(QIODevice &stream) : m_stream(stream) {}
    bool ReadLine(QString &line);

private:
    QIODevice &m_stream;
};
