// The dimmer modules: their maps at each build, the minimum-level byte, the
// dimmer status frames and the type answers.

#include "ModelKit.h"

#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Frame.h"
#include "models/XDV1.h"
#include "models/XDVV.h"

#include <gtest/gtest.h>

namespace dimmer_models_test {
namespace {

using namespace kit;

namespace {

// The two code 2 actions come from buttons of one address, so their record merges the masks: 0x02
// | 0x04 gives the "01 06" of the layout rows. SingleDimmerLayouts checks these exact buttons,
// codes and parameters, so a change here means new rows there.
void FillDimmer(TModule &module, TDimmer &dimmer, const Initiators &initiators)
{
    dimmer.SetCaption(QStringLiteral("Séjour plafond"));
    dimmer.Actions().Add(initiators.Button(0, 1), 2);
    dimmer.Actions().Add(initiators.Button(0, 2), 2);
    dimmer.Actions().Add(initiators.Button(2, 5), 6);
    // The only action with parameters. Both are set because the maps differ in how many they
    // store: XDV1B keeps 0x41, the other single dimmers drop it.
    TChannelAction *atmosphere = dimmer.Actions().Add(initiators.Button(1, 3), 7);
    atmosphere->SetParam(0, 0x40);
    atmosphere->SetParam(1, 0x41);
    module.SetCaption(QStringLiteral("Variateur du séjour"));
}

// Values depend on the index i, so a block written in another dimmer's place shows up in the
// image. With four dimmers the bits i and 7 - i stay within a button's 0 to 7.
void FillVariableDimmers(TXDVV &module, const Initiators &initiators)
{
    for (int i = 0; i < module.Dimmers().GetCount(); ++i) {
        TVariableDimmer *dimmer = module.Dimmers().GetItem(i);
        dimmer->SetCaption(QStringLiteral("Spots %1").arg(i + 1));
        dimmer->Actions().Add(initiators.Button(i % 3, i), 5)->SetParam(0, std::uint8_t(40 + i));
        dimmer->Actions().Add(initiators.Button(2, 7 - i), 12)->SetParam(2, 0x33);
        // For the first dimmer this gives 0, 5, 10 and so on, so preset 12 is 60, the 3C that
        // closes the run in the layout rows.
        for (int p = 0; p < TVariableDimmer::StoredPresetCount; ++p)
            dimmer->SetPreset(p, 5 * p + i);
        dimmer->SetMaster(i == 0 ? 1 : 0);
        dimmer->SetLogCurve(true);
        // The default mode depends on the type: 0 on XDV4, 1 on XDV1D. Flipping it makes the
        // stored byte differ from the default on both, 01 and 00 in the rows.
        dimmer->SetMode(1 - module.Dimmers().GetItem(i)->GetMode());
        dimmer->SetStartDelay(85);
        dimmer->SetSwitchOffDelay(170);
        // XDV4 stores the level inverted and scaled: 30 becomes B2 in block 0 and 31 becomes B0 in
        // block 1. XDV1D writes 30 as it is, 1E.
        dimmer->SetMinLevel(30 + i);
    }
    // Longer than three 16-byte pieces, so an XDV4 needs all four blocks: the last piece holds the
    // 10 characters from the é of "côté", then FF. The accents check the one-byte encoding (é is
    // E9, ê is EA).
    module.SetCaption(QStringLiteral("Variateurs de la salle à manger et du salon, côté fenêtres"));
    module.SetDimSpeed(dsSlow);
    module.SetTerminator(true);
    // The two bytes differ to show their order in the image: low byte first, "05 04".
    module.SetLayer(0x0405);
}

} // namespace

MODEL_FILLER(XDV1)
{
    FillDimmer(module, dynamic_cast<TXDV1 &>(module).Dimmer(), initiators);
}

// XDV1C modules are TXDV1 objects as well. The casts in these fillers are to references, so a type
// built as another class throws std::bad_cast instead of passing a null on.
MODEL_FILLER(XDV1C)
{
    FillDimmer(module, dynamic_cast<TXDV1 &>(module).Dimmer(), initiators);
}

MODEL_FILLER(XDV1B)
{
    FillDimmer(module, dynamic_cast<TXDV1B &>(module).Dimmer(), initiators);
}

MODEL_FILLER(XDV4)
{
    FillVariableDimmers(dynamic_cast<TXDVV &>(module), initiators);
}

MODEL_FILLER(XDV1D)
{
    FillVariableDimmers(dynamic_cast<TXDVV &>(module), initiators);
}

MODEL_FILLER(XDV1E)
{
    FillVariableDimmers(dynamic_cast<TXDVV &>(module), initiators);
}

namespace {

// Adds a module of the given type and build to the engine and returns it as T; a T that does not
// match the type throws std::bad_cast and fails the test.
template <typename T>
T &Model(TKitEngine &engine, TModuleType type, int build, std::uint8_t address = 0x40)
{
    return dynamic_cast<T &>(*engine.AddModel(type, address, build));
}

struct LayoutCase
{
    TModuleType type;
    int build;
    // Only refers to the rows in the braces, so a case has to be initialised in place and used
    // within that scope.
    std::initializer_list<ImageRow> rows;
};

// Each action code has its own column, found at code times column width. The width is 28 bytes at
// build 1859 (code 2 at 56, 6 at 168, 7 at 196), 26 at 2073 (52, 156, 182) and 24 on XDV1B (48,
// 144, 168). The first parameter follows at 8 widths: 224, 208 and 192.
TEST(DimmerModels, SingleDimmerLayouts)
{
    // Code 2 from buttons 0x02 and 0x04 at 0x01, code 6 from 0x20 at 0x03, an
    // atmosphere from 0x08 at 0x02 with parameters 0x40 and 0x41.
    const LayoutCase cases[] = {
        {XDV1, 1859, {{56, "01 06 FF"}, {168, "03 20"}, {196, "02 08 FF"}, {224, "40 FF"}, {240, "53 E9 6A"}}},
        {XDV1C, 1860, {{0, "FF FF FF FF"}, {56, "FF FF"}, {196, "FF FF"}, {224, "FF"}, {240, "53 E9 6A"}}},
        {XDV1, 2072, {{52, "FF FF"}, {182, "FF FF"}, {208, "FF"}, {240, "53 E9 6A"}}},
        {XDV1, 2073, {{52, "01 06 FF"}, {156, "03 20"}, {182, "02 08 FF"}, {208, "40 FF"}, {240, "53"}}},
        {XDV1B, 0x1000, {{48, "01 06"}, {144, "03 20"}, {168, "02 08 FF"}, {192, "40 FF"}, {204, "41 FF"}}},
    };
    for (const LayoutCase &c : cases) {
        TKitEngine engine;
        TModule *module = engine.AddModel(c.type, 0x40, c.build);
        FillDimmer(*module, dynamic_cast<TDimmer &>(*module->Channels().GetItem(0)), engine);
        module->SaveToMemory();
        EXPECT_TRUE(ImageHas(module->Memory(), c.rows)) << c.type << " at " << c.build;

        TModule *copy = engine.AddModel(c.type, 0x41, c.build);
        // The image goes to a second module, so what is read back comes from the bytes alone and
        // not from actions still held by the first.
        copy->Memory().SetMemoryText(module->Memory().GetMemoryText());
        copy->LoadFromMemory();
        const TChannelActions &actions = copy->Channels().GetItem(0)->Actions();
        // From 1860 to 2072, both included, no action is written, though the caption is. Elsewhere
        // all four come back: the merged code 2 record splits into two again.
        const bool stored = c.build < 1860 || c.build > 2072;
        EXPECT_EQ(actions.GetCount(), stored ? 4 : 0) << c.type << " at " << c.build;
        for (int i = 0; i < actions.GetCount(); ++i)
            if (actions.GetItem(i)->GetActionCode() == 7) {
                EXPECT_EQ(actions.GetItem(i)->GetParam(0), 0x40);
                EXPECT_EQ(actions.GetItem(i)->GetParam(1), c.type == XDV1B ? 0x41 : 0x00);
            }
    }
}

// At 5172 the first XDV4 block runs from 192: 13 presets up to 3C, FF, log curve 00 for true, mode
// 01, delays 55 and AA (85 and 170), master 01, minimum level B2, dim speed, terminator 01. The
// speed byte stays FF up to build 6420 and becomes 05 at 6421, on XDV1E too. In block 1 the speed
// and terminator bytes are FF: those settings belong to the module and are written once.
TEST(DimmerModels, VariableDimmerLayouts)
{
    const LayoutCase cases[] = {
        // Basic map: presets at 222, log curve at 236 (XDV4 only).
        {XDV4,
         5171,
         {{210, "FF FF FF FF 00 00 00 00 00 00 00 00 00 05 0A"},
          {234, "3C FF 00 01 55 AA 53"},
          {256 + 236, "00 01"}}},
        {XDV1D, 5135, {{222, "00 05"}, {234, "3C FF FF 00 55 AA"}}},
        // Extended maps.
        {XDV4,
         5172,
         {{192, "00 05 0A 0F 14 19 1E 23 28 2D 32 37 3C FF 00 01 55 AA 01 B2 FF 01"},
          {222, "05 04"},
          {224, "56 61 72 69 61 74 65 75 72 73 20 64 65 20 6C 61"},
          {256 + 210, "00 B0 FF FF"},
          {768 + 224, "E9 20 66 65 6E EA 74 72 65 73 FF FF FF FF FF FF"}}},
        {XDV4, 6420, {{212, "FF 01"}}},
        {XDV4, 6421, {{212, "05 01"}}},
        {XDV1D, 5136, {{144, "00 05"}, {156, "3C FF FF 00 55 AA 01 1E FF FF FF 01 05 04"}, {176, "56 61 72"}}},
        {XDV1E, 6420, {{166, "FF 01"}}},
        {XDV1E, 6421, {{166, "05 01"}}},
    };
    for (const LayoutCase &c : cases) {
        TKitEngine engine;
        auto &module = Model<TXDVV>(engine, c.type, c.build);
        FillVariableDimmers(module, engine);
        module.SaveToMemory();
        EXPECT_TRUE(ImageHas(module.Memory(), c.rows)) << c.type << " at " << c.build;
    }
}

TEST(DimmerModels, DefaultPresetsAndSettings)
{
    TKitEngine engine;
    auto &xdv1d = Model<TXDV1D>(engine, XDV1D, 5136);
    xdv1d.SaveToMemory();
    EXPECT_TRUE(ImageHas(xdv1d.Memory(), {{144, "19 32 4B 64 4B 32 19 FF FF FF FF FF FF FF FF 01 00 00 00 00"}}));
    EXPECT_TRUE(TXDV1D::IsExtendedMap(5136));
    EXPECT_FALSE(TXDV1D::IsExtendedMap(5135));

    auto &xdv4 = Model<TXDV4>(engine, XDV4, 5172, 0x41);
    TVariableDimmer *dimmer = xdv4.Dimmers().GetItem(3);
    EXPECT_EQ(dimmer->GetMode(), 0);
    EXPECT_EQ(dimmer->GetCaption(), QStringLiteral("Variateur 4"));
    EXPECT_EQ(dimmer->GetPreset(3), 100);
    EXPECT_EQ(dimmer->GetPreset(13), 255);
    EXPECT_EQ(xdv4.GetDimSpeed(), dsFast);
    // Index 13 is the last one accepted and reads 255 when unset; 14 is out of range and throws.
    EXPECT_THROW(dimmer->GetPreset(14), Exception);
    dimmer->SetMaster(1);
    dimmer->SetMinLevel(20);
    // A reset leaves the master and the minimum level as the user set them.
    xdv4.ResetToDefaults();
    EXPECT_EQ(dimmer->GetMaster(), 1);
    EXPECT_EQ(dimmer->GetMinLevel(), 20);
    dimmer->ClearPresets();
    EXPECT_EQ(dimmer->GetPreset(0), 255);
}

// The level is first limited to 0 to 100, so -5 stores 255 and 120 stores 0. Rounding to even
// shows at both 50 (127.5 gives 128) and 30 (178.5 gives 178); rounding halves up would break the
// second.
TEST(DimmerModels, MinimumLevelByte)
{
    struct Case
    {
        int level;
        std::uint8_t stored;
    };
    // 255 - M x 2.55, halves to even.
    for (const Case c : {Case{50, 128}, {30, 178}, {0, 255}, {100, 0}, {10, 230}, {-5, 255}, {120, 0}})
        EXPECT_EQ(MinLevelToByte(c.level), c.stored) << c.level;
    struct Read
    {
        std::uint8_t stored;
        int level;
    };
    // Several bytes read as one level: 127 and 128 both give 50, and 1 gives 100 like 0. A level
    // read and written again may therefore change its byte.
    for (const Read r : {Read{0, 100}, {255, 0}, {128, 50}, {178, 30}, {127, 50}, {1, 100}})
        EXPECT_EQ(ByteToMinLevel(r.stored), r.level) << int(r.stored);

    TKitEngine engine;
    auto &xdv4 = Model<TXDV4>(engine, XDV4, 5172);
    // Byte 207 of a block is the mode, and any of the non-zero values here, 05 or FF, reads as 1.
    // Byte 211 is the minimum level, where 00 means 100.
    PutRows(xdv4.Memory(), {{207, "05"}, {211, "00"}, {256 + 207, "FF"}, {512 + 207, "00"}});
    xdv4.LoadFromMemory();
    EXPECT_EQ(xdv4.Dimmers().GetItem(0)->GetMinLevel(), 100);
    EXPECT_EQ(xdv4.Dimmers().GetItem(0)->GetMode(), 1);
    EXPECT_EQ(xdv4.Dimmers().GetItem(1)->GetMode(), 1);
    EXPECT_EQ(xdv4.Dimmers().GetItem(2)->GetMode(), 0);
}

// Up to 5171 the bytes 214-221 of each XDV4 block are the module's own: a
// channel holds 35 records there, and what does not fit is reported.
TEST(DimmerModels, XDV4BasicMapHoldsThirtyFiveRecords)
{
    TKitEngine engine;
    auto &xdv4 = Model<TXDV4>(engine, XDV4, 5171);
    for (int a = 214; a <= 221; ++a)
        xdv4.Memory().SetSnapshotByte(a, 0x5A);
    TVariableDimmer *dimmer = xdv4.Dimmers().GetItem(0);
    // Each action has a code of its own, so none can share a record: 37 actions need 37 records,
    // two more than fit.
    for (int i = 0; i < 37; ++i)
        dimmer->Actions().Add(engine.Button(i % 3, i % 8), i);
    xdv4.SaveToMemory();
    // Records take 6 bytes, so the last that fits, number 34, starts at 204: address 02, mask 04
    // (34 % 8 is bit 2), code 22 hex, three parameters. The 5A bytes survive the save, and 19 at
    // 222 is the first default preset, 25.
    EXPECT_TRUE(ImageHas(xdv4.Memory(), {{204, "02 04 22 00 00 00 FF FF FF FF 5A 5A 5A 5A 5A 5A 5A 5A 19"}}));
    EXPECT_FALSE(engine.Log().isEmpty());

    xdv4.LoadFromMemory();
    EXPECT_EQ(dimmer->Actions().GetCount(), 35);
    // Looks at the fourth block, while the bytes above were set in the first: the protection
    // covers every channel's block.
    for (int a = 214; a <= 221; ++a)
        EXPECT_TRUE(xdv4.Memory().IsWriteProtected(256 * 3 + a)) << a;
}

TEST(DimmerModels, XDV4CaptionPiecesOfANeverWrittenModule)
{
    TKitEngine engine;
    auto &xdv4 = Model<TXDV4>(engine, XDV4, 5172);
    xdv4.SetCaption(QStringLiteral("Cuisine"));
    // A module whose caption area was never written holds zeros there.
    for (int i = 0; i < 4; ++i)
        PutRows(xdv4.Memory(), {{256 * i + 224, "00 00 00 00"}});
    // Zeros at the start of the first piece leave the caption in memory alone; read as text they
    // would empty it. The second load checks that this holds when repeated.
    xdv4.LoadFromMemory();
    EXPECT_EQ(xdv4.GetCaption(), QStringLiteral("Cuisine"));
    xdv4.LoadFromMemory();
    EXPECT_EQ(xdv4.GetCaption(), QStringLiteral("Cuisine"));
    // A caption of one piece: the following pieces hold zeros.
    PutRows(xdv4.Memory(), {{224, "47 61 72 61 67 65 FF"}});
    xdv4.LoadFromMemory();
    EXPECT_EQ(xdv4.GetCaption(), QStringLiteral("Garage"));
    // A zero byte inside a piece ends the caption too, so that the caption
    // written back reads back the same.
    PutRows(xdv4.Memory(), {{224, "41 42 FF"}, {256 + 224, "43 44 00 45 FF"}});
    // FF ends only its piece, so "AB" is joined by "CD" from the next block; the 00 then ends the
    // whole caption and the 45 after it is dropped.
    xdv4.LoadFromMemory();
    EXPECT_EQ(xdv4.GetCaption(), QStringLiteral("ABCD"));
}

// Single dimmers take only 0xEE frames, with the level in byte 2. The variable ones take 0xEE and
// 0xB8, with a channel mask in byte 1, the state in byte 2 (1 inhibited, 2 forced on, 3 disabled)
// and the level in byte 3. Frames shorter than four bytes change nothing.
TEST(DimmerModels, DimmerStatusFrames)
{
    struct Case
    {
        TModuleType type;
        std::initializer_list<std::uint8_t> data;
        int level;
        TChannelState state;
        // Notifications for the frame: one even when level and state both change, none when the
        // frame is ignored.
        int changes;
    };
    // The channel is the second of an XDV4 (Id 0x02) or the only one of a
    // single dimmer; it starts at level 0, normal.
    const Case cases[] = {
        {XDV1, {0xEE, 0x09, 0x37, 0x00}, 0x37, csNormal, 1}, // any Id, level in byte 2
        {XDV1B, {0xEE, 0x01, 0x64, 0x00}, 100, csNormal, 1},
        {XDV1C, {0xEE, 0x01, 0x37}, 0, csNormal, 0},
        {XDV1, {0xB8, 0x01, 0x01, 0x37}, 0, csNormal, 0},
        {XDV4, {0xB8, 0x02, 0x01, 0x50}, 80, csInhibited, 1},
        {XDV4, {0xEE, 0x02, 0x02, 0x20}, 32, csForcedOn, 1},
        {XDV4, {0xEE, 0x02, 0x07, 0x20}, 32, csNormal, 1}, // an unknown state keeps it
        {XDV4, {0xB8, 0x04, 0x01, 0x50}, 0, csNormal, 0},
        {XDV4, {0xB8, 0x02, 0x03}, 0, csNormal, 0},
        {XDV1D, {0xB8, 0x01, 0x03, 0x0A}, 10, csDisabled, 1},
    };
    for (const Case &c : cases) {
        TKitEngine engine;
        TModule *module = engine.AddModel(c.type, 0x40, 0x1500);
        auto *dimmer = dynamic_cast<TDimmer *>(module->Channels().GetItem(c.type == XDV4 ? 1 : 0));
        ASSERT_NE(dimmer, nullptr);
        int changes = 0;
        TChannelLink link;
        link.OnChange = [&](TChannel *) { ++changes; };
        dimmer->AddLink(&link);
        module->DispatchPacket(MakeFrame(ppLow, 0x40, c.data));
        // The link is local to this pass of the loop, so it is detached before it goes out of
        // scope.
        dimmer->RemoveLink(&link);
        const std::string what = std::to_string(c.type) + " " + HexText(Bytes(c.data));
        EXPECT_EQ(dimmer->GetLevel(), c.level) << what;
        EXPECT_EQ(changes, c.changes) << what;
        EXPECT_EQ(dimmer->IsActive(), c.level != 0) << what;
        // Single dimmers have no state to check; the csNormal in their cases is not compared.
        if (auto *variable = dynamic_cast<TVariableDimmer *>(dimmer)) {
            EXPECT_EQ(variable->GetState(), c.state) << what;
        }
    }
}

// The build is read high byte first, from bytes 5 and 6 on XDV1 and XDV4 but from bytes 2 and 3 on
// XDV1B, whose answer is shorter.
TEST(DimmerModels, TypeAnswers)
{
    TKitEngine engine;
    auto &xdv1 = Model<TXDV1>(engine, XDV1, 0, 0x21);
    xdv1.DispatchPacket(MakeFrame(ppLow, 0x21, {0xFF, 0x07, 0x12, 0x34, 0x00, 0x08, 0x19}));
    EXPECT_EQ(xdv1.GetBuild(), 0x0819);
    EXPECT_FALSE(xdv1.GetDynamicAddress());

    auto &xdv1b = Model<TXDV1B>(engine, XDV1B, 0, 0x22);
    xdv1b.DispatchPacket(MakeFrame(ppLow, 0x22, {0xFF, 0x0F, 0x14, 0x09}));
    EXPECT_EQ(xdv1b.GetBuild(), 0x1409);
    // An answer cut off before the build bytes leaves the build already known.
    xdv1b.DispatchPacket(MakeFrame(ppLow, 0x22, {0xFF, 0x0F}));
    EXPECT_EQ(xdv1b.GetBuild(), 0x1409);

    // Here bytes 2 and 3 are the serial number, and this type reports a dynamic address where XDV1
    // does not.
    auto &xdv4 = Model<TXDV4>(engine, XDV4, 0, 0x23);
    xdv4.DispatchPacket(MakeFrame(ppLow, 0x23, {0xFF, 0x12, 0xAB, 0xCD, 0x00, 0x14, 0x34}));
    EXPECT_EQ(xdv4.GetSerial(), 0xABCD);
    EXPECT_EQ(xdv4.GetBuild(), 0x1434);
    EXPECT_TRUE(xdv4.GetDynamicAddress());
}

} // namespace

} // namespace
} // namespace dimmer_models_test
