/*
 * Drives the engine through a recording bus: tests hand it received frames or call its send
 * methods, then look at the module list, the packet log, the queued frames and the callbacks. The
 * fixture turns the callbacks of a project link into strings in one list, so a test can check
 * which events came and in what order. Modules are either added directly with AddModule or created
 * by the engine from a type answer on the bus. Queued frames stay on the bus until a test writes
 * them out.
 */
#include "EngineModel.h"

#include "bus/BusWrapper.h"
#include "bus/PacketLog.h"
#include "core/Layers.h"
#include "core/ModuleInfo.h"
#include "support/ScopedFlags.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

namespace brindo_test {
namespace {

namespace {

// Debugger output of the receive path, caught for the test's lifetime.
class DebugOutputCatcher
{
public:
    // Qt takes a plain function as message handler, so the lambda cannot capture this and reaches
    // the list through a static pointer. That allows one catcher at a time: a second would take
    // over the pointer and clear it when destroyed. The pointer is set before the handler is
    // installed, and debug output is switched on because messages of a disabled category never
    // reach a handler.
    DebugOutputCatcher()
    {
        s_lines = &lines;
        QLoggingCategory::setFilterRules(QStringLiteral("tarnwell.debug.debug=true"));
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            if (s_lines)
                *s_lines << message;
        });
    }
    ~DebugOutputCatcher()
    {
        // The old handler goes back first, so no message can arrive here once the list is gone.
        // Messages caught in between were not passed on to it.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_lines = nullptr;
    }

    QStringList lines;

private:
    static inline QStringList *s_lines = nullptr;
    QtMessageHandler m_previous;
};

// An engine on a transport that hands it frames as if they came off the bus.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<TRecordingBus>();
        // The raw pointer has to be taken before the move, after which the engine's wrapper owns
        // the bus.
        bus = owned.get();
        engine.BusWrapper().SetBus(std::move(owned));
        link.OnModuleDetected = [this](TBrindo *, TModule *m, bool isNew) {
            // Addresses are printed in decimal, so a module at 0x30 appears as "detected 48 new".
            events << QStringLiteral("detected %1 %2").arg(m->GetMainAddress()).arg(isNew ? "new" : "known");
        };
        link.OnBusStatusChanged = [this](TBrindo *, bool active, bool full) {
            events << QStringLiteral("status %1 %2").arg(active).arg(full);
        };
        // Counted apart from events; an entry for every frame would drown the event lists that
        // tests compare.
        link.OnPacketLogged = [this](TBrindo *) { ++logged; };
        link.OnModuleChanged = [this](TBrindo *, TModule *m) { events << QStringLiteral("changed %1").arg(m->GetMainAddress()); };
        link.OnModuleRemoved = [this](TBrindo *, TModule *m) { events << QStringLiteral("removed %1").arg(m->GetMainAddress()); };
        engine.AddProjectLink(&link);
    }
    // Members are destroyed in reverse order, the link before the engine, so the engine has to let
    // go of the link here.
    void TearDown() override { engine.RemoveProjectLink(&link); }

    // Address and serial are set while the module is still on its own, so this setup leaves no
    // "changed" entry in events. The engine takes ownership; the returned pointer is borrowed.
    TEngineTestModule *AddModule(std::uint8_t address, TModuleType type = XRL4, int serial = 0, bool dynamic = false)
    {
        auto module = std::make_unique<TEngineTestModule>(type, 16, dynamic);
        module->SetMainAddress(address);
        module->SetSerial(serial);
        return engine.Add(std::move(module));
    }

    // Rebuilds the bytes of the frames waiting on the bus, cut to their real length. Nothing is
    // taken from the queue, so a later call returns the earlier frames again.
    std::vector<std::vector<std::uint8_t>> Queued() const
    {
        std::vector<std::vector<std::uint8_t>> frames;
        for (const auto &q : bus->queued) {
            TPacket p(q.packet);
            TPacket::TFrame f;
            p.BuildFrame(f);
            frames.emplace_back(f.begin(), f.begin() + p.GetFrameLength());
        }
        return frames;
    }

    TTestEngine engine;
    TRecordingBus *bus = nullptr;
    TProjectLink link;
    QStringList events;
    int logged = 0;
};

