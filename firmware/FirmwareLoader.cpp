/*
 * Reads firmware images from a shared library on a worker thread and works out, from them and the
 * release history, what a module can be flashed with. The thread goes through the image table,
 * removes sets that are only half there, prepares one combined image and hands everything over in
 * LoaderDone. After that the delivered lists no longer change, so image queries wait for that
 * moment and then read without a lock, while questions about the history need no waiting. Flash
 * lists and history results point at objects of the loader and must not outlive it.
 */
#include "firmware/FirmwareLoader.h"

#include "bus/Diagnostics.h"
#include "core/Module.h"
#include "models/GlassPanel.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

// The names are the keys looked up in the library and appear again as literals in GetFlashList and
// ImageSets, so they must be changed together. XGL2 and XAI4 have two names each, which is why
// GetFlashList picks their images by name. The array size has to match the rows: with a row too
// few, the thread would be given an empty entry to read.
const std::array<TFirmwareImageEntry, 49> FirmwareImageTable = {{
    {"XIF8", XIF8, -1, 0x6047},
    {"XDV1B", XDV1B, -1, 0x6047},
    {"XRL4B", XRL4B, -1, 0x6047},
    {"XRL4C", XRL4C, -1, 0x6047},
    {"XDV4", XDV4, -1, 0x6047},
    {"XDV1D", XDV1D, -1, 0x6047},
    {"XBT8B", XBT8B, -1, 0x6047},
    {"XBT6", XBT6, -1, 0x6047},
    {"XBT2", XBT2, -1, 0x6047},
    {"XRX4", XRX4, -1, 0x6047},
    {"XRL1B", XRL1B, -1, 0x6047},
    {"XRL1C", XRL1C, -1, 0x6047},
    {"XSH2B", XSH2B, -1, 0x6047},
    {"XGL1", XGL1, -1, 0xE059},
    {"XGL2_NEWPCB", XGL2, -1, 0xE059},
    {"XGL2_OLDPCB", XGL2, -1, 0xE059},
    {"XGL4", XGL4, -1, 0xE059},
    {"XGL4D", XGL4D, -1, 0xE059},
    {"XDI7", XDI7, -1, 0x6047},
    {"XGL4E", XGL4E, -1, 0xE059},
    {"XRL1C", XRL1C, -1, 0x6047},
    {"XMS1", XMS1, -1, 0x2B30},
    {"XMS2", XMS2, -1, 0x6047},
    {"XMS3", XMS3, -1, 0x6047},
    {"XGL4M", XGL4M, -1, 0xE059},
    {"XSH1C", XSH1C, -1, 0x6047},
    {"XDV1E", XDV1E, -1, 0x6047},
    {"XRX8", XRX8, -1, 0x6047},
    {"XWS1", XWS1, -1, 0x6047},
    {"XAI4_BRINDO", XAI4, 0, 0xE059},
    {"XAI4_AD", XAI4, 1, 0x6061},
    {"XSI1", XSI1, -1, 0x2B30},
    {"XEG1", XEG1, -1, 0x4204},
    {"XEG2", XEG2, -1, 0x4204},
    {"XEG4", XEG4, -1, 0x4204},
    {"XEG4D", XEG4D, -1, 0x4204},
    {"XEG2M", XEG2M, -1, 0x4204},
    {"XGW1", XGW1, -1, 0x4504},
    {"XGL1_2", XGL1_2, -1, 0xE059},
    {"XGL2_2", XGL2_2, -1, 0xE059},
    {"XGL4_2", XGL4_2, -1, 0xE059},
    {"XGL4M_2", XGL4M_2, -1, 0xE059},
    {"XGL4E_2", XGL4E_2, -1, 0xE059},
    {"XGW3", XGW3, -1, 0x4504},
    {"XGW2", XGW2, -1, 0x4504},
    {"XRL1D", XRL1D, -1, 0x6047},
    {"XBT4", XBT4, -1, 0x4004},
    {"XKY8", XKY8, -1, 0x4004},
    {"XDI8", XDI8, -1, 0x4004},
}};

// ---------------------------------------------------------------------------
// TFirmcrateLibrary

struct TFirmcrateLibrary::TLibrary
{
    // QLibrary does not unload in its own destructor, so the owner has to call unload itself.
    QLibrary Library;
};

