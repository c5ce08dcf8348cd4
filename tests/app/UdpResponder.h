#pragma once

// The far side of a discovery on 127.0.0.1: a network bus server answering
// the beacon or a home controller answering its discovery request. Every
// datagram it gets is noted; one equal to Request (any one while Request is
// empty) is answered with Answers, in order, to the address and port it came
// from.

#include "tools/UdpDestinations.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

class TUdpResponder
{
public:
    explicit TUdpResponder(QByteArray request = {}) : m_request(std::move(request))
    {
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram received = socket.receiveDatagram();
                requests << received.data();
                if (m_request.isEmpty() || received.data() == m_request)
                    for (const QByteArray &answer : answers)
                        socket.writeDatagram(answer, received.senderAddress(), received.senderPort());
            }
        });
    }

    quint16 Port() const { return socket.localPort(); }
    // The responder as the only destination of each pass.
    TUdpDestinations Destinations() const
    {
        const quint16 port = Port();
        return [port] { return QList<TUdpDestination>{{QStringLiteral("127.0.0.1"), port}}; };
    }

    QList<QByteArray> answers;
    QList<QByteArray> requests;
    QUdpSocket socket;

private:
    QByteArray m_request;
};
