/*
 * Carries out the commands that add, edit, delete, link and copy channel actions. A command takes
 * its channels or rows from the selection, from Hooks or from its caller, asks through a dialog or
 * a confirmation, and then changes the channels' action lists. Most commands note the modules of
 * the touched subjects in a TModuleArray while the actions still exist and hand it to Conclude,
 * which removes duplicates, rebuilds the views and then encodes. Hooks must be filled in before a
 * command runs, since its functions are called unchecked, and an action pointer may no longer be
 * valid once duplicates have been removed.
 */
#include "app/shell/ActionCommands.h"

#include "app/services/ActionDialogs.h"
#include "app/shell/MacroCommands.h"
#include "app/shell/Selection.h"
#include "app/project/Project.h"
#include "app/project/ProjectQueries.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "catalogue/ActionMacro.h"
#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"

#include <QAction>
#include <QCoreApplication>
#include <algorithm>
#include <exception>

namespace {

// The lookup context has to match the one given to QT_TRANSLATE_NOOP at the call sites. That macro
// only marks a literal for extraction; under another context the lookup would return the source
// text.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TMainForm", text);
}

// Channel kinds preset as the initiator of a new action when they can be one.
constexpr TChannelType InitiatorKinds[] = {chPushButton, chSensor, chReceiver, chAlarmOutput, chPirSensor, chXSIGeneric};

bool IsInitiatorKind(const TChannel &channel)
{
    return std::find(std::begin(InitiatorKinds), std::end(InitiatorKinds), channel.GetTypeId()) != std::end(InitiatorKinds);
}

// Stores the dialog's choice as a new action on the chosen subject (Subject
// when the dialog names none). Nil when nothing was stored.
TChannelAction *StoreDialogAction(const IActionDialog &dialog, TChannel *subject = nullptr)
{
    // A subject chosen in the dialog wins over the one passed in, so the argument is just a
    // fallback.
    if (dialog.GetSubject())
        subject = dialog.GetSubject();
    if (!subject)
        return nullptr;
    // Everything is read before the action exists, so that nothing half made stays.
    const int code = dialog.GetActionCode();
    const int parameters[] = {dialog.GetParameter1(), dialog.GetParameter2(), dialog.GetParameter3()};
    // Add can refuse by returning nil. EditAction is also prepared for an exception from here,
    // while the other callers let one pass upwards.
    TChannelAction *action = subject->Actions().Add(dialog.GetInitiator(), code);
    if (!action)
        return nullptr;
    // Each parameter is kept as one byte, so only the low eight bits survive: 255 stays 255, but
    // 256 would be stored as 0.
    for (int i = 0; i < 3; ++i)
        action->SetParam(i, static_cast<std::uint8_t>(parameters[i]));
    return action;
}

} // namespace

TActionCommands::TActionCommands(TProject &project, TSelection &selection, QWidget *owner)
    : m_project(project), m_selection(selection), m_owner(owner),
      m_macros(std::make_unique<TMacroCommands>(project, selection, Hooks, owner))
{
}

// Defined here because the header only declares TMacroCommands, and the unique_ptr needs the
// complete type to delete it.
TActionCommands::~TActionCommands() = default;

void TActionCommands::BindActions(const std::function<QAction *(const QString &)> &action)
{
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"actAddAction", [this] { actAddActionExecute(); }},
        {"actEditAction", [this] { actEditActionExecute(); }},
        {"actDeleteAction", [this] { actDeleteActionExecute(); }},
        {"actCopyChannelActions", [this] { m_macros->actCopyChannelActionsExecute(); }},
        {"actCopyModuleActions", [this] { m_macros->actCopyModuleActionsExecute(); }},
        {"actMacroWizard", [this] { m_macros->actMacroWizardExecute(); }},
        {"actMacroAllOn", [this] { m_macros->actMacroAllOnExecute(); }},
        {"actMacroAllOff", [this] { m_macros->actMacroAllOffExecute(); }},
        {"actMacroBlindsUp", [this] { m_macros->actMacroBlindsUpExecute(); }},
        {"actMacroBlindsDown", [this] { m_macros->actMacroBlindsDownExecute(); }},
        {"actMacroMonitoring", [this] { m_macros->actMacroMonitoringExecute(); }},
        {"actMacroAllOffAndMonitoring", [this] { m_macros->actMacroAllOffAndMonitoringExecute(); }},
    };
    // A name the window does not know is skipped. The handler is copied into the slot because the
    // commands array ends with this function, and the QAction is the connection's context, so the
    // connection ends with it.
    for (const auto &[name, handler] : commands)
        if (QAction *command = action(QLatin1String(name)))
            QObject::connect(command, &QAction::triggered, command, [handler = handler] { ReportExceptions(handler); });
}

