/*
 * Runs the commands of the main window, reading the shared selection at the moment a command is
 * called. Commands for one module take the first selected one and do nothing without it; write
 * protection, groups and the clearing of actions go through the whole list. Views and tool windows
 * are reached through hooks set from outside. The state kept between commands is the open
 * operation windows: two vectors in step, which OpenOperateWindow extends and OperateWindowClosed
 * shortens when a window is destroyed.
 */
#include "app/shell/SelectionCommands.h"

#include "app/dialogs/BusTasks.h"
#include "app/dialogs/ChannelSelectionDialog.h"
#include "app/dialogs/DateTimeDialog.h"
#include "app/dialogs/LayerAssignmentForm.h"
#include "app/dialogs/ModalRun.h"
#include "app/shell/Selection.h"
#include "app/project/Project.h"
#include "app/dialogs/RemarkDialog.h"
#include "app/shell/ActionChanges.h"
#include "app/services/UiServices.h"
#include "core/BusAddresses.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/ChannelCommands.h"
#include "core/Layers.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"

#include <QCoreApplication>
#include <algorithm>
#include <typeinfo>

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks below, or the lookup finds no
// translation and returns the French source text.
QString Tr(const char *text) { return QCoreApplication::translate("TMainForm", text); }

// Calling an empty std::function throws std::bad_function_call, so a hook nobody set is skipped
// here.
void Call(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

constexpr int UnsetSerial = 0xFFFF;

} // namespace

// The owner becomes the QObject parent and so frees this object; project and selection are kept by
// reference and must outlive it.
TSelectionCommands::TSelectionCommands(TProject &project, TSelection &selection, QWidget *owner)
    : QObject(owner), m_project(project), m_selection(selection), m_owner(owner)
{
    // Until the window sets its own test, every channel counts as operable.
    CanOperateChannel = [](const TChannel &) { return true; };
}

void TSelectionCommands::actScanExecute()
{
    ScanBusWithProgress(m_owner, m_project, 0, 255);
}

void TSelectionCommands::actScanModuleExecute()
{
    if (TModule *module = m_selection.FirstModule())
        m_project.ScanAddress(module->GetMainAddress());
}

void TSelectionCommands::actSetClockExecute()
{
    TDateTimeDialog dialog(m_project, m_owner);
    if (IsPositiveResult(ExecModal(dialog)))
        ShowInfoMessage(Tr(QT_TRANSLATE_NOOP(
            "TMainForm", "Le temps a été envoyé aux modules. Attention: le temps sur les modules peut différer jusqu'à "
                         "60 secondes du temps envoyé. En synchronisant l'horloge, le compteur de secondes des "
                         "modules est mis à zéro.")));
}

void TSelectionCommands::actRequestTimeExecute()
{
    // Needs both a selected module and the hook; with either missing the command does nothing.
    if (TModule *module = m_selection.FirstModule(); module && ShowModuleTime)
        ShowModuleTime(*module);
}

void TSelectionCommands::actRestartModuleExecute()
{
    if (TModule *module = m_selection.FirstModule(); module && ShowRestartingModule)
        ShowRestartingModule(m_owner, *module);
}

void TSelectionCommands::actFirmwareUpdateExecute()
{
    if (TModule *module = m_selection.FirstModule(); module && ShowFirmwareUpgrade)
        ShowFirmwareUpgrade(m_owner, *module);
}

void TSelectionCommands::actMemoryDebuggerExecute()
{
    if (TModule *module = m_selection.FirstModule(); module && ShowMemoryDebugger)
        ShowMemoryDebugger(m_owner, *module);
}

void TSelectionCommands::actTerminatorExecute()
{
    TModule *module = m_selection.FirstModule();
    if (!module)
        return;
    // Toggles the mark, so running the command twice restores the first state.
    module->SetTerminator(!module->GetTerminator());
    module->SaveToMemory();
    Call(RepaintNavigator);
}

