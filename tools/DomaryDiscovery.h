#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The home-controller discovery: an 8-byte request broadcast to UDP port
// 30718; each home controller answers from its own address with 16 bytes,
// bytes 8 to 11 being its firmware version.

constexpr quint16 DomaryDiscoveryPort = 30718;

// 00 00 00 00 'D' 'Y' 00 00.
QByteArray DomaryDiscoveryRequest();

// The destinations of one pass: the limited broadcast, then, from the host's
// first local address a.b.c.d: a.b.255.255, a.31.255.255, a.255.255.255,
// 10.1.255.255 and 192.168.255.255. Without a usable local address (empty or
// no dotted IPv4) the limited broadcast alone.
QStringList DomaryDiscoveryDestinations(const QString &localAddress);

// "Domary v%d.%d.%d.%d" of an answer, from its bytes 8-11; empty when the
// datagram is not exactly 16 bytes long.
QString DomaryAnswerVersion(const QByteArray &datagram);
