// The firmware catalogue: loading the image library on its thread, the
// flash lists and upgrade checks, and the hand-over between the threads.
#include "TestMain.h"
#include "firmware/FirmwareLoader.h"

#include "EncipherTesting.h"
#include "ImageGenerator.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInfo.h"
#include "support/ScopedValue.h"
#include "support/QStringPrinter.h"

#include "bus/Crypt32.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

namespace firmware_catalogue_test {
namespace {

namespace {

// Where the build put the enciphered image library. FIRMWARE_TEST_LIBRARY_DIR has to be defined
// when this file is compiled, and the loader tests and the tests of TFirmcrateLibrary itself both
// take the folder from here.
QString LibraryFolder()
{
    return TestBuildPath(FIRMWARE_TEST_LIBRARY_DIR);
}
// Used on both sides: the loader options decipher with it and EncipherImageText enciphers the
// generated images with it. If the two differed, the tests that serve their own images would get
// none of them into the catalogue.
const QByteArray PassPhrase = QByteArrayLiteral(FIRMWARE_TEST_PASS_PHRASE);

// Builds a module of a type as if the given build had been read from it. A type without a model
// class throws instead of giving null, because most callers dereference the result at once, as in
// *Module(XSH1C, 0x1534); GoogleTest reports an exception as the failure of one test, while a null
// dereference would end the whole run.
std::unique_ptr<TModule> Module(TModuleType type, int build)
{
    // XBT4 is among the types not yet released.
    const TScopedValue<bool> unreleased(AllowUnreleasedModules, true);
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
    if (!module)
        throw Exception(QStringLiteral("No model class for type %1").arg(type));
    module->SetBuild(build);
    return module;
}

// Keeps the order of the list, so a comparison with the result checks the flashing order as well
// as the names.
std::vector<QString> Names(const TFirmwaresFlashList &list)
{
    std::vector<QString> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetItem(i)->GetName());
    return names;
}

// The program's loader over the test library, with the XGL4M switch in a
// flag the test sets.
std::unique_ptr<TFirmwareLoader> LibraryLoader(const QString &folder, std::atomic_bool *flashXGL4 = nullptr)
{
    TFirmwareLoader::TOptions options;
    // The folder is captured by value because the loader keeps this function and may call it after
    // LibraryLoader has returned.
    options.Source = [folder]() -> std::unique_ptr<IFirmwareImageSource> {
        return std::make_unique<TFirmcrateLibrary>(folder);
    };
    options.PassPhrase = PassPhrase;
    // Without a flag the switch counts as off. The flag is read at each call and not copied, so a
    // test can turn it after loading and see the next query change; it has to outlive the loader.
    options.FlashXGL4Firmware = [flashXGL4] { return flashXGL4 && flashXGL4->load(); };
    return std::make_unique<TFirmwareLoader>(std::move(options));
}

// Collects the debugger output of the loader thread.
class TDebugLines
{
public:
    // Current is set before the handler goes in, since a message may arrive from another thread at
    // once and Handle goes through that pointer. There is a single Current, so two of these
    // objects must not exist at the same time. Declare one before the loader it listens to: locals
    // are destroyed in reverse order, and the loader is then gone before the old handler returns.
    TDebugLines()
    {
        // The rule reads as the category tarnwell.debug followed by the message type debug.
        QLoggingCategory::setFilterRules(QStringLiteral("tarnwell.debug.debug=true"));
        Current = this;
        m_previous = qInstallMessageHandler(&Handle);
    }
    ~TDebugLines()
    {
        qInstallMessageHandler(m_previous);
        Current = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    QStringList Lines() const
    {
        // The loader thread may still be adding lines, so the list is copied under the lock that
        // Handle takes.
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    // Static because Qt takes a plain function pointer. It keeps the text of every message,
    // whatever its type or category, and passes nothing on to the previous handler; the tests pick
    // out their lines by text.
    static void Handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        const std::lock_guard lock(Current->m_mutex);
        Current->m_lines << text;
    }
    static inline TDebugLines *Current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// Loads the test library once per suite and shares the loader among its tests. FlashLists derives
// from this class but is a suite of its own, so GoogleTest runs the set-up and tear-down again for
// it, with the same static members.
class Catalogue : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The static member holds a plain pointer, so ownership is released here and
        // TearDownTestSuite deletes the loader. Waiting at once means the tests start with the
        // catalogue complete.
        Loader = LibraryLoader(LibraryFolder(), &FlashXGL4).release();
        Loader->WaitForFirmwareList();
    }
    static void TearDownTestSuite()
    {
        delete Loader;
        Loader = nullptr;
    }
    // The loader outlives the single test, and a switch left on would leak into the next one:
    // XGL4M would then be offered 0x1917 where the table expects 0x1845.
    void TearDown() override { FlashXGL4 = false; }

