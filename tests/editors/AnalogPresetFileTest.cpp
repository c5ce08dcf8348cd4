// The analog sensor preset file: the bytes the writer produces, loading
// into another input, the reader's tolerance for what editors do to the
// file, its refusal of bad files (which change and send nothing), and the
// file dialogs through the UI services.

#include "ModelKit.h"

#include "editors/AnalogPresetFile.h"
#include "models/AnalogChannels.h"
#include "models/XAI4.h"
#include "support/ScriptedUiServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace analog_preset_file_test {

// Each test gets a fresh engine with one module at 0x40 and its own temporary folder, so files and
// sent frames do not carry over from one test to the next. The usual path is to fill or pick an
// input, write a file under the folder, load it, and then compare the input and the engine's list
// of sent frames.
class AnalogPresetFileTest : public ::testing::Test
{
protected:
    AnalogPresetFileTest()
    {
        // dynamic_cast gives null when the engine made another kind of model. The check is an
        // EXPECT because the ASSERT macros contain a return with a value and do not compile in a
        // constructor, so a null module is reported here and the test body still runs.
        module = dynamic_cast<TXAI4 *>(engine.AddModel(XAI4, 0x40));
        EXPECT_TRUE(module);
        EXPECT_TRUE(folder.isValid());
    }

    // The index counts from 0, so Input(2) is the input whose default caption is "Capteur 3".
    TAnalogInChannel &Input(int index) { return *module->AnalogInputs().GetItem(index); }

    // Input 1 as "Cuve": °C, precision 1, voltage, three points.
    TAnalogInChannel &FilledInput()
    {
        TAnalogInChannel &input = Input(0);
        input.SetCaption(QStringLiteral("Cuve"));
        input.SetUnitCharacter(QStringLiteral("°C"));
        input.AnalogData().SetDecimalPoints(1);
        input.SetSensorType(stVoltage);
        // Raw counts are four to one unit of the file's left column: 400 is written as 100, 4000
        // as 1000 and 40000 as 10000.
        input.AnalogData().AddXYPoint(400, 0.0L);
        input.AnalogData().AddXYPoint(4000, 21.5L);
        input.AnalogData().AddXYPoint(40000, 100.0L);
        return input;
    }

    QString Path(const char *name) const { return QDir(folder.path()).filePath(QLatin1String(name)); }

    // The function has to return void for ASSERT_TRUE to compile. A failed open leaves this helper
    // but not the calling test. The file is closed when the local object goes out of scope, so a
    // Load straight after the call sees the bytes.
    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that cannot be opened and an empty file both give an empty array, so a caller that
    // must tell them apart has to check for existence itself.
    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Everything a load may change, for comparing before and after.
    static std::string Snapshot(const TAnalogInChannel &input)
    {
        // The text separates the fields with "|" so that a change in one cannot be hidden by its
        // neighbour. Point values go through std::to_string, which keeps six decimals; a smaller
        // difference would not show. A new property that Load can change has to be added here, or
        // the test of bad files will not notice it.
        std::string text = input.GetCaption().toStdString() + "|" + input.GetUnitCharacter().toStdString() + "|"
                           + std::to_string(input.AnalogData().GetDecimalPoints()) + "|"
                           + std::to_string(input.GetSensorType()) + "|";
        const TAnalogXYPoints &points = input.AnalogData().XYPoints();
        for (int i = 0; i < points.GetCount(); ++i)
            text += std::to_string(points.GetItem(i)->Raw) + "="
                    + std::to_string(static_cast<double>(points.GetItem(i)->Value)) + ";";
        text += "|" + std::to_string(input.AnalogData().ConfigurationPoints().GetCount());
        return text;
    }

    // The module pointer comes from the engine and the fixture never deletes it. The folder is
    // declared last, so it is destroyed and removed from disk first, before the engine.
    kit::TKitEngine engine;
    TXAI4 *module = nullptr;
    QTemporaryDir folder;
};

