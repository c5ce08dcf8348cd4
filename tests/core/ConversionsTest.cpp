/*
 * These tests check the conversions between the bytes and words sent on the bus and the values the
 * program works with: temperatures, signed numbers, levels, bootloader data, alarm settings and
 * colours. Each test compares fixed pairs, and where no information is lost it also goes there and
 * back over a whole range. Special attention goes to the ends of each range, because some
 * conversions clamp there and others wrap. The tests share no state, so their order doesn't
 * matter.
 */
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "core/ColorPalette.h"
#include "core/Conversions.h"
#include "core/TemperatureAlarm.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace conversions_test {
namespace {

TEST(Conversions, TemperatureBytes)
{
    struct Case
    {
        std::uint8_t byte;
        double degrees;
    };
    // The byte is a signed count of half degrees: 43 gives 21.5, and 0xD8 is 216 - 256 = -40,
    // which gives -20.
    for (const Case &c : {Case{0x00, 0.0}, Case{0xFF, -0.5}, Case{43, 21.5}, Case{0x7F, 63.5}, Case{0x80, -64.0},
                          Case{0x01, 0.5}, Case{0xD8, -20.0}}) {
        EXPECT_DOUBLE_EQ(ByteToTemperature(c.byte), c.degrees) << int(c.byte);
        EXPECT_EQ(TemperatureToByte(c.degrees), c.byte) << c.degrees;
    }
    // Every byte survives the way there and back.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(TemperatureToByte(ByteToTemperature(std::uint8_t(b))), b);
}

TEST(Conversions, TemperatureRoundsHalfToEven)
{
    // Quarter degrees are halves of a step: they go to the even neighbour.
    EXPECT_EQ(TemperatureToByte(0.25), 0x00);  // 0.5 -> 0
    EXPECT_EQ(TemperatureToByte(0.75), 0x02);  // 1.5 -> 2
    // std::round would give 43 here, as it moves halves away from zero.
    EXPECT_EQ(TemperatureToByte(21.25), 42);   // 42.5 -> 42
    EXPECT_EQ(TemperatureToByte(-0.25), 0x00); // -0.5 -> 0
    EXPECT_EQ(TemperatureToByte(-0.75), 0xFE); // -1.5 -> -2
    EXPECT_EQ(TemperatureToByte(21.3), 43);
}

TEST(Conversions, TemperatureOutsideTheByteStaysAtItsEnd)
{
    // 64 degrees would wrap round to -64 in a bare cast.
    EXPECT_EQ(TemperatureToByte(64.0), 0x7F);
    EXPECT_EQ(TemperatureToByte(1000.0), 0x7F);
    EXPECT_EQ(TemperatureToByte(std::numeric_limits<double>::infinity()), 0x7F);
    // This is -129 steps, whose low byte is 0x7F. Without the clamp the coldest input would come
    // out as 63.5 degrees.
    EXPECT_EQ(TemperatureToByte(-64.5), 0x80);
    EXPECT_EQ(TemperatureToByte(-1e9), 0x80);
    // Infinity has a nearest end to stop at, but NaN has none, so it is refused with an exception.
    EXPECT_THROW(TemperatureToByte(std::nan("")), Exception);
}

TEST(Conversions, SignedBytes)
{
    for (auto [byte, value] : {std::pair{0x00, 0}, {0x7F, 127}, {0x80, -128}, {0xFF, -1}, {0xC4, -60}}) {
        EXPECT_EQ(ByteToSmallInt(std::uint8_t(byte)), value);
        EXPECT_EQ(SmallIntToByte(value), byte);
        EXPECT_EQ(SignedByteToInt(std::uint8_t(byte)), value);
        EXPECT_EQ(IntToSignedByte(value), byte);
    }
    // Outside the byte: the low byte of the two's complement value.
    EXPECT_EQ(SmallIntToByte(300), 0x2C);
    // These functions wrap where the temperature conversion clamps: -129 keeps only its low byte
    // and becomes 127.
    EXPECT_EQ(SmallIntToByte(-129), 0x7F);
}

TEST(Conversions, WordTemperatures)
{
    // The word is signed and counts 1/512 degree: 0xFE00 is -512, hence -1 degree, and 0x2B00 is
    // 11008, hence 21.5.
    EXPECT_DOUBLE_EQ(WordToTemperature(0xFE00), -1.0);
    EXPECT_DOUBLE_EQ(WordToTemperature(0x2B00), 21.5);
    EXPECT_DOUBLE_EQ(WordToTemperature(0x8000), -64.0);
    // This form is unsigned and starts at -55 degrees, so 21.5 degrees is stored as 76.5 * 512 =
    // 39168.
    EXPECT_DOUBLE_EQ(OffsetWordToTemperature(0), -55.0);
    EXPECT_DOUBLE_EQ(OffsetWordToTemperature(55 * 512), 0.0);
    EXPECT_EQ(TemperatureToOffsetWord(0.0), 55 * 512);
    EXPECT_EQ(TemperatureToOffsetWord(-55.0), 0);
    EXPECT_EQ(TemperatureToOffsetWord(21.5), (55 + 21.5) * 512);
    // Half a step goes to the even neighbour.
    EXPECT_EQ(TemperatureToOffsetWord(-55.0 + 0.5 / 512), 0);
    EXPECT_EQ(TemperatureToOffsetWord(-55.0 + 1.5 / 512), 2);
    // Outside the word the ends hold.
    EXPECT_EQ(TemperatureToOffsetWord(-80.0), 0);
    // 200 degrees would need 255 * 512 = 130560, beyond 16 bits. The highest value that fits is
    // just under 73 degrees.
    EXPECT_EQ(TemperatureToOffsetWord(200.0), 0xFFFF);
    EXPECT_THROW(TemperatureToOffsetWord(std::nan("")), Exception);
    for (int w : {0, 1, 12345, 0xFFFF})
        EXPECT_EQ(TemperatureToOffsetWord(OffsetWordToTemperature(std::uint16_t(w))), w);
}

TEST(Conversions, Levels)
{
    // The level is the byte divided by 85, rounded to the nearest: 42 / 85 is 0.49 and gives 0, 43
    // / 85 is 0.51 and gives 1.
    for (auto [byte, level] : {std::pair{0, 0}, {42, 0}, {43, 1}, {127, 1}, {128, 2}, {212, 2}, {213, 3}, {255, 3}})
        EXPECT_EQ(ByteToLevel(std::uint8_t(byte)), level) << byte;
    // A level outside 0 to 3 gives 0 and isn't clamped, so 4 doesn't mean full.
    for (auto [level, byte] : {std::pair{0, 0}, {1, 85}, {2, 170}, {3, 255}, {4, 0}, {-1, 0}}) {
        EXPECT_EQ(LevelToByte(level), byte) << level;
    }
    // Only this direction is exact, since many bytes share one level.
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(ByteToLevel(LevelToByte(level)), level);
}

TEST(Conversions, BootloaderTransform)
{
    TPacket packet;
    packet.SetDataSize(3);
    packet.SetCommand(0xC7);
    packet.SetData(1, 0x12);
    packet.SetData(2, 0xF0);
    EncodeBootloaderPacket(packet);
    EXPECT_EQ(packet.GetData(0), 0xC7);
    // The two halves of the byte are swapped and the result is complemented: 0x12 becomes 0x21,
    // then 0xDE. The command byte stays readable.
    EXPECT_EQ(packet.GetData(1), 0xDE);
    EXPECT_EQ(packet.GetData(2), 0xF0); // 0x0F complemented
    DecodeBootloaderPacket(packet);
    EXPECT_EQ(packet.GetData(1), 0x12);
    EXPECT_EQ(packet.GetData(2), 0xF0);

    TPacket single;
    single.SetDataSize(1);
    // With the command as its only byte the packet has nothing to transform, so the whole frame
    // must stay as it was.
    single.SetCommand(0x65);
    const auto before = single.Frame();
    EncodeBootloaderPacket(single);
    EXPECT_EQ(single.Frame(), before);

    // Its own inverse for every byte.
    TPacket all;
    all.SetDataSize(2);
    all.SetCommand(0xC7);
    for (int b = 0; b < 256; ++b) {
        all.SetData(1, std::uint8_t(b));
        EncodeBootloaderPacket(all);
        DecodeBootloaderPacket(all);
        EXPECT_EQ(all.GetData(1), b);
    }
}

TEST(Conversions, TemperatureAlarmPairs)
{
    TTemperatureAlarm_V2 first;
    TTemperatureAlarm_V2 second;
    first.Mode = 5;
    first.Relative = true;
    second.Mode = 2;
    second.Relative = false;
    // Each alarm takes four bits, the first one the lower half: three for the mode and the top one
    // for the flag. Here 5 + 8 gives 0x0D and mode 2 gives 0x20. Setting the second flag adds
    // 0x80.
    EXPECT_EQ(EncodeTemperatureAlarmPair(first, second), 0x2D);
    second.Relative = true;
    EXPECT_EQ(EncodeTemperatureAlarmPair(first, second), 0xAD);

    TTemperatureAlarm_V2 a;
    TTemperatureAlarm_V2 b;
    a.Value = 18.5;
    DecodeTemperatureAlarmPair(a, b, 0xAD);
    EXPECT_EQ(a.Mode, 5);
    EXPECT_TRUE(a.Relative);
    EXPECT_EQ(b.Mode, 2);
    EXPECT_TRUE(b.Relative);
    EXPECT_DOUBLE_EQ(a.Value, 18.5) << "the value is kept elsewhere";

    // A mode beyond three bits never spills into the flag or the other alarm.
    first.Mode = 0x0F;
    first.Relative = false;
    second.Mode = 0;
    second.Relative = false;
    // Only the low three bits of 0x0F are kept, giving 7. Unmasked, the fourth bit would read back
    // as a relative alarm.
    EXPECT_EQ(EncodeTemperatureAlarmPair(first, second), 0x07);
    for (int v = 0; v < 256; ++v) {
        DecodeTemperatureAlarmPair(a, b, std::uint8_t(v));
        EXPECT_EQ(EncodeTemperatureAlarmPair(a, b), v);
    }
}

TEST(Conversions, PaletteColour)
{
    TColorPalette entry;
    entry.Red = 0x12;
    entry.Green = 0x34;
    entry.Blue = 0x56;
    // Red is the lowest byte and blue the highest, the reverse of the usual RRGGBB notation.
    EXPECT_EQ(entry.GetColor(), 0x563412u);
    EXPECT_FALSE(entry.IsWhite());
    entry.Red = entry.Green = entry.Blue = 255;
    EXPECT_EQ(entry.GetColor(), 0xFFFFFFu);
    EXPECT_TRUE(entry.IsWhite());
}

} // namespace
} // namespace conversions_test
