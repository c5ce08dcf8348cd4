// The analog sensor editor on a tab of a host dialog: points, precision,
// unit, name and thresholds through its widgets end up in the input's memory
// block exactly as the same changes made on the model; its questions and
// errors; its status lines; and what it sends to brindo-sim over a real
// pseudo-terminal.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "app/project/Formatting.h"
#include "app/services/AppServices.h"
#include "bus/Diagnostics.h"
#include "core/Frame.h"
#include "app/services/Settings.h"
#include "editors/AnalogCalibrationDialogs.h"
#include "editors/AutoSendFrame.h"
#include "editors/ConfigFormAnalogSensor.h"
#include "models/AnalogChannels.h"
#include "models/XAI4.h"
#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QComboBox>
#include <QLineSeries>
#include <QValueAxis>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <iostream>

namespace analog_sensor_editor_test {

// A host dialog with one page control, as the analog module's editor has.
struct THost
{
    // The tab widget and the layout get the dialog as parent, so Qt deletes them with it. Tests
    // declare the host as a local, which means its editors are gone before the fixture's engine
    // and models are.
    THost()
    {
        pages = new QTabWidget(&dialog);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(pages);
        dialog.resize(760, 520);
    }
    QDialog dialog;
    QTabWidget *pages = nullptr;
};

// Points entered through the point dialog: a list of (measurement, readout)
// answers, one per dialog opened.
struct TPointAnswers
{
    // Next points at the answer for the next dialog. A test may set it back to enter an earlier
    // answer again.
    std::vector<std::pair<double, double>> Answers;
    size_t Next = 0;
    // This stands in for running the dialog: it fills the fields as a user would, clicks OK and
    // returns the dialog's result. A dialog of another type, or one more than there are answers,
    // is rejected, so the editor treats it as cancelled and the test does not hang.
    int operator()(QDialog &dialog)
    {
        auto *points = dynamic_cast<TAnalogSensorConfigurationPointDialog *>(&dialog);
        EXPECT_TRUE(points) << "another dialog opened";
        if (!points || Next >= Answers.size())
            return QDialog::Rejected;
        points->txtMeasure->setValue(Answers[Next].first);
        // Setting the value from code does not move the focus, so the handler for leaving the
        // measurement field is called by hand before the readout is filled in.
        points->txtMeasureExit();
        points->txtReadout->setValue(Answers[Next].second);
        ++Next;
        points->btnOk->click();
        // The result is read from the dialog and not assumed, so if OK does not accept the input,
        // the editor sees a rejection.
        return points->result();
    }
};

std::vector<std::uint8_t> InputBlock(TXAI4 &module, int input)
{
    // The model has to be written to its memory image first; without this the bytes read below
    // would be those of an earlier state.
    module.SaveToMemory();
    std::vector<std::uint8_t> bytes;
    // Input blocks lie one after the other with a fixed size, so the block of input n starts n
    // sizes after the first. The input index counts from 0 and is not checked.
    const int start = TXAI4::InputBlockAddress + TXAI4::InputBlockSize * input;
    for (int a = start; a < start + TXAI4::InputBlockSize; ++a)
        bytes.push_back(module.Memory().GetByte(a));
    return bytes;
}

std::vector<std::uint8_t> ConditionRecords(TXAI4 &module)
{
    module.SaveToMemory();
    std::vector<std::uint8_t> bytes;
    for (int a = TXAI4::AlarmConditionAddress; a < TXAI4::InputBlockAddress; ++a)
        bytes.push_back(module.Memory().GetByte(a));
    return bytes;
}

class AnalogSensorEditorTest : public ::testing::Test
{
protected:
    // Two modules of the same kind sit on one engine at different addresses. Tests change the
    // first through the editor and the second through the model, then compare their memory.
    AnalogSensorEditorTest()
    {
        store.Start();
        module = dynamic_cast<TXAI4 *>(engine.AddModel(XAI4, 0x40));
        reference = dynamic_cast<TXAI4 *>(engine.AddModel(XAI4, 0x48));
    }

