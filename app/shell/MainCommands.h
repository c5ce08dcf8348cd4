#pragma once

#include <QString>
#include <functional>
#include <vector>

class TModule;
class TChannel;

// What decides the state of the main window's commands: the project and bus
// state and the facts about the navigator selection. Filled by
// TMainForm::CommandState; tests fill it by hand.
struct TCommandState
{
    bool Open = false;       // a project is open
    bool Online = false;     // a bus is assigned and connected
    bool Connecting = false; // the bus is being connected
    bool Advanced = false;   // advanced mode
    int Modules = 0;         // modules in the project
    int M = 0;               // selected modules
    int C = 0;               // selected channels
    bool FmPresent = false, FmDetected = false, FmWriteProtected = false;
    bool FmInBootloader = false; // the module reported boot state (it need not answer a scan then)
    bool FmSupportsTerminator = false, FmHasTime = false, FmHubHasActions = false;
    bool FcPresent = false, FcCanEditName = false, FcHasActions = false;
    bool FactoryResettable = false; // every selected module has a real address and a memory image
    bool CanConfigure = false;
    bool CanOperateModule = false, CanOperateChannel = false; // the live-control window can operate FM / FC
    bool FcModuleDetected = false;
    bool ModuleActionsMenu = false, ChannelActionsMenu = false;
    bool ActionNodeSelected = false, ActionViewsHaveNodes = false;
    // The action dialog and the macro wizard are there (app/ActionDialogs).
    bool ActionDialog = true, MacroWizard = true;
    bool DecimalAddresses = false;
    bool AutoBackup = false;
    bool HideDisabledChannels = true;
    bool ShowHintMarkers = false;
    // Facts of the menus that are not commands.
    bool FmHasTestMode = false, FmInTestMode = false;
};

enum class TCommandList { Ribbon, ProjectToolbar, Actions, Common };

// One command of the main window: its name, texts, shortcut and the rules
// of its enabled, visible and ticked states.
struct TCommandDef
{
    const char *Name;
    TCommandList List;
    const char *Caption;
    const char *Hint; // null: none
    const char *Shortcut; // portable key text, empty: none
    std::function<bool(const TCommandState &)> Enabled;
    std::function<bool(const TCommandState &)> Visible;  // null: always visible
    std::function<bool(const TCommandState &)> Checked;  // null: not checkable
};

// All commands of the main window, in list order.
const std::vector<TCommandDef> &MainCommands();
// The command named Name, or null.
const TCommandDef *FindMainCommand(const QString &name);

// The configure rule over the selection: IsConfigurable tells whether a
// module has a configuration form and a main address other than 0 and 0xFF.
bool CanConfigureSelection(const std::vector<TModule *> &modules, const std::vector<TChannel *> &channels,
                           const std::function<bool(const TModule *)> &isConfigurable);
