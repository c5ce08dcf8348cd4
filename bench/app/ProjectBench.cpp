// Opening and saving a project of 250 modules, as a ratio to bare
// QXmlStreamReader/QXmlStreamWriter passes over the same file: reading every
// token with its attributes and text, and writing the same tokens back
// through a QSaveFile. The project target is at most twice the bare time.
#include "app/project/Project.h"
#include "models/ModelClasses.h"
#include "core/Layers.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Times a project's load and save against a plain XML copy of one generated file. Both benchmarks
// build that file in their own temporary directory before the timed loop, so generating it is not
// measured. The project benchmark alternates the two kinds of pass and divides their summed times.
// main creates the application and initialises the model unit before running either, as both start
// by creating modules.
constexpr int ModuleCount = 250;

QString MakeProjectFile(const QTemporaryDir &dir)
{
    TProject project;
    project.SetFileName(dir.filePath(QStringLiteral("bench.tnp")));
    project.SetName(QStringLiteral("Bench"));
    for (int i = 0; i < ModuleCount; ++i) {
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(XBT8);
        // The first address is two hex digits, the second is ff: i = 0 gives 01,ff and i = 249
        // gives fa,ff. With more than 250 modules the first addresses would repeat.
        module->Addresses().SetText(QStringLiteral("%1,%2").arg(i % 250 + 1, 2, 16, QLatin1Char('0')).arg(0xFF, 2, 16));
        module->SetSerial(i + 1);
        QString image;
        // Each byte becomes two digits, so the text is 4096 characters long. Adding i varies the
        // pattern: b = 2 in module 3 gives 17, written 11.
        for (int b = 0; b < 2048; ++b)
            image += QStringLiteral("%1").arg((b * 7 + i) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        module->Memory().SetMemoryText(image);
        module->Memory().SetSnapshotText(image);
        module->SetCaption(QStringLiteral("Module %1").arg(i));
        module->SetRemark(QStringLiteral("Remarque\r\nsur deux lignes"));
        project.Modules().Add(module.release());
    }
    project.Layers().Add(QStringLiteral("Rez"));
    project.SaveToFile();
    return project.GetFileName();
}

void BareReadWrite(const QString &from, const QString &to)
{
    QFile in(from);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    QXmlStreamReader reader(bytes);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            writer.writeStartElement(reader.name().toString());
            for (const QXmlStreamAttribute &a : reader.attributes())
                writer.writeAttribute(a.name().toString(), a.value().toString());
            break;
        }
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        // The source's indentation is skipped because the auto-formatting writer produces its own.
        case QXmlStreamReader::Characters:
            if (!reader.isWhitespace())
                writer.writeCharacters(reader.text().toString());
            break;
        default:
            break;
        }
    }
    // The target is replaced only at commit; without that call the written data would be
    // discarded.
    QSaveFile file(to);
    file.open(QIODevice::WriteOnly);
    file.write(out);
    file.commit();
}

void OpenSave(const QString &from, const QString &to)
{
    TProject project;
    project.SetFileName(from);
    project.LoadFromFile();
    // Renaming between load and save leaves the source untouched, so each iteration reads the same
    // file.
    project.SetFileName(to);
    project.SaveToFile();
    project.Close();
}

void BM_BareXmlReadWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = MakeProjectFile(dir);
    for (auto _ : state)
        BareReadWrite(file, dir.filePath(QStringLiteral("bare.tnp")));
}

// The bare passes run interleaved with the project's, so that a busy
// machine weighs on both sides of the ratio alike.
void BM_ProjectOpenSave(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = MakeProjectFile(dir);
    const QString copy = dir.filePath(QStringLiteral("copy.tnp"));
    double projectMs = 0;
    double bareMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        OpenSave(file, copy);
        projectMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // Keeps the bare pass out of the benchmark's reported time; both sums come from the
        // separate timer.
        state.PauseTiming();
        timer.restart();
        BareReadWrite(file, dir.filePath(QStringLiteral("bare.tnp")));
        bareMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    // At least 1, so the division holds even if no iteration ran. The ratio uses the totals
    // directly: 300 ms over 200 ms gives 1.5.
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["bare_ms"] = bareMs / iterations;
    state.counters["ratio"] = bareMs > 0 ? projectMs / bareMs : 0;
}

} // namespace

BENCHMARK(BM_BareXmlReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectOpenSave)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Qt removes the options it recognises from argv before the benchmark library parses the rest.
    QApplication application(argc, argv);
    InitializeModelUnit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
