/*
 * Carries a project through creating, loading, saving and closing, and tells whether it differs
 * from its file. After each load or save RenewSavedCopy stores the state as a second TProject,
 * whose modules are plain TSavedModule values; IsModified compares the live modules, layers and
 * contact data with it. Data that no module class models is kept in m_kept, keyed by module
 * pointer, and goes when the module is freed. Clear empties the one project object for reuse, so
 * the load path parses the new document before calling it.
 */
#include "app/project/Project.h"
#include "app/project/XmlTree.h"

#include "app/services/AppServices.h"
#include "app/services/UiServices.h"
#include "app/services/VersionInfo.h"
#include "bus/BusWrapper.h"
#include "core/Layers.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/ModuleFileData.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <optional>
#include <utility>

bool SameModule(const TModule &a, const TModule &b)
{
    if (a.GetTypeId() != b.GetTypeId())
        return false;
    // A serial of 0 means unknown, and then build and address decide. The relation is therefore
    // not transitive: a module without a serial can match two modules whose serials differ.
    if (a.GetSerial() != 0 && b.GetSerial() != 0)
        return a.GetSerial() == b.GetSerial();
    return a.GetBuild() == b.GetBuild() && a.GetMainAddress() == b.GetMainAddress();
}

bool SameMemory(const TModule &a, const TModule &b)
{
    return a.Memory().GetMemory() == b.Memory().GetMemory() && a.Memory().GetSnapshot() == b.Memory().GetSnapshot();
}

namespace {

// The file-only data of a module as one comparable value: what the project
// file holds of it, nothing the model derives from its image.
struct TFileOnlyData
{
    std::vector<TOledPageFileData> OledPages;
    std::vector<QString> PaletteRemarks;
    // The received flag and the word of each calibration value, flattened input by input in index
    // order.
    std::vector<std::pair<bool, std::int32_t>> Calibration;
    std::vector<TEdgeLitPageFileData> EdgeLitPages;
    // Stays -1 for a module without touch parameters.
    int TouchPrintRevision = -1;

