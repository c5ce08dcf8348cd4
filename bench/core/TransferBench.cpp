// Reading a 1024-byte module from the simulated installation with its
// wire-time model on (every frame on the bus, requests included, takes its
// length x 10 bits / 38400 s). The time of one whole read is reported with
// its ratio to the pure wire time of the frames the protocol needs:
//   dump:   one request of 7 bytes, 256 blocks of 13 bytes   ->  868.5 ms
//   blocks: 256 requests of 9 bytes, 256 blocks of 13 bytes  -> 1466.7 ms
// In-process the transport writes at once, as the network transports do;
// over the pseudo-terminal the serial transport paces its requests (50 ms
// before each one that follows an answer), which bounds the block case.

#include "bus/BusWrapper.h"
#include "bus/SerialBus.h"
#include "core/Brindo.h"
#include "core/CoreUnit.h"
#include "models/ModelClasses.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "support/BrindoSim.h"
#include "support/SimBus.h"
#include "support/SimWires.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int MemorySize = 1024;
constexpr std::uint8_t ModuleAddress = 0x10;
constexpr double BitsPerByte = 10;
constexpr double Baud = 38400;

// A model of 1024 bytes. One that asks for no dump reads its memory in
// blocks of four.
class TBenchModule : public TModule
{
public:
    explicit TBenchModule(bool dump) : m_dump(dump)
    {
        Init(XRL4);
        ResetToDefaults();
    }
    int GetMemorySize() const override { return MemorySize; }
    int GetReadSize() const override { return m_dump ? MemorySize : 0; }

private:
    bool m_dump;
};

enum class TLink { InProcess, Pty };

double WireMs(int bytes)
{
    return bytes * BitsPerByte / Baud * 1000.0;
}

void ReadModule(benchmark::State &state, TLink linkKind, bool dump)
{
    sim::Installation installation;
    sim::Module simModule;
    simModule.type = XRL4 + 1;
    simModule.addresses = {ModuleAddress};
    for (int a = 0; a < MemorySize; ++a)
        simModule.memory.push_back(static_cast<std::uint8_t>(a * 7));
    installation.AddModule(simModule);
    installation.GetFaults().wireTime = true;

    TBrindo engine;
    std::unique_ptr<sim::PtyWire> pty;
    if (linkKind == TLink::Pty) {
        pty = std::make_unique<sim::PtyWire>(installation);
        if (!pty->IsOpen()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        auto serial = std::make_unique<TSerialBus>();
        serial->SetPort(pty->PortName());
        engine.BusWrapper().SetBus(std::move(serial));
    } else {
        engine.BusWrapper().SetBus(std::make_unique<TSimBus>(installation));
    }
    if (!sim::SpinUntil([&] { return engine.GetOnline(); }, 5000)) {
        state.SkipWithError("not connected");
        return;
    }

    auto *module = new TBenchModule(dump);
    engine.Modules().Add(module);
    module->SetMainAddress(ModuleAddress);
    bool ended = false;
    bool failed = false;
    TModuleLink link;
    link.OnTransferFinished = [&](TModule *) { ended = true; };
    link.OnTransferFailed = [&](TModule *) { ended = failed = true; };
    module->AddLink(&link);

    const double wireMs = dump ? WireMs(7 + 256 * 13) : WireMs(256 * (9 + 13));
    double totalMs = 0;
    for (auto _ : state) {
        ended = failed = false;
        module->Memory().Clear();
        // Let the serial transport's pacing start from an idle line.
        sim::SpinUntil([] { return false; }, 60);
        QElapsedTimer clock;
        clock.start();
        if (dump)
            module->ReadMemory();
        else
            module->ReadMemoryRange(0, MemorySize - 1);
        if (!sim::SpinUntil([&] { return ended; }, 60000) || failed) {
            state.SkipWithError("the read did not finish");
            break;
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    module->RemoveLink(&link);
    if (module->Memory().GetMemory() != simModule.memory)
        state.SkipWithError("the image differs from the module's memory");
    const double meanMs = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
    state.counters["wire_ms"] = wireMs;
    state.counters["read_ms"] = meanMs;
    state.counters["ratio"] = wireMs > 0 ? meanMs / wireMs : 0;
}

void BM_ReadDump_InProcess(benchmark::State &state)
{
    ReadModule(state, TLink::InProcess, true);
}
void BM_ReadBlocks_InProcess(benchmark::State &state)
{
    ReadModule(state, TLink::InProcess, false);
}
void BM_ReadDump_SerialPty(benchmark::State &state)
{
    ReadModule(state, TLink::Pty, true);
}
void BM_ReadBlocks_SerialPty(benchmark::State &state)
{
    ReadModule(state, TLink::Pty, false);
}

BENCHMARK(BM_ReadDump_InProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadBlocks_InProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadDump_SerialPty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadBlocks_SerialPty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    InitializeModelUnit();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FinalizeCoreUnit();
    return 0;
}
