// The glass panels against brindo-sim over a real pseudo-terminal: detection
// with the thermostat's address, reads of images composed byte by byte, a
// write of the changes only, and the status and light-value requests.

#include "ModelKit.h"

#include "core/Module.h"
#include "models/GlassPanel.h"
#include "models/Thermostat.h"
#include "models/XGL4M.h"
#include "support/SimGlassPanels.h"
#include "support/SimModels.h"
#include "support/SimThermostats.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace glass_panel_sim_test {
namespace {

using namespace kit;

namespace {

// A simulated panel at Address (thermostat at Address + 1) whose image is
// 0xFF but for the rows.
sim::Module Fixture(TModuleType type, std::uint8_t address, std::uint16_t serial, std::uint16_t build,
                    std::initializer_list<ImageRow> rows)
{
    // The thermostat takes the address after the panel's. The sum is an int, so the cast is needed
    // to put it in a braced list of bytes without narrowing.
    sim::Module peer = sim::MakeModule(type, {address, std::uint8_t(address + 1)}, serial, build);
    for (const ImageRow &row : rows) {
        const Bytes bytes = Hex(row.Hex);
        // The copy does not check bounds, so a row must end within the image that MakeModule made
        // for this type and build. Where rows overlap, the later one wins.
        std::copy(bytes.begin(), bytes.end(), peer.memory.begin() + row.Offset);
    }
    return peer;
}

// An XGL4 image of layout B: button 1 "Entrée", backlight 12, thermostat
// "Cuisine" with offset -1.0 and hysteresis 1.5, no key beep, terminator,
// layer 5, caption "Hall".
sim::Module LayoutBPanel(std::uint8_t address)
{
    // Text is one byte per character, é being E9. Temperatures count half degrees: FE at 243 is -2
    // as a signed byte, so -1.0, and 03 at 245 is 1.5. The caption begins at 960, after the layer
    // at 958.
    return Fixture(XGL4, address, 0x0B01, 5141,
                   {{0, "45 6E 74 72 E9 65"},
                    {162, "0C 29"},
                    {225, "43 75 69 73 69 6E 65"},
                    {243, "FE 80 03"},
                    {270, "00 01"},
                    {958, "05 00 48 61 6C 6C"}});
}

// An XGL4 image of layout A: thermostat "Bureau", alarms 1-2 hot, 3-4
// cold, first alarm 20.0, key beep.
sim::Module LayoutAPanel(std::uint8_t address)
{
    // The alarm byte 0x28 is 40 half degrees, so 20.0. Build 5128 selects layout A, where 5141 in
    // the other fixtures gives the later one.
    return Fixture(XGL4, address, 0x0B02, 5128, {{225, "42 75 72 65 61 75"}, {242, "08"}, {264, "28"}, {268, "40"}});
}

// An XGL4M image: twilight dark Value 1000, sensitivity high, one-button
// control, caption "Patio".
sim::Module MotionPanel(std::uint8_t address)
{
    // The dark value is stored low byte first: E8 03 is 0x03E8, or 1000.
    return Fixture(XGL4M, address, 0x0B03, 5141,
                   {{84, "E8 03"}, {104, "02 FF"}, {112, "00"}, {960, "50 61 74 69 6F"}});
}

TEST(GlassPanelOnTheBus, ScanFindsThePanelsAndTheirThermostat)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    // The panels are two addresses apart because each also occupies the next one for its
    // thermostat: 0x21 and 0x22, 0x23 and 0x24, 0x25 and 0x26.
    rig.Sim.AddModule(LayoutAPanel(0x21));
    rig.Sim.AddModule(LayoutBPanel(0x23));
    rig.Sim.AddModule(MotionPanel(0x25));
    struct Row
    {
        std::uint8_t address;
        TModuleType type;
        int build;
    };
    for (const Row r : {Row{0x21, XGL4, 5128}, Row{0x23, XGL4, 5141}, Row{0x25, XGL4M, 5141}}) {
        TModule *module = rig.Detect(r.address);
        ASSERT_NE(module, nullptr) << int(r.address) << ": " << rig.Error();
        EXPECT_EQ(module->GetTypeId(), r.type);
        EXPECT_EQ(module->GetBuild(), r.build);
        // Detect can return before the thermostat's address has arrived, so the test polls for it.
        // Only after that can the sensor's own address be compared.
        ASSERT_TRUE(sim::SpinUntil([&] { return module->Addresses().GetAddress(1) == r.address + 1; }))
            << "thermostat address " << int(module->Addresses().GetAddress(1));
        EXPECT_EQ(dynamic_cast<TGlassPanel &>(*module).TemperatureSensor().GetAddress(), r.address + 1);
    }
}

TEST(GlassPanelOnTheBus, ReadsDecodeTheImages)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    rig.Sim.AddModule(LayoutAPanel(0x21));
    rig.Sim.AddModule(LayoutBPanel(0x23));
    rig.Sim.AddModule(MotionPanel(0x25));

