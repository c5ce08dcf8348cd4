/*
 * Follows the state of one alert output from the module's bus frames. HandlePacket reads the
 * output's own bit in the status bytes through IdBitAt, stores what it finds and notifies through
 * Changed(). A byte the frame does not reach leaves the matching field as it was.
 */
#include "models/MeteoAlarmOutput.h"

#include "bus/BusCommands.h"
#include "bus/Packet.h"
#include "models/FrameData.h"

TMeteoAlarmOutput::TMeteoAlarmOutput(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chAlarmOutput)
{
    SetActionType({atSubject, atInitiator});
}

void TMeteoAlarmOutput::SetStatus(TPushButtonStatus value)
{
    if (value == m_status)
        return;
    m_status = value;
    Changed();
}

std::optional<bool> TMeteoAlarmOutput::IdBitAt(const TPacket &packet, int index) const
{
    const auto value = DataByte(packet, index);
    if (!value)
        return std::nullopt;
    return (*value & GetId()) == GetId();
}

void TMeteoAlarmOutput::HandlePacket(const TPacket &packet)
{
    if (packet.GetAddress() != GetAddress() || !packet.HasCommand())
        return;
    switch (packet.GetCommand()) {
    case CmdButtonStatus:
        // The first match wins: pressed, then released, then long-pressed. With none of the three
        // bits set the status stays, yet Changed() still runs.
        if (IdBitAt(packet, 1).value_or(false))
            m_status = bsPressed;
        else if (IdBitAt(packet, 2).value_or(false))
            m_status = bsReleased;
        else if (IdBitAt(packet, 3).value_or(false))
            m_status = bsLongPressed;
        Changed();
        break;
    case CmdInputSwitchStatus:
        if (const auto on = IdBitAt(packet, 1))
            m_status = *on ? bsPressed : bsReleased;
        if (const auto locked = IdBitAt(packet, 2); locked && !GetOptions().Contains(coLocal))
            m_locked = *locked;
        if (const auto programsOff = IdBitAt(packet, 3))
            m_programsEnabled = !*programsOff;
        Changed();
        break;
    default:
        break;
    }
}
