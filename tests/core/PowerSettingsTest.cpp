/*
 * Checks the arithmetic and bookkeeping behind energy counters, motion-sensor parameters and the
 * current drawn by a project. Counter settings turn a power into a 16-bit threshold and back, with
 * rounding and limits, and are matched against a table of pulse presets. The parameter sets are
 * reset in place through references. The usage summary groups the modules of a list by type when
 * it is built and again on Refresh, so it has to be refreshed after the list changes.
 */
#include "TestModel.h"

#include "bus/Exception.h"
#include "core/PirParams.h"
#include "core/PowerSettings.h"
#include "core/PowerUsage.h"

#include <gtest/gtest.h>
#include <climits>

namespace power_settings_test {
namespace {

namespace {

// Sets just the three fields the conversions depend on; the others keep their defaults.
TPowerSettings Settings(int pulses, TEnergyCounterFactor factor, TEnergyCounterUnit unit)
{
    TPowerSettings settings;
    settings.Pulses = pulses;
    settings.Factor = factor;
    settings.UnitType = unit;
    return settings;
}

} // namespace

TEST(PowerSettings, DefaultsAndCopy)
{
    TPowerSettings settings;
    // Each field gets a value other than its default, so one that CopyFrom forgets shows up in the
    // checks below.
    settings.Pulses = 12;
    settings.Energy = 4.5;
    settings.Power = -3;
    settings.Factor = ef0_05;
    settings.UnitType = cuLiter;
    settings.Alarm.Enabled = true;
    settings.Alarm.OnValue = 10;
    settings.Alarm.OffValue = 20;
    settings.Alarm.Inverted = true;
    settings.HasSynchronized = true;

    TPowerSettings copy;
    copy.CopyFrom(settings);
    EXPECT_EQ(copy.Pulses, 12);
    EXPECT_DOUBLE_EQ(copy.Energy, 4.5);
    EXPECT_DOUBLE_EQ(copy.Power, -3);
    EXPECT_EQ(copy.Factor, ef0_05);
    EXPECT_EQ(copy.UnitType, cuLiter);
    EXPECT_TRUE(copy.Alarm.Enabled);
    EXPECT_EQ(copy.Alarm.OnValue, 10);
    EXPECT_EQ(copy.Alarm.OffValue, 20);
    EXPECT_TRUE(copy.Alarm.Inverted);
    EXPECT_FALSE(copy.HasSynchronized) << "not copied";

    settings.SetDefaults();
    EXPECT_EQ(settings.Pulses, 0);
    EXPECT_DOUBLE_EQ(settings.Energy, 0);
    EXPECT_EQ(settings.Factor, ef1_00);
    EXPECT_EQ(settings.UnitType, cuKilowattHour);
    EXPECT_FALSE(settings.Alarm.Enabled);
    EXPECT_EQ(settings.Alarm.OnValue, 0);
    // This default is above 65535, so alarm values need more than the 16 bits of a threshold.
    EXPECT_EQ(settings.Alarm.OffValue, 234382);
    EXPECT_FALSE(settings.Alarm.Inverted);
}

TEST(PowerSettings, ThresholdConversions)
{
    struct Case
    {
        int pulses;
        TEnergyCounterFactor factor;
        TEnergyCounterUnit unit;
        int power;
        int threshold;
        // The power that the rounded threshold really stands for, which can differ from the one
        // asked for. It is 64 bits wide because a small threshold can mean a power above INT_MAX.
        std::int64_t quantized;
    };
    // The threshold is a constant divided by power x pulses x K, rounded to nearest, where K is 7
    // times the factor: 7 for 1.00, 17.5 for 2.50, 0.35 for 0.05. The constant is 153600000 for
    // kilowatt-hours and a thousandth of that for the volume units. Going back divides the same
    // constant by threshold x pulses x K.
    const Case cases[] = {
        // 153600000 / (1000 x 10 x 7) = 2194.29 -> 2194; back: 1000.13 -> 1000.
        {10, ef1_00, cuKilowattHour, 1000, 2194, 1000},
        // 153600000 / (1500 x 10 x 7) = 1462.86 -> 1463; back 1500.15 -> 1500.
        {10, ef1_00, cuKilowattHour, 1500, 1463, 1500},
        // K = 17.5: 153600 / (50 x 4 x 17.5) = 43.89 -> 44; back 49.87 -> 50.
        {4, ef2_50, cuLiter, 50, 44, 50},
        // K = 0.35: 153600 / (100 x 63 x 0.35) = 69.66 -> 70; back 99.52 -> 100.
        {63, ef0_05, cuCubicMeter, 100, 70, 100},
        // Nothing to divide by.
        {0, ef1_00, cuKilowattHour, 1000, 1, 1},
        {10, ef1_00, cuKilowattHour, 0, 1, 2194286},
        // Below a half: 0 is no threshold.
        {63, ef1_00, cuLiter, 1000, 0xFFFF, 0},
        // Above 16 bits; the module then uses 0xFFFF: 153600000 / (65535 x 0.07).
        {1, ef0_01, cuKilowattHour, 1, 0xFFFF, 33483},
    };
    for (const Case &c : cases) {
        const TPowerSettings settings = Settings(c.pulses, c.factor, c.unit);
        EXPECT_EQ(settings.PowerToThreshold(c.power), c.threshold) << c.pulses << " " << c.power;
        EXPECT_EQ(settings.QuantizePower(c.power), c.quantized) << c.pulses << " " << c.power;
    }
}

TEST(PowerSettings, ThresholdsNeverOverflow)
{
    TPowerSettings settings = Settings(63, ef2_50, cuKilowattHour);
    // The integer product of power and pulses does not fit 32 bits.
    EXPECT_EQ(settings.PowerToThreshold(INT_MAX), 0xFFFF);
    // A negative power is no threshold either.
    EXPECT_EQ(settings.PowerToThreshold(-1000), 0xFFFF);
    // The power for threshold 1 with the smallest factor is above 32 bits.
    settings = Settings(1, ef0_01, cuKilowattHour);
    // 153600000 / (1 x 1 x 0.07) = 2194285714.29, just above the INT_MAX of 2147483647.
    EXPECT_EQ(settings.ThresholdToPower(1), 2194285714LL);
    // A zero threshold is answered with 1 instead of being divided by.
    EXPECT_EQ(settings.ThresholdToPower(0), 1);
    // Scaled pulses count in hundredths, which keeps them whole: 1 pulse at 0.01 gives 1, and 63
    // at 2.50 gives 63 x 250 = 15750.
    EXPECT_EQ(settings.GetScaledPulses(), 1);
    settings = Settings(63, ef2_50, cuLiter);
    EXPECT_EQ(settings.GetScaledPulses(), 63 * 250);
    // A factor outside the enumeration is refused, never read past the table.
    settings.Factor = static_cast<TEnergyCounterFactor>(7);
    EXPECT_THROW(settings.GetScaledPulses(), Exception);
    // The conversion passes the refusal on instead of returning one of its limit values.
    EXPECT_THROW(settings.PowerToThreshold(10), Exception);
}

TEST(PowerSettings, PulsePresets)
{
    // A fatal check, because the entries below index the table up to 207.
    ASSERT_EQ(PulsePresets.size(), 208u);
    struct Entry
    {
        int index;
        TEnergyCounterFactor factor;
        int pulses;
    };
    // The entries sampled here rise by pulses x factor, not by factor alone: index 62 is 0.63, 63
    // is 0.65, 69 is 0.95, 70 is 1.00 and 71 is 1.05. They sit on both sides of the places where
    // the factor changes.
    for (const Entry &e : {Entry{0, ef0_01, 1}, Entry{62, ef0_01, 63}, Entry{63, ef0_05, 13}, Entry{69, ef0_05, 19},
                           Entry{70, ef1_00, 1}, Entry{71, ef0_05, 21}, Entry{89, ef0_05, 39}, Entry{90, ef1_00, 2},
                           Entry{110, ef1_00, 3}, Entry{113, ef0_05, 63}, Entry{114, ef1_00, 4}, Entry{173, ef1_00, 63},
                           Entry{174, ef2_50, 26}, Entry{177, ef2_50, 32}, Entry{178, ef2_50, 34},
                           Entry{207, ef2_50, 63}}) {
        EXPECT_EQ(PulsePresets[size_t(e.index)].Factor, e.factor) << e.index;
        EXPECT_EQ(PulsePresets[size_t(e.index)].Pulses, e.pulses) << e.index;
        // The search has to lead back from the pair to the same index.
        EXPECT_EQ(FindPulsePreset(Settings(e.pulses, e.factor, cuKilowattHour)), e.index);
    }
    // The search compares the pair, not the product: 20 x 0.05 equals entry 70, but is not found
    // as that entry.
    EXPECT_EQ(FindPulsePreset(Settings(20, ef0_05, cuLiter)), -1) << "listed as 1 pulse at 1.00";
    EXPECT_EQ(FindPulsePreset(Settings(27, ef2_50, cuLiter)), -1);
    EXPECT_EQ(FindPulsePreset(Settings(0, ef1_00, cuLiter)), -1);
}

TEST(PirParams, SetsAndReset)
{
    TPirParams params(2);
    EXPECT_EQ(params.GetCount(), 2);
    // A reference into params, so the values written here are the ones Reset changes and the
    // checks below read.
    TPirParamArray &dark = params.GetParamSet(true);
    dark.TimeoutBase = 5;
    dark.Value = 300;
    dark.Mode = 255;
    dark.Timeout = 7;
    dark.ReactionTime = 2;
    dark.CyclingProtect = true;
    dark.ExternalOverride = true;
    params.Reset();
    EXPECT_EQ(dark.Mode, 0);
    EXPECT_EQ(dark.Timeout, 0);
    EXPECT_EQ(dark.ReactionTime, 0);
    EXPECT_FALSE(dark.CyclingProtect);
    EXPECT_FALSE(dark.ExternalOverride);
    EXPECT_EQ(dark.TimeoutBase, 5) << "kept";
    EXPECT_EQ(dark.Value, 300) << "kept";
    // False selects the first set, which exists even when there is only one.
    EXPECT_EQ(&params.GetParamSet(false), &params.GetFirstParamSet());

    TPirParams one(1);
    // With a single set there is no second one to return, so asking for it throws instead of
    // giving the first.
    EXPECT_THROW(one.GetParamSet(true), Exception);
}

TEST(PowerUsage, SumOfAProject)
{
    TTestBrindo project;
    auto add = [&](TModuleType type, const char *address) {
        auto *module = new TTestModule(type, 0, 1);
        module->Addresses().SetText(QString::fromLatin1(address));
        project.Modules().Add(module);
    };
    add(XRL4, "10");
    add(XSH2B, "11");
    add(XBT8, "12");
    add(XRL4, "13");
    add(XDV4, "14");

    // The summary reads the project's list through this pointer, so the project is declared first
    // and outlives it.
    TPowerUsageSummary summary(&project.Modules());
    ASSERT_EQ(summary.GetCount(), 4);
    // Five modules make four rows, one per type. The rows do not follow the order of adding: XBT8
    // was added third and comes first.
    EXPECT_EQ(summary.GetItem(0).TypeId, XBT8);
    EXPECT_EQ(summary.GetItem(0).Count, 1);
    EXPECT_EQ(summary.GetItem(1).TypeId, XRL4);
    EXPECT_EQ(summary.GetItem(1).Count, 2);
    // Current is per row, not per module: 2 x 0.33.
    EXPECT_DOUBLE_EQ(summary.GetItem(1).GetCurrent(), 0.66);
    EXPECT_EQ(summary.GetItem(2).TypeId, XDV4);
    EXPECT_EQ(summary.GetItem(3).TypeId, XSH2B);
    EXPECT_NEAR(summary.GetTotal(), 0.03 + 2 * 0.33 + 0.1 + 0.2, 1e-12);
    EXPECT_THROW(summary.GetItem(4), Exception);

    int changes = 0;
    // The handler is set after construction, so the first calculation is not counted.
    summary.OnChange = [&](TPowerUsageSummary *sender) {
        EXPECT_EQ(sender, &summary);
        ++changes;
    };
    add(XBT8, "15");
    summary.Refresh();
    // Adding the module and refreshing give one notification together.
    EXPECT_EQ(changes, 1);
    // The new XBT8 joins its existing row, so the count of rows stays 4 and the total grows by
    // 0.03.
    EXPECT_EQ(summary.GetCount(), 4);
    EXPECT_EQ(summary.GetItem(0).Count, 2);
    EXPECT_NEAR(summary.GetTotal(), 2 * 0.03 + 2 * 0.33 + 0.1 + 0.2, 1e-12);

    TTestBrindo empty;
    TPowerUsageSummary none(&empty.Modules());
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_DOUBLE_EQ(none.GetTotal(), 0);
}

} // namespace
} // namespace power_settings_test
