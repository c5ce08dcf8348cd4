// The meteo station editor against brindo-sim over a real pseudo-terminal:
// the offline and status panels, the readings and the timed sensor
// requests (online only), resetting the minimum and maximum, the
// calibration and option bytes after closing; and the alarm conditions of
// its outputs: the operator footer, the condition dialog (type settings,
// level check, current value, legend) and the record a new condition
// becomes in the image.

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "editors/ConfigFormXWS1.h"
#include "editors/MeteoAlarmConditionForm.h"
#include "models/MeteoAlarmOutput.h"
#include "models/MeteoSensor.h"
#include "models/XWS1.h"
#include "support/ScriptedUiServices.h"
#include "support/SimBlinds.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace meteo_station_editor_test {

// Used for both the simulated module and the engine's model, which must agree for frames to reach
// the station.
constexpr std::uint8_t Address = 0x30;

// Joins a simulated station and the engine's model of it. A test calls Start first, which sets
// station, and then opens the editor or a condition dialog on that model. The engine is declared
// after the installation, so it is destroyed before the connection it talks through.
class MeteoStationEditorTest : public ::testing::Test
{
protected:
    MeteoStationEditorTest() { store.Start(); }

    // Without connect the simulated module exists all the same, so a test can go online later by
    // connecting the engine. The ASSERTs only leave this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void Start(bool connect)
    {
        sim::Module &module = pty.installation.AddModule(sim::MakeModule(XWS1, {Address}, 0x3456, 0x1A00));
        // Three pairs whose first byte counts half degrees, signed: 0x0B is 11, hence 5.5; 0xFE is
        // -2, hence -1.0; 0x14 is 20, hence 10.0.
        module.kept[sim::MeteoTemperatureKey] = {0x0B, 0x00, 0xFE, 0x00, 0x14, 0x00}; // 5.5, min -1, max 10
        // Three 16-bit values, high byte first: 0x000C is 12 tenths, hence 1.2 mm/h; 0x01F4 is 500
        // lx; 0x00FA is 250 tenths, hence 25.0 km/h.
        module.kept[sim::MeteoRawDataKey] = {0x00, 0x0C, 0x01, 0xF4, 0x00, 0xFA};    // 1.2 mm/h, 500 lx, 25 km/h
        if (connect) {
            ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
        }
        station = dynamic_cast<TXWS1 *>(engine.AddModel(XWS1, Address, 0x1A00));
        ASSERT_TRUE(station);
        // Sets the detected state directly, so that the editor opens with the matching panel and
        // no test has to wait for detection.
        station->SetDetected(connect);
        // A new station holds one condition per output; these tests start empty.
        for (int i = 0; i < station->Outputs().GetCount(); ++i)
            station->Outputs().GetItem(i)->AlarmConditions().Clear();
    }

    // Returns a created and exposed editor that the caller owns. Exposure matters because many
    // checks use isVisible(), which is false for the children of a window that is not shown.
    // UpdateActions is called once so that the states it sets are in place for the first check.
    std::unique_ptr<TConfigFormXWS1> Open()
    {
        auto form = std::make_unique<TConfigFormXWS1>(nullptr, station);
        EXPECT_TRUE(form->FormCreate());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->UpdateActions();
        return form;
    }

    // Frames with Data the installation received from the program.
    int Received(const sim::Bytes &data) const
    {
        int count = 0;
        // Address and complete data must match, so a count for E5 00 does not include the longer
        // request E5 04 00.
        for (const sim::LoggedFrame &logged : pty.installation.Received())
            if (logged.frame.address == Address && logged.frame.data == data)
                ++count;
        return count;
    }
    // Counts at the engine's end and by the first data byte only, whatever parameters follow. This
    // also works offline, where looking at the installation would prove nothing because no frame
    // could arrive there.
    int SentByEngine(std::uint8_t command) const
    {
        int count = 0;
        // Empty frames are skipped before the first byte is read.
        for (const kit::SentFrame &frame : engine.Sent())
            if (!frame.Data.empty() && frame.Data[0] == command)
                ++count;
        return count;
    }

