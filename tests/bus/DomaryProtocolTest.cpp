/*
 * Checks the wire format without a socket: the builders against fixed bytes, the reader and its
 * byte buffer against data fed in by hand. A message is a 32-bit payload length, a 32-bit type,
 * both little-endian, and then the payload. ReadAll shows the order of calls the reader relies on:
 * append what fits, take out every finished message, then append the rest.
 */
#include "support/NetPeers.h"

#include "bus/DomaryProtocol.h"
#include "bus/Exception.h"

#include <gtest/gtest.h>

namespace domary_protocol_test {
namespace {

namespace {

using nettest::Hex;
using nettest::Message;

std::vector<TDomaryMessage> ReadAll(TDomaryReader &reader, const QByteArray &bytes)
{
    std::vector<TDomaryMessage> messages;
    int at = 0;
    // Append may take only part of the bytes and returns how many it took. Draining the finished
    // messages makes room, so the next round can move on.
    while (at < bytes.size()) {
        at += reader.Append(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + at,
                            static_cast<int>(bytes.size()) - at);
        while (auto message = reader.Next())
            messages.push_back(*message);
    }
    return messages;
}

TEST(DomaryProtocol, BuildsTheGoldenBytes)
{
    EXPECT_EQ(domary::BuildHello(QStringLiteral("Tarnwell")), QByteArray("Tarnwell\x0F"));
    EXPECT_EQ(domary::BuildHello(QString(300, u'n')).size(), 256);
    EXPECT_EQ(domary::BuildMessage(domary::MsgPassThrough), Hex("0000000037000000"));
    EXPECT_EQ(domary::BuildMessage(domary::MsgBusFrame, Hex("0FF8")), Hex("0200000000400000") + Hex("0FF8"));
    EXPECT_EQ(*domary::BuildCredentials(QStringLiteral("u"), QStringLiteral("p")), QByteArray("u\xFFp"));
    // 1000 + 1 separator + 24 = 1025 bytes is refused; one character less gives exactly 1024 and
    // passes.
    EXPECT_FALSE(domary::BuildCredentials(QString(1000, u'u'), QString(24, u'p')));
    EXPECT_TRUE(domary::BuildCredentials(QString(1000, u'u'), QString(23, u'p')));
}

TEST(DomaryProtocol, ReaderTakesWholeMessagesOfAnyLengthItCanHold)
{
    const QByteArray big(TDomaryReader::MaxPayload, '\x55');
    const QByteArray stream = Message(45, Hex("01")) + Message(7, QByteArray(300, '\x0F')) + Message(11) + Message(9, big);
    TDomaryReader reader;
    const auto messages = ReadAll(reader, stream);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].type, 45u);
    EXPECT_EQ(messages[1].payload.size(), 300);
    EXPECT_EQ(messages[2].type, 11u);
    EXPECT_TRUE(messages[2].payload.isEmpty());
    EXPECT_EQ(messages[3].payload, big);
    EXPECT_EQ(reader.Buffered(), 0);

    // An unfinished message waits; the header alone is not enough.
    TDomaryReader partial;
    // Eight header bytes and two of the eight payload bytes: Next yields nothing and leaves all
    // ten in the buffer.
    const QByteArray head = Message(0x4000, Hex("0FFB1002FA01E904")).left(10);
    partial.Append(reinterpret_cast<const std::uint8_t *>(head.constData()), static_cast<int>(head.size()));
    EXPECT_FALSE(partial.Next());
    EXPECT_EQ(partial.Buffered(), 10);
}

TEST(DomaryProtocol, ReaderRefusesLengthsBeyondItsBuffer)
{
    // Only the header is appended, so the length alone must cause the refusal. 0xFFFFFFFF is the
    // hard case: it is -1 when taken as signed, and adding the eight header bytes in 32 bits wraps
    // it to 7.
    for (std::uint32_t length : {TDomaryReader::MaxPayload + 1, 0x01000000u, 0xFFFFFFFFu}) {
        QByteArray header;
        for (std::uint32_t value : {length, 0x4000u})
            for (int shift = 0; shift < 32; shift += 8)
                header.append(static_cast<char>((value >> shift) & 0xFF));
        TDomaryReader reader;
        reader.Append(reinterpret_cast<const std::uint8_t *>(header.constData()), 8);
        EXPECT_THROW(reader.Next(), EBusError) << length;
    }
}

TEST(DomaryProtocol, ByteBufferDropsWhatItHeldWhenFull)
{
    TByteBuffer buffer;
    EXPECT_EQ(buffer.GetSize(), 4096);
    std::vector<std::uint8_t> bytes(4000, 1);
    buffer.Append(bytes.data(), 4000);
    std::vector<std::uint8_t> more(200, 2);
    // 4000 + 200 is more than 4096, so the bytes already held go and only the new 200 remain.
    buffer.Append(more.data(), 200);
    EXPECT_EQ(buffer.Count(), 200);
    EXPECT_EQ(buffer.Data()[0], 2);
    buffer.Consume(150);
    EXPECT_EQ(buffer.Count(), 50);
    std::vector<std::uint8_t> huge(4097, 3);
    // One byte more than the buffer can ever hold. The refusal comes before anything is dropped,
    // so the 50 bytes survive.
    EXPECT_THROW(buffer.Append(huge.data(), 4097), Exception);
    EXPECT_EQ(buffer.Count(), 50);
}

} // namespace

} // namespace
} // namespace domary_protocol_test
