/*
 * Edits a bus frame directly in its wire bytes and completes it for sending. The setters change
 * single bytes or bit fields; BuildFrame then adds the start byte, checksum and end byte, whose
 * places depend on the data size. It must therefore run after the last change, with a checksum
 * routine installed.
 */
#include "bus/Packet.h"

#include "bus/Exception.h"

#include <QCoreApplication>

TChecksumFunc ChecksumFunc = nullptr;

std::uint8_t CallChecksumFunc(std::span<const std::uint8_t> bytes, int lastIndex)
{
    if (!ChecksumFunc)
        throw EBusError(QStringLiteral("No frame checksum routine is installed"));
    return ChecksumFunc(bytes, lastIndex);
}

TPacketPriority PriorityFromByte(std::uint8_t value)
{
    switch (value) {
    case 0xF8: return ppHigh;
    case 0xF9: return ppFirmware;
    case 0xFA: return ppThirdParty;
    case 0xFB: return ppLow;
    default: throw Exception(QStringLiteral("Invalid packet priority"));
    }
}

TPacket::TPacket()
{
    m_frame[0] = StartByte;
    m_frame[1] = PacketPriorityBytes[ppHigh];
}

void TPacket::SetDataSize(std::uint8_t value)
{
    if (value > MaxDataSize)
        throw EBusError(QCoreApplication::translate("TPacket", "Valeur incorrecte pour DataSize."));
    // Only the low four bits hold the length; the upper ones keep the RTR flag, so 0x40 with size
    // 3 becomes 0x43.
    m_frame[3] = static_cast<std::uint8_t>((m_frame[3] & 0xF0) | value);
}

void TPacket::SetCommand(std::uint8_t value)
{
    if (!HasCommand())
        throw EBusError(
            QCoreApplication::translate("TPacket", "Le paquet n'a pas d'octet de commande."));
    m_frame[4] = value;
}

void TPacket::SetPriority(TPacketPriority value)
{
    // The bound protects the four-entry table; a value beyond it leaves the priority unchanged.
    if (value <= ppThirdParty)
        m_frame[1] = PacketPriorityBytes[value];
}

void TPacket::SetRtr(bool value)
{
    if (value)
        m_frame[3] |= RtrFlag;
    else
        m_frame[3] &= 0x0F;
}

void TPacket::BuildFrame(TFrame &frame)
{
    const int length = GetFrameLength();
    m_frame[0] = StartByte;
    m_frame[length - 1] = EndByte;
    // With two data bytes the length is 8: bytes 0 to 5 are summed, the checksum goes to 6 and the
    // end byte to 7.
    m_frame[length - 2] = CallChecksumFunc(m_frame, length - 3);
    frame = m_frame;
}

QString TPacket::ToHexString() const
{
    static const char digits[] = "0123456789ABCDEF";
    const int length = GetFrameLength();
    QString text;
    text.reserve(length * 3);
    for (int i = 0; i < length; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QLatin1Char(digits[m_frame[i] >> 4]);
        text += QLatin1Char(digits[m_frame[i] & 0x0F]);
    }
    return text;
}

void TPacket::Assign(const TPacket &source)
{
    // Comes first because it raises on a length above 8 before anything is copied; a length of 15
    // would mean 21 bytes for a 14-byte array.
    SetDataSize(source.GetDataSize());
    const int length = GetFrameLength();
    std::copy_n(source.m_frame.begin(), length, m_frame.begin());
}

std::unique_ptr<TPacket> TPacket::Clone() const
{
    auto copy = std::make_unique<TPacket>();
    copy->Assign(*this);
    return copy;
}
