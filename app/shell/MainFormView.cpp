// View options of the main window (address notation, advanced mode, hiding
// disabled channels, hint markers, the ribbon's tab look), the states of
// the menu entries that are not commands, and the window's housekeeping
// (splitter, docking of the packet monitor, moving).

#include "app/shell/MainForm.h"

#include "app/dialogs/ModalRun.h"
#include "app/dialogs/LiveControlHook.h"
#include "app/services/AppServices.h"
#include "app/shell/Navigator.h"
#include "app/shell/NavigatorModel.h"
#include "app/project/Project.h"
#include "app/shell/ProgramWindows.h"
#include "app/services/UiServices.h"
#include "app/shell/WelcomePage.h"
#include "bus/Diagnostics.h"
#include "bus/Utils.h"
#include "catalogue/BrindoActions.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "app/services/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The context is fixed to "TMainForm", so each text passed in must be marked with
// QT_TRANSLATE_NOOP under that same context or its translation is not found.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TMainForm", text);
}

// Images of the address-notation button and of the advanced-mode command.
constexpr int DecimalNotationImage = 15;
constexpr int HexadecimalNotationImage = 16;
constexpr int AdvancedModeOffImage = 14;
constexpr int AdvancedModeOnImage = 16;

// The property by which a hint image frame shows its marker.
constexpr char HintMarkerProperty[] = "hintMarker";

} // namespace

// Connects the commands to their handlers. The actions, the ribbon, the workspace and the logging
// page must exist by now, since they are used without a check.
void TMainForm::ConnectViewCommands()
{
    auto on = [this](const char *name, void (TMainForm::*handler)()) {
        connect(Action(QLatin1String(name)), &QAction::triggered, this,
                [this, handler] { ReportExceptions([this, handler] { (this->*handler)(); }); });
    };
    // triggered comes from the user and not from setChecked, so ApplyAddressNotation can set the
    // check marks of both commands without calling back into these handlers.
    connect(Action(QStringLiteral("actDecimalAddresses")), &QAction::triggered, this,
            [this] { SetAddressNotation(true); });
    connect(Action(QStringLiteral("actHexadecimalAddresses")), &QAction::triggered, this,
            [this] { SetAddressNotation(false); });
    connect(Action(QStringLiteral("actAddressHelp")), &QAction::triggered, this, [] {
        if (auto *dialog = qobject_cast<QDialog *>(AddressWarningDialog))
            ExecModal(*dialog);
    });
    // The group manager, shown beside the main window.
    connect(Action(QStringLiteral("actEditLayers")), &QAction::triggered, this, [] {
        if (!LayerSelectorForm)
            return;
        LayerSelectorForm->show();
        LayerSelectorForm->raise();
        LayerSelectorForm->activateWindow();
    });
    on("actAdvancedMode", &TMainForm::actAdvancedModeExecute);
    connect(Action(QStringLiteral("actToggleFilter")), &QAction::triggered, this, &TMainForm::RepaintViews);
    // Disabled for good: a disabled command never runs its handler.
    connect(Action(QStringLiteral("actShowHintMarkers")), &QAction::triggered, this, [this] {
        ReportExceptions([this] {
            ApplicationSettings->SetShowHintMarkers(!ApplicationSettings->GetShowHintMarkers());
            ApplyHintMarkers();
        });
    });
    // Ribbon tabs: muted captions on the inactive tabs, the page's own look
    // on the active one.
    connect(m_ribbon, &QTabWidget::currentChanged, this, &TMainForm::pageControlRibbonChange);
    // currentChanged fires only when the page changes, so the first colouring has to be done by
    // hand.
    pageControlRibbonChange();

    // The layout added to the logging page below is what FormActivate later puts the monitor into;
    // without it that call would go through a null layout.
    connect(m_splitCenter, &QSplitter::splitterMoved, this, [this] { ReportExceptions([this] { splitCenterMoved(); }); });
    connect(m_workspace, &QTabWidget::tabCloseRequested, this, &TMainForm::tabctrlWorkspaceCloseBtnClick);
    if (!m_loggingPage->layout())
        (new QVBoxLayout(m_loggingPage))->setContentsMargins(0, 0, 0, 0);
}

