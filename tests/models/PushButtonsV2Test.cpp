// The second-generation push-button modules and the seven-input module:
// layouts and their build thresholds, clamps, protected bytes, the tail
// blocks, the auto-send interval byte and the frames they send.

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/Frame.h"
#include "core/Module.h"
#include "core/ProgramCollection.h"
#include "models/PushButtonsV2.h"

#include <gtest/gtest.h>

namespace push_buttons_v2_test {
namespace {

using namespace kit;

namespace {

// An action of the button's own list, when the catalogue has one.
void AddButtonAction(TPushButton_V2 &button, const Initiators &initiators)
{
    const TBrindoActionsList actions = GetChannelActions(button);
    // The code comes from the button's own catalogue, so the filler needs no fixed code that every
    // model would have to accept.
    if (actions.GetCount() > 0)
        button.Actions().Add(initiators.Button(0, 3), actions.GetItem(0).Code);
}

// Shared by the fillers of the four models below. The values are chosen away from the defaults, so
// a value lost between saving and loading does not look like one that was kept. The cast to a
// reference throws if the module is not of this family.
void FillXBT_V2(TModule &module, const Initiators &initiators)
{
    auto &xbt = dynamic_cast<TXBT_V2 &>(module);
    xbt.SetCaption(QStringLiteral("Entrée côté jardin"));
    xbt.SetLayer(0x0203);
    xbt.SetTerminator(true);
    // The defaults are 1 for the backlight and 64 for the feedback. 33 also stays under the
    // feedback maximum of 64, so it is not clamped.
    xbt.SetBacklightIntensity(200);
    xbt.SetFeedbackIntensity(33);
    xbt.SetDualModeLongPressedTime(2);
    xbt.SetModuleLongPressedDelay(1);
    xbt.Button(0)->SetCaption(QStringLiteral("Lumière salle"));
    xbt.Button(1)->SetResponseTime(2);
    xbt.Button(2)->SetInverted(true);
    xbt.Button(3)->SetBacklight(false);
    xbt.GetPrograms().Alarm1().WakeUpTime.SetTime(6, 45);
    xbt.GetPrograms().Calendar().SunsetEnabled = false;
    TProgramStep_V2 *step = xbt.GetPrograms().Steps().Add();
    step->Channel = xbt.Button(0);
    step->Time = QTime(19, 15);
    step->ActionCode = 1;
    AddButtonAction(*xbt.Button(0), initiators);
}

} // namespace

MODEL_FILLER(XBT8B)
{
    FillXBT_V2(module, initiators);
}

MODEL_FILLER(XBT6)
{
    FillXBT_V2(module, initiators);
}

MODEL_FILLER(XBT2)
{
    FillXBT_V2(module, initiators);
}

MODEL_FILLER(XDI7)
{
    FillXBT_V2(module, initiators);
    auto &xdi = dynamic_cast<TXDI7 &>(module);
    // Only the first four inputs of XDI7 have power settings. They get pulses 10 to 13, factors 0
    // to 3, units 0, 1, 2, 0, and only the second alarm is inverted, so settings swapped between
    // counters are noticed.
    for (int i = 0; i < 4; ++i) {
        TPowerSettings &settings = *xdi.Button(i)->GetPowerSettings();
        settings.Pulses = 10 + i;
        settings.Factor = static_cast<TEnergyCounterFactor>(i);
        settings.UnitType = static_cast<TEnergyCounterUnit>(i % 3);
        settings.Alarm.Inverted = i == 1;
    }
    // Values the thresholds represent exactly, so they read back the same.
    TPowerSettings &first = *xdi.Button(0)->GetPowerSettings();
    first.Alarm.Enabled = true;
    // Thresholds are counts at the counter's rate, so the quantizing has to come after pulses,
    // factor and unit are set; done earlier, it would round to steps of another rate.
    first.Alarm.OnValue = static_cast<int>(first.QuantizePower(3000));
    first.Alarm.OffValue = static_cast<int>(first.QuantizePower(1500));
}

namespace {

// A fresh model with a fixed address and serial. The address 0x24 is the one the tests put in the
// frames they dispatch, so changing it here means changing those frames too.
template <typename T>
std::unique_ptr<T> Make(int build)
{
    auto module = std::make_unique<T>();
    module->SetMainAddress(0x24);
    module->SetSerial(0x5A3C);
    module->SetBuild(build);
    return module;
}

// Encodes and hands back a fresh module of the same type that decoded the bytes.
template <typename T>
std::unique_ptr<T> Reread(T &module, std::initializer_list<ImageRow> rows = {})
{
    // Saving first means the caller's module also holds the newly encoded image afterwards, and
    // some tests inspect it. The copy gets the same build because the layout depends on it, and
    // the rows go in after the copy and before the decoding, so they override what was encoded.
    module.SaveToMemory();
    auto copy = Make<T>(module.GetBuild());
    module.Memory().CopyTo(copy->Memory());
    PutRows(copy->Memory(), rows);
    copy->LoadFromMemory();
    return copy;
}

TEST(PushButtonsV2, ChannelsOfTheFamily)
{
    struct Case
    {
        std::unique_ptr<TXBT_V2> module;
        // The order matters: the position of a button in this list gives the number in its default
        // caption.
        std::vector<int> virtuals; // button indexes
    };
    Case cases[] = {{Make<TXBT8B>(0), {}}, {Make<TXBT6>(0), {6, 7}}, {Make<TXBT2>(0), {2, 3, 4, 5, 6, 7}},
                    {Make<TXDI7>(0), {7}}};
    for (Case &c : cases) {
        TXBT_V2 &m = *c.module;
        SCOPED_TRACE(m.GetTypeId());
        EXPECT_EQ(m.Memory().GetSize(), 1024);
        EXPECT_TRUE(m.GetDynamicAddress());
        // The hub takes index 0 and the eight buttons follow, which is why a button's channel
        // index is its own index plus one. Virtual buttons count as well, so all four models have
        // nine channels.
        EXPECT_EQ(m.Channels().GetCount(), 9);
        EXPECT_EQ(m.Channels().GetItem(0)->GetTypeId(), chHub);
        EXPECT_EQ(m.GetProgramStatusIndex(), 6);
        EXPECT_EQ(m.GetPrograms().Steps().GetMaxCount(), 70);
        EXPECT_EQ(m.GetPrograms().Group().GetCount(), 1);
        for (int i = 0; i < 8; ++i) {
            TPushButton_V2 *button = m.Button(i);
            // Each button owns one bit, from 0x01 for button 0 to 0x80 for button 7.
            EXPECT_EQ(button->GetId(), 1u << i);
            EXPECT_EQ(button->GetInternalId(), 1u << i);
            EXPECT_EQ(button->GetChannelIdx(), i + 1);
            const auto it = std::find(c.virtuals.begin(), c.virtuals.end(), i);
            const bool isVirtual = it != c.virtuals.end();
            EXPECT_EQ(button->GetOptions().Contains(coVirtual), isVirtual) << i;
            if (isVirtual) {
                // Virtual buttons are numbered on their own: on XBT2, button 4 stands at position
                // 2 of the list and is called "Bouton virtuel 3".
                EXPECT_EQ(button->GetCaption(), QStringLiteral("Bouton virtuel %1").arg(it - c.virtuals.begin() + 1));
                EXPECT_EQ(button->GetResponseTime(), 4);
                EXPECT_FALSE(button->GetHasFeedback());
            } else {
                EXPECT_EQ(button->GetCaption(), QStringLiteral("Bouton %1").arg(i + 1));
                // XDI7 has no feedback on its real inputs either.
                EXPECT_EQ(button->GetHasFeedback(), m.GetTypeId() != XDI7);
            }
            // Power settings exist only for the first four inputs of XDI7; code that walks the
            // buttons must ask before using them.
            EXPECT_EQ(button->HasPowerSettings(), m.GetTypeId() == XDI7 && i < 4);
        }
        EXPECT_EQ(m.GetBacklightIntensity(), 1);
        EXPECT_EQ(m.GetFeedbackIntensity(), 64);
        EXPECT_EQ(m.GetMaxFeedbackIntensity(), 64);
        EXPECT_EQ(m.GetMaxBacklightIntensity(), 255);
    }
}

TEST(PushButtonsV2, BaseBytesAndClamps)
{
    auto module = Make<TXBT8B>(0x1204);
    module->SetBacklightIntensity(0x80);
    module->SetFeedbackIntensity(0x20);
    module->SetDualModeLongPressedTime(1);
    module->SetModuleLongPressedDelay(1);
    module->SaveToMemory();
    // Byte 0 starts the first button's default caption, "Bouton 1", closed by FF. Bytes 174 and
    // 175 hold the two long-press levels, where level 1 is written 99 and 80. Byte 256 is where
    // the action table begins, and with no action it starts with its end marker.
    EXPECT_TRUE(ImageHas(module->Memory(), {{0, "42 6F 75 74 6F 6E 20 31 FF"},
                                            {138, "80"},
                                            {143, "20"},
                                            {148, "07 00 16 00 08 00 17 00"},
                                            {174, "99 80"},
                                            {256, "FF"}}));

    // Clamps: backlight 0 reads 1, feedback 200 reads 64 from build 0x1204
    // on; below 0x1204 the feedback byte is not read.
    struct Case
    {
        int build;
        const char *feedbackByte;
        int feedback;
    };
    // C8 is 200 and is cut to the maximum of 64, while 10 is 16 and is kept. The same 10 under
    // build 0x1203 is ignored, so the default 64 remains.
    for (const Case &c : {Case{0x1204, "C8", 64}, Case{0x1204, "10", 16}, Case{0x1203, "10", 64}}) {
        auto source = Make<TXBT8B>(c.build);
        source->SaveToMemory();
        auto copy = Make<TXBT8B>(c.build);
        source->Memory().CopyTo(copy->Memory());
        // 33 is a byte the encoder did not write for level 1, and 81 is 129, just beside the one
        // value that means level 1, so the readings below test the fallback and not a known code.
        PutRows(copy->Memory(), {{138, "00"}, {143, c.feedbackByte}, {174, "33"}, {175, "81"}});
        copy->LoadFromMemory();
        EXPECT_EQ(copy->GetBacklightIntensity(), 1);
        EXPECT_EQ(copy->GetFeedbackIntensity(), c.feedback) << std::hex << c.build << " " << c.feedbackByte;
        EXPECT_EQ(copy->GetDualModeLongPressedTime(), 2) << "any other byte is level 2";
        EXPECT_EQ(copy->GetModuleLongPressedDelay(), 0) << "any byte but 128 is level 0";
    }
    // The model still reports a feedback intensity for this build, but the encoder must leave the
    // byte at FF.
    auto old = Make<TXBT8B>(0x1203);
    old->SaveToMemory();
    EXPECT_TRUE(ImageHas(old->Memory(), {{143, "FF"}})) << "no feedback byte before 0x1204";
}

TEST(PushButtonsV2, ProtectedBytesKeepTheirSnapshot)
{
    auto module = Make<TXBT8B>(0x1409);
    // The rows go in before the snapshot, so image and snapshot agree on them. Bytes 249 to 255
    // fill the gap between the terminator at 248 and the action table at 256, and the encoder has
    // to step over them.
    PutRows(module->Memory(), {{144, "11 12 13"}, {249, "21 22 23 24 25 26 27"}});
    module->Memory().TakeSnapshot();
    module->SaveToMemory();
    EXPECT_TRUE(ImageHas(module->Memory(), {{144, "11 12 13"}, {249, "21 22 23 24 25 26 27"}}));
}

TEST(PushButtonsV2, TailBlocksByBuild)
{
    struct Case
    {
        TModuleType type;
        int build;
        // An initializer_list does not own its rows. They live as long as the cases array below,
        // so a Case must not be copied out to outlast it.
        std::initializer_list<ImageRow> rows;
    };
    // The first four rows stand on both sides of a threshold: the tail is written from 0x1439 on
    // XBT2 and from 0x1409 on XBT8B. The layer 0x0203 is stored low byte first, as 03 02, at 956
    // on XBT2 but at 958 on XBT8B and XBT6. The caption starts at 960 on all three, and 43 61 76
    // 65 is "Cave".
    const Case cases[] = {
        {XBT2, 0x1438, {{248, "FF"}, {956, "FF FF FF FF"}, {960, "FF"}}},
        {XBT2, 0x1439, {{248, "01"}, {956, "03 02"}, {960, "43 61 76 65 FF"}}},
        {XBT8B, 0x1408, {{248, "FF"}, {956, "FF FF FF FF"}, {960, "FF"}}},
        {XBT8B, 0x1409, {{248, "01"}, {956, "00 00 03 02"}, {960, "43 61 76 65 FF"}}},
        {XBT6, 0x1409, {{248, "01"}, {956, "00 00 03 02"}, {960, "43 61 76 65 FF"}}},
    };
    for (const Case &c : cases) {
        // The type is a run-time value here, so the module comes from the factory and not from
        // Make, which needs the type at compile time.
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(c.type);
        module->SetBuild(c.build);
        module->SetCaption(QStringLiteral("Cave"));
        module->SetLayer(0x0203);
        module->SetTerminator(true);
        module->SaveToMemory();
        EXPECT_TRUE(ImageHas(module->Memory(), c.rows)) << c.type << " build " << std::hex << c.build;
    }

    // Read back: a caption read empty keeps the current one on XBT8B and
    // gives the model name on XBT2.
    auto xbt8b = Make<TXBT8B>(0x1409);
    xbt8b->SetCaption(QStringLiteral("Garage"));
    auto copy8 = Reread(*xbt8b);
    EXPECT_EQ(copy8->GetCaption(), QStringLiteral("Garage"));
    // The model's caption now differs from every caption ever written to an image, so finding it
    // after the load proves that the current one was kept.
    copy8->SetCaption(QStringLiteral("Reste"));
    // FF at 960 is an empty caption, 05 00 is layer 5 with the low byte first, and 00 at 248
    // switches the terminator off. Layer and terminator must still be read although the caption is
    // empty.
    PutRows(copy8->Memory(), {{960, "FF FF"}, {958, "05 00"}, {248, "00"}});
    copy8->LoadFromMemory();
    EXPECT_EQ(copy8->GetCaption(), QStringLiteral("Reste"));
    EXPECT_EQ(copy8->GetLayer(), 5);
    EXPECT_FALSE(copy8->GetTerminator());

    auto xbt2 = Make<TXBT2>(0x1439);
    xbt2->SetCaption(QStringLiteral("Reste"));
    PutRows(xbt2->Memory(), {{960, "FF FF"}});
    xbt2->LoadFromMemory();
    // The name replaces "Reste", the caption the model held just before the load.
    EXPECT_EQ(xbt2->GetCaption(), QStringLiteral("XBT2"));
}

// A sunrise and sunset table read from a damaged block: steps that cross
// midnight and chains that do not come back to the stored last cycle. The
// model keeps the times the chain gives and writes an image that reads back
// to itself.
TEST(PushButtonsV2, DamagedCalendarBlockReadsBackTheSame)
{
    constexpr int calendar = 176;
    // Two tables of 26 bytes, sunrise then sunset: an hour, a minute and 24 steps in minutes. The
    // block covers bytes 176 to 227.
    constexpr int blockSize = 52;
    struct Case
    {
        TModuleType type;
        int build;
    };
    for (const Case &c : {Case{XBT2, 0x1439}, Case{XBT8B, 0x1204}, Case{XBT6, 0}}) {
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(c.type);
        module->SetBuild(c.build);
        module->SaveToMemory();
        TModuleMemory &memory = module->Memory();
        // Sunrise: 23:50 on 21 December, then +20 minutes from cycle to cycle.
        memory.SetByteRaw(calendar, 23);
        memory.SetByteRaw(calendar + 1, 50);
        // The stored time is that of the last cycle, and the first step leads to cycle 0: 23:50 +
        // 20 minutes wraps to 00:10, and cycle 1 is 00:30. All 24 steps add up to 480 minutes and
        // end at 07:50, not at the stored 23:50.
        for (int i = 0; i < 24; ++i)
            memory.SetByteRaw(calendar + 2 + i, 20);
        // Sunset: 18:00, then +100 minutes from cycle to cycle.
        memory.SetByteRaw(calendar + 26, 18);
        memory.SetByteRaw(calendar + 27, 0);
        // 18:00 + 100 minutes gives 19:40 for cycle 0. The 24 steps make 2400 minutes, so this
        // chain ends at 10:00 and does not close either.
        for (int i = 0; i < 24; ++i)
            memory.SetByteRaw(calendar + 28 + i, 100);
        module->LoadFromMemory();
        const TSolarCalendar &decoded = dynamic_cast<TXBT_V2 &>(*module).GetPrograms().Calendar();
        EXPECT_EQ(decoded.GetCycle(0).Sunrise, QTime(0, 10)) << c.type;
        EXPECT_EQ(decoded.GetCycle(1).Sunrise, QTime(0, 30)) << c.type;
        EXPECT_EQ(decoded.GetCycle(0).Sunset, QTime(19, 40)) << c.type;

        module->SaveToMemory();
        // Taken after the model has encoded the damaged chain once; from here on, decoding and
        // encoding again must change nothing.
        const Bytes first = module->Memory().GetMemory();
        auto again = TModuleFactory::CreateModule(c.type);
        again->SetBuild(c.build);
        module->Memory().CopyTo(again->Memory());
        again->LoadFromMemory();
        const TSolarCalendar &reread = dynamic_cast<TXBT_V2 &>(*again).GetPrograms().Calendar();
        for (int i = 0; i < 24; ++i) {
            EXPECT_EQ(reread.GetCycle(i).Sunrise, decoded.GetCycle(i).Sunrise) << c.type << " cycle " << i;
            EXPECT_EQ(reread.GetCycle(i).Sunset, decoded.GetCycle(i).Sunset) << c.type << " cycle " << i;
        }
        again->SaveToMemory();
        const Bytes second = again->Memory().GetMemory();
        // The calendar block is compared on its own first, so a failure shows whether the
        // difference lies there or elsewhere in the image.
        EXPECT_EQ(Bytes(second.begin() + calendar, second.begin() + calendar + blockSize),
                  Bytes(first.begin() + calendar, first.begin() + calendar + blockSize))
            << c.type;
        EXPECT_EQ(second, first) << c.type;
    }
}

// Channel bytes of button 2 that differ but name one button (double mode:
// the first is the button itself, the second 0x02 is button 2 again). It
// reads as a normal button, and the image it writes reads back the same.
TEST(PushButtonsV2, DoubleModeOnItsOwnChannelReadsAsNormal)
{
    auto module = Make<TXBT2>(0x1439);
    module->SaveToMemory();
    // Bytes 158 and 159 are the two channel bytes of button 2, and 173 is the byte that changes
    // with the mode: it reads 02 here and is written 00 once the button is encoded as normal.
    PutRows(module->Memory(), {{158, "01 02"}, {173, "02"}});
    module->LoadFromMemory();
    EXPECT_EQ(module->Button(1)->GetButtonMode(), 0);

    module->SaveToMemory();
    EXPECT_TRUE(ImageHas(module->Memory(), {{158, "01 02"}, {173, "02"}})) << "an unchanged save keeps the bytes read";
    // While the image read is remembered, a save leaves the bytes of an unchanged value alone.
    // Forgetting it makes the next save, the one inside Reread, encode the button from the model.
    module->ForgetReadImage();
    auto copy = Reread(*module);
    EXPECT_EQ(copy->Button(1)->GetButtonMode(), 0);
    // Now both channel bytes name button 2 and the mode byte is clear. This looks at the module's
    // own image, which Reread has just saved.
    EXPECT_TRUE(ImageHas(module->Memory(), {{158, "02 02"}, {173, "00"}}));
    copy->SaveToMemory();
    EXPECT_EQ(copy->Memory().GetMemory(), module->Memory().GetMemory());
}

// Reaching build 0x1409 raises the limit from 70 to 74 steps on XBT8B, and setting an earlier
// build afterwards does not take the four places back. XBT2 stays at 70 even at build 0x1500.
TEST(PushButtonsV2, ProgramStepCapacityOnlyGrows)
{
    auto xbt8b = Make<TXBT8B>(0x1408);
    EXPECT_EQ(xbt8b->GetPrograms().Steps().GetMaxCount(), 70);
    xbt8b->SetBuild(0x1409);
    EXPECT_EQ(xbt8b->GetPrograms().Steps().GetMaxCount(), 74);
    xbt8b->SetBuild(0x1300);
    EXPECT_EQ(xbt8b->GetPrograms().Steps().GetMaxCount(), 74);
    auto xbt6 = Make<TXBT6>(0x1409);
    EXPECT_EQ(xbt6->GetPrograms().Steps().GetMaxCount(), 74);
    auto xbt2 = Make<TXBT2>(0x1500);
    EXPECT_EQ(xbt2->GetPrograms().Steps().GetMaxCount(), 70);
}

TEST(PushButtonsV2, TypeAnswerTakesOnlyTheBytesThatCame)
{
    auto module = Make<TXBT8B>(0x1300);
    // The serial is in the third and fourth bytes and the build in the last two of a full answer.
    // This frame stops one byte short of the whole build, so the serial is taken and the build
    // stays as it was.
    module->DispatchPacket(MakeFrame(ppLow, 0x24, {0xFF, 0x16, 0x12, 0x34, 0x00, 0x14}));
    EXPECT_EQ(module->GetSerial(), 0x1234);
    EXPECT_EQ(module->GetBuild(), 0x1300) << "the build needs d5 and d6";
    // Only the first half of a serial has come; taking it would mix 0x12 with a byte that was
    // never received.
    module->DispatchPacket(MakeFrame(ppLow, 0x24, {0xFF, 0x16, 0x12}));
    EXPECT_EQ(module->GetSerial(), 0x1234);
    // The full answer, with both values high byte first: 43 21 is the serial and 14 09 the build.
    module->DispatchPacket(MakeFrame(ppLow, 0x24, {0xFF, 0x16, 0x43, 0x21, 0x00, 0x14, 0x09}));
    EXPECT_EQ(module->GetSerial(), 0x4321);
    EXPECT_EQ(module->GetBuild(), 0x1409);
}

TEST(PushButtonsV2, ShortInputStatusChangesNothing)
{
    auto module = Make<TXBT8B>(0x1409);
    int changes = 0;
    TChannelLink link;
    link.OnChange = [&](TChannel *) { ++changes; };
    module->Button(0)->AddLink(&link);
    // After the command, the first byte carries the pressed buttons and the fourth the locked
    // ones, one bit per button. This puts button 0 in a state that differs from released and
    // unlocked.
    module->DispatchPacket(MakeFrame(ppLow, 0x24, {0xED, 0x01, 0, 0, 0x01, 0x00}));
    EXPECT_EQ(module->Button(0)->GetStatus(), bsPressed);
    EXPECT_TRUE(module->Button(0)->GetLocked());
    changes = 0;
    // The command byte alone. If the absent bytes were read as zeros, the button would become
    // released and unlocked, and the link would be told.
    module->DispatchPacket(MakeFrame(ppLow, 0x24, {0xED}));
    EXPECT_EQ(module->Button(0)->GetStatus(), bsPressed);
    EXPECT_TRUE(module->Button(0)->GetLocked());
    EXPECT_EQ(changes, 0);
    module->Button(0)->RemoveLink(&link);
}

TEST(PushButtonsV2, FramesSent)
{
    TKitEngine engine;
    TModule *xdi7 = engine.AddModel(XDI7, 0x30);
    TModule *xbt2 = engine.AddModel(XBT2, 0x31);
    TModule *first = engine.AddModel(XBT8, 0x32);
    // Drops whatever adding the modules sent, since the comparison below accepts no extra frame.
    engine.ClearSent();
    xdi7->RequestStatus();
    for (TModule *module : {xbt2, first, xdi7})
        SendClearAllLeds(*module);
    // The module at 0x32 is an XBT8 and gets no frame at all: clearing the LEDs does nothing for
    // that type. The two F5 frames follow the order of the loop, 0x31 before 0x30.
    EXPECT_TRUE(FramesAre(engine.Sent(), {{0xFB, 0x30, "FA FF"},
                                          {0xFB, 0x30, "D7"},
                                          {0xFB, 0x30, "BD 0F 00"},
                                          {0xFB, 0x31, "F5 FF"},
                                          {0xFB, 0x30, "F5 FF"}}));
}

// XDI7

TEST(SevenInputs, IntervalByteIsNeverAChange)
{
    auto module = Make<TXDI7>(0x1324);
    module->SaveToMemory();
    // Image and snapshot start out equal, so the count of changed bytes begins at zero.
    module->Memory().TakeSnapshot();
    int changes = 0;
    TModuleLink link;
    link.OnChange = [&](TModule *) { ++changes; };
    module->AddLink(&link);
    // This stands for a byte arriving from the module: image and snapshot both take the 30, and
    // the module's links are told once.
    module->Memory().SetByte(248, 30);
    module->RemoveLink(&link);
    EXPECT_EQ(module->Memory().GetChangedCount(), 0);
    EXPECT_EQ(module->Memory().GetSnapshotByte(248), 30);
    EXPECT_EQ(module->GetAutoSendInterval(), 30);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(module->GetAutoSendFlags(), 0x01C0);
    EXPECT_EQ(module->GetAutoSendParameter(8), 2);
    EXPECT_EQ(module->GetAutoSendParameter(7), 248);

    // A save keeps the interval set since in the image (it goes to the
    // module by command); the snapshot keeps the module's, and it is no change.
    module->SetAutoSendInterval(45);
    module->SaveToMemory();
    EXPECT_EQ(module->GetAutoSendInterval(), 45);
    EXPECT_TRUE(ImageHas(module->Memory(), {{248, "2D"}}));
    // Image and snapshot now differ at 248, 45 against 30, and the changed count is still zero, so
    // this address is left out of the comparison and no write is planned for it.
    EXPECT_EQ(module->Memory().GetSnapshotByte(248), 30);
    EXPECT_EQ(module->Memory().GetChangedCount(), 0);
}

TEST(SevenInputs, CounterBytesByBuild)
{
    // Both builds get exactly the same settings, so the differences between the two images come
    // from the build alone.
    auto fill = [](TXDI7 &m) {
        for (int i = 0; i < 4; ++i) {
            TPowerSettings &s = *m.Button(i)->GetPowerSettings();
            s.Pulses = 10;
            s.Factor = ef2_50;
            s.UnitType = cuLiter;
        }
        TPowerSettings &second = *m.Button(1)->GetPowerSettings();
        second.Alarm.OnValue = 2000; // set but disabled
        TPowerSettings &first = *m.Button(0)->GetPowerSettings();
        first.Alarm.Enabled = true;
        first.Alarm.Inverted = true;
        first.Alarm.OnValue = 0;      // threshold 1
        first.Alarm.OffValue = 0;     // threshold 1, written 0xFFFF
        m.SetLayer(0x0102);
        m.SetCaption(QStringLiteral("Compteurs"));
        m.SetTerminator(true);
    };
    auto old = Make<TXDI7>(0x1323);
    fill(*old);
    old->SaveToMemory();
    // Before 0x1324 only the pulse count is written, 0A in each counter byte. The factor, layer,
    // caption, thresholds, units and terminator leave no trace in the image.
    EXPECT_TRUE(ImageHas(old->Memory(), {{137, "00 20 00"},
                                         {143, "FF"},
                                         {228, "0A"},
                                         {233, "0A"},
                                         {238, "0A"},
                                         {243, "0A"},
                                         {936, "FF FF FF FF FF"},
                                         {1004, "FF FF FF FF FF FF FF FF"},
                                         {1020, "FF FF FF FF"}}));

    auto module = Make<TXDI7>(0x1324);
    fill(*module);
    module->SaveToMemory();
    // 4A is 10 pulses plus 40 for the factor 2.50. At 936 come two zero bytes, the layer 0x0102
    // low byte first, then the caption from 940. The last four bytes are inverted alarms, enabled
    // alarms, units and terminator; the units take two bits per counter, and 01 for litres four
    // times over gives 55.
    EXPECT_TRUE(ImageHas(module->Memory(), {{228, "4A"},
                                            {233, "4A"},
                                            {936, "00 00 02 01 43 6F 6D 70 74 65 75 72 73 FF"},
                                            {1004, "01 00 FF FF"},
                                            {1020, "01 01 55 01"}}));
    // The disabled alarms' thresholds stay in the image, never written to the module.
    for (int a = 1004; a < 1020; ++a)
        EXPECT_EQ(module->Memory().IsWriteProtected(a), a >= 1008) << a;

    // Units: 0xFF and 0x00 both read kilowatt hour.
    for (const char *units : {"FF", "00"}) {
        // A counter's two unit bits may be 11 or 00 and mean the same unit; the other values must
        // survive the replaced byte.
        auto copy = Reread(*module, {{1022, units}});
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(copy->Button(i)->GetPowerSettings()->UnitType, cuKilowattHour) << units;
        EXPECT_EQ(copy->Button(0)->GetPowerSettings()->Factor, ef2_50);
        EXPECT_TRUE(copy->Button(0)->GetPowerSettings()->Alarm.Enabled);
        EXPECT_FALSE(copy->Button(1)->GetPowerSettings()->Alarm.Enabled);
        EXPECT_EQ(copy->GetLayer(), 0x0102);
        EXPECT_TRUE(copy->GetTerminator());
    }
}

// An off threshold of 0 reads as power 1, whose threshold is written
// 0xFFFF; that reads back as threshold 1 and the image stays as it is.
TEST(SevenInputs, OffThresholdWrittenAsFFFFReadsBackTheSame)
{
    // Then an on threshold of 0, power 1, whose threshold is above the word's
    // range (35 pulses in litres): written 0xFFFF, it must read back to a
    // power written 0xFFFF again.
    for (const char *counter : {"4A", "23"}) {
        auto module = Make<TXDI7>(0x1324);
        module->SaveToMemory();
        PutRows(module->Memory(), {{228, counter}, {1004, "00 00 00 00"}, {1021, "01"}, {1022, "03"}});
        module->LoadFromMemory();
        module->SaveToMemory();
        EXPECT_TRUE(ImageHas(module->Memory(), {{1006, "00 00"}, {1021, "01"}})) << "kept as read: " << counter;
        // Without this the save would go on keeping the zeros that were read, and the encoding of
        // the off threshold would never be reached.
        module->ForgetReadImage();
        module->SaveToMemory();
        EXPECT_TRUE(ImageHas(module->Memory(), {{1006, "FF FF"}, {1021, "01"}})) << counter;

        auto copy = Reread(*module);
        // The FF FF is decoded as threshold 1, so the expected power is computed from 1 and not
        // from 0xFFFF.
        EXPECT_EQ(copy->Button(0)->GetPowerSettings()->Alarm.OffValue,
                  copy->Button(0)->GetPowerSettings()->ThresholdToPower(1));
        copy->SaveToMemory();
        EXPECT_EQ(copy->Memory().GetMemory(), module->Memory().GetMemory()) << counter;
    }
}

// A disabled alarm keeps the thresholds the user set: the image keeps them
// (those four bytes are not written to the module, which holds 0xFF there),
// and four 0xFF bytes, as the module sends them, read as no threshold
// instead of a number.
TEST(SevenInputs, ADisabledAlarmKeepsItsThresholds)
{
    auto module = Make<TXDI7>(0x1324);
    // The module as read: counter 1 counts 35 pulses per kWh, its alarm is
    // disabled and its threshold bytes are the module's 0xFF.
    PutRows(module->Memory(), {{228, "23"}, {1004, "FF FF FF FF"}, {1020, "00 00 FF"}});
    // The snapshot stands for the module's own content, with FF in the threshold bytes; the change
    // checks further down compare against it.
    module->Memory().TakeSnapshot();
    TPowerSettings &settings = *module->Button(0)->GetPowerSettings();
    // Set after the snapshot and before the load, so the load has values it could wrongly
    // overwrite.
    settings.Alarm.OnValue = 1000;
    settings.Alarm.OffValue = 500;
    module->LoadFromMemory();
    EXPECT_FALSE(settings.Alarm.Enabled);
    EXPECT_EQ(settings.Alarm.OnValue, 1000) << "0xFFFF is no threshold";
    EXPECT_EQ(settings.Alarm.OffValue, 500) << "0xFFFF is no threshold";

    // The user's thresholds for the disabled alarm: saved, written, reopened.
    settings.Alarm.OnValue = static_cast<int>(settings.QuantizePower(1000));
    // The image stores thresholds, not powers, so only quantized powers come back equal; 500
    // itself might return slightly off.
    settings.Alarm.OffValue = static_cast<int>(settings.QuantizePower(500));
    const int on = settings.Alarm.OnValue;
    const int off = settings.Alarm.OffValue;
    module->SaveToMemory();
    // The image now differs from the snapshot in these bytes, yet protection keeps them from
    // counting as changes to be written.
    for (int a = 1004; a < 1008; ++a) {
        EXPECT_TRUE(module->Memory().IsWriteProtected(a)) << a;
        EXPECT_FALSE(module->Memory().IsChanged(a)) << a;
    }
    EXPECT_FALSE(ImageHas(module->Memory(), {{1004, "FF FF FF FF"}})) << "the image keeps them";
    auto reopened = Make<TXDI7>(0x1324);
    // Both images are handed over, as when a saved project is opened: the thresholds exist only in
    // the first, while the second still holds the module's FF bytes.
    reopened->Memory().RestoreImages(module->Memory().GetMemory(), module->Memory().GetSnapshot());
    reopened->LoadFromMemory();
    const TPowerSettings &again = *reopened->Button(0)->GetPowerSettings();
    EXPECT_FALSE(again.Alarm.Enabled);
    EXPECT_EQ(again.Alarm.OnValue, on);
    EXPECT_EQ(again.Alarm.OffValue, off);

    // Enabled, the same thresholds are bytes to write.
    reopened->Button(0)->GetPowerSettings()->Alarm.Enabled = true;
    // Enabling the alarm lifts the protection, so the same bytes that were kept back now count as
    // changes against the snapshot.
    reopened->SaveToMemory();
    for (int a = 1004; a < 1008; ++a)
        EXPECT_TRUE(reopened->Memory().IsChanged(a)) << a;
    // The threshold is stored low byte first. The shift binds tighter than the or, so only the
    // second byte is moved up.
    EXPECT_EQ(reopened->Memory().GetByte(1004) | reopened->Memory().GetByte(1005) << 8, settings.PowerToThreshold(on));
}

TEST(SevenInputs, ProtectedCounterBytesAndTheIntervalAreKept)
{
    auto module = Make<TXDI7>(0x1324);
    // The counter bytes lie at 228, 233, 238 and 243. These rows fill the four bytes after the
    // first and the four after the last, which run up to the interval at 248.
    PutRows(module->Memory(), {{229, "01 02 03 04"}, {244, "05 06 07 08"}, {248, "09"}});
    module->Memory().TakeSnapshot();
    module->SaveToMemory();
    EXPECT_TRUE(ImageHas(module->Memory(), {{229, "01 02 03 04"}, {244, "05 06 07 08"}, {248, "09"}}));
    // Shows that the save really encoded something; otherwise the checks below would also pass if
    // nothing had been written.
    EXPECT_EQ(module->Memory().GetChangedCount() > 0, true) << "the encoder changed other bytes";
    // The first and last byte of each protected row, then the interval byte.
    for (int a : {229, 232, 244, 247, 248})
        EXPECT_FALSE(module->Memory().IsChanged(a)) << a;
}

TEST(SevenInputs, SendEnergyCountersSendsEveryStoredValue)
{
    TKitEngine engine;
    auto &xdi7 = dynamic_cast<TXDI7 &>(*engine.AddModel(XDI7, 0x30, 0x1500));
    for (int i = 0; i < 4; ++i) {
        TPowerSettings &s = *xdi7.Button(i)->GetPowerSettings();
        s.Pulses = 10;
        s.Energy = 1 + i;
    }
    engine.ClearSent();
    SendEnergyCounters(xdi7);
    // 10 pulses x factor 1.00 (in hundredths) per unit.
    EXPECT_TRUE(FramesAre(engine.Sent(), {{0xFB, 0x30, "AD 00 00 00 00 03 E8"},
                                          {0xFB, 0x30, "AD 01 00 00 00 07 D0"},
                                          {0xFB, 0x30, "AD 02 00 00 00 0B B8"},
                                          {0xFB, 0x30, "AD 03 00 00 00 0F A0"}}));
}

} // namespace

} // namespace
} // namespace push_buttons_v2_test
