#pragma once

// The keypad XKY8, the eight-input module XDI8 and the four-button module
// XBT4: a hub and eight second-generation buttons (InternalId 1-8, some of
// them virtual) on the main address, programs, a 60-record action table and
// the module caption; XBT4 adds four open-collector outputs, backlight,
// feedback and the LED connection type. One layout for every build:
//   0-159   push-button settings block, record layout (20 bytes per button)
//   160     long-pressed delay byte; 161 long-pressed time byte
//   162-164 XBT4: backlight, feedback, LED connection type (as stored);
//           XDI8: 1, 64, 0; XKY8: 0, 0, 0
//   165/166 zero; 167 program flags; 168, 172 alarm clocks
//   176-229 solar calendar, wide layout
//   232     action table, 300 bytes, then program steps at 532 (70 steps);
//           XBT4: output names at 232 + 16·j, table at 296, 59 steps at 596
//   952/953 zero; 954 layer (low byte first); 956 caption, 64 characters
//
// The outputs' Id: 0x10 << j would clash with the buttons' one-byte masks,
// so each output takes Id 9 + j, its channel number. The module reports the
// outputs in data bytes 3 and 7 of 0xED, not through their Id, and they
// take no frames themselves.

#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/OpenCollector.h"
#include "core/ProgramCollection.h"
#include "core/PushButton.h"
#include "models/ModelRegistry.h"

#include <array>
#include <cstdint>
#include <memory>

class THub;

class TKeypadButtonsModule : public TModule, public IModuleLongPressedDelay, public IPrograms, public ITime
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {{0, "one layout"}};
    static constexpr int ImageSize = 1024;
    static constexpr int ButtonCount = 8;
    static constexpr int ProgramStatusIndex = 6;

    ~TKeypadButtonsModule() override;

    THub &Hub() const { return *m_hub; }
    TPushButtons_V2 &PushButtons() const { return *m_pushButtons; }
    TPushButton_V2 *Button(int index) const { return m_pushButtons->GetItem(index); }

    std::uint8_t GetModuleLongPressedDelay() const override { return m_longPressedDelay; }
    void SetModuleLongPressedDelay(std::uint8_t level) override { m_longPressedDelay = level; }
    TProgramCollection &GetPrograms() override { return *m_programs; }
    int GetProgramStatusIndex() const override { return ProgramStatusIndex; }
    TTimeCollection &GetTime() override { return *m_time; }

    int GetMemorySize() const override { return ImageSize; }
    int GetMaxActions() const override { return 60; }
    bool SupportsTerminator() const override { return false; }
    // Serial (d2/d3), build (d5/d6) and terminator (bit 0 of d7), each only
    // when the answer holds its bytes.
    void ModuleTypeReceived(const TPacket &packet) override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

protected:
    struct TLayout
    {
        int ActionTableAddress;
        int ProgramStepsAddress;
        int ProgramStepCapacity;
    };
    explicit TKeypadButtonsModule(const TLayout &layout) : m_layout(layout) {}
    // The module base with Type, the collections, the hub and the buttons;
    // the derived constructor adds its program-step types and resets.
    void InitKeypad(TModuleType type);
    // The inherited reset, then time level 1 and delay level 0.
    void ResetCommon();
    void MakeVirtual(int index, int number);
    // Bytes 162-164: backlight, feedback, LED connection type (or constants).
    using TIntensityBytes = std::array<std::uint8_t, 3>;
    virtual TIntensityBytes IntensityBytes() const = 0;
    virtual void DecodeIntensities(const TModuleMemory &) {}
    // 0xED: pressed, locked and program-step bits of the buttons (a clear
    // pressed bit leaves the status); a frame too short for a byte leaves
    // what that byte holds.
    void ButtonStatusReceived(const TPacket &packet);

    std::uint8_t m_longPressedTime = 1;
    std::uint8_t m_longPressedDelay = 0;
    std::unique_ptr<TPushButtons_V2> m_pushButtons;
    std::unique_ptr<TProgramCollection> m_programs;

private:
    TLayout m_layout;
    std::unique_ptr<TTimeCollection> m_time;
    THub *m_hub = nullptr;
};

class TXKY8 final : public TKeypadButtonsModule
{
public:
    static constexpr int TamperButton = 2;

    TXKY8();
    ~TXKY8() override;
    // The buttons program steps may target: all but the tamper button.
    const TPushButtons_V2 &StepButtons() const { return *m_stepButtons; }
    void ResetToDefaults() override;

protected:
    TIntensityBytes IntensityBytes() const override;

private:
    std::unique_ptr<TChannels> m_stepList;
    std::unique_ptr<TPushButtons_V2> m_stepButtons;
};

class TXDI8 final : public TKeypadButtonsModule, public IDualModeLongPressedTime
{
public:
    TXDI8();
    std::uint8_t GetDualModeLongPressedTime() const override { return m_longPressedTime; }
    void SetDualModeLongPressedTime(std::uint8_t level) override { m_longPressedTime = level; }
    void ResetToDefaults() override;
    void ModuleStatusReceived(const TPacket &packet) override;

protected:
    TIntensityBytes IntensityBytes() const override;
};

class TXBT4 final : public TKeypadButtonsModule,
                    public ILedConnectionType,
                    public IFeedbackIntensity,
                    public IDualModeLongPressedTime,
                    public IBacklightIntensity
{
public:
    static constexpr int OutputCount = 4;
    static constexpr int OutputNamesAddress = 232;

    TXBT4();
    ~TXBT4() override;

    TOpenCollectors &Outputs() const { return *m_outputs; }
    TOpenCollector *Output(int index) const { return m_outputs->GetItem(index); }

    // 2: the outputs are driven; any other type disables them.
    std::uint8_t GetLedConnectionType() const override { return m_ledConnectionType; }
    void SetLedConnectionType(std::uint8_t value) override { m_ledConnectionType = value; }
    std::uint8_t GetFeedbackIntensity() const override { return m_feedbackIntensity; }
    void SetFeedbackIntensity(std::uint8_t value) override { m_feedbackIntensity = value; }
    int GetFeedbackIntensityLow() const override { return 1; }
    int GetMaxFeedbackIntensity() const override { return 255; }
    std::uint8_t GetDualModeLongPressedTime() const override { return m_longPressedTime; }
    void SetDualModeLongPressedTime(std::uint8_t level) override { m_longPressedTime = level; }
    std::uint8_t GetBacklightIntensity() const override { return m_backlightIntensity; }
    void SetBacklightIntensity(std::uint8_t value) override { m_backlightIntensity = value; }
    int GetMaxBacklightIntensity() const override { return 255; }

    void ResetToDefaults() override;
    // The buttons, then the outputs: locked from bits 4-7 of data 3, on from
    // bits 0-3 of data 7, program steps disabled from bits 4-7 of data 7.
    void ModuleStatusReceived(const TPacket &packet) override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

protected:
    TIntensityBytes IntensityBytes() const override;
    void DecodeIntensities(const TModuleMemory &memory) override;

private:
    std::uint8_t m_ledConnectionType = 0;
    std::uint8_t m_feedbackIntensity = 64;
    std::uint8_t m_backlightIntensity = 1;
    std::unique_ptr<TOpenCollectors> m_outputs;
};
