// One change, one value: a module is read from an image, the user changes
// one thing through the model, and the module is saved. Only the bytes of
// what changed may differ from the image read, and they are the whole new
// value: a save never sends a value the user left alone (bytes of an area
// that only shares a clear with the change), nor half of a value (a code,
// thresholds kept in units that no longer hold).

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/PowerSettings.h"
#include "models/DisplayPanel.h"
#include "models/PushButtonsV2.h"
#include "models/TemperatureController.h"
#include "models/XAI4.h"
#include "models/XIF8.h"
#include "models/XRL_V2.h"
#include "models/XSH.h"
#include "models/XSHB.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace one_change_save_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t Address = 0x40;

// Bytes at an offset, as hexadecimal text.
struct Row
{
    int Offset;
    std::string Hex;
};

// A text as a field of Width bytes holds it: its characters, then 0xFF.
std::string TextField(const std::string &text, int width)
{
    Bytes bytes(text.begin(), text.end());
    bytes.resize(static_cast<size_t>(width), 0xFF);
    return HexText(bytes);
}

// A packed list of Width bytes that holds the bytes of Hex, then 0xFF.
std::string ListField(const char *hex, int width)
{
    Bytes bytes = Hex(hex);
    bytes.resize(static_cast<size_t>(width), 0xFF);
    return HexText(bytes);
}

// The first action the catalogue offers Channel, from initiator button (0, 0).
void AddFirstAction(TChannel &channel, const Initiators &initiators)
{
    channel.Actions().Add(initiators.Button(0, 0), GetChannelActions(channel).GetItem(0).Code);
}

// Deletes the action from initiator button (0, Button) whose subject is Channel.
void DeleteAction(TChannel &channel, const Initiators &initiators, int button)
{
    TChannelActions &actions = channel.Actions();
    for (int i = 0; i < actions.GetCount(); ++i)
        if (actions.GetItem(i)->GetInitiator() == initiators.Button(0, button)) {
            actions.Delete(actions.GetItem(i));
            return;
        }
}

void Put(TRawMemory &image, const std::vector<Row> &rows)
{
    for (const Row &row : rows) {
        const Bytes bytes = Hex(row.Hex.c_str());
        for (size_t k = 0; k < bytes.size(); ++k)
            image.at(static_cast<size_t>(row.Offset) + k) = bytes[k];
    }
}

// The module as read: the encoder's image of a fresh model (or random bytes
// when Seed is not 0) with Held put over it.
struct OneChange
{
    const char *Name;
    TModuleType Type;
    int Build;
    unsigned Seed;
    std::vector<Row> Held;
    std::function<void(TModule &module, const Initiators &initiators)> Change;
    // The bytes the save changes, whole; every other byte stays as read.
    std::vector<Row> Changed;
};

TPowerSettings &Counter(TModule &module, int i)
{
    return *dynamic_cast<TXDI7 &>(module).Button(i)->GetPowerSettings();
}

void RenameInput(TModule &module)
{
    dynamic_cast<TXAI4 &>(module).AnalogInputs().GetItem(0)->SetCaption(QStringLiteral("Cuve"));
}

