#pragma once

// The glass touch panels: the common base TGlassPanel and the
// first-generation panels XGL1, XGL2 and XGL4 (one, two and four touch keys;
// the other buttons up to eight are virtual). A glass panel is a
// second-generation push-button module with a built-in thermostat on its
// second bus address (slot 1, "Thermostat") and its own memory map.
//
// Image (1024 bytes); layout A up to build 5128 (0x1408), layout B above:
//   0-159    8 button records of 20 bytes
//   160/161  long-press delay / long-press time bytes
//   162/163  backlight / feedback intensity, raw (never clamped)
//   164      program flags; 165, 169 alarm clocks; 173 solar calendar (narrow)
//   225      thermostat block: A 43 bytes, then 268 preferences (bit 6 key
//            beep); B 45 bytes, then 270 preferences, 271 terminator
//   272-511  48 five-byte actions
//   512      program steps: 85 records up to 5128; 74 in layout B, so that
//            they end at 955 below
//   956/957  B: zero; 958 B: layer (low byte first); 960 B: caption (63, 0xFF-padded)
//
// The thermostat block at A (three layouts; a dash: as the first):
//   A+0  caption (15)   A+16 zone low byte (written; reading sets 0)
//   A+17 flags          A+18 calibration offset  A+19 128 (read as gain)
//   A+20 hysteresis     A+21 boost difference    A+22..24 pump on/off delay, valve time
//   A+25 sleep time (word)   A+27/28 heater range   A+29..32 heater presets safe..comfort
//   A+33/34 cooler range     A+35..38 cooler presets   A+39..42 alarm temperatures
//   second and OLED layouts: A+43/44 alarm pairs (mode bits 0-2, relative bit 3, x2)
// Flags bit by bit (first / second / OLED): 0 unjam pump, 1 unjam valve,
// 2 relative alarms / 0 (read) / 0, 3 alarms 1-2 hot / 0 / 0,
// 4 alarms 3-4 hot / short key press / temporary mode, 5 dependent alarms,
// 6 sensor feedback / same / lock buttons, 7 mode selector / same / long-press control.

#include "models/PushButtonsV2.h"

#include <cstdint>

class TModuleMemory;
class TTemperatureSensorWithOutputs;
class TThermostat;

class TGlassPanel : public TXBT_V2, public ITemperatureSensor
{
public:
    static constexpr int LastBuildOfLayoutA = 0x1408;
    // The firmware's own step threshold; layout B already holds 74 steps.
    static constexpr int FirstBuildWith74Steps = 0x1415;
    static constexpr int LayoutASteps = 85;
    static constexpr int LayoutBSteps = 74;
    static constexpr int ThermostatAddress = 225;
    static constexpr int CaptionSize = 63;
    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "layout A"}, {LastBuildOfLayoutA + 1, "layout B"}, {FirstBuildWith74Steps, "layout B, 74-step firmware"}};
    // Hides the push-button modules' table.
    static TBuildLayouts BuildLayoutsOf(TModuleType) { return BuildLayouts; }

    ~TGlassPanel() override;

    TTemperatureSensorWithOutputs &TemperatureSensor() const { return *m_thermostat; }
    int GetKeyCount() const { return m_keyCount; }

    // "Emettre un son lors d'une pression (recommandé)"
    bool KeyBeep = true;
    // "Activer témoin du capteur"
    bool SensorFeedback = false;
    // "Sélecteur de mode température"
    bool ModeSelector = false;
    // First-kind alarms 1-2 and 3-4 trigger when too hot (false: too cold).
    bool Alarm12Hot = true;
    bool Alarm34Hot = true;

    // ITemperatureSensor
    TChannel *GetSensor() override;
    bool HasSensor() const override { return true; }

    // The feedback intensity of a glass panel is fixed at 41.
    int GetMaxBacklightIntensity() const override { return 15; }
    int GetFeedbackIntensityLow() const override { return 41; }
    int GetMaxFeedbackIntensity() const override { return 41; }
    bool SupportsTerminator() const override { return true; }
    int GetMaxActions() const override { return 48; }

    // Nothing is write-protected.
    void BuildChanged() override;
    // 0xC6, 0xE6, 0xE8, 0xE9, 0xEA go to the thermostat channel.
    void HandlePacket(const TPacket &packet) override;
    // The step capacity follows the layout: 85 up to 5128, 74 above; a
    // build of 0 keeps what the collection has.
    void SetBuild(int value) override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;
    // Module status and clock, then the thermostat's status.
    void RequestStatus() override;
    void RequestSensorStatus() override;