TEST_F(EngineTest, LogsEveryFrameBothWays)
{
    bus->Receive(BusFrame(0x20, {0xED, 0x01}));
    engine.SendDateTime(true, QTime(13, 42), QDate(2024, 12, 31));
    // Runs the queue dry. The date and time go out as three frames, which with the received one
    // makes the four log entries.
    while (bus->WriteNext()) {
    }
    const TPacketLog &log = engine.PacketLog();
    ASSERT_EQ(log.GetCount(), 4);
    EXPECT_EQ(log.ReceivedCount(), 1);
    EXPECT_EQ(log.SentCount(), 3);
    EXPECT_EQ(log.GetEvent(0).Direction, TPacketLogEvent::Received);
    EXPECT_EQ(log.GetEvent(1).Direction, TPacketLogEvent::Sent);
    EXPECT_EQ(logged, 4);
}

TEST_F(EngineTest, BusStatusIsAppliedWhateverTheSenderAndGoesNoFurther)
{
    // A module at 0xFF with such frames allowed would normally get them, so its empty Handled list
    // shows that status frames stop at the engine.
    TEngineTestModule *any = AddModule(0xFF);
    engine.SetAllow255Packets(true);
    EXPECT_TRUE(engine.GetBusActive());
    EXPECT_FALSE(engine.GetBufferFull());
    // 0x09 and 0x0A switch active off and on, 0x0B and 0x0C switch full on and off. The second
    // 0x0B changes nothing but is still reported, so listeners must accept repeated states.
    for (std::uint8_t command : {0x09, 0x0B, 0x0B, 0x0A, 0x0C})
        bus->Receive(BusFrame(0xFF, {command}, ppHigh));
    EXPECT_EQ(events, (QStringList{"status 0 0", "status 0 1", "status 0 1", "status 1 1", "status 1 0"}));
    EXPECT_TRUE(any->Handled.isEmpty());
}

TEST_F(EngineTest, FramesFrom255ReachModulesOnlyWhenAllowedOrForTheSubtype)
{
    TEngineTestModule *m = AddModule(0x10);
    m->Addresses().SetCount(2); // slot 1 unassigned: 0xFF
    bus->Receive(BusFrame(0xFF, {0xED, 0x00}));
    bus->Receive(BusFrame(0xFF, {0xB0, 0x00}));
    EXPECT_EQ(m->Handled, QStringList{}) << "a sub-address frame goes to the channels only";
    int packets = 0;
    TModuleLink moduleLink;
    moduleLink.OnPacket = [&](const TPacket &) { ++packets; };
    m->AddLink(&moduleLink);
    // The same two frames again, now with a link that counts. 0xED from 0xFF is held back and 0xB0
    // gets through, so the count is 1; once such frames are allowed, 0xED arrives too and makes it
    // 2.
    bus->Receive(BusFrame(0xFF, {0xED, 0x00}));
    bus->Receive(BusFrame(0xFF, {0xB0, 0x00}));
    EXPECT_EQ(packets, 1);
    engine.SetAllow255Packets(true);
    bus->Receive(BusFrame(0xFF, {0xED, 0x00}));
    EXPECT_EQ(packets, 2);
    // The link is a local variable and must be detached before it goes out of scope.
    m->RemoveLink(&moduleLink);
}

