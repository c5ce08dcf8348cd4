// The main window's commands on the selected modules and channels, driven
// without the window: serial number, groups, address release, operation
// windows, channel swap, clearing of actions and test mode.

#include "CommandTesting.h"
#include "DialogTesting.h"

#include "app/dialogs/ChannelSelectionDialog.h"
#include "app/dialogs/LayerAssignmentForm.h"
#include "app/shell/MainForm.h"
#include "app/project/Project.h"
#include "app/shell/SelectionCommands.h"
#include "support/ScriptedUiServices.h"
#include "core/Channel.h"
#include "core/Layers.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"

#include <QTest>

namespace selection_commands_test {
namespace {

namespace {

// Runs the commands against a real project, with the window replaced by stubs. A test fills the
// project through Add, puts modules or channels in the selection, queues the expected answers in
// the scripted services and then calls a command. What the window would have been told ends up in
// the counters and in selectedChannel, so a test can check both the model and the notifications.
class SelectionCommandsTest : public ::testing::Test
{
protected:
    SelectionCommandsTest()
    {
        project.SetAutoDetect(false);
        commands.RepaintNavigator = [this] { ++repaints; };
        commands.ApplyNodeFilter = [this] { ++filters; };
        commands.RefreshViews = [this] { ++refreshes; };
        commands.RebuildNavigator = [this] { ++rebuilds; };
        commands.ShowGroupManager = [this] { ++groupManagers; };
        commands.ClearInitiatorView = [this] { ++initiatorClears; };
        commands.SelectChannelNode = [this](const TChannel *channel) { selectedChannel = channel; };
    }

    // The address text is hexadecimal: "10" gives the main address 0x10. The module is released
    // before it goes to the project, and the fixture never deletes it, so the returned pointer is
    // only for looking at it.
    TModule *Add(TModuleType type, const char *addresses, int serial)
    {
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
        module->Addresses().SetText(QString::fromLatin1(addresses));
        module->SetSerial(serial);
        TModule *m = module.release();
        project.Modules().Add(m);
        return m;
    }

