// Blind modules and the meteo station against brindo-sim over a real
// pseudo-terminal: detection with their builds, a read that re-encodes to
// the same bytes, the commands after a load in order, blinds following a
// live move and sensors following their answers.

#include "ModelKit.h"

#include "core/ChannelCommands.h"
#include "core/Module.h"
#include "models/XSH.h"
#include "models/XSHB.h"
#include "models/XWS1.h"
#include "support/SimBlinds.h"

#include <gtest/gtest.h>

#include <functional>

namespace blind_sim_test {
namespace {

using namespace kit;

namespace {

// The image a model of Type at Build encodes after Fill: a module that
// holds what the tool would have written.
sim::Bytes EncodedImage(TModuleType type, int build, const std::function<void(TModule &, TKitEngine &)> &fill = {})
{
    TKitEngine engine;
    TModule *model = engine.AddModel(type, 0x70, build);
    if (fill)
        fill(*model, engine);
    model->SaveToMemory();
    return model->Memory().GetMemory();
}

// Waits until the simulator has taken the clock request that follows a status request.
bool ClockRequestArrived(TModelRig &rig)
{
    return sim::SpinUntil([&rig] {
        const auto &received = rig.Sim.Received();
        return !received.empty() && received.back().frame.data == sim::Bytes{0xD7};
    });
}

// The frames the simulator received from Index on.
std::vector<SentFrame> ReceivedSince(const TModelRig &rig, size_t index)
{
    std::vector<SentFrame> frames;
    for (size_t i = index; i < rig.Sim.Received().size(); ++i)
        frames.push_back(ToSentFrame(rig.Sim.Received()[i].frame));
    return frames;
}

// Reads the module whole and checks that encoding it again changes no byte.
void ExpectReadAndReencode(TModelRig &rig, TModule &module)
{
    ASSERT_TRUE(rig.Read(module)) << rig.Error();
    const TRawMemory read = module.Memory().GetMemory();
    module.SaveToMemory();
    EXPECT_EQ(module.Memory().GetMemory(), read);
}

TEST(BlindSim, FirstGenerationDetectedReadAndMoved)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module module = sim::MakeModule(XSH2, {0x40}, 0, 2069);
    module.memory = EncodedImage(XSH2, 2069, [](TModule &model, TKitEngine &engine) {
        dynamic_cast<TXSH &>(model).Blinds().GetItem(0)->Actions().Add(engine.Button(0, 1), 1);
    });
    EXPECT_EQ(module.memory[40], 0x01); // blind 1, code 1: button 0x02 of the module at 0x01
    rig.Sim.AddModule(std::move(module));
    auto *xsh = dynamic_cast<TXSH2 *>(rig.Detect(0x40));
    ASSERT_NE(xsh, nullptr) << rig.Error();
    EXPECT_EQ(xsh->GetBuild(), 2069);
    EXPECT_EQ(xsh->Memory().GetSize(), 512);
    ExpectReadAndReencode(rig, *xsh);
    ASSERT_EQ(xsh->Blinds().GetItem(0)->Actions().GetCount(), 1);
    EXPECT_EQ(xsh->Blinds().GetItem(0)->Actions().GetItem(0)->GetInitiator(), rig.Engine.Button(0, 1));

    TChannelArray second;
    second.Add(xsh->Blinds().GetItem(1));
    SendSwitchBlind(second, blDown);
    ASSERT_TRUE(sim::SpinUntil([&] { return xsh->Blinds().GetItem(1)->GetStatus() == blDown; }));
    EXPECT_EQ(xsh->Blinds().GetItem(0)->GetStatus(), blHalt);
    SendSwitchBlind(second, blHalt);
    ASSERT_TRUE(sim::SpinUntil([&] { return xsh->Blinds().GetItem(1)->GetStatus() == blHalt; }));
}

TEST(BlindSim, SecondGenerationFollowsMovesAndLoads)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &module = rig.Sim.AddModule(sim::MakeModule(XSH2B, {0x50}, 0x2345, 6452));
    module.memory = EncodedImage(XSH2B, 6452);
    module.kept[sim::BlindSwitchesKey] = {0x44}; // alarm 1 and sunrise on
    auto *xshb = dynamic_cast<TXSH2B *>(rig.Detect(0x50));
    ASSERT_NE(xshb, nullptr) << rig.Error();
    EXPECT_EQ(xshb->GetSerial(), 0x2345);
    EXPECT_EQ(xshb->GetBuild(), 6452);
    ExpectReadAndReencode(rig, *xshb);

    // The status request brings both blinds and the module switches.
    xshb->RequestStatus();
    ASSERT_TRUE(sim::SpinUntil([&] { return xshb->GetAlarm1().Enabled; }));
    EXPECT_TRUE(xshb->GetSolarCalendar().SunriseEnabled);
    ASSERT_TRUE(ClockRequestArrived(rig));

