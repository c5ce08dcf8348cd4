// The edge-lit colour palette file: the bytes the writer produces, reading
// them back, what a file may set (the fixed entries, brightness bytes, long
// names, remarks holding ";"), the refusal of bad files (which change
// nothing), and the file dialogs through the UI services.

#include "bus/Exception.h"
#include "editors/ColorPaletteFile.h"
#include "models/ColorPalettes.h"
#include "support/ScriptedUiServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace color_palette_file_test {

// Turns the whole palette into one string, with the index and each field of an entry, so that two
// palettes compare with a single == and a mismatch prints the values that differ.
std::string Snapshot(const TColorPalettes &palettes)
{
    std::string text;
    for (int i = 0; i < palettes.GetCount(); ++i) {
        const TColorPalette &e = palettes.GetItem(i);
        text += std::to_string(i) + ":" + e.Name.toStdString() + "," + std::to_string(e.Red) + ","
                + std::to_string(e.Green) + "," + std::to_string(e.Blue) + "," + std::to_string(e.Brightness) + ","
                + e.Remark.toStdString() + ";";
    }
    return text;
}

QByteArray WithData(const QByteArray &lines)
{
    return QByteArray("[Info]\r\nVersion=1\r\n[Data]\r\n") + lines;
}

class ColorPaletteFileTest : public ::testing::Test
{
protected:
    ColorPaletteFileTest() { EXPECT_TRUE(folder.isValid()); }

    QString Path(const char *name) const { return QDir(folder.path()).filePath(QLatin1String(name)); }

    // The assertion ends only this helper, not the test that called it.
    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Gives an empty array when the file cannot be opened, which then fails the comparison with
    // the bytes expected.
    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TColorPalettes palettes;
    QTemporaryDir folder;
};

TEST_F(ColorPaletteFileTest, WritesEveryEntryInIndexOrderWithCrLf)
{
    const QByteArray bytes = TColorPaletteFile::Write(palettes);
    EXPECT_TRUE(bytes.startsWith("[Info]\r\nVersion=1\r\n[Data]\r\n0;0;0;0;0;Off;\r\n1;255;255;255;127;Warm white 100%;\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n5;0;255;0;32;Green;\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n31;0;0;0;0;Ambient;\r\n"));
    // Three header lines and 32 entries make 35 line ends. The same count of bare line feeds shows
    // that each of them is part of a CR LF pair.
    EXPECT_EQ(bytes.count("\r\n"), 35);
    EXPECT_EQ(bytes.count('\n'), 35);
}

TEST_F(ColorPaletteFileTest, WrittenFileReadsBackToTheSamePalette)
{
    palettes.GetItem(3).Name = QStringLiteral("Salle à manger");
    palettes.GetItem(3).Red = 12;
    palettes.GetItem(3).Brightness = 99;
    palettes.GetItem(3).Remark = QStringLiteral("près de l'entrée");
    // Semicolons may stand in a remark because it is the last part of the line: reading takes
    // everything after the sixth separator as one text.
    palettes.GetItem(30).Remark = QStringLiteral("a;b;c");
    const QByteArray bytes = TColorPaletteFile::Write(palettes);
    // Windows-1252: one byte per accented letter.
    EXPECT_TRUE(bytes.contains("Salle \xE0 manger"));

    // The second palette starts from its defaults, so equality can come only from what was read
    // from the bytes.
    TColorPalettes other;
    TColorPaletteFile::Apply(other, TColorPaletteFile::Parse(bytes));
    EXPECT_EQ(Snapshot(other), Snapshot(palettes));
}

