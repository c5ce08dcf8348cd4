/*
 * Checks the optional capabilities of modules and channels: finding them through the accessors,
 * turning times into memory bytes and back, resetting and loading programs, and the frames that
 * the senders put on the bus. Test models supply modules with or without a given capability, and a
 * missing one is expected to raise an exception whose text is compared. For the senders, a module
 * gets its address and is attached to a TTestBrindo, which collects packets in SentPackets;
 * SentData then flattens them for comparison. The list grows over a test, so it is cleared where a
 * second group of frames is checked.
 */
#include "ProgramModel.h"

#include "bus/Exception.h"
#include "support/ExceptionText.h"
#include "core/CapParameters.h"
#include "core/ModuleSenders.h"

#include <gtest/gtest.h>

#include <functional>

namespace capabilities_test {
namespace {

namespace {

// Turns each packet into one row, the address first and the data bytes after it, so {0x20, 0xD7}
// is a single data byte sent to address 0x20. Priority is not part of the row and has to be
// checked separately.
std::vector<std::vector<std::uint8_t>> SentData(const TTestBrindo &engine)
{
    std::vector<std::vector<std::uint8_t>> frames;
    for (const TPacket &packet : engine.SentPackets) {
        std::vector<std::uint8_t> data{packet.GetAddress()};
        for (int i = 0; i < packet.GetDataSize(); ++i)
            data.push_back(packet.GetData(i));
        frames.push_back(data);
    }
    return frames;
}

} // namespace

TEST(Capabilities, AccessorsNameTheMissingCapability)
{
    TTestModule relay(XRL4);
    struct Case
    {
        const char *expected;
        std::function<void()> call;
    };
    // The texts are compared in full, so a change of wording has to be made here too.
    // SendActiveProgram reports the same text as GetProgramsInterface, while the two alarm
    // accessors share one capability and differ only in the prefix.
    const Case cases[] = {
        {"Module does not support programs", [&] { GetProgramsInterface(relay); }},
        {"GetSolarCalendarFromInterface: object does not support SolarCalendar",
         [&] { GetSolarCalendarFromInterface(relay); }},
        {"GetAlarm1FromInterface: object does not support Alarm", [&] { GetAlarm1FromInterface(relay); }},
        {"GetAlarm2FromInterface: object does not support Alarm", [&] { GetAlarm2FromInterface(relay); }},
        {"GetTimeFromInterface: object does not support Time", [&] { GetTimeFromInterface(relay); }},
        {"Module does not support programs", [&] { SendActiveProgram(relay); }},
        {"Module does not support auto-send interval", [&] { SendModuleAutoSendInterval(relay); }},
        {"Channel does not support auto-send interval", [&] { SendChannelAutoSendInterval(*relay.Channel(0)); }},
        {"Channel does not support ResponseTime!", [&] { ParseResponseTime(*relay.Channel(0), 0); }},
        {"Channel does not support ResponseTime!", [&] { FormatResponseTime(*relay.Channel(0)); }},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExceptionText(c.call), QString::fromUtf8(c.expected));
}

TEST(Capabilities, ProgramsComeBeforeTheOwnAlarmsAndCalendar)
{
    TTestProgramModule programs;
    // Addresses are compared, not values: the accessor must return the object inside the program
    // collection, since a copy would swallow changes made through it.
    EXPECT_EQ(&GetAlarm1FromInterface(programs), &programs.GetPrograms().Alarm1());
    EXPECT_EQ(&GetAlarm2FromInterface(programs), &programs.GetPrograms().Alarm2());
    EXPECT_EQ(&GetSolarCalendarFromInterface(programs), &programs.GetPrograms().Calendar());
    EXPECT_EQ(&GetTimeFromInterface(programs).GetTime(), &programs.GetTime());
    EXPECT_EQ(ProgramStepGroupOf(programs), &programs.GetPrograms().Group());

    TTestBlindModule blinds;
    EXPECT_EQ(&GetAlarm1FromInterface(blinds), &blinds.GetAlarm1());
    EXPECT_EQ(&GetAlarm2FromInterface(blinds), &blinds.GetAlarm2());
    EXPECT_EQ(&GetSolarCalendarFromInterface(blinds), &blinds.GetSolarCalendar());
    // A module without programs gives a null group here instead of an exception, so callers have
    // to test for it.
    EXPECT_EQ(ProgramStepGroupOf(blinds), nullptr);

    TProgramCollection &collection = programs.GetPrograms();
    EXPECT_EQ(&collection.GetAlarm(0), &collection.Alarm1());
    EXPECT_EQ(&collection.GetAlarm(1), &collection.Alarm2());
    // An index past the second alarm is not refused but gives the second alarm.
    EXPECT_EQ(&collection.GetAlarm(5), &collection.Alarm2());
}

TEST(Capabilities, InterfaceNamesInDeclarationOrder)
{
    TTestProgramModule programs;
    TTestBlindModule blinds;
    TTestModule relay;
    EXPECT_EQ(GetModuleInterfaceNames(programs), QStringList({"IPrograms", "ITime"}));
    EXPECT_EQ(GetModuleInterfaceNames(blinds), QStringList({"ITime", "IClockAlarms", "ISunriseSunset"}));
    EXPECT_TRUE(GetModuleInterfaceNames(relay).isEmpty());
    // The size is fixed here, so adding or removing a module interface means changing this number
    // as well.
    EXPECT_EQ(ModuleInterfaceNames().size(), 17);

    auto *button = programs.Channels().Add(std::make_unique<TTestResponseChannel>(&programs.Channels(), 0x10));
    EXPECT_EQ(GetChannelInterfaceNames(*button), QStringList({"IResponseTime"}));
    EXPECT_TRUE(GetChannelInterfaceNames(*relay.Channel(0)).isEmpty());
    // The 24 channel interfaces, then the two that modules and channels share.
    EXPECT_EQ(ChannelInterfaceNames().size(), 26);
}

TEST(ResponseTime, BytesByModuleType)
{
    struct Case
    {
        TModuleType type;
        std::array<int, 5> bytes; // -1: level 4 is refused
    };
    // The rows form three groups: one starts at 1 with steps of 28, one starts at 1 with steps
    // near 76, and one starts at 5. Within the last group some types have no level 4.
    const Case cases[] = {
        {XEG1, {1, 28, 56, 84, 255}},   {XKY8, {1, 28, 56, 84, 255}},    {XBT4, {1, 28, 56, 84, 255}},
        {XLC1, {1, 76, 153, 224, 255}}, {XGL4M_2, {1, 76, 153, 224, 255}}, {XIF8, {5, 76, 153, 224, 255}},
        {XRL1D, {5, 76, 153, 224, 255}}, {XRX8, {5, 76, 153, 224, 255}},   {XBT8, {5, 76, 153, 224, -1}},
        {XDI6, {5, 76, 153, 224, -1}},  {XBT4D, {5, 76, 153, 224, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        for (int level = 0; level < 5; ++level) {
            const int expected = c.bytes[static_cast<std::size_t>(level)];
            // For these types level 4 raises when formatted, and the byte 255 that stands for it
            // elsewhere reads as level 0.
            if (expected < 0) {
                EXPECT_EQ(ExceptionText([&] { FormatResponseTimeForType(c.type, static_cast<std::uint8_t>(level)); }),
                          QStringLiteral("FormatResponseTime_Normal does not support Disabled!"));
                EXPECT_EQ(ParseResponseTimeForType(c.type, 255), 0);
                continue;
            }
            EXPECT_EQ(FormatResponseTimeForType(c.type, static_cast<std::uint8_t>(level)), expected);
            EXPECT_EQ(ParseResponseTimeForType(c.type, static_cast<std::uint8_t>(expected)), level);
        }
        // Any other byte reads as level 0.
        EXPECT_EQ(ParseResponseTimeForType(c.type, 0), 0);
        // Bytes must match a table entry exactly: 77 lies next to 76 but does not count as level
        // 1.
        EXPECT_EQ(ParseResponseTimeForType(c.type, 77), 0);
    }
    // A level beyond 4: 1 for the newest types, 0 for the others.
    EXPECT_EQ(FormatResponseTimeForType(XEG2M, 9), 1);
    EXPECT_EQ(FormatResponseTimeForType(XGL1, 9), 0);
    // XBT8 raises for level 4 but not for level 9. The 0 it returns is also not its byte for level
    // 0, which is 5.
    EXPECT_EQ(FormatResponseTimeForType(XBT8, 9), 0);
}

TEST(ResponseTime, UnknownTypesAndChannels)
{
    // XRL4 and XDV4 have no response time table, so even level or byte 0 raises, and the text
    // names the type.
    EXPECT_EQ(ExceptionText([] { ParseResponseTimeForType(XRL4, 0); }),
              QStringLiteral("Don't know how to ParseReponseTime for TypeId XRL4"));
    EXPECT_EQ(ExceptionText([] { FormatResponseTimeForType(XDV4, 0); }),
              QStringLiteral("Don't know how to FormatReponseTime for TypeId XDV4"));

    TTestModule panel(XEG4, 16, 0);
    auto *button = panel.Channels().Add(std::make_unique<TTestResponseChannel>(&panel.Channels(), 0x01));
    button->Level = 4;
    // The channel overloads take the table from the type of the module that owns the channel; XEG4
    // uses the one with 28, 56, 84 and 255.
    EXPECT_EQ(FormatResponseTime(*button), 255);
    EXPECT_EQ(ParseResponseTime(*button, 56), 2);
}

// The codecs for channel classes that carry the response time in their type
// and the general ones give the same byte for every level, the same level
// for every byte, and raise alike where a type has no table or no level 4.
TEST(ResponseTime, TypedAndGeneralCodecsAgree)
{
    // Joins error text and value into one string, so two codecs agree only if both match. The
    // value stays -1 when the codec throws, which keeps a failure apart from a returned 0.
    auto outcome = [](const std::function<int()> &codec) {
        int value = -1;
        const QString error = ExceptionText([&] { value = codec(); });
        return error + QStringLiteral(" / %1").arg(value);
    };
    for (TModuleType type : {XEG4, XLC1, XBT8, XIF8, XRL4}) {
        SCOPED_TRACE(static_cast<int>(type));
        TTestModule module(type, 16, 0);
        auto *typed = module.Channels().Add(std::make_unique<TTestResponseChannel>(&module.Channels(), 0x01));
        // The same object seen through its base class. Overloads are chosen by the static type, so
        // this reference selects the general codec and the pointer above the typed one.
        const TChannel &general = *typed;
        // Level 5 lies beyond the tables and is included to compare the fallback values. XBT8
        // contributes the refused level 4, and XRL4 the type without a table.
        for (int level = 0; level < 6; ++level) {
            typed->Level = static_cast<std::uint8_t>(level);
            EXPECT_EQ(outcome([&] { return FormatResponseTime(*typed); }),
                      outcome([&] { return FormatResponseTime(general); }))
                << level;
        }
        for (int byte = 0; byte < 256; ++byte) {
            const auto value = static_cast<std::uint8_t>(byte);
            EXPECT_EQ(outcome([&] { return ParseResponseTime(*typed, value); }),
                      outcome([&] { return ParseResponseTime(general, value); }))
                << byte;
        }
    }
}

TEST(LongPress, BytesByModuleType)
{
    TTestModule newest(XDI8, 16, 0);
    TTestModule other(XBT8B, 16, 0);
    struct Case
    {
        const TModule *module;
        std::array<int, 3> time;
        std::array<int, 2> delay;
    };
    // XDI8 and XBT8B stand for the two scales. Entry n of an array is the byte for level n, so 56
    // is level 1 on the first scale and 153 is level 1 on the second.
    const Case cases[] = {{&newest, {28, 56, 84}, {23, 46}}, {&other, {76, 153, 224}, {64, 128}}};
    for (const Case &c : cases) {
        for (int level = 0; level < 3; ++level) {
            EXPECT_EQ(FormatDualModeLongPressedTime(*c.module, static_cast<std::uint8_t>(level)), c.time[level]);
            EXPECT_EQ(ParseDualModeLongPressedTime(*c.module, static_cast<std::uint8_t>(c.time[level])), level);
        }
        // The two settings fall back in opposite directions. An unknown pressed time becomes level
        // 2, the longest, both when formatting 7 and when parsing 0. An unknown delay becomes
        // level 0, the shortest, both when formatting 2 and when parsing 0xFF.
        EXPECT_EQ(FormatDualModeLongPressedTime(*c.module, 7), c.time[2]);
        EXPECT_EQ(ParseDualModeLongPressedTime(*c.module, 0), 2);
        for (int level = 0; level < 2; ++level) {
            EXPECT_EQ(FormatModuleLongPressedDelay(*c.module, static_cast<std::uint8_t>(level)), c.delay[level]);
            EXPECT_EQ(ParseModuleLongPressedDelay(*c.module, static_cast<std::uint8_t>(c.delay[level])), level);
        }
        EXPECT_EQ(FormatModuleLongPressedDelay(*c.module, 2), c.delay[0]);
        EXPECT_EQ(ParseModuleLongPressedDelay(*c.module, 0xFF), 0);
    }
}

TEST(ModulePrograms, ResetGivesTheProgramDefaults)
{
    TTestProgramModule module;
    TProgramCollection &programs = module.GetPrograms();
    module.GetPrograms().Group().AddStepType(0, 0, nullptr);
    // These values differ from the defaults checked below. A field left at its default would pass
    // even if the reset skipped it.
    programs.ActiveProgram = 3;
    programs.Alarm1().Enabled = false;
    programs.Alarm2().Global = true;
    programs.Calendar().SunsetEnabled = false;
    programs.Calendar().GetCycle(4).Sunrise = QTime(1, 2);
    programs.Steps().Add();
    module.GetTime().DaylightSaving = false;

    module.ResetToDefaults();

    EXPECT_EQ(programs.ActiveProgram, 1);
    EXPECT_TRUE(programs.Alarm1().Enabled);
    EXPECT_FALSE(programs.Alarm1().Global);
    EXPECT_EQ(programs.Alarm1().WakeUpTime.Time, QTime(7, 0));
    EXPECT_EQ(programs.Alarm1().BedTime.Time, QTime(22, 0));
    EXPECT_FALSE(programs.Alarm2().Global);
    // The second alarm has its own defaults, one hour later than the first: 08:00 and 23:00
    // against 07:00 and 22:00.
    EXPECT_EQ(programs.Alarm2().WakeUpTime.Time, QTime(8, 0));
    EXPECT_EQ(programs.Alarm2().BedTime.Time, QTime(23, 0));
    EXPECT_TRUE(programs.Calendar().SunsetEnabled);
    EXPECT_EQ(programs.Calendar().GetCycle(4).Sunrise, QTime(7, 19));
    EXPECT_EQ(programs.Steps().GetCount(), 0);
    EXPECT_TRUE(module.GetTime().DaylightSaving);
}

TEST(ModulePrograms, StatusFrameCarriesTheProgramBits)
{
    struct Case
    {
        int statusIndex;
        std::uint8_t value;
        int program;
        bool alarm1, alarm2, sunrise, sunset;
    };
    // The low two bits hold the program. 0x47 is 0100 0111: program 3, with bits 2 and 6 set for
    // the first alarm and sunrise. 0x91 is 1001 0001: program 1, with bits 4 and 7 set for the
    // second alarm and sunset.
    const Case cases[] = {
        {6, 0x00, 0, false, false, false, false}, {6, 0xD6, 2, true, true, true, true},
        {6, 0x47, 3, true, false, true, false},   {4, 0x91, 1, false, true, false, true},
    };
    for (const Case &c : cases) {
        TTestProgramModule module(XBT8B, 70, 256, c.statusIndex);
        module.Addresses().StoreAddress(0, 0x30);
        std::array<std::uint8_t, 8> data{0xED, 0, 0, 0, 0, 0, 0, 0};
        // The position of the program byte depends on the module, here index 6 or 4. The other
        // bytes after the command stay 0, so reading the wrong one would give program 0 with
        // everything switched off.
        data[static_cast<std::size_t>(c.statusIndex)] = c.value;
        module.DispatchPacket(MakePacket(0x30, {data[0], data[1], data[2], data[3], data[4], data[5], data[6], data[7]}));
        TProgramCollection &programs = module.GetPrograms();
        EXPECT_EQ(programs.ActiveProgram, c.program);
        EXPECT_EQ(programs.Alarm1().Enabled, c.alarm1);
        EXPECT_EQ(programs.Alarm2().Enabled, c.alarm2);
        EXPECT_EQ(programs.Calendar().SunriseEnabled, c.sunrise);
        EXPECT_EQ(programs.Calendar().SunsetEnabled, c.sunset);
        // The model and the channels still see the frame, after the bits.
        EXPECT_TRUE(module.Trace.contains(QStringLiteral("ModuleStatus ed")));
    }

    // A frame too short to hold the program byte leaves the programs alone.
    TTestProgramModule module;
    module.Addresses().StoreAddress(0, 0x30);
    module.DispatchPacket(MakePacket(0x30, {0xED, 0xFF, 0xFF}, ppLow, 0xFF));
    // The program is still the default 1. Had one of the 0xFF bytes been taken for the program
    // byte, its low two bits would have made it 3.
    EXPECT_EQ(module.GetPrograms().ActiveProgram, 1);
}

TEST(ModulePrograms, AfterLoadPushesAlarmsAndSunriseSunset)
{
    TTestBrindo engine;
    auto *module = new TTestProgramModule;
    module->Addresses().StoreAddress(0, 0x30);
    module->SetBrindo(&engine);
    module->GetPrograms().Alarm2().Global = true;
    module->GetPrograms().Alarm2().Enabled = false;
    module->GetPrograms().Calendar().SunriseEnabled = false;

    module->AfterLoad();

    // An alarm frame holds 0xC3, the alarm number, the hour and minute of waking, the hour and
    // minute of bedtime, and the enabled flag. The global second alarm goes to address 0x00
    // instead of the module's own. In the 0xAE frame the last byte has bit 0 for sunrise and bit 1
    // for sunset, so sunrise off and sunset on give 0x02.
    const std::vector<std::vector<std::uint8_t>> expected{
        {0x30, 0xC3, 0x01, 7, 0, 22, 0, 0x01},
        {0x00, 0xC3, 0x02, 8, 0, 23, 0, 0x00},
        {0x30, 0xAE, 0xFF, 0x02},
    };
    EXPECT_EQ(SentData(engine), expected);
    for (const TPacket &packet : engine.SentPackets)
        EXPECT_EQ(packet.GetPriority(), ppLow);

    auto *blinds = new TTestBlindModule;
    blinds->Addresses().StoreAddress(0, 0x40);
    blinds->SetBrindo(&engine);
    // Drops the frames of the program module, so that the comparison below sees only those of the
    // blind module.
    engine.SentPackets.clear();
    blinds->AfterLoad();
    // Here both alarms start at 07:00 and 22:00, unlike in the program module, and with sunrise
    // and sunset both on the last byte is 0x03.
    const std::vector<std::vector<std::uint8_t>> blindFrames{
        {0x40, 0xC3, 0x01, 7, 0, 22, 0, 0x01},
        {0x40, 0xC3, 0x02, 7, 0, 22, 0, 0x01},
        {0x40, 0xAE, 0xFF, 0x03},
    };
    EXPECT_EQ(SentData(engine), blindFrames);
}

TEST(ModuleSenders, ClockRequestAndPrograms)
{
    TTestBrindo engine;
    auto *module = new TTestProgramModule(XWS1);
    module->Addresses().StoreAddress(0, 0x20);
    module->SetBrindo(&engine);
    auto *panel = new TTestProgramModule(XLC1);
    panel->Addresses().StoreAddress(0, 0x21);
    panel->SetBrindo(&engine);

    SendClockRequest(*module);
    // The target depends on the module type: XWS1 sends the request to its own address 0x20, while
    // XLC1 sends it to 0x00.
    SendClockRequest(*panel);
    module->GetPrograms().ActiveProgram = 2;
    SendActiveProgram(*module);
    // Sends the number passed in, 3, whereas SendActiveProgram sends the one stored in the
    // collection, 2.
    SendSelectProgram(*module, 3);
    TAlarm alarm;
    alarm.Global = true;
    // Times go out as plain binary numbers: 6:30 becomes 06 1E and 23:15 becomes 17 0F. The alarm
    // is not attached to the module; the number 2 in the frame comes from the last argument of
    // SendAlarmClock.
    alarm.WakeUpTime.SetTime(6, 30);
    alarm.BedTime.SetTime(23, 15);
    SendAlarmClock(*module, alarm, 2);

    const std::vector<std::vector<std::uint8_t>> expected{
        {0x20, 0xD7},
        {0x00, 0xD7},
        {0x20, 0xB3, 0x02},
        {0x20, 0xB3, 0x03},
        {0x00, 0xC3, 0x02, 0x06, 0x1E, 0x17, 0x0F, 0x01},
    };
    EXPECT_EQ(SentData(engine), expected);
}

namespace {

// A channel with a fixed interval of 10, seen as 0x0A in the frames, and a capability word that
// tests can change at any time. The setters do nothing, so only Flags affects what is sent.
class TAutoSendChannel : public TTestChannel, public IAutoSendInterval
{
public:
    TAutoSendChannel(TChannels *owner, std::uint8_t id, int flags) : TTestChannel(owner, id, chSensor, nullptr), Flags(flags)
    {
    }
    int GetAutoSendFlags() const override { return Flags; }
    int GetAutoSendInterval() const override { return 10; }
    void SetAutoSendInterval(int) override {}
    int GetAutoSendParameter(int) const override { return 0; }
    void SetAutoSendParameter(int, int) override {}

    int Flags;
};

// The module counterpart, with a fixed interval of 0x21. It differs from the channel's 0x0A, so a
// frame shows which of the two it came from.
class TAutoSendModule : public TTestModule, public IAutoSendInterval
{
public:
    explicit TAutoSendModule(int flags) : TTestModule(XMS1, 16, 0), Flags(flags) {}
    int GetAutoSendFlags() const override { return Flags; }
    int GetAutoSendInterval() const override { return 0x21; }
    void SetAutoSendInterval(int) override {}
    int GetAutoSendParameter(int) const override { return 1; }
    void SetAutoSendParameter(int, int) override {}

    int Flags;
};

class TTouchModule : public TTestModule, public ICapParameters
{
public:
    // Parameters is initialised before this body runs, so the reset finds an object to replace,
    // and the presets defined in this class are already the ones in effect.
    TTouchModule() : TTestModule(XGL4_2, 16, 0) { ResetToDefaults(); }
    TCapParameters &GetCapParameters() override { return *Parameters; }
    // Replacing the parameters destroys the old object, so a reference obtained earlier from
    // GetCapParameters must not be used after this call or after a reset.
    void SetCapParameters(std::unique_ptr<TCapParameters> parameters) override { Parameters = std::move(parameters); }
    std::uint8_t GetTouchPrintRevision() const override { return 0; }
    std::unique_ptr<TCapParameters> GetPresetMedium() const override { return Preset(80); }
    std::unique_ptr<TCapParameters> GetPresetMinimum() const override { return Preset(110); }
    std::unique_ptr<TCapParameters> GetPresetMaximum() const override { return Preset(50); }

    std::unique_ptr<TCapParameters> Parameters = std::make_unique<TCapParameters>();

private:
    // Builds ten bytes: the threshold seven times, then three values shared by the presets. Byte 0
    // is therefore enough to tell them apart: 80 for medium, 110 for minimum and 50 for maximum.
    static std::unique_ptr<TCapParameters> Preset(std::uint8_t threshold)
    {
        return std::make_unique<TCapParameters>(std::array<std::uint8_t, 10>{
            threshold, threshold, threshold, threshold, threshold, threshold, threshold, 41, 122, 57});
    }
};

} // namespace

TEST(ModuleSenders, AutoSendIntervalsByCapabilityWord)
{
    TTestBrindo engine;
    auto *module = new TAutoSendModule(0x01C0);
    module->Addresses().SetCount(2);
    module->Addresses().StoreAddress(0, 0x20);
    module->Addresses().StoreAddress(1, 0x21);
    auto *e5 = module->Channels().Add(std::make_unique<TAutoSendChannel>(&module->Channels(), 0x01, 0x0101));
    auto *own = module->Channels().Add(std::make_unique<TAutoSendChannel>(&module->Channels(), 0x02, 0x0020));
    own->SetInternalId(3);
    // Points the channel at the second address, so its frame goes to 0x21 and not to the main
    // address 0x20.
    own->SetAddressIdx(1);
    module->SetBrindo(&engine);

    // After a load every auto-send channel and the module send their interval.
    module->AfterLoad();
    // Channels come first, in the order they were added, and the module last. The word 0x0101
    // selects command 0xE5 without a channel number, 0x0020 selects 0xAA with the internal id 3
    // before the interval, and 0x01C0 on the module selects 0xBD.
    const std::vector<std::vector<std::uint8_t>> expected{
        {0x20, 0xE5, 0x0A},
        {0x21, 0xAA, 0x03, 0x0A},
        {0x20, 0xBD, 0x0F, 0x21},
    };
    EXPECT_EQ(SentData(engine), expected);

    engine.SentPackets.clear();
    // The words are changed after the load, so the senders must read them at each call. 0x0002 on
    // the channel and 0x0102 on the module both lead to 0xAA followed directly by the interval.
    e5->Flags = 0x0002;
    module->Flags = 0x0102;
    SendChannelAutoSendInterval(*e5);
    SendModuleAutoSendInterval(*module);
    // This word leads to 0xE5, the command that 0x0101 gave on the channel.
    module->Flags = 0x0115;
    SendModuleAutoSendInterval(*module);
    const std::vector<std::vector<std::uint8_t>> more{
        {0x20, 0xAA, 0x0A},
        {0x20, 0xAA, 0x21},
        {0x20, 0xE5, 0x21},
    };
    EXPECT_EQ(SentData(engine), more);
}

TEST(ModulePrograms, ResetInstallsTheMediumTouchPreset)
{
    TTouchModule module;
    // The constructor has already run a reset. The comparison is by value, because each preset
    // call builds a new object.
    EXPECT_EQ(module.GetCapParameters(), *module.GetPresetMedium());
    // Moves away from medium, to a threshold of 50, so that the 80 expected below can only come
    // from the second reset.
    module.SetCapParameters(module.GetPresetMaximum());
    module.ResetToDefaults();
    EXPECT_EQ(module.GetCapParameters().Bytes[0], 80);
}

TEST(ModulePrograms, LoadClearsTheResponseTimeOfVirtualButtons)
{
    TTestModule module(XEG4, 16, 0);
    struct Case
    {
        bool isVirtual;
        std::uint8_t before;
        std::uint8_t after;
    };
    // Loading clears level 2 of a virtual button to 0, but a virtual button at level 4 keeps it,
    // and so does a real button at level 2.
    const Case cases[] = {{true, 2, 0}, {true, 4, 4}, {false, 2, 2}};
    // Plain pointers for looking at the buttons later; the channel list of the module owns them.
    std::vector<TTestResponseChannel *> buttons;
    for (const Case &c : cases) {
        auto *button = module.Channels().Add(
            std::make_unique<TTestResponseChannel>(&module.Channels(), static_cast<std::uint8_t>(1u << buttons.size())));
        if (c.isVirtual)
            button->SetOptions({coCanEditName, coVirtual});
        button->Level = c.before;
        buttons.push_back(button);
    }
    module.LoadFromMemory();
    // Buttons were added in the order of the cases, so index i fits both lists, and the printed
    // index names the failing case.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->Level, cases[i].after) << i;
}

} // namespace
} // namespace capabilities_test
