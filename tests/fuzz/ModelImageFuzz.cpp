// Arbitrary memory images into LoadFromMemory of every registered model
// class at each of its layouts. Decoding outside input never raises, and the
// image a model encodes after decoding reads back to itself: decode, encode,
// decode, encode gives the same bytes as the first encode.
// Input: [class, build index, image bytes...] (the image bytes repeat to
// fill the model's image).
#include "ModelFuzzing.h"

#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char *what, TModuleType type, int build, const char *detail)
{
    std::fprintf(stderr, "%s: %s at build %d: %s\n", what, ModuleInfos[type].Name, build, detail);
    std::abort();
}

// A model of Type at Build in an engine of its own, not yet decoded.
TModule *Create(TBrindo &engine, TModuleType type, int build)
{
    std::unique_ptr<TModule> owned = TModuleFactory::CreateModule(type);
    TModule *module = owned.get();
    module->SetBuild(build);
    module->SetMainAddress(0x40);
    engine.Modules().Add(owned.release());
    return module;
}

// Module decoding Image (as much of it as fits its memory).
void Decode(TModule &module, const TRawMemory &image)
{
    for (int a = 0; a < module.Memory().GetSize() && a < static_cast<int>(image.size()); ++a)
        module.Memory().SetByteRaw(a, image[static_cast<size_t>(a)]);
    try {
        module.LoadFromMemory();
    } catch (const std::exception &e) {
        Fail("decoding raised", module.GetTypeId(), module.GetBuild(), e.what());
    }
}

TRawMemory Encode(TModule &module)
{
    try {
        // The codec itself: a save would otherwise keep the image as read.
        module.ForgetReadImage();
        module.SaveToMemory();
    } catch (const std::exception &e) {
        Fail("encoding what was decoded raised", module.GetTypeId(), module.GetBuild(), e.what());
    }
    return module.Memory().GetMemory();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const std::vector<TFuzzedClass> &classes = StartModelFuzzing();
    if (classes.empty() || size < 3)
        return 0;
    const TFuzzedClass &c = classes[data[0] % classes.size()];
    const int build = c.Builds[data[1] % c.Builds.size()];
    const std::uint8_t *bytes = data + 2;
    const size_t count = size - 2;

    // The image fills the memory of the model at that build.
    TBrindo engine;
    TModule *first = Create(engine, c.Type, build);
    TRawMemory image(static_cast<size_t>(first->Memory().GetSize()));
    for (size_t a = 0; a < image.size(); ++a)
        image[a] = bytes[a % count];

    Decode(*first, image);
    const TRawMemory encoded = Encode(*first);
    TBrindo other;
    TModule *second = Create(other, c.Type, build);
    Decode(*second, encoded);
    if (Encode(*second) != encoded)
        Fail("the encoded image changed on its way back", c.Type, build, "decode(encode(x)) is not stable");
    return 0;
}
