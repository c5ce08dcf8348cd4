// Live control and the press detector against the simulated installation
// over a real pseudo-terminal: the program's frames as the modules receive
// them, and the modules' presses as the program hears them.

#include "TestModel.h"

#include "bus/BusWrapper.h"
#include "bus/SerialBus.h"
#include "core/ChannelCommands.h"
#include "core/Detector.h"
#include "support/BrindoSim.h"
#include "support/SimLiveControl.h"
#include "support/SimWires.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace live_control_sim_test {
namespace {

namespace {

using sim::SpinUntil;

// The send queue's clock running a hundred times faster, so that the 50 ms
// pacing of the serial transport does not slow the tests down.
class FastDispatchClock : public TDispatchClock
{
public:
    FastDispatchClock()
    {
        m_clock.start();
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The action is moved out before it runs, because it may call Start again; that would
            // otherwise replace the function object while it is still executing.
            auto action = std::move(m_action);
            if (action)
                action();
        });
    }
    // Dividing nanoseconds by 1000 would give real microseconds; dividing by 10 gives a hundred
    // times as many. One real millisecond, 1,000,000 ns, reads as 100,000 us.
    qint64 NowUs() const override { return m_clock.nsecsElapsed() / 10; }
    void Start(qint64 microseconds, std::function<void()> action) override
    {
        m_action = std::move(action);
        // Microseconds to milliseconds is a division by 1000, and the speed-up adds another 100.
        // Integer division rounds down, so a 50 ms wait (50,000 us) becomes 0 and the timer fires
        // on the next pass of the event loop.
        m_timer.start(static_cast<int>(microseconds / 100'000));
    }
    // The stored action stays behind but cannot run until the timer is started again, and Start
    // replaces it first.
    void Stop() override { m_timer.stop(); }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::function<void()> m_action;
};

// "F8 10: 02 05", from the simulator's own decoding of what it received.
std::string Describe(const sim::Frame &frame)
{
    char head[16];
    std::snprintf(head, sizeof head, "%02X %02X:", frame.priority, frame.address);
    std::string text = head;
    for (std::uint8_t b : frame.data) {
        // Exactly a space, two hex digits and the terminating zero; a byte value never needs more
        // digits.
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02X", b);
        text += byte;
    }
    return text;
}

// Builds the simulator's side of a module. The address list must not be empty, since its first
// entry also makes the serial number distinct: {0x78, 0x79} gives 0x1078.
sim::Module SimModule(TModuleType type, std::vector<std::uint8_t> addresses)
{
    sim::Module module;
    module.type = ModuleTypeToBusByte(type);
    // Reads the first address while the list is still filled; the move below empties it.
    module.serial = static_cast<std::uint16_t>(0x1000 + addresses.front());
    module.build = 0x1500;
    module.addresses = std::move(addresses);
    return module;
}

// Sets up the same installation twice, as simulated modules behind a pseudo-terminal and as
// project modules in the engine, matched by type and address. A command goes from the engine
// through the serial bus to the simulator, and a press takes the way back. Each test gets a fresh
// fixture.
class LiveInstallation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp, and the test body is then not run, so no test goes on
        // with null module pointers.
        ASSERT_TRUE(pty.IsOpen()) << pty.Error().toStdString();
        installation.AddModule(SimModule(XRL4, {0x10}));
        installation.AddModule(SimModule(XRL4, {0x20}));
        installation.AddModule(SimModule(XDV4, {0x30}));
        installation.AddModule(SimModule(XSH2, {0x40}));
        installation.AddModule(SimModule(XSH2B, {0x48}));
        installation.AddModule(SimModule(XBT8, {0x70}));
        installation.AddModule(SimModule(XBT8B, {0x78, 0x79}));
        installation.AddModule(SimModule(XAI4, {0x60}));
        installation.AddModule(SimModule(XSI1, {0x68}));

        relayA = Add(XRL4, "10", 4, chRelay);
        relayB = Add(XRL4, "20", 4, chRelay);
        dimmer = Add(XDV4, "30", 4, chDimmer);
        blind = Add(XSH2, "40", 2, chBlind);
        blindV2 = Add(XSH2B, "48", 2, chBlindV2);
        buttons = Add(XBT8, "70", 8, chPushButton);
        buttonsV2 = Add(XBT8B, "78,79", 8, chPushButton);
        analog = Add(XAI4, "60", 4, chAnalogIn);
        sensor = Add(XSI1, "68", 2, chXSIGeneric);
        // Moves the upper four channels to the second address of "78,79" and restarts their bits
        // there: channel 4 gets 0x01 and channel 7 gets 0x08. A mask of 0x03 from 0x79 therefore
        // means channels 4 and 5.
        for (int i = 4; i < 8; ++i) {
            buttonsV2->Channel(i)->SetAddressIdx(1);
            buttonsV2->Channel(i)->SetId(std::uint8_t(1u << (i - 4)));
        }

        // Port and clock are set before the wrapper takes the bus over, because the connection is
        // expected to stand right after SetBus. The local pointer is empty from then on.
        auto bus = std::make_unique<TSerialBus>();
        bus->SetPort(pty.PortName());
        bus->SetDispatchClockFactory([] { return std::make_unique<FastDispatchClock>(); });
        engine.BusWrapper().SetBus(std::move(bus));
        ASSERT_TRUE(engine.BusWrapper().Connected());
    }

