// The OLED panel and input editors reached from the main window with F6, and
// online over a real pseudo-terminal against brindo-sim: the OLED editor's
// status request, the address note of a page without address, and the
// analog editor's readout poll, which goes out only while online.

#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"
#include "ModelKit.h"

#include "app/dialogs/ConfigForms.h"
#include "app/shell/MainForm.h"
#include "bus/BusCommands.h"
#include "editors/ConfigForm.h"
#include "editors/ConfigFormAnalogSensor.h"
#include "editors/InputEditors.h"
#include "models/ModelClasses.h"
#include "models/OledGlassPanel.h"
#include "models/XAI4.h"
#include "panel-editors/ConfigFormOLED.h"
#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace oled_and_input_editors_online_test {

// AllowUnreleasedModules is a global, so the fixture raises it for the length of one test and the
// destructor puts the old value back; otherwise every later test in the same process would run
// with it on.
class OledAndInputEditorsWindow : public ProjectTest
{
protected:
    // The old flag is read in the initializer list, before the body sets it to true. Read after
    // that assignment, m_allowed would be true and the destructor would restore nothing.
    OledAndInputEditorsWindow() : m_allowed(AllowUnreleasedModules)
    {
        store.Start();
        store.Settings().Debug().SetShowUnreleasedModules(true);
        AllowUnreleasedModules = true;
        // The real classes of the stand-in types (XGL4D, XAI4) for this test.
        RegisterModelClasses();
    }
    ~OledAndInputEditorsWindow() override { AllowUnreleasedModules = m_allowed; }

    TTemporarySettings store;

private:
    bool m_allowed;
};

TEST_F(OledAndInputEditorsWindow, F6OpensEachEditorThroughTheProgramsRegistry)
{
    // The modules go through a saved file and come back through the form, so the editors work on
    // loaded modules. Two XGL4D panels differ by one build, 0x1350 and 0x1351, and this alone
    // decides between TConfigFormOLED and TConfigFormOLED_V2.
    TProject saved;
    saved.SetFileName(Path(QStringLiteral("panels.tnp")));
    AddModule(saved, XGL4D, "21,22,23,24,25", 5, 0x1350);
    AddModule(saved, XGL4D, "31,32,33,34,35", 6, 0x1351);
    AddModule(saved, XGL4E_2, "41,42,43,44,45", 7, 0x1650);
    AddModule(saved, XDI7, "51", 8, 0x1410);
    AddModule(saved, XDI6, "52", 9);
    AddModule(saved, XAI4, "53", 10, 0x1410);
    AddModule(saved, XSI1, "54", 11, 0x1410);
    ASSERT_TRUE(saved.SaveToFile());
    TMainForm form;
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("panels.tnp"))));
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QAction *configure = form.Action(QStringLiteral("actConfigureModule"));
    ASSERT_TRUE(configure);

    // The addresses are the first ones of the lists above, which are read as hexadecimal:
    // "21,22,23,24,25" is found as 0x21.
    const std::pair<int, const char *> cases[] = {
        {0x21, "TConfigFormOLED"}, {0x31, "TConfigFormOLED_V2"}, {0x41, "TConfigFormOLED_V2"},
        {0x51, "TConfigFormXDI_V2"}, {0x52, "TConfigFormXDI6"},  {0x53, "TConfigFormXAI4"},
        {0x54, "TConfigFormXSI1"}};
    for (const auto &[address, editorClass] : cases) {
        SCOPED_TRACE(editorClass);
        TModule *module = form.Project().Modules().FindByAddress(static_cast<std::uint8_t>(address));
        ASSERT_TRUE(module);
        // The window is activated again in each round because the editor of the round before took
        // the focus, and a key shortcut only fires in the active window.
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // The selection is written directly, not clicked, so UpdateActions must follow before the
        // action's enabled state is read and F6 is pressed.
        form.Selection().Modules = {module};
        form.UpdateActions();
        ASSERT_TRUE(configure->isEnabled());
        std::vector<std::string> opened;
        // The click on OK is queued with a zero timer, so the editor finishes showing before it is
        // closed. Passing the editor as context drops the click if the editor is destroyed first.
        TShownWatcher<TConfigForm> watcher([&](TConfigForm &editor) {
            opened.push_back(editor.metaObject()->className());
            EXPECT_EQ(editor.Module(), module);
            EXPECT_EQ(editor.Project(), &form.Project());
            QTimer::singleShot(0, &editor, [&editor] { editor.btnOK->click(); });
        });
        QTest::keyClick(&form, Qt::Key_F6);
        // Comparing whole lists checks the class and also that exactly one editor opened.
        EXPECT_EQ(opened, std::vector<std::string>{editorClass});
    }
}

// --- over brindo-sim ---

class OledAndInputEditorsSim : public ::testing::Test
{
protected:
    OledAndInputEditorsSim() { store.Start(); }

