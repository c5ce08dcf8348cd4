// The temperature controller's editor: every setting edited lands in the
// controller's bytes; zone programs are renamed and their steps edited
// through the thermostat step dialog; sensors are shown up to the
// controller's limit; an online zone change reaches the sensor at
// brindo-sim and its image.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "editors/ConfigFrmXTM1C.h"
#include "editors/ProgramStepDialog.h"
#include "models/TemperatureController.h"
#include "models/TemperatureSensor.h"

#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace config_frm_xtm1c_test {

// Makes one top-level row the whole selection. The selection is cleared first, so a row left over
// from an earlier step can't be acted on too. The row must exist, because topLevelItem() gives
// null past the end and the result is used unchecked. Tests that go on to read or trigger an
// action mostly call UpdateActions() next, so that the action's state fits the new row.
void Select(QTreeWidget *tree, int row)
{
    tree->clearSelection();
    tree->topLevelItem(row)->setSelected(true);
}

// Gives each test a fresh controller at 0x50. The constructor body starts the settings store
// before the first model is added. Members are destroyed in reverse order, so the engine goes
// before the scripted answers and the store. A failed cast would leave the controller null.
class ConfigFrmXTM1CTest : public ::testing::Test
{
protected:
    ConfigFrmXTM1CTest()
    {
        store.Start();
        controller = dynamic_cast<TXTM1C *>(engine.AddModel(XTM1C, 0x50));
    }

