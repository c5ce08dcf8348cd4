/*
 * Joins the firmware loader to the hooks the shell asks through, and takes it away again at
 * shutdown. Installing first removes whatever catalogue is there, then creates a loader over the
 * image library in the program's folder and puts the hooks on it; the hooks it replaces are kept
 * and put back later. The hooks hold plain references to the loader, so they must be gone before
 * it is freed. Images are read on the loader's own thread, so some questions asked here wait for
 * that thread.
 */
#include "firmware/FirmwareCatalogueInstall.h"

#include "app/project/ProjectQueries.h"
#include "app/services/AppServices.h"
#include "app/services/FirmwareCatalogueSeam.h"
#include "app/services/Settings.h"
#include "app/shell/NavigatorModel.h"
#include "app/shell/StartupWindows.h"
#include "bus/Diagnostics.h"
#include "core/Module.h"
#include "firmcrate/ImagePassPhrase.h"
#include "firmware/FirmwareLoader.h"

#include <QCoreApplication>
#include <QDir>

// What was installed before this object, kept for the destructor to put back. Nested objects must
// go in the reverse order of their creation: otherwise an older one would put back its own
// predecessor while a newer one is still in use.
struct TFirmwareSeams::TPrevious
{
    IFirmwareCatalogue *Catalogue = nullptr;
    TNewestBuildLookup NewestBuild;
    TFirmwareNotes Notes;
    const TFirmwareLoader *Loader = nullptr;
};

namespace {
const TFirmwareLoader *CurrentLoader = nullptr;
} // namespace

const TFirmwareLoader *InstalledFirmwareLoader()
{
    return CurrentLoader;
}

TFirmwareSeams::TFirmwareSeams(const TFirmwareLoader &loader) : m_previous(std::make_unique<TPrevious>())
{
    m_previous->Loader = CurrentLoader;
    CurrentLoader = &loader;
    // The seam's interface is const throughout.
    m_previous->Catalogue = SetFirmwareCatalogue(const_cast<TFirmwareLoader *>(&loader));
    // Answers from the release history, not from the images, so it can report a build for which
    // the library holds no image. The last entry in table order counts, not the highest number; a
    // type without entries gives no value.
    m_previous->NewestBuild = SetNewestBuildLookup([&loader](TModuleType type) -> std::optional<int> {
        const TFirmwareHistory *latest = loader.History().FindTypeHistory(type).GetLatest();
        return latest ? std::optional<int>(latest->GetBuild()) : std::nullopt;
    });
    TFirmwareNotes notes;
    notes.IsLoaded = [&loader] { return loader.IsLoaded(); };
    notes.NewerBuildNotes = [&loader](const TModule &module) {
        QStringList texts;
        const std::unique_ptr<TFirmwareHistoryList> newer = loader.GetNewerNotedBuilds(module);
        for (int i = 0; i < newer->GetCount(); ++i)
            texts << newer->GetItem(i)->GetReleaseNote();
        return texts;
    };
    m_previous->Notes = SetFirmwareNotes(std::move(notes));
}

TFirmwareSeams::~TFirmwareSeams()
{
    SetFirmwareNotes(std::move(m_previous->Notes));
    SetNewestBuildLookup(std::move(m_previous->NewestBuild));
    SetFirmwareCatalogue(m_previous->Catalogue);
    CurrentLoader = m_previous->Loader;
}

QByteArray ProgramImagePassPhrase()
{
    return QByteArrayLiteral(TARNWELL_IMAGE_PASS_PHRASE);
}

// UndecipheredImages waits for the end of loading, so a call during start-up can block until the
// images are read.
QString NoFirmwareImagesText(const TFirmwareLoader *loader)
{
    const QString where = loader && !loader->Location().isEmpty()
                              ? QDir::toNativeSeparators(loader->Location())
                              : QDir::toNativeSeparators(
                                    QDir(QCoreApplication::applicationDirPath()).filePath(TFirmcrateLibrary::FileName()));
    // The library is there, but enciphered under another pass phrase: saying
    // that none is installed would send the user looking for a file he has.
    if (loader && !loader->UndecipheredImages().isEmpty())
        return QCoreApplication::translate("TFirmwareUpgradeForm",
                                           "Les images de micrologiciel de la bibliothèque %1 n'ont pas pu être "
                                           "déchiffrées: elles ont été chiffrées avec une autre phrase de passe que "
                                           "celle de ce programme. Les mises à jour du micrologiciel ne sont pas "
                                           "possibles.\r\nInstallez la bibliothèque livrée avec cette version de "
                                           "Tarnwell.")
            .arg(where);
    return QCoreApplication::translate("TFirmwareUpgradeForm",
                                       "Aucune image de micrologiciel n'est installée: les mises à jour du "
                                       "micrologiciel ne sont pas possibles.\r\nTarnwell cherche les images de "
                                       "micrologiciel dans la bibliothèque %1 (à côté du programme).")
        .arg(where);
}

std::unique_ptr<TFirmwareLoader> CreateFirmwareLoader(const QString &folder, const QByteArray &passPhrase)
{
    TFirmwareLoader::TOptions options;
    // Runs later, on the loader thread, hence the copy of the folder. A null result is no error
    // for the loader: it delivers an empty catalogue, and the reason stands in the log.
    options.Source = [folder]() -> std::unique_ptr<IFirmwareImageSource> {
        auto library = std::make_unique<TFirmcrateLibrary>(folder);
        if (!library->IsLoaded()) {
            qCInfo(lcDebugOutput, "Firmware image library not loaded: %s", qUtf8Printable(library->ErrorString()));
            return nullptr;
        }
        return library;
    };
    options.PassPhrase = passPhrase;
    options.Location = QDir(folder).filePath(TFirmcrateLibrary::FileName());
    // Read where it is kept, each time a flash list is made.
    options.FlashXGL4Firmware = [] { return ApplicationSettings && ApplicationSettings->GetFlashXGL4Firmware(); };
    return std::make_unique<TFirmwareLoader>(std::move(options));
}

namespace {

// Members are destroyed in reverse order, so Seams goes before the Loader it refers to; keep them
// in this order.
struct TInstalled
{
    std::unique_ptr<TFirmwareLoader> Loader;
    std::unique_ptr<TFirmwareSeams> Seams;
};

TInstalled &Installed()
{
    static TInstalled installed;
    return installed;
}

} // namespace

void InstallFirmwareCatalogue()
{
    // Without this, assigning a new Loader would free the old one while the old hooks still refer
    // to it.
    RemoveFirmwareCatalogue();
    TInstalled &installed = Installed();
    installed.Loader = CreateFirmwareLoader(QCoreApplication::applicationDirPath(), ProgramImagePassPhrase());
    installed.Seams = std::make_unique<TFirmwareSeams>(*installed.Loader);
    SetFirmwareShutdown(&RemoveFirmwareCatalogue);
}

// Stop comes first: it joins the thread and makes sure a list is delivered, so nobody is left
// waiting for one. A second call finds both pointers empty and does nothing.
void RemoveFirmwareCatalogue()
{
    TInstalled &installed = Installed();
    if (installed.Loader)
        installed.Loader->Stop();
    installed.Seams.reset();
    installed.Loader.reset();
}
