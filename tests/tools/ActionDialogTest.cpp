// "Propriétés de l'action" offscreen, over a project of real module models:
// choosing the ends through stand-in pickers (and the real detection
// against brindo-sim over a pseudo-terminal), the action through the tree,
// and each rule of the validation with its box, answered by the scripted
// UI services.

#include "ToolsTesting.h"
#include "tests/app/DialogTesting.h"

#include "app/dialogs/DetectionDialog.h"
#include "app/services/Settings.h"
#include "app/services/VersionInfo.h"
#include "bus/Utils.h"
#include "catalogue/ParameterTexts.h"
#include "core/ChannelActions.h"
#include "core/ModuleInfo.h"
#include "models/Blind.h"
#include "models/EdgeLit.h"
#include "support/SimLiveControl.h"
#include "support/TemporarySettings.h"
#include "tools/ActionDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <deque>
#include <iterator>

namespace action_dialog_test {
namespace {

namespace {

// Takes the local pages the program opens instead of the desktop.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Qt calls the handler by its name, so Open has to remain a slot with that name and a single
    // QUrl parameter.
    TUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    // Without this, QDesktopServices would keep a handler whose object is gone, and the next local
    // page opened in the same process would still be routed to it.
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl &url) { Opened << url; }
};

// Each test gets a fresh project with a push button module, a relay module and a blind module, and
// drives the dialog through its real widgets. Message boxes go to the scripted services in ui,
// which need their expected text before the box appears. Channel pickers are answered from picks.
class ActionDialogTest : public ::testing::Test
{
protected:
    // The version info is a global of the program: it is swapped for one named "tarnwell" here,
    // and the former one is kept so that the destructor can put it back.
    ActionDialogTest()
        : m_previousVersion(ReplaceVersionInfo(std::make_unique<TVersionInfo>(QStringLiteral("tarnwell"), ProgramVersionRecord())))
    {
        store.Start();
        // Addresses are given as hexadecimal text. The last argument of FirstOfType counts from 0,
        // so 1 names the second channel of that type.
        buttons = AddModule(project, XBT8, "01");
        relays = AddModule(project, XRL4B, "10");
        blinds = AddModule(project, XSH2B, "20", 6452);
        button = FirstOfType(buttons, chPushButton);
        otherButton = FirstOfType(buttons, chPushButton, 1);
        relay = FirstOfType(relays, chRelay);
        blind = FirstOfType(blinds, chBlindV2);
    }
    ~ActionDialogTest() override { ReplaceVersionInfo(std::move(m_previousVersion)); }

    // The preconditions are checked here and not in the constructor because the ASSERT macros need
    // a function returning void, and because a fatal failure in SetUp keeps the test body from
    // running on null channels. Several tests rely on the button being unable to act as a subject.
    void SetUp() override
    {
        ASSERT_NE(button, nullptr);
        ASSERT_NE(relay, nullptr);
        ASSERT_NE(blind, nullptr);
        ASSERT_TRUE(button->HasActionType(atInitiator) && !button->HasActionType(atSubject));
        ASSERT_TRUE(relay->HasActionType(atSubject));
    }

    // The dialog, shown, with the pickers answering from Picks.
    std::unique_ptr<TActionDialog> Open()
    {
        auto dialog = std::make_unique<TActionDialog>(project);
        // Stands in for the modal picker. Returning false means cancelled and leaves the channel
        // reference untouched. The lambda holds the fixture, so the dialog must not outlive the
        // test.
        dialog->SelectChannel = [this](TActionType role, TChannel *&channel) {
            pickerRoles.push_back(role);
            // An empty queue means that the dialog asked more often than the test planned. A null
            // entry is different: it is a planned cancel.
            if (picks.empty()) {
                ADD_FAILURE() << "unexpected channel picker";
                return false;
            }
            TChannel *picked = picks.front();
            picks.pop_front();
            if (!picked)
                return false;
            channel = picked;
            return true;
        };
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    // Runs Dialog in edit mode; Act does what the person does once it
    // shows. A dialog still open 10 s later fails the test and closes with -1.
    static int RunEdit(TActionDialog &dialog, std::function<void()> act)
    {
        // ShowEditModal blocks, so the action has to be queued before the call. The first timer
        // fires once the event loop runs; the second puts act behind the work that was queued
        // while the dialog was being shown, such as the preselection of the edited action.
        QTimer::singleShot(0, &dialog, [act = std::move(act)] { QTimer::singleShot(0, act); });
        bool timedOut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&] {
            timedOut = true;
            // The qualified call goes straight to QDialog and passes by the validation in the
            // dialog's own done, which could otherwise keep the dialog open and hang the test.
            dialog.QDialog::done(-1);
        });
        watchdog.start(10000);
        const int result = dialog.ShowEditModal();
        EXPECT_FALSE(timedOut) << "the dialog did not close";
        return result;
    }

