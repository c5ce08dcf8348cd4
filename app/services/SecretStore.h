#pragma once

#include <QString>
#include <memory>
#include <optional>

// Where the home-controller passwords live: the system keyring, never the
// settings store. Each secret is filed under a key (the user name).
//
// Every operation reports whether the keyring could be reached; a keyring
// that is missing, refuses, or does not answer in time counts as absent, and
// then nothing is remembered.
class TSecretStore
{
public:
    virtual ~TSecretStore() = default;

    // True when the keyring can be used at all.
    virtual bool IsAvailable() = 0;
    // Stores Secret under Key, replacing what was there. False when the
    // keyring could not take it.
    virtual bool WriteSecret(const QString &key, const QString &secret) = 0;
    // The secret under Key; nothing when there is none or the keyring
    // could not be reached.
    virtual std::optional<QString> ReadSecret(const QString &key) = 0;
    // Forgets the secret under Key (a key without a secret is fine). False
    // when the keyring could not be reached.
    virtual bool DeleteSecret(const QString &key) = 0;
};

// The user's system keyring (Secret Service, KWallet, Windows Credential
// Manager or the macOS keychain) under the service name "Ostrane Tarnwell".
// An operation that takes longer than TimeoutMs counts as a missing keyring
// for the rest of the run.
std::unique_ptr<TSecretStore> CreateSystemKeyring(int timeoutMs = 5000);
