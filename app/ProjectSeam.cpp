/*
 * Gives the project its data folders, backup limit, program version and a replaceable way to
 * report errors.
 */
#include "app/ProjectSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

std::function<void(const QString &text)> ProjectSeamErrorHandler;

namespace {

int maxBackupRevisions = 5;

// Creates the folder with its parents on each call; an existing one is left alone. The result ends
// in "/", so a file name can be appended directly.
QString DataFolder(const QString &name)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/Tarnwell/") + name + QLatin1Char('/');
    QDir().mkpath(path);
    return path;
}

} // namespace

QString ProjectBackupsFolder() { return DataFolder(QStringLiteral("Backups")); }
QString ProjectPacketLogsFolder() { return DataFolder(QStringLiteral("Packet logs")); }
int ProjectMaxBackupRevisions() { return maxBackupRevisions; }
void SetProjectMaxBackupRevisions(int value) { maxBackupRevisions = value; }
QString ProjectProgramVersion() { return QCoreApplication::applicationVersion(); }

// Without an installed handler the text is dropped.
void ProjectShowErrorMessage(const QString &text)
{
    if (ProjectSeamErrorHandler)
        ProjectSeamErrorHandler(text);
}
