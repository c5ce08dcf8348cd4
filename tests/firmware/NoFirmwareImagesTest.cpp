// The program without firmware images (the library that ships holds none):
// the module menu's upgrade command and the "Mises à jour" window say that
// no image is installed and where the program looks for them, instead of
// an answer about the module's type or an empty list without a word.
#include "TestMain.h"
#include "FirmwareTesting.h"
#include "firmware/FirmwareCatalogueInstall.h"
#include "firmware/FirmwareLoader.h"
#include "firmware/FirmwareUpgradeSelectionForm.h"

#include <QDir>
#include <QLabel>
#include <QTest>

namespace no_firmware_images_test {

class NoFirmwareImages : public FirmwareWindowTest
{
protected:
    NoFirmwareImages()
    {
        TFirmwareLoader::TOptions options;
        // The library is there but gives no image.
        options.Source = [] { return std::unique_ptr<IFirmwareImageSource>(); };
        options.PassPhrase = QByteArrayLiteral("TestImages");
        options.Location = Location();
        loader = std::make_unique<TFirmwareLoader>(std::move(options));
        loader->WaitForFirmwareList();
        seams = std::make_unique<TFirmwareSeams>(*loader);
    }
    ~NoFirmwareImages() override
    {
        form.reset();
        seams.reset();
        loader.reset();
    }

    static QString Location() { return QDir::cleanPath(QStringLiteral("/opt/tarnwell/libfirmcrate.so")); }

    std::unique_ptr<TFirmwareLoader> loader;
    std::unique_ptr<TFirmwareSeams> seams;
};

TEST_F(NoFirmwareImages, TheModuleMenuSaysNoImageIsInstalledAndWhere)
{
    AddSimModule(XRL1C, 0x2A, 0x202A, 0x1400);
    Connect();
    TModule *module = AddModule(XRL1C, 0x2A, 0x202A, 0x1400);
    form->RebuildNavigator();
    form->Selection().Modules = {module};
    EXPECT_FALSE(loader->HasImages());
    ui.Acknowledge(QStringLiteral("Aucune image de micrologiciel n'est installée"));
    ASSERT_TRUE(Run("actFirmwareUpdate"));
    ASSERT_EQ(ui.MessageTexts().size(), 1);
    const QString text = ui.MessageTexts().front();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(Location()))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("n'est pas disponible pour ce type de module")));
}

TEST_F(NoFirmwareImages, TheUpdatesWindowSaysNoImageIsInstalledAndWhere)
{
    TModule *module = AddModule(XRL1C, 0x2A, 0x202A, 0x1400);
    (void)module;
    TFirmwareUpgradeSelectionForm wizard(project(), nullptr, loader.get());
    wizard.show();
    QTest::qWait(100);
    auto *notice = wizard.findChild<QLabel *>(QStringLiteral("lblNoImages"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().startsWith(QStringLiteral("Aucune image de micrologiciel n'est installée")));
    EXPECT_TRUE(notice->text().contains(QDir::toNativeSeparators(Location())));
    // The page's instruction is whole at the window's default size.
    const QString instruction = wizard.currentPage()->subTitle();
    int labels = 0;
    for (QLabel *label : wizard.findChildren<QLabel *>()) {
        if (label->text() != instruction)
            continue;
        ++labels;
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_GE(label->parentWidget()->height(), label->geometry().bottom());
    }
    EXPECT_EQ(labels, 1);
    SaveScreenshot(wizard, "firmware-upgrade-wizard-no-images");
    wizard.hide();
}

} // namespace no_firmware_images_test
