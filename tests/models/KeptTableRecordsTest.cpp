// Lists of a module's own memory whose decoder cannot place a record: the
// atmosphere pairs of the single dimmers (an initiator not in the project),
// the meteo station's alarm conditions (a level out of its range) and the
// program steps (a channel the model does not have). The record stays as
// read: an unchanged save gives back every byte, and a list the user edits
// is written whole with the record in its place.

#include "ModelKit.h"

#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ProgramCollection.h"
#include "core/ProgramSteps.h"
#include "core/ModuleInterfaces.h"
#include "models/MeteoAlarmOutput.h"
#include "models/PushButtonsV2.h"
#include "models/XDV1.h"
#include "models/ModelRegistry.h"
#include "models/XWS1.h"
#include "catalogue/ProgramStepTypes.h"
#include "catalogue/ProgramStepsActionsLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kept_table_records_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t Address = 0x40;

Bytes Slice(const TModule &module, int address, int count)
{
    const TRawMemory &image = module.Memory().GetMemory();
    return Bytes(image.begin() + address, image.begin() + address + count);
}

// Image read into Module as the module would hold it.
void ReadImage(TModule &module, const TRawMemory &image)
{
    module.Memory().RestoreImages(image, image);
    module.LoadFromMemory();
}

// Saves Module without a change: no byte may move.
::testing::AssertionResult UnchangedSaveKeeps(TModule &module, const TRawMemory &image)
{
    module.SaveToMemory();
    if (module.Memory().GetMemory() != image)
        return ::testing::AssertionFailure() << "an unchanged save changed the image";
    if (module.Memory().GetChangedCount() != 0)
        return ::testing::AssertionFailure() << module.Memory().GetChangedCount() << " bytes marked changed";
    return ::testing::AssertionSuccess();
}

std::vector<const TChannelAction *> Atmospheres(TChannel &dimmer)
{
    std::vector<const TChannelAction *> found;
    for (int i = 0; i < dimmer.Actions().GetCount(); ++i)
        if (dimmer.Actions().GetItem(i)->GetActionCode() == 7)
            found.push_back(dimmer.Actions().GetItem(i));
    return found;
}

// XDV1B: atmosphere pairs at 168, first parameters at 192, second at 204.
TEST(KeptTableRecords, AtmospherePairOfAnInitiatorNotInTheProject)
{
    TKitEngine engine;
    auto *module = dynamic_cast<TXDV1B *>(engine.AddModel(XDV1B, Address));
    ASSERT_NE(module, nullptr);
    module->SaveToMemory();
    // A pair of a module at 0x77 (not in the project), then button 1 of 0x01.
    PutRows(module->Memory(), {{168, "77 01 01 01 FF"}, {192, "40 50 FF"}, {204, "0A 0B FF"}});
    const TRawMemory image = module->Memory().GetMemory();
    ReadImage(*module, image);
    TDimmer &dimmer = module->Dimmer();
    ASSERT_EQ(Atmospheres(dimmer).size(), 1u);
    // Its parameters are the second bytes, where the module keeps them.
    EXPECT_EQ(Atmospheres(dimmer)[0]->GetInitiator(), engine.Button(0, 0));
    EXPECT_EQ(Atmospheres(dimmer)[0]->GetParam(0), 0x50);
    EXPECT_EQ(Atmospheres(dimmer)[0]->GetParam(1), 0x0B);
    EXPECT_TRUE(UnchangedSaveKeeps(*module, image));

    TChannelAction *added = dimmer.Actions().Add(engine.Button(1, 0), 7);
    added->SetParam(0, 0x60);
    added->SetParam(1, 0x0C);
    module->SaveToMemory();
    EXPECT_TRUE(ImageHas(module->Memory(), {{168, "77 01 01 01 02 01 FF"}, {192, "40 50 60 FF"}, {204, "0A 0B 0C FF"}}));
}

