#pragma once

// The program's firmware catalogue from start-up to shutdown. The shell
// reaches it only through its seams (the firmware catalogue of the about box
// and the add-module dialog, the newest-build lookup of the supported-build
// check, the navigator's firmware notes); all three answer from the same
// loader, so they never disagree.

#include <QByteArray>
#include <QString>
#include <memory>

class TFirmwareLoader;

// Installs the seams on Loader (not owned) for as long as it lives and
// restores the ones it replaced when it goes.
class TFirmwareSeams
{
public:
    explicit TFirmwareSeams(const TFirmwareLoader &loader);
    ~TFirmwareSeams();
    TFirmwareSeams(const TFirmwareSeams &) = delete;
    TFirmwareSeams &operator=(const TFirmwareSeams &) = delete;

private:
    struct TPrevious;
    std::unique_ptr<TPrevious> m_previous;
};

// The loader the seams were last installed on (null when none is): the
// firmware windows take their flash lists from it.
const TFirmwareLoader *InstalledFirmwareLoader();

// What the firmware windows say when Loader (null: none installed) holds no
// image at all: that none is installed, and where the program looks; or,
// when the library's images did not decipher, that and which library.
QString NoFirmwareImagesText(const TFirmwareLoader *loader);

// The pass phrase the program's images are enciphered with (a build
// setting shared with the image packer).
QByteArray ProgramImagePassPhrase();

// A loader over the Firmcrate library in Folder (only there), reading the
// XGL4M switch from the application settings. Started.
std::unique_ptr<TFirmwareLoader> CreateFirmwareLoader(const QString &folder, const QByteArray &passPhrase);

// At start-up, once the application object and the settings exist: creates
// the catalogue over the library in the program's folder, starts loading and
// installs the seams; shutdown (after the windows, before the unit
// finalisations) stops, uninstalls and frees it again.
void InstallFirmwareCatalogue();
// What shutdown runs; nothing when no catalogue is installed.
void RemoveFirmwareCatalogue();
