/*
 * Received bytes gather in one fixed buffer whose front is the next candidate frame. ExtractPacket
 * tests that front, sheds leading bytes until it could be a frame, and copies the frame out once
 * it is complete. Feed does this for chunks of any size, filling and emptying the buffer in turn.
 * The valid bytes are the first m_length ones, and a removal shifts the rest down.
 */
#include "bus/PacketParser.h"

#include "bus/Exception.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>

void TPacketParser::Append(const std::uint8_t *bytes, int count)
{
    if (count < 0 || m_length + count > BufferSize)
        throw EBusError(QCoreApplication::translate("TPacketParser", "Dépassement de la mémoire tampon."));
    if (count > 0)
        std::memcpy(m_buffer.data() + m_length, bytes, static_cast<size_t>(count));
    m_length += count;
}

int TPacketParser::AppendAvailable(const std::uint8_t *bytes, int count)
{
    const int taken = std::clamp(count, 0, BufferSize - m_length);
    Append(bytes, taken);
    return taken;
}

void TPacketParser::Clear()
{
    m_buffer.fill(0);
    m_length = 0;
}

void TPacketParser::Consume(int n)
{
    n = std::clamp(n, 0, m_length);
    std::memmove(m_buffer.data(), m_buffer.data() + n, static_cast<size_t>(m_length - n));
    m_length -= n;
}

void TPacketParser::SkipToStart()
{
    // The search starts at 1, so the current first byte goes even if it is a start byte. Each call
    // on a non-empty buffer therefore shortens it, which ends the loop in ExtractPacket.
    for (int i = 1; i < m_length; ++i) {
        if (m_buffer[i] == TPacket::StartByte) {
            Consume(i);
            return;
        }
    }
    m_length = 0;
}

// True means not refuted yet: a short header or an incomplete candidate passes, so callers check
// the length themselves. A low nibble of 3 in the fourth byte gives 3 + 6 = 9 bytes, with the
// checksum at index 7 and the end byte at index 8. A nibble of 9 gives 15 and is refused.
bool TPacketParser::IsValidFrame() const
{
    if (m_length < HeaderSize)
        return true;
    const int length = CandidateLength();
    const bool header = m_buffer[0] == TPacket::StartByte && length < 15;
    if (!header || m_length < length)
        return header;
    return m_buffer[length - 1] == TPacket::EndByte
        && m_buffer[length - 2] == CallChecksumFunc(m_buffer, length - 3);
}

std::unique_ptr<TPacket> TPacketParser::ExtractPacket()
{
    while (m_length >= HeaderSize && !IsValidFrame())
        SkipToStart();
    if (m_length < HeaderSize || !IsValidFrame())
        return nullptr;
    const int length = CandidateLength();
    if (m_length < length)
        return nullptr;
    if (m_buffer[1] < 0xF8 || m_buffer[1] > 0xFB) {
        Consume(length);
        throw Exception(QCoreApplication::translate("TPacketParser", "Impossible d'analyser le paquet entrant"));
    }
    auto packet = std::make_unique<TPacket>();
    std::copy_n(m_buffer.begin(), length, packet->Frame().begin());
    Consume(length);
    return packet;
}

void TPacketParser::Feed(const std::uint8_t *bytes, int count,
                         const std::function<void(std::unique_ptr<TPacket>)> &onPacket,
                         const std::function<void(const std::exception &)> &onError)
{
    int offset = 0;
    // With an empty buffer, 5000 bytes take two rounds: 4096, then the other 904 once extraction
    // has made room.
    do {
        offset += AppendAvailable(bytes + offset, count - offset);
        for (;;) {
            std::unique_ptr<TPacket> packet;
            const int before = m_length;
            try {
                packet = ExtractPacket();
            } catch (const Exception &e) {
                // A failure that took no bytes away (no checksum routine
                // installed) would fail again on the same bytes: give up.
                if (!onError || m_length == before)
                    throw;
                onError(e);
                continue;
            }
            if (!packet)
                break;
            onPacket(std::move(packet));
        }
        // A full buffer that yields no frame cannot hold one: every frame is
        // at most 14 bytes, so drop the oldest byte to make room.
        if (offset < count && m_length == BufferSize)
            SkipToStart();
    } while (offset < count);
}
