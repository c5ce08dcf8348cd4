// Edge-lit panels against brindo-sim over a real pseudo-terminal: a whole
// read, a change written with only the changed bytes, and the status frame.

#include "ModelKit.h"

#include "core/ModuleInfo.h"
#include "core/ChannelCommands.h"
#include "models/EdgeLit.h"
#include "models/XEG2M.h"
#include "support/ScopedFlags.h"
#include "support/SimModels.h"

#include <gtest/gtest.h>

namespace edge_lit_sim_test {
namespace {

using namespace kit;

namespace {

// The panel at Address, detected through the factory (unreleased types admitted).
template <typename T>
T *DetectPanel(TModelRig &rig, std::uint8_t address)
{
    // Admits the types for the duration of this call only.
    const TScopedUnreleasedModules admitted(true);
    // Null when nothing was detected or the module is of another type, so callers assert on the
    // result before using it.
    return dynamic_cast<T *>(rig.Detect(address));
}

// The working image of Module.
Bytes ImageOf(TModule &module)
{
    // Reads the module's memory, not its fields: a changed field shows up here after
    // SaveToMemory() and not before.
    Bytes image;
    for (int a = 0; a < module.GetMemorySize(); ++a)
        image.push_back(module.Memory().GetByte(a));
    return image;
}

TEST(EdgeLitOnTheBus, XEG4ReadChangedAndWrittenWithTheChangesOnly)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    // The installed panel: another panel's image, with a renamed palette entry.
    sim::Module module = sim::MakeModule(XEG4, {0x52, 0x53}, 0x0C0D, 0x1927);
    {
        TXEG4 source;
        PlaceModule(source, 0x52);
        source.ColorPalettes().GetItem(9).SetName(QStringLiteral("Turquoise"));
        source.ColorTimer = 90;
        source.SaveToMemory();
        module.memory = ImageOf(source);
    }
    // The simulated panel to inspect later is the one behind this reference; the local module was
    // only its template.
    sim::Module &peer = rig.Sim.AddModule(module);
    auto *panel = DetectPanel<TXEG4>(rig, 0x52);
    ASSERT_NE(panel, nullptr) << rig.Error();
    // Set before the read to show that reading replaces the name from the panel but leaves the
    // remark alone.
    panel->ColorPalettes().GetItem(9).SetRemark(QStringLiteral("vasque"));
    ASSERT_TRUE(rig.Read(*panel)) << rig.Error();
    EXPECT_EQ(panel->ColorPalettes().GetItem(9).Name, QStringLiteral("Turquoise"));
    EXPECT_EQ(panel->ColorPalettes().GetItem(9).Remark, QStringLiteral("vasque")) << "the remark lives in the project";
    EXPECT_EQ(panel->ColorTimer, 90u);