    // The project's model and its twin in the installation, same image.
    TModule *AddPair(TModuleType type, std::vector<std::uint8_t> addresses, int build)
    {
        // The first address creates the model and the loop fills the slots. It stops at the
        // shorter of the address list and the module's slot count, so a surplus address is
        // ignored.
        TModule *module = engine.AddModel(type, addresses.front(), build);
        for (size_t slot = 0; slot < addresses.size() && static_cast<int>(slot) < module->Addresses().GetCount(); ++slot)
            module->Addresses().SetAddress(static_cast<int>(slot), addresses[slot]);
        // Saving comes before the copy below; without it the twin would receive an image that
        // lacks the slot addresses just set.
        module->SaveToMemory();
        sim::Module m = sim::MakeModule(type, addresses, static_cast<std::uint16_t>(0x2000 + addresses.front()),
                                        static_cast<std::uint16_t>(build));
        m.memory.assign(module->Memory().GetMemory().begin(), module->Memory().GetMemory().end());
        pty.installation.AddModule(std::move(m));
        return module;
    }
    int Heard(std::uint8_t address, std::uint8_t command) const
    {
        // Counts the data frames logged since the last ClearLogs for this address whose first byte
        // is the command. Request frames are left out, and the test for empty data must stand
        // before data[0].
        int count = 0;
        for (const sim::LoggedFrame &f : pty.installation.Received())
            if (!f.frame.rtr && f.frame.address == address && !f.frame.data.empty() && f.frame.data[0] == command)
                ++count;
        return count;
    }

    // Members are destroyed in reverse order, so the engine goes before the pseudo-terminal it is
    // connected to.
    TTemporarySettings store;
    TScriptedUiServices ui;
    TPtyInstallation pty;
    kit::TKitEngine engine;
};

TEST_F(OledAndInputEditorsSim, TheSecondOledPanelIsAnOledPanelOfTheInstallation)
{
    const sim::Module panel = sim::MakeModule(XGL4E_2, {0x40, 0x41, 0x42, 0x43, 0x44}, 0x4001, 0x1650);
    EXPECT_EQ(panel.memory.size(), 6660u);
    EXPECT_TRUE(panel.answersSubtype);
    EXPECT_EQ(panel.dumpSize, 2560);
}

TEST_F(OledAndInputEditorsSim, TheOledEditorsStatusRequestReachesThePanelAndAMissingAddressIsShown)
{
    // Slot 1 without address: pages 3 and 4 cannot be changed.
    for (const TModuleType type : {XGL4E_2, XGL4E}) {
        // Both panels stay in the one installation, so they get separate address ranges: 0x40,
        // 0xFF, 0x42, 0x43, 0x44 for the first round and the same pattern from 0x50 for the
        // second.
        SCOPED_TRACE(type == XGL4E ? "XGL4E" : "XGL4E_2");
        const std::uint8_t base = type == XGL4E ? 0x50 : 0x40;
        TModule *panel = AddPair(type, {base, 0xFF, static_cast<std::uint8_t>(base + 2), static_cast<std::uint8_t>(base + 3),
                                        static_cast<std::uint8_t>(base + 4)},
                                 0x1650);
        // The connection lasts across rounds, so only the first one connects; the second panel
        // joins while the engine is already online.
        if (!engine.GetOnline()) {
            ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
        }
        // Frames heard before the form exists must not satisfy the wait for its status request.
        pty.installation.ClearLogs();
        TConfigFormOLED_V2 form(nullptr, panel);
        ASSERT_TRUE(form.FormCreate());
        form.show();
        EXPECT_TRUE(sim::SpinUntil([&] { return Heard(base, CmdStatusRequest) > 0; }, 3000));
        // Two clicks lead from page 1 to page 3, the first page that depends on the empty slot 1.
        QTest::mouseClick(form.btnNextPage, Qt::LeftButton);
        QTest::mouseClick(form.btnNextPage, Qt::LeftButton);
        EXPECT_TRUE(sim::SpinUntil([&] { return form.lblAssignAddress->isVisibleTo(&form); }, 2000));
        EXPECT_TRUE(form.lblAssignAddress->text().contains(QStringLiteral("3-4")));
        EXPECT_FALSE(form.chkShowPage->isEnabled());
        ASSERT_TRUE(form.CloseWith(mrOk));
    }
}

TEST_F(OledAndInputEditorsSim, TheAnalogEditorPollsItsReadoutsOnlyWhileOnline)
{
    auto *analog = dynamic_cast<TXAI4 *>(AddPair(XAI4, {0x30}, 0x1410));
    ASSERT_TRUE(analog);
    TConfigFormXAI4 form(nullptr, analog);
    ASSERT_TRUE(form.FormCreate());
    // At 20 ms a timer would fire about seven times in the 150 ms wait below, so a poll sent while
    // offline would be noticed.
    for (TConfigFormAnalogSensor *sensor : form.Sensors)
        sensor->tmrUpdate->setInterval(20);
    // Offline: nothing is sent.
    engine.ClearSent();
    QTest::qWait(150);
    for (const kit::SentFrame &frame : engine.Sent())
        EXPECT_FALSE(!frame.Data.empty() && frame.Data[0] == CmdTemperatureRequest);
    EXPECT_EQ(Heard(0x30, CmdTemperatureRequest), 0);
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    // Online: each input asks for its readout.
    EXPECT_TRUE(sim::SpinUntil(
        [&] {
            // The second data byte tells the inputs apart. The set swallows repeated polls, so a
            // size of 4 means four different inputs have asked, not one input four times.
            std::set<int> inputs;
            for (const sim::LoggedFrame &f : pty.installation.Received())
                if (f.frame.address == 0x30 && f.frame.data.size() >= 2 && f.frame.data[0] == CmdTemperatureRequest)
                    inputs.insert(f.frame.data[1]);
            return inputs.size() == 4;
        },
        3000));
    ASSERT_TRUE(form.CloseWith(mrOk));
}

} // namespace oled_and_input_editors_online_test
