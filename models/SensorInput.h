#pragma once

// The generic sensor and input module XSI1: two motion inputs, two door
// bells, two door contacts and two virtual buttons, with programs (two alarm
// clocks, the solar calendar, 21 program steps) and a clock.
//
// Memory (512 bytes):
//   0, 16     captions of virtual buttons 1 and 2 (16)
//   32, 33    reaction times of virtual buttons 1 and 2
//   34 + 4i   motion channel i+1: ReactionTime, -, Timeout, flags
//   42        written 0; 44, 48 alarm clocks; 52 solar calendar (narrow layout)
//   171       terminator; 174 layer (low byte first); 176 module caption (64)
//   245-255   write-protected
//   256       5-byte action table (25 actions); 384 program steps (21 x 6)
//
// Status 0xED from the module: [0xED, on bits, locked bits, motion
// steps-off bits, program byte (with the alarm clocks' Global bits),
// steps-off bits of the other channels | test mode (bit 7)]. Bit 7 of data
// 5 is both the test mode and the second virtual button's steps-off bit.

#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/ProgramCollection.h"
#include "models/ModelRegistry.h"
#include "models/MotionDetector.h"
#include "models/TypedSubChannels.h"

#include <cstdint>
#include <memory>

// A bell, door or virtual input of the XSI1.
class TXSIGenericChannel : public TChannel,
                           public IButtonStatus,
                           public ISimulatableInput,
                           public IChannelProgramSteps,
                           public ILockable
{
public:
    // A reaction time that disables the input.
    static constexpr std::uint8_t DisabledReactionTime = 255;

    TXSIGenericChannel(TChannels *owner, std::uint8_t id);

    TPushButtonStatus GetStatus() const { return m_status; }
    std::uint8_t ReactionTime = 0;
    bool GetLocked() const override { return m_locked; }
    void SetLocked(bool value) { m_locked = value; }
    bool GetProgramStepsEnabled() const override { return m_programStepsEnabled; }
    void SetProgramStepsEnabled(bool value) { m_programStepsEnabled = value; }
    bool SupportsProgramSteps() const override { return true; }
    TPushButtonStatus GetButtonStatus() const override { return m_status; }

    // The base rule, or the reaction time disables the input.
    bool GetDisabled() const override;
    bool IsActive() const override { return m_status != bsReleased; }
    // From the channel's address: 0x00 (pressed from data 1, released from
    // data 2, long pressed from data 3, the last that applies wins) and 0xED
    // (on from data 1, locked from data 2, steps off from data 5); both
    // notify. A frame without data 1 changes nothing; others are ignored.
    void HandlePacket(const TPacket &packet) override;
    // Inherited; reaction time 0, unlocked, program steps enabled.
    void Reset() override;

private:
    TPushButtonStatus m_status = bsReleased;
    bool m_locked = false;
    bool m_programStepsEnabled = true;
};

class TXSIGenericChannels : public TTypedSubChannels<TXSIGenericChannel>
{
public:
    using TTypedSubChannels::TTypedSubChannels;
};

// The motion input of the XSI1: its 0xED reads the lock from data 2 and the
// program steps from data 3.
class TXSIPirChannel : public TPirChannel
{
public:
    TXSIPirChannel(TChannels *owner, std::uint8_t id) : TPirChannel(owner, 1, id) {}

    void HandleButtonStatusV2(const TPacket &packet) override;
};

class TXSI1 : public TModule, public ITestMode, public ITime, public IPrograms
{
public:
    static constexpr int ImageSize = 512;
    static constexpr int ProgramStepCount = 21;
    static constexpr int ProgramStatusIndex = 4;
    static constexpr TBuildLayout BuildLayouts[] = {{0, "512 bytes"}};

    TXSI1();
    ~TXSI1() override;

    TPirChannels &PirChannels() const { return *m_pirChannels; }
    TXSIGenericChannels &BellChannels() const { return *m_bellChannels; }
    TXSIGenericChannels &DoorChannels() const { return *m_doorChannels; }
    TXSIGenericChannels &VirtualChannels() const { return *m_virtualChannels; }
    // The bells and the doors together.
    TXSIGenericChannels &BellAndDoorChannels() const { return *m_bellAndDoorChannels; }
    // Kept with the module; not in its memory.
    std::uint8_t DoorBellReactionTime = 0;

    bool GetTestMode() const override { return m_testMode; }
    TTimeCollection &GetTime() override { return m_time; }
    TProgramCollection &GetPrograms() override { return m_programs; }
    int GetProgramStatusIndex() const override { return ProgramStatusIndex; }

    int GetMemorySize() const override { return ImageSize; }
    int GetMaxActions() const override { return 25; }
    // Write-protects 245-255.
    void BuildChanged() override;
    // Serial number from data 2-3, build from data 5-6.
    void ModuleTypeReceived(const TPacket &packet) override;
    // 0xED: the program byte in full (data 4) and the test mode (data 5 bit 7).
    void ModuleStatusReceived(const TPacket &packet) override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

private:
    bool m_testMode = false;
    TProgramCollection m_programs{ProgramStepCount};
    TTimeCollection m_time{true};
    std::unique_ptr<TPirChannels> m_pirChannels;
    std::unique_ptr<TXSIGenericChannels> m_bellChannels;
    std::unique_ptr<TXSIGenericChannels> m_doorChannels;
    std::unique_ptr<TXSIGenericChannels> m_virtualChannels;
    std::unique_ptr<TXSIGenericChannels> m_bellAndDoorChannels;
};
