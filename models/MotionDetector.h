#pragma once

// Motion channels and the motion detectors XMS1, XMS2 and XMS3 (outdoor).
//
// A motion channel (TPirChannel) switches on and off with the motion and
// light it sees; its parameter sets (core/PirParams.h) say how. Set 0 is the
// "light" (first) set, set 1, where a channel has it, the "dark" set. The
// panels with a motion sensor and the generic input module use it too.
//
// Status frames, from the channel's address:
//   0x00: [0x00, on bits, off bits, ...]
//   0xED: [0xED, on bits, ..., locked bits (data 4), program-steps-off bits (data 5), ...]
//
// Motion detector memory (512 bytes), motion channels by view index M0-M6,
// a block being [ReactionTime, Mode, Timeout, flags]:
//   0, 2      M0, M1 first Value (low byte first)
//   4 + 4i    M0..M5 first block (its Mode written, never read)
//   28, 32    M3, M5 dark block
//   36        sensitivity; 38, 42 M3, M5 dark Value; 40, 44 0.98 x those (written only)
//   46, 47    indoor: absence output's first Timeout and Mode
//   49        program flags; 50, 54 alarm clocks; 58 solar calendar (narrow layout)
//   110-114   temperature: calibration offset, gain, low and high alarm, zone
//   128       outdoor: temperature caption (16)
//   171       terminator; 172-173 zero; 174 layer; 176 module caption (64)
//   256       5-byte action table (25 actions); 384 program steps (21 x 6)
// The module reports with 0xED: [0xED, on bits, light value (2 bytes, high
// first), test mode (bit 7) | locked bits, steps-off bits, program byte,
// auto-send interval].

#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/PirParams.h"
#include "core/ProgramCollection.h"
#include "models/ModelRegistry.h"
#include "models/TypedSubChannels.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class TModuleMemory;
class TTemperatureSensor;

// The flags byte of a parameter set: bit 0 CyclingProtect, bit 1
// ExternalOverride, the other bits 0. Decoding takes bits 0 and 1.
std::uint8_t EncodePirFlags(const TPirParamArray &set);
void DecodePirFlags(TPirParamArray &set, std::uint8_t value);

// Where the parameter sets of a module's motion channels lie in its memory
// (the motion detectors and the panels with a motion sensor share the form).
// A set: motion channel by position, and the dark (second) or light set.
struct TPirSetRef
{
    int Channel;
    bool Dark;
};
// A 16-bit Value, low byte first; a derived one is 0.98 x the set's Value,
// rounded half to even, and written only.
struct TPirValueField
{
    int Address;
    TPirSetRef Set;
    bool Derived;
};
// A block [ReactionTime, Mode, Timeout, flags]; Mode is read only where
// ReadsMode says so, written always.
struct TPirBlockField
{
    int Address;
    TPirSetRef Set;
    bool ReadsMode;
};
using TPirSetLookup = std::function<TPirParamArray &(TPirSetRef)>;
void DecodePirSetFields(const TModuleMemory &memory, std::span<const TPirValueField> values,
                        std::span<const TPirBlockField> blocks, const TPirSetLookup &setOf);
void EncodePirSetFields(TModuleMemory &memory, std::span<const TPirValueField> values,
                        std::span<const TPirBlockField> blocks, const TPirSetLookup &setOf);

class TPirChannel : public TChannel, public ISimulatableInput, public IChannelProgramSteps, public ILockable
{
public:
    // ParamCount parameter sets; caption size 64, caption not editable.
    TPirChannel(TChannels *owner, int paramCount, std::uint8_t id);
    ~TPirChannel() override;

    TPirParams &PirParams() { return *m_pirParams; }
    const TPirParams &PirParams() const { return *m_pirParams; }
    // 1: motion seen, the output is on.
    std::uint8_t GetStatus() const { return m_status; }
    void SetStatus(std::uint8_t value) { m_status = value; }
    bool GetLocked() const override { return m_locked; }
    void SetLocked(bool value) { m_locked = value; }
    bool GetProgramStepsEnabled() const override { return m_programStepsEnabled; }
    void SetProgramStepsEnabled(bool value) { m_programStepsEnabled = value; }
    bool SupportsProgramSteps() const override { return true; }

    // 0x00 (ButtonStatusReceived) and 0xED (HandleButtonStatusV2); other
    // commands are ignored.
    void HandlePacket(const TPacket &packet) override;
    bool IsActive() const override { return m_status == 1; }
    // Inherited; unlocked, program steps enabled, parameter sets reset.
    void Reset() override;
    // The 0xED status from the channel's address: on from data 1, locked
    // from data 4 (never on a local channel), program steps off from data 5;
    // then notifies. A frame without data 1 changes nothing.
    virtual void HandleButtonStatusV2(const TPacket &packet);

protected:
    // 0x00 from the channel's address: on when data 1 holds the Id, else
    // off when data 2 does; notifies in every case.
    void ButtonStatusReceived(const TPacket &packet);
    // The Id bits are all set in data byte Index; nothing when the frame
    // ends before it.
    std::optional<bool> IdBitsAt(const TPacket &packet, int index) const;
    // The frame comes from the channel's address and has data byte 1.
    bool IsOwnStatus(const TPacket &packet) const;

private:
    std::unique_ptr<TPirParams> m_pirParams;
    std::uint8_t m_status = 0;
    bool m_locked = false;
    bool m_programStepsEnabled = true;
};

