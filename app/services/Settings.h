#pragma once

#include "app/services/SecretStore.h"
#include "bus/ConnectionMethod.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>

class TApplicationSettings;

// The per-user preferences of the program, kept in Qt's settings store of
// organisation "Ostrane", application "Tarnwell" (the registry key
// HKEY_CURRENT_USER\Software\Ostrane\Tarnwell on Windows,
// ~/.config/Ostrane/Tarnwell.conf on Linux). Values an installation sets
// system-wide (/etc/xdg/Ostrane/Tarnwell.conf) are read when the user has none.
//
// Nothing is cached: every read goes to the store and every write is synced
// at once; a write the store refuses raises. Booleans are stored as 0 and 1
// (any non-zero number reads as true), integers as 32-bit numbers; a value
// that is missing or does not convert to its type reads its default.
//
// Home-controller passwords never go into the store: they live in the system
// keyring (TSecretStore). The group "Credentials" lists the remembered user
// names, enciphered with key index 0 of the stored-string cipher; only a
// password an older version stored there, enciphered with key index 1, stays
// beside its name until a keyring has taken it.

// Developer switches, booleans in the same store, all false by default.
class TDebugSettings
{
public:
    explicit TDebugSettings(TApplicationSettings &settings) : m_settings(settings) {}

    bool GetFastServiceMode() const;
    void SetFastServiceMode(bool value);
    bool GetDontWarnAddress255() const;
    void SetDontWarnAddress255(bool value);
    // Set outside the program only (typically system-wide).
    bool GetAllowDebugDialog() const;
    bool GetShowConfigPoints() const;
    void SetShowConfigPoints(bool value);
    bool GetShowCalibrationSettings() const;
    void SetShowCalibrationSettings(bool value);
    bool GetAllowSameFirmwareUpdate() const;
    void SetAllowSameFirmwareUpdate(bool value);
    bool GetShowXGLxRIndicator() const;
    void SetShowXGLxRIndicator(bool value);
    bool GetAutoStartFirmwareUpdate() const;
    void SetAutoStartFirmwareUpdate(bool value);
    bool GetAddModuleDialogShowModuleBuilds() const;
    void SetAddModuleDialogShowModuleBuilds(bool value);
    bool GetShowXGL2TouchVersion() const;
    void SetShowXGL2TouchVersion(bool value);
    bool GetShowHiddenPIRSettings() const;
    void SetShowHiddenPIRSettings(bool value);
    bool GetShowUnreleasedModules() const;
    void SetShowUnreleasedModules(bool value);

private:
    TApplicationSettings &m_settings;
};

// One remembered home-controller login, in plain text, for the caller.
struct TDomaryCredential
{
    QString UserName;
    QString Password;
};

class TApplicationSettings
{
public:
    // Store: the settings store to use; null opens the user's store of
    // "Ostrane"/"Tarnwell" (with the system-wide fallback). Keyring: where
    // passwords are kept; null means there is no keyring, so no password is
    // remembered. Runs the credential migration when the store still holds
    // passwords (see MigrateCredentials).
    explicit TApplicationSettings(std::unique_ptr<QSettings> store = nullptr,
                                  std::unique_ptr<TSecretStore> keyring = nullptr);
    ~TApplicationSettings();
    TApplicationSettings(const TApplicationSettings &) = delete;
    TApplicationSettings &operator=(const TApplicationSettings &) = delete;

    TDebugSettings &Debug() { return *m_debug; }
    const TDebugSettings &Debug() const { return *m_debug; }

    // Primitive readers: the stored value when it exists and converts, else
    // Default.
    bool ReadBoolDefault(const QString &name, bool defaultValue) const;
    int ReadIntegerDefault(const QString &name, int defaultValue) const;
    QString ReadStringDefault(const QString &name, const QString &defaultValue) const;
    // Named booleans of the main group (developer switches, notices).
    bool ReadFlag(const QString &name, bool defaultValue) const;
    void WriteFlag(const QString &name, bool value);
    // Primitive writers; each is synced at once and raises when refused.
    void WriteBool(const QString &name, bool value);
    void WriteInteger(const QString &name, int value);
    void WriteString(const QString &name, const QString &value);

