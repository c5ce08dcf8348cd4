/*
 * Models weather alarm conditions and packs each one into a seven-byte record. A condition owns
 * two limits whose class follows its alarm type, and each limit converts between a physical value
 * and a 16-bit word by its own offset and scale. Decoding must set the type before the levels,
 * since a type change replaces both limit objects.
 */
#include "models/MeteoAlarmCondition.h"

#include "bus/Exception.h"

#include <algorithm>
#include <cmath>

// TMeteoAlarmLimit

void TMeteoAlarmLimit::SetValue(double value)
{
    // Both ends are allowed. The negated form also refuses NaN, for which every comparison is
    // false, and the old value survives a refusal.
    if (!(value >= GetMinValue() && value <= GetMaxValue()))
        throw Exception(QStringLiteral("Out of range"));
    m_value = value;
}

std::uint16_t TMeteoAlarmLimit::ToWord() const
{
    const TMeteoAlarmLimitRange &range = GetRange();
    // With an offset of 40 and a scale of 10, for instance, 20 becomes 600. Clamping precedes the
    // cast because converting an out-of-range double to an integer is undefined.
    return static_cast<std::uint16_t>(std::clamp(std::nearbyint((m_value + range.Offset) * range.Scale), 0.0, 65535.0));
}

void TMeteoAlarmLimit::SetWord(std::uint16_t word)
{
    const TMeteoAlarmLimitRange &range = GetRange();
    // Goes through SetValue, so a word that decodes outside the limit's range throws.
    SetValue(word / range.Scale - range.Offset);
}

std::unique_ptr<TMeteoAlarmLimit> CreateMeteoAlarmLimit(TMeteoAlarmType kind)
{
    switch (kind) {
    case matTemperature:
        return std::make_unique<TMeteoAlarmLimitTemperature>();
    case matRain:
        return std::make_unique<TMeteoAlarmLimitRain>();
    case matLight:
        return std::make_unique<TMeteoAlarmLimitLight>();
    case matWind:
        return std::make_unique<TMeteoAlarmLimitWind>();
    }
    // Reached only by a value that matches no case.
    throw Exception(QStringLiteral("Unknown meteo alarm type %1").arg(static_cast<int>(kind)));
}

// TMeteoAlarmCondition

TMeteoAlarmCondition::TMeteoAlarmCondition(TMeteoAlarmConditions *owner)
    : m_owner(owner), m_activationLevel(CreateMeteoAlarmLimit(matTemperature)),
      m_deActivationLevel(CreateMeteoAlarmLimit(matTemperature))
{
}

void TMeteoAlarmCondition::SetAlarmType(TMeteoAlarmType value)
{
    // Setting the same type again keeps the current levels.
    if (value == m_alarmType)
        return;
    // Both limits are created before any member changes, so a throw leaves the condition intact.
    // References taken earlier from ActivationLevel or DeActivationLevel end with the swap.
    auto activation = CreateMeteoAlarmLimit(value);
    auto deActivation = CreateMeteoAlarmLimit(value);
    m_alarmType = value;
    m_activationLevel = std::move(activation);
    m_deActivationLevel = std::move(deActivation);
}

// TMeteoAlarmConditions

TMeteoAlarmCondition *TMeteoAlarmConditions::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<std::size_t>(index)].get();
}

TMeteoAlarmCondition *TMeteoAlarmConditions::Add()
{
    return Add(std::make_unique<TMeteoAlarmCondition>(this));
}

TMeteoAlarmCondition *TMeteoAlarmConditions::Add(std::unique_ptr<TMeteoAlarmCondition> condition)
{
    m_items.push_back(std::move(condition));
    // The pointer stays valid while the list grows, as only the owning pointers move, until Remove
    // destroys the condition.
    return m_items.back().get();
}

void TMeteoAlarmConditions::Remove(TMeteoAlarmCondition *condition)
{
    // Compares addresses, so a condition that is not in the list removes nothing.
    std::erase_if(m_items, [condition](const auto &item) { return item.get() == condition; });
}

// Records

TMeteoAlarmRecord EncodeMeteoAlarmRecord(const TMeteoAlarmCondition &condition, int outputIndex)
{
    const bool lessThan = condition.Comperator == mcLessThan;
    // The order depends on the comparison: on at 30 and off at 25 is stored as 30, 25, while
    // less-than with on at 5 and off at 8 is stored as 8, 5.
    const std::uint16_t first = (lessThan ? condition.DeActivationLevel() : condition.ActivationLevel()).ToWord();
    const std::uint16_t second = (lessThan ? condition.ActivationLevel() : condition.DeActivationLevel()).ToWord();
    TMeteoAlarmRecord record{};
    // Type 2, less-than, operator 1 and output 5 give 2 + 4 + 8 + 80 = 94. Masks keep an oversized
    // field out of its neighbours, so output 9 is stored as 1.
    record[0] = static_cast<std::uint8_t>((condition.GetAlarmType() & 3) | (lessThan ? 0x04 : 0)
                                          | ((condition.Operator & 1) << 3) | ((outputIndex & 7) << 4));
    // Low byte first: 600 is stored as 0x58, 0x02.
    record[1] = static_cast<std::uint8_t>(first & 0xFF);
    record[2] = static_cast<std::uint8_t>(first >> 8);
    record[3] = static_cast<std::uint8_t>(second & 0xFF);
    record[4] = static_cast<std::uint8_t>(second >> 8);
    record[5] = condition.ActivationTime;
    record[6] = condition.DeActivationTime;
    return record;
}

void DecodeMeteoAlarmRecord(const TMeteoAlarmRecord &record, TMeteoAlarmCondition &condition)
{
    // Must precede SetWord, which converts with the range of the limit then in place. The output
    // index in bits 4-6 is not taken over here.
    condition.SetAlarmType(static_cast<TMeteoAlarmType>(record[0] & 3));
    condition.Comperator = (record[0] & 0x04) ? mcLessThan : mcGreaterOrEqual;
    condition.Operator = (record[0] >> 3) & 1;
    const auto first = static_cast<std::uint16_t>(record[1] | record[2] << 8);
    const auto second = static_cast<std::uint16_t>(record[3] | record[4] << 8);
    const bool lessThan = condition.Comperator == mcLessThan;
    // Undoes the swap made when encoding.
    condition.ActivationLevel().SetWord(lessThan ? second : first);
    condition.DeActivationLevel().SetWord(lessThan ? first : second);
    condition.ActivationTime = record[5];
    condition.DeActivationTime = record[6];
}
