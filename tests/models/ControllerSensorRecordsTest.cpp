// The temperature controller's sensor program records as the module holds
// them: each record, with its 31 step slots, is one field; a record the
// model cannot show (a second record of one sensor, a sensor not in the
// project) stays as read in its place, and the steps of a program another
// module holds come back as read, whatever the user changes elsewhere.

#include "ModelKit.h"

#include "bus/InstallationSettings.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "models/TemperatureController.h"
#include "models/TemperatureSensor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace controller_sensor_records_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t Address = 0x40;

int Record(int k)
{
    return 1280 + 128 * k;
}

class ControllerRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = dynamic_cast<TXTM1C *>(engine.AddModel(XTM1C, Address, 0x1001));
        ASSERT_NE(controller, nullptr);
        controller->SaveToMemory();
    }

    // An XTM1 of the engine at Address, zone 0.
    TXTM1 &AddSensor(std::uint8_t address)
    {
        std::unique_ptr<TModule> created = TModuleFactory::CreateModule(XTM1);
        auto *sensor = dynamic_cast<TXTM1 *>(created.get());
        PlaceModule(*sensor, address);
        sensor->SaveToMemory();
        engine.Modules().Add(created.release());
        return *sensor;
    }

    // The controller's defaults with Rows over them, read as the module's.
    void Read(const std::vector<std::pair<int, std::string>> &rows)
    {
        TRawMemory image = controller->Memory().GetMemory();
        for (const auto &[at, hex] : rows) {
            const Bytes bytes = Hex(hex.c_str());
            std::copy(bytes.begin(), bytes.end(), image.begin() + at);
        }
        m_read = image;
        controller->Memory().RestoreImages(image, image);
        controller->LoadFromMemory();
    }

    // Saved without a change, the image is the one read.
    ::testing::AssertionResult UnchangedSaveKeeps()
    {
        controller->SaveToMemory();
        if (controller->Memory().GetMemory() != m_read)
            return ::testing::AssertionFailure() << "an unchanged save changed the image";
        return ::testing::AssertionSuccess();
    }

    // 128 bytes of record K.
    Bytes RecordBytes(int k) const
    {
        const TRawMemory &image = controller->Memory().GetMemory();
        return Bytes(image.begin() + Record(k), image.begin() + Record(k) + 128);
    }

    TKitEngine engine;
    TXTM1C *controller = nullptr;

private:
    TRawMemory m_read;
};

// 128 bytes: Head, then 0xFF.
Bytes Padded(const char *head)
{
    Bytes bytes = Hex(head);
    bytes.resize(128, 0xFF);
    return bytes;
}

// Two records of sensor 0x21: the first is its program, the second stays
// as the module holds it, with its weekly steps.
TEST_F(ControllerRecords, ASecondRecordOfOneSensorStaysAsRead)
{
    TXTM1 &sensor = AddSensor(0x21);
    engine.Log().clear();
    Read({{Record(0), "21 0C FF 00 2A 08 00 00"}, {Record(1), "21 0C FF 00 1A 07 00 00"}, {Record(2), "FF"}});
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 1);
    const TSensorProgram *program = controller->SensorPrograms().GetItem(0);
    EXPECT_EQ(program->GetSensor(), &sensor);
    ASSERT_EQ(program->Steps().GetCount(), 1);
    EXPECT_EQ(program->Steps().GetItem(0)->Time, QTime(8, 0));
    EXPECT_EQ(program->Steps().GetItem(0)->Schedule, 10);
    EXPECT_FALSE(engine.Log().filter(QStringLiteral("second programme")).isEmpty())
        << engine.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(UnchangedSaveKeeps());

    controller->SensorPrograms().FindOrCreate(&AddSensor(0x22));
    controller->SaveToMemory();
    EXPECT_EQ(RecordBytes(0), Padded("21 0C FF 00 2A 08 00 00"));
    EXPECT_EQ(RecordBytes(1), Padded("21 0C FF 00 1A 07 00 00"));
    EXPECT_EQ(RecordBytes(2), Padded("22 0C 40 00"));
    EXPECT_EQ(RecordBytes(3), Padded("FF"));

    // The program changes, the second record does not.
    controller->SensorPrograms().GetItem(0)->Steps().GetItem(0)->Time = QTime(9, 15);
    controller->SaveToMemory();
    EXPECT_EQ(RecordBytes(0), Padded("21 0C FF 00 2A 09 0F 00"));
    EXPECT_EQ(RecordBytes(1), Padded("21 0C FF 00 1A 07 00 00"));

    // Removing the sensor's program removes every record of the sensor: the
    // second one would bring the program back at the next read.
    controller->SensorPrograms().Remove(controller->SensorPrograms().GetItem(0));
    controller->SaveToMemory();
    EXPECT_EQ(RecordBytes(0), Padded("22 0C 40 00"));
    EXPECT_EQ(RecordBytes(1), Padded("FF"));
}