// Unlike the commands for one module, this changes every selected module, then repaints once after
// the loop. With no module selected only the repaint happens.
void TSelectionCommands::SetWriteProtection(bool value)
{
    for (TModule *module : m_selection.Modules)
        module->SetWriteProtected(value);
    Call(RepaintNavigator);
}

void TSelectionCommands::actEnableWriteProtectionExecute()
{
    SetWriteProtection(true);
}

void TSelectionCommands::actDisableWriteProtectionExecute()
{
    SetWriteProtection(false);
}

void TSelectionCommands::actModuleRemarkExecute()
{
    TModule *module = m_selection.FirstModule();
    if (!module)
        return;
    TRemarkDialog dialog(m_owner);
    dialog.SetRemark(module->GetRemark());
    if (IsPositiveResult(ExecModal(dialog)))
        module->SetRemark(dialog.GetRemark());
}

void TSelectionCommands::actEditRemarkExecute()
{
    // A missing hook counts as None, which, like a selected channel, falls to the default branch
    // and does nothing.
    switch (FirstSelectedNodeKind ? FirstSelectedNodeKind() : TSelectedNodeKind::None) {
    case TSelectedNodeKind::Project:
        Call(ShowProjectInfo);
        break;
    case TSelectedNodeKind::Module:
        actModuleRemarkExecute();
        break;
    default:
        break;
    }
}

void TSelectionCommands::actOperateExecute()
{
    // Selected channels take precedence; the module command runs only when the channel list is
    // empty.
    if (m_selection.Channels.empty())
        actOperateModuleExecute();
    else
        actOperateChannelExecute();
}

void TSelectionCommands::SetTestMode(bool on)
{
    TModule *module = m_selection.FirstModule();
    // A module has a test mode only if its class implements ITestMode; for others nothing is sent
    // and no message appears.
    if (!module || !dynamic_cast<ITestMode *>(module))
        return;
    SendTestMode(*module, on ? 1 : 0);
    if (on)
        ShowInfoMessage(Tr(QT_TRANSLATE_NOOP(
            "TMainForm",
            "Ce module est maintenant en mode d'essai, qui expirera après 30 minutes.\r\n\r\nLe mode test simule une "
            "valeur de lumière de 1023 (obscurité), des temps de réaction de 0s et des temporisations à "
            "\"momentané\". De cette façon, le canal \"obscurité\" sera pressé et les canaux de mouvement "
            "réagiront immédiatement à chaque mouvement")));
    else
        ShowInfoMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Le mode d'essai a été désactivé.")));
}

void TSelectionCommands::miEnableTestModeClick()
{
    SetTestMode(true);
}

void TSelectionCommands::miDisableTestModeClick()
{
    SetTestMode(false);
}

void TSelectionCommands::actChangeSerialExecute()
{
    TModule *module = m_selection.FirstModule();
    if (!module)
        return;
    // 0 and 0xFFFF both mean that no serial number was given yet, so only a module with another
    // value, 0x1234 say, brings up the question.
    if (module->GetSerial() != UnsetSerial && module->GetSerial() != 0 &&
        AskConfirmation(Tr(QT_TRANSLATE_NOOP(
            "TMainForm", "Ce module a déjà un numéro de série valable.\r\nÊtes-vous sûr de vouloir le changer?"))) != mrYes)
        return;
    // An empty hook gives nullopt and ends the command just as a cancelled entry does.
    const std::optional<int> serial = AskSerial ? AskSerial(m_owner, *module) : std::nullopt;
    if (!serial)
        return;
    // Serial numbers need to be unique only within one module type: two modules of different types
    // may both have number 5.
    const bool taken = std::any_of(m_project.Modules().begin(), m_project.Modules().end(), [&](const TModule *m) {
        return m->GetTypeId() == module->GetTypeId() && m->GetSerial() == *serial;
    });
    if (taken) {
        ShowErrorMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Impossible de changer le numéro de série, le projet "
                                                           "contient déjà un module avec ce numéro de série.")));
        return;
    }
    // The bus command goes first: if it throws, the project keeps the old number.
    module->SendChangeSerial(*serial);
    module->SetSerial(*serial);
}

