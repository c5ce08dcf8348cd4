#pragma once

// The programs of a module: solar calendar, two alarm clocks, the program
// steps and the step types that say which channels the steps may target.

#include "catalogue/ProgramStepTypes.h"
#include "core/ProgramSteps.h"
#include "core/SolarCalendar.h"

#include <cstdint>

class TProgramCollection
{
public:
    // Capacity: the number of program steps the module keeps.
    explicit TProgramCollection(int capacity) : m_steps(capacity), m_group(&m_steps) {}
    TProgramCollection(const TProgramCollection &) = delete;
    TProgramCollection &operator=(const TProgramCollection &) = delete;

    // The selected program 0-3, from bits 1-0 of the program byte of the
    // module's 0xED status; sent with command 0xB3.
    std::uint8_t ActiveProgram = 0;

    TSolarCalendar &Calendar() { return m_calendar; }
    const TSolarCalendar &Calendar() const { return m_calendar; }
    TAlarm &Alarm1() { return m_alarm1; }
    const TAlarm &Alarm1() const { return m_alarm1; }
    TAlarm &Alarm2() { return m_alarm2; }
    const TAlarm &Alarm2() const { return m_alarm2; }
    // Alarm 1 for index 0, alarm 2 for any other index.
    TAlarm &GetAlarm(int index) { return index == 0 ? m_alarm1 : m_alarm2; }
    // The model adds its step types after creation.
    TProgramStepGroup &Group() { return m_group; }
    const TProgramStepGroup &Group() const { return m_group; }
    TProgramSteps_V2 &Steps() { return m_steps; }
    const TProgramSteps_V2 &Steps() const { return m_steps; }

    // The module reset: default calendar, program 1, alarm 1 07:00-22:00 and
    // alarm 2 08:00-23:00 (both enabled and local), no program steps.
    void Reset();

private:
    TSolarCalendar m_calendar;
    TAlarm m_alarm1;
    TAlarm m_alarm2;
    // The steps go before the group that refers to them.
    TProgramSteps_V2 m_steps;
    TProgramStepGroup m_group;
};
