/*
 * Turns commands for a set of channels, or for a whole module, into packets sent through the
 * modules. Channels are first grouped by module and bus address, so one packet can serve several
 * channels through a mask of their ids; for some module types and command kinds a packet goes out
 * per channel instead, carrying its number. A shared sender takes a command's priority, target
 * address and data bytes and walks the groups. Module commands skip the grouping and use the main
 * address. Setting the sensor mode builds no packet here but calls the channels themselves.
 */
#include "core/ChannelCommands.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "core/ColorPalette.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"

#include <functional>
#include <initializer_list>

// Combines the channel ids bit by bit: ids 0x01 and 0x04 give 0x05. A group without channels gives
// 0.
std::uint8_t TGroupPerAddressCollection::GetMask() const
{
    std::uint8_t mask = 0;
    for (const TChannel *channel : Channels)
        mask |= channel->GetId();
    return mask;
}

// Both module and address must match, because one module can have channels at several addresses
// and each needs its own packet.
TGroupPerAddressCollection *TAddressGroup::FindGroup(const TModule *module, std::uint8_t address) const
{
    for (const auto &group : m_items)
        if (group->Module == module && group->Address == address)
            return group.get();
    return nullptr;
}

// Does not look for an existing group; BuildAddressGroups calls FindGroup first. The returned
// pointer stays valid while further groups are added, since the vector holds pointers to the
// groups and not the groups themselves.
TGroupPerAddressCollection *TAddressGroup::Add(TModule *module, std::uint8_t address)
{
    m_items.push_back(std::make_unique<TGroupPerAddressCollection>(module, address));
    return m_items.back().get();
}

TGroupPerAddressCollection *TAddressGroup::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)].get();
}

// Groups appear in the order in which their first channel stands in the array, and the packets go
// out in that order. An empty array gives an empty collection, not null.
std::unique_ptr<TAddressGroup> BuildAddressGroups(const TChannelArray &channels)
{
    auto groups = std::make_unique<TAddressGroup>();
    for (TChannel *channel : channels) {
        TModule *module = channel->GetParent();
        // A channel outside any module cannot be reached on the bus.
        if (!module)
            continue;
        const std::uint8_t address = channel->GetAddress();
        TGroupPerAddressCollection *group = groups->FindGroup(module, address);
        if (!group)
            group = groups->Add(module, address);
        group->Channels.Add(channel);
    }
    return groups;
}

bool AddressesChannelsByNumber(TModuleType type, int kind)
{
    static constexpr TModuleTypes numbered{
        XLC1,   XGL1,   XGL2,   XGL4,   XGL4D,   XGL4E,   XGL4M, XEG1, XEG2, XEG4,
        XEG4D,  XGL1_2, XGL2_2, XGL4_2, XGL4E_2, XGL4M_2, XKY8,  XDI8, XBT4,
    };
    if (numbered.Contains(type))
        return true;
    // This type depends on the command: it takes numbers for locking and channel programs but the
    // mask for other kinds, such as agkRelay. For the types in the table above, the kind plays no
    // part.
    return type == XAI4 && (kind == agkLock || kind == agkChannelProgram);
}

// Sends with the address and the other data bytes the caller has already set; only the byte at
// dataIndex changes. Three channels on a numbered module mean three packets, on a masked one a
// single packet.
void SendToAddressGroup(TPacket &packet, int dataIndex, const TGroupPerAddressCollection &group, int kind)
{
    if (AddressesChannelsByNumber(group.Module->GetTypeId(), kind)) {
        for (const TChannel *channel : group.Channels) {
            packet.SetData(dataIndex, channel->GetInternalId());
            group.Module->SendPacket(packet);
        }
        return;
    }
    packet.SetData(dataIndex, group.GetMask());
    group.Module->SendPacket(packet);
}

// Decides in LockCommand which pair of commands locks and unlocks the module.
bool IsBlindModule(const TModule &module)
{
    static constexpr TModuleTypes blinds{XSH1, XSH2, XSH1B, XSH1C, XSH2B};
    return blinds.Contains(module.GetTypeId());
}

