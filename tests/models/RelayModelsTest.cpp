// The relay modules: their maps at each build, the XRL4 code conversion, the
// relay and input status frames, the switch command and the type answers.

#include "ModelKit.h"

#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Frame.h"
#include "core/ModuleInfo.h"
#include "core/PushButton.h"
#include "models/XRL.h"
#include "models/XRL_V2.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace relay_models_test {
namespace {

using namespace kit;

namespace {

// Gives each relay three actions that differ from relay to relay, so a record stored under the
// wrong relay shows. Relay 1 gets button 1 with code 2 and parameter 0x11, button 6 of the next
// module with code 7, and button 1 of the third with code 0. The index 7 - i allows up to eight
// relays.
void FillRelays(TRelays &relays, const Initiators &initiators)
{
    for (int i = 0; i < relays.GetCount(); ++i) {
        TRelay *relay = relays.GetItem(i);
        relay->SetCaption(QStringLiteral("Salon lampe %1").arg(i + 1));
        TChannelAction *action = relay->Actions().Add(initiators.Button(0, i), i % 3 + 1);
        action->SetParam(0, std::uint8_t(0x10 + i));
        relay->Actions().Add(initiators.Button(1, 7 - i), 7)->SetParam(1, 0x22);
        relay->Actions().Add(initiators.Button(2, i), 0);
    }
}

// Adds to the relays' actions the settings that the first-generation fillers leave alone:
// inversion, module caption, terminator and layer.
void FillSecondGeneration(TXRL_V2 &module, const Initiators &initiators)
{
    FillRelays(module.Relays(), initiators);
    // Inverts relays 0, 2 and 4 where they exist, so neighbours differ and a flag stored one relay
    // off is noticed.
    for (int i = 0; i < module.Relays().GetCount(); i += 2)
        module.Relays().GetItem(i)->SetInverted(true);
    // The 61 characters spread over several stored pieces: at 13 a piece, as an XRL4B keeps them
    // from build 5129 on, the text reaches into the fifth. It also has accented letters.
    module.SetCaption(QStringLiteral("Tableau électrique du rez-de-chaussée, rangée B, tout au fond"));
    module.SetTerminator(true);
    // The two bytes differ, so storing them in the wrong order would change the value.
    module.SetLayer(0x0203);
}

} // namespace

// The macro supplies module and initiators to the body. The cast is to a reference, so a module of
// another class throws instead of going on with a null pointer.
MODEL_FILLER(XRL1)
{
    FillRelays(dynamic_cast<TXRL &>(module).Relays(), initiators);
}

MODEL_FILLER(XRL4)
{
    FillRelays(dynamic_cast<TXRL &>(module).Relays(), initiators);
}

MODEL_FILLER(XRL4B)
{
    FillSecondGeneration(dynamic_cast<TXRL_V2 &>(module), initiators);
}

MODEL_FILLER(XRL4C)
{
    FillSecondGeneration(dynamic_cast<TXRL_V2 &>(module), initiators);
}

MODEL_FILLER(XRL1B)
{
    FillSecondGeneration(dynamic_cast<TXRL_V2 &>(module), initiators);
}

MODEL_FILLER(XRL1C)
{
    FillSecondGeneration(dynamic_cast<TXRL_V2 &>(module), initiators);
}

// Besides the common settings this type has an input of its own. Its caption here is 17 characters
// long, one more than the 16 that its three pieces in memory can hold.
MODEL_FILLER(XRL1D)
{
    auto &xrl1d = dynamic_cast<TXRL1D &>(module);
    FillSecondGeneration(xrl1d, initiators);
    xrl1d.Input().SetCaption(QStringLiteral("Portail du jardin"));
    xrl1d.Input().SetResponseTime(3);
    xrl1d.SetModuleLongPressedDelay(1);
}

namespace {

// Adds a module to the engine and returns it as its own class; a type that doesn't match T makes
// the cast throw. A test with two modules in one engine passes a second address in place of the
// default 0x40.
template <typename T>
T &Model(TKitEngine &engine, TModuleType type, int build, std::uint8_t address = 0x40)
{
    return dynamic_cast<T &>(*engine.AddModel(type, address, build));
}

TPacket StatusFrame(std::uint8_t address, std::initializer_list<std::uint8_t> data)
{
    return MakeFrame(ppLow, address, data);
}

// Checks how the channels are numbered and named on three types. An Id is a single bit: on the
// XRL4 the relays take 0x01 to 0x08 and the local buttons follow up to 0x80, while the XRL1D input
// takes the sixth bit, 0x20, after five relays.
TEST(RelayModels, ChannelsCaptionsAndViews)
{
    TKitEngine engine;
    auto &xrl4 = Model<TXRL4>(engine, XRL4, 0x1000);
    ASSERT_EQ(xrl4.Channels().GetCount(), 8);
    EXPECT_EQ(xrl4.Relays().GetItem(3)->GetId(), 0x08);
    EXPECT_EQ(xrl4.Relays().GetItem(3)->GetCaption(), QStringLiteral("Relais 4"));
    EXPECT_EQ(xrl4.PushButtons().GetItem(3)->GetId(), 0x80);
    EXPECT_EQ(xrl4.PushButtons().GetItem(3)->GetCaption(), QStringLiteral("Bouton local 4"));
    EXPECT_EQ(xrl4.PushButtons().GetItem(3)->GetChannelIdx(), 4);
    EXPECT_TRUE(xrl4.PushButtons().GetItem(0)->GetOptions().Contains(coLocal));
    EXPECT_FALSE(xrl4.GetDynamicAddress());

    auto &xrl4b = Model<TXRL4B>(engine, XRL4B, 0x1500, 0x41);
    EXPECT_TRUE(xrl4b.GetDynamicAddress());
    EXPECT_EQ(xrl4b.Relays().GetItem(3)->GetCaption(), QStringLiteral("Relais 4"));
    EXPECT_EQ(xrl4b.Relays().GetItem(4)->GetCaption(), QStringLiteral("Relais virtuel"));
    EXPECT_TRUE(xrl4b.Relays().GetItem(4)->GetOptions().Contains(coVirtual));
    EXPECT_FALSE(xrl4b.Relays().GetItem(3)->GetOptions().Contains(coVirtual));

    auto &xrl1d = Model<TXRL1D>(engine, XRL1D, 0x1500, 0x42);
    ASSERT_EQ(xrl1d.Channels().GetCount(), 6);
    EXPECT_EQ(xrl1d.Relays().GetItem(0)->GetCaption(), QStringLiteral("Relais 1"));
    EXPECT_EQ(xrl1d.Relays().GetItem(1)->GetCaption(), QStringLiteral("Relais virtuel 1"));
    EXPECT_EQ(xrl1d.Relays().GetItem(4)->GetCaption(), QStringLiteral("Relais virtuel 4"));
    EXPECT_TRUE(xrl1d.Relays().GetItem(1)->GetOptions().Contains(coVirtual));
    EXPECT_EQ(xrl1d.Input().GetId(), 0x20);
    EXPECT_EQ(xrl1d.Input().GetCaption(), QStringLiteral("Entrée externe"));
    EXPECT_EQ(xrl1d.GetMaxActions(), 175);
    // The reset must bring back the default text and not leave the caption empty or changed.
    xrl1d.Input().SetCaption(QStringLiteral("Porte"));
    xrl1d.ResetToDefaults();
    EXPECT_EQ(xrl1d.Input().GetCaption(), QStringLiteral("Entrée externe"));
}

TEST(RelayModels, XRL1LayoutByBuild)
{
    // A build with the bytes expected at given addresses once the same relay has been saved.
    struct Case
    {
        int build;
        std::initializer_list<ImageRow> rows;
        bool ownByteProtected;
    };
    const Case cases[] = {
        // Code 3 lives in group 3: 14-byte groups, then 12-byte groups.
        {1846, {{42, "01 03"}, {56, "FF"}, {112, "43 75 69 73 69 6E 65 FF"}}, false},
        {1847, {{0, "FF FF FF FF"}, {42, "FF FF"}, {112, "43 75 69 73 69 6E 65"}}, false},
        {2067, {{42, "FF FF"}, {112, "43 75 69 73 69 6E 65"}}, false},
        {2068, {{36, "01 03"}, {42, "FF FF"}, {112, "43 75 69 73 69 6E 65"}}, true},
    };
    // Both actions come from one module and share code 3, so they merge into one pair: address 01
    // and mask 01 + 02 = 03. Group 3 starts at 3 * 14 = 42 for build 1846 and at 3 * 12 = 36 for
    // 2068. At 1847 and 2067 the pair isn't written and the bytes stay FF.
    for (const Case &c : cases) {
        TKitEngine engine;
        auto &xrl1 = Model<TXRL1>(engine, XRL1, c.build);
        TRelay *relay = xrl1.Relays().GetItem(0);
        relay->SetCaption(QStringLiteral("Cuisine"));
        relay->Actions().Add(engine.Button(0, 0), 3);
        relay->Actions().Add(engine.Button(0, 1), 3);
        xrl1.SaveToMemory();
        EXPECT_TRUE(ImageHas(xrl1.Memory(), c.rows)) << c.build;
        EXPECT_EQ(xrl1.Memory().IsWriteProtected(111), c.ownByteProtected) << c.build;
    }

    // The module's byte at 111 keeps its value from 2068 on.
    TKitEngine engine;
    auto &xrl1 = Model<TXRL1>(engine, XRL1, 2068);
    // The value is put into the snapshot and not into the image. Saving has to carry it over, and
    // since both sides are then equal the byte doesn't count as changed.
    xrl1.Memory().SetSnapshotByte(111, 0x3C);
    xrl1.SaveToMemory();
    EXPECT_TRUE(ImageHas(xrl1.Memory(), {{111, "3C"}}));
    EXPECT_FALSE(xrl1.Memory().IsChanged(111));
}

TEST(RelayModels, XRL4LayoutByBuild)
{
    // The same three actions and caption must give these bytes at each build, on both sides of the
    // points where the layout changes.
    struct Case
    {
        int build;
        std::initializer_list<ImageRow> rows;
    };
    const Case cases[] = {
        {2066, {{2 * 30, "01 03 02 01"}, {256 + 240, "43 61 76 65 FF"}, {239, "05"}, {1007, "05"}}},
        {2067, {{0, "FF FF FF FF"}, {2 * 30, "FF FF"}, {256 + 240, "43 61 76 65"}, {239, "05"}}},
        {2070, {{2 * 30, "FF FF"}, {256 + 239, "05 43 61 76 65"}}},
        {2071, {{2 * 28, "01 03 02 01"}, {2 * 30, "FF FF"}, {239, "05"}}},
        {4132, {{2 * 28, "01 03 02 01"}, {239, "05"}}},
        {4133, {{0, "01 01 02 07 00 00 01 02 02 07 00 00 02 01 02 00 00 00 FF"}, {239, "05"}, {256 + 240, "43 61 76 65"}}},
    };
    // Code 2 has its group at 2 * 30 = 60 up to 2066 and at 2 * 28 = 56 from 2071 to 4132. There
    // the two buttons of module 1 share the pair 01 03, and module 2 has 02 01. From 4133 on each
    // action has its own six-byte record: address, button bit, code and parameters, with FF after
    // the last.
    for (const Case &c : cases) {
        TKitEngine engine;
        auto &xrl4 = Model<TXRL4>(engine, XRL4, c.build);
        TRelay *relay = xrl4.Relays().GetItem(0);
        TChannelAction *first = relay->Actions().Add(engine.Button(0, 0), 2);
        TChannelAction *second = relay->Actions().Add(engine.Button(0, 1), 2);
        relay->Actions().Add(engine.Button(1, 0), 2);
        // The parameter 7 shows up in the records of build 4133. A mask pair is just an address
        // and a mask and has no room for it.
        first->SetParam(0, 7);
        second->SetParam(0, 7);
        // This is the second relay, so its caption is found one block of 256 bytes further on, at
        // 256 + 240.
        xrl4.Relays().GetItem(1)->SetCaption(QStringLiteral("Cave"));
        xrl4.SaveToMemory();
        EXPECT_TRUE(ImageHas(xrl4.Memory(), c.rows)) << c.build;
    }
}

// Up to 2066 byte 239 of each block is the module's 0x05, so the last mask
// group holds 14 pairs: a 15th is neither written over it nor read from it.
TEST(RelayModels, XRL4LastMaskGroupHoldsFourteenPairs)
{
    TKitEngine engine;
    auto &xrl4 = Model<TXRL4>(engine, XRL4, 2066);
    TRelay *relay = xrl4.Relays().GetItem(0);
    // Fifteen different modules take one pair each, as buttons of different modules can't share a
    // mask. Their addresses go from 0x50 in steps of 4 up to 0x88.
    for (int i = 0; i < 15; ++i) {
        TModule *buttons = engine.AddModel(XBT8, std::uint8_t(0x50 + 4 * i));
        relay->Actions().Add(buttons->Channels().GetItem(0), 7);
    }
    // Group 7 starts at 7 * 30 = 210, and 14 pairs fill it up to byte 237. The last one is 84 01,
    // then FF closes the group at 238 and 05 stays at 239.
    xrl4.SaveToMemory();
    EXPECT_TRUE(ImageHas(xrl4.Memory(), {{210, "50 01 54 01"}, {236, "84 01 FF 05"}}));

    // A module image with a 15th pair whose mask byte is the 0x05.
    PutRows(xrl4.Memory(), {{238, "88 05"}});
    xrl4.LoadFromMemory();
    // Loading must stop after the 14th pair. Otherwise 88 05 would be taken for a module 0x88 with
    // the mask 05.
    EXPECT_EQ(relay->Actions().GetCount(), 14);
    for (int i = 0; i < relay->Actions().GetCount(); ++i)
        EXPECT_NE(relay->Actions().GetItem(i)->GetInitiator()->GetAddress(), 0x88);
}

// Across the record build the relays' actions take the code that does the
// same at the new build (the catalogue's tables); one that no code does
// there is taken out and named.
TEST(RelayModels, XRL4ConvertsActionCodesAcrossTheRecordBuild)
{
    // Both modules start at 4132 and only the first one changes its build, which shows whose
    // actions are converted.
    TKitEngine engine;
    auto &xrl4 = Model<TXRL4>(engine, XRL4, 4132);
    auto &other = Model<TXRL4>(engine, XRL4, 4132, 0x41);
    TRelay *relay = xrl4.Relays().GetItem(0);
    // A code with its counterpart in each direction, where -1 means that the other build has none.
    struct Case
    {
        int code;
        int up;   // 4132 -> 4133
        int down; // 4133 -> 4132
    };
    // 4132: 0=104 1=102 2=101 6=103 7=1207 8=1208, down 6=1201 7=1202 8=1203;
    // 4133: 2=1204 5=101 9=103 10=1207 11=1208 38=705.
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 5, -1}, {6, 9, 3}, {7, 10, 4}, {8, 11, 5}, {38, 41, -1}};
    // Code 2 does 101 at build 4132, which is code 5 at 4133. Read as a 4133 code, 2 does 1204,
    // which no code does at 4132, so that way gives -1. Code 38 is asked for the way down only.
    // The last two checks have an unknown build or two builds on the same side, and the code comes
    // back as it was.
    for (const Case &c : cases) {
        if (c.code <= 33) {
            EXPECT_EQ(xrl4.EquivalentActionCode(relay, c.code, 4132, 4133), c.up) << c.code;
        }
        EXPECT_EQ(xrl4.EquivalentActionCode(relay, c.code, 4133, 4132), c.down) << c.code;
        EXPECT_EQ(xrl4.EquivalentActionCode(relay, c.code, 0, 4132), c.code);
        EXPECT_EQ(xrl4.EquivalentActionCode(relay, c.code, 4133, 6000), c.code);
    }

