// Records a module holds for initiators the project lacks, kept as read,
// across a change of the module's build to another memory layout (the
// write-back after a firmware upgrade, a replacement at a newer build): they
// go where the model's own actions go, under the same channel and code
// (converted where the codes change), or they are left out and named; never
// under another code or into another table.
//
// Every model class and every pair of its layouts: a module holding, for
// each channel, an action of every code the catalogue offers it, all of the
// module at 0x77. Read once with 0x77 in the project (the model's own
// actions) and once without (all kept), then rebuilt and saved: read back
// with 0x77, the kept ones give the same actions, but for those a record
// left out names. (Where the model's own conversion has no equal for a code
// it falls back on another code; a kept record is left out instead.)

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "models/ModelRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace kept_records_build_change_test {
namespace {

using namespace kit;

constexpr std::uint8_t Address = 0x40;
constexpr std::uint8_t Joining = 0x77; // the initiators' module, absent at the kept read

// One action as a module holds it: subject channel (by position), initiator
// address and Id, code, parameters.
using Act = std::tuple<int, int, int, int, int, int, int>;

std::string Describe(const Act &act)
{
    std::ostringstream text;
    text << "channel " << std::get<0>(act) << ": " << std::hex << std::get<1>(act) << "/" << std::get<2>(act)
         << std::dec << " code " << std::get<3>(act) << " (" << std::get<4>(act) << ", " << std::get<5>(act) << ", "
         << std::get<6>(act) << ")";
    return text.str();
}

std::string Describe(const std::set<Act> &acts)
{
    std::string text;
    for (const Act &act : acts)
        text += "\n    " + Describe(act);
    return text;
}

std::set<Act> ActionsOf(const TModule &module)
{
    std::set<Act> found;
    for (int c = 0; c < module.Channels().GetCount(); ++c) {
        const TChannel *channel = module.Channels().GetItem(c);
        for (int i = 0; i < channel->Actions().GetCount(); ++i) {
            const TChannelAction *action = channel->Actions().GetItem(i);
            if (action->GetSubject() == channel && action->GetInitiator())
                found.insert({c, action->GetInitiator()->GetAddress(), action->GetInitiator()->GetId(),
                              action->GetActionCode(), action->GetParam(0), action->GetParam(1), action->GetParam(2)});
        }
    }
    return found;
}

void JoinInitiators(TKitEngine &engine)
{
    engine.AddModel(XBT8, Joining);
}

TChannel *JoiningButton(const TKitEngine &engine, int button)
{
    return engine.Modules().FindChannel(Joining, static_cast<std::uint8_t>(1u << (button % 8)), atInitiator);
}

// The image of a module of Type at Build holding, for each channel, one
// action of every code the catalogue offers it (two for the first code of
// the first channel that has any), each by a button of the joining module.
// An action the model refuses to save is not given.
TRawMemory ImageWithActions(TModuleType type, int build)
{
    TKitEngine engine;
    JoinInitiators(engine);
    TModule *module = engine.AddModel(type, Address, build);
    module->SaveToMemory();
    int button = 0;
    bool twice = false;
    for (int c = 0; c < module->Channels().GetCount(); ++c) {
        TChannel *channel = module->Channels().GetItem(c);
        const TBrindoActionsList offered = GetChannelActions(*channel);
        for (int i = 0; i < offered.GetCount(); ++i) {
            for (int copy = 0; copy < (twice ? 1 : 2); ++copy) {
                TChannelAction *action = channel->Actions().Add(JoiningButton(engine, button++), offered.GetItem(i).Code);
                if (!action)
                    continue;
                action->SetParam(0, 0x05);
                action->SetParam(1, 0x06);
                action->SetParam(2, 0x07);
                try {
                    module->SaveToMemory();
                } catch (const std::exception &) {
                    channel->Actions().Delete(action);
                }
            }
            twice = true;
        }
    }
    return module->Memory().GetMemory();
}

struct Outcome
{
    std::set<Act> Actions; // read back at the new build with the joining module
    std::vector<TKeptAction> LeftOut;
    QStringList LeftOutTexts;
};

// Image read at From (with the joining module or without), the build set to
// To, saved, and read back at To with the joining module.
Outcome Rebuild(TModuleType type, int from, int to, const TRawMemory &image, bool joined)
{
    TKitEngine engine;
    if (joined)
        JoinInitiators(engine);
    TModule *module = ReadModel(engine, type, Address, from, image);
    if (!module)
        return {};
    module->SetBuild(to);
    module->SaveToMemory();
    const TRawMemory saved = module->Memory().GetMemory();
    Outcome outcome;
    outcome.LeftOut = module->GetLeftOutActions();
    outcome.LeftOutTexts = module->TakeLeftOutActionTexts();

    TKitEngine reader;
    JoinInitiators(reader);
    if (const TModule *again = ReadModel(reader, type, Address, to, saved))
        outcome.Actions = ActionsOf(*again);
    return outcome;
}

// Whether Act is one of the actions the left-out record stands for.
bool StandsFor(const TKeptAction &left, const Act &act)
{
    return std::get<1>(act) == left.Address && (std::get<2>(act) & left.Ids) != 0
           && (left.Channel < 0 || std::get<0>(act) == left.Channel);
}

::testing::AssertionResult GoesAsTheModelsOwn(TModuleType type, int from, int to, int &withRecords)
{
    const std::string name =
        ModuleInfos[type].GetName().toStdString() + " " + std::to_string(from) + " -> " + std::to_string(to);
    const TRawMemory image = ImageWithActions(type, from);
    const Outcome own = Rebuild(type, from, from, image, true);
    if (own.Actions.empty())
        return ::testing::AssertionSuccess(); // no table at From: nothing kept
    ++withRecords;
    const Outcome converted = Rebuild(type, from, to, image, true);
    const Outcome kept = Rebuild(type, from, to, image, false);
    std::set<Act> missing;
    std::set<Act> extra;
    std::set_difference(converted.Actions.begin(), converted.Actions.end(), kept.Actions.begin(), kept.Actions.end(),
                        std::inserter(missing, missing.end()));
    std::set_difference(kept.Actions.begin(), kept.Actions.end(), converted.Actions.begin(), converted.Actions.end(),
                        std::inserter(extra, extra.end()));
    std::erase_if(missing, [&kept](const Act &act) {
        return std::any_of(kept.LeftOut.begin(), kept.LeftOut.end(),
                           [&act](const TKeptAction &left) { return StandsFor(left, act); });
    });
    if (!missing.empty() || !extra.empty())
        return ::testing::AssertionFailure() << name << ": the kept records do not go as the model's own actions"
                                             << "\n  not written back nor named:" << Describe(missing)
                                             << "\n  written that the model's own are not:" << Describe(extra);
    if (static_cast<int>(kept.LeftOutTexts.size()) != static_cast<int>(kept.LeftOut.size()))
        return ::testing::AssertionFailure() << name << ": a left-out record has no text";
    // Each action of the module as read either comes back (under its code
    // at the new build) or a record left out names it.
    for (const Act &act : own.Actions) {
        const bool back = std::any_of(kept.Actions.begin(), kept.Actions.end(), [&act](const Act &other) {
            return std::get<0>(other) == std::get<0>(act) && std::get<1>(other) == std::get<1>(act)
                   && std::get<2>(other) == std::get<2>(act);
        });
        const bool named = std::any_of(kept.LeftOut.begin(), kept.LeftOut.end(),
                                       [&act](const TKeptAction &left) { return StandsFor(left, act); });
        if (!back && !named)
            return ::testing::AssertionFailure() << name << ": " << Describe(act) << " is lost without a word";
    }
    // A record named as left out is not written after all.
    for (const TKeptAction &left : kept.LeftOut)
        for (const Act &act : kept.Actions)
            if (StandsFor(left, act) && std::get<3>(act) == left.Code)
                return ::testing::AssertionFailure() << name << ": " << Describe(act) << " is named as left out";
    return ::testing::AssertionSuccess();
}

// From the first and the last build of each layout to the first build of
// each later one.
TEST(KeptRecordsBuildChange, AKeptActionGoesWhereTheModelsOwnGoOrIsNamed)
{
    int pairs = 0;
    int withRecords = 0;
    for (const TModelClass &model : TModelClasses::All()) {
        for (size_t i = 0; i < model.Layouts.size(); ++i) {
            const int first = model.Layouts[i].FirstBuild;
            const int last = i + 1 < model.Layouts.size() ? model.Layouts[i + 1].FirstBuild - 1 : 0xFFFF;
            for (size_t j = i + 1; j < model.Layouts.size(); ++j)
                for (int from : {first, last}) {
                    ++pairs;
                    EXPECT_TRUE(GoesAsTheModelsOwn(model.Type, from, model.Layouts[j].FirstBuild, withRecords));
                }
        }
    }
    EXPECT_GT(pairs, 40);
    EXPECT_GT(withRecords, 20) << "too few layouts hold actions to tell anything";
}

// The cases, byte for byte: a record of 0x77 in the model's default
// image at the old build, read without 0x77, the build changed, saved, read
// back at the new build with 0x77.
TEST(KeptRecordsBuildChange, TheRecordReadsBackUnderItsChannelAndCode)
{
    struct Case
    {
        TModuleType Type;
        int From;
        int To;
        int At;
        int Code; // at the new build; -1: left out
    };
    const Case cases[] = {
        {XRL1, 0, 2068, 84, 6},  // group 6: 8 x 14 -> 8 x 12
        {XRL1, 0, 2068, 28, 2},  // group 2
        {XRL4, 2071, 4133, 28, 5}, // masks -> six-byte records: code 1 is 5
        {XSH1, 0, 1860, 28, 1},
        {XDV1, 0, 2073, 28, 1},
        {XDV1, 0, 2073, 196, 7}, // an atmosphere pair
        {XRL1, 0, 1847, 28, -1}, // a layout without actions
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ModuleInfos[c.Type].GetName().toStdString() + " at " + std::to_string(c.At));
        TKitEngine engine;
        TModule *module = engine.AddModel(c.Type, Address, c.From);
        module->SaveToMemory();
        PutRows(module->Memory(), {{c.At, "77 01 FF"}});
        const TRawMemory image = module->Memory().GetMemory();
        module->Memory().RestoreImages(image, image);
        module->LoadFromMemory();
        module->SetBuild(c.To);
        module->SaveToMemory();
        const TRawMemory saved = module->Memory().GetMemory();

        TKitEngine reader;
        JoinInitiators(reader);
        TModule *again = reader.AddModel(c.Type, Address, c.To);
        again->Memory().RestoreImages(saved, saved);
        again->LoadFromMemory();
        std::set<std::pair<int, int>> found; // channel, code
        for (const Act &act : ActionsOf(*again))
            if (std::get<1>(act) == Joining && std::get<2>(act) == 1)
                found.insert({std::get<0>(act), std::get<3>(act)});
        if (c.Code < 0) {
            EXPECT_TRUE(found.empty());
            ASSERT_EQ(module->GetLeftOutActions().size(), 1u);
            EXPECT_EQ(module->GetLeftOutActions()[0].Address, Joining);
            continue;
        }
        EXPECT_EQ(found, (std::set<std::pair<int, int>>{{0, c.Code}}));
        EXPECT_TRUE(module->GetLeftOutActions().empty());
    }
}

} // namespace
} // namespace kept_records_build_change_test