    // A field added to the struct is compared without further work, but FileOnlyData has to fill
    // it and CopyFileOnlyData has to copy it.
    bool operator==(const TFileOnlyData &other) const = default;
};

// Each kind of data is found by asking the module for an interface. A module that lacks one leaves
// that part at its default, so two such modules compare equal there.
TFileOnlyData FileOnlyData(const TModule &module)
{
    TFileOnlyData data;
    if (auto *pages = dynamic_cast<const IOledPagesFileData *>(&module))
        for (int i = 0; i < pages->GetOledPageCount(); ++i) {
            TOledPageFileData page = pages->GetOledPageFileData(i);
            // Whether a page is shown comes from the image, compared on its
            // own; a saved copy holds the image undecoded.
            page.Visible = false;
            data.OledPages.push_back(page);
        }
    if (auto *palette = dynamic_cast<const IColorPaletteRemarks *>(&module))
        for (int i = 0; i < palette->GetPaletteCount(); ++i)
            data.PaletteRemarks.push_back(palette->GetPaletteRemark(i));
    if (auto *calibration = dynamic_cast<const ICalibrationFileData *>(&module))
        for (int input = 0; input < ICalibrationFileData::InputCount; ++input)
            for (int index = 0; index < ICalibrationFileData::WordCount; ++index)
                data.Calibration.emplace_back(calibration->GetCalibrationReceived(input, index),
                                              calibration->GetCalibrationWord(input, index));
    if (auto *pages = dynamic_cast<const IEdgeLitOledPagesFileData *>(&module))
        for (int i = 0; i < pages->GetEdgeLitPageCount(); ++i)
            data.EdgeLitPages.push_back(pages->GetEdgeLitPageFileData(i));
    if (auto *touch = dynamic_cast<const ICapParameters *>(&module))
        data.TouchPrintRevision = touch->GetTouchPrintRevision();
    return data;
}

// Copies the file-only data of Source into Dest, a module of the same type.
void CopyFileOnlyData(const TModule &source, TModule &dest)
{
    auto *fromPages = dynamic_cast<const IOledPagesFileData *>(&source);
    // Both modules must offer the interface, and the smaller of the two page counts bounds the
    // loop, so a difference between them cannot lead past either end.
    if (auto *toPages = dynamic_cast<IOledPagesFileData *>(&dest); fromPages && toPages)
        for (int i = 0; i < std::min(fromPages->GetOledPageCount(), toPages->GetOledPageCount()); ++i)
            toPages->SetOledPageFileData(i, fromPages->GetOledPageFileData(i));
    auto *fromPalette = dynamic_cast<const IColorPaletteRemarks *>(&source);
    if (auto *toPalette = dynamic_cast<IColorPaletteRemarks *>(&dest); fromPalette && toPalette)
        for (int i = 0; i < std::min(fromPalette->GetPaletteCount(), toPalette->GetPaletteCount()); ++i)
            toPalette->SetPaletteRemark(i, fromPalette->GetPaletteRemark(i));
    auto *fromCalibration = dynamic_cast<const ICalibrationFileData *>(&source);
    // Only words the source has received are copied; for the others the destination keeps what it
    // has.
    if (auto *toCalibration = dynamic_cast<ICalibrationFileData *>(&dest); fromCalibration && toCalibration)
        for (int input = 0; input < ICalibrationFileData::InputCount; ++input)
            for (int index = 0; index < ICalibrationFileData::WordCount; ++index)
                if (fromCalibration->GetCalibrationReceived(input, index))
                    toCalibration->SetCalibrationWord(input, index, fromCalibration->GetCalibrationWord(input, index));
    auto *fromEdgeLit = dynamic_cast<const IEdgeLitOledPagesFileData *>(&source);
    if (auto *toEdgeLit = dynamic_cast<IEdgeLitOledPagesFileData *>(&dest); fromEdgeLit && toEdgeLit)
        for (int i = 0; i < std::min(fromEdgeLit->GetEdgeLitPageCount(), toEdgeLit->GetEdgeLitPageCount()); ++i)
            toEdgeLit->SetEdgeLitPageFileData(i, fromEdgeLit->GetEdgeLitPageFileData(i));
    auto *fromTouch = dynamic_cast<const ICapParameters *>(&source);
    // Reading goes through ICapParameters but writing needs ITouchPrintRevisionFileData, so the
    // two casts ask for different interfaces.
    if (auto *toTouch = dynamic_cast<ITouchPrintRevisionFileData *>(&dest); fromTouch && toTouch)
        toTouch->SetTouchPrintRevision(fromTouch->GetTouchPrintRevision());
}

// The first separator of a locale's date or time format ("d/M/yy": "/").
QString FormatSeparator(const QString &format, char16_t fallback)
{
    // Letters, spaces and quotes are passed over, so "dd.MM.yyyy" gives ".". A format with nothing
    // else falls back to the given character.
    for (QChar c : format)
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\''))
            return c;
    return QString(QChar(fallback));
}

} // namespace

// The values of one module as last loaded or saved. RenewSavedCopy fills them, SameSavedModule
// reads the identity fields and SameModuleData the rest, so a new property has to be added to the
// struct, to the filling and to the comparison.
struct TProject::TSavedModule
{
    int TypeId = 0;
    int Serial = 0;
    int Build = 0;
    int MainAddress = 0;
    TRawMemory Memory;
    TRawMemory Snapshot;
    QString Caption;
    int Layer = 0;
    bool Terminator = false;
    std::vector<int> Addresses;
    QString Remark;
    bool WriteProtected = false;
    // Empty when the project held no kept data for the module.
    std::optional<TKeptModuleData> Kept;
    TFileOnlyData FileOnly;
};

// Defined here because the member vector of TSavedModule needs the complete type, which the header
// only declares.
TProject::TProject() = default;