    TChannelAction *fromButton = relay->Actions().Add(engine.Button(0, 0), 1);
    // From the module's own local button to its relay: converted once.
    TChannelAction *local = relay->Actions().Add(xrl4.PushButtons().GetItem(0), 2);
    // The relay only starts this one: it is stored in the other module.
    TChannelAction *started = other.Relays().GetItem(0)->Actions().Add(relay, 1);
    // Code 1 does the same at both builds and stays, while the local button's code 2 becomes 5.
    // The action that this relay starts belongs to a relay of the other module, still at 4132, so
    // it must not change.
    xrl4.SetBuild(4133);
    EXPECT_EQ(fromButton->GetActionCode(), 1);
    EXPECT_EQ(local->GetActionCode(), 5);
    EXPECT_EQ(started->GetActionCode(), 1);
    EXPECT_EQ(xrl4.GetBuild(), 4133);
    // From 4133 to 5000 the record build isn't crossed, so the codes stay. The next step crosses
    // it from 5000 down to 4132 and brings 5 back to 2.
    xrl4.SetBuild(5000);
    EXPECT_EQ(fromButton->GetActionCode(), 1);
    xrl4.SetBuild(4132);
    EXPECT_EQ(fromButton->GetActionCode(), 1);
    EXPECT_EQ(local->GetActionCode(), 2);
    EXPECT_EQ(started->GetActionCode(), 1);
}

