/*
 * Drives the network transport over loopback against a simulated installation behind a TCP relay,
 * a scripted server, or a relay that cuts TLS handshakes. Connect sets up a transport and hands it
 * to the wrapper; the link then records events, errors, sent and received packets, which the tests
 * compare after letting the event loop run. Much of it turns on when a failed TLS attempt may be
 * followed by a plain connection, which depends on what the server showed and what the trust store
 * remembers of it. Tests that connect repeatedly clear these records in between. The last two
 * tests exercise the store alone.
 */
#include "LinkTesting.h"
#include "support/NetPeers.h"

#include "bus/BusWrapper.h"
#include "bus/Diagnostics.h"
#include "bus/TcpBus.h"
#include "support/BrindoSim.h"
#include "support/SimWires.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/socket.h>

namespace tcp_bus_test {
namespace {

namespace {

using nettest::Certificates;
using nettest::TScriptedServer;
using linktest::Install;
using linktest::ToByteArray;
using linktest::TypeRequest;
using sim::SpinUntil;

// A simulated installation, a bus wrapper with one recording link, and a
// fingerprint store of its own.
class NetworkLink : public linktest::LinkTest
{
protected:
    // The base goes first. A failed assertion here keeps the test body from running, so no test
    // works with certificates that could not be made.
    void SetUp() override
    {
        LinkTest::SetUp();
        ASSERT_TRUE(Certificates().error.isEmpty()) << Certificates().error.toStdString();
        sim::Module relay;
        // These values are looked for again in the type answers: type at data byte 1, serial at 2
        // and 3, build at 5 and 6.
        relay.type = 0x11;
        relay.serial = 0x1234;
        relay.build = 0x1416;
        relay.addresses = {0x10, 0x11};
        installation.AddModule(relay);
    }

    // Returns without waiting for the connection; callers follow with WaitReady or wait for an
    // error. The wrapper takes ownership, so the pointer is borrowed and must not be used once the
    // bus has been closed.
    template <typename T = TGenericNetworkBus>
    T *Connect(quint16 port, const QString &greeting = {}, int handshakeTimeout = 5000)
    {
        auto bus = std::make_unique<T>();
        bus->SetHost(QStringLiteral("127.0.0.1"));
        bus->SetPort(port);
        bus->SetGreeting(greeting);
        bus->SetTimings({5000, handshakeTimeout, 50});
        bus->SetTrust(trust);
        // Calling an empty std::function throws, hence the check. The hook must run before
        // Install, since authorities added to the transport have to be there when the handshake
        // starts.
        if (prepare)
            prepare(*bus);
        return Install(wrapper, std::move(bus));
    }

    // The raw 32 bytes of the SHA-256 digest, as the store keeps them, not the readable form that
    // FormatFingerprint makes.
    QByteArray Fingerprint(const nettest::TCertificate &c) const
    {
        return c.certificate.digest(QCryptographicHash::Sha256);
    }

    // Runs on each transport before it is opened.
    std::function<void(TTcpBus &)> prepare;
    // Must stay above trust, whose initializer asks it for a path: members are built in the order
    // they are declared. Each test gets a new fixture, so nothing remembered by one test reaches
    // another.
    QTemporaryDir dir;
    std::shared_ptr<TServerTrust> trust = std::make_shared<TServerTrust>(dir.filePath(QStringLiteral("trust.ini")));
    sim::Installation installation;
};

TEST_F(NetworkLink, TlsServerGetsTheExactGreetingAndCarriesFramesBothWays)
{
    int connections = 0;
    sim::TcpWire wire(installation, 0, nettest::MakeTlsServer(Certificates().selfSignedA, &connections));
    ASSERT_TRUE(wire.IsListening());
    // Two accented letters make this 13 characters but 15 bytes in UTF-8, so a key sent in another
    // encoding or cut by character count would not match below.
    const QString key = QString::fromUtf8("clé-7 secrète");
    auto *bus = Connect<TBrindoNetworkBus>(wire.Port(), key);
    bus->SetServerName(QStringLiteral("Office"));
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(events, (QStringList{QStringLiteral("connected"), QStringLiteral("ready")}));
    EXPECT_TRUE(bus->IsEncrypted());
    EXPECT_TRUE(wrapper.Connected());
    EXPECT_EQ(wrapper.GetDescription(), QStringLiteral("Office - 127.0.0.1"));

    int callbacks = 0;
    wrapper.SendWithCallback(TypeRequest(0x10), [&](TCustomBus *sender, const TPacket &p) {
        EXPECT_EQ(sender, bus);
        EXPECT_EQ(p.GetAddress(), 0x10);
        ++callbacks;
    });
    // No event loop turn lies between the send and this check: the callback has to come from
    // inside the call.
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(sent.size(), 1u);
    ASSERT_TRUE(SpinUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].GetAddress(), 0x10);
    EXPECT_EQ(received[0].GetCommand(), 0xFF);
    EXPECT_EQ(received[0].GetData(1), 0x11);
    // High byte first: 0x12 x 256 + 0x34 = 0x1234.
    EXPECT_EQ(received[0].GetData(2) * 256 + received[0].GetData(3), 0x1234);