// The modules belong to the base class, whose destructor runs after the members of this class are
// gone. The listeners set by KeepFor erase from m_kept, so the modules have to be cleared in this
// body.
TProject::~TProject()
{
    StopPacketLog();
    // The modules go while the record of their kept data still exists.
    Modules().Clear();
}

void TProject::Clear()
{
    m_name.clear();
    m_comments.clear();
    m_dateModified.clear();
    m_version.clear();
    BusWrapper().CloseBus();
    m_customer.Clear();
    m_installer.Clear();
    m_connection.Clear();
    ClearHeldPackets();
    Modules().Clear();
    m_kept.clear();
    m_keptModules.clear();
    // The copy holds its modules as values outside Modules(), so they are emptied separately. The
    // nested Clear goes no deeper, since a saved copy is built without a copy of its own.
    if (m_savedCopy) {
        m_savedCopy->Clear();
        m_savedCopy->m_savedModules.clear();
    }
}

bool TProject::CreateNew()
{
    const QString folder = QFileInfo(m_fileName).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // Clear wipes the name but not the file name, so only the name has to be carried across.
    const QString name = m_name;
    Clear();
    m_name = name;
    // A new project starts without the layers of the one closed before.
    Layers().Clear();
    // Saving also renews the saved copy, so the new project starts out unmodified.
    m_opened = SaveToFile();
    if (m_opened)
        DoOpen();
    return m_opened;
}

bool TProject::LoadFromFile()
{
    QFile file(m_fileName);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw EProjectFileError(QStringLiteral("Cannot open the project file %1: %2")
                                    .arg(QDir::toNativeSeparators(m_fileName), file.errorString()));
    const QByteArray bytes = file.readAll();
    // A document no project file looks like is refused while the open
    // project is still whole.
    CheckDocumentShape(bytes);
    // Parsing comes before Clear as well, so XML that is not well-formed raises while the data of
    // the open project is untouched. From Clear on, an error in ReadDocument leaves the project
    // partly filled.
    const TXmlTree document = ParseDocument(bytes);
    Clear();
    ReadDocument(document);
    m_opened = true;
    // Taken after the read and before OnOpen, so a handler that asks IsModified compares with the
    // state just loaded.
    RenewSavedCopy(false);
    DoOpen();
    return true;
}

bool TProject::SaveToFile()
{
    return Save(true);
}

bool TProject::Save(bool reportUnencoded)
{
    if (m_fileName.isEmpty())
        throw Exception(QStringLiteral("Trying to save a project with no filename"));
    // An empty copy stands in during the write. If WriteToFile raises, the earlier copy is gone
    // and an open project that has modules counts as modified.
    RenewSavedCopy(true);
    const QLocale locale;
    // The quotes keep the locale's separators as literal text. With "/" and ":" the pattern is
    // d'/'MM'/'yyyy HH':'mm':'ss, which writes 5 March 2024 as "5/03/2024 14:07:09".
    m_dateModified = CurrentTime().toString(QStringLiteral("d'%1'MM'%1'yyyy HH'%2'mm'%2'ss")
                                                .arg(FormatSeparator(locale.dateFormat(QLocale::ShortFormat), u'/'),
                                                     FormatSeparator(locale.timeFormat(QLocale::ShortFormat), u':')));
    m_version = VersionInfo ? VersionInfo->GetFileVersion() : QString();
    WriteToFile();
    // Has to follow the write, because writing lets the modules encode themselves into their
    // images. A copy taken earlier could hold older bytes and make the saved project look changed.
    RenewSavedCopy(false);
    // Takes the warnings out of the member even when they are not shown, so they cannot turn up
    // again after a later save.
    const QStringList unencoded = std::exchange(m_unencoded, {});
    if (reportUnencoded)
        for (const QString &text : unencoded)
            ShowWarningMessage(text);
    return true;
}

bool TProject::Close()
{
    if (m_opened) {
        // Reset first, so an OnClose handler finds the project closed and, as Clear runs before
        // DoClose, already emptied. The file name is still there.
        m_opened = false;
        Clear();
        DoClose();
    }
    return true;
}

