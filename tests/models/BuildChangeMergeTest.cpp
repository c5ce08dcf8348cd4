// A save after the module's build changed (a firmware upgrade, a module
// replaced by one of the same type): every model class, every memory layout
// of its table, images of random bytes read at one build and saved at
// another.
//
// - Within one layout the image as read still means the same: a save that
//   changes nothing changes no byte, and a change sends only its field.
// - Across a layout threshold the image as read is not merged: the save
//   writes the model's own encoding at the new build, whole.

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "models/ModelRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace build_change_merge_test {
namespace {

using namespace kit;

constexpr std::uint8_t Address = 0x40;
constexpr int Serial = 0x2345;

std::string NameOf(TModuleType type, int from, int to)
{
    return ModuleInfos[type].GetName().toStdString() + " build " + std::to_string(from) + " to " + std::to_string(to);
}

// The bytes a save may change in an image it did not change: those only a
// command sets, and the end marker.
bool MayDiffer(const TModule &module, int address)
{
    const TModuleMemory &memory = module.Memory();
    return memory.KeepsModelValue(address)
           || (address == memory.GetSize() - 1 && memory.GetByte(address) == 0xFF);
}

// Pairs of builds of one layout (its first and its last build), both ways.
std::vector<std::pair<int, int>> BuildsWithinLayouts(TBuildLayouts layouts)
{
    std::vector<std::pair<int, int>> pairs;
    for (size_t i = 0; i < layouts.size(); ++i) {
        const int first = layouts[i].FirstBuild;
        const int last = i + 1 < layouts.size() ? layouts[i + 1].FirstBuild - 1 : 0xFFFF;
        if (first < last) {
            pairs.emplace_back(first, last);
            pairs.emplace_back(last, first);
        }
    }
    return pairs;
}

// Whether every action code the catalogue knows at either build does the
// same at the other: where a code table changes within a layout, a change of
// build carries the actions to other codes, which the save writes.
bool OneCodeTable(TModuleType type, int from, int to)
{
    for (const TBrindoAction &row : ActionsLoader->GetModuleTypeActions(type))
        for (const auto &[a, b] : {std::pair(from, to), std::pair(to, from)})
            if (row.HoldsBuild(std::min(a, 0x9999)) && EquivalentActionCode(type, row.ChannelType, row.Code, a, b) != row.Code)
                return false;
    return true;
}

int ImageSize(TModuleType type, int build)
{
    TKitEngine engine;
    return engine.AddModel(type, Address, build, Serial)->GetMemorySize();
}

// A module of Type read at From with Image, then told its build is To.
TModule *ReadThenRebuild(TKitEngine &engine, TModuleType type, int from, int to, const TRawMemory &image)
{
    TModule *module = engine.AddModel(type, Address, from, Serial);
    module->Memory().RestoreImages(image, image);
    module->LoadFromMemory();
    module->SetBuild(to);
    return module;
}

::testing::AssertionResult SaveKeepsTheImage(TModuleType type, int from, int to, unsigned seed)
{
    const int size = ImageSize(type, from);
    if (size == 0)
        return ::testing::AssertionSuccess(); // no image at these builds
    if (ImageSize(type, to) != size)
        return ::testing::AssertionFailure() << NameOf(type, from, to) << ": one layout, two image sizes";
    TKitEngine engine;
    const TRawMemory image = SeededImage(static_cast<size_t>(size), seed);
    TModule *module = ReadThenRebuild(engine, type, from, to, image);
    try {
        module->SaveToMemory();
    } catch (const std::exception &) {
        return ::testing::AssertionSuccess(); // an image the encoder refuses is never merged
    }
    std::ostringstream problems;
    int count = 0;
    for (int a = 0; a < size; ++a)
        if (module->Memory().GetByte(a) != image[static_cast<size_t>(a)] && !MayDiffer(*module, a) && ++count <= 10)
            problems << "\n  byte " << a << ": read " << int(image[static_cast<size_t>(a)]) << ", saved "
                     << int(module->Memory().GetByte(a));
    if (count == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << NameOf(type, from, to) << ", seed " << seed << ": " << count
                                         << " byte(s) changed" << problems.str();
}

TEST(BuildChangeMerge, WithinOneLayoutAnUnchangedSaveKeepsEveryByte)
{
    int pairs = 0;
    for (const TModelClass &model : TModelClasses::All())
        for (const auto &[from, to] : BuildsWithinLayouts(model.Layouts)) {
            if (!OneCodeTable(model.Type, from, to))
                continue;
            ++pairs;
            for (unsigned seed : {1u, 2u})
                EXPECT_TRUE(SaveKeepsTheImage(model.Type, from, to, seed));
        }
    EXPECT_GT(pairs, 50);
}

// Across a threshold the bytes read may mean something else at the new
// build: the save is the model's encoding at the new build, as if the
// module had never been read.
TEST(BuildChangeMerge, AcrossALayoutThresholdTheSaveIsTheNewEncodingWhole)
{
    int thresholds = 0;
    for (const TModelClass &model : TModelClasses::All())
        for (size_t i = 1; i < model.Layouts.size(); ++i) {
            const int threshold = model.Layouts[i].FirstBuild;
            const int size = ImageSize(model.Type, threshold - 1);
            if (size == 0)
                continue;
            TKitEngine engine;
            TModule *module = ReadThenRebuild(engine, model.Type, threshold - 1, threshold,
                                              SeededImage(static_cast<size_t>(size), 3));
            if (module->Memory().GetSize() != size)
                continue; // another size: nothing to merge with anyway
            ++thresholds;
            try {
                module->SaveToMemory();
            } catch (const std::exception &) {
                continue;
            }
            const TRawMemory saved = module->Memory().GetMemory();
            module->ForgetReadImage();
            module->SaveToMemory();
            EXPECT_EQ(saved, module->Memory().GetMemory()) << NameOf(model.Type, threshold - 1, threshold);
        }
    EXPECT_GT(thresholds, 10);
}

} // namespace
} // namespace build_change_merge_test
