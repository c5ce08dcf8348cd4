/*
 * Converts between a power value and the 16-bit threshold of an energy counter, using the pulse
 * count, factor and unit of the settings. The preset table is expanded from short runs and checked
 * at compile time, and a lookup maps settings back to an entry. Factors are whole hundredths, so
 * presets compare exactly.
 */
#include "core/PowerSettings.h"

#include "bus/Exception.h"

#include <cmath>

namespace {

constexpr std::array<TPulsePreset, PulsePresetCount> BuildPulsePresets()
{
    // Runs of (factor, first pulse count, last pulse count).
    struct Run
    {
        TEnergyCounterFactor factor;
        int first;
        int last;
    };
    // A value that two factors could give appears once: the 0.05 runs skip 20 pulses, since 20 * 5
    // = 100 equals 1 * 100.
    constexpr Run runs[] = {
        {ef0_01, 1, 63}, {ef0_05, 13, 19}, {ef1_00, 1, 1},   {ef0_05, 21, 39}, {ef1_00, 2, 2},
        {ef0_05, 41, 59}, {ef1_00, 3, 3},  {ef0_05, 61, 63}, {ef1_00, 4, 63},  {ef2_50, 26, 26},
        {ef2_50, 28, 28}, {ef2_50, 30, 30}, {ef2_50, 32, 32}, {ef2_50, 34, 63},
    };
    std::array<TPulsePreset, PulsePresetCount> presets{};
    size_t n = 0;
    for (const Run &run : runs)
        for (int pulses = run.first; pulses <= run.last; ++pulses)
            presets[n++] = {run.factor, pulses};
    return presets;
}

// An entry that no run fills keeps 0 pulses and is not counted, so runs that are too short fail
// the assertion below.
constexpr int ScaledPresetCount()
{
    int n = 0;
    for (const TPulsePreset &p : BuildPulsePresets())
        n += p.Pulses > 0 ? 1 : 0;
    return n;
}
static_assert(ScaledPresetCount() == PulsePresetCount, "every preset entry is filled");

constexpr bool PresetsAscending()
{
    const auto presets = BuildPulsePresets();
    for (size_t i = 1; i < presets.size(); ++i)
        if (presets[i - 1].Pulses * EnergyCounterFactors[presets[i - 1].Factor]
            >= presets[i].Pulses * EnergyCounterFactors[presets[i].Factor])
            return false;
    return true;
}
static_assert(PresetsAscending(), "presets ascend by pulses x factor with no value twice");

// The constant the module divides by: kilowatt-hours count in watts.
double ThresholdConstant(TEnergyCounterUnit unit)
{
    return unit == cuKilowattHour ? 153600000.0 : 153600.0;
}

} // namespace

const std::array<TPulsePreset, PulsePresetCount> PulsePresets = BuildPulsePresets();

int EnergyCounterFactor(TEnergyCounterFactor factor)
{
    // The cast would turn a negative value into a huge one, so one comparison covers both ends.
    if (static_cast<size_t>(factor) >= EnergyCounterFactors.size())
        throw Exception(QStringLiteral("Unknown energy counter factor %1").arg(int(factor)));
    return EnergyCounterFactors[factor];
}

void TPowerSettings::SetDefaults()
{
    Pulses = 0;
    Energy = 0;
    Power = 0;
    Alarm.SetDefaults();
    Factor = ef1_00;
    UnitType = cuKilowattHour;
    HasSynchronized = false;
}

void TPowerSettings::CopyFrom(const TPowerSettings &other)
{
    Pulses = other.Pulses;
    Energy = other.Energy;
    Power = other.Power;
    Factor = other.Factor;
    UnitType = other.UnitType;
    Alarm = other.Alarm;
}

std::int64_t TPowerSettings::GetScaledPulses() const
{
    return std::int64_t{Pulses} * EnergyCounterFactor(Factor);
}

// Threshold and power are inversely proportional, so high powers quantize coarsely. With 1 pulse,
// factor 1.00 and kilowatt-hours, k is 7: 100000 gives 153600000 / 700000 = 219.4, so 219, which
// converts back to 100196.
int TPowerSettings::PowerToThreshold(int value) const
{
    if (Pulses == 0 || value == 0)
        return 1;
    const double k = EnergyCounterFactor(Factor) * 7 / 100.0;
    const std::int64_t product = std::int64_t{value} * Pulses;
    const double threshold = std::nearbyint(ThresholdConstant(UnitType) / (double(product) * k));
    // Tested before the cast, because converting a double outside the int range is undefined.
    if (threshold < 1 || threshold > 65535)
        return 0xFFFF;
    return static_cast<int>(threshold);
}

std::int64_t TPowerSettings::ThresholdToPower(std::int64_t threshold) const
{
    if (threshold == 0 || Pulses == 0)
        return 1;
    const double k = EnergyCounterFactor(Factor) * 7 / 100.0;
    return static_cast<std::int64_t>(
        std::nearbyint(ThresholdConstant(UnitType) / (double(threshold) * Pulses * k)));
}

// Settings with 0 pulses match no entry and give -1, which is position 0 in the dialog's list.
int FindPulsePreset(const TPowerSettings &settings)
{
    int found = -1;
    for (int i = 0; i < PulsePresetCount; ++i)
        if (PulsePresets[static_cast<size_t>(i)].Factor == settings.Factor
            && PulsePresets[static_cast<size_t>(i)].Pulses == settings.Pulses)
            found = i;
    return found;
}
