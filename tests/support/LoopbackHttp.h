#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the tests of the program's web
// requests: fixed answers by path, every request recorded, one request per
// connection ("Connection: close"). Give it a QSslServer (MakeTlsServer in
// NetPeers.h) to serve https.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <map>
#include <memory>
#include <vector>

namespace nettest {

class THttpServer : public QObject
{
    Q_OBJECT

public:
    struct TResponse
    {
        int Status = 200;
        QByteArray Body;
        QList<QPair<QByteArray, QByteArray>> Headers;
        bool Silent = false; // reads the request and never answers
    };
    struct TRequest
    {
        QByteArray Method;
        QByteArray Path;
    };

    // Listens on 127.0.0.1 with Server (taken over), a plain TCP one when null.
    explicit THttpServer(QTcpServer *server = nullptr);
    ~THttpServer() override;

    quint16 Port() const { return m_port; }
    // "http://127.0.0.1:<port><path>" ("https" with a TLS server).
    QString Url(const QString &path) const;

    // The answer to requests for Path; paths without one get 404.
    void Route(const QByteArray &path, TResponse response);
    // "301 Moved Permanently" to Location.
    void Redirect(const QByteArray &path, const QByteArray &location);

    // Stops listening and drops open connections: the server is down.
    void Stop();

    const std::vector<TRequest> &Requests() const { return m_requests; }
    int Count(const QByteArray &method) const;

private:
    void Accept();
    void Serve(QTcpSocket *socket, QByteArray &buffer);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    quint16 m_port = 0;
    std::map<QByteArray, TResponse> m_routes;
    std::vector<TRequest> m_requests;
};

} // namespace nettest