    // Creates an action directly in the model, without the dialog. The catalogue's full number is
    // translated into the code that the subject's module uses, so the same number can serve for
    // different module types. Parameters left out are 0: {37} sets P1 to 37 and P2 and P3 to 0.
    static TChannelAction *Link(TChannel *initiator, TChannel *subject, int fullNumber, std::array<int, 3> p = {})
    {
        TChannelAction *action = subject->Actions().Add(initiator, GetActionCode(*subject->GetParent(), fullNumber));
        EXPECT_NE(action, nullptr);
        for (int i = 0; i < 3; ++i)
            action->SetParam(i, static_cast<std::uint8_t>(p[static_cast<size_t>(i)]));
        return action;
    }

    // Members are destroyed in reverse order, so the project goes before the services and the
    // settings declared ahead of it.
    TTemporarySettings store;
    TScriptedUiServices ui;
    TProject project;
    TModule *buttons, *relays, *blinds;
    TChannel *button, *otherButton, *relay, *blind;
    // Answers for the coming pickers, used from the front; nullptr stands for a cancelled picker.
    std::deque<TChannel *> picks;
    // The role asked for at each picker, in order. Its size also tells how many pickers were
    // opened.
    std::vector<TActionType> pickerRoles;

private:
    std::unique_ptr<TVersionInfo> m_previousVersion;
};

// On/off with a delay parameter: a relay action with P1.
constexpr int SwitchOn = 101;

// The setting starts as false, so the unticked box shows that it was read, and the true at the end
// can come only from the click. The click is aimed 6 pixels from the left edge, on the box itself,
// because the middle of a wide check box may lie beyond its label. Closing stores the setting even
// though the result is mrCancel.
TEST_F(ActionDialogTest, OpensWithPromptsAndTheCategoriesOfTheSettingsAndKeepsThemOnClose)
{
    store.Settings().SetShowCategories(false);
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Propriétés de l'action"));
    EXPECT_EQ(dialog->txtSubject->text(), QStringLiteral("Cliquez pour sélectionner un objet"));
    EXPECT_EQ(dialog->txtInitiator->text(), QStringLiteral("Cliquez pour sélectionner un initiateur"));
    EXPECT_FALSE(dialog->btnDetectSubject->isEnabled()) << "offline";
    EXPECT_FALSE(dialog->btnDetectInitiator->isEnabled());
    EXPECT_FALSE(dialog->chkShowCategories->isChecked());
    EXPECT_FALSE(dialog->btnOK->isEnabled());
    EXPECT_FALSE(dialog->btnNext->isEnabled());
    EXPECT_FALSE(dialog->imgSubjectCheck->isVisible());
    EXPECT_EQ(dialog->VTA2->model()->rowCount(), 0);
    EXPECT_EQ(dialog->btnSwap->text(), QStringLiteral("É&changer"));
    EXPECT_EQ(dialog->btnSwap->toolTip(), QStringLiteral("Échanger objet/initiateur"));
    EXPECT_EQ(dialog->btnClose->text(), QStringLiteral("Fe&rmer"));

    // The person ticks the box and closes: the setting follows.
    QTest::mouseClick(dialog->chkShowCategories, Qt::LeftButton, {}, QPoint(6, dialog->chkShowCategories->height() / 2));
    ASSERT_TRUE(dialog->chkShowCategories->isChecked());
    QTest::mouseClick(dialog->btnClose, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), mrCancel);
    EXPECT_TRUE(store.Settings().GetShowCategories());
}

