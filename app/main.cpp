#include "app/AppServices.h"
#include "app/MainForm.h"
#include "app/Startup.h"
#include "app/StartupWindows.h"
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
        TStartupWindows windows;
        try {
            InitializeApplicationServices();
            windows.Create();
        } catch (const std::exception &e) {
            // Without its settings or one of its windows the program cannot
            // start: say why.
            ShowErrorMessage(QString::fromUtf8(e.what()));
            ShutdownProgram(windows);
            return 1;
        }
        MainForm->show();
        // A project that cannot be read is reported like any failed open
        // and the program starts without it.
        MainForm->OpenCommandLineProject(QApplication::arguments().mid(1));
        result = application.exec();
        ShutdownProgram(windows);
    }
    return result;
}