QString TFirmcrateLibrary::FileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Firmcrate.dll");
#else
    return QStringLiteral("libfirmcrate.so");
#endif
}

// A library that cannot be used raises nothing: m_error tells why, m_find stays null, and
// ReadImage then returns no value for any name.
TFirmcrateLibrary::TFirmcrateLibrary(const QString &folder) : m_library(std::make_unique<TLibrary>())
{
    // Only the file in the given folder: a bare name would let the
    // platform's library search pick up whatever lies on its path.
    const QString path = QDir(folder).filePath(FileName());
    m_path = path;
    // An empty folder means the current directory to QDir, and a relative one depends on it too.
    // Both are turned away, so that the file loaded does not depend on where the program was
    // started.
    if (folder.isEmpty() || QDir::isRelativePath(folder) || !QFileInfo(path).isFile()) {
        m_error = QStringLiteral("No image library at %1").arg(path);
        return;
    }
    m_path = QFileInfo(path).canonicalFilePath();
    m_library->Library.setFileName(m_path);
    if (!m_library->Library.load()) {
        m_error = m_library->Library.errorString();
        return;
    }
    m_find = reinterpret_cast<TFind>(m_library->Library.resolve("firmcrate_find"));
    if (!m_find) {
        m_error = QStringLiteral("%1 exports no firmcrate_find").arg(path);
        // The destructor unloads only when m_find is set, so the load has to be undone here.
        m_library->Library.unload();
    }
}

TFirmcrateLibrary::~TFirmcrateLibrary()
{
    if (m_find)
        m_library->Library.unload();
}

