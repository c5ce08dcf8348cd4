#pragma once

#include <memory>
#include <vector>

// An inclusive range of addresses of a module memory or a firmware image.
class TMemoryRange
{
public:
    TMemoryRange(int first, int last) : First(first), Last(last) {}

    std::unique_ptr<TMemoryRange> Clone() const { return std::make_unique<TMemoryRange>(First, Last); }

    // Last - First: one less than the number of addresses in the range (the
    // firmware progress counts with it).
    int GetSize() const { return Last - First; }

    bool Contains(int address) const { return First <= address && address <= Last; }

    int First;
    int Last;
};

// An owning list of ranges in insertion order.
class TMemoryRanges
{
public:
    TMemoryRanges() = default;
    TMemoryRanges(const TMemoryRanges &) = delete;
    TMemoryRanges &operator=(const TMemoryRanges &) = delete;

    // Appends the range; the list owns it from now on.
    TMemoryRange *Add(std::unique_ptr<TMemoryRange> range);
    TMemoryRange *Add(int first, int last) { return Add(std::make_unique<TMemoryRange>(first, last)); }
    void Clear() { m_items.clear(); }
    std::unique_ptr<TMemoryRanges> Clone() const;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises an Exception for an index outside the list.
    TMemoryRange &GetItem(int index) const;

    // True when some range holds Address; ranges are tried in list order.
    bool Contains(int address) const;

private:
    std::vector<std::unique_ptr<TMemoryRange>> m_items;
};
