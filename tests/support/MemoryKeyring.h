#pragma once

#include "app/services/SecretStore.h"

#include <QString>
#include <map>
#include <memory>

// An in-memory keyring for tests: never the user's real one. Its contents
// outlive the settings object that uses it, as a real keyring outlives the
// program; Available = false plays a machine without a keyring, and
// RefuseWrites a keyring that answers but does not take a new secret (locked,
// full, or denied by the user).
struct TKeyringContents
{
    std::map<QString, QString> Secrets;
    bool Available = true;
    bool RefuseWrites = false;
};

class TMemoryKeyring final : public TSecretStore
{
public:
    explicit TMemoryKeyring(std::shared_ptr<TKeyringContents> contents) : m_contents(std::move(contents)) {}

    bool IsAvailable() override { return m_contents->Available; }
    bool WriteSecret(const QString &key, const QString &secret) override
    {
        if (!m_contents->Available || m_contents->RefuseWrites)
            return false;
        m_contents->Secrets[key] = secret;
        return true;
    }
    std::optional<QString> ReadSecret(const QString &key) override
    {
        if (!m_contents->Available)
            return std::nullopt;
        const auto it = m_contents->Secrets.find(key);
        if (it == m_contents->Secrets.end())
            return std::nullopt;
        return it->second;
    }
    bool DeleteSecret(const QString &key) override
    {
        if (!m_contents->Available)
            return false;
        m_contents->Secrets.erase(key);
        return true;
    }

private:
    std::shared_ptr<TKeyringContents> m_contents;
};