TEST_F(EngineTest, DetectionAddsNewModulesSortedAndIgnoresOddTypes)
{
    // The size that a relay module gets when the engine creates it on detection; checked further
    // down as 32.
    engine.MemorySizes[XRL4] = 32;
    bus->Receive(TypeAnswer(0x30, XRL4, 0x1234, 0x1416));
    bus->Receive(TypeAnswer(0x10, XDV1, 0x0042));
    bus->Receive(BusFrame(0x40, {0xFF, 0x00, 0x12, 0x34}));  // type byte 0
    bus->Receive(BusFrame(0x41, {0xFF, 69, 0x12, 0x34}));    // above the table
    bus->Receive(BusFrame(0x42, {0xFF}));                     // no type at all
    // The type byte is valid here, but the factory declines it. The engine must then add nothing
    // and report nothing.
    engine.Refused = {XSH1};
    bus->Receive(TypeAnswer(0x43, XSH1, 1));
    ASSERT_EQ(engine.Modules().GetCount(), 2);
    // Modules are kept in address order, so 0x10 comes first although 0x30 answered first. The
    // events keep the order of arrival, 48 before 16.
    TEngineTestModule *dimmer = engine.ModuleAt(0);
    TEngineTestModule *relay = engine.ModuleAt(1);
    EXPECT_EQ(dimmer->GetMainAddress(), 0x10);
    EXPECT_EQ(dimmer->GetTypeId(), XDV1);
    EXPECT_EQ(relay->GetTypeId(), XRL4);
    EXPECT_EQ(relay->GetSerial(), 0x1234);
    EXPECT_EQ(relay->GetBuild(), 0x1416);
    EXPECT_EQ(relay->Memory().GetSize(), 32);
    EXPECT_TRUE(relay->GetDetected());
    EXPECT_EQ(relay->GetBrindo(), &engine);
    EXPECT_EQ(events, (QStringList{"detected 48 new", "detected 16 new"}));
    EXPECT_FALSE(engine.GetHasUndetectedModules());

    // Seen again: the same objects, reported as known.
    engine.Modules().ResetDetected();
    EXPECT_TRUE(engine.GetHasUndetectedModules());
    events.clear();
    bus->Receive(TypeAnswer(0x30, XRL4, 0x1234, 0x1416));
    EXPECT_EQ(engine.Modules().GetCount(), 2);
    EXPECT_EQ(events, QStringList{"detected 48 known"});
    EXPECT_TRUE(relay->GetDetected());
    EXPECT_FALSE(dimmer->GetDetected());
    // Two answers, two calls: the module also gets the answer that led to its creation.
    EXPECT_EQ(relay->Handled.count(QStringLiteral("type")), 2);
}

TEST_F(EngineTest, FixedAddressModuleWithAnotherSerialIsASecondModule)
{
    AddModule(0x30, XRL4, 0x1111);
    EXPECT_FALSE(engine.GetHasDuplicateAddresses());
    // The address is already taken, but the serial differs and this type cannot change its address
    // by itself, so it must be another device. Both are kept and the clash is flagged, not settled
    // by overwriting one of them.
    bus->Receive(TypeAnswer(0x30, XRL4, 0x2222));
    EXPECT_EQ(engine.Modules().GetCount(), 2);
    EXPECT_TRUE(engine.GetHasDuplicateAddresses());
}

TEST_F(EngineTest, WithoutAutoDetectOnlyKnownModulesAreMarked)
{
    TEngineTestModule *known = AddModule(0x30, XRL4, 0x1111);
    engine.SetAutoDetect(false);
    // Nobody is known at 0x31, so with detection off this answer leaves neither a module nor an
    // event.
    bus->Receive(TypeAnswer(0x31, XRL4, 0x2222));
    bus->Receive(TypeAnswer(0x30, XRL4, 0x1111));
    EXPECT_EQ(engine.Modules().GetCount(), 1);
    EXPECT_TRUE(known->GetDetected());
    EXPECT_EQ(events, QStringList{"detected 48 known"});
}

TEST_F(EngineTest, ReaddressedSerialModuleMovesToItsNewAddress)
{
    engine.Dynamic = {XBT4};
    TEngineTestModule *panel = AddModule(0x20, XBT4, 0x0ABC, true);
    // For a type listed in Dynamic, type and serial identify the module, so the known object moves
    // instead of a second one being added. The change is reported first and already shows the new
    // address, 0x25 = 37.
    bus->Receive(TypeAnswer(0x25, XBT4, 0x0ABC));
    EXPECT_EQ(engine.Modules().GetCount(), 1);
    EXPECT_EQ(panel->GetMainAddress(), 0x25);
    EXPECT_EQ(events, (QStringList{"changed 37", "detected 37 known"}));
}

