#pragma once

// The macro commands of the main window and the copying of a channel's
// actions to other channels. Every macro goes through the macro wizard
// (app/ActionDialogs.h), preset from a TBrindoActionMacro, so the installer
// sees and may change its initiators, subjects, action and parameters
// before anything is created. They change only the project model: new
// channel actions, LED feedback settings, and the memory images of the
// modules concerned.

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QWidget;
class TBrindoActionMacro;
class TBrindoActionMap;
class TChannel;
class TChannelAction;
class TChannelArray;
class TProject;
class TSelection;
struct TActionLeftOut;
struct TActionViewsHooks;

// The action map of a stored action, found from its subject and code; nil
// when the catalogue does not know the code for the subject.
const TBrindoActionMap *ActionMapOf(const TChannelAction &action);

// Full numbers of the action maps the macros use.
enum : int {
    MapSwitchOn = 101,
    MapSwitchOff = 102,
    MapBlindUpFirstGeneration = 107,
    MapBlindUp = 109,
    MapBlindDownFirstGeneration = 111,
    MapBlindDown = 113,
    MapMonitorInitiator = 135,
};

// Appends every item of MacroActions (the same actions, separators
// included, in order) to ChannelMacros and to MacroButton.
void BuildMacroMenus(QMenu *macroActions, QMenu *channelMacros, QMenu *macroButton);

class TMacroCommands
{
public:
    TMacroCommands(TProject &project, TSelection &selection, const TActionViewsHooks &hooks, QWidget *owner);

    // "Assistant pour macros": a free macro.
    void actMacroWizardExecute();
    // "Tout allumer" / "Tout éteindre": the selected channels switch every
    // real channel that can do it on / off.
    void actMacroAllOnExecute();
    void actMacroAllOffExecute();
    // "Monter tous les volets" / "Descendre tous les volets".
    void actMacroBlindsUpExecute();
    void actMacroBlindsDownExecute();
    // "Surveiller état": the chosen channels' LEDs follow the state of the
    // chosen initiators.
    void actMacroMonitoringExecute();
    // "Tout éteindre avec surveillance des états".
    void actMacroAllOffAndMonitoringExecute();
    // Copies the actions of the first selected channel, or of the first
    // selected module's hub channel.
    void actCopyChannelActionsExecute();
    void actCopyModuleActionsExecute();

    // Shows the wizard, preset from Macro when there is one. On OK, Macro
    // (made when there was none) takes the wizard's initiators, subjects,
    // action map and parameters. Returns whether OK was pressed.
    bool RunMacroWizard(std::unique_ptr<TBrindoActionMacro> &macro);
    // Creates the macro's actions, removes duplicates project-wide, encodes
    // the modules that got actions and rebuilds the views. The actions whose
    // module has no room for them are not made; they are appended to
    // LeftOut (when given), for the one message of the command
    // (ReportActionsNotAdded).
    void ApplyMacro(const TBrindoActionMacro &macro, std::vector<TActionLeftOut> *leftOut = nullptr);
    // Asks for destination channels and gives each of them Channel's actions
    // in Channel's role.
    void CopyActionsToChannels(TChannel *channel);

    // Whether the macro commands can run (the wizard is there).
    static bool CanRunMacros();

private:
    // A macro named Name with the map FullNumber whose initiators are the
    // selected channels and whose subjects are the real channels of Subjects.
    std::unique_ptr<TBrindoActionMacro> SwitchMacro(const char *name, int fullNumber, const TChannelArray &subjects) const;
    void RunSwitchMacro(const char *name, int fullNumber);
    void RunBlindsMacro(const char *name, int fullNumber, int firstGenerationNumber);
    // LED feedback mode 1 (status monitoring) for every channel of Channels
    // that has LED feedback, then their modules encode their images.
    void SetMonitoringFeedback(const TChannelArray &channels);
    TChannelArray SelectedChannels() const;

    TProject &m_project;
    TSelection &m_selection;
    const TActionViewsHooks &m_hooks;
    QWidget *m_owner;
};
