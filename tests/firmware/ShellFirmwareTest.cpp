// The firmware catalogue as the program installs it: the shell's seams
// answer from one loader (about box, add-module dialog, navigator hints, the
// supported-build check before synchronising), and modules scanned from the
// simulated installation over a real pseudo-terminal get their flash lists.
#include "TestMain.h"
#include "firmware/FirmwareCatalogueInstall.h"
#include "firmware/FirmwareLoader.h"

#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"
#include "app/dialogs/AboutBox.h"
#include "app/dialogs/AddModuleDialog.h"
#include "app/dialogs/SoftwareUpdateForm.h"
#include "app/project/ProjectQueries.h"
#include "app/services/FirmwareCatalogueSeam.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModuleCommands.h"
#include "app/shell/Navigator.h"
#include "app/shell/NavigatorModel.h"
#include "app/shell/StartupWindows.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"

#include <QComboBox>
#include <map>
#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace shell_firmware_test {
namespace {

namespace {

// Puts a loader over a small test library in place as the program's firmware catalogue, then
// checks what the shell makes of it. The fixture owns the loader and the seams that publish it,
// and takes the seams down first. Tests that need scanned modules add them to the simulated
// installation, set expectedModules and call OpenScanned, in that order. Dialogs are read by
// watcher callbacks while they are shown and dismissed by a zero timer. The final test works
// without the fixture: it installs the program's own catalogue and removes it through the shutdown
// handler.
QString LibraryFolder()
{
    return TestBuildPath(FIRMWARE_TEST_LIBRARY_DIR);
}

// Source is a factory, so the library object is created when the loader asks for it and not here.
std::unique_ptr<TFirmwareLoader> TestLibraryLoader()
{
    TFirmwareLoader::TOptions options;
    options.Source = [] { return std::make_unique<TFirmcrateLibrary>(LibraryFolder()); };
    options.PassPhrase = QByteArrayLiteral(FIRMWARE_TEST_PASS_PHRASE);
    return std::make_unique<TFirmwareLoader>(std::move(options));
}

// Keeps the order of the list, so comparisons against the result check the order of the images
// too.
std::vector<QString> Names(const TFirmwaresFlashList &list)
{
    std::vector<QString> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetItem(i)->GetName());
    return names;
}

class FirmwareShell : public ProjectTest
{
protected:
    // The seams are built on a reference to the loader, so the loader has to exist first.
    FirmwareShell()
    {
        store.Start();
        loader = TestLibraryLoader();
        seams = std::make_unique<TFirmwareSeams>(*loader);
    }
    // Withdraws the seams before the loader they refer to goes away. Resetting them again is
    // harmless when a test has already done so.
    ~FirmwareShell() override
    {
        seams.reset();
        loader.reset();
    }

    // Adds a device to the simulated installation, not to the project; the project learns of it by
    // scanning. The build is set here so that the scan can read it, and is narrowed to 16 bits.
    sim::Module &AddModule(TModuleType type, std::uint8_t address, int build)
    {
        sim::Module &module = pty.AddModule(type, address, 16);
        module.build = static_cast<std::uint16_t>(build);
        return module;
    }

    // An open project in the main window, scanned from the installation.
    void OpenScanned(TMainForm &form)
    {
        form.Project().SetFileName(Path(QStringLiteral("Firmware.tnp")));
        ASSERT_TRUE(form.Project().CreateNew());
        form.ProjectOpened();
        form.show();
        pty.Connect(form.Project());
        // The actions are refreshed after connecting, since the scan action must be enabled before
        // it is triggered.
        form.UpdateActions();
        ASSERT_TRUE(form.Action(QStringLiteral("actScan"))->isEnabled());
        form.Action(QStringLiteral("actScan"))->trigger();
        // The scan goes on after the trigger returns. The wait ends only when the count equals
        // expectedModules, so that field must match the number of modules added.
        ASSERT_TRUE(sim::SpinUntil([&] { return form.Project().Modules().GetCount() == expectedModules; }, 10000));
        // Gives the tree its rows for the scanned modules, which Hint searches.
        form.Navigator()->RebuildNavigator();
    }