void TSelectionCommands::actUnassignAddressesExecute()
{
    if (AskWarningConfirmation(Tr(QT_TRANSLATE_NOOP(
            "TMainForm", "Êtes-vous sûr de vouloir ré-attribuer l'adresse 0xFF à tous les modules?"))) != mrYes)
        return;
    // Walks a copy of the module pointers, so the loop does not depend on the project's list
    // staying as it is while addresses are applied.
    const std::vector<TModule *> modules(m_project.Modules().begin(), m_project.Modules().end());
    for (TModule *module : modules) {
        // Builds a full replacement set of the same size: a module with three addresses gets three
        // unassigned entries, each keeping the name it had at that index.
        TBusAddresses unassigned;
        unassigned.SetCount(module->Addresses().GetCount());
        for (int i = 0; i < unassigned.GetCount(); ++i) {
            unassigned.StoreAddress(i, TBusAddresses::Unassigned);
            unassigned.SetName(i, module->Addresses().GetName(i));
        }
        module->ApplyAddresses(unassigned);
    }
}

void TSelectionCommands::actAssignLayersExecute()
{
    // Only a yes leads to the group manager; any other answer goes on to the assignment dialog
    // even without groups.
    if (m_project.Layers().GetCount() == 0 &&
        AskConfirmation(Tr(QT_TRANSLATE_NOOP(
            "TMainForm", "Ce projet ne contient pas encore des groupes. Voulez-vous ouvrir le gestionnaire des groupes?"))) ==
            mrYes) {
        Call(ShowGroupManager);
        return;
    }
    TModule *first = m_selection.FirstModule();
    if (!first)
        return;
    int layer = 0;
    {
        TLayerAssignmentForm dialog(m_project.Layers(), m_owner);
        // The dialog starts from the first module's group, though the choice is then applied to
        // all selected modules.
        dialog.SetLayer(first->GetLayer());
        if (!IsPositiveResult(ExecModal(dialog)))
            return;
        layer = dialog.GetLayer();
    }
    // One module needs no further question. For several, the number replaces %d after translation,
    // so translated texts must keep that mark; group 3 gives "vers groupe 3?".
    if (m_selection.Modules.size() > 1 &&
        AskConfirmation(Tr(QT_TRANSLATE_NOOP("TMainForm", "Déplacer tous les modules sélectionnés vers groupe %d?"))
                            .replace(QStringLiteral("%d"), QString::number(layer))) != mrYes)
        return;
    for (TModule *module : m_selection.Modules) {
        module->SetLayer(layer);
        module->SaveToMemory();
    }
    // Runs once after all modules have moved, since the filter hook has to see their new groups.
    Call(ApplyNodeFilter);
}

void TSelectionCommands::OpenOperateWindow(TModule *module, const std::vector<TChannel *> &channels)
{
    OpenOperateWindow(m_owner, module, channels);
}

QWidget *TSelectionCommands::OpenOperateWindow(QWidget *owner, TModule *module, const std::vector<TChannel *> &channels)
{
    // A module already in the list has its window open, so null comes back and no second window is
    // made.
    if (!module || std::find(m_operatedModules.begin(), m_operatedModules.end(), module) != m_operatedModules.end())
        return nullptr;
    QWidget *window = CreateOperateWindow ? CreateOperateWindow(owner, *module, channels) : nullptr;
    if (!window)
        return nullptr;
    // Both vectors grow together, so that a module and its window share one index;
    // OperateWindowClosed relies on this.
    m_operatedModules.push_back(module);
    m_operateWindows.emplace_back(window);
    // Closing must destroy the window, because the destroyed signal connected next is what removes
    // the entry. With this object as context, the connection ends when it is destroyed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &QObject::destroyed, this, [this, module] { OperateWindowClosed(module); });
    window->show();
    return window;
}

