/*
 * Checks how a program step is matched to a step type, and which questions a step group can answer
 * about its steps. A test builds a small module, gives it a step list and a group, registers step
 * types in order and then adds steps. The catalogue goes from a step to its channel, from there to
 * the module and its group, and takes the first step type whose action list holds the step's code.
 * The link from module to group is a global function that the fixture replaces, so tests that
 * resolve steps need that fixture.
 */
#include "CatalogueTestModel.h"

#include "bus/Exception.h"
#include "support/ExceptionText.h"
#include "support/ScopedValue.h"
#include "catalogue/ProgramStepsActionsLoader.h"

#include <gtest/gtest.h>

namespace program_step_types_test {
namespace {

namespace {

// Gives null for a module of another class, and also for a test module on which MakeProgramSteps
// was not called or whose group was reset.
const TProgramStepGroup *GroupOfTestModule(const TModule &module)
{
    const auto *testModule = dynamic_cast<const TCatalogueTestModule *>(&module);
    return testModule ? testModule->Group.get() : nullptr;
}

// A module with programs: its step group finds it through the installed
// group source, as the step lookups do for real modules.
class StepGroupFixture : public ::testing::Test
{
protected:
    // Channel is a zero-based index into the module. MakeProgramSteps must have run first, because
    // Steps is null until then. Time base 0 is the value that matches no alarm, sunrise or sunset
    // query.
    TProgramStep_V2 *AddStep(TCatalogueTestModule &module, int channel, int code, int timeBase = 0)
    {
        TProgramStep_V2 *step = module.Steps->Add();
        step->Channel = module.Channel(channel);
        step->ActionCode = code;
        step->TimeBase = static_cast<std::uint8_t>(timeBase);
        return step;
    }

private:
    // Being a member, it is set up when the fixture is constructed, before SetUp and the test body
    // can look up a group.
    TScopedValue<TProgramStepGroupFunc> m_groupSource{ProgramStepGroupFunc, &GroupOfTestModule};
};

// Four push buttons, then a thermostat channel, then an open collector, the
// way the edge-lit key panels register them.
class EdgeLitSteps : public StepGroupFixture
{
protected:
    // The order of these registrations decides the results below, since the first list holding a
    // code wins. The arguments are type name, action list and channels: the third type has name 3
    // and list 6.
    void SetUp() override
    {
        StepGroupFixture::SetUp();
        TProgramStepGroup &group = panel.MakeProgramSteps();
        buttons = std::make_unique<TSubChannels>(&panel.Channels(), 0, 3);
        group.AddStepType(0, 0, buttons.get());
        group.AddChannelStepType(2, 2, panel.Channel(4));
        group.AddChannelStepType(3, 6, panel.Channel(5));
    }

