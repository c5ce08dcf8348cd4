/*
 * Makes the certificates and loopback servers that network tests connect to. The certificates come
 * from a series of openssl commands in a temporary directory and are then kept in memory for the
 * whole program. The scripted server numbers connections in the order it accepts them and keeps
 * their entries after they close, so an index stays valid. The relay hangs itself on that server's
 * two callbacks and keeps one link to the backend under the same index. The servers work through
 * Qt signals and need a running event loop.
 */
#include "support/NetPeers.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

namespace nettest {

namespace {

// Runs one command in dir and waits up to 30 seconds. A command that does not start, times out,
// crashes or exits with a code other than 0 returns false, with its arguments and its output,
// stdout and stderr merged, in error.
bool RunOpenssl(const QString &dir, const QStringList &arguments, QString &error)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("openssl %1: %2").arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

// An unreadable file gives an empty array, from which a null certificate or key is built.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TCertificate Load(const QString &dir, const QString &name)
{
    TCertificate result;
    result.certificate = QSslCertificate(ReadFile(dir + u'/' + name + QStringLiteral(".crt")), QSsl::Pem);
    // The algorithm has to match the EC keys Make asks for; QSslKey does not detect it and would
    // come out null.
    result.key = QSslKey(ReadFile(dir + u'/' + name + QStringLiteral(".key")), QSsl::Ec, QSsl::Pem);
    return result;
}

// Stops at the first command that fails and returns with the certificates still null. The
// directory is deleted on return, so the results must be loaded into memory before that.
TCertificates Make()
{
    TCertificates made;
    QTemporaryDir temp;
    const QString dir = temp.path();
    // With -nodes the private keys are written unencrypted, so openssl asks for no passphrase and
    // Load needs none.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    auto selfSigned = [&](const QString &name) {
        return RunOpenssl(dir,
                          QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                              + QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                                            QStringLiteral("-out"), name + QStringLiteral(".crt"),
                                            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                            QStringLiteral("/CN=localhost")},
                          made.error);
    };
    // A leaf for 127.0.0.1 signed by the CA; Days may be negative for an expired one.
    auto issued = [&](const QString &name, const QString &days) {
        // Relative names such as ext.cnf and ca.crt work because RunOpenssl starts openssl in dir.
        // The file must be closed before the second command reads it.
        QFile ext(dir + QStringLiteral("/ext.cnf"));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        ext.close();
        return RunOpenssl(dir,
                          QStringList{QStringLiteral("req")} + ec
                              + QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                                            QStringLiteral("-out"), name + QStringLiteral(".csr"),
                                            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                          made.error)
            && RunOpenssl(dir,
                          {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                           name + QStringLiteral(".csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                           QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                           QStringLiteral("-days"), days, QStringLiteral("-extfile"), QStringLiteral("ext.cnf"),
                           QStringLiteral("-out"), name + QStringLiteral(".crt")},
                          made.error);
    };
    // The order matters: issued signs with ca.crt and ca.key, which the command before it writes.
    const bool ok = selfSigned(QStringLiteral("a")) && selfSigned(QStringLiteral("b"))
        && RunOpenssl(dir,
                      QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                          + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                        QStringLiteral("ca.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                                        QStringLiteral("-subj"), QStringLiteral("/CN=Test authority"),
                                        QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                        QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign")},
                      made.error)
        && issued(QStringLiteral("leaf"), QStringLiteral("2")) && issued(QStringLiteral("old"), QStringLiteral("-1"));
    if (!ok)
        return made;
    made.selfSignedA = Load(dir, QStringLiteral("a"));
    made.selfSignedB = Load(dir, QStringLiteral("b"));
    made.authority = QSslCertificate(ReadFile(dir + QStringLiteral("/ca.crt")), QSsl::Pem);
    made.signedByAuthority = Load(dir, QStringLiteral("leaf"));
    made.expiredSigned = Load(dir, QStringLiteral("old"));
    if (made.selfSignedA.certificate.isNull() || made.selfSignedA.key.isNull() || made.authority.isNull()
        || made.expiredSigned.certificate.isNull())
        made.error = QStringLiteral("the certificates made by openssl could not be loaded");
    return made;
}

} // namespace

const TCertificates &Certificates()
{
    // Runs Make on the first call only. A failure is kept as well, so later calls return the same
    // error without trying again.
    static const TCertificates certificates = Make();
    return certificates;
}

QSslServer *MakeTlsServer(const TCertificate &certificate, int *connections)
{
    auto *server = new QSslServer;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate.certificate);
    config.setPrivateKey(certificate.key);
    // The server asks the client for no certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    server->setSslConfiguration(config);
    // The counter is written through the caller's pointer for as long as the server lives, so it
    // must outlive the server. A connection counts even if its handshake then fails.
    if (connections)
        QObject::connect(server, &QSslServer::startedEncryptionHandshake, server, [connections] { ++*connections; });
    return server;
}

