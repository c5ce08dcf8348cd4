// Every model class against images it did not write. For each registered
// class and each build worth checking (0, every threshold T - 1 and T, and
// 0xFFFF), a table of images is read as from a module and saved again:
//
// - unchanged: every byte must come back as it was, but for the few
//   normalisations listed below with their reason;
// - merged with what another image means (a user who changes things): the
//   bytes kept as read must not change the meaning of what the user set,
//   so that decoding the merged image and encoding it again gives the
//   user's encoding.

#include "ModelKit.h"

#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "models/ModelRegistry.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace image_property_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t Address = 0x40;
constexpr int Serial = 0x2345;

// One image of the table: a name and how it is made for a model of a size
// (Defaults is the encoder's own image of a fresh model).
struct ImageKind
{
    const char *Name;
    std::function<TRawMemory(const TRawMemory &defaults)> Make;
};

TRawMemory Filled(const TRawMemory &defaults, std::uint8_t value)
{
    return TRawMemory(defaults.size(), value);
}

// Bytes a module may hold where the model keeps lists and addresses: small
// numbers (initiator addresses 1-3 of the kit engine, single-bit masks,
// list indexes just past their end), the ends of the byte's range, erased
// bytes, and anything else.
TRawMemory Seeded(const TRawMemory &defaults, unsigned seed)
{
    static constexpr std::uint8_t Favourites[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x08, 0x10, 0x20,
                                                  0x40, 0x80, 0x7F, 0xFE, 0x05, 0x06, 0x07, 0x09};
    std::mt19937 rng(seed);
    TRawMemory image(defaults.size());
    for (std::uint8_t &b : image) {
        const unsigned pick = rng() % 8;
        b = pick < 3   ? Favourites[rng() % std::size(Favourites)]
            : pick < 4 ? std::uint8_t{0xFF}
                       : static_cast<std::uint8_t>(rng());
    }
    return image;
}

// The encoder's image with every byte one past its value, or one short:
// values just beyond the last item of a list or range, and below the first.
TRawMemory Bumped(const TRawMemory &defaults, int step)
{
    TRawMemory image = defaults;
    for (std::uint8_t &b : image)
        b = static_cast<std::uint8_t>(b + step);
    return image;
}

const std::vector<ImageKind> &Images()
{
    static const std::vector<ImageKind> images = {
        {"defaults", [](const TRawMemory &d) { return d; }},
        {"erased", [](const TRawMemory &d) { return Filled(d, 0xFF); }},
        {"zeros", [](const TRawMemory &d) { return Filled(d, 0x00); }},
        {"highest signed", [](const TRawMemory &d) { return Filled(d, 0x7F); }},
        {"lowest signed", [](const TRawMemory &d) { return Filled(d, 0x80); }},
        {"one past", [](const TRawMemory &d) { return Bumped(d, 1); }},
        {"one short", [](const TRawMemory &d) { return Bumped(d, -1); }},
        {"seed 1", [](const TRawMemory &d) { return Seeded(d, 1); }},
        {"seed 2", [](const TRawMemory &d) { return Seeded(d, 2); }},
        {"seed 3", [](const TRawMemory &d) { return Seeded(d, 3); }},
    };
    return images;
}

std::string Hex2(int value)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

std::string NameOf(TModuleType type, int build)
{
    return ModuleInfos[type].GetName().toStdString() + " build " + std::to_string(build);
}

TRawMemory DefaultImage(TModuleType type, int build)
{
    TKitEngine engine;
    TModule *module = engine.AddModel(type, Address, build, Serial);
    module->SaveToMemory();
    return module->Memory().GetMemory();
}

// Puts Image in Module as a read from the module leaves it, and decodes it.
void ReadInto(TModule &module, const TRawMemory &image)
{
    module.Memory().RestoreImages(image, image);
    module.LoadFromMemory();
}

// The normalisations a save keeps making on an image it did not change,
// each with its reason. Byte Address of Module may differ from what was read.
bool MayDiffer(const TModule &module, int address)
{
    const TModuleMemory &memory = module.Memory();
    // A byte that only a command sets (a blind's mode, a thermostat's
    // target, an auto-send interval, a disabled alarm's thresholds) holds
    // the value the model keeps, not the module's: the module never
    // receives it through a memory write.
    if (memory.KeepsModelValue(address))
        return true;
    // The last byte of the images that end with a marker is always 0xFF:
    // the module takes a write as complete when it sees that byte.
    return address == memory.GetSize() - 1 && memory.GetByte(address) == 0xFF;
}

