// The analog module against brindo-sim over a real pseudo-terminal: a
// memory read with curves, conditions and units, the calibration words read
// and sent back, the settings sent after a load and the status reports.

#include "ModelKit.h"

#include "core/Module.h"
#include "models/XAI4.h"
#include "support/SimAnalog.h"
#include "support/SimModels.h"

#include <gtest/gtest.h>

namespace analog_sim_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t Address = 0x3A;

// Each test gets a fresh fixture, so the bytes kept by the simulated module never carry over from
// one test to the next. Tests set up or inspect the module side through Peer and drive the program
// side through the model that Detect returns.
class AnalogOnTheBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp before Peer is set, and gtest then skips the test body,
        // so no test runs with a null Peer.
        ASSERT_TRUE(Rig.Connect()) << Rig.Error();
        Peer = &Rig.Sim.AddModule(sim::MakeModule(XAI4, {Address}, 0x0A11, 0x0102));
    }

    TXAI4 *Detect()
    {
        // The cast gives null both when nothing was detected and when the model is of another
        // type. ASSERT_NE can't be used in a function that returns a value, so callers must check
        // the pointer themselves.
        auto *xai = dynamic_cast<TXAI4 *>(Rig.Detect(Address));
        EXPECT_NE(xai, nullptr) << Rig.Error();
        return xai;
    }

    int KeptWord(int input, int word) const
    {
        // Calibration words are kept low byte first: {0x34, 0x12} gives 0x1234. A missing key or a
        // short entry makes at() throw, which fails the test instead of passing as zero.
        const Bytes &bytes = Peer->kept.at(sim::AnalogWordKey(input, word));
        return bytes.at(0) | bytes.at(1) << 8;
    }

    TModelRig Rig{sim::LinkKind::Pty};
    sim::Module *Peer = nullptr;
};

TEST_F(AnalogOnTheBus, ImageWithCurvesAndConditionsIsReadAndDecoded)
{
    // The module holds what a filled model writes.
    Bytes image;
    {
        TKitEngine scratch;
        TModule *model = scratch.AddModel(XAI4, Address);
        FillerOf(XAI4)(*model, scratch);
        model->SaveToMemory();
        // Only this copy outlives the block; the scratch engine and its model are gone before the
        // bus is used.
        image = model->Memory().GetMemory();
    }
    // The image has to be in place before Rig.Read fetches it.
    Peer->memory = image;
    TXAI4 *xai = Detect();
    ASSERT_NE(xai, nullptr);
    EXPECT_EQ(xai->GetSerial(), 0x0A11);
    EXPECT_EQ(xai->GetBuild(), 0x0102);
    ASSERT_TRUE(Rig.Read(*xai)) << Rig.Error();

    const TAnalogInChannel &level = *xai->AnalogInputs().GetItem(1);
    EXPECT_EQ(level.GetCaption(), QStringLiteral("Niveau"));
    EXPECT_EQ(level.GetUnitCharacter(), QStringLiteral("°C"));
    EXPECT_EQ(level.AnalogData().RawToValue(250, 0), 25.0L);
    EXPECT_EQ(xai->GetAlarmConditionsCount(), 3);
    // Encoding the decoded model again must give the same bytes, which also covers fields that
    // have no check of their own above.
    xai->SaveToMemory();
    EXPECT_EQ(xai->Memory().GetMemory(), image);
}

TEST_F(AnalogOnTheBus, CalibrationWordsReadAndSentBackMatch)
{
    TXAI4 *xai = Detect();
    ASSERT_NE(xai, nullptr);
    xai->RequestCalibrationData();
    ASSERT_TRUE(sim::SpinUntil([&] { return xai->HasReceivedCalibrationData(); }));
    for (int input = 0; input < 4; ++input)
        for (int word = 0; word < 11; ++word)
            ASSERT_EQ(xai->AnalogInputs().GetItem(input)->GetCalibrationData(word), sim::AnalogFactoryWord(input, word))
                << input << "/" << word;

    // As after a firmware upgrade: the module forgot its words, the program
    // sends back what it read.
    for (auto &[key, value] : Peer->kept)
        if ((key & 0xFF0000u) == 0xBB0000u)
            value = {0x00, 0x00};
    // The kept words are zero by now and the log is emptied, so the 44 frames counted below, 4
    // inputs times 11 words, come from the sending alone.
    Rig.Sim.ClearLogs();
    xai->SendCalibrationData();
    ASSERT_TRUE(Rig.Sim.WaitForReceived(44));
    EXPECT_EQ(WithCommand(Rig.SentToSim(), 0xE4).size(), 44u);
    for (int input = 0; input < 4; ++input)
        for (int word = 0; word < 11; ++word)
            EXPECT_EQ(KeptWord(input, word), sim::AnalogFactoryWord(input, word)) << input << "/" << word;
}

