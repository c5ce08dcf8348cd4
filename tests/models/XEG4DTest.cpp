// The edge-lit panel with display, XEG4D: channels and addresses, golden
// bytes, the page mask, the build thresholds, the unused tails of the
// picture slots, the default pages, the page helper and the project-file
// data of the pages.

#include "ModelKit.h"

#include "catalogue/ParameterTexts.h"
#include "core/ModuleMemory.h"
#include "core/Modules.h"
#include "core/PowerSettings.h"
#include "models/AnalogChannels.h"
#include "models/EdgeLitOledDrawer.h"
#include "models/PushButtonsV2.h"
#include "models/RLEncoder.h"
#include "models/TemperatureSensor.h"
#include "models/XAI4.h"
#include "models/XEG4D.h"
#include "support/OledStripes.h"
#include "support/ScopedFlags.h"
#include "support/ListPanel.h"

#include "bus/Exception.h"

#include <QDir>
#include <QFontInfo>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace xeg4d_test {
namespace {

using namespace kit;

namespace {

// The area opens with eight little-endian length words, 16 bytes in all, and the slots of 2048
// bytes follow. With the area at 3972 the first slot starts at 3988 and the eighth ends just
// before 20372.
constexpr int SlotData = TXEG4D::PictureAreaAddress + 16;
// The pixel checks below hold for the glyph shapes and widths of this one font, so another font
// would move the expected boxes.
const QString TestFont = QStringLiteral("DejaVu Sans");

// Pins the OLED font of the tests (fonts-dejavu-core).
struct XEG4DTest : ::testing::Test
{
    // Runs after m_font has been constructed, so the second check asks which family Qt really
    // picked for the drawer. Qt silently substitutes a font it can't find, and the drawing checks
    // would then fail for reasons that have nothing to do with the panel. A failed assertion here
    // keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(IsOledFontInstalled(TestFont)) << "install fonts-dejavu-core";
        ASSERT_EQ(QFontInfo(TEdgeLitOledDrawer::OledFont(12, false)).family(), TestFont);
    }

    // Gives a panel of its own at 0x60, outside any engine, so its lists have no other modules to
    // name. The default build 6480 is the lowest at which the priority colours are read back;
    // BuildThresholds passes lower ones.
    std::unique_ptr<TXEG4D> Panel(int build = 6480)
    {
        auto panel = std::make_unique<TXEG4D>();
        PlaceModule(*panel, 0x60);
        panel->SetBuild(build);
        return panel;
    }