TEST_F(EngineTest, FirstOwnerInAddressOrderTakesTheFrame)
{
    TEngineTestModule *b = AddModule(0x12);
    TEngineTestModule *a = AddModule(0x10);
    a->Addresses().SetCount(2);
    // The module at 0x12 was added first, but address order decides: 0x10 comes before it and
    // claims 0x12 through its second slot. The search ends at that owner, so the module whose main
    // address is 0x12 sees nothing.
    a->Addresses().SetAddress(1, 0x12); // a sub-address that b also uses
    TEngineTestModule *c = AddModule(0x14);
    bus->Receive(BusFrame(0x12, {0xED, 0x01}));
    bus->Receive(BusFrame(0x14, {0xED, 0x02}));
    EXPECT_TRUE(a->Handled.isEmpty()) << "sub-address frames go to a's channels";
    EXPECT_TRUE(b->Handled.isEmpty()) << "a comes first in address order";
    EXPECT_EQ(c->Handled, QStringList{"14 ed"});
}

TEST_F(EngineTest, ClockReachesOnlyMasterClocksAndPowerUpItsModule)
{
    TEngineTestModule *plain = AddModule(0x10);
    TEngineTestModule *master = AddModule(0x11);
    master->MasterClock = true;
    int masterPackets = 0;
    int plainPackets = 0;
    TModuleLink masterLink;
    masterLink.OnPacket = [&](const TPacket &) { ++masterPackets; };
    TModuleLink plainLink;
    plainLink.OnPacket = [&](const TPacket &) { ++plainPackets; };
    master->AddLink(&masterLink);
    plain->AddLink(&plainLink);
    // These three frames come from address 0 and belong to no module, so they are handed to
    // modules that act as master clock and to no others.
    bus->Receive(BusFrame(0x00, {0xD8, 0x01, 0x0C, 0x00}));
    bus->Receive(BusFrame(0x00, {0xB7, 0x01, 0x01, 0x07, 0xE8}));
    bus->Receive(BusFrame(0x00, {0xAF, 0x01}));
    EXPECT_EQ(masterPackets, 3);
    EXPECT_EQ(plainPackets, 0);
    // Also sent from address 0, but the data byte names the module it is about, 0x10. That module
    // alone gets it, and the master's count stays at 3.
    bus->Receive(BusFrame(0x00, {0xAB, 0x10}));
    EXPECT_EQ(plainPackets, 1);
    EXPECT_EQ(masterPackets, 3);
    master->RemoveLink(&masterLink);
    plain->RemoveLink(&plainLink);
}

TEST_F(EngineTest, BootloaderFrameOfAnUnknownModuleWaitsForIt)
{
    AddModule(0x10);
    // Nobody owns 0x50 or 0x51 yet, so both frames are held. When 0x50 answers with its type, its
    // frame is delivered to the new module and leaves the list, while the one for 0x51 goes on
    // waiting.
    bus->Receive(BusFrame(0x50, {0x65, 0x01}));
    bus->Receive(BusFrame(0x51, {0x65, 0x02}));
    bus->Receive(BusFrame(0x10, {0x65, 0x03})); // owned: not held
    ASSERT_EQ(engine.HeldPackets().size(), 2u);
    bus->Receive(TypeAnswer(0x50, XRL4, 7));
    TEngineTestModule *late = engine.ModuleAt(1);
    ASSERT_EQ(late->GetMainAddress(), 0x50);
    EXPECT_TRUE(late->Handled.contains(QStringLiteral("50 65")));
    ASSERT_EQ(engine.HeldPackets().size(), 1u);
    EXPECT_EQ(engine.HeldPackets()[0].GetAddress(), 0x51);
}

TEST_F(EngineTest, AFailingFrameIsDroppedAndTheNextOneHandled)
{
    // Created before the frames arrive, as it catches only what is printed during its lifetime.
    DebugOutputCatcher debug;
    TEngineTestModule *m = AddModule(0x10);
    m->ThrowOnCommand = 0xED;
    bus->Receive(BusFrame(0x10, {0xED, 0x01}));
    bus->Receive(BusFrame(0x10, {0xEE, 0x01}));
    // The module notes a frame before it throws, so the failing one is listed too. The exception
    // must not leave Receive, or the second frame would never be handled. Both frames also count
    // in the packet log.
    EXPECT_EQ(m->Handled, (QStringList{"10 ed", "10 ee"}));
    ASSERT_FALSE(debug.lines.isEmpty());
    EXPECT_TRUE(debug.lines[0].contains(QStringLiteral("Could not process packet"))) << debug.lines[0].toStdString();
    EXPECT_EQ(engine.PacketLog().ReceivedCount(), 2);
}

