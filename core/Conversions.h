#pragma once

// Small byte conversions the module models, the firmware loader and the
// project code share.

#include <cstdint>

class TPacket;

// A temperature byte: two's complement half degrees, -64.0 to +63.5.
double ByteToTemperature(std::uint8_t value);
// Degrees x 2 rounded half to even. A temperature outside -64.0 .. +63.5 is
// stored as the nearest end of that range (it never wraps round to the
// other sign); a value that is not a number raises an Exception.
std::uint8_t TemperatureToByte(double degrees);

// The byte read as two's complement, -128 to 127, and back (low byte).
int ByteToSmallInt(std::uint8_t value);
std::uint8_t SmallIntToByte(int value);
// The signed minute steps of the solar calendar: the same conversions.
int SignedByteToInt(std::uint8_t value);
std::uint8_t IntToSignedByte(int value);

// Two's complement 16-bit value / 512.
double WordToTemperature(std::uint16_t value);
// Value / 512 - 55, and back: (Degrees + 55) x 512 rounded half to even,
// limited to 0 .. 65535 (-55.0 .. about +73.0 degrees); a value that is not
// a number raises an Exception.
double OffsetWordToTemperature(std::uint16_t value);
std::uint16_t TemperatureToOffsetWord(double degrees);

// A four-step level in a byte (0 s to 3 s delays of the dimmer controller).
int ByteToLevel(std::uint8_t value);
std::uint8_t LevelToByte(int level);

// The bootloader's transform of every data byte after the command byte:
// b becomes not (b with its nibbles swapped). Its own inverse.
void EncodeBootloaderPacket(TPacket &packet);
void DecodeBootloaderPacket(TPacket &packet);