    static inline TFirmwareLoader *Loader = nullptr;
    static inline std::atomic_bool FlashXGL4{false};
};

// One module and what the catalogue should offer it. Images is in flashing order, and Available is
// 0 where there is nothing to flash.
struct TFlashCase
{
    TModuleType Type;
    int Build;
    std::vector<QString> Images;
    int Available;
};

// GoogleTest finds this by argument lookup and uses it to describe a failing case; without it the
// report would show the bytes of the struct. Builds are printed in hex, the way the table writes
// them.
void PrintTo(const TFlashCase &c, std::ostream *os) { *os << int(c.Type) << " at " << std::hex << c.Build; }

class FlashLists : public Catalogue, public ::testing::WithParamInterface<TFlashCase>
{
};

TEST_P(FlashLists, FollowTheModule)
{
    const TFlashCase &c = GetParam();
    const std::unique_ptr<TModule> module = Module(c.Type, c.Build);
    // The order counts here: XAI4 gets XAI4_BRINDO first and XAI4_AD second.
    EXPECT_EQ(Names(*Loader->GetFlashList(*module)), c.Images);
    EXPECT_EQ(Loader->GetAvailableBuild(*module), c.Available);
    // HasUpgradeFor tells whether there is an image for the module, not whether it is newer. XRL1C
    // at 0x1422 is offered 0x1422, its own build, and the answer is still true.
    EXPECT_EQ(Loader->HasUpgradeFor(*module), c.Available != 0);
}

// The four XGL2 rows walk round the board rule: 0x1319 is odd and above 0x1318, so it gets
// XGL2_NEWPCB; 0x1318 is the limit itself, 0x131A is above it but even, and 0 is a module without
// a known build, so these three get XGL2_OLDPCB. XBT8 stands for a type without any image.
INSTANTIATE_TEST_SUITE_P(
    TestLibrary, FlashLists,
    ::testing::Values(
        // The newer board runs odd builds above 0x1318.
        TFlashCase{XGL2, 0x1319, {"XGL2_NEWPCB"}, 0x1917}, TFlashCase{XGL2, 0x1318, {"XGL2_OLDPCB"}, 0x1916},
        TFlashCase{XGL2, 0x131A, {"XGL2_OLDPCB"}, 0x1916}, TFlashCase{XGL2, 0, {"XGL2_OLDPCB"}, 0x1916},
        TFlashCase{XAI4, 0x1738, {"XAI4_BRINDO", "XAI4_AD"}, 0x1950}, TFlashCase{XBT8, 0x0736, {}, 0},
        TFlashCase{XGL4M, 0x1612, {"XGL4M"}, 0x1845}, TFlashCase{XGL4, 0x1612, {"XGL4"}, 0x1917},
        TFlashCase{XMS1, 0x1745, {"XMS1"}, 0x1817}, TFlashCase{XSH1C, 0x1534, {"XSH1C"}, 0x1935},
        TFlashCase{XRL1C, 0x1422, {"XRL1C"}, 0x1422}, TFlashCase{XEG1, 0x1847, {"XEG1"}, 0x1948},
        TFlashCase{XGW1, 0x1902, {"XGW1"}, 0x1948}, TFlashCase{XBT4, 0x1914, {"XBT4"}, 0x1937},
        // Its image has a broken record and never reaches the catalogue.
        TFlashCase{XDV4, 0x1045, {}, 0}));

TEST_F(Catalogue, GroupsTheImagesByType)
{
    const TModuleFirmwareList &list = Loader->WaitForFirmwareList();
    // The catalogue holds two images for XRL1C although the flash list of a module at 0x1422 names
    // one; choosing among them is the work of GetFlashList.
    EXPECT_EQ(list.FindTypeFirmwares(XRL1C).GetCount(), 2);
    EXPECT_EQ(list.FindTypeFirmwares(XGL2).GetCount(), 2);
    EXPECT_EQ(list.FindTypeFirmwares(XAI4).GetCount(), 2);
    EXPECT_FALSE(list.FindTypeFirmwares(XDV4).HasFirmwares());
    // Image builds come in catalogue order, here the higher one first, while the history builds
    // below come in the order of the release record.
    EXPECT_EQ(Loader->GetTypeFirmwareBuilds(XGL2), (std::vector<int>{0x1917, 0x1916}));
    EXPECT_EQ(Loader->GetTypeHistoryBuilds(XAI4), (std::vector<int>{0x1738, 0x1818, 0x1950}));
    EXPECT_TRUE(Loader->GetTypeHistoryBuilds(XTM1B).empty());
    // The broken XDV4 image deciphered; its record is what is wrong.
    EXPECT_TRUE(Loader->UndecipheredImages().isEmpty()) << Loader->UndecipheredImages().join(' ').toStdString();
}

// Needs a loader of its own, because the lines are written during loading and the shared one has
// finished by then. That loader is a temporary and is destroyed at the end of its statement,
// before the lines are read. The chained filters make one single line carry the image name, the
// reason and the word that it was skipped.
TEST(CatalogueLines, SkipTheBadImageWithALineNamingIt)
{
    TDebugLines lines;
    LibraryLoader(LibraryFolder())->WaitForFirmwareList();
    const QStringList all = lines.Lines();
    EXPECT_EQ(all.filter(QStringLiteral("Firmware image XDV4: ")).filter(QStringLiteral("image skipped")).filter(QStringLiteral("Invalid checksum")).size(), 1) << all.join('\n').toStdString();
    // Each image read says its name and size.
    EXPECT_TRUE(all.contains(QStringLiteral("XGL4: 126988")));
    EXPECT_TRUE(all.contains(QStringLiteral("XAI4_AD: 30736")));
}

// With the switch on, an XGL4M module is offered the XGL4 program under its own name and type. The
// bytes and the build come from the glass panel image, so 0x1917 replaces the panel's own 0x1845.
TEST_F(Catalogue, MotionPanelGetsTheGlassPanelProgramWhenSwitchedOn)
{
    const std::unique_ptr<TModule> module = Module(XGL4M, 0x1612);
    FlashXGL4 = true;
    const std::unique_ptr<TFirmwaresFlashList> list = Loader->GetFlashList(*module);
    ASSERT_EQ(list->GetCount(), 1);
    const TFirmware *image = list->GetItem(0);
    const TFirmware *glass = Loader->WaitForFirmwareList().FindTypeFirmwares(XGL4).GetLatest();
    // The same object, not an equal one: the image is prepared once and each query refers to it.
    EXPECT_EQ(image, Loader->PreparedMotionPanelImage());
    EXPECT_EQ(image->GetName(), QStringLiteral("XGL4M"));
    EXPECT_EQ(image->GetModuleType(), XGL4M);
    EXPECT_EQ(image->GetProcessorId(), 0xE059);
    EXPECT_EQ(image->GetBuild(), 0x1917);
    EXPECT_EQ(image->GetVariant(), -1);
    ASSERT_EQ(image->ProgramData().GetCount(), glass->ProgramData().GetCount());
    // From 0x800 to 0x1F80B inclusive are 126988 bytes, the size the loader reports for XGL4 in
    // the test above, so the samples take both ends of that span and a point between.
    for (int address : {0x800, 0x1234, 0x1F80B})
        EXPECT_EQ(image->ProgramData().GetByte(address), glass->ProgramData().GetByte(address));
    EXPECT_EQ(image->WriteRanges().GetItem(0).Last, 0x1F80B);
    EXPECT_EQ(Loader->GetAvailableBuild(*module), 0x1917);
    // Switching back needs no reload; the next query returns to the panel's own image.
    FlashXGL4 = false;
    EXPECT_EQ(Loader->GetAvailableBuild(*module), 0x1845);
}

// IsUpgradable refuses the builds marked as excluded in the release history: 0x1534 and 0x1817
// are, 0x1535 is not. Build 0 and 0x1999 pass as well. It does not ask for an image: XBT8 passes
// at 0x0736 although its flash list is empty, and HasUpgradeFor answers that other question.
TEST_F(Catalogue, UpgradeChecksFollowTheHistory)
{
    EXPECT_FALSE(Loader->IsUpgradable(*Module(XSH1C, 0x1534)));
    EXPECT_TRUE(Loader->IsUpgradable(*Module(XSH1C, 0x1535)));
    EXPECT_FALSE(Loader->IsUpgradable(*Module(XSH1C, 0x1817)));
    EXPECT_TRUE(Loader->IsUpgradable(*Module(XSH1C, 0)));
    EXPECT_TRUE(Loader->IsUpgradable(*Module(XSH1C, 0x1999)));
    EXPECT_TRUE(Loader->IsUpgradable(*Module(XBT8, 0x0736)));
}

// The comparison is strict, so a module at 0x1719 is told about 0x1720 but not about its own
// build. Builds without a note are left out: XGL2 also has 0x1803 in its history, later than both,
// and it does not appear.
TEST_F(Catalogue, NewerNotedBuildsInHistoryOrder)
{
    const auto builds = [](const TFirmwareHistoryList &list) {
        std::vector<int> result;
        for (int i = 0; i < list.GetCount(); ++i)
            result.push_back(list.GetItem(i)->GetBuild());
        return result;
    };
    EXPECT_EQ(builds(*Loader->GetNewerNotedBuilds(*Module(XGL2, 0x1700))), (std::vector<int>{0x1719, 0x1720}));
    EXPECT_EQ(builds(*Loader->GetNewerNotedBuilds(*Module(XGL2, 0x1719))), (std::vector<int>{0x1720}));
    EXPECT_TRUE(builds(*Loader->GetNewerNotedBuilds(*Module(XGL2, 0x1720))).empty());
    const std::unique_ptr<TFirmwareHistoryList> shutter = Loader->GetNewerNotedBuilds(*Module(XSH1C, 0x1900));
    // Asserted, since the lines below take item 0.
    ASSERT_EQ(builds(*shutter), (std::vector<int>{0x1934}));
    // The list refers to entries that belong to the loader's history, so it must not be used after
    // the loader is gone.
    EXPECT_FALSE(shutter->IsOwning());
    EXPECT_EQ(shutter->GetItem(0)->GetReleaseNote(), QStringLiteral("Fixes issue with the 'On delay' parameter in actions."));
    EXPECT_TRUE(builds(*Loader->GetNewerNotedBuilds(*Module(XBT8, 0))).empty());
}

// ---------------------------------------------------------------------------
// Where the library comes from

TEST(FirmcrateLibrary, LoadsOnlyFromTheGivenFolder)
{
    const TFirmcrateLibrary library(LibraryFolder());
    ASSERT_TRUE(library.IsLoaded()) << library.ErrorString().toStdString();
    // An image is found by its exact name: a name the library lacks gives no value, and so does
    // the right name in lower case.
    EXPECT_TRUE(library.ReadImage(QStringLiteral("XGL4")));
    EXPECT_FALSE(library.ReadImage(QStringLiteral("XGL4D")));
    EXPECT_FALSE(library.ReadImage(QStringLiteral("xgl4")));

    // A library on the ordinary search path (or in the working folder) is
    // never picked up in place of the program folder's.
    const QTemporaryDir empty;
    // The search path and the working folder belong to the whole process. Both are put back before
    // the results are checked, so the other tests run with the old ones.
    const QByteArray path = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", LibraryFolder().toLocal8Bit());
    const QString working = QDir::currentPath();
    QDir::setCurrent(LibraryFolder());
    // Both objects are made while the real library can be reached through the search path and the
    // working folder. The first is given an empty folder; the second is given a relative one that
    // does contain the library at this moment and must be refused all the same.
    const TFirmcrateLibrary planted(empty.path());
    const TFirmcrateLibrary relative(QStringLiteral("."));
    QDir::setCurrent(working);
    qputenv("LD_LIBRARY_PATH", path);
    EXPECT_FALSE(planted.IsLoaded());
    EXPECT_FALSE(planted.ReadImage(QStringLiteral("XGL4")));
    EXPECT_FALSE(relative.IsLoaded());
    EXPECT_FALSE(TFirmcrateLibrary(QString()).IsLoaded());
}

// IsLoaded means that a catalogue was delivered, not that it holds images. Without a library the
// queries answer with an empty list, 0, false or null and do not wait or throw.
TEST(FirmcrateLibrary, MissingLibraryGivesAnEmptyCatalogue)
{
    const QTemporaryDir empty;
    const std::unique_ptr<TFirmwareLoader> loader = LibraryLoader(empty.path());
    EXPECT_EQ(loader->WaitForFirmwareList().GetCount(), 0);
    EXPECT_TRUE(loader->IsLoaded());
    const std::unique_ptr<TModule> module = Module(XGL2, 0x1319);
    EXPECT_EQ(loader->GetFlashList(*module)->GetCount(), 0);
    EXPECT_EQ(loader->GetAvailableBuild(*module), 0);
    EXPECT_FALSE(loader->HasUpgradeFor(*module));
    EXPECT_EQ(loader->PreparedMotionPanelImage(), nullptr);
    // The history is built in even so.
    EXPECT_EQ(loader->GetTypeHistoryBuilds(XRX8), (std::vector<int>{0x1525, 0x1936}));
}

// The same library as in the other tests with another phrase, so that whatever is missing here is
// missing because of the phrase.
TEST(FirmcrateLibrary, WrongPassPhraseReadsNoImage)
{
    TDebugLines lines;
    TFirmwareLoader::TOptions options;
    options.Source = [] { return std::make_unique<TFirmcrateLibrary>(LibraryFolder()); };
    options.PassPhrase = QByteArrayLiteral("NotTheOne!");
    const TFirmwareLoader loader(std::move(options));
    const TModuleFirmwareList &list = loader.WaitForFirmwareList();
    for (const TFirmwareImageEntry &entry : FirmwareImageTable)
        EXPECT_FALSE(list.FindTypeFirmwares(entry.Type).HasFirmwares()) << entry.Name;
    // One line says why and names the library's file; no line per image
    // with what the cipher made of it.
    const QStringList all = lines.Lines();
    // The line is expected to name the file with links resolved, so the path is made canonical
    // before the comparison; a build folder reached through a link would not match otherwise.
    const QString file = QFileInfo(QDir(LibraryFolder()).filePath(TFirmcrateLibrary::FileName())).canonicalFilePath();
    const QStringList said = all.filter(QStringLiteral("could not be deciphered with this program's pass phrase"));
    ASSERT_EQ(said.size(), 1) << all.join('\n').toStdString();
    EXPECT_TRUE(said.front().contains(file)) << said.front().toStdString();
    EXPECT_TRUE(all.filter(QStringLiteral("Invalid start code")).isEmpty()) << all.join('\n').toStdString();
    EXPECT_TRUE(all.filter(QStringLiteral("image skipped")).isEmpty()) << all.join('\n').toStdString();
    // The windows tell it from a library without images by the images that
    // were there but did not decipher; an image the library lacks is none.
    const QStringList undeciphered = loader.UndecipheredImages();
    EXPECT_TRUE(undeciphered.contains(QStringLiteral("XGL4"))) << undeciphered.join(' ').toStdString();
    EXPECT_TRUE(undeciphered.contains(QStringLiteral("XEG1"))) << undeciphered.join(' ').toStdString();
    EXPECT_FALSE(undeciphered.contains(QStringLiteral("XBT8B"))) << undeciphered.join(' ').toStdString();
}

// ---------------------------------------------------------------------------
// The threads

// Serves generated images slowly, one at a time, counting the reads.
class TSlowSource : public IFirmwareImageSource
{
public:
    // The counter is held by reference and is increased on the loader's thread, so tests declare
    // it before the loader. The same image is returned for every name, which leaves it to the
    // loader to refuse it for types it does not fit.
    TSlowSource(std::atomic_int &reads, std::chrono::milliseconds delay, QByteArray image)
        : m_reads(reads), m_delay(delay), m_image(std::move(image))
    {
    }
    std::optional<QByteArray> ReadImage(const QString &) const override
    {
        // Counted before the pause: a test that sees the count leave 0 knows that a read is under
        // way and that the loader is still busy.
        ++m_reads;
        std::this_thread::sleep_for(m_delay);
        return m_image;
    }

private:
    std::atomic_int &m_reads;
    std::chrono::milliseconds m_delay;
    QByteArray m_image;
};

// An image the loader accepts for the table rows with this processor, enciphered with the phrase
// the loaders here use.
QByteArray EncipheredImage(std::uint16_t processor, int build)
{
    return EncipherImageText(ImageGenerator::GenerateIntelHex({processor, false, build, 9}), PassPhrase);
}

// With 2 ms for each of 49 reads, loading takes about a tenth of a second, long enough for the
// callers to arrive while it runs. The callers count their successes in an atomic, and the test
// compares the total once all have been joined.
TEST(LoaderThread, WaitingCallersReturnOnceTheCatalogueIsDelivered)
{
    std::atomic_int reads{0};
    const QByteArray image = EncipheredImage(0x6047, 0x1917);
    TFirmwareLoader::TOptions options;
    options.Source = [&reads, image] { return std::make_unique<TSlowSource>(reads, std::chrono::milliseconds(2), image); };
    options.PassPhrase = PassPhrase;
    // The motion panels ask for the prepared image, which must come with
    // the catalogue.
    options.FlashXGL4Firmware = [] { return true; };
    const TFirmwareLoader loader(std::move(options));
    const std::unique_ptr<TModule> motionPanel = Module(XGL4M, 0x1612);

    // Queries from several threads while the images are read: those that
    // need images wait, the others answer at once.
    std::atomic_int answered{0};
    std::vector<std::unique_ptr<TModule>> modules;
    for (int i = 0; i < 4; ++i)
        modules.push_back(Module(i % 2 ? XSH1C : XRL1C, 0x1500));
    std::vector<std::thread> callers;
    // The module pointer is taken when the thread is created, so a caller does not read i, which
    // the loop goes on changing. The rest is captured by reference and outlives the threads, as
    // they are joined below.
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&loader, &answered, &motionPanel, module = modules[static_cast<size_t>(i)].get()] {
            (void)loader.IsLoaded();
            (void)loader.GetFlashList(*motionPanel);
            (void)loader.GetTypeHistoryBuilds(module->GetTypeId());
            (void)loader.IsUpgradable(*module);
            // The build of the generated image can be known only after loading, so a caller that
            // gets 0x1917 has waited; IsLoaded must then be true as well.
            if (loader.GetAvailableBuild(*module) == 0x1917 && loader.IsLoaded())
                ++answered;
        });
    const TModuleFirmwareList &list = loader.WaitForFirmwareList();
    for (std::thread &caller : callers)
        caller.join();
    EXPECT_EQ(answered.load(), 4);
    // Only the 0x6047 rows of the table take the image.
    EXPECT_EQ(list.FindTypeFirmwares(XRL1C).GetCount(), 2);
    EXPECT_EQ(list.FindTypeFirmwares(XGL4).GetCount(), 0);
    // A full load asks the source 49 times. The two stop tests below use the same number as their
    // upper limit, so all three change together when the image table grows.
    EXPECT_EQ(reads.load(), 49);
}

