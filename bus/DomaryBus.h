#pragma once

#include "bus/CustomBus.h"
#include "bus/DomaryProtocol.h"

#include <QTimer>

class QTcpSocket;

// Bus frames tunnelled through the home controller. The transport connects,
// says hello, logs in when the controller asks for the credentials, asks for
// pass-through, and then carries each bus frame in a message of its own.
// Everything runs on socket notifications of the owner's (main) thread.
//
// Error codes: 0 login refused, 1 controller busy, 2 pass-through refused,
// 3 the controller ended the session, a socket failed or the stream broke
// the message format, 4 the host name could not be looked up. Each failure
// is reported once, and stops the transport until it is disconnected.
class TDomaryBus : public TCustomBus
{
    Q_OBJECT

public:
    static constexpr int DefaultConnectTimeout = 10000;
    static constexpr int ReadChunk = 1024;

    explicit TDomaryBus(QObject *parent = nullptr);
    ~TDomaryBus() override;

    QString Host() const { return m_host; }
    void SetHost(const QString &host) { m_host = host; }
    int Port() const { return m_port; }
    void SetPort(int port) { m_port = port; }
    QString ClientName() const { return m_clientName; }
    void SetClientName(const QString &name) { m_clientName = name; }
    QString UserName() const { return m_userName; }
    void SetUserName(const QString &name) { m_userName = name; }
    void SetPassword(const QString &password) { m_password = password; }
    // Milliseconds for the TCP connection to come up.
    void SetConnectTimeout(int milliseconds) { m_connectTimeout = milliseconds; }

    void Open() override;
    void Close() override;
    // The socket is up and the login was accepted.
    bool GetConnected() const override;
    // Open was called and neither the TCP connection nor a failure came yet.
    bool GetIsConnecting() const override;

    // Only once logged in with pass-through granted: writes the frame, then
    // the sent event and the callback. Otherwise nothing at all.
    void QueuePacket(const TPacket &packet, int delayBefore, int delayAfter,
                     const TPacketEvent &callback) override;
    void WritePacket(TPacket &packet) override;
    void ClearQueue() override {}

    QString GetDescription() const override;
    QString GetEndpoint() const override;

    // Clears the session flags and says hello before the listeners hear of
    // the connection.
    void DoConnected() override;

    bool LoggedIn() const { return m_loggedIn; }
    bool PassThrough() const { return m_passThrough; }

private:
    void DropSocket();
    void SendMessage(std::uint32_t type, const QByteArray &payload = {});
    void Handle(const TDomaryMessage &message);
    void Fail(std::uint8_t code);

    void SocketConnected();
    void SocketRead();
    void SocketError();
    void SocketDisconnected();

    QString m_host;
    int m_port = 0;
    QString m_clientName = QStringLiteral("Tarnwell");
    QString m_userName;
    QString m_password;
    int m_connectTimeout = DefaultConnectTimeout;

    QTcpSocket *m_socket = nullptr; // released with deleteLater: it may be inside one of its own signals
    QTimer m_connectTimer;
    TDomaryReader m_reader;
    bool m_stopReading = false;
    bool m_loggedIn = false;
    bool m_passThrough = false;
    bool m_openRequested = false;
};
