// Images the tool did not write: the memory a simulated module of each
// family holds (tests/support), seeded with varied bytes that a module may
// hold, is read into a model and written back. With no field changed, every
// byte the decoder reads must come back as it was: a value the model cannot
// represent, a default put over a stored value or a byte taken from
// somewhere else shows up here.
//
// Which bytes the decoder reads is found out, not listed: a byte that
// changed on the way back is read when changing it in the image changes
// what the model writes.

#include "ModelKit.h"

#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"
#include "models/ModelRegistry.h"
#include "support/SimModels.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace foreign_image_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t Address = 0x40;
constexpr std::uint16_t Serial = 0x2345;

// Bytes put over the simulator's memory at Offset.
struct Seed
{
    int offset;
    Bytes bytes;
};
using Seeds = std::vector<Seed>;

struct ImageCase
{
    TModuleType type;
    int build;
    Seeds seed;
};

Seeds H(int offset, const char *hex)
{
    return {{offset, Hex(hex)}};
}

// Characters of a stored text (no terminator: the field's 0xFF end it).
Seeds T(int offset, const std::string &text)
{
    return {{offset, Bytes(text.begin(), text.end())}};
}

// The same bytes at Base + Stride * i for i < Count.
Seeds Every(int base, int stride, int count, const char *hex)
{
    Seeds seeds;
    for (int i = 0; i < count; ++i)
        seeds.push_back({base + stride * i, Hex(hex)});
    return seeds;
}

// Texts "<Stem> <i + 1>" at Base + Stride * i for i < Count.
Seeds Texts(int base, int stride, int count, const std::string &stem)
{
    Seeds seeds;
    for (int i = 0; i < count; ++i) {
        const std::string text = stem + " " + std::to_string(i + 1);
        seeds.push_back({base + stride * i, Bytes(text.begin(), text.end())});
    }
    return seeds;
}

// A solar calendar as a module keeps it: for sunrise and sunset an anchor
// time and 24 steps in minutes (signed bytes) that come back to the anchor
// over the year; the sunset half 26 bytes on (28 in the wide layout).
Seeds Calendar(int address, bool wide = false)
{
    Seeds seeds;
    const int anchors[2][2] = {{7, 40}, {17, 25}};
    const int steps[23] = {-6, -9, -11, -12, -13, -12, -10, -8, -4, 0, 4, 8, 10, 12, 13, 12, 11, 9, 6, 3, 1, -2, -3};
    for (int half = 0; half < 2; ++half) {
        Bytes bytes{static_cast<std::uint8_t>(anchors[half][0]), static_cast<std::uint8_t>(anchors[half][1])};
        int sum = 0;
        for (int step : steps) {
            const int value = half == 0 ? step : -step;
            bytes.push_back(static_cast<std::uint8_t>(value));
            sum += value;
        }
        bytes.push_back(static_cast<std::uint8_t>(-sum));
        seeds.push_back({address + half * (wide ? 28 : 26), bytes});
    }
    return seeds;
}

