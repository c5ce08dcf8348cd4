#pragma once

// The edge-lit touch panels: coloured LEDs along the four edges, touch keys,
// a thermostat, one open-collector output, a 32-colour palette
// (models/ColorPalettes.h), ambient edge colours and the touch controller's
// tuning bytes. TEdgeLit holds what they share; TXEG124 is the family with
// one, two or four real keys (XEG1, XEG2, XEG4), eight buttons in all.
//
// Channels of TXEG124: hub; buttons 1-8 (Id 1 shl i, real keys first, the
// others virtual); thermostat (Id 9, slot 1) and its eight outputs; the open
// collector (Id 18). Two address slots: main, and "Thermostat" (type 2).
//
// TXEG124 memory (1796 bytes, every build):
//   0-27    touch parameters          28-187  button records (8 x 20)
//   188     long-press delay (23/46)  189     dual-mode time (28/56/84)
//   190     bit 0 key beep            192-195 colour timer, low byte first
//   196-835 palette                   836     ambient, then 840/844/848 the
//                                             continuous, slow and fast feedback
//   852-854 zero; 855 program flags; 856, 860 alarm clocks; 864 solar calendar
//   920-970 thermostat block (51)     972     open-collector caption (16)
//   988     action table (68 x 5)     1328    program steps (66 x 6)
//   1724-1727 zero                    1728    module caption (64)
//
// Thermostat block (51 bytes, half-degree temperature bytes): caption (16),
// 0, calibration offset, 128 (gain), hysteresis, boost difference, pump on
// and off delays, valve switching time, sleep time (2, low first), 0 0 0,
// heater minimum, 0, heater maximum, heater presets safe..comfort, 0, cooler
// minimum, 0, cooler maximum, cooler presets, the four alarm values, flags
// (bit 0 unjam pump, 1 unjam valve, 2 dependent alarms; the display panel
// adds its own thermostat bits 3-6), alarm modes 1/2 and 3/4.
//
// Status 0xED, data 3: bit 3 edge lighting inhibited, bit 4 thermostat
// program steps off, bit 5 open-collector program steps off, bit 6 open
// collector locked, bit 7 open collector on.

#include "core/Module.h"
#include "core/ModuleFileData.h"
#include "core/ModuleInterfaces.h"
#include "core/OpenCollector.h"
#include "core/ProgramCollection.h"
#include "core/PushButton.h"
#include "models/ColorPalettes.h"
#include "models/ModelRegistry.h"

#include <array>
#include <cstdint>
#include <memory>

class TTemperatureSensorWithOutputs;

// The touch controller's 28 tuning bytes, stored and compared as a whole.
class TAdvancedCapParameters
{
public:
    static constexpr int Size = 28;

    TAdvancedCapParameters() { Bytes.fill(0); }
    explicit TAdvancedCapParameters(const std::array<std::uint8_t, Size> &bytes) : Bytes(bytes) {}

    bool IsEqual(const TAdvancedCapParameters &other) const { return Bytes == other.Bytes; }

    std::array<std::uint8_t, Size> Bytes;
};

// Touch presets: bytes 0 and 1, and bytes 13-20 of the default, minimum
// and maximum presets; the other bytes are common to every edge-lit model.
struct TTouchPresetBytes
{
    std::uint8_t First[2];
    std::uint8_t Default[8];
    std::uint8_t Minimum[8];
    std::uint8_t Maximum[8];
};
// The presets of the one-key panel (XEG1 and the panel with motion detector).
extern const TTouchPresetBytes OneKeyTouchPresets;
// 0 default, 1 minimum, 2 maximum.
std::unique_ptr<TAdvancedCapParameters> MakeTouchPreset(const TTouchPresetBytes &bytes, int which);

