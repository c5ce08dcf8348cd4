#pragma once

// The ten tuning bytes of a capacitive touch controller, in memory order:
// the thresholds of buttons 1-7, then parameter bytes 1, 2 and 3.

#include <array>
#include <cstdint>

class TCapParameters
{
public:
    static constexpr int Size = 10;

    TCapParameters() = default;
    explicit TCapParameters(const std::array<std::uint8_t, Size> &bytes) : Bytes(bytes) {}

    std::array<std::uint8_t, Size> Bytes{};

    bool operator==(const TCapParameters &other) const = default;
};