// At 100 ms a read the full load would take nearly five seconds, so a stop after the first read
// falls well before the end. The waiter may start waiting before or after Stop takes effect, and
// has to return in both cases.
TEST(LoaderThread, StopDuringLoadingEndsAtTheNextImage)
{
    std::atomic_int reads{0};
    const QByteArray image = EncipheredImage(0x6047, 0x1917);
    TFirmwareLoader::TOptions options;
    options.Source = [&reads, image] { return std::make_unique<TSlowSource>(reads, std::chrono::milliseconds(100), image); };
    options.PassPhrase = PassPhrase;
    auto loader = std::make_unique<TFirmwareLoader>(std::move(options));
    // Without this the stop could come before the first read and would not test an interrupted
    // load.
    while (reads.load() == 0)
        std::this_thread::yield();
    std::thread waiter([&loader] { loader->WaitForFirmwareList(); });
    loader->Stop();
    waiter.join();
    // A stopped loader counts as loaded too, with whatever it had read; otherwise the waiter would
    // hang.
    EXPECT_TRUE(loader->IsLoaded());
    EXPECT_LT(reads.load(), 49);
    // Destroying a loader that was already stopped must work as well.
    loader.reset();
}

TEST(LoaderThread, DestroyingTheLoaderWhileLoadingJoinsTheThread)
{
    std::atomic_int reads{0};
    const QByteArray image = EncipheredImage(0x6047, 0x1917);
    TFirmwareLoader::TOptions options;
    options.Source = [&reads, image] { return std::make_unique<TSlowSource>(reads, std::chrono::milliseconds(100), image); };
    options.PassPhrase = PassPhrase;
    {
        // The inner scope runs the destructor while images are still being read. The counter is
        // compared after that, when the joined thread can no longer change it.
        const TFirmwareLoader loader(std::move(options));
        while (reads.load() == 0)
            std::this_thread::yield();
    }
    EXPECT_LT(reads.load(), 49);
}