    // The module is a parameter so that the same call reaches an input of the edited module or of
    // the reference.
    TAnalogInChannel &Input(TXAI4 *m, int index) { return *m->AnalogInputs().GetItem(index); }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TXAI4 *module = nullptr;
    TXAI4 *reference = nullptr;
};

// The test makes a series of changes through the widgets and checks the model after each, then
// repeats the end result on the reference module through the model's own methods. The last
// comparison covers the whole input block, so a byte the editor sets differently shows up even if
// no single check looks at it.
TEST_F(AnalogSensorEditorTest, WidgetsChangeTheInputAsTheModelWould)
{
    THost host;
    TAnalogInChannel &input = Input(module, 0);
    TConfigFormAnalogSensor *editor = AddAnalogSensorTab(host.pages, &input);
    ASSERT_TRUE(editor);
    EXPECT_EQ(host.pages->tabText(0), QStringLiteral("Capteur 1"));
    EXPECT_FALSE(editor->tsModes->isEnabled()) << "no curve yet";
    EXPECT_FALSE(editor->btnEdit->isEnabled());
    EXPECT_FALSE(editor->btnRemove->isEnabled());

    // Precision 2 is taken at once.
    editor->cbDecimalPoints->setCurrentIndex(2);
    // There are no points yet whose values could be rounded, so no question comes up, and none is
    // scripted.
    EXPECT_EQ(input.AnalogData().GetDecimalPoints(), 2);

    // Three points, then the middle one again: Yes replaces it.
    TPointAnswers points{{{100.0, 0.0}, {5000.0, 21.27}, {10000.0, 50.0}, {5000.0, 21.5}}};
    // The reference wrapper matters: RunDialog would otherwise hold a copy, and setting Next
    // further down would have no effect on it.
    editor->RunDialog = std::ref(points);
    for (int i = 0; i < 3; ++i)
        editor->btnAdd->click();
    EXPECT_EQ(editor->VTP->topLevelItemCount(), 3);
    // The precision of 2 gives the two decimals, and "Unit" is the unit text of an input whose
    // unit has not been set.
    EXPECT_EQ(editor->VTP->topLevelItem(1)->text(1), QStringLiteral("21.27Unit"));
    ui.Answer(mrNo, QStringLiteral("Un point de configuration avec cette valeur de mesure (5000.00 mV) existe déjà"));
    editor->btnAdd->click();
    // The fourth answer, 5000 mV with 21.5, was declined, so neither the number of points nor the
    // stored value may change.
    EXPECT_EQ(input.AnalogData().XYPoints().GetCount(), 3);
    EXPECT_EQ(static_cast<double>(input.AnalogData().XYPoints().GetItem(1)->Value), 21.27) << "No keeps the old point";
    // Going back to answer 1 enters 5000 mV with 21.27 again. The accepted replacement therefore
    // leaves three points and 21.27, the value that the rounding below starts from.
    points.Next = 1;
    ui.Answer(mrYes);
    editor->btnAdd->click();
    EXPECT_EQ(input.AnalogData().XYPoints().GetCount(), 3);
    EXPECT_EQ(static_cast<double>(input.AnalogData().XYPoints().GetItem(1)->Value), 21.27);
    EXPECT_TRUE(editor->tsModes->isEnabled());
    // The chart holds one entry for each entered point, so a replaced point must not leave its old
    // entry behind.
    EXPECT_EQ(static_cast<int>(editor->series->count()), 3);

    // Lower the precision: No keeps it, Yes rounds 21,27 to 21,3.
    ui.Answer(mrNo, QStringLiteral("Changer le nombre de chiffres après la virgule?"));
    editor->cbDecimalPoints->setCurrentIndex(1);
    EXPECT_EQ(input.AnalogData().GetDecimalPoints(), 2);
    // After a No the combo box has to go back to 2, or it would show a precision the input does
    // not have.
    EXPECT_EQ(editor->cbDecimalPoints->currentIndex(), 2);
    ui.Answer(mrYes);
    editor->cbDecimalPoints->setCurrentIndex(1);
    EXPECT_EQ(input.AnalogData().GetDecimalPoints(), 1);
    // The stored value itself is rounded, not just its display. Raising the precision again would
    // not bring 21.27 back.
    EXPECT_EQ(static_cast<double>(input.AnalogData().XYPoints().GetItem(1)->Value), 21.3);
    EXPECT_EQ(editor->VTP->topLevelItem(1)->text(1), QStringLiteral("21.3Unit"));

    // Unit and name, the name also on the tab.
    editor->txtUnitsCharacter->clear();
    // Key clicks go through the line edit as typing does. The field is emptied first, since the
    // keys would otherwise add to the text already there.
    QTest::keyClicks(editor->txtUnitsCharacter, QStringLiteral("°C"));
    EXPECT_EQ(input.GetUnitCharacter(), QStringLiteral("°C"));
    // A change of unit also has to reach the chart's axis title and the label beside each
    // threshold; these two checks sample them.
    EXPECT_EQ(editor->axisLeft->titleText(), QStringLiteral("°C"));
    EXPECT_EQ(editor->lblModeUnit[0]->text(), QStringLiteral("°C"));
    editor->txtSensorName->selectAll();
    QTest::keyClicks(editor->txtSensorName, QStringLiteral("Cave"));
    EXPECT_EQ(input.GetCaption(), QStringLiteral("Cave"));
    EXPECT_EQ(host.pages->tabText(0), QStringLiteral("Cave"));

    // Thresholds and names.
    editor->txtMode[0]->setValue(21.0);
    // The spin box does not emit editingFinished when its value is set from code, so the signal is
    // emitted by hand. The editor takes the threshold over at that point.
    emit editor->txtMode[0]->editingFinished();
    editor->txtMode[1]->setValue(15.5);
    emit editor->txtMode[1]->editingFinished();
    editor->txtNameMode[1]->selectAll();
    QTest::keyClicks(editor->txtNameMode[1], QStringLiteral("Nuit"));
    EXPECT_EQ(input.GetNameMode(1), QStringLiteral("Nuit"));

    editor->pcSensor->setCurrentIndex(1);
    host.dialog.show();
    // The window must be exposed before the screenshots are taken, or there may be nothing drawn
    // to capture.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.dialog));
    SaveScreenshot(host.dialog, "analog_sensor_data");
    editor->pcSensor->setCurrentIndex(2);
    SaveScreenshot(host.dialog, "analog_sensor_modes");
    editor->pcSensor->setCurrentIndex(3);
    SaveScreenshot(host.dialog, "analog_sensor_advanced");
    host.dialog.close();

    // The same changes on the model of another module.
    TAnalogInChannel &same = Input(reference, 0);
    // The precision and the points are given in their final form, 21.3 at raw 20000 (5000 mV times
    // four), so the reference never goes through the rounding that the editor did.
    same.AnalogData().SetDecimalPoints(1);
    same.AnalogData().AddXYPoint(400, 0.0L);
    same.AnalogData().AddXYPoint(20000, 21.3L);
    same.AnalogData().AddXYPoint(40000, 50.0L);
    same.SetUnitCharacter(QStringLiteral("°C"));
    same.SetCaption(QStringLiteral("Cave"));
    // Thresholds are stored as raw values and the conversion uses the curve, so the points have to
    // be added before these two calls.
    same.SetMode(0, same.AnalogData().ValueToRaw(21.0L));
    same.SetMode(1, same.AnalogData().ValueToRaw(15.5L));
    same.SetNameMode(1, QStringLiteral("Nuit"));
    // The modules have different addresses and the blocks still have to be equal, so nothing that
    // depends on the address may be stored in this range.
    EXPECT_EQ(InputBlock(*module, 0), InputBlock(*reference, 0));
}

// A point is edited so that it passes its neighbour, and then two rows that are not adjacent are
// removed. Both steps go wrong if the editor relies on a row keeping its position while the list
// changes.
TEST_F(AnalogSensorEditorTest, EditingPastANeighbourKeepsRawOrderAndRemoveTakesTheSelection)
{
    THost host;
    TAnalogInChannel &input = Input(module, 1);
    input.AnalogData().AddXYPoint(400, 0.0L);
    input.AnalogData().AddXYPoint(4000, 10.0L);
    input.AnalogData().AddXYPoint(8000, 20.0L);
    input.AnalogData().AddXYPoint(12000, 30.0L);
    TConfigFormAnalogSensor *editor = AddAnalogSensorTab(host.pages, &input);

    // The second point moves past the third.
    editor->VTP->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(editor->btnEdit->isEnabled());
    // 2500 mV is raw 10000, which lies between the third point at 8000 and the fourth at 12000,
    // while the edited point started at 4000.
    TPointAnswers answers{{{2500.0, 25.0}}};
    editor->RunDialog = std::ref(answers);
    editor->btnEdit->click();
    std::vector<int> raws;
    for (int i = 0; i < input.AnalogData().XYPoints().GetCount(); ++i)
        raws.push_back(input.AnalogData().XYPoints().GetItem(i)->Raw);
    // The old raw value 4000 is gone and the new one stands in its sorted place, so the edit moved
    // the point and did not add a second one.
    EXPECT_EQ(raws, (std::vector<int>{400, 8000, 10000, 12000}));
    EXPECT_DOUBLE_EQ(static_cast<double>(input.AnalogData().RawToValue(10000, 0)), 25.0);

    // Two selected rows: No keeps them, Yes removes exactly those two.
    editor->VTP->clearSelection();
    editor->VTP->topLevelItem(0)->setSelected(true);
    // The selected rows are raw 400 and raw 10000. Deleting by row number from the top would shift
    // the rest after the first deletion, and row 2 would then be raw 12000.
    editor->VTP->topLevelItem(2)->setSelected(true);
    // Editing works on a single point, so the button goes off when two rows are selected, while
    // removing accepts several.
    EXPECT_FALSE(editor->btnEdit->isEnabled());
    ui.Answer(mrNo, QStringLiteral("Voulez-vous effacer le point de données?"));
    editor->btnRemove->click();
    EXPECT_EQ(input.AnalogData().XYPoints().GetCount(), 4);
    ui.Answer(mrYes);
    editor->btnRemove->click();
    ASSERT_EQ(input.AnalogData().XYPoints().GetCount(), 2);
    EXPECT_EQ(input.AnalogData().XYPoints().GetItem(0)->Raw, 8000);
    EXPECT_EQ(input.AnalogData().XYPoints().GetItem(1)->Raw, 12000);
    // The list of configuration points is one longer than that of the entered points here: 2
    // entered give 3, just as 19 give 20 in the test of the full curve.
    EXPECT_EQ(input.AnalogData().ConfigurationPoints().GetCount(), 3);
}

// The limit is reached with 19 entered points because they make 20 configuration points. The
// editor has to refuse before it opens the point dialog, so that nobody fills in a point that
// cannot be stored.
TEST_F(AnalogSensorEditorTest, AFullCurveRefusesAnotherPoint)
{
    THost host;
    TAnalogInChannel &input = Input(module, 0);
    for (int i = 0; i < 19; ++i)
        input.AnalogData().AddXYPoint(1000 * (i + 1), i);
    ASSERT_EQ(input.AnalogData().ConfigurationPoints().GetCount(), 20);
    TConfigFormAnalogSensor *editor = AddAnalogSensorTab(host.pages, &input);
    // The counter records whether a point dialog was opened at all; an unchanged number of points
    // alone could also mean that the dialog was opened and cancelled.
    int opened = 0;
    editor->RunDialog = [&opened](QDialog &) {
        ++opened;
        return int(QDialog::Rejected);
    };
    ui.Acknowledge(QStringLiteral("La quantité maximale de points de configuration a été atteinte"));
    editor->btnAdd->click();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(input.AnalogData().XYPoints().GetCount(), 19);
}

// Warnings are counted by output and not by condition. Three conditions use the changed threshold,
// two of them on output 0 and one on output 2, so two messages are scripted.
TEST_F(AnalogSensorEditorTest, MoreThanOneConditionOnAThresholdWarnsOncePerOutput)
{
    THost host;
    TAnalogInChannel &input = Input(module, 0);
    input.AnalogData().AddXYPoint(0, 0.0L);
    input.AnalogData().AddXYPoint(40000, 100.0L);
    for (int output : {0, 0, 2}) {
        TAnalogAlarmCondition *condition = module->AddAlarmCondition(*module->AlarmOutputs().GetItem(output));
        condition->Sensor = &input;
        // ActivationMode counts from 1 while the editor's threshold fields count from 0, so mode 2
        // belongs to txtMode[1].
        condition->ActivationMode = 2;
    }
    // This condition uses the same mode number but another input, so it must not add a third
    // warning for output 3.
    TAnalogAlarmCondition *other = module->AddAlarmCondition(*module->AlarmOutputs().GetItem(3));
    other->Sensor = &Input(module, 1);
    other->ActivationMode = 2;
    TConfigFormAnalogSensor *editor = AddAnalogSensorTab(host.pages, &input);
    ui.Acknowledge(QStringLiteral("Attention: ce seuil de mode est utilisé dans une ou plusieurs alertes."))
        .Acknowledge(QStringLiteral("Attention"));
    editor->txtMode[1]->setValue(40.0);
    emit editor->txtMode[1]->editingFinished();
    EXPECT_EQ(input.GetMode(1), input.AnalogData().ValueToRaw(40.0L));
    // On this line from 0 to 100 over 40000 counts, 40 lies around raw 16000. The lower bound
    // keeps the equality above from passing when both sides are wrong in the same way, for example
    // both 0.
    EXPECT_GT(input.GetMode(1), 15000);
    // Mode 1 is in no condition: no warning.
    editor->txtMode[0]->setValue(10.0);
    emit editor->txtMode[0]->editingFinished();
    EXPECT_EQ(input.GetMode(0), input.AnalogData().ValueToRaw(10.0L));
    // The same guard for 10, which lies around raw 4000.
    EXPECT_GT(input.GetMode(0), 3000);
}

// Leaving a threshold field without editing it keeps the stored raw
// threshold, even one the field shows rounded, and warns about nothing.
TEST_F(AnalogSensorEditorTest, LeavingAThresholdFieldUneditedKeepsTheStoredThreshold)
{
    THost host;
    TAnalogInChannel &input = Input(module, 0);
    input.AnalogData().AddXYPoint(0, 0.0L);
    input.AnalogData().AddXYPoint(40000, 100.0L);
    input.AnalogData().SetDecimalPoints(1);
    input.SetMode(1, 12345); // 30.8625 units: shown as 30.9
    // A condition uses the threshold, so that an unwanted write on leaving the field would also
    // bring up the warning.
    TAnalogAlarmCondition *condition = module->AddAlarmCondition(*module->AlarmOutputs().GetItem(0));
    condition->Sensor = &input;
    condition->ActivationMode = 2;
    TConfigFormAnalogSensor *editor = AddAnalogSensorTab(host.pages, &input);
    // This checks that the test can fail at all: the shown 30.9 lies at 30.9 x 400 = 12360 on the
    // line, so writing the field's value back would replace 12345.
    ASSERT_NE(input.AnalogData().ValueToRaw(static_cast<long double>(editor->txtMode[1]->value())), 12345);
    emit editor->txtMode[1]->editingFinished();
    EXPECT_EQ(input.GetMode(1), 12345);
    EXPECT_TRUE(ui.Questions().empty()) << "no warning without a change";
}

TEST_F(AnalogSensorEditorTest, OfflineStatusAndDeveloperTabs)
{
    // The setting is made before the tab is added, so the editor is built with it in force.
    store.Settings().Debug().SetShowCalibrationSettings(true);
    THost host;
    TAnalogInChannel &input = Input(module, 0);
    input.AnalogData().AddXYPoint(0, 0.0L);
    input.AnalogData().AddXYPoint(40000, 100.0L);
    // The offset is in raw counts, four to a millivolt, and the label shows it with the opposite
    // sign: -10 becomes "+ 2.50 mV".
    input.AnalogData().SetCalibrationOffset(-10);
    TConfigFormAnalogSensor *editor = AddAnalogSensorTab(host.pages, &input);
    EXPECT_EQ(editor->lblCurrentValue->text(), QStringLiteral("Veuillez connecter afin de montrer l'état"));
    EXPECT_TRUE(editor->lblMeasureValue->text().isEmpty());
    EXPECT_EQ(editor->lblOffset->text(), QStringLiteral("+ 2.50 mV"));
    EXPECT_FALSE(editor->pcSensor->isTabVisible(editor->pcSensor->indexOf(editor->tsConfigurationPoints)));
    EXPECT_TRUE(editor->pcSensor->isTabVisible(editor->pcSensor->indexOf(editor->tsCalibrationSettings)));
    // One row for each calibration word, so the row number is also the word's index, 0 to 10.
    ASSERT_EQ(editor->VTCalibrationSettings->topLevelItemCount(), 11);
    EXPECT_EQ(editor->VTCalibrationSettings->topLevelItem(10)->text(1), QStringLiteral("Range 2 kOhm at 2 kOhm"));
    EXPECT_EQ(editor->VTCalibrationSettings->topLevelItem(1)->text(1), QStringLiteral("Range 5 V at 1,024 V"));

    // A value that is not an integer: the word keeps its value.
    const int before = input.GetCalibrationData(3);
    QStringList reported;
    // The reporter is replaced just for the faulty entry. It must be put back before the list it
    // refers to goes out of scope, and the checks come after that.
    const TExceptionReporter previous =
        SetExceptionReporter([&reported](const QString &message) { reported << message; });
    // Column 3 is the one that takes the new value. Changing the item's text sets off the same
    // handler as an edit in the tree.
    editor->VTCalibrationSettings->topLevelItem(3)->setText(3, QStringLiteral("12x"));
    SetExceptionReporter(previous);
    EXPECT_EQ(reported, QStringList{QStringLiteral("'12x' is not a valid integer value")});
    EXPECT_EQ(input.GetCalibrationData(3), before);
    // The refused text has to disappear from the cell as well, or the tree would show "12x" for a
    // word that still has its old value.
    EXPECT_EQ(editor->VTCalibrationSettings->topLevelItem(3)->text(3), QString::number(before));
    editor->VTCalibrationSettings->topLevelItem(3)->setText(3, QStringLiteral("31000"));
    EXPECT_EQ(input.GetCalibrationData(3), 31000);

    // Offline the calibration offset cannot be entered.
    ui.Acknowledge(QStringLiteral("Tarnwell doit être connecté au bus pour calibrer le capteur"));
    editor->btnOffset->click();

    // Offline the poll asks nothing.
    const size_t sent = engine.Sent().size();
    // The timer's handler is called directly, which avoids waiting for a tick. Without a
    // connection it must return without queuing a frame.
    editor->tmrUpdateTimer();
    EXPECT_EQ(engine.Sent().size(), sent);
}

// Over a real pseudo-terminal: the status lines, the type change, the sleep
// time, the calibration words, the poll and the calibration dialog.
class AnalogSensorOnTheBus : public ::testing::Test
{
protected:
    // The preparation is in SetUp and not in the constructor because ASSERT_NO_FATAL_FAILURE
    // returns from the function when connecting fails; googletest then skips the test body, which
    // would need the module.
    void SetUp() override
    {
        store.Start();
        // The simulated module is in place before the engine connects, and it has the same address
        // and the same 0x0102 as the model created below.
        pty.installation.AddModule(sim::MakeModule(XAI4, {0x40}, 0x1240, 0x0102));
        ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
        module = dynamic_cast<TXAI4 *>(engine.AddModel(XAI4, 0x40, 0x0102));
    }

