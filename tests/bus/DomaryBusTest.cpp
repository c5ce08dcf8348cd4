/*
 * Runs a real TDomaryBus over a loopback connection to a scripted controller, while the shared
 * link records what the wrapper passes on. A session goes through hello, credentials and a
 * pass-through request, and carries bus frames both ways once that request is granted. The tests
 * open the bus through Connect, spin the event loop until something is recorded, then compare both
 * ends. Waits return as soon as their condition holds, so Settle gives unwanted extra events time
 * to appear before exact checks.
 */
#include "LinkTesting.h"
#include "support/FakeController.h"
#include "support/NetPeers.h"

#include "bus/BusWrapper.h"
#include "bus/DomaryBus.h"
#include "support/BrindoSim.h"

#include <gtest/gtest.h>

namespace domary_bus_test {
namespace {

namespace {

using linktest::Install;
using linktest::StatusRequest;
using nettest::FakeController;
using nettest::Hex;
using nettest::Message;
using nettest::TScriptedServer;
using sim::SpinUntil;

QByteArray Frame(std::uint8_t address, sim::Bytes data)
{
    return linktest::ToByteArray(sim::Encode(sim::Frame(0xFB, address, false, std::move(data))));
}

class HomeController : public linktest::LinkTest
{
protected:
    // The settings go in before Install, because handing the bus to the wrapper opens it at once.
    // The wrapper owns the bus from then on, and the returned pointer is only borrowed.
    TDomaryBus *Connect(const QString &host, quint16 port, const QString &user = QStringLiteral("admin"),
                        const QString &password = QStringLiteral("secret"))
    {
        auto bus = std::make_unique<TDomaryBus>();
        bus->SetHost(host);
        bus->SetPort(port);
        bus->SetUserName(user);
        bus->SetPassword(password);
        bus->SetConnectTimeout(3000);
        return Install(wrapper, std::move(bus));
    }
    TDomaryBus *Connect(const QString &user = QStringLiteral("admin"), const QString &password = QStringLiteral("secret"))
    {
        return Connect(QStringLiteral("127.0.0.1"), controller.Port(), user, password);
    }

    // The condition never holds, so the event loop runs for the full 100 ms, long enough for a
    // late or repeated event to show.
    void Settle() { SpinUntil([] { return false; }, 100); }