    // The cast to a reference throws if the scan created another class, so the test fails here
    // instead of reading fields of the wrong model.
    auto &a = dynamic_cast<TGlassPanel &>(*rig.Detect(0x21));
    ASSERT_TRUE(rig.Read(a)) << rig.Error();
    EXPECT_EQ(a.TemperatureSensor().GetCaption(), QStringLiteral("Bureau"));
    EXPECT_TRUE(a.Alarm12Hot);
    EXPECT_FALSE(a.Alarm34Hot);
    EXPECT_DOUBLE_EQ(a.TemperatureSensor().Alarms.GetAlarmTemperature(0), 20.0);
    EXPECT_TRUE(a.KeyBeep);

    auto &b = dynamic_cast<TGlassPanel &>(*rig.Detect(0x23));
    ASSERT_TRUE(rig.Read(b)) << rig.Error();
    EXPECT_EQ(b.Button(0)->GetCaption(), QStringLiteral("Entrée"));
    EXPECT_EQ(b.GetBacklightIntensity(), 12);
    EXPECT_EQ(b.TemperatureSensor().GetCaption(), QStringLiteral("Cuisine"));
    EXPECT_DOUBLE_EQ(b.TemperatureSensor().CalibrationOffset, -1.0);
    EXPECT_DOUBLE_EQ(b.TemperatureSensor().Hysteresis, 1.5);
    EXPECT_FALSE(b.KeyBeep);
    EXPECT_TRUE(b.GetTerminator());
    EXPECT_EQ(b.GetLayer(), 5);
    EXPECT_EQ(b.GetCaption(), QStringLiteral("Hall"));

    auto &m = dynamic_cast<TXGL4M &>(*rig.Detect(0x25));
    ASSERT_TRUE(rig.Read(m)) << rig.Error();
    // The argument true picks the dark set, the one the fixture filled at 84.
    EXPECT_EQ(m.GetPirParams(0).GetParamSet(true).Value, 1000);
    EXPECT_EQ(m.Sensitivity, 2);
    EXPECT_TRUE(m.OneButtonControl);
    EXPECT_FALSE(m.LightOutput);
    EXPECT_EQ(m.GetCaption(), QStringLiteral("Patio"));
}

TEST(GlassPanelOnTheBus, ChangesWrittenLeaveTheModuleEqualToTheImage)
{
    // Both panel families go through the same steps at the same address. The values below suit
    // both fixtures, which share the place of the hysteresis at 245.
    for (bool motion : {false, true}) {
        SCOPED_TRACE(motion);
        TModelRig rig(sim::LinkKind::Pty);
        ASSERT_TRUE(rig.Connect()) << rig.Error();
        sim::Module &peer = rig.Sim.AddModule(motion ? MotionPanel(0x25) : LayoutBPanel(0x25));
        auto &panel = dynamic_cast<TGlassPanel &>(*rig.Detect(0x25));
        ASSERT_TRUE(rig.Read(panel)) << rig.Error();
        // What was read is what the module holds.
        panel.Memory().TakeSnapshot();
        // The order matters: the snapshot taken after the read is what changes are measured
        // against, SaveToMemory then puts the new fields into the image, and only then can a write
        // of changes find them.
        panel.TemperatureSensor().Hysteresis = 2.0;
        panel.KeyBeep = !panel.KeyBeep;
        panel.SetCaption(QStringLiteral("Véranda"));
        panel.SaveToMemory();
        panel.SetOnlyWriteChanges(true);
        // Clearing the logs here leaves out the traffic of the detection and the read, so the byte
        // count at the end covers the write alone.
        rig.Sim.ClearLogs();
        ASSERT_TRUE(rig.Write(panel)) << rig.Error();
        const TModuleMemory &image = panel.Memory();
        // The sizes are compared first because the loop indexes the peer's memory by the size of
        // the panel's image. The loop stops at the first byte that differs.
        ASSERT_EQ(peer.memory.size(), size_t(image.GetSize()));
        for (int i = 0; i < image.GetSize(); ++i)
            ASSERT_EQ(peer.memory[size_t(i)], image.GetByte(i)) << "byte " << i;
        // 2.0 degrees is 4 half degrees. This fixed value shows that the change reached the
        // module, which equality of the two images alone would not.
        EXPECT_EQ(peer.memory[245], 0x04);
        // The captions begin at 960, so the image is longer than that and writing all of it could
        // not fit in 300 bytes.
        EXPECT_LT(rig.SentToSim().size(), 300u) << "only the changed bytes go out";
    }
}

