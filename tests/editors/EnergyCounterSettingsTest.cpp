// Energy counters: the input list of a seven-input module with its counter
// dialog (rates, units, alarm limits as the module will keep them, the start
// value sent to brindo-sim), and the list of counters a display panel shows.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "bus/Exception.h"
#include "core/PushButton.h"
#include "editors/AutoSendFrame.h"
#include "editors/ConfigFormXLC1.h"
#include "editors/DisplayTexts.h"
#include "editors/PowerSettingsFrame.h"
#include "models/PushButtonsV2.h"
#include "models/RemoteSensors.h"
#include "models/XLC1.h"

#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <limits>

namespace energy_counter_settings_test {

// 49 characters, well beyond the 16 an input name holds; cut to 16 it reads "Compteur chaudie".
const QString LongName = QStringLiteral("Compteur chaudiere et pompe a chaleur du sous-sol");

// Above the frame's LastBuildWithoutAlarms, so the alarm columns show limits instead of N/A.
constexpr int BuildWithAlarms = 4900;
// The first build that takes a counter value with 0xAD.
constexpr int BuildWithCounterValue = 5158;

// Gives a reference to the module's own settings, so writing through it changes the module. The
// input is counted from 0, and it must have counter settings because the pointer is not checked.
TPowerSettings &PowerOf(TXDI7 &module, int input)
{
    return *module.Button(input)->GetPowerSettings();
}

// Pulses per kWh through Factor and Pulses, as the rate list offers them.
void SetRate(TPowerSettings &settings, TEnergyCounterFactor factor, int pulses)
{
    settings.Factor = factor;
    settings.Pulses = pulses;
}

// Reads the text the view displays. A row or column that does not exist gives an empty string, not
// an error.
QString Cell(QTreeView *view, int row, int column)
{
    return view->model()->index(row, column).data().toString();
}

// Clears first, so exactly the given rows end up selected. The Rows flag widens the column 0 index
// to the whole row, which selectedRows() needs to report it.
void SelectRows(QTreeView *view, const std::vector<int> &rows)
{
    view->clearSelection();
    for (int row : rows)
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Gives the tests one seven-input module with an idle counter at index 0 and a counting one with
// an alarm at index 1. Members are destroyed in reverse order, so the engine goes while the
// scripted UI services and the temporary settings are still in place.
class EnergyCounterSettingsTest : public ::testing::Test
{
protected:
    EnergyCounterSettingsTest()
    {
        store.Start();
        inputs = dynamic_cast<TXDI7 *>(engine.AddModel(XDI7, 0x30, BuildWithAlarms));
        // Input 1 counts nothing; input 2 counts 10 pulses per kWh with an alarm.
        PowerOf(*inputs, 0).Pulses = 0;
        SetRate(PowerOf(*inputs, 1), ef1_00, 10);
        PowerOf(*inputs, 1).UnitType = cuKilowattHour;
        PowerOf(*inputs, 1).Alarm.Enabled = true;
        // ON lies above OFF, the order the dialog insists on when OK is pressed; a test that only
        // opens and accepts the dialog therefore meets no refusal.
        PowerOf(*inputs, 1).Alarm.OnValue = 2000;
        PowerOf(*inputs, 1).Alarm.OffValue = 1000;
        PowerOf(*inputs, 1).Alarm.Inverted = true;
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TXDI7 *inputs = nullptr;
};

// Binds the same frame first to a module with alarms and then to one without, so the second half
// also shows that rebinding replaces the old cells.
TEST_F(EnergyCounterSettingsTest, TheInputListShowsRatesAndLimitsOrNotApplicableOnOldBuilds)
{
    QWidget host;
    TPowerSettingsFrame frame(&host);
    frame.BindModule(inputs);
    ASSERT_GE(frame.Inputs().size(), 4u);
    // Row and input share an index, which the cell checks below rely on.
    EXPECT_EQ(frame.Inputs()[0], inputs->Button(0));
    EXPECT_EQ(Cell(frame.VT, 0, 1), QStringLiteral("Désactivé")) << "a counter that is off";
    // The expected text comes from the formatter the program offers, so the check is that the
    // right settings are shown and not how they are worded.
    EXPECT_EQ(Cell(frame.VT, 1, 1), FormatPulsesPerUnit(PowerOf(*inputs, 1)));
    EXPECT_EQ(Cell(frame.VT, 1, 2), QStringLiteral("2000 W"));
    EXPECT_EQ(Cell(frame.VT, 1, 3), QStringLiteral("1000 W"));
    EXPECT_EQ(Cell(frame.VT, 1, 4), QStringLiteral("Oui"));
    EXPECT_EQ(Cell(frame.VT, 0, 2), QStringLiteral("-")) << "no alarm";
    EXPECT_EQ(frame.pcPower->tabText(1), QStringLiteral("&Rapport"));

    // The alarm is switched on for this module too. With it off the cells could hold "-", and N/A
    // would not be shown to come from the build.
    TXDI7 *old = dynamic_cast<TXDI7 *>(engine.AddModel(XDI7, 0x40, TPowerSettingsFrame::LastBuildWithoutAlarms));
    SetRate(PowerOf(*old, 1), ef1_00, 10);
    PowerOf(*old, 1).Alarm.Enabled = true;
    frame.BindModule(old);
    // Columns 2 to 4 are the ON limit, the OFF limit and the inversion.
    for (int column = 2; column <= 4; ++column)
        EXPECT_EQ(Cell(frame.VT, 1, column), QStringLiteral("N/A")) << column;
    EXPECT_EQ(Cell(frame.VT, 1, 1), FormatPulsesPerUnit(PowerOf(*old, 1))) << "the rate shows at any build";
}

// Works on index 0, whose Pulses the fixture set to 0, and follows one choice from the dialog's
// widgets to the module and back into the list.
TEST_F(EnergyCounterSettingsTest, ChoosingARateForACounterThatWasOffAsksForASynchronisation)
{
    QWidget host;
    TPowerSettingsFrame frame(&host);
    frame.BindModule(inputs);
    SelectRows(frame.VT, {0});
    frame.UpdateActions();
    ASSERT_TRUE(frame.actEditPower->isEnabled());
    // The checks on the dialog sit inside the callback; without this flag the test would pass over
    // them silently if the callback did not run.
    bool ran = false;
    // Takes the place of the modal run: the callback works the dialog directly and returns its
    // result, as exec() would.
    frame.RunDialog = [&](TPowerSettingsDialog &dialog) {
        ran = true;
        EXPECT_TRUE(dialog.PulsesWereOff());
        // Item 0 means no pulses and the presets follow it, so a preset's item is its number plus
        // one, and the list holds PulsePresetCount + 1 items.
        EXPECT_EQ(dialog.cbPulses->currentIndex(), 0);
        EXPECT_EQ(dialog.cbPulses->count(), PulsePresetCount + 1);
        EXPECT_FALSE(dialog.lblSynchronizeRequired->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.pnlPower->isVisibleTo(&dialog)) << "no counter without pulses";
        // Item 71 is preset 70; after OK the module holds it as factor ef1_00 with 1 pulse.
        dialog.cbPulses->setCurrentIndex(71); // 1 pulse per unit
        EXPECT_TRUE(dialog.SyncRequired());
        EXPECT_TRUE(dialog.lblSynchronizeRequired->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.lblSynchronizeRequired->text(), QStringLiteral("Synchronisation requise"));
        EXPECT_TRUE(dialog.pnlPower->isVisibleTo(&dialog));
        // The start value stays disabled even with a rate chosen. The simulator test below shows
        // the button enabled, on a connected module of a later build.
        EXPECT_FALSE(dialog.txtCounter->isEnabled());
        EXPECT_FALSE(dialog.btnResetEnergyCounter->isEnabled());
        dialog.btnOK->click();
        return dialog.result();
    };
    frame.actEditPower->trigger();
    ASSERT_TRUE(ran);
    // The choice was made in the dialog's own copy, so these values prove that OK wrote it back to
    // the module.
    EXPECT_EQ(PowerOf(*inputs, 0).Factor, ef1_00);
    EXPECT_EQ(PowerOf(*inputs, 0).Pulses, 1) << "the dialog's copy went back after OK";
    EXPECT_EQ(Cell(frame.VT, 0, 1), FormatPulsesPerUnit(PowerOf(*inputs, 0)));
}

// Runs one table of typed limits through fresh dialogs. Accepted limits are compared with
// QuantizePower at the same rate, since the module keeps them as pulse periods and not as typed.
TEST_F(EnergyCounterSettingsTest, OkChecksTheLimitsTypedAndStoresThemAsTheModuleWillKeepThem)
{
    TPowerSettings oneKwh;
    SetRate(oneKwh, ef1_00, 1);
    oneKwh.UnitType = cuKilowattHour;
    // Two typed limits that the module's pulse periods give back equal.
    ASSERT_EQ(oneKwh.QuantizePower(100100), oneKwh.QuantizePower(100000));
    // FindPulsePreset counts presets without the leading off item, hence the +1. A rate that is
    // not found gives -1 and would land on item 0, the off item.
    const int oneKwhItem = FindPulsePreset(oneKwh) + 1;

    struct Case
    {
        const char *name;
        int pulsesItem;
        int on;
        int off;
        const char *refusal; // null: accepted
    };
    // The third case fixes which values are compared: 100100 and 100000 become equal once rounded,
    // yet the pair is accepted because the typed ON value is larger. The second case, typed equal,
    // is refused.
    const Case cases[] = {
        {"alarm without pulses", 0, 2000, 1000, "Pulsations/kWh ne peut pas être désactivé avec des alertes actives."},
        {"equal limits", oneKwhItem, 1000, 1000, "La valeur du niveau ON doit être supérieure à celle du niveau OFF."},
        {"equal once rounded: a sound pair all the same", oneKwhItem, 100100, 100000, nullptr},
        {"ON below OFF", oneKwhItem, 900, 1000, "La valeur du niveau ON doit être supérieure à celle du niveau OFF."},
        {"sound limits", oneKwhItem, 2000, 1000, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog per case starts from the module's stored settings, so nothing typed in one
        // case reaches the next.
        TPowerSettingsDialog dialog;
        dialog.SetButton(inputs->Button(1));
        dialog.chkEnabled->setChecked(true);
        dialog.cbPulses->setCurrentIndex(c.pulsesItem);
        dialog.txtAlarmLimit->setValue(c.on);
        dialog.txtSafeLimit->setValue(c.off);
        // The answer has to be queued before the click, because the box appears and is answered
        // while click() runs.
        if (c.refusal)
            ui.Acknowledge(QString::fromUtf8(c.refusal));
        dialog.btnOK->click();
        // A refused OK does not close the dialog, so its result is still the 0 it started with.
        EXPECT_EQ(dialog.result(), c.refusal ? 0 : int(QDialog::Accepted));
        if (!c.refusal) {
            EXPECT_EQ(dialog.PowerSettings().Alarm.OnValue, oneKwh.QuantizePower(c.on));
            EXPECT_EQ(dialog.PowerSettings().Alarm.OffValue, oneKwh.QuantizePower(c.off));
            // Equality is allowed here: the third case is accepted and stores two equal limits.
            EXPECT_GE(dialog.PowerSettings().Alarm.OnValue, dialog.PowerSettings().Alarm.OffValue);
        }
    }
    // Cancel always closes.
    TPowerSettingsDialog dialog;
    dialog.SetButton(inputs->Button(1));
    // The alarm is on with the off item chosen, the state OK refuses in the first case. Cancel
    // must close without checking it.
    dialog.chkEnabled->setChecked(true);
    dialog.cbPulses->setCurrentIndex(0);
    dialog.btnCancel->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
}

// A rate the table does not hold shows as itself and OK keeps it; without a
// touch of the list the counter is not switched off.
TEST_F(EnergyCounterSettingsTest, ARateOutsideTheTableIsShownAndKept)
{
    // A reference, so the search below writes its trial rates straight into the module and leaves
    // the found one there for the dialog.
    TPowerSettings &power = PowerOf(*inputs, 1);
    bool found = false;
    // Tries factors and pulse counts until FindPulsePreset answers below zero. Once found is set
    // the inner loop no longer enters its body, so the remaining factors do not overwrite the
    // rate.
    for (TEnergyCounterFactor factor : {ef1_00, ef2_50, ef0_05, ef0_01})
        for (int pulses = 1; pulses < 64 && !found; ++pulses) {
            SetRate(power, factor, pulses);
            found = FindPulsePreset(power) < 0;
        }
    ASSERT_TRUE(found);
    // A copy taken before the dialog opens, to compare with what OK leaves.
    const TPowerSettings stored = power;
    TPowerSettingsDialog dialog;
    dialog.SetButton(inputs->Button(1));
    // One item more than usual: the off item, the presets, and an extra one for the unlisted rate.
    EXPECT_EQ(dialog.cbPulses->count(), PulsePresetCount + 2);
    EXPECT_EQ(dialog.cbPulses->currentText(), FormatPulsesPerUnit(stored));
    EXPECT_TRUE(dialog.pnlPower->isVisibleTo(&dialog));
    dialog.btnOK->click();
    ASSERT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.PowerSettings().Factor, stored.Factor);
    EXPECT_EQ(dialog.PowerSettings().Pulses, stored.Pulses);
}

// At 0.01 pulse per kWh a large limit comes back beyond an int: it stays
// the largest the field holds instead of wrapping to a negative limit.
TEST_F(EnergyCounterSettingsTest, ALargeLimitDoesNotWrapRound)
{
    TPowerSettings rate;
    SetRate(rate, ef0_01, 1);
    rate.UnitType = cuKilowattHour;
    const int item = FindPulsePreset(rate) + 1;
    // Item 0 would mean the preset was not found and the counter would be off, so the limit would
    // not be converted at this rate.
    ASSERT_GT(item, 0);
    // Makes sure the case is reached: the rounded limit must exceed 2147483647, or the clamp
    // checked below would not be exercised.
    ASSERT_GT(rate.QuantizePower(2000000000), std::int64_t{std::numeric_limits<int>::max()});
    TPowerSettingsDialog dialog;
    dialog.SetButton(inputs->Button(1));
    dialog.chkEnabled->setChecked(true);
    dialog.cbPulses->setCurrentIndex(item);
    dialog.txtAlarmLimit->setValue(2000000000);
    dialog.txtSafeLimit->setValue(1000);
    dialog.btnOK->click();
    ASSERT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.PowerSettings().Alarm.OnValue, std::numeric_limits<int>::max());
    // A limit wrapped to a negative number would fall below OFF and fail here.
    EXPECT_GT(dialog.PowerSettings().Alarm.OnValue, dialog.PowerSettings().Alarm.OffValue);
}

// Switches the unit from kWh to litres in an open dialog. The item texts must change while the
// chosen position and the number of items stay.
TEST_F(EnergyCounterSettingsTest, AUnitChangeRewritesTheRatesAndKeepsTheChoice)
{
    TPowerSettingsDialog dialog;
    dialog.SetButton(inputs->Button(1));
    const int item = dialog.cbPulses->currentIndex();
    ASSERT_EQ(item, FindPulsePreset(PowerOf(*inputs, 1)) + 1);
    EXPECT_EQ(dialog.lblAlarmLimitUnit->text(), QStringLiteral("W"));
    EXPECT_EQ(dialog.lblUnitType->text(), QStringLiteral("kWh"));
    const QString kwhText = dialog.cbPulses->itemText(item);
    // The enum value serves as the list index, so the unit list has to keep the order of the enum.
    dialog.cbUnitType->setCurrentIndex(cuLiter);
    EXPECT_EQ(dialog.cbPulses->currentIndex(), item);
    EXPECT_EQ(dialog.cbPulses->count(), PulsePresetCount + 1);
    EXPECT_NE(dialog.cbPulses->itemText(item), kwhText);
    // A copy of the stored settings with just the unit changed gives the text to expect; the
    // module's own settings are left alone.
    TPowerSettings litres = PowerOf(*inputs, 1);
    litres.UnitType = cuLiter;
    EXPECT_EQ(dialog.cbPulses->itemText(item), FormatPulsesPerUnit(litres));
    EXPECT_EQ(dialog.lblAlarmLimitUnit->text(), TableText(DisplayTexts().PowerUnitNames, cuLiter));
}

// Needs no scripted UI services: both parts report an unsuitable object by throwing, not with a
// message box.
TEST(EnergyCounterSettingsErrors, PartsRefuseWhatCannotCount)
{
    TTemporarySettings store;
    store.Start();
    kit::TKitEngine engine;
    TModule *relay = engine.AddModel(XDI8, 0x20);
    TPowerSettingsDialog dialog;
    TChannel *plain = relay->Channels().GetItem(0);
    // The failure line after the call is reached only if nothing was thrown; the catch then checks
    // which error it was.
    try {
        dialog.SetButton(plain);
        ADD_FAILURE() << "a channel without counter settings was taken";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Channel does not support IPowerSettings"));
    }
    // The same check for the panel's list, which is given a module that has no list of counters.
    TEnergyCountersFrame frame;
    try {
        frame.SetModule(relay);
        ADD_FAILURE() << "a module without a counter list was taken";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Module does not support energy counters"));
    }
}

// The start value goes to brindo-sim with 0xAD, which keeps it and reports
// it back on the next counter status request; the open dialog shows it (and
// "-" as the current value until the module reported its counter).
TEST(EnergyCounterSettingsSim, ApplyingTheStartValueReachesTheModule)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    TPtyInstallation pty;
    // The simulated module has the type, address 0x30 and build of the model added below, so the
    // frames the dialog sends find their counterpart.
    pty.installation.AddModule(sim::MakeModule(XDI7, {0x30}, 0x1234, BuildWithCounterValue));
    kit::TKitEngine engine;
    // A fatal failure inside Connect returns only from Connect; the macro makes it end this test
    // as well.
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    auto *inputs = dynamic_cast<TXDI7 *>(engine.AddModel(XDI7, 0x30, BuildWithCounterValue));
    // The rate matters for the bytes sent: at 10 pulses per kWh, 12.5 kWh is 125 pulses, or 12500
    // hundredths.
    SetRate(PowerOf(*inputs, 1), ef1_00, 10);

    TPowerSettingsDialog dialog;
    dialog.SetButton(inputs->Button(1));
    ASSERT_TRUE(dialog.btnResetEnergyCounter->isEnabled()) << "online";
    EXPECT_EQ(dialog.lblPower->text(), QStringLiteral("Valeur actuelle: -"));
    dialog.txtCounter->setValue(12.5);
    // The first click is answered No and must send nothing. The second is answered Yes, so a
    // correct run leaves a single 0xAD frame in the log.
    ui.Answer(mrNo, QStringLiteral("Remettre les compteurs d'énergie à la valeur spécifiée?"));
    dialog.btnResetEnergyCounter->click();
    ui.Answer(mrYes, QStringLiteral("Remettre les compteurs d'énergie à la valeur spécifiée?"));
    dialog.btnResetEnergyCounter->click();
    // Counts the logged frames whose first data byte is 0xAD. Frames without data are skipped
    // before front() is read.
    auto sentAd = [&] {
        return std::count_if(pty.installation.Received().begin(), pty.installation.Received().end(),
                             [](const sim::LoggedFrame &logged) {
                                 const kit::SentFrame frame = kit::ToSentFrame(logged.frame);
                                 return !frame.Data.empty() && frame.Data.front() == 0xAD;
                             });
    };
    ASSERT_TRUE(sim::SpinUntil([&] { return sentAd() > 0; }, 5000)) << "no 0xAD arrived";
    // Leaves time for a second frame to arrive; counting at once could miss one wrongly sent after
    // the No.
    QTest::qWait(100);
    EXPECT_EQ(sentAd(), 1) << "the first question was answered No";
    // Converts the log to the kit's frame type for the comparison. The expected data ends in 30
    // D4, high byte first: 0x30D4 is 12500.
    std::vector<kit::SentFrame> received;
    for (const sim::LoggedFrame &logged : pty.installation.Received())
        received.push_back(kit::ToSentFrame(logged.frame));
    // 12.5 kWh at 10 pulses per kWh (1000 hundredths): 12500.
    EXPECT_TRUE(kit::FramesInclude(received, {{0xFB, 0x30, "AD 01 00 00 00 30 D4"}}));

    EXPECT_EQ(dialog.lblPower->text(), QStringLiteral("Valeur actuelle: -")) << "a value sent is not a report";
    // Asks for a report, because sending the value leaves the model's own counter as it was.
    SendEnergyCounterStatusRequest(*inputs);
    // The exact comparison works because 12.5 has an exact binary form. The wait lets the answer
    // arrive for up to five seconds.
    ASSERT_TRUE(sim::SpinUntil([&] { return PowerOf(*inputs, 1).Energy == 12.5; }, 5000))
        << "the simulator did not keep the value: " << PowerOf(*inputs, 1).Energy;
    EXPECT_TRUE(dialog.lblPower->text().startsWith(QStringLiteral("Valeur actuelle: ")));
    // The dialog has stayed open since before the report, so this also shows that it refreshes its
    // label when the counter comes in.
    EXPECT_EQ(dialog.lblPower->text(), QStringLiteral("Valeur actuelle: ") + FormatEnergy(PowerOf(*inputs, 1)));
}

// The counters of a display panel, on the LCD wall panel's editor.
class EnergyCountersFrameTest : public ::testing::Test
{
protected:
    // Adds a panel and two input modules. Their first four inputs get 10, 11, 12 and 13 pulses,
    // then the fourth is switched off, which leaves three counting inputs in each module.
    EnergyCountersFrameTest()
    {
        store.Start();
        panel = dynamic_cast<TXLC1 *>(engine.AddModel(XLC1, 0x60));
        for (std::uint8_t address : {0x30, 0x40}) {
            auto *module = dynamic_cast<TXDI7 *>(engine.AddModel(XDI7, address, BuildWithAlarms));
            for (int input = 0; input < 4; ++input)
                SetRate(PowerOf(*module, input), ef1_00, 10 + input);
            module->Button(input4Off)->GetPowerSettings()->Pulses = 0;
            inputs.push_back(module);
        }
    }

