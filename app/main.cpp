#include "app/AppServices.h"
#include "app/MainForm.h"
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
            // The main window owns the project; both go before the services.
            TMainForm window;
            window.show();
            // A project that cannot be read is reported like any failed open
            // and the program starts without it.
            window.OpenCommandLineProject(QApplication::arguments().mid(1));
            result = application.exec();
        }
    }
    FinalizeApplicationServices();
    FinalizeUnits();
    return result;
}
