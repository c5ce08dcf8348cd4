// The temperature sensor and the temperature controller against brindo-sim
// over a real pseudo-terminal: detection by both forms of their type
// answers, a memory read, and the sensor's settings after a load reaching
// the module, which then reports them.

#include "ModelKit.h"

#include "core/Module.h"
#include "core/Modules.h"
#include "models/TemperatureController.h"
#include "models/TemperatureSensor.h"
#include "support/SimModels.h"
#include "support/SimThermostats.h"

#include <gtest/gtest.h>

namespace thermostat_sim_test {
namespace {

using namespace kit;

namespace {

struct Detection
{
    TModuleType type;
    std::uint8_t address;
    std::uint16_t serial; // 0: the short answer without a serial number
    std::uint16_t build;
    int zone;
};

TEST(ThermostatsOnTheBus, BothTypesAreDetectedFromBothAnswerForms)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    const Detection modules[] = {
        {XTM1, 0x31, 0x0BCD, 0x1205, 0},
        {XTM1, 0x32, 0, 0x0949, 4},
        {XTM1C, 0x33, 0x0ABC, 0x1002, 0},
        {XTM1C, 0x34, 0, 0x0F00, 0},
    };
    for (const Detection &d : modules) {
        sim::Module &peer = rig.Sim.AddModule(sim::MakeModule(d.type, {d.address}, d.serial, d.build));
        if (d.zone != 0)
            (*peer.typeAnswer)[2] = static_cast<std::uint8_t>(d.zone);
    }
    for (const Detection &d : modules) {
        TModule *module = rig.Detect(d.address);
        ASSERT_NE(module, nullptr) << int(d.address) << ": " << rig.Error();
        EXPECT_EQ(module->GetTypeId(), d.type) << int(d.address);
        EXPECT_EQ(module->GetBuild(), d.build) << int(d.address);
        EXPECT_EQ(module->GetSerial(), d.serial) << int(d.address);
    }
    // A new module is reset after the engine read its answer; a module the
    // project knows takes the zone from each answer.
    rig.Engine.Modules().ResetDetected();
    auto *sensor = dynamic_cast<TXTM1 *>(rig.Detect(0x32));
    ASSERT_NE(sensor, nullptr) << rig.Error();
    EXPECT_EQ(sensor->GetSensorChannel()->Zone, 4);
    // Address by serial: the long answer of the controller, the sensor's build.
    EXPECT_TRUE(rig.Engine.Modules().FindByAddress(0x31)->GetDynamicAddress());
    EXPECT_FALSE(rig.Engine.Modules().FindByAddress(0x32)->GetDynamicAddress());
    EXPECT_TRUE(rig.Engine.Modules().FindByAddress(0x33)->GetDynamicAddress());
    EXPECT_FALSE(rig.Engine.Modules().FindByAddress(0x34)->GetDynamicAddress());
}

TEST(ThermostatsOnTheBus, SensorImageIsReadAndDecoded)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &peer = rig.Sim.AddModule(sim::MakeModule(XTM1, {0x31}, 0x0BCD, 0x0949));
    peer.memory[218] = 0xFB;
    peer.memory[221] = 0x05;
    peer.memory[240] = 'N';
    peer.memory[241] = 'o';
    TModule *module = rig.Detect(0x31);
    ASSERT_NE(module, nullptr) << rig.Error();
    ASSERT_TRUE(rig.Read(*module)) << rig.Error();
    const TSensor &sensor = *dynamic_cast<TXTM1 &>(*module).GetSensorChannel();
    EXPECT_EQ(sensor.CalibrationOffset, -2.5);
    EXPECT_EQ(sensor.Zone, 5);
    EXPECT_EQ(sensor.GetCaption(), QStringLiteral("No"));
}

TEST(ThermostatsOnTheBus, SensorSettingsAfterALoadAreWhatTheModuleReports)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &peer = rig.Sim.AddModule(sim::MakeModule(XTM1, {0x31}, 0x0BCD, 0x1205));
    TModule *module = rig.Detect(0x31);
    ASSERT_NE(module, nullptr) << rig.Error();
    auto &xtm = dynamic_cast<TXTM1 &>(*module);
    TSensor &s = *xtm.GetSensorChannel();
    s.Target = 19.5;
    s.HeaterSet = TTemperatureSet(7.0, 16.0, 19.0, 21.5);
    s.CoolerSet = TTemperatureSet(35.0, 27.0, 25.0, 23.5);
    s.CalibrationOffset = -1.0;
    s.MinSwitchingTime = 3;
    s.Disposition = sdCooler;
    s.ModeLocked = true;
    s.Zone = 6;
    s.AutoSendInterval = 30;

    rig.Sim.ClearLogs();
    xtm.AfterLoad();
    ASSERT_TRUE(rig.Sim.WaitForReceived(22));
    EXPECT_TRUE(FramesAre(rig.SentToSim(), {
        {0xFB, 0x31, "E4 00 27"}, {0xFB, 0x31, "E4 01 2B"}, {0xFB, 0x31, "E4 02 26"}, {0xFB, 0x31, "E4 03 20"},
        {0xFB, 0x31, "E4 04 0E"}, {0xFB, 0x31, "E4 05 06"}, {0xFB, 0x31, "E4 06 01"}, {0xFB, 0x31, "E4 07 2F"},
        {0xFB, 0x31, "E4 08 32"}, {0xFB, 0x31, "E4 09 36"}, {0xFB, 0x31, "E4 0A 46"}, {0xFB, 0x31, "E4 0B FE"},
        {0xFB, 0x31, "E4 0F 06"}, {0xFB, 0x31, "E4 10 3C"}, {0xFB, 0x31, "E4 11 20"}, {0xFB, 0x31, "E4 12 3C"},
        {0xFB, 0x31, "E4 15 03"}, {0xFB, 0x31, "DF FF"}, {0xFB, 0x31, "E1 FF"}, {0xFB, 0x31, "C5 06"},
        {0xFB, 0x31, "E5 1E"}, {0xFB, 0x31, "E5 1E"},
    }));
    EXPECT_EQ(peer.kept[sim::SettingKey(11)], Bytes{0xFE});
    EXPECT_EQ(peer.kept[sim::SettingKey(21)], Bytes{0x03});
    EXPECT_EQ(peer.kept[sim::ThermostatKey::Zone], Bytes{0x06});

    // What the model believes is forgotten; the module's reports bring it back.
    s.Disposition = sdHeater;
    s.ModeLocked = false;
    s.Target = 0.0;
    s.AutoSendInterval = 0;
    s.Temperature = 0.0;
    xtm.RequestStatus();
    ASSERT_TRUE(sim::SpinUntil([&] { return s.AutoSendInterval == 30 && s.Target == 19.5; }))
        << "interval " << s.AutoSendInterval << ", target " << s.Target;
    EXPECT_EQ(s.Disposition, sdCooler);
    EXPECT_TRUE(s.ModeLocked);
    EXPECT_EQ(s.Temperature, 20.5);

    // A mode command: the module takes the cooling preset of that mode.
    s.SendSensorMode(smComfort);
    xtm.RequestSensorStatus();
    ASSERT_TRUE(sim::SpinUntil([&] { return s.Mode == smComfort; }));
    EXPECT_EQ(s.Target, 23.5);
}

} // namespace

} // namespace
} // namespace thermostat_sim_test
