/*
 * Checks the main window's commands on two levels. The MainCommands tests run the rules of the
 * command table on hand-made TCommandState values and compare whole sets of names. The
 * MainFormTest tests build a real TMainForm on temporary settings, open projects saved in the
 * test's folder, and work it through actions, menus, buttons and keys. A test that changes the
 * selection or the project directly calls UpdateActions or lets events run before it looks at the
 * actions. Answers to dialogs are queued in ui before the step that asks, because the question
 * comes up inside that step.
 */
#include "ProjectTesting.h"
#include "app/shell/MainCommands.h"
#include "app/shell/History.h"
#include "app/shell/MainForm.h"
#include "app/shell/WelcomePage.h"
#include "app/shell/WindowRegistry.h"
#include "bus/BusWrapper.h"
#include "app/services/Settings.h"
#include "core/Channel.h"
#include "core/Detector.h"
#include "support/SimBus.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QPixmap>
#include <QShortcut>

namespace main_form_test {
namespace {

namespace {

// Asks the Enabled rule of each command in the table. The result is a set, so the table's order
// does not matter and a comparison fails on a missing name as well as on a surplus one. Enabled is
// called without a check, so each entry must have one, unlike Visible and Checked, which may be
// empty.
QSet<QString> EnabledCommands(const TCommandState &state)
{
    QSet<QString> names;
    for (const TCommandDef &command : MainCommands())
        if (command.Enabled(state))
            names.insert(QLatin1String(command.Name));
    return names;
}

// A name listed twice goes unnoticed, as the set keeps one.
QSet<QString> Names(std::initializer_list<const char *> list)
{
    QSet<QString> names;
    for (const char *name : list)
        names.insert(QLatin1String(name));
    return names;
}

// Enabled and visible are separate rules: actSwapChannel and actOpenBackup are in this list, yet
// the visibility test below expects them hidden when there is no project.
const QSet<QString> &AlwaysEnabled()
{
    static const QSet<QString> names = Names(
        {"actNewProject", "actOpenProject", "actAdvancedMode", "actManuals", "actConfigureChime", "actMacroWizard",
         "actMacroAllOn", "actMacroAllOff", "actMacroBlindsUp", "actMacroBlindsDown", "actMacroMonitoring",
         "actMacroAllOffAndMonitoring", "actDecimalAddresses", "actHexadecimalAddresses", "actAddressHelp",
         "actModuleRemark", "actExit", "actShowAboutDlg", "actClearDetectedChannels", "actToggleFilter", "actLegend",
         "actGroupedView", "actSimpleView", "actDebugWindow", "actSettings", "actOpenBackup", "actRenameDetected",
         "actDetectorJumpToProject", "actSwapChannel"});
    return names;
}

struct TStateCase
{
    const char *Name;
    TCommandState State;
    QSet<QString> Extra; // enabled beyond the commands that always are
};

// Builds a state with nothing selected. An open project counts two modules and a closed one none;
// the fields not set here keep their defaults, and the tests change them afterwards where a case
// needs it.
TCommandState State(bool open, bool online, bool connecting, bool advanced)
{
    TCommandState s;
    s.Open = open;
    s.Online = online;
    s.Connecting = connecting;
    s.Advanced = advanced;
    s.Modules = open ? 2 : 0;
    return s;
}

} // namespace

TEST(MainCommands, EnabledStateOfEveryCommandPerProjectAndBusState)
{
    const QSet<QString> openOnly = Names({"actSaveProject", "actCloseProject", "actPowerUsage", "actAddModule",
                                          "actExpandAll", "actCollapseAll", "actSearchModule", "actEditLayers",
                                          "actPrint", "actImportNames", "actProjectInfo", "actSaveProjectAs",
                                          "actProgramStepOverview"});
    // Both online cases also have a project open, so these names are expected on top of openOnly
    // and not on their own.
    const QSet<QString> onlineOnly = Names({"actDisconnect", "actSynchronize", "actScan", "actSetClock",
                                            "actReplaceModule", "actCopyModule", "actFirmwareUpdates", "actUnassignAddresses",
                                            "actDimmerReplacementWizard", "actReplaceModuleWizard", "actChangeAddress",
                                            "actHeatingMgmt"});
    // Connecting needs an open project that is neither online nor already connecting. That is why
    // the set is added for "open" and "open and advanced" but missing from "online" and
    // "connecting".
    const QSet<QString> connect = Names({"actConnect", "actQuickConnect"});
    // Advanced mode enables these even without a project, as the "advanced" case shows.
    const QSet<QString> advanced = Names({"actImportMemory", "actExportMemory", "actMemoryDebugger"});
    const TStateCase cases[] = {
        {"no project", State(false, false, false, false), {}},
        {"open", State(true, false, false, false), openOnly + connect},
        {"online", State(true, true, false, false), openOnly + onlineOnly},
        {"connecting", State(true, false, true, false), openOnly},
        {"online while connecting", State(true, true, true, false), (openOnly + onlineOnly) - Names({"actDisconnect"})},
        {"advanced", State(false, false, false, true), advanced},
        {"open and advanced", State(true, false, false, true), openOnly + connect + advanced},
    };
    for (const TStateCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(EnabledCommands(c.State), AlwaysEnabled() + c.Extra);
    }
}

TEST(MainCommands, VisibleAndTickedStatePerProjectAndBusState)
{
    // A command without a Visible rule counts as shown and is not reported.
    const auto hidden = [](const TCommandState &s) {
        QSet<QString> names;
        for (const TCommandDef &command : MainCommands())
            if (command.Visible && !command.Visible(s))
                names.insert(QLatin1String(command.Name));
        return names;
    };
    // A command without a Checked rule is never ticked. Visibility plays no part, so a hidden
    // command can be reported here.
    const auto ticked = [](const TCommandState &s) {
        QSet<QString> names;
        for (const TCommandDef &command : MainCommands())
            if (command.Checked && command.Checked(s))
                names.insert(QLatin1String(command.Name));
        return names;
    };
    struct TCase
    {
        const char *Name;
        TCommandState State;
        QSet<QString> Hidden, Ticked;
    };
    // Hidden in each case but the last, which spells out its own set: there actRequestTime comes
    // into view because M is 1 and both FmPresent and FmHasTime are set.
    const QSet<QString> alwaysHidden = Names({"actShowHintMarkers", "actSwapChannel", "actRequestTime"});
    TCommandState backup = State(true, false, false, false);
    // With a project open, this flag is what brings actOpenBackup into view; the plain open states
    // below still expect it hidden.
    backup.AutoBackup = true;
    TCommandState decimal = State(true, true, false, false);
    decimal.DecimalAddresses = true;
    // The other cases leave this field at its default and expect actToggleFilter ticked, so only
    // this case shows the tick going away.
    decimal.HideDisabledChannels = false;
    TCommandState markers = State(false, false, false, true);
    // The stored setting ticks actShowHintMarkers although the command stays hidden, even in
    // advanced mode.
    markers.ShowHintMarkers = true;
    TCommandState timed = State(true, true, false, false);
    timed.M = 1;
    timed.FmPresent = timed.FmHasTime = true;
    const TCase cases[] = {
        {"no project", State(false, false, false, false), alwaysHidden + Names({"actOpenBackup"}),
         Names({"actToggleFilter", "actHexadecimalAddresses"})},
        {"open with backups", backup, alwaysHidden, Names({"actToggleFilter", "actHexadecimalAddresses"})},
        {"online, decimal, showing disabled channels", decimal, alwaysHidden + Names({"actOpenBackup"}),
         Names({"actDecimalAddresses"})},
        {"connecting", State(true, false, true, false), alwaysHidden + Names({"actOpenBackup"}),
         Names({"actToggleFilter", "actHexadecimalAddresses"})},
        {"advanced with stored hint markers", markers, alwaysHidden + Names({"actOpenBackup"}),
         Names({"actToggleFilter", "actHexadecimalAddresses", "actAdvancedMode", "actShowHintMarkers"})},
        {"a module with a clock", timed, Names({"actShowHintMarkers", "actSwapChannel", "actOpenBackup"}),
         Names({"actToggleFilter", "actHexadecimalAddresses"})},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(hidden(c.State), c.Hidden);
        EXPECT_EQ(ticked(c.State), c.Ticked);
    }
}

TEST(MainCommands, SelectionRules)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TCommandState &)> Set;
        QSet<QString> Extra; // beyond an online project with two modules
    };
    // Taken from the rules themselves and not from a written list, so the cases below state only
    // what a selection adds. The list for this same online state is checked in
    // EnabledStateOfEveryCommandPerProjectAndBusState.
    const QSet<QString> base = EnabledCommands(State(true, true, false, false));
    // The first two cases differ in two flags. With FactoryResettable set and no write protection,
    // the quick read and write commands and actFactoryDefaults are enabled; with FmWriteProtected
    // set instead, those four names drop out while both protection commands stay. The third case
    // keeps the protection and adds FmDetected and CanOperateModule, which bring in the commands
    // for operating, restarting and changing the serial.
    const TCase cases[] = {
        {"one module", [](TCommandState &s) { s.M = 1; s.FmPresent = true; s.FactoryResettable = true; },
         Names({"actRemoveModule", "actRename", "actFactoryDefaults", "actEditRemark", "actAssignLayers",
                "actEnableWriteProtection", "actDisableWriteProtection", "actQuickRead", "actQuickWrite",
                "actQuickWriteChanges", "actScanModule", "actTerminator"})},
        {"one write-protected module at FF", [](TCommandState &s) { s.M = 1; s.FmPresent = true; s.FmWriteProtected = true; },
         Names({"actRemoveModule", "actRename", "actEditRemark", "actAssignLayers", "actEnableWriteProtection",
                "actDisableWriteProtection", "actScanModule", "actTerminator"})},
        {"one detected module that can be operated",
         [](TCommandState &s) { s.M = 1; s.FmPresent = s.FmDetected = s.CanOperateModule = s.FmWriteProtected = true; },
         Names({"actRemoveModule", "actRename", "actEditRemark", "actAssignLayers", "actEnableWriteProtection",
                "actDisableWriteProtection", "actScanModule", "actTerminator", "actOperateModule", "actOperate",
                "actChangeSerial", "actRequestTime", "actRestartModule"})},
        {"one channel whose name is fixed", [](TCommandState &s) { s.C = 1; s.FcPresent = true; }, {}},
        {"one channel with actions and a name",
         [](TCommandState &s) { s.C = 1; s.FcPresent = s.FcCanEditName = s.FcHasActions = s.ChannelActionsMenu = true; },
         Names({"actRename", "actCopyChannelActions", "actAddAction"})},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCommandState s = State(true, true, false, false);
        // Set for the channel cases too. They do not expect actTerminator, which shows that the
        // flag has no effect without a selected module.
        s.FmSupportsTerminator = true;
        // Runs last, so a case can override anything set above.
        c.Set(s);
        EXPECT_EQ(EnabledCommands(s), base + c.Extra);
    }
}

