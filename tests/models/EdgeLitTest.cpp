// The colour palette and edge colours, and the edge-lit panels XEG1, XEG2
// and XEG4: channels, golden images, touch presets, the thermostat block,
// type answers and status frames.

#include "ModelKit.h"
#include "ThermostatTesting.h"

#include "catalogue/ParameterTexts.h"
#include "core/ActionLookup.h"
#include "core/ModuleMemory.h"
#include "models/EdgeLit.h"
#include "models/Thermostat.h"
#include "models/XEG2M.h"

#include <gtest/gtest.h>

namespace edge_lit_test {
namespace {

using namespace kit;

namespace {

// Fills the part shared by the edge-lit panels with values that mostly differ from the defaults,
// so that a field dropped or misplaced on the way to memory and back becomes visible. The caller
// passes the modules whose buttons can act as initiators.
void FillEdgeLit(TEdgeLit &panel, const Initiators &initiators)
{
    panel.SetCaption(QStringLiteral("Salon entrée"));
    panel.SetModuleLongPressedDelay(1);
    panel.SetDualModeLongPressedTime(2);
    panel.KeyBeep = false;
    // Four different bytes, so a wrong byte order can't go unnoticed.
    panel.ColorTimer = 0x01020304;
    panel.AmbientColors.Top = 5;
    panel.AmbientColors.Left = 30;
    TColorPalette &entry = panel.ColorPalettes().GetItem(7);
    entry.SetName(QStringLiteral("Lagon"));
    entry.SetRed(12);
    entry.SetBrightness(90);
    panel.SetAdvancedCapParameters(panel.GetMaximumTouchPreset());
    panel.Button(0)->SetCaption(QStringLiteral("Plafond"));
    panel.Button(0)->SetResponseTime(2);
    TTemperatureSensorWithOutputs &t = *panel.TemperatureSensor();
    t.SetCaption(QStringLiteral("Séjour"));
    t.CalibrationOffset = -1.5;
    t.Hysteresis = 1.0;
    // Above 255, so both bytes of the stored value are needed.
    t.SleepTime = 300;
    t.UnjamPump = true;
    t.DependentAlarms = true;
    t.HeaterSet.SetTemperature(2, 21.5);
    t.CoolerRange.Maximum = 30.0;
    t.Alarms_V2.GetAlarm(3)->Mode = 5;
    t.Alarms_V2.GetAlarm(3)->Relative = true;
    panel.OpenCollector()->SetCaption(QStringLiteral("Volet"));
    panel.GetPrograms().Alarm1().BedTime.SetTime(22, 15);
    TProgramStep_V2 *step = panel.GetPrograms().Steps().Add();
    step->Channel = panel.Button(1);
    step->Time = QTime(7, 30);
    step->ActionCode = 1;
    // The available actions depend on the channel. With an empty list the button simply gets no
    // action, since reading item 0 would have nothing to return.
    const TBrindoActionsList actions = GetChannelActions(*panel.Button(0));
    if (actions.GetCount() > 0)
        panel.Button(0)->Actions().Add(initiators.Button(0, 3), actions.GetItem(0).Code);
}

// The reference cast throws for a module of another type instead of filling nothing. Slow and fast
// blinking are set here and not in FillEdgeLit, whose TEdgeLit parameter also serves the panel
// with motion detector.
void FillXEG124(TModule &module, const Initiators &initiators)
{
    auto &panel = dynamic_cast<TXEG124 &>(module);
    FillEdgeLit(panel, initiators);
    panel.FeedbackSlowBlinking.Right = 25;
    panel.FeedbackFastBlinking.Bottom = 0;
}

} // namespace

MODEL_FILLER(XEG1)
{
    FillXEG124(module, initiators);
}

MODEL_FILLER(XEG2)
{
    FillXEG124(module, initiators);
}

MODEL_FILLER(XEG4)
{
    FillXEG124(module, initiators);
}

// Each motion channel gets a change in a different field, spread over both parameter sets, so that
// mixed-up channels or sets show in the image.
MODEL_FILLER(XEG2M)
{
    auto &panel = dynamic_cast<TXEG2M &>(module);
    FillEdgeLit(panel, initiators);
    panel.SetLayer(0x0102);
    panel.ExtraEdgeColors.Bottom = 3;
    panel.FeedbackContinuous.Top = 20;
    panel.FeedbackFastBlinking.Left = 31;
    panel.GetPirParams(0).GetFirstParamSet().Value = 777;
    panel.GetPirParams(1).GetFirstParamSet().ExternalOverride = true;
    panel.GetPirParams(2).GetFirstParamSet().Timeout = 90;
    // Set 0 of M3 is written as 0.98 x set 1: the round trip needs them to agree.
    panel.GetPirParams(3).GetParamSet(true).Value = 600;
    // 0.98 x 600 = 588. Another value would be replaced on saving and come back different from
    // what was set.
    panel.GetPirParams(3).GetFirstParamSet().Value = 588;
    panel.GetPirParams(4).GetParamSet(true).ReactionTime = 7;
    panel.GetPirParams(5).GetFirstParamSet().Mode = 2;
}

namespace {

constexpr std::uint8_t Address = 0x50;

// Returns a panel owned by the caller and placed at Address without an engine. That suffices for
// tests of fields and memory; tests that dispatch frames take their panel from a TKitEngine.
template <typename T>
std::unique_ptr<T> Make()
{
    auto module = std::make_unique<T>();
    PlaceModule(*module, Address);
    return module;
}

// Palette

TEST(ColorPalettes, DefaultsEncodeAsTheModuleKeepsThem)
{
    TColorPalettes palettes;
    EXPECT_EQ(palettes.GetCount(), 32);
    // 32 entries of 20 bytes: brightness, red, green and blue, then 16 bytes of name closed by
    // 0xFF. Entry n starts at 20 x n, so the row at 60 belongs to entry 3 and the row at 620 to
    // entry 31.
    TModuleMemory memory;
    memory.SetSize(640);
    EncodeColorPalettes(memory, 0, palettes);
    EXPECT_TRUE(ImageHas(memory, {
                                     {0, "00 00 00 00 4F 66 66 FF"},
                                     // Warm white 100%, one 0xFF after the name
                                     {20, "FF FF FF FF 57 61 72 6D 20 77 68 69 74 65 20 31 30 30 25 FF"},
                                     {60, "8D FF FF FF"},
                                     {120, "20 00 FF 0A"},
                                     {620, "00 00 00 00 41 6D 62 69 65 6E 74 FF"},
                                 }));
    TColorPalettes back;
    // A value unlike the stored one, so the check below proves that decoding overwrote it.
    back.GetItem(3).SetBrightness(100);
    DecodeColorPalettes(memory, 0, back);
    // The brightness is the low seven bits: 0x8D without its top bit is 0x0D = 13.
    EXPECT_EQ(back.GetItem(3).Brightness, 13);
    EXPECT_EQ(back.GetItem(3).Name, QStringLiteral("Warm white 10%"));
    // The colour number has red in its lowest byte and green in the next: red 255, green 109, blue
    // 0.
    EXPECT_EQ(back.GetItem(30).GetColor(), 255u + 109u * 256u);
}

// The first and last entries refuse changes through their setters, and no entry accepts a
// brightness of 200.
TEST(ColorPalettes, FixedEntriesAndBrightnessLimit)
{
    TColorPalettes palettes;
    for (int index : {0, 31}) {
        TColorPalette &fixed = palettes.GetItem(index);
        // A copy, not a reference: it has to keep the old values while the setters are called.
        const TColorPalette before = fixed;
        fixed.SetRed(9);
        fixed.SetGreen(9);
        fixed.SetBlue(9);
        fixed.SetBrightness(9);
        fixed.SetName(QStringLiteral("Autre"));
        EXPECT_EQ(fixed.GetColor(), before.GetColor()) << index;
        EXPECT_EQ(fixed.Brightness, before.Brightness) << index;
        EXPECT_EQ(fixed.Name, before.Name) << index;
        EXPECT_FALSE(fixed.Editable);
    }
    // Seven bits hold at most 127. The test leaves open what becomes of 200, as long as it isn't
    // stored; 127 itself is accepted below.
    for (int index : {0, 5, 31}) {
        palettes.GetItem(index).SetBrightness(200);
        EXPECT_NE(palettes.GetItem(index).Brightness, 200) << index;
    }
    TColorPalette &entry = palettes.GetItem(5);
    entry.SetBrightness(127);
    EXPECT_EQ(entry.Brightness, 127);
    entry.SetRemark(QStringLiteral("vert cuisine"));
    entry.SetValues(QStringLiteral("X"), 1, 2, 3, 4);
    EXPECT_TRUE(entry.Remark.isEmpty()) << "SetValues clears the remark";
    // Valid indices run from 0 to 31; one step beyond either end throws.
    EXPECT_THROW(palettes.GetItem(32), Exception);
    EXPECT_THROW(palettes.GetItem(-1), Exception);
}

// Decoding fills name, brightness and colour from memory. Remarks have no place in the 20 bytes,
// so they have to survive, and the fixed entries take whatever the module holds although their
// setters refuse changes.
TEST(ColorPalettes, DecodingKeepsTheRemarksAndOverwritesFixedEntries)
{
    TModuleMemory memory;
    memory.SetSize(640);
    TColorPalettes source;
    source.GetItem(4).SetName(QStringLiteral("Veilleuse"));
    EncodeColorPalettes(memory, 0, source);
    // An entry whose name bytes are all 0xFF, and a fixed entry with other values.
    PutRows(memory, {{40, "10 01 02 03 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"}, {620, "85 01 02 03 41 FF"}});

    TColorPalettes target;
    target.GetItem(4).SetRemark(QStringLiteral("chambre des enfants"));
    target.GetItem(31).SetRemark(QStringLiteral("fixe"));
    DecodeColorPalettes(memory, 0, target);
    EXPECT_EQ(target.GetItem(4).Name, QStringLiteral("Veilleuse"));
    EXPECT_EQ(target.GetItem(4).Remark, QStringLiteral("chambre des enfants"));
    EXPECT_EQ(target.GetItem(31).Remark, QStringLiteral("fixe"));
    // A name that starts with 0xFF is empty; the default name isn't put back, unlike for channel
    // captions.
    EXPECT_TRUE(target.GetItem(2).Name.isEmpty());
    EXPECT_EQ(target.GetItem(2).Brightness, 0x10);
    EXPECT_EQ(target.GetItem(31).Name, QStringLiteral("A"));
    // 0x85 without its top bit is 5, and the bytes 01 02 03 make red 1, green 2 and blue 3, or
    // 0x030201.
    EXPECT_EQ(target.GetItem(31).Brightness, 5);
    EXPECT_EQ(target.GetItem(31).GetColor(), 0x030201u);
    // Taking over the stored values doesn't make the entry editable.
    EXPECT_FALSE(target.GetItem(31).Editable);
}

TEST(ColorPalettes, EdgeOptionOrderAndOutOfRangeColours)
{
    TModuleMemory memory;
    memory.SetSize(8);
    TColorEdgeOption option;
    option.Left = 1;
    option.Top = 2;
    option.Right = 3;
    option.Bottom = 4;
    // The last argument is the address of the first byte; left, top, right and bottom follow in
    // that order.
    EncodeColorEdgeOption(memory, option, 2);
    EXPECT_TRUE(ImageHas(memory, {{2, "01 02 03 04"}}));
    // Palette indices end at 31 (0x1F). 0xFF and 0x20 (32) lie above that and are read as 0, while
    // 0x1F is kept.
    PutRows(memory, {{2, "FF 1F 20 00"}});
    DecodeColorEdgeOption(memory, option, 2);
    EXPECT_EQ(option.Left, 0);
    EXPECT_EQ(option.Top, 31);
    EXPECT_EQ(option.Right, 0);
    EXPECT_EQ(option.Bottom, 0);
    option.SetAll(7);
    option.Init();
    EXPECT_EQ(option, TColorEdgeOption{});
}

TEST(ColorPalettes, ActionTextsNameThePanelsColours)
{
    auto panel = Make<TXEG2>();
    panel->ColorPalettes().GetItem(12).SetName(QStringLiteral("Menthe"));
    // A function pointer that the action texts call to name a colour; calling it while null would
    // crash the test, hence the assertion.
    ASSERT_NE(PaletteColourNameFunc, nullptr);
    EXPECT_EQ(PaletteColourNameFunc(*panel, 12), QStringLiteral("Menthe"));
    EXPECT_EQ(PaletteColourNameFunc(*panel, 31), QStringLiteral("Ambient"));
    // 40 lies outside the palette, so the number itself becomes the text and nothing throws.
    EXPECT_EQ(PaletteColourNameFunc(*panel, 40), QStringLiteral("40"));
}

// Panels

TEST(EdgeLit, ChannelsOfTheThreeModels)
{
    struct Case
    {
        std::unique_ptr<TXEG124> panel;
        int realKeys;
    };
    // The three models share one channel layout and differ in how many of the eight keys are real;
    // the others are virtual.
    Case cases[] = {{Make<TXEG1>(), 1}, {Make<TXEG2>(), 2}, {Make<TXEG4>(), 4}};
    for (const Case &c : cases) {
        TXEG124 &panel = *c.panel;
        SCOPED_TRACE(panel.GetRealKeyCount());
        // Index 1 to 8 are the keys, 9 the temperature sensor, 10 to 17 the thermostat outputs and
        // 18 the open collector; index 0 makes the nineteenth.
        ASSERT_EQ(panel.Channels().GetCount(), 19);
        EXPECT_EQ(panel.GetRealKeyCount(), c.realKeys);
        for (int i = 0; i < 8; ++i) {
            TPushButton_V2 *button = panel.Button(i);
            // A key's id is a bit mask while its index counts from 1: the fourth key has id 8 and
            // index 4.
            EXPECT_EQ(button->GetId(), 1 << i);
            EXPECT_EQ(button->GetChannelIdx(), i + 1);
            const bool real = i < c.realKeys;
            EXPECT_EQ(button->GetHasFeedback(), real);
            EXPECT_EQ(button->GetOptions().Contains(coVirtual), !real);
            EXPECT_EQ(button->GetResponseTime(), real ? 0 : 4);
            // Virtual keys are numbered from 1 again. With two real keys the third key (i = 2) is
            // virtual key 2 + 1 - 2 = 1.
            const QString caption = real ? QStringLiteral("Bouton %1").arg(i + 1)
                                         : QStringLiteral("Bouton virtuel %1").arg(i + 1 - c.realKeys);
            EXPECT_EQ(button->GetCaption(), caption);
            EXPECT_EQ(button->GetDefaultCaption(), caption);
        }
        TTemperatureSensorWithOutputs *t = panel.TemperatureSensor();
        EXPECT_EQ(panel.Channels().GetItem(9), t);
        EXPECT_EQ(t->GetId(), 9);
        EXPECT_EQ(t->GetAddressIdx(), 1);
        EXPECT_EQ(t->GetCaptionSize(), 16);
        EXPECT_EQ(t->GetCaption(), QStringLiteral("Capteur tempér."));
        EXPECT_TRUE(t->SupportsProgramSteps());
        // The outputs use bit masks as ids, like the keys. They don't clash because they belong to
        // the second address, index 1.
        for (int k = 0; k < 8; ++k) {
            TChannel *output = panel.Channels().GetItem(10 + k);
            EXPECT_EQ(output->GetId(), 1 << k);
            EXPECT_EQ(output->GetChannelIdx(), 10 + k);
            EXPECT_EQ(output->GetAddressIdx(), 1);
        }
        EXPECT_EQ(panel.Channels().GetItem(18), panel.OpenCollector());
        EXPECT_EQ(panel.OpenCollector()->GetId(), 18);
        EXPECT_EQ(panel.OpenCollector()->GetCaption(), QStringLiteral("Sortie"));
        EXPECT_EQ(panel.Addresses().GetCount(), 2);
        EXPECT_EQ(panel.Addresses().GetAddressType(1), 2);
        EXPECT_EQ(panel.Addresses().GetName(1), QStringLiteral("Thermostat"));
        EXPECT_TRUE(panel.GetDynamicAddress());
        EXPECT_FALSE(panel.SupportsTerminator());
        EXPECT_EQ(panel.GetMemorySize(), 1796);
        EXPECT_EQ(panel.GetMaxActions(), 68);
        EXPECT_EQ(panel.GetPrograms().Steps().GetMaxCount(), 66);
        EXPECT_EQ(panel.GetSensor(), t);
        EXPECT_TRUE(panel.HasSensor());
    }
}

// Pins the layout of a panel nobody has changed. The palette occupies 196 to 835 (32 x 20 bytes),
// followed by the edge colours; the sensor's 16-byte caption at 920 leads into the thermostat
// block at 936, and the open collector's caption starts at 972. Captions take one byte per
// character, with é as E9.
TEST(EdgeLit, FreshXEG4Image)
{
    auto panel = Make<TXEG4>();
    panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(panel->Memory(), {
                                              {0, "80 3F 28 FF F0 00 38 FF FF 00 00 00 0A"},
                                              {13, "50 28 50 28 50 28 50 28 01 00 39 02 40 40 FF"},
                                              {188, "17 38 01 FF 3C 00 00 00"},
                                              {196, "00 00 00 00 4F 66 66 FF"},
                                              {836, "00 00 00 00"},
                                              {840, "1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 00 00 00"},
                                              {918, "FF FF"},
                                              {920, "43 61 70 74 65 75 72 20 74 65 6D 70 E9 72 2E FF"},
                                              {936, "00"},
                                              {938, "80"},
                                              {971, "FF 53 6F 72 74 69 65 FF"},
                                              {1724, "00 00 00 00"},
                                              {1792, "FF FF FF FF"},
                                          }));
}

// The presets of a model differ in bytes 13 to 20. The minimum preset holds one and a half times
// the default values and the maximum preset half of them: 0x50 (80) becomes 0x78 (120) and 0x28
// (40). The larger numbers thus belong to the minimum.
TEST(EdgeLit, TouchPresetsOfEachModel)
{
    struct Case
    {
        std::unique_ptr<TEdgeLit> panel;
        const char *defaults;
        const char *minimum;
        const char *maximum;
    };
    Case cases[] = {
        {Make<TXEG1>(), "C0 3F 28 FF F0 00 38 FF FF 00 00 00 0A 3C 28 3C 28 3C 28 3C 28 01 00 39 02 40 40 FF",
         "5A 3C 5A 3C 5A 3C 5A 3C", "1E 14 1E 14 1E 14 1E 14"},
        {Make<TXEG2>(), "C0 3F 28 FF F0 00 38 FF FF 00 00 00 0A 50 28 50 3C 50 28 50 3C 01 00 39 02 40 40 FF",
         "78 3C 78 5A 78 3C 78 5A", "28 14 28 1E 28 14 28 1E"},
        {Make<TXEG4>(), "80 3F 28 FF F0 00 38 FF FF 00 00 00 0A 50 28 50 28 50 28 50 28 01 00 39 02 40 40 FF",
         "78 3C 78 3C 78 3C 78 3C", "28 14 28 14 28 14 28 14"},
    };
    for (Case &c : cases) {
        TEdgeLit &panel = *c.panel;
        const auto bytes = [](const TAdvancedCapParameters &p) { return Bytes(p.Bytes.begin(), p.Bytes.end()); };
        EXPECT_EQ(HexText(bytes(panel.AdvancedCapParameters())), HexText(Hex(c.defaults)));
        const Bytes minimum = bytes(*panel.GetMinimumTouchPreset());
        // The end of the range is exclusive, so this takes the eight bytes 13 to 20.
        EXPECT_EQ(HexText(Bytes(minimum.begin() + 13, minimum.begin() + 21)), HexText(Hex(c.minimum)));
        const Bytes defaults = Hex(c.defaults);
        // The 13 bytes in front are the same in the minimum preset as in the defaults.
        EXPECT_EQ(HexText(Bytes(minimum.begin(), minimum.begin() + 13)), HexText(Bytes(defaults.begin(), defaults.begin() + 13)));
        const Bytes maximum = bytes(*panel.GetMaximumTouchPreset());
        EXPECT_EQ(HexText(Bytes(maximum.begin() + 13, maximum.begin() + 21)), HexText(Hex(c.maximum)));

        EXPECT_FALSE(panel.AdvancedCapParameters().IsEqual(*panel.GetMinimumTouchPreset()));
        // Moves away from the defaults first, so that the reset below has something to undo.
        panel.SetAdvancedCapParameters(panel.GetMinimumTouchPreset());
        EXPECT_TRUE(panel.AdvancedCapParameters().IsEqual(*panel.GetMinimumTouchPreset()));
        panel.ResetToDefaults();
        EXPECT_TRUE(panel.AdvancedCapParameters().IsEqual(*panel.GetDefaultTouchPreset()));
    }
}

// Byte 188 selects the long-press delay, 189 the dual-mode time and 190 the beep. Bytes that match
// no known choice still give a valid one: 0xFF reads as delay 0 and as time 2.
TEST(EdgeLit, KeyBytesAndTimerReadBack)
{
    struct Case
    {
        const char *bytes;
        int delay;
        int time;
        bool beep;
    };
    // Only bit 0 of the third byte decides the beep: 0x03 turns it on and 0xFE off.
    const Case cases[] = {
        {"17 1C 01", 0, 0, true}, {"2E 38 00", 1, 1, false}, {"FF FF FE", 0, 2, false}, {"2E 54 03", 1, 2, true}};
    for (const Case &c : cases) {
        auto panel = Make<TXEG1>();
        // Writes a complete default image first, so that loading sees valid bytes around the few
        // that are replaced.
        panel->SaveToMemory();
        panel->Memory().WriteBytes(188, Hex(c.bytes));
        // Low byte first: 0x0E10 is 3600.
        PutRows(panel->Memory(), {{192, "10 0E 00 00"}});
        panel->LoadFromMemory();
        EXPECT_EQ(panel->GetModuleLongPressedDelay(), c.delay) << c.bytes;
        EXPECT_EQ(panel->GetDualModeLongPressedTime(), c.time) << c.bytes;
        EXPECT_EQ(panel->KeyBeep, c.beep) << c.bytes;
        EXPECT_EQ(panel->ColorTimer, 3600u);
    }
}

// Temperatures are stored in half degrees: an offset of -2.0 becomes -4 or 0xFC, and 22.5 becomes
// 45 or 0x2D. The flags byte 06 at 968 has bit 0 clear for the pump, with bit 1 set for the valve
// and bit 2 for the dependent alarms.
TEST(EdgeLit, ThermostatBlock)
{
    auto panel = Make<TXEG4>();
    TTemperatureSensorWithOutputs &t = *panel->TemperatureSensor();
    t.CalibrationOffset = -2.0;
    // Not kept: the image holds 0x80 whatever is set here, so loading gives 128.
    t.CalibrationGain = 99;
    t.Hysteresis = 0.5;
    t.BoostDifference = 3.0;
    t.PumpOnDelay = 10;
    t.PumpOffDelay = 20;
    t.ValveSwitchingTime = 30;
    // Stored low byte first, as 03 02.
    t.SleepTime = 0x0203;
    t.HeaterRange = {10.0, 25.0};
    t.HeaterSet = {5.0, 16.0, 20.0, 22.5};
    t.CoolerRange = {18.0, 32.0};
    t.CoolerSet = {35.0, 26.0, 24.0, 21.0};
    t.UnjamPump = false;
    t.UnjamValve = true;
    t.DependentAlarms = true;
    // Two alarms share a byte, the lower-numbered one in the low half, with 8 added to the mode
    // when relative. Modes 1 and 2 with the second relative give A1; modes 3 and 4 with the fourth
    // relative give C3.
    for (int i = 0; i < 4; ++i) {
        t.Alarms_V2.GetAlarm(i)->Value = 10.0 + i;
        t.Alarms_V2.GetAlarm(i)->Mode = static_cast<std::uint8_t>(i + 1);
        t.Alarms_V2.GetAlarm(i)->Relative = i % 2 == 1;
    }
    // Also not kept: byte 936 is written as 00 and the zone reads back as 0.
    t.Zone = 3;
    panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(panel->Memory(), {{936, "00 FC 80 01 06 0A 14 1E 03 02 00 00 00 14 00 32 0A 20 28 2D 00 24 00 40 "
                                                  "46 34 30 2A 14 16 18 1A 06 A1 C3"}}))
        << "the flags bits 3-6 are written 0 on this model";

