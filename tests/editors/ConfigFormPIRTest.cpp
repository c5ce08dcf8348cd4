// The motion-detector editor: its pages by kind, what it saves, the legend
// behind its help button, its light-value requests over a real
// pseudo-terminal (paused on the temperature page, none offline) and F6
// from the main window.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"
#include "ModelKit.h"

#include "app/dialogs/ConfigForms.h"
#include "app/dialogs/PirLegendDialog.h"
#include "app/shell/MainForm.h"
#include "core/PirParams.h"
#include "editors/AutoSendFrame.h"
#include "editors/ConfigFormClasses.h"
#include "models/MotionDetector.h"
#include "models/Thermostat.h"
#include "panel-editors/ConfigFormPIR.h"
#include "panel-editors/PirParts.h"
#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace config_form_pir_test {

// Tests the motion-detector form both built directly over a module and opened from the main window
// through the form registry. The direct tests share one order: temporary settings, scripted UI,
// engine and module, then the form, which must pass FormCreate before its widgets are used and is
// finally closed with CloseWith. Two helpers reduce state to comparable values: the visible tab
// titles in tab order, and the number of light requests logged by the simulated installation. The
// online test counts frames that crossed the pseudo-terminal, while the offline one looks at the
// engine's own list of sent frames.
QStringList VisibleTabs(QTabWidget *pages)
{
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i))
            tabs << pages->tabText(i);
    return tabs;
}

TEST(ConfigFormPIR, PagesByKindAndWhatClosingSaves)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    for (TModuleType type : {XMS2, XMS3}) {
        SCOPED_TRACE(type == XMS2 ? "XMS2" : "XMS3");
        // Both modules live in the same engine, so each kind gets its own address.
        auto *module = dynamic_cast<TXMS *>(engine.AddModel(type, type == XMS2 ? 0x41 : 0x51, 0x0102));
        // A starting value of 2 must show as high sensitivity; choosing low must save 0.
        module->Sensitivity = 2;
        TConfigFormPIR form(nullptr, module);
        ASSERT_TRUE(form.FormCreate());
        const QStringList common{QStringLiteral("Crépuscule"), QStringLiteral("Mouvement"),
                                 QStringLiteral("Mouvement dépendant de la lumière")};
        if (type == XMS2) {
            // Comparing the whole list also catches an extra page or a changed order.
            EXPECT_EQ(VisibleTabs(form.pctrlConfiguration),
                      (common + QStringList{QStringLiteral("Absence"), QStringLiteral("Avancé"),
                                            QStringLiteral("Programmes")}));
            EXPECT_FALSE(form.grpSensitivity->isHidden());
            EXPECT_TRUE(form.radioHighSensitivity->isChecked());
            form.radioLowSensitivity->setChecked(true);
        } else {
            EXPECT_EQ(VisibleTabs(form.pctrlConfiguration),
                      (common + QStringList{QStringLiteral("Température"), QStringLiteral("Avancé"),
                                            QStringLiteral("Programmes")}));
            EXPECT_TRUE(form.grpSensitivity->isHidden());
            // VisibleTabs would leave out a hidden page as well, so this loop goes over every tab,
            // hidden ones included.
            for (int i = 0; i < form.pctrlConfiguration->count(); ++i)
                EXPECT_NE(form.pctrlConfiguration->tabText(i), QStringLiteral("Absence")) << "gone, not hidden";
            // Halves are exact in binary, so the saved values can be compared with == below.
            form.txtLowAlarm->setValue(-4.5);
            form.txtCalibrationOffset->setValue(1.5);
        }
        EXPECT_EQ(form.AutoSendFrameLight->grpAutoSend->title(),
                  QStringLiteral("Envoi automatique de la valeur de luminosité"));
        EXPECT_EQ(form.tmrUpdate->interval(), 3000);
        EXPECT_TRUE(form.tmrUpdate->isActive());
        // The combo index itself is the stored value: index 42 here becomes Timeout 42 in the
        // first set of GetPirParams(4).
        form.Motion2->txtMotionTimeout->setCurrentIndex(42);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        if (type == XMS2) {
            for (int i = 0; i < form.pctrlConfiguration->count(); ++i) {
                form.pctrlConfiguration->setCurrentIndex(i);
                // The temporary byte array lives until the call ends, which keeps the constData()
                // pointer valid for it.
                SaveScreenshot(form, QStringLiteral("pir_tab%1").arg(i).toLatin1().constData());
            }
        }
        // The edits are read from the module only after this close, which is what saves them.
        ASSERT_TRUE(form.CloseWith(mrOk));
        EXPECT_EQ(module->GetPirParams(4).GetFirstParamSet().Timeout, 42);
        if (type == XMS2) {
            EXPECT_EQ(module->Sensitivity, 0);
        } else {
            EXPECT_EQ(module->TemperatureSensor()->LowTemperatureAlarm, -4.5);
            EXPECT_EQ(module->TemperatureSensor()->CalibrationOffset, 1.5);
        }
    }
}

TEST(ConfigFormPIR, TheHelpButtonShowsTheLegend)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XMS1, 0x41, 0x0102);
    TConfigFormPIR form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    QString caption, text;
    // Set up before the click, which returns only once the legend has closed. Title and text are
    // copied out because they are checked after that.
    OnNextModal<TPirLegendDialog>([&](TPirLegendDialog &legend) {
        caption = legend.windowTitle();
        text = legend.findChild<QLabel *>(QStringLiteral("lblText"))->text();
        SaveScreenshot(legend, "pir_legend");
        legend.btnOK->click();
    });
    form.btnHelp->click();
    EXPECT_EQ(caption, QStringLiteral("Glossaire PIR"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Le capteur est lié à une sortie de lumière x")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("après la durée configurée).")));
    form.CloseWith(mrOk);
}

