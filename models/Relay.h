#pragma once

// The relay channel of the relay modules and the external input of the
// relay module that has one. A relay follows the relay status frames
// (0xFB) of its module; setting its status sends the switch command and
// waits for the module to report the new state.

#include "core/Channel.h"
#include "core/ModuleInterfaces.h"

#include <cstdint>

class TRelay : public TChannel,
               public IChannelState,
               public IInvertible,
               public IForceable,
               public IInhibitable,
               public ISimulatableRelay
{
public:
    TRelay(TChannels *owner, std::uint8_t id);

    TChannelState GetState() const { return m_state; }
    TRelayStatus GetStatus() const { return m_status; }
    // rsOn and rsOff send the switch command, rsTimer nothing. Status itself
    // follows the next relay status frame.
    void SetStatus(TRelayStatus value);
    // One frame to the relay's address at high priority: 0x02 (on) or 0x01
    // (off) with the relay's Id.
    void SendSwitch(bool on);

    TChannelState GetChannelState() const override { return m_state; }
    // The contact is normally closed.
    bool GetInverted() const override { return m_inverted; }
    void SetInverted(bool value) override { m_inverted = value; }
    bool GetInvertible() const override { return m_invertible; }
    void SetInvertible(bool value) override { m_invertible = value; }
    bool GetForced() const override { return m_state == csForcedOn; }
    bool GetInhibited() const override { return m_state == csInhibited; }

    // 0xFB relay status; anything else goes to the base.
    void HandlePacket(const TPacket &packet) override;
    bool IsActive() const override { return m_status != rsOff; }
    void Reset() override;

private:
    void RelayStatusReceived(const TPacket &packet);
    // The module reports state and status in separate bit pairs.
    bool UsesSecondStatusFormat() const;

    TChannelState m_state = csNormal;
    TRelayStatus m_status = rsOff;
    bool m_inverted = false;
    bool m_invertible = true;
};

// The external input of XRL1D: a push-button input on Id 0x20.
class TXRL1DInput : public TChannel, public ISimulatableInput, public IButtonStatus, public IResponseTime
{
public:
    static constexpr std::uint8_t InputId = 0x20;

    TXRL1DInput(TChannels *owner);

    TPushButtonStatus GetStatus() const { return m_status; }
    TPushButtonStatus GetButtonStatus() const override { return m_status; }
    // Level 0 to 4.
    std::uint8_t GetResponseTime() const override { return m_responseTime; }
    void SetResponseTime(std::uint8_t level) override { m_responseTime = level; }

    // 0x00 button status; anything else goes to the base.
    void HandlePacket(const TPacket &packet) override;
    bool IsActive() const override { return m_status != bsReleased; }
    void Reset() override;

private:
    void SetStatus(TPushButtonStatus value);

    TPushButtonStatus m_status = bsReleased;
    std::uint8_t m_responseTime = 0;
};

// Typed view over a module's relays.
class TRelays : public TSubChannels
{
public:
    using TSubChannels::TSubChannels;
    // Raises an Exception when the channel there is no relay.
    TRelay *GetItem(int index) const;
};