// A first-generation type answer too short for the build leaves the build,
// the image and the stored action codes as they are; codes change only when
// the build moves between two known builds.
TEST(RelayModels, AShortTypeAnswerKeepsTheBuildAndTheActionCodes)
{
    // Starts from 4133, which is 0x1025. The full answer further down names the same build, so
    // neither kind of answer may convert a code.
    TKitEngine engine;
    auto &xrl4 = Model<TXRL4>(engine, XRL4, 4133);
    const int codes[] = {1, 3, 5, 6, 13};
    std::vector<TChannelAction *> actions;
    // There are five actions for four relays, so the last one goes to the first relay again.
    for (int i = 0; i < 5; ++i)
        actions.push_back(xrl4.Relays().GetItem(i % 4)->Actions().Add(engine.Button(0, i), codes[i]));
    // Reads the codes afresh at each call, so one comparison with the stored list covers all five
    // actions.
    const auto codesNow = [&] {
        std::vector<int> now;
        for (const TChannelAction *action : actions)
            now.push_back(action->GetActionCode());
        return now;
    };
    const std::vector<int> stored(std::begin(codes), std::end(codes));
    // Marks the start of the image and its last byte, at 1023. A reset or a change of size would
    // lose at least one of them.
    PutRows(xrl4.Memory(), {{0, "01 02 03 04"}, {1023, "5A"}});
    const TRawMemory image = xrl4.Memory().GetMemory();

    // Every answer shorter than n + 4 = 8 data bytes.
    for (int size = 1; size < 8; ++size) {
        // The packet carries seven data bytes and is then cut down to the size under test. Even at
        // seven the low byte of the build is missing, so the high byte 0x10 must not be used
        // alone.
        TPacket answer = MakeFrame(ppLow, 0x40, {0xFF, 0x08, 0x00, 0x00, 0x00, 0x00, 0x10});
        answer.SetDataSize(static_cast<std::uint8_t>(size));
        xrl4.DispatchPacket(answer);
        EXPECT_EQ(xrl4.GetBuild(), 4133) << size << " data bytes";
        EXPECT_EQ(codesNow(), stored) << size << " data bytes";
        EXPECT_EQ(xrl4.Memory().GetMemory(), image) << size << " data bytes";
    }
    xrl4.DispatchPacket(MakeFrame(ppLow, 0x40, {0xFF, 0x08, 0x00, 0x00, 0x00, 0x00, 0x10, 0x25}));
    EXPECT_EQ(xrl4.GetBuild(), 4133);
    EXPECT_EQ(codesNow(), stored);

    // No build (0) is none to convert from or to.
    auto &fresh = Model<TXRL4>(engine, XRL4, 0, 0x41);
    TChannelAction *action = fresh.Relays().GetItem(0)->Actions().Add(engine.Button(1, 0), 2);
    fresh.SetBuild(4133);
    EXPECT_EQ(action->GetActionCode(), 2);
    fresh.SetBuild(0);
    EXPECT_EQ(action->GetActionCode(), 2);
    fresh.SetBuild(4132);
    EXPECT_EQ(action->GetActionCode(), 2) << "from no build";
    fresh.SetBuild(4133);
    EXPECT_EQ(action->GetActionCode(), 5) << "between two known builds";
}

