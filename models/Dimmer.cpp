/*
 * Routes dimmer status frames to the level and state of the dimmer channels and gives typed access
 * to them. HandlePacket picks out the status commands and passes them to the virtual
 * DimmerStatusReceived, where the two classes read different bytes; other packets go to TChannel.
 * Both store the level in the same TDimmer field, so IsActive works for either.
 */
#include "models/Dimmer.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "core/Frame.h"

namespace {

// The qualified call runs the base lookup and not the typed GetItem that calls this helper. A null
// result fails the cast as well, so it raises the same Exception as a channel of another type.
template <typename T>
T *DimmerItem(const TSubChannels &view, int index, const char *what)
{
    auto *typed = dynamic_cast<T *>(view.TSubChannels::GetItem(index));
    if (!typed)
        throw Exception(QStringLiteral("Channel %1 of the view is not a %2").arg(index).arg(QLatin1String(what)));
    return typed;
}

} // namespace

// TDimmer

TDimmer::TDimmer(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chDimmer)
{
    SetActionType({atSubject, atInitiator});
}

void TDimmer::HandlePacket(const TPacket &packet)
{
    if (packet.HasCommand() && packet.GetCommand() == CmdDimmerStatus)
        DimmerStatusReceived(packet);
    else
        TChannel::HandlePacket(packet);
}

void TDimmer::DimmerStatusReceived(const TPacket &packet)
{
    // Id, level, ...: a shorter frame changes nothing.
    if (!HasData(packet, 4))
        return;
    m_level = packet.GetData(2);
    Changed();
}

// TVariableDimmer

TVariableDimmer::TVariableDimmer(TChannels *owner, std::uint8_t id) : TDimmer(owner, id)
{
    // The array has no initializer, so without this the presets would hold indeterminate values.
    m_presets.fill(NoPreset);
}

int TVariableDimmer::GetPreset(int index) const
{
    if (index < 0 || index >= PresetCount)
        throw Exception(QStringLiteral("Preset index out of bounds (%1)").arg(index));
    return m_presets[static_cast<std::size_t>(index)];
}

void TVariableDimmer::SetPreset(int index, int value)
{
    if (index < 0 || index >= PresetCount)
        throw Exception(QStringLiteral("Preset index out of bounds (%1)").arg(index));
    // Only the index is checked; the value is stored as given.
    m_presets[static_cast<std::size_t>(index)] = value;
}

void TVariableDimmer::ClearPresets()
{
    m_presets.fill(NoPreset);
}

void TVariableDimmer::HandlePacket(const TPacket &packet)
{
    if (packet.HasCommand()
        && (packet.GetCommand() == CmdVariableDimmerStatus || packet.GetCommand() == CmdDimmerStatus))
        DimmerStatusReceived(packet);
    else
        TChannel::HandlePacket(packet);
}

void TVariableDimmer::DimmerStatusReceived(const TPacket &packet)
{
    // The length test must come first, since it guards the reads of bytes 1 to 3.
    if (!HasData(packet, 4) || packet.GetData(1) != GetId())
        return;
    SetLevel(packet.GetData(3));
    static constexpr TChannelState states[] = {csNormal, csInhibited, csForcedOn, csDisabled};
    // The limit keeps the index inside the table: 2 selects csForcedOn, while 4 leaves the state
    // alone although the level was already updated.
    if (packet.GetData(2) <= 3)
        m_state = states[packet.GetData(2)];
    Changed();
}

// Views

TDimmer *TDimmers::GetItem(int index) const
{
    return DimmerItem<TDimmer>(*this, index, "dimmer");
}

TVariableDimmer *TVariableDimmers::GetItem(int index) const
{
    return DimmerItem<TVariableDimmer>(*this, index, "variable dimmer");
}
