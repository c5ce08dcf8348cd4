// The editor of the glass panel with motion detector: the twilight levels
// by the output's direction, the level check on closing and the label swap,
// its pages for both generations, the image after closing, its light-value
// requests over a real pseudo-terminal and F6 from the main window.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"
#include "ModelKit.h"

#include "app/dialogs/ConfigForms.h"
#include "app/shell/MainForm.h"
#include "core/PirParams.h"
#include "editors/ConfigFormClasses.h"
#include "editors/ProgramsHeadForm.h"
#include "editors/TemperatureFrames.h"
#include "models/XGL4M.h"
#include "panel-editors/ConfigFormXGL4M.h"
#include "support/ScriptedUiServices.h"
#include "support/SimGlassPanels.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace config_form_xgl4m_test {

// One form goes through both directions. With LightOutput off, level 1 must be above level 2, so
// 400/600 is refused. With high light the rule turns round and 600/400 is refused. Back in the
// dark direction 600/400 passes without a new edit. A refused close leaves the form usable, which
// the later steps depend on.
TEST(ConfigFormXGL4M, TwilightLevelsAreCheckedAndStoredByTheOutputsDirection)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    for (TModuleType type : {XGL4M, XGL4M_2}) {
        SCOPED_TRACE(type == XGL4M ? "XGL4M" : "XGL4M_2");
        auto *panel = dynamic_cast<TXGL4M *>(engine.AddModel(type, type == XGL4M ? 0x44 : 0x48, 0x0102));
        ASSERT_TRUE(panel);
        // Set before the form exists, because FormCreate() takes the direction from the model and
        // words the two labels by it.
        panel->LightOutput = false;
        TConfigFormXGL4M form(nullptr, panel);
        ASSERT_TRUE(form.FormCreate());
        form.show();
        EXPECT_EQ(form.lblDarkLightValue1->text(), QStringLiteral("la valeur est supérieure à"));
        EXPECT_EQ(form.lblDarkLightValue2->text(), QStringLiteral("la valeur est inférieure à"));
        form.txtDarkLightValue1->setValue(400);
        form.txtDarkLightValue2->setValue(600);
        form.pctrlConfiguration->setCurrentIndex(0);
        // Announced ahead of CloseWith(), since the message comes up inside that call and has to
        // be answered before it returns.
        ui.Acknowledge(QStringLiteral("Le niveau d'activation doit être supérieur au niveau de désactivation"));
        EXPECT_FALSE(form.CloseWith(mrOk));
        EXPECT_EQ(form.pctrlConfiguration->currentWidget(), form.tsPir);
        EXPECT_EQ(form.pctrlPir->currentWidget(), form.tsDarkLight);
        SaveScreenshot(form, type == XGL4M ? "xgl4m_twilight" : "xgl4m2_twilight");

        // High light swaps the labels, not the values.
        form.chkLightOutput->setChecked(true);
        EXPECT_EQ(form.lblDarkLightValue1->text(), QStringLiteral("la valeur est inférieure à"));
        EXPECT_EQ(form.txtDarkLightValue1->value(), 400);
        form.txtDarkLightValue1->setValue(600);
        form.txtDarkLightValue2->setValue(400);
        ui.Acknowledge(QStringLiteral("Le niveau de désactivation doit être supérieur au niveau d'activation"));
        EXPECT_FALSE(form.CloseWith(mrOk));

        form.chkDarkOutput->setChecked(true);
        ASSERT_TRUE(form.CloseWith(mrOk));
        // In the dark direction the first edit goes to the set for true and the second to the set
        // for false. With high light it is the reverse, as TheImageAfterClosing shows, so the
        // higher level ends up in set 1 either way.
        TPirParams &twilight = panel->GetPirParams(0);
        EXPECT_EQ(twilight.GetParamSet(true).Value, 600);
        EXPECT_EQ(twilight.GetParamSet(false).Value, 400);
        EXPECT_FALSE(panel->LightOutput);
    }
}

// Each tab's caption, marked "(hidden)" when it is not shown.
QStringList Tabs(QTabWidget *pages)
{
    // A hidden tab keeps its index and still counts in QTabWidget, so the list tells a hidden page
    // from one the form does not have: the second generation can list "Etalonnage (hidden)" where
    // the first has no such entry.
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i)
        tabs << pages->tabText(i) + (pages->isTabVisible(i) ? QString() : QStringLiteral(" (hidden)"));
    return tabs;
}