TEST_F(EngineTest, BroadcastFrames)
{
    engine.SendDateTime(true, QTime(13, 42, 10), QDate(2024, 12, 31)); // a Tuesday
    engine.RequestInterfaceStatus();
    TEngineTestModule *old = AddModule(0x22, XRL4, 0x1234);
    TEngineTestModule replacement(XRL4);
    replacement.SetSerial(0xABCD);
    engine.SendModuleReplaced(*old, replacement);
    // The serial numbers given: the old one as it was before a replacement.
    engine.SendModuleReplaced(0x22, 0x0F0E, 0xABCD);
    const auto frames = Queued();
    ASSERT_EQ(frames.size(), 6u);
    // Drops the first byte and the last two. In what remains, the third byte counts the bytes
    // behind it: 0x04 stands before 0xD8, 0x01, 13, 42.
    auto data = [&](size_t i) { return std::vector<std::uint8_t>(frames[i].begin() + 1, frames[i].end() - 2); };
    // Days count from Monday as 0, so Tuesday gives 0x01. The 10 seconds are not sent. In the next
    // frame the year takes two bytes, high byte first: 2024 = 0x07E8.
    EXPECT_EQ(data(0), (std::vector<std::uint8_t>{0xFB, 0x00, 0x04, 0xD8, 0x01, 13, 42}));
    EXPECT_EQ(data(1), (std::vector<std::uint8_t>{0xFB, 0x00, 0x05, 0xB7, 31, 12, 0x07, 0xE8}));
    EXPECT_EQ(data(2), (std::vector<std::uint8_t>{0xFB, 0x00, 0x02, 0xAF, 0x01}));
    EXPECT_EQ(data(3), (std::vector<std::uint8_t>{0xF8, 0x00, 0x01, 0x0E}));
    EXPECT_EQ(data(4), (std::vector<std::uint8_t>{0xFB, 0x00, 0x06, 0xA8, 0x22, 0x12, 0x34, 0xAB, 0xCD}));
    EXPECT_EQ(data(5), (std::vector<std::uint8_t>{0xFB, 0x00, 0x06, 0xA8, 0x22, 0x0F, 0x0E, 0xAB, 0xCD}));
    // Both ends of the week: Sunday is 6 and the Monday after it is 0 again. Qt itself counts
    // Monday as 1 and Sunday as 7.
    EXPECT_EQ(DayOfWeekMondayFirst(QDate(2024, 12, 29)), 6);
    EXPECT_EQ(DayOfWeekMondayFirst(QDate(2024, 12, 30)), 0);

    // Offline, a request is dropped and not queued for later, so the queue stays at six frames.
    bus->connected = false; // dropped while offline
    engine.RequestInterfaceStatus();
    EXPECT_EQ(Queued().size(), 6u);
    EXPECT_FALSE(engine.GetOnline());
}

TEST_F(EngineTest, FreeAddresses)
{
    // The search starts behind the given address. With nothing free up to 254 it returns 255 or
    // more, which is no address to hand out, so callers have to check the result.
    EXPECT_EQ(engine.NextFreeAddress(0), 1);
    EXPECT_EQ(engine.NextFreeAddress(254), 255);
    EXPECT_EQ(engine.NextFreeAddress(255), 256);
    TEngineTestModule *m = AddModule(0x01);
    m->Addresses().SetCount(3);
    m->Addresses().SetAddress(1, 0x02);
    EXPECT_EQ(engine.NextFreeAddress(0), 3);
    EXPECT_TRUE(engine.IsAddressInUse(2));
    EXPECT_FALSE(engine.IsAddressInUse(255)) << "slot 2 holds 0xFF, which is never in use";
    // Of the addresses 1 to 254 the module takes 1 and 2, which leaves 252. Its unassigned slot
    // takes none, although the count of uses for 0xFF does include it.
    EXPECT_EQ(engine.CountFreeAddresses(), 252);
    EXPECT_EQ(engine.CountAddressUses(0xFF), 1);
    EXPECT_EQ(engine.CountAddressUses(0x02), 1);
}

