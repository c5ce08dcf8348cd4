// A whole installation read as the new-project wizard reads it, with the main
// window open on the project: brindo-sim with 10, 50 and 200 modules of mixed
// types and its 38400-baud wire-time model on (every frame on the bus,
// requests included, takes its length x 10 bits / 38400 s).
//
//   scan: the wizard's scan 0..255 (ScanBusWithProgress) over the serial
//         transport on a pseudo-terminal, which paces its requests 50 ms
//         apart: the pacing bound is 256 x 50 ms = 12.8 s. Goal: within
//         1.02x of it at 200 answering modules.
//   read: the wizard's read of every module found (the memory transfer
//         window), in process, as a ratio to the wire time of the frames it
//         took (requests and answers, counted by the simulator). Goal: within
//         1.05x at 200 modules.
//   cpu_per_module_ms: the process's CPU time during the read per module.
//         Goal: at 200 modules within 1.2x of that at 10. The simulator runs
//         on the same thread; its share per module does not depend on the
//         number of modules.
//
// The second benchmark opens a project of 200 modules in the main window and
// runs "Tout développer" and then "Tout réduire" through their actions, each
// up to the tree's next paint. Goal: under 100 ms.
//
// All of it takes a few minutes (the read of 260 modules at the wire rate):
// run outside the tests.

#include "app/dialogs/BusTasks.h"
#include "app/dialogs/MemoryTransferDialog.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/Project.h"
#include "app/shell/MainForm.h"
#include "app/shell/Navigator.h"
#include "bus/BusWrapper.h"
#include "bus/SerialBus.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "models/ModelClasses.h"
#include "support/BrindoSim.h"
#include "support/SimBus.h"
#include "support/SimModels.h"
#include "support/SimWires.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

constexpr double BitsPerByte = 10;
constexpr double Baud = 38400;
constexpr double ScanPacingMs = 256 * 50.0;

// The mix of the installation: module types with a build each, taken in turn.
struct TMixed
{
    TModuleType Type;
    std::uint16_t Build;
};
const TMixed Mix[] = {
    {XRL4, 0x1500}, {XDV4, 6421},   {XIF8, 0x0102}, {XSH2B, 6452}, {XRX8, 0x0102}, {XTM1, 0x0102},
    {XAI4, 0x0102}, {XDI7, 0x1500}, {XBT6, 0x1500}, {XEG4, 0x1400}, {XWS1, 0x1A00}, {XRL1, 0x1500},
};

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The wire time of the frames logged from the given counts on.
double WireMs(const sim::Installation &installation, size_t receivedFrom, size_t sentFrom)
{
    double bytes = 0;
    auto add = [&bytes](const std::vector<sim::LoggedFrame> &log, size_t from) {
        for (size_t i = from; i < log.size(); ++i)
            bytes += 6 + static_cast<double>(log[i].frame.data.size());
    };
    add(installation.Received(), receivedFrom);
    add(installation.Sent(), sentFrom);
    return bytes * BitsPerByte / Baud * 1000.0;
}

// A saved project with Count modules of the mix, or none; its file name.
QString SavedProject(const QTemporaryDir &dir, int count)
{
    const QString fileName = dir.filePath(QStringLiteral("House.tnp"));
    TProject saved;
    saved.SetFileName(fileName);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(Mix[i % std::size(Mix)].Type);
        module->Addresses().SetText(QString::number(i + 1, 16).rightJustified(2, QLatin1Char('0')));
        saved.Modules().Add(module.release());
    }
    saved.SaveToFile();
    return fileName;
}

// The main window shown on a saved project of Count modules of the mix, with
// settings and files of its own.
struct TShownProject
{
    TTemporarySettings settings;
    bool started = (settings.Start(), true); // before the window reads them
    QTemporaryDir dir;
    TMainForm form;

    bool Open(int count)
    {
        if (!form.OpenProjectFile(SavedProject(dir, count)))
            return false;
        form.resize(1200, 800);
        form.show();
        form.FormActivate();
        return true;
    }
};

