// The packet monitor over a log of 1,000,000 frames: one change of a
// three-comparison filter (address, command, time stamp) refills the list
// and rebuilds the traffic chart. Goal: at most 0.5 s on the CI machine.
// Reported with the time of a bare loop over the same log, as a ratio.
#include "app/project/Project.h"
#include "bus/PacketLog.h"
#include "models/ModelClasses.h"
#include "tests/tools/FilterFixture.h"
#include "tools/LoggingForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int LogSize = 1000000;

TProject &Project()
{
    static TProject *project = [] {
        auto *p = new TProject;
        filterfixture::AddModule(*p, XRL4, 0x01);
        filterfixture::AddModule(*p, XWS1, 0x04);
        const QDateTime start(QDate(2024, 5, 6), QTime(8, 0, 0));
        TPacketLog &log = p->PacketLog();
        for (int i = 0; i < LogSize; ++i) {
            const auto address = static_cast<std::uint8_t>(i % 7);
            const auto command = static_cast<std::uint8_t>(i % 3 ? 0xFB : 0x00);
            log.Add(i % 4 ? TPacketLogEvent::Received : TPacketLogEvent::Sent,
                    filterfixture::Frame(ppLow, address, false, {command, 0x01, static_cast<std::uint8_t>(i)}),
                    start.addMSecs(i * 12LL));
        }
        return p;
    }();
    return *project;
}

const QString Filter = QStringLiteral("packet.addr == [1, 4] & packet.command == $00 & packet.timestamp >= [h, 09]");

// What any pass over the log costs: the entries and their frame lengths.
double BareLoopSeconds()
{
    const TPacketLog &log = Project().PacketLog();
    QElapsedTimer timer;
    timer.start();
    qint64 sum = 0;
    for (int i = 0; i < log.GetCount(); ++i)
        sum += log.GetEvent(i).Packet.GetFrameLength() + log.GetEvent(i).Direction;
    benchmark::DoNotOptimize(sum);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void BM_RefilterMillionFrames(benchmark::State &state)
{
    TProject &project = Project();
    TLoggingForm form(project);
    form.TrafficTimer()->stop();
    double bare = 0;
    double refilter = 0;
    int passes = 0;
    bool alternate = false;
    for (auto _ : state) {
        // Alternate two texts so that every pass is a real change.
        form.FilterBox()->setEditText(alternate ? Filter : Filter + QLatin1Char(' '));
        alternate = !alternate;
        QElapsedTimer timer;
        timer.start();
        form.txtFilterExit();
        refilter += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        bare += BareLoopSeconds();
        ++passes;
        state.ResumeTiming();
    }
    state.counters["entries"] = LogSize;
    state.counters["shown"] = form.ShownReceived() + form.ShownSent();
    state.counters["bare_loop_ms"] = bare / passes * 1000.0;
    state.counters["ratio_to_bare_loop"] = refilter / bare;
}
BENCHMARK(BM_RefilterMillionFrames)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The flood benchmark opens a project: its packet-log file and any
    // settings go to a temporary folder, never among the user's.
    const QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarnwell-bench-tools-XXXXXX"));
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, home.path() + QStringLiteral("/user-settings"));
        QSettings::setPath(format, QSettings::SystemScope, home.path() + QStringLiteral("/system-settings"));
    }
    QApplication application(argc, argv);
    InitializeModelUnit();
    // The 1,000,000-frame log is built on first use, outside the timing.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
