// The main window's dialog commands: the windows of the registry and what
// follows their closing, the debug window, opening a backup and the bus
// error box.

#include "ProjectTesting.h"
#include "app/shell/DialogCommands.h"
#include "app/shell/History.h"
#include "app/shell/MainForm.h"
#include "app/shell/ProjectCommands.h"
#include "app/services/Settings.h"
#include "app/shell/WelcomePage.h"
#include "app/shell/WindowRegistry.h"
#include "bus/BusWrapper.h"
#include "bus/CustomBus.h"
#include "bus/SerialBus.h"
#include "support/BrindoSim.h"
#include "support/SimWires.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPushButton>

namespace dialog_commands_test {
namespace {

namespace {

// One recorder serves both host interfaces, so what TProjectCommands and TDialogCommands ask of
// the main window lands in the same place. Removals and navigator rebuilds are recorded; the other
// requests do nothing.
class TRecordingHost : public TProjectCommandsHost, public TDialogCommandsHost
{
public:
    QWidget *DialogParent() override { return &Window; }
    void SelectActionsPage() override {}
    void UpdateCaption() override {}
    void SetCreatingNewProject(bool) override {}
    void CloseLiveControlWindows() override {}
    void ShowNewProjectWizard() override {}
    void RemoveModule(TModule *module) override { Removed.push_back(module); }
    void RebuildNavigator() override { ++Rebuilt; }

    QWidget Window;
    // Borrowed pointers, kept only for comparison: RemoveModule leaves the module in the project.
    std::vector<TModule *> Removed;
    int Rebuilt = 0;
};

// The members are declared in the order they need each other: history takes the settings,
// projectCommands takes project, history and host, and commands takes all but the settings and the
// history directly. Destruction runs the other way, so commands goes before anything it refers to.
class DialogCommandsTest : public ProjectTest
{
protected:
    DialogCommandsTest()
    {
        // The window owns the actions as their parent; the hash only finds them by name.
        for (const QString &name : TDialogCommands::WindowCommands() + QStringList{"actDebugWindow", "actOpenBackup"})
            actions.insert(name, new QAction(name, &host.Window));
        // The hash must be filled before this call, because a name it lacks gives a null action.
        commands.BindActions([this](const QString &name) { return actions.value(name); });
    }
    // Registers an opener for Command that records its calls and answers Outcome.
    void Enter(const QString &command, TWindowOutcome outcome = {mrOk, nullptr})
    {
        // The command and the outcome are captured by value, since the opener runs long after
        // Enter has returned.
        registry.Register(command, [this, command, outcome](const TWindowContext &context) {
            opened << command;
            // EXPECT and not ASSERT: an ASSERT returns without a value, which this lambda cannot
            // do.
            EXPECT_EQ(context.Owner, &host.Window);
            EXPECT_EQ(context.Project, &project);
            return outcome;
        });
    }

