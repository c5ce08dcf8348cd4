// Action records a model cannot place (an initiator that is not in the
// project) stay in the module when the user changes the same table: they
// are written back after the table's own records, unless the user's own
// records now hold them.

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace kept_action_records_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t Address = 0x40;
constexpr std::uint8_t Stranger = 0x77; // no module of the project is there

// The first subject channel and action code whose action the model stores
// with initiator button (0, 0) at 0x01; -1 when none is found.
struct Stored
{
    int Channel = -1;
    int Code = -1;
};

Stored FirstStoredAction(TModuleType type, int build)
{
    TKitEngine probe;
    const int channels = probe.AddModel(type, Address, build)->Channels().GetCount();
    for (int code = 0; code < 256; ++code) {
        for (int c = 0; c < channels; ++c) {
            TKitEngine engine;
            TModule *module = engine.AddModel(type, Address, build);
            module->SaveToMemory();
            const TRawMemory before = module->Memory().GetMemory();
            TChannel *channel = module->Channels().GetItem(c);
            if (!channel->Actions().Add(engine.Button(0, 0), code))
                continue;
            try {
                module->SaveToMemory();
            } catch (const std::exception &) {
                continue;
            }
            if (module->Memory().GetMemory() != before)
                return {c, code};
        }
    }
    return {};
}

// Runs of bytes of Image starting with Stranger.
int CountStranger(const TRawMemory &image, const TRawMemory &defaults)
{
    int count = 0;
    for (size_t a = 0; a < image.size(); ++a)
        count += image[a] == Stranger && defaults[a] != Stranger;
    return count;
}

void CheckKept(TModuleType type, int build)
{
    SCOPED_TRACE(ModuleInfos[type].GetName().toStdString());
    const Stored stored = FirstStoredAction(type, build);
    ASSERT_GE(stored.Code, 0) << "no action found to store";

    // The module as read: one record of the initiator at 0x01, moved to an
    // address no module of the project has.
    TKitEngine engine;
    TModule *module = engine.AddModel(type, Address, build);
    module->SaveToMemory();
    const TRawMemory defaults = module->Memory().GetMemory();
    module->Channels().GetItem(stored.Channel)->Actions().Add(engine.Button(0, 0), stored.Code);
    module->SaveToMemory();
    TRawMemory image = module->Memory().GetMemory();
    int moved = 0;
    for (size_t a = 0; a < image.size() && moved == 0; ++a)
        if (image[a] != defaults[a] && image[a] == 0x01) {
            image[a] = Stranger;
            ++moved;
        }
    ASSERT_EQ(moved, 1);

    TKitEngine other;
    TModule *read = other.AddModel(type, Address, build);
    read->Memory().RestoreImages(image, image);
    read->LoadFromMemory();
    TChannelActions &actions = read->Channels().GetItem(stored.Channel)->Actions();
    EXPECT_EQ(actions.GetCount(), 0) << "an initiator the project does not have";

    // The user adds an action to that same table.
    ASSERT_NE(actions.Add(other.Button(1, 2), stored.Code), nullptr);
    read->SaveToMemory();
    const TRawMemory saved = read->Memory().GetMemory();
    EXPECT_NE(saved, image) << "the new action was not written";
    EXPECT_EQ(CountStranger(saved, defaults), 1) << "the record the model cannot place was lost";

    // Read again, it is kept again, and the user's action is there.
    TKitEngine third;
    TModule *again = third.AddModel(type, Address, build);
    again->Memory().RestoreImages(saved, saved);
    again->LoadFromMemory();
    EXPECT_EQ(again->Channels().GetItem(stored.Channel)->Actions().GetCount(), 1);
    again->ForgetReadImage();
    again->SaveToMemory();
    EXPECT_EQ(CountStranger(again->Memory().GetMemory(), defaults), 1);
}

// Two kinds of table: initiator masks (XRL4), six-byte records per channel
// (XRL4B).
TEST(KeptActionRecords, ARecordOfAnInitiatorNotInTheProjectStays)
{
    CheckKept(XRL4, 0x1000);
    CheckKept(XRL4B, 0xFFFF);
}

