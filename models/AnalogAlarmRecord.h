#pragma once

// The stored form of one threshold condition of the analog module's alarm
// outputs, 10 bytes:
//   +0     bits 0-1 input index, bit 2 comparator, bit 3 operator,
//          bits 4-6 alarm output index, bit 7 clear (set: end of the list)
//   +1     bits 0-3 activation mode, bits 4-7 deactivation mode
//   +2..+4 activation limit, signed 24 bits, low byte first
//   +5..+7 deactivation limit, the same
//   +8     activation delay in seconds
//   +9     deactivation delay in seconds

#include <array>
#include <cstdint>
#include <optional>

struct TAnalogConditionRecord
{
    static constexpr int Size = 10;
    using Bytes = std::array<std::uint8_t, Size>;

    int Input = 0;            // 0..3
    int Output = 0;           // 0..7
    int Comperator = 0;       // 0 greater or equal, 1 less than
    int Operator = 0;         // 0 or 1
    int ActivationMode = 0;   // 0..15
    int DeactivationMode = 0; // 0..15
    int ActivationLimit = 0;  // signed 24 bits
    int DeActivationLimit = 0;
    int ActivationTime = 0;   // 0..255
    int DeActivationTime = 0;

    bool operator==(const TAnalogConditionRecord &) const = default;

    // Empty for a record that ends the list.
    static std::optional<TAnalogConditionRecord> Decode(const Bytes &bytes);
    // Raises an Exception, naming the field, when a field is outside its
    // range (nothing is cut or wrapped).
    Bytes Encode() const;
};