    // The frames that reached the simulator from Index on.
    std::vector<kit::SentFrame> ReceivedSince(size_t index) const
    {
        // The list is built anew on each call. Callers take the number of received frames before
        // an action and pass it as the index, so earlier traffic does not count.
        std::vector<kit::SentFrame> frames;
        for (size_t i = index; i < pty.installation.Received().size(); ++i)
            frames.push_back(kit::ToSentFrame(pty.installation.Received()[i].frame));
        return frames;
    }
    // Waits until a frame with exactly these data bytes has reached the simulator, and returns
    // false when the time runs out. The address and priority are not compared, and other frames
    // may come before or between, so this proves that a frame arrived but not that it was the only
    // one.
    bool WaitForFrame(size_t index, const char *data)
    {
        // The blanks are there for the reader of the test. Without them the text can be compared
        // with the upper-case hex string built from each frame, two digits to a byte.
        const QByteArray wanted = QByteArray(data).replace(' ', "");
        return sim::SpinUntil(
            [&] {
                for (const kit::SentFrame &frame : ReceivedSince(index)) {
                    QByteArray hex;
                    for (std::uint8_t b : frame.Data)
                        hex += QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
                    if (hex == wanted)
                        return true;
                }
                return false;
            },
            3000);
    }

    // Members are destroyed in reverse order, so the engine goes before the pseudo-terminal it is
    // connected to. Keep pty declared above engine.
    TTemporarySettings store;
    TScriptedUiServices ui;
    TPtyInstallation pty;
    kit::TKitEngine engine;
    TXAI4 *module = nullptr;
};

TEST_F(AnalogSensorOnTheBus, StatusLinesFollowTheReadout)
{
    THost host;
    TAnalogInChannel &input = *module->AnalogInputs().GetItem(0);
    TConfigFormAnalogSensor *editor = AddAnalogSensorTab(host.pages, &input);
    // Events run for a while first, so that traffic from connecting and opening the tab is less
    // likely to mix with the frames the cases feed in.
    QTest::qWait(300);
    // A null measurement means that the second line is not checked for that case.
    struct StatusCase
    {
        const char *name;
        int type;
        bool curve;
        int offset;
        const char *readout;
        const char *measurement;
    };
    // Raw 4000 is 1000.00 mV and, at 400 counts to a degree, 10.0°C. The offset is subtracted
    // before the conversion: 40 gives 3960, which is 9.9°C, while -10 gives 4010, or 10.025, still
    // shown as 10.0. The measurement in millivolts stays uncorrected and carries the offset in
    // brackets with its sign turned round.
    const StatusCase cases[] = {
        {"not configured", 0, false, 0, "Capteur non configuré", "Raw value: 4000"},
        {"offset 0", 0, true, 0, "10.0°C", "1000.00 mV (- 0.00 mV)"},
        {"offset -10", 0, true, -10, "10.0°C", "1000.00 mV (+ 2.50 mV)"},
        {"offset 40", 0, true, 40, "9.9°C", "1000.00 mV (- 10.00 mV)"},
        {"short circuit", 3, true, 0, "Court-circuit", nullptr},
        {"open circuit", 3, true, 0, "Circuit ouvert", nullptr},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one input, so the curve of the case before has to go first, and each of
        // the other settings is made again.
        input.AnalogData().Clear();
        input.SetSensorType(static_cast<TSensorType>(c.type));
        input.AnalogData().SetDecimalPoints(1);
        input.SetUnitCharacter(QStringLiteral("°C"));
        if (c.curve) {
            input.AnalogData().AddXYPoint(0, 0.0L);
            input.AnalogData().AddXYPoint(40000, 100.0L);
        }
        input.AnalogData().SetCalibrationOffset(c.offset);
        // The readout as the module reports it.
        const int raw = c.type == 3 ? (std::string(c.name) == "short circuit" ? 0 : 0xFFFFFF) : 4000;
        // The frame goes straight to the input and not through the simulator, so the labels can be
        // checked right after. It holds the input's id, the type and the raw value in three bytes,
        // high byte first: 4000 is 00 0F A0. For type 3, raw 0 reads as a short circuit and FF FF
        // FF as an open one.
        input.HandlePacket(MakeFrame(ppLow, 0x40,
                                       {0xA9, 0x09, static_cast<std::uint8_t>(c.type),
                                        static_cast<std::uint8_t>(raw >> 16), static_cast<std::uint8_t>(raw >> 8),
                                        static_cast<std::uint8_t>(raw)}));
        EXPECT_EQ(input.GetCurrentValue(), raw);
        EXPECT_EQ(editor->lblCurrentValue->text(), QString::fromUtf8(c.readout));
        if (c.measurement) {
            EXPECT_EQ(editor->lblMeasureValue->text(), QString::fromUtf8(c.measurement));
        }
    }
    editor->txtNameMode[0]->setText(QStringLiteral("Jour"));
    // Setting text from code is not reported as typing, so the change handler is called by hand.
    // Field 0 belongs to the mode shown as 1.
    editor->txtNameModeChange(0);
    EXPECT_EQ(editor->lblCurrentMode->text(), QStringLiteral("Mode 1 (Jour)"));
}

// Before an input reported its reading, the editor and the calibration
// dialog show "-" in its place, not a reading of 0 (which a period sensor
// would take for a short circuit); the input's first raw-data frame shows it.
TEST_F(AnalogSensorOnTheBus, AReadingNeverReportedShowsADash)
{
    THost host;
    // The first three texts are expected after the input has reported, the two unreported ones
    // before. A null measurement is not compared, and a null calibration text asks just for
    // something other than the dash.
    struct Case
    {
        const char *name;
        int type;
        bool curve;
        const char *readout, *measurement, *calibration;
        const char *unreportedReadout, *unreportedMeasurement;
    };
    // With 400 counts to a degree, raw 4000 gives 10.0°C and the period sensor's raw 256 gives
    // 0.64, shown as 0.6°C. Without a curve the editor shows the raw number, and the missing
    // reading takes its place as "Raw value: -".
    const Case cases[] = {
        {"not configured", 0, false, "Capteur non configuré", "Raw value: 4000", "0.0°C (1000.00 mV)",
         "Capteur non configuré", "Raw value: -"},
        {"voltage", 0, true, "10.0°C", "1000.00 mV (- 0.00 mV)", "10.0°C (1000.00 mV)", "-", "-"},
        {"period", 3, true, "0.6°C", nullptr, nullptr, "-", "-"},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case takes the next input, because one that has already reported can no longer
        // show the state before its first reading.
        TAnalogInChannel &input = *module->AnalogInputs().GetItem(index++);
        input.SetSensorType(static_cast<TSensorType>(c.type));
        input.AnalogData().SetDecimalPoints(1);
        input.SetUnitCharacter(QStringLiteral("°C"));
        if (c.curve) {
            input.AnalogData().AddXYPoint(0, 0.0L);
            input.AnalogData().AddXYPoint(40000, 100.0L);
        }
        TConfigFormAnalogSensor *editor = AddAnalogSensorTab(host.pages, &input);
        // The dialog and the tab both exist before the frame arrives, so their labels can change
        // below only if both follow the input's update.
        TAnalogSensorCalibrationForm calibration(nullptr, input);
        EXPECT_EQ(editor->lblCurrentValue->text(), QString::fromUtf8(c.unreportedReadout));
        EXPECT_EQ(editor->lblMeasureValue->text(), QString::fromUtf8(c.unreportedMeasurement));
        EXPECT_EQ(calibration.lblCurrentValues->text(), QStringLiteral("-"));

        const int raw = c.type == 3 ? 0x000100 : 4000;
        // The id comes from the input, since each case uses a different one.
        input.HandlePacket(MakeFrame(ppLow, 0x40,
                                     {0xA9, input.GetInternalId(), static_cast<std::uint8_t>(c.type),
                                      static_cast<std::uint8_t>(raw >> 16), static_cast<std::uint8_t>(raw >> 8),
                                      static_cast<std::uint8_t>(raw)}));
        ASSERT_TRUE(input.HasCurrentValue());
        EXPECT_EQ(editor->lblCurrentValue->text(), QString::fromUtf8(c.readout));
        if (c.measurement) {
            EXPECT_EQ(editor->lblMeasureValue->text(), QString::fromUtf8(c.measurement));
        }
        if (c.calibration) {
            EXPECT_EQ(calibration.lblCurrentValues->text(), QString::fromUtf8(c.calibration));
        } else {
            EXPECT_NE(calibration.lblCurrentValues->text(), QStringLiteral("-"));
        }
    }
}

// Each step notes how many frames the simulator has received, uses a widget, and waits for the
// bytes to arrive. The model is checked as well, because a command has to change both the module
// and its picture in the program.
TEST_F(AnalogSensorOnTheBus, CommandsReachTheModule)
{
    store.Settings().Debug().SetShowCalibrationSettings(true);
    THost host;
    TAnalogInChannel &input = *module->AnalogInputs().GetItem(0);
    input.AnalogData().AddXYPoint(400, 0.0L);
    input.AnalogData().AddXYPoint(4000, 10.0L);
    TConfigFormAnalogSensor *editor = AddAnalogSensorTab(host.pages, &input);
    QTest::qWait(300);

    // The default sleep time.
    size_t from = pty.installation.Received().size();
    // The cast to a reference throws if another dialog is opened, so the step cannot pass on the
    // wrong one.
    editor->RunDialog = [](QDialog &dialog) {
        auto &sleep = dynamic_cast<TPacketDefaultSleepTimeDialog &>(dialog);
        EXPECT_EQ(sleep.txtSleepTime->value(), 1);
        EXPECT_EQ(sleep.txtSleepTime->maximum(), 65279);
        sleep.txtSleepTime->setValue(300);
        sleep.btnOk->click();
        return sleep.result();
    };
    editor->btnChangeDefaultSleepTime->click();
    // The sleep time goes out high byte first: 300 is 0x012C.
    EXPECT_TRUE(WaitForFrame(from, "E3 09 01 2C"));
    EXPECT_EQ(input.GetSleepTime(), 300);
    EXPECT_EQ(editor->lblSleepTime->text(), QStringLiteral("300"));

    // A type change: No sends nothing and keeps everything.
    from = pty.installation.Received().size();
    ui.Answer(mrNo, QStringLiteral("Voulez-vous réinitialiser le type de capteur?"));
    editor->cbSensorType->setCurrentIndex(2);
    // That a frame is not sent can be seen only after giving it time to arrive, hence the fixed
    // wait before the received frames are searched.
    QTest::qWait(200);
    EXPECT_EQ(input.GetSensorType(), 0);
    EXPECT_EQ(editor->cbSensorType->currentIndex(), 0);
    EXPECT_EQ(input.AnalogData().XYPoints().GetCount(), 2);
    for (const kit::SentFrame &frame : ReceivedSince(from))
        EXPECT_FALSE(!frame.Data.empty() && frame.Data[0] == 0xE4) << kit::Describe(frame);
    // Yes clears the curve and sends 0xE4 id 0x11 type.
    ui.Answer(mrYes);
    editor->cbSensorType->setCurrentIndex(2);
    // The index still dates from before the No. That is sound because the loop above found no 0xE4
    // frame up to here, so a match must come from the Yes.
    EXPECT_TRUE(WaitForFrame(from, "E4 09 11 02"));
    EXPECT_EQ(input.GetSensorType(), 2);
    EXPECT_EQ(input.AnalogData().XYPoints().GetCount(), 0);

    // "Read" asks for the eleven words; "Write" sends them.
    from = pty.installation.Received().size();
    editor->btnReadCalib->click();
    EXPECT_TRUE(WaitForFrame(from, "BA 09 00"));
    // The last byte is the word's index, so 00 and 0A are the first and last of the eleven
    // requests.
    EXPECT_TRUE(WaitForFrame(from, "BA 09 0A"));
    EXPECT_TRUE(sim::SpinUntil([&] { return input.GetReceivedCalibrationData(); }, 3000));
    // The model has the words first and the tree follows, so column 2 gets its own wait.
    EXPECT_TRUE(sim::SpinUntil(
        [&] { return editor->VTCalibrationSettings->topLevelItem(10)->text(2) == QStringLiteral("True"); }, 2000));
    editor->VTCalibrationSettings->topLevelItem(4)->setText(3, QStringLiteral("4660"));
    from = pty.installation.Received().size();
    editor->btnWrite->click();
    // The calibration word is sent low byte first, unlike the sleep time: 4660 is 0x1234 and goes
    // out as 34 12 after the word's index 04.
    EXPECT_TRUE(WaitForFrame(from, "E4 09 04 34 12"));

    // The poll asks for the readout on its tick.
    from = pty.installation.Received().size();
    // The short interval saves the test from waiting for a normal tick. The timer is stopped again
    // afterwards so that it adds no more traffic.
    editor->tmrUpdate->setInterval(20);
    editor->tmrUpdate->start();
    EXPECT_TRUE(WaitForFrame(from, "E5 09 00"));
    editor->tmrUpdate->stop();
}

TEST_F(AnalogSensorOnTheBus, CalibrationDialogRangesResetAndOffset)
{
    TAnalogInChannel &input = *module->AnalogInputs().GetItem(0);
    input.SetUnitCharacter(QStringLiteral("°C"));
    input.AnalogData().SetDecimalPoints(1);
    input.AnalogData().AddXYPoint(0, 0.0L);
    input.AnalogData().AddXYPoint(40000, 100.0L);
    // Feeds a raw reading to the first input as the module would report it, high byte first, with
    // type 0 and the id 0x09.
    auto report = [&](int raw) {
        input.HandlePacket(MakeFrame(ppLow, 0x40,
                                       {0xA9, 0x09, 0x00, static_cast<std::uint8_t>(raw >> 16),
                                        static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw)}));
    };

