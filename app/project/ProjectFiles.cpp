// The files that accompany a project outside its own file: numbered backups
// and one packet-log file per opened project.

#include "app/project/Project.h"

#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "bus/PacketLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <map>

namespace {

// Packet-log files kept per project, and attempts at creating a new one.
constexpr int KeptPacketLogs = 9;
constexpr int PacketLogAttempts = 3;

// Backups of a project: Base.<revision>.tnp, the revision in decimal digits.
struct TBackup
{
    int Revision;
    QString FileName;
};

std::vector<TBackup> ListBackups(const QDir &folder, const QString &base)
{
    std::vector<TBackup> backups;
    const QString prefix = base + QLatin1Char('.');
    const QString suffix = QStringLiteral(".tnp");
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix) || name.size() <= prefix.size() + suffix.size())
            continue;
        const QString middle = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (!std::all_of(middle.begin(), middle.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
            continue;
        bool ok = false;
        const qlonglong revision = middle.toLongLong(&ok);
        if (!ok || revision >= std::numeric_limits<int>::max())
            continue;
        backups.push_back({static_cast<int>(revision), name});
    }
    std::sort(backups.begin(), backups.end(), [](const TBackup &a, const TBackup &b) { return a.Revision < b.Revision; });
    return backups;
}

QString PacketLogStamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd_HH'h'mm'm'ss"));
}

// Names the program gives its packet-log files: <base>.<stamp>s.log.
bool IsPacketLogName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^.*\.\d{4}-\d\d-\d\d_\d\dh\d\dm\d\ds\.log$)"));
    return pattern.match(name).hasMatch();
}

} // namespace

QString LogFileBaseName(const QString &fileName)
{
    for (qsizetype i = fileName.size() - 5; i >= 0; --i)
        if (fileName[i] == QLatin1Char('.'))
            return fileName.left(i);
    return {};
}

bool TProject::SaveBackup()
{
    const QString base = QFileInfo(m_fileName).fileName().chopped(std::min<qsizetype>(4, QFileInfo(m_fileName).fileName().size()));
    const QDir folder(BackupsFolder());
    const std::vector<TBackup> backups = ListBackups(folder, base);
    const int next = backups.empty() ? 1 : backups.back().Revision + 1;

    const QString projectFile = m_fileName;
    // The saved copy stands for the project file written before the backup;
    // a backup that fails must not make that file count as unsaved.
    std::unique_ptr<TProject> savedCopy = std::move(m_savedCopy);
    m_fileName = folder.filePath(QStringLiteral("%1.%2.tnp").arg(base).arg(next));
    try {
        Save(false);
    } catch (...) {
        m_fileName = projectFile;
        m_savedCopy = std::move(savedCopy);
        throw;
    }
    m_fileName = projectFile;

    // The old backups go only once the new one is complete.
    const int excess = static_cast<int>(backups.size()) + 1 - ApplicationSettings->GetMaxNumberBackupRevisions();
    for (int i = 0; i < std::min<int>(excess, static_cast<int>(backups.size())); ++i)
        QFile::remove(folder.filePath(backups[static_cast<size_t>(i)].FileName));
    return true;
}

void TProject::StartPacketLog()
{
    StopPacketLog();
    PrunePacketLogs();
    const QString name = QFileInfo(m_fileName).fileName();
    const QDir folder(PacketLogsFolder());
    for (int attempt = 0; attempt < PacketLogAttempts && !m_packetLogFile; ++attempt) {
        auto file = std::make_unique<QFile>(
            folder.filePath(QStringLiteral("%1.%2s.log").arg(name, PacketLogStamp(CurrentTime()))));
        // Appending: a second log started within the same second keeps the
        // first one's lines. Unbuffered: every line is on disk at once.
        if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            m_packetLogFile = std::move(file);
    }
    if (!m_packetLogFile)
        return;
    m_packetLogLink = std::make_unique<TProjectLink>();
    m_packetLogLink->OnPacketLogged = [this](TBrindo *) { PacketLogged(); };
    AddProjectLink(m_packetLogLink.get());
}

void TProject::StopPacketLog()
{
    if (!m_packetLogFile)
        return;
    m_packetLogFile->close();
    m_packetLogFile.reset();
    if (m_packetLogLink) {
        RemoveProjectLink(m_packetLogLink.get());
        m_packetLogLink.reset();
    }
}

void TProject::PacketLogged()
{
    if (!m_packetLogFile || PacketLog().GetCount() == 0)
        return;
    m_packetLogFile->write(PacketLog().GetEvent(PacketLog().GetCount() - 1).ToLine().toUtf8());
}

void TProject::PrunePacketLogs()
{
    const QDir folder(PacketLogsFolder());
    std::map<QString, QStringList> runs;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (IsPacketLogName(name))
            runs[LogFileBaseName(name)].append(name);
    for (const auto &[base, names] : runs)
        for (qsizetype i = 0; i + KeptPacketLogs < names.size(); ++i)
            QFile::remove(folder.filePath(names[i]));
}
