// Every command of the main window that adds or moves actions, run as the
// installer runs it (the real window, the real action dialog and macro
// wizard, offscreen, the message boxes answered by script) while relay 0 of
// an XRL4B holds a table full of records of push-button modules the project
// lacks. Each command asks the module first: an action with no room is not
// made, the installer is told which and why, and the save that follows
// still holds every record the module kept. Where a table has room the
// command still makes its actions.

#include "ToolsTesting.h"
#include "tests/app/CommandTesting.h"

#include "app/dialogs/ChannelSelectionDialog.h"
#include "app/dialogs/QtUiServices.h"
#include "app/shell/ActionCommands.h"
#include "app/shell/ActionViews.h"
#include "app/shell/MainForm.h"
#include "app/shell/Navigator.h"
#include "app/shell/Selection.h"
#include "app/shell/SelectionCommands.h"
#include "core/ChannelActions.h"
#include "support/KeptActionTables.h"
#include "support/ScopedFlags.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"
#include "tools/ActionDialog.h"
#include "tools/ActionDialogFactory.h"
#include "tools/MultipleActionsDialog.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QWizard>

namespace action_room_paths_test {
namespace {

namespace {

// Map numbers of the actions. Map() turns one into the entry picked in an action tree, and
// GetActionCode() turns it into the code a given module uses, so the tests compare codes only
// after that translation.
constexpr int SwitchOn = 101;
constexpr int SwitchOff = 102;
constexpr int BlindUp = 109;
constexpr int BlindDown = 113;
constexpr int Monitor = 135;
// Fragments of the French message texts. They script the answer to a box and later count the boxes
// shown, so a change of wording in the program must be followed here.
const QString NotAdded = QStringLiteral("n'ont pas été ajoutées");
const QString TableFull = QStringLiteral("est pleine");

// The loop body runs before the time is looked at, so Settle() with 0 still handles the events
// already queued; a greater value keeps handling them until that many milliseconds have passed.
void Settle(int ms = 0)
{
    QElapsedTimer timer;
    timer.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    while (timer.elapsed() < ms);
}

// One end of an action: the n-th push button, relay or blind.
struct TEnd
{
    // The end names no module: TScene::Channel() derives it from the kind. N counts from 0 among
    // the channels of that kind, so Rl(3) is the fourth relay of the XRL4B.
    TChannelType Kind;
    int N;
};
constexpr TEnd Bt(int n) { return {chPushButton, n}; }
constexpr TEnd Rl(int n) { return {chRelay, n}; }
constexpr TEnd Bl(int n) { return {chBlindV2, n}; }

// The action of Initiator on Subject with the map's code in Subject's module.
struct TLink
{
    TEnd Initiator;
    TEnd Subject;
    int MapNumber;
};

// The project: push buttons (XBT8B) at 01, an XRL4B at 30 and an XSH2B at
// 20, one channel of which (relay 0 unless told otherwise) holds a table of
// records of the buttons at 60 and on, full or with Room to spare; the
// main window over it.
struct TScene
{
    // The order matters: the table is filled first, the kept records are noted next, and the
    // navigator is rebuilt last so that it shows the finished project. The given actions of a case
    // come later still, so they are not part of the noted records.
    TScene(int room, TEnd full, int fullMap)
    {
        form = std::make_unique<TMainForm>();
        form->Project().CreateNew();
        buttons = AddModule(form->Project(), XBT8B, "01");
        relays = AddModule(form->Project(), XRL4B, "30");
        blinds = AddModule(form->Project(), XSH2B, "20", 6452);
        // The full channel decides which module gets the records. fullMap must be an action that
        // module knows, which is why a case with a full blind passes BlindUp and one with a full
        // button passes Monitor.
        TChannel *table = Channel(full);
        fullModule = table->GetParent();
        held = FillWithKeptActions(*table, GetActionCode(*fullModule, fullMap), room);
        // All three modules are noted, not just the full one, so a command that damages the
        // records of a module it had no reason to touch fails as well.
        for (TModule *module : {buttons, relays, blinds})
            kept.emplace_back(module, KeptActionsOf(*module));
        form->Navigator()->RebuildNavigator();
    }
    TChannel *Channel(TEnd end) const
    {
        // Whatever is neither a push button nor a relay is looked up in the blind module; a new
        // kind of end needs its own branch here.
        const TModule *module = end.Kind == chPushButton ? buttons : end.Kind == chRelay ? relays : blinds;
        return FirstOfType(module, end.Kind, end.N);
    }
    TChannel *Button(int n) const { return Channel(Bt(n)); }
    TChannel *Relay(int n) const { return Channel(Rl(n)); }
    // The code is taken from the subject's module because the action is stored there. The same map
    // number must therefore be translated again for each subject.
    int CodeOf(const TLink &link) const { return GetActionCode(*Channel(link.Subject)->GetParent(), link.MapNumber); }
    // Goes through the same room check as the table itself, so a given action on the full channel
    // uses up its room: with Room 1, one such action leaves 0. The test asserts that the result is
    // not null, since a case that lacks its starting actions would prove nothing.
    TChannelAction *Link(const TLink &link) const
    {
        return Channel(link.Subject)->Actions().AddIfRoom(Channel(link.Initiator), CodeOf(link), {});
    }
    // An action matches only when subject, initiator and code all agree. The first match is
    // returned, so a duplicate goes unnoticed here.
    const TChannelAction *Find(const TLink &link) const
    {
        const TChannel *subject = Channel(link.Subject);
        const TChannelActions &actions = subject->Actions();
        for (int i = 0; i < actions.GetCount(); ++i) {
            const TChannelAction *action = actions.GetItem(i);
            if (action->GetSubject() == subject && action->GetInitiator() == Channel(link.Initiator)
                && action->GetActionCode() == CodeOf(link))
                return action;
        }
        return nullptr;
    }
    // Triggers the command as its button would; false when it was disabled.
    bool Run(const char *name) const
    {
        // The enabled state depends on the selection just set, so it is refreshed before it is
        // read. Without this a command could look disabled and the case would fail for the wrong
        // reason.
        form->UpdateActions();
        QAction *command = form->Action(QLatin1String(name));
        if (!command || !command->isEnabled())
            return false;
        // Dialogs the command opens run inside this call, which returns once they are closed.
        // Watchers and scripted answers must therefore be in place before Run().
        command->trigger();
        return true;
    }
    // Sets the selection directly instead of clicking in the navigator. The commands' enabled
    // state does not follow until Run() refreshes it.
    void Select(std::initializer_list<TChannel *> channels) const
    {
        form->Selection().Clear();
        form->Selection().Channels = channels;
    }