namespace {

enum class TTarget { GroupAddress, MainAddress };

// One frame per group (or per channel, for Kind): priority, data length and
// the data bytes are set once; per group the address is set, Prepare may
// change the frame, and data byte 1 takes the mask or the channel numbers.
void SendPerGroup(const TChannelArray &channels, TPacketPriority priority, TTarget target,
                  std::initializer_list<std::uint8_t> data, int kind = 0,
                  const std::function<void(TPacket &, const TGroupPerAddressCollection &)> &prepare = {})
{
    const std::unique_ptr<TAddressGroup> groups = BuildAddressGroups(channels);
    if (groups->GetCount() == 0)
        return;
    TPacket packet;
    packet.SetPriority(priority);
    // The length of the list is the data size sent, so trailing bytes in a caller's list count
    // even when they are 0. The list needs at least two bytes, as byte 1 is filled in below.
    packet.SetDataSize(static_cast<std::uint8_t>(data.size()));
    int i = 0;
    for (std::uint8_t b : data)
        packet.SetData(i++, b);
    for (const auto &group : *groups) {
        packet.SetAddress(target == TTarget::MainAddress ? group->Module->GetMainAddress() : group->Address);
        // The same packet serves all groups, so a byte changed here stays changed for the next
        // one: Prepare has to set its value every time. Anything it writes to byte 1 is
        // overwritten below.
        if (prepare)
            prepare(packet, *group);
        // Kind 0 sends the mask whatever the module type; only another kind lets the type choose
        // channel numbers.
        if (kind != 0) {
            SendToAddressGroup(packet, 1, *group, kind);
        } else {
            packet.SetData(1, group->GetMask());
            group->Module->SendPacket(packet);
        }
    }
}

// [Command, M, 0xFF, 0xFF, 0xFF] when active, [Cancel, M] when not.
void SendActivation(const TChannelArray &channels, bool active, std::uint8_t command, std::uint8_t cancel)
{
    if (active)
        SendPerGroup(channels, ppHigh, TTarget::GroupAddress, {command, 0, 0xFF, 0xFF, 0xFF});
    else
        SendPerGroup(channels, ppHigh, TTarget::GroupAddress, {cancel, 0});
}

// Shared by the channel and the module lock, so both choose the same command for a given module.
std::uint8_t LockCommand(const TModule &module, bool lock)
{
    if (IsBlindModule(module))
        return lock ? CmdLockBlind : CmdUnlockBlind;
    return lock ? CmdForcedOff : CmdCancelForcedOff;
}

// Sends the bytes exactly as given, with no mask or channel number filled in, so the caller
// supplies byte 1 itself.
void SendModuleFrame(TModule &module, TPacketPriority priority, std::initializer_list<std::uint8_t> data)
{
    TPacket packet;
    packet.SetPriority(priority);
    packet.SetAddress(module.GetMainAddress());
    packet.SetDataSize(static_cast<std::uint8_t>(data.size()));
    int i = 0;
    for (std::uint8_t b : data)
        packet.SetData(i++, b);
    module.SendPacket(packet);
}

} // namespace

void SendLockChannels(const TChannelArray &channels, bool lock)
{
    // The channels may belong to blind modules and others at once, so the command is chosen again
    // for each group. The command in the lists below only holds the place of byte 0.
    const auto setCommand = [lock](TPacket &packet, const TGroupPerAddressCollection &group) {
        packet.SetData(0, LockCommand(*group.Module, lock));
    };
    if (lock)
        SendPerGroup(channels, ppHigh, TTarget::MainAddress, {CmdForcedOff, 0, 0xFF, 0xFF, 0xFF}, agkLock, setCommand);
    else
        SendPerGroup(channels, ppHigh, TTarget::MainAddress, {CmdCancelForcedOff, 0}, agkLock, setCommand);
}

