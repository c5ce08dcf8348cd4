/*
 * Sets up and tears down the program's shared services, and finds its data folders and help pages.
 * Each singleton has a private owner and a public raw pointer, and the Replace functions change
 * both together. Initialization needs the Qt application object, and finalization undoes it.
 */
#include "app/services/AppServices.h"

#include "app/services/SecretStore.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "app/services/VersionInfo.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

TApplicationSettings *ApplicationSettings = nullptr;
TVersionInfo *VersionInfo = nullptr;

namespace {

// These own the objects; the public pointers above only mirror them and must be changed through
// the Replace functions.
std::unique_ptr<TApplicationSettings> OwnedSettings;
std::unique_ptr<TVersionInfo> OwnedVersionInfo;

QString DataFolder(const char *name)
{
    return ProgramDataFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                             QString::fromLatin1(name));
}

} // namespace

std::unique_ptr<TApplicationSettings> ReplaceApplicationSettings(std::unique_ptr<TApplicationSettings> settings)
{
    // The swap leaves the old object in the parameter, and returning it keeps it alive until the
    // caller lets go.
    std::swap(OwnedSettings, settings);
    ApplicationSettings = OwnedSettings.get();
    return settings;
}

std::unique_ptr<TVersionInfo> ReplaceVersionInfo(std::unique_ptr<TVersionInfo> info)
{
    std::swap(OwnedVersionInfo, info);
    VersionInfo = OwnedVersionInfo.get();
    return info;
}

void InitializeApplicationServices()
{
    ReplaceVersionInfo(std::make_unique<TVersionInfo>(QCoreApplication::applicationFilePath(), ProgramVersionRecord()));
    ReplaceApplicationSettings(std::make_unique<TApplicationSettings>(nullptr, CreateSystemKeyring()));
    RouteExceptionsToMessageBoxes();
}

void RouteExceptionsToMessageBoxes()
{
    SetExceptionReporter([](const QString &message) { ShowErrorMessage(message); });
}

void FinalizeApplicationServices()
{
    SetExceptionReporter({});
    // The returned object is dropped at the end of the statement, when the public pointer is
    // already null, so a destructor cannot reach its own object through it.
    ReplaceApplicationSettings(nullptr);
    ReplaceVersionInfo(nullptr);
}

QString GetSpecialFolderPath(QStandardPaths::StandardLocation folder, bool create)
{
    const QString path = QStandardPaths::writableLocation(folder);
    // The result of mkpath is ignored: the path comes back even when the folder could not be made.
    if (!path.isEmpty() && create)
        QDir().mkpath(path);
    return path;
}

QString ProgramDataFolder(const QString &base, const QString &name)
{
    // A relative base would make the folder depend on the current working directory.
    if (base.isEmpty() || QDir::isRelativePath(base))
        throw Exception(QStringLiteral("The user's data folder is not known (\"%1\"); the %2 folder cannot be placed")
                            .arg(base, name));
    // cleanPath merges doubled separators, as when the base already ends with one, and strips a
    // trailing one, so the final slash is added after it.
    const QString folder = QDir::cleanPath(base + QStringLiteral("/Tarnwell/") + name) + QLatin1Char('/');
    QDir().mkpath(folder);
    return folder;
}

QString BackupsFolder()
{
    return DataFolder("Backups");
}

QString PacketLogsFolder()
{
    return DataFolder("Packet logs");
}

void OpenLocalHelpPage(const QString &fileName, const QString &anchor)
{
    QUrl url = QUrl::fromLocalFile(fileName);
    QString fragment = anchor;
    // QUrl puts the # in itself, so "#act_0101" must be passed as "act_0101"; a # left in would
    // count as part of the anchor's name.
    if (fragment.startsWith(QLatin1Char('#')))
        fragment.remove(0, 1);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    if (!QDesktopServices::openUrl(url))
        throw Exception(QCoreApplication::translate("AppServices", "No program could open %1")
                            .arg(QDir::toNativeSeparators(fileName)));
}
