#pragma once

// The main window's commands that change the set of modules or their whole
// configuration, and those that connect to and disconnect from the bus: add,
// remove, factory defaults, change address, connect, disconnect and
// synchronise. They work on the navigator's selection and open their dialogs
// modally; every dialog is freed on every path. The window binds
// them to its actions and fills the hooks; tests drive them directly.

#include <QObject>
#include <functional>

class QWidget;
class TModule;
class TProject;
class TSelection;

class TModuleCommands : public QObject
{
    Q_OBJECT
public:
    TModuleCommands(TProject &project, TSelection &selection, QWidget *owner);

    void actAddModuleExecute();
    void actRemoveModuleExecute();
    void actFactoryDefaultsExecute();
    void actChangeAddressExecute();
    void actConnectExecute();
    void actDisconnectExecute();
    void actSynchronizeExecute();

    // What the window supplies (each may stay empty).
    // Adds the new module's navigator node, selected and scrolled into view.
    std::function<void(TModule *module)> AddModuleNode;
    // Repaints the navigator and the action views after a change of what
    // they show.
    std::function<void()> RefreshViews;
    // Empties the action views (they hold references into the modules).
    std::function<void()> ClearActionViews;
    // Reapplies the navigator's filter.
    std::function<void()> ApplyNodeFilter;

    // Windows of other parts of the program. The defaults: the connection
    // wizard on the program's USB bus interfaces; no synchronisation window
    // and no restart window yet (nothing is shown).
    std::function<void(QWidget *owner, TProject &project)> ConnectionWizard;
    std::function<void(QWidget *owner, TProject &project)> ShowSynchronization;
    std::function<void(QWidget *owner, TModule &module)> ShowRestartingModule;
    // Whether the firmware catalogue holds an image for the module's type.
    std::function<bool(const TModule &module)> HasUpgradeFor;
    // Seconds the erase of an RF receiver's transmitters takes.
    int EraseWaitSeconds = 10;

private:
    TProject &m_project;
    TSelection &m_selection;
    QWidget *m_owner;
};
