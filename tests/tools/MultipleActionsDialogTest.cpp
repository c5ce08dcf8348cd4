// "Assistant pour macros" offscreen over a project of real module models,
// driven page by page as a person does: the action picked in its tree, the
// channels ticked with the space bar, the filters typed and clicked, the
// wizard's own buttons pressed. Also the preset of a macro.

#include "ToolsTesting.h"
#include "tests/app/DialogTesting.h"

#include "app/dialogs/CategorySelectionFrame.h"
#include "app/project/ChannelTexts.h"
#include "app/project/ProjectQueries.h"
#include "catalogue/ActionMacro.h"
#include "core/ModuleInfo.h"
#include "tools/MultipleActionsDialog.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>

namespace multiple_actions_dialog_test {
namespace {

namespace {

// Key passed to Map(); the wizard shows the action found with it as "Allumer".
constexpr int SwitchOn = 101;

// Runs Wizard; Steps does what the person does once it shows. A wizard still
// open 20 s later fails the test and closes with -1.
int RunWizard(TMultipleActionsDialog &wizard, std::function<void()> steps)
{
    // ShowModal blocks, so the steps are queued first and run from its event loop. With the wizard
    // as context, they are dropped if it is destroyed earlier.
    QTimer::singleShot(0, &wizard, [steps = std::move(steps)] { steps(); });
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Capturing timedOut by reference is sound because the watchdog is a local too and stops when
    // this function returns.
    QObject::connect(&watchdog, &QTimer::timeout, &wizard, [&] {
        timedOut = true;
        // QWizard makes done() protected while QDialog has it public. The call is virtual, so the
        // wizard's own override still runs.
        static_cast<QDialog &>(wizard).done(-1);
    });
    watchdog.start(20000);
    const int result = wizard.ShowModal();
    EXPECT_FALSE(timedOut) << "the wizard did not close";
    return result;
}

// Gives the expectations a standard vector to compare, so the order of the channels counts as well
// as their presence.
std::vector<TChannel *> Vec(const TChannelArray &channels)
{
    return {channels.begin(), channels.end()};
}

TChannelArray ArrayOf(std::initializer_list<TChannel *> channels)
{
    TChannelArray array;
    for (TChannel *channel : channels)
        array.Add(channel);
    return array;
}

// Project with two push-button modules (01, 02), two relay modules (10, 11) and a blind module
// (20), on which the wizard tests run. ModuleRow and ChannelRow turn a model object into a tree
// index, Toggle ticks that row by keyboard, and Listed and Visible read the tree back. ChannelsOf
// computes the expected channels from the project itself, so that the trees are not compared with
// their own content.
class MultipleActionsDialogTest : public ::testing::Test
{
protected:
    MultipleActionsDialogTest()
    {
        buttons = AddModule(project, XBT8, "01");
        moreButtons = AddModule(project, XBT8, "02");
        relays = AddModule(project, XRL4B, "10");
        moreRelays = AddModule(project, XRL4B, "11");
        blinds = AddModule(project, XSH2B, "20", 6452);
        // One caption sits on a whole module and the other on a single channel of the other relay
        // module, so the text filter can be tried on both levels.
        relays->SetCaption(QStringLiteral("Salon"));
        FirstOfType(moreRelays, chRelay, 2)->SetCaption(QStringLiteral("Cuisine"));
    }

    QAbstractButton *Button(TMultipleActionsDialog &wizard, QWizard::WizardButton which) { return wizard.button(which); }

