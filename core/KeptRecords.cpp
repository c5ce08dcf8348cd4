/*
 * Keeps the list records the model could not take in and places them among its entries when the
 * list is written. Once the records are in, Settle compares their keys with the entries just read,
 * through the m_holds callback. Whether a record is written is then decided in IsWrittenWith,
 * which asks the callback afresh each time, so the written count, the slots and the room follow
 * the list as it stands.
 */
#include "core/KeptRecords.h"

#include "bus/Exception.h"

#include <algorithm>

void TKeptRecords::Keep(int before, TRawMemory bytes, TRawMemory key)
{
    m_records.push_back({std::max(before, 0), std::move(bytes), std::move(key), false, std::nullopt});
}

void TKeptRecords::KeepAction(int before, TKeptAction action, TRawMemory key)
{
    // Copied before action is moved into the record below, since the record and its Action both
    // hold the bytes.
    TRawMemory bytes = action.Bytes;
    m_records.push_back({std::max(before, 0), std::move(bytes), std::move(key), false, std::move(action)});
}

void TKeptRecords::Settle()
{
    for (TRecord &record : m_records)
        record.HeldAtRead = m_holds && !record.Key.empty() && m_holds(record.Key) > 0;
}

void TKeptRecords::ForgetReleased()
{
    if (!m_holds)
        return;
    // Erasing moves later records down, so an index taken before this call may name another record
    // afterwards.
    std::erase_if(m_records, [this](const TRecord &record) { return record.HeldAtRead && m_holds(record.Key) == 0; });
}

bool TKeptRecords::IsWrittenWith(int index, const TRawMemory &key, int extra) const
{
    const TRecord &record = GetRecord(index);
    if (record.Key.empty() || !m_holds)
        return true;
    const int holding = m_holds(record.Key) + (record.Key == key ? extra : 0);
    // The module's own second record goes with the last entry of its key.
    if (record.HeldAtRead)
        return holding > 0;
    // Each entry added for the key stands for one record, the first first:
    // no entry held the key as read, so every entry holding it now is one.
    int rank = 0;
    // With two such records of one key and one entry now holding it, the first has rank 0, below
    // 1, and is left out; the second has rank 1 and is written.
    for (int i = 0; i < index; ++i) {
        const TRecord &before = m_records[static_cast<size_t>(i)];
        rank += !before.HeldAtRead && before.Key == record.Key ? 1 : 0;
    }
    return rank >= holding;
}

bool TKeptRecords::IsWritten(int index) const
{
    return IsWrittenWith(index, {}, 0);
}

int TKeptRecords::GetWrittenCount() const
{
    int count = 0;
    for (int i = 0; i < GetCount(); ++i)
        count += IsWritten(i) ? 1 : 0;
    return count;
}

bool TKeptRecords::HasRoomFor(int entries, int maxCount, const TRawMemory &key) const
{
    int kept = 0;
    // Counts as if the new entry were in already. With 3 entries, a limit of 4 and one kept
    // record, 3 + 1 + 1 is too many, but 3 + 1 + 0 fits when the new key displaces that record.
    for (int i = 0; i < GetCount(); ++i)
        kept += IsWrittenWith(i, key, 1) ? 1 : 0;
    return entries + 1 + kept <= maxCount;
}

const TKeptRecords::TRecord &TKeptRecords::GetRecord(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("Kept record index %1 is outside 0..%2").arg(index).arg(GetCount() - 1));
    return m_records[static_cast<size_t>(index)];
}

std::vector<TKeptRecords::TSlot> TKeptRecords::Order(int entries) const
{
    entries = std::max(entries, 0);
    std::vector<TSlot> order;
    order.reserve(static_cast<size_t>(entries) + m_records.size());
    // The records are in read order, so their anchors never go down.
    int kept = 0;
    const int count = GetCount();
    // One pass more than there are entries: the last puts out the records anchored at or past the
    // end. Two entries and written records anchored at 0, 2 and 5 give record 0, entry 0, entry 1,
    // record 1, record 2.
    for (int entry = 0; entry <= entries; ++entry) {
        for (; kept < count && (entry == entries || m_records[static_cast<size_t>(kept)].Before <= entry); ++kept)
            if (IsWritten(kept))
                order.push_back({true, kept});
        if (entry < entries)
            order.push_back({false, entry});
    }
    return order;
}

// With one record written in front of entry 0, that entry takes slot 1; an index that is no entry
// gives -1.
int TKeptRecords::SlotOf(int index, int entries) const
{
    const std::vector<TSlot> order = Order(entries);
    for (size_t s = 0; s < order.size(); ++s)
        if (!order[s].Kept && order[s].Index == index)
            return static_cast<int>(s);
    return -1;
}

int TKeptRecords::EntryAt(int slot, int entries) const
{
    const std::vector<TSlot> order = Order(entries);
    if (slot < 0 || slot >= static_cast<int>(order.size()) || order[static_cast<size_t>(slot)].Kept)
        return -1;
    return order[static_cast<size_t>(slot)].Index;
}
