/*
 * Turns the fixed-size records in a panel's memory image into ordered lists of channels belonging
 * to other modules, and writes those lists back. Decoding clears the list, looks each record's
 * address up among the engine's modules, and adds an entry or keeps the raw bytes when nothing
 * suitable is found. Encoding asks the kept records for the merged order, so entries and raw
 * records go out through one sequence of slots. The lists hold plain channel pointers and rely on
 * free notifications to the owning panel. The drop functions at the end of that path must
 * therefore take an entry out before its channel is gone.
 */
#include "models/RemoteSensors.h"

#include "bus/Exception.h"
#include "core/Brindo.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"
#include "core/PowerSettings.h"
#include "models/AnalogChannels.h"
#include "models/MeteoSensor.h"
#include "models/XAI4.h"
#include "models/XWS1.h"

#include <QCoreApplication>
#include <algorithm>
#include <span>
#include <utility>

namespace {

// These enumerators are compared with GetTypeId below to choose the record width, the analog
// lookup and the accepted counter module. Renumbering them stops the build here.
static_assert(XDI7 == 33 && XWS1 == 48 && XAI4 == 49 && XEG4D == 54, "record rules name these type ordinals");

constexpr int RecordSize = 18;
// Each record size is its caption offset plus CaptionLength: 2 + 16 = 18 and 4 + 16 = 20. Change
// them together.
constexpr int WideRecordSize = 20;
constexpr int CaptionOffset = 2;
constexpr int WideCaptionOffset = 4;
constexpr int CaptionLength = 16;
// The value 0xFF has three meanings, depending on the record kind and byte. In byte 0 of a sensor
// record it ends the list, in byte 1 it hides the sensor's page, and in byte 0 of an energy record
// it empties that one slot while later slots are still read.
constexpr std::uint8_t EndOfList = 0xFF;
constexpr std::uint8_t NotVisible = 0xFF;
constexpr std::uint8_t NoCounter = 0xFF;
// The OLED energy block: the factor and unit bytes after the four records.
constexpr int FactorOffset = 72;
// The factor byte sits at 4 * 18 = 72, directly behind the records, so the whole block is
// UnitOffset + 1 = 74 bytes.
constexpr int UnitOffset = 73;

const QString RemoteSensorsTag = QStringLiteral("RemoteSensors");
const QString RemoteAnalogSensorsTag = QStringLiteral("RemoteAnalogSensors");
const QString EnergyCountersTag = QStringLiteral("EnergyCounters");

QString Hex2(int value)
{
    // Pads to two digits, so 10 becomes "0A".
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// The engine log's line for a record that names no channel it can show.
void LogBadReference(TModule &panel, const QString &tag, std::uint8_t id, std::uint8_t address)
{
    panel.LogMessage(tag, QCoreApplication::translate("TModule", "Référence incorrecte au canal [%1] à l'adresse [%2]")
                              .arg(Hex2(id), Hex2(address)));
}

TRemoteSensors &RemoteSensorsOf(TModule &panel)
{
    // A cross-cast: the interface is looked for on the panel's concrete class. The reference is to
    // the panel's own list, so the codecs change it in place.
    if (auto *sensors = dynamic_cast<IRemoteSensors *>(&panel))
        return sensors->GetRemoteSensors();
    throw Exception(QStringLiteral("Module does not support RemoteSensors"));
}

TRemoteSensors &RemoteAnalogSensorsOf(TModule &panel)
{
    if (auto *sensors = dynamic_cast<IRemoteAnalogSensors *>(&panel))
        return sensors->GetRemoteAnalogSensors();
    throw Exception(QStringLiteral("Module does not support RemoteAnalogSensors"));
}

TEnergyCounters &EnergyCountersOf(TModule &panel)
{
    if (auto *counters = dynamic_cast<IEnergyCounters *>(&panel))
        return counters->GetEnergyCounters();
    throw Exception(QStringLiteral("Module does not support EnergyCounters"));
}

// Some list of Panel still names Channel.
bool StillListed(TModule &panel, const TChannel *channel)
{
    // The same channel may stand in several lists of one panel, or more than once in the counter
    // list, so each list is asked before the registration may go.
    if (auto *sensors = dynamic_cast<IRemoteSensors *>(&panel); sensors && sensors->GetRemoteSensors().ContainsSensor(channel))
        return true;
    if (auto *analog = dynamic_cast<IRemoteAnalogSensors *>(&panel);
        analog && analog->GetRemoteAnalogSensors().ContainsSensor(channel))
        return true;
    auto *counters = dynamic_cast<IEnergyCounters *>(&panel);
    return counters && counters->GetEnergyCounters().IndexOf(channel) >= 0;
}

// Ends the free notification of Channel to Panel unless a list still needs it.
void Unwatch(TModule *panel, TChannel *channel)
{
    // The entry must already be out of its list when this runs. Otherwise StillListed finds it
    // there and the registration stays.
    if (panel && channel && !StillListed(*panel, channel))
        channel->RemoveFreeNotification(panel);
}

// The module on Address among the panel's engine's modules; nil without one.
TModule *ModuleOn(const TModule &panel, std::uint8_t address)
{
    // A panel without an engine resolves no address, so its decoders keep the records instead of
    // listing them.
    return panel.GetBrindo() ? panel.GetBrindo()->Modules().FindByAddress(address) : nullptr;
}

// Size bytes from Address lie inside the image.
bool RecordFits(const TModule &panel, int address, int size)
{
    // The end may touch the image size: in an image of 256 bytes, two bytes at 254 fit and two
    // bytes at 255 do not.
    return address >= 0 && address + size <= panel.Memory().GetSize();
}

// The channel an analog record names on Module; nil when it names none.
TChannel *AnalogChannelOf(TModule &module, std::uint8_t internalId)
{
    // The type test comes first because a dynamic_cast to a reference throws std::bad_cast when
    // the type does not match.
    if (module.GetTypeId() == XWS1) {
        auto &meteo = dynamic_cast<TXWS1 &>(module);
        // The casts give the three sensor pointers one common type, which the braced list needs.
        for (TChannel *channel : {static_cast<TChannel *>(meteo.RainSensor()),
                                  static_cast<TChannel *>(meteo.IlluminanceSensor()),
                                  static_cast<TChannel *>(meteo.WindSensor())})
            if (channel && channel->GetInternalId() == internalId)
                return channel;
        return nullptr;
    }
    if (module.GetTypeId() == XAI4) {
        const TAnalogInChannels &inputs = dynamic_cast<TXAI4 &>(module).AnalogInputs();
        for (int i = 0; i < inputs.GetCount(); ++i)
            if (inputs.GetItem(i)->GetInternalId() == internalId)
                return inputs.GetItem(i);
    }
    return nullptr;
}

using TSensorResolver = TChannel *(*)(TModule &panel, TModule &source, const std::uint8_t *record,
                                      const QString &tag);

// Only the address byte matters here: a module has one temperature sensor, so record[1] is not
// used to find it.
TChannel *TemperatureSensorOf(TModule &panel, TModule &source, const std::uint8_t *record, const QString &tag)
{
    // A missing interface and an interface without a sensor end the same way, with the log line
    // and a null result that makes the caller keep the record.
    if (auto *sensor = dynamic_cast<ITemperatureSensor *>(&source))
        if (TChannel *channel = sensor->GetSensor())
            return channel;
    // The record is skipped and the rest of the list still read.
    panel.LogMessage(tag, QStringLiteral("Module does not support ITemperatureSensor (address %1)").arg(Hex2(record[0])));
    return nullptr;
}

TChannel *AnalogSensorOf(TModule &panel, TModule &source, const std::uint8_t *record, const QString &tag)
{
    // Byte 1 of an analog record is the channel's InternalId, compared with the channels of the
    // source module.
    if (TChannel *channel = AnalogChannelOf(source, record[1]))
        return channel;
    LogBadReference(panel, tag, record[1], record[0]);
    return nullptr;
}

// Size bytes of the image from At, fewer where the image ends.
TRawMemory ListRecordBytes(const TModuleMemory &memory, int at, int size)
{
    TRawMemory bytes;
    // A record cut off by the end of the image comes back shorter. The functions that write kept
    // records allow for that.
    for (int k = 0; k < size && at + k < memory.GetSize(); ++k)
        bytes.push_back(memory.GetByteRaw(at + k));
    return bytes;
}

// A list is one field over all its slots (Count records of Size bytes from
// Address): the Width bytes from each Offset of every record. Bytes of a
// record that no encoder writes are left out, so they keep what the module
// holds.
void LinkListRecords(TModuleMemory &memory, int address, int count, int size,
                     std::initializer_list<std::pair<int, int>> parts)
{
    // For a wide list at 100 with parts {0, 2} and {4, 16}, record 1 links 120..121 and 124..139
    // and leaves 122..123 alone. Pairing each part with the list's first byte is what makes the
    // separate ranges one field.
    for (int i = 0; i < count; ++i)
        for (const auto &[offset, width] : parts) {
            const int first = address + i * size + offset;
            memory.LinkField(first, first + width - 1);
            memory.LinkFieldPair(address, first);
        }
}

// Writes a kept record at At when it fits in the image; false when not.
bool PutKeptRecord(TModuleMemory &memory, int at, const TRawMemory &bytes, int size)
{
    // Takes the smaller of the two lengths, so a short record is not read past its end and a
    // longer one is cut to the given size.
    const int width = std::min(static_cast<int>(bytes.size()), size);
    if (at < 0 || at + width > memory.GetSize())
        return false;
    memory.WriteBytes(at, std::span<const std::uint8_t>(bytes.data(), static_cast<size_t>(width)));
    return true;
}

// A kept sensor record at At: its first two bytes and its caption. Of a
// wide record the two bytes between are no part of the list and stay where
// they are, as for a record the list writes.
bool PutKeptSensorRecord(TModuleMemory &memory, int at, const TRawMemory &bytes, int caption)
{
    // Both ends are clamped to the bytes that were kept. With 10 bytes and the caption at 2, the
    // caption part is bytes 2..9; with nothing left it is empty.
    const auto part = [&bytes](int from, int width) {
        const auto size = static_cast<int>(bytes.size());
        return TRawMemory(bytes.begin() + std::min(from, size), bytes.begin() + std::min(from + width, size));
    };
    return PutKeptRecord(memory, at, part(0, 2), 2)
           && PutKeptRecord(memory, at + caption, part(caption, CaptionLength), CaptionLength);
}

void ReadSensorList(TModule &panel, TRemoteSensors &list, int address, TSensorResolver resolve, const QString &tag)
{
    const int size = RemoteSensorRecordSize(panel);
    const TModuleMemory &memory = panel.Memory();
    // Records without a sensor are left out: a packed list. Of a wide
    // record only the sensor and its caption belong to the list; the two
    // bytes between them are the module's own and stay where they are.
    const int caption = RemoteSensorCaptionOffset(panel);
    // Two spans per slot, for all MaxCount slots, are declared before reading starts. The early
    // returns below therefore do not shorten the declared list. The min calls hold the span ends
    // at the last byte of the image.
    std::vector<TLayoutSpan> spans;
    for (int i = 0; i < list.GetMaxCount(); ++i) {
        const int at = address + i * size;
        spans.push_back({at, std::min(at + 1, memory.GetSize() - 1)});
        spans.push_back({at + caption, std::min(at + caption + CaptionLength - 1, memory.GetSize() - 1)});
    }
    memory.DeclareSpans(TLayoutKind::List, spans);
    for (int i = 0; i < list.GetMaxCount(); ++i) {
        const int at = address + i * size;
        // Only the address and second byte have to fit; a caption running past the image does not
        // stop the record from being read.
        if (!RecordFits(panel, at, 2))
            return;
        const std::uint8_t record[2] = {memory.GetByte(at), memory.GetByte(at + 1)};
        // The end marker hides whatever stands in later slots, even if those bytes look like valid
        // records.
        if (record[0] == EndOfList)
            return;
        // Address 0xFF has already been ruled out here, so the lookup sees only bytes meant as a
        // module address.
        TModule *source = ModuleOn(panel, record[0]);
        // An address without a module, or the panel's own, counts as a
        // record: the module holds it and shows it.
        TChannel *channel = source && source != &panel ? resolve(panel, *source, record, tag) : nullptr;
        // The entry count so far is the kept record's position. For a known, an unknown and
        // another known sensor, the unknown one is kept at position 1, between the two entries. In
        // an analog list byte 1 is the InternalId, and the analog encoder does not use Visible.
        if (channel)
            list.Add(channel, record[1] != NotVisible);
        else
            list.Kept().Keep(list.GetCount(), ListRecordBytes(memory, at, size), list.KeyOfRecord(record));
    }
}

void DecodeSensorList(TModule &panel, TRemoteSensors &list, int address, TSensorResolver resolve,
                      const QString &tag)
{
    // Reading appends, so the old entries and kept records must go first or they would be listed
    // again.
    list.Clear();
    ReadSensorList(panel, list, address, resolve, tag);
    list.Kept().Settle();
}

// Writes at most MaxCount records, the kept ones in their places; logs what
// did not fit.
template <typename WriteRecord>
void EncodeSensorList(TModule &panel, TRemoteSensors &list, int address, const QString &tag, WriteRecord write)
{
    const int size = RemoteSensorRecordSize(panel);
    const int caption = RemoteSensorCaptionOffset(panel);
    TModuleMemory &memory = panel.Memory();
    // The link covers all MaxCount slots, not just those written below, so a list that became
    // shorter or longer is still the same field.
    LinkListRecords(memory, address, list.GetMaxCount(), size, {{0, 2}, {caption, CaptionLength}});
    // The order mixes entries and kept records. In each slot, Index counts within the entries or
    // within the kept records, depending on Kept.
    const std::vector<TKeptRecords::TSlot> order = list.Kept().Order(list.GetCount());
    int written = 0;
    for (size_t s = 0; s < order.size(); ++s) {
        const TKeptRecords::TSlot slot = order[s];
        const TRemoteSensor *entry = slot.Kept ? nullptr : list.GetSensor(slot.Index);
        // An entry without a sensor, or whose sensor has no module, has no address to write. It
        // uses up no slot, so the next record moves up and the list stays packed.
        if (entry && (!entry->Sensor || !entry->Sensor->GetParent()))
            continue;
        // Tested only once a further record is due, so a list that exactly fills its slots logs
        // nothing. With MaxCount 4 and six writable records, the loop stops at s = 4 and reports
        // 2.
        if (written == list.GetMaxCount()) {
            panel.LogMessage(tag, QStringLiteral("List full at address %1: %2 entries not written")
                                      .arg(address)
                                      .arg(order.size() - s));
            return;
        }
        // The place follows the number of records written, not s, because skipped entries leave no
        // gap.
        const int at = address + written * size;
        if (!entry) {
            if (!PutKeptSensorRecord(memory, at, list.Kept().GetRecord(slot.Index).Bytes, caption)) {
                panel.LogMessage(tag, QStringLiteral("Kept record at address %1 lies outside the image").arg(at));
                continue;
            }
        } else {
            // Sensor records carry the module's main address; the callback supplies byte 1, which
            // differs between temperature and analog lists. It may use the sensor freely because
            // entries without one were skipped above.
            memory.SetByte(at, entry->Sensor->GetParent()->GetMainAddress());
            memory.SetByte(at + 1, write(*entry));
            memory.WriteString(entry->Sensor->GetCaption(), at + caption, CaptionLength);
        }
        ++written;
    }
}

} // namespace

// TRemoteSensors

TRemoteSensors::TRemoteSensors(TModule *owner, int maxCount, TRemoteSensorKey key)
    : m_owner(owner), m_maxCount(maxCount), m_key(key)
{
    // Lets the kept records count the entries that carry a given key, which is how an entry can
    // take the place of the record kept for it. The callback captures this, so the list must stay
    // at its address; copying is deleted for that reason too.
    m_kept.SetHolds([this](const TRawMemory &key) {
        return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [this, &key](const auto &item) {
            return KeyOf(item->Sensor) == key;
        }));
    });
}