    // A member and not a local of SetUp, so that the font stays in force for the whole test body.
    TScopedOledFont m_font{TestFont};
};

// The lit pixels' bounding box.
QRect LitBox(const QImage &bitmap, const QRect &within = QRect(0, 0, 128, 128))
{
    // Starts as a null rectangle, which the union ignores, so the first lit pixel sets the box.
    // With no lit pixel the result stays null, and callers test for that with isNull() or by
    // comparing with QRect(). QRect's bottom() and right() are inclusive, hence the <= in both
    // loops.
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (bitmap.pixel(x, y) == qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Writes the length word alone, low byte first, and leaves the slot's stream as it is. 0x0900
// becomes 00 09, for instance. Tests use it to set up lengths the encoder would not produce for
// the picture in the slot.
void SetLength(TModuleMemory &memory, int page, int length)
{
    memory.SetByte(TXEG4D::PictureAreaAddress + 2 * page, static_cast<std::uint8_t>(length & 0xFF));
    memory.SetByte(TXEG4D::PictureAreaAddress + 2 * page + 1, static_cast<std::uint8_t>(length >> 8));
}

} // namespace

// Button() and Pages() count from 0, so Button(17) is the channel at index 18 and GetItem(7) is
// the last page. The build check inside matters because a panel below 6480 writes the low and high
// priority bits but does not take them back on reading.
MODEL_FILLER(XEG4D)
{
    auto &panel = dynamic_cast<TXEG4D &>(module);
    panel.SetCaption(QStringLiteral("Entrée"));
    panel.KeyBeep = false;
    panel.ColorTimer = 900;
    panel.AmbientColors.Right = 7;
    panel.ColorPalettes().GetItem(4).SetName(QStringLiteral("Ambre"));
    panel.SetAdvancedCapParameters(panel.GetMinimumTouchPreset());
    panel.Button(17)->SetCaption(QStringLiteral("Store 2"));
    panel.Button(31)->SetResponseTime(3);
    panel.TemperatureSensor()->SetCaption(QStringLiteral("Hall"));
    panel.TemperatureSensor()->Hysteresis = 1.5;
    panel.OpenCollector()->SetCaption(QStringLiteral("Gâche"));
    panel.Thermostat.LockButtons = true;
    panel.Thermostat.TemporaryMode = true;
    panel.HideLocalSensor = true;
    panel.LocalSensorVisible = true;
    panel.Language = 3;
    panel.ShowClockPage = true;
    panel.AllowMenuAccess = false;
    panel.GroupNavigation = true;
    panel.OledIntensity = 4;
    panel.ScreensaverDelay = 90;
    panel.ScreensaverPage = elpClock;
    panel.StartupPage = elpButtonPage3;
    panel.ScreensaverEffect = 3;
    panel.OperateImmediately = false;
    panel.ScreensaverAllEdgeLights = false;
    // The priority colours are read from build 6480 on only.
    if (panel.GetBuild() >= 6480) {
        panel.ScreensaverLowPriorityColors = true;
        panel.ScreensaverHighPriorityColors = true;
    }
    panel.Pages().GetItem(2).Visible = true;
    panel.Pages().GetItem(5).ShowMemo = true;
    panel.Pages().GetItem(7).FeedbackSlowBlinking.Top = 12;
    // Sets the pixels only; the texts of the page's lines stay those of the default page, because
    // they are not derived from the bitmap.
    panel.Pages().GetItem(1).Picture().SetBitmap(OledStripes(3));
    panel.GetPrograms().Alarm2().WakeUpTime.SetTime(6, 45);
    TProgramStep_V2 *step = panel.GetPrograms().Steps().Add();
    step->Channel = panel.Button(20);
    step->Time = QTime(8, 0);
    step->ActionCode = 1;
    (void)initiators;
}

// Ids are not unique within the panel. Buttons and thermostat outputs use a one-bit id that
// repeats on each bus address, so a channel is told apart by its id together with its address
// index.
TEST_F(XEG4DTest, ChannelsAddressesAndSizes)
{
    auto panel = Panel();
    const TChannels &channels = panel->Channels();
    // Indexes 1 to 42 are looked at below: 32 buttons, the thermostat at 33, its eight outputs at
    // 34 to 41 and the open collector at 42. The count is 43 because index 0 counts as a place
    // too.
    ASSERT_EQ(channels.GetCount(), 43);
    for (int i = 0; i < 32; ++i) {
        const TChannel *button = channels.GetItem(i + 1);
        SCOPED_TRACE(i);
        EXPECT_EQ(button, panel->Button(i));
        // Eight buttons share an address. For i = 9 the id is 1 << 1 = 2 and the address index is
        // 1, while the internal id and the channel index are both 10.
        EXPECT_EQ(button->GetId(), 1 << (i % 8));
        EXPECT_EQ(button->GetInternalId(), i + 1);
        EXPECT_EQ(button->GetChannelIdx(), i + 1);
        EXPECT_EQ(button->GetAddressIdx(), i / 8);
        EXPECT_TRUE(button->GetOptions() == TChannelOptions{coCanEditName});
        EXPECT_TRUE(panel->Button(i)->GetHasFeedback());
        EXPECT_EQ(button->GetCaption(), QStringLiteral("Bouton %1").arg(i + 1));
    }
    const TChannel *thermostat = channels.GetItem(33);
    EXPECT_EQ(thermostat, panel->TemperatureSensor());
    // The thermostat's id is its channel number and not a bit, unlike the outputs that share
    // address slot 4 with it.
    EXPECT_EQ(thermostat->GetId(), 33);
    EXPECT_EQ(thermostat->GetAddressIdx(), 4);
    for (int k = 0; k < 8; ++k) {
        const TChannel *output = channels.GetItem(34 + k);
        EXPECT_EQ(output->GetId(), 1 << k);
        EXPECT_EQ(output->GetChannelIdx(), 34 + k);
        EXPECT_EQ(output->GetAddressIdx(), 4);
    }
    const TChannel *output = channels.GetItem(42);
    EXPECT_EQ(output, panel->OpenCollector());
    EXPECT_EQ(output->GetId(), 42);
    // The open collector belongs to the first address, although it comes after the thermostat
    // channels in the list.
    EXPECT_EQ(output->GetAddressIdx(), 0);

    const TBusAddresses &addresses = panel->Addresses();
    ASSERT_EQ(addresses.GetCount(), 5);
    const char *names[] = {"Boutons-poussoirs 1-8", "Boutons-poussoirs 9-16", "Boutons-poussoirs 17-24",
                           "Boutons-poussoirs 25-32", "Thermostat"};
    const int types[] = {0, 1, 1, 1, 2};
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(addresses.GetName(slot), QString::fromUtf8(names[slot]));
        EXPECT_EQ(addresses.GetAddressType(slot), types[slot]);
    }
    EXPECT_TRUE(panel->GetDynamicAddress());
    EXPECT_EQ(panel->GetMemorySize(), 20480);
    EXPECT_EQ(panel->Memory().GetSize(), 20480);
    EXPECT_EQ(panel->GetMaxActions(), 192);
    EXPECT_EQ(panel->GetPrograms().Steps().GetMaxCount(), 162);
    EXPECT_EQ(panel->PushButtons().GetCount(), 32);
}

// Pins the bytes a panel writes before anything has been set. At 672, F8 holds page 31 (the
// current page) in the upper five bits and language 0 in the lower three; at 674, 9B is 155,
// intensity level 2; the mask 01 00 00 40 at 676 has bit 0 for the first button page and bit 30
// for menu access.
TEST_F(XEG4DTest, FreshPanelGoldenBytes)
{
    auto panel = Panel();
    panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(panel->Memory(), {{668, "17 38"},
                                            {670, "01 00 F8 0F 9B 7F 01 00 00 40 3C 00 00 00"},
                                            {1324, "00 00 00 00"},
                                            {1328, "1F 1F 1F 1F"},
                                            {1420, "1F 1F 1F 1F 00 00 00"},
                                            {1490, "FF FF"},
                                            {1543, "FF"},
                                            {3892, "FF FF FF FF FF FF FF FF FF FF FF FF 00 00 00 00"},
                                            {20372, "FF FF FF FF"},
                                            {20476, "FF FF FF FF"}}));
    // Touch preset of the panel: bytes 0, 1 and 13-20.
    EXPECT_TRUE(ImageHas(panel->Memory(), {{0, "80 2F"}, {13, "50 5A 50 5A 50 46 32 5A"}}));
    // Each default page is stored, the coded ones short of a slot.
    for (int page = 0; page < 8; ++page) {
        // The length word is little-endian. A plain picture takes 128 x 128 / 8 = 2048 bytes, so a
        // smaller value shows that the page was stored coded.
        const int length = panel->Memory().GetByte(TXEG4D::PictureAreaAddress + 2 * page)
                           | panel->Memory().GetByte(TXEG4D::PictureAreaAddress + 2 * page + 1) << 8;
        EXPECT_GT(length, 2) << page;
        EXPECT_LT(length, 2048) << page;
    }
}

// The three presets differ in bytes 13 to 20 only; the bytes before and after are common to them.
// The minimum preset holds the larger values, 78 at byte 13 against 50 for the default and 28 for
// the maximum, so the names do not follow the size of the bytes.
TEST_F(XEG4DTest, TouchPresets)
{
    auto panel = Panel();
    const struct {
        std::unique_ptr<TAdvancedCapParameters> preset;
        const char *bytes13To20;
    } cases[] = {
        {panel->GetDefaultTouchPreset(), "50 5A 50 5A 50 46 32 5A"},
        {panel->GetMinimumTouchPreset(), "78 78 78 78 78 5A 41 78"},
        {panel->GetMaximumTouchPreset(), "28 3C 28 3C 28 32 23 3C"},
    };
    for (const auto &c : cases) {
        const Bytes bytes(c.preset->Bytes.begin(), c.preset->Bytes.end());
        EXPECT_TRUE(ImageHas(bytes, {{0, "80 2F 28 FF F0 00 38 FF FF 00 00 00 0A"}, {13, c.bytes13To20}, {21, "01 00 39 02 40 40 FF"}}));
    }
}