// Two records of 0x23 read while 0x23 is not in the project: once it joins
// and the user gives it its program, that program stands for one record,
// and the other stays, as it would had 0x23 been there at the read.
TEST_F(ControllerRecords, TheProgramTheUserGivesStandsForOneOfTwoRecords)
{
    AddSensor(0x21);
    Read({{Record(0), "23 0C 40 00 0A 07 00 00"},
          {Record(1), "23 0C 40 00 0A 08 00 00"},
          {Record(2), "21 0C 40 00 1A 08 00 00"},
          {Record(3), "FF"}});
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 1);
    controller->SensorPrograms().FindOrCreate(&AddSensor(0x23));
    controller->SaveToMemory();
    int records = 0;
    for (int k = 0; k < 4; ++k)
        records += RecordBytes(k)[0] == 0x23 ? 1 : 0;
    EXPECT_EQ(records, 2);
    EXPECT_EQ(RecordBytes(0), Padded("23 0C 40 00 0A 08 00 00")) << "the second record as read";
    EXPECT_EQ(RecordBytes(3)[0], 0xFF);
}

// Read with 0x23 in the project, the second record is the module's own and
// stays; the user's removing the program removes both.
TEST_F(ControllerRecords, RemovingASensorsProgramRemovesEveryRecordOfIt)
{
    AddSensor(0x21);
    AddSensor(0x23);
    Read({{Record(0), "23 0C 40 00 0A 07 00 00"},
          {Record(1), "23 0C 40 00 0A 08 00 00"},
          {Record(2), "21 0C 40 00 1A 08 00 00"},
          {Record(3), "FF"}});
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 2);
    EXPECT_TRUE(UnchangedSaveKeeps());
    TSensorProgram *program = controller->SensorPrograms().GetItem(0);
    ASSERT_EQ(program->GetSensor()->GetMainAddress(), 0x23);
    controller->SensorPrograms().Remove(program);
    controller->SaveToMemory();
    EXPECT_EQ(RecordBytes(0), Padded("21 0C 40 00 1A 08 00 00"));
    EXPECT_EQ(RecordBytes(1), Padded("FF"));
}

// Sensor 0x21's program lives in controller 0x50: its steps are not read,
// and they go back as read whatever else changes, the record moved up or
// pointed at another controller included; steps the user gives it replace
// them.
TEST_F(ControllerRecords, AProgramHeldByAnotherModuleKeepsItsSteps)
{
    AddSensor(0x21);
    TXTM1 &other = AddSensor(0x22);
    Read({{Record(0), "21 0C 50 00 2A 08 00 00 2B 16 00 00"}, {Record(1), "FF"}});
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 1);
    TSensorProgram *program = controller->SensorPrograms().GetItem(0);
    EXPECT_EQ(program->Location, 0x50);
    EXPECT_EQ(program->Steps().GetCount(), 0);
    EXPECT_TRUE(UnchangedSaveKeeps());

    controller->SensorPrograms().FindOrCreate(&other);
    controller->SaveToMemory();
    EXPECT_EQ(RecordBytes(0), Padded("21 0C 50 00 2A 08 00 00 2B 16 00 00"));
    EXPECT_EQ(RecordBytes(1), Padded("22 0C 40 00"));

    program->Location = 0x51;
    controller->SaveToMemory();
    EXPECT_EQ(RecordBytes(0), Padded("21 0C 51 00 2A 08 00 00 2B 16 00 00"));

    TProgramStep *step = program->Steps().Add();
    step->Schedule = 3;
    step->Mode = 1;
    step->Time = QTime(6, 0);
    controller->SaveToMemory();
    EXPECT_EQ(RecordBytes(0), Padded("21 0C 51 00 13 06 00 00"));
}