    // FormCreate() runs before UpdateActions(), so the actions are computed from a filled form.
    // The caller owns the form and lets it go before the fixture's engine. A failed FormCreate()
    // is reported but does not stop the test.
    std::unique_ptr<TConfigFormXTM1C> OpenForm()
    {
        auto form = std::make_unique<TConfigFormXTM1C>(nullptr, controller);
        EXPECT_TRUE(form->FormCreate());
        form->UpdateActions();
        return form;
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TXTM1C *controller = nullptr;
};

TEST_F(ConfigFrmXTM1CTest, EveryFieldEditedLandsInTheControllersBytes)
{
    {
        // The form lives in this inner block and is gone when the bytes are compared, so the
        // comparison sees what closing left in the controller.
        auto form = OpenForm();
        EXPECT_EQ(form->cbLanguage->count(), 5);
        form->chkPinCode->setChecked(true);
        form->txtPinCode->clear();
        // Real key presses are sent because they pass through the field's input checks one
        // character at a time. The "a" is dropped, 1 to 4 are taken and the 5 finds no room.
        QTest::keyClicks(form->txtPinCode, QStringLiteral("12a345"));
        EXPECT_EQ(form->txtPinCode->text(), QStringLiteral("1234")) << "four digits, nothing else";
        form->cbTemperatureUnit->setCurrentIndex(1);
        form->cbLanguage->setCurrentIndex(2);
        form->chkLowBatteryWarning->setChecked(true);
        form->chkMasterClock->setChecked(true);
        form->chkAlarmsEnabled->setChecked(true);
        form->chkSyncAlarms->setChecked(true);
        form->trContrastValue->setValue(40);
        form->trBacklight1Value->setValue(50);
        form->tBacklight1->setTime(QTime(7, 30));
        form->trBacklight2Value->setValue(10);
        form->tBacklight2->setTime(QTime(22, 15));
        form->tWakeUpTime->setTime(QTime(6, 45));
        form->tBedTime->setTime(QTime(23, 30));
        form->UpdateActions();
        EXPECT_EQ(form->lblBacklight1Value->text(), QStringLiteral("50%"));
        EXPECT_TRUE(form->tWakeUpTime->isEnabled());
        form->chkAlarmsEnabled->setChecked(false);
        form->UpdateActions();
        EXPECT_FALSE(form->tWakeUpTime->isEnabled()) << "alarm times only while the alarm is on";
        // The alarm goes back on before closing, because the image expected below is that of a
        // dialog with all five boxes ticked.
        form->chkAlarmsEnabled->setChecked(true);

        // Zone 2 renamed in place; zone 0 keeps its name.
        form->pcMain->setCurrentIndex(3);
        Select(form->VTZ, 0);
        form->UpdateActions();
        // Zone 0 is closed to renaming on both routes: the action is disabled and the item itself
        // lacks the editable flag.
        EXPECT_FALSE(form->actRenameZoneProgram->isEnabled());
        EXPECT_FALSE(form->VTZ->topLevelItem(0)->flags() & Qt::ItemIsEditable);
        Select(form->VTZ, 2);
        form->UpdateActions();
        ASSERT_TRUE(form->actRenameZoneProgram->isEnabled());
        // The action starts the rename and setText() on the item stands in for the typed result,
        // since it raises the tree's item change as a finished edit does. The length limit of the
        // editor is not exercised this way; the next test types into it.
        form->actRenameZoneProgram->trigger();
        form->VTZ->topLevelItem(2)->setText(0, QStringLiteral("Salon"));

        // A weekend step at 21:00 in night mode for zone 1 (the offset box
        // keeps its 15 minutes, unused at a fixed time).
        Select(form->VTZ, 1);
        // The handler is registered before the click because the click runs the dialog modally and
        // returns once it is closed. The handler must therefore press a button itself.
        OnNextModal<TProgramStepDialog>([](TProgramStepDialog &d) {
            EXPECT_TRUE(d.btnComfort->isChecked());
            EXPECT_EQ(d.cbSchedule->currentText(), QStringLiteral("Tous les jours"));
            EXPECT_EQ(d.txtRelativeTime->value(), 15);
            EXPECT_FALSE(d.txtRelativeTime->isVisibleTo(&d));
            d.btnNight->click();
            d.cbSchedule->setCurrentIndex(d.cbSchedule->findText(QStringLiteral("Week-end")));
            d.txtTime->setTime(QTime(21, 0));
            d.btnOK->click();
        });
        form->ZoneProgramSteps->btnAddProgramStep->click();
        QTreeWidget *steps = form->ZoneProgramSteps->VTP;
        ASSERT_EQ(steps->topLevelItemCount(), 1);
        EXPECT_EQ(steps->topLevelItem(0)->text(0), QStringLiteral("Nuit/I"));
        EXPECT_EQ(steps->topLevelItem(0)->text(1), QStringLiteral("21:00"));
        // Columns 0 and 1 hold the mode and the time, so day 0 is in column 2. With "Week-end"
        // chosen, days 5 and 6, in columns 7 and 8, carry the colour and the other five must not.
        for (int day = 0; day < 7; ++day)
            EXPECT_EQ(steps->topLevelItem(0)->background(2 + day).color() == TProgramStepsOverviewFrame::DayColor,
                      day >= 5)
                << steps->headerItem()->text(2 + day).toStdString();
        EXPECT_EQ(form->VTZ->topLevelItem(1)->text(1), QStringLiteral("1")) << "the count follows";
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
    // Times are stored as an hour byte and a minute byte: 07 1E is 7:30 and 16 0F is 22:15, each
    // followed by its backlight value, 0x32 for 50 and 0x0A for 10. The PIN takes one byte per
    // digit. Zone 2's name starts at 16, and the step of zone 1 lies in the block at 256 + 128,
    // with 15 00 for 21:00.
    EXPECT_TRUE(kit::ImageHas(controller->Memory(), {{221, "07 1E 32 16 0F 0A"},
                                                       {227, "01 02 03 04"},
                                                       {231, "06 2D 17 1E"},
                                                       {235, "1F"},
                                                       {237, "02 22"},
                                                       {16, "53 61 6C 6F 6E"},
                                                       {256 + 128 + 4, "17 15 00 01"}}));
    EXPECT_EQ(controller->ZonePrograms().GetItem(2)->Name, QStringLiteral("Salon"));
}

// Renaming a zone through "Renommer": the editor takes no more characters
// than the controller keeps of a zone's name, so that what is typed is what
// is stored. The first and the last named zone.
TEST_F(ConfigFrmXTM1CTest, TheZoneNameEditorTakesNoMoreThanTheNameHolds)
{
    const QString longName = QStringLiteral("Chambre d'amis au fond du couloir");
    // These are the first 16 characters of the long name. Zone names lie 16 bytes apart, (zone -
    // 1) * 16, so zone 1 is at 0 and zone 7 at 96. A 17th character would fall into the next
    // zone's name.
    const QString kept = QStringLiteral("Chambre d'amis a");
    const struct
    {
        int Zone;
        int Address; // of the zone's name in the image
    } cases[] = {{1, 0}, {7, 96}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Zone);
        auto form = OpenForm();
        form->show();
        // The clicks below are sent to screen positions, so the window has to be exposed and the
        // zones page current before a row's rectangle means anything.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->pcMain->setCurrentIndex(form->pcMain->indexOf(Child<QWidget>(*form, "tsZones")));
        QTreeWidgetItem *row = form->VTZ->topLevelItem(c.Zone);
        QTest::mouseClick(form->VTZ->viewport(), Qt::LeftButton, {}, form->VTZ->visualItemRect(row).center());
        form->UpdateActions();
        QToolButton *rename = nullptr;
        // The button is found through its default action, so the click takes the user's route
        // instead of triggering the action directly. The pointer stays null if no button carries
        // the action.
        for (QToolButton *button : form->findChildren<QToolButton *>())
            if (button->defaultAction() == form->actRenameZoneProgram)
                rename = button;
        ASSERT_NE(rename, nullptr);
        ASSERT_TRUE(rename->isEnabled());
        QTest::mouseClick(rename, Qt::LeftButton);
        // The result is empty when no editor opened, and otherwise the text the editor held after
        // typing. The same 16 characters must then appear in the model and in the row, and after
        // closing in the image.
        const std::optional<QString> held = TypeOverItemEditor(*form->VTZ, longName);
        ASSERT_TRUE(held) << "the button opens an editor";
        EXPECT_EQ(*held, kept);
        EXPECT_EQ(controller->ZonePrograms().GetItem(c.Zone)->Name, kept);
        EXPECT_EQ(row->text(0), kept);
        ASSERT_TRUE(form->CloseWith(mrOk));
        EXPECT_TRUE(kit::ImageHas(controller->Memory(),
                                  {{c.Address, "43 68 61 6D 62 72 65 20 64 27 61 6D 69 73 20 61"}}));
    }
}

// The thermostat step dialog: its defaults, the time taken from the
// controller's alarm times, and the load/save of every field, one row per case.
TEST_F(ConfigFrmXTM1CTest, TheThermostatStepDialogLoadsAndSavesEveryField)
{
    // The two alarm times differ from each other and from the times in the table below, so a wrong
    // source for the step's time shows up. They are set before the dialog is built.
    controller->WakeUpTime = QTime(6, 20);
    controller->BedTime = QTime(22, 40);
    {
        TProgramStepDialog dialog(nullptr, *controller);
        EXPECT_EQ(dialog.Mode(), 3);
        EXPECT_EQ(dialog.cbTimeMode->currentIndex(), 0);
        EXPECT_EQ(dialog.cbSchedule->currentIndex(), 10);
        EXPECT_EQ(dialog.txtRelativeTime->value(), 15);
        EXPECT_EQ(dialog.txtRelativeTime->singleStep(), 15);
        EXPECT_EQ(dialog.txtRelativeTime->minimum(), -240);
        dialog.cbTimeMode->setCurrentIndex(2);
        EXPECT_EQ(dialog.txtTime->time(), QTime(22, 40));
        // The dialog is never shown here, so isVisible() would be false for each control.
        // isHidden() tells whether the control itself was hidden.
        EXPECT_FALSE(dialog.txtRelativeTime->isHidden());
        dialog.cbTimeMode->setCurrentIndex(0);
        EXPECT_TRUE(dialog.txtRelativeTime->isHidden());
    }
    struct TCase
    {
        std::uint8_t Mode, TimeMode, Schedule;
        int RelativeTime;
        QTime Time, Saved;
    };
    // With time mode 0 the step keeps its own time. Mode 1 takes the wake-up time and mode 2 the
    // bedtime, so the stored 1:00 comes back as 6:20 and 22:40. The offsets -240 and 240 try the
    // far ends of the range.
    const std::vector<TCase> cases = {
        {0, 0, 0, 0, QTime(5, 30), QTime(5, 30)},
        {1, 1, 7, -240, QTime(1, 0), QTime(6, 20)},
        {2, 2, 9, 240, QTime(1, 0), QTime(22, 40)},
        {3, 0, 10, 45, QTime(23, 59), QTime(23, 59)},
    };
    TProgramSteps steps(2);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Mode);
        TProgramStep stored(&steps);
        stored.Mode = c.Mode;
        stored.TimeMode = c.TimeMode;
        stored.Schedule = c.Schedule;
        stored.RelativeTime = c.RelativeTime;
        stored.Time = c.Time;
        TProgramStepDialog dialog(nullptr, *controller);
        dialog.LoadStep(stored);
        // Saving goes into a fresh step, so a field that SaveStep() left out would keep its
        // initial value. No field has the same value in all four rows, so such a gap can't pass
        // unnoticed.
        TProgramStep saved(&steps);
        dialog.SaveStep(saved);
        EXPECT_EQ(saved.Mode, c.Mode);
        EXPECT_EQ(saved.TimeMode, c.TimeMode);
        EXPECT_EQ(saved.Schedule, c.Schedule);
        EXPECT_EQ(saved.RelativeTime, c.RelativeTime);
        EXPECT_EQ(saved.Time, c.Saved);
    }
}

