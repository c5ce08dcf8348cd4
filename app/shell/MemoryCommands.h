#pragma once

// The main window's commands on one module's memory image: the quick read
// and the quick writes of the selected module over the bus, loading a dump
// file into the module, writing the module's image to a dump file, and
// taking module names over from an older project file. Every dialog and
// message goes through TUiServices.

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

class QByteArray;
class QWidget;
class TBrindo;
class TModule;
class TModules;

// The three quick transfers: read the whole memory, write every byte, write
// only the bytes changed since the last transfer.
enum class TQuickTransferKind { Read, Write, WriteChanges };

// What a quick transfer does to the main window's views: the initiator action
// view lets go of the module's actions before the image is replaced, and the
// navigator and action views are refreshed afterwards. Either may be empty.
struct TQuickTransferViews
{
    std::function<void()> ClearActionViews;
    std::function<void()> RefreshViews;
};

// The quick transfer of the one selected module over Engine's bus, in the
// memory transfer window owned by Owner. Nothing happens unless Engine is
// online, Selection holds exactly one module with a memory image and that
// module is not write protected. A module whose build this program does not
// know gets the obsolete-version notice; a main address of 0xFF or one that
// another project module shares gets the address error. Either way nothing
// is sent. True when the transfer window ran.
bool QuickTransfer(const TBrindo &engine, const std::vector<TModule *> &selection, TQuickTransferKind kind,
                   QWidget *owner, const TQuickTransferViews &views);

// "<address>_<model code>.mod": the main address as AddressToStr writes it,
// hexadecimal digits in upper case ("3A_XRL4.mod", "58_XRL4.mod").
QString DefaultDumpFileName(const TModule &module);

// Asks for a dump file and a confirmation, then loads it into Module's image
// and decodes it; BeforeLoad (when given) runs just before the image changes
// (the main window empties its initiator action view there). A file whose
// length differs from the image is refused and changes nothing; a dump the
// model cannot decode brings back the image that was there before (decoded
// again) and shows the error. True when loaded.
bool LoadMemoryDump(TModule &module, const std::function<void()> &beforeLoad = {});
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