// The module's five-byte table (XBT8B at 256): a record of an initiator not
// in the project and one with a code the module does not know come back from
// the encoder itself, after the records it places.
TEST(KeptActionRecords, TheModuleTableKeepsWhatItCannotPlace)
{
    TKitEngine engine;
    TModule *module = engine.AddModel(XBT8B, Address, 0xFFFF);
    module->SaveToMemory();
    TRawMemory image = module->Memory().GetMemory();
    const Bytes records = Hex("77 01 10 00 FF 01 01 EE 00 FF");
    std::copy(records.begin(), records.end(), image.begin() + 256);
    module->Memory().RestoreImages(image, image);
    module->LoadFromMemory();
    module->ForgetReadImage();
    module->SaveToMemory();
    EXPECT_TRUE(ImageHas(module->Memory(), {{256, "77 01 10 00 FF 01 01 EE 00 FF FF"}}));
    module->ResetToDefaults();
    module->SaveToMemory();
    EXPECT_TRUE(ImageHas(module->Memory(), {{256, "FF FF FF FF FF FF FF FF FF FF FF"}})) << "defaults hold nothing read";
}

// A record kept because its initiator's module was not in the project
// stands for an action the user may give again once that module joins: the
// table then holds it once. What the user gives beside it (another button,
// another code, other parameters) leaves it in the table.

constexpr std::uint8_t Joining = 0x77; // the initiators' module, joined after the read

struct TableCase
{
    const char *Name;
    TModuleType Type;
    int Build;
    // The subject channel by position, and two codes of its actions: -1 and
    // -2 for the first and second the catalogue offers the channel.
    int Channel;
    int Code;
    int OtherCode;
    // A mask table: one pair per initiator address and code.
    bool Masks;
    // The table stores the first parameter (not where only the catalogue
    // says which parameters a record holds).
    bool StoresParameter;
};

const TableCase TableCases[] = {
    {"masks XSH1", XSH1, 0, 0, 1, 2, true, false},
    {"masks XRL4", XRL4, 0, 0, 1, 2, true, false},
    {"masks XRL4 8 x 28", XRL4, 2071, 1, 3, 0, true, false},
    {"six-byte records XRL4", XRL4, 4133, 0, 1, 2, false, true},
    {"six-byte records XDV4", XDV4, 6421, 2, 1, 2, false, true},
    {"five-byte table XBT8B", XBT8B, 0x1409, 1, -1, -2, false, false},
    // The hub's actions go into the block of every blind.
    {"blind block XSH1C", XSH1C, 6452, 1, -1, -2, false, true},
    {"second blind's block XSH2B", XSH2B, 6452, 2, -1, -2, false, true},
    {"hub XSH2B", XSH2B, 6452, 0, -1, -2, false, true},
};

// One action as the model holds it: initiator address and Id, code, parameters.
using Act = std::array<int, 6>;

struct Given
{
    int Button; // of the joining module
    int Code;
    std::uint8_t Parameter;
    bool operator==(const Given &) const = default;
};

int CodeOf(const TModule &module, const TableCase &c, int code)
{
    if (code >= 0)
        return code;
    const TBrindoActionsList offered = GetChannelActions(*module.Channels().GetItem(c.Channel));
    const int index = -code - 1;
    return index < offered.GetCount() ? offered.GetItem(index).Code : -1;
}

// Joins the initiators' module to Engine.
TModule &Join(TKitEngine &engine)
{
    TModule *module = engine.AddModel(XBT8, Joining);
    return *module;
}

TChannel *ButtonOf(const TModule &initiators, int button)
{
    return initiators.FindChannel(Joining, static_cast<std::uint8_t>(1u << button), atInitiator);
}

void Give(TModule &module, const TModule &initiators, const TableCase &c, const std::vector<Given> &actions)
{
    for (const Given &given : actions) {
        TChannelAction *action =
            module.Channels().GetItem(c.Channel)->Actions().Add(ButtonOf(initiators, given.Button), given.Code);
        ASSERT_NE(action, nullptr);
        action->SetParam(0, given.Parameter);
        action->SetParam(1, 0x06);
        action->SetParam(2, 0x07);
    }
}

