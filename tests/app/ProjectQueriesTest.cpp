/*
 * Tests the questions asked of a project's modules and channels: which buttons another button's
 * mode has claimed, which addresses and builds deserve a warning, and which channels can perform
 * an action. It also covers the removal of duplicate actions and two small array helpers. Each
 * test builds its engine or module by hand and sets only the modes, addresses or builds it is
 * about. The button tests use local classes whose mode and channel range are plain fields. The
 * newest-build lookup is shared by the whole process, so a test that replaces it has to put the
 * old one back.
 */
#include "app/project/ProjectQueries.h"

#include "core/ActionLookup.h"
#include "core/ModuleInfo.h"
#include "core/TestModel.h"
#include "support/ExceptionText.h"

#include <gtest/gtest.h>

namespace project_queries_test {
namespace {

namespace {

// A push button with a button mode, set directly.
class TModeButton : public TChannel, public IButtonMode
{
public:
    TModeButton(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chPushButton)
    {
        SetActionType({atInitiator});
    }
    std::uint8_t GetButtonModeCapability() const override { return 7; }
    std::uint8_t GetButtonMode() const override { return Mode; }
    void SetButtonMode(std::uint8_t value) override { Mode = value; }
    int GetFirstChannelId() const override { return First; }
    int GetSecondChannelId() const override { return Second; }
    void SetFirstChannelId(int value) override { First = value; }
    void SetSecondChannelId(int value) override { Second = value; }
    bool GetAutoReset() const override { return false; }
    // Auto reset stays false whatever is set.
    void SetAutoReset(bool) override {}
    // Clears the range but leaves the mode as it is.
    void ResetChannelIds() override { First = Second = 0; }