// The same for every first-generation family that reads its build from the
// type answer only when the answer holds it: a short answer changes neither
// the build nor the image (whose size may follow the build).
TEST(RelayModels, FirstGenerationShortTypeAnswersKeepTheBuild)
{
    // A type with its starting build, an answer that ends before the build is complete, and a full
    // answer with the build it names.
    struct Row
    {
        TModuleType type;
        int build;
        std::initializer_list<std::uint8_t> shortAnswer;
        std::initializer_list<std::uint8_t> fullAnswer;
        int fullBuild;
    };
    const Row rows[] = {
        {XRL1, 2068, {0xFF, 0x02, 0x00, 0x08}, {0xFF, 0x02, 0x00, 0x08, 0x15}, 0x0815},
        {XRL4, 4133, {0xFF, 0x08, 0, 0, 0, 0, 0x10}, {0xFF, 0x08, 0, 0, 0, 0, 0x10, 0x26}, 0x1026},
        {XSH1, 2069, {0xFF, 0x03, 0x00, 0x08}, {0xFF, 0x03, 0x00, 0x08, 0x16}, 0x0816},
        {XSH2, 2069, {0xFF, 0x09, 0x00, 0x08}, {0xFF, 0x09, 0x00, 0x08, 0x16}, 0x0816},
        {XBT8, 0x1405, {0xFF, 0x01, 0x12, 0x34, 0x00, 0x14}, {0xFF, 0x01, 0x12, 0x34, 0x00, 0x14, 0x06}, 0x1406},
        {XDI6, 0x1405, {0xFF, 0x07, 0x12}, {0xFF, 0x07, 0x12, 0x34, 0x00, 0x14, 0x06}, 0x1406},
    };
    // Each full answer names the build one above the starting one: 2068 is 0x0814, and the bytes
    // 08 15 give 0x0815. A build that was taken over can so be told from one that was kept.
    for (const Row &r : rows) {
        SCOPED_TRACE(ModuleInfos[r.type].GetName().toStdString());
        TKitEngine engine;
        TModule *module = engine.AddModel(r.type, 0x40, r.build);
        const int size = module->Memory().GetSize();
        // Uses the size the module reports to mark its last byte, because the types don't share
        // one image size.
        PutRows(module->Memory(), {{0, "12 34"}, {size - 1, "56"}});
        const TRawMemory image = module->Memory().GetMemory();
        // The short answer must come first. After the full one the build has moved, and the checks
        // against the starting build and image would no longer hold.
        module->DispatchPacket(MakeFrame(ppLow, 0x40, r.shortAnswer));
        EXPECT_EQ(module->GetBuild(), r.build);
        EXPECT_EQ(module->Memory().GetMemory(), image);
        module->DispatchPacket(MakeFrame(ppLow, 0x40, r.fullAnswer));
        EXPECT_EQ(module->GetBuild(), r.fullBuild);
    }
}

