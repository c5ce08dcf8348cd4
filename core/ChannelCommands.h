#pragma once

// Live control: frames that operate a selection of channels, or a whole
// module, directly. Channels of one module on one bus address share one
// frame whose channel byte is the OR of their masks; the module types that
// address channels by number get one frame per channel. Every frame goes
// out through its module's SendPacket, so nothing is sent while the bus is
// not connected.

#include "core/Channel.h"
#include "core/Enums.h"

#include <cstdint>
#include <memory>
#include <vector>

class TColorPalette;
class TModule;
class TPacket;

// The channels of one selection that belong to one module and live on one
// bus address, in selection order.
class TGroupPerAddressCollection
{
public:
    TGroupPerAddressCollection(TModule *module, std::uint8_t address) : Module(module), Address(address) {}

    // The OR of the channels' Id masks.
    std::uint8_t GetMask() const;

    TModule *const Module;
    const std::uint8_t Address;
    TChannelArray Channels;
};

// The groups of a selection in the order their first channel was selected.
class TAddressGroup
{
public:
    TGroupPerAddressCollection *FindGroup(const TModule *module, std::uint8_t address) const;
    TGroupPerAddressCollection *Add(TModule *module, std::uint8_t address);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises an Exception for an index outside the list.
    TGroupPerAddressCollection *GetItem(int index) const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<TGroupPerAddressCollection>> m_items;
};

// What a frame does to the channels it names; decides whether a module type
// that addresses channels by number gets one frame per channel.
enum TAddressGroupKind : int {
    agkLock = 1,
    agkRelay = 3,
    agkChannelProgram = 9,
};

std::unique_ptr<TAddressGroup> BuildAddressGroups(const TChannelArray &channels);

// The module type addresses its channels by number for frames of this kind.
bool AddressesChannelsByNumber(TModuleType type, int kind);

// Data byte DataIndex := the group mask and one frame, or, for a type that
// addresses channels by number, each channel's InternalId and one frame per
// channel. The frame's address is left as the caller set it.
void SendToAddressGroup(TPacket &packet, int dataIndex, const TGroupPerAddressCollection &group, int kind);

// The module belongs to one of the blind families (first or second
// generation), which lock with 0x1A / 0x1B instead of 0x12 / 0x13.
bool IsBlindModule(const TModule &module);

// Builders on a channel selection.
void SendLockChannels(const TChannelArray &channels, bool lock);
void SendSwitchRelay(const TChannelArray &channels, bool on);
void SendButtonStatus(const TChannelArray &channels, TPushButtonStatus status);
void SendDimValue(const TChannelArray &channels, int value, int time);
void SendSwitchBlind(const TChannelArray &channels, TBlindStatus direction);
void SendBlindPosition(const TChannelArray &channels, int position);
void SendChannelSelectProgram(const TChannelArray &channels, int mode);
void SendInhibit(const TChannelArray &channels, bool active);
void SendForcedOff(const TChannelArray &channels, bool active);
void SendForcedOn(const TChannelArray &channels, bool active);
void SendForcedUp(const TChannelArray &channels, bool active);
void SendForcedDown(const TChannelArray &channels, bool active);
void SendInhibitPresetUp(const TChannelArray &channels);
void SendInhibitPresetDown(const TChannelArray &channels);
void SendEnableChannelProgram(const TChannelArray &channels, bool enable);
// No frame of its own: sets the mode of each channel in turn through its
// sensor-mode capability, which sends it. A channel without it raises
// "Module does not support sensor mode"; the channels before it were sent.
void SendChannelSensorMode(const TChannelArray &channels, TSensorMode mode);

// Builders on one module (one frame to its main address).
void SendLockModule(TModule &module, bool lock);
void SendEnableProgram(TModule &module, bool enable);
// [0xB5, Value] (Value x 2 for the edge-lit panel with motion detector);
// raises "Module does not support Test Mode" for a module without test mode.
void SendTestMode(TModule &module, int value);
void SendColorPaletteEntry(TModule &module, const TColorPalette &entry, int index);
void SendColorPreview(TModule &module, bool active, bool flag, int colour);
