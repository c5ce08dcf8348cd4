#pragma once

// The main window's commands on the modules and channels selected in the
// navigator: scans, clock, module time, restart, memory viewer, terminator
// mark, write protection, test mode, serial number, address release,
// remarks, groups, live operation windows, channel swap and clearing of
// actions. They check their preconditions, ask their questions and open the
// dialogs of other parts of the program; the windows of the bus tools and of
// the firmware path come in through hooks (nothing is shown while a hook is
// empty).

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QWidget;
class TChannel;
class TModule;
class TProject;
class TSelection;

// What kind of navigator node the first selected one is.
enum class TSelectedNodeKind { None, Project, Module, Channel };

class TSelectionCommands : public QObject
{
    Q_OBJECT
public:
    TSelectionCommands(TProject &project, TSelection &selection, QWidget *owner);

    void actScanExecute();
    void actScanModuleExecute();
    void actSetClockExecute();
    void actRequestTimeExecute();
    void actRestartModuleExecute();
    void actMemoryDebuggerExecute();
    void actTerminatorExecute();
    void actEnableWriteProtectionExecute();
    void actDisableWriteProtectionExecute();
    void actModuleRemarkExecute();
    void actEditRemarkExecute();
    void actOperateExecute();
    void miEnableTestModeClick();
    void miDisableTestModeClick();
    void actChangeSerialExecute();
    void actUnassignAddressesExecute();
    void actAssignLayersExecute();
    void actOperateChannelExecute();
    void actOperateModuleExecute();
    void actSwapChannelExecute();
    void actClearActionsExecute();
    void actFirmwareUpdateExecute();

    // The modules whose live operation window is open, one window each.
    const std::vector<TModule *> &OperatedModules() const { return m_operatedModules; }
    // The operation window of Module has closed.
    void OperateWindowClosed(TModule *module);
    // Opens the live operation window of Module over Owner with Channels
    // selected, unless Module has one open already; the window frees itself
    // when it closes. Returns the new window, or null when none opened.
    QWidget *OpenOperateWindow(QWidget *owner, TModule *module, const std::vector<TChannel *> &channels);
    // Frees every open operation window now (before their modules go).
    void CloseOperateWindows();

    // What the window supplies.
    std::function<TSelectedNodeKind()> FirstSelectedNodeKind;
    std::function<void()> ShowProjectInfo;
    std::function<void()> ShowGroupManager;
    std::function<void()> RepaintNavigator;
    std::function<void()> RebuildNavigator;
    std::function<void()> ApplyNodeFilter;
    std::function<void()> RefreshViews;
    std::function<void(const TChannel *channel)> SelectChannelNode;
    // Empties the initiator action view.
    std::function<void()> ClearInitiatorView;

    // Windows of the bus tools and the firmware path.
    std::function<void(TModule &module)> ShowModuleTime;
    std::function<void(QWidget *owner, TModule &module)> ShowRestartingModule;
    std::function<void(QWidget *owner, TModule &module)> ShowMemoryDebugger;
    // The firmware upgrade window of Module.
    std::function<void(QWidget *owner, TModule &module)> ShowFirmwareUpgrade;
    // The serial number entered for Module; nothing when cancelled.
    std::function<std::optional<int>(QWidget *owner, TModule &module)> AskSerial;
    // A modeless operation window for Module and Channels (freed when it
    // closes); null when none can be opened.
    std::function<QWidget *(QWidget *owner, TModule &module, const std::vector<TChannel *> &channels)>
        CreateOperateWindow;
    // Whether the operation window can operate Channel.
    std::function<bool(const TChannel &channel)> CanOperateChannel;

private:
    void SetWriteProtection(bool value);
    void SetTestMode(bool on);
    void OpenOperateWindow(TModule *module, const std::vector<TChannel *> &channels);

    TProject &m_project;
    TSelection &m_selection;
    QWidget *m_owner;
    std::vector<TModule *> m_operatedModules;
    // The open operation windows, in the order of m_operatedModules.
    std::vector<QPointer<QWidget>> m_operateWindows;
};