TEST(RelayModels, SecondGenerationLayoutByBuild)
{
    // One build before the module caption and layer are stored and the first one with them, each
    // with the bytes expected after the same settings.
    struct Case
    {
        int build;
        std::initializer_list<ImageRow> rows;
    };
    // The text has 67 characters and four dots are added below. Five pieces of 13 hold 65, so the
    // stored caption ends with the asterisk.
    const QString caption = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-*/=");
    const Case cases[] = {
        {5128,
         {{0, "01 01 03 11 00 00"},
          {228, "FF FF FF FF FF FF 00"},
          {256 + 234, "FF"},
          {240, "43 75 69 73 69 6E 65 FF"},
          {737, "FF FF"}}},
        {5129,
         {{0, "01 01 03 11 00 00"},
          {210, "FF FF FF FF FF FF 00 00 00 00 00 00 00 00 00 01 00"},
          {227, "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D"},
          {256 + 216, "FF 00 00 00 00 00 00 00 00 00 00 4E"},
          {4 * 256 + 227, "30 31 32 33 34 35 36 37 38 39 2B 2D 2A"},
          {737, "07 01"},
          {240, "43 75 69 73 69 6E 65 FF"}}},
    };
    // The inverted flag is 00 for an inverted relay and FF for a normal one. It sits at byte 234
    // of the relay's block at 5128 and at 216 from 5129 on. The caption pieces start at byte 227
    // of each block: A to M in the first, N onwards in the second. Layer 0x0107 is stored low byte
    // first at 737.
    for (const Case &c : cases) {
        TKitEngine engine;
        auto &xrl4b = Model<TXRL4B>(engine, XRL4B, c.build);
        TRelay *relay = xrl4b.Relays().GetItem(0);
        relay->Actions().Add(engine.Button(0, 0), 3)->SetParam(0, 0x11);
        relay->SetInverted(true);
        relay->SetCaption(QStringLiteral("Cuisine"));
        xrl4b.SetCaption(caption + QStringLiteral("...."));
        xrl4b.SetTerminator(true);
        xrl4b.SetLayer(0x0107);
        xrl4b.SaveToMemory();
        EXPECT_TRUE(ImageHas(xrl4b.Memory(), c.rows)) << c.build;

        // The second module gets the image as text and loads it, so what it shows comes from the
        // stored bytes and not from the objects that were saved.
        auto &copy = Model<TXRL4B>(engine, XRL4B, c.build, 0x41);
        copy.Memory().SetMemoryText(xrl4b.Memory().GetMemoryText());
        copy.LoadFromMemory();
        EXPECT_TRUE(copy.Relays().GetItem(0)->GetInverted()) << c.build;
        EXPECT_FALSE(copy.Relays().GetItem(1)->GetInverted()) << c.build;
        EXPECT_EQ(copy.Relays().GetItem(0)->Actions().GetCount(), 1) << c.build;
        if (c.build >= 5129) {
            EXPECT_EQ(copy.GetCaption(), caption.left(65));
            EXPECT_TRUE(copy.GetTerminator());
            EXPECT_EQ(copy.GetLayer(), 0x0107);
        } else {
            // Build 5128 stores neither field, so the copy keeps its defaults: the type's name as
            // caption and layer 0.
            EXPECT_EQ(copy.GetCaption(), QStringLiteral("XRL4B"));
            EXPECT_EQ(copy.GetLayer(), 0);
        }
    }
}

