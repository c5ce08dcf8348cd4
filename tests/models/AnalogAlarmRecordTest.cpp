/*
 * Checks the ten-byte form of an analog alarm condition. A table of hex text and field values goes
 * through Decode and Encode, so each row proves both directions. A set top bit in the first byte
 * means no record, and a field too wide for its bits raises instead of spilling into its
 * neighbours.
 */
#include "ModelKit.h"

#include "bus/Exception.h"
#include "models/AnalogAlarmRecord.h"

#include <gtest/gtest.h>

namespace analog_alarm_record_test {
namespace {

namespace {

TAnalogConditionRecord::Bytes ToArray(const kit::Bytes &bytes)
{
    TAnalogConditionRecord::Bytes result{};
    // Takes exactly the array's length, so the source must hold at least that many bytes.
    std::copy_n(bytes.begin(), result.size(), result.begin());
    return result;
}

} // namespace

TEST(AnalogAlarmRecord, RecordsBothWays)
{
    struct Case
    {
        const char *Hex;
        TAnalogConditionRecord Record;
    };
    // In the first row 0x25 is output 2 in bits 4 to 6, comparison 1 in bit 2 and input 1 in the
    // low two bits; 0C FE FF is -500.
    const Case cases[] = {
        // Output 3, input 2, less than, deactivation level from mode 1.
        {"25 10 E8 03 00 0C FE FF 02 05", {1, 2, 1, 0, 0, 1, 1000, -500, 2, 5}},
        {"7F F0 FF FF 7F 00 00 80 FF 00", {3, 7, 1, 1, 0, 15, 8388607, -8388608, 255, 0}},
        {"00 00 00 00 00 00 00 00 00 00", {}},
    };
    for (const Case &c : cases) {
        const auto bytes = ToArray(kit::Hex(c.Hex));
        const auto decoded = TAnalogConditionRecord::Decode(bytes);
        ASSERT_TRUE(decoded.has_value()) << c.Hex;
        EXPECT_EQ(*decoded, c.Record) << c.Hex;
        EXPECT_EQ(c.Record.Encode(), bytes) << c.Hex;
    }
    EXPECT_FALSE(TAnalogConditionRecord::Decode(ToArray(kit::Hex("FF FF FF FF FF FF FF FF FF FF"))).has_value());
    EXPECT_FALSE(TAnalogConditionRecord::Decode(ToArray(kit::Hex("80 00 00 00 00 00 00 00 00 00"))).has_value());
}

TEST(AnalogAlarmRecord, FieldOutOfRangeRaisesInsteadOfWrapping)
{
    const auto with = [](auto set) {
        TAnalogConditionRecord record;
        set(record);
        return record;
    };
    // Each value lies just past its range: 256 would wrap to 0 in its one byte.
    const TAnalogConditionRecord bad[] = {
        with([](auto &r) { r.ActivationLimit = 8388608; }),
        with([](auto &r) { r.DeActivationLimit = -8388609; }),
        with([](auto &r) { r.Output = 8; }),
        with([](auto &r) { r.Input = -1; }),
        with([](auto &r) { r.DeactivationMode = 16; }),
        with([](auto &r) { r.ActivationTime = 256; }),
    };
    for (const TAnalogConditionRecord &record : bad)
        EXPECT_THROW(record.Encode(), Exception);
}

} // namespace
} // namespace analog_alarm_record_test
