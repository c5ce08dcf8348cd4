/*
 * Connects to a network bus server, trying TLS first and plain TCP after it if nothing suggests
 * that the server speaks TLS. m_stage runs from connecting through the handshake (TLS attempts)
 * and an optional greeting to Up, and the socket and timer handlers act according to it. Frames
 * pass only in Up: QueuePacket writes them at once, and ReadAvailable feeds received bytes to the
 * base class. Fatal failures end in Fail, which drops the socket before telling listeners.
 * Listeners may close or free the transport, so code that goes on after notifying them checks a
 * QPointer and the stage again.
 */
#include "bus/TcpBus.h"

#include "bus/Diagnostics.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <array>

namespace {

// Faults that only say that no known authority vouches for the certificate
// (or that it names another host). Trust on first use covers these; any
// other fault (expired, not yet valid, bad signature, revoked, ...) refuses
// the certificate outright.
bool LeftToTrustOnFirstUse(QSslError::SslError error)
{
    switch (error) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::HostNameMismatch:
        return true;
    default:
        return false;
    }
}

constexpr int ReadChunk = 4096;

QString Tr(const char *text)
{
    return QCoreApplication::translate("TTcpBus", text);
}

} // namespace

TTcpBus::TTcpBus(TConnectionMethod method, QObject *parent)
    : TCustomBus(method, parent), m_trust(std::make_shared<TServerTrust>())
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { ReportExceptions([this] { TimerExpired(); }); });
}

TTcpBus::~TTcpBus()
{
    DisconnectQuietly();
    DropSocket();
}

// A null argument is ignored, so m_trust is never null and the handlers can use it unchecked.
void TTcpBus::SetTrust(std::shared_ptr<TServerTrust> trust)
{
    if (trust)
        m_trust = std::move(trust);
}

void TTcpBus::AddCaCertificates(const QList<QSslCertificate> &certificates)
{
    m_extraAuthorities += certificates;
}

// Does nothing while an attempt runs or the link is up; after a failure or a closure by the server
// it starts afresh, with TLS.
void TTcpBus::Open()
{
    if (m_stage != TStage::Idle && m_stage != TStage::Stopped)
        return;
    SetErrorDetail({});
    StartAttempt(true);
}

void TTcpBus::StartAttempt(bool tls)
{
    DropSocket();
    // These flags describe one attempt, so they are cleared along with the old socket; otherwise a
    // plain retry would carry over what the TLS attempt saw.
    m_encrypted = false;
    m_sawTls = false;
    m_certRefused = false;
    m_helloSent = false;
    m_helloProtocol = QSsl::UnknownProtocol;

    m_socket = new QSslSocket();
    QSslSocket *socket = m_socket;
    // Every handler is a boundary of the event loop: nothing may escape it.
    connect(socket, &QSslSocket::connected, this, [this] { ReportExceptions([this] { SocketConnected(); }); });
    connect(socket, &QSslSocket::encrypted, this, [this] { ReportExceptions([this] { SocketEncrypted(); }); });
    connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        ReportExceptions([&] { SocketSslErrors(errors); });
    });
    // An alert is itself a TLS message, so a server that sends one speaks TLS: this bars the plain
    // retry.
    connect(socket, &QSslSocket::alertReceived, this, [this] { m_sawTls = true; });
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, socket] {
        // Our hello is out and nothing of the server's was read yet: what
        // the session says now is only what we offered.
        if (!m_helloSent) {
            m_helloSent = true;
            m_helloProtocol = socket->sessionProtocol();
        }
    });
    connect(socket, &QSslSocket::errorOccurred, this, [this] { ReportExceptions([this] { SocketError(); }); });
    connect(socket, &QSslSocket::disconnected, this, [this] { ReportExceptions([this] { SocketGone(); }); });
    connect(socket, &QSslSocket::readyRead, this, [this] { ReportExceptions([this] { ReadAvailable(); }); });

    if (tls && !QSslSocket::supportsSsl()) {
        // Without a TLS library nothing can be learnt about the server.
        Fail(beUnexpected, Tr("TLS n'est pas disponible sur ce poste."));
        return;
    }
    m_timer.start(m_timings.connectTimeout);
    if (tls) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setProtocol(QSsl::TlsV1_2OrLater);
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!m_extraAuthorities.isEmpty())
            config.addCaCertificates(m_extraAuthorities);
        socket->setSslConfiguration(config);
        // The stage is set before connecting, because the handlers read it to interpret a signal,
        // even one raised during the call.
        m_stage = TStage::TlsConnecting;
        socket->connectToHostEncrypted(m_host, static_cast<quint16>(m_port));
    } else {
        m_stage = TStage::PlainConnecting;
        socket->connectToHost(m_host, static_cast<quint16>(m_port));
    }
}

