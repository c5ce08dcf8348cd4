#pragma once

// The program's one firmware catalogue. At creation it builds the release
// history and starts a worker thread that reads every image of the image
// table from the image source (the Firmcrate library next to the program),
// groups them by module type and prepares the motion-panel image; then it
// publishes catalogue and prepared image together. Queries that need the
// images wait for that hand-over; the paint paths ask IsLoaded first.
//
// An image that cannot be read or fails validation is left out with a debug
// line naming it; the catalogue is always delivered, also when the library
// is missing (then empty). Destroying the loader while it reads stops it at
// the next image and joins the thread.

#include "app/services/FirmwareCatalogueSeam.h"
#include "firmware/Firmware.h"
#include "firmware/FirmwareHistory.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TModule;

// The 49 images the catalogue reads, in reading order (XRL1C twice).
extern const std::array<TFirmwareImageEntry, 49> FirmwareImageTable;

// The Firmcrate library: a shared library exporting one function that gives
// the enciphered bytes of a named image. Loaded by absolute path from one
// folder only (never through the ordinary library search); what it gives is
// copied, and it is unloaded when this object goes.
class TFirmcrateLibrary : public IFirmwareImageSource
{
public:
    // "libfirmcrate.so" ("Firmcrate.dll" on Windows).
    static QString FileName();

    explicit TFirmcrateLibrary(const QString &folder);
    ~TFirmcrateLibrary() override;

    bool IsLoaded() const { return m_find != nullptr; }
    // Why it is not loaded; empty when it is.
    const QString &ErrorString() const { return m_error; }
    std::optional<QByteArray> ReadImage(const QString &name) const override;
    // The library's file.
    QString Location() const override { return m_path; }

private:
    using TFind = int (*)(const char *name, const unsigned char **data, unsigned long *size);
    struct TLibrary;
    std::unique_ptr<TLibrary> m_library;
    TFind m_find = nullptr;
    QString m_path;
    QString m_error;
};

// Makes the image source on the loader thread; it is freed there once every
// image has been read. Null: no images.
using TImageSourceFactory = std::function<std::unique_ptr<IFirmwareImageSource>()>;

class TFirmwareLoader;

// The worker: reads the images and hands the catalogue to its loader.
class TFirmwareLoaderThread
{
public:
    TFirmwareLoaderThread(TFirmwareLoader &owner, TImageSourceFactory source, QByteArray passPhrase);
    ~TFirmwareLoaderThread();

    // Asks the thread to stop after the image it is reading.
    void RequestStop() { m_stop.store(true, std::memory_order_relaxed); }
    // Waits until the thread has ended (idempotent).
    void Join();

    // The thread body: every image of the table, then the hand-over.
    void LoadAll();
    // Reads one image into the catalogue under construction; an image that
    // fails is skipped with a debug line (one line for all the images that
    // could not be deciphered, once every image was read).
    void LoadImage(const IFirmwareImageSource &source, const TFirmwareImageEntry &entry);

private:
    void ReportUndeciphered(const IFirmwareImageSource &source) const;
    // Leaves out the images of a module that needs several of them (the
    // analog module's two processors) unless all of them were read.
    void DropIncompleteSets();

    TFirmwareLoader &m_owner;
    TImageSourceFactory m_source;
    QByteArray m_passPhrase;
    std::unique_ptr<TModuleFirmwareList> m_catalogue;
    // The images the source holds, and those of them that did not decipher.
    int m_found = 0;
    QStringList m_undeciphered;
    std::atomic_bool m_stop{false};
    std::thread m_thread;
};

class TFirmwareLoader : public IFirmwareCatalogue
{
public:
    struct TOptions
    {
        TImageSourceFactory Source;
        // The image pass phrase (10 characters).
        QByteArray PassPhrase;
        // Whether XGL4 firmware goes into XGL4M modules (a switch of this
        // run of the program, kept by the settings). Empty: never.
        std::function<bool()> FlashXGL4Firmware;
        // Start the thread at creation (tests may start it themselves).
        bool Start = true;
        // Where the images are looked for (the library's file), as the
        // program tells the user when it finds none.
        QString Location;
    };

    explicit TFirmwareLoader(TOptions options);
    ~TFirmwareLoader() override;
    TFirmwareLoader(const TFirmwareLoader &) = delete;
    TFirmwareLoader &operator=(const TFirmwareLoader &) = delete;

    void Start();
    // Stops loading at the next image and joins the thread; the catalogue is
    // then delivered with what was read (waiting callers return).
    void Stop();

    // The catalogue; waits until it has been delivered.
    const TModuleFirmwareList &WaitForFirmwareList() const;
    bool IsLoaded() const { return m_loaded.load(std::memory_order_acquire); }

    // The images to write into Module, in writing order; the images stay in
    // the catalogue.
    std::unique_ptr<TFirmwaresFlashList> GetFlashList(const TModule &module) const;
    // The build of the first image of the flash list; 0 for none.
    int GetAvailableBuild(const TModule &module) const;
    bool HasUpgradeFor(const TModule &module) const { return GetAvailableBuild(module) != 0; }
    // Whether the catalogue holds any image at all (waits like every query).
    bool HasImages() const;
    // The images the source held that did not decipher under the pass
    // phrase (enciphered under another one), in reading order; waits like
    // every query.
    QStringList UndecipheredImages() const;
    const QString &Location() const { return m_options.Location; }
    // False only when the history lists the module's build as excluded; true
    // for build 0 and for builds the history does not know.
    bool IsUpgradable(const TModule &module) const;
    // The history entries of the module's type newer than its build that
    // carry a release note, in history order; the list does not own them.
    std::unique_ptr<TFirmwareHistoryList> GetNewerNotedBuilds(const TModule &module) const;

    const TModuleFirmwareHistory &History() const { return m_history; }
    // Fills History from the release table built into the program.
    static void BuildHistory(TModuleFirmwareHistory &history);
    // XGL4 program and build under the XGL4M type and processor; null when
    // either image is missing. Waits like every image query.
    const TFirmware *PreparedMotionPanelImage() const;

    // IFirmwareCatalogue
    std::vector<int> GetTypeHistoryBuilds(int typeId) const override;
    std::vector<int> GetTypeFirmwareBuilds(int typeId) const override;

private:
    friend class TFirmwareLoaderThread;
    // On the loader thread: publishes all three at once.
    void LoaderDone(std::unique_ptr<TModuleFirmwareList> catalogue, std::unique_ptr<TFirmware> prepared,
                    QStringList undeciphered = {});

    TModuleFirmwareHistory m_history;
    TOptions m_options;
    std::unique_ptr<TModuleFirmwareList> m_catalogue;
    std::unique_ptr<TFirmware> m_prepared;
    QStringList m_undeciphered;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_delivered;
    std::atomic_bool m_loaded{false};
    std::unique_ptr<TFirmwareLoaderThread> m_thread;
};

// The motion-panel image: program data, write ranges, build and variant of
// the newest XGL4 image under the name, type and processor of the newest
// XGL4M image. Null when either is missing.
std::unique_ptr<TFirmware> PrepareMotionPanelImage(const TModuleFirmwareList &catalogue);