// XWS1: seven-byte alarm conditions from 768; byte 0 holds the kind (bits
// 0-1) and the output (bits 4-6), bytes 1-4 the two levels.
TEST(KeptTableRecords, AlarmConditionWithALevelOutOfRange)
{
    TKitEngine engine;
    auto *station = dynamic_cast<TXWS1 *>(engine.AddModel(XWS1, Address));
    station->SaveToMemory();
    // The first of the eight default conditions becomes a temperature
    // condition whose levels the model cannot hold.
    const Bytes kept = Hex("00 FF FF FF FF 05 06");
    PutRows(station->Memory(), {{768, "00 FF FF FF FF 05 06"}});
    const TRawMemory image = station->Memory().GetMemory();
    ReadImage(*station, image);
    EXPECT_EQ(station->GetAlarmConditionCount(), 7);
    EXPECT_EQ(station->GetKeptAlarmConditionCount(), 1);
    EXPECT_TRUE(UnchangedSaveKeeps(*station, image));

    // The user adds a condition: the list is written whole, the kept record first.
    station->AddAlarmCondition(*station->Outputs().GetItem(7));
    station->SaveToMemory();
    EXPECT_EQ(Slice(*station, 768, 7), kept);
    EXPECT_EQ(station->Memory().GetByte(768 + 8 * 7) & 0xF0, 0x70) << "the new condition, on output 8";
    EXPECT_EQ(station->Memory().GetByte(768 + 9 * 7), 0x80) << "then the end";

    // Read back: eight conditions and the kept one, none lost, none doubled.
    TKitEngine other;
    auto *back = dynamic_cast<TXWS1 *>(other.AddModel(XWS1, Address));
    ReadImage(*back, station->Memory().GetMemory());
    EXPECT_EQ(back->GetAlarmConditionCount(), 8);
    EXPECT_EQ(back->GetKeptAlarmConditionCount(), 1);
}

// XWS1 program steps: six-byte records from 512, byte 5 the InternalId of
// the target channel.
TEST(KeptTableRecords, ProgramStepForAChannelTheModelDoesNotHave)
{
    TKitEngine engine;
    auto *station = dynamic_cast<TXWS1 *>(engine.AddModel(XWS1, Address));
    TProgramSteps_V2 &steps = station->GetPrograms().Steps();
    TProgramStep_V2 *step = steps.Add();
    step->Program = 1;
    step->Time = QTime(6, 30);
    step->ActionCode = 1;
    step->Channel = station->Outputs().GetItem(2);
    station->SaveToMemory();
    Bytes valid = Slice(*station, 512, 6);
    ASSERT_EQ(valid[5], station->Outputs().GetItem(2)->GetInternalId());
    // The same step for a channel 0x7F, then the valid one.
    Bytes stranger = valid;
    stranger[5] = 0x7F;
    station->Memory().WriteBytes(512, stranger);
    station->Memory().WriteBytes(518, valid);
    const TRawMemory image = station->Memory().GetMemory();
    ReadImage(*station, image);
    ASSERT_EQ(steps.GetCount(), 1);
    EXPECT_EQ(steps.Kept().GetCount(), 1);
    EXPECT_TRUE(UnchangedSaveKeeps(*station, image));

    TProgramStep_V2 *added = steps.Add();
    added->Time = QTime(22, 0);
    added->ActionCode = 1;
    added->Channel = station->Outputs().GetItem(3);
    station->SaveToMemory();
    EXPECT_EQ(Slice(*station, 512, 6), stranger);
    EXPECT_EQ(Slice(*station, 518, 6), valid);
    EXPECT_EQ(station->Memory().GetByte(524 + 5), station->Outputs().GetItem(3)->GetInternalId());

    TKitEngine other;
    auto *back = dynamic_cast<TXWS1 *>(other.AddModel(XWS1, Address));
    ReadImage(*back, station->Memory().GetMemory());
    EXPECT_EQ(back->GetPrograms().Steps().GetCount(), 2);
    EXPECT_EQ(back->GetPrograms().Steps().Kept().GetCount(), 1);
}

