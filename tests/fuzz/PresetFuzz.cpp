// Fuzz target of the analog sensor preset reader: whatever the bytes, the
// reader refuses the file, leaving the input exactly as it was, or accepts
// it, and then the input holds a type and precision of 0-3, a unit of at
// most seven characters and a curve that fits; writing the input and
// reading that back gives the same points.
#include "editors/AnalogPresetFile.h"

#include "core/Brindo.h"
#include "models/AnalogChannels.h"
#include "models/ModelClasses.h"
#include "models/XAI4.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::string Snapshot(const TAnalogInChannel &input)
{
    std::string text = input.GetCaption().toStdString() + "|" + input.GetUnitCharacter().toStdString() + "|"
                       + std::to_string(input.AnalogData().GetDecimalPoints()) + "|"
                       + std::to_string(input.GetSensorType()) + "|";
    const TAnalogXYPoints &points = input.AnalogData().XYPoints();
    for (int i = 0; i < points.GetCount(); ++i)
        text += std::to_string(points.GetItem(i)->Raw) + "=" + std::to_string(static_cast<double>(points.GetItem(i)->Value))
                + ";";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_presets";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const bool initialised = [] {
        InitializeModelUnit();
        return true;
    }();
    (void)initialised;

    TXAI4 module;
    TAnalogInChannel &input = *module.AnalogInputs().GetItem(0);
    input.AnalogData().SetDecimalPoints(1);
    input.AnalogData().AddXYPoint(100, 1.0L);
    input.AnalogData().AddXYPoint(200, 2.0L);
    const std::string before = Snapshot(input);

    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TAnalogPreset preset;
    try {
        preset = TAnalogPresetFile::Parse(bytes, input);
    } catch (const std::exception &) {
        if (Snapshot(input) != before)
            Fail("a refused file changed the input");
        return 0;
    }
    try {
        TAnalogPresetFile::Apply(input, preset);
    } catch (const std::exception &) {
        Fail("an accepted file failed to apply");
    }
    if (input.GetSensorType() < 0 || input.GetSensorType() > 3)
        Fail("sensor type outside 0..3");
    if (input.AnalogData().GetDecimalPoints() > 3)
        Fail("precision outside 0..3");
    if (input.GetUnitCharacter().size() > TAnalogPresetFile::UnitCharacterLength)
        Fail("unit too long");
    if (input.AnalogData().XYPoints().GetCount() != static_cast<int>(preset.Points.size()))
        Fail("points lost on the way");

    // What the writer makes of it reads back to the same points.
    TXAI4 other;
    TAnalogInChannel &copy = *other.AnalogInputs().GetItem(1);
    try {
        TAnalogPresetFile::Apply(copy, TAnalogPresetFile::Parse(TAnalogPresetFile::Write(input), copy));
    } catch (const std::exception &) {
        Fail("the writer's own file was refused");
    }
    if (copy.AnalogData().XYPoints().GetCount() != input.AnalogData().XYPoints().GetCount())
        Fail("a written file reads back with other points");
    for (int i = 0; i < copy.AnalogData().XYPoints().GetCount(); ++i)
        if (copy.AnalogData().XYPoints().GetItem(i)->Raw != input.AnalogData().XYPoints().GetItem(i)->Raw)
            Fail("a written file reads back with other raw counts");
    return 0;
}