    std::unique_ptr<TMainForm> form;
    TModule *buttons = nullptr;
    TModule *relays = nullptr;
    TModule *blinds = nullptr;
    TModule *fullModule = nullptr;
    int held = 0;
    // A multiset, so that two equal records count as two and the loss of one of them shows.
    std::vector<std::pair<TModule *, std::multiset<TKeptFacts>>> kept;
};

// After a person's steps: a dialog that did not close as they expected
// fails the case and is closed, so that the command goes on.
void ClosedAfter(QDialog &dialog)
{
    // Rejecting the dialog lets its event loop end. Otherwise the triggered command would never
    // return and the whole run would hang instead of one case failing.
    if (dialog.isVisible()) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog.reject();
    }
}

// Opens the action dialog on Action as a person does: its row in the
// initiator view selected, a double click on the action's name; Act runs
// once the dialog shows.
void EditThroughTheViews(TScene &scene, TChannelAction *action, const std::function<void(TActionDialog &)> &act)
{
    // The window needs a real size and a finished layout before the row's rectangle and the cursor
    // position below mean anything, hence the show and the event handling after it.
    scene.form->resize(1200, 700);
    scene.form->show();
    Settle();
    // The initiator's node is selected first so that the initiator view lists its actions; only
    // then can the action's row be focused and become the tree's current index.
    scene.form->Navigator()->SelectChannelNode(action->GetInitiator());
    Settle();
    scene.form->ActionCommands().Hooks.FocusActionNode(action);
    TActionTree *tree = scene.form->ActionViews()->Tree(TActionViewId::Initiator);
    const QModelIndex row = tree->currentIndex();
    // A failed ASSERT leaves only this helper, not the test that called it; the checks after the
    // command still run and report what is missing.
    ASSERT_TRUE(row.isValid());
    const QRect name = tree->visualRect(row.siblingAtColumn(1));
    // No click is sent. The cursor is placed over the name cell and the edit command is triggered,
    // which together stand for the double click.
    QCursor::setPos(tree->viewport()->mapToGlobal(name.center()));
    int dialogs = 0;
    TShownWatcher<TActionDialog> watcher([&](TActionDialog &dialog) {
        ++dialogs;
        // After the dialog's own preselection of the loaded action.
        QTimer::singleShot(0, &dialog, [&] {
            // The inner timer is queued only when the outer one fires, so it runs behind zero
            // timers the dialog queued while it was opening. With one timer, act could choose an
            // action and have the preselection replace it.
            QTimer::singleShot(0, &dialog, [&] {
                act(dialog);
                ClosedAfter(dialog);
            });
        });
    });
    ASSERT_TRUE(scene.Run("actEditAction"));
    // Guards against a command that opens no dialog: act would never run and the expectations
    // inside it would be passed over silently.
    EXPECT_EQ(dialogs, 1);
}

// The dialog refuses the choice with its full-table box and stays; the
// person then gives up.
void RefusedThenCancelled(TScriptedUiServices &ui, TActionDialog &dialog)
{
    // The box opens inside the click on OK, so its answer has to be queued before the click.
    ui.Acknowledge(TableFull);
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog took an action the table has no room for";
    QTest::mouseClick(dialog.btnClose, Qt::LeftButton);
}

// Finishes the macro wizard of a preset macro as it opens.
void FinishTheWizard(const TScene &scene, const char *command)
{
    // The caller selects the channels beforehand, and nothing but Finish is pressed here. The
    // helper therefore suits only macros that open with all their choices made; the others tick
    // channels in their own watcher.
    int wizards = 0;
    TShownWatcher<TMultipleActionsDialog> watcher([&](TMultipleActionsDialog &wizard) {
        ++wizards;
        // Deferred until the wizard has finished showing; the timer belongs to the wizard, so it
        // dies with it.
        QTimer::singleShot(0, &wizard, [&] {
            QTest::mouseClick(wizard.button(QWizard::FinishButton), Qt::LeftButton);
            ClosedAfter(wizard);
        });
    });
    ASSERT_TRUE(scene.Run(command));
    EXPECT_EQ(wizards, 1);
}

// Ticks a channel of a tree of the macro wizard as a person does.
void Tick(TChannelChoiceBox &box, const TChannel *channel)
{
    QModelIndex row;
    // The tree has two levels, modules and their channels. The outer loop stops once a row is
    // found, and a channel that is absent leaves the row invalid for the assertion below.
    for (int m = 0; m < box.Model()->rowCount() && !row.isValid(); ++m) {
        const QModelIndex module = box.Model()->index(m, 0);
        for (int c = 0; c < box.Model()->rowCount(module); ++c)
            if (box.ChannelOf(box.Model()->itemFromIndex(box.Model()->index(c, 0, module))) == channel)
                row = box.Model()->index(c, 0, module);
    }
    ASSERT_TRUE(row.isValid());
    // The module is opened first so that the channel's row is visible and can take the keyboard
    // focus as it would for a person.
    box.Tree->expand(row.parent());
    box.Tree->setFocus();
    box.Tree->setCurrentIndex(row);
    // The space key toggles the check of the current row, so ticking a channel that is already
    // ticked would clear it.
    QTest::keyClick(box.Tree, Qt::Key_Space);
}

// Ticks Channels in the channel selection dialog of a copy and presses OK.
TAnswerDialogs<TChannelSelectionDialog> Destinations(std::vector<TChannel *> channels)
{
    // The list is captured by value because the handler runs long after this function has
    // returned. Callers hold the result in a variable across the command and then read Shown to
    // prove that the dialog appeared.
    return TAnswerDialogs<TChannelSelectionDialog>(QDialog::Accepted, [channels](TChannelSelectionDialog &dialog) {
        TChannelTreeModel *model = dialog.Model();
        for (int m = 0; m < model->rowCount(); ++m) {
            const QModelIndex module = model->index(m, 0);
            for (int c = 0; c < model->rowCount(module); ++c) {
                const QModelIndex index = model->index(c, 0, module);
                // A channel that the dialog does not offer is passed over without a failure here;
                // it shows later as a missing action or a missing line in the list.
                if (std::count(channels.begin(), channels.end(), model->NodeAt(index).Channel()))
                    model->setData(index, Qt::Checked, Qt::CheckStateRole);
            }
        }
    });
}

// Calls the navigator's own steps in the order of a real drag, without mouse events: the source is
// selected, the target must accept the drag, then comes the drop and its closing step. The cases
// use MoveAction to link a button to a relay through the dialog, and CopyAction to copy a relay's
// actions.
void Drop(const TScene &scene, TChannel *source, TChannel *target, Qt::DropAction effect)
{
    TNavigator &navigator = *scene.form->Navigator();
    navigator.SelectChannelNode(source);
    const QModelIndex at = navigator.ViewIndexOf(NavigatorNode::ForChannel(target));
    ASSERT_TRUE(navigator.DragOver(at, effect));
    navigator.DragDrop(at, effect);
    navigator.FixDragAndDrop();
}

// Ends are given as kind and number rather than as pointers because the table of cases is built
// before any scene, and each scene creates its own channels.
struct TPathCase
{
    const char *Name;
    int Room; // actions the full table has room for
    // Made after the table is filled and before the command runs, so those on the full channel
    // count against Room.
    std::vector<TLink> Given;
    std::function<void(TScene &scene, TScriptedUiServices &ui)> Run;
    // The box that tells of the refusal: the dialog's (TableFull) or the
    // command's list (NotAdded); empty when nothing is refused.
    QString Refusal;
    // The number of entries must equal the number of lines in the command's list, so an unexpected
    // refusal fails as well as a missing one.
    std::vector<TLink> LeftOut; // named in the command's list, and not made
    // Also names given actions that must survive the command. Actions beyond these are not
    // reported.
    std::vector<TLink> Made;    // there afterwards
    TEnd Full = Rl(0);          // the channel whose table is full
    int FullMap = SwitchOn;     // of the records the table holds
};

class ActionRoomPathsTest : public ::testing::Test
{
protected:
    // Installs the real action dialogs and remembers the factory that was there; the destructor
    // puts it back so that later tests in the same program are not affected.
    ActionRoomPathsTest() : m_previousFactory(InstallActionDialogs()) { store.Start(); }
    ~ActionRoomPathsTest() override { SetActionDialogFactory(m_previousFactory); }

