/*
 * Carries bus frames over a TCP connection to a home controller, each wrapped in a typed message.
 * Open starts the connection, DoConnected sends the hello, and Handle then answers the controller
 * step by step: credentials, a request for pass-through, and finally DoReady, before which
 * outgoing packets are dropped. SocketRead cuts the byte stream into messages with m_reader.
 * Listeners may free the transport during an event, so code that runs after one checks a QPointer
 * first or touches no member.
 */
#include "bus/DomaryBus.h"

#include "bus/Diagnostics.h"
#include "bus/Exception.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpSocket>
#include <array>

TDomaryBus::TDomaryBus(QObject *parent)
    : TCustomBus(cnDomary, parent)
{
    m_connectTimer.setSingleShot(true);
    // Limits the TCP connect only, since SocketConnected stops the timer. The state test ignores a
    // timeout that comes when the socket is already connected.
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        ReportExceptions([this] {
            if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState)
                Fail(beServerClosed);
        });
    });
}

TDomaryBus::~TDomaryBus()
{
    DisconnectQuietly();
    // Disconnect calls Close only when logged in, so a socket still connecting or in the middle of
    // the login is released here.
    DropSocket();
}

void TDomaryBus::Open()
{
    SetErrorDetail({});
    // Opening again replaces an attempt under way. The reader is emptied too, or leftover bytes of
    // the old connection would be taken for the start of the first new message.
    DropSocket();
    m_reader.Clear();
    m_stopReading = false;
    m_loggedIn = false;
    m_passThrough = false;

    // Has no parent because DropSocket leaves its deletion to the event loop, possibly after this
    // transport is gone.
    m_socket = new QTcpSocket();
    connect(m_socket, &QTcpSocket::connected, this, [this] { ReportExceptions([this] { SocketConnected(); }); });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { ReportExceptions([this] { SocketRead(); }); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { ReportExceptions([this] { SocketError(); }); });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { ReportExceptions([this] { SocketDisconnected(); }); });
    m_openRequested = true;
    m_connectTimer.start(m_connectTimeout);
    m_socket->connectToHost(m_host, static_cast<quint16>(m_port));
}

void TDomaryBus::DropSocket()
{
    m_connectTimer.stop();
    if (!m_socket)
        return;
    // The member is cleared and the signals are cut before the abort is queued, so the abort
    // cannot come back as a disconnection. A null m_socket also ends a read loop that is still
    // running further up the stack.
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    disconnect(socket, nullptr, this, nullptr);
    // Neither aborted nor deleted here: this may run inside one of the
    // socket's own signals.
    QMetaObject::invokeMethod(socket, &QAbstractSocket::abort, Qt::QueuedConnection);
    socket->deleteLater();
}

void TDomaryBus::Close()
{
    // Fires no event itself; Disconnect or Fail does the reporting.
    m_stopReading = false;
    m_loggedIn = false;
    m_passThrough = false;
    m_openRequested = false;
    DropSocket();
    m_reader.Clear();
}

bool TDomaryBus::GetConnected() const
{
    // True from the accepted login on, which is before pass-through is granted: in between,
    // QueuePacket still drops what it gets.
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_loggedIn;
}

bool TDomaryBus::GetIsConnecting() const
{
    // Ends as soon as TCP is up, because DoConnected clears m_openRequested; during the login that
    // follows, GetConnected is not true yet either.
    return m_openRequested && !m_loggedIn;
}

void TDomaryBus::DoConnected()
{
    m_passThrough = false;
    m_loggedIn = false;
    m_openRequested = false;
    // The hello is written before the listeners hear of the connection, so it is the first message
    // on the line. OnConnected therefore comes before the login; OnReady tells when packets can be
    // sent.
    if (m_socket)
        m_socket->write(domary::BuildHello(m_clientName));
    TCustomBus::DoConnected();
}

void TDomaryBus::QueuePacket(const TPacket &packet, int, int, const TPacketEvent &callback)
{
    // A packet refused here is dropped, not kept for later, and its callback never runs. The
    // delays are ignored.
    if (!m_passThrough || !m_loggedIn || ShouldStopImmediately() || !m_socket)
        return;
    // BuildFrame completes the frame in place, so the work is done on a copy and the callback gets
    // the packet as sent.
    TPacket sent(packet);
    QPointer<TDomaryBus> alive(this);
    WritePacket(sent);
    if (alive && callback)
        callback(this, sent);
}

void TDomaryBus::WritePacket(TPacket &packet)
{
    // Tested again because WritePacket can also be called directly.
    if (!m_passThrough || !m_loggedIn || ShouldStopImmediately() || !m_socket)
        return;
    TPacket::TFrame frame;
    packet.BuildFrame(frame);
    const QByteArray payload(reinterpret_cast<const char *>(frame.data()), packet.GetFrameLength());
    SendMessage(domary::MsgBusFrame, payload);
    DoPacketSent(packet);
}

QString TDomaryBus::GetEndpoint() const
{
    return QStringLiteral("%1:%2").arg(m_host).arg(m_port);
}

QString TDomaryBus::GetDescription() const
{
    return QCoreApplication::translate("TBusWrapper", "%1 (%2)").arg(m_host).arg(m_port);
}

void TDomaryBus::SendMessage(std::uint32_t type, const QByteArray &payload)
{
    if (m_socket)
        m_socket->write(domary::BuildMessage(type, payload));
}