    // Indices 0 to 3 are the buttons, 4 the thermostat's sensor and 5 the open collector. The
    // tests address channels by these numbers.
    TCatalogueTestModule panel{XEG4, 0, {chPushButton, chPushButton, chPushButton, chPushButton, chSensor,
                                         chOpenCollector}};
    // The first step type only borrows this view, so it must exist for as long as the group is
    // asked about its channels.
    std::unique_ptr<TSubChannels> buttons;
};

// A step type made from a caller's view keeps that very pointer and does not own it. All three
// types share the module's one step list.
TEST_F(EdgeLitSteps, RegistrationKeepsOrderAndNumbers)
{
    const TProgramStepGroup &group = *panel.Group;
    ASSERT_EQ(group.GetCount(), 3);
    EXPECT_EQ(group.GetItem(0)->TypeNameIndex(), 0);
    EXPECT_EQ(group.GetItem(0)->ActionListType(), 0);
    EXPECT_EQ(group.GetItem(0)->Channels(), buttons.get());
    EXPECT_FALSE(group.GetItem(0)->OwnsChannels());
    EXPECT_EQ(group.GetItem(2)->TypeNameIndex(), 3);
    EXPECT_EQ(group.GetItem(2)->ActionListType(), 6);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(group.GetItem(i)->ProgramSteps(), panel.Steps.get());
    // Index 3 is one past the end and must raise instead of returning null.
    EXPECT_THROW(group.GetItem(3), Exception);
}

// Unlike AddStepType, AddChannelStepType builds its own one-channel view, which the step type then
// owns.
TEST_F(EdgeLitSteps, ChannelStepTypeOwnsAOneChannelViewKeepingTheChannelNumber)
{
    const TProgramStepType &thermostat = *panel.Group->GetItem(1);
    ASSERT_TRUE(thermostat.OwnsChannels());
    ASSERT_EQ(thermostat.Channels()->GetCount(), 1);
    EXPECT_EQ(thermostat.Channels()->GetItem(0), panel.Channel(4));
    EXPECT_TRUE(thermostat.Channels()->Contains(panel.Channel(4)));
    EXPECT_FALSE(thermostat.Channels()->Contains(panel.Channel(0)));
    EXPECT_EQ(thermostat.OwnedChannelList()->GetModule(), &panel);
    // Channel numbers start at 1, so index 4 is number 5. It must not turn into 1 through the
    // channel being first in the one-channel view.
    EXPECT_EQ(panel.Channel(4)->GetChannelIdx(), 5);
}

TEST_F(EdgeLitSteps, FreeingTheGroupLeavesChannelsAndStepsAlone)
{
    AddStep(panel, 4, 253);
    // Taken before the reset, so that the comparison afterwards shows the same channel object is
    // still in place.
    TChannel *thermostat = panel.Channel(4);
    panel.Group.reset();
    EXPECT_EQ(panel.Channels().GetCount(), 6);
    EXPECT_EQ(panel.Channels().GetItem(4), thermostat);
    EXPECT_EQ(thermostat->GetParent(), &panel);
    EXPECT_EQ(panel.Steps->GetCount(), 1);
}

// The step's channel leads to the group but does not narrow the choice of type. Code 1 on the
// thermostat channel therefore resolves to the push-button list, while 253 lies past that list's
// last code, 251, and falls through to list 2.
TEST_F(EdgeLitSteps, StepsResolveByCodeInGroupOrder)
{
    struct TCase
    {
        int Channel;
        int Code;
        int ListType;
        int TypeName;
        const char *Text;
    };
    // The open collector's own list calls 250 "Extinction forcée", but the
    // push-button list comes first and holds 250 too.
    const TCase cases[] = {
        {0, 1, 0, 0, "1 sec."},
        {4, 1, 0, 0, "1 sec."},
        {4, 253, 2, 2, "Mettre en mode nuit (ou I)"},
        {4, 255, 2, 2, "Mettre en mode confort (ou III)"},
        {5, 250, 0, 0, "Verrouiller"},
        {5, 251, 0, 0, "Déverrouiller"},
        {0, 249, 0, 0, "Lâcher"},
    };
    const TProgramStepsActionsLoader &catalogue = *ProgramStepsActionsLoader;
    for (const TCase &c : cases) {
        const TProgramStep_V2 &step = *AddStep(panel, c.Channel, c.Code);
        EXPECT_EQ(catalogue.GetStepActionListType(step), c.ListType) << c.Code;
        EXPECT_EQ(catalogue.GetStepTypeName(step), c.TypeName) << c.Code;
        EXPECT_EQ(catalogue.GetStepActionMap(step).Name, QString::fromUtf8(c.Text)) << c.Code;
    }
    // The step editor of the open-collector type reads its own list instead.
    EXPECT_EQ(catalogue.GetActionList(panel.Group->GetItem(2)->ActionListType()).GetActionMap(250).Name,
              QString::fromUtf8("Extinction forcée"));
}

// List 5 ends at 249, so code 250 passes it by and is found in list 4. This gives "Verrouiller" a
// different code for each kind of channel: 248 for the buttons and 250 for the motion sensor.
TEST_F(StepGroupFixture, MotionPanelStepsResolveToTheFirstListHoldingTheCode)
{
    TCatalogueTestModule panel{XGL4M, 0, {chPushButton, chPirSensor, chSensor}};
    TProgramStepGroup &group = panel.MakeProgramSteps();
    TSubChannels buttons(&panel.Channels(), 0, 0);
    TSubChannels motion(&panel.Channels(), 1, 1);
    group.AddStepType(0, 5, &buttons);
    group.AddStepType(1, 4, &motion);
    group.AddChannelStepType(2, 2, panel.Channel(2));

    const TProgramStepsActionsLoader &catalogue = *ProgramStepsActionsLoader;
    const TProgramStep_V2 &lock = *AddStep(panel, 1, 250);
    EXPECT_EQ(catalogue.GetStepActionListType(lock), 4);
    EXPECT_EQ(catalogue.GetStepTypeName(lock), 1);
    EXPECT_EQ(catalogue.GetStepActionMap(lock).Name, QString("Verrouiller"));
    const TProgramStep_V2 &buttonLock = *AddStep(panel, 0, 248);
    EXPECT_EQ(catalogue.GetStepActionListType(buttonLock), 5);
    EXPECT_EQ(catalogue.GetStepTypeName(buttonLock), 0);
    EXPECT_EQ(catalogue.GetStepActionMap(buttonLock).Name, QString("Verrouiller"));

    // Code 247 is in the button list's range but no row of any list.
    const TProgramStep_V2 &hole = *AddStep(panel, 0, 247);
    // A code is matched against rows, not against the range from lowest to highest code. 247
    // misses list 5, then lists 4 and 2, and each lookup reports the miss with its own message.
    EXPECT_EQ(ExceptionText([&] { catalogue.GetStepActionMap(hole); }),
              QString("Could't find ActionMap for given ProgramStep :|"));
    EXPECT_EQ(ExceptionText([&] { catalogue.GetStepActionListType(hole); }),
              QString("Could't find ActionType for given ProgramStep :|"));
    EXPECT_EQ(ExceptionText([&] { catalogue.GetStepTypeName(hole); }),
              QString("Could't find TypeName for given ProgramStep :|"));
}

TEST_F(StepGroupFixture, StepsOutsideAnyGroupDoNotResolve)
{
    const TProgramStepsActionsLoader &catalogue = *ProgramStepsActionsLoader;
    TProgramStep_V2 orphan;
    // Code 1 is one that a push-button list would hold, so the failure comes from the missing
    // group and not from the code.
    orphan.ActionCode = 1;
    EXPECT_THROW(catalogue.GetStepActionMap(orphan), Exception);

    // A module without programs.
    TCatalogueTestModule relays{XRL4, 0, {chRelay}};
    // MakeProgramSteps was not called on this module, so the group source returns null. The step
    // now has a channel, yet the lookup ends in the same exception as for an unmatched code.
    orphan.Channel = relays.Channel(0);
    EXPECT_EQ(ExceptionText([&] { catalogue.GetStepTypeName(orphan); }),
              QString("Could't find TypeName for given ProgramStep :|"));
}

// HasStepsForChannel looks at the channel alone, while the thermostat query also needs the step to
// resolve to type name 2. Code 1 resolves to type 0 and does not count; code 252 is only in list 2
// and does.
TEST_F(EdgeLitSteps, ThermostatStepsAreThoseResolvingToTheThermostatType)
{
    TChannel *thermostat = panel.Channel(4);
    EXPECT_FALSE(panel.Group->HasStepsForChannel(thermostat));
    EXPECT_FALSE(panel.Group->HasThermostatStepsForChannel(thermostat));

    AddStep(panel, 4, 1); // a push-button code: not a thermostat step
    EXPECT_TRUE(panel.Group->HasStepsForChannel(thermostat));
    EXPECT_FALSE(panel.Group->HasThermostatStepsForChannel(thermostat));
    EXPECT_FALSE(panel.Group->HasStepsForChannel(panel.Channel(0)));

    AddStep(panel, 4, 252);
    EXPECT_TRUE(panel.Group->HasThermostatStepsForChannel(thermostat));
    EXPECT_FALSE(panel.Group->HasThermostatStepsForChannel(panel.Channel(0)));
}

// The thermostat query has to resolve each step it examines, so a code that no list holds raises
// out of it. Callers can't rely on getting false for such a step.
TEST_F(StepGroupFixture, ThermostatTestRaisesForAStepNoListHolds)
{
    TCatalogueTestModule module{XBT8B, 0, {chPushButton}};
    TSubChannels buttons(&module.Channels());
    module.MakeProgramSteps().AddStepType(0, 0, &buttons);
    AddStep(module, 0, 253); // beyond the push-button codes
    EXPECT_EQ(ExceptionText([&] { module.Group->HasThermostatStepsForChannel(module.Channel(0)); }),
              QString("Could't find TypeName for given ProgramStep :|"));
}

// The answers expected from the four time queries when the group holds a single step with this
// time base.
struct TTimeBaseCase
{
    int TimeBase;
    bool Alarm1;
    bool Alarm2;
    bool Sunrise;
    bool Sunset;
};

// Must stay in the same namespace as the struct for GoogleTest to find it.
void PrintTo(const TTimeBaseCase &c, std::ostream *os)
{
    *os << "time base " << c.TimeBase;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one from StepGroupFixture.
class TimeBaseQueries : public StepGroupFixture, public ::testing::WithParamInterface<TTimeBaseCase>
{
};

TEST_P(TimeBaseQueries, OneStepOfEachTimeBase)
{
    const TTimeBaseCase &c = GetParam();
    TCatalogueTestModule module{XBT8B, 0, {chPushButton, chPushButton}};
    TSubChannels buttons(&module.Channels());
    TProgramStepGroup &group = module.MakeProgramSteps();
    group.AddStepType(0, 0, &buttons);
    AddStep(module, 1, 0, c.TimeBase);

    // True for every time base, including 0, because this query asks only whether there are steps.
    EXPECT_TRUE(HasProgramSteps(group));
    EXPECT_EQ(HasAlarm1ProgramSteps(group), c.Alarm1);
    EXPECT_EQ(HasAlarm2ProgramSteps(group), c.Alarm2);
    EXPECT_EQ(HasSunriseProgramSteps(group), c.Sunrise);
    EXPECT_EQ(HasSunsetProgramSteps(group), c.Sunset);

    // Clearing through the group empties the module's own step list, after which all queries must
    // turn false.
    group.ClearSteps();
    EXPECT_EQ(module.Steps->GetCount(), 0);
    EXPECT_FALSE(HasProgramSteps(group));
    EXPECT_FALSE(HasAlarm1ProgramSteps(group));
    EXPECT_FALSE(HasAlarm2ProgramSteps(group));
    EXPECT_FALSE(HasSunriseProgramSteps(group));
    EXPECT_FALSE(HasSunsetProgramSteps(group));
    EXPECT_FALSE(group.HasStepsForChannel(module.Channel(1)));
}

// Each alarm covers two time bases, 1 and 2 for the first, 3 and 4 for the second. Sunrise and
// sunset have one each, 5 and 6.
INSTANTIATE_TEST_SUITE_P(Steps, TimeBaseQueries,
                         ::testing::Values(TTimeBaseCase{0, false, false, false, false},
                                           TTimeBaseCase{1, true, false, false, false},
                                           TTimeBaseCase{2, true, false, false, false},
                                           TTimeBaseCase{3, false, true, false, false},
                                           TTimeBaseCase{4, false, true, false, false},
                                           TTimeBaseCase{5, false, false, true, false},
                                           TTimeBaseCase{6, false, false, false, true}));

// The queries reach steps through the registered step types. With none registered, seven steps
// spread over both channels stay unseen, and the thermostat query returns false without trying to
// resolve code 252.
TEST_F(StepGroupFixture, GroupWithoutStepTypesAnswersFalseWhateverTheSteps)
{
    TCatalogueTestModule module{XBT8B, 0, {chPushButton, chSensor}};
    TProgramStepGroup &group = module.MakeProgramSteps();
    for (int timeBase = 0; timeBase <= 6; ++timeBase)
        AddStep(module, timeBase % 2, 252, timeBase);

    EXPECT_FALSE(HasProgramSteps(group));
    EXPECT_FALSE(HasAlarm1ProgramSteps(group));
    EXPECT_FALSE(HasAlarm2ProgramSteps(group));
    EXPECT_FALSE(HasSunriseProgramSteps(group));
    EXPECT_FALSE(HasSunsetProgramSteps(group));
    EXPECT_FALSE(group.HasStepsForChannel(module.Channel(0)));
    EXPECT_FALSE(group.HasThermostatStepsForChannel(module.Channel(1)));
    // Clearing through a group without step types reaches no list.
    group.ClearSteps();
    EXPECT_EQ(module.Steps->GetCount(), 7);
}

TEST(ProgramSteps, ListCapacity)
{
    TProgramSteps_V2 steps(3);
    // The codes 0, 1 and 2 mark the steps, so that the later checks can tell which ones are left.
    for (int i = 0; i < 3; ++i)
        steps.Add()->ActionCode = i;
    try {
        steps.Add();
        FAIL() << "a fourth step was accepted";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QString("Maximum number of program steps exceeded"));
    }
    // The refused Add must leave the list as it was.
    EXPECT_EQ(steps.GetCount(), 3);
    // Lowering the limit below the count drops steps from the end: 0 and 1 stay, 2 goes.
    steps.SetMaxCount(2);
    ASSERT_EQ(steps.GetCount(), 2);
    EXPECT_EQ(steps.GetItem(1)->ActionCode, 1);
    // Removing the first step moves the next one down, so code 1 is now at index 0.
    steps.Remove(steps.GetItem(0));
    EXPECT_EQ(steps.GetItem(0)->ActionCode, 1);
}

} // namespace

} // namespace
} // namespace program_step_types_test
