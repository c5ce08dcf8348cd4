// What an action does across a change of the module's build (a firmware
// upgrade, a downgrade, a module replaced at its address by another build),
// and what the module's tables take at a build.
//
// The action catalogue says what each code does at each build. Every model
// class, every stretch of builds over which neither its memory layout nor
// its catalogue rows change: a module holding, on every channel, an action
// of every code the catalogue offers it, each by a button of its own, is
// read at one stretch (with those buttons in the project, and without them:
// the records kept as read), told the build of another, saved and read
// back. Each action reads back doing what it did, or is left out and named;
// none does another thing, none comes from nowhere, and no save raises.
//
// The room check against the same truth: at every stretch, for every
// channel and every code the catalogue offers it, the module's tables take
// one more action exactly when that action reads back after the save.

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"
#include "models/ModelRegistry.h"
#include "models/TemperatureSensor.h"
#include "support/SimModels.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace action_meaning_across_builds_test {
namespace {

using namespace kit;

constexpr std::uint8_t Address = 0x40;
// The initiators: push-button modules from 0x80 on, eight buttons each, so
// that every action has a button of its own.
constexpr std::uint8_t FirstInitiator = 0x80;
constexpr int InitiatorModules = 40;

std::string NameOf(TModuleType type, int build)
{
    std::ostringstream text;
    text << ModuleInfos[type].GetName().toStdString() << " 0x" << std::hex << build;
    return text.str();
}

void JoinInitiators(TKitEngine &engine)
{
    for (int m = 0; m < InitiatorModules; ++m)
        engine.AddModel(XBT8, static_cast<std::uint8_t>(FirstInitiator + m));
}

TChannel *InitiatorButton(const TKitEngine &engine, int n)
{
    if (n >= InitiatorModules * 8)
        return nullptr;
    return engine.Modules().FindChannel(static_cast<std::uint8_t>(FirstInitiator + n / 8),
                                        static_cast<std::uint8_t>(1u << (n % 8)), atInitiator);
}

// The first build of every stretch of the type's builds over which its
// layout and its catalogue rows stay the same (1 for 0, which is no build).
std::vector<int> StretchBuilds(const TModelClass &model)
{
    std::set<int> firsts{0};
    for (const TBuildLayout &layout : model.Layouts)
        firsts.insert(layout.FirstBuild);
    for (const TBrindoAction &row : ActionsLoader->GetModuleTypeActions(model.Type)) {
        firsts.insert(row.MinBuild);
        if (row.MaxBuild < 0x9999)
            firsts.insert(row.MaxBuild + 1);
    }
    std::vector<int> builds;
    for (int build : firsts)
        builds.push_back(build == 0 ? 1 : build);
    return builds;
}

// An action by its subject channel (by position) and its initiator.
using Key = std::tuple<int, int, int>;

std::string Describe(const Key &key)
{
    std::ostringstream text;
    text << "channel " << std::get<0>(key) << ", initiator " << std::hex << std::get<1>(key) << "/" << std::get<2>(key);
    return text.str();
}

// What each action of the module does: its action map's full number at the
// module's build, -1 where the catalogue does not know its code there.
std::map<Key, int> MeaningsOf(const TModule &module)
{
    std::map<Key, int> meanings;
    for (int c = 0; c < module.Channels().GetCount(); ++c) {
        const TChannel *channel = module.Channels().GetItem(c);
        for (int i = 0; i < channel->Actions().GetCount(); ++i) {
            const TChannelAction *action = channel->Actions().GetItem(i);
            if (action->GetSubject() != channel || !action->GetInitiator())
                continue;
            int meaning = -1;
            try {
                meaning = GetActionForChannel(*channel, action->GetActionCode()).Map->GetFullNumber();
            } catch (const std::exception &) {
            }
            meanings[{c, action->GetInitiator()->GetAddress(), action->GetInitiator()->GetId()}] = meaning;
        }
    }
    return meanings;
}

// Gives the module, on every channel, an action of every code the
// catalogue offers that channel, each by a button of its own.
void GiveEveryAction(TKitEngine &engine, TModule &module)
{
    int n = 0;
    for (TChannel *channel : module.Channels()) {
        const TBrindoActionsList offered = GetChannelActions(*channel);
        for (const TBrindoAction &row : offered) {
            TChannel *button = InitiatorButton(engine, n++);
            TChannelAction *action = button ? channel->Actions().Add(button, row.Code) : nullptr;
            if (!action)
                continue;
            action->SetParam(0, 0x05);
            action->SetParam(1, 0x06);
            action->SetParam(2, 0x07);
        }
    }
}

TRawMemory ImageWithEveryAction(TModuleType type, int build)
{
    TKitEngine engine;
    JoinInitiators(engine);
    TModule *module = engine.AddModel(type, Address, build);
    GiveEveryAction(engine, *module);
    module->SaveToMemory();
    return module->Memory().GetMemory();
}

struct Outcome
{
    std::map<Key, int> Meanings; // read back at the new build
    std::vector<TKeptAction> LeftOut;
    int LeftOutTexts = 0;
    std::string Raised;
};

// Image read at From (with the initiators in the project or without them),
// the build set to To, saved, and read back at To with the initiators.
Outcome Rebuild(TModuleType type, int from, int to, const TRawMemory &image, bool joined)
{
    Outcome outcome;
    TKitEngine engine;
    if (joined)
        JoinInitiators(engine);
    TModule *module = ReadModel(engine, type, Address, from, image);
    if (!module)
        return outcome;
    module->SetBuild(to);
    try {
        module->SaveToMemory();
    } catch (const std::exception &error) {
        outcome.Raised = error.what();
        return outcome;
    }
    const TRawMemory saved = module->Memory().GetMemory();
    outcome.LeftOut = module->GetLeftOutActions();
    outcome.LeftOutTexts = static_cast<int>(module->TakeLeftOutActionTexts().size());

    TKitEngine reader;
    JoinInitiators(reader);
    if (const TModule *again = ReadModel(reader, type, Address, to, saved))
        outcome.Meanings = MeaningsOf(*again);
    return outcome;
}

bool Named(const std::vector<TKeptAction> &leftOut, const Key &key)
{
    return std::any_of(leftOut.begin(), leftOut.end(), [&key](const TKeptAction &left) {
        return left.Address == std::get<1>(key) && (left.Ids & std::get<2>(key)) != 0
               && (left.Channel < 0 || left.Channel == std::get<0>(key));
    });
}

::testing::AssertionResult KeepsWhatEachActionDoes(TModuleType type, int from, int to, const TRawMemory &image,
                                                   const std::map<Key, int> &before)
{
    const std::string name = NameOf(type, from) + " -> " + NameOf(type, to);
    for (bool joined : {true, false}) {
        const char *path = joined ? " (the model's own actions)" : " (records kept as read)";
        const Outcome after = Rebuild(type, from, to, image, joined);
        if (!after.Raised.empty())
            return ::testing::AssertionFailure() << name << path << ": the save raises: " << after.Raised;
        if (after.LeftOutTexts != static_cast<int>(after.LeftOut.size()))
            return ::testing::AssertionFailure() << name << path << ": a left-out action has no text";
        for (const auto &[key, meaning] : after.Meanings) {
            const auto was = before.find(key);
            if (was == before.end())
                return ::testing::AssertionFailure() << name << path << ": " << Describe(key) << " comes from nowhere";
            if (was->second != meaning)
                return ::testing::AssertionFailure() << name << path << ": " << Describe(key) << " did "
                                                     << was->second << " and now does " << meaning;
        }
        for (const auto &[key, meaning] : before)
            if (!after.Meanings.contains(key) && !Named(after.LeftOut, key))
                return ::testing::AssertionFailure() << name << path << ": " << Describe(key) << " (" << meaning
                                                     << ") is lost without a word";
    }
    return ::testing::AssertionSuccess();
}

// Every model class, every pair of its stretches, both ways.
TEST(ActionMeaningAcrossBuilds, EveryActionDoesWhatItDidOrIsLeftOutAndNamed)
{
    int pairs = 0;
    for (const TModelClass &model : TModelClasses::All()) {
        const std::vector<int> builds = StretchBuilds(model);
        for (int from : builds) {
            const TRawMemory image = ImageWithEveryAction(model.Type, from);
            TKitEngine engine;
            JoinInitiators(engine);
            const TModule *module = ReadModel(engine, model.Type, Address, from, image);
            if (!module)
                continue;
            const std::map<Key, int> before = MeaningsOf(*module);
            if (before.empty())
                continue; // no action at From
            for (int to : builds) {
                if (to == from)
                    continue;
                ++pairs;
                EXPECT_TRUE(KeepsWhatEachActionDoes(model.Type, from, to, image, before));
            }
        }
    }
    EXPECT_GT(pairs, 100);
}

// The first-generation four-relay module across its three code tables:
// what the installer saw, action by action.
TEST(ActionMeaningAcrossBuilds, XRL4ActionsAcrossItsThreeCodeTables)
{
    struct Case
    {
        int From;
        int Code;
        int To;
        int Expected; // the code at To; -1: left out and named
    };
    const Case cases[] = {
        {0x1022, 2, 0x1026, 5},   // "Allumer"
        {0x1022, 1, 0x1026, 1},   // "Éteindre"
        {0x1022, 3, 0x1026, 6},   // 1201
        {0x1022, 6, 0x1026, 9},   // "Basculer"
        {0x1010, 0, 0x1020, 1},   // "Éteindre" was code 0
        {0x1010, 1, 0x1020, 2},   // "Allumer" was code 1
        {0x1010, 2, 0x1020, 6},   // "Basculer" was code 2
        {0x1010, 1, 0x1026, 5},
        {0x1010, 3, 0x1020, -1},  // 105: no code of the second table
        {0x1010, 4, 0x1026, -1},  // 402: none of the records either
        {0x1026, 5, 0x1020, 2},   // "Allumer" back to the masks
        {0x1026, 13, 0x1020, -1}, // 405 is code 10 there: no mask group holds it
        {0x1026, 2, 0x1010, -1},  // 1204: none of the first table
        {0x1026, 9, 0x1010, 2},   // "Basculer"
        {0x1020, 2, 0x1010, 1},   // "Allumer"
    };
    for (const Case &c : cases) {
        for (bool joined : {true, false}) {
            SCOPED_TRACE(NameOf(XRL4, c.From) + " code " + std::to_string(c.Code) + " -> " + NameOf(XRL4, c.To)
                         + (joined ? "" : " (kept as read)"));
            TKitEngine engine;
            JoinInitiators(engine);
            TModule *module = engine.AddModel(XRL4, Address, c.From);
            module->Channels().GetItem(0)->Actions().Add(InitiatorButton(engine, 0), c.Code);
            module->SaveToMemory();
            const TRawMemory image = module->Memory().GetMemory();
            const Outcome after = Rebuild(XRL4, c.From, c.To, image, joined);
            ASSERT_TRUE(after.Raised.empty()) << after.Raised;
            const Key key{0, FirstInitiator, 0x01};
            if (c.Expected < 0) {
                EXPECT_FALSE(after.Meanings.contains(key));
                ASSERT_EQ(after.LeftOut.size(), 1u);
                EXPECT_EQ(after.LeftOut[0].Address, FirstInitiator);
                continue;
            }
            TKitEngine reader;
            TModule *xrl4 = reader.AddModel(XRL4, Address, c.To);
            const int expected =
                GetActionForChannel(*xrl4->Channels().GetItem(0), c.Expected).Map->GetFullNumber();
            ASSERT_TRUE(after.Meanings.contains(key));
            EXPECT_EQ(after.Meanings.at(key), expected);
            EXPECT_TRUE(after.LeftOut.empty());
        }
    }
}

// An action of the project that a change of build takes out leaves the
// project with the module's change notification, so that the windows
// showing it let it go; the log names it.
TEST(ActionMeaningAcrossBuilds, AnActionTakenOutOfTheProjectIsAnnouncedAndNamed)
{
    TKitEngine engine;
    JoinInitiators(engine);
    TModule *module = engine.AddModel(XRL4, Address, 0x1010);
    TChannel *relay = module->Channels().GetItem(0);
    relay->Actions().Add(InitiatorButton(engine, 0), 3); // 105: no code of the second table
    relay->Actions().Add(InitiatorButton(engine, 1), 1); // "Allumer": code 2 there
    module->SaveToMemory();
    int changes = 0;
    TModuleLink link;
    link.OnChange = [&changes](TModule *) { ++changes; };
    module->AddLink(&link);
    engine.Log().clear();
    module->SetBuild(0x1020);
    module->RemoveLink(&link);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(MeaningsOf(*module).size(), 1u);
    EXPECT_EQ(MeaningsOf(*module).begin()->second, 101);
    ASSERT_EQ(module->GetLeftOutActions().size(), 1u);
    EXPECT_EQ(module->GetLeftOutActions()[0].Code, 3);
    ASSERT_EQ(engine.Log().size(), 1);
    EXPECT_TRUE(engine.Log().first().contains(QStringLiteral("code 3"))) << engine.Log().first().toStdString();
}

// An XRL4 of the installation answers the next scan at 0x1026 (upgraded, or
// replaced at its address): its actions, the project's own and the records
// kept for a module the project lacks, are written to it, over a real
// pseudo-terminal, by what they do.
TEST(ActionMeaningAcrossBuilds, AnXRL4ThatAnswersAtANewBuildIsWrittenItsActionsByWhatTheyDo)
{
    constexpr std::uint8_t Absent = 0x77;
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    JoinInitiators(rig.Engine);
    sim::Module &peer = rig.Sim.AddModule(sim::MakeModule(XRL4, {Address}, 0, 0x1022));
    {
        // "Allumer", "Éteindre" and 1201 by three buttons of the project;
        // "Allumer" and "Basculer" by a module it lacks.
        TKitEngine engine;
        JoinInitiators(engine);
        TModule *model = engine.AddModel(XRL4, Address, 0x1022);
        TChannel *relay = model->Channels().GetItem(0);
        relay->Actions().Add(InitiatorButton(engine, 0), 2);
        relay->Actions().Add(InitiatorButton(engine, 1), 1);
        relay->Actions().Add(InitiatorButton(engine, 2), 3);
        model->SaveToMemory();
        // Group 2 holds the project's "Allumer" pair first.
        PutRows(model->Memory(), {{2 * 28 + 2, "77 01"}, {6 * 28, "77 02"}});
        peer.memory = model->Memory().GetMemory();
    }
    TModule *module = rig.Detect(Address);
    ASSERT_NE(module, nullptr) << rig.Error();
    ASSERT_TRUE(rig.Read(*module)) << rig.Error();
    const std::map<Key, int> before = MeaningsOf(*module);
    ASSERT_EQ(before.size(), 3u);

    const sim::Module upgraded = sim::MakeModule(XRL4, {Address}, 0, 0x1026);
    peer.build = upgraded.build;
    peer.typeAnswer = upgraded.typeAnswer;
    module->SetDetected(false);
    ASSERT_EQ(rig.Detect(Address), module) << rig.Error();
    ASSERT_EQ(module->GetBuild(), 0x1026);
    EXPECT_TRUE(module->GetLeftOutActions().empty());
    module->SaveToMemory();
    ASSERT_TRUE(rig.Write(*module)) << rig.Error();

    TKitEngine reader;
    JoinInitiators(reader);
    reader.AddModel(XBT8, Absent);
    const TModule *again = ReadModel(reader, XRL4, Address, 0x1026, peer.memory);
    ASSERT_NE(again, nullptr);
    std::map<Key, int> expected = before;
    expected[{0, Absent, 0x01}] = 101; // "Allumer"
    expected[{0, Absent, 0x02}] = 103; // "Basculer"
    EXPECT_EQ(MeaningsOf(*again), expected);
}

// The room check says yes exactly when the save writes the action: every
// model class, every stretch, every channel and every code the catalogue
// offers it, into an empty table (where no refusal is for room). Written
// means the saved image is not the one saved without the action.
TEST(ActionMeaningAcrossBuilds, TheRoomCheckTakesExactlyWhatTheSaveWrites)
{
    int refused = 0;
    int taken = 0;
    for (const TModelClass &model : TModelClasses::All()) {
        for (int build : StretchBuilds(model)) {
            TKitEngine engine;
            JoinInitiators(engine);
            TModule *module = engine.AddModel(model.Type, Address, build);
            module->SaveToMemory();
            const TRawMemory empty = module->Memory().GetMemory();
            TChannel *button = InitiatorButton(engine, 0);
            for (int c = 0; c < module->Channels().GetCount(); ++c) {
                TChannel *channel = module->Channels().GetItem(c);
                for (const TBrindoAction &row : GetChannelActions(*channel)) {
                    const TActionRoom room = module->RoomForAction(*channel, *button, row.Code, {0x05, 0x06, 0x07});
                    TChannelAction *action = channel->Actions().Add(button, row.Code);
                    if (!action)
                        continue;
                    action->SetParam(0, 0x05);
                    action->SetParam(1, 0x06);
                    action->SetParam(2, 0x07);
                    bool written = false;
                    std::string raised;
                    try {
                        module->SaveToMemory();
                        written = module->Memory().GetMemory() != empty;
                    } catch (const std::exception &error) {
                        raised = std::string(", and the save raises: ") + error.what();
                    }
                    action->Delete();
                    module->SaveToMemory();
                    const std::string name =
                        NameOf(model.Type, build) + " channel " + std::to_string(c) + " code " + std::to_string(row.Code);
                    EXPECT_EQ(room == arRoom, written) << name << ": the room check says " << room << raised;
                    if (!written) {
                        EXPECT_EQ(room, arNoPlace) << name << ": an empty table is not full";
                    }
                    (written ? taken : refused) += 1;
                }
            }
        }
    }
    EXPECT_GT(taken, 1000);
    EXPECT_GT(refused, 0);
}

// The narrow temperature-sensor layout: group 7 keeps 11 pairs before the
// write-protected bytes 204-207. With 11 pairs of absent modules, one more
// action of code 7 would push the last one out: refused, and the save keeps
// all eleven.
TEST(ActionMeaningAcrossBuilds, XTM1LastGroupFullOfKeptPairsRefusesOneMore)
{
    TKitEngine engine;
    JoinInitiators(engine);
    TModule *module = engine.AddModel(XTM1, Address, 2376);
    module->SaveToMemory();
    TRawMemory image = module->Memory().GetMemory();
    for (int k = 0; k < 11; ++k) {
        image[static_cast<size_t>(182 + 2 * k)] = static_cast<std::uint8_t>(0x70 + k);
        image[static_cast<size_t>(183 + 2 * k)] = 0x01;
    }
    module->Memory().RestoreImages(image, image);
    module->LoadFromMemory();
    auto *sensor = dynamic_cast<TXTM1 *>(module)->GetSensorChannel();
    EXPECT_EQ(module->RoomForAction(*sensor, *InitiatorButton(engine, 0), 7, {0, 0, 0}), arTableFull);
    EXPECT_EQ(module->RoomForAction(*sensor, *InitiatorButton(engine, 0), 6, {0, 0, 0}), arRoom);
    module->SaveToMemory();
    EXPECT_EQ(module->Memory().GetMemory(), image);
}

} // namespace
} // namespace action_meaning_across_builds_test