    // Addresses are hexadecimal text, separated by commas, and must match those given to the
    // simulator. The returned pointer lets the tests pick channels from the module.
    TTestModule *Add(TModuleType type, const char *addresses, int channels, TChannelType channelType)
    {
        auto *module = new TTestModule(type, 0, channels, channelType);
        module->Addresses().SetText(QString::fromLatin1(addresses));
        engine.Modules().Add(module);
        return module;
    }

    // Runs Operation and returns the frames the installation received for it.
    std::vector<std::string> Received(const std::function<void()> &operation, size_t expected)
    {
        // Drops the frames of earlier operations, so that the result holds this operation's alone.
        // The outcome of the wait is not checked here: after a timeout the caller's comparison
        // shows which frames are there.
        installation.ClearLogs();
        operation();
        installation.WaitForReceived(expected, 3000);
        // Anything more would have come right behind.
        SpinUntil([] { return false; }, 20);
        std::vector<std::string> frames;
        for (const sim::LoggedFrame &logged : installation.Received())
            frames.push_back(Describe(logged.frame));
        return frames;
    }

    // The order matters: the wire and the outputs are built on the installation, so it comes
    // first. Members are destroyed in reverse, so the engine with its bus goes before the wire it
    // talks through.
    sim::Installation installation;
    sim::PtyWire pty{installation};
    sim::LiveControl outputs{installation};
    TBrindo engine;
    TTestModule *relayA = nullptr;
    TTestModule *relayB = nullptr;
    TTestModule *dimmer = nullptr;
    TTestModule *blind = nullptr;
    TTestModule *blindV2 = nullptr;
    TTestModule *buttons = nullptr;
    TTestModule *buttonsV2 = nullptr;
    TTestModule *analog = nullptr;
    TTestModule *sensor = nullptr;
};

using Frames = std::vector<std::string>;

} // namespace