    // Taken while the working image still equals what was read. After SaveToMemory() it would
    // already contain the edits, and there would be no difference left to write.
    panel->Memory().TakeSnapshot();
    panel->ColorTimer = 3600;
    panel->AmbientColors.Top = 15;
    panel->FeedbackFastBlinking.Left = 25;
    panel->SetAdvancedCapParameters(panel->GetMaximumTouchPreset());
    panel->SaveToMemory();
    panel->SetOnlyWriteChanges(true);
    rig.Sim.ClearLogs();
    ASSERT_TRUE(rig.Write(*panel)) << rig.Error();
    // Compares the whole image, so a byte that should have been left alone is checked as well as
    // the edited ones.
    EXPECT_EQ(HexText(peer.memory), HexText(ImageOf(*panel)));
    // Counts the frames that start with 0xFC or 0xCA. The empty check comes first because Data[0]
    // needs at least one byte.
    int writes = 0;
    for (const SentFrame &frame : rig.SentToSim())
        if (!frame.Data.empty() && (frame.Data[0] == 0xFC || frame.Data[0] == 0xCA))
            ++writes;
    EXPECT_GT(writes, 0);
    EXPECT_LT(writes, 20) << "only the changed bytes go out";
}

TEST(EdgeLitOnTheBus, StatusRequestUpdatesThePanel)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &peer = rig.Sim.AddModule(sim::MakeModule(XEG2, {0x54, 0x55}, 0x0C0E, 0x1927));
    // The simulator's stored status answer. Its third byte 0xC8 is 1100 1000: bit 3 reports the
    // colours as inhibited, bits 6 and 7 the output as locked and on, and the clear bits 4 and 5
    // leave program steps enabled.
    peer.kept[sim::InputStatusKey] = Bytes{0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x00};
    auto *panel = DetectPanel<TXEG2>(rig, 0x54);
    ASSERT_NE(panel, nullptr) << rig.Error();
    // Removes the frames of the detection, so the check below sees just the status request.
    rig.Sim.ClearLogs();
    panel->RequestStatus();
    // The answer arrives asynchronously over the terminal. The fields checked afterwards come from
    // the same frame, so one wait is enough.
    ASSERT_TRUE(sim::SpinUntil([&] { return panel->OpenCollector()->IsOn; }));
    EXPECT_TRUE(FramesInclude(rig.SentToSim(), {{0xFB, 0x54, "FA FF"}}));
    EXPECT_TRUE(panel->ColorInhibited);
    EXPECT_TRUE(panel->OpenCollector()->Locked);
    EXPECT_TRUE(panel->OpenCollector()->ProgramStepsEnabled);
}

TEST(EdgeLitOnTheBus, XEG2MReadWrittenAndItsLightLevelAndTestMode)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module module = sim::MakeModule(XEG2M, {0x56, 0x57}, 0x0C0F, 0x1927);
    {
        TXEG2M source;
        PlaceModule(source, 0x56);
        source.GetPirParams(0).GetFirstParamSet().Value = 640;
        source.SetCaption(QStringLiteral("Couloir"));
        source.SaveToMemory();
        module.memory = ImageOf(source);
    }
    // High byte first: 0x01 x 256 + 0x2C = 300, the level awaited below.
    module.kept[sim::EdgeLitLightKey] = Bytes{0x01, 0x2C};
    sim::Module &peer = rig.Sim.AddModule(module);
    auto *panel = DetectPanel<TXEG2M>(rig, 0x56);
    ASSERT_NE(panel, nullptr) << rig.Error();
    ASSERT_TRUE(rig.Read(*panel)) << rig.Error();
    EXPECT_EQ(panel->GetPirParams(0).GetFirstParamSet().Value, 640);
    EXPECT_EQ(panel->GetCaption(), QStringLiteral("Couloir"));

    panel->Memory().TakeSnapshot();
    // Changes more than one value: set 0 of this channel is saved as 0.98 times set 1, so 700 here
    // also stores 686 there.
    panel->GetPirParams(3).GetParamSet(true).Value = 700;
    panel->ExtraEdgeColors.Right = 12;
    panel->SaveToMemory();
    panel->SetOnlyWriteChanges(true);
    ASSERT_TRUE(rig.Write(*panel)) << rig.Error();
    EXPECT_EQ(HexText(peer.memory), HexText(ImageOf(*panel)));

    rig.Sim.ClearLogs();
    panel->RequestLightLevel();
    ASSERT_TRUE(sim::SpinUntil([&] { return panel->LightLevel == 300; }));
    EXPECT_TRUE(FramesInclude(rig.SentToSim(), {{0xFB, 0x56, "AA 00"}}));

    // Live control sends the test mode doubled; the module reports it back.
    SendTestMode(*panel, 1);
    ASSERT_TRUE(rig.Sim.WaitForReceived(1));
    // TestMode is taken from the status frame, so the status is asked for after the command has
    // gone out.
    panel->RequestStatus();
    ASSERT_TRUE(sim::SpinUntil([&] { return panel->TestMode; }));
    EXPECT_TRUE(FramesInclude(rig.SentToSim(), {{0xFB, 0x56, "B5 02"}}));
}

} // namespace

} // namespace
} // namespace edge_lit_sim_test
