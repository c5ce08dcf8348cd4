// The temperature controller XTM1C: its settings bytes, zone and sensor
// program records, the capacities it keeps, the PIN code, the type answers
// and its sensors leaving the project.

#include "ModelKit.h"
#include "ThermostatTesting.h"

#include "bus/InstallationSettings.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "models/TemperatureController.h"
#include "models/TemperatureSensor.h"

#include <gtest/gtest.h>

namespace temperature_controller_test {
namespace {

using namespace kit;

namespace {

// The filler places its 32 sensors at 0x50 to 0x6F, clear of 0x77, which it uses as the foreign
// location.
constexpr std::uint8_t SensorBase = 0x50;

// An XTM1 of the controller's engine at Address with its zone in its image.
TXTM1 &AddSensor(TBrindo &engine, std::uint8_t address, int zone)
{
    // The unique_ptr owns the module until it is released into the engine's list, so a throw on
    // the way frees it. The returned reference is good while the sensor stays in that list.
    std::unique_ptr<TModule> created = TModuleFactory::CreateModule(XTM1);
    auto *sensor = dynamic_cast<TXTM1 *>(created.get());
    if (!sensor)
        throw std::runtime_error("no XTM1 model");
    PlaceModule(*sensor, address);
    sensor->GetSensorChannel()->Zone = zone;
    sensor->SaveToMemory();
    engine.Modules().Add(created.release());
    return *sensor;
}

// Appends count steps whose values follow from i + seed, without clearing the list first.
// Schedules run from 0 to 10, since 11 marks an empty slot, and relative times from -60 to 60 in
// quarters of an hour, which the image can hold exactly. With seed 1, step i = 3 gets schedule 4,
// mode 0, time mode 1, 04:45 and a relative time of 0.
void FillSteps(TProgramSteps &steps, int count, int seed)
{
    for (int i = 0; i < count; ++i) {
        TProgramStep *step = steps.Add();
        step->Schedule = static_cast<std::uint8_t>((i + seed) % 11);
        step->Mode = static_cast<std::uint8_t>((i + seed) % 4);
        step->TimeMode = static_cast<std::uint8_t>((i + seed) % 3);
        step->Time = QTime((i + seed) % 24, (i * 15) % 60);
        step->RelativeTime = ((i + seed) % 9 - 4) * 15;
    }
}

} // namespace

// 32 sensors with a program of 31 steps each; zones with steps and a foreign
// location.
MODEL_FILLER(XTM1C)
{
    auto &controller = dynamic_cast<TXTM1C &>(module);
    // The leading zero has to survive, so the code is text and not a number.
    controller.SetPinCode(QStringLiteral("0713"));
    controller.SetLanguage(mlOldDutch);
    controller.SyncClock = true;
    controller.TemperatureUnit = tuFahrenheit;
    controller.SyncAlarms = true;
    controller.DayTimer.Init(6, 45, 60);
    controller.NightTimer.Init(22, 15, 20);
    controller.WakeUpTime = QTime(6, 30);
    controller.BedTime = QTime(22, 45);
    controller.SetContrast(58);
    for (int z = 0; z < TZonePrograms::ZoneCount; ++z) {
        TZoneProgram *zone = controller.ZonePrograms().GetItem(z);
        // Zone 0 keeps its default name, because the image has places for the names of zones 1 to
        // 7 only. The others get exactly 16 characters, the full width of a name.
        if (z > 0)
            zone->Name = QStringLiteral("Zone num. %1 abcd").arg(z).left(16);
        zone->Location = z % 2 ? 0x77 : controller.GetMainAddress();
        // Zone 3 gets 31 steps, as many as a record holds; the others get as many as their number,
        // so zone 0 has none.
        FillSteps(zone->Steps(), z == 3 ? 31 : z, z);
    }
    for (int k = 0; k < TXTM1C::SensorProgramCapacity; ++k) {
        TXTM1 &sensor = AddSensor(*module.GetBrindo(), static_cast<std::uint8_t>(SensorBase + k), k % 8);
        TSensorProgram *program = controller.SensorPrograms().FindOrCreate(&sensor);
        // Every fifth program, from the first one on, gets 0xFF as its location; the rest are kept
        // in this controller.
        program->Location = k % 5 ? controller.GetMainAddress() : 0xFF;
        FillSteps(program->Steps(), 31, k);
    }
}

namespace {

constexpr std::uint8_t Address = 0x40;

// The installation settings are shared by the whole program. The fixture saves them when it is
// constructed, SetUp replaces them and TearDown puts them back, so no other test sees the changed
// PIN.
class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TInstallationSettings settings = TInstallationSettings::Defaults();
        settings.ControllerPinCode = QStringLiteral("2468");
        // Must come before the controller is made, which takes its first PIN code from these
        // settings.
        SetInstallationSettings(settings);
        controller = dynamic_cast<TXTM1C *>(engine.AddModel(XTM1C, Address, 0x1001));
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override { SetInstallationSettings(m_saved); }

