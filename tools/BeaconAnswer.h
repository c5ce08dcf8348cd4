#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The network-server beacon: the wizard broadcasts a fixed request to UDP
// port 32767 and every home server or USB/IP gateway on the network answers
// with a JSON object describing itself.

constexpr quint16 BeaconPort = 32767;
constexpr int DefaultBrindoServerPort = 27015;

// The 25 bytes of the request (no terminator).
QByteArray BeaconRequest();

// One server that answered the beacon.
struct THalyardServerNode
{
    QString IP;
    QString HostName;
    QString Model;
    int Port = DefaultBrindoServerPort;
    bool RequiresAuthorization = false;
};

// Applies one answer to Node: false (Node untouched) when Datagram is no JSON
// object whose "message" is exactly "Brindo Navigation Guidance". Otherwise
// resets the address, port and authorization flag, then copies each member
// that is present and well typed ("hostname", "model", "brindo_port" as a
// whole number 1-65535, "brindo_auth" as a boolean), leaving the others as
// they were.
bool ApplyBeaconAnswer(const QByteArray &datagram, const QString &senderAddress, THalyardServerNode &node);

// The directed broadcast address of an IPv4 address and its mask, both in
// dotted form: each octet is the address octet with the mask's zero bits set.
// Empty when either is no dotted IPv4 address.
QString DirectedBroadcastAddress(const QString &address, const QString &netmask);

// An IPv4 interface address with its mask, dotted.
struct TInterfaceAddress
{
    QString Address;
    QString Netmask;
};

// The beacon's destinations: the limited broadcast, then each interface's
// directed broadcast in the given order (entries that are no IPv4 skipped).
QStringList BeaconDestinations(const QList<TInterfaceAddress> &interfaces);
