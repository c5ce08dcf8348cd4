// The main window's module and bus commands, driven without the window:
// their questions scripted, their dialogs answered as a person would, and
// the bus a simulated installation behind a pseudo-terminal.

#include "CommandTesting.h"
#include "DialogTesting.h"
#include "ProjectTesting.h"

#include "app/dialogs/AddModuleDialog.h"
#include "app/dialogs/AddressDialog.h"
#include "app/dialogs/BusTasks.h"
#include "app/dialogs/DelayWaitingForm.h"
#include "app/dialogs/FactoryDefaultDialog.h"
#include "app/shell/MainForm.h"
#include "app/dialogs/MemoryTransferDialog.h"
#include "app/shell/ModuleCommands.h"
#include "app/project/Project.h"
#include "app/project/ProjectQueries.h"
#include "app/dialogs/SoftwareUpdateForm.h"
#include "support/ScriptedUiServices.h"
#include "bus/Utils.h"
#include "core/Channel.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace module_commands_test {
namespace {

namespace {

// These two values open the frame that the receiver test below looks for: 0xB5 followed by 10 in
// the data bytes. FramesStartingWith compares only the leading bytes, so whatever follows them
// does not affect the count.
constexpr std::uint8_t LearnModeCommand = 0xB5;
constexpr std::uint8_t EraseTransmitters = 10;

// Shared setting for the command tests. The callbacks the window would normally supply are
// replaced by counters and a list, so a test can tell which view updates a command asked for and
// how often.
class ModuleCommandsTest : public ::testing::Test
{
protected:
    ModuleCommandsTest()
    {
        project.SetAutoDetect(false);
        commands.RefreshViews = [this] { ++refreshes; };
        commands.ApplyNodeFilter = [this] { ++filters; };
        commands.AddModuleNode = [this](TModule *module) { addedNodes.push_back(module); };
        // The intervals live outside the fixture, so the current pair is read before it is
        // overwritten, and the destructor puts it back. Without that, later tests in the same
        // process would keep running with {1, 1}.
        previousIntervals = GetBusTaskIntervals();
        SetBusTaskIntervals({1, 1});
    }
    ~ModuleCommandsTest() override { SetBusTaskIntervals(previousIntervals); }

    // The project takes ownership through release(), so the returned pointer is only valid while
    // the module stays in the project. Serial and caption follow from the address: 0x10 gives
    // serial 0x1010 and the caption "Salon 16", in decimal.
    TConfigModule *Add(TModuleType type, std::uint8_t address, int size = 64)
    {
        auto module = std::make_unique<TConfigModule>(type, size, address);
        module->SetSerial(0x1000 + address);
        module->SetCaption(QStringLiteral("Salon %1").arg(address));
        module->SetDetected(true);
        TConfigModule *m = module.get();
        project.Modules().Add(module.release());
        return m;
    }

    // Frames the installation received for Address that begin with Data.
    size_t FramesStartingWith(std::uint8_t address, sim::Bytes data) const
    {
        size_t count = 0;
        // The size is compared before std::equal runs, because a frame shorter than the wanted
        // prefix would otherwise be read past its end. For {0xB2, 0xFF} a longer frame beginning
        // with both bytes counts, a frame holding 0xB2 alone does not.
        for (const sim::LoggedFrame &f : bus.installation.Received())
            if (f.frame.address == address && f.frame.data.size() >= data.size() &&
                std::equal(data.begin(), data.end(), f.frame.data.begin()))
                ++count;
        return count;
    }

