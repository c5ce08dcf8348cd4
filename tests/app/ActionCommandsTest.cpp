// The action and macro commands of the main window over a project of real
// module models, with scripted message boxes, stand-in action dialogs and
// macro wizards registered through the dialog seam, and the action views
// played by the hooks (their selected rows, the column under the mouse).

#include "app/shell/ActionCommands.h"
#include "app/services/ActionDialogs.h"
#include "app/services/AppServices.h"
#include "app/dialogs/ChannelSelectionDialog.h"
#include "app/shell/MacroCommands.h"
#include "app/shell/MainForm.h"
#include "app/shell/Navigator.h"
#include "app/project/Project.h"
#include "app/project/ProjectQueries.h"
#include "app/services/VersionInfo.h"
#include "catalogue/ActionMacro.h"
#include "catalogue/BrindoActions.h"
#include "core/ActionLookup.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"
#include "models/XSHB.h"
#include "support/QStringPrinter.h"
#include "support/ScopedFlags.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"
#include "DialogTesting.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <array>
#include <deque>
#include <optional>

namespace action_commands_test {
namespace {

namespace {

// Copies the pointers, not the channels, into a type that EXPECT_EQ can compare and that a
// recorded run can keep after the macro it came from is gone.
std::vector<TChannel *> Vec(const TChannelArray &channels)
{
    return {channels.begin(), channels.end()};
}

// The way back from Vec, in the same order. Nothing is filtered here: a channel scripted twice is
// handed on twice.
TChannelArray ArrayOf(const std::vector<TChannel *> &channels)
{
    TChannelArray array;
    for (TChannel *channel : channels)
        array.Add(channel);
    return array;
}

// The stand-ins registered as the action dialog and the macro wizard. Each
// modal run takes the next scripted answer; what the commands preset is
// recorded. A run nobody scripted fails the test.
class TStandInDialogs
{
public:
    // What one run of the action dialog gives back. The defaults describe an installer who presses
    // OK without touching the two channels, so a test names only what differs.
    struct TActionAnswer
    {
        int Result = mrOk;
        TChannel *Subject = nullptr;   // null: the preset or loaded one
        TChannel *Initiator = nullptr; // null: the preset or loaded one
        int MapNumber = 0;             // the code of this map in the subject's module
        std::array<int, 3> Parameters{};
        QString Refusal;               // non-empty: reading the code raises this
    };
    // What the command had set on the dialog at the moment it ran it modally. Calls that come
    // after the run do not show up here.
    struct TActionRun
    {
        QString Caption;
        TChannel *PresetInitiator = nullptr;
        TChannel *PresetSubject = nullptr;
        // Kept for its address only. The edit may have replaced the action by the time a test
        // looks, so nothing should be read through this pointer after the command.
        const TChannelAction *Loaded = nullptr;
        bool EditMode = false;
    };
    // What one run of the macro wizard gives back. The channel lists are optional so that a test
    // can tell "leave the lists as loaded" from an empty list, which means that nothing is
    // selected.
    struct TWizardAnswer
    {
        int Result = mrOk;
        std::optional<std::vector<TChannel *>> Initiators, Subjects; // none: as loaded
        int MapNumber = 0;                                            // 0: as loaded
        std::array<int, 3> Parameters{};
    };
    struct TWizardRun
    {
        // Set by LoadMacro alone, so it stays false when a command opens the wizard without a
        // macro.
        bool Loaded = false;
        QString Name;
        int MapNumber = 0;
        bool RestrictInitiators = false, RestrictSubjects = false;
        std::vector<TChannel *> InitiatorChoices, Initiators, SubjectChoices, Subjects;
    };

    // Builds an answer from left to right in the order the tests need the values: Act(mrCancel) is
    // enough for a cancelled run, and only a refused action has to spell out the whole row.
    static TActionAnswer Act(int result, TChannel *subject = nullptr, TChannel *initiator = nullptr, int mapNumber = 0,
                             std::array<int, 3> parameters = {}, const QString &refusal = {})
    {
        TActionAnswer answer;
        answer.Result = result;
        answer.Subject = subject;
        answer.Initiator = initiator;
        answer.MapNumber = mapNumber;
        answer.Parameters = parameters;
        answer.Refusal = refusal;
        return answer;
    }
    // The same for the wizard. Passing std::nullopt for a list keeps the loaded channels while the
    // map number or the parameters behind it are still given.
    static TWizardAnswer Wiz(int result, std::optional<std::vector<TChannel *>> initiators = std::nullopt,
                             std::optional<std::vector<TChannel *>> subjects = std::nullopt, int mapNumber = 0,
                             std::array<int, 3> parameters = {})
    {
        TWizardAnswer answer;
        answer.Result = result;
        answer.Initiators = std::move(initiators);
        answer.Subjects = std::move(subjects);
        answer.MapNumber = mapNumber;
        answer.Parameters = parameters;
        return answer;
    }

    // Registers both creators and keeps the ones that were there. They capture this object, so it
    // has to stay where it is until the destructor has taken them out again.
    TStandInDialogs()
    {
        m_previous = SetActionDialogFactory({[this](QWidget *) { return std::unique_ptr<IActionDialog>(new TActionDialog(*this)); },
                                             [this](QWidget *) { return std::unique_ptr<IMacroWizard>(new TWizard(*this)); }});
    }
    // Puts the earlier factory back before checking, so that the registration is undone even when
    // a check fails. The checks catch a dialog the commands did not free and an answer that no run
    // asked for, such as when a command gave up before opening its dialog.
    ~TStandInDialogs()
    {
        SetActionDialogFactory(m_previous);
        EXPECT_EQ(Alive, 0) << "dialogs not freed";
        EXPECT_TRUE(ActionAnswers.empty()) << "action dialog answers left";
        EXPECT_TRUE(WizardAnswers.empty()) << "wizard answers left";
    }

    // Taken from the front, one for each run, so a test with several runs pushes its answers in
    // the order of the commands.
    std::deque<TActionAnswer> ActionAnswers;
    std::vector<TActionRun> ActionRuns;
    std::deque<TWizardAnswer> WizardAnswers;
    std::vector<TWizardRun> WizardRuns;
    // Raised and lowered by the constructors and destructors of both dialog kinds, so one counter
    // covers them together.
    int Alive = 0;

private:
    // Collects the presets in m_run until it is run, then holds the scripted answer in m_answer.
    // The getters prefer the answer and fall back on the preset, as a dialog does whose fields
    // were left alone.
    class TActionDialog : public IActionDialog
    {
    public:
        explicit TActionDialog(TStandInDialogs &owner) : m_owner(owner) { ++m_owner.Alive; }
        ~TActionDialog() override { --m_owner.Alive; }
        void SetCaption(const QString &caption) override { m_run.Caption = caption; }
        void SetInitiator(TChannel *channel) override { m_run.PresetInitiator = channel; }
        void SetSubject(TChannel *channel) override { m_run.PresetSubject = channel; }
        // Takes both ends of the action as presets too, so an edit answered without channels
        // returns the ones the action already had.
        void LoadAction(const TChannelAction *action) override
        {
            m_run.Loaded = action;
            m_run.PresetInitiator = action->GetInitiator();
            m_run.PresetSubject = action->GetSubject();
        }
        int ShowModal() override { return Run(false); }
        int ShowEditModal() override { return Run(true); }
        TChannel *GetSubject() const override { return m_answer.Subject ? m_answer.Subject : m_run.PresetSubject; }
        TChannel *GetInitiator() const override { return m_answer.Initiator ? m_answer.Initiator : m_run.PresetInitiator; }
        // Turns the scripted map number into the code that the subject's own module uses for it. A
        // subject must have been preset or scripted, as it is dereferenced here. The refusal comes
        // first, so it is raised whatever the map number is.
        int GetActionCode() const override
        {
            if (!m_answer.Refusal.isEmpty())
                throw Exception(m_answer.Refusal);
            return GetActionCode(*GetSubject()->GetParent(), m_answer.MapNumber);
        }
        int GetParameter1() const override { return m_answer.Parameters[0]; }
        int GetParameter2() const override { return m_answer.Parameters[1]; }
        int GetParameter3() const override { return m_answer.Parameters[2]; }

