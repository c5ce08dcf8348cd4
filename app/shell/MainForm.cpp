/*
 * Builds the main window and keeps it in step with the project and the bus. The constructor makes
 * the actions, menus, ribbon, panes and timers, then the project, and last the navigator, action
 * views and command objects that refer to it. Actions and menus are stored by name, and later
 * steps find them by that name, so creation order matters. Project and bus events arrive through
 * callbacks and links, change the views and request an update of the commands. Zero-interval
 * timers gather such requests, and UpdateActions then applies the rules of MainCommands to one
 * TCommandState. Work the first paint can do without waits for FinishStartup or for first use.
 */
#include "app/shell/MainForm.h"
#include "models/EdgeLitOledPicture.h"

#include "app/shell/ActionViews.h"
#include "app/shell/ActionCommands.h"
#include "app/services/ActionDialogs.h"
#include "app/services/AppServices.h"
#include "app/shell/MacroCommands.h"
#include "app/dialogs/ConfigForms.h"
#include "app/dialogs/ModalRun.h"
#include "app/dialogs/LiveControlHook.h"
#include "app/shell/ModResource.h"
#include "app/shell/CommandIcons.h"
#include "app/shell/QuickConnect.h"
#include "app/shell/MemoryCommands.h"
#include "app/shell/ModuleCommands.h"
#include "app/shell/SelectionCommands.h"
#include "app/shell/WindowRegistry.h"
#include "app/shell/Navigator.h"
#include "app/shell/NavigatorModel.h"
#include "app/dialogs/SearchDialog.h"
#include "core/Layers.h"
#include "app/shell/History.h"
#include "app/dialogs/IntroForm.h"
#include "app/shell/ProgramWindows.h"
#include "app/shell/TrafficChart.h"
#include "app/project/Project.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "app/shell/WelcomePage.h"
#include "app/services/VersionInfo.h"
#include "bus/BusWrapper.h"
#include "bus/Diagnostics.h"
#include "bus/Utils.h"
#include "core/Brindo.h"
#include "core/Channel.h"
#include "core/CoreUnit.h"
#include "core/Detector.h"
#include "core/Module.h"
#include "core/Modules.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

// Looks the text up in the "TMainForm" context. The QT_TRANSLATE_NOOP marks at the calls file
// their texts under the same context; with another one here the lookup would find nothing and give
// back the source text.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TMainForm", text);
}

QLabel *TitleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // Message boxes and the other parentless dialogs run over this window.
    SetModalMainWindow(this);
    resize(1207, 622);
    setMinimumSize(745, 500);

    // The order is fixed: the menus and the ribbon look their actions up by name, and the left
    // pane and the workspace later take finished menus such as pmMacro and miReopen.
    CreateActions();
    CreateMenus();
    CreateRibbon();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The parent of the ribbon is the panel made in CreateRibbon, which also holds the traffic
    // chart, so both get their place here.
    layout->addWidget(m_ribbon->parentWidget());
    m_splitCenter = new QSplitter(Qt::Horizontal, central);
    m_splitCenter->setObjectName(QStringLiteral("splitCenter"));
    layout->addWidget(m_splitCenter, 1);
    setCentralWidget(central);
    CreateLeftPane();
    CreateWorkspace();

    m_statusPanels[0] = new QLabel(this);
    m_statusPanels[0]->setFixedWidth(120);
    m_statusPanels[1] = new QLabel(this);
    m_statusPanels[1]->setFixedWidth(100);
    statusBar()->addWidget(m_statusPanels[0]);
    statusBar()->addWidget(m_statusPanels[1]);

    // Ctrl+F12 is held by the program but its command stays disabled.
    m_hintMarkersKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12), this);
    // The application context lets the key work whichever window of the program is active; a plain
    // window shortcut would be silent while another window has the focus.
    m_hintMarkersKey->setContext(Qt::ApplicationShortcut);
    connect(m_hintMarkersKey, &QShortcut::activated, this, [this] { Action(QStringLiteral("actShowHintMarkers"))->trigger(); });

    // The new-version check starts once the window is on screen
    // (FinishStartup).
    ResetRibbon();

    // SetTabVisible returns at once when told to hide a page without a tab, so these two calls do
    // not cause the tabs to be added at start.
    SetTabVisible(m_workspace, m_actionsPage, false);
    SetTabVisible(m_workspace, m_loggingPage, false);

    // A single-shot timer of interval 0 fires once control is back in the event loop. However many
    // handlers ask for an update before that, UpdateActions runs once for them.
    m_updateTimer = new QTimer(this);
    m_updateTimer->setSingleShot(true);
    m_updateTimer->setInterval(0);
    connect(m_updateTimer, &QTimer::timeout, this, &TMainForm::UpdateActions);
    m_repaintTimer = new QTimer(this);
    m_repaintTimer->setSingleShot(true);
    m_repaintTimer->setInterval(0);
    connect(m_repaintTimer, &QTimer::timeout, this, [this] { ReportExceptions([this] { RepaintRequestedViews(); }); });
    CreateTimers();
    ConnectViewCommands();
    ShowIntro = [] {
        if (IntroForm)
            IntroForm->show();
    };

    TApplicationSettings *settings = ApplicationSettings;
    if (settings) {
        // The left pane gets the stored width and the workspace the rest: a stored width of 300 in
        // a window 1207 wide gives 300 and 907.
        m_splitCenter->setSizes({settings->GetNavigationTreeWidth(), width() - settings->GetNavigationTreeWidth()});
        // The address notation, the unreleased module types and the OLED
        // page font (Arial where no Ubuntu font is installed).
        ApplyShellSettings(settings->GetDecimalAddresses(), settings->Debug().GetShowUnreleasedModules(),
                           QFontDatabase::families());
        // An installed font named by the settings takes precedence.
        const QString oledFont = settings->ReadStringDefault(QLatin1String(OledFontSettingKey), {});
        SetOledFontName(ChooseOledFontName(oledFont));
    }
    ApplyAddressNotation();

    // The project comes after the widgets and timers because ProjectOpened, ProjectClosed and the
    // links use them. It comes before the navigator and the command objects, which are given a
    // reference to it.
    m_project = std::make_unique<TProject>();
    if (settings)
        m_project->SetAllow255Packets(settings->Debug().GetDontWarnAddress255());
    m_project->OnOpen = [this](TProject *) { ProjectOpened(); };
    m_project->OnClose = [this](TProject *) { ProjectClosed(); };
    ConnectProjectLinks();
    // The empty widget named VT was put in the layout by CreateLeftPane and only marks the place
    // of the tree. CreateNavigator replaces and deletes it, so the name has to be the same in
    // both.
    CreateNavigator(findChild<QWidget *>(QStringLiteral("VT")));
    CreateActionViews();
    ConnectActionCommands();

    // The history exists only when CreateWorkspace found the application settings. Without it
    // m_commands, m_dialogCommands and m_windows stay null, which is why other methods test the
    // first two before use.
    if (m_history)
        ConnectProjectCommands();

    // From here the window is brought to its first state by the same methods that later follow
    // changes. They need the navigator and the timers, so they stand at the end.
    UpdateOnlineState();
    ApplyHintMarkers();
    SetTabVisible(m_ribbon, m_debugPage, settings && settings->Debug().GetAllowDebugDialog());
    UpdateCaption();
    RequestUpdateActions();
}

// Needs the history and a TWelcomePage, which CreateWorkspace makes together; the result of the
// cast below is used without a test. The dialog commands come last, since they take the project
// commands and the window registry by reference.
void TMainForm::ConnectProjectCommands()
{
    m_commands = new TProjectCommands(*m_project, *m_history, *this, this);
    const std::pair<const char *, QAction *> bound[] = {
        {"actNewProject", m_commands->actNewProject},   {"actOpenProject", m_commands->actOpenProject},
        {"actSaveProject", m_commands->actSaveProject}, {"actSaveProjectAs", m_commands->actSaveProjectAs},
        {"actCloseProject", m_commands->actCloseProject},
    };
    // The window's actions pass their signal on to the actions of TProjectCommands. Going through
    // trigger() means that the receiving action applies its own enabled state as well.
    for (const auto &[name, command] : bound)
        connect(Action(QLatin1String(name)), &QAction::triggered, command, &QAction::trigger);
    auto *welcome = qobject_cast<TWelcomePage *>(m_welcomePage);
    welcome->OnNewProject = [this] { m_commands->NewProject(); };
    welcome->OnOpenProject = [this] { m_commands->OpenProjectDialog(); };
    welcome->OnOpenFile = [this](const QString &fileName) { m_commands->OpenProjectFile(fileName); };
    m_windows = std::make_unique<TWindowRegistry>();
    RegisterProgramWindows(*m_windows);
    m_dialogCommands = new TDialogCommands(*m_project, *m_commands, *m_windows, *this, this);
    m_dialogCommands->BindActions([this](const QString &name) { return Action(name); });
    welcome->OnOpenBackup = [this] { m_dialogCommands->OpenBackup(); };
    // The callback keeps a bare pointer to the welcome page. The destructor releases the history
    // in its body, while the page, a child widget, is still alive.
    m_history->OnChange = [welcome](THistory &) { welcome->RefreshRecentList(); };
}