TEST_F(ColorPaletteFileTest, WhatALineSets)
{
    struct Case
    {
        const char *line;
        int index;
        const char *name;
        int red, green, blue, brightness;
        const char *remark;
    };
    // Worked values for the low byte: 256 gives 0, 511 and -1 both give 255. A brightness of 300
    // becomes 44, which is below 128 and is taken, whereas 200 is not taken and the entry still
    // shows 32.
    const Case cases[] = {
        // The fixed entries take the file's values.
        {"31;255;0;0;20;Rouge;x", 31, "Rouge", 255, 0, 0, 20, "x"},
        {"0;1;2;3;4;Noir;", 0, "Noir", 1, 2, 3, 4, ""},
        // Brightness: the low byte, and only below 128.
        {"7;0;255;20;200;G;", 7, "G", 0, 255, 20, 32, ""},
        {"7;0;255;20;300;G;", 7, "G", 0, 255, 20, 44, ""},
        {"7;0;255;20;127;G;", 7, "G", 0, 255, 20, 127, ""},
        // Colours: the low byte.
        {"7;256;511;-1;5;G;", 7, "G", 0, 255, 255, 5, ""},
        // Blanks round the parts go.
        {" 9 ; 1 ; 2 ; 3 ; 4 ;  Nuit  ; calme ", 9, "Nuit", 1, 2, 3, 4, "calme"},
        // The name is cut to the module's 16 characters.
        {"2;1;1;1;1;Vingt caracteres ici;", 2, "Vingt caracteres", 1, 1, 1, 1, ""},
        // The remark is everything after the sixth ";".
        {"4;1;1;1;1;N;un; deux;trois", 4, "N", 1, 1, 1, 1, "un; deux;trois"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // A new palette for each line, so one case cannot hide or change the result of the next.
        TColorPalettes target;
        TColorPaletteFile::Apply(target, TColorPaletteFile::Parse(WithData(QByteArray(c.line) + "\r\n")));
        const TColorPalette &e = target.GetItem(c.index);
        EXPECT_EQ(e.Name, QString::fromLatin1(c.name));
        EXPECT_EQ(e.Red, c.red);
        EXPECT_EQ(e.Green, c.green);
        EXPECT_EQ(e.Blue, c.blue);
        EXPECT_EQ(e.Brightness, c.brightness);
        EXPECT_EQ(e.Remark, QString::fromLatin1(c.remark));
    }
}

TEST_F(ColorPaletteFileTest, AcceptsAnyOrderSubsetsRepeatsAndLineEnds)
{
    // Mixes LF, CR and CR LF and leaves the last line without an end. Another version number and
    // an unknown key are no reason to refuse the file. Entry 12 comes twice and the later line
    // wins; entry 4 is not listed and keeps its default.
    const QByteArray bytes = "[Info]\nVersion=7\nWhatever=1\r[Data]\r\n"
                             "12;1;1;1;1;A;\n"
                             "3;2;2;2;2;B;\r"
                             "12;9;9;9;9;C;";
    TColorPalettes target;
    const std::string untouched = Snapshot(target);
    TColorPaletteFile::Apply(target, TColorPaletteFile::Parse(bytes));
    EXPECT_EQ(target.GetItem(12).Name, QStringLiteral("C"));
    EXPECT_EQ(target.GetItem(12).Red, 9);
    EXPECT_EQ(target.GetItem(3).Name, QStringLiteral("B"));
    EXPECT_EQ(target.GetItem(4).Name, QStringLiteral("Warm white 1%"));
    // A data line under a later "[Info]" is ignored.
    TColorPalettes again;
    TColorPaletteFile::Apply(again, TColorPaletteFile::Parse(WithData("[Info]\r\n5;1;1;1;1;X;\r\n")));
    EXPECT_EQ(Snapshot(again), untouched);
}

TEST_F(ColorPaletteFileTest, ABadFileChangesNothingAndNamesItsLine)
{
    struct Case
    {
        QByteArray bytes;
        const char *line;
    };
    // In most rows a good line for entry 5 comes before the bad one. The unchanged snapshot then
    // shows that a file is taken whole or not at all, and that the lines before the error are not
    // applied either.
    const Case cases[] = {
        {WithData("5;1;1;1;1;A;\r\n6;1;1;1;1;B\r\n"), "ligne 5"},       // six parts
        {WithData("5;1;1;1;1;A;\r\n6;x;1;1;1;B;\r\n"), "ligne 5"},      // not an integer
        {WithData("5;1;1;1;1;A;\r\n6;1;1;1;1.5;B;\r\n"), "ligne 5"},    // nor this
        {WithData("5;1;1;1;1;A;\r\n32;1;1;1;1;B;\r\n"), "ligne 5"},     // index past 31
        {WithData("-1;1;1;1;1;A;\r\n"), "ligne 4"},                      // index below 0
        {WithData("5;1;1;1;1;A;\r\n\r\n6;1;1;1;1;B;\r\n"), "ligne 5"},  // an empty data line
        {WithData(";;;;;;\r\n"), "ligne 4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        TColorPalettes target;
        const std::string before = Snapshot(target);
        // A file that is accepted by mistake records a failure and goes on, so the snapshot below
        // is still compared.
        try {
            TColorPaletteFile::Apply(target, TColorPaletteFile::Parse(c.bytes));
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.line))) << e.Message().toStdString();
        }
        EXPECT_EQ(Snapshot(target), before);
    }
}