    // A record has 128 bytes: 4 of header and 31 slots of 4. The 8 zone records start at 256 and
    // end at 1280, where the 32 sensor records start; these end at 1280 + 32 * 128 = 5376, the
    // size of the memory.
    int SensorRecord(int k) const { return 1280 + 128 * k; }
    int ZoneRecord(int z) const { return 256 + 128 * z; }

    TKitEngine engine;
    TXTM1C *controller = nullptr;

private:
    TInstallationSettings m_saved = InstallationSettings();
};

TEST_F(ControllerTest, Defaults)
{
    EXPECT_EQ(controller->Memory().GetSize(), 5376);
    EXPECT_EQ(controller->GetPinCode(), QStringLiteral("2468")) << "the installation's factory PIN";
    EXPECT_EQ(controller->GetContrast(), 74);
    EXPECT_EQ(controller->DayTimer.Time, QTime(7, 0));
    EXPECT_EQ(controller->DayTimer.Value, 74);
    EXPECT_EQ(controller->NightTimer.Time, QTime(23, 0));
    EXPECT_EQ(controller->WakeUpTime, QTime(7, 0));
    EXPECT_EQ(controller->BedTime, QTime(23, 0));
    EXPECT_EQ(controller->ZonePrograms().GetItem(0)->Name, QStringLiteral("Toutes les zones"));
    EXPECT_EQ(controller->ZonePrograms().GetItem(7)->Name, QStringLiteral("Zone 7"));
    EXPECT_EQ(controller->SensorPrograms().GetMaxCount(), 32);
    ASSERT_EQ(controller->AlarmButtons().GetCount(), 2);
    EXPECT_EQ(controller->AlarmButtons().GetItem(0)->GetId(), 0x10);
    EXPECT_EQ(controller->AlarmButtons().GetItem(0)->GetCaption(), QStringLiteral("Alerte de réveil"));
    EXPECT_EQ(controller->AlarmButtons().GetItem(1)->GetId(), 0x20);
    EXPECT_EQ(controller->AlarmButtons().GetItem(1)->GetChannelIdx(), 2);
    EXPECT_TRUE(controller->GetTime().HasDate);
    EXPECT_TRUE(controller->GetTime().DaylightSaving);

    TInstallationSettings settings = TInstallationSettings::Defaults();
    // Differs from the code SetUp installs, which proves that the controller took the
    // installation's code and not the built-in default.
    EXPECT_EQ(settings.ControllerPinCode, QStringLiteral("9486"));
}

TEST_F(ControllerTest, SettingsRows)
{
    controller->SetPinCode(QStringLiteral("12"));
    controller->LowBatteryWarning = true;
    controller->AlarmsEnabled = true;
    controller->SyncAlarms = true;
    controller->SetLanguage(mlOldGerman);
    controller->DayTimer.Init(6, 30, 50);
    controller->NightTimer.Init(21, 5, 10);
    controller->WakeUpTime = QTime(5, 55);
    controller->BedTime = QTime(23, 59);
    controller->SaveToMemory();
    // From 221 on: day timer 6:30 with value 50, night timer 21:05 with value 10, the PIN code 1 2
    // filled up with FF, wake-up time 5:55, bed time 23:59, and the flags in 235. Byte 237 is the
    // language; 238 is the contrast, 00 for 74.
    EXPECT_TRUE(ImageHas(controller->Memory(), {
        {221, "06 1E 32 15 05 0A 01 02 FF FF 05 37 17 3B 15"},
        {237, "04 00"},
        {256, "FF FF FF FF FF"}, // zone 0 was made before the controller had an address
    }));
    // The main address is not written over the module's own byte.
    EXPECT_EQ(controller->Memory().GetByte(239), controller->Memory().GetSnapshotByte(239));

    // Contrast byte 0x10 reads as 74 - 16 = 58. The PIN code ends at the first FF, so the 01
    // behind it is ignored. E8 shares no bit with the 15 written above, so the flags checked here
    // read as off. 18 3C is 24:60, one too many in both places.
    PutRows(controller->Memory(), {{238, "10"}, {227, "09 04 FF 01"}, {235, "E8"}, {221, "18 3C"}});
    controller->LoadFromMemory();
    EXPECT_EQ(controller->GetContrast(), 58);
    EXPECT_EQ(controller->GetPinCode(), QStringLiteral("94"));
    EXPECT_EQ(controller->TemperatureUnit, tuFahrenheit);
    EXPECT_FALSE(controller->LowBatteryWarning);
    EXPECT_FALSE(controller->SyncAlarms);
    EXPECT_EQ(controller->DayTimer.Time, QTime(0, 0)) << "an hour above 23 and a minute above 59 read as 0";
}

// The contrast is stored as 74 minus its value, in one byte: 74 gives 00 and -181 gives FF. 75
// would need -1 and -182 would need 256, so both are refused and the value set before stays.
TEST_F(ControllerTest, ContrastAndPinAreChecked)
{
    controller->SetContrast(74);
    controller->SaveToMemory();
    EXPECT_TRUE(ImageHas(controller->Memory(), {{238, "00"}}));
    EXPECT_THROW(controller->SetContrast(75), Exception);
    EXPECT_THROW(controller->SetContrast(-182), Exception);
    EXPECT_EQ(controller->GetContrast(), 74);
    controller->SetContrast(-181);
    controller->SaveToMemory();
    EXPECT_TRUE(ImageHas(controller->Memory(), {{238, "FF"}}));

    // Too long, a letter, a leading blank and a sign. A plain conversion to a number would accept
    // the last two, so each character has to be a digit.
    for (const char *bad : {"12345", "12a4", " 123", "-1"}) {
        EXPECT_THROW(controller->SetPinCode(QString::fromLatin1(bad)), Exception) << bad;
        EXPECT_EQ(controller->GetPinCode(), QStringLiteral("2468")) << bad;
    }
    try {
        controller->SetPinCode(QStringLiteral("55555"));
    } catch (const Exception &e) {
        // Four of the five digits are searched for, so a message that quotes a shortened code is
        // caught as well.
        EXPECT_FALSE(e.Message().contains(QStringLiteral("5555"))) << "the code stays out of the message";
    }
    // An empty code is allowed and is written as four FF bytes.
    controller->SetPinCode(QString());
    controller->SaveToMemory();
    EXPECT_TRUE(ImageHas(controller->Memory(), {{227, "FF FF FF FF"}}));
}

TEST_F(ControllerTest, UnreadablePinKeepsTheModuleBytesAndLogsWithoutIt)
{
    // The code set in the program before the read. It must neither stay as if it had been read nor
    // turn up in the log.
    controller->SetPinCode(QStringLiteral("8642"));
    // 0x0C is no digit and 09 no known language, so neither field can be read.
    PutRows(controller->Memory(), {{227, "07 0C 03 01"}, {237, "09"}});
    engine.Log().clear();
    controller->LoadFromMemory();
    EXPECT_EQ(controller->GetPinCode(), QString()) << "not the tool's code";
    EXPECT_TRUE(controller->HasUnreadablePinCode());
    // The fallback while the byte is unknown; HasUnknownLanguage() tells it from a module really
    // set to this language.
    EXPECT_EQ(controller->GetLanguage(), mlOldEnglish);
    EXPECT_TRUE(controller->HasUnknownLanguage());
    ASSERT_EQ(engine.Log().size(), 2);
    for (const QString &line : engine.Log())
        EXPECT_FALSE(line.contains(QStringLiteral("8642"))) << line.toStdString();
}

// Bytes the controller cannot map go back to the module as they came, until
// the user sets that field; the fields it can read are written as read.
TEST_F(ControllerTest, BytesThatDoNotReadAreWrittenBackUnchanged)
{
    struct Row
    {
        const char *name;
        const char *pin;      // bytes 227-230 as the module holds them
        const char *language; // byte 237
        const char *readPin;  // the code read, or null when it does not read
        bool languageKnown;
    };
    // A null readPin means the code does not read, an empty one that the module has none. Four FF
    // bytes are therefore a valid answer, and FF behind the digits only ends a shorter code.
    const Row rows[] = {
        {"digit above 9", "01 02 0A 03", "02", nullptr, true},
        {"first digit 0x0F", "0F 00 00 00", "00", nullptr, true},
        {"unknown language", "01 02 03 04", "09", "1234", false},
        {"both", "FE 01 02 03", "80", nullptr, false},
        {"short code", "05 06 FF FF", "03", "56", true},
        {"no code", "FF FF FF FF", "01", "", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // A controller as read from the module, the tool's own code set before.
        TModule *module = engine.AddModel(XTM1C, 0x41, 0x1001);
        auto &read = dynamic_cast<TXTM1C &>(*module);
        read.SetPinCode(QStringLiteral("9486"));
        read.SetLanguage(mlOldDutch);
        PutRows(read.Memory(), {{227, r.pin}, {237, r.language}});
        // Makes the bytes just put in the state of the module, against which IsChanged compares
        // after the save.
        read.Memory().TakeSnapshot();
        read.LoadFromMemory();
        EXPECT_EQ(read.HasUnreadablePinCode(), r.readPin == nullptr);
        if (r.readPin) {
            EXPECT_EQ(read.GetPinCode(), QString::fromLatin1(r.readPin));
        }
        EXPECT_EQ(read.HasUnknownLanguage(), !r.languageKnown);
        // The fields no longer show what an unreadable byte was, so the save has to take such
        // bytes from what was read and not encode them from the fields.
        read.SaveToMemory();
        EXPECT_TRUE(ImageHas(read.Memory(), {{227, r.pin}, {237, r.language}}));
        EXPECT_FALSE(read.Memory().IsChanged(227) || read.Memory().IsChanged(229) || read.Memory().IsChanged(237));

        // Setting what the field shows changes nothing; another value is written.
        read.SetPinCode(read.GetPinCode());
        read.SetLanguage(read.GetLanguage());
        read.SaveToMemory();
        EXPECT_TRUE(ImageHas(read.Memory(), {{227, r.pin}, {237, r.language}}));
        read.SetPinCode(QStringLiteral("2580"));
        // Picks a language other than the one shown, so that this is a real change in every row,
        // also where the byte was unknown.
        read.SetLanguage(read.GetLanguage() == mlOldGerman ? mlOldFrench : mlOldGerman);
        read.SaveToMemory();
        EXPECT_TRUE(ImageHas(read.Memory(), {{227, "02 05 08 00"}}));
        EXPECT_EQ(read.Memory().GetByte(237), read.GetLanguage());
        EXPECT_FALSE(read.HasUnreadablePinCode() || read.HasUnknownLanguage());
        delete module;
    }
}

TEST_F(ControllerTest, ZoneNamesAreReadWithTheirSixteenCharacters)
{
    controller->ZonePrograms().GetItem(1)->Name = QStringLiteral("Chambre d'enfant");
    controller->ZonePrograms().GetItem(7)->Name = QString();
    controller->SaveToMemory();
    // The name fills its 16 bytes without an end mark, and the 5A behind it is the Z of zone 2's
    // name. Zone z has its name at 16 * (z - 1), so zone 7 is at 96, where the empty name is FF.
    EXPECT_TRUE(ImageHas(controller->Memory(), {{0, "43 68 61 6D 62 72 65 20 64 27 65 6E 66 61 6E 74 5A"},
                                                {96, "FF FF"}}));
    // Puts the default names back, so that the names checked below come from the image.
    controller->ZonePrograms().Reset();
    controller->LoadFromMemory();
    EXPECT_EQ(controller->ZonePrograms().GetItem(1)->Name, QStringLiteral("Chambre d'enfant"));
    // An empty name read from the module stays empty and does not turn into the default "Zone 7".
    EXPECT_EQ(controller->ZonePrograms().GetItem(7)->Name, QString());
}

TEST_F(ControllerTest, StepSlots)
{
    TProgramSteps &steps = controller->ZonePrograms().GetItem(2)->Steps();
    TProgramStep *step = steps.Add();
    step->Schedule = 9;
    step->Mode = smComfort;
    step->TimeMode = 1;
    step->Time = QTime(6, 15);
    step->RelativeTime = -20;
    step = steps.Add();
    step->Schedule = 10;
    step->Mode = smSafe;
    step->TimeMode = 2;
    step->Time = QTime(22, 0);
    step->RelativeTime = 95;
    controller->SaveToMemory();
    const int at = ZoneRecord(2) + 4;
    // The first byte of a slot holds the schedule in its low four bits, the mode in the next two
    // and the time mode in the top two: 79 is schedule 9, mode 3, time mode 1. Hour and minute
    // follow. The last byte is the relative time in whole quarters of an hour, cut towards zero:
    // -20 gives -1, which is FF, and 95 gives 6.
    EXPECT_TRUE(ImageHas(controller->Memory(), {{at, "79 06 0F FF 8A 16 00 06 FF"}}));

    // A slot with schedule 11 is empty; the slots behind it are still read.
    PutRows(controller->Memory(), {{at + 4, "2B 07 00 00"}, {at + 8, "02 08 1E 00"}});
    controller->LoadFromMemory();
    ASSERT_EQ(steps.GetCount(), 2);
    // The 5 minutes beyond the quarter were lost in the write, so -20 comes back as -15.
    EXPECT_EQ(steps.GetItem(0)->RelativeTime, -15);
    EXPECT_EQ(steps.GetItem(0)->Mode, smComfort);
    EXPECT_EQ(steps.GetItem(0)->TimeMode, 1);
    EXPECT_EQ(steps.GetItem(0)->Schedule, 9);
    EXPECT_EQ(steps.GetItem(1)->Schedule, 2);
    EXPECT_EQ(steps.GetItem(1)->Time, QTime(8, 30));
}

TEST_F(ControllerTest, ZoneLocationAndStepsSurviveAWriteAndARead)
{
    TZoneProgram *zone = controller->ZonePrograms().GetItem(4);
    zone->Location = 0x2A;
    FillSteps(zone->Steps(), 3, 1);
    controller->SaveToMemory();
    // Only the second byte of a zone's header is used, for the location; the others stay FF.
    EXPECT_TRUE(ImageHas(controller->Memory(), {{ZoneRecord(4), "FF 2A FF FF"}}));
    // Location and steps are changed after the save, so that both must be restored from the image.
    zone->Location = 0x11;
    zone->Steps().Clear();
    controller->LoadFromMemory();
    EXPECT_EQ(zone->Location, 0x2A);
    // The steps of a zone are read even though its location is not this controller's address;
    // those of a sensor program kept elsewhere are not, see SensorRecords.
    EXPECT_EQ(zone->Steps().GetCount(), 3);
}

TEST_F(ControllerTest, SensorRecords)
{
    TXTM1 &first = AddSensor(engine, 0x51, 4);
    TXTM1 &second = AddSensor(engine, 0x52, 2);
    TSensorProgram *a = controller->SensorPrograms().FindOrCreate(&first);
    FillSteps(a->Steps(), 2, 0);
    TSensorProgram *b = controller->SensorPrograms().FindOrCreate(&second);
    b->Location = 0x33;
    controller->SaveToMemory();
    // A sensor record starts with the sensor's address, 0C, the location and the sensor's zone. A
    // new program is located at this controller, 40. An FF where the address would be marks a
    // record without a program.
    EXPECT_TRUE(ImageHas(controller->Memory(), {{SensorRecord(0), "51 0C 40 04"},
                                                {SensorRecord(1), "52 0C 33 02 FF"},
                                                {SensorRecord(2), "FF"}}));

    // Records of modules that are no XTM1 or not in the project give no
    // program, nor does a second record of a sensor (the first one is the
    // program); steps of a program kept elsewhere are not read.
    engine.AddModel(XBT8, 0x53);
    TXTM1 &third = AddSensor(engine, 0x54, 0);
    // Of these records only the last gives a new program. 53 is an XBT8, 5F is not in the project
    // and the second 52 is a duplicate whose location and step are dropped. The step put into
    // record 1 is not read either, since that program is kept at 0x33.
    PutRows(controller->Memory(), {{SensorRecord(1) + 4, "0A 07 00 00"},
                                   {SensorRecord(2), "53 0C 40 00"},
                                   {SensorRecord(3), "5F 0C 40 00"},
                                   {SensorRecord(4), "52 0C FF 00 03 09 00 00"},
                                   {SensorRecord(5), "54 0C 21 00 04 09 00 00"}});
    controller->LoadFromMemory();
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 3);
    // Programs follow the order of the records, and records that give none leave no gap: record 5
    // is the third program.
    EXPECT_EQ(controller->SensorPrograms().GetItem(2)->GetSensor(), &third);
    EXPECT_EQ(controller->SensorPrograms().GetItem(2)->Location, 0x21);
    EXPECT_EQ(controller->SensorPrograms().GetItem(2)->Steps().GetCount(), 0) << "its steps are kept at 0x21";
    EXPECT_EQ(controller->SensorPrograms().GetItem(0)->GetSensor(), &first);
    EXPECT_EQ(controller->SensorPrograms().GetItem(0)->Steps().GetCount(), 2);
    TSensorProgram *again = controller->SensorPrograms().GetItem(1);
    EXPECT_EQ(again->GetSensor(), &second);
    EXPECT_EQ(again->Location, 0x33) << "the first record of a sensor is its program";
    EXPECT_EQ(again->Steps().GetCount(), 0);
}

// The record of a sensor the project does not hold stays in the module
// when the user changes the list, in its place, until that sensor has a
// program of its own.
TEST_F(ControllerTest, RecordsOfSensorsNotInTheProjectStay)
{
    TXTM1 &first = AddSensor(engine, 0x51, 4);
    PutRows(controller->Memory(), {{SensorRecord(0), "21 0C 21 01 08 00 15 00"}, // no module at 0x21
                                   {SensorRecord(1), "51 0C 40 04 0A 07 00 00"},
                                   {SensorRecord(2), "FF"}});
    controller->LoadFromMemory();
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 1);
    EXPECT_EQ(controller->SensorPrograms().GetItem(0)->GetSensor(), &first);