bool TActionCommands::CanOpenActionDialog()
{
    return HasActionDialog();
}

bool TActionCommands::ActionSelected(TActionViewId view) const
{
    // The rows come in the order the view supplies them, and just the first decides. A heading in
    // front therefore gives false even if an action follows it.
    const QList<ActionNode> nodes = Hooks.SelectedNodes(view);
    return !nodes.isEmpty() && nodes.front().Kind == TActionNodeKind::akAction;
}

bool TActionCommands::InitiatorActionSelected() const
{
    return ActionSelected(TActionViewId::Initiator);
}

bool TActionCommands::SubjectActionSelected() const
{
    return ActionSelected(TActionViewId::Subject);
}

bool TActionCommands::ChooseView(TActionViewId &view) const
{
    // The order of this list is the priority. When neither view qualifies, the caller's variable
    // stays unset and must not be read.
    for (const TActionViewId candidate : {TActionViewId::Initiator, TActionViewId::Subject})
        if (ActionSelected(candidate)) {
            view = candidate;
            return true;
        }
    return false;
}

TChannel *TActionCommands::PresetChannel() const
{
    // Exactly one selected channel counts. With none, or with two or more, the first channel of
    // the first selected module is offered instead, and nil is returned when there is no such
    // channel.
    if (m_selection.Channels.size() == 1)
        return m_selection.Channels.front();
    if (const TModule *module = m_selection.FirstModule(); module && module->Channels().GetCount() > 0)
        return module->Channels().GetItem(0);
    return nullptr;
}

void TActionCommands::Conclude(const TModuleArray &changed)
{
    RemoveDuplicateActions(m_project);
    // The views first: they must not show an action that is gone, whatever
    // an encode below raises.
    Hooks.RebuildActionViews();
    // The final refresh has to happen on both paths. The exception then travels on, so the caller
    // still learns that encoding failed.
    try {
        EncodeModules(changed);
    } catch (...) {
        Hooks.RefreshViews();
        throw;
    }
    Hooks.RefreshViews();
}

void TActionCommands::actAddActionExecute()
{
    TModuleArray changed;
    TChannel *preset = PresetChannel();
    // 0xFF is the address of a module that has not been given one yet. A nil preset passes this
    // test and opens an empty dialog.
    if (preset && preset->GetAddress() == 0xFF) {
        ShowErrorMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Il est impossible d'ajouter une action: le module n'a pas encore d'adresse.")));
    } else {
        const std::unique_ptr<IActionDialog> dialog = CreateActionDialog(m_owner);
        dialog->SetCaption(Tr(QT_TRANSLATE_NOOP("TMainForm", "Ajouter action")));
        if (preset) {
            // A channel that can play both roles is preset by its kind: a chSensor becomes the
            // initiator, while a kind outside InitiatorKinds becomes the subject. The last branch
            // catches initiators outside that list which cannot be subjects.
            if (preset->HasActionType(atInitiator) && IsInitiatorKind(*preset))
                dialog->SetInitiator(preset);
            else if (preset->HasActionType(atSubject))
                dialog->SetSubject(preset);
            else if (preset->HasActionType(atInitiator))
                dialog->SetInitiator(preset);
        }
        if (IsPositiveResult(dialog->ShowModal()))
            if (TChannelAction *action = StoreDialogAction(*dialog)) {
                AddSubjectModule(changed, action);
                ActionStored(action);
            }
    }
    // Reached after a refusal or a cancelled dialog too. The module list is then empty, but
    // duplicates are still removed and the views rebuilt.
    Conclude(changed);
}

