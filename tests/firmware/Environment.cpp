#include "TestMain.h"

#include "models/ModelClasses.h"

#ifndef TARNWELL_FIRMWARE_TESTS_PLAIN
#include "app/dialogs/QtUiServices.h"
#include "app/services/UiServices.h"
#include "tools/ConnectionDialog.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#endif

// The firmware tests build modules through the model classes. With the
// windows (the full build) they also keep away from the user's files: home,
// data and config folders and both settings scopes point into a temporary
// folder for the whole run.
void InstallTestEnvironment()
{
#ifndef TARNWELL_FIRMWARE_TESTS_PLAIN
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarnwell-firmware-tests-XXXXXX"));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, home.path() + QStringLiteral("/user-settings"));
        QSettings::setPath(format, QSettings::SystemScope, home.path() + QStringLiteral("/system-settings"));
    }
    SetDefaultUiServices(&QtUiServices());
    InstallConnectionWizard();
#endif
    InitializeModelUnit();
}