// With Start off there is no loading to wait for, and the waiter would block for good if Stop did
// not deliver an empty catalogue itself.
TEST(LoaderThread, ALoaderNeverStartedDeliversAnEmptyCatalogueWhenStopped)
{
    TFirmwareLoader::TOptions options;
    options.Start = false;
    TFirmwareLoader loader(std::move(options));
    EXPECT_FALSE(loader.IsLoaded());
    std::thread waiter([&loader] { EXPECT_EQ(loader.WaitForFirmwareList().GetCount(), 0); });
    loader.Stop();
    waiter.join();
    EXPECT_TRUE(loader.IsLoaded());
}

// ---------------------------------------------------------------------------
// Modules made of several images

// Enciphered images by name, served at once.
class TMapSource : public IFirmwareImageSource
{
public:
    explicit TMapSource(std::map<QString, QByteArray> images) : m_images(std::move(images)) {}
    std::optional<QByteArray> ReadImage(const QString &name) const override
    {
        const auto found = m_images.find(name);
        // No value means that the library does not have the image, which is not the same as an
        // image that fails to decipher.
        return found == m_images.end() ? std::nullopt : std::optional<QByteArray>(found->second);
    }

private:
    std::map<QString, QByteArray> m_images;
};

QByteArray Encipher(const std::string &text)
{
    return EncipherImageText(text, PassPhrase);
}

