/*
 * Checks that membership in a list of address ranges includes both ends, what size a single range
 * reports, and that a clone owns ranges of its own.
 */
#include "bus/Exception.h"
#include "core/MemoryRanges.h"

#include <gtest/gtest.h>

namespace memory_ranges_test {
namespace {

TEST(MemoryRanges, ContainsIsInclusiveAndTriesEveryRange)
{
    TMemoryRanges ranges;
    ranges.Add(10, 20);
    ranges.Add(30, 30);
    struct Case { int address; bool inside; };
    for (const Case c : {Case{9, false}, {10, true}, {15, true}, {20, true}, {21, false}, {29, false}, {30, true},
                         {31, false}, {-1, false}})
        EXPECT_EQ(ranges.Contains(c.address), c.inside) << c.address;
    EXPECT_FALSE(TMemoryRanges().Contains(0));
}

TEST(MemoryRanges, SizeIsLastMinusFirst)
{
    EXPECT_EQ(TMemoryRange(0, 0).GetSize(), 0);
    // The size is 31 - 16 = 15 although Contains would accept 16 addresses there, so code that
    // counts bytes has to add one.
    EXPECT_EQ(TMemoryRange(16, 31).GetSize(), 15);
}

TEST(MemoryRanges, CloneIsDeepAndClearEmpties)
{
    TMemoryRanges ranges;
    ranges.Add(1, 2);
    ranges.Add(5, 9);
    auto copy = ranges.Clone();
    // Both changes hit the original only: the copy's first range still ends at 2.
    ranges.GetItem(0).Last = 100;
    ranges.Clear();
    ASSERT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->GetItem(0).Last, 2);
    EXPECT_EQ(copy->GetItem(1).First, 5);
    EXPECT_EQ(ranges.GetCount(), 0);
    EXPECT_THROW(ranges.GetItem(0), Exception);
}

} // namespace
} // namespace memory_ranges_test
