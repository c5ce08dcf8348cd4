// The dimmer editors over kit models: the preset assistant's series, the
// preset list edited through its buttons, the XDV4 dialog's shared dim speed,
// delays, master flags and build notices, and the single dimmers by type and
// build. Results are checked in the memory image the dialog leaves behind.

#include "editors/ConfigFormXDV.h"
#include "editors/DimmerPresets.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "models/XDVV.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace dimmer_editors_test {

using Series = std::vector<int>;

// The series up to its first 255, and whether every entry after it is 255.
Series Levels(const TPresetSeries &series, bool &restIsEmpty)
{
    Series levels;
    size_t i = 0;
    for (; i < series.size() && series[i] != TVariableDimmer::NoPreset; ++i)
        levels.push_back(series[i]);
    // Starts true, so a series without any 255 also counts as having an empty rest. For 10, 255,
    // 20 the levels are just 10 and the flag turns false because of the 20.
    restIsEmpty = true;
    for (; i < series.size(); ++i)
        restIsEmpty = restIsEmpty && series[i] == TVariableDimmer::NoPreset;
    return levels;
}

// The upper limit comes before the lower one, in the order GeneratePresets() takes them. Kind 0
// rises, 1 drops and 2 goes up and back down.
struct GeneratorCase
{
    const char *what;
    int kind, steps, max, min;
    Series expected;
};

TEST(DimmerPresetGenerator, SeriesByKindStepsAndLimits)
{
    // The step is rounded down, so 30..100 in 4 steps moves by 23 and ends at 99. From 10 down to
    // 0, -10 / 3 becomes -4, giving 10, 6, 2 and then -2, which is held at 0. Dropping is the
    // rising series reversed. For a toggle d is half of steps - 1, rounded down: 5 steps give 2
    // and a step of 50, 4 steps give 1 and a step of 70.
    const GeneratorCase cases[] = {
        {"rising 0..100, 5 steps", 0, 5, 100, 0, {0, 25, 50, 75, 100}},
        {"dropping 0..100, 5 steps", 1, 5, 100, 0, {100, 75, 50, 25, 0}},
        {"toggle 0..100, 5 steps", 2, 5, 100, 0, {0, 50, 100, 50, 0}},
        {"rising 30..100, 4 steps: step Floor(70 / 3)", 0, 4, 100, 30, {30, 53, 76, 99}},
        {"toggle 30..100, 4 steps: d = 1", 2, 4, 100, 30, {30, 100, 100, 30}},
        {"toggle, 2 steps: d = 0 gives step 0", 2, 2, 100, 30, {30, 30}},
        {"min above max falls", 0, 3, 20, 80, {80, 50, 20}},
        {"min above max, uneven step kept within 0..100", 0, 4, 0, 10, {10, 6, 2, 0}},
        {"dropping with min above max", 1, 4, 0, 10, {0, 2, 6, 10}},
        {"thirteen steps", 0, 13, 96, 0, {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96}},
    };
    for (const GeneratorCase &c : cases) {
        bool restIsEmpty = false;
        EXPECT_EQ(Levels(GeneratePresets(c.kind, c.steps, c.max, c.min), restIsEmpty), c.expected) << c.what;
        EXPECT_TRUE(restIsEmpty) << c.what << ": entries past the step count";
    }
}

// The assistant's own controls: the kind chosen at start, the list it fills,
// the step count's ceiling.
TEST(DimmerPresetGenerator, DialogListsTheSeriesOfItsControls)
{
    TDimmerPresetsDialog dialog;
    EXPECT_TRUE(dialog.chkToggle->isChecked());
    EXPECT_EQ(dialog.txtNumSteps->maximum(), 13);
    auto texts = [&dialog] {
        QStringList t;
        for (int i = 0; i < dialog.lstPresets->topLevelItemCount(); ++i)
            t << dialog.lstPresets->topLevelItem(i)->text(0);
        return t;
    };
    // The list is filled before any control is touched: a toggle of five steps between 0 and 100.
    EXPECT_EQ(texts(), QStringList({"0%", "50%", "100%", "50%", "0%"}));
    dialog.chkRising->click();
    dialog.txtMin->setValue(30);
    dialog.txtNumSteps->setValue(4);
    // The list follows the controls without a button being pressed. These are the settings of the
    // fourth generator case, so the same 99 must come out at the end.
    EXPECT_EQ(texts(), QStringList({"30%", "53%", "76%", "99%"}));
    EXPECT_EQ(dialog.Presets(3), 99);
    // The index just past the last step reads as 255, the value for no preset.
    EXPECT_EQ(dialog.Presets(4), 255);
    SaveScreenshot(dialog, "dimmer_presets_dialog");
}

