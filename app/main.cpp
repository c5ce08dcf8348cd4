#include "app/AppServices.h"
#include "app/ShellWindow.h"
#include "app/Startup.h"
#include "app/UiServices.h"

#include <QApplication>
#include <exception>

int main(int argc, char *argv[])
{
    InitializeUnits();
    int result = 0;
    {
        QApplication application(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Ostrane"));
        QApplication::setApplicationName(QStringLiteral("Tarnwell"));
        QApplication::setApplicationDisplayName(QStringLiteral("Tarnwell"));
        try {
            InitializeApplicationServices();
        } catch (const std::exception &e) {
            // Without settings the program cannot start: say why.
            ShowErrorMessage(QString::fromUtf8(e.what()));
            FinalizeApplicationServices();
            FinalizeUnits();
            return 1;
        }

        {
            TShellWindow window;
            window.show();
            result = application.exec();
        }
    }
    FinalizeApplicationServices();
    FinalizeUnits();
    return result;
}
