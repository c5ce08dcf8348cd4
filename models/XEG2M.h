#pragma once

// The edge-lit panel with motion and light sensor, XEG2M: one touch key, a
// virtual button, six motion channels with a light (0) and a dark (1) set,
// the thermostat and the open collector of every edge-lit panel.
//
// Channels: hub; key (Id 1); virtual button (Id 2); motion M0-M5 (Id 0x04
// to 0x80, channel numbers 3-8); thermostat (Id 9, slot 1) and its outputs;
// open collector (Id 18).
//
// Memory (1724 bytes, every build):
//   0-27 touch parameters; 28 button records (2 x 20); 68 long-press delay,
//   69 dual-mode time, 70 bit 0 key beep
//   72, 74   M0, M1 light Value (low byte first); 76, 80, 84 M0-M2 light block
//   88, 90   M3 dark Value, 0.98 x that (read into the light Value)
//   92, 96   M3 dark, light block; 100-111 the same for M4
//   112, 113 M5 light Timeout, Mode; 114-115 zero
//   (a block is [ReactionTime, Mode, Timeout, flags])
//   116 colour timer; 120 palette; 760 extra edge colours; 764 ambient;
//   768, 772, 776 continuous, slow, fast feedback; 780-782 zero
//   783 program flags; 784, 788 alarm clocks; 792 solar calendar
//   848 thermostat block; 900 open-collector caption (16)
//   916 action table (68 x 5); 1256 program steps (66 x 6)
//   1652-1653 zero; 1654 layer (low byte first); 1656 module caption (64)
//
// Frames: [0xAA, 0x00] asks for the light level, the module answers
// [0xA9, high, low]. Status 0xED: test mode data 2 bit 7, edge lighting
// inhibited data 3 bit 3, auto-send interval data 7.

#include "models/EdgeLit.h"
#include "models/MotionDetector.h"

class TXEG2M final : public TEdgeLit, public IAutoSendInterval, public ITestMode, public ILightReading
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {{0, "1724 bytes"}};
    static constexpr int ImageSize = 1724;
    static constexpr int ButtonCount = 2;
    static constexpr int MotionCount = 6;
    static constexpr int ProgramStepCount = 66;

    TXEG2M();
    ~TXEG2M() override;

    TPirChannels &PirChannels() const { return *m_pirChannels; }
    // The parameter sets of motion channel Index (0-5); raises an Exception
    // for any other index.
    TPirParams &GetPirParams(int index) const;

    TColorEdgeOption ExtraEdgeColors;
    TColorEdgeOption FeedbackContinuous;
    TColorEdgeOption FeedbackSlowBlinking;
    TColorEdgeOption FeedbackFastBlinking;
    std::uint8_t AutoSendInterval = 1;
    bool TestMode = false;
    std::uint16_t LightLevel = 0;
    // LightLevel holds a report of the module (a raw-data frame came in).
    bool LightLevelRead = false;

    // [0xAA, 0x00] to the main address.
    void RequestLightLevel();

    // Capabilities
    int GetAutoSendFlags() const override { return 0x0102; }
    int GetAutoSendInterval() const override { return AutoSendInterval; }
    void SetAutoSendInterval(int value) override { AutoSendInterval = static_cast<std::uint8_t>(value); }
    int GetAutoSendParameter(int) const override { return 1; }
    void SetAutoSendParameter(int, int) override {}
    bool GetTestMode() const override { return TestMode; }
    int GetLightValue() const override { return LightLevel; }
    bool HasLightValue() const override { return LightLevelRead; }

    // 0xA9 from the main address sets LightLevel; the rest as on every panel.
    void HandlePacket(const TPacket &packet) override;
    void ModuleStatusReceived(const TPacket &packet) override;
    int GetMemorySize() const override { return ImageSize; }
    void ResetToDefaults() override;
    int GetMaxActions() const override { return 68; }
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

protected:
    const TTouchPresetBytes &TouchPresets() const override { return OneKeyTouchPresets; }

private:
    std::unique_ptr<TPirChannels> m_pirChannels;
    std::unique_ptr<TSubChannels> m_thermostatSteps;
    std::unique_ptr<TOpenCollectors> m_outputSteps;
};
