// Relays, dimmers and the XRL1D input against the simulated installation
// over a real pseudo-terminal: switching and dimming live, the modules'
// status frames followed, a status request that updates every channel.

#include "ModelKit.h"

#include "core/ChannelCommands.h"
#include "models/XDV1.h"
#include "models/XDVV.h"
#include "models/XRL.h"
#include "models/XRL_V2.h"
#include "support/SimModels.h"
#include "support/SimOutputModules.h"

#include <gtest/gtest.h>

namespace output_modules_sim_test {
namespace {

using namespace kit;

namespace {

using sim::SpinUntil;

// gtest builds a new fixture for each test, so every test starts with its own rig and five modules
// freshly detected. A model pointer stays null when its detection fails, which is why each test
// asserts the pointers it uses before it follows them.
class OutputModulesOnPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a rig that
        // did not connect.
        ASSERT_TRUE(rig.Connect()) << rig.Error();
        // The simulated modules must be on the bus before the detections below can find them. The
        // last two numbers are the serial and the build that TypeAnswersGiveBuildAndSerial reads
        // back through the models.
        rig.Sim.AddModule(sim::MakeModule(XRL4B, {0x30}, 0x1230, 5200));
        rig.Sim.AddModule(sim::MakeModule(XRL4, {0x31}, 0, 4200));
        rig.Sim.AddModule(sim::MakeModule(XDV4, {0x32}, 0x1232, 6421));
        rig.Sim.AddModule(sim::MakeModule(XDV1, {0x33}, 0, 2073));
        rig.Sim.AddModule(sim::MakeModule(XRL1D, {0x34}, 0x1234, 5400));
        xrl4b = Detected<TXRL4B>(0x30);
        xrl4 = Detected<TXRL4>(0x31);
        xdv4 = Detected<TXDV4>(0x32);
        xdv1 = Detected<TXDV1>(0x33);
        xrl1d = Detected<TXRL1D>(0x34);
    }

    // Detects the module at an address and casts it to the expected model. A failed detection and
    // a model of another type both end as null; the expectation records the failure without
    // leaving the function, because ASSERT cannot be used where a value is returned.
    template <typename T>
    T *Detected(std::uint8_t address)
    {
        auto *module = dynamic_cast<T *>(rig.Detect(address));
        EXPECT_NE(module, nullptr) << rig.Error();
        return module;
    }

    // Dereferences without a check, so pass only an address that SetUp has added.
    sim::Module &SimAt(std::uint8_t address) { return *rig.Sim.ModuleAt(address); }