// Every case starts from a fresh panel and changes a single setting or a related group, so the
// expected byte is the default byte with just those bits altered. The image is then decoded by a
// second panel and encoded again, which checks the reader against the writer.
TEST_F(XEG4DTest, SettingsBytesBothWays)
{
    struct Case
    {
        const char *what;
        std::function<void(TXEG4D &)> set;
        ImageRow written;
    };
    // Byte 670 starts as 01, the key beep. Switching off all edge lights sets bit 1 (03), so that
    // flag is stored inverted; group navigation is bit 2 (05); the low, medium and high priority
    // colours are bits 3, 4 and 5, so low and high together give 01 + 08 + 20 = 29. Byte 671 has
    // one memo bit per page, 81 for pages 0 and 7.
    const std::vector<Case> cases = {
        {"key beep off", [](TXEG4D &p) { p.KeyBeep = false; }, {670, "00"}},
        {"edge lights", [](TXEG4D &p) { p.ScreensaverAllEdgeLights = false; }, {670, "03"}},
        {"group navigation", [](TXEG4D &p) { p.GroupNavigation = true; }, {670, "05"}},
        {"priorities", [](TXEG4D &p) { p.ScreensaverLowPriorityColors = p.ScreensaverHighPriorityColors = true; }, {670, "29"}},
        {"medium priority", [](TXEG4D &p) { p.ScreensaverMediumPriorityColors = true; }, {670, "11"}},
        {"memo pages", [](TXEG4D &p) { p.Pages().GetItem(0).ShowMemo = p.Pages().GetItem(7).ShowMemo = true; }, {671, "81"}},
        {"language", [](TXEG4D &p) { p.Language = 5; }, {672, "FD"}},
        {"screensaver page", [](TXEG4D &p) { p.ScreensaverPage = elpRemoteAnalog2; }, {672, "D0"}},
        {"delay", [](TXEG4D &p) { p.ScreensaverDelay = 127; }, {673, "7F"}},
        {"intensity", [](TXEG4D &p) { p.OledIntensity = 3; }, {674, "C1"}},
        {"start-up page", [](TXEG4D &p) { p.StartupPage = elpCounter2; }, {675, "69"}},
        {"operate", [](TXEG4D &p) { p.OperateImmediately = false; }, {675, "5F"}},
        {"effect", [](TXEG4D &p) { p.ScreensaverEffect = 2; }, {675, "BF"}},
        {"effect off", [](TXEG4D &p) { p.ScreensaverEffect = 0; }, {675, "3F"}},
    };
    // Bytes 672 and 675 pack several fields. Analog page 2 has code 26, and 26 << 3 gives D0 at
    // 672. At 675 the start-up page fills bits 0 to 4, immediate operation is bit 5 and the effect
    // is bits 6 and 7, so start-up page 9 turns 7F into 69 and effect 2 turns it into BF.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto panel = Panel();
        c.set(*panel);
        panel->SaveToMemory();
        EXPECT_TRUE(ImageHas(panel->Memory(), {c.written}));
        // A copy, so the expected bytes do not depend on the first panel while the second one
        // loads and saves.
        const Bytes image = panel->Memory().GetMemory();
        auto read = Panel();
        for (int a = 0; a < read->GetMemorySize(); ++a)
            read->Memory().SetByte(a, image[static_cast<size_t>(a)]);
        // The order is needed: the image must be complete in memory before it is decoded, and the
        // save afterwards has to arrive at the same bytes over the whole 20480, apart from the
        // caption block.
        read->LoadFromMemory();
        read->SaveToMemory();
        // The module caption (3908-3971) follows the project's.
        for (int a = 0; a < read->GetMemorySize(); ++a) {
            // The 64 bytes left out end directly before the picture area at 3972, so the length
            // words and all slots are still compared.
            if (a >= 3908 && a < 3972)
                continue;
            ASSERT_EQ(read->Memory().GetByte(a), image[static_cast<size_t>(a)]) << a;
        }
    }
}

// The five levels are not evenly spaced over the byte, so the codec can't be a plain scaling.
// Writing is strict and throws for level 5, while reading accepts any byte and takes level 2 for
// one that is not exactly a known value.
TEST_F(XEG4DTest, OledIntensityCodec)
{
    const std::pair<int, int> levels[] = {{0, 0}, {1, 77}, {2, 155}, {3, 193}, {4, 255}};
    for (auto [level, byte] : levels) {
        EXPECT_EQ(FormatEdgeLitOledIntensity(level), byte);
        EXPECT_EQ(ParseEdgeLitOledIntensity(static_cast<std::uint8_t>(byte)), level);
    }
    // Neighbours of the known values, to show that the reader does not round: 76 and 78 both give
    // 2, not 1.
    for (int byte : {1, 76, 78, 154, 156, 192, 194, 254})
        EXPECT_EQ(ParseEdgeLitOledIntensity(static_cast<std::uint8_t>(byte)), 2) << byte;
    EXPECT_THROW(FormatEdgeLitOledIntensity(5), Exception);
}

// The mask is a 32-bit little-endian word at 676 whose bits 0 to 29 carry the page codes; bit 30
// is menu access.
TEST_F(XEG4DTest, PageMaskWritesAndReadsItsOwnBits)
{
    auto panel = Panel();
    // Page 0 is visible on a fresh panel, so it has to be cleared for its bit to be missing. Pages
    // 3 and 7 then give 08 + 80 = 88, the local sensor page is bit 12 (10 in the second byte) and
    // the clock is bit 29 (20 in the last byte).
    panel->Pages().GetItem(0).Visible = false;
    panel->Pages().GetItem(3).Visible = true;
    panel->Pages().GetItem(7).Visible = true;
    panel->LocalSensorVisible = true;
    panel->ShowClockPage = true;
    panel->AllowMenuAccess = false;
    panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(panel->Memory(), {{676, "88 10 00 20"}}));

    // Reading takes the bits of the pages, the local sensor, the clock and
    // the menu; the others follow the lists.
    PutRows(panel->Memory(), {{676, "41 EF FF BF"}});
    // In 41 EF FF BF the first byte has bits 0 and 6, EF lacks bit 12 (local sensor), and BF lacks
    // bit 30 (menu) but has bit 29 (clock). The remaining set bits stand for counters and sensors,
    // which this panel's empty lists do not contain.
    panel->LoadFromMemory();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(panel->Pages().GetItem(i).Visible, i == 0 || i == 6) << i;
    EXPECT_FALSE(panel->LocalSensorVisible);
    EXPECT_TRUE(panel->ShowClockPage);
    EXPECT_FALSE(panel->AllowMenuAccess);
    panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(panel->Memory(), {{676, "41 EF FF BF"}})) << "an unchanged save keeps the bytes read";
    // As long as the read image is remembered, a save with no changes repeats the mask as it was
    // read. Once it is forgotten, the mask is built from the model, and the bits for counters and
    // sensors disappear because the lists are empty.
    panel->ForgetReadImage();
    panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(panel->Memory(), {{676, "41 00 00 20"}}));
}

