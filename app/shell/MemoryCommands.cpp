/*
 * Moves a module's memory image between the module, the bus and a file, and takes module names
 * over from a project file. The commands share one pattern: check or ask first, change the model
 * only when nothing can be refused any more, and report failures in a message box. The caller
 * passes callbacks that make its views let go of a module's actions before the image is replaced.
 * The helpers at the top build the file dialogs, take and restore copies of an image, and decode
 * text.
 */
#include "app/shell/MemoryCommands.h"

#include "app/dialogs/MemoryTransferDialog.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/ProjectQueries.h"
#include "app/dialogs/SoftwareUpdateForm.h"
#include "app/services/UiServices.h"
#include "bus/Exception.h"
#include "bus/Utils.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/ModuleMemory.h"
#include "core/Modules.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

QString Tr(const char *text) { return QCoreApplication::translate("TMainForm", text); }

// Only marked for translation here; DumpFileRequest translates it at run time, when the
// translators are installed. The text alternates labels and patterns, separated by bars, and a
// translation must keep that order.
const char *const DumpFilter =
    QT_TRANSLATE_NOOP("TMainForm", "Fichier mémoire Tarnwell (*.mod)|*.mod|Tous les fichiers (*.*)|*.*");

TFileDialogRequest DumpFileRequest(TFileDialogKind kind, const char *title)
{
    TFileDialogRequest request;
    request.Kind = kind;
    request.Title = Tr(title);
    request.Filter = Tr(DumpFilter);
    request.DefaultSuffix = QStringLiteral("mod");
    return request;
}

QByteArray ImageBytes(const TModuleMemory &memory)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    memory.SaveToStream(buffer);
    return bytes;
}

// Puts an image taken by ImageBytes back and reloads the module from it, so the module's data and
// its memory agree again. The bytes come by value because QBuffer needs an array it may modify.
void RestoreImage(TModule &module, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    module.Memory().LoadFromStream(buffer);
    module.LoadFromMemory();
}

// Tries UTF-8 first, because text in another encoding rarely passes as valid UTF-8. A lone byte E9
// before a space, for instance, is an error, and the whole text is then read as Windows-1252,
// where it is "é". The Stateless flag makes a sequence cut off at the end count as an error too.
// Latin-1 is the last resort where Qt offers no Windows-1252 decoder.
QString DecodeIniText(const QByteArray &data)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252.decode(data);
    return QString::fromLatin1(data);
}

} // namespace

// Joins the address in capitals and the type's name: if AddressToStr gives "1a", the name starts
// with "1A_".
QString DefaultDumpFileName(const TModule &module)
{
    return QStringLiteral("%1_%2.mod")
        .arg(AddressToStr(module.GetMainAddress()).toUpper(), GetModuleInfo(module.GetTypeId()).GetName());
}

// Reads or writes the one selected module through the transfer dialog. True means that the dialog
// was run, not that the transfer succeeded, as the dialog's result is not evaluated.
bool QuickTransfer(const TBrindo &engine, const std::vector<TModule *> &selection, TQuickTransferKind kind,
                   QWidget *owner, const TQuickTransferViews &views)
{
    if (!engine.GetOnline() || selection.size() != 1)
        return false;
    TModule &module = *selection.front();
    if (module.GetMemorySize() <= 0 || module.GetWriteProtected())
        return false;
    if (!IsModuleBuildSupported(module)) {
        TSoftwareUpdateForm notice(owner, {ModuleBuildName(module)});
        ExecModal(notice);
        return false;
    }
    const std::uint8_t address = module.GetMainAddress();
    // On the bus a module is reached by its address alone, so FF and an address shared with
    // another module are both refused. Two modules at 12 (hex) block the transfer for either of
    // them.
    bool unique = address != 0xFF;
    for (const TModule *other : engine.Modules())
        if (other != &module && other->GetMainAddress() == address)
            unique = false;
    if (!unique) {
        ShowErrorMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Un module ne peut être synchronisé si son adresse est "
                                                           "FF(hex) ou 255(dec) ou si l'adresse n'est pas unique.")));
        return false;
    }

    if (views.ClearActionViews)
        views.ClearActionViews();
    {
        // The inner block destroys the dialog before the views are refreshed.
        TMemoryTransferDialog dialog(owner);
        dialog.Modules().Add(&module);
        // Both write kinds use tmWrite; only the flag on the next line tells a full write from one
        // limited to the changes.
        dialog.SetMode(kind == TQuickTransferKind::Read ? tmRead : tmWrite);
        dialog.SetOnlyWriteChanges(kind == TQuickTransferKind::WriteChanges);
        ExecModal(dialog);
    }
    if (views.RefreshViews)
        views.RefreshViews();
    return true;
}

