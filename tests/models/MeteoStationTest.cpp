// The meteo station: alarm-condition records and limits, the memory map,
// the frames of its outputs and sensors, and the commands it sends.

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/ChannelActions.h"
#include "core/Frame.h"
#include "core/ProgramSteps.h"
#include "models/XWS1.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

namespace meteo_station_test {
namespace {

using namespace kit;

// Checks a weather station model against literal bytes: what it writes to and reads from its
// memory image, how its outputs and sensors react to bus frames, and which frames it sends. The
// filler gives a station distinctive values, and the memory map test runs it directly to compare
// the bytes. Tests on the model otherwise start with a fresh station in their own engine, drive it
// by saving, loading or dispatching packets, then read the model, image, log or sent frames. Alarm
// conditions belong to the outputs' lists but are stored together, as 24 records of 7 bytes from
// address 768. An image must be saved before it is compared or patched, and loaded before the
// model shows a patch.
MODEL_FILLER(XWS1)
{
    // A cast to a reference throws std::bad_cast on a mismatch, so a filler paired with the wrong
    // model stops here.
    auto &station = dynamic_cast<TXWS1 &>(module);
    station.SetCaption(QStringLiteral("Station météo du toit"));
    station.SetLayer(0x0203);
    station.SetTerminator(true);
    station.SetCalibrationOffset(-1.5);
    station.SetParameterByte(100);
    station.GetPrograms().ActiveProgram = 2;
    station.GetPrograms().Alarm1().WakeUpTime.SetTime(5, 30);
    station.GetPrograms().Alarm2().Global = true;
    station.TemperatureSensor()->SetCaption(QStringLiteral("Terrasse"));
    station.WindSensor()->SetCaption(QStringLiteral("Mât"));
    TMeteoAlarmOutput *third = station.Outputs().GetItem(2);
    third->SetCaption(QStringLiteral("Averse"));
    third->SetProgramsEnabled(false);
    station.Outputs().GetItem(7)->SetLocked(true);
    // This output already has its default rain condition. The new one becomes its second and is
    // stored right behind it, at 789.
    TMeteoAlarmCondition *condition = station.AddAlarmCondition(*third);
    condition->SetAlarmType(matWind);
    condition->Comperator = mcLessThan;
    // For a less-than condition the activation level is the lower of the two. The record then
    // shows the deactivation level first: 20.0 as C8 00, followed by 12.5 as 7D 00.
    condition->ActivationLevel().SetValue(12.5);
    condition->DeActivationLevel().SetValue(20.0);
    // Both times go into the record as single bytes, 5 as 05 and 132 as 84.
    condition->ActivationTime = 5;
    condition->DeActivationTime = 132;
    condition->Operator = 1;
    // Item 0 is the default rain condition. Operator 1 sets bit 08 of its first record byte,
    // turning 21 into 29.
    station.Outputs().GetItem(2)->AlarmConditions().Items(0)->Operator = 1;
    // Only actions the catalogue knows at the module's build.
    if (GetModuleAction(module, 2))
        third->Actions().Add(initiators.Button(0, 1), 2);
    if (GetModuleAction(module, 10))
        station.Hub()->Actions().Add(initiators.Button(1, 3), 10);
    TProgramStep_V2 *step = station.GetPrograms().Steps().Add();
    step->Program = 1;
    step->Time = QTime(6, 30);
    step->ActionCode = 1;
    step->Channel = third;
}

namespace {

// Data 0 is the command byte. The tests for short frames simply list fewer bytes.
TPacket Frame(std::uint8_t address, std::initializer_list<std::uint8_t> data)
{
    return MakeFrame(ppLow, address, data);
}

// EXPECT_TRUE is used because the ASSERT macros need a function returning void, so a failed cast
// is reported here without ending the test.
TXWS1 *AddStation(TKitEngine &engine, std::uint8_t address = 0x30)
{
    auto *station = dynamic_cast<TXWS1 *>(engine.AddModel(XWS1, address));
    EXPECT_TRUE(station);
    return station;
}

// A new station has eight conditions, one on each output, in records 0 to 7. In a record's first
// byte, bits 4 to 6 are the output index, 08 is the operator, 04 means less than and the two low
// bits are the kind. So 46 is output index 4, less than, light. Two level words follow, low byte
// first, then the two times.
TEST(MeteoStation, DefaultAlertRecords)
{
    TKitEngine engine;
    TXWS1 *station = AddStation(engine);
    station->SaveToMemory();
    // Temperature words hold half degrees plus 110 in their high byte: 25.0 gives 50 + 110 = 160,
    // stored as 00 A0. Rain and wind count tenths, so 30.0 is 300, stored as 2C 01. Light is the
    // plain number. Address 824 is record 8 (768 + 7 * 8) and 929 is record 23, the last; 80 in
    // the first byte marks a record as empty.
    EXPECT_TRUE(ImageHas(station->Memory(),
                         {
                             {0, "41 6C 65 72 74 65 20 64 65 20 67 65 6C FF FF FF"}, // "Alerte de gel"
                             {768, "04 00 6F 00 6E 00 78"},                         // frost: less than, 0.5 then 0.0
                             {775, "10 00 A0 00 9F 00 78"},                         // heat: at or above, 25.0 then 24.5
                             {782, "21 0A 00 05 00 00 98"},                         // rain 1.0 / 0.5
                             {789, "32 0A 00 05 00 78 78"},                         // dawn 10 / 5 lx
                             {796, "46 0A 00 05 00 78 78"},                         // dusk: less than, 10 then 5
                             {803, "52 50 C3 40 9C 78 84"},                         // sun 50000 / 40000
                             {810, "63 2C 01 FA 00 00 98"},                         // wind 30.0 / 25.0
                             {817, "73 6C 02 26 02 00 98"},                         // storm 62.0 / 55.0
                             {824, "80 FF FF FF FF 00 00"},                         // the rest empty
                             {929, "80 FF FF FF FF 00 00"},
                             {128, "00 80 00"},
                             {192, "52 61 69 6E 66 61 6C 6C FF"}, // "Rainfall"
                             {944, "4F 75 74 64 6F 6F 72 20 74 65 6D 70 2E FF"},
                         }));
}

TEST(MeteoStation, OutputBitsAndOperator)
{
    TKitEngine engine;
    TXWS1 *station = AddStation(engine);
    station->Outputs().GetItem(2)->SetProgramsEnabled(false);
    station->Outputs().GetItem(7)->SetLocked(true);
    // This reference is taken before the load and used after it, so loading has to refill the same
    // list object.
    TMeteoAlarmConditions &conditions = station->Outputs().GetItem(1)->AlarmConditions();
    // The added condition starts as temperature, at or above, with both levels at 0.0 and both
    // times at 0, as the record at 782 shows.
    station->AddAlarmCondition(*station->Outputs().GetItem(1));
    for (int c = 0; c < conditions.Count(); ++c)
        conditions.Items(c)->Operator = 1;
    // 245 to 247 are write-protected: the encoder's bytes, before the module's own come back.
    station->SaveToMemoryForBuild(station->GetBuild());
    // Bit n of 246 is set when output n has its programs disabled, bit n of 247 when it is locked:
    // index 2 gives 04 and index 7 gives 80. Output index 1 now fills two records, 775 and 782,
    // which pushes the rain record further back.
    EXPECT_TRUE(ImageHas(station->Memory(), {{246, "04 80"}, {775, "18"}, {782, "18 00 6E 00 6E 00 00"}}));
    EXPECT_EQ(station->Memory().GetByte(768) & 0x08, 0); // output 1 keeps operator 0

    // Both flags are reversed first, so only the load can bring the saved state back.
    station->Outputs().GetItem(2)->SetProgramsEnabled(true);
    station->Outputs().GetItem(7)->SetLocked(false);
    station->LoadFromMemory();
    EXPECT_FALSE(station->Outputs().GetItem(2)->GetProgramsEnabled());
    EXPECT_TRUE(station->Outputs().GetItem(7)->GetLocked());
    ASSERT_EQ(conditions.Count(), 2);
    EXPECT_EQ(conditions.Items(1)->Operator, 1);
    EXPECT_EQ(conditions.Items(1)->GetAlarmType(), matTemperature);
}

// Takes each kind of limit through its range. Both ends are accepted, a value just outside is
// refused with an exception, and the stored word converts in both directions.
TEST(MeteoStation, LimitsByKind)
{
    struct
    {
        TMeteoAlarmType Kind;
        double Below;
        double Lowest;
        double Highest;
        double Above;
        double Value;
        std::uint16_t Word;
    } const cases[] = {
        {matTemperature, -55.5, -55.0, 63.5, 64.0, 0.5, 0x6F00},
        {matRain, -0.1, 0.0, 100.0, 100.1, 1.2, 12},
        {matLight, -1, 0, 65535, 65536, 500, 500},
        {matWind, -0.1, 0.0, 120.0, 120.5, 25.0, 250},
    };
    for (const auto &c : cases) {
        auto limit = CreateMeteoAlarmLimit(c.Kind);
        EXPECT_EQ(limit->GetKind(), c.Kind);
        limit->SetValue(c.Lowest);
        limit->SetValue(c.Highest);
        limit->SetValue(c.Value);
        // The bad values come after a good one, so the later check on GetValue shows that a
        // refused value leaves the earlier one in place.
        for (double bad : {c.Below, c.Above}) {
            try {
                limit->SetValue(bad);
                // Reached only if no exception was thrown. ADD_FAILURE records that and lets the
                // loop go on with the remaining values.
                ADD_FAILURE() << "accepted " << bad;
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Out of range"));
            }
        }
        EXPECT_EQ(limit->GetValue(), c.Value);
        // Each kind has its own scale: 0.5 degrees is 1 + 110 = 111 in the high byte, 0x6F00,
        // while 1.2 of rain is 12 and 25.0 of wind is 250.
        EXPECT_EQ(limit->ToWord(), c.Word);
        limit->SetWord(c.Word);
        // Tenths such as 1.2 have no exact binary form, so the value that went through the word is
        // compared with a small tolerance.
        EXPECT_DOUBLE_EQ(limit->GetValue(), c.Value);
    }
    EXPECT_TRUE(TMeteoAlarmLimitTemperature::IsValid(63.5));
    EXPECT_FALSE(TMeteoAlarmLimitRain::IsValid(100.5));
    EXPECT_EQ(TMeteoAlarmLimitWind::MaxValue(), 120.0);
}

// The limit of 24 counts the conditions of the whole station, not of one output. Eight exist from
// the start, so the loop adds sixteen, all to the output at index 4.
TEST(MeteoStation, ConditionCapacity)
{
    TKitEngine engine;
    TXWS1 *station = AddStation(engine);
    TMeteoAlarmOutput *output = station->Outputs().GetItem(4);
    while (station->GetAlarmConditionCount() < 24)
        station->AddAlarmCondition(*output);
    try {
        station->AddAlarmCondition(*output);
        ADD_FAILURE() << "a 25th condition was added";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nombre maximal de conditions d'alerte dépassé"));
    }
    // The refused call must not leave a half-added condition behind.
    EXPECT_EQ(station->GetAlarmConditionCount(), 24);
    station->SaveToMemory();
    // The top bit of a record's first byte means empty, so with 24 conditions it has to be clear
    // in each record.
    for (int r = 0; r < 24; ++r)
        ASSERT_EQ(station->Memory().GetByte(768 + 7 * r) & 0x80, 0) << r;

    // Conditions put on the lists directly beyond the capacity: the records
    // stop at 24, the rest is reported and nothing beyond is touched.
    for (int n = 0; n < 30; ++n)
        output->AlarmConditions().Add();
    // The lists now hold 54 conditions, 30 more than there are records.
    station->SaveToMemory();
    EXPECT_FALSE(engine.Log().filter(QStringLiteral("SaveAlarmConditions")).isEmpty());
    // Address 936 is 768 + 7 * 24, the first byte after the last record, where a 25th would begin.
    EXPECT_TRUE(ImageHas(station->Memory(), {{936, "FF FF"}}));
    station->LoadFromMemory();
    EXPECT_EQ(station->GetAlarmConditionCount(), 24);
}

// A level beyond its kind's maximum costs just the record that holds it. Three of the eight
// default records are spoilt, each adds one line to the log, and the other five still load.
TEST(MeteoStation, LevelOutOfRangeSkipsThatRecord)
{
    TKitEngine engine;
    TXWS1 *station = AddStation(engine);
    station->SaveToMemory();
    // Words are low byte first: 01 ED is 0xED01, one above the word for 63.5, while E9 03 is 100.1
    // and B1 04 is 120.1. The second level of each record stays valid, so one bad level is enough
    // to drop a record.
    PutRows(station->Memory(), {
                                   {775, "10 01 ED 00 9F 00 78"}, // temperature word 60673: above 63.5
                                   {782, "21 E9 03 05 00 00 98"}, // rain word 1001
                                   {810, "63 B1 04 FA 00 00 98"}, // wind word 1201
                               });
    station->LoadFromMemory();
    EXPECT_EQ(station->GetAlarmConditionCount(), 5);
    EXPECT_EQ(station->Outputs().GetItem(1)->AlarmConditions().Count(), 0);
    EXPECT_EQ(station->Outputs().GetItem(2)->AlarmConditions().Count(), 0);
    EXPECT_EQ(station->Outputs().GetItem(6)->AlarmConditions().Count(), 0);
    // The storm record at 817 lies right behind the spoilt wind record, so finding it shows that
    // reading goes on after a skipped one.
    ASSERT_EQ(station->Outputs().GetItem(7)->AlarmConditions().Count(), 1);
    EXPECT_EQ(station->Outputs().GetItem(7)->AlarmConditions().Items(0)->ActivationLevel().GetValue(), 62.0);
    EXPECT_EQ(engine.Log().filter(QStringLiteral("LoadAlarmConditions")).size(), 3);

    // The edges of the ranges are accepted.
    PutRows(station->Memory(), {{775, "10 00 ED 00 9F 00 78"}, {782, "21 E8 03 05 00 00 98"}});
    station->LoadFromMemory();
    // ED is 237; less 110 that leaves 127 half degrees, 63.5. For rain, E8 03 is 1000 tenths.
    EXPECT_EQ(station->Outputs().GetItem(1)->AlarmConditions().Items(0)->ActivationLevel().GetValue(), 63.5);
    EXPECT_EQ(station->Outputs().GetItem(2)->AlarmConditions().Items(0)->ActivationLevel().GetValue(), 100.0);
}

// The second output answers to bit 02 of each mask. In an ED frame, data 1 is pressed, data 2
// locked, data 3 programs disabled, data 5 the interval, and 80 in data 6 is test mode. In a 00
// frame, data 1 to 3 are pressed, released and long pressed.
TEST(MeteoStation, OutputFrames)
{
    TKitEngine engine;
    TXWS1 *station = AddStation(engine);
    TMeteoAlarmOutput *second = station->Outputs().GetItem(1);
    int moduleChanges = 0;
    TModuleLink link;
    link.OnChange = [&moduleChanges](TModule *) { ++moduleChanges; };
    station->AddLink(&link);

    station->DispatchPacket(Frame(0x30, {0xED, 0x02, 0x00, 0x02, 0x00, 0x05, 0x80}));
    EXPECT_EQ(second->GetStatus(), bsPressed);
    EXPECT_FALSE(second->GetLocked());
    EXPECT_FALSE(second->GetProgramsEnabled());
    EXPECT_EQ(station->GetAutoSendInterval(), 5);
    EXPECT_TRUE(station->GetTestMode());
    EXPECT_EQ(moduleChanges, 1);

    // The frame ends at data 2, so the interval and test mode keep what the longer frame set.
    station->DispatchPacket(Frame(0x30, {0xED, 0x00, 0x02}));
    EXPECT_EQ(second->GetStatus(), bsReleased);
    EXPECT_TRUE(second->GetLocked());
    EXPECT_FALSE(second->GetProgramsEnabled()); // no d3: kept
    EXPECT_EQ(station->GetAutoSendInterval(), 5);
    EXPECT_TRUE(station->GetTestMode());

    station->DispatchPacket(Frame(0x30, {0x00, 0x00, 0x00, 0x02}));
    EXPECT_EQ(second->GetStatus(), bsLongPressed);
    // The output's bit is set under both pressed and released, and pressed wins.
    station->DispatchPacket(Frame(0x30, {0x00, 0x02, 0x02, 0x00}));
    EXPECT_EQ(second->GetStatus(), bsPressed);
    EXPECT_TRUE(second->IsActive());
    // Each of the four frames raised exactly one module change, button frames included.
    EXPECT_EQ(moduleChanges, 4);
    // The link is declared after the engine and so is destroyed before it. It has to be off the
    // station's list by then.
    station->RemoveLink(&link);
}

// Values in frames come high byte first, unlike the words in the memory image.
TEST(MeteoStation, SensorFrames)
{
    TKitEngine engine;
    TXWS1 *station = AddStation(engine);
    // The high byte is a signed count of half degrees: FF is -1 or -0.5, F8 is -8 or -4.0, and 28
    // is 40 or 20.0.
    station->DispatchPacket(Frame(0x30, {0xE6, 0xFF, 0x00, 0xF8, 0x00, 0x28, 0x00}));
    EXPECT_EQ(station->TemperatureSensor()->GetTemperature(), -0.5);
    EXPECT_EQ(station->TemperatureSensor()->GetMinTemperature(), -4.0);
    EXPECT_EQ(station->TemperatureSensor()->GetMaxTemperature(), 20.0);
    // 00 0C is 12 tenths of rain, 01 F4 is 500 for light and 00 FA is 250 tenths of wind.
    station->DispatchPacket(Frame(0x30, {0xA9, 0x00, 0x0C, 0x01, 0xF4, 0x00, 0xFA}));
    EXPECT_DOUBLE_EQ(station->RainSensor()->GetRainAmount(), 1.2);
    EXPECT_EQ(station->IlluminanceSensor()->GetIlluminance(), 500);
    EXPECT_DOUBLE_EQ(station->WindSensor()->GetWindSpeed(), 25.0);

    // Short frames: only the values they carry.
    station->DispatchPacket(Frame(0x30, {0xA9, 0x00, 0x14, 0x02}));
    EXPECT_DOUBLE_EQ(station->RainSensor()->GetRainAmount(), 2.0);
    EXPECT_EQ(station->IlluminanceSensor()->GetIlluminance(), 500);
    // The last 00 is half of a minimum, so the earlier -4.0 has to stay.
    station->DispatchPacket(Frame(0x30, {0xE6, 0x02, 0x00, 0x00}));
    EXPECT_EQ(station->TemperatureSensor()->GetTemperature(), 1.0);
    EXPECT_EQ(station->TemperatureSensor()->GetMinTemperature(), -4.0);
}

// A value counts as reported once a frame carried it: a short frame reports
// only the values it holds.
TEST(MeteoStation, EachValueIsReportedByTheFrameThatCarriesIt)
{
    struct Row
    {
        const char *Name;
        std::vector<std::uint8_t> Data;
        const char *Reported; // of temperature, minimum, maximum, rain, light, wind
    };
    const Row rows[] = {
        {"nothing yet", {}, "000000"},
        {"temperature only", {0xE6, 0x02, 0x00, 0x00}, "100000"},
        {"temperature and minimum", {0xE6, 0x02, 0x00, 0x00, 0xF8, 0x00}, "110000"},
        {"whole temperature frame", {0xE6, 0xFF, 0x00, 0xF8, 0x00, 0x28, 0x00}, "111000"},
        {"rain only", {0xA9, 0x00, 0x14, 0x02}, "000100"},
        {"whole raw data", {0xA9, 0x00, 0x0C, 0x01, 0xF4, 0x00, 0xFA}, "000111"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row gets its own engine, so flags raised by one row's frame cannot show up in the
        // next.
        TKitEngine engine;
        TXWS1 *station = AddStation(engine);
        if (!row.Data.empty()) {
            // Frame() takes a braced list and the row holds a vector, so an empty frame is sized
            // first and then filled byte by byte.
            TPacket frame = Frame(0x30, {});
            frame.SetDataSize(static_cast<std::uint8_t>(row.Data.size()));
            for (size_t i = 0; i < row.Data.size(); ++i)
                frame.SetData(static_cast<int>(i), row.Data[i]);
            station->DispatchPacket(frame);
        }
        const TMeteoSensorTemperature &t = *station->TemperatureSensor();
        QString reported;
        // The order must match the digits of the Reported strings: temperature, minimum, maximum,
        // rain, light, wind.
        for (bool flag : {t.HasTemperature(), t.HasMinTemperature(), t.HasMaxTemperature(),
                          station->RainSensor()->HasValue(), station->IlluminanceSensor()->HasValue(),
                          station->WindSensor()->HasValue()})
            reported += flag ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(reported, QString::fromLatin1(row.Reported));
    }
}

TEST(MeteoStation, Commands)
{
    TKitEngine engine;
    TXWS1 *station = AddStation(engine);
    station->SetCalibrationOffset(-1.5);
    station->SetParameterByte(128);
    station->SetAutoSendInterval(10);
    station->GetPrograms().Alarm1().Enabled = false;
    station->AfterLoad();
    // Alarm 1 goes out as 07 00 16 00, which is 7:00 and 22:00, with a final 00 because it is
    // disabled; alarm 2 ends in 01. 0A is the interval of 10, FD is -1.5 as -3 half degrees, and
    // 80 is parameter 128.
    EXPECT_TRUE(FramesAre(engine.Sent(), {
                                             {0xFB, 0x30, "C3 01 07 00 16 00 00"},
                                             {0xFB, 0x30, "C3 02 08 00 17 00 01"},
                                             {0xFB, 0x30, "AE FF 03"},
                                             {0xFB, 0x30, "E5 0A"},
                                             {0xFB, 0x30, "E4 11 FD"},
                                             {0xFB, 0x30, "E4 28 80"},
                                         }));
    // Drops the frames sent after loading, so the next comparison sees only those of the three
    // calls below.
    engine.ClearSent();
    station->ResetMinMax();
    station->RequestStatus();
    station->RequestSensorStatus();
    EXPECT_TRUE(FramesAre(engine.Sent(), {
                                             {0xFB, 0x30, "E4 0C 01"},
                                             {0xFB, 0x30, "E4 0C 02"},
                                             {0xFB, 0x30, "FA FF"},
                                             {0xFB, 0x30, "D7"},
                                             {0xFB, 0x30, "E5 00"},
                                             {0xFB, 0x30, "E5 04 00"},
                                         }));
}

TEST(MeteoStation, MemoryMapFields)
{
    TKitEngine engine;
    TXWS1 *station = AddStation(engine);
    // Calls the registered filler itself, so the expected bytes below follow from the values set
    // there.
    kit::FillerOf(XWS1)(*station, engine);
    station->SaveToMemoryForBuild(station->GetBuild());
    // 05 1E is the wake-up time 5:30. 2F adds up as 20 for output index 2, 08 for the operator, 04
    // for less than and 03 for wind. Captions are Latin-1, with E2 for the accented letter, and
    // layer 0x0203 is stored low byte first as 03 02.
    EXPECT_TRUE(ImageHas(station->Memory(), {
                                                {128, "FD 64 01"},
                                                {132, "05 1E 16 00 08 00 17 00"},
                                                {224, "4D E2 74 FF"},
                                                {245, "02 04 80"},
                                                {768, "04"},
                                                {782, "29"},                   // output 3's rain alert, operator 1
                                                {789, "2F C8 00 7D 00 05 84"}, // wind, less than, operator 1, output 3
                                                {938, "03 02"},
                                                {944, "54 65 72 72 61 73 73 65 FF"},
                                                {960, "53 74 61 74 69 6F 6E"},
                                            }));
    for (int a : {244, 245, 246, 247, 255})
        EXPECT_TRUE(station->Memory().IsWriteProtected(a)) << a;
    // The neighbours 243 and 256 pin the edges of the protected area.
    EXPECT_FALSE(station->Memory().IsWriteProtected(243));
    EXPECT_FALSE(station->Memory().IsWriteProtected(256));

    // And back, with the interval the module keeps at 244.
    station->Memory().SetByteRaw(244, 7);
    // Cleared so that -1.5 can only come back from the image.
    station->SetCalibrationOffset(0);
    station->LoadFromMemory();
    EXPECT_EQ(station->GetCalibrationOffset(), -1.5);
    EXPECT_EQ(station->GetAutoSendInterval(), 7);
    EXPECT_EQ(station->GetPrograms().ActiveProgram, 2);
    EXPECT_EQ(station->WindSensor()->GetCaption(), QStringLiteral("Mât"));
    EXPECT_EQ(station->GetPrograms().Steps().GetCount(), 1);
    // A count of one also shows that the catalogue knew the action, as the filler adds nothing
    // otherwise.
    EXPECT_EQ(station->Outputs().GetItem(2)->Actions().GetCount(), 1);
    EXPECT_EQ(station->Hub()->Actions().GetCount(), 1);
}

} // namespace

} // namespace
} // namespace meteo_station_test
