/*
 * Pins the small conversion helpers to literal results: integer clamping and byte packing, bit
 * fields inside parameter bytes, address and number texts, splitting, command names, durations and
 * the Windows-1252 code page. Nearly all the tests are plain calls with no shared state. The
 * exception is the address notation, a global flag that changes how addresses are read and
 * written, which is why those tests run in a fixture that puts it back. A changed table entry or
 * text format therefore shows up as a failed comparison here.
 */
#include "bus/BusCommands.h"
#include "bus/CommandNames.h"
#include "bus/Exception.h"
#include "bus/Utils.h"
#include "support/ScopedValue.h"

#include <QSet>
#include <gtest/gtest.h>

namespace utils_test {
namespace {

namespace {

// Restores the address notation after each test.
class AddressNotation : public ::testing::Test
{
protected:
    // A fresh fixture is built for each test, so the value saved is the one in force just before
    // it, and it comes back even when a failed assertion leaves the test early.
    TScopedValue<bool> notation{UseDecimalAddresses};
};

TEST(Utils, NumbersAndBytes)
{
    // A signed 24-bit number runs from -8388608 to 8388607; values beyond either end stick to that
    // end and do not wrap.
    EXPECT_EQ(ClampInt24(9000000), 8388607);
    EXPECT_EQ(ClampInt24(-9000000), -8388608);
    EXPECT_EQ(ClampInt24(-5), -5);
    // The lowest byte comes first, so 0x80 in the third place sets the sign bit of 0x800000. In
    // the same order 0x34, 0x12, 0x00 reads as 0x1234.
    EXPECT_EQ(Int24FromBytes(0x00, 0x00, 0x80), -8388608);
    EXPECT_EQ(Int24FromBytes(0xFF, 0xFF, 0x7F), 8388607);
    EXPECT_EQ(Int24FromBytes(0xFF, 0xFF, 0xFF), -1);
    EXPECT_EQ(Int24FromBytes(0x34, 0x12, 0x00), 0x1234);
    // The limits follow the value: low first, then high.
    EXPECT_EQ(ClampByte(5, 10, 20), 10);
    EXPECT_EQ(ClampByte(25, 10, 20), 20);
    EXPECT_EQ(ClampToByte(-3), 0);
    EXPECT_EQ(ClampToByte(300), 255);
    EXPECT_EQ(EnsureRangeInt(5, 10, 3), 10) << "Low wins when Low > High";
    // Bytes are numbered from the lowest, so byte 2 of 0x123456 is 0x12 and byte 0 is 0x56.
    EXPECT_EQ(GetByte2(0x123456), 0x12);
    EXPECT_EQ(GetByte1(0x123456), 0x34);
    EXPECT_EQ(GetByte0(0x123456), 0x56);
    // The first argument gives the low nibble and the second the high one. Only the low four bits
    // of each count: 0x1A gives A, 0x2B gives B, together 0xBA.
    EXPECT_EQ(NibblesToByte(0x1A, 0x2B), 0xBA);
    EXPECT_TRUE(TestBits(0xF3, 0x33));
    EXPECT_FALSE(TestBits(0xF3, 0x0C));
    // The middle argument is a bit index and not a mask: index 3 sets 0x08, and clearing index 0
    // of 0xFF leaves 0xFE.
    EXPECT_EQ(SetBitValue(0x00, 3, 1), 0x08);
    EXPECT_EQ(SetBitValue(0xFF, 0, 0), 0xFE);
    EXPECT_EQ(BitsToByte(true, false, false, false, false, false, false, true), 0x81);
    EXPECT_EQ(ByteToBinStr(0x81), QStringLiteral("10000001"));
    EXPECT_TRUE(ByteInArray(7, {1, 7, 9}));
    EXPECT_FALSE(ByteInArray(8, {1, 7, 9}));
}

TEST(Utils, RoundToStepRoundsHalfToEven)
{
    // The second argument is the number of steps in one unit, not the size of a step. 1.125 * 4 is
    // 4.5, which goes to the even 4 and back to 1.0; 1.375 * 4 is 5.5, which goes to 6 and gives
    // 1.5. These inputs have exact binary forms, so they are true ties, where rounding half up
    // would give 1.25 for the first.
    EXPECT_DOUBLE_EQ(RoundToStep(1.125, 4), 1.0);
    EXPECT_DOUBLE_EQ(RoundToStep(1.375, 4), 1.5);
    EXPECT_DOUBLE_EQ(RoundToStep(2.25, 10), 2.2);
    EXPECT_DOUBLE_EQ(RoundToStep(-1.375, 4), -1.5);
}

TEST(Utils, ParameterBytes)
{
    // Layout of a colour byte: bit 7 is blink, bits 5 and 6 hold the priority, bits 0 to 4 the
    // colour number. Priority 3 is 0x60, so on top of blink it gives 0xE0, and 0xE5 reads back as
    // priority 3, colour 5.
    EXPECT_EQ(SetColorBlink(0x00, true), 0x80);
    EXPECT_EQ(SetColorPriority(0x80, 3), 0xE0);
    EXPECT_EQ(GetColorPriority(0xE5), 3);
    EXPECT_EQ(GetColorNumber(0xE5), 5);
    EXPECT_EQ(SetColorNumber(0x80, 31), 0x9F);
    // The page sits in the high nibble and the edges in the low one: bit 0 left, bit 1 top, bit 2
    // right, bit 3 bottom. 0x05 is therefore left and right, and taking top out of 0x0F leaves
    // 0x0D.
    EXPECT_EQ(SetEdgePage(0x05, 0x1A), 0xA5) << "only the low four bits of the page";
    EXPECT_EQ(GetEdgePage(0xA5), 0x0A);
    EXPECT_TRUE(GetLeftEdge(0x05));
    EXPECT_FALSE(GetTopEdge(0x05));
    EXPECT_TRUE(GetRightEdge(0x05));
    EXPECT_EQ(SetBottomEdge(0x00, true), 0x08);
    EXPECT_EQ(SetTopEdge(0x0F, false), 0x0D);
    // Bit 7 is the key-press flag and the low five bits are the page: 17 is 0x11, which with the
    // flag makes 0x91.
    EXPECT_EQ(SetUnlockOnKeyPress(0x00, true), 0x80);
    EXPECT_EQ(SetUnlockPage(0x80, 17), 0x91);
    EXPECT_EQ(GetUnlockPage(0x91), 17);
    EXPECT_TRUE(GetUnlockOnKeyPress(0x91));
}

TEST(Utils, FieldSettersReplaceTheirFieldWhenSetAgain)
{
    // An editor that changes a colour or a page twice must not mix the two.
    EXPECT_EQ(SetColorNumber(SetColorNumber(0xE0, 5), 10), 0xEA);
    EXPECT_EQ(GetColorNumber(SetColorNumber(0xFF, 0)), 0);
    // ORing 2 onto page 17 would leave page 19, that is 0x93.
    EXPECT_EQ(SetUnlockPage(SetUnlockPage(0x80, 17), 2), 0x82);
    EXPECT_EQ(SetUnlockPage(0x7F, 0), 0x60) << "bits 5 and 6 stay";
    // Runs from 0x1F over 0x7F to 0x3F: the second call has to clear both priority bits before it
    // sets one, and the colour number 31 stays untouched.
    EXPECT_EQ(SetColorPriority(SetColorPriority(0x1F, 3), 1), 0x3F);
    // Page 9 gives 0x95 and page 6 then 0x65; without clearing, 9 and 6 would merge into F.
    EXPECT_EQ(SetEdgePage(SetEdgePage(0x05, 9), 6), 0x65);
}

TEST_F(AddressNotation, AddressTexts)
{
    // In decimal notation there is no padding, and a number outside 0 to 255 is written as the
    // nearest limit.
    notation.Set(true);
    EXPECT_EQ(AddressToStr(10), QStringLiteral("10"));
    EXPECT_EQ(AddressToStr(300), QStringLiteral("255"));
    EXPECT_EQ(AddressToStr(-4), QStringLiteral("0"));
    int address = -1;
    EXPECT_FALSE(TryStrToAddress(QStringLiteral("1F"), address));
    // Unreadable text turns into 0, which is also a valid number, so a caller that must tell the
    // two apart needs TryStrToAddress().
    EXPECT_EQ(StrToAddress(QStringLiteral("1F")), 0);
    EXPECT_TRUE(TryStrToAddress(QStringLiteral("31"), address));
    EXPECT_EQ(address, 31);

    // In hexadecimal notation the text has at least two lower-case digits. The "1F" refused above
    // is now read as 31, because the flag governs reading as well as writing.
    notation.Set(false);
    EXPECT_EQ(AddressToStr(10), QStringLiteral("0a"));
    EXPECT_EQ(AddressToStr(300), QStringLiteral("ff"));
    EXPECT_TRUE(TryStrToAddress(QStringLiteral("1F"), address));
    EXPECT_EQ(address, 31);
    // Reading and writing differ here: 0x1FF is accepted on the way in, while AddressToStr() would
    // limit it to "ff".
    EXPECT_TRUE(TryStrToAddress(QStringLiteral("1ff"), address)) << "no range check";
    EXPECT_EQ(address, 0x1FF);
    EXPECT_FALSE(TryStrToAddress(QStringLiteral("zz"), address));
}

TEST(Utils, NumberTexts)
{
    // Serial numbers use four upper-case hex digits with leading zeros, unlike the lower-case
    // address texts.
    EXPECT_EQ(SerialToStr(0xab1), QStringLiteral("0AB1"));
    EXPECT_EQ(BuildToStr(0x1933), QStringLiteral("1933"));
    EXPECT_EQ(StrToIntZero(QStringLiteral("42")), 42);
    // One stray character spoils the whole text; the leading 4 is not kept.
    EXPECT_EQ(StrToIntZero(QStringLiteral("4x2")), 0);
    EXPECT_EQ(HexToIntDef(QStringLiteral("FF"), -1), 255);
    // The second argument comes back when the text is not hexadecimal; -1 cannot be mistaken for
    // the 255 that "FF" gives.
    EXPECT_EQ(HexToIntDef(QStringLiteral("G1"), -1), -1);
    EXPECT_EQ(HexDigitValue(QLatin1Char('7')), 7);
    EXPECT_EQ(HexDigitValue(QLatin1Char('C')), 12);
    // A character that is not accepted yields 0, the same as the digit zero, so callers have to
    // pass upper-case digits.
    EXPECT_EQ(HexDigitValue(QLatin1Char('c')), 0) << "lower case is not a digit here";
    EXPECT_EQ(HexDigitValue(QLatin1Char('x')), 0);
}

TEST(Utils, Splitting)
{
    // Spaces around the parts and a separator at the end bring out the difference: SplitToList()
    // trims each part and SplitToArray() keeps the spaces, while both return an empty last part
    // after the final separator.
    const QString text = QStringLiteral("a ; b ;");
    EXPECT_EQ(SplitToList(text, QStringLiteral(";")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()}));
    EXPECT_EQ(SplitToArray(text, QStringLiteral(";")),
              (QStringList{QStringLiteral("a "), QStringLiteral(" b "), QString()}));
    // Two separators make three parts, the empty one included.
    EXPECT_EQ(SplitToArray(text, QStringLiteral(";")).size(), CountSubStr(text, QStringLiteral(";")) + 1);
    EXPECT_EQ(CountSubStr(QStringLiteral("aaaa"), QStringLiteral("aa")), 2) << "non-overlapping";
    // An empty search text counts as not found.
    EXPECT_EQ(CountSubStr(QStringLiteral("abc"), QString()), 0);
    EXPECT_EQ(SplitToList(QStringLiteral("AbA"), QStringLiteral("b")).size(), 2);
    EXPECT_EQ(SplitToList(QStringLiteral("ABA"), QStringLiteral("b")).size(), 1) << "case-sensitive";
}

TEST(Utils, StrArrayToByteArray)
{
    EXPECT_EQ(StrArrayToByteArray({QStringLiteral("0"), QStringLiteral("255"), QStringLiteral("12")}),
              (TMyByteArray{0, 255, 12}));
    // Just above the range, just below it, not a number, and empty. Each is paired with a valid
    // "12", so one bad item must reject the whole list.
    for (const char *bad : {"256", "-1", "x", ""}) {
        try {
            StrArrayToByteArray({QStringLiteral("12"), QString::fromLatin1(bad)});
            // FAIL() records the failure and returns from the test; it throws nothing that the
            // handler below could catch.
            FAIL() << bad;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Not a byte"));
        }
    }
}

TEST(Utils, DocumentsFolderIsKnown)
{
    // The path depends on the machine and the user, so only its presence can be checked.
    EXPECT_FALSE(GetMyDocumentsFolder().isEmpty());
}

TEST(CommandNames, NamesAndUnknownCodes)
{
    EXPECT_EQ(CommandToStr(0xFF), QStringLiteral("Module type"));
    EXPECT_EQ(CommandToStr(0xCA), QStringLiteral("Write memory block"));
    // Two codes may share one name: 0x66 and 0xCA here, 0x69 and 0xC9 in the next check. The
    // totals further down depend on these pairs.
    EXPECT_EQ(CommandToStr(0x66), QStringLiteral("Write memory block"));
    EXPECT_EQ(CommandToStr(0x69), CommandToStr(0xC9));
    EXPECT_EQ(CommandToStr(0x00), QStringLiteral("Button status"));
    EXPECT_EQ(CommandToStr(0xBC), QStringLiteral("Sensor progam availability"));
    // A code without a name is shown as two lower-case hex digits after "Unknown ", a prefix the
    // count below uses to tell the two kinds apart.
    EXPECT_EQ(CommandToStr(0x18), QStringLiteral("Unknown 18"));
    EXPECT_EQ(CommandToStr(0xA8), QStringLiteral("Unknown a8"));
    EXPECT_EQ(CommandToStr(0x1D), QStringLiteral("Unknown 1d"));

    int known = 0;
    QSet<QString> names;
    // The counter is an int because a byte would wrap from 255 to 0 and the loop would never end.
    for (int c = 0; c < 256; ++c) {
        const QString name = CommandToStr(static_cast<std::uint8_t>(c));
        if (!name.startsWith(QStringLiteral("Unknown "))) {
            ++known;
            names.insert(name);
        }
    }
    // A newly named code raises this number by one, and the one below as well if its name is new.
    EXPECT_EQ(known, 123);
    // Two fewer than the known codes, because each of the two shared pairs adds a single name to
    // the set.
    EXPECT_EQ(names.size(), 121);
}

TEST(CommandNames, NamedCommandBytesCarryTheirLogNames)
{
    // Each named command byte against the name the packet log shows for it:
    // a constant with a wrong byte shows up here under another name.
    struct Case
    {
        std::uint8_t code;
        const char *name;
    };
    // The block read and block write names each appear twice, once for the bootloader command and
    // once for the ordinary one, since the log gives both the same text.
    const Case cases[] = {
        {CmdButtonStatus, "Button status"},
        {CmdSwitchRelayOff, "Switch relay off"},
        {CmdSwitchRelayOn, "Switch relay on"},
        {CmdStartTimer, "Start timer"},
        {CmdSwitchBlindOff, "Switch blind off"},
        {CmdBlindUp, "Blind up"},
        {CmdBlindDown, "Blind down"},
        {CmdSetDimValue, "Set dim value"},
        {CmdStartDimmerTimer, "Start dimmer timer"},
        {CmdBusOff, "Bus off"},
        {CmdBusActive, "Bus active"},
        {CmdBufferFull, "Buffer full"},
        {CmdBufferReady, "Buffer ready"},
        {CmdStartBlinkTimer, "Start blink timer"},
        {CmdInterfaceStatus, "Interface status"},
        {CmdSliderStatus, "Slider status"},
        {CmdStopDimming, "Stop dimming"},
        {CmdSetPreviousDimValue, "Set previous dim value"},
        {CmdForcedOff, "Forced off"},
        {CmdCancelForcedOff, "Cancel forced off"},
        {CmdForcedOn, "Forced on"},
        {CmdCancelForcedOn, "Cancel forced on"},
        {CmdInhibit, "Inhibit"},
        {CmdCancelInhibit, "Cancel inhibit"},
        {CmdSetBlindPosition, "Set blind position"},
        {CmdEnterBootloaderRequest, "Enter bootloader request"},
        {CmdBootloaderInfo, "Bootloader info"},
        {CmdEnterBootloader, "Enter bootloader"},
        {CmdAbortBootloader, "Abort bootloader"},
        {CmdExitBootloader, "Exit bootloader"},
        {CmdBootloaderStarted, "Bootloader started"},
        {CmdBootloaderWriteMemoryBlock, "Write memory block"},
        {CmdMemoryBlockStatus, "Memory block status"},
        {CmdWriteConfirmation, "Write confirmation"},
        {CmdBootloaderReadMemoryBlock, "Read memory block"},
        {CmdWriteAddress, "Write address"},
        {CmdWriteSubaddress, "Write subaddress"},
        {CmdSensorRawData, "Sensor raw data"},
        {CmdLightValueRequest, "Light value request"},
        {CmdPowerUp, "Power up"},
        {CmdSensorReadoutText, "Sensor readout in text string"},
        {CmdEnableSunriseSunset, "Enable/disable sunrise/sunset"},
        {CmdDaylightSavingStatus, "Daylight savings status"},
        {CmdModuleSubtype, "Module subtype"},
        {CmdDisableProgram, "Disable program"},
        {CmdEnableProgram, "Enable program"},
        {CmdSelectProgram, "Select program"},
        {CmdRfReceiverStatus, "RF rcv status"},
        {CmdRfLearningMode, "RF learning mode"},
        {CmdRfCode, "RF code"},
        {CmdDate, "Date"},
        {CmdVariableDimmerStatus, "Variable dimmer status"},
        {CmdSensorSettingsPart4, "Sensor settings part 4"},
        {CmdSensorConfigRequest, "Sensor config request"},
        {CmdSensorConfigStatus, "Sensor config status"},
        {CmdSensorProgramAvailability, "Sensor progam availability"},
        {CmdEnergyCounterStatusRequest, "Energy counter status request"},
        {CmdEnergyCounterStatus, "Energy counter status"},
        {CmdSetSensorProgramLocation, "Set sensor program location"},
        {CmdReadProgramStep, "Read program step"},
        {CmdProgramStepInfo, "Program step info"},
        {CmdWriteProgramStep, "Write program step"},
        {CmdSetAlarmClock, "Set alarm clock"},
        {CmdTemperatureControllerStatus, "Temperature controller status"},
        {CmdSetSensorZone, "Set sensor zone"},
        {CmdSensorSettingsPart3, "Sensor settings part 3"},
        {CmdStatisticsRequest, "Statistics request"},
        {CmdStatisticsData, "Statistics data"},
        {CmdReadMemoryBlock, "Read memory block"},
        {CmdWriteMemoryBlock, "Write memory block"},
        {CmdMemoryDump, "Memory dump"},
        {CmdMemoryBlock, "Memory block"},
        {CmdLcdPart1, "LCD part 1"},
        {CmdLcdPart2, "LCD part 2"},
        {CmdLcdPart3, "LCD part 3"},
        {CmdLcdPart4, "LCD part 4"},
        {CmdEnableTimerChannels, "Enable timer channels"},
        {CmdResetLcdBacklight, "Reset LCD backlight"},
        {CmdResetPushButtonBacklight, "Reset pushbutton backlight"},
        {CmdSetButtonBacklight, "Set button backlight"},
        {CmdBacklightStatusRequest, "Backlight status request"},
        {CmdBacklightStatus, "Backlight status"},
        {CmdClockRequest, "Clock request"},
        {CmdRealTimeClockStatus, "Realtime clock status"},
        {CmdErrorCounterRequest, "Error counter request"},
        {CmdErrorCounter, "Error counter"},
        {CmdComfortMode, "Comfort mode"},
        {CmdDayMode, "Day mode"},
        {CmdNightMode, "Night mode"},
        {CmdSafeMode, "Safe mode"},
        {CmdCoolingMode, "Cooling mode"},
        {CmdHeatingMode, "Heating mode"},
        {CmdLockLocalControl, "Lock local control"},
        {CmdUnlockLocalControl, "Unlock local control"},
        {CmdSetDefaultSleepTime, "Set default sleep time"},
        {CmdSetTemperature, "Set temp"},
        {CmdTemperatureRequest, "Temperature request"},
        {CmdSensorTemperature, "Sensor temperature"},
        {CmdRequestSettings, "Request settings"},
        {CmdSensorSettings1, "Sensor settings 1"},
        {CmdSensorSettings2, "Sensor settings 2"},
        {CmdTemperatureSensorStatus, "Temp sensor status"},
        {CmdIrModuleStatus, "IR module status"},
        {CmdBlindStatus, "Blind status"},
        {CmdInputSwitchStatus, "Input switch status"},
        {CmdDimmerStatus, "Dimmer status"},
        {CmdNameRequest, "Name request"},
        {CmdNamePart1, "Name part 1"},
        {CmdNamePart2, "Name part 2"},
        {CmdNamePart3, "Name part 3"},
        {CmdSetLcdBacklight, "Set LCD backlight"},
        {CmdUpdateLed, "Update led"},
        {CmdClearLed, "Clear led"},
        {CmdSetLed, "Set led"},
        {CmdBlinkLedSlow, "Blink led slow"},
        {CmdBlinkLedFast, "Blink led fast"},
        {CmdBlinkLedVeryFast, "Blink led very fast"},
        {CmdStatusRequest, "Status request"},
        {CmdRelayStatus, "Relay status"},
        {CmdWriteMemory, "Write memory"},
        {CmdReadMemory, "Read memory"},
        {CmdMemoryData, "Memory data"},
        {CmdModuleType, "Module type"},
    };
    // The name is turned into a std::string so that the macro compares characters; two char
    // pointers would be compared by address.
    for (const Case &c : cases)
        EXPECT_EQ(CommandToStr(c.code).toStdString(), c.name);
}

TEST(CommandNames, DurationTexts)
{
    // Seconds stand alone below one minute, and a whole number of minutes drops them. Zero counts
    // as a whole number of minutes, hence "0 min." and not "0s".
    EXPECT_EQ(DurationToStr(59), QStringLiteral("59s"));
    EXPECT_EQ(DurationToStr(60), QStringLiteral("1 min."));
    EXPECT_EQ(DurationToStr(61), QStringLiteral("1 min. 1s"));
    EXPECT_EQ(DurationToStr(0), QStringLiteral("0 min."));
    // Minutes are the largest unit: 3725 is 62 * 60 + 5, and the hour is not split off.
    EXPECT_EQ(DurationToStr(3725), QStringLiteral("62 min. 5s"));
}

TEST(Windows1252, TableAndRoundTrip)
{
    // The byte literal for the degree sign is cut in two because a hex escape takes in every hex
    // digit that follows, and C is one. The third case covers characters whose code page byte
    // differs from their Unicode value, such as the euro sign at 0x80; the accented letters of the
    // fourth have the same value in both.
    const std::pair<const char *, QByteArray> cases[] = {
        {"abc=1,5", QByteArray("abc=1,5")},
        {"°C", QByteArray("\xB0" "C")},
        {"€ – ‘x’ “y” … Œœ Šš Žž Ÿ ƒ ™", QByteArray("\x80 \x96 \x91x\x92 \x93y\x94 \x85 \x8C\x9C \x8A\x9A \x8E\x9E \x9F \x83 \x99")},
        {"éèàçÿ", QByteArray("\xE9\xE8\xE0\xE7\xFF")},
    };
    for (const auto &[text, bytes] : cases) {
        EXPECT_EQ(ToWindows1252(QString::fromUtf8(text)), bytes) << text;
        EXPECT_EQ(FromWindows1252(bytes), QString::fromUtf8(text)) << text;
    }
    // What the code page lacks becomes "?"; its unassigned bytes come back as
    // the control characters of the same value.
    EXPECT_EQ(ToWindows1252(QString::fromUtf8("Ω→\u0081")), QByteArray("??\x81"));
    // These five are the bytes the code page leaves unassigned.
    EXPECT_EQ(FromWindows1252(QByteArray("\x81\x8D\x8F\x90\x9D")), QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D"));
    // A UTF-8 degree sign read as the code page: its lead byte shows as "Â".
    EXPECT_EQ(FromWindows1252(QByteArray("\xC2\xB0" "C")), QString::fromUtf8("Â°C"));
    // Starts with a zero byte, so the conversions must go by length and not stop at the first
    // null.
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every.append(static_cast<char>(b));
    // The full round trip depends on the unassigned bytes coming back as control characters; a "?"
    // in place of one of them would lose its value.
    EXPECT_EQ(ToWindows1252(FromWindows1252(every)), every);
}

} // namespace

} // namespace
} // namespace utils_test
