// The temperature sensor editor: its fields land in the module's bytes, the
// temporary operation splits into days, hours and minutes, the temperature
// poll runs while online and stops for good offline, and F6 on an XTM1
// opens it from the main window through the program's registry.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"
#include "ModelKit.h"

#include "app/dialogs/ConfigForms.h"
#include "app/project/ChannelTexts.h"
#include "app/shell/MainForm.h"
#include "editors/AutoSendFrame.h"
#include "editors/ConfigFormClasses.h"
#include "editors/ConfigFormXTM1.h"
#include "models/TemperatureSensor.h"
#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace config_form_xtm1_test {

// Casting to a reference makes a module of the wrong type throw std::bad_cast at once. The module
// must also have its sensor channel, since the result is dereferenced directly.
TSensor &SensorOf(TModule *module)
{
    return *dynamic_cast<TXTM1 &>(*module).GetSensorChannel();
}

// Fills the sensor first, then checks that the form shows those values and that closing without an
// edit leaves the sleep time as it was, in the model and in memory.
TEST(ConfigFormXTM1, LoadsTheSensorAndSavesEveryFieldIntoItsByte)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XTM1, 0x31, 0x0102);
    TSensor &sensor = SensorOf(module);
    // 2000 minutes split into 1 day (1440), 9 hours (540) and 20 minutes, the three values
    // expected below. None of the parts is zero, so a wrong divisor or a swapped field would show.
    sensor.SleepTime = 2000;
    sensor.Zone = 4;
    // The four arguments run from safe through night and day to comfort, as the field checks below
    // confirm. The form is checked in the opposite order, so take care when changing one of the
    // numbers.
    sensor.HeaterSet = TTemperatureSet(6.0, 16.0, 19.5, 21.5);
    sensor.SetCaption(QStringLiteral("Séjour"));

    TConfigFormXTM1 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(form.windowTitle(), module->GetFullCaption() + QStringLiteral(" - Paramètres de configuration"));
    EXPECT_EQ(form.pcMain->count(), 3);
    EXPECT_EQ(form.pcMain->tabText(0), QStringLiteral("Général"));
    EXPECT_EQ(form.pcMain->tabText(1), QStringLiteral("Communication"));
    EXPECT_EQ(form.pcMain->tabText(2), QStringLiteral("Avancé"));
    EXPECT_EQ(form.Parts().Count(), 1) << "the auto-send frame";
    EXPECT_EQ(form.AutoSendFrameTemperature->grpAutoSend->title(), QStringLiteral("Envoi automatique de la température"));
    EXPECT_EQ(form.lblZoneValue->text(), QStringLiteral("4"));
    EXPECT_EQ(form.txtSleepDays->value(), 1);
    EXPECT_EQ(form.txtSleepHours->value(), 9);
    EXPECT_EQ(form.txtSleepMinutes->value(), 20);
    EXPECT_EQ(form.txtHeaterComfort->value(), 21.5);
    EXPECT_EQ(form.txtHeaterDay->value(), 19.5);
    EXPECT_EQ(form.txtHeaterNight->value(), 16.0);
    EXPECT_EQ(form.txtHeaterSafe->value(), 6.0);
    EXPECT_EQ(form.txtSensorName->text(), QStringLiteral("Séjour"));
    // Temperatures move in half degrees, and the limits match a signed byte that counts halves:
    // 63.5 is stored as 127 and -55 as -110.
    EXPECT_EQ(form.txtHeaterComfort->minimum(), -55.0);
    EXPECT_EQ(form.txtHeaterComfort->maximum(), 63.5);
    EXPECT_EQ(form.txtHeaterComfort->singleStep(), 0.5);
    // The expected text spans a line break, so the check also proves that the tooltip keeps its
    // separate lines.
    EXPECT_TRUE(form.txtMinSwitchingTime->toolTip().contains(QStringLiteral("quelques secondes).\nAprès chaque")));

    // Unchanged, the sleep time goes back as it came.
    ASSERT_TRUE(form.CloseWith(mrOk));
    EXPECT_EQ(sensor.SleepTime, 2000);
    // 07 D0 is 2000 with the high byte first, so joining days, hours and minutes again gives the
    // same total that was split on loading.
    EXPECT_TRUE(kit::ImageHas(module->Memory(), {{237, "07 D0"}}));
}

