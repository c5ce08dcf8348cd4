/*
 * Builds the discovery request and its target addresses, and decodes the answers; the functions
 * keep no state and do no network traffic.
 */
#include "tools/DomaryDiscovery.h"

#include <QHostAddress>

QByteArray DomaryDiscoveryRequest()
{
    // The explicit length is needed: without it the array would end at the first zero byte and be
    // empty.
    return QByteArray("\0\0\0\0DY\0\0", 8);
}

QStringList DomaryDiscoveryDestinations(const QString &localAddress)
{
    QStringList result{QStringLiteral("255.255.255.255")};
    bool isV4 = false;
    const quint32 address = QHostAddress(localAddress).toIPv4Address(&isV4);
    if (!isV4 || localAddress.count(QLatin1Char('.')) != 3)
        return result;
    const unsigned first = address >> 24;
    const unsigned second = (address >> 16) & 0xFF;
    result << QStringLiteral("%1.%2.255.255").arg(first).arg(second) << QStringLiteral("%1.31.255.255").arg(first)
           << QStringLiteral("%1.255.255.255").arg(first) << QStringLiteral("10.1.255.255")
           << QStringLiteral("192.168.255.255");
    return result;
}

QString DomaryAnswerVersion(const QByteArray &datagram)
{
    if (datagram.size() != 16)
        return {};
    // Through quint8, since a signed char of 200 would otherwise print as a huge number.
    const auto byte = [&](int index) { return static_cast<unsigned>(static_cast<quint8>(datagram[index])); };
    return QStringLiteral("Domary v%1.%2.%3.%4").arg(byte(8)).arg(byte(9)).arg(byte(10)).arg(byte(11));
}
