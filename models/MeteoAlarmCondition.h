#pragma once

// Alarm conditions of the meteo station's alert outputs. A condition
// compares one sensor value with an activation and a deactivation level,
// each with a delay code; an output switches when its conditions are met.
//
// Record in module memory (7 bytes):
//   byte 0: bits 1-0 alarm type, bit 2 comparator (1 less than), bit 3
//           operator, bits 6-4 output index, bit 7 empty record (ends the list)
//   bytes 1-2, 3-4: first and second level, low byte first; the first is the
//           activation level, the deactivation level for "less than"
//   bytes 5, 6: activation and deactivation delay codes
// Levels: temperature (degrees + 55) x 512, rain and wind value x 10, light
// the integer itself, all rounded half to even.

#include "core/Enums.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TMeteoAlarmConditions;
class TMeteoAlarmOutput;

// The valid range of each kind of level and how the module stores it:
// word = (value + Offset) x Scale rounded half to even, value = word / Scale - Offset.
struct TMeteoAlarmLimitRange
{
    TMeteoAlarmType Kind;
    double Min;
    double Max;
    double Offset;
    double Scale;
    const char *Unit; // as the editors show it
};

inline constexpr TMeteoAlarmLimitRange MeteoAlarmLimitRanges[] = {
    {matTemperature, -55.0, 63.5, 55.0, 512.0, "°C"},
    {matRain, 0.0, 100.0, 0.0, 10.0, "mm/h"},
    {matLight, 0.0, 65535.0, 0.0, 1.0, "lx"},
    {matWind, 0.0, 120.0, 0.0, 10.0, "km/h"},
};

// A level with the valid range of its kind. Setting a value outside the
// range raises "Out of range" and keeps the value it had.
class TMeteoAlarmLimit
{
public:
    virtual ~TMeteoAlarmLimit() = default;

    virtual const TMeteoAlarmLimitRange &GetRange() const = 0;
    TMeteoAlarmType GetKind() const { return GetRange().Kind; }
    double GetMinValue() const { return GetRange().Min; }
    double GetMaxValue() const { return GetRange().Max; }
    QString GetUnit() const { return QString::fromUtf8(GetRange().Unit); }

    double GetValue() const { return m_value; }
    void SetValue(double value);

    // The level as the module stores it, and back; a word whose value lies
    // outside the range raises "Out of range".
    std::uint16_t ToWord() const;
    void SetWord(std::uint16_t word);

private:
    double m_value = 0;
};

// The four kinds, with their ranges as class operations.
template <TMeteoAlarmType Kind>
class TMeteoAlarmLimitOf : public TMeteoAlarmLimit
{
public:
    static constexpr const TMeteoAlarmLimitRange &Range() { return MeteoAlarmLimitRanges[Kind]; }
    static constexpr double MinValue() { return Range().Min; }
    static constexpr double MaxValue() { return Range().Max; }
    static constexpr bool IsValid(double value) { return value >= MinValue() && value <= MaxValue(); }

    const TMeteoAlarmLimitRange &GetRange() const override { return Range(); }
};

using TMeteoAlarmLimitTemperature = TMeteoAlarmLimitOf<matTemperature>;
using TMeteoAlarmLimitRain = TMeteoAlarmLimitOf<matRain>;
using TMeteoAlarmLimitLight = TMeteoAlarmLimitOf<matLight>;
using TMeteoAlarmLimitWind = TMeteoAlarmLimitOf<matWind>;
static_assert(TMeteoAlarmLimitWind::Range().Kind == matWind && TMeteoAlarmLimitRain::Range().Kind == matRain);

// A new limit of that kind with the value 0.
std::unique_ptr<TMeteoAlarmLimit> CreateMeteoAlarmLimit(TMeteoAlarmType kind);

class TMeteoAlarmCondition
{
public:
    // An empty temperature condition of the list (which it is not added to here).
    explicit TMeteoAlarmCondition(TMeteoAlarmConditions *owner);
    TMeteoAlarmCondition(const TMeteoAlarmCondition &) = delete;
    TMeteoAlarmCondition &operator=(const TMeteoAlarmCondition &) = delete;

    TMeteoAlarmConditions *GetOwner() const { return m_owner; }

    TMeteoAlarmType GetAlarmType() const { return m_alarmType; }
    // A new type brings two new limits of its kind (value 0).
    void SetAlarmType(TMeteoAlarmType value);
    TMeteoAlarmLimit &ActivationLevel() { return *m_activationLevel; }
    const TMeteoAlarmLimit &ActivationLevel() const { return *m_activationLevel; }
    TMeteoAlarmLimit &DeActivationLevel() { return *m_deActivationLevel; }
    const TMeteoAlarmLimit &DeActivationLevel() const { return *m_deActivationLevel; }

    // At or above the levels, or below them.
    TAlarmComperator Comperator = mcGreaterOrEqual;
    // Delay codes: 0-119 seconds, 120 two minutes, 132 five, 152 fifteen, ...
    std::uint8_t ActivationTime = 0;
    std::uint8_t DeActivationTime = 0;
    // 0 or 1: how the conditions of one output combine (the same on all of them).
    std::uint8_t Operator = 0;

private:
    TMeteoAlarmConditions *m_owner;
    TMeteoAlarmType m_alarmType = matTemperature;
    std::unique_ptr<TMeteoAlarmLimit> m_activationLevel;
    std::unique_ptr<TMeteoAlarmLimit> m_deActivationLevel;
};

// The conditions of one output; owns them.
class TMeteoAlarmConditions
{
public:
    explicit TMeteoAlarmConditions(TMeteoAlarmOutput *output) : m_output(output) {}
    TMeteoAlarmConditions(const TMeteoAlarmConditions &) = delete;
    TMeteoAlarmConditions &operator=(const TMeteoAlarmConditions &) = delete;

    TMeteoAlarmOutput *GetOutput() const { return m_output; }
    int Count() const { return static_cast<int>(m_items.size()); }
    // Raises an Exception for an index outside the list.
    TMeteoAlarmCondition *Items(int index) const;
    // A new empty condition at the end.
    TMeteoAlarmCondition *Add();
    // Appends a condition made for this list.
    TMeteoAlarmCondition *Add(std::unique_ptr<TMeteoAlarmCondition> condition);
    // Removes and frees it; nothing for a condition of another list.
    void Remove(TMeteoAlarmCondition *condition);
    void Clear() { m_items.clear(); }

private:
    TMeteoAlarmOutput *m_output;
    std::vector<std::unique_ptr<TMeteoAlarmCondition>> m_items;
};

// The 7-byte record of a condition of output OutputIndex (0-7).
using TMeteoAlarmRecord = std::array<std::uint8_t, 7>;
inline constexpr TMeteoAlarmRecord EmptyMeteoAlarmRecord{0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
TMeteoAlarmRecord EncodeMeteoAlarmRecord(const TMeteoAlarmCondition &condition, int outputIndex);
// The record marks the end of the list.
inline bool IsEmptyMeteoAlarmRecord(const TMeteoAlarmRecord &record) { return (record[0] & 0x80) != 0; }
// Output index 0-7 of a record.
inline int MeteoAlarmRecordOutput(const TMeteoAlarmRecord &record) { return (record[0] >> 4) & 7; }
// Sets type, comparator, operator, both levels and delays of Condition from
// the record; a level outside its kind's range raises "Out of range".
void DecodeMeteoAlarmRecord(const TMeteoAlarmRecord &record, TMeteoAlarmCondition &condition);
