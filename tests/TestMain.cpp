#include "TestMain.h"

#include <QLocale>
#include <gtest/gtest.h>

#ifdef TARNWELL_TEST_GUI
#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TTestApplication application(argc, argv);
    TTestApplication::setOrganizationName(QStringLiteral("Ostrane"));
    TTestApplication::setApplicationName(QStringLiteral("TarnwellTests"));
    QLocale::setDefault(QLocale::c());
    InstallTestEnvironment();
    return RUN_ALL_TESTS();
}