// The owner's destructor removes its notifications from the channels it watches.
TRemoteSensors::~TRemoteSensors() = default;

TRemoteSensor *TRemoteSensors::GetSensor(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("Remote sensor index %1 is outside 0..%2").arg(index).arg(GetCount() - 1));
    return m_items[static_cast<size_t>(index)].get();
}

void TRemoteSensors::Watch(TRemoteSensor &entry)
{
    // Without a sensor or an owner there is nobody to notify, and the entry is listed without a
    // registration.
    if (entry.Sensor && m_owner)
        entry.Sensor->FreeNotification(m_owner);
}

TRemoteSensor *TRemoteSensors::Add(std::unique_ptr<TRemoteSensor> entry)
{
    return Insert(GetCount(), std::move(entry));
}

TRemoteSensor *TRemoteSensors::Add(TChannel *sensor, bool visible)
{
    return Add(std::make_unique<TRemoteSensor>(sensor, visible));
}

TRemoteSensor *TRemoteSensors::Insert(int index, std::unique_ptr<TRemoteSensor> entry)
{
    if (!entry)
        return nullptr;
    // The pointer passed in and m_items would both own the same object. Releasing it prevents a
    // double delete; the entry keeps its present position and index is ignored.
    if (IndexOf(entry.get()) >= 0)
        return entry.release(); // already ours
    // Checked before the registration, so a bad index leaves the list and the channel unchanged.
    // The entry itself is freed with the parameter. Index equal to the count appends.
    if (index < 0 || index > GetCount())
        throw Exception(QStringLiteral("Remote sensor index %1 is outside 0..%2").arg(index).arg(GetCount()));
    Watch(*entry);
    // Taken before the move, which leaves entry empty.
    TRemoteSensor *added = entry.get();
    m_items.insert(m_items.begin() + index, std::move(entry));
    return added;
}

