/*
 * Presets a macro from the selection and the catalogue, lets the wizard change it, and turns the
 * result into channel actions. The macro commands build a TBrindoActionMacro, pass it through
 * RunMacroWizard, and stop there on cancel. ApplyMacro then creates the actions, drops duplicates,
 * and encodes the changed modules. Actions without room gather in one list across all the passes
 * of a command, so they are reported once at the end. Copying a channel's actions takes another
 * way in, with a channel dialog instead of the wizard, but ends in the same ApplyMacro.
 */
#include "app/shell/MacroCommands.h"

#include "app/shell/ActionChanges.h"
#include "app/services/ActionDialogs.h"
#include "app/dialogs/ChannelSelectionDialog.h"
#include "app/shell/Selection.h"
#include "app/project/Project.h"
#include "app/project/ProjectQueries.h"
#include "app/services/UiServices.h"
#include "bus/Exception.h"
#include "catalogue/ActionMacro.h"
#include "catalogue/BrindoActions.h"
#include "core/ActionLookup.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"
#include "models/XSH.h"

#include <QCoreApplication>
#include <QMenu>
#include <exception>
#include <vector>

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks below, or the lookup finds no
// translation and returns the source text.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TMainForm", text);
}

// Yields null while ActionsLoader is not set; ChannelsForAction turns that into an empty list.
const TBrindoActionMap *MapOf(int fullNumber)
{
    return ActionsLoader ? ActionsLoader->GetActionMap(fullNumber) : nullptr;
}

TChannelArray ChannelsForAction(const TProject &project, int fullNumber)
{
    const TBrindoActionMap *map = MapOf(fullNumber);
    return map ? GetChannelsForAction(project, map) : TChannelArray();
}

// The channels of Channels that are among Choices, in order.
TChannelArray Among(const TChannelArray &channels, const TChannelArray &choices)
{
    TChannelArray result;
    for (TChannel *channel : channels)
        if (choices.Contains(channel))
            result.Add(channel);
    return result;
}

// A first-generation blind module (TXSH and the models derived from it).
bool IsFirstGenerationBlind(const TChannel &channel)
{
    return dynamic_cast<const TXSH *>(channel.GetParent()) != nullptr;
}

} // namespace

// Codes have meaning only for a given subject, so an action without one has no map. The lookup
// reports an unknown code by throwing, which becomes null here so that callers can skip the
// action.
const TBrindoActionMap *ActionMapOf(const TChannelAction &action)
{
    const TChannel *subject = action.GetSubject();
    if (!subject)
        return nullptr;
    try {
        return GetActionForChannel(*subject, action.GetActionCode()).Map;
    } catch (const Exception &) {
        return nullptr;
    }
}

// The menus share the same QAction objects, so a change of text or enabled state shows in all
// three. QMenu does not take ownership of them, and items added to macroActions after this call
// are not carried over.
void BuildMacroMenus(QMenu *macroActions, QMenu *channelMacros, QMenu *macroButton)
{
    for (QAction *item : macroActions->actions()) {
        channelMacros->addAction(item);
        macroButton->addAction(item);
    }
}

// Project, selection and hooks are kept by reference and must outlive this object; a temporary
// hooks struct would dangle.
TMacroCommands::TMacroCommands(TProject &project, TSelection &selection, const TActionViewsHooks &hooks, QWidget *owner)
    : m_project(project), m_selection(selection), m_hooks(hooks), m_owner(owner)
{
}

bool TMacroCommands::CanRunMacros()
{
    return HasMacroWizard();
}

TChannelArray TMacroCommands::SelectedChannels() const
{
    TChannelArray channels;
    for (TChannel *channel : m_selection.Channels)
        channels.Add(channel);
    return channels;
}

bool TMacroCommands::RunMacroWizard(std::unique_ptr<TBrindoActionMacro> &macro)
{
    const std::unique_ptr<IMacroWizard> wizard = CreateMacroWizard(m_owner);
    if (macro)
        wizard->LoadMacro(*macro);
    // Nothing has been written yet, so on cancel the caller's macro keeps its values, or stays
    // null.
    if (!IsPositiveResult(wizard->ShowModal()))
        return false;
    if (!macro)
        macro = std::make_unique<TBrindoActionMacro>();
    macro->SetInitiators(wizard->GetSelectedInitiators());
    macro->SetSubjects(wizard->GetSelectedSubjects());
    macro->Map = wizard->GetActionMap();
    macro->SetParameter(0, wizard->GetParameter1());
    macro->SetParameter(1, wizard->GetParameter2());
    macro->SetParameter(2, wizard->GetParameter3());
    return true;
}

