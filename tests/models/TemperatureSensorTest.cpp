// The temperature sensor XTM1: its memory map at both action-mask layouts,
// the bytes it never writes, its type answers, its status frames and the
// frames it sends.

#include "ModelKit.h"
#include "ThermostatTesting.h"

#include "core/Module.h"
#include "core/Modules.h"
#include "models/TemperatureSensor.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace temperature_sensor_test {
namespace {

using namespace kit;

// The macro supplies the names module and initiators used in the body. The values differ from the
// defaults checked in ChannelsAndDefaults, so a setting that was filled can be told apart from one
// that kept its default.
MODEL_FILLER(XTM1)
{
    // A cast to a reference throws std::bad_cast when the module is of another type, so the lines
    // below need no null check.
    auto &xtm = dynamic_cast<TXTM1 &>(module);
    TSensor &s = *xtm.GetSensorChannel();
    // Exactly 16 characters, the length to which this model's captions are cut, so the text fills
    // the caption without losing anything.
    s.SetCaption(QStringLiteral("Séjour nord-est!"));
    s.MinSwitchingTime = 5;
    s.DifferentialSensor = 0x22;
    s.CalibrationOffset = 1.5;
    s.CoolerMinimum = 18.0;
    s.HeaterMaximum = 28.5;
    s.Zone = 6;
    s.LowTemperatureAlarm = -4.0;
    s.HighTemperatureAlarm = 40.0;
    // The two low bits are clear because the unjam flags own them: saving puts UnjamPump in bit 0
    // and UnjamValve in bit 1. With the pump flag set and the valve flag off, 0xA4 becomes A5 in
    // the image.
    s.OptionBits = 0xA4;
    s.UnjamPump = true;
    s.HeaterSet = TTemperatureSet(6.0, 16.5, 19.0, 23.5);
    s.BoostDifference = 2.0;
    s.Hysteresis = 1.0;
    s.CoolerSet = TTemperatureSet(35.0, 27.0, 24.0, 22.5);
    // Spans two bytes with different values, so swapping them would change the result. The image
    // holds the high byte first, as the decoding of 01 2C to 300 further down shows.
    s.SleepTime = 0x1234;
    s.AutoSendInterval = 60;
    // Groups 0, 3 and 7 (the last group of the narrow layout).
    s.Actions().Add(initiators.Button(0, 0), 0);
    // Two actions from one module in one group share a single address and mask pair; the buttons
    // become bits of the mask.
    s.Actions().Add(initiators.Button(0, 5), 0);
    s.Actions().Add(initiators.Button(2, 7), 3);
    s.Actions().Add(initiators.Button(1, 1), 7);
    s.Actions().Add(initiators.Button(2, 1), 7);
}

namespace {

constexpr std::uint8_t Address = 0x30;

// The build matters to the caller because it selects the action-mask layout: up to 2376 the narrow
// one is expected, from 2377 the wide one. The 0x1000 used by most tests is 4096, so those run on
// the wide layout and below the builds that use dynamic addresses.
TXTM1 &AddSensor(TKitEngine &engine, int build, std::uint8_t address = Address)
{
    return dynamic_cast<TXTM1 &>(*engine.AddModel(XTM1, address, build));
}


TEST(TemperatureSensor, ChannelsAndDefaults)
{
    TKitEngine engine;
    TXTM1 &xtm = AddSensor(engine, 0x1000);
    EXPECT_EQ(xtm.Memory().GetSize(), 256);
    // One sensor channel followed by seven local buttons.
    ASSERT_EQ(xtm.Channels().GetCount(), 8);
    const TSensor &s = *xtm.GetSensorChannel();
    EXPECT_EQ(xtm.GetSensor(), &s);
    EXPECT_TRUE(xtm.HasSensor());
    EXPECT_EQ(s.GetTypeId(), chSensor);
    EXPECT_EQ(s.GetChannelIdx(), 1);
    // The default is 17 characters long, so the cut to 16 drops the final 1 and leaves the space
    // before it.
    EXPECT_EQ(s.GetCaption(), QStringLiteral("Capteur tempér. 1").left(16));
    EXPECT_EQ(s.Target, 5.0);
    EXPECT_EQ(s.CalibrationOffset, -2.5);
    EXPECT_EQ(s.HeaterSet, TTemperatureSet(5.0, 15.0, 20.0, 22.0));
    EXPECT_EQ(s.CoolerSet, TTemperatureSet(36.0, 26.0, 23.0, 21.0));
    EXPECT_EQ(s.DifferentialSensor, 0xFF);
    EXPECT_EQ(s.AutoSendInterval, 4);
    const char *captions[] = {"Heater", "Boost heater", "Central heating (day mode)", "Cooler", "Pump", "Alarm low",
                              "Alarm high"};
    ASSERT_EQ(xtm.LocalButtons().GetCount(), 7);
    for (int i = 0; i < 7; ++i) {
        const TPushButton *button = xtm.LocalButtons().GetItem(i);
        // Each button's id is a single bit, running from 1 to 64, which lets one status byte carry
        // all seven states.
        EXPECT_EQ(button->GetId(), 1 << i);
        // Buttons are numbered from 1 within their own list, so the first button and the sensor
        // both answer 1. This is not the position in Channels(), where the sensor takes position 0
        // and the buttons follow it.
        EXPECT_EQ(button->GetChannelIdx(), i + 1);
        EXPECT_EQ(button->GetCaption(), QString::fromLatin1(captions[i]).left(16));
        EXPECT_TRUE(button->GetOptions().Contains(coLocal));
    }
}

// Temperatures are stored as signed bytes in half degrees: FB is -5, or -2.5 degrees. The sets are
// stored in reverse of their constructor order, so the heater set 5, 15, 20, 22 becomes 2C 28 1E
// 0A from byte 227. Bytes 225 and 226 are left out of the rows because they are write-protected.
TEST(TemperatureSensor, DefaultImageRows)
{
    TKitEngine engine;
    TXTM1 &xtm = AddSensor(engine, 0x1000);
    xtm.SaveToMemory();
    EXPECT_TRUE(ImageHas(xtm.Memory(), {
        {0, "FF FF"},
        {216, "01 FF FB 20 3C 00 06 3C 00"},
        {227, "2C 28 1E 0A 06 01 2A 2E 34 48 00 3C 04"},
    }));
}

TEST(TemperatureSensor, DecodedBytes)
{
    TKitEngine engine;
    TXTM1 &xtm = AddSensor(engine, 0x1000);
    // FF at byte 216 decodes to a switching time of 1 rather than 255. D8 at byte 226 is -40 half
    // degrees, or -20.0, and 01 2C 1E from byte 237 holds the sleep time 0x012C = 300 followed by
    // the interval 30.
    PutRows(xtm.Memory(), {{216, "FF 31 FB"}, {224, "FE"}, {226, "D8"}, {237, "01 2C 1E"}});
    // The caption starts at byte 240 and ends at the first FF, so these four bytes read as Sud.
    PutRows(xtm.Memory(), {{240, "53 75 64 FF"}});
    xtm.LoadFromMemory();
    const TSensor &s = *xtm.GetSensorChannel();
    EXPECT_EQ(s.MinSwitchingTime, 1);
    EXPECT_EQ(s.DifferentialSensor, 0x31);
    EXPECT_EQ(s.CalibrationOffset, -2.5);
    EXPECT_EQ(s.OptionBits, 0xFE);
    EXPECT_FALSE(s.UnjamPump);
    EXPECT_TRUE(s.UnjamValve);
    EXPECT_EQ(s.Target, -20.0);
    EXPECT_EQ(s.SleepTime, 300);
    EXPECT_EQ(s.AutoSendInterval, 30);
    EXPECT_EQ(s.GetCaption(), QStringLiteral("Sud"));

    // An empty caption keeps the default.
    PutRows(xtm.Memory(), {{240, "FF"}});
    xtm.LoadFromMemory();
    EXPECT_EQ(xtm.GetSensorChannel()->GetCaption(), xtm.GetSensorChannel()->GetDefaultCaption());
}

// Saving replaces only the two low option bits with the unjam flags. 0xF1 has bit 0 set, but the
// pump flag is off and the valve flag on, so the byte becomes F0 plus 2, or F2.
TEST(TemperatureSensor, OptionBitsKeepTheirUpperBits)
{
    TKitEngine engine;
    TXTM1 &xtm = AddSensor(engine, 0x1000);
    TSensor &s = *xtm.GetSensorChannel();
    s.OptionBits = 0xF1;
    s.UnjamPump = false;
    s.UnjamValve = true;
    xtm.SaveToMemory();
    EXPECT_TRUE(ImageHas(xtm.Memory(), {{224, "F2"}}));
}

TEST(TemperatureSensor, WritingNeverChangesTheProtectedBytes)
{
    // The two builds sit on either side of the layout change, so the protection is checked with
    // both positions of group 7.
    for (int build : {2376, 2377}) {
        TKitEngine engine;
        TXTM1 &xtm = AddSensor(engine, build);
        // Gives each protected byte its own nonzero value, 0x4C for byte 204 up to 0x62 for byte
        // 226, so an overwrite with zeros or with a neighbour's value would be noticed.
        for (int a : {204, 205, 206, 207, 225, 226})
            xtm.Memory().SetSnapshotByte(a, static_cast<std::uint8_t>(a - 0x80));
        // 12.0 degrees encodes as 24, or 0x18, which differs from the 0x62 put in byte 226. The
        // save therefore alters that byte in the image, and IsChanged must still answer false for
        // it.
        xtm.GetSensorChannel()->Target = 12.0;
        for (int i = 0; i < 8; ++i)
            xtm.GetSensorChannel()->Actions().Add(engine.Button(i % 3, i), 7);
        xtm.SaveToMemory();
        for (int a : {204, 205, 206, 207, 225, 226}) {
            EXPECT_TRUE(xtm.Memory().IsWriteProtected(a)) << "byte " << a << " at build " << build;
            EXPECT_FALSE(xtm.Memory().IsChanged(a)) << "byte " << a << " at build " << build;
        }
        // The module's own bytes stay as it sent them; the target, which
        // goes by command, is the model's in the image.
        for (int a : {204, 205, 206, 207, 225})
            EXPECT_EQ(xtm.Memory().GetByte(a), a - 0x80) << "byte " << a << " at build " << build;
        EXPECT_EQ(xtm.Memory().GetByte(226), 0x18) << "build " << build;
    }
}

// Both layouts of the action masks: where a group starts and how long it is.
TEST(TemperatureSensor, ActionGroupsByBuild)
{
    struct Case
    {
        int build;
        int group7;
        int group9; // -1: no such group
    };
    // The expected starts fit groups of 26 bytes in the narrow layout, 7 x 26 = 182, and of 20
    // bytes in the wide one, 7 x 20 = 140 and 9 x 20 = 180. Group 9 is used only where the wide
    // layout has it.
    for (const Case c : {Case{2376, 182, -1}, Case{2377, 140, 180}}) {
        TKitEngine engine;
        TXTM1 &xtm = AddSensor(engine, c.build);
        TSensor &s = *xtm.GetSensorChannel();
        // Buttons 2 and 4 of the module at address 02 merge into one pair: bits 2 and 4 make the
        // mask 0x14. The FF after the pair ends the group.
        s.Actions().Add(engine.Button(1, 2), 7);
        s.Actions().Add(engine.Button(1, 4), 7);
        if (c.group9 >= 0)
            s.Actions().Add(engine.Button(0, 0), 9);
        xtm.SaveToMemory();
        EXPECT_TRUE(ImageHas(xtm.Memory(), {{c.group7, "02 14 FF"}})) << "build " << c.build;
        if (c.group9 >= 0) {
            EXPECT_TRUE(ImageHas(xtm.Memory(), {{c.group9, "01 01 FF"}})) << "build " << c.build;
        }

        // Emptied first, so the count afterwards can come only from the image. The single pair 02
        // 14 must split back into two actions.
        s.Actions().Clear();
        xtm.LoadFromMemory();
        EXPECT_EQ(s.Actions().GetCount(), c.group9 >= 0 ? 3 : 2) << "build " << c.build;
    }
}

// The narrow layout's last group meets bytes 204-207 after 11 pairs: the
// rest is reported, never written, and what the module keeps there is not
// read as pairs.
TEST(TemperatureSensor, LastNarrowGroupStopsAtElevenPairs)
{
    TKitEngine engine;
    TXTM1 &xtm = AddSensor(engine, 2376);
    TSensor &s = *xtm.GetSensorChannel();
    std::vector<TModule *> buttons;
    // Thirteen modules need thirteen pairs, and the last one adds a second channel, which makes 14
    // actions. Eleven pairs take 22 bytes, from 182 to 203, and so end right before the protected
    // bytes.
    for (int i = 0; i < 13; ++i) {
        TModule *module = engine.AddModel(XBT8, static_cast<std::uint8_t>(0x60 + i));
        s.Actions().Add(module->Channels().GetItem(0), 7);
        if (i == 12)
            s.Actions().Add(module->Channels().GetItem(1), 7);
    }
    // Drops whatever was logged during the setup, so the single entry expected below must come
    // from the save.
    engine.Log().clear();
    xtm.SaveToMemory();
    EXPECT_TRUE(ImageHas(xtm.Memory(), {{182, "60 01 61 01 62 01 63 01 64 01 65 01 66 01 67 01 68 01 69 01 6A 01"},
                                        {204, "00 00 00 00"}}));
    ASSERT_EQ(engine.Log().size(), 1);
    // The message counts actions, not pairs: 6B contributes one and 6C, with mask 03, two.
    EXPECT_TRUE(engine.Log().first().contains(QStringLiteral("3 action(s)"))) << engine.Log().first().toStdString();

    // Places the two pairs that did not fit exactly where a reader running past the group would
    // look. It would then find 14 actions; stopping at byte 203 gives 11, although no FF marks the
    // end there. The list still held 14 before the load, so loading also has to discard the old
    // ones.
    PutRows(xtm.Memory(), {{204, "6B 01 6C 03"}});
    xtm.LoadFromMemory();
    EXPECT_EQ(s.Actions().GetCount(), 11);
}

struct TypeAnswerRow
{
    const char *data;
    int build;
    int serial;
    int zone;
    bool dynamic;
};

TEST(TemperatureSensor, TypeAnswers)
{
    // The five-byte answer holds the zone and then the build; the eight-byte one puts the serial
    // number and one more byte between them. The rows of six, seven and four bytes fit neither
    // form and must leave every checked field at 0, even the zone whose byte did arrive. Build
    // 0x1205 is 4613, the first with a dynamic address.
    const TypeAnswerRow rows[] = {
        {"FF 0C 05 12 04", 0x1204, 0, 5, false},
        {"FF 0C 03 AB CD 00 12 05", 0x1205, 0xABCD, 3, true},
        {"FF 0C 03 AB CD 00", 0, 0, 0, false},
        {"FF 0C 03 AB CD 00 12", 0, 0, 0, false},
        {"FF 0C 03 AB", 0, 0, 0, false},
    };
    for (const TypeAnswerRow &row : rows) {
        TXTM1 xtm;
        xtm.SetMainAddress(Address);
        xtm.DispatchPacket(FrameFrom(Address, row.data));
        EXPECT_EQ(xtm.GetBuild(), row.build) << row.data;
        EXPECT_EQ(xtm.GetSerial(), row.serial) << row.data;
        EXPECT_EQ(xtm.GetSensorChannel()->Zone, row.zone) << row.data;
        EXPECT_EQ(xtm.GetDynamicAddress(), row.dynamic) << row.data;
    }
}

TEST(TemperatureSensor, AddressBySerialAbove4612)
{
    TXTM1 xtm;
    xtm.SetBuild(4612);
    EXPECT_FALSE(xtm.GetDynamicAddress());
    xtm.SetBuild(4613);
    EXPECT_TRUE(xtm.GetDynamicAddress());
}

// Puts all the fields a frame could touch into one line, so a row also fails when a frame changes
// something it should leave alone. Each arg call fills the lowest-numbered marker still open, so
// the calls must keep the order of the text.
QString SensorState(const TXTM1 &xtm)
{
    const TSensor &s = *xtm.GetSensorChannel();
    QString buttons;
    // Position 0 in Channels() is the sensor, hence the offset of one.
    for (int i = 0; i < 7; ++i)
        buttons += xtm.Channels().GetItem(i + 1)->IsActive() ? QLatin1Char('1') : QLatin1Char('0');
    return QStringLiteral("temp %1 target %2 mode %3 locked %4 cooling %5 options %6 heater %7 cooler %8 pump %9 "
                          "valve %10 interval %11 buttons %12")
        .arg(s.Temperature)
        .arg(s.Target)
        .arg(int(s.Mode))
        .arg(int(s.ModeLocked))
        .arg(int(s.Disposition == sdCooler))
        .arg(s.OptionBits, 2, 16, QLatin1Char('0'))
        .arg(int(s.HeaterOn))
        .arg(int(s.CoolerOn))
        .arg(int(s.UnjamPump))
        .arg(int(s.UnjamValve))
        .arg(s.AutoSendInterval)
        .arg(buttons);
}

struct SensorRow
{
    const char *name;
    const char *data;
    const char *state;
    const char *heard;
};

TEST(TemperatureSensor, StatusFrames)
{
    // The pump shows 1 because the test switches UnjamPump on before the frame arrives; the other
    // values are the plain defaults.
    const char *reset = "temp 0 target 5 mode 0 locked 0 cooling 0 options 00 heater 0 cooler 0 pump 1 valve 0 interval 4 "
                        "buttons 0000000";
    // In the status EA A1 FC 09 2C 28, A1 means cooling (bit 7), mode 2 (bit 5) and locked (bit
    // 0). 09 turns on buttons 1 and 4, 2C is 22 degrees measured and 28 the target of 20. Two mode
    // bits at once, as in 50, give mode 0. Without the last byte the buttons still follow 09, but
    // the sensor keeps its fields and does not notify.
    const SensorRow rows[] = {
        {"temperature", "E6 FB",
         "temp -2.5 target 5 mode 0 locked 0 cooling 0 options 00 heater 0 cooler 0 pump 1 valve 0 interval 4 buttons 0000000",
         "module,sensor"},
        {"short temperature", "E6", reset, "module"},
        {"interval", "E9 00 00 00 00 00 00 3C",
         "temp 0 target 5 mode 0 locked 0 cooling 0 options 00 heater 0 cooler 0 pump 1 valve 0 interval 60 buttons 0000000",
         "module,module,sensor"},
        {"short interval", "E9 00 00 00 00 00 00", reset, "module"},
        {"status", "EA A1 FC 09 2C 28",
         "temp 22 target 20 mode 2 locked 1 cooling 1 options fc heater 1 cooler 1 pump 1 valve 0 interval 4 buttons 1001000",
         "module,sensor"},
        {"status with two mode bits", "EA 50 00 00 2C 28",
         "temp 22 target 20 mode 0 locked 0 cooling 0 options 00 heater 0 cooler 0 pump 1 valve 0 interval 4 buttons 0000000",
         "module,sensor"},
        {"short status", "EA A1 FC 09 2C", 
         "temp 0 target 5 mode 0 locked 0 cooling 0 options 00 heater 0 cooler 0 pump 1 valve 0 interval 4 buttons 1001000",
         "module"},
        {"another command", "D1 01", reset, "module"},
    };
    for (const SensorRow &row : rows) {
        TXTM1 xtm;
        xtm.SetMainAddress(Address);
        // The status row sends options FC with bit 0 clear, so starting from true proves that a
        // status does not alter the unjam flag.
        xtm.GetSensorChannel()->UnjamPump = true;
        QStringList heard;
        TModuleLink moduleLink;
        moduleLink.OnChange = [&](TModule *) { heard << QStringLiteral("module"); };
        TChannelLink sensorLink;
        sensorLink.OnChange = [&](TChannel *) { heard << QStringLiteral("sensor"); };
        xtm.AddLink(&moduleLink);
        xtm.GetSensorChannel()->AddLink(&sensorLink);
        xtm.DispatchPacket(FrameFrom(Address, row.data));
        EXPECT_EQ(SensorState(xtm), QString::fromLatin1(row.state)) << row.name;
        EXPECT_EQ(heard.join(QLatin1Char(',')), QString::fromLatin1(row.heard)) << row.name;
        EXPECT_EQ(xtm.GetSensorChannel()->IsActive(), xtm.GetSensorChannel()->HeaterOn || xtm.GetSensorChannel()->CoolerOn);
        // The links are locals declared after the module and die before it, so they are detached
        // while both sides still exist.
        xtm.GetSensorChannel()->RemoveLink(&sensorLink);
        xtm.RemoveLink(&moduleLink);
    }
}

// The sensor reports its temperature in a temperature frame or a status,
// its target only in a status. A target decoded from the image is not a
// report (the same decode runs on a project's stored image), and a reset
// forgets both.
TEST(TemperatureSensor, WhatCountsAsReported)
{
    struct Row
    {
        const char *Name;
        const char *Data; // null: decode an image holding target byte 0xD8
        bool Temperature, Target;
    };
    const Row rows[] = {
        {"temperature frame", "E6 FB", true, false},
        {"status", "EA A1 FC 09 2C 28", true, true},
        {"short status", "EA A1 FC 09 2C", false, false},
        {"interval", "E9 00 00 00 00 00 00 3C", false, false},
        {"decoded image", nullptr, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        TKitEngine engine;
        TXTM1 &xtm = AddSensor(engine, 0x1000);
        TSensor &sensor = *xtm.GetSensorChannel();
        if (row.Data) {
            xtm.DispatchPacket(FrameFrom(Address, row.Data));
        } else {
            PutRows(xtm.Memory(), {{226, "D8"}});
            xtm.LoadFromMemory();
            // Makes sure the image really was decoded; otherwise the missing report below would
            // prove nothing.
            EXPECT_EQ(sensor.Target, -20.0);
        }
        EXPECT_EQ(sensor.HasTemperature(), row.Temperature);
        EXPECT_EQ(sensor.HasTarget(), row.Target);
        // For the first two rows this turns flags that were set back to false; for the others they
        // must simply stay false.
        sensor.Reset();
        EXPECT_FALSE(sensor.HasTemperature());
        EXPECT_FALSE(sensor.HasTarget());
    }
}

// Each frame carries a setting's index and its value, encoded as in the image. Index 00 is the
// current target, 0A for 5.0 degrees, 01 to 04 are the heater set and 07 to 0A the cooler set. The
// list must match in full, so a new setting also changes the count in the AfterLoad test.
TEST(TemperatureSensor, SettingsAfterReset)
{
    TKitEngine engine;
    TXTM1 &xtm = AddSensor(engine, 0x1000);
    xtm.GetSensorChannel()->SendSettings();
    EXPECT_TRUE(FramesAre(engine.Sent(), {
        {0xFB, Address, "E4 00 0A"}, {0xFB, Address, "E4 01 2C"}, {0xFB, Address, "E4 02 28"},
        {0xFB, Address, "E4 03 1E"}, {0xFB, Address, "E4 04 0A"}, {0xFB, Address, "E4 05 06"},
        {0xFB, Address, "E4 06 01"}, {0xFB, Address, "E4 07 2A"}, {0xFB, Address, "E4 08 2E"},
        {0xFB, Address, "E4 09 34"}, {0xFB, Address, "E4 0A 48"}, {0xFB, Address, "E4 0B FB"},
        {0xFB, Address, "E4 0F 06"}, {0xFB, Address, "E4 10 3C"}, {0xFB, Address, "E4 11 20"},
        {0xFB, Address, "E4 12 3C"}, {0xFB, Address, "E4 15 01"},
    }));
}

TEST(TemperatureSensor, AfterLoadSendsStateThenTheIntervalTwice)
{
    TKitEngine engine;
    TXTM1 &xtm = AddSensor(engine, 0x1000);
    TSensor &s = *xtm.GetSensorChannel();
    s.Disposition = sdCooler;
    s.ModeLocked = true;
    s.Zone = 3;
    s.AutoSendInterval = 30;
    xtm.AfterLoad();
    const std::vector<SentFrame> sent = engine.Sent();
    // 17 settings frames come first, then five others. The check must stop the test here, because
    // with fewer than five frames the iterator below would point before the start.
    ASSERT_EQ(sent.size(), 17u + 5u);
    // In order: cooling mode, locked mode, zone 3, and the interval 30 (1E) twice.
    const std::vector<SentFrame> tail(sent.end() - 5, sent.end());
    EXPECT_TRUE(FramesAre(tail, {{0xFB, Address, "DF FF"}, {0xFB, Address, "E1 FF"}, {0xFB, Address, "C5 03"},
                                 {0xFB, Address, "E5 1E"}, {0xFB, Address, "E5 1E"}}));

    // Without this, frames from the first load would still be in the list when the opposite
    // commands are looked up.
    engine.ClearSent();
    s.Disposition = sdHeater;
    s.ModeLocked = false;
    xtm.AfterLoad();
    EXPECT_TRUE(FramesInclude(engine.Sent(), {{0xFB, Address, "E0 FF"}, {0xFB, Address, "E2 FF"}}));
}

TEST(TemperatureSensor, StatusRequests)
{
    TKitEngine engine;
    TXTM1 &xtm = AddSensor(engine, 0x1000);
    xtm.GetSensorChannel()->AutoSendInterval = 12;
    xtm.RequestStatus();
    xtm.RequestSensorStatus();
    xtm.GetSensorChannel()->SendSensorMode(smComfort);
    // The second argument is the raw byte, not degrees: 0x2B goes out unchanged and stands for
    // 21.5.
    xtm.GetSensorChannel()->SendSetTemperature(0, 0x2B);
    EXPECT_TRUE(FramesAre(engine.Sent(), {
        {0xFB, Address, "FA FF"}, {0xFB, Address, "FA 00"}, {0xFB, Address, "E7 00"},
        {0xFB, Address, "FA 00"}, {0xFB, Address, "E5 0C"}, {0xFB, Address, "E7 00"},
        {0xFB, Address, "DB 00 00"}, {0xFB, Address, "E4 00 2B"},
    }));
}

} // namespace

} // namespace
} // namespace temperature_sensor_test
