/*
 * Holds the data side of the server search, without any socket: the request bytes, the addresses
 * to send them to and the reading of an answer. BeaconDestinations derives its list from the
 * interfaces through DirectedBroadcastAddress, and ApplyBeaconAnswer turns one received datagram
 * into a server node.
 */
#include "tools/BeaconAnswer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

QByteArray BeaconRequest()
{
    return QByteArrayLiteral("Brindo Navigation Request");
}

bool ApplyBeaconAnswer(const QByteArray &datagram, const QString &senderAddress, THalyardServerNode &node)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(datagram, &error);
    // Both rejections come before the first write to the node, which is what leaves it untouched
    // on a foreign datagram.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QJsonValue message = object.value(QStringLiteral("message"));
    if (!message.isString() || message.toString() != QStringLiteral("Brindo Navigation Guidance"))
        return false;

    // The address comes from the sender, not from the JSON. Port and flag are reset so that values
    // of an earlier answer do not linger when this one omits them.
    node.IP = senderAddress;
    node.Port = DefaultBrindoServerPort;
    node.RequiresAuthorization = false;

    const QJsonValue hostName = object.value(QStringLiteral("hostname"));
    if (hostName.isString())
        node.HostName = hostName.toString();
    const QJsonValue model = object.value(QStringLiteral("model"));
    if (model.isString())
        node.Model = model.toString();
    const QJsonValue port = object.value(QStringLiteral("brindo_port"));
    if (port.isDouble()) {
        const double value = port.toDouble();
        // JSON numbers are doubles, so the value must be finite, whole and in range before the
        // cast: 8080 is taken, while 80.5 or 70000 leaves the default port.
        if (std::isfinite(value) && value == std::floor(value) && value >= 1 && value <= 65535)
            node.Port = static_cast<int>(value);
    }
    const QJsonValue auth = object.value(QStringLiteral("brindo_auth"));
    if (auth.isBool())
        node.RequiresAuthorization = auth.toBool();
    return true;
}

static bool SplitOctets(const QString &text, int octets[4])
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = parts[i].toInt(&ok);
        // An empty or non-numeric part fails the conversion, so "10..0.1" is refused.
        if (!ok || value < 0 || value > 255)
            return false;
        octets[i] = value;
    }
    return true;
}

QString DirectedBroadcastAddress(const QString &address, const QString &netmask)
{
    int a[4];
    int m[4];
    if (!SplitOctets(address, a) || !SplitOctets(netmask, m))
        return {};
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QString::number(a[i] | (~m[i] & 0xFF));
    return parts.join(QLatin1Char('.'));
}

QStringList BeaconDestinations(const QList<TInterfaceAddress> &interfaces)
{
    // The limited broadcast is there even when no interface yields an address.
    QStringList result{QStringLiteral("255.255.255.255")};
    for (const TInterfaceAddress &entry : interfaces) {
        const QString broadcast = DirectedBroadcastAddress(entry.Address, entry.Netmask);
        if (!broadcast.isEmpty())
            result << broadcast;
    }
    return result;
}
