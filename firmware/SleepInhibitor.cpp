/*
 * Takes logind's sleep lock through one blocking D-Bus call and keeps it by owning the file
 * descriptor from the reply. Acquire fills m_lock only after its checks have passed, so a non-null
 * m_lock is the whole held state; Release and the destructor drop it. Built without
 * TARNWELL_HAVE_DBUS, Acquire reports failure and the other methods work unchanged.
 */
#include "firmware/SleepInhibitor.h"

#include <QCoreApplication>

#ifdef TARNWELL_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QUuid>
#endif

namespace {

#ifdef TARNWELL_HAVE_DBUS
// An unreachable logind must not hold the window up for long.
constexpr int InhibitCallTimeout = 3000;
#endif

} // namespace

// Defined here so that the header needs no D-Bus types.
struct TSleepInhibitor::TLock
{
#ifdef TARNWELL_HAVE_DBUS
    QDBusUnixFileDescriptor Descriptor;
#endif
};

TSleepInhibitor::TSleepInhibitor(QString busAddress) : m_busAddress(std::move(busAddress))
{
}

TSleepInhibitor::~TSleepInhibitor()
{
    Release();
}

bool TSleepInhibitor::Held() const
{
    return m_lock != nullptr;
}

bool TSleepInhibitor::Acquire()
{
    if (m_lock)
        return true;
#ifdef TARNWELL_HAVE_DBUS
    QString connectionName;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!m_busAddress.isEmpty()) {
        // Connections are registered by name within the process, so a fresh UUID keeps two
        // inhibitors from sharing one.
        connectionName = QStringLiteral("tarnwell-sleep-inhibitor-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        bus = QDBusConnection::connectToBus(m_busAddress, connectionName);
    }
    // Closes the private connection alone; the system bus connection is shared by the process and
    // stays open.
    const auto disconnect = [&] {
        if (!connectionName.isEmpty())
            QDBusConnection::disconnectFromBus(connectionName);
    };
    if (!bus.isConnected()) {
        m_error = QStringLiteral("No D-Bus: %1").arg(bus.lastError().message());
        disconnect();
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                       QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("Inhibit"));
    // Inhibit takes what, who, why and mode, in this order.
    call << QStringLiteral("sleep") << QCoreApplication::applicationName()
         << QCoreApplication::translate("TFirmwareUpgradeForm", "Mise à jour du micrologiciel")
         << QStringLiteral("block");
    const QDBusMessage reply = bus.call(call, QDBus::Block, InhibitCallTimeout);
    // The lock depends on the descriptor, not on the connection, so closing early does not release
    // it.
    disconnect();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
        || !reply.arguments().front().canConvert<QDBusUnixFileDescriptor>()) {
        m_error = reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage()
                                                             : QStringLiteral("logind gave no inhibitor lock");
        return false;
    }
    auto lock = std::make_unique<TLock>();
    lock->Descriptor = reply.arguments().front().value<QDBusUnixFileDescriptor>();
    // A reply of the right type can still carry an unusable descriptor, which would hold nothing.
    if (!lock->Descriptor.isValid()) {
        m_error = QStringLiteral("logind gave no inhibitor lock");
        return false;
    }
    m_lock = std::move(lock);
    m_error.clear();
    return true;
#else
    m_error = QStringLiteral("No D-Bus in this build");
    return false;
#endif
}

void TSleepInhibitor::Release()
{
    // The descriptor closes with the last copy of it.
    m_lock.reset();
}
