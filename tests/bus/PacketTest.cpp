/*
 * Pins down the bytes TPacket produces and the rules of its setters. The tests fill a packet
 * through the setters, let BuildFrame add the checksum and end byte, and compare the result with
 * fixed hex strings and with the simulator's own encoder. Others write into Frame() directly to
 * reach states the setters refuse or a received frame could have.
 */
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "support/SimFrame.h"

#include <gtest/gtest.h>

namespace packet_test {
namespace {

namespace {

// The array passed to BuildFrame is thrown away and the text is read from the packet, so
// BuildFrame must also complete the checksum and end byte inside the packet itself.
QString Built(TPacket &packet)
{
    TPacket::TFrame frame{};
    packet.BuildFrame(frame);
    return packet.ToHexString();
}

TEST(Packet, NewPacketDefaults)
{
    TPacket packet;
    EXPECT_EQ(packet.GetPriority(), ppHigh);
    EXPECT_EQ(packet.Frame()[1], 0xF8);
    EXPECT_EQ(packet.GetDataSize(), 0);
    EXPECT_FALSE(packet.GetRtr());
    EXPECT_EQ(packet.GetAddress(), 0);
    // Without data a frame is start, priority, address, length, checksum and end byte, which makes
    // 6.
    EXPECT_EQ(packet.GetFrameLength(), 6);
}

// One packet and its expected bytes. The checksum brings the sum of the bytes before it to 0
// modulo 256: for RtrNoData, 0F + FB + 05 + 40 is 0x14F, so the checksum is B1.
struct FrameCase
{
    const char *name;
    TPacketPriority priority;
    std::uint8_t address;
    bool rtr;
    std::vector<std::uint8_t> data;
    const char *hex;
    friend void PrintTo(const FrameCase &c, std::ostream *os) { *os << c.name; }
};

class PacketFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(PacketFrames, BuildsExactBytes)
{
    const FrameCase &c = GetParam();
    TPacket packet;
    packet.SetPriority(c.priority);
    packet.SetAddress(c.address);
    // Sets the length first, as it decides how many data bytes belong to the frame and where the
    // checksum goes.
    packet.SetDataSize(static_cast<std::uint8_t>(c.data.size()));
    for (size_t i = 0; i < c.data.size(); ++i)
        packet.SetData(static_cast<int>(i), c.data[i]);
    packet.SetRtr(c.rtr);
    EXPECT_EQ(Built(packet), QString::fromLatin1(c.hex));

