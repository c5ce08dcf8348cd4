// The keypad, the eight-input module and the four-button module with its
// open-collector outputs: channels, the shared layout, type answers, input
// status frames, and the action-map query over a channel's own actions.

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/Frame.h"
#include "core/ModuleInfo.h"
#include "models/KeypadButtons.h"

#include <gtest/gtest.h>

namespace keypad_buttons_test {
namespace {

using namespace kit;

namespace {

// The three fillers below share this part, for properties that TKeypadButtonsModule offers. The
// cast is to a reference, so a module of another class throws std::bad_cast instead of being left
// unfilled.
void FillKeypad(TModule &module, const Initiators &initiators)
{
    auto &keypad = dynamic_cast<TKeypadButtonsModule &>(module);
    keypad.SetCaption(QStringLiteral("Clavier d'entrée"));
    // The two bytes differ on purpose of the check: the layer is stored low byte first, so 0x0304
    // becomes 04 03 and a swapped pair cannot pass unnoticed.
    keypad.SetLayer(0x0304);
    // This is a level, not the stored byte: LayoutRows finds 23 (0x17) at address 160 for a fresh
    // module and reads 46 (0x2E) back as level 1.
    keypad.SetModuleLongPressedDelay(1);
    keypad.Button(0)->SetCaption(QStringLiteral("Famille"));
    keypad.Button(0)->SetResponseTime(2);
    keypad.Button(1)->SetFeedbackEvents(5);
    keypad.GetPrograms().Alarm2().BedTime.SetTime(23, 30);
    TProgramStep_V2 *step = keypad.GetPrograms().Steps().Add();
    step->Channel = keypad.Button(0);
    step->Time = QTime(6, 0);
    step->ActionCode = 1;
    // The code comes from the channel's own catalogue, so the action is one this button accepts on
    // each of the three types. With an empty catalogue there is no item 0, and the action is left
    // out.
    const TBrindoActionsList actions = GetChannelActions(*keypad.Button(0));
    if (actions.GetCount() > 0)
        keypad.Button(0)->Actions().Add(initiators.Button(1, 2), actions.GetItem(0).Code);
}

} // namespace

MODEL_FILLER(XKY8)
{
    FillKeypad(module, initiators);
}

MODEL_FILLER(XDI8)
{
    FillKeypad(module, initiators);
    dynamic_cast<TXDI8 &>(module).SetDualModeLongPressedTime(2);
}

MODEL_FILLER(XBT4)
{
    FillKeypad(module, initiators);
    auto &xbt4 = dynamic_cast<TXBT4 &>(module);
    xbt4.SetDualModeLongPressedTime(0);
    // Backlight and feedback intensity sit next to each other at 162 and 163; two different values
    // show a mix-up between them.
    xbt4.SetBacklightIntensity(99);
    xbt4.SetFeedbackIntensity(150);
    xbt4.SetLedConnectionType(2);
    xbt4.Output(2)->SetCaption(QStringLiteral("Gâche"));
}

namespace {

// Builds a module outside any engine. The address matters: the frames in these tests are made for
// 0x50, and an XBT4 at 0xFF has its outputs disabled.
template <typename T>
std::unique_ptr<T> Make()
{
    auto module = std::make_unique<T>();
    module->SetMainAddress(0x50);
    return module;
}

TEST(KeypadButtons, ChannelsAndDefaults)
{
    auto xky8 = Make<TXKY8>();
    auto xdi8 = Make<TXDI8>();
    auto xbt4 = Make<TXBT4>();
    // The casts give the braced list a single element type, which the loop needs to deduce it; the
    // three classes differ.
    for (TKeypadButtonsModule *m : {static_cast<TKeypadButtonsModule *>(xky8.get()),
                                    static_cast<TKeypadButtonsModule *>(xdi8.get()),
                                    static_cast<TKeypadButtonsModule *>(xbt4.get())}) {
        EXPECT_EQ(m->Memory().GetSize(), 1024);
        EXPECT_EQ(m->GetMaxActions(), 60);
        EXPECT_FALSE(m->SupportsTerminator());
        EXPECT_TRUE(m->GetDynamicAddress());
        for (int i = 0; i < 8; ++i) {
            // A button's id is one bit, 0x01 for index 0 up to 0x80 for index 7, while the
            // internal id counts from one.
            EXPECT_EQ(m->Button(i)->GetId(), 1u << i);
            EXPECT_EQ(m->Button(i)->GetInternalId(), i + 1);
            EXPECT_EQ(m->Button(i)->GetHasFeedback(), m == xbt4.get() && i < 4);
        }
    }
    EXPECT_EQ(xky8->Button(0)->GetCaption(), QStringLiteral("Groupe d'util. 1"));
    EXPECT_EQ(xky8->Button(2)->GetCaption(), QStringLiteral("Alarme sabotage"));
    EXPECT_TRUE(xky8->Button(2)->GetInverted());
    EXPECT_FALSE(xky8->Button(2)->GetInvertible());
    // Virtual names do not follow the index: index 7 is number 5 here but number 7 on the XDI8,
    // and on the XBT4 index 4 is number 1.
    EXPECT_EQ(xky8->Button(7)->GetCaption(), QStringLiteral("Bouton virtuel 5"));
    EXPECT_TRUE(xky8->Button(7)->GetFeedbackDisabled());
    // Eight buttons less the tamper alarm at index 2.
    EXPECT_EQ(xky8->StepButtons().GetCount(), 7);
    EXPECT_FALSE(xky8->StepButtons().Contains(xky8->Button(2))) << "no steps for the tamper alarm";
    // The tamper alarm still counts as a channel: index 3 is channel 4, although the step list
    // skips index 2.
    EXPECT_EQ(xky8->Button(3)->GetChannelIdx(), 4);
    EXPECT_EQ(xdi8->Button(0)->GetCaption(), QStringLiteral("Entrée"));
    EXPECT_EQ(xdi8->Button(7)->GetCaption(), QStringLiteral("Bouton virtuel 7"));
    EXPECT_EQ(xdi8->Button(7)->GetResponseTime(), 4);
    EXPECT_EQ(xbt4->Button(3)->GetCaption(), QStringLiteral("Bouton 4"));
    EXPECT_EQ(xbt4->Button(4)->GetCaption(), QStringLiteral("Bouton virtuel 1"));
    EXPECT_FALSE(xbt4->Button(0)->GetBacklight());
    EXPECT_EQ(xbt4->GetPrograms().Steps().GetMaxCount(), 59);
    EXPECT_EQ(xbt4->GetPrograms().Group().GetCount(), 2);
    for (int j = 0; j < 4; ++j) {
        TOpenCollector *output = xbt4->Output(j);
        EXPECT_EQ(output->GetCaption(), QStringLiteral("Sortie %1").arg(j + 1));
        // Outputs are numbered on from the eight buttons, so the four of them take 9 to 12.
        EXPECT_EQ(output->GetInternalId(), 9 + j);
        EXPECT_EQ(output->GetChannelIdx(), 9 + j);
        EXPECT_EQ(output->GetActionType(), TActionTypes{atSubject});
        EXPECT_FALSE(output->IsActive());
        EXPECT_FALSE(output->GetLocked());
        EXPECT_TRUE(output->GetProgramStepsEnabled());
    }
}

TEST(KeypadButtons, LayoutRows)
{
    auto xky8 = Make<TXKY8>();
    xky8->SetLayer(5);
    xky8->SetCaption(QStringLiteral("Hall"));
    xky8->SaveToMemory();
    // The layer is at 954, low byte first (05 00), and the caption follows at 956 as its
    // characters, closed by FF.
    EXPECT_TRUE(ImageHas(xky8->Memory(), {{160, "17 38 00 00 00 00 00"}, {232, "FF"}, {952, "00 00 05 00 48 61 6C 6C FF"}}));
    auto xdi8 = Make<TXDI8>();
    xdi8->SaveToMemory();
    EXPECT_TRUE(ImageHas(xdi8->Memory(), {{162, "01 40 00 00 00"}}));
    auto xbt4 = Make<TXBT4>();
    xbt4->SetBacklightIntensity(0x90);
    xbt4->SetFeedbackIntensity(0xC0);
    xbt4->SetLedConnectionType(2);
    xbt4->Output(0)->SetCaption(QStringLiteral("Porte"));
    xbt4->SaveToMemory();
    // From 162 come backlight, feedback and LED connection type. Output names start 16 bytes
    // apart: 232 holds the new "Porte", 248 the default "Sortie 2", and 296 (232 + 4 * 16) lies
    // just past the fourth name.
    EXPECT_TRUE(ImageHas(xbt4->Memory(), {{162, "90 C0 02 00 00"},
                                          {232, "50 6F 72 74 65 FF"},
                                          {248, "53 6F 72 74 69 65 20 32"},
                                          {296, "FF"}}));

    // Read back: delay byte 46 is level 1; intensities as stored; an empty
    // output name reads empty; the caption read empty gives the model name.
    struct Case
    {
        std::unique_ptr<TKeypadButtonsModule> module;
    };
    // A plain array lets each unique_ptr be moved in; a std::initializer_list would have to copy
    // them.
    Case cases[] = {{Make<TXKY8>()}, {Make<TXDI8>()}, {Make<TXBT4>()}};
    for (Case &c : cases) {
        TKeypadButtonsModule &m = *c.module;
        // Saving first gives a complete image of valid defaults, so the rows put over it are the
        // only bytes that differ.
        m.SaveToMemory();
        PutRows(m.Memory(), {{160, "2E"}, {162, "00 FF 02"}, {232, "FF"}, {954, "07 01"}, {956, "FF"}});
        // The caption is set after the save, so it is in no image. A decoder that skipped the
        // empty name would leave "Autre" here and fail the check.
        m.SetCaption(QStringLiteral("Autre"));
        m.LoadFromMemory();
        EXPECT_EQ(m.GetModuleLongPressedDelay(), 1) << m.GetTypeId();
        EXPECT_EQ(m.GetLayer(), 0x0107);
        EXPECT_EQ(m.GetCaption(), QString::fromLatin1(ModuleInfos[m.GetTypeId()].Name));
    }
    // The XBT4 is the third case above; its place in the array must stay in step with this index.
    auto &back = dynamic_cast<TXBT4 &>(*cases[2].module);
    EXPECT_EQ(back.GetBacklightIntensity(), 0);
    EXPECT_EQ(back.GetFeedbackIntensity(), 0xFF);
    EXPECT_EQ(back.GetLedConnectionType(), 2);
    EXPECT_EQ(back.Output(0)->GetCaption(), QString());
}

TEST(KeypadButtons, TypeAnswer)
{
    auto xky8 = Make<TXKY8>();
    // The serial is bytes 2 and 3, high byte first (12 34), and the build bytes 5 and 6 (15 02).
    xky8->DispatchPacket(MakeFrame(ppLow, 0x50, {0xFF, 0x42, 0x12, 0x34, 0x00, 0x15, 0x02, 0x01}));
    EXPECT_EQ(xky8->GetSerial(), 0x1234);
    EXPECT_EQ(xky8->GetBuild(), 0x1502);
    EXPECT_EQ(xky8->Memory().GetSize(), 1024);
    // This answer ends at byte 5. Half a build is not taken, so 0x16 changes nothing, but the
    // serial before it is.
    xky8->DispatchPacket(MakeFrame(ppLow, 0x50, {0xFF, 0x42, 0x43, 0x21, 0x00, 0x16}));
    EXPECT_EQ(xky8->GetSerial(), 0x4321);
    EXPECT_EQ(xky8->GetBuild(), 0x1502) << "a short answer keeps the build";
}

TEST(KeypadButtons, InputStatusOfButtonsAndOutputs)
{
    auto xbt4 = Make<TXBT4>();
    int changes = 0;
    TModuleLink link;
    link.OnChange = [&](TModule *) { ++changes; };
    xbt4->AddLink(&link);
    // Button 1 pressed, button 2 locked, button 3 without program steps;
    // output 1 on, output 2 without program steps, output 4 locked.
    xbt4->DispatchPacket(MakeFrame(ppLow, 0x50, {0xED, 0x01, 0x00, 0x80, 0x02, 0x04, 0x00, 0x21}));
    // Byte 1 carries the pressed buttons (01), byte 4 the locked ones (02, button 2) and byte 5
    // those without program steps (04, button 3), one bit per button.
    EXPECT_EQ(xbt4->Button(0)->GetStatus(), bsPressed);
    EXPECT_TRUE(xbt4->Button(1)->GetLocked());
    EXPECT_FALSE(xbt4->Button(2)->GetProgramStepsEnabled());
    // Byte 7 serves the outputs in two halves. In 0x21 the low half, 1, turns output 1 on, and the
    // high half, 2, takes the program steps from output 2.
    EXPECT_TRUE(xbt4->Output(0)->IsOn);
    EXPECT_TRUE(xbt4->Output(0)->GetProgramStepsEnabled());
    EXPECT_FALSE(xbt4->Output(1)->IsOn);
    EXPECT_FALSE(xbt4->Output(1)->GetProgramStepsEnabled());
    EXPECT_TRUE(xbt4->Output(2)->GetProgramStepsEnabled());
    EXPECT_FALSE(xbt4->Output(0)->GetLocked());
    // Output locks are the high half of byte 3: 0x80 is the fourth output.
    EXPECT_TRUE(xbt4->Output(3)->GetLocked());
    EXPECT_GE(changes, 1);

    // Short frames: what is missing stays.
    changes = 0;
    xbt4->DispatchPacket(MakeFrame(ppLow, 0x50, {0xED}));
    EXPECT_EQ(changes, 0);
    // Bytes 1 to 3 are present and zero. Button locks (byte 4) and output states (byte 7) are
    // missing and must hold, while the output locks in byte 3 are cleared.
    xbt4->DispatchPacket(MakeFrame(ppLow, 0x50, {0xED, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(xbt4->Button(1)->GetLocked());
    EXPECT_TRUE(xbt4->Output(0)->IsOn);
    EXPECT_FALSE(xbt4->Output(1)->GetProgramStepsEnabled());
    EXPECT_FALSE(xbt4->Output(3)->GetLocked()) << "byte 3 came";
    // The link is declared after the module and so destroyed before it; it must be taken off while
    // both exist.
    xbt4->RemoveLink(&link);

    // A reset enables the output's program steps until the next report.
    xbt4->Output(1)->Reset();
    EXPECT_TRUE(xbt4->Output(1)->GetProgramStepsEnabled());
}

TEST(KeypadButtons, OutputsFollowTheLedConnectionType)
{
    auto xbt4 = Make<TXBT4>();
    xbt4->SetLedConnectionType(0);
    EXPECT_TRUE(xbt4->Output(0)->GetDisabled());
    xbt4->SetLedConnectionType(2);
    EXPECT_FALSE(xbt4->Output(0)->GetDisabled());
    // The connection type is still 2 here, so the missing address alone disables the output.
    xbt4->SetMainAddress(0xFF);
    EXPECT_TRUE(xbt4->Output(0)->GetDisabled()) << "no address";
}

TEST(KeypadButtons, ChannelUsesActionMap)
{
    TKitEngine engine;
    auto &xdi8 = dynamic_cast<TXDI8 &>(*engine.AddModel(XDI8, 0x50, 0x1500));
    TPushButton_V2 *button = xdi8.Button(0);
    const TBrindoActionsList actions = GetChannelActions(*button);
    ASSERT_GE(actions.GetCount(), 2) << "the catalogue gives this button two actions";
    const TBrindoAction &first = actions.GetItem(0);
    const TBrindoAction *other = nullptr;
    // The second action needs a map of its own; otherwise the last two checks would ask the same
    // question twice.
    for (const TBrindoAction &a : actions)
        if (a.Map != first.Map) {
            other = &a;
            break;
        }
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(ChannelUsesActionMap(*button, first.Map)) << "no own actions";
    // The button only initiates an action of another channel: not counted.
    xdi8.Button(1)->Actions().Add(button, first.Code);
    // The action belongs to button 1's list, and the query looks only at the list of the channel
    // it is given.
    EXPECT_FALSE(ChannelUsesActionMap(*button, first.Map));
    button->Actions().Add(engine.Button(0, 0), first.Code);
    button->Actions().Add(engine.Button(0, 1), other->Code);
    EXPECT_TRUE(ChannelUsesActionMap(*button, first.Map));
    EXPECT_TRUE(ChannelUsesActionMap(*button, other->Map));
}

} // namespace

// A double-mode record of button 5 whose first channel byte is 0 (the
// button itself) and whose second names that same button: it reads as a
// normal button, and the image it writes reads back the same.
TEST(KeypadButtons, DoubleModeOnItsOwnChannelReadsAsNormal)
{
    auto module = Make<TXBT4>();
    module->SetBuild(0xFFFF);
    module->SaveToMemory();
    const std::uint8_t own = static_cast<std::uint8_t>(module->Button(4)->GetFirstChannelId());
    // Button records are 20 bytes long, so index 4 starts at 80 and the bytes changed below are
    // 97, 98 and 99.
    const int record = 20 * 4;
    module->Memory().SetByteRaw(record + 17, 0x00);
    module->Memory().SetByteRaw(record + 18, own);
    // Bit 0 is the double-mode flag: 0x27 has it set, and the 0x26 expected further down is the
    // same byte without it.
    module->Memory().SetByteRaw(record + 19, 0x27);
    module->LoadFromMemory();
    EXPECT_EQ(module->Button(4)->GetButtonMode(), 0);

    module->SaveToMemory();
    EXPECT_EQ(module->Memory().GetByte(record + 19), 0x27) << "an unchanged save keeps the bytes read";
    // As long as the read image is remembered, a save of unchanged content keeps its bytes.
    // Forgetting it makes the next save write what the encoder derives from the decoded button.
    module->ForgetReadImage();
    module->SaveToMemory();
    const Bytes first = module->Memory().GetMemory();
    EXPECT_EQ(first[record + 19], 0x26) << "the encoder drops the double-mode flag";
    auto again = Make<TXBT4>();
    again->SetBuild(0xFFFF);
    module->Memory().CopyTo(again->Memory());
    again->LoadFromMemory();
    EXPECT_EQ(again->Button(4)->GetButtonMode(), 0);
    again->SaveToMemory();
    EXPECT_EQ(again->Memory().GetMemory(), first);
}

} // namespace
} // namespace keypad_buttons_test