    // The output number is the index of its tab and must be a valid one, since the tab's page is
    // used without a check. The result is null if the page holds no condition form, and otherwise
    // belongs to the editor.
    static TMeteoAlarmConditionForm *AlarmForm(TConfigFormXWS1 &form, int output)
    {
        return form.tcAlarm->widget(output)->findChild<TMeteoAlarmConditionForm *>();
    }

    // Runs the condition dialog from Button; Script fills it and presses a
    // button (from the event loop).
    static void WithDialog(QAbstractButton *button, std::function<void(TMeteoAlarmConditionDialog &)> script)
    {
        // The click returns only when the dialog has closed, so the script has to be arranged
        // beforehand. The counter and the watcher can live on the stack because they are needed no
        // longer than the click.
        int shown = 0;
        TShownWatcher<TMeteoAlarmConditionDialog> watcher([&](TMeteoAlarmConditionDialog &dialog) {
            ++shown;
            // Delayed to the dialog's own event loop, so the script finds it fully shown. With the
            // dialog as context object, the call is dropped if the dialog is destroyed first.
            QTimer::singleShot(0, &dialog, [&dialog, script] {
                script(dialog);
                if (dialog.isVisible())
                    dialog.done(-1); // the script left it open
            });
        });
        button->click();
        // Fails both when the button opened nothing, in which case the script never ran, and when
        // the dialog came up more than once.
        EXPECT_EQ(shown, 1);
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    TPtyInstallation pty;
    kit::TKitEngine engine;
    // Set by Start and null before that.
    TXWS1 *station = nullptr;
};

// Begins offline and then connects the same open editor, so it also covers the switch between the
// two panels.
TEST_F(MeteoStationEditorTest, OfflineShowsTheOfflinePanelAndAsksNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start(false));
    auto form = Open();
    EXPECT_EQ(form->pctrlConfiguration->tabText(0), QStringLiteral("Etat"));
    EXPECT_EQ(form->pctrlConfiguration->tabText(1), QStringLiteral("Alertes"));
    EXPECT_EQ(form->pctrlConfiguration->tabText(2), QStringLiteral("Réglages"));
    EXPECT_EQ(form->tcAlarm->count(), TXWS1::OutputCount);
    EXPECT_EQ(form->tcAlarm->tabText(3), station->Outputs().GetItem(3)->GetCaption());
    EXPECT_EQ(form->tmrUpdate->interval(), 3000);
    EXPECT_TRUE(form->pnlOffline->isVisible());
    EXPECT_FALSE(form->pnlStatus->isVisible());
    SaveScreenshot(*form, "xws1_offline");
    // The regular interval is 3 seconds. At 10 ms several ticks fit into the 80 ms wait, so a
    // count of zero means that the ticks sent nothing, not that none took place.
    form->tmrUpdate->setInterval(10);
    QTest::qWait(80);
    EXPECT_EQ(SentByEngine(0xE5), 0) << "no sensor requests offline";
    form->btnResetMinMax->click();

    // Going online: the status panel as soon as the module is detected,
    // and nothing of the offline click reaches the bus.
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    station->SetDetected(true);
    // Nothing is called on the form here: it has to notice the detected module by itself, within
    // the 5 seconds allowed.
    ASSERT_TRUE(sim::SpinUntil([&] { return form->pnlStatus->isVisible(); }, 5000));
    EXPECT_FALSE(form->pnlOffline->isVisible());
    form->btnResetMinMax->click();
    // Waits for the E4 0C 02 frame, which follows E4 0C 01, so the first one can be counted
    // without another wait. Exactly one of each means that the click made offline was not kept and
    // sent later.
    ASSERT_TRUE(sim::SpinUntil([&] { return Received({0xE4, 0x0C, 0x02}) == 1; }, 5000));
    EXPECT_EQ(Received({0xE4, 0x0C, 0x01}), 1);
    ASSERT_TRUE(form->CloseWith(mrOk));
}