    // The unit is the index in the dialog's combo box: 0 for the readout in °C, 1 for millivolts.
    struct RangeCase
    {
        int current;
        int unit;
        double minimum, maximum;
        const char *range;
    };
    // The entered value may lie at most 32767 counts, or 8191.75 mV, from the reading, and must
    // stay on the curve. Raw 1000 is 250 mV, so the upper end is 8441.75 and the lower end stops
    // at 0. Raw 40000 is 10000 mV, so the lower end is 1808.25, which is 18.1°C after rounding,
    // and the upper end stops at the curve's end.
    const RangeCase cases[] = {
        {1000, 1, 0.0, 8441.75, "0 and 8441.75mV"},
        {40000, 0, 18.1, 100.0, "18.1 and 100°C"},
        {20000, 0, 0.0, 100.0, "0 and 100°C"},
        {40000, 1, 1808.25, 10000.0, "1808.25 and 10000mV"},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.current * 10 + c.unit);
        // The reading has to be there before the dialog is created, since the range is worked out
        // from it.
        report(c.current);
        TAnalogSensorCalibrationForm form(nullptr, input);
        form.cbCalibrationType->setCurrentIndex(c.unit);
        // The tolerance is just over half a step of 0.1, the precision of the readout, so a limit
        // may be rounded to the shown decimals.
        EXPECT_NEAR(form.txtMeasure->minimum(), c.minimum, 0.051);
        EXPECT_NEAR(form.txtMeasure->maximum(), c.maximum, 0.051);
        EXPECT_EQ(form.lblRange->text().toStdString(), c.range);
        // isVisibleTo tells whether the button would show if the form did, so the form need not be
        // opened.
        EXPECT_FALSE(form.btnReset->isVisibleTo(&form)) << "no offset yet";
        // The shown value gives no offset.
        EXPECT_EQ(form.Offset(), 0);
    }

    THost host;
    // The last range case left the reading at 40000, so it is set to 4000 before the editor uses
    // it.
    report(4000);
    TConfigFormAnalogSensor *editor = AddAnalogSensorTab(host.pages, &input);
    editor->RunDialog = [](QDialog &dialog) {
        auto &form = dynamic_cast<TAnalogSensorCalibrationForm &>(dialog);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Sensor calibration"));
        EXPECT_EQ(form.lblCurrentValues->text(), QStringLiteral("10.0°C (1000.00 mV)"));
        form.txtMeasure->setValue(10.5);
        form.btnOk->click();
        return form.result();
    };
    ui.Acknowledge(QStringLiteral("Pour appliquer l'étallonage il est nécessaire de synchroniser"));
    editor->btnOffset->click();
    // The offset is the reading minus the raw value of what the user says is true. 10.5°C lies
    // around raw 4200, so the result is around -200, and a sensor that reads too low gets a
    // negative offset.
    const int offset = 4000 - input.AnalogData().ValueToRaw(10.5L);
    EXPECT_LT(offset, 0);
    EXPECT_EQ(input.AnalogData().GetCalibrationOffset(), offset);
    EXPECT_EQ(editor->lblOffset->text(), QStringLiteral("+ ") + FormatAnalogMeasurement(input, -offset));

    // "Réinitialiser": No keeps the dialog open, Yes gives 0.
    TAnalogSensorCalibrationForm form(nullptr, input);
    EXPECT_TRUE(form.btnReset->isVisibleTo(&form));
    // A value is entered before the reset, so that the 0 checked below comes from the reset and
    // not from an untouched field.
    form.txtMeasure->setValue(12.0);
    ui.Answer(mrNo, QStringLiteral("Voulez-vous réinitialiser la calibration?"));
    form.btnReset->click();
    // After a No the dialog has not been accepted, so the caller does not take over an offset.
    EXPECT_NE(form.result(), QDialog::Accepted);
    ui.Answer(mrYes);
    form.btnReset->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Offset(), 0);
    form.show();
    SaveScreenshot(form, "analog_calibration");
}

