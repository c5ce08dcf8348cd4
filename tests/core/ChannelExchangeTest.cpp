/*
 * These tests check how two channels of one type trade places, and how an action code is resolved
 * to a catalogue entry for a module's type and build. The fixture puts four push buttons and four
 * relays on one engine. Each test adds actions to the list of the receiving channel, calls
 * Exchange on a pair and compares the lists at every end as text. An action shows up in the lists
 * of both its initiator and its subject, so a correct exchange has to be visible from either side.
 * The ActionLookup tests at the end need no fixture.
 */
#include "TestModel.h"

#include "core/ActionLookup.h"

#include <gtest/gtest.h>

namespace channel_exchange_test {
namespace {

namespace {

// Relays of an XRL4 at build 0: code 1 means "Allumer" (map 101), code 0
// "Eteindre" (102), code 2 "Basculer" (103).
struct ExchangeFixture : ::testing::Test
{
    ExchangeFixture()
    {
        buttons = new TTestModule(XBT4, 0, 4, chPushButton);
        for (TChannel *button : buttons->Channels())
            button->SetActionType({atInitiator});
        relays = new TTestModule(XRL4, 0, 4, chRelay);
        buttons->SetBrindo(&engine);
        relays->SetBrindo(&engine);
    }

    TChannel *Button(int i) { return buttons->Channel(i); }
    TChannel *Relay(int i) { return relays->Channel(i); }

    // Writes each action as initiator>subject:code(three parameters) and joins them in list order,
    // so a comparison also fails when only the order changed. Captions are read at the time of the
    // call, which means that text alone can't tell which channel object holds a name.
    static QString Describe(TChannel *channel)
    {
        QStringList entries;
        const TChannelActions &actions = channel->Actions();
        for (int i = 0; i < actions.GetCount(); ++i) {
            const TChannelAction *a = actions.GetItem(i);
            entries << QStringLiteral("%1>%2:%3(%4,%5,%6)")
                           .arg(a->GetInitiator()->GetCaption(), a->GetSubject()->GetCaption())
                           .arg(a->GetActionCode())
                           .arg(a->GetParam(0))
                           .arg(a->GetParam(1))
                           .arg(a->GetParam(2));
        }
        return entries.join(QLatin1Char(' '));
    }