void SendSwitchRelay(const TChannelArray &channels, bool on)
{
    SendPerGroup(channels, ppHigh, TTarget::MainAddress, {on ? CmdSwitchRelayOn : CmdSwitchRelayOff, 0}, agkRelay);
}

void SendButtonStatus(const TChannelArray &channels, TPushButtonStatus status)
{
    // The mask goes into the byte of the status: pressed, released or long pressed.
    const int index = status == bsPressed ? 1 : status == bsReleased ? 2 : 3;
    const std::unique_ptr<TAddressGroup> groups = BuildAddressGroups(channels);
    if (groups->GetCount() == 0)
        return;
    TPacket packet;
    packet.SetPriority(ppHigh);
    packet.SetDataSize(4);
    packet.SetCommand(CmdButtonStatus);
    for (const auto &group : *groups) {
        // The three status bytes are cleared before one is filled, so the other two go out as 0. A
        // released button with mask 0x05 gives 0, 0x05, 0.
        packet.SetAddress(group->Address);
        packet.SetData(1, 0);
        packet.SetData(2, 0);
        packet.SetData(3, 0);
        packet.SetData(index, group->GetMask());
        group->Module->SendPacket(packet);
    }
}

// The time is split into two bytes, high byte first: 300 is 0x012C and goes out as 0x01, 0x2C.
// Higher bits of either number are dropped, so a value of 256 is sent as 0.
void SendDimValue(const TChannelArray &channels, int value, int time)
{
    SendPerGroup(channels, ppHigh, TTarget::GroupAddress,
                 {CmdSetDimValue, 0, std::uint8_t(value & 0xFF), std::uint8_t((time >> 8) & 0xFF),
                  std::uint8_t(time & 0xFF)});
}

void SendSwitchBlind(const TChannelArray &channels, TBlindStatus direction)
{
    // Halting takes a two-byte frame, while the two movements carry three more bytes, all 0. A
    // direction outside these three sends nothing.
    switch (direction) {
    case blHalt:
        SendPerGroup(channels, ppHigh, TTarget::GroupAddress, {CmdSwitchBlindOff, 0});
        break;
    case blUp:
        SendPerGroup(channels, ppHigh, TTarget::GroupAddress, {CmdBlindUp, 0, 0, 0, 0});
        break;
    case blDown:
        SendPerGroup(channels, ppHigh, TTarget::GroupAddress, {CmdBlindDown, 0, 0, 0, 0});
        break;
    }
}

// Only the low byte of the position is sent, so 256 would go out as 0; the range is not checked
// here.
void SendBlindPosition(const TChannelArray &channels, int position)
{
    SendPerGroup(channels, ppHigh, TTarget::GroupAddress, {CmdSetBlindPosition, 0, std::uint8_t(position & 0xFF)});
}

void SendChannelSelectProgram(const TChannelArray &channels, int mode)
{
    SendPerGroup(channels, ppLow, TTarget::GroupAddress, {CmdSelectProgram, 0, std::uint8_t(mode & 0xFF)});
}

void SendInhibit(const TChannelArray &channels, bool active)
{
    SendActivation(channels, active, CmdInhibit, CmdCancelInhibit);
}

void SendForcedOff(const TChannelArray &channels, bool active)
{
    SendActivation(channels, active, CmdForcedOff, CmdCancelForcedOff);
}

void SendForcedOn(const TChannelArray &channels, bool active)
{
    SendActivation(channels, active, CmdForcedOn, CmdCancelForcedOn);
}

// Up shares its commands with forced off and down with forced on, so a change to either of those
// functions also changes the blinds.
void SendForcedUp(const TChannelArray &channels, bool active)
{
    SendForcedOff(channels, active);
}

void SendForcedDown(const TChannelArray &channels, bool active)
{
    SendForcedOn(channels, active);
}

void SendInhibitPresetUp(const TChannelArray &channels)
{
    SendPerGroup(channels, ppHigh, TTarget::GroupAddress, {CmdInhibitPresetUp, 0, 0xFF, 0xFF, 0xFF});
}

