/*
 * Holds the main window's commands as one constant table and answers whether a selection can be
 * configured. Each entry ties a name to its list, its texts, its shortcut and up to three
 * conditions, which are functions of a TCommandState. The conditions read only the state passed to
 * them, so the caller has to fill in a current state before evaluating them. FindMainCommand looks
 * entries up by name in the same table. CanConfigureSelection stands apart from the table and
 * works on the selected modules and channels directly.
 */
#include "app/shell/MainCommands.h"

#include "core/Channel.h"
#include "core/Module.h"

#include <QCoreApplication>

namespace {

using S = TCommandState;
using L = TCommandList;

// Used where a command depends on nothing in the state. The table fills its first condition in
// every entry, so such a command names this function instead of leaving a null.
bool Always(const S &) { return true; }
// Keeps a condition false whatever the state. This differs from null, which in the table means
// that the entry gives no condition at all.
bool Never(const S &) { return false; }
// Shared by all the macro entries, so they change together. It looks at the wizard flag alone and
// not at whether a project is open or what is selected.
bool Macros(const S &s) { return s.MacroWizard; }
// Requires an open project and no connection, either made or in progress. The disconnect entry
// also excludes Connecting, so with Open true, Online false and Connecting true neither connecting
// nor disconnecting is possible until the attempt has ended.
bool CanConnect(const S &s) { return s.Open && !s.Online && !s.Connecting; }
// All four flags must hold, so a module that is in the project but was not detected cannot be
// operated, nor can one whose CanOperateModule is false. Both actOperateModule and the combined
// actOperate use this function, which keeps the two in agreement.
bool OperateModule(const S &s) { return s.Online && s.FmPresent && s.FmDetected && s.CanOperateModule; }
// The counterpart for a channel. Detection is read from FcModuleDetected and not from FmDetected,
// so the answer does not depend on the module flags that OperateModule tests. The combined
// actOperate accepts either function: with FmPresent false but every flag here true, it is still
// available.
bool OperateChannel(const S &s) { return s.Online && s.FcPresent && s.FcModuleDetected && s.CanOperateChannel; }

} // namespace