// Four gestures open four pickers: the text, Ctrl+I, the select button and Ctrl+S. The first two
// are answered with usable channels; the other two must leave the subject alone, once because the
// channel cannot play the role and once because the picker was cancelled.
TEST_F(ActionDialogTest, EndsAreChosenThroughThePickersOnlyInARoleTheyCanPlay)
{
    auto dialog = Open();
    // A click on the subject text, then Ctrl+I for the initiator.
    picks = {relay, button};
    QTest::mouseClick(dialog->txtSubject, Qt::LeftButton);
    QTest::keyClick(dialog.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(pickerRoles, (std::vector<TActionType>{atSubject, atInitiator}));
    EXPECT_EQ(dialog->GetSubject(), relay);
    EXPECT_EQ(dialog->GetInitiator(), button);
    EXPECT_EQ(dialog->txtSubject->text(), QStringLiteral("%1, %2").arg(relays->GetFullCaption(), relay->GetFullCaption()));
    EXPECT_TRUE(dialog->imgSubjectCheck->isVisible());
    EXPECT_TRUE(dialog->imgInitiatorCheck->isVisible());
    EXPECT_GT(dialog->VTA2->model()->rowCount(), 0) << "the subject's actions";

    // A push button cannot be a subject: picking it leaves the relay; a
    // cancelled picker changes nothing either.
    picks = {otherButton, nullptr};
    QTest::mouseClick(dialog->btnSelectSubject, Qt::LeftButton);
    QTest::keyClick(dialog.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialog->GetSubject(), relay);
    // Shows that the two fruitless gestures did open a picker; without this count, a dead button
    // or shortcut would also leave the relay in place.
    EXPECT_EQ(pickerRoles.size(), 4u);

    // Without an action there is nothing to confirm.
    EXPECT_FALSE(dialog->btnOK->isEnabled());
    ClickAction(*dialog->VTA2, Map(SwitchOn));
    EXPECT_TRUE(dialog->btnOK->isEnabled());
    // The dialog reports the code valid for the subject's module, not the catalogue's full number.
    EXPECT_EQ(dialog->GetActionCode(), GetActionCode(*relays, SwitchOn));
}

// The rules are tried in the order subject, initiator, different channels, action, and the first
// one broken gives the message. The cases that break two rules at once fix that order: with a
// relay but neither initiator nor action, the initiator is named.
TEST_F(ActionDialogTest, ValidationRulesInTheirOrder)
{
    // A channel that may be both ends, to name the same channel twice.
    TModule *panel = AddModule(project, XEG2, "30");
    // The search takes the first suitable channel of the whole project, and it needs at least one
    // catalogue action, since one of the cases also chooses an action for it.
    TChannel *both = nullptr;
    for (TModule *module : project.Modules())
        for (TChannel *channel : module->Channels())
            if (!both && channel->HasActionType(atSubject) && channel->HasActionType(atInitiator)
                && GetChannelActions(*channel).GetCount() > 0)
                both = channel;
    ASSERT_NE(both, nullptr) << panel->GetCaption().toStdString();

    struct TCase
    {
        const char *Name;
        TChannel *Subject;
        TChannel *Initiator;
        bool ChooseAction;
        const char *Message;
    };
    const TCase cases[] = {
        {"nothing", nullptr, nullptr, false, "Veuillez choisir un objet valable."},
        {"no subject", nullptr, button, false, "Veuillez choisir un objet valable."},
        {"no initiator nor action", relay, nullptr, false, "Veuillez choisir un initiateur valable."},
        {"no initiator", relay, nullptr, true, "Veuillez choisir un initiateur valable."},
        {"the same channel without action", both, both, false, "L'objet doit être différent de l'initiateur"},
        {"the same channel", both, both, true, "L'objet doit être différent de l'initiateur"},
        {"no action", relay, button, false, "Veuillez sélectionner une action"},
    };
    // A new dialog for each case keeps the ends and the action of the previous one from leaking
    // in.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto dialog = Open();
        dialog->SetSubject(c.Subject);
        dialog->SetInitiator(c.Initiator);
        // Which action is chosen does not matter for these rules, so the first action node in the
        // tree is taken, whatever the subject offers.
        if (c.ChooseAction)
            ClickAction(*dialog->VTA2, ActionNodes(*dialog->VTA2->model(), nullptr).empty()
                                           ? nullptr
                                           : TActionDialogsHelper::NodeData(ActionNodes(*dialog->VTA2->model(), nullptr).front()).Map);
        // The answer has to be in place before Validate, because the box comes up inside that
        // call. Each box uses up its own answer, hence the second Acknowledge before done.
        ui.Acknowledge(QString::fromUtf8(c.Message));
        EXPECT_FALSE(dialog->Validate());
        EXPECT_EQ(ui.MessageTexts().back(), QString::fromUtf8(c.Message));
        EXPECT_EQ(ui.Questions().back().Message.Icon, TMessageIcon::Error);
        // A close with OK is refused the same way.
        ui.Acknowledge(QString::fromUtf8(c.Message));
        dialog->done(mrOk);
        EXPECT_TRUE(dialog->isVisible());
    }
}

// An action counts as a duplicate when the subject already has the same one from the same
// initiator. The first block shows the refusal and that changing only the initiator lifts it; the
// second shows that an edited action is not compared with itself.
TEST_F(ActionDialogTest, DuplicateRefusedOnAddButNotWhenEditingUnchanged)
{
    TChannelAction *existing = Link(button, relay, SwitchOn);
    {
        auto dialog = Open();
        dialog->SetSubject(relay);
        dialog->SetInitiator(button);
        ClickAction(*dialog->VTA2, Map(SwitchOn));
        ui.Acknowledge(QStringLiteral("Cette action existe déjà"));
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        // Comparing the whole list, not just its last entry, also proves that a single box was
        // shown.
        EXPECT_EQ(ui.MessageTexts(), QStringList{QStringLiteral("Cette action existe déjà")});
        // With another initiator it is a new action.
        dialog->SetInitiator(otherButton);
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), mrOk);
    }
    {
        TActionDialog dialog(project);
        dialog.LoadAction(existing);
        EXPECT_EQ(RunEdit(dialog, [&] { QTest::mouseClick(dialog.btnOK, Qt::LeftButton); }), mrOk)
            << "the edited action does not count";
    }
}

