// Every model class against images it did not write. For each registered
// class and each build worth checking (0, every threshold T - 1 and T, and
// 0xFFFF), a table of images is read as from a module and saved again:
//
// - unchanged: every byte must come back as it was, but for the few
//   normalisations listed below with their reason;
// - the layout its decoder declares (the values, records and lists it
//   reads, see core/MemoryLayout.h) against the fields its encoder links:
//   every declared extent lies in one field, or a change to it would send
//   part of it;
// - merged with what another image means (a user who changes things): the
//   bytes kept as read must not change the meaning of what the user set,
//   so that decoding the merged image and encoding it again gives the
//   user's encoding;
// - merged with one byte changed in the encoding made at read (a user who
//   changes one thing): no declared value, record or list of the merged
//   image mixes bytes kept as read with bytes of the new encoding, and the
//   merged image means what the user set.

#include "ModelKit.h"

#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "models/ModelRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace image_property_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t Address = 0x40;
constexpr int Serial = 0x2345;

// What the images of the table are made from: the encoder's own image of a
// fresh model, and of a model its test filler set (whose actions name the
// kit engine's buttons).
struct Bases
{
    TRawMemory Defaults;
    TRawMemory Filled;
};

// One image of the table: a name and how it is made for a model.
struct ImageKind
{
    const char *Name;
    std::function<TRawMemory(const Bases &bases)> Make;
};

TRawMemory AllBytes(const TRawMemory &defaults, std::uint8_t value)
{
    return TRawMemory(defaults.size(), value);
}

