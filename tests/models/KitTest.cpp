// The kit itself: layout tables, the round trip catching what it is there to
// catch, the golden-row and frame-table matchers, and the engine on
// brindo-sim over a pseudo-terminal and in process.

#include "ModelKit.h"

#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"
#include "models/ModelRegistry.h"
#include "support/SimModels.h"

#include <gtest/gtest.h>

#include <tuple>
#include <typeindex>

namespace kit_test {
namespace {

using namespace kit;

namespace {

// A build belongs to the last row that starts at or below it: 6407 is still row 0, 6408 is row 1,
// and 0xFFFF falls in the last row.
TEST(BuildLayouts, IndexChecksAndProblems)
{
    static constexpr TBuildLayout Gateway[] = {{0, "none"}, {6408, "full"}, {6472, "longer read"}};
    EXPECT_EQ(LayoutIndexOf(Gateway, 0), 0);
    EXPECT_EQ(LayoutIndexOf(Gateway, 6407), 0);
    EXPECT_EQ(LayoutIndexOf(Gateway, 6408), 1);
    EXPECT_EQ(LayoutIndexOf(Gateway, 6471), 1);
    EXPECT_EQ(LayoutIndexOf(Gateway, 6472), 2);
    EXPECT_EQ(LayoutIndexOf(Gateway, 0xFFFF), 2);
    // The builds to check are the first and last of every layout, the final one ending at 0xFFFF.
    EXPECT_EQ(LayoutCheckBuilds(Gateway), (std::vector<int>{0, 6407, 6408, 6471, 6472, 0xFFFF}));
    EXPECT_TRUE(LayoutTableProblem(Gateway).isEmpty());

    static constexpr TBuildLayout One[] = {{0, "one"}};
    EXPECT_EQ(LayoutCheckBuilds(One), (std::vector<int>{0, 0xFFFF}));
    static constexpr TBuildLayout Late[] = {{5, "late"}};
    static constexpr TBuildLayout Backwards[] = {{0, "a"}, {9, "b"}, {9, "c"}};
    // A table must start at build 0, its starts must rise strictly (9 twice is refused), and it
    // must have a row.
    EXPECT_FALSE(LayoutTableProblem(Late).isEmpty());
    EXPECT_FALSE(LayoutTableProblem(Backwards).isEmpty());
    EXPECT_FALSE(LayoutTableProblem({}).isEmpty());
}

TEST(ModelRegistry, HoldsTheModelClasses)
{
    // With an empty registry the loop below would check nothing and still pass.
    ASSERT_FALSE(TModelClasses::All().empty()) << "no model class registered";
    for (const TModelClass &c : TModelClasses::All()) {
        EXPECT_TRUE(TModuleFactory::HasModelClass(c.Type)) << int(c.Type);
        EXPECT_TRUE(LayoutTableProblem(c.Layouts).isEmpty()) << int(c.Type);
    }
}

// The type the kit's own tests lend to TKitModel: every admitted type has
// its own class, so the registration below stands in for XBT8's while it
// lives.
constexpr TModuleType KitType = XBT8;

// A small model for the kit's own tests: two bytes, one per property;
// Skew makes the decoder read the second one wrongly.
class TKitModel : public TModule
{
public:
    // The limit lies between 0x1F and 0x20, the two builds the round-trip test uses.
    static constexpr TBuildLayout BuildLayouts[] = {{0, "short"}, {0x20, "long"}};
    // Static, because RoundTrip is given a type and not an instance: the test has no module of its
    // own to set this on.
    static inline bool Skew = false;

    // Init gives the type before the defaults are set. Called from the constructor,
    // ResetToDefaults is this class's own version.
    TKitModel()
    {
        Init(KitType);
        ResetToDefaults();
    }
    // Two bytes up to build 0x1F, four from 0x20; the encoder writes the first two in both cases.
    int GetMemorySize() const override { return LayoutIndexOf(BuildLayouts, GetBuild()) == 0 ? 2 : 4; }
    void ResetToDefaults() override
    {
        TModule::ResetToDefaults();
        First = 1;
        Second = 2;
    }
    void DecodeMemory(int) override
    {
        First = Memory().GetByte(0);
        // With Skew a stored 02 is decoded as 03, and the next encoding writes 03.
        Second = Memory().GetByte(1) + (Skew ? 1 : 0);
    }
    void EncodeMemory(int) override
    {
        Memory().SetByte(0, First);
        Memory().SetByte(1, Second);
    }