// The limit applies to new actions only: an edit replaces one action, so the count does not grow.
TEST_F(ActionDialogTest, FullModuleRefusesEveryNewActionButTakesAnEdit)
{
    TChannelAction *first = Link(button, relay, SwitchOn);
    // The filling goes to the second relay, so the action proposed below is not a duplicate and
    // the refusal can come only from the count. The remainder keeps P1 small enough for a byte
    // while varying it: action 5 gets 5, action 205 gets 5 again.
    for (int i = relays->GetActionCount(); i < relays->GetMaxActions(); ++i)
        Link(otherButton, FirstOfType(relays, chRelay, 1), SwitchOn, {i % 200, 0, 0});
    ASSERT_EQ(relays->GetActionCount(), relays->GetMaxActions());
    auto dialog = Open();
    dialog->SetSubject(relay);
    dialog->SetInitiator(otherButton);
    ClickAction(*dialog->VTA2, Map(SwitchOn));
    ui.Acknowledge(QStringLiteral("Quantité maximale d'actions déjà atteinte"));
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());

    TActionDialog edit(project);
    edit.LoadAction(first);
    // The initiator changes during the edit, so this is a real replacement in a full module and
    // not merely an unchanged action being confirmed.
    EXPECT_EQ(RunEdit(edit,
                      [&] {
                          edit.SetInitiator(otherButton);
                          QTest::mouseClick(edit.btnOK, Qt::LeftButton);
                      }),
              mrOk)
        << "the edited action makes room for its replacement";
}

// A relay whose table is full of records the module holds for an initiator
// the project lacks (0x77): the new action is refused, with the reason,
// rather than written in place of one of them; the relay beside it, whose
// table has room, takes it.
TEST_F(ActionDialogTest, AFullTableRefusesTheActionRatherThanDropWhatTheModuleHolds)
{
    // The image is written by hand because the model cannot create an action for an initiator that
    // the project does not have. 36 records of 6 bytes fill offsets 0 to 215; the last one, k =
    // 35, starts at 210. The fourth byte carries k, so no two records are equal.
    TModule *full = AddModule(project, XRL4B, "30");
    TRawMemory image = full->Memory().GetMemory();
    for (int k = 0; k < 36; ++k) {
        const std::uint8_t record[] = {0x77, 0x08, 0x05, static_cast<std::uint8_t>(k), 0x00, 0x00};
        std::copy(std::begin(record), std::end(record), image.begin() + 6 * k);
    }
    // Both images receive the same bytes, and LoadFromMemory then builds the channels' actions
    // from them. The records for the unknown initiator do not become actions: the count checked
    // below is 0 although the table is full.
    full->Memory().RestoreImages(image, image);
    full->LoadFromMemory();
    TChannel *fullRelay = FirstOfType(full, chRelay);
    TChannel *otherRelay = FirstOfType(full, chRelay, 1);

    // OK and Next are separate ways to confirm, so each must refuse by itself. The module is
    // shared by both rounds, which works only because a refusal changes nothing.
    for (const bool next : {false, true}) {
        SCOPED_TRACE(next ? "Suivant" : "OK");
        auto dialog = Open();
        dialog->SetSubject(fullRelay);
        dialog->SetInitiator(button);
        ClickAction(*dialog->VTA2, Map(SwitchOn));
        // Only a fragment of the message is given here; the check after the click makes sure that
        // the text also names the module.
        ui.Acknowledge(QStringLiteral("est pleine"));
        QTest::mouseClick(next ? dialog->btnNext : dialog->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(ui.MessageTexts().back().contains(full->GetFullCaption())) << ui.MessageTexts().back().toStdString();
        EXPECT_EQ(ui.Questions().back().Message.Icon, TMessageIcon::Error);
        EXPECT_EQ(fullRelay->Actions().GetCount(), 0);
        // The whole memory is compared, so a record overwritten anywhere would show, even though
        // the channel's action list cannot reveal it.
        EXPECT_EQ(full->Memory().GetMemory(), image) << "what the module holds stays";
    }

    auto dialog = Open();
    dialog->SetSubject(otherRelay);
    dialog->SetInitiator(button);
    ClickAction(*dialog->VTA2, Map(SwitchOn));
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), mrOk);
}

// Builds whose tables cannot hold an action the catalogue offers: an XRL4
// of the second code table (codes 8 to 33 offered, eight mask groups), and
// builds without an action area. The dialog refuses with why, and the
// channel keeps what it had.
TEST_F(ActionDialogTest, AnActionNoTableOfTheBuildHoldsIsRefusedWithTheReason)
{
    struct Case
    {
        TModuleType Type;
        int Build;
        int FullNumber; // the action picked
    };
    // Builds are written in hexadecimal or decimal: 0x1020 is 4128. Each full number must be
    // offered by the tree for that type and build, otherwise there would be no row to click.
    const Case cases[] = {
        {XRL4, 0x1020, 405}, {XRL4, 2068, 101}, {XRL1, 1900, 101}, {XDV1, 1900, 101}, {XSH2, 2051, 106},
    };
    // The modules stay in the project from case to case, so each needs an address of its own: the
    // five cases use "30" to "34" in hexadecimal.
    std::uint8_t address = 0x30;
    for (const Case &c : cases) {
        SCOPED_TRACE(ModuleInfos[c.Type].GetName().toStdString() + " " + std::to_string(c.Build));
        TModule *module = AddModule(project, c.Type, QByteArray::number(address++, 16).constData(), c.Build);
        TChannel *subject = module->Channels().GetItem(0);
        auto dialog = Open();
        dialog->SetSubject(subject);
        dialog->SetInitiator(button);
        ClickAction(*dialog->VTA2, Map(c.FullNumber));
        ui.Acknowledge(QStringLiteral("ne peut pas garder cette action"));
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        // The message has to name the build, since the build and not the module type alone decides
        // what can be kept.
        EXPECT_TRUE(ui.MessageTexts().back().contains(BuildToStr(c.Build))) << ui.MessageTexts().back().toStdString();
        EXPECT_EQ(subject->Actions().GetCount(), 0);
    }
}

