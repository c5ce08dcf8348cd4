/*
 * Tests how the settings of a module's push buttons are packed into module memory and read back,
 * in two layouts: one with shared bytes that hold a bit per button, and one with a 20-byte record
 * per button. The fixture supplies a module and a typed view for both. The tests set buttons up,
 * encode them through the view, then check single bytes, or reset the buttons and decode to see
 * what returns. Buttons and memory are separate state, so a reset of the buttons leaves the
 * encoded bytes in place. The last tests use modules that the codec must refuse without changing
 * anything.
 */
#include "ButtonModel.h"

#include "bus/Exception.h"
#include "core/PushButtonSettings.h"

#include <gtest/gtest.h>

namespace push_button_settings_test {
namespace {

namespace {

// The block starts away from address 0, so code that forgot to add the offset would miss the bytes
// checked here. Positions written as A + n are relative to this start.
constexpr int A = 0x20;

// Plain copy of one button's settings, so the expected values survive a reset of the button. Read
// and Variety fill it by position: a new or moved field has to be changed in both brace lists, and
// in Write and Same, or it goes untested.
struct Settings
{
    QString caption;
    std::uint8_t responseTime;
    bool inverted;
    bool backlight;
    bool feedbackDisabled;
    std::uint8_t feedbackEvents;
    bool programStepsEnabled;
    bool locked;
    bool autoReset;
    std::uint8_t mode;
    int first;
    int second;
};

Settings Read(TPushButton_V2 *b)
{
    // The getters must stay in the field order of Settings. Swapping two of the same type, such as
    // the lock and auto reset, would still compile.
    return {b->GetCaption(),         b->GetResponseTime(), b->GetInverted(),  b->GetBacklight(),
            b->GetFeedbackDisabled(), b->GetFeedbackEvents(), b->GetProgramStepsEnabled(), b->GetLocked(),
            b->GetAutoReset(),        b->GetButtonMode(),   b->GetFirstChannelId(), b->GetSecondChannelId()};
}

void Write(TPushButton_V2 *b, const Settings &s)
{
    b->SetCaption(s.caption);
    b->SetResponseTime(s.responseTime);
    b->SetInverted(s.inverted);
    b->SetBacklight(s.backlight);
    b->SetFeedbackDisabled(s.feedbackDisabled);
    b->SetFeedbackEvents(s.feedbackEvents);
    b->SetProgramStepsEnabled(s.programStepsEnabled);
    b->SetLocked(s.locked);
    b->SetAutoReset(s.autoReset);
    b->SetButtonMode(s.mode);
    b->SetFirstChannelId(s.first);
    b->SetSecondChannelId(s.second);
}

// Lock and program steps are compared only when asked for, because the record layout has no place
// for them.
bool Same(const Settings &a, const Settings &b, bool withLockAndSteps)
{
    return a.caption == b.caption && a.responseTime == b.responseTime && a.inverted == b.inverted
           && a.backlight == b.backlight && a.feedbackDisabled == b.feedbackDisabled
           && a.feedbackEvents == b.feedbackEvents && a.autoReset == b.autoReset && a.mode == b.mode
           && a.first == b.first && a.second == b.second
           && (!withLockAndSteps || (a.programStepsEnabled == b.programStepsEnabled && a.locked == b.locked));
}

// Eight buttons of a bit-mask module (XBT8B) and of a record module (XKY8).
struct ButtonSettings : ::testing::Test
{
    TButtonModule<TPushButton_V2> bitMask{XBT8B, "10", 8, 512};
    TButtonModule<TPushButton_V2> records{XKY8, "20", 8, 512};
    // Members are constructed in the order they are declared, so the views have to stay below the
    // modules whose channel lists they take.
    TPushButtons_V2 bitMaskView{&bitMask.Channels()};
    TPushButtons_V2 recordView{&records.Channels()};