void ScanAndRead(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    TShownProject shown;
    if (!shown.Open(0)) {
        state.SkipWithError("the project did not open");
        return;
    }
    TMainForm &form = shown.form;
    TProject &project = form.Project();

    sim::Installation installation;
    for (int i = 0; i < count; ++i) {
        const TMixed &mixed = Mix[static_cast<size_t>(i) % std::size(Mix)];
        installation.AddModule(sim::MakeModule(mixed.Type, {static_cast<std::uint8_t>(i + 1)},
                                               static_cast<std::uint16_t>(0x3000 + i), mixed.Build));
    }
    installation.GetFaults().wireTime = true;

    double scanMs = 0, readMs = 0, wireMs = 0, cpuMs = 0, bytes = 0;
    int detected = 0, read = 0;
    for (auto _ : state) {
        // The scan, paced by the serial transport.
        {
            sim::PtyWire pty(installation);
            if (!pty.IsOpen()) {
                state.SkipWithError("no pseudo-terminal");
                break;
            }
            auto serial = std::make_unique<TSerialBus>();
            serial->SetPort(pty.PortName());
            project.BusWrapper().SetBus(std::move(serial));
            if (!sim::SpinUntil([&] { return project.GetOnline(); }, 5000)) {
                state.SkipWithError("not connected");
                break;
            }
            sim::SpinUntil([] { return false; }, 300);
            QElapsedTimer clock;
            clock.start();
            ScanBusWithProgress(&form, project, 0, 255);
            scanMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            sim::SpinUntil([&] { return project.Modules().GetCount() >= count; }, 5000);
            project.BusWrapper().CloseBus();
        }
        detected = project.Modules().GetCount();

        // The read, in process.
        project.BusWrapper().SetBus(std::make_unique<TSimBus>(installation));
        if (!sim::SpinUntil([&] { return project.GetOnline(); }, 5000)) {
            state.SkipWithError("not connected");
            break;
        }
        sim::SpinUntil([] { return false; }, 300);
        const size_t receivedFrom = installation.Received().size();
        const size_t sentFrom = installation.Sent().size();
        TMemoryTransferDialog dialog(&form);
        dialog.SetMode(tmRead);
        dialog.SetOnlyWriteChanges(false);
        for (TModule *module : project.Modules())
            if (module->GetMainAddress() != 0xFF && module->GetMemorySize() > 0)
                dialog.Modules().Add(module);
        const double cpuStart = ProcessCpuMs();
        QElapsedTimer clock;
        clock.start();
        ExecModal(dialog);
        readMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        cpuMs = ProcessCpuMs() - cpuStart;
        wireMs = WireMs(installation, receivedFrom, sentFrom);
        for (const TModule *module : dialog.Modules()) {
            if (module->GetSyncState() == 1)
                ++read;
            bytes += module->Memory().GetSize();
        }
        state.SetIterationTime((scanMs + readMs) / 1000.0);
        project.BusWrapper().CloseBus();
    }
    if (detected != count)
        state.SkipWithError("the scan did not find every module");
    else if (read != count)
        state.SkipWithError("not every module was read");
    state.counters["modules"] = count;
    state.counters["scan_s"] = scanMs / 1000.0;
    state.counters["scan_ratio"] = scanMs / ScanPacingMs;
    state.counters["read_s"] = readMs / 1000.0;
    state.counters["wire_s"] = wireMs / 1000.0;
    state.counters["read_ratio"] = wireMs > 0 ? readMs / wireMs : 0;
    state.counters["cpu_per_module_ms"] = count ? cpuMs / count : 0;
    state.counters["kbytes"] = bytes / 1024.0;
    project.Close();
}
BENCHMARK(ScanAndRead)->Arg(10)->Arg(50)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Runs the event loop for one turn, zero-interval timers started before
// included, then paints the tree.
void NextTurnAndPaint(QTreeView &tree)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    tree.viewport()->repaint();
}

// "Tout développer" and "Tout réduire" on a project of 200 modules, each up
// to the tree's next paint.
void ExpandAll(benchmark::State &state)
{
    TShownProject shown;
    if (!shown.Open(200)) {
        state.SkipWithError("the project did not open");
        return;
    }
    TMainForm &form = shown.form;
    QCoreApplication::processEvents();
    auto *expand = form.findChild<QAction *>(QStringLiteral("actExpandAll"));
    auto *collapse = form.findChild<QAction *>(QStringLiteral("actCollapseAll"));
    QTreeView *tree = form.Navigator()->Tree();
    if (!expand || !collapse || !tree) {
        state.SkipWithError("no navigator");
        return;
    }
    double expandMs = 0, collapseMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        expand->trigger();
        NextTurnAndPaint(*tree);
        expandMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        collapse->trigger();
        NextTurnAndPaint(*tree);
        collapseMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(expandMs / 1000.0);
    }
    state.counters["expand_ms"] = expandMs;
    state.counters["collapse_ms"] = collapseMs;
    form.Project().Close();
}
BENCHMARK(ExpandAll)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