// Whole caption lists are compared, so order, presence and visibility are checked together in each
// of the four rounds of type and advanced box.
TEST(ConfigFormXGL4M, PagesOfBothGenerationsWithAndWithoutTheAdvancedBox)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    const QStringList touch{QStringLiteral("Général"),
                            QStringLiteral("Contrôle"),
                            QStringLiteral("Eclairage"),
                            QStringLiteral("Fonctionnement de la rétroaction"),
                            QStringLiteral("Fonctionnement des boutons"),
                            QStringLiteral("Préférences"),
                            QStringLiteral("Rétroéclairage")};
    const QStringList thermostat{QStringLiteral("Général"), QStringLiteral("Préréglages"), QStringLiteral("Alertes"),
                                 QStringLiteral("Avancé"), QStringLiteral("Contrôle local")};
    const QStringList pir{QStringLiteral("Crépuscule"),
                          QStringLiteral("Mouvement"),
                          QStringLiteral("Mouvement dépendant de la lumière"),
                          QStringLiteral("Absence"),
                          QStringLiteral("Sensibilité"),
                          QStringLiteral("Avancé")};
    for (TModuleType type : {XGL4M, XGL4M_2}) {
        for (const bool advanced : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, advanced %2")
                             .arg(type == XGL4M ? QStringLiteral("XGL4M") : QStringLiteral("XGL4M_2"))
                             .arg(advanced)
                             .toStdString());
            ApplicationSettings->WriteBool(QStringLiteral("AdvancedUser"), advanced);
            // The developers' calibration setting goes with the advanced box here.
            ApplicationSettings->Debug().SetShowCalibrationSettings(advanced);
            TModule *panel = engine.AddModel(type, type == XGL4M ? 0x44 : 0x48, 0x0102);
            TConfigFormXGL4M form(nullptr, panel);
            ASSERT_TRUE(form.FormCreate());
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            // Only the second generation has a touch controller to tune.
            QStringList main{QStringLiteral("Panneau tactile"), QStringLiteral("Capteur de température"),
                             QStringLiteral("PIR")};
            QStringList touchPages = touch;
            if (type == XGL4M_2) {
                // The page exists for this type in either case and is hidden while the setting is
                // off. It stands before "Programmes", which is why that caption is appended after
                // this block.
                main << QStringLiteral("Etalonnage") + (advanced ? QString() : QStringLiteral(" (hidden)"));
                touchPages.insert(touchPages.indexOf(QStringLiteral("Rétroéclairage")), QStringLiteral("Sensibilité"));
            }
            main << QStringLiteral("Programmes");
            EXPECT_EQ(Tabs(form.pctrlConfiguration), main);
            EXPECT_EQ(Tabs(form.pctrlTouchPanel), touchPages);
            EXPECT_EQ(Tabs(form.pctrlThermostat), thermostat);
            EXPECT_EQ(Tabs(form.pctrlPir), pir);
            EXPECT_TRUE(form.chkShowAdvanced->isVisible());
            EXPECT_EQ(form.chkShowAdvanced->isChecked(), advanced);
            TProgramsHeadForm *holder = form.FindProgramsHeadForm();
            ASSERT_TRUE(holder);
            QTabWidget *programs = holder->ProgramsPages();
            // Looked up by its sheet rather than by a caption. An index of -1 would make
            // isTabVisible() return false and let the round without the advanced box pass
            // unnoticed, hence the check that follows.
            const int advancedTab = programs->indexOf(holder->AdvancedSheet());
            ASSERT_GE(advancedTab, 0);
            EXPECT_EQ(programs->isTabVisible(advancedTab), advanced);
            if (type == XGL4M_2 && advanced) {
                for (QTabWidget *pages : {form.pctrlTouchPanel, form.pctrlThermostat, form.pctrlPir, programs}) {
                    form.pctrlConfiguration->setCurrentWidget(pages->parentWidget());
                    for (int i = 0; i < pages->count(); ++i) {
                        pages->setCurrentIndex(i);
                        SaveScreenshot(form, QStringLiteral("xgl4m_%1_%2")
                                                 .arg(pages->objectName().isEmpty() ? QStringLiteral("programs")
                                                                                    : pages->objectName())
                                                 .arg(i)
                                                 .toLatin1()
                                                 .constData());
                    }
                }
                form.pctrlConfiguration->setCurrentIndex(0);
            }
            QTest::mouseClick(form.chkShowAdvanced, Qt::LeftButton);
            EXPECT_EQ(programs->isTabVisible(advancedTab), !advanced) << "the box toggles the \"Advanced\" tab";
            EXPECT_EQ(Tabs(form.pctrlPir), pir) << "the box leaves the motion pages alone";
            ASSERT_TRUE(form.CloseWith(mrOk));
        }
    }
}