    std::uint8_t First = 1;
    std::uint8_t Second = 2;
};

// Registers TKitModel for KitType, with its layouts or without any, and
// without a filler; the type's own class, layouts and filler come back
// afterwards.
class KitModelRegistration
{
public:
    // The present filler is saved in m_filler before the body clears it. A test that needs a
    // filler must therefore register one after creating this object.
    explicit KitModelRegistration(bool withLayouts)
        : m_class(KitType, [] { return std::unique_ptr<TModule>(std::make_unique<TKitModel>()); },
                  withLayouts ? TBuildLayouts(TKitModel::BuildLayouts) : TBuildLayouts()),
          m_filler(FillerOf(KitType))
    {
        RegisterModelFiller(KitType, nullptr);
    }
    // The filler goes back first; m_class is destroyed after this body and ends the class
    // registration. Skew is reset here so that a test which set it cannot affect later ones.
    ~KitModelRegistration()
    {
        RegisterModelFiller(KitType, m_filler);
        TKitModel::Skew = false;
    }
    // A copy would put the old filler back a second time, at the wrong moment.
    KitModelRegistration(const KitModelRegistration &) = delete;
    KitModelRegistration &operator=(const KitModelRegistration &) = delete;

    TModuleType Type() const { return KitType; }

private:
    TScopedModelRegistration m_class;
    ModelFiller m_filler;
};

// The cast is unchecked, so this filler may only be used while TKitModel is registered for the
// type. 0x11 and 0x22 differ from the defaults 1 and 2, so both bytes change.
void FillKitModel(TModule &module, const Initiators &)
{
    static_cast<TKitModel &>(module).First = 0x11;
    static_cast<TKitModel &>(module).Second = 0x22;
}

TEST(ModelRoundTrip, CatchesADecoderThatDiffersFromItsEncoder)
{
    KitModelRegistration registration(true);
    RegisterModelFiller(registration.Type(), &FillKitModel);
    EXPECT_TRUE(RoundTrip(registration.Type(), 0x1F));
    EXPECT_TRUE(RoundTrip(registration.Type(), 0x20));
    TKitModel::Skew = true;
    const ::testing::AssertionResult skewed = RoundTrip(registration.Type(), 0x20);
    EXPECT_FALSE(skewed);
    // The report names the address and both values. The byte is the default 2 and not the filler's
    // 0x22, so the defaults make the round trip as well.
    EXPECT_NE(std::string(skewed.message()).find("1 (0x1): 02 -> 03"), std::string::npos) << skewed.message();
}

TEST(ModelRoundTrip, FailsWithoutLayoutsFillerOrChange)
{
    {
        // The filler is supplied here, which leaves the missing layout table as the only reason to
        // fail.
        KitModelRegistration registration(false);
        RegisterModelFiller(registration.Type(), &FillKitModel);
        const ::testing::AssertionResult result = RoundTrip(registration.Type(), 0);
        EXPECT_FALSE(result);
        EXPECT_NE(std::string(result.message()).find("no build layout table"), std::string::npos) << result.message();
    }
    {
        KitModelRegistration registration(true);
        EXPECT_FALSE(RoundTrip(registration.Type(), 0)) << "no filler";
        // A filler that does nothing leaves the default image, and a round trip of that would
        // prove nothing about the properties.
        RegisterModelFiller(registration.Type(), [](TModule &, const Initiators &) {});
        const ::testing::AssertionResult result = RoundTrip(registration.Type(), 0);
        EXPECT_FALSE(result);
        EXPECT_NE(std::string(result.message()).find("changed no byte"), std::string::npos) << result.message();
    }
}

// A kit registration stands in for the type's own class and filler, and
// nested registrations end in reverse order; afterwards the factory, the
// registry (layouts and place) and the filler hold what they held before.
TEST(ModelRegistry, AScopedRegistrationPutsBackWhatItReplaced)
{
    using FillerFunction = void (*)(TModule &, const Initiators &);
    // The class is told by the dynamic type of a module the factory creates, since the factory is
    // asked for a type and returns the base class.
    auto classOf = [] {
        const std::unique_ptr<TModule> module = TModuleFactory::CreateModule(KitType);
        return std::type_index(typeid(*module));
    };
    // The rows keep registry order and the address of each layout table, so a class put back in
    // another place, or with a copied table, counts as different.
    auto registered = [] {
        std::vector<std::tuple<TModuleType, const TBuildLayout *, size_t>> rows;
        for (const TModelClass &c : TModelClasses::All())
            rows.emplace_back(c.Type, c.Layouts.data(), c.Layouts.size());
        return rows;
    };
    // Two std::function objects cannot be compared, so the plain function pointer inside is taken.
    // It is null for an empty filler and also for one holding a lambda.
    auto fillerOf = [] {
        const ModelFiller filler = FillerOf(KitType);
        const FillerFunction *function = filler.target<FillerFunction>();
        return function ? *function : nullptr;
    };
    const std::type_index ownClass = classOf();
    const auto ownRows = registered();
    const FillerFunction ownFiller = fillerOf();
    // Were this null, the comparison at the end could match null with null and show nothing.
    ASSERT_NE(ownFiller, nullptr) << "the type's own tests give it a filler";
    ASSERT_FALSE(TModelClasses::LayoutsOf(KitType).empty());
    {
        KitModelRegistration registration(false);
        EXPECT_EQ(classOf(), std::type_index(typeid(TKitModel)));
        EXPECT_TRUE(TModelClasses::LayoutsOf(KitType).empty());
        EXPECT_FALSE(FillerOf(KitType));
        {
            // Registering no creator takes the type out altogether, so the registry is one entry
            // shorter until this scope ends.
            const TScopedModelRegistration none(KitType, nullptr, {});
            EXPECT_FALSE(TModuleFactory::HasModelClass(KitType));
            EXPECT_EQ(TModelClasses::All().size(), ownRows.size() - 1);
        }
        // The inner registration brings back TKitModel, which it replaced, and not yet the type's
        // own class.
        EXPECT_EQ(classOf(), std::type_index(typeid(TKitModel)));
        EXPECT_EQ(TModelClasses::All().size(), ownRows.size());
    }
    EXPECT_EQ(classOf(), ownClass);
    EXPECT_TRUE(registered() == ownRows) << "layouts or place in the registry differ";
    EXPECT_EQ(fillerOf(), ownFiller);
}

TEST(KitMatchers, GoldenRowsAndFrameTables)
{
    const Bytes image = Hex("00 11 22 33 44 55");
    EXPECT_TRUE(ImageHas(image, {{0, "00 11"}, {4, "4455"}}));
    EXPECT_FALSE(ImageHas(image, {{0, "00 11"}, {4, "44 56"}}));
    // Address 5 is the last byte and matches 55, but 66 would lie outside the image: the row must
    // fail without being cut short.
    EXPECT_FALSE(ImageHas(image, {{5, "55 66"}})) << "a row past the end";
    EXPECT_THROW(Hex("0G"), std::invalid_argument);
    // An odd number of digits leaves half a byte.
    EXPECT_THROW(Hex("001"), std::invalid_argument);

    const std::vector<SentFrame> sent = {{0xFB, 0x21, false, {0xF3, 0x00}},
                                         {0xFB, 0x21, false, {0xD4, 0x01}},
                                         {0xF8, 0x22, false, {0xD4, 0x01}}};
    // FramesAre wants the same frames in the same order and number. FramesInclude, further down,
    // lets others stand between, as it skips the middle one here, but keeps the order.
    EXPECT_TRUE(FramesAre(sent, {{0xFB, 0x21, "F3 00"}, {0xFB, 0x21, "D4 01"}, {0xF8, 0x22, "D4 01"}}));
    EXPECT_FALSE(FramesAre(sent, {{0xFB, 0x21, "F3 00"}, {0xFB, 0x21, "D4 01"}})) << "one frame too many";
    EXPECT_FALSE(FramesAre(sent, {{0xFB, 0x21, "F3 00"}, {0xFB, 0x21, "D4 01"}, {0xFB, 0x22, "D4 01"}}))
        << "wrong priority";
    EXPECT_TRUE(FramesInclude(sent, {{0xFB, 0x21, "F3 00"}, {0xF8, 0x22, "D4 01"}}));
    EXPECT_FALSE(FramesInclude(sent, {{0xFB, 0x21, "D4 01"}, {0xFB, 0x21, "F3 00"}})) << "order";
    // The command is the first data byte; address and priority play no part, so both D4 frames
    // count.
    EXPECT_EQ(WithCommand(sent, 0xD4).size(), 2u);
}

TEST(KitEngine, InitiatorsResolveActionTablesAndFramesAreRecorded)
{
    TKitEngine engine;
    // Both indexes count from zero: module 1 has address 0x02, and button 3 is bit 3, 0x08.
    TChannel *button = engine.Button(1, 3);
    EXPECT_EQ(button->GetAddress(), 0x02);
    EXPECT_EQ(button->GetId(), 0x08);
    EXPECT_EQ(engine.Modules().FindChannel(0x03, 0x80, atInitiator), engine.Button(2, 7));

    TModule *plain = engine.AddModel(XRL4, 0x30);
    EXPECT_EQ(plain->GetMainAddress(), 0x30);
    plain->RequestStatus();
    // The exact match also shows that creating the engine and adding the module sent no frame.
    EXPECT_TRUE(FramesAre(engine.Sent(), {{0xFB, 0x30, "FA FF"}}));
}

class KitRig : public ::testing::TestWithParam<sim::LinkKind>
{
};

TEST_P(KitRig, DetectsAndReadsAModuleOfTheSimulator)
{
    TModelRig rig(GetParam());
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &module = rig.Sim.AddModule(sim::MakeModule(XRL4B, {0x30}, 0x4321, 0x1505));
    TModule *found = rig.Detect(0x30);
    ASSERT_NE(found, nullptr) << rig.Error();
    EXPECT_EQ(found->GetTypeId(), XRL4B);
    EXPECT_EQ(found->GetSerial(), 0x4321);
    EXPECT_EQ(found->GetBuild(), 0x1505);
    EXPECT_EQ(rig.Detect(0x31, 300), nullptr) << "nobody there";

    if (found->Memory().GetSize() == 0)
        found->Memory().SetSize(64); // a module without its class keeps the size it is given
    // The simulated memory gets exactly as many bytes as the model's, because the two are compared
    // whole after the read.
    module.memory.clear();
    // Steps of 3 wrap at 256 (address 86 gives 258, stored as 2) and repeat only after 256 bytes,
    // so data read to a shifted address shows.
    for (int a = 0; a < found->Memory().GetSize(); ++a)
        module.memory.push_back(static_cast<std::uint8_t>(a * 3));
    ASSERT_TRUE(rig.Read(*found)) << rig.Error();
    EXPECT_EQ(found->Memory().GetMemory(), module.memory);
    // Detection has sent frames too, so the read request is looked for among the others.
    EXPECT_TRUE(FramesInclude(rig.SentToSim(), {{0xFB, 0x30, "CB"}}));
}

// The suite runs once per link kind, and the lambda puts the kind in the test's name.
INSTANTIATE_TEST_SUITE_P(Links, KitRig, ::testing::Values(sim::LinkKind::Pty, sim::LinkKind::InProcess),
                         [](const auto &info) { return sim::LinkKindName(info.param); });

} // namespace

} // namespace
} // namespace kit_test
