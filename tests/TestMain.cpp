#include "TestMain.h"

#include <QDir>
#include <QLocale>
#include <gtest/gtest.h>

#ifdef TARNWELL_TEST_GUI
#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

QString TestBuildPath(const char *fromExecutable)
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QString::fromUtf8(fromExecutable)));
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef TARNWELL_TEST_GUI
    // Windows are tested offscreen unless a display is asked for explicitly
    // (QT_QPA_PLATFORM=xcb under xvfb-run for screenshots); the test list is
    // also taken this way at build time.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TTestApplication application(argc, argv);
    TTestApplication::setOrganizationName(QStringLiteral("Ostrane"));
    TTestApplication::setApplicationName(QStringLiteral("TarnwellTests"));
    QLocale::setDefault(QLocale::c());
    InstallTestEnvironment();
    return RUN_ALL_TESTS();
}
