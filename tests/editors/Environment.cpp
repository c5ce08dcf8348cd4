#include "TestMain.h"

#include "app/dialogs/ConfigForms.h"
#include "app/dialogs/QtUiServices.h"
#include "app/services/UiServices.h"
#include "editors/ConfigFormClasses.h"
#include "models/ModelClasses.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>

// Editor tests never touch the user's files: the home, data and config
// folders and both settings scopes point into one temporary folder for the
// whole run. The model classes and the program's editors are registered
// once, as the program does at start-up.
void InstallTestEnvironment()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarnwell-editor-tests-XXXXXX"));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, home.path() + QStringLiteral("/user-settings"));
        QSettings::setPath(format, QSettings::SystemScope, home.path() + QStringLiteral("/system-settings"));
    }
    InitializeModelUnit();
    SetDefaultUiServices(&QtUiServices());
    RegisterConfigForms(ConfigFormRegistry());
}
