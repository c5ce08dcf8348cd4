// The models of this family against brindo-sim over a real pseudo-terminal:
// detected with their build, read, and encoded again without one byte
// changed; an erased display panel; the frames the panel sends after a load.

#include "ModelKit.h"

#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/ModuleSenders.h"
#include "core/Modules.h"
#include "core/PowerSettings.h"
#include "core/PushButton.h"
#include "models/DisplayPanel.h"
#include "models/Gateways.h"
#include "support/SimModels.h"

#include <gtest/gtest.h>

namespace sim_road_test {
namespace {

using namespace kit;

namespace {

// The image a filled model of Type at Build and Address encodes.
Bytes FilledImage(TModuleType type, int build, std::uint8_t address)
{
    // The model is filled and encoded in an engine of its own, which ends with this function. The
    // bytes are returned by value and outlive it.
    TKitEngine engine;
    TModule *model = engine.AddModel(type, address, build);
    FillerOf(type)(*model, engine);
    model->SaveToMemory();
    return model->Memory().GetMemory();
}

// One case: a module type at a build, and how many bytes the program reads from it. A readSize of
// 0 stands for a module that is not asked for its memory.
struct Road
{
    TModuleType type;
    int build;
    int readSize;
};

class ModelsOnTheBus : public ::testing::TestWithParam<Road>
{
};

TEST_P(ModelsOnTheBus, DetectedReadAndEncodedAgainUnchanged)
{
    const Road road = GetParam();
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    // The reference is to the module inside the simulator, so what is put into its memory below is
    // what the program will read over the line.
    sim::Module &peer = rig.Sim.AddModule(sim::MakeModule(road.type, {0x24}, 0x0BCD, static_cast<std::uint16_t>(road.build)));
    const Bytes image = FilledImage(road.type, road.build, 0x24);
    peer.memory = image;
    // What the module holds past the read never reaches the program.
    for (size_t a = static_cast<size_t>(road.readSize); a < peer.memory.size(); ++a)
        peer.memory[a] = static_cast<std::uint8_t>(a);

    TModule *module = rig.Detect(0x24);
    ASSERT_NE(module, nullptr) << rig.Error();
    EXPECT_EQ(module->GetTypeId(), road.type);
    EXPECT_EQ(module->GetBuild(), road.build);
    EXPECT_EQ(module->Memory().GetSize(), static_cast<int>(image.size()));
    EXPECT_EQ(module->GetReadSize(), road.readSize);

    ASSERT_TRUE(rig.Read(*module)) << rig.Error();
    const Bytes read = module->Memory().GetMemory();
    // The whole memory is compared, also the part behind readSize. The simulated module holds
    // other bytes there, so reading too far would show as a difference.
    EXPECT_EQ(read, image);
    // Nothing was edited since the read, so encoding must give the same bytes; a difference would
    // be written to a module the user never changed.
    module->SaveToMemory();
    EXPECT_EQ(module->Memory().GetMemory(), read) << "encoding what was read changed bytes";

    // Counts the frames to this module that begin with CB, C9 or FD. The road with readSize 0 must
    // send none of them, the others at least one.
    int memoryRequests = 0;
    for (const SentFrame &frame : rig.SentToSim())
        if (frame.Address == 0x24 && !frame.Data.empty() && (frame.Data[0] == 0xCB || frame.Data[0] == 0xC9 || frame.Data[0] == 0xFD))
            ++memoryRequests;
    EXPECT_EQ(memoryRequests > 0, road.readSize > 0) << "a module without an image is not asked for one";
}

// The build is added in decimal, 0x1402 as 5122. It keeps the two XBT8 and the two XGW1 roads
// apart, since gtest needs a different name for each case.
std::string RoadName(const ::testing::TestParamInfo<Road> &info)
{
    return ModuleInfos[info.param.type].GetName().toStdString() + "_" + std::to_string(info.param.build);
}

// The read size can depend on the build and not on the type alone: XGW1 reads nothing at 6407 and
// 72 bytes at 6472.
INSTANTIATE_TEST_SUITE_P(Pty, ModelsOnTheBus,
                         ::testing::Values(Road{XBT8, 0, 128}, Road{XBT8, 0x1402, 128}, Road{XDI6, 0x1234, 96},
                                           Road{XBT4D, 0x1300, 256}, Road{XGW1, 6407, 0}, Road{XGW2, 6408, 68},
                                           Road{XGW3, 6471, 68}, Road{XGW1, 6472, 72}),
                         RoadName);

TEST(DisplayPanelOnTheBus, ErasedPanelReadsAndAfterLoadSendsInOrder)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &peer = rig.Sim.AddModule(sim::MakeModule(XBT4D, {0x21}, 0, 0x1300));
    ASSERT_EQ(peer.memory, Bytes(256, 0xFF)) << "never written";
    TModule *module = rig.Detect(0x21);
    ASSERT_NE(module, nullptr) << rig.Error();
    ASSERT_TRUE(rig.Read(*module)) << rig.Error() << ": a never-written panel must read";
    auto &panel = dynamic_cast<TXBT4D &>(*module);
    // What 256 bytes of FF read as: the master clock is on and the timer stands at a valid
    // midnight, not at an invalid time.
    EXPECT_TRUE(panel.GetMasterClock());
    EXPECT_EQ(panel.BacklightTimer2().Time, QTime(0, 0));