TEST_F(EngineTest, AssignAddressesHandsOutFreeAddressesInOrder)
{
    TEngineTestModule *fixed = AddModule(0x01);
    TEngineTestModule *a = AddModule(0x01, XBT4, 0x0A0A, true);  // duplicate of the fixed one
    TEngineTestModule *b = AddModule(0xFF, XBT4, 0x0B0B, true);  // unassigned
    a->Addresses().SetCount(2);
    a->Addresses().SetAddress(1, 0x05);
    TEngineTestModule *c = AddModule(0x05, XRL4); // uses a's sub-address
    (void)c;
    // The fixed module cannot move and keeps 0x01, so the other module at 0x01 has to give way. It
    // gets 0x02, the first free address, and the unassigned one gets 0x03. The results go into
    // NewAddresses.
    ASSERT_TRUE(engine.AssignAddresses());
    EXPECT_EQ(fixed->NewAddresses().GetMainAddress(), 0x01);
    EXPECT_EQ(a->NewAddresses().GetMainAddress(), 0x02);
    EXPECT_EQ(b->NewAddresses().GetMainAddress(), 0x03);
    // Told by serial number: the two address-by-serial modules get their frames.
    const auto frames = Queued();
    EXPECT_GE(frames.size(), 2u);
    EXPECT_EQ(a->GetMainAddress(), 0x01) << "the own addresses follow when the module answers";
}

TEST_F(EngineTest, AssignAddressesStopsWhenAddressesRunOut)
{
    for (int address = 1; address <= 254; ++address)
        AddModule(static_cast<std::uint8_t>(address));
    // Fixed modules hold all of 1 to 254, so nothing is left for this one and the call has to
    // report failure.
    AddModule(0xFF, XBT4, 0x0B0B, true);
    EXPECT_FALSE(engine.AssignAddresses());
}

TEST_F(EngineTest, RemovingAModuleUnhooksTheEngine)
{
    TEngineTestModule *m = AddModule(0x10);
    m->Changed();
    EXPECT_EQ(events, QStringList{"changed 16"});
    // The callback reads the module's address, so the module must still be alive when its removal
    // is reported.
    engine.Modules().Remove(m);
    EXPECT_EQ(events, (QStringList{"changed 16", "removed 16"}));
}

TEST_F(EngineTest, AssignToCopiesEveryModule)
{
    TEngineTestModule *m = AddModule(0x10, XRL4, 0x77);
    m->Memory().SetByte(3, 0x42);
    TTestEngine copy;
    engine.AssignTo(copy);
    ASSERT_EQ(copy.Modules().GetCount(), 1);
    const TModule *c = copy.Modules().GetItem(0);
    EXPECT_EQ(c->GetMainAddress(), 0x10);
    EXPECT_EQ(c->GetSerial(), 0x77);
    // The copied module has to point to its new engine; with the old pointer it would look up and
    // report in the wrong project.
    EXPECT_EQ(c->GetBrindo(), &copy);
}

TEST_F(EngineTest, CopyLeavesOutAModuleTheFactoryRefusesNow)
{
    // The unreleased types were admitted when this module was made.
    const TScopedUnreleasedModules refused(false);
    AddModule(0x10, XRL4, 0x01);
    AddModule(0x11, XDI8, 0x02);
    AddModule(0x12, XRL4, 0x03);
    TTestEngine copy;
    engine.AssignTo(copy);
    ASSERT_EQ(copy.Modules().GetCount(), 2);
    EXPECT_EQ(copy.Modules().GetItem(0)->GetMainAddress(), 0x10);
    EXPECT_EQ(copy.Modules().GetItem(1)->GetMainAddress(), 0x12);
    EXPECT_EQ(engine.Modules().GetCount(), 3);
}

} // namespace

} // namespace
} // namespace brindo_test
