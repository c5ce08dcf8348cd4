#pragma once

#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

class TApplicationSettings;
class TVersionInfo;

// What the whole program shares: the settings and version singletons, the
// program's data folders, the opener of local help pages and the new-version
// thread. The message and input boxes are in app/UiServices.h.

// The two start-up singletons; null outside InitializeApplicationServices ..
// FinalizeApplicationServices.
extern TApplicationSettings *ApplicationSettings;
extern TVersionInfo *VersionInfo;

// After the application object, before any window: creates VersionInfo (the
// program's own record) and ApplicationSettings (the user's store and the
// system keyring), and routes the exceptions caught at handler boundaries to
// ShowErrorMessage.
void InitializeApplicationServices();
// Routes the exceptions caught at handler boundaries (bus/Diagnostics.h) to
// ShowErrorMessage.
void RouteExceptionsToMessageBoxes();
// After the windows are gone: frees both singletons.
void FinalizeApplicationServices();

// Replace a singleton (start-up code and tests); each returns the previous one.
std::unique_ptr<TApplicationSettings> ReplaceApplicationSettings(std::unique_ptr<TApplicationSettings> settings);
std::unique_ptr<TVersionInfo> ReplaceVersionInfo(std::unique_ptr<TVersionInfo> info);

// The path of a standard folder; created with its parents when Create is set
// and it is missing. Empty when the platform has no such folder.
QString GetSpecialFolderPath(QStandardPaths::StandardLocation folder, bool create);

// The program's data folders, below the user's local data folder
// ("<data>/Tarnwell/Backups/" and "<data>/Tarnwell/Packet logs/"), created
// with their parents on first use (a failure to create shows when the file
// is written). Each ends with a separator. Raises when the platform gives no
// usable data folder, rather than pointing at the file-system root.
QString BackupsFolder();
QString PacketLogsFolder();
// The same rule for any data folder Base (an absolute path): Base +
// "/Tarnwell/" + Name + "/". Raises when Base is empty or relative.
QString ProgramDataFolder(const QString &base, const QString &name);

// Opens a local HTML page at Anchor ("#act_0101"; may be empty) in the
// program registered for it. Raises when nothing could open it.
void OpenLocalHelpPage(const QString &fileName, const QString &anchor);

// Would ask whether a newer program exists: it makes no network access and
// only raises its done flag. Frees itself when it ends; the finished signal
// reaches the main thread.
class TOnlineVersionThread : public QThread
{
    Q_OBJECT
public:
    bool NewVersionAvailable() const { return m_newVersionAvailable; }
    bool Done() const { return m_done; }

    // Starts a thread; OnDone runs on Receiver's thread when it has ended.
    template <typename F>
    static TOnlineVersionThread *Start(QObject *receiver, F onDone)
    {
        auto *thread = new TOnlineVersionThread;
        connect(thread, &QThread::finished, receiver, [thread, onDone] { onDone(*thread); });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        return thread;
    }

protected:
    void run() override { m_done = true; }

private:
    TOnlineVersionThread() = default;

    std::atomic_bool m_newVersionAvailable{false};
    std::atomic_bool m_done{false};
};
