// The OLED glass panels against brindo-sim over a real pseudo-terminal: a
// panel whose second address is missing never has the pictures of pages 3
// and 4 read or written; a visible page the module does not hold goes out
// whole even when only changes are written; reading a panel among the
// modules its lists name fills the lists.

#include "ModelKit.h"

#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleMemory.h"
#include "core/Modules.h"
#include "models/GlassPanel.h"
#include "models/MeteoSensor.h"
#include "models/OledGlassPanel.h"
#include "models/PushButtonsV2.h"
#include "models/TemperatureSensor.h"
#include "models/XAI4.h"
#include "models/XWS1.h"
#include "support/SimModels.h"
#include "support/SimOledPanels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace oled_glass_panel_sim_test {
namespace {

using namespace kit;

namespace {

constexpr int Pictures = 2560;
constexpr int PictureSize = 512;
constexpr std::uint16_t Build = 0x1700;
constexpr int StallMs = 200;

int PictureOf(int page)
{
    return Pictures + PictureSize * page;
}

// A simulated XGL4E at 0x40 with the sub-addresses given, every page
// visible and a picture of its own on each.
sim::Module Panel(std::vector<std::uint8_t> addresses, std::uint8_t visible = 0xFF)
{
    sim::Module peer = sim::MakeModule(XGL4E, std::move(addresses), 0x4E01, Build);
    peer.memory[755] = visible;
    for (int page = 0; page < 8; ++page)
        for (int i = 0; i < PictureSize; ++i)
            peer.memory[static_cast<size_t>(PictureOf(page) + i)] = static_cast<std::uint8_t>(page * 16 + i % 7);
    return peer;
}

// The addresses of Module's memory the requests touched with one of Commands.
std::set<int> Touched(const sim::Installation &installation, std::set<std::uint8_t> commands)
{
    std::set<int> addresses;
    for (const sim::MemoryTouch &touch : installation.MemoryTouches())
        if (commands.count(touch.command))
            for (int a = touch.first; a <= touch.last; ++a)
                addresses.insert(a);
    return addresses;
}

bool AnyIn(const std::set<int> &addresses, int first, int last)
{
    const auto it = addresses.lower_bound(first);
    return it != addresses.end() && *it <= last;
}

TOledGlassPanel_V2 *DetectPanel(TModelRig &rig)
{
    auto *panel = dynamic_cast<TOledGlassPanel_V2 *>(rig.Detect(0x40));
    if (panel)
        panel->SetTransferInterval(StallMs);
    return panel;
}

TEST(OledGlassPanelOnTheBus, MissingAddressKeepsItsPicturesOffTheBus)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &peer = rig.Sim.AddModule(Panel({0x40, 0xFF, 0x42, 0x43, 0x44}));
    EXPECT_EQ(rig.Sim.ModuleAt(0xFF), nullptr); // a slot without address answers nothing
    TOledGlassPanel_V2 *panel = DetectPanel(rig);
    ASSERT_NE(panel, nullptr) << rig.Error();
    // The module's further addresses come in answers of their own, after the
    // one that makes it detected.
    ASSERT_TRUE(sim::SpinUntil([&] { return panel->Addresses().GetAddress(4) == 0x44; }));
    EXPECT_EQ(panel->Addresses().GetAddress(1), 0xFF);
    EXPECT_EQ(panel->Addresses().GetAddress(2), 0x42);

    ASSERT_TRUE(rig.Read(*panel)) << rig.Error();
    const std::set<int> read = Touched(rig.Sim, {0xFD, 0xC9});
    EXPECT_FALSE(AnyIn(read, PictureOf(2), PictureOf(4) - 1));
    EXPECT_TRUE(AnyIn(read, PictureOf(4), PictureOf(4))); // the others are read
    for (int page = 0; page < 8; ++page) {
        const bool missing = page == 2 || page == 3;
        EXPECT_EQ(panel->Pages().GetPage(page).HasReceivedData, !missing) << page;
        EXPECT_EQ(panel->Memory().GetByte(PictureOf(page) + 9), missing ? 0xFF : page * 16 + 2) << page;
    }