    TProject project;
    QWidget owner;
    TSelection selection;
    // Built from project, selection and owner, so it has to be declared after them: members are
    // constructed in declaration order and destroyed in reverse.
    TSelectionCommands commands{project, selection, &owner};
    TScriptedUiServices ui;
    int repaints = 0, filters = 0, refreshes = 0, rebuilds = 0, groupManagers = 0, initiatorClears = 0;
    const TChannel *selectedChannel = nullptr;
};

// Serial number changes: the module's serial, the answer to the
// confirmation (mrNone: none asked), the serial entered (nothing: no dialog
// expected), the outcome.
struct SerialCase
{
    const char *Name;
    int Serial;
    int Confirmation;
    // An empty value plays a cancelled dialog; the dialog still counts as asked.
    std::optional<int> Entered;
    // Null when no message is expected.
    const char *Error;
    int After;
};

class ChangeSerial : public SelectionCommandsTest, public ::testing::WithParamInterface<SerialCase>
{
};

TEST_P(ChangeSerial, AsksChecksAndStores)
{
    const SerialCase &c = GetParam();
    // The module that makes 0x0777 a duplicate for the XRL4 under test.
    Add(XRL4, "20", 0x0777);
    Add(XDV1, "21", 0x0999); // the same serial on another type does not count
    TModule *module = Add(XRL4, "10", c.Serial);
    selection.Modules = {module};
    int asked = 0;
    // Stands in for the serial dialog. It checks that the command asks about the selected module
    // and counts the calls.
    commands.AskSerial = [&](QWidget *, TModule &m) -> std::optional<int> {
        EXPECT_EQ(&m, module);
        ++asked;
        return c.Entered;
    };
    // Answers are queued before the command runs, because the command asks its questions during
    // the call.
    if (c.Confirmation != mrNone)
        ui.Answer(c.Confirmation, QStringLiteral("Ce module a déjà un numéro de série valable."));
    if (c.Error)
        ui.Acknowledge(QString::fromUtf8(c.Error));
    commands.actChangeSerialExecute();
    // Only a No to the confirmation keeps the serial dialog from opening; the cancelled case still
    // counts one.
    EXPECT_EQ(asked, c.Confirmation == mrNo ? 0 : 1);
    // For AnotherModulesSerial, 0x0777 is entered for a module with serial 0, the XRL4 at address
    // 20 already has it, so the error is shown and 0 stays. With 0x0999 the holder is an XDV1, so
    // the serial is stored.
    EXPECT_EQ(module->GetSerial(), c.After);
}

const char *const DuplicateSerial =
    "Impossible de changer le numéro de série, le projet contient déjà un module avec ce numéro de série.";

// Serials 0 and 0xFFFF count as not set and skip the confirmation. ItsOwnSerial shows that the
// duplicate check does not exempt the module being changed. The row names become part of the test
// names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, ChangeSerial,
    ::testing::Values(SerialCase{"ValidSerialAnsweredNo", 0x1234, mrNo, 0x2222, nullptr, 0x1234},
                      SerialCase{"ValidSerialAnsweredYes", 0x1234, mrYes, 0x2222, nullptr, 0x2222},
                      SerialCase{"ZeroAsksNoConfirmation", 0, mrNone, 0x2222, nullptr, 0x2222},
                      SerialCase{"UnsetAsksNoConfirmation", 0xFFFF, mrNone, 0x2222, nullptr, 0x2222},
                      SerialCase{"CancelledDialog", 0, mrNone, std::nullopt, nullptr, 0},
                      SerialCase{"ItsOwnSerial", 0x1234, mrYes, 0x1234, DuplicateSerial, 0x1234},
                      SerialCase{"AnotherModulesSerial", 0, mrNone, 0x0777, DuplicateSerial, 0},
                      SerialCase{"AnotherTypesSerial", 0, mrNone, 0x0999, nullptr, 0x0999}),
    [](const ::testing::TestParamInfo<SerialCase> &info) { return std::string(info.param.Name); });

TEST_F(SelectionCommandsTest, GroupForThreeModulesAsksOnceForOneNothing)
{
    project.Layers().Add(QStringLiteral("Rez"));
    project.Layers().Add(QStringLiteral("Étage"));
    project.Layers().Add(QStringLiteral("Grenier"));
    TModule *a = Add(XRL4, "10", 1), *b = Add(XRL4, "11", 2), *c = Add(XRL4, "12", 3);
    {
        // Confined to this block so that it is gone before the second answerer for the same form
        // is created.
        TAnswerDialogs<TLayerAssignmentForm> answer(QDialog::Accepted, [](TLayerAssignmentForm &form) { form.SetLayer(2); });
        selection.Modules = {a, b, c};
        ui.Answer(mrYes, QStringLiteral("Déplacer tous les modules sélectionnés vers groupe 2?"));
        commands.actAssignLayersExecute();
        EXPECT_EQ(answer.Shown, 1);
        EXPECT_EQ(ui.Questions().size(), 1u);
    }
    for (TModule *m : {a, b, c})
        EXPECT_EQ(m->GetLayer(), 2);
    // Once per command, not once per module moved.
    EXPECT_EQ(filters, 1);

    TAnswerDialogs<TLayerAssignmentForm> single(QDialog::Accepted, [](TLayerAssignmentForm &form) { form.SetLayer(1); });
    selection.Modules = {b};
    commands.actAssignLayersExecute();
    // The list of questions accumulates, so 1 is still the question from the first part.
    EXPECT_EQ(ui.Questions().size(), 1u) << "no question for one module";
    EXPECT_EQ(b->GetLayer(), 1);
    // Moving b from 2 to 1 must leave the modules outside the selection where they were.
    EXPECT_EQ(a->GetLayer(), 2);
}

TEST_F(SelectionCommandsTest, GroupsWithoutLayersOfferTheManager)
{
    TModule *a = Add(XRL4, "10", 1);
    selection.Modules = {a};
    // Rejected, so when the form does open, the layer stays 0.
    TAnswerDialogs<TLayerAssignmentForm> answer(QDialog::Rejected);
    ui.Answer(mrYes, QStringLiteral("Ce projet ne contient pas encore des groupes."));
    commands.actAssignLayersExecute();
    EXPECT_EQ(groupManagers, 1);
    // Yes leads to the group manager instead of the assignment form.
    EXPECT_EQ(answer.Shown, 0);
    ui.Answer(mrNo);
    commands.actAssignLayersExecute();
    EXPECT_EQ(answer.Shown, 1) << "No goes on to the assignment";
    EXPECT_EQ(a->GetLayer(), 0);
}

// No selection is set: the command works on all modules of the project.
TEST_F(SelectionCommandsTest, ReleasingAllAddressesOnlyOnYes)
{
    TModule *a = Add(XRL4, "10", 1);
    TModule *b = Add(XRL4, "11", 2);
    ui.Answer(mrNo, QStringLiteral("Êtes-vous sûr de vouloir ré-attribuer l'adresse 0xFF à tous les modules?"));
    commands.actUnassignAddressesExecute();
    // After No the address from Add is still there.
    EXPECT_EQ(a->GetMainAddress(), 0x10);
    ui.Answer(mrYes);
    commands.actUnassignAddressesExecute();
    EXPECT_EQ(a->Addresses().GetText(), "FF");
    EXPECT_EQ(b->Addresses().GetText(), "FF");
}

TEST_F(SelectionCommandsTest, OneOperationWindowPerModule)
{
    TModule *a = Add(XRL4, "10", 1);
    ASSERT_GE(a->Channels().GetCount(), 2);
    std::vector<std::vector<TChannel *>> opened;
    // A QPointer becomes null when its widget is deleted, which makes the final delete harmless
    // whether or not the window still exists.
    QPointer<QWidget> last;
    // Replaces the real window with a plain widget and records which channels each window was
    // opened for.
    commands.CreateOperateWindow = [&](QWidget *, TModule &module, const std::vector<TChannel *> &channels) {
        EXPECT_EQ(&module, a);
        opened.push_back(channels);
        last = new QWidget;
        return last.data();
    };
    selection.Channels = {a->Channels().GetItem(0), a->Channels().GetItem(1)};
    commands.actOperateExecute();
    commands.actOperateChannelExecute();
    selection.Channels.clear();
    selection.Modules = {a};
    commands.actOperateModuleExecute();
    // Three commands, reached through channels and through the module, must share the one window
    // of module a.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].size(), 2u) << "every selected channel";
    EXPECT_EQ(commands.OperatedModules(), std::vector<TModule *>{a});
    last->close();
    // Deletion after closing is deferred, and no event loop runs here to carry it out, so the
    // pending delete events are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(commands.OperatedModules().empty());
    commands.actOperateExecute();
    // With the closed window forgotten, the same module gets a new one, this time from the module
    // selection.
    EXPECT_EQ(opened.size(), 2u);
    // The second window is never closed, so the test deletes it.
    delete last.data();
}

TEST_F(SelectionCommandsTest, SwapRebuildsAndSelectsTheChannelEvenWhenCancelled)
{
    TModule *a = Add(XRL4, "10", 1);
    TChannel *channel = a->Channels().GetItem(0);
    selection.Channels = {channel};
    TAnswerDialogs<TChannelSelectionDialog> answer(QDialog::Rejected);
    commands.actSwapChannelExecute();
    EXPECT_EQ(answer.Shown, 1);
    // Expected although the dialog was rejected: the navigator is rebuilt anyway, and the channel
    // has to be selected again afterwards.
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(selectedChannel, channel);
}

TEST_F(SelectionCommandsTest, ClearActionsOnlyAfterYes)
{
    TModule *a = Add(XRL4, "10", 1);
    selection.Modules = {a};
    ui.Answer(mrNo, QStringLiteral("Etes-vous sûr de vouloir supprimer toutes les actions?"));
    commands.actClearActionsExecute();
    // No must stop the command before either view is touched.
    EXPECT_EQ(initiatorClears, 0);
    EXPECT_EQ(refreshes, 0);
    ui.Answer(mrYes);
    commands.actClearActionsExecute();
    EXPECT_EQ(initiatorClears, 1);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(SelectionCommandsTest, TestModeOnlyForModulesThatHaveIt)
{
    TModule *relay = Add(XRL4, "10", 1);
    TModule *motion = Add(XMS1, "11", 2);
    selection.Modules = {relay};
    commands.miEnableTestModeClick(); // nothing: a relay has no test mode
    selection.Modules = {motion};
    ui.Acknowledge(QStringLiteral("Ce module est maintenant en mode d'essai, qui expirera après 30 minutes."));
    commands.miEnableTestModeClick();
    ui.Acknowledge(QStringLiteral("Le mode d'essai a été désactivé."));
    commands.miDisableTestModeClick();
    // One message for switching on and one for switching off; the relay added none.
    EXPECT_EQ(ui.Questions().size(), 2u);
}

TEST_F(SelectionCommandsTest, TerminatorAndWriteProtection)
{
    TModule *a = Add(XRL4, "10", 1);
    TModule *b = Add(XRL4, "11", 2);
    selection.Modules = {a, b};
    // Read first, so the test does not depend on the default of a new module.
    const bool before = a->GetTerminator();
    commands.actTerminatorExecute();
    EXPECT_EQ(a->GetTerminator(), !before);
    EXPECT_EQ(b->GetTerminator(), before) << "only the first selected module";
    commands.actEnableWriteProtectionExecute();
    // Unlike the terminator, write protection applies to the whole selection.
    EXPECT_TRUE(a->GetWriteProtected());
    EXPECT_TRUE(b->GetWriteProtected());
    commands.actDisableWriteProtectionExecute();
    EXPECT_FALSE(b->GetWriteProtected());
    // One repaint for each of the three commands, however many modules it changed.
    EXPECT_EQ(repaints, 3);
}

} // namespace

} // namespace
} // namespace selection_commands_test
