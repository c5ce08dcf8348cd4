#pragma once

// XGL4M: the four-key glass panel with a motion and light sensor. Four
// motion channels (light set 0, dark set 1): 1 twilight output, 2 motion
// output, 3 light-dependent motion output, 4 absence output; the
// thermostat (Id 1) on the second address.
//
// Image (1024 bytes, every build):
//   0-79    4 button records        80/81 long-press delay / time bytes
//   82/83   backlight / feedback    84/86 motion 1 dark / light Value (words)
//   88-91   motion 1 dark [ReactionTime, Mode (written only), Timeout, flags]
//   92-95   motion 2 light, the same (Mode written only)
//   96-99   motion 3 light; 100-103 motion 3 dark (Mode read)
//   104     sensitivity             105 one-button control (0xFF true)
//   106     motion 3 dark Value; 108 0.98 x that (written only)
//   110/111 motion 4 light Timeout / Mode   112 light output (0xFF true)
//   164-224 program flags, alarm clocks, solar calendar (as every glass panel)
//   225     thermostat block, second layout   270 bit 6 key beep   271 terminator
//   272-511 48 actions              512-1021 zero, then 74 program steps
//   958     layer                   960-1022 caption (63; 1023 the end marker)
// The module reports 0xED: [0xED, ..., test mode (bit 7) and light value
// bits 9-8 (bits 5-4) in data 2, light value low byte in data 3, ..., the
// light value's auto-send interval in data 7]. The light value is asked
// for with [0xAA, interval].

#include "core/ModuleInterfaces.h"
#include "models/GlassPanel.h"
#include "models/MotionDetector.h"

#include <cstdint>
#include <memory>

class TXGL4M : public TGlassPanel, public IAutoSendInterval, public ITestMode, public ILightReading
{
public:
    static constexpr int MotionCount = 4;
    static constexpr int StepCapacity = 74;
    // One layout; the rows are the builds where the other glass panels change.
    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "1024 bytes"}, {LastBuildOfLayoutA + 1, "1024 bytes (panels: layout B)"},
        {FirstBuildWith74Steps, "1024 bytes (panels: 74-step firmware)"}};
    static TBuildLayouts BuildLayoutsOf(TModuleType) { return BuildLayouts; }

    TXGL4M();
    ~TXGL4M() override;

    TPirChannels &PirChannels() const { return *m_pirChannels; }
    // The parameter sets of motion channel Index (0-3); raises an Exception
    // outside them.
    TPirParams &GetPirParams(int index) const;

    // 0 low, 1 medium, 2 high.
    std::uint8_t Sensitivity = 1;
    // "Fonctionnement bouton unique"
    bool OneButtonControl = false;
    // The twilight output is active on high light ("Actif lors de haute
    // luminosité"); false: on low light.
    bool LightOutput = false;
    std::uint8_t AutoSendInterval = 0;
    std::uint16_t LightValue = 0;
    // LightValue holds a report of the module (a module status came in).
    bool LightValueRead = false;
    bool TestMode = false;

    // [0xAA, AutoSendInterval] to the main address, priority low.
    void SendLightValueRequest();

    int GetAutoSendFlags() const override { return 0x0102; }
    int GetAutoSendInterval() const override { return AutoSendInterval; }
    void SetAutoSendInterval(int value) override { AutoSendInterval = static_cast<std::uint8_t>(value); }
    int GetAutoSendParameter(int) const override { return 1; }
    void SetAutoSendParameter(int, int) override {}
    bool GetTestMode() const override { return TestMode; }
    int GetLightValue() const override { return LightValue; }
    bool HasLightValue() const override { return LightValueRead; }

    // 74 steps at every build other than 0 (layer and caption sit above them).
    void SetBuild(int value) override;
    // 0xE8 notifies; 0xE9 the thermostat's interval from data 7; the rest
    // as every glass panel.
    void HandlePacket(const TPacket &packet) override;
    // The module's decoding, the channels on the source address, then test
    // mode, light value and interval; the module notifies.
    void ModuleStatusReceived(const TPacket &packet) override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

protected:
    // The family set-up under Type without the reset, for the
    // second-generation panel built on this one.
    explicit TXGL4M(TModuleType type);
    void CreateChannels(int buttonCount) override;

private:
    std::unique_ptr<TPirChannels> m_pirChannels;
};
