#pragma once

// Program steps of the second-generation modules: at a time of day (fixed,
// or relative to an alarm clock, sunrise or sunset) the module performs an
// action on one of its own channels. The list belongs to the module's
// programs; the step types of its program-step group all refer to it.

#include <QTime>

#include <cstdint>
#include <memory>
#include <vector>

class TChannel;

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

    // A new step with the defaults; raises when the list is full.
    TProgramStep_V2 *Add();
    void Remove(TProgramStep_V2 *step);
    void Clear();
    bool ContainsTimeBase(std::uint8_t timeBase) const;

private:
    int m_maxCount;
    std::vector<std::unique_ptr<TProgramStep_V2>> m_steps;
};
