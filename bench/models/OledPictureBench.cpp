// Encoding the picture area of the edge-lit panel with display: each memory
// encode codes eight pages, each with 41 passes for the best threshold.
// The pages are busy: nine lines of texts with icons, drawn as the page
// editor draws them (DejaVu Sans, offscreen).

#include "core/MemoryRanges.h"
#include "core/ModuleMemory.h"
#include "models/EdgeLitOledDrawer.h"
#include "models/EdgeLitOledPicture.h"
#include "models/RLEncoder.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <random>

namespace {

std::array<std::unique_ptr<TEdgeLitOledPicture>, OledPictureSlotCount> BusyPages()
{
    std::array<std::unique_ptr<TEdgeLitOledPicture>, OledPictureSlotCount> pages;
    QImage icon(14, 12, QImage::Format_Mono);
    icon.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            icon.setPixel(x, y, (x + y) % 3 == 0);
    for (size_t p = 0; p < pages.size(); ++p) {
        pages[p] = std::make_unique<TEdgeLitOledPicture>();
        TEdgeLitOledPicture &page = *pages[p];
        page.SetFontSize(9 + static_cast<int>(p % 3));
        page.Bold = p % 2;
        for (int i = 0; i < TEdgeLitLines::LineCount; ++i) {
            TEdgeLitOledLine &line = page.Lines().GetLine(i);
            line.TextLeft = QStringLiteral("Zone %1").arg(i + 1);
            line.TextCenter = QStringLiteral("%1%").arg(10 * i + static_cast<int>(p));
            line.TextRight = QStringLiteral("%1,5 °C").arg(18 + i);
            line.IconLeft = icon;
            line.IconRight = icon;
        }
        TEdgeLitOledDrawer drawer(page);
    }
    return pages;
}

void EncodeEightBusyPages(benchmark::State &state)
{
    auto pages = BusyPages();
    std::array<TEdgeLitOledPicture *, OledPictureSlotCount> pointers{};
    for (size_t i = 0; i < pages.size(); ++i)
        pointers[i] = pages[i].get();
    TModuleMemory memory;
    memory.SetSize(OledPictureAreaSize);
    for (auto _ : state) {
        TMemoryRanges skip;
        EncodeEdgeLitOledPages(memory, pointers, 0, skip);
        benchmark::DoNotOptimize(skip.GetCount());
    }
}
BENCHMARK(EncodeEightBusyPages)->Unit(benchmark::kMillisecond);

// A random picture: every pass codes it as literals and the plain form wins.
void EncodeBestRandomPicture(benchmark::State &state)
{
    std::mt19937 rng(1);
    std::vector<std::uint8_t> bytes(OledPackedSize);
    for (auto &b : bytes)
        b = static_cast<std::uint8_t>(rng());
    const QImage picture = UnpackPicture(bytes);
    for (auto _ : state) {
        TRLEncoder encoder(picture);
        benchmark::DoNotOptimize(encoder.EncodeBest().size());
    }
}
BENCHMARK(EncodeBestRandomPicture)->Unit(benchmark::kMillisecond);

void DecodeBusyPage(benchmark::State &state)
{
    const auto pages = BusyPages();
    TRLEncoder encoder(pages[0]->GetBitmap());
    const TEncodedData stream = encoder.EncodeBest();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodePicture(stream).constBits());
    state.counters["stream bytes"] = static_cast<double>(stream.size());
}
BENCHMARK(DecodeBusyPage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Text drawing needs a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    SetOledFontName(QStringLiteral("DejaVu Sans"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
