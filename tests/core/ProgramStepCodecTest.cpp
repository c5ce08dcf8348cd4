/*
 * Checks how program steps are packed into six-byte records in module memory and read back. A step
 * group links ranges of action codes to the channels that accept them; encoding writes the steps
 * of the list one after another, and decoding rebuilds the list from the records that make sense
 * for that group. The tests fill the memory with 0xFF, the empty state, then encode steps or place
 * records by hand and compare bytes or fields. The last tests check the step lists themselves,
 * without any memory.
 */
#include "ProgramModel.h"

#include "bus/Exception.h"
#include "core/ModuleMemory.h"
#include "core/ProgramSteps.h"

#include <gtest/gtest.h>

namespace program_step_codec_test {
namespace {

namespace {

using TRecord = std::array<std::uint8_t, ProgramStepRecordSize>;

// A module whose four buttons (InternalId 1-4) take the push-button step
// actions (codes 0-251) and whose thermostat (InternalId 9) takes the
// thermostat step actions (codes 252-255).
struct StepCodecFixture : ::testing::Test
{
    // Room for 8 steps in 256 bytes of memory, so the step capacity and not the memory size ends a
    // decode.
    StepCodecFixture() : module(XBT8B, 8, 256), buttons(&module.Channels(), 0, 3)
    {
        thermostat = module.Channels().Add(std::make_unique<TTestChannel>(&module.Channels(), 0x10, chSensor, nullptr));
        // InternalId, not the id 0x10 given above, is what goes into the last byte of a record.
        thermostat->SetInternalId(9);
        // Without these two registrations the codec has no step types and writes nothing.
        Group().AddStepType(0, 0, &buttons);
        Group().AddChannelStepType(2, 2, thermostat);
    }

    TProgramStepGroup &Group() { return module.GetPrograms().Group(); }
    TProgramSteps_V2 &Steps() { return module.GetPrograms().Steps(); }
    TModuleMemory &Memory() { return module.Memory(); }

    // The last index is inclusive, hence the size minus one.
    void Fill(std::uint8_t value) { Memory().Fill(0, Memory().GetSize() - 1, value); }
    void Put(int index, const TRecord &record)
    {
        for (int k = 0; k < ProgramStepRecordSize; ++k)
            Memory().SetByte(index * ProgramStepRecordSize + k, record[static_cast<std::size_t>(k)]);
    }
    TRecord Get(int index)
    {
        TRecord record{};
        for (int k = 0; k < ProgramStepRecordSize; ++k)
            record[static_cast<std::size_t>(k)] = Memory().GetByte(index * ProgramStepRecordSize + k);
        return record;
    }