// A slat rotation time other than 0 is what puts the blind in slat mode, so the test switches the
// mode with 3 and 0.
TEST_F(ActionDialogTest, BlindInSlatModeRefusesGoToPositionOnly)
{
    constexpr int GoToPosition = 115;
    auto *slatted = dynamic_cast<TBlind_V2 *>(blind);
    ASSERT_NE(slatted, nullptr);
    slatted->SetSlatsRotateTime(3);
    // Makes sure that this build knows the action at all; a negative code would mean that the tree
    // cannot offer it and the refusal could not be tested.
    ASSERT_GE(GetActionCode(*blinds, GoToPosition), 0);
    const TBrindoActionMap *other = nullptr;
    // The first catalogue action other than the refused one will do. It is linked beforehand with
    // its default parameters, or 0 where it has fewer than three, because those are the values the
    // dialog proposes: only then is the later choice an exact duplicate.
    for (const TBrindoAction &action : GetChannelActions(*blind))
        if (action.Map->GetFullNumber() != GoToPosition && !other)
            other = action.Map;
    ASSERT_NE(other, nullptr);
    // An action identical to the one the dialog will propose exists already.
    Link(button, blind, other->GetFullNumber(),
         {other->Parameters.GetCount() > 0 ? other->Parameters.GetItem(0)->DefaultValue : 0,
          other->Parameters.GetCount() > 1 ? other->Parameters.GetItem(1)->DefaultValue : 0,
          other->Parameters.GetCount() > 2 ? other->Parameters.GetItem(2)->DefaultValue : 0});

    auto dialog = Open();
    dialog->SetSubject(blind);
    dialog->SetInitiator(button);
    ClickAction(*dialog->VTA2, Map(GoToPosition));
    ui.Acknowledge(QStringLiteral("Le mode lamelles est actuellement activé pour ce volet."));
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    ASSERT_TRUE(dialog->isVisible());
    const TScriptedUiServices::TQuestion &box = ui.Questions().back();
    // This refusal is a warning, unlike the errors of the other validation rules.
    EXPECT_EQ(box.Message.Icon, TMessageIcon::Warning);
    EXPECT_EQ(box.Message.Text,
              QStringLiteral("Le mode lamelles est actuellement activé pour ce volet. L'action \"Aller vers position\" est "
                             "incompatible avec le mode lamelles.\r\nVeuillez choisir une autre action, ou désactiver le "
                             "mode lamelles dans la fenêtre de configuration du module."));
    // Any other action passes, the duplicate test is not made.
    ClickAction(*dialog->VTA2, other);
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    // Accepted although an identical action exists: for a blind in slat mode the check of the mode
    // takes the place of the duplicate check.
    EXPECT_EQ(dialog->result(), mrOk);

    // Slat mode off: "Aller vers position" is fine.
    slatted->SetSlatsRotateTime(0);
    auto again = Open();
    again->SetSubject(blind);
    again->SetInitiator(button);
    ClickAction(*again->VTA2, Map(GoToPosition));
    QTest::mouseClick(again->btnOK, Qt::LeftButton);
    EXPECT_EQ(again->result(), mrOk);
}

// Three cases in turn: a swap refused because the button cannot be a subject, a swap of two
// channels that can play both roles, and a swap with one end empty.
TEST_F(ActionDialogTest, SwapOnlyWhenBothChannelsCanTakeTheOtherRole)
{
    auto dialog = Open();
    dialog->SetSubject(relay);
    dialog->SetInitiator(button);
    ui.Acknowledge(QStringLiteral("Initiateur et objet ne peuvent pas être échangé"));
    QTest::mouseClick(dialog->btnSwap, Qt::LeftButton);
    EXPECT_EQ(dialog->GetSubject(), relay);
    EXPECT_EQ(dialog->GetInitiator(), button);

    // Channels that play both roles change places.
    TModule *panel = AddModule(project, XEG2, "30");
    std::vector<TChannel *> both;
    for (TChannel *channel : panel->Channels())
        if (channel->HasActionType(atSubject) && channel->HasActionType(atInitiator))
            both.push_back(channel);
    // Two different channels are needed, otherwise the swap would leave the dialog looking the
    // same.
    ASSERT_GE(both.size(), 2u);
    dialog->SetSubject(both[0]);
    dialog->SetInitiator(both[1]);
    QTest::mouseClick(dialog->btnSwap, Qt::LeftButton);
    EXPECT_EQ(dialog->GetSubject(), both[1]);
    EXPECT_EQ(dialog->GetInitiator(), both[0]);
    // Only the subject set, and it can initiate: it becomes the initiator.
    dialog->SetInitiator(nullptr);
    QTest::mouseClick(dialog->btnSwap, Qt::LeftButton);
    EXPECT_EQ(dialog->GetSubject(), nullptr);
    EXPECT_EQ(dialog->GetInitiator(), both[1]);
    EXPECT_EQ(dialog->txtSubject->text(), QStringLiteral("Cliquez pour sélectionner un objet"));
}