// Cleanup and encoding run even after a failure, because the modules changed so far must still
// match their images. The first exception is held back and rethrown last; one from encoding is
// reported only when creation had succeeded.
void TMacroCommands::ApplyMacro(const TBrindoActionMacro &macro, std::vector<TActionLeftOut> *leftOut)
{
    TModuleArray changed;
    // A refused action stops the macro; the actions made before it stay and
    // reach the memory images all the same.
    std::exception_ptr failure;
    try {
        ApplyActionMacro(macro, &changed, leftOut);
    } catch (...) {
        failure = std::current_exception();
    }
    // Has to come before EncodeModules, otherwise the duplicates would be written into the images.
    RemoveDuplicateActions(m_project);
    m_hooks.RebuildActionViews();
    m_hooks.RefreshViews();
    try {
        EncodeModules(changed);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    m_hooks.RebuildActionViews();
    if (failure)
        std::rethrow_exception(failure);
}

void TMacroCommands::actMacroWizardExecute()
{
    std::unique_ptr<TBrindoActionMacro> macro;
    if (!RunMacroWizard(macro))
        return;
    std::vector<TActionLeftOut> leftOut;
    ApplyMacro(*macro, &leftOut);
    ReportActionsNotAdded(leftOut);
}

// Virtual channels stay among the choices, so the user can still pick them in the wizard, but they
// are not preselected.
std::unique_ptr<TBrindoActionMacro> TMacroCommands::SwitchMacro(const char *name, int fullNumber,
                                                                const TChannelArray &subjects) const
{
    auto macro = std::make_unique<TBrindoActionMacro>();
    macro->Name = Tr(name);
    macro->Map = MapOf(fullNumber);
    macro->SetInitiators(SelectedChannels());
    macro->SetSubjectChoices(subjects);
    macro->SetSubjects(WithoutVirtualChannels(subjects));
    return macro;
}

void TMacroCommands::RunSwitchMacro(const char *name, int fullNumber)
{
    std::unique_ptr<TBrindoActionMacro> macro = SwitchMacro(name, fullNumber, ChannelsForAction(m_project, fullNumber));
    if (!RunMacroWizard(macro))
        return;
    std::vector<TActionLeftOut> leftOut;
    ApplyMacro(*macro, &leftOut);
    ReportActionsNotAdded(leftOut);
}

void TMacroCommands::actMacroAllOnExecute()
{
    RunSwitchMacro(QT_TRANSLATE_NOOP("TMainForm", "Tout allumer"), MapSwitchOn);
}

void TMacroCommands::actMacroAllOffExecute()
{
    RunSwitchMacro(QT_TRANSLATE_NOOP("TMainForm", "Tout éteindre"), MapSwitchOff);
}

// Offers the blinds of both generations in one wizard run, then applies the macro twice, once per
// map. With three chosen blinds of which one has a TXSH parent, the up command gives that one map
// 107 and the other two map 109. Initiators and parameters are the same in both passes.
void TMacroCommands::RunBlindsMacro(const char *name, int fullNumber, int firstGenerationNumber)
{
    TChannelArray choices = ChannelsForAction(m_project, fullNumber);
    choices.AddAll(ChannelsForAction(m_project, firstGenerationNumber));
    std::unique_ptr<TBrindoActionMacro> macro = SwitchMacro(name, fullNumber, choices);
    if (!RunMacroWizard(macro))
        return;
    // The first-generation modules know the action under their own map,
    // whatever map the wizard ended on.
    TChannelArray firstGeneration;
    TChannelArray others;
    for (TChannel *subject : macro->Subjects)
        (IsFirstGenerationBlind(*subject) ? firstGeneration : others).Add(subject);
    // Shared by both passes, as ApplyMacro appends to it.
    std::vector<TActionLeftOut> leftOut;
    macro->Map = MapOf(firstGenerationNumber);
    macro->SetSubjects(firstGeneration);
    ApplyMacro(*macro, &leftOut);
    macro->Map = MapOf(fullNumber);
    macro->SetSubjects(others);
    ApplyMacro(*macro, &leftOut);
    ReportActionsNotAdded(leftOut);
}

void TMacroCommands::actMacroBlindsUpExecute()
{
    RunBlindsMacro(QT_TRANSLATE_NOOP("TMainForm", "Monter tous les volets"), MapBlindUp, MapBlindUpFirstGeneration);
}

void TMacroCommands::actMacroBlindsDownExecute()
{
    RunBlindsMacro(QT_TRANSLATE_NOOP("TMainForm", "Descendre tous les volets"), MapBlindDown,
                   MapBlindDownFirstGeneration);
}

// Channels that do not implement ILedFeedback are passed over. Each module is collected once,
// however many of its channels change, so it is encoded once.
void TMacroCommands::SetMonitoringFeedback(const TChannelArray &channels)
{
    TModuleArray changed;
    for (TChannel *channel : channels)
        if (auto *feedback = dynamic_cast<ILedFeedback *>(channel)) {
            feedback->SetFeedbackDisabled(true);
            if (TModule *module = channel->GetParent(); module && !changed.Contains(module))
                changed.Add(module);
        }
    // The setting lives in the modules' images like their actions.
    EncodeModules(changed);
    m_hooks.RefreshViews();
}

void TMacroCommands::actMacroMonitoringExecute()
{
    auto macro = std::make_unique<TBrindoActionMacro>();
    macro->Name = Tr(QT_TRANSLATE_NOOP("TMainForm", "Surveiller état"));
    macro->Map = MapOf(MapMonitorInitiator);
    macro->SetSubjectChoices(ChannelsForAction(m_project, MapMonitorInitiator));
    // A selected channel that cannot take the monitoring action is dropped from the preset.
    macro->SetSubjects(Among(SelectedChannels(), macro->SubjectChoices));
    if (!RunMacroWizard(macro))
        return;
    std::vector<TActionLeftOut> leftOut;
    ApplyMacro(*macro, &leftOut);
    // Uses the subjects as the wizard left them, and is not reached when ApplyMacro throws.
    SetMonitoringFeedback(macro->Subjects);
    ReportActionsNotAdded(leftOut);
}

void TMacroCommands::actMacroAllOffAndMonitoringExecute()
{
    TChannelArray candidates = ChannelsForAction(m_project, MapSwitchOff);
    // The outputs become initiators in the second macro, so those that cannot initiate are taken
    // out. Counting down keeps the index valid: removing item 2 moves only the items after it,
    // which have been checked already.
    for (int i = candidates.GetCount() - 1; i >= 0; --i)
        if (!candidates.GetItem(i)->HasActionType(atInitiator))
            candidates.Remove(candidates.GetItem(i));
    auto macro = std::make_unique<TBrindoActionMacro>();
    macro->Name = Tr(QT_TRANSLATE_NOOP("TMainForm", "Tout éteindre avec surveillance des états"));
    macro->Map = MapOf(MapSwitchOff);
    macro->SetSubjectChoices(candidates);
    macro->SetSubjects(WithoutVirtualChannels(candidates));
    macro->SetInitiatorChoices(ChannelsForAction(m_project, MapMonitorInitiator));
    macro->SetInitiators(Among(SelectedChannels(), macro->InitiatorChoices));
    if (!RunMacroWizard(macro))
        return;
    // The outputs tell the buttons whether any of them is still on.
    TBrindoActionMacro monitor;
    // The roles are swapped: the channels switched off become the initiators, and the buttons
    // become the subjects whose LEDs follow them. It is filled after the wizard so that it uses
    // the final choice.
    monitor.Map = MapOf(MapMonitorInitiator);
    monitor.SetInitiators(macro->Subjects);
    monitor.SetSubjects(macro->Initiators);
    std::vector<TActionLeftOut> leftOut;
    ApplyMacro(*macro, &leftOut);
    ApplyMacro(monitor, &leftOut);
    SetMonitoringFeedback(monitor.Subjects);
    ReportActionsNotAdded(leftOut);
}

void TMacroCommands::actCopyChannelActionsExecute()
{
    if (TChannel *channel = m_selection.FirstChannel())
        CopyActionsToChannels(channel);
}

// A module's own actions are taken from its hub channel; without a selected module or a hub
// nothing happens.
void TMacroCommands::actCopyModuleActionsExecute()
{
    if (const TModule *module = m_selection.FirstModule())
        if (TChannel *hub = module->Channels().FindByType(chHub))
            CopyActionsToChannels(hub);
}

// Makes one macro per known action, leaving the channel's own role empty, and later fills that
// role with the chosen destinations. The other party, the map and the three parameters are copied
// unchanged.
void TMacroCommands::CopyActionsToChannels(TChannel *channel)
{
    if (!channel)
        return;
    const std::unique_ptr<TChannelSelectionDialog> dialog =
        TChannelSelectionDialog::CreateForActionType(m_project, atSubject, m_owner);
    TBrindoActionMacroList macros;
    // Per macro: Channel was the subject of its action (else the initiator).
    std::vector<bool> subjectRole;
    TChannelArray candidates;
    bool noSubjectYet = true;
    const TChannelActions &actions = channel->Actions();
    for (int i = 0; i < actions.GetCount(); ++i) {
        const TChannelAction *action = actions.GetItem(i);
        // An action the catalogue does not know cannot be copied.
        const TBrindoActionMap *map = ActionMapOf(*action);
        if (!map)
            continue;
        TBrindoActionMacro *macro = macros.Add(std::make_unique<TBrindoActionMacro>());
        macro->Map = map;
        for (int p = 0; p < 3; ++p)
            macro->SetParameter(p, action->GetParam(p));
        // Pushed in step with macros.Add, after unknown actions are skipped, so index i means the
        // same action in both lists.
        const bool isSubject = action->GetSubject() == channel;
        subjectRole.push_back(isSubject);
        if (!isSubject) {
            macro->Subjects.Add(action->GetSubject());
            continue;
        }
        macro->Initiators.Add(action->GetInitiator());
        // Destinations must be able to take every action in which the channel is the subject, so
        // the candidates are intersected. If the first action allows A, B and C and the second B,
        // C and D, then B and C remain. The source channel itself is left out.
        const TChannelArray able = GetChannelsForAction(m_project, map);
        TChannelArray kept;
        for (TChannel *candidate : noSubjectYet ? able : candidates)
            if (candidate != channel && able.Contains(candidate))
                kept.Add(candidate);
        candidates = kept;
        noSubjectYet = false;
    }
    // An empty list counts as failure only when a subject action narrowed it; otherwise it has
    // simply not been filled yet.
    if (!noSubjectYet && candidates.GetCount() == 0) {
        ShowErrorMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Aucun canal trouvé pouvant copier des actions")));
        return;
    }
    // The channel was only ever an initiator, so no map limits the destinations and any channel
    // able to initiate is offered.
    if (noSubjectYet)
        for (const TModule *module : m_project.Modules())
            for (const auto &candidate : module->Channels())
                if (candidate->HasActionType(atInitiator))
                    candidates.Add(&*candidate);

    dialog->SetAllowedChannels(&candidates);
    dialog->SetMultiSelect(true);
    std::vector<TActionLeftOut> leftOut;
    if (IsPositiveResult(dialog->ExecuteForDestination())) {
        const std::unique_ptr<TChannelArray> destinations = dialog->GetCheckedChannels();
        // All destinations go into the macros first, so each macro is applied once for the whole
        // set.
        for (TChannel *destination : *destinations)
            for (int i = 0; i < macros.GetCount(); ++i)
                (subjectRole[static_cast<std::size_t>(i)] ? macros.GetItem(i)->Subjects : macros.GetItem(i)->Initiators)
                    .Add(destination);
        for (int i = 0; i < macros.GetCount(); ++i)
            ApplyMacro(*macros.GetItem(i), &leftOut);
    }
    RemoveDuplicateActions(m_project);
    m_hooks.RebuildActionViews();
    m_hooks.RefreshViews();
    ReportActionsNotAdded(leftOut);
}
