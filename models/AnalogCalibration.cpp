/*
 * Keeps a sensor calibration in two forms: measured XY points, and the line segments that evaluate
 * the curve in integer arithmetic. AddXYPoint derives the segments from the points, while
 * DecodeConfigurationPoints reads segments from memory and derives the points back. RawToValue
 * needs the segments alone, and ValueToRaw inverts it by narrowing an interval of raw readings.
 * Both lists stay sorted by raw reading, and much of the code relies on that order.
 */
#include "models/AnalogCalibration.h"

#include "bus/Exception.h"
#include "bus/Utils.h"
#include "core/ModuleMemory.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int TopRaw = TAnalogSensorConfigurationPoint::TopRaw;
constexpr int MaxExponent = 31;
// With both limits excluded, a rounded slope lies within -32767..32766 and fits the signed 16-bit
// field of the memory record.
constexpr long double SlopeLimitHigh = 32767; // excluded
constexpr long double SlopeLimitLow = -32768; // excluded
constexpr long double WordLimitHigh = 2147483647.0L; // excluded
constexpr long double WordLimitLow = -2147483648.0L; // excluded

QString TooManyPointsText()
{
    return QCoreApplication::translate("TAnalogData",
                                       "La quantité maximale de points de configuration a été atteinte, impossible d'en ajouter.");
}

bool FitsWord(long double value)
{
    return value > WordLimitLow && value < WordLimitHigh;
}

void RaiseRange(const char *what, int index, int count)
{
    throw ERangeError(QStringLiteral("%1 index %2 is outside 0..%3").arg(QLatin1String(what)).arg(index).arg(count - 1));
}

} // namespace

// TAnalogXYPoints

TAnalogXYPoint *TAnalogXYPoints::Add(std::unique_ptr<TAnalogXYPoint> point)
{
    // Taken before the move empties the pointer. The sort moves the owning pointers and not the
    // points, so the address stays valid for the caller.
    TAnalogXYPoint *added = point.get();
    m_items.push_back(std::move(point));
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto &a, const auto &b) { return a->Raw < b->Raw; });
    return added;
}

void TAnalogXYPoints::Remove(const TAnalogXYPoint *point)
{
    // Destroys the point, so pointers to it end here; a point that is not in the list changes
    // nothing.
    std::erase_if(m_items, [point](const auto &item) { return item.get() == point; });
}

TAnalogXYPoint *TAnalogXYPoints::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        RaiseRange("XY point", index, GetCount());
    return m_items[static_cast<size_t>(index)].get();
}

// TAnalogSensorConfigurationPoints

void TAnalogSensorConfigurationPoints::Add(const TAnalogSensorConfigurationPoint &point)
{
    // Checked before the insertion, so a full list is left unchanged.
    if (GetCount() >= m_capacity)
        throw Exception(TooManyPointsText());
    m_items.push_back(point);
    // Sorting on every insertion lets callers add segments in any order.
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto &a, const auto &b) { return a.RawBound < b.RawBound; });
}

const TAnalogSensorConfigurationPoint &TAnalogSensorConfigurationPoints::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        RaiseRange("Configuration point", index, GetCount());
    return m_items[static_cast<size_t>(index)];
}

// TAnalogData

long double TAnalogData::Steps() const
{
    // The number of steps in one unit: 2 decimal points give 100.
    return std::pow(10.0L, static_cast<long double>(m_decimalPoints));
}

bool TAnalogData::GetUpwardsCurve() const
{
    // Only the first two points by raw reading decide the direction, and equal values count as
    // upwards. The four lowest and highest getters call this, so they raise on fewer than two
    // points as well.
    if (m_xyPoints.GetCount() < 2)
        throw Exception(QStringLiteral("A calibration curve needs two XY points to have a direction"));
    return m_xyPoints.GetItem(0)->Value <= m_xyPoints.GetItem(1)->Value;
}

int TAnalogData::GetLowestPoint() const
{
    // Lowest refers to the value, not to the raw reading: on a falling curve with 100 at raw 0 and
    // 0 at raw 1000, this returns 1000.
    return m_xyPoints.GetItem(GetUpwardsCurve() ? 0 : m_xyPoints.GetCount() - 1)->Raw;
}

long double TAnalogData::GetLowestReadout() const
{
    return m_xyPoints.GetItem(GetUpwardsCurve() ? 0 : m_xyPoints.GetCount() - 1)->Value;
}

int TAnalogData::GetHighestPoint() const
{
    return m_xyPoints.GetItem(GetUpwardsCurve() ? m_xyPoints.GetCount() - 1 : 0)->Raw;
}