    // The new program goes behind the last record in use. The unknown sensor's record keeps place
    // 0 with its bytes unchanged, steps included.
    controller->SensorPrograms().FindOrCreate(&AddSensor(engine, 0x52, 2));
    controller->SaveToMemory();
    EXPECT_TRUE(ImageHas(controller->Memory(), {{SensorRecord(0), "21 0C 21 01 08 00 15 00"},
                                                {SensorRecord(1), "51 0C 40 04 0A 07 00 00"},
                                                {SensorRecord(2), "52 0C 40 02 FF"},
                                                {SensorRecord(3), "FF"}}));

    // Now the project holds sensor 0x21 with a program of its own, so the record kept for it is
    // dropped and the others move up. The new program comes last, with zone 1 and without the
    // steps of the old record.
    controller->SensorPrograms().FindOrCreate(&AddSensor(engine, 0x21, 1));
    controller->SaveToMemory();
    EXPECT_TRUE(ImageHas(controller->Memory(), {{SensorRecord(0), "51 0C 40 04 0A 07 00 00"},
                                                {SensorRecord(1), "52 0C 40 02 FF"},
                                                {SensorRecord(2), "21 0C 40 01 FF"},
                                                {SensorRecord(3), "FF"}}))
        << "written once, as the program the project now holds";

