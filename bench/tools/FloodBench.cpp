// The program under a flood: brindo-sim puts frames on a pseudo-terminal
// back to back while the main window, its project open and the packet
// monitor docked on the "Journal" tab, reads them through the serial
// transport, writes them to the project's log file and lists every one.
// Reported: the longest gap between the ticks of a 10 ms probe timer on the
// event loop, that is the longest time the windows do not answer, and the
// mean gap. Goal at the 38400-baud wire rate: at most 100 ms. Also reported
// for a flood as fast as the pseudo-terminal takes it (no goal: no bus runs
// that fast).
//
// The flood mixes relay status frames of a relay module of the project (its
// channels switch, so the model and the navigator follow) with button status
// frames of a sender the project does not have. The simulator runs on a
// thread of its own, as the bus is beside the program, so its own work never
// shows in the program's event loop.
#include "app/project/Project.h"
#include "app/shell/MainForm.h"
#include "app/shell/ProgramWindows.h"
#include "bus/BusWrapper.h"
#include "bus/SerialBus.h"
#include "support/BrindoSim.h"
#include "support/SimWires.h"
#include "support/TemporarySettings.h"
#include "tests/tools/FilterFixture.h"
#include "tools/LoggingForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

constexpr int ProbeIntervalMs = 10;
constexpr std::uint8_t RelayAddress = 0x01;
constexpr std::uint8_t UnknownSender = 0x21;

// The flood's frames, in turn: 14, 14, 10 and 10 bytes on the wire.
std::vector<sim::Frame> FloodPattern()
{
    constexpr std::uint8_t Priority = 0xFB;
    return {
        sim::Frame(Priority, RelayAddress, false, {0xFB, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}),
        sim::Frame(Priority, RelayAddress, false, {0xFB, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
        sim::Frame(Priority, UnknownSender, false, {0x00, 0x01, 0x00, 0x00}),
        sim::Frame(Priority, UnknownSender, false, {0x00, 0x00, 0x01, 0x00}),
    };
}

// The simulated installation and its pseudo-terminal on a thread of their own.
class TFloodPeer
{
public:
    TFloodPeer()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        Run([this] {
            m_installation = std::make_unique<sim::Installation>();
            m_wire = std::make_unique<sim::PtyWire>(*m_installation);
        });
    }
    ~TFloodPeer()
    {
        Run([this] {
            m_wire.reset();
            m_installation.reset();
            m_context.moveToThread(QCoreApplication::instance()->thread());
        });
        m_thread.quit();
        m_thread.wait();
    }
    TFloodPeer(const TFloodPeer &) = delete;
    TFloodPeer &operator=(const TFloodPeer &) = delete;

    bool IsOpen() const { return m_wire->IsOpen(); }
    QString PortName() const { return m_wire->PortName(); }

    // Starts a flood of Frames frames; at the wire rate when Paced.
    void Flood(int frames, bool paced)
    {
        Run([&] {
            sim::Faults &faults = m_installation->GetFaults();
            faults.wireTime = paced;
            faults.floodFrames = frames;
            faults.floodPattern = FloodPattern();
            m_installation->StartFlood();
        });
    }

private:
    void Run(const std::function<void()> &work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<sim::Installation> m_installation;
    std::unique_ptr<sim::PtyWire> m_wire;
};

// The gaps between the ticks of the probe timer.
struct TProbe
{
    double MaxGapMs = 0;
    double GapSumMs = 0;
    int Ticks = 0;
};

void Flood(benchmark::State &state, int frames, bool paced)
{
    TTemporarySettings settings;
    settings.Start();
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("Flood.tnp"));
    {
        TProject saved;
        saved.SetFileName(fileName);
        filterfixture::AddModule(saved, XRL4, RelayAddress);
        saved.SaveToFile();
    }

    TMainForm form;
    if (!form.OpenProjectFile(fileName)) {
        state.SkipWithError("the project did not open");
        return;
    }
    TLoggingForm monitor(form.Project());
    LoggingForm = &monitor;
    form.resize(1200, 800);
    form.show();
    form.FormActivate();
    form.Workspace()->setCurrentIndex(2);

    TFloodPeer peer;
    if (!peer.IsOpen()) {
        state.SkipWithError("no pseudo-terminal");
        LoggingForm = nullptr;
        return;
    }
    auto serial = std::make_unique<TSerialBus>();
    serial->SetPort(peer.PortName());
    form.Project().BusWrapper().SetBus(std::move(serial));
    if (!sim::SpinUntil([&] { return form.Project().GetOnline(); }, 5000)) {
        state.SkipWithError("not connected");
        LoggingForm = nullptr;
        return;
    }
    // Let the status requests of the connection go out and time out.
    sim::SpinUntil([] { return false; }, 300);

    const int shownBefore = monitor.ShownReceived();
    const int loggedBefore = form.Project().PacketLog().GetCount();
    TProbe probe;
    double seconds = 0;
    bool listed = false;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer clock;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(ProbeIntervalMs);
        qint64 last = 0;
        const qint64 deadlineMs = paced ? frames * 4LL + 10000 : 60000;
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.nsecsElapsed();
            const double gap = static_cast<double>(now - last) / 1e6;
            last = now;
            probe.MaxGapMs = std::max(probe.MaxGapMs, gap);
            probe.GapSumMs += gap;
            ++probe.Ticks;
            listed = monitor.ShownReceived() - shownBefore >= frames;
            if (listed || now / 1000000 > deadlineMs)
                loop.quit();
        });
        clock.start();
        ticker.start();
        peer.Flood(frames, paced);
        loop.exec();
        seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
    }
    if (!listed)
        state.SkipWithError("not every frame was listed in the monitor");
    state.counters["frames"] = frames;
    state.counters["listed"] = monitor.ShownReceived() - shownBefore;
    state.counters["logged"] = form.Project().PacketLog().GetCount() - loggedBefore;
    state.counters["flood_s"] = seconds;
    state.counters["frames_per_s"] = frames / seconds;
    state.counters["max_gap_ms"] = probe.MaxGapMs;
    state.counters["mean_gap_ms"] = probe.Ticks ? probe.GapSumMs / probe.Ticks : 0;

    form.Project().BusWrapper().CloseBus();
    LoggingForm = nullptr;
    form.Project().Close();
}

// About 6 s of a bus that never rests, at 38400 baud.
void BM_FloodAtWireRate(benchmark::State &state)
{
    Flood(state, 2000, true);
}
BENCHMARK(BM_FloodAtWireRate)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_FloodUnpaced(benchmark::State &state)
{
    Flood(state, 20000, false);
}
BENCHMARK(BM_FloodUnpaced)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
