#pragma once

// The main window's dump and name commands on one module's memory image:
// loading a dump file into the module, writing the module's image to a dump
// file, and taking module names over from an older project file. Every
// dialog and message goes through TUiServices.

#include <QHash>
#include <QString>

class QByteArray;
class TModule;
class TModules;

// "<address>_<model code>.mod": the main address as AddressToStr writes it,
// hexadecimal digits in upper case ("3A_XRL4.mod", "58_XRL4.mod").
QString DefaultDumpFileName(const TModule &module);

// Asks for a dump file and a confirmation, then loads it into Module's image
// and decodes it. A file whose length differs from the image is refused and
// changes nothing; a dump the model cannot decode brings back the image that
// was there before (decoded again) and shows the error. True when loaded.
bool LoadMemoryDump(TModule &module);
// Asks for a file name (preset with DefaultDumpFileName), encodes Module's
// settings into its image and writes the image to the file (atomically).
// True when written.
bool CreateMemoryDump(TModule &module);

// The values of one INI section as the older program read them: the whole
// text after the first "=" (commas included, spaces around trimmed), bytes
// decoded as Windows-1252 unless the text is valid UTF-8, section and key
// names matched without regard to case. Keys are returned in lower case.
QHash<QString, QString> ReadIniSection(const QByteArray &data, const QString &section);
// Asks for an older project file and sets the caption of every module whose
// main address (AddressToStr) is a key of its "Modules" section. Shows the
// count, or the error when nothing matched. Returns the count.
int ImportModuleNames(const TModules &modules);