// A setting may be written for a build that does not read it back, so both directions are checked
// on either side of each threshold.
TEST_F(XEG4DTest, BuildThresholds)
{
    struct Case
    {
        int build;
        const char *flags670;
        // 39 is the key beep bit plus the three priority bits (01 + 38) and is the same for every
        // build; only the reading side depends on 6480.
        bool prioritiesRead;
        const char *thermostatFlags;
        bool hideRead;
    };
    // Bits 3-5 of 670 are always written, read from 6480; HideLocalSensor
    // (bit 6 of the thermostat flags at 1540) is written and read from 6440.
    const Case cases[] = {
        {6439, "39", false, "38", false},
        {6440, "39", false, "78", true},
        {6479, "39", false, "78", true},
        {6480, "39", true, "78", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.build);
        auto panel = Panel(c.build);
        panel->ScreensaverLowPriorityColors = panel->ScreensaverMediumPriorityColors =
            panel->ScreensaverHighPriorityColors = true;
        // Adds bit 6 to the thermostat flags from build 6440 on, which turns 38 into 78. Build
        // 6439 writes 38 even though the property is set.
        panel->HideLocalSensor = true;
        panel->Thermostat.TemporaryMode = panel->Thermostat.LockButtons = panel->Thermostat.LongPressControl = true;
        panel->SaveToMemory();
        EXPECT_TRUE(ImageHas(panel->Memory(), {{670, c.flags670}, {1540, c.thermostatFlags}}));
        // Sets every flag in the stored byte, so the decoder meets bit 6 for each build, including
        // 6439, which would not have written it.
        PutRows(panel->Memory(), {{1540, "FF"}});
        auto read = Panel(c.build);
        read->ScreensaverMediumPriorityColors = true;
        // The start value is the opposite of hideRead: from 6440 on it is false and has to become
        // true through bit 6, and at 6439 it is true and has to stay so.
        read->HideLocalSensor = !c.hideRead; // kept where the block has no such bit
        for (int a = 0; a < read->GetMemorySize(); ++a)
            read->Memory().SetByte(a, panel->Memory().GetByte(a));
        read->LoadFromMemory();
        EXPECT_EQ(read->ScreensaverLowPriorityColors, c.prioritiesRead);
        EXPECT_TRUE(read->ScreensaverMediumPriorityColors) << "set before, and read as set";
        EXPECT_EQ(read->ScreensaverHighPriorityColors, c.prioritiesRead);
        EXPECT_TRUE(read->HideLocalSensor);
        EXPECT_TRUE(read->Thermostat.TemporaryMode && read->Thermostat.LockButtons && read->Thermostat.LongPressControl);
    }
}

// Lengths are put directly into memory without an encoding, so the answers must come from the
// length words as they stand. An address belongs to slot (address - SlotData) / 2048 and is unused
// when its offset in the slot is greater than the length. 0xFFFF leaves the whole slot in use,
// while length 0 leaves only offset 0.
TEST_F(XEG4DTest, UnusedAddressesFollowTheSlotLengths)
{
    auto panel = Panel();
    TModuleMemory &memory = panel->Memory();
    SetLength(memory, 0, 100);
    SetLength(memory, 1, 0xFFFF);
    SetLength(memory, 2, 0);
    SetLength(memory, 3, 2048);
    SetLength(memory, 7, 40);
    const struct {
        int address;
        bool unused;
    } cases[] = {
        {3971, false},
        {3987, false},               // the length words
        {SlotData, false},
        {SlotData + 100, false},     // one past the stream still counts
        {SlotData + 101, true},
        {SlotData + 2047, true},
        {SlotData + 2048, false},    // slot 1, length 0xFFFF
        {SlotData + 2 * 2048 - 1, false},
        {SlotData + 2 * 2048, false}, // slot 2, length 0
        {SlotData + 2 * 2048 + 1, true},
        {SlotData + 4 * 2048 - 1, false}, // slot 3, plain
        {SlotData + 7 * 2048 + 40, false},
        {SlotData + 7 * 2048 + 41, true},
        {SlotData + 8 * 2048 - 1, true},
        {SlotData + 8 * 2048, false}, // past the area
        {20479, false},
    };
    // Offset 100 in a slot of length 100 still counts as used here, whereas SkipRanges() starts at
    // the offset equal to the length (see EncodingSkipsTheTailsOfCodedSlots). The two rules differ
    // by one byte, and replacing one with the other would break a test.
    for (const auto &c : cases)
        EXPECT_EQ(panel->IsUnusedAddress(c.address), c.unused) << c.address;
}

// Each page names four channels, clockwise from the left: page i has 4i + 1 at the left, 4i + 2 at
// the top, 4i + 3 at the right and 4i + 4 at the bottom. Page 3 therefore shows 13 to 16.
TEST_F(XEG4DTest, DefaultPagesShowTheirChannelNumbers)
{
    auto panel = Panel();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const TEdgeLitOledPage &page = panel->Pages().GetItem(i);
        EXPECT_EQ(page.Visible, i == 0);
        EXPECT_FALSE(page.ShowMemo);
        EXPECT_EQ(page.FeedbackFastBlinking, page.FeedbackContinuous);
        EXPECT_EQ(page.FeedbackContinuous.Left, 31);
        const TEdgeLitLines &lines = page.Picture().Lines();
        EXPECT_EQ(lines.GetLine(4).TextLeft, QStringLiteral("Ch. %1").arg(4 * i + 1));
        EXPECT_EQ(lines.GetLine(0).TextCenter, QStringLiteral("Ch. %1").arg(4 * i + 2));
        EXPECT_EQ(lines.GetLine(4).TextRight, QStringLiteral("Ch. %1").arg(4 * i + 3));
        EXPECT_EQ(lines.GetLine(8).TextCenter, QStringLiteral("Ch. %1").arg(4 * i + 4));
        // Drawn at the left, top, right and bottom edges.
        const QImage &bitmap = page.Picture().GetBitmap();
        // The four windows do not overlap, so each box measures one text and nothing of its
        // neighbours.
        const QRect left = LitBox(bitmap, QRect(0, 40, 50, 48));
        const QRect top = LitBox(bitmap, QRect(30, 0, 68, 30));
        const QRect right = LitBox(bitmap, QRect(78, 40, 50, 48));
        const QRect bottom = LitBox(bitmap, QRect(30, 98, 68, 30));
        // Checked before the positions because a null box has coordinates too, and comparing those
        // would give misleading failures.
        ASSERT_FALSE(left.isNull() || top.isNull() || right.isNull() || bottom.isNull());
        // The glyphs' side bearings keep them a pixel or two off the edges.
        EXPECT_NEAR(left.left(), 3, 1);
        EXPECT_NEAR(right.right(), 124, 2);
        // The middle of the box is compared with the middle of the 128 pixel display. The
        // tolerance allows for the different widths of the channel numbers, from one digit on the
        // first page to two on the last.
        EXPECT_NEAR((top.left() + top.right()) / 2.0, 64, 3);
        EXPECT_NEAR((bottom.left() + bottom.right()) / 2.0, 64, 3);
        EXPECT_LE(bottom.bottom(), 127);
        EXPECT_GE(top.top(), 2);
        EXPECT_NEAR((left.top() + left.bottom()) / 2.0, 64, 4);
    }
    // Page 1 differs from page 2 only where the numbers differ.
    EXPECT_NE(panel->Pages().GetItem(0).Picture().GetBitmap(), panel->Pages().GetItem(1).Picture().GetBitmap());
}