// Counts the frames logged for one address whose first data byte is 0xAA, starting at position
// from. Frames without data are ruled out before that byte is read.
size_t LightRequests(const TPtyInstallation &pty, std::uint8_t address, size_t from = 0)
{
    size_t count = 0;
    const auto &received = pty.installation.Received();
    for (size_t i = from; i < received.size(); ++i)
        if (received[i].frame.address == address && !received[i].frame.data.empty() &&
            received[i].frame.data[0] == 0xAA)
            ++count;
    return count;
}

TEST(ConfigFormPIR, AsksForTheLightValueAtOnceAndOnEveryTickExceptOnTheTemperaturePage)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    TPtyInstallation pty;
    // The simulated module and the engine's model share address 0x51, which is how the requests
    // are recognised in the log.
    pty.installation.AddModule(sim::MakeModule(XMS3, {0x51}, 0x1231, 0x0102));
    kit::TKitEngine engine;
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    TModule *module = engine.AddModel(XMS3, 0x51, 0x0102);
    TConfigFormPIR form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    ASSERT_TRUE(sim::SpinUntil([&] { return LightRequests(pty, 0x51) >= 1; }, 3000)) << "none at once";
    // Shortens the 3000 ms period so that several ticks fit into a brief wait.
    form.tmrUpdate->setInterval(40);
    form.tmrUpdate->start();
    size_t before = LightRequests(pty, 0x51);
    // Asks for two more, so one late request from the opening cannot pass for a tick.
    EXPECT_TRUE(sim::SpinUntil([&] { return LightRequests(pty, 0x51) >= before + 2; }, 3000)) << "none on ticks";

    form.pctrlConfiguration->setCurrentWidget(form.tsTemperature);
    // Lets requests already on their way arrive before the new baseline is taken.
    QTest::qWait(150);
    before = LightRequests(pty, 0x51);
    // About ten ticks of 40 ms would fall into this wait, so an unchanged count means the page
    // holds the requests back.
    QTest::qWait(400);
    EXPECT_EQ(LightRequests(pty, 0x51), before) << "paused on \"Température\"";
    // Only the page changes; the test does not restart the timer, so the requests must resume by
    // themselves.
    form.pctrlConfiguration->setCurrentWidget(form.tsAdvanced);
    EXPECT_TRUE(sim::SpinUntil([&] { return LightRequests(pty, 0x51) > before; }, 3000)) << "not resumed";
    form.tmrUpdate->stop();
    form.CloseWith(mrOk);
}

TEST(ConfigFormPIR, OfflineNothingIsSent)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XMS2, 0x41, 0x0102);
    TConfigFormPIR form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    // Drops whever was sent up to here, so the check covers only the ticks that follow.
    engine.ClearSent();
    form.tmrUpdate->setInterval(5);
    form.tmrUpdate->start();
    // Long enough for about a dozen ticks of 5 ms.
    QTest::qWait(60);
    EXPECT_TRUE(engine.Sent().empty());
    form.CloseWith(mrOk);
}

// The form registry is shared beyond one test, so the fixture remembers the entry it found for
// this editor and puts it back afterwards.
class ConfigFormPIRWindow : public ProjectTest
{
protected:
    ConfigFormPIRWindow()
    {
        store.Start();
        // Copies the factory instead of keeping the pointer, as the registry entry is replaced
        // during the test.
        if (const TConfigFormFactory *factory = ConfigFormRegistry().Find("TConfigFormPIR"))
            m_previous = *factory;
    }
    ~ConfigFormPIRWindow() override
    {
        // Removes the test's registration first; if there was no earlier entry, the name is left
        // unregistered.
        ConfigFormRegistry().Unregister("TConfigFormPIR");
        if (m_previous)
            ConfigFormRegistry().Register("TConfigFormPIR", *m_previous);
    }

    TTemporarySettings store;

private:
    std::optional<TConfigFormFactory> m_previous;
};

TEST_F(ConfigFormPIRWindow, F6OnAMotionDetectorOpensItsEditor)
{
    RegisterConfigForms(ConfigFormRegistry());
    TMainForm form;
    TProject saved;
    // The project goes through a file, so the main form works on modules it loaded itself and not
    // on those of this local project.
    saved.SetFileName(Path(QStringLiteral("house.tnp")));
    AddModule(saved, XMS2, "41", 5);
    ASSERT_TRUE(saved.SaveToFile());
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
    // The address given as "41" above is hexadecimal, hence 0x41.
    TModule *detector = form.Project().Modules().FindByAddress(0x41);
    ASSERT_TRUE(detector);
    form.Selection().Modules = {detector};
    form.show();
    QApplication::setActiveWindow(&form);
    // The key press is meant for the active window, so activation has to be complete first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Brings the actions in line with the selection that was just set directly.
    form.UpdateActions();

    std::vector<TModule *> opened;
    // Must exist before the key press, since the editor opens during it.
    TShownWatcher<TConfigFormPIR> watcher([&](TConfigFormPIR &editor) {
        opened.push_back(editor.Module());
        // The zero timer puts the click off until control is back in the event loop, after the
        // editor has been shown. With the editor as context, the click is dropped if the editor is
        // destroyed first.
        QTimer::singleShot(0, &editor, [&editor] { editor.btnOK->click(); });
    });
    QTest::keyClick(&form, Qt::Key_F6);
    // Exactly one editor opened, and for the selected detector.
    EXPECT_EQ(opened, std::vector<TModule *>{detector});
}

} // namespace config_form_pir_test