    // The row of a module (and of one of its channels) in a choice tree.
    static QModelIndex ModuleRow(const TChannelChoiceBox &box, const TModule *module)
    {
        for (int m = 0; m < box.Model()->rowCount(); ++m)
            if (box.ModuleOf(box.Model()->item(m)) == module)
                return box.Model()->index(m, 0);
        // The invalid index means that the module has no row in this tree; Toggle asserts against
        // it.
        return {};
    }
    // Finds the row of the parent module first, then compares the channel pointers of that
    // module's children. The index returned is in column 0, which carries the check box.
    static QModelIndex ChannelRow(const TChannelChoiceBox &box, const TChannel *channel)
    {
        const QModelIndex module = ModuleRow(box, channel->GetParent());
        for (int c = 0; c < box.Model()->rowCount(module); ++c)
            if (box.ChannelOf(box.Model()->itemFromIndex(box.Model()->index(c, 0, module))) == channel)
                return box.Model()->index(c, 0, module);
        return {};
    }
    // A person selects the row and presses the space bar.
    static void Toggle(TChannelChoiceBox &box, const QModelIndex &row)
    {
        // A failed ASSERT returns from this helper only; the caller's remaining steps still run.
        ASSERT_TRUE(row.isValid());
        // A channel under a collapsed module is not shown, so its parent is opened before the row
        // is made current.
        if (row.parent().isValid())
            box.Tree->expand(row.parent());
        box.Tree->setFocus();
        // The space bar acts on the tree's current row, so this has to come before the key press.
        box.Tree->setCurrentIndex(row);
        QTest::keyClick(box.Tree, Qt::Key_Space);
    }
    // Walks the model and not the view: channels hidden by a filter are included. Compare with
    // Visible, which asks the view about each row.
    static std::vector<TChannel *> Listed(const TChannelChoiceBox &box)
    {
        std::vector<TChannel *> channels;
        for (int m = 0; m < box.Model()->rowCount(); ++m) {
            const QStandardItem *module = box.Model()->item(m);
            for (int c = 0; c < module->rowCount(); ++c)
                channels.push_back(box.ChannelOf(module->child(c)));
        }
        return channels;
    }
    // The visible channels, module by module.
    static std::vector<TChannel *> Visible(const TChannelChoiceBox &box)
    {
        std::vector<TChannel *> channels;
        for (int m = 0; m < box.Model()->rowCount(); ++m) {
            // Hiding a module does not mark its children as hidden, so without this test they
            // would be taken for visible. The empty index is the parent of the top-level rows.
            if (box.Tree->isRowHidden(m, {}))
                continue;
            const QStandardItem *module = box.Model()->item(m);
            for (int c = 0; c < module->rowCount(); ++c)
                if (!box.Tree->isRowHidden(c, module->index()))
                    channels.push_back(box.ChannelOf(module->child(c)));
        }
        return channels;
    }
    // Channels of the module that can play the given role, in the module's own order. Those with
    // address 0xFF are left out, and the trees are expected to leave them out too.
    static std::vector<TChannel *> ChannelsOf(const TModule *module, TActionType role)
    {
        std::vector<TChannel *> channels;
        for (TChannel *channel : module->Channels())
            if (channel->HasActionType(role) && channel->GetAddress() != 0xFF)
                channels.push_back(channel);
        return channels;
    }