// A value a control cannot show stays as it is.
TEST_F(ConfigFrmXTM1CTest, ValuesTheControlsCannotShowAreKept)
{
    // Both values are set in the model before the form opens. A Qt slider clamps what it is given
    // to its range, so copying its position back on closing would change a value that nobody
    // edited.
    controller->SetContrast(-20);
    controller->DayTimer.Value = 200;
    auto form = OpenForm();
    ASSERT_TRUE(form->CloseWith(mrOk));
    EXPECT_EQ(controller->GetContrast(), -20);
    EXPECT_EQ(controller->DayTimer.Value, 200);
}

// The step list of a zone holds 31 steps.
TEST_F(ConfigFrmXTM1CTest, AFullZoneRefusesAnotherStep)
{
    // The zone is filled in the model before the form opens, so the form starts with a full list
    // and the first click on the add button is already one too many.
    TProgramSteps &steps = controller->ZonePrograms().GetItem(3)->Steps();
    while (steps.GetCount() < steps.GetMaxCount())
        steps.Add();
    auto form = OpenForm();
    Select(form->VTZ, 3);
    // The expected message is queued before the click, since it comes up while the click is being
    // handled. The count must still be 31 afterwards.
    ui.Acknowledge(QStringLiteral("Nombre maximal d'étapes de programme atteintes (31 par zone) pour cette zone"));
    form->ZoneProgramSteps->btnAddProgramStep->click();
    EXPECT_EQ(steps.GetCount(), 31);
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// Sensors are shown up to the controller's 32; the 33rd is refused. A
// hidden sensor shown again starts empty; rows without a program are grey.
TEST_F(ConfigFrmXTM1CTest, UpToThirtyTwoSensorsAreShown)
{
    // The sensors take addresses 0x10 to 0x30, clear of the controller at 0x50. Thirty-three is
    // one more than the controller shows.
    std::vector<TModule *> sensors;
    for (int i = 0; i < 33; ++i)
        sensors.push_back(engine.AddModel(XTM1, static_cast<std::uint8_t>(0x10 + i)));
    // The zone is set before the form opens. The row still reads "Aucun" while the sensor has no
    // program, and "Zone 2" once it is shown.
    dynamic_cast<TSensor &>(*dynamic_cast<TXTM1 &>(*sensors[0]).GetSensor()).Zone = 2;
    auto form = OpenForm();
    ASSERT_EQ(form->VTS->topLevelItemCount(), 33);
    EXPECT_EQ(form->VTS->topLevelItem(0)->text(1), QStringLiteral("Aucun"));
    EXPECT_NE(form->VTS->topLevelItem(0)->foreground(0).color(), form->palette().text().color());
    for (int i = 0; i < 32; ++i) {
        // Row i stands for sensor i throughout, as showing a sensor does not move its row. The
        // action is checked before each trigger, because triggering a disabled action does nothing
        // and the count would merely come out short.
        Select(form->VTS, i);
        form->UpdateActions();
        ASSERT_TRUE(form->actAddSensorProgram->isEnabled()) << i;
        form->actAddSensorProgram->trigger();
    }
    EXPECT_EQ(controller->SensorPrograms().GetCount(), 32);
    EXPECT_EQ(form->VTS->topLevelItem(0)->text(1), QStringLiteral("Zone 2"));
    EXPECT_EQ(form->VTS->topLevelItem(0)->foreground(0).color(), form->palette().text().color());
    Select(form->VTS, 32);
    form->UpdateActions();
    ui.Acknowledge(QStringLiteral("Vous avez atteint le nombre maximum de capteurs visibles (32) sur ce module."));
    form->actAddSensorProgram->trigger();
    EXPECT_EQ(controller->SensorPrograms().GetCount(), 32);
    EXPECT_EQ(controller->SensorPrograms().FindBySensor(sensors[32]), nullptr);

    // Hide sensor 1 with a step, then show it again.
    controller->SensorPrograms().FindBySensor(sensors[1])->Steps().Add();
    Select(form->VTS, 1);
    form->UpdateActions();
    // Hiding asks for confirmation, so the answer has to be waiting before the action is
    // triggered.
    ui.Answer(mrYes, QStringLiteral("Êtes-vous sûr de vouloir masquer ce capteur?"));
    form->actRemoveSensorProgram->trigger();
    EXPECT_EQ(controller->SensorPrograms().FindBySensor(sensors[1]), nullptr);
    // The row stays selected, but its sensor has no program now. The step frame must let go of the
    // removed list and refuse new steps.
    EXPECT_EQ(form->SensorProgramSteps->Steps(), nullptr);
    EXPECT_FALSE(form->SensorProgramSteps->btnAddProgramStep->isEnabled());
    form->UpdateActions();
    // The row is not selected again: the selection survives hiding, so this shows the same sensor.
    // Its new program has no steps although the old one had one.
    form->actAddSensorProgram->trigger();
    ASSERT_NE(controller->SensorPrograms().FindBySensor(sensors[1]), nullptr);
    EXPECT_EQ(controller->SensorPrograms().FindBySensor(sensors[1])->Steps().GetCount(), 0);
    EXPECT_FALSE(form->actChangeZone->isEnabled()) << "offline";
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// The controller held a program of sensor 0x23 while 0x23 was not in the
// project. Once 0x23 joins, the user can show it even in a full list (its
// record makes room for it), and the controller holds it once.
TEST_F(ConfigFrmXTM1CTest, ASensorWhoseRecordWasKeptIsShownOnce)
{
    // Saving first gives a complete image to patch. The record is written over the first slot, at
    // 1280, and the image is put back and decoded again. Without the save, the decoder would read
    // whatever the memory held before.
    controller->SaveToMemory();
    TRawMemory image = controller->Memory().GetMemory();
    const kit::Bytes record = kit::Hex("23 0C 50 00 0A 07 00 00");
    std::copy(record.begin(), record.end(), image.begin() + 1280);
    controller->Memory().RestoreImages(image, image);
    controller->LoadFromMemory();
    // No sensor at 0x23 exists yet, so the record gives no program in the list. It still takes a
    // place, as the refusal further down shows.
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 0);
    std::vector<TModule *> sensors;
    // These 31 sensors and the kept record make 32, so the controller is full although its list
    // counts 31.
    for (int i = 0; i < 31; ++i)
        sensors.push_back(engine.AddModel(XTM1, static_cast<std::uint8_t>(0x60 + i)));
    TModule *joined = engine.AddModel(XTM1, 0x23);
    TModule *other = engine.AddModel(XTM1, 0x24);
    auto form = OpenForm();
    ASSERT_EQ(form->VTS->topLevelItemCount(), 33);
    // Rows are found by caption, so the order in which the form lists the sensors doesn't matter.
    // If no caption matched, the earlier selection would stay and the action would apply to that
    // row.
    const auto show = [&form](const TModule *sensor) {
        for (int row = 0; row < form->VTS->topLevelItemCount(); ++row)
            if (form->VTS->topLevelItem(row)->text(0) == sensor->GetFullCaption())
                Select(form->VTS, row);
        form->UpdateActions();
        form->actAddSensorProgram->trigger();
    };
    for (const TModule *sensor : sensors)
        show(sensor);
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 31);
    ui.Acknowledge(QStringLiteral("Vous avez atteint le nombre maximum de capteurs visibles (32) sur ce module."));
    show(other);
    EXPECT_EQ(controller->SensorPrograms().FindBySensor(other), nullptr) << "the kept record holds the 32nd place";
    // This sensor is accepted where the other was refused, since its own record already holds the
    // 32nd place and is replaced by the new program.
    show(joined);
    ASSERT_NE(controller->SensorPrograms().FindBySensor(joined), nullptr);
    ASSERT_TRUE(form->CloseWith(mrOk));

    int records = 0;
    // All 32 slots are searched, 128 bytes apart from 1280 to 5248. The first byte of a slot is
    // the sensor's address, so a kept record written beside the new program would count as 2.
    for (int k = 0; k < 32; ++k)
        records += controller->Memory().GetByte(1280 + 128 * k) == 0x23 ? 1 : 0;
    EXPECT_EQ(records, 1);
    // The first slot now holds the first sensor shown, so the old record no longer sits where it
    // was read.
    EXPECT_EQ(controller->Memory().GetByte(1280), 0x60);
}