// Pushes the stored column state to the navigator and then repaints it and the other views.
// Callers change m_addressColumnCaption or m_serialNumberColumnVisible first and then call this.
// The caption stays as the model has it until ApplyAddressNotation has set one.
void TMainForm::RepaintViews()
{
    if (m_navigator) {
        if (!m_addressColumnCaption.isEmpty())
            m_navigator->Model()->SetAddressCaption(m_addressColumnCaption);
        // Column 4 holds the serial numbers, shown in advanced mode only. The index must follow
        // any change in the order of the model's columns.
        m_navigator->Tree()->setColumnHidden(4, !m_serialNumberColumnVisible);
        m_navigator->RefreshViews();
    }
    if (RefreshViews)
        RefreshViews();
}

void TMainForm::SetAddressNotation(bool decimal)
{
    UseDecimalAddresses = decimal;
    ApplyAddressNotation();
}

// Brings everything that shows addresses in line with UseDecimalAddresses: the packet log, the
// button, the two check marks and the column caption. It reads the flag but does not change it, so
// it can also be called just to refresh. The caption must be set before RepaintViews, which hands
// it to the navigator.
void TMainForm::ApplyAddressNotation()
{
    // The packet monitor lists addresses too.
    if (auto *log = dynamic_cast<IPacketLogView *>(LoggingForm))
        log->RefreshLog();
    m_addressNotationImage = UseDecimalAddresses ? DecimalNotationImage : HexadecimalNotationImage;
    m_addressNotationButton->setProperty("imageIndex", m_addressNotationImage);
    m_addressNotationButton->setText(UseDecimalAddresses ? QStringLiteral("123") : QStringLiteral("0x"));
    Action(QStringLiteral("actDecimalAddresses"))->setChecked(UseDecimalAddresses);
    Action(QStringLiteral("actHexadecimalAddresses"))->setChecked(!UseDecimalAddresses);
    m_addressColumnCaption = UseDecimalAddresses ? Tr(QT_TRANSLATE_NOOP("TMainForm", "Addr. (dec)"))
                                                 : Tr(QT_TRANSLATE_NOOP("TMainForm", "Addr. (hex)"));
    RepaintViews();
    RequestUpdateActions();
}

// Only accepting the dialog turns the warning off in the settings and hides it. Closing the dialog
// any other way leaves both as they were, so the warning stays on show.
void TMainForm::btnAddressWarningClick()
{
    auto *dialog = qobject_cast<QDialog *>(AddressWarningDialog);
    if (!dialog || ExecModal(*dialog) != QDialog::Accepted)
        return;
    ApplicationSettings->SetShowAddressWarning(false);
    m_addressWarning->hide();
    ApplyAddressNotation();
}

// Switches between normal and advanced mode. Leaving needs no confirmation, while entering asks
// first. The command's text names the mode the next click leads to, not the current one: "Mode
// avancé" while in normal mode, "Fonctionnement normal" while in advanced mode.
void TMainForm::actAdvancedModeExecute()
{
    if (!ApplicationSettings)
        return;
    TApplicationSettings &settings = *ApplicationSettings;
    QAction *action = Action(QStringLiteral("actAdvancedMode"));
    if (settings.GetAdvancedMode()) {
        settings.SetAdvancedMode(false);
        m_serialNumberColumnVisible = false;
        RepaintViews();
        ShowWarningMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Tarnwell est maintenant en mode Normal.")));
        action->setText(Tr(QT_TRANSLATE_NOOP("TMainForm", "Mode avancé")));
        action->setProperty("imageIndex", AdvancedModeOffImage);
    } else {
        // With the fast service mode set, the || stops at its left side and the question is not
        // asked. If the user declines, the setting is written as false again, and the column, the
        // text and the image stay as they are.
        const bool on = settings.Debug().GetFastServiceMode() ||
                        AskWarningConfirmation(Tr(QT_TRANSLATE_NOOP(
                            "TMainForm",
                            "Êtes-vous sûr de vouloir entrer Mode Service?\r\n\r\nCe mode est conçu pour les "
                            "utilisateurs avancés seulement. Des configurations ou manipulations incorrectes en mode "
                            "avancé peuvent rendre (des parties de) votre système inutilisable."))) == mrYes;
        settings.SetAdvancedMode(on);
        if (on) {
            m_serialNumberColumnVisible = true;
            RepaintViews();
            ShowWarningMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Tarnwell fonctionne maintenant en mode avancé.")));
            action->setText(Tr(QT_TRANSLATE_NOOP("TMainForm", "Fonctionnement normal")));
            action->setProperty("imageIndex", AdvancedModeOnImage);
        }
    }
    UpdateCaption();
    RequestUpdateActions();
}

