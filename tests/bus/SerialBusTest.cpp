/*
 * Runs TSerialBus against a simulated installation over a real pseudo-terminal. A request goes
 * from the wrapper through the transport and the terminal to the simulator, and its answers come
 * back the same way to the registered links. The fixture's own link records packets, errors and
 * events in received, errors and events, which the tests then inspect. Traffic moves while the
 * event loop runs, so tests wait in SpinUntil, and checks that nothing happens spin for a fixed
 * time.
 */
#include "LinkTesting.h"

#include "bus/BusWrapper.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "bus/SerialBus.h"
#include "support/BrindoSim.h"
#include "support/SimWires.h"

#include <QFileInfo>
#include <QLockFile>
#include <QSerialPort>
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/resource.h>

namespace serial_bus_test {
namespace {

namespace {

using linktest::Install;
using linktest::StatusRequest;
using linktest::TypeRequest;
using sim::SpinUntil;

// Processor time this process used, in milliseconds.
double CpuMs()
{
    // Adds user and system time for the whole process, simulator included. Seconds are multiplied
    // and microseconds divided by 1000, so 1 s and 250000 µs give 1250.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3
         + usage.ru_stime.tv_usec / 1e3;
}

// A simulated installation at the far end of a real pseudo-terminal, and a
// bus wrapper holding a serial transport on its near end.
class SerialLink : public linktest::LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ASSERT_TRUE(pty.IsOpen()) << pty.Error().toStdString();
        // One module that answers on two addresses, 0x10 and 0x11. A status request with mask 0x01
        // brings two ED frames, told apart by their second byte.
        sim::Module relay;
        relay.type = 0x11;
        relay.serial = 0x1234;
        relay.build = 0x1416;
        relay.addresses = {0x10, 0x11};
        relay.answerFlags = 0x01;
        relay.statusAnswers[0x01] = {{0xED, 0x01, 0x00}, {0xED, 0x02, 0x01}};
        installation.AddModule(relay);
    }

    // Hands a serial transport to the wrapper and keeps a plain pointer to it. The fatal check
    // leaves this helper but not the calling test, which carries on after a failed connection.
    void Connect()
    {
        auto bus = std::make_unique<TSerialBus>();
        bus->SetPort(pty.PortName());
        serial = Install(wrapper, std::move(bus));
        ASSERT_TRUE(wrapper.Connected());
    }