// Answers every percentage dialog shown while it lives with Values in turn.
class TPercentageAnswers
{
public:
    // The opening value is recorded as soon as the dialog is shown, before any answer changes it.
    // The answer is posted with a zero timer, so it runs in the dialog's own event loop, and is
    // tied to the dialog so that it lapses if the dialog goes first. When the values run out, -1
    // cancels the dialog, so one too many can't hang the test.
    explicit TPercentageAnswers(std::vector<int> values)
        : m_values(std::move(values)), m_watcher([this](TPercentageDialog &dialog) {
              Shown.push_back(dialog.Value());
              const int value = m_next < m_values.size() ? m_values[m_next++] : -1;
              QTimer::singleShot(0, &dialog, [&dialog, value] {
                  SaveScreenshot(dialog, "percentage_dialog");
                  if (value < 0) {
                      dialog.btnCancel->click();
                      return;
                  }
                  // The old number is selected first so that the typed digits replace it and are
                  // not added to it.
                  dialog.txtPercentage->selectAll();
                  QTest::keyClicks(dialog.txtPercentage, QString::number(value));
                  dialog.btnOK->click();
              });
          })
    {
    }
    // The value each dialog opened with.
    std::vector<int> Shown;

private:
    std::vector<int> m_values;
    size_t m_next = 0;
    // Declared last, so the values and the index exist before the watcher can call back, and
    // watching ends before they are destroyed.
    TShownWatcher<TPercentageDialog> m_watcher;
};

// Works on one dimmer at a time: AddDimmer() sets the pointer that the other helpers read, so it
// has to come first. The settings store is started before any model is added.
class XDV4EditorTest : public ::testing::Test
{
protected:
    XDV4EditorTest() { store.Start(); }

    // A later call moves the helpers on to the new dimmer. A failed cast is reported, but the null
    // pointer would still be dereferenced on return.
    TXDV4 &AddDimmer(int build, std::uint8_t address = 0x30)
    {
        dimmer = dynamic_cast<TXDV4 *>(engine.AddModel(XDV4, address, build));
        EXPECT_TRUE(dimmer);
        return *dimmer;
    }
    TVariableDimmer &Channel(int k) { return *dimmer->Dimmers().GetItem(k); }
    // Reads from the image, not from the model, so it shows a change once the dialog has written
    // it. Channels count from 0 and each has a block of BlockSize bytes.
    std::uint8_t Byte(int channel, int offset) const
    {
        return dimmer->Memory().GetByte(channel * TXDVV::BlockSize + offset);
    }
    // The offsets depend on the build, so tests take them from this map and not from fixed
    // numbers.
    const TVariableDimmerMap &Map() const { return dimmer->MapFor(dimmer->GetBuild()); }

