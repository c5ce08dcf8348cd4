// The second-generation glass panels XGL1-2, XGL2-2, XGL4-2, XGL4M-2 and XGL4E-2:
// the touch bytes after the shortened action table, the presets by model,
// touch print revision and board, the module-type answer and the terminator,
// and the reset of the two-key panel whose board has no preset.

#include "GlassPanelTesting.h"
#include "ModelKit.h"
#include "ThermostatTesting.h"

#include "bus/Exception.h"
#include "core/ActionLookup.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleMemory.h"
#include "models/GlassPanelsV2.h"

#include <gtest/gtest.h>

namespace glass_panels_v2_test {
namespace {

using namespace kit;

namespace {

// Ten recognisable bytes that differ from the presets tested below. The expected string "0B 0C 0D
// 0E 0F 10 11 A5 3C 81" in several tests is this array in hex, so both must change together.
void FillTouch(ICapParameters &touch)
{
    touch.SetCapParameters(std::make_unique<TCapParameters>(
        std::array<std::uint8_t, TCapParameters::Size>{11, 12, 13, 14, 15, 16, 17, 0xA5, 0x3C, 0x81}));
}

// The first generation's filler, then the touch bytes.
void FillTouchPanel(TModule &module, const Initiators &initiators)
{
    // The order of the casts matters. A TXGL4M is also a TGlassPanel, and so is the OLED panel, so
    // the general branch has to come last or their own settings would be left unfilled. The OLED
    // panel borrows the filler registered for XGL4E.
    if (auto *motion = dynamic_cast<TXGL4M *>(&module))
        FillXGL4M(*motion, initiators);
    else if (dynamic_cast<TXGL4E *>(&module))
        FillerOf(XGL4E)(module, initiators);
    else
        FillGlassPanel(dynamic_cast<TGlassPanel &>(module), initiators);
    // Comes after the common filler and throws std::bad_cast for a module without touch
    // parameters, so such a type cannot pass unnoticed.
    FillTouch(dynamic_cast<ICapParameters &>(module));
}

} // namespace

MODEL_FILLER(XGL1_2)
{
    FillTouchPanel(module, initiators);
}

MODEL_FILLER(XGL2_2)
{
    FillTouchPanel(module, initiators);
}

MODEL_FILLER(XGL4_2)
{
    FillTouchPanel(module, initiators);
}

MODEL_FILLER(XGL4M_2)
{
    FillTouchPanel(module, initiators);
}

MODEL_FILLER(XGL4E_2)
{
    FillTouchPanel(module, initiators);
}

namespace {

constexpr std::uint8_t Address = 0x30;

template <typename T>
T &Add(TKitEngine &engine, TModuleType type, int build)
{
    // The reference cast throws if the class created for the type is not a T, so a wrong pairing
    // fails here and not at a later call.
    return dynamic_cast<T &>(*engine.AddModel(type, Address, build));
}

Bytes BytesOf(const TCapParameters &parameters)
{
    return Bytes(parameters.Bytes.begin(), parameters.Bytes.end());
}

// A type answer from the panel with data byte 7 = Flags.
TPacket TypeAnswer(TModuleType type, int build, std::uint8_t flags)
{
    // Starts from eight bytes with the serial 0x1234 in place; the setters then fill in type,
    // build and flags. Build 5141 is split into 14 and 15, high byte first.
    TPacket packet = FrameFrom(Address, "FF 00 12 34 00 00 00 00");
    packet.SetData(1, ModuleTypeToBusByte(type));
    packet.SetData(5, static_cast<std::uint8_t>(build >> 8));
    packet.SetData(6, static_cast<std::uint8_t>(build & 0xFF));
    // Bit 0 is the terminator and the bits from 1 up hold the touch print revision: 0x05 means
    // terminator on and revision 2, 0x0E means off and revision 7.
    packet.SetData(7, flags);
    return packet;
}

TEST(GlassPanelV2, ClassesAndChannels)
{
    struct Case
    {
        TModuleType type;
        int keys;
        int buttons;
        int firstVirtual; // the OLED panel has no virtual buttons
        int maxActions;
    };
    // A firstVirtual equal to the number of buttons means that the panel has none, as for XGL4M-2
    // and XGL4E-2.
    for (const Case c : {Case{XGL1_2, 1, 8, 1, 46}, Case{XGL2_2, 2, 8, 2, 46}, Case{XGL4_2, 4, 8, 4, 46},
                         Case{XGL4M_2, 4, 4, 4, 46}, Case{XGL4E_2, 4, 32, 32, 81}}) {
        SCOPED_TRACE(int(c.type));
        TKitEngine engine;
        auto &panel = Add<TGlassPanel>(engine, c.type, 0x1415);
        EXPECT_EQ(panel.GetTypeId(), c.type);
        EXPECT_EQ(panel.GetKeyCount(), c.keys);
        EXPECT_EQ(panel.GetButtonCount(), c.buttons);
        EXPECT_EQ(panel.GetMaxActions(), c.maxActions);
        EXPECT_FALSE(panel.SupportsTerminator());
        for (int i = 0; i < c.buttons; ++i)
            EXPECT_EQ(panel.Button(i)->GetOptions().Contains(coVirtual), i >= c.firstVirtual) << i;
        // The last button shows which naming applies: "Bouton virtuel 7" on XGL1-2, where 8
        // buttons stand against 1 key, and "Bouton 32" on XGL4E-2.
        EXPECT_EQ(panel.Button(c.buttons - 1)->GetCaption(),
                  c.firstVirtual < c.buttons ? QStringLiteral("Bouton virtuel %1").arg(c.buttons - c.keys)
                                             : QStringLiteral("Bouton %1").arg(c.buttons));
        // The casts pin the class tree: a second-generation panel can be used as the
        // first-generation model it extends, and not as one of the others.
        EXPECT_EQ(dynamic_cast<TXGL4M *>(&panel) != nullptr, c.type == XGL4M_2);
        EXPECT_EQ(dynamic_cast<TXGL2 *>(&panel) != nullptr, c.type == XGL2_2);
        EXPECT_EQ(dynamic_cast<TXGL4E *>(&panel) != nullptr, c.type == XGL4E_2);
    }
}

// Right after construction every panel holds the medium preset of revision
// 0, and the encoder writes it right after the shortened action table.
TEST(GlassPanelV2, NewPanelsHoldTheMediumPresetOfTheFirstPrint)
{
    struct Case
    {
        TModuleType type;
        int build;
        int touchAddress;
        const char *touch;
    };
    const Case cases[] = {
        {XGL1_2, 0, 502, "46 46 46 46 46 46 46 69 7A 39"},
        {XGL2_2, 0, 502, "50 5A 5A 5A 5A 5A 5A 29 7A 39"}, // build 0 counts as the old board
        {XGL4_2, 0, 502, "50 50 50 50 50 50 50 29 7A 39"},
        {XGL4M_2, 0, 502, "50 50 50 50 50 50 50 29 7A 39"},
        {XGL4E_2, 0x1640, 1525, "64 64 64 64 3C 28 28 69 7A 39"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        TKitEngine engine;
        // Created at build 0, whatever build the case names, so the preset checked first is the
        // one chosen by the constructor.
        auto &panel = *engine.AddModel(c.type, Address, 0);
        auto &touch = dynamic_cast<ICapParameters &>(panel);
        EXPECT_EQ(touch.GetTouchPrintRevision(), 0);
        EXPECT_EQ(BytesOf(touch.GetCapParameters()), Hex(c.touch));
        // Only the image depends on the new build. The same touch bytes are expected in it, so
        // setting the build must not pick another preset.
        panel.SetBuild(c.build);
        panel.SaveToMemory();
        // The five 0xFF bytes in front are the last action slot, empty on a new panel.
        EXPECT_TRUE(ImageHas(panel.Memory(), {{c.touchAddress - 5, "FF FF FF FF FF"}, {c.touchAddress, c.touch}}));
    }
}

// For XGL1-2, XGL2-2 and XGL4-2, a revision above 0 brings 46 in the first seven bytes, and only
// the eighth tells the kinds apart: A1 medium, A9 minimum, 99 maximum. XGL4E-2 gives the same
// medium preset at revisions 0 and 6. At revision 0 a lower preset can mean larger bytes, as on
// XGL4-2 with 6E for the minimum and 32 for the maximum.
TEST(GlassPanelV2, PresetsByModelRevisionAndBoard)
{
    struct Case
    {
        TModuleType type;
        int build;
        std::uint8_t revision;
        TTouchPresetKind kind;
        const char *bytes;
    };
    // Builds: 4889 is the new board of the two-key panel, 4888 the old one.
    const Case cases[] = {
        {XGL1_2, 5141, 0, tpMedium, "46 46 46 46 46 46 46 69 7A 39"},
        {XGL1_2, 5141, 0, tpMinimum, "64 64 64 64 64 64 64 69 7A 39"},
        {XGL1_2, 5141, 0, tpMaximum, "28 28 28 28 28 28 28 69 7A 39"},
        {XGL1_2, 5141, 1, tpMedium, "46 46 46 46 46 46 46 A1 7A 39"},
        {XGL1_2, 5141, 7, tpMinimum, "46 46 46 46 46 46 46 A9 7A 39"},
        {XGL1_2, 5141, 2, tpMaximum, "46 46 46 46 46 46 46 99 7A 39"},
        {XGL4_2, 5141, 0, tpMedium, "50 50 50 50 50 50 50 29 7A 39"},
        {XGL4_2, 5141, 0, tpMinimum, "6E 6E 6E 6E 6E 6E 6E 29 7A 39"},
        {XGL4_2, 5141, 0, tpMaximum, "32 32 32 32 32 32 32 29 7A 39"},
        {XGL4_2, 5141, 3, tpMedium, "46 46 46 46 46 46 46 A1 7A 39"},
        {XGL4M_2, 5141, 0, tpMinimum, "6E 6E 6E 6E 6E 6E 6E 29 7A 39"},
        {XGL4M_2, 5141, 4, tpMaximum, "46 46 46 46 46 46 46 99 7A 39"},
        {XGL2_2, 4889, 0, tpMedium, "32 32 32 32 32 32 32 29 7A 39"},
        {XGL2_2, 4889, 0, tpMinimum, "46 46 46 46 46 46 46 29 7A 39"},
        {XGL2_2, 4889, 0, tpMaximum, "1E 1E 1E 1E 1E 1E 1E 29 7A 39"},
        {XGL2_2, 4888, 1, tpMedium, "46 46 46 46 46 46 46 A1 7A 39"},
        {XGL2_2, 4889, 5, tpMinimum, "46 46 46 46 46 46 46 A9 7A 39"},
        {XGL2_2, 0, 0, tpMedium, "50 5A 5A 5A 5A 5A 5A 29 7A 39"},
        {XGL2_2, 0, 0, tpMinimum, "64 78 5A 5A 5A 5A 5A 29 7A 39"},
        {XGL2_2, 0, 0, tpMaximum, "3C 3C 5A 5A 5A 5A 5A 29 7A 39"},
        {XGL4E_2, 5696, 0, tpMedium, "64 64 64 64 3C 28 28 69 7A 39"},
        {XGL4E_2, 5696, 6, tpMedium, "64 64 64 64 3C 28 28 69 7A 39"},
        {XGL4E_2, 5696, 0, tpMinimum, "64 64 64 64 3C 1E 1E 29 7A 39"},
        {XGL4E_2, 5696, 1, tpMaximum, "50 50 50 50 32 1E 1E 69 7A 39"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.type) << " build " << c.build << " revision " << int(c.revision)
                                          << " kind " << int(c.kind));
        TKitEngine engine;
        TModule &panel = *engine.AddModel(c.type, Address, c.build);
        // The revision reaches the panel only through a type answer. The shift leaves bit 0, the
        // terminator, clear: revision 7 is sent as 0x0E.
        panel.ModuleTypeReceived(TypeAnswer(c.type, c.build, static_cast<std::uint8_t>(c.revision << 1)));
        auto &touch = dynamic_cast<ICapParameters &>(panel);
        ASSERT_EQ(touch.GetTouchPrintRevision(), c.revision);
        const std::unique_ptr<TCapParameters> preset = c.kind == tpMedium    ? touch.GetPresetMedium()
                                                       : c.kind == tpMinimum ? touch.GetPresetMinimum()
                                                                             : touch.GetPresetMaximum();
        EXPECT_EQ(BytesOf(*preset), Hex(c.bytes));
        // A new object each time, owned by the caller.
        EXPECT_NE(preset.get(), &touch.GetCapParameters());
    }
}

TEST(GlassPanelV2, OldTwoKeyBoardWithTheFirstPrintRaisesOnceReadFromTheBus)
{
    TKitEngine engine;
    auto &panel = Add<TXGL2_2>(engine, XGL2_2, 4888);
    // Without the old board the presets would exist and the loop below would test nothing. The
    // revision is still 0, as no type answer has come in.
    ASSERT_TRUE(panel.IsOldPcb());
    const Bytes before = BytesOf(panel.GetCapParameters());
    // Pointers to members run the same check on all three getters. Build 4888 raises, while build
    // 0, also counted as the old board, has presets in the table above.
    for (auto preset : {&TXGL2_2::GetPresetMedium, &TXGL2_2::GetPresetMinimum, &TXGL2_2::GetPresetMaximum}) {
        try {
            (panel.*preset)();
            ADD_FAILURE() << "a preset of the old board at build 4888";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("This XGL2-2 with ED3 touch is NOT supported, please contact Brindo"));
        }
    }
    // A getter that throws must leave the current tuning as it was; the reset relies on this.
    EXPECT_EQ(BytesOf(panel.GetCapParameters()), before) << "the owned parameters stay";
}

// The reset of such a panel keeps its tuning, logs why, and still runs its
// other steps (the channels, the glass-panel and the module defaults).
TEST(GlassPanelV2, ResetOfTheOldTwoKeyBoardKeepsTheTuningAndFinishes)
{
    TKitEngine engine;
    auto &panel = Add<TXGL2_2>(engine, XGL2_2, 4890);
    // These bytes match no preset, so finding them after the reset proves that the tuning was kept
    // and not replaced by a similar one.
    FillTouch(panel);
    panel.KeyBeep = false;
    panel.SetBacklightIntensity(12);
    panel.Button(0)->SetCaption(QStringLiteral("Lampe"));
    // Button 2 is virtual on this panel, and its default response time is 4, so 0 shows whether
    // the reset gets to the channels.
    panel.Button(2)->SetResponseTime(0);
    panel.GetTime().DaylightSaving = false;
    engine.Log().clear();

    // The exception from the missing preset has to be caught inside the reset. If it escaped, the
    // defaults checked below would not all be restored.
    ASSERT_NO_THROW(panel.ResetToDefaults());
    EXPECT_EQ(BytesOf(panel.GetCapParameters()), Hex("0B 0C 0D 0E 0F 10 11 A5 3C 81"));
    EXPECT_TRUE(panel.KeyBeep);
    EXPECT_EQ(panel.GetBacklightIntensity(), 5);
    EXPECT_EQ(panel.Button(0)->GetCaption(), QStringLiteral("Bouton 1"));
    EXPECT_EQ(panel.Button(2)->GetResponseTime(), 4);
    EXPECT_TRUE(panel.GetTime().DaylightSaving);
    // The log was emptied just before the reset, so this one entry is its own.
    ASSERT_EQ(engine.Log().size(), 1);
    EXPECT_TRUE(engine.Log().front().contains(QStringLiteral("ED3 touch is NOT supported"))) << engine.Log().front().toStdString();

    // The new board and a revised print take the medium preset as usual.
    panel.SetBuild(4889);
    // The revision is still 0, but build 4889 is the new board, for which a preset exists. The
    // kept bytes are now replaced.
    panel.ResetToDefaults();
    EXPECT_EQ(BytesOf(panel.GetCapParameters()), Hex("32 32 32 32 32 32 32 29 7A 39"));
}

TEST(GlassPanelV2, TypeAnswerGivesTerminatorAndRevision)
{
    TKitEngine engine;
    auto &panel = Add<TXGL4_2>(engine, XGL4_2, 0);
    // 0x05 is binary 101: bit 0 sets the terminator, and the bits above it give 2.
    panel.ModuleTypeReceived(TypeAnswer(XGL4_2, 0x1416, 0x05));
    EXPECT_EQ(panel.GetSerial(), 0x1234);
    EXPECT_EQ(panel.GetBuild(), 0x1416);
    EXPECT_TRUE(panel.GetTerminator());
    EXPECT_EQ(panel.GetTouchPrintRevision(), 2);
    // The panel began at build 0 with room for 70 steps. The 74 shows that this class still passes
    // the answer on to the common handling.
    EXPECT_EQ(panel.GetPrograms().Steps().GetMaxCount(), 74) << "the glass panel's build handling ran";

    panel.ModuleTypeReceived(TypeAnswer(XGL4_2, 0x1416, 0x0E));
    EXPECT_FALSE(panel.GetTerminator());
    EXPECT_EQ(panel.GetTouchPrintRevision(), 7);
    // Without data byte 7 both stay.
    panel.ModuleTypeReceived(FrameFrom(Address, "FF 3C 12 34 00 14 16"));
    // The answer before this check has only seven data bytes. Its build is taken as usual, but the
    // missing flags must not be read as 0, which would reset the revision.
    EXPECT_EQ(panel.GetTouchPrintRevision(), 7);

    // The reset keeps the terminator the module reported.
    panel.ModuleTypeReceived(TypeAnswer(XGL4_2, 0x1416, 0x01));
    // The answer above also set the revision back to 0, which is why the preset checked below has
    // 50 and not 46 in its first bytes.
    panel.ResetToDefaults();
    EXPECT_TRUE(panel.GetTerminator());
    EXPECT_EQ(BytesOf(panel.GetCapParameters()), Hex("50 50 50 50 50 50 50 29 7A 39"));
}

// The glass-panel map writes 0 at 271 and never reads it; the panel with
// motion detector writes and reads its byte 271 as before.
TEST(GlassPanelV2, TerminatorByteOfTheMaps)
{
    TKitEngine engine;
    auto &panel = Add<TXGL4_2>(engine, XGL4_2, 5141);
    panel.ModuleTypeReceived(TypeAnswer(XGL4_2, 5141, 0x01));
    panel.SaveToMemory();
    // The terminator is on, and 271 still holds 0. Its state lives in the type answer, not in this
    // map.
    EXPECT_TRUE(ImageHas(panel.Memory(), {{270, "40 00"}}));
    PutRows(panel.Memory(), {{271, "00"}});
    panel.LoadFromMemory();
    EXPECT_TRUE(panel.GetTerminator());

    auto &motion = Add<TXGL4M_2>(engine, XGL4M_2, 5141);
    motion.ModuleTypeReceived(TypeAnswer(XGL4M_2, 5141, 0x01));
    motion.SaveToMemory();
    // Here the byte follows the flag, and on reading the memory wins: the 00 put there below
    // switches off what the type answer had switched on.
    EXPECT_TRUE(ImageHas(motion.Memory(), {{271, "01"}}));
    PutRows(motion.Memory(), {{271, "00"}});
    motion.LoadFromMemory();
    EXPECT_FALSE(motion.GetTerminator());
}

// 46 actions fill 272-501 (81 fill 1120-1524 on XGL4E-2, and 1056-1460 at
// its first layout, whose table would otherwise run over the touch bytes);
// one more does not fit and the touch bytes stay.
TEST(GlassPanelV2, ActionTableEndsBeforeTheTouchBytes)
{
    struct Case
    {
        TModuleType type;
        int build;
        int touchAddress;
    };
    // An action takes five bytes. 46 of them make 230, which fills 272 to 501, and 81 make 405,
    // which fills 1120 to 1524. The touch bytes follow directly, so one action too many would
    // overwrite them.
    for (const Case c : {Case{XGL4M_2, 5141, 502}, Case{XGL1_2, 5141, 502}, Case{XGL4E_2, 5696, 1525},
                         Case{XGL4E_2, 4944, 1525}, Case{XGL4E_2, 0, 1525}}) {
        SCOPED_TRACE(::testing::Message() << int(c.type) << " build " << c.build);
        TKitEngine engine;
        auto &panel = Add<TGlassPanel>(engine, c.type, c.build);
        auto &touch = dynamic_cast<ICapParameters &>(panel);
        FillTouch(touch);
        const int tooMany = panel.GetMaxActions() + 1;
        int added = 0;
        // Combines buttons of the panel with buttons of three other modules until one action more
        // than fits has been added. Each loop tests the limit, so the count stops exactly there,
        // and the assertion after the loops catches too few combinations.
        for (int b = 0; b < 4 && added < tooMany; ++b) {
            const TBrindoActionsList actions = GetChannelActions(*panel.Button(b));
            ASSERT_GT(actions.GetCount(), 0);
            for (int m = 0; m < 3 && added < tooMany; ++m)
                for (int i = 0; i < Initiators::ButtonsPerModule && added < tooMany; ++i, ++added)
                    panel.Button(b)->Actions().Add(engine.Button(m, i), actions.GetItem(0).Code);
        }
        ASSERT_EQ(panel.GetActionCount(), tooMany);
        // Adding the actions may have logged something; only what the encoding reports should
        // count.
        engine.Log().clear();
        panel.SaveToMemory();
        EXPECT_FALSE(engine.Log().isEmpty()) << "the action that did not fit is logged";
        EXPECT_TRUE(ImageHas(panel.Memory(), {{c.touchAddress, "0B 0C 0D 0E 0F 10 11 A5 3C 81"}}));

        TModule &copy = *engine.AddModel(c.type, 0x50, c.build);
        panel.Memory().CopyTo(copy.Memory());
        copy.LoadFromMemory();
        // All actions but the surplus one come back, so the table is used to its last slot and the
        // touch bytes are not taken for an action.
        EXPECT_EQ(copy.GetActionCount(), tooMany - 1);
        EXPECT_EQ(BytesOf(dynamic_cast<ICapParameters &>(copy).GetCapParameters()),
                  Hex("0B 0C 0D 0E 0F 10 11 A5 3C 81"));
    }
}

TEST(GlassPanelV2, TouchBytesAtEveryLayout)
{
    struct Case
    {
        TModuleType type;
        int build;
        int touchAddress;
    };
    TKitEngine engine;
    // The builds lie on both sides of the layout changes, 5128 and 5129 or 5695 and 5696, and the
    // touch bytes must not move with them.
    for (const Case c : {Case{XGL1_2, 0, 502}, Case{XGL1_2, 5128, 502}, Case{XGL1_2, 5129, 502},
                         Case{XGL1_2, 5141, 502}, Case{XGL1_2, 0xFFFF, 502}, Case{XGL4E_2, 4945, 1525},
                         Case{XGL4E_2, 5695, 1525}, Case{XGL4E_2, 5696, 1525}}) {
        SCOPED_TRACE(::testing::Message() << int(c.type) << " build " << c.build);
        TModule &panel = *engine.AddModel(c.type, Address, c.build);
        FillTouch(dynamic_cast<ICapParameters &>(panel));
        panel.SaveToMemory();
        EXPECT_TRUE(ImageHas(panel.Memory(), {{c.touchAddress, "0B 0C 0D 0E 0F 10 11 A5 3C 81"}}));
        TModule &copy = *engine.AddModel(c.type, Address, c.build);
        panel.Memory().CopyTo(copy.Memory());
        // Changes the eighth touch byte, at 509 for address 502, in the copy alone. Finding 07
        // there after decoding proves that the value came from the image.
        PutRows(copy.Memory(), {{c.touchAddress + 7, "07"}});
        copy.LoadFromMemory();
        EXPECT_EQ(BytesOf(dynamic_cast<ICapParameters &>(copy).GetCapParameters()), Hex("0B 0C 0D 0E 0F 10 11 07 3C 81"));
    }
}

TEST(GlassPanelV2, SetCapParametersTakesOwnershipAndRefusesNull)
{
    TKitEngine engine;
    auto &panel = Add<TXGL4_2>(engine, XGL4_2, 5141);
    auto owned = std::make_unique<TCapParameters>();
    // Kept because the move below empties owned. Comparing addresses shows that the panel holds
    // this very object and not a copy.
    TCapParameters *raw = owned.get();
    panel.SetCapParameters(std::move(owned));
    EXPECT_EQ(&panel.GetCapParameters(), raw);
    // Null has to be refused before the old object is released; the check below finds it still in
    // place.
    EXPECT_THROW(panel.SetCapParameters(nullptr), Exception);
    EXPECT_EQ(&panel.GetCapParameters(), raw);
}

} // namespace

} // namespace
} // namespace glass_panels_v2_test