// What the dialog sets reaches the image once it is closed: the twilight
// levels in the sets of the chosen direction, its reaction time and
// time-out in set 1, the direction, one-button control, sensitivity and
// key beep.
TEST(ConfigFormXGL4M, TheImageAfterClosing)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    for (TModuleType type : {XGL4M, XGL4M_2}) {
        SCOPED_TRACE(type == XGL4M ? "XGL4M" : "XGL4M_2");
        auto *panel = dynamic_cast<TXGL4M *>(engine.AddModel(type, type == XGL4M ? 0x44 : 0x48, 0x0102));
        ASSERT_TRUE(panel);
        // Writes the untouched model out first. Without this the image could differ after closing
        // because of the model's own first save, and the last check would prove nothing about the
        // dialog.
        panel->SaveToMemory();
        const kit::Bytes before = panel->Memory().GetMemory();
        TConfigFormXGL4M form(nullptr, panel);
        ASSERT_TRUE(form.FormCreate());
        form.chkLightOutput->setChecked(true);
        form.txtDarkLightValue1->setValue(300);
        form.txtDarkLightValue2->setValue(700);
        form.txtDarkLightReactionTime->setCurrentIndex(5);
        form.txtDarkLightTimeout->setCurrentIndex(42);
        // The thermostat's local-control part follows the key mode at once.
        form.radioSensorControl->setChecked(true);
        EXPECT_TRUE(form.TemperatureLocalControl->GetModeCycleEnabled());
        form.radioOneButtonControl->setChecked(true);
        EXPECT_FALSE(form.TemperatureLocalControl->GetModeCycleEnabled());
        form.radioLowSensitivity->setChecked(true);
        form.chkKeyBeep->setChecked(false);
        ASSERT_TRUE(form.CloseWith(mrOk));
        const TModuleMemory &memory = panel->Memory();
        // Levels are stored low byte first: BC 02 is 0x02BC, 700, at 84, and 2C 01 is 0x012C, 300,
        // at 86. The first edit, 300, has gone to set 0 because high light is chosen.
        EXPECT_TRUE(kit::ImageHas(memory, {{84, "BC 02 2C 01"}, {104, "00 FF"}, {112, "FF"}}))
            << "set 1 (dark) 700, set 0 (light) 300";
        EXPECT_EQ(memory.GetByte(88), 5) << "reaction time";
        EXPECT_EQ(memory.GetByte(90), 42) << "time-out";
        EXPECT_EQ(memory.GetByte(270) & 0x40, 0) << "key beep";
        EXPECT_NE(memory.GetMemory(), before);
    }
}

// Counts what the simulated installation has received, so a request counts once it has crossed the
// pseudo-terminal, not when the form sends it. A request is a frame for the address whose first
// data byte is 0xAA; the check for empty data must come before that byte is read. The callers
// leave from at 0 and compare totals.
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

// Whatever page is shown, every tick asks the panel for its light value.
TEST(ConfigFormXGL4M, AsksForTheLightValueOnEveryTickOnAnyPage)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    TPtyInstallation pty;
    pty.installation.AddModule(sim::MakeModule(XGL4M, {0x44, 0x45}, 0x0B03, 5141));
    kit::TKitEngine engine;
    // A fatal failure inside Connect() only leaves Connect(); the wrapper ends this test as well,
    // instead of letting it run on without a connection.
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    auto *panel = dynamic_cast<TXGL4M *>(engine.AddModel(XGL4M, 0x44, 5141));
    ASSERT_TRUE(panel);
    TConfigFormXGL4M form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    // FormCreate() itself starts the timer at 3000 ms. One such period would use up the whole
    // waiting time below, so the test shortens it to 40 ms.
    EXPECT_EQ(form.tmrUpdate->interval(), 3000);
    EXPECT_TRUE(form.tmrUpdate->isActive());
    form.tmrUpdate->setInterval(40);
    form.tmrUpdate->start();
    for (int page = 0; page < form.pctrlConfiguration->count(); ++page) {
        SCOPED_TRACE(form.pctrlConfiguration->tabText(page).toStdString());
        form.pctrlConfiguration->setCurrentIndex(page);
        // Two more are awaited, not one: a request sent while the former page was current may
        // still be on its way and be counted after the switch.
        const size_t before = LightRequests(pty, 0x44);
        EXPECT_TRUE(sim::SpinUntil([&] { return LightRequests(pty, 0x44) >= before + 2; }, 3000));
    }
    form.tmrUpdate->stop();
    form.CloseWith(mrOk);
}

