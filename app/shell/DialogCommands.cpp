/*
 * Ties the actions of the window-opening commands to the openers in the window registry.
 * BindActions connects each action to OpenWindow, which finds the command's row in a local table
 * and its opener in the registry, runs the opener, and then does the step the row names. The debug
 * window and the backup chooser have handlers of their own. Apart from the actions, a link
 * registered with the project's bus wrapper for this object's whole life turns bus faults into
 * error boxes.
 */
#include "app/shell/DialogCommands.h"

#include "app/dialogs/BusTasks.h"
#include "app/services/AppServices.h"
#include "app/project/Project.h"
#include "app/shell/ProjectCommands.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "app/shell/WindowRegistry.h"
#include "bus/BusWrapper.h"
#include "bus/CustomBus.h"
#include "bus/Diagnostics.h"
#include "core/Modules.h"

#include <QAction>
#include <QCoreApplication>
#include <QStringList>
#include <QWidget>

namespace {

// Kept out of the table below, so WindowCommands does not list it and UpdateActions leaves its
// action alone; DebugWindow checks the conditions itself.
const QString DebugWindowCommand = QStringLiteral("actDebugWindow");

// What follows the closing of a command's window.
enum class TAfterClose { Nothing, RemoveReplacedModule, RebuildNavigator };

struct TWindowCommand
{
    const char *Name;
    TAfterClose After;
};

// A window needs both a row here and an opener in the registry under the same name; OpenWindow
// does nothing if either is missing. WindowCommands returns the names in this order.
constexpr TWindowCommand WindowCommandTable[] = {
    {"actPrint", TAfterClose::Nothing},
    {"actHeatingMgmt", TAfterClose::Nothing},
    {"actProgramStepOverview", TAfterClose::Nothing},
    {"actPowerUsage", TAfterClose::Nothing},
    {"actLegend", TAfterClose::Nothing},
    {"actProjectInfo", TAfterClose::Nothing},
    {"actDimmerReplacementWizard", TAfterClose::RemoveReplacedModule},
    {"actReplaceModule", TAfterClose::Nothing},
    {"actCopyModule", TAfterClose::Nothing},
    {"actReplaceModuleWizard", TAfterClose::Nothing},
    {"actFirmwareUpdates", TAfterClose::Nothing},
    {"actSettings", TAfterClose::RebuildNavigator},
    {"actConfigureChime", TAfterClose::Nothing},
    {"actManuals", TAfterClose::Nothing},
    {"actShowAboutDlg", TAfterClose::Nothing},
};

const TWindowCommand *FindWindowCommand(const QString &name)
{
    for (const TWindowCommand &command : WindowCommandTable)
        if (name == QLatin1String(command.Name))
            return &command;
    return nullptr;
}

} // namespace

TDialogCommands::TDialogCommands(TProject &project, TProjectCommands &projectCommands, const TWindowRegistry &registry,
                                 TDialogCommandsHost &host, QObject *parent)
    : QObject(parent), m_project(project), m_projectCommands(projectCommands), m_registry(registry), m_host(host),
      m_busLink(std::make_unique<TBusLink>())
{
    // Both callbacks capture this object, so the link must be off the bus wrapper before the
    // object is gone; the destructor sees to that.
    m_busLink->OnError = [this](TCustomBus *sender, std::uint8_t code) { TellBusFault(sender, code); };
    m_busLink->OnDisconnected = [this](TCustomBus *sender) {
        // A link the far end closed reports no bus error, yet the user
        // lost it all the same: the same notice as for a serial fault.
        if (sender && !m_project.BusWrapper().IsClosing() && !sender->ShouldStopImmediately())
            TellBusFault(sender, beConnectionLost);
    };
    m_project.BusWrapper().AddLink(m_busLink.get());
}

TDialogCommands::~TDialogCommands()
{
    // The body runs before the members are destroyed, so the wrapper drops its pointer while the
    // link still exists. The project must therefore outlive this object.
    m_project.BusWrapper().RemoveLink(m_busLink.get());
}

const QStringList &TDialogCommands::WindowCommands()
{
    static const QStringList names = [] {
        QStringList list;
        for (const TWindowCommand &command : WindowCommandTable)
            list << QLatin1String(command.Name);
        return list;
    }();
    return names;
}