class MainFormTest : public ProjectTest
{
protected:
    // The temporary settings start in the constructor, before a test body can build a form that
    // reads or writes ApplicationSettings.
    MainFormTest() { store.Start(); }
    // A small project saved as house.tnp.
    void SaveHouse()
    {
        TProject saved;
        saved.SetFileName(Path(QStringLiteral("house.tnp")));
        saved.SetName(QStringLiteral("Maison"));
        AddModule(saved, XRL4, "10", 1);
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on without the file.
        ASSERT_TRUE(saved.SaveToFile());
    }
    TTemporarySettings store;
};

// The rule accepts exactly one module, or channels that share one module, and then asks the
// predicate about that module. So {a0, a1} passes and {a0, b0} does not, though both are two
// channels; the two channels of bad share a module and fail on its address FF.
TEST_F(MainFormTest, ConfigureRuleFollowsTheSelection)
{
    TProject project;
    TModule *a = AddModule(project, XBT8, "21", 1);
    TModule *b = AddModule(project, XBT8, "22", 2);
    TModule *bad = AddModule(project, XBT8, "FF", 3);
    ASSERT_GE(a->Channels().GetCount(), 2);
    ASSERT_GE(b->Channels().GetCount(), 1);
    // Stands in for the window's own test, so the rule can be checked without a form. Addresses 0
    // and 0xFF are refused.
    const auto configurable = [](const TModule *m) { return m->GetMainAddress() != 0 && m->GetMainAddress() != 0xFF; };
    TChannel *a0 = a->Channels().GetItem(0), *a1 = a->Channels().GetItem(1), *b0 = b->Channels().GetItem(0);
    EXPECT_TRUE(CanConfigureSelection({a}, {}, configurable));
    EXPECT_FALSE(CanConfigureSelection({bad}, {}, configurable));
    EXPECT_FALSE(CanConfigureSelection({a, b}, {}, configurable));
    EXPECT_TRUE(CanConfigureSelection({}, {b0}, configurable));
    EXPECT_TRUE(CanConfigureSelection({}, {a0, a1}, configurable));
    EXPECT_FALSE(CanConfigureSelection({}, {a0, b0}, configurable));
    EXPECT_FALSE(CanConfigureSelection({}, {bad->Channels().GetItem(0), bad->Channels().GetItem(1)}, configurable));
}