    // Read back, with a caption of 0xFF only and other flag bits set.
    PutRows(panel->Memory(), {{920, "FF FF FF FF"}, {968, "FE"}});
    // Spoils several fields before loading, so the checks below can succeed only if the values
    // really come from memory.
    t.SetCaption(QStringLiteral("Autre"));
    t.CalibrationOffset = 0.0;
    t.SleepTime = 0;
    t.HeaterSet = {};
    panel->LoadFromMemory();
    // A caption that starts with 0xFF is empty, and the channel then gets its default caption, not
    // the one it had before loading.
    EXPECT_EQ(t.GetCaption(), QStringLiteral("Capteur tempér."));
    EXPECT_EQ(t.Zone, 0);
    EXPECT_EQ(t.CalibrationOffset, -2.0);
    EXPECT_EQ(t.CalibrationGain, 128);
    EXPECT_EQ(t.SleepTime, 0x0203);
    EXPECT_EQ(t.PumpOffDelay, 20);
    EXPECT_EQ(t.HeaterSet, (TTemperatureSet{5.0, 16.0, 20.0, 22.5}));
    EXPECT_EQ(t.CoolerRange, (TTemperatureRange{18.0, 32.0}));
    EXPECT_FALSE(t.UnjamPump);
    EXPECT_TRUE(t.UnjamValve);
    EXPECT_TRUE(t.DependentAlarms);
    EXPECT_EQ(t.Alarms_V2.GetAlarm(3)->Value, 13.0);
    EXPECT_EQ(t.Alarms_V2.GetAlarm(2)->Mode, 3);
    EXPECT_TRUE(t.Alarms_V2.GetAlarm(3)->Relative);
}

// The thermostat bits the display panel adds to the flags byte (3-5, and 6
// above build 6439), on a stand-in of that type.
class TDisplayThermostatPanel final : public TXEG124
{
public:
    // The reset has to run in this constructor: while a base constructor runs, virtual calls don't
    // reach the overrides below, so the touch presets chosen here would not be used.
    TDisplayThermostatPanel() : TXEG124(XEG4D) { ResetToDefaults(); }
    std::uint8_t Flags = 0;

protected:
    const TTouchPresetBytes &TouchPresets() const override { return OneKeyTouchPresets; }
    // Supplies the extra bits when the panel is saved; the setter below receives them when it is
    // loaded. The base class masks them by build in both directions.
    std::uint8_t PanelThermostatFlags() const override { return Flags; }
    void SetPanelThermostatFlags(std::uint8_t value) override { Flags = value; }
};

TEST(EdgeLit, DisplayPanelThermostatFlags)
{
    struct Case
    {
        int build;
        std::uint8_t flags;
        const char *written;
        std::uint8_t stored;
        std::uint8_t read;
    };
    // Up to build 6439 the mask is 0x38 (bits 3 to 5), so 0x78 is cut to 0x38 on writing and 0xFF
    // to 0x38 on reading. From 6440 it is 0x78, and a stored 0xA9 (1010 1001) reads as 0x28.
    const Case cases[] = {
        {6439, 0x78, "38", 0xFF, 0x38},
        {6440, 0x78, "78", 0xFF, 0x78},
        {6440, 0x28, "28", 0xA9, 0x28},
    };
    for (const Case &c : cases) {
        TDisplayThermostatPanel panel;
        PlaceModule(panel, Address);
        // Comes before saving and loading, because the build decides whether bit 6 takes part.
        panel.SetBuild(c.build);
        panel.Flags = c.flags;
        // Clears bit 0 of the same byte; with the pump flag on, the first case would be written as
        // 39 instead of 38.
        panel.TemperatureSensor()->UnjamPump = false;
        panel.SaveToMemory();
        EXPECT_TRUE(ImageHas(panel.Memory(), {{968, c.written}})) << c.build;
        panel.Memory().SetByte(968, c.stored);
        panel.LoadFromMemory();
        EXPECT_EQ(panel.Flags, c.read) << c.build;
        // The stored values all have bit 0 set, so loading turns the pump flag on beside the extra
        // bits.
        EXPECT_TRUE(panel.TemperatureSensor()->UnjamPump);
    }
}

TEST(EdgeLit, EmptyCaptionsRestoreTheDefaults)
{
    auto panel = Make<TXEG2>();
    panel->OpenCollector()->SetCaption(QStringLiteral("Gâche"));
    panel->SaveToMemory();
    // 972 is the first byte of the open collector's caption. The rest of the old text stays in
    // memory behind the 0xFF, and loading must not pick it up.
    PutRows(panel->Memory(), {{972, "FF FF"}});
    panel->LoadFromMemory();
    EXPECT_EQ(panel->OpenCollector()->GetCaption(), QStringLiteral("Sortie"));
}

// After FF and the type byte 36 come the serial 12 34, the build 19 27, both high byte first, and
// the terminator. Bit 0 alone decides the last one: 01 means on, FE off.
TEST(EdgeLit, TypeAnswer)
{
    TKitEngine engine;
    auto *panel = dynamic_cast<TEdgeLit *>(engine.AddModel(XEG4, Address));
    ASSERT_NE(panel, nullptr);
    panel->DispatchPacket(FrameFrom(Address, "FF 36 12 34 00 19 27 01"));
    EXPECT_EQ(panel->GetSerial(), 0x1234);
    EXPECT_EQ(panel->GetBuild(), 0x1927);
    EXPECT_TRUE(panel->GetTerminator());
    panel->DispatchPacket(FrameFrom(Address, "FF 36 12 34 00 19 27 FE"));
    EXPECT_FALSE(panel->GetTerminator());
}

// Data 3, the third byte after ED, carries both groups: bit 3 inhibits the colours, and bits 4 to
// 7 describe the open collector and its program steps.
TEST(EdgeLit, StatusFrameSetsInhibitionAndTheOpenCollector)
{
    TKitEngine engine;
    auto *panel = dynamic_cast<TEdgeLit *>(engine.AddModel(XEG2, Address));
    ASSERT_NE(panel, nullptr);
    int changes = 0;
    TModuleLink link;
    link.OnChange = [&](TModule *) { ++changes; };
    panel->AddLink(&link);
    TOpenCollector &output = *panel->OpenCollector();

    // 08 sets just bit 3. With bits 4 to 7 clear the output is off and unlocked and program steps
    // are enabled.
    panel->DispatchPacket(FrameFrom(Address, "ED 00 00 08 00 00 00 00"));
    EXPECT_TRUE(panel->ColorInhibited);
    EXPECT_TRUE(panel->TemperatureSensor()->ProgramStepsEnabled);
    EXPECT_TRUE(output.ProgramStepsEnabled);
    EXPECT_FALSE(output.Locked);
    EXPECT_FALSE(output.IsOn);
    // Several fields changed, but one frame gives one notification.
    EXPECT_EQ(changes, 1);

    // F0 is the opposite case: inhibition off, output on and locked, program steps disabled. The
    // 03 near the end is the active program.
    panel->DispatchPacket(FrameFrom(Address, "ED 00 00 F0 00 00 03 00"));
    EXPECT_FALSE(panel->ColorInhibited);
    EXPECT_FALSE(panel->TemperatureSensor()->ProgramStepsEnabled);
    EXPECT_FALSE(output.ProgramStepsEnabled);
    EXPECT_TRUE(output.Locked);
    EXPECT_TRUE(output.IsOn);
    EXPECT_EQ(panel->GetPrograms().ActiveProgram, 3);

    // Too short for data 3: nothing changes.
    panel->DispatchPacket(FrameFrom(Address, "ED 00 00"));
    EXPECT_TRUE(output.IsOn);
    panel->ResetToDefaults();
    EXPECT_FALSE(panel->ColorInhibited) << "as reported";
    // The link is declared after the engine and so destroyed before it; it has to be detached
    // while it still exists.
    panel->RemoveLink(&link);
}

// The sensor has an address of its own, yet a temperature frame from the panel's main address must
// reach it too. 0x2B is 43 half degrees, or 21.5.
TEST(EdgeLit, ThermostatFramesFromTheMainAddress)
{
    TKitEngine engine;
    auto *panel = dynamic_cast<TEdgeLit *>(engine.AddModel(XEG1, Address));
    ASSERT_NE(panel, nullptr);
    panel->DispatchPacket(FrameFrom(Address, "E6 2B"));
    EXPECT_EQ(panel->TemperatureSensor()->Temperature, 21.5);
}

// The panel with motion detector

TEST(EdgeLitMotion, ChannelsAndFreshImage)
{
    auto panel = Make<TXEG2M>();
    ASSERT_EQ(panel->Channels().GetCount(), 19);
    EXPECT_EQ(panel->Button(0)->GetCaption(), QStringLiteral("Bouton-poussoir"));
    EXPECT_TRUE(panel->Button(0)->GetHasFeedback());
    EXPECT_EQ(panel->Button(1)->GetCaption(), QStringLiteral("Bouton virtuel"));
    EXPECT_TRUE(panel->Button(1)->GetOptions().Contains(coVirtual));
    EXPECT_EQ(panel->Button(1)->GetResponseTime(), 4);
    const char *captions[] = {"Sortie obscurité",    "Sortie lumière",      "Sortie mouvement",
                              "Sortie mouv. 1 (DL)", "Sortie mouv. 2 (DL)", "Sortie absence"};
    // The six motion channels follow the two keys: index 3 to 8, with ids 4 to 128 continuing the
    // bit masks 1 and 2 of the keys.
    for (int i = 0; i < 6; ++i) {
        TPirChannel *channel = panel->PirChannels().GetItem(i);
        EXPECT_EQ(panel->Channels().GetItem(i + 3), channel);
        EXPECT_EQ(channel->GetId(), 4 << i);
        EXPECT_EQ(channel->GetChannelIdx(), i + 3);
        EXPECT_EQ(channel->PirParams().GetCount(), 2);
        EXPECT_EQ(channel->GetCaption(), QString::fromUtf8(captions[i]));
    }
    EXPECT_EQ(panel->Channels().GetItem(9), panel->TemperatureSensor());
    EXPECT_EQ(panel->Channels().GetItem(18), panel->OpenCollector());
    EXPECT_EQ(panel->Addresses().GetName(0), QStringLiteral("Boutons-poussoirs 1-8"));
    EXPECT_EQ(panel->GetMemorySize(), 1724);
    EXPECT_EQ(panel->GetAutoSendFlags(), 258);
    EXPECT_EQ(panel->GetAutoSendInterval(), 1);
    EXPECT_EQ(panel->GetAutoSendParameter(2), 1);
    // There are six motion channels, so index 6 is the first invalid one and throws.
    EXPECT_THROW(panel->GetPirParams(6), Exception);
    EXPECT_TRUE(panel->AdvancedCapParameters().IsEqual(*MakeTouchPreset(OneKeyTouchPresets, 0)));

    // The blocks sit elsewhere than in the other panels: the key bytes at 68 instead of 188 and
    // the palette at 120 instead of 196. In the rows at 88 and 100 set 1 comes before set 0: F4 01
    // is 500 and EA 01 is 490, or 0.98 x 500.
    panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(panel->Memory(), {
                                              {0, "C0 3F"},
                                              {68, "17 38 01 FF"},
                                              {72, "F4 01 80 01 3C 00 00 01 3C 00 00 00 00 FF 78 00"},
                                              {88, "F4 01 EA 01 00 00 00 00 00 FF 78 01"},
                                              {100, "F4 01 EA 01 00 00 00 00 00 FF 78 01 98 00 00 00"},
                                              {116, "3C 00 00 00 00 00 00 00 4F 66 66 FF"},
                                              {760, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
                                              {846, "FF FF 43 61"},
                                              {899, "FF 53 6F 72 74 69 65 FF"},
                                              {1652, "00 00 00 00 FF"},
                                              {1720, "FF FF FF FF"},
                                          }));
}

// For motion channels 3 and 4 the threshold of set 0 is computed from set 1 on saving, whatever
// the field holds.
TEST(EdgeLitMotion, DerivedThresholdAndLayerReadBack)
{
    auto panel = Make<TXEG2M>();
    panel->GetPirParams(3).GetParamSet(true).Value = 500;
    // Ignored on saving: the image gets 0.98 x 500 = 490, and loading puts 490 in place of this 1.
    panel->GetPirParams(3).GetFirstParamSet().Value = 1;
    panel->GetPirParams(4).GetParamSet(true).Value = 125; // 122.5 -> 122
    panel->SetLayer(3);
    panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(panel->Memory(), {{88, "F4 01 EA 01"}, {100, "7D 00 7A 00"}, {1654, "03 00"}}));
    // Changes the field after saving, so the 3 checked below has to come from memory.
    panel->SetLayer(0);
    panel->LoadFromMemory();
    EXPECT_EQ(panel->GetPirParams(3).GetFirstParamSet().Value, 490);
    EXPECT_EQ(panel->GetPirParams(4).GetFirstParamSet().Value, 122);
    EXPECT_EQ(panel->GetLayer(), 3);
}

