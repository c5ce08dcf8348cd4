// The glass panels XGL1, XGL2, XGL4 and XGL4M: channels and addresses, the
// thermostat settings block in its three layouts, the two glass-panel
// layouts, the step capacity per build, the motion map of the XGL4M and the
// status frames and requests.

#include "GlassPanelTesting.h"
#include "ModelKit.h"
#include "ThermostatTesting.h"

#include "core/ActionLookup.h"
#include "core/Module.h"
#include "core/ModuleMemory.h"
#include "models/GlassPanel.h"
#include "models/Thermostat.h"
#include "models/XGL4M.h"

#include <gtest/gtest.h>

namespace glass_panel_test {
namespace {

using namespace kit;

// The cast to a reference throws std::bad_cast when the module is no TGlassPanel, so a filler tied
// to the wrong type stops at once and no null pointer gets used. XGL1, XGL2 and XGL4 share one
// filler because all it touches is reached through that common class.
MODEL_FILLER(XGL1)
{
    FillGlassPanel(dynamic_cast<TGlassPanel &>(module), initiators);
}

MODEL_FILLER(XGL2)
{
    FillGlassPanel(dynamic_cast<TGlassPanel &>(module), initiators);
}

MODEL_FILLER(XGL4)
{
    FillGlassPanel(dynamic_cast<TGlassPanel &>(module), initiators);
}

MODEL_FILLER(XGL4M)
{
    // This filler takes the derived type, so the cast asks for it. It runs the common glass-panel
    // filler itself, which must not be called here a second time: that would add another step and
    // another action.
    FillXGL4M(dynamic_cast<TXGL4M &>(module), initiators);
}

namespace {

// The panel sits here and its thermostat at Address + 1, so 0x31 belongs to the same module and
// turns up in the checks and frames below.
constexpr std::uint8_t Address = 0x30;

template <typename T>
T &Add(TKitEngine &engine, TModuleType type, int build)
{
    // A model of another class makes the cast throw instead of giving null. Each call adds one
    // more model, often at the same Address, so tests keep the returned reference and do not look
    // panels up by address.
    return dynamic_cast<T &>(*engine.AddModel(type, Address, build));
}

// Encodes Panel and hands back a fresh panel of the same type and build that
// decoded the bytes with Rows put over them.
template <typename T>
T &Reread(TKitEngine &engine, T &panel, std::initializer_list<ImageRow> rows = {})
{
    // Encoding runs on the source panel itself, whose memory holds the new image afterwards.
    // StepCapacityFollowsTheLayout inspects full.Memory() after this call and depends on it.
    panel.SaveToMemory();
    // The copy needs the build of the source as well as its type, because the build selects the
    // layout: an image written at 5128 has other contents at 268 than one written at 5141.
    T &copy = Add<T>(engine, panel.GetTypeId(), panel.GetBuild());
    panel.Memory().CopyTo(copy.Memory());
    // The rows go in after the copying and before the decoding, and into the copy only. The source
    // image stays as encoded, so one panel can be reread several times with different rows.
    PutRows(copy.Memory(), rows);
    copy.LoadFromMemory();
    return copy;
}

TEST(GlassPanel, ChannelsAddressesAndDefaults)
{
    struct Case
    {
        TModuleType type;
        int keys;
    };
    for (const Case c : {Case{XGL1, 1}, Case{XGL2, 2}, Case{XGL4, 4}}) {
        SCOPED_TRACE(int(c.type));
        TKitEngine engine;
        auto &panel = Add<TGlassPanel>(engine, c.type, 0x1415);
        EXPECT_EQ(panel.Memory().GetSize(), 1024);
        EXPECT_EQ(panel.GetCaptionSize(), 63);
        EXPECT_EQ(panel.GetKeyCount(), c.keys);
        // Hub, eight buttons, the thermostat, its eight outputs.
        ASSERT_EQ(panel.Channels().GetCount(), 18);
        ASSERT_EQ(panel.Addresses().GetCount(), 2);
        EXPECT_EQ(panel.Addresses().GetName(1), QStringLiteral("Thermostat"));
        EXPECT_EQ(panel.Addresses().GetAddressType(1), 2);
        EXPECT_EQ(panel.Addresses().GetAddress(1), Address + 1);
        for (int i = 0; i < 8; ++i) {
            const TPushButton_V2 &button = *panel.Button(i);
            // Each button owns one bit, 0x01 for the first up to 0x80 for the eighth, while the
            // internal id counts from 1. The two agree for the first two buttons only.
            EXPECT_EQ(button.GetId(), 1 << i);
            EXPECT_EQ(button.GetInternalId(), i + 1);
            // Buttons past the physical keys are virtual and numbered afresh from 1. On an XGL2
            // with two keys, index 2 is virtual and is called "Bouton virtuel 1".
            const bool virtualButton = i >= c.keys;
            EXPECT_EQ(button.GetOptions().Contains(coVirtual), virtualButton) << i;
            EXPECT_EQ(button.GetHasFeedback(), !virtualButton) << i;
            EXPECT_EQ(button.GetCaption(), virtualButton ? QStringLiteral("Bouton virtuel %1").arg(i - c.keys + 1)
                                                         : QStringLiteral("Bouton %1").arg(i + 1));
            if (virtualButton) {
                EXPECT_EQ(button.GetResponseTime(), 4);
            }
            EXPECT_FALSE(button.GetBacklight());
        }
        TTemperatureSensorWithOutputs &t = panel.TemperatureSensor();
        EXPECT_EQ(panel.GetSensor(), &t);
        EXPECT_EQ(t.GetId(), 0x09);
        EXPECT_EQ(t.GetAddress(), Address + 1);
        EXPECT_EQ(t.GetInternalId(), 128);
        ASSERT_NE(t.GetOutputs(), nullptr);
        // The outputs answer at the thermostat's address, not at the panel's.
        EXPECT_EQ(t.GetOutputs()->GetItem(0)->GetAddress(), Address + 1);
        EXPECT_EQ(panel.GetBacklightIntensity(), 5);
        EXPECT_EQ(panel.GetFeedbackIntensity(), 41);
        EXPECT_EQ(panel.GetFeedbackIntensityLow(), 41);
        EXPECT_EQ(panel.GetMaxFeedbackIntensity(), 41);
        EXPECT_EQ(panel.GetMaxBacklightIntensity(), 15);
        EXPECT_EQ(panel.GetDualModeLongPressedTime(), 1);
        EXPECT_EQ(panel.GetModuleLongPressedDelay(), 0);
        EXPECT_TRUE(panel.KeyBeep);
        EXPECT_TRUE(panel.Alarm12Hot && panel.Alarm34Hot);
        EXPECT_FALSE(panel.SensorFeedback || panel.ModeSelector);
        // Steps: buttons (type 0, list 0), the thermostat (type 2, list 2).
        const TProgramStepGroup &group = panel.GetPrograms().Group();
        ASSERT_EQ(group.GetCount(), 2);
        EXPECT_EQ(group.GetItem(0)->ActionListType(), 0);
        EXPECT_EQ(group.GetItem(1)->TypeNameIndex(), 2);
        EXPECT_EQ(group.GetItem(1)->ActionListType(), 2);
    }
}

// The thermostat block of an XGL4 at 225: the first layout up to build 5128,
// the second above; the OLED layout through its own codec.
TEST(GlassPanel, ThermostatBlockLayouts)
{
    TKitEngine engine;
    // Both builds get the same settings through this lambda, so a difference between their images
    // comes from the layout and not from the values.
    auto setUp = [](TGlassPanel &panel) {
        TTemperatureSensorWithOutputs &t = panel.TemperatureSensor();
        t.SetCaption(QStringLiteral("Salon"));
        t.Zone = 3;
        t.UnjamPump = true;
        t.RelativeAlarms = true;
        t.DependentAlarms = true;
        t.KeyPress = keyShortPress;
        t.CalibrationOffset = -1.5;
        t.Hysteresis = 0.5;
        t.PumpOnDelay = 10;
        t.PumpOffDelay = 20;
        t.SleepTime = 300;
        t.Alarms_V2.GetAlarm(0)->Mode = 5;
        t.Alarms_V2.GetAlarm(0)->Relative = true;
        panel.SensorFeedback = true;
        panel.Alarm12Hot = false;
    };
    // These 21 bytes are the same in each layout, only their start moves. FD is -3 as a signed
    // byte, the offset of -1.5 in half degrees; 0A 14 are the pump delays 10 and 20; 2C 01 is the
    // sleep time with the low byte first, 0x012C = 300.
    const char *shared = "FD 80 01 06 0A 14 3C 2C 01 0A 3C 0A 1E 28 2C 20 48 48 34 2E 2A";

    auto &first = Add<TGlassPanel>(engine, XGL4, 5128);
    setUp(first);
    first.SaveToMemory();
    // The caption takes 16 bytes, 225 to 240, padded with 0xFF. The zone follows at 241 and the
    // flags at 242. Bit 2 of the flags 0x75 is the relative flag, which this layout still stores.
    EXPECT_TRUE(ImageHas(first.Memory(), {{225, "53 61 6C 6F 6E FF FF FF FF FF FF FF FF FF FF FF 03 75"},
                                          {243, shared},
                                          {264, "3C 46 50 5A 40 FF FF FF"}}));

    auto &second = Add<TGlassPanel>(engine, XGL4, 5141);
    setUp(second);
    second.SaveToMemory();
    // The flags are 0x71 here because bit 2 is written as 0; being relative now belongs to the
    // single alarm. 268 packs two alarms into 0x1D: the low nibble D is mode 5 plus 8 for
    // relative, the high nibble is alarm 1 with its mode 1. The 0x40 thus moves from 268 to 270.
    EXPECT_TRUE(ImageHas(second.Memory(), {{240, "FF 03 71"}, {243, shared}, {264, "3C 46 50 5A 1D 11 40 00"}}));

    // The OLED layout: zone 0, local control in bits 4, 6, 7.
    TThermostat local;
    // Only two of the three local flags are set, so the flags byte must come out as 0xB1: bits 4
    // and 7 on, bit 6 off. The remaining bits match those of the second layout.
    local.TemporaryMode = true;
    local.LongPressControl = true;
    TModuleMemory &memory = second.Memory();
    // Clears what the panel's own encoding left behind. The 0xFF expected at 750 then shows that
    // the OLED encoder stops after 749. The fields sit 480 bytes above those of the glass panel,
    // for example 723 against 243.
    memory.Fill(0, 1023, 0xFF);
    EncodeOledThermostat(memory, second, local, 705);
    EXPECT_TRUE(ImageHas(memory, {{705, "53 61 6C 6F 6E"}, {720, "FF 00 B1"}, {723, shared}, {744, "3C 46 50 5A 1D 11"},
                                  {750, "FF"}}));
    TThermostat read;
    // Starts as true so that the check below proves the decoder clears the flag, and does not
    // merely leave a default alone.
    read.LockButtons = true;
    DecodeOledThermostat(memory, second, read, 705);
    EXPECT_TRUE(read.TemporaryMode && read.LongPressControl && !read.LockButtons);
}

TEST(GlassPanel, ThermostatBlockReading)
{
    TKitEngine engine;
    auto &panel = Add<TGlassPanel>(engine, XGL4, 5141);
    TTemperatureSensorWithOutputs &t = panel.TemperatureSensor();
    t.RelativeAlarms = true;
    t.Zone = 7;
    t.SetCaption(QStringLiteral("Bureau"));
    // Caption all 0xFF, 0xFE for the offset, an alarm pair 0x1D.
    auto &copy = Reread(engine, panel, {{225, "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"}, {243, "FE"}, {268, "1D"}});
    // Reread returns a second panel, so what is read below comes from the patched image or from
    // the defaults of a new panel, never from the values set on t.
    TTemperatureSensorWithOutputs &c = copy.TemperatureSensor();
    EXPECT_EQ(c.GetCaption(), QStringLiteral("Capteur tempér."));
    // The zone 7 was set before encoding, yet the copy has 0: the zone byte is written but not
    // taken back on reading.
    EXPECT_EQ(c.Zone, 0);
    EXPECT_FALSE(c.RelativeAlarms) << "the second layout writes bit 2 as 0";
    // 0xFE is -2 as a signed byte, and half of that is -1.0.
    EXPECT_DOUBLE_EQ(c.CalibrationOffset, -1.0);
    // Unpacking 0x1D reverses the encoding: the low nibble D splits into mode 5 and the relative
    // bit 8 for alarm 0, and the high nibble 1 is mode 1, not relative, for alarm 1.
    EXPECT_EQ(c.Alarms_V2.GetAlarm(0)->Mode, 5);
    EXPECT_TRUE(c.Alarms_V2.GetAlarm(0)->Relative);
    EXPECT_EQ(c.Alarms_V2.GetAlarm(1)->Mode, 1);
    EXPECT_FALSE(c.Alarms_V2.GetAlarm(1)->Relative);

    // The first layout keeps the relative flag and the hot/cold choices.
    auto &old = Add<TGlassPanel>(engine, XGL4, 5128);
    old.TemperatureSensor().RelativeAlarms = true;
    old.Alarm34Hot = false;
    // A first byte of 0 counts as no caption even though a letter follows it, so the default name
    // appears, as it does for 0xFF.
    auto &oldCopy = Reread(engine, old, {{225, "00 41"}});
    EXPECT_TRUE(oldCopy.TemperatureSensor().RelativeAlarms);
    EXPECT_FALSE(oldCopy.Alarm34Hot);
    EXPECT_TRUE(oldCopy.Alarm12Hot);
    EXPECT_EQ(oldCopy.TemperatureSensor().GetCaption(), QStringLiteral("Capteur tempér.")) << "a zero first byte";
}

TEST(GlassPanel, LayoutsAByBuild)
{
    TKitEngine engine;
    // 5128 is the last build of the first layout, and 5141 lies in the second.
    for (int build : {5128, 5141}) {
        SCOPED_TRACE(build);
        auto &panel = Add<TGlassPanel>(engine, XGL2, build);
        panel.SetCaption(QStringLiteral("Kuisine"));
        panel.SetLayer(0x0304);
        panel.SetTerminator(true);
        panel.SetBacklightIntensity(7);
        panel.SaveToMemory();
        // What lies below the thermostat block does not depend on the build: the first button's
        // caption at 0, then at 162 the backlight 7 and the feedback intensity 41 (0x29).
        EXPECT_TRUE(ImageHas(panel.Memory(), {{0, "42 6F 75 74 6F 6E 20 31 FF"}, {162, "07 29"}}));
        if (build == 5128) {
            // The first layout has no place for layer, caption or terminator. They are set on the
            // panel all the same, and the 0xFF bytes show that none of them reaches the image.
            EXPECT_TRUE(ImageHas(panel.Memory(), {{268, "40 FF FF FF"}, {956, "FF FF FF FF FF"}}));
        } else {
            // The terminator is the 01 at 271. The layer 0x0304 stands at 958 with the low byte
            // first, 04 03, and the caption starts at 960.
            EXPECT_TRUE(ImageHas(panel.Memory(), {{268, "11 11 40 01"},
                                                  {956, "00 00 04 03 4B 75 69 73 69 6E 65 FF"},
                                                  {1022, "FF FF"}}));
        }
    }
}

TEST(GlassPanel, CaptionAndRawBytesOnReading)
{
    TKitEngine engine;
    auto &panel = Add<TGlassPanel>(engine, XGL4, 5141);
    panel.SetCaption(QStringLiteral("Chambre"));
    // 0xFF first: the model name; 0 first: the current caption stays.
    EXPECT_EQ(Reread(engine, panel, {{960, "FF"}}).GetCaption(), QStringLiteral("XGL4"));
    // This case decodes into the same panel instead of using Reread. A fresh copy would hold its
    // default caption, and whether the current one survives could not be seen.
    auto &kept = Add<TGlassPanel>(engine, XGL4, 5141);
    kept.SetCaption(QStringLiteral("Chambre"));
    kept.SaveToMemory();
    // 0xFF and 7 are stored in the intensity bytes directly, past the setters. Decoding takes them
    // as they are, so code that uses an intensity can meet a value above its maximum.
    PutRows(kept.Memory(), {{960, "00 41"}, {162, "FF 07"}});
    kept.LoadFromMemory();
    EXPECT_EQ(kept.GetCaption(), QStringLiteral("Chambre"));
    EXPECT_EQ(kept.GetBacklightIntensity(), 255) << "not clamped to 15";
    EXPECT_EQ(kept.GetFeedbackIntensity(), 7) << "not clamped to 41";
}

TEST(GlassPanel, StepCapacityFollowsTheLayout)
{
    TKitEngine engine;
    struct Case
    {
        int build;
        int capacity;
    };
    // The limit falls from 85 to 74 between 5128 and 5129, where the layer and the caption come
    // into the image. Build 0 has a limit of its own, 70.
    for (const Case c : {Case{0, 70}, Case{5128, 85}, Case{5129, 74}, Case{5140, 74}, Case{5141, 74}}) {
        SCOPED_TRACE(c.build);
        auto &panel = Add<TGlassPanel>(engine, XGL4, c.build);
        EXPECT_EQ(panel.GetPrograms().Steps().GetMaxCount(), c.capacity);
    }

    // 85 steps at 5128 come back; at 5129 the 74 first do, and the layer and
    // caption stay where the steps would have gone.
    auto &full = Add<TGlassPanel>(engine, XGL4, 5128);
    // Fills the first layout to its limit. The remainders keep the times valid while hour and
    // minute vary: step 84 gets 12:24 and button 0.
    for (int i = 0; i < 85; ++i) {
        TProgramStep_V2 *step = full.GetPrograms().Steps().Add();
        step->Channel = full.Button(i % 4);
        step->Time = QTime(i % 24, i % 60);
        step->ActionCode = 1;
    }
    EXPECT_EQ(Reread(engine, full).GetPrograms().Steps().GetCount(), 85);
    // Changing the build cuts the list at once, from 85 steps to 74, before anything is encoded.
    // Raising the build of a full panel therefore drops steps.
    full.SetBuild(5129);
    EXPECT_EQ(full.GetPrograms().Steps().GetCount(), 74);
    full.SetCaption(QStringLiteral("Entrée"));
    full.SetLayer(0x0201);
    auto &cut = Reread(engine, full);
    EXPECT_EQ(cut.GetPrograms().Steps().GetCount(), 74);
    // Reread has just encoded full, so its own memory can be checked here. Captions take one byte
    // per character: é is E9.
    EXPECT_TRUE(ImageHas(full.Memory(), {{956, "00 00 01 02 45 6E 74 72 E9 65 FF"}}));
    EXPECT_EQ(cut.GetCaption(), QStringLiteral("Entrée"));
    EXPECT_EQ(cut.GetLayer(), 0x0201);

    // A type answer with build 0x1416 limits the steps to 74.
    auto &answered = Add<TGlassPanel>(engine, XGL4, 5128);
    // 80 lies between the two limits, so all steps fit at 5128 and six must go once the new build
    // arrives.
    for (int i = 0; i < 80; ++i)
        answered.GetPrograms().Steps().Add()->Channel = answered.Button(0);
    // Byte 1 of the answer is the type, bytes 2 and 3 are the serial and bytes 5 and 6 the build,
    // each with the high byte first. 14 16 is 5142, well inside the second layout.
    answered.ModuleTypeReceived(FrameFrom(Address, "FF 20 12 34 00 14 16"));
    EXPECT_EQ(answered.GetBuild(), 0x1416);
    EXPECT_EQ(answered.GetSerial(), 0x1234);
    EXPECT_EQ(answered.GetPrograms().Steps().GetCount(), 74);
}

TEST(GlassPanel, OldBoardOfTheTwoKeyPanel)
{
    TKitEngine engine;
    struct Case
    {
        int build;
        bool old;
    };
    // Neither order nor parity decides alone: 4887 is odd and still old, and 4890 comes after the
    // new 4889 and is old again. A plain "build >= 4889" would fail on 4890.
    for (const Case c : {Case{4887, true}, Case{4888, true}, Case{4889, false}, Case{4890, true}, Case{5141, false}}) {
        auto &panel = Add<TXGL2>(engine, XGL2, c.build);
        EXPECT_EQ(panel.IsOldPcb(), c.old) << c.build;
    }
}

TEST(GlassPanel, StatusFramesReachTheThermostat)
{
    // From the thermostat's address (through the channels) and from the main
    // address (through the panel's handler).
    for (std::uint8_t from : {std::uint8_t(Address + 1), Address}) {
        // Both routes must end in the same thermostat state, so the same rows run against a fresh
        // engine for each sender.
        SCOPED_TRACE(int(from));
        TKitEngine engine;
        auto &panel = Add<TGlassPanel>(engine, XGL4, 5141);
        TTemperatureSensorWithOutputs &t = panel.TemperatureSensor();
        struct Row
        {
            const char *frame;
            double temperature;
            int interval;
            TSensorMode mode;
            bool heater;
        };
        // Each row applies after the rows before it.
        const Row rows[] = {
            {"E6 29", 20.5, 4, smSafe, false},
            {"E9 00 00 00 00 00 00 3C", 20.5, 60, smSafe, false},
            {"EA 20 00 01 2A 28", 21.0, 60, smDay, true},
            {"EA 40 00", 21.0, 60, smDay, true}, // short: nothing changes
            {"E6", 21.0, 60, smDay, true},
        };
        // Temperatures come in half degrees: 0x29 is 41, hence 20.5, and 2A 28 are 21.0 measured
        // and 20.0 wanted. 0x3C in the last byte of E9 is the interval 60. The short EA frame
        // carries 0x40, the comfort mode, so the mode would change from smDay if it were applied
        // in part.
        for (const Row &r : rows) {
            panel.DispatchPacket(FrameFrom(from, r.frame));
            EXPECT_DOUBLE_EQ(t.Temperature, r.temperature) << r.frame;
            EXPECT_EQ(t.AutoSendInterval, r.interval) << r.frame;
            EXPECT_EQ(t.Mode, r.mode) << r.frame;
            EXPECT_EQ(t.GetHeaterOn(), r.heater) << r.frame;
        }
        // Checked after the last row, so it also shows that the short frames left the target
        // alone.
        EXPECT_DOUBLE_EQ(t.Target, 20.0);
    }
}

TEST(GlassPanel, StatusRequests)
{
    TKitEngine engine;
    auto &panel = Add<TGlassPanel>(engine, XGL1, 5141);
    panel.RequestStatus();
    // The thermostat is asked through the panel's main address, not its own. The 09 in the second
    // frame is its channel id.
    EXPECT_TRUE(FramesInclude(engine.Sent(), {{0xFB, Address, "FA FF"}, {0xFB, Address, "FA 09"}, {0xFB, Address, "E7 00"}}));
    // Without this the frames of the full request would still be listed, and the exact comparison
    // below would fail.
    engine.ClearSent();
    panel.RequestSensorStatus();
    EXPECT_TRUE(FramesAre(engine.Sent(), {{0xFB, Address, "FA 09"}, {0xFB, Address, "E7 00"}}));
}

// XGL4M

TEST(XGL4M, ChannelsAndDefaults)
{
    TKitEngine engine;
    auto &panel = Add<TXGL4M>(engine, XGL4M, 5141);
    // Hub, four buttons, four motion channels, the thermostat, its outputs.
    ASSERT_EQ(panel.Channels().GetCount(), 18);
    EXPECT_EQ(panel.GetButtonCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(panel.Button(i)->GetOptions().Contains(coVirtual));
        EXPECT_EQ(panel.Button(i)->GetResponseTime(), 0);
        const TPirChannel &motion = *panel.PirChannels().GetItem(i);
        // The motion channels use the upper four bits, 0x10 to 0x80. Their indexes start at 5,
        // after the hub at 0 and the four buttons.
        EXPECT_EQ(motion.GetId(), 0x10 << i);
        EXPECT_EQ(motion.GetChannelIdx(), 5 + i);
        EXPECT_EQ(motion.GetInternalId(), 5 + i);
        EXPECT_EQ(motion.PirParams().GetCount(), 2);
    }
    EXPECT_EQ(panel.PirChannels().GetItem(0)->GetCaption(), QStringLiteral("Sortie obscurité/lumière"));
    EXPECT_EQ(panel.PirChannels().GetItem(3)->GetCaption(), QStringLiteral("Sortie absence"));
    // The id is 0x01 here, where the panels with eight buttons use 0x09. Code that serves both
    // must not fix either number.
    EXPECT_EQ(panel.TemperatureSensor().GetId(), 0x01);
    EXPECT_EQ(panel.TemperatureSensor().GetAddress(), Address + 1);
    const TProgramStepGroup &group = panel.GetPrograms().Group();
    ASSERT_EQ(group.GetCount(), 3);
    EXPECT_EQ(group.GetItem(0)->ActionListType(), 5);
    EXPECT_EQ(group.GetItem(1)->TypeNameIndex(), 1);
    EXPECT_EQ(group.GetItem(1)->ActionListType(), 4);
    EXPECT_EQ(group.GetItem(2)->ActionListType(), 2);
    EXPECT_EQ(panel.GetAutoSendFlags(), 258);
    EXPECT_EQ(panel.GetAutoSendParameter(3), 1);
    // Unlike the XGL4, which holds 85 steps at 5128, this panel is limited to 74 there too. Only
    // build 0 differs.
    for (int build : {0, 5128, 5129, 5141}) {
        auto &other = Add<TXGL4M>(engine, XGL4M, build);
        EXPECT_EQ(other.GetPrograms().Steps().GetMaxCount(), build == 0 ? 70 : 74) << build;
    }
}

TEST(XGL4M, MapBytes)
{
    TKitEngine engine;
    // The build is one at which the other panels use their first layout. The rows below still show
    // alarm modes at 268 and layer and caption from 958, so the XGL4M keeps these places at the
    // older builds as well.
    auto &panel = Add<TXGL4M>(engine, XGL4M, 5128);
    panel.SetCaption(QStringLiteral("Hall"));
    panel.SetLayer(0x0102);
    panel.SaveToMemory();
    EXPECT_TRUE(ImageHas(panel.Memory(),
                         {{82, "05 29"},
                          {84, "80 01 80 00 3C 00 00 00 00 FF 78 00 00 FF 78 01 05 00 00 00"},
                          {104, "01 00 80 01 78 01 98 00 00 FF"},
                          {160, "FF FF FF FF"},
                          {268, "11 11 40 00 FF"},
                          {512, "00 00 00 00 00 00"},
                          {950, "00 00 00 00 00 00 00 00 02 01 48 61 6C 6C FF"},
                          {1020, "FF FF FF FF"}}));
    // Reading: 0xFF booleans, the Modes it skips, the derived value unread.
    auto &copy = Reread(engine, panel, {{89, "07"}, {93, "07"}, {97, "07"}, {105, "01"}, {108, "00 00"}, {112, "FF"}});
    // Of these flags only 0xFF reads as true: the 01 put at 105 leaves OneButtonControl off, while
    // the FF at 112 turns LightOutput on.
    EXPECT_FALSE(copy.OneButtonControl);
    EXPECT_TRUE(copy.LightOutput);
    // All three Mode bytes were set to 07, but the first two sets keep their defaults, 0 and 255.
    // Only the byte at 97 is decoded.
    EXPECT_EQ(copy.GetPirParams(0).GetParamSet(true).Mode, 0);
    EXPECT_EQ(copy.GetPirParams(1).GetFirstParamSet().Mode, 255);
    EXPECT_EQ(copy.GetPirParams(2).GetFirstParamSet().Mode, 7);
    // Bytes 108 and 109 were written as 78 01 and then zeroed, yet the value is still 384
    // (0x0180).
    EXPECT_EQ(copy.GetPirParams(2).GetParamSet(true).Value, 384);
    EXPECT_EQ(copy.GetCaption(), QStringLiteral("Hall"));
    EXPECT_EQ(copy.GetLayer(), 0x0102);
    EXPECT_EQ(Reread(engine, panel, {{960, "00"}}).GetCaption(), QStringLiteral("XGL4M"));
}

TEST(XGL4M, StatusFrames)
{
    TKitEngine engine;
    auto &panel = Add<TXGL4M>(engine, XGL4M, 5141);
    int changes = 0;
    TModuleLink link;
    link.OnChange = [&](TModule *) { ++changes; };
    panel.AddLink(&link);
    // The 20 is the id of the second motion channel, which becomes active. The light value takes
    // 34 as its low byte and the 3 above it from B2. The last byte 0C is the interval 12.
    panel.DispatchPacket(FrameFrom(Address, "ED 20 B2 34 00 00 00 0C"));
    EXPECT_TRUE(panel.GetTestMode());
    EXPECT_EQ(panel.LightValue, 0x334);
    EXPECT_EQ(panel.AutoSendInterval, 12);
    EXPECT_TRUE(panel.PirChannels().GetItem(1)->IsActive());
    const int afterStatus = changes;
    EXPECT_GT(afterStatus, 0);
    panel.DispatchPacket(FrameFrom(Address, "ED 00 00"));
    EXPECT_EQ(panel.LightValue, 0x334) << "a short status changes nothing";
    // The interval 0x1E = 30 arrives from the main address and still has to reach the thermostat.
    panel.DispatchPacket(FrameFrom(Address, "E9 00 00 00 00 00 00 1E"));
    EXPECT_EQ(panel.TemperatureSensor().AutoSendInterval, 30);
    panel.DispatchPacket(FrameFrom(Address, "E8"));
    // More than one further notification must have come since the first status, so a single change
    // reported by the frames in between is not enough.
    EXPECT_GT(changes, afterStatus + 1);
    panel.DispatchPacket(FrameFrom(Address + 1, "EA 40 00 00 2C 2C"));
    EXPECT_EQ(panel.TemperatureSensor().Mode, smComfort);
    // The link and the counter it captures are locals that are destroyed before the engine, so the
    // panel must let go of the link here.
    panel.RemoveLink(&link);

    engine.ClearSent();
    panel.SendLightValueRequest();
    EXPECT_TRUE(FramesAre(engine.Sent(), {{0xFB, Address, "AA 0C"}}));
}

} // namespace

} // namespace
} // namespace glass_panel_test