// The two halves of an XAI4 module, each with the processor its row in the image table asks for.
// They are kept as plain text so that a case can spoil a record before the image is enciphered.
const std::string AnalogMainHex = ImageGenerator::GenerateIntelHex({0xE059, true, 0x1950, 3});
const std::string AnalogConverterHex = ImageGenerator::GenerateIntelHex({0x6061, false, 0x1818, 4});

struct TSetCase
{
    const char *Name;
    std::map<QString, std::string> Images; // plain Intel HEX by name
    std::vector<QString> FlashList;        // of an XAI4 module
    QString Line;                          // a line containing this; empty: none about the set
};

void PrintTo(const TSetCase &c, std::ostream *os) { *os << c.Name; }

class AnalogPair : public ::testing::TestWithParam<TSetCase>
{
};

// An XAI4 module needs both of its images, so one alone must not be offered: a lone XAI4_BRINDO
// gives an empty flash list and no upgrade, with one line naming the image that is missing.
TEST_P(AnalogPair, IsOfferedWholeOrNotAtAll)
{
    const TSetCase &c = GetParam();
    std::map<QString, QByteArray> images;
    for (const auto &[name, hex] : c.Images)
        images[name] = Encipher(hex);
    TDebugLines lines;
    TFirmwareLoader::TOptions options;
    options.Source = [images] { return std::make_unique<TMapSource>(images); };
    options.PassPhrase = PassPhrase;
    const TFirmwareLoader loader(std::move(options));
    // The lines about incomplete sets are written during loading, so they are complete after this
    // wait.
    loader.WaitForFirmwareList();
    const std::unique_ptr<TModule> module = Module(XAI4, 0x1738);
    EXPECT_EQ(Names(*loader.GetFlashList(*module)), c.FlashList);
    EXPECT_EQ(loader.HasUpgradeFor(*module), !c.FlashList.empty());
    const QStringList about = lines.Lines().filter(QStringLiteral("the module needs"));
    if (c.Line.isEmpty()) {
        EXPECT_TRUE(about.isEmpty()) << about.join('\n').toStdString();
    } else {
        ASSERT_EQ(about.size(), 1) << lines.Lines().join('\n').toStdString();
        EXPECT_TRUE(about.front().contains(c.Line)) << about.front().toStdString();
    }
}