TEST_F(LiveInstallation, AMixedSelectionGetsExactlyItsFramesForEveryOperation)
{
    // Relay A 1 and 3, relay B 2, dimmer 4, blind 2, second-generation blind 1, relay A 4.
    const TChannelArray selection = Select({relayA->Channel(0), relayB->Channel(1), dimmer->Channel(3),
                                            relayA->Channel(2), blind->Channel(1), blindV2->Channel(0),
                                            relayA->Channel(3)});
    // One frame per module and address, in the order of their first channel.
    auto each = [](const char *priority, const char *command, const char *rest = "") {
        Frames frames;
        // A mask gathers all selected channels of a module, wherever they stand in the selection:
        // relay A's channels 0, 2 and 3 give 1 + 4 + 8 = 0D, although the last of them was
        // selected at the very end.
        for (auto [address, mask] : {std::pair{"10", "0D"}, {"20", "02"}, {"30", "08"}, {"40", "02"}, {"48", "01"}})
            frames.push_back(std::string(priority) + " " + address + ": " + command + " " + mask + rest);
        return frames;
    };
    struct Case
    {
        const char *name;
        std::function<void()> send;
        Frames frames;
    };
    // Most operations reach every module in the selection whatever its kind, so even a relay
    // command is expected at the blinds. Lock and unlock are written out because blinds take 1A
    // and 1B where relays and dimmers take 12 and 13. Values appear in hex with the high byte
    // first: level 80 is 50 and time 300 is 01 2C.
    const std::vector<Case> cases = {
        {"switch on", [&] { SendSwitchRelay(selection, true); }, each("F8", "02")},
        {"switch off", [&] { SendSwitchRelay(selection, false); }, each("F8", "01")},
        {"dim", [&] { SendDimValue(selection, 80, 300); }, each("F8", "07", " 50 01 2C")},
        {"up", [&] { SendSwitchBlind(selection, blUp); }, each("F8", "05", " 00 00 00")},
        {"down", [&] { SendSwitchBlind(selection, blDown); }, each("F8", "06", " 00 00 00")},
        {"halt", [&] { SendSwitchBlind(selection, blHalt); }, each("F8", "04")},
        {"position", [&] { SendBlindPosition(selection, 40); }, each("F8", "1C", " 28")},
        {"lock",
         [&] { SendLockChannels(selection, true); },
         {"F8 10: 12 0D FF FF FF", "F8 20: 12 02 FF FF FF", "F8 30: 12 08 FF FF FF", "F8 40: 1A 02 FF FF FF",
          "F8 48: 1A 01 FF FF FF"}},
        {"unlock",
         [&] { SendLockChannels(selection, false); },
         {"F8 10: 13 0D", "F8 20: 13 02", "F8 30: 13 08", "F8 40: 1B 02", "F8 48: 1B 01"}},
        {"inhibit", [&] { SendInhibit(selection, true); }, each("F8", "16", " FF FF FF")},
        {"cancel inhibit", [&] { SendInhibit(selection, false); }, each("F8", "17")},
        {"forced on", [&] { SendForcedOn(selection, true); }, each("F8", "14", " FF FF FF")},
        {"end forced on", [&] { SendForcedOn(selection, false); }, each("F8", "15")},
        {"forced off", [&] { SendForcedOff(selection, true); }, each("F8", "12", " FF FF FF")},
        {"end forced off", [&] { SendForcedOff(selection, false); }, each("F8", "13")},
        {"forced up", [&] { SendForcedUp(selection, true); }, each("F8", "12", " FF FF FF")},
        {"forced down", [&] { SendForcedDown(selection, true); }, each("F8", "14", " FF FF FF")},
        {"preset up", [&] { SendInhibitPresetUp(selection); }, each("F8", "18", " FF FF FF")},
        {"preset down", [&] { SendInhibitPresetDown(selection); }, each("F8", "19", " FF FF FF")},
        {"select program", [&] { SendChannelSelectProgram(selection, 3); }, each("FB", "B3", " 03")},
        {"disable programs", [&] { SendEnableChannelProgram(selection, false); }, each("FB", "B1", " FF FF FF")},
        {"enable programs", [&] { SendEnableChannelProgram(selection, true); }, each("FB", "B2")},
        {"simulated press", [&] { SendButtonStatus(selection, bsPressed); }, each("F8", "00", " 00 00")},
    };
    for (const Case &c : cases) {
        // A mismatch is not fatal, so the remaining operations are still tried and named.
        EXPECT_EQ(Received(c.send, c.frames.size()), c.frames) << c.name;
        if (HasFatalFailure())
            return;
    }
}

