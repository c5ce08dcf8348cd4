// Flashing one module over a pseudo-terminal against the simulated
// installation with its wire-time model on (every frame, the program's
// included, takes its length x 10 bits / 38400 s on the line). Timed from
// the first write (0x66) to the last echo (0x68), the reboot waits left out,
// and reported as a ratio to the protocol's own bound: one 0x66 and one 0x68
// per word (14 bytes each), plus sixteen 0x67 read-backs per 64-byte block
// on a block processor.
//   word writes: a 0x4204 image of 4 KiB (1024 words)
//   block writes: the whole 0x6047 image of 14 KiB (about 40 s)
// The serial transport paces its frames by its delay setting (1 ms here).

#include "core/Brindo.h"
#include "core/CoreUnit.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "firmware/Bootloader.h"
#include "models/ModelClasses.h"
#include "support/BrindoSim.h"
#include "support/SimLinks.h"
#include "support/SimWires.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr std::uint8_t ModuleAddress = 0x31;
constexpr double BitsPerByte = 10;
constexpr double Baud = 38400;
constexpr int FrameBytes = 14; // 0x66, 0x67 and 0x68 carry 8 data bytes

double WireMs(double bytes)
{
    return bytes * BitsPerByte / Baud * 1000.0;
}

std::unique_ptr<TFirmware> MakeImage(TModuleType type, std::uint16_t processor, int first, int last)
{
    auto data = std::make_unique<TProgramData>();
    auto write = std::make_unique<TMemoryRanges>();
    write->Add(first, last);
    for (int a = first; a <= last; ++a)
        data->Add(a, static_cast<std::uint8_t>(a * 13 + 5));
    return std::make_unique<TFirmware>(QStringLiteral("BENCH"), type, 0x1917, processor, std::move(data),
                                       std::move(write));
}

void Flash(benchmark::State &state, TModuleType type, std::uint16_t processor, int first, int last)
{
    const auto image = MakeImage(type, processor, first, last);
    const bool block = !image->HasWordWrites();
    const int words = (last - first + 1) / 4;
    const int blocks = block ? (last - first + 1) / 64 : 0;
    const double boundMs = (words + image->GetBuildPacketCount()) * WireMs(2 * FrameBytes) + blocks * 16 * WireMs(FrameBytes);
    double totalMs = 0;
    for (auto _ : state) {
        sim::Installation installation;
        sim::Module m;
        m.type = ModuleTypeToBusByte(type);
        m.addresses = {ModuleAddress};
        m.bootloader.emplace();
        sim::BootProcessor p;
        p.id = processor;
        p.blockWrites = block;
        m.bootloader->processors.push_back(p);
        installation.AddModule(std::move(m));
        installation.GetFaults().wireTime = true;
        sim::EngineLink link(installation, sim::LinkKind::Pty);
        TBrindo engine;
        if (!link.Connect(engine, 5000)) {
            const std::string why = link.Error().toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
        std::unique_ptr<TModule> owned = TModuleFactory::CreateModule(type);
        TModule *module = owned.release();
        module->SetMainAddress(ModuleAddress);
        engine.Modules().Add(module);

        TBootloader loader;
        TBootloaderTimings timings;
        timings.Reboot = 50;
        timings.Pause = 10;
        loader.SetTimings(timings);
        loader.SetModule(module);
        loader.Firmwares().Add(image.get());
        bool ended = false;
        bool aborted = false;
        loader.OnExit = [&](TBootloader *) { ended = true; };
        loader.OnAbort = [&](TBootloader *, TAbortReason) { ended = aborted = true; };
        loader.Begin();
        if (!sim::SpinUntil([&] { return ended; }, 300000) || aborted) {
            state.SkipWithError("the run did not finish");
            return;
        }
        qint64 firstWrite = -1, lastEcho = -1;
        for (const sim::LoggedFrame &f : installation.Received())
            if (firstWrite < 0 && !f.frame.data.empty() && f.frame.data[0] == 0x66)
                firstWrite = f.atMs;
        for (const sim::LoggedFrame &f : installation.Sent())
            if (!f.frame.data.empty() && f.frame.data[0] == 0x68)
                lastEcho = f.atMs;
        const double ms = static_cast<double>(lastEcho - firstWrite);
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    const double meanMs = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
    state.counters["bound_ms"] = boundMs;
    state.counters["flash_ms"] = meanMs;
    state.counters["ratio"] = boundMs > 0 ? meanMs / boundMs : 0;
}

void BM_FlashWordWrites_4204(benchmark::State &state)
{
    Flash(state, XEG1, 0x4204, 0x1000, 0x1FFF);
}
void BM_FlashBlockWrites_6047(benchmark::State &state)
{
    Flash(state, XRL1C, 0x6047, 0x800, 0x3FFF);
}

BENCHMARK(BM_FlashWordWrites_4204)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FlashBlockWrites_6047)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    InitializeModelUnit();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FinalizeCoreUnit();
    return 0;
}
