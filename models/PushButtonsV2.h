#pragma once

// The second-generation push-button modules: a hub and eight
// second-generation buttons on the main address, programs (two alarm clocks,
// the solar calendar, program steps), a clock, an action table in memory,
// backlight and feedback-LED intensities and the long-press settings.
// XBT8B, XBT6 and XBT2 use the base directly; the seven-input module XDI7 and
// the glass panels derive from it.
//
// Image (1024 bytes):
//   0-173   push-button settings block, bit-mask layout (captions at 16·i,
//           response times at 128 + i, flag bytes, button modes at 156)
//   138     backlight intensity (read clamped to 1-255)
//   143     feedback intensity, from build 0x1204 on (read clamped to 1-64)
//   144-146, 249-255 write-protected; 253 main address, 254/255 serial (written only)
//   147     program flags; 148, 152 alarm clocks 1 and 2
//   174     long-pressed time byte; 175 long-pressed delay byte
//   176-227 solar calendar, narrow layout
//   256-511 action table; 512 on: program steps (70, or 74 on XBT8B/XBT6 once
//           a build above 0x1408 was set)
// The members add a tail: XBT8B and XBT6 above build 0x1408 (248 terminator,
// 956/957 zero, 958 layer, 960 caption, an empty caption keeps the current
// one), XBT2 above 0x1438 (248 terminator, 956 layer, 960 caption, an empty
// caption gives the model name).

#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/ProgramCollection.h"
#include "core/PushButton.h"
#include "models/ModelRegistry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class THub;
class TMemoryListener;

class TXBT_V2 : public TModule,
                public IFeedbackIntensity,
                public IBacklightIntensity,
                public IDualModeLongPressedTime,
                public IModuleLongPressedDelay,
                public IPrograms,
                public ITime
{
public:
    static constexpr int ImageSize = 1024;
    static constexpr int FirstBuildWithFeedback = 0x1204;
    static constexpr int ProgramStepCapacity = 70;
    static constexpr int ProgramStatusIndex = 6;

    // Per type: XBT8B and XBT6 (tail above 0x1408), XBT2 (tail above 0x1438),
    // XDI7 (its own block from 0x1324 on); every type gains the feedback byte at 0x1204.
    static TBuildLayouts BuildLayoutsOf(TModuleType type);

    ~TXBT_V2() override;

    THub &Hub() const { return *m_hub; }
    TPushButtons_V2 &PushButtons() const { return *m_pushButtons; }
    TPushButton_V2 *Button(int index) const { return m_pushButtons->GetItem(index); }
    int GetButtonCount() const { return m_pushButtons->GetCount(); }
    // Inputs 1..n that count energy pulses (power settings).
    int GetEnergyInputCount() const { return m_energyInputCount; }

    // IFeedbackIntensity
    std::uint8_t GetFeedbackIntensity() const override { return m_feedbackIntensity; }
    void SetFeedbackIntensity(std::uint8_t value) override { m_feedbackIntensity = value; }
    // Taken as the lower bound 1 when the image is read.
    int GetFeedbackIntensityLow() const override { return 1; }
    int GetMaxFeedbackIntensity() const override { return 64; }
    // IBacklightIntensity
    std::uint8_t GetBacklightIntensity() const override { return m_backlightIntensity; }
    void SetBacklightIntensity(std::uint8_t value) override { m_backlightIntensity = value; }
    int GetMaxBacklightIntensity() const override { return 255; }
    // Long-press levels: time 0-2, delay 0-1.
    std::uint8_t GetDualModeLongPressedTime() const override { return m_longPressedTime; }
    void SetDualModeLongPressedTime(std::uint8_t level) override { m_longPressedTime = level; }
    std::uint8_t GetModuleLongPressedDelay() const override { return m_longPressedDelay; }
    void SetModuleLongPressedDelay(std::uint8_t level) override { m_longPressedDelay = level; }
    // IPrograms: the program state is data byte 6 of 0xED.
    TProgramCollection &GetPrograms() override { return *m_programs; }
    const TProgramCollection &GetPrograms() const { return *m_programs; }
    int GetProgramStatusIndex() const override { return ProgramStatusIndex; }
    TTimeCollection &GetTime() override { return *m_time; }

    // Serial number from data 2/3 and build from data 5/6, each only when
    // the answer holds its bytes.
    void ModuleTypeReceived(const TPacket &packet) override;
    // Write-protects 144-146 and 249-255.
    void BuildChanged() override;
    int GetMemorySize() const override { return ImageSize; }
    // Backlight 1, feedback 64, long-pressed time level 0 (the delay level
    // stays), buttons "Bouton n" and reset, the hub's own actions removed.
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;
    // The status request, then the clock request.
    void RequestStatus() override;

protected:
    TXBT_V2();
    // The family initialiser, run by the most-derived constructor before
    // its ResetToDefaults: the module base with Type, the collections and
    // the channels of ButtonCount buttons.
    void InitXBT_V2(TModuleType type, int buttonCount);
    // The hub at position 0, the buttons at 1..ButtonCount (Id 1 shl i,
    // InternalId the Id, feedback LED) and their program-step type.
    virtual void CreateChannels(int buttonCount);
    void SetEnergyInputCount(int value) { m_energyInputCount = value; }
    // The program-step action list of the buttons' step type (0; a derived
    // constructor may change it before the family initialiser runs).
    void SetButtonActionListType(std::uint8_t value) { m_buttonActionListType = value; }
    // The capacity only grows.
    void RaiseProgramStepCapacity(int capacity);
    // Button Index becomes virtual button Number: caption, response time 4,
    // no feedback LED.
    void MakeVirtual(int index, int number);

private:
    std::uint8_t m_backlightIntensity = 1;
    std::uint8_t m_feedbackIntensity = 64;
    std::uint8_t m_longPressedTime = 0;
    std::uint8_t m_longPressedDelay = 0;
    int m_energyInputCount = 0;
    std::uint8_t m_buttonActionListType = 0;
    std::unique_ptr<TTimeCollection> m_time;
    std::unique_ptr<TProgramCollection> m_programs;
    THub *m_hub = nullptr;
    std::unique_ptr<TPushButtons_V2> m_pushButtons;
};

