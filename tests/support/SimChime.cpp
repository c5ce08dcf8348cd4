/*
 * Plays the device end of a pseudo-terminal. Bytes from the program wake the read notifier,
 * collect in m_in and are cut into reports there, while the answers queue in m_out until a timer
 * writes them. Parsing never writes to the terminal itself, so a long answer cannot hold up the
 * reading of further reports. All of it runs on the event loop, which has to turn for anything to
 * be read or answered.
 */
#include "support/SimChime.h"

#include "support/SimWires.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace sim {

namespace {

constexpr std::uint8_t RepInfoRequest = 0x01;
constexpr std::uint8_t RepClear = 0x02;
constexpr std::uint8_t RepPlay = 0x03;
constexpr std::uint8_t RepDataRequest = 0x04;
constexpr std::uint8_t RepBlock = 0x05;
constexpr std::uint8_t RepReadAll = 0x06;

std::uint32_t Address(const Bytes &bytes, size_t at)
{
    return static_cast<std::uint32_t>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]);
}

} // namespace

// If the pseudo-terminal cannot be opened, neither the notifier nor the timer is connected, and
// the object exists without ever reading or answering.
Chime::Chime(std::uint16_t info, QObject *parent) : QObject(parent), Memory(MemorySize, 0xFF), Info(info)
{
    if (!OpenRawPseudoTerminal(m_master, m_slave, m_portName, m_error, false))
        return;
    m_readNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &Chime::ReadMaster);
    connect(&m_writeTimer, &QTimer::timeout, this, &Chime::WriteSome);
}

Chime::~Chime()
{
    // The notifier goes before the descriptor it watches is closed.
    m_readNotifier.reset();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

void Chime::ReadMaster()
{
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            m_in.insert(m_in.end(), buffer, buffer + n);
            m_received.insert(m_received.end(), buffer, buffer + n);
            // A block takes the rest of the chunk it came in.
            Handle();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN only means the input is drained. After an end of file or another error the
        // notifier could fire again and again, so it is switched off for good.
        if (n == 0 || errno != EAGAIN)
            m_readNotifier->setEnabled(false);
        return;
    }
}

void Chime::Handle()
{
    size_t at = 0;
    while (at < m_in.size()) {
        const size_t left = m_in.size() - at;
        const std::uint8_t tag = m_in[at];
        if (tag == RepInfoRequest) {
            Send({0x11, static_cast<std::uint8_t>(Info & 0xFF), static_cast<std::uint8_t>(Info >> 8)});
            at += 1;
        } else if (tag == RepClear) {
            std::fill(Memory.begin(), Memory.end(), std::uint8_t{0xFF});
            ++Clears;
            Send({0x12});
            at += 1;
        } else if (tag == RepPlay) {
            // Too few bytes end the loop with the position still on the tag, so the erase at the
            // end keeps the partial report for the next chunk.
            if (left < 3)
                break;
            Played.push_back(m_in[at + 1]);
            Send({0x13, m_in[at + 1]});
            at += 3;
        } else if (tag == RepDataRequest) {
            if (left < 5)
                break;
            // The clamp keeps the subtraction and the iterators below in range: address 1048570
            // yields 6 bytes, and one at or past the end yields a bare 0x14.
            const std::uint32_t address = std::min<std::uint32_t>(Address(m_in, at + 1), MemorySize);
            const size_t count = std::min<size_t>(BlockSize, MemorySize - address);
            Bytes report{0x14};
            report.insert(report.end(), Memory.begin() + address, Memory.begin() + address + count);
            Send(report);
            at += 5;
        } else if (tag == RepBlock) {
            if (left < 5)
                break;
            const std::uint32_t address = Address(m_in, at + 1);
            // With 15 bytes left, 10 are data; with 70 left, 58 are stored and the other 7 are
            // parsed as the next reports.
            const size_t count = std::min<size_t>(left - 5, BlockSize);
            for (size_t i = 0; i < count; ++i)
                if (address + i < MemorySize)
                    Memory[address + i] = m_in[at + 5 + i];
            ++BlocksWritten;
            Send({0x15});
            at += 5 + count;
        } else if (tag == RepReadAll) {
            // 1048576 bytes make 18078 full reports and a last one of 52 bytes.
            for (size_t address = 0; address < MemorySize; address += BlockSize) {
                const size_t count = std::min<size_t>(BlockSize, MemorySize - address);
                Bytes report{0x14};
                report.insert(report.end(), Memory.begin() + static_cast<std::ptrdiff_t>(address),
                              Memory.begin() + static_cast<std::ptrdiff_t>(address + count));
                Send(report);
            }
            Send({0x16});
            at += 1;
        } else {
            at += 1; // not a report the chime knows
        }
    }
    m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(at));
}

void Chime::Send(const Bytes &report)
{
    m_out.insert(m_out.end(), report.begin(), report.end());
    // Starting a running timer would restart its interval, so further reports just join the queue.
    if (!m_writeTimer.isActive())
        m_writeTimer.start(WriteIntervalMs);
}

void Chime::WriteSome()
{
    if (m_master < 0 || !Sending()) {
        m_writeTimer.stop();
        m_out.clear();
        m_sent = 0;
        return;
    }
    const size_t left = m_out.size() - m_sent;
    // With a ChunkSize of 20, a lone report of 59 bytes leaves as 20, 20 and 19.
    const size_t count = ChunkSize > 0 ? std::min<size_t>(left, static_cast<size_t>(ChunkSize)) : left;
    const ssize_t n = ::write(m_master, m_out.data() + m_sent, count);
    // A short or failed write moves on only by what was taken; the next tick tries the rest.
    if (n > 0)
        m_sent += static_cast<size_t>(n);
    if (!Sending()) {
        m_writeTimer.stop();
        m_out.clear();
        m_sent = 0;
    }
}

} // namespace sim