TEST(RelayModels, XRL1DInputCaptionResponseTimeAndLayout)
{
    // The input keeps its default caption here, which makes the first image show how a text
    // shorter than its room is filled up.
    TKitEngine engine;
    auto &xrl1d = Model<TXRL1D>(engine, XRL1D, 0x1500);
    xrl1d.SetCaption(QStringLiteral("Garage"));
    xrl1d.SetLayer(0x0302);
    xrl1d.Relays().GetItem(0)->Actions().Add(engine.Button(0, 2), 4);
    xrl1d.SaveToMemory();
    // The input's caption is split into 6, 6 and 4 bytes at 234, 490 and 746, which is byte 234 of
    // three blocks. Its 14 characters leave two bytes, filled with FF. The letter é is stored as
    // the single byte E9, and the 52 after the first piece already belongs to the relay's caption
    // at 240. Bytes 750 and 751 hold the response time and the long press delay.
    EXPECT_TRUE(ImageHas(xrl1d.Memory(),
                         {{0, "01 04 04 00 00 00 FF"},
                          {210, "FF 00 00 00 00 00 00 00 00 FF FF 47 61 72 61 67 65 FF"},
                          {234, "45 6E 74 72 E9 65 52"},
                          {256 + 211, "00 00 00 00 00 00 00 00 00 00 FF"},
                          {490, "20 65 78 74 65 72"},
                          {512 + 219, "02 03"},
                          {746, "6E 65 FF FF 05 40"}}));

    struct Level
    {
        std::uint8_t level;
        const char *stored;
    };
    // Each of the five levels has one stored byte, and these go up with the level from 05 to FF.
    for (const Level l : {Level{0, "05"}, {1, "4C"}, {2, "99"}, {3, "E0"}, {4, "FF"}}) {
        xrl1d.Input().SetResponseTime(l.level);
        xrl1d.SaveToMemory();
        EXPECT_TRUE(ImageHas(xrl1d.Memory(), {{750, l.stored}})) << int(l.level);
    }
    // Sets the delay to 1, stored as 80, before the reading loop. The loads there must bring it
    // back to 0, which a field left unread would not do.
    xrl1d.SetModuleLongPressedDelay(1);
    xrl1d.SaveToMemory();
    EXPECT_TRUE(ImageHas(xrl1d.Memory(), {{751, "80"}}));

    struct Read
    {
        const char *stored;
        std::uint8_t level;
    };
    // Reading looks for the exact byte: 64 lies between the values of levels 1 and 2 and gives
    // level 0, not the nearest one. In the same way 81 isn't taken for the delay's 80.
    for (const Read r : {Read{"4C", 1}, {"99", 2}, {"E0", 3}, {"FF", 4}, {"64", 0}, {"05", 0}}) {
        PutRows(xrl1d.Memory(), {{750, r.stored}, {751, "81"}});
        xrl1d.LoadFromMemory();
        EXPECT_EQ(xrl1d.Input().GetResponseTime(), r.level) << r.stored;
        EXPECT_EQ(xrl1d.GetModuleLongPressedDelay(), 0);
    }
    // These pieces use the whole room of 16 characters without an FF at the end, so reading has to
    // stop at the length and not run on into the response time at 750.
    PutRows(xrl1d.Memory(), {{234, "4C 61 20 70 6F 72"}, {490, "74 65 20 64 75 20"}, {746, "6A 61 72 64"}});
    xrl1d.LoadFromMemory();
    EXPECT_EQ(xrl1d.Input().GetCaption(), QStringLiteral("La porte du jard"));
    EXPECT_EQ(xrl1d.GetCaption(), QStringLiteral("Garage"));
    EXPECT_EQ(xrl1d.GetLayer(), 0x0302);
}

// Each relay keeps only what fits its record area; the fields after it stay.
TEST(RelayModels, AFullRelayNeverOverwritesTheNextField)
{
    // Forty actions are more than the relay's area takes. The inverted flag lies straight after
    // the last record and would be the first thing overwritten.
    TKitEngine engine;
    auto &xrl4b = Model<TXRL4B>(engine, XRL4B, 5129);
    TRelay *relay = xrl4b.Relays().GetItem(0);
    relay->SetInverted(true);
    for (int i = 0; i < 40; ++i)
        relay->Actions().Add(engine.Button(i % 3, i % 8), i);
    // Action 35 uses button 3 of the third module, so its record at 35 * 6 = 210 is 03 08 23:
    // address, bit 3 and the code 35. The next byte, 216, must be the flag 00. The second relay
    // has no actions and its block starts with FF.
    xrl4b.SaveToMemory();
    // 36 records of 6 bytes, then the Inverted flag and the zeros.
    EXPECT_TRUE(ImageHas(xrl4b.Memory(), {{210, "03 08 23 00 00 00 00 00 00"}, {256, "FF"}}));
    // The actions that found no room must be reported in the log and not vanish unseen.
    EXPECT_FALSE(engine.Log().isEmpty());

    // Loading replaces the forty actions in the object with the 36 that were stored, in the same
    // order.
    xrl4b.LoadFromMemory();
    EXPECT_EQ(relay->Actions().GetCount(), 36);
    EXPECT_EQ(relay->Actions().GetItem(35)->GetActionCode(), 35);
    EXPECT_TRUE(relay->GetInverted());
}

