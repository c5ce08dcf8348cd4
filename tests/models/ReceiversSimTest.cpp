// The receivers against brindo-sim over a real pseudo-terminal: XRX4 learns
// the transmitter the simulated module hears and reads its memory, XRX8
// walks its learn states, XIF8 and XRX4 take their status answers.

#include "ModelKit.h"

#include "core/Module.h"
#include "models/XIF8.h"
#include "models/XRX4.h"
#include "models/XRX8.h"
#include "support/SimModels.h"
#include "support/SimReceivers.h"

#include <gtest/gtest.h>

namespace receivers_sim_test {
namespace {

using namespace kit;

namespace {

// The steps build on each other: the module is found and read before learning, so the learnt
// transmitter is added to the list from memory, and saving puts the new list into the image before
// it is written.
TEST(ReceiversOnTheBus, XRX4LearnsTheTransmitterItHearsAndReadsItsList)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module peer = sim::MakeModule(XRX4, {0x52}, 0x0C0D, 0x1409);
    // The simulated module answers from these kept bytes: the kind 03 and the code 10 20 30 40
    // come back in the checks below.
    peer.kept[sim::LearntTransmitterKey] = {0x03, 0x10, 0x20, 0x30, 0x40};
    peer.kept[sim::ReceiverStatusKey] = {0x00, 0x00, 0x00, 0x04, 0x08, 0x06};
    // Memory knows one transmitter already.
    const Bytes record = Hex("01 AA BB CC DD 50 6F 72 74 65 FF");
    // The record is kind 01, a four-byte code, the name in ASCII (50 6F 72 74 65 is Porte) and FF.
    // It must be in place before the module is moved into the simulator.
    std::copy(record.begin(), record.end(), peer.memory.begin() + 80);
    rig.Sim.AddModule(std::move(peer));
    auto *xrx4 = dynamic_cast<TXRX4 *>(rig.Detect(0x52));
    ASSERT_NE(xrx4, nullptr) << rig.Error();
    ASSERT_TRUE(rig.Read(*xrx4)) << rig.Error();
    ASSERT_EQ(xrx4->Transmitters().GetCount(), 1);
    EXPECT_EQ(xrx4->Transmitters().GetItem(0)->Name, QStringLiteral("Porte"));

    int detected = 0;
    xrx4->OnTransmitterDetected = [&](TXRX4 *) { ++detected; };
    SendRfLearnMode(*xrx4);
    // The answer arrives over the terminal some time after the request, so the test waits for the
    // callback before it looks at the list.
    ASSERT_TRUE(sim::SpinUntil([&] { return detected > 0; }));
    ASSERT_EQ(xrx4->Transmitters().GetCount(), 2);
    EXPECT_EQ(xrx4->Transmitters().GetItem(1)->Kind, 0x03);
    EXPECT_EQ(xrx4->Transmitters().GetItem(1)->Code.ToHexText(), QStringLiteral("10,20,30,40"));

    // Written back, the module holds both.
    xrx4->SaveToMemory();
    ASSERT_TRUE(rig.Write(*xrx4)) << rig.Error();
    sim::Module *written = rig.Sim.ModuleAt(0x52);
    // Records are 16 bytes apart, so the second one starts at 80 + 16 = 96, kind first and then
    // the code.
    EXPECT_EQ(HexText(Bytes(written->memory.begin() + 96, written->memory.begin() + 101)), "03 10 20 30 40");

    xrx4->RequestStatus();
    ASSERT_TRUE(sim::SpinUntil([&] { return xrx4->GetPrograms().ActiveProgram == 2; }));
    // The erased image read every receiver as locked; the status says otherwise.
    EXPECT_FALSE(xrx4->Receiver(0)->GetLocked());
    EXPECT_TRUE(xrx4->Receiver(2)->GetLocked());
    EXPECT_TRUE(xrx4->Receiver(0)->GetProgramStepsEnabled());
    EXPECT_FALSE(xrx4->Receiver(3)->GetProgramStepsEnabled());
}

TEST(ReceiversOnTheBus, XRX8WalksItsLearnStates)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    rig.Sim.AddModule(sim::MakeModule(XRX8, {0x53}, 0x0C0E, 0x1500));
    auto *xrx8 = dynamic_cast<TXRX8 *>(rig.Detect(0x53));
    ASSERT_NE(xrx8, nullptr) << rig.Error();
    std::vector<std::pair<int, int>> states;
    // The channel is read inside the callback, which pairs it with the state it belongs to even if
    // it changes later.
    xrx8->OnLearnStateChange = [&](TXRX8 *sender, std::uint8_t state) {
        states.emplace_back(state, sender->GetLearnChannel());
    };

    xrx8->StartLearnMode(3);
    ASSERT_TRUE(sim::SpinUntil([&] { return states.size() >= 3; }));
    // The channel, learning on it, then the transmitter learnt.
    EXPECT_EQ(states, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {0, 2}}));
    // Drops the learning states, so the next wait counts what erasing reports.
    states.clear();
    xrx8->EraseAllTransmitters();
    ASSERT_TRUE(sim::SpinUntil([&] { return states.size() >= 2; }));
    EXPECT_EQ(states, (std::vector<std::pair<int, int>>{{3, 2}, {0, 2}}));
    EXPECT_TRUE(FramesInclude(rig.SentToSim(), {{0xFB, 0x53, "B5 03"}, {0xFB, 0x53, "B5 0A"}}));
}

TEST(ReceiversOnTheBus, XIF8TakesItsStatusAnswers)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module peer = sim::MakeModule(XIF8, {0x54}, 0x0C0F, 0x0102);
    // Two answers are kept. The second one, 0x0A, has bits 1 and 3 set, the two sensors found long
    // pressed below.
    peer.kept[sim::IrButtonStatusKey] = {0x01, 0x00, 0x00};
    peer.kept[sim::IrModuleStatusKey] = {0x0A};
    rig.Sim.AddModule(std::move(peer));
    auto *xif8 = dynamic_cast<TXIF8 *>(rig.Detect(0x54));
    ASSERT_NE(xif8, nullptr) << rig.Error();
    EXPECT_EQ(xif8->GetSerial(), 0x0C0F);
    xif8->RequestStatus();
    // Waits for sensor 3, which the second answer sets, so the first one has been handled too when
    // sensor 0 is checked.
    ASSERT_TRUE(sim::SpinUntil([&] { return xif8->Sensor(3)->GetStatus() == bsLongPressed; }));
    EXPECT_EQ(xif8->Sensor(1)->GetStatus(), bsLongPressed);
    EXPECT_EQ(xif8->Sensor(0)->GetStatus(), bsReleased) << "pressed by 0x00, released by 0xEB after it";
}

} // namespace

} // namespace
} // namespace receivers_sim_test