Seeds Join(std::initializer_list<Seeds> parts)
{
    Seeds all;
    for (const Seeds &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The image the simulated module of Case holds, with the seed put over it,
// as long as the model's image.
TRawMemory SimulatorImage(const ImageCase &c, int size)
{
    std::vector<std::uint8_t> addresses;
    for (int i = 0; i < 5; ++i)
        addresses.push_back(static_cast<std::uint8_t>(Address + i));
    sim::Module peer = sim::MakeModule(c.type, addresses, Serial, static_cast<std::uint16_t>(c.build));
    TRawMemory image(peer.memory.begin(), peer.memory.end());
    image.resize(static_cast<size_t>(size), 0xFF);
    for (const Seed &seed : c.seed)
        for (size_t k = 0; k < seed.bytes.size(); ++k)
            image.at(static_cast<size_t>(seed.offset) + k) = seed.bytes[k];
    return image;
}

// A model of the case's type that read Image from the module, written back.
TRawMemory ReadAndWriteBack(const ImageCase &c, const TRawMemory &image)
{
    TKitEngine engine;
    TModule *module = engine.AddModel(c.type, Address, c.build, Serial);
    for (int a = 0; a < module->Memory().GetSize(); ++a)
        module->Memory().SetByte(a, image[static_cast<size_t>(a)]);
    module->Memory().TakeSnapshot();
    module->LoadFromMemory();
    module->SaveToMemory();
    return module->Memory().GetMemory();
}

int ModelImageSize(const ImageCase &c)
{
    TKitEngine engine;
    return engine.AddModel(c.type, Address, c.build, Serial)->Memory().GetSize();
}

std::string Hex2(int value)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

// Of Candidates (bytes of Image), those the decoder reads: changing them
// changes what the model writes (Written, from Image unchanged). Groups of
// bytes are tried at once and split only when they change something.
void FindReadBytes(const ImageCase &c, const TRawMemory &image, const TRawMemory &written,
                   const std::vector<int> &candidates, std::vector<int> &read)
{
    if (candidates.empty())
        return;
    // Other values of those bytes: each with its lowest or its highest bit
    // turned over, then all 0x00 and all 0x01 (a byte compared with 1).
    bool changes = false;
    for (int kind = 0; kind < 4 && !changes; ++kind) {
        TRawMemory other = image;
        for (int a : candidates) {
            std::uint8_t &b = other[static_cast<size_t>(a)];
            b = static_cast<std::uint8_t>(kind == 0 ? b ^ 0x01 : kind == 1 ? b ^ 0x80 : kind == 2 ? 0x00 : 0x01);
        }
        changes = other != image && ReadAndWriteBack(c, other) != written;
    }
    if (!changes)
        return;
    if (candidates.size() == 1) {
        read.push_back(candidates.front());
        return;
    }
    const auto half = candidates.begin() + static_cast<std::ptrdiff_t>(candidates.size() / 2);
    FindReadBytes(c, image, written, {candidates.begin(), half}, read);
    FindReadBytes(c, image, written, {half, candidates.end()}, read);
}

::testing::AssertionResult ReadBytesComeBack(const ImageCase &c)
{
    const int size = ModelImageSize(c);
    const TRawMemory image = SimulatorImage(c, size);
    const TRawMemory written = ReadAndWriteBack(c, image);
    std::vector<int> changed;
    for (int a = 0; a < size; ++a)
        if (written[static_cast<size_t>(a)] != image[static_cast<size_t>(a)])
            changed.push_back(a);
    std::vector<int> read;
    FindReadBytes(c, image, written, changed, read);
    if (read.empty())
        return ::testing::AssertionSuccess();
    std::ostringstream problems;
    for (size_t k = 0; k < read.size() && k < 400; ++k) {
        const auto at = static_cast<size_t>(read[k]);
        problems << "\n  byte " << read[k] << ": read " << Hex2(image[at]) << ", written " << Hex2(written[at]);
    }
    return ::testing::AssertionFailure() << ModuleInfos[c.type].GetName().toStdString() << " build " << c.build
                                         << ": " << read.size() << " byte(s) the decoder reads came back changed"
                                         << problems.str();
}

constexpr int EveryLayout = -1;

// A case of build EveryLayout stands for the first build of each layout of the model.
void CheckImages(const std::vector<ImageCase> &cases)
{
    for (const ImageCase &c : cases) {
        if (c.build != EveryLayout) {
            EXPECT_TRUE(ReadBytesComeBack(c));
            continue;
        }
        for (const TBuildLayout &layout : TModelClasses::LayoutsOf(c.type))
            EXPECT_TRUE(ReadBytesComeBack({c.type, layout.FirstBuild, c.seed}));
    }
}

// The tables, one per family of the simulator. Seeds give the fields that
// the simulator leaves erased (0xFF) values a module holds: texts, a solar
// calendar, flag bytes with their unused bits clear, levels in range.

// Timer steps of the display panel (3 bytes each from 192): recurrence,
// hour, minute and buttons, with the button timer flags (bit 6 of the
// minute bytes at 193 + 3n, 244, 247, 250) consistent with each other.
Seeds DisplayPanelTimerSteps()
{
    Seeds seeds;
    for (int i = 0; i < 20; ++i) {
        const int recurrence = i % 11;
        const int hour = (6 + i) % 24;
        const int minute = (7 * i) % 60;
        const bool flag = (i < 8 && i % 2 == 0) || i == 18 || i == 19;
        seeds.push_back({192 + 3 * i,
                         {static_cast<std::uint8_t>((recurrence & 7) << 5 | hour),
                          static_cast<std::uint8_t>((recurrence >> 3) << 7 | (flag ? 0x40 : 0) | minute),
                          static_cast<std::uint8_t>(1u << (i % 8))}});
    }
    return seeds;
}

// Push-button records of 20 bytes from Base: caption, response-time byte,
// both channel bytes naming the button itself, flags of a normal button.
Seeds ButtonRecords(int base, int count, const char *responseTime)
{
    Seeds seeds;
    for (int k = 0; k < count; ++k) {
        const std::string caption = "Touche " + std::to_string(k + 1);
        Bytes bytes(caption.begin(), caption.end());
        bytes.resize(16, 0xFF);
        const Bytes tail = Hex(responseTime);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        const auto own = static_cast<std::uint8_t>(k + 1);
        bytes.insert(bytes.end(), {own, own, static_cast<std::uint8_t>(k % 2 ? 0xAC : 0x88)});
        seeds.push_back({base + 20 * k, bytes});
    }
    return seeds;
}

// The bit-mask layout's channel bytes (from 156): each button names itself twice.
Seeds BitMaskChannels(int count)
{
    Seeds seeds;
    for (int k = 0; k < count; ++k) {
        const auto own = static_cast<std::uint8_t>(1u << k);
        seeds.push_back({156 + 2 * k, {own, own}});
    }
    return seeds;
}

// Alarm clocks 1 and 2: wake-up and bed time each.
Seeds AlarmTimes(int address)
{
    return H(address, "06 1E 16 0F 07 2D 17 00");
}

const std::vector<ImageCase> &FirstGenerationButtons()
{
    static const std::vector<ImageCase> cases = {
        {XBT8, EveryLayout, Join({Texts(0, 16, 8, "Hall"), H(15, "4C"), H(31, "99"), H(47, "E0")})},
        {XDI6, EveryLayout, Join({Texts(0, 16, 6, "Entree"), H(15, "99")})},
    };
    return cases;
}

const std::vector<ImageCase> &DisplayPanel()
{
    static const std::vector<ImageCase> cases = {
        {XBT4D, EveryLayout,
         Join({Texts(0, 16, 8, "Bouton"), Texts(128, 16, 4, "Ligne"), DisplayPanelTimerSteps(), H(252, "67 97 9A")})},
    };
    return cases;
}

const std::vector<ImageCase> &TemperatureSensor()
{
    static const std::vector<ImageCase> cases = {
        {XTM1, EveryLayout, Join({H(216, "03"), T(240, "Salon")})},
    };
    return cases;
}

const std::vector<ImageCase> &TemperatureController()
{
    static const std::vector<ImageCase> cases = {
        {XTM1C, EveryLayout,
         Join({Texts(0, 16, 7, "Zone"), H(221, "06 2D 40 16 1E 14 01 02 03 04 06 30 16 2D 15 00 03 0A")})},
    };
    return cases;
}

const std::vector<ImageCase> &Gateways()
{
    static const std::vector<ImageCase> cases = {
        {XGW1, 6408, Join({T(0, "Passerelle"), H(64, "06 1E 00 01")})},
        {XGW1, 6472, Join({T(0, "Passerelle"), H(64, "06 1E 01 00 01 00 01 01")})},
        {XGW2, 6472, Join({T(0, "Passerelle"), H(64, "06 1E FF 00 01 00 00 01")})},
        {XGW3, 6472, Join({T(0, "Passerelle"), H(64, "06 1E 02 00 01 00 01 00")})},
    };
    return cases;
}

const std::vector<ImageCase> &FirstGenerationBlinds()
{
    static const std::vector<ImageCase> cases = {
        {XSH1, EveryLayout, T(112, "Volet")},
        {XSH2, 2050, Join({T(112, "Volet A"), T(240, "Volet B")})},
        {XSH2, 2053, Join({T(112, "Volet A"), T(240, "Volet B")})},
        {XSH2, 2068, {}},
        {XSH2, 2069, Join({T(240, "Volet A"), T(496, "Volet B")})},
    };
    return cases;
}

const std::vector<ImageCase> &SecondGenerationBlinds()
{
    static const std::vector<ImageCase> cases = {
        {XSH2B, EveryLayout,
         Join({T(0, "Volet 1"), T(16, "Volet 2"), H(38, "02 03 01 04 02 01"), T(76, "Volets salon"), AlarmTimes(160),
               AlarmTimes(168), Calendar(176), H(229, "01"), H(244, "02 15 01 15")})},
        {XSH1C, EveryLayout,
         Join({T(0, "Volet 1"), H(38, "02 FF 01 FF 02"), T(76, "Volet cuisine"), AlarmTimes(160), Calendar(176),
               H(229, "00"), H(244, "03 15")})},
    };
    return cases;
}

const std::vector<ImageCase> &MeteoStation()
{
    static const std::vector<ImageCase> cases = {
        {XWS1, EveryLayout,
         Join({Texts(0, 16, 8, "Alerte"), H(130, "01 15"), AlarmTimes(132), Calendar(140), T(192, "Pluie"),
               T(208, "Lumiere"), T(224, "Vent"), H(244, "1E 01 24 81"), T(944, "Exterieur"), T(960, "Station meteo")})},
    };
    return cases;
}

const std::vector<ImageCase> &AnalogModule()
{
    static const std::vector<ImageCase> cases = {
        {XAI4, EveryLayout,
         Join({T(0, "Analogique"), H(64, "00"), H(69, "15"), AlarmTimes(70), Calendar(78), Texts(130, 16, 8, "Sortie"),
               Texts(638, 306, 4, "Entree"), Every(736, 306, 4, "6D 56 00 00 00 00 00"),
               Texts(1862, 16, 4, "Analogique")})},
    };
    return cases;
}

const std::vector<ImageCase> &RelayModules()
{
    static const std::vector<ImageCase> cases = {
        {XRL1, EveryLayout, T(112, "Relais")},
        {XRL4, EveryLayout, Texts(240, 256, 4, "Relais")},
        {XRL4B, EveryLayout, Join({Texts(240, 256, 5, "Relais"), T(227, "Tableau"), H(225, "01")})},
        {XRL4C, EveryLayout, Join({Texts(240, 256, 5, "Relais"), T(227, "Tableau"), H(225, "00")})},
        {XRL1B, EveryLayout, Join({Texts(240, 256, 5, "Relais"), T(227, "Tableau"), H(225, "01")})},
        {XRL1C, EveryLayout, Join({Texts(240, 256, 5, "Relais"), T(227, "Tableau"), H(225, "00")})},
        {XRL1D, EveryLayout,
         Join({Texts(240, 256, 5, "Relais"), T(221, "Cuisine"), T(234, "Entree"), T(490, " cave"), H(750, "99 80")})},
    };
    return cases;
}

const std::vector<ImageCase> &DimmerModules()
{
    static const std::vector<ImageCase> cases = {
        {XDV1, EveryLayout, T(240, "Variateur")},
        {XDV1B, EveryLayout, T(240, "Variateur")},
        {XDV1C, EveryLayout, T(240, "Variateur")},
        {XDV4, 0, Join({Texts(240, 256, 4, "Variateur"), Every(237, 256, 4, "01")})},
        {XDV4, 5172, Join({Texts(240, 256, 4, "Variateur"), Every(207, 256, 4, "01"), H(213, "01"), T(224, "Salle")})},
        {XDV4, 6421, Join({Texts(240, 256, 4, "Variateur"), Every(207, 256, 4, "00"), H(212, "05 00"), T(224, "Salle")})},
        {XDV1D, 0, Join({T(240, "Variateur"), H(237, "01")})},
        {XDV1D, 5136, Join({T(240, "Variateur"), H(159, "01"), H(167, "01"), T(176, "Salon")})},
        {XDV1D, 6421, Join({T(240, "Variateur"), H(159, "00"), H(166, "02 00"), T(176, "Salon")})},
        {XDV1E, 0, Join({T(240, "Variateur"), H(237, "00")})},
        {XDV1E, 5136, Join({T(240, "Variateur"), H(159, "00"), H(167, "00"), T(176, "Salon")})},
        {XDV1E, 6421, Join({T(240, "Variateur"), H(159, "01"), H(166, "05 01"), T(176, "Salon")})},
    };
    return cases;
}

const std::vector<ImageCase> &PushButtonsV2()
{
    const auto bitMask = [](const char *stem, const char *tail) {
        return Join({Texts(0, 16, 8, stem), H(143, "20"), H(147, "15"), AlarmTimes(148), BitMaskChannels(8), Calendar(176),
                     H(248, "01"), T(960, tail)});
    };
    static const std::vector<ImageCase> cases = {
        {XBT8B, EveryLayout, bitMask("Bouton", "Clavier")},
        {XBT6, EveryLayout, bitMask("Bouton", "Clavier")},
        {XBT2, EveryLayout, bitMask("Bouton", "Clavier")},
        {XDI7, EveryLayout,
         Join({Texts(0, 16, 8, "Entree"), H(147, "15"), AlarmTimes(148), BitMaskChannels(8), Calendar(176),
               Every(228, 5, 4, "23"), T(940, "Compteurs"), H(1020, "05 03 FF 01")})},
        {XKY8, EveryLayout,
         Join({ButtonRecords(0, 8, "1C"), H(167, "15"), AlarmTimes(168), Calendar(176, true), T(956, "Clavier")})},
        {XDI8, EveryLayout,
         Join({ButtonRecords(0, 8, "38"), H(167, "15"), AlarmTimes(168), Calendar(176, true), T(956, "Entrees")})},
        {XBT4, EveryLayout,
         Join({ButtonRecords(0, 8, "54"), H(167, "15"), AlarmTimes(168), Calendar(176, true), T(956, "Boutons")})},
    };
    return cases;
}

const std::vector<ImageCase> &Receivers()
{
    static const std::vector<ImageCase> cases = {
        {XRX4, EveryLayout,
         Join({H(69, "05 0A 15"), AlarmTimes(72), H(243, "01"), H(248, "03 01 02 04"), Calendar(256),
               T(704, "Recepteur")})},
        {XRX8, EveryLayout,
         Join({H(147, "15"), AlarmTimes(148), BitMaskChannels(8), Calendar(176), H(248, "00"), T(960, "Recepteur")})},
        {XIF8, EveryLayout, Texts(0, 16, 8, "Canal IR")},
    };
    return cases;
}

const std::vector<ImageCase> &MotionModules()
{
    const auto motion = [](const char *flags) {
        return Join({Every(7, 4, 8, flags), H(49, "15"), AlarmTimes(50), Calendar(58), T(128, "Temperature"),
                     H(171, "01"), T(176, "Detecteur")});
    };
    static const std::vector<ImageCase> cases = {
        {XMS1, EveryLayout, motion("01")},
        {XMS2, EveryLayout, motion("02")},
        {XMS3, EveryLayout, motion("00")},
        {XSI1, EveryLayout,
         Join({T(0, "Virtuel 1"), T(16, "Virtuel 2"), Every(37, 4, 2, "01"), AlarmTimes(44), Calendar(52), H(171, "00"),
               T(176, "Capteur")})},
    };
    return cases;
}

const std::vector<ImageCase> &GlassPanels()
{
    const auto panel = [](int buttons) {
        return Join({ButtonRecords(0, buttons, "4C"), H(164, "15"), AlarmTimes(165), Calendar(173),
                     T(225, "Thermostat"), H(242, "31"), H(268, "00 00 40 01"), T(960, "Panneau")});
    };
    static const std::vector<ImageCase> cases = {
        {XGL1, EveryLayout, panel(8)},
        {XGL2, EveryLayout, panel(8)},
        {XGL4, EveryLayout, panel(8)},
        {XGL4M, EveryLayout, Join({panel(4), Every(91, 4, 4, "01")})},
        {XGL1_2, EveryLayout, panel(8)},
        {XGL2_2, EveryLayout, panel(8)},
        {XGL4_2, EveryLayout, panel(8)},
        {XGL4M_2, EveryLayout, Join({panel(4), Every(91, 4, 4, "01")})},
    };
    return cases;
}

const std::vector<ImageCase> &EdgeLit()
{
    const auto panel = [](int buttons) {
        return Join({ButtonRecords(28, buttons, "1C"), H(188, "2E 38 01"), H(836, "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"),
                     H(855, "15"), AlarmTimes(856), Calendar(864, true), T(920, "Thermostat"), H(968, "05"),
                     T(972, "Sortie"), T(1728, "Panneau")});
    };
    static const std::vector<ImageCase> cases = {
        {XEG1, EveryLayout, panel(8)},
        {XEG2, EveryLayout, panel(8)},
        {XEG4, EveryLayout, panel(8)},
        {XEG2M, EveryLayout,
         Join({ButtonRecords(28, 2, "1C"), H(68, "2E 38 01"), Every(79, 4, 9, "01"),
               H(760, "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14"), H(783, "15"), AlarmTimes(784),
               Calendar(792, true), T(848, "Thermostat"), H(896, "05"), T(900, "Sortie"), T(1656, "Panneau")})},
    };
    return cases;
}

const std::vector<ImageCase> &OledGlassPanels()
{
    const auto panel = [](const char *display) {
        return Join({ButtonRecords(0, 32, "4C"), H(644, "15"), AlarmTimes(645), Calendar(653), T(705, "Thermostat"),
                     H(722, "31"), H(750, "01"), H(752, display), H(754, "02"), H(756, "30"), T(2494, "Panneau OLED")});
    };
    // From build 5696 on the screensaver time shares byte 750 with the
    // terminator and the screensaver page byte 754 with the language.
    const auto screensaver = [&panel](const char *display) { return Join({panel(display), H(750, "21"), H(754, "FA")}); };
    static const std::vector<ImageCase> cases = {
        {XGL4D, 0, panel("01")},       {XGL4D, 4945, panel("81")},       {XGL4D, 5696, screensaver("81")},
        {XGL4H, 0, panel("81")},       {XGL4H, 4945, panel("81")},       {XGL4H, 5129, panel("81")},
        {XGL4H, 5141, panel("81")},    {XGL4H, 5696, screensaver("81")}, {XGL4E, 0, panel("81")},
        {XGL4E, 4945, panel("81")},    {XGL4E, 5129, panel("81")},       {XGL4E, 5141, panel("81")},
        {XGL4E, 5696, screensaver("81")},
        // The second generation keeps its touch tuning after a shorter action table.
        {XGL4E_2, 4945, Join({panel("81"), H(1525, "64 64 64 64 3C 28 28 69 7A 39")})},
        // Its terminator comes with the type answer, not from byte 750.
        {XGL4E_2, 5696, Join({screensaver("81"), H(750, "20"), H(1525, "64 64 64 64 3C 28 28 69 7A 39")})},
    };
    return cases;
}

const std::vector<ImageCase> &LcdPanel()
{
    static const std::vector<ImageCase> cases = {
        {XLC1, EveryLayout,
         Join({ButtonRecords(0, 32, "4C"), H(644, "15"), AlarmTimes(645), Calendar(653),
               H(705, "05 07 00 33 17 00 14")})},
    };
    return cases;
}

const std::vector<ImageCase> &EdgeLitDisplay()
{
    static const std::vector<ImageCase> cases = {
        {XEG4D, EveryLayout,
         Join({ButtonRecords(28, 32, "1C"), H(668, "2E 38 05"), H(676, "00 00 00 00"),
               H(1324, "01 02 03 04"), Every(1328, 4, 24, "05 06 07 08"), H(1427, "15"), AlarmTimes(1428),
               Calendar(1436, true), T(1492, "Thermostat"), H(1540, "05"), T(1544, "Sortie"), T(3908, "Panneau"),
               Every(3972, 2, 8, "02 00"), Every(3988, 2048, 8, "00 01")})},
    };
    return cases;
}

const std::vector<std::vector<ImageCase>> &AllFamilies()
{
    static const std::vector<std::vector<ImageCase>> all = {
        FirstGenerationButtons(),
        DisplayPanel(),
        TemperatureSensor(),
        TemperatureController(),
        Gateways(),
        FirstGenerationBlinds(),
        SecondGenerationBlinds(),
        MeteoStation(),
        AnalogModule(),
        RelayModules(),
        DimmerModules(),
        PushButtonsV2(),
        Receivers(),
        MotionModules(),
        GlassPanels(),
        EdgeLit(),
        OledGlassPanels(),
        LcdPanel(),
        EdgeLitDisplay(),
    };
    return all;
}

TEST(ForeignImage, FirstGenerationButtons)
{
    CheckImages(FirstGenerationButtons());
}

TEST(ForeignImage, DisplayPanel)
{
    CheckImages(DisplayPanel());
}

TEST(ForeignImage, TemperatureSensor)
{
    CheckImages(TemperatureSensor());
}

TEST(ForeignImage, TemperatureController)
{
    CheckImages(TemperatureController());
}

TEST(ForeignImage, Gateways)
{
    CheckImages(Gateways());
}

TEST(ForeignImage, FirstGenerationBlinds)
{
    CheckImages(FirstGenerationBlinds());
}

TEST(ForeignImage, SecondGenerationBlinds)
{
    CheckImages(SecondGenerationBlinds());
}

TEST(ForeignImage, MeteoStation)
{
    CheckImages(MeteoStation());
}

TEST(ForeignImage, AnalogModule)
{
    CheckImages(AnalogModule());
}

TEST(ForeignImage, RelayModules)
{
    CheckImages(RelayModules());
}

TEST(ForeignImage, DimmerModules)
{
    CheckImages(DimmerModules());
}

TEST(ForeignImage, PushButtonsV2)
{
    CheckImages(PushButtonsV2());
}

TEST(ForeignImage, Receivers)
{
    CheckImages(Receivers());
}

TEST(ForeignImage, MotionModules)
{
    CheckImages(MotionModules());
}

TEST(ForeignImage, GlassPanels)
{
    CheckImages(GlassPanels());
}

TEST(ForeignImage, EdgeLit)
{
    CheckImages(EdgeLit());
}

TEST(ForeignImage, OledGlassPanels)
{
    CheckImages(OledGlassPanels());
}

TEST(ForeignImage, LcdPanel)
{
    CheckImages(LcdPanel());
}

TEST(ForeignImage, EdgeLitDisplay)
{
    CheckImages(EdgeLitDisplay());
}

// Every model class that has a family in the simulator has its images here.
TEST(ForeignImage, EveryFamilyOfTheSimulatorIsCovered)
{
    std::set<TModuleType> covered;
    for (const auto &family : AllFamilies())
        for (const ImageCase &c : family)
            covered.insert(c.type);
    for (const TModelClass &model : TModelClasses::All()) {
        if (!sim::FamilyOf(static_cast<std::uint8_t>(model.Type + 1)))
            continue;
        EXPECT_TRUE(covered.count(model.Type)) << ModuleInfos[model.Type].GetName().toStdString() << " has no image";
    }
}

} // namespace

} // namespace
} // namespace foreign_image_test