void TDomaryBus::SocketConnected()
{
    // Stopped before the listeners run, since one of them may raise or free this transport.
    m_connectTimer.stop();
    DoConnected();
}

void TDomaryBus::SocketRead()
{
    // Also after the controller closed: what it sent before is still buffered.
    if (m_stopReading || !m_socket)
        return;
    QPointer<TDomaryBus> alive(this);
    std::array<char, ReadChunk> chunk;
    auto reading = [&] { return alive && m_socket && !m_stopReading; };
    while (reading() && m_socket->bytesAvailable() > 0) {
        // Takes no more than the reader has room for; the rest waits in the socket while the inner
        // loop takes complete messages out.
        const qint64 wanted = std::min<qint64>(ReadChunk, m_reader.Room());
        const qint64 count = m_socket->read(chunk.data(), wanted);
        // Covers a failed read and also a room of 0, where bytesAvailable() would stay positive
        // and the loop would never end.
        if (count <= 0)
            break;
        m_reader.Append(reinterpret_cast<const std::uint8_t *>(chunk.data()), static_cast<int>(count));
        // Tested anew for each message, because handling the previous one may have freed this
        // object, dropped the socket or set m_stopReading.
        while (reading()) {
            std::optional<TDomaryMessage> message;
            try {
                message = m_reader.Next();
            } catch (const EBusError &e) {
                qCDebug(lcDebugOutput) << e.what();
                Fail(beServerClosed);
                return;
            }
            if (!message)
                break;
            // The message is taken whole before it is handled, also when
            // handling it raises.
            ReportExceptions([&] { Handle(*message); });
        }
    }
}

void TDomaryBus::Handle(const TDomaryMessage &message)
{
    // An empty payload counts as 0, which both result messages below treat as a refusal.
    const auto firstByte = [&]() -> std::uint8_t {
        return message.payload.isEmpty() ? 0 : static_cast<std::uint8_t>(message.payload.at(0));
    };
    switch (message.type) {
    case domary::MsgKeepAlive:
        SendMessage(domary::MsgKeepAliveAnswer);
        break;
    case domary::MsgServerStop:
        // Set before the listeners run, so messages already buffered behind this one are not
        // handled.
        m_stopReading = true;
        StopWithError(beServerClosed);
        break;
    case domary::MsgServerBusy:
        StopWithError(beServerBusy);
        break;
    case domary::MsgLogin: {
        const auto credentials = domary::BuildCredentials(m_userName, m_password);
        if (!credentials) {
            qCDebug(lcDebugOutput) << "Home-controller credentials too long; not sent";
            Fail(beAuthenticationFailed);
            break;
        }
        SendMessage(domary::MsgLogin, *credentials);
        break;
    }
    case domary::MsgLoginResult:
        // Any value but 0 accepts the login, while pass-through needs exactly 1: a 2 would pass
        // here and be refused there.
        if (firstByte() != 0) {
            m_loggedIn = true;
            SendMessage(domary::MsgPassThrough);
        } else {
            Fail(beAuthenticationFailed);
        }
        break;
    case domary::MsgPassThrough:
        // Stored before DoReady, so a listener can already send from within OnReady.
        m_passThrough = firstByte() == 1;
        if (m_passThrough)
            DoReady();
        else
            StopWithError(bePassThroughRefused);
        break;
    case domary::MsgBusFrame: {
        // Frames do not straddle messages: what is left of one is dropped.
        QPointer<TDomaryBus> alive(this);
        FeedReceived(reinterpret_cast<const std::uint8_t *>(message.payload.constData()),
                     static_cast<int>(message.payload.size()));
        if (alive)
            Parser().Clear();
        break;
    }
    default:
        qCDebug(lcDebugOutput) << "Skipped a home-controller message of type" << message.type << "with"
                               << message.payload.size() << "payload bytes";
        break;
    }
}

void TDomaryBus::SocketError()
{
    if (!m_socket)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    // A close by the controller is no error: the disconnection tells.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    qCDebug(lcDebugOutput) << "Home-controller socket:" << m_socket->errorString();
    // Must come before Fail, which drops the socket holding this text and then runs listeners that
    // may ask for ErrorDetail().
    SetErrorDetail(m_socket->errorString());
    Fail(error == QAbstractSocket::HostNotFoundError ? beConnectFailed : beServerClosed);
}

void TDomaryBus::SocketDisconnected()
{
    QPointer<TDomaryBus> alive(this);
    // Handles what arrived before the close, such as a refusal. If that already dropped the
    // socket, the failure has been dealt with and no disconnection is announced on top.
    SocketRead();
    if (!alive || !m_socket)
        return;
    m_loggedIn = false;
    m_passThrough = false;
    m_openRequested = false;
    m_stopReading = false;
    SetErrorDetail(QCoreApplication::translate("TTcpBus", "Le serveur a fermé la connexion."));
    DropSocket();
    m_reader.Clear();
    // Comes last because a listener may free this transport. Unlike Disconnect, this leaves the
    // stop flag as it was.
    DoDisconnected();
}

void TDomaryBus::Fail(std::uint8_t code)
{
    // Closed first, so that nothing of this transport is touched after the
    // listeners ran (one of them may free it).
    Close();
    // Reports the first failure only: a second Fail before Disconnect closes again but raises no
    // event.
    StopWithError(code);
}
