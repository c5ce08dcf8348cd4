/*
 * Pins enum ordinals to fixed numbers, checks that a set stores an ordinal as the bit of that
 * number, and builds one packet from its fields to compare its bytes. The packet test first
 * confirms that ChecksumFunc already points to ComputeChecksum, since nothing here installs it.
 */
#include "bus/Packet.h"
#include "core/Checksum.h"
#include "core/Enums.h"

#include <gtest/gtest.h>

namespace enums_test {
namespace {

namespace {

TEST(Enums, OrdinalsTheBusAndFilesRelyOn)
{
    EXPECT_EQ(XBT8, 0);
    EXPECT_EQ(XRS1, 3);
    EXPECT_EQ(XGL4M_2, 61);
    EXPECT_EQ(XBT4, 67);
    // The bus byte is not the ordinal: 67 is 0x43, and the byte is one higher.
    EXPECT_EQ(ModuleTypeToBusByte(XBT4), 0x44);
    EXPECT_EQ(chOpenCollector, 17);
    EXPECT_EQ(cnNetworkBrindo, 4);
    EXPECT_EQ(tsNever, 11);
    EXPECT_EQ(vtDelayTimeBlind, 25);
}

TEST(Enums, SetsAreBitsByOrdinal)
{
    // 0x18 is bits 3 and 4, so two members; 0x41 below is bits 0 and 6.
    const auto categories = TModuleCategories::FromBits(0x18);
    EXPECT_TRUE(categories.Contains(mcInputs));
    EXPECT_TRUE(categories.Contains(mcHeating));
    EXPECT_FALSE(categories.Contains(mcRelays));
    EXPECT_EQ(TModuleCategories({mcRelays, mcConfiguration}).Bits(), 0x41u);

    TModuleTypes types{XBT8, XBT4};
    EXPECT_TRUE(types.Contains(XBT4));
    types.Exclude(XBT4);
    EXPECT_FALSE(types.Contains(XBT4));
    EXPECT_FALSE(types.IsEmpty());
}

TEST(Checksum, InstalledAtStartUpAndSumsToZero)
{
    EXPECT_EQ(ChecksumFunc, &ComputeChecksum);
    TPacket packet;
    packet.SetPriority(ppLow);
    packet.SetAddress(0x10);
    packet.SetDataSize(2);
    packet.SetCommand(0xFA);
    packet.SetData(1, 0x01);
    TPacket::TFrame frame{};
    packet.BuildFrame(frame);
    EXPECT_EQ(packet.ToHexString(), QStringLiteral("0F FB 10 02 FA 01 E9 04"));
    unsigned sum = 0;
    // The closing 04 lies outside the checksum; the seven bytes before it add up to 0x300.
    for (int i = 0; i < packet.GetFrameLength() - 1; ++i)
        sum += frame[static_cast<size_t>(i)];
    EXPECT_EQ(sum % 256, 0u);
}

} // namespace

} // namespace
} // namespace enums_test
