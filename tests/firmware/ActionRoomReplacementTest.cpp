// The firmware windows that make actions again on other modules, run
// through the main window's commands against the simulated installation
// while the tables the actions go to are full of records of push-button
// modules the project lacks: the copy of a module, the dimmer replacement
// wizard and the replacement of a module by its successor. An action with
// no room is not made and is named in one warning; every record the modules
// kept is still in their images afterwards; an action that takes the place
// of the one it replaces still moves.

#include "FirmwareTesting.h"

#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "firmware/DimmerReplacementWizard.h"
#include "firmware/ModuleListTree.h"
#include "firmware/ReplacementDialog.h"
#include "support/KeptActionTables.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace action_room_replacement_test {
namespace {

namespace {

constexpr int SwitchOn = 101;

class ActionRoomReplacementTest : public FirmwareWindowTest
{
protected:
    static TChannel *Channel(const TModule *module, int index) { return module->Channels().GetItem(index); }
    static TChannelAction *Link(TChannel *initiator, TChannel *subject, int code)
    {
        TChannelAction *action = subject->Actions().AddIfRoom(initiator, code, {1, 2, 3});
        EXPECT_NE(action, nullptr) << "no room for the action the test gives";
        return action;
    }
    static bool Holds(const TChannel *subject, const TChannel *initiator)
    {
        const TChannelActions &actions = subject->Actions();
        for (int i = 0; i < actions.GetCount(); ++i)
            if (actions.GetItem(i)->GetSubject() == subject && actions.GetItem(i)->GetInitiator() == initiator)
                return true;
        return false;
    }
    // An XRL4B whose relay 0 has a table of kept records with Room to spare.
    TModule *FullRelays(std::uint8_t address, int room)
    {
        TModule *relays = AddModule(XRL4B, address, 0x3000 + address, 0x1800);
        relays->SaveToMemory();
        EXPECT_GT(FillWithKeptActions(*Channel(relays, 0), GetActionCode(*relays, SwitchOn), room), 0);
        return relays;
    }
    // Snapshots every module as read, then remembers what the full modules keep.
    void Settled(std::initializer_list<TModule *> full)
    {
        for (TModule *m : project().Modules())
            m->SaveToMemory(), m->Memory().TakeSnapshot();
        for (TModule *m : full)
            kept.emplace_back(m, KeptActionsOf(*m));
    }
    // Every full module's image, saved again, holds what it kept.
    void ExpectNothingKeptLost(TModule *in = nullptr, TModule *instead = nullptr)
    {
        for (const auto &[module, facts] : kept) {
            TModule *now = module == in ? instead : module;
            SCOPED_TRACE(now->GetFullCaption().toStdString());
            now->SaveToMemory();
            EXPECT_EQ(KeptActionsOf(*now), facts) << "a record the module kept was lost";
        }
    }
    // The one warning that names the actions left out: one line each, with
    // the initiator and the subject.
    void ExpectNamed(const QString &heading, const std::vector<std::pair<const TChannel *, const TChannel *>> &leftOut)
    {
        const QStringList texts = ui.MessageTexts();
        const QStringList warnings = texts.filter(heading);
        ASSERT_EQ(warnings.size(), 1) << texts.join(QStringLiteral("\n---\n")).toStdString();
        EXPECT_EQ(warnings.front().count(QStringLiteral(" → ")), static_cast<int>(leftOut.size()))
            << warnings.front().toStdString();
        for (const auto &[initiator, subject] : leftOut)
            EXPECT_TRUE(warnings.front().contains(
                QStringLiteral("%1 → %2 : ").arg(initiator->GetFullCaption(), subject->GetFullCaption())))
                << warnings.front().toStdString();
    }