// The controller holds two programs of sensor 0x23 and one of 0x21, all in
// the project. The user hides 0x23 and shows it again before closing: its
// program starts empty, and the controller gets that one program, not the
// second one it held before.
TEST_F(ConfigFrmXTM1CTest, ASensorHiddenAndShownAgainHasOneEmptyProgram)
{
    // Both sensors join the project before the image is decoded, so their records become programs
    // at once, unlike the kept record of the previous test.
    TModule *sensor = engine.AddModel(XTM1, 0x23);
    engine.AddModel(XTM1, 0x21);
    controller->SaveToMemory();
    TRawMemory image = controller->Memory().GetMemory();
    // The rows fill slots 0 to 2, 128 bytes apart. The FF opens slot 3, the same value that is
    // expected at the end in a slot without a program.
    const std::pair<int, const char *> rows[] = {{1280, "23 0C 50 00 0A 07 00 00"},
                                                 {1408, "23 0C 50 00 0A 08 00 00"},
                                                 {1536, "21 0C 50 00 1A 08 00 00"},
                                                 {1664, "FF"}};
    for (const auto &[at, hex] : rows) {
        const kit::Bytes bytes = kit::Hex(hex);
        std::copy(bytes.begin(), bytes.end(), image.begin() + at);
    }
    controller->Memory().RestoreImages(image, image);
    controller->LoadFromMemory();
    // Three records give two programs, because the second record of 0x23 does not become a program
    // of its own. The one program of 0x23 has a single step.
    ASSERT_EQ(controller->SensorPrograms().GetCount(), 2);

    auto form = OpenForm();
    int row = -1;
    for (int r = 0; r < form->VTS->topLevelItemCount(); ++r)
        if (form->VTS->topLevelItem(r)->text(0) == sensor->GetFullCaption())
            row = r;
    ASSERT_GE(row, 0);
    Select(form->VTS, row);
    form->UpdateActions();
    ASSERT_EQ(form->SensorProgramSteps->Steps()->GetCount(), 1);
    ui.Answer(mrYes, QStringLiteral("Êtes-vous sûr de vouloir masquer ce capteur?"));
    form->actRemoveSensorProgram->trigger();
    form->UpdateActions();
    form->actAddSensorProgram->trigger();
    ASSERT_NE(form->SensorProgramSteps->Steps(), nullptr);
    EXPECT_EQ(form->SensorProgramSteps->Steps()->GetCount(), 0);
    ASSERT_TRUE(form->CloseWith(mrOk));

    // The first eight bytes of record K: sensor, type, location, zone, a step.
    const auto record = [this](int k) {
        kit::Bytes bytes;
        for (int i = 0; i < 8; ++i)
            bytes.push_back(controller->Memory().GetByte(1280 + 128 * k + i));
        return kit::HexText(bytes);
    };
    // Hiding took 0x23 out of the list and showing it put it at the end, so 0x21 moves up to slot
    // 0. The new program has FF where its first step would be. Slot 2, at 1536, must read FF, or a
    // third record would still be there.
    EXPECT_EQ(record(0), "21 0C 50 00 1A 08 00 00");
    EXPECT_EQ(record(1), "23 0C 50 00 FF FF FF FF");
    EXPECT_EQ(controller->Memory().GetByte(1280 + 2 * 128), 0xFF);
}