    // The defaults also forget the records kept for unknown sensors; otherwise the next save would
    // bring them back.
    controller->ResetToDefaults();
    controller->SaveToMemory();
    EXPECT_TRUE(ImageHas(controller->Memory(), {{SensorRecord(0), "FF"}})) << "defaults hold nothing read";
}

TEST_F(ControllerTest, CapacitiesStopTheRecordsAndAreReported)
{
    // Sensors 0x50 to 0x70, one more than there are records; the last one has no place in the
    // image.
    for (int k = 0; k < 33; ++k)
        controller->SensorPrograms().FindOrCreate(&AddSensor(engine, static_cast<std::uint8_t>(0x50 + k), 1));
    FillSteps(controller->SensorPrograms().GetItem(30)->Steps(), 33, 0);
    FillSteps(controller->ZonePrograms().GetItem(6)->Steps(), 32, 0);
    // The header of zone 7 lies directly behind the last slot of zone 6, so a step too many in
    // zone 6 would overwrite this location.
    controller->ZonePrograms().GetItem(7)->Location = Address;
    engine.Log().clear();
    controller->SaveToMemory();
    // Record 30's steps end at its last slot; record 31 is the 32nd sensor.
    EXPECT_TRUE(ImageHas(controller->Memory(), {{SensorRecord(31), "6F 0C 40 01"}}));
    // Offset 124 is the 31st and last slot, 4 + 30 * 4. It holds step i = 30 of seed 0: schedule
    // 30 % 11 = 8, mode 30 % 4 = 2, time mode 30 % 3 = 0, together 0x28.
    EXPECT_TRUE(ImageHas(controller->Memory(), {{SensorRecord(30) + 124, "28"}}));
    EXPECT_TRUE(ImageHas(controller->Memory(), {{ZoneRecord(7), "FF 40 FF FF FF"}}));
    // One line for each limit passed: the 33rd sensor, the steps of sensor program 30 and the
    // steps of zone 6.
    EXPECT_EQ(engine.Log().size(), 3) << engine.Log().join(QLatin1Char('\n')).toStdString();

    controller->LoadFromMemory();
    EXPECT_EQ(controller->SensorPrograms().GetCount(), 32);
    EXPECT_EQ(controller->SensorPrograms().GetItem(30)->Steps().GetCount(), 31);
    EXPECT_EQ(controller->ZonePrograms().GetItem(6)->Steps().GetCount(), 31);
}

// A program without a sensor and one whose sensor is at 0xFF cannot be written. Each is logged and
// skipped without using up a record, so the third program lands in record 0.
TEST_F(ControllerTest, ProgramsWithoutAWritableSensorHaveNoRecord)
{
    controller->SensorPrograms().Add();
    TXTM1 &unplaced = AddSensor(engine, 0xFF, 0);
    controller->SensorPrograms().FindOrCreate(&unplaced);
    TXTM1 &placed = AddSensor(engine, 0x5A, 0);
    controller->SensorPrograms().FindOrCreate(&placed);
    engine.Log().clear();
    controller->SaveToMemory();
    EXPECT_TRUE(ImageHas(controller->Memory(), {{SensorRecord(0), "5A 0C 40 00"}, {SensorRecord(1), "FF"}}));
    EXPECT_EQ(engine.Log().size(), 2);
}

TEST_F(ControllerTest, FreeingASensorDropsItsProgram)
{
    TXTM1 &sensor = AddSensor(engine, 0x51, 0);
    AddSensor(engine, 0x52, 0);
    controller->SensorPrograms().FindOrCreate(&sensor);
    controller->SensorPrograms().FindOrCreate(engine.Modules().FindByAddress(0x52));
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 2);
    // The controller has to let go of the program as the sensor leaves, or the program would point
    // at a module that is gone. The test does not use sensor after this call.
    engine.Modules().Remove(&sensor);
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 1);
    EXPECT_EQ(controller->SensorPrograms().GetItem(0)->GetSensor()->GetMainAddress(), 0x52);
    controller->SaveToMemory();
    // The remaining program moves up into record 0, and the record it had before is marked empty.
    EXPECT_TRUE(ImageHas(controller->Memory(), {{SensorRecord(0), "52"}, {SensorRecord(1), "FF"}}));
}