    // A different setting for every button.
    std::vector<Settings> Variety() const
    {
        // The fields repeat with different periods (2, 3, 4, 5 and 8), which helps to expose a bit
        // written for the wrong button or into the wrong field.
        std::vector<Settings> all;
        for (int k = 0; k < 8; ++k) {
            const std::uint8_t mode = std::uint8_t(k % 3);
            // For k = 5 the mode is 2, the first channel (5 + 2) % 8 + 1 = 8 and the second (5 +
            // 4) % 8 + 1 = 2, so a range may also run downwards. In mode 2 the two channels differ
            // for each k, which matters because no flag bit separates that mode from normal mode,
            // just the channel bytes.
            all.push_back({QStringLiteral("Bouton %1").arg(k + 1), std::uint8_t(k % 5), k % 2 == 1, k % 3 != 0,
                           k % 4 == 1, std::uint8_t(k % 8), k % 3 != 2, k == 5, k == 2 || k == 6, mode,
                           mode == 2 ? (k + 2) % 8 + 1 : k + 1, mode == 0 ? k + 1 : (k + 4) % 8 + 1});
        }
        return all;
    }
};

} // namespace

TEST_F(ButtonSettings, TheLayoutFollowsTheModuleType)
{
    EXPECT_TRUE(UsesBitMaskButtonSettings(bitMaskView));
    EXPECT_FALSE(UsesBitMaskButtonSettings(recordView));
    for (TModuleType type : {XBT6, XBT2, XDI7, XRX8}) {
        TButtonModule<TPushButton_V2> module(type, "30", 2, 256);
        EXPECT_TRUE(UsesBitMaskButtonSettings(TPushButtons_V2(&module.Channels())));
    }
    // The prefix of a type does not decide the layout: XBT6 and XDI7 use bit masks, while XBT4 and
    // XDI8 use records.
    for (TModuleType type : {XGL4, XLC1, XEG4, XDI8, XBT4}) {
        TButtonModule<TPushButton_V2> module(type, "30", 2, 256);
        EXPECT_FALSE(UsesBitMaskButtonSettings(TPushButtons_V2(&module.Channels())));
    }
}

TEST_F(ButtonSettings, BitMaskBytes)
{
    TModuleMemory &memory = bitMask.Memory();
    // These four positions lie inside the block but belong to no setting. They get recognisable
    // values first, so the checks at the end can tell whether the encoder left them alone.
    memory.SetByte(A + 138, 0x5A);
    memory.SetByte(A + 143, 0xA5);
    memory.SetByte(A + 144, 0x11);
    memory.SetByte(A + 150, 0x22);
    bitMask.Button(0)->SetCaption(QStringLiteral("Entrée"));
    bitMask.Button(1)->SetInverted(true);
    bitMask.Button(1)->SetResponseTime(4);
    bitMask.Button(2)->SetButtonMode(1);
    bitMask.Button(2)->SetSecondChannelId(5);
    bitMask.Button(3)->SetFeedbackEvents(0x05);
    bitMask.Button(4)->SetLocked(true);
    bitMask.Button(5)->SetProgramStepsEnabled(false);
    bitMask.Button(6)->SetFeedbackDisabled(true);
    bitMask.Button(6)->SetBacklight(false);
    bitMask.Button(7)->SetButtonMode(2);
    bitMask.Button(7)->SetFirstChannelId(2);
    bitMask.Button(7)->SetSecondChannelId(4);
    bitMask.Button(7)->SetAutoReset(true);

    EncodePushButtonSettings(memory, bitMaskView, A);
    const TRawMemory once = memory.GetMemory();
    // The second pass runs over bytes that are already filled, so a step that toggled bits instead
    // of setting them would show up as a difference.
    EncodePushButtonSettings(memory, bitMaskView, A);
    EXPECT_EQ(memory.GetMemory(), once) << "encoding twice gives the same bytes";

    EXPECT_EQ(memory.ReadString(A, 16), QStringLiteral("Entrée"));
    // The text takes six bytes, with one for the accented letter, so offset 6 is the first byte
    // after it.
    EXPECT_EQ(memory.GetByte(A + 6), 0xFF);
    EXPECT_EQ(memory.GetByte(A + 128), 5) << "level 0 of XBT8B";
    // Response times take one byte per button from offset 128. Button(1) has level 4, which is
    // stored as 255.
    EXPECT_EQ(memory.GetByte(A + 129), 255);
    // Bit k belongs to Button(k), and in this byte and the ones at 137 and 139 a cleared bit marks
    // the unusual state. Button(1) is inverted: 0xFF without 0x02 is 0xFD. Button(6) has backlight
    // and feedback off: 0xFF without 0x40 is 0xBF.
    EXPECT_EQ(memory.GetByte(A + 136), 0xFD) << "not inverted";
    EXPECT_EQ(memory.GetByte(A + 137), 0xBF) << "backlight";
    EXPECT_EQ(memory.GetByte(A + 139), 0xBF) << "feedback enabled";
    // Each of the three feedback events has its own byte. Button(3) has events 0x05, bits 0 and 2,
    // so just the middle byte loses its bit 0x08 and becomes 0xF7.
    EXPECT_EQ(memory.GetByte(A + 140), 0xFF);
    EXPECT_EQ(memory.GetByte(A + 141), 0xF7);
    EXPECT_EQ(memory.GetByte(A + 142), 0xFF);
    // From here the sense is the other way round: a set bit marks the unusual state. Button(5)
    // gives 0x20, Button(4) 0x10 and Button(7) 0x80.
    EXPECT_EQ(memory.GetByte(A + 145), 0x20) << "program steps disabled";
    EXPECT_EQ(memory.GetByte(A + 146), 0x10) << "locked";
    EXPECT_EQ(memory.GetByte(A + 172), 0x80) << "auto reset";
    // Only Button(2) is flagged. Button(7) is in multiple mode, and its bit 0x80 stays clear.
    EXPECT_EQ(memory.GetByte(A + 173), 0x04) << "double mode";
    // Button 3 (Id 4) in double mode with second channel 5.
    EXPECT_EQ(memory.GetByte(A + 160), 0x04);
    // The channel pairs start at offset 156 with two bytes per button, so button 3 is at 156 + 2 *
    // 2 = 160. Channel n is stored as bit n - 1, which makes channel 5 the value 0x10.
    EXPECT_EQ(memory.GetByte(A + 161), 0x10);
    // Normal mode: both bytes the own channel.
    EXPECT_EQ(memory.GetByte(A + 156), 0x01);
    EXPECT_EQ(memory.GetByte(A + 157), 0x01);
    // Multiple mode from channel 2 to channel 4.
    EXPECT_EQ(memory.GetByte(A + 170), 0x02);
    EXPECT_EQ(memory.GetByte(A + 171), 0x08);
    // Bytes between the settings keep whatever they held.
    EXPECT_EQ(memory.GetByte(A + 138), 0x5A);
    EXPECT_EQ(memory.GetByte(A + 143), 0xA5);
    EXPECT_EQ(memory.GetByte(A + 144), 0x11);
    EXPECT_EQ(memory.GetByte(A + 150), 0x22);
}

TEST_F(ButtonSettings, BitMaskRoundTrip)
{
    const std::vector<Settings> variety = Variety();
    for (int k = 0; k < 8; ++k)
        Write(bitMask.Button(k), variety[size_t(k)]);
    EncodePushButtonSettings(bitMask.Memory(), bitMaskView, A);
    const TRawMemory bytes = bitMask.Memory().GetMemory();

    // Without this reset the buttons would still hold the values written above, and the comparison
    // would pass even if the decoder did nothing.
    bitMask.ResetToDefaults();
    DecodePushButtonSettings(bitMask.Memory(), bitMaskView, A);
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(Same(Read(bitMask.Button(k)), variety[size_t(k)], true)) << "button " << k + 1;
    // Encoding the decoded buttons again compares the whole memory, which also covers bytes that
    // no getter reflects.
    EncodePushButtonSettings(bitMask.Memory(), bitMaskView, A);
    EXPECT_EQ(bitMask.Memory().GetMemory(), bytes);
}

TEST_F(ButtonSettings, BitMaskChannelBytesThatNameNoButton)
{
    TModuleMemory &memory = bitMask.Memory();
    EncodePushButtonSettings(memory, bitMaskView, A);
    // Button 2 in multiple mode from a channel the module does not have.
    memory.SetByte(A + 158, 0x03);
    // With one bit per channel, 0x03 names no single channel. The decoder then drops the second
    // channel too, although 0x08 is a valid channel 4, and falls back to the button's own channel
    // 2.
    memory.SetByte(A + 159, 0x08);
    // Button 3 in double mode with second channel 8.
    memory.SetByte(A + 160, 0x04);
    // 0x80 is bit 7, channel 8, the highest one of this module, so it is accepted.
    memory.SetByte(A + 161, 0x80);
    // Only button 3 gets the double bit. Button 2's bit 0x02 stays clear, so its differing channel
    // bytes ask for multiple mode.
    memory.SetByte(A + 173, 0x04);
    DecodePushButtonSettings(memory, bitMaskView, A);
    EXPECT_EQ(bitMask.Button(1)->GetButtonMode(), 0) << "works as a normal button";
    EXPECT_EQ(bitMask.Button(1)->GetFirstChannelId(), 2);
    EXPECT_EQ(bitMask.Button(1)->GetSecondChannelId(), 2);
    EXPECT_EQ(bitMask.Button(2)->GetButtonMode(), 1);
    EXPECT_EQ(bitMask.Button(2)->GetFirstChannelId(), 3);
    EXPECT_EQ(bitMask.Button(2)->GetSecondChannelId(), 8);
}

TEST_F(ButtonSettings, BitMaskCaptionStartingWithZeroKeepsTheCurrentCaption)
{
    // The default and the current caption differ here, so the test can tell a kept caption from a
    // restored one.
    bitMask.Button(0)->InitCaption(QStringLiteral("Défaut"));
    bitMask.Button(0)->SetCaption(QStringLiteral("Actuel"));
    EncodePushButtonSettings(bitMask.Memory(), bitMaskView, A);
    bitMask.Memory().SetByte(A, 0x00);
    DecodePushButtonSettings(bitMask.Memory(), bitMaskView, A);
    EXPECT_EQ(bitMask.Button(0)->GetCaption(), QStringLiteral("Actuel"));
    // The rest of the old text is still in memory; the first byte alone makes the caption empty.
    bitMask.Memory().SetByte(A, 0xFF);
    DecodePushButtonSettings(bitMask.Memory(), bitMaskView, A);
    EXPECT_EQ(bitMask.Button(0)->GetCaption(), QStringLiteral("Défaut")) << "an empty text restores the default";
}

TEST_F(ButtonSettings, RecordBytes)
{
    TModuleMemory &memory = records.Memory();
    records.Button(1)->SetFirstChannelId(2);
    records.Button(2)->SetButtonMode(1);
    records.Button(2)->SetSecondChannelId(7);
    records.Button(2)->SetResponseTime(3);
    records.Button(2)->SetInverted(true);
    records.Button(2)->SetFeedbackEvents(0x03);
    records.Button(2)->SetCaption(QStringLiteral("Porte"));
    records.Button(3)->SetButtonMode(2);
    records.Button(3)->SetFirstChannelId(4);
    records.Button(3)->SetSecondChannelId(6);
    records.Button(3)->SetAutoReset(true);
    records.Button(3)->SetFeedbackDisabled(true);
    records.Button(3)->SetBacklight(false);
    // Record k starts at A + 20 * k: 16 bytes of caption, then the response time at 16, the two
    // channels at 17 and 18 as plain numbers, and the flags at 19.
    EncodePushButtonSettings(memory, recordView, A);

    // Button 2 in normal mode with first channel 2: 2 twice.
    EXPECT_EQ(memory.GetByte(A + 20 + 17), 2);
    EXPECT_EQ(memory.GetByte(A + 20 + 18), 2);
    EXPECT_EQ(memory.GetByte(A + 20 + 16), 1) << "level 0 of XKY8";
    // Flags of a button at its defaults: bit 0 (double mode) and bit 1 (auto reset) are clear, the
    // other six are set.
    EXPECT_EQ(memory.GetByte(A + 20 + 19), 0xFC);
    const int b = A + 40;
    EXPECT_EQ(memory.ReadString(b, 16), QStringLiteral("Porte"));
    EXPECT_EQ(memory.GetByte(b + 5), 0xFF);
    EXPECT_EQ(memory.GetByte(b + 16), 84);
    EXPECT_EQ(memory.GetByte(b + 17), 3);
    EXPECT_EQ(memory.GetByte(b + 18), 7);
    // 0x3D is 0011 1101: bit 0 is set for double mode, bits 4 and 5 hold the events 0x03 with bit
    // 6 clear, and bit 7 is clear because the button is inverted.
    EXPECT_EQ(memory.GetByte(b + 19), 0x3D);
    EXPECT_EQ(memory.GetByte(A + 60 + 17), 4);
    EXPECT_EQ(memory.GetByte(A + 60 + 18), 6);
    // 0xF2 is 1111 0010: auto reset sets bit 1, while backlight off and feedback disabled clear
    // bits 2 and 3. Multiple mode leaves bit 0 clear.
    EXPECT_EQ(memory.GetByte(A + 60 + 19), 0xF2);
    EXPECT_EQ(memory.GetByte(A + 160), 0xFF) << "nothing past the eighth record";

    records.ResetToDefaults();
    DecodePushButtonSettings(memory, recordView, A);
    EXPECT_EQ(records.Button(1)->GetButtonMode(), 0);
    EXPECT_EQ(records.Button(2)->GetButtonMode(), 1);
    EXPECT_EQ(records.Button(2)->GetSecondChannelId(), 7);
    EXPECT_EQ(records.Button(2)->GetResponseTime(), 3);
    EXPECT_TRUE(records.Button(2)->GetInverted());
    EXPECT_EQ(records.Button(2)->GetFeedbackEvents(), 0x03);
    EXPECT_EQ(records.Button(2)->GetCaption(), QStringLiteral("Porte"));
    EXPECT_EQ(records.Button(3)->GetButtonMode(), 2);
    EXPECT_TRUE(records.Button(3)->GetAutoReset());
    EXPECT_TRUE(records.Button(3)->GetFeedbackDisabled());
    EXPECT_FALSE(records.Button(3)->GetBacklight());
}

TEST_F(ButtonSettings, RecordRoundTripAndFlagByte)
{
    const std::vector<Settings> variety = Variety();
    for (int k = 0; k < 8; ++k)
        Write(records.Button(k), variety[size_t(k)]);
    EncodePushButtonSettings(records.Memory(), recordView, A);
    const TRawMemory bytes = records.Memory().GetMemory();
    records.ResetToDefaults();
    DecodePushButtonSettings(records.Memory(), recordView, A);
    // Lock and program steps are left out: caption, response time, channels and eight used flag
    // bits fill the 20 bytes.
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(Same(Read(records.Button(k)), variety[size_t(k)], false)) << "button " << k + 1;
    EncodePushButtonSettings(records.Memory(), recordView, A);
    EXPECT_EQ(records.Memory().GetMemory(), bytes);

    // Flag byte 0x7C: no double bit, no auto reset, backlight, feedback on,
    // all three feedback bits, inverted.
    records.Memory().SetByte(A + 17, 1);
    // Channels 1 and 3 differ and the double bit is clear, so the button must come back in
    // multiple mode.
    records.Memory().SetByte(A + 18, 3);
    // Button 1 was left with backlight off, no feedback events and not inverted, so these three
    // results can only come from this byte.
    records.Memory().SetByte(A + 19, 0x7C);
    // The bit-mask layout keeps the current caption in this case; the record layout falls back to
    // the default.
    records.Memory().SetByte(A, 0x00);
    DecodePushButtonSettings(records.Memory(), recordView, A);
    TPushButton_V2 *first = records.Button(0);
    EXPECT_EQ(first->GetButtonMode(), 2);
    EXPECT_FALSE(first->GetAutoReset());
    EXPECT_TRUE(first->GetBacklight());
    EXPECT_FALSE(first->GetFeedbackDisabled());
    EXPECT_EQ(first->GetFeedbackEvents(), 7);
    EXPECT_TRUE(first->GetInverted());
    EXPECT_EQ(first->GetCaption(), first->GetDefaultCaption()) << "a caption that starts with 0 reads as empty";
}

TEST_F(ButtonSettings, ALongerCaptionSizeStaysInItsSixteenBytes)
{
    // The larger size lets the button hold 40 characters, which would run through the captions of
    // buttons 2 and 3 if they were not cut at 16.
    bitMask.Button(0)->SetCaptionSize(64);
    bitMask.Button(0)->SetCaption(QString(40, QLatin1Char('x')));
    bitMask.Button(1)->SetCaption(QStringLiteral("Deux"));
    EncodePushButtonSettings(bitMask.Memory(), bitMaskView, A);
    EXPECT_EQ(bitMask.Memory().ReadString(A + 16, 16), QStringLiteral("Deux"));
    records.Button(7)->SetCaptionSize(64);
    records.Button(7)->SetCaption(QString(40, QLatin1Char('y')));
    EncodePushButtonSettings(records.Memory(), recordView, A);
    // The last record starts at A + 140, and 40 characters would run across its byte 16. Level 0
    // of this module type is stored as 1.
    EXPECT_EQ(records.Memory().GetByte(A + 140 + 16), 1) << "the response time is not overwritten";
}

TEST_F(ButtonSettings, ABlockThatDoesNotFitChangesNothing)
{
    // Eight records need 8 * 20 = 160 bytes, ten more than this memory has, even from address 0.
    TButtonModule<TPushButton_V2> small(XKY8, "40", 8, 150);
    TPushButtons_V2 view(&small.Channels());
    const TRawMemory before = small.Memory().GetMemory();
    EXPECT_THROW(EncodePushButtonSettings(small.Memory(), view, 0), ERangeError);
    EXPECT_EQ(small.Memory().GetMemory(), before);
    small.Button(0)->SetCaption(QStringLiteral("Gardé"));
    // The range has to be checked before the first button is touched, or some buttons would
    // already have new settings when the error is thrown.
    EXPECT_THROW(DecodePushButtonSettings(small.Memory(), view, 0), ERangeError);
    EXPECT_EQ(small.Button(0)->GetCaption(), QStringLiteral("Gardé"));

    // The bit-mask block reaches offset 173, so it would fit from address 0. From 30 it ends at 30
    // + 174 = 204, past the 200 bytes.
    TButtonModule<TPushButton_V2> bitMaskSmall(XBT8B, "41", 8, 200);
    EXPECT_THROW(EncodePushButtonSettings(bitMaskSmall.Memory(), TPushButtons_V2(&bitMaskSmall.Channels()), 30),
                 ERangeError);
}

TEST_F(ButtonSettings, AModuleTypeWithoutAResponseTimeTable)
{
    // 256 bytes from address 0 leave room for either layout, so the error cannot come from the
    // block size.
    TButtonModule<TPushButton_V2> relay(XRL4, "50", 2, 256);
    TPushButtons_V2 view(&relay.Channels());
    const TRawMemory before = relay.Memory().GetMemory();
    EXPECT_THROW(EncodePushButtonSettings(relay.Memory(), view, 0), Exception);
    EXPECT_EQ(relay.Memory().GetMemory(), before);
    relay.Button(0)->SetCaption(QStringLiteral("Gardé"));
    // As with the range, the table must be looked up before a caption or any other setting is
    // stored.
    EXPECT_THROW(DecodePushButtonSettings(relay.Memory(), view, 0), Exception);
    EXPECT_EQ(relay.Button(0)->GetCaption(), QStringLiteral("Gardé"));
}

} // namespace
} // namespace push_button_settings_test
