// The parts of the motion outputs: the time scale and its three lists, a
// stored code a list cannot show, the mirrored twilight rows and their
// threshold check, the light-dependent output's developer rows and the
// absence output.

#include "ConfigFormTesting.h"

#include "ModelKit.h"

#include "core/PirParams.h"
#include "bus/Packet.h"
#include "core/ModuleInterfaces.h"
#include "models/MotionDetector.h"
#include "models/XEG2M.h"
#include "models/XGL4M.h"
#include "panel-editors/PirParts.h"
#include "panel-editors/PirTimeCodes.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include "app/services/AppServices.h"
#include "app/services/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace motion_detector_parts_test {

// Loads parameter frames from the parameter sets of modules in a test engine, moves their widgets
// as a user would and compares what lands back in the sets. The first two tests need no module:
// they fix how codes, texts and list rows relate, which later tests rely on when they turn a row
// into a code. The tests that save follow one order: fill the set, hand it to the frame,
// LoadFromModule, edit where the case needs it, SaveToModule. The sets are held by reference, so a
// save shows in them at once.
TEST(PirTimeCodes, TextsAtTheEdgesOfEveryStretch)
{
    // The step grows along the scale: 1 second from code 0, 15 seconds from 120, 30 seconds from
    // 132, 1 minute from 182, 15 minutes from 212, 30 minutes from 228 and 1 hour from 238. Code
    // 131 is thus 2min plus 11 steps of 15 seconds, 4min45s. The pairs on both sides of a border
    // catch a stretch that starts one code too early or too late.
    const struct
    {
        int code;
        const char *text;
    } cases[] = {
        {0, "0s"},        {1, "1s"},        {119, "1min59s"}, {120, "2min"},     {131, "4min45s"},
        {132, "5min"},    {181, "29min30s"}, {182, "30min"},  {211, "59min"},    {212, "1h"},
        {227, "4h45min"}, {228, "5h"},      {238, "10h"},     {239, "11h"},      {251, "23h"},
        {61, "1min1s"},   {121, "2min15s"}, {213, "1h15min"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PirTimeCodeText(c.code), QString::fromUtf8(c.text)) << "code " << c.code;
}

TEST(PirTimeCodes, TheThreeListsAndTheirFirstAndLastItems)
{
    QComboBox timeout, reaction, absence;
    FillPirTimeoutList(&timeout);
    FillPirReactionList(&reaction);
    FillPirAbsenceList(&absence);
    // Without a lowest hold time the row equals the code, so 239 rows cover codes 0 to 238. Code 0
    // reads as the follow entry here, not as "0s".
    EXPECT_EQ(timeout.count(), 239);
    EXPECT_EQ(timeout.itemText(0), QStringLiteral("Temporaire (suivre)"));
    EXPECT_EQ(timeout.itemText(238), QStringLiteral("10h"));
    EXPECT_EQ(timeout.toolTip(), QStringLiteral("Délai d'expiration"));
    // The rows again equal the codes, but the list ends at code 212 and its code 0 keeps the plain
    // text "0s".
    EXPECT_EQ(reaction.count(), 213);
    EXPECT_EQ(reaction.itemText(0), QStringLiteral("0s"));
    EXPECT_EQ(reaction.itemText(212), QStringLiteral("1h"));
    EXPECT_EQ(reaction.toolTip(), QStringLiteral("Temps de réaction"));
    // This list starts at code 60, so the code is the row plus 60: row 191 is code 251, "23h". A
    // frame that treated its row as the code would be an hour-scale list off by 60.
    EXPECT_EQ(absence.count(), 192);
    EXPECT_EQ(absence.itemText(0), QStringLiteral("1min"));
    EXPECT_EQ(absence.itemText(191), QStringLiteral("23h"));
    EXPECT_FALSE(timeout.isEditable());
}

// Gives each test a fresh engine with one module. Members are destroyed in reverse order, so the
// engine goes before the scripted answers and the temporary settings it may still use.
class MotionParts : public ::testing::Test
{
protected:
    MotionParts()
    {
        // The temporary settings are started before the module is added, so nothing done while
        // adding it runs ahead of them.
        store.Start();
        // AddModel yields the general module type; the cast gives access to GetPirParams. The
        // pointer is only borrowed and is not deleted here.
        module = dynamic_cast<TXMS *>(engine.AddModel(XMS2, 0x41, 0x0102));
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TXMS *module = nullptr;
};

TEST_F(MotionParts, ALowestHoldTimeCutsTheMotionListAndShiftsItsCodes)
{
    TPirParamArray &set = module->GetPirParams(2).GetFirstParamSet();
    // With a base of 1 the list loses code 0, and with it the follow entry. Codes 1 to 238 remain,
    // which makes 238 rows, and stored code 1 moves to row 0.
    set.TimeoutBase = 1;
    set.Timeout = 1;
    TPirMotionFrame frame;
    frame.SetParams(module->GetPirParams(2));
    frame.SetModule(module);
    frame.LoadFromModule();
    EXPECT_EQ(frame.txtMotionTimeout->count(), 238);
    EXPECT_EQ(frame.txtMotionTimeout->itemText(0), QStringLiteral("1s"));
    EXPECT_EQ(frame.txtMotionTimeout->currentIndex(), 0);
    EXPECT_TRUE(frame.imgExternalOverride->toolTip().contains(QStringLiteral("l'action 104 \"Temporaire (suivre)\"")));
    // Saving must add the base back: row 9 plus base 1 gives code 10. Saving the bare row would
    // store 9.
    frame.txtMotionTimeout->setCurrentIndex(9);
    frame.chkMotionExternalOverride->setChecked(true);
    frame.SaveToModule();
    EXPECT_EQ(set.Timeout, 10);
    EXPECT_TRUE(set.ExternalOverride);
}

// A stored code that its list does not hold selects nothing and is saved
// back as it was.
TEST_F(MotionParts, ACodeOutsideItsListIsKeptOnSave)
{
    // The cases lie just outside a list or further off: below a raised base (code 3 with base 5),
    // past the last timeout code 238, and on both sides of the absence range 60 to 251. The base
    // is used by the motion and dependent branches only.
    const struct
    {
        const char *list;
        int base;
        int stored;
    } cases[] = {
        {"motion", 1, 0},  {"motion", 0, 239}, {"motion", 5, 3},  {"dependent", 2, 1},
        {"dependent", 0, 250}, {"absence", 0, 59}, {"absence", 0, 252}, {"twilight", 0, 240},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + std::to_string(c.stored));
        if (std::string(c.list) == "motion") {
            TPirParamArray &set = module->GetPirParams(2).GetFirstParamSet();
            set.TimeoutBase = c.base;
            set.Timeout = c.stored;
            TPirMotionFrame frame;
            frame.SetParams(module->GetPirParams(2));
            frame.LoadFromModule();
            // Row -1 is Qt's "nothing selected". The save has to tell it apart from a real row, or
            // base plus -1 would overwrite the stored code.
            EXPECT_EQ(frame.txtMotionTimeout->currentIndex(), -1);
            frame.SaveToModule();
            EXPECT_EQ(set.Timeout, c.stored);
        } else if (std::string(c.list) == "dependent") {
            TPirParamArray &set = module->GetPirParams(3).GetParamSet(false);
            set.TimeoutBase = c.base;
            set.Timeout = c.stored;
            TPirLightDependentMotionFrame frame;
            frame.SetParams(module->GetPirParams(3), module);
            frame.LoadFromModule();
            EXPECT_EQ(frame.txtLDTimeout->currentIndex(), -1);
            frame.SaveToModule();
            EXPECT_EQ(set.Timeout, c.stored);
        } else if (std::string(c.list) == "absence") {
            TPirParamArray &set = module->GetPirParams(6).GetFirstParamSet();
            set.Timeout = c.stored;
            TConfigFormPirAbsence frame;
            frame.SetParams(module->GetPirParams(6));
            frame.LoadFromModule();
            EXPECT_EQ(frame.cbIdleTimeout->currentIndex(), -1);
            frame.SaveToModule();
            EXPECT_EQ(set.Timeout, c.stored);
        } else {
            TPirParamArray &dark = module->GetPirParams(0).GetFirstParamSet();
            TPirParamArray &light = module->GetPirParams(1).GetFirstParamSet();
            dark.Timeout = c.stored;
            // 213 is one past the last reaction code, 212, so this case covers a timeout list and
            // a reaction list in the same load and save.
            light.ReactionTime = 213;
            TConfigFormDarkLight frame;
            frame.SetOutputs(module->GetPirParams(0), module->GetPirParams(1), module);
            frame.LoadFromModule();
            EXPECT_EQ(frame.txtDarkTimeout->currentIndex(), -1);
            EXPECT_EQ(frame.txtLightReactionTime->currentIndex(), -1);
            frame.SaveToModule();
            EXPECT_EQ(dark.Timeout, c.stored);
            EXPECT_EQ(light.ReactionTime, 213);
        }
    }
}

TEST_F(MotionParts, TwilightRowsMirrorEachOtherAndEqualThresholdsAreRefused)
{
    TPirParamArray &dark = module->GetPirParams(0).GetFirstParamSet();
    TPirParamArray &light = module->GetPirParams(1).GetFirstParamSet();
    dark.Value = 700;
    dark.ReactionTime = 5;
    dark.Timeout = 0;
    light.Value = 200;
    light.ReactionTime = 7;
    light.Timeout = 60;
    TConfigFormDarkLight frame;
    frame.SetOutputs(module->GetPirParams(0), module->GetPirParams(1), module);
    frame.SetModule(module);
    frame.LoadFromModule();
    // isVisible is true only when the parents are shown too, so the visibility checks below need
    // the frame itself on show.
    frame.show();
    // The dark output's area repeats the light threshold and the light output's area repeats the
    // dark one; the reaction times cross over in the same way.
    EXPECT_EQ(frame.txtLightValueInDarkOutput->value(), 200);
    EXPECT_EQ(frame.txtDarkValueInLightOutput->value(), 700);
    EXPECT_EQ(frame.txtDarkReactionTimeInLightOutput->currentIndex(), 5);
    EXPECT_EQ(frame.txtLightReactionTimeInDarkOutput->currentIndex(), 7);

    // Each pair follows either member.
    frame.txtLightValue->setValue(300);
    EXPECT_EQ(frame.txtLightValueInDarkOutput->value(), 300);
    frame.txtLightValueInDarkOutput->setValue(310);
    EXPECT_EQ(frame.txtLightValue->value(), 310);
    frame.txtDarkValueInLightOutput->setValue(650);
    EXPECT_EQ(frame.txtDarkValue->value(), 650);
    frame.txtLightReactionTimeInDarkOutput->setCurrentIndex(12);
    EXPECT_EQ(frame.txtLightReactionTime->currentIndex(), 12);
    frame.txtDarkReactionTime->setCurrentIndex(3);
    EXPECT_EQ(frame.txtDarkReactionTimeInLightOutput->currentIndex(), 3);

    // The second rows follow "Temporaire (suivre)".
    EXPECT_FALSE(frame.rowDarkInLightOutput->isVisible());
    EXPECT_TRUE(frame.rowLightInDarkOutput->isVisible());
    EXPECT_TRUE(frame.lblDarkMomentary->isVisible());
    EXPECT_FALSE(frame.lblDarkTimeoutMark->isVisible());
    // Leaving code 0 swaps the second row for the mark and the timeout text; row 4 is code 4,
    // hence "(4s)".
    frame.txtDarkTimeout->setCurrentIndex(4);
    EXPECT_FALSE(frame.rowLightInDarkOutput->isVisible());
    EXPECT_TRUE(frame.lblDarkTimeoutMark->isVisible());
    EXPECT_EQ(frame.lblDarkTimeout->text(), QStringLiteral("(4s)"));
    frame.txtLightTimeout->setCurrentIndex(0);
    EXPECT_TRUE(frame.rowDarkInLightOutput->isVisible());
    EXPECT_EQ(frame.lblLightThreshold->text(), QStringLiteral("Seuil lumière (310)"));
    EXPECT_EQ(frame.lblDarkThreshold->text(), QStringLiteral("Seuil obscurité (650)"));

    // Offline the "Valeur actuelle" buttons are off.
    for (QPushButton *button : {frame.btnCurrentLight, frame.btnCurrentDark, frame.btnCurrentLightInDark,
                                frame.btnCurrentDarkInLight})
        EXPECT_FALSE(button->isEnabled());

    // Here light is 310 and dark 650, so the check passes with no message scripted.
    EXPECT_TRUE(frame.IsValid());
    frame.txtLightValue->setValue(500);
    frame.txtDarkValue->setValue(500);
    // The answer is queued before IsValid because the message comes up inside that call. The light
    // value must be strictly below the dark one: 500 against 500 is refused, 500 against 501
    // passes.
    ui.Acknowledge(QStringLiteral("La valeur lumière ne peut être plus haute que la valeur obscurité."));
    EXPECT_FALSE(frame.IsValid());
    frame.txtDarkValue->setValue(501);
    EXPECT_TRUE(frame.IsValid());

    // The stored values include edits made through the mirrored fields: light reaction 12 was set
    // in the dark output's area, and must reach the light set.
    frame.SaveToModule();
    EXPECT_EQ(light.Value, 500);
    EXPECT_EQ(dark.Value, 501);
    EXPECT_EQ(light.ReactionTime, 12);
    EXPECT_EQ(dark.ReactionTime, 3);
    EXPECT_EQ(light.Timeout, 0);
    EXPECT_EQ(dark.Timeout, 4);
}

// A pair of thresholds read from the module is not checked and is saved as
// read, even beyond the fields' range; a pair the user edits is checked.
TEST_F(MotionParts, ThresholdsReadAreKeptUntilTheUserChangesThem)
{
    TPirParamArray &dark = module->GetPirParams(0).GetFirstParamSet();
    TPirParamArray &light = module->GetPirParams(1).GetFirstParamSet();
    struct Case
    {
        int light, dark;
    };
    // All three pairs would fail the check if it ran on them: two are equal and one has light
    // above dark. 65535 also shows that the save writes the value read, not the one the field
    // could display.
    for (const Case c : {Case{500, 500}, Case{900, 100}, Case{65535, 65535}}) {
        SCOPED_TRACE(std::to_string(c.light) + "/" + std::to_string(c.dark));
        light.Value = c.light;
        dark.Value = c.dark;
        TConfigFormDarkLight frame;
        frame.SetOutputs(module->GetPirParams(0), module->GetPirParams(1), module);
        frame.SetModule(module);
        frame.LoadFromModule();
        EXPECT_TRUE(frame.IsValid());
        frame.SaveToModule();
        EXPECT_EQ(light.Value, c.light);
        EXPECT_EQ(dark.Value, c.dark);
        // Stepping down by one from the displayed value makes a real change, which a spin box
        // needs to signal an edit, and keeps the pair invalid: 500/500 becomes 500/499.
        frame.txtDarkValue->setValue(frame.txtDarkValue->value() - 1);
        ui.Acknowledge(QStringLiteral("La valeur lumière ne peut être plus haute que la valeur obscurité."));
        EXPECT_FALSE(frame.IsValid());
        // An empty queue proves that the refusal did show its message; a silent false would leave
        // the answer pending.
        EXPECT_EQ(ui.PendingAnswers(), 0u);
    }
}

TEST_F(MotionParts, TheGaugePutsZeroAtTheBottomAndTheTopValueAtTheTop)
{
    TLightValueFrame gauge;
    gauge.ShowLightValue(0);
    const int bottom = gauge.lblValue->y();
    EXPECT_EQ(gauge.lblValue->text(), QStringLiteral("0"));
    gauge.ShowLightValue(1023);
    EXPECT_EQ(gauge.lblValue->text(), QStringLiteral("1023"));
    // The label travels exactly the bar's height between 0 and 1023, so the scale has no margin at
    // either end.
    EXPECT_EQ(bottom - gauge.lblValue->y(), gauge.bar->height());
    EXPECT_EQ(gauge.lblValue->y(), gauge.bar->y());
    // The label position is whole, so subtracting 5.5 always leaves a half. In the default
    // rounding mode nearbyint takes the even neighbour: 20 gives 14.5 and then 14, while 21 gives
    // 15.5 and then 16. Another rounding function could be one pixel off.
    EXPECT_EQ(gauge.imgArrow->y(), static_cast<int>(std::nearbyint(gauge.lblValue->y() - 5.5)));
}

// Every light gauge shows "-" and no arrow until its module reported its
// light value, whichever family reports it and however: a module status,
// or the edge-lit panel's raw-data frame. The report shows the value.
TEST_F(MotionParts, TheLightGaugesShowADashUntilTheModuleReportedItsLight)
{
    struct Case
    {
        TModuleType Type;
        std::uint8_t Address;
        int Twilight; // the dark set's motion channel; -1: the editor has no such part
        int Dependent;
        std::vector<std::uint8_t> Report;
    };
    // The addresses differ from each other and from the fixture's 0x41, as all these modules join
    // the same engine. The reports differ in length and layout, yet each must bring the gauge to
    // 300.
    const Case cases[] = {
        {XMS2, 0x51, 0, 3, {0xED, 0x04, 0x01, 0x2C, 0x84, 0x04, 0x47, 0x0A}},
        {XGL4M, 0x52, -1, 2, {0xED, 0x00, 0x10, 0x2C, 0x00, 0x00, 0x00, 0x00}},
        {XEG2M, 0x54, 0, 3, {0xA9, 0x01, 0x2C}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Address);
        TModule *added = engine.AddModel(c.Type, c.Address, 0x0102);
        // The frames take the reading through this interface, whatever the module's class. The
        // assertion stops the test on null, before the frames are built on it.
        const auto *reading = dynamic_cast<const ILightReading *>(added);
        ASSERT_NE(reading, nullptr);
        const auto params = [&](int index) -> TPirParams & {
            if (auto *detector = dynamic_cast<TXMS *>(added))
                return detector->GetPirParams(index);
            if (auto *glass = dynamic_cast<TXGL4M *>(added))
                return glass->GetPirParams(index);
            // The pointer casts above give null on a mismatch and fall through; this reference
            // cast throws instead, so an unexpected family cannot pass unnoticed.
            return dynamic_cast<TXEG2M &>(*added).GetPirParams(index);
        };
        TPirLightDependentMotionFrame dependent;
        dependent.SetParams(params(c.Dependent), reading);
        dependent.SetModule(added);
        dependent.LoadFromModule();
        // The gauges belong to their frames. Both frames live until the end of the loop pass, so
        // the plain pointers stay valid.
        std::vector<TLightValueFrame *> gauges{dependent.LightValueFrame};
        std::unique_ptr<TConfigFormDarkLight> twilight;
        if (c.Twilight >= 0) {
            twilight = std::make_unique<TConfigFormDarkLight>();
            // The light set sits one channel after the dark set.
            twilight->SetOutputs(params(c.Twilight), params(c.Twilight + 1), reading);
            twilight->SetModule(added);
            twilight->LoadFromModule();
            gauges.push_back(twilight->LightValueFrame);
        }
        const auto refresh = [&] {
            dependent.UpdateActions();
            if (twilight)
                twilight->ModuleChanged(added);
        };
        // Refreshing before any report proves that the dash comes from the missing reading and not
        // merely from a gauge that was never updated.
        refresh();
        for (TLightValueFrame *gauge : gauges) {
            EXPECT_EQ(gauge->lblValue->text(), QStringLiteral("-"));
            // These frames are never shown, so isVisible would be false in either state;
            // isVisibleTo asks only whether the arrow is hidden within its gauge.
            EXPECT_FALSE(gauge->imgArrow->isVisibleTo(gauge));
        }
        TPacket report;
        report.SetPriority(ppLow);
        report.SetAddress(c.Address);
        report.SetDataSize(static_cast<std::uint8_t>(c.Report.size()));
        for (size_t i = 0; i < c.Report.size(); ++i)
            report.SetData(static_cast<int>(i), c.Report[i]);
        added->DispatchPacket(report);
        refresh();
        for (TLightValueFrame *gauge : gauges) {
            EXPECT_EQ(gauge->lblValue->text(), QStringLiteral("300"));
            EXPECT_TRUE(gauge->imgArrow->isVisibleTo(gauge));
        }
    }
}

TEST_F(MotionParts, TheDeveloperRowsReplaceTheNormalControlsOnSave)
{
    TPirParams &params = module->GetPirParams(3);
    TPirParamArray &light = params.GetParamSet(false);
    TPirParamArray &dark = params.GetParamSet(true);
    light.Timeout = 30;
    light.Mode = 17;
    dark.Value = 420;
    dark.Timeout = 200;
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "developer rows" : "normal");
        // The setting is in place before the frame is built and loaded, so the frame sees it from
        // the start.
        ApplicationSettings->Debug().SetShowHiddenPIRSettings(hidden);
        TPirLightDependentMotionFrame frame;
        frame.SetParams(params, module);
        frame.SetModule(module);
        frame.LoadFromModule();
        // The normal controls draw on both sets: the threshold 420 comes from the dark one and the
        // timeout 30 from the light one.
        EXPECT_EQ(frame.txtLDValue->value(), 420);
        EXPECT_EQ(frame.txtLDTimeout->currentIndex(), 30);
        EXPECT_EQ(frame.grpHidden->isVisibleTo(&frame), hidden);
        EXPECT_EQ(frame.txtLDValue->isEnabled(), !hidden);
        EXPECT_TRUE(frame.hintReactionTimeLDM->toolTip().startsWith(QStringLiteral("Les changements de valeur")));
        // Code can still change a disabled field. In the developer pass this 111 is a decoy that
        // must lose to the 333 entered below.
        frame.txtLDValue->setValue(111);
        if (hidden) {
            EXPECT_EQ(frame.hidd_ModeLight->currentIndex(), 1) << "any non-zero mode";
            EXPECT_EQ(frame.hidd_TimeoutDark->currentIndex(), 200);
            frame.hidd_ValueDark->setValue(333);
            frame.hidd_ModeDark->setCurrentIndex(1);
            frame.hidd_CyclingDark->setChecked(true);
        }
        frame.SaveToModule();
        if (hidden) {
            EXPECT_EQ(dark.Value, 333);
            // Row 1 stands for any non-zero mode on loading, but choosing it stores 255. The light
            // list is not moved, so its 17 survives.
            EXPECT_EQ(dark.Mode, 255);
            EXPECT_EQ(light.Mode, 17) << "a mode the list cannot show is kept until the list moves";
            EXPECT_TRUE(dark.CyclingProtect);
        } else {
            EXPECT_EQ(dark.Value, 111);
            // The normal pass saved 111; the next pass expects to load 420 again.
            dark.Value = 420;
        }
    }
}