    TScriptedUiServices ui;
    TProject project;
    // These point at the modules added to the project above; the fixture does not delete them.
    TModule *buttons, *moreButtons, *relays, *moreRelays, *blinds;
};

TEST_F(MultipleActionsDialogTest, ActionThenChannelsThenFinish)
{
    TMultipleActionsDialog wizard(project);
    // The testers check both models at every change during the test, and Fatal aborts the run at
    // the first inconsistency.
    QAbstractItemModelTester initiatorModel(wizard.Initiators->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester subjectModel(wizard.Subjects->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Assistant pour macros"));
    EXPECT_EQ(wizard.Initiators->Counter->text(), QStringLiteral("aucun canal sélectionné"));
    // Dark red marks a counter at zero; the colour has to change once a channel is ticked.
    EXPECT_EQ(wizard.Subjects->Counter->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    const TBrindoActionMap *on = Map(SwitchOn);
    // Filled in by the steps while the wizard is open and compared again after it has closed.
    int chosenP1 = -1;
    const int result = RunWizard(wizard, [&] {
        EXPECT_EQ(wizard.currentId(), TMultipleActionsDialog::ActionPage);
        EXPECT_EQ(wizard.currentPage()->title(), QStringLiteral("Sélectionnez une action"));
        EXPECT_EQ(wizard.currentPage()->subTitle(),
                  QStringLiteral("Veuillez sélectionner l'action qui doit être exécutée, et, si nécessaire, de configurer les paramètres"));
        EXPECT_FALSE(wizard.button(QWizard::BackButton)->isVisible());
        EXPECT_EQ(wizard.button(QWizard::NextButton)->text(), QStringLiteral("&Suivant >"));
        EXPECT_EQ(wizard.button(QWizard::CancelButton)->text(), QStringLiteral("Annuler"));
        EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled()) << "no action yet";
        // Every map any module executes, once, under its category.
        std::set<const TBrindoActionMap *> maps;
        // The set compares map pointers, so a map offered by both XRL4B modules is counted once.
        for (const TModule *module : project.Modules())
            for (const TBrindoAction &action : GetModuleActions(*module))
                maps.insert(action.Map);
        const std::vector<QModelIndex> nodes = ActionNodes(*wizard.VSTA->model(), nullptr);
        // A tree that listed an action once per module would have more nodes than the set has
        // maps.
        EXPECT_EQ(nodes.size(), maps.size());
        for (const QModelIndex &node : nodes)
            EXPECT_EQ(TActionDialogsHelper::NodeData(node.parent()).Kind, TActionDialogsHelper::ankCategory);
        // Every initiator of the project.
        std::vector<TChannel *> initiators;
        for (const TModule *module : project.Modules())
            for (TChannel *channel : ChannelsOf(module, atInitiator))
                initiators.push_back(channel);
        // The order matches because the fixture adds its modules by rising address (01, 02, 10,
        // 11, 20), which is also how the trees sort them.
        EXPECT_EQ(Listed(*wizard.Initiators), initiators);

        ClickAction(*wizard.VSTA, on);
        EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
        // The first parameter as it stands after the pick. The same value must turn up in the
        // arrow's tooltip and in GetParameter1 at the end.
        chosenP1 = wizard.Helper().GetP1();
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);

        EXPECT_EQ(wizard.currentId(), TMultipleActionsDialog::ChannelPage);
        EXPECT_EQ(wizard.currentPage()->title(), QStringLiteral("Sélectionnez initiateur(s) et objet(s)"));
        EXPECT_EQ(wizard.currentPage()->subTitle(),
                  QStringLiteral("Sélectionnez les initiateurs qui déclenchent l'action 'Allumer' et les sujets qui "
                                 "effectuent l'action 'Allumer'"));
        EXPECT_EQ(wizard.lblInitiators->text(), QStringLiteral("Initiateurs"));
        EXPECT_EQ(wizard.lblSubjects->text(), QStringLiteral("Objets"));
        EXPECT_EQ(wizard.pnlArrow->Text, QStringLiteral("Allumer"));
        // The description separates its lines with CR LF, while the tooltip uses LF alone, so the
        // expected text is converted first.
        EXPECT_EQ(wizard.pnlArrow->toolTip(), FormatActionDescription(*on, chosenP1, 0, 0, nullptr).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_TRUE(wizard.button(QWizard::BackButton)->isEnabled());
        EXPECT_EQ(wizard.button(QWizard::BackButton)->text(), QStringLiteral("< &Précédent"));
        EXPECT_EQ(wizard.button(QWizard::FinishButton)->text(), QStringLiteral("&Terminer"));
        // The subjects that accept the action.
        const TChannelArray accepting = GetChannelsForAction(project, on);
        std::vector<TChannel *> expected;
        // The query is not limited to one role, so the channels that can act as subjects are
        // picked out here.
        for (TChannel *channel : accepting)
            if (channel->HasActionType(atSubject))
                expected.push_back(channel);
        EXPECT_EQ(Listed(*wizard.Subjects), expected);
        EXPECT_FALSE(wizard.button(QWizard::FinishButton)->isEnabled());

        // One initiator, then every relay of a module through its box.
        Toggle(*wizard.Initiators, ChannelRow(*wizard.Initiators, FirstOfType(moreButtons, chPushButton, 1)));
        EXPECT_EQ(wizard.Initiators->Counter->text(), QStringLiteral("1 canal sélectionné"));
        EXPECT_NE(wizard.Initiators->Counter->palette().color(QPalette::WindowText), QColor(128, 0, 0));
        // One ticked channel among several leaves the module's box half ticked.
        EXPECT_EQ(wizard.Initiators->Model()->itemFromIndex(ModuleRow(*wizard.Initiators, moreButtons))->checkState(),
                  Qt::PartiallyChecked);
        // Finish needs a tick on both sides, and so far only the initiators have one.
        EXPECT_FALSE(wizard.button(QWizard::FinishButton)->isEnabled());
        // Toggling a module's row ticks all its listed channels in one go, so the counter is
        // expected to jump from none to the module's subject count.
        Toggle(*wizard.Subjects, ModuleRow(*wizard.Subjects, moreRelays));
        const int relayCount = static_cast<int>(ChannelsOf(moreRelays, atSubject).size());
        EXPECT_EQ(wizard.Subjects->Counter->text(), QStringLiteral("%1 canaux sélectionnés").arg(relayCount));
        EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
        QTest::mouseClick(wizard.button(QWizard::FinishButton), Qt::LeftButton);
    });
    EXPECT_EQ(result, mrOk);
    // The choices are read after the modal loop has ended, so they must survive the closing of the
    // wizard.
    EXPECT_EQ(wizard.GetActionMap(), on);
    EXPECT_EQ(wizard.GetParameter1(), chosenP1);
    EXPECT_EQ(Vec(wizard.GetSelectedInitiators()), std::vector<TChannel *>{FirstOfType(moreButtons, chPushButton, 1)});
    std::vector<TChannel *> relaysOfModule;
    // The expected subjects are worked out again from the project: channels of this module that
    // are subjects and also accept the action.
    for (TChannel *channel : ChannelsOf(moreRelays, atSubject))
        if (GetChannelsForAction(project, on).Contains(channel))
            relaysOfModule.push_back(channel);
    EXPECT_EQ(Vec(wizard.GetSelectedSubjects()), relaysOfModule);
}

TEST_F(MultipleActionsDialogTest, WithoutInitiatorsTheFinishStaysDisabled)
{
    // Blinds only ever execute actions.
    TProject outputs;
    TModule *only = AddModule(outputs, XSH2B, "20", 6452);
    // Guards the premise of the test: if this module had an initiator, a disabled Finish would
    // prove nothing.
    ASSERT_TRUE(ChannelsOf(only, atInitiator).empty());
    TMultipleActionsDialog wizard(outputs);
    // Starts as true, so the check after the run fails if the steps never get as far as reading
    // the button.
    bool finish = true;
    const int result = RunWizard(wizard, [&] {
        EXPECT_EQ(wizard.Initiators->Model()->rowCount(), 0);
        // The action must be one that the blind module accepts; otherwise the subject tree would
        // have no row for Toggle to tick.
        ClickAction(*wizard.VSTA, Map(109));
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        Toggle(*wizard.Subjects, ModuleRow(*wizard.Subjects, only));
        // Shows that subjects are ticked, which leaves the missing initiator as the reason for the
        // disabled button.
        EXPECT_GT(wizard.Subjects->CheckedCount(), 0);
        finish = wizard.button(QWizard::FinishButton)->isEnabled();
        QTest::mouseClick(wizard.button(QWizard::CancelButton), Qt::LeftButton);
    });
    EXPECT_FALSE(finish);
    EXPECT_EQ(result, mrCancel);
}

TEST_F(MultipleActionsDialogTest, BackThroughTheArrowAndForwardAgainClearsTheSubjectTicks)
{
    TMultipleActionsDialog wizard(project);
    RunWizard(wizard, [&] {
        ClickAction(*wizard.VSTA, Map(SwitchOn));
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        // Both trees get ticks, so that the return to this page can show which of them is kept.
        Toggle(*wizard.Subjects, ModuleRow(*wizard.Subjects, relays));
        Toggle(*wizard.Initiators, ModuleRow(*wizard.Initiators, buttons));
        EXPECT_GT(wizard.Subjects->CheckedCount(), 0);
        EXPECT_EQ(wizard.pnlArrow->cursor().shape(), Qt::PointingHandCursor);
        // Here the arrow panel acts as a second Back button, which the hand cursor announces.
        QTest::mouseClick(wizard.pnlArrow, Qt::LeftButton, {}, wizard.pnlArrow->rect().center());
        EXPECT_EQ(wizard.currentId(), TMultipleActionsDialog::ActionPage);
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        // The list of subjects depends on the action and is rebuilt on entering the page, even
        // though the same action is still selected. The initiators do not depend on it, so their
        // ticks remain.
        EXPECT_EQ(wizard.Subjects->CheckedCount(), 0) << "the subject tree was built again";
        EXPECT_EQ(wizard.Subjects->Counter->text(), QStringLiteral("aucun canal sélectionné"));
        EXPECT_GT(wizard.Initiators->CheckedCount(), 0) << "the initiators stay";
        QTest::mouseClick(wizard.button(QWizard::CancelButton), Qt::LeftButton);
    });
}

TEST_F(MultipleActionsDialogTest, FiltersOfAChannelTree)
{
    TMultipleActionsDialog wizard(project);
    RunWizard(wizard, [&] {
        ClickAction(*wizard.VSTA, Map(SwitchOn));
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        TChannelChoiceBox &box = *wizard.Subjects;
        // Reference list for the rest of the test: each time a filter is taken away, the tree must
        // show exactly these channels again.
        const std::vector<TChannel *> all = Visible(box);
        // An ASSERT in the steps leaves only the lambda. The wizard then stays open until the
        // watchdog in RunWizard closes it.
        ASSERT_FALSE(all.empty());
        // Six boxes, all ticked; the configuration one is not offered.
        EXPECT_FALSE(box.Categories->chkConfiguration->isVisible());
        for (QCheckBox *category : {box.Categories->chkRelays, box.Categories->chkDimmers, box.Categories->chkBlinds,
                                    box.Categories->chkInputs, box.Categories->chkHeating, box.Categories->chkSensors})
            EXPECT_TRUE(category->isChecked());

        // A model code keeps all of that module's channels.
        QTest::keyClicks(box.txtFilter, QStringLiteral("xrl4b"));
        std::vector<TChannel *> relayChannels;
        // Both relay modules have this type, so the channels of 10 and 11 must all remain. The
        // code was typed in lower case, so the match ignores case.
        for (TChannel *channel : all)
            if (channel->GetParent()->GetTypeId() == XRL4B)
                relayChannels.push_back(channel);
        EXPECT_EQ(Visible(box), relayChannels);
        // A channel's caption shows that channel only; the others are hidden and disabled.
        box.txtFilter->clear();
        QTest::keyClicks(box.txtFilter, QStringLiteral("cuis"));
        // "cuis" is only the beginning of "Cuisine": part of a caption is enough.
        EXPECT_EQ(Visible(box), std::vector<TChannel *>{FirstOfType(moreRelays, chRelay, 2)});
        // Filtering hides rows without removing them from the model, so the module that does not
        // match can still be found here.
        ASSERT_TRUE(ModuleRow(box, relays).isValid());
        EXPECT_FALSE(box.Model()->itemFromIndex(ModuleRow(box, relays))->isEnabled());
        // A module's caption keeps the whole module.
        box.txtFilter->clear();
        QTest::keyClicks(box.txtFilter, QStringLiteral("SALON"));
        // Only the module is called "Salon", yet all its subject channels stay visible.
        EXPECT_EQ(Visible(box).size(), ChannelsOf(relays, atSubject).size());
        box.txtFilter->clear();
        EXPECT_EQ(Visible(box), all);

        // Without the relay box the relay modules go.
        QTest::mouseClick(box.Categories->chkRelays, Qt::LeftButton, {}, QPoint(6, box.Categories->chkRelays->height() / 2));
        // This loop also passes when nothing is left to see, so the check after it names one relay
        // module that must be hidden.
        for (TChannel *channel : Visible(box))
            EXPECT_FALSE(GetModuleInfo(channel->GetParent()->GetTypeId()).Categories.Contains(mcRelays));
        EXPECT_TRUE(box.Tree->isRowHidden(ModuleRow(box, relays).row(), {}));
        // The click lands 6 pixels from the left edge, on the box itself. The default position is
        // the widget's centre, which may lie beyond the label, where a check box ignores clicks.
        QTest::mouseClick(box.Categories->chkRelays, Qt::LeftButton, {}, QPoint(6, box.Categories->chkRelays->height() / 2));
        EXPECT_EQ(Visible(box), all);

        // Only the ticked, with nothing ticked: nothing.
        QTest::mouseClick(box.chkOnlySelected, Qt::LeftButton, {}, QPoint(6, box.chkOnlySelected->height() / 2));
        EXPECT_TRUE(Visible(box).empty());
        // Visible is also empty when modules are shown without children, so the module rows are
        // checked separately.
        for (int m = 0; m < box.Model()->rowCount(); ++m)
            EXPECT_TRUE(box.Tree->isRowHidden(m, {}));
        QTest::mouseClick(box.chkOnlySelected, Qt::LeftButton, {}, QPoint(6, box.chkOnlySelected->height() / 2));

        // "Sélectionnez tous les visibles" under a filter ticks the visible channels only.
        QTest::keyClicks(box.txtFilter, QStringLiteral("cuis"));
        QTest::mouseClick(box.btnSelectAll, Qt::LeftButton);
        EXPECT_EQ(Vec(box.CheckedChannels()), std::vector<TChannel *>{FirstOfType(moreRelays, chRelay, 2)});
        // The sibling relays were hidden by the filter and stayed unticked, which leaves their
        // module half ticked.
        EXPECT_EQ(box.Model()->itemFromIndex(ModuleRow(box, moreRelays))->checkState(), Qt::PartiallyChecked);
        box.txtFilter->clear();
        QTest::mouseClick(box.chkOnlySelected, Qt::LeftButton, {}, QPoint(6, box.chkOnlySelected->height() / 2));
        // With the text filter gone, showing only the ticked channels still gives this single one,
        // so no hidden channel was ticked along the way.
        EXPECT_EQ(Visible(box), std::vector<TChannel *>{FirstOfType(moreRelays, chRelay, 2)});
        QTest::mouseClick(box.chkOnlySelected, Qt::LeftButton, {}, QPoint(6, box.chkOnlySelected->height() / 2));
        // The same button with no filter active reaches every channel in the tree.
        QTest::mouseClick(box.btnSelectAll, Qt::LeftButton);
        EXPECT_EQ(box.CheckedCount(), static_cast<int>(all.size()));
        QTest::mouseClick(box.btnDeselectAll, Qt::LeftButton);
        EXPECT_EQ(box.CheckedCount(), 0);
        // Collapse and expand all.
        QTest::mouseClick(box.btnExpand, Qt::LeftButton);
        EXPECT_TRUE(box.Tree->isExpanded(ModuleRow(box, relays)));
        QTest::mouseClick(box.btnCollapse, Qt::LeftButton);
        EXPECT_FALSE(box.Tree->isExpanded(ModuleRow(box, relays)));
        QTest::mouseClick(wizard.button(QWizard::CancelButton), Qt::LeftButton);
    });
}

TEST_F(MultipleActionsDialogTest, TreesSortOnAddressesAndChannelNumbersWithTheirTexts)
{
    // Added last but with a lower address than the other relay modules, so insertion order and
    // address order differ and the sorting becomes visible.
    TModule *late = AddModule(project, XRL4B, "05");
    TMultipleActionsDialog wizard(project);
    RunWizard(wizard, [&] {
        ClickAction(*wizard.VSTA, Map(SwitchOn));
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        const TChannelChoiceBox &box = *wizard.Subjects;
        EXPECT_EQ(box.ModuleOf(box.Model()->item(0)), late) << "address 05 before 10";
        const QModelIndex module = ModuleRow(box, relays);
        // Columns of a module row: caption, address, type code.
        EXPECT_EQ(module.siblingAtColumn(0).data().toString(), QStringLiteral("Salon"));
        EXPECT_EQ(module.siblingAtColumn(1).data().toString(), QStringLiteral("10"));
        EXPECT_EQ(module.siblingAtColumn(2).data().toString(), QStringLiteral("XRL4B"));
        // Starting at 0 and demanding a greater number each time checks that the channel numbers
        // are positive, rising and without duplicates.
        int last = 0;
        for (int c = 0; c < box.Model()->rowCount(module); ++c) {
            const TChannel *channel = box.ChannelOf(box.Model()->itemFromIndex(box.Model()->index(c, 0, module)));
            EXPECT_GT(channel->GetChannelIdx(), last);
            last = channel->GetChannelIdx();
            EXPECT_EQ(box.Model()->index(c, 1, module).data().toString(), QStringLiteral("CH%1").arg(channel->GetChannelIdx()));
        }
        QTest::mouseClick(wizard.button(QWizard::CancelButton), Qt::LeftButton);
    });
}

TEST_F(MultipleActionsDialogTest, MacroWithAnActionOpensOnTheChannelsWithItsChoices)
{
    TBrindoActionMacro macro;
    macro.Name = QStringLiteral("Tout allumer");
    macro.Map = Map(SwitchOn);
    // Index 0 is the value that GetParameter1 returns at the end; 12 must pass through the wizard
    // unchanged.
    macro.SetParameter(0, 12);
    TChannel *initiator = FirstOfType(buttons, chPushButton, 3);
    macro.SetInitiators(ArrayOf({initiator}));
    TChannelArray choices;
    for (TChannel *channel : ChannelsOf(relays, atSubject))
        choices.Add(channel);
    macro.SetSubjectChoices(choices);
    // With this set, the subject tree lists only the choices given above and not every channel
    // that accepts the action.
    macro.RestrictSubjects = true;
    TChannel *subject = FirstOfType(relays, chRelay, 1);
    macro.SetSubjects(ArrayOf({subject}));

    TMultipleActionsDialog wizard(project);
    // Loaded before the wizard is shown, because the preset decides on which page it opens.
    wizard.LoadMacro(macro);
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Assistant pour macros: Tout allumer"));
    const int result = RunWizard(wizard, [&] {
        // The macro already brings its action, so the wizard skips the page where one is picked.
        EXPECT_EQ(wizard.currentId(), TMultipleActionsDialog::ChannelPage);
        EXPECT_TRUE(wizard.button(QWizard::BackButton)->isVisible());
        // The button keeps its place but cannot be used, since the action of the macro is fixed.
        EXPECT_FALSE(wizard.button(QWizard::BackButton)->isEnabled());
        EXPECT_EQ(wizard.pnlArrow->Text, QStringLiteral("Allumer"));
        // The initiators: all of them, the chosen one ticked, only the ticked shown, expanded.
        EXPECT_EQ(Vec(wizard.Initiators->CheckedChannels()), std::vector<TChannel *>{initiator});
        EXPECT_TRUE(wizard.Initiators->chkOnlySelected->isChecked());
        EXPECT_EQ(Visible(*wizard.Initiators), std::vector<TChannel *>{initiator});
        EXPECT_TRUE(wizard.Initiators->Tree->isExpanded(ModuleRow(*wizard.Initiators, buttons)));
        // Listed also counts hidden rows: the other initiators are still in the tree, although
        // Visible has just returned a single one.
        EXPECT_GT(Listed(*wizard.Initiators).size(), 8u);
        EXPECT_EQ(wizard.Initiators->Model()->itemFromIndex(ModuleRow(*wizard.Initiators, buttons))->checkState(),
                  Qt::PartiallyChecked);
        // The subjects: only the choices, the chosen one ticked.
        EXPECT_EQ(Listed(*wizard.Subjects), ChannelsOf(relays, atSubject));
        EXPECT_EQ(Vec(wizard.Subjects->CheckedChannels()), std::vector<TChannel *>{subject});
        EXPECT_TRUE(wizard.Subjects->chkOnlySelected->isChecked());
        // No way back: the arrow does nothing.
        EXPECT_NE(wizard.pnlArrow->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(wizard.pnlArrow, Qt::LeftButton, {}, wizard.pnlArrow->rect().center());
        EXPECT_EQ(wizard.currentId(), TMultipleActionsDialog::ChannelPage);
        // The preset ticks satisfy both sides, so the wizard can be finished without touching
        // anything.
        EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
        QTest::mouseClick(wizard.button(QWizard::FinishButton), Qt::LeftButton);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(wizard.GetActionMap(), Map(SwitchOn));
    EXPECT_EQ(wizard.GetParameter1(), 12) << "the macro's values go with its action";
    EXPECT_EQ(Vec(wizard.GetSelectedSubjects()), std::vector<TChannel *>{subject});
}

TEST_F(MultipleActionsDialogTest, MacroWithoutActionOffersTheActionsOfItsFirstSubject)
{
    // Neither a name nor an action is set: the title stays plain and the wizard begins on the
    // action page.
    TBrindoActionMacro macro;
    TChannel *subject = FirstOfType(blinds, chBlindV2);
    macro.SetSubjects(ArrayOf({subject}));
    TMultipleActionsDialog wizard(project);
    wizard.LoadMacro(macro);
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Assistant pour macros"));
    RunWizard(wizard, [&] {
        EXPECT_EQ(wizard.currentId(), TMultipleActionsDialog::ActionPage);
        EXPECT_EQ(wizard.Helper().Subject(), subject);
        // Sets are compared, so only the choice of actions matters here and not their order in the
        // tree. The project's other modules must not add any.
        std::set<const TBrindoActionMap *> offered, listed;
        for (const TBrindoAction &action : GetChannelActions(*subject))
            offered.insert(action.Map);
        for (const QModelIndex &node : ActionNodes(*wizard.VSTA->model(), nullptr))
            listed.insert(TActionDialogsHelper::NodeData(node).Map);
        EXPECT_EQ(listed, offered);
        // Once on the channels, the arrow does not lead back either.
        ClickAction(*wizard.VSTA, TActionDialogsHelper::NodeData(ActionNodes(*wizard.VSTA->model(), nullptr).front()).Map);
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        ASSERT_EQ(wizard.currentId(), TMultipleActionsDialog::ChannelPage);
        QTest::mouseClick(wizard.pnlArrow, Qt::LeftButton, {}, wizard.pnlArrow->rect().center());
        EXPECT_EQ(wizard.currentId(), TMultipleActionsDialog::ChannelPage);
        QTest::mouseClick(wizard.button(QWizard::CancelButton), Qt::LeftButton);
    });
}

TEST_F(MultipleActionsDialogTest, SplitterKeepsTheActionTreeBetweenATenthAndThreeQuarters)
{
    TMultipleActionsDialog wizard(project);
    RunWizard(wizard, [&] {
        QSplitter &splitter = *wizard.splActions;
        // Handle 1 lies between the first two panes; QSplitter keeps handle 0 hidden.
        QWidget *handle = splitter.handle(1);
        // Drags the handle until its centre is at height y of the splitter. With the centre at 200
        // and y = 300, the mouse moves 100 pixels down from the start.
        const auto drag = [&](int y) {
            const QPoint start = handle->rect().center();
            QTest::mousePress(handle, Qt::LeftButton, {}, start);
            QTest::mouseMove(handle, QPoint(start.x(), start.y() + y - handle->mapTo(&splitter, start).y()));
            // The offset is worked out again because the handle may have followed the move. In the
            // example it is then at 300 and the offset is 0; if the move was refused, it is still
            // 100.
            QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(start.x(), start.y() + y - handle->mapTo(&splitter, start).y()));
        };
        const int page = wizard.pgAction->height();
        drag(page / 2);
        const int middle = splitter.sizes().value(0);
        // The tolerance is a tenth of the page: at a height of 400, the drag to 200 may end
        // between 160 and 240.
        EXPECT_NEAR(middle, page / 2, page / 10);
        // A position outside the limits is refused, not clamped. On a page of 400, dragging to 20
        // leaves the tree at its old height instead of moving it to the limit of 40.
        drag(page * 5 / 100);
        EXPECT_EQ(splitter.sizes().value(0), middle) << "above a tenth only";
        drag(page * 85 / 100);
        EXPECT_EQ(splitter.sizes().value(0), middle) << "below three quarters only";
        drag(page * 60 / 100);
        // 60 % is inside the range again, which shows that the refused drags did not leave the
        // splitter stuck.
        EXPECT_NE(splitter.sizes().value(0), middle);
        QTest::mouseClick(wizard.button(QWizard::CancelButton), Qt::LeftButton);
    });
}

TEST_F(MultipleActionsDialogTest, ScreenshotsOfBothPages)
{
    TMultipleActionsDialog wizard(project);
    RunWizard(wizard, [&] {
        ClickAction(*wizard.VSTA, Map(SwitchOn));
        // Lets pending layout and paint events run, so that the picture shows the page after the
        // click.
        QCoreApplication::processEvents();
        SaveScreenshot(wizard, "macro-wizard-action");
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        Toggle(*wizard.Initiators, ChannelRow(*wizard.Initiators, FirstOfType(buttons, chPushButton, 1)));
        Toggle(*wizard.Subjects, ModuleRow(*wizard.Subjects, moreRelays));
        // Opens every module, so that the ticked channels appear in the picture and not just the
        // module rows.
        wizard.Subjects->Tree->expandAll();
        QCoreApplication::processEvents();
        SaveScreenshot(wizard, "macro-wizard-channels");
        QTest::mouseClick(wizard.button(QWizard::CancelButton), Qt::LeftButton);
    });
}

} // namespace

} // namespace
} // namespace multiple_actions_dialog_test