const OneChange Cases[] = {
    // A sensor program the decoder skipped (no module 0x21 in the project)
    // shared a clear with the zone programs.
    {"XTM1C zone location", XTM1C, 0xFFFF, 0,
     {{1280, "21 0C 21 01 08 00 15 00"}},
     [](TModule &m, const Initiators &) { dynamic_cast<TXTM1C &>(m).ZonePrograms().GetItem(1)->Location = 0x22; },
     {{385, "22"}}},
    // The four digits are one code: FF ends it, so "12" is 01 02 FF FF.
    {"XTM1C PIN code", XTM1C, 0xFFFF, 0,
     {{227, "FF 03 04 05"}},
     [](TModule &m, const Initiators &) { dynamic_cast<TXTM1C &>(m).SetPinCode(QStringLiteral("12")); },
     {{227, "01 02 FF FF"}}},
    // Counter 1 at 10 pulses, its alarm enabled with thresholds the model
    // reads back a step off (34 12 -> 33 12): the terminator shares a clear
    // with them.
    {"XDI7 terminator", XDI7, TXDI7::FirstBuildWithCounters, 0,
     {{228, "0A"}, {1004, "34 12 21 13"}, {1020, "00 01 FF 00"}},
     [](TModule &m, const Initiators &) { m.SetTerminator(true); },
     {{1023, "01"}}},
    // Thresholds are counts at the counter's rate. At 63 pulses x 2.50 in
    // liters, 34 12 and 21 13 read as a power of 0, written 1 (01 00 and
    // FF FF) at 1 pulse as well; at 1 pulse 34 12 is a power of 2.
    {"XDI7 pulse rate", XDI7, TXDI7::FirstBuildWithCounters, 0,
     {{228, "7F"}, {1004, "34 12 21 13"}, {1020, "00 01 FD 00"}},
     [](TModule &m, const Initiators &) { Counter(m, 0).Pulses = 1; },
     {{228, "41"}, {1004, "01 00 FF FF"}}},
    // A counter without pulses reads any threshold as 1; at 10 pulses a
    // power of 1 is beyond both thresholds (FFFF). The off threshold encodes
    // FFFF at both rates: it goes out with the on threshold.
    {"XDI7 pulse rate from none", XDI7, TXDI7::FirstBuildWithCounters, 0,
     {{228, "00"}, {1004, "34 12 21 13"}, {1020, "00 01 FF 00"}},
     [](TModule &m, const Initiators &) { Counter(m, 0).Pulses = 10; },
     {{228, "0A"}, {1004, "FF FF FF FF"}}},
    // 63 pulses x 2.50 in liters: 00 80 reads as a power of 0, written 1
    // (01 00 and FF FF) in liters and in kilowatt hours alike; 00 80 in
    // kilowatt hours is a power of 4.
    {"XDI7 counter unit", XDI7, TXDI7::FirstBuildWithCounters, 0,
     {{228, "7F"}, {1004, "00 80 00 80"}, {1020, "00 01 FD 00"}},
     [](TModule &m, const Initiators &) { Counter(m, 0).UnitType = cuKilowattHour; },
     {{1004, "01 00 FF FF"}, {1022, "FF"}}},
    // The zero-filled bytes between the program steps and the layer shared
    // a clear with the caption.
    {"XGL4M rename", XGL4M, 0, 0,
     {{900, "55"}},
     [](TModule &m, const Initiators &) { m.SetCaption(QStringLiteral("Salon")); },
     {{960, TextField("Salon", 64)}}},
    {"XGL4M rename over random bytes", XGL4M, 0, 11,
     {},
     [](TModule &m, const Initiators &) { m.SetCaption(QStringLiteral("Salon")); },
     {{960, TextField("Salon", 64)}}},
    {"XGL4M-2 rename", XGL4M_2, 0xFFFF, 0,
     {{900, "55"}},
     [](TModule &m, const Initiators &) { m.SetCaption(QStringLiteral("Salon")); },
     {{960, TextField("Salon", 64)}}},
    // The terminator and the layer lie among bytes the encoder writes 0x00.
    {"XRL1B terminator", XRL1B, 0xFFFF, 0,
     {{220, "55"}},
     [](TModule &m, const Initiators &) { m.SetTerminator(true); },
     {{225, "01"}}},
    {"XRL1B layer", XRL1B, 0xFFFF, 0,
     {{730, "55"}},
     [](TModule &m, const Initiators &) { m.SetLayer(0x0102); },
     {{737, "02 01"}}},
    // The input's response time follows the tail of its caption, which the
    // model reads up to the first FF ("A").
    {"XRL1D response time", XRL1D, 0xFFFF, 0,
     {{746, "41 FF 42 43"}},
     [](TModule &m, const Initiators &) { dynamic_cast<TXRL1D &>(m).Input().SetResponseTime(1); },
     {{750, "4C"}}},
    // An action block: a record of an initiator not in the project stays
    // (after the block's own records), and the three bytes after the last
    // whole record are no record.
    {"XSH1C action added", XSH1C, 6452, 0,
     {{256, "07 01 01 00 00 FF"}, {381, "55 55 55"}},
     [](TModule &m, const Initiators &initiators) {
         dynamic_cast<TXSHB &>(m).Blinds().GetItem(0)->Actions().Add(initiators.Button(0, 2), 3);
     },
     {{256, "01 04 03 00 00 07 01 01 00 00 FF"}}},
    // A mask table is a packed list per action code: a pair added to the
    // group of code 1 (28..55) leaves group 0, with the bytes after its end
    // marker, as read.
    {"XSH1 mask pair added", XSH1, 0, 0,
     {{0, "05 01 FF 33 44 55 66"}},
     [](TModule &m, const Initiators &initiators) {
         dynamic_cast<TXSH &>(m).Blinds().GetItem(0)->Actions().Add(initiators.Button(0, 0), 1);
     },
     {{28, "01 01"}}},
    // The initiator mask of one pair of the second blind's group 0 loses a
    // button: that group goes out, the blind's other groups stay as read,
    // group 2 (336..375) with the random bytes after its end marker.
    {"XSH2 mask bit removed over random bytes", XSH2, 2069, 7,
     {{256, "01 03 FF"}, {336, "FF"}},
     [](TModule &m, const Initiators &initiators) {
         DeleteAction(*dynamic_cast<TXSH &>(m).Blinds().GetItem(1), initiators, 1);
     },
     {{256, ListField("01 01", 40)}}},
    // The five-byte table holds 51 records in 256 bytes: byte 511 is no
    // record and stays. The record: button 1 of 0x01, code 0, B4 the
    // subject button's Id.
    {"XBT8B action added before byte 511", XBT8B, 0x1409, 0,
     {{511, "03"}},
     [](TModule &m, const Initiators &initiators) {
         AddFirstAction(*dynamic_cast<TXBT_V2 &>(m).Button(0), initiators);
     },
     {{256, "01 01 00 FF 01"}}},
    // The timer steps are a record each; only the steps that carry the
    // button-timer flags (0-7, 18 and 19) go out together. Step 12 holds
    // FF FF FF (never, written back 60 80 00 when it goes out).
    {"XBT4D timer step", XBT4D, 0, 0,
     {{228, "FF FF FF"}},
     [](TModule &m, const Initiators &) {
         TTimerStep &step = *dynamic_cast<TXBT4D &>(m).TimerSteps().GetItem(10);
         step.Recurrence = tsEveryday;
         step.Time = QTime(7, 30);
         step.Buttons = 0x01;
     },
     {{222, "47 9E 01"}}},
    {"XBT4D button timer", XBT4D, 0, 0,
     {{228, "FF FF FF"}},
     [](TModule &m, const Initiators &) { dynamic_cast<TXBT4D &>(m).SetButtonTimerEnabled(5, true); },
     {{208, "C0"}, {247, "C0"}}},
    // The code slot of an own sensor holds its response time; the sensor's
    // address and Id after it are no part of that.
    {"XIF8 sensor response time", XIF8, 0, 0,
     {{128, "05 22 08"}},
     [](TModule &m, const Initiators &) { dynamic_cast<TXIF8 &>(m).Sensor(0)->SetResponseTime(2); },
     {{128, "99"}}},
    // An input's caption is a value of its own, not its block's: over
    // random bytes, beside a foreign byte in a mode name's padding, and
    // beside one in the curve's records past its end point.
    {"XAI4 input rename over random bytes", XAI4, 0, 11,
     {},
     [](TModule &m, const Initiators &) { RenameInput(m); },
     {{638, TextField("Cuve", 16)}, {2879, "FF"}}},
    {"XAI4 input rename beside a mode name's padding", XAI4, 0, 0,
     {{638 + 16 + 8, "55"}},
     [](TModule &m, const Initiators &) { RenameInput(m); },
     {{638, TextField("Cuve", 16)}}},
    {"XAI4 input rename beside records past the curve's end", XAI4, 0, 0,
     {{638 + 105, "01 E8 03 00 00 C0 FF FF 00 40 0E FF FF FF 00 00 00 7D 00 00 15"}, {638 + 106 + 35, "55"}},
     [](TModule &m, const Initiators &) { RenameInput(m); },
     {{638, TextField("Cuve", 16)}}},
};