    // The key once, as UTF-8 without terminator, then the frame and nothing else.
    EXPECT_EQ(installation.RawReceived(), key.toUtf8() + ToByteArray(sim::Encode(sim::Frame(0xFB, 0x10, true, {}))));
    // The key and the frame travelled over the same connection as the handshake; there was no
    // second one.
    EXPECT_EQ(connections, 1);
    // A self-signed server is trusted on first use and remembered.
    EXPECT_EQ(trust->Fingerprint(QStringLiteral("127.0.0.1"), wire.Port()), Fingerprint(Certificates().selfSignedA));
    EXPECT_TRUE(errors.empty());
}

TEST_F(NetworkLink, PlainRelayIsReachedOnceTheTlsAttemptStaysUnanswered)
{
    sim::TcpWire wire(installation);
    QElapsedTimer clock;
    clock.start();
    auto *bus = Connect(wire.Port(), {}, 200);
    ASSERT_TRUE(WaitReady());
    // Below the 5000 ms default, so the move to plain has to follow the 200 ms bound given here.
    EXPECT_LT(clock.elapsed(), 4000);
    // Two TCP connections were made, but the listeners hear of one: the abandoned TLS attempt is
    // not announced.
    EXPECT_EQ(events, (QStringList{QStringLiteral("connected"), QStringLiteral("ready")}));
    EXPECT_FALSE(bus->IsEncrypted());
    EXPECT_EQ(wrapper.GetDescription(), QStringLiteral("127.0.0.1 (%1)").arg(wire.Port()));

    wrapper.Send(TypeRequest(0x10));
    ASSERT_TRUE(SpinUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].GetAddress(), 0x10);
    EXPECT_EQ(received[0].GetCommand(), 0xFF);
    EXPECT_EQ(received[0].GetData(5) * 256 + received[0].GetData(6), 0x1416);
    // The simulator also got the bytes of the TLS attempt on the first connection. They must not
    // decode into a frame, so the type request is the single entry.
    ASSERT_EQ(installation.Received().size(), 1u);
    EXPECT_EQ(installation.Received()[0].frame.raw, sim::Encode(sim::Frame(0xFB, 0x10, true, {})));
}

// Plain servers that show in three ways that they speak no TLS. The key
// goes out only on the plain connection that follows.
TEST_F(NetworkLink, GreetingWaitsUntilTheServerIsKnownToSpeakNoTls)
{
    struct Case
    {
        const char *name;
        std::function<void(TScriptedServer &, int)> onAccept;
        std::function<void(TScriptedServer &, int, const QByteArray &)> onData;
        // Short only for the silent server, where running out of time is the signal. The others
        // get 60 s, so that what moves the transport on is the banner or the close and not the
        // bound.
        int handshakeTimeout;
    };
    const Case cases[] = {
        {"silent", {}, {}, 200},
        {"banner", [](TScriptedServer &s, int c) { s.Write(c, "READY\r\n"); }, {}, 60000},
        {"closes on the handshake", {},
         [](TScriptedServer &s, int c, const QByteArray &) {
             // Connection 0 is the TLS attempt. Closing the plain one too would look like a
             // refused key.
             if (c == 0)
                 s.CloseConnection(c);
         },
         60000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        errors.clear();
        TScriptedServer server;
        server.OnAccept = c.onAccept;
        server.OnData = c.onData;
        auto *bus = Connect<TBrindoNetworkBus>(server.Port(), QStringLiteral("KEY-42"), c.handshakeTimeout);
        ASSERT_TRUE(WaitReady());
        EXPECT_FALSE(bus->IsEncrypted());
        ASSERT_EQ(server.Count(), 2);
        // The first connection must have carried the TLS hello and nothing of the key.
        EXPECT_FALSE(server.Received(0).contains("KEY-42"));
        EXPECT_FALSE(server.Received(0).isEmpty()) << "the TLS attempt came first";
        // Ready can be reported before the server has read the greeting, so the test waits for all
        // 6 bytes of it.
        ASSERT_TRUE(SpinUntil([&] { return server.Received(1).size() >= 6; }));
        EXPECT_EQ(server.Received(1), QByteArray("KEY-42"));
        // Closed while the server still exists, as it goes at the end of this pass. The
        // disconnection this records is cleared when the next pass starts.
        wrapper.CloseBus();
    }
}

// Servers known to speak TLS (a pinned certificate) or that answer this
// attempt in TLS, whose handshake then fails: the failure is error 6 on that
// one connection, and no byte of the key goes out in clear.
TEST_F(NetworkLink, ServerThatSpeaksTlsIsNeverRetriedInPlain)
{
    using TCut = nettest::TTlsCutRelay::TCut;
    struct Case
    {
        const char *name;
        bool pinned;
        TCut cut;
        bool tls12Server;
        // Part of the expected message, which tells the two reasons apart: a server remembered as
        // speaking TLS, or a handshake that failed after the server had answered in TLS.
        const char *detail;
    };
    // An unpinned server that closes on the hello is not listed: nothing marks it as speaking TLS,
    // and the test above expects it to be reached in plain.
    const Case cases[] = {
        {"pinned, hello then close", true, TCut::CloseAfterServerHello, false, "déjà parlé TLS"},
        {"pinned, hello then silence", true, TCut::SilentAfterServerHello, false, "déjà parlé TLS"},
        {"pinned, closed on our hello", true, TCut::CloseOnClientHello, false, "déjà parlé TLS"},
        {"unpinned, hello then close", false, TCut::CloseAfterServerHello, false, "a échoué"},
        {"unpinned, TLS 1.2 hello then close", false, TCut::CloseAfterServerHello, true, "a échoué"},
        {"unpinned, hello then silence", false, TCut::SilentAfterServerHello, false, "a échoué"},
    };
    const QString key = QStringLiteral("KEY-42");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        errors.clear();
        QSslServer *tls = nettest::MakeTlsServer(Certificates().selfSignedA);
        if (c.tls12Server) {
            // sslConfiguration returns a copy, so the change takes effect only once it is set
            // again.
            QSslConfiguration config = tls->sslConfiguration();
            config.setProtocol(QSsl::TlsV1_2);
            tls->setSslConfiguration(config);
        }
        sim::TcpWire wire(installation, 0, tls);
        nettest::TTlsCutRelay relay(wire.Port());
        relay.cut = c.cut;
        // Stored under the relay's port, because that is the one the transport dials and looks up.
        // An entry for the wire's port would not be found.
        if (c.pinned)
            trust->Remember(QStringLiteral("127.0.0.1"), relay.Port(), Fingerprint(Certificates().selfSignedA));
        auto *bus = Connect<TBrindoNetworkBus>(relay.Port(), key, 300);
        ASSERT_TRUE(SpinUntil([&] { return !errors.empty(); }));
        // Longer than the 300 ms handshake bound, so a retry started by that bound would still be
        // counted below.
        SpinUntil([] { return false; }, 400);
        EXPECT_EQ(errors, std::vector<int>{beUnexpected});
        EXPECT_TRUE(events.isEmpty()) << events.join(u',').toStdString();
        EXPECT_FALSE(bus->IsEncrypted());
        EXPECT_TRUE(bus->ErrorDetail().contains(QString::fromUtf8(c.detail))) << bus->ErrorDetail().toStdString();
        EXPECT_EQ(relay.Count(), 1);
        for (int i = 0; i < relay.Count(); ++i)
            EXPECT_FALSE(relay.Received(i).contains(key.toUtf8())) << "connection " << i;
        // Checked behind the relay too: nothing passed on to the installation may hold the key.
        EXPECT_FALSE(installation.RawReceived().contains(key.toUtf8()));
        if (c.cut != TCut::CloseOnClientHello) {
            // 0x16 is the TLS record type for handshake messages. One such record passed, which
            // shows that the cut came after the server's hello. The case that closes on the
            // client's hello has none.
            EXPECT_EQ(relay.RecordTypesPassed(0), QByteArray("\x16")) << "the server's hello reached us";
        }
        wrapper.CloseBus();
    }
}

// A server reached once over TLS through an authority (nothing pinned) is
// not reached in plain later either, until what is known of it is dropped.
TEST_F(NetworkLink, ServerThatOnceCompletedTlsIsNeverRetriedInPlain)
{
    // Stays set for each Connect in this test, so the later attempts know the authority as well.
    prepare = [](TTcpBus &bus) { bus.AddCaCertificates({Certificates().authority}); };
    sim::TcpWire wire(installation, 0, nettest::MakeTlsServer(Certificates().signedByAuthority));
    nettest::TTlsCutRelay relay(wire.Port());
    auto *bus = Connect(relay.Port(), {}, 300);
    ASSERT_TRUE(WaitReady());
    EXPECT_TRUE(bus->IsEncrypted());
    wrapper.CloseBus();
    // The authority vouches for the server, so no fingerprint is stored. What blocks the plain
    // retry further down is the separate note that TLS was once spoken here.
    EXPECT_TRUE(trust->Fingerprint(QStringLiteral("127.0.0.1"), relay.Port()).isEmpty());

    events.clear();
    // Changed between connections: the session above went through whole, and from here on the
    // relay closes as soon as it sees a TLS hello.
    relay.cut = nettest::TTlsCutRelay::TCut::CloseOnClientHello;
    bus = Connect(relay.Port(), {}, 300);
    ASSERT_TRUE(SpinUntil([&] { return !errors.empty(); }));
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(errors, std::vector<int>{beUnexpected});
    EXPECT_TRUE(bus->ErrorDetail().contains(QStringLiteral("déjà parlé TLS"))) << bus->ErrorDetail().toStdString();
    // The relay counts over the whole test: the good session, then one failed attempt without a
    // retry.
    EXPECT_EQ(relay.Count(), 2);
    wrapper.CloseBus();

    // Forgotten, the server counts as one that never spoke TLS.
    errors.clear();
    events.clear();
    trust->Forget(QStringLiteral("127.0.0.1"), relay.Port());
    bus = Connect(relay.Port(), {}, 300);
    ASSERT_TRUE(WaitReady());
    EXPECT_FALSE(bus->IsEncrypted());
    // Two more than before: the TLS attempt that was closed, then the plain connection.
    EXPECT_EQ(relay.Count(), 4);
}

TEST_F(NetworkLink, ServerDroppingUsRightAfterTheGreetingRefusedTheKey)
{
    TScriptedServer server;
    // Closes on any data, on either connection. On the first that ends the TLS hello and leads to
    // plain; on the second it follows the greeting, which is what turns a lost connection into a
    // refused key.
    server.OnData = [](TScriptedServer &s, int c, const QByteArray &) { s.CloseConnection(c); };
    auto *bus = Connect<TBrindoNetworkBus>(server.Port(), QStringLiteral("WRONG"), 200);
    ASSERT_TRUE(SpinUntil([&] { return !errors.empty(); }));
    SpinUntil([] { return false; }, 100);
    EXPECT_EQ(errors, std::vector<int>{beAuthenticationFailed});
    // The plain connection was up for a moment, yet it must not be announced as connected when the
    // key is turned down.
    EXPECT_TRUE(events.isEmpty()) << events.join(u',').toStdString();
    EXPECT_FALSE(wrapper.Connected());
    EXPECT_TRUE(bus->ShouldStopImmediately());
    // The TLS attempt and one plain try. A refused key is not offered again.
    ASSERT_EQ(server.Count(), 2);
    EXPECT_EQ(server.Received(1), QByteArray("WRONG"));
}

TEST_F(NetworkLink, ClosedPortFailsOnceWithTheConnectError)
{
    Connect(nettest::ClosedPort());
    ASSERT_TRUE(SpinUntil([&] { return !errors.empty(); }));
    SpinUntil([] { return false; }, 100);
    EXPECT_EQ(errors, std::vector<int>{beConnectFailed});
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(wrapper.Connected());
    wrapper.CloseBus();
    // Closing reports a disconnection even though no connection was ever announced.
    EXPECT_EQ(events, QStringList{QStringLiteral("disconnected")});
}

TEST_F(NetworkLink, ChangedCertificateIsRefusedAndNeverRetriedInPlain)
{
    int connections = 0;
    sim::TcpWire wire(installation, 0, nettest::MakeTlsServer(Certificates().selfSignedB, &connections));
    // The store expects certificate A while the server shows B.
    trust->Remember(QStringLiteral("127.0.0.1"), wire.Port(), Fingerprint(Certificates().selfSignedA));
    // The refusal comes from the certificate the server shows, not from a
    // bound: a handshake that merely ran out of time on a busy machine would
    // count as a server without TLS and be retried in plain.
    auto *bus = Connect<TBrindoNetworkBus>(wire.Port(), QStringLiteral("KEY"), 60000);
    ASSERT_TRUE(SpinUntil([&] { return !errors.empty(); }, 60000));
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(errors, std::vector<int>{beUnexpected});
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(bus->ErrorDetail().contains(QString::fromUtf8("a changé"))) << bus->ErrorDetail().toStdString();
    // The message quotes the fingerprint that was shown, so it can be compared with the server's
    // own.
    EXPECT_TRUE(bus->ErrorDetail().contains(TServerTrust::FormatFingerprint(Fingerprint(Certificates().selfSignedB))));
    EXPECT_EQ(connections, 1);
    EXPECT_TRUE(installation.RawReceived().isEmpty()) << "the key must not leave";
    // The refusal leaves the stored fingerprint as it was; otherwise the next attempt would accept
    // B.
    EXPECT_EQ(trust->Fingerprint(QStringLiteral("127.0.0.1"), wire.Port()), Fingerprint(Certificates().selfSignedA));
}

TEST_F(NetworkLink, CertificateOfAKnownAuthorityNeedsNoPinningAndAnExpiredOneIsRefused)
{
    prepare = [](TTcpBus &bus) { bus.AddCaCertificates({Certificates().authority}); };
    {
        sim::TcpWire wire(installation, 0, nettest::MakeTlsServer(Certificates().signedByAuthority));
        auto *bus = Connect(wire.Port());
        ASSERT_TRUE(WaitReady());
        EXPECT_TRUE(bus->IsEncrypted());
        // A certificate signed by a known authority is accepted without being pinned, unlike a
        // self-signed one.
        EXPECT_TRUE(trust->Fingerprint(QStringLiteral("127.0.0.1"), wire.Port()).isEmpty());
        wrapper.CloseBus();
    }
    errors.clear();
    int connections = 0;
    sim::TcpWire wire(installation, 0, nettest::MakeTlsServer(Certificates().expiredSigned, &connections));
    auto *bus = Connect(wire.Port(), {}, 200);
    ASSERT_TRUE(SpinUntil([&] { return !errors.empty(); }));
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(errors, std::vector<int>{beUnexpected});
    EXPECT_FALSE(bus->ErrorDetail().isEmpty());
    // The expired certificate ends the matter: no plain retry, and nothing pinned on first use
    // either.
    EXPECT_EQ(connections, 1);
    EXPECT_TRUE(trust->Fingerprint(QStringLiteral("127.0.0.1"), wire.Port()).isEmpty());
}

TEST_F(NetworkLink, ServerEndingASessionGivesOneDisconnectionAndNoRetry)
{
    for (bool tls : {true, false}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        events.clear();
        int connections = 0;
        // No server given makes the relay plain. It lives for one pass, so each pass has a relay
        // and a connection count of its own.
        sim::TcpWire wire(installation, 0,
                          tls ? nettest::MakeTlsServer(Certificates().selfSignedA, &connections) : nullptr);
        Connect(wire.Port(), {}, 200);
        ASSERT_TRUE(WaitReady());
        // The transport can be ready before the relay has accepted it, and CloseClients would then
        // have no one to close.
        ASSERT_TRUE(SpinUntil([&] { return wire.ClientCount() == 1; }));
        wire.CloseClients();
        ASSERT_TRUE(SpinUntil([&] { return events.contains(QStringLiteral("disconnected")); }));
        // Gives an unwanted reconnection time to show, either as more events or as a client of the
        // relay.
        SpinUntil([] { return false; }, 300);
        EXPECT_EQ(events, (QStringList{QStringLiteral("connected"), QStringLiteral("ready"),
                                       QStringLiteral("disconnected")}));
        EXPECT_TRUE(errors.empty());
        EXPECT_FALSE(wrapper.Connected());
        if (tls) {
            EXPECT_EQ(connections, 1) << "a TLS session that was up is never retried in plain";
        }
        EXPECT_EQ(wire.ClientCount(), 0);
        wrapper.CloseBus();
    }
}

TEST_F(NetworkLink, FrameWrittenWhileNotConnectedIsNotReportedAsSent)
{
    TScriptedServer server; // silent: the TLS attempt waits for its bound
    auto *bus = Connect(server.Port(), {}, 60000);
    // The server has accepted the TCP connection, but the handshake is still open, so for the
    // program the link is not connected yet. The 60 s bound keeps it that way during the checks.
    ASSERT_TRUE(SpinUntil([&] { return server.Count() == 1; }));
    int callbacks = 0;
    const TPacketEvent callback = [&](TCustomBus *, const TPacket &) { ++callbacks; };
    // Three ways of writing a frame, and none may claim success. A callback or an entry in sent
    // would mean that a lost frame was taken for a sent one.
    bus->Send(TypeRequest(0x10), callback);
    bus->QueuePacket(TypeRequest(0x10), 0, 0, callback);
    TPacket packet = TypeRequest(0x10);
    bus->WritePacket(packet);
    SpinUntil([] { return false; }, 50);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(events.isEmpty());

    // And after the server closed the connection.
    wrapper.CloseBus();
    sim::TcpWire wire(installation);
    bus = Connect(wire.Port(), {}, 200);
    ASSERT_TRUE(WaitReady());
    ASSERT_TRUE(SpinUntil([&] { return wire.ClientCount() == 1; }));
    wire.CloseClients();
    // The send must wait until the transport has noticed the close; before that it would still
    // count itself connected.
    ASSERT_TRUE(SpinUntil([&] { return !bus->GetConnected(); }));
    bus->Send(TypeRequest(0x10), callback);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(NetworkLink, FrameMeetingAResetConnectionIsNotReportedAsSent)
{
    TScriptedServer server; // plain: the TLS attempt ends at its bound
    Connect(server.Port(), {}, 200);
    ASSERT_TRUE(WaitReady());
    // Index 1 is the plain connection, after the TLS attempt at 0. Its socket is needed to set the
    // reset up.
    ASSERT_TRUE(SpinUntil([&] { return server.Count() == 2 && server.Connections()[1].socket; }));
    // The server resets the connection; the program learns of it only when
    // it writes, with no turn of the event loop in between.
    QTcpSocket *peer = server.Connections()[1].socket;
    // Lingering on with a time of 0 makes the close send a reset instead of an orderly end.
    const linger reset{1, 0};
    ASSERT_EQ(setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    peer->abort();
    // A plain sleep, not SpinUntil: the reset gets time to arrive while Qt has no chance to report
    // it, so the write is the first to meet it.
    QThread::msleep(20);
    int callbacks = 0;
    wrapper.SendWithCallback(TypeRequest(0x10), [&](TCustomBus *, const TPacket &) { ++callbacks; });
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(wrapper.Connected());
    // The failed write itself brings the disconnection, still inside the call.
    EXPECT_EQ(events, (QStringList{QStringLiteral("connected"), QStringLiteral("ready"),
                                   QStringLiteral("disconnected")}));
}

TEST_F(NetworkLink, LargeBurstIsParsedInPiecesAndSplitFramesAreJoined)
{
    sim::TcpWire wire(installation);
    Connect(wire.Port(), {}, 200);
    ASSERT_TRUE(WaitReady());
    ASSERT_TRUE(SpinUntil([&] { return wire.ClientCount() == 1; }));
    sim::Bytes burst;
    for (int i = 0; i < 1000; ++i) {
        // The cast wraps the address at 256, so frame 300 gets 44. The check below wraps the same
        // way, which still shows the order of the frames.
        const sim::Bytes frame = sim::Encode(sim::Frame(0xFB, static_cast<std::uint8_t>(i), false, {0xED, 1, 2, 3}));
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    // 1000 frames of 10 bytes make 10000, more than twice 4096. As 4096 is not a multiple of 10, a
    // cut at that size falls inside a frame.
    ASSERT_GT(burst.size(), 4096u * 2);
    installation.EmitRaw(burst);
    ASSERT_TRUE(SpinUntil([&] { return received.size() >= 1000; }));
    // The wait ends at 1000 or more, so this also rules out frames reported twice.
    EXPECT_EQ(received.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(received[i].GetAddress(), static_cast<std::uint8_t>(i));
    EXPECT_TRUE(wrapper.Connected());
    EXPECT_TRUE(errors.empty());

    received.clear();
    const sim::Bytes frame = sim::Encode(sim::Frame(0xFB, 0x22, false, {0xFE, 0x00, 0x10, 0xAA}));
    // The first five bytes are the four of the header and one of data. The pause that follows
    // keeps the halves from arriving together and shows that half a frame is not reported.
    installation.EmitRaw(sim::Bytes(frame.begin(), frame.begin() + 5));
    SpinUntil([] { return false; }, 30);
    EXPECT_TRUE(received.empty());
    installation.EmitRaw(sim::Bytes(frame.begin() + 5, frame.end()));
    ASSERT_TRUE(SpinUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].GetAddress(), 0x22);
    EXPECT_EQ(received[0].GetData(3), 0xAA);
}

TEST_F(NetworkLink, ClosingTellsTheListenersOnceAndEndsTheConnection)
{
    sim::TcpWire wire(installation, 0, nettest::MakeTlsServer(Certificates().selfSignedA));
    Connect(wire.Port());
    ASSERT_TRUE(WaitReady());
    ASSERT_TRUE(SpinUntil([&] { return wire.ClientCount() == 1; }));
    wrapper.CloseBus();
    EXPECT_EQ(events, (QStringList{QStringLiteral("connected"), QStringLiteral("ready"),
                                   QStringLiteral("disconnected")}));
    // The listeners were told inside CloseBus, but the relay learns of the close through the
    // network, so this has to wait.
    EXPECT_TRUE(SpinUntil([&] { return wire.ClientCount() == 0; }));
    EXPECT_TRUE(errors.empty());

    // There is no queue to clear: clearing it ends the connection as well.
    events.clear();
    TTcpBus *bus = Connect(wire.Port());
    ASSERT_TRUE(WaitReady());
    ASSERT_TRUE(SpinUntil([&] { return wire.ClientCount() == 1; }));
    bus->ClearQueue();
    EXPECT_FALSE(wrapper.Connected());
    EXPECT_EQ(events, (QStringList{QStringLiteral("connected"), QStringLiteral("ready"),
                                   QStringLiteral("disconnected")}));
    EXPECT_TRUE(SpinUntil([&] { return wire.ClientCount() == 0; }));
}

TEST_F(NetworkLink, ListenerMayFreeTheTransportFromItsEvents)
{
    sim::TcpWire wire(installation);
    // Replaces the recording handler with one that closes the bus, so the transport is freed while
    // it is still reporting a packet. It must not touch its own members once the handler returns.
    link.OnPacketReceived = [this](TCustomBus *, const TPacket &p) {
        received.push_back(p);
        wrapper.CloseBus();
    };
    Connect(wire.Port(), {}, 200);
    ASSERT_TRUE(WaitReady());
    ASSERT_TRUE(SpinUntil([&] { return wire.ClientCount() == 1; }));
    // Two frames in a row, so that the second may already be waiting when the first one frees the
    // transport. It must not be reported.
    installation.Emit(sim::Frame(0xFB, 1, false, {0xED}));
    installation.Emit(sim::Frame(0xFB, 2, false, {0xED}));
    ASSERT_TRUE(SpinUntil([&] { return !wrapper.BusAssigned(); }));
    SpinUntil([] { return false; }, 50);
    EXPECT_EQ(received.size(), 1u);

    // The same from the error event, reached here by a connection that is refused.
    link.OnError = [this](TCustomBus *, std::uint8_t code) {
        errors.push_back(code);
        wrapper.CloseBus();
    };
    Connect(nettest::ClosedPort());
    ASSERT_TRUE(SpinUntil([&] { return !wrapper.BusAssigned(); }));
    SpinUntil([] { return false; }, 50);
    EXPECT_EQ(errors, std::vector<int>{beConnectFailed});
}

TEST(ServerTrust, ServerWithACertificateOrACompletedSessionSpokeTls)
{
    QTemporaryDir dir;
    TServerTrust trust(dir.filePath(QStringLiteral("t.ini")));
    trust.Remember(QStringLiteral("pinned"), 8445, QByteArray::fromHex("00ff10"));
    trust.RememberTls(QStringLiteral("Vouched"), 8445);
    // A second store on the same file: what it finds must have been written out and not just held
    // in memory by the first.
    TServerTrust again(dir.filePath(QStringLiteral("t.ini")));
    EXPECT_TRUE(again.SpokeTls(QStringLiteral("pinned"), 8445));
    // Stored as "Vouched" and found as "vouched": case does not count in host names, while the
    // port does.
    EXPECT_TRUE(again.SpokeTls(QStringLiteral("vouched"), 8445));
    EXPECT_FALSE(again.SpokeTls(QStringLiteral("vouched"), 8446));
    EXPECT_TRUE(again.Fingerprint(QStringLiteral("vouched"), 8445).isEmpty());
    for (const char *host : {"pinned", "vouched"}) {
        again.Forget(QLatin1String(host), 8445);
        // Asked of the first store after the second one forgot the host, so neither may keep
        // answering from an old copy of the file.
        EXPECT_FALSE(trust.SpokeTls(QLatin1String(host), 8445)) << host;
    }
}

TEST(ServerTrust, KeepsOneFingerprintPerHostAndPort)
{
    QTemporaryDir dir;
    TServerTrust trust(dir.filePath(QStringLiteral("t.ini")));
    const QByteArray a = QByteArray::fromHex("00ff10");
    const QByteArray b = QByteArray::fromHex("abcdef");
    trust.Remember(QStringLiteral("Server.local"), 8445, a);
    // The same host in another case with another port. It must make a second entry and leave the
    // one for 8445 alone.
    trust.Remember(QStringLiteral("server.local"), 8446, b);
    TServerTrust again(dir.filePath(QStringLiteral("t.ini")));
    EXPECT_EQ(again.Fingerprint(QStringLiteral("server.local"), 8445), a);
    EXPECT_EQ(again.Fingerprint(QStringLiteral("SERVER.local"), 8446), b);
    EXPECT_TRUE(again.Fingerprint(QStringLiteral("other"), 8445).isEmpty());
    again.Forget(QStringLiteral("server.local"), 8445);
    EXPECT_TRUE(trust.Fingerprint(QStringLiteral("server.local"), 8445).isEmpty());
    // Each byte as two capital hex digits with colons between, keeping leading zeros: 00 ff 10
    // gives 00:FF:10.
    EXPECT_EQ(TServerTrust::FormatFingerprint(a), QStringLiteral("00:FF:10"));
}

} // namespace

} // namespace
} // namespace tcp_bus_test
