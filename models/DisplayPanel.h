#pragma once

// The push-button panel with a four-line LCD: a first-generation push-button
// module with eight buttons that adds the LCD lines, twenty timer steps
// pressing buttons at set times, per-button timer switches, two backlight
// switch times, the display levels and the master-clock flag. Its image is
// 256 bytes for every build:
//   0-127    8 button blocks (caption 15 characters, response-time byte)
//   128-191  4 LCD lines of 16 characters at 128 + 16·i
//   192-251  20 timer steps of 3 bytes at 192 + 3·i:
//              byte 0: bits 0-4 hour, bits 5-7 recurrence bits 0-2
//              byte 1: bits 0-5 minute, bit 6 a flag, bit 7 recurrence bit 3
//              byte 2: buttons (bit n = button n + 1)
//            bit 6 of byte 1 of steps 0-7 (193 + 3·n): timer switch of button n
//            bit 6 of 244: set when SpareTimerFlag is false
//            bit 6 of 247: set when any button timer switch is on
//            bit 6 of 250: always set; buttons 5-8 need it to be timed
//   252      backlight timer 1: bits 0-4 hour, bit 5 timers enabled, bits 6-7 value
//   253      backlight timer 2: bits 0-4 hour, bit 5 master clock, bits 6-7 value
//   254      bits 0-3 contrast, bits 4-5 button backlight, bits 6-7 LCD backlight
//   255      main bus address (written, not read)

#include "core/ModuleInterfaces.h"
#include "core/TimerSteps.h"
#include "models/FirstGenButtons.h"

#include <QString>
#include <array>

class TXBT4D final : public TXBT, public IMasterClock, public ITime
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {{0, "256 bytes"}};
    static constexpr int LcdLineCount = 4;
    static constexpr int LcdLineSize = 16;
    static constexpr int TimerStepCount = 20;
    static constexpr int MaxLevel = 3;
    static constexpr int MaxContrast = 15;

    TXBT4D();
    ~TXBT4D() override;

    int GetMemorySize() const override { return 256; }
    void ResetToDefaults() override;
    // A timer step or backlight timer with an hour or minute out of range
    // (an erased image holds hour 31) reads as 0 and is logged; the decoding
    // goes on.
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;
    // Inherited, then [0xF3, LcdBacklight] and [0xD4, ButtonBacklight].
    void AfterLoad() override;

    bool GetMasterClock() const override { return m_masterClock; }
    void SetMasterClock(bool value) override { m_masterClock = value; }
    TTimeCollection &GetTime() override { return m_time; }

    // Index 0..3; any other raises an Exception.
    QString GetLcdLine(int index) const;
    // Cut to 16 characters.
    void SetLcdLine(int index, const QString &text);
    TTimerSteps &TimerSteps() { return m_timerSteps; }
    const TTimerSteps &TimerSteps() const { return m_timerSteps; }
    // Button index 0..7.
    bool GetButtonTimerEnabled(int button) const;
    void SetButtonTimerEnabled(int button, bool value);
    TSimpleBacklightTimer &BacklightTimer1() { return m_backlightTimer1; }
    TSimpleBacklightTimer &BacklightTimer2() { return m_backlightTimer2; }
    bool GetBacklightTimersEnabled() const { return m_backlightTimersEnabled; }
    void SetBacklightTimersEnabled(bool value) { m_backlightTimersEnabled = value; }
    // Levels 0..3 and contrast 0..15; a value out of range raises an
    // Exception and changes nothing.
    int GetLcdBacklight() const { return m_lcdBacklight; }
    void SetLcdBacklight(int value);
    int GetButtonBacklight() const { return m_buttonBacklight; }
    void SetButtonBacklight(int value);
    int GetContrast() const { return m_contrast; }
    void SetContrast(int value);
    // Carried from memory to memory; no editor changes it.
    bool GetSpareTimerFlag() const { return m_spareTimerFlag; }
    void SetSpareTimerFlag(bool value) { m_spareTimerFlag = value; }

private:
    void DecodeBacklightTimer(TSimpleBacklightTimer &timer, int address);
    void DecodeTimerStep(int index);
    int ValidHour(int hour, const QString &what);

    std::array<QString, LcdLineCount> m_lcdLines;
    TTimerSteps m_timerSteps{true};
    std::array<bool, 8> m_buttonTimerEnabled{};
    TSimpleBacklightTimer m_backlightTimer1;
    TSimpleBacklightTimer m_backlightTimer2;
    bool m_backlightTimersEnabled = false;
    int m_lcdBacklight = 3;
    int m_buttonBacklight = 1;
    int m_contrast = 0;
    bool m_masterClock = false;
    bool m_spareTimerFlag = false;
    TTimeCollection m_time{false};
};
