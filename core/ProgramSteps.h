#pragma once

// Program steps of the second-generation modules: at a time of day (fixed,
// or relative to an alarm clock, sunrise or sunset) the module performs an
// action on one of its own channels. The list belongs to the module's
// programs; the step types of its program-step group all refer to it.

#include "core/KeptRecords.h"

#include <QTime>

#include <cstdint>
#include <memory>
#include <vector>

class TChannel;
class TModuleMemory;
class TProgramStepGroup;

class TProgramStep_V2
{
public:
    // 1 weekly (by DayOfWeek), 2 monthly (by DayOfMonth and Month).
    std::uint8_t RecurrenceMode = 1;
    // 0-6 Monday to Sunday, 7 weekend, 8 working days, 9 every day but Sunday, 10 every day.
    std::uint8_t DayOfWeek = 10;
    // Day of the month minus 1 (0-30).
    int DayOfMonth = 0;
    // 0-11 January to December, 12 every month.
    std::uint8_t Month = 12;
    QTime Time{12, 0};
    // 0 fixed time, 1 wake-up alarm 1, 2 bed time alarm 1, 3 wake-up alarm 2,
    // 4 bed time alarm 2, 5 sunrise, 6 sunset.
    std::uint8_t TimeBase = 0;
    bool Enabled = true;
    // Offset from the time base in 15-minute units, -16 to +15.
    int RelativeTime = 0;
    // 1-3; 0 when none is chosen.
    std::uint8_t Program = 0;
    // The stored action byte; its meaning depends on the step type of Channel.
    int ActionCode = 0;
    // The target channel, a channel of the same module (not owned).
    TChannel *Channel = nullptr;
};

// Owning list of a module's program steps with the module's capacity.
class TProgramSteps_V2
{
public:
    explicit TProgramSteps_V2(int maxCount);
    TProgramSteps_V2(const TProgramSteps_V2 &) = delete;
    TProgramSteps_V2 &operator=(const TProgramSteps_V2 &) = delete;

    int GetCount() const { return static_cast<int>(m_steps.size()); }
    TProgramStep_V2 *GetItem(int index) const;
    int GetMaxCount() const { return m_maxCount; }
    // Drops the steps from position maxCount on.
    void SetMaxCount(int maxCount);

    // A new step with the defaults; raises when the list is full (the
    // steps kept as read take room too).
    TProgramStep_V2 *Add();
    void Remove(TProgramStep_V2 *step);
    // Every step, the kept ones too.
    void Clear();
    bool ContainsTimeBase(std::uint8_t timeBase) const;

    // Records read that name a channel or an action the model does not
    // know: kept as read and written back in their places.
    TKeptRecords &Kept() { return m_kept; }
    const TKeptRecords &Kept() const { return m_kept; }

private:
    int m_maxCount;
    std::vector<std::unique_ptr<TProgramStep_V2>> m_steps;
    TKeptRecords m_kept;
};

// The 6-byte program-step record:
//   byte 0: bits 7-5 time base + 1 (0: disabled step), bits 4-0 relative time
//           (5-bit two's complement, only with a time base);
//   byte 1: bits 7-4 day code bits 3-0, bits 3-0 month + 1 (monthly) or 0 (weekly);
//   byte 2: bits 7-5 program (001, 010, 100), bits 4-0 hour;
//   byte 3: bits 7-6 day code bits 5-4, bits 5-0 minute;
//   byte 4: action code; byte 5: InternalId of the target channel.
// The day code is day of month + 1 (1-31) or day of week + 33 (33-43); any
// other code marks an empty record.
constexpr int ProgramStepRecordSize = 6;

// Writes the group's steps from Address on, one record per step in list
// order with the kept records in their places, at most MaxCount; records
// after the last one stay as they are. Nothing without step types.
void EncodeProgramSteps(TModuleMemory &memory, const TProgramStepGroup &group, int address);
// Replaces the group's steps by the valid records among the first MaxCount
// records from Address on. A record is valid when its day code is, when a
// step type of the group has a channel with the record's InternalId and when
// the action code lies within that step type's action list. A record with a
// valid day code that is not valid otherwise is kept as read.
void DecodeProgramSteps(const TModuleMemory &memory, const TProgramStepGroup &group, int address);

// Relative time (-16..15) to and from its 5-bit code.
std::uint8_t EncodeRelativeTime(int value);
int DecodeRelativeTime(std::uint8_t code);

// The first temperature controller's steps, kept per zone and per sensor.
class TProgramSteps;

class TProgramStep
{
public:
    explicit TProgramStep(TProgramSteps *owner) : m_owner(owner) {}

    TProgramSteps *GetOwner() const { return m_owner; }
    // A TSensorMode: 0 frost protection, 1 night, 2 day, 3 comfort.
    std::uint8_t Mode = 2;
    // 0 fixed time; 1 relative to the controller's wake-up time; 2 to its bed time.
    std::uint8_t TimeMode = 0;
    // 0-6 Monday to Sunday, 7 weekend, 8 working days, 9 Monday to Saturday, 10 every day.
    std::uint8_t Schedule = 10;
    // Minutes; stored in 15-minute units.
    int RelativeTime = 0;
    QTime Time{12, 0};

    // Weekday bits of Schedule, bit 0 Monday .. bit 6 Sunday.
    std::uint8_t GetDayMask() const;

private:
    TProgramSteps *m_owner;
};

// The list does not check MaxCount: the editor refuses to add beyond it.
class TProgramSteps
{
public:
    explicit TProgramSteps(int maxCount) : m_maxCount(maxCount) {}
    TProgramSteps(const TProgramSteps &) = delete;
    TProgramSteps &operator=(const TProgramSteps &) = delete;

    int GetMaxCount() const { return m_maxCount; }
    int GetCount() const { return static_cast<int>(m_steps.size()); }
    TProgramStep *GetItem(int index) const;
    TProgramStep *Add();
    void Remove(TProgramStep *step);
    void Clear() { m_steps.clear(); }

private:
    int m_maxCount;
    std::vector<std::unique_ptr<TProgramStep>> m_steps;
};
