// The glass-panel editor: which tabs a panel gets, the thermostat parts
// over a panel's image (exactly the mapped bytes change), their edge cases,
// and the restart window.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"
#include "models/GlassPanelTesting.h"

#include "app/dialogs/ModalRun.h"
#include "app/services/AppServices.h"
#include "bus/Diagnostics.h"
#include "app/services/Settings.h"
#include "editors/Cap1188CalibFrame.h"
#include "editors/Cap1188SensFrame.h"
#include "editors/ConfigFormXGL.h"
#include "editors/RestartingModuleDialog.h"
#include "editors/TemperatureFrames.h"
#include "firmware/ModuleSoftReset.h"
#include "models/GlassPanel.h"
#include "models/GlassPanelsV2.h"
#include "models/Thermostat.h"
#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace config_form_xgl_test {

// Hidden and absent tabs are both left out, so a list from here shows what the user can reach and
// says nothing about pages kept hidden.
QStringList VisibleTabs(const QTabWidget *pages)
{
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i))
            tabs << pages->tabText(i);
    return tabs;
}

// Casting to a reference throws std::bad_cast for a module that is no glass panel, so callers need
// no null check on the result; module itself must not be null.
TGlassPanel &PanelOf(TModule *module)
{
    return dynamic_cast<TGlassPanel &>(*module);
}

struct TabCase
{
    TModuleType Type;
    int Build;
    bool Advanced;
    bool Calibration;
    QStringList Main;
    QStringList Touch;
    QStringList Thermostat;
};

// After the first comparison the box is clicked once, which inverts it: an XGL4 or XGL4_2 that
// began without it must now show "Contrôle", one that began with it must have lost it, and XGL1
// does not show it either way.
TEST(ConfigFormXGL, TabsFollowTypeBuildAdvancedBoxAndCalibrationSetting)
{
    const QStringList firstTouch = {QStringLiteral("Général"), QStringLiteral("Préférences"),
                                    QStringLiteral("Fonctionnement de la rétroaction"),
                                    QStringLiteral("Fonctionnement des boutons"), QStringLiteral("Rétroéclairage")};
    const QString general = QStringLiteral("Général");
    const QString presets = QStringLiteral("Préréglages");
    const QString alarms = QStringLiteral("Alertes");
    const QString advanced = QStringLiteral("Avancé");
    const QStringList mainPlain = {QStringLiteral("Panneau tactile"), QStringLiteral("Capteur de température"),
                                   QStringLiteral("Programmes")};
    const QStringList mainCalib = {QStringLiteral("Panneau tactile"), QStringLiteral("Capteur de température"),
                                   QStringLiteral("Etalonnage"), QStringLiteral("Programmes")};
    // Builds 5128 and 5129 sit on either side of the change of alarm part. The first cases switch
    // calibration on for a type without that page, to show that the setting alone does not add
    // "Etalonnage"; XGL4_2 gets the page when it is on. "Contrôle local" is expected for XGL4 but
    // not for XGL4_2.
    const std::vector<TabCase> cases = {
        {XGL1, 5128, false, true, mainPlain, firstTouch, {general, presets, alarms, advanced}},
        {XGL1, 5129, false, true, mainPlain, firstTouch, {general, presets, alarms, advanced}},
        {XGL4, 5129, false, false, mainPlain,
         {general, QStringLiteral("Eclairage"), QStringLiteral("Préférences"),
          QStringLiteral("Fonctionnement de la rétroaction"), QStringLiteral("Fonctionnement des boutons"),
          QStringLiteral("Rétroéclairage")},
         {general, presets, alarms, advanced, QStringLiteral("Contrôle local")}},
        {XGL4, 5129, true, false, mainPlain,
         {general, QStringLiteral("Contrôle"), QStringLiteral("Eclairage"), QStringLiteral("Préférences"),
          QStringLiteral("Fonctionnement de la rétroaction"), QStringLiteral("Fonctionnement des boutons"),
          QStringLiteral("Rétroéclairage")},
         {general, presets, alarms, advanced, QStringLiteral("Contrôle local")}},
        {XGL4_2, 5129, true, true, mainCalib,
         {general, QStringLiteral("Contrôle"), QStringLiteral("Eclairage"), QStringLiteral("Préférences"),
          QStringLiteral("Fonctionnement de la rétroaction"), QStringLiteral("Fonctionnement des boutons"),
          QStringLiteral("Sensibilité"), QStringLiteral("Rétroéclairage")},
         {general, presets, alarms, advanced}},
        {XGL4_2, 5129, false, false, mainPlain,
         {general, QStringLiteral("Eclairage"), QStringLiteral("Préférences"),
          QStringLiteral("Fonctionnement de la rétroaction"), QStringLiteral("Fonctionnement des boutons"),
          QStringLiteral("Sensibilité"), QStringLiteral("Rétroéclairage")},
         {general, presets, alarms, advanced}},
    };
    for (const TabCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.Type << " build " << c.Build << " advanced " << c.Advanced
                                        << " calibration " << c.Calibration);
        TTemporarySettings store;
        store.Start();
        ApplicationSettings->WriteBool(QStringLiteral("AdvancedUser"), c.Advanced);
        ApplicationSettings->Debug().SetShowCalibrationSettings(c.Calibration);
        TScriptedUiServices ui;
        kit::TKitEngine engine;
        TModule *module = engine.AddModel(c.Type, 0x40, c.Build);
        TConfigFormXGL form(nullptr, module);
        ASSERT_TRUE(form.FormCreate());
        EXPECT_EQ(VisibleTabs(form.pcMain), c.Main);
        EXPECT_EQ(VisibleTabs(form.pcTouch), c.Touch);
        EXPECT_EQ(VisibleTabs(form.pcThermostat), c.Thermostat);
        // The alarm part of the firmware's kind is the one left.
        EXPECT_EQ(form.findChild<TTemperatureAlarmV1Frame *>() != nullptr, c.Build <= 5128);
        // findChild() searches the whole widget tree, hidden widgets included, so null means that
        // the alarm part of the other kind is gone and not just out of sight.
        EXPECT_EQ(form.findChild<TTemperatureAlarmV2Frame *>() != nullptr, c.Build > 5128);
        form.chkShowAdvanced->click();
        EXPECT_EQ(VisibleTabs(form.pcTouch).contains(QStringLiteral("Contrôle")),
                  !c.Advanced && (c.Type == XGL4 || c.Type == XGL4_2));
        ASSERT_TRUE(form.CloseWith(mrOk));
    }
}