    TTestBrindo engine;
    TTestModule *buttons;
    TTestModule *relays;
};

} // namespace

TEST_F(ExchangeFixture, InitiatorsTowardsTheSameThirdChannelSwapTheirActions)
{
    Button(0)->SetCaption(QStringLiteral("Porte"));
    Button(1)->SetCaption(QStringLiteral("Fenetre"));
    Relay(2)->SetCaption(QStringLiteral("Lampe"));
    // The list belongs to the subject and the argument is the initiator. The two actions differ in
    // code and first parameter, so a mix-up would show.
    Relay(2)->Actions().Add(Button(0), 1);
    Relay(2)->Actions().Add(Button(1), 2)->SetParam(0, 7);

    Button(0)->Exchange(Button(1));

    EXPECT_EQ(Button(0)->GetCaption(), QStringLiteral("Fenetre"));
    EXPECT_EQ(Button(1)->GetCaption(), QStringLiteral("Porte"));
    EXPECT_EQ(Describe(Button(0)), QStringLiteral("Fenetre>Lampe:2(7,0,0)"));
    EXPECT_EQ(Describe(Button(1)), QStringLiteral("Porte>Lampe:1(0,0,0)"));
    // This text is the same as before the exchange: captions and actions moved together, so the
    // first entry still reads Porte with code 1, though its initiator is now Button(1).
    EXPECT_EQ(Describe(Relay(2)), QStringLiteral("Porte>Lampe:1(0,0,0) Fenetre>Lampe:2(7,0,0)"));
}

TEST_F(ExchangeFixture, ActionsInBothDirectionsFollowTheirChannel)
{
    Relay(0)->SetCaption(QStringLiteral("R0"));
    Relay(1)->SetCaption(QStringLiteral("R1"));
    Relay(2)->SetCaption(QStringLiteral("R2"));
    Button(0)->SetCaption(QStringLiteral("B0"));
    Button(1)->SetCaption(QStringLiteral("B1"));
    Relay(0)->Actions().Add(Button(0), 1);                 // R0 subject
    Relay(2)->Actions().Add(Relay(1), 2);                  // R1 initiator
    Relay(1)->Actions().Add(Button(1), 0)->SetParam(2, 9); // R1 subject
    Relay(1)->Actions().Add(Relay(0), 1);                  // between the two

    Relay(0)->Exchange(Relay(1));

    EXPECT_EQ(Relay(0)->GetCaption(), QStringLiteral("R1"));
    EXPECT_EQ(Relay(1)->GetCaption(), QStringLiteral("R0"));
    // Each channel now holds what the other held, with the two swapped at both ends.
    EXPECT_EQ(Describe(Relay(1)), QStringLiteral("B0>R0:1(0,0,0) R0>R1:1(0,0,0)"));
    // The action between the two relays now comes first, although it was added last to the list of
    // the channel formerly named R1.
    EXPECT_EQ(Describe(Relay(0)), QStringLiteral("R0>R1:1(0,0,0) R1>R2:2(0,0,0) B1>R1:0(0,0,9)"));
    EXPECT_EQ(Describe(Relay(2)), QStringLiteral("R1>R2:2(0,0,0)"));
    // Compared by pointer, because the captions moved as well and would read the same if the
    // action still pointed at the old relay.
    EXPECT_EQ(Button(0)->Actions().GetItem(0)->GetSubject(), Relay(1));
    EXPECT_EQ(Button(1)->Actions().GetItem(0)->GetSubject(), Relay(0));
}

TEST_F(ExchangeFixture, ChannelsOfDifferentTypesAreRefused)
{
    Relay(0)->Actions().Add(Button(0), 1);
    Relay(0)->SetCaption(QStringLiteral("R0"));
    try {
        Relay(0)->Exchange(Button(0));
        // FAIL() returns from the test body, so the checks after the catch block run only when the
        // exchange has thrown.
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Exchanging channels with different type not allowed!"));
    }
    // The types have to be compared before anything is moved, otherwise a refused exchange would
    // leave one channel half changed.
    EXPECT_EQ(Relay(0)->GetCaption(), QStringLiteral("R0"));
    EXPECT_EQ(Relay(0)->Actions().GetCount(), 1);
}

TEST_F(ExchangeFixture, AnActionTheCatalogueDoesNotKnowChangesNothing)
{
    Relay(0)->SetCaption(QStringLiteral("R0"));
    Relay(1)->SetCaption(QStringLiteral("R1"));
    Relay(0)->Actions().Add(Button(0), 1);
    // Code 200 has no entry for this relay, while the action on Relay(0) is valid. Every lookup
    // must therefore succeed before the first change is made.
    Relay(1)->Actions().Add(Button(1), 200);
    try {
        Relay(0)->Exchange(Relay(1));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Could not get action 200 for channel 2 in module XRL4."));
    }
    EXPECT_EQ(Relay(0)->GetCaption(), QStringLiteral("R0"));
    // The buttons were never named, so they show their default captions, numbered from one.
    EXPECT_EQ(Describe(Relay(0)), QStringLiteral("Canal 1>R0:1(0,0,0)"));
    EXPECT_EQ(Describe(Relay(1)), QStringLiteral("Canal 2>R1:200(0,0,0)"));
}

TEST_F(ExchangeFixture, ResetRunsOnBothChannels)
{
    // Neither relay has an action here, so the reset doesn't depend on there being something to
    // move.
    Relay(0)->Exchange(Relay(1));
    EXPECT_EQ(relays->Channel(0)->ResetCount, 2); // once at creation, once here
    EXPECT_EQ(relays->Channel(1)->ResetCount, 2);
}

TEST(ActionLookup, ForwardsTheModuleAndChannel)
{
    TTestModule relays(XRL4, 0, 2, chRelay);
    EXPECT_EQ(GetActionCode(relays, 101), 1);
    // A map number that isn't found gives -1, which can't be mistaken for a code, as 0 is a real
    // one.
    EXPECT_EQ(GetActionCode(relays, 9999), -1);
    ASSERT_TRUE(GetModuleAction(relays, 2).has_value());
    EXPECT_EQ(GetModuleAction(relays, 2)->Map->GetFullNumber(), 103);
    EXPECT_EQ(GetActionForChannel(*relays.Channel(1), 0).Map->GetFullNumber(), 102);
    EXPECT_GT(GetChannelActions(*relays.Channel(0)).GetCount(), 0);
    // The build selects the entry: code 2 leads to map 103 at build 0 and to 1204 from this one.
    relays.SetBuild(0x1025);
    EXPECT_EQ(GetModuleAction(relays, 2)->Map->GetFullNumber(), 1204);
}

TEST(ActionLookup, BlindDelaysOfOldFirmwareAreLimited)
{
    TTestBrindo engine;
    auto *buttons = new TTestModule(XBT4, 0, 1, chPushButton);
    auto *blinds = new TTestModule(XSH2B, 0, 2, chBlindV2);
    buttons->SetBrindo(&engine);
    blinds->SetBrindo(&engine);
    TChannelAction *action = blinds->Channel(0)->Actions().Add(buttons->Channel(0), 1); // delay in P1
    struct Case { int build; int p1; int expected; };
    // The limit of 120 holds at build 0x1933 and is gone at 0x1934. The 100 shows that a smaller
    // delay isn't raised.
    for (const Case c : {Case{0x1933, 200, 120}, Case{0x1933, 120, 120}, Case{0x1933, 100, 100},
                         Case{0x1934, 200, 200}}) {
        blinds->SetBuild(c.build);
        // Both parameters are set again in each round, since the call before may have lowered the
        // first one from 200 to 120.
        action->SetParam(0, static_cast<std::uint8_t>(c.p1));
        action->SetParam(1, 250);
        LimitBlindDelayParameters(*blinds->Channel(0));
        EXPECT_EQ(action->GetParam(0), c.expected) << c.build;
        EXPECT_EQ(action->GetParam(1), 250);
    }
}

} // namespace
} // namespace channel_exchange_test
