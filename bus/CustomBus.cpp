/*
 * Shared base of the bus transports: it words error codes for the user, holds the status flags and
 * fires the assigned event handlers. Received bytes go through FeedReceived and m_parser to
 * DoPacketReceived, which updates the flags and then tells the listener. The three Send overloads
 * all end in the transport's own QueuePacket. StopWithError sets the stop flag and Disconnect
 * clears it, so a connection reports one fatal error between the two.
 */
#include "bus/CustomBus.h"

#include "bus/BusCommands.h"
#include "bus/Diagnostics.h"

#include <QCoreApplication>
#include <QPointer>
#include <vector>

namespace {

// Indexed by TBusErrorCode, so the order must follow the enum: entry 4 is the text of
// beConnectFailed. The strings are also the lookup keys for translation, under the same context
// that BusErrorText passes.
const char *const BusErrorTexts[BusErrorCount] = {
    QT_TRANSLATE_NOOP("TCustomBus", "Échec de l'authentification."),
    QT_TRANSLATE_NOOP("TCustomBus", "Serveur trop occupé. Nombre maximal de connexions atteint."),
    QT_TRANSLATE_NOOP("TCustomBus", "Pass-through n'est pas activé pour cet utilisateur."),
    QT_TRANSLATE_NOOP("TCustomBus", "Le serveur a terminé la connexion."),
    QT_TRANSLATE_NOOP("TCustomBus", "Connexion au port spécifié échoué"),
    QT_TRANSLATE_NOOP("TCustomBus", "Connexion terminée de manière inattendue, vérifiez la connexion"),
    QT_TRANSLATE_NOOP("TCustomBus", "Une erreur inattendue s'est produit, vous avez été déconnecté du bus"),
};

} // namespace

QString BusErrorText(int code)
{
    // The code arrives as a plain int. Valid indexes are 0 to 6; 7 would read past the table and
    // gives "7" instead.
    if (code < 0 || code >= BusErrorCount)
        return QString::number(code);
    return QCoreApplication::translate("TCustomBus", BusErrorTexts[code]);
}

QString BusErrorReport(const TCustomBus *bus, int code)
{
    QString text = BusErrorText(code);
    if (!bus)
        return text;
    const QString endpoint = bus->GetEndpoint();
    const QString detail = bus->ErrorDetail();
    // With endpoint "host:1" and detail "refused" the second line reads "host:1 : refused". When
    // just one of them is known, the other is empty and plain joining gives that one without a
    // separator.
    if (!endpoint.isEmpty() && !detail.isEmpty())
        text += QLatin1Char('\n') + QCoreApplication::translate("TCustomBus", "%1 : %2").arg(endpoint, detail);
    else if (!endpoint.isEmpty() || !detail.isEmpty())
        text += QLatin1Char('\n') + endpoint + detail;
    return text;
}

TCustomBus::TCustomBus(TConnectionMethod method, QObject *parent)
    : QObject(parent), m_connectionMethod(method)
{
}

TCustomBus::~TCustomBus() = default;

void TCustomBus::Send(const TPacket &packet)
{
    QueuePacket(packet, m_defaultDelay, 0, {});
}

void TCustomBus::Send(const TPacket &packet, const TPacketEvent &callback)
{
    QueuePacket(packet, m_defaultDelay, 0, callback);
}

void TCustomBus::Send(const TPacket &packet, int delay, const TPacketEvent &callback)
{
    QueuePacket(packet, delay, 0, callback);
}

void TCustomBus::Disconnect()
{
    if (GetConnected())
        Close();
    // Fired even when nothing was open. The stop flag is cleared afterwards, so handlers still see
    // it as the failure left it.
    DoDisconnected();
    m_shouldStopImmediately = false;
}

void TCustomBus::DisconnectQuietly() noexcept
{
    ReportExceptions([this] { Disconnect(); });
}

void TCustomBus::OpenIfClosed()
{
    if (!GetConnected())
        Open();
}

void TCustomBus::SetBufferFull(bool value)
{
    // There is no test for a change: a repeated status frame fires OnStatusChanged again.
    m_bufferFull = value;
    DoStatusChanged();
}

void TCustomBus::SetBusActive(bool value)
{
    m_busActive = value;
    DoStatusChanged();
}

void TCustomBus::DoConnected()
{
    if (OnConnected)
        OnConnected(this);
}

void TCustomBus::DoDisconnected()
{
    if (OnDisconnected)
        OnDisconnected(this);
}

void TCustomBus::DoReady()
{
    if (OnReady)
        OnReady(this);
}

void TCustomBus::DoError(std::uint8_t code)
{
    if (OnError)
        OnError(this, code);
}

void TCustomBus::DoPacketReceived(const TPacket &packet)
{
    // A buffer-full frame thus raises two events, OnStatusChanged first and OnPacketReceived
    // second, and a handler of either already reads GetBufferFull() as true.
    if (packet.HasCommand()) {
        switch (packet.GetCommand()) {
        case CmdBusOff:
            SetBusActive(false);
            break;
        case CmdBusActive:
            SetBusActive(true);
            break;
        case CmdBufferFull:
            SetBufferFull(true);
            break;
        case CmdBufferReady:
            SetBufferFull(false);
            break;
        default:
            break;
        }
    }
    if (OnPacketReceived)
        OnPacketReceived(this, packet);
}

void TCustomBus::DoPacketSent(const TPacket &packet)
{
    if (OnPacketSent)
        OnPacketSent(this, packet);
}

void TCustomBus::DoStatusChanged()
{
    if (OnStatusChanged)
        OnStatusChanged(this);
}

void TCustomBus::FeedReceived(const std::uint8_t *bytes, int count)
{
    // Parse the whole chunk first, then deliver: a listener may free this
    // transport (and its parser) while it handles a frame.
    std::vector<std::unique_ptr<TPacket>> packets;
    // If Feed itself throws, the frames collected before that are still delivered below.
    try {
        m_parser.Feed(
            bytes, count, [&](std::unique_ptr<TPacket> packet) { packets.push_back(std::move(packet)); },
            [](const std::exception &e) { qCDebug(lcDebugOutput) << "Dropped a received frame:" << e.what(); });
    } catch (const std::exception &e) {
        qCDebug(lcDebugOutput) << "Receive path failed:" << e.what();
    }
    // Becomes null when a listener deletes this object. The frames are in a local vector, so
    // leaving the loop early frees them without touching a member.
    QPointer<TCustomBus> alive(this);
    for (const auto &packet : packets) {
        ReportExceptions([&] { DoPacketReceived(*packet); });
        if (!alive)
            return;
    }
}

bool TCustomBus::StopWithError(std::uint8_t code)
{
    if (m_shouldStopImmediately)
        return false;
    // Set before the handler runs, so a further failure raised from inside it is not reported
    // again. Nothing after DoError reads a member.
    m_shouldStopImmediately = true;
    DoError(code);
    return true;
}