// Data 2 bit 7 reports the test mode, data 3 bit 3 the colour inhibition, and data 7 the interval
// for automatic sending.
TEST(EdgeLitMotion, StatusAndLightLevelFrames)
{
    TKitEngine engine;
    auto *panel = dynamic_cast<TXEG2M *>(engine.AddModel(XEG2M, Address));
    ASSERT_NE(panel, nullptr);
    int changes = 0;
    TModuleLink link;
    link.OnChange = [&](TModule *) { ++changes; };
    panel->AddLink(&link);
    // Fixes the starting state, so the later check shows that a frame with bits 4 to 7 set didn't
    // switch the output on.
    panel->OpenCollector()->IsOn = false;
    panel->DispatchPacket(FrameFrom(Address, "ED 00 80 08 00 00 00 04"));
    EXPECT_TRUE(panel->TestMode);
    EXPECT_TRUE(panel->GetTestMode());
    EXPECT_TRUE(panel->ColorInhibited);
    EXPECT_EQ(panel->AutoSendInterval, 4);
    EXPECT_EQ(changes, 1);
    // Data 3 bits 4-7 are not the open collector's here.
    panel->DispatchPacket(FrameFrom(Address, "ED 00 00 F0 00 00 00 04"));
    EXPECT_FALSE(panel->TestMode);
    EXPECT_FALSE(panel->ColorInhibited);
    EXPECT_FALSE(panel->OpenCollector()->IsOn);
    EXPECT_TRUE(panel->OpenCollector()->ProgramStepsEnabled);

    // The light level comes high byte first: 0x01 x 256 + 0x2C = 300.
    panel->DispatchPacket(FrameFrom(Address, "A9 01 2C"));
    EXPECT_EQ(panel->LightLevel, 300);
    // One notification for each of the two status frames and one for the light level.
    EXPECT_EQ(changes, 3);
    panel->DispatchPacket(FrameFrom(Address, "A9 01"));
    EXPECT_EQ(panel->LightLevel, 300) << "a short frame changes nothing";

    // FramesAre compares the complete list of sent frames, so earlier ones have to be removed
    // first.
    engine.ClearSent();
    panel->RequestLightLevel();
    EXPECT_TRUE(FramesAre(engine.Sent(), {{0xFB, Address, "AA 00"}}));
    // Detached here because the link is destroyed before the engine and its panel.
    panel->RemoveLink(&link);
}

} // namespace

} // namespace
} // namespace edge_lit_test
