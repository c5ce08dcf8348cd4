#pragma once

// What the project takes from the application's settings and services.
// Stand-ins until those land: the data folders below the per-user data
// location, the kept number of backups, the program version and the error
// box (recorded by tests through ProjectSeamErrorHandler).

#include <QString>
#include <functional>

QString ProjectBackupsFolder();
QString ProjectPacketLogsFolder();
int ProjectMaxBackupRevisions();
void SetProjectMaxBackupRevisions(int value);
QString ProjectProgramVersion();
void ProjectShowErrorMessage(const QString &text);
extern std::function<void(const QString &text)> ProjectSeamErrorHandler;