void TMainForm::ShowNewProjectWizard()
{
    TNewProjectDialog wizard(this, *m_project, NewProjectConnection);
    wizard.SetWaitInterval(NewProjectWaitInterval);
    ExecModal(wizard);
}

// The selection drops the module and its channels first. Done after the removal, the test on the
// channels' parent could touch channels that have gone with their module, and the selection would
// keep pointers to them.
void TMainForm::RemoveModule(TModule *module)
{
    std::erase(m_selection.Modules, module);
    std::erase_if(m_selection.Channels, [module](const TChannel *channel) { return channel->GetParent() == module; });
    m_project->Modules().Remove(module);
    RebuildNavigator();
}

void TMainForm::CloseLiveControlWindows()
{
    if (m_selectionCommands)
        m_selectionCommands->CloseOperateWindows();
}

// Repaints the views and schedules a command update, but leaves the tree's nodes as they are.
// Building the tree anew is the job of m_navigator->RebuildNavigator, as in ProjectOpened.
void TMainForm::RebuildNavigator()
{
    RepaintViews();
    RequestUpdateActions();
}

// The tabs are added first, because setCurrentWidget can only choose a page that the tab widget
// contains. A user reading the journal page is left there.
void TMainForm::SelectActionsPage()
{
    AddHiddenWorkspaceTabs();
    if (m_workspace->currentWidget() != m_loggingPage)
        m_workspace->setCurrentWidget(m_actionsPage);
}

