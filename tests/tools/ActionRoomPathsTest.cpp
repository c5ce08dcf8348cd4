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

constexpr int SwitchOn = 101;
constexpr int SwitchOff = 102;
const QString NotAdded = QStringLiteral("n'ont pas été ajoutées");
const QString TableFull = QStringLiteral("est pleine");

void Settle(int ms = 0)
{
    QElapsedTimer timer;
    timer.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    while (timer.elapsed() < ms);
}

// The project: push buttons (XBT8B) at 01 and an XRL4B at 30 whose relay 0 holds a
// table of records of the buttons at 60 and on, full or with Room records
// to spare; the main window over it.
struct TScene
{
    explicit TScene(int room)
    {
        form = std::make_unique<TMainForm>();
        form->Project().CreateNew();
        buttons = AddModule(form->Project(), XBT8B, "01");
        relays = AddModule(form->Project(), XRL4B, "30");
        held = FillWithKeptActions(*Relay(0), GetActionCode(*relays, SwitchOn), room);
        kept = KeptActionsOf(*relays);
        form->Navigator()->RebuildNavigator();
    }
    TChannel *Button(int n) const { return FirstOfType(buttons, chPushButton, n); }
    TChannel *Relay(int n) const { return FirstOfType(relays, chRelay, n); }
    TChannelAction *Link(int button, int relay, int mapNumber) const
    {
        return Relay(relay)->Actions().AddIfRoom(Button(button), GetActionCode(*relays, mapNumber), {});
    }
    // Triggers the command as its button would; false when it was disabled.
    bool Run(const char *name) const
    {
        form->UpdateActions();
        QAction *command = form->Action(QLatin1String(name));
        if (!command || !command->isEnabled())
            return false;
        command->trigger();
        return true;
    }
    void Select(std::initializer_list<TChannel *> channels) const
    {
        form->Selection().Clear();
        form->Selection().Channels = channels;
    }

    std::unique_ptr<TMainForm> form;
    TModule *buttons = nullptr;
    TModule *relays = nullptr;
    int held = 0;
    std::multiset<TKeptFacts> kept;
};

// The action of Button on Relay with the map's code.
struct TLink
{
    int Button;
    int Relay;
    int MapNumber;
};

const TChannelAction *Find(const TScene &scene, const TLink &link)
{
    const TChannelActions &actions = scene.Relay(link.Relay)->Actions();
    for (int i = 0; i < actions.GetCount(); ++i) {
        const TChannelAction *action = actions.GetItem(i);
        if (action->GetSubject() == scene.Relay(link.Relay) && action->GetInitiator() == scene.Button(link.Button)
            && action->GetActionCode() == GetActionCode(*scene.relays, link.MapNumber))
            return action;
    }
    return nullptr;
}

// After a person's steps: a dialog that did not close as they expected
// fails the case and is closed, so that the command goes on.
void ClosedAfter(QDialog &dialog)
{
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
    scene.form->resize(1200, 700);
    scene.form->show();
    Settle();
    scene.form->Navigator()->SelectChannelNode(action->GetInitiator());
    Settle();
    scene.form->ActionCommands().Hooks.FocusActionNode(action);
    TActionTree *tree = scene.form->ActionViews()->Tree(TActionViewId::Initiator);
    const QModelIndex row = tree->currentIndex();
    ASSERT_TRUE(row.isValid());
    const QRect name = tree->visualRect(row.siblingAtColumn(1));
    QCursor::setPos(tree->viewport()->mapToGlobal(name.center()));
    int dialogs = 0;
    TShownWatcher<TActionDialog> watcher([&](TActionDialog &dialog) {
        ++dialogs;
        // After the dialog's own preselection of the loaded action.
        QTimer::singleShot(0, &dialog, [&] {
            QTimer::singleShot(0, &dialog, [&] {
                act(dialog);
                ClosedAfter(dialog);
            });
        });
    });
    ASSERT_TRUE(scene.Run("actEditAction"));
    EXPECT_EQ(dialogs, 1);
}