// Applies the setting to all top-level windows that exist at this moment, hidden ones included. A
// window created later is not reached until this runs again. Without settings the markers are
// hidden.
void TMainForm::ApplyHintMarkers()
{
    const bool visible = ApplicationSettings && ApplicationSettings->GetShowHintMarkers();
    Action(QStringLiteral("actShowHintMarkers"))->setChecked(visible);
    for (QWidget *form : QApplication::topLevelWidgets())
        SetHintMarkers(form, visible);
}

// Walks the whole object tree, through children that are not widgets too. An object without the
// property yields an invalid value, which reads as false, so unmarked widgets keep their
// visibility.
void TMainForm::SetHintMarkers(QObject *component, bool visible)
{
    for (QObject *child : component->children())
        SetHintMarkers(child, visible);
    if (component->property(HintMarkerProperty).toBool())
        if (auto *widget = qobject_cast<QWidget *>(component))
            widget->setVisible(visible);
}

// Recolours every tab on each change, since both the tab that was left and the one that was
// entered need a new colour. The active colour is read from the palette each time and so follows
// the theme.
void TMainForm::pageControlRibbonChange()
{
    QTabBar *tabs = m_ribbon->tabBar();
    const QColor inactive = QColor(0x2b, 0x57, 0x97);
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabTextColor(i, i == tabs->currentIndex() ? palette().color(QPalette::WindowText) : inactive);
}

void TMainForm::OnlineVersionDone(bool newVersionAvailable)
{
    m_updatePanel->setVisible(newVersionAvailable);
}

// The index counts from zero, so this brings the second ribbon page to the front.
void TMainForm::ResetRibbon()
{
    m_ribbon->setCurrentIndex(1);
}

// The navigation tree is the splitter's first pane, so its width is the first entry of sizes().
// value(0) gives 0 instead of failing should the list be empty.
void TMainForm::splitCenterMoved()
{
    if (ApplicationSettings)
        ApplicationSettings->SetNavigationTreeWidth(m_splitCenter->sizes().value(0));
}

// The flag alone is not enough: it stays set once the monitor has been docked, even while the
// monitor floats. Whether it is docked now is told by its place in the widget tree.
bool TMainForm::MonitorDocked() const
{
    return m_monitorDocked && LoggingForm && m_loggingPage->isAncestorOf(LoggingForm);
}

// Docks the packet monitor the first time the main window becomes active with a monitor present.
// Because m_monitorDocked is not cleared when the monitor is floated, later activations do not
// pull a floating monitor back in.
void TMainForm::FormActivate()
{
    if (m_monitorDocked || !LoggingForm)
        return;
    if (auto *monitor = dynamic_cast<IDockableMonitor *>(LoggingForm)) {
        // The sheet and the handler are handed over before Dock(), so the monitor knows its target
        // when it docks.
        monitor->SetDockSheet(m_loggingPage);
        // Its close box docks the floating monitor back: the tab returns.
        monitor->SetDockedBackHandler([this] { RequestUpdateActions(); });
        monitor->Dock();
    } else {
        LoggingForm->setParent(m_loggingPage, Qt::Widget);
        m_loggingPage->layout()->addWidget(LoggingForm);
        LoggingForm->show();
    }
    m_monitorDocked = true;
    RequestUpdateActions();
}