long double TAnalogData::GetHighestReadout() const
{
    return m_xyPoints.GetItem(GetUpwardsCurve() ? m_xyPoints.GetCount() - 1 : 0)->Value;
}

void TAnalogData::Clear()
{
    m_xyPoints.Clear();
    m_configurationPoints.Clear();
}

void TAnalogData::AddXYPoint(int raw, long double value)
{
    auto point = std::make_unique<TAnalogXYPoint>();
    point->Raw = raw;
    point->Value = value;
    TAnalogXYPoint *added = m_xyPoints.Add(std::move(point));
    // A single point defines no line, so the segments are left alone until the second one arrives.
    if (m_xyPoints.GetCount() < 2)
        return;
    try {
        CalculateConfigurationPoints();
    } catch (...) {
        // Takes the new point out again, so that the points still match the segments, which a
        // failed calculation leaves untouched.
        m_xyPoints.Remove(added);
        throw;
    }
}

// Finds the integer line for one segment: value times steps, scaled by a power of two. From raw 0
// to 1000 and value 0 to 10 with 10 steps per unit, exponent 18 gives slope 26214 and offset
// -26214, while exponent 19 would need slope 52429. At raw 1000 the line gives 26214000 / 2^18 /
// 10, about 9.99985 before the final rounding.
TAnalogSensorConfigurationPoint TAnalogData::MakeSegment(int lowRaw, int highRaw, long double lowValue,
                                                         long double highValue) const
{
    // Two points with the same raw reading end here, before the division by the width.
    if (highRaw <= lowRaw)
        throw Exception(QStringLiteral("A calibration segment from raw %1 to raw %2 has no width").arg(lowRaw).arg(highRaw));
    const long double steps = Steps();
    const long double width = static_cast<long double>(highRaw) - lowRaw;
    bool found = false;
    TAnalogSensorConfigurationPoint segment;
    // Each exponent that fits replaces the one before, so the largest wins and the slope keeps the
    // most precision.
    for (int exponent = 1; exponent <= MaxExponent; ++exponent) {
        const long double scale = std::ldexp(1.0L, exponent);
        const long double slope = std::nearbyint(steps * (highValue - lowValue) * scale / width);
        // The slope's size only grows with the exponent, so no later one can fit either.
        if (slope >= SlopeLimitHigh || slope <= SlopeLimitLow)
            break;
        // One slope is taken off because RawToValue multiplies by the distance from the segment's
        // start plus one: at the lower end the factor is 1 and the result is exactly the scaled
        // low value.
        const long double offset = std::nearbyint(steps * lowValue * scale - slope);
        // The module evaluates the line in 32 bits over the whole segment:
        // its value at the lower end (one slope step above the offset) and at
        // the upper end must fit as well.
        if (!FitsWord(offset) || !FitsWord(offset + slope) || !FitsWord(offset + slope * (width + 1)))
            continue;
        segment = TAnalogSensorConfigurationPoint(highRaw, exponent, static_cast<int>(slope), static_cast<int>(offset));
        found = true;
    }
    // Happens when the slope or the line's values are too large even at exponent 1. A flat segment
    // has slope 0, so only the 32-bit check limits it: value 10 at 10 steps fits up to exponent
    // 24.
    if (!found)
        throw Exception(QCoreApplication::translate("TAnalogData", "Couldn't find value - values: %1|%2|%3|%4")
                            .arg(lowRaw)
                            .arg(highRaw)
                            .arg(static_cast<double>(lowValue), 0, 'f', 2)
                            .arg(static_cast<double>(highValue), 0, 'f', 2));
    return segment;
}

void TAnalogData::AddSegment(int lowRaw, int highRaw, long double lowValue, long double highValue)
{
    // Goes straight into the stored segments and leaves the XY points as they are.
    m_configurationPoints.Add(MakeSegment(lowRaw, highRaw, lowValue, highValue));
}

