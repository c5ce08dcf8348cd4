// The motion detectors and the generic input module against brindo-sim over
// a real pseudo-terminal: detection, a memory read, the settings pushed after
// a load, and the status the modules report on request and by themselves.

#include "ModelKit.h"

#include "core/Module.h"
#include "core/Modules.h"
#include "models/MotionDetector.h"
#include "models/SensorInput.h"
#include "models/Thermostat.h"
#include "support/SimModels.h"
#include "support/SimMotion.h"

#include <gtest/gtest.h>

namespace motion_sim_test {
namespace {

using namespace kit;

namespace {

// Each test attaches a simulated module to a fresh rig over a pseudo-terminal, has the rig detect
// it by address, and then compares the model object with bytes set in the simulator. Connect and
// Detect have to succeed before anything else, since the checks work on the module Detect returns.
// Traffic runs both ways: frames the model sends are read from the rig's log, and state the
// simulator reports shows up in the model's channels and fields. Replies arrive asynchronously, so
// the tests poll with a wait before they compare.
TEST(MotionOnTheBus, DetectedByType)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    struct Row
    {
        TModuleType type;
        std::uint8_t address;
        std::uint16_t serial;
        std::uint16_t build;
    };
    // Every row has its own address, serial and build, so an answer credited to the wrong module
    // fails at least one comparison.
    const Row rows[] = {{XMS1, 0x41, 0x0A01, 0x0102}, {XMS2, 0x42, 0x0A02, 0x0203},
                        {XMS3, 0x43, 0x0A03, 0x0304}, {XSI1, 0x44, 0x0A04, 0x0405}};
    for (const Row &r : rows)
        rig.Sim.AddModule(sim::MakeModule(r.type, {r.address}, r.serial, r.build));
    for (const Row &r : rows) {
        TModule *module = rig.Detect(r.address);
        // Fatal on null because the next lines dereference the pointer; the message names the
        // address that failed.
        ASSERT_NE(module, nullptr) << int(r.address) << ": " << rig.Error();
        EXPECT_EQ(module->GetTypeId(), r.type);
        EXPECT_EQ(module->GetSerial(), r.serial);
        EXPECT_EQ(module->GetBuild(), r.build);
        EXPECT_EQ(module->Memory().GetSize(), 512);
    }
}

TEST(MotionOnTheBus, ImageIsReadAndDecoded)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module peer = sim::MakeModule(XMS3, {0x43}, 0x0A03, 0x0304);
    // Two-byte values are stored low byte first: E8 03 reads as 0x03E8 = 1000, while the other
    // order would give 59395. The layer at 174 and 175 follows the same order, 07 00 giving 7 and
    // not 1792.
    peer.memory[0] = 0xE8;
    peer.memory[1] = 0x03;
    peer.memory[29] = 0xFF; // M3 dark Mode
    peer.memory[114] = 0x05;
    peer.memory[128] = 'P';
    peer.memory[129] = 'a';
    peer.memory[130] = 'r';
    peer.memory[131] = 'c';
    peer.memory[174] = 0x07;
    peer.memory[175] = 0x00;
    rig.Sim.AddModule(peer);
    TModule *module = rig.Detect(0x43);
    ASSERT_NE(module, nullptr) << rig.Error();
    ASSERT_TRUE(rig.Read(*module)) << rig.Error();
    // A cast to a reference throws std::bad_cast when the detected class is not a TXMS, so the
    // test fails here and needs no null check.
    auto &xms = dynamic_cast<TXMS &>(*module);
    EXPECT_EQ(xms.GetPirParams(0).GetFirstParamSet().Value, 1000);
    EXPECT_EQ(xms.GetPirParams(3).GetParamSet(true).Mode, 255);
    EXPECT_EQ(xms.TemperatureSensor()->Zone, 5);
    EXPECT_EQ(xms.TemperatureSensor()->GetCaption(), QStringLiteral("Parc"));
    EXPECT_EQ(xms.GetLayer(), 7);
}

TEST(MotionOnTheBus, SettingsAfterALoadReachTheModule)
{
    for (TModuleType type : {XMS1, XMS3}) {
        // Adds the type to every failure inside the loop, since both passes run the same
        // assertions.
        SCOPED_TRACE(int(type));
        TModelRig rig(sim::LinkKind::Pty);
        ASSERT_TRUE(rig.Connect()) << rig.Error();
        // The returned reference is kept because the test later reads what the module stored and
        // changes its status bytes.
        sim::Module &peer = rig.Sim.AddModule(sim::MakeModule(type, {0x43}, 0x0A03, 0x0304));
        TModule *module = rig.Detect(0x43);
        ASSERT_NE(module, nullptr) << rig.Error();
        auto &xms = dynamic_cast<TXMS &>(*module);
        // Distinctive values that can be recognised in the frames: 12 goes out as 0C in the AA
        // frame, 40 as 28 in the E5 frame, and 6:30 as 06 1E in the second C3 frame.
        xms.AutoSendInterval = 12;
        xms.TemperatureSensor()->AutoSendInterval = 40;
        xms.GetPrograms().Calendar().SunsetEnabled = false;
        xms.GetPrograms().Alarm2().WakeUpTime.SetTime(6, 30);

        // Detection has already put frames in the log; without clearing it, the count and the
        // exact list below would include them.
        rig.Sim.ClearLogs();
        xms.AfterLoad();
        // XMS3 gets one frame more, the E5 with the temperature interval, and it comes first.
        const size_t expected = type == XMS3 ? 5 : 4;
        ASSERT_TRUE(rig.Sim.WaitForReceived(expected));
        if (type == XMS3)
            EXPECT_TRUE(FramesAre(rig.SentToSim(), {{0xFB, 0x43, "E5 28"},
                                                    {0xFB, 0x43, "C3 01 07 00 16 00 01"},
                                                    {0xFB, 0x43, "C3 02 06 1E 17 00 01"},
                                                    {0xFB, 0x43, "AE FF 01"},
                                                    {0xFB, 0x43, "AA 0C"}}));
        else
            EXPECT_TRUE(FramesAre(rig.SentToSim(), {{0xFB, 0x43, "C3 01 07 00 16 00 01"},
                                                    {0xFB, 0x43, "C3 02 06 1E 17 00 01"},
                                                    {0xFB, 0x43, "AE FF 01"},
                                                    {0xFB, 0x43, "AA 0C"}}));
        // The interval sent with AA lands in status byte 6, which is how a later status request
        // can bring 12 back.
        EXPECT_EQ(peer.kept[sim::MotionKey::Status][6], 12);
        if (type == XMS3)
            EXPECT_EQ(peer.kept[sim::MotionKey::TemperatureInterval], Bytes{40});
        else
            EXPECT_EQ(peer.kept.count(sim::MotionKey::TemperatureInterval), 0u);

        // What the model believes is forgotten; the module's reports bring it back.
        xms.AutoSendInterval = 0;
        // With both intervals at zero, the 12 and 40 expected below can come only from the
        // module's answers, not from values left over in the model.
        xms.TemperatureSensor()->AutoSendInterval = 0;
        sim::SetStatusByte(peer, 2, 0x01);
        // Bytes 2 and 3 form the light value, high byte first: 01 and 90 give 0x190 = 400.
        sim::SetStatusByte(peer, 3, 0x90);
        sim::SetStatusByte(peer, 4, 0x84); // test mode, motion 1 locked
        // One bit per input, so 0x04 is bit 2: channel item 2 reads pressed and item 3 stays 0.
        sim::SetStatusByte(peer, 1, 0x04);
        xms.RequestStatus();
        // Waits for the light and the interval together, as both must have been decoded before the
        // checks that follow, which do not wait.
        ASSERT_TRUE(sim::SpinUntil([&] { return xms.LightValue == 0x190 && xms.AutoSendInterval == 12; }))
            << "light " << xms.LightValue << ", interval " << int(xms.AutoSendInterval);
        EXPECT_TRUE(xms.GetTestMode());
        const TPirChannel &motion = *xms.PirChannels().GetItem(2);
        EXPECT_EQ(motion.GetStatus(), 1);
        EXPECT_TRUE(motion.GetLocked());
        EXPECT_EQ(xms.PirChannels().GetItem(3)->GetStatus(), 0);
        if (type == XMS3) {
            // The temperature interval gets a wait of its own, because the condition above does
            // not cover it.
            ASSERT_TRUE(sim::SpinUntil([&] { return xms.TemperatureSensor()->AutoSendInterval == 40; }));
        }
        ASSERT_TRUE(sim::SpinUntil([&] { return peer.kept[sim::MotionKey::ClockRequests] == Bytes{1}; }));

        // The module reports motion by itself.
        sim::ReportInputs(rig.Sim, peer, 0x10, 0x04);
        // The first mask names inputs that switched on, the second those that switched off: 0x10
        // activates item 4 and 0x04 releases item 2. The reference taken earlier sees the release.
        ASSERT_TRUE(sim::SpinUntil([&] { return xms.PirChannels().GetItem(4)->IsActive(); }));
        EXPECT_FALSE(motion.IsActive());
    }
}

TEST(MotionOnTheBus, InputModuleStatus)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &peer = rig.Sim.AddModule(sim::MakeModule(XSI1, {0x44}, 0x0A04, 0x0405));
    TModule *module = rig.Detect(0x44);
    ASSERT_NE(module, nullptr) << rig.Error();
    auto &xsi = dynamic_cast<TXSI1 &>(*module);
    // Bit 0 is the first motion channel and bit 4 the first door. The lock byte below uses the
    // same positions, so its 0x08, bit 3, is bell item 1.
    sim::SetStatusByte(peer, 1, 0x11); // motion 1 and door 1
    sim::SetStatusByte(peer, 2, 0x08); // bell 2 locked
    sim::SetStatusByte(peer, 3, 0x02); // motion 2 off the steps
    sim::SetStatusByte(peer, 4, 0x4A); // program 2, alarm 1 global
    sim::SetStatusByte(peer, 5, 0x84); // test mode, bell 1 off the steps
    rig.Sim.ClearLogs();
    xsi.RequestStatus();
    // Test mode comes from byte 5, the last one set above, and serves as the sign that the status
    // was decoded; the checks after it read the model directly.
    ASSERT_TRUE(sim::SpinUntil([&] { return xsi.GetTestMode(); }));
    EXPECT_TRUE(FramesAre(rig.SentToSim(), {{0xFB, 0x44, "FA FF"}}));
    EXPECT_EQ(xsi.GetPrograms().ActiveProgram, 2);
    EXPECT_TRUE(xsi.GetPrograms().Alarm1().Global);
    EXPECT_EQ(xsi.PirChannels().GetItem(0)->GetStatus(), 1);
    EXPECT_FALSE(xsi.PirChannels().GetItem(1)->GetProgramStepsEnabled());
    EXPECT_EQ(xsi.DoorChannels().GetItem(0)->GetStatus(), bsPressed);
    EXPECT_TRUE(xsi.BellChannels().GetItem(1)->GetLocked());
    EXPECT_FALSE(xsi.BellChannels().GetItem(0)->GetProgramStepsEnabled());
    EXPECT_FALSE(xsi.VirtualChannels().GetItem(1)->GetProgramStepsEnabled());

    // Bell 2 goes on and door 1 off in one report. Motion 1 is in neither mask, so it is left for
    // the full status below to clear.
    sim::ReportInputs(rig.Sim, peer, 0x08, 0x10);
    ASSERT_TRUE(sim::SpinUntil([&] { return xsi.BellChannels().GetItem(1)->IsActive(); }));
    EXPECT_EQ(xsi.DoorChannels().GetItem(0)->GetStatus(), bsReleased);
    // Changing the byte sends nothing; ReportStatus then delivers it unasked, and the zero clears
    // both bell 2 and motion 1.
    sim::SetStatusByte(peer, 1, 0x00);
    sim::ReportStatus(rig.Sim, peer);
    ASSERT_TRUE(sim::SpinUntil([&] { return !xsi.BellChannels().GetItem(1)->IsActive(); }));
    EXPECT_EQ(xsi.PirChannels().GetItem(0)->GetStatus(), 0);
}

} // namespace

} // namespace
} // namespace motion_sim_test
