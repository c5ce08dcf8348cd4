// The configuration-editor chooser: which editor a type and build open, when
// the configure command applies, and what comes back from the editor.

#include "ProjectTesting.h"
#include "app/dialogs/ConfigForms.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModuleCommands.h"
#include "bus/BusWrapper.h"
#include "core/Channel.h"
#include "app/services/UiServices.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "support/BrindoSim.h"
#include "support/FakeController.h"
#include "support/ScriptedUiServices.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace config_forms_test {
namespace {

namespace {

// Gives null when the factory has no class for the type id. The build is set only on a real
// module, so callers have to check the result before they use it.
std::unique_ptr<TModule> ModuleOf(int typeId, int build)
{
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(typeId);
    if (module)
        module->SetBuild(build);
    return module;
}

// Every editor class of the table, each a stand-in dialog that records its
// creation and closes itself with a scripted result.
struct ConfigFormsTest : ::testing::Test
{
    // A registry of the test's own, separate from the program-wide ConfigFormRegistry() that the
    // main window tests use, so nothing registered here outlives the test.
    TConfigFormRegistry registry;
    std::vector<std::string> created;
    TModule *createdFor = nullptr;
    QWidget *createdOwner = nullptr;
    int closeWith = QDialog::Accepted;

    // With all names present, a false from HasConfigForm points to the choice by type and build
    // and not to an editor that was left unregistered. An editor class added to the table has to
    // be added here too.
    void RegisterAll()
    {
        for (const char *name : {"TConfigFormXBT", "TConfigFormXDI6", "TConfigFormXIF8", "TConfigFormXBT4D",
                                 "TConfigFormXTM1", "TConfigFormXTM1C", "TConfigFormXRL_V2", "TConfigFormXDV4",
                                 "TConfigFormXLC1", "TConfigFormXDV1D", "TConfigFormXBT_V2", "TConfigFormXRX4",
                                 "TConfigFormXSHB", "TConfigFormXGL", "TConfigFormOLED", "TConfigFormOLED_V2",
                                 "TConfigFormXDI_V2", "TConfigFormPIR", "TConfigFormXGL4M", "TConfigFormXRX8",
                                 "TConfigFormXWS1", "TConfigFormXAI4", "TConfigFormXSI1", "TConfigFormXEG",
                                 "TConfigFormXEG4D", "TConfigFormXEG2M", "TConfigFormXGW2", "TConfigFormXRL1D",
                                 "TConfigFormXKY8", "TConfigFormXDI"})
            Register(name);
    }
    void Register(const std::string &name)
    {
        // The name is captured by value because the factory is kept after Register returns. It
        // also holds this, which works because the registry is a member and goes away with the
        // fixture.
        registry.Register(name, [this, name](QWidget *owner, TModule *module) {
            created.push_back(name);
            createdFor = module;
            createdOwner = owner;
            auto dialog = std::make_unique<QDialog>(owner);
            QDialog *d = dialog.get();
            const int result = closeWith;
            // A zero timer fires only when an event loop runs, so the dialog closes once it is
            // being shown. With d as context the call is dropped if the dialog is destroyed first.
            QTimer::singleShot(0, d, [d, result] { d->done(result); });
            return dialog;
        });
    }
};

// Walks both sides of the build limits: type 32 gets TConfigFormOLED at 0x1350 and
// TConfigFormOLED_V2 at 0x1351, while type 62 has no editor at 0x1907 and one at 0x1908. The table
// is asked first, then the same answer is expected from a real module through HasConfigForm and
// CreateConfigForm.
TEST_F(ConfigFormsTest, BuildThresholdsPickTheEditor)
{
    RegisterAll();
    struct Case { int type; int build; const char *editor; };
    // A null editor means the type is not configurable at that build.
    const Case cases[] = {
        {32, 0x1350, "TConfigFormOLED"},    {32, 0x1351, "TConfigFormOLED_V2"},
        {36, 0x1350, "TConfigFormOLED"},    {36, 0x1351, "TConfigFormOLED_V2"},
        {62, 0x1907, nullptr},              {62, 0x1908, "TConfigFormXGW2"},
        {56, 0x1907, nullptr},              {63, 0x1908, "TConfigFormXGW2"},
        {1, 0x2000, nullptr},               {0, 0, "TConfigFormXBT"},
        {23, 0, "TConfigFormXBT_V2"},       {60, 0, "TConfigFormOLED_V2"},
        {40, 0, "TConfigFormXRL_V2"},       {66, 0, "TConfigFormXDI"},
        {4, 0, "TConfigFormXDI6"},          {24, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " build " << std::hex << c.build);
        const char *chosen = ConfigFormClassFor(c.type, c.build);
        // Null is turned into an empty text on both sides, since a std::string must not be built
        // from a null pointer.
        EXPECT_EQ(std::string(chosen ? chosen : ""), std::string(c.editor ? c.editor : ""));
        std::unique_ptr<TModule> module = ModuleOf(c.type, c.build);
        if (!module)
            continue; // no model class of its own: the table alone is asked
        // Drops the names of the previous case, so the comparison below sees just the editor this
        // case opens.
        created.clear();
        EXPECT_EQ(HasConfigForm(module.get(), registry), c.editor != nullptr);
        QWidget owner;
        const int result = CreateConfigForm(&owner, module.get(), registry);
        if (c.editor) {
            EXPECT_EQ(created, std::vector<std::string>{c.editor});
            EXPECT_EQ(createdFor, module.get());
            EXPECT_EQ(createdOwner, &owner);
            // closeWith keeps its default, Accepted, so an opened editor has to report a positive
            // result.
            EXPECT_TRUE(IsPositiveResult(result));
        } else {
            // Without an editor nothing may be created, and the caller gets the same result as
            // from a cancelled dialog.
            EXPECT_TRUE(created.empty());
            EXPECT_EQ(result, mrCancel);
        }
    }
}

// Pins the whole set of configurable types at build 0x1000. That build lies below 0x1351 and
// 0x1908, so types 32 and 36 count through their older editor, while 56, 62 and 63 are left out of
// the set.
TEST_F(ConfigFormsTest, ConfigurableSetAtABuildWhereEveryConditionHolds)
{
    RegisterAll();
    const std::set<int> expected = {0,  4,  9,  10, 11, 13, 15, 16, 17, 18, 20, 21, 22, 23, 25, 26, 27,
                                    28, 29, 30, 31, 32, 33, 36, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
                                    49, 50, 51, 52, 53, 54, 55, 57, 58, 59, 60, 61, 64, 65, 66, 67};
    // Going over all type ids, not just the expected ones, also catches a type that becomes
    // configurable by mistake.
    for (int type = 0; type < ModuleTypeCount; ++type) {
        SCOPED_TRACE(type);
        // The chooser and the command state agree for every type.
        EXPECT_EQ(ConfigFormClassFor(type, 0x1000) != nullptr, expected.count(type) == 1);
        // Types without a model class of their own have no module to ask.
        if (std::unique_ptr<TModule> module = ModuleOf(type, 0x1000)) {
            EXPECT_EQ(HasConfigForm(module.get(), registry), expected.count(type) == 1);
        }
    }
    // No module at all is a valid question with the answer no, so callers need no null check of
    // their own.
    EXPECT_FALSE(HasConfigForm(nullptr, registry));
    // Ids without an editor must give null even at a build above the limits tested earlier.
    EXPECT_EQ(ConfigFormClassFor(72, 0x2000), nullptr);
    EXPECT_EQ(ConfigFormClassFor(255, 0x2000), nullptr);
}

// Two conditions have to hold: the type and build name an editor class, and exactly that class is
// registered. The panel at build 0x1351 asks for TConfigFormOLED_V2, so the test adds and removes
// names around that one.
TEST_F(ConfigFormsTest, OnlyRegisteredEditorsApply)
{
    std::unique_ptr<TModule> panel = ModuleOf(32, 0x1351);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(HasConfigForm(panel.get(), registry));
    // Opening without a registered editor is answered with mrCancel, so a caller that skips
    // HasConfigForm sees a cancelled dialog.
    EXPECT_EQ(CreateConfigForm(nullptr, panel.get(), registry), mrCancel);
    // The older editor alone does not serve the newer build.
    Register("TConfigFormOLED");
    EXPECT_FALSE(HasConfigForm(panel.get(), registry));
    EXPECT_EQ(CreateConfigForm(nullptr, panel.get(), registry), mrCancel);
    // Shows that the registered older editor was not opened as a fallback.
    EXPECT_TRUE(created.empty());
    Register("TConfigFormOLED_V2");
    EXPECT_TRUE(HasConfigForm(panel.get(), registry));
    // Removal works at once: the registry is asked anew on each call and the earlier yes is not
    // remembered.
    registry.Unregister("TConfigFormOLED_V2");
    EXPECT_FALSE(HasConfigForm(panel.get(), registry));
}

// The two QDialog codes come back as mrOk and mrCancel, whereas mrYes and mrNo pass through
// unchanged, so callers compare with mr values alone.
TEST_F(ConfigFormsTest, EditorResultComesBack)
{
    RegisterAll();
    std::unique_ptr<TModule> module = ModuleOf(0, 0);
    ASSERT_TRUE(module);
    struct Case { int closeWith; int expected; };
    const Case cases[] = {{QDialog::Accepted, mrOk}, {QDialog::Rejected, mrCancel}, {mrYes, mrYes}, {mrNo, mrNo}};
    for (const Case &c : cases) {
        closeWith = c.closeWith;
        EXPECT_EQ(CreateConfigForm(nullptr, module.get(), registry), c.expected) << c.closeWith;
    }
}

// F6 in the main window: the program's registry decides whether the command
// applies; the editor is owned by the window and a positive result refreshes
// the views.
class MainFormCommandsTest : public ProjectTest
{
protected:
    // Runs before the test body, so the temporary settings are in place when a test builds its
    // TMainForm.
    MainFormCommandsTest() { store.Start(); }
    // The program's registry outlives the test, and the factory registered below refers to locals
    // of its test body. Removing it here also covers a test that stopped at a failed ASSERT; the
    // name may be absent, as in the quick connect tests.
    ~MainFormCommandsTest() override { ConfigFormRegistry().Unregister("TConfigFormXBT"); }
    TTemporarySettings store;