// Ignores every tab but the Journal's, and that one too while the monitor is already floating.
void TMainForm::tabctrlWorkspaceCloseBtnClick(int index)
{
    // A workspace tab is never closed; the Journal's button floats the monitor.
    if (m_workspace->widget(index) != m_loggingPage || !MonitorDocked())
        return;
    if (auto *monitor = dynamic_cast<IDockableMonitor *>(LoggingForm)) {
        monitor->Undock();
    } else {
        // The screen position is read before the change of parent, while the monitor still sits in
        // the page; the window then opens where the monitor was seen. setParent hides the widget,
        // hence the show() at the end.
        const QPoint at = LoggingForm->mapToGlobal(QPoint(0, 0));
        LoggingForm->setParent(nullptr, Qt::Window);
        LoggingForm->move(at);
        LoggingForm->show();
    }
    RequestUpdateActions();
}

// ActivationChange arrives when the window loses activation as well as when it gains it, so
// isActiveWindow() picks out the gain.
void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TMainForm::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (OnMove)
        OnMove();
}

// Sets facts only for what is selected. Without a first module or channel the matching fields keep
// the values they came in with, so the caller must pass a freshly initialised state.
void TMainForm::FillSelectionFacts(TCommandState &s) const
{
    if (const TModule *fm = m_selection.FirstModule()) {
        s.FmHasTime = dynamic_cast<const ITime *>(fm) != nullptr;
        if (const auto *testMode = dynamic_cast<const ITestMode *>(fm)) {
            s.FmHasTestMode = true;
            s.FmInTestMode = testMode->GetTestMode();
        }
        s.ModuleActionsMenu = ActionsLoader && ActionsLoader->ModuleHasHubActions(fm->GetTypeId(), fm->GetBuild());
        s.CanOperateModule = CanOperateModuleLive(*fm);
        // One hub channel with at least one action is enough; other channel types do not count,
        // whatever actions they have.
        for (int i = 0; i < fm->Channels().GetCount(); ++i) {
            const TChannel *channel = fm->Channels().GetItem(i);
            if (channel->GetTypeId() == chHub && channel->Actions().GetCount() > 0)
                s.FmHubHasActions = true;
        }
    }
    if (const TChannel *fc = m_selection.FirstChannel()) {
        s.FcHasActions = fc->Actions().GetCount() > 0;
        s.CanOperateChannel = CanOperateChannelLive(*fc);
        s.ChannelActionsMenu = fc->HasActionType(atSubject) || fc->HasActionType(atInitiator);
    }
}

// Applies the facts to entries that have no command of their own. It reads what FillSelectionFacts
// wrote into the state, so the facts must be filled in first.
void TMainForm::UpdateOtherStates(const TCommandState &s)
{
    Menu(QStringLiteral("miModuleActions"))->menuAction()->setEnabled(s.ModuleActionsMenu);
    Menu(QStringLiteral("miChannelActions"))->menuAction()->setEnabled(s.ChannelActionsMenu);
    QMenu *testMode = Menu(QStringLiteral("miTestMode"));
    testMode->menuAction()->setVisible(s.FmPresent && s.FmHasTestMode);
    testMode->menuAction()->setEnabled(s.Online && s.FmPresent);
    const QList<QAction *> testItems = testMode->actions();
    // The two entries are told apart by position: the first is enabled outside test mode, the
    // second in test mode. Any further entry or separator in this menu makes the size check fail,
    // and neither state is updated any more.
    if (testItems.size() == 2) {
        testItems[1]->setEnabled(s.FmInTestMode);
        testItems[0]->setEnabled(!s.FmInTestMode);
    }
    if (auto *macro = findChild<QToolButton *>(QStringLiteral("btnMacro")))
        macro->setEnabled(s.Open && s.C <= 1);
    if (auto *welcome = qobject_cast<TWelcomePage *>(m_welcomePage))
        welcome->UpdateVisibility();
}