void TSelectionCommands::OperateWindowClosed(TModule *module)
{
    // Only compares the pointer and never dereferences it. An unknown module is ignored, so a
    // repeated call is harmless.
    const auto it = std::find(m_operatedModules.begin(), m_operatedModules.end(), module);
    if (it == m_operatedModules.end())
        return;
    // The window goes first, while the iterator still gives the index: for the second of three
    // modules it is 1, and entry 1 leaves both vectors. Erasing the module first would invalidate
    // the iterator.
    m_operateWindows.erase(m_operateWindows.begin() + (it - m_operatedModules.begin()));
    m_operatedModules.erase(it);
}

void TSelectionCommands::CloseOperateWindows()
{
    // A closed window is only freed on a later turn of the event loop, and
    // its links must go before the modules do: free them here.
    const std::vector<QPointer<QWidget>> windows = m_operateWindows;
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
}

void TSelectionCommands::actOperateChannelExecute()
{
    if (const TChannel *first = m_selection.FirstChannel())
        OpenOperateWindow(first->GetParent(), m_selection.Channels);
}

void TSelectionCommands::actOperateModuleExecute()
{
    TModule *module = m_selection.FirstModule();
    if (!module)
        return;
    std::vector<TChannel *> channels;
    // A hub channel is preselected when the module has one that can be operated; otherwise the
    // window is opened with an empty channel list.
    if (TChannel *hub = module->Channels().FindByType(chHub); hub && CanOperateChannel && CanOperateChannel(*hub))
        channels.push_back(hub);
    OpenOperateWindow(module, channels);
}

void TSelectionCommands::actSwapChannelExecute()
{
    TChannel *channel = m_selection.FirstChannel();
    if (!channel)
        return;
    TModule *module = channel->GetParent();
    TChannelArray candidates;
    std::vector<TActionLeftOut> leftOut;
    for (int i = 0; i < module->Channels().GetCount(); ++i) {
        TChannel *other = module->Channels().GetItem(i);
        // Compares the exact dynamic class, so a channel of a derived class is no candidate, and
        // neither is the channel itself.
        if (other != channel && typeid(*other) == typeid(*channel))
            candidates.Add(other);
    }
    {
        // The inner block destroys the dialog before the navigator is rebuilt. The exchange needs
        // three things: an accepted dialog, a yes to the warning and a selected channel.
        TChannelSelectionDialog dialog(m_project, m_owner);
        dialog.SetAllowedChannels(&candidates);
        if (IsPositiveResult(ExecModal(dialog)) &&
            AskWarningConfirmation(Tr(QT_TRANSLATE_NOOP(
                "TMainForm",
                "L’échange de chaînes échangera le nom et les actions de ces chaînes, mais réinitialisera les autres "
                "configurations à leurs valeurs par défaut (par exemple mode bouton, mode de retour, étapes de "
                "programme, compteur d’impulsions, ...).\r\n\r\nSouhaitez-vous continuer?"))) == mrYes)
            if (TChannel *chosen = dialog.GetSelectedChannel())
                channel->Exchange(chosen, &leftOut);
    }
    Call(RebuildNavigator);
    // Selects the channel again once the navigator has been rebuilt.
    if (SelectChannelNode)
        SelectChannelNode(channel);
    for (TModule *m : m_project.Modules())
        m->SaveToMemory();
    // Exchange collects in leftOut the actions it could not carry over; they are reported last,
    // after the modules are saved.
    ReportActionsNotAdded(leftOut);
}

void TSelectionCommands::actClearActionsExecute()
{
    if (AskWarningConfirmation(Tr(QT_TRANSLATE_NOOP("TMainForm", "Etes-vous sûr de vouloir supprimer toutes les actions?"))) !=
        mrYes)
        return;
    // Empties the view while the actions still exist, before the loops below delete them.
    Call(ClearInitiatorView);
    for (TModule *module : m_selection.Modules)
        module->DeleteAllActions();
    for (TChannel *channel : m_selection.Channels)
        channel->Actions().Clear();
    // Saves all modules of the project, not just the selected ones, before the views are
    // refreshed.
    m_project.Modules().SaveAllToMemory();
    Call(RefreshViews);
}
