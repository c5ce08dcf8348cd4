#pragma once

// The USB chime of the simulated installation, on its own pseudo-terminal:
// point a TUSBChime at PortName(). It has 1 MiB of sound memory (erased to
// 0xFF) and answers the six reports the tool sends:
//   0x01           -> 0x11, info low, info high
//   0x02           clears the memory -> 0x12
//   0x03 n, level  -> 0x13 n (the sound is recorded as played)
//   0x04 a(4)      -> 0x14 and the min(58, rest) memory bytes from a
//   0x05 a(4) data stores the data (at most 58 bytes: the rest of the chunk
//                  it came in, since a block has no length) -> 0x15
//   0x06           -> the whole memory as 0x14 reports of 58 bytes (the last
//                  one shorter), then 0x16
// Addresses are 32 bits, most significant byte first. Incomplete reports
// wait for the rest of their bytes.
//
// Faults: ChunkSize cuts everything the chime sends into writes of that many
// bytes, so that reports reach the program split and joined at any point
// (0: as produced); WriteIntervalMs spaces the writes.

#include "support/SimFrame.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

namespace sim {

class Chime : public QObject
{
    Q_OBJECT

public:
    static constexpr int MemorySize = 1048576;
    static constexpr int BlockSize = 58;

    explicit Chime(std::uint16_t info = 0x0102, QObject *parent = nullptr);
    ~Chime() override;

    bool IsOpen() const { return m_master >= 0; }
    QString Error() const { return m_error; }
    QString PortName() const { return m_portName; }

    Bytes Memory;
    std::uint16_t Info;
    std::vector<int> Played; // sound numbers, in order
    int Clears = 0;
    int BlocksWritten = 0;

    int ChunkSize = 0;
    int WriteIntervalMs = 0;

    // Everything the program sent, as it came.
    const Bytes &Received() const { return m_received; }
    // True while something waits to be written to the program.
    bool Sending() const { return m_sent < m_out.size(); }

private:
    void ReadMaster();
    void Handle();
    void Send(const Bytes &report);
    void WriteSome();

    int m_master = -1;
    int m_slave = -1;
    QString m_portName;
    QString m_error;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    QTimer m_writeTimer;
    Bytes m_in;
    Bytes m_received;
    Bytes m_out;
    size_t m_sent = 0;
};

} // namespace sim
