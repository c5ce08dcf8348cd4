#include "bus/ServerTrust.h"

#include <QSettings>

namespace {

const char *const TrustGroup = "ServerCertificates";

} // namespace

TServerTrust::TServerTrust(QString settingsFile)
    : m_settingsFile(std::move(settingsFile))
{
}

std::unique_ptr<QSettings> TServerTrust::OpenSettings() const
{
    std::unique_ptr<QSettings> settings;
    if (m_settingsFile.isEmpty())
        settings = std::make_unique<QSettings>(QStringLiteral("Ostrane"), QStringLiteral("Tarnwell"));
    else
        settings = std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
    settings->beginGroup(QLatin1String(TrustGroup));
    return settings;
}

QString TServerTrust::Key(const QString &host, int port)
{
    return host.trimmed().toLower() + QLatin1Char(':') + QString::number(port);
}

QByteArray TServerTrust::Fingerprint(const QString &host, int port) const
{
    const QString text = OpenSettings()->value(Key(host, port)).toString();
    return QByteArray::fromHex(text.toLatin1());
}

void TServerTrust::Remember(const QString &host, int port, const QByteArray &fingerprint)
{
    auto settings = OpenSettings();
    settings->setValue(Key(host, port), QString::fromLatin1(fingerprint.toHex()));
    settings->sync();
}

void TServerTrust::Forget(const QString &host, int port)
{
    auto settings = OpenSettings();
    settings->remove(Key(host, port));
    settings->sync();
}

QString TServerTrust::FormatFingerprint(const QByteArray &fingerprint)
{
    return QString::fromLatin1(fingerprint.toHex(':').toUpper());
}