// A false answer from FormCloseQuery keeps the window open, and nothing below runs. The address
// notation is therefore stored only once the close is agreed.
void TMainForm::closeEvent(QCloseEvent *event)
{
    if (m_commands && !m_commands->FormCloseQuery()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // The notation in use is the one the next start shows.
    if (ApplicationSettings)
        ReportExceptions([] { ApplicationSettings->SetDecimalAddresses(UseDecimalAddresses); });
    // Asks the application to end now rather than when its last window closes, as other top-level
    // windows may still be open.
    QCoreApplication::quit();
}

// Takes things down in dependency order: first the windows and commands that use the project, then
// the links, then the views' pointers to modules, and the project itself last.
TMainForm::~TMainForm()
{
    // The live-control windows hold links on the project's channels.
    CloseLiveControlWindows();
    delete m_hintMarkersKey;
    // The dialog commands refer to the project, the project commands and the window registry, so
    // they go while all three still exist.
    delete m_dialogCommands;
    m_dialogCommands = nullptr;
    // A docked packet monitor is not this window's to free.
    if (LoggingForm && isAncestorOf(LoggingForm))
        LoggingForm->setParent(nullptr);
    // The project was given bare pointers to links that this window owns. They are taken out
    // before either side is destroyed, so the project has no link left to call into a
    // half-destroyed window.
    m_project->RemoveProjectLink(m_projectLink.get());
    m_project->BusWrapper().RemoveLink(m_busLink.get());
    if (m_navigatorLink)
        m_project->RemoveProjectLink(m_navigatorLink.get());
    // The trees let go of the modules before the project frees them.
    if (m_navigator) {
        m_navigator->Clear();
        if (m_detectorView)
            m_detectorView->Clear();
        if (m_actionViews)
            m_actionViews->Clear();
        // The handler set in CreateNavigator captures this window and uses the navigator; without
        // it a late change of the layers cannot reach the tree.
        m_project->Layers().OnChange = nullptr;
    }
    // Both are released here by hand, while the child widgets still exist, since Qt deletes
    // children only in the base class destructor. The history goes first because its OnOpen
    // callback leads to OpenProjectFile, which uses the project.
    m_history.reset();
    m_project.reset();
}

// Makes one QAction for each entry of MainCommands and files it in m_actions under the command's
// name. That name is the key for menus, ribbon, bindings and UpdateActions, so renaming a command
// means changing it in all of them.
void TMainForm::CreateActions()
{
    for (const TCommandDef &command : MainCommands()) {
        auto *action = new QAction(Tr(command.Caption), this);
        action->setObjectName(QLatin1String(command.Name));
        if (command.Hint)
            action->setToolTip(Tr(command.Hint));
        // The text is read without a null test, so a command without a shortcut must give an empty
        // string. Hint differs: there null means none.
        if (*command.Shortcut)
            action->setShortcut(QKeySequence(QLatin1String(command.Shortcut), QKeySequence::PortableText));
        // The same test decides in UpdateActions whether the tick is set, so a command without a
        // Checked rule is neither checkable nor touched there.
        action->setCheckable(command.Checked != nullptr);
        action->setIcon(CommandIcon(action->objectName()));
        m_actions.insert(QLatin1String(command.Name), action);
        // Many commands sit only in a pop-up menu or in no widget at all:
        // the window carries each one, so its shortcut works wherever the
        // window is active (and not while the command is disabled).
        addAction(action);
    }
    // Disabled and hidden in the form; nothing ever enables it.
    QAction *hintMarkers = Action(QStringLiteral("actShowHintMarkers"));
    hintMarkers->setEnabled(false);
    hintMarkers->setVisible(false);
    // The held hot key must not reach the action's own shortcut.
    hintMarkers->setShortcut({});

    // The member flag holds the state, not the tick of the action. CommandState copies the flag,
    // and the requested update brings the tick into line with it.
    connect(Action(QStringLiteral("actToggleFilter")), &QAction::triggered, this, [this] {
        m_hideDisabledChannels = !m_hideDisabledChannels;
        if (m_navigator) {
            m_navigator->SetHideDisabledChannels(m_hideDisabledChannels);
            m_navigator->RefreshViews();
        }
        RequestUpdateActions();
    });
    connect(Action(QStringLiteral("actExit")), &QAction::triggered, this, &QWidget::close);
}

// Builds the pop-up menus with three helpers: one makes a top-level menu, one a submenu, and one
// fills either from a list of action names, where an empty name stands for a separator. Menus are
// filed in m_menus by name, for use by the toolbar, the history and CreateNavigator.
void TMainForm::CreateMenus()
{
    auto menu = [this](const char *name) {
        auto *m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        m_menus.insert(QLatin1String(name), m);
        // This calls UpdateActions directly instead of requesting it, so the entries have their
        // current states before the menu is drawn. The submenus need no such connection, as they
        // open from a menu that has it.
        connect(m, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);
        return m;
    };
    auto add = [this](QMenu *m, const QStringList &names) {
        for (const QString &name : names) {
            if (name.isEmpty())
                m->addSeparator();
            else
                m->addAction(Action(name));
        }
    };
    auto sub = [this](QMenu *m, const QString &caption, const char *name) {
        QMenu *s = m->addMenu(caption);
        s->setObjectName(QLatin1String(name));
        m_menus.insert(QLatin1String(name), s);
        return s;
    };

    QMenu *file = menu("pmMenu");
    add(file, {QStringLiteral("actNewProject"), QStringLiteral("actOpenProject")});
    sub(file, Tr(QT_TRANSLATE_NOOP("TMainForm", "Ouvrir &récent")), "miReopen");
    add(file, {QStringLiteral("actOpenBackup"), {}, QStringLiteral("actProjectInfo"), QStringLiteral("actPrint"), {}});
    add(sub(file, Tr(QT_TRANSLATE_NOOP("TMainForm", "&Importer")), "miImport"),
        {QStringLiteral("actImportMemory"), QStringLiteral("actImportNames")});
    add(file, {{}, QStringLiteral("actSaveProject")});
    // Runs the save-as command directly, so it is never greyed.
    QAction *saveAs = file->addAction(Tr(QT_TRANSLATE_NOOP("TMainForm", "Enregistrer &sous...")));
    saveAs->setToolTip(Tr(QT_TRANSLATE_NOOP("TMainForm", "Enregistrer le projet sous un nom de fichier différent")));
    // Emitting the signal gets round the enabled test of trigger(), which does nothing on a
    // disabled action. The request then reaches the command bound to it in ConnectProjectCommands.
    connect(saveAs, &QAction::triggered, Action(QStringLiteral("actSaveProjectAs")), [this] {
        emit Action(QStringLiteral("actSaveProjectAs"))->triggered();
    });
    add(file, {QStringLiteral("actCloseProject"), {}, QStringLiteral("actSettings"), QStringLiteral("actShowAboutDlg"),
               QStringLiteral("actExit")});

    QMenu *macroActions = menu("pmMacroActions");
    add(macroActions, {QStringLiteral("actMacroWizard"), {}, QStringLiteral("actMacroAllOn"), QStringLiteral("actMacroAllOff"),
                       QStringLiteral("actMacroAllOffAndMonitoring"), QStringLiteral("actMacroBlindsUp"),
                       QStringLiteral("actMacroBlindsDown"), QStringLiteral("actMacroMonitoring")});
    menu("pmMacro");

    QMenu *module = menu("pmModule");
    add(module, {QStringLiteral("actOperateModule"), QStringLiteral("actChangeAddress"), QStringLiteral("actAssignLayers"),
                 QStringLiteral("actConfigureModule"), QStringLiteral("actFactoryDefaults"), {}});
    add(sub(module, Tr(QT_TRANSLATE_NOOP("TMainForm", "&Actions")), "miModuleActions"),
        {QStringLiteral("actAddAction"), QStringLiteral("actClearActions"), QStringLiteral("actCopyModuleActions")});
    add(module, {QStringLiteral("actScanModule"), QStringLiteral("actRename"), QStringLiteral("actRequestTime"),
                 QStringLiteral("actRestartModule")});
    add(module, {QStringLiteral("actFirmwareUpdate")});
    // These two entries have no names. CreateNavigator binds them by position, the first to switch
    // test mode on and the second to switch it off, and only if there are exactly two, so a change
    // here must be made there too.
    QMenu *testMode = sub(module, Tr(QT_TRANSLATE_NOOP("TMainForm", "Mode &test")), "miTestMode");
    testMode->addAction(Tr(QT_TRANSLATE_NOOP("TMainForm", "Activ&er")));
    testMode->addAction(Tr(QT_TRANSLATE_NOOP("TMainForm", "Desacti&ver")));
    add(sub(module, Tr(QT_TRANSLATE_NOOP("TMainForm", "&Protection contre l'écriture")), "miWriteProtection"),
        {QStringLiteral("actEnableWriteProtection"), QStringLiteral("actDisableWriteProtection")});
    add(module, {{}, QStringLiteral("actRemoveModule"), {}});
    add(sub(module, Tr(QT_TRANSLATE_NOOP("TMainForm", "&Avancé")), "miAdvanced"),
        {QStringLiteral("actChangeSerial"), QStringLiteral("actMemoryDebugger")});

    QMenu *channel = menu("pmChannel");
    add(channel, {QStringLiteral("actOperateChannel"), {}});
    add(sub(channel, Tr(QT_TRANSLATE_NOOP("TMainForm", "&Actions")), "miChannelActions"),
        {QStringLiteral("actAddAction"), QStringLiteral("actClearActions"), QStringLiteral("actCopyChannelActions")});
    sub(channel, Tr(QT_TRANSLATE_NOOP("TMainForm", "Macro")), "miChannelMacros");
    add(channel, {{}, QStringLiteral("actRename"), QStringLiteral("actSwapChannel")});

    // Comes after the channel menu because miChannelMacros and pmMacro are looked up by name and
    // have to be in m_menus by now.
    BuildMacroMenus(macroActions, Menu(QStringLiteral("miChannelMacros")), Menu(QStringLiteral("pmMacro")));

    add(menu("pmDetector"), {QStringLiteral("actRenameDetected"), QStringLiteral("actDetectorJumpToProject")});
    add(menu("pmActionViewStyle"), {QStringLiteral("actGroupedView"), QStringLiteral("actSimpleView")});
    add(menu("pmAddressNotation"), {QStringLiteral("actDecimalAddresses"), QStringLiteral("actHexadecimalAddresses"), {},
                                    QStringLiteral("actAddressHelp")});
}

// Returns a group without a parent; the layout the caller adds it to takes it over. The optional
// captionLabel hands out the label for captions that change later, as the connection group's does
// in UpdateActions.
QWidget *TMainForm::RibbonGroup(const QString &caption, const QStringList &actions, QLabel **captionLabel)
{
    auto *group = new QWidget;
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *buttons = new QHBoxLayout;
    for (const QString &name : actions) {
        auto *button = new QToolButton(group);
        // The default action supplies the button's text, icon, tooltip and enabled state and keeps
        // them up to date, so UpdateActions has to change only the action.
        button->setDefaultAction(Action(name));
        // The picture above the caption, as a ribbon shows it.
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(32, 32));
        button->setAutoRaise(true);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    QLabel *label = TitleLabel(caption, group);
    layout->addWidget(label);
    if (captionLabel)
        *captionLabel = label;
    return group;
}

// Builds the tab pages and, beside them, the traffic chart. Only the home page gets its groups at
// once; the later helper records a fill function for each of the two pages after it.
void TMainForm::CreateRibbon()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlRibbon"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    m_ribbon = new QTabWidget(panel);
    m_ribbon->setObjectName(QStringLiteral("pageControlRibbon"));
    row->addWidget(m_ribbon, 1);

    auto page = [this](const QString &caption) {
        auto *widget = new QWidget;
        auto *layout = new QHBoxLayout(widget);
        layout->setContentsMargins(2, 2, 2, 2);
        m_ribbon->addTab(widget, caption);
        return layout;
    };
    // This page stays empty. Its tab serves as a button for the file menu, but it still counts as
    // index 0.
    page(Tr(QT_TRANSLATE_NOOP("TMainForm", "Fichier")));
    QHBoxLayout *home = page(Tr(QT_TRANSLATE_NOOP("TMainForm", "Acceuil")));
    home->addWidget(RibbonGroup(Tr(QT_TRANSLATE_NOOP("TMainForm", "Projet")),
                                {QStringLiteral("actCloseProject"), QStringLiteral("actNewProject"),
                                 QStringLiteral("actOpenProject"), QStringLiteral("actSaveProject")}));
    home->addWidget(RibbonGroup(Tr(QT_TRANSLATE_NOOP("TMainForm", "Connexion")),
                                {QStringLiteral("actConnect"), QStringLiteral("actDisconnect"),
                                 QStringLiteral("actQuickConnect")},
                                &m_connectionCaption));
    home->addWidget(RibbonGroup(Tr(QT_TRANSLATE_NOOP("TMainForm", "Modules")),
                                {QStringLiteral("actScan"), QStringLiteral("actSynchronize"), QStringLiteral("actSetClock")}));
    auto *update = new QLabel(QStringLiteral("<a href=\"#\">%1</a>")
                                  .arg(Tr(QT_TRANSLATE_NOOP("TMainForm", "Une nouvelle version de Tarnwell est disponible"))));
    update->setObjectName(QStringLiteral("pnlTarnwellUpdate"));
    update->hide();
    m_updatePanel = update;
    home->addWidget(update);
    home->addStretch(1);

    // The pages behind the other tabs are filled when first shown, or right
    // after the window's first paint, whichever comes first. They are no
    // taller than the home page, so the ribbon keeps its height.
    auto later = [this, &page](const QString &caption, std::function<void(QHBoxLayout *)> fill) {
        QHBoxLayout *layout = page(caption);
        // The page widget is the key by which FillRibbonPage finds its fill function. The layout
        // pointer is captured by value, because the lambda runs after this method has returned.
        m_unfilledRibbonPages.push_back({layout->parentWidget(), [layout, fill = std::move(fill)] { fill(layout); }});
    };
    later(Tr(QT_TRANSLATE_NOOP("TMainForm", "Outils")), [this](QHBoxLayout *tools) {
        tools->addWidget(RibbonGroup(Tr(QT_TRANSLATE_NOOP("TMainForm", "Projet")),
                                     {QStringLiteral("actPowerUsage"), QStringLiteral("actAdvancedMode")}));
        tools->addWidget(RibbonGroup(Tr(QT_TRANSLATE_NOOP("TMainForm", "Modules")),
                                     {QStringLiteral("actReplaceModule"), QStringLiteral("actCopyModule"),
                                      QStringLiteral("actDimmerReplacementWizard"),
                                      QStringLiteral("actFirmwareUpdates")}));
        tools->addWidget(RibbonGroup(Tr(QT_TRANSLATE_NOOP("TMainForm", "Aide")), {QStringLiteral("actManuals")}));
        tools->addStretch(1);
    });
    later(Tr(QT_TRANSLATE_NOOP("TMainForm", "Debug")), [this](QHBoxLayout *debug) {
        debug->addWidget(RibbonGroup(QString(), {QStringLiteral("actReplaceModuleWizard"),
                                                 QStringLiteral("actUnassignAddresses"),
                                                 QStringLiteral("actConfigureChime")}));
        debug->addStretch(1);
    });
    // The pages count from 0 in the order they were added: Fichier 0, Acceuil 1, Outils 2, Debug
    // 3. A page put in before the last one shifts this index, and one put before the home page
    // also shifts the 1 used below.
    m_debugPage = m_ribbon->widget(3);
    connect(m_ribbon, &QTabWidget::currentChanged, this, [this](int index) { FillRibbonPage(m_ribbon->widget(index)); });

    // The "Fichier" tab opens the file menu and leaves the page shown before.
    connect(m_ribbon->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        // The signal comes while the tab bar is still handling the click and before it makes the
        // tab current. With the delay, index 1 is set after that, so the home page shows instead
        // of the empty page 0, and the menu opens under the first tab.
        if (index == 0)
            QTimer::singleShot(0, this, [this] {
                m_ribbon->setCurrentIndex(1);
                Menu(QStringLiteral("pmMenu"))->popup(m_ribbon->tabBar()->mapToGlobal(m_ribbon->tabBar()->tabRect(0).bottomLeft()));
            });
    });

    m_trafficChart = new TTrafficChart(panel);
    m_trafficChart->hide();
    m_monitorChart = m_trafficChart;
    row->addWidget(m_trafficChart);
}

