#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QSettings;

// What is known of network bus servers, per host and port, in the settings:
// - the SHA-256 fingerprint of the certificate a server showed the first
//   time it was reached (trust on first use). A server whose certificate no
//   authority of the system vouches for is accepted only while it keeps
//   showing that same certificate;
// - that a server once completed a TLS session (whatever vouched for it).
// A server with either is never reached in plain TCP again.
class TServerTrust
{
public:
    // SettingsFile names an INI file to keep the fingerprints in; empty means
    // the program's own settings.
    explicit TServerTrust(QString settingsFile = {});

    // The remembered fingerprint (raw SHA-256 bytes), or empty.
    QByteArray Fingerprint(const QString &host, int port) const;
    void Remember(const QString &host, int port, const QByteArray &fingerprint);
    // Notes that the server completed a TLS session.
    void RememberTls(const QString &host, int port);
    // The server has a remembered certificate or once completed a TLS session.
    bool SpokeTls(const QString &host, int port) const;
    // Drops all that is known of the server, so that the next connection
    // trusts whatever the server shows then (after the user replaced it).
    void Forget(const QString &host, int port);

    // Upper-case hex pairs separated by colons, as certificate tools show them.
    static QString FormatFingerprint(const QByteArray &fingerprint);

private:
    std::unique_ptr<QSettings> OpenSettings(const char *group) const;
    static QString Key(const QString &host, int port);

    QString m_settingsFile;
};