    // Declared before buttons, which is built from this module's channels; members are initialized
    // in the order of declaration.
    TTestProgramModule module;
    TSubChannels buttons;
    TChannel *thermostat = nullptr;
};

} // namespace

TEST_F(StepCodecFixture, StepsEncodeToTheirRecords)
{
    struct Case
    {
        const char *name;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*setUp)(TProgramStep_V2 &step);
        int channel; // index into the module's channels
        TRecord record;
    };
    // Byte 0 holds the time base plus 1 in its top three bits and the relative time in the low
    // five. Byte 1 holds the low four bits of the day code, then the month plus 1, or 0 for a
    // weekly step. Byte 2 holds three program bits and the hour. Byte 3 holds the top two bits of
    // the day code and the minute. Bytes 4 and 5 are the action code and the channel's InternalId.
    const Case cases[] = {
        {"weekly Tuesday 06:30, program 1",
         [](TProgramStep_V2 &s) {
             // The weekly day code is DayOfWeek + 33, here 34: low bits 2 give byte 1 = 0x20, top
             // bits 2 with minute 30 give byte 3 = 0x9E. Program 1 sets the lowest program bit, so
             // with hour 6 byte 2 is 0x26.
             s.DayOfWeek = 1;
             s.Time = QTime(6, 30);
             s.Program = 1;
             s.ActionCode = 5;
         },
         1,
         {0x20, 0x20, 0x26, 0x9E, 0x05, 0x02}},
        {"monthly 31 December 23:59, program 3",
         [](TProgramStep_V2 &s) {
             // The monthly day code is DayOfMonth + 1, here 31: 0xF in byte 1 and 1 in the top of
             // byte 3, which with minute 59 is 0x7B. Month 11 is stored as 0xC. Program 3 is
             // stored as the bits 100, not 011, so with hour 23 byte 2 is 0x97.
             s.RecurrenceMode = 2;
             s.DayOfMonth = 30;
             s.Month = 11;
             s.Time = QTime(23, 59);
             s.Program = 3;
             s.ActionCode = 7;
         },
         0,
         {0x20, 0xFC, 0x97, 0x7B, 0x07, 0x01}},
        {"every month on the 1st, every day code",
         [](TProgramStep_V2 &s) {
             s.RecurrenceMode = 2;
             s.DayOfMonth = 0;
             // Month counts from 0, so 12 is past December and means every month; it is stored as
             // 0xD.
             s.Month = 12;
             s.Time = QTime(0, 0);
             s.Program = 2;
         },
         3,
         {0x20, 0x1D, 0x40, 0x00, 0x00, 0x04}},
        {"sunset minus a quarter",
         [](TProgramStep_V2 &s) {
             // Base 6 is stored as 7 and -1 as 31, so byte 0 is 0xFF, the same as in an empty
             // record. A reader must not take the first byte alone as the sign of an empty slot.
             s.TimeBase = 6;
             s.RelativeTime = -1;
         },
         0,
         {0xFF, 0xB0, 0x0C, 0x80, 0x00, 0x01}},
        {"wake-up alarm 1 plus half an hour",
         [](TProgramStep_V2 &s) {
             // Base 1 is stored as 2 and the offset is 2 quarters: 010 00010 is 0x42. The other
             // bytes show the defaults of a new step: weekly code 43, 12:00, no program.
             s.TimeBase = 1;
             s.RelativeTime = 2;
         },
         0,
         {0x42, 0xB0, 0x0C, 0x80, 0x00, 0x01}},
        {"thermostat to comfort, fixed time ignores the offset",
         [](TProgramStep_V2 &s) {
             // The time base is still 0, so the offset of 5 is left out and byte 0 is 0x20, not
             // 0x25.
             s.RelativeTime = 5;
             s.ActionCode = 255;
         },
         4,
         {0x20, 0xB0, 0x0C, 0x80, 0xFF, 0x09}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Steps().Clear();
        TProgramStep_V2 *step = Steps().Add();
        c.setUp(*step);
        step->Channel = module.Channels().GetItem(c.channel);
        // Clears what the previous case left, so the slot after the single step can be checked as
        // empty.
        Fill(0xFF);
        EncodeProgramSteps(Memory(), Group(), 0);
        EXPECT_EQ(Get(0), c.record);
        EXPECT_EQ(Get(1), TRecord({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    }
}

TEST_F(StepCodecFixture, DisabledStepKeepsItsWholeRecordThroughARoundTrip)
{
    for (int i = 0; i < 3; ++i) {
        TProgramStep_V2 *step = Steps().Add();
        step->DayOfWeek = static_cast<std::uint8_t>(i);
        step->Time = QTime(6 + i, 15);
        step->Program = 2;
        step->ActionCode = 5;
        step->Channel = buttons.GetItem(i);
    }
    Steps().GetItem(1)->Enabled = false;
    Fill(0xFF);
    EncodeProgramSteps(Memory(), Group(), 0);
    // Only byte 0 tells that the step is disabled: 0 there, where an enabled step at a fixed time
    // has 0x20. Day code 34, 07:15, program 2, the action and the channel are stored as usual.
    EXPECT_EQ(Get(1), TRecord({0x00, 0x20, 0x47, 0x8F, 0x05, 0x02}));

    DecodeProgramSteps(Memory(), Group(), 0);
    // Still 3, because decoding replaces the steps in the list instead of adding to them.
    ASSERT_EQ(Steps().GetCount(), 3);
    const TProgramStep_V2 &disabled = *Steps().GetItem(1);
    EXPECT_FALSE(disabled.Enabled);
    EXPECT_EQ(disabled.DayOfWeek, 1);
    EXPECT_EQ(disabled.Time, QTime(7, 15));
    EXPECT_EQ(disabled.Program, 2);
    EXPECT_EQ(disabled.Channel, buttons.GetItem(1));
    EXPECT_TRUE(Steps().GetItem(2)->Enabled);
}

TEST_F(StepCodecFixture, GroupWithoutStepTypesWritesNothing)
{
    TTestProgramModule bare(XBT8B, 4, 32);
    bare.GetPrograms().Steps().Add();
    // A value other than 0xFF, so that even a blank record written by the encoder would be
    // noticed.
    bare.Memory().Fill(0, 31, 0x11);
    EncodeProgramSteps(bare.Memory(), bare.GetPrograms().Group(), 0);
    EXPECT_EQ(bare.Memory().GetByte(0), 0x11);
}

TEST_F(StepCodecFixture, RecordsDecodeAndEncodeBackByteForByte)
{
    const std::vector<TRecord> image{
        {0x20, 0x20, 0x26, 0x9E, 0x05, 0x02}, // weekly Tuesday 06:30
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, // empty
        {0x20, 0xFC, 0x97, 0x7B, 0x07, 0x01}, // 31 December 23:59
        {0xFF, 0xB0, 0x0C, 0x80, 0xF8, 0x01}, // sunset -15 min
        {0x42, 0x80, 0x4C, 0x8F, 0x00, 0x03}, // wake-up 1 +30 min, weekend
        {0x20, 0xA0, 0x2C, 0x80, 0xFE, 0x09}, // thermostat step
        {0x00, 0x70, 0x2C, 0x80, 0x05, 0x04}, // disabled, weekly Sunday
    };
    Fill(0xFF);
    for (std::size_t i = 0; i < image.size(); ++i)
        Put(static_cast<int>(i), image[i]);

    DecodeProgramSteps(Memory(), Group(), 0);
    // Seven records, one of them empty. Decoding goes on past the gap, so from here step 1 is
    // image[2], step 2 is image[3] and so on.
    ASSERT_EQ(Steps().GetCount(), 6);

    const TProgramStep_V2 &tuesday = *Steps().GetItem(0);
    EXPECT_EQ(tuesday.RecurrenceMode, 1);
    EXPECT_EQ(tuesday.DayOfWeek, 1);
    EXPECT_EQ(tuesday.Time, QTime(6, 30));
    EXPECT_EQ(tuesday.TimeBase, 0);
    EXPECT_EQ(tuesday.Program, 1);
    EXPECT_EQ(tuesday.ActionCode, 5);
    EXPECT_EQ(tuesday.Channel, buttons.GetItem(1));
    EXPECT_TRUE(tuesday.Enabled);

    const TProgramStep_V2 &december = *Steps().GetItem(1);
    EXPECT_EQ(december.RecurrenceMode, 2);
    EXPECT_EQ(december.DayOfMonth, 30);
    EXPECT_EQ(december.Month, 11);
    // The day code of a monthly step goes to DayOfMonth, so DayOfWeek is not touched.
    EXPECT_EQ(december.DayOfWeek, 10); // keeps its default
    EXPECT_EQ(december.Program, 3);

    const TProgramStep_V2 &sunset = *Steps().GetItem(2);
    EXPECT_EQ(sunset.TimeBase, 6);
    EXPECT_EQ(sunset.RelativeTime, -1);

    EXPECT_EQ(Steps().GetItem(3)->TimeBase, 1);
    EXPECT_EQ(Steps().GetItem(3)->RelativeTime, 2);
    // Byte 1 = 0x80 and the top bits of 0x8F give day code 8 + 32 = 40, and 40 - 33 = 7, the
    // weekend.
    EXPECT_EQ(Steps().GetItem(3)->DayOfWeek, 7);
    EXPECT_EQ(Steps().GetItem(4)->Channel, thermostat);
    EXPECT_FALSE(Steps().GetItem(5)->Enabled);
    EXPECT_EQ(Steps().GetItem(5)->DayOfWeek, 6);

    // Back to the image: the steps close up, the empty record goes.
    Fill(0xFF);
    EncodeProgramSteps(Memory(), Group(), 0);
    // The expected image without image[1]. A round trip keeps the bytes of each step but not its
    // slot number.
    const std::vector<TRecord> packed{image[0], image[2], image[3], image[4], image[5], image[6]};
    for (std::size_t i = 0; i < packed.size(); ++i)
        EXPECT_EQ(Get(static_cast<int>(i)), packed[i]) << "record " << i;
}

TEST_F(StepCodecFixture, RecordsThatDoNotDecodeAreDropped)
{
    struct Case
    {
        const char *name;
        TRecord record;
        bool kept;
    };
    // Day codes 1 to 31 are days of the month and 33 to 43 are DayOfWeek 0 to 10, so 0, 32 and 44
    // lie just outside. The action code is checked against the target channel: 0xFC is 252, which
    // the thermostat takes and a button does not.
    const Case cases[] = {
        {"day code 0", {0x20, 0x00, 0x0C, 0x00, 0x05, 0x01}, false},
        {"day code 32", {0x20, 0x00, 0x0C, 0x80, 0x05, 0x01}, false},
        {"day code 44", {0x20, 0xC0, 0x0C, 0x80, 0x05, 0x01}, false},
        {"day code 43", {0x20, 0xB0, 0x0C, 0x80, 0x05, 0x01}, true},
        {"day code 1", {0x20, 0x1D, 0x0C, 0x00, 0x05, 0x01}, true},
        {"unknown target", {0x20, 0xB0, 0x0C, 0x80, 0x05, 0x07}, false},
        {"thermostat code on a button", {0x20, 0xB0, 0x0C, 0x80, 0xFC, 0x01}, false},
        {"button code on the thermostat", {0x20, 0xB0, 0x0C, 0x80, 0x05, 0x09}, false},
        {"thermostat code on the thermostat", {0x20, 0xB0, 0x0C, 0x80, 0xFC, 0x09}, true},
        {"disabled, still a step", {0x00, 0xB0, 0x0C, 0x80, 0x05, 0x01}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty memory, so the record in slot 0 alone decides the count.
        Fill(0xFF);
        Put(0, c.record);
        DecodeProgramSteps(Memory(), Group(), 0);
        EXPECT_EQ(Steps().GetCount(), c.kept ? 1 : 0);
    }
    Fill(0xFF);
    Put(0, {0x00, 0xB0, 0x0C, 0x80, 0x05, 0x01});
    DecodeProgramSteps(Memory(), Group(), 0);
    ASSERT_EQ(Steps().GetCount(), 1);
    EXPECT_FALSE(Steps().GetItem(0)->Enabled);
    // A disabled record has no room for its time base and reads back as base 0, a fixed time.
    EXPECT_EQ(Steps().GetItem(0)->TimeBase, 0);
}

TEST_F(StepCodecFixture, FieldsAreClampedNotRefused)
{
    Fill(0xFF);
    // Hour 31, minute 63, month nibble 14, program bits 011.
    Put(0, {0x20, 0xBE, 0x7F, 0xBF, 0x05, 0x01});
    DecodeProgramSteps(Memory(), Group(), 0);
    ASSERT_EQ(Steps().GetCount(), 1);
    const TProgramStep_V2 &step = *Steps().GetItem(0);
    // Hour and minute are limited one by one: 31 becomes 23 and 63 becomes 59.
    EXPECT_EQ(step.Time, QTime(23, 59));
    // The day code here is 43, a weekly one, but a month nibble other than 0 makes the step
    // monthly.
    EXPECT_EQ(step.RecurrenceMode, 2);
    // Nibble 14 would be month 13; it is limited to 12, every month.
    EXPECT_EQ(step.Month, 12);
    // Programs are stored as single bits, so 011 with two bits set matches none and gives 0.
    EXPECT_EQ(step.Program, 0);
}

TEST_F(StepCodecFixture, DecodingReadsOnlyTheCapacity)
{
    // Capacity 8: the ninth record is never read, even when valid.
    Fill(0xFF);
    // The hour is the record's index, which shows below which record was read last. Nine records
    // take 54 of the 256 bytes, so the ninth is in memory.
    for (int i = 0; i < 9; ++i)
        Put(i, {0x20, 0xB0, static_cast<std::uint8_t>(i), 0x80, 0x05, 0x01});
    // A step left over from before; the count of 8 shows that it does not survive decoding or use
    // up capacity.
    Steps().Add();
    DecodeProgramSteps(Memory(), Group(), 0);
    ASSERT_EQ(Steps().GetCount(), 8);
    EXPECT_EQ(Steps().GetItem(7)->Time, QTime(7, 0));
}

TEST(ProgramStepList, CapacityAndTimeBases)
{
    TProgramSteps_V2 steps(85);
    for (int i = 0; i < 80; ++i)
        steps.Add()->ActionCode = i;
    // Lowering the limit below the count drops steps from the end: of codes 0 to 79 those up to 73
    // stay.
    steps.SetMaxCount(74);
    EXPECT_EQ(steps.GetCount(), 74);
    EXPECT_EQ(steps.GetItem(73)->ActionCode, 73);
    EXPECT_EQ(steps.GetMaxCount(), 74);
    while (steps.GetCount() < 74)
        steps.Add();
    // Written out instead of using EXPECT_THROW, because the message is checked too.
    try {
        steps.Add();
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Maximum number of program steps exceeded"));
    }
    // The refused Add leaves the list as it was.
    EXPECT_EQ(steps.GetCount(), 74);

    EXPECT_FALSE(steps.ContainsTimeBase(5));
    steps.GetItem(10)->TimeBase = 5;
    EXPECT_TRUE(steps.ContainsTimeBase(5));
}

TEST(ProgramStepList, RelativeTimeCodes)
{
    // The whole range of five bits in two's complement: -1 is 31, -16 is 16 and 15 stays 15. In
    // quarters of an hour that is from 4 hours before to 3 hours 45 minutes after.
    for (int value = -16; value <= 15; ++value) {
        const std::uint8_t code = EncodeRelativeTime(value);
        EXPECT_EQ(code, value < 0 ? value + 32 : value);
        EXPECT_EQ(DecodeRelativeTime(code), value);
    }
}

TEST(ProgramStepList, ThermostatStepsDayMasks)
{
    TProgramSteps steps(31);
    TProgramStep *step = steps.Add();
    EXPECT_EQ(step->GetOwner(), &steps);
    EXPECT_EQ(step->Mode, 2);
    EXPECT_EQ(step->Schedule, 10);
    EXPECT_EQ(step->Time, QTime(12, 0));
    // Bit 0 is the first day. Schedules 0 to 6 are single days, 7 is the last two (32 + 64 = 96),
    // 8 the first five (31), 9 the first six (63) and 10, the default, all seven (127).
    const std::array<int, 11> masks{1, 2, 4, 8, 16, 32, 64, 96, 31, 63, 127};
    for (int schedule = 0; schedule < 11; ++schedule) {
        step->Schedule = static_cast<std::uint8_t>(schedule);
        EXPECT_EQ(step->GetDayMask(), masks[static_cast<std::size_t>(schedule)]);
    }
    steps.Remove(step);
    EXPECT_EQ(steps.GetCount(), 0);
}

} // namespace
} // namespace program_step_codec_test