TEST(RelayModels, RelayStatusFrames)
{
    // A status frame with the status, the state and the number of change calls expected after it.
    struct Case
    {
        TModuleType type;
        std::initializer_list<std::uint8_t> data;
        TRelayStatus status;
        TChannelState state;
        int changes;
    };
    // The relay starts off and normal; its Id is 0x02.
    const Case cases[] = {
        // First format: the low nibble of data byte 3.
        {XRL4, {0xFB, 0x02, 0x03, 0x01}, rsOn, csNormal, 1},
        {XRL4, {0xFB, 0x02, 0x00, 0x10}, rsOff, csNormal, 1},
        {XRL1, {0xFB, 0x02, 0x00, 0x01}, rsOff, csNormal, 0}, // another Id
        {XRL4, {0xFB, 0x02, 0x00}, rsOff, csNormal, 0},       // too short
        // Second format: state and status in two bits each.
        {XRL4B, {0xFB, 0x02, 0x01, 0x01}, rsOn, csInhibited, 1},
        {XRL4C, {0xFB, 0x02, 0x06, 0x03}, rsTimer, csForcedOn, 1},
        {XRL1B, {0xFB, 0x02, 0x03, 0x02}, rsOff, csDisabled, 1}, // 2 keeps the status
        {XRL1C, {0xFB, 0x02, 0x00, 0x05}, rsOn, csNormal, 1},
        {XRL1D, {0xFB, 0x04, 0x01, 0x01}, rsOff, csNormal, 0},
        {XRL1D, {0xFB, 0x02, 0x01}, rsOff, csNormal, 0},
        {XRL4B, {0xFA, 0x02, 0x01, 0x01}, rsOff, csNormal, 0},
    };
    // The first format ignores data byte 2 and takes 1 of the low nibble as on, so 0x10 means off.
    // In the second format the lowest two bits count: 06 gives state 2, forced on, and 05 gives
    // status 1, on. A frame that is accepted reports one change even if the values stay the same;
    // a wrong Id, first byte or length reports none.
    for (const Case &c : cases) {
        TKitEngine engine;
        TModule *module = engine.AddModel(c.type, 0x40, 0x1500);
        // An XRL1 is tested on its first channel, whose Id is not the 0x02 in the frame. On the
        // other types the second channel is the one with that Id.
        auto *relay = dynamic_cast<TRelay *>(module->Channels().GetItem(c.type == XRL1 ? 0 : 1));
        ASSERT_NE(relay, nullptr);
        int changes = 0;
        TChannelLink link;
        link.OnChange = [&](TChannel *) { ++changes; };
        relay->AddLink(&link);
        module->DispatchPacket(StatusFrame(0x40, c.data));
        // The link lives in this loop pass, so it has to be taken off the relay before it goes out
        // of scope.
        relay->RemoveLink(&link);
        EXPECT_EQ(relay->GetStatus(), c.status) << c.type << " " << HexText(Bytes(c.data));
        EXPECT_EQ(relay->GetState(), c.state) << c.type << " " << HexText(Bytes(c.data));
        EXPECT_EQ(changes, c.changes) << c.type << " " << HexText(Bytes(c.data));
        // A relay running on its timer counts as active just like one that is switched on.
        EXPECT_EQ(relay->IsActive(), c.status != rsOff);
        EXPECT_EQ(relay->GetForced(), c.state == csForcedOn);
        EXPECT_EQ(relay->GetInhibited(), c.state == csInhibited);
    }

    // Data byte 3 = 2 leaves an earlier status alone.
    TKitEngine engine;
    // The relay is switched on first. In the table it started off, where keeping the status and
    // switching off look the same.
    auto &xrl4b = Model<TXRL4B>(engine, XRL4B, 0x1500);
    xrl4b.DispatchPacket(StatusFrame(0x40, {0xFB, 0x01, 0x00, 0x01}));
    xrl4b.DispatchPacket(StatusFrame(0x40, {0xFB, 0x01, 0x02, 0x02}));
    EXPECT_EQ(xrl4b.Relays().GetItem(0)->GetStatus(), rsOn);
    EXPECT_EQ(xrl4b.Relays().GetItem(0)->GetState(), csForcedOn);
}

