#pragma once

#include "bus/CustomBus.h"
#include "bus/ServerTrust.h"

#include <QList>
#include <QSsl>
#include <QSslCertificate>
#include <QSslError>
#include <QTimer>
#include <memory>

class QSslSocket;

// Intervals of a TCP connection attempt, in milliseconds.
struct TTcpTimings
{
    int connectTimeout = 5000;   // for the TCP connection to come up
    int handshakeTimeout = 3000; // for the TLS handshake once TCP is up
    int greetingGrace = 100;     // a server that drops us within this after the greeting refused it
};

// Raw bus frames over one TCP connection, both ways. TLS is tried first.
// When the handshake fails (the server stays silent through it, closes on
// it, or answers with bytes that are no TLS), one plain TCP attempt follows,
// unless the server is known to speak TLS: then the failure is bus error 6
// with a detail text, and there is no plain retry. A server speaks TLS when
// - it has a remembered certificate or once completed a TLS session
//   (TServerTrust), so that nobody on the path can strip TLS from it later;
// - or it answered this attempt in TLS: an alert, a certificate, or a hello
//   that the TLS library took (a chosen cipher or protocol version).
// A certificate that fails the check and any failure once a TLS session was
// up end the attempt with an error as well.
//
// The server's certificate is accepted when an authority of the system (or
// one added with AddCaCertificates) vouches for it, or else by trust on first
// use (TServerTrust): the fingerprint of the first certificate seen at a host
// and port is remembered, and a different one later is refused.
//
// The optional greeting goes out once, only after that decision. The socket
// is asynchronous: everything happens on the owner's (main) thread through
// the event loop, without blocking it.
class TTcpBus : public TCustomBus
{
    Q_OBJECT

public:
    static constexpr int DefaultPort = 8445;

    explicit TTcpBus(TConnectionMethod method, QObject *parent = nullptr);
    ~TTcpBus() override;

    QString Host() const { return m_host; }
    void SetHost(const QString &host) { m_host = host; }
    int Port() const { return m_port; }
    void SetPort(int port) { m_port = port; }
    // Sent once as UTF-8 text, without terminator; empty sends nothing.
    QString Greeting() const { return m_greeting; }
    void SetGreeting(const QString &greeting) { m_greeting = greeting; }

    void SetTimings(const TTcpTimings &timings) { m_timings = timings; }
    const TTcpTimings &Timings() const { return m_timings; }
    // Where fingerprints of servers trusted on first use are kept.
    void SetTrust(std::shared_ptr<TServerTrust> trust);
    // Authorities trusted besides the system's (a private CA of the installer).
    void AddCaCertificates(const QList<QSslCertificate> &certificates);

    void Open() override;
    void Close() override;
    bool GetConnected() const override { return m_connected; }

    // Writes the frame at once (both delays are ignored), then fires the sent
    // event and the callback. While not connected nothing is written and
    // nothing is reported.
    void QueuePacket(const TPacket &packet, int delayBefore, int delayAfter,
                     const TPacketEvent &callback) override;
    void WritePacket(TPacket &packet) override;
    // There is no queue: ends the connection (as Close), and tells the
    // listeners when it was up.
    void ClearQueue() override;

    QString GetDescription() const override;

    void DoConnected() override;

    // The session in use is TLS (meaningful while connected).
    bool IsEncrypted() const { return m_encrypted; }
    QString GetEndpoint() const override;

private:
    enum class TStage { Idle, TlsConnecting, TlsHandshake, PlainConnecting, Greeting, Up, Stopped };

    void StartAttempt(bool tls);
    void DropSocket();
    bool AnsweredInTls() const;
    void HandshakeFailed(const QString &cause);
    void FallBackToPlain();
    void Fail(std::uint8_t code, const QString &detail = {});
    void SessionChosen();
    void GoUp();
    void ReadAvailable();

    void SocketConnected();
    void SocketEncrypted();
    void SocketSslErrors(const QList<QSslError> &errors);
    void SocketError();
    void SocketGone();
    void TimerExpired();

    QString m_host;
    int m_port = DefaultPort;
    QString m_greeting;
    TTcpTimings m_timings;
    std::shared_ptr<TServerTrust> m_trust;
    QList<QSslCertificate> m_extraAuthorities;

    QSslSocket *m_socket = nullptr; // released with deleteLater: it may be inside one of its own signals
    QTimer m_timer;
    TStage m_stage = TStage::Idle;
    bool m_connected = false;
    bool m_encrypted = false;
    bool m_sawTls = false;      // the server answered in TLS (an alert, a certificate)
    bool m_certRefused = false; // the certificate failed the check
    bool m_helloSent = false;   // our TLS hello went out on this attempt
    QSsl::SslProtocol m_helloProtocol = QSsl::UnknownProtocol; // the session's protocol then
};

// Any server that relays raw frames both ways; no greeting.
class TGenericNetworkBus : public TTcpBus
{
    Q_OBJECT

public:
    explicit TGenericNetworkBus(QObject *parent = nullptr);
};

// The maker's network bus server: sends the user's authorization key as the
// greeting and carries the server's name for display.
class TBrindoNetworkBus : public TTcpBus
{
    Q_OBJECT

public:
    explicit TBrindoNetworkBus(QObject *parent = nullptr);

    QString ServerName() const { return m_serverName; }
    void SetServerName(const QString &name) { m_serverName = name; }

    QString GetDescription() const override;

private:
    QString m_serverName;
};
