/*
 * Checks how push buttons of two generations turn bus frames into state, and how reset, typed
 * views and capability interfaces act on them. A frame goes to a test module, which passes it to
 * its buttons; a button picks out the part meant for its own channel, while a Watch counts the
 * notifications it sends. The frame tables build a fresh module for each row, so no state carries
 * over. Button indexes start at 0 and channel numbers at 1, so Button(1) is channel 2 with bit
 * 0x02.
 */
#include "ButtonModel.h"

#include "bus/Exception.h"
#include "core/Capabilities.h"
#include "core/PushButton.h"

#include <gtest/gtest.h>

namespace push_button_test {
namespace {

namespace {

// Gives a failed check a readable word instead of a number. Callers wrap one side in std::string,
// because comparing two const char pointers would compare addresses and not text.
const char *StatusName(TPushButtonStatus s)
{
    switch (s) {
    case bsReleased:
        return "released";
    case bsPressed:
        return "pressed";
    case bsLongPressed:
        return "long";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

} // namespace

TEST(PushButton, CreationAndReset)
{
    TButtonModule<TPushButton> module(XBT8, "10");
    TPushButton *button = module.Button(0);
    EXPECT_EQ(button->GetTypeId(), chPushButton);
    EXPECT_EQ(button->GetActionType(), TActionTypes({atInitiator}));
    EXPECT_EQ(button->GetStatus(), bsReleased);
    EXPECT_FALSE(button->GetBacklight());
    EXPECT_TRUE(button->GetInvertible());
    // The default is off, so the reset has something to undo.
    button->SetInverted(true);
    button->Reset();
    EXPECT_FALSE(button->GetInverted());

    TButtonModule<TPushButton_V2> second(XBT8B, "20");
    TPushButton_V2 *v2 = second.Button(2);
    EXPECT_EQ(v2->GetActionType(), TActionTypes({atSubject, atInitiator}));
    EXPECT_EQ(v2->GetButtonModeCapability(), 7);
    EXPECT_TRUE(v2->GetBacklight());
    EXPECT_EQ(v2->GetFeedbackEvents(), 7);
    EXPECT_TRUE(v2->GetProgramStepsEnabled());
    EXPECT_EQ(v2->GetPirParams().GetCount(), 1);
    EXPECT_FALSE(v2->HasPowerSettings());

    // Settings are moved off their defaults first, so that the checks after Reset prove that it
    // restored them.
    v2->SetHasFeedback(true);
    v2->SetButtonMode(2);
    v2->SetFirstChannelId(1);
    v2->SetSecondChannelId(4);
    v2->SetAutoReset(true);
    v2->SetFeedbackDisabled(true);
    // 0x0A is binary 1010; the lowest three bits leave 0010, which is 0x02.
    v2->SetFeedbackEvents(0x0A);
    v2->SetLocked(true);
    v2->SetProgramStepsEnabled(false);
    v2->SetResponseTime(3);
    v2->SetInverted(true);
    v2->SetBacklight(false);
    v2->GetPirParams().GetFirstParamSet().Timeout = 9;
    EXPECT_EQ(v2->GetFeedbackEvents(), 0x02) << "three bits only";
    v2->Reset();
    EXPECT_EQ(v2->GetButtonMode(), 0);
    // Button(2) is channel 3, so both ids return to the button's own channel and not to the 1 and
    // 4 set above.
    EXPECT_EQ(v2->GetFirstChannelId(), 3);
    EXPECT_EQ(v2->GetSecondChannelId(), 3);
    EXPECT_FALSE(v2->GetAutoReset());
    EXPECT_FALSE(v2->GetFeedbackDisabled());
    EXPECT_EQ(v2->GetFeedbackEvents(), 7);
    EXPECT_FALSE(v2->GetLocked());
    EXPECT_TRUE(v2->GetProgramStepsEnabled());
    EXPECT_EQ(v2->GetResponseTime(), 0);
    EXPECT_FALSE(v2->GetInverted());
    EXPECT_TRUE(v2->GetBacklight());
    EXPECT_TRUE(v2->GetHasFeedback()) << "reset keeps what the model set";
    // The reset also reaches into the nested parameter set, where the timeout was 9.
    EXPECT_EQ(v2->GetPirParams().GetFirstParamSet().Timeout, 0);
}

TEST(PushButton, ChannelIdsAndDisabledState)
{
    TButtonModule<TPushButton_V2> module(XBT8B, "20");
    TPushButton_V2 *button = module.Button(1);
    // An InternalId that differs from the channel number 2 lets the test see which of the two a
    // getter or a reset uses.
    button->SetInternalId(7);
    button->SetFirstChannelId(0);
    EXPECT_EQ(button->GetFirstChannelId(), 7) << "a stored 0 reads as the InternalId";
    button->SetButtonMode(1);
    button->SetSecondChannelId(5);
    // This drops the mode as well as the ids. The ids become 2, the button's own channel, although
    // the InternalId is still 7.
    button->ResetChannelIds();
    EXPECT_EQ(button->GetButtonMode(), 0);
    EXPECT_EQ(button->GetFirstChannelId(), 2);
    EXPECT_EQ(button->GetSecondChannelId(), 2);

    EXPECT_FALSE(button->IsDisabled());
    button->SetResponseTime(4);
    EXPECT_TRUE(button->IsDisabled()) << "response time 4 disables the input on an address in use";
    // Level 3 takes away the first reason for being disabled, so the next check depends on the
    // address FF alone.
    button->SetResponseTime(3);
    module.Addresses().SetText(QStringLiteral("FF"));
    EXPECT_TRUE(button->IsDisabled());
}

TEST(PushButton, FirstGenerationStatusFrames)
{
    // One frame and its effect. With command 0x00, bytes 1, 2 and 3 are masks of the buttons
    // pressed, released and held long; with 0xEA, byte 3 is a mask of the current state and the
    // other two are ignored. A handled frame gives one notification even if it names another
    // button, plus one for each status change. The row "all three" passes through two pressed
    // states and then the release, which is applied last: 1 + 3 = 4.
    struct Case
    {
        const char *name;
        TPushButtonStatus before;
        std::vector<std::uint8_t> data;
        TPushButtonStatus after;
        int notifications;
    };
    // Button 2 (Id 0x02) on address 0x10, a module with one address.
    const std::vector<Case> cases = {
        {"press", bsReleased, {0x00, 0x02, 0x00, 0x00}, bsPressed, 2},
        {"press of another button", bsReleased, {0x00, 0x01, 0x00, 0x00}, bsReleased, 1},
        {"press again", bsPressed, {0x00, 0x02, 0x00, 0x00}, bsPressed, 1},
        {"long press", bsPressed, {0x00, 0x00, 0x00, 0x02}, bsLongPressed, 2},
        {"release", bsLongPressed, {0x00, 0x00, 0x02, 0x00}, bsReleased, 2},
        {"pressed and released in one frame", bsReleased, {0x00, 0x02, 0x02, 0x00}, bsReleased, 3},
        {"all three", bsReleased, {0x00, 0x03, 0x02, 0x02}, bsReleased, 4},
        {"short frame", bsReleased, {0x00, 0x02}, bsPressed, 2},
        {"sensor pressed", bsReleased, {0xEA, 0x00, 0x00, 0x02}, bsPressed, 2},
        {"sensor released", bsPressed, {0xEA, 0x00, 0x00, 0xFD}, bsReleased, 2},
        {"sensor unchanged", bsReleased, {0xEA, 0x02, 0x02, 0x00}, bsReleased, 1},
        {"other command", bsPressed, {0xED, 0x00, 0x00, 0x00}, bsPressed, 0},
    };
    for (const Case &c : cases) {
        TButtonModule<TPushButton> module(XBT8, "10");
        TPushButton *button = module.Button(1);
        // The starting status is set before the Watch is attached, so it does not add to the
        // count.
        button->SetStatus(c.before);
        Watch watch(button);
        TPacket packet = MakePacket(0x10, {}, ppLow, 0xFF);
        // The size follows the row, so a short row goes out as a short frame.
        packet.SetDataSize(std::uint8_t(c.data.size()));
        for (size_t i = 0; i < c.data.size(); ++i)
            packet.SetData(int(i), c.data[i]);
        module.DispatchPacket(packet);
        EXPECT_EQ(StatusName(button->GetStatus()), std::string(StatusName(c.after))) << c.name;
        EXPECT_EQ(watch.count, c.notifications) << c.name;
        // A long press counts as active too; released is the one inactive status.
        EXPECT_EQ(button->IsActive(), c.after != bsReleased) << c.name;
    }
}

TEST(PushButton, SensorStatusNeedsAModuleOnOneAddress)
{
    // Two addresses: the frame below has bit 0x01 set for button 1, which would press it on a
    // module with one address, yet here it is dropped without a notification.
    TButtonModule<TPushButton> module(XBT8, "10,11");
    Watch watch(module.Button(0));
    module.DispatchPacket(MakePacket(0x10, {0xEA, 0x00, 0x00, 0x01}));
    EXPECT_EQ(module.Button(0)->GetStatus(), bsReleased);
    EXPECT_EQ(watch.count, 0);
}

TEST(PushButton, FramesFromAnotherAddressAreIgnored)
{
    TButtonModule<TPushButton_V2> module(XBT8B, "10,11");
    // Index 1 selects the second address of the list, 0x11, so frames from 0x10 no longer concern
    // this button.
    module.Button(0)->SetAddressIdx(1);
    Watch watch(module.Button(0));
    module.DispatchPacket(MakePacket(0x10, {0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(module.Button(0)->GetStatus(), bsReleased);
    module.DispatchPacket(MakePacket(0x11, {0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(module.Button(0)->GetStatus(), bsPressed);
    // Both notifications come from the second frame, one for the frame and one for the status
    // change. The first frame gave none.
    EXPECT_EQ(watch.count, 2);
}

TEST(PushButton, SecondGenerationInputStatus)
{
    // With command 0xED, byte 1 is a mask of the inputs that are on, byte 4 of the locked ones and
    // byte 5 of those with program steps disabled. A change of lock or program steps adds no
    // notification of its own: those rows expect the single one for the frame, while a press makes
    // it two. In the four-byte frame bytes 4 and 5 are absent, and both settings keep their
    // values.
    struct Case
    {
        const char *name;
        bool local;
        std::vector<std::uint8_t> data;
        TPushButtonStatus status;
        bool locked;
        bool programSteps;
        int notifications;
    };
    // Button 3 (Id 0x04); it starts released, unlocked, program steps on.
    const std::vector<Case> cases = {
        {"pressed", false, {0xED, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, bsPressed, false, true, 2},
        {"nothing for it", false, {0xED, 0xFB, 0x00, 0x00, 0xFB, 0xFB, 0x00}, bsReleased, false, true, 1},
        {"locked", false, {0xED, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00}, bsReleased, true, true, 1},
        {"program steps off", false, {0xED, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}, bsReleased, false, false, 1},
        {"local input keeps its lock", true, {0xED, 0x04, 0x00, 0x00, 0x04, 0x04, 0x00}, bsPressed, false, false, 2},
        {"short frame", false, {0xED, 0x04, 0x00, 0x00}, bsPressed, false, true, 2},
        {"first generation press", false, {0x00, 0x04, 0x00, 0x00}, bsPressed, false, true, 2},
    };
    for (const Case &c : cases) {
        TButtonModule<TPushButton_V2> module(XBT8B, "20");
        TPushButton_V2 *button = module.Button(2);
        // A local button ignores the lock mask but still follows the one for program steps, as its
        // row expects: unlocked, with steps off.
        if (c.local)
            button->SetOptions({coLocal});
        Watch watch(button);
        TPacket packet = MakePacket(0x20, {}, ppLow, 0xFF);
        packet.SetDataSize(std::uint8_t(c.data.size()));
        for (size_t i = 0; i < c.data.size(); ++i)
            packet.SetData(int(i), c.data[i]);
        module.DispatchPacket(packet);
        EXPECT_EQ(StatusName(button->GetStatus()), std::string(StatusName(c.status))) << c.name;
        EXPECT_EQ(button->GetLocked(), c.locked) << c.name;
        // The first-generation frame in the last row also works on this class and leaves lock and
        // program steps as they were.
        EXPECT_EQ(button->GetProgramStepsEnabled(), c.programSteps) << c.name;
        EXPECT_EQ(watch.count, c.notifications) << c.name;
    }
}

TEST(PushButton, EnergyCounterStatus)
{
    // Byte 1 carries the pulses per unit shifted left by two, with the channel bits below them.
    // Bytes 2 to 5 are the signed counter and bytes 6 and 7 the period, high byte first. The
    // pulses times the factor give the divisor: energy is the counter divided by it, so 5000 / (10
    // * 100) = 5, and power is 3600000 divided by divisor times period. In the last row 0xFFFFFFFE
    // is -2, and -2 / (2 * 1) = -1.
    struct Case
    {
        const char *name;
        TEnergyCounterFactor factor;
        TEnergyCounterUnit unit;
        std::vector<std::uint8_t> data;
        double power;
        double energy;
    };
    // The input module's first channel (ChannelIdx 1, channel bits 0).
    const std::vector<Case> cases = {
        // 10 pulses x 100, counter 5000, period 36: 3600000 / 36000 = 100 W x 1000.
        {"kilowatt hours", ef1_00, cuKilowattHour, {0xBE, 10 << 2, 0, 0, 0x13, 0x88, 0, 36}, 100000.0, 5.0},
        {"litres", ef1_00, cuLiter, {0xBE, 10 << 2, 0, 0, 0x13, 0x88, 0, 36}, 100.0, 5.0},
        // 4 pulses x 250 = 1000, period 0xFFFF: no pulses, power turns negative.
        {"no pulses", ef2_50, cuCubicMeter, {0xBE, 4 << 2, 0, 0, 0x03, 0xE8, 0xFF, 0xFF}, -3600000.0 / (1000.0 * 65535), 1.0},
        // A negative counter is read as signed.
        {"negative counter", ef0_01, cuLiter, {0xBE, 2 << 2, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x01}, 1800000.0, -1.0},
    };
    for (const Case &c : cases) {
        TButtonModule<TPushButton_V2> module(XDI7, "30");
        TPushButton_V2 *button = module.Button(0);
        button->CreatePowerSettings();
        // The reset comes before the factor and unit are set, so that it cannot undo the values of
        // the row.
        button->Reset();
        button->GetPowerSettings()->Factor = c.factor;
        button->GetPowerSettings()->UnitType = c.unit;
        Watch watch(button);
        TPacket packet = MakePacket(0x30, {});
        // A full counter frame has eight data bytes; a shorter one is not evaluated.
        packet.SetDataSize(8);
        for (size_t i = 0; i < 8; ++i)
            packet.SetData(int(i), c.data[i]);
        module.DispatchPacket(packet);
        EXPECT_DOUBLE_EQ(button->GetPowerSettings()->Power, c.power) << c.name;
        EXPECT_DOUBLE_EQ(button->GetPowerSettings()->Energy, c.energy) << c.name;
        // Power and energy both change, but the frame gives a single notification.
        EXPECT_EQ(watch.count, 1) << c.name;
    }
}

TEST(PushButton, EnergyCounterFramesThatCannotBeUsedChangeNothing)
{
    TButtonModule<TPushButton_V2> module(XDI7, "30");
    // The two channel bits can name four inputs, and a frame for an input without these settings
    // throws, so four buttons get them.
    for (int i = 0; i < 4; ++i)
        module.Button(i)->CreatePowerSettings();
    module.ResetToDefaults();
    TPowerSettings *first = module.Button(0)->GetPowerSettings();
    TPowerSettings *second = module.Button(1)->GetPowerSettings();
    // Recognisable values, so that a frame that stores even one of its two results is noticed.
    first->Power = 12.5;
    first->Energy = 3.0;
    Watch watch(module.Button(0));

    // For channel 2 only: the first button ignores it.
    module.DispatchPacket(MakePacket(0x30, {0xBE, (5 << 2) | 1, 0, 0, 0, 10, 0, 10}));
    EXPECT_DOUBLE_EQ(first->Power, 12.5);
    // Five pulses times the factor of 100 left by the reset make 500, and the counter is 10, so
    // the energy is 10 / 500 = 0.02.
    EXPECT_DOUBLE_EQ(second->Energy, 10.0 / 500);
    EXPECT_EQ(watch.count, 0);

    // No pulses, no period: refused before anything is stored.
    EXPECT_THROW(module.DispatchPacket(MakePacket(0x30, {0xBE, 0 << 2, 0, 0, 0, 10, 0, 10})), Exception);
    // The frame before has a pulse count of 0, this one a period of 0. Either would make the
    // divisor for the power zero, so both have to be checked before the energy is stored.
    EXPECT_THROW(module.DispatchPacket(MakePacket(0x30, {0xBE, 5 << 2, 0, 0, 0, 10, 0, 0})), Exception);
    EXPECT_DOUBLE_EQ(first->Power, 12.5);
    EXPECT_DOUBLE_EQ(first->Energy, 3.0);
    EXPECT_EQ(watch.count, 0);

    // A short frame is not read past its end.
    module.DispatchPacket(MakePacket(0x30, {0xBE, 5 << 2, 0, 0, 0, 10, 0}));
    // Seven bytes instead of eight: this frame is skipped quietly, while the zero values above
    // throw.
    EXPECT_DOUBLE_EQ(first->Energy, 3.0);

    // A button without energy-counter settings refuses the frame meant for it.
    TButtonModule<TPushButton_V2> plain(XBT8B, "31");
    EXPECT_THROW(plain.DispatchPacket(MakePacket(0x31, {0xBE, 5 << 2, 0, 0, 0, 10, 0, 10})), Exception);
}

TEST(PushButton, TypedViews)
{
    TButtonModule<TPushButton_V2> module(XBT8B, "20", 4);
    // The view covers Button(1) to Button(3) and counts its items from 0, so item 0 is Button(1).
    // Setting the backlight through it must leave Button(0) outside the view alone.
    TPushButtons_V2 view(&module.Channels(), 1, 3);
    EXPECT_EQ(view.GetCount(), 3);
    EXPECT_EQ(view.GetItem(0), module.Button(1));
    view.SetBacklight(false);
    EXPECT_TRUE(module.Button(0)->GetBacklight());
    EXPECT_FALSE(module.Button(1)->GetBacklight());
    EXPECT_FALSE(module.Button(3)->GetBacklight());

    TTestModule relays(XRL4, 0, 2, chRelay);
    // Building a view over channels of another kind succeeds; the type is checked when an item is
    // fetched.
    TPushButtons wrong(&relays.Channels());
    EXPECT_THROW(wrong.GetItem(0), Exception);
}

TEST(PushButton, Capabilities)
{
    TButtonModule<TPushButton> first(XBT8, "10");
    // The lists are compared in order, so the sequence of the names is part of what is fixed here,
    // as well as their presence.
    EXPECT_EQ(GetChannelInterfaceNames(*first.Button(0)),
              QStringList({"IResponseTime", "IButtonStatus", "IInvertible", "ISimulatableInput", "IBacklightIntensity"}));
    TButtonModule<TPushButton_V2> second(XBT8B, "20");
    EXPECT_EQ(GetChannelInterfaceNames(*second.Button(0)),
              QStringList({"IResponseTime", "IButtonMode", "ILedFeedback", "IPowerSettings", "IButtonStatus",
                           "IInvertible", "ISimulatableInput", "ILockable", "IChannelProgramSteps",
                           "IBacklightIntensity"}));

    // The response-time codec reaches the level through the capability.
    TPushButton_V2 *button = second.Button(1);
    button->SetResponseTime(2);
    EXPECT_EQ(FormatResponseTime(*button), 153);
    // Formatting turns a level into its byte and parsing goes back: level 2 gives 153, and 224
    // gives level 3.
    EXPECT_EQ(ParseResponseTime(*button, 224), 3);
    // Level 4 is valid for the second generation, where it disables the input, but it has no byte
    // value here.
    first.Button(0)->SetResponseTime(4);
    EXPECT_THROW(FormatResponseTime(*first.Button(0)), Exception) << "first generation has no disabled level";

    // A dynamic_cast to a reference throws std::bad_cast if the interface is missing, so the cast
    // is a check in itself. The reference refers to the same button, and changes made through
    // either are seen by both.
    auto &status = dynamic_cast<IButtonStatus &>(*button);
    button->SetStatus(bsLongPressed);
    EXPECT_EQ(status.GetButtonStatus(), bsLongPressed);
    auto &backlight = dynamic_cast<IBacklightIntensity &>(*button);
    // The backlight only knows off and on, so the intensity runs from 0 to 1.
    backlight.SetBacklightIntensity(0);
    EXPECT_FALSE(button->GetBacklight());
    EXPECT_EQ(backlight.GetMaxBacklightIntensity(), 1);
    auto &power = dynamic_cast<IPowerSettings &>(*button);
    // The pointer is null until the settings are created, so callers have to test it or ask
    // HasPowerSettings first.
    EXPECT_EQ(power.GetPowerSettings(), nullptr);
    power.CreatePowerSettings();
    EXPECT_TRUE(power.HasPowerSettings());
    EXPECT_TRUE(dynamic_cast<IChannelProgramSteps &>(*button).SupportsProgramSteps());
}

} // namespace
} // namespace push_button_test