// Online, a new zone goes to the sensor at once (0xC5); closing the dialog
// encodes the sensor's image too.
TEST(ConfigFrmXTM1CSim, AZoneChangeReachesTheSensorAndItsImage)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    TPtyInstallation pty;
    pty.installation.AddModule(sim::MakeModule(XTM1, {0x20}, 0x1234, 0x0102));
    kit::TKitEngine engine;
    // The connection is made before the models are added. The wrapper is needed because a fatal
    // failure inside Connect() would otherwise only leave that helper and let the test go on.
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    auto *controller = dynamic_cast<TXTM1C *>(engine.AddModel(XTM1C, 0x50));
    TModule *sensor = engine.AddModel(XTM1, 0x20);
    // The sensor is encoded once before its bytes are copied. Otherwise the difference found at
    // the end could come from this first encoding and not from the new zone.
    sensor->SaveToMemory();
    const kit::Bytes before = sensor->Memory().GetMemory();
    // The sensor needs a program in the controller to count as shown; the zone of its row is then
    // changed below.
    controller->SensorPrograms().FindOrCreate(sensor);

    TConfigFormXTM1C form(nullptr, controller);
    ASSERT_TRUE(form.FormCreate());
    Select(form.VTS, 0);
    form.UpdateActions();
    ASSERT_TRUE(form.actChangeZone->isEnabled());
    // The list has eight entries for zones 0 to 7, so the index is the zone number and index 3
    // gives "Zone 3".
    OnNextModal<TZoneSelectionDialog>([](TZoneSelectionDialog &d) {
        EXPECT_EQ(d.cbZone->count(), 8);
        EXPECT_EQ(d.GetZone(), 0);
        d.cbZone->setCurrentIndex(3);
        d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    form.actChangeZone->trigger();
    EXPECT_EQ(form.VTS->topLevelItem(0)->text(1), QStringLiteral("Zone 3"));
    // The command travels through the connection after the action has returned, so the received
    // frames are polled until one for 0x20 carries C5 03 or the wait runs out.
    ASSERT_TRUE(sim::SpinUntil(
        [&] {
            for (const sim::LoggedFrame &logged : pty.installation.Received())
                if (logged.frame.address == 0x20 && logged.frame.data == sim::Bytes{0xC5, 0x03})
                    return true;
            return false;
        },
        5000))
        << "no zone command reached the sensor";
    ASSERT_TRUE(form.CloseWith(mrOk));
    EXPECT_NE(sensor->Memory().GetMemory(), before);
    EXPECT_EQ(sensor->Memory().GetByte(221), 3);
}

// Checks no picture: it brings the general page, the zones page and the step dialog into a known
// state and saves each. The short waits let the event loop lay out and paint before the capture.
TEST_F(ConfigFrmXTM1CTest, Screenshot)
{
    engine.AddModel(XTM1, 0x20);
    controller->ZonePrograms().GetItem(1)->Steps().Add()->Schedule = 7;
    auto form = OpenForm();
    form->resize(900, 420);
    form->show();
    QTest::qWait(150);
    SaveScreenshot(*form, "xtm1c-general");
    form->pcMain->setCurrentIndex(3);
    Select(form->VTZ, 1);
    QTest::qWait(150);
    SaveScreenshot(*form, "xtm1c-zones");
    OnNextModal<TProgramStepDialog>([](TProgramStepDialog &d) {
        d.cbTimeMode->setCurrentIndex(1);
        QTest::qWait(150);
        SaveScreenshot(d, "xtm1c-step-dialog");
        // Cancelling ends the modal dialog, so the click on the edit button below can return, and
        // the step stays as it was.
        d.btnCancel->click();
    });
    // The step's row has to be selected before the edit button is pressed, as that row is the one
    // it opens.
    Select(form->ZoneProgramSteps->VTP, 0);
    form->ZoneProgramSteps->btnEditProgramStep->click();
    form->CloseWith(mrOk);
}

} // namespace config_frm_xtm1c_test
