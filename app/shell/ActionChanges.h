#pragma once

// What every change of channel actions from the main window shares, the
// action commands and the macro commands alike: the hooks into the action
// views and the navigator, and the encoding of the changed modules.

#include "app/shell/ActionNode.h"

#include <QList>
#include <functional>
#include <vector>

class TChannel;
class TChannelAction;
class TModuleArray;
struct TActionLeftOut;

// What the action commands use of the action views and of the navigator.
// Each hook does nothing until the window sets it.
struct TActionViewsHooks
{
    // The selected rows of a view, in selection order.
    std::function<QList<ActionNode>(TActionViewId view)> SelectedNodes = [](TActionViewId) { return QList<ActionNode>(); };
    // The column under the mouse cursor in a view; -1 for none.
    std::function<int(TActionViewId view)> ColumnUnderMouse = [](TActionViewId) { return -1; };
    // Selects the rows of the initiator view that hold the action, alone,
    // and scrolls to them.
    std::function<void(TChannelAction *action)> FocusActionNode = [](TChannelAction *) {};
    // Both views again from the navigator's selection.
    std::function<void()> RebuildActionViews = [] {};
    // Selects the channel alone in the navigator, shows its node and the
    // "Actions" page (unless "Journal" is shown); the views follow.
    std::function<void(TChannel *channel)> SelectChannelNode = [](TChannel *) {};
    // Repaints the navigator and the views after a change of the project.
    std::function<void()> RefreshViews = [] {};
};

// Adds the subject's module of Action to Modules unless it is there already.
void AddSubjectModule(TModuleArray &modules, const TChannelAction *action);

// Lets every module encode its memory image, in order. A module whose
// encode fails keeps its old image; the others are still encoded and the
// first failure is raised afterwards.
void EncodeModules(const TModuleArray &modules);

// The one warning of a command that left out actions for want of room in
// their subject's module, naming each; nothing when there are none.
void ReportActionsNotAdded(const std::vector<TActionLeftOut> &leftOut);
