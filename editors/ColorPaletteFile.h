#pragma once

// The colour palette file (".tcc") of the edge-lit panels: the 32 palette
// entries as a small text file in Windows-1252, every line ended by CR LF:
//
//     [Info]
//     Version=1
//     [Data]
//     <index>;<red>;<green>;<blue>;<brightness>;<name>;<remark>
//                                     entries 0 to 31, in index order
//
// Numbers are decimal; the brightness is 0-127 (not percent); names and
// remarks are written as they are.
//
// Reading checks the whole file before it changes anything: every data line
// needs seven parts, integers in parts 0-4 and an index of 0-31. A refused
// file leaves the palette as it was and names its bad line. Lines may come in
// any order, any subset of entries (the others keep their values) and
// repeated (the last one wins); lines outside "[Data]" are ignored. An
// accepted line sets the entry whatever its Editable flag: the colours take
// the low byte of their number, the brightness too but only when that byte
// is below 128, the name is cut to the module's 16 characters, and the remark
// is everything after the sixth ";".

#include <QByteArray>
#include <QString>

#include <vector>

class TColorPalettes;

struct TColorPaletteLine
{
    int Index = 0;
    int Red = 0;
    int Green = 0;
    int Blue = 0;
    int Brightness = 0;
    QString Name;
    QString Remark;
};

class TColorPaletteFile
{
public:
    // "Brindo color configuration file (*.tcc)|*.tcc"
    static QString FileFilter();

    // The file's bytes for Palettes.
    static QByteArray Write(const TColorPalettes &palettes);
    // Writes the file in one atomic step; raises on failure, leaving any
    // file that was there as it was.
    static void Save(const TColorPalettes &palettes, const QString &fileName);

    // Reads and checks Bytes. Raises, naming the bad line.
    static std::vector<TColorPaletteLine> Parse(const QByteArray &bytes);
    // Puts checked lines into Palettes.
    static void Apply(TColorPalettes &palettes, const std::vector<TColorPaletteLine> &lines);
    // Parse the file, then Apply. Raises without changing anything.
    static void Load(TColorPalettes &palettes, const QString &fileName);

    // The save and open dialogs (through the UI services), starting in the
    // current folder. Save asks before replacing a file; both give false
    // when the user stopped, and raise on a failure.
    static bool SaveWithDialog(const TColorPalettes &palettes);
    static bool LoadWithDialog(TColorPalettes &palettes);
};