// The table is built on the first call and lives until the program ends; C++ guarantees that this
// happens once even if several threads call at the same time. As the vector is constant and never
// grows, references to its entries and the pointers from FindMainCommand stay valid. A new command
// is added here as one more entry, with a name that no other entry has.
const std::vector<TCommandDef> &MainCommands()
{
    // Texts are stored as source strings: QT_TRANSLATE_NOOP only marks them for extraction.
    // Whoever shows them must translate them in the TMainForm context; doing so here would freeze
    // the language of the first call. A null hint means that the entry has none. The last
    // condition mirrors a setting, and the decimal and hexadecimal address entries return opposite
    // values, so exactly one of them is true. No two entries share a shortcut; Qt treats a key
    // sequence claimed by two active actions as ambiguous and triggers neither.
    static const std::vector<TCommandDef> commands{
        {"actNewProject", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "&Nouveau"), QT_TRANSLATE_NOOP("TMainForm", "Créer un nouveau projet"), "", Always, nullptr, nullptr},
        {"actOpenProject", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "&Ouvrir"), QT_TRANSLATE_NOOP("TMainForm", "Ouvrir un projet existant"), "", Always, nullptr, nullptr},
        {"actSaveProject", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "&Enregistrer"), QT_TRANSLATE_NOOP("TMainForm", "Sauver les modifications"), "Ctrl+S", [](const S &s) { return s.Open; }, nullptr, nullptr},
        {"actCloseProject", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "Fe&rmer"), QT_TRANSLATE_NOOP("TMainForm", "Fermer le projet ouvert"), "", [](const S &s) { return s.Open; }, nullptr, nullptr},
        {"actQuickConnect", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "Connexion rapide"), QT_TRANSLATE_NOOP("TMainForm", "Connecter avec la configuration memorisée"), "", CanConnect, nullptr, nullptr},
        {"actConnect", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "&Connecter"), QT_TRANSLATE_NOOP("TMainForm", "Connecter"), "", CanConnect, nullptr, nullptr},
        {"actDisconnect", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "&Déconnecter"), QT_TRANSLATE_NOOP("TMainForm", "Déconnecter"), "", [](const S &s) { return s.Online && !s.Connecting; }, nullptr, nullptr},
        {"actSynchronize", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "Synchroniser"), QT_TRANSLATE_NOOP("TMainForm", "Synchroniser les modifications"), "", [](const S &s) { return s.Online && s.Modules >= 1; }, nullptr, nullptr},
        {"actScan", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "Scanner"), QT_TRANSLATE_NOOP("TMainForm", "Scanner le Brindo connecté pour des modules"), "F5", [](const S &s) { return s.Online; }, nullptr, nullptr},
        {"actSetClock", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "Sync. horloge"), QT_TRANSLATE_NOOP("TMainForm", "Synchroniser l'heure vers le Brindo connecté"), "", [](const S &s) { return s.Online && s.Modules >= 1; }, nullptr, nullptr},
        {"actReplaceModule", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "&Remplacer un module"), QT_TRANSLATE_NOOP("TMainForm", "Remplacer un module défectueux"), "", [](const S &s) { return s.Online; }, nullptr, nullptr},
        {"actCopyModule", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "C&opier un module"), QT_TRANSLATE_NOOP("TMainForm", "Copier la configuration et les actions d'un module vers un autre du même type"), "", [](const S &s) { return s.Online; }, nullptr, nullptr},
        {"actPowerUsage", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "&Consommation d'éléctricité"), QT_TRANSLATE_NOOP("TMainForm", "Calculer la consommation d'énergie de toute l'installation Brindo"), "Alt+P", [](const S &s) { return s.Open; }, nullptr, nullptr},
        {"actAdvancedMode", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "Mode &avancé"), QT_TRANSLATE_NOOP("TMainForm", "Aller dans mode avancé"), "Shift+Ctrl+F10", Always, nullptr, [](const S &s) { return s.Advanced; }},
        {"actFirmwareUpdates", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "Mises à jour"), QT_TRANSLATE_NOOP("TMainForm", "Mises à jour des micrologiciels pour vos modules Brindo"), "", [](const S &s) { return s.Online; }, nullptr, nullptr},
        {"actUnassignAddresses", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "Annuler l'attribution d'adresses"), QT_TRANSLATE_NOOP("TMainForm", "Annuler l'attribution d'adresses"), "", [](const S &s) { return s.Online; }, nullptr, nullptr},
        {"actManuals", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "Manuels"), QT_TRANSLATE_NOOP("TMainForm", "Voir manuels"), "", Always, nullptr, nullptr},
        {"actDimmerReplacementWizard", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "Remplacer variateur"), QT_TRANSLATE_NOOP("TMainForm", "Assistant de remplacement de variateur (XDV1C->XDV1D(-R))"), "", [](const S &s) { return s.Online; }, nullptr, nullptr},
        {"actReplaceModuleWizard", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "Remplacer module"), nullptr, "", [](const S &s) { return s.Online; }, nullptr, nullptr},
        {"actConfigureChime", L::Ribbon, QT_TRANSLATE_NOOP("TMainForm", "Configurer le carillon"), nullptr, "", Always, nullptr, nullptr},
        {"actAddModule", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "&Ajouter module"), QT_TRANSLATE_NOOP("TMainForm", "Ajouter nouveau module"), "", [](const S &s) { return s.Open; }, nullptr, nullptr},
        {"actRemoveModule", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "&Supprimmer module(s)"), QT_TRANSLATE_NOOP("TMainForm", "Supprimer un ou plusieurs modules"), "", [](const S &s) { return s.M >= 1; }, nullptr, nullptr},
        {"actExpandAll", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Tout &développer"), QT_TRANSLATE_NOOP("TMainForm", "Tout &développer"), "", [](const S &s) { return s.Open && s.Modules >= 1; }, nullptr, nullptr},
        {"actCollapseAll", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Tout &réduire"), QT_TRANSLATE_NOOP("TMainForm", "Tout développer"), "", [](const S &s) { return s.Open && s.Modules >= 1; }, nullptr, nullptr},
        {"actSearchModule", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "&Chercher"), QT_TRANSLATE_NOOP("TMainForm", "Rechercher un module ou un canal"), "Ctrl+F", [](const S &s) { return s.Modules >= 1; }, nullptr, nullptr},
        {"actRename", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "&Renommer"), QT_TRANSLATE_NOOP("TMainForm", "Renommer"), "", [](const S &s) { return s.FmPresent || (s.FcPresent && s.FcCanEditName); }, nullptr, nullptr},
        {"actChangeAddress", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "&Modifier adresse"), QT_TRANSLATE_NOOP("TMainForm", "Modifier l'adresse du module sélectionné (uniquement possible en mode connecté)."), "F3", [](const S &s) { return s.Online; }, nullptr, nullptr},
        {"actConfigureModule", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "&Configurer module"), QT_TRANSLATE_NOOP("TMainForm", "Modifier la configuration du module"), "F6", [](const S &s) { return s.CanConfigure; }, nullptr, nullptr},
        {"actMacroWizard", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Assistant pour macros"), nullptr, "", Macros, nullptr, nullptr},
        {"actMacroAllOn", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Ajouter 'Tout allumer'"), nullptr, "", Macros, nullptr, nullptr},
        {"actMacroAllOff", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Ajouter 'Tout éteindre'"), nullptr, "", Macros, nullptr, nullptr},
        {"actMacroBlindsUp", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Ajouter 'Monter tous les volets'"), nullptr, "", Macros, nullptr, nullptr},
        {"actMacroBlindsDown", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Ajouter 'Descendre tous les volets'"), nullptr, "", Macros, nullptr, nullptr},
        {"actMacroMonitoring", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Ajouter 'Surveiller état'"), nullptr, "", Macros, nullptr, nullptr},
        {"actMacroAllOffAndMonitoring", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Ajouter 'Tout éteindre avec surveillance des états'"), nullptr, "", Macros, nullptr, nullptr},
        {"actDecimalAddresses", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Adresses &décimales"), nullptr, "Alt+D", Always, nullptr, [](const S &s) { return s.DecimalAddresses; }},
        {"actHexadecimalAddresses", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Adresses hexadécimales (défaut)"), nullptr, "Alt+H", Always, nullptr, [](const S &s) { return !s.DecimalAddresses; }},
        {"actAddressHelp", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Que veut dire...?"), nullptr, "", Always, nullptr, nullptr},
        {"actFactoryDefaults", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "&Réglages par défaut"), QT_TRANSLATE_NOOP("TMainForm", "Remettre le module aux réglages par défaut"), "", [](const S &s) { return s.M >= 1 && s.FactoryResettable; }, nullptr, nullptr},
        {"actOperate", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Piloter"), nullptr, "", [](const S &s) { return OperateModule(s) || OperateChannel(s); }, nullptr, nullptr},
        {"actTerminator", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "&Terminateur"), QT_TRANSLATE_NOOP("TMainForm", "Ajouter/effacer une indication de terminateur"), "", [](const S &s) { return s.FmPresent && s.FmSupportsTerminator; }, nullptr, nullptr},
        {"actEditRemark", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "&Remarque..."), QT_TRANSLATE_NOOP("TMainForm", "Modifier remarque"), "F4", [](const S &s) { return s.FmPresent; }, nullptr, nullptr},
        {"actEditLayers", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "&Groupes"), QT_TRANSLATE_NOOP("TMainForm", "Montrer/cacher groupes"), "", [](const S &s) { return s.Open; }, nullptr, nullptr},
        {"actAssignLayers", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Modifier &groupe..."), QT_TRANSLATE_NOOP("TMainForm", "Assigner à un groupe"), "", [](const S &s) { return s.M >= 1; }, nullptr, nullptr},
        {"actClearActions", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Tout &effacer"), QT_TRANSLATE_NOOP("TMainForm", "Supprimer toutes les actions"), "", [](const S &s) { return s.ActionViewsHaveNodes; }, nullptr, nullptr},
        {"actModuleRemark", L::ProjectToolbar, QT_TRANSLATE_NOOP("TMainForm", "Remarque"), nullptr, "", Always, nullptr, nullptr},
        {"actAddAction", L::Actions, QT_TRANSLATE_NOOP("TMainForm", "&Ajouter"), QT_TRANSLATE_NOOP("TMainForm", "Ajouter une nouvelle action"), "", [](const S &s) { return s.ActionDialog && (s.ModuleActionsMenu || s.ChannelActionsMenu); }, nullptr, nullptr},
        {"actEditAction", L::Actions, QT_TRANSLATE_NOOP("TMainForm", "&Modifier"), QT_TRANSLATE_NOOP("TMainForm", "Modifier l'action sélectionnée"), "", [](const S &s) { return s.ActionDialog && s.ActionNodeSelected; }, nullptr, nullptr},
        {"actDeleteAction", L::Actions, QT_TRANSLATE_NOOP("TMainForm", "&Supprimer"), QT_TRANSLATE_NOOP("TMainForm", "Supprimer l'action sélectionnée?"), "", [](const S &s) { return s.ActionNodeSelected; }, nullptr, nullptr},
        {"actExit", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Quitter"), QT_TRANSLATE_NOOP("TMainForm", "Quitter l'application"), "Alt+F4", Always, nullptr, nullptr},
        {"actShowAboutDlg", L::Common, QT_TRANSLATE_NOOP("TMainForm", "A &propos de"), nullptr, "", Always, nullptr, nullptr},
        {"actOperateChannel", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Piloter"), QT_TRANSLATE_NOOP("TMainForm", "Piloter le canal sélectionné"), "", OperateChannel, nullptr, nullptr},
        {"actPrint", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Imprimer"), nullptr, "Ctrl+P", [](const S &s) { return s.Open; }, nullptr, nullptr},
        {"actImportMemory", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Charger vidage de mémoire..."), nullptr, "Ctrl+I", [](const S &s) { return s.Advanced; }, nullptr, nullptr},
        {"actHeatingMgmt", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Gestion du chauffage"), nullptr, "F11", [](const S &s) { return s.Online; }, nullptr, nullptr},
        {"actProgramStepOverview", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Liste étapes de programme température"), nullptr, "", [](const S &s) { return s.Open; }, nullptr, nullptr},
        {"actImportNames", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Importer ancien fichier de projet..."), nullptr, "", [](const S &s) { return s.Open; }, nullptr, nullptr},
        {"actExportMemory", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Créer vidage de mémoire..."), nullptr, "Ctrl+E", [](const S &s) { return s.Advanced; }, nullptr, nullptr},
        {"actQuickRead", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Lecture rapide..."), nullptr, "Ctrl+R", [](const S &s) { return s.Online && s.M == 1 && !s.FmWriteProtected; }, nullptr, nullptr},
        {"actQuickWrite", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Ecriture rapide"), nullptr, "Ctrl+W", [](const S &s) { return s.Online && s.M == 1 && !s.FmWriteProtected; }, nullptr, nullptr},
        {"actQuickWriteChanges", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Ecriture rapide (modifications)"), nullptr, "Ctrl+Alt+W", [](const S &s) { return s.Online && s.M == 1 && !s.FmWriteProtected; }, nullptr, nullptr},
        {"actClearDetectedChannels", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Tout &effacer"), nullptr, "", Always, nullptr, nullptr},
        {"actProjectInfo", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Info"), nullptr, "F12", [](const S &s) { return s.Open; }, nullptr, nullptr},
        {"actToggleFilter", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Masquer les canaux désactivés (temps de réaction égal à \"JAMAIS\")"), nullptr, "Alt+F", Always, nullptr, [](const S &s) { return s.HideDisabledChannels; }},
        {"actMemoryDebugger", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Débogueur de mémoire"), nullptr, "Ctrl+M", [](const S &s) { return s.Advanced; }, nullptr, nullptr},
        {"actChangeSerial", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Modifier &n° de série"), nullptr, "", [](const S &s) { return s.Online && s.FmPresent && s.FmDetected; }, nullptr, nullptr},
        {"actLegend", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Légende"), nullptr, "", Always, nullptr, nullptr},
        {"actGroupedView", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Groupé"), nullptr, "", Always, nullptr, nullptr},
        {"actSimpleView", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Simple"), nullptr, "", Always, nullptr, nullptr},
        {"actEnableWriteProtection", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Activ&er"), nullptr, "", [](const S &s) { return s.M >= 1; }, nullptr, nullptr},
        {"actDisableWriteProtection", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Desacti&ver"), nullptr, "", [](const S &s) { return s.M >= 1; }, nullptr, nullptr},
        {"actDebugWindow", L::Common, "", nullptr, "Ctrl+Alt+D", Always, nullptr, nullptr},
        {"actOperateModule", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Piloter"), QT_TRANSLATE_NOOP("TMainForm", "Piloter le module sélectionné"), "", OperateModule, nullptr, nullptr},
        {"actRequestTime", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Requête de temps"), nullptr, "", [](const S &s) { return s.Online && s.FmPresent && s.FmDetected; }, [](const S &s) { return s.FmPresent && s.FmHasTime; }, nullptr},
        {"actCopyChannelActions", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Copier"), nullptr, "", [](const S &s) { return s.FcPresent && s.FcHasActions; }, nullptr, nullptr},
        {"actCopyModuleActions", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Copier"), nullptr, "", [](const S &s) { return s.M >= 1 && s.FmHubHasActions; }, nullptr, nullptr},
        {"actShowHintMarkers", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Montrer marqueurs d'indices"), nullptr, "Ctrl+F12", Never, Never, [](const S &s) { return s.ShowHintMarkers; }},
        {"actRestartModule", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Réinitialiser module"), nullptr, "", [](const S &s) { return s.Online && s.FmPresent && (s.FmDetected || s.FmInBootloader); }, nullptr, nullptr},
        {"actFirmwareUpdate", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Mettre à jour le micrologiciel"), QT_TRANSLATE_NOOP("TMainForm", "Mettre à jour le micrologiciel du module sélectionné"), "", [](const S &s) { return s.Online && s.FmPresent && (s.FmDetected || s.FmInBootloader); }, nullptr, nullptr},
        {"actSettings", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Réglages"), nullptr, "", Always, nullptr, nullptr},
        {"actOpenBackup", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Ouvrir back-up"), nullptr, "", Always, [](const S &s) { return s.AutoBackup; }, nullptr},
        {"actSaveProjectAs", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Enregistrer sous..."), nullptr, "", [](const S &s) { return s.Open; }, nullptr, nullptr},
        {"actScanModule", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Scanner"), nullptr, "", [](const S &s) { return s.Online && s.FmPresent; }, nullptr, nullptr},
        {"actRenameDetected", L::Common, QT_TRANSLATE_NOOP("TMainForm", "&Renommer"), nullptr, "", Always, nullptr, nullptr},
        {"actDetectorJumpToProject", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Aller dans projet"), nullptr, "", Always, nullptr, nullptr},
        {"actSwapChannel", L::Common, QT_TRANSLATE_NOOP("TMainForm", "Echange"), nullptr, "", Always, Never, nullptr},
    };
    // Hands out the shared table itself, not a copy, so callers should bind it to a reference;
    // copying the vector would give them entries with other addresses than those FindMainCommand
    // returns.
    return commands;
}

// Matches the whole name, case included, so "actprint" does not find actPrint. Names are the key
// because captions repeat: actOperateChannel and actOperateModule both carry "&Piloter", and
// actClearActions and actClearDetectedChannels both carry "Tout &effacer". The caller does not own
// the result and must not delete it.
const TCommandDef *FindMainCommand(const QString &name)
{
    // Goes through the entries in table order and stops at the first match, so a second entry with
    // the same name could never be reached. QLatin1String compares without building a QString for
    // each entry, which requires the names to stay within Latin-1, unlike the captions with their
    // accents.
    for (const TCommandDef &command : MainCommands())
        if (name == QLatin1String(command.Name))
            return &command;
    // An unknown name is an ordinary result and not an error, so callers have to test for null
    // before they use the entry.
    return nullptr;
}

// Decides whether the selection comes down to one module that isConfigurable accepts. Selected
// channels outweigh selected modules, because the later cases overwrite the result of the earlier
// ones. With module A and a single channel of module B selected, the answer is that for B. The
// callback must be set, since calling an empty std::function throws, and the channel pointers must
// not be null because they are dereferenced.
bool CanConfigureSelection(const std::vector<TModule *> &modules, const std::vector<TChannel *> &channels,
                           const std::function<bool(const TModule *)> &isConfigurable)
{
    // Remains false when nothing is selected, and also when several modules but no channels are,
    // since none of the cases below then applies.
    bool result = false;
    // Exactly one module is needed. Two or more leave the result false, even if each of them could
    // be configured on its own.
    if (modules.size() == 1)
        result = isConfigurable(modules.front());
    // A single channel stands for its module. This assignment replaces the module's answer even
    // when that was true, so the order of these cases matters. With one module and one channel
    // selected the callback runs twice, and it should therefore have no side effects.
    if (channels.size() == 1)
        result = isConfigurable(channels.front()->GetParent());
    // Several channels count only if they all belong to the same module. This case too replaces
    // whatever a selected module gave above.
    if (channels.size() > 1) {
        // The first channel's parent serves as the reference for the others; front() is valid here
        // because the list holds at least two channels.
        const TModule *module = channels.front()->GetParent();
        // Assumed true until a channel with another parent turns up. It has to be set here, as a
        // selected module may have left either value behind.
        result = true;
        for (const TChannel *channel : channels)
            if (channel->GetParent() != module) {
                // One foreign channel settles the matter. For channels of modules A, A and B the
                // third one ends the loop, and the callback is not asked about either module.
                result = false;
                break;
            }
        // Asked once for the common module and only after all the parents have matched. For three
        // channels of module A this is a single call with A, whose answer becomes the result.
        if (result)
            result = isConfigurable(module);
    }
    // Carries the answer of the last case that applied: several channels first, then a single
    // channel, then a single module, and otherwise false.
    return result;
}
