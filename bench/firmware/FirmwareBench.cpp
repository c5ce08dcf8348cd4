// Loading the largest image of the test library (a glass panel's, about
// 357 KB of Intel HEX): deciphered, parsed and validated, as a ratio to a
// bare decipher and line split of the same bytes.
#include "firmware/Firmware.h"

#include "ImageGenerator.h"
#include "bus/Crypt32.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

const QByteArray PassPhrase = QByteArrayLiteral("BenchImage");
const TFirmwareImageEntry Glass = {"XGL4", XGL4, -1, 0xE059};

QByteArray Crypt(QByteArray bytes)
{
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    TCrypt32().CryptStream(input, output, true, PassPhrase);
    return out;
}

const QByteArray &Enciphered()
{
    static const QByteArray image =
        Crypt(QByteArray::fromStdString(ImageGenerator::GenerateIntelHex({0xE059, false, 0x1917, 1})));
    return image;
}

class TOneImage : public IFirmwareImageSource
{
public:
    std::optional<QByteArray> ReadImage(const QString &) const override { return Enciphered(); }
};

// What any reader pays: the cipher and the split into lines.
std::size_t BareDecipherAndSplit()
{
    const QByteArray text = Crypt(Enciphered());
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    return lines;
}

void BM_BareDecipherAndSplit(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BareDecipherAndSplit());
    state.counters["hex_bytes"] = static_cast<double>(Enciphered().size());
}

// The bare passes run interleaved with the loads, so that a busy machine
// weighs on both sides of the ratio alike.
void BM_LoadLargestImage(benchmark::State &state)
{
    const TOneImage source;
    double loadMs = 0;
    double bareMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(ReadFirmwareImage(source, Glass, PassPhrase));
        loadMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        timer.restart();
        benchmark::DoNotOptimize(BareDecipherAndSplit());
        bareMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["bare_ms"] = bareMs / iterations;
    state.counters["ratio"] = bareMs > 0 ? loadMs / bareMs : 0;
}

} // namespace

BENCHMARK(BM_BareDecipherAndSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargestImage)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
