// The program without firmware images: the library that ships holds none, or
// holds images enciphered under another pass phrase than the program's. The
// module menu's upgrade command and the "Mises à jour" window say which of
// the two it is and name the library, instead of an answer about the
// module's type or an empty list without a word.
#include "TestMain.h"
#include "FirmwareTesting.h"
#include "firmware/FirmwareCatalogueInstall.h"
#include "firmware/FirmwareLoader.h"
#include "firmware/FirmwareUpgradeSelectionForm.h"

#include <QDir>
#include <QLabel>
#include <QTest>

namespace no_firmware_images_test {

const QString NoneInstalled = QStringLiteral("Aucune image de micrologiciel n'est installée");
const QString NotDeciphered = QStringLiteral("Les images de micrologiciel de la bibliothèque");

struct TLibraryCase
{
    const char *Name;
    // The library of the tests, read under another pass phrase than the
    // one its images were enciphered with; else a library giving no image.
    bool OtherPassPhrase;
    const QString &Says;
    const QString &DoesNotSay;
};

void PrintTo(const TLibraryCase &c, std::ostream *out)
{
    *out << c.Name;
}

const TLibraryCase LibraryCases[] = {
    {"NoImage", false, NoneInstalled, NotDeciphered},
    {"OtherPassPhrase", true, NotDeciphered, NoneInstalled},
};

class NoFirmwareImages : public FirmwareWindowTest, public ::testing::WithParamInterface<TLibraryCase>
{
protected:
    NoFirmwareImages()
    {
        if (GetParam().OtherPassPhrase) {
            // The program's own loader over a library that is there.
            const QString folder = TestBuildPath(FIRMWARE_TEST_LIBRARY_DIR);
            loader = CreateFirmwareLoader(folder, QByteArrayLiteral("NotTheOne!"));
            location = QDir(folder).filePath(TFirmcrateLibrary::FileName());
        } else {
            TFirmwareLoader::TOptions options;
            // The library is there but gives no image.
            options.Source = [] { return std::unique_ptr<IFirmwareImageSource>(); };
            options.PassPhrase = QByteArrayLiteral(FIRMWARE_TEST_PASS_PHRASE);
            location = QDir::cleanPath(QStringLiteral("/opt/tarnwell/libfirmcrate.so"));
            options.Location = location;
            loader = std::make_unique<TFirmwareLoader>(std::move(options));
        }
        loader->WaitForFirmwareList();
        seams = std::make_unique<TFirmwareSeams>(*loader);
    }
    ~NoFirmwareImages() override
    {
        form.reset();
        seams.reset();
        loader.reset();
    }

    // What the text must say, and the library it must name.
    void ExpectTheText(const QString &text) const
    {
        EXPECT_TRUE(text.startsWith(GetParam().Says)) << text.toStdString();
        EXPECT_FALSE(text.contains(GetParam().DoesNotSay)) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(location))) << text.toStdString();
    }

    QString location;
    std::unique_ptr<TFirmwareLoader> loader;
    std::unique_ptr<TFirmwareSeams> seams;
};

INSTANTIATE_TEST_SUITE_P(Library, NoFirmwareImages, ::testing::ValuesIn(LibraryCases),
                         [](const ::testing::TestParamInfo<TLibraryCase> &info) { return info.param.Name; });

TEST_P(NoFirmwareImages, TheModuleMenuSaysWhyAndNamesTheLibrary)
{
    AddSimModule(XRL1C, 0x2A, 0x202A, 0x1400);
    Connect();
    TModule *module = AddModule(XRL1C, 0x2A, 0x202A, 0x1400);
    form->RebuildNavigator();
    form->Selection().Modules = {module};
    EXPECT_FALSE(loader->HasImages());
    ui.Acknowledge(GetParam().Says);
    ASSERT_TRUE(Run("actFirmwareUpdate"));
    ASSERT_EQ(ui.MessageTexts().size(), 1);
    ExpectTheText(ui.MessageTexts().front());
    EXPECT_FALSE(ui.MessageTexts().front().contains(QStringLiteral("n'est pas disponible pour ce type de module")));
}

TEST_P(NoFirmwareImages, TheUpdatesWindowSaysWhyAndNamesTheLibrary)
{
    AddModule(XRL1C, 0x2A, 0x202A, 0x1400);
    TFirmwareUpgradeSelectionForm wizard(project(), nullptr, loader.get());
    wizard.show();
    auto *notice = wizard.findChild<QLabel *>(QStringLiteral("lblNoImages"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    ExpectTheText(notice->text());
    // The page's instruction is whole at the window's default size, once
    // the header has been fitted to it after the show.
    EXPECT_TRUE(QTest::qWaitFor([&] { return SubTitleWhole(wizard); }, 5000));
    SaveScreenshot(wizard, GetParam().OtherPassPhrase ? "firmware-upgrade-wizard-undeciphered-images"
                                                       : "firmware-upgrade-wizard-no-images");
    wizard.hide();
}

} // namespace no_firmware_images_test
