#pragma once

// Blind (shutter) channels. TBlind is the first generation's blind: two Id
// bits per blind (0x03, 0x0C) and a direction in its status frame.
// TBlind_V2 is the second generation's: one Id bit, a reported position,
// state and mode, and its own travel timing, with which positions in
// percent are converted to the module's travel scale and back.
//
// Status frame 0xEC, from the module's main address:
//   first generation:  [0xEC, Id, -, direction bits (2 per blind)]
//   second generation: [0xEC, Id, -, direction (0 halt, 1 up, 2 down),
//                       -, position, state code, flags | mode (bits 1-0)]

#include "core/Channel.h"
#include "core/ModuleInterfaces.h"
#include "models/TypedSubChannels.h"

#include <cstdint>

class TBlind : public TChannel, public IBlindStatus, public IBlindOperation
{
public:
    TBlind(TChannels *owner, std::uint8_t id);

    TBlindStatus GetStatus() const { return m_status; }
    void SetStatus(TBlindStatus value) { m_status = value; }
    TBlindStatus GetBlindStatus() const override { return m_status; }

    // 0xEC for this blind's Id: the blind's two bits of data byte 3 (a 3
    // keeps the status); other commands go to the base.
    void HandlePacket(const TPacket &packet) override;
    bool IsActive() const override { return m_status != blHalt; }

private:
    TBlindStatus m_status = blHalt;
};

class TBlind_V2 : public TChannel,
                  public IBlindState,
                  public IBlindPosition,
                  public IBlindStatus,
                  public IForceableBlind,
                  public IInhibitableBlind,
                  public IBlindMode,
                  public IBlindOperation,
                  public ILockable
{
public:
    static constexpr int DefaultTimeout = 23;
    // The travel time assumed for a blind without one (continuous run).
    static constexpr int DefaultRunningSeconds = 23;
    // State codes the module reports.
    static constexpr std::uint8_t StateInhibited = 3;
    static constexpr std::uint8_t StateForced = 5;
    static constexpr std::uint8_t StateLocked = 6;

    TBlind_V2(TChannels *owner, std::uint8_t id);

    TBlindStatus GetStatus() const { return m_status; }
    std::uint8_t GetStateCode() const { return m_stateCode; }
    bool GetLocked() const override { return m_locked; }
    int GetPosition() const { return m_position; }
    // 0 to 3.
    std::uint8_t GetMode() const { return m_mode; }
    void SetMode(std::uint8_t value) { m_mode = value & 3; }
    // Total travel time as an index (index n is n x 1.31072 s).
    int GetTimeout() const { return m_timeout; }
    void SetTimeout(int value) { m_timeout = value; }
    // Seconds of travel at the top (Unwind) and at the bottom (Collapse)
    // that do not change the visible position.
    int GetUnwind() const { return m_unwind; }
    void SetUnwind(int value) { m_unwind = value; }
    int GetCollapse() const { return m_collapse; }
    void SetCollapse(int value) { m_collapse = value; }
    // 0 slats mode off, else the slat rotation time choice + 1.
    std::uint8_t GetSlatsRotateTime() const { return m_slatsRotateTime; }
    void SetSlatsRotateTime(std::uint8_t value) { m_slatsRotateTime = value; }

    // The travel time in whole seconds: Timeout x 1.31072 rounded, or
    // DefaultRunningSeconds for a blind that runs continuously (Timeout 0).
    int GetRunningSeconds() const;
    // A position in percent on the module's travel scale and back, rounded
    // half to even; 0 and 100 are the ends of both scales. The two delays
    // count as their share of the travel time: the visible travel lies
    // between Unwind and 100 - Collapse percent of the module's scale.
    // Results lie in 0 to 100.
    int PositionToModule(int percent) const;
    int PositionFromModule(int value) const;

    // The speed word the module keeps beside the travel time:
    // floor(256 / (Timeout x 0.0131072)), 0 for a travel time of 0.
    std::uint16_t GetSpeedWord() const;

    // Capabilities
    std::uint8_t GetBlindState() const override { return m_stateCode; }
    int GetBlindPosition() const override { return m_position; }
    TBlindStatus GetBlindStatus() const override { return m_status; }
    std::uint8_t GetBlindForced() const override { return m_stateCode == StateForced ? 2 : 1; }
    std::uint8_t GetBlindInhibited() const override { return m_stateCode == StateInhibited ? 2 : 1; }
    std::uint8_t GetBlindMode() const override { return m_mode; }

    // 0xEC for this blind's Id: direction, position, state and mode, each
    // from its byte when the frame carries it; other commands go to the base.
    void HandlePacket(const TPacket &packet) override;
    bool IsActive() const override { return m_status == blUp || m_status == blDown; }
    // Inherited reset, then slats mode off and the default travel timing.
    void Reset() override;

private:
    // Seconds as a percentage of the travel time.
    double DelayPercent(int seconds) const;

    TBlindStatus m_status = blHalt;
    std::uint8_t m_stateCode = 0;
    bool m_locked = false;
    int m_position = 0;
    std::uint8_t m_mode = 0;
    int m_timeout = DefaultTimeout;
    int m_unwind = 0;
    int m_collapse = 0;
    std::uint8_t m_slatsRotateTime = 0;
};

class TBlinds : public TTypedSubChannels<TBlind>
{
public:
    using TTypedSubChannels::TTypedSubChannels;
};

class TBlinds_V2 : public TTypedSubChannels<TBlind_V2>
{
public:
    using TTypedSubChannels::TTypedSubChannels;
};