void TProject::RenewSavedCopy(bool empty)
{
    // The copy keeps what the file holds of each module as values: building
    // a second model object per module would cost more than the whole read.
    auto copy = std::make_unique<TProject>();
    if (!empty) {
        AssignProjectDataTo(*copy);
        copy->m_savedModules.reserve(static_cast<size_t>(Modules().GetCount()));
        for (const TModule *module : Modules()) {
            TSavedModule &saved = copy->m_savedModules.emplace_back();
            saved.TypeId = module->GetTypeId();
            saved.Serial = module->GetSerial();
            saved.Build = module->GetBuild();
            saved.MainAddress = module->GetMainAddress();
            saved.Memory = module->Memory().GetMemory();
            saved.Snapshot = module->Memory().GetSnapshot();
            saved.Caption = module->GetCaption();
            saved.Layer = module->GetLayer();
            saved.Terminator = module->GetTerminator();
            for (int i = 0; i < module->Addresses().GetCount(); ++i)
                saved.Addresses.push_back(module->Addresses().GetAddress(i));
            saved.Remark = module->GetRemark();
            saved.WriteProtected = module->GetWriteProtected();
            if (const TKeptModuleData *kept = KeptData(module))
                saved.Kept = *kept;
            saved.FileOnly = FileOnlyData(*module);
        }
    }
    // The new copy replaces the old one only when it is complete; if collecting the values raises,
    // the earlier copy stays.
    m_savedCopy = std::move(copy);
}

void TProject::DoOpen()
{
    StartPacketLog();
    if (OnOpen)
        OnOpen(this);
}

void TProject::DoClose()
{
    StopPacketLog();
    if (OnClose)
        OnClose(this);
}

bool TProject::HasUnsynchronizedChanges() const
{
    // Asks each module for its own change flag until one is set. The saved copy plays no part, so
    // this answer is independent of IsModified.
    for (const TModule *module : Modules())
        if (module->GetHasChanges())
            return true;
    return false;
}

const TKeptModuleData *TProject::KeptData(const TModule *module) const
{
    // Uses find rather than the index operator, which would add an empty entry for each module
    // asked about. The returned pointer is valid until the entry is erased.
    const auto it = m_kept.find(module);
    return it == m_kept.end() ? nullptr : &it->second;
}

TKeptModuleData &TProject::KeepFor(TModule *module)
{
    // The listener is added together with a new entry, so repeated calls for one module do not
    // pile up listeners. It drops the entry when the module is freed; otherwise a later module at
    // the same address would inherit the data. The reference stays valid while other entries come
    // and go, as std::map does not move its elements.
    const auto [it, isNew] = m_kept.try_emplace(module);
    if (isNew)
        module->AddFreeListener(this, [this](TModule *freed) { m_kept.erase(freed); });
    return it->second;
}

void TProject::AssignTo(TBrindo &dest) const
{
    auto *project = dynamic_cast<TProject *>(&dest);
    if (!project) {
        TBrindo::AssignTo(dest);
        return;
    }
    // Without this check, assigning a project to itself would clear the source before anything is
    // copied.
    if (project == this)
        return;
    project->Clear();
    for (const TModule *module : Modules()) {
        std::unique_ptr<TModule> copy = TModuleFactory::CloneModule(*module);
        // A module that cannot be cloned is left out and the rest are still copied.
        if (!copy)
            continue;
        copy->SetWriteProtected(module->GetWriteProtected());
        CopyFileOnlyData(*module, *copy);
        // The entry is keyed by the address of the clone, which stays the same when release hands
        // it to the module list.
        if (const TKeptModuleData *kept = KeptData(module))
            project->KeepFor(copy.get()) = *kept;
        project->Modules().Add(copy.release());
    }
    AssignProjectDataTo(*project);
}

