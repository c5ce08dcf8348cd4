// OLED page pictures read from module memory. The input is taken two ways:
// as one coded stream for DecodePicture, whose picture must code and decode
// back to itself; and as a picture area (eight length words, then the slot
// bytes, repeated to fill it) for DecodeEdgeLitOledPages, which must read
// any lengths without raising and give each page a whole picture.
#include "core/ModuleMemory.h"
#include "models/EdgeLitOledPicture.h"
#include "models/RLEncoder.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void CheckStream(const std::uint8_t *data, size_t size)
{
    const QImage picture = DecodePicture({data, size});
    if (picture.width() != 128 || picture.height() != 128)
        Fail("decoded picture is not 128 x 128");
    TRLEncoder encoder(picture);
    const TEncodedData stream = encoder.EncodeBest();
    if (PackPicture(DecodePicture(stream)) != PackPicture(picture))
        Fail("coded picture does not decode back to itself");
}

void CheckArea(const std::uint8_t *data, size_t size)
{
    TModuleMemory memory;
    memory.SetSize(OledPictureAreaSize);
    for (int a = 0; a < OledPictureAreaSize; ++a)
        memory.SetByteRaw(a, data[static_cast<size_t>(a) % size]);
    std::array<TEdgeLitOledPicture, OledPictureSlotCount> pages;
    std::array<TEdgeLitOledPicture *, OledPictureSlotCount> pointers{};
    for (size_t i = 0; i < pages.size(); ++i)
        pointers[i] = &pages[i];
    try {
        DecodeEdgeLitOledPages(memory, pointers, 0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "decoding raised: %s\n", e.what());
        std::abort();
    }
    for (const TEdgeLitOledPicture &page : pages)
        if (page.GetBitmap().size() != QSize(128, 128))
            Fail("page picture is not 128 x 128");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    CheckStream(data, size);
    CheckArea(data, size);
    return 0;
}