// The default pages saved as pictures for a person to look at:
// TARNWELL_OLED_PNG_DIR=<dir> ./test_models --gtest_filter=XEG4DTest.SaveDefaultPages
TEST_F(XEG4DTest, SaveDefaultPages)
{
    const QString dir = qEnvironmentVariable("TARNWELL_OLED_PNG_DIR");
    // Without the variable the test is reported as skipped and writes nothing, so ordinary runs
    // leave no files behind.
    if (dir.isEmpty())
        GTEST_SKIP() << "set TARNWELL_OLED_PNG_DIR to save the pages";
    QDir().mkpath(dir);
    auto panel = Panel();
    // 512 is four times 128, so every pixel of the page becomes a 4 x 4 block. The file names
    // count from 1, unlike the page index.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(panel->Pages().GetItem(i).Picture().GetBitmap().scaled(512, 512).save(
            QStringLiteral("%1/xeg4d-page-%2.png").arg(dir).arg(i + 1)));
}

// Module memory holds only the pixels of a page. Texts live in the model, so a load must replace
// the bitmap and leave the lines alone.
TEST_F(XEG4DTest, PicturesComeBackFromMemoryAndTextsStay)
{
    auto panel = Panel();
    panel->Pages().GetItem(2).Picture().SetBitmap(OledStripes(2));
    // Changing a text does not redraw the page: the save that follows still stores the stripes, as
    // the comparison after the load shows.
    panel->Pages().GetItem(2).Picture().Lines().GetLine(3).TextRight = QStringLiteral("kept");
    panel->SaveToMemory();
    const QImage drawn = panel->Pages().GetItem(0).Picture().GetBitmap();
    // Both pages are changed after the save, so that finding the earlier pictures again proves
    // they came from memory.
    panel->Pages().GetItem(0).Picture().SetBitmap(OledStripes(5));
    panel->Pages().GetItem(2).Picture().SetBitmap(NewOledBitmap());
    panel->LoadFromMemory();
    EXPECT_EQ(PackPicture(panel->Pages().GetItem(0).Picture().GetBitmap()), PackPicture(drawn));
    EXPECT_EQ(PackPicture(panel->Pages().GetItem(2).Picture().GetBitmap()), PackPicture(OledStripes(2)));
    EXPECT_EQ(panel->Pages().GetItem(2).Picture().Lines().GetLine(3).TextRight, QStringLiteral("kept"));

    // A length word past a slot leaves that page as it was, the others are read.
    panel->Pages().GetItem(1).Picture().SetBitmap(OledStripes(7));
    panel->Pages().GetItem(2).Picture().SetBitmap(OledStripes(9));
    // 0x0900 is 2304, more than the 2048 bytes of a slot. Pages 1 and 2 were given new stripes
    // beforehand: page 1 must keep its own, while page 2 must go back to the stored ones, which
    // shows that reading goes on after the bad word.
    SetLength(panel->Memory(), 1, 0x0900);
    EXPECT_NO_THROW(panel->LoadFromMemory());
    EXPECT_EQ(PackPicture(panel->Pages().GetItem(1).Picture().GetBitmap()), PackPicture(OledStripes(7)));
    EXPECT_EQ(PackPicture(panel->Pages().GetItem(2).Picture().GetBitmap()), PackPicture(OledStripes(2)));
}

// The skip ranges are filled while saving, so they describe the pictures of the latest
// SaveToMemory() and must be asked for after it.
TEST_F(XEG4DTest, EncodingSkipsTheTailsOfCodedSlots)
{
    auto panel = Panel();
    panel->SaveToMemory();
    const TMemoryRanges &skip = panel->SkipRanges();
    const int length0 = panel->Memory().GetByte(3972) | panel->Memory().GetByte(3973) << 8;
    // The last byte of the stream must be sent, and skipping starts with the byte right after it,
    // at the offset equal to the length.
    EXPECT_FALSE(skip.Contains(SlotData + length0 - 1));
    EXPECT_TRUE(skip.Contains(SlotData + length0));
    EXPECT_TRUE(skip.Contains(SlotData + 2047));
    EXPECT_FALSE(skip.Contains(3971));
    // A second encoding starts from cleared ranges.
    std::mt19937 rng(11);
    QImage noise = NewOledBitmap();
    // Random pixels do not code shorter than the plain form, so the page takes its whole slot:
    // length 2048 is 0x0800, hence 08 in the high byte. The address skipped before now holds
    // picture data, and a range left over from the first save would keep it from being written.
    // The fixed seed gives the same noise on each run.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            noise.setPixel(x, y, rng() & 1u);
    panel->Pages().GetItem(0).Picture().SetBitmap(noise);
    panel->SaveToMemory();
    EXPECT_FALSE(panel->SkipRanges().Contains(SlotData + length0));
    EXPECT_EQ(panel->Memory().GetByte(3973), 0x08);
}

// Clear() does not bring back the default page. It empties the texts and the bitmap, so Ch. 1 is
// gone, puts the feedback values back to 31, and leaves visibility as it was.
TEST_F(XEG4DTest, PagesClearExchangeAndSetPicture)
{
    auto panel = Panel();
    TEdgeLitOledPages &pages = panel->Pages();
    TEdgeLitOledPage &first = pages.GetItem(0);
    first.ShowMemo = true;
    first.FeedbackSlowBlinking.Top = 3;
    first.Clear();
    EXPECT_TRUE(first.Visible) << "Clear leaves Visible";
    EXPECT_FALSE(first.ShowMemo);
    EXPECT_EQ(first.FeedbackSlowBlinking.Top, 31);
    EXPECT_TRUE(first.Picture().Lines().GetLine(4).TextLeft.isEmpty());
    EXPECT_EQ(LitBox(first.Picture().GetBitmap()), QRect());

    TEdgeLitOledPicture edited;
    edited.Lines().GetLine(2).TextLeft = QStringLiteral("Salle");
    edited.SetBitmap(OledStripes(4));
    // The page takes a copy of the picture, lines included. A later edit of the source must not
    // reach the page, so an editor can go on using its own object.
    pages.GetItem(5).SetPicture(edited);
    edited.Lines().GetLine(2).TextLeft = QStringLiteral("changed later");
    EXPECT_EQ(pages.GetItem(5).Picture().Lines().GetLine(2).TextLeft, QStringLiteral("Salle"));
    EXPECT_NE(&pages.GetItem(5).Picture(), &edited);

    TEdgeLitOledPage *five = &pages.GetItem(5);
    TEdgeLitOledPage *one = &pages.GetItem(1);
    // Exchange swaps the page objects themselves and not their contents. A pointer or reference to
    // a page stays valid and follows the page to its new index. Index 8 is one past the last page
    // and throws.
    pages.Exchange(1, 5);
    EXPECT_EQ(&pages.GetItem(1), five);
    EXPECT_EQ(&pages.GetItem(5), one);
    EXPECT_THROW(pages.Exchange(0, 8), Exception);
    EXPECT_THROW(pages.GetItem(-1), Exception);
}