TScriptedServer::TScriptedServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            const int index = static_cast<int>(m_connections.size());
            // The entry is stored before OnAccept runs, so the callback can already write to or
            // close the connection. The handlers below capture the index, not a reference, because
            // a later push_back may move the entries.
            m_connections.push_back({socket, {}});
            connect(socket, &QTcpSocket::readyRead, this, [this, index, socket] {
                const QByteArray chunk = socket->readAll();
                // Recorded before OnData, so Received already includes the chunk the callback is
                // given.
                m_connections[index].received += chunk;
                if (OnData)
                    OnData(*this, index, chunk);
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, index, socket] {
                // Write and CloseConnection test this pointer, so calls for a closed connection do
                // nothing.
                m_connections[index].socket = nullptr;
                socket->deleteLater();
            });
            if (OnAccept)
                OnAccept(*this, index);
        }
    });
    m_server.listen(QHostAddress::LocalHost, 0);
}

TScriptedServer::~TScriptedServer()
{
    for (auto &connection : m_connections)
        if (connection.socket) {
            // abort emits disconnected, whose handler would change the entry this loop is on; the
            // handlers are therefore cut off first.
            connection.socket->disconnect(this);
            connection.socket->abort();
        }
}

QByteArray TScriptedServer::Received(int connection) const
{
    // An index not accepted yet gives an empty array, so a test can ask before the client has
    // connected.
    return connection < Count() ? m_connections[connection].received : QByteArray();
}

void TScriptedServer::Write(int connection, const QByteArray &bytes)
{
    if (connection < Count() && m_connections[connection].socket) {
        m_connections[connection].socket->write(bytes);
        m_connections[connection].socket->flush();
    }
}

void TScriptedServer::CloseConnection(int connection)
{
    // Bytes already queued are still sent before the socket closes, which lets the relay write a
    // record and close right after it.
    if (connection < Count() && m_connections[connection].socket)
        m_connections[connection].socket->disconnectFromHost();
}

TTlsCutRelay::TTlsCutRelay(quint16 backendPort)
    : m_backendPort(backendPort)
{
    m_front.OnAccept = [this](TScriptedServer &, int connection) {
        auto *backend = new QTcpSocket(this);
        // The link copies the cut in force now; changing the member later affects only newer
        // connections.
        m_links.push_back({cut, backend, {}, {}});
        backend->connectToHost(QHostAddress::LocalHost, m_backendPort);
        // Blocks until the backend is connected or 5 seconds have passed. The readyRead handler
        // can wait until after this, since in TLS the client speaks first.
        backend->waitForConnected(5000);
        connect(backend, &QTcpSocket::readyRead, this, [this, connection] { FromServer(connection); });
    };
    m_front.OnData = [this](TScriptedServer &front, int connection, const QByteArray &chunk) {
        TLink &link = m_links[connection];
        // The client's bytes never reach the backend here, though m_front has already recorded
        // them.
        if (link.cut == TCut::CloseOnClientHello)
            front.CloseConnection(connection);
        else
            link.backend->write(chunk);
    };
}

TTlsCutRelay::~TTlsCutRelay()
{
    for (TLink &link : m_links)
        link.backend->abort();
}

QByteArray TTlsCutRelay::RecordTypesPassed(int connection) const
{
    return connection < static_cast<int>(m_links.size()) ? m_links[connection].recordTypes : QByteArray();
}

// Passes on what the backend sent as the link's cut allows. Without a cut, bytes go through as
// they come and are not split into records, so recordTypes stays empty. With one, bytes gather in
// pending until the first record is whole.
void TTlsCutRelay::FromServer(int connection)
{
    TLink &link = m_links[connection];
    link.pending += link.backend->readAll();
    if (link.cut == TCut::None) {
        m_front.Write(connection, link.pending);
        link.pending.clear();
        return;
    }
    // A recorded type means the one permitted record has gone out, so whatever follows stays in
    // pending. With fewer than 5 bytes the length cannot be read yet.
    if (!link.recordTypes.isEmpty() || link.pending.size() < 5)
        return;
    // A record: content type, version (2 bytes), length (2 bytes, high first), body.
    const int length = static_cast<std::uint8_t>(link.pending[3]) * 256 + static_cast<std::uint8_t>(link.pending[4]);
    // Length bytes 0x01 and 0x2C give 1 * 256 + 44 = 300, so 305 bytes are needed with the header.
    // The casts above keep bytes from 0x80 up from counting as negative where char is signed.
    if (link.pending.size() < 5 + length)
        return;
    link.recordTypes += link.pending[0];
    m_front.Write(connection, link.pending.left(5 + length));
    // In the silent mode nothing happens here: the connection stays open and the client waits.
    if (link.cut == TCut::CloseAfterServerHello)
        m_front.CloseConnection(connection);
}

quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close, as a server that is not listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Puts two 4-byte little-endian numbers before the payload: its length, not counting these 8
// bytes, then the type. Message(45, Hex("01")) gives 01 00 00 00 2D 00 00 00 01, the layout
// FakeController::Take reads back.
QByteArray Message(std::uint32_t type, const QByteArray &payload)
{
    QByteArray message;
    const std::uint32_t length = static_cast<std::uint32_t>(payload.size());
    for (std::uint32_t value : {length, type})
        for (int shift = 0; shift < 32; shift += 8)
            message.append(static_cast<char>((value >> shift) & 0xFF));
    return message + payload;
}

// fromHex skips characters that are not hex digits, so "01 0F" with a space gives the two bytes 01
// and 0F.
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

} // namespace nettest
