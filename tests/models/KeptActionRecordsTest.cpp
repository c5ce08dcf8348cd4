// Action records a model cannot place (an initiator that is not in the
// project) stay in the module when the user changes the same table: they
// are written back after the table's own records.

#include "ModelKit.h"

#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace

} // namespace
} // namespace kept_action_records_test