    // Declared before pty, which holds on to it: members are built in this order and destroyed in
    // reverse, so the terminal goes first.
    sim::Installation installation;
    sim::PtyWire pty{installation};
    // Borrowed: the wrapper owns the transport, so this must not be used once the bus has been
    // closed.
    TSerialBus *serial = nullptr;
};

TEST_F(SerialLink, ModuleTypeRequestIsAnsweredToEveryLinkInOrder)
{
    std::vector<std::string> order;
    TBusLink second;
    second.OnPacketReceived = [&](TCustomBus *sender, const TPacket &p) {
        EXPECT_EQ(sender, serial);
        // The fixture's link was added first, so received must already be one ahead of order when
        // this handler runs.
        EXPECT_EQ(received.size(), order.size() + 1) << "the first link heard it first";
        order.push_back(p.ToHexString().toStdString());
    };
    wrapper.AddLink(&second);
    Connect();
    EXPECT_EQ(events, (QStringList{QStringLiteral("connected"), QStringLiteral("ready")}));
    // Port() is the tail of the full device name, for example pts/3 for /dev/pts/3, and the
    // description shows it in capitals.
    ASSERT_TRUE(pty.PortName().endsWith(serial->Port()));
    EXPECT_EQ(wrapper.GetDescription(), QStringLiteral("Port ") + serial->Port().toUpper());

    wrapper.Send(TypeRequest(0x10));
    ASSERT_TRUE(SpinUntil([&] { return !received.empty(); }));
    ASSERT_EQ(installation.Received().size(), 1u);
    EXPECT_EQ(installation.Received()[0].frame.raw, sim::Encode(sim::Frame(0xFB, 0x10, true, {})));

    const TPacket &answer = received[0];
    EXPECT_EQ(answer.GetAddress(), 0x10);
    EXPECT_EQ(answer.GetCommand(), 0xFF);
    EXPECT_EQ(answer.GetDataSize(), 8);
    EXPECT_EQ(answer.GetData(1), 0x11);
    // Serial number and build arrive high byte first: 0x12 * 256 + 0x34 is 0x1234.
    EXPECT_EQ(answer.GetData(2) * 256 + answer.GetData(3), 0x1234);
    EXPECT_EQ(answer.GetData(5) * 256 + answer.GetData(6), 0x1416);
    EXPECT_EQ(answer.GetData(7) & 1, 1);
    EXPECT_EQ(order.size(), 1u);
    // The link is a local and the fixture's wrapper outlives it, so it is taken out before the
    // test ends.
    wrapper.RemoveLink(&second);
}

TEST_F(SerialLink, StatusRequestBringsTheModulesStatusFrames)
{
    Connect();
    wrapper.Send(StatusRequest(0x11, 0x01)); // a sub-address of the module
    ASSERT_TRUE(SpinUntil([&] { return received.size() >= 2; }));
    EXPECT_EQ(received[0].GetCommand(), 0xED);
    // The request went to 0x11, yet the module answers from its first address, 0x10.
    EXPECT_EQ(received[0].GetAddress(), 0x10);
    EXPECT_EQ(received[1].GetData(1), 0x02);
    wrapper.Send(StatusRequest(0x30, 0x01)); // nobody there
    // Sent after the request nobody answers, so the wait below has something to end on. The third
    // packet being FF and not another ED shows that 0x30 stayed silent.
    wrapper.Send(TypeRequest(0x10));
    ASSERT_TRUE(SpinUntil([&] { return received.size() >= 3; }));
    EXPECT_EQ(received[2].GetCommand(), 0xFF);
}

TEST_F(SerialLink, BusStatusFramesChangeTheFlagsBeforeListenersSeeThem)
{
    Connect();
    std::vector<std::pair<bool, bool>> seen; // (bus active, buffer full) when the frame arrived
    TBusLink watcher;
    // Reads the flags at the moment of delivery. If the transport updated them after calling the
    // links, each pair would lag one frame behind.
    watcher.OnPacketReceived = [&](TCustomBus *sender, const TPacket &) {
        seen.emplace_back(sender->BusActive(), sender->GetBufferFull());
    };
    int statusChanges = 0;
    watcher.OnStatusChanged = [&](TCustomBus *) { ++statusChanges; };
    wrapper.AddLink(&watcher);
    for (std::uint8_t command : {0x09, 0x0B, 0x0A, 0x0C})
        installation.Emit(sim::Frame(0xF8, 0x00, false, {command}));
    ASSERT_TRUE(SpinUntil([&] { return seen.size() >= 4; }));
    // The frames act in turn: 09 clears active, 0B sets buffer full, 0A sets active and 0C clears
    // buffer full.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, false}, {false, true}, {true, true}, {true, false}}));
    EXPECT_EQ(statusChanges, 4);
    wrapper.RemoveLink(&watcher);
}

// Addresses 1 to 3 have no module, so no answers mix with the timing. The times are taken where
// the simulator receives the frames, so scheduling can shorten or stretch a gap, hence 40 to 250
// around the nominal 50.
TEST_F(SerialLink, DefaultSendsLeaveAbout50MillisecondsApart)
{
    Connect();
    for (std::uint8_t a = 1; a <= 3; ++a)
        wrapper.Send(TypeRequest(a));
    ASSERT_TRUE(installation.WaitForReceived(3));
    const auto &frames = installation.Received();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(frames[i].frame.address, i + 1);
    // Loose bounds: the pacing is exact against an injected clock.
    for (size_t i = 1; i < 3; ++i) {
        const qint64 gap = frames[i].atMs - frames[i - 1].atMs;
        EXPECT_GE(gap, 40) << i;
        EXPECT_LE(gap, 250) << i;
    }
}

TEST_F(SerialLink, LargeBurstFromTheBusArrivesWhole)
{
    Connect();
    sim::Bytes burst;
    for (int i = 0; i < 600; ++i) { // 7200 bytes in one write
        // Six data bytes make a 12-byte frame, and 600 of them exceed the 4096 bytes a
        // TPacketParser holds at once. The address wraps after 255, so frame 599 carries 599 % 256
        // = 87.
        const auto frame = sim::Encode(sim::Frame(0xFB, static_cast<std::uint8_t>(i), false,
                                                  {0xED, static_cast<std::uint8_t>(i >> 8), 0, 0, 0, 0}));
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    installation.EmitRaw(burst);
    ASSERT_TRUE(SpinUntil([&] { return received.size() >= 600; }));
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(received[static_cast<size_t>(i)].GetAddress(), i % 256) << i;
}

TEST_F(SerialLink, PulledLinkReportsLostConnectionOnceWithoutSpinning)
{
    Connect();
    int callbacks = 0;
    const TPacketEvent count = [&](TCustomBus *, const TPacket &) { ++callbacks; };
    wrapper.SendWithCallback(TypeRequest(0x10), count);
    // One callback has to work first; otherwise the count staying at 1 later would prove nothing.
    ASSERT_TRUE(SpinUntil([&] { return callbacks == 1 && !received.empty(); }));

    pty.Kill();
    ASSERT_TRUE(SpinUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<int>{beConnectionLost});
    EXPECT_FALSE(wrapper.Connected());

    const double cpuBefore = CpuMs();
    // The condition never holds, so this simply runs the event loop for 300 ms. A notifier still
    // watching the dead descriptor would fire constantly and use far more than the 150 ms allowed.
    SpinUntil([] { return false; }, 300);
    EXPECT_LT(CpuMs() - cpuBefore, 150.0) << "the dead port must not keep the loop busy";
    EXPECT_EQ(errors.size(), 1u);

    // Tries three ways to send on the lost connection. None may run a callback, so the count stays
    // at 1.
    wrapper.SendWithCallback(TypeRequest(0x10), count);
    wrapper.Send(TypeRequest(0x10));
    serial->QueuePacket(TypeRequest(0x10), 0, 0, count);
    SpinUntil([] { return false; }, 100);
    EXPECT_EQ(callbacks, 1);

    // Cleared so that the check below sees what CloseBus itself reports: one disconnect and no
    // further error.
    events.clear();
    wrapper.CloseBus();
    EXPECT_EQ(events, QStringList{QStringLiteral("disconnected")});
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(SerialLink, MissingPortFailsWithConnectError)
{
    auto bus = std::make_unique<TSerialBus>();
    bus->SetPort(QStringLiteral("/dev/tarnwell-no-such-port"));
    Install(wrapper, std::move(bus));
    // Checked directly after Install without running the event loop, so the failure has to be
    // reported during the call. No event is recorded either, since the bus never connected.
    EXPECT_EQ(errors, std::vector<int>{beConnectFailed});
    EXPECT_FALSE(wrapper.Connected());
    EXPECT_TRUE(wrapper.ShouldStopImmediately());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(SerialLink, ClosedTransportDropsSendsWithoutCallbacks)
{
    // The port exists but the transport is never opened. Queueing then drops the packet silently,
    // while a direct WritePacket raises.
    TSerialBus bus;
    bus.SetPort(pty.PortName());
    int callbacks = 0;
    bus.QueuePacket(TypeRequest(0x10), 0, 0, [&](TCustomBus *, const TPacket &) { ++callbacks; });
    // Gives a delayed send the time to show itself before the checks.
    SpinUntil([] { return false; }, 50);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(installation.Received().empty());
    TPacket packet = TypeRequest(0x10);
    EXPECT_THROW(bus.WritePacket(packet), EBusError);
}

TEST_F(SerialLink, ListenerMayCloseTheBusWhileAFrameIsDelivered)
{
    TBusLink closer;
    // Closes the bus from inside the delivery of a frame, so the transport has to cope with being
    // closed before the handler returns.
    closer.OnPacketReceived = [&](TCustomBus *, const TPacket &) { wrapper.CloseBus(); };
    wrapper.AddLink(&closer);
    Connect();
    installation.Emit(sim::Frame(0xFB, 0x10, false, {0xED, 0x00}));
    installation.Emit(sim::Frame(0xFB, 0x10, false, {0xED, 0x01}));
    ASSERT_TRUE(SpinUntil([&] { return !wrapper.BusAssigned(); }));
    SpinUntil([] { return false; }, 50);
    // The fixture's link comes before closer and records the first frame; the second, already on
    // its way, must not be delivered after the close.
    EXPECT_EQ(received.size(), 1u);
    wrapper.RemoveLink(&closer);
}

TEST_F(SerialLink, ListenerMayCloseTheBusWhenTheLinkDies)
{
    TBusLink closer;
    // Closes the bus from inside the report of the loss. The closing must not produce a second
    // error, which the single entry in errors checks.
    closer.OnError = [&](TCustomBus *, std::uint8_t) { wrapper.CloseBus(); };
    wrapper.AddLink(&closer);
    Connect();
    pty.Kill();
    ASSERT_TRUE(SpinUntil([&] { return !wrapper.BusAssigned(); }));
    SpinUntil([] { return false; }, 50);
    EXPECT_EQ(errors, std::vector<int>{beConnectionLost});
    wrapper.RemoveLink(&closer);
}

TEST_F(SerialLink, ListenerMayCloseTheBusWhenOpeningFails)
{
    TBusLink closer;
    closer.OnError = [&](TCustomBus *, std::uint8_t) { wrapper.CloseBus(); };
    wrapper.AddLink(&closer);
    auto bus = std::make_unique<TSerialBus>();
    bus->SetPort(QStringLiteral("/dev/tarnwell-no-such-port"));
    // The error handler closes the bus while Install is still running, so the returned pointer is
    // ignored: the transport may already be gone.
    Install(wrapper, std::move(bus));
    SpinUntil([] { return false; }, 20);
    EXPECT_FALSE(wrapper.BusAssigned());
    EXPECT_EQ(errors, std::vector<int>{beConnectFailed});
    wrapper.RemoveLink(&closer);
}

} // namespace

namespace {

// A detected USB interface yields a serial transport of its connection
// method on its port, which reaches the installation behind it.
TEST_F(SerialLink, DetectedInterfaceOpensOnItsPort)
{
    auto bus = TSerialBus::CreateForConnection(TUSBConnectionInfo(pty.PortName(), cnDirectCableXGW2));
    // Checked before the transport is moved into the wrapper, which leaves bus empty.
    EXPECT_EQ(bus->ConnectionMethod(), cnDirectCableXGW2);
    serial = Install(wrapper, std::move(bus));
    ASSERT_TRUE(wrapper.Connected());
    wrapper.Send(TypeRequest(0x10));
    ASSERT_TRUE(SpinUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].GetCommand(), 0xFF);
}

// A port another test has just let go of, between closing the device and
// removing its lock file: the simulator passes that device over, so the
// program's port opens.
TEST(SimPseudoTerminal, PassesOverADeviceStillLocked)
{
    // The lock file below has to be created in this folder, so the test cannot run without write
    // access.
    if (!QFileInfo(QStringLiteral("/var/lock")).isWritable())
        GTEST_SKIP() << "no writable lock folder";
    int master = -1;
    int slave = -1;
    QString freed;
    QString error;
    ASSERT_TRUE(sim::OpenRawPseudoTerminal(master, slave, freed, error, true)) << error.toStdString();
    ::close(master);
    ::close(slave);
    // The lowest free number is the one just freed, unless a test beside
    // this one takes it first.
    QLockFile stillLocked(QStringLiteral("/var/lock/LCK..") + freed.mid(5).replace(QLatin1Char('/'), QLatin1Char('_')));
    // The name drops "/dev/" and turns slashes into underscores, so /dev/pts/3 locks as
    // LCK..pts_3, the file QSerialPort looks for. A timeout of 0 makes the attempt return at once.
    ASSERT_TRUE(stillLocked.tryLock(0));
    ASSERT_TRUE(sim::SerialLockExists(freed));

    QString name;
    ASSERT_TRUE(sim::OpenRawPseudoTerminal(master, slave, name, error, true)) << error.toStdString();
    EXPECT_NE(name, freed);
    // Opening through QSerialPort shows that the chosen device is free by the library's own lock
    // check, not just differently named.
    QSerialPort port(name);
    EXPECT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    port.close();
    ::close(master);
    ::close(slave);
}

} // namespace

} // namespace
} // namespace serial_bus_test
