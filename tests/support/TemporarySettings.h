#pragma once

// A settings store of its own for one test: a file in a temporary folder and
// an in-memory keyring, so no test reads or writes the user's real settings
// or keyring. Start() creates the settings object over that file as the
// program does at start-up and makes it the global ApplicationSettings until
// the helper goes away.

#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "support/MemoryKeyring.h"

#include <QSettings>
#include <QTemporaryDir>
#include <memory>

class TTemporarySettings
{
public:
    TTemporarySettings() = default;
    ~TTemporarySettings() { ReplaceApplicationSettings(std::move(m_previous)); }
    TTemporarySettings(const TTemporarySettings &) = delete;
    TTemporarySettings &operator=(const TTemporarySettings &) = delete;

    QString FileName() const { return m_folder.filePath(QStringLiteral("Tarnwell.conf")); }
    // A direct view of the store, as another program would see the file.
    std::unique_ptr<QSettings> Raw() const { return std::make_unique<QSettings>(FileName(), QSettings::IniFormat); }
    TKeyringContents &Keyring() { return *m_keyring; }

    // (Re)starts the settings over the file: a new start of the program.
    // WithKeyring = false plays a machine without a keyring.
    TApplicationSettings &Start(bool withKeyring = true)
    {
        std::unique_ptr<TSecretStore> keyring;
        if (withKeyring)
            keyring = std::make_unique<TMemoryKeyring>(m_keyring);
        auto previous = ReplaceApplicationSettings(
            std::make_unique<TApplicationSettings>(Raw(), std::move(keyring)));
        if (!m_started) {
            m_previous = std::move(previous);
            m_started = true;
        }
        return *ApplicationSettings;
    }

    TApplicationSettings &Settings() { return m_started ? *ApplicationSettings : Start(); }

private:
    QTemporaryDir m_folder;
    std::shared_ptr<TKeyringContents> m_keyring = std::make_shared<TKeyringContents>();
    std::unique_ptr<TApplicationSettings> m_previous;
    bool m_started = false;
};
