// The motion detectors XMS1, XMS2 and XMS3 and the motion channel: channels
// and factory values per kind, golden bytes, what decoding reads and what it
// leaves, the protected bytes, status frames and the frames they send.

#include "ModelKit.h"
#include "MotionTesting.h"

#include "core/ActionLookup.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "models/MotionDetector.h"
#include "models/Thermostat.h"
#include "support/ExceptionText.h"

#include <gtest/gtest.h>

namespace motion_detector_test {
namespace {

using namespace kit;

namespace {

// Checks the three motion detector kinds, all handled through TXMS, against literal image bytes
// and bus frames. The indoor XMS1 and XMS2 have an absence output, while the outdoor XMS3 has two
// alarm outputs and lists its temperature sensor as a channel; the shared filler branches on this.
// Image tests save a model and compare bytes, or patch bytes, load them and look at the model, and
// some save again to see what is derived or kept. Frame tests either hand a packet to one channel,
// to see its own reaction, or dispatch it through the module. Tests that loop over cases make a
// new engine for each, so no state or sent frame carries over.
void FillMotionDetector(TXMS &xms, const Initiators &initiators)
{
    xms.SetCaption(QStringLiteral("Couloir étage"));
    xms.SetLayer(0x0304);
    xms.SetTerminator(true);
    xms.Sensitivity = 2;
    TPirParamArray &darkOutput = xms.GetPirParams(0).GetFirstParamSet();
    darkOutput.Value = 0x1234;
    darkOutput.ReactionTime = 7;
    darkOutput.Timeout = 30;
    darkOutput.ExternalOverride = true;
    TPirParamArray &motion = xms.GetPirParams(2).GetFirstParamSet();
    motion.CyclingProtect = true;
    motion.Timeout = 200;
    // The argument true selects the channel's dark set. Its Value is stored on its own, for index
    // 5 at address 42, and the first set's threshold at 44 is worked out from it.
    TPirParamArray &dark = xms.GetPirParams(5).GetParamSet(true);
    dark.Value = 1000;
    dark.Mode = 255;
    dark.Timeout = 9;
    dark.ExternalOverride = true;
    // Only the indoor kinds have an absence set. Asking an XMS3 for it throws, so the kind must be
    // tested before the access.
    if (!xms.GetOutdoor()) {
        TPirParamArray &absence = xms.GetPirParams(TXMS::AbsenceIndex).GetFirstParamSet();
        absence.Timeout = 17;
        absence.Mode = 255;
    } else {
        // The indoor kinds have this sensor object too, but on XMS1 its bytes are protected, so
        // values set there would not reach the image.
        TTemperatureSensor &t = *xms.TemperatureSensor();
        t.SetCaption(QStringLiteral("Jardin"));
        t.CalibrationOffset = 1.5;
        t.LowTemperatureAlarm = -10.0;
        t.HighTemperatureAlarm = 35.5;
        t.Zone = 3;
    }
    xms.GetPrograms().Alarm1().WakeUpTime.SetTime(6, 15);
    xms.GetPrograms().Alarm2().Global = true;
    xms.GetPrograms().Calendar().SunsetEnabled = false;
    // Without a catalogue entry for code 2 the filler goes on and adds no action. The last test of
    // the file asserts that both actions were added for XMS1 and XMS3.
    if (GetModuleAction(xms, 2))
        xms.PirChannels().GetItem(3)->Actions().Add(initiators.Button(0, 1), 2);
    if (GetModuleAction(xms, 12))
        xms.Channels().GetItem(0)->Actions().Add(initiators.Button(1, 4), 12);
}

} // namespace

// Fillers are looked up by module type, so each kind needs its own registration even though the
// body is the same.
MODEL_FILLER(XMS1)
{
    FillMotionDetector(dynamic_cast<TXMS &>(module), initiators);
}

MODEL_FILLER(XMS2)
{
    FillMotionDetector(dynamic_cast<TXMS &>(module), initiators);
}

MODEL_FILLER(XMS3)
{
    FillMotionDetector(dynamic_cast<TXMS &>(module), initiators);
}

namespace {

// Serves as the module's address and as the sender of its frames. Tests use 0x31 for a sender that
// must be ignored.
constexpr std::uint8_t Address = 0x30;

// Casting to a reference makes a wrong class end the test with std::bad_cast here, so callers need
// no null check.
TXMS &AddDetector(TKitEngine &engine, TModuleType type)
{
    return dynamic_cast<TXMS &>(*engine.AddModel(type, Address, 0x0102));
}

// Eight channels are the hub and seven motion channels. XMS3 has ten: the hub, eight motion
// channels and the temperature sensor at index 9.
TEST(MotionDetector, ChannelsOfEachKind)
{
    struct Case
    {
        TModuleType type;
        int channelCount;
        int motionCount;
        const char *lastCaption;
    };
    for (const Case c : {Case{XMS1, 8, 7, "Sortie absence"}, Case{XMS2, 8, 7, "Sortie absence"},
                         Case{XMS3, 10, 8, "Alerte haute"}}) {
        SCOPED_TRACE(int(c.type));
        TKitEngine engine;
        TXMS &xms = AddDetector(engine, c.type);
        EXPECT_EQ(xms.Memory().GetSize(), 512);
        EXPECT_TRUE(xms.GetDynamicAddress());
        ASSERT_EQ(xms.Channels().GetCount(), c.channelCount);
        EXPECT_EQ(xms.Channels().GetItem(0)->GetTypeId(), chHub);
        ASSERT_EQ(xms.PirChannels().GetCount(), c.motionCount);
        const char *captions[] = {"Sortie obscurité",   "Sortie lumière",     "Sortie mouvement 1",
                                  "Sortie mouv. 1 (DL)", "Sortie mouvement 2", "Sortie mouv. 2 (DL)"};
        for (int i = 0; i < c.motionCount; ++i) {
            const TPirChannel *channel = xms.PirChannels().GetItem(i);
            // PirChannels leaves out the hub, so index i in this view is channel i + 1. The Id is
            // the channel's bit in the masks of status frames: index 2 has 1 << 2, or 04.
            EXPECT_EQ(xms.Channels().IndexOf(channel), i + 1);
            EXPECT_EQ(channel->GetId(), 1 << i);
            EXPECT_EQ(channel->GetChannelIdx(), i + 1);
            EXPECT_EQ(channel->GetTypeId(), chPirSensor);
            EXPECT_EQ(channel->GetCaptionSize(), 128);
            EXPECT_EQ(channel->PirParams().GetCount(), 2);
            EXPECT_TRUE(channel->GetProgramStepsEnabled());
            EXPECT_FALSE(channel->GetOptions().Contains(coCanEditName));
            // The first six captions are the same for the three kinds. From index 6 on they depend
            // on the kind, and the last one is checked after the loop.
            if (i < 6) {
                EXPECT_EQ(channel->GetCaption(), QString::fromUtf8(captions[i]));
            }
        }
        EXPECT_EQ(xms.PirChannels().GetItem(c.motionCount - 1)->GetCaption(), QString::fromUtf8(c.lastCaption));
        const TTemperatureSensor *t = xms.TemperatureSensor();
        ASSERT_NE(t, nullptr);
        // The sensor object exists on all three kinds, but indoors it is not in the channel list
        // and IndexOf gives -1. Its own channel index is 9 either way.
        EXPECT_EQ(xms.Channels().IndexOf(t), c.type == XMS3 ? 9 : -1);
        EXPECT_EQ(t->GetChannelIdx(), 9);
        EXPECT_EQ(t->GetOptions(), (TChannelOptions{coCanEditName, coLocal}));
        // The default caption is longer than the 16 characters kept, so it ends in the middle of
        // the second word.
        EXPECT_EQ(t->GetCaption(), QStringLiteral("Température extérieure").left(16));
        EXPECT_EQ(t->CalibrationOffset, -5.0);
        EXPECT_EQ(t->CalibrationGain, 128);
        EXPECT_EQ(t->HighTemperatureAlarm, 60.0);
        // TemperatureSensor() is non-null on the indoor kinds too, so the interface, not the
        // pointer, tells whether a module offers a sensor.
        EXPECT_EQ(dynamic_cast<ITemperatureSensor *>(&xms) != nullptr, c.type == XMS3);
        EXPECT_EQ(xms.GetPrograms().Group().GetCount(), 1);
    }
}

// The alarm outputs can start actions but cannot be the target of one: they have atInitiator
// without atSubject, whereas index 5 has both.
TEST(MotionDetector, OutdoorAlarmChannelsAreLocalInitiators)
{
    TKitEngine engine;
    TXMS &xms = AddDetector(engine, XMS3);
    for (int i : {6, 7}) {
        const TPirChannel *alarm = xms.PirChannels().GetItem(i);
        EXPECT_EQ(alarm->GetOptions(), TChannelOptions{coLocal});
        EXPECT_EQ(alarm->GetActionType(), TActionTypes{atInitiator});
    }
    EXPECT_EQ(xms.PirChannels().GetItem(5)->GetActionType(), (TActionTypes{atSubject, atInitiator}));
    EXPECT_EQ(dynamic_cast<ITemperatureSensor &>(xms).GetSensor(), xms.TemperatureSensor());
    // The sensor object is there, yet HasSensor is false on a detector that has just been added.
    EXPECT_FALSE(dynamic_cast<ITemperatureSensor &>(xms).HasSensor());
}

// Bytes 4 to 27 hold the first sets of channels 0 to 5, four bytes each, and the dark sets start
// at 28. A set is reaction time, mode, timeout and flags, so 00 FF 78 00 means mode 255 and a
// timeout of 120.
TEST(MotionDetector, FactoryValuesPerKind)
{
    struct Case
    {
        TModuleType type;
        const char *head; // bytes 0-35
        const char *values; // bytes 36-47 (the protected ones as a fresh image holds them)
    };
    const Case cases[] = {
        {XMS1,
         "80 01 80 00  3C 00 00 00  3C 00 00 00  00 FF 78 00  00 FF 78 00  00 FF 78 00  00 FF 78 00"
         "  05 00 00 01  05 00 00 01",
         "01 00 80 01 78 01 80 01 78 01 98 00"},
        {XMS2,
         "50 02 00 02  3C 00 00 00  3C 00 00 00  00 FF 78 00  00 FF 78 01  00 FF 78 00  00 FF 78 01"
         "  05 00 00 00  05 00 00 00",
         "01 00 E0 02 D1 02 E0 02 D1 02 98 00"},
        {XMS3,
         "F0 02 30 02  3C 00 00 00  3C 00 00 00  00 FF 78 00  00 FF 78 00  00 FF 78 00  00 FF 78 00"
         "  3C 00 00 01  3C 00 00 01",
         "00 00 F0 02 E1 02 F0 02 E1 02 00 00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        TKitEngine engine;
        TXMS &xms = AddDetector(engine, c.type);
        xms.SaveToMemory();
        // Indoors byte 46 is the absence timeout, 98 or 152. On XMS3 bytes 36 and 46 are protected
        // and stay 00 in a fresh image, even though Sensitivity is 1 in the model.
        EXPECT_TRUE(ImageHas(xms.Memory(), {{0, c.head}, {36, c.values}, {171, "00 00 00 00 00"}}));
        EXPECT_EQ(xms.Sensitivity, 1);
        // The first set's Value is 98 percent of the dark Value, rounded: 384 gives 376, 736 gives
        // 721 and 752 gives 737.
        EXPECT_EQ(xms.GetPirParams(3).GetFirstParamSet().Value, c.type == XMS1 ? 376 : c.type == XMS2 ? 721 : 737);
    }
}

TEST(MotionDetector, GoldenBytes)
{
    TKitEngine engine;
    TXMS &xms = AddDetector(engine, XMS2);
    xms.SaveToMemory();
    EXPECT_TRUE(ImageHas(xms.Memory(), {{28, "05 00 00 00"}, {38, "E0 02 D1 02"}}));

    // Only the dark Value is set; the save works out the threshold behind it. 1000 is stored at 38
    // as E8 03, and 980 follows at 40 as D4 03.
    xms.GetPirParams(3).GetParamSet(true).Value = 1000;
    xms.GetPirParams(5).GetParamSet(true).Value = 25; // 24.5 goes to the even 24
    xms.SaveToMemory();
    EXPECT_TRUE(ImageHas(xms.Memory(), {{38, "E8 03 D4 03 19 00 18 00"}}));
}

TEST(MotionDetector, OutdoorTemperatureBytesAndCaption)
{
    TKitEngine engine;
    TXMS &xms = AddDetector(engine, XMS3);
    xms.TemperatureSensor()->Zone = 4;
    xms.SaveToMemory();
    // The offset is in signed half degrees, so -5.0 is -10 or F6. Then come the gain 128 as 80,
    // the low alarm at 0.0, the high alarm 60.0 as 120 or 78, and the zone. The caption is Latin-1
    // and fills all 16 bytes, leaving no room for a closing FF.
    EXPECT_TRUE(ImageHas(xms.Memory(), {{110, "F6 80 00 78 04"},
                                        {128, "54 65 6D 70 E9 72 61 74 75 72 65 20 65 78 74 E9"}}));
}

// The first sets' Mode is written only; the dark sets' is read.
TEST(MotionDetector, DecodingReadsWhatTheMapMarks)
{
    TKitEngine engine;
    TXMS &xms = AddDetector(engine, XMS2);
    xms.SaveToMemory();
    // These are the mode bytes of the six first sets, four apart. 7F is not a factory mode, so it
    // would stand out if decoding took it over.
    for (int a : {5, 9, 13, 17, 21, 25})
        xms.Memory().SetByte(a, 0x7F);
    // FF sets more flag bits than the two that are used, and the zeros at 40 and 44 wipe out the
    // two derived thresholds. 21 37 are the absence timeout and mode.
    PutRows(xms.Memory(), {{28, "09 80 0B FF"}, {40, "00 00"}, {44, "00 00"}, {46, "21 37"}});
    xms.LoadFromMemory();
    // Index 0 and 1 keep mode 0 and the next four keep 255, which are the factory values and not
    // the patched 7F.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(xms.GetPirParams(i).GetFirstParamSet().Mode, i < 2 ? 0 : 255) << "channel " << i;
    const TPirParamArray &dark = xms.GetPirParams(3).GetParamSet(true);
    EXPECT_EQ(dark.ReactionTime, 9);
    EXPECT_EQ(dark.Mode, 0x80);
    EXPECT_EQ(dark.Timeout, 11);
    EXPECT_TRUE(dark.CyclingProtect);
    EXPECT_TRUE(dark.ExternalOverride);
    const TPirParamArray &absence = xms.GetPirParams(6).GetFirstParamSet();
    EXPECT_EQ(absence.Timeout, 0x21);
    EXPECT_EQ(absence.Mode, 0x37);
    // The derived thresholds come from the dark Values again, once the
    // encoder writes them (an unchanged save keeps the image as read).
    xms.ForgetReadImage();
    xms.SaveToMemory();
    // Only the flags for cycling protection and external override are written back, so FF returns
    // as 03. The zeroed thresholds are 721 again, D1 02, from the unchanged dark Value 736.
    EXPECT_TRUE(ImageHas(xms.Memory(), {{28, "09 80 0B 03"}, {38, "E0 02 D1 02 E0 02 D1 02"}}));
}

// Decoding fills the sensor although the indoor kinds keep it out of their channel list and XMS1
// does not write these bytes.
TEST(MotionDetector, IndoorKindsReadTheirUnlistedTemperatureChannel)
{
    TKitEngine engine;
    TXMS &xms = AddDetector(engine, XMS1);
    // 04 is 2.0 in half degrees, F8 is -8 or -4.0, 50 is 80 or 40.0, and 07 is the zone. The gain
    // byte 22 is not taken over, so the gain stays 128.
    PutRows(xms.Memory(), {{110, "04 22 F8 50 07"}});
    xms.LoadFromMemory();
    const TTemperatureSensor &t = *xms.TemperatureSensor();
    EXPECT_EQ(t.CalibrationOffset, 2.0);
    EXPECT_EQ(t.CalibrationGain, 128);
    EXPECT_EQ(t.LowTemperatureAlarm, -4.0);
    EXPECT_EQ(t.HighTemperatureAlarm, 40.0);
    EXPECT_EQ(t.Zone, 7);
}

// Bytes the module keeps to itself go back as they were read.
TEST(MotionDetector, ProtectedBytesKeepTheValuesLastRead)
{
    struct Case
    {
        TModuleType type;
        std::vector<int> addresses;
    };
    const Case cases[] = {
        {XMS1, {37, 48, 110, 111, 112, 113, 114, 128, 170, 240, 255}},
        {XMS3, {36, 37, 46, 47, 48, 115, 127, 144, 170, 240, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        TKitEngine engine;
        TXMS &xms = AddDetector(engine, c.type);
        // The exclusive or gives each address its own value, 37 becoming 7F for example, so a byte
        // copied from the wrong place would show. The addresses are at most 255, so the result
        // fits a byte.
        for (int a : c.addresses)
            xms.Memory().SetSnapshotByte(a, static_cast<std::uint8_t>(a ^ 0x5A));
        // These changes aim at protected bytes: sensitivity at 36 on XMS3, and gain at 111 and
        // zone at 114 on XMS1. The timeout lies outside the lists, so the save has something real
        // to write.
        xms.Sensitivity = 2;
        xms.GetPirParams(5).GetFirstParamSet().Timeout = 3;
        xms.TemperatureSensor()->Zone = 9;
        xms.TemperatureSensor()->CalibrationGain = 3;
        xms.SaveToMemory();
        for (int a : c.addresses) {
            EXPECT_EQ(xms.Memory().GetByte(a), a ^ 0x5A) << "byte " << a;
            // Holding the old value is not enough; the save must not mark the byte as changed
            // either.
            EXPECT_FALSE(xms.Memory().IsChanged(a)) << "byte " << a;
        }
    }
}

// Index 6 is special outdoors: a motion channel exists there, but GetPirParams refuses it with its
// own message, while 7 works normally. Indexes outside the range, 8 outdoors and 7 or -1 indoors,
// get the general message that starts with "Motion".
TEST(MotionDetector, NoAbsenceSensorOutdoors)
{
    TKitEngine engine;
    TXMS &outdoor = AddDetector(engine, XMS3);
    EXPECT_EQ(ExceptionText([&] { outdoor.GetPirParams(6); }), QStringLiteral("Can not get Abscence sensor for XMS3"));
    EXPECT_EQ(&outdoor.GetPirParams(7), &outdoor.PirChannels().GetItem(7)->PirParams());
    EXPECT_TRUE(ExceptionText([&] { outdoor.GetPirParams(8); }).startsWith(QStringLiteral("Motion")));
    TKitEngine engine2;
    TXMS &indoor = dynamic_cast<TXMS &>(*engine2.AddModel(XMS1, 0x31));
    // 152 is the 98 found at byte 46 of the indoor factory image.
    EXPECT_EQ(indoor.GetPirParams(6).GetFirstParamSet().Timeout, 152);
    EXPECT_TRUE(ExceptionText([&] { indoor.GetPirParams(7); }).startsWith(QStringLiteral("Motion")));
    EXPECT_TRUE(ExceptionText([&] { indoor.GetPirParams(-1); }).startsWith(QStringLiteral("Motion")));
}

// 0x00 only from the channel's own address, and then it always notifies.
TEST(MotionChannel, ButtonStatus)
{
    struct Case
    {
        std::uint8_t from;
        const char *data;
        std::uint8_t before;
        std::uint8_t after;
        int notified;
    };
    const Case cases[] = {
        {Address, "00 04 00 00", 0, 1, 1},
        {Address, "00 00 04 00", 1, 0, 1},
        {Address, "00 04 04 00", 0, 1, 1}, // on wins
        {Address, "00 03 00 00", 1, 1, 1}, // not this channel: unchanged, still notified
        {Address, "00 0C", 1, 1, 1},       // data 2 missing: no off
        {Address, "00", 1, 1, 0},          // too short
        {0x31, "00 04 00 00", 0, 0, 0},    // another address
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        TKitEngine engine;
        TXMS &xms = AddDetector(engine, XMS2);
        TPirChannel &channel = *xms.PirChannels().GetItem(2);
        channel.SetStatus(c.before);
        // Created after the starting status is set, so that call is not counted.
        ChannelCounter counter(channel);
        // Handing the frame to the channel itself gives at most one notification. Dispatching an
        // ED frame through the module notifies the channel twice.
        channel.HandlePacket(FrameFrom(c.from, c.data));
        EXPECT_EQ(channel.GetStatus(), c.after);
        EXPECT_EQ(channel.IsActive(), c.after == 1);
        EXPECT_EQ(counter.Count, c.notified);
    }
}

// In an ED frame data 1 carries the status bits, data 4 the lock bits and data 5 the bits of
// channels whose program steps are disabled. Index 1 answers to 02, index 6 to 40 and index 7 to
// 80. A frame without data 1, or one from another address, changes nothing and notifies nobody.
TEST(MotionChannel, InputSwitchStatus)
{
    struct Case
    {
        int index; // in the view of an XMS3
        std::uint8_t from;
        const char *data;
        std::uint8_t status;
        bool locked;
        bool steps;
        int notified;
    };
    const Case cases[] = {
        {1, Address, "ED 02 00 00 02 00", 1, true, true, 1},
        {1, Address, "ED 00 00 00 00 02", 0, false, false, 1},
        {1, Address, "ED 02 00 00", 1, false, true, 1}, // no lock or steps bytes: kept
        {1, Address, "ED", 0, false, true, 0},
        {1, 0x31, "ED 02 00 00 02 02", 0, false, true, 0},
        // The alarm channels are local: never locked.
        {6, Address, "ED 40 00 00 FF FF", 1, false, false, 1},
        {7, Address, "ED 80 00 00 FF 00", 1, false, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        TKitEngine engine;
        TXMS &xms = AddDetector(engine, XMS3);
        TPirChannel &channel = *xms.PirChannels().GetItem(c.index);
        ChannelCounter counter(channel);
        channel.HandlePacket(FrameFrom(c.from, c.data));
        EXPECT_EQ(channel.GetStatus(), c.status);
        EXPECT_EQ(channel.GetLocked(), c.locked);
        EXPECT_EQ(channel.GetProgramStepsEnabled(), c.steps);
        EXPECT_EQ(counter.Count, c.notified);
    }
}

// Besides the lock and the program steps, Reset clears the timeout and cycling protection of the
// dark set. Its Value survives.
TEST(MotionChannel, ResetUnlocksAndKeepsTheValues)
{
    TKitEngine engine;
    TXMS &xms = AddDetector(engine, XMS1);
    TPirChannel &channel = *xms.PirChannels().GetItem(3);
    channel.SetLocked(true);
    channel.SetProgramStepsEnabled(false);
    // The reference is used again after Reset, which therefore has to change the set in place.
    TPirParamArray &set = channel.PirParams().GetParamSet(true);
    set.Value = 99;
    set.Timeout = 4;
    set.CyclingProtect = true;
    channel.Reset();
    EXPECT_FALSE(channel.GetLocked());
    EXPECT_TRUE(channel.GetProgramStepsEnabled());
    EXPECT_EQ(set.Value, 99);
    EXPECT_EQ(set.Timeout, 0);
    EXPECT_FALSE(set.CyclingProtect);
    EXPECT_NE(dynamic_cast<ISimulatableInput *>(&channel), nullptr);
}

TEST(MotionDetector, ModuleStatus)
{
    TKitEngine engine;
    TXMS &xms = AddDetector(engine, XMS3);
    int moduleChanges = 0;
    TModuleLink link;
    link.OnChange = [&](TModule *) { ++moduleChanges; };
    xms.AddLink(&link);
    TPirChannel &motion = *xms.PirChannels().GetItem(2);
    ChannelCounter counter(motion);
    // Bit 04 in data 1, 4 and 5 makes the channel at index 2 active, locked and without program
    // steps. 01 2C is the light value 300, high byte first. Data 6 is the program status, and the
    // two low bits of 47 give program 3. The last byte, 0A, is the interval of 10.
    xms.DispatchPacket(FrameFrom(Address, "ED 04 01 2C 84 04 47 0A"));
    EXPECT_EQ(xms.LightValue, 300);
    EXPECT_TRUE(xms.GetTestMode());
    EXPECT_EQ(xms.AutoSendInterval, 10);
    const TProgramCollection &programs = xms.GetPrograms();
    EXPECT_EQ(programs.ActiveProgram, 3);
    EXPECT_TRUE(programs.Alarm1().Enabled);
    EXPECT_FALSE(programs.Alarm2().Enabled);
    EXPECT_TRUE(programs.Calendar().SunriseEnabled);
    EXPECT_FALSE(programs.Calendar().SunsetEnabled);
    EXPECT_EQ(motion.GetStatus(), 1);
    EXPECT_TRUE(motion.GetLocked());
    EXPECT_FALSE(motion.GetProgramStepsEnabled());
    EXPECT_EQ(moduleChanges, 1);
    EXPECT_EQ(counter.Count, 2); // the model's pass and the module base's
    // A short status changes only what it carries.
    xms.DispatchPacket(FrameFrom(Address, "ED 00 00 64"));
    EXPECT_EQ(xms.LightValue, 100);
    EXPECT_TRUE(xms.GetTestMode());
    EXPECT_EQ(xms.AutoSendInterval, 10);
    EXPECT_EQ(motion.GetStatus(), 0);
    // The short frame ends at data 3, before the lock bits, so the lock from the first frame
    // stays.
    EXPECT_TRUE(motion.GetLocked());

    // Data 6 of an E8 frame is the sensor's own interval, 3C or 60. The second frame lacks that
    // byte and must leave the interval alone.
    xms.DispatchPacket(FrameFrom(Address, "E8 00 00 00 00 00 3C"));
    EXPECT_EQ(xms.TemperatureSensor()->AutoSendInterval, 60);
    xms.DispatchPacket(FrameFrom(Address, "E8 00 00 00 00 00"));
    EXPECT_EQ(xms.TemperatureSensor()->AutoSendInterval, 60);
    xms.RemoveLink(&link);
}

TEST(MotionDetector, TypeAnswer)
{
    TKitEngine engine;
    TXMS &xms = AddDetector(engine, XMS1);
    // Data 2 and 3 are the serial and data 5 and 6 the build, both high byte first. The 77 between
    // them belongs to neither.
    xms.DispatchPacket(FrameFrom(Address, "FF 2A 0B CD 77 12 05"));
    EXPECT_EQ(xms.GetSerial(), 0x0BCD);
    EXPECT_EQ(xms.GetBuild(), 0x1205);
}

TEST(MotionDetector, FramesSent)
{
    for (TModuleType type : {XMS1, XMS3}) {
        SCOPED_TRACE(int(type));
        TKitEngine engine;
        TXMS &xms = AddDetector(engine, type);
        xms.AutoSendInterval = 5;
        // Set on both kinds, although only XMS3 may send it. On XMS1 the expected number of E5
        // frames is 0.
        xms.TemperatureSensor()->AutoSendInterval = 30;
        xms.AfterLoad();
        // Other frames may go out as well, such as the E5 frame of an XMS3, which is counted
        // separately below. 07 00 16 00 is 7:00 and 22:00, and the final 01 means enabled.
        EXPECT_TRUE(FramesInclude(engine.Sent(), {{0xFB, Address, "C3 01 07 00 16 00 01"},
                                                  {0xFB, Address, "C3 02 08 00 17 00 01"},
                                                  {0xFB, Address, "AA 05"}}));
        EXPECT_EQ(WithCommand(engine.Sent(), 0xE5).size(), type == XMS3 ? 1u : 0u);
        engine.ClearSent();
        xms.RequestStatus();
        xms.RequestSensorStatus();
        xms.SendAutoSendInterval();
        // The XMS3 list has one more frame, E5 with the sensor's interval 30 as 1E. The detector's
        // own interval of 5 goes out in the AA frame on both kinds.
        if (type == XMS3)
            EXPECT_TRUE(FramesAre(engine.Sent(), {{0xFB, Address, "FA FF"}, {0xFB, Address, "D7"},
                                                  {0xFB, Address, "E5 1E"}, {0xFB, Address, "AA 05"}}));
        else
            EXPECT_TRUE(FramesAre(engine.Sent(), {{0xFB, Address, "FA FF"}, {0xFB, Address, "D7"},
                                                  {0xFB, Address, "AA 05"}}));
    }
}

TEST(MotionDetector, AutoSendCapability)
{
    TKitEngine engine;
    TXMS &xms = AddDetector(engine, XMS2);
    // The interface call has to end up in the same AutoSendInterval field that the sending code
    // uses.
    auto &autoSend = dynamic_cast<IAutoSendInterval &>(xms);
    EXPECT_EQ(autoSend.GetAutoSendFlags(), 0x0102);
    autoSend.SetAutoSendInterval(12);
    EXPECT_EQ(xms.AutoSendInterval, 12);
    for (int kind : {0, 1, 2, 8})
        EXPECT_EQ(autoSend.GetAutoSendParameter(kind), 1);
    // Matches the status frame tested above, where data 6 carries the program status.
    EXPECT_EQ(dynamic_cast<IPrograms &>(xms).GetProgramStatusIndex(), 6);
}

} // namespace

namespace {

// The fillers reach the action table: a decoded image gives the actions back.
TEST(MotionDetector, ActionsComeBackFromTheImage)
{
    for (TModuleType type : {XMS1, XMS3}) {
        SCOPED_TRACE(int(type));
        TKitEngine engine;
        TXMS &xms = AddDetector(engine, type);
        FillerOf(type)(xms, engine);
        TChannel &motion = *xms.PirChannels().GetItem(3);
        TChannel &hub = *xms.Channels().GetItem(0);
        // Asserted before the save, because a filler that added no action would leave nothing to
        // compare after the load.
        ASSERT_EQ(motion.Actions().GetCount(), 1);
        ASSERT_EQ(hub.Actions().GetCount(), 1);
        xms.SaveToMemory();
        // The hub is channel 0, so its entry comes first, and the next one starts five bytes
        // later. The second byte is the button's bit and the third the action code: 10 0C is 1 <<
        // 4 with action 12, and 02 02 is 1 << 1 with action 2.
        EXPECT_TRUE(ImageHas(xms.Memory(), {{256, "02 10 0C"}, {261, "01 02 02"}}));
        // Both lists are emptied so that the counts after the load can come only from the image.
        motion.Actions().Clear();
        hub.Actions().Clear();
        xms.LoadFromMemory();
        EXPECT_EQ(motion.Actions().GetCount(), 1);
        EXPECT_EQ(hub.Actions().GetCount(), 1);
    }
}

} // namespace

} // namespace
} // namespace motion_detector_test