// Gives the edited fields distinct values, so that a value landing in another field's byte is
// noticed. The limits -55 and 63.5 and some negative numbers are among them, to cover the sign of
// the stored half degrees.
TEST(ConfigFormXTM1, EditedFieldsLandInTheirBytes)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XTM1, 0x31, 0x0102);
    TConfigFormXTM1 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());

    form.txtHeaterComfort->setValue(22.5);
    form.txtHeaterDay->setValue(20.0);
    form.txtHeaterNight->setValue(-55.0);
    form.txtHeaterSafe->setValue(63.5);
    form.txtCoolerComfort->setValue(21.0);
    form.txtCoolerDay->setValue(23.5);
    form.txtCoolerNight->setValue(26.0);
    form.txtCoolerSafe->setValue(35.0);
    form.txtMinSwitchingTime->setValue(200);
    form.txtCalibrationFactor->setValue(-1.5);
    form.txtLowTemperatureAlarm->setValue(4.5);
    form.txtHighTemperatureAlarm->setValue(29.0);
    form.txtBoostDifference->setValue(-2.0);
    form.txtHysteresis->setValue(1.5);
    // The two boxes get opposite states, so the check of the low bits of byte 224 can tell them
    // apart: 01 means the first is set and the second is not.
    form.chkUnjamPump->setChecked(true);
    form.chkUnjamHeaterValve->setChecked(false);
    form.txtSleepDays->setValue(2);
    form.txtSleepHours->setValue(3);
    form.txtSleepMinutes->setValue(4);
    form.txtSensorName->setText(QStringLiteral("Chambre"));
    form.show();
    // The window has to be on screen before the pictures are taken. The edits are already in the
    // fields, so the pictures show them.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    SaveScreenshot(form, "xtm1_general");
    form.pcMain->setCurrentIndex(1);
    SaveScreenshot(form, "xtm1_communication");
    form.pcMain->setCurrentIndex(2);
    SaveScreenshot(form, "xtm1_advanced");
    ASSERT_TRUE(form.CloseWith(mrOk));

    // 2 x 1440 + 3 x 60 + 4 = 3064 = 0x0BF8.
    EXPECT_TRUE(kit::ImageHas(module->Memory(), {
                                                    {216, "C8"},
                                                    {218, "FD"},
                                                    {222, "09 3A"},
                                                    {227, "2D 28 92 7F FC 03"},
                                                    {233, "2A 2F 34 46 0B F8"},
                                                    {240, "43 68 61 6D 62 72 65"},
                                                }));
    EXPECT_EQ(module->Memory().GetByte(224) & 0x03, 0x01) << "pump on, valve off";
    EXPECT_EQ(SensorOf(module).GetCaption(), QStringLiteral("Chambre"));
}

// The sensor's name field takes no more characters than the sensor keeps of
// its name, so that what is typed is what is stored.
TEST(ConfigFormXTM1, TheNameFieldTakesNoMoreThanTheNameHolds)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XTM1, 0x31, 0x0102);
    TConfigFormXTM1 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The click gives the field the focus and Ctrl+A selects the name already there, so the typed
    // text replaces it instead of being added to it.
    QTest::mouseClick(form.txtSensorName, Qt::LeftButton);
    QTest::keyClick(form.txtSensorName, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.txtSensorName, QStringLiteral("Chambre d'amis au fond du couloir"));
    const QString held = form.txtSensorName->text();
    // The field stops at 16 characters: "Chambre" and a blank make 8, "d'amis" and a blank bring
    // it to 15, and the "a" of "au" is the last to fit.
    EXPECT_EQ(held, QStringLiteral("Chambre d'amis a"));
    ASSERT_TRUE(form.CloseWith(mrOk));
    EXPECT_EQ(SensorOf(module).GetCaption(), held);
    // The 16 characters fill the bytes from 240 to 255, one byte each, so nothing of what the
    // field showed is lost in memory.
    EXPECT_TRUE(kit::ImageHas(module->Memory(), {{240, "43 68 61 6D 62 72 65 20 64 27 61 6D 69 73 20 61"}}));
}