void TTcpBus::DropSocket()
{
    if (!m_socket)
        return;
    QSslSocket *socket = m_socket;
    // The member is cleared and the signals are disconnected first, so that nothing the old socket
    // still emits can reach a new attempt. The abort and the deletion are then queued, in that
    // order.
    m_socket = nullptr;
    disconnect(socket, nullptr, this, nullptr);
    // Neither aborted nor deleted here: this may run inside one of the
    // socket's own signals.
    QMetaObject::invokeMethod(socket, &QAbstractSocket::abort, Qt::QueuedConnection);
    socket->deleteLater();
}

void TTcpBus::Close()
{
    m_timer.stop();
    DropSocket();
    m_stage = TStage::Idle;
    m_connected = false;
    m_encrypted = false;
}

void TTcpBus::ClearQueue()
{
    // Frames are not queued in this transport: clearing closes the connection instead. The flag is
    // read first because Close resets it, and a disconnection is announced only if the link had
    // been up.
    const bool wasConnected = m_connected;
    Close();
    if (wasConnected)
        DoDisconnected();
}

void TTcpBus::DoConnected()
{
    // Set before the base class runs, so that a frame sent in response to the connection is
    // accepted: QueuePacket drops frames while the flag is down.
    m_connected = true;
    TCustomBus::DoConnected();
}

// The two delays are ignored, as frames are written at once. A frame offered before the link is up
// is dropped without a callback.
void TTcpBus::QueuePacket(const TPacket &packet, int, int, const TPacketEvent &callback)
{
    if (!m_connected || m_stage != TStage::Up || !m_socket || ShouldStopImmediately())
        return;
    TPacket sent(packet);
    TPacket::TFrame frame;
    sent.BuildFrame(frame);
    const qint64 length = sent.GetFrameLength();
    if (m_socket->write(reinterpret_cast<const char *>(frame.data()), length) != length) {
        Fail(beUnexpected, m_socket->errorString());
        return;
    }
    // A connection that failed under the write reports it from inside
    // flush(), and its listeners may free this transport: what did not go
    // out is not reported as sent.
    QPointer<TTcpBus> alive(this);
    m_socket->flush();
    if (!alive || m_stage != TStage::Up)
        return;
    DoPacketSent(sent);
    if (alive && callback)
        callback(this, sent);
}

void TTcpBus::WritePacket(TPacket &packet)
{
    TPacket::TFrame frame;
    packet.BuildFrame(frame);
    Send(packet);
}

QString TTcpBus::GetEndpoint() const
{
    return QStringLiteral("%1:%2").arg(m_host).arg(m_port);
}

QString TTcpBus::GetDescription() const
{
    return QCoreApplication::translate("TBusWrapper", "%1 (%2)").arg(m_host).arg(m_port);
}

void TTcpBus::SocketConnected()
{
    if (m_stage == TStage::TlsConnecting) {
        m_stage = TStage::TlsHandshake;
        m_timer.start(m_timings.handshakeTimeout);
    } else if (m_stage == TStage::PlainConnecting) {
        SessionChosen();
    }
}

void TTcpBus::SocketEncrypted()
{
    if (m_stage != TStage::TlsHandshake)
        return;
    m_encrypted = true;
    // Recorded before the greeting, so even a server that then refuses the key is not reached in
    // plain TCP later.
    m_trust->RememberTls(m_host, m_port);
    SessionChosen();
}