    TScopedDecimalAddresses hex{false};
    TPtyInstallation bus;
    TProject project;
    QWidget owner;
    TSelection selection;
    // Built from project, selection and owner, so it must stay declared after them: members are
    // built in this order and destroyed in reverse.
    TModuleCommands commands{project, selection, &owner};
    TScriptedUiServices ui;
    TBusTaskIntervals previousIntervals{};
    int refreshes = 0;
    int filters = 0;
    std::vector<TModule *> addedNodes;
};

TEST_F(ModuleCommandsTest, RemovingThreeModulesAsksOnceAndRemovesThemAll)
{
    TModule *a = Add(XRL4, 0x10);
    TModule *b = Add(XRL4, 0x11);
    // The module to keep is added between the ones to remove. A removal that went by positions and
    // ignored how the list shrinks would hit this one or miss the last.
    TModule *kept = Add(XRL4, 0x12);
    TModule *c = Add(XRL4, 0x13);
    selection.Modules = {a, b, c};
    ui.Answer(mrYes, QStringLiteral("Supprimer les 3 modules sélectionnés de ce projet?"));
    commands.actRemoveModuleExecute();
    ASSERT_EQ(project.Modules().GetCount(), 1);
    EXPECT_EQ(project.Modules().GetItem(0), kept);
    EXPECT_TRUE(selection.Modules.empty());
    ASSERT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(ui.Questions()[0].Message.Text, "Supprimer les 3 modules sélectionnés de ce projet?");
}

// With a single module the question names it, here "Salon 16" for address 0x10. After "No" both
// the project and the selection must be as they were.
TEST_F(ModuleCommandsTest, RemovingOneModuleNamesItAndNoKeepsIt)
{
    TModule *a = Add(XRL4, 0x10);
    selection.Modules = {a};
    ui.Answer(mrNo);
    commands.actRemoveModuleExecute();
    EXPECT_EQ(ui.Questions().at(0).Message.Text, "Supprimer le module 'Salon 16' de ce projet?");
    EXPECT_EQ(project.Modules().GetCount(), 1);
    EXPECT_EQ(selection.Modules.size(), 1u);
}

// The project already holds one module, so the new one must join it, and the answers are checked
// on the module found afterwards by its address.
TEST_F(ModuleCommandsTest, AddedModuleTakesTheDialogsAnswers)
{
    Add(XRL4, 0x01);
    TAnswerDialogs<TAddModuleDialog> answer(QDialog::Accepted, [](TAddModuleDialog &dialog) {
        // The category is picked first, because the loop that follows searches whatever rows the
        // type list holds at that moment.
        dialog.VTC->setCurrentItem(dialog.VTC->topLevelItem(mcRelays));
        for (int row = 0; row < dialog.VTT->topLevelItemCount(); ++row)
            if (dialog.VTT->topLevelItem(row)->data(0, Qt::UserRole).toInt() == XRL4)
                dialog.VTT->setCurrentItem(dialog.VTT->topLevelItem(row));
        // Typed in hexadecimal, since the fixture switches decimal notation off; the module is
        // looked up at 0x2A further down.
        dialog.txtAddress->setText(QStringLiteral("2a"));
        dialog.txtModuleName->setText(QStringLiteral("Cuisine"));
    });
    commands.actAddModuleExecute();
    EXPECT_EQ(answer.Shown, 1);
    ASSERT_EQ(project.Modules().GetCount(), 2);
    TModule *added = project.Modules().FindByAddress(0x2A);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetTypeId(), XRL4);
    EXPECT_EQ(added->GetCaption(), "Cuisine");
    // Comparing the whole list checks two things at once: the tree was told about the new module,
    // and it was told exactly once.
    EXPECT_EQ(addedNodes, std::vector<TModule *>{added});
}

TEST_F(ModuleCommandsTest, CancelledAddAddsNothing)
{
    TAnswerDialogs<TAddModuleDialog> answer(QDialog::Rejected);
    commands.actAddModuleExecute();
    EXPECT_EQ(answer.Shown, 1);
    EXPECT_EQ(project.Modules().GetCount(), 0);
    EXPECT_TRUE(addedNodes.empty());
}

// One undetected module is enough to stop the command for the whole selection, although the other
// one was detected. The refusal comes before the dialog opens, hence no dialog shown and no
// refresh.
TEST_F(ModuleCommandsTest, FactoryDefaultsRefusesAModuleThatNeverAnswered)
{
    TModule *fine = Add(XRL4, 0x10);
    TModule *silent = Add(XRL4, 0x11);
    silent->SetDetected(false);
    selection.Modules = {fine, silent};
    TAnswerDialogs<TFactoryDefaultDialog> answer(QDialog::Accepted);
    ui.Acknowledge(QStringLiteral("Veuillez d'abord solutionner les avertissements"));
    commands.actFactoryDefaultsExecute();
    EXPECT_EQ(answer.Shown, 0);
    EXPECT_EQ(refreshes, 0);
}

// The RF receiver: "No" to the transmitter question resets and encodes it
// but sends no erase; "Yes" sends it and waits.
class FactoryDefaultsReceiver : public ModuleCommandsTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(FactoryDefaultsReceiver, EraseOnlyWhenAsked)
{
    bus.AddModule(XRX8, 0x20, 1024);
    bus.Connect(project);
    // Created by the factory instead of Add, so the address, serial and detected flag that Add
    // would fill in are set by hand; 0x1020 follows the same rule of 0x1000 plus the address.
    std::unique_ptr<TModule> created = TModuleFactory::CreateModule(XRX8);
    TModule *receiver = created.release();
    receiver->SetMainAddress(0x20);
    receiver->SetSerial(0x1020);
    receiver->SetDetected(true);
    project.Modules().Add(receiver);
    // A marker byte. If the command left the image alone it would still be here at the end, so a
    // different value shows that the image was written again.
    receiver->Memory().SetByte(0, 0x5A);
    selection.Modules = {receiver};
    // Connecting also produces traffic. Clearing the log afterwards leaves only the frames the
    // command itself causes.
    bus.installation.ClearLogs();