// Next adds the action to the model while the dialog stays open, then prepares for another subject
// with the same initiator.
TEST_F(ActionDialogTest, NextAddsTheActionThenClearsTheSubject)
{
    auto dialog = Open();
    dialog->SetSubject(relay);
    dialog->SetInitiator(button);
    ClickAction(*dialog->VTA2, Map(SwitchOn));
    // The byte array is a deep copy, which is essential: a view of the module's memory would
    // change along with it, and the comparison further down would find no difference.
    const QByteArray before = QByteArray(reinterpret_cast<const char *>(relays->Memory().GetMemory().data()),
                                         static_cast<int>(relays->Memory().GetMemory().size()));
    // Success is announced with a box too, so it needs an answer like the refusals do.
    ui.Acknowledge(QStringLiteral("Une nouvelle action a été créée pour %1.").arg(relay->GetCaption()));
    QTest::mouseClick(dialog->btnNext, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(relays->GetActionCount(), 1);
    const TChannelAction *added = relay->Actions().GetItem(0);
    EXPECT_EQ(added->GetInitiator(), button);
    EXPECT_EQ(added->GetActionCode(), GetActionCode(*relays, SwitchOn));
    const QByteArray after = QByteArray(reinterpret_cast<const char *>(relays->Memory().GetMemory().data()),
                                        static_cast<int>(relays->Memory().GetMemory().size()));
    EXPECT_NE(after, before) << "the module encoded its memory";
    EXPECT_EQ(dialog->GetSubject(), nullptr);
    EXPECT_EQ(dialog->txtSubject->text(), QStringLiteral("Cliquez pour sélectionner un objet"));
    // The tree lists what the subject can do, so it empties together with the subject.
    EXPECT_EQ(dialog->VTA2->model()->rowCount(), 0);
    EXPECT_EQ(dialog->GetInitiator(), button) << "the initiator stays for the next action";
    EXPECT_FALSE(dialog->btnOK->isEnabled());
}

// With both ends known in advance there is no series of actions to enter. A subject alone keeps
// the button.
TEST_F(ActionDialogTest, NextIsHiddenWhenBothEndsAreGivenAtShowing)
{
    for (const bool both : {false, true}) {
        TActionDialog dialog(project);
        dialog.SetSubject(relay);
        if (both)
            dialog.SetInitiator(button);
        bool hidden = false;
        // ShowModal blocks, so the state of the button is read from inside its event loop and kept
        // in a local variable until the dialog has closed. The click on Close is what lets the
        // call return.
        QTimer::singleShot(0, &dialog, [&] {
            hidden = dialog.btnNext->isHidden();
            QTest::mouseClick(dialog.btnClose, Qt::LeftButton);
        });
        EXPECT_EQ(dialog.ShowModal(), mrCancel);
        EXPECT_EQ(hidden, both);
    }
}

// Opens an existing action for editing and confirms it unchanged. What the dialog shows is
// collected while it is open and compared after it has closed.
TEST_F(ActionDialogTest, EditModeOpensOnTheActionWithItsParameters)
{
    // The chosen action has a delay parameter whose default is not 37, so a 37 in the dialog must
    // come from the edited action and not from the catalogue.
    const TBrindoActionMap *timed = nullptr;
    for (const TBrindoAction &action : GetChannelActions(*relay))
        for (const TBrindoActionParameter *parameter : action.Map->Parameters)
            if (!timed && parameter->ParameterType == vtDelayTime && parameter->DefaultValue != 37)
                timed = action.Map;
    ASSERT_NE(timed, nullptr);
    TChannelAction *action = Link(button, relay, timed->GetFullNumber(), {37, 0, 0});

    TActionDialog dialog(project);
    dialog.LoadAction(action);
    struct
    {
        QString caption, close;
        bool nextHidden = false;
        const TBrindoActionMap *map = nullptr;
        int p1 = -1;
        QString shown;
        bool currentIsTheAction = false;
    } seen;
    // Two nested timers: the first runs when the dialog's loop starts, the second after the
    // preselection that showing the dialog has queued. Reading one step earlier could find the
    // tree without a current row.
    QTimer::singleShot(0, &dialog, [&] {
        // After the queued preselection.
        QTimer::singleShot(0, &dialog, [&] {
            seen.caption = dialog.windowTitle();
            seen.close = dialog.btnClose->text();
            seen.nextHidden = dialog.btnNext->isHidden();
            seen.map = dialog.Helper().GetSelectedActionMap();
            seen.p1 = dialog.GetParameter1();
            const QModelIndex current = dialog.VTA2->currentIndex();
            seen.currentIsTheAction = TActionDialogsHelper::NodeData(current).Map == timed;
            // Only the editor of row 0, which belongs to P1, is read, and only if it is a combo
            // box; otherwise the text stays empty and the comparison below fails.
            for (int row = 0; row < dialog.Helper().EditorCount(); ++row)
                if (auto *box = qobject_cast<QComboBox *>(dialog.Helper().Editor(row)->Control()); box && row == 0)
                    seen.shown = box->currentText();
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        });
    });
    EXPECT_EQ(dialog.ShowEditModal(), mrOk) << "an unchanged edit passes the duplicate test";
    EXPECT_EQ(seen.caption, QStringLiteral("Modifier action"));
    EXPECT_EQ(seen.close, QStringLiteral("&Annuler"));
    EXPECT_TRUE(seen.nextHidden);
    EXPECT_EQ(seen.map, timed);
    EXPECT_TRUE(seen.currentIsTheAction);
    EXPECT_EQ(seen.p1, 37);
    EXPECT_EQ(seen.shown, FormatDelayCode(37));
    EXPECT_EQ(dialog.GetParameter1(), 37);
    // The code is kept as the last one of relay channels.
    const QStringList keys = store.Raw()->allKeys().filter(QRegularExpression(QStringLiteral("(^|/)Relais$")));
    // The key is matched by its last part, at the start or after a slash, so the test does not
    // depend on the group it is stored in. Exactly one match is required, or the value read next
    // could belong to another entry.
    ASSERT_EQ(keys.size(), 1) << store.Raw()->allKeys().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(store.Raw()->value(keys.front()).toInt(), action->GetActionCode());
}

// Code 250 has no catalogue entry for a relay, as the throwing lookup confirms. Loading such an
// action must neither throw nor show a box; it leaves the dialog without a selection, and OK stays
// disabled until an action is picked.
TEST_F(ActionDialogTest, UnknownCodeSelectsNothingAndTheUserPicksAnother)
{
    TChannelAction *odd = relay->Actions().Add(button, 250);
    ASSERT_NE(odd, nullptr);
    ASSERT_THROW(GetActionForChannel(*relay, 250), Exception);
    TActionDialog dialog(project);
    dialog.LoadAction(odd);
    dialog.show();
    EXPECT_EQ(dialog.Helper().GetSelectedActionMap(), nullptr);
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_TRUE(ui.Questions().empty());
    ClickAction(*dialog.VTA2, Map(SwitchOn));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), mrOk);
}

