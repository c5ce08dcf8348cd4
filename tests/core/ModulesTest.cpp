/*
 * Checks the module list of an engine: its order, its lookups, its address checks and who owns the
 * modules. The fixture's helper builds a module, sets it up and hands it to the list of a test
 * engine, which logs what it is told as text in Events. Tests then change the list or the modules
 * and compare the captions in list order, that log and the pointers found. The engine's list owns
 * what it holds, so a test deletes a module itself only after taking it out.
 */
#include "TestModel.h"

#include "core/Modules.h"

#include <gtest/gtest.h>

namespace modules_test {
namespace {

namespace {

struct ModulesFixture : ::testing::Test
{
    // Addresses is a comma-separated list of hex bytes, so "10,11" gives slot 0 address 0x10 and
    // slot 1 address 0x11. Caption and addresses are set before Add, because the list sorts by the
    // first address and the attached event carries the caption.
    TTestModule *AddModule(const char *caption, const QString &addresses, int channels = 2)
    {
        auto *module = new TTestModule(XRL4, 0, channels);
        module->SetCaption(QString::fromUtf8(caption));
        module->Addresses().SetText(addresses);
        engine.Modules().Add(module);
        return module;
    }

    QStringList Order() const
    {
        QStringList captions;
        for (const TModule *module : engine.Modules())
            captions << module->GetCaption();
        return captions;
    }

    TTestBrindo engine;
};

} // namespace

TEST_F(ModulesFixture, KeptSortedByMainAddressAndAddedOnce)
{
    TTestModule *five = AddModule("five", QStringLiteral("05"));
    AddModule("two", QStringLiteral("02"));
    AddModule("nine", QStringLiteral("09"));
    // The modules went in as 05, 02, 09 and come out by address, so Add inserts at the sorted
    // place instead of appending.
    EXPECT_EQ(Order(), QStringList({"two", "five", "nine"}));
    // A second Add of the same module must change nothing: the count stays 3 and no fourth event
    // is logged. The events keep the order of the Add calls, not the sorted order.
    engine.Modules().Add(five);
    EXPECT_EQ(engine.Modules().GetCount(), 3);
    EXPECT_EQ(five->GetBrindo(), &engine);
    EXPECT_EQ(engine.Events, QStringList({"attached five", "attached two", "attached nine"}));
}

TEST_F(ModulesFixture, ModulesMoveBetweenEngines)
{
    TTestModule *module = AddModule("mobile", QStringLiteral("07"));
    TTestBrindo other;
    // SetBrindo does the whole move: it takes the module out of the old engine's list and enters
    // it in the new one.
    module->SetBrindo(&other);
    EXPECT_EQ(engine.Modules().GetCount(), 0);
    EXPECT_EQ(other.Modules().GetCount(), 1);
    EXPECT_EQ(module->GetBrindo(), &other);
    // With nullptr the module leaves its list without being freed, so the test owns it from here
    // and has to delete it.
    module->SetBrindo(nullptr);
    EXPECT_EQ(other.Modules().GetCount(), 0);
    delete module;
}

TEST_F(ModulesFixture, LookupsByAddressSerialAndChannel)
{
    TTestModule *a = AddModule("a", QStringLiteral("10,11"));
    TTestModule *b = AddModule("b", QStringLiteral("20,FF"));
    TTestModule *c = AddModule("c", QStringLiteral("20"));
    // Channel 1 has id 0x02 and now answers on slot 1, address 0x11. That is why the same id is
    // not found on 0x10 below, although both addresses belong to this module.
    a->Channel(1)->SetAddressIdx(1);
    b->SetSerial(0x0102);
    c->SetSerial(0x0304);
    TModules &modules = engine.Modules();
    EXPECT_EQ(modules.FindByAddress(0x11), a);
    // The plain lookup does not filter 0xFF, unlike the duplicate and conflict checks.
    EXPECT_EQ(modules.FindByAddress(0xFF), b);
    EXPECT_EQ(modules.FindByAddress(0x12), nullptr);
    // Both b and c have 0x20, so only the serial tells them apart. An unknown serial gives nullptr
    // and does not fall back to the first module with that address.
    EXPECT_EQ(modules.FindByAddressAndSerial(0x20, 0x0304), c);
    EXPECT_EQ(modules.FindByAddressAndSerial(0x20, 0x0999), nullptr);
    EXPECT_EQ(modules.FindChannel(0x11, 0x02, atInitiator), a->Channel(1));
    EXPECT_EQ(modules.FindChannel(0x10, 0x02, atInitiator), nullptr);
    EXPECT_EQ(modules.FindChannel(0x30, 0x01, atInitiator), nullptr);

    a->SetDetected(true);
    modules.ResetDetected();
    EXPECT_FALSE(a->GetDetected());
}

TEST_F(ModulesFixture, DuplicateAndConflictingAddresses)
{
    TTestModule *a = AddModule("a", QStringLiteral("10,10"));
    TTestModule *b = AddModule("b", QStringLiteral("20,21,FF"));
    TTestModule *c = AddModule("c", QStringLiteral("21,FF"));
    // The name is given to b's slot 1, address 0x21, to show that a conflict reports the other
    // module's slot.
    b->Addresses().SetName(1, QStringLiteral("Page 2"));
    TModules &modules = engine.Modules();
    EXPECT_TRUE(modules.IsDuplicateAddress(0x10)); // two slots of one module
    EXPECT_TRUE(modules.IsDuplicateAddress(0x21));
    EXPECT_FALSE(modules.IsDuplicateAddress(0x20));
    // New addresses are compared only with each other: 0x31 is planned twice, 0x30 once.
    a->NewAddresses().SetText(QStringLiteral("30"));
    b->NewAddresses().SetText(QStringLiteral("31"));
    c->NewAddresses().SetText(QStringLiteral("31"));
    EXPECT_TRUE(modules.IsDuplicateNewAddress(0x31));
    EXPECT_FALSE(modules.IsDuplicateNewAddress(0x30));

    // The set's own slots never conflict, 0xFF never does, and an address
    // used by two other modules is reported once.
    const TBusAddressesInfo own = modules.GetConflictingAddresses(c->Addresses());
    // A fatal check, because the next lines read own[0].
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]->Address, 0x21);
    EXPECT_EQ(own[0]->Name, QStringLiteral("Page 2"));