TEST_F(AnalogOnTheBus, SettingsAfterALoadAndStatusReports)
{
    TXAI4 *xai = Detect();
    ASSERT_NE(xai, nullptr);
    struct Setting
    {
        TSensorType Type;
        int SleepTime;
        int Interval;
    };
    // The row index is the input number. Sleep times reach 65535 and fill two bytes, intervals
    // reach 255 and fill one.
    const Setting settings[] = {
        {stVoltage, 1, 4},
        {stCurrent, 0x0203, 10},
        {stResistance, 600, 30},
        {stPeriod, 65535, 255},
    };
    for (int j = 0; j < 4; ++j) {
        TAnalogInChannel &input = *xai->AnalogInputs().GetItem(j);
        input.SetSensorType(settings[j].Type);
        input.SetSleepTime(settings[j].SleepTime);
        input.SetAutoSendInterval(settings[j].Interval);
    }
    Rig.Sim.ClearLogs();
    xai->AfterLoad();
    ASSERT_TRUE(sim::SpinUntil([&] { return WithCommand(Rig.SentToSim(), 0xE5).size() == 4; }));
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(Peer->kept[sim::AnalogTypeKey(j)], Bytes{static_cast<std::uint8_t>(settings[j].Type)}) << j;
        // Sleep times are kept high byte first, unlike the calibration words: 600 is 0x0258 and is
        // stored as {0x02, 0x58}.
        EXPECT_EQ(Peer->kept[sim::AnalogSleepTimeKey(j)],
                  (Bytes{static_cast<std::uint8_t>(settings[j].SleepTime >> 8),
                         static_cast<std::uint8_t>(settings[j].SleepTime & 0xFF)}))
            << j;
        EXPECT_EQ(Peer->kept[sim::AnalogIntervalKey(j)], Bytes{static_cast<std::uint8_t>(settings[j].Interval)}) << j;
    }

    // The model forgets; the module's reports bring it back.
    for (int j = 0; j < 4; ++j) {
        TAnalogInChannel &input = *xai->AnalogInputs().GetItem(j);
        input.SetSensorType(stVoltage);
        input.SetAutoSendInterval(0);
        // The three bytes form one value, highest first: input 3 holds {0x01, 0x03, 0x10} and must
        // read back as 0x010310.
        Peer->kept[sim::AnalogReadingKey(j)] = {0x01, static_cast<std::uint8_t>(j), 0x10};
    }
    Peer->kept[sim::AnalogStatusKey] = {0x04, 0x00, 0x00, 0x01, 0x80};
    // Set before the requests and checked after the reports, which must leave it alone.
    dynamic_cast<ISensorMode &>(*xai->AnalogInputs().GetItem(3)).SetSensorMode(smDay);
    xai->RequestStatus();
    xai->RequestSensorStatus();
    TAnalogInChannel &last = *xai->AnalogInputs().GetItem(3);
    // The interval was reset to 0 above, so 255 can only have come from the module.
    ASSERT_TRUE(sim::SpinUntil([&] { return last.GetCurrentValue() != 0 && last.GetAutoSendInterval() == 255; }))
        << last.GetCurrentValue() << " " << last.GetAutoSendInterval();
    for (int j = 0; j < 4; ++j) {
        const TAnalogInChannel &input = *xai->AnalogInputs().GetItem(j);
        EXPECT_EQ(input.GetCurrentValue(), 0x010010 | j << 8) << j;
        EXPECT_EQ(input.GetSensorType(), settings[j].Type) << j;
        EXPECT_EQ(input.GetAutoSendInterval(), settings[j].Interval) << j;
    }
    EXPECT_EQ(last.GetSensorMode(), smDay);
    EXPECT_EQ(xai->AlarmOutputs().GetItem(2)->GetStatus(), bsPressed);
    EXPECT_EQ(xai->GetPrograms().ActiveProgram, 1);
    EXPECT_TRUE(xai->GetTestMode());
}

} // namespace

} // namespace
} // namespace analog_sim_test