// Fills a page the first time it is wanted. A page that is already filled, or never was on the
// list, is not found and nothing happens, so the tab change handler can call this for every page.
void TMainForm::FillRibbonPage(QWidget *page)
{
    const auto unfilled = std::find_if(m_unfilledRibbonPages.begin(), m_unfilledRibbonPages.end(),
                                       [page](const auto &entry) { return entry.first == page; });
    if (unfilled == m_unfilledRibbonPages.end())
        return;
    // The function is moved out and its entry erased before the call. The erase invalidates the
    // iterator, and a second request for the same page during the fill finds no entry, so the
    // groups are not added twice.
    const std::function<void()> fill = std::move(unfilled->second);
    m_unfilledRibbonPages.erase(unfilled);
    fill();
    // A page already on screen shows its groups at once, laid out, rather
    // than on a later turn of the event loop.
    if (page->isVisible()) {
        page->layout()->activate();
        // Qt shows children added to a visible parent only when a posted event is handled. A child
        // whose visibility was set explicitly is left out, as show() would undo a deliberate
        // hide().
        for (QWidget *group : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!group->isWindow() && !group->testAttribute(Qt::WA_WState_ExplicitShowHide))
                group->show();
    }
}

// The first paint posts FinishStartup, and the flag stops later paints from posting it again. The
// zero delay lets this paint finish, so the window is on screen before the remaining work starts.
void TMainForm::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (m_startupFinished)
        return;
    m_startupFinished = true;
    QTimer::singleShot(0, this, &TMainForm::FinishStartup);
}

void TMainForm::FinishStartup()
{
    // FillRibbonPage erases the entry it is given, which is what makes this loop end.
    while (!m_unfilledRibbonPages.empty())
        FillRibbonPage(m_unfilledRibbonPages.front().first);
    TOnlineVersionThread::Start(this, [this](TOnlineVersionThread &thread) {
        OnlineVersionDone(thread.NewVersionAvailable());
    });
    // Set before the loop: from here on AfterFirstPaint runs a step at once, even one handed over
    // by a step that is itself running, instead of adding it to a list about to be cleared.
    m_startupStepsRun = true;
    // A step may add another one.
    for (std::size_t i = 0; i < m_afterFirstPaint.size(); ++i) {
        // The copy and the access by index stay valid if the list grows during the call and moves
        // its storage; a reference or an iterator would not.
        const std::function<void()> step = m_afterFirstPaint[i];
        ReportExceptions(step);
    }
    m_afterFirstPaint.clear();
}

// Queues the step until the startup steps run and calls it directly after that, so callers need
// not know how far the start has come. Either way the step goes through ReportExceptions.
void TMainForm::AfterFirstPaint(std::function<void()> step)
{
    if (m_startupStepsRun)
        ReportExceptions(step);
    else
        m_afterFirstPaint.push_back(std::move(step));
}

// Builds the navigator page as index 0 and the detector page as index 1; CreateNavigator and
// BuildDetectorView rely on these positions. The tree and the detector view are left out, as both
// need the project, which does not exist yet.
void TMainForm::CreateLeftPane()
{
    m_projectTabs = new QTabWidget(m_splitCenter);
    m_projectTabs->setObjectName(QStringLiteral("tabctrlProject"));
    m_projectTabs->setTabPosition(QTabWidget::West);

    auto *navigator = new QWidget;
    navigator->setObjectName(QStringLiteral("tabNavigator"));
    auto *layout = new QVBoxLayout(navigator);
    layout->addWidget(TitleLabel(Tr(QT_TRANSLATE_NOOP("TMainForm", "Navigation")), navigator));
    auto *toolbar = new QToolBar(navigator);
    toolbar->setObjectName(QStringLiteral("pnlProjectToolbar"));
    for (const char *name : {"actAddModule", "actExpandAll", "actRemoveModule", "actCollapseAll", "actSearchModule",
                             "actRename", "actFactoryDefaults", "actChangeAddress", "actConfigureModule", "actOperate",
                             "actEditRemark", "actAssignLayers", "actTerminator", "actEditLayers"})
        toolbar->addAction(Action(QLatin1String(name)));
    auto *macro = new QToolButton(toolbar);
    macro->setObjectName(QStringLiteral("btnMacro"));
    macro->setText(Tr(QT_TRANSLATE_NOOP("TMainForm", "Assistant pour &macros")));
    macro->setMenu(Menu(QStringLiteral("pmMacro")));
    macro->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(macro);
    auto *notation = new QToolButton(toolbar);
    notation->setObjectName(QStringLiteral("btnAddressNotation"));
    notation->setMenu(Menu(QStringLiteral("pmAddressNotation")));
    notation->setPopupMode(QToolButton::InstantPopup);
    m_addressNotationButton = notation;
    toolbar->addWidget(notation);
    layout->addWidget(toolbar);
    auto *warning = new QWidget(navigator);
    warning->setObjectName(QStringLiteral("pnlAddressWarning"));
    auto *warningLayout = new QHBoxLayout(warning);
    warningLayout->setContentsMargins(4, 2, 4, 2);
    auto *warningText = new QLabel(Tr(QT_TRANSLATE_NOOP("TMainForm", "Au secours, les adresses ont changé dans mon projet!")), warning);
    warningText->setWordWrap(true);
    warningLayout->addWidget(warningText, 1);
    auto *moreInfo = new QPushButton(Tr(QT_TRANSLATE_NOOP("TMainForm", "&Plus d'infos")), warning);
    moreInfo->setObjectName(QStringLiteral("btnAddressWarning"));
    connect(moreInfo, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnAddressWarningClick(); }); });
    warningLayout->addWidget(moreInfo);
    warning->hide();
    m_addressWarning = warning;
    layout->addWidget(warning);
    // The navigator tree takes this place.
    auto *tree = new QWidget(navigator);
    tree->setObjectName(QStringLiteral("VT"));
    layout->addWidget(tree, 1);
    auto *filter = new QCheckBox(Tr(QT_TRANSLATE_NOOP("TMainForm", "&Masquer les canaux désactivés")), navigator);
    filter->setObjectName(QStringLiteral("chkHideDisabled"));
    QAction *toggle = Action(QStringLiteral("actToggleFilter"));
    filter->setChecked(m_hideDisabledChannels);
    // The clicked signal comes only from the user, while setChecked sends toggled. The box can
    // thus trigger the action and be set by it in return without starting a loop.
    connect(filter, &QCheckBox::clicked, toggle, [toggle] { toggle->trigger(); });
    connect(toggle, &QAction::toggled, filter, &QCheckBox::setChecked);
    layout->addWidget(filter);
    m_projectTabs->addTab(navigator, Tr(QT_TRANSLATE_NOOP("TMainForm", "Navigateur")));

    m_detectorPage = new QWidget;
    m_detectorPage->setObjectName(QStringLiteral("tabDetector"));
    // The detector view fills the page.
    new QVBoxLayout(m_detectorPage);
    m_projectTabs->addTab(m_detectorPage, Tr(QT_TRANSLATE_NOOP("TMainForm", "Détecteur")));
}

