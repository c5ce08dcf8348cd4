#pragma once

#include "bus/Packet.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// Collects received bytes, finds frame boundaries, drops bytes that cannot
// start a valid frame and hands out one TPacket per valid frame.
class TPacketParser
{
public:
    static constexpr int BufferSize = 4096;

    TPacketParser() = default;

    // Copies Count bytes behind the buffered ones. Raises EBusError
    // ("Dépassement de la mémoire tampon.") when they do not fit; nothing is
    // copied then.
    void Append(const std::uint8_t *bytes, int count);

    // Copies as many of the bytes as fit and returns how many it took.
    int AppendAvailable(const std::uint8_t *bytes, int count);

    // The next complete, valid frame, or null when none is buffered yet.
    // A complete frame with a bad priority byte is removed, then raises.
    std::unique_ptr<TPacket> ExtractPacket();

    void Clear();
    void Consume(int n);
    void SkipToStart();
    bool IsValidFrame() const;

    int Length() const { return m_length; }

    // Receive loop of the transports for a chunk of any size: appends what
    // fits, extracts every frame into OnPacket, and repeats until the whole
    // chunk went in. A frame that fails to parse goes to OnError (when
    // given) and the loop goes on with the bytes behind it; without OnError
    // the exception propagates after the frames before it were handed out.
    void Feed(const std::uint8_t *bytes, int count,
              const std::function<void(std::unique_ptr<TPacket>)> &onPacket,
              const std::function<void(const std::exception &)> &onError = {});

private:
    static constexpr int HeaderSize = 4;
    static constexpr int TrailerSize = 2;

    int CandidateLength() const { return (m_buffer[3] & 0x0F) + HeaderSize + TrailerSize; }

    std::array<std::uint8_t, BufferSize> m_buffer{};
    int m_length = 0;
};