    TScopedShellFlags shellFlags;
    TTemporarySettings store;

private:
    TActionDialogFactory m_previousFactory;
};

TEST_F(ActionRoomPathsTest, EveryCommandAsksTheTableAndKeepsWhatTheModuleHolds)
{
    const TPathCase cases[] = {
        {"the action dialog moves an action onto the full relay",
         0,
         {{Bt(0), Rl(1), SwitchOn}},
         [](TScene &scene, TScriptedUiServices &ui) {
             EditThroughTheViews(scene, scene.Relay(1)->Actions().GetItem(0), [&](TActionDialog &dialog) {
                 // The action is picked again after the change of subject, so that OK is pressed
                 // on a complete choice. The refused move must leave the original on relay 1,
                 // which is what Made checks.
                 dialog.SetSubject(scene.Relay(0));
                 ClickAction(*dialog.VTA2, Map(SwitchOn));
                 RefusedThenCancelled(ui, dialog);
             });
         },
         TableFull,
         {},
         {{Bt(0), Rl(1), SwitchOn}}},
        {"the action dialog moves an action onto a relay with room",
         0,
         {{Bt(0), Rl(1), SwitchOn}},
         [](TScene &scene, TScriptedUiServices &) {
             EditThroughTheViews(scene, scene.Relay(1)->Actions().GetItem(0), [&](TActionDialog &dialog) {
                 dialog.SetSubject(scene.Relay(2));
                 ClickAction(*dialog.VTA2, Map(SwitchOn));
                 QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
             });
         },
         {},
         {},
         {{Bt(0), Rl(2), SwitchOn}}},
        {"the action dialog changes the action that fills the table",
         1,
         {{Bt(0), Rl(0), SwitchOn}},
         [](TScene &scene, TScriptedUiServices &) {
             // Room 1 less the given action leaves 0. Changing SwitchOn to SwitchOff replaces that
             // action instead of adding one, so no refusal is expected although the table is full.
             EditThroughTheViews(scene, scene.Relay(0)->Actions().GetItem(0), [&](TActionDialog &dialog) {
                 ClickAction(*dialog.VTA2, Map(SwitchOff));
                 QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
             });
         },
         {},
         {},
         {{Bt(0), Rl(0), SwitchOff}}},
        {"a button dropped on the full relay",
         0,
         {},
         [](TScene &scene, TScriptedUiServices &ui) {
             int dialogs = 0;
             TShownWatcher<TActionDialog> watcher([&](TActionDialog &dialog) {
                 ++dialogs;
                 QTimer::singleShot(0, &dialog, [&] {
                     // The drop already sets both ends, so only the action is left to choose
                     // before OK is refused.
                     ClickAction(*dialog.VTA2, Map(SwitchOn));
                     RefusedThenCancelled(ui, dialog);
                     ClosedAfter(dialog);
                 });
             });
             Drop(scene, scene.Button(0), scene.Relay(0), Qt::MoveAction);
             EXPECT_EQ(dialogs, 1);
         },
         TableFull,
         {},
         {}},
        {"\"Tout allumer\" from two buttons, room for one",
         1,
         {},
         [](TScene &scene, TScriptedUiServices &ui) {
             // Button 0 takes the single place on relay 0 and button 1 is refused there, while
             // both get their actions on the relays with room. One full table must not stop the
             // rest of the macro.
             scene.Select({scene.Button(0), scene.Button(1)});
             ui.Acknowledge(NotAdded);
             FinishTheWizard(scene, "actMacroAllOn");
         },
         NotAdded,
         {{Bt(1), Rl(0), SwitchOn}},
         {{Bt(0), Rl(0), SwitchOn}, {Bt(0), Rl(1), SwitchOn}, {Bt(1), Rl(1), SwitchOn}, {Bt(0), Rl(3), SwitchOn}, {Bt(1), Rl(3), SwitchOn}}},
        {"\"Tout allumer\" again onto the full relay that has it already",
         1,
         {{Bt(0), Rl(0), SwitchOn}},
         [](TScene &scene, TScriptedUiServices &) {
             // The given action has used the only place, yet nothing is refused: the macro wants
             // an action relay 0 already has, which needs no new record. The other three relays
             // get theirs.
             scene.Select({scene.Button(0)});
             FinishTheWizard(scene, "actMacroAllOn");
         },
         {},
         {},
         {{Bt(0), Rl(0), SwitchOn}, {Bt(0), Rl(1), SwitchOn}, {Bt(0), Rl(2), SwitchOn}, {Bt(0), Rl(3), SwitchOn}}},
        {"\"Tout éteindre\"",
         0,
         {},
         [](TScene &scene, TScriptedUiServices &ui) {
             scene.Select({scene.Button(2)});
             ui.Acknowledge(NotAdded);
             FinishTheWizard(scene, "actMacroAllOff");
         },
         NotAdded,
         {{Bt(2), Rl(0), SwitchOff}},
         {{Bt(2), Rl(1), SwitchOff}, {Bt(2), Rl(2), SwitchOff}, {Bt(2), Rl(3), SwitchOff}}},
        {"\"Monter tous les volets\" onto a full blind",
         0,
         {},
         [](TScene &scene, TScriptedUiServices &ui) {
             scene.Select({scene.Button(0)});
             ui.Acknowledge(NotAdded);
             FinishTheWizard(scene, "actMacroBlindsUp");
         },
         NotAdded,
         {{Bt(0), Bl(0), BlindUp}},
         {{Bt(0), Bl(1), BlindUp}},
         Bl(0),
         BlindUp},
        {"\"Descendre tous les volets\" onto a full blind",
         0,
         {},
         [](TScene &scene, TScriptedUiServices &ui) {
             // The blind's table is full of BlindUp records while the macro adds BlindDown: the
             // room is that of the table, whatever the action.
             scene.Select({scene.Button(1)});
             ui.Acknowledge(NotAdded);
             FinishTheWizard(scene, "actMacroBlindsDown");
         },
         NotAdded,
         {{Bt(1), Bl(0), BlindDown}},
         {{Bt(1), Bl(1), BlindDown}},
         Bl(0),
         BlindUp},
        {"\"Surveiller état\" onto a button whose module's table is full",
         0,
         {},
         [](TScene &scene, TScriptedUiServices &ui) {
             scene.Select({scene.Button(5)});
             int wizards = 0;
             TShownWatcher<TMultipleActionsDialog> watcher([&](TMultipleActionsDialog &wizard) {
                 ++wizards;
                 QTimer::singleShot(0, &wizard, [&] {
                     // Here the relay is the initiator and the button the subject, so it is the
                     // button's module that must have room. The watching relay is ticked by hand
                     // before Finish.
                     Tick(*wizard.Initiators, scene.Relay(1));
                     QTest::mouseClick(wizard.button(QWizard::FinishButton), Qt::LeftButton);
                     ClosedAfter(wizard);
                 });
             });
             ui.Acknowledge(NotAdded);
             ASSERT_TRUE(scene.Run("actMacroMonitoring"));
             EXPECT_EQ(wizards, 1);
         },
         NotAdded,
         {{Rl(1), Bt(5), Monitor}},
         {},
         Bt(5),
         Monitor},
        {"\"Tout éteindre avec surveillance des états\"",
         0,
         {},
         [](TScene &scene, TScriptedUiServices &ui) {
             // The macro writes to two modules. Only the switch-off on relay 0 lacks room; the
             // monitoring of relay 0 goes to the button's module and is still made, so each action
             // is judged by its own subject's table.
             scene.Select({scene.Button(5)});
             ui.Acknowledge(NotAdded);
             FinishTheWizard(scene, "actMacroAllOffAndMonitoring");
         },
         NotAdded,
         {{Bt(5), Rl(0), SwitchOff}},
         {{Bt(5), Rl(1), SwitchOff}, {Rl(1), Bt(5), Monitor}, {Rl(0), Bt(5), Monitor}}},
        {"the macro wizard",
         0,
         {},
         [](TScene &scene, TScriptedUiServices &ui) {
             int wizards = 0;
             TShownWatcher<TMultipleActionsDialog> watcher([&](TMultipleActionsDialog &wizard) {
                 ++wizards;
                 QTimer::singleShot(0, &wizard, [&] {
                     // The action is chosen on the first page, before Next, and the channels are
                     // ticked on the page that follows. Relay 2 gets its action although relay 0,
                     // ticked with it, is full.
                     ClickAction(*wizard.VSTA, Map(SwitchOn));
                     QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
                     Tick(*wizard.Initiators, scene.Button(3));
                     Tick(*wizard.Subjects, scene.Relay(0));
                     Tick(*wizard.Subjects, scene.Relay(2));
                     QTest::mouseClick(wizard.button(QWizard::FinishButton), Qt::LeftButton);
                     ClosedAfter(wizard);
                 });
             });
             ui.Acknowledge(NotAdded);
             ASSERT_TRUE(scene.Run("actMacroWizard"));
             EXPECT_EQ(wizards, 1);
         },
         NotAdded,
         {{Bt(3), Rl(0), SwitchOn}},
         {{Bt(3), Rl(2), SwitchOn}}},
        {"a relay's actions copied to the full relay and another",
         0,
         {{Bt(0), Rl(1), SwitchOn}, {Bt(1), Rl(1), SwitchOff}},
         [](TScene &scene, TScriptedUiServices &ui) {
             scene.Select({scene.Relay(1)});
             // Two actions to two relays make four copies: the two for relay 0 are refused
             // together in one box, and the two for relay 2 are made.
             const auto destinations = Destinations({scene.Relay(0), scene.Relay(2)});
             ui.Acknowledge(NotAdded);
             ASSERT_TRUE(scene.Run("actCopyChannelActions"));
             EXPECT_EQ(destinations.Shown, 1);
         },
         NotAdded,
         {{Bt(0), Rl(0), SwitchOn}, {Bt(1), Rl(0), SwitchOff}},
         {{Bt(0), Rl(2), SwitchOn}, {Bt(1), Rl(2), SwitchOff}}},
        {"a button's actions copied to another button",
         1,
         {{Bt(0), Rl(0), SwitchOn}, {Bt(0), Rl(1), SwitchOn}},
         [](TScene &scene, TScriptedUiServices &ui) {
             // Copying a button's actions writes to the relays they act on, not to the button's
             // module. Relay 0 had room for one, which the given action took, so the copy for
             // button 4 fails there and succeeds on relay 1.
             scene.Select({scene.Button(0)});
             const auto destinations = Destinations({scene.Button(4)});
             ui.Acknowledge(NotAdded);
             ASSERT_TRUE(scene.Run("actCopyChannelActions"));
             EXPECT_EQ(destinations.Shown, 1);
         },
         NotAdded,
         {{Bt(4), Rl(0), SwitchOn}},
         {{Bt(0), Rl(0), SwitchOn}, {Bt(4), Rl(1), SwitchOn}}},
        {"a relay dropped with its actions on the full relay",
         0,
         {{Bt(0), Rl(1), SwitchOn}},
         [](TScene &scene, TScriptedUiServices &ui) {
             // The question comes before anything is copied and the refusal after it, so the two
             // answers are queued in that order.
             ui.Answer(mrYes, QStringLiteral("copier 1 action(s)"));
             ui.Acknowledge(NotAdded);
             Drop(scene, scene.Relay(1), scene.Relay(0), Qt::CopyAction);
         },
         NotAdded,
         {{Bt(0), Rl(0), SwitchOn}},
         {{Bt(0), Rl(1), SwitchOn}}},
        {"a relay dropped with its actions on a relay with room",
         0,
         {{Bt(0), Rl(1), SwitchOn}},
         [](TScene &scene, TScriptedUiServices &ui) {
             // Only the question is scripted: with room on relay 3 no refusal may follow.
             ui.Answer(mrYes, QStringLiteral("copier 1 action(s)"));
             Drop(scene, scene.Relay(1), scene.Relay(3), Qt::CopyAction);
         },
         {},
         {},
         {{Bt(0), Rl(1), SwitchOn}, {Bt(0), Rl(3), SwitchOn}}},
        {"relay 1 exchanged with the full relay",
         0,
         {{Bt(0), Rl(1), SwitchOn}, {Bt(1), Rl(2), SwitchOn}},
         [](TScene &scene, TScriptedUiServices &ui) {
             scene.Select({scene.Relay(1)});
             // The handler picks the full relay as the partner of the exchange; the action of
             // relay 1 would then have to move into a table with no place for it.
             TAnswerDialogs<TChannelSelectionDialog> chosen(
                 QDialog::Accepted, [&](TChannelSelectionDialog &dialog) { dialog.SetSelectedChannel(scene.Relay(0)); });
             ui.Answer(mrYes, QStringLiteral("échangera le nom et les actions"));
             ui.Acknowledge(NotAdded);
             // The window keeps "Echange" hidden; its command is the channel
             // menu's all the same.
             scene.form->SelectionCommands()->actSwapChannelExecute();
             EXPECT_EQ(chosen.Shown, 1);
         },
         NotAdded,
         {{Bt(0), Rl(0), SwitchOn}},
         {{Bt(1), Rl(2), SwitchOn}}},
    };
    for (const TPathCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Declared before the scene so that it is destroyed after it: the window still has its
        // scripted message boxes while it closes. Each case gets a fresh pair, so no answer or
        // action carries over.
        TScriptedUiServices ui;
        TScene scene(c.Room, c.Full, c.FullMap);
        // With no records held, the comparison after the save would pass without testing anything.
        ASSERT_GT(scene.held, 0);
        for (const TLink &link : c.Given)
            ASSERT_NE(scene.Link(link), nullptr);
        // Writes the given actions into the modules' memory beside the kept records, so that the
        // command starts from a saved project and the later save is the one under test.
        for (TModule *module : {scene.buttons, scene.relays, scene.blinds})
            module->SaveToMemory();

        c.Run(scene, ui);
        Settle();

        // The save after the command holds every record the modules kept.
        for (const auto &[module, facts] : scene.kept) {
            module->SaveToMemory();
            EXPECT_EQ(KeptActionsOf(*module), facts)
                << "a record " << module->GetFullCaption().toStdString() << " kept was lost";
        }

        const QStringList boxes = ui.MessageTexts();
        // The test for an empty Refusal is needed because every text contains the empty string.
        // Exactly one matching box is expected, so a command that warns once for each action fails
        // too.
        const auto refusals = std::count_if(boxes.begin(), boxes.end(), [&](const QString &text) {
            return !c.Refusal.isEmpty() && text.contains(c.Refusal);
        });
        EXPECT_EQ(refusals, c.Refusal.isEmpty() ? 0 : 1) << boxes.join(QStringLiteral("\n---\n")).toStdString();
        // The dialog's box has no list of actions, so it is checked only for the name of the
        // module whose table is full.
        if (c.Refusal == TableFull) {
            EXPECT_TRUE(boxes.join(QString()).contains(scene.fullModule->GetFullCaption()));
        }
        // Without such a box value(0) gives an empty string with no arrows, which agrees with an
        // empty LeftOut. Otherwise each arrow stands for one refused action.
        const QString list = boxes.filter(NotAdded).value(0);
        EXPECT_EQ(list.count(QStringLiteral(" → ")), static_cast<int>(c.LeftOut.size())) << list.toStdString();
        for (const TLink &link : c.LeftOut) {
            const TChannel *subject = scene.Channel(link.Subject);
            EXPECT_EQ(scene.Find(link), nullptr) << subject->GetFullCaption().toStdString();
            // One line of the one list names it: the ends, the action and why.
            const QString named = QStringLiteral("%1 → %2 : %3. %4")
                                      .arg(scene.Channel(link.Initiator)->GetFullCaption(), subject->GetFullCaption())
                                      .arg(link.MapNumber)
                                      .arg(Map(link.MapNumber)->Name);
            // For button 1 and relay 0 the line reads as the button's caption, an arrow, the
            // relay's caption, then " : 101. " and the action's name. The subject's module must be
            // named somewhere in the list as well, as the place that is full.
            EXPECT_TRUE(list.contains(named) && list.contains(subject->GetParent()->GetFullCaption()))
                << named.toStdString() << " in " << list.toStdString();
        }
        for (const TLink &link : c.Made)
            EXPECT_NE(scene.Find(link), nullptr) << scene.Channel(link.Subject)->GetFullCaption().toStdString();
        // An answer left over means that a box the case expected was never shown.
        EXPECT_EQ(ui.PendingAnswers(), 0u);
    }
}

// As a person sees it: the program's own warning over the main window, after
// "Tout allumer" from two buttons onto a full relay.
TEST_F(ActionRoomPathsTest, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only under xvfb-run with TARNWELL_SCREENSHOTS set";
    // The real message boxes replace the current service for this test only, since a scripted
    // answer would leave nothing to photograph.
    TUiServices *previous = SetUiServices(&QtUiServices());
    {
        // The inner block destroys the window while the real service is still set, before the
        // previous one is put back.
        TScene scene(0, Rl(0), SwitchOn);
        scene.form->resize(1100, 650);
        scene.form->show();
        Settle(200);
        scene.Select({scene.Button(0), scene.Button(1)});
        // Armed before the command because the box opens, and holds up the command, inside the
        // call below.
        ScreenshotNextBox("actions-not-added");
        FinishTheWizard(scene, "actMacroAllOn");
    }
    SetUiServices(previous);
}

} // namespace

} // namespace
} // namespace action_room_paths_test