TEST_F(MotionParts, AbsenceListStartsAtOneMinuteAndSavesCodeAndMode)
{
    TPirParamArray &set = module->GetPirParams(6).GetFirstParamSet();
    // Code 60 is the first row of this list, "1min".
    set.Timeout = 60;
    set.Mode = 0;
    TConfigFormPirAbsence frame;
    frame.SetParams(module->GetPirParams(6));
    frame.LoadFromModule();
    EXPECT_EQ(frame.cbIdleTimeout->currentText(), QStringLiteral("1min"));
    EXPECT_EQ(frame.cbIdleMode->currentText(), QStringLiteral("Moment/suivre (défaut)"));
    // Choosing by text keeps the test independent of row numbers. "23h" is row 191, saved as 191
    // plus 60, code 251; the pulse entry is saved as mode 255, not as its row.
    frame.cbIdleTimeout->setCurrentIndex(frame.cbIdleTimeout->findText(QStringLiteral("23h")));
    frame.cbIdleMode->setCurrentIndex(frame.cbIdleMode->findText(QStringLiteral("Impulsion, 1 seconde")));
    frame.SaveToModule();
    EXPECT_EQ(set.Timeout, 251);
    EXPECT_EQ(set.Mode, 255);
}

} // namespace motion_detector_parts_test