TEST_F(LiveInstallation, TheOutputsEndInTheStateTheOperationsPutThemIn)
{
    SendSwitchRelay(Select({relayA->Channel(0), relayA->Channel(2), relayB->Channel(3)}), true);
    SendSwitchRelay(Select({relayA->Channel(2)}), false);
    SendDimValue(Select({dimmer->Channel(1), dimmer->Channel(2)}), 200, 5);
    SendSwitchBlind(Select({blind->Channel(0), blindV2->Channel(1)}), blUp);
    SendSwitchBlind(Select({blind->Channel(0)}), blHalt);
    SendBlindPosition(Select({blindV2->Channel(0)}), 75);
    SendLockChannels(Select({blind->Channel(1), relayB->Channel(0)}), true);
    // Ten frames, one per module in each call: 2 + 1 + 1 + 2 + 1 + 1 + 2. The states below are
    // only final once the last has arrived.
    ASSERT_TRUE(installation.WaitForReceived(10, 3000));

    // Channels 0 and 2 went on (05), then channel 2 went off (04), which leaves 01.
    EXPECT_EQ(outputs.At(0x10).relaysOn, 0x01);
    EXPECT_EQ(outputs.At(0x20).relaysOn, 0x08);
    // Level and time are filed under the mask of the frame, not per channel: channels 1 and 2
    // together are 0x06.
    EXPECT_EQ(outputs.At(0x30).dimLevel.at(0x06), 200);
    EXPECT_EQ(outputs.At(0x30).dimTime.at(0x06), 5);
    EXPECT_EQ(outputs.At(0x40).blindsUp, 0x00);
    EXPECT_EQ(outputs.At(0x48).blindsUp, 0x02);
    EXPECT_EQ(outputs.At(0x48).blindPosition.at(0x01), 75);
    EXPECT_EQ(outputs.At(0x40).blindsLocked, 0x02);
    EXPECT_EQ(outputs.At(0x20).forcedOff, 0x01) << "relays lock with 0x12";
    const std::vector<std::string> log = outputs.Log();
    EXPECT_EQ(log.front(), "10 relay on 05");
    // Blind and relay are locked in one call, and frames follow the order of the selection, so the
    // relay's comes last.
    EXPECT_EQ(log.back(), "20 forced off 01");
}

TEST_F(LiveInstallation, ChannelNumberModulesGetAFramePerChannelForLocksAndPrograms)
{
    // Locks and programs address these inputs by number, set here to 1 to 4, while inhibit uses a
    // bit mask. Channel 3 tells them apart: it is number 04 in a frame of its own, but bit 08 in
    // the shared mask 0A.
    for (int i = 0; i < 4; ++i)
        analog->Channel(i)->SetInternalId(std::uint8_t(i + 1));
    const TChannelArray inputs = Select({analog->Channel(1), analog->Channel(3)});
    EXPECT_EQ(Received([&] { SendLockChannels(inputs, true); }, 2),
              Frames({"F8 60: 12 02 FF FF FF", "F8 60: 12 04 FF FF FF"}));
    EXPECT_EQ(Received([&] { SendEnableChannelProgram(inputs, true); }, 2), Frames({"FB 60: B2 02", "FB 60: B2 04"}));
    EXPECT_EQ(Received([&] { SendInhibit(inputs, true); }, 1), Frames({"F8 60: 16 0A FF FF FF"}));
}

TEST_F(LiveInstallation, NothingLeavesWhileTheBusIsClosed)
{
    engine.BusWrapper().CloseBus();
    SendSwitchRelay(Select({relayA->Channel(0)}), true);
    SendLockModule(*relayB, true);
    // 50 ms of real time is five seconds on the queue's clock, ample for a queued frame to show
    // up.
    SpinUntil([] { return false; }, 50);
    EXPECT_TRUE(installation.Received().empty());
}