TEST_F(ColorPaletteFileTest, AFileWithoutDataChangesNothing)
{
    TColorPalettes target;
    const std::string before = Snapshot(target);
    // The line is well formed but stands under [Info], so it is passed over instead of being
    // refused. Empty input is accepted in the same way and also leaves the palette alone.
    TColorPaletteFile::Apply(target, TColorPaletteFile::Parse("[Info]\r\nVersion=1\r\n5;1;1;1;1;A;\r\n"));
    EXPECT_EQ(Snapshot(target), before);
    TColorPaletteFile::Apply(target, TColorPaletteFile::Parse(QByteArray()));
    EXPECT_EQ(Snapshot(target), before);
}

TEST_F(ColorPaletteFileTest, DialogsSaveAskBeforeReplacingAndLoad)
{
    const QString path = Path("salon.tcc");
    // The file has to exist already, otherwise the save would have nothing to ask about.
    WriteFile(path, "old");
    {
        TScriptedUiServices ui;
        // The answers are queued in the order the save asks: first the file, then whether to
        // replace it. "Non" makes the save return false and leaves the old bytes on disk.
        ui.AnswerFile(path).Answer(mrNo, QStringLiteral("Le fichier existe déjà, voulez-vous le remplacer?"));
        EXPECT_FALSE(TColorPaletteFile::SaveWithDialog(palettes));
        // Stops here if the count is wrong, because the next lines index into the list.
        ASSERT_EQ(ui.Questions().size(), 2u);
        EXPECT_EQ(ui.Questions()[0].File.Filter, QStringLiteral("Brindo color configuration file (*.tcc)|*.tcc"));
        EXPECT_EQ(ui.Questions()[0].File.DefaultSuffix, QStringLiteral("tcc"));
        EXPECT_EQ(ui.Questions()[0].File.Kind, TFileDialogKind::Save);
    }
    EXPECT_EQ(ReadFile(path), QByteArray("old"));
    palettes.GetItem(8).Name = QStringLiteral("Menthe");
    {
        TScriptedUiServices ui;
        ui.AnswerFile(path).Answer(mrYes);
        EXPECT_TRUE(TColorPaletteFile::SaveWithDialog(palettes));
    }
    EXPECT_EQ(ReadFile(path), TColorPaletteFile::Write(palettes));

    TColorPalettes target;
    {
        TScriptedUiServices ui;
        ui.AnswerFile(path);
        EXPECT_TRUE(TColorPaletteFile::LoadWithDialog(target));
        EXPECT_TRUE(ui.Questions()[0].File.FileMustExist);
    }
    EXPECT_EQ(target.GetItem(8).Name, QStringLiteral("Menthe"));
    {
        TScriptedUiServices ui;
        // A cancelled file dialog returns false, which tells it apart from a load that succeeded.
        ui.CancelFile();
        EXPECT_FALSE(TColorPaletteFile::LoadWithDialog(target));
    }
}

} // namespace color_palette_file_test
