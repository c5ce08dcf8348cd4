// Where the records a list kept as read go when the list is written: each in
// front of the entry that followed it as read, after the last entry when
// fewer are left, in read order.

#include "core/KeptRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kept_records_test {
namespace {

// "e0 k0 e1" for entry 0, kept record 0, entry 1.
std::string Written(const TKeptRecords &kept, int entries)
{
    std::string text;
    for (const TKeptRecords::TSlot &slot : kept.Order(entries))
        text += (text.empty() ? "" : " ") + std::string(slot.Kept ? "k" : "e") + std::to_string(slot.Index);
    return text;
}

TEST(KeptRecords, GoBackInFrontOfTheEntryThatFollowedThem)
{
    const struct
    {
        std::vector<int> before; // anchors of the kept records, in read order
        int entries;
        const char *written;
    } cases[] = {
        {{}, 2, "e0 e1"},
        {{0}, 0, "k0"},
        {{0}, 1, "k0 e0"},           // [X, A] read, A the entry
        {{0}, 2, "k0 e0 e1"},        // ... and B added
        {{1}, 3, "e0 k0 e1 e2"},     // [A, X, B], C added
        {{1, 1, 2}, 2, "e0 k0 k1 e1 k2"},
        {{2}, 1, "e0 k0"},           // the entries around it went: it stays in the list
        {{1, 3}, 0, "k0 k1"},
    };
    for (const auto &c : cases) {
        TKeptRecords kept;
        for (int before : c.before)
            kept.Keep(before, {0x23});
        EXPECT_EQ(Written(kept, c.entries), c.written);
    }
}

TEST(KeptRecords, SlotsAndEntriesMapBothWays)
{
    TKeptRecords kept;
    kept.Keep(0, {0x23, 0x24});
    kept.Keep(1, {0x25});
    // k0 e0 k1 e1 e2
    EXPECT_EQ(kept.SlotOf(0, 3), 1);
    EXPECT_EQ(kept.SlotOf(1, 3), 3);
    EXPECT_EQ(kept.SlotOf(2, 3), 4);
    EXPECT_EQ(kept.SlotOf(3, 3), -1);
    EXPECT_EQ(kept.EntryAt(0, 3), -1);
    EXPECT_EQ(kept.EntryAt(1, 3), 0);
    EXPECT_EQ(kept.EntryAt(2, 3), -1);
    EXPECT_EQ(kept.EntryAt(4, 3), 2);
    EXPECT_EQ(kept.EntryAt(5, 3), -1);
    EXPECT_EQ(kept.GetRecord(0).Bytes, (TRawMemory{0x23, 0x24}));
    kept.Clear();
    EXPECT_TRUE(kept.IsEmpty());
    EXPECT_EQ(kept.SlotOf(2, 3), 2);
}

} // namespace
} // namespace kept_records_test
