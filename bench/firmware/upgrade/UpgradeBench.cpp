// One module's whole firmware upgrade, once through the upgrade window as the
// module menu opens it (shown modally, "Mettre à jour" pressed and answered
// Yes, the final box acknowledged) and once through the upgrade wizard (shown,
// the module ticked, Next answered Yes), over a pseudo-terminal
// against the simulated installation with its wire-time model on (every frame
// takes its length x 10 bits / 38400 s on the line). The module is an XEG1 of
// the tests' image library (1,536 words, a word-write processor) without data
// to keep; the serial transport keeps the program's own pacing (50 ms before
// every simple send, which the memory write uses).
// Timed from the start of the run to its end event, and reported as a ratio
// to the protocol's own bound:
//   start     the 13000 ms the bootloader gives a module to report itself
//             before its first enter command, and the enter frames;
//   write     one 0x66 and one 0x68 per word (14 bytes each), build packets
//             included (no read-backs);
//   finish    the 2000 ms pause before the exit command and the 13000 ms the
//             module is given to reboot;
//   reset     the soft reset's frames (enter, information, acknowledge,
//             started, leave, power-up, release) on the wire;
//   rescan    the type request and its answer;
//   memory    the whole-memory write: its frames on the wire, and no faster
//             than one frame per 50 ms, the transport's pacing.
// The phases are reported separately (milliseconds) beside their bounds.
// UPGRADE_BENCH_NO_WIRE=1 runs the flow without the wire-time model.

#include "app/project/Project.h"
#include "app/services/UiServices.h"
#include "bus/CustomBus.h"
#include "bus/BusWrapper.h"
#include "core/CoreUnit.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "firmware/FirmwareLoader.h"
#include "firmware/FirmwareUpgradeForm.h"
#include "firmware/FirmwareUpgradeSelectionForm.h"
#include "models/ModelClasses.h"
#include "support/BrindoSim.h"
#include "support/SimBootloader.h"
#include "support/SimLinks.h"
#include "support/SimWires.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QAction>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr std::uint8_t ModuleAddress = 0x31;
constexpr double BitsPerByte = 10;
constexpr double Baud = 38400;
constexpr int FrameBytes = 14; // 0x66 and 0x68 carry 8 data bytes
constexpr int TransportDelay = 50; // the serial transport's delay before a simple send

