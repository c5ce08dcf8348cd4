// Blind modules of both generations: layouts by build, the blind channels'
// status frames and position conversion, the second generation's action
// records and the commands the modules send.

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/ChannelActions.h"
#include "core/Frame.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "models/XSH.h"
#include "models/XSHB.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace blind_models_test {
namespace {

using namespace kit;

// Fills blind models with known values and checks what they become as memory bytes, channel state
// and sent frames. A test typically takes a model from a TKitEngine at a chosen type, address and
// build, since the build decides the layout. Data then goes out through SaveToMemory and back
// through LoadFromMemory, or comes in as a raw frame through DispatchPacket or ModuleTypeReceived.
// Setters have to run before SaveToMemory, because the image is only encoded there. The
// second-generation filler also serves the memory tests directly, so its values and their expected
// bytes must change together.
MODEL_FILLER(XSH1)
{
    auto &xsh = dynamic_cast<TXSH &>(module);
    TBlind *blind = xsh.Blinds().GetItem(0);
    blind->SetCaption(QStringLiteral("Salon"));
    blind->Actions().Add(initiators.Button(0, 2), 1);
    blind->Actions().Add(initiators.Button(1, 7), 3);
}

MODEL_FILLER(XSH2)
{
    auto &xsh = dynamic_cast<TXSH &>(module);
    for (int i = 0; i < 2; ++i) {
        TBlind *blind = xsh.Blinds().GetItem(i);
        blind->SetCaption(QStringLiteral("Chambre %1").arg(i + 1));
        blind->Actions().Add(initiators.Button(i, 0), 0);
        // Both blinds get this same button, so one initiator sits in two action lists, while the
        // action above uses a different button for each blind.
        blind->Actions().Add(initiators.Button(2, 5), 2);
    }
}

namespace {

// Shared by the one-blind and two-blind types, so the loop below follows the module's own blind
// count. Casting to a reference makes a module of the wrong type throw instead of giving a null
// pointer.
void FillSecondGeneration(TModule &module, const Initiators &initiators)
{
    auto &xshb = dynamic_cast<TXSHB &>(module);
    xshb.SetCaption(QStringLiteral("Volets du séjour"));
    // The two bytes differ so that their order shows: the image holds 02 01, low byte first.
    xshb.SetLayer(0x0102);
    xshb.SetTerminator(true);
    xshb.SetLedFeedback(false);
    xshb.SetSunriseOffset(10);
    xshb.SetSunsetOffset(250);
    xshb.GetAlarm1().WakeUpTime.SetTime(6, 45);
    xshb.GetAlarm1().WakeUpTime.Offset = 3;
    xshb.GetAlarm1().Enabled = true;
    xshb.GetAlarm2().BedTime.SetTime(23, 30);
    xshb.GetAlarm2().BedTime.Offset = 7;
    xshb.GetAlarm2().Global = true;
    xshb.GetSolarCalendar().SunsetEnabled = true;
    xshb.GetSolarCalendar().GetCycle(4).Sunrise = QTime(7, 21);
    // Only actions the catalogue knows at the module's build.
    const auto add = [&module](TChannel *subject, TChannel *initiator, int code) {
        // Returns null when the catalogue has no row for the code at this build, so a caller that
        // sets parameters must test the result first.
        return GetModuleAction(module, code) ? subject->Actions().Add(initiator, code) : nullptr;
    };
    add(xshb.Hub(), initiators.Button(2, 1), 77);
    for (int i = 0; i < xshb.Blinds().GetCount(); ++i) {
        TBlind_V2 *blind = xshb.Blinds().GetItem(i);
        blind->SetCaption(QStringLiteral("Baie %1").arg(i + 1));
        // Differs per blind, so swapped blinds would show in the image: 30 and 31 are stored as 1E
        // and 1F.
        blind->SetTimeout(30 + i);
        blind->SetUnwind(2);
        blind->SetCollapse(1);
        blind->SetSlatsRotateTime(3);
        blind->SetMode(2);
        if (TChannelAction *move = add(blind, initiators.Button(i, 3), 7)) {
            move->SetParam(0, 30);
            // This parameter is a position and passes through the blind's delay conversion when
            // saved, so its byte in the image need not be 50.
            move->SetParam(1, 50);
        }
        if (TChannelAction *up = add(blind, initiators.Button(0, 4), 1))
            up->SetParam(0, 12);
    }
}

} // namespace

MODEL_FILLER(XSH2B)
{
    FillSecondGeneration(module, initiators);
}

MODEL_FILLER(XSH1C)
{
    FillSecondGeneration(module, initiators);
}

namespace {

// Builds the packet in place, so a test can hand it straight to the module without any bus. The
// first data byte selects the kind of answer, such as 0xEC for a channel status.
TPacket Frame(std::uint8_t address, std::initializer_list<std::uint8_t> data)
{
    return MakeFrame(ppLow, address, data);
}

// First generation ---------------------------------------------------------

struct TXSHLayoutCase
{
    TModuleType Type;
    int Build;
    // Expected image size in bytes. It also bounds the raw copy into the second model.
    int Size;
    std::vector<ImageRow> Rows; // after one action of code 1 by button 0x04 at 0x01 on each blind
};

// The rows follow from the group size and the block size. For XSH2 at build 2050 a group is 28
// bytes and a block 128, so code 1 lies at 28 for the first blind and at 128 + 28 = 156 for the
// second. At 2069 these become 40 and 256, giving 40 and 296. The caption takes the last 16 bytes
// of a block: 112 in the small one, 240 in the large one.
TEST(XSH, LayoutByBuild)
{
    // Blind i's mask group 1 starts one group size into its block; its caption follows.
    const std::vector<TXSHLayoutCase> cases = {
        {XSH1, 1859, 128, {{28, "01 04 FF"}, {112, "56 6F 6C 65 74 20 31 FF"}}},
        {XSH1, 1860, 128, {{22, "01 04 FF"}, {110, "FF FF"}, {112, "56 6F 6C 65 74 20 31 FF"}}},
        {XSH1, 2068, 128, {{22, "01 04 FF"}, {95, "FF"}, {111, "FF"}}},
        {XSH1, 2069, 128, {{16, "01 04 FF"}, {80, "FF"}, {95, "05"}, {111, "05 56 6F"}}},
        {XSH2, 2050, 256, {{28, "01 04"}, {112, "56 6F 6C 65 74 20 31"}, {156, "01 04"}, {240, "56 6F 6C 65 74 20 32"}}},
        {XSH2, 2053, 256, {{22, "01 04"}, {112, "56 6F"}, {150, "01 04"}, {240, "56 6F"}}},
        {XSH2, 2066, 256, {{22, "01 04"}, {150, "01 04"}}},
        {XSH2, 2069, 512, {{40, "01 04"}, {223, "05"}, {239, "05 56 6F 6C 65 74 20 31 FF"},
                           {296, "01 04"}, {479, "05"}, {495, "05 56 6F 6C 65 74 20 32 FF"}}},
    };
    for (const TXSHLayoutCase &c : cases) {
        TKitEngine engine;
        auto *xsh = dynamic_cast<TXSH *>(engine.AddModel(c.Type, 0x40, c.Build));
        // The cast gives null for an unexpected class, and the assertion ends the test before the
        // pointer is used.
        ASSERT_TRUE(xsh);
        for (int i = 0; i < xsh->Blinds().GetCount(); ++i)
            xsh->Blinds().GetItem(i)->Actions().Add(engine.Button(0, 2), 1);
        xsh->SaveToMemory();
        EXPECT_EQ(xsh->Memory().GetSize(), c.Size) << c.Build;
        for (const ImageRow &row : c.Rows)
            EXPECT_TRUE(ImageHas(xsh->Memory(), {row})) << ModuleInfos[c.Type].GetName().toStdString() << " build " << c.Build;

        // And back: the action and the caption.
        auto *copy = dynamic_cast<TXSH *>(engine.AddModel(c.Type, 0x41, c.Build));
        // Copies the image byte for byte with the raw accessors, so the copy has to decode exactly
        // what the first model encoded.
        for (int a = 0; a < c.Size; ++a)
            copy->Memory().SetByteRaw(a, xsh->Memory().GetByteRaw(a));
        // The saved caption is the one the model started with. Without a different text here, the
        // final check would pass even if loading ignored captions.
        copy->Blinds().GetItem(0)->SetCaption(QStringLiteral("Autre"));
        copy->LoadFromMemory();
        for (int i = 0; i < copy->Blinds().GetCount(); ++i) {
            const TChannelActions &actions = copy->Blinds().GetItem(i)->Actions();
            // Stops before GetItem(0) is used on an empty list. The count of one also shows that a
            // single stored mask bit yields a single action.
            ASSERT_EQ(actions.GetCount(), 1) << c.Build;
            EXPECT_EQ(actions.GetItem(0)->GetActionCode(), 1);
            EXPECT_EQ(actions.GetItem(0)->GetInitiator(), engine.Button(0, 2));
        }
        EXPECT_EQ(copy->Blinds().GetItem(0)->GetCaption(), QStringLiteral("Volet 1"));
    }
}

// These builds fall in the gaps between 2050, 2053, 2066 and 2069, whose layouts do hold actions.
// Here saving must leave the whole image erased.
TEST(XSH, BuildsThatStoreNothing)
{
    for (int build : {2051, 2052, 2067, 2068}) {
        TKitEngine engine;
        auto *xsh = dynamic_cast<TXSH *>(engine.AddModel(XSH2, 0x40, build));
        // The model needs an action and a caption of its own; otherwise an erased image would only
        // show that there was nothing to write.
        xsh->Blinds().GetItem(1)->Actions().Add(engine.Button(0, 0), 1);
        xsh->Blinds().GetItem(1)->SetCaption(QStringLiteral("Garage"));
        xsh->SaveToMemory();
        EXPECT_EQ(xsh->Memory().GetSize(), 256);
        for (int a = 0; a < 256; ++a)
            ASSERT_EQ(xsh->Memory().GetByte(a), 0xFF) << build << " at " << a;
        // Reading such an image keeps the captions and drops the actions.
        xsh->LoadFromMemory();
        EXPECT_EQ(xsh->Blinds().GetItem(1)->GetCaption(), QStringLiteral("Garage"));
        EXPECT_EQ(xsh->Blinds().GetItem(1)->Actions().GetCount(), 0);
    }
}

// The build is taken from the answer only when both of its bytes are there. Bytes after d4 do not
// disturb it, and a shorter answer leaves the earlier build in place.
TEST(XSH, TypeAnswerBuild)
{
    struct
    {
        // The bytes behind each list live as long as the array of cases, because the lists are
        // initialised inside it. A list copied out of here must not outlive it.
        std::initializer_list<std::uint8_t> Data;
        int Build;
    } const cases[] = {
        {{0xFF, 0x09, 0x08, 0x15}, 0x0900},        // four data bytes: d4 is missing, the build is kept
        {{0xFF, 0x09, 0x00, 0x08, 0x15}, 0x0815},  // build from d3 and d4
        {{0xFF, 0x09, 0x00, 0x08, 0x15, 0x55, 0x66, 0x77}, 0x0815},
        {{0xFF}, 0x0900},
    };
    for (const auto &c : cases) {
        TKitEngine engine;
        TModule *xsh = engine.AddModel(XSH2, 0x40, 0x0900);
        xsh->ModuleTypeReceived(Frame(0x40, c.Data));
        EXPECT_EQ(xsh->GetBuild(), c.Build) << c.Data.size();
        // 0x0815 is 2069, the lowest build with the 512-byte image, and 0x0900 is 2304. Both
        // outcomes therefore expect 512, including the case where the image has to be sized again
        // for a changed build.
        EXPECT_EQ(xsh->Memory().GetSize(), c.Build >= 2069 ? 512 : 256);
    }
}

// Blind channels ------------------------------------------------------------

TEST(BlindChannels, FirstGenerationStatus)
{
    TKitEngine engine;
    auto *xsh = dynamic_cast<TXSH *>(engine.AddModel(XSH2, 0x40, 2069));
    TBlind *first = xsh->Blinds().GetItem(0);
    TBlind *second = xsh->Blinds().GetItem(1);
    // An Id of this generation is the two-bit mask of the blind in d3: 0x03 covers bits 1-0 and
    // 0x0C bits 3-2. The frames below rely on these values.
    ASSERT_EQ(first->GetId(), 0x03);
    ASSERT_EQ(second->GetId(), 0x0C);
    int changes = 0;
    TChannelLink link;
    // Counts notifications rather than changes of value: the step that keeps the status still
    // expects one.
    link.OnChange = [&changes](TChannel *) { ++changes; };
    second->AddLink(&link);

    struct
    {
        std::initializer_list<std::uint8_t> Data;
        TBlindStatus Second;
        // Notifications expected from this one frame, not a running total.
        int Changes;
    } const steps[] = {
        {{0xEC, 0x0C, 0x00, 0x08}, blDown, 1}, // bits 3-2 of d3
        {{0xEC, 0x0C, 0x00, 0x04}, blUp, 1},
        {{0xEC, 0x0C, 0x00, 0x0C}, blUp, 1},   // a 3 keeps the status
        {{0xEC, 0x0C, 0x00, 0xF3}, blHalt, 1}, // other blinds' bits are masked off
        {{0xEC, 0x03, 0x00, 0x08}, blHalt, 0}, // another blind's Id
        {{0xEC, 0x0C, 0x00}, blHalt, 0},       // no d3: nothing read, nothing notified
        {{0xEC}, blHalt, 0},
    };
    for (const auto &step : steps) {
        // Reset for each step, so that a notification missing in one step cannot be hidden by an
        // earlier one.
        changes = 0;
        xsh->DispatchPacket(Frame(0x40, step.Data));
        EXPECT_EQ(second->GetStatus(), step.Second) << step.Data.size();
        EXPECT_EQ(changes, step.Changes);
    }
    // 0x09 is binary 1001. The first blind's bits 1-0 hold 01, which is up; the 10 above them
    // belongs to the second blind and must not be read here.
    xsh->DispatchPacket(Frame(0x40, {0xEC, 0x03, 0x00, 0x09}));
    EXPECT_EQ(first->GetStatus(), blUp);
    EXPECT_TRUE(first->IsActive());
    // The link is a local declared after the engine and is destroyed before it, so it is detached
    // while both still exist.
    second->RemoveLink(&link);
}

// Ids are plain numbers here, 1 and 2, and d3 holds the direction itself instead of packed bits.
// Position, state and mode follow in d5, d6 and d7. The frames build on each other: a field that a
// later frame leaves out must still show the value from the frame before.
TEST(BlindChannels, SecondGenerationStatus)
{
    TKitEngine engine;
    auto *xshb = dynamic_cast<TXSHB *>(engine.AddModel(XSH2B, 0x50, 6452));
    TBlind_V2 *blind = xshb->Blinds().GetItem(1);
    ASSERT_EQ(blind->GetId(), 0x02);

    xshb->DispatchPacket(Frame(0x50, {0xEC, 0x02, 0x00, 0x02, 0x00, 0x37, 0x05, 0xFE}));
    EXPECT_EQ(blind->GetStatus(), blDown);
    EXPECT_EQ(blind->GetPosition(), 0x37);
    EXPECT_EQ(blind->GetStateCode(), 5);
    EXPECT_EQ(blind->GetBlindForced(), 2);
    EXPECT_EQ(blind->GetBlindInhibited(), 1);
    EXPECT_FALSE(blind->GetLocked());
    // The mode matches the low two bits of the last byte: 0xFE ends in binary 10, which is 2, and
    // 0x01 in the next frame gives 1.
    EXPECT_EQ(blind->GetMode(), 2);
    EXPECT_TRUE(blind->IsActive());

    // Direction 5 keeps the status; the other fields follow.
    xshb->DispatchPacket(Frame(0x50, {0xEC, 0x02, 0x00, 0x05, 0x00, 0x10, 0x06, 0x01}));
    EXPECT_EQ(blind->GetStatus(), blDown);
    EXPECT_EQ(blind->GetPosition(), 0x10);
    EXPECT_TRUE(blind->GetLocked());
    EXPECT_EQ(blind->GetMode(), 1);

    // Fields only from the bytes present.
    xshb->DispatchPacket(Frame(0x50, {0xEC, 0x02, 0x00, 0x00, 0x00, 0x20}));
    EXPECT_EQ(blind->GetStatus(), blHalt);
    EXPECT_EQ(blind->GetPosition(), 0x20);
    // The frame ended at d5, so the lock and the mode are still those of the previous frame,
    // although status and position have moved on.
    EXPECT_TRUE(blind->GetLocked());
    EXPECT_EQ(blind->GetMode(), 1);

    // The first blind's Id is not this blind's.
    xshb->DispatchPacket(Frame(0x50, {0xEC, 0x01, 0x00, 0x01, 0x00, 0x63, 0x03, 0x00}));
    EXPECT_EQ(blind->GetPosition(), 0x20);
    EXPECT_EQ(xshb->Blinds().GetItem(0)->GetPosition(), 0x63);
    EXPECT_EQ(xshb->Blinds().GetItem(0)->GetBlindInhibited(), 2);
}

TEST(BlindChannels, FirstBlindStatusCarriesModuleSwitches)
{
    TKitEngine engine;
    auto *xshb = dynamic_cast<TXSHB *>(engine.AddModel(XSH2B, 0x50, 6452));
    // Three bits are set in the last byte and three of the six switches read as on. The low two
    // bits, which hold a blind's mode, are left at 0.
    xshb->DispatchPacket(Frame(0x50, {0xEC, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0b01100100}));
    EXPECT_TRUE(xshb->GetAlarm1().Enabled);
    EXPECT_FALSE(xshb->GetAlarm1().Global);
    EXPECT_FALSE(xshb->GetAlarm2().Enabled);
    EXPECT_TRUE(xshb->GetAlarm2().Global);
    EXPECT_TRUE(xshb->GetSolarCalendar().SunriseEnabled);
    EXPECT_FALSE(xshb->GetSolarCalendar().SunsetEnabled);
    // The second blind's status says nothing about them.
    xshb->DispatchPacket(Frame(0x50, {0xEC, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0b10011000}));
    // That frame carries the upper six bits of the first one inverted, so taking it for the
    // module's switches would have flipped both flags checked here.
    EXPECT_TRUE(xshb->GetAlarm1().Enabled);
    EXPECT_FALSE(xshb->GetSolarCalendar().SunsetEnabled);
}

// The module's scale counts the delays as travel. With 6.67 % before and 3.33 % after, 90 % is
// left for the movement: 50 becomes 6.67 + 50 * 0.9 = 51.67, rounded to 52. The ends 0 and 100
// stay as they are.
TEST(BlindChannels, PositionConversion)
{
    TKitEngine engine;
    auto *xshb = dynamic_cast<TXSHB *>(engine.AddModel(XSH1C, 0x50, 6452));
    TBlind_V2 *blind = xshb->Blinds().GetItem(0);
    // Code 23 is 30 s of travel: 2 s and 1 s of delay are 6.67 % and 3.33 %.
    blind->SetTimeout(23);
    blind->SetUnwind(2);
    blind->SetCollapse(1);
    EXPECT_EQ(blind->GetRunningSeconds(), 30);
    struct
    {
        int Percent;
        int Module;
    } const to[] = {{50, 52}, {0, 0}, {100, 100}, {1, 8}, {99, 96}, {10, 16}};
    for (const auto &c : to)
        EXPECT_EQ(blind->PositionToModule(c.Percent), c.Module) << c.Percent;
    struct
    {
        int Module;
        // The inverse subtracts the first delay, divides by 0.9 and rounds: 10 gives (10 - 6.67) /
        // 0.9 = 3.7, so 4. Results are held within 0 to 100, hence 5 gives 0 and 97 gives 100.
        int Percent;
    } const from[] = {{52, 50}, {5, 0}, {97, 100}, {6, 0}, {7, 0}, {8, 1}, {10, 4}, {96, 99}, {95, 98}, {0, 0}, {255, 100}};
    for (const auto &c : from)
        EXPECT_EQ(blind->PositionFromModule(c.Module), c.Percent) << c.Module;

    // The same delays weigh less on a longer travel: code 229 is 300 s.
    blind->SetTimeout(229);
    EXPECT_EQ(blind->GetRunningSeconds(), 300);
    EXPECT_EQ(blind->PositionToModule(50), 50);
    // The delays are now 0.67 % and 0.33 %, so 1 becomes 0.67 + 0.99 = 1.66 and rounds to 2,
    // against 8 on the short travel.
    EXPECT_EQ(blind->PositionToModule(1), 2);

    // A continuous blind counts its delays against the default 23 s.
    blind->SetTimeout(0);
    EXPECT_EQ(blind->GetRunningSeconds(), 23);
    // 2 s and 1 s of 23 s are 8.70 % and 4.35 %, so 37 becomes 8.70 + 37 * 0.8696 = 40.87, rounded
    // to 41.
    EXPECT_EQ(blind->PositionToModule(37), 41);
    EXPECT_EQ(blind->PositionFromModule(41), 37);
    EXPECT_EQ(blind->PositionFromModule(200), 100);
    // Without delays nothing moves.
    blind->SetUnwind(0);
    blind->SetCollapse(0);
    EXPECT_EQ(blind->PositionToModule(37), 37);
    EXPECT_EQ(blind->PositionFromModule(37), 37);
    // The timeout is still 0 at this point, and a continuous blind has speed word 0 instead of a
    // division by zero.
    EXPECT_EQ(blind->GetSpeedWord(), 0);
    blind->SetTimeout(1);
    // The other words checked for this class fit 19531 divided by the code: 651 for code 30 and
    // 630 for 31.
    EXPECT_EQ(blind->GetSpeedWord(), 19531);
}

// Second generation ----------------------------------------------------------

TEST(XSHB, MemoryMap)
{
    TKitEngine engine;
    auto *xshb = dynamic_cast<TXSHB *>(engine.AddModel(XSH2B, 0x50, 6452));
    FillSecondGeneration(*xshb, engine);
    // Gives alarm 1 a bed time unlike its default of 22:00. The row at 160 then reads 6:45, 21:15,
    // the untouched default 8:00 and 23:30, one byte each for hour and minute.
    xshb->GetAlarm1().BedTime.SetTime(21, 15);
    xshb->SaveToMemory();
    EXPECT_TRUE(ImageHas(xshb->Memory(),
                         {
                             {0, "42 61 69 65 20 31 FF"},
                             {16, "42 61 69 65 20 32 FF"},
                             {32, "1E 8B 02 1F 76 02"},       // Timeout 30 and 31 with their speed words (651, 630)
                             {38, "02 02 01 01 03 03"},       // unwind, collapse, slats mode
                             {60, "FF FF 02 01 FF FF FF FF"}, // layer block of blind 0 ...
                             {68, "FF FF 02 01 FF FF FF FF"}, // ... and of blind 1
                             {76, "56 6F 6C 65 74 73"},
                             {140, "0A FA 0A FA"},            // offsets copied per blind
                             {144, "03 FF 00 FF 00 FF 07 FF 03 FF 00 FF 00 FF 07"},
                             {160, "06 2D 15 0F 08 00 17 1E"}, // alarm 1 and 2 of blind 0 ...
                             {168, "06 2D 15 0F 08 00 17 1E"}, // ... again for blind 1
                             {176, "08 2A"},
                             {228, "00"},                     // LED feedback off
                             {244, "02 69 02 69"},            // modes (never written: kept in the image) and program flags
                         }));

    // Only blind 0's copies are read.
    xshb->Memory().SetByte(168, 0x05);
    // Address 141 is blind 0's sunset offset and 143 is blind 1's. Different values in the two
    // copies show which one loading takes.
    xshb->Memory().SetByte(141, 0x20);
    xshb->Memory().SetByte(143, 0x30);
    xshb->LoadFromMemory();
    EXPECT_EQ(xshb->GetAlarm1().WakeUpTime.Time, QTime(6, 45));
    EXPECT_EQ(xshb->GetSunsetOffset(), 0x20);
    EXPECT_EQ(xshb->GetAlarm1().WakeUpTime.Offset, 3);
    EXPECT_EQ(xshb->GetAlarm2().BedTime.Offset, 7);
    EXPECT_TRUE(xshb->GetAlarm2().Global);
    EXPECT_FALSE(xshb->GetLedFeedback());
    EXPECT_EQ(xshb->GetLayer(), 0x0102);
    EXPECT_EQ(xshb->GetCaption(), QStringLiteral("Volets du séjour"));
    EXPECT_EQ(xshb->Blinds().GetItem(1)->GetTimeout(), 31);
}

// The cases stand in pairs on both sides of a limit: the layer and the module caption come with
// 5129, the slats time with 6153 and the LED feedback with 6452.
TEST(XSHB, FieldsByBuild)
{
    struct
    {
        int Build;
        bool Layer;
        bool Slats;
        bool Led;
    } const cases[] = {
        {5128, false, false, false}, {5129, true, false, false}, {6152, true, false, false},
        {6153, true, true, false},   {6451, true, true, false},  {6452, true, true, true},
    };
    for (const auto &c : cases) {
        TKitEngine engine;
        auto *xshb = dynamic_cast<TXSHB *>(engine.AddModel(XSH1C, 0x50, c.Build));
        FillSecondGeneration(*xshb, engine);
        xshb->SaveToMemory();
        const TModuleMemory &memory = xshb->Memory();
        EXPECT_EQ(memory.GetByte(62) == 0x02 && memory.GetByte(63) == 0x01, c.Layer) << c.Build;
        EXPECT_EQ(memory.GetByte(76) == 'V', c.Layer) << c.Build;
        EXPECT_EQ(memory.GetByte(42) == 3, c.Slats) << c.Build;
        // The LED byte is open for writing exactly on the builds that have the field.
        EXPECT_EQ(memory.IsWriteProtected(228), !c.Led) << c.Build;
        for (int a : {229, 230, 244, 246, 248, 255})
            EXPECT_TRUE(memory.IsWriteProtected(a)) << c.Build << " at " << a;
        for (int a : {227, 245, 247})
            EXPECT_FALSE(memory.IsWriteProtected(a)) << c.Build << " at " << a;

        // Erased bytes of unwind, collapse and slats mode read as 0.
        for (int a : {38, 40, 42})
            xshb->Memory().SetByte(a, 0xFF);
        // The filler turned the feedback off. A build with the field reads the erased byte as on,
        // while an older one does not read it and stays off, so the expected value equals c.Led.
        xshb->Memory().SetByte(228, 0xFF);
        xshb->LoadFromMemory();
        TBlind_V2 *blind = xshb->Blinds().GetItem(0);
        EXPECT_EQ(blind->GetUnwind(), 0);
        EXPECT_EQ(blind->GetCollapse(), 0);
        // Builds without the field ignore the erased byte and keep the 3 set by the filler.
        EXPECT_EQ(blind->GetSlatsRotateTime(), c.Slats ? 0 : 3) << c.Build;
        EXPECT_EQ(xshb->GetLedFeedback(), c.Led) << c.Build;
    }
}

// A record takes five bytes: the initiator's module address, its button mask, the action code and
// two parameters. 0xFF in place of an address ends the list. The hub has no block of its own, so
// its actions are appended to the records of every blind.
TEST(XSHB, ActionRecords)
{
    TKitEngine engine;
    auto *xshb = dynamic_cast<TXSHB *>(engine.AddModel(XSH2B, 0x50, 6452));
    TBlind_V2 *first = xshb->Blinds().GetItem(0);
    TBlind_V2 *second = xshb->Blinds().GetItem(1);
    // With the default timeout code 23, these delays are what turn position 50 into 52, which is
    // 0x34 in the record.
    first->SetUnwind(2);
    first->SetCollapse(1);
    TChannelAction *move = first->Actions().Add(engine.Button(0, 2), 7);
    move->SetParam(0, 10);
    move->SetParam(1, 50);
    TChannelAction *hub = xshb->Hub()->Actions().Add(engine.Button(1, 0), 77);
    hub->SetParam(0, 0x21);
    xshb->SaveToMemory();
    EXPECT_TRUE(ImageHas(xshb->Memory(), {
                                             {256, "01 04 07 0A 34 02 01 4D 21 00 FF"}, // position 50 written as 52
                                             {384, "02 01 4D 21 00 FF"},                // the hub's action again
                                         }));

    xshb->LoadFromMemory();
    // The model still held its actions when loading began, so a count of one shows that loading
    // replaces them instead of adding to them.
    ASSERT_EQ(first->Actions().GetCount(), 1);
    EXPECT_EQ(first->Actions().GetItem(0)->GetParam(1), 50);
    EXPECT_EQ(second->Actions().GetCount(), 0);
    ASSERT_EQ(xshb->Hub()->Actions().GetCount(), 1); // read back once
    EXPECT_EQ(xshb->Hub()->Actions().GetItem(0)->GetParam(0), 0x21);
}

// A record that cannot be resolved is skipped with a log entry, and reading goes on with the next
// five bytes. The good record comes last to prove that.
TEST(XSHB, RecordsThatCannotBePlaced)
{
    TKitEngine engine;
    auto *xshb = dynamic_cast<TXSHB *>(engine.AddModel(XSH1C, 0x50, 6452));
    PutRows(xshb->Memory(), {{256, "07 01 01 00 00" // no module at 0x07
                                   "01 01 FE 00 00" // code 254: no catalogue row
                                   "01 01 03 00 00" // a good one
                                   "FF"}});
    xshb->LoadFromMemory();
    const TChannelActions &actions = xshb->Blinds().GetItem(0)->Actions();
    ASSERT_EQ(actions.GetCount(), 1);
    EXPECT_EQ(actions.GetItem(0)->GetActionCode(), 3);
    const QStringList log = engine.Log();
    EXPECT_TRUE(log.filter(QStringLiteral("LoadActions")).size() == 2) << log.join('\n').toStdString();
}

TEST(XSHB, FullBlockStopsAtItsEnd)
{
    TKitEngine engine;
    auto *xshb = dynamic_cast<TXSHB *>(engine.AddModel(XSH2B, 0x50, 6452));
    TBlind_V2 *first = xshb->Blinds().GetItem(0);
    // 24 actions of the blind and 3 of the hub: 27 records for a block of 25.
    for (int n = 0; n < 24; ++n)
        first->Actions().Add(engine.Button(n / 8, n % 8), 1)->SetParam(0, static_cast<std::uint8_t>(n));
    // The hub's records follow the blind's 24 in the first block, so just one of them still fits
    // there. The second blind has no actions, so its block has room for all three.
    for (int n = 0; n < 3; ++n)
        xshb->Hub()->Actions().Add(engine.Button(2, n), 78);
    xshb->SaveToMemory();
    EXPECT_EQ(xshb->Memory().GetByte(256 + 24 * 5), 0x03); // the first hub action is the 25th record
    // 25 records fill 125 bytes, up to address 380. The three bytes left before the next block at
    // 384 are too few for a record and stay erased.
    EXPECT_TRUE(ImageHas(xshb->Memory(), {{381, "FF FF FF"}, {384, "03 01 4E"}}));
    EXPECT_FALSE(engine.Log().filter(QStringLiteral("SaveActions")).isEmpty());

    // Reading stops at the block end: the second block starts with its own records.
    xshb->LoadFromMemory();
    EXPECT_EQ(first->Actions().GetCount(), 24);
    // One hub record is read from the first block and three from the second. The repeated one must
    // be merged, or the count would be 4.
    EXPECT_EQ(xshb->Hub()->Actions().GetCount(), 3);
}

TEST(XSHB, BlindDelayLimitOnOldBuilds)
{
    // The first pair names its type so that the list's element type can be deduced; the second set
    // of braces then takes that type.
    for (const auto &[build, expected] : {std::pair{6451, 120}, {6452, 200}}) {
        TKitEngine engine;
        auto *xshb = dynamic_cast<TXSHB *>(engine.AddModel(XSH1C, 0x50, build));
        TBlind_V2 *blind = xshb->Blinds().GetItem(0);
        blind->Actions().Add(engine.Button(0, 0), 1)->SetParam(0, 200); // code 1: up after a blind delay
        xshb->SaveToMemory();
        // 259 is the first parameter of the first record, 256 + 3. The value is saved unchanged on
        // both builds, so the limit of 120 applies when loading.
        EXPECT_EQ(xshb->Memory().GetByte(259), 200);
        xshb->LoadFromMemory();
        ASSERT_EQ(blind->Actions().GetCount(), 1);
        EXPECT_EQ(blind->Actions().GetItem(0)->GetParam(0), expected) << build;
    }
}

// The serial is in d2 and d3, the build in d5 and d6. The two are taken independently, each only
// when its bytes have arrived.
TEST(XSHB, TypeAnswer)
{
    TKitEngine engine;
    TModule *xshb = engine.AddModel(XSH1C, 0x50, 0x1500, 0x0001);
    xshb->ModuleTypeReceived(Frame(0x50, {0xFF, 0x2E, 0xAB, 0xCD, 0x00, 0x19, 0x34}));
    EXPECT_EQ(xshb->GetSerial(), 0xABCD);
    EXPECT_EQ(xshb->GetBuild(), 0x1934);
    // A short answer changes only what it carries.
    xshb->ModuleTypeReceived(Frame(0x50, {0xFF, 0x2E, 0x12, 0x34, 0x00, 0x20}));
    EXPECT_EQ(xshb->GetSerial(), 0x1234);
    // The short answer ended after the build's high byte 0x20. Half a build must not be combined
    // with the old low byte.
    EXPECT_EQ(xshb->GetBuild(), 0x1934);
}

TEST(XSHB, OneBlindModels)
{
    // The factory refuses XSH1B; its class is the one XSH1C builds on.
    TXSH1B xsh1b;
    TXSH1C xsh1c;
    // The casts give both entries the common base pointer type, without which the braced list
    // would have no single element type.
    for (TXSHB *module : {static_cast<TXSHB *>(&xsh1b), static_cast<TXSHB *>(&xsh1c)}) {
        // 256 bytes of settings and one action block of 128. The two channels are the hub and the
        // one blind.
        EXPECT_EQ(module->Memory().GetSize(), 384);
        EXPECT_EQ(module->Blinds().GetCount(), 1);
        EXPECT_EQ(module->Channels().GetCount(), 2);
    }
    EXPECT_EQ(xsh1b.GetTypeId(), XSH1B);
    EXPECT_EQ(xsh1c.GetTypeId(), XSH1C);
}

TEST(XSHB, Defaults)
{
    TKitEngine engine;
    auto *xshb = dynamic_cast<TXSHB *>(engine.AddModel(XSH2B, 0x50, 6452));
    EXPECT_EQ(xshb->GetAlarm1().WakeUpTime.Time, QTime(7, 0));
    EXPECT_EQ(xshb->GetAlarm1().BedTime.Time, QTime(22, 0));
    EXPECT_FALSE(xshb->GetAlarm1().Enabled);
    EXPECT_EQ(xshb->GetAlarm2().WakeUpTime.Time, QTime(8, 0));
    EXPECT_EQ(xshb->GetAlarm2().BedTime.Time, QTime(22, 0));
    EXPECT_FALSE(xshb->GetAlarm2().Enabled);
    EXPECT_FALSE(xshb->GetSolarCalendar().SunriseEnabled);
    EXPECT_FALSE(xshb->GetSolarCalendar().SunsetEnabled);
    EXPECT_TRUE(xshb->GetLedFeedback());
    EXPECT_EQ(xshb->Blinds().GetItem(1)->GetCaption(), QStringLiteral("Volet 2"));
    EXPECT_EQ(xshb->Blinds().GetItem(1)->GetTimeout(), 23);
    EXPECT_EQ(xshb->Channels().GetItem(0), xshb->Hub());
    // The hub occupies channel index 0, so a blind's channel index is one above its place in the
    // blind list.
    EXPECT_EQ(xshb->Blinds().GetItem(1)->GetChannelIdx(), 2);
    EXPECT_TRUE(xshb->GetDynamicAddress());
}

// Loading a module is followed by commands in a fixed order: both alarms, the sunrise and sunset
// switches, then the mode of each blind. An alarm frame carries number, wake-up time, bed time and
// the enabled flag, so 07 00 16 00 00 is 7:00, 22:00 and off.
TEST(XSHB, CommandsAfterLoadAndStatus)
{
    TKitEngine engine;
    auto *xshb = dynamic_cast<TXSHB *>(engine.AddModel(XSH2B, 0x50, 6452));
    xshb->Blinds().GetItem(0)->SetMode(1);
    xshb->Blinds().GetItem(1)->SetMode(3);
    // A global alarm is sent to address 0x00 instead of the module's own, which is why the second
    // expected frame differs from the first in its target.
    xshb->GetAlarm2().Global = true;
    xshb->GetSolarCalendar().SunsetEnabled = true;
    xshb->AfterLoad();
    EXPECT_TRUE(FramesAre(engine.Sent(), {
                                             {0xFB, 0x50, "C3 01 07 00 16 00 00"},
                                             {0xFB, 0x00, "C3 02 08 00 16 00 00"},
                                             {0xFB, 0x50, "AE FF 02"},
                                             {0xFB, 0x50, "B3 01 01"},
                                             {0xFB, 0x50, "B3 02 03"},
                                         }));
    // Drops the frames of AfterLoad, so the comparison below sees just those of the status
    // request.
    engine.ClearSent();
    xshb->RequestStatus();
    EXPECT_TRUE(FramesAre(engine.Sent(), {{0xFB, 0x50, "FA FF"}, {0xFB, 0x50, "D7"}}));
}

} // namespace

} // namespace
} // namespace blind_models_test
