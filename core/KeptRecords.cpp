#include "core/KeptRecords.h"

#include "bus/Exception.h"

#include <algorithm>

void TKeptRecords::Keep(int before, TRawMemory bytes, TRawMemory key)
{
    m_records.push_back({std::max(before, 0), std::move(bytes), std::move(key), false});
}

void TKeptRecords::Settle()
{
    for (TRecord &record : m_records)
        record.HeldAtRead = m_holds && !record.Key.empty() && m_holds(record.Key);
}

bool TKeptRecords::StandsFor(int index, const TRawMemory &key) const
{
    const TRecord &record = m_records[static_cast<size_t>(index)];
    return !record.HeldAtRead && !record.Key.empty() && record.Key == key;
}

bool TKeptRecords::IsWritten(int index) const
{
    const TRecord &record = GetRecord(index);
    return record.HeldAtRead || record.Key.empty() || !m_holds || !m_holds(record.Key);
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
    for (int i = 0; i < GetCount(); ++i)
        kept += IsWritten(i) && !StandsFor(i, key) ? 1 : 0;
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
    for (int entry = 0; entry <= entries; ++entry) {
        for (; kept < count && (entry == entries || m_records[static_cast<size_t>(kept)].Before <= entry); ++kept)
            if (IsWritten(kept))
                order.push_back({true, kept});
        if (entry < entries)
            order.push_back({false, entry});
    }
    return order;
}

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