// A kept record the user states again (the initiator, condition or step it
// names) is the user's entry from then on: the module gets it once, and
// the room the list has counts it once.

struct AtmosphereCase
{
    TModuleType Type;
    int Build;
    int Pairs;
    int FirstParameters;
    int SecondParameters; // -1 without
};

// The pair of button 1 of a module at 0x77 that is not in the project at
// the read; the module joins, the user gives that button an atmosphere.
TEST(KeptTableRecords, AnAtmospherePairTheUserGivesAgainIsWrittenOnce)
{
    const AtmosphereCase cases[] = {
        {XDV1, 0, 196, 224, -1}, {XDV1, 2073, 182, 208, -1}, {XDV1C, 0, 196, 224, -1}, {XDV1B, 0, 168, 192, 204}};
    for (const AtmosphereCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.Type << " build " << c.Build);
        TKitEngine engine;
        auto *module = dynamic_cast<TMaskDimmer *>(engine.AddModel(c.Type, Address, c.Build));
        ASSERT_NE(module, nullptr);
        module->SaveToMemory();
        // The pair at 0x77 first, then button 1 of 0x01.
        PutRows(module->Memory(), {{c.Pairs, "77 01 01 01 FF"}, {c.FirstParameters, "40 50 FF"}});
        if (c.SecondParameters >= 0)
            PutRows(module->Memory(), {{c.SecondParameters, "0A 0B FF"}});
        ReadImage(*module, module->Memory().GetMemory());
        TDimmer &dimmer = module->Dimmer();
        ASSERT_EQ(Atmospheres(dimmer).size(), 1u);

        TChannel *button = dynamic_cast<TXDI7 &>(*engine.AddModel(XDI7, 0x77)).Button(0);
        ASSERT_EQ(button->GetAddress(), 0x77);
        ASSERT_EQ(button->GetId(), 0x01);
        TChannelAction *added = dimmer.Actions().Add(button, 7);
        added->SetParam(0, 0x60);
        added->SetParam(1, 0x0C);
        module->SaveToMemory();
        EXPECT_TRUE(ImageHas(module->Memory(), {{c.Pairs, "01 01 77 01 FF"}, {c.FirstParameters, "50 60 FF"}}));
        if (c.SecondParameters >= 0) {
            EXPECT_TRUE(ImageHas(module->Memory(), {{c.SecondParameters, "0B 0C FF"}}));
        }

        // Taken away again, the pair as read is back in its place.
        dimmer.Actions().Delete(added);
        module->SaveToMemory();
        EXPECT_TRUE(ImageHas(module->Memory(), {{c.Pairs, "77 01 01 01 FF"}, {c.FirstParameters, "40 50 FF"}}));
    }
}

// A kept condition holds a level the model cannot hold, so no condition the
// user adds is the same record: one the user adds for the same output,
// sensor and comparison goes out beside it, and the kept one is not lost.
TEST(KeptTableRecords, AnAlarmConditionTheUserAddsBesideAKeptOneKeepsIt)
{
    TKitEngine engine;
    auto *station = dynamic_cast<TXWS1 *>(engine.AddModel(XWS1, Address));
    station->SaveToMemory();
    PutRows(station->Memory(), {{768, "00 FF FF FF FF 05 06"}});
    ReadImage(*station, station->Memory().GetMemory());
    ASSERT_EQ(station->GetKeptAlarmConditionCount(), 1);
    const int room = station->GetMaxAlarmConditions() - station->GetAlarmConditionCount() - 1;

    TMeteoAlarmCondition *condition = station->AddAlarmCondition(*station->Outputs().GetItem(0));
    ASSERT_EQ(condition->GetAlarmType(), matTemperature);
    ASSERT_EQ(condition->Comperator, mcGreaterOrEqual);
    condition->ActivationLevel().SetValue(30.0);
    condition->DeActivationLevel().SetValue(28.0);
    EXPECT_EQ(station->GetKeptAlarmConditionCount(), 1);
    EXPECT_EQ(station->GetMaxAlarmConditions() - station->GetAlarmConditionCount()
                  - station->GetKeptAlarmConditionCount(),
              room - 1)
        << "the kept condition still takes its room";
    station->SaveToMemory();
    EXPECT_EQ(Slice(*station, 768, 7), Hex("00 FF FF FF FF 05 06"));
    const Bytes added = Slice(*station, 768 + 7, 7);
    EXPECT_EQ(added[0], 0x00);
    EXPECT_NE(added, Hex("00 FF FF FF FF 05 06"));
    EXPECT_EQ(station->Memory().GetByte(768 + 9 * 7), 0x80) << "nine conditions, then the end";
}

