#pragma once

// The action commands of the main window: add, edit and delete channel
// actions, jump from an action to one of its channels, and link or copy the
// channels dropped on each other in the navigator. The action dialog comes
// through the seam of app/ActionDialogs.h. Every change ends the same way:
// exact duplicates go project-wide, the action views are rebuilt and each
// module whose actions changed encodes its memory image.
//
// The commands work on the window's project and navigator selection; what
// they need of the action views and of the navigator comes in through
// TActionViewsHooks, so a test drives them without a window.

#include "app/shell/ActionChanges.h"
#include "app/shell/ActionNode.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QWidget;
class TChannel;
class TChannelAction;
class TMacroCommands;
class TModule;
class TModuleArray;
class TProject;
class TSelection;

class TActionCommands
{
public:
    // Owner: the window the dialogs and messages are modal to.
    TActionCommands(TProject &project, TSelection &selection, QWidget *owner);
    ~TActionCommands();
    TActionCommands(const TActionCommands &) = delete;
    TActionCommands &operator=(const TActionCommands &) = delete;

    // Shared with the macro commands.
    TActionViewsHooks Hooks;
    TMacroCommands &Macros() const { return *m_macros; }

    // Runs the commands from the window's actions, found by name: the add,
    // edit, delete and copy commands and the macro commands. Each handler
    // reports what it raises.
    void BindActions(const std::function<QAction *(const QString &)> &action);

    // "&Ajouter": the action dialog preset with the selected channel.
    void actAddActionExecute();
    // "&Modifier": the first selected action of the view that has one; a
    // double click on its initiator or subject cell goes to that channel.
    void actEditActionExecute();
    // "&Supprimer": every selected action of that view, each once.
    void actDeleteActionExecute();
    // Which 0: the action's subject; 1: its initiator. Selects that channel
    // in the navigator and the action in the initiator view.
    void JumpToActionChannel(int which, TChannelAction *action);
    // After an action was stored: the views, and the subject's module
    // encodes its image.
    void ActionStored(TChannelAction *action);
    // Whether a drop of Source on Target is accepted.
    static bool CanLinkChannels(const TChannel *source, const TChannel *target, bool copy);
    // A plain drop: the action dialog with both channels preset.
    void AddActionBetween(TChannel *initiator, TChannel *subject);
    // A copy drop: Source's actions with Target in Source's role.
    void CopyChannelActions(TChannel *source, TChannel *target);

    // The first selected row of the initiator (subject) view is an action.
    bool InitiatorActionSelected() const;
    bool SubjectActionSelected() const;
    // Whether the commands that open the action dialog can run.
    static bool CanOpenActionDialog();

private:
    bool ActionSelected(TActionViewId view) const;
    // The view whose first selected row is an action: the initiator view
    // first. False when neither.
    bool ChooseView(TActionViewId &view) const;
    TChannel *PresetChannel() const;
    void EditAction(const ActionNode &node);
    // The last step of every command: duplicates, views, memory images.
    void Conclude(const TModuleArray &changed);

    TProject &m_project;
    TSelection &m_selection;
    QWidget *m_owner;
    std::unique_ptr<TMacroCommands> m_macros;
};