// Every byte of Before and After that differs, by address.
std::map<int, std::pair<int, int>> Differences(const std::vector<std::uint8_t> &before, const TModuleMemory &after)
{
    // The pair is the old value, then the new one. The index into before is not checked, so it
    // must hold at least GetSize() bytes, which a Snapshot() of the same memory does.
    std::map<int, std::pair<int, int>> changed;
    for (int i = 0; i < after.GetSize(); ++i)
        if (before[static_cast<size_t>(i)] != after.GetByteRaw(i))
            changed[i] = {before[static_cast<size_t>(i)], after.GetByteRaw(i)};
    return changed;
}

std::vector<std::uint8_t> Snapshot(const TModuleMemory &memory)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < memory.GetSize(); ++i)
        bytes.push_back(memory.GetByteRaw(i));
    return bytes;
}

// Works by elimination: one field per part is edited, the bytes that differ are collected, the
// expected ones are checked and erased, and nothing may be left. A part that writes over its
// neighbour's bytes therefore fails at the last check.
TEST(ConfigFormXGL, EditsLandInExactlyTheirMappedBytes)
{
    // Block at 225; key beep bit 6 of 268 (layout A) or 270 (layout B).
    for (int build : {5128, 5129}) {
        SCOPED_TRACE(build);
        TTemporarySettings store;
        store.Start();
        TScriptedUiServices ui;
        kit::TKitEngine engine;
        TModule *module = engine.AddModel(XGL1, 0x40, build);
        TGlassPanel &panel = PanelOf(module);
        // The second address belongs to the thermostat; without one its settings are disabled, as
        // WithoutAddressThePartsAreGreyWithTheirWarning shows.
        panel.Addresses().SetAddress(1, 0x41);
        FillGlassPanel(panel, engine);
        panel.KeyBeep = true;
        // A glass panel's feedback intensity is fixed; the LED part keeps it there.
        panel.SetFeedbackIntensity(41);
        // Saving and loading back makes the model agree with what the image can hold, so fields
        // that nobody edits are written back as the same bytes and do not show up as differences.
        module->SaveToMemory();
        module->LoadFromMemory();
        const std::vector<std::uint8_t> before = Snapshot(module->Memory());

        TConfigFormXGL form(nullptr, module);
        ASSERT_TRUE(form.FormCreate());
        form.TemperatureGeneral->txtSensorName->setText(QStringLiteral("Bureau"));
        // Temperatures are stored in half degrees: 19.0 gives 38 here, and 30.0 for the third
        // alarm gives 60. The branch on the build is needed because just one of the two alarm
        // parts remains after FormCreate().
        form.TemperaturePresets->txtHeaterDay->setValue(19.0);
        if (build <= 5128)
            form.TemperatureAlarmV1->txtAlarm[2]->setValue(30.0);
        else
            form.TemperatureAlarmV2->cbAlarmMode[0]->setCurrentIndex(1);
        form.TemperatureAdvanced->txtPumpOffDelay->setValue(40);
        form.chkKeyBeep->setChecked(false);
        ASSERT_TRUE(form.CloseWith(mrOk));

        // Byte 268 is the preference byte in the older layout but, as 225 + 43, the first alarm
        // pair in the newer one, where the preferences lie at 270.
        const int preferences = build <= 5128 ? 268 : 270;
        std::map<int, std::pair<int, int>> changed = Differences(before, module->Memory());
        // The name: "Séjour" becomes "Bureau" over the caption bytes.
        for (int i = 225; i < 225 + 15; ++i)
            changed.erase(i);
        // The 15 caption bytes were erased without a look at their values; map::erase() ignores an
        // address that is not there, such as an unchanged byte behind the six letters. The first
        // letter is checked directly instead.
        EXPECT_EQ(before[225], 'S');
        EXPECT_EQ(module->Memory().GetByteRaw(225), 'B');
        // Day preset (A+31), pump-off delay (A+23).
        ASSERT_EQ(changed.count(225 + 31), 1u);
        EXPECT_EQ(changed[225 + 31].second, 38);
        changed.erase(225 + 31);
        // The count is checked before the value is read, because operator[] would insert a zero
        // pair for an address that had not changed.
        ASSERT_EQ(changed.count(225 + 23), 1u);
        EXPECT_EQ(changed[225 + 23].second, 40);
        changed.erase(225 + 23);
        if (build <= 5128) {
            ASSERT_EQ(changed.count(225 + 41), 1u) << "alarm 3";
            EXPECT_EQ(changed[225 + 41].second, 60);
            changed.erase(225 + 41);
        } else {
            ASSERT_EQ(changed.count(225 + 43), 1u) << "alarm pair 1-2";
            changed.erase(225 + 43);
        }
        ASSERT_EQ(changed.count(preferences), 1u);
        // The exclusive-or leaves the bits that changed. 0x40 alone means that bit 6 was flipped
        // and the other bits of the byte were kept.
        EXPECT_EQ(changed[preferences].first ^ changed[preferences].second, 0x40);
        changed.erase(preferences);
        // The message is built when the check fails, and then the map has at least one entry, so
        // begin() may be dereferenced there.
        EXPECT_TRUE(changed.empty()) << "first other changed byte: " << changed.begin()->first << " " << changed.begin()->second.first << " -> " << changed.begin()->second.second;
    }
}

