// One change on a display panel read from a module, then a save: only the
// bytes of what changed may differ from the image read, and only they go
// out with a changes-only write. The OLED glass panels keep a visibility
// bit per page and a picture per page (a picture goes with its own page's
// bit, never with the others' pictures) and write their remote-sensor
// count with the list it counts; the edge-lit display panel writes the
// records of modules not in the project without the two bytes between
// sensor and caption, and each picture with its own length word.

#include "ModelKit.h"

#include "core/BusAddresses.h"
#include "core/Module.h"
#include "core/ModuleMemory.h"
#include "models/AnalogChannels.h"
#include "models/EdgeLitOledDrawer.h"
#include "models/OledGlassPanel.h"
#include "models/RemoteSensors.h"
#include "models/TemperatureSensor.h"
#include "models/XAI4.h"
#include "models/XEG4D.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace display_panels_one_change_test {
namespace {

using namespace kit;

constexpr std::uint8_t PanelAddress = 0x40;

// The image a model reads is also what the module holds: the snapshot.
void ReadInto(TModule &module, const TRawMemory &image)
{
    module.Memory().RestoreImages(image, image);
    module.LoadFromMemory();
}

// The saved image is Expected, and a changes-only write sends exactly Sent
// (and the end marker of an image that has one, with any other byte).
::testing::AssertionResult SavedAs(const TModule &module, const TRawMemory &read, const TRawMemory &expected,
                                   std::set<int> sent)
{
    const TModuleMemory &memory = module.Memory();
    const int last = memory.GetSize() - 1;
    if (!sent.empty() && memory.GetByteRaw(last) == 0xFF && expected[static_cast<size_t>(last)] == 0xFF)
        sent.insert(last);
    std::ostringstream problems;
    int count = 0;
    for (int a = 0; a < memory.GetSize(); ++a) {
        const auto at = static_cast<size_t>(a);
        const std::uint8_t saved = memory.GetByteRaw(a);
        if (saved != expected[at] && ++count <= 16)
            problems << "\n  byte " << a << ": read " << HexText({read[at]}) << ", saved " << HexText({saved})
                     << ", expected " << HexText({expected[at]});
        if (memory.IsChanged(a) != sent.contains(a) && ++count <= 16)
            problems << "\n  byte " << a << (sent.contains(a) ? " is not sent" : " is sent") << " (saved "
                     << HexText({saved}) << ", snapshot " << HexText({memory.GetSnapshotByte(a)}) << ")";
    }
    if (count == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " problem(s)" << problems.str();
}

// The bytes where Expected differs from Read.
std::set<int> Differing(const TRawMemory &read, const TRawMemory &expected)
{
    std::set<int> bytes;
    for (size_t a = 0; a < read.size(); ++a)
        if (read[a] != expected[a])
            bytes.insert(static_cast<int>(a));
    return bytes;
}

// OLED glass panels

struct PanelBuild
{
    TModuleType Type;
    int Build;
};

// Every OLED panel at the last build of the first layout and in the second
// layout with the screensaver settings.
constexpr PanelBuild OledPanels[] = {
    {XGL4D, TOledGlassPanel_V2::LastBuildOfFirstLayout}, {XGL4D, 0xFFFF},
    {XGL4H, TOledGlassPanel_V2::LastBuildOfFirstLayout}, {XGL4H, 0xFFFF},
    {XGL4E, TOledGlassPanel_V2::LastBuildOfFirstLayout}, {XGL4E, 0xFFFF},
    {XGL4E_2, TOledGlassPanel_V2::LastBuildOfFirstLayout}, {XGL4E_2, 0xFFFF},
};

std::string NameOf(const PanelBuild &panel)
{
    return std::to_string(panel.Type) + " build " + std::to_string(panel.Build);
}

constexpr int VisibilityAddress = 755;

int PictureOf(int page)
{
    return TOledGlassPanel::PictureAddress + TOledGlassPanel::PictureSize * page;
}

TOledGlassPanel &AddOled(TKitEngine &engine, const PanelBuild &panel)
{
    return dynamic_cast<TOledGlassPanel &>(*engine.AddModel(panel.Type, PanelAddress, panel.Build));
}

// A module's image: the panel's own encoding with pictures that are not the
// model's (random bytes) and the pages of Visible shown.
TRawMemory OledImage(const PanelBuild &panel, std::uint8_t visible)
{
    TKitEngine engine;
    TOledGlassPanel &fresh = AddOled(engine, panel);
    fresh.SaveToMemory();
    TRawMemory image = fresh.Memory().GetMemory();
    const std::vector<std::uint8_t> pictures =
        SeededImage(static_cast<size_t>(TOledGlassPanel::PictureSize * TOledGlassPanel::PageCount), 17);
    std::copy(pictures.begin(), pictures.end(), image.begin() + PictureOf(0));
    image[VisibilityAddress] = visible;
    return image;
}

// The byte and bit of pixel (X, Y) of page Page's picture.
int PixelByte(int page, int x, int y)
{
    return PictureOf(page) + (y / 8) * TOledPicture::Width + x;
}

std::uint8_t PixelBit(int y)
{
    return static_cast<std::uint8_t>(1u << (y % 8));
}

// Turns pixel (X, Y) of Page over: lit if dark, dark if lit.
void TogglePixel(TOledGlassPanel &panel, int page, int x, int y)
{
    TOledPicture &picture = panel.Pages().GetPage(page).Picture();
    const bool lit = picture.Bitmap().pixel(x, y) == qRgb(255, 255, 255);
    picture.Bitmap().setPixel(x, y, lit ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
}

// The 512 bytes of Page's picture as the model holds it.
TRawMemory PictureData(TOledGlassPanel &panel, int page)
{
    TOledPicture &picture = panel.Pages().GetPage(page).Picture();
    std::array<std::uint8_t, TOledPicture::DataSize> data{};
    picture.BitmapToData(picture.Bitmap(), data);
    return {data.begin(), data.end()};
}

// One change to the pages of a panel read with the pages of Visible shown.
struct PageEdit
{
    const char *Name;
    std::uint8_t Visible;
    std::function<void(TOledGlassPanel &panel)> Change;
    // Puts what the change means into the image read; returns the bytes a
    // changes-only write sends besides those that differ.
    std::function<std::set<int>(TOledGlassPanel &panel, TRawMemory &expected)> Expect;
};

const PageEdit PageEdits[] = {
    // Hiding a page is its bit: its picture stays in the module as it is.
    {"hide page 4", 0xFF, [](TOledGlassPanel &panel) { panel.Pages().GetPage(3).Visible = false; },
     [](TOledGlassPanel &, TRawMemory &expected) {
         expected[VisibilityAddress] = 0xF7;
         return std::set<int>{};
     }},
    {"hide page 1 of two", 0x81, [](TOledGlassPanel &panel) { panel.Pages().GetPage(0).Visible = false; },
     [](TOledGlassPanel &, TRawMemory &expected) {
         expected[VisibilityAddress] = 0x80;
         return std::set<int>{};
     }},
    // A page shown that was hidden when read: the module's picture was
    // never read, the model's goes out whole.
    {"show page 7", 0xBF, [](TOledGlassPanel &panel) { panel.Pages().GetPage(6).Visible = true; },
     [](TOledGlassPanel &panel, TRawMemory &expected) {
         expected[VisibilityAddress] = 0xFF;
         const TRawMemory data = PictureData(panel, 6);
         std::copy(data.begin(), data.end(), expected.begin() + PictureOf(6));
         std::set<int> whole;
         for (int a = PictureOf(6); a < PictureOf(7); ++a)
             whole.insert(a);
         return whole;
     }},
    // One pixel of one picture: that byte, whoever else is shown.
    {"one pixel of page 6", 0xFF, [](TOledGlassPanel &panel) { TogglePixel(panel, 5, 70, 19); },
     [](TOledGlassPanel &, TRawMemory &expected) {
         expected[static_cast<size_t>(PixelByte(5, 70, 19))] ^= PixelBit(19);
         return std::set<int>{};
     }},
    {"one pixel of page 1 of two", 0x81, [](TOledGlassPanel &panel) { TogglePixel(panel, 0, 0, 31); },
     [](TOledGlassPanel &, TRawMemory &expected) {
         expected[static_cast<size_t>(PixelByte(0, 0, 31))] ^= PixelBit(31);
         return std::set<int>{};
     }},
};

TEST(DisplayPanelsOneChange, AnOledPageChangeSendsThatPageAlone)
{
    for (const PanelBuild &panel : OledPanels)
        for (const PageEdit &edit : PageEdits) {
            SCOPED_TRACE(NameOf(panel) + ", " + edit.Name);
            const TRawMemory read = OledImage(panel, edit.Visible);
            TKitEngine engine;
            TOledGlassPanel &oled = AddOled(engine, panel);
            ReadInto(oled, read);
            edit.Change(oled);
            oled.SaveToMemory();
            TRawMemory expected = read;
            std::set<int> sent = edit.Expect(oled, expected);
            sent.merge(Differing(read, expected));
            EXPECT_TRUE(SavedAs(oled, read, expected, sent));
        }
}

// A page shown all lit: its picture is 512 bytes 0xFF, what the page left
// unwritten while it was hidden. Once written, it counts as in the module;
// a later change elsewhere still keeps it, not the bytes first read.
TEST(DisplayPanelsOneChange, AnOledPageShownAllLitKeepsItsPictureAfterItsWrite)
{
    for (const PanelBuild &panel : OledPanels) {
        SCOPED_TRACE(NameOf(panel));
        const TRawMemory read = OledImage(panel, 0xBF);
        TKitEngine engine;
        TOledGlassPanel &oled = AddOled(engine, panel);
        ReadInto(oled, read);
        TOledPage &shown = oled.Pages().GetPage(6);
        shown.Visible = true;
        shown.Picture().Bitmap().fill(qRgb(255, 255, 255));
        oled.SaveToMemory();
        // The write: the module holds the image now.
        oled.Memory().TakeSnapshot();
        TTransfer &transfer = oled.Transfer();
        transfer.Mode = tmWrite;
        transfer.First = 0;
        transfer.Last = oled.Memory().GetSize() - 1;
        oled.DoTransferFinished();
        ASSERT_TRUE(shown.HasReceivedData);

        TogglePixel(oled, 1, 5, 5);
        oled.SaveToMemory();
        TRawMemory expected = read;
        expected[VisibilityAddress] = 0xFF;
        std::fill(expected.begin() + PictureOf(6), expected.begin() + PictureOf(7), 0xFF);
        expected[static_cast<size_t>(PixelByte(1, 5, 5))] ^= PixelBit(5);
        EXPECT_TRUE(SavedAs(oled, read, expected, {PixelByte(1, 5, 5)}));
    }
}

// Pages 3 and 4 shown, but read while their address was missing: the model
// never read their pictures. Once the address is there, the model's go out
// whole, not the module's bytes as read.
TEST(DisplayPanelsOneChange, AnOledPictureNeverReadGoesOutWhole)
{
    for (const PanelBuild &panel : OledPanels) {
        SCOPED_TRACE(NameOf(panel));
        const TRawMemory read = OledImage(panel, 0xFF);
        TKitEngine engine;
        TOledGlassPanel &oled = AddOled(engine, panel);
        oled.Addresses().SetAddress(1, TBusAddresses::Unassigned);
        ReadInto(oled, read);
        ASSERT_FALSE(oled.Pages().GetPage(2).HasReceivedData);
        oled.Addresses().SetAddress(1, PanelAddress + 1);
        oled.SaveToMemory();
        TRawMemory expected = read;
        std::set<int> sent;
        for (int page : {2, 3}) {
            const TRawMemory data = PictureData(oled, page);
            std::copy(data.begin(), data.end(), expected.begin() + PictureOf(page));
            for (int a = PictureOf(page); a < PictureOf(page + 1); ++a)
                sent.insert(a);
        }
        EXPECT_TRUE(SavedAs(oled, read, expected, sent));
    }
}

// The module counts its remote temperature sensors: a list that goes out
// takes its count along, though the count the module held (7 here, for one
// record) encodes as it did.
TEST(DisplayPanelsOneChange, TheOledRemoteSensorCountGoesOutWithItsList)
{
    for (const PanelBuild &panel : OledPanels) {
        SCOPED_TRACE(NameOf(panel));
        const int list = panel.Build > TOledGlassPanel_V2::LastBuildOfFirstLayout ? 832 : 830;
        const auto addSensor = [](TKitEngine &engine) {
            auto *sensor = dynamic_cast<TXTM1 *>(engine.AddModel(XTM1, 0x60));
            sensor->GetSensor()->SetCaption(QStringLiteral("Cave"));
            return sensor;
        };
        TRawMemory read;
        {
            TKitEngine engine;
            TOledGlassPanel &oled = AddOled(engine, panel);
            oled.GetRemoteSensors().Add(addSensor(engine)->GetSensor(), true);
            oled.SaveToMemory();
            read = oled.Memory().GetMemory();
            read[757] = 7;
        }
        TKitEngine engine;
        TXTM1 *sensor = addSensor(engine);
        TOledGlassPanel &oled = AddOled(engine, panel);
        ReadInto(oled, read);
        ASSERT_EQ(oled.GetRemoteSensors().GetCount(), 1);
        sensor->GetSensor()->SetCaption(QStringLiteral("Cellier"));
        oled.SaveToMemory();
        TRawMemory expected = read;
        expected[757] = 1;
        const std::string caption = "Cellier";
        std::copy(caption.begin(), caption.end(), expected.begin() + list + 2);
        EXPECT_TRUE(SavedAs(oled, read, expected, Differing(read, expected)));
    }
}

// The edge-lit panel with display

constexpr int XEG4DBuild = 6480;

// One of the panel's sensor lists and the modules it names.
struct SensorList
{
    const char *Name;
    int Address;
    // The page code of the list's second record.
    int SecondPage;
    TRemoteSensors &(*List)(TXEG4D &panel);
    // The channel the list shows of a new module of its kind at Address.
    TChannel *(*Source)(TKitEngine &engine, std::uint8_t address);
};

const SensorList SensorLists[] = {
    {"remote temperature sensors", TXEG4D::RemoteSensorsAddress, elpRemoteTemperature1 + 1,
     [](TXEG4D &panel) -> TRemoteSensors & { return panel.RemoteSensors; },
     [](TKitEngine &engine, std::uint8_t address) -> TChannel * {
         return dynamic_cast<TXTM1 &>(*engine.AddModel(XTM1, address)).GetSensor();
     }},
    {"remote analog sensors", TXEG4D::RemoteAnalogSensorsAddress, elpRemoteAnalog1 + 1,
     [](TXEG4D &panel) -> TRemoteSensors & { return panel.RemoteAnalogSensors; },
     [](TKitEngine &engine, std::uint8_t address) -> TChannel * {
         return dynamic_cast<TXAI4 &>(*engine.AddModel(XAI4, address)).AnalogInputs().GetItem(0);
     }},
};

constexpr int WideRecord = 20;
constexpr int WideCaption = 4;

TXEG4D &AddXEG4D(TKitEngine &engine)
{
    return dynamic_cast<TXEG4D &>(*engine.AddModel(XEG4D, PanelAddress, XEG4DBuild));
}

// A list of two records, A's and then X's, where X's module is not in the
// project the panel is read in: removing A moves X's record up, sensor and
// caption; the two bytes between sensor and caption of each record are the
// module's and stay where they are.
TEST(DisplayPanelsOneChange, AKeptEdgeLitListRecordMovesWithoutTheBytesBetween)
{
    constexpr std::uint8_t X = 0x23;
    constexpr std::uint8_t A = 0x61;
    for (const SensorList &kind : SensorLists) {
        SCOPED_TRACE(kind.Name);
        const int first = kind.Address;
        const int second = first + WideRecord;
        TRawMemory read;
        {
            TKitEngine engine;
            TXEG4D &panel = AddXEG4D(engine);
            kind.List(panel).Add(kind.Source(engine, A), true);
            kind.List(panel).Add(kind.Source(engine, X), true);
            panel.SaveToMemory();
            read = panel.Memory().GetMemory();
        }
        read[static_cast<size_t>(first + 2)] = 0x12;
        read[static_cast<size_t>(first + 3)] = 0x34;
        read[static_cast<size_t>(second + 2)] = 0x56;
        read[static_cast<size_t>(second + 3)] = 0x78;
        TKitEngine engine;
        kind.Source(engine, A);
        TXEG4D &panel = AddXEG4D(engine);
        ReadInto(panel, read);
        TRemoteSensors &list = kind.List(panel);
        ASSERT_EQ(list.GetCount(), 1);
        ASSERT_EQ(list.Kept().GetCount(), 1);
        list.Remove(list.GetSensor(0));
        panel.SaveToMemory();

        TRawMemory expected = read;
        for (int k = 0; k < WideRecord; ++k) {
            if (k >= 2 && k < WideCaption)
                continue;
            expected[static_cast<size_t>(first + k)] = read[static_cast<size_t>(second + k)];
            expected[static_cast<size_t>(second + k)] = 0xFF;
        }
        expected[static_cast<size_t>(TXEG4D::PageMaskAddress + kind.SecondPage / 8)] &=
            static_cast<std::uint8_t>(~(1u << (kind.SecondPage % 8)));
        EXPECT_TRUE(SavedAs(panel, read, expected, Differing(read, expected)));
    }
}

constexpr int PictureSlot = 2048;

int SlotOf(int page)
{
    return TXEG4D::PictureAreaAddress + 16 + PictureSlot * page;
}

// A page's picture goes out with its own length word, the slot whole; the
// other pages keep what their slots hold past their pictures.
TEST(DisplayPanelsOneChange, AnEdgeLitPictureGoesOutWithItsLengthWordAlone)
{
    const auto redraw = [](TXEG4D &panel) {
        TEdgeLitOledPicture &picture = panel.Pages().GetItem(2).Picture();
        picture.Lines().GetLine(4).TextCenter = QStringLiteral("Salon");
        TEdgeLitOledDrawer drawer(picture);
    };
    TRawMemory read;
    TRawMemory changed;
    {
        TKitEngine engine;
        TXEG4D &panel = AddXEG4D(engine);
        panel.SaveToMemory();
        read = panel.Memory().GetMemory();
        redraw(panel);
        panel.SaveToMemory();
        changed = panel.Memory().GetMemory();
    }
    // What the module holds past each picture's length.
    for (int page = 0; page < TXEG4D::PageCount; ++page) {
        const int length = read[static_cast<size_t>(TXEG4D::PictureAreaAddress + 2 * page)]
                           | read[static_cast<size_t>(TXEG4D::PictureAreaAddress + 2 * page + 1)] << 8;
        ASSERT_LT(length, PictureSlot);
        for (int a = SlotOf(page) + length; a < SlotOf(page + 1); ++a)
            read[static_cast<size_t>(a)] = static_cast<std::uint8_t>(a * 7);
    }
    TKitEngine engine;
    TXEG4D &panel = AddXEG4D(engine);
    ReadInto(panel, read);
    redraw(panel);
    panel.SaveToMemory();

    TRawMemory expected = read;
    const int length = TXEG4D::PictureAreaAddress + 2 * 2;
    for (int a : {length, length + 1})
        expected[static_cast<size_t>(a)] = changed[static_cast<size_t>(a)];
    std::copy(changed.begin() + SlotOf(2), changed.begin() + SlotOf(3), expected.begin() + SlotOf(2));
    // The stream past the length read goes out even where a byte is as read.
    std::set<int> sent = Differing(read, expected);
    const auto word = [](const TRawMemory &image, int at) {
        return image[static_cast<size_t>(at)] | image[static_cast<size_t>(at) + 1] << 8;
    };
    for (int k = word(read, length); k < word(changed, length); ++k)
        sent.insert(SlotOf(2) + k);
    EXPECT_TRUE(SavedAs(panel, read, expected, sent));
}

} // namespace
} // namespace display_panels_one_change_test