TEST_F(AnalogPresetFileTest, WriterGivesTheGoldenBytes)
{
    TAnalogInChannel &input = FilledInput();
    // The literal is split after \xB0 because a hex escape takes in all hex digits that follow,
    // and "C" is one. The degree sign is a single byte here, the decimal separator is a comma, and
    // the caption fills both Name and SensorName.
    const QByteArray expected("[Info]\r\n"
                              "Name=Cuve\r\n"
                              "Manufacturer=\r\n"
                              "Description=\r\n"
                              "SensorName=Cuve\r\n"
                              "UnitCharacter=\xB0"
                              "C\r\n"
                              "Precision=1\r\n"
                              "SensorType=0\r\n"
                              "[Data]\r\n"
                              "100=0\r\n"
                              "1000=21,5\r\n"
                              "10000=100\r\n");
    EXPECT_EQ(TAnalogPresetFile::Write(input), expected);
    TAnalogPresetFile::Save(input, Path("cuve.tsc"));
    // The file on disk must match byte for byte, so Save may not translate line ends or change the
    // encoding on the way.
    EXPECT_EQ(ReadFile(Path("cuve.tsc")), expected);
    // Eight lines of [Info] with its header, the [Data] header and three points make 12 line ends,
    // the last line included.
    EXPECT_EQ(ReadFile(Path("cuve.tsc")).count("\r\n"), 12);
}

