#pragma once

// What a display panel shows of other modules: remote temperature sensors,
// remote analog sensors (meteo station, analog module) and energy counters
// (the seven-input module), kept as ordered lists of channel references and
// stored in the panel's memory as fixed-size records.
//
// Records (R = 18 bytes, 20 on the edge-lit panel with display, whose
// caption starts at 4 instead of 2):
//   temperature  [owner main address (0xFF ends), channel address or 0xFF
//                 when not Visible, (2 unused), caption 16, 0xFF-padded]
//   analog       [owner main address (0xFF ends), InternalId: 2 rain,
//                 4 illuminance, 8 wind, 9-12 analog inputs 1-4, caption]
//   energy       [channel address (0xFF: no counter), Id, caption 16] always 18
// The OLED glass panels of the second kind add two bytes after the four
// energy records: +72 factor of counter n in bits 2n..2n+1 (0 without
// counter), +73 unit + 1 of counter n in bits 2n..2n+1 (3 without counter).
//
// A panel with these lists registers for the free notification of every
// listed channel; its ChannelFreed and DropReferencesTo overrides call
// DropFreedChannel and DropModuleReferences, which take the entries out.
//
// A record the decoder cannot turn into an entry (its module is not in the
// project, is the panel itself, or has no such channel) is kept as read in
// the list (core/KeptRecords.h) and written back in its place: the module
// shows it, and a list the user edits is written whole with it. The kept
// records take room in the list and count as pages of the panel. Once the
// user lists what a kept record names (its module joined the project), the
// entry takes the record's place: a temperature record names its module (a
// module has one sensor), an analog record its module and the channel's
// InternalId, an energy record the counter channel's address and Id.

#include "core/KeptRecords.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class TChannel;
class TModule;

// One entry of a remote-sensor list.
class TRemoteSensor
{
public:
    TRemoteSensor() = default;
    TRemoteSensor(TChannel *sensor, bool visible) : Sensor(sensor), Visible(visible) {}

    // The temperature channel of the source module, or the analog channel
    // shown (not owned).
    TChannel *Sensor = nullptr;
    // The sensor has its own display page.
    bool Visible = false;
};

// What names the sensor of a record: the module that owns it (remote
// temperature sensors), or that module and the channel's InternalId (remote
// analog sensors).
enum class TRemoteSensorKey
{
    Module,
    ModuleAndChannel
};

// Ordered list of remote sensors of a panel; owns its entries. Add does not
// test MaxCount: the decoders stop at MaxCount records and the encoders
// write at most MaxCount, kept records included.
class TRemoteSensors
{
public:
    TRemoteSensors(TModule *owner, int maxCount, TRemoteSensorKey key);
    ~TRemoteSensors();
    TRemoteSensors(const TRemoteSensors &) = delete;
    TRemoteSensors &operator=(const TRemoteSensors &) = delete;

    TModule *GetOwner() const { return m_owner; }
    int GetMaxCount() const { return m_maxCount; }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises an Exception outside the list.
    TRemoteSensor *GetSensor(int index) const;

    // Appends the entry (nothing when that object is listed already) and has
    // the owner told when its sensor is freed. Returns the entry.
    TRemoteSensor *Add(std::unique_ptr<TRemoteSensor> entry);
    TRemoteSensor *Add(TChannel *sensor, bool visible);
    // At Index (0..Count); the owner is told when its sensor is freed.
    TRemoteSensor *Insert(int index, std::unique_ptr<TRemoteSensor> entry);
    // Takes the entry out without freeing it (nil when not listed); with
    // Insert it moves an entry up or down.
    std::unique_ptr<TRemoteSensor> Extract(TRemoteSensor *entry);
    // Removes and frees the entry; the free notification stays registered.
    void Remove(TRemoteSensor *entry);
    // -1 when absent.
    int IndexOf(const TRemoteSensor *entry) const;
    // Frees every entry and removes the free notification of each sensor
    // that no list of the owner names any more; the kept records go too.
    void Clear();

    // The records read that name nothing the list can hold.
    TKeptRecords &Kept() { return m_kept; }
    const TKeptRecords &Kept() const { return m_kept; }
    // The records the list writes, entries and kept records, at most MaxCount.
    int GetRecordCount() const;
    // How many entries can still be added.
    int GetRoom() const;
    // Whether Sensor can still be added: there is room, or it takes the
    // place of the record kept for it.
    bool HasRoomFor(const TChannel *sensor) const;
    // The key of the record Sensor is written as (empty without its module),
    // and of a record as read (its first bytes).
    TRawMemory KeyOf(const TChannel *sensor) const;
    TRawMemory KeyOfRecord(std::span<const std::uint8_t> record) const;
    // The record (page) entry Index is written as; the entry written as
    // record Slot, -1 for a kept record or past the list.
    int SlotOf(int index) const { return m_kept.SlotOf(index, GetCount()); }
    int EntryAt(int slot) const { return m_kept.EntryAt(slot, GetCount()); }