    TBlind_V2 *blind = xshb->Blinds().GetItem(1);
    TChannelArray selection;
    selection.Add(blind);
    SendBlindPosition(selection, 40);
    ASSERT_TRUE(sim::SpinUntil([&] { return blind->GetPosition() == 40; }));
    EXPECT_EQ(blind->GetStatus(), blDown);
    SendSwitchBlind(selection, blUp);
    ASSERT_TRUE(sim::SpinUntil([&] { return blind->GetStatus() == blUp; }));
    EXPECT_EQ(blind->GetPosition(), 0);

    // After a load: the alarm clocks, the sunrise/sunset switches, then each
    // blind's mode, which the module keeps.
    blind->SetMode(2);
    const size_t before = rig.Sim.Received().size();
    xshb->AfterLoad();
    ASSERT_TRUE(rig.Sim.WaitForReceived(before + 5));
    EXPECT_TRUE(FramesAre(ReceivedSince(rig, before), {
                                     {0xFB, 0x50, "C3 01 07 00 16 00 01"},
                                     {0xFB, 0x50, "C3 02 08 00 16 00 00"},
                                     {0xFB, 0x50, "AE FF 01"},
                                     {0xFB, 0x50, "B3 01 00"},
                                     {0xFB, 0x50, "B3 02 02"},
                                 }));
    ASSERT_TRUE(sim::SpinUntil([&] { return module.kept[sim::BlindStateKey(1)][3] == 2; }));
}

TEST(BlindSim, MeteoStationSensorsAndLoad)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &module = rig.Sim.AddModule(sim::MakeModule(XWS1, {0x30}, 0x3456, 0x1A00));
    module.memory = EncodedImage(XWS1, 0x1A00);
    module.kept[sim::MeteoTemperatureKey] = {0x0B, 0x00, 0xFE, 0x00, 0x14, 0x00};
    module.kept[sim::MeteoRawDataKey] = {0x00, 0x0C, 0x01, 0xF4, 0x00, 0xFA};
    module.kept[sim::MeteoStatusKey] = {0x04, 0x04, 0x00, 0xD6, 0x0F, 0x80};
    auto *station = dynamic_cast<TXWS1 *>(rig.Detect(0x30));
    ASSERT_NE(station, nullptr) << rig.Error();
    ExpectReadAndReencode(rig, *station);

    station->RequestSensorStatus();
    ASSERT_TRUE(sim::SpinUntil([&] { return station->IlluminanceSensor()->GetIlluminance() == 500; }));
    ASSERT_TRUE(sim::SpinUntil([&] { return station->TemperatureSensor()->GetTemperature() == 5.5; }));
    EXPECT_EQ(station->TemperatureSensor()->GetMinTemperature(), -1.0);
    EXPECT_EQ(station->TemperatureSensor()->GetMaxTemperature(), 10.0);
    EXPECT_DOUBLE_EQ(station->RainSensor()->GetRainAmount(), 1.2);
    EXPECT_DOUBLE_EQ(station->WindSensor()->GetWindSpeed(), 25.0);

    station->RequestStatus();
    ASSERT_TRUE(sim::SpinUntil([&] { return station->GetTestMode(); }));
    EXPECT_EQ(station->GetAutoSendInterval(), 0x0F);
    EXPECT_EQ(station->Outputs().GetItem(2)->GetStatus(), bsPressed);
    EXPECT_TRUE(station->Outputs().GetItem(2)->GetLocked());
    EXPECT_EQ(station->GetPrograms().ActiveProgram, 2);
    ASSERT_TRUE(ClockRequestArrived(rig));

    station->SetCalibrationOffset(2.0);
    station->SetAutoSendInterval(6);
    const size_t before = rig.Sim.Received().size();
    station->AfterLoad();
    ASSERT_TRUE(rig.Sim.WaitForReceived(before + 6));
    EXPECT_TRUE(FramesAre(ReceivedSince(rig, before), {
                                     {0xFB, 0x30, "C3 01 07 00 16 00 01"},
                                     {0xFB, 0x30, "C3 02 08 00 17 00 01"},
                                     {0xFB, 0x30, "AE FF 03"},
                                     {0xFB, 0x30, "E5 06"},
                                     {0xFB, 0x30, "E4 11 04"},
                                     {0xFB, 0x30, "E4 28 80"},
                                 }));
    ASSERT_TRUE(sim::SpinUntil([&] { return module.kept.count(sim::MeteoSettingKey(0x28)) > 0; }));
    EXPECT_EQ(module.kept[sim::MeteoSettingKey(0x11)], sim::Bytes{0x04});
    EXPECT_EQ(module.kept[sim::MeteoIntervalKey], sim::Bytes{0x06});
}

} // namespace

} // namespace
} // namespace blind_sim_test