// Without a panel nothing can be hidden, so the helper offers all codes from 0 to 29 and then the
// current page, code 31. Code 30, unused, is left out of the list, yet it has a name.
TEST_F(XEG4DTest, PageHelperWithoutModule)
{
    TEdgeLitScreensaverStartupPageHelper helper(nullptr);
    ASSERT_EQ(helper.Pages.size(), 31u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(helper.Pages[static_cast<size_t>(i)], i);
    EXPECT_EQ(helper.Pages.back(), elpCurrentPage);
    // A code that is not listed gives the index of the last entry. That is 30 here and only
    // happens to equal the code itself; PageHelperFollowsThePanel shows the same fallback giving
    // 9.
    EXPECT_EQ(helper.IndexOfPage(elpUnused), 30);
    EXPECT_EQ(helper.IndexOfPage(elpClock), 29);
    const std::pair<int, const char *> names[] = {
        {0, "Page de boutons 1"},       {7, "Page de boutons 8"},
        {8, "Compteur à impulsions 1"}, {11, "Compteur à impulsions 4"},
        {12, "Capteur de température local"}, {13, "Capteur de temp. 1"},
        {24, "Capteur de temp. 12"},    {25, "Capteur analogique 1"},
        {28, "Capteur analogique 4"},   {29, "Horloge"},
        {30, "Non utilisé"},            {31, "Page actuelle"},
    };
    for (auto [code, name] : names) {
        EXPECT_EQ(helper.GetPageName(code), QString::fromUtf8(name)) << code;
        EXPECT_EQ(EdgeLitPageNames(code), QString::fromUtf8(name)) << code;
    }
    // The action texts name the pages through the installed source.
    EXPECT_EQ(FormatUnlockPage(nullptr, 29), QStringLiteral("Horloge"));
    // Each pair tests the last or first code inside a group and the code just outside it: counters
    // begin at 8, remote sensors end at 24 and analog sensors at 28.
    EXPECT_TRUE(TEdgeLitScreensaverStartupPageHelper::IsEnergyCounterPage(8));
    EXPECT_FALSE(TEdgeLitScreensaverStartupPageHelper::IsEnergyCounterPage(12));
    EXPECT_TRUE(TEdgeLitScreensaverStartupPageHelper::IsRemoteSensorPage(24));
    EXPECT_FALSE(TEdgeLitScreensaverStartupPageHelper::IsRemoteSensorPage(25));
    EXPECT_TRUE(TEdgeLitScreensaverStartupPageHelper::IsRemoteAnalogSensorPage(28));
    EXPECT_FALSE(TEdgeLitScreensaverStartupPageHelper::IsRemoteAnalogSensorPage(29));
}

TEST_F(XEG4DTest, PageHelperFollowsThePanel)
{
    auto panel = Panel();
    // The helper works out its list when constructed. Changes to the panel afterwards show only
    // after UpdatePages(), which is why it is called once the local sensor page has been switched
    // on.
    TEdgeLitScreensaverStartupPageHelper helper(panel.get());
    // No counters or sensors listed, the local sensor page hidden.
    EXPECT_EQ(helper.Pages, (TEdgeLitPages{elpButtonPage1, elpButtonPage2, elpButtonPage3, elpButtonPage4, elpButtonPage5,
                                           elpButtonPage6, elpButtonPage7, elpButtonPage8, elpClock, elpCurrentPage}));
    EXPECT_EQ(helper.IndexOfPage(elpLocalTemperature), 9);
    panel->LocalSensorVisible = true;
    helper.UpdatePages();
    // The local sensor page goes in behind the eight button pages, at index 8, and moves the clock
    // and the current page back by one.
    EXPECT_EQ(helper.IndexOfPage(elpLocalTemperature), 8);
    EXPECT_EQ(helper.Pages.size(), 11u);
}

// A panel among the modules its lists name: temperature sensors at 0x60
// and 0x61, the analog module at 0x30, the input module with energy
// counting at 0x50 and a relay at 0x80.
struct XEG4DLists : XEG4DTest
{
    // The other modules are already in the engine by now, since the member initialisers add them;
    // the panel joins last. A failed cast leaves a null pointer, which the assertions catch before
    // a test uses it.
    void SetUp() override
    {
        XEG4DTest::SetUp();
        Panel = dynamic_cast<TXEG4D *>(Engine.AddModel(XEG4D, 0x40, 6480));
        ASSERT_NE(Panel, nullptr);
        for (auto *sensor : Sensors)
            ASSERT_NE(sensor, nullptr);
        // EnergyCounterRecords sets factor and unit through GetPowerSettings(), so the settings
        // have to be created first. Only buttons 0 to 2 get them, and the tests use no others as
        // counters.
        for (int i = 0; i < 3; ++i)
            Counters->Button(i)->CreatePowerSettings();
    }
    bool Logged(const QString &part) { return Engine.Log().join(QLatin1Char('\n')).contains(part); }

    // Has to stay the first member: the initialisers below call AddModel() on it, and members are
    // initialised in the order of their declaration. The pointers that follow do not own their
    // modules.
    TKitEngine Engine;
    TXEG4D *Panel = nullptr;
    TXAI4 *Analog = dynamic_cast<TXAI4 *>(Engine.AddModel(XAI4, 0x30));
    TXDI7 *Counters = dynamic_cast<TXDI7 *>(Engine.AddModel(XDI7, 0x50, TXDI7::FirstBuildWithCounters));
    TXTM1 *Sensors[2] = {dynamic_cast<TXTM1 *>(Engine.AddModel(XTM1, 0x60)),
                         dynamic_cast<TXTM1 *>(Engine.AddModel(XTM1, 0x61))};
    TModule *Relay = Engine.AddModel(XRL1, 0x80);
};

TEST_F(XEG4DLists, PageMaskFollowsTheLists)
{
    // Three counters, no local sensor page, five remote sensors, two analog
    // sensors, the menu accessible and the clock page hidden.
    for (int i = 0; i < 3; ++i)
        Panel->EnergyCounters.Add(Counters->Button(i));
    // The same two sensors are added in turn. A sensor listed twice takes two places, and every
    // place has its own page bit.
    for (int i = 0; i < 5; ++i)
        Panel->RemoteSensors.Add(Sensors[i % 2]->GetSensor(), i == 0);
    for (int i = 0; i < 2; ++i)
        Panel->RemoteAnalogSensors.Add(Analog->AnalogInputs().GetItem(i), true);
    // Counters take bits 8 to 10 (07) and remote sensors bits 13 to 17, which is E0 in the second
    // byte and 03 in the third. The last byte has the analog sensors in bits 25 and 26 and menu
    // access in bit 30: 02 + 04 + 40 = 46.
    Panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(Panel->Memory(), {{676, "01 E7 03 46"}}));

    // Twelve remote sensors: the panel has pages for eleven.
    for (int i = 5; i < 12; ++i)
        Panel->RemoteSensors.Add(Sensors[i % 2]->GetSensor(), false);
    // Eleven sensors fill bits 13 to 23, so the third byte becomes FF. The twelfth would be bit
    // 24, the lowest of the last byte, which stays at 46.
    Panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(Panel->Memory(), {{676, "01 E7 FF 46"}}));
    EXPECT_EQ(Panel->GetPageMask() >> elpRemoteTemperature12 & 1u, 0u);

    // Reading: the existence bits come from the records, whatever the mask says.
    PutRows(Panel->Memory(), {{677, "FF FF FF"}});
    // With nearly all mask bits set, the lists still come back with 3, 11 and 2 entries. They are
    // rebuilt and not added to, and the twelfth sensor is missing because it was not stored. The
    // local sensor and clock pages do follow the mask.
    Panel->LoadFromMemory();
    EXPECT_EQ(Panel->EnergyCounters.GetCount(), 3);
    EXPECT_EQ(Panel->RemoteSensors.GetCount(), 11);
    EXPECT_EQ(Panel->RemoteAnalogSensors.GetCount(), 2);
    EXPECT_TRUE(Panel->LocalSensorVisible);
    EXPECT_TRUE(Panel->ShowClockPage);
}