::testing::AssertionResult SaveKeepsTheImage(TModuleType type, int build, const ImageKind &kind,
                                             const TRawMemory &defaults)
{
    TKitEngine engine;
    TModule *module = engine.AddModel(type, Address, build, Serial);
    const TRawMemory image = kind.Make(defaults);
    ReadInto(*module, image);
    try {
        module->SaveToMemory();
    } catch (const std::exception &e) {
        return ::testing::AssertionFailure() << NameOf(type, build) << ", " << kind.Name
                                             << ": the save of an unchanged image raised: " << e.what();
    }
    const TRawMemory &saved = module->Memory().GetMemory();
    std::ostringstream problems;
    int count = 0;
    for (int a = 0; a < static_cast<int>(image.size()); ++a) {
        const auto at = static_cast<size_t>(a);
        if (saved[at] == image[at] || MayDiffer(*module, a))
            continue;
        if (++count <= 20)
            problems << "\n  byte " << a << ": read " << Hex2(image[at]) << ", saved " << Hex2(saved[at]);
    }
    if (count == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << NameOf(type, build) << ", " << kind.Name << ": " << count
                                         << " byte(s) changed" << problems.str();
}

// Read as Read, then set to what Wanted means: the merged image must mean
// what Wanted means.
::testing::AssertionResult MergeKeepsTheMeaning(TModuleType type, int build, const ImageKind &read,
                                                const ImageKind &wanted, const TRawMemory &defaults)
{
    // Three projects alike: the module is at the same address in each.
    TKitEngine first, second, third;
    TModule *asRead = first.AddModel(type, Address, build, Serial);
    TModule *user = second.AddModel(type, Address, build, Serial);
    TModule *reread = third.AddModel(type, Address, build, Serial);
    ReadInto(*asRead, read.Make(defaults));
    ReadInto(*user, wanted.Make(defaults));
    const TReadImage *baseline = asRead->GetReadImage();
    const TReadImage *intent = user->GetReadImage();
    if (!baseline || !intent)
        return ::testing::AssertionSuccess(); // an image the encoder refuses is never merged
    const TRawMemory merged = KeepUnchangedFields(*baseline, intent->Encoded, intent->Fields);
    ReadInto(*reread, merged);
    const TReadImage *result = reread->GetReadImage();
    if (!result)
        return ::testing::AssertionFailure() << NameOf(type, build) << ", " << read.Name << " set to " << wanted.Name
                                             << ": the merged image does not encode";
    std::ostringstream problems;
    int count = 0;
    for (size_t a = 0; a < merged.size(); ++a) {
        if (result->Encoded[a] == intent->Encoded[a])
            continue;
        if (++count <= 20)
            problems << "\n  byte " << a << ": wanted " << Hex2(intent->Encoded[a]) << ", merged image means "
                     << Hex2(result->Encoded[a]) << " (kept " << Hex2(baseline->Read[a]) << ")";
    }
    if (count == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << NameOf(type, build) << ", " << read.Name << " set to " << wanted.Name
                                         << ": " << count << " byte(s) mean something else" << problems.str();
}

TEST(ImageProperty, AnUnchangedSaveKeepsEveryByte)
{
    for (const TModelClass &model : TModelClasses::All())
        for (int build : LayoutCheckBuilds(model.Layouts)) {
            const TRawMemory defaults = DefaultImage(model.Type, build);
            for (const ImageKind &kind : Images())
                EXPECT_TRUE(SaveKeepsTheImage(model.Type, build, kind, defaults));
        }
}

TEST(ImageProperty, WhatIsKeptAsReadDoesNotChangeWhatTheUserSet)
{
    const std::vector<ImageKind> &images = Images();
    for (const TModelClass &model : TModelClasses::All())
        for (int build : LayoutCheckBuilds(model.Layouts)) {
            const TRawMemory defaults = DefaultImage(model.Type, build);
            for (size_t r = 0; r < images.size(); ++r)
                for (size_t w = 0; w < images.size(); ++w) {
                    if (r != w && (r + w) % 3 == 0) {
                        EXPECT_TRUE(MergeKeepsTheMeaning(model.Type, build, images[r], images[w], defaults));
                    }
                }
        }
}

} // namespace

} // namespace
} // namespace image_property_test