// ConverterRefused expects the same line as ConverterMissing: the converter image deciphers, but
// its seventh-argument checksum change makes it unusable, and the main image is dropped just as if
// the other were absent. With neither image there is nothing to complain about. The names become
// part of the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, AnalogPair,
    ::testing::Values(
        TSetCase{"BothSound", {{"XAI4_BRINDO", AnalogMainHex}, {"XAI4_AD", AnalogConverterHex}},
                 {"XAI4_BRINDO", "XAI4_AD"}, {}},
        TSetCase{"ConverterMissing", {{"XAI4_BRINDO", AnalogMainHex}}, {},
                 QStringLiteral("Firmware images XAI4_BRINDO skipped: the module needs XAI4_AD as well")},
        TSetCase{"MainMissing", {{"XAI4_AD", AnalogConverterHex}}, {},
                 QStringLiteral("Firmware images XAI4_AD skipped: the module needs XAI4_BRINDO as well")},
        TSetCase{"ConverterRefused",
                 {{"XAI4_BRINDO", AnalogMainHex}, {"XAI4_AD", ImageGenerator::CorruptChecksum(AnalogConverterHex, 7)}},
                 {}, QStringLiteral("Firmware images XAI4_BRINDO skipped: the module needs XAI4_AD as well")},
        TSetCase{"NeitherIsNoComplaint", {}, {}, {}}),
    [](const ::testing::TestParamInfo<TSetCase> &info) { return std::string(info.param.Name); });

// An exception that left the loader's thread would end the program. The loader has to catch it and
// still deliver an empty catalogue, or the waiting caller would not return.
TEST(LoaderThread, FailingSourceStillDeliversTheCatalogue)
{
    TFirmwareLoader::TOptions options;
    options.Source = []() -> std::unique_ptr<IFirmwareImageSource> { throw Exception(QStringLiteral("no source")); };
    const TFirmwareLoader loader(std::move(options));
    EXPECT_EQ(loader.WaitForFirmwareList().GetCount(), 0);
}

} // namespace

} // namespace
} // namespace firmware_catalogue_test