    TTemporarySettings settings;
    TProject project;
    THistory history{nullptr, settings.Settings()};
    TRecordingHost host;
    TProjectCommands projectCommands{project, history, host};
    TWindowRegistry registry;
    TDialogCommands commands{project, projectCommands, registry, host};
    QHash<QString, QAction *> actions;
    QStringList opened;
};

TEST_F(DialogCommandsTest, ACommandWithoutAWindowIsDisabledAndOpensNothing)
{
    // UpdateActions leaves a disabled action disabled, as the end of this test shows. All start
    // enabled, so that a grey one afterwards is its doing.
    for (QAction *action : actions)
        action->setEnabled(true);
    Enter(QStringLiteral("actLegend"));
    commands.UpdateActions();
    for (const QString &name : TDialogCommands::WindowCommands())
        EXPECT_EQ(actions[name]->isEnabled(), name == "actLegend") << name.toStdString();
    // Qt ignores trigger() on a disabled action, so a grey command does not reach the registry
    // this way.
    actions["actPowerUsage"]->trigger();
    EXPECT_TRUE(opened.isEmpty());
    actions["actLegend"]->trigger();
    EXPECT_EQ(opened, QStringList{"actLegend"});

    // Registry entries do not override the state rules.
    actions["actLegend"]->setEnabled(false);
    commands.UpdateActions();
    EXPECT_FALSE(actions["actLegend"]->isEnabled());
}

// A module is removed only after the dimmer wizard closes with mrOk and names one; the other
// wizard and the copy command leave it alone even then. The settings window has the navigator
// rebuilt however it closes, so mrOk and mrCancel both give 1.
TEST_F(DialogCommandsTest, WhatFollowsTheClosingOfAWindow)
{
    TModule *old = AddModule(project, XDV1, "10", 1);
    TModule *other = AddModule(project, XRL4, "11", 2);
    struct TCase
    {
        const char *Command;
        TWindowOutcome Outcome;
        std::vector<TModule *> Removed;
        int Rebuilt;
    } cases[] = {
        {"actDimmerReplacementWizard", {mrOk, old}, {old}, 0},
        {"actDimmerReplacementWizard", {mrOk, nullptr}, {}, 0},
        {"actDimmerReplacementWizard", {mrCancel, other}, {}, 0},
        {"actReplaceModuleWizard", {mrOk, other}, {}, 0},
        {"actCopyModule", {mrOk, other}, {}, 0},
        {"actSettings", {mrOk, nullptr}, {}, 1},
        {"actSettings", {mrCancel, nullptr}, {}, 1},
        {"actPowerUsage", {mrOk, nullptr}, {}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Command);
        // All rows share one host. Without the reset, the module removed in the first row would
        // still be listed in the second, which expects none.
        host.Removed.clear();
        host.Rebuilt = 0;
        opened.clear();
        // Registering a command again replaces its opener: the dimmer wizard is entered three
        // times, and each trigger must still open one window with the latest outcome.
        Enter(QLatin1String(c.Command), c.Outcome);
        actions[QLatin1String(c.Command)]->trigger();
        EXPECT_EQ(opened, QStringList{QLatin1String(c.Command)});
        EXPECT_EQ(host.Removed, c.Removed);
        EXPECT_EQ(host.Rebuilt, c.Rebuilt);
    }
}

TEST_F(DialogCommandsTest, TheDebugWindowOpensInAdvancedModeOnlyAndAlwaysCopiesTheAddress255Switch)
{
    Enter(QStringLiteral("actDebugWindow"));
    // Being a child of the window does not put an action into its actions() list; it has to be
    // added, and Qt only listens for the shortcut of an added action.
    EXPECT_TRUE(host.Window.actions().contains(actions["actDebugWindow"])) << "its shortcut needs a window";
    const struct
    {
        bool Allowed, Advanced, DontWarn, Opens;
    } cases[] = {
        {false, true, true, false},
        {true, false, true, false},
        {true, true, false, true},
        {true, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Allowed << c.Advanced << c.DontWarn);
        // The permission is in the store before Start() runs. The other two switches are set after
        // it, so that starting the settings again cannot undo them.
        settings.Raw()->setValue(QStringLiteral("AllowDebugDialog"), c.Allowed ? 1 : 0);
        settings.Start();
        ApplicationSettings->SetAdvancedMode(c.Advanced);
        ApplicationSettings->Debug().SetDontWarnAddress255(c.DontWarn);
        // Starts as the opposite of what is expected, so only the trigger can make the check below
        // pass. With DontWarn true the project begins at false and must end at true, even in the
        // first two rows, where no window opens.
        project.SetAllow255Packets(!c.DontWarn);
        opened.clear();
        actions["actDebugWindow"]->trigger();
        EXPECT_EQ(opened.size(), c.Opens ? 1 : 0);
        EXPECT_EQ(project.GetAllow255Packets(), c.DontWarn);
    }
}

TEST_F(DialogCommandsTest, ABackupOpensAsANewUnsavedProject)
{
    // Leftovers from earlier runs would break the count of exactly one backup below.
    QDir(BackupsFolder()).removeRecursively();
    project.SetFileName(Path(QStringLiteral("house.tnp")));
    project.SetName(QStringLiteral("Maison"));
    ASSERT_TRUE(project.SaveToFile());
    ASSERT_TRUE(project.SaveBackup());
    const QStringList backups = QDir(BackupsFolder()).entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    project.SetFileName(QString());
    // A folder other than the documents folder, so that the change checked at the end is visible.
    settings.Settings().SetProjectPath(dir.path());

    TScriptedUiServices ui;
    ui.CancelFile();
    actions["actOpenBackup"]->trigger();
    EXPECT_FALSE(project.GetOpened());

    ui.AnswerFile(QDir(BackupsFolder()).filePath(backups.front()));
    actions["actOpenBackup"]->trigger();
    // Both dialogs are counted: index 0 is the cancelled one, index 1 the one answered with the
    // backup.
    ASSERT_EQ(ui.Questions().size(), 2u);
    const TFileDialogRequest &request = ui.Questions()[1].File;
    EXPECT_EQ(request.Kind, TFileDialogKind::Open);
    EXPECT_EQ(request.Title, QStringLiteral("Ouvrir un projet back-up"));
    EXPECT_EQ(request.Filter, QStringLiteral("Fichier Projet Tarnwell (*.tnp)|*.tnp|Tous les fichiers (*.*)|*.*"));
    EXPECT_EQ(request.DefaultSuffix, QStringLiteral("tnp"));
    EXPECT_EQ(request.Folder, BackupsFolder());
    EXPECT_TRUE(request.FileMustExist);
    ASSERT_TRUE(project.GetOpened());
    EXPECT_EQ(project.GetName(), QStringLiteral("Maison"));
    EXPECT_TRUE(project.GetFileName().isEmpty());
    EXPECT_EQ(settings.Settings().GetProjectPath(), GetSpecialFolderPath(QStandardPaths::DocumentsLocation, false))
        << "the next open dialog starts in the documents folder";
    // The backup's path must not enter the history either.
    EXPECT_EQ(history.Count(), 0);
}

TEST(DialogCommands, ThePrintReportIsNamedAfterTheProgram)
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // completeBaseName() drops only the last suffix: "a.b.exe" would give "a.b.rav".
    EXPECT_EQ(PrintReportFileName(), program.dir().filePath(program.completeBaseName() + QStringLiteral(".rav")));
    // Pins the real name, which the line above merely computes again; renaming the test program
    // breaks this check.
    EXPECT_TRUE(PrintReportFileName().endsWith(QStringLiteral("/test_app.rav")));
}

TEST(BusErrorBox, ShowsTheTransportsTextOfEachCodeInAnErrorBox)
{
    // The texts themselves are the transport's (tests/bus/CustomBusTest.cpp).
    TScriptedUiServices ui;
    // BusErrorCount must not exceed 255: this 8-bit counter would wrap to 0 and the loop would
    // never end.
    for (std::uint8_t code = 0; code < BusErrorCount; ++code) {
        ui.Acknowledge();
        TDialogCommands::ShowBusError(nullptr, code);
    }
    ASSERT_EQ(ui.Questions().size(), size_t(BusErrorCount));
    // The boxes were shown in code order from 0, so a code is also the index of its question.
    for (int code = 0; code < BusErrorCount; ++code) {
        EXPECT_EQ(ui.Questions()[code].Message.Text, BusErrorText(code)) << code;
        EXPECT_EQ(ui.Questions()[code].Message.Icon, TMessageIcon::Error) << code;
    }
    // One text is spelled out, because comparing with BusErrorText alone would accept any wording.
    EXPECT_EQ(ui.Questions()[beConnectFailed].Message.Text, QStringLiteral("Connexion au port spécifié échoué"));
}

TEST_F(DialogCommandsTest, ABusThatFailsShowsItsErrorBox)
{
    sim::Installation installation;
    sim::PtyWire wire(installation);
    ASSERT_TRUE(wire.IsOpen());
    auto serial = std::make_unique<TSerialBus>();
    serial->SetPort(wire.PortName());
    project.BusWrapper().SetBus(std::move(serial));
    // The bus must be online first, so that the error box comes from losing the line and not from
    // failing to connect.
    ASSERT_TRUE(sim::SpinUntil([&] { return project.GetOnline(); }));

    TScriptedUiServices ui;
    // The answer is queued before the line is cut, since the box opens from within the event loop
    // that SpinUntil runs.
    ui.Acknowledge();
    wire.Kill();
    ASSERT_TRUE(sim::SpinUntil([&] { return !ui.Questions().empty(); }));
    // The transport's text, then the port and the system's reason.
    const QStringList lines = ui.Questions().front().Message.Text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << ui.Questions().front().Message.Text.toStdString();
    // Either code is accepted, as the loss can be reported in both ways.
    EXPECT_TRUE(lines[0] == BusErrorText(beConnectionLost) || lines[0] == BusErrorText(beUnexpected))
        << lines[0].toStdString();
    // Only the port and separator are compared; the rest is the system's own wording.
    EXPECT_TRUE(lines[1].startsWith(wire.PortName() + QStringLiteral(" : "))) << lines[1].toStdString();
    // The project is a fixture member and outlives the wire and the installation, so the bus is
    // closed while both still exist.
    project.BusWrapper().CloseBus();
}

// TMainForm brings its own project, registry and actions, so these tests need only the temporary
// settings, started before a form is built.
class DialogCommandsWindowTest : public ProjectTest
{
protected:
    DialogCommandsWindowTest() { store.Start(); }
    TTemporarySettings store;
};

TEST_F(DialogCommandsWindowTest, TheMainWindowBindsCaptionsShortcutsAndProjectInformation)
{
    TMainForm form;
    const struct
    {
        const char *Name, *Caption, *Shortcut;
    } commands[] = {
        {"actPrint", "&Imprimer", "Ctrl+P"},
        {"actHeatingMgmt", "&Gestion du chauffage", "F11"},
        {"actPowerUsage", "&Consommation d'éléctricité", "Alt+P"},
        {"actLegend", "&Légende", ""},
        {"actProjectInfo", "&Info", "F12"},
        {"actDimmerReplacementWizard", "Remplacer variateur", ""},
        {"actReplaceModule", "&Remplacer un module", ""},
        {"actCopyModule", "C&opier un module", ""},
        {"actReplaceModuleWizard", "Remplacer module", ""},
        {"actFirmwareUpdates", "Mises à jour", ""},
        {"actSettings", "Réglages", ""},
        {"actConfigureChime", "Configurer le carillon", ""},
        {"actManuals", "Manuels", ""},
        {"actOpenBackup", "Ouvrir back-up", ""},
        {"actDebugWindow", "", "Ctrl+Alt+D"},
    };
    for (const auto &c : commands) {
        QAction *action = form.Action(QLatin1String(c.Name));
        ASSERT_NE(action, nullptr) << c.Name;
        // Captions hold accented letters and are read as UTF-8.
        EXPECT_EQ(action->text(), QString::fromUtf8(c.Caption)) << c.Name;
        // An empty string makes an empty key sequence, which equals that of an action without a
        // shortcut.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(c.Shortcut))) << c.Name;
    }

    // Project information is entered; it needs an open project.
    form.UpdateActions();
    EXPECT_TRUE(form.Windows().Contains(QStringLiteral("actProjectInfo")));
    // Being registered is not enough: the window is known here, but no project is open.
    EXPECT_FALSE(form.Action(QStringLiteral("actProjectInfo"))->isEnabled());
    form.Project().SetFileName(Path(QStringLiteral("info.tnp")));
    ASSERT_TRUE(form.Project().CreateNew());
    form.UpdateActions();
    EXPECT_TRUE(form.Action(QStringLiteral("actProjectInfo"))->isEnabled());
    EXPECT_TRUE(form.Action(QStringLiteral("actPowerUsage"))->isEnabled());
    // Commands whose windows are not there yet stay grey.
    EXPECT_FALSE(form.Windows().Contains(QStringLiteral("actConfigureChime")));
    EXPECT_FALSE(form.Action(QStringLiteral("actConfigureChime"))->isEnabled());

    // Registering after the form is built is enough, because the next UpdateActions looks at the
    // registry again.
    form.Windows().Register(QStringLiteral("actConfigureChime"), [](const TWindowContext &) { return TWindowOutcome{mrOk}; });
    form.UpdateActions();
    EXPECT_TRUE(form.Action(QStringLiteral("actConfigureChime"))->isEnabled());
}

TEST_F(DialogCommandsWindowTest, OpenBackupFollowsAutomaticBackupsOnTheMenuAndTheWelcomePage)
{
    TMainForm form;
    auto *welcome = qobject_cast<TWelcomePage *>(form.WelcomePage());
    ASSERT_NE(welcome, nullptr);
    // On, off and on again, so that both hiding and showing again are covered.
    for (bool on : {true, false, true}) {
        store.Settings().SetAutoBackup(on);
        form.UpdateActions();
        EXPECT_EQ(form.Action(QStringLiteral("actOpenBackup"))->isVisible(), on);
        // The form is never shown, so isVisible() would be false for the panel in every round;
        // isHidden() tells whether the panel itself was hidden.
        EXPECT_EQ(!welcome->pnlOpenBackup->isHidden(), on);
    }
    TScriptedUiServices ui;
    ui.CancelFile();
    // The last round left automatic backups on, so the panel with this button is in use. The
    // button must lead to the same file dialog as the menu command.
    welcome->btnOpenBackup->click();
    ASSERT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(ui.Questions()[0].File.Title, QStringLiteral("Ouvrir un projet back-up"));
}

} // namespace

} // namespace
} // namespace dialog_commands_test