// A record takes 20 bytes: module address, channel id, two bytes of settings and 16 for the
// caption, filled up with FF. The fourth byte is the unit plus one. Four records lie at 1560,
// 1580, 1600 and 1620.
TEST_F(XEG4DLists, EnergyCounterRecords)
{
    Counters->Button(0)->SetCaption(QStringLiteral("Chauffe-eau"));
    Counters->Button(0)->GetPowerSettings()->Factor = ef2_50;
    Counters->Button(0)->GetPowerSettings()->UnitType = cuLiter;
    Counters->Button(2)->SetCaption(QStringLiteral("Pompe à chaleur"));
    Counters->Button(2)->GetPowerSettings()->Factor = ef0_01;
    Panel->EnergyCounters.Add(Counters->Button(0));
    // An empty place in the middle keeps its record, with FF for address and id, and its page bit,
    // so the counter after it stays the third: its record is at 1600 and the mask byte is 07.
    Panel->EnergyCounters.Add(nullptr); // a place without counter
    Panel->EnergyCounters.Add(Counters->Button(2));
    Panel->SaveToMemory();
    const std::uint8_t id0 = Counters->Button(0)->GetId();
    const std::uint8_t id2 = Counters->Button(2)->GetId();
    const std::string first = "50 " + HexText({id0}) + " 01 " + HexText({std::uint8_t(cuLiter + 1)})
                              + " 43 68 61 75 66 66 65 2D 65 61 75 FF FF FF FF FF";
    const std::string third = "50 " + HexText({id2}) + " 03 " + HexText({std::uint8_t(cuKilowattHour + 1)});
    EXPECT_TRUE(ImageHas(Panel->Memory(), {{1560, first.c_str()},
                                           {1580, "FF FF 00 03 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
                                           {1600, third.c_str()},
                                           {1620, "FF FF 00 03 FF"}}));
    // The page bits follow the places, the one without counter too.
    EXPECT_TRUE(ImageHas(Panel->Memory(), {{677, "07"}}));

    // Read back: the place without counter and the records after it.
    Panel->LoadFromMemory();
    // Reading does not restore the empty place. The third counter moves up to index 1, so
    // positions in the list can change after a save and a load.
    ASSERT_EQ(Panel->EnergyCounters.GetCount(), 2);
    EXPECT_EQ(Panel->EnergyCounters.GetCounter(0), Counters->Button(0));
    EXPECT_EQ(Panel->EnergyCounters.GetCounter(1), Counters->Button(2));

    // A record naming a relay channel, or nothing, adds no entry; 0xFF is no counter.
    PutRows(Panel->Memory(), {{1560, "80 01"}, {1580, "FF 01"}, {1600, "77 01"}, {1620, HexText({0x50, id2}).c_str()}});
    Panel->LoadFromMemory();
    // Of the four records only the one at 1620 names a counter. The relay at 80 has no such
    // channel and is logged, FF is an empty place, and no counter is found at 77.
    ASSERT_EQ(Panel->EnergyCounters.GetCount(), 1);
    EXPECT_EQ(Panel->EnergyCounters.GetCounter(0), Counters->Button(2));
    EXPECT_TRUE(Logged(QStringLiteral("[01] à l'adresse [80]")));

    // The codecs want the list.
    TListPanel plain(XGL4D);
    EXPECT_NO_THROW(EncodeEdgeLitEnergyCounters(plain, 0));
    TModule &relay = *Relay;
    EXPECT_THROW(EncodeEdgeLitEnergyCounters(relay, 0), Exception);
    // Written out with try and catch because the message is checked as well, which EXPECT_THROW
    // can't do; ADD_FAILURE covers the case where nothing is thrown.
    try {
        DecodeEdgeLitEnergyCounters(relay, 0);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Module does not support EnergyCounters"));
    }
}

// The second argument of Add() shows in the second byte of a record: false gives 60 FF, true
// repeats the address as in 61 61. The caption starts at the fifth byte. The analog list begins at
// 1880, twelve records of 20 bytes after 1640.
TEST_F(XEG4DLists, SensorRecordsAreTwentyBytesAndABadOneIsSkipped)
{
    Sensors[1]->GetSensor()->SetCaption(QStringLiteral("Bureau"));
    Panel->RemoteSensors.Add(Sensors[0]->GetSensor(), false);
    Panel->RemoteSensors.Add(Sensors[1]->GetSensor(), true);
    Panel->RemoteAnalogSensors.Add(Analog->AnalogInputs().GetItem(2), true);
    Panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(Panel->Memory(), {{1640, "60 FF"},
                                           {1660, "61 61 FF FF 42 75 72 65 61 75 FF"},
                                           {1680, "FF"},
                                           {1880, "30 0B"},
                                           {1900, "FF"}}));
    // A record naming a module without temperature sensor is skipped with a
    // log line; the records after it are still read.
    PutRows(Panel->Memory(), {{1640, "80 80"}, {1680, "60 60"}});
    // The relay named at 1640 is passed over without leaving a gap, so the sensor at 1660 becomes
    // entry 0 and the one put at 1680 becomes entry 1.
    EXPECT_NO_THROW(Panel->LoadFromMemory());
    ASSERT_EQ(Panel->RemoteSensors.GetCount(), 2);
    EXPECT_EQ(Panel->RemoteSensors.GetSensor(0)->Sensor, Sensors[1]->GetSensor());
    EXPECT_EQ(Panel->RemoteSensors.GetSensor(1)->Sensor, Sensors[0]->GetSensor());
    EXPECT_EQ(Panel->RemoteAnalogSensors.GetCount(), 1);
    EXPECT_TRUE(Logged(QStringLiteral("ITemperatureSensor")));
    // The pictures after the lists were read too.
    EXPECT_EQ(Panel->Pages().GetItem(0).Picture().Lines().GetLine(4).TextLeft, QStringLiteral("Ch. 1"));
}