void TActionCommands::actEditActionExecute()
{
    TActionViewId view;
    if (!ChooseView(view))
        return;
    const ActionNode node = Hooks.SelectedNodes(view).front();
    // The column tells a double click on a channel cell from a request to edit. Column 1, and -1
    // for a pointer outside the rows' area, both fall to the default and open the dialog.
    switch (Hooks.ColumnUnderMouse(view)) {
    case 0:
        JumpToActionChannel(1, node.Action);
        break;
    case 2:
        JumpToActionChannel(0, node.Action);
        break;
    default:
        // EditAction concludes by itself, so this path skips the duplicate removal below.
        EditAction(node);
        return;
    }
    RemoveDuplicateActions(m_project);
}

void TActionCommands::EditAction(const ActionNode &node)
{
    TChannelAction *old = node.Action;
    TModuleArray changed;
    const std::unique_ptr<IActionDialog> dialog = CreateActionDialog(m_owner);
    dialog->LoadAction(old);
    TChannelAction *action = nullptr;
    bool nodeChannelKept = true;
    if (IsPositiveResult(dialog->ShowEditModal())) {
        // Remembers whether the row's channel still takes part. If a row of channel A held A to B
        // and the dialog now says C to D, this is false and the navigator moves to D further down.
        nodeChannelKept = node.Channel == dialog->GetSubject() || node.Channel == dialog->GetInitiator();
        // The new action is stored before the old one goes, so that a refused
        // one leaves the old action as it was.
        try {
            action = StoreDialogAction(*dialog);
            if (!action)
                ShowErrorMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Veuillez choisir un initiateur valable.")));
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
        if (action) {
            // Both subjects are noted, as the edit may move the action to another module. The old
            // one must be noted before Delete, while it can still be asked for its subject.
            AddSubjectModule(changed, old);
            AddSubjectModule(changed, action);
            old->Delete();
        }
    }
    // Read before the duplicates go, because the new action itself may be among those removed.
    TChannel *subject = action ? action->GetSubject() : nullptr;
    // Conclude would do this as well, but the check below needs the outcome first. Otherwise
    // FocusActionNode could be handed an action that no longer exists.
    RemoveDuplicateActions(m_project);
    // A new action equal to one that was there already went with the duplicates.
    if (action && !subject->Actions().Contains(action))
        action = nullptr;
    // The views then show the new subject's actions.
    if (subject && !nodeChannelKept)
        Hooks.SelectChannelNode(subject);
    Conclude(changed);
    if (action)
        Hooks.FocusActionNode(action);
}

void TActionCommands::JumpToActionChannel(int which, TChannelAction *action)
{
    if (!action)
        return;
    Hooks.SelectChannelNode(which == 0 ? action->GetSubject() : action->GetInitiator());
    // The selection has to change before the rebuild, and the rebuild has to precede the focus,
    // since FocusActionNode looks for a row that must already be there.
    Hooks.RebuildActionViews();
    Hooks.FocusActionNode(action);
}

void TActionCommands::actDeleteActionExecute()
{
    TActionViewId view;
    if (!ChooseView(view))
        return;
    if (!IsPositiveResult(AskConfirmation(Tr(QT_TRANSLATE_NOOP("TMainForm", "Supprimer les actions sélectionnées?"))))) {
        return;
    }
    // Each action once: an action between a channel and itself stands in
    // its view twice.
    std::vector<TChannelAction *> actions;
    // The list is complete before the first deletion. A row whose action has already gone carries
    // nil and is passed over.
    for (const ActionNode &node : Hooks.SelectedNodes(view))
        if (node.Kind == TActionNodeKind::akAction && node.Action
            && std::find(actions.begin(), actions.end(), node.Action) == actions.end())
            actions.push_back(node.Action);
    TModuleArray changed;
    for (TChannelAction *action : actions) {
        // The subject's module has to be noted while the action still has its subject.
        AddSubjectModule(changed, action);
        action->Delete();
    }
    Conclude(changed);
}

void TActionCommands::ActionStored(TChannelAction *action)
{
    Hooks.RebuildActionViews();
    // A subject without a module has no image to encode. The action itself must have a subject
    // here, as it is used without a check.
    if (TModule *module = action->GetSubject()->GetParent())
        module->SaveToMemory();
}

bool TActionCommands::CanLinkChannels(const TChannel *source, const TChannel *target, bool copy)
{
    if (!source || !target || source == target)
        return false;
    // A copy asks nothing of the source's roles. CopyChannelActions later sorts out the single
    // actions that do not fit.
    if (copy)
        return target->HasActionType(atSubject);
    // One channel must be able to start an action and the other to receive it. Either direction
    // will do, so two channels that are both initiators only are refused.
    return (target->HasActionType(atSubject) && source->HasActionType(atInitiator))
           || (target->HasActionType(atInitiator) && source->HasActionType(atSubject));
}

void TActionCommands::AddActionBetween(TChannel *initiator, TChannel *subject)
{
    TModuleArray changed;
    const std::unique_ptr<IActionDialog> dialog = CreateActionDialog(m_owner);
    dialog->SetInitiator(initiator);
    dialog->SetSubject(subject);
    if (IsPositiveResult(dialog->ShowModal())) {
        // The limit applies to the module of the subject finally chosen, which need not be the
        // dropped one. This mirrors the fallback in StoreDialogAction.
        const TChannel *target = dialog->GetSubject() ? dialog->GetSubject() : subject;
        const TModule *module = target ? target->GetParent() : nullptr;
        // The test comes before storing, so a full module is left untouched: with a maximum of
        // 100, the hundredth action is accepted and the next one refused.
        if (module && module->GetActionCount() >= module->GetMaxActions()) {
            ShowErrorMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Quantité maximale d'actions déjà atteinte")));
        } else if (TChannelAction *action = StoreDialogAction(*dialog, subject)) {
            AddSubjectModule(changed, action);
            ActionStored(action);
        }
    }
    Conclude(changed);
}

void TActionCommands::CopyChannelActions(TChannel *source, TChannel *target)
{
    if (!source || !target)
        return;
    TBrindoActionMacroList macros;
    const TChannelActions &actions = source->Actions();
    for (int i = 0; i < actions.GetCount(); ++i) {
        const TChannelAction *action = actions.GetItem(i);
        TChannel *subject = target;
        TChannel *initiator = action->GetInitiator();
        // The target takes over the source's role. Source to X becomes target to X, and X to
        // source becomes X to target.
        if (initiator == source) {
            subject = action->GetSubject();
            initiator = target;
        }
        // An action the catalogue does not know cannot be copied.
        const TBrindoActionMap *map = ActionMapOf(*action);
        if (!map || !initiator->HasActionType(atInitiator) || !ChannelSupportsActionMap(map, *subject))
            continue;
        TBrindoActionMacro *macro = macros.Add(std::make_unique<TBrindoActionMacro>());
        macro->Map = map;
        for (int p = 0; p < 3; ++p)
            macro->SetParameter(p, action->GetParam(p));
        // Choices and chosen channels get the same single entry, so each macro describes exactly
        // one action.
        macro->SubjectChoices.Add(subject);
        macro->Subjects.Add(subject);
        macro->InitiatorChoices.Add(initiator);
        macro->Initiators.Add(initiator);
    }
    std::vector<TActionLeftOut> leftOut;
    if (macros.GetCount() > 0) {
        const QString question = Tr(QT_TRANSLATE_NOOP("TMainForm", "Êtes-vous sûr de vouloir copier %d action(s) vers ce canal?"))
                                     .replace(QLatin1String("%d"), QString::number(macros.GetCount()));
        // Nothing is stored unless the user agrees. Actions that could not be added are collected
        // in leftOut and reported at the end.
        if (IsPositiveResult(AskConfirmation(question)))
            for (int i = 0; i < macros.GetCount(); ++i)
                m_macros->ApplyMacro(*macros.GetItem(i), &leftOut);
    }
    // Compares the actions that qualified with those of the source: with 5 actions and 3 macros
    // the message appears. It counts what could be copied, not what was stored.
    if (macros.GetCount() < actions.GetCount())
        ShowInfoMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Toutes les actions n'ont pas pu être copiées, le canal de "
                                                          "destination n'est pas compatible avec certaines actions")));
    Conclude({});
    ReportActionsNotAdded(leftOut);
}
