/*
 * Keeps a list of address ranges that it owns, copies in depth and searches in order.
 */
#include "core/MemoryRanges.h"

#include "bus/Exception.h"

TMemoryRange *TMemoryRanges::Add(std::unique_ptr<TMemoryRange> range)
{
    m_items.push_back(std::move(range));
    // The pointer stays valid while the list grows, since only the owning pointers move, and ends
    // with Clear or the list itself.
    return m_items.back().get();
}

std::unique_ptr<TMemoryRanges> TMemoryRanges::Clone() const
{
    auto copy = std::make_unique<TMemoryRanges>();
    for (const auto &range : m_items)
        copy->Add(range->Clone());
    return copy;
}

TMemoryRange &TMemoryRanges::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_items[static_cast<size_t>(index)];
}

bool TMemoryRanges::Contains(int address) const
{
    for (const auto &range : m_items)
        if (range->Contains(address))
            return true;
    return false;
}