// Creates the dialog on first use and keeps it for later calls. The navigator must exist by then,
// because the dialog works on its tree.
TSearchDialog *TMainForm::SearchDialog() const
{
    if (!m_searchDialog)
        m_searchDialog = new TSearchDialog(const_cast<TMainForm *>(this), m_navigator->Tree());
    return m_searchDialog;
}

// Builds the view on the first call. Code that only wants to clear or repaint an existing view
// tests m_detectorView instead, so that it does not build one for nothing.
TDetectorView *TMainForm::DetectorView() const
{
    if (!m_detectorView)
        const_cast<TMainForm *>(this)->BuildDetectorView();
    return m_detectorView;
}

void TMainForm::BuildDetectorView()
{
    m_detectorView = new TDetectorView(
        *m_project, *m_navigator, [this](const QString &name) { return Action(name); },
        [this](const QString &name) { return Menu(name); }, m_detectorPage);
    m_detectorPage->layout()->setContentsMargins(0, 0, 0, 0);
    m_detectorPage->layout()->addWidget(m_detectorView);
    m_detectorView->ShowNavigatorPage = [this] { m_projectTabs->setCurrentIndex(0); };
}

// The detector belongs to the view, so asking for it also builds the view when there is none yet.
TDetector &TMainForm::Detector() const
{
    return DetectorView()->Detector();
}

// Puts the navigator in place of its placeholder, creates the module and selection commands, binds
// their actions and links the window to the project's events. The commands reach the tree through
// callbacks set here, so they need not know the navigator.
void TMainForm::CreateNavigator(QWidget *slot)
{
    auto action = [this](const QString &name) { return Action(name); };
    auto menu = [this](const QString &name) { return Menu(name); };
    m_navigator = new TNavigator(*m_project, m_selection, action, menu);
    // The layout hands back the item that held the placeholder.
    delete slot->parentWidget()->layout()->replaceWidget(slot, m_navigator);
    // Replacing the widget only takes the placeholder out of the layout; the widget itself still
    // has to be deleted.
    delete slot;
    m_navigator->SetHideDisabledChannels(m_hideDisabledChannels);
    m_navigator->ShowActionsTab = [this] { SelectActionsPage(); };
    m_navigator->UpdateActions = [this] { RequestUpdateActions(); };
    // The live refresh asks the modules the user has opened in the tree.
    ExpandedModules = [this] {
        std::vector<TModule *> modules;
        QTreeView *tree = m_navigator->Tree();
        // The first top-level row is the project, and the modules are searched for among its
        // direct children. Rows that are not modules give a null pointer and are skipped, as are
        // modules left collapsed.
        const QModelIndex root = tree->model()->index(0, 0);
        for (int row = 0; row < tree->model()->rowCount(root); ++row) {
            const QModelIndex index = tree->model()->index(row, 0, root);
            if (TModule *module = NodeOfIndex(index).Module(); module && tree->isExpanded(index))
                modules.push_back(module);
        }
        return modules;
    };

    // The detector's page is not the one shown at start: its view is built
    // when the page (or the view, or one of its commands) is first wanted.
    // Until then it has nothing listed and collects nothing.
    m_navigator->OnModuleGone = [this](const TModule *module) {
        if (m_detectorView)
            m_detectorView->RemoveModule(module);
    };
    // Index 1 is the detector page. Going there builds the view if needed and makes it active;
    // leaving it makes the view inactive, and with no view built yet a change to another page
    // needs nothing.
    connect(m_projectTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 || m_detectorView)
            DetectorView()->SetPageActive(index == 1);
    });
    for (const char *name : {"actClearDetectedChannels", "actRenameDetected", "actDetectorJumpToProject"}) {
        QAction *command = Action(QLatin1String(name));
        connect(command, &QAction::triggered, this, [this, command](bool checked) {
            if (m_detectorView)
                return;
            // The view hooks the command as it is built; a connection made
            // during an emission does not receive it, so the command is
            // passed on once more.
            DetectorView();
            // This handler receives the second emission too, but m_detectorView is set by then, so
            // it returns at its first test and does not repeat itself.
            emit command->triggered(checked);
        });
    }

    connect(Action(QStringLiteral("actSearchModule")), &QAction::triggered, this, [this] {
        SearchDialog()->show();
        SearchDialog()->raise();
    });

    // The rule leaves out modules at address 0 or 0xFF even when they have a form. The leading ::
    // picks the free function, since the plain name would mean the member being assigned here.
    HasConfigForm = [](const TModule *module) {
        return ::HasConfigForm(module) && module->GetMainAddress() != 0 && module->GetMainAddress() != 0xFF;
    };
    connect(Action(QStringLiteral("actQuickConnect")), &QAction::triggered, this, [this] {
        ReportExceptions([this] {
            // The resource object may be missing, in which case a null group is passed on.
            // Connecting goes through the action, so it takes the same path as the ribbon button
            // and does nothing while the command is disabled.
            QuickConnect(this, m_project->Connection(), ModResource ? &ModResource->USBGroup() : nullptr,
                         m_project->BusWrapper(), [this] { Action(QStringLiteral("actConnect"))->trigger(); });
        });
    });
    connect(Action(QStringLiteral("actConfigureModule")), &QAction::triggered, this,
            [this] { ReportExceptions([this] { actConfigureModuleExecute(); }); });
    // Quick transfers, dump and name commands (app/MemoryCommands).
    const std::pair<const char *, TQuickTransferKind> quickTransfers[] = {
        {"actQuickRead", TQuickTransferKind::Read},
        {"actQuickWrite", TQuickTransferKind::Write},
        {"actQuickWriteChanges", TQuickTransferKind::WriteChanges}};
    for (const auto &[name, kind] : quickTransfers)
        connect(Action(QLatin1String(name)), &QAction::triggered, this, [this, kind = kind] {
            ReportExceptions([this, kind] {
                QuickTransfer(*m_project, m_selection.Modules, kind, this,
                              {ClearActionViews, [this] { m_navigator->RefreshViews(); }});
            });
        });
    // Module and bus commands (app/ModuleCommands).
    m_moduleCommands = new TModuleCommands(*m_project, m_selection, this);
    m_moduleCommands->AddModuleNode = [this](TModule *module) { m_navigator->AddModuleNode(module, true, false); };
    m_moduleCommands->RefreshViews = [this] { m_navigator->RefreshViews(); };
    m_moduleCommands->ApplyNodeFilter = [this] { m_navigator->ApplyNodeFilter(); };
    // Pairs an action name with the method that runs it. A new command needs a row here and an
    // entry of the same name in MainCommands, from which CreateActions makes the action.
    const std::pair<const char *, void (TModuleCommands::*)()> moduleCommands[] = {
        {"actAddModule", &TModuleCommands::actAddModuleExecute},
        {"actRemoveModule", &TModuleCommands::actRemoveModuleExecute},
        {"actFactoryDefaults", &TModuleCommands::actFactoryDefaultsExecute},
        {"actChangeAddress", &TModuleCommands::actChangeAddressExecute},
        {"actConnect", &TModuleCommands::actConnectExecute},
        {"actDisconnect", &TModuleCommands::actDisconnectExecute},
        {"actSynchronize", &TModuleCommands::actSynchronizeExecute},
    };
    // A command runs with its errors shown, then the command states follow.
    auto bindCommand = [this](QAction *action, auto *commands, auto execute) {
        connect(action, &QAction::triggered, this, [this, commands, execute] {
            ReportExceptions([commands, execute] { (commands->*execute)(); });
            RequestUpdateActions();
        });
    };
    for (const auto &[name, execute] : moduleCommands)
        bindCommand(Action(QLatin1String(name)), m_moduleCommands, execute);
    // Commands on the selected modules and channels (app/SelectionCommands).
    m_selectionCommands = new TSelectionCommands(*m_project, m_selection, this);
    m_selectionCommands->FirstSelectedNodeKind = [this] {
        // Only the first selected row counts. With no row the answer is None, and a node that is
        // neither project nor module counts as a channel.
        const QModelIndexList rows = m_navigator->Tree()->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return TSelectedNodeKind::None;
        switch (NodeOfIndex(rows.first()).Kind) {
        case nkProject:
            return TSelectedNodeKind::Project;
        case nkModule:
            return TSelectedNodeKind::Module;
        default:
            return TSelectedNodeKind::Channel;
        }
    };
    m_selectionCommands->ShowProjectInfo = [this] { Action(QStringLiteral("actProjectInfo"))->trigger(); };
    m_selectionCommands->ShowGroupManager = [this] { Action(QStringLiteral("actEditLayers"))->trigger(); };
    m_selectionCommands->RepaintNavigator = [this] { m_navigator->RefreshNavigator(); };
    m_selectionCommands->RebuildNavigator = [this] { m_navigator->RebuildNavigator(); };
    m_selectionCommands->ApplyNodeFilter = [this] { m_navigator->ApplyNodeFilter(); };
    m_selectionCommands->RefreshViews = [this] { m_navigator->RefreshViews(); };
    m_selectionCommands->ClearInitiatorView = [this] {
        if (m_actionViews)
            m_actionViews->Clear();
    };
    m_selectionCommands->SelectChannelNode = [this](const TChannel *channel) { m_navigator->SelectChannelNode(channel); };
    // The live-control window comes from the bus tools (app/dialogs/LiveControlHook.h).
    m_selectionCommands->CreateOperateWindow = [](QWidget *owner, TModule &module, const std::vector<TChannel *> &channels) {
        return CreateLiveControlWindow(owner, module, channels);
    };
    m_selectionCommands->CanOperateChannel = [](const TChannel &channel) { return CanOperateChannelLive(channel); };
    const std::pair<const char *, void (TSelectionCommands::*)()> selectionCommands[] = {
        {"actScan", &TSelectionCommands::actScanExecute},
        {"actScanModule", &TSelectionCommands::actScanModuleExecute},
        {"actSetClock", &TSelectionCommands::actSetClockExecute},
        {"actRequestTime", &TSelectionCommands::actRequestTimeExecute},
        {"actRestartModule", &TSelectionCommands::actRestartModuleExecute},
        {"actMemoryDebugger", &TSelectionCommands::actMemoryDebuggerExecute},
        {"actTerminator", &TSelectionCommands::actTerminatorExecute},
        {"actEnableWriteProtection", &TSelectionCommands::actEnableWriteProtectionExecute},
        {"actDisableWriteProtection", &TSelectionCommands::actDisableWriteProtectionExecute},
        {"actModuleRemark", &TSelectionCommands::actModuleRemarkExecute},
        {"actEditRemark", &TSelectionCommands::actEditRemarkExecute},
        {"actOperate", &TSelectionCommands::actOperateExecute},
        {"actChangeSerial", &TSelectionCommands::actChangeSerialExecute},
        {"actUnassignAddresses", &TSelectionCommands::actUnassignAddressesExecute},
        {"actAssignLayers", &TSelectionCommands::actAssignLayersExecute},
        {"actOperateChannel", &TSelectionCommands::actOperateChannelExecute},
        {"actOperateModule", &TSelectionCommands::actOperateModuleExecute},
        {"actSwapChannel", &TSelectionCommands::actSwapChannelExecute},
        {"actClearActions", &TSelectionCommands::actClearActionsExecute},
        {"actFirmwareUpdate", &TSelectionCommands::actFirmwareUpdateExecute},
    };
    for (const auto &[name, execute] : selectionCommands)
        bindCommand(Action(QLatin1String(name)), m_selectionCommands, execute);
    // The entries are known only by position, first on and second off, so nothing is bound unless
    // the menu has exactly the two made in CreateMenus.
    if (QMenu *testMode = Menu(QStringLiteral("miTestMode")); testMode && testMode->actions().size() == 2) {
        bindCommand(testMode->actions()[0], m_selectionCommands, &TSelectionCommands::miEnableTestModeClick);
        bindCommand(testMode->actions()[1], m_selectionCommands, &TSelectionCommands::miDisableTestModeClick);
    }
    // Dump and name commands (app/MemoryCommands).
    connect(Action(QStringLiteral("actImportMemory")), &QAction::triggered, this, [this] {
        // Acts on the first selected module and does nothing without one. The views are refreshed
        // only if LoadMemoryDump returns true.
        if (TModule *module = m_selection.FirstModule(); module && LoadMemoryDump(*module, ClearActionViews))
            m_navigator->RefreshViews();
    });
    connect(Action(QStringLiteral("actExportMemory")), &QAction::triggered, this, [this] {
        if (TModule *module = m_selection.FirstModule())
            CreateMemoryDump(*module);
    });
    connect(Action(QStringLiteral("actImportNames")), &QAction::triggered, this, [this] {
        ImportModuleNames(m_project->Modules());
        m_navigator->RefreshNavigator();
    });

    m_navigatorLink = std::make_unique<TProjectLink>();
    // A scan brings the modules one answer at a time: each is added to the
    // tree at once, the sort, the filter and the views follow once per turn
    // of the event loop, so that an answer costs the same whatever the size
    // of the project and the next requests of the scan do not wait for it.
    m_navigatorLink->OnModuleDetected = [this](TBrindo *, TModule *module, bool isNew) {
        // A module already known has its node, and while no project is open none is added, because
        // ProjectOpened builds the whole tree. The flag and the pointer tell RepaintRequestedViews
        // that the sort and filter are still due.
        if (isNew && m_project->GetOpened()) {
            m_navigator->AddModuleNode(module, false, true);
            m_modulesAdded = true;
            m_lastAddedModule = module;
        }
        RequestRepaintViews();
    };
    m_navigatorLink->OnModuleRemoved = [this](TBrindo *, TModule *module) {
        // The pointer is kept until the next repaint pass. It is dropped here so that the pass
        // does not hand a removed module to the navigator.
        if (m_lastAddedModule == module)
            m_lastAddedModule = nullptr;
        if (m_detectorView)
            m_detectorView->Clear();
        m_navigator->ModuleRemoved(module);
    };
    auto repaint = [this] {
        m_navigator->RefreshNavigator();
        if (m_detectorView)
            m_detectorView->Tree()->viewport()->update();
    };
    m_navigatorLink->OnModuleChanged = [repaint](TBrindo *, TModule *) { repaint(); };
    m_navigatorLink->OnChannelChanged = [repaint](TBrindo *, TChannel *) { repaint(); };
    // The link is added once its callbacks are set. The project keeps only the bare pointer, so
    // the destructor has to take it out again.
    m_project->AddProjectLink(m_navigatorLink.get());
    auto previous = m_project->Layers().OnChange;
    // A handler already in place is kept and called first, so this one adds the filter update
    // without replacing what was there. It may be empty, hence the test.
    m_project->Layers().OnChange = [this, previous](TLayers *layers) {
        if (previous)
            previous(layers);
        m_navigator->ApplyNodeFilter();
    };
}