    // Every picture changed: the write leaves pages 3 and 4 out all the same.
    panel->Memory().TakeSnapshot();
    for (int page = 0; page < 8; ++page)
        panel->Pages().GetPage(page).Picture().Bitmap().fill(Qt::white);
    panel->SaveToMemory();
    rig.Sim.ClearLogs();
    ASSERT_TRUE(rig.Write(*panel)) << rig.Error();
    const std::set<int> written = Touched(rig.Sim, {0xFC, 0xCA});
    EXPECT_FALSE(AnyIn(written, PictureOf(2), PictureOf(4) - 1));
    EXPECT_TRUE(AnyIn(written, PictureOf(1), PictureOf(1)));
    EXPECT_EQ(peer.memory[static_cast<size_t>(PictureOf(2) + 9)], 2 * 16 + 2);
    EXPECT_EQ(peer.memory[static_cast<size_t>(PictureOf(5) + 9)], 0xFF);
    EXPECT_FALSE(panel->Pages().GetPage(2).HasReceivedData);
}

TEST(OledGlassPanelOnTheBus, UnreceivedVisiblePageGoesOutWhole)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    // Page 6 (index 5) hidden: its picture is not read.
    sim::Module &peer = rig.Sim.AddModule(Panel({0x40, 0x41, 0x42, 0x43, 0x44}, 0xDF));
    // The module holds the new picture but for one byte: only a whole page
    // written shows that the program did not trust its copy.
    std::fill(peer.memory.begin() + PictureOf(5), peer.memory.begin() + PictureOf(6), 0x00);
    TOledGlassPanel_V2 *panel = DetectPanel(rig);
    ASSERT_NE(panel, nullptr) << rig.Error();
    ASSERT_TRUE(rig.Read(*panel)) << rig.Error();
    panel->Memory().TakeSnapshot();
    EXPECT_FALSE(panel->Pages().GetPage(5).HasReceivedData);

    panel->SetOnlyWriteChanges(true);
    TOledPage &page = panel->Pages().GetPage(5);
    page.Visible = true;
    page.Picture().Bitmap().fill(Qt::black);
    page.Picture().Bitmap().setPixel(0, 0, qRgb(255, 255, 255));
    panel->SaveToMemory();
    rig.Sim.ClearLogs();
    ASSERT_TRUE(rig.Write(*panel)) << rig.Error();

    const std::set<int> written = Touched(rig.Sim, {0xFC, 0xCA});
    for (int a = PictureOf(5); a < PictureOf(6); ++a)
        ASSERT_TRUE(written.count(a)) << a;
    // The received pictures did not change and stay off the bus.
    EXPECT_FALSE(AnyIn(written, PictureOf(0), PictureOf(5) - 8));
    EXPECT_EQ(peer.memory[static_cast<size_t>(PictureOf(5))], 0x01);
    EXPECT_EQ(peer.memory[static_cast<size_t>(PictureOf(5) + 1)], 0x00);
    EXPECT_EQ(peer.memory[755], 0xFF);
    EXPECT_TRUE(page.HasReceivedData);
}

TEST(OledGlassPanelOnTheBus, ReadingTheFixtureInstallationFillsTheLists)
{
    using namespace sim::OledFixture;
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::AddOledListFixture(rig.Sim);
    for (std::uint8_t address : {Meteo, Analog, Counters, Sensor, Glass, Relay})
        ASSERT_NE(rig.Detect(address), nullptr) << int(address) << ": " << rig.Error();
    TOledGlassPanel_V2 *panel = DetectPanel(rig);
    ASSERT_NE(panel, nullptr) << rig.Error();
    ASSERT_TRUE(rig.Read(*panel)) << rig.Error();

    const TModules &modules = rig.Engine.Modules();
    auto *meteo = dynamic_cast<TXWS1 *>(modules.FindByAddress(Meteo));
    auto *analog = dynamic_cast<TXAI4 *>(modules.FindByAddress(Analog));
    auto *counters = dynamic_cast<TXDI7 *>(modules.FindByAddress(Counters));
    auto *sensor = dynamic_cast<TXTM1 *>(modules.FindByAddress(Sensor));
    auto *glass = dynamic_cast<TGlassPanel *>(modules.FindByAddress(Glass));
    ASSERT_TRUE(meteo && analog && counters && sensor && glass);

    const TRemoteSensors &remote = panel->GetRemoteSensors();
    ASSERT_EQ(remote.GetCount(), 3);
    EXPECT_EQ(remote.GetSensor(0)->Sensor, sensor->GetSensor());
    EXPECT_TRUE(remote.GetSensor(0)->Visible);
    EXPECT_EQ(remote.GetSensor(1)->Sensor, &glass->TemperatureSensor());
    EXPECT_FALSE(remote.GetSensor(1)->Visible);
    EXPECT_EQ(remote.GetSensor(2)->Sensor, meteo->GetSensor());
    EXPECT_TRUE(rig.Engine.Log().join(QLatin1Char('\n')).contains(QStringLiteral("ITemperatureSensor")));

    const TRemoteSensors &analogs = panel->GetRemoteAnalogSensors();
    ASSERT_EQ(analogs.GetCount(), 2);
    EXPECT_EQ(analogs.GetSensor(0)->Sensor, meteo->IlluminanceSensor());
    EXPECT_EQ(analogs.GetSensor(1)->Sensor, analog->AnalogInputs().GetItem(1));

    const TEnergyCounters &energy = panel->GetEnergyCounters();
    ASSERT_EQ(energy.GetCount(), 2);
    EXPECT_EQ(energy.GetCounter(0), counters->Button(0));
    EXPECT_EQ(energy.GetCounter(1), counters->Button(3));
}

} // namespace

} // namespace
} // namespace oled_glass_panel_sim_test