    // The tool-tip of the navigator's cell of Module in Column.
    static QString Hint(TMainForm &form, const TModule &module, int column)
    {
        QAbstractItemModel *model = form.Navigator()->Tree()->model();
        // The invalid index stands for the root, and the queue makes this a breadth-first walk.
        // Children are looked up under column 0; the wanted column is applied only to the matching
        // row.
        QModelIndexList pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                if (NodeOfIndex(index).Module() == &module)
                    return model->index(row, column, parent).data(Qt::ToolTipRole).toString();
                pending << index;
            }
        }
        // A text distinct from the empty string, so a module without a row can't pass for one
        // without a hint.
        return QStringLiteral("<module not shown>");
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    TScopedShellFlags shellFlags;
    TPtyInstallation pty;
    // Has to be set before OpenScanned, which waits for this count.
    int expectedModules = 0;
    std::unique_ptr<TFirmwareLoader> loader;
    std::unique_ptr<TFirmwareSeams> seams;
};

TEST_F(FirmwareShell, TheSeamsAnswerFromTheOneLoaderAndGoWithIt)
{
    EXPECT_EQ(FirmwareCatalogue(), loader.get());
    EXPECT_EQ(LatestReleasedBuild(XGL2), 0x1917);
    EXPECT_EQ(LatestImageBuild(XGL2), 0x1917);
    EXPECT_EQ(LatestReleasedBuild(XSH2), 0x0816);
    // -1 means no build. XSH2 has a released build in the history but no image in the library,
    // while XTM1B has no released build.
    EXPECT_EQ(LatestImageBuild(XSH2), -1);
    EXPECT_EQ(LatestReleasedBuild(XTM1B), -1);

    // The supported-build check: the history's newest build of the type.
    const std::unique_ptr<TModule> newer = TModuleFactory::CreateModule(XGL2);
    // One above the newest released build, 0x1917, is unsupported; the newest itself is still
    // supported.
    newer->SetBuild(0x1918);
    EXPECT_FALSE(IsModuleBuildSupported(*newer));
    newer->SetBuild(0x1917);
    EXPECT_TRUE(IsModuleBuildSupported(*newer));

    seams.reset();
    EXPECT_EQ(FirmwareCatalogue(), nullptr);
    newer->SetBuild(0x1918);
    // With no catalogue there is nothing to compare with, so the build refused above now passes.
    EXPECT_TRUE(IsModuleBuildSupported(*newer));
}

TEST_F(FirmwareShell, ScannedModulesGetTheirFlashLists)
{
    // These two builds lie on either side of a boundary: 0x1319 gets the NEWPCB image and 0x1318
    // the OLDPCB one.
    AddModule(XGL2, 0x10, 0x1319);
    AddModule(XGL2, 0x11, 0x1318);
    AddModule(XAI4, 0x12, 0x1738);
    AddModule(XBT8, 0x13, 0x0736);
    expectedModules = 4;
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenScanned(form));
    const TModules &modules = form.Project().Modules();
    const auto flash = [&](std::uint8_t address) {
        const TModule *module = modules.FindByAddress(address);
        EXPECT_NE(module, nullptr) << int(address);
        // A lambda that returns a value can't use ASSERT, so a missing module is reported and then
        // yields an empty list instead of a null dereference.
        return module ? Names(*loader->GetFlashList(*module)) : std::vector<QString>{};
    };
    EXPECT_EQ(modules.FindByAddress(0x10)->GetBuild(), 0x1319);
    EXPECT_EQ(flash(0x10), (std::vector<QString>{"XGL2_NEWPCB"}));
    EXPECT_EQ(flash(0x11), (std::vector<QString>{"XGL2_OLDPCB"}));
    EXPECT_EQ(flash(0x12), (std::vector<QString>{"XAI4_BRINDO", "XAI4_AD"}));
    EXPECT_TRUE(flash(0x13).empty());
    // The available build follows the module's own flash list: 0x1916 here, although the newest
    // XGL2 image is 0x1917.
    EXPECT_EQ(loader->GetAvailableBuild(*modules.FindByAddress(0x11)), 0x1916);
    form.Project().BusWrapper().CloseBus();
}

