/*
 * Checks a set of up to five bus addresses: its hexadecimal text form, its slot count, its display
 * text, and the lookups and copying built on them. A test builds a fresh set, fills it through
 * SetText or StoreAddress and reads it back through the getters. The count decides which slots are
 * in use, while slots behind it keep their contents, and several tests turn on that difference.
 * The display text also depends on the notation, which TScopedDecimalAddresses switches for one
 * block.
 */
#include "bus/Exception.h"
#include "bus/Utils.h"
#include "core/BusAddresses.h"
#include "support/ScopedFlags.h"

#include <gtest/gtest.h>

namespace bus_addresses_test {
namespace {

TEST(BusAddresses, NewSetHasOneUnassignedSlot)
{
    TBusAddresses set;
    EXPECT_EQ(set.GetCount(), 1);
    // Slots beyond the count of 1 can be read too and hold the same defaults, with 0xFF as the
    // unassigned address.
    for (int i = 0; i < TBusAddresses::MaxCount; ++i) {
        EXPECT_EQ(set.GetAddress(i), 0xFF);
        EXPECT_EQ(set.GetAddressType(i), 0);
        EXPECT_EQ(set.GetName(i), QStringLiteral("Adresse"));
    }
}

TEST(BusAddresses, TextRoundTrips)
{
    struct Case { QString text; int count; std::vector<int> addresses; QString written; };
    const Case cases[] = {
        {QStringLiteral("21,22,FF"), 3, {0x21, 0x22, 0xFF}, QStringLiteral("21,22,FF")},
        {QStringLiteral("0A"), 1, {0x0A}, QStringLiteral("0A")},
        {QStringLiteral("01,02,03,04,05"), 5, {1, 2, 3, 4, 5}, QStringLiteral("01,02,03,04,05")},
        {QStringLiteral("ab,7"), 2, {0xAB, 0x07}, QStringLiteral("AB,07")},
        // Only the first two characters of an item count.
        {QStringLiteral("123,4FX"), 2, {0x12, 0x4F}, QStringLiteral("12,4F")},
    };
    for (const Case &c : cases) {
        TBusAddresses set;
        set.SetText(c.text);
        ASSERT_EQ(set.GetCount(), c.count) << c.text.toStdString();
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(set.GetAddress(i), c.addresses[static_cast<size_t>(i)]) << c.text.toStdString();
        // Written items have two upper-case digits, so "ab,7" comes back as "AB,07".
        EXPECT_EQ(set.GetText(), c.written);
    }
}

TEST(BusAddresses, SetTextFiresNoChangeAndEmptyTextKeepsSlots)
{
    TBusAddresses set;
    int changes = 0;
    set.OnChange = [&](TBusAddresses &) { ++changes; };
    set.SetText(QStringLiteral("10,11"));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(set.GetCount(), 2);
    set.SetText(QString());
    // Empty text gives no slots, not one empty item. Only the count drops, so 0x10 and 0x11 stay
    // readable.
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(set.GetAddress(0), 0x10);
    EXPECT_EQ(set.GetAddress(1), 0x11);
    EXPECT_EQ(set.GetText(), QString());
}

TEST(BusAddresses, BadTextsAreRefusedAndChangeNothing)
{
    for (const QString &text : {QStringLiteral("01,02,03,04,05,06"), QStringLiteral("10,zz"), QStringLiteral("10,,11"),
                               QStringLiteral(" 1"), QStringLiteral("G0")}) {
        TBusAddresses set;
        set.SetText(QStringLiteral("21,22"));
        EXPECT_THROW(set.SetText(text), Exception) << text.toStdString();
        // "10,zz" starts with a valid item, so this fails if slots are filled before the later
        // items are checked.
        EXPECT_EQ(set.GetText(), QStringLiteral("21,22")) << text.toStdString();
    }
    try {
        TBusAddresses().SetText(QStringLiteral("1,2,3,4,5,6"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("6"))) << e.what();
    }
}

TEST(BusAddresses, CountIsLimitedToTheFiveSlots)
{
    TBusAddresses set;
    EXPECT_THROW(set.SetCount(6), Exception);
    EXPECT_THROW(set.SetCount(-1), Exception);
    // Index 5 is the first one past the last slot; valid indexes are 0 to 4.
    EXPECT_THROW(set.GetInfo(5), Exception);
    EXPECT_EQ(set.GetCount(), 1);
    set.SetCount(5);
    EXPECT_EQ(set.GetCount(), 5);
}

TEST(BusAddresses, DisplayTextInBothNotations)
{
    TBusAddresses set;
    set.SetCount(3);
    set.StoreAddress(0, 0x10);
    set.StoreAddress(1, 0xFF);
    set.StoreAddress(2, 0x12);
    {
        TScopedDecimalAddresses guard(true);
        EXPECT_EQ(set.GetDisplayText(false), QStringLiteral("16,255,18"));
        // With true, the unassigned 0xFF in the middle is skipped and the order of the rest is
        // kept.
        EXPECT_EQ(set.GetDisplayText(true), QStringLiteral("16,18"));
    }
    {
        TScopedDecimalAddresses guard(false);
        EXPECT_EQ(set.GetDisplayText(false), QStringLiteral("10,ff,12"));
        EXPECT_EQ(set.GetDisplayText(true), QStringLiteral("10,12"));
        set.StoreAddress(0, 0xFF);
        // An unassigned first slot reduces the text to a single "ff", although slot 2 still holds
        // 0x12.
        EXPECT_EQ(set.GetDisplayText(false), QStringLiteral("ff"));
    }
}

TEST(BusAddresses, LookupsCountOnlySlotsInUse)
{
    TBusAddresses set;
    set.SetText(QStringLiteral("20,21,20"));
    // The text set the count to 3, so slot 3 stores the address but stays out of use.
    set.StoreAddress(3, 0x30);
    EXPECT_EQ(set.CountOf(0x20), 2);
    EXPECT_TRUE(set.Contains(0x21));
    EXPECT_FALSE(set.Contains(0x30));
    EXPECT_EQ(set.GetMainAddress(), 0x20);
}

TEST(BusAddresses, AddressTypesAlwaysHoldTypeZero)
{
    TBusAddresses set;
    set.SetCount(2);
    set.SetAddressType(0, 1);
    set.SetAddressType(1, 1);
    set.SetAddressType(2, 2); // not in use
    // Types 0 and 1 give bits 0 and 1, so 0x03. Type 2 would add 0x04, but its slot lies beyond
    // the count of 2.
    EXPECT_EQ(set.GetAddressTypes(), 0x03);
}

TEST(BusAddresses, AssignFiresOncePerSlotAndKeepsTypes)
{
    TBusAddresses source;
    source.SetText(QStringLiteral("40,41,42"));
    source.SetName(1, QStringLiteral("Thermostat"));
    source.SetAddressType(1, 2);
    TBusAddresses dest;
    dest.SetAddressType(1, 1);
    int changes = 0;
    dest.OnChange = [&](TBusAddresses &) { ++changes; };
    dest.Assign(source);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(dest.GetText(), QStringLiteral("40,41,42"));
    EXPECT_EQ(dest.GetName(1), QStringLiteral("Thermostat"));
    // The source has type 2 in this slot; text and names are copied, the type is not.
    EXPECT_EQ(dest.GetAddressType(1), 1);
}

} // namespace
} // namespace bus_addresses_test
