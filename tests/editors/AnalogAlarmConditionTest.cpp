// The alarm conditions of the analog module: the list on its tab and the
// condition dialog, driven through their widgets. Conditions added there
// give the same condition records as the same conditions made on the model.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "app/project/Formatting.h"
#include "editors/AnalogAlarmConditionForm.h"
#include "editors/ConfigFormAnalogSensor.h"
#include "models/AnalogChannels.h"
#include "models/XAI4.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace analog_alarm_condition_test {

// Encodes the module first, so that the image reflects its present conditions, then copies the
// bytes from the start of the condition records up to, but not including, the input blocks. Two
// modules can be compared this way without a look at single fields.
std::vector<std::uint8_t> ConditionRecords(TXAI4 &module)
{
    module.SaveToMemory();
    std::vector<std::uint8_t> bytes;
    for (int a = TXAI4::AlarmConditionAddress; a < TXAI4::InputBlockAddress; ++a)
        bytes.push_back(module.Memory().GetByte(a));
    return bytes;
}

// Holds two modules of the same type with the same input configured. Tests change module through
// the widgets and can build the expected state on reference through the model, so that equal
// settings must give equal records.
class AnalogAlarmConditionTest : public ::testing::Test
{
protected:
    AnalogAlarmConditionTest()
    {
        store.Start();
        module = dynamic_cast<TXAI4 *>(engine.AddModel(XAI4, 0x40));
        reference = dynamic_cast<TXAI4 *>(engine.AddModel(XAI4, 0x48));
        // Indexes start at 0 while the captions count from 1, so item 1 is input 2.
        for (TXAI4 *m : {module, reference})
            Configure(*m->AnalogInputs().GetItem(1));
        pages = new QTabWidget(&host);
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(pages);
        host.resize(900, 480);
    }

    // Input 2 as a temperature: 0..100 °C over 0..40000, precision 1,
    // mode 2 at 20 °C named "Nuit".
    static void Configure(TAnalogInChannel &input)
    {
        // The two points must be in before ValueToRaw is used, since the curve turns 20 °C into a
        // raw value: 8000 on a straight line from 0 to 40000. The mode index 1 here is mode 2 in
        // the dialog.
        input.SetUnitCharacter(QStringLiteral("°C"));
        input.AnalogData().SetDecimalPoints(1);
        input.AnalogData().AddXYPoint(0, 0.0L);
        input.AnalogData().AddXYPoint(40000, 100.0L);
        input.SetMode(1, input.AnalogData().ValueToRaw(20.0L));
        input.SetNameMode(1, QStringLiteral("Nuit"));
    }

    // Gives null when the sheet holds no such form, so callers check the result before using it.
    TAnalogAlarmConditionForm *FormOn(QWidget *sheet) { return sheet->findChild<TAnalogAlarmConditionForm *>(); }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TXAI4 *module = nullptr;
    TXAI4 *reference = nullptr;
    // Declared after engine and so destroyed before it: the pages go while the modules they show
    // still exist. The tab widget and the layout are children of host and are freed with it.
    QDialog host;
    QTabWidget *pages = nullptr;
};