    // Folder of the last project; the documents folder when unset or empty.
    QString GetProjectPath() const;
    void SetProjectPath(const QString &value);
    void SetSerialPort(const QString &value);
    QString GetTcpHost() const;
    void SetTcpHost(const QString &value);
    int GetTcpPort() const;
    void SetTcpPort(int value);
    QString GetDomaryHost() const;
    void SetDomaryHost(const QString &value);
    int GetDomaryPort() const;
    void SetDomaryPort(int value);
    // Whether the home-controller password is to be kept. False whenever
    // there is no keyring to keep it in, whatever the user chose.
    bool GetRememberCredentials() const;
    void SetRememberCredentials(bool value);
    // Whether a keyring is there to remember passwords in.
    bool CanRememberCredentials() const;
    // The user name as stored (enciphered; "admin" as the raw default).
    QString GetRawDomaryUsername() const;
    QString GetDomaryUsername() const;
    void SetDomaryUsername(const QString &name);
    TConnectionMethod GetConnectionMethod() const;
    void SetConnectionMethod(TConnectionMethod value);
    bool GetDecimalAddresses() const;
    void SetDecimalAddresses(bool value);
    bool GetShowAddressWarning() const;
    void SetShowAddressWarning(bool value);
    bool GetShowModuleNames() const;
    void SetShowModuleNames(bool value);
    bool GetShowCategories() const;
    void SetShowCategories(bool value);
    // Last action code chosen for a channel type, filed under the type's
    // display word (types that share a word share the value).
    void SetLastActionNumber(int channelType, int actionCode);
    void SetColumnWidth(int column, int width);
    // Recent projects, index 0 (History00) the newest, up to index 4.
    QString GetHistoryItem(int index) const;
    void SetHistoryItem(int index, const QString &path);
    bool GetOnlyWriteChanges() const;
    void SetOnlyWriteChanges(bool value);
    bool GetAdvancedUser() const;
    int GetModuleCategory() const;
    void SetModuleCategory(int value);
    // Navigator width in pixels; 500 when unset or 0.
    int GetNavigationTreeWidth() const;
    void SetNavigationTreeWidth(int value);
    bool GetEncryptedCredentials() const;
    bool GetUseBlindSunriseSunsetOptions() const;
    void SetUseBlindSunriseSunsetOptions(bool value);
    bool GetShowCompleteDataPacket() const;
    void SetShowCompleteDataPacket(bool value);
    bool GetShowHintMarkers() const;
    void SetShowHintMarkers(bool value);
    bool GetAutomaticallyConnectUSB() const;
    void SetAutomaticallyConnectUSB(bool value);
    bool GetDaylightSummerTimeClockSync() const;
    bool GetHasShownMemoryMapDifferencesPopup() const;
    void SetHasShownMemoryMapDifferencesPopup(bool value);
    bool GetAutoBackup() const;
    void SetAutoBackup(bool value);
    int GetMaxNumberBackupRevisions() const;
    void SetMaxNumberBackupRevisions(int value);
    bool GetHasShownIntroScreen() const;
    void SetHasShownIntroScreen(bool value);

    // Remembered home-controller logins. The user name is listed in the
    // store (enciphered); the password goes to the keyring, or nowhere
    // when there is none.
    void SaveCredential(const QString &userName, const QString &password);
    // Forgets the password; the user stays listed.
    void ClearCredential(const QString &userName);
    // The listed user names, deciphered, in the store's order.
    QStringList GetCredentialUserNames() const;
    // The user with the password the keyring holds, else the one an older
    // version left in the store that no keyring has taken yet; an empty
    // password when there is neither.
    TDomaryCredential LoadCredential(const QString &userName) const;
    // Moves every password still in the store into the keyring and deletes
    // it from the store once the keyring has confirmed it; a store of an
    // older version with plain user names gets them enciphered first. A
    // password no keyring takes (none there, or it refuses) stays in the
    // store, enciphered, for a later start. Safe to run again: a migrated
    // store is left as it is.
    void MigrateCredentials();

    // Advanced (service) mode of the main window, for this run only.
    bool GetAdvancedMode() const { return m_advancedMode; }
    void SetAdvancedMode(bool value) { m_advancedMode = value; }
    // Offer the 4-key glass panel's firmware for the glass panel with
    // motion detector, for this run only.
    bool GetFlashXGL4Firmware() const { return m_flashXGL4Firmware; }
    void SetFlashXGL4Firmware(bool value) { m_flashXGL4Firmware = value; }
    static constexpr bool IsBeta() { return false; }

    // The store's location (a file name, or a registry path on Windows).
    QString StoreLocation() const;

private:
    QVariant ReadValue(const QString &name) const;
    void WriteValue(const QString &name, const QVariant &value);
    void RemoveValue(const QString &name);
    // Puts Password into the keyring under UserName (an empty one is
    // removed from it); true once the keyring has confirmed it.
    bool KeepPassword(const QString &userName, const QString &password);
    template <typename F>
    void Change(const QString &name, F change);

    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<TSecretStore> m_keyring;
    std::unique_ptr<TDebugSettings> m_debug;
    bool m_advancedMode = false;
    bool m_flashXGL4Firmware = false;
};
