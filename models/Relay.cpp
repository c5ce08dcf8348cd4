/*
 * Switches bus relays and tracks their reported state, and does the same tracking for one
 * push-button input. Setting a relay's status only sends a command; the stored status and state
 * change later, when a matching status frame reaches HandlePacket. The input has no such round
 * trip: its handler decodes the frame and stores the result through SetStatus. Frames with other
 * commands go to the base channel class.
 */
#include "models/Relay.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "core/Frame.h"
#include "core/Module.h"

#include <QCoreApplication>

namespace {

// Relay modules whose 0xFB frame carries state and status as bit pairs.
constexpr TModuleTypes SecondStatusFormatTypes{XRL4B, XRL4C, XRL1B, XRL1C, XRL1D};

// Indexed by the low two bits of the frame's state byte, so the order is part of the protocol: 2
// gives csForcedOn.
constexpr TChannelState States[] = {csNormal, csInhibited, csForcedOn, csDisabled};

} // namespace

// TRelay

TRelay::TRelay(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chRelay)
{
    SetActionType({atSubject, atInitiator});
}

void TRelay::SetStatus(TRelayStatus value)
{
    // Other values, such as rsTimer, send nothing.
    if (value == rsOn || value == rsOff)
        SendSwitch(value == rsOn);
}

void TRelay::SendSwitch(bool on)
{
    TPacket packet;
    packet.SetPriority(ppHigh);
    packet.SetAddress(GetAddress());
    packet.SetDataSize(2);
    packet.SetCommand(on ? CmdSwitchRelayOn : CmdSwitchRelayOff);
    packet.SetData(1, GetId());
    SendPacket(packet);
}

bool TRelay::UsesSecondStatusFormat() const
{
    const TModule *module = GetParent();
    // Without a parent module the plain format is assumed.
    return module && SecondStatusFormatTypes.Contains(module->GetTypeId());
}

void TRelay::HandlePacket(const TPacket &packet)
{
    if (packet.HasCommand() && packet.GetCommand() == CmdRelayStatus)
        RelayStatusReceived(packet);
    else
        TChannel::HandlePacket(packet);
}

void TRelay::RelayStatusReceived(const TPacket &packet)
{
    // Id, state, status: a shorter frame changes nothing.
    if (!HasData(packet, 4) || packet.GetData(1) != GetId())
        return;
    const std::uint8_t stateByte = packet.GetData(2);
    const std::uint8_t statusByte = packet.GetData(3);
    if (UsesSecondStatusFormat()) {
        // The mask keeps the index inside the four-entry table whatever the upper bits hold: 0x07
        // gives 3, csDisabled.
        m_state = States[stateByte & 3];
        switch (statusByte & 3) {
        case 0:
            m_status = rsOff;
            break;
        case 1:
            m_status = rsOn;
            break;
        case 3:
            m_status = rsTimer;
            break;
        default: // 2 keeps the status
            break;
        }
    } else {
        // Any bit of the low nibble means on: 0x04 is on, 0x10 is off. This format's state byte is
        // not used.
        m_status = (statusByte & 0x0F) != 0 ? rsOn : rsOff;
        m_state = csNormal;
    }
    Changed();
}

void TRelay::Reset()
{
    TChannel::Reset();
    m_inverted = false;
}

// TXRL1DInput

TXRL1DInput::TXRL1DInput(TChannels *owner) : TChannel(owner, InputId, chPushButton)
{
    SetActionType({atInitiator});
    InitCaption(QCoreApplication::translate("TXRL1DInput", "Entrée externe"));
}

void TXRL1DInput::SetStatus(TPushButtonStatus value)
{
    if (value == m_status)
        return;
    m_status = value;
    Changed();
}

void TXRL1DInput::HandlePacket(const TPacket &packet)
{
    if (!packet.HasCommand() || packet.GetCommand() != CmdButtonStatus) {
        TChannel::HandlePacket(packet);
        return;
    }
    // Pressed, long pressed, released: a later match overrides an earlier one.
    if (!HasData(packet, 4))
        return;
    const std::uint8_t id = GetId();
    // Starting from the current status makes a frame without this input's bit a no-op, as
    // SetStatus returns early on an equal value.
    TPushButtonStatus status = m_status;
    if (packet.GetData(1) & id)
        status = bsPressed;
    if (packet.GetData(3) & id)
        status = bsLongPressed;
    if (packet.GetData(2) & id)
        status = bsReleased;
    SetStatus(status);
}

void TXRL1DInput::Reset()
{
    TChannel::Reset();
    InitCaption(QCoreApplication::translate("TXRL1DInput", "Entrée externe"));
}

// TRelays

TRelay *TRelays::GetItem(int index) const
{
    // The cast gives null for a null item as well as for another channel type, so callers never
    // receive null.
    auto *relay = dynamic_cast<TRelay *>(TSubChannels::GetItem(index));
    if (!relay)
        throw Exception(QStringLiteral("Channel %1 of the view is not a relay").arg(index));
    return relay;
}