std::unique_ptr<TRemoteSensor> TRemoteSensors::Extract(TRemoteSensor *entry)
{
    const int index = IndexOf(entry);
    if (index < 0)
        return nullptr;
    // The free notification is left in place. When moving an entry, the target index applies to
    // the shortened list: in A, B, C, extracting A and inserting it at 1 gives B, A, C.
    std::unique_ptr<TRemoteSensor> taken = std::move(m_items[static_cast<size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    return taken;
}

void TRemoteSensors::Remove(TRemoteSensor *entry)
{
    // The returned pointer is dropped at once, and that frees the entry.
    Extract(entry);
}

int TRemoteSensors::IndexOf(const TRemoteSensor *entry) const
{
    const auto it = std::find_if(m_items.begin(), m_items.end(), [entry](const auto &item) { return item.get() == entry; });
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void TRemoteSensors::Clear()
{
    m_kept.Clear();
    // The entries move to a local vector first, so that Unwatch sees this list as empty but can
    // still read each entry's sensor. They are freed when the function ends.
    std::vector<std::unique_ptr<TRemoteSensor>> items = std::move(m_items);
    m_items.clear();
    for (const auto &item : items)
        Unwatch(m_owner, item->Sensor);
}

int TRemoteSensors::GetRecordCount() const
{
    return m_kept.RecordCount(GetCount(), m_maxCount);
}

int TRemoteSensors::GetRoom() const
{
    return m_kept.Room(GetCount(), m_maxCount);
}

bool TRemoteSensors::HasRoomFor(const TChannel *sensor) const
{
    // The key is passed along so that a full list still accepts the sensor whose own record is
    // among the kept ones.
    return m_kept.HasRoomFor(GetCount(), m_maxCount, KeyOf(sensor));
}

TRawMemory TRemoteSensors::KeyOf(const TChannel *sensor) const
{
    if (!sensor || !sensor->GetParent())
        return {};
    // The key must have the same bytes as the start of the written record. Analog input 1
    // (InternalId 9) on a module with main address 0x2A gives {0x2A, 0x09}; in a temperature list
    // the key is {0x2A} alone.
    if (m_key == TRemoteSensorKey::Module)
        return {sensor->GetParent()->GetMainAddress()};
    return {sensor->GetParent()->GetMainAddress(), sensor->GetInternalId()};
}

TRawMemory TRemoteSensors::KeyOfRecord(std::span<const std::uint8_t> record) const
{
    const size_t length = m_key == TRemoteSensorKey::Module ? 1 : 2;
    // A record too short for its key yields an empty one, the same value KeyOf gives for a sensor
    // without a module.
    if (record.size() < length)
        return {};
    return TRawMemory(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
}

TRemoteSensor *TRemoteSensors::FindSensor(const TChannel *channel) const
{
    const int index = IndexOfSensor(channel);
    return index < 0 ? nullptr : m_items[static_cast<size_t>(index)].get();
}

int TRemoteSensors::IndexOfSensor(const TChannel *channel) const
{
    // Compares pointers only. A null channel finds the first entry that has no sensor.
    const auto it =
        std::find_if(m_items.begin(), m_items.end(), [channel](const auto &item) { return item->Sensor == channel; });
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool TRemoteSensors::DropChannel(const TChannel *channel)
{
    // The channel is compared but not dereferenced, so this also works while the channel is being
    // freed. The matching entries are destroyed with their pointers.
    return std::erase_if(m_items, [channel](const auto &item) { return item->Sensor == channel; }) > 0;
}

bool TRemoteSensors::DropModule(const TModule &module)
{
    // Reads the parent of each listed sensor, so it has to run while the channels of the leaving
    // module still exist.
    return std::erase_if(m_items, [&module](const auto &item) {
               return item->Sensor && item->Sensor->GetParent() == &module;
           }) > 0;
}

// TEnergyCounters

TEnergyCounters::TEnergyCounters(TModule *owner, int maxCount) : m_owner(owner), m_maxCount(maxCount)
{
    m_kept.SetHolds([this](const TRawMemory &key) {
        return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [&key](const TChannel *channel) {
            // Places without a counter are left out, because their empty key would otherwise match
            // any empty key asked for.
            return channel && KeyOf(channel) == key;
        }));
    });
}

TRawMemory TEnergyCounters::KeyOf(const TChannel *channel)
{
    if (!channel)
        return {};
    // The channel's own address and Id, the two bytes that begin an energy record. Sensor lists
    // use the module's main address instead.
    return {channel->GetAddress(), channel->GetId()};
}

int TEnergyCounters::GetAssignedCount() const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [](TChannel *c) { return c != nullptr; }));
}

