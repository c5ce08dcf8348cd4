/*
 * Checks how actions are written to module memory as byte tables and read back, for mask groups,
 * six-byte records, atmosphere pairs with separate parameter rows, and the five-byte table of a
 * whole module. The usual path is to link actions, erase the memory to 0xFF, save, and compare raw
 * bytes; a load then rebuilds actions from those bytes or from bytes put there by hand. The tables
 * hold module addresses and channel bits, not pointers, so a load has to find the initiators again
 * through the engine that the modules share. 0xFF ends a table that is not full, which makes the
 * erased memory read as an empty one. Problems show up as a false result or as lines in the
 * engine's log.
 */
#include "TestModel.h"

#include "core/ActionLookup.h"
#include "core/ModuleInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace action_tables_test {
namespace {

namespace {

using TBytes = std::vector<std::uint8_t>;

// Two initiator modules at 0x10 and 0x11 (channel Ids 1, 2, 4, 8) and a
// subject module at 0x20 whose channels keep their actions in its memory.
struct ActionTableFixture : ::testing::Test
{
    ActionTableFixture()
    {
        a = Join(new TTestModule(XBT8, 16, 4, chPushButton), 0x10);
        b = Join(new TTestModule(XBT8, 16, 4, chPushButton), 0x11);
        subject = Join(new TTestModule(XRL4, 512, 2, chRelay), 0x20);
        // Setup may log as well; clearing here lets a test count on the log holding just what its
        // own calls produced.
        engine.Log().clear();
    }

    template <typename M>
    M *Join(M *module, std::uint8_t address)
    {
        module->Addresses().StoreAddress(0, address);
        module->SetBrindo(&engine);
        return module;
    }

    TChannel *S(int index) { return subject->Channel(index); }
    TChannelActions &Actions(int index = 0) { return S(index)->Actions(); }

    // Adds an action to the subject's channel number index. The parameters are set even when left
    // out, so they start at 0 and the expected bytes do not depend on what Add leaves in them.
    TChannelAction *Link(TChannel *initiator, int code, std::uint8_t p0 = 0, std::uint8_t p1 = 0, std::uint8_t p2 = 0,
                         int index = 0)
    {
        TChannelAction *action = Actions(index).Add(initiator, code);
        action->SetParam(0, p0);
        action->SetParam(1, p1);
        action->SetParam(2, p2);
        return action;
    }

    void Put(int address, const TBytes &bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            subject->Memory().SetByte(address + static_cast<int>(i), bytes[i]);
    }
    TBytes Get(int address, int count)
    {
        TBytes bytes;
        for (int i = 0; i < count; ++i)
            bytes.push_back(subject->Memory().GetByte(address + i));
        return bytes;
    }
    // The second argument of Fill is the last address, not a length, hence the - 1. An erased byte
    // looks the same as a written end marker, so a test that must prove the marker was written
    // first puts other values there.
    void Clear() { subject->Memory().Fill(0, subject->Memory().GetSize() - 1, 0xFF); }

    // (initiator, code, params) of the actions whose subject is the channel, in list order.
    using TEntry = std::tuple<TChannel *, int, int, int, int>;
    // A channel's list may also hold actions with another subject, so those are filtered out.
    // Initiators are compared by pointer: a reloaded action matches only if it refers to the very
    // same channel object.
    std::vector<TEntry> SubjectEntries(TChannel *channel)
    {
        std::vector<TEntry> entries;
        for (int i = 0; i < channel->Actions().GetCount(); ++i) {
            const TChannelAction *action = channel->Actions().GetItem(i);
            if (action->GetSubject() == channel)
                entries.emplace_back(action->GetInitiator(), action->GetActionCode(), action->GetParam(0),
                                     action->GetParam(1), action->GetParam(2));
        }
        return entries;
    }
    // For loads that regroup the actions by code and so may change their order. The set also
    // merges equal entries, so a test that cares about duplicates has to check the size of the
    // vector.
    std::set<TEntry> Sorted(const std::vector<TEntry> &entries) { return {entries.begin(), entries.end()}; }

    // The log lines without the module caption.
    QStringList LogTail()
    {
        // Section 1 runs from behind the first separator to the end of the line, so "caption -
        // LoadActions - text" becomes "LoadActions - text" and later separators survive.
        QStringList lines;
        for (const QString &line : engine.Log())
            lines << line.section(QStringLiteral(" - "), 1);
        return lines;
    }