// Nothing is connected here, so the first tick has to end the poll without sending a request or
// changing the label.
TEST(ConfigFormXTM1, OfflineTheTemperaturePollStopsAfterItsFirstTick)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XTM1, 0x31, 0x0102);
    // The value is set without any report from the module. TemperatureRead stays false, and the
    // label has to follow that flag and not the number.
    SensorOf(module).Temperature = 18.5;
    TConfigFormXTM1 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    // The module never reported a temperature: the label says there is none.
    EXPECT_EQ(form.lblTemperatureValue->text(), QStringLiteral("-"));
    EXPECT_EQ(form.tmpTemperature->interval(), 5000);
    EXPECT_TRUE(form.tmpTemperature->isActive());
    // Counted after the form has opened, so that whatever opening sends is not mistaken for a
    // request from the poll.
    const size_t sent = engine.Sent().size();
    // The real interval has been checked above. Shortening it to 5 ms brings the first tick within
    // the 2 second limit of the wait.
    form.tmpTemperature->setInterval(5);
    form.tmpTemperature->start();
    EXPECT_TRUE(sim::SpinUntil([&] { return !form.tmpTemperature->isActive(); }, 2000));
    EXPECT_EQ(form.lblTemperatureValue->text(), QStringLiteral("-"));
    EXPECT_EQ(engine.Sent().size(), sent);
    // Offline the auto-send frame offers nothing to change.
    EXPECT_TRUE(form.AutoSendFrameTemperature->lblOffline->isVisibleTo(form.AutoSendFrameTemperature));
    EXPECT_FALSE(form.AutoSendFrameTemperature->btnAutoSendIntervalConfig->isVisibleTo(form.AutoSendFrameTemperature));
    form.CloseWith(mrOk);
}

// Once the module reported its temperature (a status answer), the editor
// opens on that reading.
TEST(ConfigFormXTM1, AReportedTemperatureIsShownFromTheStart)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XTM1, 0x31, 0x0102);
    TSensor &sensor = SensorOf(module);
    EXPECT_FALSE(sensor.TemperatureRead);
    TPacket status;
    // The address has to be the module's own, and the size is set before the bytes are filled in.
    status.SetAddress(0x31);
    status.SetDataSize(8);
    const std::uint8_t bytes[] = {0xEA, 0x00, 0x00, 0x01, 0x2B, 0x28, 0x00, 0x00};
    for (int i = 0; i < 8; ++i)
        status.SetData(i, bytes[i]);
    // The packet is handed straight to the module, with no connection involved. The next line can
    // check the flag at once because the packet is handled within this call.
    module->DispatchPacket(status);
    ASSERT_TRUE(sensor.TemperatureRead);
    TConfigFormXTM1 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    // The expected text is built from the sensor's own value, so the test covers the label and its
    // format without fixing a temperature. The second check rules out the dash shown when there is
    // no reading.
    EXPECT_EQ(form.lblTemperatureValue->text(), FormatTemperature(sensor.Temperature));
    EXPECT_NE(form.lblTemperatureValue->text(), QStringLiteral("-"));
    form.CloseWith(mrOk);
}