    // Destroyed before the base fixture's wrapper, so TearDown has to close the bus while this
    // peer still exists.
    FakeController controller;
};

TEST_F(HomeController, LogsInGetsPassThroughAndCarriesFramesBothWays)
{
    TDomaryBus *bus = Connect();
    EXPECT_TRUE(wrapper.IsConnecting());
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(events, (QStringList{QStringLiteral("connected"), QStringLiteral("ready")}));
    EXPECT_EQ(controller.hello, QByteArray("Tarnwell\x0F"));
    ASSERT_EQ(controller.messages.size(), 2u);
    EXPECT_EQ(controller.messages[0].type, 44u);
    EXPECT_EQ(controller.messages[0].payload, QByteArray("admin\xFFsecret"));
    EXPECT_EQ(controller.messages[1].type, 55u);
    EXPECT_TRUE(controller.messages[1].payload.isEmpty());
    EXPECT_TRUE(wrapper.Connected());
    EXPECT_FALSE(wrapper.IsConnecting());
    EXPECT_EQ(wrapper.GetDescription(), QStringLiteral("127.0.0.1 (%1)").arg(controller.Port()));

    int callbacks = 0;
    wrapper.SendWithCallback(StatusRequest(0x10), [&](TCustomBus *sender, const TPacket &) {
        EXPECT_EQ(sender, bus);
        ++callbacks;
    });
    // Checked without spinning: the callback and the sent event both come before SendWithCallback
    // returns. Only the arrival at the controller needs a wait.
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(sent.size(), 1u);
    ASSERT_TRUE(SpinUntil([&] { return controller.messages.size() == 3; }));
    EXPECT_EQ(controller.messages[2].type, 0x4000u);
    // The checksum makes the frame add up to zero: 0F + FB + 10 + 02 + FA + 01 = 0x217, and the
    // low byte 0x17 negated is 0xE9.
    EXPECT_EQ(controller.messages[2].payload, Hex("0FFB1002FA01E904"));

    // Two frames in one message, then one and a half: the half is dropped,
    // not joined with the next message.
    controller.Send(Message(0x4000, Frame(0x10, {0xED, 0x01}) + Frame(0x11, {0xED, 0x02})));
    // Its first four bytes, 0F FB 12 02, end one message and the rest open the next. Address 0x12
    // must therefore stay absent, while the whole frame from 0x14 behind the orphaned tail must
    // still be found.
    const QByteArray third = Frame(0x12, {0xED, 0x03});
    controller.Send(Message(0x4000, Frame(0x13, {0xED}) + third.left(4)));
    controller.Send(Message(0x4000, third.mid(4) + Frame(0x14, {0xED})));
    ASSERT_TRUE(SpinUntil([&] { return received.size() >= 4; }));
    Settle();
    std::vector<int> from;
    for (const TPacket &p : received)
        from.push_back(p.GetAddress());
    EXPECT_EQ(from, (std::vector<int>{0x10, 0x11, 0x13, 0x14}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(HomeController, EachRefusalGivesItsCodeOnce)
{
    struct Case
    {
        const char *name;
        std::function<void(FakeController &)> script;
        int code;
        bool clientCloses;
    };
    // In the last case the length bytes 00 00 01 00 are little-endian 0x00010000, which announces
    // a payload of 65536 bytes. The type behind it, 0x2C, is 44, an ordinary login request, so
    // only the length is at fault.
    const Case cases[] = {
        {"login refused", [](FakeController &c) { c.acceptLogin = false; }, beAuthenticationFailed, true},
        {"busy", [](FakeController &c) { c.onHello = Message(14); }, beServerBusy, false},
        {"pass-through refused", [](FakeController &c) { c.grantPassThrough = false; }, bePassThroughRefused, false},
        {"server ends the session", [](FakeController &c) { c.onHello = Message(12) + Message(44); }, beServerClosed,
         false},
        {"absurd length", [](FakeController &c) { c.onHello = Hex("00000100") + Hex("2c000000"); }, beServerClosed,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        errors.clear();
        // Hides the fixture's controller, so each case starts with its own port and an empty
        // message list. CloseBus at the end of the loop body runs before this peer is destroyed.
        FakeController controller;
        c.script(controller);
        Connect(QStringLiteral("127.0.0.1"), controller.Port());
        ASSERT_TRUE(SpinUntil([&] { return !errors.empty(); }));
        Settle();
        EXPECT_EQ(errors, std::vector<int>{c.code});
        EXPECT_FALSE(events.contains(QStringLiteral("ready")));
        EXPECT_FALSE(wrapper.Connected());
        EXPECT_FALSE(wrapper.IsConnecting());
        if (c.clientCloses) {
            EXPECT_TRUE(SpinUntil([&] { return controller.Closed(); }));
        }
        // Picks out the case where 12 and 44 arrive together. If the 44 were still handled, the
        // credentials would turn up in the controller's messages.
        if (c.code == beServerClosed && !c.clientCloses) {
            // Ignored from then on: the login request behind the stop.
            EXPECT_TRUE(controller.messages.empty());
        }
        int callbacks = 0;
        wrapper.Bus()->Send(StatusRequest(0x10), [&](TCustomBus *, const TPacket &) { ++callbacks; });
        EXPECT_EQ(callbacks, 0);
        EXPECT_TRUE(sent.empty());
        wrapper.CloseBus();
    }
}

TEST_F(HomeController, SocketFailuresGiveTheirCodesOnce)
{
    // A port nobody listens on is reported as beServerClosed, whereas an unusable host name below
    // gives beConnectFailed.
    Connect(QStringLiteral("127.0.0.1"), nettest::ClosedPort());
    ASSERT_TRUE(SpinUntil([&] { return !errors.empty(); }));
    Settle();
    EXPECT_EQ(errors, std::vector<int>{beServerClosed});
    EXPECT_FALSE(wrapper.IsConnecting());
    wrapper.CloseBus();

    errors.clear();
    // Not a valid host name: refused before any lookup leaves the machine.
    Connect(QStringLiteral("no such host"), 1);
    ASSERT_TRUE(SpinUntil([&] { return !errors.empty(); }));
    Settle();
    EXPECT_EQ(errors, std::vector<int>{beConnectFailed});
    EXPECT_FALSE(wrapper.IsConnecting());
}

TEST_F(HomeController, UnknownMessagesAreSkippedWholeAndLengthsAreReadInFull)
{
    ASSERT_TRUE((Connect(), WaitReady()));
    // A payload that looks like a frame message must not be taken for one,
    // and a payload of more than 255 bytes is skipped to its very end.
    const QByteArray decoy = Message(0x4000, Frame(0x20, {0xED}));
    controller.Send(Message(99, decoy));
    // The 300 filler bytes and the 15-byte decoy make 315, or 0x13B. A reader using only the low
    // length byte would skip 0x3B = 59 bytes and resume inside the payload.
    controller.Send(Message(98, QByteArray(300, '\x0F') + decoy));
    controller.Send(Message(0x4000, Frame(0x21, {0xED})));
    ASSERT_TRUE(SpinUntil([&] { return !received.empty(); }));
    Settle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].GetAddress(), 0x21);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(wrapper.Connected());
}

TEST_F(HomeController, MessagesSplitOrJoinedAcrossReadsAreAllHandled)
{
    ASSERT_TRUE((Connect(), WaitReady()));
    const QByteArray one = Message(0x4000, Frame(0x30, {0xED, 0x01}));
    // Sixteen writes of one byte, eight of header and eight of frame, with a short spin between
    // them so that the header too can arrive in pieces.
    for (char byte : one) {
        controller.Send(QByteArray(1, byte));
        SpinUntil([] { return false; }, 2);
    }
    controller.Send(Message(11) + Message(0x4000, Frame(0x31, {0xED})) + Message(0x4000, Frame(0x32, {0xED})));
    ASSERT_TRUE(SpinUntil([&] { return received.size() >= 3; }));
    EXPECT_EQ(received[0].GetAddress(), 0x30);
    EXPECT_EQ(received[2].GetAddress(), 0x32);
    // The keep-alive is answered.
    ASSERT_TRUE(SpinUntil([&] { return controller.messages.size() == 3; }));
    EXPECT_EQ(controller.messages[2].type, 50u);
    EXPECT_TRUE(controller.messages[2].payload.isEmpty());
}

TEST_F(HomeController, FramesBeforePassThroughAreNeitherSentNorReported)
{
    controller.answerPassThrough = false;
    TDomaryBus *bus = Connect();
    ASSERT_TRUE(SpinUntil([&] { return bus->LoggedIn(); }));
    EXPECT_TRUE(wrapper.Connected());
    int callbacks = 0;
    wrapper.SendWithCallback(StatusRequest(0x10), [&](TCustomBus *, const TPacket &) { ++callbacks; });
    // WritePacket takes a modifiable reference, hence the named packet. This direct path must hold
    // frames back just as the wrapper's does.
    TPacket packet = StatusRequest(0x10);
    bus->WritePacket(packet);
    Settle();
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(sent.empty());
    ASSERT_EQ(controller.messages.size(), 2u) << "credentials and the pass-through request only";

    controller.Send(Message(55, Hex("01")));
    ASSERT_TRUE(WaitReady());
    wrapper.Send(StatusRequest(0x10));
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(HomeController, ControllerClosingDisconnectsWithoutError)
{
    ASSERT_TRUE((Connect(), WaitReady()));
    controller.Send(Message(0x4000, Frame(0x40, {0xED})));
    // The close follows the frame at once, so the client may learn of both together and must
    // deliver the data before it reports the disconnection.
    controller.server.CloseConnection(0);
    ASSERT_TRUE(SpinUntil([&] { return events.contains(QStringLiteral("disconnected")); }));
    EXPECT_EQ(received.size(), 1u) << "what came before the close is still delivered";
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(wrapper.Connected());
    EXPECT_FALSE(wrapper.IsConnecting());
}

TEST_F(HomeController, CredentialsGoWholeOrNotAtAll)
{
    ASSERT_TRUE((Connect(QString::fromUtf8("bénédicte"), QString()), WaitReady()));
    // Text goes out as Latin-1, one 0xE9 per accented letter, and an empty password still leaves
    // the 0xFF separator. The literal is split because a "d" right after \xE9 would be read as
    // another hex digit.
    EXPECT_EQ(controller.messages[0].payload, QByteArray("b\xE9n\xE9" "dicte\xFF"));
    wrapper.CloseBus();

    errors.clear();
    FakeController other;
    // 5 + 1 + 1100 = 1106 bytes is over the 1024 that BuildCredentials accepts. The login fails on
    // the client's side, and not even a shortened password reaches the controller.
    Connect(QStringLiteral("127.0.0.1"), other.Port(), QStringLiteral("admin"), QString(1100, u'x'));
    ASSERT_TRUE(SpinUntil([&] { return !errors.empty(); }));
    Settle();
    EXPECT_EQ(errors, std::vector<int>{beAuthenticationFailed});
    EXPECT_TRUE(other.messages.empty());
}

} // namespace

} // namespace
} // namespace domary_bus_test