class TEdgeLit : public TModule,
                 public ITemperatureSensor,
                 public ITime,
                 public IDualModeLongPressedTime,
                 public IModuleLongPressedDelay,
                 public IPrograms,
                 public IColorPaletteRemarks
{
public:
    static constexpr int ProgramStatusIndex = 6;
    static constexpr int ThermostatBlockSize = 51;
    static constexpr int DefaultColorTimer = 60;

    ~TEdgeLit() override;

    TPushButtons_V2 &PushButtons() const { return *m_pushButtons; }
    TPushButton_V2 *Button(int index) const { return m_pushButtons->GetItem(index); }
    TTemperatureSensorWithOutputs *TemperatureSensor() const { return m_thermostat; }
    TOpenCollector *OpenCollector() const { return m_openCollector; }
    TColorPalettes &ColorPalettes() { return m_palettes; }
    const TColorPalettes &ColorPalettes() const { return m_palettes; }
    TColorEdgeOption AmbientColors;
    bool KeyBeep = true;
    // Seconds.
    std::uint32_t ColorTimer = DefaultColorTimer;
    // Reported by the module; the reset leaves it.
    bool ColorInhibited = false;

    TAdvancedCapParameters &AdvancedCapParameters() const { return *m_capParameters; }
    // Takes ownership; a null pointer is refused.
    void SetAdvancedCapParameters(std::unique_ptr<TAdvancedCapParameters> parameters);
    // New objects the caller owns.
    virtual std::unique_ptr<TAdvancedCapParameters> GetDefaultTouchPreset() const;
    virtual std::unique_ptr<TAdvancedCapParameters> GetMinimumTouchPreset() const;
    virtual std::unique_ptr<TAdvancedCapParameters> GetMaximumTouchPreset() const;

    // Capabilities
    TChannel *GetSensor() override;
    bool HasSensor() const override { return true; }
    TTimeCollection &GetTime() override { return *m_time; }
    std::uint8_t GetDualModeLongPressedTime() const override { return m_longPressedTime; }
    void SetDualModeLongPressedTime(std::uint8_t level) override { m_longPressedTime = level; }
    std::uint8_t GetModuleLongPressedDelay() const override { return m_longPressedDelay; }
    void SetModuleLongPressedDelay(std::uint8_t level) override { m_longPressedDelay = level; }
    TProgramCollection &GetPrograms() override { return *m_programs; }
    int GetProgramStatusIndex() const override { return ProgramStatusIndex; }
    // The palette remarks live in the project file only.
    int GetPaletteCount() const override { return TColorPalettes::Count; }
    QString GetPaletteRemark(int index) const override { return m_palettes.GetItem(index).Remark; }
    void SetPaletteRemark(int index, const QString &remark) override { m_palettes.GetItem(index).SetRemark(remark); }

    // Thermostat frames (0xC6, 0xE6, 0xE8, 0xE9, 0xEA) from the main address
    // go to the thermostat; everything else to the base.
    void HandlePacket(const TPacket &packet) override;
    // Serial (d2/d3), build (d5/d6), terminator (bit 0 of d7), each only
    // when the answer holds its bytes.
    void ModuleTypeReceived(const TPacket &packet) override;
    // Data 3 (see above), then Changed; a frame without data 3 changes nothing.
    void ModuleStatusReceived(const TPacket &packet) override;
    void ResetToDefaults() override;
    bool SupportsTerminator() const override { return false; }

    // The thermostat block at Address.
    void EncodeEdgeLitThermostat(int address);
    void DecodeEdgeLitThermostat(int address);

protected:
    explicit TEdgeLit(TModuleType type);
    // The thermostat (Id ThermostatId on address slot ThermostatSlot) with
    // its outputs, then the open collector (Id OutputId, main address),
    // appended to the channel list; the Ids are their channel numbers too.
    void AddThermostatAndOutput(std::uint8_t thermostatId = 9, int thermostatSlot = 1, std::uint8_t outputId = 18);
    // Count buttons (channel i + 1), PerSlot of them on each address slot
    // from the main address on (Id 1 shl (i mod PerSlot)), the first
    // RealKeys of them real keys with feedback, the others virtual, and the
    // PushButtons view over them.
    void AddButtons(int count, int realKeys, int perSlot = 8);
    // The bytes the three touch presets are made of.
    virtual const TTouchPresetBytes &TouchPresets() const = 0;
    // The thermostat bits 3-6 of the flags byte; only the display panel has them.
    virtual std::uint8_t PanelThermostatFlags() const { return 0; }
    virtual void SetPanelThermostatFlags(std::uint8_t) {}
public:
    // Where a model keeps the parts every panel has.
    struct TPanelMap
    {
        int Buttons;
        int KeyBytes;
        int ColorTimer;
        int Palette;
        int ProgramFlags;
        int Alarm1;
        int Alarm2;
        int Calendar;
        int Thermostat;
        int OutputCaption;
        int ActionTable;
        int ProgramSteps;
        int ModuleCaption;
    };

protected:
    // Touch parameters at 0, then those parts; the model adds its own.
    void EncodePanelMemory(const TPanelMap &map);
    void DecodePanelMemory(const TPanelMap &map);
    static constexpr int LocalCaptionSize = 16;
    static constexpr int ModuleCaptionSize = 64;

    std::uint8_t m_longPressedTime = 1;
    std::uint8_t m_longPressedDelay = 0;
    std::unique_ptr<TPushButtons_V2> m_pushButtons;
    std::unique_ptr<TProgramCollection> m_programs;

private:
    std::unique_ptr<TTimeCollection> m_time;
    TColorPalettes m_palettes;
    std::unique_ptr<TAdvancedCapParameters> m_capParameters;
    TTemperatureSensorWithOutputs *m_thermostat = nullptr;
    TOpenCollector *m_openCollector = nullptr;
};

// The panels with one, two or four keys.
class TXEG124 : public TEdgeLit
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {{0, "1796 bytes"}};
    static constexpr int ImageSize = 1796;
    static constexpr int ButtonCount = 8;
    static constexpr int ProgramStepCount = 66;

    TColorEdgeOption FeedbackContinuous;
    TColorEdgeOption FeedbackSlowBlinking;
    TColorEdgeOption FeedbackFastBlinking;
    int GetRealKeyCount() const { return m_realKeys; }

    int GetMemorySize() const override { return ImageSize; }
    void ResetToDefaults() override;
    int GetMaxActions() const override { return 68; }
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

protected:
    explicit TXEG124(TModuleType type);

private:
    int m_realKeys = 1;
    std::unique_ptr<TSubChannels> m_thermostatSteps;
    std::unique_ptr<TOpenCollectors> m_outputSteps;
};

class TXEG1 final : public TXEG124
{
public:
    TXEG1();

protected:
    const TTouchPresetBytes &TouchPresets() const override;
};

class TXEG2 final : public TXEG124
{
public:
    TXEG2();

protected:
    const TTouchPresetBytes &TouchPresets() const override;
};

class TXEG4 final : public TXEG124
{
public:
    TXEG4();

protected:
    const TTouchPresetBytes &TouchPresets() const override;
};

// Installs the palette entry names of the edge-lit panels as the colour
// names of the action texts.
void InstallPaletteColourNames();