    // The form is shown and exposed because isVisible() on a control is true only when its window
    // is shown too.
    std::unique_ptr<TConfigFormXDV4> Open()
    {
        auto form = std::make_unique<TConfigFormXDV4>(nullptr, dimmer);
        EXPECT_TRUE(form->FormCreate());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    static QStringList Rows(const TMultiStepDimmerFrame &frame)
    {
        QStringList rows;
        for (int i = 0; i < frame.lstPresets->topLevelItemCount(); ++i)
            rows << frame.lstPresets->topLevelItem(i)->text(0);
        return rows;
    }
    // Changing the current item in code is followed by UpdateActions(), so that the buttons match
    // the row before they are checked or clicked.
    static void Select(TMultiStepDimmerFrame &frame, int row)
    {
        frame.lstPresets->setCurrentItem(frame.lstPresets->topLevelItem(row));
        frame.UpdateActions();
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TXDV4 *dimmer = nullptr;
};

TEST_F(XDV4EditorTest, PresetsAreReplacedAddedRemovedAndGeneratedThroughTheButtons)
{
    AddDimmer(6421);
    Channel(0).ClearPresets();
    Channel(0).SetPreset(0, 25);
    Channel(0).SetPreset(1, 50);
    Channel(0).SetPreset(2, 255);
    Channel(0).SetPreset(3, 75); // after the end of the series: never shown
    Channel(1).ClearPresets();
    auto form = Open();
    TMultiStepDimmerFrame &first = *form->MultiStep[0];
    // The list stops at the first 255, so 75 is left out. The last row is the fixed 0%, which is
    // not one of the stored presets.
    ASSERT_EQ(Rows(first), QStringList({"25%", "50%", "0%"}));

    // The fixed row can be neither replaced nor removed.
    Select(first, 2);
    EXPECT_FALSE(first.btnReplace->isEnabled());
    EXPECT_FALSE(first.btnRemove->isEnabled());
    {
        // 60 answers the replace dialog and 80 the add dialog. The added level goes in front of
        // the fixed row, not after it.
        TPercentageAnswers answers({60, 80});
        Select(first, 1);
        ASSERT_TRUE(first.btnReplace->isEnabled());
        first.btnReplace->click();
        EXPECT_EQ(Rows(first), QStringList({"25%", "60%", "0%"}));
        first.btnAdd->click();
        EXPECT_EQ(Rows(first), QStringList({"25%", "60%", "80%", "0%"}));
        EXPECT_EQ(answers.Shown, (std::vector<int>{50, 0})) << "replace opens with the row's level, add with 0";
    }
    {
        // A double-click replaces a level row; on the fixed row it does nothing.
        TPercentageAnswers answers({30});
        Select(first, 3);
        // The signal is emitted directly, so the handler itself must tell the fixed row from a
        // level row. No dialog may open here, or the answer 30 would be used up before the next
        // double-click.
        emit first.lstPresets->itemDoubleClicked(first.lstPresets->topLevelItem(3), 0);
        EXPECT_TRUE(answers.Shown.empty());
        Select(first, 0);
        emit first.lstPresets->itemDoubleClicked(first.lstPresets->topLevelItem(0), 0);
        EXPECT_EQ(answers.Shown, std::vector<int>{25});
        EXPECT_EQ(Rows(first), QStringList({"30%", "60%", "80%", "0%"}));
        Select(first, 0);
        ASSERT_TRUE(first.btnReplace->isEnabled());
    }
    first.btnRemove->click();
    EXPECT_EQ(Rows(first), QStringList({"60%", "80%", "0%"}));
    ASSERT_TRUE(first.lstPresets->currentItem());
    EXPECT_EQ(first.lstPresets->currentItem()->text(0), QStringLiteral("60%")) << "the row now at the old index";

    // Thirteen levels: no more can be added.
    first.btnReset->click();
    EXPECT_EQ(Rows(first), QStringList({"25%", "50%", "75%", "100%", "75%", "50%", "25%", "0%"}));
    {
        // Seven levels stand after the reset and six more make thirteen. The seventh click opens
        // no dialog, so the answer 7 is never used.
        TPercentageAnswers answers({1, 2, 3, 4, 5, 6, 7});
        for (int i = 0; i < 7; ++i)
            first.btnAdd->click();
        EXPECT_EQ(answers.Shown.size(), 6u) << "the seventh add had no room";
    }
    first.UpdateActions();
    EXPECT_FALSE(first.btnAdd->isEnabled());
    EXPECT_EQ(first.LevelRowCount(), 13);
    first.btnClear->click();
    EXPECT_EQ(Rows(first), QStringList({"0%"}));
    // The add button was disabled at thirteen levels, and a click on a disabled button does
    // nothing. It has to be brought up to date before the two adds below.
    first.UpdateActions();
    {
        TPercentageAnswers answers({40, 20});
        first.btnAdd->click();
        first.btnAdd->click();
    }

    // The assistant writes the second channel at once.
    Channel(1).SetPreset(13, 77);
    // The watcher is in place before the generate button is clicked, since the assistant runs
    // modally inside that click. The limits are left at their initial 0 and 100, which gives steps
    // of 25.
    TShownWatcher<TDimmerPresetsDialog> generator([](TDimmerPresetsDialog &dialog) {
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.chkRising->click();
            dialog.txtNumSteps->setValue(5);
            dialog.btnOK->click();
        });
    });
    form->MultiStep[1]->btnGenerate->click();
    // Read while the form is still open: the assistant's OK already writes the model, and closing
    // the form then carries it to the image.
    EXPECT_EQ(Channel(1).GetPreset(0), 0);
    EXPECT_EQ(Channel(1).GetPreset(4), 100);
    EXPECT_EQ(Channel(1).GetPreset(5), 255);
    EXPECT_EQ(Channel(1).GetPreset(13), 77) << "the fourteenth preset is not the assistant's";
    EXPECT_EQ(Rows(*form->MultiStep[1]), QStringList({"0%", "25%", "50%", "75%", "100%", "0%"}));

