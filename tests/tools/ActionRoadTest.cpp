// The installer's road with the action dialogs installed as the program
// installs them, through the real main window and against the simulated
// installation over a pseudo-terminal: scan and read, add an action with
// "Ajouter action", link two channels dropped on each other, run a macro
// through the wizard, then write the changes. The modules then hold the
// action records the project has.

#include "ToolsTesting.h"
#include "tests/app/CommandTesting.h"

#include "app/dialogs/BusTasks.h"
#include "app/dialogs/ChannelSelectionDialog.h"
#include "app/dialogs/MemoryTransferDialog.h"
#include "app/shell/ActionCommands.h"
#include "app/shell/MacroCommands.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModuleCommands.h"
#include "app/shell/Navigator.h"
#include "app/shell/Selection.h"
#include "core/ChannelActions.h"
#include "support/TemporarySettings.h"
#include "tools/ActionDialog.h"
#include "tools/ActionDialogFactory.h"
#include "tools/MultipleActionsDialog.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <set>
#include <tuple>

namespace action_road_test {
namespace {

namespace {

constexpr std::uint8_t ButtonsAt = 0x01;
constexpr std::uint8_t MoreButtonsAt = 0x02;
constexpr std::uint8_t RelaysAt = 0x10;
constexpr std::uint8_t MoreRelaysAt = 0x11;
constexpr int SwitchOn = 101;
constexpr int SwitchOff = 102;

// (initiator address, initiator id, subject address, subject id, code, P1)
// of every action whose subject is on Module.
using TRecord = std::tuple<int, int, int, int, int, int>;
// A multiset keeps repeated records, so an action added twice makes a comparison fail instead of
// going unnoticed.
std::multiset<TRecord> Records(const TModule &module)
{
    std::multiset<TRecord> records;
    for (const TChannel *subject : module.Channels()) {
        const TChannelActions &actions = subject->Actions();
        for (int i = 0; i < actions.GetCount(); ++i) {
            const TChannelAction *a = actions.GetItem(i);
            // A channel's list can also hold actions in which it is the initiator. Skipping them
            // counts each action once, at its subject, even when both ends are on the same module.
            if (a->GetSubject() != subject)
                continue;
            records.emplace(a->GetInitiator()->GetAddress(), a->GetInitiator()->GetId(), subject->GetAddress(),
                            subject->GetId(), a->GetActionCode(), a->GetParam(0));
        }
    }
    return records;
}

class ActionRoadTest : public ::testing::Test
{
protected:
    // Installing the dialogs returns the factory that was there before, which the destructor puts
    // back. The form is made later, in the constructor body, so it finds the dialogs installed.
    ActionRoadTest() : m_previousFactory(InstallActionDialogs())
    {
        store.Start();
        // Only the second interval is shortened, to 10; DelayTick keeps its current value. The
        // member previousIntervals has saved both before this line runs.
        SetBusTaskIntervals({GetBusTaskIntervals().DelayTick, 10});
        // The installation: two push-button modules and two relay modules,
        // each holding what its model writes by default (no actions).
        for (const auto &[type, address] : {std::pair{XBT8, ButtonsAt}, std::pair{XBT8, MoreButtonsAt},
                                            std::pair{XRL4B, RelaysAt}, std::pair{XRL4B, MoreRelaysAt}}) {
            std::unique_ptr<TModule> model = TModuleFactory::CreateModule(type);
            sim::Module &m = bus.AddModule(type, address, model->GetMemorySize());
            // The model takes the build of the simulated module before its defaults are written,
            // so the memory image matches the module that will answer the scan.
            model->SetBuild(m.build);
            model->ResetToDefaults();
            // The defaults reach the byte image through SaveToMemory. Image copies that memory, so
            // it must be called afterwards.
            model->SaveToMemory();
            m.memory = Image(*model);
        }
        form = std::make_unique<TMainForm>();
        form->Project().SetFileName(dir.filePath(QStringLiteral("road.tnp")));
        form->Project().SetTransferInterval(300);
        form->Navigator()->DragAndDropTimer()->setInterval(20);
        // Replaces the form's own synchronization step. The lambda reads syncMode when the command
        // runs, so a test sets the mode just before it triggers actSynchronize.
        form->ModuleCommands()->ShowSynchronization = [this](QWidget *owner, TProject &project) {
            TMemoryTransferDialog dialog(owner);
            dialog.SetMode(syncMode);
            // Writing is limited to changed data, which is what lets the test expect no traffic to
            // the button modules.
            dialog.SetOnlyWriteChanges(syncMode == tmWrite);
            for (TModule *module : project.Modules())
                dialog.Modules().Add(module);
            ExecWithin(dialog);
        };
    }
    ~ActionRoadTest() override
    {
        // The form goes first, while the dialogs and the short intervals it was working with are
        // still in place. Left to the member destructors, it would outlive both.
        form.reset();
        SetActionDialogFactory(m_previousFactory);
        SetBusTaskIntervals(previousIntervals);
    }

