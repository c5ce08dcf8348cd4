#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

// Priority of a frame. The ordinal order (low first) is not the byte order.
enum TPacketPriority : std::uint8_t { ppLow, ppHigh, ppFirmware, ppThirdParty };

constexpr std::uint8_t PacketPriorityBytes[] = {0xFB, 0xF8, 0xF9, 0xFA};

// Maps a priority byte 0xF8..0xFB to its priority; any other byte raises.
TPacketPriority PriorityFromByte(std::uint8_t value);

// The frame checksum routine: sums Bytes[0..LastIndex] and returns the byte
// that makes the whole sum 0 modulo 256. The module object model installs its
// routine here at start-up, before any frame is built or parsed.
using TChecksumFunc = std::uint8_t (*)(std::span<const std::uint8_t> bytes, int lastIndex);
extern TChecksumFunc ChecksumFunc;

// Calls the installed checksum routine; raises EBusError when none is installed.
std::uint8_t CallChecksumFunc(std::span<const std::uint8_t> bytes, int lastIndex);

// One bus frame of 6 to 14 bytes, held exactly as on the wire:
//   0x0F, priority, address, RTR flag (0x40) | data length, data..., checksum, 0x04
// The data length lives only in byte 3, the priority only in byte 1.
class TPacket
{
public:
    static constexpr int MaxFrameLength = 14;
    static constexpr int MaxDataSize = 8;
    static constexpr std::uint8_t StartByte = 0x0F;
    static constexpr std::uint8_t EndByte = 0x04;
    static constexpr std::uint8_t RtrFlag = 0x40;

    using TFrame = std::array<std::uint8_t, MaxFrameLength>;

    TPacket();

    int GetFrameLength() const { return GetDataSize() + 6; }

    std::uint8_t GetDataSize() const { return m_frame[3] & 0x0F; }
    void SetDataSize(std::uint8_t value);

    // Index 0 is the command byte. The caller keeps Index in 0..7.
    std::uint8_t GetData(int index) const { return m_frame[4 + index]; }
    void SetData(int index, std::uint8_t value) { m_frame[4 + index] = value; }

    std::uint8_t GetCommand() const { return HasCommand() ? m_frame[4] : 0; }
    void SetCommand(std::uint8_t value);
    bool HasCommand() const { return GetDataSize() > 0; }

    std::uint8_t GetAddress() const { return m_frame[2]; }
    void SetAddress(std::uint8_t value) { m_frame[2] = value; }

    TPacketPriority GetPriority() const { return PriorityFromByte(m_frame[1]); }
    void SetPriority(TPacketPriority value);

    bool GetRtr() const { return (m_frame[3] & RtrFlag) != 0; }
    void SetRtr(bool value);

    // Completes the frame in place (start byte, checksum, end byte) and
    // copies the whole 14-byte buffer out. Only the first GetFrameLength()
    // bytes are to be sent.
    void BuildFrame(TFrame &frame);

    // The frame's bytes as upper-case hex pairs separated by single spaces.
    QString ToHexString() const;

    void Assign(const TPacket &source);
    std::unique_ptr<TPacket> Clone() const;

    // Raw access for the parser and the transports.
    const TFrame &Frame() const { return m_frame; }
    TFrame &Frame() { return m_frame; }

private:
    TFrame m_frame{};
};