void SendInhibitPresetDown(const TChannelArray &channels)
{
    SendPerGroup(channels, ppHigh, TTarget::GroupAddress, {CmdInhibitPresetDown, 0, 0xFF, 0xFF, 0xFF});
}

// Here the longer frame belongs to disabling, the reverse of SendActivation, where switching on
// carries the extra 0xFF bytes.
void SendEnableChannelProgram(const TChannelArray &channels, bool enable)
{
    if (enable)
        SendPerGroup(channels, ppLow, TTarget::MainAddress, {CmdEnableProgram, 0}, agkChannelProgram);
    else
        SendPerGroup(channels, ppLow, TTarget::MainAddress, {CmdDisableProgram, 0, 0xFF, 0xFF, 0xFF},
                     agkChannelProgram);
}

void SendChannelSensorMode(const TChannelArray &channels, TSensorMode mode)
{
    for (TChannel *channel : channels) {
        auto *sensorMode = dynamic_cast<ISensorMode *>(channel);
        // Raised at the first channel without the interface; the channels before it have already
        // been given the new mode.
        if (!sensorMode)
            throw Exception(QStringLiteral("Module does not support sensor mode"));
        sensorMode->SetSensorMode(mode);
    }
}

// Byte 1 is fixed at 0xFF, where SendLockChannels puts a mask or channel number. The lengths match
// that function: five bytes to lock, two to unlock.
void SendLockModule(TModule &module, bool lock)
{
    const std::uint8_t command = LockCommand(module, lock);
    if (lock)
        SendModuleFrame(module, ppHigh, {command, 0xFF, 0xFF, 0xFF, 0xFF});
    else
        SendModuleFrame(module, ppHigh, {command, 0xFF});
}

// The module form of SendEnableChannelProgram, with the same commands, priority and lengths but
// 0xFF in byte 1.
void SendEnableProgram(TModule &module, bool enable)
{
    if (enable)
        SendModuleFrame(module, ppLow, {CmdEnableProgram, 0xFF});
    else
        SendModuleFrame(module, ppLow, {CmdDisableProgram, 0xFF, 0xFF, 0xFF, 0xFF});
}

void SendTestMode(TModule &module, int value)
{
    if (!dynamic_cast<ITestMode *>(&module))
        throw Exception(QStringLiteral("Module does not support Test Mode"));
    // This type gets the value doubled, which moves its bits up by one: 1 is sent as 2 and 3 as 6.
    // Doubling comes before the cut to one byte, so 128 would be sent as 0.
    const int v = module.GetTypeId() == XEG2M ? value * 2 : value;
    SendModuleFrame(module, ppLow, {CmdRfLearningMode, std::uint8_t(v & 0xFF)});
}

// A brightness of 100 is sent as 0x64, or as 0xE4 for a white entry. The mask keeps a larger
// brightness from setting bit 7 by itself: 200 becomes 72.
void SendColorPaletteEntry(TModule &module, const TColorPalette &entry, int index)
{
    // Brightness has seven bits; bit 7 marks white.
    const std::uint8_t brightness =
        static_cast<std::uint8_t>((entry.Brightness & 0x7F) | (entry.IsWhite() ? 0x80 : 0x00));
    SendModuleFrame(module, ppLow,
                    {CmdSetButtonBacklight, std::uint8_t(index & 0xFF), brightness, entry.Red, entry.Green,
                     entry.Blue});
}

void SendColorPreview(TModule &module, bool active, bool flag, int colour)
{
    const std::uint8_t e = flag ? 0x8F : 0x0F;
    // Bits 5 and 6 are set whenever the preview is active, so colour 3 gives 0x63 and even colour
    // 0 gives a byte other than 0. When inactive the byte is 0 and the colour is ignored.
    const std::uint8_t c = active ? static_cast<std::uint8_t>(0x60 | (colour & 0xFF)) : 0x00;
    // Uses the same command as SendColorPaletteEntry but with four data bytes instead of six.
    SendModuleFrame(module, ppLow, {CmdSetButtonBacklight, e, 0xFF, c});
}
