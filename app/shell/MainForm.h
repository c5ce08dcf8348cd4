#pragma once

#include "app/shell/DialogCommands.h"
#include "app/shell/MainCommands.h"
#include "app/dialogs/NewProjectDialog.h"
#include "app/shell/ProjectCommands.h"
#include "app/shell/Selection.h"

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
class TActionCommands;
class TModule;
class TChannel;
class TProject;
class THistory;
class TWindowRegistry;
class TTrafficChart;
class TDetector;
struct TBusLink;
class TNavigator;
class TDetectorView;
class TSearchDialog;
class TActionViews;
class TModuleCommands;
class TSelectionCommands;
struct TProjectLink;

// The program's main window: the ribbon of command pages, the navigator and
// detector on the left, the workspace on the right and the status bar. It
// owns the one project of the program.
class TMainForm : public QMainWindow, public TProjectCommandsHost, public TDialogCommandsHost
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
    // Frees every open live-control window at once.
    void CloseLiveControlWindows() override;
    void ShowNewProjectWizard() override;
    TProjectCommands *Commands() const { return m_commands; }
    // The dialog commands and the windows they open.
    TDialogCommands *DialogCommands() const { return m_dialogCommands; }
    TWindowRegistry &Windows() const { return *m_windows; }
    void RemoveModule(TModule *module) override;
    void RebuildNavigator() override;
    TSelectionCommands *OperateCommands() override { return m_selectionCommands; }
    // How the new-project wizard connects (the program's connection wizard
    // unless replaced), and the wizard's quiet-bus wait in ms.
    TNewProjectDialog::TConnectionWizard NewProjectConnection;
    int NewProjectWaitInterval = TNewProjectDialog::DefaultWaitInterval;
    // Applies the state rules of every command now, fills the status bar and
    // the connection caption, and shows the intro once.
    void UpdateActions();
    // Asks for UpdateActions on the next turn of the event loop; several
    // asks in a row run it once.
    void RequestUpdateActions();
    // Repaints the views once at the next turn of the event loop, however
    // many events asked for it meanwhile.
    void RequestRepaintViews();
    TCommandState CommandState() const;

    // Whether a module has a configuration form (the configuration-form
    // chooser unless a test replaces it).
    std::function<bool(const TModule *)> HasConfigForm;
    // Opens the configuration editor of the selected module (or of the first
    // selected channel's module); refreshes the views on a positive result.
    void actConfigureModuleExecute();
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
    // The workspace with all its pages' tabs (the hidden ones included).
    QTabWidget *Workspace() const;
    QTabWidget *ProjectTabs() const { return m_projectTabs; }
    QLabel *StatusPanel(int index) const { return m_statusPanels[index]; }
    QLabel *ConnectionCaption() const { return m_connectionCaption; }
    QWidget *WelcomePage() const { return m_welcomePage; }
    TNavigator *Navigator() const { return m_navigator; }
    // The detector's view (built when first asked for).
    TDetectorView *DetectorView() const;
    // The module search window (built when first asked for).
    TSearchDialog *SearchDialog() const;
    // The two action views of the "Actions" page (built when first asked for).
    TActionViews *ActionViews() const;
    // The action and macro commands (app/ActionCommands, app/MacroCommands).
    TActionCommands &ActionCommands() const { return *m_actionCommands; }
    // Add, remove, factory defaults, address, connect, disconnect, synchronise.
    TModuleCommands *ModuleCommands() const { return m_moduleCommands; }
    // The commands on the selected modules and channels.
    TSelectionCommands *SelectionCommands() const { return m_selectionCommands; }

    // Timers: tmrStatusTimeout, tmrRefreshTraffic, tmrLiveUpdate,
    // tmrFixDragAndDrop, tmrCheckForChanges (tests may change intervals).
    QTimer *Timer(const QString &name) const;
    // Monotonic milliseconds for the status time-out; tests replace it.
    std::function<qint64()> Clock;
    // Modules whose navigator node is expanded, in tree order (the
    // navigator fills it in).
    std::function<std::vector<TModule *>()> ExpandedModules;
    // Repaints the navigator, the action views and the detector tree after a
    // change of what they show (the views fill it in).
    std::function<void()> RefreshViews;
    // Empties the initiator action view before a module's memory image is
    // replaced (quick read, loaded dump); the action views fill it in.
    std::function<void()> ClearActionViews;
    // Fired when the window moves.
    std::function<void()> OnMove;

    // Bus ready: the online state, then (with modules) the status notice and
    // the status requests of every module; the notice shuts after a second
    // without module or channel changes.
    void BusReady();
    void ModuleChanged();
    void BusStatusChanged(bool busActive, bool bufferFull);
    void tmrStatusTimeoutTimer();
    void tmrRefreshTrafficTimer();
    void tmrLiveUpdateTimer();
    void tmrCheckForChangesTimer();
    // A navigator node of Module was expanded by the user.
    void VTExpanded(TModule *module);
    // Asks the sensors and thermostats of Module, and the module itself when
    // it reports sensor values, for their state.
    void RefreshModuleStatus(TModule *module);
    void UpdateSynchronizeImage();
    int SynchronizeImageIndex() const { return m_synchronizeImage; }
    bool StatusRefreshActive() const { return m_statusRefreshActive; }
    TTrafficChart *TrafficChart() const { return m_trafficChart; }
    // The channel detector of the "Détecteur" tab: inactive, on the
    // project's bus.
    TDetector &Detector() const;
    // The new-version panel of the ribbon follows the new-version check.
    void OnlineVersionDone(bool newVersionAvailable);
    QWidget *UpdatePanel() const { return m_updatePanel; }

    // View options.
    void ApplyAddressNotation();
    QString AddressColumnCaption() const { return m_addressColumnCaption; }
    int AddressNotationImage() const { return m_addressNotationImage; }
    void actAdvancedModeExecute();
    bool SerialNumberColumnVisible() const { return m_serialNumberColumnVisible; }
    bool HideDisabledChannels() const { return m_hideDisabledChannels; }
    void ApplyHintMarkers();
    void ResetRibbon();
    void pageControlRibbonChange();
    void splitCenterMoved();
    // First activation: the packet monitor docks into the "Journal" tab.
    void FormActivate();
    // Runs Step with the rest of the start-up, right after the window's
    // first paint (at once when that is past).
    void AfterFirstPaint(std::function<void()> step);
    bool MonitorDocked() const;
    // The close button of a workspace tab: on "Journal" the monitor floats.
    void tabctrlWorkspaceCloseBtnClick(int index);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    // The first paint asks for the rest of the start-up (FinishStartup) on
    // the next turn of the event loop.
    void paintEvent(QPaintEvent *event) override;