TEST_F(AnalogAlarmConditionTest, ConditionsAddedThroughTheWidgetsGiveTheRecords)
{
    TAnalogInChannel &input = *module->AnalogInputs().GetItem(1);
    AddAnalogSensorTab(pages, &input);
    TAnalogAlarmOutput &output = *module->AlarmOutputs().GetItem(2);
    QWidget *sheet = AddAnalogAlarmTab(pages, module, &output);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(pages->tabText(1), output.GetCaption());
    TAnalogAlarmConditionForm *form = FormOn(sheet);
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->btnEdit->isEnabled());
    EXPECT_FALSE(form->btnClear->isEnabled());

    // First: absolute, "supérieur à ou égal à" 25 °C, released below 22 °C.
    form->RunDialog = [](TAnalogAlarmConditionDialog &dialog) {
        // RunDialog stands in for the modal run. The form hands over its prepared dialog, the
        // function fills in the widgets and clicks OK, and the result it returns decides whether
        // the form takes the condition over.
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Alarm threshold settings"));
        EXPECT_EQ(dialog.cbSensor->count(), 1) << "only the configured input";
        EXPECT_EQ(dialog.cbActivationMode->count(), 6);
        // Index 2 is mode 2, shown with its name and its level at the precision of the input.
        EXPECT_EQ(dialog.cbActivationMode->itemText(2), QStringLiteral("Nuit (20.0°C)"));
        dialog.txtActivationLevel->setValue(25.0);
        dialog.txtDeactivationLevel->setValue(22.0);
        // The index of the chosen time is what the model stores, so 5 and 7 come back as the two
        // times of the reference condition below.
        dialog.cbActivationTime->setCurrentIndex(5);
        dialog.cbDeactivationTime->setCurrentIndex(7);
        EXPECT_EQ(dialog.lblDeactivationSentence->text(), QStringLiteral("Quand \"Capteur 2\" est inférieur à"));
        dialog.btnOK->click();
        return dialog.result();
    };
    form->btnAdd->click();
    // With one condition there is nothing to join, so the footer with the operator is hidden and
    // the first column of the row is empty.
    EXPECT_FALSE(form->pnlFooter->isVisibleTo(form)) << "one condition";
    EXPECT_TRUE(form->VTA->topLevelItem(0)->text(0).isEmpty());

    // Second: "inférieur à" mode 2 minus 1.5, released at the active mode's threshold.
    form->RunDialog = [](TAnalogAlarmConditionDialog &dialog) {
        dialog.cbComperator->setCurrentIndex(1);
        // Index 1 is "less than". The release level then has to be the higher one, so the hint
        // changes its direction.
        EXPECT_EQ(dialog.lblLevelInfo->text(),
                  QStringLiteral("Le niveau de désactivation doit être supérieur au niveau d'activation"));
        dialog.cbActivationMode->setCurrentIndex(2);
        // Called by hand after the index is set, so that the checks below see the widgets as this
        // handler leaves them.
        dialog.cbActivationModeChange();
        EXPECT_TRUE(dialog.lblActivationPlus->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.btnUseCurrentValAct->isVisibleTo(&dialog));
        // With a mode chosen the field holds an offset to the level of that mode: 20.0 - 1.5 puts
        // the threshold at 18.5 °C.
        dialog.txtActivationLevel->setValue(-1.5);
        // Index 5 is the entry for the active mode. The model stores it as 15, not as 5, and it
        // needs no level, so the field disappears.
        dialog.cbDeactivationMode->setCurrentIndex(5);
        dialog.cbDeactivationModeChange();
        EXPECT_FALSE(dialog.txtDeactivationLevel->isVisibleTo(&dialog));
        dialog.btnOK->click();
        return dialog.result();
    };
    form->btnAdd->click();
    ASSERT_EQ(output.AlarmConditions().GetCount(), 2);
    EXPECT_TRUE(form->pnlFooter->isVisibleTo(form));
    // The first column shows the operator from the second row on, because it joins a row to the
    // one before it.
    EXPECT_EQ(form->VTA->topLevelItem(1)->text(0), QStringLiteral("OU"));
    EXPECT_EQ(form->VTA->topLevelItem(1)->text(2), QStringLiteral("Inférieur à"));
    EXPECT_EQ(form->VTA->topLevelItem(1)->text(3), QStringLiteral("Nuit (20.0°C) offset -1.5°C"));
    EXPECT_EQ(form->VTA->topLevelItem(1)->text(5), QStringLiteral("Seuil du mode actif"));
    EXPECT_EQ(form->VTA->topLevelItem(0)->text(3), QStringLiteral("25.0°C"));

    // The operator goes to every condition, the first one too.
    form->cbOperator->setCurrentIndex(1);
    EXPECT_EQ(output.AlarmConditions().GetItem(0)->Operator, 1);
    EXPECT_EQ(form->VTA->topLevelItem(1)->text(0), QStringLiteral("ET"));

    // The name, on every key release.
    form->txtAlarmName->selectAll();
    // The old name is selected, so the typed letters replace it. Neither Enter nor a change of
    // focus follows: caption and tab text must keep up with the keys.
    QTest::keyClicks(form->txtAlarmName, QStringLiteral("Gel"));
    EXPECT_EQ(output.GetCaption(), QStringLiteral("Gel"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Gel"));

    pages->setCurrentIndex(1);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    SaveScreenshot(host, "analog_conditions");
    host.close();

    // The same on the model.
    TAnalogInChannel &same = *reference->AnalogInputs().GetItem(1);
    TAnalogAlarmOutput &sameOutput = *reference->AlarmOutputs().GetItem(2);
    sameOutput.SetCaption(QStringLiteral("Gel"));
    TAnalogAlarmCondition *first = reference->AddAlarmCondition(sameOutput);
    first->Sensor = &same;
    first->Operator = 1;
    // An absolute limit is a raw value: on the curve of this input 25 °C is 10000 and 22 °C is
    // 8800.
    first->ActivationLimit = same.AnalogData().ValueToRaw(25.0L);
    first->DeActivationLimit = same.AnalogData().ValueToRaw(22.0L);
    first->ActivationTime = 5;
    first->DeActivationTime = 7;
    TAnalogAlarmCondition *second = reference->AddAlarmCondition(sameOutput);
    second->Sensor = &same;
    second->Operator = 1;
    second->Comperator = mcLessThan;
    second->ActivationMode = 2;
    // An offset to a mode is not a raw value but a number in steps of the input's precision: -1.5
    // at one decimal is -15.
    second->ActivationLimit = -15;
    second->DeactivationMode = 15;
    EXPECT_EQ(ConditionRecords(*module), ConditionRecords(*reference));

    // Edit the second, delete the first without a question, clear with one.
    form->VTA->topLevelItem(1)->setSelected(true);
    form->RunDialog = [](TAnalogAlarmConditionDialog &dialog) {
        // The dialog has to load what was stored: the limit -15 shows as -1.5 again, and 15
        // selects the active mode.
        EXPECT_EQ(dialog.cbComperator->currentIndex(), 1);
        EXPECT_EQ(dialog.ActivationMode(), 2);
        EXPECT_DOUBLE_EQ(dialog.txtActivationLevel->value(), -1.5);
        EXPECT_EQ(dialog.DeactivationMode(), 15);
        dialog.cbActivationTime->setCurrentIndex(9);
        dialog.btnOK->click();
        return dialog.result();
    };
    form->btnEdit->click();
    EXPECT_EQ(output.AlarmConditions().GetItem(1)->ActivationTime, 9);
    // Just the time was changed, so the offset must come through loading and OK without a rounding
    // error.
    EXPECT_EQ(output.AlarmConditions().GetItem(1)->ActivationLimit, -15);
    // The second row is still selected from the edit. It is deselected so that the deletion
    // concerns the first row alone.
    form->VTA->clearSelection();
    form->VTA->topLevelItem(0)->setSelected(true);
    form->btnDelete->click();
    EXPECT_EQ(output.AlarmConditions().GetCount(), 1);
    // The answer must be in place before the click, because the question comes up while click()
    // runs. "No" leaves the remaining condition alone.
    ui.Answer(mrNo, QStringLiteral("Supprimes toutes les conditions?"));
    form->btnClear->click();
    EXPECT_EQ(output.AlarmConditions().GetCount(), 1);
    ui.Answer(mrYes);
    form->btnClear->click();
    EXPECT_EQ(output.AlarmConditions().GetCount(), 0);
}

TEST_F(AnalogAlarmConditionTest, TheDialogChecksTheOrderOfTheLevels)
{
    TAnalogInChannel &input = *module->AnalogInputs().GetItem(1);
    struct OrderCase
    {
        const char *name;
        int comperator;
        double activation, deactivation;
        const char *error; // nullptr: accepted
    };
    // Equal levels are accepted in both directions; an alarm is refused when its release level
    // lies on the wrong side. Upwards 19 with release at 20 fails, and downwards 21 with release
    // at 20 fails.
    const OrderCase cases[] = {
        {"20/20 up", mcGreaterOrEqual, 20.0, 20.0, nullptr},
        {"21/20 up", mcGreaterOrEqual, 21.0, 20.0, nullptr},
        {"19/20 up", mcGreaterOrEqual, 19.0, 20.0, "Le niveau d'activation doit être supérieur au niveau de désactivation"},
        {"20/20 down", mcLessThan, 20.0, 20.0, nullptr},
        {"21/20 down", mcLessThan, 21.0, 20.0, "Le niveau de désactivation doit être supérieur au niveau d'activation"},
    };
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so that the result of the one before cannot be mistaken for
        // this one's.
        TAnalogAlarmConditionDialog dialog(nullptr, *module);
        dialog.SetComperator(c.comperator);
        dialog.txtActivationLevel->setValue(c.activation);
        dialog.txtDeactivationLevel->setValue(c.deactivation);
        if (c.error)
            ui.Acknowledge(QString::fromUtf8(c.error));
        dialog.btnOK->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.error == nullptr);
    }

    // A mode-2 offset of one and a half at precision 1 is the limit 15; a
    // mode level against the active mode is never compared.
    TAnalogAlarmConditionDialog dialog(nullptr, *module);
    // The input supplies the precision by which the offset is stored. Taken as a raw value on its
    // curve, 1.5 would be 600 instead of 15.
    dialog.SetSensor(&input);
    dialog.SetActivationMode(2);
    dialog.txtActivationLevel->setValue(1.5);
    EXPECT_EQ(dialog.ActivationLimit(), 15);
    dialog.SetDeactivationMode(15);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    dialog.show();
    SaveScreenshot(dialog, "analog_condition_dialog");
}