    std::vector<std::pair<TModule *, std::multiset<TKeptFacts>>> kept;
};

// "Copier un module": the source's channel switches relay 0 (the last
// record its table had room for) and relay 1. The target's copy of the
// first finds no room.
TEST_F(ActionRoomReplacementTest, TheCopyOfAModuleMakesNoActionWhereATableIsFull)
{
    Connect();
    TModule *relays = FullRelays(0x30, 1);
    TModule *source = AddModule(XDV1, 0x50, 0x5050, 0x0900);
    TModule *target = AddModule(XDV1, 0x51, 0x5151, 0x0900);
    Link(Channel(source, 0), Channel(relays, 0), GetActionCode(*relays, SwitchOn));
    Link(Channel(source, 0), Channel(relays, 1), GetActionCode(*relays, SwitchOn));
    Settled({relays});

    ui.Answer(mrYes, QStringLiteral("Êtes-vous sûr de vouloir continuer?"));
    ui.Acknowledge(QStringLiteral("Ces actions n'ont pas été copiées :"));
    ui.Answer(mrNo, QStringLiteral("La copie est terminée. Voulez-vous écrire la mémoire du module?"));
    ui.Acknowledge(QStringLiteral("Complété avec succès"));
    OpenThrough<TReplacementDialog>("actCopyModule", [&](TReplacementDialog &dialog) {
        Select(dialog.treeDefective, source);
        Select(dialog.treeReplacement, target);
        QTest::mouseClick(dialog.btnReplace, Qt::LeftButton);
    });
    EXPECT_EQ(ui.PendingAnswers(), 0u);
    EXPECT_FALSE(Holds(Channel(relays, 0), Channel(target, 0)));
    EXPECT_TRUE(Holds(Channel(relays, 1), Channel(target, 0))) << "relay 1's table has room";
    ExpectNamed(QStringLiteral("Ces actions n'ont pas été copiées :"), {{Channel(target, 0), Channel(relays, 0)}});
    ExpectNothingKeptLost();
}

// The dimmer replacement wizard: the new dimmer's table is full, and so is
// relay 0, which the old dimmer switches; relay 1 has room.
TEST_F(ActionRoomReplacementTest, TheDimmerConversionMakesNoActionWhereATableIsFull)
{
    constexpr int newBuild = 0x1600;
    AddSimModule(XDV1D, 0x11, 0x1111, newBuild);
    Connect();
    TModule *buttons = AddModule(XBT8, 0x20, 0x2020, 0x0100);
    TModule *relays = FullRelays(0x21, 1);
    TModule *oldDimmer = AddModule(XDV1, 0x10, 0x1010, 0x0900);
    TModule *newDimmer = AddModule(XDV1D, 0x11, 0x1111, newBuild);
    newDimmer->SaveToMemory();
    // Old code 0 becomes the new dimmer's code 1.
    ASSERT_GT(FillWithKeptActions(*Channel(newDimmer, 0), 1), 0);
    Link(Channel(buttons, 0), Channel(oldDimmer, 0), 0);
    Link(Channel(oldDimmer, 0), Channel(relays, 0), GetActionCode(*relays, SwitchOn));
    Link(Channel(oldDimmer, 0), Channel(relays, 1), GetActionCode(*relays, SwitchOn));
    Settled({relays, newDimmer});

    ui.Answer(mrOk, QStringLiteral("Start conversion?"));
    ui.Acknowledge(QStringLiteral("Ces actions n'ont pas été ajoutées :"));
    QStringList log;
    OpenThrough<TDimmerReplacementWizard>("actDimmerReplacementWizard", [&](TDimmerReplacementWizard &wizard) {
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        log = wizard.memoLog->toPlainText().split(QLatin1Char('\n'));
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        wizard.chkSynchronize->setChecked(false);
        wizard.chkRemoveModule->setChecked(false);
        QTest::mouseClick(wizard.button(QWizard::FinishButton), Qt::LeftButton);
    });
    EXPECT_EQ(ui.PendingAnswers(), 0u);
    EXPECT_FALSE(Holds(Channel(newDimmer, 0), Channel(buttons, 0)));
    EXPECT_FALSE(Holds(Channel(relays, 0), Channel(newDimmer, 0)));
    EXPECT_TRUE(Holds(Channel(relays, 1), Channel(newDimmer, 0))) << "relay 1's table has room";
    EXPECT_EQ(log.filter(QStringLiteral("Skipped action <")).size(), 2) << log.join(QLatin1Char('\n')).toStdString();
    ExpectNamed(QStringLiteral("Ces actions n'ont pas été ajoutées :"),
                {{Channel(buttons, 0), Channel(newDimmer, 0)}, {Channel(newDimmer, 0), Channel(relays, 0)}});
    ExpectNothingKeptLost();
}

// The replacement of an XDV1D by an XDV1E: the defective dimmer's table and
// relay 0's are full, each with one action of the dimmer. The actions move
// onto the new dimmer in place of the old ones: nothing is refused, nothing
// kept is lost.
TEST_F(ActionRoomReplacementTest, AReplacementMovesActionsInPlaceOfTheOldOnes)
{
    constexpr int build = 0x1600;
    AddSimModule(XDV1E, 0xFF, 0x4444, build);
    Connect();
    TModule *buttons = AddModule(XBT8, 0x40, 0x4040, 0x0100);
    TModule *relays = FullRelays(0x41, 1);
    TModule *defective = AddModule(XDV1D, 0x30, 0x3333, build, false);
    defective->SaveToMemory();
    ASSERT_GT(FillWithKeptActions(*Channel(defective, 0), 1, 1), 0);
    Link(Channel(buttons, 0), Channel(defective, 0), 1);
    Link(Channel(defective, 0), Channel(relays, 0), GetActionCode(*relays, SwitchOn));
    Settled({relays, defective});
    TModule *replacement = AddModule(XDV1E, 0xFF, 0x4444, build);

    ui.Answer(mrYes, QStringLiteral("Êtes-vous sûr de vouloir continuer?"));
    ui.Answer(mrNo, QStringLiteral("Le module a été remplacé."));
    ui.Acknowledge(QStringLiteral("Complété avec succès"));
    OpenThrough<TReplacementDialog>("actReplaceModule", [&](TReplacementDialog &dialog) {
        Select(dialog.treeDefective, defective);
        Select(dialog.treeReplacement, replacement);
        QTest::mouseClick(dialog.btnReplace, Qt::LeftButton);
        EXPECT_TRUE(sim::SpinUntil(
            [&] { return !project().Modules().Contains(defective) && ui.PendingAnswers() == 0; }, 8000));
    });
    EXPECT_EQ(ui.PendingAnswers(), 0u);
    ASSERT_TRUE(project().Modules().Contains(replacement));
    EXPECT_TRUE(Holds(Channel(replacement, 0), Channel(buttons, 0)));
    EXPECT_TRUE(Holds(Channel(relays, 0), Channel(replacement, 0)));
    EXPECT_TRUE(ui.MessageTexts().filter(QStringLiteral(" → ")).isEmpty()) << "nothing was left out";
    ExpectNothingKeptLost(defective, replacement);
}

} // namespace

} // namespace
} // namespace action_room_replacement_test