    panel.SetLcdBacklight(1);
    panel.SetButtonBacklight(2);
    // Drops the frames of detecting and reading, so that the log compared below starts with
    // AfterLoad.
    rig.Sim.ClearLogs();
    panel.AfterLoad();
    SendClockRequest(panel);
    // The line is a real pseudo-terminal and the frames arrive later than the calls return, so all
    // three are awaited before the logs are compared.
    ASSERT_TRUE(rig.Sim.WaitForReceived(3));
    // The different values 1 and 2 show which setting went into which frame: LCD backlight in F3,
    // button backlight in D4. The clock request comes last and goes to address 0, not to the
    // panel.
    EXPECT_TRUE(FramesAre(rig.SentToSim(), {{0xFB, 0x21, "F3 01"}, {0xFB, 0x21, "D4 02"}, {0xFB, 0x00, "D7"}}));
    EXPECT_EQ(peer.kept[0xF3], Bytes{0x01});
    EXPECT_EQ(peer.kept[0xD4], Bytes{0x02});
}

TEST(GatewayOnTheBus, TypeAnswerFlags)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module peer = sim::MakeModule(XGW3, {0x31}, 0x2222, 6472);
    // Set while the peer is still a local value, before it is given to the simulator that answers
    // the detection.
    peer.answerFlags = 0x11;
    rig.Sim.AddModule(peer);
    TModule *module = rig.Detect(0x31);
    ASSERT_NE(module, nullptr) << rig.Error();
    EXPECT_EQ(module->GetSerial(), 0x2222);
    EXPECT_TRUE(dynamic_cast<TXGW2Base *>(module)->FirmwareUpgradePermitted);
    EXPECT_FALSE(module->GetTerminator()) << "gateways carry no terminator setting";
}

// A module of four second-generation inputs that count energy.
class TCounterInputs : public TModule
{
public:
    // The channels get the Ids 01, 02, 04 and 08. ResetToDefaults comes last, when the channels it
    // has to reach exist.
    TCounterInputs()
    {
        Init(XDI7);
        for (int i = 0; i < 4; ++i)
            Channels().Add(std::make_unique<TPushButton_V2>(&Channels(), static_cast<std::uint8_t>(1u << i)));
        ResetToDefaults();
    }
};

TEST(EnergyCounterOnTheBus, TheModuleKeepsTheValue)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &peer = rig.Sim.AddModule(sim::MakeModule(XDI7, {0x33}, 0x0101, 5158));
    sim::KeepEnergyCounterValues(peer);
    auto *inputs = new TCounterInputs;
    inputs->SetMainAddress(0x33);
    inputs->SetBuild(5158);
    rig.Engine.Modules().Add(inputs);
    auto *third = dynamic_cast<TPushButton_V2 *>(inputs->Channels().GetItem(2));
    // The power settings have to be created before GetPowerSettings() is used on the next line.
    third->CreatePowerSettings();
    third->GetPowerSettings()->Pulses = 1000;
    SendEnergyCounterValue(*third, 2.5);
    ASSERT_TRUE(rig.Sim.WaitForReceived(1));
    // The last four bytes, high byte first, are 0x0003D090 = 250000: 2.5 at 1000 pulses is 2500,
    // stored times 100. The key 2 is the index of the third input.
    EXPECT_EQ(peer.kept[sim::EnergyCounterKey(2)], (Bytes{0x00, 0x00, 0x03, 0xD0, 0x90}));
}

} // namespace

} // namespace
} // namespace sim_road_test