class TPirChannels : public TTypedSubChannels<TPirChannel>
{
public:
    using TTypedSubChannels::TTypedSubChannels;
};

// The program byte of a 0xED status: bits 1-0 program, bit 2 alarm clock 1
// enabled, bit 4 alarm clock 2 enabled, bit 6 sunrise, bit 7 sunset; with
// WithGlobal also bit 3 and bit 5, the alarm clocks' Global.
void ApplyProgramStatusByte(TProgramCollection &programs, std::uint8_t value, bool withGlobal);

// The motion detectors; TXMS1, TXMS2 and TXMS3 give the type and its factory values.
class TXMS : public TModule,
             public IAutoSendInterval,
             public IPrograms,
             public ITime,
             public ITestMode,
             public ILightReading
{
public:
    static constexpr int ImageSize = 512;
    static constexpr int ProgramStepCount = 21;
    static constexpr int ProgramStatusIndex = 6;
    static constexpr int AbsenceIndex = 6;
    static constexpr TBuildLayout BuildLayouts[] = {{0, "512 bytes"}};

    ~TXMS() override;

    TPirChannels &PirChannels() const { return *m_pirChannels; }
    // Listed on XMS3; owned by the module and not listed on XMS1 and XMS2.
    TTemperatureSensor *TemperatureSensor() const { return m_temperature; }
    // 0 low, 1 medium, 2 high.
    std::uint8_t Sensitivity = 1;
    // Auto-send interval code of the light value.
    std::uint8_t AutoSendInterval = 0;
    // Last light value reported.
    std::uint16_t LightValue = 0;
    // LightValue holds a report of the module (a module status came in).
    bool LightValueRead = false;
    bool TestMode = false;
    bool GetOutdoor() const { return m_outdoor; }
    int GetLightValue() const override { return LightValue; }
    bool HasLightValue() const override { return LightValueRead; }

    // The parameter sets of motion channel Index; raises "Can not get
    // Abscence sensor for XMS3" for index 6 on XMS3, and an Exception for an
    // index outside the view.
    TPirParams &GetPirParams(int index) const;

    // [0xAA, AutoSendInterval] to the main address.
    void SendAutoSendInterval();

    // Capabilities
    int GetAutoSendFlags() const override { return 0x0102; }
    int GetAutoSendInterval() const override { return AutoSendInterval; }
    void SetAutoSendInterval(int value) override { AutoSendInterval = static_cast<std::uint8_t>(value); }
    // 1 for every kind: the interval is the light value's.
    int GetAutoSendParameter(int) const override { return 1; }
    void SetAutoSendParameter(int, int) override {}
    TProgramCollection &GetPrograms() override { return m_programs; }
    int GetProgramStatusIndex() const override { return ProgramStatusIndex; }
    TTimeCollection &GetTime() override { return m_time; }
    bool GetTestMode() const override { return TestMode; }

    int GetMemorySize() const override { return ImageSize; }
    int GetMaxActions() const override { return 25; }
    void BuildChanged() override;
    // Serial number from data 2-3, build from data 5-6.
    void ModuleTypeReceived(const TPacket &packet) override;
    // 0xE8: the temperature channel's auto-send interval from data 6.
    void HandlePacket(const TPacket &packet) override;
    // 0xED: light value, test mode, program byte and interval, then the
    // channels, then the module notifies.
    void ModuleStatusReceived(const TPacket &packet) override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;
    // Inherited, then the clock request.
    void RequestStatus() override;
    // Outdoor only: [0xE5, the temperature channel's interval].
    void RequestSensorStatus() override;

protected:
    // The module base, the collections and the channels of Type (41-43);
    // the most-derived constructor then resets to the defaults.
    explicit TXMS(TModuleType type);

private:
    bool m_outdoor = false;
    TProgramCollection m_programs{ProgramStepCount};
    TTimeCollection m_time{true};
    std::unique_ptr<TPirChannels> m_pirChannels;
    // The unlisted temperature channel of XMS1 and XMS2.
    std::unique_ptr<TTemperatureSensor> m_ownedTemperature;
    TTemperatureSensor *m_temperature = nullptr;
};

class TXMS1 : public TXMS
{
public:
    TXMS1();
};

class TXMS2 : public TXMS
{
public:
    TXMS2();
};

class TXMS3 : public TXMS, public ITemperatureSensor
{
public:
    TXMS3();

    TChannel *GetSensor() override;
    bool HasSensor() const override { return false; }
};