void TAnalogData::CalculateConfigurationPoints()
{
    const int n = m_xyPoints.GetCount();
    if (n < 2) {
        m_configurationPoints.Clear();
        return;
    }
    const auto x = [this](int i) { return m_xyPoints.GetItem(i)->Raw; };
    const auto y = [this](int i) { return m_xyPoints.GetItem(i)->Value; };
    // The points are sorted, so checking the first and the last covers all of them.
    if (x(0) < 0 || x(n - 1) > TopRaw)
        throw Exception(QStringLiteral("A calibration point's raw reading is outside 0..%1").arg(TopRaw));
    // There are n - 1 segments between the points and a flat one up to TopRaw, plus a flat one
    // from raw 0 when the first point lies higher. Points at 0, 500 and 1000 need 3 segments;
    // points at 100, 500 and 1000 need 4.
    const int segments = n + (x(0) != 0 ? 1 : 0);
    if (segments > m_configurationPoints.GetCapacity())
        throw Exception(TooManyPointsText());

    // Built apart, so that a failure leaves the stored segments as they were.
    TAnalogSensorConfigurationPoints points(m_configurationPoints.GetCapacity());
    // Holds the last value up to TopRaw. The order of these calls does not matter, as Add sorts by
    // upper bound.
    points.Add(MakeSegment(x(n - 1), TopRaw, y(n - 1), y(n - 1)));
    points.Add(MakeSegment(x(n - 2), x(n - 1), y(n - 2), y(n - 1)));
    if (x(0) != 0)
        points.Add(MakeSegment(0, x(0), y(0), y(0)));
    // The last pair of points was added above, so this covers the earlier pairs and does nothing
    // when there are two points.
    for (int t = 1; t <= n - 2; ++t)
        points.Add(MakeSegment(x(t - 1), x(t), y(t - 1), y(t)));
    m_configurationPoints = std::move(points);
}

void TAnalogData::CalculateXYPoints()
{
    // Clearing first is harmless, since RawToValue reads only the segments and not the points
    // being rebuilt.
    m_xyPoints.Clear();
    const int c = m_configurationPoints.GetCount();
    const auto add = [this](int raw) {
        auto point = std::make_unique<TAnalogXYPoint>();
        point->Raw = raw;
        point->Value = RawToValue(raw, 0);
        m_xyPoints.Add(std::move(point));
    };
    // A first segment that is not flat starts at a measured point at raw 0.
    if (c == 2 || (c > 2 && m_configurationPoints.GetItem(0).Slope != 0))
        add(0);
    // The last segment is the flat tail, so its bound is no measured point. With fewer than two
    // segments the loop does not run and no points result.
    for (int i = 0; i <= c - 2; ++i)
        add(m_configurationPoints.GetItem(i).RawBound);
}

long double TAnalogData::RawToValue(int raw, int offset) const
{
    const int c = m_configurationPoints.GetCount();
    if (c < 2)
        return 0;
    // The end of the last segment before the tail. Readings above it take the value there, so the
    // tail's own line is never evaluated.
    const int lastBound = m_configurationPoints.GetItem(c - 2).RawBound;
    if (raw > lastBound)
        return RawToValue(lastBound, 0);
    int k = 0;
    // A reading equal to a bound belongs to the segment that ends there, not to the one that
    // starts there. The offset plays no part in this choice; it only shifts the reading along the
    // chosen line.
    while (k < c - 2 && m_configurationPoints.GetItem(k).RawBound < raw)
        ++k;
    const TAnalogSensorConfigurationPoint &segment = m_configurationPoints.GetItem(k);
    const std::int64_t previous = k == 0 ? 0 : m_configurationPoints.GetItem(k - 1).RawBound;
    // The module works in signed 32 bits and wraps.
    const std::int64_t wide = static_cast<std::int64_t>(segment.Slope) * (static_cast<std::int64_t>(raw) - offset - previous + 1)
                              + segment.Offset;
    // Keeps the low 32 bits and reads them as signed: 2147483648 becomes -2147483648.
    const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide & 0xFFFFFFFF));
    const long double steps = Steps();
    const long double value = std::ldexp(static_cast<long double>(n), -static_cast<int>(segment.Exponent)) / steps;
    return RoundToStep(value, steps);
}

int TAnalogData::ValueToRaw(long double value) const
{
    const long double target = RoundToStep(value, Steps());
    const int c = m_configurationPoints.GetCount();
    if (c < 2 || m_xyPoints.GetCount() < 2)
        return 0;
    // Targets at or beyond the ends of the curve return the raw reading of that end, so the search
    // below only sees values strictly between them.
    if (target <= GetLowestReadout())
        return GetLowestPoint();
    if (target >= GetHighestReadout())
        return GetHighestPoint();
    // From here on a is the raw reading on the side at or below the target and b the one above it.
    // On a falling curve a is therefore the larger raw reading.
    const bool upwards = GetUpwardsCurve();
    int a = 0;
    int b = 0;
    if (c == 2) {
        const int bound = m_configurationPoints.GetItem(0).RawBound;
        (upwards ? b : a) = bound;
    } else if (upwards) {
        // Walks down from TopRaw, pulling b along until a bound at or below the target becomes a.
        // If none is found, a stays at raw 0.
        for (int i = c - 1; i >= 1; --i) {
            const int bound = m_configurationPoints.GetItem(i).RawBound;
            const long double v = RawToValue(bound, 0);
            if (v == target)
                return bound;
            if (target >= v) {
                a = bound;
                break;
            }
            b = bound;
        }
    } else {
        // On a falling curve the values drop as the raw reading rises, so the walk goes upwards
        // from b at raw 0.
        for (int i = 0; i <= c - 2; ++i) {
            const int bound = m_configurationPoints.GetItem(i).RawBound;
            const long double v = RawToValue(bound, 0);
            if (v == target)
                return bound;
            if (v <= target) {
                a = bound;
                break;
            }
            b = bound;
        }
    }
    return BisectRaw(a, b, RawToValue(a, 0), RawToValue(b, 0), target);
}

