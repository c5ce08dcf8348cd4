/*
 * Pairs addresses with a port and sends one datagram to each pair through the caller's socket,
 * reporting failures by callback.
 */
#include "tools/UdpDestinations.h"

#include <QHostAddress>
#include <QUdpSocket>

QList<TUdpDestination> WithPort(const QStringList &addresses, quint16 port)
{
    QList<TUdpDestination> result;
    for (const QString &address : addresses)
        result.append({address, port});
    return result;
}

void SendToEach(QUdpSocket &socket, const QByteArray &datagram, const QList<TUdpDestination> &destinations,
                const std::function<void(const QString &address, const QString &error)> &onFailure)
{
    for (const TUdpDestination &destination : destinations) {
        const QHostAddress address(destination.Address);
        // QHostAddress parses literal addresses without a name lookup, so a host name comes out
        // null and never reaches the socket.
        if (address.isNull()) {
            onFailure(destination.Address, QStringLiteral("not an IP address"));
            continue;
        }
        if (socket.writeDatagram(datagram, address, destination.Port) < 0)
            onFailure(destination.Address, socket.errorString());
    }
}