TEST_F(ControllerTest, ProtectedBytesSurviveAWrite)
{
    // Bytes the save must leave to the module, among them 112 and 113 right behind the zone names,
    // which end at 111, and 239, where the main address is not written. Masked with 0x7F, none of
    // the values is FF, so a save that clears a byte to FF is noticed too: 255 holds 7F.
    const int protectedBytes[] = {112, 113, 236, 239, 240, 247, 255};
    for (int a : protectedBytes)
        controller->Memory().SetSnapshotByte(a, static_cast<std::uint8_t>(a & 0x7F));
    controller->SaveToMemory();
    for (int a : protectedBytes)
        EXPECT_EQ(controller->Memory().GetByte(a), a & 0x7F) << a;
}

TEST(TemperatureController, TypeAnswers)
{
    struct Row
    {
        const char *data;
        int build;
        int serial;
        bool dynamic;
    };
    // The answer has two forms, told apart by length. Four bytes carry only the build, and the
    // address is dynamic at 0x1002 but not at 0x1001. Seven bytes carry the serial and, after one
    // more byte, the build; there the address is dynamic even with the lower build 0x0F00. Five or
    // eight bytes are neither form and change nothing.
    const Row rows[] = {
        {"FF 0E 10 01", 0x1001, 0, false},
        {"FF 0E 10 02", 0x1002, 0, true},
        {"FF 0E AB CD 00 0F 00", 0x0F00, 0xABCD, true},
        {"FF 0E AB CD 00", 0, 0, false},
        {"FF 0E AB CD 00 10 02 00", 0, 0, false},
    };
    for (const Row &row : rows) {
        // A new controller for each row, so that a refused answer shows as the untouched zeros and
        // not as values left by the row before.
        TXTM1C controller;
        controller.SetMainAddress(Address);
        controller.DispatchPacket(FrameFrom(Address, row.data));
        EXPECT_EQ(controller.GetBuild(), row.build) << row.data;
        EXPECT_EQ(controller.GetSerial(), row.serial) << row.data;
        EXPECT_EQ(controller.GetDynamicAddress(), row.dynamic) << row.data;
    }
}

} // namespace

} // namespace
} // namespace temperature_controller_test