    TAnswerDialogs<TFactoryDefaultDialog> answer(QDialog::Accepted, [](TFactoryDefaultDialog &dialog) {
        dialog.chkSync->setChecked(false);
        dialog.chkRestartModule->setChecked(false);
    });
    int waits = 0;
    TShownWatcher<TDelayWaitingOperationForm> waiting([&](TDelayWaitingOperationForm &) { ++waits; });
    const int reply = GetParam();
    ui.Answer(reply, QStringLiteral("Effacer tous les émetteurs? Cela prendra environ 10 secondes."));
    // Shortens the wait after the erase from the ten seconds named in the question to one, so the
    // "Yes" run stays quick.
    commands.EraseWaitSeconds = 1;
    commands.actFactoryDefaultsExecute();
    EXPECT_EQ(answer.Shown, 1);
    EXPECT_EQ(refreshes, 1);
    // The image was encoded again from the defaults.
    EXPECT_NE(receiver->Memory().GetByte(0), 0x5A);
    // The frames reach the simulation through the pseudo-terminal, so they need a moment. This
    // matters most for "No": a count taken at once would be zero even if an erase were still on
    // its way.
    QTest::qWait(50);
    const size_t erases = FramesStartingWith(0x20, {LearnModeCommand, EraseTransmitters});
    EXPECT_EQ(erases, reply == mrYes ? 1u : 0u);
    EXPECT_EQ(waits, reply == mrYes ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, FactoryDefaultsReceiver, ::testing::Values(mrYes, mrNo));

TEST_F(ModuleCommandsTest, FactoryDefaultsWrittenUnlockAndEnablePrograms)
{
    bus.AddModule(XRL4, 0x10, 64);
    bus.Connect(project);
    TConfigModule *module = Add(XRL4, 0x10);
    // The defaults must differ from what the module holds beforehand, or the comparison with the
    // installation's memory could pass without anything having been written.
    module->Config.assign(64, 0x33); // what the defaults do not hold
    selection.Modules = {module};
    bus.installation.ClearLogs();
    int restarts = 0;
    // Both hooks are replaced: the module is reported as having an upgrade, and the restart window
    // becomes a counter that also checks which module it was given.
    commands.HasUpgradeFor = [](const TModule &) { return true; };
    commands.ShowRestartingModule = [&](QWidget *, TModule &restarted) {
        EXPECT_EQ(&restarted, module);
        ++restarts;
    };
    TAnswerDialogs<TFactoryDefaultDialog> answer(QDialog::Accepted, [](TFactoryDefaultDialog &dialog) {
        dialog.chkSync->setChecked(true);
        dialog.chkRestartModule->setChecked(true);
    });
    commands.actFactoryDefaultsExecute();
    EXPECT_EQ(answer.Shown, 1);
    EXPECT_EQ(module->GetSyncState(), 1) << "written through the transfer dialog";
    const auto &image = module->Memory().GetMemory();
    EXPECT_EQ(bus.installation.ModuleAt(0x10)->memory, sim::Bytes(image.begin(), image.end()));
    // The command may return before its last frame has been received, so the test waits for it.
    // The comparison with 1 also fails if the frame is sent twice.
    ASSERT_TRUE(sim::SpinUntil([&] { return FramesStartingWith(0x10, {0xB2, 0xFF}) == 1; }));
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(refreshes, 1);
}

// The bus is never connected here. The prepared answer is there to close the dialog should it open
// after all; its counter must stay at zero.
TEST_F(ModuleCommandsTest, ChangeAddressOfflineIsRefusedWithoutTheDialog)
{
    selection.Modules = {Add(XRL4, 0x10)};
    TAnswerDialogs<TAddressDialog> answer(QDialog::Rejected);
    ui.Acknowledge(QStringLiteral("Tarnwell doit être connecté pour pouvoir changer l'adresse de ce type de module."));
    commands.actChangeAddressExecute();
    EXPECT_EQ(answer.Shown, 0);
    EXPECT_EQ(filters, 0);
}

TEST_F(ModuleCommandsTest, ChangeAddressOpensOnTheSelectedModule)
{
    bus.AddModule(XRL4, 0x10, 64);
    bus.Connect(project);
    TModule *first = Add(XRL4, 0x10);
    TModule *other = Add(XRL4, 0x11);
    TModule *selected = nullptr;
    // The choice is read while the dialog is open, because the test has no access to the dialog
    // once the command has returned.
    TAnswerDialogs<TAddressDialog> answer(QDialog::Rejected, [&](TAddressDialog &dialog) { selected = dialog.SelectedModule(); });
    // The selection is in the opposite order to the project. Getting "other" back therefore shows
    // that the dialog starts from the front of the selection and not from the first module of the
    // project.
    selection.Modules = {other, first};
    commands.actChangeAddressExecute();
    EXPECT_EQ(answer.Shown, 1);
    EXPECT_EQ(selected, other);
    EXPECT_EQ(filters, 1);
}

// Two modules share address 0x10, and that alone blocks the command: the synchronisation window
// never opens, even with no bus connected.
TEST_F(ModuleCommandsTest, SynchroniseRefusesDuplicateAddresses)
{
    Add(XRL4, 0x10);
    Add(XRL4, 0x10);
    int shown = 0;
    commands.ShowSynchronization = [&](QWidget *, TProject &) { ++shown; };
    ui.Acknowledge(QStringLiteral("Veuillez d'abord solutionner les avertissements"));
    commands.actSynchronizeExecute();
    EXPECT_EQ(shown, 0);
}

TEST_F(ModuleCommandsTest, SynchroniseReadsThroughItsWindowAfterTheObsoleteNotice)
{
    bus.AddModule(XRL4, 0x10, 64);
    bus.Connect(project);
    TConfigModule *module = Add(XRL4, 0x10);
    // Build 0x0500 is higher than the newest build the lookup below knows, 0x0400. That difference
    // is what brings up the notice.
    module->SetBuild(0x0500);
    // The lookup is shared by the whole process, so the former one is kept and set again right
    // after the command.
    const TNewestBuildLookup previous = SetNewestBuildLookup([](TModuleType) -> std::optional<int> { return 0x0400; });
    TAnswerDialogs<TSoftwareUpdateForm> notice(QDialog::Accepted);
    // Starts at -1 so that "window never opened" can be told from "opened before the notice",
    // which would give 0. Only 1 proves the order.
    int shownAfterNotice = -1;
    // A stand-in synchronisation window: it reads every module.
    commands.ShowSynchronization = [&](QWidget *owner, TProject &target) {
        shownAfterNotice = notice.Shown;
        TMemoryTransferDialog transfer(owner);
        transfer.SetMode(tmRead);
        for (TModule *m : target.Modules())
            transfer.Modules().Add(m);
        ExecWithin(transfer);
    };
    commands.actSynchronizeExecute();
    SetNewestBuildLookup(previous);
    EXPECT_EQ(shownAfterNotice, 1);
    EXPECT_EQ(module->Config, bus.installation.ModuleAt(0x10)->memory);
    EXPECT_EQ(refreshes, 1);
}

// The wizard is replaced by a function that connects the simulated bus. The project is online
// afterwards only because the command ran it, which gives the disconnect something to close.
TEST_F(ModuleCommandsTest, ConnectRunsTheWizardAndDisconnectClosesTheBus)
{
    bus.AddModule(XRL4, 0x10, 64);
    int wizards = 0;
    commands.ConnectionWizard = [&](QWidget *owner, TProject &target) {
        EXPECT_EQ(owner, &this->owner);
        ++wizards;
        bus.Connect(target);
    };
    commands.actConnectExecute();
    EXPECT_EQ(wizards, 1);
    ASSERT_TRUE(project.GetOnline());
    commands.actDisconnectExecute();
    EXPECT_FALSE(project.GetOnline());
}

// The window binds the commands to its actions.
class MainWindowModuleCommands : public ProjectTest
{
protected:
    // The temporary settings have to be in place before a test body creates the main window.
    MainWindowModuleCommands() { store.Start(); }
    TTemporarySettings store;
};

TEST_F(MainWindowModuleCommands, ActionsReachTheCommands)
{
    TMainForm form;
    int wizards = 0;
    form.ModuleCommands()->ConnectionWizard = [&](QWidget *owner, TProject &project) {
        EXPECT_EQ(owner, &form);
        EXPECT_EQ(&project, &form.Project());
        ++wizards;
    };
    QAction *connect = form.Action(QStringLiteral("actConnect"));
    // A disabled QAction ignores trigger(), so both actions are enabled by hand; the test is about
    // what they are bound to, not about when the window enables them.
    connect->setEnabled(true);
    connect->trigger();
    EXPECT_EQ(wizards, 1);

    TModule *module = AddModule(form.Project(), XRL4, "10", 1);
    form.Selection().Modules = {module};
    ui.Answer(mrYes, QStringLiteral("Supprimer le module"));
    QAction *remove = form.Action(QStringLiteral("actRemoveModule"));
    remove->setEnabled(true);
    remove->trigger();
    EXPECT_EQ(form.Project().Modules().GetCount(), 0);
}

} // namespace

} // namespace
} // namespace module_commands_test
