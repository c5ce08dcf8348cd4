// One module's whole firmware upgrade through the upgrade window (started at
// once, silent, not shown; a module without data to keep) over a
// pseudo-terminal against the simulated installation with its wire-time
// model on (every frame takes its length x 10 bits / 38400 s on the line).
// Timed from the start of the run to the window's end event, and reported as
// a ratio to the protocol's own bound:
//   start     the 13000 ms the bootloader gives a module to report itself
//             before its first enter command, and the enter frames;
//   write     one 0x66 and one 0x68 per word (14 bytes each), build packets
//             included (a word-write processor: no read-backs);
//   finish    the 2000 ms pause before the exit command and the 13000 ms the
//             module is given to reboot;
//   reset     the soft reset's frames (enter, information, acknowledge,
//             started, leave, power-up, release) on the wire;
//   rescan    the type request and its answer;
//   memory    the frames of the whole-memory write on the wire.
// The phases are reported separately (milliseconds) beside their bounds.

#include "core/Brindo.h"
#include "core/CoreUnit.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "app/services/UiServices.h"
#include "firmware/FirmwareLoader.h"
#include "firmware/FirmwareUpgradeForm.h"
#include "models/ModelClasses.h"
#include "support/BrindoSim.h"
#include "support/SimBootloader.h"
#include "support/SimLinks.h"
#include "support/SimWires.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr std::uint8_t ModuleAddress = 0x31;
constexpr double BitsPerByte = 10;
constexpr double Baud = 38400;
constexpr int FrameBytes = 14; // 0x66 and 0x68 carry 8 data bytes
constexpr int Build = 0x1948;

// No window may wait for a person: every question is answered Cancel and
// remembered.
class TRefusingUi final : public TUiServices
{
public:
    int ShowMessageBox(const TMessageBox &box) override
    {
        Questions << box.Text;
        return mrCancel;
    }
    QString InputText(const QString &, const QString &) override { return {}; }
    QString InputPassword(const QString &, const QString &) override { return {}; }
    QString ChooseFile(const TFileDialogRequest &) override { return {}; }
    QStringList Questions;
};

double WireMs(double bytes)
{
    return bytes * BitsPerByte / Baud * 1000.0;
}

double FrameMs(const sim::Frame &frame)
{
    return WireMs(static_cast<double>(frame.data.size()) + 6);
}

// A 0x4204 image of 4 KiB carrying its build where the processor keeps it.
std::unique_ptr<TFirmware> MakeImage()
{
    auto data = std::make_unique<TProgramData>();
    auto write = std::make_unique<TMemoryRanges>();
    write->Add(0x1000, 0x1FFF);
    for (int a = 0x1000; a <= 0x1FFF; ++a)
        data->Add(a, static_cast<std::uint8_t>(a == 0x101E ? Build >> 8 : a == 0x101F ? Build & 0xFF : a * 13 + 5));
    data->Relocate(0);
    return std::make_unique<TFirmware>(QStringLiteral("BENCH"), XEG1, Build, 0x4204, std::move(data), std::move(write));
}