protected:
    // Places every glass panel's map shares.
    static constexpr int PreferencesBAddress = 270;
    static constexpr int TerminatorAddress = 271;
    static constexpr int ActionTableAddress = 272;
    static constexpr int ProgramStepsAddress = 512;
    static constexpr int LayerAddress = 958;
    static constexpr int CaptionAddress = 960;
    static constexpr std::uint8_t KeyBeepBit = 0x40;

    TGlassPanel();
    // The family initialiser, run by the most-derived constructor before its
    // ResetToDefaults.
    void InitGlassPanel(TModuleType type, int buttonCount, int keyCount);
    // The buttons, then the thermostat (Id 9) with its outputs.
    void CreateChannels(int buttonCount) override;
    // The thermostat channel on address slot 1, its step type and its outputs.
    void AddThermostatChannel(std::uint8_t id);
    // The button records from 0, then the long-press delay and time bytes,
    // the backlight and the feedback intensity (160-163 with eight buttons,
    // 80-83 with four).
    void EncodeButtonSettings(TModuleMemory &memory);
    void DecodeButtonSettings(const TModuleMemory &memory);
    // Program flags (164), alarm clocks (165, 169) and the narrow solar
    // calendar (173), which every glass panel keeps at the same place but
    // the OLED ones (flags at 644, the rest following the same way).
    void EncodeProgramSettings(TModuleMemory &memory, int flagsAddress = 164);
    void DecodeProgramSettings(const TModuleMemory &memory, int flagsAddress = 164);
    // The layer at 958 and the caption from 960 over Width bytes; reading
    // takes at most CaptionSize characters, Default for a text that begins
    // with a zero byte.
    void EncodeLayerAndCaption(TModuleMemory &memory, int width);
    void DecodeLayerAndCaption(const TModuleMemory &memory, const QString &defaultCaption);

private:
    int m_keyCount = 0;
    TTemperatureSensorWithOutputs *m_thermostat = nullptr;
};

// The first-generation panels. Each has a protected constructor that runs
// the family set-up under another type without the reset, for the
// second-generation panel built on it (whose constructor then resets).
class TXGL1 : public TGlassPanel
{
public:
    TXGL1();

protected:
    explicit TXGL1(TModuleType type);
};

class TXGL2 : public TGlassPanel
{
public:
    TXGL2();
    // The older board: true unless the build is odd and above 4888.
    bool IsOldPcb() const;

protected:
    explicit TXGL2(TModuleType type);
};

class TXGL4 : public TGlassPanel
{
public:
    TXGL4();

protected:
    explicit TXGL4(TModuleType type);
};

// The thermostat block codecs at Address. Temperatures are half-degree
// bytes; the caption is read with an empty default (the channel's default
// caption then) and Zone reads as 0.
void EncodeGlassPanelThermostat(TModuleMemory &memory, const TGlassPanel &panel, int address);
void DecodeGlassPanelThermostat(const TModuleMemory &memory, TGlassPanel &panel, int address);
void EncodeGlassPanelThermostat_V2(TModuleMemory &memory, const TGlassPanel &panel, int address);
void DecodeGlassPanelThermostat_V2(const TModuleMemory &memory, TGlassPanel &panel, int address);
// The OLED layout takes the local-control settings from Thermostat.
void EncodeOledThermostat(TModuleMemory &memory, const TGlassPanel &panel, const TThermostat &thermostat, int address);
void DecodeOledThermostat(const TModuleMemory &memory, TGlassPanel &panel, TThermostat &thermostat, int address);