// The current light value reads "-" while the panel has not answered, not
// a light value of 0; the panel's answer to the timer's request shows it.
TEST(ConfigFormXGL4M, TheLightValueIsADashUntilThePanelReportedIt)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    TPtyInstallation pty;
    sim::Module &peer = pty.installation.AddModule(sim::MakeModule(XGL4M, {0x44, 0x45}, 0x0B03, 5141));
    // 0x2A5 is 677, the text awaited at the end.
    sim::SetLightValue(peer, 0x2A5, false);
    bool silent = true;
    // Drops the panel's answers, frames from 0x44 that start with 0xED, and lets other traffic
    // through. The lambda holds silent by reference, so clearing the flag later is enough to let
    // the answers pass.
    pty.installation.GetFaults().dropIf = [&](const sim::Frame &frame) {
        return silent && frame.address == 0x44 && !frame.data.empty() && frame.data[0] == 0xED;
    };
    kit::TKitEngine engine;
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    auto *panel = dynamic_cast<TXGL4M *>(engine.AddModel(XGL4M, 0x44, 5141));
    ASSERT_TRUE(panel);
    TConfigFormXGL4M form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.tmrUpdate->setInterval(20);
    form.tmrUpdate->start();
    // Waits for two requests to arrive, so the dash that follows stands for unanswered questions
    // and not for a panel that was never asked.
    EXPECT_TRUE(sim::SpinUntil([&] { return LightRequests(pty, 0x44) >= 2; }, 3000));
    EXPECT_EQ(form.lblLightValue->text(), QStringLiteral("-"));
    silent = false;
    EXPECT_TRUE(sim::SpinUntil([&] { return form.lblLightValue->text() == QStringLiteral("677"); }, 3000))
        << form.lblLightValue->text().toStdString();
    form.tmrUpdate->stop();
    form.CloseWith(mrOk);
}

TEST(ConfigFormXGL4M, OfflineNothingIsSent)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *panel = engine.AddModel(XGL4M, 0x44, 0x0102);
    TConfigFormXGL4M form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    engine.ClearSent();
    // At 5 ms several ticks fall into the 60 ms wait. The engine has no connection in this test,
    // and a tick must then send nothing.
    form.tmrUpdate->setInterval(5);
    form.tmrUpdate->start();
    QTest::qWait(60);
    EXPECT_TRUE(engine.Sent().empty());
    form.CloseWith(mrOk);
}

// Keeps the registry entry for TConfigFormXGL4M across a test. The registry outlives the fixture
// and the test registers forms in it, so the entry found at the start is copied and put back at
// the end.
class ConfigFormXGL4MWindow : public ProjectTest
{
protected:
    ConfigFormXGL4MWindow()
    {
        store.Start();
        // Copies the factory itself and not the pointer, so the value can still be used after the
        // destructor has removed the entry.
        if (const TConfigFormFactory *factory = ConfigFormRegistry().Find("TConfigFormXGL4M"))
            m_previous = *factory;
    }
    ~ConfigFormXGL4MWindow() override
    {
        // Removed in either case: if there was no entry at the start, there must be none
        // afterwards, and otherwise the former one is registered anew.
        ConfigFormRegistry().Unregister("TConfigFormXGL4M");
        if (m_previous)
            ConfigFormRegistry().Register("TConfigFormXGL4M", *m_previous);
    }

    TTemporarySettings store;

private:
    std::optional<TConfigFormFactory> m_previous;
};

// Goes the user's whole way: a project file with one panel is opened in the main window, the panel
// is selected and F6 is pressed. The forms must be registered before the key arrives.
TEST_F(ConfigFormXGL4MWindow, F6OnAGlassPanelWithMotionDetectorOpensItsEditor)
{
    RegisterConfigForms(ConfigFormRegistry());
    TMainForm form;
    TProject saved;
    saved.SetFileName(Path(QStringLiteral("house.tnp")));
    AddModule(saved, XGL4M, "44,45", 0x0B03, 5141);
    ASSERT_TRUE(saved.SaveToFile());
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
    // The window loads its own model from the file, so the panel is taken from its project; the
    // one in saved is a different object.
    TModule *panel = form.Project().Modules().FindByAddress(0x44);
    ASSERT_TRUE(panel);
    form.Selection().Modules = {panel};
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.UpdateActions();

    std::vector<TModule *> opened;
    TShownWatcher<TConfigFormXGL4M> watcher([&](TConfigFormXGL4M &editor) {
        opened.push_back(editor.Module());
        EXPECT_EQ(editor.Project(), &form.Project());
        // The click is put off to a later turn of the event loop, because the editor is still
        // being shown at this point. The editor as context object cancels the call if it is
        // destroyed first.
        QTimer::singleShot(0, &editor, [&editor] { editor.btnOK->click(); });
    });
    QTest::keyClick(&form, Qt::Key_F6);
    EXPECT_EQ(opened, std::vector<TModule *>{panel});
}

} // namespace config_form_xgl4m_test