void TMainForm::ConnectActionCommands()
{
    m_actionCommands = std::make_unique<TActionCommands>(*m_project, m_selection, this);
    // Through these hooks the action commands ask for selected nodes and request repaints without
    // holding the views themselves. The lambdas call ActionViews() when they run, so they work
    // with the views of that moment.
    TActionViewsHooks &hooks = m_actionCommands->Hooks;
    hooks.RebuildActionViews = [this] { m_navigator->RebuildActionViews(); };
    hooks.SelectChannelNode = [this](TChannel *channel) { m_navigator->SelectChannelNode(channel); };
    hooks.RefreshViews = [this] { RepaintViews(); };
    hooks.SelectedNodes = [this](TActionViewId view) { return ActionViews()->SelectedNodes(view); };
    hooks.ColumnUnderMouse = [this](TActionViewId view) { return ActionViews()->ColumnUnderMouse(view); };
    hooks.FocusActionNode = [this](TChannelAction *action) { ActionViews()->FocusActionNode(action); };
    m_actionCommands->BindActions([this](const QString &name) { return Action(name); });
    // A plain drop opens the action dialog: none is taken without one.
    m_navigator->CanLinkChannels = [](TChannel *source, TChannel *target, bool copy) {
        // A copying drop needs no dialog, so the missing dialog rules out only the plain drop.
        // Both kinds must still pass TActionCommands::CanLinkChannels.
        return (copy || TActionCommands::CanOpenActionDialog()) && TActionCommands::CanLinkChannels(source, target, copy);
    };
    m_navigator->CopyChannelActions = [this](TChannel *source, TChannel *target) {
        m_actionCommands->CopyChannelActions(source, target);
    };
    m_navigator->AddActionBetween = [this](TChannel *initiator, TChannel *subject) {
        m_actionCommands->AddActionBetween(initiator, subject);
    };
}