TEST_F(FirmwareShell, TheNavigatorShowsTheFirmwareHints)
{
    AddModule(XGL2, 0x10, 0x1700);
    AddModule(XGL2, 0x11, 0x1917);
    AddModule(XSH1C, 0x12, 0x1900);
    expectedModules = 3;
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenScanned(form));
    // Hints stay empty until the images are loaded, so reading them earlier would depend on
    // timing.
    loader->WaitForFirmwareList();
    const TModules &modules = form.Project().Modules();
    const QString note1 = QString::fromUtf8(
        "Correction de bugs concernant sélection de banque de mémoire (utilisé p.ex. dans les étapes de programme)");
    const QString older = Hint(form, *modules.FindByAddress(0x10), 3);
    EXPECT_TRUE(older.startsWith(QStringLiteral("Firmware update recommandé"))) << older.toStdString();
    EXPECT_EQ(older.count(note1), 2) << "1719 and 1720 carry the note";
    // A module already at the newest build gets an empty hint, which also proves that its row was
    // found.
    EXPECT_EQ(Hint(form, *modules.FindByAddress(0x11), 3), QString());
    EXPECT_TRUE(Hint(form, *modules.FindByAddress(0x12), 3)
                    .contains(QStringLiteral("Fixes issue with the 'On delay' parameter in actions.")));
    form.Navigator()->Tree()->expandAll();
    form.resize(1100, 500);
    SaveScreenshot(form, "firmware-navigator");
    form.Project().BusWrapper().CloseBus();
}

TEST_F(FirmwareShell, TheNavigatorShowsNoHintUntilTheImagesAreLoaded)
{
    // A catalogue still loading: the paint path asks IsLoaded and shows
    // nothing firmware-related.
    seams.reset();
    TFirmwareLoader::TOptions options;
    // Keeps the loader from starting, which holds it in the not yet loaded state for as long as
    // the test needs.
    options.Start = false;
    TFirmwareLoader loading(std::move(options));
    // Declared after the loader and therefore destroyed before it.
    const TFirmwareSeams installed(loading);
    AddModule(XGL2, 0x10, 0x1700);
    expectedModules = 1;
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenScanned(form));
    EXPECT_EQ(Hint(form, *form.Project().Modules().FindByAddress(0x10), 3), QString());
    loading.Stop();
    // The same row now gives a hint although the navigator was not rebuilt, so the text is worked
    // out when it is asked for.
    EXPECT_FALSE(Hint(form, *form.Project().Modules().FindByAddress(0x10), 3).isEmpty());
    form.Project().BusWrapper().CloseBus();
}

TEST_F(FirmwareShell, TheAboutBoxShowsReleasedAndCarriedBuilds)
{
    TScopedUnreleasedModules released(false);
    TMainForm form;
    form.show();
    std::map<QString, std::pair<QString, QString>> rows;
    // Starts with the failing value, so the later check passes only if the callback really read
    // the label.
    bool noLibraryNote = true;
    TShownWatcher<TAboutBox> watcher([&](TAboutBox &box) {
        noLibraryNote = box.lblNoFirmwareLibrary->isVisible();
        QAbstractItemModel *m = box.VTT->model();
        // Keyed by the type name in column 0; columns 1 and 2 hold the released build and the
        // build of the carried image.
        for (int row = 0; row < m->rowCount(); ++row)
            rows[m->index(row, 0).data().toString()] = {m->index(row, 1).data().toString(),
                                                        m->index(row, 2).data().toString()};
        // Deferred so that the box is closed from its event loop, after this callback has
        // returned.
        QTimer::singleShot(0, &box, [&box] {
            SaveScreenshot(box, "firmware-about-box");
            box.reject();
        });
    });
    form.Action(QStringLiteral("actShowAboutDlg"))->trigger();
    ASSERT_FALSE(rows.empty()) << "the about box was not shown";
    EXPECT_FALSE(noLibraryNote);
    using Row = std::pair<QString, QString>;
    EXPECT_EQ(rows["XGL2"], Row("1917", "1917"));
    // The two columns may differ: the history knows 1917 while the library carries 1845. A dash
    // means no usable image.
    EXPECT_EQ(rows["XGL4M"], Row("1917", "1845"));
    EXPECT_EQ(rows["XAI4"], Row("1950", "1950"));
    EXPECT_EQ(rows["XBT8"], Row("0736", "-"));
    // Its image is broken and never joined the catalogue.
    EXPECT_EQ(rows["XDV4"], Row("1915", "-"));
}

