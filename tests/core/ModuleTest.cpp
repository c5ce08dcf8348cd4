/*
 * Drives test modules from both ends of the bus: packets go in through DispatchPacket, and the
 * outcome is read from the handler trace, the link callbacks, the module's state or the frames
 * kept in the engine's SentPackets. The routing tests share a fixture whose link writes into the
 * module's own trace, so one list shows the order of handlers and events together. The later tests
 * build their own modules and cover the clock, link lists, addresses, captions, memory images,
 * actions and copying. A link is registered by pointer and has to be removed before it goes out of
 * scope, and the traces are emptied between steps so that a step is judged by its own events.
 */
#include "TestModel.h"

#include "bus/Utils.h"
#include "core/Frame.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "support/ScopedFlags.h"

#include <gtest/gtest.h>

namespace module_test {
namespace {

namespace {

// A relay-like module at 0x20 with a second page at 0x21: channel 1 on the
// main address, channel 2 on the sub-address. Its links record every event.
struct RoutingFixture : ::testing::Test
{
    RoutingFixture() : module(new TTestModule(XRL4, 16, 2))
    {
        // The second slot has to exist before an address is stored in it and before channel 2 is
        // tied to it by index 1.
        module->Addresses().SetCount(2);
        module->Addresses().StoreAddress(0, 0x20);
        module->Addresses().StoreAddress(1, 0x21);
        module->Channel(1)->SetAddressIdx(1);
        module->SetSerial(0x1A2B);
        module->SetBrindo(&engine);
        link.OnChange = [this](TModule *) { Events() << QStringLiteral("OnChange"); };
        link.OnPacket = [this](const TPacket &p) {
            Events() << QStringLiteral("OnPacket %1").arg(p.GetCommand(), 2, 16, QLatin1Char('0'));
        };
        link.OnAddressesChanged = [this](TModule *) { Events() << QStringLiteral("OnAddressesChanged"); };
        link.OnTimeChanged = [this](TModule *) { Events() << QStringLiteral("OnTimeChanged"); };
        // The link joins last, so nothing the setup raises can reach its callbacks and end up in
        // the first trace a test takes.
        module->AddLink(&link);
    }
    // The module keeps a pointer to link, which is a member of this fixture and is destroyed right
    // after this body runs.
    ~RoutingFixture() override { module->RemoveLink(&link); }

    QStringList &Events() { return module->Trace; }
    // Hands over the trace and empties it, so the next comparison starts from nothing.
    QStringList Take()
    {
        QStringList taken = module->Trace;
        module->Trace.clear();
        return taken;
    }