TEST(ConfigFormXTM1, OnlineThePollAsksForTheTemperatureAndShowsIt)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    TPtyInstallation pty;
    // The simulated module has the same type, address and build as the model added to the engine
    // below, so the editor's requests find something to answer them.
    pty.installation.AddModule(sim::MakeModule(XTM1, {0x31}, 0x1231, 0x0102));
    kit::TKitEngine engine;
    // The helper can fail with a fatal assertion of its own, which would only leave the helper.
    // This wrapper ends the test as well when the connection is not made.
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    TModule *module = engine.AddModel(XTM1, 0x31, 0x0102);
    TSensor &sensor = SensorOf(module);
    TConfigFormXTM1 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    // The status and settings answers to the opening come first.
    QTest::qWait(500);
    // Set only after the wait, because a late settings answer could otherwise replace the 45 that
    // the request is expected to carry.
    sensor.AutoSendInterval = 45;
    // Frames up to here belong to the opening. The search below starts at this position, so an
    // earlier request cannot satisfy it.
    const size_t before = pty.installation.Received().size();
    sensor.Temperature = 21.5;
    form.tmpTemperature->setInterval(50);
    form.tmpTemperature->start();
    // The spin keeps events running while it repeats the test, so ticks and answers are handled
    // meanwhile. It scans again from the same start on each pass, since frames may arrive between
    // two passes.
    ASSERT_TRUE(sim::SpinUntil(
        [&] {
            for (size_t i = before; i < pty.installation.Received().size(); ++i) {
                const auto &frame = pty.installation.Received()[i].frame;
                // The request is exactly two bytes, 0xE5 and the interval. Sending the current
                // interval of 45 means that asking for the temperature also repeats that setting
                // and does not alter it.
                if (frame.address == 0x31 && frame.data == sim::Bytes{0xE5, 45})
                    return true;
            }
            return false;
        },
        3000))
        << "no 0xE5 with the interval";
    // Online the timer must survive its tick, in contrast to the offline test, where the same tick
    // ends it.
    EXPECT_TRUE(form.tmpTemperature->isActive());
    // Compared with the sensor and not with a fixed 21.5, because an answer from the simulated
    // module may have replaced that value by now.
    EXPECT_EQ(form.lblTemperatureValue->text(), FormatTemperature(sensor.Temperature));
    EXPECT_NE(form.lblTemperatureValue->text(), QStringLiteral("24°C"));
    // Stopped by hand so that no further tick falls into the closing of the form.
    form.tmpTemperature->stop();
    form.CloseWith(mrOk);
}

// The test registers editors in a registry that outlives it. The fixture notes the factory found
// beforehand and puts it back afterwards, so later tests find this class name as they would have
// without it.
class ConfigFormXTM1Window : public ProjectTest
{
protected:
    ConfigFormXTM1Window()
    {
        store.Start();
        if (const TConfigFormFactory *factory = ConfigFormRegistry().Find("TConfigFormXTM1"))
            m_previous = *factory;
    }
    ~ConfigFormXTM1Window() override
    {
        // Removing comes first so that the name is free for the earlier factory. If there was
        // none, the name simply stays unregistered.
        ConfigFormRegistry().Unregister("TConfigFormXTM1");
        if (m_previous)
            ConfigFormRegistry().Register("TConfigFormXTM1", *m_previous);
    }

    TTemporarySettings store;

private:
    std::optional<TConfigFormFactory> m_previous;
};

TEST_F(ConfigFormXTM1Window, F6OnATemperatureSensorOpensItsEditor)
{
    // Registration has to come before F6, since the main window finds the editor for a module
    // through this registry.
    RegisterConfigForms(ConfigFormRegistry());
    TMainForm form;
    TProject saved;
    saved.SetFileName(Path(QStringLiteral("house.tnp")));
    AddModule(saved, XTM1, "31", 5);
    ASSERT_TRUE(saved.SaveToFile());
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
    TModule *sensor = form.Project().Modules().FindByAddress(0x31);
    ASSERT_TRUE(sensor);
    form.Selection().Modules = {sensor};
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.UpdateActions();

    // Collecting the modules in a list checks three things in one comparison: that an editor
    // opened, that it opened only once, and that it belongs to the selected sensor.
    std::vector<TModule *> opened;
    TShownWatcher<TConfigFormXTM1> watcher([&](TConfigFormXTM1 &editor) {
        opened.push_back(editor.Module());
        // The click waits for the editor's event loop. Clicking OK directly from the watcher would
        // close the editor while it is still being shown.
        QTimer::singleShot(0, &editor, [&editor] { editor.btnOK->click(); });
    });
    QTest::keyClick(&form, Qt::Key_F6);
    EXPECT_EQ(opened, std::vector<TModule *>{sensor});
}

} // namespace config_form_xtm1_test
