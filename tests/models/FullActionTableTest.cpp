// A table full of records of push-button modules the project lacks, over
// every model class and every layout that holds actions: an action added
// through TChannelActions::AddIfRoom is refused and named rather than
// written in place of a kept record; an action that takes the place of one
// the table holds (an edit, a move) still fits, and the question leaves the
// lists exactly as they were; the copy of a channel's actions asks the same.
// The save afterwards holds every kept record.

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "models/ModelRegistry.h"
#include "support/KeptActionTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace full_action_table_test {
namespace {

using namespace kit;

constexpr std::uint8_t Address = 0x40;
constexpr std::array<std::uint8_t, 3> Given{1, 2, 3};

std::vector<TChannelAction *> Entries(const TChannelActions &actions)
{
    std::vector<TChannelAction *> entries;
    for (int i = 0; i < actions.GetCount(); ++i)
        entries.push_back(actions.GetItem(i));
    return entries;
}

// The first subject channel of Module whose table for the first code the
// catalogue offers it fills with kept records, leaving room for one more
// action: its position and code, the table filled; -1 when none does.
std::pair<int, int> FillFirstTable(TModule &module)
{
    for (int c = 0; c < module.Channels().GetCount(); ++c) {
        TChannel *channel = module.Channels().GetItem(c);
        if (!channel->HasActionType(atSubject))
            continue;
        const TBrindoActionsList offered = GetChannelActions(*channel);
        if (offered.GetCount() == 0)
            continue;
        const int code = offered.GetItem(0).Code;
        try {
            if (FillWithKeptActions(*channel, code, 1) > 0)
                return {c, code};
        } catch (const std::exception &) {
            // The model cannot save that code at this build: another table.
        }
    }
    return {-1, -1};
}

::testing::AssertionResult AsksTheFullTable(TModuleType type, int build, int &tables)
{
    const std::string name = ModuleInfos[type].GetName().toStdString() + " at " + std::to_string(build);
    TKitEngine engine;
    TModule *module = engine.AddModel(type, Address, build);
    module->SaveToMemory();
    const auto [position, code] = FillFirstTable(*module);
    if (position < 0)
        return ::testing::AssertionSuccess(); // no table that fills
    ++tables;
    TChannel *subject = module->Channels().GetItem(position);
    const std::multiset<TKeptFacts> kept = KeptActionsOf(*module);
    if (kept.empty())
        return ::testing::AssertionFailure() << name << ": the module keeps nothing of what it read";

    // The last room goes to the user's action; the next one is refused. The
    // user's button also switches a relay elsewhere, after it.
    TChannelAction *user = subject->Actions().AddIfRoom(engine.Button(0, 0), code, Given);
    if (!user)
        return ::testing::AssertionFailure() << name << ": the table's last room was refused";
    TModule *elsewhere = engine.AddModel(XRL4B, 0x30, 0x1800);
    elsewhere->Channels().GetItem(0)->Actions().Add(engine.Button(0, 0), GetActionCode(*elsewhere, 101));
    std::vector<TActionLeftOut> leftOut;
    if (subject->Actions().AddIfRoom(engine.Button(1, 0), code, Given, &leftOut))
        return ::testing::AssertionFailure() << name << ": channel " << position << " took an action past full";
    if (leftOut.size() != 1 || leftOut[0].Subject != subject || leftOut[0].Initiator != engine.Button(1, 0)
        || leftOut[0].Code != code || leftOut[0].Parameters != Given)
        return ::testing::AssertionFailure() << name << ": the refused action is not named as it was asked";

    // In place of the user's action, another initiator's fits; the lists
    // and the image are as they were.
    const std::vector<TChannelAction *> subjectEntries = Entries(subject->Actions());
    const std::vector<TChannelAction *> initiatorEntries = Entries(engine.Button(0, 0)->Actions());
    const TRawMemory image = module->Memory().GetMemory();
    if (!module->HasRoomForActionInPlaceOf(*user, *subject, *engine.Button(1, 0), code, Given))
        return ::testing::AssertionFailure() << name << ": an action in place of one the table holds was refused";
    if (Entries(subject->Actions()) != subjectEntries || Entries(engine.Button(0, 0)->Actions()) != initiatorEntries)
        return ::testing::AssertionFailure() << name << ": the action that stood aside is not back where it stood";
    if (module->Memory().GetMemory() != image)
        return ::testing::AssertionFailure() << name << ": asking changed the image";
    if (module->HasRoomForAction(*subject, *engine.Button(1, 0), code, Given))
        return ::testing::AssertionFailure() << name << ": beside the user's action it is not full";

    module->SaveToMemory();
    if (KeptActionsOf(*module) != kept)
        return ::testing::AssertionFailure() << name << ": a record the module kept was lost";
    return ::testing::AssertionSuccess();
}

TEST(FullActionTable, EveryLayoutRefusesPastFullAndTakesAnActionInPlace)
{
    int layouts = 0;
    int tables = 0;
    for (const TModelClass &model : TModelClasses::All())
        for (const TBuildLayout &layout : model.Layouts) {
            ++layouts;
            EXPECT_TRUE(AsksTheFullTable(model.Type, layout.FirstBuild, tables));
        }
    EXPECT_GT(layouts, 40);
    EXPECT_GT(tables, 20) << "too few layouts hold a table that fills to tell anything";
}

// The copy of a relay's actions onto relay 0 of an XRL4B, whose table is
// full, and onto relay 2, which has room; the copy of a button's actions
// onto another button, one of them into the full table. Each copy is asked
// with the ones before it made.
TEST(FullActionTable, TheCopyOfAChannelsActionsAsksEachCopy)
{
    TKitEngine engine;
    TModule *relays = engine.AddModel(XRL4B, Address, 0x1800);
    relays->SaveToMemory();
    const int on = GetActionCode(*relays, 101);
    TChannel *full = relays->Channels().GetItem(0);
    ASSERT_GT(FillWithKeptActions(*full, on, 1), 0);
    const std::multiset<TKeptFacts> kept = KeptActionsOf(*relays);
    TChannel *relay1 = relays->Channels().GetItem(1);
    TChannel *relay2 = relays->Channels().GetItem(2);
    ASSERT_NE(relay1->Actions().AddIfRoom(engine.Button(0, 0), on, Given), nullptr);
    ASSERT_NE(relay1->Actions().AddIfRoom(engine.Button(0, 1), on, Given), nullptr);

    std::vector<TActionLeftOut> leftOut;
    relay1->Actions().CopyTo(full, &leftOut);
    relay1->Actions().CopyTo(relay2, &leftOut);
    EXPECT_EQ(Entries(full->Actions()).size(), 1u) << "the first copy took the last room";
    EXPECT_EQ(Entries(relay2->Actions()).size(), 2u);
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0].Subject, full);
    EXPECT_EQ(leftOut[0].Initiator, engine.Button(0, 1));

    // The initiator's role: button (0, 2) switches relay 1 and relay 3; its
    // copy onto button (1, 0) gives relay 0 nothing more.
    leftOut.clear();
    full->Actions().Clear();
    ASSERT_NE(full->Actions().AddIfRoom(engine.Button(0, 2), on, Given), nullptr);
    ASSERT_NE(relays->Channels().GetItem(3)->Actions().AddIfRoom(engine.Button(0, 2), on, Given), nullptr);
    engine.Button(0, 2)->Actions().CopyTo(engine.Button(1, 0), &leftOut);
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0].Subject, full);
    EXPECT_EQ(leftOut[0].Initiator, engine.Button(1, 0));
    EXPECT_EQ(Entries(relays->Channels().GetItem(3)->Actions()).size(), 2u);

    relays->SaveToMemory();
    EXPECT_EQ(KeptActionsOf(*relays), kept);
}

} // namespace
} // namespace full_action_table_test
