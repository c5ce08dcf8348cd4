/*
 * Connects the firmware windows to the main window: two commands get their handlers as callbacks,
 * the other windows are registered as openers under the names of their actions. Each handler
 * builds its window on the stack, so the window lives no longer than the call. For the replace,
 * copy and dimmer windows the order matters: the main window's action views are cleared first, the
 * window runs, and the navigator is rebuilt once the window is gone.
 */
#include "firmware/FirmwareWindows.h"

#include "app/dialogs/ModalRun.h"
#include "app/project/Project.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModuleCommands.h"
#include "app/shell/SelectionCommands.h"
#include "app/shell/WindowRegistry.h"
#include "firmware/DimmerReplacementWizard.h"
#include "firmware/FirmwareCatalogueInstall.h"
#include "firmware/FirmwareLoader.h"
#include "firmware/FirmwareUpgradeForm.h"
#include "firmware/FirmwareUpgradeSelectionForm.h"
#include "firmware/ReplacementDialog.h"
#include "firmware/ReplacementWizardDialog.h"
#include "firmware/SynchronizationForm.h"

#include <QCoreApplication>

namespace {

// The replace and copy windows move, copy and free actions: the main
// window's action views let go of theirs first and show the new ones after.
TWindowOpener ReplacementOpener(TMainForm &form, TReplacementType type)
{
    // The opener keeps a reference to the form and is called later, so the form must outlive it;
    // the type is kept by value.
    return [&form, type](const TWindowContext &context) {
        if (form.ClearActionViews)
            form.ClearActionViews();
        // Declared outside the block so that the result survives the dialog, which is destroyed
        // before the navigator is rebuilt.
        int result = 0;
        {
            TReplacementDialog dialog(*context.Project, context.Owner);
            dialog.SetReplacementType(type);
            result = ExecModal(dialog);
        }
        form.RebuildNavigator();
        return TWindowOutcome{result};
    };
}

} // namespace

void InstallFirmwareWindows(TMainForm &form)
{
    form.ModuleCommands()->ShowSynchronization = [](QWidget *owner, TProject &project) {
        if (!ApplicationSettings)
            return;
        TSynchronizationForm window(project, *ApplicationSettings, owner);
        ExecModal(window);
    };
    form.SelectionCommands()->ShowFirmwareUpgrade = [](QWidget *owner, TModule &module) {
        const TFirmwareLoader *loader = InstalledFirmwareLoader();
        // Two refusals with different messages: no image at all here, and below images that do not
        // cover this module's type.
        if (!loader || !loader->HasImages()) {
            ShowErrorMessage(NoFirmwareImagesText(loader));
            return;
        }
        if (!loader->HasUpgradeFor(module)) {
            ShowErrorMessage(QCoreApplication::translate(
                "TMainForm", "La mise à jour du micrologiciel n'est pas disponible pour ce type de module"));
            return;
        }
        TFirmwareUpgradeForm window(owner, loader);
        window.SetModule(&module);
        // Without settings the window opens and waits for the user, as it does when the debug
        // option is off.
        const bool autoStart = ApplicationSettings && ApplicationSettings->Debug().GetAutoStartFirmwareUpdate();
        window.Execute(autoStart ? TFirmwareUpgradeForm::foStartAtOnce : 0);
    };
    TWindowRegistry &windows = form.Windows();
    windows.Register(QStringLiteral("actReplaceModule"), ReplacementOpener(form, rtReplace));
    windows.Register(QStringLiteral("actCopyModule"), ReplacementOpener(form, rtCopy));
    windows.Register(QStringLiteral("actFirmwareUpdates"), [](const TWindowContext &context) {
        TFirmwareUpgradeSelectionForm wizard(*context.Project, context.Owner);
        return TWindowOutcome{ExecModal(wizard)};
    });
    windows.Register(QStringLiteral("actReplaceModuleWizard"), [](const TWindowContext &context) {
        TReplacementWizardDialog wizard(*context.Project, context.Owner);
        return TWindowOutcome{ExecModal(wizard)};
    });
    // The main window removes the old dimmer when the wizard names it.
    windows.Register(QStringLiteral("actDimmerReplacementWizard"), [&form](const TWindowContext &context) {
        if (form.ClearActionViews)
            form.ClearActionViews();
        TWindowOutcome outcome;
        {
            TDimmerReplacementWizard wizard(*context.Project, context.Owner);
            // The wizard's outcome is reduced to mrOk or mrCancel; the other openers hand on the
            // result of ExecModal as it is.
            outcome.Result = ExecModal(wizard) == QDialog::Accepted ? mrOk : mrCancel;
            // Read before the block ends, because the wizard is destroyed there.
            outcome.ReplacedModule = wizard.ReplacedModule();
        }
        form.RebuildNavigator();
        return outcome;
    });
    form.RequestUpdateActions();
}