// The lists hold pointers to channels of other modules. When such a module is removed, its entries
// have to go, or the next save would use freed memory.
TEST_F(XEG4DLists, ListsDropChannelsThatGo)
{
    Panel->EnergyCounters.Add(Counters->Button(1));
    Panel->RemoteSensors.Add(Sensors[0]->GetSensor(), true);
    Panel->RemoteSensors.Add(Sensors[1]->GetSensor(), true);
    Engine.Modules().Remove(Sensors[0]); // leaves the project and is freed
    // The module is freed by the removal, so the fixture's pointer must not be used again.
    Sensors[0] = nullptr;
    ASSERT_EQ(Panel->RemoteSensors.GetCount(), 1);
    EXPECT_EQ(Panel->RemoteSensors.GetSensor(0)->Sensor, Sensors[1]->GetSensor());
    // The remaining sensor moves up to the first place: bit 8 for the counter and bit 13 for the
    // sensor give 21 in the second mask byte, and the third is empty.
    Panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(Panel->Memory(), {{677, "21 00"}}));
    Panel->ResetToDefaults();
    EXPECT_EQ(Panel->RemoteSensors.GetCount(), 0);
    EXPECT_EQ(Panel->EnergyCounters.GetCount(), 0);
}

TEST_F(XEG4DLists, PageNamesCarryTheCaptions)
{
    Counters->Button(1)->SetCaption(QStringLiteral("Four"));
    Sensors[1]->GetSensor()->SetCaption(QStringLiteral("Cave"));
    Analog->AnalogInputs().GetItem(0)->SetCaption(QStringLiteral("Citerne"));
    Panel->EnergyCounters.Add(nullptr);
    Panel->EnergyCounters.Add(Counters->Button(1));
    Panel->RemoteSensors.Add(Sensors[1]->GetSensor(), true);
    Panel->RemoteAnalogSensors.Add(Analog->AnalogInputs().GetItem(0), true);
    // Built only after the captions and lists have been set, since the constructor reads the lists
    // once.
    TEdgeLitScreensaverStartupPageHelper helper(Panel);
    EXPECT_EQ(helper.Pages, (TEdgeLitPages{elpButtonPage1, elpButtonPage2, elpButtonPage3, elpButtonPage4, elpButtonPage5,
                                           elpButtonPage6, elpButtonPage7, elpButtonPage8, elpCounter1, elpCounter2,
                                           elpRemoteTemperature1, elpRemoteAnalog1, elpClock, elpCurrentPage}));
    // A place without a counter still has its page and a name, but no caption in brackets. The
    // same goes for a code beyond the end of a list, such as the second remote sensor below.
    EXPECT_EQ(helper.GetPageName(elpCounter1), QStringLiteral("Compteur à impulsions 1")) << "no counter there";
    EXPECT_EQ(helper.GetPageName(elpCounter2), QStringLiteral("Compteur à impulsions 2 (Four)"));
    EXPECT_EQ(helper.GetPageName(elpRemoteTemperature1), QStringLiteral("Capteur de temp. 1 (Cave)"));
    EXPECT_EQ(helper.GetPageName(elpRemoteAnalog1), QStringLiteral("Capteur analogique 1 (Citerne)"));
    EXPECT_EQ(helper.GetPageName(elpRemoteTemperature2), QStringLiteral("Capteur de temp. 2"));
    EXPECT_EQ(helper.GetPageName(elpButtonPage2), QStringLiteral("Page de boutons 2"));
    EXPECT_EQ(helper.IndexOfPage(elpLocalTemperature), 13) << "not listed: the last entry";
}

// The project file carries what module memory can't hold: texts, icons, font size and weight.
// Pixels are left out of this exchange.
TEST_F(XEG4DTest, ProjectFileDataOfThePages)
{
    auto panel = Panel();
    TEdgeLitPageFileData data = panel->GetEdgeLitPageFileData(3);
    EXPECT_EQ(data.FontSize, 12);
    EXPECT_FALSE(data.Bold);
    // The texts of a line are in the order left, centre, right. Page index 3 begins with channel 4
    // x 3 + 1 = 13 at the left, and its bottom text is channel 16.
    EXPECT_EQ(data.Lines[4].Texts[0], QStringLiteral("Ch. 13"));
    EXPECT_EQ(data.Lines[8].Texts[1], QStringLiteral("Ch. 16"));
    data.Bold = true;
    data.FontSize = 9;
    data.Lines[1].Texts = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QImage icon(6, 5, QImage::Format_Mono);
    icon.fill(1);
    data.Lines[1].Icons[2] = icon;
    // Kept for comparison, since setting new texts, an icon and a font must not redraw the page.
    // Otherwise opening a project would replace the picture read from the module.
    const QImage before = panel->Pages().GetItem(3).Picture().GetBitmap();
    panel->SetEdgeLitPageFileData(3, data);
    const TEdgeLitOledPicture &picture = panel->Pages().GetItem(3).Picture();
    EXPECT_TRUE(picture.Bold);
    EXPECT_EQ(picture.GetFontSize(), 9);
    EXPECT_EQ(picture.Lines().GetLine(1).TextCenter, QStringLiteral("b"));
    EXPECT_EQ(picture.Lines().GetLine(1).IconRight.size(), QSize(6, 5));
    EXPECT_TRUE(picture.Lines().GetLine(1).IconLeft.isNull());
    EXPECT_EQ(picture.GetBitmap(), before) << "the bitmap comes from module memory";
    EXPECT_EQ(panel->GetEdgeLitPageFileData(3), data);
    // Size 0 means that none is given and is turned into 12 when set, so it does not come back as
    // 0.
    data.FontSize = 0;
    panel->SetEdgeLitPageFileData(3, data);
    EXPECT_EQ(picture.GetFontSize(), 12) << "0 is the default size";

    // The palette remarks, kept in the project only.
    panel->SetPaletteRemark(9, QStringLiteral("vasque"));
    EXPECT_EQ(panel->GetPaletteCount(), 32);
    EXPECT_EQ(panel->GetPaletteRemark(9), QStringLiteral("vasque"));
}

} // namespace
} // namespace xeg4d_test
