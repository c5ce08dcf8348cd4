#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QWidget;
class TCustomBus;
class TModule;
class TProject;
class TProjectCommands;
class TSelectionCommands;
class TWindowRegistry;
struct TBusLink;

// What the dialog commands need of the window that owns them.
class TDialogCommandsHost
{
public:
    virtual ~TDialogCommandsHost() = default;

    // Owner of the windows the commands open.
    virtual QWidget *DialogParent() = 0;
    // Takes Module out of the project and off the navigator.
    virtual void RemoveModule(TModule *module) = 0;
    // Builds the navigator anew (after the settings changed).
    virtual void RebuildNavigator() = 0;
    // The commands on the selection that the windows use to open the
    // live-control window; none by default.
    virtual TSelectionCommands *OperateCommands() { return nullptr; }
};

// The main window's commands that open a window of their own, each looked
// up in the window registry when it runs, with what follows the window's
// closing; the debug window; opening a backup; and the bus error box.
class TDialogCommands : public QObject
{
    Q_OBJECT
public:
    TDialogCommands(TProject &project, TProjectCommands &projectCommands, const TWindowRegistry &registry,
                    TDialogCommandsHost &host, QObject *parent = nullptr);
    ~TDialogCommands() override;

    // Connects every dialog command to its action; Action gives the action
    // of a command name. The debug window's action, which no menu shows,
    // goes onto the host window so that its shortcut works.
    void BindActions(const std::function<QAction *(const QString &)> &action);
    // Greys the commands whose window is not in the registry; run after the
    // state rules of the commands.
    void UpdateActions();

    // Opens the window of Command and runs its after-close step.
    void OpenWindow(const QString &command);
    // The developer dialog in advanced mode when the debug settings allow
    // it; in every case the project's Allow255Packets follows the debug
    // setting DontWarnAddress255 afterwards.
    void DebugWindow();
    // Asks for a backup in the backups folder and opens it as a new, unsaved
    // project.
    void OpenBackup();

    // The commands that open a window of the registry, in menu order.
    static const QStringList &WindowCommands();
    // The error box of a bus error Code: the transport's own text and, on a
    // second line, its port or host and the system's reason.
    static void ShowBusError(TCustomBus *sender, std::uint8_t code);

private:
    // The box of a fault the project's link reported (an error, or a
    // disconnection nobody asked for), shown from the event loop.
    void TellBusFault(TCustomBus *sender, std::uint8_t code);

    TProject &m_project;
    TProjectCommands &m_projectCommands;
    const TWindowRegistry &m_registry;
    TDialogCommandsHost &m_host;
    std::unique_ptr<TBusLink> m_busLink;
    std::function<QAction *(const QString &)> m_action;
};
