/*
 * Exercises a sensor curve held in two linked lists: pairs of raw count and value, and the
 * fixed-point segments computed from them. Adding a pair rebuilds the segments, which then serve
 * conversion in both directions; encoding writes the segments as ten-byte records, and decoding
 * derives the pairs from them again. Decimals scale the values and are not in the records, so they
 * have to be set before points are added or records decoded. Failed changes must leave the lists
 * as they were.
 */
#include "ModelKit.h"

#include "bus/Exception.h"
#include "core/ModuleMemory.h"
#include "models/AnalogCalibration.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace analog_calibration_test {
namespace {

using kit::ImageHas;
using kit::PutRows;

namespace {

using Point = TAnalogSensorConfigurationPoint;
using XY = std::pair<int, long double>;

// Sets the decimals first, because each added pair is turned into segments at that scale.
void Build(TAnalogData &data, int decimals, std::initializer_list<XY> points)
{
    data.SetDecimalPoints(decimals);
    for (const auto &[raw, value] : points)
        data.AddXYPoint(raw, value);
}

std::vector<Point> Segments(const TAnalogData &data)
{
    std::vector<Point> result;
    for (int i = 0; i < data.ConfigurationPoints().GetCount(); ++i)
        result.push_back(data.ConfigurationPoints().GetItem(i));
    return result;
}

std::vector<XY> Pairs(const TAnalogData &data)
{
    std::vector<XY> result;
    for (int i = 0; i < data.XYPoints().GetCount(); ++i)
        result.emplace_back(data.XYPoints().GetItem(i)->Raw, data.XYPoints().GetItem(i)->Value);
    return result;
}

// Encodes Data at 0 of a fresh erased image, decodes it into a new curve
// with the same decimals and returns that.
std::unique_ptr<TAnalogData> ReadBack(const TAnalogData &data, TModuleMemory &memory)
{
    memory.SetSize(Point::RecordSize * TAnalogData::ConfigurationCapacity);
    EncodeConfigurationPoints(memory, data, 0);
    auto copy = std::make_unique<TAnalogData>();
    // The records hold values already scaled, 1000 for 100.0 at one decimal, so the copy needs the
    // decimals before decoding.
    copy->SetDecimalPoints(data.GetDecimalPoints());
    DecodeConfigurationPoints(memory, *copy, 0);
    return copy;
}

class AnalogCurve : public ::testing::Test
{
protected:
    TModuleMemory Memory;
};

} // namespace

TEST_F(AnalogCurve, StraightLineGivesTheKnownRecordsAndConvertsBothWays)
{
    TAnalogData data;
    Build(data, 1, {{0, 0.0L}, {1000, 100.0L}});
    // The slope is 16384 / 2^14 = 1 tenth per count. The second segment is flat: 2097152000 / 2^21
    // = 1000 tenths, so 100.0 holds from 1000 up to the top bound 0xFFFFFF.
    EXPECT_EQ(Segments(data), (std::vector<Point>{{1000, 14, 16384, -16384}, {0xFFFFFF, 21, 0, 2097152000}}));
    EXPECT_TRUE(data.GetUpwardsCurve());

    struct Case
    {
        int Raw;
        int Offset;
        long double Value;
    };
    // The offset is taken off the raw value first: 510 with offset 10 converts as 500. Raw 5000
    // lies past the last pair and stays at 100.0.
    for (const Case &c : {Case{500, 0, 50.0L}, Case{0, 0, 0.0L}, Case{1000, 0, 100.0L}, Case{510, 10, 50.0L},
                          Case{5000, 0, 100.0L}})
        EXPECT_EQ(data.RawToValue(c.Raw, c.Offset), c.Value) << "raw " << c.Raw << " offset " << c.Offset;
    // Values beyond either end are held to the raw count of that end.
    for (const auto &[value, raw] : std::vector<std::pair<long double, int>>{{25.3L, 253}, {250.0L, 1000}, {-3.0L, 0}})
        EXPECT_EQ(data.ValueToRaw(value), raw) << static_cast<double>(value);

    auto copy = ReadBack(data, Memory);
    // Each record is the bound in three bytes, the offset in four, the factor in two and the
    // exponent in one, low byte first.
    EXPECT_TRUE(ImageHas(Memory, {{0, "E8 03 00 00 C0 FF FF 00 40 0E"}, {10, "FF FF FF 00 00 00 7D 00 00 15"}, {20, "FF"}}));
    EXPECT_EQ(Pairs(*copy), (std::vector<XY>{{0, 0.0L}, {1000, 100.0L}}));
}

TEST_F(AnalogCurve, DownwardsCurveWithFlatEnds)
{
    TAnalogData data;
    Build(data, 2, {{100, 10.00L}, {103, 0.00L}});
    // Three segments come from two pairs: flat up to 100, falling to 103, flat beyond.
    ASSERT_EQ(data.ConfigurationPoints().GetCount(), 3);
    EXPECT_EQ(data.ConfigurationPoints().GetItem(0).RawBound, 100);
    EXPECT_EQ(data.ConfigurationPoints().GetItem(1).RawBound, 103);
    // A flat segment at 0 takes the largest exponent.
    EXPECT_EQ(data.ConfigurationPoints().GetItem(2), (Point{0xFFFFFF, 31, 0, 0}));
    EXPECT_FALSE(data.GetUpwardsCurve());
    EXPECT_EQ(data.GetLowestPoint(), 103);
    EXPECT_EQ(data.GetHighestPoint(), 100);

    for (const auto &[raw, value] : std::vector<std::pair<int, long double>>{
             {0, 10.00L}, {100, 10.00L}, {101, 6.67L}, {102, 3.33L}, {103, 0.00L}, {4000, 0.00L}})
        EXPECT_EQ(data.RawToValue(raw, 0), value) << "raw " << raw;
    // The nearest count wins: 101 reads 6.67 and 100 reads 10.00, so 7.77 gives 101.
    EXPECT_EQ(data.ValueToRaw(7.77L), 101);
    EXPECT_EQ(data.ValueToRaw(4.00L), 102);
    EXPECT_EQ(data.ValueToRaw(20.0L), 100);

    // Read back, the flat segment below the first point gives no point at 0.
    EXPECT_EQ(Pairs(*ReadBack(data, Memory)), (std::vector<XY>{{100, 10.00L}, {103, 0.00L}}));
}

TEST_F(AnalogCurve, CurveStartingAtZeroWithThreePointsIsEvaluatedAndReadBackWhole)
{
    TAnalogData data;
    Build(data, 1, {{0, 0.0L}, {500, 50.0L}, {1000, 60.0L}});
    // A pair at raw 0 needs no flat segment below it, hence three segments for three pairs.
    ASSERT_EQ(data.ConfigurationPoints().GetCount(), 3);
    EXPECT_EQ(data.RawToValue(250, 0), 25.0L);
    EXPECT_EQ(data.RawToValue(750, 0), 55.0L);
    EXPECT_EQ(data.ValueToRaw(25.0L), 250);
    EXPECT_EQ(Pairs(*ReadBack(data, Memory)), (std::vector<XY>{{0, 0.0L}, {500, 50.0L}, {1000, 60.0L}}));
}

TEST_F(AnalogCurve, LongSegmentKeepsItsTopValueInThirtyTwoBits)
{
    TAnalogData data;
    Build(data, 3, {{188331, 1.526L}, {10732424, -30.115L}});
    // The fitted end misses the entered -30.115 by 0.054: a slope of -197 / 2^16 thousandths per
    // count gives -30.169, and a finer factor of 393 / 2^17 would push the product with raw
    // 10732424 past 31 bits.
    EXPECT_EQ(data.RawToValue(10732424, 0), -30.169L);
    EXPECT_EQ(data.RawToValue(188331, 0), 1.526L);
    for (const Point &segment : Segments(data))
        EXPECT_GE(segment.Exponent, 1);
}

TEST_F(AnalogCurve, ReadBackOfTwentyRecordsAndOfErasedMemory)
{
    Memory.SetSize(Point::RecordSize * TAnalogData::ConfigurationCapacity);
    TAnalogData data;
    data.SetDecimalPoints(1);
    DecodeConfigurationPoints(Memory, data, 0);
    EXPECT_EQ(data.ConfigurationPoints().GetCount(), 0);
    EXPECT_EQ(data.XYPoints().GetCount(), 0);
    EXPECT_EQ(data.RawToValue(500, 0), 0.0L);
    EXPECT_EQ(data.ValueToRaw(5.0L), 0);

    // Twenty flat records at 1.0, bounds 10, 20, ..., 200: all are read.
    for (int i = 0; i < TAnalogData::ConfigurationCapacity; ++i) {
        const int at = Point::RecordSize * i;
        Memory.SetByte(at, static_cast<std::uint8_t>(10 * (i + 1)));
        for (int n = 1; n < Point::RecordSize; ++n)
            Memory.SetByte(at + n, 0);
        Memory.SetByte(at + 6, 0x05); // offset 0x05000000 = 10 x 2^23
        Memory.SetByte(at + 9, 23);
    }
    DecodeConfigurationPoints(Memory, data, 0);
    EXPECT_EQ(data.ConfigurationPoints().GetCount(), 20);
    // Each bound but the last gives a pair, and the flat first segment gives none at 0, which
    // makes 19.
    EXPECT_EQ(data.XYPoints().GetCount(), 19);
    EXPECT_EQ(data.RawToValue(15, 0), 1.0L);
}

TEST_F(AnalogCurve, BadCurvesRaiseAndLeaveBothListsAsTheyWere)
{
    struct Case
    {
        const char *Name;
        std::vector<XY> Points;
    };
    std::vector<XY> tooMany;
    // Twenty pairs starting above raw 0 need 21 segments: the flat one below, 19 between and the
    // closing one.
    for (int i = 1; i <= 20; ++i)
        tooMany.emplace_back(100 * i, i);
    const std::vector<Case> cases = {
        {"same raw twice", {{100, 1.0L}, {100, 2.0L}}},
        {"point at the top of the range", {{0, 1.0L}, {0xFFFFFF, 2.0L}}},
        {"raw below 0", {{-5, 1.0L}, {100, 2.0L}}},
        {"more than twenty segments", tooMany},
        {"no fixed-point form", {{0, 0.0L}, {1, 1e12L}}},
    };
    for (const Case &c : cases) {
        TAnalogData data;
        Build(data, 1, {{2000, 5.0L}, {3000, 6.0L}});
        const std::vector<Point> segments = Segments(data);
        // Filling the list directly skips the rebuild, so the explicit calculation below is what
        // fails.
        data.XYPoints().Clear();
        for (const auto &[raw, value] : c.Points)
            data.XYPoints().Add(std::make_unique<TAnalogXYPoint>(TAnalogXYPoint{raw, value}));
        EXPECT_THROW(data.CalculateConfigurationPoints(), Exception) << c.Name;
        EXPECT_EQ(Segments(data), segments) << c.Name;
    }

    // A pair whose segment fails is taken out again.
    for (const XY &bad : {XY{2000, 9.0L}, XY{0xFFFFFF, 9.0L}, XY{2500, 1e12L}}) {
        TAnalogData data;
        Build(data, 1, {{2000, 5.0L}, {3000, 6.0L}});
        const std::vector<Point> segments = Segments(data);
        const std::vector<XY> pairs = Pairs(data);
        EXPECT_THROW(data.AddXYPoint(bad.first, bad.second), Exception) << bad.first;
        EXPECT_EQ(Pairs(data), pairs) << bad.first;
        EXPECT_EQ(Segments(data), segments) << bad.first;
    }
}

TEST_F(AnalogCurve, NoSegmentFormNamesTheSegment)
{
    TAnalogData data;
    try {
        data.AddSegment(0, 1, 0.0L, 1e12L);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        // Both raw counts come first, then both values with two decimals.
        EXPECT_EQ(e.Message(), QStringLiteral("Couldn't find value - values: 0|1|0.00|1000000000000.00"));
    }
    EXPECT_EQ(data.ConfigurationPoints().GetCount(), 0);
}

TEST_F(AnalogCurve, FullConfigurationListRefusesAnotherPoint)
{
    TAnalogSensorConfigurationPoints points(2);
    points.Add({20, 1, 0, 0});
    points.Add({10, 1, 0, 0});
    // The list is kept in order of bound, whatever the order of adding.
    EXPECT_EQ(points.GetItem(0).RawBound, 10);
    EXPECT_THROW(points.Add({30, 1, 0, 0}), Exception);
    EXPECT_EQ(points.GetCount(), 2);
}

} // namespace
} // namespace analog_calibration_test