void TMainForm::CreateWorkspace()
{
    m_workspace = new QTabWidget(m_splitCenter);
    m_workspace->setObjectName(QStringLiteral("tabctrlWorkspace"));
    m_workspace->setTabsClosable(true);
    // With the settings, the recent projects and the welcome page of the
    // project commands (connected in ConnectProjectCommands); without them
    // an empty page.
    if (TApplicationSettings *settings = ApplicationSettings) {
        // The history gets the submenu for recent files, which CreateMenus has already made and
        // filed as miReopen.
        m_history = std::make_unique<THistory>(Menu(QStringLiteral("miReopen")), *settings);
        m_history->OnOpen = [this](QAction *, const QString &fileName) { OpenProjectFile(fileName); };
        m_welcomePage = new TWelcomePage(*m_history);
    } else {
        m_welcomePage = new QWidget;
        m_welcomePage->setObjectName(QStringLiteral("tabWelcome"));
    }
    m_workspace->addTab(m_welcomePage, Tr(QT_TRANSLATE_NOOP("TMainForm", "Départ")));
    // The "Actions" and "Journal" tabs are hidden until a project opens:
    // their pages wait, hidden, and their tabs (each with its close button)
    // are added the first time one is shown, so the start does not measure
    // them on every insert.
    m_actionsPage = new QWidget(m_workspace);
    m_actionsPage->setObjectName(QStringLiteral("tabActions"));
    m_actionsPage->hide();
    m_loggingPage = new QWidget(m_workspace);
    m_loggingPage->setObjectName(QStringLiteral("tabLogging"));
    m_loggingPage->hide();
    // With factors 0 and 1 the left pane keeps its width when the window is resized, and the
    // workspace takes up the difference.
    m_splitCenter->setStretchFactor(0, 0);
    m_splitCenter->setStretchFactor(1, 1);
}

// The two tabs are only ever added together, so finding the actions page is enough to know that
// both are there. They start invisible, and SetTabVisible decides when one is shown.
void TMainForm::AddHiddenWorkspaceTabs()
{
    if (m_workspace->indexOf(m_actionsPage) >= 0)
        return;
    const int actions = m_workspace->addTab(m_actionsPage, Tr(QT_TRANSLATE_NOOP("TMainForm", "Actions")));
    const int logging = m_workspace->addTab(m_loggingPage, Tr(QT_TRANSLATE_NOOP("TMainForm", "Journal")));
    m_workspace->setTabVisible(actions, false);
    m_workspace->setTabVisible(logging, false);
}

// Adds the two waiting tabs first, so a caller from outside finds the full set of tabs whether or
// not a project has been opened.
QTabWidget *TMainForm::Workspace() const
{
    const_cast<TMainForm *>(this)->AddHiddenWorkspaceTabs();
    return m_workspace;
}

void TMainForm::SetTabVisible(QTabWidget *tabs, QWidget *page, bool visible)
{
    if (tabs == m_workspace && (page == m_actionsPage || page == m_loggingPage)) {
        // A tab not added yet is hidden.
        if (!visible && m_workspace->indexOf(page) < 0)
            return;
        AddHiddenWorkspaceTabs();
    }
    // The index is looked up at each call because the journal and actions tabs are added late; a
    // stored index could be out of date.
    tabs->setTabVisible(tabs->indexOf(page), visible);
}

// Joins the parts in a fixed order. Product "P" with version 2.1, in advanced mode with an
// unsaved, modified project, gives "P 2.1 - Mode avancé - Projet non sauvegardé*"; a beta has "
// (BETA)" after the version.
void TMainForm::UpdateCaption()
{
    QString caption;
    if (VersionInfo)
        caption = QStringLiteral("%1 %2").arg(VersionInfo->GetProductName(), VersionInfo->GetShortVersion());
    if (TApplicationSettings::IsBeta())
        caption += QStringLiteral(" (BETA)");
    if (ApplicationSettings && ApplicationSettings->GetAdvancedMode())
        caption = QStringLiteral("%1 - %2").arg(caption, Tr(QT_TRANSLATE_NOOP("TMainForm", "Mode avancé")));
    if (m_project->GetOpened()) {
        const QString name = m_project->GetFileName().isEmpty()
                                 ? Tr(QT_TRANSLATE_NOOP("TMainForm", "Projet non sauvegardé"))
                                 : m_project->GetFileName();
        // Giving arg() both texts in one call fills the places in a single pass, so a "%2" in a
        // file name is kept as text. Two chained calls could replace it.
        caption = QStringLiteral("%1 - %2").arg(caption, name);
    }
    if (m_project->IsModified())
        caption += QLatin1Char('*');
    setWindowTitle(caption);
}

// Takes a snapshot of what the command rules depend on. It changes nothing and starts from the
// defaults of TCommandState, so facts about a module or channel that is not selected stay false.
TCommandState TMainForm::CommandState() const
{
    TCommandState s;
    s.Open = m_project->GetOpened();
    s.Online = m_project->GetOnline();
    s.Connecting = m_project->BusWrapper().IsConnecting();
    s.Advanced = ApplicationSettings && ApplicationSettings->GetAdvancedMode();
    s.Modules = m_project->Modules().GetCount();
    s.M = static_cast<int>(m_selection.Modules.size());
    s.C = static_cast<int>(m_selection.Channels.size());
    if (const TModule *fm = m_selection.FirstModule()) {
        s.FmPresent = true;
        s.FmDetected = fm->GetDetected();
        s.FmInBootloader = fm->GetIsInBootloader();
        s.FmWriteProtected = fm->GetWriteProtected();
        s.FmSupportsTerminator = fm->SupportsTerminator();
    }
    if (const TChannel *fc = m_selection.FirstChannel()) {
        s.FcPresent = true;
        s.FcCanEditName = fc->GetOptions().Contains(coCanEditName);
        s.FcModuleDetected = fc->GetParent() && fc->GetParent()->GetDetected();
    }
    // Starts as true and is only ever cleared: modules at 0x10 and 0xFF give false because of the
    // second. With no module selected the loop does not run and the value stays true, so a rule
    // that uses it must also check that there is a selection.
    s.FactoryResettable = true;
    for (const TModule *module : m_selection.Modules)
        if (module->GetMainAddress() == 0xFF || module->GetMemorySize() <= 0)
            s.FactoryResettable = false;
    s.CanConfigure = CanConfigureSelection(m_selection.Modules, m_selection.Channels, HasConfigForm);
    s.DecimalAddresses = ApplicationSettings && ApplicationSettings->GetDecimalAddresses();
    s.AutoBackup = ApplicationSettings && ApplicationSettings->GetAutoBackup();
    // This comes from the window's own flag, which actToggleFilter flips, and not from the
    // application settings as its neighbours do.
    s.HideDisabledChannels = m_hideDisabledChannels;
    s.ShowHintMarkers = ApplicationSettings && ApplicationSettings->GetShowHintMarkers();
    FillSelectionFacts(s);
    FillActionViewFacts(s);
    s.ActionDialog = TActionCommands::CanOpenActionDialog();
    s.MacroWizard = TMacroCommands::CanRunMacros();
    return s;
}

// Cheap enough to call after any change: calls made before the timer fires end in one pass of
// UpdateActions. The states are therefore not yet current when this returns.
void TMainForm::RequestUpdateActions()
{
    m_updateTimer->start();
}

void TMainForm::RequestRepaintViews()
{
    // Starting a running timer would restart it. The test leaves a pending repaint as it is, so a
    // stream of scan answers cannot keep putting it off.
    if (!m_repaintTimer->isActive())
        m_repaintTimer->start();
}

// Does the deferred part of adding modules. If a scan brings three new modules before the timer
// fires, each has had its own AddModuleNode call, and FinishAddingModules runs once, with the
// third as the last one.
void TMainForm::RepaintRequestedViews()
{
    if (m_modulesAdded && m_navigator) {
        m_modulesAdded = false;
        // Only compared: a module freed with its project is not looked at.
        const TModule *last = m_lastAddedModule && m_project->Modules().Contains(m_lastAddedModule)
                                  ? m_lastAddedModule
                                  : nullptr;
        // Flag and pointer are both reset before the navigator is called, so a module added during
        // that call counts for the next pass and is not lost.
        m_lastAddedModule = nullptr;
        m_navigator->FinishAddingModules(last);
    }
    RepaintViews();
    if (m_navigator)
        m_navigator->RefreshNavigator();
}