    ASSERT_TRUE(form->CloseWith(mrOk));
    const int presets = Map().Presets;
    // The 75 that lay behind the end of the series is gone. Saving fills the places after the last
    // level with 255.
    const Series expected0 = {40, 20, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    const Series expected1 = {0, 25, 50, 75, 100, 255, 255, 255, 255, 255, 255, 255, 255};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(Byte(0, presets + i), expected0[static_cast<size_t>(i)]) << "channel 1 preset " << i;
        EXPECT_EQ(Byte(1, presets + i), expected1[static_cast<size_t>(i)]) << "channel 2 preset " << i;
    }
}

TEST_F(XDV4EditorTest, DimSpeedDelaysAndMasterFlagsReachTheImage)
{
    AddDimmer(6421);
    dimmer->SetDimSpeed(dsFast);
    for (int k = 0; k < 4; ++k) {
        Channel(k).SetMaster(0);
        // 100 is chosen because it matches no entry of the delay list. The list shows "1s" for it,
        // and the test checks later that showing it does not change it.
        Channel(k).SetStartDelay(100);
        Channel(k).SetSwitchOffDelay(0);
    }
    auto form = Open();
    for (TGeneralXDV4Frame *frame : form->General)
        ASSERT_TRUE(frame->radioDimFast->isChecked());
    EXPECT_EQ(form->Delays[0]->cbStartDelay->currentText(), QStringLiteral("1s"));
    EXPECT_EQ(form->Delays[0]->cbStartDelay->count(), 4);

    form->pcChannels->setCurrentIndex(2);
    // The dimmer has one dim speed, so a click on one tab has to move the buttons of all four. The
    // clicks that follow come from other tabs and the last one, slow, is what gets stored.
    form->General[2]->radioDimSlow->click();
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(form->General[static_cast<size_t>(k)]->radioDimSlow->isChecked()) << "tab " << k + 1;
    SaveScreenshot(*form, "xdv4_general");
    form->General[0]->radioDimFast->click();
    form->General[3]->radioDimSlow->click();
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(form->General[static_cast<size_t>(k)]->radioDimFast->isChecked()) << "tab " << k + 1;

    // One list is moved on each of two channels and the rest are left alone. Entry 3 of the
    // switch-off delay is stored as 255 and entry 2 of the start delay as 170.
    form->Delays[1]->cbSwitchOffDelay->setCurrentIndex(3);
    form->Delays[3]->cbStartDelay->setCurrentIndex(2);
    form->chkAutoStatus[1]->setChecked(true);
    EXPECT_EQ(form->chkAutoStatus[3]->objectName(), QStringLiteral("chkAutoStatus4"));
    ASSERT_TRUE(form->CloseWith(mrOk));

    EXPECT_EQ(dimmer->GetDimSpeed(), dsSlow);
    EXPECT_EQ(dimmer->Memory().GetByte(Map().DimSpeed), 5);
    // A stored delay between two items (100) stays until its list is moved.
    const int startDelays[] = {100, 100, 100, 170};
    const int switchOffDelays[] = {0, 255, 0, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Byte(k, Map().StartDelay), startDelays[k]) << "channel " << k + 1;
        EXPECT_EQ(Byte(k, Map().SwitchOffDelay), switchOffDelays[k]) << "channel " << k + 1;
        // The flag is compared as zero or not zero, so the test does not depend on the value
        // stored for a ticked box. Only the second channel was ticked.
        EXPECT_EQ(Byte(k, Map().Master) != 0, k == 1) << "channel " << k + 1;
    }
}