// The actions whose subject is a channel of the model that reads Image in
// a project with the initiators' module, sorted.
std::vector<Act> ReadBack(const TableCase &c, const TRawMemory &image)
{
    TKitEngine engine;
    Join(engine);
    TModule *module = engine.AddModel(c.Type, Address, c.Build);
    module->Memory().RestoreImages(image, image);
    module->LoadFromMemory();
    std::vector<Act> found;
    for (int ch = 0; ch < module->Channels().GetCount(); ++ch) {
        TChannel *channel = module->Channels().GetItem(ch);
        for (int i = 0; i < channel->Actions().GetCount(); ++i) {
            const TChannelAction *action = channel->Actions().GetItem(i);
            if (action->GetSubject() == channel)
                found.push_back({action->GetInitiator()->GetAddress(), action->GetInitiator()->GetId(),
                                 action->GetActionCode(), action->GetParam(0), action->GetParam(1),
                                 action->GetParam(2)});
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The image of a fresh model that holds Actions.
TRawMemory ImageWith(const TableCase &c, const std::vector<Given> &actions)
{
    TKitEngine engine;
    const TModule &initiators = Join(engine);
    TModule *module = engine.AddModel(c.Type, Address, c.Build);
    Give(*module, initiators, c, actions);
    module->SaveToMemory();
    return module->Memory().GetMemory();
}

TEST(KeptActionRecords, ARecordTheUserGivesAgainIsWrittenOnce)
{
    for (const TableCase &c : TableCases) {
        SCOPED_TRACE(c.Name);
        TKitEngine probe;
        const TModule *model = probe.AddModel(c.Type, Address, c.Build);
        const int code = CodeOf(*model, c, c.Code);
        const int otherCode = CodeOf(*model, c, c.OtherCode);
        ASSERT_GE(code, 0);
        ASSERT_GE(otherCode, 0);
        ASSERT_NE(code, otherCode);
        SCOPED_TRACE(testing::Message() << "codes " << code << " and " << otherCode);

        // The module holds the actions of buttons 1 and 2 of the module at
        // 0x77 (in a mask table, one pair of both bits).
        const std::vector<Given> held = {{0, code, 0x05}, {1, code, 0x05}};
        const TRawMemory image = ImageWith(c, held);
        ASSERT_EQ(ReadBack(c, image).size(), held.size()) << "the module does not hold both";

        struct Variant
        {
            const char *Name;
            std::vector<Given> Added;
            // The actions the image saved holds besides those held.
            std::vector<Given> Beside;
        };
        std::vector<Variant> variants = {
            {"the first again", {held[0]}, {}},
            {"both again", held, {}},
            {"another button", {{2, code, 0x05}}, {{2, code, 0x05}}},
            {"another code", {{0, otherCode, 0x05}}, {{0, otherCode, 0x05}}},
        };
        if (c.StoresParameter)
            variants.push_back({"another parameter", {{0, code, 0x21}}, {{0, code, 0x21}}});

        for (const Variant &v : variants) {
            SCOPED_TRACE(v.Name);
            // Read while the module at 0x77 is not in the project: nothing
            // to show, all kept.
            TKitEngine engine;
            TModule *module = engine.AddModel(c.Type, Address, c.Build);
            module->Memory().RestoreImages(image, image);
            module->LoadFromMemory();
            for (int ch = 0; ch < module->Channels().GetCount(); ++ch)
                ASSERT_EQ(module->Channels().GetItem(ch)->Actions().GetCount(), 0);

            // The installer adds the module, then the action.
            const TModule &initiators = Join(engine);
            Give(*module, initiators, c, v.Added);
            module->SaveToMemory();
            const TRawMemory saved = module->Memory().GetMemory();

            std::vector<Given> expected = held;
            expected.insert(expected.end(), v.Beside.begin(), v.Beside.end());
            EXPECT_EQ(ReadBack(c, saved), ReadBack(c, ImageWith(c, expected)));
            if (v.Added == held) {
                EXPECT_TRUE(saved == image) << "the user's actions as the module held them";
            }
            if (!c.Masks) {
                // Record by record: the user's, then what is left of the
                // records kept (the model cannot see a record of the hub twice).
                std::vector<Given> written = v.Added;
                for (const Given &given : held)
                    if (std::find(v.Added.begin(), v.Added.end(), given) == v.Added.end())
                        written.push_back(given);
                EXPECT_TRUE(saved == ImageWith(c, written)) << "not the user's records, then the kept ones left";
            }
        }
    }
}

// The bits of a mask pair are actions of their own: the user's pair for the
// same address and code takes over the bits it has, and the kept pair goes
// out with the rest (XSH1, group 1 of the first blind at 28).
TEST(KeptActionRecords, AMaskPairGivesUpTheBitsTheUserGivesOnly)
{
    struct Case
    {
        std::vector<int> Buttons;
        const char *Group;
    };
    const Case cases[] = {
        {{0}, "77 01 77 02 FF"},
        {{1, 0}, "77 03 FF FF"},
        {{2}, "77 04 77 03 FF"},
        {{0, 2}, "77 05 77 02 FF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Group);
        TKitEngine engine;
        TModule *module = engine.AddModel(XSH1, Address, 0);
        module->SaveToMemory();
        PutRows(module->Memory(), {{28, "77 03 FF"}});
        module->Memory().RestoreImages(module->Memory().GetMemory(), module->Memory().GetMemory());
        module->LoadFromMemory();
        const TModule &initiators = Join(engine);
        for (int button : c.Buttons)
            ASSERT_NE(module->Channels().GetItem(0)->Actions().Add(ButtonOf(initiators, button), 1), nullptr);
        module->SaveToMemory();
        EXPECT_TRUE(ImageHas(module->Memory(), {{28, c.Group}}));
    }
}

// A table full of records kept for an initiator the project lacks takes no
// more actions: the module refuses the add rather than drop one of them on
// the save. Another table of the module still has room; asking changes
// nothing, and the save holds every record.
TEST(KeptActionRecords, AFullTableRefusesAnActionRatherThanDropAKeptRecord)
{
    struct Case
    {
        const char *Name;
        TModuleType Type;
        int Build;
        int At; // the table, full of Records records of Size bytes
        int Records;
        int Size;
        const char *Record;
        int Channel; // the subject of the refused action; -1: the first the catalogue offers
        int Code;
        int FreeChannel; // and of one another table takes; -1: none
        int FreeCode;
    };
    const Case cases[] = {
        {"six-byte records XRL4B", XRL4B, 0xFFFF, 0, 36, 6, "77 08 05 00 00 00", 0, 1, 1, 1},
        {"mask group XSH1", XSH1, 0, 28, 14, 2, "77 01", 0, 1, 0, 2},
        {"five-byte table XBT8B", XBT8B, 0x1409, 256, 51, 5, "77 01 10 00 FF", 1, -1, -1, -1},
        {"blind block XSH1C", XSH1C, 6452, 256, 25, 5, "77 01 01 00 FF", 1, -1, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TKitEngine engine;
        TModule *module = engine.AddModel(c.Type, Address, c.Build);
        module->SaveToMemory();
        TRawMemory image = module->Memory().GetMemory();
        const Bytes record = Hex(c.Record);
        ASSERT_EQ(static_cast<int>(record.size()), c.Size);
        ASSERT_LE(c.At + c.Records * c.Size, static_cast<int>(image.size()));
        for (int k = 0; k < c.Records; ++k)
            std::copy(record.begin(), record.end(), image.begin() + c.At + k * c.Size);
        module->Memory().RestoreImages(image, image);
        module->LoadFromMemory();
        const auto count = [&](const TRawMemory &bytes) {
            int found = 0;
            for (int k = 0; k < c.Records; ++k)
                found += std::equal(record.begin(), record.end(), bytes.begin() + c.At + k * c.Size) ? 1 : 0;
            return found;
        };
        TChannel *subject = module->Channels().GetItem(c.Channel);
        const TableCase offered{c.Name, c.Type, c.Build, c.Channel, c.Code, -2, false, false};
        const int code = CodeOf(*module, offered, c.Code);
        ASSERT_GE(code, 0);
        EXPECT_FALSE(module->HasRoomForAction(*subject, *engine.Button(0, 0), code, {0x05, 0x06, 0x07}));
        if (c.FreeChannel >= 0) {
            EXPECT_TRUE(module->HasRoomForAction(*module->Channels().GetItem(c.FreeChannel), *engine.Button(0, 0),
                                                 c.FreeCode, {0x05, 0x06, 0x07}));
        }
        EXPECT_EQ(subject->Actions().GetCount(), 0) << "asking adds nothing";
        EXPECT_EQ(module->Memory().GetMemory(), image) << "asking changes no byte";
        module->ForgetReadImage();
        module->SaveToMemory();
        EXPECT_EQ(count(module->Memory().GetMemory()), c.Records);
    }
}

} // namespace

} // namespace
} // namespace kept_action_records_test