    std::uint8_t Mode = 0;
    int First = 0;
    int Second = 0;
};

class TModeButtonModule : public TModule
{
public:
    explicit TModeButtonModule(int count = 8)
    {
        Init(XBT8);
        // Each channel id is a single bit, 1, 2, 4 and so on up to 128, so a byte has room for at
        // most eight buttons; a ninth would be cut to 0.
        for (int i = 0; i < count; ++i)
            Channels().Add(std::make_unique<TModeButton>(&Channels(), std::uint8_t(1u << i)));
        ResetToDefaults();
    }
    // The cast holds because the constructor fills the channel list with TModeButton objects
    // alone.
    TModeButton *Button(int index) { return static_cast<TModeButton *>(Channels().GetItem(index)); }
    int GetMemorySize() const override { return 16; }
};

// Hands the new module to the engine's list and returns a pointer that the tests use but never
// delete. The addresses are hexadecimal text separated by commas, the main address first, and the
// module has four channels.
TTestModule *AddModule(TBrindo &engine, TModuleType type, const char *addresses,
                       TChannelType channelType = chRelay)
{
    auto *module = new TTestModule(type, 64, 4, channelType);
    module->Addresses().SetText(QString::fromLatin1(addresses));
    engine.Modules().Add(module);
    return module;
}

} // namespace

TEST(ProjectQueries, ButtonModes)
{
    TModeButtonModule module;
    TTestModule relays;
    module.Button(0)->Mode = 1;
    module.Button(1)->Mode = 2;
    // Mode 1 is dual, mode 2 is multi and 0 is neither; a relay channel, which is no button at
    // all, answers no to all three questions.
    const struct
    {
        const TChannel *Channel;
        bool Dual, Multi;
    } cases[] = {{module.Button(0), true, false}, {module.Button(1), false, true}, {module.Button(2), false, false},
                 {relays.Channel(0), false, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(IsDualModeButton(*c.Channel), c.Dual);
        EXPECT_EQ(IsMultiModeButton(*c.Channel), c.Multi);
        EXPECT_EQ(IsDualOrMultiModeButton(*c.Channel), c.Dual || c.Multi);
    }
}

TEST(ProjectQueries, ButtonsClaimedByAnotherButtonsMode)
{
    TModeButtonModule module;
    // Button 2 (index 1) groups buttons 3..6 in multi mode; button 8 (index 7)
    // is dual with its long press on button 7.
    module.Button(1)->Mode = 2;
    module.Button(1)->First = 3;
    module.Button(1)->Second = 6;
    module.Button(7)->Mode = 1;
    module.Button(7)->First = 8;
    module.Button(7)->Second = 7;
    // A single-mode button's leftover range claims nothing.
    module.Button(0)->First = 1;
    module.Button(0)->Second = 8;

    std::vector<int> claimed;
    for (int i = 0; i < 8; ++i)
        if (IsButtonClaimedByOtherMode(module, *module.Button(i)))
            claimed.push_back(module.Button(i)->GetChannelIdx());
    // Buttons 3 to 6 come from the multi-mode range and 7 from the long press of button 8. Button
    // 8 is named in its own pair but does not claim itself. The list uses channel numbers starting
    // at 1, while Button() takes an index starting at 0.
    EXPECT_EQ(claimed, (std::vector<int>{3, 4, 5, 6, 7}));

    // A multi-mode range that holds the button itself does not claim it.
    module.Button(1)->First = 1;
    EXPECT_FALSE(IsButtonClaimedByOtherMode(module, *module.Button(1)));
    // The range now runs from 1 to 6, so it takes in button 1.
    EXPECT_TRUE(IsButtonClaimedByOtherMode(module, *module.Button(0)));
}

TEST(ProjectQueries, AddressWarnings)
{
    TBrindo engine;
    // Address 20 is the main address of one module and a sub-address of another, and both get the
    // warning. 00 warns even as a sub-address, and FF warns on its own; 10 is unique and ordinary.
    TTestModule *plain = AddModule(engine, XRL4, "10");
    TTestModule *first = AddModule(engine, XRL4, "20");
    TTestModule *second = AddModule(engine, XRL4, "30,20");
    TTestModule *zero = AddModule(engine, XRL4, "40,00");
    TTestModule *top = AddModule(engine, XRL4, "FF");
    EXPECT_FALSE(HasAddressWarning(engine, *plain));
    EXPECT_TRUE(HasAddressWarning(engine, *first));
    EXPECT_TRUE(HasAddressWarning(engine, *second));
    EXPECT_TRUE(HasAddressWarning(engine, *zero));
    EXPECT_TRUE(HasAddressWarning(engine, *top));

    // A learn-mode address of the type warns only when the module does not
    // assign its address itself.
    TModuleType learnType = XRL4;
    // Takes the first learn-mode address in the type table that belongs to a type with a model
    // class. The search leaves out 0 and 255, which warn for reasons of their own, and the test on
    // learnAddress stops it after the first hit.
    int learnAddress = -1;
    for (const TModuleInfo &info : ModuleInfos)
        for (int a = 1; a < 255 && learnAddress < 0; ++a)
            if (info.LearnModeAddresses.Contains(std::uint8_t(a)) && info.HasModelClass) {
                learnType = info.Type;
                learnAddress = a;
            }
    ASSERT_GE(learnAddress, 0) << "the type table names no learn-mode address";
    TTestModule *learning = AddModule(engine, learnType, "00");
    learning->Addresses().SetAddress(0, std::uint8_t(learnAddress));
    // A duplicate address would warn whether or not the module assigns its own, so the last check
    // could not tell the two causes apart.
    if (engine.Modules().IsDuplicateAddress(std::uint8_t(learnAddress)))
        GTEST_SKIP() << "learn address taken by the fixture";
    EXPECT_TRUE(HasAddressWarning(engine, *learning));
    learning->SetDynamicAddress(true);
    EXPECT_FALSE(HasAddressWarning(engine, *learning));
}

TEST(ProjectQueries, SupportedBuildsFollowTheNewestKnownBuild)
{
    TBrindo engine;
    EXPECT_FALSE(ProjectHasUnsupportedModules(engine));
    TTestModule *relay = AddModule(engine, XRL4, "10");
    TTestModule *buttons = AddModule(engine, XBT8, "20");
    relay->SetBuild(0x0120);
    buttons->SetBuild(0x0300);

    // Nothing known yet: every supported type counts as supported.
    const TNewestBuildLookup previous = SetNewestBuildLookup({});
    EXPECT_TRUE(IsModuleBuildSupported(*relay));
    EXPECT_FALSE(ProjectHasUnsupportedModules(engine));

    SetNewestBuildLookup([](TModuleType type) -> std::optional<int> {
        if (type == XRL4)
            return 0x0120;
        // No known build means no objection: the buttons stay supported with build 0x0300,
        // although that is above the relay's newest.
        return std::nullopt; // a type the firmware catalogue does not know
    });
    EXPECT_TRUE(IsModuleBuildSupported(*relay));
    EXPECT_TRUE(IsModuleBuildSupported(*buttons));
    // One above the newest known build of 0x0120. The equal build passed just before, so the limit
    // itself is supported.
    relay->SetBuild(0x0121);
    EXPECT_FALSE(IsModuleBuildSupported(*relay));
    EXPECT_TRUE(ProjectHasUnsupportedModules(engine));
    // The lookup would otherwise stay in force for later tests in the same process.
    SetNewestBuildLookup(previous);
}

TEST(ProjectQueries, ATypeTheSupportFilterRejectsIsUnsupported)
{
    int rejected = -1;
    // Searches for a rejected type instead of naming one, so the test survives changes to the
    // filter as long as it rejects something.
    for (int type = 0; type < ModuleTypeCount && rejected < 0; ++type)
        if (!IsModuleTypeSupported(type))
            rejected = type;
    ASSERT_GE(rejected, 0);
    TBrindo engine;
    TTestModule *module = AddModule(engine, TModuleType(rejected), "10");
    EXPECT_FALSE(IsModuleBuildSupported(*module));
    EXPECT_TRUE(ProjectHasUnsupportedModules(engine));
}

TEST(ProjectQueries, ChannelsForAnActionAreSubjectsThatCanPerformIt)
{
    TBrindo engine;
    TTestModule *a = AddModule(engine, XRL4, "10");
    TTestModule *b = AddModule(engine, XRL4, "20");
    TTestModule *buttons = AddModule(engine, XBT8, "30", chPushButton);
    // An initiator triggers actions and does not perform them, so this channel must be missing
    // from the expected list.
    b->Channel(1)->SetActionType({atInitiator});

    // The map must suit a relay and not a push button; otherwise the absence of the button
    // channels from the result would prove nothing.
    const TBrindoActionMap *map = nullptr;
    for (const TBrindoActionMap *candidate : ActionsLoader->GetActionMaps())
        if (ChannelSupportsActionMap(candidate, *a->Channel(0)) && !ChannelSupportsActionMap(candidate, *buttons->Channel(0))) {
            map = candidate;
            break;
        }
    ASSERT_NE(map, nullptr);

    const TChannelArray channels = GetChannelsForAction(engine, map);
    // Order matters: modules as they were added, then channels by index.
    const std::vector<TChannel *> expected = {a->Channel(0), a->Channel(1), a->Channel(2), a->Channel(3),
                                              b->Channel(0), b->Channel(2), b->Channel(3)};
    EXPECT_EQ(std::vector<TChannel *>(channels.begin(), channels.end()), expected);

    // The option is set after the list was made, so the second query has to read it from the
    // channel. Seven channels become six, and a's fourth moves up to index 2.
    a->Channel(2)->SetOptions({coVirtual});
    const TChannelArray real = WithoutVirtualChannels(channels);
    EXPECT_EQ(real.GetCount(), 6);
    EXPECT_FALSE(real.Contains(a->Channel(2)));
    EXPECT_EQ(real.GetItem(2), a->Channel(3));
}

TEST(ProjectQueries, RemoveDuplicateActionsInEveryChannel)
{
    TBrindo engine;
    TTestModule *a = AddModule(engine, XRL4, "10");
    TTestModule *b = AddModule(engine, XRL4, "20");
    const int code = 1;
    // Three equal actions on each of two subjects, in different modules, to show that every
    // channel is visited.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(a->Channel(0)->Actions().Add(b->Channel(0), code), nullptr);
        ASSERT_NE(b->Channel(1)->Actions().Add(a->Channel(1), code), nullptr);
    }
    // Same code but another initiator, so it is no duplicate: four actions on this channel come
    // down to two.
    a->Channel(0)->Actions().Add(b->Channel(2), code);
    RemoveDuplicateActions(engine);
    EXPECT_EQ(a->Channel(0)->Actions().GetCount(), 2);
    EXPECT_EQ(b->Channel(1)->Actions().GetCount(), 1);
    EXPECT_EQ(b->Channel(0)->Actions().GetCount(), 1) << "the initiator's entries go with the actions";
}

TEST(ProjectQueries, IntArrayShiftAndTakeFirst)
{
    std::vector<int> values{3, 1, 4, 1};
    // Returns the first value and moves the rest down, but the vector keeps its size and the last
    // value is repeated: 3 1 4 1 becomes 1 4 1 1. The caller has to keep count of the values that
    // still matter.
    EXPECT_EQ(IntArrayShift(values), 3);
    EXPECT_EQ(values, (std::vector<int>{1, 4, 1, 1}));

    std::vector<int> revisions{7, 8, 9};
    std::vector<int> taken{1};
    // Appends to the target, which keeps its 1. The source is shifted twice: 7 8 9 becomes 8 9 9,
    // then 9 9 9.
    IntArrayTakeFirst(revisions, 2, taken);
    EXPECT_EQ(taken, (std::vector<int>{1, 7, 8}));
    EXPECT_EQ(revisions, (std::vector<int>{9, 9, 9}));

    std::vector<int> empty;
    // An empty array has no first value to return and raises, while taking zero values from it is
    // allowed.
    EXPECT_THROW(IntArrayShift(empty), Exception);
    std::vector<int> none;
    IntArrayTakeFirst(empty, 0, none);
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace project_queries_test