    TModelRig rig{sim::LinkKind::Pty};
    TXRL4B *xrl4b = nullptr;
    TXRL4 *xrl4 = nullptr;
    TXDV4 *xdv4 = nullptr;
    TXDV1 *xdv1 = nullptr;
    TXRL1D *xrl1d = nullptr;
};

// The serial is compared only for two of the modules that were given one; the builds are compared
// for all five.
TEST_F(OutputModulesOnPty, TypeAnswersGiveBuildAndSerial)
{
    ASSERT_TRUE(xrl4b && xrl4 && xdv4 && xdv1 && xrl1d);
    EXPECT_EQ(xrl4b->GetBuild(), 5200);
    EXPECT_EQ(xrl4b->GetSerial(), 0x1230);
    EXPECT_EQ(xrl4->GetBuild(), 4200);
    EXPECT_EQ(xdv4->GetBuild(), 6421);
    EXPECT_EQ(xdv4->GetSerial(), 0x1232);
    EXPECT_EQ(xdv1->GetBuild(), 2073);
    EXPECT_EQ(xrl1d->GetBuild(), 5400);
}

TEST_F(OutputModulesOnPty, SettingTheStatusSwitchesAndTheRelayFollowsTheModule)
{
    ASSERT_TRUE(xrl4b && xrl4);
    // The two relays differ in position and module, so a mask or an address mixed up between them
    // would show: index 2 is bit 04, index 1 is bit 02.
    for (TRelay *relay : {xrl4b->Relays().GetItem(2), xrl4->Relays().GetItem(1)}) {
        relay->SetStatus(rsOn);
        // The status itself waits for the module's relay status.
        EXPECT_EQ(relay->GetStatus(), rsOff);
        ASSERT_TRUE(SpinUntil([&] { return relay->GetStatus() == rsOn; }, 3000)) << relay->GetAddress();
        relay->SetStatus(rsOff);
        ASSERT_TRUE(SpinUntil([&] { return relay->GetStatus() == rsOff; }, 3000)) << relay->GetAddress();
    }
    // The first data byte is 02 for on and 01 for off, the second is the relay's bit.
    EXPECT_TRUE(FramesInclude(rig.SentToSim(),
                              {{0xF8, 0x30, "02 04"}, {0xF8, 0x30, "01 04"}, {0xF8, 0x31, "02 02"}, {0xF8, 0x31, "01 02"}}));
    // Only the relay that was switched moved.
    EXPECT_EQ(xrl4b->Relays().GetItem(1)->GetStatus(), rsOff);
    // One switch-on command for each relay and no repeat.
    EXPECT_TRUE(WithCommand(rig.SentToSim(), 0x02).size() == 2);
}

TEST_F(OutputModulesOnPty, ALiveDimIsFollowed)
{
    ASSERT_TRUE(xdv4 && xdv1);
    TChannelArray channels;
    channels.Add(xdv4->Dimmers().GetItem(1));
    channels.Add(xdv4->Dimmers().GetItem(3));
    // Both dimmers belong to one module and go out in one frame. Indexes 1 and 3 give the mask 02
    // + 08 = 0A, level 60 is 3C, and the 5 follows as two bytes, high byte first.
    SendDimValue(channels, 60, 5);
    ASSERT_TRUE(SpinUntil([&] {
        return xdv4->Dimmers().GetItem(1)->GetLevel() == 60 && xdv4->Dimmers().GetItem(3)->GetLevel() == 60;
    }, 3000));
    // A dimmer outside the mask must keep its level.
    EXPECT_EQ(xdv4->Dimmers().GetItem(0)->GetLevel(), 0);
    EXPECT_TRUE(FramesInclude(rig.SentToSim(), {{0xF8, 0x32, "07 0A 3C 00 05"}}));

    TChannelArray single;
    single.Add(&xdv1->Dimmer());
    SendDimValue(single, 25, 0);
    ASSERT_TRUE(SpinUntil([&] { return xdv1->Dimmer().GetLevel() == 25; }, 3000));
}

TEST_F(OutputModulesOnPty, AStatusRequestUpdatesEveryChannel)
{
    ASSERT_TRUE(xrl4b && xrl4 && xdv4 && xdv1);
    // What the modules hold without the program having switched them.
    for (std::uint8_t id : {0x01, 0x04, 0x10})
        sim::Keep(SimAt(0x30), sim::RelayKey(id), {1, 0});
    // Relay 0x02 is given state 2 and relay 0x08 state 1; they come back below as csForcedOn at
    // index 1 and csInhibited at index 3.
    sim::SetRelayState(SimAt(0x30), 0x02, 2);
    sim::SetRelayState(SimAt(0x30), 0x08, 1);
    // Here the odd indexes are on, the reverse of the module at 0x30, so answers credited to the
    // wrong module cannot pass.
    for (std::uint8_t id : {0x02, 0x08})
        sim::Keep(SimAt(0x31), sim::RelayKey(id), {1, 0});
    // Dimmer i holds level 10 * (i + 1) and state i, so the pairs run from 10 and 0 to 40 and 3
    // and no two channels look alike.
    for (int i = 0; i < 4; ++i)
        sim::Keep(SimAt(0x32), sim::DimmerKey(std::uint8_t(1u << i)), {std::uint8_t(10 * (i + 1)), std::uint8_t(i)});
    sim::Keep(SimAt(0x33), sim::DimmerKey(0x01), {77, 0});

    // The list type is spelled out because the four pointers have different types and the loop
    // could not deduce a common one.
    for (TModule *module : std::initializer_list<TModule *>{xrl4b, xrl4, xdv4, xdv1})
        module->RequestStatus();

    // True only once every channel shows its value, so the wait cannot end after the first
    // module's answer.
    auto expected = [&] {
        for (int i = 0; i < 5; ++i)
            if (xrl4b->Relays().GetItem(i)->GetStatus() != (i % 2 == 0 ? rsOn : rsOff))
                return false;
        for (int i = 0; i < 4; ++i)
            if (xrl4->Relays().GetItem(i)->GetStatus() != (i % 2 == 1 ? rsOn : rsOff))
                return false;
        for (int i = 0; i < 4; ++i)
            if (xdv4->Dimmers().GetItem(i)->GetLevel() != 10 * (i + 1))
                return false;
        return xdv1->Dimmer().GetLevel() == 77;
    };
    ASSERT_TRUE(SpinUntil(expected, 3000));
    EXPECT_EQ(xrl4b->Relays().GetItem(1)->GetState(), csForcedOn);
    EXPECT_EQ(xrl4b->Relays().GetItem(3)->GetState(), csInhibited);
    EXPECT_EQ(xrl4b->Relays().GetItem(0)->GetState(), csNormal);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(xdv4->Dimmers().GetItem(i)->GetState(), static_cast<TChannelState>(i)) << i;
    EXPECT_TRUE(FramesInclude(rig.SentToSim(), {{0xFB, 0x30, "FA FF"}, {0xFB, 0x33, "FA FF"}}));
}

TEST_F(OutputModulesOnPty, TheInputOfXRL1DFollowsItsPresses)
{
    ASSERT_TRUE(xrl1d);
    TXRL1DInput &input = xrl1d->Input();
    std::vector<TPushButtonStatus> seen;
    TChannelLink link;
    // Records the status at each notification, so the final comparison covers the number and order
    // of changes and not just the last one.
    link.OnChange = [&](TChannel *) { seen.push_back(input.GetStatus()); };
    input.AddLink(&link);
    sim::OperateXRL1DInput(rig.Sim, SimAt(0x34), sim::InputEvent::Press);
    // Each event is awaited before the next is sent; otherwise a short-lived status could pass
    // unseen.
    ASSERT_TRUE(SpinUntil([&] { return input.GetStatus() == bsPressed; }, 3000));
    sim::OperateXRL1DInput(rig.Sim, SimAt(0x34), sim::InputEvent::LongPress);
    ASSERT_TRUE(SpinUntil([&] { return input.GetStatus() == bsLongPressed; }, 3000));
    sim::OperateXRL1DInput(rig.Sim, SimAt(0x34), sim::InputEvent::Release);
    ASSERT_TRUE(SpinUntil([&] { return input.GetStatus() == bsReleased; }, 3000));
    // The input outlives this test's locals, and the link's callback refers to them, so it is
    // detached before they go out of scope.
    input.RemoveLink(&link);
    EXPECT_EQ(seen, (std::vector<TPushButtonStatus>{bsPressed, bsLongPressed, bsReleased}));
    // The relays of the module took none of it.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(xrl1d->Relays().GetItem(i)->GetStatus(), rsOff);
}

} // namespace

} // namespace
} // namespace output_modules_sim_test