// Every model family with program steps: a step whose action the model does
// not know is kept; a step the user adds for the same moment and channel,
// with an action the model knows, is another step, and both go out.
TEST(KeptTableRecords, AProgramStepTheUserAddsAtTheMomentOfAKeptOneKeepsIt)
{
    ASSERT_NE(ProgramStepsActionsLoader, nullptr);
    int families = 0;
    for (const TModelClass &model : TModelClasses::All()) {
        const int build = model.Layouts.empty() ? 0 : model.Layouts.back().FirstBuild;
        TKitEngine engine;
        TModule *module = engine.AddModel(model.Type, Address, build);
        auto *programs = dynamic_cast<IPrograms *>(module);
        if (!programs)
            continue;
        const TProgramStepGroup &group = programs->GetPrograms().Group();
        TProgramSteps_V2 &steps = programs->GetPrograms().Steps();
        const TProgramStepType *type = nullptr;
        for (int t = 0; t < group.GetCount() && !type; ++t)
            if (group.GetItem(t)->Channels() && group.GetItem(t)->Channels()->GetCount() > 0)
                type = group.GetItem(t);
        if (!type || steps.GetMaxCount() < 2)
            continue;
        const int minCode = ProgramStepsActionsLoader->GetMinActionCode(type->ActionListType());
        const int maxCode = ProgramStepsActionsLoader->GetMaxActionCode(type->ActionListType());
        if (maxCode >= 0xFF)
            continue;
        SCOPED_TRACE(testing::Message() << "type " << model.Type << " build " << build);
        ++families;
        TChannel *target = type->Channels()->GetItem(0);
        const auto addStep = [&steps, target, minCode] {
            TProgramStep_V2 *step = steps.Add();
            step->Program = 2;
            step->Time = QTime(6, 30);
            step->ActionCode = minCode;
            step->Channel = target;
            return step;
        };
        addStep();
        module->SaveToMemory();
        // The step's record, wherever the model keeps its steps.
        const TRawMemory &image = module->Memory().GetMemory();
        const Bytes record = {0x20, 0xB0, 0x46, 0x9E, static_cast<std::uint8_t>(minCode), target->GetInternalId()};
        const auto found = std::search(image.begin(), image.end(), record.begin(), record.end());
        ASSERT_NE(found, image.end()) << "the step's record " << HexText(record);
        const int at = static_cast<int>(found - image.begin());
        module->Memory().SetByte(at + 4, static_cast<std::uint8_t>(maxCode + 1));
        ReadImage(*module, module->Memory().GetMemory());
        ASSERT_EQ(steps.GetCount(), 0);
        ASSERT_EQ(steps.Kept().GetCount(), 1);

        addStep();
        EXPECT_EQ(steps.Kept().GetWrittenCount(), 1);
        module->SaveToMemory();
        Bytes kept = record;
        kept[4] = static_cast<std::uint8_t>(maxCode + 1);
        EXPECT_EQ(Slice(*module, at, 6), kept);
        EXPECT_EQ(Slice(*module, at + 6, 6), record);
    }
    EXPECT_GT(families, 3);
}

} // namespace

} // namespace
} // namespace kept_table_records_test