    static sim::Bytes Image(const TModule &m) { return sim::Bytes(m.Memory().GetMemory().begin(), m.Memory().GetMemory().end()); }
    // Returns a reference to the live memory of the simulated module, so its contents change with
    // later writes. Copy it to compare before and after. The address must belong to a simulated
    // module, as the pointer is used unchecked.
    sim::Bytes &SimMemory(std::uint8_t address) { return bus.installation.ModuleAt(address)->memory; }
    TModule *At(std::uint8_t address) { return form->Project().Modules().FindByAddress(address); }

    // Triggers the command Name as its button or key would; false when it was disabled.
    bool Run(const char *name)
    {
        // The enabled state depends on the current selection and project, so it is refreshed
        // before being read, and again after the command has changed things.
        form->UpdateActions();
        QAction *action = form->Action(QLatin1String(name));
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        form->UpdateActions();
        return true;
    }
    void Select(std::initializer_list<TChannel *> channels)
    {
        // Clearing first drops whatever else was selected, so the command sees the given channels
        // and nothing more.
        form->Selection().Clear();
        form->Selection().Channels = channels;
    }
    // Adds up the modules' own counts. An action between two modules adds one and not two, as the
    // checks after each step show.
    int ActionTotal()
    {
        int total = 0;
        for (const TModule *module : form->Project().Modules())
            total += module->GetActionCount();
        return total;
    }