// The dialog refuses the choice with its full-table box and stays; the
// person then gives up.
void RefusedThenCancelled(TScriptedUiServices &ui, TActionDialog &dialog)
{
    ui.Acknowledge(TableFull);
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog took an action the table has no room for";
    QTest::mouseClick(dialog.btnClose, Qt::LeftButton);
}

// Finishes the macro wizard of a preset macro as it opens.
void FinishTheWizard(const TScene &scene, const char *command)
{
    int wizards = 0;
    TShownWatcher<TMultipleActionsDialog> watcher([&](TMultipleActionsDialog &wizard) {
        ++wizards;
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
    for (int m = 0; m < box.Model()->rowCount() && !row.isValid(); ++m) {
        const QModelIndex module = box.Model()->index(m, 0);
        for (int c = 0; c < box.Model()->rowCount(module); ++c)
            if (box.ChannelOf(box.Model()->itemFromIndex(box.Model()->index(c, 0, module))) == channel)
                row = box.Model()->index(c, 0, module);
    }
    ASSERT_TRUE(row.isValid());
    box.Tree->expand(row.parent());
    box.Tree->setFocus();
    box.Tree->setCurrentIndex(row);
    QTest::keyClick(box.Tree, Qt::Key_Space);
}

// Ticks Channels in the channel selection dialog of a copy and presses OK.
TAnswerDialogs<TChannelSelectionDialog> Destinations(std::vector<TChannel *> channels)
{
    return TAnswerDialogs<TChannelSelectionDialog>(QDialog::Accepted, [channels](TChannelSelectionDialog &dialog) {
        TChannelTreeModel *model = dialog.Model();
        for (int m = 0; m < model->rowCount(); ++m) {
            const QModelIndex module = model->index(m, 0);
            for (int c = 0; c < model->rowCount(module); ++c) {
                const QModelIndex index = model->index(c, 0, module);
                if (std::count(channels.begin(), channels.end(), model->NodeAt(index).Channel()))
                    model->setData(index, Qt::Checked, Qt::CheckStateRole);
            }
        }
    });
}

void Drop(const TScene &scene, TChannel *source, TChannel *target, Qt::DropAction effect)
{
    TNavigator &navigator = *scene.form->Navigator();
    navigator.SelectChannelNode(source);
    const QModelIndex at = navigator.ViewIndexOf(NavigatorNode::ForChannel(target));
    ASSERT_TRUE(navigator.DragOver(at, effect));
    navigator.DragDrop(at, effect);
    navigator.FixDragAndDrop();
}

struct TPathCase
{
    const char *Name;
    int Room; // records relay 0's table has to spare
    std::vector<TLink> Given;
    std::function<void(TScene &scene, TScriptedUiServices &ui)> Run;
    // The box that tells of the refusal: the dialog's (TableFull) or the
    // command's list (NotAdded); empty when nothing is refused.
    QString Refusal;
    std::vector<TLink> LeftOut; // named in the command's list, and not made
    std::vector<TLink> Made;    // there afterwards
};

class ActionRoomPathsTest : public ::testing::Test
{
protected:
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
         {{0, 1, SwitchOn}},
         [](TScene &scene, TScriptedUiServices &ui) {
             EditThroughTheViews(scene, scene.Relay(1)->Actions().GetItem(0), [&](TActionDialog &dialog) {
                 dialog.SetSubject(scene.Relay(0));
                 ClickAction(*dialog.VTA2, Map(SwitchOn));
                 RefusedThenCancelled(ui, dialog);
             });
         },
         TableFull,
         {},
         {{0, 1, SwitchOn}}},
        {"the action dialog moves an action onto a relay with room",
         0,
         {{0, 1, SwitchOn}},
         [](TScene &scene, TScriptedUiServices &) {
             EditThroughTheViews(scene, scene.Relay(1)->Actions().GetItem(0), [&](TActionDialog &dialog) {
                 dialog.SetSubject(scene.Relay(2));
                 ClickAction(*dialog.VTA2, Map(SwitchOn));
                 QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
             });
         },
         {},
         {},
         {{0, 2, SwitchOn}}},
        {"the action dialog changes the action that fills the table",
         1,
         {{0, 0, SwitchOn}},
         [](TScene &scene, TScriptedUiServices &) {
             EditThroughTheViews(scene, scene.Relay(0)->Actions().GetItem(0), [&](TActionDialog &dialog) {
                 ClickAction(*dialog.VTA2, Map(SwitchOff));
                 QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
             });
         },
         {},
         {},
         {{0, 0, SwitchOff}}},
        {"a button dropped on the full relay",
         0,
         {},
         [](TScene &scene, TScriptedUiServices &ui) {
             int dialogs = 0;
             TShownWatcher<TActionDialog> watcher([&](TActionDialog &dialog) {
                 ++dialogs;
                 QTimer::singleShot(0, &dialog, [&] {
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
             scene.Select({scene.Button(0), scene.Button(1)});
             ui.Acknowledge(NotAdded);
             FinishTheWizard(scene, "actMacroAllOn");
         },
         NotAdded,
         {{1, 0, SwitchOn}},
         {{0, 0, SwitchOn}, {0, 1, SwitchOn}, {1, 1, SwitchOn}, {0, 3, SwitchOn}, {1, 3, SwitchOn}}},
        {"\"Tout éteindre\"",
         0,
         {},
         [](TScene &scene, TScriptedUiServices &ui) {
             scene.Select({scene.Button(2)});
             ui.Acknowledge(NotAdded);
             FinishTheWizard(scene, "actMacroAllOff");
         },
         NotAdded,
         {{2, 0, SwitchOff}},
         {{2, 1, SwitchOff}, {2, 2, SwitchOff}, {2, 3, SwitchOff}}},
        {"the macro wizard",
         0,
         {},
         [](TScene &scene, TScriptedUiServices &ui) {
             int wizards = 0;
             TShownWatcher<TMultipleActionsDialog> watcher([&](TMultipleActionsDialog &wizard) {
                 ++wizards;
                 QTimer::singleShot(0, &wizard, [&] {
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
         {{3, 0, SwitchOn}},
         {{3, 2, SwitchOn}}},
        {"a relay's actions copied to the full relay and another",
         0,
         {{0, 1, SwitchOn}, {1, 1, SwitchOff}},
         [](TScene &scene, TScriptedUiServices &ui) {
             scene.Select({scene.Relay(1)});
             const auto destinations = Destinations({scene.Relay(0), scene.Relay(2)});
             ui.Acknowledge(NotAdded);
             ASSERT_TRUE(scene.Run("actCopyChannelActions"));
             EXPECT_EQ(destinations.Shown, 1);
         },
         NotAdded,
         {{0, 0, SwitchOn}, {1, 0, SwitchOff}},
         {{0, 2, SwitchOn}, {1, 2, SwitchOff}}},
        {"a button's actions copied to another button",
         1,
         {{0, 0, SwitchOn}, {0, 1, SwitchOn}},
         [](TScene &scene, TScriptedUiServices &ui) {
             scene.Select({scene.Button(0)});
             const auto destinations = Destinations({scene.Button(4)});
             ui.Acknowledge(NotAdded);
             ASSERT_TRUE(scene.Run("actCopyChannelActions"));
             EXPECT_EQ(destinations.Shown, 1);
         },
         NotAdded,
         {{4, 0, SwitchOn}},
         {{0, 0, SwitchOn}, {4, 1, SwitchOn}}},
        {"a relay dropped with its actions on the full relay",
         0,
         {{0, 1, SwitchOn}},
         [](TScene &scene, TScriptedUiServices &ui) {
             ui.Answer(mrYes, QStringLiteral("copier 1 action(s)"));
             ui.Acknowledge(NotAdded);
             Drop(scene, scene.Relay(1), scene.Relay(0), Qt::CopyAction);
         },
         NotAdded,
         {{0, 0, SwitchOn}},
         {{0, 1, SwitchOn}}},
        {"a relay dropped with its actions on a relay with room",
         0,
         {{0, 1, SwitchOn}},
         [](TScene &scene, TScriptedUiServices &ui) {
             ui.Answer(mrYes, QStringLiteral("copier 1 action(s)"));
             Drop(scene, scene.Relay(1), scene.Relay(3), Qt::CopyAction);
         },
         {},
         {},
         {{0, 1, SwitchOn}, {0, 3, SwitchOn}}},
        {"relay 1 exchanged with the full relay",
         0,
         {{0, 1, SwitchOn}, {1, 2, SwitchOn}},
         [](TScene &scene, TScriptedUiServices &ui) {
             scene.Select({scene.Relay(1)});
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
         {{0, 0, SwitchOn}},
         {{1, 2, SwitchOn}}},
    };
    for (const TPathCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedUiServices ui;
        TScene scene(c.Room);
        ASSERT_GT(scene.held, 0);
        ASSERT_EQ(static_cast<int>(scene.kept.size()), scene.held) << "the module holds every record as read";
        for (const TLink &link : c.Given)
            ASSERT_NE(scene.Link(link.Button, link.Relay, link.MapNumber), nullptr);
        scene.relays->SaveToMemory();

        c.Run(scene, ui);
        Settle();

        // The save after the command holds every record the module kept.
        scene.relays->SaveToMemory();
        EXPECT_EQ(KeptActionsOf(*scene.relays), scene.kept) << "a record the module kept was lost";

        const QStringList boxes = ui.MessageTexts();
        const auto refusals = std::count_if(boxes.begin(), boxes.end(), [&](const QString &text) {
            return !c.Refusal.isEmpty() && text.contains(c.Refusal);
        });
        EXPECT_EQ(refusals, c.Refusal.isEmpty() ? 0 : 1) << boxes.join(QStringLiteral("\n---\n")).toStdString();
        if (c.Refusal == TableFull) {
            EXPECT_TRUE(boxes.join(QString()).contains(scene.relays->GetFullCaption()));
        }
        for (const TLink &link : c.LeftOut) {
            EXPECT_EQ(Find(scene, link), nullptr) << "button " << link.Button << " on relay " << link.Relay;
            // One line of the one list names it: the ends, the action and why.
            const QString named = QStringLiteral("%1 → %2 : %3. %4")
                                      .arg(scene.Button(link.Button)->GetFullCaption(),
                                           scene.Relay(link.Relay)->GetFullCaption())
                                      .arg(link.MapNumber)
                                      .arg(Map(link.MapNumber)->Name);
            const QString list = boxes.isEmpty() ? QString() : boxes.back();
            EXPECT_TRUE(list.contains(named) && list.contains(scene.relays->GetFullCaption()))
                << named.toStdString() << " in " << list.toStdString();
        }
        for (const TLink &link : c.Made)
            EXPECT_NE(Find(scene, link), nullptr) << "button " << link.Button << " on relay " << link.Relay;
        EXPECT_EQ(ui.PendingAnswers(), 0u);
    }
}

// As a person sees it: the program's own warning over the main window, after
// "Tout allumer" from two buttons onto a full relay.
TEST_F(ActionRoomPathsTest, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only under xvfb-run with TARNWELL_SCREENSHOTS set";
    TUiServices *previous = SetUiServices(&QtUiServices());
    {
        TScene scene(0);
        scene.form->resize(1100, 650);
        scene.form->show();
        Settle(200);
        scene.Select({scene.Button(0), scene.Button(1)});
        ScreenshotNextBox("actions-not-added");
        FinishTheWizard(scene, "actMacroAllOn");
    }
    SetUiServices(previous);
}

} // namespace

} // namespace
} // namespace action_room_paths_test

