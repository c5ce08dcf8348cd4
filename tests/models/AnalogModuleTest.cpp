// The analog module XAI4: its memory map (conditions, input blocks with
// their curves), the frames of its outputs and inputs, and the commands it
// sends.

#include "ModelKit.h"

#include "bus/Exception.h"
#include "core/ActionLookup.h"
#include "core/ChannelActions.h"
#include "core/Frame.h"
#include "core/ProgramSteps.h"
#include "models/XAI4.h"

#include <gtest/gtest.h>

namespace analog_module_test {
namespace {

using namespace kit;

// Fills a module with values that differ from the defaults, so tests that save and load it can
// tell a stored value from a default one. Tests reach it through FillerOf(XAI4), and their
// expected bytes depend on the values and on the order of the two conditions of output 3.
MODEL_FILLER(XAI4)
{
    auto &xai = dynamic_cast<TXAI4 &>(module);
    xai.SetCaption(QStringLiteral("Cuve de récupération"));
    xai.SetTerminator(true);
    xai.GetPrograms().Alarm1().WakeUpTime.SetTime(5, 30);
    xai.GetPrograms().Alarm2().Global = true;
    xai.GetPrograms().Calendar().SunsetEnabled = false;
    TAnalogAlarmOutput *third = xai.AlarmOutputs().GetItem(2);
    third->SetCaption(QStringLiteral("Niveau bas"));
    TAnalogInChannel *level = xai.AnalogInputs().GetItem(1);
    level->SetCaption(QStringLiteral("Niveau"));
    level->SetSensorType(stCurrent);
    level->SetSleepTime(300);
    level->SetAutoSendSleepTimeInterval(30);
    level->SetMode(2, 0x123456);
    level->SetNameMode(0, QStringLiteral("Hiver"));
    // An empty name is a value of its own: it is stored as erased bytes and reads back empty, not
    // as a default.
    level->SetNameMode(3, QString());
    level->SetUnitCharacter(QStringLiteral("°C"));
    level->AnalogData().SetCalibrationOffset(-12);
    // Decimals come before the points, which are turned into segments in tenths here. A first
    // point at raw 0 needs no flat segment below it, so these three points give three segments: up
    // to 500, up to 1000 and the closing one.
    level->AnalogData().SetDecimalPoints(1);
    level->AnalogData().AddXYPoint(0, 0.0L);
    level->AnalogData().AddXYPoint(500, 50.0L);
    level->AnalogData().AddXYPoint(1000, 60.0L);
    xai.AnalogOutputs().GetItem(3)->SetCaption(QStringLiteral("Vanne"));
    // Two conditions that differ only in activation mode and limit, -500 and -499, so their
    // records can be told apart and their order within the output checked.
    for (int n = 0; n < 2; ++n) {
        TAnalogAlarmCondition *condition = xai.AddAlarmCondition(*third);
        condition->Sensor = level;
        condition->Comperator = 1;
        condition->Operator = 1;
        condition->ActivationMode = static_cast<std::uint8_t>(n);
        condition->DeactivationMode = 15;
        condition->ActivationLimit = -500 + n;
        condition->ActivationTime = 2;
        condition->DeActivationTime = 200;
    }
    // Added last but on output 1, so its record has to come out ahead of the two above. The limit
    // 8388607 is the largest that fits signed 24 bits.
    TAnalogAlarmCondition *first = xai.AddAlarmCondition(*xai.AlarmOutputs().GetItem(0));
    first->Sensor = xai.AnalogInputs().GetItem(3);
    first->DeActivationLimit = 8388607;
    // Only actions the catalogue knows at the module's build.
    if (GetModuleAction(module, 2))
        third->Actions().Add(initiators.Button(0, 1), 2);
    TProgramStep_V2 *step = xai.GetPrograms().Steps().Add();
    step->Program = 1;
    step->Time = QTime(6, 30);
    step->ActionCode = 1;
    step->Channel = third;
}

namespace {

// The first data byte is the command; in the frames for an input a channel number follows it, 9 to
// 12 for the four inputs.
TPacket Frame(std::uint8_t address, std::initializer_list<std::uint8_t> data)
{
    return MakeFrame(ppLow, address, data);
}

TXAI4 *AddAnalog(TKitEngine &engine, std::uint8_t address = 0x30)
{
    auto *xai = dynamic_cast<TXAI4 *>(engine.AddModel(XAI4, address));
    EXPECT_TRUE(xai);
    return xai;
}

// Counts the notices one channel gives while the action runs. The link and the counter live on
// this stack frame, so the link has to be taken off before returning, or a later notice would
// write through a dead reference.
int ChangesOf(TChannel &channel, const std::function<void()> &action)
{
    int changes = 0;
    TChannelLink link;
    link.OnChange = [&changes](TChannel *) { ++changes; };
    channel.AddLink(&link);
    action();
    channel.RemoveLink(&link);
    return changes;
}

TEST(AnalogModule, ChannelsAndDefaults)
{
    TKitEngine engine;
    TXAI4 *xai = AddAnalog(engine);
    ASSERT_EQ(xai->Channels().GetCount(), 17);
    EXPECT_EQ(xai->Hub()->GetCaption(), QStringLiteral("Actions de module"));
    struct Row
    {
        TChannel *Channel;
        int Id;
        int InternalId;
        int ChannelIdx;
        TChannelType Type;
        const char *Caption;
    };
    // An alarm output's id is a bit, 0x01 for the first to 0x80 for the eighth, while inputs and
    // analog outputs use their plain position; InternalId and ChannelIdx count from 1 to 16 across
    // the three groups. The caption "Sortie analogiqu" has 16 characters, the full width of a
    // caption field.
    const Row rows[] = {
        {xai->AlarmOutputs().GetItem(0), 0x01, 1, 1, chAlarmOutput, "Alerte 1"},
        {xai->AlarmOutputs().GetItem(7), 0x80, 8, 8, chAlarmOutput, "Alerte 8"},
        {xai->AnalogInputs().GetItem(0), 9, 9, 9, chAnalogIn, "Capteur 1"},
        {xai->AnalogInputs().GetItem(3), 12, 12, 12, chAnalogIn, "Capteur 4"},
        {xai->AnalogOutputs().GetItem(0), 13, 13, 13, chAnalogOut, "Sortie analogiqu"},
        {xai->AnalogOutputs().GetItem(3), 16, 16, 16, chAnalogOut, "Sortie analogiqu"},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(r.Channel->GetId(), r.Id) << r.Caption;
        EXPECT_EQ(r.Channel->GetInternalId(), r.InternalId) << r.Caption;
        EXPECT_EQ(r.Channel->GetChannelIdx(), r.ChannelIdx) << r.Caption;
        EXPECT_EQ(r.Channel->GetTypeId(), r.Type) << r.Caption;
        EXPECT_EQ(r.Channel->GetCaption(), QString::fromUtf8(r.Caption));
        EXPECT_EQ(r.Channel->GetAddress(), 0x30) << r.Caption;
    }
    EXPECT_TRUE(xai->AnalogOutputs().GetItem(0)->GetDisabled());
    EXPECT_TRUE(xai->AnalogOutputs().GetItem(0)->GetActionType().IsEmpty());
    // The records start at 258 and the first input block at 638: 380 bytes hold 38 records of ten.
    EXPECT_EQ(xai->GetAlarmConditionsLimit(), 38);
    EXPECT_EQ(xai->GetMaxActions(), 88);
    const TProgramStepGroup &group = xai->GetPrograms().Group();
    ASSERT_EQ(group.GetCount(), 2);
    EXPECT_EQ(group.GetItem(0)->TypeNameIndex(), 4);
    EXPECT_EQ(group.GetItem(0)->ActionListType(), 1);
    EXPECT_EQ(group.GetItem(0)->Channels(), &xai->AlarmOutputs());
    EXPECT_EQ(group.GetItem(1)->TypeNameIndex(), 1);
    EXPECT_EQ(group.GetItem(1)->ActionListType(), 3);
    EXPECT_EQ(group.GetItem(1)->Channels(), &xai->AnalogInputs());

    const TAnalogInChannel &input = *xai->AnalogInputs().GetItem(0);
    EXPECT_EQ(input.GetSensorType(), stVoltage);
    EXPECT_EQ(input.GetSensorMode(), smSafe);
    EXPECT_EQ(input.GetAutoSendInterval(), 4);
    EXPECT_EQ(input.GetAutoSendSleepTimeInterval(), 60);
    EXPECT_EQ(input.GetSleepTime(), 1);
    EXPECT_EQ(input.GetUnitCharacter(), QStringLiteral("Unit"));
    EXPECT_EQ(input.GetNameMode(2), QStringLiteral("Mode 3"));
    // The eleven calibration words start with defaults, yet none counts as received until a frame
    // or the project file brings it.
    EXPECT_EQ(input.GetCalibrationData(0), 4062);
    EXPECT_EQ(input.GetCalibrationData(10), 3912);
    EXPECT_FALSE(input.GetReceivedCalibrationData());
    EXPECT_TRUE(input.GetProgramStepsEnabled());
    EXPECT_FALSE(input.GetIsConfigured());
    EXPECT_FALSE(xai->AnalogInputs().IsAnyConfigured());
}

TEST(AnalogModule, DefaultImage)
{
    TKitEngine engine;
    TXAI4 *xai = AddAnalog(engine);
    xai->SaveToMemory();
    // The input blocks begin at 638 and take 306 bytes each, so input 2 starts at 944 and the
    // analog outputs' captions at 638 + 4 * 306 = 1862. In a block the caption is at 0, the mode
    // names at 16, the numbers at 80, offset and unit at 96 and 98, decimals at 105 and the curve
    // at 106. Shorter captions and names end in an erased byte, and an unused curve stays erased.
    EXPECT_TRUE(ImageHas(xai->Memory(),
                         {
                             {64, "00 FF FF FF FF"},
                             {130, "41 6C 65 72 74 65 20 31 FF"}, // "Alerte 1"
                             {258, "FF FF FF FF FF FF FF FF FF FF"},
                             {638, "43 61 70 74 65 75 72 20 31 FF"}, // "Capteur 1"
                             {654, "4D 6F 64 65 20 31 FF"},          // "Mode 1"
                             {718, "00 3C 01 00 00 00 00 00 00 00 00 00 00 00 00 00"},
                             {734, "00 00 55 6E 69 74 00 00 FF 00 FF FF FF"}, // offset, "Unit", decimals, no curve
                             {944, "43 61 70 74 65 75 72 20 32 FF"},
                             {1862, "53 6F 72 74 69 65 20 61 6E 61 6C 6F 67 69 71 75"},
                             {2366, "FF FF"},
                             {2620, "FF"},
                             {2879, "FF"},
                         }));
}

TEST(AnalogModule, ConditionRecordsAndTheirLimit)
{
    TKitEngine engine;
    TXAI4 *xai = AddAnalog(engine);
    xai->SaveToMemory();

    // Byte 258 set: no conditions.
    xai->LoadFromMemory();
    EXPECT_EQ(xai->GetAlarmConditionsCount(), 0);

    // 0x25 names output 3 and input 2 by zero-based index, 2 and 1; loading turns the input index
    // into a pointer to the module's own channel.
    PutRows(xai->Memory(), {{258, "25 10 E8 03 00 0C FE FF 02 05"}});
    xai->LoadFromMemory();
    ASSERT_EQ(xai->GetAlarmConditionsCount(), 1);
    ASSERT_EQ(xai->AlarmOutputs().GetItem(2)->AlarmConditions().GetCount(), 1);
    const TAnalogAlarmCondition &c = *xai->AlarmOutputs().GetItem(2)->AlarmConditions().GetItem(0);
    EXPECT_EQ(c.Sensor, xai->AnalogInputs().GetItem(1));
    EXPECT_EQ(c.Comperator, 1);
    EXPECT_EQ(c.Operator, 0);
    EXPECT_EQ(c.ActivationMode, 0);
    EXPECT_EQ(c.DeactivationMode, 1);
    EXPECT_EQ(c.ActivationLimit, 1000);
    EXPECT_EQ(c.DeActivationLimit, -500);
    EXPECT_EQ(c.ActivationTime, 2);
    EXPECT_EQ(c.DeActivationTime, 5);

    // Records are written output by output, whatever order they were read in.
    PutRows(xai->Memory(), {{268, "01 00 00 00 00 00 00 00 00 00"}});
    xai->LoadFromMemory();
    xai->ForgetReadImage(); // the encoder's order, not the image as read
    xai->SaveToMemory();
    // Output 1's record, read second, is written first, and the byte after the last record is
    // erased to end the list.
    EXPECT_TRUE(ImageHas(xai->Memory(), {{258, "01 00 00 00 00 00 00 00 00 00 25 10 E8 03 00 0C FE FF 02 05 FF"}}));

    // The 39th condition is refused with the module's text.
    TAnalogAlarmOutput &output = *xai->AlarmOutputs().GetItem(4);
    // Two conditions are loaded already, so this adds 36 to reach the limit. Each gets a sensor,
    // or the save would refuse it. Output 5 is the highest output used, which puts its records at
    // the end.
    while (xai->GetAlarmConditionsCount() < 38)
        xai->AddAlarmCondition(output)->Sensor = xai->AnalogInputs().GetItem(0);
    try {
        xai->AddAlarmCondition(output);
        ADD_FAILURE() << "a 39th condition was added";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nombre maximal de conditions d'alerte dépassé"));
    }
    xai->SaveToMemory();
    const std::vector<std::uint8_t> full = xai->Memory().GetMemory();
    EXPECT_EQ(full[258 + 370], 0x40); // the 38th record, output 5, input 1
    EXPECT_EQ(full[638], 'C');        // the first input block untouched by the records

    // Decoding reads 38 records and no more (the 39th place is input 1's caption).
    xai->LoadFromMemory();
    EXPECT_EQ(xai->GetAlarmConditionsCount(), 38);

    // More put on a list directly: the encoder refuses and keeps the image.
    output.AlarmConditions().Add()->Sensor = xai->AnalogInputs().GetItem(0);
    EXPECT_THROW(xai->SaveToMemory(), Exception);
    EXPECT_EQ(xai->Memory().GetMemory(), full);
}

TEST(AnalogModule, ConditionWithoutAnInputOfTheModuleIsRefused)
{
    TKitEngine engine;
    TXAI4 *xai = AddAnalog(engine, 0x30);
    // Same type, other address: its inputs are real channels but have no index in the first
    // module's records.
    TXAI4 *other = AddAnalog(engine, 0x50);
    xai->SaveToMemory();
    const std::vector<std::uint8_t> before = xai->Memory().GetMemory();
    TAnalogAlarmCondition *condition = xai->AddAlarmCondition(*xai->AlarmOutputs().GetItem(0));
    for (TAnalogInChannel *sensor : {static_cast<TAnalogInChannel *>(nullptr), other->AnalogInputs().GetItem(0)}) {
        condition->Sensor = sensor;
        EXPECT_THROW(xai->SaveToMemory(), Exception);
        EXPECT_EQ(xai->Memory().GetMemory(), before);
    }
    // A sensor of this module is set first, so the refusal that follows can only come from the
    // limit.
    condition->Sensor = xai->AnalogInputs().GetItem(3);
    condition->ActivationLimit = 8388608; // beyond 24 bits
    EXPECT_THROW(xai->SaveToMemory(), Exception);
    EXPECT_EQ(xai->Memory().GetMemory(), before);
}

TEST(AnalogModule, InputBlocks)
{
    TKitEngine engine;
    TXAI4 *xai = AddAnalog(engine);
    FillerOf(XAI4)(*xai, engine);
    xai->SaveToMemory();
    const int block = 638 + 306;
    // The numbers at +80 read: sensor type 1, interval 30, sleep time 0x012C, then four levels of
    // three bytes, the third being 0x123456. In the condition records 0x2D is output index 2, the
    // Comperator and Operator bits set, and input index 1; F0 and F1 hold deactivation mode 15
    // above activation mode 0 or 1. C8 is the time 200.
    EXPECT_TRUE(ImageHas(xai->Memory(),
                         {
                             {0, "43 75 76 65 20 64 65 20 72 E9"}, // "Cuve de ré"
                             {64, "01"},
                             {block, "4E 69 76 65 61 75 FF"},    // "Niveau"
                             {block + 16, "48 69 76 65 72 FF"},  // "Hiver"
                             {block + 64, "FF FF FF FF"},        // empty name
                             {block + 80, "01 1E 2C 01 00 00 00 00 00 00 56 34 12 00 00 00"},
                             {block + 96, "F4 FF B0 43 00 00 00 00 FF 01"}, // -12, "°C", decimals 1
                             {258, "03 00 00 00 00 FF FF 7F 00 00"},         // output 1 first, input 4
                             {268, "2D F0 0C FE FF 00 00 00 02 C8"},         // output 3, input 2, modes 0 / 15
                             {278, "2D F1 0D FE FF 00 00 00 02 C8"},
                             {288, "FF"},
                             {1862 + 48, "56 61 6E 6E 65 FF"},
                         }));
    // The curve's three segments, then erased records.
    EXPECT_EQ(xai->Memory().GetByte(block + 106), 0xF4); // bound 500
    EXPECT_EQ(xai->Memory().GetByte(block + 116), 0xE8); // bound 1000
    // The closing record starts with the bound FF FF FF, just as an erased one would; the record
    // at +136 is the first unused one.
    EXPECT_TRUE(ImageHas(xai->Memory(), {{block + 126, "FF FF FF"}, {block + 136, "FF FF FF FF"}}));

    // And back: the padding of the unit is not part of it; the curve is
    // rebuilt with the stored decimals.
    const TAnalogInChannel &level = *xai->AnalogInputs().GetItem(1);
    // Resetting first makes sure that what is read afterwards comes from memory. The reference
    // taken above stays in use, since reset and load fill the existing channel.
    xai->ResetToDefaults();
    xai->LoadFromMemory();
    EXPECT_EQ(level.GetUnitCharacter(), QStringLiteral("°C"));
    EXPECT_EQ(level.GetNameMode(0), QStringLiteral("Hiver"));
    EXPECT_EQ(level.GetNameMode(3), QString());
    EXPECT_EQ(level.GetMode(2), 0x123456);
    EXPECT_EQ(level.GetSleepTime(), 300);
    EXPECT_EQ(level.AnalogData().GetCalibrationOffset(), -12);
    // The pairs themselves are not stored; they are worked out from the three segments as the
    // start at 0 and the bounds 500 and 1000.
    ASSERT_EQ(level.AnalogData().XYPoints().GetCount(), 3);
    EXPECT_EQ(level.AnalogData().XYPoints().GetItem(1)->Value, 50.0L);
    EXPECT_TRUE(level.GetIsConfigured());
    EXPECT_TRUE(xai->AnalogInputs().IsAnyConfigured());
    EXPECT_EQ(xai->AlarmOutputs().GetItem(2)->AlarmConditions().GetItem(1)->Sensor, &level);

    // A unit text of seven bytes, as the module may hold it, is read whole.
    PutRows(xai->Memory(), {{block + 98, "6D 33 2F 68 2F 6D 32"}});
    xai->LoadFromMemory();
    EXPECT_EQ(level.GetUnitCharacter(), QStringLiteral("m3/h/m2"));
    // Empty captions keep the current ones.
    PutRows(xai->Memory(), {{block, "FF"}, {0, "FF"}, {130, "FF"}, {1862, "FF"}});
    xai->LoadFromMemory();
    EXPECT_EQ(level.GetCaption(), QStringLiteral("Niveau"));
    EXPECT_EQ(xai->GetCaption(), QStringLiteral("Cuve de récupération"));
    EXPECT_EQ(xai->AlarmOutputs().GetItem(0)->GetCaption(), QStringLiteral("Alerte 1"));
}

// The setters take the value as it is; the range check comes at saving, and a refusal must leave
// the image unchanged. The limits follow from the field sizes: 24 bits unsigned for a mode level,
// 16 for the sleep time, 8 for the interval.
TEST(AnalogModule, InputValueThatDoesNotFitIsRefused)
{
    const std::function<void(TAnalogInChannel &)> bad[] = {
        [](TAnalogInChannel &i) { i.SetMode(0, 0x1000000); },
        [](TAnalogInChannel &i) { i.SetMode(3, -1); },
        [](TAnalogInChannel &i) { i.SetSleepTime(65536); },
        [](TAnalogInChannel &i) { i.SetAutoSendSleepTimeInterval(256); },
    };
    for (const auto &set : bad) {
        TKitEngine engine;
        TXAI4 *xai = AddAnalog(engine);
        xai->SaveToMemory();
        const std::vector<std::uint8_t> before = xai->Memory().GetMemory();
        set(*xai->AnalogInputs().GetItem(2));
        EXPECT_THROW(xai->SaveToMemory(), Exception);
        EXPECT_EQ(xai->Memory().GetMemory(), before);
    }
}

TEST(AnalogModule, InputFrames)
{
    TKitEngine engine;
    TXAI4 *xai = AddAnalog(engine);
    TAnalogInChannel &first = *xai->AnalogInputs().GetItem(0);
    TAnalogInChannel &second = *xai->AnalogInputs().GetItem(1);

    // 0xA9 on input 2 only.
    EXPECT_EQ(ChangesOf(second, [&] { xai->DispatchPacket(Frame(0x30, {0xA9, 10, 0x03, 0x01, 0x86, 0xA0})); }), 1);
    // The value came high byte first, 01 86 A0 = 100000, after the sensor type 3; in the memory
    // image numbers are stored low byte first.
    EXPECT_EQ(second.GetCurrentValue(), 100000);
    EXPECT_EQ(second.GetSensorType(), stPeriod);
    EXPECT_EQ(second.GetHighestRaw(), 16777215);
    EXPECT_EQ(first.GetCurrentValue(), 0);
    EXPECT_EQ(first.GetSensorType(), stVoltage);

    // 0xEA: type, mode, lock, program steps, interval.
    xai->DispatchPacket(Frame(0x30, {0xEA, 9, 0xF2, 0x00, 0x00, 0x1E}));
    // In 0xF2 the type sits in the low bits (2, resistance) and the high nibble carries mode, lock
    // and the program steps flag, which is set when steps are off. The interval is the last byte,
    // 0x1E = 30.
    EXPECT_EQ(first.GetSensorType(), stResistance);
    EXPECT_EQ(first.GetSensorMode(), smComfort);
    EXPECT_TRUE(first.GetLocked());
    EXPECT_FALSE(first.GetProgramStepsEnabled());
    EXPECT_EQ(first.GetAutoSendInterval(), 30);
    xai->DispatchPacket(Frame(0x30, {0xEA, 9, 0x11}));
    EXPECT_EQ(first.GetSensorType(), stCurrent);
    EXPECT_EQ(first.GetSensorMode(), smNight);
    EXPECT_TRUE(first.GetProgramStepsEnabled());
    EXPECT_EQ(first.GetAutoSendInterval(), 30); // not in the frame: kept

    // 0xBB: words 0..10; index 11 changes nothing but notifies.
    struct Word
    {
        std::uint8_t Index;
        std::uint8_t Low;
        std::uint8_t High;
        int Value;
    };
    // These words come low byte first: 34 12 gives 0x1234. The indexes are the first, the last and
    // a middle one of 0 to 10.
    for (const Word &w : {Word{0, 0x34, 0x12, 0x1234}, Word{10, 0xFF, 0xFF, 0xFFFF}, Word{5, 0x00, 0x01, 256}}) {
        EXPECT_EQ(ChangesOf(second, [&] { xai->DispatchPacket(Frame(0x30, {0xBB, 10, w.Index, w.Low, w.High})); }), 1);
        EXPECT_EQ(second.GetCalibrationData(w.Index), w.Value);
        EXPECT_TRUE(second.GetCalibrationDataRecv(w.Index));
    }
    EXPECT_FALSE(second.GetReceivedCalibrationData());
    EXPECT_EQ(ChangesOf(second, [&] { xai->DispatchPacket(Frame(0x30, {0xBB, 10, 11, 0x01, 0x02})); }), 1);
    for (int i = 0; i < 11; ++i) {
        if (i != 0 && i != 5 && i != 10) {
            EXPECT_FALSE(second.GetCalibrationDataRecv(i)) << i;
        }
    }
    EXPECT_EQ(first.GetCalibrationData(0), 4062);

    // Short frames, frames of another input: nothing, no notice.
    const TPacket ignored[] = {
        Frame(0x30, {0xA9, 10, 0x00, 0x01, 0x00}),
        Frame(0x30, {0xA9}),
        Frame(0x30, {0xEA, 10}),
        Frame(0x30, {0xBB, 10, 3, 0x01}),
        Frame(0x30, {0xA9, 11, 0x00, 0x00, 0x00, 0x07}),
        Frame(0x31, {0xA9, 10, 0x00, 0x00, 0x00, 0x07}),
    };
    // The first four are cut short: a value needs three bytes after the type, a calibration word
    // two after its index. The last two are complete but name input 3 or another address.
    for (const TPacket &packet : ignored)
        EXPECT_EQ(ChangesOf(second, [&] { xai->DispatchPacket(packet); }), 0);
    EXPECT_EQ(second.GetCurrentValue(), 100000);
    EXPECT_FALSE(second.GetCalibrationDataRecv(3));

    // The second input is complete once all eleven words have come, index 3 included this time;
    // the module's answer covers all four inputs and stays false.
    for (int i = 0; i < 11; ++i)
        xai->DispatchPacket(Frame(0x30, {0xBB, 10, static_cast<std::uint8_t>(i), 1, 0}));
    EXPECT_TRUE(second.GetReceivedCalibrationData());
    EXPECT_FALSE(xai->HasReceivedCalibrationData());
}

TEST(AnalogModule, OutputAndModuleStatusFrames)
{
    TKitEngine engine;
    TXAI4 *xai = AddAnalog(engine);
    TAnalogAlarmOutput &second = *xai->AlarmOutputs().GetItem(1);
    int moduleChanges = 0;
    TModuleLink link;
    link.OnChange = [&moduleChanges](TModule *) { ++moduleChanges; };
    xai->AddLink(&link);

    // The three 0x02 bytes are masks over the outputs, bit 1 being output 2: status, lock and
    // program steps switched off. 0x6E is 01101110: the low two bits give program 2, and from bit
    // 2 upwards 1, 1, 0, 1, 1, 0 match the six alarm and calendar checks below in order.
    EXPECT_EQ(ChangesOf(second, [&] { xai->DispatchPacket(Frame(0x30, {0xED, 0x02, 0x02, 0x02, 0x6E, 0x80})); }), 1);
    EXPECT_EQ(second.GetStatus(), bsPressed);
    EXPECT_TRUE(second.GetLocked());
    EXPECT_FALSE(second.GetProgramStepsEnabled());
    EXPECT_TRUE(xai->GetTestMode());
    const TProgramCollection &programs = xai->GetPrograms();
    EXPECT_EQ(programs.ActiveProgram, 2);
    EXPECT_TRUE(programs.Alarm1().Enabled);
    EXPECT_TRUE(programs.Alarm1().Global);
    EXPECT_FALSE(programs.Alarm2().Enabled);
    EXPECT_TRUE(programs.Alarm2().Global);
    EXPECT_TRUE(programs.Calendar().SunriseEnabled);
    EXPECT_FALSE(programs.Calendar().SunsetEnabled);
    EXPECT_EQ(moduleChanges, 1);

    xai->DispatchPacket(Frame(0x30, {0xED, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(second.GetStatus(), bsReleased);
    EXPECT_FALSE(second.GetLocked());
    EXPECT_TRUE(second.GetProgramStepsEnabled());
    EXPECT_FALSE(xai->GetTestMode());
    EXPECT_FALSE(programs.Alarm1().Global);
    EXPECT_FALSE(second.IsActive());

    // Button status: a notice only when the status changes.
    struct Step
    {
        std::initializer_list<std::uint8_t> Data;
        TPushButtonStatus Status;
        int Changes;
    };
    // After the command 0x00 come three masks: pressed, released, long-pressed. When bit 1 is set
    // twice, pressed holds against released in the second row, and released wins over long-pressed
    // in the last. The fourth row sets only output 1's bit. Each row starts from the status the
    // previous one left, so the order matters.
    const Step steps[] = {
        {{0x00, 0x02, 0x00, 0x00}, bsPressed, 1},
        {{0x00, 0x02, 0x02, 0x00}, bsPressed, 0},
        {{0x00, 0x00, 0x00, 0x02}, bsLongPressed, 1},
        {{0x00, 0x01, 0x00, 0x00}, bsLongPressed, 0},
        {{0x00, 0x00, 0x02, 0x02}, bsReleased, 1},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(ChangesOf(second, [&] { xai->DispatchPacket(Frame(0x30, s.Data)); }), s.Changes);
        EXPECT_EQ(second.GetStatus(), s.Status);
    }
    second.SetStatus(bsLongPressed);
    EXPECT_TRUE(second.IsActive());
    xai->RemoveLink(&link);
}

TEST(AnalogModule, CommandsOfTheInputs)
{
    TKitEngine engine;
    TXAI4 *xai = AddAnalog(engine);
    TAnalogInChannel &third = *xai->AnalogInputs().GetItem(2);
    third.SetCalibrationData(0, 0x1234);
    third.SetCalibrationData(10, 0xABCD);
    third.SendCalibrationData();
    third.RequestCalibrationData();
    // 0x0B is channel 11, input 3. Each 0xE4 frame carries the index and then the word low byte
    // first, so 0x1234 goes as 34 12; each 0xBA frame asks for one index.
    EXPECT_TRUE(FramesAre(engine.Sent(), {
                                             {0xFB, 0x30, "E4 0B 00 34 12"},
                                             {0xFB, 0x30, "E4 0B 01 65 03"},
                                             {0xFB, 0x30, "E4 0B 02 FF 0F"},
                                             {0xFB, 0x30, "E4 0B 03 11 08"},
                                             {0xFB, 0x30, "E4 0B 04 DC 0F"},
                                             {0xFB, 0x30, "E4 0B 05 3C 03"},
                                             {0xFB, 0x30, "E4 0B 06 ED 07"},
                                             {0xFB, 0x30, "E4 0B 07 DB 05"},
                                             {0xFB, 0x30, "E4 0B 08 1A 0C"},
                                             {0xFB, 0x30, "E4 0B 09 DB 07"},
                                             {0xFB, 0x30, "E4 0B 0A CD AB"},
                                             {0xFB, 0x30, "BA 0B 00"},
                                             {0xFB, 0x30, "BA 0B 01"},
                                             {0xFB, 0x30, "BA 0B 02"},
                                             {0xFB, 0x30, "BA 0B 03"},
                                             {0xFB, 0x30, "BA 0B 04"},
                                             {0xFB, 0x30, "BA 0B 05"},
                                             {0xFB, 0x30, "BA 0B 06"},
                                             {0xFB, 0x30, "BA 0B 07"},
                                             {0xFB, 0x30, "BA 0B 08"},
                                             {0xFB, 0x30, "BA 0B 09"},
                                             {0xFB, 0x30, "BA 0B 0A"},
                                         }));
    engine.ClearSent();
    // Through ISensorMode, the module's own frames.
    for (TSensorMode mode : {smSafe, smNight, smDay, smComfort})
        dynamic_cast<ISensorMode &>(third).SetSensorMode(mode);
    // Asks each of the four inputs with a 0xE5 frame whose last byte is 0, where AfterLoad sends
    // the real interval with the same command.
    xai->RequestSensorStatus();
    EXPECT_TRUE(FramesAre(engine.Sent(), {
                                             {0xFB, 0x30, "DE 0B 00 00"},
                                             {0xFB, 0x30, "DD 0B 00 00"},
                                             {0xFB, 0x30, "DC 0B 00 00"},
                                             {0xFB, 0x30, "DB 0B 00 00"},
                                             {0xFB, 0x30, "E5 09 00"},
                                             {0xFB, 0x30, "E5 0A 00"},
                                             {0xFB, 0x30, "E5 0B 00"},
                                             {0xFB, 0x30, "E5 0C 00"},
                                         }));
    EXPECT_EQ(third.GetSensorMode(), smSafe); // the module's report sets it

    // After a load: type, sleep time and the auto-send interval per input.
    engine.ClearSent();
    // Values unlike the defaults make input 3's frames stand out from the others. The type goes
    // out as 0xE4 with 0x11 in the place of a calibration index, well past 0 to 10. The sleep time
    // 0x0102 goes high byte first, while calibration words go low byte first.
    third.SetSensorType(stPeriod);
    third.SetSleepTime(0x0102);
    third.SetAutoSendInterval(7);
    xai->AfterLoad();
    EXPECT_TRUE(FramesInclude(engine.Sent(), {
                                                 {0xFB, 0x30, "E4 09 11 00"},
                                                 {0xFB, 0x30, "E3 09 00 01"},
                                                 {0xFB, 0x30, "E5 09 04"},
                                                 {0xFB, 0x30, "E4 0A 11 00"},
                                                 {0xFB, 0x30, "E3 0A 00 01"},
                                                 {0xFB, 0x30, "E5 0A 04"},
                                                 {0xFB, 0x30, "E4 0B 11 03"},
                                                 {0xFB, 0x30, "E3 0B 01 02"},
                                                 {0xFB, 0x30, "E5 0B 07"},
                                                 {0xFB, 0x30, "E4 0C 11 00"},
                                                 {0xFB, 0x30, "E3 0C 00 01"},
                                                 {0xFB, 0x30, "E5 0C 04"},
                                             }));
}

TEST(AnalogModule, InputMeasurementsAndParameters)
{
    TKitEngine engine;
    TXAI4 *xai = AddAnalog(engine);
    TAnalogInChannel &input = *xai->AnalogInputs().GetItem(0);
    struct Case
    {
        TSensorType Type;
        int Highest;
        int Raw;
        double Measurement;
    };
    // One count is 0.25 for voltage and resistance, 5 for current and 0.5 for a period: 1001 *
    // 0.25 = 250.25. Type 4 is past the known ones and has no range, so both conversions give 0.
    const Case cases[] = {
        {stVoltage, 40000, 1001, 250.25},
        {stCurrent, 4000, 7, 35.0},
        {stResistance, 8000, 4, 1.0},
        {stPeriod, 16777215, 3, 1.5},
        {static_cast<TSensorType>(4), 0, 1000, 0.0},
    };
    for (const Case &c : cases) {
        input.SetSensorType(c.Type);
        EXPECT_EQ(input.GetHighestRaw(), c.Highest) << int(c.Type);
        EXPECT_EQ(input.GetLowestRaw(), 0);
        EXPECT_DOUBLE_EQ(input.RawToMeasurement(c.Raw), c.Measurement) << int(c.Type);
        EXPECT_EQ(input.MeasurementToRaw(c.Measurement), c.Type > stPeriod ? 0 : c.Raw) << int(c.Type);
    }
    input.SetSensorType(stVoltage);
    EXPECT_EQ(input.MeasurementToRaw(0.375), 2); // 1.5 counts: half to even

    auto &autoSend = dynamic_cast<IAutoSendInterval &>(input);
    // 0x0139 has bits 0, 3, 4, 5 and 8 set. Parameters 3 and 8, whose bits are set, return the
    // sleep time interval and the auto-send interval; parameter 2, whose bit is clear, returns 0.
    EXPECT_EQ(autoSend.GetAutoSendFlags(), 0x0139);
    EXPECT_EQ(autoSend.GetAutoSendParameter(3), 60);
    EXPECT_EQ(autoSend.GetAutoSendParameter(8), 4);
    EXPECT_EQ(autoSend.GetAutoSendParameter(2), 0);
    autoSend.SetAutoSendParameter(3, 15);
    // Parameter 8 can be read but not set here: the 99 is dropped and the interval stays 4.
    autoSend.SetAutoSendParameter(8, 99);
    EXPECT_EQ(input.GetAutoSendSleepTimeInterval(), 15);
    EXPECT_EQ(autoSend.GetAutoSendParameter(8), 4);

    // What the value formatters read.
    input.AnalogData().SetDecimalPoints(1);
    input.AnalogData().SetCalibrationOffset(10);
    input.AnalogData().AddXYPoint(0, 0.0L);
    input.AnalogData().AddXYPoint(1000, 100.0L);
    input.SetUnitCharacter(QStringLiteral("%"));
    const auto &analog = dynamic_cast<const IAnalogInput &>(input);
    EXPECT_EQ(analog.GetDecimals(), 1);
    EXPECT_EQ(analog.GetRawOffset(), 10);
    EXPECT_EQ(analog.GetUnitCharacter(), QStringLiteral("%"));
    EXPECT_DOUBLE_EQ(analog.RawToValue(510, 10), 50.0);

    // Reset: the curve goes, its decimals and the calibration words stay.
    input.SetCalibrationData(4, 77);
    input.SetLocked(true);
    input.SetProgramStepsEnabled(false);
    input.Reset();
    EXPECT_EQ(input.AnalogData().ConfigurationPoints().GetCount(), 0);
    EXPECT_EQ(input.AnalogData().XYPoints().GetCount(), 0);
    EXPECT_EQ(input.AnalogData().GetCalibrationOffset(), 0);
    EXPECT_EQ(input.AnalogData().GetDecimalPoints(), 1);
    EXPECT_EQ(input.GetCalibrationData(4), 77);
    EXPECT_FALSE(input.GetLocked());
    EXPECT_TRUE(input.GetProgramStepsEnabled());
    EXPECT_EQ(input.GetUnitCharacter(), QStringLiteral("Unit"));
}

} // namespace

namespace {

TEST(AnalogModule, CalibrationWordsAsTheProjectFileKeepsThem)
{
    TKitEngine engine;
    TXAI4 *xai = AddAnalog(engine);
    auto &file = dynamic_cast<ICalibrationFileData &>(*xai);
    EXPECT_EQ(file.GetCalibrationWord(3, 10), 3912);
    EXPECT_FALSE(file.GetCalibrationReceived(3, 10));
    // The flag is checked before each write, so it must stay false through 43 words and turn true
    // just with the 44th. The values 100 * input + index are unique, which shows a word put in a
    // wrong place: input 2, word 7 is 207.
    for (int input = 0; input < ICalibrationFileData::InputCount; ++input)
        for (int index = 0; index < ICalibrationFileData::WordCount; ++index) {
            EXPECT_FALSE(file.HasReceivedCalibrationData());
            file.SetCalibrationWord(input, index, 100 * input + index);
        }
    EXPECT_TRUE(file.HasReceivedCalibrationData());
    EXPECT_EQ(xai->AnalogInputs().GetItem(2)->GetCalibrationData(7), 207);
    EXPECT_TRUE(file.GetCalibrationReceived(2, 7));
    EXPECT_THROW(file.GetCalibrationWord(4, 0), Exception);

    // A word that does not fit 16 bits is never cut: nothing is sent.
    file.SetCalibrationWord(3, 4, 70000);
    EXPECT_THROW(xai->SendCalibrationData(), Exception);
    file.SetCalibrationWord(3, 4, -1);
    EXPECT_THROW(xai->SendCalibrationData(), Exception);
    EXPECT_TRUE(engine.Sent().empty());
    file.SetCalibrationWord(3, 4, 0xFFFF);
    xai->SendCalibrationData();
    EXPECT_EQ(WithCommand(engine.Sent(), 0xE4).size(), 44u);
    EXPECT_TRUE(FramesInclude(engine.Sent(), {{0xFB, 0x30, "E4 09 00 00 00"}, {0xFB, 0x30, "E4 0C 04 FF FF"}}));
}

} // namespace

namespace {

// The values of an input block, each with an edit that changes it (whatever
// it was read as): Offset and Length in the block.
struct InputValue
{
    const char *Name;
    int Offset;
    int Length;
    std::function<void(TAnalogInChannel &input)> Edit;
};

// The entries cover the 306 bytes of a block without a gap: caption 0-15, mode names 16-79,
// numbers 80-95, offset 96-97, unit 98-104, decimals 105, curve 106-305. A value added to the
// block needs an entry here with its place.
std::vector<InputValue> InputValues()
{
    // The block may hold anything when an edit runs, so numbers are moved on from what was read
    // and masked to the field's width: 0xFF + 1 becomes 0 for the interval. A fixed number could
    // equal the one read and change nothing.
    std::vector<InputValue> values = {
        {"caption", 0, 16, [](TAnalogInChannel &i) { i.SetCaption(QStringLiteral("Cuve")); }},
        {"sensor type", 80, 1,
         [](TAnalogInChannel &i) { i.SetSensorType(i.GetSensorType() == stCurrent ? stPeriod : stCurrent); }},
        {"sleep time interval", 81, 1,
         [](TAnalogInChannel &i) { i.SetAutoSendSleepTimeInterval((i.GetAutoSendSleepTimeInterval() + 1) & 0xFF); }},
        {"sleep time", 82, 2, [](TAnalogInChannel &i) { i.SetSleepTime((i.GetSleepTime() + 1) & 0xFFFF); }},
        {"calibration offset", 96, 2,
         [](TAnalogInChannel &i) {
             // Handled without a mask because the field is signed: 32767 + 1 would not fit, so it
             // goes to 0.
             const int offset = i.AnalogData().GetCalibrationOffset();
             i.AnalogData().SetCalibrationOffset(offset == 32767 ? 0 : offset + 1);
         }},
        {"unit", 98, 7, [](TAnalogInChannel &i) { i.SetUnitCharacter(QStringLiteral("kPa")); }},
        {"decimals", 105, 1,
         [](TAnalogInChannel &i) { i.AnalogData().SetDecimalPoints((i.AnalogData().GetDecimalPoints() + 1) & 0xFF); }},
        {"curve", 106, 200,
         [](TAnalogInChannel &i) {
             TAnalogSensorConfigurationPoints &points = i.AnalogData().ConfigurationPoints();
             // The old segments have to go first, as the list has a limited capacity. The two
             // records are those of a straight line from 0 to 100.0 over 1000 counts at one
             // decimal.
             points.Clear();
             points.Add(TAnalogSensorConfigurationPoint(1000, 14, 16384, -16384));
             points.Add(TAnalogSensorConfigurationPoint(0xFFFFFF, 21, 0, 2097152000));
         }},
    };
    for (int m = 0; m < TAnalogInChannel::ModeCount; ++m) {
        // The mode number is captured by value, since the edit runs after this loop has ended.
        values.push_back({"mode name", 16 + 16 * m, 16,
                          [m](TAnalogInChannel &i) { i.SetNameMode(m, QStringLiteral("Été %1").arg(m)); }});
        values.push_back(
            {"mode level", 84 + 3 * m, 3, [m](TAnalogInChannel &i) { i.SetMode(m, (i.GetMode(m) + 1) & 0xFFFFFF); }});
    }
    return values;
}

// Reads Image as from the module, edits, saves: the bytes other than
// First..Last (and the end marker) must be as read, and some of those
// changed.
::testing::AssertionResult OnlyTheseBytesAreSaved(const TRawMemory &image, int first, int last,
                                                  const std::function<void(TXAI4 &)> &edit)
{
    TKitEngine engine;
    TXAI4 *xai = AddAnalog(engine);
    xai->Memory().RestoreImages(image, image);
    xai->LoadFromMemory();
    edit(*xai);
    xai->SaveToMemory();
    const TRawMemory &saved = xai->Memory().GetMemory();
    std::string others;
    bool changed = false;
    // The last byte of the memory is left out of the comparison, as it is the end marker. The text
    // stops growing at about 120 characters, yet a single differing byte already makes it
    // non-empty and fails the check.
    for (int a = 0; a < static_cast<int>(saved.size()); ++a) {
        const auto at = static_cast<size_t>(a);
        if (a >= first && a <= last)
            changed = changed || saved[at] != image[at];
        else if (saved[at] != image[at] && a != static_cast<int>(saved.size()) - 1 && others.size() < 120)
            others += " " + std::to_string(a) + ": " + HexText({image[at]}) + " -> " + HexText({saved[at]});
    }
    // Both are needed: an edit that changes nothing would otherwise pass.
    if (others.empty() && changed)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (changed ? "" : "nothing changed; ") << "other bytes saved:" << others;
}

// Each value of an input block is one of its own: over random bytes (which
// the model reads otherwise than it writes), a change of one value saves
// that value's bytes and nothing else of the block or the module.
TEST(AnalogModule, AChangeToOneValueOfAnInputSavesThatValueAlone)
{
    // 2880 is the size of the module's memory. The fixed seed gives the same bytes on each run, so
    // a failure can be repeated.
    const TRawMemory random = SeededImage(2880, 23);
    for (int j = 0; j < TXAI4::InputCount; ++j)
        for (const InputValue &value : InputValues()) {
            // For input 2 and its third mode level this is 638 + 306 * 1 + 90 = 1034, with three
            // bytes up to 1036.
            const int first = TXAI4::InputBlockAddress + TXAI4::InputBlockSize * j + value.Offset;
            EXPECT_TRUE(OnlyTheseBytesAreSaved(random, first, first + value.Length - 1,
                                               [&](TXAI4 &xai) { value.Edit(*xai.AnalogInputs().GetItem(j)); }))
                << "input " << j + 1 << " " << value.Name << " at " << first;
        }
}

// The module's own image with one byte anywhere in an input block other
// than its caption held otherwise (a foreign text padding, a curve record
// past the end point, a number): a rename keeps that byte.
TEST(AnalogModule, ARenameKeepsEveryOtherByteOfTheInputBlock)
{
    TKitEngine engine;
    TXAI4 *own = AddAnalog(engine);
    FillerOf(XAI4)(*own, engine);
    own->SaveToMemory();
    const TRawMemory filled = own->Memory().GetMemory();
    const int block = TXAI4::InputBlockAddress + TXAI4::InputBlockSize; // the filled input
    for (int offset = 16; offset < TXAI4::InputBlockSize; ++offset) {
        TRawMemory image = filled;
        // XOR with a value other than 0 gives a different byte, whatever the image holds there.
        image[static_cast<size_t>(block + offset)] ^= 0x5A;
        EXPECT_TRUE(OnlyTheseBytesAreSaved(image, block, block + 15, [](TXAI4 &xai) {
            xai.AnalogInputs().GetItem(1)->SetCaption(QStringLiteral("Cuve"));
        })) << "foreign byte at +" << offset;
    }
}

// The module reads a unit of up to seven bytes; the program writes six and
// leaves the seventh erased. A new unit over a seven-byte one goes out
// with the erased byte, or the module would read its old last letter on.
TEST(AnalogModule, ANewUnitEndsWhereItIsWritten)
{
    TKitEngine engine;
    TXAI4 *xai = AddAnalog(engine);
    xai->SaveToMemory();
    TRawMemory image = xai->Memory().GetMemory();
    const int unit = TXAI4::InputBlockAddress + 98;
    const char *sevenBytes = "m3/h/m2";
    // Copies seven characters and not the closing zero, which would land in the decimals at +105.
    for (int k = 0; k < 7; ++k)
        image[static_cast<size_t>(unit + k)] = static_cast<std::uint8_t>(sevenBytes[k]);
    xai->Memory().RestoreImages(image, image);
    xai->LoadFromMemory();
    xai->AnalogInputs().GetItem(0)->SetUnitCharacter(QStringLiteral("kPa"));
    xai->SaveToMemory();
    EXPECT_TRUE(ImageHas(xai->Memory(), {{unit, "6B 50 61 00 00 00 FF"}}));
}

// Images the module may hold but the program never writes: decoding keeps
// going, and what it encodes then reads back to itself.
TEST(AnalogModule, OddImageDecodesAndWritesBackStably)
{
    TKitEngine engine;
    TXAI4 *xai = AddAnalog(engine);
    const int block = 638;
    // The rows try output 8 with input 4 in 0x73; a record of zeros, which is a valid condition
    // and not an end; a type with no range; a unit with zeros between its letters; and segments
    // with bounds 4096, 256 and 5, out of order and without a closing one.
    PutRows(xai->Memory(), {
                               {258, "73 F1 FF FF 7F 00 00 80 FF 00"},
                               {268, "00 00 00 00 00 00 00 00 00 00"},
                               {block + 80, "07 00 FF FF FF FF FF"},       // type 7, sleep 65535, mode 1 0xFFFFFF
                               {block + 96, "00 80 41 00 42 00 00 43 44 FF"}, // offset -32768, unit, 255 decimals
                               // Unsorted segments, one with exponent 255, no closing bound.
                               {block + 106, "00 10 00 01 02 03 84 FF 7F FF"},
                               {block + 116, "00 01 00 00 00 00 80 00 80 00"},
                               {block + 126, "05 00 00 FF FF FF 7F 01 00 1F"},
                           });
    // Input 2 gets all twenty records, bounds 0, 3 and so on to 57, with no closing bound and no
    // erased record to stop at.
    for (int i = 0; i < 20; ++i)
        xai->Memory().SetByte(block + 306 + 106 + 10 * i, static_cast<std::uint8_t>(3 * i));
    for (int i = 0; i < 20; ++i)
        for (int n = 1; n < 10; ++n)
            xai->Memory().SetByte(block + 306 + 106 + 10 * i + n, n == 9 ? 31 : 0);
    xai->LoadFromMemory();
    const TAnalogInChannel &first = *xai->AnalogInputs().GetItem(0);
    EXPECT_EQ(first.GetSensorType(), 7);
    EXPECT_EQ(first.GetHighestRaw(), 0);
    // The length is given because the text contains zeros; the zeros between letters are kept,
    // where trailing ones are taken for padding.
    EXPECT_EQ(first.GetUnitCharacter(), QString::fromLatin1("A\0B\0\0CD", 7));
    EXPECT_EQ(first.AnalogData().GetCalibrationOffset(), -32768);
    EXPECT_EQ(first.AnalogData().ConfigurationPoints().GetCount(), 4); // with the erased record that ends them
    // Sorted by bound on reading: 5, 256, 4096, then the erased 0xFFFFFF.
    EXPECT_EQ(first.AnalogData().ConfigurationPoints().GetItem(0).RawBound, 5);
    EXPECT_EQ(xai->AnalogInputs().GetItem(1)->AnalogData().ConfigurationPoints().GetCount(), 20);
    EXPECT_EQ(xai->AlarmOutputs().GetItem(7)->AlarmConditions().GetItem(0)->Sensor, xai->AnalogInputs().GetItem(3));

    // What the encoder makes of it (an unchanged save keeps the image as read).
    xai->ForgetReadImage();
    xai->SaveToMemory();
    const std::vector<std::uint8_t> encoded = xai->Memory().GetMemory();
    // Six bytes of the unit go out and the seventh, the D, becomes FF, followed by the 255
    // decimals. The segments come out in order of bound, 5 then 256, not as they lay in the image.
    EXPECT_TRUE(ImageHas(encoded, {{block + 98, "41 00 42 00 00 43"}, {block + 104, "FF FF"},
                                   {block + 106, "05 00 00 FF FF FF 7F 01 00 1F 00 01 00"}}));
    // A second model takes the encoded bytes as its memory; loading and saving them must change
    // nothing, or each save would alter the module's content again.
    TKitEngine other;
    TXAI4 *copy = AddAnalog(other);
    for (int a = 0; a < copy->Memory().GetSize(); ++a)
        copy->Memory().SetByte(a, encoded[static_cast<size_t>(a)]);
    copy->LoadFromMemory();
    copy->SaveToMemory();
    EXPECT_EQ(copy->Memory().GetMemory(), encoded);
}

} // namespace

} // namespace
} // namespace analog_module_test
