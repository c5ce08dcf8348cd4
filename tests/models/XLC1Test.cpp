// The LCD panel XLC1: buttons on four addresses, the pages and their texts,
// the 2560-byte map with its end marker, the line functions of the page
// editor, the energy counters it shows and the button reports.

#include "ModelKit.h"
#include "ThermostatTesting.h"

#include "core/ActionLookup.h"
#include "core/ChannelActions.h"
#include "core/Frame.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "core/ModuleMemory.h"
#include "models/PushButtonsV2.h"
#include "models/RemoteSensors.h"
#include "models/XLC1.h"

#include <gtest/gtest.h>

namespace xlc1_test {
namespace {

using namespace kit;

// The values differ from the defaults checked in the Defaults test further down, so a field that
// is dropped on the way to or from the image shows up as a difference. Page and button indexes are
// 0-based: GetPage(5) is page 6 and Button(9) is button 10.
MODEL_FILLER(XLC1)
{
    auto &panel = dynamic_cast<TXLC1 &>(module);
    panel.SetCaption(QStringLiteral("Bureau"));
    panel.SetMasterClock(true);
    panel.BatteryWarning = true;
    panel.Language = 3;
    panel.LedIntensity = 20;
    panel.LedBacklightIntensity = 200;
    panel.ModuleLongPressedDelay = 1;
    panel.DayTimer().Time = QTime(6, 30);
    panel.DayTimer().Value = 44;
    panel.NightTimer().Time = QTime(22, 15);
    panel.NightTimer().Value = 9;
    panel.Pages().AutoReturn = true;
    panel.Pages().ShowClock = true;
    panel.Pages().GetPage(1).Visible = false;
    panel.Pages().GetPage(5).Visible = true;
    panel.Pages().GetPage(5).Line1 = QStringLiteral("Salon");
    // SpreadText pads between the two words to the full line width: 4 characters, 9 spaces and 3
    // characters make 16.
    panel.Pages().GetPage(5).Line2 = SpreadText(QStringLiteral("Haut"), QStringLiteral("Bas"), 16);
    panel.Button(9)->SetCaption(QStringLiteral("Volet cuisine"));
    panel.Button(9)->SetResponseTime(2);
    panel.Button(30)->SetBacklight(true);
    panel.GetPrograms().Alarm2().WakeUpTime.SetTime(5, 55);
    panel.GetPrograms().Calendar().SunriseEnabled = false;
    TProgramStep_V2 *step = panel.GetPrograms().Steps().Add();
    // The step points at a button of this same panel, so a copy has to end up pointing at its own
    // button 18.
    step->Channel = panel.Button(17);
    step->Time = QTime(20, 45);
    step->ActionCode = 1;
    const TBrindoActionsList actions = GetChannelActions(*panel.Button(12));
    // The action list may be empty, and GetItem(0) is asked for only when there is an entry.
    if (actions.GetCount() > 0)
        panel.Button(12)->Actions().Add(initiators.Button(2, 5), actions.GetItem(0).Code);
    // Two energy counters of a seven-input module of the same project.
    auto *engine = dynamic_cast<TKitEngine *>(panel.GetBrindo());
    // The counters need a second module, which is added through the kit's engine. With another
    // engine the filler stops here and the panel keeps an empty counter list.
    if (!engine)
        return;
    auto *inputs = dynamic_cast<TXDI7 *>(engine->AddModel(XDI7, 0x20));
    inputs->Button(2)->SetCaption(QStringLiteral("Chauffe-eau"));
    inputs->SaveToMemory(); // the round trip copies it from its image
    // The third input goes in before the first, so list order and input order differ and a reader
    // that sorted the counters would be noticed.
    panel.GetEnergyCounters().Add(inputs->Button(2));
    panel.GetEnergyCounters().Add(inputs->Button(0));
}

namespace {

constexpr std::uint8_t Address = 0x40;

// A test may call this several times on one engine; the panels then share address 0x40 and are
// told apart only by their references. The cast to a reference throws if the engine hands back
// another type.
TXLC1 &AddPanel(TKitEngine &engine, int build = 0x0102)
{
    return dynamic_cast<TXLC1 &>(*engine.AddModel(XLC1, Address, build));
}

// Encodes Panel and hands back a fresh panel that decoded the bytes with Rows
// put over them.
TXLC1 &Reread(TKitEngine &engine, TXLC1 &panel, std::initializer_list<ImageRow> rows = {})
{
    // The order matters: the image must be encoded before it is copied, and the rows go in after
    // the copy so that they replace bytes of the fresh panel only. Panel keeps its own image,
    // which tests still compare after this call. The fresh panel gets the same build.
    panel.SaveToMemory();
    TXLC1 &copy = AddPanel(engine, panel.GetBuild());
    panel.Memory().CopyTo(copy.Memory());
    PutRows(copy.Memory(), rows);
    copy.LoadFromMemory();
    return copy;
}

// Button i answers on address 0x40 + i / 8 with the Id 1 << (i % 8). Index 18, for example, is
// button 19: address 0x42, Id 0x04. The report tests below rely on this layout.
TEST(XLC1, ButtonsOnFourAddresses)
{
    TKitEngine engine;
    TXLC1 &panel = AddPanel(engine);
    EXPECT_EQ(panel.Memory().GetSize(), 2560);
    EXPECT_TRUE(panel.GetDynamicAddress());
    ASSERT_EQ(panel.Addresses().GetCount(), 4);
    const char *names[] = {"Boutons-poussoirs 1-8", "Boutons-poussoirs 9-16", "Boutons-poussoirs 17-24",
                           "Boutons-poussoirs 25-32"};
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(panel.Addresses().GetName(slot), QString::fromUtf8(names[slot]));
        // The main address has type 0 and the three further ones type 1. Without a scan they
        // simply follow the main address, 0x40 to 0x43.
        EXPECT_EQ(panel.Addresses().GetAddressType(slot), slot == 0 ? 0 : 1);
        EXPECT_EQ(panel.Addresses().GetAddress(slot), Address + slot);
    }
    // The hub takes channel 0 ahead of the 32 buttons, which is why a button's channel index is
    // its 0-based index plus one.
    ASSERT_EQ(panel.Channels().GetCount(), 33);
    EXPECT_EQ(panel.Channels().GetItem(0), &panel.Hub());
    ASSERT_EQ(panel.PushButtons().GetCount(), 32);
    for (int i = 0; i < 32; ++i) {
        const TPushButton_V2 &button = *panel.Button(i);
        EXPECT_EQ(button.GetId(), 1 << (i % 8)) << i;
        EXPECT_EQ(button.GetAddress(), Address + i / 8) << i;
        EXPECT_EQ(button.GetInternalId(), i + 1);
        EXPECT_EQ(button.GetChannelIdx(), i + 1);
        EXPECT_TRUE(button.GetHasFeedback());
        EXPECT_EQ(button.GetCaption(), QStringLiteral("Bouton %1").arg(i + 1));
        EXPECT_EQ(button.GetCaptionSize(), 16);
        EXPECT_EQ(button.GetResponseTime(), 0);
        EXPECT_FALSE(button.GetBacklight());
    }
    const TProgramStepGroup &group = panel.GetPrograms().Group();
    ASSERT_EQ(group.GetCount(), 1);
    EXPECT_EQ(group.GetItem(0)->ActionListType(), 0);
    EXPECT_EQ(panel.GetPrograms().Steps().GetMaxCount(), 170);
    EXPECT_EQ(panel.GetProgramStatusIndex(), 6);
    EXPECT_TRUE(panel.GetTime().HasDate);
}

TEST(XLC1, Defaults)
{
    TKitEngine engine;
    TXLC1 &panel = AddPanel(engine);
    TLcdPages &pages = panel.Pages();
    ASSERT_EQ(pages.GetCount(), 8);
    EXPECT_FALSE(pages.AutoReturn);
    EXPECT_FALSE(pages.ShowClock);
    // Two pages are in use on a new panel: page 1 because it is always visible, page 2 through its
    // Visible flag alone.
    for (int n = 0; n < 8; ++n) {
        const TLcdPage &page = pages.GetPage(n);
        EXPECT_EQ(page.AlwaysVisible, n == 0) << n;
        EXPECT_EQ(page.Visible, n < 2) << n;
        EXPECT_EQ(page.IsUsed(), n < 2) << n;
    }
    // Each page names four channels, clockwise from the top left, so the second line runs
    // backwards. Page index n starts at CH 4n + 1: index 7 shows CH29 and CH30 above CH32 and
    // CH31. The gap shrinks from 10 to 8 spaces as the numbers grow, and the line stays 16 wide.
    EXPECT_EQ(pages.GetPage(0).Line1, QStringLiteral("CH1          CH2"));
    EXPECT_EQ(pages.GetPage(0).Line2, QStringLiteral("CH4          CH3"));
    EXPECT_EQ(pages.GetPage(7).Line1, QStringLiteral("CH29        CH30"));
    EXPECT_EQ(pages.GetPage(7).Line2, QStringLiteral("CH32        CH31"));
    // Page indexes run from 0 to 7; the first one past the end throws and yields no page.
    EXPECT_THROW(pages.GetPage(8), Exception);
    EXPECT_EQ(panel.LedIntensity, 58);
    EXPECT_EQ(panel.LedBacklightIntensity, 1);
    EXPECT_EQ(panel.ModuleLongPressedDelay, 0);
    EXPECT_EQ(panel.Language, 0);
    EXPECT_EQ(panel.DayTimer().Time, QTime(7, 0));
    EXPECT_EQ(panel.DayTimer().Value, 51);
    EXPECT_EQ(panel.NightTimer().Time, QTime(23, 0));
    EXPECT_EQ(panel.NightTimer().Value, 20);
    EXPECT_EQ(panel.GetEnergyCounters().GetCount(), 0);

    // A fresh page list returns to page one; the panel's reset says no.
    EXPECT_TRUE(TLcdPages(2).AutoReturn);
    EXPECT_TRUE(TLcdPages(2).GetPage(1).Visible);

    // Master clock and battery warning survive a reset.
    panel.SetMasterClock(true);
    panel.BatteryWarning = true;
    // This text is here to be undone: its return to the default proves that the reset ran, so the
    // two flags that stay true were really spared. Index 4 gives 4 * 4 + 1, hence CH17.
    panel.Pages().GetPage(4).Line1 = QStringLiteral("x");
    panel.ResetToDefaults();
    EXPECT_TRUE(panel.GetMasterClock());
    EXPECT_TRUE(panel.BatteryWarning);
    EXPECT_EQ(panel.Pages().GetPage(4).Line1, QStringLiteral("CH17        CH18"));
}

// The image of a new panel.
TEST(XLC1, DefaultImage)
{
    TKitEngine engine;
    TXLC1 &panel = AddPanel(engine);
    panel.SaveToMemory();
    EXPECT_TRUE(ImageHas(panel.Memory(),
                         {{0, "42 6F 75 74 6F 6E 20 31 FF FF FF FF FF FF FF FF"},
                          {620, "42 6F 75 74 6F 6E 20 33 32 FF"},
                          {640, "40 99 01 3A"},
                          {705, "00 07 00 33 17 00 14 FF"},
                          {783, "FF 03 00 FF"},
                          {799, "FF"},
                          {1280, "00 00 00 00 00 00"},
                          {2294, "00 00 00 00 00 00 FF FF FF FF"},
                          {2304, "43 48 31 20 20 20 20 20 20 20 20 20 20 43 48 32"},
                          {2320, "43 48 34 20 20 20 20 20 20 20 20 20 20 43 48 33"},
                          {2528, "43 48 32 39 20 20 20 20 20 20 20 20 43 48 33 30"},
                          {2544, "43 48 33 32 20 20 20 20 20 20 20 20 43 48 33 FF"}}));
}

// Nearly every setting gets a value other than its default, and the day timer's value and the
// night timer's time are left alone to show that neighbouring bytes are not disturbed.
TEST(XLC1, SettingsBytes)
{
    TKitEngine engine;
    TXLC1 &panel = AddPanel(engine);
    panel.SetMasterClock(true);
    panel.Pages().ShowClock = true;
    panel.ModuleLongPressedDelay = 1;
    panel.LedIntensity = 64;
    panel.LedBacklightIntensity = 255;
    panel.Language = 2;
    panel.DayTimer().Time = QTime(8, 5);
    panel.NightTimer().Value = 0;
    panel.Pages().GetPage(0).Visible = false; // always visible: still in use
    panel.Pages().GetPage(1).Visible = false;
    panel.Pages().GetPage(7).Visible = true;
    // Page 4 is in use only through AlwaysVisible, which shows that the page byte is written from
    // either flag and not from Visible alone.
    panel.Pages().GetPage(3).AlwaysVisible = true;
    panel.Pages().GetPage(3).Visible = false;
    panel.SaveToMemory();
    // The low bits of byte 705 are master clock (0x01), battery warning (0x02), auto return (0x04)
    // and clock display (0x08), so 09 is the first and the last. Byte 784 sets the bits of pages
    // 1, 4 and 8: 0x01 + 0x08 + 0x80 = 0x89. Byte 785 is the language.
    EXPECT_TRUE(ImageHas(panel.Memory(), {{640, "80 99 FF 40"}, {705, "09 08 05 33 17 00 00"}, {784, "89 02"}}));

    TXLC1 &copy = Reread(engine, panel);
    EXPECT_TRUE(copy.GetMasterClock());
    EXPECT_FALSE(copy.BatteryWarning);
    EXPECT_FALSE(copy.Pages().AutoReturn);
    EXPECT_TRUE(copy.Pages().ShowClock);
    EXPECT_EQ(copy.ModuleLongPressedDelay, 1);
    EXPECT_EQ(copy.LedIntensity, 64);
    EXPECT_EQ(copy.LedBacklightIntensity, 255);
    EXPECT_EQ(copy.Language, 2);
    EXPECT_EQ(copy.DayTimer().Time, QTime(8, 5));
    // Byte 784 reads into Visible; AlwaysVisible is not read.
    const bool visible[] = {true, false, false, true, false, false, false, true};
    // The flags do not come back as they were set. Pages 1 and 4 went out with Visible false and
    // return with it true, and page 4 loses its AlwaysVisible, which stays at the default of a new
    // panel.
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(copy.Pages().GetPage(n).Visible, visible[n]) << n;
        EXPECT_EQ(copy.Pages().GetPage(n).AlwaysVisible, n == 0) << n;
    }
}

TEST(XLC1, ReadingEdgeCases)
{
    TKitEngine engine;
    TXLC1 &panel = AddPanel(engine);
    panel.SetCaption(QStringLiteral("Entrée"));
    // No page visible: page 1 stays always visible and goes out in use.
    TXLC1 &none = Reread(engine, panel, {{784, "00"}});
    for (int n = 0; n < 8; ++n)
        EXPECT_FALSE(none.Pages().GetPage(n).Visible) << n;
    EXPECT_TRUE(none.Pages().GetPage(0).IsUsed());
    // Nothing has changed since the read, so this save leaves 00 in place although page 1 counts
    // as in use.
    none.SaveToMemory();
    EXPECT_TRUE(ImageHas(none.Memory(), {{784, "00"}})) << "an unchanged save keeps the bytes read";
    // Forgetting the read image makes the next save encode the settings afresh; only then does
    // page 1 put its bit into byte 784.
    none.ForgetReadImage();
    none.SaveToMemory();
    EXPECT_TRUE(ImageHas(none.Memory(), {{784, "01"}}));

    // Hour 24 and minute 60 read as 0; the value byte stays.
    TXLC1 &times = Reread(engine, panel, {{706, "18 1E 05 0C 3C 06"}});
    // The bytes 18 1E 05 are hour 24, minute 30, value 5. Only the part out of range falls to 0,
    // so the time is 0:30 and not midnight; likewise 0C 3C reads as 12:00.
    EXPECT_EQ(times.DayTimer().Time, QTime(0, 30));
    EXPECT_EQ(times.DayTimer().Value, 5);
    EXPECT_EQ(times.NightTimer().Time, QTime(12, 0));
    EXPECT_EQ(times.NightTimer().Value, 6);

    // 641 is not read; page texts stop at 0xFF, a zero byte first reads empty.
    TXLC1 &texts = Reread(engine, panel, {{641, "00"}, {2304, "41 42 FF 43"}, {2336, "00 41"}, {705, "F6"}});
    // The 43 behind the FF is never reached, so a text cannot carry leftovers from a longer one.
    EXPECT_EQ(texts.Pages().GetPage(0).Line1, QStringLiteral("AB"));
    EXPECT_EQ(texts.Pages().GetPage(1).Line1, QString());
    // The low half of F6 is 0x02 + 0x04: battery warning and auto return are on, master clock and
    // clock display off.
    EXPECT_FALSE(texts.GetMasterClock());
    EXPECT_TRUE(texts.BatteryWarning);
    EXPECT_TRUE(texts.Pages().AutoReturn);
    EXPECT_FALSE(texts.Pages().ShowClock);
    texts.SaveToMemory();
    EXPECT_TRUE(ImageHas(texts.Memory(), {{641, "00"}})) << "an unchanged save keeps the bytes read";
    texts.ForgetReadImage();
    texts.SaveToMemory();
    // Byte 641 comes from no setting, so a fresh encode always puts 99 back, whatever the module
    // held.
    EXPECT_TRUE(ImageHas(texts.Memory(), {{641, "99"}}));
}

// The last byte is the image's end marker: the second line of page 8 keeps
// fifteen characters in the module.
TEST(XLC1, EndMarkerCutsTheLastLine)
{
    TKitEngine engine;
    TXLC1 &panel = AddPanel(engine);
    panel.Pages().GetPage(7).Line2 = QStringLiteral("0123456789ABCDEF");
    // The line just before the shortened one also has sixteen characters, to show that it keeps
    // them all.
    panel.Pages().GetPage(7).Line1 = QStringLiteral("0123456789abcdef");
    TXLC1 &copy = Reread(engine, panel);
    // The second line of page 8 fills 2544 to 2559, and 2559 is the last byte of the 2560. The
    // marker takes the place of the sixteenth character, F (0x46). The panel's own text is not
    // touched; the loss appears only in the copy that reads the image.
    EXPECT_TRUE(ImageHas(panel.Memory(), {{2528, "30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66"},
                                          {2544, "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 FF"}}));
    EXPECT_EQ(copy.Pages().GetPage(7).Line1, QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(copy.Pages().GetPage(7).Line2, QStringLiteral("0123456789ABCDE"));
}

// Runs the page codec on a bare memory block with no panel around it, so neither the end marker
// nor the keeping of read bytes plays a part.
TEST(XLC1, PageTextCodecs)
{
    TLcdPages pages(2);
    pages.GetPage(0).Line1 = QStringLiteral("Une ligne bien trop longue");
    pages.GetPage(0).Line2 = QStringLiteral("Éclairage");
    pages.GetPage(1).Line1 = QString();
    pages.GetPage(1).Line2 = QStringLiteral("fin");
    TModuleMemory memory;
    // Two pages take 2 * 32 = 64 bytes, 8 to 71 from offset 8. The rest of the 80 bytes is margin,
    // and its zeros would show a write before the start or past the end.
    memory.SetSize(80);
    memory.Fill(0, 79, 0x00);
    EncodeLcdPages(memory, pages, 8);
    // A text of 26 characters is cut to 16, shorter ones are filled up with FF, and an empty one
    // is all FF. The accented capital takes a single byte, C9, so a line's length in characters is
    // also its length in bytes.
    EXPECT_TRUE(ImageHas(memory, {{0, "00 00 00 00 00 00 00 00"},
                                  {8, "55 6E 65 20 6C 69 67 6E 65 20 62 69 65 6E 20 74"},
                                  {24, "C9 63 6C 61 69 72 61 67 65 FF FF FF FF FF FF FF"},
                                  {40, "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
                                  {56, "66 69 6E FF FF FF FF FF FF FF FF FF FF FF FF FF"},
                                  {72, "00"}}));
    TLcdPages read(2);
    DecodeLcdPages(memory, read, 8);
    EXPECT_EQ(read.GetPage(0).Line1, QStringLiteral("Une ligne bien t"));
    EXPECT_EQ(read.GetPage(0).Line2, QStringLiteral("Éclairage"));
    // QString treats null and empty as equal here, so this asks for no text and not for a null
    // string.
    EXPECT_EQ(read.GetPage(1).Line1, QString());
    EXPECT_EQ(read.GetPage(1).Line2, QStringLiteral("fin"));
}

TEST(XLC1, LineFunctions)
{
    struct Fixed
    {
        const char *text;
        int width;
        const char *result;
    };
    // White space goes from both ends before the width applies, and inner spaces stay: " a b "
    // becomes "a b" and is then padded to "a b ". Longer text is cut on the right, and width 0
    // gives an empty string.
    for (const Fixed c : {Fixed{"  Hall  ", 8, "Hall    "}, Fixed{"\tSalle\r\n", 6, "Salle "}, Fixed{"", 3, "   "},
                          Fixed{"Cuisine", 7, "Cuisine"}, Fixed{" a b ", 4, "a b "}, Fixed{"Trop long", 4, "Trop"},
                          Fixed{"x", 0, ""}}) {
        EXPECT_EQ(FixedWidthText(QString::fromUtf8(c.text), c.width), QString::fromUtf8(c.result)) << c.text;
    }
    struct Spread
    {
        const char *left;
        const char *right;
        int width;
        const char *result;
    };
    // The right text has priority. In 10 characters "123456" keeps its 6 and "ABCDEFGH" is cut to
    // the 4 left over. When the right text alone is too wide, its end survives: "0123456789" in 4
    // gives "6789" and the left text vanishes.
    for (const Spread c : {Spread{"CH1", "CH2", 16, "CH1          CH2"}, Spread{"CH29", "CH30", 16, "CH29        CH30"},
                           Spread{"", "", 4, "    "}, Spread{"ABCDEFGH", "123456", 10, "ABCD123456"},
                           Spread{"Gauche", "", 8, "Gauche  "}, Spread{"", "Droite", 8, "  Droite"},
                           Spread{"ab", "0123456789", 4, "6789"}, Spread{"ab", "cd", 0, ""}}) {
        EXPECT_EQ(SpreadText(QString::fromUtf8(c.left), QString::fromUtf8(c.right), c.width), QString::fromUtf8(c.result))
            << c.left << "|" << c.right;
    }
}

// Counters of a seven-input module: records at 712, presence bits in 705;
// the list goes with the module and with a freed channel.
TEST(XLC1, EnergyCounters)
{
    TKitEngine engine;
    TXLC1 &panel = AddPanel(engine);
    auto *inputs = dynamic_cast<TXDI7 *>(engine.AddModel(XDI7, 0x50));
    inputs->Button(0)->SetCaption(QStringLiteral("Cuisine"));
    inputs->Button(3)->SetCaption(QStringLiteral("Garage"));
    TEnergyCounters &counters = panel.GetEnergyCounters();
    // Inputs 1, 4 and 2 are added in this order on purpose, since records follow the list and not
    // the input numbers.
    counters.Add(inputs->Button(0));
    counters.Add(inputs->Button(3));
    counters.Add(inputs->Button(1));
    panel.SaveToMemory();
    // A record is 18 bytes: module address, input Id, then a caption of 16. The next one therefore
    // starts at 712 + 18 = 730, where 50 08 is the fourth input of module 0x50. The presence bits
    // start at 0x10 and go by place in the list, so three counters give 0x10 + 0x20 + 0x40 = 0x70.
    EXPECT_TRUE(ImageHas(panel.Memory(), {{705, "70"},
                                          {712, "50 01 43 75 69 73 69 6E 65 FF FF FF FF FF FF FF FF FF"},
                                          {730, "50 08 47 61 72 61 67 65 FF"},
                                          {748, "50 02"},
                                          {766, "FF FF FF"}}));
    TXLC1 &copy = Reread(engine, panel);
    ASSERT_EQ(copy.GetEnergyCounters().GetCount(), 3);
    // The copy must find the very same channel objects again from the address and Id in the
    // record, so the input module has to be in the project before the panel is decoded.
    EXPECT_EQ(copy.GetEnergyCounters().GetCounter(0), inputs->Button(0));
    EXPECT_EQ(copy.GetEnergyCounters().GetCounter(1), inputs->Button(3));
    EXPECT_EQ(copy.GetEnergyCounters().GetCounter(2), inputs->Button(1));

    counters.Add(inputs->Button(2));
    // Input 1 is already in the list, which by now holds four entries. The refused call leaves the
    // list as it was: the save below still gives four presence bits, F0.
    EXPECT_THROW(counters.Add(inputs->Button(0)), Exception);
    panel.SaveToMemory();
    EXPECT_TRUE(ImageHas(panel.Memory(), {{705, "F0"}}));

    // A channel freed leaves both panels' lists; the module leaving the
    // project takes the rest.
    inputs->Channels().Remove(inputs->Button(3));
    // The panel drops from four counters to three and the copy from three to two, because the copy
    // was read before the fourth was added. The remaining entries keep their order.
    EXPECT_EQ(counters.GetCount(), 3);
    EXPECT_EQ(counters.IndexOf(inputs->Button(0)), 0);
    EXPECT_EQ(copy.GetEnergyCounters().GetCount(), 2);
    engine.Modules().Remove(inputs);
    EXPECT_EQ(counters.GetCount(), 0);
    EXPECT_EQ(copy.GetEnergyCounters().GetCount(), 0);
    panel.SaveToMemory();
    EXPECT_TRUE(ImageHas(panel.Memory(), {{705, "00"}}));
}

// Data bytes 1, 2 and 3 carry the pressed, released and long pressed bits, and the sender's
// address picks the group of eight. Bit 0x04 from Address + 2 is therefore index 2 * 8 + 2 = 18.
TEST(XLC1, ButtonStatusFrames)
{
    TKitEngine engine;
    TXLC1 &panel = AddPanel(engine);
    struct Row
    {
        std::uint8_t from;
        const char *frame;
        int button; // 0-based
        TPushButtonStatus status;
    };
    // Each row applies after the rows before it.
    const Row rows[] = {
        {Address, "00 01 00 00", 0, bsPressed},
        {Address, "00 00 00 01", 0, bsLongPressed},
        {Address, "00 00 01 00", 0, bsReleased},
        {Address, "00 80 00 00", 7, bsPressed},
        {Address, "00 00 00 00", 7, bsPressed},           // named nowhere: kept
        {Address + 1, "00 80 00 00", 15, bsPressed},      // button 16, second address
        {Address + 1, "00 00 00 80", 15, bsLongPressed},
        {Address + 2, "00 04", 18, bsPressed},            // short: what it holds applies
        {Address + 3, "00 00 00 10", 28, bsLongPressed},
        {Address + 3, "00 00 10 00", 28, bsReleased},
        {Address + 3, "00", 28, bsReleased},
    };
    // The panel is shared by all rows, so a row that names no button, or is too short to, expects
    // the status left by an earlier one. Moving a row can change what later ones should see.
    for (const Row &r : rows) {
        panel.DispatchPacket(FrameFrom(r.from, r.frame));
        EXPECT_EQ(panel.Button(r.button)->GetStatus(), r.status) << int(r.from) << ": " << r.frame;
    }
    // A frame from one address leaves the buttons of the others.
    EXPECT_EQ(panel.Button(0)->GetStatus(), bsReleased);
    // These three were never named, but the same bits came in from other addresses: 0x01 for index
    // 8, 0x80 for 23 and 31.
    EXPECT_EQ(panel.Button(8)->GetStatus(), bsReleased);
    EXPECT_EQ(panel.Button(23)->GetStatus(), bsReleased);
    EXPECT_EQ(panel.Button(31)->GetStatus(), bsReleased);
    EXPECT_EQ(panel.Button(7)->GetStatus(), bsPressed);
    EXPECT_EQ(panel.Button(15)->GetStatus(), bsLongPressed);
}

// Pressed (data byte 1) before released (2) before long pressed (3), for
// the buttons of every one of the four addresses.
TEST(XLC1, ButtonStatusPrecedence)
{
    TKitEngine engine;
    TXLC1 &panel = AddPanel(engine);
    // Kept stands for no change; the expected value is then the status set before the frame, not a
    // status of its own.
    constexpr int P = bsPressed, R = bsReleased, L = bsLongPressed, Kept = -1;
    struct Row
    {
        bool pressed, released, longPressed;
        int status; // Kept: named nowhere
    };
    // The eight rows are all the combinations of the three flags, so no overlap is left untested.
    const Row rows[] = {
        {true, false, false, P},  {false, true, false, R}, {false, false, true, L}, {true, true, false, P},
        {true, false, true, P},   {false, true, true, R},  {true, true, true, P},   {false, false, false, Kept},
    };
    for (int slot = 0; slot < 4; ++slot) {
        for (const int bit : {0, 5}) {
            const int index = slot * 8 + bit;
            const auto id = static_cast<std::uint8_t>(1u << bit);
            TPushButton_V2 *button = panel.Button(index);
            // The modulo keeps both companions in range: bit 5 has neighbour bit 6, and for slot 3
            // the namesake wraps round to slot 0.
            TPushButton_V2 *neighbour = panel.Button(slot * 8 + (bit + 1) % 8); // same address, not named
            TPushButton_V2 *namesake = panel.Button((slot + 1) % 4 * 8 + bit);  // same Id, other address
            for (const Row &r : rows) {
                // Start from a status the row must change (or keep).
                const auto before = static_cast<TPushButtonStatus>(r.status == L ? P : L);
                // All three buttons are set again for each row, so no result depends on the row
                // before. The tested one starts long pressed, or pressed where long pressed is
                // expected, so a frame that did nothing would fail the check.
                button->SetStatus(before);
                neighbour->SetStatus(bsLongPressed);
                namesake->SetStatus(bsLongPressed);
                // Only the tested button's Id is ever put in, and a flag that is off sends a zero
                // byte, so the frame is always full length and names no other button.
                TPacket frame = MakeFrame(ppLow, static_cast<std::uint8_t>(Address + slot),
                                          {0x00, r.pressed ? id : std::uint8_t{0}, r.released ? id : std::uint8_t{0},
                                           r.longPressed ? id : std::uint8_t{0}});
                panel.DispatchPacket(frame);
                EXPECT_EQ(button->GetStatus(), r.status == Kept ? before : r.status)
                    << "button " << index + 1 << ", bytes " << r.pressed << r.released << r.longPressed;
                EXPECT_EQ(neighbour->GetStatus(), bsLongPressed) << "button " << index + 1;
                EXPECT_EQ(namesake->GetStatus(), bsLongPressed) << "button " << index + 1;
            }
        }
    }
    // As the module reports them: button 1 and button 9 with both bytes.
    panel.Button(0)->SetStatus(bsReleased);
    panel.Button(8)->SetStatus(bsReleased);
    // Both buttons start released, so ending up pressed shows that the pressed byte was applied
    // and not undone by the released byte after it.
    panel.DispatchPacket(FrameFrom(Address, "00 01 01 00"));
    panel.DispatchPacket(FrameFrom(Address + 1, "00 01 01 00"));
    EXPECT_EQ(panel.Button(0)->GetStatus(), bsPressed);
    EXPECT_EQ(panel.Button(8)->GetStatus(), bsPressed);
}

// The serial number is read from data bytes 2 and 3 and the build from 5 and 6, high byte first.
TEST(XLC1, TypeAnswer)
{
    TKitEngine engine;
    // The panel starts with build 0, so the build checked below can only come from the answer.
    TXLC1 &panel = AddPanel(engine, 0);
    panel.DispatchPacket(FrameFrom(Address, "FF 13 0A 0B 00 12 34"));
    EXPECT_EQ(panel.GetSerial(), 0x0A0B);
    EXPECT_EQ(panel.GetBuild(), 0x1234);
    // This answer ends after one of the two build bytes. The serial is complete and is taken over;
    // the lone 56 is ignored and does not become half of a new build.
    panel.DispatchPacket(FrameFrom(Address, "FF 13 0C 0D 00 56"));
    EXPECT_EQ(panel.GetSerial(), 0x0C0D);
    EXPECT_EQ(panel.GetBuild(), 0x1234) << "a short answer keeps the build";
    // The change of build from 0 to 0x1234 leaves the size of the image alone.
    EXPECT_EQ(panel.Memory().GetSize(), 2560);
}

} // namespace

} // namespace
} // namespace xlc1_test
