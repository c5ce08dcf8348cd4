#include "tools/ProgramStart.h"

#include "app/services/AppServices.h"
#include "app/shell/MainForm.h"
#include "app/shell/Startup.h"
#include "app/shell/StartupWindows.h"
#include "app/shell/StartupWarmUp.h"
#include "app/services/UiServices.h"
#include "app/dialogs/ConfigForms.h"
#include "editors/ConfigFormClasses.h"
#include "editors/DisplayTexts.h"
#include "editors/RestartingModuleDialog.h"
#include "editors/ProgramStepOverviewForm.h"
#include "firmware/FirmwareCatalogueInstall.h"
#include "firmware/FirmwareWindows.h"
#include "tools/ActionDialogFactory.h"
#include "tools/ConnectionDialog.h"
#include "tools/LoggingForm.h"
#include "tools/ModuleToolWindows.h"
#include "tools/NewControlDialog.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>
#include <exception>

// The program itself: it sits above every layer and installs the windows of
// the upper layers into the hooks of the lower ones.
int RunProgram(int argc, char *argv[], const std::function<void(QWidget &mainWindow)> &beforeShow)
{
    // Font and picture set-up on a worker thread while this one builds the
    // catalogues and the windows.
    TStartupWarmUp warmUp;
    InitializeUnits();
    InstallConnectionWizard();
    InstallPacketMonitor();
    RegisterConfigForms(ConfigFormRegistry());
    InstallLiveControl();
    InstallProgramStepOverview();
    int result = 0;
    {
        QApplication application(argc, argv);
        const TStartupWarmUp::TApplicationSteps warmUpSteps(warmUp);
        QApplication::setOrganizationName(QStringLiteral("Ostrane"));
        QApplication::setApplicationName(QStringLiteral("Tarnwell"));
        QApplication::setApplicationDisplayName(QStringLiteral("Tarnwell"));
        // Qt's standard buttons and titles in the user's language (French on
        // a French system, like the program's own texts), before any window.
        const std::unique_ptr<QTranslator> qtTexts = InstallQtTranslations(QLocale::system());
        // The editors' words, in the language just installed.
        InitializeDisplayTexts();
        TStartupWindows windows;
        // The action dialog and the macro wizard of the main window's
        // commands, from the main window's creation until it is gone.
        struct TActionDialogsInstalled
        {
            TActionDialogFactory Previous = InstallActionDialogs();
            ~TActionDialogsInstalled() { SetActionDialogFactory(std::move(Previous)); }
        } actionDialogs;
        try {
            InitializeApplicationServices();
            // Loads the firmware images in the background; shutdown stops it.
            InstallFirmwareCatalogue();
            windows.Create();
            InstallFirmwareWindows(*MainForm);
            InstallRestartingModuleDialog(*MainForm);
            InstallModuleToolWindows(*MainForm);
        } catch (const std::exception &e) {
            // Without its settings or one of its windows the program cannot
            // start: say why.
            ShowErrorMessage(QString::fromUtf8(e.what()));
            ShutdownProgram(windows);
            return 1;
        }
        if (beforeShow)
            beforeShow(*MainForm);
        MainForm->show();
        // A project that cannot be read is reported like any failed open
        // and the program starts without it.
        MainForm->OpenCommandLineProject(QApplication::arguments().mid(1));
        result = application.exec();
        ShutdownProgram(windows);
        FinalizeDisplayTexts();
    }
    return result;
}