void TProject::AssignProjectDataTo(TProject &project) const
{
    // File name, version and modification date are not passed on. IsModified does not compare them
    // either, so they never make a project count as changed.
    project.m_keptModules = m_keptModules;
    project.m_name = m_name;
    project.m_comments = m_comments;
    m_customer.AssignTo(project.m_customer);
    m_installer.AssignTo(project.m_installer);
    m_connection.AssignTo(project.m_connection);
    // Layers keep their order, which matters because IsModified compares them by position.
    for (int i = 0; i < Layers().GetCount(); ++i) {
        const TLayer *layer = Layers().GetItem(i);
        project.Layers().Add(layer->GetName())->SetVisible(layer->GetVisible());
    }
}

bool TProject::SameSavedModule(const TModule &m, const TSavedModule &s)
{
    // The same rule as SameModule, applied to saved values; the two have to be changed together.
    if (m.GetTypeId() != s.TypeId)
        return false;
    if (m.GetSerial() != 0 && s.Serial != 0)
        return m.GetSerial() == s.Serial;
    return m.GetBuild() == s.Build && m.GetMainAddress() == s.MainAddress;
}

bool TProject::SameModuleData(const TModule &m, const TSavedModule &s) const
{
    // The build is compared although the modules already match, since matching serials settle the
    // identity without looking at it.
    if (m.Memory().GetMemory() != s.Memory || m.Memory().GetSnapshot() != s.Snapshot || m.GetCaption() != s.Caption
        || m.GetLayer() != s.Layer || m.GetBuild() != s.Build || m.GetTerminator() != s.Terminator)
        return false;
    for (int i = 0; i < m.Addresses().GetCount(); ++i)
        if (i >= static_cast<int>(s.Addresses.size()) || m.Addresses().GetAddress(i) != s.Addresses[static_cast<size_t>(i)])
            return false;
    // Kept in the file as well, so an edit of them must not be lost on close.
    if (m.GetRemark() != s.Remark || m.GetWriteProtected() != s.WriteProtected)
        return false;
    const TKeptModuleData *mine = KeptData(&m);
    const TKeptModuleData *theirs = s.Kept ? &*s.Kept : nullptr;
    // An empty entry counts as no entry: a module with an empty TKeptModuleData equals a saved one
    // without any. The contents are compared only when both sides have an entry.
    if ((mine && !mine->IsEmpty()) != (theirs && !theirs->IsEmpty()) || (mine && theirs && !(*mine == *theirs)))
        return false;
    return FileOnlyData(m) == s.FileOnly;
}

bool TProject::IsModified() const
{
    if (!m_opened)
        return false;
    // With nothing to compare against, the project counts as changed, so edits are not passed
    // over.
    if (!m_savedCopy)
        return true;
    const TProject &saved = *m_savedCopy;
    // This pass finds modules that were removed, the next one those that were added or changed.
    // Both search by identity, so a different module order alone is no change.
    for (const TSavedModule &s : saved.m_savedModules) {
        bool found = false;
        for (const TModule *m : Modules())
            if (SameSavedModule(*m, s)) {
                found = true;
                break;
            }
        if (!found)
            return true;
    }
    for (const TModule *m : Modules()) {
        bool found = false;
        for (const TSavedModule &s : saved.m_savedModules) {
            if (!SameSavedModule(*m, s))
                continue;
            found = true;
            if (!SameModuleData(*m, s))
                return true;
        }
        if (!found)
            return true;
    }
    if (Layers().GetCount() != saved.Layers().GetCount())
        return true;
    // Compared index by index, so renaming, moving, showing or hiding a layer counts as a change.
    for (int i = 0; i < Layers().GetCount(); ++i) {
        const TLayer *a = Layers().GetItem(i);
        const TLayer *b = saved.Layers().GetItem(i);
        if (a->GetName() != b->GetName() || a->GetVisible() != b->GetVisible())
            return true;
    }
    return m_name != saved.m_name || m_comments != saved.m_comments || !m_customer.Equals(saved.m_customer)
           || !m_installer.Equals(saved.m_installer) || !m_connection.Equals(saved.m_connection)
           || m_keptModules != saved.m_keptModules;
}