TEST_F(LiveInstallation, PressesOnTheBusNameTheirChannels)
{
    // Channel 5 answers to bit 0x20, which is pressed further down to show that a local input
    // stays unreported.
    buttons->Channel(5)->SetOptions({coLocal});
    TDetector detector(&engine.Modules());
    detector.SetBusWrapper(&engine.BusWrapper());
    std::vector<std::pair<TModule *, TChannel *>> seen;
    std::vector<TModule *> modulesSeen;
    detector.OnChannelDetected = [&](TModule *module, TChannel *channel) { seen.emplace_back(module, channel); };
    detector.OnModuleDetected = [&](TDetector *sender, TModule *module) {
        EXPECT_EQ(sender, &detector);
        modulesSeen.push_back(module);
    };

    // Inactive: nothing.
    sim::LiveControl::Press(installation, 0x70, 0x01);
    // Makes sure the press really left the simulator; otherwise the silence checked next would
    // prove nothing.
    ASSERT_TRUE(installation.WaitForSent(1));
    SpinUntil([] { return false; }, 30);
    EXPECT_TRUE(seen.empty());

    detector.SetActive(true);
    // Waits for the expected number of channels, then a little longer to catch surplus ones. With
    // an empty list the first wait ends at once, so those cases rest on the 30 ms alone. Clearing
    // the list at the end keeps each step independent of the one before.
    const auto expect = [&](const char *what, std::vector<TChannel *> channels) {
        SpinUntil([&] { return seen.size() >= channels.size(); }, 2000);
        SpinUntil([] { return false; }, 30);
        std::vector<TChannel *> got;
        for (auto &[module, channel] : seen) {
            EXPECT_EQ(module, channel->GetParent()) << what;
            got.push_back(channel);
        }
        EXPECT_EQ(got, channels) << what;
        seen.clear();
    };

    sim::LiveControl::Press(installation, 0x70, 0x05);
    expect("two buttons in one frame, in channel order", {buttons->Channel(0), buttons->Channel(2)});
    sim::LiveControl::Press(installation, 0x70, 0x20);
    expect("a local input is never reported", {});
    sim::LiveControl::Release(installation, 0x70, 0x01);
    expect("a release names nothing", {});
    sim::LiveControl::Press(installation, 0x79, 0x03);
    expect("a sub-address names its own channels", {buttonsV2->Channel(4), buttonsV2->Channel(5)});
    // Bit 0x80 has no owner here, since channels 4 to 7 were moved to 0x79 in SetUp.
    sim::LiveControl::Report(installation, 0x78, {0xEC, 0x80, 0x00});
    expect("no channel with that bit on this address", {});
    sim::LiveControl::Report(installation, 0x78, {0xEC, 0x02});
    expect("0xEC", {buttonsV2->Channel(1)});
    sim::LiveControl::Report(installation, 0x68, {0xEA, 0x00, 0x00, 0x02});
    expect("0xEA names the first channel only", {sensor->Channel(0)});
    sim::LiveControl::Report(installation, 0x68, {0xEE, 0x04});
    expect("0xEE names the first channel only", {sensor->Channel(0)});
    sim::LiveControl::Press(installation, 0x55, 0x01);
    expect("an address of no project module", {});
    sim::LiveControl::Report(installation, 0x10, {0xB8, 0x01});
    expect("0xB8 from a relay", {});
    // This list is not cleared between the steps, so the check covers all the frames above, not
    // just the relay's.
    EXPECT_TRUE(modulesSeen.empty());
    // The same bytes that meant nothing from a relay name the analog module, and they name it as a
    // module, without a channel.
    sim::LiveControl::Report(installation, 0x60, {0xB8, 0x01});
    SpinUntil([&] { return !modulesSeen.empty(); }, 2000);
    EXPECT_EQ(modulesSeen, std::vector<TModule *>{analog});
    EXPECT_TRUE(seen.empty());

    // Without the wrapper the detector hears nothing more.
    detector.SetBusWrapper(nullptr);
    // The detector was not switched off, and this bit belongs to a button that it reported
    // earlier, so the silence comes from the missing wrapper.
    sim::LiveControl::Press(installation, 0x70, 0x01);
    SpinUntil([] { return false; }, 50);
    EXPECT_TRUE(seen.empty());
}

} // namespace
} // namespace live_control_sim_test
