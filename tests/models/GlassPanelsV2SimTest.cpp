// The second-generation glass panels against brindo-sim over a real
// pseudo-terminal: the scan takes revision and terminator from the type
// answer (the old two-key board included, whose reset has no preset), a read
// fills the touch parameters, and a preset applied goes out as the changed
// touch bytes.

#include "ModelKit.h"

#include "core/Module.h"
#include "core/Modules.h"
#include "models/GlassPanelsV2.h"
#include "support/SimModels.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace glass_panels_v2_sim_test {
namespace {

using namespace kit;

namespace {

// A simulated panel at Address (thermostat at Address + 1) with Flags in data
// byte 7 of its type answer and Touch at 502.
sim::Module TouchPanel(TModuleType type, std::uint8_t address, std::uint16_t build, std::uint8_t flags,
                       const char *touch)
{
    sim::Module peer = sim::MakeModule(type, {address, std::uint8_t(address + 1)}, 0x0C00 + address, build);
    peer.answerFlags = flags;
    const Bytes bytes = Hex(touch);
    std::copy(bytes.begin(), bytes.end(), peer.memory.begin() + 502);
    return peer;
}

Bytes BytesOf(const TCapParameters &parameters)
{
    return Bytes(parameters.Bytes.begin(), parameters.Bytes.end());
}

TEST(GlassPanelV2OnTheBus, ScanAndReadTakeRevisionTerminatorAndTouchBytes)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    // The old two-key board (even build) with the first print: detected although
    // no preset exists for it at this build.
    rig.Sim.AddModule(TouchPanel(XGL2_2, 0x21, 4888, 0x01, "64 78 5A 5A 5A 5A 5A 29 7A 39"));
    rig.Sim.AddModule(TouchPanel(XGL4_2, 0x23, 5141, 0x04, "46 46 46 46 46 46 46 A9 7A 39"));
    rig.Sim.AddModule(TouchPanel(XGL4M_2, 0x25, 5141, 0x0E, "10 20 30 40 50 60 70 80 90 A0"));

    struct Row
    {
        std::uint8_t address;
        TModuleType type;
        int revision;
        bool terminator;
        const char *touch;
    };
    const Row rows[] = {{0x21, XGL2_2, 0, true, "64 78 5A 5A 5A 5A 5A 29 7A 39"},
                        {0x23, XGL4_2, 2, false, "46 46 46 46 46 46 46 A9 7A 39"},
                        {0x25, XGL4M_2, 7, false, "10 20 30 40 50 60 70 80 90 A0"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.address));
        TModule *module = rig.Detect(r.address);
        ASSERT_NE(module, nullptr) << rig.Error();
        ASSERT_EQ(module->GetTypeId(), r.type);
        auto &touch = dynamic_cast<ICapParameters &>(*module);
        EXPECT_EQ(touch.GetTouchPrintRevision(), r.revision);
        EXPECT_EQ(module->GetTerminator(), r.terminator);
        ASSERT_TRUE(rig.Read(*module)) << rig.Error();
        EXPECT_EQ(BytesOf(touch.GetCapParameters()), Hex(r.touch));
    }
    // The panel with motion detector reads its terminator from memory (0xFF there).
    EXPECT_TRUE(rig.Engine.Modules().FindByAddress(0x25)->GetTerminator());
}

TEST(GlassPanelV2OnTheBus, AppliedPresetGoesOutAsTheChangedTouchBytes)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &peer = rig.Sim.AddModule(TouchPanel(XGL4_2, 0x23, 5141, 0x04, "46 46 46 46 46 46 46 A1 7A 39"));
    auto &panel = dynamic_cast<TXGL4_2 &>(*rig.Detect(0x23));
    ASSERT_TRUE(rig.Read(panel)) << rig.Error();
    // The module holds the program's image, as after a first full write.
    panel.SaveToMemory();
    ASSERT_TRUE(rig.Write(panel)) << rig.Error();
    panel.Memory().TakeSnapshot();

    panel.SetCapParameters(panel.GetPresetMaximum());
    panel.SaveToMemory();
    panel.SetOnlyWriteChanges(true);
    rig.Sim.ClearLogs();
    ASSERT_TRUE(rig.Write(panel)) << rig.Error();
    EXPECT_EQ(Bytes(peer.memory.begin() + 502, peer.memory.begin() + 512), Hex("46 46 46 46 46 46 46 99 7A 39"));
    const TModuleMemory &image = panel.Memory();
    for (int i = 0; i < image.GetSize(); ++i)
        ASSERT_EQ(peer.memory[size_t(i)], image.GetByte(i)) << "byte " << i;
    // Parameter 1 and the end marker, each written and read back.
    EXPECT_LT(rig.SentToSim().size(), 10u) << "only the changed bytes go out";
}

} // namespace

} // namespace
} // namespace glass_panels_v2_sim_test