TEST_F(MainFormTest, StartsWithoutProjectAndOnlyTheAlwaysCommands)
{
    TMainForm form;
    form.UpdateActions();
    EXPECT_EQ(form.StatusPanel(0)->text(), QStringLiteral("Mode déconnecté"));
    EXPECT_TRUE(form.StatusPanel(1)->text().isEmpty());
    EXPECT_FALSE(form.Action(QStringLiteral("actConnect"))->isEnabled());
    EXPECT_TRUE(form.Action(QStringLiteral("actNewProject"))->isEnabled());
    EXPECT_EQ(form.Ribbon()->tabText(form.Ribbon()->currentIndex()), QStringLiteral("Acceuil"));
    EXPECT_FALSE(form.Ribbon()->isTabVisible(3)) << "Debug page without the developer switch";
    EXPECT_FALSE(form.Workspace()->isTabVisible(1));
    EXPECT_FALSE(form.Workspace()->isTabVisible(2));
    EXPECT_EQ(form.ProjectTabs()->tabText(0), QStringLiteral("Navigateur"));
    EXPECT_EQ(form.ProjectTabs()->tabText(1), QStringLiteral("Détecteur"));
    EXPECT_FALSE(form.Menu(QStringLiteral("miAdvanced"))->menuAction()->isVisible());
    EXPECT_TRUE(form.Action(QStringLiteral("actToggleFilter"))->isChecked());
    EXPECT_FALSE(form.Detector().GetActive());
    // Compares addresses: the detector must work on the project's own bus wrapper, not on a second
    // one.
    EXPECT_EQ(form.Detector().GetBusWrapper(), &form.Project().BusWrapper());
    // Goes on only while the panel is hidden, so a version check that showed it would end the loop
    // early and fail the next line. Fifty turns of the event loop give such a result time to
    // arrive.
    for (int i = 0; i < 50 && form.UpdatePanel()->isHidden(); ++i)
        QApplication::processEvents();
    EXPECT_TRUE(form.UpdatePanel()->isHidden()) << "the check never reports a newer version";
    form.OnlineVersionDone(true);
    // The form is never shown in this test, so isVisible would be false in either case; isHidden
    // tells whether the panel itself was hidden.
    EXPECT_FALSE(form.UpdatePanel()->isHidden());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("%1 %2").arg(VersionInfo->GetProductName(), VersionInfo->GetShortVersion()));
}

