/*
 * Builds the messages sent to the home controller and cuts the received byte stream back into
 * messages. Received bytes pass through TDomaryReader::Append into a fixed buffer, from which Next
 * copies out one whole message at a time and moves the rest to the front. A caller has to
 * alternate the two: Append takes only what fits, and Next makes room again.
 */
#include "bus/DomaryProtocol.h"

#include "bus/Diagnostics.h"
#include "bus/Exception.h"

#include <algorithm>
#include <cstring>

namespace {

void PutUInt32(QByteArray &into, std::uint32_t value)
{
    // Byte i carries bits 8i to 8i+7, whatever the byte order of the machine: 300 (0x12C) goes out
    // as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        into.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t GetUInt32(const std::uint8_t *bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
        | static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

} // namespace

namespace domary {

QByteArray BuildMessage(std::uint32_t type, const QByteArray &payload)
{
    QByteArray message;
    message.reserve(HeaderSize + payload.size());
    PutUInt32(message, static_cast<std::uint32_t>(payload.size()));
    PutUInt32(message, type);
    message.append(payload);
    return message;
}

QByteArray BuildHello(const QString &clientName)
{
    QByteArray hello = clientName.toLatin1().left(HelloNameLimit);
    hello.append(char(0x0F));
    return hello;
}

std::optional<QByteArray> BuildCredentials(const QString &userName, const QString &password)
{
    QByteArray payload = userName.toLatin1();
    payload.append(char(0xFF));
    payload.append(password.toLatin1());
    if (payload.size() > CredentialsLimit)
        return std::nullopt;
    return payload;
}

} // namespace domary

TByteBuffer::TByteBuffer() = default;

void TByteBuffer::Append(const std::uint8_t *bytes, int count)
{
    if (count > Capacity)
        throw Exception(QStringLiteral("Buffer too small for data!"));
    if (count <= 0)
        return;
    // TDomaryReader never gets here, as it passes on at most Room() bytes; a direct caller loses
    // what was buffered.
    if (m_count + count > Capacity) {
        qCDebug(lcDebugOutput) << "Buffer full!";
        m_count = 0;
    }
    std::memcpy(m_bytes.data() + m_count, bytes, static_cast<size_t>(count));
    m_count += count;
}

void TByteBuffer::Consume(int n)
{
    n = std::clamp(n, 0, m_count);
    std::memmove(m_bytes.data(), m_bytes.data() + n, static_cast<size_t>(m_count - n));
    m_count -= n;
}

int TDomaryReader::Append(const std::uint8_t *bytes, int count)
{
    const int taken = std::clamp(count, 0, Room());
    m_buffer.Append(bytes, taken);
    return taken;
}

std::optional<TDomaryMessage> TDomaryReader::Next()
{
    if (m_buffer.Count() < domary::HeaderSize)
        return std::nullopt;
    const std::uint8_t *front = m_buffer.Data();
    const std::uint32_t length = GetUInt32(front);
    // Compared while still unsigned: converted to int first, a length of 0x80000000 or more would
    // turn negative and pass for a short message.
    if (length > MaxPayload)
        throw EBusError(QStringLiteral("Home-controller message of %1 bytes is out of range").arg(length));
    const int total = domary::HeaderSize + static_cast<int>(length);
    if (m_buffer.Count() < total)
        return std::nullopt;
    TDomaryMessage message;
    message.type = GetUInt32(front + 4);
    message.payload = QByteArray(reinterpret_cast<const char *>(front + domary::HeaderSize), static_cast<int>(length));
    // Only after the payload was copied: front points into the buffer, and Consume moves the
    // following bytes over it.
    m_buffer.Consume(total);
    return message;
}