void TMainForm::UpdateActions()
{
    if (ApplicationSettings && !ApplicationSettings->GetHasShownIntroScreen()) {
        // The flag is stored before the intro is shown, so a further pass that starts in the
        // meantime does not show it a second time.
        ApplicationSettings->SetHasShownIntroScreen(true);
        if (ShowIntro)
            ShowIntro();
    }
    // All rules are judged against the same snapshot, so the commands cannot disagree about a
    // state that changes during the loop.
    const TCommandState state = CommandState();
    for (const TCommandDef &command : MainCommands()) {
        QAction *action = Action(QLatin1String(command.Name));
        action->setEnabled(command.Enabled(state));
        if (command.Visible)
            action->setVisible(command.Visible(state));
        if (command.Checked)
            action->setChecked(command.Checked(state));
    }
    if (m_commands)
        m_commands->UpdateActions();
    if (m_dialogCommands)
        m_dialogCommands->UpdateActions();
    if (auto *welcome = qobject_cast<TWelcomePage *>(m_welcomePage))
        welcome->UpdateVisibility();
    // A submenu appears in its parent through its menu action, so that action is what has to be
    // hidden; hiding the QMenu itself would only close an open pop-up.
    Menu(QStringLiteral("miAdvanced"))->menuAction()->setVisible(state.Advanced);
    SetTabVisible(m_workspace, m_loggingPage, state.Open && MonitorDocked());
    UpdateOtherStates(state);

    const TBusWrapper &bus = m_project->BusWrapper();
    // The text carries a literal %s, which replace() fills in. A bus described as "X" reads
    // "Connexion - X" when connected and plain "X" otherwise.
    m_connectionCaption->setText(bus.Connected()
                                     ? Tr(QT_TRANSLATE_NOOP("TMainForm", "Connexion - %s"))
                                           .replace(QLatin1String("%s"), bus.GetDescription())
                                     : bus.GetDescription());
    if (state.Online) {
        m_statusPanels[0]->setText(m_project->GetBusActive() ? Tr(QT_TRANSLATE_NOOP("TMainForm", "Bus actif"))
                                                             : Tr(QT_TRANSLATE_NOOP("TMainForm", "Bus désactivé")));
        m_statusPanels[1]->setText(m_project->GetBufferFull() ? Tr(QT_TRANSLATE_NOOP("TMainForm", "Mémoire tampon pleine"))
                                                              : Tr(QT_TRANSLATE_NOOP("TMainForm", "Prêt à recevoir")));
    } else {
        m_statusPanels[0]->setText(Tr(QT_TRANSLATE_NOOP("TMainForm", "Mode déconnecté")));
        m_statusPanels[1]->clear();
    }
}

bool TMainForm::OpenProjectFile(const QString &fileName)
{
    // The project commands ask about unsaved changes, remember the folder and
    // the recent file; a document they cannot read is reported here.
    bool opened = false;
    try {
        if (m_commands) {
            m_commands->OpenProjectFile(fileName);
            // Success is judged by the outcome. If the user keeps the current project, one is
            // still open but under another file name, so the result is false. The names are
            // compared as text, so the same file written as a different path also counts as not
            // opened.
            opened = m_project->GetOpened() && m_project->GetFileName() == fileName;
        } else {
            m_project->Close();
            m_project->SetFileName(fileName);
            opened = m_project->LoadFromFile();
        }
    } catch (const std::exception &e) {
        // Closes what was partly read before the message appears, so the dialog does not stand
        // over a half-loaded project.
        m_project->Close();
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    // The direct path sets the name before it loads. After a failure the name is cleared, so the
    // closed project does not carry the name of a file that was never loaded.
    if (!m_project->GetOpened())
        m_project->SetFileName(QString());
    UpdateCaption();
    return opened;
}

// Expects the arguments without the program name and acts only when there is exactly one.
void TMainForm::OpenCommandLineProject(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return;
    const QFileInfo file(arguments.front());
    // The file must exist and end in ".tnp" in lower case: "house.tnp" is opened, while
    // "house.TNP" is ignored without a message.
    if (!file.isFile() || !arguments.front().endsWith(QLatin1String(".tnp"), Qt::CaseSensitive))
        return;
    OpenProjectFile(file.absoluteFilePath());
}

// Brings the window into its open state: the tree is rebuilt first, then the action views are
// fetched before their tab is shown. ProjectClosed undoes these steps, so something added to one
// usually needs a counterpart in the other.
void TMainForm::ProjectOpened()
{
    m_navigator->RebuildNavigator();
    // The "Actions" page shows from now on.
    ActionViews();
    SetTabVisible(m_workspace, m_actionsPage, true);
    if (m_workspace->currentWidget() != m_loggingPage)
        m_workspace->setCurrentWidget(m_actionsPage);
    // The warning concerns the address notation, so it appears only when decimal addresses are in
    // use and the setting asks for it.
    if (ApplicationSettings && ApplicationSettings->GetShowAddressWarning() && UseDecimalAddresses && m_addressWarning)
        m_addressWarning->show();
    UpdateCaption();
    m_checkForChanges->start();
    // Every way a project opens ends here: the forwarded project commands
    // must be live before the next key press, not on the next idle pass.
    if (m_commands)
        m_commands->UpdateActions();
    RequestUpdateActions();
}

void TMainForm::ProjectClosed()
{
    // The views and the selection hold pointers to the project's modules and channels, so they are
    // emptied before anything else here. The detector and action views are cleared only if they
    // were built.
    m_navigator->Clear();
    if (m_detectorView)
        m_detectorView->Clear();
    if (m_actionViews)
        m_actionViews->Clear();
    m_selection.Clear();
    if (m_addressWarning)
        m_addressWarning->hide();
    if (QWidget *layers = LayerSelectorForm.Built())
        layers->hide();
    SetTabVisible(m_workspace, m_actionsPage, false);
    SetTabVisible(m_workspace, m_loggingPage, false);
    // Both project tabs are hidden by now, so the welcome page is made current explicitly instead
    // of leaving the choice to the tab widget.
    m_workspace->setCurrentWidget(m_welcomePage);
    UpdateCaption();
    m_checkForChanges->stop();
    if (m_commands)
        m_commands->UpdateActions();
    RequestUpdateActions();
}

// Says nothing during the creation of a new project or when the setting turns the warning off.
// Otherwise it stops at the first module at address 0xFF, so three such modules still give one
// message.
void TMainForm::ScanFinished()
{
    if (CreatingNewProject || (ApplicationSettings && ApplicationSettings->Debug().GetDontWarnAddress255()))
        return;
    for (int i = 0; i < m_project->Modules().GetCount(); ++i)
        if (m_project->Modules().GetItem(i)->GetMainAddress() == 0xFF) {
            ShowWarningMessage(Tr(QT_TRANSLATE_NOOP(
                "TMainForm", "Le projet contient des modules ayant des adresses non valables (hexadécimal 00 ou FF, "
                             "décimal 0 ou 255).\r\n\r\nVeuillez modifier ces adresses avant de continuer.")));
            return;
        }
}

// Brings the views, the detector page and the timers into line with the bus. The state is read
// from the project and not passed in, so an extra call does no harm. The live update timer runs
// only while online.
void TMainForm::UpdateOnlineState()
{
    const bool online = m_project->GetOnline();
    RepaintViews();
    m_navigator->RefreshNavigator();
    m_detectorPage->setEnabled(online);
    UpdateTrafficMonitor(online);
    if (online)
        m_tmrLiveUpdate->start();
    else
        m_tmrLiveUpdate->stop();
    RequestUpdateActions();
}

void TMainForm::UpdateTrafficMonitor(bool)
{
    // The chart keeps its points while offline and goes on with them.
    const bool online = m_project->GetOnline();
    m_monitorChart->setVisible(online);
    // A running timer is left alone, as a fresh start would put off its next tick; repeated calls
    // while online so keep the chart's rhythm.
    if (!online)
        m_tmrRefreshTraffic->stop();
    else if (!m_tmrRefreshTraffic->isActive())
        m_tmrRefreshTraffic->start();
}

// One selected module is configured directly. Otherwise the module of the first selected channel
// is taken: two modules and no channel open nothing, two modules and a channel open the form of
// that channel's module.
void TMainForm::actConfigureModuleExecute()
{
    TModule *module = nullptr;
    if (m_selection.Modules.size() == 1)
        module = m_selection.Modules.front();
    else if (!m_selection.Channels.empty())
        module = m_selection.Channels.front()->GetParent();
    if (!module)
        return;
    // The views are refreshed only after a positive result, so a cancelled form costs no repaint.
    // RefreshViews is a callback that may be unset, hence the second test.
    if (IsPositiveResult(CreateConfigForm(this, module)) && RefreshViews)
        RefreshViews();
}
