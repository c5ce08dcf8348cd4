#pragma once

// The sensor preset file (".tsc") of an analog input: its type, unit,
// precision and curve points as a small text file in Windows-1252 with
// CR LF line ends (read as UTF-8 when it starts with a UTF-8 byte-order
// mark, as an editor may save it):
//
//     [Info]
//     Name=<caption>
//     Manufacturer=
//     Description=
//     SensorName=<caption>
//     UnitCharacter=°C
//     Precision=1
//     SensorType=0
//     [Data]
//     <measurement>=<readout>        one line per point, in raw order
//
// Measurements are in the sensor type's unit (raw count x raw step); both
// numbers in the general form with up to 15 digits and a decimal comma.
//
// Reading checks the whole file before it changes anything: every line must
// parse, the type and the precision must be 0-3, and the curve must fit
// (built in a scratch curve first). A refused file leaves the input as it
// was, sends nothing and names its bad line. An accepted one replaces the
// curve, sets unit, precision and type (the name only over the input's
// default caption), then sends the type to the module.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class TAnalogInChannel;

struct TAnalogPreset
{
    struct TPoint
    {
        int Raw = 0;
        long double Value = 0;
        int Line = 0; // 1-based, for the error that names it
    };

    std::optional<QString> UnitCharacter;
    std::optional<int> Precision;
    std::optional<int> SensorType;
    std::optional<QString> SensorName;
    std::vector<TPoint> Points;
};

class TAnalogPresetFile
{
public:
    static constexpr int UnitCharacterLength = 7;

    // "Brindo sensor configuration file (*.tsc)|*.tsc"
    static QString FileFilter();

    // The file's bytes for Input.
    static QByteArray Write(const TAnalogInChannel &input);
    // Writes the file in one atomic step; raises on failure, leaving any
    // file that was there as it was.
    static void Save(const TAnalogInChannel &input, const QString &fileName);

    // Reads and checks Bytes for Input (its sensor type converts points read
    // before a "SensorType" line). Raises, naming the bad line.
    static TAnalogPreset Parse(const QByteArray &bytes, const TAnalogInChannel &input);
    // Puts a checked preset into Input and sends the type when the file had one.
    static void Apply(TAnalogInChannel &input, const TAnalogPreset &preset);
    // Parse the file, then Apply. Raises without changing anything.
    static void Load(TAnalogInChannel &input, const QString &fileName);

    // The number in the file's form: general, 15 digits, decimal comma.
    static QString FormatNumber(long double value);

    // The save and open dialogs (through the UI services), starting in the
    // current folder. Save asks before replacing a file; both give false
    // when the user stopped, and raise on a failure.
    static bool SaveWithDialog(const TAnalogInChannel &input);
    static bool LoadWithDialog(TAnalogInChannel &input);
};
