#pragma once

// Test modules with programs, clocks and alarm clocks, in the shapes the
// models give them.

#include "TestModel.h"

#include "core/Capabilities.h"
#include "core/ModuleInterfaces.h"
#include "core/ProgramCollection.h"

// A module with programs and a clock (a second-generation push-button module
// in shape): push buttons 1-4 on the main address with InternalId 1-4.
class TTestProgramModule : public TTestModule, public IPrograms, public ITime
{
public:
    explicit TTestProgramModule(TModuleType type = XBT8B, int capacity = 70, int memorySize = 256,
                                int statusIndex = 6)
        : TTestModule(type, memorySize, 4, chPushButton), m_programs(capacity), m_time(true),
          m_statusIndex(statusIndex)
    {
        for (int i = 0; i < 4; ++i)
            Channel(i)->SetInternalId(static_cast<std::uint8_t>(i + 1));
        ResetToDefaults();
    }

    TProgramCollection &GetPrograms() override { return m_programs; }
    int GetProgramStatusIndex() const override { return m_statusIndex; }
    TTimeCollection &GetTime() override { return m_time; }

private:
    TProgramCollection m_programs;
    TTimeCollection m_time;
    int m_statusIndex;
};

// A second-generation blind module in shape: alarm clocks and a calendar
// without programs.
class TTestBlindModule : public TTestModule, public IClockAlarms, public ISunriseSunset, public ITime
{
public:
    TTestBlindModule() : TTestModule(XSH1B, 128, 2, chBlindV2), m_time(true) {}

    TAlarm &GetAlarm1() override { return m_alarm1; }
    TAlarm &GetAlarm2() override { return m_alarm2; }
    TSolarCalendar &GetSolarCalendar() override { return m_calendar; }
    TTimeCollection &GetTime() override { return m_time; }

private:
    TAlarm m_alarm1;
    TAlarm m_alarm2;
    TSolarCalendar m_calendar;
    TTimeCollection m_time;
};

// A push button with a response time (levels 0-4).
class TTestResponseChannel : public TTestChannel, public IResponseTime
{
public:
    TTestResponseChannel(TChannels *owner, std::uint8_t id) : TTestChannel(owner, id, chPushButton, nullptr) {}

    std::uint8_t GetResponseTime() const override { return Level; }
    void SetResponseTime(std::uint8_t level) override { Level = level; }

    std::uint8_t Level = 0;
};