    private:
        // The member functions of this name hide the global one inside the class. Without the
        // leading :: the call would find this function again and never end.
        static int GetActionCode(const TModule &module, int fullNumber) { return ::GetActionCode(module, fullNumber); }
        // Both modal calls end here and differ only in the recorded mode. The run is stored before
        // the answers are looked at, so an unexpected one still appears in ActionRuns.
        int Run(bool edit)
        {
            m_run.EditMode = edit;
            m_owner.ActionRuns.push_back(m_run);
            if (m_owner.ActionAnswers.empty()) {
                // Does not stop the test by itself, so the command gets a cancel to end on.
                ADD_FAILURE() << "unexpected action dialog";
                return mrCancel;
            }
            // Copied before the pop, because the reference that front() gives ends with the
            // element.
            m_answer = m_owner.ActionAnswers.front();
            m_owner.ActionAnswers.pop_front();
            return m_answer.Result;
        }
        TStandInDialogs &m_owner;
        TActionRun m_run;
        TActionAnswer m_answer;
    };

    // Works like the action dialog: the loaded macro goes into m_run, the scripted answer into
    // m_answer, and each getter chooses between the two on its own. A test can so change the
    // subjects and keep the loaded initiators and map.
    class TWizard : public IMacroWizard
    {
    public:
        explicit TWizard(TStandInDialogs &owner) : m_owner(owner) { ++m_owner.Alive; }
        ~TWizard() override { --m_owner.Alive; }
        void LoadMacro(const TBrindoActionMacro &macro) override
        {
            // Filled by position, so the values have to stand in the order in which TWizardRun
            // declares its fields. A macro without a map is recorded as number 0.
            m_run = {true,
                     macro.Name,
                     macro.Map ? macro.Map->GetFullNumber() : 0,
                     macro.RestrictInitiators,
                     macro.RestrictSubjects,
                     Vec(macro.InitiatorChoices),
                     Vec(macro.Initiators),
                     Vec(macro.SubjectChoices),
                     Vec(macro.Subjects)};
        }
        int ShowModal() override
        {
            m_owner.WizardRuns.push_back(m_run);
            if (m_owner.WizardAnswers.empty()) {
                ADD_FAILURE() << "unexpected macro wizard";
                return mrCancel;
            }
            m_answer = m_owner.WizardAnswers.front();
            m_owner.WizardAnswers.pop_front();
            return m_answer.Result;
        }
        TChannelArray GetSelectedInitiators() const override
        {
            return ArrayOf(m_answer.Initiators ? *m_answer.Initiators : m_run.Initiators);
        }
        TChannelArray GetSelectedSubjects() const override
        {
            return ArrayOf(m_answer.Subjects ? *m_answer.Subjects : m_run.Subjects);
        }
        // A wizard opened without a macro has no loaded number to fall back on, so its answer must
        // name a map, as the test of the wizard's own macro does with 102.
        const TBrindoActionMap *GetActionMap() const override
        {
            return ActionsLoader->GetActionMap(m_answer.MapNumber ? m_answer.MapNumber : m_run.MapNumber);
        }
        int GetParameter1() const override { return m_answer.Parameters[0]; }
        int GetParameter2() const override { return m_answer.Parameters[1]; }
        int GetParameter3() const override { return m_answer.Parameters[2]; }

    private:
        TStandInDialogs &m_owner;
        TWizardRun m_run;
        TWizardAnswer m_answer;
    };

    // The factory found at construction, put back by the destructor.
    TActionDialogFactory m_previous;
};

// The n-th channel of that kind in the module.
TChannel *ChannelOf(const TModule &module, TChannelType type, int n = 0)
{
    // The count goes down only on a channel of the right kind, since && does not reach n--
    // otherwise. With n = 1 the first relay compares 1 with 0 and lowers n, and the second one
    // matches.
    for (TChannel *channel : module.Channels())
        if (channel->GetTypeId() == type && n-- == 0)
            return channel;
    // Fewer than n + 1 such channels. Callers that dereference the result must know that the
    // module has enough of them.
    return nullptr;
}

// (initiator, subject, code, P1) of every action whose subject is Channel.
using TActionFacts = std::tuple<TChannel *, TChannel *, int, int>;
// A channel's list holds its actions in both roles, so those it only initiates are left out. The
// order is that of the list, and an action that stands in it twice gives two tuples. P2 and P3 are
// not part of the result.
std::vector<TActionFacts> SubjectActions(const TChannel *channel)
{
    std::vector<TActionFacts> facts;
    const TChannelActions &actions = channel->Actions();
    for (int i = 0; i < actions.GetCount(); ++i)
        if (const TChannelAction *a = actions.GetItem(i); a->GetSubject() == channel)
            facts.emplace_back(a->GetInitiator(), a->GetSubject(), a->GetActionCode(), a->GetParam(0));
    return facts;
}

// Adds up the counts of the modules. An action between two modules counts once: two links from one
// button to relays of two modules give 2.
int ActionTotal(const TProject &project)
{
    int total = 0;
    for (const TModule *module : project.Modules())
        total += module->GetActionCount();
    return total;
}

// A project with two push button modules and two relay modules, and the commands under test
// working on it. The hooks take the place of the action views: a test fills the row lists, the
// column and the selection, scripts the dialogs, runs a command and then looks at the model, the
// memory images and what the hooks recorded.
class ActionCommandsTest : public ::testing::Test
{
protected:
    // Members are set up in the order of their declaration, and m_previousVersion is the last one.
    // The version record is thus in place before the body creates modules, but not yet while the
    // project and the commands are constructed.
    ActionCommandsTest() : m_previousVersion(ReplaceVersionInfo(std::make_unique<TVersionInfo>(QStringLiteral("tarnwell"), ProgramVersionRecord())))
    {
        store.Start();
        // Addresses are given as hexadecimal text: the module at "10" is the one that
        // FindByAddress(0x10) returns.
        buttons = AddModule(XBT8B, "01", 0x1000);
        otherButtons = AddModule(XBT8B, "02", 0x1000);
        relays = AddModule(XRL4, "10", 0x1025);
        relay = AddModule(XRL1, "11", 0x1025);
        TActionViewsHooks &hooks = commands.Hooks;
        // The lists are read when a command asks for them, so a test can fill them after the
        // commands were constructed.
        hooks.SelectedNodes = [this](TActionViewId view) { return view == TActionViewId::Initiator ? initiatorRows : subjectRows; };
        hooks.ColumnUnderMouse = [this](TActionViewId) { return column; };
        hooks.FocusActionNode = [this](TChannelAction *action) { focused.push_back(action); };
        // Rebuilt views hold none of the rows they had.
        hooks.RebuildActionViews = [this] {
            // Clearing the lists means that a command has to take its rows before it rebuilds the
            // views. A test that runs several commands fills the rows again before each.
            ++rebuilds;
            initiatorRows.clear();
            subjectRows.clear();
        };
        // Plays the navigator: going to a channel replaces the whole selection with it, which is
        // what a command run afterwards would find.
        hooks.SelectChannelNode = [this](TChannel *channel) {
            navigated.push_back(channel);
            selection.Clear();
            selection.Channels = {channel};
        };
    }
    ~ActionCommandsTest() override { ReplaceVersionInfo(std::move(m_previousVersion)); }

    // Makes sure that the catalogue gives these modules a code for the maps the tests rest on, 135
    // for the buttons and 101 for the relays. It is done here because a fatal assertion cannot be
    // used in a constructor.
    void SetUp() override
    {
        for (TModule *module : {buttons, otherButtons, relays, relay})
            ASSERT_GE(GetActionCode(*module, module == buttons || module == otherButtons ? 135 : 101), 0)
                << module->GetCaption().toStdString();
    }

    TModule *AddModule(TModuleType type, const char *addresses, int build)
    {
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
        return Place(std::move(module), addresses, build);
    }
    // Address and build are set first, then the defaults, and the image is written last so that it
    // agrees with the model. Tests that compare images rely on that starting point. The project
    // takes over the module, hence the plain pointer is fetched before release(). Separate from
    // AddModule for modules that a test constructs by class.
    TModule *Place(std::unique_ptr<TModule> module, const char *addresses, int build)
    {
        module->Addresses().SetText(QString::fromLatin1(addresses));
        module->SetBuild(build);
        module->ResetToDefaults();
        module->SaveToMemory();
        TModule *placed = module.get();
        project.Modules().Add(module.release());
        return placed;
    }
    // Looks the channel up through the member on every call, so it also gives the right one after
    // a test has pointed buttons at a reloaded module.
    TChannel *Button(int n = 0) const { return ChannelOf(*buttons, chPushButton, n); }
    TChannel *Relay(int n = 0) const { return ChannelOf(*relays, chRelay, n); }

