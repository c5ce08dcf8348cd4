#include "app/services/SecretStore.h"

#include "bus/Diagnostics.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

const QString ServiceName = QStringLiteral("Ostrane Tarnwell");

// The system keyring through QtKeychain. Its jobs are asynchronous; each
// operation here waits for its job in a local event loop, at most TimeoutMs.
// After a job that timed out or found no keyring backend, the keyring counts
// as absent for the rest of the run (no further waits).
class TSystemKeyring final : public TSecretStore
{
public:
    explicit TSystemKeyring(int timeoutMs) : m_timeoutMs(timeoutMs) {}

    bool IsAvailable() override
    {
        if (!m_probed) {
            m_probed = true;
            // Reading an entry nobody wrote tells whether a backend answers.
            auto *job = new QKeychain::ReadPasswordJob(ServiceName);
            job->setKey(QStringLiteral("tarnwell-keyring-probe"));
            const auto result = Run(job, nullptr);
            if (result == QKeychain::NoError || result == QKeychain::EntryNotFound)
                m_available = true;
        }
        return m_available;
    }

    bool WriteSecret(const QString &key, const QString &secret) override
    {
        if (!IsAvailable())
            return false;
        auto *job = new QKeychain::WritePasswordJob(ServiceName);
        job->setKey(key);
        job->setTextData(secret);
        return Run(job, nullptr) == QKeychain::NoError;
    }

    std::optional<QString> ReadSecret(const QString &key) override
    {
        if (!IsAvailable())
            return std::nullopt;
        auto *job = new QKeychain::ReadPasswordJob(ServiceName);
        job->setKey(key);
        QString secret;
        if (Run(job, &secret) != QKeychain::NoError)
            return std::nullopt;
        return secret;
    }

    bool DeleteSecret(const QString &key) override
    {
        if (!IsAvailable())
            return false;
        auto *job = new QKeychain::DeletePasswordJob(ServiceName);
        job->setKey(key);
        const auto result = Run(job, nullptr);
        return result == QKeychain::NoError || result == QKeychain::EntryNotFound;
    }

private:
    // Starts Job (which frees itself when done) and waits for it. Secret,
    // when given, receives a read job's text.
    QKeychain::Error Run(QKeychain::Job *job, QString *secret)
    {
        job->setAutoDelete(true);
        job->setInsecureFallback(false); // never a plain-text file instead
        QEventLoop loop;
        bool finished = false;
        QKeychain::Error error = QKeychain::OtherError;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
            finished = true;
            error = done->error();
            if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
                qCDebug(lcDebugOutput) << "Keyring:" << done->errorString();
            if (secret && error == QKeychain::NoError)
                if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                    *secret = read->textData();
            loop.quit();
        });
        QTimer::singleShot(m_timeoutMs, &loop, &QEventLoop::quit);
        job->start();
        if (!finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!finished) {
            QObject::disconnect(job, nullptr, &loop, nullptr);
            qCDebug(lcDebugOutput) << "Keyring: no answer within" << m_timeoutMs << "ms; passwords are not kept";
            m_available = false;
            m_probed = true;
            return QKeychain::OtherError;
        }
        if (error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented) {
            m_available = false;
            m_probed = true;
        }
        return error;
    }

    const int m_timeoutMs;
    bool m_probed = false;
    bool m_available = false;
};

} // namespace

std::unique_ptr<TSecretStore> CreateSystemKeyring(int timeoutMs)
{
    return std::make_unique<TSystemKeyring>(timeoutMs);
}