TEST_F(ControllerRecords, AProgramHeldByAnotherModuleMovesUpWithItsSteps)
{
    AddSensor(0x21);
    AddSensor(0x22);
    Read({{Record(0), "22 0C 40 00 0A 07 00 00"},
          {Record(1), "21 0C 50 00 2A 08 00 00 2B 16 00 00"},
          {Record(2), "23 0C 40 00 1A 06 1E 00"}, // no module at 0x23
          {Record(3), "FF"}});
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 2);
    controller->SensorPrograms().Remove(controller->SensorPrograms().GetItem(0));
    controller->SaveToMemory();
    EXPECT_EQ(RecordBytes(0), Padded("21 0C 50 00 2A 08 00 00 2B 16 00 00"));
    EXPECT_EQ(RecordBytes(1), Padded("23 0C 40 00 1A 06 1E 00"));
    EXPECT_EQ(RecordBytes(2), Padded("FF"));
}

// A change to one program leaves the bytes of the others as the module
// holds them (a zone byte the sensor no longer has), and writes its own
// record whole.
TEST_F(ControllerRecords, EachRecordIsOneField)
{
    TXTM1 &first = AddSensor(0x21);
    AddSensor(0x22);
    Read({{Record(0), "21 0C 40 07 0A 07 00 00"}, {Record(1), "22 0C 40 05 1A 08 00 00"}, {Record(2), "FF"}});
    ASSERT_EQ(first.GetSensorChannel()->Zone, 0);
    EXPECT_TRUE(UnchangedSaveKeeps());
    controller->SensorPrograms().GetItem(1)->Steps().GetItem(0)->Mode = 3;
    controller->SaveToMemory();
    EXPECT_EQ(RecordBytes(0), Padded("21 0C 40 07 0A 07 00 00"));
    EXPECT_EQ(RecordBytes(1), Padded("22 0C 40 00 3A 08 00 00"));
}

// The list's end and what lies after it go together: a record the list no
// longer holds is cleared whole, empty step slots as read included.
TEST_F(ControllerRecords, AListThatShrinksClearsItsOldRecordWhole)
{
    AddSensor(0x21);
    AddSensor(0x22);
    Read({{Record(0), "21 0C 40 00 0A 07 00 00"},
          {Record(1), "22 0C 40 00 2B 16 00 00 1A 08 00 00 0A 09 00 00"},
          {Record(2), "FF"}});
    ASSERT_EQ(controller->SensorPrograms().GetItem(1)->Steps().GetCount(), 2);
    controller->SensorPrograms().Remove(controller->SensorPrograms().GetItem(1));
    controller->SaveToMemory();
    EXPECT_EQ(RecordBytes(0), Padded("21 0C 40 00 0A 07 00 00"));
    EXPECT_EQ(RecordBytes(1), Padded("FF"));
}