    // This set belongs to no module, so every module counts as another one. 0x10 sits twice in a
    // and 0x21 in both b and c, yet each is reported once, and 0x10 comes first although the
    // candidate lists 0x21 first.
    TBusAddresses candidate;
    candidate.SetText(QStringLiteral("21,10,FF"));
    const TBusAddressesInfo found = modules.GetConflictingAddresses(candidate);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->Address, 0x10);
    EXPECT_EQ(found[1]->Address, 0x21);
    EXPECT_TRUE(modules.HasAddressConflict(candidate));
    candidate.SetText(QStringLiteral("40,FF"));
    EXPECT_FALSE(modules.HasAddressConflict(candidate));
}

TEST_F(ModulesFixture, RemovingAModuleDropsEveryReferenceToItsChannels)
{
    TTestModule *panel = AddModule("panel", QStringLiteral("10"));
    TTestModule *sensor = AddModule("sensor", QStringLiteral("20"));
    TTestModule *relay = AddModule("relay", QStringLiteral("30"));
    // The references run in both directions: the panel watches a channel of the sensor, the relay
    // acts on one, and the sensor itself acts on the relay. Removing the sensor has to undo them
    // all and keep the panel's watch on the relay.
    panel->WatchChannel(sensor->Channel(0));
    panel->WatchChannel(relay->Channel(1));
    relay->Channel(0)->Actions().Add(sensor->Channel(1), 1);
    sensor->Channel(0)->Actions().Add(relay->Channel(0), 1);
    bool destroyed = false;
    // The flag lives in the test, so it can still be read after the module is gone.
    sensor->DestroyedFlag = &destroyed;

    // The engine is told while the module is whole (it reads the caption).
    engine.Events.clear();
    engine.Modules().Remove(sensor);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(engine.Events, QStringList({"removed sensor"}));
    EXPECT_EQ(Order(), QStringList({"panel", "relay"}));
    ASSERT_EQ(panel->RemoteChannels.size(), 1u);
    EXPECT_EQ(panel->RemoteChannels[0], relay->Channel(1));
    EXPECT_EQ(relay->Channel(0)->Actions().GetCount(), 0);

    // A channel freed on its own reaches the watcher too.
    relay->Channels().Remove(relay->Channel(1));
    EXPECT_TRUE(panel->RemoteChannels.empty());

    // A watcher that goes first leaves no registration behind.
    panel->WatchChannel(relay->Channel(0));
    // If the relay's channel still knew the panel, removing the relay next would call a freed
    // object.
    engine.Modules().Remove(panel);
    engine.Modules().Remove(relay);
    EXPECT_EQ(engine.Modules().GetCount(), 0);
}

TEST_F(ModulesFixture, ANonOwningListLeavesItsModulesAlive)
{
    TTestModule *module = AddModule("kept", QStringLiteral("10"));
    // No engine and no ownership: adding to this list leaves the module's engine as it was, and
    // Remove and Clear only forget the pointer.
    TModules selection(nullptr, false);
    selection.Add(module);
    EXPECT_EQ(module->GetBrindo(), &engine);
    selection.Remove(module);
    selection.Add(module);
    selection.Clear();
    EXPECT_EQ(engine.Modules().GetCount(), 1);
    // Extract gives the module back unfreed, and a second call finds nothing and returns nullptr.
    // The test then has to delete it.
    EXPECT_EQ(engine.Modules().Extract(module), module);
    EXPECT_EQ(engine.Modules().Extract(module), nullptr);
    module->SetBrindo(nullptr);
    delete module;
}

TEST_F(ModulesFixture, SaveAllToMemoryRunsOverEveryModule)
{
    TTestModule *a = AddModule("a", QStringLiteral("10"));
    TTestModule *b = AddModule("b", QStringLiteral("11"));
    // Counting starts from zero here, so only the saves of the call below are seen.
    a->SaveCount = b->SaveCount = 0;
    engine.Modules().SaveAllToMemory();
    EXPECT_EQ(a->SaveCount, 1);
    EXPECT_EQ(b->SaveCount, 1);
    // Two modules have the indexes 0 and 1; the first index past the end throws.
    EXPECT_THROW(engine.Modules().GetItem(2), Exception);
}

} // namespace
} // namespace modules_test