// The two halves differ only in the row that is hit: row 1 at the top level is a category, and
// double-clicking it leaves the dialog open.
TEST_F(ActionDialogTest, DoubleClickOnAnActionConfirms)
{
    auto dialog = Open();
    dialog->SetSubject(relay);
    dialog->SetInitiator(button);
    // A double click on a category row confirms nothing.
    const QModelIndex category = dialog->VTA2->model()->index(1, 0);
    QTest::mouseDClick(dialog->VTA2->viewport(), Qt::LeftButton, {}, RowPoint(*dialog->VTA2, category));
    EXPECT_TRUE(dialog->isVisible());
    // The last argument makes this a double click, which has to close the dialog without the OK
    // button.
    ClickAction(*dialog->VTA2, Map(SwitchOn), true);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), mrOk);
}

// Follows the menu from the right click to the page: no menu on a category row, a single entry on
// an action row, and a local page opened at the anchor of that action.
TEST_F(ActionDialogTest, InfoOpensTheActionDescriptionsAtTheActionsAnchor)
{
    // Created before the dialog, so the handler is in place before anything can open a page and is
    // removed only after the dialog is gone.
    TUrlCatcher catcher;
    auto dialog = Open();
    dialog->SetSubject(relay);
    const std::vector<QModelIndex> nodes = ActionNodes(*dialog->VTA2->model(), Map(SwitchOn));
    ASSERT_FALSE(nodes.empty());
    // The menu comes only on action rows.
    const QPoint categoryAt = RowPoint(*dialog->VTA2, dialog->VTA2->model()->index(1, 0));
    QContextMenuEvent onCategory(QContextMenuEvent::Mouse, categoryAt, dialog->VTA2->viewport()->mapToGlobal(categoryAt));
    // sendEvent delivers at once, so the menu can be checked on the next lines without running the
    // event loop. The event goes to the viewport because the row positions are in its coordinates.
    QCoreApplication::sendEvent(dialog->VTA2->viewport(), &onCategory);
    QMenu *menu = dialog->findChild<QMenu *>(QStringLiteral("pmAction"));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isVisible());
    const QPoint at = RowPoint(*dialog->VTA2, nodes.front());
    QContextMenuEvent onAction(QContextMenuEvent::Mouse, at, dialog->VTA2->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(dialog->VTA2->viewport(), &onAction);
    ASSERT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Info"));
    menu->actions().front()->trigger();
    menu->hide();
    ASSERT_EQ(catcher.Opened.size(), 1);
    // Indexed by the program language, so the order must match its values: 2 gives "fr" and the
    // page ending in "_fr.html".
    const char *const languages[] = {"en", "nl", "fr"};
    const QUrl url = catcher.Opened.front();
    EXPECT_EQ(url.toLocalFile(), QCoreApplication::applicationDirPath() + QStringLiteral("/Manuals/guide_brindo_actions_descriptions_")
                                     + QLatin1String(languages[VersionInfo->GetProgramLanguage()]) + QStringLiteral(".html"));
    // The anchor is the full number padded to four digits: 101 becomes "act_0101".
    EXPECT_EQ(url.fragment(), QStringLiteral("act_0101"));
}