int TAnalogData::BisectRaw(int rawA, int rawB, long double valueA, long double valueB, long double target) const
{
    // Iterative halving: every step narrows the interval, so it ends even on
    // a curve read from memory that is not monotonic.
    for (;;) {
        if (rawA == rawB)
            return rawA;
        // With neighbouring readings left, the one whose value is nearer the target wins, and a
        // tie goes to rawA.
        if (std::abs(static_cast<long long>(rawB) - rawA) == 1)
            return valueB - target >= target - valueA ? rawA : rawB;
        // The gap is at least 2 here, so the middle lies strictly between the ends, whichever is
        // larger; for 0 and 3 it is 2 with the default rounding mode.
        const int middle = static_cast<int>(std::nearbyint(rawA + (static_cast<long double>(rawB) - rawA) / 2));
        const long double valueM = RawToValue(middle, 0);
        if (valueM == target)
            return middle;
        if (target >= valueM) {
            rawA = middle;
            valueA = valueM;
        } else {
            rawB = middle;
            valueB = valueM;
        }
    }
}

// Memory records

void DecodeConfigurationPoints(const TModuleMemory &memory, TAnalogData &data, int address)
{
    data.Clear();
    memory.DeclareList(address, TAnalogSensorConfigurationPoint::RecordSize * TAnalogData::ConfigurationCapacity);
    for (int i = 0; i < TAnalogData::ConfigurationCapacity; ++i) {
        const int at = address + TAnalogSensorConfigurationPoint::RecordSize * i;
        // Bound, offset, slope and exponent make one piece of the curve.
        memory.DeclareRecord(at, TAnalogSensorConfigurationPoint::RecordSize);
        const int bound = static_cast<int>(memory.ReadUInt24LE(at));
        // A first record that already reaches TopRaw stands for an empty table and leaves the data
        // without segments or points.
        if (i == 0 && bound == TopRaw)
            break;
        const auto offset = static_cast<std::int32_t>(memory.ReadUInt32LE(at + 3));
        const auto slope = static_cast<std::int16_t>(memory.ReadWordLE(at + 7));
        data.ConfigurationPoints().Add(
            TAnalogSensorConfigurationPoint(bound, static_cast<int>(memory.GetByte(at + 9)), slope, offset));
        // The segment that reaches TopRaw is kept and ends the list; later records are not read.
        if (bound == TopRaw)
            break;
    }
    // Memory holds only the segments, so the points have to be worked out from them.
    data.CalculateXYPoints();
}

void EncodeConfigurationPoints(TModuleMemory &memory, const TAnalogData &data, int address)
{
    const TAnalogSensorConfigurationPoints &points = data.ConfigurationPoints();
    // The second address is inclusive and spans the full capacity, not just the segments in use.
    memory.LinkField(address,
                     address + TAnalogSensorConfigurationPoint::RecordSize * TAnalogData::ConfigurationCapacity - 1);
    // Records after the last segment are not touched. Decoding does not reach them, because the
    // segments calculated here end with one bounded by TopRaw.
    for (int k = 0; k < points.GetCount(); ++k) {
        const TAnalogSensorConfigurationPoint &point = points.GetItem(k);
        const int at = address + TAnalogSensorConfigurationPoint::RecordSize * k;
        memory.WriteUInt24LE(at, static_cast<std::uint32_t>(point.RawBound));
        // The casts keep the two's complement bits, which decoding turns back into signed values:
        // an offset of -26214 is stored as 0xFFFF999A.
        memory.WriteUInt32LE(at + 3, static_cast<std::uint32_t>(point.Offset));
        memory.WriteWordLE(at + 7, static_cast<std::uint16_t>(point.Slope));
        memory.SetByte(at + 9, point.Exponent);
    }
}