private:
    void CreateActions();
    void ConnectProjectCommands();
    void CreateMenus();
    void CreateRibbon();
    // Fills Page of the ribbon if it is one left for later.
    void FillRibbonPage(QWidget *page);
    // What the window leaves until it is on screen: the ribbon pages not yet
    // shown and the new-version check.
    void FinishStartup();
    void CreateLeftPane();
    void CreateWorkspace();
    void AddHiddenWorkspaceTabs();
    void CreateNavigator(QWidget *slot);
    void CreateActionViews();
    void BuildActionViews();
    void BuildDetectorView();
    void FillActionViewFacts(TCommandState &state) const;
    void ConnectActionCommands();
    QWidget *RibbonGroup(const QString &caption, const QStringList &actions, QLabel **captionLabel = nullptr);
    void SetTabVisible(QTabWidget *tabs, QWidget *page, bool visible);
    void CreateTimers();
    void ConnectProjectLinks();
    void ConnectViewCommands();
    void SetAddressNotation(bool decimal);
    void SetHintMarkers(QObject *component, bool visible);
    void RepaintViews();
    void RepaintRequestedViews();
    void FillSelectionFacts(TCommandState &state) const;
    void UpdateOtherStates(const TCommandState &state);
    void btnAddressWarningClick();

    std::unique_ptr<TProject> m_project;
    std::unique_ptr<THistory> m_history;
    TProjectCommands *m_commands = nullptr;
    std::unique_ptr<TWindowRegistry> m_windows;
    TDialogCommands *m_dialogCommands = nullptr;
    TSelection m_selection;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QTabWidget *m_ribbon = nullptr;
    QWidget *m_debugPage = nullptr;
    std::vector<std::pair<QWidget *, std::function<void()>>> m_unfilledRibbonPages;
    bool m_startupFinished = false;
    bool m_startupStepsRun = false;
    std::vector<std::function<void()>> m_afterFirstPaint;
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
    QTimer *m_repaintTimer = nullptr;
    bool m_modulesAdded = false;             // detected modules wait for the tree's sort and filter
    const TModule *m_lastAddedModule = nullptr; // the last of them, brought into view
    QTimer *m_checkForChanges = nullptr;
    QShortcut *m_hintMarkersKey = nullptr;
    bool m_hideDisabledChannels = true;
    bool m_monitorDocked = false;
    std::unique_ptr<TProjectLink> m_projectLink;
    std::unique_ptr<TBusLink> m_busLink;
    TTrafficChart *m_trafficChart = nullptr;
    QTimer *m_tmrStatusTimeout = nullptr;
    QTimer *m_tmrRefreshTraffic = nullptr;
    QTimer *m_tmrLiveUpdate = nullptr;
    QTimer *m_tmrFixDragAndDrop = nullptr;
    bool m_statusRefreshActive = false;
    qint64 m_lastStatusChange = 0;
    int m_synchronizeImage = 8;
    QString m_addressColumnCaption;
    int m_addressNotationImage = 16;
    bool m_serialNumberColumnVisible = false;
    QToolButton *m_addressNotationButton = nullptr;
    QWidget *m_addressWarning = nullptr;
    TNavigator *m_navigator = nullptr;
    TDetectorView *m_detectorView = nullptr;
    mutable TSearchDialog *m_searchDialog = nullptr;
    TActionViews *m_actionViews = nullptr;
    TModuleCommands *m_moduleCommands = nullptr;
    TSelectionCommands *m_selectionCommands = nullptr;
    std::unique_ptr<TProjectLink> m_navigatorLink;
    std::unique_ptr<TActionCommands> m_actionCommands;
};