TEST(ThermostatParts, WithoutAddressThePartsAreGreyWithTheirWarning)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XGL4, 0x40, 5129);
    // 255 stands for no address, and the thermostat of this panel takes its address from slot 1.
    module->Addresses().SetAddress(1, 255);
    ASSERT_EQ(PanelOf(module).TemperatureSensor().GetAddress(), 255);
    // The local-control part is also disabled while the keys are not the mode selector. Switching
    // that on leaves the address as the sole reason for the warning.
    PanelOf(module).ModeSelector = true;
    TConfigFormXGL form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    form.UpdateActions();
    const QString warning = QStringLiteral("Il faut assigner une adresse au thermostat avant de pouvoir l'utiliser");
    for (TThermostatPart *part : std::initializer_list<TThermostatPart *>{
             form.TemperaturePresets, form.TemperatureAlarmV2, form.TemperatureAdvanced, form.TemperatureLocalControl}) {
        SCOPED_TRACE(part->objectName().toStdString());
        // isHidden() asks for the widget's own flag. isVisible() would be false throughout, as the
        // form is never shown.
        EXPECT_FALSE(part->pnlWarning->isHidden());
        EXPECT_EQ(part->lblWarning->text(), warning);
        EXPECT_FALSE(part->pnlSettings->isEnabled());
        EXPECT_TRUE(part->lblWarning->isEnabled());
    }
    EXPECT_TRUE(form.TemperatureGeneral->pnlWarning->isHidden()) << "the name stays editable";
    ASSERT_TRUE(form.CloseWith(mrOk));
}