TEST(RelayModels, InputStatusFrames)
{
    // A frame with the input's status expected after it and the number of change calls.
    struct Case
    {
        std::initializer_list<std::uint8_t> data;
        TPushButtonStatus status;
        int changes;
    };
    // The input starts released.
    const Case cases[] = {
        {{0x00, 0x20, 0x00, 0x00}, bsPressed, 1},
        {{0x00, 0x21, 0x00, 0x20}, bsLongPressed, 1},
        {{0x00, 0x20, 0x20, 0x00}, bsReleased, 0},
        {{0x00, 0x00, 0x20, 0x00}, bsReleased, 0},
        {{0x00, 0x1F, 0x00, 0xDF}, bsReleased, 0},
        {{0x00, 0x20, 0x00}, bsReleased, 0},
    };
    // After the leading 00 come three masks: pressed, released and long pressed. A later one wins:
    // 0x20 both pressed and long pressed ends as long pressed with a single change call, and
    // pressed together with released leaves the input as it was, without a call. 1F and DF lack
    // the input's bit 0x20, and a frame of three bytes is too short.
    for (const Case &c : cases) {
        TKitEngine engine;
        auto &xrl1d = Model<TXRL1D>(engine, XRL1D, 0x1500);
        int changes = 0;
        TChannelLink link;
        link.OnChange = [&](TChannel *) { ++changes; };
        xrl1d.Input().AddLink(&link);
        xrl1d.DispatchPacket(StatusFrame(0x40, c.data));
        xrl1d.Input().RemoveLink(&link);
        EXPECT_EQ(xrl1d.Input().GetStatus(), c.status) << HexText(Bytes(c.data));
        EXPECT_EQ(changes, c.changes) << HexText(Bytes(c.data));
        EXPECT_EQ(xrl1d.Input().IsActive(), c.status != bsReleased);
    }
}

TEST(RelayModels, SettingTheStatusSendsTheSwitchCommand)
{
    // Relay 2 has the Id 0x04, the second byte of both commands. The first byte is 02 for on and
    // 01 for off, and setting rsTimer sends nothing, so three calls give two frames.
    TKitEngine engine;
    auto &xrl4 = Model<TXRL4>(engine, XRL4, 0x1000, 0x21);
    TRelay *relay = xrl4.Relays().GetItem(2);
    relay->SetStatus(rsOn);
    relay->SetStatus(rsTimer);
    relay->SetStatus(rsOff);
    EXPECT_TRUE(FramesAre(engine.Sent(), {{0xF8, 0x21, "02 04"}, {0xF8, 0x21, "01 04"}}));
    EXPECT_EQ(relay->GetStatus(), rsOff);
}

TEST(RelayModels, TypeAnswers)
{
    // The build's place depends on the type. The XRL1 answer has it in data bytes 3 and 4 (08 34),
    // the XRL4 answer in bytes 6 and 7 (10 25), and the XRL4B and XRL1D answers in bytes 5 and 6.
    TKitEngine engine;
    auto &xrl1 = Model<TXRL1>(engine, XRL1, 0x1000, 0x21);
    xrl1.DispatchPacket(MakeFrame(ppLow, 0x21, {0xFF, 0x02, 0x00, 0x08, 0x34}));
    EXPECT_EQ(xrl1.GetBuild(), 0x0834);
    xrl1.DispatchPacket(MakeFrame(ppLow, 0x21, {0xFF, 0x02, 0x00, 0x08}));
    EXPECT_EQ(xrl1.GetBuild(), 0x0834) << "a short answer keeps the build";

    auto &xrl4 = Model<TXRL4>(engine, XRL4, 0x1000, 0x22);
    xrl4.DispatchPacket(MakeFrame(ppLow, 0x22, {0xFF, 0x08, 0x12, 0x34, 0x00, 0x00, 0x10, 0x25}));
    EXPECT_EQ(xrl4.GetBuild(), 0x1025);
    xrl4.DispatchPacket(MakeFrame(ppLow, 0x22, {0xFF, 0x08, 0x12, 0x34, 0x00, 0x00, 0x10}));
    EXPECT_EQ(xrl4.GetBuild(), 0x1025) << "a short answer keeps the build";

    auto &xrl4b = Model<TXRL4B>(engine, XRL4B, 0, 0x23);
    xrl4b.DispatchPacket(MakeFrame(ppLow, 0x23, {0xFF, 0x10, 0xAB, 0xCD, 0x00, 0x14, 0x09, 0x01}));
    EXPECT_EQ(xrl4b.GetSerial(), 0xABCD);
    EXPECT_EQ(xrl4b.GetBuild(), 0x1409);
    // This answer holds a complete serial, 11 11, but stops within the build. It has to be dropped
    // as a whole, so the serial may not change either.
    xrl4b.DispatchPacket(MakeFrame(ppLow, 0x23, {0xFF, 0x10, 0x11, 0x11, 0x00, 0x15}));
    EXPECT_EQ(xrl4b.GetSerial(), 0xABCD);
    EXPECT_EQ(xrl4b.GetBuild(), 0x1409);

    auto &xrl1d = Model<TXRL1D>(engine, XRL1D, 0, 0x24);
    xrl1d.DispatchPacket(MakeFrame(ppLow, 0x24, {0xFF, 0x41, 0xAB, 0xCD, 0x00, 0x15, 0x02, 0x01}));
    EXPECT_EQ(xrl1d.GetBuild(), 0x1502);
    EXPECT_FALSE(xrl1d.GetTerminator()); // the model keeps no terminator
}

} // namespace

} // namespace
} // namespace relay_models_test
