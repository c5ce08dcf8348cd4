/*
 * Keeps two settings groups, one of certificate fingerprints and one of TLS flags, both addressed
 * by the same host and port key. Each access opens its own settings object, so nothing but the
 * file name is held between calls. Changes are synced before the method returns, and SpokeTls
 * combines both groups.
 */
#include "bus/ServerTrust.h"

#include <QSettings>

namespace {

const char *const TrustGroup = "ServerCertificates";
const char *const TlsGroup = "ServerTls";

} // namespace

TServerTrust::TServerTrust(QString settingsFile)
    : m_settingsFile(std::move(settingsFile))
{
}

std::unique_ptr<QSettings> TServerTrust::OpenSettings(const char *group) const
{
    std::unique_ptr<QSettings> settings;
    if (m_settingsFile.isEmpty())
        settings = std::make_unique<QSettings>(QStringLiteral("Ostrane"), QStringLiteral("Tarnwell"));
    else
        settings = std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
    settings->beginGroup(QLatin1String(group));
    return settings;
}

// Trimming and lower-casing let different spellings of a host share one entry: " Bus.LAN " with
// port 6000 gives "bus.lan:6000".
QString TServerTrust::Key(const QString &host, int port)
{
    return host.trimmed().toLower() + QLatin1Char(':') + QString::number(port);
}

QByteArray TServerTrust::Fingerprint(const QString &host, int port) const
{
    const QString text = OpenSettings(TrustGroup)->value(Key(host, port)).toString();
    return QByteArray::fromHex(text.toLatin1());
}

void TServerTrust::Remember(const QString &host, int port, const QByteArray &fingerprint)
{
    auto settings = OpenSettings(TrustGroup);
    settings->setValue(Key(host, port), QString::fromLatin1(fingerprint.toHex()));
    settings->sync();
}

// An entry already set is left alone, so repeated connections write nothing.
void TServerTrust::RememberTls(const QString &host, int port)
{
    auto settings = OpenSettings(TlsGroup);
    if (settings->value(Key(host, port)).toBool())
        return;
    settings->setValue(Key(host, port), true);
    settings->sync();
}

bool TServerTrust::SpokeTls(const QString &host, int port) const
{
    return !Fingerprint(host, port).isEmpty() || OpenSettings(TlsGroup)->value(Key(host, port)).toBool();
}

// Both groups must be cleared: a leftover in either keeps SpokeTls true, which rules out plain
// TCP.
void TServerTrust::Forget(const QString &host, int port)
{
    for (const char *group : {TrustGroup, TlsGroup}) {
        auto settings = OpenSettings(group);
        settings->remove(Key(host, port));
        settings->sync();
    }
}

QString TServerTrust::FormatFingerprint(const QByteArray &fingerprint)
{
    return QString::fromLatin1(fingerprint.toHex(':').toUpper());
}
