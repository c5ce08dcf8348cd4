#pragma once

// The home controller's message format. After the client's hello, both sides
// exchange messages of an 8-byte header and a payload:
//   offset 0, 4 bytes: payload length, unsigned, least significant byte first
//   offset 4, 4 bytes: message type, least significant byte first
//   offset 8: the payload
// The hello is no message: the client's name in 8-bit text and one 0x0F.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace domary {

constexpr std::uint32_t MsgKeepAlive = 11;       // controller asks: still there?
constexpr std::uint32_t MsgServerStop = 12;      // controller ends the session
constexpr std::uint32_t MsgServerBusy = 14;      // no more connections
constexpr std::uint32_t MsgLogin = 44;           // controller asks for, client sends, the credentials
constexpr std::uint32_t MsgLoginResult = 45;     // payload byte 0 non-zero: accepted
constexpr std::uint32_t MsgKeepAliveAnswer = 50; // client's answer to 11
constexpr std::uint32_t MsgPassThrough = 55;     // client asks; controller answers with byte 0 = 1 when granted
constexpr std::uint32_t MsgBusFrame = 0x4000;    // one or more whole bus frames

constexpr int HeaderSize = 8;
constexpr int HelloNameLimit = 255;       // longer client names are cut
constexpr int CredentialsLimit = 1024;    // longer credentials are refused

// A message header and payload in one buffer, ready to send.
QByteArray BuildMessage(std::uint32_t type, const QByteArray &payload = {});
// The client's hello: the name (cut to HelloNameLimit bytes) and 0x0F.
QByteArray BuildHello(const QString &clientName);
// The credentials payload: user name, one 0xFF, password; empty when it
// would exceed CredentialsLimit.
std::optional<QByteArray> BuildCredentials(const QString &userName, const QString &password);

} // namespace domary

// Fixed receive buffer: the count of valid bytes at the front of a 4096-byte
// array.
class TByteBuffer
{
public:
    static constexpr int Capacity = 4096;

    TByteBuffer();

    // Raises Exception "Buffer too small for data!" when Count exceeds the
    // capacity. When the bytes do not fit behind the buffered ones, the
    // buffered ones are dropped first ("Buffer full!" to the debugger output).
    void Append(const std::uint8_t *bytes, int count);
    void Consume(int n);
    void Clear() { m_count = 0; }

    int GetSize() const { return Capacity; }
    int Count() const { return m_count; }
    int Room() const { return Capacity - m_count; }
    const std::uint8_t *Data() const { return m_bytes.data(); }

private:
    std::array<std::uint8_t, Capacity> m_bytes{};
    int m_count = 0;
};

struct TDomaryMessage
{
    std::uint32_t type = 0;
    QByteArray payload;
};

// Cuts the controller's byte stream into messages. A message is taken only
// once all of it arrived (its full 32-bit length counts), and whole: an
// unknown type is for the caller to skip, never to resynchronise inside.
// A message must fit the receive buffer; a longer length is no message of
// this protocol and the stream cannot be trusted any more.
class TDomaryReader
{
public:
    static constexpr std::uint32_t MaxPayload = TByteBuffer::Capacity - domary::HeaderSize;

    // How many bytes may be appended now: never more than the buffer holds,
    // and always at least one unless a whole message waits to be taken.
    int Room() const { return m_buffer.Room(); }
    // Appends at most Room() bytes and returns how many it took.
    int Append(const std::uint8_t *bytes, int count);

    // The next whole message, or nullopt when it has not all arrived.
    // Raises EBusError when the buffered header announces a length beyond
    // MaxPayload; the reader is then of no further use until Clear().
    std::optional<TDomaryMessage> Next();

    void Clear() { m_buffer.Clear(); }
    int Buffered() const { return m_buffer.Count(); }

private:
    TByteBuffer m_buffer;
};
