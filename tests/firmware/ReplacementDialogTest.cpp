// The replace and copy dialog, opened through the main window's commands
// against the simulated installation: the candidates each mode offers, the
// replacement after the new module took the defective one's address over
// the bus (a new generation of glass panel, and a module of the same type),
// the module-replaced broadcast, and the copy of a module's configuration
// and actions.

#include "FirmwareTesting.h"

#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/ModuleInterfaces.h"
#include "core/CapParameters.h"
#include "firmware/ModuleListTree.h"
#include "firmware/ModuleReplacement.h"
#include "firmware/ReplacementDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

namespace replacement_dialog_test {
namespace {

namespace {

// Holds what the tests of both modes share: reading a tree independently of its sorting, building
// actions between channels, and driving a replacement through the dialog with scripted answers.
// The modules of a test live in the fixture's project, and those that must answer on the bus are
// added to the simulated installation as well.
class ReplacementTest : public FirmwareWindowTest
{
protected:
    // Sorted by main address, so an expected list does not depend on how the tree is sorted at
    // that moment: 0x12 comes before 0xFF. Modules with equal addresses would have no fixed order,
    // so the lists compared here hold each address once.
    static std::vector<TModule *> Listed(const TModuleListTree *tree)
    {
        std::vector<TModule *> modules = tree->Modules();
        std::sort(modules.begin(), modules.end(),
                  [](const TModule *a, const TModule *b) { return a->GetMainAddress() < b->GetMainAddress(); });
        return modules;
    }
    static TChannel *Channel(TModule *module, int index) { return module->Channels().GetItem(index); }
    // A copy of the channel's list as it stands at the call. The list holds the actions of both
    // roles, those the channel is the subject of and those it initiates, so an initiator's list
    // also shows whether an action is gone.
    static std::vector<TChannelAction *> Actions(TChannel *channel)
    {
        std::vector<TChannelAction *> actions;
        for (int i = 0; i < channel->Actions().GetCount(); ++i)
            actions.push_back(channel->Actions().GetItem(i));
        return actions;
    }
    // The action is added through its subject, with the initiator as argument. All three
    // parameters are written each time, 0 where none is given, and each is cut to a byte.
    static TChannelAction *AddAction(TChannel *subject, TChannel *initiator, int code, std::array<int, 3> params = {})
    {
        TChannelAction *action = subject->Actions().Add(initiator, code);
        EXPECT_NE(action, nullptr);
        for (int p = 0; p < 3; ++p)
            action->SetParam(p, static_cast<std::uint8_t>(params[static_cast<size_t>(p)]));
        return action;
    }
    // Runs the replacement of the dialog's selected pair: the button, then
    // the wait for the replacement to go through (or Wait ms).
    static void ClickReplaceAndWait(TReplacementDialog &dialog, const std::function<bool()> &done)
    {
        // The click returns before the replacement is over, since the address change and the timer
        // follow in the event loop. A done that does not come true within 8000 ms is noted as a
        // failure, but the caller goes on and can still close the dialog.
        QTest::mouseClick(dialog.btnReplace, Qt::LeftButton);
        EXPECT_TRUE(sim::SpinUntil(done, 8000));
    }
    // Replaces Defective by Replacement through the dialog, answering yes
    // to the write (and OK to the result) after what is scripted already.
    void ReplaceAndWrite(TModule *defective, TModule *replacement)
    {
        // Answers are used in the order they were scripted, so a caller puts its own, such as the
        // warning about differing builds, in place before calling this.
        ui.Answer(mrYes, QStringLiteral("Le module a été remplacé."));
        ui.Acknowledge(QStringLiteral("Complété avec succès"));
        OpenThrough<TReplacementDialog>("actReplaceModule", [&](TReplacementDialog &dialog) {
            Select(dialog.treeDefective, defective);
            Select(dialog.treeReplacement, replacement);
            // Suits a replacement by the same type, where the replacement's object is the one that
            // leaves the project. Its leaving is not yet the end: the write and its result message
            // come afterwards, hence the second condition.
            ClickReplaceAndWait(dialog,
                                [&] { return !project().Modules().Contains(replacement) && ui.PendingAnswers() == 0; });
        });
    }
};

TEST_F(ReplacementTest, FirstGenerationGlassPanelIsReplacedByTheSecond)
{
    // 0x1501 is 5377: odd and above 4888. The failure test below takes 0x1500, which is 5376 and
    // even, and is refused.
    const int build = 0x1501; // an odd build above 4888: the newer board
    // The simulated installation gets the new panel alone. The defective one exists just in the
    // project and is added as undetected, which is why the dialog offers it.
    AddSimModule(XGL2_2, 0xFF, 0x2222, build);
    Connect();
    auto *defective = AddModule(XGL2, 0x20, 0x1111, build, false);
    defective->Addresses().SetAddress(1, 0x21);
    defective->SetCaption(QStringLiteral("Salon"));
    Channel(defective, 1)->SetCaption(QStringLiteral("Porte")); // 0 is the module's own
    auto *relays = AddModule(XRL4, 0x30, 0x3030, 0x0100);
    auto *buttons = AddModule(XBT8, 0x40, 0x4040, 0x0100);
    // Followed through the replacement: at the end relay channel 1 must still hold one action, its
    // third parameter still 6, but with the new panel's channel 1 as initiator.
    AddAction(Channel(relays, 1), Channel(defective, 1), 1, {4, 5, 6});
    defective->SaveToMemory();
    relays->SaveToMemory();
    auto *replacement = AddModule(XGL2_2, 0xFF, 0x2222, build);
    // The new panel's own tuning and action go.
    dynamic_cast<ICapParameters &>(*replacement).SetCapParameters(dynamic_cast<ICapParameters &>(*replacement).GetPresetMaximum());
    AddAction(Channel(relays, 2), Channel(replacement, 2), 2);
    (void)buttons;

    // The three messages in the order they come: the confirmation before anything is sent, the
    // question about writing once the replacement is done, and the result of the write.
    ui.Answer(mrYes, QStringLiteral("Êtes-vous sûr de vouloir continuer?"));
    ui.Answer(mrYes, QStringLiteral("Le module a été remplacé. Voulez-vous écrire la mémoire du module?"));
    ui.Acknowledge(QStringLiteral("Complété avec succès"));
    // Filled inside the dialog and checked after it. An ASSERT in the lambda leaves just the
    // lambda, so this starts as false and a step that was not reached still fails the test.
    bool addressBeforeStep = false;
    std::vector<TModule *> candidates;
    const int shown = OpenThrough<TReplacementDialog>("actReplaceModule", [&](TReplacementDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Remplacer un module défectueux"));
        EXPECT_EQ(dialog.btnReplace->text(), QStringLiteral("Remplacer"));
        EXPECT_EQ(dialog.tmrReplace->interval(), 1000);
        // Only the undetected module is offered on the left.
        EXPECT_EQ(Listed(dialog.treeDefective), std::vector<TModule *>{defective});
        Select(dialog.treeDefective, defective);
        // Taken before the click, since the list of candidates is empty once the replacement is
        // done.
        candidates = Listed(dialog.treeReplacement);
        Select(dialog.treeReplacement, replacement);
        EXPECT_TRUE(dialog.btnReplace->isEnabled());
        QTest::mouseClick(dialog.btnReplace, Qt::LeftButton);
        // The new panel answers on the old address before the replacement step.
        ASSERT_TRUE(sim::SpinUntil([&] { return dialog.tmrReplace->isActive(); }, 5000));
        // The state between the two steps: the new panel already has 0x20 while the defective one
        // is still in the project, so for one timer interval two project modules share an address.
        // The replacement itself must wait for this, because the bus has to know the new panel at
        // that address first.
        addressBeforeStep = replacement->GetMainAddress() == 0x20 && project().Modules().Contains(defective)
                            && bus.installation.ModuleAt(0x20) != nullptr;
        // Here the types differ, so it is the defective object that leaves and the replacement
        // that stays, the reverse of a replacement by the same type.
        ASSERT_TRUE(sim::SpinUntil([&] { return !project().Modules().Contains(defective) && ui.PendingAnswers() == 0; }, 5000));
        EXPECT_EQ(dialog.treeReplacement->topLevelItemCount(), 0);
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(candidates, std::vector<TModule *>{replacement});
    EXPECT_TRUE(addressBeforeStep);
    // The XGL2 left; the XGL2_2 has its caption, configuration, actions and
    // the medium preset.
    ASSERT_TRUE(project().Modules().Contains(replacement));
    EXPECT_EQ(replacement->GetCaption(), QStringLiteral("Salon"));
    EXPECT_EQ(replacement->GetMainAddress(), 0x20);
    EXPECT_EQ(Channel(replacement, 1)->GetCaption(), QStringLiteral("Porte"));
    // The tuning was set to the maximum preset before the replacement, so finding the medium one
    // shows that it was set anew and not just left alone.
    auto &touch = dynamic_cast<ICapParameters &>(*replacement);
    EXPECT_EQ(touch.GetCapParameters(), *touch.GetPresetMedium());
    const std::vector<TChannelAction *> moved = Actions(Channel(relays, 1));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0]->GetInitiator(), Channel(replacement, 1));
    EXPECT_EQ(moved[0]->GetParam(2), 6);
    // The new panel's own action on relay channel 2 is gone from the relay's list as well, so
    // nothing is left there that refers to the panel's earlier use.
    EXPECT_TRUE(Actions(Channel(relays, 2)).empty());
    // The broadcast and the memory written.
    ASSERT_TRUE(sim::SpinUntil([&] { return !bus.installation.Replacements().empty(); }));
    // The broadcast carries the address, the old serial number and the new one, in that order:
    // 0x20, 0x1111, 0x2222.
    EXPECT_EQ(bus.installation.Replacements(), (std::vector<sim::ReplacedModule>{{0x20, 0x1111, 0x2222}}));
    // Compares the simulated module's memory with the model's image, so it proves that the write
    // reached the device and not just that the program reported success.
    EXPECT_EQ(bus.installation.ModuleAt(0x20)->memory, Image(*replacement));
    EXPECT_TRUE(sim::SpinUntil([&] { return bus.installation.ReceivedClock().frames >= 3; }));
}

TEST_F(ReplacementTest, FailureOfTheTimedReplacementIsShown)
{
    // An even build: the old touch board, whose presets the program refuses.
    const int build = 0x1500;
    AddSimModule(XGL2_2, 0xFF, 0x2222, build);
    Connect();
    auto *defective = AddModule(XGL2, 0x20, 0x1111, build, false);
    auto *replacement = AddModule(XGL2_2, 0xFF, 0x2222, 0);
    replacement->SetBuild(build);
    // No question about writing is scripted: after the confirmation the next message is the error.
    ui.Answer(mrYes, QStringLiteral("Êtes-vous sûr de vouloir continuer?"));
    ui.Acknowledge(QStringLiteral("This XGL2-2 with ED3 touch is NOT supported"));
    OpenThrough<TReplacementDialog>("actReplaceModule", [&](TReplacementDialog &dialog) {
        // Cuts the wait between the address change and the replacement from 1000 ms to 100; the
        // failure arises in that timed step.
        dialog.tmrReplace->setInterval(100);
        Select(dialog.treeDefective, defective);
        Select(dialog.treeReplacement, replacement);
        // Nothing leaves the project in this run, so the use of the last scripted answer is the
        // sign that the error has been shown. The dialog stays open after it.
        ClickReplaceAndWait(dialog, [&] { return ui.PendingAnswers() == 0; });
        EXPECT_TRUE(dialog.isVisible());
    });
    // A refused replacement leaves the project whole, with both modules in it, and sends no
    // broadcast, so other modules do not learn of a change that did not happen.
    EXPECT_TRUE(project().Modules().Contains(defective));
    EXPECT_TRUE(project().Modules().Contains(replacement));
    EXPECT_TRUE(bus.installation.Replacements().empty());
}

TEST_F(ReplacementTest, SameTypeKeepsTheDefectiveObjectWithItsActions)
{
    AddSimModule(XRL4B, 0xFF, 0x4444, 0x1800);
    Connect();
    auto *buttons = AddModule(XBT8, 0x40, 0x4040, 0x0100);
    auto *defective = AddModule(XRL4B, 0x30, 0x3333, 0x1700, false);
    defective->SetCaption(QStringLiteral("Cuisine"));
    // Two actions to be kept, on different channels and from different buttons; the replacement
    // gets one of its own from a third button, so each can be traced by its initiator afterwards.
    AddAction(Channel(defective, 0), Channel(buttons, 0), 1);
    AddAction(Channel(defective, 1), Channel(buttons, 1), 2);
    auto *replacement = AddModule(XRL4B, 0xFF, 0x4444, 0x1800);
    AddAction(Channel(replacement, 0), Channel(buttons, 2), 3);
    defective->SaveToMemory();

    // Different builds: the warning, with the question after two line breaks.
    ui.Answer(mrYes, QStringLiteral("microprogrammes différents. Le remplacement peut avoir l’altération"));
    // The write is declined here, yet the closing message and the broadcast still follow: the
    // replacement does not depend on the write.
    ui.Answer(mrNo, QStringLiteral("Le module a été remplacé."));
    ui.Acknowledge(QStringLiteral("Complété avec succès"));
    OpenThrough<TReplacementDialog>("actReplaceModule", [&](TReplacementDialog &dialog) {
        Select(dialog.treeDefective, defective);
        Select(dialog.treeReplacement, replacement);
        ClickReplaceAndWait(dialog, [&] { return !project().Modules().Contains(replacement) && ui.PendingAnswers() == 0; });
    });
    EXPECT_TRUE(ui.MessageTexts()[0].endsWith(QStringLiteral("\r\n\r\nÊtes-vous sûr de vouloir continuer?")));
    ASSERT_TRUE(project().Modules().Contains(defective));
    // The object of the defective module lives on and takes over the new hardware's identity:
    // serial number 0x3333 becomes 0x4444 and build 0x1700 becomes 0x1800. Other parts of the
    // project that point at it stay valid.
    EXPECT_EQ(defective->GetSerial(), 0x4444);
    EXPECT_EQ(defective->GetBuild(), 0x1800);
    EXPECT_TRUE(defective->GetDetected());
    EXPECT_EQ(defective->GetCaption(), QStringLiteral("Cuisine"));
    // D keeps its actions; R's own went with R.
    EXPECT_EQ(Actions(Channel(defective, 0)).size(), 1u);
    EXPECT_EQ(Actions(Channel(defective, 1)).size(), 1u);
    // This button was the initiator of the replacement's own action. Its empty list shows that the
    // action was removed on both sides.
    EXPECT_TRUE(Actions(Channel(buttons, 2)).empty());
    ASSERT_TRUE(sim::SpinUntil([&] { return !bus.installation.Replacements().empty(); }));
    // The old serial number must be the one from before the replacement, 0x3333, although by now
    // the same object carries 0x4444.
    EXPECT_EQ(bus.installation.Replacements(), (std::vector<sim::ReplacedModule>{{0x30, 0x3333, 0x4444}}));
}

// The same type at a build of the same memory layout: the image written to
// the new module is the defective one's as read, bytes the model cannot
// show included, not the model's own encoding.
TEST_F(ReplacementTest, SameTypeWithinOneLayoutWritesWhatWasRead)
{
    sim::Module &simModule = AddSimModule(XRL4B, 0xFF, 0x4444, 0x1800);
    Connect();
    auto *defective = AddModule(XRL4B, 0x30, 0x3333, 0x1700, false);
    // Filled with a pattern that differs from byte to byte and wraps at 256: byte 0 is 7, byte 1
    // is 36, byte 9 is 268, stored as 12. It includes values the model cannot express, so an image
    // encoded afresh from the model would show up as different.
    TRawMemory read(static_cast<size_t>(defective->Memory().GetSize()));
    for (size_t a = 0; a < read.size(); ++a)
        read[a] = static_cast<std::uint8_t>(a * 29 + 7);
    // Both images are given the same bytes, and the model is then loaded from them, as after a
    // real read.
    defective->Memory().RestoreImages(read, read);
    defective->LoadFromMemory();
    auto *replacement = AddModule(XRL4B, 0xFF, 0x4444, 0x1800);
    // The comparison below goes byte by byte at equal positions, which makes sense only if both
    // memories have the same size.
    ASSERT_EQ(simModule.memory.size(), read.size());

    ui.Answer(mrYes, QStringLiteral("microprogrammes différents. Le remplacement peut avoir l’altération"));
    ReplaceAndWrite(defective, replacement);
    ASSERT_TRUE(project().Modules().Contains(defective));
    EXPECT_EQ(defective->GetBuild(), 0x1800);
    // The result message has been answered by now, but the module counts as synchronised later;
    // the simulated memory is not compared before that.
    ASSERT_TRUE(sim::SpinUntil([&] { return defective->GetSyncState() == 1; }, 10000));
    // A byte may differ from what was read just where the memory reports that it keeps the model's
    // value; each other difference is counted, and one is enough to fail.
    int changed = 0;
    for (size_t a = 0; a < read.size(); ++a)
        if (simModule.memory[a] != read[a] && !defective->Memory().KeepsModelValue(static_cast<int>(a)))
            ++changed;
    EXPECT_EQ(changed, 0);
}

// The same type at a build of another layout (XRL4B: 39 six-byte records a
// relay up to 5128, 36 from 5129): what the defective module held for an
// initiator the project lacks goes to the new layout's table of its relay
// as it was read; the record the smaller table has no room for is named
// before the write, and not written.
TEST_F(ReplacementTest, SameTypeAcrossALayoutMovesTheRecordsKeptAsRead)
{
    // 0x1400 is 5120, on the side of the 39-record layout; 0x1800 is 6144, on the side of the
    // 36-record one.
    sim::Module &simModule = AddSimModule(XRL4B, 0xFF, 0x4444, 0x1800);
    Connect();
    auto *defective = AddModule(XRL4B, 0x30, 0x3333, 0x1400, false);
    // One more than the new table holds and fewer than the old one: all 37 fit where they were
    // read, and exactly one is left over after the move.
    constexpr int Records = 37;
    ReadWithForeignRecords(*defective, Records);
    ASSERT_TRUE(Actions(Channel(defective, 0)).empty()) << "0x77 is not in the project";
    auto *replacement = AddModule(XRL4B, 0xFF, 0x4444, 0x1800);

    ui.Answer(mrYes, QStringLiteral("microprogrammes différents. Le remplacement peut avoir l’altération"));
    // Comes between the warning about the builds and the two answers that ReplaceAndWrite adds, so
    // the user learns of the lost record before agreeing to the write.
    ui.Acknowledge(QStringLiteral("n'ont pas de place"));
    ReplaceAndWrite(defective, replacement);
    ASSERT_TRUE(project().Modules().Contains(defective));
    EXPECT_EQ(defective->GetBuild(), 0x1800);
    ASSERT_TRUE(sim::SpinUntil([&] { return defective->GetSyncState() == 1; }, 10000));
    // Record k starts at 6 * k, and its byte 3 is expected to hold k: record 0 is checked at
    // address 3, record 35 at 213. The records must therefore have moved in order and without a
    // gap.
    for (int k = 0; k < 36; ++k)
        EXPECT_EQ(simModule.memory[static_cast<size_t>(6 * k + 3)], k) << "record " << k;
    // The message is looked up by its text among all those shown, so the test does not depend on
    // its position.
    const QStringList texts = ui.MessageTexts();
    const auto named = std::find_if(texts.begin(), texts.end(),
                                    [](const QString &text) { return text.contains(QStringLiteral("n'ont pas de place")); });
    ASSERT_NE(named, texts.end());
    // The line for the foreign initiator must appear once, since 37 - 36 = 1: the records that
    // found room are not named as lost.
    EXPECT_EQ(named->count(QStringLiteral("à l'adresse [77], code 5")), Records - 36) << named->toStdString();
}

TEST_F(ReplacementTest, ReplacementThatNeverTakesTheAddressWaits)
{
    AddSimModule(XRL4B, 0xFF, 0x4444, 0x1800);
    Connect();
    // The simulated module receives the address request but does not take the address, so the step
    // the dialog waits for does not come.
    bus.installation.GetFaults().refuseAddresses = true;
    auto *defective = AddModule(XRL4B, 0x30, 0x3333, 0x1800, false);
    auto *replacement = AddModule(XRL4B, 0xFF, 0x4444, 0x1800);
    // The number of links before the dialog opens; the dialog must add one while it waits and give
    // it back when it closes.
    const int links = replacement->Links().GetCount();
    ui.Answer(mrYes, QStringLiteral("Êtes-vous sûr de vouloir continuer?"));
    OpenThrough<TReplacementDialog>("actReplaceModule", [&](TReplacementDialog &dialog) {
        dialog.tmrReplace->setInterval(50);
        Select(dialog.treeDefective, defective);
        Select(dialog.treeReplacement, replacement);
        QTest::mouseClick(dialog.btnReplace, Qt::LeftButton);
        // The request goes to 0xFF, where the new module still is, not to 0x30, which it should
        // take.
        EXPECT_TRUE(sim::SpinUntil([&] { return !bus.Requests(0xFF, {0x6A}).empty(); }));
        // The module never answers: what the dialog posted itself has run,
        // and it still waits for the answer, its timer not started.
        ASSERT_TRUE(RunPosted());
        EXPECT_FALSE(dialog.tmrReplace->isActive());
        EXPECT_EQ(dialog.PendingReplacement(), replacement);
        EXPECT_EQ(replacement->Links().GetCount(), links + 1);
    });
    // Closing the dialog let go of the module's listener.
    EXPECT_EQ(replacement->Links().GetCount(), links);
    EXPECT_TRUE(project().Modules().Contains(defective));
    EXPECT_TRUE(project().Modules().Contains(replacement));
    EXPECT_TRUE(bus.installation.Replacements().empty());
}

TEST_F(ReplacementTest, CandidatesAndVisibility)
{
    Connect();
    // Each module differs from a proper pair in one respect, so each rule of the lists has a
    // module that it alone excludes: a type without dynamic address, the same serial number, an
    // address other than FF, another type, and one that is undetected at FF.
    auto *fixed = AddModule(XRL4, 0x10, 0x1010, 0x0100, false); // no dynamic address
    auto *relay = AddModule(XRL4B, 0x11, 0x1111, 0x0100, false);
    auto *twin = AddModule(XRL4B, 0xFF, 0x1111, 0x0100);          // same serial number
    auto *atFF = AddModule(XRL4B, 0xFF, 0x1212, 0x0100);
    auto *addressed = AddModule(XRL4B, 0x12, 0x1313, 0x0100);
    auto *otherType = AddModule(XDV1D, 0xFF, 0x1414, 0x0100);
    AddModule(XRL4, 0xFF, 0x1515, 0x0100, false); // undetected without address: never on the left
    OpenThrough<TReplacementDialog>("actReplaceModule", [&](TReplacementDialog &dialog) {
        EXPECT_EQ(Listed(dialog.treeDefective), (std::vector<TModule *>{fixed, relay}));
        // Nothing chosen yet.
        EXPECT_TRUE(dialog.lblSelectModule->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.chkReplacementModulesAddressFF->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.treeReplacement->isVisibleTo(&dialog));
        // Without a dynamic address: no candidates.
        Select(dialog.treeDefective, fixed);
        // The two hints exclude each other: one asks for a choice on the left, the other says that
        // the choice made has no candidates. The address box is hidden with the tree, since it has
        // nothing to filter.
        EXPECT_TRUE(dialog.lblNoToModules->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.lblNoToModules->text(),
                  QStringLiteral("Aucun module de remplacement approprié n'a été trouvé (essayez de décocher la case ci-dessous)"));
        EXPECT_FALSE(dialog.treeReplacement->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.chkReplacementModulesAddressFF->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.lblSelectModule->isVisibleTo(&dialog));
        // Only address FF, then any address.
        Select(dialog.treeDefective, relay);
        // twin is at FF too, but has the serial number of relay and so would be the same device;
        // addressed is left out by the box alone, which the next step clears.
        EXPECT_EQ(Listed(dialog.treeReplacement), std::vector<TModule *>{atFF});
        EXPECT_TRUE(dialog.treeReplacement->isVisibleTo(&dialog));
        // A choice on the left is not enough; the button needs one on each side.
        EXPECT_FALSE(dialog.btnReplace->isEnabled());
        dialog.chkReplacementModulesAddressFF->setChecked(false);
        Select(dialog.treeDefective, relay);
        EXPECT_EQ(Listed(dialog.treeReplacement), (std::vector<TModule *>{addressed, atFF}));
        Select(dialog.treeReplacement, addressed);
        EXPECT_TRUE(dialog.btnReplace->isEnabled());
        EXPECT_TRUE(dialog.actReplaceModule->isEnabled());
        // Taking back the choice on the right disables the button again, so it follows the
        // selection and does not stay enabled after a first valid pair.
        dialog.treeReplacement->clearSelection();
        EXPECT_FALSE(dialog.btnReplace->isEnabled());
        // All modules on the left.
        dialog.chkShowOnlyUndetected->setChecked(false);
        // Counts every module of the project, those at FF and the detected ones included.
        EXPECT_EQ(dialog.treeDefective->topLevelItemCount(), project().Modules().GetCount());
        EXPECT_FALSE(dialog.btnReplace->isEnabled());
    });
    (void)twin;
    (void)otherType;
}

TEST_F(ReplacementTest, TreesSortOnTheClickedColumn)
{
    Connect();
    // Captions, addresses and types are chosen so that each column gives a different order; a sort
    // that did nothing would leave the previous order and fail.
    auto *b = AddModule(XRL4B, 0x12, 1, 0x0100, false);
    auto *a = AddModule(XDV1D, 0x13, 2, 0x0100, false);
    auto *c = AddModule(XRL1C, 0x11, 3, 0x0100, false);
    b->SetCaption(QStringLiteral("beta"));
    a->SetCaption(QStringLiteral("Alpha"));
    c->SetCaption(QStringLiteral("gamma"));
    OpenThrough<TReplacementDialog>("actReplaceModule", [&](TReplacementDialog &dialog) {
        // Reads the rows from top to bottom as shown. Listed would not do here, because it sorts
        // by address itself.
        auto order = [&] {
            std::vector<TModule *> rows;
            for (int i = 0; i < dialog.treeDefective->topLevelItemCount(); ++i)
                rows.push_back(TModuleListTree::ModuleOf(dialog.treeDefective->topLevelItem(i)));
            return rows;
        };
        EXPECT_EQ(order(), (std::vector<TModule *>{a, b, c})); // caption, without regard to case
        dialog.treeDefective->sortByColumn(1, Qt::AscendingOrder);
        EXPECT_EQ(order(), (std::vector<TModule *>{c, b, a})); // main address
        dialog.treeDefective->sortByColumn(2, Qt::AscendingOrder);
        EXPECT_EQ(order(), (std::vector<TModule *>{b, a, c})); // type ordinal
    });
}

TEST_F(ReplacementTest, FirstDetectionOfACandidateSelectsIt)
{
    sim::Module &late = AddSimModule(XRL4B, 0x21, 0x2121, 0x0100);
    AddSimModule(XRL4B, 0x22, 0x2222, 0x0100);
    Connect();
    auto *defective = AddModule(XRL4B, 0x10, 0x1010, 0x0100, false);
    auto *first = AddModule(XRL4B, 0x21, 0x2121, 0x0100, false);
    auto *second = AddModule(XRL4B, 0x22, 0x2222, 0x0100, false);
    (void)late;
    OpenThrough<TReplacementDialog>("actReplaceModule", [&](TReplacementDialog &dialog) {
        // Both boxes are cleared because the modules are at 0x21 and 0x22: with the filter for
        // address FF on, neither would be a candidate. All three start as undetected.
        dialog.chkShowOnlyUndetected->setChecked(false);
        dialog.chkReplacementModulesAddressFF->setChecked(false);
        Select(dialog.treeDefective, defective);
        project().ScanAddress(0x21);
        ASSERT_TRUE(sim::SpinUntil([&] { return first->GetDetected(); }));
        // The scan makes the simulated module answer, and the candidate becomes the selected one
        // without a click.
        EXPECT_EQ(dialog.treeReplacement->SelectedModules(), std::vector<TModule *>{first});
        project().ScanAddress(0x22);
        ASSERT_TRUE(sim::SpinUntil([&] { return second->GetDetected(); }));
        // A second detection must not take the selection away: it may already be the user's
        // choice, and the button would then act on another module than expected.
        EXPECT_EQ(dialog.treeReplacement->SelectedModules(), std::vector<TModule *>{first});
    });
}

TEST_F(ReplacementTest, CopyModeCopiesConfigurationAndActionsInBothRoles)
{
    Connect();
    auto *buttons = AddModule(XBT8, 0x40, 0x4040, 0x0100);
    auto *relays = AddModule(XRL4, 0x41, 0x4141, 0x0100);
    auto *source = AddModule(XDV1, 0x50, 0x5050, 0x0900);
    auto *target = AddModule(XDV1, 0x51, 0x5151, 0x0900);
    auto *newer = AddModule(XDV1, 0x52, 0x5252, 0x0A00);
    auto *unaddressed = AddModule(XDV1, 0xFF, 0x5353, 0x0900);
    source->SetCaption(QStringLiteral("Hall"));
    // The source has one action in each role: here it is the subject of a button, in the next line
    // the initiator for a relay. The target's old action from button channel 3 must disappear.
    AddAction(Channel(source, 0), Channel(buttons, 0), 2, {5, 6, 7});
    AddAction(Channel(relays, 1), Channel(source, 0), 1, {1, 2, 3});
    AddAction(Channel(target, 0), Channel(buttons, 3), 0);
    // Brings each module's memory in line with its model and takes that as the base, so that
    // GetHasChanges at the end reports what the copy changed and not the preparation above.
    for (TModule *m : project().Modules())
        m->SaveToMemory(), m->Memory().TakeSnapshot();

    // Scripted in the order of the two attempts: the first, onto build 0x0A00, ends with this
    // refusal and no question; the second, onto the equal build 0x0900, is confirmed and carried
    // out.
    ui.Acknowledge(QStringLiteral("Le module d'origine et le module à copier ont des microprogrammes différents."));
    ui.Answer(mrYes, QStringLiteral("Êtes-vous sûr de vouloir continuer?"));
    ui.Answer(mrNo, QStringLiteral("La copie est terminée. Voulez-vous écrire la mémoire du module?"));
    ui.Acknowledge(QStringLiteral("Complété avec succès"));
    const int shown = OpenThrough<TReplacementDialog>("actCopyModule", [&](TReplacementDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copier un module"));
        EXPECT_EQ(dialog.btnReplace->text(), QStringLiteral("Copier"));
        EXPECT_FALSE(dialog.chkShowOnlyUndetected->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.chkShowOnlyUndetected->isChecked());
        Select(dialog.treeDefective, source);
        // Same type, an address, another serial number: never the one at FF.
        EXPECT_EQ(Listed(dialog.treeReplacement), (std::vector<TModule *>{target, newer}));
        // Different builds are refused.
        Select(dialog.treeReplacement, newer);
        QTest::mouseClick(dialog.btnReplace, Qt::LeftButton);
        // The source is chosen again before the second attempt, so the right-hand list is filled
        // for it anew.
        Select(dialog.treeDefective, source);
        Select(dialog.treeReplacement, target);
        QTest::mouseClick(dialog.btnReplace, Qt::LeftButton);
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ui.PendingAnswers(), 0u);
    // Subject role: the copy has the same initiator and parameters.
    const std::vector<TChannelAction *> subject = Actions(Channel(target, 0));
    ASSERT_EQ(subject.size(), 2u) << "the button's action and the relay's, the old one gone";
    // Looks for the action by its role, because the list mixes both and its order is not what is
    // tested.
    const auto asSubject = std::find_if(subject.begin(), subject.end(),
                                        [&](TChannelAction *a) { return a->GetSubject() == Channel(target, 0); });
    ASSERT_NE(asSubject, subject.end());
    EXPECT_EQ((*asSubject)->GetInitiator(), Channel(buttons, 0));
    EXPECT_EQ((*asSubject)->GetActionCode(), 2);
    EXPECT_EQ(((std::array<int, 3>{(*asSubject)->GetParam(0), (*asSubject)->GetParam(1), (*asSubject)->GetParam(2)})),
              (std::array<int, 3>{5, 6, 7}));
    EXPECT_TRUE(Actions(Channel(buttons, 3)).empty());
    // Initiator role: the relay got a copy with the target as initiator.
    const std::vector<TChannelAction *> relayActions = Actions(Channel(relays, 1));
    // A copy adds and does not move: the relay keeps the action of the source and gets a second
    // one after it, with the target as initiator and the same parameters.
    ASSERT_EQ(relayActions.size(), 2u);
    EXPECT_EQ(relayActions[1]->GetInitiator(), Channel(target, 0));
    EXPECT_EQ(relayActions[1]->GetActionCode(), 1);
    EXPECT_EQ(relayActions[1]->GetParam(2), 3);
    // The modules that received actions show as changed.
    EXPECT_TRUE(relays->GetHasChanges());
    EXPECT_TRUE(target->GetHasChanges());
    // The buttons took part only as initiators. They gained one action and lost one, yet do not
    // count as changed, so they need no write.
    EXPECT_FALSE(buttons->GetHasChanges());
    (void)unaddressed;
}

TEST_F(ReplacementTest, ActionsForAMissingChannelAreSkipped)
{
    // Straight through the routines, onto a stand-in without channels.
    Connect();
    auto *buttons = AddModule(XBT8, 0x40, 0x4040, 0x0100);
    auto *source = AddModule(XDV1D, 0x50, 0x5050, 0x0100);
    AddAction(Channel(source, 0), Channel(buttons, 0), 1);
    // Has a type, a memory and an address but no channels, so there is no channel for the source's
    // actions to go to. Its build is set to the source's, because a copy between different builds
    // is refused.
    auto *bare = new TConfigModule(XDV1D, 256, 0x51);
    bare->SetBuild(source->GetBuild());
    project().Modules().Add(bare);
    TModuleReplacement replacement(project());
    ui.Answer(mrYes, QStringLiteral("Êtes-vous sûr de vouloir continuer?"));
    ui.Answer(mrNo, QStringLiteral("La copie est terminée."));
    // Checks both at once: the missing channels raise no exception, and the copy still counts as
    // done.
    EXPECT_NO_THROW(EXPECT_TRUE(replacement.Copy(*source, *bare)));
    // Skipping an action on the target must not take it from the source.
    EXPECT_EQ(Actions(Channel(source, 0)).size(), 1u);

    // Another type than the source, so Replace has to return this new object and drop the source,
    // and it has the source's address from the start, since the call goes past the dialog and its
    // address step.
    auto *bareNewer = new TConfigModule(XDV1E, 256, 0x50);
    project().Modules().Add(bareNewer);
    ui.Answer(mrNo, QStringLiteral("Le module a été remplacé."));
    EXPECT_NO_THROW(EXPECT_EQ(replacement.Replace(*source, *bareNewer), bareNewer));
    EXPECT_FALSE(project().Modules().Contains(source));
    // The button's one action had the source as subject. With no channel to move to it goes with
    // the source, and the button is left without a reference to a removed module.
    EXPECT_TRUE(Actions(Channel(buttons, 0)).empty());
}

TEST_F(ReplacementTest, Screenshots)
{
    // Skips unless the variable is set, before any module is added; GTEST_SKIP leaves the test at
    // once.
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only under xvfb-run with TARNWELL_SCREENSHOTS set";
    Connect();
    auto *defective = AddModule(XRL4B, 0x11, 0x1111, 0x0100, false);
    defective->SetCaption(QStringLiteral("Garage"));
    AddModule(XRL4B, 0xFF, 0x1212, 0x0100)->SetCaption(QStringLiteral("Nouveau"));
    AddModule(XDV1, 0x20, 0x2020, 0x0100)->SetCaption(QStringLiteral("Hall"));
    AddModule(XDV1, 0x21, 0x2121, 0x0100)->SetCaption(QStringLiteral("Salle"));
    OpenThrough<TReplacementDialog>("actReplaceModule", [&](TReplacementDialog &dialog) {
        Select(dialog.treeDefective, defective);
        // Runs the event loop for a moment, so that the window is laid out and painted before its
        // picture is taken.
        QTest::qWait(300);
        SaveScreenshot(dialog, "replacement-dialog-replace");
    });
    OpenThrough<TReplacementDialog>("actCopyModule", [&](TReplacementDialog &dialog) {
        QTest::qWait(300);
        SaveScreenshot(dialog, "replacement-dialog-copy");
    });
}

} // namespace

} // namespace
} // namespace replacement_dialog_test
