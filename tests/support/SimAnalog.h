#pragma once

// The analog module XAI4 of the simulated installation (SimAnalog.cpp): what
// it keeps per input (input index 0..3, InternalId 9..12), under these keys
// of Module::kept.

#include <cstdint>

namespace sim {

// Calibration word Word (0..10) of an input, low byte first (2 bytes).
constexpr std::uint32_t AnalogWordKey(int input, int word)
{
    return 0xBB0000u | static_cast<std::uint32_t>(input) << 8 | static_cast<std::uint32_t>(word);
}
// The raw reading of an input, high byte first (3 bytes).
constexpr std::uint32_t AnalogReadingKey(int input)
{
    return 0xA90000u | static_cast<std::uint32_t>(input);
}
// Sensor type (1 byte), sleep time (2 bytes, high first), auto-send
// interval (1 byte) and mode 0..3 (1 byte) of an input.
constexpr std::uint32_t AnalogTypeKey(int input)
{
    return 0xE41100u | static_cast<std::uint32_t>(input);
}
constexpr std::uint32_t AnalogSleepTimeKey(int input)
{
    return 0xE30000u | static_cast<std::uint32_t>(input);
}
constexpr std::uint32_t AnalogIntervalKey(int input)
{
    return 0xE50000u | static_cast<std::uint32_t>(input);
}
constexpr std::uint32_t AnalogModeKey(int input)
{
    return 0xDB0000u | static_cast<std::uint32_t>(input);
}
// The module's input switch status (0xED data after the command, 5 bytes).
constexpr std::uint32_t AnalogStatusKey = 0xED0000u;

// The factory words of input Input in a new simulated module (they differ
// from the program's defaults, so that a read shows).
constexpr int AnalogFactoryWord(int input, int word)
{
    return 3000 + 100 * input + word;
}

} // namespace sim
