#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QByteArray;
class QUdpSocket;

// Where a discovery pass sends its datagrams. The windows that broadcast take
// a function giving the destinations of each pass, so that tests can keep
// every datagram on the loopback address; by default they ask the system.
struct TUdpDestination
{
    QString Address; // dotted IPv4
    quint16 Port = 0;
};
using TUdpDestinations = std::function<QList<TUdpDestination>()>;

// Each address with Port, in order.
QList<TUdpDestination> WithPort(const QStringList &addresses, quint16 port);

// Sends Datagram from Socket to each destination in order. A send that fails
// calls OnFailure with the destination's address and the socket's error text,
// and the pass goes on with the next one.
void SendToEach(QUdpSocket &socket, const QByteArray &datagram, const QList<TUdpDestination> &destinations,
                const std::function<void(const QString &address, const QString &error)> &onFailure);
