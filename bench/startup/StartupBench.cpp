// Cold start to the first paint of the main window, as a ratio to a program
// that only shows an empty QMainWindow: both start as new processes (on the
// offscreen platform, with a scratch home for the settings) and are timed
// until they report their first paint. The two run interleaved so that a
// busy machine weighs on both alike. Target: a ratio of at most 1.3.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>

namespace {

QString Probe()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/startup-probe");
}

// Milliseconds from the start of the process to its first paint; -1 on failure.
double TimeToFirstPaint(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(Probe(), arguments);
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        if (process.canReadLine() && process.readLine().startsWith("painted")) {
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            process.waitForFinished(10000);
            return ms;
        }
        if (!process.waitForReadyRead(10000))
            break;
    }
    process.kill();
    process.waitForFinished();
    return -1;
}

void BM_ColdStartToFirstPaint(benchmark::State &state)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    double programMs = 0;
    double emptyMs = 0;
    for (auto _ : state) {
        const double program = TimeToFirstPaint({}, environment);
        state.PauseTiming();
        const double empty = TimeToFirstPaint({QStringLiteral("empty")}, environment);
        state.ResumeTiming();
        if (program < 0 || empty < 0) {
            state.SkipWithError("the probe did not paint");
            return;
        }
        programMs += program;
        emptyMs += empty;
    }
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["program_ms"] = programMs / iterations;
    state.counters["empty_ms"] = emptyMs / iterations;
    state.counters["ratio"] = emptyMs > 0 ? programMs / emptyMs : 0;
}

} // namespace

BENCHMARK(BM_ColdStartToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