// The program of 0x23 is kept while 0x23 is not in the project; once it
// joins and the user shows it, the module holds its record once, and a
// full list still takes it.
TEST_F(ControllerRecords, AKeptRecordTheUserShowsAgainIsWrittenOnce)
{
    AddSensor(0x21);
    Read({{Record(0), "23 0C 40 00 0A 07 00 00"}, {Record(1), "21 0C 40 00 1A 08 00 00"}, {Record(2), "FF"}});
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 1);
    for (int k = 0; controller->SensorPrograms().GetCount() < TXTM1C::SensorProgramCapacity - 1; ++k)
        controller->SensorPrograms().FindOrCreate(&AddSensor(static_cast<std::uint8_t>(0x60 + k)));
    TXTM1 &joined = AddSensor(0x23);
    EXPECT_TRUE(controller->HasRoomForSensorProgram(joined));
    EXPECT_FALSE(controller->HasRoomForSensorProgram(AddSensor(0x24)));

    controller->SensorPrograms().FindOrCreate(&joined);
    controller->SaveToMemory();
    int records = 0;
    for (int k = 0; k < TXTM1C::SensorProgramCapacity; ++k)
        records += controller->Memory().GetByte(Record(k)) == 0x23 ? 1 : 0;
    EXPECT_EQ(records, 1);
    EXPECT_EQ(RecordBytes(0)[0], 0x21);
    EXPECT_EQ(RecordBytes(31), Padded("23 0C 40 00"));
}

// The sensor 0x23 has two records (07:00, then 08:00), read with 0x21 and
// 0x23 in the project; its program leaves the list, and the user gives 0x23
// a program again (a step at 09:30, or none: the hidden sensor shown again
// before a save). The controller then holds that program alone: the second
// record as read went with the sensor's last program, for good, however the
// program left.
class ControllerProgramGivenAgain;

struct TGivenAgain
{
    const char *Name;
    // Takes 0x23's program out of the list; returns the sensor the user
    // then gives a program.
    TXTM1 &(*Leave)(ControllerProgramGivenAgain &test, TXTM1 &sensor);
    // The program given has a step at 09:30 (day mode, every day).
    bool Step;
    const char *Record; // 0x23's record as written
};

class ControllerProgramGivenAgain : public ControllerRecords, public ::testing::WithParamInterface<TGivenAgain>
{
public:
    TSensorPrograms &Programs() { return controller->SensorPrograms(); }
    TKitEngine &Engine() { return engine; }
    TXTM1 &AddSensorAt(std::uint8_t address) { return AddSensor(address); }
};

TXTM1 &RemoveProgram(ControllerProgramGivenAgain &test, TXTM1 &sensor)
{
    test.Programs().Remove(test.Programs().FindBySensor(&sensor));
    return sensor;
}

// The sensor leaves the project (its program goes with it); another XTM1
// takes its address.
TXTM1 &ReplaceSensor(ControllerProgramGivenAgain &test, TXTM1 &sensor)
{
    test.Engine().Modules().Remove(&sensor);
    return test.AddSensorAt(0x23);
}