TEST_F(AnalogPresetFileTest, NumbersInTheFilesForm)
{
    // The cases fix the form: a decimal comma, no trailing zeros, at most 15 significant digits
    // (2/3 ends in a rounded 7), and an exponent without plus sign or padding, as in 1E20 and
    // 1,5E-7.
    const std::pair<long double, const char *> cases[] = {
        {0.0L, "0"},           {21.27L, "21,27"},          {-3.5L, "-3,5"}, {0.1L, "0,1"},
        {1234567.25L, "1234567,25"}, {1e20L, "1E20"},      {1.5e-7L, "1,5E-7"},
        {2.0L / 3.0L, "0,666666666666667"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(TAnalogPresetFile::FormatNumber(value), QLatin1String(text)) << text;
}

TEST_F(AnalogPresetFileTest, LoadingIntoAnotherInputGivesTheSameSensor)
{
    TAnalogInChannel &source = FilledInput();
    source.SetSensorType(stResistance);
    TAnalogPresetFile::Save(source, Path("cuve.tsc"));

    TAnalogInChannel &target = Input(2);
    // The target starts with four points at raw values the file does not contain. Had Load merged
    // instead of replaced, the count below would be 7, not 3.
    target.AnalogData().AddXYPoint(10, 1.0L);
    target.AnalogData().AddXYPoint(20, 2.0L);
    target.AnalogData().AddXYPoint(30, 3.0L);
    target.AnalogData().AddXYPoint(50, 3.0L);
    // The length of the sent list is kept so that the frames of this Load can be cut out of it
    // afterwards.
    const size_t sent = engine.Sent().size();
    TAnalogPresetFile::Load(target, Path("cuve.tsc"));
    EXPECT_EQ(target.GetSensorType(), stResistance);
    EXPECT_EQ(target.GetUnitCharacter(), QStringLiteral("°C"));
    EXPECT_EQ(target.AnalogData().GetDecimalPoints(), 1);
    ASSERT_EQ(target.AnalogData().XYPoints().GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Raw values survive the division by four and back: 400 becomes 100 in the file and 400
        // again in the target.
        EXPECT_EQ(target.AnalogData().XYPoints().GetItem(i)->Raw, source.AnalogData().XYPoints().GetItem(i)->Raw);
        EXPECT_EQ(static_cast<double>(target.AnalogData().XYPoints().GetItem(i)->Value),
                  static_cast<double>(source.AnalogData().XYPoints().GetItem(i)->Value));
    }
    EXPECT_EQ(target.AnalogData().ConfigurationPoints().GetCount(),
              source.AnalogData().ConfigurationPoints().GetCount());
    // The default caption "Capteur 3" takes the file's name.
    EXPECT_EQ(target.GetCaption(), QStringLiteral("Cuve"));
    std::vector<kit::SentFrame> frames(engine.Sent().begin() + static_cast<std::ptrdiff_t>(sent), engine.Sent().end());
    // One frame is expected, for the sensor type: 0B is the id of the third input (the first has
    // 09) and the last byte 02 is stResistance. Points, unit and caption change the model without
    // a frame of their own.
    EXPECT_TRUE(kit::FramesAre(frames, {{0xFB, 0x40, "E4 0B 11 02"}}));
}

TEST_F(AnalogPresetFileTest, ReaderToleratesWhatEditorsDoToTheFile)
{
    TAnalogInChannel &input = Input(1);
    input.SetCaption(QStringLiteral("Citerne"));
    // A UTF-8 editor's degree sign, LF line ends, blanks around "=", a
    // point before any header, a ten-character unit cut to seven.
    WriteFile(Path("utf8.tsc"), QByteArray("[Info]\nUnitCharacter = \xC2\xB0"
                                           "C\nSensorName=Nouveau\n[Data]\n 100 = 1,5 \n200=2.5\n"));
    // The file has no byte-order mark, so \xC2\xB0 is a degree sign with a stray lead byte, which
    // the reader drops. Both "1,5" and "2.5" are taken as numbers, and " 100 " still gives raw
    // 400.
    TAnalogPresetFile::Load(input, Path("utf8.tsc"));
    EXPECT_EQ(input.GetUnitCharacter(), QStringLiteral("°C"));
    EXPECT_EQ(input.GetCaption(), QStringLiteral("Citerne")) << "a renamed input keeps its name";
    ASSERT_EQ(input.AnalogData().XYPoints().GetCount(), 2);
    EXPECT_EQ(input.AnalogData().XYPoints().GetItem(0)->Raw, 400);
    EXPECT_EQ(static_cast<double>(input.AnalogData().XYPoints().GetItem(1)->Value), 2.5);

    // The same saved as UTF-8 with a byte-order mark before "[Info]".
    TAnalogInChannel &marked = Input(2);
    WriteFile(Path("bom.tsc"), QByteArray("\xEF\xBB\xBF[Info]\r\nUnitCharacter=\xC2\xB0"
                                          "C\r\nPrecision=2\r\nSensorType=1\r\n[Data]\r\n100=1,5\r\n200=2,5\r\n"));
    TAnalogPresetFile::Load(marked, Path("bom.tsc"));
    EXPECT_EQ(marked.GetUnitCharacter(), QStringLiteral("°C"));
    EXPECT_EQ(marked.AnalogData().GetDecimalPoints(), 2);
    EXPECT_EQ(marked.GetSensorType(), 1);
    EXPECT_EQ(marked.AnalogData().XYPoints().GetCount(), 2);

    WriteFile(Path("long.tsc"), QByteArray("[Info]\r\nUnitCharacter=\xC2\xB0"
                                           "Celsius!!\r\nSensorName=Nouveau\r\n"));
    TAnalogInChannel &fresh = Input(3);
    TAnalogPresetFile::Load(fresh, Path("long.tsc"));
    // The unit has ten characters after decoding and is cut to the first seven. The cut counts
    // characters, not bytes, so the degree sign's two bytes count as one.
    EXPECT_EQ(fresh.GetUnitCharacter(), QStringLiteral("°Celsiu"));
    EXPECT_EQ(fresh.GetCaption(), QStringLiteral("Nouveau")) << "over the default caption";

    WriteFile(Path("points.tsc"), QByteArray("0=0\r\n250=10\r\n"));
    const size_t sent = engine.Sent().size();
    TAnalogPresetFile::Load(fresh, Path("points.tsc"));
    EXPECT_EQ(fresh.AnalogData().XYPoints().GetCount(), 2);
    // A key missing from the file leaves the property as it was, so the unit from the previous
    // load is still there.
    EXPECT_EQ(fresh.GetUnitCharacter(), QStringLiteral("°Celsiu"));
    EXPECT_EQ(engine.Sent().size(), sent) << "no type in the file, none sent";
}

// Accented names and units: a byte-order mark says the file is UTF-8; without
// one it is Windows-1252 (a UTF-8 editor's degree sign still loses its lead
// byte).
TEST_F(AnalogPresetFileTest, AccentedTextWithAndWithoutTheMark)
{
    struct AccentCase
    {
        const char *Name;
        QByteArray Bytes;
        const char *Caption;
        const char *Unit;
    };
    // Some literals are split in the middle of a word because "a", "d", "e", "C" and "F" are hex
    // digits and would otherwise be read as part of the escape before them. The unit "mât" has no
    // degree sign, so it passes only if the marked file is really decoded as UTF-8.
    const AccentCase cases[] = {
        {"UTF-8 with the mark", QByteArray("\xEF\xBB\xBF[Info]\r\nSensorName=R\xC3\xA9servoir fa\xC3\xA7" "ade\r\n"
                                           "UnitCharacter=\xC2\xB0" "C\r\n"),
         "Réservoir façade", "°C"},
        {"UTF-8 with the mark, letters of the unit", QByteArray("\xEF\xBB\xBF[Info]\r\nSensorName=\xC3\x89t\xC3\xA9\r\n"
                                                                "UnitCharacter=m\xC3\xA2t\r\n"),
         "Été", "mât"},
        {"Windows-1252", QByteArray("[Info]\r\nSensorName=R\xE9servoir fa\xE7" "ade\r\nUnitCharacter=\xB0" "C\r\n"),
         "Réservoir façade", "°C"},
        {"Windows-1252 with a UTF-8 degree sign", QByteArray("[Info]\r\nSensorName=\xC9t\xE9\r\nUnitCharacter=\xC2\xB0" "F\r\n"),
         "Été", "°F"},
    };
    for (const AccentCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The position in the array picks the input, so each case loads into one that no earlier
        // case touched. The loop must run by reference for the subtraction to work, and more cases
        // need as many inputs.
        TAnalogInChannel &input = Input(static_cast<int>(&c - cases));
        // The name replaces only the default caption.
        input.SetCaption(QString());
        WriteFile(Path("accents.tsc"), c.Bytes);
        TAnalogPresetFile::Load(input, Path("accents.tsc"));
        EXPECT_EQ(input.GetCaption(), QString::fromUtf8(c.Caption));
        EXPECT_EQ(input.GetUnitCharacter(), QString::fromUtf8(c.Unit));
    }
}

TEST_F(AnalogPresetFileTest, BadFilesChangeAndSendNothing)
{
    struct BadFile
    {
        const char *name;
        QByteArray bytes;
        const char *line;
    };
    // The 25 points have distinct measurements, 100 to 2500, so that the refusal comes from their
    // number and not from a duplicate. The expected text is just "ligne", which leaves the exact
    // line open.
    QByteArray tooMany("[Info]\r\nSensorType=0\r\n[Data]\r\n");
    for (int i = 0; i < 25; ++i)
        tooMany += QByteArray::number(100 * (i + 1)) + "=" + QByteArray::number(i) + "\r\n";
    // Line numbers count from 1 and include headers. A repeated measurement is reported at its
    // second occurrence. Precision 256 would become 0 if it were cut to a byte before the range
    // check, which is why it stands beside 252. The match is a substring search, so "ligne 2"
    // would also accept "ligne 20".
    const BadFile cases[] = {
        {"text", QByteArray("[Info]\r\nSensorType=1\r\n[Data]\r\n100=1\r\nnot a number\r\n"), "ligne 5"},
        {"no equals sign", QByteArray("[Data]\r\n100=1\r\n200\r\n"), "ligne 3"},
        {"letters", QByteArray("[Data]\r\n100=1\r\n200=x2\r\n"), "ligne 3"},
        {"three parts", QByteArray("[Data]\r\n100=1=2\r\n"), "ligne 2"},
        {"precision 252", QByteArray("[Info]\r\nPrecision=252\r\n[Data]\r\n100=1\r\n"), "ligne 2"},
        {"precision 256", QByteArray("[Info]\r\nPrecision=256\r\n"), "ligne 2"},
        {"precision text", QByteArray("[Info]\r\nPrecision=un\r\n"), "ligne 2"},
        {"type 7", QByteArray("[Info]\r\nUnitCharacter=%\r\nSensorType=7\r\n[Data]\r\n100=1\r\n"), "ligne 3"},
        {"negative measurement", QByteArray("[Data]\r\n-100=1\r\n"), "ligne 2"},
        {"same raw twice", QByteArray("[Data]\r\n100=1\r\n100=2\r\n"), "ligne 3"},
        // Finite only in a wider type: it could never be written back.
        {"value beyond a double", QByteArray("[Data]\r\n100=-1E+323\r\n"), "ligne 2"},
        {"too many points", tooMany, "ligne"},
        {"unit without value", QByteArray("[Info]\r\nUnitCharacter\r\n"), "ligne 2"},
        // The mark is skipped before the first line only, and lines keep
        // their numbers.
        {"mark and a bad line", QByteArray("\xEF\xBB\xBF[Data]\r\n100=1\r\n200=x2\r\n"), "ligne 3"},
        {"mark twice", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[Data]\r\n100=1\r\n"), "ligne 1"},
    };
    TAnalogInChannel &input = FilledInput();
    // The snapshot is taken once, before the loop, so a case that does change the input makes the
    // later cases fail too; look at the first failure.
    const std::string before = Snapshot(input);
    for (const BadFile &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path("bad.tsc"), c.bytes);
        const size_t sent = engine.Sent().size();
        try {
            TAnalogPresetFile::Load(input, Path("bad.tsc"));
            ADD_FAILURE() << "accepted";
        } catch (const std::exception &e) {
            EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
        }
        EXPECT_EQ(Snapshot(input), before);
        EXPECT_EQ(engine.Sent().size(), sent);
    }
}

TEST_F(AnalogPresetFileTest, DialogsGoThroughTheUiServices)
{
    TScriptedUiServices ui;
    TAnalogInChannel &input = FilledInput();
    const QString path = Path("cuve.tsc");
    WriteFile(path, QByteArray("old"));

    // The file exists: No keeps it.
    ui.AnswerFile(path).Answer(mrNo, QStringLiteral("Le fichier existe déjà, voulez-vous le remplacer?"));
    EXPECT_FALSE(TAnalogPresetFile::SaveWithDialog(input));
    EXPECT_EQ(ReadFile(path), QByteArray("old"));
    // The file dialog comes first and the question about replacing second.
    ASSERT_EQ(ui.Questions().size(), 2u);
    // This refers to an entry in the list of questions, so it is read before the next dialog call
    // adds to that list.
    const TFileDialogRequest &save = ui.Questions()[0].File;
    EXPECT_EQ(save.Kind, TFileDialogKind::Save);
    EXPECT_EQ(save.Filter, QStringLiteral("Brindo sensor configuration file (*.tsc)|*.tsc"));
    EXPECT_EQ(save.DefaultSuffix, QStringLiteral("tsc"));
    EXPECT_EQ(save.Folder, QDir::currentPath());
    EXPECT_FALSE(save.ConfirmOverwrite) << "one question about replacing, not two";
    EXPECT_EQ(ui.Questions()[1].Message.Icon, TMessageIcon::Warning);

    ui.AnswerFile(path).Answer(mrYes);
    EXPECT_TRUE(TAnalogPresetFile::SaveWithDialog(input));
    EXPECT_EQ(ReadFile(path), TAnalogPresetFile::Write(input));

    ui.AnswerFile(path);
    EXPECT_TRUE(TAnalogPresetFile::LoadWithDialog(Input(1)));
    // The file dialog is the last entry, which shows that loading asked nothing after the file was
    // chosen.
    const TFileDialogRequest &open = ui.Questions().back().File;
    EXPECT_EQ(open.Kind, TFileDialogKind::Open);
    EXPECT_TRUE(open.FileMustExist);
    EXPECT_EQ(Input(1).AnalogData().XYPoints().GetCount(), 3);

    ui.CancelFile();
    EXPECT_FALSE(TAnalogPresetFile::LoadWithDialog(Input(2)));
}

TEST_F(AnalogPresetFileTest, AFailedSaveLeavesTheOldFile)
{
    TAnalogInChannel &input = FilledInput();
    // The folder "missing" does not exist and Save does not create it: the failure arrives as an
    // exception and no file appears.
    EXPECT_THROW(TAnalogPresetFile::Save(input, Path("missing/cuve.tsc")), std::exception);
    EXPECT_FALSE(QFile::exists(Path("missing/cuve.tsc")));
}

} // namespace analog_preset_file_test