// The tail block of XBT8B and XBT6 (build above 0x1408) and of XBT2 (above 0x1438).
class TXBT_V2Tail : public TXBT_V2
{
public:
    // The caption takes the tail's 64 characters where the build has the
    // tail, any length below.
    void BuildChanged() override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

protected:
    struct TTail
    {
        int LastBuildWithout;   // the tail is there above this build
        int LayerAddress;       // 16 bits, low byte first
        bool ZeroBeforeLayer;   // 956/957 written 0 (the layer follows at 958)
        bool EmptyCaptionKeeps; // else an empty caption gives the model name
    };
    explicit TXBT_V2Tail(const TTail &tail) : m_tail(tail) {}
    // Number of virtual buttons at the end of the row.
    int m_virtualButtons = 0;

private:
    TTail m_tail;
};

class TXBT8B final : public TXBT_V2Tail
{
public:
    TXBT8B();
    // 74 program steps once a build above 0x1408 is set, and from then on.
    void SetBuild(int value) override;
};

class TXBT6 final : public TXBT_V2Tail
{
public:
    TXBT6();
    void SetBuild(int value) override;
};

class TXBT2 final : public TXBT_V2Tail
{
public:
    TXBT2();
};

// XDI7: buttons 1-4 count energy pulses, button 8 is virtual. Its own bytes:
//   137/138/139/143 written 0/32/0/255; 228 + 5·i pulses of counter i (bits
//   0-5) and, from build 0x1324 on, the factor (bits 6-7); 229-232 + 5·i
//   write-protected; 248 the auto-send interval (protected, never written
//   to the module: a listener takes every value put there into the
//   interval and both images; the encoder keeps the interval there in the
//   working image only). From build 0x1324 on: 936/937 zero, 938 layer, 940 caption
//   (empty keeps), thresholds of counter i at 1004 + 4·i (on) and 1006 + 4·i
//   (off) (written to the module only when its alarm is enabled; a
//   disabled alarm's stay in the image, and four 0xFF read as none),
//   1020 inverted bits,
//   1021 enabled bits, 1022 unit codes (2 bits each), 1023 terminator.
// The build test uses the module's own build.
class TXDI7 final : public TXBT_V2, public IAutoSendInterval
{
public:
    static constexpr int FirstBuildWithCounters = 0x1324;
    static constexpr int IntervalAddress = 248;

    TXDI7();
    ~TXDI7() override;

    int GetAutoSendFlags() const override { return 0x01C0; }
    int GetAutoSendInterval() const override { return m_interval; }
    void SetAutoSendInterval(int value) override { m_interval = value; }
    // 2 for kind 8 (the pulse-counter auto-send), else the interval's address.
    int GetAutoSendParameter(int kind) const override { return kind == 8 ? 2 : IntervalAddress; }
    void SetAutoSendParameter(int, int) override {}

    // As the family, and the counters' write protection; the caption takes
    // 64 characters from the counters' build on, any length below.
    void BuildChanged() override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;
    // Status, clock, then the energy-counter status request.
    void RequestStatus() override;

private:
    // The thresholds of a disabled alarm (1004 + 4·i .. 1007 + 4·i) stay in
    // the image and are never written to the module, which keeps its 0xFF
    // there; an enabled alarm's are written.
    void ProtectDisabledThresholds();

    int m_interval = 0;
    TMemoryListener *m_intervalListener = nullptr;
    // The unit of each counter as the last decode read it (none before one):
    // thresholds are counts in that unit.
    std::array<std::optional<TEnergyCounterUnit>, 4> m_unitsRead;
};

// [0xF5, 0xFF] to a second-generation push-button module; nothing for any other.
void SendClearAllLeds(TModule &module);
// [0xBD, 0x0F, 0x00]: the status of counters 1-4.
void SendEnergyCounterStatusRequest(TModule &module);
// The stored Energy of every button with power settings, through
// SendEnergyCounterValue (in the form of Build, -1: the module's own);
// nothing for a module outside the family.
void SendEnergyCounters(TModule &module, int build = -1);
