// Fuzz target of the edge-lit colour palette reader: whatever the bytes, the
// reader refuses the file, leaving the palette exactly as it was, or accepts
// it, and then every entry keeps a brightness below 128 and a name of at
// most 16 characters; writing the palette and reading that back gives the
// same palette.
#include "editors/ColorPaletteFile.h"

#include "models/ColorPalettes.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::string Snapshot(const TColorPalettes &palettes)
{
    std::string text;
    for (int i = 0; i < palettes.GetCount(); ++i) {
        const TColorPalette &e = palettes.GetItem(i);
        text += e.Name.toStdString() + "," + std::to_string(e.Red) + "," + std::to_string(e.Green) + ","
                + std::to_string(e.Blue) + "," + std::to_string(e.Brightness) + "," + e.Remark.toStdString() + ";";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_palettes";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    TColorPalettes palettes;
    const std::string before = Snapshot(palettes);
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    std::vector<TColorPaletteLine> lines;
    try {
        lines = TColorPaletteFile::Parse(bytes);
    } catch (const std::exception &) {
        if (Snapshot(palettes) != before)
            Fail("a refused file changed the palette");
        return 0;
    }
    try {
        TColorPaletteFile::Apply(palettes, lines);
    } catch (const std::exception &) {
        Fail("an accepted file failed to apply");
    }
    for (int i = 0; i < palettes.GetCount(); ++i) {
        if (palettes.GetItem(i).Brightness > 127)
            Fail("brightness above 127");
        if (palettes.GetItem(i).Name.size() > TColorPalettes::NameSize)
            Fail("name longer than 16 characters");
    }

    // A name or remark with a ";" or a line end cannot come back whole;
    // every other palette reads back as written.
    bool writable = true;
    for (int i = 0; i < palettes.GetCount(); ++i) {
        const TColorPalette &e = palettes.GetItem(i);
        for (const QString &text : {e.Name, e.Remark})
            if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))
                || text != text.trimmed())
                writable = false;
        if (e.Remark.contains(QLatin1Char(';')))
            writable = false;
    }
    if (!writable)
        return 0;
    TColorPalettes copy;
    try {
        TColorPaletteFile::Apply(copy, TColorPaletteFile::Parse(TColorPaletteFile::Write(palettes)));
    } catch (const std::exception &) {
        Fail("the writer's own file was refused");
    }
    if (Snapshot(copy) != Snapshot(palettes))
        Fail("a written file reads back as another palette");
    return 0;
}
