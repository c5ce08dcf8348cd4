#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QSettings;

// Certificates of network bus servers trusted on first use: the SHA-256
// fingerprint of the certificate a server showed the first time it was
// reached, kept per host and port in the settings. A server whose
// certificate no authority of the system vouches for is accepted only while
// it keeps showing that same certificate.
class TServerTrust
{
public:
    // SettingsFile names an INI file to keep the fingerprints in; empty means
    // the program's own settings.
    explicit TServerTrust(QString settingsFile = {});

    // The remembered fingerprint (raw SHA-256 bytes), or empty.
    QByteArray Fingerprint(const QString &host, int port) const;
    void Remember(const QString &host, int port, const QByteArray &fingerprint);
    // Drops the remembered certificate, so that the next connection trusts
    // whatever the server shows then (after the user replaced the server).
    void Forget(const QString &host, int port);

    // Upper-case hex pairs separated by colons, as certificate tools show them.
    static QString FormatFingerprint(const QByteArray &fingerprint);

private:
    std::unique_ptr<QSettings> OpenSettings() const;
    static QString Key(const QString &host, int port);

    QString m_settingsFile;
};