TEST_F(MainFormTest, CaptionAndCommandLineProject)
{
    ASSERT_NO_FATAL_FAILURE(SaveHouse());
    // The copy has the same readable content, so only the ending can be the reason it is refused.
    QFile::copy(Path(QStringLiteral("house.tnp")), Path(QStringLiteral("upper.TNP")));

    TMainForm form;
    // Taken before anything is opened, so the later captions are checked as this text plus a
    // suffix.
    const QString prefix = form.windowTitle();
    form.OpenCommandLineProject({Path(QStringLiteral("upper.TNP"))});
    EXPECT_FALSE(form.Project().GetOpened()) << ".TNP is not a project name";
    // The first argument alone would open, as the next call shows; a second argument makes the
    // window ignore both.
    form.OpenCommandLineProject({Path(QStringLiteral("house.tnp")), QStringLiteral("x")});
    EXPECT_FALSE(form.Project().GetOpened());
    form.OpenCommandLineProject({Path(QStringLiteral("house.tnp"))});
    ASSERT_TRUE(form.Project().GetOpened());
    EXPECT_EQ(form.windowTitle(), prefix + QStringLiteral(" - ") + Path(QStringLiteral("house.tnp")));
    EXPECT_TRUE(form.Workspace()->isTabVisible(1));
    form.Project().SetName(QStringLiteral("Autre"));
    form.UpdateCaption();
    EXPECT_TRUE(form.windowTitle().endsWith(QLatin1Char('*')));

    // Changed while the project is open, and seen in the caption once Close has updated it, with
    // no call to UpdateCaption here.
    ApplicationSettings->SetAdvancedMode(true);
    form.Project().Close();
    EXPECT_EQ(form.windowTitle(), prefix + QStringLiteral(" - Mode avancé"));
    EXPECT_FALSE(form.Workspace()->isTabVisible(1));
    // The setting does not belong to the form and would outlive it, so it is put back by hand.
    ApplicationSettings->SetAdvancedMode(false);
}