// A condition whose input lost its curve keeps that input through Edit and
// OK: shown as itself, not moved to another configured input, and with no
// configured input left the module still encodes.
TEST_F(AnalogAlarmConditionTest, AConditionOnAnInputWithoutCurveKeepsItsInput)
{
    TAnalogInChannel &configured = *module->AnalogInputs().GetItem(1);
    TAnalogInChannel &lost = *module->AnalogInputs().GetItem(2);
    Configure(lost);
    lost.SetCaption(QStringLiteral("Serre"));
    TAnalogAlarmOutput &output = *module->AlarmOutputs().GetItem(0);
    TAnalogAlarmCondition *condition = module->AddAlarmCondition(output);
    condition->Sensor = &lost;
    condition->ActivationLimit = lost.AnalogData().ValueToRaw(25.0L);
    condition->DeActivationLimit = lost.AnalogData().ValueToRaw(22.0L);
    QWidget *sheet = AddAnalogAlarmTab(pages, module, &output);
    TAnalogAlarmConditionForm *form = FormOn(sheet);
    // The curves go one after the other and stay cleared. In the first round the dialog could
    // wrongly move to the other input, which is still configured; in the second there is none to
    // offer.
    for (TAnalogInChannel *input : {&lost, &configured}) {
        SCOPED_TRACE(input == &lost ? "one configured input left" : "none left");
        input->AnalogData().Clear();
        ASSERT_FALSE(input->GetIsConfigured());
        // Taken after the curve was cleared, so that a difference found later comes from Edit and
        // OK alone. It also shows that the module encodes in this state.
        const std::vector<std::uint8_t> before = ConditionRecords(*module);
        form->VTA->clearSelection();
        form->VTA->topLevelItem(0)->setSelected(true);
        int opened = 0;
        form->RunDialog = [&opened](TAnalogAlarmConditionDialog &dialog) {
            ++opened;
            EXPECT_EQ(dialog.cbSensor->currentText(), QStringLiteral("Serre"));
            dialog.btnOK->click();
            return dialog.result();
        };
        form->btnEdit->click();
        // The checks inside the function count for nothing if the form never opens the dialog, so
        // the opening itself is checked.
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(condition->Sensor, &lost);
        // The raw limits must survive although there is no curve left to convert them to degrees
        // and back.
        EXPECT_EQ(ConditionRecords(*module), before);
    }
}