TChannel *TEnergyCounters::GetCounter(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("Energy counter index %1 is outside 0..%2").arg(index).arg(GetCount() - 1));
    return m_items[static_cast<size_t>(index)];
}

int TEnergyCounters::IndexOf(const TChannel *channel) const
{
    // A null channel finds the first place without a counter.
    const auto it = std::find(m_items.begin(), m_items.end(), channel);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

int TEnergyCounters::GetRecordCount() const
{
    return m_kept.RecordCount(GetCount(), m_maxCount);
}

int TEnergyCounters::GetRoom() const
{
    return m_kept.Room(GetCount(), m_maxCount);
}

bool TEnergyCounters::HasRoomFor(const TChannel *channel) const
{
    return m_kept.HasRoomFor(GetCount(), m_maxCount, KeyOf(channel));
}

bool TEnergyCounters::HoldsCounter(int slot) const
{
    // Slots run over entries and kept records together, so the slot is not an index into m_items.
    // With entries A and nil and a record kept between them, slots 0 and 1 hold a counter and slot
    // 2 does not.
    const std::vector<TKeptRecords::TSlot> order = m_kept.Order(GetCount());
    if (slot < 0 || slot >= static_cast<int>(order.size()))
        return false;
    const TKeptRecords::TSlot &at = order[static_cast<size_t>(slot)];
    return at.Kept || m_items[static_cast<size_t>(at.Index)] != nullptr;
}

void TEnergyCounters::CheckRoom(const TChannel *channel) const
{
    if (!HasRoomFor(channel))
        throw Exception(QStringLiteral("Can not add more energy counters, list full"));
}

void TEnergyCounters::Add(TChannel *channel)
{
    Insert(GetCount(), channel);
}

void TEnergyCounters::Insert(int index, TChannel *channel)
{
    // Room is tested before the index, so a full list reports that it is full even when the index
    // is wrong too. Both tests come before any change.
    CheckRoom(channel);
    if (index < 0 || index > GetCount())
        throw Exception(QStringLiteral("Energy counter index %1 is outside 0..%2").arg(index).arg(GetCount()));
    // Duplicates are not refused; the same channel may take several places.
    m_items.insert(m_items.begin() + index, channel);
    if (channel && m_owner)
        channel->FreeNotification(m_owner);
}

void TEnergyCounters::Remove(TChannel *channel)
{
    // With a null channel this removes the first place without a counter, and Unwatch then does
    // nothing.
    const int index = IndexOf(channel);
    if (index < 0)
        return;
    // Erased before Unwatch, which looks through the lists. If the channel stands here a second
    // time, its registration stays.
    m_items.erase(m_items.begin() + index);
    Unwatch(m_owner, channel);
}

void TEnergyCounters::Clear()
{
    m_kept.Clear();
    // Moved out first for the same reason as in the sensor list: Unwatch must no longer find the
    // channels here.
    const std::vector<TChannel *> items = std::move(m_items);
    m_items.clear();
    for (TChannel *channel : items)
        Unwatch(m_owner, channel);
}

bool TEnergyCounters::DropChannel(const TChannel *channel)
{
    // Null stands for a place without a counter, and erasing it would remove all such places.
    if (!channel)
        return false;
    return std::erase(m_items, channel) > 0;
}

bool TEnergyCounters::DropModule(const TModule &module)
{
    // Dereferences the listed channels, so they must still be alive; places without a counter
    // stay.
    return std::erase_if(m_items, [&module](TChannel *c) { return c && c->GetParent() == &module; }) > 0;
}

// Clean-up

void DropFreedChannel(TModule &panel, const TChannel *channel)
{
    // A panel may have any mix of the three interfaces, so each is tested on its own and a missing
    // one is no error, unlike in the codecs.
    if (auto *sensors = dynamic_cast<IRemoteSensors *>(&panel))
        sensors->GetRemoteSensors().DropChannel(channel);
    // The analog sources go too: a list must never keep a freed channel.
    if (auto *analog = dynamic_cast<IRemoteAnalogSensors *>(&panel))
        analog->GetRemoteAnalogSensors().DropChannel(channel);
    if (auto *counters = dynamic_cast<IEnergyCounters *>(&panel))
        counters->GetEnergyCounters().DropChannel(channel);
}

void DropModuleReferences(TModule &panel, const TModule &removed)
{
    // A panel that is itself leaving keeps its lists as they are.
    if (&removed == &panel)
        return;
    if (auto *sensors = dynamic_cast<IRemoteSensors *>(&panel))
        sensors->GetRemoteSensors().DropModule(removed);
    if (auto *analog = dynamic_cast<IRemoteAnalogSensors *>(&panel))
        analog->GetRemoteAnalogSensors().DropModule(removed);
    if (auto *counters = dynamic_cast<IEnergyCounters *>(&panel))
        counters->GetEnergyCounters().DropModule(removed);
}

// Codecs

int RemoteSensorRecordSize(const TModule &panel)
{
    return panel.GetTypeId() == XEG4D ? WideRecordSize : RecordSize;
}

int RemoteSensorCaptionOffset(const TModule &panel)
{
    return panel.GetTypeId() == XEG4D ? WideCaptionOffset : CaptionOffset;
}

void DecodeRemoteSensors(TModule &panel, int address)
{
    DecodeSensorList(panel, RemoteSensorsOf(panel), address, &TemperatureSensorOf, RemoteSensorsTag);
}

void EncodeRemoteSensors(TModule &panel, int address)
{
    EncodeSensorList(panel, RemoteSensorsOf(panel), address, RemoteSensorsTag, [](const TRemoteSensor &entry) {
        // A hidden sensor loses its channel address in the record. The decoder does not miss it,
        // since it finds the sensor through the module's address.
        return entry.Visible ? entry.Sensor->GetAddress() : NotVisible;
    });
}

void DecodeRemoteAnalogSensors(TModule &panel, int address)
{
    DecodeSensorList(panel, RemoteAnalogSensorsOf(panel), address, &AnalogSensorOf, RemoteAnalogSensorsTag);
}

void EncodeRemoteAnalogSensors(TModule &panel, int address)
{
    EncodeSensorList(panel, RemoteAnalogSensorsOf(panel), address, RemoteAnalogSensorsTag,
                     [](const TRemoteSensor &entry) { return entry.Sensor->GetInternalId(); });
}

void DecodeEnergyCounters(TModule &panel, int address)
{
    DecodeEnergyCounterRecords(panel, address, RecordSize);
}

void DecodeEnergyCounterRecords(TModule &panel, int address, int recordSize,
                                const std::function<TRawMemory(int slot)> &extra)
{
    TEnergyCounters &counters = EnergyCountersOf(panel);
    // Also empties the kept records, so the positions given to Keep below start again from zero.
    counters.Clear();
    const TModuleMemory &memory = panel.Memory();
    // Places without counter and unknown counters are left out: a packed list.
    memory.DeclareList(address, recordSize * counters.GetMaxCount());
    for (int i = 0; i < counters.GetMaxCount(); ++i) {
        const int at = address + i * recordSize;
        // Leaves the loop rather than the function, because Settle must still run.
        if (!RecordFits(panel, at, 2))
            break;
        const std::uint8_t channelAddress = memory.GetByte(at);
        // An empty slot does not end the list, but its place is not kept either: A, empty, B is
        // read as A, B.
        if (channelAddress == NoCounter)
            continue;
        const std::uint8_t id = memory.GetByte(at + 1);
        TChannel *channel =
            panel.GetBrindo() ? panel.GetBrindo()->Modules().FindChannel(channelAddress, id, atInitiator) : nullptr;
        // Only channels of this module type count as energy counters. A channel found on another
        // type is handled like an unknown one, and its record is kept.
        if (channel && channel->GetParent() && channel->GetParent()->GetTypeId() == XDI7) {
            counters.Add(channel);
            continue;
        }
        LogBadReference(panel, EnergyCountersTag, id, channelAddress);
        TRawMemory bytes = ListRecordBytes(memory, at, recordSize);
        // The extra bytes are added only to a complete record, so they stand at recordSize and
        // after it, where the OLED encoder looks for them.
        if (extra && static_cast<int>(bytes.size()) == recordSize) {
            const TRawMemory more = extra(i);
            bytes.insert(bytes.end(), more.begin(), more.end());
        }
        // The key has the form KeyOf gives a counter, so listing that counter later matches this
        // record.
        counters.Kept().Keep(counters.GetCount(), std::move(bytes), {channelAddress, id});
    }
    counters.Kept().Settle();
}

void EncodeEnergyCounters(TModule &panel, int address)
{
    TEnergyCounters &counters = EnergyCountersOf(panel);
    TModuleMemory &memory = panel.Memory();
    // The records are one field; the kept ones go back in their places.
    memory.LinkField(address, address + counters.GetMaxCount() * RecordSize - 1);
    const std::vector<TKeptRecords::TSlot> order = counters.Kept().Order(counters.GetCount());
    const int count = std::min(static_cast<int>(order.size()), counters.GetMaxCount());
    for (int i = 0; i < count; ++i) {
        const int at = address + i * RecordSize;
        const TKeptRecords::TSlot &slot = order[static_cast<size_t>(i)];
        if (slot.Kept) {
            // The size limit cuts off the two extra bytes of a record kept by the OLED decoder: of
            // its 20 bytes, 18 are written and the next record is not touched.
            PutKeptRecord(memory, at, counters.Kept().GetRecord(slot.Index).Bytes, RecordSize);
            continue;
        }
        const TChannel *channel = counters.GetCounter(slot.Index);
        if (!channel) {
            // A place without counter: a record the module skips.
            memory.SetByte(at, NoCounter);
            memory.WriteString(QString(), at + CaptionOffset, CaptionLength);
            continue;
        }
        memory.SetByte(at, channel->GetAddress());
        memory.SetByte(at + 1, channel->GetId());
        memory.WriteString(channel->GetCaption(), at + CaptionOffset, CaptionLength);
    }
}

void DecodeOledEnergyCounters(TModule &panel, int address)
{
    // A kept record carries its factor and unit bits along: the records
    // with the two bytes are one list.
    const TModuleMemory &memory = panel.Memory();
    memory.DeclareList(address, UnitOffset + 1);
    DecodeEnergyCounterRecords(panel, address, RecordSize, [&memory, address](int slot) -> TRawMemory {
        // When the image ends before the unit byte, the record is kept without extra bytes and the
        // encoder leaves the defaults for its slot.
        if (address + UnitOffset >= memory.GetSize())
            return {};
        // Slot 2 gives shift 4, so a factor byte of 0x30 yields 3. The shift binds tighter than
        // the mask.
        const int shift = 2 * slot;
        return {static_cast<std::uint8_t>(memory.GetByte(address + FactorOffset) >> shift & 3),
                static_cast<std::uint8_t>(memory.GetByte(address + UnitOffset) >> shift & 3)};
    });
}

void EncodeOledEnergyCounters(TModule &panel, int address)
{
    TEnergyCounters &counters = EnergyCountersOf(panel);
    TModuleMemory &memory = panel.Memory();
    // Two bits per counter in each byte, the no-counter defaults in the
    // others: the bytes go with the records, all their bits.
    memory.SetByte(address + FactorOffset, 0);
    // All bits set gives each slot the value 3, which stands for no counter. The loop below
    // overwrites only slots that hold one.
    memory.SetByte(address + UnitOffset, 0xFF);
    // Sets each Id byte to a known value before the records are written, since
    // EncodeEnergyCounters leaves that byte alone for an empty place and does not reach unused
    // slots. Running it afterwards would erase the Ids.
    for (int i = 0; i < counters.GetMaxCount(); ++i)
        memory.SetByte(address + i * RecordSize + 1, 0);
    EncodeEnergyCounters(panel, address);
    // The factor and unit bytes belong to the records: one field with them.
    memory.LinkField(address, address + UnitOffset);
    // Taken again in the same order as the records, so that slot n of the two bytes belongs to
    // record n.
    const std::vector<TKeptRecords::TSlot> order = counters.Kept().Order(counters.GetCount());
    const int count = std::min(static_cast<int>(order.size()), counters.GetMaxCount());
    for (int n = 0; n < count; ++n) {
        const TKeptRecords::TSlot &slot = order[static_cast<size_t>(n)];
        int factor = 0;
        int unit = 0;
        if (slot.Kept) {
            const TRawMemory &bytes = counters.Kept().GetRecord(slot.Index).Bytes;
            // Only a record kept with both extra bytes has a factor and a unit to restore.
            if (static_cast<int>(bytes.size()) != RecordSize + 2)
                continue; // the no-counter defaults stay
            factor = bytes[RecordSize];
            // Already the stored form, read back as it was, so no 1 is added as for a listed
            // counter.
            unit = bytes[RecordSize + 1];
        } else {
            TChannel *channel = counters.GetCounter(slot.Index);
            if (!channel)
                continue; // the no-counter defaults stay
            // Used for a counter without power settings, so its slot gets default values rather
            // than the no-counter pattern.
            TPowerSettings defaults;
            const TPowerSettings *settings = &defaults;
            if (auto *power = dynamic_cast<IPowerSettings *>(channel); power && power->GetPowerSettings())
                settings = power->GetPowerSettings();
            factor = settings->Factor;
            // Stored one higher than UnitType: type 1 in slot 1 is stored as 2 in bits 2..3, which
            // is 0x08.
            unit = settings->UnitType + 1;
        }
        const int shift = 2 * n;
        // The mask keeps each value within its own two bits. Slot 3 uses 0xC0, the top of the
        // byte, so four counters fill it.
        const auto put = [&memory, shift](int at, int value) {
            memory.SetBitField(at, static_cast<std::uint8_t>(3 << shift), static_cast<std::uint8_t>((value & 3) << shift));
        };
        put(address + FactorOffset, factor);
        put(address + UnitOffset, unit);
    }
}