    // Adds an action straight to the model, past the dialog and the commands. The code comes from
    // the subject's module. The image is not written here: a test that compares images calls
    // SaveToMemory after linking.
    TChannelAction *Link(TChannel *initiator, TChannel *subject, int mapNumber, int p1 = 0)
    {
        TChannelAction *action = subject->Actions().Add(initiator, GetActionCode(*subject->GetParent(), mapNumber));
        EXPECT_NE(action, nullptr);
        // The check above does not end the function, so a refused action must not be touched.
        if (action)
            action->SetParam(0, static_cast<std::uint8_t>(p1));
        return action;
    }
    static ActionNode Row(TChannelAction *action, TChannel *channel)
    {
        return {TActionNodeKind::akAction, action, channel};
    }
    // Carries a channel but no action, so a command that took the action without looking at the
    // kind would get null.
    static ActionNode Heading(TChannel *channel) { return {TActionNodeKind::akGroup, nullptr, channel}; }

    // The main window sets the flags from the settings; they come back after each test.
    TScopedShellFlags shellFlags;
    TTemporarySettings store;
    TScriptedUiServices ui;
    // Declared before the project and the commands, and so destroyed after them. A dialog still
    // held by the commands is therefore gone when the destructor counts.
    TStandInDialogs dialogs;
    TProject project;
    TSelection selection;
    // Works on the fixture's project and selection themselves, so what a test puts into the
    // selection is seen by the next command.
    TActionCommands commands{project, selection, nullptr};
    TModule *buttons = nullptr, *otherButtons = nullptr, *relays = nullptr, *relay = nullptr;

