/*
 * Carries out the main window's commands on the project's modules: adding, removing, resetting,
 * readdressing, connecting and synchronizing. Each command checks its conditions, asks through a
 * dialog where needed, changes the project and then lets the window follow through callbacks.
 * These callbacks may be empty and are tested before each call. Where the action views are
 * involved, ClearActionViews runs before the modules change and RefreshViews comes last.
 */
#include "app/shell/ModuleCommands.h"

#include "app/dialogs/AddModuleDialog.h"
#include "app/dialogs/AddressDialog.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/AppServices.h"
#include "app/dialogs/BusTasks.h"
#include "app/dialogs/ConnectionWizard.h"
#include "app/dialogs/FactoryDefaultDialog.h"
#include "app/services/FirmwareCatalogueSeam.h"
#include "app/shell/Selection.h"
#include "app/dialogs/MemoryTransferDialog.h"
#include "app/shell/ModResource.h"
#include "app/dialogs/NewProjectDialog.h"
#include "app/project/Project.h"
#include "app/project/ProjectQueries.h"
#include "app/services/Settings.h"
#include "app/dialogs/SoftwareUpdateForm.h"
#include "app/services/UiServices.h"
#include "bus/BusWrapper.h"
#include "core/BusAddresses.h"
#include "core/Channel.h"
#include "core/ChannelCommands.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "models/XRX8.h"

#include <QCoreApplication>

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP markers, or the text is not found and
// appears untranslated.
QString Tr(const char *text) { return QCoreApplication::translate("TMainForm", text); }

// The 8-channel RF receiver keeps its learnt transmitters through a reset
// unless they are erased on the module itself.
static_assert(XRX8 == 47);

// Kept untranslated and passed through Tr when shown, so it follows the language in use at that
// moment.
const char *const ResolveWarningsFirst = QT_TRANSLATE_NOOP(
    "TMainForm", "Veuillez d'abord solutionner les avertissements concernant le projet avant de synchroniser.");

} // namespace

TModuleCommands::TModuleCommands(TProject &project, TSelection &selection, QWidget *owner)
    : QObject(owner), m_project(project), m_selection(selection), m_owner(owner)
{
    ConnectionWizard = [](QWidget *parent, TProject &target) {
        // ModResource is read when the wizard starts, not when this object is built, so the
        // resources may be installed later. Without them the wizard gets a null group.
        RunConnectionWizard(parent, target, ModResource ? &ModResource->USBGroup() : nullptr);
    };
    // A negative build number means there is no firmware image for the type.
    HasUpgradeFor = [](const TModule &module) { return LatestImageBuild(module.GetTypeId()) >= 0; };
}

void TModuleCommands::actAddModuleExecute()
{
    TAddModuleDialog dialog(m_project, m_owner);
    if (!IsPositiveResult(ExecModal(dialog)))
        return;
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(dialog.GetSelectedModuleType());
    if (!module) {
        ShowErrorMessage(QStringLiteral("Module not supported by CreateModule"));
        return;
    }
    // Name, build and addresses are set before the module joins the project, so the list never
    // holds a half-prepared one.
    module->SetCaption(dialog.GetModuleName());
    module->SetBuild(dialog.GetBuild());
    const std::unique_ptr<TBusAddresses> addresses = dialog.BuildAddresses();
    module->Addresses().Assign(*addresses);
    // Ownership passes to the project's list here. Until this point, leaving the method would
    // delete the module.
    TModule *added = module.release();
    m_project.Modules().Add(added);
    if (AddModuleNode)
        AddModuleNode(added);
}

void TModuleCommands::actRemoveModuleExecute()
{
    // Works on a copy, because removing modules can change the selection while the loop runs. The
    // Contains test below passes over a module that has already gone.
    const std::vector<TModule *> modules = m_selection.Modules;
    if (modules.empty())
        return;
    // The placeholders are filled in after translation, so every translation has to keep %s or %d.
    const QString question =
        modules.size() == 1
            ? Tr(QT_TRANSLATE_NOOP("TMainForm", "Supprimer le module '%s' de ce projet?"))
                  .replace(QStringLiteral("%s"), modules.front()->GetCaption())
            : Tr(QT_TRANSLATE_NOOP("TMainForm", "Supprimer les %d modules sélectionnés de ce projet?"))
                  .replace(QStringLiteral("%d"), QString::number(modules.size()));
    if (!IsPositiveResult(AskConfirmation(question)))
        return;
    // The project's module-removed event takes each node out of the navigator.
    for (TModule *module : modules)
        if (m_project.Modules().Contains(module))
            m_project.Modules().Remove(module);
    // The selection would otherwise keep pointers to modules that have left the project.
    m_selection.Modules.clear();
}