    // Saves a project with one module and opens it through the window, so the form works on a
    // project with a file. A failed ASSERT leaves only this function, which is why callers wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    void OpenHouse(TMainForm &form)
    {
        TProject saved;
        saved.SetFileName(Path(QStringLiteral("house.tnp")));
        AddModule(saved, XRL4, "10", 1);
        ASSERT_TRUE(saved.SaveToFile());
        ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
    }
};

// Without remembered connection data or a USB interface, quick connect runs
// the connection wizard's command and hands nothing to the bus.
TEST_F(MainFormCommandsTest, QuickConnectWithNothingRememberedRunsConnect)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    // The enabled state of the actions is worked out here, so it has to run before isEnabled is
    // read.
    form.UpdateActions();
    QAction *quick = form.Action(QStringLiteral("actQuickConnect"));
    QAction *connectCommand = form.Action(QStringLiteral("actConnect"));
    ASSERT_TRUE(quick && connectCommand);
    ASSERT_TRUE(quick->isEnabled());
    int wizards = 0;
    // Counts triggers of the connect action itself, which shows that quick connect goes through
    // that command.
    QObject::connect(connectCommand, &QAction::triggered, [&wizards] { ++wizards; });
    // The connection wizard would look for servers and controllers on the
    // network: a stand-in takes its place.
    int wizardRuns = 0;
    form.ModuleCommands()->ConnectionWizard = [&wizardRuns](QWidget *, TProject &) { ++wizardRuns; };
    // Whatever window the connect command opens is closed again.
    QTimer closer;
    // A modal window keeps trigger() from returning, but its own event loop still runs this timer,
    // which closes it.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(50);
    quick->trigger();
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(wizardRuns, 1);
    EXPECT_EQ(form.Project().BusWrapper().Bus(), nullptr);
}

// A project that reaches the home controller without keeping its password:
// the quick-connect command asks for it and logs in with what was typed.
TEST_F(MainFormCommandsTest, QuickConnectAsksForThePasswordTheProjectDoesNotKeep)
{
    // Declared before the form, so it is destroyed after it and the form never outlives its peer.
    nettest::FakeController controller;
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TConnection &connection = form.Project().Connection();
    connection.DomaryHost = QStringLiteral("127.0.0.1");
    connection.DomaryPort = controller.Port();
    // Host, port and user are set but no password, which is the gap the command has to ask about.
    connection.DomaryUsername = QStringLiteral("admin");
    form.UpdateActions();
    QAction *quick = form.Action(QStringLiteral("actQuickConnect"));
    ASSERT_TRUE(quick && quick->isEnabled());

    TScriptedUiServices ui;
    // The answer must be scripted before the trigger, because the question comes up while the
    // command runs.
    ui.AnswerPassword(QStringLiteral("typed-pw"));
    quick->trigger();
    // The login arrives through the event loop after the command, so the test spins for up to
    // three seconds. The ASSERT also guards the access to messages[0].
    ASSERT_TRUE(sim::SpinUntil([&] { return !controller.messages.empty(); }, 3000));
    EXPECT_EQ(controller.messages[0].type, 44u);
    // User and password are joined by a single 0xFF byte. The escape ends there because t is not a
    // hex digit.
    EXPECT_EQ(controller.messages[0].payload, QByteArray("admin\xFFtyped-pw"));
    // The typed password serves this login alone and is not written into the project.
    EXPECT_TRUE(connection.DomaryPassword.isEmpty());
    form.Project().BusWrapper().CloseBus();
}

// Follows the command through its states in order: no editor, accepted, cancelled, chosen through
// channels, and a module without an address. The counts add up over the steps, so their order
// matters.
TEST_F(MainFormCommandsTest, OpensTheSelectedModulesEditorAndRefreshesOnAPositiveResult)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TModule *buttons = AddModule(form.Project(), XBT8, "21", 5);
    TModule *unaddressed = AddModule(form.Project(), XBT8, "FF", 6);
    // The selection by channels further down takes items 0 and 1.
    ASSERT_GE(buttons->Channels().GetCount(), 2);
    int refreshes = 0;
    form.RefreshViews = [&refreshes] { ++refreshes; };
    QAction *configure = form.Action(QStringLiteral("actConfigureModule"));
    ASSERT_TRUE(configure);

