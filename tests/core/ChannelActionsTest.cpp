/*
 * Checks the action lists that link a subject channel to an initiator channel. One action stands
 * in the lists of both channels, but the subject's list owns it, so deleting, moving or
 * deduplicating goes through the subject and must keep the initiator's list in step. The tests
 * therefore change one end and then count entries at the other. They also cover refused channels,
 * parameter bounds, copying, and the destruction of channels or whole modules while actions still
 * exist.
 */
#include "TestModel.h"

#include <gtest/gtest.h>

namespace channel_actions_test {
namespace {

namespace {

// Two modules: a push-button module whose buttons initiate, and a relay
// module whose relays are subjects (and may initiate too).
struct ActionFixture : ::testing::Test
{
    // The modules are created with plain new and handed over by SetBrindo; from then on the engine
    // frees them, and the fixture must not.
    ActionFixture()
    {
        buttons = new TTestModule(XBT4, 0, 4, chPushButton);
        relays = new TTestModule(XRL4, 0, 4, chRelay);
        // Buttons are made initiators only, which is why a later attempt to use one as a subject
        // is refused. The relays keep their default type, and several tests rely on it letting
        // them play both roles.
        for (int i = 0; i < 4; ++i)
            buttons->Channel(i)->SetActionType({atInitiator});
        buttons->SetBrindo(&engine);
        relays->SetBrindo(&engine);
    }

    TChannel *Button(int i) { return buttons->Channel(i); }
    TChannel *Relay(int i) { return relays->Channel(i); }