    // Builds the panel's form and calls FormCreate by hand. The change callback is attached after
    // that, so changes holds nothing from the initial fill. The callback captures the fixture, and
    // the caller owns the form and must let it go before the fixture ends.
    std::unique_ptr<TConfigFormXLC1> OpenForm()
    {
        auto form = std::make_unique<TConfigFormXLC1>(nullptr, panel);
        EXPECT_TRUE(form->FormCreate());
        form->EnergyCounters->OnListChanged = [this](QObject *, int kind, int index) {
            changes.push_back({kind, index});
        };
        return form;
    }

    // The index counts from 0, so 3 is input 4.
    static constexpr int input4Off = 3;
    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TXLC1 *panel = nullptr;
    std::vector<TXDI7 *> inputs;
    // The kind and index of the list's change reports, in the order they came.
    std::vector<std::pair<int, int>> changes;
};

TEST_F(EnergyCountersFrameTest, OnlyCountingInputsOneToFourAreListedAndAFifthCounterIsRefused)
{
    // Input 5 counts too, but only inputs 1-4 are counters.
    if (TPowerSettings *fifth = inputs[0]->Button(4)->GetPowerSettings())
        SetRate(*fifth, ef1_00, 7);
    auto form = OpenForm();
    TEnergyCountersFrame &frame = *form->EnergyCounters;
    // Two modules with three counting inputs make six. The idle fourth input is left out, and so
    // is the fifth, which has a rate if it has settings at all.
    ASSERT_EQ(frame.Rows().size(), 6u) << "three counting inputs per module";
    EXPECT_EQ(frame.Rows()[0].Channel, inputs[0]->Button(0));
    // The address is shown in decimal: 0x30 is 48.
    EXPECT_EQ(Cell(frame.VTC, 0, 1), QStringLiteral("48"));
    EXPECT_EQ(Cell(frame.VTC, 0, 0), QString()) << "not shown";
    // Five rows against a maximum of four: the three counters of the first module and one of the
    // second fit, and the fifth brings up the message.
    SelectRows(frame.VTC, {0, 1, 2, 3, 4});
    frame.UpdateActions();
    ASSERT_TRUE(frame.actShow->isEnabled());
    EXPECT_FALSE(frame.actEditName->isEnabled()) << "several rows";
    // Queued ahead of the trigger, since the box is answered during it. The count of one checked
    // afterwards shows the refusal is told once.
    ui.Acknowledge(QStringLiteral("Nombre maximum de compteurs (4) atteint"));
    frame.actShow->trigger();
    EXPECT_EQ(ui.MessageTexts().size(), 1);
    // The refusal does not undo the rows already added: the first four stay, and row 4 remains
    // hidden.
    ASSERT_EQ(panel->GetEnergyCounters().GetCount(), 4);
    EXPECT_EQ(panel->GetEnergyCounters().GetCounter(3), inputs[1]->Button(0));
    EXPECT_FALSE(frame.Rows()[4].Shown);
    EXPECT_EQ(Cell(frame.VTC, 3, 0), QStringLiteral("4"));
    // Four counters were added but a single change is reported, with index -1 in place of a row.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{3, -1}}));
    ASSERT_TRUE(form->CloseWith(mrOk));
}

TEST_F(EnergyCountersFrameTest, AMoveSwapsTheDisplayOrderAndKeepsTheMovedRowSelected)
{
    // Added in the opposite order to the modules' addresses, so the row checks can tell display
    // order from address order.
    panel->GetEnergyCounters().Add(inputs[1]->Button(2));
    panel->GetEnergyCounters().Add(inputs[0]->Button(1));
    auto form = OpenForm();
    TEnergyCountersFrame &frame = *form->EnergyCounters;
    ASSERT_EQ(frame.Rows()[0].Channel, inputs[1]->Button(2)) << "shown counters first, in display order";
    ASSERT_EQ(frame.Rows()[1].Channel, inputs[0]->Button(1));
    SelectRows(frame.VTC, {0});
    frame.UpdateActions();
    // The first row has nothing above it to change places with.
    EXPECT_FALSE(frame.actMoveUp->isEnabled());
    ASSERT_TRUE(frame.actMoveDown->isEnabled());
    frame.actMoveDown->trigger();
    EXPECT_EQ(panel->GetEnergyCounters().GetCounter(0), inputs[0]->Button(1));
    EXPECT_EQ(panel->GetEnergyCounters().GetCounter(1), inputs[1]->Button(2));
    // Both the panel's stored order and the frame's rows must have swapped; checking one alone
    // would miss a list that was not refreshed.
    EXPECT_EQ(frame.Rows()[1].Channel, inputs[1]->Button(2));
    // The selection follows the counter from row 0 to row 1, so a further command acts on the same
    // counter.
    const QModelIndexList selected = frame.VTC->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), 1);
    EXPECT_TRUE(frame.actMoveUp->isEnabled());
    // Row 1 is the last shown counter. Hidden ones follow it in the list, but they have no place
    // in the display order.
    EXPECT_FALSE(frame.actMoveDown->isEnabled());
    // The reported index is the row before the move.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{2, 0}}));
    // Hiding tells the row.
    frame.actHide->trigger();
    // Hiding acts on the selected row 1, which leaves the other counter on the panel.
    EXPECT_EQ(panel->GetEnergyCounters().GetCount(), 1);
    EXPECT_EQ(changes.back(), (std::pair<int, int>{0, 1}));
    ASSERT_TRUE(form->CloseWith(mrOk));
}

