// The glass-panel editor and the restart window are the program's own: F6 on
// a glass panel of an open project opens its editor through the registry
// the program fills at start-up, and the main window's restart command and
// factory defaults show the restart window for the module they restart
// (the module on brindo-sim behind a real pseudo-terminal).

#include "editors/ConfigFormXGL.h"
#include "editors/RestartingModuleDialog.h"

#include "app/CommandTesting.h"
#include "app/ProjectTesting.h"

#include "app/dialogs/FactoryDefaultDialog.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModuleCommands.h"
#include "core/Modules.h"
#include "firmware/ModuleSoftReset.h"
#include "support/SimBootloader.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace glass_panel_from_main_window_test {

class GlassPanelFromMainWindowTest : public ProjectTest
{
protected:
    GlassPanelFromMainWindowTest() { store.Start(); }
    TTemporarySettings store;
};

TEST_F(GlassPanelFromMainWindowTest, F6OpensTheGlassPanelEditorOfBothGenerations)
{
    TProject saved;
    saved.SetFileName(Path(QStringLiteral("house.tnp")));
    AddModule(saved, XGL4, "40,41", 0x40, 5129);
    AddModule(saved, XGL4_2, "50,51", 0x50, 5129);
    ASSERT_TRUE(saved.SaveToFile());

    TMainForm form;
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    for (const std::uint8_t address : {std::uint8_t{0x40}, std::uint8_t{0x50}}) {
        SCOPED_TRACE(address);
        TModule *module = form.Project().Modules().FindByAddress(address);
        ASSERT_TRUE(module);
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.Selection().Modules = {module};
        form.UpdateActions();
        ASSERT_TRUE(form.Action(QStringLiteral("actConfigureModule"))->isEnabled());
        std::vector<std::string> opened;
        TShownWatcher<TConfigForm> watcher([&](TConfigForm &editor) {
            opened.push_back(editor.metaObject()->className());
            EXPECT_EQ(editor.Module(), module);
            EXPECT_EQ(editor.Project(), &form.Project());
            QTimer::singleShot(0, &editor, [&editor] { editor.btnOK->click(); });
        });
        QTest::keyClick(&form, Qt::Key_F6);
        EXPECT_EQ(opened, std::vector<std::string>{"TConfigFormXGL"});
    }
}

// A main window as the program sets it up, with a new project online to the
// installation, which holds a glass panel with a bootloader and a relay.
class RestartFromMainWindowTest : public GlassPanelFromMainWindowTest
{
protected:
    void SetUp() override
    {
        for (const auto &[type, address] : {std::pair{XGL4_2, std::uint8_t{0x40}}, std::pair{XRL4, std::uint8_t{0x10}}}) {
            sim::Module m = sim::MakeModule(type, {address}, static_cast<std::uint16_t>(0x2000 + address), 5129);
            m.bootloader.emplace();
            m.bootloader->processors = {sim::ProcessorOf(0x6047)};
            pty.installation.AddModule(std::move(m));
        }
        form.Project().SetFileName(Path(QStringLiteral("Restart.tnp")));
        ASSERT_TRUE(form.Project().CreateNew());
        form.ProjectOpened();
        InstallRestartingModuleDialog(form);
        form.show();
        ASSERT_NO_FATAL_FAILURE(pty.Connect(form.Project()));
        for (const auto &[type, address] : {std::pair{XGL4_2, "40"}, std::pair{XRL4, "10"}}) {
            TModule *module = AddModule(form.Project(), type, address, 0x2000 + std::stoi(address, nullptr, 16), 5129);
            module->SetDetected(true);
        }
        panel = form.Project().Modules().FindByAddress(0x40);
        ASSERT_TRUE(panel);
    }

    // The frames with one of Commands the installation heard for Address.
    std::vector<sim::Bytes> HeardAt(std::uint8_t address, std::initializer_list<int> commands) const
    {
        std::vector<sim::Bytes> frames;
        for (const sim::LoggedFrame &f : pty.installation.Received())
            if (!f.frame.rtr && !f.frame.data.empty() && f.frame.address == address &&
                std::find(commands.begin(), commands.end(), f.frame.data[0]) != commands.end())
                frames.push_back(f.frame.data);
        return frames;
    }

    TScriptedUiServices ui;
    TPtyInstallation pty;
    TMainForm form;
    TModule *panel = nullptr;
    std::vector<TModule *> restarted;
    std::vector<int> results;
    // Each restart window shown: its module; its pause is shortened.
    TShownWatcher<TRestartingModuleDialog> watcher{[this](TRestartingModuleDialog &dialog) {
        restarted.push_back(dialog.Module());
        dialog.tmrResetDone->setInterval(10);
        QObject::connect(&dialog, &QDialog::finished, [this](int result) { results.push_back(result); });
    }};
};

TEST_F(RestartFromMainWindowTest, TheRestartCommandShowsTheWindowForTheSelectedModule)
{
    form.Selection().Modules = {panel};
    form.UpdateActions();
    QAction *restart = form.Action(QStringLiteral("actRestartModule"));
    ASSERT_TRUE(restart->isEnabled());
    restart->trigger();
    EXPECT_EQ(restarted, std::vector<TModule *>{panel});
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
    const std::uint8_t type = ModuleTypeToBusByte(XGL4_2);
    // The last frame may still be on its way to the simulator.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !HeardAt(0x40, {0x13}).empty(); }, 5000));
    EXPECT_EQ(HeardAt(0x40, {0x60, 0x62, 0x64, 0x13}),
              (std::vector<sim::Bytes>{{0x60, 0x01}, {0x60}, {0x62, type, 0x01, 0x02, 0x47, 0x60}, {0x64, 0x01},
                                       {0x64}, {0x13, 0xFF}}));
    EXPECT_TRUE(HeardAt(0x10, {0x60, 0x62, 0x64, 0x13}).empty()) << "only the selected module";
}

TEST_F(RestartFromMainWindowTest, FactoryDefaultsWithRestartShowTheWindowForTheModule)
{
    // The firmware library decides which modules can restart; here: all.
    form.ModuleCommands()->HasUpgradeFor = [](const TModule &) { return true; };
    form.Selection().Modules = {panel};
    form.UpdateActions();
    QAction *defaults = form.Action(QStringLiteral("actFactoryDefaults"));
    ASSERT_TRUE(defaults->isEnabled());
    {
        TAnswerDialogs<TFactoryDefaultDialog> answer(QDialog::Accepted, [](TFactoryDefaultDialog &dialog) {
            dialog.chkSync->setChecked(false);
            dialog.chkRestartModule->setChecked(true);
        });
        defaults->trigger();
        EXPECT_EQ(answer.Shown, 1);
    }
    EXPECT_EQ(restarted, std::vector<TModule *>{panel});
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !HeardAt(0x40, {0x13}).empty(); }, 5000));
    EXPECT_EQ(HeardAt(0x40, {0x13}), (std::vector<sim::Bytes>{{0x13, 0xFF}}));
}

} // namespace glass_panel_from_main_window_test