std::optional<QByteArray> TFirmcrateLibrary::ReadImage(const QString &name) const
{
    if (!m_find)
        return std::nullopt;
    const QByteArray key = name.toLatin1();
    const unsigned char *data = nullptr;
    unsigned long size = 0;
    // A result of zero or a null pointer counts as no such image. Size 0 with a valid pointer
    // still gives an empty array, which is not the same as no value.
    if (!m_find(key.constData(), &data, &size) || !data)
        return std::nullopt;
    // A copy: the library goes away once the images are read.
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// ---------------------------------------------------------------------------
// TFirmwareLoaderThread

TFirmwareLoaderThread::TFirmwareLoaderThread(TFirmwareLoader &owner, TImageSourceFactory source, QByteArray passPhrase)
    : m_owner(owner), m_source(std::move(source)), m_passPhrase(std::move(passPhrase))
{
    // Started in the body and not in the initialiser list, so that all members are ready before
    // LoadAll uses them.
    m_thread = std::thread([this] { LoadAll(); });
}

TFirmwareLoaderThread::~TFirmwareLoaderThread()
{
    RequestStop();
    Join();
}

// May be called repeatedly, as Stop and the destructor both do: after the first join the thread is
// no longer joinable. A std::thread destroyed while still joinable would end the program.
void TFirmwareLoaderThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

// A std::exception while reading or preparing does not keep this from reaching LoaderDone, because
// callers of WaitForFirmwareList sleep until that is called. A null source, a failure or a stop
// request leaves the catalogue empty or partly filled.
void TFirmwareLoaderThread::LoadAll()
{
    m_catalogue = std::make_unique<TModuleFirmwareList>();
    try {
        // The source lives only in this block, so a TFirmcrateLibrary is unloaded before the
        // catalogue is delivered.
        std::unique_ptr<IFirmwareImageSource> source = m_source ? m_source() : nullptr;
        if (source) {
            for (const TFirmwareImageEntry &entry : FirmwareImageTable) {
                // Relaxed order is enough, as the flag carries no data with it; the catalogue is
                // handed over under the owner's mutex. A stop takes effect between two images, not
                // within one.
                if (m_stop.load(std::memory_order_relaxed))
                    break;
                LoadImage(*source, entry);
            }
            ReportUndeciphered(*source);
        }
    } catch (const std::exception &e) {
        // The catalogue is delivered with what was read.
        qCWarning(lcDebugOutput, "Firmware images: %s", e.what());
    }
    // Needed after a stop or an exception too, as either can fall between the two images of a set.
    DropIncompleteSets();
    std::unique_ptr<TFirmware> prepared;
    try {
        prepared = PrepareMotionPanelImage(*m_catalogue);
    } catch (const std::exception &e) {
        qCWarning(lcDebugOutput, "Motion-panel image not prepared: %s", e.what());
    }
    m_owner.LoaderDone(std::move(m_catalogue), std::move(prepared), m_undeciphered);
}

// A failure costs only its own image, and LoadAll goes on with the next entry. m_found stands for
// images the library holds, readable or not; one that is not found leaves it alone, so that
// ReportUndeciphered can tell whether all those present failed to decipher.
void TFirmwareLoaderThread::LoadImage(const IFirmwareImageSource &source, const TFirmwareImageEntry &entry)
{
    try {
        std::unique_ptr<TFirmware> image = ReadFirmwareImage(source, entry, m_passPhrase);
        ++m_found;
        m_catalogue->GetTypeFirmwares(entry.Type).Add(std::move(image));
    } catch (const EImageNotFound &e) {
        // A library may hold only some of the images.
        qCDebug(lcDebugOutput, "%s", e.what());
    } catch (const EImageNotDeciphered &) {
        // Said once for all of them: what came out of the cipher is noise,
        // and a line of it per image tells nobody anything.
        ++m_found;
        m_undeciphered << QString::fromLatin1(entry.Name);
    } catch (const std::exception &e) {
        ++m_found;
        qCWarning(lcDebugOutput, "%s; image skipped", e.what());
    }
}

void TFirmwareLoaderThread::ReportUndeciphered(const IFirmwareImageSource &source) const
{
    if (m_undeciphered.isEmpty())
        return;
    const QString location = source.Location().isEmpty() ? QStringLiteral("the image library") : source.Location();
    // With 40 images found and 40 undeciphered, the first message is logged without names; with 40
    // found and 3 undeciphered, the second gives the 3 and lists them.
    if (m_undeciphered.size() == m_found)
        qCWarning(lcDebugOutput, "Firmware images: the images of %s could not be deciphered with this program's pass "
                                 "phrase; no image read",
                  qUtf8Printable(location));
    else
        qCWarning(lcDebugOutput, "Firmware images: %lld of the images of %s could not be deciphered with this "
                                 "program's pass phrase and were skipped: %s",
                  static_cast<long long>(m_undeciphered.size()), qUtf8Printable(location),
                  qUtf8Printable(m_undeciphered.join(QStringLiteral(", "))));
}

namespace {

// Modules whose program is made of several images, written one after the
// other: half of them would leave the module with two programs that do not
// belong together.
struct TImageSet
{
    TModuleType Type;
    std::array<const char *, 2> Names;
};

// The names must match those in FirmwareImageTable: one that is not there would count as missing
// and get the other image of its set dropped.
constexpr std::array<TImageSet, 1> ImageSets = {{{XAI4, {"XAI4_BRINDO", "XAI4_AD"}}}};

} // namespace

void TFirmwareLoaderThread::DropIncompleteSets()
{
    for (const TImageSet &set : ImageSets) {
        if (!m_catalogue->FindTypeFirmwares(set.Type).HasFirmwares())
            continue;
        TFirmwares &images = m_catalogue->GetTypeFirmwares(set.Type);
        QStringList missing;
        for (const char *name : set.Names)
            if (!images.FindByName(QString::fromLatin1(name)))
                missing << QString::fromLatin1(name);
        // A complete set stays, and with no name present there is nothing to drop. If only XAI4_AD
        // was refused, one name of two is missing, so XAI4_BRINDO has to go as well.
        if (missing.isEmpty() || missing.size() == static_cast<qsizetype>(set.Names.size()))
            continue;
        // Take is repeated until it returns null, so a name held more than once is removed
        // completely.
        QStringList dropped;
        for (const char *name : set.Names)
            while (std::unique_ptr<TFirmware> image = images.Take(QString::fromLatin1(name)))
                dropped << image->GetName();
        qCWarning(lcDebugOutput, "Firmware images %s skipped: the module needs %s as well, which is missing or "
                                 "was refused",
                  qUtf8Printable(dropped.join(QStringLiteral(", "))),
                  qUtf8Printable(missing.join(QStringLiteral(", "))));
    }
}

// ---------------------------------------------------------------------------
// TFirmwareLoader

std::unique_ptr<TFirmware> PrepareMotionPanelImage(const TModuleFirmwareList &catalogue)
{
    const TFirmware *program = catalogue.FindTypeFirmwares(XGL4).GetLatest();
    const TFirmware *target = catalogue.FindTypeFirmwares(XGL4M).GetLatest();
    if (!program || !target)
        return nullptr;
    // Gives the XGL4 program the identity of an XGL4M: name, type and processor id come from the
    // target, the rest from the XGL4 image. The build is thus that of XGL4. Data and ranges are
    // cloned because the catalogue keeps the image they come from.
    return std::make_unique<TFirmware>(target->GetName(), target->GetModuleType(), program->GetBuild(),
                                       target->GetProcessorId(), program->ProgramData().Clone(),
                                       program->WriteRanges().Clone(), program->GetVariant());
}

// The leading :: selects the free function; without it the method would call itself without end.
void TFirmwareLoader::BuildHistory(TModuleFirmwareHistory &history)
{
    ::BuildHistory(history);
}

TFirmwareLoader::TFirmwareLoader(TOptions options) : m_options(std::move(options))
{
    // Filled before the thread starts, and the thread does not touch it, so history queries need
    // no lock.
    BuildHistory(m_history);
    if (m_options.Start)
        Start();
}

TFirmwareLoader::~TFirmwareLoader()
{
    Stop();
}

// A loader runs at most one thread in its life. m_thread is kept after the thread has ended, and
// after Stop a list counts as delivered, so it cannot be started again.
void TFirmwareLoader::Start()
{
    if (!m_thread && !IsLoaded())
        m_thread = std::make_unique<TFirmwareLoaderThread>(*this, m_options.Source, m_options.PassPhrase);
}

// Lets the image being read finish. What the thread had read by then stays as the delivered list,
// and a second call changes nothing, so the destructor may follow an explicit Stop.
void TFirmwareLoader::Stop()
{
    if (m_thread) {
        m_thread->RequestStop();
        m_thread->Join();
    }
    // Never started: nobody may wait for a thread that will not come.
    if (!IsLoaded())
        LoaderDone(std::make_unique<TModuleFirmwareList>(), nullptr);
}

void TFirmwareLoader::LoaderDone(std::unique_ptr<TModuleFirmwareList> catalogue, std::unique_ptr<TFirmware> prepared,
                                 QStringList undeciphered)
{
    {
        // The flag is set under the mutex, so a waiter cannot miss the notification between
        // testing the flag and going to sleep. It is set last, with release order, so that whoever
        // sees it with acquire order also sees the three members above it.
        const std::lock_guard lock(m_mutex);
        m_catalogue = std::move(catalogue);
        m_prepared = std::move(prepared);
        m_undeciphered = std::move(undeciphered);
        m_loaded.store(true, std::memory_order_release);
    }
    m_delivered.notify_all();
}

// Blocks until a list is delivered, so Start or Stop has to be called at some point. It must not
// be called on the loader thread, which would wait for itself. The reference stays valid as long
// as the loader lives.
const TModuleFirmwareList &TFirmwareLoader::WaitForFirmwareList() const
{
    if (!IsLoaded()) {
        std::unique_lock lock(m_mutex);
        m_delivered.wait(lock, [this] { return m_loaded.load(std::memory_order_acquire); });
    }
    return *m_catalogue;
}

const TFirmware *TFirmwareLoader::PreparedMotionPanelImage() const
{
    WaitForFirmwareList();
    return m_prepared.get();
}

// Waits for the end of loading. The images in the result stay owned by the catalogue or by
// m_prepared.
std::unique_ptr<TFirmwaresFlashList> TFirmwareLoader::GetFlashList(const TModule &module) const
{
    const TModuleFirmwareList &catalogue = WaitForFirmwareList();
    auto list = std::make_unique<TFirmwaresFlashList>();
    const TFirmwares &images = catalogue.FindTypeFirmwares(module.GetTypeId());
    switch (module.GetTypeId()) {
    case XGL2: {
        // Without a model object, only an odd build above 4888 (0x1318) means the new board:
        // 0x1347 (4935) takes XGL2_NEWPCB, while 0x1346 is even and 0x1309 (4873) too low, so both
        // take XGL2_OLDPCB.
        const auto *panel = dynamic_cast<const TXGL2 *>(&module);
        // A plain module of the type (no model object) follows the same
        // board rule on its build.
        const bool oldPcb = panel ? panel->IsOldPcb() : !(module.GetBuild() % 2 == 1 && module.GetBuild() > 4888);
        list->Add(images.FindByName(oldPcb ? QStringLiteral("XGL2_OLDPCB") : QStringLiteral("XGL2_NEWPCB")));
        break;
    }
    case XAI4: {
        // Both processors' programs or neither.
        TFirmware *main = images.FindByName(QStringLiteral("XAI4_BRINDO"));
        TFirmware *converter = images.FindByName(QStringLiteral("XAI4_AD"));
        if (main && converter) {
            // The order counts: GetAvailableBuild reads the first item, so the build reported for
            // an XAI4 is that of XAI4_BRINDO.
            list->Add(main);
            list->Add(converter);
        }
        break;
    }
    case XGL4M:
        // The function is tested first because it may not be set. With the switch on, the prepared
        // image is used and there is no falling back to the module's own; with it off, XGL4M is
        // treated like any other type.
        if (m_options.FlashXGL4Firmware && m_options.FlashXGL4Firmware()) {
            list->Add(m_prepared.get());
            break;
        }
        [[fallthrough]];
    default:
        list->Add(images.GetLatest());
        break;
    }
    return list;
}

int TFirmwareLoader::GetAvailableBuild(const TModule &module) const
{
    const std::unique_ptr<TFirmwaresFlashList> list = GetFlashList(module);
    // 0 stands for no image to flash.
    return list->GetCount() > 0 ? list->GetItem(0)->GetBuild() : 0;
}

bool TFirmwareLoader::HasImages() const
{
    const TModuleFirmwareList &catalogue = WaitForFirmwareList();
    for (int type = 0; type < ModuleTypeCount; ++type)
        if (catalogue.FindTypeFirmwares(type).GetCount() > 0)
            return true;
    return false;
}

QStringList TFirmwareLoader::UndecipheredImages() const
{
    WaitForFirmwareList();
    return m_undeciphered;
}

bool TFirmwareLoader::IsUpgradable(const TModule &module) const
{
    // Build 0 is let through without asking the history.
    if (module.GetBuild() == 0)
        return true;
    const TFirmwareHistoryList &history = m_history.FindTypeHistory(module.GetTypeId());
    // ContainsBuild has to come first, since GetByBuild raises for an unknown build. A build that
    // is not in the history can be upgraded; an XMS2 on 0x1551 cannot, because the table marks
    // that build with x.
    return !history.ContainsBuild(module.GetBuild()) || !history.GetByBuild(module.GetBuild())->IsExcluded();
}

std::unique_ptr<TFirmwareHistoryList> TFirmwareLoader::GetNewerNotedBuilds(const TModule &module) const
{
    // Made without ownership, as the entries belong to m_history and must not be deleted with the
    // result.
    auto list = std::make_unique<TFirmwareHistoryList>(module.GetTypeId(), false);
    const TFirmwareHistoryList &history = m_history.FindTypeHistory(module.GetTypeId());
    for (int i = 0; i < history.GetCount(); ++i) {
        TFirmwareHistory *entry = history.GetItem(i);
        // The module's own build is left out. An XGL4_2 on 0x1845 gets the notes of 0x1905 and
        // 0x2020, one on 0x1917 only that of 0x2020.
        if (entry->GetBuild() > module.GetBuild() && entry->HasNote())
            list->Add(entry);
    }
    return list;
}

// Keeps table order and duplicates: XGL2 gives 0x1803 twice.
std::vector<int> TFirmwareLoader::GetTypeHistoryBuilds(int typeId) const
{
    std::vector<int> builds;
    const TFirmwareHistoryList &history = m_history.FindTypeHistory(typeId);
    for (int i = 0; i < history.GetCount(); ++i)
        builds.push_back(history.GetItem(i)->GetBuild());
    return builds;
}

// Unlike GetTypeHistoryBuilds this depends on the images, so it waits for the end of loading and
// reports only builds that were read.
std::vector<int> TFirmwareLoader::GetTypeFirmwareBuilds(int typeId) const
{
    std::vector<int> builds;
    const TFirmwares &images = WaitForFirmwareList().FindTypeFirmwares(typeId);
    for (int i = 0; i < images.GetCount(); ++i)
        builds.push_back(images.GetItem(i)->GetBuild());
    return builds;
}
