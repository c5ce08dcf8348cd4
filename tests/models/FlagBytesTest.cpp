// Bytes that hold several flags, over several models: the module's byte is
// read with bits the model does not know set, the user toggles one flag the
// model knows, and the save changes that bit and no other, in that byte or
// anywhere else.

#include "ModelKit.h"

#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "models/GlassPanel.h"
#include "models/OledGlassPanel.h"
#include "models/PushButtonsV2.h"

#include <gtest/gtest.h>

namespace flag_bytes_test {
namespace {

using namespace kit;

constexpr std::uint8_t Address = 0x40;
// The glass panels' preferences bytes and their key-beep bit.
constexpr int PreferencesA = 268;
constexpr int PreferencesB = 270;
constexpr std::uint8_t KeyBeep = 0x40;
// The OLED glass panels' language byte.
constexpr int Language = 754;

struct FlagCase
{
    TModuleType Type;
    int Build;
    int At;
    std::uint8_t Bit;  // the flag the user toggles
    std::uint8_t Held; // the module's byte
    const char *What;
};

const FlagCase Cases[] = {
    {XGL1, TGlassPanel::LastBuildOfLayoutA + 1, PreferencesB, KeyBeep, 0xA5,
     "glass panel, layout B: key beep"},
    {XGL4, TGlassPanel::LastBuildOfLayoutA, PreferencesA, KeyBeep, 0x1B, "glass panel, layout A: key beep"},
    {XGL4M, TGlassPanel::FirstBuildWith74Steps, PreferencesB, KeyBeep, 0xE3,
     "XGL4M: key beep"},
    {XEG1, 0, 190, 0x01, 0x3C, "edge-lit panel: key beep"},
    {XGW2, 6472, 70, 0x01, 0xB6, "gateway: daylight saving"},
    {XGW3, 6472, 71, 0x01, 0x5A, "gateway: master clock"},
    {XEG4D, 6440, 670, 0x01, 0xF8, "XEG4D before the priority colours: key beep"},
    {XEG4D, 6480, 670, 0x04, 0xC1, "XEG4D: group navigation"},
    {XEG4D, 6480, 675, 0x20, 0x43, "XEG4D: operate at once, beside the start page and the effect"},
    {XGL4D, TOledGlassPanel_V2::LastBuildWithoutScreensaver, Language, 0x02, 0xA9,
     "OLED glass panel: language"},
    {XGL4D, TOledGlassPanel_V2::LastBuildWithoutScreensaver + 1, Language, 0x02, 0x49,
     "OLED glass panel: language beside the screensaver page"},
    {XRX4, 0, 70, 0x01, 0xA0, "RF receiver: first receiver locked"},
    {XDI7, TXDI7::FirstBuildWithCounters, 1020, 0x04, 0xA3, "energy inputs: third alarm inverted, among the others"},
    {XDI7, TXDI7::FirstBuildWithCounters, 1022, 0x10, 0x64, "energy inputs: third counter's unit, beside the others"},
};

TRawMemory DefaultImage(TModuleType type, int build)
{
    TKitEngine engine;
    TModule *module = engine.AddModel(type, Address, build);
    module->SaveToMemory();
    return module->Memory().GetMemory();
}

TEST(FlagBytes, TogglingOneFlagKeepsTheOtherBitsTheModuleHolds)
{
    for (const FlagCase &c : Cases) {
        SCOPED_TRACE(c.What);
        TRawMemory read = DefaultImage(c.Type, c.Build);
        ASSERT_LT(c.At, static_cast<int>(read.size()));
        read[static_cast<size_t>(c.At)] = c.Held;
        TKitEngine engine;
        TModule *module = engine.AddModel(c.Type, Address, c.Build);
        module->Memory().RestoreImages(read, read);
        module->LoadFromMemory();
        // The user's toggle: the model takes the flag's new value as its
        // decoder reads it, nothing else.
        TRawMemory toggled = read;
        toggled[static_cast<size_t>(c.At)] ^= c.Bit;
        module->Memory().RestoreImages(toggled, read);
        module->LoadFromMemoryForBuild(c.Build);
        module->SaveToMemory();
        TRawMemory expected = read;
        expected[static_cast<size_t>(c.At)] ^= c.Bit;
        const TModuleMemory &memory = module->Memory();
        EXPECT_EQ(int(memory.GetByte(c.At)), int(expected[static_cast<size_t>(c.At)]));
        int others = 0;
        for (int a = 0; a < memory.GetSize(); ++a)
            if (a != c.At && memory.GetByte(a) != expected[static_cast<size_t>(a)] && !memory.KeepsModelValue(a)
                && a != memory.GetSize() - 1)
                ++others;
        EXPECT_EQ(others, 0) << "bytes besides the flag's changed";
    }
}

} // namespace
} // namespace flag_bytes_test