TEST_F(MainFormTest, UnreadableCommandLineProjectIsReportedAndTheWindowGoesOn)
{
    // The text breaks off inside a tag, so reading must fail however lenient the loader is about
    // missing elements.
    WriteFile(Path(QStringLiteral("broken.tnp")), "<Project><Modules><Module");
    TMainForm form;
    // Queued first, because the error message waits for its answer inside OpenCommandLineProject.
    ui.Acknowledge();
    form.OpenCommandLineProject({Path(QStringLiteral("broken.tnp"))});
    EXPECT_FALSE(form.Project().GetOpened());
    EXPECT_EQ(ui.Questions().size(), 1u);
    EXPECT_FALSE(form.windowTitle().contains(QStringLiteral("broken")));
}

TEST_F(MainFormTest, OneAddressWarningPerScanAndNoneWhileCreatingANewProject)
{
    TMainForm form;
    // The modules go straight into the form's project, with no file opened. Two of them have the
    // address FF, yet the scan may ask only once.
    AddModule(form.Project(), XRL4, "10", 1);
    AddModule(form.Project(), XRL4, "FF", 2);
    AddModule(form.Project(), XRL4, "FF", 3);
    ui.Acknowledge(QStringLiteral("adresses non valables"));
    form.ScanFinished();
    EXPECT_EQ(ui.Questions().size(), 1u);
    // Questions keeps counting over the whole test, so a count still at 1 after the second scan
    // means that nothing was asked.
    form.CreatingNewProject = true;
    form.ScanFinished();
    EXPECT_EQ(ui.Questions().size(), 1u);
}

TEST_F(MainFormTest, HintMarkerKeyIsHeldButInert)
{
    TMainForm form;
    int runs = 0;
    // Records any run of the command, so the check below does not depend on what the command would
    // do.
    QObject::connect(form.Action(QStringLiteral("actShowHintMarkers")), &QAction::triggered, [&runs] { ++runs; });
    form.UpdateActions();
    QShortcut *key = nullptr;
    for (QShortcut *shortcut : form.findChildren<QShortcut *>())
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_F12))
            key = shortcut;
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->context(), Qt::ApplicationShortcut);
    // Emitted directly, so the test needs neither an active window nor keyboard focus. The
    // shortcut exists and takes the key, but its activation must not reach the action.
    emit key->activated();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(form.Action(QStringLiteral("actShowHintMarkers"))->isEnabled());
}

