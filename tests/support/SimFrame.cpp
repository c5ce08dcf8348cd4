/*
 * Turns frames into wire bytes and back. On the wire a frame is 0x0F, priority, address, a byte
 * with the RTR bit and the data length, up to eight data bytes, checksum and 0x04, hence 6 to 14
 * bytes. StreamDecoder only finds candidates in its pending bytes; Decode judges each one.
 */
#include "support/SimFrame.h"

namespace sim {

std::uint8_t Checksum(std::span<const std::uint8_t> bytes)
{
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes)
        sum = static_cast<std::uint8_t>(sum + b);
    // The sum wraps at 256: 0F F8 10 00 adds up to 0x117, kept as 0x17, which gives 0xE9. A sum of
    // 0 gives 0.
    return static_cast<std::uint8_t>(0x100 - sum);
}

std::uint8_t ChecksumUpTo(std::span<const std::uint8_t> bytes, int lastIndex)
{
    return Checksum(bytes.first(static_cast<size_t>(lastIndex) + 1));
}

Bytes Encode(const Frame &frame)
{
    Bytes out;
    out.reserve(14);
    out.push_back(0x0F);
    out.push_back(frame.priority);
    out.push_back(frame.address);
    out.push_back(static_cast<std::uint8_t>((frame.rtr ? 0x40 : 0x00) | frame.data.size()));
    for (std::uint8_t b : frame.data)
        out.push_back(b);
    // Must come after the data and before the end byte, since it covers what is in the buffer so
    // far.
    out.push_back(Checksum(out));
    out.push_back(0x04);
    return out;
}

std::optional<Frame> Decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 6 || bytes[0] != 0x0F)
        return std::nullopt;
    const size_t n = bytes[3] & 0x0F;
    if (n > 8 || bytes.size() != n + 6 || bytes[n + 5] != 0x04)
        return std::nullopt;
    if (Checksum(bytes.first(n + 4)) != bytes[n + 4])
        return std::nullopt;
    Frame frame;
    frame.priority = bytes[1];
    frame.address = bytes[2];
    frame.rtr = (bytes[3] & 0x40) != 0;
    frame.data.assign(bytes.begin() + 4, bytes.begin() + 4 + static_cast<std::ptrdiff_t>(n));
    frame.raw.assign(bytes.begin(), bytes.end());
    return frame;
}

std::vector<Frame> StreamDecoder::Push(std::span<const std::uint8_t> bytes)
{
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    std::vector<Frame> frames;
    size_t at = 0;
    while (at < m_pending.size()) {
        if (m_pending[at] != 0x0F) {
            ++at;
            continue;
        }
        if (m_pending.size() - at < 4)
            break;
        const size_t length = (m_pending[at + 3] & 0x0F) + 6u;
        // A length nibble of 9 to 15 cannot belong to a frame, so this 0x0F is junk.
        if (length > 14) {
            ++at;
            continue;
        }
        if (m_pending.size() - at < length)
            break;
        if (auto frame = Decode(std::span(m_pending).subspan(at, length))) {
            frames.push_back(*frame);
            at += length;
        } else {
            // Moves one byte only, because a real frame may start inside the rejected stretch.
            ++at;
        }
    }
    // Drops what was decoded or skipped; an unfinished frame stays for the next call.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(at));
    return frames;
}

} // namespace sim