void TModuleCommands::actFactoryDefaultsExecute()
{
    const std::vector<TModule *> modules = m_selection.Modules;
    // All modules are checked before anything is changed: a single one that is undetected,
    // virtual, in its bootloader or in an address conflict stops the command for the whole
    // selection.
    for (const TModule *module : modules)
        if (!module->GetDetected() || module->GetIsVirtual() || module->GetIsInBootloader() ||
            m_project.Modules().HasAddressConflict(module->Addresses())) {
            ShowErrorMessage(Tr(ResolveWarningsFirst));
            return;
        }
    TFactoryDefaultDialog dialog(m_project, m_owner);
    if (!IsPositiveResult(ExecModal(dialog)))
        return;
    if (ClearActionViews)
        ClearActionViews();
    for (TModule *module : modules) {
        // Asked separately for each receiver of this type. Any answer but yes skips only the
        // erasing; the reset below still takes place.
        if (module->GetTypeId() == XRX8 &&
            AskConfirmation(Tr(QT_TRANSLATE_NOOP(
                "TMainForm", "Effacer tous les émetteurs? Cela prendra environ 10 secondes."))) == mrYes) {
            if (auto *receiver = dynamic_cast<TXRX8 *>(module))
                receiver->EraseAllTransmitters();
            // Holds the loop until the receiver has had time to erase, before the next step or
            // module.
            ShowDelayWaiting(EraseWaitSeconds,
                             Tr(QT_TRANSLATE_NOOP("TMainForm", "Effacer tous les émetteurs, veuillez patienter.")));
        }
        module->ResetToDefaults();
        // Has to follow the reset, so that the memory written by the transfer below holds the
        // default settings.
        module->SaveToMemory();
    }
    if (dialog.Synchronize()) {
        {
            // The inner block destroys the transfer window before the commands to the modules are
            // sent.
            TMemoryTransferDialog transfer(m_owner);
            transfer.SetMode(tmWrite);
            for (TModule *module : modules) {
                transfer.Modules().Add(module);
                module->SetSyncState(0);
            }
            ExecModal(transfer);
        }
        for (TModule *module : modules) {
            module->ResetToDefaults();
            module->AfterLoad();
            // Sent after the transfer has ended: the lock is switched off and the programs are
            // enabled.
            SendLockModule(*module, false);
            SendEnableProgram(*module, true);
        }
    }
    // Restarts only those modules for which HasUpgradeFor finds a firmware image; the rest of the
    // selection is passed over silently.
    if (dialog.Restart())
        for (TModule *module : modules)
            if (HasUpgradeFor && HasUpgradeFor(*module) && ShowRestartingModule)
                ShowRestartingModule(m_owner, *module);
    if (RefreshViews)
        RefreshViews();
}

void TModuleCommands::actChangeAddressExecute()
{
    if (!m_project.GetOnline()) {
        ShowErrorMessage(Tr(QT_TRANSLATE_NOOP(
            "TMainForm", "Tarnwell doit être connecté pour pouvoir changer l'adresse de ce type de module.")));
        return;
    }
    {
        TAddressDialog dialog(m_project, m_owner);
        // A selected module takes precedence over a selected channel's parent because it is set
        // second.
        if (const TChannel *channel = m_selection.FirstChannel())
            dialog.SelectModule(channel->GetParent());
        if (TModule *module = m_selection.FirstModule())
            dialog.SelectModule(module);
        ExecModal(dialog);
    }
    // Applied however the dialog was closed, once it has been destroyed.
    if (ApplyNodeFilter)
        ApplyNodeFilter();
}

void TModuleCommands::actConnectExecute()
{
    if (ConnectionWizard)
        ConnectionWizard(m_owner, m_project);
}

void TModuleCommands::actDisconnectExecute()
{
    m_project.BusWrapper().CloseBus();
}

void TModuleCommands::actSynchronizeExecute()
{
    // Duplicate addresses stop the command, whereas unsupported modules below only bring up a
    // notice, after which synchronization goes on.
    if (m_project.GetHasDuplicateAddresses()) {
        ShowErrorMessage(Tr(ResolveWarningsFirst));
        return;
    }
    if (ProjectHasUnsupportedModules(m_project)) {
        TSoftwareUpdateForm notice(m_owner, UnsupportedModuleNames(m_project));
        ExecModal(notice);
    }
    if (ClearActionViews)
        ClearActionViews();
    if (ShowSynchronization)
        ShowSynchronization(m_owner, m_project);
    if (RefreshViews)
        RefreshViews();
}