TEST(ThermostatParts, SleepTimeAlarmModesAndTheSlimPartFollowingTheRadio)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XGL4, 0x40, 5129);
    TGlassPanel &panel = PanelOf(module);
    panel.Addresses().SetAddress(1, 0x41);
    TTemperatureSensorWithOutputs &thermostat = panel.TemperatureSensor();
    // 64799 is 44 * 1440 + 23 * 60 + 59, the largest time in minutes that the three edits can
    // show.
    thermostat.SleepTime = 64799;
    for (int i = 0; i < 4; ++i) {
        // With modes 2 to 5 the value edits are hidden, yet the values 3.5 to 6.5 and the relative
        // flag must survive the save.
        thermostat.Alarms_V2.GetAlarm(i)->Mode = static_cast<std::uint8_t>(2 + i);
        thermostat.Alarms_V2.GetAlarm(i)->Relative = true;
        thermostat.Alarms_V2.GetAlarm(i)->Value = 3.5 + i;
    }
    thermostat.KeyPress = keyLongPress;
    panel.ModeSelector = false;

    TConfigFormXGL form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    form.UpdateActions();
    EXPECT_EQ(form.TemperatureAdvanced->txtSleepDays->value(), 44);
    EXPECT_EQ(form.TemperatureAdvanced->txtSleepHours->value(), 23);
    EXPECT_EQ(form.TemperatureAdvanced->txtSleepMinutes->value(), 59);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(form.TemperatureAlarmV2->cbAlarmRelative[i]->isHidden());
        EXPECT_TRUE(form.TemperatureAlarmV2->txtAlarmValue[i]->isHidden());
        EXPECT_TRUE(form.TemperatureAlarmV2->lblAlarmUnit[i]->isHidden());
    }
    // The slim part: grey until the keys become the mode selector, at once.
    TTemperatureLocalControlSlimFrame *slim = form.TemperatureLocalControl;
    EXPECT_TRUE(slim->radioTempmode->isChecked());
    EXPECT_FALSE(slim->pnlSettings->isEnabled());
    EXPECT_TRUE(slim->lblWarning->text().startsWith(QStringLiteral("Activez le bouton pour défiler")));
    form.chkShowAdvanced->setChecked(true);
    form.radioSensorControl->click();
    // The radio button writes to the model at the click and does not wait for OK; UpdateActions()
    // then lets the slim part follow.
    EXPECT_TRUE(panel.ModeSelector) << "before closing";
    form.UpdateActions();
    EXPECT_TRUE(slim->pnlSettings->isEnabled());
    EXPECT_TRUE(slim->pnlWarning->isHidden());
    slim->radioAutomatic->click();
    ASSERT_TRUE(form.CloseWith(mrOk));

    EXPECT_EQ(thermostat.SleepTime, 64799);
    EXPECT_EQ(thermostat.KeyPress, keyShortPress);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(thermostat.Alarms_V2.GetAlarm(i)->Mode, 2 + i);
        EXPECT_TRUE(thermostat.Alarms_V2.GetAlarm(i)->Relative);
        EXPECT_EQ(thermostat.Alarms_V2.GetAlarm(i)->Value, 3.5 + i);
    }
}