// No window may wait for a person: the start question is answered Yes, the
// window's final box OK, every other question Cancel and remembered.
class TBenchUi final : public TUiServices
{
public:
    int ShowMessageBox(const TMessageBox &box) override
    {
        if (box.Text.startsWith(QStringLiteral("En raison de différences entre versions du micrologiciel")))
            return mrYes;
        if (box.Text == QStringLiteral("Mise à jour terminée"))
            return mrOk;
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

const TFirmwareLoader &Catalogue()
{
    static const TFirmwareLoader loader([] {
        TFirmwareLoader::TOptions options;
        options.Source = [] {
            return std::make_unique<TFirmcrateLibrary>(
                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(BENCH_FIRMWARE_LIBRARY_DIR)));
        };
        options.PassPhrase = QByteArrayLiteral(BENCH_FIRMWARE_PASS_PHRASE);
        return options;
    }());
    loader.WaitForFirmwareList();
    return loader;
}

enum class TPath { Window, Wizard };

void Upgrade(benchmark::State &state, TPath path)
{
    const TFirmwareLoader &loader = Catalogue();
    TFirmwareUpgradeTimings timings; // the protocol's own pacing
    const double finishBound = timings.Bootloader.Pause + timings.Bootloader.Reboot;
    const double startPacing = timings.Bootloader.Reboot;
    double start = 0, startBound = 0, writeBound = 0;
    double total = 0, bound = 0, write = 0, finish = 0, reset = 0, rescan = 0, memory = 0;
    double resetBound = 0, rescanBound = 0, memoryBound = 0;
    TBenchUi ui;
    TUiServices *previousUi = SetUiServices(&ui);
    for (auto _ : state) {
        sim::Installation installation;
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<TModule> owned = TModuleFactory::CreateModule(XEG1);
        owned->SetBuild(0x1400);
        const std::unique_ptr<TFirmwaresFlashList> list = loader.GetFlashList(*owned);
        if (list->GetCount() != 1) {
            state.SkipWithError("the image library has no XEG1 image");
            break;
        }
        const TFirmware &image = *list->GetItem(0);
        int words = 0;
        for (int r = 0; r < image.WriteRanges().GetCount(); ++r)
            words += image.WriteRanges().GetItem(r).GetSize() / 4;
        writeBound = (words + image.GetBuildPacketCount()) * WireMs(2 * FrameBytes);
        sim::Module m;
        m.type = ModuleTypeToBusByte(XEG1);
        m.serial = 0x2031;
        m.build = 0x1400;
        m.addresses = {ModuleAddress};
        m.memory.assign(static_cast<size_t>(owned->GetMemorySize()), 0x00);
        m.bootloader.emplace();
        m.bootloader->processors.push_back(sim::ProcessorOf(static_cast<std::uint16_t>(image.GetProcessorId())));
        installation.AddModule(std::move(m));
        installation.GetFaults().wireTime = qEnvironmentVariableIsEmpty("UPGRADE_BENCH_NO_WIRE");
        sim::EngineLink link(installation, sim::LinkKind::Pty);
        TProject project;
        if (!link.Connect(project, 5000)) {
            const std::string why = link.Error().toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        // The program's own pacing, not the tests' shortened one.
        project.BusWrapper().Bus()->SetDefaultDelay(TransportDelay);
        TModule *module = owned.release();
        module->SetMainAddress(ModuleAddress);
        module->SetSerial(0x2031);
        module->SetDetected(true);
        project.Modules().Add(module);
        // As read from the module: nothing left to synchronise.
        module->SaveToMemory();
        module->Memory().TakeSnapshot();

        bool ended = false, failed = false;
        qint64 begin = 0;
        std::unique_ptr<TFirmwareUpgradeForm> window;
        std::unique_ptr<TFirmwareUpgradeSelectionForm> wizard;
        if (path == TPath::Window) {
            window = std::make_unique<TFirmwareUpgradeForm>(nullptr, &loader);
            window->SetModule(module);
            window->OnExit = [&](TFirmwareUpgradeForm *) { ended = true; };
            window->OnAbort = [&](TFirmwareUpgradeForm *, TAbortReason) { ended = failed = true; };
            // The person presses "Mettre à jour" once the window is up; the
            // whole run happens inside the window's modal run.
            QTimer::singleShot(0, window.get(), [&] {
                begin = clock.elapsed();
                window->BeginUpgradeAction()->trigger();
            });
            window->Execute(0);
        } else {
            wizard = std::make_unique<TFirmwareUpgradeSelectionForm>(project, nullptr, &loader);
            for (QTreeWidgetItemIterator it(wizard->ModuleTree()); *it; ++it)
                if ((*it)->flags() & Qt::ItemIsUserCheckable)
                    (*it)->setCheckState(0, Qt::Checked);
            wizard->show();
            begin = clock.elapsed();
            wizard->button(QWizard::NextButton)->click();
        }
        const auto done = [&] {
            if (wizard && wizard->Ended()) {
                ended = true;
                failed = !wizard->Log()->toPlainText().contains(QStringLiteral("Mise à jour terminée"));
            }
            return ended;
        };
        if (!sim::SpinUntil(done, 240000) || failed || !ui.Questions.isEmpty()) {
            QString log = wizard ? wizard->Log()->toPlainText() : QString();
            state.SkipWithError(qPrintable(QStringLiteral("the upgrade did not finish: %1 %2")
                                               .arg(ui.Questions.join(QLatin1Char('|')), log)));
            break;
        }
        const qint64 end = clock.elapsed();

        // The phases from the installation's logs: the first write, the last
        // echo, the soft reset's first enter and its release, the rescan's
        // request, the first and last frame of the memory write.
        qint64 firstWrite = 0, lastEcho = 0, resetStart = 0, release = 0, scan = 0, memoryStart = 0;
        double startWire = 0, resetWire = 0, rescanWire = 0, memoryWire = 0;
        int memoryRequests = 0;
        struct TLogged
        {
            qint64 At;
            const sim::Frame *Frame;
            bool FromProgram;
        };
        std::vector<TLogged> frames;
        for (const sim::LoggedFrame &f : installation.Received())
            frames.push_back({f.atMs, &f.frame, true});
        for (const sim::LoggedFrame &f : installation.Sent())
            frames.push_back({f.atMs, &f.frame, false});
        std::stable_sort(frames.begin(), frames.end(), [](const TLogged &a, const TLogged &b) { return a.At < b.At; });
        enum { Writing, Finishing, Resetting, Rescanning, Memory } phase = Writing;
        for (const auto &[at, frame, fromProgram] : frames) {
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
            if (phase == Memory) {
                memoryWire += FrameMs(*frame);
                memoryRequests += fromProgram;
            }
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
        // Each request after the first waits for the transport's delay.
        memoryBound = std::max(memoryWire, static_cast<double>(std::max(memoryRequests - 1, 0)) * TransportDelay);
        bound = startBound + writeBound + finishBound + resetWire + rescanWire + memoryBound;
        state.SetIterationTime(ms / 1000.0);
        if (window)
            window->SetModule(nullptr);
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

BENCHMARK_CAPTURE(Upgrade, window, TPath::Window)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Upgrade, wizard, TPath::Wizard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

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