TRawMemory Seeded(const TRawMemory &defaults, unsigned seed)
{
    return SeededImage(defaults.size(), seed);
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

// Bytes that name what the kit engine holds: the initiator modules'
// addresses and their buttons' Ids, with small action codes and parameters,
// so that list and table records name channels of the project and are
// placed, not kept aside. With Ends, now and then an erased byte ends a
// list early.
TRawMemory KitReferences(const TRawMemory &defaults, unsigned seed, bool ends)
{
    static constexpr std::uint8_t Small[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    std::mt19937 rng(seed);
    TRawMemory image(defaults.size());
    for (std::uint8_t &b : image) {
        const unsigned pick = rng() % 32;
        b = ends && pick == 0 ? std::uint8_t{0xFF}
            : pick < 12       ? Initiators::Addresses[rng() % std::size(Initiators::Addresses)]
            : pick < 24       ? static_cast<std::uint8_t>(1u << (rng() % Initiators::ButtonsPerModule))
                              : Small[rng() % std::size(Small)];
    }
    return image;
}

const std::vector<ImageKind> &Images()
{
    static const std::vector<ImageKind> images = {
        {"defaults", [](const Bases &b) { return b.Defaults; }},
        {"erased", [](const Bases &b) { return AllBytes(b.Defaults, 0xFF); }},
        {"zeros", [](const Bases &b) { return AllBytes(b.Defaults, 0x00); }},
        {"highest signed", [](const Bases &b) { return AllBytes(b.Defaults, 0x7F); }},
        {"lowest signed", [](const Bases &b) { return AllBytes(b.Defaults, 0x80); }},
        {"one past", [](const Bases &b) { return Bumped(b.Defaults, 1); }},
        {"one short", [](const Bases &b) { return Bumped(b.Defaults, -1); }},
        {"seed 1", [](const Bases &b) { return Seeded(b.Defaults, 1); }},
        {"seed 2", [](const Bases &b) { return Seeded(b.Defaults, 2); }},
        {"seed 3", [](const Bases &b) { return Seeded(b.Defaults, 3); }},
        {"filled", [](const Bases &b) { return b.Filled; }},
        {"kit references", [](const Bases &b) { return KitReferences(b.Defaults, 4, false); }},
        {"kit references ended", [](const Bases &b) { return KitReferences(b.Defaults, 5, true); }},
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

Bases BasesOf(TModuleType type, int build)
{
    TKitEngine engine;
    TModule *module = engine.AddModel(type, Address, build, Serial);
    Bases bases;
    module->SaveToMemory();
    bases.Defaults = module->Memory().GetMemory();
    if (const ModelFiller fill = FillerOf(type))
        fill(*module, engine);
    module->SaveToMemory();
    bases.Filled = module->Memory().GetMemory();
    return bases;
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
                                             const Bases &bases)
{
    TKitEngine engine;
    TModule *module = engine.AddModel(type, Address, build, Serial);
    const TRawMemory image = kind.Make(bases);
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

// A model that read one image, in a project of its own: the module is at
// the same address in each.
class ReadModel
{
public:
    ReadModel(TModuleType type, int build, const TRawMemory &image) : m_engine(std::make_unique<TKitEngine>())
    {
        m_module = m_engine->AddModel(type, Address, build, Serial);
        ReadInto(*m_module, image);
    }

    const TModule &Module() const { return *m_module; }
    // Null when the model cannot encode what it read (never merged then).
    const TReadImage *Image() const { return m_module->GetReadImage(); }

private:
    std::unique_ptr<TKitEngine> m_engine;
    TModule *m_module = nullptr;
};

// Problems of one model at one build, the first few told in full.
class Problems
{
public:
    void Add(const std::string &text)
    {
        if (++m_count <= MaxTold)
            m_text << "\n" << text;
    }
    ::testing::AssertionResult Result(TModuleType type, int build) const
    {
        if (m_count == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << NameOf(type, build) << ": " << m_count << " problem(s)"
                                             << m_text.str();
    }

private:
    static constexpr int MaxTold = 8;
    int m_count = 0;
    std::ostringstream m_text;
};

std::string Bytes(const TRawMemory &image, const TMemoryLayout &layout, int extent)
{
    std::string text;
    for (const TLayoutSpan &span : layout.GetSpans(extent))
        for (int a = span.First; a <= span.Last && a < static_cast<int>(image.size()); ++a) {
            if (a - span.First >= 12) {
                text += " ...";
                break;
            }
            text += (text.empty() ? "" : " ") + Hex2(image[static_cast<size_t>(a)]);
        }
    return text;
}

// Decodes Merged in a project of its own: encoded again, it must give the
// user's encoding.
void CheckMeaning(TModuleType type, int build, const TReadImage &baseline, const TReadImage &intent,
                  const TRawMemory &merged, const std::string &what, Problems &problems)
{
    const ReadModel reread(type, build, merged);
    const TReadImage *result = reread.Image();
    if (!result) {
        problems.Add(what + ": the merged image does not encode");
        return;
    }
    std::ostringstream text;
    int count = 0;
    for (size_t a = 0; a < merged.size(); ++a) {
        if (result->Encoded[a] == intent.Encoded[a])
            continue;
        if (++count <= 6)
            text << "\n  byte " << a << ": wanted " << Hex2(intent.Encoded[a]) << ", merged image means "
                 << Hex2(result->Encoded[a]) << " (kept " << Hex2(baseline.Read[a]) << ")";
    }
    if (count > 0)
        problems.Add(what + ": " + std::to_string(count) + " byte(s) mean something else" + text.str());
}

// Bytes a merge does not decide: those a save takes from the model or the
// module whatever the merge says (see MayDiffer), and the write-protected
// bytes, which take the snapshot back.
std::vector<bool> UnjudgedBytes(const TModule &module, const TRawMemory &encoding)
{
    const TModuleMemory &memory = module.Memory();
    std::vector<bool> unjudged(encoding.size(), false);
    for (int a = 0; a < static_cast<int>(encoding.size()); ++a)
        unjudged[static_cast<size_t>(a)] =
            memory.KeepsModelValue(a) || memory.IsWriteProtected(a)
            || (a == memory.GetSize() - 1 && encoding[static_cast<size_t>(a)] == 0xFF);
    return unjudged;
}

// No extent of Layout in Merged mixes bytes kept as read with bytes of the
// new encoding.
void CheckWhole(const TMemoryLayout &layout, const char *whose, const TReadImage &baseline,
                const TRawMemory &encoding, const TRawMemory &merged, const std::vector<bool> &unjudged,
                const std::string &what, Problems &problems)
{
    for (int extent : layout.MixedExtents(baseline.Read, encoding, merged, unjudged))
        problems.Add(what + ": " + layout.Describe(extent) + " (" + whose + ") mixes encodings: read "
                     + Bytes(baseline.Read, layout, extent) + ", new " + Bytes(encoding, layout, extent)
                     + ", merged " + Bytes(merged, layout, extent));
}

// One byte to change in the encoding made at read of one image.
struct Edit
{
    size_t Image;
    int At;
    bool operator<(const Edit &other) const
    {
        return Image != other.Image ? Image < other.Image : At < other.At;
    }
};

// One edit for every extent the decoder declares over the images read: in
// an image whose bytes read and encoding made at read differ inside that
// extent (only there can a split show), else in the first image that has
// it. The byte changed is one that encodes as it was read, so that the
// differing bytes are the others.
std::vector<Edit> PlanEdits(const std::vector<std::unique_ptr<ReadModel>> &reads)
{
    struct Choice
    {
        Edit Where;
        bool Differs;
    };
    std::map<std::vector<std::pair<int, int>>, Choice> plan;
    for (size_t r = 0; r < reads.size(); ++r) {
        const TReadImage *image = reads[r]->Image();
        if (!image)
            continue;
        const TMemoryLayout &layout = image->Layout;
        const int size = static_cast<int>(image->Read.size());
        for (int x = 0; x < layout.GetCount(); ++x) {
            std::vector<std::pair<int, int>> key;
            bool differs = false;
            int at = -1;
            for (const TLayoutSpan &span : layout.GetSpans(x)) {
                key.emplace_back(span.First, span.Last);
                for (int a = std::max(span.First, 0); a <= span.Last && a < size; ++a) {
                    const auto i = static_cast<size_t>(a);
                    if (image->Read[i] != image->Encoded[i])
                        differs = true;
                    else if (at < 0)
                        at = a;
                }
            }
            if (at < 0)
                at = std::max(layout.GetSpans(x).front().First, 0);
            const auto found = plan.find(key);
            if (found == plan.end() || (differs && !found->second.Differs))
                plan[key] = {{r, at}, differs};
        }
    }
    std::set<Edit> edits;
    for (const auto &[key, choice] : plan)
        edits.insert(choice.Where);
    return {edits.begin(), edits.end()};
}

TEST(ImageProperty, AnUnchangedSaveKeepsEveryByte)
{
    for (const TModelClass &model : TModelClasses::All())
        for (int build : LayoutCheckBuilds(model.Layouts)) {
            const Bases bases = BasesOf(model.Type, build);
            for (const ImageKind &kind : Images())
                EXPECT_TRUE(SaveKeepsTheImage(model.Type, build, kind, bases));
        }
}

TEST(ImageProperty, EveryDeclaredValueLiesInOneField)
{
    for (const TModelClass &model : TModelClasses::All())
        for (int build : LayoutCheckBuilds(model.Layouts)) {
            const Bases bases = BasesOf(model.Type, build);
            Problems problems;
            for (const ImageKind &kind : Images()) {
                const ReadModel read(model.Type, build, kind.Make(bases));
                const TReadImage *image = read.Image();
                if (!image)
                    continue;
                for (int extent : image->Layout.SplitExtents(image->Fields))
                    problems.Add(std::string(kind.Name) + ": " + image->Layout.Describe(extent)
                                 + " is split over several fields");
            }
            EXPECT_TRUE(problems.Result(model.Type, build));
        }
}

std::string DescribeField(const std::vector<TLayoutSpan> &runs)
{
    std::string text = "field";
    const char *separator = " ";
    for (const TLayoutSpan &run : runs) {
        text += separator + std::to_string(run.First);
        if (run.Last != run.First)
            text += ".." + std::to_string(run.Last);
        separator = " + ";
    }
    return text;
}

TEST(ImageProperty, EveryFieldLiesInOneDeclaredExtent)
{
    for (const TModelClass &model : TModelClasses::All())
        for (int build : LayoutCheckBuilds(model.Layouts)) {
            const Bases bases = BasesOf(model.Type, build);
            Problems problems;
            std::set<std::string> told;
            for (const ImageKind &kind : Images()) {
                const ReadModel read(model.Type, build, kind.Make(bases));
                const TReadImage *image = read.Image();
                if (!image)
                    continue;
                for (const std::vector<TLayoutSpan> &field : image->Layout.WideFields(image->Fields)) {
                    const std::string text = DescribeField(field);
                    if (told.insert(text).second)
                        problems.Add(std::string(kind.Name) + ": " + text + " holds more than one declared extent");
                }
            }
            EXPECT_TRUE(problems.Result(model.Type, build));
        }
}

// The images made of the kit engine's addresses and Ids place records in
// every model whose filled image holds actions: the checks above see list
// and table records placed, not only kept aside.
TEST(ImageProperty, TheKitImagesPlaceActionRecords)
{
    for (const TModelClass &model : TModelClasses::All())
        for (const TBuildLayout &layout : model.Layouts) {
            const Bases bases = BasesOf(model.Type, layout.FirstBuild);
            if (ReadModel(model.Type, layout.FirstBuild, bases.Filled).Module().GetActionCount() == 0)
                continue;
            int placed = 0;
            for (const ImageKind &kind : Images())
                if (std::string(kind.Name).starts_with("kit references"))
                    placed += ReadModel(model.Type, layout.FirstBuild, kind.Make(bases)).Module().GetActionCount();
            EXPECT_GT(placed, 0) << NameOf(model.Type, layout.FirstBuild);
        }
}

// Read as one image, then set to what another means: the merged image must
// mean what the other means.
TEST(ImageProperty, WhatIsKeptAsReadDoesNotChangeWhatTheUserSet)
{
    const std::vector<ImageKind> &images = Images();
    for (const TModelClass &model : TModelClasses::All())
        for (int build : LayoutCheckBuilds(model.Layouts)) {
            const Bases bases = BasesOf(model.Type, build);
            std::vector<std::unique_ptr<ReadModel>> reads;
            for (const ImageKind &kind : images)
                reads.push_back(std::make_unique<ReadModel>(model.Type, build, kind.Make(bases)));
            Problems problems;
            for (size_t r = 0; r < images.size(); ++r)
                for (size_t w = 0; w < images.size(); ++w) {
                    const TReadImage *baseline = reads[r]->Image();
                    const TReadImage *intent = reads[w]->Image();
                    // An image the encoder refuses is never merged.
                    if (r == w || !baseline || !intent)
                        continue;
                    const TRawMemory merged = KeepUnchangedFields(*baseline, intent->Encoded, intent->Fields);
                    CheckMeaning(model.Type, build, *baseline, *intent, merged,
                                 std::string(images[r].Name) + " set to " + images[w].Name, problems);
                }
            EXPECT_TRUE(problems.Result(model.Type, build));
        }
}

// Read as an image, then one byte of the encoding made at read changed
// (what the user set): the merge keeps each declared extent of both
// layouts whole, as read or as newly encoded, and means what the user set.
// At the first build of each layout: a layout's builds decode alike (the
// checks above walk both sides of each threshold).
TEST(ImageProperty, AOneByteChangeKeepsEveryValueWhole)
{
    const std::vector<ImageKind> &images = Images();
    for (const TModelClass &model : TModelClasses::All())
        for (const TBuildLayout &layout : model.Layouts) {
            const int build = layout.FirstBuild;
            const Bases bases = BasesOf(model.Type, build);
            std::vector<std::unique_ptr<ReadModel>> reads;
            for (const ImageKind &kind : images)
                reads.push_back(std::make_unique<ReadModel>(model.Type, build, kind.Make(bases)));
            Problems problems;
            for (const Edit &edit : PlanEdits(reads)) {
                const ReadModel &read = *reads[edit.Image];
                const TReadImage &baseline = *read.Image();
                const auto at = static_cast<size_t>(edit.At);
                TRawMemory wanted = baseline.Encoded;
                wanted[at] ^= static_cast<std::uint8_t>(1u << ((edit.At + edit.Image) % 8));
                const ReadModel user(model.Type, build, wanted);
                const TReadImage *intent = user.Image();
                if (!intent || intent->Encoded == baseline.Encoded)
                    continue;
                const TRawMemory merged = KeepUnchangedFields(baseline, intent->Encoded, intent->Fields);
                const std::string what = std::string(images[edit.Image].Name) + ", byte " + std::to_string(edit.At)
                                         + " " + Hex2(baseline.Encoded[at]) + " -> " + Hex2(wanted[at]);
                const std::vector<bool> unjudged = UnjudgedBytes(read.Module(), intent->Encoded);
                CheckWhole(baseline.Layout, "as read", baseline, intent->Encoded, merged, unjudged, what, problems);
                CheckWhole(intent->Layout, "as set", baseline, intent->Encoded, merged, unjudged, what, problems);
                CheckMeaning(model.Type, build, baseline, *intent, merged, what, problems);
            }
            EXPECT_TRUE(problems.Result(model.Type, build));
        }
}

} // namespace

} // namespace
} // namespace image_property_test
