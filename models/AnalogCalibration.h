#pragma once

// Calibration curves of the analog inputs.
//
// The user describes a curve as measured pairs (raw reading, value), the XY
// points. The module stores it as up to twenty piecewise-linear segments in
// fixed point (configuration points), which it evaluates itself; reading a
// module back rebuilds the XY points from them. Every conversion works in
// steps of 10^-DecimalPoints and in long double (x87 extended precision on
// x86-64 with GCC and Clang), so typed values are long double too: 25.3L,
// not 25.3.
//
// A segment, as stored: the highest raw reading it covers (RawBound,
// 0xFFFFFF for the segment that closes the curve), and a line through its
// lower end Prev (the previous segment's bound, or 0):
//     value = (Slope x (Raw - Prev + 1) + Offset) / 2^Exponent / 10^DecimalPoints
// computed in signed 32-bit arithmetic by the module.
//
// Memory record of a segment, 10 bytes:
//     0..2 RawBound, 3..6 Offset (signed), 7..8 Slope (signed), 9 Exponent,
//     all low byte first.
// A record with RawBound 0xFFFFFF ends the list; a first record with that
// bound (erased memory) means no curve.

#include <cstdint>
#include <memory>
#include <vector>

class TModuleMemory;

// One measured pair.
struct TAnalogXYPoint
{
    int Raw = 0;
    long double Value = 0;
};

// The measured pairs, kept in raw order (points with the same raw reading in
// no fixed order).
class TAnalogXYPoints
{
public:
    // Takes ownership and sorts the list again.
    TAnalogXYPoint *Add(std::unique_ptr<TAnalogXYPoint> point);
    // Takes the point out and frees it; a point not in the list is ignored.
    void Remove(const TAnalogXYPoint *point);
    void Clear() { m_items.clear(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises ERangeError for an index out of range.
    TAnalogXYPoint *GetItem(int index) const;

private:
    std::vector<std::unique_ptr<TAnalogXYPoint>> m_items;
};

// One stored segment.
struct TAnalogSensorConfigurationPoint
{
    static constexpr int RecordSize = 10;
    static constexpr int TopRaw = 0xFFFFFF;

    TAnalogSensorConfigurationPoint() = default;
    TAnalogSensorConfigurationPoint(int rawBound, int exponent, int slope, int offset)
        : RawBound(rawBound), Offset(offset), Slope(static_cast<std::int16_t>(slope)),
          Exponent(static_cast<std::uint8_t>(exponent))
    {
    }

    int RawBound = 0; // 24 bits
    std::int32_t Offset = 0;
    std::int16_t Slope = 0;
    std::uint8_t Exponent = 0;

    bool operator==(const TAnalogSensorConfigurationPoint &) const = default;
};

// The stored segments, kept in RawBound order, at most Capacity of them.
class TAnalogSensorConfigurationPoints
{
public:
    explicit TAnalogSensorConfigurationPoints(int capacity) : m_capacity(capacity) {}

    int GetCapacity() const { return m_capacity; }
    // Appends and sorts again. A full list raises an Exception (the editors'
    // message about the maximum number of configuration points) and keeps
    // what it has.
    void Add(const TAnalogSensorConfigurationPoint &point);
    void Clear() { m_items.clear(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises ERangeError for an index out of range.
    const TAnalogSensorConfigurationPoint &GetItem(int index) const;

private:
    int m_capacity;
    std::vector<TAnalogSensorConfigurationPoint> m_items;
};

// One input's calibration curve.
class TAnalogData
{
public:
    static constexpr int ConfigurationCapacity = 20;

    TAnalogData() = default;
    TAnalogData(const TAnalogData &) = delete;
    TAnalogData &operator=(const TAnalogData &) = delete;

    TAnalogXYPoints &XYPoints() { return m_xyPoints; }
    const TAnalogXYPoints &XYPoints() const { return m_xyPoints; }
    TAnalogSensorConfigurationPoints &ConfigurationPoints() { return m_configurationPoints; }
    const TAnalogSensorConfigurationPoints &ConfigurationPoints() const { return m_configurationPoints; }

    // Raw offset subtracted from a reading before it is shown.
    int GetCalibrationOffset() const { return m_calibrationOffset; }
    void SetCalibrationOffset(int value) { m_calibrationOffset = static_cast<std::int16_t>(value); }
    // Decimals d of every conversion (steps of 10^-d).
    int GetDecimalPoints() const { return m_decimalPoints; }
    void SetDecimalPoints(int value) { m_decimalPoints = static_cast<std::uint8_t>(value); }

    // The ends of the XY points by value (the first or the last point,
    // depending on the direction of the curve). They need two XY points:
    // with fewer they raise an Exception.
    bool GetUpwardsCurve() const;
    int GetLowestPoint() const;
    long double GetLowestReadout() const;
    int GetHighestPoint() const;
    long double GetHighestReadout() const;

    // Empties both lists; the offset and the decimals stay.
    void Clear();
    // Adds the pair and, from two pairs on, recalculates the configuration
    // points. When that fails (see CalculateConfigurationPoints) the pair is
    // taken out again and the error passed on: neither list changes.
    void AddXYPoint(int raw, long double value);
    // Rebuilds the configuration points from the XY points (none with fewer
    // than two). Raises an Exception, leaving the configuration points as
    // they were, when a segment has no width (two XY points with the same
    // raw reading, or one at 0xFFFFFF or outside 0..0xFFFFFF), when more than
    // twenty segments would arise, or when a segment has no fixed-point form.
    void CalculateConfigurationPoints();
    // Rebuilds the XY points from the configuration points.
    void CalculateXYPoints();
    // The value of the curve at Raw, display offset Offset subtracted (0 for
    // everything but display); 0 with fewer than two configuration points.
    long double RawToValue(int raw, int offset) const;
    // The raw reading whose value is nearest to Value, clamped to the ends
    // of the curve; 0 with fewer than two configuration points.
    int ValueToRaw(long double value) const;

    // The segment from (LowRaw, LowValue) to (HighRaw, HighValue) in its
    // fixed-point form, with the largest exponent 1..31 whose slope, offset
    // and value at HighRaw all fit; raises an Exception when none does.
    TAnalogSensorConfigurationPoint MakeSegment(int lowRaw, int highRaw, long double lowValue,
                                                long double highValue) const;
    // MakeSegment, added to the configuration points.
    void AddSegment(int lowRaw, int highRaw, long double lowValue, long double highValue);
    // The raw reading between RawA and RawB (values ValueA <= Target <
    // ValueB) whose value is nearest to Target; a tie goes to RawA.
    int BisectRaw(int rawA, int rawB, long double valueA, long double valueB, long double target) const;

private:
    long double Steps() const;

    TAnalogXYPoints m_xyPoints;
    TAnalogSensorConfigurationPoints m_configurationPoints{ConfigurationCapacity};
    std::int16_t m_calibrationOffset = 0;
    std::uint8_t m_decimalPoints = 0;
};

// The twenty records at Address are one packed list, sorted by bound and
// ended by the point whose bound is 0xFFFFFF: kept as read or written whole.
//
// Reads the curve's configuration points from the records (after Clear of
// Data), then rebuilds its XY points.
void DecodeConfigurationPoints(const TModuleMemory &memory, TAnalogData &data, int address);
// Writes the configuration points as records from Address on; the records
// after the last point are left as they are (erased, after an encoder's
// fill), in the list's one field.
void EncodeConfigurationPoints(TModuleMemory &memory, const TAnalogData &data, int address);
