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
#include "models/XDV1.h"
#include "models/XWS1.h"

#include <gtest/gtest.h>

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

} // namespace

} // namespace
} // namespace kept_table_records_test