// Returning without ignoreSslErrors lets the handshake fail; HandshakeFailed then sees
// m_certRefused and keeps the detail set here.
void TTcpBus::SocketSslErrors(const QList<QSslError> &errors)
{
    if (m_stage != TStage::TlsHandshake || !m_socket)
        return;
    m_sawTls = true;
    const QString server = QStringLiteral("%1:%2").arg(m_host).arg(m_port);
    // One fault outside the trust-on-first-use list refuses the certificate, even beside others
    // that are on it: self-signed and expired together is refused.
    for (const QSslError &error : errors) {
        if (!LeftToTrustOnFirstUse(error.error())) {
            m_certRefused = true;
            SetErrorDetail(Tr("Le certificat du serveur %1 n'est pas valable : %2").arg(server, error.errorString()));
            return;
        }
    }
    const QSslCertificate certificate = m_socket->peerCertificate();
    if (certificate.isNull()) {
        m_certRefused = true;
        SetErrorDetail(Tr("Le serveur %1 n'a présenté aucun certificat.").arg(server));
        return;
    }
    const QByteArray fingerprint = certificate.digest(QCryptographicHash::Sha256);
    const QByteArray known = m_trust->Fingerprint(m_host, m_port);
    if (known.isEmpty()) {
        m_trust->Remember(m_host, m_port, fingerprint);
        qCDebug(lcDebugOutput).noquote() << "Trusting the certificate of" << server << "on first use:"
                                         << TServerTrust::FormatFingerprint(fingerprint);
    } else if (known != fingerprint) {
        m_certRefused = true;
        SetErrorDetail(Tr("Le certificat du serveur %1 a changé depuis la dernière connexion "
                           "(empreinte %2 au lieu de %3). La connexion est refusée.")
                            .arg(server, TServerTrust::FormatFingerprint(fingerprint),
                                 TServerTrust::FormatFingerprint(known)));
        return;
    }
    m_socket->ignoreSslErrors(errors);
}

void TTcpBus::SocketError()
{
    if (!m_socket)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    const QString text = m_socket->errorString();
    // Whichever of the error and disconnected signals comes first settles the outcome: the socket
    // is dropped at that point, so the second one is no longer handled.
    switch (m_stage) {
    case TStage::TlsConnecting:
    case TStage::PlainConnecting:
        // Nothing answered, so nothing was learnt about TLS: no plain retry.
        Fail(error == QAbstractSocket::ConnectionRefusedError ? beConnectFailed : beUnexpected, text);
        break;
    case TStage::TlsHandshake:
        HandshakeFailed(text);
        break;
    case TStage::Greeting:
        // Dropped right after the greeting: the server refused the key.
        Fail(beAuthenticationFailed);
        break;
    case TStage::Up:
        if (error == QAbstractSocket::RemoteHostClosedError)
            SocketGone();
        else
            Fail(beUnexpected, text);
        break;
    case TStage::Idle:
    case TStage::Stopped:
        break;
    }
}

// SocketError passes a remote close in Up to this method, and closures during an attempt go from
// here to SocketError. The stages differ, so the two cannot call each other endlessly.
void TTcpBus::SocketGone()
{
    switch (m_stage) {
    case TStage::Up: {
        // The server closed the connection: no error, only the disconnection.
        // Bytes that came with the close are still delivered.
        QPointer<TTcpBus> alive(this);
        ReadAvailable();
        if (!alive || m_stage != TStage::Up)
            return;
        m_timer.stop();
        // No bus error, but the user is told why the link went.
        SetErrorDetail(m_socket && m_socket->error() != QAbstractSocket::UnknownSocketError
                           ? m_socket->errorString()
                           : Tr("Le serveur a fermé la connexion."));
        DropSocket();
        m_stage = TStage::Stopped;
        m_connected = false;
        m_encrypted = false;
        DoDisconnected();
        break;
    }
    case TStage::Idle:
    case TStage::Stopped:
        break;
    default:
        // Closing during the attempt is a failure of the attempt.
        SocketError();
        break;
    }
}

// Silence means something different in each stage: failure while connecting, a failed handshake
// that may still lead to plain TCP, and acceptance during the greeting, since a refusal shows as a
// closed connection.
void TTcpBus::TimerExpired()
{
    switch (m_stage) {
    case TStage::TlsConnecting:
    case TStage::PlainConnecting:
        Fail(beUnexpected, Tr("Le serveur %1:%2 ne répond pas.").arg(m_host).arg(m_port));
        break;
    case TStage::TlsHandshake:
        HandshakeFailed(Tr("le serveur ne répond plus"));
        break;
    case TStage::Greeting:
        GoUp();
        break;
    default:
        break;
    }
}

// Looks for any trace of a TLS answer: an alert or certificate fault, a certificate, a chosen
// cipher, or a changed version. If TLS 1.3 was recorded with our hello and the session now says
// TLS 1.2, the server chose that version.
bool TTcpBus::AnsweredInTls() const
{
    if (m_sawTls)
        return true;
    if (!m_socket)
        return false;
    if (!m_socket->peerCertificate().isNull() || !m_socket->sessionCipher().isNull())
        return true;
    // A hello of the server that settles on another version than the newest
    // we offered (a TLS 1.3 hello shows as a chosen cipher instead).
    const QSsl::SslProtocol protocol = m_socket->sessionProtocol();
    return m_helloSent && m_helloProtocol != QSsl::UnknownProtocol && protocol != QSsl::UnknownProtocol
        && protocol != m_helloProtocol;
}