TEST(GlassPanelOnTheBus, StatusRequestsAndAnswers)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &peer = rig.Sim.AddModule(LayoutBPanel(0x23));
    // The simulated thermostat gets its state before detection and reports it when asked: 0x2B is
    // 43 half degrees, so 21.5, mode 2 is read as smDay, 0x01 is the heater output, and 0x3C is
    // 60.
    peer.kept[sim::ThermostatKey::Temperature].assign(1, 0x2B);
    peer.kept[sim::ThermostatKey::Mode].assign(1, 2);
    peer.kept[sim::ThermostatKey::Outputs].assign(1, 0x01);
    peer.kept[sim::ThermostatKey::Interval].assign(1, 0x3C);
    auto &panel = dynamic_cast<TGlassPanel &>(*rig.Detect(0x23));
    // Waiting for the thermostat's address lets that part of the detection finish before the log
    // is cleared and the status requested.
    ASSERT_TRUE(sim::SpinUntil([&] { return panel.Addresses().GetAddress(1) == 0x24; }));

    rig.Sim.ClearLogs();
    panel.RequestStatus();
    ASSERT_TRUE(rig.Sim.WaitForReceived(4));
    // All four requests go to the panel's own address 0x23, none to the thermostat's 0x24, and
    // their order is part of the check.
    EXPECT_TRUE(FramesAre(rig.SentToSim(),
                          {{0xFB, 0x23, "FA FF"}, {0xFB, 0x23, "D7"}, {0xFB, 0x23, "FA 09"}, {0xFB, 0x23, "E7 00"}}));
    const TTemperatureSensorWithOutputs &t = panel.TemperatureSensor();
    // The answers arrive one by one after the requests, so the condition is polled until all four
    // values hold together. Half degrees are exact in a double, so == is enough for the
    // temperature.
    EXPECT_TRUE(sim::SpinUntil([&] {
        return t.Temperature == 21.5 && t.Mode == smDay && t.GetHeaterOn() && t.AutoSendInterval == 60;
    })) << t.Temperature << " " << int(t.Mode) << " " << t.AutoSendInterval;
}

TEST(GlassPanelOnTheBus, LightValueRequest)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &peer = rig.Sim.AddModule(MotionPanel(0x25));
    // 0x2A5 is 677, too large for one byte, so a decoder that dropped the high byte would report
    // 0xA5 instead.
    sim::SetLightValue(peer, 0x2A5, true);
    auto &panel = dynamic_cast<TXGL4M &>(*rig.Detect(0x25));
    // The interval has to be set before the request, which carries it as its second byte: 12 goes
    // out as 0C.
    panel.AutoSendInterval = 12;
    rig.Sim.ClearLogs();
    panel.SendLightValueRequest();
    ASSERT_TRUE(rig.Sim.WaitForReceived(1));
    EXPECT_TRUE(FramesAre(rig.SentToSim(), {{0xFB, 0x25, "AA 0C"}}));
    EXPECT_TRUE(sim::SpinUntil([&] { return panel.LightValue == 0x2A5 && panel.TestMode; })) << panel.LightValue;
    // The exchange leaves the panel's interval as it was set, and the simulated module has kept
    // the same 12 in its status.
    EXPECT_EQ(panel.AutoSendInterval, 12);
    EXPECT_EQ(peer.kept[sim::GlassKey::Status][6], 12);
}

} // namespace

} // namespace
} // namespace glass_panel_sim_test