TEST_F(AnalogAlarmConditionTest, LimitsAndErrors)
{
    // An absolute limit beyond 24 bits is stored as 8388607.
    TAnalogInChannel &period = *module->AnalogInputs().GetItem(3);
    period.SetSensorType(stPeriod);
    period.AnalogData().AddXYPoint(0, 0.0L);
    // The curve runs almost to the top of 24 bits, so 900 of 1000 lies near 15.1 million, above
    // the limit of 8388607, while 100 lies near 1.68 million and is kept as it is.
    period.AnalogData().AddXYPoint(0xFFFFFE, 1000.0L);
    TAnalogAlarmConditionDialog dialog(nullptr, *module);
    dialog.SetSensor(&period);
    ASSERT_EQ(dialog.Sensor(), &period);
    dialog.txtActivationLevel->setValue(900.0);
    EXPECT_EQ(dialog.ActivationLimit(), 8388607);
    dialog.txtActivationLevel->setValue(100.0);
    EXPECT_EQ(dialog.ActivationLimit(), period.AnalogData().ValueToRaw(100.0L));

    // No configured input: an error and no dialog.
    TXAI4 *bare = dynamic_cast<TXAI4 *>(engine.AddModel(XAI4, 0x50));
    QWidget *sheet = AddAnalogAlarmTab(pages, bare, bare->AlarmOutputs().GetItem(0));
    TAnalogAlarmConditionForm *form = FormOn(sheet);
    int opened = 0;
    form->RunDialog = [&opened](TAnalogAlarmConditionDialog &) {
        ++opened;
        // The cast gives the function the int result that the others return through
        // dialog.result().
        return int(QDialog::Rejected);
    };
    ui.Acknowledge(QStringLiteral("Aucun capteur a été configuré!"));
    form->btnAdd->click();
    // The error comes before the dialog is run, so the counter stays at 0.
    EXPECT_EQ(opened, 0);

    // The 39th condition of the module is refused, whichever output.
    for (int i = 0; i < 38; ++i)
        module->AddAlarmCondition(*module->AlarmOutputs().GetItem(i % 8))->Sensor = module->AnalogInputs().GetItem(1);
    // The 38 conditions are spread in turn over eight outputs, so the last one has just four of
    // its own. It is refused nevertheless, because the limit counts for the whole module.
    QWidget *full = AddAnalogAlarmTab(pages, module, module->AlarmOutputs().GetItem(7));
    TAnalogAlarmConditionForm *fullForm = FormOn(full);
    // The same function is used again, so opened counts for both forms and must still be 0 at the
    // end.
    fullForm->RunDialog = form->RunDialog;
    ui.Acknowledge(QStringLiteral("Nombre maximal de conditions d'alerte dépassé"));
    fullForm->btnAdd->click();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(module->GetAlarmConditionsCount(), 38);
}

} // namespace analog_alarm_condition_test
