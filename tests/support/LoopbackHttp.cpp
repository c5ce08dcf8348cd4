/*
 * Answers HTTP requests on a loopback port from a table of prepared responses, driven by Qt
 * signals, so the server's thread has to run an event loop. Accept gives a new connection its own
 * buffer and hands the bytes to Serve, which waits for the end of the headers, records the request
 * and looks up its path. Connections share the routes and the request list, and Stop clears
 * neither.
 */
#include "support/LoopbackHttp.h"

#include <QSslServer>
#include <QTcpSocket>
#include <algorithm>

namespace nettest {

namespace {

QByteArray Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

THttpServer::THttpServer(QTcpServer *server) : m_server(server ? server : new QTcpServer)
{
    m_tls = qobject_cast<QSslServer *>(m_server.get()) != nullptr;
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &THttpServer::Accept);
    m_server->listen(QHostAddress::LocalHost, 0);
    // Port 0 let the system choose, so the number is known only after listen. The copy still
    // serves Url after Stop, when serverPort would return 0.
    m_port = m_server->serverPort();
}

THttpServer::~THttpServer()
{
    Stop();
}

QString THttpServer::Url(const QString &path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port).arg(path);
}

void THttpServer::Route(const QByteArray &path, TResponse response)
{
    m_routes[path] = std::move(response);
}

void THttpServer::Redirect(const QByteArray &path, const QByteArray &location)
{
    TResponse response;
    response.Status = 301;
    response.Headers = {{"Location", location}};
    Route(path, std::move(response));
}

void THttpServer::Stop()
{
    m_server->close();
    for (QTcpSocket *socket : findChildren<QTcpSocket *>()) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

int THttpServer::Count(const QByteArray &method) const
{
    return static_cast<int>(
        std::count_if(m_requests.begin(), m_requests.end(), [&](const TRequest &r) { return r.Method == method; }));
}

void THttpServer::Accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Moved from the server's children to this object's, where Stop looks for open sockets.
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            Serve(socket, *buffer);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void THttpServer::Serve(QTcpSocket *socket, QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // "GET /a HTTP/1.1" gives the method GET and the path /a; value returns an empty array for a
    // missing part.
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    buffer.clear();
    TRequest request;
    request.Method = requestLine.value(0);
    request.Path = requestLine.value(1);
    m_requests.push_back(request);

    const auto route = m_routes.find(request.Path);
    TResponse response;
    if (route != m_routes.end())
        response = route->second;
    else
        response.Status = 404;
    // The request is already recorded, so Count sees it although the connection stays open without
    // an answer.
    if (response.Silent)
        return;
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.Status) + ' ' + Reason(response.Status) + "\r\n";
    answer += "Content-Length: " + QByteArray::number(response.Body.size()) + "\r\n";
    answer += "Connection: close\r\n";
    for (const auto &[name, value] : response.Headers)
        answer += name + ": " + value + "\r\n";
    answer += "\r\n";
    // HEAD gets the headers of the full answer, Content-Length included, but no body.
    if (request.Method != "HEAD")
        answer += response.Body;
    socket->write(answer);
    // Closes only once the bytes queued by write have gone out; abort would drop them.
    socket->disconnectFromHost();
}

} // namespace nettest