void Upgrade(benchmark::State &state)
{
    const auto image = MakeImage();
    const int words = (0x1FFF - 0x1000 + 1) / 4;
    const double writeBound = (words + image->GetBuildPacketCount()) * WireMs(2 * FrameBytes);
    TFirmwareUpgradeTimings timings; // the protocol's own pacing
    const double finishBound = timings.Bootloader.Pause + timings.Bootloader.Reboot;
    // An empty catalogue: the bench's own image goes straight into the queue.
    TFirmwareLoader loader(TFirmwareLoader::TOptions{});
    loader.WaitForFirmwareList();
    const double startPacing = timings.Bootloader.Reboot;
    double start = 0, startBound = 0;
    double total = 0, bound = 0, write = 0, finish = 0, reset = 0, rescan = 0, memory = 0;
    double resetBound = 0, rescanBound = 0, memoryBound = 0;
    TRefusingUi ui;
    TUiServices *previousUi = SetUiServices(&ui);
    for (auto _ : state) {
        sim::Installation installation;
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<TModule> owned = TModuleFactory::CreateModule(XEG1);
        sim::Module m;
        m.type = ModuleTypeToBusByte(XEG1);
        m.serial = 0x2031;
        m.build = 0x1400;
        m.addresses = {ModuleAddress};
        m.memory.assign(static_cast<size_t>(owned->GetMemorySize()), 0x00);
        m.bootloader.emplace();
        sim::BootProcessor p = sim::ProcessorOf(0x4204);
        m.bootloader->processors.push_back(p);
        installation.AddModule(std::move(m));
        // UPGRADE_BENCH_NO_WIRE=1 runs the flow without the wire-time model.
        installation.GetFaults().wireTime = qEnvironmentVariableIsEmpty("UPGRADE_BENCH_NO_WIRE");
        sim::EngineLink link(installation, sim::LinkKind::Pty);
        TBrindo engine;
        if (!link.Connect(engine, 5000)) {
            const std::string why = link.Error().toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
        TModule *module = owned.release();
        module->SetMainAddress(ModuleAddress);
        module->SetBuild(0x1400);
        module->SetDetected(true);
        engine.Modules().Add(module);

        TFirmwareUpgradeForm window(nullptr, &loader);
        window.SetModule(module);
        window.Bootloader().Firmwares().Add(image.get());
        bool ended = false, failed = false;
        window.OnExit = [&](TFirmwareUpgradeForm *) { ended = true; };
        window.OnAbort = [&](TFirmwareUpgradeForm *, TAbortReason) { ended = failed = true; };
        const qint64 begin = clock.elapsed();
        window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foSilent | TFirmwareUpgradeForm::foHidden);
        if (!sim::SpinUntil([&] { return ended; }, 180000) || failed || !ui.Questions.isEmpty()) {
            state.SkipWithError(qPrintable(QStringLiteral("the upgrade did not finish: %1").arg(ui.Questions.join(QLatin1Char('|')))));
            SetUiServices(previousUi);
            return;
        }
        const qint64 end = clock.elapsed();

        // The phases from the installation's logs: the first write, the last
        // echo, the soft reset's first enter and its release, the rescan's
        // request, the first and last frame of the memory write.
        qint64 firstWrite = 0, lastEcho = 0, resetStart = 0, release = 0, scan = 0, memoryStart = 0;
        double startWire = 0, resetWire = 0, rescanWire = 0, memoryWire = 0;
        std::vector<std::pair<qint64, const sim::Frame *>> frames;
        for (const sim::LoggedFrame &f : installation.Received())
            frames.emplace_back(f.atMs, &f.frame);
        for (const sim::LoggedFrame &f : installation.Sent())
            frames.emplace_back(f.atMs, &f.frame);
        std::stable_sort(frames.begin(), frames.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        enum { Writing, Finishing, Resetting, Rescanning, Memory } phase = Writing;
        for (const auto &[at, frame] : frames) {
            const int command = frame->data.empty() ? -1 : frame->data[0];
            if (phase == Writing && !firstWrite && command != 0x66)
                startWire += FrameMs(*frame);
            if (phase == Writing && !firstWrite && command == 0x66)
                firstWrite = at;
            if (phase == Writing && command == 0x68)
                lastEcho = at;
            if ((phase == Writing || phase == Finishing) && command == 0x60 && frame->data.size() == 2) {
                phase = Resetting;
                resetStart = at;
            }
            if (phase == Writing && command == 0x64)
                phase = Finishing;
            if (phase == Resetting) {
                resetWire += FrameMs(*frame);
                if (command == 0x13) {
                    release = at;
                    phase = Rescanning;
                    continue;
                }
            }
            if (phase == Rescanning) {
                if (frame->rtr && !scan)
                    scan = at;
                if (scan && (command == 0xCA || command == 0xFC || command == 0xC9)) {
                    phase = Memory;
                    memoryStart = at;
                } else if (scan) {
                    rescanWire += FrameMs(*frame);
                }
            }
            if (phase == Memory)
                memoryWire += FrameMs(*frame);
        }
        const double ms = static_cast<double>(end - begin);
        total += ms;
        start += static_cast<double>(firstWrite - begin);
        write += static_cast<double>(lastEcho - firstWrite);
        finish += static_cast<double>(resetStart - lastEcho);
        reset += static_cast<double>(release - resetStart);
        rescan += static_cast<double>(memoryStart - release);
        memory += static_cast<double>(end - memoryStart);
        startBound = startPacing + startWire;
        resetBound = resetWire;
        rescanBound = rescanWire;
        memoryBound = memoryWire;
        bound = startBound + writeBound + finishBound + resetWire + rescanWire + memoryWire;
        state.SetIterationTime(ms / 1000.0);
        window.SetModule(nullptr);
    }
    SetUiServices(previousUi);
    const double n = state.iterations() ? static_cast<double>(state.iterations()) : 1;
    state.counters["bound_ms"] = bound;
    state.counters["upgrade_ms"] = total / n;
    state.counters["ratio"] = bound > 0 ? total / n / bound : 0;
    state.counters["start_ms"] = start / n;
    state.counters["start_bound_ms"] = startBound;
    state.counters["write_ms"] = write / n;
    state.counters["write_bound_ms"] = writeBound;
    state.counters["finish_ms"] = finish / n;
    state.counters["finish_bound_ms"] = finishBound;
    state.counters["reset_ms"] = reset / n;
    state.counters["reset_bound_ms"] = resetBound;
    state.counters["rescan_ms"] = rescan / n;
    state.counters["rescan_bound_ms"] = rescanBound;
    state.counters["memory_ms"] = memory / n;
    state.counters["memory_bound_ms"] = memoryBound;
}

BENCHMARK(Upgrade)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
