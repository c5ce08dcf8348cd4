/*
 * Fills the main window's tool commands with callbacks. Three go straight into the selection
 * commands and act on a given module; three are registered by action name, run their dialog
 * modally and return its result as the outcome. The form is asked to update its actions once these
 * are in place.
 */
#include "tools/ModuleToolWindows.h"

#include "app/services/AppServices.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModResource.h"
#include "app/dialogs/ModalRun.h"
#include "app/shell/SelectionCommands.h"
#include "app/shell/WindowRegistry.h"
#include "tools/ChimeWizardForm.h"
#include "tools/DebugDialog.h"
#include "tools/HeatingMgmtForm.h"
#include "tools/MemoryDebugDialog.h"
#include "tools/ModuleTimeForm.h"
#include "tools/SerialDialog.h"

void InstallModuleToolWindows(TMainForm &form)
{
    TSelectionCommands *selection = form.SelectionCommands();
    selection->AskSerial = [](QWidget *owner, TModule &module) { return AskSerialNumber(owner, module); };
    // Captures the form by reference as the owner, so the form must outlive this callback; the
    // others get their owner with the call.
    selection->ShowModuleTime = [&form](TModule &module) { ShowModuleTimeWindow(&form, module); };
    selection->ShowMemoryDebugger = [](QWidget *owner, TModule &module) { ShowMemoryDebugWindow(owner, module); };
    TWindowRegistry &windows = form.Windows();
    windows.Register(QStringLiteral("actHeatingMgmt"), [](const TWindowContext &context) {
        THeatingMgmtForm heating(context.Owner, *context.Project, context.Operate);
        return TWindowOutcome{ExecModal(heating)};
    });
    windows.Register(QStringLiteral("actConfigureChime"), [](const TWindowContext &context) {
        // The chime group comes from ModResource, so without it the command ends with mrNone and
        // opens nothing.
        if (!ModResource)
            return TWindowOutcome{mrNone};
        TChimeWizardForm chime(context.Owner, ModResource->ChimeGroup());
        return TWindowOutcome{ExecModal(chime)};
    });
    windows.Register(QStringLiteral("actDebugWindow"), [](const TWindowContext &context) {
        if (!ApplicationSettings)
            return TWindowOutcome{mrNone};
        TDebugDialog debug(context.Owner, *context.Project, *ApplicationSettings);
        return TWindowOutcome{ExecModal(debug)};
    });
    form.RequestUpdateActions();
}
