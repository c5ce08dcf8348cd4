#pragma once

// Energy-counter settings of an input that counts meter pulses, and the
// presets the settings dialog offers.

#include "core/Enums.h"

#include <array>
#include <cstdint>

// The threshold output of an energy counter.
class TPowerAlarm
{
public:
    bool Enabled = false;
    int OnValue = 0;
    int OffValue = 234382;
    bool Inverted = false;

    void SetDefaults() { *this = TPowerAlarm(); }
};

// The pulse multiplier in hundredths, by TEnergyCounterFactor: 1.00, 2.50, 0.05, 0.01.
constexpr std::array<int, 4> EnergyCounterFactors{100, 250, 5, 1};

// The factor of Factor in hundredths; raises an Exception for a value
// outside the enumeration.
int EnergyCounterFactor(TEnergyCounterFactor factor);

class TPowerSettings
{
public:
    TPowerSettings() = default;

    // Meter pulses per unit (0 to 63 as the input module stores them).
    int Pulses = 0;
    // Last counter reading, in units.
    double Energy = 0;
    // Last instantaneous value; negative when the module reports no pulses.
    double Power = 0;
    TPowerAlarm Alarm;
    TEnergyCounterFactor Factor = ef1_00;
    TEnergyCounterUnit UnitType = cuKilowattHour;
    // Set once the live counter was read from the module.
    bool HasSynchronized = false;

    void SetDefaults();
    // Everything but HasSynchronized.
    void CopyFrom(const TPowerSettings &other);

    // Pulses x the factor in hundredths.
    std::int64_t GetScaledPulses() const;
    // The 16-bit value the module compares with the alarm thresholds for a
    // power of Value: 1 when Pulses or Value is 0; 0xFFFF when the rounded
    // quotient is 0 or does not fit 16 bits (a negative quotient included).
    int PowerToThreshold(int value) const;
    // The inverse: 1 when Threshold or Pulses is 0.
    std::int64_t ThresholdToPower(std::int64_t threshold) const;
    // The power the module will really use for Value.
    std::int64_t QuantizePower(int value) const { return ThresholdToPower(PowerToThreshold(value)); }
};

struct TPulsePreset
{
    TEnergyCounterFactor Factor;
    int Pulses;
};

constexpr int PulsePresetCount = 208;
// Ascending by pulses x factor; no value twice. The settings dialog lists
// "Désactivé" first, so its list position is the entry + 1.
extern const std::array<TPulsePreset, PulsePresetCount> PulsePresets;

// The entry with the settings' factor and pulse count (the last such), or -1.
int FindPulsePreset(const TPowerSettings &settings);
