#pragma once

#include "app/MainCommands.h"
#include "app/ProjectCommands.h"

#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QShortcut;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class TModule;
class TChannel;
class TProject;
class THistory;
class TNavigator;
class TDetectorView;
class TSearchDialog;
struct TProjectLink;

// The navigator's selection: modules or channels, never both.
class TSelection
{
public:
    std::vector<TChannel *> Channels;
    std::vector<TModule *> Modules;
    bool HasSelection() const { return !Channels.empty() || !Modules.empty(); }
    void Clear()
    {
        Channels.clear();
        Modules.clear();
    }
    TModule *FirstModule() const { return Modules.empty() ? nullptr : Modules.front(); }
    TChannel *FirstChannel() const { return Channels.empty() ? nullptr : Channels.front(); }
};

// The program's main window: the ribbon of command pages, the navigator and
// detector on the left, the workspace on the right and the status bar. It
// owns the one project of the program.
class TMainForm : public QMainWindow, public TProjectCommandsHost
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    TProject &Project() const { return *m_project; }
    TSelection &Selection() { return m_selection; }
    THistory *History() const { return m_history.get(); }

    QAction *Action(const QString &name) const { return m_actions.value(name); }
    QMenu *Menu(const QString &name) const { return m_menus.value(name); }

    // Opens a project named on the command line: only an existing ".tnp"
    // file (case-sensitive); a file that cannot be read is reported and the
    // program goes on without a project.
    void OpenCommandLineProject(const QStringList &arguments);
    // Opens FileName; false, with the reason shown, when it cannot be read.
    bool OpenProjectFile(const QString &fileName);

    void UpdateCaption() override;
    QWidget *DialogParent() override { return this; }
    void SelectActionsPage() override;
    void SetCreatingNewProject(bool value) override { CreatingNewProject = value; }
    void CloseLiveControlWindows() override {}
    // The new-project wizard comes with its own window.
    void ShowNewProjectWizard() override {}
    TProjectCommands *Commands() const { return m_commands; }
    // Applies the state rules of every command now, fills the status bar and
    // the connection caption, and shows the intro once.
    void UpdateActions();
    // Asks for UpdateActions on the next turn of the event loop; several
    // asks in a row run it once.
    void RequestUpdateActions();
    TCommandState CommandState() const;

    // Whether a module can be configured (has a configuration form and a real
    // main address); replaced by the configuration-form chooser.
    std::function<bool(const TModule *)> HasConfigForm = [](const TModule *) { return false; };
    // Where the intro notice comes from (null: none is shown).
    std::function<void()> ShowIntro;

    // Project and bus events.
    void ProjectOpened();
    void ProjectClosed();
    void ScanFinished();
    void UpdateOnlineState();
    void UpdateTrafficMonitor(bool restart);

    bool CreatingNewProject = false;

    QTabWidget *Ribbon() const { return m_ribbon; }
    QTabWidget *Workspace() const { return m_workspace; }
    QTabWidget *ProjectTabs() const { return m_projectTabs; }
    QLabel *StatusPanel(int index) const { return m_statusPanels[index]; }
    QLabel *ConnectionCaption() const { return m_connectionCaption; }
    QWidget *WelcomePage() const { return m_welcomePage; }
    TNavigator *Navigator() const { return m_navigator; }
    TDetectorView *DetectorView() const { return m_detectorView; }
    TSearchDialog *SearchDialog() const { return m_searchDialog; }
    // Puts the welcome page of the project commands in place of the default one.
    void SetWelcomePage(QWidget *page);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateActions();
    void ConnectProjectCommands();
    void CreateMenus();
    void CreateRibbon();
    void CreateLeftPane();
    void CreateWorkspace();
    void CreateNavigator(QWidget *slot);
    QWidget *RibbonGroup(const QString &caption, const QStringList &actions, QLabel **captionLabel = nullptr);
    void SetTabVisible(QTabWidget *tabs, QWidget *page, bool visible);

    std::unique_ptr<TProject> m_project;
    std::unique_ptr<THistory> m_history;
    TProjectCommands *m_commands = nullptr;
    TSelection m_selection;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QTabWidget *m_ribbon = nullptr;
    QWidget *m_debugPage = nullptr;
    QWidget *m_updatePanel = nullptr;
    QWidget *m_monitorChart = nullptr;
    QLabel *m_connectionCaption = nullptr;
    QTabWidget *m_projectTabs = nullptr;
    QWidget *m_detectorPage = nullptr;
    QSplitter *m_splitCenter = nullptr;
    QTabWidget *m_workspace = nullptr;
    QWidget *m_welcomePage = nullptr;
    QWidget *m_actionsPage = nullptr;
    QWidget *m_loggingPage = nullptr;
    QLabel *m_statusPanels[2] = {nullptr, nullptr};
    QTimer *m_updateTimer = nullptr;
    QTimer *m_checkForChanges = nullptr;
    QShortcut *m_hintMarkersKey = nullptr;
    bool m_hideDisabledChannels = true;
    bool m_monitorDocked = false;
    TNavigator *m_navigator = nullptr;
    TDetectorView *m_detectorView = nullptr;
    TSearchDialog *m_searchDialog = nullptr;
    std::unique_ptr<TProjectLink> m_navigatorLink;
};