TEST_F(MainFormTest, IntroShownOnceAndUpdatesCoalesced)
{
    int intros = 0;
    {
        TMainForm form;
        // Replaced before any event is processed, since the intro comes with the first update and
        // would otherwise open its real window.
        form.ShowIntro = [&intros] { ++intros; };
        form.RequestUpdateActions();
        form.RequestUpdateActions();
        // The first pass runs the requested update; the second would run one that was still
        // waiting, and so bring a second intro to light.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    EXPECT_EQ(intros, 1);
    EXPECT_TRUE(ApplicationSettings->GetHasShownIntroScreen());
    // A new window with a count still at 1 shows that the stored setting holds the intro back, not
    // a flag inside the first form.
    TMainForm again;
    again.ShowIntro = [&intros] { ++intros; };
    again.UpdateActions();
    EXPECT_EQ(intros, 1);
}

// Renders the window with an open project; the picture is written where
// TARNWELL_SCREENSHOT points (for a look at the layout), else only drawn.
TEST_F(MainFormTest, RendersWithAnOpenProject)
{
    ASSERT_NO_FATAL_FAILURE(SaveHouse());
    TMainForm form;
    form.OpenCommandLineProject({Path(QStringLiteral("house.tnp"))});
    form.show();
    QApplication::processEvents();
    form.UpdateActions();
    const QPixmap picture = form.grab();
    // The picture counts device pixels and the form logical ones, so the two agree at a device
    // pixel ratio of 1.
    EXPECT_EQ(picture.size(), form.size());
    const QString target = qEnvironmentVariable("TARNWELL_SCREENSHOT");
    if (!target.isEmpty()) {
        EXPECT_TRUE(picture.save(target));
    }
}

TEST_F(MainFormTest, MenuEntriesThatAreNotCommandsFollowTheSelection)
{
    TMainForm form;
    form.UpdateActions();
    QMenu *testMode = form.Menu(QStringLiteral("miTestMode"));
    // Asks the menu's action, whose visibility does not depend on the window being on screen.
    EXPECT_FALSE(testMode->menuAction()->isVisible()) << "no module selected";
    EXPECT_FALSE(form.findChild<QWidget *>(QStringLiteral("btnMacro"))->isEnabled()) << "no project";

    ASSERT_NO_FATAL_FAILURE(SaveHouse());
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
    TModule *relay = AddModule(form.Project(), XBT8, "21", 5);
    ASSERT_GE(relay->Channels().GetCount(), 2);
    // Written straight into the selection, so the UpdateActions that follows is needed before the
    // menu entries and the button reflect it.
    form.Selection().Modules = {relay};
    form.UpdateActions();
    EXPECT_TRUE(form.findChild<QWidget *>(QStringLiteral("btnMacro"))->isEnabled());
    EXPECT_FALSE(testMode->menuAction()->isVisible()) << "a push-button module has no test mode";
    // Without this the module would stay selected beside its channels and the next check would
    // test a mixed selection.
    form.Selection().Clear();
    form.Selection().Channels = {relay->Channels().GetItem(0), relay->Channels().GetItem(1)};
    form.UpdateActions();
    EXPECT_FALSE(form.findChild<QWidget *>(QStringLiteral("btnMacro"))->isEnabled()) << "two channels";
}

namespace {

// A main window whose new-project wizard creates WizardFile at once, as the
// real wizard does on its file page.
class TWizardStubForm : public TMainForm
{
public:
    // Must be set before actNewProject is triggered, as the wizard reads it at once.
    QString WizardFile;
    void ShowNewProjectWizard() override
    {
        Project().SetFileName(WizardFile);
        Project().SetName(QStringLiteral("Maison"));
        // A failure here returns only from this method; the ASSERT_NO_FATAL_FAILURE around
        // way.Open in the test below is what stops the test.
        ASSERT_TRUE(Project().CreateNew());
    }
};

// Reads the file into a fresh project, so the name comes from disk and not from the form's memory.
// An unreadable file gives a text that matches no expected name, and the comparison fails with a
// clear message.
QString SavedProjectName(const QString &path)
{
    TProject copy;
    copy.SetFileName(path);
    return copy.LoadFromFile() ? copy.GetName() : QStringLiteral("(unreadable)");
}

} // namespace

// However a project becomes open, the window's Save and Close reach the
// project commands at once: the forwarded trigger must not meet a command
// still disabled from before the open.
TEST_F(MainFormTest, EveryWayOfOpeningLeavesSaveAndCloseWorking)
{
    ASSERT_NO_FATAL_FAILURE(SaveHouse());
    const QString house = Path(QStringLiteral("house.tnp"));
    struct TWay
    {
        const char *Name;
        std::function<void(TWizardStubForm &)> Open;
        QString SavedAs; // where Save writes; a project without a file asks for one
        bool AsksForFile;
    };
    // The functions take house by reference and use the fixture's ui, so they may run only inside
    // this test. Each one gets a new form with no project open and must leave one open.
    const TWay ways[] = {
        {"command line", [&](TWizardStubForm &form) { form.OpenCommandLineProject({house}); }, house, false},
        {"recent menu",
         [&](TWizardStubForm &form) {
             // Puts the file in the history first, so that the menu has an entry to trigger.
             form.History()->Add(house, true);
             ASSERT_FALSE(form.Menu(QStringLiteral("miReopen"))->actions().isEmpty());
             form.Menu(QStringLiteral("miReopen"))->actions().front()->trigger();
         },
         house, false},
        {"recent list of the welcome page",
         [&](TWizardStubForm &form) {
             form.History()->Add(house, true);
             auto *welcome = qobject_cast<TWelcomePage *>(form.WelcomePage());
             ASSERT_NE(welcome, nullptr);
             // The button opens the selected row, so the row is set before the click.
             welcome->lstRecent->setCurrentRow(0);
             QTest::mouseClick(welcome->btnOpen, Qt::LeftButton);
         },
         house, false},
        {"open dialog",
         [&](TWizardStubForm &form) {
             ui.AnswerFile(house);
             form.Action(QStringLiteral("actOpenProject"))->trigger();
         },
         house, false},
        {"new-project wizard",
         [&](TWizardStubForm &form) {
             form.WizardFile = Path(QStringLiteral("new.tnp"));
             form.Action(QStringLiteral("actNewProject"))->trigger();
         },
         Path(QStringLiteral("new.tnp")), false},
        {"backup",
         [&](TWizardStubForm &form) {
             // This answer picks the backup to read. The project opened from it has no file of its
             // own, so Save asks a second time and gets from-backup.tnp, which leaves house.tnp
             // untouched.
             ui.AnswerFile(house);
             form.Action(QStringLiteral("actOpenBackup"))->trigger();
         },
         Path(QStringLiteral("from-backup.tnp")), true},
    };
    for (const TWay &way : ways) {
        SCOPED_TRACE(way.Name);
        TWizardStubForm form;
        // An update with no project open leaves Save and Close disabled, which is the state that
        // each way of opening has to undo.
        QApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(way.Open(form));
        ASSERT_TRUE(form.Project().GetOpened());
        // The window's own idle pass, as after any event.
        QApplication::processEvents();

        // Renaming marks the project as modified, so the save has something to write and the
        // asterisk in the caption has something to lose.
        form.Project().SetName(QStringLiteral("Villa"));
        form.UpdateCaption();
        if (way.AsksForFile)
            ui.AnswerFile(way.SavedAs);
        form.Action(QStringLiteral("actSaveProject"))->trigger();
        EXPECT_FALSE(form.Project().IsModified());
        EXPECT_EQ(SavedProjectName(way.SavedAs), QStringLiteral("Villa"));
        form.UpdateCaption();
        EXPECT_FALSE(form.windowTitle().endsWith(QLatin1Char('*')));

        // The project was just saved, so closing asks nothing and no answer is queued.
        form.Action(QStringLiteral("actCloseProject"))->trigger();
        EXPECT_FALSE(form.Project().GetOpened());
        // Looks at the project commands themselves, not the window's actions, and without an event
        // turn in between: closing must disable them at once.
        EXPECT_FALSE(form.Commands()->actSaveProject->isEnabled());
        EXPECT_FALSE(form.Commands()->actCloseProject->isEnabled());

        // Back to the saved state for the next way.
        TProject restore;
        // Most ways save "Villa" into house.tnp. Left like that, the next way would open a project
        // already called "Villa", and renaming it would prove nothing.
        restore.SetFileName(house);
        ASSERT_TRUE(restore.LoadFromFile());
        restore.SetName(QStringLiteral("Maison"));
        ASSERT_TRUE(restore.SaveToFile());
        QFile::remove(Path(QStringLiteral("new.tnp")));
    }
}

// Opening from the recent list asks before dropping unsaved changes, as
// every other open does.
TEST_F(MainFormTest, RecentMenuAsksBeforeClosingAModifiedProject)
{
    ASSERT_NO_FATAL_FAILURE(SaveHouse());
    const QString house = Path(QStringLiteral("house.tnp"));
    TMainForm form;
    form.OpenCommandLineProject({house});
    ASSERT_TRUE(form.Project().GetOpened());
    form.Project().SetName(QStringLiteral("Villa"));
    // Cancel must stop the opening as a whole, not just the saving.
    ui.Answer(mrCancel, QStringLiteral("Voulez-vous enregistrer les modifications"));
    // The test adds no history entry itself; it relies on the opening above having put house.tnp
    // in this menu.
    form.Menu(QStringLiteral("miReopen"))->actions().front()->trigger();
    EXPECT_TRUE(form.Project().GetOpened());
    // The menu entry names the same file, which still holds "Maison". The name therefore tells
    // whether the project was kept or loaded again, which GetOpened alone could not.
    EXPECT_EQ(form.Project().GetName(), QStringLiteral("Villa")) << "the changes are still there";
}

// Every shortcut of the command lists reaches its command from the main
// window, whichever widget holds the command (a pop-up menu, nothing at
// all), and only while the command's rule enables it. The handlers are
// replaced by a recorder: several would open modal windows.
TEST_F(MainFormTest, EveryShortcutRunsItsCommandWhileEnabled)
{
    struct TKey
    {
        const char *Keys;
        const char *Command;
        // Has to agree with AlwaysEnabled: a command in that set is expected to run in the round
        // without a project, and the others must stay silent.
        bool WithoutProject; // enabled with no project, offline, not advanced
    };
    const TKey keys[] = {
        {"Ctrl+S", "actSaveProject", false},         {"F5", "actScan", false},
        {"Alt+P", "actPowerUsage", false},           {"Shift+Ctrl+F10", "actAdvancedMode", true},
        {"Ctrl+F", "actSearchModule", false},        {"F3", "actChangeAddress", false},
        {"F6", "actConfigureModule", false},         {"Alt+D", "actDecimalAddresses", true},
        {"Alt+H", "actHexadecimalAddresses", true},  {"F4", "actEditRemark", false},
        {"Alt+F4", "actExit", true},                 {"Ctrl+P", "actPrint", false},
        {"Ctrl+I", "actImportMemory", false},        {"F11", "actHeatingMgmt", false},
        {"Ctrl+E", "actExportMemory", false},        {"Ctrl+R", "actQuickRead", false},
        {"Ctrl+W", "actQuickWrite", false},          {"Ctrl+Alt+W", "actQuickWriteChanges", false},
        {"F12", "actProjectInfo", false},            {"Alt+F", "actToggleFilter", true},
        {"Ctrl+M", "actMemoryDebugger", false},      {"Ctrl+Alt+D", "actDebugWindow", true},
    };
    // Every command with a shortcut of its own is in the table (Ctrl+F12 is
    // held apart, see HintMarkerKeyIsHeldButInert).
    for (const TCommandDef &command : MainCommands()) {
        // A command without a shortcut has an empty text here, not a null pointer, so the first
        // character decides.
        if (!*command.Shortcut || QLatin1String(command.Name) == QLatin1String("actShowHintMarkers"))
            continue;
        const bool listed = std::any_of(std::begin(keys), std::end(keys), [&command](const TKey &key) {
            return QLatin1String(key.Command) == QLatin1String(command.Name);
        });
        EXPECT_TRUE(listed) << command.Name;
    }

    ASSERT_NO_FATAL_FAILURE(SaveHouse());
    // Declared outside the loop, so it is still there when each form is destroyed together with
    // the simulated bus made from it.
    sim::Installation installation;
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "open, online, advanced, one module selected" : "no project");
        TMainForm form;
        // Every module counts as having a configuration form, so F6 does not depend on which forms
        // the program has registered.
        form.HasConfigForm = [](const TModule *) { return true; };
        // Windows the upper layers register in the program.
        for (const QString &name : TDialogCommands::WindowCommands())
            if (!form.Windows().Contains(name))
                form.Windows().Register(name, [](const TWindowContext &) { return TWindowOutcome{}; });
        QStringList ran;
        for (const TCommandDef &command : MainCommands()) {
            QAction *action = form.Action(QLatin1String(command.Name));
            // Null for receiver and method removes all handlers of the signal. It has to come
            // before the connect below, or it would remove the recorder as well.
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered, [&ran, &command] { ran << QLatin1String(command.Name); });
        }
        if (full) {
            form.OpenCommandLineProject({Path(QStringLiteral("house.tnp"))});
            ASSERT_TRUE(form.Project().GetOpened());
            // The simulated bus puts the project online, which F5, F3 and F11 need; the assertion
            // stops the round before they all fail for that one reason.
            form.Project().BusWrapper().SetBus(std::make_unique<TSimBus>(installation));
            ASSERT_TRUE(form.Project().GetOnline());
            // Ctrl+I, Ctrl+E and Ctrl+M belong to commands that only advanced mode enables.
            ApplicationSettings->SetAdvancedMode(true);
            // One selected module is what F4, F6 and the quick read and write keys wait for.
            form.Selection().Modules = {form.Project().Modules().GetItem(0)};
        }
        form.show();
        QApplication::setActiveWindow(&form);
        // Window shortcuts work only in the active window, so going on without it would fail on
        // each key that should run something.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        for (const TKey &key : keys) {
            SCOPED_TRACE(key.Keys);
            // Refreshes the enabled states before each key, so a key is judged by the current
            // state and not by what an earlier event left.
            form.UpdateActions();
            ran.clear();
            QTest::keySequence(&form, QKeySequence(QLatin1String(key.Keys), QKeySequence::PortableText));
            QApplication::processEvents();
            // The list must equal exactly one name, so a key that runs its command twice, or a
            // second command with it, fails too. A disabled command must leave the list empty.
            if (full || key.WithoutProject)
                EXPECT_EQ(ran, QStringList{QLatin1String(key.Command)});
            else
                EXPECT_TRUE(ran.isEmpty()) << ran.join(u',').toStdString();
        }
        ApplicationSettings->SetAdvancedMode(false);
    }
}

} // namespace
} // namespace main_form_test