TRawMemory ImageOf(const OneChange &c)
{
    TKitEngine engine;
    TModule *fresh = engine.AddModel(c.Type, Address, c.Build);
    fresh->SaveToMemory();
    TRawMemory image = fresh->Memory().GetMemory();
    if (c.Seed != 0) {
        std::mt19937 rng(c.Seed);
        for (std::uint8_t &b : image)
            b = static_cast<std::uint8_t>(rng());
    }
    Put(image, c.Held);
    return image;
}

::testing::AssertionResult OnlyTheChangeIsSaved(const OneChange &c)
{
    const TRawMemory image = ImageOf(c);
    TKitEngine engine;
    TModule *module = engine.AddModel(c.Type, Address, c.Build);
    module->Memory().RestoreImages(image, image);
    module->LoadFromMemory();
    c.Change(*module, engine);
    module->SaveToMemory();
    const TRawMemory &saved = module->Memory().GetMemory();
    TRawMemory expected = image;
    Put(expected, c.Changed);
    std::ostringstream problems;
    int count = 0;
    for (size_t a = 0; a < saved.size(); ++a)
        if (saved[a] != expected[a] && ++count <= 24)
            problems << "\n  byte " << a << ": read " << HexText({image[a]}) << ", saved " << HexText({saved[a]})
                     << ", expected " << HexText({expected[a]});
    if (count == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << c.Name << ": " << count << " byte(s) other than expected" << problems.str();
}

} // namespace

TEST(OneChangeSave, OnlyTheChangedValueIsSavedAndWhole)
{
    for (const OneChange &c : Cases)
        EXPECT_TRUE(OnlyTheChangeIsSaved(c));
}

} // namespace
} // namespace one_change_save_test