TEST_F(AnalogSensorEditorTest, DebugDialogPrintsInSlices)
{
    TAnalogInChannel &input = Input(module, 0);
    input.AnalogData().SetDecimalPoints(1);
    input.AnalogData().AddXYPoint(0, 0.0L);
    input.AnalogData().AddXYPoint(40000, 100.0L);
    TAnalogDebugDialog dialog(nullptr, input);
    // The raw range starts out as the ends of the curve, 0 and 40000.
    EXPECT_EQ(dialog.txtRawFrom->value(), 0);
    EXPECT_EQ(dialog.txtRawTo->value(), 40000);

    // "To" below "From": the header only.
    dialog.txtRawFrom->setValue(10);
    dialog.txtRawTo->setValue(5);
    dialog.btnPrintRawToReadout->click();
    // Printing goes on after the click returns, so each check waits for it to end before it reads
    // the text.
    EXPECT_TRUE(sim::SpinUntil([&] { return !dialog.Printing(); }, 2000));
    EXPECT_EQ(dialog.memo->toPlainText(), QStringLiteral("\tRAW/MEASURE\t|\tREAD\t|\tRAW/MEASURE"));

    dialog.btnClearAnalog->click();
    dialog.txtRawFrom->setValue(400);
    dialog.txtRawTo->setValue(401);
    dialog.btnPrintRawToReadout->click();
    EXPECT_TRUE(sim::SpinUntil([&] { return !dialog.Printing(); }, 2000));
    // The columns are the raw value, its readout, and that readout converted back. Raw 400 is
    // 100.00 mV and reads 1.00, but the way back gives 390, so the two conversions are not exact
    // inverses and code must not rely on a round trip.
    EXPECT_EQ(dialog.memo->toPlainText(), QStringLiteral("\tRAW/MEASURE\t|\tREAD\t|\tRAW/MEASURE\n"
                                                         "\t400/100.00 mV\t|\t1.00\t|\t390/97.50 mV\n"
                                                         "\t401/100.25 mV\t|\t1.00\t|\t390/97.50 mV"));

    // Readouts step as From + k x step: 0.0 .. 0.3 gives four lines.
    dialog.btnClearAnalog->click();
    dialog.txtReadoutFrom->setValue(0.0);
    dialog.txtReadoutTo->setValue(0.3);
    dialog.btnPrintReadoutToRaw->click();
    EXPECT_TRUE(sim::SpinUntil([&] { return !dialog.Printing(); }, 2000));
    const QStringList lines = dialog.memo->toPlainText().split(QLatin1Char('\n'));
    // This is an ASSERT because the next line reads the fifth entry: the header and four readouts,
    // 0.0, 0.1, 0.2 and 0.3.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[4], QStringLiteral("\t0.30\t|\t117/29.25 mV\t|\t0.30"));

    // A long print runs from the event loop and can be cleared midway.
    dialog.btnClearAnalog->click();
    dialog.txtRawFrom->setValue(0);
    dialog.txtRawTo->setValue(40000);
    dialog.btnPrintRawToReadout->click();
    EXPECT_TRUE(dialog.Printing()) << "the print does not run all at once";
    EXPECT_TRUE(sim::SpinUntil([&] { return !dialog.Printing(); }, 20000));
    // Both ends are printed, which makes 40001 rows. With the header there are 40002 lines, and
    // 40001 line breaks between them.
    EXPECT_EQ(dialog.memo->toPlainText().count(QLatin1Char('\n')), 40001);
    dialog.show();
    SaveScreenshot(dialog, "analog_debug");
}

} // namespace analog_sensor_editor_test