    bool ContainsSensor(const TChannel *channel) const { return IndexOfSensor(channel) >= 0; }
    TRemoteSensor *FindSensor(const TChannel *channel) const;
    int IndexOfSensor(const TChannel *channel) const;

    // Removes and frees every entry whose sensor is Channel / belongs to
    // Module, without touching the channels; answers whether any went.
    bool DropChannel(const TChannel *channel);
    bool DropModule(const TModule &module);

private:
    void Watch(TRemoteSensor &entry);

    TModule *m_owner;
    int m_maxCount;
    TRemoteSensorKey m_key;
    std::vector<std::unique_ptr<TRemoteSensor>> m_items;
    TKeptRecords m_kept;
};

// Ordered list of energy-counter channels of other modules; owns nothing.
// An entry may be nil (a place without counter).
class TEnergyCounters
{
public:
    TEnergyCounters(TModule *owner, int maxCount);
    TEnergyCounters(const TEnergyCounters &) = delete;
    TEnergyCounters &operator=(const TEnergyCounters &) = delete;

    TModule *GetOwner() const { return m_owner; }
    int GetMaxCount() const { return m_maxCount; }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // The entries that are not nil.
    int GetAssignedCount() const;
    // Raises an Exception outside the list; may be nil.
    TChannel *GetCounter(int index) const;
    int IndexOf(const TChannel *channel) const;

    // Raise "Can not add more energy counters, list full" when the list has
    // no room left for the channel (kept records take room, but for the one
    // the channel takes the place of); else the channel (nil allowed) goes
    // in and the owner is told when it is freed.
    void Add(TChannel *channel);
    void Insert(int index, TChannel *channel);
    // Removes the first entry equal to Channel, then its free notification
    // unless a list of the owner still names it.
    void Remove(TChannel *channel);
    // Empties the list, kept records included; free notifications as Remove.
    void Clear();

    // As in TRemoteSensors.
    TKeptRecords &Kept() { return m_kept; }
    const TKeptRecords &Kept() const { return m_kept; }
    int GetRecordCount() const;
    int GetRoom() const;
    bool HasRoomFor(const TChannel *channel) const;
    // A counter's record key: its address and Id (empty for nil).
    static TRawMemory KeyOf(const TChannel *channel);
    int SlotOf(int index) const { return m_kept.SlotOf(index, GetCount()); }
    int EntryAt(int slot) const { return m_kept.EntryAt(slot, GetCount()); }
    // Record Slot holds a counter: a kept record or an entry that is not nil.
    bool HoldsCounter(int slot) const;

    // Removes every entry equal to Channel / whose channel belongs to
    // Module, without touching the channels; answers whether any went.
    bool DropChannel(const TChannel *channel);
    bool DropModule(const TModule &module);

private:
    void CheckRoom(const TChannel *channel) const;

    TModule *m_owner;
    int m_maxCount;
    std::vector<TChannel *> m_items;
    TKeptRecords m_kept;
};

// The clean-up of a panel's lists (found through IRemoteSensors,
// IRemoteAnalogSensors and IEnergyCounters): every entry that names the
// freed channel, or a channel of the module leaving the project, goes.
void DropFreedChannel(TModule &panel, const TChannel *channel);
void DropModuleReferences(TModule &panel, const TModule &removed);

// Record geometry of Panel: 18 bytes with the caption at 2, or 20 bytes with
// the caption at 4 on the edge-lit panel with display.
int RemoteSensorRecordSize(const TModule &panel);
int RemoteSensorCaptionOffset(const TModule &panel);

// The codecs, on the panel's working image from Address. They raise
// "Module does not support RemoteSensors" (RemoteAnalogSensors,
// EnergyCounters) when the panel lacks the interface. The decoders clear
// the list first, read at most MaxCount records and keep, with a line in
// the engine's log, records that name nothing they can show. The encoders
// write the entries and the kept records in their order, and link the
// list into one field: kept as read while unchanged, else written whole.
void DecodeRemoteSensors(TModule &panel, int address);
void EncodeRemoteSensors(TModule &panel, int address);
void DecodeRemoteAnalogSensors(TModule &panel, int address);
void EncodeRemoteAnalogSensors(TModule &panel, int address);
void DecodeEnergyCounters(TModule &panel, int address);
void EncodeEnergyCounters(TModule &panel, int address);
// The counter references of records RecordSize bytes apart (address, Id
// first), as DecodeEnergyCounters reads them. A record kept as read is its
// RecordSize bytes, followed by what Extra gives for its slot.
void DecodeEnergyCounterRecords(TModule &panel, int address, int recordSize,
                                const std::function<TRawMemory(int slot)> &extra = {});
// The 74-byte block of the OLED glass panels of the second kind; the factor
// and unit bytes are not read.
void DecodeOledEnergyCounters(TModule &panel, int address);
void EncodeOledEnergyCounters(TModule &panel, int address);