TEST_F(FirmwareShell, TheAddModuleDialogOffersTheReleasedBuilds)
{
    TMainForm form;
    form.Project().SetFileName(Path(QStringLiteral("Firmware.tnp")));
    ASSERT_TRUE(form.Project().CreateNew());
    form.ProjectOpened();
    form.show();
    QStringList builds;
    QString current;
    TShownWatcher<TAddModuleDialog> watcher([&](TAddModuleDialog &dialog) {
        // Finds the first category containing XAI4. Its number serves as the index of the
        // top-level item, so the tree must list categories in enum order.
        int category = 0;
        while (!GetModuleInfo(XAI4).Categories.Contains(static_cast<TModuleCategory>(category)))
            ++category;
        dialog.VTC->setCurrentItem(dialog.VTC->topLevelItem(category));
        // Comes after the category is chosen, as the type list depends on it; choosing the type in
        // turn fills the builds.
        for (int row = 0; row < dialog.VTT->topLevelItemCount(); ++row)
            if (dialog.VTT->topLevelItem(row)->data(0, Qt::UserRole).toInt() == XAI4)
                dialog.VTT->setCurrentItem(dialog.VTT->topLevelItem(row));
        for (int i = 0; i < dialog.txtBuild->count(); ++i)
            builds << dialog.txtBuild->itemText(i);
        current = dialog.txtBuild->currentText();
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
    });
    form.UpdateActions();
    form.Action(QStringLiteral("actAddModule"))->trigger();
    EXPECT_EQ(builds, (QStringList{"1738", "1818", "1950"}));
    // The newest build is the one preselected.
    EXPECT_EQ(current, QStringLiteral("1950"));
    EXPECT_EQ(form.Project().Modules().GetCount(), 0);
}

TEST_F(FirmwareShell, AModuleNewerThanTheHistoryBringsTheObsoleteVersionNotice)
{
    AddModule(XGL2, 0x10, 0x1999);
    expectedModules = 1;
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenScanned(form));
    int notices = 0;
    int synchronisations = 0;
    TShownWatcher<TSoftwareUpdateForm> watcher([&](TSoftwareUpdateForm &notice) {
        ++notices;
        QTimer::singleShot(0, &notice, [&notice] { notice.reject(); });
    });
    // Replaces the synchronisation window by a counter, so the test sees whether the command got
    // that far without opening it.
    form.ModuleCommands()->ShowSynchronization = [&](QWidget *, TProject &) { ++synchronisations; };
    form.UpdateActions();
    form.Action(QStringLiteral("actSynchronize"))->trigger();
    EXPECT_EQ(notices, 1);
    // The notice informs but does not block: synchronisation follows even though the notice was
    // rejected.
    EXPECT_EQ(synchronisations, 1);

    // At the newest released build there is no notice.
    form.Project().Modules().FindByAddress(0x10)->SetBuild(0x1917);
    form.Action(QStringLiteral("actSynchronize"))->trigger();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(synchronisations, 2);
    form.Project().BusWrapper().CloseBus();
}

TEST(FirmwareStartup, InstalledAtStartAndRemovedAtShutdown)
{
    // Earlier tests must have withdrawn their catalogue, or the one found below might not be the
    // one installed here.
    ASSERT_EQ(FirmwareCatalogue(), nullptr);
    // The program's folder holds no image library here: an empty catalogue.
    InstallFirmwareCatalogue();
    IFirmwareCatalogue *installed = FirmwareCatalogue();
    ASSERT_NE(installed, nullptr);
    EXPECT_TRUE(installed->GetTypeFirmwareBuilds(XGL2).empty());
    // The history does not depend on the image library, so its builds are known even when no image
    // is.
    EXPECT_EQ(installed->GetTypeHistoryBuilds(XRX8), (std::vector<int>{0x1525, 0x1936}));
    EXPECT_EQ(LatestImageBuild(XGL2), -1);
    // Shutdown runs what the catalogue left for it.
    const std::function<void()> shutdown = SetFirmwareShutdown(nullptr);
    ASSERT_TRUE(shutdown);
    shutdown();
    EXPECT_EQ(FirmwareCatalogue(), nullptr);
    EXPECT_EQ(ProgramImagePassPhrase().size(), 10);
}

} // namespace

} // namespace
} // namespace shell_firmware_test
