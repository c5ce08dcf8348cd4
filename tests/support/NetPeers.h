#pragma once

// Peers of the network transport tests, all on 127.0.0.1: certificates made
// with openssl at test time, a TLS server for the simulated installation,
// and a scripted TCP server that records what each connection sent.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class QSslServer;

namespace nettest {

struct TCertificate
{
    QSslCertificate certificate;
    QSslKey key;
};

// Made once per test program with the openssl command.
struct TCertificates
{
    TCertificate selfSignedA;  // CN=localhost, self-signed
    TCertificate selfSignedB;  // another one, as when the server was replaced
    QSslCertificate authority; // a private CA
    TCertificate signedByAuthority; // issued by it for IP 127.0.0.1
    TCertificate expiredSigned;     // issued by it for IP 127.0.0.1, expired
    QString error;                  // why they could not be made
};
const TCertificates &Certificates();

// A TLS server with that certificate (for sim::TcpWire, which takes it over).
// Connections counts every TCP connection it starts a handshake on.
QSslServer *MakeTlsServer(const TCertificate &certificate, int *connections = nullptr);

// A plain TCP server on 127.0.0.1 whose behaviour the test scripts.
class TScriptedServer : public QObject
{
    Q_OBJECT

public:
    struct TConnection
    {
        QTcpSocket *socket = nullptr; // null once closed
        QByteArray received;
    };

    TScriptedServer();
    ~TScriptedServer() override;

    quint16 Port() const { return m_server.serverPort(); }
    const std::vector<TConnection> &Connections() const { return m_connections; }
    int Count() const { return static_cast<int>(m_connections.size()); }
    QByteArray Received(int connection) const;

    // Called for each accepted connection, and with each chunk it sends.
    std::function<void(TScriptedServer &, int connection)> OnAccept;
    std::function<void(TScriptedServer &, int connection, const QByteArray &chunk)> OnData;

    void Write(int connection, const QByteArray &bytes);
    void CloseConnection(int connection);

private:
    QTcpServer m_server;
    std::vector<TConnection> m_connections;
};

// A relay on 127.0.0.1 in front of a TLS server at BackendPort that passes
// the client's bytes on and the server's back, up to the cut set for the
// connections accepted from then on. What clients sent is recorded as by
// TScriptedServer.
class TTlsCutRelay : public QObject
{
    Q_OBJECT

public:
    enum class TCut {
        None,                   // both directions, unchanged
        CloseAfterServerHello,  // the server's first TLS record, then the connection closes
        SilentAfterServerHello, // the server's first TLS record, then nothing more
        CloseOnClientHello,     // the connection closes once the client's first bytes arrive
    };

    explicit TTlsCutRelay(quint16 backendPort);
    ~TTlsCutRelay() override;

    quint16 Port() const { return m_front.Port(); }
    int Count() const { return m_front.Count(); }
    QByteArray Received(int connection) const { return m_front.Received(connection); }
    // The content types of the server's records that reached the client.
    QByteArray RecordTypesPassed(int connection) const;

    TCut cut = TCut::None;

private:
    struct TLink
    {
        TCut cut = TCut::None;
        QTcpSocket *backend = nullptr;
        QByteArray pending; // of the server, not yet passed on
        QByteArray recordTypes;
    };

    void FromServer(int connection);

    TScriptedServer m_front;
    quint16 m_backendPort;
    std::vector<TLink> m_links;
};

// A port on 127.0.0.1 on which nothing listens.
quint16 ClosedPort();

// Little-endian helpers of the tests' own home-controller encoder.
QByteArray Message(std::uint32_t type, const QByteArray &payload = {});
QByteArray Hex(const char *text);

} // namespace nettest