TEST_F(EnergyCountersFrameTest, ARenameEncodesTheOtherModuleAndAModuleWithoutAddressIsRefused)
{
    // 0xFF stands for no address here; showing a counter of this module must be refused.
    inputs[1]->SetMainAddress(0xFF);
    {
        // The inner block destroys the form before the image is checked. The bytes then expected
        // at offset 16 are the text "Compteur eau".
        auto form = OpenForm();
        TEnergyCountersFrame &frame = *form->EnergyCounters;
        ASSERT_EQ(frame.Rows()[1].Channel, inputs[0]->Button(1));
        QStandardItemModel *model = qobject_cast<QStandardItemModel *>(frame.VTC->model());
        // The name in column 2 can be edited in place, the address in column 1 cannot.
        ASSERT_TRUE(model->item(1, 2)->isEditable());
        EXPECT_FALSE(model->item(1, 1)->isEditable());
        // Writing through the model stands in for a finished in-place edit; the caption must
        // follow at once, before the form closes.
        model->setData(model->index(1, 2), QStringLiteral("Compteur eau"));
        EXPECT_EQ(inputs[0]->Button(1)->GetCaption(), QStringLiteral("Compteur eau"));
        EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{3, 1}}));

        // No counter is shown yet and each module has three rows, so row 3 is the first input of
        // the module without an address.
        SelectRows(frame.VTC, {3});
        frame.UpdateActions();
        ui.Acknowledge(QStringLiteral("Veuillez assigner une adresse au capteur dans le gestionnaire d'adresses."));
        frame.actShow->trigger();
        // The refused counter must not have been added despite the message.
        EXPECT_EQ(panel->GetEnergyCounters().GetCount(), 0);
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
    // The name lives in the input module's image: closing encoded it.
    EXPECT_TRUE(kit::ImageHas(inputs[0]->Memory(), {{16, "43 6F 6D 70 74 65 75 72 20 65 61 75"}}));
}