// Replaces the module's image with a file's. Every refusal (no file chosen, no confirmation, wrong
// size) comes before beforeLoad is called, so a cancelled import leaves the caller's views and the
// module untouched.
bool LoadMemoryDump(TModule &module, const std::function<void()> &beforeLoad)
{
    TFileDialogRequest request =
        DumpFileRequest(TFileDialogKind::Open, QT_TRANSLATE_NOOP("TMainForm", "Importer fichier de mémoire"));
    request.FileMustExist = true;
    const QString fileName = UiServices().ChooseFile(request);
    if (fileName.isEmpty())
        return false;
    if (AskWarningConfirmation(Tr(QT_TRANSLATE_NOOP(
            "TMainForm", "Veuillez d'abord confirmer que le fichier sélectionné est\r\ncompatible à 100% avec ce "
                         "module.\r\n\r\nLa version et le type du module d'où ce fichier a été exporté\r\ndoivent "
                         "correspondre exactement à la version et au type du module cible."))) != mrYes)
        return false;

    TModuleMemory &memory = module.Memory();
    const qint64 length = QFileInfo(fileName).size();
    // The sizes must match exactly; a shorter file is refused as well as a longer one. A file that
    // has vanished since it was chosen reports size 0 and is normally stopped here too.
    if (length != memory.GetSize()) {
        ShowErrorMessage(QStringLiteral("The file \"%1\" holds %2 bytes; this module's memory holds %3.")
                             .arg(QDir::toNativeSeparators(fileName))
                             .arg(length)
                             .arg(memory.GetSize()));
        return false;
    }
    // This copy is the way back: a load that fails midway may have overwritten part of the image,
    // so it has to be taken before the first byte is read.
    const QByteArray previous = ImageBytes(memory);
    if (beforeLoad)
        beforeLoad();
    try {
        memory.LoadFromFile(fileName);
        module.LoadFromMemory();
    } catch (const Exception &e) {
        RestoreImage(module, previous);
        ShowErrorMessage(e.Message());
        return false;
    }
    return true;
}

bool CreateMemoryDump(TModule &module)
{
    TFileDialogRequest request =
        DumpFileRequest(TFileDialogKind::Save, QT_TRANSLATE_NOOP("TMainForm", "Sauver fichier mémoire"));
    request.FileName = DefaultDumpFileName(module);
    request.ConfirmOverwrite = true;
    const QString fileName = UiServices().ChooseFile(request);
    if (fileName.isEmpty())
        return false;
    try {
        // The module's current data is written into its image first; otherwise the file would hold
        // the image as it was before the latest edits.
        module.SaveToMemory();
        module.Memory().SaveToFile(fileName);
    } catch (const Exception &e) {
        ShowErrorMessage(e.Message());
        return false;
    }
    return true;
}

// Returns one section's entries with the keys in lower case, so lookups must use lower case too.
// For the section "Modules", the lines "[modules]" and "0A = Hall=1" give the key "0a" with the
// value "Hall=1", since only the first equals sign separates. A missing section gives an empty
// result.
QHash<QString, QString> ReadIniSection(const QByteArray &data, const QString &section)
{
    QHash<QString, QString> values;
    const QString wanted = section.toLower();
    bool inSection = false;
    const QString text = DecodeIniText(data);
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Trimming also removes the carriage return left by splitting Windows line ends at the
        // line feed.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inSection = line.mid(1, line.size() - 2).trimmed().toString().toLower() == wanted;
            continue;
        }
        // A position of 0 means an empty key and -1 no equals sign at all; both kinds of line are
        // skipped.
        const qsizetype equals = line.indexOf(u'=');
        if (!inSection || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toString().toLower();
        if (!values.contains(key)) // the first of repeated keys counts
            values.insert(key, line.mid(equals + 1).trimmed().toString());
    }
    return values;
}

// Returns how many modules found their address in the file. 0 stands for a cancelled dialog, an
// unreadable file and a file without a match alike; the last two have already been reported to the
// user.
int ImportModuleNames(const TModules &modules)
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Open;
    request.Title = Tr(QT_TRANSLATE_NOOP("TMainForm", "Ouvrir un projet existant"));
    request.Filter = Tr(QT_TRANSLATE_NOOP(
        "TMainForm", "Fichier Projet Tarnwell 6/7 (*.tp;*.ini)|*.tp;*.ini|Tous les fichiers (*.*)|*.*"));
    request.DefaultSuffix = QStringLiteral("tp");
    request.FileMustExist = true;
    const QString fileName = UiServices().ChooseFile(request);
    if (fileName.isEmpty())
        return 0;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowErrorMessage(QStringLiteral("Cannot open \"%1\": %2")
                             .arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return 0;
    }
    const QHash<QString, QString> names = ReadIniSection(file.readAll(), QStringLiteral("Modules"));
    int count = 0;
    for (int i = 0; i < modules.GetCount(); ++i) {
        TModule *module = modules.GetItem(i);
        // ReadIniSection lowers its keys, so the address is lowered as well. It must be written in
        // the file the way AddressToStr writes it.
        const auto found = names.constFind(AddressToStr(module->GetMainAddress()).toLower());
        if (found == names.constEnd())
            continue;
        // The caption is compared after setting, through the getter, so listeners are told only if
        // the visible name really changed. A module whose name was already the same still counts
        // as imported.
        const QString before = module->GetCaption();
        module->SetCaption(found.value());
        // Whoever shows the name (a live-control window) follows the rename.
        if (module->GetCaption() != before)
            module->Changed();
        ++count;
    }
    // The translated text carries a literal %d, which arg() does not recognise, so the number is
    // put in by replacing it.
    if (count > 0)
        ShowInfoMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Tarnwell a correctement importé %d noms de modules."))
                            .replace(QStringLiteral("%d"), QString::number(count)));
    else
        ShowErrorMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Ce fichier ne contient aucun nom de module valide.")));
    return count;
}