    TTestBrindo engine;
    TTestModule *a = nullptr;
    TTestModule *b = nullptr;
    TTestModule *subject = nullptr;
};

} // namespace

// Mask table

TEST_F(ActionTableFixture, MaskTableGroupsInitiatorsByCodeAndAddress)
{
    Link(a->Channel(0), 0);
    Link(b->Channel(1), 0);
    Link(a->Channel(2), 0);
    Link(a->Channel(3), 2);
    Link(a->Channel(0), 1, 0, 0, 0, 1); // another channel's action stays out
    Clear();

    // Three groups of six bytes from address 10, one group per action code. In group 0, channels 0
    // and 2 of module 0x10 share one pair, 0x01 | 0x04 = 0x05, and module 0x11 gets its own. Code
    // 1 has no action on this channel, so its group is all 0xFF, and code 2 starts at its fixed
    // place, 10 + 2 * 6 = 22.
    EXPECT_TRUE(subject->SaveActionMasks(Actions(), 10, 3, 6));
    EXPECT_EQ(Get(10, 18), TBytes({0x10, 0x05, 0x11, 0x02, 0xFF, 0xFF, //
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, //
                                   0x10, 0x08, 0xFF, 0xFF, 0xFF, 0xFF}));

    const auto saved = Sorted(SubjectEntries(S(0)));
    subject->LoadActionMasks(Actions(), 10, 3, 6);
    EXPECT_EQ(Sorted(SubjectEntries(S(0))), saved);
    // Loading channel 0 must leave the action of channel 1 alone, although both channels belong to
    // the same module.
    EXPECT_EQ(SubjectEntries(S(1)).size(), 1u);
    EXPECT_TRUE(engine.Log().isEmpty());
}

TEST_F(ActionTableFixture, MaskGroupsEndAtTheirMarkerOrTheirSize)
{
    Clear();
    // Group 0 is full (no end marker); group 1 ends after one pair and holds
    // a stray pair behind its marker.
    Put(0, {0x10, 0x01, 0x10, 0x02, //
            0x11, 0x01, 0xFF, 0xFF, //
            0x11, 0x08, 0xFF, 0xFF});
    Put(12, {0x10, 0x04});
    Link(b->Channel(3), 5); // cleared by the load
    // Two groups of four bytes cover addresses 0 to 7. The code of an action is the number of its
    // group, so the pair at 4 gives code 1. The pairs at 8 and 12 lie outside both groups and give
    // nothing.
    subject->LoadActionMasks(Actions(), 0, 2, 4);
    const std::set<ActionTableFixture::TEntry> expected{
        {a->Channel(0), 0, 0, 0, 0},
        {a->Channel(1), 0, 0, 0, 0},
        {b->Channel(0), 1, 0, 0, 0},
    };
    EXPECT_EQ(Sorted(SubjectEntries(S(0))), expected);
}

TEST_F(ActionTableFixture, MaskTableLogsUnknownModulesAndChannels)
{
    Clear();
    // The mask 0x81 names two channels. Bit 0x01 exists and is loaded, bit 0x80 does not and is
    // logged by itself, so one bad bit does not cost the rest of its pair. The unknown module 0x30
    // gets a single line, and reading goes on behind it.
    Put(0, {0x30, 0x01, 0x10, 0x81, 0xFF});
    subject->LoadActionMasks(Actions(), 0, 1, 8);
    EXPECT_EQ(SubjectEntries(S(0)).size(), 1u);
    EXPECT_EQ(LogTail(), QStringList({"LoadActions - Référence incorrecte au module à l'adresse [30]",
                                      "LoadActions - Référence incorrecte au canal [80] à l'adresse [10]"}));
}

TEST_F(ActionTableFixture, FullMaskGroupNeverSpillsIntoTheNext)
{
    Link(a->Channel(0), 0);
    Link(b->Channel(0), 0);
    TTestModule *c = Join(new TTestModule(XBT8, 16, 4, chPushButton), 0x12);
    Link(c->Channel(0), 0);
    Link(c->Channel(1), 1);
    Clear();

    // A group of four bytes has room for two pairs, but code 0 needs three. The pair for 0x12 is
    // dropped, counted in the log and reported by the false result. Address 4 must still start
    // with the code 1 pair {0x12, 0x02}; a spilled pair would be read back with the wrong code.
    EXPECT_FALSE(subject->SaveActionMasks(Actions(), 0, 2, 4));
    EXPECT_EQ(Get(0, 9), TBytes({0x10, 0x01, 0x11, 0x01, 0x12, 0x02, 0xFF, 0xFF, 0xFF}));
    ASSERT_EQ(engine.Log().size(), 1);
    EXPECT_EQ(LogTail().first(),
              QStringLiteral("SaveActions - Table d'actions pleine à l'adresse 0 : 1 action(s) non enregistrée(s)"));
}

// Record table

TEST_F(ActionTableFixture, RecordTableKeepsCodesAndParameters)
{
    Link(a->Channel(0), 5, 0x11, 0x22, 0x33);
    Link(b->Channel(1), 7);
    Clear();
    // Zeros in the 18 bytes of the area show that the save itself writes the 0xFF of the unused
    // third record. On erased memory, leaving those bytes alone would pass too.
    subject->Memory().Fill(100, 117, 0x00);
    EXPECT_TRUE(subject->SaveActionRecords(Actions(), 100, 18));
    EXPECT_EQ(Get(100, 19), TBytes({0x10, 0x01, 0x05, 0x11, 0x22, 0x33, //
                                    0x11, 0x02, 0x07, 0x00, 0x00, 0x00, //
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    const auto saved = SubjectEntries(S(0));
    Actions().ClearSubjectActions();
    subject->LoadActionRecords(Actions(), 100, 18);
    // Compared as vectors, not as sets: records keep the order of the list as well as codes and
    // parameters.
    EXPECT_EQ(SubjectEntries(S(0)), saved);

    // Saving again gives the same bytes.
    Clear();
    subject->SaveActionRecords(Actions(), 100, 18);
    EXPECT_EQ(Get(100, 12), TBytes({0x10, 0x01, 0x05, 0x11, 0x22, 0x33, 0x11, 0x02, 0x07, 0x00, 0x00, 0x00}));
}

TEST_F(ActionTableFixture, RecordTableSkipsUnknownReferencesAndStopsInItsArea)
{
    Clear();
    Put(0, {0x10, 0x40, 0x01, 0x00, 0x00, 0x00, // no channel 0x40 on 0x10
            0x11, 0x04, 0x02, 0x09, 0x08, 0x07, //
            0x10, 0x01, 0x03, 0x00, 0x00, 0x00}); // beyond the 14-byte area
    // 14 bytes hold two whole records of six. The third begins inside the area at 12 but would end
    // at 17, so it must not be read. The first record has an unknown channel and is logged, and
    // the next is still read from its own place at 6.
    subject->LoadActionRecords(Actions(), 0, 14);
    const std::vector<ActionTableFixture::TEntry> expected{{b->Channel(2), 2, 9, 8, 7}};
    EXPECT_EQ(SubjectEntries(S(0)), expected);
    EXPECT_EQ(LogTail(), QStringList({"LoadActions - Référence incorrecte au canal [40] à l'adresse [10]"}));
}

TEST_F(ActionTableFixture, FullRecordTableStopsAtItsEnd)
{
    Link(a->Channel(0), 1);
    Link(a->Channel(1), 2);
    Link(a->Channel(2), 3);
    Clear();
    // A guard byte just behind the area. Two records fill the 12 bytes exactly, so neither the
    // third record nor an end marker may be written at 12.
    subject->Memory().SetByte(12, 0x5A);
    EXPECT_FALSE(subject->SaveActionRecords(Actions(), 0, 12));
    EXPECT_EQ(Get(0, 13), TBytes({0x10, 0x01, 0x01, 0, 0, 0, 0x10, 0x02, 0x02, 0, 0, 0, 0x5A}));
    EXPECT_EQ(engine.Log().size(), 1);
}

// Atmosphere table

TEST_F(ActionTableFixture, AtmospheresOfTheLedDimmer)
{
    Link(a->Channel(0), 7, 0x40, 0x0A);
    Link(a->Channel(1), 3, 0x99, 0x99); // another code: not an atmosphere
    Link(b->Channel(3), 7, 0x80, 0x14);
    Clear();
    // The pairs start at 168, first parameters at 192 and second parameters at 204; note that the
    // second-parameter address is passed before the first. 24 is the size of the pair table in
    // bytes, 12 pairs, so it ends where the first row begins. 7 selects the action code, which is
    // why the action with code 3 is left out.
    EXPECT_TRUE(subject->SaveAtmospheres(Actions(), 168, true, 204, 192, 7, 24));
    EXPECT_EQ(Get(168, 5), TBytes({0x10, 0x01, 0x11, 0x08, 0xFF}));
    EXPECT_EQ(Get(192, 3), TBytes({0x40, 0x80, 0xFF}));
    EXPECT_EQ(Get(204, 3), TBytes({0x0A, 0x14, 0xFF}));

    Actions().ClearSubjectActions();
    subject->LoadAtmospheres(Actions(), 168, true, 204, 192, 7, 24);
    const std::vector<ActionTableFixture::TEntry> expected{
        {a->Channel(0), 7, 0x40, 0x0A, 0},
        {b->Channel(3), 7, 0x80, 0x14, 0},
    };
    // The table has no room for a third parameter, so it comes back as 0. The code is not stored
    // either; it is the 7 given to the load.
    EXPECT_EQ(SubjectEntries(S(0)), expected);
}

// The writer puts the n-th pair's parameters at the n-th bytes; a pair whose
// initiator is not in the project keeps its parameters and its place, and
// the pairs after it read their own.
TEST_F(ActionTableFixture, AtmosphereParametersFollowTheirPairsAndUnknownPairsStay)
{
    Clear();
    Put(0, {0x30, 0x01, 0x11, 0x02, 0xFF});
    Put(20, {0x55, 0x66});
    Put(30, {0x77, 0x88});
    // Pair 1 must read its parameters at 21 and 31, giving 0x66 and 0x88. Advancing the parameter
    // position only for known pairs would hand it 0x55 and 0x77, which belong to module 0x30.
    subject->LoadAtmospheres(Actions(), 0, true, 30, 20, 7, 8);
    const std::vector<ActionTableFixture::TEntry> expected{{b->Channel(1), 7, 0x66, 0x88, 0}};
    EXPECT_EQ(SubjectEntries(S(0)), expected);
    EXPECT_EQ(LogTail(), QStringList({"LoadAtmospheres - Référence incorrecte au canal [01] à l'adresse [30]"}));

    // A new atmosphere goes after them; the unknown pair is written back first.
    Link(a->Channel(2), 7, 0x11, 0x22);
    // With the memory erased, the pair for 0x30 and its parameters can only come from what the
    // load kept aside. A save that forgot them would lose the settings of a module that is missing
    // from the project.
    Clear();
    EXPECT_TRUE(subject->SaveAtmospheres(Actions(), 0, true, 30, 20, 7, 8));
    EXPECT_EQ(Get(0, 7), TBytes({0x30, 0x01, 0x11, 0x02, 0x10, 0x04, 0xFF}));
    EXPECT_EQ(Get(20, 4), TBytes({0x55, 0x66, 0x11, 0xFF}));
    EXPECT_EQ(Get(30, 4), TBytes({0x77, 0x88, 0x22, 0xFF}));
}

TEST_F(ActionTableFixture, FullAtmosphereTableStopsAtItsEnd)
{
    Link(a->Channel(0), 7, 1, 2);
    Link(a->Channel(1), 7, 3, 4);
    Link(a->Channel(2), 7, 5, 6);
    Clear();
    // Four bytes hold two pairs. The third action is dropped whole: its 5 and 6 must not appear in
    // the parameter rows, where they would have no pair to belong to. The 0xFF behind the rows is
    // what Clear left there, so nothing was written too far.
    EXPECT_FALSE(subject->SaveAtmospheres(Actions(), 0, true, 20, 10, 7, 4));
    EXPECT_EQ(Get(0, 5), TBytes({0x10, 0x01, 0x10, 0x02, 0xFF}));
    EXPECT_EQ(Get(10, 3), TBytes({1, 3, 0xFF}));
    EXPECT_EQ(Get(20, 3), TBytes({2, 4, 0xFF}));
}

// Five-byte table of the whole module

namespace {

// A second-generation push-button module: buttons with InternalId 1-4 and,
// optionally, a hub. Its catalogue says which channel a record is for.
struct FiveByteFixture : ActionTableFixture
{
    FiveByteFixture()
    {
        panel = Join(new TTestModule(XBT8B, 512, 4, chPushButton), 0x30);
        panel->SetBuild(0x2000);
        // Ids start at 1 so that they differ from the channel index and leave 0 for the hub. A
        // record's last byte holds this id: 0x02 means Channel(1).
        for (int i = 0; i < 4; ++i)
            panel->Channel(i)->SetInternalId(static_cast<std::uint8_t>(i + 1));
        engine.Log().clear();
    }

    // The channel list takes ownership and the returned pointer is borrowed. The hub is not part
    // of the fixture because some tests depend on there being none.
    TChannel *AddHub()
    {
        auto *hub = panel->Channels().Add(std::make_unique<TTestChannel>(&panel->Channels(), 0, chHub, nullptr));
        hub->SetInternalId(0);
        return hub;
    }
    // Put and Get work on the subject's memory; these two do the same on the panel's.
    void PutPanel(int address, const TBytes &bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            panel->Memory().SetByte(address + static_cast<int>(i), bytes[i]);
    }
    TBytes GetPanel(int address, int count)
    {
        TBytes bytes;
        for (int i = 0; i < count; ++i)
            bytes.push_back(panel->Memory().GetByte(address + i));
        return bytes;
    }

    TTestModule *panel = nullptr;
};

// The catalogue rows these tests rely on.
constexpr int LockForTime = 4;   // Param 0, then the subject's InternalId
constexpr int LockWhileHeld = 1; // 0xFF, then the subject's InternalId
constexpr int NoProgram = 11;    // a hub action: 0xFF, 0xFF

} // namespace

TEST_F(FiveByteFixture, CatalogueRowsOfTheFixture)
{
    // Write method 0 fills the fourth byte of a record and method 1 the fifth. The expected bytes
    // in the tests below rest on these rows, so a changed catalogue is reported here directly
    // instead of as a puzzling byte difference.
    const auto methods = [this](int code) { return GetModuleAction(*panel, code)->Map->WriteMethods; };
    EXPECT_EQ(methods(LockForTime)[0], pwmValue);
    EXPECT_EQ(methods(LockForTime)[1], pwmChannelId);
    EXPECT_EQ(methods(LockWhileHeld)[0], pwmFF);
    EXPECT_EQ(methods(LockWhileHeld)[1], pwmChannelId);
    EXPECT_EQ(GetModuleAction(*panel, NoProgram)->ChannelType, chHub);
    EXPECT_EQ(methods(NoProgram)[1], pwmFF);
}

TEST_F(FiveByteFixture, RecordsNameTheirSubjectThroughTheCatalogue)
{
    TChannel *hub = AddHub();
    panel->Channel(1)->Actions().Add(a->Channel(0), LockForTime)->SetParam(0, 0x1E);
    // 0x77 must not reach the memory: this action's fourth byte is written as 0xFF whatever the
    // parameter holds, and it reads back as 0xFF.
    panel->Channel(2)->Actions().Add(b->Channel(2), LockWhileHeld)->SetParam(0, 0x77);
    hub->Actions().Add(a->Channel(3), NoProgram);
    panel->Memory().Fill(0, 511, 0xFF);

    // A record is initiator address, channel bit, code and two bytes chosen by the catalogue. The
    // first and second end in 0x02 and 0x03, the ids of their subjects. The hub record names no
    // channel at all, so the load has to find its subject by channel type.
    EXPECT_TRUE(panel->SaveActionTable(0, 50));
    EXPECT_EQ(GetPanel(0, 16), TBytes({0x10, 0x01, LockForTime, 0x1E, 0x02, //
                                       0x11, 0x04, LockWhileHeld, 0xFF, 0x03, //
                                       0x10, 0x08, NoProgram, 0xFF, 0xFF, //
                                       0xFF}));

    panel->DeleteAllActions();
    panel->LoadActionTable(0, 50);
    using E = ActionTableFixture::TEntry;
    // The subject's id is used to find the channel and is not kept as a parameter, so parameters 1
    // and 2 come back as 0xFF, not as 0x02.
    EXPECT_EQ(SubjectEntries(panel->Channel(1)), std::vector<E>({{a->Channel(0), LockForTime, 0x1E, 0xFF, 0xFF}}));
    EXPECT_EQ(SubjectEntries(panel->Channel(2)), std::vector<E>({{b->Channel(2), LockWhileHeld, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(SubjectEntries(hub), std::vector<E>({{a->Channel(3), NoProgram, 0xFF, 0xFF, 0xFF}}));
    EXPECT_TRUE(engine.Log().isEmpty());

    // Decode -> encode is byte-identical.
    const TBytes before = GetPanel(0, 50);
    panel->Memory().Fill(0, 511, 0xFF);
    panel->SaveActionTable(0, 50);
    EXPECT_EQ(GetPanel(0, 50), before);
}

TEST_F(FiveByteFixture, RecordWithoutSubjectIsSkippedNotFatal)
{
    // No hub: the hub action has no subject; the records around it still load.
    panel->Memory().Fill(0, 511, 0xFF);
    PutPanel(0, {0x10, 0x01, LockForTime, 0x05, 0x01, //
                 0x10, 0x02, NoProgram, 0xFF, 0xFF, //
                 0x11, 0x01, 0xEE, 0x00, 0x00, // unknown code: dropped silently
                 0x11, 0x02, LockWhileHeld, 0xFF, 0x04});
    // The bad records sit between good ones, so the last record loads only if reading goes on in
    // steps of five after each skip. The two skips differ: a known code without a subject is
    // logged, an unknown code is not.
    panel->LoadActionTable(0, 100);

    EXPECT_EQ(SubjectEntries(panel->Channel(0)).size(), 1u);
    EXPECT_EQ(SubjectEntries(panel->Channel(3)).size(), 1u);
    EXPECT_EQ(LogTail(), QStringList({QStringLiteral("LoadActions - [%1] Could not get subject for action %2 (numchannels: 0)")
                                          .arg(ModuleInfos[XBT8B].GetDisplayName())
                                          .arg(NoProgram)}));
}

TEST_F(FiveByteFixture, RecordNamingAChannelOfAnotherKindIsSkippedAndKeptAsRead)
{
    // A button action whose channel byte names the hub (InternalId 0): the
    // hub cannot take it as an action (the next save would fail), so it is
    // kept as read and written back after the table's own records.
    AddHub();
    panel->Memory().Fill(0, 511, 0xFF);
    PutPanel(0, {0x10, 0x01, LockWhileHeld, 0xFF, 0x00, //
                 0x10, 0x02, LockWhileHeld, 0xFF, 0x02});
    panel->LoadActionTable(0, 50);
    EXPECT_EQ(SubjectEntries(panel->Channel(1)).size(), 1u);
    // The record that was set aside is not an action and must not be counted as one.
    EXPECT_EQ(panel->GetActionCount(), 1);
    EXPECT_EQ(engine.Log().size(), 1);
    panel->Memory().Fill(0, 511, 0xFF);
    EXPECT_TRUE(panel->SaveActionTable(0, 50));
    // The two records change places: the one read at 0 is written back at 5, because actions are
    // saved ahead of records that were set aside. The end marker follows both.
    EXPECT_EQ(GetPanel(0, 11), TBytes({0x10, 0x02, LockWhileHeld, 0xFF, 0x02, //
                                       0x10, 0x01, LockWhileHeld, 0xFF, 0x00, 0xFF}));
}

TEST_F(FiveByteFixture, LoadReplacesTheSubjectActionsOfEveryChannel)
{
    panel->Channel(0)->Actions().Add(a->Channel(0), LockWhileHeld);
    panel->Channel(3)->Actions().Add(a->Channel(1), LockWhileHeld);
    // A panel button that initiates an action elsewhere keeps it.
    Link(panel->Channel(0), 2);
    panel->Memory().Fill(0, 511, 0xFF);
    PutPanel(0, {0x11, 0x08, LockForTime, 0x09, 0x02});
    // The table names Channel(1) only, yet channels 0 and 3 lose their actions too, since the
    // table describes the whole module. The link on the subject module has a panel button as
    // initiator, not as subject, and survives.
    panel->LoadActionTable(0, 25);
    EXPECT_TRUE(SubjectEntries(panel->Channel(0)).empty());
    EXPECT_TRUE(SubjectEntries(panel->Channel(3)).empty());
    EXPECT_EQ(SubjectEntries(panel->Channel(1)).size(), 1u);
    EXPECT_EQ(SubjectEntries(S(0)).size(), 1u);
}

TEST_F(FiveByteFixture, FullActionTableStopsAtItsEnd)
{
    for (int i = 0; i < 3; ++i)
        panel->Channel(i)->Actions().Add(a->Channel(i), LockWhileHeld);
    panel->Memory().Fill(0, 511, 0xFF);
    // Guard byte behind the area: two records of five bytes fill it, so the third is dropped and
    // no end marker is written at 10.
    panel->Memory().SetByte(10, 0x5A);
    EXPECT_FALSE(panel->SaveActionTable(0, 10));
    EXPECT_EQ(GetPanel(0, 11), TBytes({0x10, 0x01, LockWhileHeld, 0xFF, 0x01, //
                                       0x10, 0x02, LockWhileHeld, 0xFF, 0x02, 0x5A}));
    EXPECT_EQ(engine.Log().size(), 1);
}

} // namespace
} // namespace action_tables_test
