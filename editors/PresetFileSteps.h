#pragma once

// The file steps the small preset files of the editors (colour palettes,
// sensor curves) share: reading and writing the whole file, and asking the
// user for a file name to save to or open.

#include <QByteArray>
#include <QString>

// The whole file; raises an Exception naming the file when it cannot be read.
QByteArray ReadPresetFile(const QString &fileName);
// Replaces the file with Bytes in one step; raises an Exception naming the
// file when that fails, and then the old file is left as it was.
void WritePresetFile(const QString &fileName, const QByteArray &bytes);
// A file name to save to, from the current folder with Suffix as the
// default; asks before an existing file is replaced. Empty when the user
// cancels or declines.
QString ChoosePresetFileToSave(const QString &filter, const QString &suffix);
// An existing file to open, from the current folder; empty when the user
// cancels.
QString ChoosePresetFileToOpen(const QString &filter, const QString &suffix);
