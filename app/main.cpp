#include "app/Startup.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    InitializeUnits();
    int result = 0;
    {
        QApplication application(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Ostrane"));
        QApplication::setApplicationName(QStringLiteral("Tarnwell"));
        QApplication::setApplicationDisplayName(QStringLiteral("Tarnwell"));

        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Tarnwell"));
        window.resize(1024, 700);
        window.show();
        result = application.exec();
    }
    FinalizeUnits();
    return result;
}