// The order of the tests matters. A refused certificate comes first and passes no new text, so
// that its detail survives. Past TLS use and signs of TLS in this attempt then each bar the retry;
// without them a disturbed handshake would lead to the greeting and the frames being sent
// unencrypted.
void TTcpBus::HandshakeFailed(const QString &cause)
{
    const QString server = QStringLiteral("%1:%2").arg(m_host).arg(m_port);
    if (m_certRefused)
        Fail(beUnexpected);
    else if (m_trust->SpokeTls(m_host, m_port))
        Fail(beUnexpected, Tr("La négociation TLS avec le serveur %1 a échoué : %2. Ce serveur a déjà parlé TLS, "
                              "la connexion sans chiffrement est refusée.")
                               .arg(server, cause));
    else if (AnsweredInTls())
        Fail(beUnexpected, Tr("La négociation TLS avec le serveur %1 a échoué : %2").arg(server, cause));
    else
        FallBackToPlain();
}

// The retry cannot come back here: a plain attempt never enters TlsHandshake.
void TTcpBus::FallBackToPlain()
{
    qCDebug(lcDebugOutput).noquote() << "No TLS at" << m_host << m_port << "- connecting in plain TCP";
    StartAttempt(false);
}

void TTcpBus::SessionChosen()
{
    m_timer.stop();
    if (m_greeting.isEmpty()) {
        GoUp();
        return;
    }
    // Set before writing, so that a socket error from here on is reported as a failed
    // authentication rather than a connection failure.
    m_stage = TStage::Greeting;
    const QByteArray greeting = m_greeting.toUtf8();
    if (m_socket->write(greeting) != greeting.size()) {
        Fail(beUnexpected, m_socket->errorString());
        return;
    }
    QPointer<TTcpBus> alive(this);
    m_socket->flush();
    if (!alive || m_stage != TStage::Greeting)
        return; // refused under the write, and already reported
    m_timer.start(m_timings.greetingGrace);
}

void TTcpBus::GoUp()
{
    m_timer.stop();
    m_stage = TStage::Up;
    QPointer<TTcpBus> alive(this);
    DoConnected();
    if (!alive || m_stage != TStage::Up)
        return;
    DoReady();
    if (!alive || m_stage != TStage::Up)
        return;
    // Whatever arrived while the greeting was pending.
    ReadAvailable();
}

// Bytes arriving before Up stay in the socket until GoUp calls this. Listeners may run between
// chunks, so the loop tests everything again each round: 10000 waiting bytes come as 4096, 4096
// and 1808.
void TTcpBus::ReadAvailable()
{
    if (m_stage != TStage::Up)
        return;
    QPointer<TTcpBus> alive(this);
    std::array<char, ReadChunk> chunk;
    while (alive && m_stage == TStage::Up && m_socket && m_socket->bytesAvailable() > 0) {
        const qint64 count = m_socket->read(chunk.data(), chunk.size());
        if (count <= 0)
            break;
        FeedReceived(reinterpret_cast<const std::uint8_t *>(chunk.data()), static_cast<int>(count));
    }
}

// The state is settled before listeners are told, so they find the transport already stopped. An
// empty detail keeps the text set earlier, as for a refused certificate. The disconnection follows
// the error, and only if the link had been up.
void TTcpBus::Fail(std::uint8_t code, const QString &detail)
{
    const bool wasConnected = m_connected;
    m_timer.stop();
    DropSocket();
    m_stage = TStage::Stopped;
    m_connected = false;
    m_encrypted = false;
    if (!detail.isEmpty())
        SetErrorDetail(detail);
    if (!ErrorDetail().isEmpty())
        qCDebug(lcDebugOutput).noquote() << "Network bus" << m_host << m_port << "failed:" << ErrorDetail();
    QPointer<TTcpBus> alive(this);
    StopWithError(code);
    if (alive && wasConnected)
        DoDisconnected();
}

TGenericNetworkBus::TGenericNetworkBus(QObject *parent)
    : TTcpBus(cnNetwork, parent)
{
}

TBrindoNetworkBus::TBrindoNetworkBus(QObject *parent)
    : TTcpBus(cnNetworkBrindo, parent)
{
}

QString TBrindoNetworkBus::GetDescription() const
{
    return QCoreApplication::translate("TBusWrapper", "%1 - %2").arg(m_serverName, Host());
}
