#include "TestMain.h"

#include "app/Startup.h"

#include <QStandardPaths>

void InstallTestEnvironment()
{
    QStandardPaths::setTestModeEnabled(true);
    InitializeUnits();
}