TEST_F(MeteoStationEditorTest, ReadingsAndTimedSensorRequestsOnline)
{
    // The answers (temperature frame, raw data) are held back at first: a
    // station that has not reported shows "-" for every reading, not 0.
    bool silent = true;
    // Installed before Start connects, so even an answer to the very first request is dropped. The
    // filter refers to silent itself, so clearing that flag later lets the answers through without
    // replacing the filter.
    pty.installation.GetFaults().dropIf = [&](const sim::Frame &frame) {
        return silent && frame.address == Address && !frame.data.empty() &&
               (frame.data[0] == 0xE6 || frame.data[0] == 0xA9);
    };
    ASSERT_NO_FATAL_FAILURE(Start(true));
    auto form = Open();
    EXPECT_TRUE(form->pnlStatus->isVisible());
    EXPECT_FALSE(form->pnlOffline->isVisible());
    // Shortened from 3 seconds so that repeated requests arrive well within the waits below.
    form->tmrUpdate->setInterval(20);
    // Two are required because a single request could come from opening the editor; the second
    // shows that the timer repeats it.
    ASSERT_TRUE(sim::SpinUntil([&] { return Received({0xE5, 0x00}) >= 2; }, 5000)) << "the timer asks again";
    ASSERT_TRUE(sim::SpinUntil([&] { return Received({0xE5, 0x04, 0x00}) >= 2; }, 5000)) << "and for the raw data";
    // The texts each label should show in the end, worked out from the bytes stored in Start. The
    // first loop uses only the labels, the second also the texts.
    const std::pair<QLabel *, const char *> readings[] = {
        {form->lblTemperature, "5.5 °C"}, {form->lblMaxTemperature, "10.0 °C"}, {form->lblMinTemperature, "-1.0 °C"},
        {form->lblLight, "500 lx"},       {form->lblWind, "25.0 km/h"},         {form->lblRain, "1.2 mm/h"}};
    for (const auto &[label, reported] : readings)
        EXPECT_EQ(label->text(), QStringLiteral("-")) << label->objectName().toStdString();
    SaveScreenshot(*form, "xws1_status_unreported");
    // No request is made by hand from here on: the next timed ones are answered, and that alone
    // has to fill the labels.
    silent = false;
    for (const auto &[label, reported] : readings)
        EXPECT_TRUE(sim::SpinUntil([&] { return label->text() == QString::fromUtf8(reported); }, 5000))
            << label->objectName().toStdString() << " shows " << label->text().toStdString();
    SaveScreenshot(*form, "xws1_status");

    form->btnResetMinMax->click();
    ASSERT_TRUE(sim::SpinUntil([&] { return Received({0xE4, 0x0C, 0x02}) == 1; }, 5000));
    // The counts cannot tell the order, so the log is walked once: seen becomes 1 at the minimum's
    // frame, and the maximum's frame counts only if it comes after that.
    bool firstBeforeSecond = false;
    int seen = 0;
    for (const sim::LoggedFrame &logged : pty.installation.Received()) {
        if (logged.frame.data == sim::Bytes{0xE4, 0x0C, 0x01} && seen == 0)
            seen = 1;
        if (logged.frame.data == sim::Bytes{0xE4, 0x0C, 0x02} && seen == 1)
            firstBeforeSecond = true;
    }
    EXPECT_TRUE(firstBeforeSecond) << "minimum reset, then maximum";
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// Works offline throughout, as names, calibration and option byte are settings of the model. The
// results are read after closing with OK, from the model's fields and from its encoded image.
TEST_F(MeteoStationEditorTest, NamesCalibrationAndOptionByte)
{
    ASSERT_NO_FATAL_FAILURE(Start(false));
    // A value other than the 128 expected at the end, so the check after closing shows that the
    // editor set the byte and did not merely leave it alone.
    station->SetParameterByte(5);
    station->WindSensor()->SetCaption(QStringLiteral("Anémomètre"));
    auto form = Open();
    EXPECT_EQ(form->txtWindName->text(), QStringLiteral("Anémomètre"));
    EXPECT_EQ(form->txtWindName->maxLength(), 16);
    EXPECT_EQ(form->txtCalibrationOffset->minimum(), -8.0);
    EXPECT_EQ(form->txtCalibrationOffset->maximum(), 7.5);
    EXPECT_EQ(form->txtCalibrationOffset->singleStep(), 0.5);
    form->pctrlConfiguration->setCurrentIndex(2);
    SaveScreenshot(*form, "xws1_settings");
    form->txtCalibrationOffset->setValue(1.5);
    form->txtRainName->setText(QStringLiteral("Pluviomètre"));
    ASSERT_TRUE(form->CloseWith(mrOk));
    EXPECT_EQ(station->GetCalibrationOffset(), 1.5);
    EXPECT_EQ(station->GetParameterByte(), 128);
    EXPECT_EQ(station->RainSensor()->GetCaption(), QStringLiteral("Pluviomètre"));
    // The offset is stored in half-degree steps, so 1.5 becomes 03; the option byte 128 follows it
    // as 80.
    EXPECT_TRUE(kit::ImageHas(station->Memory(), {{128, "03 80"}}));
}

// Follows one output from one condition to two and back to none. The operator is chosen once for
// the whole output in the footer, but is stored in each condition and shown from the second row
// on.
TEST_F(MeteoStationEditorTest, OperatorFooterFollowsTheConditions)
{
    ASSERT_NO_FATAL_FAILURE(Start(false));
    TMeteoAlarmOutput &output = *station->Outputs().GetItem(0);
    // Type and comparison are left as a new condition has them; the row checked below shows them
    // to be temperature and at or above.
    TMeteoAlarmCondition *first = station->AddAlarmCondition(output);
    first->ActivationLevel().SetValue(20);
    first->DeActivationLevel().SetValue(18);
    auto form = Open();
    // The alarm tab must be the current one: on a hidden tab isVisible() would be false for the
    // footer in any case, and the check for a single condition would prove nothing.
    form->pctrlConfiguration->setCurrentIndex(1);
    TMeteoAlarmConditionForm *alarms = AlarmForm(*form, 0);
    ASSERT_TRUE(alarms);
    ASSERT_EQ(alarms->VTA->topLevelItemCount(), 1);
    EXPECT_EQ(alarms->VTA->topLevelItem(0)->text(0), QString());
    EXPECT_EQ(alarms->VTA->topLevelItem(0)->text(1), QStringLiteral("Température"));
    EXPECT_EQ(alarms->VTA->topLevelItem(0)->text(2), QStringLiteral("Supérieur à ou égal à"));
    EXPECT_EQ(alarms->VTA->topLevelItem(0)->text(3), QStringLiteral("20.0 °C"));
    EXPECT_EQ(alarms->VTA->headerItem()->toolTip(4),
              QStringLiteral("Temps durant lequel le niveau d’activation doit être excédé avant que le canal ne soit "
                             "pressé"));
    EXPECT_FALSE(alarms->pnlFooter->isVisible());

    // The footer's operator before there is a second condition: "ET".
    alarms->cbOperator->setCurrentIndex(1);
    // The new condition takes its operator from the footer's combo although the footer is still
    // hidden. The levels 30 and 25 pass the level check for "at or above", so OK is enabled.
    WithDialog(alarms->btnAdd, [](TMeteoAlarmConditionDialog &dialog) {
        dialog.sActivationLevel->setValue(30);
        dialog.sDeactivationLevel->setValue(25);
        dialog.btnOK->click();
    });
    ASSERT_EQ(output.AlarmConditions().Count(), 2);
    EXPECT_EQ(output.AlarmConditions().Items(1)->Operator, 1);
    EXPECT_TRUE(alarms->pnlFooter->isVisible());
    EXPECT_EQ(alarms->VTA->topLevelItem(0)->text(0), QString()) << "never on the first row";
    EXPECT_EQ(alarms->VTA->topLevelItem(1)->text(0), QStringLiteral("ET"));
    SaveScreenshot(*form, "xws1_alarms");

    // A change in the footer is written to every condition of the output, the first one included,
    // even though the first row shows no operator.
    alarms->cbOperator->setCurrentIndex(0);
    EXPECT_EQ(output.AlarmConditions().Items(0)->Operator, 0);
    EXPECT_EQ(output.AlarmConditions().Items(1)->Operator, 0);
    alarms->cbOperator->setCurrentIndex(1);
    EXPECT_EQ(output.AlarmConditions().Items(0)->Operator, 1) << "the first included";
    EXPECT_EQ(alarms->VTA->topLevelItem(1)->text(0), QStringLiteral("ET"));

    // Renaming the output renames its tab.
    alarms->txtAlarmName->selectAll();
    // Typing over the selection replaces the whole name; the caption and the tab's text are
    // updated while the editor stays open.
    QTest::keyClicks(alarms->txtAlarmName, QStringLiteral("Gel"));
    EXPECT_EQ(output.GetCaption(), QStringLiteral("Gel"));
    EXPECT_EQ(form->tcAlarm->tabText(0), QStringLiteral("Gel"));
    // A name pasted without a key (the context menu's or the mouse's paste)
    // is stored as well.
    QGuiApplication::clipboard()->setText(QStringLiteral("Verglas"));
    // paste() changes the text without any key event, so storing the name cannot depend on key
    // presses.
    alarms->txtAlarmName->selectAll();
    alarms->txtAlarmName->paste();
    EXPECT_EQ(output.GetCaption(), QStringLiteral("Verglas"));
    EXPECT_EQ(form->tcAlarm->tabText(0), QStringLiteral("Verglas"));

    // Deleting asks; No keeps the condition.
    alarms->VTA->topLevelItem(1)->setSelected(true);
    // The answer is queued before the click, because the question is asked and answered while the
    // click is still running. It also names the text that is expected.
    ui.Answer(mrNo, QStringLiteral("Etes-vous sûr de vouloir supprimer le condition?"));
    alarms->btnDelete->click();
    EXPECT_EQ(output.AlarmConditions().Count(), 2);
    ui.Answer(mrYes, QStringLiteral("Etes-vous sûr de vouloir supprimer le condition?"));
    alarms->btnDelete->click();
    EXPECT_EQ(output.AlarmConditions().Count(), 1);
    // One condition is left, so there is nothing to combine and the footer disappears again.
    EXPECT_FALSE(alarms->pnlFooter->isVisible());
    ui.Answer(mrYes, QStringLiteral("Supprimes toutes les conditions?"));
    alarms->btnClear->click();
    EXPECT_EQ(output.AlarmConditions().Count(), 0);
    EXPECT_FALSE(alarms->btnClear->isEnabled());
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// Uses the dialog by itself, offline and without the editor. It checks the settings of each type
// first, then the level rule in both directions, and last the legend.
TEST_F(MeteoStationEditorTest, ConditionDialogTypeSettingsAndLevelCheck)
{
    ASSERT_NO_FATAL_FAILURE(Start(false));
    TMeteoAlarmConditionDialog dialog(nullptr, station);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configuration d'un seuil d'alerte"));
    EXPECT_EQ(dialog.cbOffToOnReactionTime->count(), 213);
    EXPECT_EQ(dialog.cbOnToOffReactionTime->toolTip(),
              QStringLiteral("Temps durant lequel le niveau de désactivation doit être excédé avant que le canal ne soit "
                             "relâché"));
    EXPECT_EQ(dialog.lblCurrentValue->text(), QStringLiteral("Pas connecté"));
    EXPECT_FALSE(dialog.btnCurrentActivation->isEnabled());
    EXPECT_FALSE(dialog.btnCurrentDeactivation->isEnabled());
    // Without a connection there is nothing to poll, so the timer does not run and the two buttons
    // that copy the current value are disabled.
    EXPECT_FALSE(dialog.tmrUpdateCurrValue->isActive());
    EXPECT_EQ(dialog.tmrUpdateCurrValue->interval(), 3000);

    // What the dialog must set up for one entry of the type combo; unit, decimals, step and limits
    // apply to both level fields, and the hint is their tooltip.
    struct TypeCase
    {
        int index;
        const char *unit;
        int decimals;
        double step, min, max;
        const char *hint;
    };
    const TypeCase types[] = {
        {0, "°C", 1, 0.5, -55.0, 63.5, "-55.0 - 63.5 °C"},
        {1, "mm/h", 1, 0.1, 0, 100, "0.0 - 100.0 mm/h"},
        {2, "lx", 0, 1, 0, 65535, "0 - 65535 lx"},
        {3, "km/h", 1, 0.1, 0, 120, "0.0  - 120.0 km/h"},
    };
    for (const TypeCase &c : types) {
        // Values that differ from the reset ones, entered anew for each type; otherwise the reset
        // checked at the end of the loop could be left over from the previous round.
        dialog.sActivationLevel->setValue(7);
        dialog.sDeactivationLevel->setValue(3);
        dialog.cbAlarmType->setCurrentIndex(c.index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // test has to emit it to run the type change.
        emit dialog.cbAlarmType->activated(c.index);
        EXPECT_EQ(dialog.lblActivationUnit->text(), QString::fromUtf8(c.unit)) << c.index;
        EXPECT_EQ(dialog.sActivationLevel->decimals(), c.decimals) << c.index;
        EXPECT_DOUBLE_EQ(dialog.sDeactivationLevel->singleStep(), c.step) << c.index;
        EXPECT_DOUBLE_EQ(dialog.sActivationLevel->minimum(), c.min) << c.index;
        EXPECT_DOUBLE_EQ(dialog.sActivationLevel->maximum(), c.max) << c.index;
        EXPECT_EQ(dialog.sActivationLevel->toolTip(), QString::fromUtf8(c.hint)) << c.index;
        EXPECT_EQ(dialog.sDeactivationLevel->toolTip(), QString::fromUtf8(c.hint)) << c.index;
        // A new type resets the levels, whatever they were.
        // Light has no decimals: its 0.5 becomes a whole lux.
        EXPECT_DOUBLE_EQ(dialog.sActivationLevel->value(), c.index == 2 ? 1 : 0.5) << c.index;
        EXPECT_DOUBLE_EQ(dialog.sDeactivationLevel->value(), 0) << c.index;
    }

    // Temperature, "supérieur à ou égal à", 20.0 and 20.0: refused.
    dialog.SetAlarmType(matTemperature);
    dialog.sActivationLevel->setValue(20);
    dialog.sDeactivationLevel->setValue(20);
    // For "at or above" the activation level must be strictly greater, so equal levels are
    // refused. The sentence for deactivation uses the opposite comparison, "inférieur à".
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_EQ(dialog.lblErrorLevels->text(),
              QStringLiteral("Le niveau d'activation doit être supérieur au niveau de désactivation"));
    EXPECT_EQ(dialog.lblWhenString->text(), QStringLiteral("Quand \"Température\" est inférieur à"));
    SaveScreenshot(dialog, "xws1_condition_refused");
    // Called directly, this gets past the disabled button, so the dialog's own check has to hold
    // it back.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "OK keeps a refused dialog open";
    // One step of 0.5 below the activation level is already enough.
    dialog.sDeactivationLevel->setValue(19.5);
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    EXPECT_EQ(dialog.lblErrorLevels->text(), QString());

    // Light under "inférieur à" with 100 and 50: refused the other way round.
    dialog.SetAlarmType(matLight);
    // The rule turns round with the comparison: deactivation must now be strictly greater. Against
    // an activation level of 100, both 50 and 100 are refused and 150 is accepted.
    dialog.cbComperator->setCurrentIndex(mcLessThan);
    dialog.sActivationLevel->setValue(100);
    dialog.sDeactivationLevel->setValue(50);
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_EQ(dialog.lblErrorLevels->text(),
              QStringLiteral("Le niveau de désactivation doit être supérieur au niveau d'activation"));
    EXPECT_EQ(dialog.lblWhenString->text(), QStringLiteral("Quand \"Crépuscule\" est supérieur à ou égal à"));
    dialog.sDeactivationLevel->setValue(100);
    EXPECT_FALSE(dialog.btnOK->isEnabled()) << "equal levels";
    dialog.sDeactivationLevel->setValue(150);
    EXPECT_TRUE(dialog.btnOK->isEnabled());

    // The legend.
    int legends = 0;
    TShownWatcher<TMeteoAlarmConditionLegendForm> watcher([&](TMeteoAlarmConditionLegendForm &legend) {
        ++legends;
        // The legend keeps the click below waiting until it is closed, so its checks and its OK
        // must run from the event loop.
        QTimer::singleShot(0, &legend, [&legend] {
            EXPECT_EQ(legend.windowTitle(), QStringLiteral("Légende des conditions d'alerte"));
            EXPECT_EQ(legend.Groups[0]->topLevelItem(0)->text(1), QStringLiteral("Pluie fine"));
            EXPECT_EQ(legend.Groups[1]->topLevelItemCount(), 7);
            // Twelve rows, so index 11 checked next is the last one.
            EXPECT_EQ(legend.Groups[2]->topLevelItemCount(), 12);
            EXPECT_EQ(legend.Groups[2]->topLevelItem(11)->text(1), QStringLiteral("Ouragan"));
            SaveScreenshot(legend, "xws1_legend");
            legend.btnOK->click();
        });
    });
    dialog.btnLegend->click();
    EXPECT_EQ(legends, 1);
}

// Online, before the station reported, the current value of every type is
// "-" rather than a reading of 0; the station's answers show each reading.
TEST_F(MeteoStationEditorTest, TheCurrentValueOfEachTypeIsADashUntilTheStationReported)
{
    ASSERT_NO_FATAL_FAILURE(Start(true));
    TMeteoAlarmConditionDialog dialog(nullptr, station);
    // Shortened before the dialog is shown, so that several updates fall within each wait below.
    dialog.tmrUpdateCurrValue->setInterval(10);
    dialog.show();
    const std::pair<TMeteoAlarmType, const char *> types[] = {
        {matTemperature, "5.5 °C"}, {matRain, "1.2 mm/h"}, {matLight, "500 lx"}, {matWind, "25.0 km/h"}};
    for (const auto &[type, reported] : types) {
        dialog.SetAlarmType(type);
        EXPECT_TRUE(sim::SpinUntil([&] { return !dialog.lblCurrentValue->text().isEmpty(); }, 1000));
        // About three timer ticks pass, so the dash must survive repeated updates and is not just
        // the text the label had at first.
        QTest::qWait(30);
        EXPECT_EQ(dialog.lblCurrentValue->text(), QStringLiteral("-")) << reported;
    }
    // One request serves all four types; the loop then waits for each type's text, as the answers
    // arrive one after the other.
    station->RequestSensorStatus();
    for (const auto &[type, reported] : types) {
        dialog.SetAlarmType(type);
        EXPECT_TRUE(sim::SpinUntil([&] { return dialog.lblCurrentValue->text() == QString::fromUtf8(reported); }, 5000))
            << reported << ": " << dialog.lblCurrentValue->text().toStdString();
    }
}

// Here the answers are already in when the dialog opens, so the label must be right at once,
// without waiting for a timer tick.
TEST_F(MeteoStationEditorTest, CurrentValueOnline)
{
    ASSERT_NO_FATAL_FAILURE(Start(true));
    station->RequestSensorStatus();
    ASSERT_TRUE(sim::SpinUntil([&] { return station->WindSensor()->GetWindSpeed() == 25.0; }, 5000));
    // Wind and temperature come in different answers, so both are awaited. Light needs no wait of
    // its own because it travels in the same raw data as the wind.
    ASSERT_TRUE(sim::SpinUntil([&] { return station->TemperatureSensor()->GetTemperature() == 5.5; }, 5000));
    TMeteoAlarmConditionDialog dialog(nullptr, station);
    dialog.show();
    EXPECT_TRUE(dialog.tmrUpdateCurrValue->isActive());
    EXPECT_TRUE(dialog.btnCurrentActivation->isEnabled());
    EXPECT_EQ(dialog.lblCurrentValue->text(), QStringLiteral("5.5 °C"));
    dialog.SetAlarmType(matWind);
    EXPECT_EQ(dialog.lblCurrentValue->text(), QStringLiteral("25.0 km/h"));
    // Copies the reading shown at that moment into the activation level; the other button does the
    // same for the deactivation level.
    dialog.btnCurrentActivation->click();
    EXPECT_DOUBLE_EQ(dialog.sActivationLevel->value(), 25.0);
    dialog.SetAlarmType(matLight);
    // The type change has just reset this level, so 500 can only come from the click.
    dialog.btnCurrentDeactivation->click();
    EXPECT_DOUBLE_EQ(dialog.sDeactivationLevel->value(), 500);
    SaveScreenshot(dialog, "xws1_condition_online");
}

// The limit of 24 applies to the station as a whole, not to one output.
TEST_F(MeteoStationEditorTest, TwentyFourConditionsOverAllOutputs)
{
    ASSERT_NO_FATAL_FAILURE(Start(false));
    // Spreads them over the first three outputs, eight each, so output 6 used below has none of
    // its own and is still refused.
    for (int i = 0; i < 24; ++i)
        station->AddAlarmCondition(*station->Outputs().GetItem(i % 3));
    auto form = Open();
    form->pctrlConfiguration->setCurrentIndex(1);
    TMeteoAlarmConditionForm *alarms = AlarmForm(*form, 6);
    int dialogs = 0;
    // Dismisses the dialog whenever it opens. The counter then tells a refused click, which shows
    // only the message, from one that reached the dialog.
    TShownWatcher<TMeteoAlarmConditionDialog> watcher([&](TMeteoAlarmConditionDialog &dialog) {
        ++dialogs;
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.done(QDialog::Rejected); });
    });
    ui.Acknowledge(QStringLiteral("Nombre maximal de conditions d'alerte dépassé"));
    alarms->btnAdd->click();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(station->GetAlarmConditionCount(), 24);
    // Leaves 23 conditions. Room gained on output 0 can be used by output 6.
    station->Outputs().GetItem(0)->AlarmConditions().Remove(station->Outputs().GetItem(0)->AlarmConditions().Items(0));
    alarms->btnAdd->click();
    EXPECT_EQ(dialogs, 1) << "room for one again";
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// A condition added through the dialog is stored as its 7-byte record at 768:
// wind (3), at or above, output 1, 30.0 and 20.0 km/h (x 10, low byte
// first), delays 5 and 10.
TEST_F(MeteoStationEditorTest, AnAddedConditionIsItsRecordInTheImage)
{
    ASSERT_NO_FATAL_FAILURE(Start(false));
    auto form = Open();
    form->pctrlConfiguration->setCurrentIndex(1);
    TMeteoAlarmConditionForm *alarms = AlarmForm(*form, 0);
    WithDialog(alarms->btnAdd, [](TMeteoAlarmConditionDialog &dialog) {
        // The type comes first because activating it resets both levels; set afterwards, it would
        // wipe out the 30 and 20.
        dialog.cbAlarmType->setCurrentIndex(matWind);
        emit dialog.cbAlarmType->activated(matWind);
        dialog.sActivationLevel->setValue(30);
        dialog.sDeactivationLevel->setValue(20);
        dialog.cbOffToOnReactionTime->setCurrentIndex(5);
        dialog.cbOnToOffReactionTime->setCurrentIndex(10);
        SaveScreenshot(dialog, "xws1_condition");
        dialog.btnOK->click();
    });
    ASSERT_EQ(alarms->VTA->topLevelItemCount(), 1);
    EXPECT_EQ(alarms->VTA->topLevelItem(0)->text(1), QStringLiteral("Vent"));
    EXPECT_EQ(alarms->VTA->topLevelItem(0)->text(3), QStringLiteral("30.0 km/h"));
    EXPECT_EQ(alarms->VTA->topLevelItem(0)->text(4), QStringLiteral("5 sec."));

    // Editing loads the condition back into the dialog.
    alarms->VTA->topLevelItem(0)->setSelected(true);
    // Goes through the same dialog, now filled from the stored condition. Cancel leaves that
    // condition as it was, so the image checked below still holds the added values.
    WithDialog(alarms->btnEdit, [](TMeteoAlarmConditionDialog &dialog) {
        EXPECT_EQ(dialog.AlarmType(), matWind);
        EXPECT_DOUBLE_EQ(dialog.sActivationLevel->value(), 30);
        EXPECT_DOUBLE_EQ(dialog.sDeactivationLevel->value(), 20);
        EXPECT_EQ(dialog.ActivationTime(), 5);
        EXPECT_EQ(dialog.DeActivationTime(), 10);
        dialog.btnCancel->click();
    });
    ASSERT_TRUE(form->CloseWith(mrOk));
    // Type, comparison and output share the first byte. 30.0 is stored as 300, or 0x012C, hence 2C
    // 01, and 20.0 as 200, hence C8 00; 05 and 0A are the delays. The record fills 768 to 774, so
    // 775 is the first byte behind it, where 80 is expected with a single condition.
    EXPECT_TRUE(kit::ImageHas(station->Memory(), {{768, "03 2C 01 C8 00 05 0A"}, {775, "80"}}));
}

} // namespace meteo_station_editor_test