    TTestBrindo engine; // owns both modules
    // These two pointers do not own anything. A test that removes a module from the engine sets
    // its pointer to null, as the module is gone by then.
    TTestModule *buttons;
    TTestModule *relays;
};

} // namespace

TEST_F(ActionFixture, AddListsTheActionAtBothEnds)
{
    TChannelAction *action = Relay(0)->Actions().Add(Button(1), 5);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetSubject(), Relay(0));
    EXPECT_EQ(action->GetInitiator(), Button(1));
    EXPECT_EQ(action->GetActionCode(), 5);
    EXPECT_EQ(action->GetParam(0) + action->GetParam(1) + action->GetParam(2), 0);
    EXPECT_EQ(Relay(0)->Actions().GetCount(), 1);
    EXPECT_EQ(Button(1)->Actions().GetCount(), 1);
    EXPECT_EQ(Button(1)->Actions().GetItem(0), action);
    // A subject-only channel cannot initiate.
    Relay(1)->SetActionType({atSubject});
    // A refused Add returns null instead of throwing, and the count below shows that it leaves no
    // half-made entry behind.
    EXPECT_EQ(Relay(0)->Actions().Add(Relay(1), 5), nullptr);
    EXPECT_EQ(Relay(0)->Actions().Add(nullptr, 5), nullptr);
    EXPECT_EQ(Relay(0)->Actions().GetCount(), 1);
}

TEST_F(ActionFixture, DeleteWorksOnlyThroughTheSubject)
{
    TChannelAction *action = Relay(0)->Actions().Add(Button(0), 1);
    // Deleting through the initiator's list does nothing: the action stays listed at both ends
    // until the subject's list deletes it.
    Button(0)->Actions().Delete(action);
    EXPECT_EQ(Relay(0)->Actions().GetCount(), 1);
    EXPECT_EQ(Button(0)->Actions().GetCount(), 1);
    Relay(0)->Actions().Delete(action);
    EXPECT_EQ(Relay(0)->Actions().GetCount(), 0);
    EXPECT_EQ(Button(0)->Actions().GetCount(), 0);

    // Delete called on the action itself has the same effect as going through the subject's list.
    Relay(1)->Actions().Add(Button(0), 2)->Delete();
    EXPECT_EQ(Button(0)->Actions().GetCount(), 0);
}

TEST_F(ActionFixture, ClearOnAnInitiatorDeletesFromTheSubjectsToo)
{
    Relay(0)->Actions().Add(Button(0), 1);
    Relay(1)->Actions().Add(Button(0), 2);
    Relay(1)->Actions().Add(Button(1), 3);
    // Unlike Delete, Clear does work from the initiator's side. Both actions of button 0 vanish
    // from relays 0 and 1, while the one that button 1 initiates on relay 1 must survive.
    Button(0)->Actions().Clear();
    EXPECT_EQ(Button(0)->Actions().GetCount(), 0);
    EXPECT_EQ(Relay(0)->Actions().GetCount(), 0);
    ASSERT_EQ(Relay(1)->Actions().GetCount(), 1);
    EXPECT_EQ(Relay(1)->Actions().GetItem(0)->GetInitiator(), Button(1));
}

TEST_F(ActionFixture, ClearSubjectActionsKeepsTheInitiatorEntries)
{
    Relay(0)->Actions().Add(Button(0), 1);  // relay 0 subject
    Relay(1)->Actions().Add(Relay(0), 2);   // relay 0 initiator
    // Relay 0 holds two entries here, one in each role. Only the one where it is the subject goes,
    // and button 0 loses its entry with it.
    Relay(0)->Actions().ClearSubjectActions();
    ASSERT_EQ(Relay(0)->Actions().GetCount(), 1);
    EXPECT_EQ(Relay(0)->Actions().GetItem(0)->GetSubject(), Relay(1));
    EXPECT_EQ(Button(0)->Actions().GetCount(), 0);
}

TEST_F(ActionFixture, AnActionBetweenAChannelAndItselfStandsTwiceAndGoesCleanly)
{
    // The count is 2 because the same action is entered once as subject and once as initiator.
    TChannelAction *self = Relay(0)->Actions().Add(Relay(0), 4);
    EXPECT_EQ(Relay(0)->Actions().GetCount(), 2);
    Relay(0)->Actions().RemoveDuplicates(); // one action, not a duplicate
    EXPECT_EQ(Relay(0)->Actions().GetCount(), 2);
    Relay(0)->Actions().Delete(self);
    EXPECT_EQ(Relay(0)->Actions().GetCount(), 0);
    // This action is left in place on purpose for the tear-down, which has to free it once
    // although the list names it twice.
    Relay(0)->Actions().Add(Relay(0), 4);
    // Freed with the module at the end of the test.
}

TEST_F(ActionFixture, SetInitiatorMovesTheInitiatorEntry)
{
    TChannelAction *action = Relay(0)->Actions().Add(Button(0), 1);
    action->SetInitiator(Button(2));
    EXPECT_EQ(Button(0)->Actions().GetCount(), 0);
    EXPECT_EQ(Button(2)->Actions().GetCount(), 1);
    Relay(3)->SetActionType({atSubject});
    try {
        action->SetInitiator(Relay(3));
        // FAIL returns from the test and does not throw, so the catch block below cannot swallow
        // it.
        FAIL();
    } catch (const EBusError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Veuillez choisir un initiateur valable."));
    }
    // A refused change leaves the action as it was, still with button 2 at both ends of the link.
    EXPECT_EQ(action->GetInitiator(), Button(2));
    EXPECT_THROW(action->SetInitiator(nullptr), EBusError);
    EXPECT_EQ(Button(2)->Actions().GetCount(), 1);
}

TEST_F(ActionFixture, SetSubjectMovesOwnership)
{
    TChannelAction *action = Relay(0)->Actions().Add(Button(0), 1);
    action->SetSubject(Relay(2));
    EXPECT_EQ(action->GetSubject(), Relay(2));
    EXPECT_EQ(Relay(0)->Actions().GetCount(), 0);
    EXPECT_EQ(Relay(2)->Actions().GetCount(), 1);
    try {
        // Button 1 is an initiator only, so it cannot become a subject.
        action->SetSubject(Button(1));
        FAIL();
    } catch (const EBusError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Veuillez choisir un objet valable."));
    }
    EXPECT_EQ(action->GetSubject(), Relay(2));
    // An action that already belongs to a list cannot be added again; a second owner would mean
    // freeing it twice.
    EXPECT_THROW(Relay(2)->Actions().AddAction(action), Exception);

    // Moving an action onto its own initiator: it then stands there twice and
    // is freed once.
    TChannelAction *other = Relay(1)->Actions().Add(Relay(3), 2);
    other->SetSubject(Relay(3));
    EXPECT_EQ(Relay(1)->Actions().GetCount(), 0);
    EXPECT_EQ(Relay(3)->Actions().GetCount(), 2);
    Relay(3)->Actions().Delete(other);
    EXPECT_EQ(Relay(3)->Actions().GetCount(), 0);
}

TEST_F(ActionFixture, ParametersHaveThreeSlots)
{
    TChannelAction *action = Relay(0)->Actions().Add(Button(0), 1);
    action->SetParam(2, 0x7F);
    EXPECT_EQ(action->GetParam(2), 0x7F);
    try {
        // Valid indexes are 0 to 2, so 3 is the first one past the end. Reading and writing have
        // different messages, and both name the rejected index.
        action->GetParam(3);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Could not get parameter with index 3"));
    }
    try {
        action->SetParam(-1, 0);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Could not set parameter with index -1"));
    }
}

TEST_F(ActionFixture, RemoveDuplicatesKeepsTheFirstCopy)
{
    TChannelAction *first = Relay(0)->Actions().Add(Button(0), 3);
    Relay(0)->Actions().Add(Button(0), 3);
    Relay(0)->Actions().Add(Button(0), 3);
    TChannelAction *differs = Relay(0)->Actions().Add(Button(0), 3);
    // Equal codes and channels are not enough to make a duplicate: the parameters count too. Of
    // four actions, the second and third go, and this one stays because its parameter 1 is 9.
    differs->SetParam(1, 9);
    Relay(0)->Actions().RemoveDuplicates();
    ASSERT_EQ(Relay(0)->Actions().GetCount(), 2);
    EXPECT_EQ(Relay(0)->Actions().GetItem(0), first);
    EXPECT_EQ(Relay(0)->Actions().GetItem(1), differs);
    // The duplicates are gone from the initiator's list as well, which drops from 4 entries to 2.
    EXPECT_EQ(Button(0)->Actions().GetCount(), 2);

    // Duplicates whose subject is another channel stay in an initiator's list.
    Relay(1)->Actions().Add(Button(1), 1);
    Relay(1)->Actions().Add(Button(1), 1);
    Button(1)->Actions().RemoveDuplicates();
    EXPECT_EQ(Button(1)->Actions().GetCount(), 2);
}

TEST_F(ActionFixture, CopyToKeepsEachRole)
{
    // The distinct parameter values 11 and 22 show later that a copy carries its parameters along.
    Relay(0)->Actions().Add(Button(0), 1)->SetParam(0, 11);
    Relay(1)->Actions().Add(Relay(0), 2)->SetParam(1, 22);
    Relay(2)->SetActionType({atSubject});
    // Relay 2 cannot initiate: the initiator copy is refused and skipped.
    EXPECT_EQ(Relay(0)->Actions().CopyTo(Relay(2)), 1);
    EXPECT_EQ(Relay(2)->Actions().GetItem(0)->GetInitiator(), Button(0));
    EXPECT_EQ(Relay(2)->Actions().GetItem(0)->GetParam(0), 11);

    // Relay 3 may initiate, so both entries are copied: button 0 acting on relay 3 comes first,
    // then relay 3 acting on relay 1.
    EXPECT_EQ(Relay(0)->Actions().CopyTo(Relay(3)), 2);
    TChannelAction *asInitiator = Relay(3)->Actions().GetItem(1);
    EXPECT_EQ(asInitiator->GetSubject(), Relay(1));
    EXPECT_EQ(asInitiator->GetParam(1), 22);
    // Relay 1 now has the original action from relay 0 and the copy from relay 3. The refused copy
    // for relay 2 added nothing here.
    EXPECT_EQ(Relay(1)->Actions().GetCount(), 2);
}

TEST_F(ActionFixture, DestroyingAChannelOrAModuleLeavesNoDanglingEntry)
{
    Relay(0)->Actions().Add(Button(0), 1);
    Relay(1)->Actions().Add(Button(0), 2);
    Button(3)->Actions().GetCount();
    relays->Channel(2)->Actions().Add(Button(1), 3);

    // A channel of the subject module goes.
    relays->Channels().Remove(Relay(0));
    // Button 0 had actions on relays 0 and 1; only the one on relay 1 is left.
    EXPECT_EQ(Button(0)->Actions().GetCount(), 1);

    // A whole initiator module goes: every subject list forgets it.
    engine.Modules().Remove(buttons);
    buttons = nullptr;
    // Before the removal, relay 1 still listed an action from button 0 and relay 2 one from button
    // 1. Both must be gone, or those lists would point at freed channels.
    for (TChannel *relay : relays->Channels())
        EXPECT_EQ(relay->Actions().GetCount(), 0);
}

TEST_F(ActionFixture, FreeingTheSubjectModuleCleansTheInitiators)
{
    Relay(0)->Actions().Add(Button(0), 1);
    Relay(3)->Actions().Add(Button(0), 1);
    Relay(3)->Actions().Add(Button(2), 1);
    // The opposite direction: the owners of the actions go, and the surviving buttons must not
    // keep entries for them.
    engine.Modules().Remove(relays);
    relays = nullptr;
    for (TChannel *button : buttons->Channels())
        EXPECT_EQ(button->Actions().GetCount(), 0);
}

} // namespace
} // namespace channel_actions_test
