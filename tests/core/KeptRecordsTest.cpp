// Where the records a list kept as read go when the list is written: each in
// front of the entry that followed it as read, after the last entry when
// fewer are left, in read order.

#include "core/KeptRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The list names its entries by key; a record whose key an entry holds now
// is left out of the list as written, its count and its room, unless the
// list held that key already as read (the module's own second record).
TEST(KeptRecords, ARecordGivesWayToTheEntryThatHoldsItsKey)
{
    std::vector<TRawMemory> held;
    TKeptRecords kept;
    kept.SetHolds([&held](const TRawMemory &key) { return std::find(held.begin(), held.end(), key) != held.end(); });
    kept.Keep(0, {0x23, 0x01}, {0x23});
    kept.Keep(1, {0x21, 0x02}, {0x21});
    kept.Keep(1, {0x7F}, {});
    held = {{0x21}}; // the entry read before the second record
    kept.Settle();
    EXPECT_FALSE(kept.GetRecord(0).HeldAtRead);
    EXPECT_TRUE(kept.GetRecord(1).HeldAtRead);
    EXPECT_EQ(Written(kept, 1), "k0 e0 k1 k2");
    EXPECT_EQ(kept.RecordCount(1, 4), 4);
    EXPECT_FALSE(kept.HasRoomFor(1, 4, {0x22}));
    EXPECT_TRUE(kept.HasRoomFor(1, 4, {0x23})) << "the entry takes the record's room";
    EXPECT_FALSE(kept.HasRoomFor(1, 4, {0x21})) << "the module's own second record stays";

    held.push_back({0x23});
    EXPECT_FALSE(kept.IsWritten(0));
    EXPECT_TRUE(kept.IsWritten(1));
    EXPECT_EQ(Written(kept, 2), "e0 k1 k2 e1");
    EXPECT_EQ(kept.GetWrittenCount(), 2);
    EXPECT_EQ(kept.RecordCount(2, 4), 4);
    EXPECT_EQ(kept.Room(2, 4), 0);
    EXPECT_EQ(kept.SlotOf(1, 2), 3);
    EXPECT_EQ(kept.EntryAt(0, 2), 0);

    // The module's own second record goes with the last entry of its key:
    // the user took what it stands for out of the list.
    held = {{0x23}};
    EXPECT_FALSE(kept.IsWritten(1));
    EXPECT_EQ(Written(kept, 1), "e0 k2");

    // Without a way to tell, every record is written.
    TKeptRecords plain;
    plain.Keep(0, {0x23}, {0x23});
    plain.Settle();
    EXPECT_EQ(Written(plain, 1), "k0 e0");
}

// Once no entry holds the key of the module's own second record, the list
// forgets it for good (ForgetReleased): an entry given that key afterwards
// is a new one and is written alone. While an entry holds the key the
// record stays, and records read while nothing held their key keep coming
// back when their entry goes.
TEST(KeptRecords, AReleasedSecondRecordIsForgottenForGood)
{
    std::vector<TRawMemory> held;
    TKeptRecords kept;
    kept.SetHolds([&held](const TRawMemory &key) { return static_cast<int>(std::count(held.begin(), held.end(), key)); });
    kept.Keep(1, {0x23, 0x08}, {0x23}); // [0x23, its second record, 0x21]
    kept.Keep(2, {0x24, 0x09}, {0x24}); // a sensor not in the project
    held = {{0x23}, {0x21}};
    kept.Settle();
    ASSERT_TRUE(kept.GetRecord(0).HeldAtRead);

    kept.ForgetReleased();
    EXPECT_EQ(kept.GetCount(), 2) << "an entry holds it";
    EXPECT_EQ(Written(kept, 2), "e0 k0 e1 k1");

    // 0x23's entry goes, 0x24 joins and is listed, then both go again.
    held = {{0x21}, {0x24}};
    kept.ForgetReleased();
    EXPECT_EQ(kept.GetCount(), 1);
    EXPECT_EQ(kept.GetRecord(0).Bytes, (TRawMemory{0x24, 0x09}));
    EXPECT_EQ(Written(kept, 2), "e0 e1");
    held = {{0x21}};
    kept.ForgetReleased();
    EXPECT_EQ(Written(kept, 1), "e0 k0") << "a record no entry held as read comes back";

    // 0x23 is given an entry again: the forgotten record takes no room, and
    // the entry is written alone.
    EXPECT_TRUE(kept.HasRoomFor(1, 3, {0x23}));
    held = {{0x21}, {0x23}};
    EXPECT_EQ(Written(kept, 2), "e0 e1 k0");
    EXPECT_EQ(kept.GetWrittenCount(), 1);
}

// Two records of one key read while nothing held it: each entry the list
// gets for the key stands for one record, the first first; the other stays,
// as it would had the key been known at the read.
TEST(KeptRecords, AnEntryStandsForOneRecordOfItsKey)
{
    std::vector<TRawMemory> held;
    TKeptRecords kept;
    kept.SetHolds([&held](const TRawMemory &key) { return static_cast<int>(std::count(held.begin(), held.end(), key)); });
    kept.Keep(0, {0x23, 0x07}, {0x23});
    kept.Keep(0, {0x23, 0x08}, {0x23});
    kept.Keep(0, {0x24}, {0x24});
    kept.Settle();
    EXPECT_TRUE(kept.HasRoomFor(0, 3, {0x23})) << "the entry takes the first record's room";
    EXPECT_FALSE(kept.HasRoomFor(0, 2, {0x23})) << "the second record stays";
    held = {{0x23}};
    EXPECT_EQ(Written(kept, 1), "k1 k2 e0");
    EXPECT_EQ(kept.GetWrittenCount(), 2);
    held = {{0x23}, {0x23}};
    EXPECT_EQ(Written(kept, 2), "k2 e0 e1");
    held = {};
    EXPECT_EQ(Written(kept, 0), "k0 k1 k2");
}

} // namespace
} // namespace kept_records_test