    TScopedShellFlags shellFlags;
    QTemporaryDir dir;
    // Initialised before the constructor body runs, hence before the intervals are changed there.
    TBusTaskIntervals previousIntervals = GetBusTaskIntervals();
    TTemporarySettings store;
    TScriptedUiServices ui;
    TPtyInstallation bus;
    std::unique_ptr<TMainForm> form;
    TTransferMode syncMode = tmRead;

private:
    TActionDialogFactory m_previousFactory;
};

TEST_F(ActionRoadTest, AddLinkAndMacroThenWriteTheChanges)
{
    TProject &project = form->Project();
    ASSERT_TRUE(project.CreateNew());
    bus.Connect(project);
    ASSERT_TRUE(Run("actScan"));
    ASSERT_EQ(project.Modules().GetCount(), 4);
    syncMode = tmRead;
    ASSERT_TRUE(Run("actSynchronize"));
    // After the read, project and installation hold the same bytes. This is the starting point
    // that makes later differences the work of the actions added below.
    for (TModule *module : project.Modules())
        ASSERT_EQ(Image(*module), SimMemory(module->GetMainAddress()));
    // The modules can be looked up from here on, because it is the scan that puts them into the
    // new project.
    TModule *buttons = At(ButtonsAt), *moreButtons = At(MoreButtonsAt), *relays = At(RelaysAt), *moreRelays = At(MoreRelaysAt);
    ASSERT_EQ(relays->GetTypeId(), XRL4B);
    ASSERT_EQ(ActionTotal(), 0);

    // "Ajouter action" on a button: the subject from the picker, "Allumer".
    TChannel *button = FirstOfType(buttons, chPushButton);
    TChannel *relay = FirstOfType(relays, chRelay);
    Select({button});
    int dialogs = 0;
    {
        // The picker's answer must be ready before the command runs, since the picker opens from
        // inside the action dialog while that dialog is still open.
        TAnswerDialogs<TChannelSelectionDialog> picker(QDialog::Accepted,
                                                       [&](TChannelSelectionDialog &d) { d.SetSelectedChannel(relay); });
        TShownWatcher<TActionDialog> watcher([&](TActionDialog &dialog) {
            ++dialogs;
            // The clicks are put off until the dialog's own event loop runs. Done at once they
            // would act on a dialog that is still being shown. With the dialog as context, the
            // call is dropped if the dialog is gone.
            QTimer::singleShot(0, &dialog, [&] {
                EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ajouter action"));
                EXPECT_EQ(dialog.GetInitiator(), button);
                EXPECT_FALSE(dialog.btnNext->isHidden()) << "only the initiator was given";
                // The click opens the picker, and its prepared answer has been taken by the time
                // the click returns, so the subject can be checked on the next line.
                QTest::mouseClick(dialog.txtSubject, Qt::LeftButton);
                EXPECT_EQ(dialog.GetSubject(), relay);
                ClickAction(*dialog.VTA2, Map(SwitchOn));
                QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
            });
        });
        ASSERT_TRUE(Run("actAddAction"));
        EXPECT_EQ(picker.Shown, 1);
    }
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(ActionTotal(), 1);
    // The record holds the code that the module uses for full number 101, not the number itself,
    // so the code is asked for by module.
    EXPECT_EQ(Records(*relays), (std::multiset<TRecord>{{ButtonsAt, button->GetId(), RelaysAt, relay->GetId(),
                                                         GetActionCode(*relays, SwitchOn), 0}}));

    // A button dropped on a relay: the dialog with both ends, "Éteindre".
    TChannel *otherButton = FirstOfType(moreButtons, chPushButton, 2);
    TChannel *otherRelay = FirstOfType(moreRelays, chRelay, 1);
    {
        TShownWatcher<TActionDialog> watcher([&](TActionDialog &dialog) {
            ++dialogs;
            QTimer::singleShot(0, &dialog, [&] {
                EXPECT_EQ(dialog.GetInitiator(), otherButton);
                EXPECT_EQ(dialog.GetSubject(), otherRelay);
                EXPECT_TRUE(dialog.btnNext->isHidden());
                ClickAction(*dialog.VTA2, Map(SwitchOff));
                QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
            });
        });
        TNavigator &navigator = *form->Navigator();
        // Selecting the node stands for grabbing it: the selected channel is what the drop carries
        // to the target.
        navigator.SelectChannelNode(otherButton);
        const QModelIndex target = navigator.ViewIndexOf(NavigatorNode::ForChannel(otherRelay));
        ASSERT_TRUE(navigator.DragOver(target, Qt::MoveAction)) << "the drop is taken with the dialog installed";
        navigator.DragDrop(target, Qt::MoveAction);
        // The drop returns before the dialog has opened; the drag-and-drop timer, set to 20 in the
        // constructor, lets it open later. The test therefore waits until the second dialog was
        // seen and its action exists.
        ASSERT_TRUE(sim::SpinUntil([&] { return dialogs == 2 && ActionTotal() == 2; }, 5000));
    }
    EXPECT_EQ(Records(*moreRelays), (std::multiset<TRecord>{{MoreButtonsAt, otherButton->GetId(), MoreRelaysAt,
                                                             otherRelay->GetId(), GetActionCode(*moreRelays, SwitchOff), 0}}));

    // "Tout allumer" from a button and a relay: every real relay switches on
    // from both, each pair once, no relay from itself.
    TChannel *thirdButton = FirstOfType(buttons, chPushButton, 4);
    // The two actions made so far must survive the macro, so they are the first expected records.
    std::multiset<TRecord> expected = Records(*relays);
    for (const TRecord &record : Records(*moreRelays))
        expected.insert(record);
    ASSERT_EQ(expected.size(), 2u);
    // The relay is selected as an initiator as well and is also one of the subjects, which tests
    // the rule that no channel switches itself.
    Select({thirdButton, relay});
    int wizards = 0;
    TChannelArray subjects;
    {
        TShownWatcher<TMultipleActionsDialog> watcher([&](TMultipleActionsDialog &wizard) {
            ++wizards;
            QTimer::singleShot(0, &wizard, [&] {
                EXPECT_EQ(wizard.currentId(), TMultipleActionsDialog::ChannelPage);
                EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Assistant pour macros: Tout allumer"));
                // The subjects are copied before Finish is clicked, because the wizard no longer
                // exists when they are needed below.
                subjects = wizard.GetSelectedSubjects();
                QTest::mouseClick(wizard.button(QWizard::FinishButton), Qt::LeftButton);
            });
        });
        ASSERT_TRUE(Run("actMacroAllOn"));
    }
    EXPECT_EQ(wizards, 1);
    ASSERT_GT(subjects.GetCount(), 2);
    ASSERT_TRUE(subjects.Contains(relay));
    for (TChannel *subject : subjects)
        for (TChannel *initiator : {thirdButton, relay})
            if (initiator != subject)
                expected.emplace(initiator->GetAddress(), initiator->GetId(), subject->GetAddress(), subject->GetId(),
                                 GetActionCode(*subject->GetParent(), SwitchOn), 0);
    std::multiset<TRecord> now = Records(*relays);
    for (const TRecord &record : Records(*moreRelays))
        now.insert(record);
    EXPECT_EQ(now, expected);
    // Two earlier records, one per subject from the button, and one per subject except itself from
    // the relay. With 8 subjects that is 2 + 8 + 7 = 17.
    EXPECT_EQ(now.size(), static_cast<size_t>(2 + 2 * subjects.GetCount() - 1));

    // Write the changes: only the relay modules hear of it, and they then
    // hold the records.
    const sim::Bytes buttonsBefore = SimMemory(ButtonsAt);
    // The scan and the read also spoke to the button modules. Without clearing the logs, their
    // frames would be counted below.
    bus.installation.ClearLogs();
    syncMode = tmWrite;
    ASSERT_TRUE(Run("actSynchronize"));
    for (TModule *module : project.Modules()) {
        SCOPED_TRACE(module->GetMainAddress());
        EXPECT_EQ(SimMemory(module->GetMainAddress()), Image(*module));
    }
    // The buttons are initiators here, but an action is stored on the module of its subject, so
    // their modules have nothing to write.
    EXPECT_EQ(bus.FramesTo(ButtonsAt), 0u);
    EXPECT_EQ(bus.FramesTo(MoreButtonsAt), 0u);
    EXPECT_FALSE(bus.Requests(RelaysAt, {0xFC, 0xCA}).empty());
    EXPECT_EQ(SimMemory(ButtonsAt), buttonsBefore);

    // The simulated memories read back into a fresh project give the same actions.
    TProject back;
    // Type, addresses and build come from the original module, but the contents come from the
    // simulated memory, so the comparison below tests what was really written.
    for (const std::uint8_t address : {ButtonsAt, MoreButtonsAt, RelaysAt, MoreRelaysAt}) {
        const TModule *original = At(address);
        std::unique_ptr<TModule> copy = TModuleFactory::CreateModule(original->GetTypeId());
        copy->Addresses().SetText(original->Addresses().GetText());
        copy->SetBuild(original->GetBuild());
        const sim::Bytes &memory = SimMemory(address);
        for (int a = 0; a < static_cast<int>(memory.size()); ++a)
            copy->Memory().SetByte(a, memory[static_cast<size_t>(a)]);
        back.Modules().Add(copy.release());
    }
    // Loading waits until the four modules are in the project, because the records of the relay
    // modules refer to initiators on the button modules.
    for (TModule *module : back.Modules())
        module->LoadFromMemory();
    EXPECT_EQ(Records(*back.Modules().FindByAddress(RelaysAt)), Records(*relays));
    EXPECT_EQ(Records(*back.Modules().FindByAddress(MoreRelaysAt)), Records(*moreRelays));
    // Checked at the end, so it covers the whole road: no step may have asked the user anything.
    EXPECT_TRUE(ui.Questions().empty());
}

TEST_F(ActionRoadTest, TheCommandsOpenNothingWithoutTheFactory)
{
    // The program installs the dialogs; without them the commands stay off.
    ASSERT_TRUE(form->Project().CreateNew());
    TModule *buttons = AddModule(form->Project(), XBT8, "31");
    Select({FirstOfType(buttons, chPushButton)});
    EXPECT_TRUE(TActionCommands::CanOpenActionDialog());
    EXPECT_TRUE(TMacroCommands::CanRunMacros());
    // An empty factory turns both commands off, and the call returns the one it replaces. It is
    // put back below, since the last checks create real dialogs with it.
    const TActionDialogFactory installed = SetActionDialogFactory({});
    EXPECT_FALSE(TActionCommands::CanOpenActionDialog());
    EXPECT_FALSE(TMacroCommands::CanRunMacros());
    SetActionDialogFactory(installed);
    // The factory makes both for the main window's project.
    EXPECT_EQ(ActionDialogProject(form.get()), &form->Project());
    // The dialog is a temporary, destroyed at the end of the statement; only its type is of
    // interest here.
    EXPECT_NE(dynamic_cast<TActionDialog *>(CreateActionDialog(form.get()).get()), nullptr);
    EXPECT_NE(dynamic_cast<TMultipleActionsDialog *>(CreateMacroWizard(form.get()).get()), nullptr);
}

} // namespace

} // namespace
} // namespace action_road_test