// A sleep time beyond the three edits shows clamped, is saved back as read,
// and becomes the edits' sum once one of them moves.
TEST(ThermostatParts, ALargerSleepTimeIsKeptUntilAnEditMoves)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XGL1, 0x40, 5129);
    TTemperatureSensorWithOutputs &thermostat = PanelOf(module).TemperatureSensor();
    thermostat.SleepTime = 65535;
    TConfigFormXGL form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    // 45 days clamp to 44, 12 hours stay; the minutes take the rest and clamp.
    EXPECT_EQ(form.TemperatureAdvanced->txtSleepDays->value(), 44);
    // 65535 less 44 * 1440 and 12 * 60 leaves 1455 minutes, which the last edit cuts to 59.
    EXPECT_EQ(form.TemperatureAdvanced->txtSleepHours->value(), 12);
    EXPECT_EQ(form.TemperatureAdvanced->txtSleepMinutes->value(), 59);
    ASSERT_TRUE(form.CloseWith(mrOk));
    // The edits add up to 64139, so saving their sum would have shortened the time although
    // nothing was touched.
    EXPECT_EQ(thermostat.SleepTime, 65535);

    TConfigFormXGL moved(nullptr, module);
    ASSERT_TRUE(moved.FormCreate());
    // One step down from 59 is a real change; setting the value already shown would move nothing.
    // The saved time is then 64138, the sum of what the edits show.
    moved.TemperatureAdvanced->txtSleepMinutes->setValue(58);
    ASSERT_TRUE(moved.CloseWith(mrOk));
    EXPECT_EQ(thermostat.SleepTime, 44 * 1440 + 12 * 60 + 58);
}

TEST(ThermostatParts, AModuleWithoutThermostatIsRefused)
{
    TTemporarySettings store;
    store.Start();
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XBT8, 0x20);
    TTemperatureGeneralFrame part;
    try {
        part.SetModule(module);
        FAIL() << "no exception";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Could not find temperature channel");
    }
}

// No answer comes back from this engine, so the dialog first runs into the reset's fall-back time,
// then waits out tmrResetDone and accepts itself.
TEST(RestartingModuleDialog, ClosesThePauseAfterTheFallBackOfASilentModule)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XGL1_2, 0x40, 5129);
    TRestartingModuleDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Redémarrage de module"));
    EXPECT_EQ(dialog.lblText->text(), QStringLiteral("En train de redémarrer le module... Veuillez patienter."));
    EXPECT_EQ(dialog.tmrResetDone->interval(), 2500);
    dialog.SetModule(module);
    // Both times are set before ExecModal(), because showing the dialog starts the reset.
    dialog.Reset()->SetTimeoutInterval(50);
    dialog.tmrResetDone->setInterval(30);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ExecModal(dialog), QDialog::Accepted);
    EXPECT_TRUE(dialog.Reset()->Finished());
    // 50 ms and 30 ms make 80; asking for 60 allows for timers that fire a little early while
    // still ruling out either wait alone.
    EXPECT_GE(clock.elapsed(), 60) << "the fall-back, then the pause";
    bool entered = false;
    for (const kit::SentFrame &frame : engine.Sent())
        entered = entered || (frame.Address == 0x40 && frame.Data == kit::Bytes{0x60, 0x01});
    EXPECT_TRUE(entered) << "the reset was started when shown";
}

TEST(RestartingModuleDialog, WithoutModuleItSaysSoAndSendsNothing)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    QStringList reported;
    // The reporter stays set beyond this test and this one writes to a local list, so the former
    // one is put back before the list goes out of scope.
    const TExceptionReporter previous =
        SetExceptionReporter([&](const QString &message) { reported << message; });
    TRestartingModuleDialog dialog;
    EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);
    SetExceptionReporter(previous);
    EXPECT_EQ(reported, QStringList{QStringLiteral("No module assigned to reset")});
}

} // namespace config_form_xgl_test