    TTestBrindo engine;
    TTestModule *module;
    TModuleLink link;
};

// Builds the expected trace from UTF-8 literals; L({}) stands for a frame that must cause no
// event.
QStringList L(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

} // namespace

TEST_F(RoutingFixture, FramesReachTheRightHandlers)
{
    struct Case
    {
        const char *name;
        TPacket packet;
        QStringList seen;
    };
    // A frame from the main address passes the link, HandlePacket, a handler for its command if
    // there is one, and then channel 1. Memory, type and subtype answers stop before the channel,
    // while 0xED goes on to it. A frame from 0x21 skips HandlePacket and reaches channel 2
    // directly. A power-up broadcast is matched by its second byte: 0x30 is ignored, 0x20 reaches
    // the link.
    const Case cases[] = {
        {"status from the main address", MakePacket(0x20, {0xFB, 1, 2}),
         L({"OnPacket fb", "HandlePacket fb", "channel 1 fb"})},
        {"frame from the sub-address", MakePacket(0x21, {0x00, 1, 0, 0}), L({"OnPacket 00", "channel 2 00"})},
        {"frame of another module", MakePacket(0x22, {0x00, 1}), L({})},
        {"frame without command", MakePacket(0x20, {}), L({})},
        {"memory byte", MakePacket(0x20, {0xFE, 0, 1, 5}), L({"OnPacket fe", "HandlePacket fe", "MemoryData fe"})},
        {"memory block", MakePacket(0x20, {0xCC, 0, 4, 1, 2, 3, 4}),
         L({"OnPacket cc", "HandlePacket cc", "MemoryBlock cc"})},
        {"module type", MakePacket(0x20, {0xFF, 0x08, 0x1A, 0x2B, 0, 0x10, 0x20}),
         L({"OnPacket ff", "HandlePacket ff", "ModuleType ff"})},
        {"module status", MakePacket(0x20, {0xED, 0, 0, 0, 0, 0, 0, 0}),
         L({"OnPacket ed", "HandlePacket ed", "ModuleStatus ed", "channel 1 ed"})},
        {"sub-addresses of another module", MakePacket(0x20, {0xB0, 0x09, 0x1A, 0x2B, 0x33}),
         L({"OnPacket b0", "HandlePacket b0", "ModuleSubtype b0"})},
        {"clock broadcast without a clock", MakePacket(0x00, {0xD8, 1, 12, 30}), L({"OnPacket d8"})},
        {"power-up naming another module", MakePacket(0x00, {0xAB, 0x30}), L({})},
        {"power-up naming this module", MakePacket(0x00, {0xAB, 0x20}), L({"OnPacket ab"})},
    };
    for (const Case &c : cases) {
        module->DispatchPacket(c.packet);
        EXPECT_EQ(Take(), c.seen) << c.name;
    }
}

// Write protection cuts off the last step alone: compared with the memory rows above, MemoryData
// and MemoryBlock are missing, while the link and HandlePacket still see both frames.
TEST_F(RoutingFixture, WriteProtectedModulesIgnoreMemoryAnswers)
{
    module->SetWriteProtected(true);
    module->DispatchPacket(MakePacket(0x20, {0xFE, 0, 1, 5}));
    module->DispatchPacket(MakePacket(0x20, {0xCC, 0, 4, 1, 2, 3, 4}));
    EXPECT_EQ(Take(), L({"OnPacket fe", "HandlePacket fe", "OnPacket cc", "HandlePacket cc"}));
}

TEST_F(RoutingFixture, BootloaderStateFollowsTheFrames)
{
    struct Step { TPacket packet; bool inBootloader; QStringList seen; };
    // The steps build on one another, so their order matters. OnChange appears where the state
    // flips: 0x65 enters the bootloader, 0x67 and 0xFF keep it without an event, 0x00 leaves it,
    // 0x68 enters again. The final power-up broadcast ends it without passing through HandlePacket
    // or the channel.
    const Step steps[] = {
        {MakePacket(0x20, {0x65}), true, L({"OnPacket 65", "HandlePacket 65", "OnChange", "channel 1 65"})},
        {MakePacket(0x20, {0x67}), true, L({"OnPacket 67", "HandlePacket 67", "channel 1 67"})},
        {MakePacket(0x20, {0xFF, 0x08}), true, L({"OnPacket ff", "HandlePacket ff", "ModuleType ff"})},
        {MakePacket(0x20, {0x00}), false, L({"OnPacket 00", "HandlePacket 00", "OnChange", "channel 1 00"})},
        {MakePacket(0x20, {0x68}), true, L({"OnPacket 68", "HandlePacket 68", "OnChange", "channel 1 68"})},
        {MakePacket(0x00, {0xAB, 0x20}), false, L({"OnPacket ab", "OnChange"})},
    };
    for (const Step &step : steps) {
        module->DispatchPacket(step.packet);
        EXPECT_EQ(module->GetIsInBootloader(), step.inBootloader) << step.packet.ToHexString().toStdString();
        EXPECT_EQ(Take(), step.seen) << step.packet.ToHexString().toStdString();
    }
}

TEST_F(RoutingFixture, SubAddressAnswerFillsTheSlotsAndMarksTheModuleDetected)
{
    // With three slots, the answer's 0x31 and 0x32 go to slots 1 and 2, and the main address 0x20
    // stays. The two trailing 0xFF bytes have no slot to fill.
    module->Addresses().SetCount(3);
    int addressEvents = 0;
    TModuleLink counter;
    counter.OnAddressesChanged = [&](TModule *) { ++addressEvents; };
    module->AddLink(&counter);
    module->DispatchPacket(MakePacket(0x20, {0xB0, 0x08, 0x1A, 0x2B, 0x31, 0x32, 0xFF, 0xFF}));
    EXPECT_EQ(module->Addresses().GetText(), QStringLiteral("20,31,32"));
    // Two slots were filled and two events are expected, so the module does not gather them into
    // one.
    EXPECT_EQ(addressEvents, 2);
    EXPECT_TRUE(module->GetDetected());
    // The counter and the integer it captures are locals, while the module belongs to the fixture
    // and outlives this body.
    module->RemoveLink(&counter);
}

TEST_F(RoutingFixture, SubAddressAnswerOfAnotherModuleChangesNothing)
{
    // One answer differs in the type byte (0x09 for 0x08), the other in the low serial byte (0x2C
    // for 0x2B). Both type and serial have to match before an answer is taken.
    for (const TPacket &packet : {MakePacket(0x20, {0xB0, 0x09, 0x1A, 0x2B, 0x31}),
                                  MakePacket(0x20, {0xB0, 0x08, 0x1A, 0x2C, 0x31})}) {
        module->DispatchPacket(packet);
        EXPECT_EQ(module->Addresses().GetText(), QStringLiteral("20,21"));
        EXPECT_FALSE(module->GetDetected());
    }
}

TEST_F(RoutingFixture, ThermostatSlotIsFilledFromTheLastByte)
{
    // With address type 2 on slot 1, the slot takes 0x44 from the end of the answer and not the
    // 0xFF in the first address position, which an ordinary slot 1 would read.
    module->Addresses().SetAddressType(1, 2);
    module->DispatchPacket(MakePacket(0x20, {0xB0, 0x08, 0x1A, 0x2B, 0xFF, 0xFF, 0xFF, 0x44}));
    EXPECT_EQ(module->Addresses().GetAddress(1), 0x44);
}

TEST_F(RoutingFixture, ShortFramesAreIgnoredNotReadPastTheirData)
{
    module->Addresses().SetCount(3);
    // Each frame stops before bytes the handler needs; the bytes after the
    // data would match (type 0x08, serial 0x1A2B, addresses 0x08).
    const TPacket shortAnswers[] = {
        MakePacket(0x20, {0xB0, 0x08, 0x1A}, ppLow, 0x2B),
        MakePacket(0x20, {0xB0, 0x08, 0x1A, 0x2B, 0x31}, ppLow, 0x08),
    };
    // The first answer ends inside the serial, which the filler 0x2B would complete. The second
    // has the whole serial and one address but lacks the remaining three, and even its 0x31 is not
    // taken over: an answer counts as a whole or not at all.
    for (const TPacket &packet : shortAnswers) {
        module->DispatchPacket(packet);
        EXPECT_EQ(module->Addresses().GetText(), QStringLiteral("20,21,FF"));
        EXPECT_FALSE(module->GetDetected());
    }
    // A power-up frame without the address byte names nobody.
    module->DispatchPacket(MakePacket(0x00, {0xAB}, ppLow, 0x20));
    // The trace is of no interest here; the check that follows is on the bootloader state.
    Take();
    // Entering the bootloader first makes the short power-up frame testable: if the filler 0x20
    // were read as its address, the module would leave the bootloader.
    module->DispatchPacket(MakePacket(0x20, {0x65}));
    module->DispatchPacket(MakePacket(0x00, {0xAB}, ppLow, 0x20));
    EXPECT_TRUE(module->GetIsInBootloader());
}

TEST(ModuleClock, ClockFramesUpdateTheTimeOfModulesWithAClock)
{
    TTestClockModule module;
    module.Addresses().StoreAddress(0, 0x40);
    QStringList events;
    TModuleLink link;
    link.OnTimeChanged = [&](TModule *) { events << QStringLiteral("time"); };
    link.OnPacket = [&](const TPacket &) { events << QStringLiteral("packet"); };
    module.AddLink(&link);
    TTimeCollection &time = module.GetTime();

    // Day, month, then the year with its high byte first: 0x07E9 is 2025.
    module.DispatchPacket(MakePacket(0x00, {0xB7, 14, 7, 0x07, 0xE9}));
    EXPECT_EQ(time.DateTime.date(), QDate(2025, 7, 14));
    // Weekday, hour, minute. The time frame replaces the time part and must leave the date set by
    // the frame before it.
    module.DispatchPacket(MakePacket(0x00, {0xD8, 3, 21, 5}));
    EXPECT_EQ(time.DateTime.time(), QTime(21, 5));
    EXPECT_EQ(time.DayOfWeek, 3);
    EXPECT_EQ(time.DateTime.date(), QDate(2025, 7, 14));
    module.DispatchPacket(MakePacket(0x00, {0xAF, 1}));
    EXPECT_TRUE(time.DaylightSaving);
    // A date that does not exist keeps the date.
    module.DispatchPacket(MakePacket(0x00, {0xB7, 31, 2, 0x07, 0xE9}));
    EXPECT_EQ(time.DateTime.date(), QDate(2025, 7, 14));
    // Four frames, four pairs: the rejected 31 February still raises OnTimeChanged, so a listener
    // cannot take that event as proof that the value differs.
    EXPECT_EQ(events, QStringList({"packet", "time", "packet", "time", "packet", "time", "packet", "time"}));
    // An impossible time raises; the engine drops it.
    EXPECT_THROW(module.DispatchPacket(MakePacket(0x00, {0xD8, 3, 24, 0})), Exception);

    // Short clock frames change nothing: the bytes past them would.
    events.clear();
    // The fillers are chosen so that reading too far would show: 30 would make the time 10:30,
    // 0xE9 would make the date 1 January 2025, and 0 would switch daylight saving off.
    module.DispatchPacket(MakePacket(0x00, {0xD8, 1, 10}, ppLow, 30));
    module.DispatchPacket(MakePacket(0x00, {0xB7, 1, 1, 0x07}, ppLow, 0xE9));
    module.DispatchPacket(MakePacket(0x00, {0xAF}, ppLow, 0));
    // QDateTime compares points in time, so the expected value has to be built in UTC too; built
    // as local time it would fail on machines in other zones.
    EXPECT_EQ(time.DateTime, QDateTime(QDate(2025, 7, 14), QTime(21, 5), Qt::UTC));
    EXPECT_TRUE(time.DaylightSaving);
    // The link still hears about a short frame through OnPacket; it is the time event that is
    // missing.
    EXPECT_EQ(events, QStringList({"packet", "packet", "packet"}));
    module.RemoveLink(&link);
}

TEST(ModuleClock, ClockFramesReachTheClockOnceWhereverTheyComeFrom)
{
    // A clock broadcast is no frame of the module itself: the module's own
    // handling and its bootloader state are left alone. The same frame from
    // the module's own address is one of its frames, and sets the clock once.
    TTestClockModule module;
    module.Addresses().StoreAddress(0, 0x40);
    TModuleLink link;
    link.OnPacket = [&](const TPacket &) { module.Trace << QStringLiteral("packet"); };
    link.OnChange = [&](TModule *) { module.Trace << QStringLiteral("change"); };
    link.OnTimeChanged = [&](TModule *) { module.Trace << QStringLiteral("time"); };
    module.AddLink(&link);
    // Being in the bootloader beforehand gives the broadcasts a state they could wrongly end. The
    // events of this frame are dropped before the cases start.
    module.DispatchPacket(MakePacket(0x40, {0x65}));
    ASSERT_TRUE(module.GetIsInBootloader());
    module.Trace.clear();

    struct Case
    {
        const char *name;
        TPacket packet;
        bool inBootloader;
        QStringList seen;
    };
    // The row from 0x40 has to come last, because as a frame of the module itself it ends the
    // bootloader state that the three broadcasts are checked against. It also shows the order:
    // packet, HandlePacket, state change, then a single time event.
    const Case cases[] = {
        {"time broadcast", MakePacket(0x00, {0xD8, 3, 21, 5}), true, L({"packet", "time"})},
        {"date broadcast", MakePacket(0x00, {0xB7, 14, 7, 0x07, 0xE9}), true, L({"packet", "time"})},
        {"daylight saving broadcast", MakePacket(0x00, {0xAF, 1}), true, L({"packet", "time"})},
        {"time from the module's own address", MakePacket(0x40, {0xD8, 3, 22, 5}), false,
         L({"packet", "HandlePacket d8", "change", "time"})},
    };
    for (const Case &c : cases) {
        module.DispatchPacket(c.packet);
        EXPECT_EQ(module.GetIsInBootloader(), c.inBootloader) << c.name;
        EXPECT_EQ(module.Trace, c.seen) << c.name;
        module.Trace.clear();
    }
    // The date comes from the second row and the time from the last one, 22:05, which replaced the
    // 21:05 of the first row.
    EXPECT_EQ(module.GetTime().DateTime, QDateTime(QDate(2025, 7, 14), QTime(22, 5), Qt::UTC));
    module.RemoveLink(&link);
}

TEST(ModuleLinks, EventsGoToTheLinksInRegistrationOrder)
{
    TTestModule module;
    QStringList calls;
    // The link called empty has no callbacks set, so every Do call below also shows that unset
    // callbacks are skipped.
    TModuleLink first, second, empty;
    first.OnChange = [&](TModule *) { calls << QStringLiteral("first change"); };
    first.OnAddressesChanged = [&](TModule *) { calls << QStringLiteral("first addresses"); };
    second.OnChange = [&](TModule *) {
        calls << QStringLiteral("second change");
        // Removing a link while the list is being walked must neither skip nor repeat a later one.
        // The second DoChange then reaches second but no longer first.
        module.RemoveLink(&first); // a form closing in its handler
    };
    second.OnTimeChanged = [&](TModule *) { calls << QStringLiteral("second time"); };
    module.AddLink(&first);
    module.AddLink(&empty);
    module.AddLink(&second);
    module.DoAddressesChanged();
    module.DoTimeChanged();
    module.DoChange();
    module.DoChange();
    EXPECT_EQ(calls, QStringList({"first addresses", "second time", "first change", "second change", "second change"}));
    EXPECT_EQ(module.Links().GetCount(), 2);
    module.RemoveLink(&second);
    module.RemoveLink(&empty);

    // On its own, the list allows duplicates: Add returns the new index, and Remove drops the
    // earliest match and returns where it was, or -1 if there is none. From first, second, first
    // it leaves second, first, so index 1 holds first again.
    TModuleLinks links;
    EXPECT_EQ(links.Add(&first), 0);
    EXPECT_EQ(links.Add(&second), 1);
    EXPECT_EQ(links.Add(&first), 2);
    EXPECT_EQ(links.Remove(&empty), -1);
    EXPECT_EQ(links.Remove(&first), 0);
    EXPECT_EQ(links.GetCount(), 2);
    EXPECT_EQ(links.GetItem(1), &first);
}

TEST(Module, InitGivesTheDefaults)
{
    // The arguments after the type are the memory size and the number of channels, as the size
    // check below and the channel tests show.
    TTestModule module(XRL4, 32, 0);
    EXPECT_EQ(module.GetTypeId(), XRL4);
    EXPECT_EQ(module.GetBuild(), 0);
    EXPECT_EQ(module.GetSerial(), 0);
    EXPECT_EQ(module.GetCaption(), QString());
    EXPECT_EQ(module.GetUnits(), 1);
    EXPECT_EQ(module.GetTransferSpeed(), tsBulk);
    EXPECT_FALSE(module.GetDynamicAddress());
    EXPECT_FALSE(module.GetWriteProtected());
    // 0xFF means that no address is set; requests to the bus are held back while the main address
    // has this value.
    EXPECT_EQ(module.GetMainAddress(), 0xFF);
    EXPECT_EQ(module.Memory().GetSize(), 32);
    EXPECT_EQ(module.GetMaxActions(), 500);
    EXPECT_EQ(module.GetBrindo(), nullptr);
}

TEST(Module, CaptionsTakeTheModelNameAndTheAddressNotation)
{
    // The notation is not a property of the module: switching it here changes the text of later
    // GetFullCaption calls without touching the module.
    TScopedDecimalAddresses notation;
    TTestModule module(XGL1_2, 0, 0);
    // Setting an empty caption brings in the model name, whereas a module whose caption was not
    // set reports an empty one.
    module.SetCaption(QString());
    EXPECT_EQ(module.GetCaption(), QStringLiteral("XGL1-2"));
    EXPECT_EQ(module.GetCaptionLimit(), -1) << "no size, no limit";
    module.SetCaption(QStringLiteral("Entrée principale"));
    EXPECT_EQ(module.GetCaption(), QStringLiteral("Entrée principale"));
    // The limit counts characters, not UTF-8 bytes: five keep the whole word part "Entré",
    // although its é takes two bytes in UTF-8.
    module.SetCaptionSize(5);
    EXPECT_EQ(module.GetCaptionLimit(), 5);
    EXPECT_EQ(module.GetCaption(), QStringLiteral("Entré")) << "a smaller size cuts the caption held";
    // Zero lifts the limit, so the long caption can be stored whole before the larger size is
    // tried.
    module.SetCaptionSize(0);
    module.SetCaption(QStringLiteral("Entrée principale"));
    module.SetCaptionSize(20);
    EXPECT_EQ(module.GetCaption(), QStringLiteral("Entrée principale")) << "a larger size cuts nothing";
    module.SetCaptionSize(5);
    module.SetCaption(QStringLiteral("Entrée principale"));
    EXPECT_EQ(module.GetCaption(), QStringLiteral("Entré"));

    // The unused slot in the middle must not show up in the caption: 10,FF,12 becomes "16,18" in
    // decimal. The variant with the serial shows the main address alone, and adds the serial, in
    // hexadecimal in both notations, once the address is dynamic.
    module.Addresses().SetText(QStringLiteral("10,FF,12"));
    module.SetSerial(0x1A2B);
    notation.Set(true);
    EXPECT_EQ(module.GetFullCaption(), QStringLiteral("16,18. Entré"));
    EXPECT_EQ(module.GetFullCaptionWithSerial(), QStringLiteral("16. Entré"));
    module.SetDynamicAddress(true);
    EXPECT_EQ(module.GetFullCaptionWithSerial(), QStringLiteral("16. Entré (1A2B)"));
    notation.Set(false);
    EXPECT_EQ(module.GetFullCaption(), QStringLiteral("10,12. Entré"));
    EXPECT_EQ(module.GetFullCaptionWithSerial(), QStringLiteral("10. Entré (1A2B)"));
    EXPECT_FALSE(module.GetIsVirtual());
    // A module counts as virtual for as long as its serial is zero.
    module.SetSerial(0);
    EXPECT_TRUE(module.GetIsVirtual());
}

TEST(Module, FramesItSends)
{
    TTestBrindo engine;
    auto *module = new TTestModule(XRL4, 0, 0);
    module->SetBrindo(&engine);
    module->SetSerial(0x1A2B);
    module->RequestStatus(); // main address 0xFF: nothing
    module->Addresses().StoreAddress(0, 0x20);
    module->RequestStatus();
    module->SendChangeSerial(0x3C4D);
    // ASSERT ends the test here if a frame is missing; going on would index past the end of the
    // vector.
    ASSERT_EQ(engine.SentPackets.size(), 2u);
    EXPECT_EQ(engine.SentPackets[0].ToHexString(), MakePacket(0x20, {0xFA, 0xFF}, ppLow).ToHexString());
    EXPECT_EQ(engine.SentPackets[1].ToHexString(),
              MakePacket(0x20, {0x6A, 0x08, 0x1A, 0x2B, 0x20, 0x3C, 0x4D}, ppFirmware).ToHexString());
    // Sending the change does not touch the serial held by the module, although the frame already
    // carries 0x3C4D as the new one.
    EXPECT_EQ(module->GetSerial(), 0x1A2B);
}

TEST(Module, ApplyAddressesTellsAnAddressBySerialModuleItsNewAddresses)
{
    TTestBrindo engine;
    auto *module = new TTestModule(XGL4, 0, 0);
    module->SetBrindo(&engine);
    module->SetDynamicAddress(true);
    module->SetSerial(0x0102);
    // Set beforehand so that ApplyAddresses has something to clear; the module has to be detected
    // anew at its new addresses.
    module->SetDetected(true);
    TBusAddresses wanted;
    wanted.SetText(QStringLiteral("30,31,FF,FF,FF"));

    module->ApplyAddresses(wanted);
    EXPECT_FALSE(module->GetDetected());
    EXPECT_EQ(module->GetMainAddress(), 0xFF); // follows the module's answer
    // The 0x6A frame goes to the current main address, here still 0xFF, and names the module by
    // type and serial next to the new address 0x30. The 0x6B frame follows to 0x30 itself with the
    // four sub-addresses.
    ASSERT_EQ(engine.SentPackets.size(), 2u);
    EXPECT_EQ(engine.SentPackets[0].ToHexString(),
              MakePacket(0xFF, {0x6A, 0x20, 0x01, 0x02, 0x30, 0x01, 0x02}, ppFirmware).ToHexString());
    EXPECT_EQ(engine.SentPackets[1].ToHexString(),
              MakePacket(0x30, {0x6B, 0x20, 0x01, 0x02, 0x31, 0xFF, 0xFF, 0xFF}, ppFirmware).ToHexString());

    // Emptied so that indexes 0 and 1 below mean the frames of the second round.
    engine.SentPackets.clear();
    module->Addresses().StoreAddress(0, 0x25);
    module->NewAddresses().SetText(QStringLiteral("30,31"));
    // Here the order is reversed: the sub-addresses go first and the main address last, both sent
    // to 0x25, the address the module still has at that moment. Byte 4 of the 0x6A frame is the
    // new main address.
    module->ApplyNewAddresses();
    ASSERT_EQ(engine.SentPackets.size(), 2u);
    EXPECT_EQ(engine.SentPackets[0].GetData(0), 0x6B);
    EXPECT_EQ(engine.SentPackets[0].GetAddress(), 0x25);
    EXPECT_EQ(engine.SentPackets[1].GetData(0), 0x6A);
    EXPECT_EQ(engine.SentPackets[1].GetAddress(), 0x25);
    EXPECT_EQ(engine.SentPackets[1].GetData(4), 0x30);
}

TEST(Module, ApplyAddressesOfAFixedAddressModuleTakesTheSet)
{
    TTestModule module(XRL4, 0, 0);
    TBusAddresses wanted;
    wanted.SetText(QStringLiteral("30,31"));
    int events = 0;
    TModuleLink link;
    link.OnAddressesChanged = [&](TModule *) { ++events; };
    module.AddLink(&link);
    module.ApplyNewAddresses(); // not by serial: nothing
    EXPECT_EQ(events, 0);
    // A module with a fixed address takes the set over at once, with no frame and no answer to
    // wait for, which is why this test needs no engine.
    module.ApplyAddresses(wanted);
    EXPECT_EQ(module.Addresses().GetText(), QStringLiteral("30,31"));
    EXPECT_EQ(events, 2);
    module.RemoveLink(&link);
}

TEST(Module, AChannelThatLosesItsAddressTakesItsActionsAlong)
{
    TTestBrindo engine;
    auto *buttons = new TTestModule(XBT8, 0, 2, chPushButton);
    auto *relays = new TTestModule(XRL4, 8, 2);
    buttons->SetBrindo(&engine);
    relays->SetBrindo(&engine);
    buttons->Addresses().SetText(QStringLiteral("10,11"));
    buttons->Channel(1)->SetAddressIdx(1);
    relays->Channel(0)->Actions().Add(buttons->Channel(0), 1);
    relays->Channel(1)->Actions().Add(buttons->Channel(1), 1);
    // Building the actions may already have saved the module, so the counter starts from zero just
    // before the step under test.
    relays->SaveCount = 0;

    // Clearing slot 1 takes the address from button channel 2. Its action disappears from both
    // ends and the relay module is saved once, while the action of channel 1, still at 0x10,
    // stays.
    buttons->Addresses().SetAddress(1, 0xFF);
    EXPECT_EQ(relays->Channel(0)->Actions().GetCount(), 1);
    EXPECT_EQ(relays->Channel(1)->Actions().GetCount(), 0);
    EXPECT_EQ(buttons->Channel(1)->Actions().GetCount(), 0);
    EXPECT_EQ(relays->SaveCount, 1);
}

TEST(Module, SaveToMemoryRestoresWriteProtectedBytes)
{
    TTestModule module(XRL4, 8, 0);
    module.Memory().SetMemoryText(QStringLiteral("0001020304050607"));
    module.Memory().TakeSnapshot();
    module.Memory().WriteProtect(3, true);
    // The encoder asks for byte 3 as well, although it is protected. Bytes it does not mention
    // become 0xFF, and byte 3 gets back its 0x03 in place of 0x33, which gives 10FFFF03FFFFFFFF.
    module.Encoded = {{0, 0x10}, {3, 0x33}};
    module.SaveToMemory();
    EXPECT_EQ(module.Memory().GetMemoryText(), QStringLiteral("10FFFF03FFFFFFFF"));
    EXPECT_TRUE(module.GetHasChanges());
}

TEST(Module, FrameDataGuardReadsOnlyTheFramesData)
{
    // The buffer past the data holds what an earlier frame left there.
    TPacket packet = MakePacket(0x20, {0xFF, 0x01, 0x02}, ppLow, 0x77);
    EXPECT_TRUE(HasData(packet, 3));
    EXPECT_FALSE(HasData(packet, 4));
    EXPECT_EQ(DataAt(packet, 2), 0x02);
    // GetData reads the buffer without regard to the data size and returns the filler, while
    // DataAt refuses the same index. Handlers that may meet short frames need the guarded form.
    EXPECT_EQ(packet.GetData(3), 0x77);
    EXPECT_THROW(DataAt(packet, 3), Exception);
    EXPECT_THROW(DataAt(packet, -1), Exception);
}

TEST(Module, EncodeThatRaisesHalfwayLeavesBothImagesAsTheyWere)
{
    // An end-marker type, a write-protected byte: every step SaveToMemory
    // takes after the encoder must be undone as well.
    for (const TModuleType type : {XRL4, XKY8}) {
        TTestModule module(type, 8, 0);
        module.Memory().SetMemoryText(QStringLiteral("0001020304050607"));
        // The snapshot differs from the image in its last byte, so restoring one from the other,
        // or leaving an end marker behind, would be noticed.
        module.Memory().SetSnapshotText(QStringLiteral("0001020304050600"));
        module.Memory().WriteProtect(3, true);
        module.Encoded = {{0, 0x10}, {5, 0x55}};
        module.FailEncode = true;
        EXPECT_THROW(module.SaveToMemory(), Exception) << type;
        EXPECT_EQ(module.Memory().GetMemoryText(), QStringLiteral("0001020304050607")) << type;
        EXPECT_EQ(module.Memory().GetSnapshotText(), QStringLiteral("0001020304050600")) << type;

        // The same module then encodes normally, so the failed attempt has left nothing behind
        // that blocks the next save.
        module.FailEncode = false;
        module.SaveToMemory();
        EXPECT_EQ(module.Memory().GetByte(0), 0x10) << "a whole encode replaces the image";
    }
}

TEST(Module, EndMarkerTypesWriteTheirLastByteWithEveryChange)
{
    TTestModule module(XKY8, 4, 0);
    module.Memory().SetMemoryText(QStringLiteral("01FFFF00"));
    module.Memory().SetSnapshotText(QStringLiteral("01FFFF00"));
    module.Encoded = {{0, 0x01}};
    module.SaveToMemory();
    EXPECT_EQ(module.Memory().GetMemoryText(), QStringLiteral("01FFFFFF"));
    // Nothing but the last byte moved, from 0x00 to 0xFF, and that alone does not count as a
    // change to be written.
    EXPECT_EQ(module.Memory().GetChangedCount(), 0);
    module.Encoded = {{0, 0x02}};
    module.SaveToMemory();
    EXPECT_TRUE(module.Memory().IsChanged(0));
    // Byte 3 is 0xFF before and after this save, yet it is marked because byte 0 changed from 0x01
    // to 0x02. That makes two changed bytes where a plain comparison would find one.
    EXPECT_TRUE(module.Memory().IsChanged(3));
    EXPECT_EQ(module.Memory().GetChangedCount(), 2);

    TTestModule other(XRL4, 4, 0); // not an end-marker type
    other.Memory().TakeSnapshot();
    other.SaveToMemory();
    EXPECT_EQ(other.Memory().GetChangedCount(), 0);
}

TEST(Module, ResetToDefaultsResetsChannelsLayerAndTerminator)
{
    TTestClockModule module;
    // The values are moved away from their defaults first; otherwise the reset could do nothing
    // and still pass.
    module.SetLayer(3);
    module.SetTerminator(true);
    module.GetTime().DaylightSaving = false;
    module.Channel(0)->SetCaption(QStringLiteral("Autre"));
    module.ResetToDefaults();
    EXPECT_EQ(module.GetLayer(), 0);
    EXPECT_FALSE(module.GetTerminator());
    EXPECT_TRUE(module.GetTime().DaylightSaving);
    EXPECT_EQ(module.Channel(0)->GetCaption(), QStringLiteral("Canal 1"));
}

TEST(Module, ChannelsAndActionsOfTheModule)
{
    TTestBrindo engine;
    auto *buttons = new TTestModule(XBT8, 0, 3, chPushButton);
    auto *relays = new TTestModule(XRL4, 0, 2);
    buttons->SetBrindo(&engine);
    relays->SetBrindo(&engine);
    buttons->Addresses().StoreAddress(0, 0x10);
    relays->Addresses().StoreAddress(0, 0x20);
    buttons->Channel(2)->SetOptions({coLocal});
    EXPECT_FALSE(relays->HasActions());
    relays->Channel(0)->Actions().Add(buttons->Channel(0), 1);
    relays->Channel(1)->Actions().Add(relays->Channel(0), 1);
    EXPECT_TRUE(relays->HasActions());
    EXPECT_EQ(relays->GetActionCount(), 3); // one towards a button, one inside the module counted twice
    // An action counts at the module whose channels it was added to, so the buttons report none
    // although a relay responds to one of them.
    EXPECT_EQ(buttons->GetActionCount(), 0);

    QStringList visited;
    // The second argument is a bit mask with the lowest bit for channel 1: 0x07 asks for three
    // channels and 0x02 for channel 2. FindChannel takes the same mask, so 0x02 finds Channel(1).
    buttons->ForEachChannel(0x10, 0x07, [&](TModule *, TChannel *c) { visited << c->GetCaption(); });
    EXPECT_EQ(visited, QStringList({"Canal 1", "Canal 2"})); // channel 3 is local
    visited.clear();
    buttons->ForEachChannel(0x10, 0x02, [&](TModule *, TChannel *c) { visited << c->GetCaption(); });
    EXPECT_EQ(visited, QStringList({"Canal 2"}));
    EXPECT_EQ(buttons->FindChannel(0x10, 0x02, atInitiator), buttons->Channel(1));

    // Deleting from the relay side has to clear the button's end too, or its list would keep an
    // entry with no partner.
    relays->DeleteAllActions();
    EXPECT_FALSE(relays->HasActions());
    EXPECT_EQ(buttons->Channel(0)->Actions().GetCount(), 0);
}

TEST(Module, LogMessagesGoToTheEngine)
{
    TTestBrindo engine;
    auto *module = new TTestModule(XRL4, 0, 0);
    module->SetBrindo(&engine);
    module->Addresses().StoreAddress(0, 0x20);
    module->SetCaption(QStringLiteral("Cave"));
    // The log line follows the address notation in force, so 0x20 appears as 32.
    const TScopedDecimalAddresses decimal(true);
    module->LogMessage(QStringLiteral("LoadActions"), QStringLiteral("Référence incorrecte"));
    EXPECT_EQ(engine.Log(), QStringList({"32. Cave - LoadActions - Référence incorrecte"}));
}

TEST(Module, AssignToCopiesTheModuleButNotItsChannels)
{
    TTestModule source(XRL4, 8, 2);
    source.SetBuild(0x1234);
    source.SetSerial(0x4321);
    source.Memory().SetMemoryText(QStringLiteral("0102030405060708"));
    // The two images differ in their last byte, so a copy that filled both from the same source
    // would fail below.
    source.Memory().SetSnapshotText(QStringLiteral("0102030405060700"));
    source.Addresses().SetCount(2);
    source.Addresses().StoreAddress(0, 0x20);
    source.Addresses().StoreAddress(1, 0x21);
    source.SetCaption(QStringLiteral("Garage"));
    source.SetLayer(2);
    source.SetRemark(QStringLiteral("près de la porte"));
    source.SetTerminator(true);
    source.SetWriteProtected(true);
    source.Channel(0)->SetCaption(QStringLiteral("Lampe"));

    TTestModule dest(XRL4, 8, 2);
    // The destination already has both slots, and its link is added before the copy, so that the
    // count of zero shows AssignTo itself raising no address event.
    dest.Addresses().SetCount(2);
    int events = 0;
    TModuleLink link;
    link.OnAddressesChanged = [&](TModule *) { ++events; };
    dest.AddLink(&link);
    source.AssignTo(dest);
    EXPECT_EQ(dest.GetBuild(), 0x1234);
    EXPECT_EQ(dest.GetSerial(), 0x4321);
    EXPECT_EQ(dest.Memory().GetMemory(), source.Memory().GetMemory());
    EXPECT_EQ(dest.Memory().GetSnapshot(), source.Memory().GetSnapshot());
    EXPECT_EQ(dest.Addresses().GetText(), QStringLiteral("20,21"));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(dest.GetCaption(), QStringLiteral("Garage"));
    EXPECT_EQ(dest.GetLayer(), 2);
    EXPECT_EQ(dest.GetRemark(), QStringLiteral("près de la porte"));
    EXPECT_TRUE(dest.GetTerminator());
    // Write protection stays with the module it was set on; it is not part of the copy, unlike the
    // terminator flag.
    EXPECT_FALSE(dest.GetWriteProtected());
    EXPECT_EQ(dest.Channel(0)->GetCaption(), QStringLiteral("Canal 1"));
    dest.RemoveLink(&link);
}

} // namespace
} // namespace module_test