    QList<ActionNode> initiatorRows, subjectRows;
    // -1 stands for no cell under the mouse, which lets the edit command open its dialog. 0 and 2
    // are the cells of the initiator and the subject.
    int column = -1;
    int rebuilds = 0;
    std::vector<TChannelAction *> focused;
    std::vector<TChannel *> navigated;

private:
    std::unique_ptr<TVersionInfo> m_previousVersion;
};

// ---------------------------------------------------------------------------
// Adding

TEST_F(ActionCommandsTest, AddPresetsTheSelectedChannelByItsKind)
{
    struct TCase
    {
        const char *Name;
        std::function<void()> Select;
        TChannel *Initiator, *Subject;
    };
    // What the first channel of the relay module can do is not fixed here, so the expected preset
    // is worked out from its roles. The subject role wins when it has both, and at most one of the
    // two pointers is set.
    TChannel *first = relays->Channels().GetItem(0);
    TChannel *firstIfSubject = first->HasActionType(atSubject) ? first : nullptr;
    TChannel *firstIfInitiator = !firstIfSubject && first->HasActionType(atInitiator) ? first : nullptr;
    const TCase cases[] = {
        {"a push button is the initiator", [&] { selection.Channels = {Button(2)}; }, Button(2), nullptr},
        {"a relay is the subject", [&] { selection.Channels = {Relay(1)}; }, nullptr, Relay(1)},
        {"two channels: nothing", [&] { selection.Channels = {Button(0), Relay(0)}; }, nullptr, nullptr},
        {"a module: its first channel", [&] { selection.Modules = {relays}; }, firstIfInitiator, firstIfSubject},
        {"nothing selected", [] {}, nullptr, nullptr},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Channels and modules are both emptied, so that the module case is not decided by a
        // channel left from the case before.
        selection.Clear();
        c.Select();
        dialogs.ActionRuns.clear();
        // Cancelling is enough, since the presets are recorded before the answer is used, and it
        // keeps the project empty for the check at the end.
        dialogs.ActionAnswers.push_back(TStandInDialogs::Act(mrCancel));
        commands.actAddActionExecute();
        ASSERT_EQ(dialogs.ActionRuns.size(), 1u);
        const TStandInDialogs::TActionRun &run = dialogs.ActionRuns.front();
        EXPECT_EQ(run.Caption, QStringLiteral("Ajouter action"));
        EXPECT_FALSE(run.EditMode);
        EXPECT_EQ(run.PresetInitiator, c.Initiator);
        EXPECT_EQ(run.PresetSubject, c.Subject);
    }
    EXPECT_EQ(ActionTotal(project), 0) << "cancelled: nothing stored";
}

TEST_F(ActionCommandsTest, AddStoresTheDialogsChoiceAndEncodesTheSubjectsModule)
{
    selection.Channels = {Button(0)};
    // A copy of the bytes, which stays as it is while the command encodes the module.
    const TRawMemory before = relays->Memory().GetMemory();
    // No initiator is scripted, so the stored action can only have got Button(0) from the preset
    // that the command made out of the selection.
    dialogs.ActionAnswers.push_back(TStandInDialogs::Act(mrOk, Relay(2), nullptr, 101, {7, 8, 9}));
    commands.actAddActionExecute();

    ASSERT_EQ(Relay(2)->Actions().GetCount(), 1);
    const TChannelAction *action = Relay(2)->Actions().GetItem(0);
    EXPECT_EQ(action->GetInitiator(), Button(0));
    EXPECT_EQ(action->GetActionCode(), GetActionCode(*relays, 101));
    EXPECT_EQ(action->GetParam(0), 7);
    EXPECT_EQ(action->GetParam(1), 8);
    EXPECT_EQ(action->GetParam(2), 9);
    EXPECT_NE(relays->Memory().GetMemory(), before) << "the new record is in the image";
    EXPECT_GE(rebuilds, 1);

    // The same again is an exact duplicate: it goes, and the image stays.
    const TRawMemory withOne = relays->Memory().GetMemory();
    // Subject, initiator, code and the three parameters are the same as before, and the list must
    // still hold one action afterwards.
    dialogs.ActionAnswers.push_back(TStandInDialogs::Act(mrOk, Relay(2), nullptr, 101, {7, 8, 9}));
    commands.actAddActionExecute();
    EXPECT_EQ(Relay(2)->Actions().GetCount(), 1);
    EXPECT_EQ(relays->Memory().GetMemory(), withOne);
}

// The relay module holds an action of a button module that is not in the
// project: the record is kept as read. The installer adds that module and
// gives the same action through the dialog: the module gets it once. An
// action with other parameters is another record beside the kept one.
TEST_F(ActionCommandsTest, AddingAnActionTheModuleKeptAsReadWritesItOnce)
{
    Link(Button(0), Relay(2), 101, 7)->SetParam(1, 8);
    relays->SaveToMemory();
    // A copy to work on. The module's own image is left alone until RestoreImages puts the changed
    // one in.
    TRawMemory image = relays->Memory().GetMemory();
    // That record, moved to a button module at 0x20.
    const std::vector<std::uint8_t> record = {0x01, Button(0)->GetId(),
                                              static_cast<std::uint8_t>(GetActionCode(*relays, 101)), 7, 8, 0};
    // The six bytes are the address of the initiator's module, the channel's id, the code and the
    // parameters 7, 8 and 0. The match starts at the address byte, so writing through this
    // iterator changes 0x01 to 0x20 and nothing else of the record.
    const auto at = std::search(image.begin(), image.end(), record.begin(), record.end());
    ASSERT_NE(at, image.end());
    *at = 0x20;

    struct TCase
    {
        const char *Name;
        std::array<int, 3> Parameters;
        bool KeptStays;
    };
    const TCase cases[] = {{"the same action", {7, 8, 0}, false}, {"other parameters", {7, 9, 0}, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Both cases start from the same changed image. It is decoded while no module has address
        // 20, which is why the model shows no action although the record is in the memory.
        relays->Memory().RestoreImages(image, image);
        relays->LoadFromMemory();
        ASSERT_EQ(Relay(2)->Actions().GetCount(), 0);
        // Must come after the decoding above. With the module already there, the record would be
        // read as an ordinary action, as the second decoding further down does.
        TModule *joined = AddModule(XBT8B, "20", 0x1000);
        TChannel *button = ChannelOf(*joined, chPushButton, 0);
        // The record names the button by its id, so the new module's first button has to have the
        // one that was written into it.
        ASSERT_EQ(button->GetId(), Button(0)->GetId());

        selection.Channels = {button};
        dialogs.ActionAnswers.push_back(TStandInDialogs::Act(mrOk, Relay(2), nullptr, 101, c.Parameters));
        commands.actAddActionExecute();
        ASSERT_EQ(Relay(2)->Actions().GetCount(), 1);

        // Read back: the kept action and the user's, each once.
        relays->LoadFromMemory();
        const int code = GetActionCode(*relays, 101);
        // The tuples hold P1 only. In the second case the kept action (7, 8) and the new one (7,
        // 9) therefore look alike, and it is their number that tells whether both are there.
        std::vector<TActionFacts> expected = {{button, Relay(2), code, 7}};
        if (c.KeptStays)
            expected.push_back({button, Relay(2), code, 7});
        EXPECT_EQ(SubjectActions(Relay(2)), expected);
        if (!c.KeptStays) {
            EXPECT_TRUE(relays->Memory().GetMemory() == image) << "the module's table as it was";
        }
        // Frees address 20 for the next case, which again has to start without that module. The
        // selection still points to one of its channels and is emptied with it.
        project.Modules().Remove(joined);
        selection.Clear();
    }
}

TEST_F(ActionCommandsTest, AddRefusesAnUnaddressedModuleAndStoresNothingForAnInitiatorThatCannotInitiate)
{
    TModule *unaddressed = AddModule(XBT8B, "FF", 0x1000);
    selection.Channels = {ChannelOf(*unaddressed, chPushButton)};
    // Scripted before the command, because the message box comes up while the command runs.
    ui.Acknowledge(QStringLiteral("Il est impossible d'ajouter une action: le module n'a pas encore d'adresse."));
    commands.actAddActionExecute();
    EXPECT_TRUE(dialogs.ActionRuns.empty());

    // A nil action from the list: nothing is stored, the command ends as usual.
    TChannel *mute = Relay(3);
    // Takes the initiator role away from this relay, so the dialog can return a channel that the
    // subject's list does not accept as initiator.
    mute->SetActionType({atSubject});
    selection.Channels = {Relay(0)};
    dialogs.ActionAnswers.push_back(TStandInDialogs::Act(mrOk, Relay(0), mute, 101));
    const int before = rebuilds;
    commands.actAddActionExecute();
    EXPECT_EQ(ActionTotal(project), 0);
    EXPECT_GT(rebuilds, before);
}

// ---------------------------------------------------------------------------
// Editing

TEST_F(ActionCommandsTest, EditReplacesTheActionAndFocusesTheNewOne)
{
    TChannelAction *old = Link(Button(0), Relay(0), 101, 5);
    relays->SaveToMemory();
    // The row stands in the initiator view, so its channel is the button. The edit below keeps
    // that button, and for this reason no navigation is expected.
    initiatorRows = {Row(old, Button(0))};
    // Neither channel is scripted, so both come from the loaded action. Only the map and P1
    // change, from 101 with 5 to 102 with 3.
    dialogs.ActionAnswers.push_back(TStandInDialogs::Act(mrOk, nullptr, nullptr, 102, {3, 0, 0}));
    commands.actEditActionExecute();

    ASSERT_EQ(dialogs.ActionRuns.size(), 1u);
    EXPECT_TRUE(dialogs.ActionRuns[0].EditMode);
    EXPECT_EQ(dialogs.ActionRuns[0].Loaded, old);
    EXPECT_EQ(SubjectActions(Relay(0)),
              (std::vector<TActionFacts>{{Button(0), Relay(0), GetActionCode(*relays, 102), 3}}));
    EXPECT_EQ(Button(0)->Actions().GetCount(), 1) << "the old action left the initiator's list too";
    ASSERT_EQ(focused.size(), 1u);
    // The focus has to go to the action now in the list, as the row's own action was replaced.
    EXPECT_EQ(focused[0], Relay(0)->Actions().GetItem(0));
    EXPECT_TRUE(navigated.empty()) << "the row's channel is still part of the action";
}

TEST_F(ActionCommandsTest, EditMovingTheSubjectToAnotherModuleSelectsItAndEncodesBothModules)
{
    TChannelAction *old = Link(Button(0), Relay(0), 101);
    relays->SaveToMemory();
    // Taken after encoding, so it contains the old record. Without the SaveToMemory above, the
    // later comparison would not show that the record was removed.
    const TRawMemory relaysWithAction = relays->Memory().GetMemory();
    const TRawMemory relayBefore = relay->Memory().GetMemory();
    TChannel *other = ChannelOf(*relay, chRelay);
    // A row of the subject view, standing for Relay(0). Once the action has moved, this channel
    // has no part in it, and the command has to go to the new subject instead.
    subjectRows = {Row(old, Relay(0))};
    dialogs.ActionAnswers.push_back(TStandInDialogs::Act(mrOk, other, nullptr, 101));
    commands.actEditActionExecute();

    EXPECT_EQ(navigated, std::vector<TChannel *>{other});
    EXPECT_EQ(selection.Channels, std::vector<TChannel *>{other});
    EXPECT_TRUE(SubjectActions(Relay(0)).empty());
    EXPECT_EQ(SubjectActions(other).size(), 1u);
    EXPECT_NE(relays->Memory().GetMemory(), relaysWithAction) << "the old record left the old module's image";
    EXPECT_NE(relay->Memory().GetMemory(), relayBefore);
}

TEST_F(ActionCommandsTest, AFailedEditKeepsTheOldActionAsItWas)
{
    TChannelAction *old = Link(Button(0), Relay(0), 101, 42);
    relays->SaveToMemory();
    const TRawMemory image = relays->Memory().GetMemory();
    TChannel *mute = Relay(3);
    mute->SetActionType({atSubject});
    struct TCase
    {
        const char *Name;
        TStandInDialogs::TActionAnswer Answer;
        const char *Message;
    };
    // Two ways to fail after OK. In the first, reading the code raises an exception before
    // anything can be added. In the second, the add itself yields no action, because the chosen
    // initiator lacks that role.
    const TCase cases[] = {
        {"the list refuses the action",
         TStandInDialogs::Act(mrOk, nullptr, nullptr, 102, {1, 2, 3}, QStringLiteral("Action limit reached")),
         "Action limit reached"},
        {"no action returned", TStandInDialogs::Act(mrOk, nullptr, mute, 102), "Veuillez choisir un initiateur valable."},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Filled again for each case, in case the views were rebuilt by the one before.
        initiatorRows = {Row(old, Button(0))};
        dialogs.ActionAnswers.push_back(c.Answer);
        ui.Acknowledge(QString::fromUtf8(c.Message));
        commands.actEditActionExecute();
        ASSERT_EQ(Relay(0)->Actions().GetCount(), 1);
        // Compares the address as well as the content: the old action has to be the same object,
        // not a copy put back after the failure.
        EXPECT_EQ(Relay(0)->Actions().GetItem(0), old);
        EXPECT_EQ(SubjectActions(Relay(0)), (std::vector<TActionFacts>{{Button(0), Relay(0), GetActionCode(*relays, 101), 42}}));
        EXPECT_EQ(Button(0)->Actions().GetCount(), 1);
        EXPECT_EQ(relays->Memory().GetMemory(), image);
        EXPECT_TRUE(focused.empty());
    }
}

TEST_F(ActionCommandsTest, EditOnTheInitiatorOrSubjectCellGoesToThatChannel)
{
    TChannelAction *action = Link(Button(1), Relay(3), 101);
    // In these two columns the edit command navigates instead of editing. Column 0 leads to the
    // initiator, column 2 to the subject.
    const struct
    {
        int Column;
        TChannel *Target;
    } cases[] = {{0, Button(1)}, {2, Relay(3)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Column);
        navigated.clear();
        focused.clear();
        column = c.Column;
        // The row is in the subject view both times, so it is the column and not the view that
        // decides which channel is chosen.
        subjectRows = {Row(action, Relay(3))};
        commands.actEditActionExecute();
        EXPECT_EQ(navigated, std::vector<TChannel *>{c.Target});
        EXPECT_EQ(focused, std::vector<TChannelAction *>{action});
    }
    EXPECT_TRUE(dialogs.ActionRuns.empty());

    // Headings first, or nothing selected: nothing happens.
    column = -1;
    // The action in the second row does not help: with a heading in front, the command finds
    // nothing to edit.
    initiatorRows = {Heading(Button(1)), Row(action, Button(1))};
    subjectRows.clear();
    commands.actEditActionExecute();
    EXPECT_TRUE(dialogs.ActionRuns.empty());
    EXPECT_FALSE(commands.InitiatorActionSelected());
}

// ---------------------------------------------------------------------------
// Deleting

TEST_F(ActionCommandsTest, DeleteSkipsHeadingsAndDeletesEveryActionOnce)
{
    // A heading alone: no question, nothing deleted.
    TChannelAction *a = Link(Button(0), Relay(0), 101);
    // The subject is in the other relay module, so a single deletion has to update two images.
    TChannelAction *b = Link(Button(0), ChannelOf(*relay, chRelay), 102);
    // No answer is scripted, as no question may come up for a heading.
    initiatorRows = {Heading(Button(0))};
    commands.actDeleteActionExecute();
    EXPECT_EQ(ActionTotal(project), 2);

    // Declined: nothing deleted.
    initiatorRows = {Row(a, Button(0)), Heading(Button(0)), Row(b, Button(0))};
    ui.Answer(mrNo, QStringLiteral("Supprimer les actions sélectionnées?"));
    commands.actDeleteActionExecute();
    EXPECT_EQ(ActionTotal(project), 2);

    // Link leaves the images alone, so both modules are encoded here to get the two records into
    // them. Only then do the comparisons at the end show that the deletion took them out.
    relays->SaveToMemory();
    relay->SaveToMemory();
    const TRawMemory relaysImage = relays->Memory().GetMemory();
    const TRawMemory relayImage = relay->Memory().GetMemory();
    initiatorRows = {Row(a, Button(0)), Heading(Button(0)), Row(b, Button(0))};
    ui.Answer(mrYes, QStringLiteral("Supprimer les actions sélectionnées?"));
    commands.actDeleteActionExecute();
    EXPECT_EQ(ActionTotal(project), 0);
    EXPECT_EQ(Button(0)->Actions().GetCount(), 0);
    EXPECT_NE(relays->Memory().GetMemory(), relaysImage);
    EXPECT_NE(relay->Memory().GetMemory(), relayImage);
}

TEST_F(ActionCommandsTest, ASelfActionSelectedTwiceIsDeletedOnce)
{
    // A channel that is both initiator and subject of one action stands in
    // its list, and so in the initiator view, twice.
    TChannel *channel = nullptr;
    // Takes the first channel that has both roles and whose module knows map 101. The kind of
    // channel does not matter to the test.
    for (TModule *module : project.Modules())
        for (TChannel *c : module->Channels())
            if (!channel && c->HasActionType(atInitiator) && c->HasActionType(atSubject) && ChannelSupportsActionMap(ActionsLoader->GetActionMap(101), *c))
                channel = c;
    ASSERT_NE(channel, nullptr);
    TChannelAction *self = Link(channel, channel, 101);
    TChannelAction *other = Link(Button(0), channel, 101);
    // Two entries for the action on itself and one for the button's action.
    ASSERT_EQ(channel->Actions().GetCount(), 3);
    // Two rows, one action. The command must go by distinct actions, or it would delete the second
    // row's action after it is already gone.
    initiatorRows = {Row(self, channel), Row(self, channel)};
    ui.Answer(mrYes);
    commands.actDeleteActionExecute();
    ASSERT_EQ(channel->Actions().GetCount(), 1);
    EXPECT_EQ(channel->Actions().GetItem(0), other);
}

// ---------------------------------------------------------------------------
// Dropping channels on each other

TEST_F(ActionCommandsTest, CanLinkChannelsByRoles)
{
    // Four relays of one module get fixed roles, so that the results depend on the roles alone and
    // not on what a relay can do by default.
    TChannel *initiator = Relay(0);
    TChannel *subject = Relay(1);
    TChannel *both = Relay(2);
    TChannel *none = Relay(3);
    initiator->SetActionType({atInitiator});
    subject->SetActionType({atSubject});
    both->SetActionType({atSubject, atInitiator});
    none->SetActionType({});
    // A plain drop between an initiator and a subject is accepted in both directions, since the
    // roles tell which end is which. For a copy the direction counts: initiator to subject is
    // accepted, the reverse is not. A channel dropped on itself is refused either way, even with
    // both roles.
    const struct
    {
        TChannel *Source, *Target;
        bool Copy, Accepted;
    } cases[] = {
        {both, both, false, false},          {both, both, true, false},
        {initiator, subject, false, true},   {subject, initiator, false, true},
        {initiator, initiator, false, false}, {subject, subject, false, false},
        {initiator, subject, true, true},    {subject, initiator, true, false},
        {none, subject, true, true},         {none, subject, false, false},
    };
    for (const auto &k : cases)
        EXPECT_EQ(TActionCommands::CanLinkChannels(k.Source, k.Target, k.Copy), k.Accepted)
            << k.Source->GetId() << " -> " << k.Target->GetId() << (k.Copy ? " copy" : " move");
}

TEST_F(ActionCommandsTest, APlainDropOpensTheDialogWithBothPresetAndKeepsToTheActionLimit)
{
    // Without scripted channels the action can only get its ends from the presets, so the stored
    // action also proves that the presets were used.
    dialogs.ActionAnswers.push_back(TStandInDialogs::Act(mrOk, nullptr, nullptr, 101, {4, 0, 0}));
    commands.AddActionBetween(Button(3), Relay(1));
    ASSERT_EQ(dialogs.ActionRuns.size(), 1u);
    EXPECT_EQ(dialogs.ActionRuns[0].PresetInitiator, Button(3));
    EXPECT_EQ(dialogs.ActionRuns[0].PresetSubject, Relay(1));
    EXPECT_EQ(SubjectActions(Relay(1)), (std::vector<TActionFacts>{{Button(3), Relay(1), GetActionCode(*relays, 101), 4}}));

    // A full module takes no more.
    TChannel *target = ChannelOf(*relay, chRelay);
    // Fills the module up to its limit with actions that all differ: the low byte of i goes to P1
    // and the high byte to P2. For i = 300 that is button 4 with P1 = 44 and P2 = 1.
    for (int i = relay->GetActionCount(); i < relay->GetMaxActions(); ++i)
        Link(ChannelOf(*otherButtons, chPushButton, i % 8), target, 101, i & 0xFF)->SetParam(1, static_cast<std::uint8_t>(i >> 8));
    // The limit is met only after the dialog was answered. The destructor of the scripted dialogs
    // would report this answer if the command had refused earlier.
    dialogs.ActionAnswers.push_back(TStandInDialogs::Act(mrOk, nullptr, nullptr, 102));
    ui.Acknowledge(QStringLiteral("Quantité maximale d'actions déjà atteinte"));
    commands.AddActionBetween(Button(3), target);
    EXPECT_EQ(relay->GetActionCount(), relay->GetMaxActions());
}

TEST_F(ActionCommandsTest, ACopyDropCopiesWhatTheTargetSupportsAndSaysWhatItCouldNot)
{
    // The button's three actions: two the second button can take over, one
    // with a code no catalogue knows.
    Link(Button(0), Relay(0), 101, 1);
    Link(Button(0), ChannelOf(*relay, chRelay), 102, 2);
    // On a module of its own, whose image the copy never encodes.
    TModule *odd = AddModule(XRL4, "12", 0x1025);
    // Added directly, since Link starts from a map number and this code belongs to no map.
    TChannelAction *unknown = ChannelOf(*odd, chRelay)->Actions().Add(Button(0), 0xEE);
    ASSERT_NE(unknown, nullptr);
    ASSERT_EQ(ActionMapOf(*unknown), nullptr);
    TChannel *target = ChannelOf(*otherButtons, chPushButton, 4);

    // Two of the three: the action with the unknown code is not counted in the question, and the
    // second message then tells about it.
    ui.Answer(mrYes, QStringLiteral("Êtes-vous sûr de vouloir copier 2 action(s) vers ce canal?"));
    ui.Acknowledge(QStringLiteral("Toutes les actions n'ont pas pu être copiées, le canal de destination n'est pas "
                                  "compatible avec certaines actions"));
    commands.CopyChannelActions(Button(0), target);
    // The copy adds an action with the new initiator after the old one. The source keeps its own,
    // and code and P1 are carried over.
    EXPECT_EQ(SubjectActions(Relay(0)), (std::vector<TActionFacts>{{Button(0), Relay(0), GetActionCode(*relays, 101), 1},
                                                                    {target, Relay(0), GetActionCode(*relays, 101), 1}}));
    EXPECT_EQ(SubjectActions(ChannelOf(*relay, chRelay)).size(), 2u);
    EXPECT_EQ(target->Actions().GetCount(), 2);
    EXPECT_EQ(ChannelOf(*odd, chRelay)->Actions().GetCount(), 1);

    // Declined: nothing copied, and still told.
    ui.Answer(mrNo);
    // Relay(0) is the subject of two actions by now, so there is something to ask about.
    commands.CopyChannelActions(Relay(0), ChannelOf(*relay, chRelay, 0));
    EXPECT_EQ(SubjectActions(ChannelOf(*relay, chRelay)).size(), 2u);
}

// ---------------------------------------------------------------------------
// Macros

TEST_F(ActionCommandsTest, AllOnPresetsTheWizardAndARunTwiceCreatesNoDuplicates)
{
    selection.Channels = {Button(0), Button(1)};
    // Makes this relay virtual. It should then be missing from the preset subjects, which the
    // check on the recorded run confirms.
    ChannelOf(*relay, chRelay)->SetOptions({coVirtual});
    for (int run = 0; run < 2; ++run) {
        // Lists and map stay as loaded, so the second run asks for exactly the actions that the
        // first one created.
        dialogs.WizardAnswers.push_back(TStandInDialogs::Wiz(mrOk, std::nullopt, std::nullopt, 0, {10, 0, 0}));
        commands.Macros().actMacroAllOnExecute();
    }
    ASSERT_EQ(dialogs.WizardRuns.size(), 2u);
    // A copy and not a reference, because the cancelled run below adds to WizardRuns and may move
    // its elements.
    const TStandInDialogs::TWizardRun run = dialogs.WizardRuns[0];
    EXPECT_TRUE(run.Loaded);
    EXPECT_EQ(run.Name, QStringLiteral("Tout allumer"));
    EXPECT_EQ(run.MapNumber, 101);
    EXPECT_FALSE(run.RestrictInitiators);
    EXPECT_TRUE(run.RestrictSubjects);
    EXPECT_EQ(run.Initiators, (std::vector<TChannel *>{Button(0), Button(1)}));
    EXPECT_EQ(run.SubjectChoices, Vec(GetChannelsForAction(project, ActionsLoader->GetActionMap(101))));
    EXPECT_EQ(run.Subjects, Vec(WithoutVirtualChannels(ArrayOf(run.SubjectChoices))));
    EXPECT_FALSE(std::count(run.Subjects.begin(), run.Subjects.end(), ChannelOf(*relay, chRelay)));

    for (TChannel *subject : run.Subjects) {
        SCOPED_TRACE(subject->GetFullCaption().toStdString());
        const int code = GetActionCode(*subject->GetParent(), 101);
        // One action for each selected button after two runs. Without the check for duplicates
        // there would be four.
        EXPECT_EQ(SubjectActions(subject), (std::vector<TActionFacts>{{Button(0), subject, code, 10}, {Button(1), subject, code, 10}}));
    }
    EXPECT_EQ(ActionTotal(project), 2 * static_cast<int>(run.Subjects.size()));

    // Cancelled: nothing more.
    dialogs.WizardAnswers.push_back(TStandInDialogs::Wiz(mrCancel));
    commands.Macros().actMacroAllOffExecute();
    EXPECT_EQ(dialogs.WizardRuns.back().Name, QStringLiteral("Tout éteindre"));
    EXPECT_EQ(ActionTotal(project), 2 * static_cast<int>(run.Subjects.size()));
}

TEST_F(ActionCommandsTest, TheWizardsOwnMacroLinksEveryPairButAChannelWithItself)
{
    // A relay that can stand on both sides, so that the lists below can pair it with itself.
    TChannel *both = nullptr;
    for (TChannel *c : relays->Channels())
        if (!both && c->HasActionType(atInitiator) && c->HasActionType(atSubject))
            both = c;
    ASSERT_NE(both, nullptr);
    // Two initiators and one subject make two pairs. The pair of the relay with itself is left
    // out, and the button's action remains.
    dialogs.WizardAnswers.push_back(TStandInDialogs::Wiz(mrOk, std::vector<TChannel *>{both, Button(0)}, std::vector<TChannel *>{both}, 102, {0, 0, 0}));
    commands.Macros().actMacroWizardExecute();
    EXPECT_FALSE(dialogs.WizardRuns[0].Loaded) << "a free macro presets nothing";
    EXPECT_EQ(SubjectActions(both), (std::vector<TActionFacts>{{Button(0), both, GetActionCode(*relays, 102), 0}}));
}

TEST_F(ActionCommandsTest, BlindsUpUsesTheFirstGenerationMapOnFirstGenerationModules)
{
    TModule *first = AddModule(XSH1, "20", 0x1000);
    TModule *second = Place(std::make_unique<TXSH1B>(), "21", 0x1000);
    TChannel *firstBlind = ChannelOf(*first, chBlind);
    TChannel *secondBlind = ChannelOf(*second, chBlindV2);
    ASSERT_NE(firstBlind, nullptr);
    ASSERT_NE(secondBlind, nullptr);
    ASSERT_GE(GetActionCode(*first, 107), 0);
    ASSERT_GE(GetActionCode(*second, 109), 0);
    // The two codes have to differ, otherwise the check on the stored action could not tell map
    // 107 from the 113 picked in the wizard.
    ASSERT_NE(GetActionCode(*first, 107), GetActionCode(*first, 113));

    selection.Channels = {Button(0)};
    // The installer picks another action in the wizard: the blinds still go up.
    dialogs.WizardAnswers.push_back(TStandInDialogs::Wiz(mrOk, std::nullopt, std::nullopt, 113, {20, 0, 0}));
    commands.Macros().actMacroBlindsUpExecute();
    const TStandInDialogs::TWizardRun run = dialogs.WizardRuns[0];
    EXPECT_EQ(run.Name, QStringLiteral("Monter tous les volets"));
    // The wizard is loaded with the second generation's map alone, yet its choices hold blinds of
    // both generations.
    EXPECT_EQ(run.MapNumber, 109);
    EXPECT_TRUE(std::count(run.SubjectChoices.begin(), run.SubjectChoices.end(), firstBlind));
    EXPECT_TRUE(std::count(run.SubjectChoices.begin(), run.SubjectChoices.end(), secondBlind));

    // The parameter 20 is taken from the wizard while the map is not: each blind gets the upward
    // action in the code of its own module, 107 here and 109 on the second module.
    EXPECT_EQ(SubjectActions(firstBlind), (std::vector<TActionFacts>{{Button(0), firstBlind, GetActionCode(*first, 107), 20}}));
    EXPECT_EQ(SubjectActions(secondBlind), (std::vector<TActionFacts>{{Button(0), secondBlind, GetActionCode(*second, 109), 20}}));
}

TEST_F(ActionCommandsTest, MonitorStatePresetsOnlySubjectsThatCanShowIt)
{
    selection.Channels = {Relay(0), Button(2)};
    // The test rests on this: a relay that supported map 135 would rightly be preset as a subject.
    ASSERT_FALSE(ChannelSupportsActionMap(ActionsLoader->GetActionMap(135), *Relay(0)));
    dialogs.WizardAnswers.push_back(TStandInDialogs::Wiz(mrCancel));
    commands.Macros().actMacroMonitoringExecute();
    const TStandInDialogs::TWizardRun run = dialogs.WizardRuns[0];
    EXPECT_EQ(run.Name, QStringLiteral("Surveiller état"));
    EXPECT_EQ(run.MapNumber, 135);
    EXPECT_TRUE(run.Initiators.empty());
    EXPECT_EQ(run.Subjects, std::vector<TChannel *>{Button(2)});
    // The cast to a reference throws when the channel has no such interface, so a wrong channel
    // fails the test and does not pass unnoticed.
    EXPECT_FALSE(dynamic_cast<ILedFeedback &>(*Button(2)).GetFeedbackDisabled()) << "cancelled: no change";

    // With no suitable channel selected the wizard still opens, only without subjects.
    selection.Channels = {Relay(0)};
    dialogs.WizardAnswers.push_back(TStandInDialogs::Wiz(mrCancel));
    commands.Macros().actMacroMonitoringExecute();
    EXPECT_TRUE(dialogs.WizardRuns[1].Subjects.empty());
}

// The project as saved and opened again, so that it knows its saved state.
class MonitoringFeedbackTest : public ActionCommandsTest
{
protected:
    // Saves and loads the project, then looks up buttons and relays by address. The other two
    // module pointers are not renewed, and channel pointers fetched before should not be used
    // after it. A fatal assertion leaves only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void Reopen()
    {
        project.SetFileName(dir.filePath(QStringLiteral("house.tnp")));
        ASSERT_TRUE(project.SaveToFile());
        ASSERT_TRUE(project.LoadFromFile());
        ASSERT_FALSE(project.IsModified());
        buttons = project.Modules().FindByAddress(0x01);
        relays = project.Modules().FindByAddress(0x10);
    }
    // The button's LED setting as a module decoding the image reads it.
    bool FeedbackDisabledInImage(const TModule &module, int n) const
    {
        // Decodes into a fresh module of the same type, address and build, so a setting changed
        // only in the model, and never encoded, is seen as missing.
        std::unique_ptr<TModule> copy = TModuleFactory::CreateModule(module.GetTypeId());
        copy->Addresses().SetText(module.Addresses().GetText());
        copy->SetBuild(module.GetBuild());
        copy->Memory().SetMemoryText(module.Memory().GetMemoryText());
        copy->LoadFromMemory();
        return dynamic_cast<ILedFeedback &>(*ChannelOf(*copy, chPushButton, n)).GetFeedbackDisabled();
    }
    QTemporaryDir dir;
};

TEST_F(MonitoringFeedbackTest, TheLedSettingReachesTheImageEvenWithoutANewAction)
{
    ASSERT_NO_FATAL_FAILURE(Reopen());
    // The action is there already: the macro creates nothing new.
    Link(Relay(0), Button(2), 135);
    // Encoded before the project is saved and opened again, so the action comes back with it and
    // is part of the saved state.
    buttons->SaveToMemory();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_FALSE(FeedbackDisabledInImage(*buttons, 2));

    ASSERT_EQ(Button(2)->Actions().GetCount(), 1);
    const TChannelAction *stored = Button(2)->Actions().GetItem(0);
    selection.Channels = {Button(2)};
    // The stored parameters are given back unchanged, and the subject stays as loaded. The macro
    // then asks for the very action that exists, which leaves the LED setting as the only change.
    dialogs.WizardAnswers.push_back(TStandInDialogs::Wiz(mrOk, std::vector<TChannel *>{Relay(0)}, std::nullopt, 0,
                                                         {stored->GetParam(0), stored->GetParam(1), stored->GetParam(2)}));
    commands.Macros().actMacroMonitoringExecute();
    EXPECT_EQ(Button(2)->Actions().GetCount(), 1);
    EXPECT_TRUE(dynamic_cast<ILedFeedback &>(*Button(2)).GetFeedbackDisabled());
    EXPECT_TRUE(FeedbackDisabledInImage(*buttons, 2));
    // The neighbouring button shows that the setting was written for the one channel and not for
    // the whole module.
    EXPECT_FALSE(FeedbackDisabledInImage(*buttons, 1));
    // Reopen left the project unmodified, so the mark comes from the macro although no action was
    // added.
    EXPECT_TRUE(project.IsModified());
}

TEST_F(MonitoringFeedbackTest, AllOffWithMonitoringLinksBothWaysAndSetsTheButtonsLeds)
{
    selection.Channels = {Button(0), Relay(0)};
    // The initiators are kept as loaded and the outputs are given, which makes 2 switching actions
    // and 2 monitoring actions in all.
    dialogs.WizardAnswers.push_back(TStandInDialogs::Wiz(mrOk, std::nullopt, std::vector<TChannel *>{Relay(0), Relay(1)}, 0, {}));
    commands.Macros().actMacroAllOffAndMonitoringExecute();
    const TStandInDialogs::TWizardRun run = dialogs.WizardRuns[0];
    EXPECT_EQ(run.Name, QStringLiteral("Tout éteindre avec surveillance des états"));
    EXPECT_EQ(run.MapNumber, 102);
    EXPECT_TRUE(run.RestrictInitiators);
    EXPECT_EQ(run.Initiators, std::vector<TChannel *>{Button(0)}) << "only the selected channels that can show the state";
    // An output has to report its state back to the button, so it is offered only if it can also
    // initiate.
    for (TChannel *subject : run.SubjectChoices)
        EXPECT_TRUE(subject->HasActionType(atInitiator));

    for (TChannel *output : {Relay(0), Relay(1)}) {
        EXPECT_EQ(SubjectActions(output), (std::vector<TActionFacts>{{Button(0), output, GetActionCode(*relays, 102), 0}}));
    }
    // The way back: each output is now the initiator and the button the subject, with the code
    // that the button module has for map 135.
    EXPECT_EQ(SubjectActions(Button(0)),
              (std::vector<TActionFacts>{{Relay(0), Button(0), GetActionCode(*buttons, 135), 0},
                                         {Relay(1), Button(0), GetActionCode(*buttons, 135), 0}}));
    EXPECT_TRUE(FeedbackDisabledInImage(*buttons, 0));
}

// ---------------------------------------------------------------------------
// Copying to channels picked in the channel selection dialog

class CopyToChannelsTest : public ActionCommandsTest
{
protected:
    // Ticks Channels in the next channel selection dialog and presses OK
    // (or Cancel when Accept is false); records the channels it offered.
    void PickDestinations(std::vector<TChannel *> channels, bool accept = true)
    {
        // Has to be called before the command, which stays inside the dialog until it is closed.
        // The lambdas run after this function has returned and therefore hold their own copies of
        // the channels and the flag.
        m_watcher = std::make_unique<TShownWatcher<TChannelSelectionDialog>>([this, channels, accept](TChannelSelectionDialog &shown) {
            // Put off to the event loop, so the button is pressed once the dialog is running and
            // not while it is still being shown. With the dialog as context, the call is dropped
            // if the dialog goes first.
            QTimer::singleShot(0, &shown, [this, &shown, channels, accept] {
                offered.clear();
                TChannelTreeModel *model = shown.Model();
                // The tree has two levels, modules on top and their channels below. Only channels
                // are recorded and ticked.
                for (int m = 0; m < model->rowCount(); ++m) {
                    const QModelIndex moduleIndex = model->index(m, 0);
                    for (int c = 0; c < model->rowCount(moduleIndex); ++c) {
                        const QModelIndex index = model->index(c, 0, moduleIndex);
                        TChannel *channel = model->NodeAt(index).Channel();
                        offered.push_back(channel);
                        // Ticks through the model, as a click on the check box would, so the
                        // dialog's own handling of ticks takes part.
                        if (std::count(channels.begin(), channels.end(), channel))
                            model->setData(index, Qt::Checked, Qt::CheckStateRole);
                    }
                }
                title = shown.windowTitle();
                (accept ? shown.btnOK : shown.btnCancel)->click();
            });
        });
    }
    std::vector<TChannel *> offered;
    QString title;

private:
    // A member, because it must still exist when the command opens the dialog. The next
    // PickDestinations replaces it.
    std::unique_ptr<TShownWatcher<TChannelSelectionDialog>> m_watcher;
};

TEST_F(CopyToChannelsTest, ARelaysActionsGoToThreeTickedChannelsInTheSameRole)
{
    Link(Button(0), Relay(0), 101, 11);
    Link(Button(1), Relay(0), 102, 12);
    // Two of them share the source's module and one is in another, so the copy has to encode more
    // than one module.
    const std::vector<TChannel *> targets = {Relay(2), ChannelOf(*relay, chRelay), Relay(3)};
    selection.Channels = {Relay(0)};
    PickDestinations(targets);
    commands.Macros().actCopyChannelActionsExecute();

    EXPECT_EQ(title, QStringLiteral("Veuillez sélectionner un canal de destination"));
    EXPECT_FALSE(std::count(offered.begin(), offered.end(), Relay(0))) << "the copied channel is no destination";
    EXPECT_FALSE(std::count(offered.begin(), offered.end(), Button(0))) << "buttons cannot switch on";
    for (TChannel *target : targets) {
        SCOPED_TRACE(target->GetFullCaption().toStdString());
        // Each with the codes of its own module.
        const TModule &module = *target->GetParent();
        EXPECT_EQ(SubjectActions(target), (std::vector<TActionFacts>{{Button(0), target, GetActionCode(module, 101), 11},
                                                                      {Button(1), target, GetActionCode(module, 102), 12}}));
        for (int i = 0; i < target->Actions().GetCount(); ++i)
            EXPECT_FALSE(std::count(targets.begin(), targets.end(), target->Actions().GetItem(i)->GetInitiator()))
                << "no action between two ticked channels";
    }
    // The 2 original actions and 2 for each of the 3 targets.
    EXPECT_EQ(ActionTotal(project), 8);
}

TEST_F(CopyToChannelsTest, AButtonsActionsGoToTickedButtonsAsInitiators)
{
    Link(Button(0), Relay(0), 101, 1);
    Link(Button(0), ChannelOf(*relay, chRelay), 102, 2);
    // A module's copy starts from its hub: the buttons' module has none with actions here.
    const std::vector<TChannel *> targets = {Button(5), ChannelOf(*otherButtons, chPushButton, 0)};
    selection.Channels = {Button(0)};
    PickDestinations(targets);
    commands.Macros().actCopyChannelActionsExecute();
    EXPECT_TRUE(std::count(offered.begin(), offered.end(), Button(3))) << "every channel that can initiate";
    // Two each: the targets take over the button's place as initiator in both of its actions.
    for (TChannel *target : targets)
        EXPECT_EQ(target->Actions().GetCount(), 2);
    // The original action and one from each of the two targets.
    EXPECT_EQ(SubjectActions(Relay(0)).size(), 3u);

    // Cancelled: nothing.
    PickDestinations({Button(6)}, false);
    commands.Macros().actCopyChannelActionsExecute();
    EXPECT_EQ(Button(6)->Actions().GetCount(), 0);
}

TEST_F(CopyToChannelsTest, NoChannelThatCanTakeTheActionsIsSaid)
{
    // The only first-generation blind module: no other channel knows its map.
    TModule *blinds = AddModule(XSH1, "20", 0x1000);
    TChannel *blind = ChannelOf(*blinds, chBlind);
    // The one channel found is the source itself, which is no destination. That leaves nothing to
    // offer, so no choice of destinations is scripted and only the message is expected.
    ASSERT_EQ(GetChannelsForAction(project, ActionsLoader->GetActionMap(107)).GetCount(), 1);
    Link(Button(0), blind, 107);
    selection.Channels = {blind};
    ui.Acknowledge(QStringLiteral("Aucun canal trouvé pouvant copier des actions"));
    commands.Macros().actCopyChannelActionsExecute();
    EXPECT_EQ(ActionTotal(project), 1);
}

TEST_F(CopyToChannelsTest, TheModuleCopyStartsFromTheHubChannel)
{
    TModule *source = Place(std::make_unique<TXSH1B>(), "21", 0x1000);
    TModule *target = Place(std::make_unique<TXSH1B>(), "22", 0x1000);
    TChannel *hub = source->Channels().FindByType(chHub);
    TChannel *targetHub = target->Channels().FindByType(chHub);
    ASSERT_NE(hub, nullptr);
    int mapNumber = 0;
    // Takes the first map that the module lists for its hub, so the test does not depend on a
    // particular number.
    for (const TBrindoAction &action : GetModuleActions(*source))
        if (action.ChannelType == chHub && !mapNumber)
            mapNumber = action.Map->GetFullNumber();
    ASSERT_NE(mapNumber, 0);
    Link(Button(0), hub, mapNumber, 3);

    selection.Modules = {source};
    PickDestinations({targetHub});
    commands.Macros().actCopyModuleActionsExecute();
    EXPECT_TRUE(std::count(offered.begin(), offered.end(), targetHub));
    // The hub is the subject here, so the copy keeps the button as initiator and translates the
    // map into the target module's code.
    EXPECT_EQ(SubjectActions(targetHub),
              (std::vector<TActionFacts>{{Button(0), targetHub, GetActionCode(*target, mapNumber), 3}}));
}

// ---------------------------------------------------------------------------
// The main window

TEST_F(ActionCommandsTest, TheWindowDisablesTheDialogCommandsWithoutTheDialogsAndCopiesTheMacroMenu)
{
    TMainForm form;
    const QStringList dialogCommands = {"actMacroWizard", "actMacroAllOn", "actMacroAllOff", "actMacroBlindsUp",
                                        "actMacroBlindsDown", "actMacroMonitoring", "actMacroAllOffAndMonitoring"};
    // The enabled states are worked out by this call, so it is repeated below after the factory
    // has changed.
    form.UpdateActions();
    for (const QString &name : dialogCommands)
        EXPECT_TRUE(form.Action(name)->isEnabled()) << name.toStdString();
    {
        // Takes the scripted dialogs out for a moment. The call hands back what was registered,
        // and that goes in again at the end of the block, before the fixture restores the earlier
        // factory.
        const TActionDialogFactory registered = SetActionDialogFactory({});
        form.UpdateActions();
        for (const QString &name : dialogCommands + QStringList{"actAddAction", "actEditAction"})
            EXPECT_FALSE(form.Action(name)->isEnabled()) << name.toStdString();
        SetActionDialogFactory(registered);
    }

    const QList<QAction *> items = form.Menu(QStringLiteral("pmMacroActions"))->actions();
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[0], form.Action(QStringLiteral("actMacroWizard")));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[7], form.Action(QStringLiteral("actMacroMonitoring")));
    // Compares the action pointers, so the three menus must share the same actions in the same
    // order.
    EXPECT_EQ(form.Menu(QStringLiteral("miChannelMacros"))->actions(), items);
    EXPECT_EQ(form.Menu(QStringLiteral("pmMacro"))->actions(), items);
}

TEST_F(ActionCommandsTest, TheWindowsMacroCommandRunsOnItsProject)
{
    TMainForm form;
    // The window has a project of its own. The fixture's modules are not in it, so the test adds a
    // button module and a relay module.
    TProject &own = form.Project();
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(XBT8B);
    module->Addresses().SetText(QStringLiteral("05"));
    module->SetBuild(0x1000);
    TModule *pushButtons = module.get();
    own.Modules().Add(module.release());
    std::unique_ptr<TModule> outputs = TModuleFactory::CreateModule(XRL4);
    outputs->Addresses().SetText(QStringLiteral("15"));
    outputs->SetBuild(0x1025);
    TModule *relayModule = outputs.get();
    own.Modules().Add(outputs.release());

    form.Selection().Channels = {ChannelOf(*pushButtons, chPushButton)};
    // One relay is scripted as the only subject, so a single action is expected whatever else the
    // wizard was loaded with.
    dialogs.WizardAnswers.push_back(TStandInDialogs::Wiz(mrOk, std::nullopt, std::vector<TChannel *>{ChannelOf(*relayModule, chRelay)}, 0, {}));
    // Brought up to date before the trigger, because a disabled action ignores it.
    form.UpdateActions();
    form.Action(QStringLiteral("actMacroAllOn"))->trigger();
    EXPECT_EQ(ChannelOf(*relayModule, chRelay)->Actions().GetCount(), 1);
    // Leaves no channel pointer in the selection when the window and its project are destroyed.
    form.Selection().Clear();
}

} // namespace

} // namespace
} // namespace action_commands_test