// Below each build the setting gives way to its notice; what the hidden
// controls held goes back unchanged.
TEST_F(XDV4EditorTest, NoticesByBuildAndHiddenValuesWrittenBack)
{
    struct Case
    {
        int build;
        bool minVoltage, curve, speed;
    };
    // The builds lie around the limits: 5384 is the last without the minimum voltage and 5385 the
    // first with it. 4632 lacks all three settings and 6421 has all three.
    for (const Case c : {Case{5384, false, true, false}, Case{5385, true, true, false}, Case{4632, false, false, false},
                         Case{6421, true, true, true}}) {
        // All four dimmers share one engine, so each gets its own address, 8 further on for each
        // module already there: 0x30, 0x38, 0x40, 0x48.
        AddDimmer(c.build, std::uint8_t(0x30 + 8 * engine.Modules().GetCount()));
        Channel(0).SetMinLevel(37);
        // The list has 51 entries, 0 to 50, so 70 can't be selected. It has to come back as 70 and
        // not as the nearest entry.
        Channel(1).SetMinLevel(70); // more than the list offers
        Channel(0).SetLogCurve(true);
        Channel(0).SetMode(1);
        // The model is encoded before the copy is taken. The copy then differs from the image
        // after closing only if the dialog itself changed something.
        dimmer->SaveToMemory();
        const kit::Bytes before = dimmer->Memory().GetMemory();
        auto form = Open();
        TGeneralXDV4Frame &general = *form->General[0];
        // For each setting either the control or its notice is visible, not both. The minimum
        // voltage also takes its unit label along.
        EXPECT_EQ(general.lblBuildMinControlVoltage->isVisible(), !c.minVoltage) << c.build;
        EXPECT_EQ(general.cbMinControlFactor->isVisible(), c.minVoltage) << c.build;
        EXPECT_EQ(general.lblVolts->isVisible(), c.minVoltage) << c.build;
        EXPECT_EQ(general.lblBuildDimCurve->isVisible(), !c.curve) << c.build;
        EXPECT_EQ(general.chkLogCurve->isVisible(), c.curve) << c.build;
        EXPECT_EQ(general.lblBuildDimSpeed->isVisible(), !c.speed) << c.build;
        EXPECT_EQ(general.radioDimSlow->isVisible(), c.speed) << c.build;
        EXPECT_EQ(general.cbMinControlFactor->count(), 51);
        // An entry is a tenth of its index, so 37 reads 3.7. The text is built with the default
        // locale because the decimal sign differs between languages.
        EXPECT_EQ(general.cbMinControlFactor->itemText(37), QLocale().toString(3.7, 'f', 1));
        if (c.build == 5384)
            SaveScreenshot(*form, "xdv4_general_5384");
        ASSERT_TRUE(form->CloseWith(mrOk));
        EXPECT_EQ(Channel(0).GetMinLevel(), 37) << c.build;
        EXPECT_EQ(Channel(1).GetMinLevel(), 70) << c.build;
        EXPECT_TRUE(Channel(0).GetLogCurve()) << c.build;
        EXPECT_EQ(Channel(0).GetMode(), 1) << c.build;
        EXPECT_EQ(dimmer->Memory().GetMemory(), before) << c.build;
    }
}