// Uses a real connection to the simulator: a simulated press travels over the pseudo-terminal and
// comes back as the channel found by the detection dialog.
TEST_F(ActionDialogTest, DetectTakesAPressedButtonAsInitiator)
{
    TPtyInstallation site;
    site.Connect(project);
    ASSERT_TRUE(project.GetOnline());
    TActionDialog dialog(project);
    dialog.show();
    EXPECT_TRUE(dialog.btnDetectInitiator->isEnabled());
    dialog.SetSubject(relay);
    int shown = 0;
    bool actionDialogHidden = false;
    // The watcher has to exist before the click on Detect, because that click returns only when
    // the detection dialog has closed. This is also why the lambdas can refer to local variables
    // of the test.
    TShownWatcher<TDetectionDialog> watcher([&](TDetectionDialog &detection) {
        ++shown;
        // Deferred until the detection dialog runs its own loop; only then can the hidden state of
        // the action dialog be judged and the press be received.
        QTimer::singleShot(0, &detection, [&] {
            actionDialogHidden = dialog.isHidden();
            EXPECT_EQ(detection.GetActionType(), atInitiator);
            // The person presses the second button of the first module.
            sim::LiveControl::Press(site.installation, 0x01, otherButton->GetId());
            // The frame arrives through the event loop, so the test keeps it running until a
            // channel is found, for at most 5 seconds, before accepting.
            EXPECT_TRUE(sim::SpinUntil([&] { return detection.GetChannel() != nullptr; }, 5000));
            QTest::mouseClick(detection.btnAccept, Qt::LeftButton);
        });
    });
    QTest::mouseClick(dialog.btnDetectInitiator, Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(actionDialogHidden) << "the dialog steps aside while detecting";
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetInitiator(), otherButton);
    EXPECT_EQ(dialog.txtInitiator->text(), QStringLiteral("%1, %2").arg(buttons->GetFullCaption(), otherButton->GetFullCaption()));
}

TEST_F(ActionDialogTest, ColourRowsOfAPanelScreenshot)
{
    TModule *panel = AddModule(project, XEG2, "30");
    auto &palettes = dynamic_cast<TEdgeLit &>(*panel).ColorPalettes();
    // Palette entries count from 0 but are shown from 1: item 2 appears in the list as "3.
    // Orange".
    palettes.GetItem(2).SetValues(QStringLiteral("Orange"), 100, 255, 128, 0);
    TChannel *subject = nullptr;
    const TBrindoActionMap *map = nullptr;
    // Looks for the first subject channel with an action that takes a colour parameter, so the
    // test does not rely on a fixed action number.
    for (TChannel *channel : panel->Channels())
        for (const TBrindoAction &action : GetChannelActions(*channel))
            for (const TBrindoActionParameter *parameter : action.Map->Parameters)
                if (!map && channel->HasActionType(atSubject) && parameter->ParameterType == vtColorNumberPriorityBlink) {
                    map = action.Map;
                    subject = channel;
                }
    ASSERT_NE(map, nullptr);
    auto dialog = Open();
    dialog->resize(600, 780);
    dialog->SetSubject(subject);
    dialog->SetInitiator(button);
    ClickAction(*dialog->VTA2, map);
    // One parameter of the action can be spread over several editor rows: the parameter searched
    // for above has another type than the row wanted here. The row is therefore found by its own
    // type and not by its position.
    int colourRow = -1;
    for (int row = 0; row < dialog->Helper().EditorCount(); ++row)
        if (dialog->Helper().Row(row).Type == vtBPCColorNumber)
            colourRow = row;
    ASSERT_GE(colourRow, 0);
    auto *colour = qobject_cast<QComboBox *>(dialog->Helper().Editor(colourRow)->Control());
    ASSERT_NE(colour, nullptr);
    colour->setCurrentIndex(2);
    EXPECT_EQ(colour->currentText(), QStringLiteral("3. Orange"));
    // Ends the edit first, so that the choice in the combo box has reached the row's value before
    // it is read.
    dialog->Helper().EndEditing();
    // The colour number is in the low five bits; the mask leaves out the upper bits of the same
    // byte. Choosing index 2 must give 2 here.
    EXPECT_EQ(*dialog->Helper().Row(colourRow).Value & 0x1F, 2);
    dialog->VTP->scrollToBottom();
    // Lets the scrolling and repainting happen before the picture is taken, so that the colour
    // rows are in it.
    QCoreApplication::processEvents();
    SaveScreenshot(*dialog, "action-dialog");
}

} // namespace

} // namespace
} // namespace action_dialog_test

#include "ActionDialogTest.moc"