    form.Selection().Modules = {buttons};
    form.UpdateActions();
    EXPECT_FALSE(configure->isEnabled()) << "no editor registered";

    std::vector<TModule *> opened;
    std::vector<QWidget *> owners;
    int closeWith = QDialog::Accepted;
    // Captures the locals by reference, so a changed closeWith applies to the next editor opened;
    // the inner timer takes a copy.
    ConfigFormRegistry().Register("TConfigFormXBT", [&](QWidget *owner, TModule *module) {
        opened.push_back(module);
        owners.push_back(owner);
        auto dialog = std::make_unique<QDialog>(owner);
        QDialog *d = dialog.get();
        QTimer::singleShot(0, d, [d, closeWith] { d->done(closeWith); });
        return dialog;
    });
    form.UpdateActions();
    ASSERT_TRUE(configure->isEnabled());
    configure->trigger();
    EXPECT_EQ(opened, std::vector<TModule *>{buttons});
    EXPECT_EQ(owners, std::vector<QWidget *>{&form});
    EXPECT_EQ(refreshes, 1);

    closeWith = QDialog::Rejected;
    configure->trigger();
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(refreshes, 1) << "a cancelled editor changes nothing";

    // Channels of one module configure that module.
    closeWith = QDialog::Accepted;
    form.Selection().Clear();
    // The channels are given in reverse order, so the module must come from their owner and not
    // from the position in the selection.
    form.Selection().Channels = {buttons->Channels().GetItem(1), buttons->Channels().GetItem(0)};
    form.UpdateActions();
    ASSERT_TRUE(configure->isEnabled());
    configure->trigger();
    EXPECT_EQ(opened.back(), buttons);
    // One refresh from the first accepted editor, none from the cancelled one and one from this,
    // which makes 2.
    EXPECT_EQ(refreshes, 2);

    // A module without a real address is not configurable.
    form.Selection().Clear();
    form.Selection().Modules = {unaddressed};
    form.UpdateActions();
    EXPECT_FALSE(configure->isEnabled());
}

} // namespace

} // namespace
} // namespace config_forms_test