// Both name editors of counting inputs, the module's input list and the
// panel's counters, take no more characters than the input's name holds, so
// that what is typed is what is stored.
TEST_F(EnergyCountersFrameTest, NameEditorsTakeNoMoreThanTheNameHolds)
{
    // Click the name, then the rename button, type the long name over it, Enter.
    auto rename = [](QTreeView &view, QModelIndex name, QAbstractButton &button, const TChannel &input) {
        // The click needs the item's position on screen, so both callers show their window and
        // wait for it first.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(name).center());
        QTest::mouseClick(&button, Qt::LeftButton);
        // Comes back empty when no editor opened. The ASSERT then leaves this lambda only, not the
        // whole test.
        const std::optional<QString> held = TypeOverItemEditor(view, LongName);
        ASSERT_TRUE(held) << "the button opens an editor";
        // Both the text the editor held and the stored caption must be the first 16 characters; a
        // cut made only on storing would fail the first check.
        EXPECT_EQ(*held, LongName.left(16));
        EXPECT_EQ(input.GetCaption(), LongName.left(16));
    };
    {
        SCOPED_TRACE("the module's input list");
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        // The host is the parent and deletes the frame with itself, so there is no delete here.
        auto *frame = new TPowerSettingsFrame(&host);
        layout->addWidget(frame);
        frame->BindModule(inputs[0]);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QToolButton *button = nullptr;
        // Finds the button through the action it triggers, whatever its object name or place in
        // the frame.
        for (QToolButton *tool : frame->findChildren<QToolButton *>())
            if (tool->defaultAction() == frame->actEditName)
                button = tool;
        ASSERT_NE(button, nullptr);
        // The name is column 0 in this list; in the panel's list below it is column 2.
        rename(*frame->VT, frame->VT->model()->index(1, 0), *button, *inputs[0]->Button(1));
    }
    {
        SCOPED_TRACE("the panel's counters");
        // A counter already on the panel is listed first, which puts it in row 0.
        panel->GetEnergyCounters().Add(inputs[1]->Button(2));
        auto form = OpenForm();
        TEnergyCountersFrame &frame = *form->EnergyCounters;
        ASSERT_EQ(frame.Rows()[0].Channel, inputs[1]->Button(2));
        form->show();
        // Brings the tab page that holds the frame to the front, because the clicks need visible
        // widgets. Searching by ancestor keeps this independent of the page's number.
        for (int page = 0; page < form->pctrlConfiguration->count(); ++page)
            if (form->pctrlConfiguration->widget(page)->isAncestorOf(&frame))
                form->pctrlConfiguration->setCurrentIndex(page);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        rename(*frame.VTC, frame.VTC->model()->index(0, 2), *Child<QPushButton>(frame, "btnEditName"),
               *inputs[1]->Button(2));
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
}

// Checks nothing about the pictures; it fills the frame, the input list and both dialog pages and
// saves an image of each.
TEST_F(EnergyCountersFrameTest, Screenshot)
{
    panel->GetEnergyCounters().Add(inputs[0]->Button(0));
    panel->GetEnergyCounters().Add(inputs[1]->Button(1));
    auto form = OpenForm();
    form->show();
    form->pctrlConfiguration->setCurrentIndex(4);
    // Runs the event loop for a moment so that layout and painting are done before the picture is
    // taken.
    QTest::qWait(150);
    SaveScreenshot(*form, "energy-counters-frame");
    form->CloseWith(mrOk);

    QWidget host;
    host.resize(760, 360);
    auto *layout = new QVBoxLayout(&host);
    auto *frame = new TPowerSettingsFrame(&host);
    layout->addWidget(frame);
    // Set before BindModule, so the list already shows the limits when it is filled.
    PowerOf(*inputs[0], 1).Alarm.Enabled = true;
    PowerOf(*inputs[0], 1).Alarm.OnValue = 3000;
    PowerOf(*inputs[0], 1).Alarm.OffValue = 2000;
    frame->BindModule(inputs[0]);
    host.show();
    QTest::qWait(150);
    SaveScreenshot(host, "power-settings-frame");

    TPowerSettingsDialog dialog;
    dialog.SetButton(inputs[0]->Button(1));
    // Shown with show() and not exec(), so the test goes on and can switch pages between the two
    // pictures.
    dialog.show();
    QTest::qWait(150);
    SaveScreenshot(dialog, "power-settings-dialog-counter");
    dialog.pcMain->setCurrentIndex(1);
    QTest::qWait(150);
    SaveScreenshot(dialog, "power-settings-dialog-alarms");
    dialog.hide();
}

} // namespace energy_counter_settings_test