TEST_P(ControllerProgramGivenAgain, IsTheOneTheControllerHolds)
{
    const TGivenAgain &c = GetParam();
    const std::vector<std::pair<int, std::string>> rows = {{Record(0), "23 0C 40 00 0A 07 00 00"},
                                                           {Record(1), "23 0C 40 00 0A 08 00 00"},
                                                           {Record(2), "21 0C 40 00 1A 08 00 00"},
                                                           {Record(3), "FF"}};
    AddSensor(0x21);
    TXTM1 &first = AddSensor(0x23);
    Read(rows);
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 2);
    ASSERT_EQ(controller->SensorPrograms().Kept().GetCount(), 1);
    EXPECT_TRUE(UnchangedSaveKeeps());

    TXTM1 &sensor = c.Leave(*this, first);
    ASSERT_EQ(controller->SensorPrograms().FindBySensor(&sensor), nullptr);
    EXPECT_EQ(controller->SensorPrograms().GetCount(), 1);
    EXPECT_TRUE(controller->HasRoomForSensorProgram(sensor));
    TSensorProgram *given = controller->SensorPrograms().FindOrCreate(&sensor);
    if (c.Step) {
        TProgramStep *step = given->Steps().Add();
        step->Schedule = 10;
        step->Time = QTime(9, 30);
    }
    controller->SaveToMemory();
    EXPECT_EQ(RecordBytes(0), Padded("21 0C 40 00 1A 08 00 00"));
    EXPECT_EQ(RecordBytes(1), Padded(c.Record));
    EXPECT_EQ(RecordBytes(2), Padded("FF"));
    const TRawMemory saved = controller->Memory().GetMemory();

    // Read back where both sensors are known: 0x23's program is the one
    // given, 0x21's as it was, and nothing else is kept.
    TKitEngine other;
    auto *back = dynamic_cast<TXTM1C *>(other.AddModel(XTM1C, Address, 0x1001));
    ASSERT_NE(back, nullptr);
    for (const std::uint8_t address : {std::uint8_t{0x21}, std::uint8_t{0x23}}) {
        std::unique_ptr<TModule> created = TModuleFactory::CreateModule(XTM1);
        PlaceModule(*created, address);
        other.Modules().Add(created.release());
    }
    back->Memory().RestoreImages(saved, saved);
    back->LoadFromMemory();
    ASSERT_EQ(back->SensorPrograms().GetCount(), 2);
    EXPECT_EQ(back->SensorPrograms().Kept().GetCount(), 0);
    const TSensorProgram *program = back->SensorPrograms().FindBySensor(other.Modules().FindByAddress(0x23));
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->Steps().GetCount(), c.Step ? 1 : 0);
    if (c.Step) {
        EXPECT_EQ(program->Steps().GetItem(0)->Time, QTime(9, 30));
    }
    const TSensorProgram *kept = back->SensorPrograms().FindBySensor(other.Modules().FindByAddress(0x21));
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->Steps().GetCount(), 1);
    EXPECT_EQ(kept->Steps().GetItem(0)->Time, QTime(8, 0));
    EXPECT_EQ(kept->Steps().GetItem(0)->Mode, 1);
}

void PrintTo(const TGivenAgain &c, std::ostream *os)
{
    *os << c.Name;
}

std::string GivenAgainName(const ::testing::TestParamInfo<TGivenAgain> &info)
{
    return info.param.Name;
}

// The editor's "masquer" takes the program and its steps out.
INSTANTIATE_TEST_SUITE_P(Ways, ControllerProgramGivenAgain,
                         ::testing::Values(TGivenAgain{"removed", &RemoveProgram, true, "23 0C 40 00 2A 09 1E 00"},
                                           TGivenAgain{"removed_and_shown_again", &RemoveProgram, false, "23 0C 40 00"},
                                           TGivenAgain{"sensor_replaced", &ReplaceSensor, true, "23 0C 40 00 2A 09 1E 00"}),
                         GivenAgainName);

// 0x23's program follows its sensor to 0x25: the list written then holds no
// record of 0x23, and its second record does not come back when the sensor
// takes 0x23 again.
TEST_F(ControllerRecords, ASecondRecordAWrittenListLeftOutStaysOut)
{
    AddSensor(0x21);
    TXTM1 &sensor = AddSensor(0x23);
    Read({{Record(0), "23 0C 40 00 0A 07 00 00"},
          {Record(1), "23 0C 40 00 0A 08 00 00"},
          {Record(2), "21 0C 40 00 1A 08 00 00"},
          {Record(3), "FF"}});
    sensor.SetMainAddress(0x25);
    controller->SaveToMemory();
    EXPECT_EQ(RecordBytes(0), Padded("25 0C 40 00 0A 07 00 00"));
    EXPECT_EQ(RecordBytes(1), Padded("21 0C 40 00 1A 08 00 00"));
    sensor.SetMainAddress(0x23);
    controller->SaveToMemory();
    EXPECT_EQ(RecordBytes(0), Padded("23 0C 40 00 0A 07 00 00"));
    EXPECT_EQ(RecordBytes(1), Padded("21 0C 40 00 1A 08 00 00"));
    EXPECT_EQ(RecordBytes(2), Padded("FF"));
}

} // namespace

} // namespace
} // namespace controller_sensor_records_test
