/*
 * Checks how an action macro is filled and what ApplyActionMacro makes of it. A macro joins one
 * action map and three parameter values with arrays of initiator and subject channels. Applying it
 * adds an action for each usable pair, and the tests then read the result back through the
 * channels' own action lists. The modules are locals declared ahead of the macro and own the
 * channels whose pointers it stores, so they outlive it. Action codes come from the global
 * catalogue behind ActionsLoader, which has to exist before a map is fetched.
 */
#include "CatalogueTestModel.h"

#include "bus/Exception.h"
#include "catalogue/ActionMacro.h"
#include "catalogue/BrindoActions.h"
#include "core/ActionLookup.h"
#include "core/ChannelActions.h"

#include <gtest/gtest.h>

namespace action_macro_test {
namespace {

namespace {

TChannelArray ArrayOf(std::initializer_list<TChannel *> channels)
{
    TChannelArray array;
    for (TChannel *channel : channels)
        array.Add(channel);
    return array;
}

TEST(ActionMacro, StartsEmptyAndUnrestricted)
{
    TBrindoActionMacro macro;
    EXPECT_EQ(macro.Map, nullptr);
    EXPECT_FALSE(macro.RestrictInitiators);
    EXPECT_FALSE(macro.RestrictSubjects);
    // Counts cannot be negative, so a sum of 0 proves that each of the four arrays is empty.
    EXPECT_EQ(macro.InitiatorChoices.GetCount() + macro.Initiators.GetCount() + macro.SubjectChoices.GetCount() +
                  macro.Subjects.GetCount(),
              0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(macro.GetParameter(i), 0);
}

// Indices 0 to 2 are valid. Index 1 is skipped on purpose to show that setting its neighbours
// leaves it at 0, while 3 and -1 are the nearest values outside the range and must throw, not be
// clamped.
TEST(ActionMacro, ParametersByIndex)
{
    TBrindoActionMacro macro;
    macro.SetParameter(0, 90);
    macro.SetParameter(2, 15);
    EXPECT_EQ(macro.GetParameter(0), 90);
    EXPECT_EQ(macro.GetParameter(1), 0);
    EXPECT_EQ(macro.GetParameter(2), 15);
    EXPECT_THROW(macro.GetParameter(3), Exception);
    EXPECT_THROW(macro.SetParameter(-1, 1), Exception);
}

TEST(ActionMacro, ChoicesRestrictAndReplaceChosenChannelsDoNot)
{
    TCatalogueTestModule module{XRL4, 0, {chRelay, chRelay, chRelay}};
    TBrindoActionMacro macro;

    macro.SetSubjectChoices(ArrayOf({module.Channel(0), module.Channel(1)}));
    // The second call must replace the first array. If it appended, the count below would be 3
    // instead of 1.
    macro.SetSubjectChoices(ArrayOf({module.Channel(2)}));
    EXPECT_TRUE(macro.RestrictSubjects);
    ASSERT_EQ(macro.SubjectChoices.GetCount(), 1);
    EXPECT_EQ(macro.SubjectChoices.GetItem(0), module.Channel(2));
    EXPECT_FALSE(macro.RestrictInitiators);

    // Chosen channels and choices are separate: setting the initiators, even to an empty array,
    // must not switch the restriction on. Only the SetInitiatorChoices call further down does
    // that.
    macro.SetInitiators(TChannelArray());
    EXPECT_EQ(macro.Initiators.GetCount(), 0);
    EXPECT_FALSE(macro.RestrictInitiators);

    // The macro keeps a copy: changing the caller's array afterwards does not reach it.
    TChannelArray subjects = ArrayOf({module.Channel(0)});
    macro.SetSubjects(subjects);
    subjects.Add(module.Channel(1));
    EXPECT_EQ(macro.Subjects.GetCount(), 1);
    // The flag is still set from the SetSubjectChoices calls above, so picking concrete subjects
    // does not lift an existing restriction.
    EXPECT_TRUE(macro.RestrictSubjects);

    macro.SetInitiatorChoices(ArrayOf({module.Channel(1)}));
    EXPECT_TRUE(macro.RestrictInitiators);
    EXPECT_EQ(macro.InitiatorChoices.GetItem(0), module.Channel(1));
}

TEST(ActionMacro, ApplyingLinksEveryInitiatorToEverySubject)
{
    TCatalogueTestModule buttons{XBT8B, 0x1000, {chPushButton, chPushButton}};
    TCatalogueTestModule relays{XRL4, 0, {chRelay, chRelay}};
    // Same module type as the relays above but a later build, so map 101 has a different code
    // here: 5 at build 0x1025 against 1 at build 0. One macro therefore has to write two codes.
    TCatalogueTestModule newerRelays{XRL4, 0x1025, {chRelay}};

    TBrindoActionMacro macro;
    macro.Map = ActionsLoader->GetActionMap(101);
    ASSERT_NE(macro.Map, nullptr);
    macro.SetParameter(0, 12);
    macro.SetParameter(1, 34);
    macro.SetParameter(2, 56);
    macro.SetInitiators(ArrayOf({buttons.Channel(0), buttons.Channel(1)}));
    macro.SetSubjects(ArrayOf({newerRelays.Channel(0), relays.Channel(0), relays.Channel(1)}));

    TModuleArray changed;
    // Two initiators times three subjects give 6 new actions. The changed list holds each subject
    // module once, in the order the subjects first mention it, so newerRelays comes before relays.
    // The buttons module is not reported although its channels take part.
    EXPECT_EQ(ApplyActionMacro(macro, &changed), 6);
    ASSERT_EQ(changed.GetCount(), 2);
    EXPECT_EQ(changed.GetItem(0), &newerRelays);
    EXPECT_EQ(changed.GetItem(1), &relays);

    for (TCatalogueTestModule *module : {&relays, &newerRelays}) {
        for (TChannel *subject : module->Channels()) {
            const TChannelActions &actions = subject->Actions();
            // Each subject receives one action per initiator, in the order of the initiator array,
            // which is why index i can be compared with buttons.Channel(i).
            ASSERT_EQ(actions.GetCount(), 2);
            for (int i = 0; i < 2; ++i) {
                const TChannelAction *action = actions.GetItem(i);
                EXPECT_EQ(action->GetInitiator(), buttons.Channel(i));
                // Each subject gets the code the map has in its own module.
                EXPECT_EQ(action->GetActionCode(), GetActionCode(*module, 101));
                EXPECT_EQ(action->GetParam(0), 12);
                EXPECT_EQ(action->GetParam(1), 34);
                EXPECT_EQ(action->GetParam(2), 56);
            }
        }
    }
    // An action shows up in the list of its initiator as well as in that of its subject, so this
    // button counts one entry for each of the three relay channels.
    EXPECT_EQ(buttons.Channel(0)->Actions().GetCount(), 3);
}

// A channel is never linked to itself. The only pair here is skipped, so nothing is counted, no
// action is added and the module is not reported as changed.
TEST(ActionMacro, SameChannelAtBothEndsCreatesNothing)
{
    TCatalogueTestModule relays{XRL4, 0, {chRelay}};
    TBrindoActionMacro macro;
    macro.Map = ActionsLoader->GetActionMap(101);
    macro.SetInitiators(ArrayOf({relays.Channel(0)}));
    macro.SetSubjects(ArrayOf({relays.Channel(0)}));
    TModuleArray changed;
    EXPECT_EQ(ApplyActionMacro(macro, &changed), 0);
    EXPECT_EQ(relays.Channel(0)->Actions().GetCount(), 0);
    EXPECT_EQ(changed.GetCount(), 0);
}

TEST(ActionMacro, SubjectsWhoseModuleLacksTheMapAreLeftAlone)
{
    TCatalogueTestModule buttons{XBT8B, 0x1000, {chPushButton}};
    TCatalogueTestModule empty{XBT8, 0, {chPushButton}}; // no action list at all
    TCatalogueTestModule relays{XRL4, 0, {chRelay}};
    TBrindoActionMacro macro;
    macro.Map = ActionsLoader->GetActionMap(101);
    macro.SetInitiators(ArrayOf({buttons.Channel(0)}));
    macro.SetSubjects(ArrayOf({empty.Channel(0), relays.Channel(0)}));
    // The second argument may be left out when the caller does not need the changed modules. Of
    // the two pairs only the relay one counts: the other subject's module has no code for map 101,
    // and that pair is skipped without an exception.
    EXPECT_EQ(ApplyActionMacro(macro), 1);
    EXPECT_EQ(empty.Channel(0)->Actions().GetCount(), 0);
    EXPECT_EQ(relays.Channel(0)->Actions().GetCount(), 1);

    // A macro without a map is a valid state, the one it starts in, and applying it returns 0.
    macro.Map = nullptr;
    EXPECT_EQ(ApplyActionMacro(macro), 0);
}

TEST(ActionMacro, ListOwnsItsMacros)
{
    TBrindoActionMacroList list;
    auto *first = list.Add(std::make_unique<TBrindoActionMacro>());
    // The list has taken over the unique_ptr by now. Add returns a plain pointer to the same
    // object, so a name set through it must be visible in item 0 below. That pointer is good only
    // as long as the list keeps the macro.
    first->Name = QStringLiteral("Tout allumer");
    list.Add(std::make_unique<TBrindoActionMacro>());
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(0)->Name, QString("Tout allumer"));
    EXPECT_THROW(list.GetItem(2), Exception);
}

} // namespace

} // namespace
} // namespace action_macro_test
