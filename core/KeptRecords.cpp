#include "core/KeptRecords.h"

#include "bus/Exception.h"

#include <algorithm>

void TKeptRecords::Keep(int before, TRawMemory bytes)
{
    m_records.push_back({std::max(before, 0), std::move(bytes)});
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
        while (kept < count && (entry == entries || m_records[static_cast<size_t>(kept)].Before <= entry))
            order.push_back({true, kept++});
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
