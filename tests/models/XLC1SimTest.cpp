// The LCD panel against brindo-sim over a real pseudo-terminal: the scan
// learns its four addresses, a read fills pages, settings and the energy
// counters of a seven-input module of the installation, and the button
// reports from each address set the statuses of that address's buttons.

#include "ModelKit.h"

#include "core/Module.h"
#include "models/PushButtonsV2.h"
#include "models/RemoteSensors.h"
#include "models/XLC1.h"
#include "support/SimLcdPanel.h"
#include "support/SimModels.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace xlc1_sim_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t PanelAddress = 0x40;
constexpr std::uint8_t InputsAddress = 0x50;

sim::Module LcdPanel(std::initializer_list<ImageRow> rows)
{
    sim::Module peer = sim::MakeModule(XLC1, {PanelAddress, 0x41, 0x42, 0x43}, 0x0C18, 0x0102);
    for (const ImageRow &row : rows) {
        const Bytes bytes = Hex(row.Hex);
        std::copy(bytes.begin(), bytes.end(), peer.memory.begin() + row.Offset);
    }
    return peer;
}

TEST(XLC1OnTheBus, ScanAndReadFillPagesSettingsAndCounters)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    // Page 1 "Bonjour" / "Salon", pages 1 and 3 visible, master clock and
    // auto return, a day timer at 06:45, the counters of inputs 2 and 4 of
    // the seven-input module, then an empty place.
    rig.Sim.AddModule(LcdPanel({{705, "35 06 2D 28"},
                                {712, "50 02 43 48 41 55 44 49 C8 52 45"},
                                {730, "50 08 47 41 52 41 47 45"},
                                {748, "FF FF"},
                                {784, "05 02"},
                                {2304, "42 6F 6E 6A 6F 75 72 FF FF FF FF FF FF FF FF FF 53 61 6C 6F 6E"}}));
    rig.Sim.AddModule(sim::MakeModule(XDI7, {InputsAddress}, 0x0D07, 0x1324));

    TModule *inputs = rig.Detect(InputsAddress);
    ASSERT_NE(inputs, nullptr) << rig.Error();
    auto *panel = dynamic_cast<TXLC1 *>(rig.Detect(PanelAddress));
    ASSERT_NE(panel, nullptr) << rig.Error();
    EXPECT_EQ(panel->GetSerial(), 0x0C18);
    EXPECT_EQ(panel->GetBuild(), 0x0102);
    ASSERT_TRUE(sim::SpinUntil([&] { return panel->Addresses().GetAddress(3) == 0x43; }))
        << "fourth address " << int(panel->Addresses().GetAddress(3));
    EXPECT_EQ(panel->Button(31)->GetAddress(), 0x43);

    ASSERT_TRUE(rig.Read(*panel)) << rig.Error();
    EXPECT_TRUE(FramesInclude(rig.SentToSim(), {{0xFB, PanelAddress, "CB"}}));
    EXPECT_EQ(panel->Pages().GetPage(0).Line1, QStringLiteral("Bonjour"));
    EXPECT_EQ(panel->Pages().GetPage(0).Line2, QStringLiteral("Salon"));
    EXPECT_TRUE(panel->Pages().GetPage(0).Visible);
    EXPECT_FALSE(panel->Pages().GetPage(1).Visible);
    EXPECT_TRUE(panel->Pages().GetPage(2).Visible);
    EXPECT_EQ(panel->Language, 2);
    EXPECT_TRUE(panel->GetMasterClock());
    EXPECT_TRUE(panel->Pages().AutoReturn);
    EXPECT_EQ(panel->DayTimer().Time, QTime(6, 45));
    EXPECT_EQ(panel->DayTimer().Value, 0x28);
    const TEnergyCounters &counters = panel->GetEnergyCounters();
    ASSERT_EQ(counters.GetCount(), 2);
    auto &xdi7 = dynamic_cast<TXDI7 &>(*inputs);
    EXPECT_EQ(counters.GetCounter(0), xdi7.Button(1));
    EXPECT_EQ(counters.GetCounter(1), xdi7.Button(3));
}

TEST(XLC1OnTheBus, ButtonReportsSetTheStatusesOfTheirAddress)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &peer = rig.Sim.AddModule(LcdPanel({}));
    auto *panel = dynamic_cast<TXLC1 *>(rig.Detect(PanelAddress));
    ASSERT_NE(panel, nullptr) << rig.Error();
    ASSERT_TRUE(sim::SpinUntil([&] { return panel->Addresses().GetAddress(3) == 0x43; }));
    int changes = 0;
    TChannelLink link;
    link.OnChange = [&](TChannel *) { ++changes; };
    panel->Button(18)->AddLink(&link);

    struct Row
    {
        int slot;
        std::uint8_t pressed, released, longPressed;
        int button; // 0-based
        TPushButtonStatus status;
    };
    // Each row applies after the rows before it.
    const Row rows[] = {
        {0, 0x01, 0x00, 0x00, 0, bsPressed},     // button 1 on the main address
        {3, 0x80, 0x00, 0x00, 31, bsPressed},    // button 32 on the fourth address
        {2, 0x00, 0x00, 0x04, 18, bsLongPressed}, // button 19 on the third address
        {3, 0x00, 0x80, 0x00, 31, bsReleased},
        {0, 0x00, 0x01, 0x00, 0, bsReleased},
        {0, 0x01, 0x01, 0x00, 0, bsPressed},     // pressed wins over released
        {0, 0x00, 0x01, 0x01, 0, bsReleased},    // released wins over long pressed
        {1, 0x01, 0x01, 0x00, 8, bsPressed},     // the same on the second address
        {1, 0x00, 0x01, 0x01, 8, bsReleased},
        {2, 0x04, 0x00, 0x04, 18, bsPressed},
    };
    for (const Row &r : rows) {
        sim::ReportLcdButtons(rig.Sim, peer, r.slot, r.pressed, r.released, r.longPressed);
        TPushButton_V2 *button = panel->Button(r.button);
        EXPECT_TRUE(sim::SpinUntil([&] { return button->GetStatus() == r.status; }))
            << "button " << r.button + 1 << " holds " << int(button->GetStatus());
    }
    // The same bits from another address name other buttons.
    EXPECT_EQ(panel->Button(16)->GetStatus(), bsReleased);
    EXPECT_EQ(panel->Button(24)->GetStatus(), bsReleased);
    EXPECT_EQ(panel->Button(2)->GetStatus(), bsReleased);
    EXPECT_GT(changes, 0);
    panel->Button(18)->RemoveLink(&link);
}

} // namespace

} // namespace
} // namespace xlc1_sim_test