void TDialogCommands::BindActions(const std::function<QAction *(const QString &)> &action)
{
    // Kept for UpdateActions, which does nothing until this has been set.
    m_action = action;
    // A command for which the window has no action is skipped. The handler holds its own copy of
    // the name, since it runs on later clicks.
    for (const QString &name : WindowCommands())
        if (QAction *a = action(name))
            connect(a, &QAction::triggered, this, [this, name] { ReportExceptions([this, &name] { OpenWindow(name); }); });
    if (QAction *debug = action(DebugWindowCommand)) {
        connect(debug, &QAction::triggered, this, [this] { ReportExceptions([this] { DebugWindow(); }); });
        if (QWidget *window = m_host.DialogParent())
            window->addAction(debug);
    }
    if (QAction *backup = action(QStringLiteral("actOpenBackup")))
        connect(backup, &QAction::triggered, this, [this] { ReportExceptions([this] { OpenBackup(); }); });
}

void TDialogCommands::UpdateActions()
{
    if (!m_action)
        return;
    // This only ever disables. An action greyed here would come back if the state rules ran
    // afterwards, hence the order.
    for (const QString &name : WindowCommands())
        if (QAction *a = m_action(name); a && !m_registry.Contains(name))
            a->setEnabled(false);
}

void TDialogCommands::OpenWindow(const QString &command)
{
    const TWindowCommand *known = FindWindowCommand(command);
    const TWindowOpener *opener = m_registry.Find(command);
    if (!known || !opener)
        return;
    const TWindowOutcome outcome = (*opener)(TWindowContext{m_host.DialogParent(), &m_project, m_host.OperateCommands()});
    switch (known->After) {
    case TAfterClose::Nothing:
        break;
    case TAfterClose::RemoveReplacedModule:
        // The module is removed only after OK, and only if the project still holds it; the pointer
        // is compared with the module list before it is used further.
        if (outcome.Result == mrOk && outcome.ReplacedModule && m_project.Modules().Contains(outcome.ReplacedModule))
            m_host.RemoveModule(outcome.ReplacedModule);
        break;
    case TAfterClose::RebuildNavigator:
        // Done whatever the outcome says, so also when the window was not closed with OK.
        m_host.RebuildNavigator();
        break;
    }
}

void TDialogCommands::DebugWindow()
{
    TApplicationSettings *settings = ApplicationSettings;
    if (!settings)
        return;
    // The destructor copies the setting on each way out from here on: window closed, window not
    // allowed, no opener, or an exception. It reads the setting at that moment, so a change made
    // in the window counts.
    struct TFollowSetting
    {
        TProject &Project;
        TApplicationSettings &Settings;
        ~TFollowSetting() { Project.SetAllow255Packets(Settings.Debug().GetDontWarnAddress255()); }
    } follow{m_project, *settings};
    if (settings->GetAdvancedMode() && settings->Debug().GetAllowDebugDialog())
        if (const TWindowOpener *opener = m_registry.Find(DebugWindowCommand))
            (*opener)(TWindowContext{m_host.DialogParent(), &m_project, m_host.OperateCommands()});
}

void TDialogCommands::OpenBackup()
{
    // The title is translated in the context TMainForm, so its translations are found only under
    // that name.
    TFileDialogRequest request = TProjectCommands::ProjectFileRequest(
        TFileDialogKind::Open, QCoreApplication::translate("TMainForm", QT_TRANSLATE_NOOP("TMainForm", "Ouvrir un projet back-up")),
        BackupsFolder());
    const QString fileName = UiServices().ChooseFile(request);
    if (!fileName.isEmpty())
        m_projectCommands.OpenProjectCopy(fileName);
}

// Shows the box at once and, unlike TellBusFault, does not ask whether a running task reports the
// error itself.
void TDialogCommands::ShowBusError(TCustomBus *sender, std::uint8_t code)
{
    ShowErrorMessage(BusErrorReport(sender, code));
}

void TDialogCommands::TellBusFault(TCustomBus *sender, std::uint8_t code)
{
    // A connection attempt or a transfer under way tells the user itself.
    if (TBusErrorsToldByTask::Active())
        return;
    // Told once control is back in the event loop: the windows follow the
    // lost link first, and no box runs inside the transport's event.
    const QString text = BusErrorReport(sender, code);
    // The text was built beforehand, so the queued call needs neither the bus nor its state at
    // that later time. With this object as context, Qt drops the call if the object is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [text] { ReportExceptions([&] { ShowErrorMessage(text); }); }, Qt::QueuedConnection);
}