    // The simulator's independent encoder agrees byte for byte.
    sim::Frame frame{PacketPriorityBytes[c.priority], c.address, c.rtr, c.data};
    const auto expected = sim::Encode(frame);
    // A fatal check, because the loop below indexes the packet's fixed array by the encoder's
    // length.
    ASSERT_EQ(static_cast<int>(expected.size()), packet.GetFrameLength());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(packet.Frame()[i], expected[i]) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, PacketFrames,
    ::testing::Values(
        FrameCase{"RtrNoData", ppLow, 0x05, true, {}, "0F FB 05 40 B1 04"},
        FrameCase{"StatusRequest", ppLow, 0x10, false, {0xFA, 0x01}, "0F FB 10 02 FA 01 E9 04"},
        FrameCase{"FullLength", ppHigh, 0xFE, false, {0xCC, 1, 2, 3, 4, 5, 6, 7},
                  "0F F8 FE 08 CC 01 02 03 04 05 06 07 0B 04"},
        FrameCase{"Firmware", ppFirmware, 0x00, false, {0x60}, "0F F9 00 01 60 97 04"},
        FrameCase{"ThirdParty", ppThirdParty, 0x7F, false, {0xFF, 0x00}, "0F FA 7F 02 FF 00 77 04"}),
    [](const auto &info) { return std::string(info.param.name); });

// Bit 0x40 of byte 3 is RTR and the low bits are the size, so each setter must leave the other's
// bits alone. Setting RTR and then size 3 gives 0x40 + 0x03 = 0x43; both orders are tried.
TEST(Packet, RtrAndDataSizeShareByteThree)
{
    TPacket a;
    a.SetRtr(true);
    a.SetDataSize(3);
    EXPECT_EQ(a.Frame()[3], 0x43);
    EXPECT_TRUE(a.GetRtr());

    TPacket b;
    b.SetDataSize(3);
    b.SetRtr(true);
    b.SetRtr(false);
    EXPECT_EQ(b.Frame()[3], 0x03);
}

// The command is the first data byte. Without data GetCommand returns 0, which could also be a
// real command, so HasCommand is what tells the two apart.
TEST(Packet, CommandNeedsData)
{
    TPacket packet;
    EXPECT_EQ(packet.GetCommand(), 0);
    EXPECT_FALSE(packet.HasCommand());
    try {
        packet.SetCommand(0xFA);
        FAIL() << "SetCommand on an empty frame must raise";
    } catch (const EBusError &e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Le paquet n'a pas d'octet de commande."));
    }
    packet.SetDataSize(1);
    packet.SetCommand(0xFA);
    EXPECT_EQ(packet.GetCommand(), 0xFA);
}

// Eight data bytes fill the 14-byte frame: 4 header bytes, 8 data, checksum and end. A refused
// size must leave byte 3 as it was, including the RTR bit.
TEST(Packet, DataSizeAboveEightRaisesAndKeepsLength)
{
    TPacket packet;
    packet.SetRtr(true);
    packet.SetDataSize(5);
    try {
        packet.SetDataSize(9);
        FAIL();
    } catch (const EBusError &e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Valeur incorrecte pour DataSize."));
    }
    EXPECT_EQ(packet.GetDataSize(), 5);
    EXPECT_TRUE(packet.GetRtr());
}

TEST(Packet, PriorityBytesAndInvalidPriority)
{
    EXPECT_EQ(PriorityFromByte(0xF8), ppHigh);
    EXPECT_EQ(PriorityFromByte(0xF9), ppFirmware);
    EXPECT_EQ(PriorityFromByte(0xFA), ppThirdParty);
    EXPECT_EQ(PriorityFromByte(0xFB), ppLow);
    // F7 and FC are the values directly outside the valid range F8 to FB.
    for (int b : {0x00, 0xF7, 0xFC, 0xFF})
        EXPECT_THROW(PriorityFromByte(static_cast<std::uint8_t>(b)), Exception) << b;

    TPacket packet;
    packet.SetPriority(static_cast<TPacketPriority>(7));
    EXPECT_EQ(packet.Frame()[1], 0xF8) << "an out-of-range priority leaves byte 1 alone";
    // GetPriority decodes byte 1 when it is called, so a bad value written straight into the frame
    // surfaces there.
    packet.Frame()[1] = 0x12;
    try {
        (void)packet.GetPriority();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid packet priority"));
    }
}

TEST(Packet, ShrunkFrameSendsOnlyTheShorterFrame)
{
    TPacket packet;
    packet.SetAddress(0x22);
    packet.SetDataSize(8);
    for (int i = 0; i < 8; ++i)
        packet.SetData(i, static_cast<std::uint8_t>(0x10 + i));
    // Puts the checksum and end byte at indexes 12 and 13, so that stale ones are present when the
    // size shrinks.
    Built(packet);
    packet.SetDataSize(1);
    // With one data byte the checksum moves to index 5 and the end byte to 6. The sum 0F + F8 + 22
    // + 01 + 10 is 0x13A, which gives C6; old data counted by mistake would change it.
    EXPECT_EQ(Built(packet), QStringLiteral("0F F8 22 01 10 C6 04"));
    EXPECT_EQ(packet.GetFrameLength(), 7);
}

TEST(Packet, AssignAndCloneCopyTheFrameAsIs)
{
    TPacket source;
    source.SetDataSize(8);
    for (int i = 0; i < 8; ++i)
        source.SetData(i, static_cast<std::uint8_t>(i * 3));
    Built(source);

    TPacket copy;
    // Gives the target a flag the source lacks, so the comparison fails if Assign merges instead
    // of overwriting.
    copy.SetRtr(true);
    copy.Assign(source);
    EXPECT_EQ(copy.Frame(), source.Frame()) << "all 14 bytes copied";

    // A received frame keeps its checksum and end byte as received, even
    // when they would not be what BuildFrame writes.
    TPacket received;
    received.SetDataSize(1);
    // With one data byte, index 5 is the checksum and 6 the end byte. Clone has to copy them
    // without building the frame anew.
    received.Frame()[5] = 0x99;
    received.Frame()[6] = 0x04;
    const auto clone = received.Clone();
    EXPECT_EQ(clone->Frame()[5], 0x99);
    EXPECT_EQ(clone->ToHexString(), received.ToHexString());
}

} // namespace

} // namespace
} // namespace packet_test
