// The second-generation push-button family against brindo-sim over a real
// pseudo-terminal: the status request and what it brings back, the energy
// counters a module is given and reports again, clearing the LEDs.

#include "ModelKit.h"

#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"
#include "models/KeypadButtons.h"
#include "models/PushButtonsV2.h"
#include "support/ScopedFlags.h"
#include "support/SimModels.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace push_buttons_v2_sim_test {
namespace {

using namespace kit;

namespace {

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(PushButtonsV2OnTheBus, StatusRequestOrderAndTheButtonsAndOutputsFollow)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &peer = rig.Sim.AddModule(sim::MakeModule(XBT4, {0x44}, 0x0A0B, 0x1500));
    // Button 1 pressed, button 2 locked; output 1 on, output 2 without
    // program steps, output 4 locked.
    peer.kept[sim::InputStatusKey] = Bytes{0x01, 0x00, 0x80, 0x02, 0x00, 0x00, 0x21};
    // XBT4 is not released yet: the engine detects it only when admitted.
    TXBT4 *xbt4 = nullptr;
    {
        const TScopedUnreleasedModules admitted(true);
        xbt4 = dynamic_cast<TXBT4 *>(rig.Detect(0x44));
    }
    ASSERT_NE(xbt4, nullptr) << rig.Error();
    xbt4->SetLedConnectionType(2);
    xbt4->RequestStatus();
    ASSERT_TRUE(WaitUntil([&] { return xbt4->Output(0)->IsOn; }));
    EXPECT_EQ(xbt4->Button(0)->GetStatus(), bsPressed);
    EXPECT_TRUE(xbt4->Button(1)->GetLocked());
    EXPECT_FALSE(xbt4->Output(1)->GetProgramStepsEnabled());
    EXPECT_TRUE(xbt4->Output(3)->GetLocked());
    EXPECT_FALSE(xbt4->Output(2)->IsOn);

    // The seven-input module asks for status, clock and counters in that order.
    rig.Sim.AddModule(sim::MakeModule(XDI7, {0x45}, 0x0A0C, 0x1500));
    TModule *xdi7 = rig.Detect(0x45);
    ASSERT_NE(xdi7, nullptr) << rig.Error();
    rig.Sim.ClearLogs();
    xdi7->RequestStatus();
    ASSERT_TRUE(rig.Sim.WaitForReceived(3));
    EXPECT_TRUE(FramesAre(rig.SentToSim(), {{0xFB, 0x45, "FA FF"}, {0xFB, 0x45, "D7"}, {0xFB, 0x45, "BD 0F 00"}}));
}

TEST(PushButtonsV2OnTheBus, CountersSentComeBackInTheCounterStatus)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &peer = rig.Sim.AddModule(sim::MakeModule(XDI7, {0x46}, 0x0A0D, 0x1500));
    auto *xdi7 = dynamic_cast<TXDI7 *>(rig.Detect(0x46));
    ASSERT_NE(xdi7, nullptr) << rig.Error();
    const double energies[] = {12.5, 0, 3000.25, 7};
    for (int i = 0; i < 4; ++i) {
        TPowerSettings &settings = *xdi7->Button(i)->GetPowerSettings();
        settings.Pulses = 10; // as the simulated module reports
        settings.Energy = energies[i];
    }
    SendEnergyCounters(*xdi7);
    ASSERT_TRUE(rig.Sim.WaitForReceived(4));
    for (int i = 0; i < 4; ++i)
        xdi7->Button(i)->GetPowerSettings()->Energy = -1;
    SendEnergyCounterStatusRequest(*xdi7);
    ASSERT_TRUE(WaitUntil([&] { return xdi7->Button(3)->GetPowerSettings()->Energy >= 0; }));
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(xdi7->Button(i)->GetPowerSettings()->Energy, energies[i]) << i;

    rig.Sim.ClearLogs();
    SendClearAllLeds(*xdi7);
    ASSERT_TRUE(rig.Sim.WaitForReceived(1));
    EXPECT_EQ(peer.kept[0xF5], Bytes{0xFF});
}

} // namespace

} // namespace
} // namespace push_buttons_v2_sim_test
