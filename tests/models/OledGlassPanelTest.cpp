// The OLED glass panels XGL4D, XGL4H and XGL4E: channels and addresses,
// the defaults, both layouts of the 6660-byte image with their golden bytes,
// the screensaver bits above build 5695, the picture protection of pages
// whose address is missing, the complement snapshot of pages the module
// does not hold, the write listener and the lists resolved against an
// installation.

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/ModuleMemory.h"
#include "core/Modules.h"
#include "core/PowerSettings.h"
#include "models/OledGlassPanel.h"
#include "models/PushButtonsV2.h"
#include "models/TemperatureSensor.h"
#include "models/XWS1.h"

#include <gtest/gtest.h>

namespace oled_glass_panel_test {
namespace {

using namespace kit;

namespace {

// The 6660-byte image changes its layout between builds 4944 and 4945, so these two values sit on
// either side of that boundary.
constexpr int FirstLayoutBuild = 0x1350;  // 4944
constexpr int SecondLayoutBuild = 0x1351; // 4945
// 5695 is still written and read without the screensaver bits and 5696 with them. Both use the
// second layout.
constexpr int NoScreensaverBuild = 0x163F;
constexpr int ScreensaverBuild = 0x1640;

// A module of Type at Address in the panel's engine, made by the factory.
TModule *AddSource(TModule &panel, TModuleType type, std::uint8_t address, int build = 0)
{
    // The unique_ptr owns the module until release() hands it to the engine's module list, so an
    // exception while the build or address is being set does not leak it. The raw pointer is taken
    // before the release because module is empty afterwards.
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
    module->SetBuild(build);
    PlaceModule(*module, address);
    TModule *raw = module.get();
    panel.GetBrindo()->Modules().Add(module.release());
    return raw;
}

// Moves the panel's settings away from their defaults so that a value lost in a save and load
// shows up. For example the start page goes from 1 to 3, the intensity from 2 to 4 and the
// screensaver time from 15 to 40. It also adds three source modules to the panel's engine, at
// 0x60, 0x20 and 0x50, so those addresses must be free before the call.
void FillOledPanel(TOledGlassPanel_V2 &panel, const Initiators &initiators)
{
    panel.SetCaption(QStringLiteral("Entrée principale, écran"));
    // The two bytes of the layer differ, so a swapped byte order would be noticed.
    panel.SetLayer(0x0506);
    panel.SetTerminator(true);
    panel.SetBacklightIntensity(7);
    panel.SetDualModeLongPressedTime(2);
    // Channels 0, 17 and 9 belong to different address slots (0, 2 and 1), so the channel data is
    // exercised beyond the first eight buttons.
    panel.Button(0)->SetCaption(QStringLiteral("Hall"));
    panel.Button(17)->SetCaption(QStringLiteral("Terrasse"));
    panel.Button(9)->SetResponseTime(2);
    panel.GetPrograms().Alarm2().WakeUpTime.SetTime(7, 10);
    panel.TemperatureSensor().SetCaption(QStringLiteral("Bureau"));
    panel.TemperatureSensor().HeaterSet.SetTemperature(smDay, 20.5);
    panel.Thermostat().LockButtons = true;
    panel.Thermostat().TemporaryMode = true;
    panel.StartPage = 3;
    panel.GroupScroll = true;
    panel.ActionOnWake = false;
    panel.UseInfrared = true;
    panel.KeyBeep = false;
    panel.OledIntensity = 4;
    panel.Language = 3;
    panel.ShowClockPage = true;
    panel.TemperaturePages = true;
    panel.LocalSensorHidden = true;
    panel.AnalogPages = true;
    panel.Screensaver = false;
    panel.SetScreensaverTime(40);
    panel.ScreensaverPage = scrsvrpRemoteTemp2;
    // Page 0 is visible by default, which makes four visible pages. The bitmap number 8 - n gives
    // 6, 3 and 1 for pages 2, 5 and 7, whose defaults are 3, 6 and 8, so each page gets a picture
    // that is not its own default.
    for (int n : {2, 5, 7}) {
        TOledPage &page = panel.Pages().GetPage(n);
        page.Visible = true;
        page.ShowMemo = n != 5;
        page.Picture().Bitmap() = LoadOledPageBitmap(QStringLiteral("OLED_PAGE%1").arg(8 - n));
    }
    // The built-in bitmaps leave the two middle bands empty, so this is the only lit pixel there.
    // Row 16 is the top row of band 2, which makes it bit 0 of picture byte 2 * 128 + 64 = 320.
    panel.Pages().GetPage(0).Picture().Bitmap().setPixel(64, 16, qRgb(255, 255, 255));

    // The lists name modules of the installation.
    auto *sensor = dynamic_cast<TXTM1 *>(AddSource(panel, XTM1, 0x60));
    auto *meteo = dynamic_cast<TXWS1 *>(AddSource(panel, XWS1, 0x20));
    auto *counters = dynamic_cast<TXDI7 *>(AddSource(panel, XDI7, 0x50, TXDI7::FirstBuildWithCounters));
    // The second argument is the entry's Visible flag. One sensor is shown and the other hidden,
    // so both forms of the record are written.
    panel.GetRemoteSensors().Add(sensor->GetSensor(), true);
    panel.GetRemoteSensors().Add(meteo->GetSensor(), false);
    panel.GetRemoteAnalogSensors().Add(meteo->WindSensor(), true);
    counters->Button(1)->GetPowerSettings()->Factor = ef0_05;
    counters->SaveToMemory(); // the copies of the round trip read it from there
    // Buttons 1 and 3 are not adjacent, so an entry has to keep its own channel and cannot be
    // rebuilt from its position in the list.
    panel.GetEnergyCounters().Add(counters->Button(1));
    panel.GetEnergyCounters().Add(counters->Button(3));

    TProgramStep_V2 *step = panel.GetPrograms().Steps().Add();
    step->Channel = panel.Button(20);
    step->Time = QTime(22, 5);
    step->ActionCode = 1;
    const TBrindoActionsList actions = GetChannelActions(*panel.Button(26));
    // The action code is taken from the channel's own list, so it is valid for this channel. With
    // an empty list no action is added and the rest of the filling still holds.
    if (actions.GetCount() > 0)
        panel.Button(26)->Actions().Add(initiators.Button(1, 2), actions.GetItem(0).Code);
}

} // namespace

// The macro supplies module and initiators. The cast is to a reference, so a module of another
// class raises std::bad_cast instead of being filled through a null pointer.
MODEL_FILLER(XGL4D)
{
    FillOledPanel(dynamic_cast<TOledGlassPanel_V2 &>(module), initiators);
}

MODEL_FILLER(XGL4H)
{
    FillOledPanel(dynamic_cast<TOledGlassPanel_V2 &>(module), initiators);
}

MODEL_FILLER(XGL4E)
{
    FillOledPanel(dynamic_cast<TOledGlassPanel_V2 &>(module), initiators);
}

namespace {

// Adds a panel of the given build to the engine. The result is null if the type is not a
// TOledGlassPanel_V2, and the callers use it unchecked. A panel takes five addresses, 0x40 to 0x44
// by default, so further modules in the same engine need addresses outside that range.
TOledGlassPanel_V2 *AddPanel(TKitEngine &engine, TModuleType type, int build, std::uint8_t address = 0x40)
{
    return dynamic_cast<TOledGlassPanel_V2 *>(engine.AddModel(type, address, build));
}

// Checks a fresh panel at 0x40 before anything is loaded or changed; other tests rely on these
// defaults, such as page 0 alone being visible.
TEST(OledGlassPanel, ChannelsAddressesAndDefaults)
{
    TKitEngine engine;
    TOledGlassPanel_V2 *panel = AddPanel(engine, XGL4E, SecondLayoutBuild);
    ASSERT_EQ(panel->GetButtonCount(), 32);
    // The samples are the two ends of the first address, the first button of the second, one
    // inside it and the very last. Button 13, for instance, has id 1 << 5 = 32, address slot 13 /
    // 8 = 1 and internal id 14.
    for (int i : {0, 7, 8, 13, 31}) {
        TPushButton_V2 *button = panel->Button(i);
        EXPECT_EQ(button->GetId(), 1 << (i % 8)) << i;
        EXPECT_EQ(button->GetAddressIdx(), i / 8) << i;
        EXPECT_EQ(button->GetInternalId(), i + 1) << i;
        // Only the eight buttons of the first address have a mode capability.
        EXPECT_EQ(button->GetButtonModeCapability(), i < 8 ? 3 : 0) << i;
        EXPECT_EQ(button->GetResponseTime(), 0) << i;
        EXPECT_FALSE(button->GetOptions().Contains(coVirtual)) << i;
        EXPECT_EQ(button->GetCaption(), QStringLiteral("Bouton %1").arg(i + 1));
    }
    // The temperature sensor uses the fifth address slot, after the four slots of the buttons,
    // hence 0x40 + 4 = 0x44. Its outputs answer at the same address.
    EXPECT_EQ(panel->TemperatureSensor().GetAddressIdx(), 4);
    EXPECT_EQ(panel->TemperatureSensor().GetAddress(), 0x44);
    EXPECT_EQ(panel->TemperatureSensor().GetOutputs()->GetItem(3)->GetAddress(), 0x44);
    EXPECT_EQ(panel->GetLocalSensor(), &panel->TemperatureSensor());
    const TBusAddresses &addresses = panel->Addresses();
    ASSERT_EQ(addresses.GetCount(), 5);
    EXPECT_EQ(addresses.GetName(0), QStringLiteral("Boutons-poussoirs 1-8"));
    EXPECT_EQ(addresses.GetName(3), QStringLiteral("Boutons-poussoirs 25-32"));
    EXPECT_EQ(addresses.GetName(4), QStringLiteral("Thermostat"));
    // The first button slot has a type of its own, the second has another and the thermostat slot
    // a third.
    EXPECT_EQ((std::vector<int>{addresses.GetAddressType(0), addresses.GetAddressType(1), addresses.GetAddressType(4)}),
              (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(panel->GetCaptionSize(), 64);
    EXPECT_EQ(panel->GetMaxActions(), 83);
    EXPECT_EQ(panel->GetPrograms().Steps().GetMaxCount(), 159);

    for (int n = 0; n < 8; ++n) {
        const TOledPage &page = panel->Pages().GetPage(n);
        EXPECT_EQ(page.Visible, n == 0);
        EXPECT_FALSE(page.HasReceivedData);
        EXPECT_TRUE(page.Picture().Bold);
        // Each page shows four channels in text slots 6, 8, 5 and 3, in that order. Page index 5
        // therefore starts with "Chan. 21" in slot 6 and ends with "Chan. 24" in slot 3.
        EXPECT_EQ(page.Picture().GetText(6), QStringLiteral("Chan. %1").arg(4 * n + 1));
        EXPECT_EQ(page.Picture().GetText(8), QStringLiteral("Chan. %1").arg(4 * n + 2));
        EXPECT_EQ(page.Picture().GetText(5), QStringLiteral("Chan. %1").arg(4 * n + 3));
        EXPECT_EQ(page.Picture().GetText(3), QStringLiteral("Chan. %1").arg(4 * n + 4));
        EXPECT_EQ(page.Picture().Bitmap(), LoadOledPageBitmap(QStringLiteral("OLED_PAGE%1").arg(n + 1)));
    }
    EXPECT_EQ(panel->StartPage, 1);
    EXPECT_TRUE(panel->ActionOnWake);
    EXPECT_TRUE(panel->Screensaver);
    EXPECT_EQ(panel->GetScreensaverTime(), 15);
    EXPECT_EQ(panel->ScreensaverPage, scrsvrpStartupPage);
    EXPECT_EQ(panel->OledIntensity, 2);
    // Both calls are ignored and the time stays at 15. The image stores the time doubled in one
    // byte, with bit 0 used by a flag, so 128 would not fit.
    panel->SetScreensaverTime(14);
    panel->SetScreensaverTime(128);
    EXPECT_EQ(panel->GetScreensaverTime(), 15);
}

TEST(OledGlassPanel, IntensityAndScreensaverCodes)
{
    // Every level must survive being formatted and parsed again.
    for (int level = 0; level <= 4; ++level)
        EXPECT_EQ(ParseOledIntensity(FormatOledIntensity(static_cast<std::uint8_t>(level))), level);
    EXPECT_EQ(FormatOledIntensity(0), 15);
    EXPECT_EQ(FormatOledIntensity(4), 255);
    // Both values come out as level 2, which is also the level of a new panel.
    EXPECT_EQ(ParseOledIntensity(64), 2);
    EXPECT_EQ(ParseOledIntensity(0), 2);
    // The list holds the ends of each run of codes: energy 8 to 11, local temperature 12, remote
    // temperatures 13 to 24, analog sensors 25 to 28, then clock 29 and start page 31. No code
    // exceeds 31, because the image keeps it in the upper five bits of a byte.
    const std::vector<std::pair<TScreensaverPage, int>> codes = {
        {scrsvrpEnergy1, 8},     {scrsvrpEnergy4, 11},  {scrsvrpLocalTemp, 12},   {scrsvrpRemoteTemp1, 13},
        {scrsvrpRemoteTemp12, 24}, {scrsvrpAnalogSensor1, 25}, {scrsvrpAnalogSensor4, 28}, {scrsvrpClock, 29},
        {scrsvrpStartupPage, 31}};
    for (const auto &[page, code] : codes)
        EXPECT_EQ(ScreensaverPageCode(page), code) << int(page);
}

// The first layout, golden: the display bytes and where the lists go.
TEST(OledGlassPanel, FirstLayoutBytes)
{
    struct Case
    {
        TModuleType Type;
        // Expected state of bit 7 in byte 752: clear for XGL4D, set for the other two types.
        std::uint8_t ModelBit;
        std::uint8_t Panel;
        std::uint8_t Sensor;
    };
    TKitEngine engine;
    // All three panels live in one engine. Their addresses are 8 apart, which leaves room for the
    // five each one takes, and the sensors lie above them.
    for (const Case c : {Case{XGL4D, 0x00, 0x40, 0x61}, Case{XGL4H, 0x80, 0x48, 0x62}, Case{XGL4E, 0x80, 0x50, 0x63}}) {
        TOledGlassPanel_V2 *panel = AddPanel(engine, c.Type, FirstLayoutBuild, c.Panel);
        auto *sensor = dynamic_cast<TXTM1 *>(engine.AddModel(XTM1, c.Sensor));
        sensor->GetSensor()->SetCaption(QStringLiteral("Cave"));
        panel->GetRemoteSensors().Add(sensor->GetSensor(), true);
        panel->StartPage = 0;
        panel->GroupScroll = true;
        panel->OledIntensity = 3;
        panel->Language = 5;
        panel->ShowClockPage = true;
        panel->AnalogPages = true; // not in this layout
        // Together with page 0, visible by default, this gives the mask 0x03 in byte 755.
        panel->Pages().GetPage(1).Visible = true;
        panel->SaveToMemory();
        // Start page 0: none of bits 0-2; group scroll, action on wake, key beep, model flag.
        const std::string display = HexText({static_cast<std::uint8_t>(0x08 | 0x10 | 0x40 | c.ModelBit), 127, 5, 0x03,
                                             0x10, 0x01});
        // A sensor record starts with the address, repeated for a visible entry, followed by the
        // caption "Cave" in ASCII and a closing FF.
        const std::string record = HexText({c.Sensor, c.Sensor, 0x43, 0x61, 0x76, 0x65, 0xFF});
        // Records are 18 bytes long, so the second would begin at 830 + 18 = 848, where FF marks
        // the end of the list. The analog list at 1048 is empty in the same way. The c_str()
        // pointers stay valid because both strings outlive the check.
        EXPECT_TRUE(ImageHas(panel->Memory(),
                             {{752, display.c_str()}, {830, record.c_str()}, {848, "FF"}, {1048, "FF"}, {748, "FF FF"}}))
            << int(c.Type);
    }
}

TEST(OledGlassPanel, SecondLayoutBytesAndScreensaverBits)
{
    TKitEngine engine;
    // The panel itself is of build 4945. The build passed to the save and load calls below decides
    // about the screensaver bits, not the panel's own.
    TOledGlassPanel_V2 *panel = AddPanel(engine, XGL4D, SecondLayoutBuild);
    auto *counters = dynamic_cast<TXDI7 *>(engine.AddModel(XDI7, 0x50));
    panel->SetCaption(QStringLiteral("Cuisine"));
    panel->SetLayer(0x0102);
    panel->SetTerminator(true);
    panel->SetScreensaverTime(30);
    panel->ScreensaverPage = scrsvrpRemoteTemp5;
    panel->Language = 2;
    panel->OledIntensity = 1;
    panel->Screensaver = true;
    panel->AnalogPages = true;
    panel->Pages().GetPage(3).ShowMemo = true;
    TPowerSettings &first = *counters->Button(0)->GetPowerSettings();
    first.Factor = ef2_50;
    first.UnitType = cuLiter;
    TPowerSettings &second = *counters->Button(1)->GetPowerSettings();
    second.Factor = ef0_01;
    second.UnitType = cuKilowattHour;
    panel->GetEnergyCounters().Add(counters->Button(0));
    panel->GetEnergyCounters().Add(counters->Button(1));

    // Build argument 5695: no screensaver bits.
    panel->SaveToMemoryForBuild(NoScreensaverBuild);
    // Byte 751 is the memo mask, 08 for page 3, and 755 the visibility mask, 01 for page 0. Byte
    // 754 holds only the language, 2. The layer 0x0102 is stored low byte first at 2492 and the
    // caption follows at 2494. Its 64 bytes end at 2557, so the last one is still FF.
    EXPECT_TRUE(ImageHas(panel->Memory(), {{750, "01 08 D1 1F 02 01 83 00 50 01"},
                                           {830, "0D FD"},
                                           {2490, "00 00 02 01 43 75 69 73 69 6E 65 FF"},
                                           {2557, "FF FF"}}));
    // 5696: time x 2 in 750, the page code x 8 in 754.
    panel->SaveToMemoryForBuild(ScreensaverBuild);
    // 30 * 2 plus the screensaver flag in bit 0 gives 61 = 0x3D. Remote temperature 5 has code 13
    // + 4 = 17, and 17 * 8 = 136 = 0x88 joined with language 2 gives 0x8A.
    EXPECT_TRUE(ImageHas(panel->Memory(), {{750, "3D"}, {754, "8A"}}));
    EXPECT_EQ(panel->Memory().GetByte(754) & 0xF8, 136);

    // Read back: at 5695 the screensaver fields stay, at 5696 they are taken.
    TOledGlassPanel_V2 *copy = AddPanel(engine, XGL4D, SecondLayoutBuild, 0x70);
    // The copy receives bare bytes, so the values checked below that differ from its defaults can
    // only come from the load calls.
    for (int a = 0; a < panel->Memory().GetSize(); ++a)
        copy->Memory().SetByteRaw(a, panel->Memory().GetByte(a));
    copy->LoadFromMemoryForBuild(NoScreensaverBuild);
    EXPECT_EQ(copy->GetScreensaverTime(), 15);
    EXPECT_EQ(copy->ScreensaverPage, scrsvrpStartupPage);
    // Byte 754 now holds 0x8A, yet the language is 2 even at build 5695, so the upper five bits
    // must be masked off when it is read.
    EXPECT_EQ(copy->Language, 2);
    EXPECT_TRUE(copy->GetTerminator());
    EXPECT_TRUE(copy->Pages().GetPage(3).ShowMemo);
    EXPECT_EQ(copy->GetEnergyCounters().GetCount(), 2);
    copy->LoadFromMemoryForBuild(ScreensaverBuild);
    EXPECT_EQ(copy->GetScreensaverTime(), 30);
    EXPECT_EQ(copy->ScreensaverPage, scrsvrpRemoteTemp5);
    EXPECT_EQ(copy->GetCaption(), QStringLiteral("Cuisine"));
    EXPECT_EQ(copy->GetLayer(), 0x0102);

    // Pages whose code bits lie inside another's: the first in the search order wins.
    copy->Memory().SetByte(754, 0xF8);
    // 0xF8 is 31 * 8. The bits of every other page code are contained in 31, so the start page has
    // to be tried before the others.
    copy->LoadFromMemoryForBuild(ScreensaverBuild);
    EXPECT_EQ(copy->ScreensaverPage, scrsvrpStartupPage);
    // 29 is 11101 in binary and contains the bits of 8, 12, 13, 24, 25 and 28, among others. The
    // clock must therefore be tried before those pages.
    copy->Memory().SetByte(754, 29 * 8);
    copy->LoadFromMemoryForBuild(ScreensaverBuild);
    EXPECT_EQ(copy->ScreensaverPage, scrsvrpClock);
    // A caption that begins with a zero byte keeps the current one.
    copy->Memory().SetByte(2494, 0);
    // The caption is set on the object only. Memory still has the zero at 2494, where the caption
    // field starts, when the load runs.
    copy->SetCaption(QStringLiteral("Gardé"));
    copy->LoadFromMemoryForBuild(ScreensaverBuild);
    EXPECT_EQ(copy->GetCaption(), QStringLiteral("Gardé"));
}

// The two bytes before the layer become write-protected as soon as the build selects the second
// layout. The neighbours 2489 and 2492 show that the protection covers exactly these two.
TEST(OledGlassPanel, ProtectedBytesFollowTheBuild)
{
    TKitEngine engine;
    TOledGlassPanel_V2 *panel = AddPanel(engine, XGL4E, FirstLayoutBuild);
    EXPECT_FALSE(panel->Memory().IsWriteProtected(2490));
    panel->SetBuild(SecondLayoutBuild);
    EXPECT_TRUE(panel->Memory().IsWriteProtected(2490));
    EXPECT_TRUE(panel->Memory().IsWriteProtected(2491));
    EXPECT_FALSE(panel->Memory().IsWriteProtected(2492));
    EXPECT_FALSE(panel->Memory().IsWriteProtected(2489));
}

// Slot 1 unassigned: pages 3 and 4 (indices 2, 3) are protected, decode as
// not received and are never counted as changed.
TEST(OledGlassPanel, PagesOfAMissingAddressAreProtected)
{
    TKitEngine engine;
    TOledGlassPanel_V2 *panel = AddPanel(engine, XGL4E, SecondLayoutBuild);
    TModuleMemory &memory = panel->Memory();
    panel->AfterLoad(); // the kit placed the addresses without their event
    // Pages 2 and 3 are those of slot 1, and page 4 is the first one of slot 2.
    for (int page : {2, 3, 4})
        EXPECT_FALSE(memory.IsReadProtected(2560 + 512 * page));
    // An address carries eight channels and a page four, so slot s serves pages 2s and 2s + 1.
    // Removing slot 1 protects bytes 3584 to 4607.
    panel->Addresses().SetAddress(1, TBusAddresses::Unassigned);
    for (int page = 0; page < 8; ++page) {
        const bool expected = page == 2 || page == 3;
        // The first and last byte of each 512-byte picture, to catch a range that is off by one.
        for (int a : {2560 + 512 * page, 2560 + 512 * page + 511}) {
            EXPECT_EQ(memory.IsReadProtected(a), expected) << a;
            EXPECT_EQ(memory.IsWriteProtected(a), expected) << a;
        }
    }
    // The byte just before the first picture belongs to no page and stays readable.
    EXPECT_FALSE(memory.IsReadProtected(2559));

    // Makes all eight pages visible through the mask in byte 755. The snapshot is taken after this
    // change, so the memory starts out unchanged and pages 2 and 3 are visible but cannot be
    // received.
    memory.SetByte(755, 0xFF);
    memory.TakeSnapshot();
    panel->LoadFromMemory();
    for (int page = 0; page < 8; ++page) {
        EXPECT_TRUE(panel->Pages().GetPage(page).Visible);
        EXPECT_EQ(panel->Pages().GetPage(page).HasReceivedData, page != 2 && page != 3) << page;
    }
    // Unreceived but protected: the snapshot is not complemented.
    panel->SaveToMemory();
    for (int a = 2560 + 512 * 2; a < 2560 + 512 * 4; ++a)
        ASSERT_FALSE(memory.IsChanged(a)) << a;

    // The address given back: the pictures are free again.
    panel->Addresses().SetAddress(1, 0x41);
    // Giving the slot an address again must lift the protection without reloading the panel.
    EXPECT_FALSE(memory.IsWriteProtected(2560 + 512 * 3));
}

// Saving a visible page that was never received turns its part of the snapshot into the complement
// of the new bytes. Every byte then counts as changed, so the whole picture differs and not just a
// few bytes of it.
TEST(OledGlassPanel, UnreceivedVisiblePageDiffersWhollyFromTheSnapshot)
{
    TKitEngine engine;
    TOledGlassPanel_V2 *panel = AddPanel(engine, XGL4H, SecondLayoutBuild);
    // This first save fills the image and the snapshot copies it, so before the second save no
    // byte is marked as changed.
    panel->SaveToMemory();
    panel->Memory().TakeSnapshot();
    // Page 0 is visible by default and would be complemented like page 4 if it were not marked as
    // received.
    panel->Pages().GetPage(0).HasReceivedData = true;
    panel->Pages().GetPage(4).Visible = true; // not received
    panel->SaveToMemory();
    const TModuleMemory &memory = panel->Memory();
    for (int a = 2560; a < 2560 + 512; ++a)
        ASSERT_FALSE(memory.IsChanged(a)) << a;
    for (int a = 2560 + 512 * 4; a < 2560 + 512 * 5; ++a) {
        ASSERT_TRUE(memory.IsChanged(a)) << a;
        // ~ works on int, so the cast brings the result back to one byte: 0x0F becomes 0xF0, not
        // -16.
        ASSERT_EQ(memory.GetSnapshotByte(a), static_cast<std::uint8_t>(~memory.GetByte(a))) << a;
    }
}

// After a write only the visible pages whose address is assigned and whose
// picture the write covered count as received.
TEST(OledGlassPanel, WriteMarksOnlyWrittenPicturesReceived)
{
    TKitEngine engine;
    TOledGlassPanel_V2 *panel = AddPanel(engine, XGL4E, SecondLayoutBuild);
    // Slot 2 serves pages 4 and 5. Page 4 is made visible below but has no address.
    panel->Addresses().SetAddress(2, TBusAddresses::Unassigned);
    for (int n : {0, 1, 4, 6})
        panel->Pages().GetPage(n).Visible = true;
    // Imitates a completed transfer without a bus: the range is entered, Current is placed just
    // past Last, and the finishing step is called directly.
    const auto finish = [panel](TTransferMode mode, int first, int last) {
        TTransfer &transfer = panel->Transfer();
        transfer.Mode = mode;
        transfer.First = first;
        transfer.Last = last;
        transfer.Current = last + 1;
        panel->DoTransferFinished();
    };
    const auto received = [panel] {
        std::vector<int> pages;
        for (int n = 0; n < 8; ++n)
            if (panel->Pages().GetPage(n).HasReceivedData)
                pages.push_back(n);
        return pages;
    };
    // 3071 is 2560 + 511, the last byte of page 0. Page 1 is visible too but lies outside the
    // range, so it stays unreceived.
    finish(tmWrite, 0, 3071); // the first picture only
    EXPECT_EQ(received(), std::vector<int>{0});
    // The range now covers the image to its last byte, 6659. Page 4 is still left out for want of
    // an address, and pages 2, 3, 5 and 7 because they are not visible.
    finish(tmWrite, 0, 6659);
    EXPECT_EQ(received(), (std::vector<int>{0, 1, 6}));
}

// The lists of the second layout against a small installation; a module
// leaving the project takes its entries out of the panel.
TEST(OledGlassPanel, ListsResolveAndFollowTheInstallation)
{
    TKitEngine engine;
    TOledGlassPanel_V2 *panel = AddPanel(engine, XGL4E, ScreensaverBuild);
    FillOledPanel(*panel, engine);
    panel->SaveToMemory();
    // The record of the visible sensor repeats its address, 60 60, while the hidden one at 832 +
    // 18 = 850 has FF as its second byte. The FF at 868 ends the list. The wind sensor's entry at
    // 1048 starts with the address of its module, 0x20.
    EXPECT_TRUE(ImageHas(panel->Memory(), {{757, "02"}, {832, "60 60"}, {850, "20 FF"}, {868, "FF"}, {1048, "20 08"}}));

    // The copy is in the same engine, because the addresses in its lists are resolved against the
    // modules installed there.
    TOledGlassPanel_V2 *copy = AddPanel(engine, XGL4E, ScreensaverBuild, 0x70);
    for (int a = 0; a < panel->Memory().GetSize(); ++a)
        copy->Memory().SetByteRaw(a, panel->Memory().GetByte(a));
    copy->LoadFromMemory();
    ASSERT_EQ(copy->GetRemoteSensors().GetCount(), 2);
    EXPECT_TRUE(copy->GetRemoteSensors().GetSensor(0)->Visible);
    EXPECT_FALSE(copy->GetRemoteSensors().GetSensor(1)->Visible);
    ASSERT_EQ(copy->GetRemoteAnalogSensors().GetCount(), 1);
    ASSERT_EQ(copy->GetEnergyCounters().GetCount(), 2);

    TModule *meteo = engine.Modules().FindByAddress(0x20);
    // This module supplies both a temperature sensor and the wind sensor, so removing it shortens
    // two lists at once, in the copy as well as in the original panel. Only the sensor at 0x60
    // remains.
    engine.Modules().Remove(meteo);
    EXPECT_EQ(copy->GetRemoteSensors().GetCount(), 1);
    EXPECT_EQ(copy->GetRemoteAnalogSensors().GetCount(), 0);
    EXPECT_EQ(panel->GetRemoteAnalogSensors().GetCount(), 0);
    // Both counters are channels of this one module, so the list becomes empty.
    engine.Modules().Remove(engine.Modules().FindByAddress(0x50));
    EXPECT_EQ(copy->GetEnergyCounters().GetCount(), 0);
}

// The project file's view of the pages: icons in slots 1-4, the flags and colours.
TEST(OledGlassPanel, PageFileData)
{
    TKitEngine engine;
    TOledGlassPanel_V2 *panel = AddPanel(engine, XGL4D, SecondLayoutBuild);
    TOledPageFileData data = panel->GetOledPageFileData(5);
    EXPECT_EQ(data.Texts[6], QStringLiteral("Chan. 21"));
    EXPECT_EQ(data.ForeColor, 0xFFFFFF);
    data.HasReceivedData = true;
    data.BackColor = 0x0000FF;
    data.Texts[1] = QStringLiteral("Milieu");
    // Icons in the file data count from 0 and picture slots from 1, so index 3 arrives in slot 4.
    // Slot 0 has no place in the file data and stays empty.
    data.Icons[3] = QImage(4, 4, QImage::Format_RGB32);
    data.Visible = true;
    panel->SetOledPageFileData(5, data);
    const TOledPage &page = panel->Pages().GetPage(5);
    EXPECT_TRUE(page.HasReceivedData);
    // Visible is reported by the getter but not taken over by the setter, so the page stays hidden
    // although data says true.
    EXPECT_FALSE(page.Visible);
    EXPECT_EQ(page.Picture().BackColor, 0x0000FFu);
    EXPECT_EQ(page.Picture().GetText(1), QStringLiteral("Milieu"));
    EXPECT_FALSE(page.Picture().GetIcon(4).isNull());
    EXPECT_TRUE(page.Picture().GetIcon(0).isNull());
    // The flag has to match the page's real state again before the whole structure can compare
    // equal.
    data.Visible = false;
    EXPECT_EQ(panel->GetOledPageFileData(5), data);
}

} // namespace

} // namespace
} // namespace oled_glass_panel_test
