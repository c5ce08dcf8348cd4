#pragma once

// The eight alert outputs of the meteo station. An output is on (pressed)
// while its alarm conditions hold; it reports like a push button (0x00) and
// with its lock and program state in the input switch status (0xED):
//   0x00: [0x00, pressed bits, released bits, long-pressed bits]
//   0xED: [0xED, on bits, locked bits, program-steps-off bits, ...]

#include "core/Channel.h"
#include "core/ModuleInterfaces.h"
#include "models/MeteoAlarmCondition.h"
#include "models/TypedSubChannels.h"

#include <cstdint>

class TMeteoAlarmOutput : public TChannel, public IButtonStatus, public IChannelProgramSteps, public ILockable
{
public:
    TMeteoAlarmOutput(TChannels *owner, std::uint8_t id);

    TPushButtonStatus GetStatus() const { return m_status; }
    // Notifies only on a change.
    void SetStatus(TPushButtonStatus value);
    bool GetLocked() const override { return m_locked; }
    void SetLocked(bool value) { m_locked = value; }
    // The output follows the program steps.
    bool GetProgramsEnabled() const { return m_programsEnabled; }
    void SetProgramsEnabled(bool value) { m_programsEnabled = value; }
    TMeteoAlarmConditions &AlarmConditions() { return m_conditions; }
    const TMeteoAlarmConditions &AlarmConditions() const { return m_conditions; }

    TPushButtonStatus GetButtonStatus() const override { return m_status; }
    bool GetProgramStepsEnabled() const override { return m_programsEnabled; }
    bool SupportsProgramSteps() const override { return true; }

    // 0x00 and 0xED from the output's address; other frames are ignored.
    void HandlePacket(const TPacket &packet) override;
    bool IsActive() const override { return m_status == bsPressed; }

private:
    // The Id bit is set in data byte Index; nothing when the frame is shorter.
    std::optional<bool> IdBitAt(const TPacket &packet, int index) const;

    TPushButtonStatus m_status = bsReleased;
    bool m_locked = false;
    bool m_programsEnabled = true;
    TMeteoAlarmConditions m_conditions{this};
};

class TMeteoAlarmOutputs : public TTypedSubChannels<TMeteoAlarmOutput>
{
public:
    using TTypedSubChannels::TTypedSubChannels;
};
