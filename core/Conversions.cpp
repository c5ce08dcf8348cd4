/*
 * Converts stored bytes and words to temperatures, signed numbers and dimmer levels and back, and
 * transforms bootloader frames in place. Both temperature encoders go through one rounding helper,
 * so a value out of range ends at the nearest limit, while the plain signed conversions simply
 * keep the low byte.
 */
#include "core/Conversions.h"

#include "bus/Exception.h"
#include "bus/Packet.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds half to even and limits to [low, high]; refuses what is no number.
long RoundedWithin(double value, long low, long high)
{
    // Must come before the clamp: a NaN passes through std::clamp unchanged, and converting it to
    // long is undefined.
    if (std::isnan(value))
        throw Exception(QStringLiteral("Not a number where a temperature was expected"));
    const double rounded = std::nearbyint(std::clamp(value, double(low), double(high)));
    return static_cast<long>(rounded);
}

} // namespace

double ByteToTemperature(std::uint8_t value)
{
    return ByteToSmallInt(value) / 2.0;
}

std::uint8_t TemperatureToByte(double degrees)
{
    // Clamp the doubled value so that half-to-even rounding near the ends
    // still stays inside the byte.
    return SmallIntToByte(static_cast<int>(RoundedWithin(degrees * 2.0, -128, 127)));
}

int ByteToSmallInt(std::uint8_t value)
{
    return value < 0x80 ? value : value - 0x100;
}

std::uint8_t SmallIntToByte(int value)
{
    return static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0xFFu);
}

int SignedByteToInt(std::uint8_t value)
{
    return ByteToSmallInt(value);
}

std::uint8_t IntToSignedByte(int value)
{
    return SmallIntToByte(value);
}

double WordToTemperature(std::uint16_t value)
{
    const int signedValue = value < 0x8000 ? value : value - 0x10000;
    return signedValue / 512.0;
}

double OffsetWordToTemperature(std::uint16_t value)
{
    return value / 512.0 - 55.0;
}

std::uint16_t TemperatureToOffsetWord(double degrees)
{
    return static_cast<std::uint16_t>(RoundedWithin((degrees + 55.0) * 512.0, 0, 0xFFFF));
}

int ByteToLevel(std::uint8_t value)
{
    // Each range surrounds the byte LevelToByte writes, so a level survives the round trip: 43 to
    // 127 lies around 85, 128 to 212 around 170.
    if (value <= 42)
        return 0;
    if (value <= 127)
        return 1;
    if (value <= 212)
        return 2;
    return 3;
}

std::uint8_t LevelToByte(int level)
{
    switch (level) {
    case 1:
        return 85;
    case 2:
        return 170;
    case 3:
        return 255;
    default:
        return 0;
    }
}

void EncodeBootloaderPacket(TPacket &packet)
{
    const int size = packet.GetDataSize();
    if (size <= 1)
        return;
    for (int i = 1; i < size; ++i) {
        const std::uint8_t b = packet.GetData(i);
        // 0x12 swaps to 0x21 and inverts to 0xDE; a second pass turns 0xDE into 0xED and back into
        // 0x12. The cast drops the bits shifted above the byte.
        packet.SetData(i, static_cast<std::uint8_t>(~((b << 4) | (b >> 4))));
    }
}

void DecodeBootloaderPacket(TPacket &packet)
{
    EncodeBootloaderPacket(packet);
}