TEST_F(XDV4EditorTest, FirstPresetNoneListsOnlyTheFixedRow)
{
    AddDimmer(6421);
    Channel(2).ClearPresets();
    // A level behind an empty first preset. The list ends at once, and closing must clear the 40
    // as well, so all the presets read 255 in the end.
    Channel(2).SetPreset(1, 40);
    auto form = Open();
    form->pcChannels->setCurrentIndex(2);
    form->pcChannel[2]->setCurrentIndex(1);
    EXPECT_EQ(Rows(*form->MultiStep[2]), QStringList({"0%"}));
    SaveScreenshot(*form, "xdv4_presets");
    ASSERT_TRUE(form->CloseWith(mrOk));
    for (int i = 0; i < TVariableDimmer::PresetCount; ++i)
        EXPECT_EQ(Channel(2).GetPreset(i), 255) << i;
}

// The single dimmers: the minimum level from XDV1D build 5396 and always on
// the XDV1E, "Avancé" from build 5136, the dim speed from 6421.
TEST(XDV1DEditor, ControlsByTypeAndBuild)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    struct Case
    {
        TModuleType type;
        int build;
        bool minLevel, advanced, speed;
    };
    for (const Case c : {Case{XDV1D, 5395, false, true, false}, Case{XDV1D, 5396, true, true, false},
                         Case{XDV1E, 5000, true, false, false}, Case{XDV1D, 5135, false, false, false},
                         Case{XDV1D, 6421, true, true, true}}) {
        // Each case has its own engine, so address 0x40 can be used again for the next one.
        kit::TKitEngine engine;
        auto *module = dynamic_cast<TXDV1D *>(engine.AddModel(c.type, 0x40, c.build));
        ASSERT_TRUE(module);
        TVariableDimmer &channel = *module->Dimmers().GetItem(0);
        // The starting values are the opposite of what is edited below: mode 1 becomes 0, level 12
        // becomes 20, slow becomes fast and the empty master gets a value. An edit that is lost
        // therefore shows.
        channel.SetMode(1);
        channel.SetMinLevel(12);
        channel.SetMaster(0);
        module->SetDimSpeed(dsSlow);
        TConfigFormXDV1D form(nullptr, module);
        ASSERT_TRUE(form.FormCreate());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const std::string what = std::to_string(int(c.type)) + " at " + std::to_string(c.build);
        EXPECT_EQ(form.txtMinOffset->isVisible(), c.minLevel) << what;
        EXPECT_EQ(form.lblBuildMinControlVoltage->isVisible(), !c.minLevel) << what;
        // The tab is looked up in the page control, since a page that isn't current is invisible
        // even when its tab is there. An index of -1 means the tab was taken out.
        EXPECT_EQ(form.pcMain->indexOf(form.tabAdvanced) >= 0, c.advanced) << what;
        EXPECT_EQ(form.radioFast->isVisible(), c.speed) << what;
        EXPECT_EQ(form.lblBuildDimSpeed->isVisible(), !c.speed) << what;
        // The loaded values are checked in each case, even where the control is hidden for that
        // build, so a hidden control still carries its setting.
        EXPECT_TRUE(form.chkInductiveLoad->isChecked()) << what;
        EXPECT_TRUE(form.radioSlow->isChecked()) << what;
        EXPECT_EQ(form.txtMinOffset->value(), 12) << what;
        if (c.build == 6421)
            SaveScreenshot(form, "xdv1d_general");

        // The edits are made in all five cases, as click() and setValue() also work on hidden
        // controls. What is hidden is written back on closing like the rest, so the checks below
        // need no distinction by build.
        form.chkResistiveLoad->click();
        form.txtMinOffset->setValue(20);
        form.radioFast->click();
        form.chkAutoStatus->setChecked(true);
        ASSERT_TRUE(form.CloseWith(mrOk));
        EXPECT_EQ(channel.GetMode(), 0) << what;
        EXPECT_EQ(channel.GetMinLevel(), 20) << what;
        EXPECT_NE(channel.GetMaster(), 0) << what;
        EXPECT_EQ(module->GetDimSpeed(), dsFast) << what;
    }
}

} // namespace dimmer_editors_test
