// The editor of the edge-lit panel with display, through its widgets: the
// page view (unassigned address slots, button captions, page moves), the
// preferences and screensaver over the module's bytes (each changes exactly
// its own), the screensaver lights by build, both page selections following
// the sensor lists, the picture files, the page editor, and F6 from
// the main window.

#include "app/CommandTesting.h"
#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"
#include "ModelKit.h"

#include "app/shell/MainForm.h"
#include "core/ModuleMemory.h"
#include "core/Modules.h"
#include "models/EdgeLit.h"
#include "models/ModelClasses.h"
#include "models/XEG4D.h"
#include "core/ModuleFactory.h"
#include "editors/EdgeLitBitmapEditorDialog.h"
#include "editors/PowerSettingsFrame.h"
#include "models/PushButtonsV2.h"
#include "models/XWS1.h"
#include "panel-editors/ConfigFormXEG4D.h"
#include "panel-editors/RemoteSensorFrames.h"
#include "support/ScopedFlags.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace config_form_xeg4d_test {

// Copies the whole image byte by byte, so the index in the result is the address in the module's
// memory. A copy is needed because saving the editor writes into the memory the comparison is made
// with later.
std::vector<std::uint8_t> Snapshot(const TModuleMemory &memory)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < memory.GetSize(); ++i)
        bytes.push_back(memory.GetByteRaw(i));
    return bytes;
}

// Compares the images address by address and returns those that differ. The loop runs over the
// size of the later image and indexes the earlier one without a check, so both must come from the
// same module, or at least from images of equal size. A set makes the result directly comparable
// with the expected addresses, whatever their order.
std::set<int> ChangedAddresses(const std::vector<std::uint8_t> &before, const TModuleMemory &after)
{
    std::set<int> changed;
    for (int i = 0; i < after.GetSize(); ++i)
        if (before[static_cast<size_t>(i)] != after.GetByteRaw(i))
            changed.insert(i);
    return changed;
}

// Gives each test its own settings, scripted answers and engine. The forms are locals of the test
// bodies, so they are gone before these members are destroyed. The panels are used through raw
// pointers obtained from the engine, and the tests do not delete them.
class ConfigFormXEG4DTest : public ::testing::Test
{
protected:
    ConfigFormXEG4DTest() { store.Start(); }

    // Adds a panel to the engine, fills it where the kit has a filler for this model, and returns
    // it with fields and memory image in agreement. A test that needs several panels in one engine
    // passes a different address for each, as the later tests do with 0x40, 0x48 and 0x50.
    TXEG4D *NewPanel(int build = 6480, std::uint8_t address = 0x40)
    {
        auto *panel = dynamic_cast<TXEG4D *>(engine.AddModel(XEG4D, address, build));
        if (kit::ModelFiller filler = kit::FillerOf(XEG4D))
            filler(*panel, engine);
        // Saving has to come first: loading first would replace what the filler has just set with
        // what the image held before.
        panel->SaveToMemory();
        panel->LoadFromMemory();
        return panel;
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
};

// Walks the pages with the buttons and with SetPageIdx. A page shows four buttons, so page index p
// starts at button 4 * p: index 1 shows buttons 4 to 7, captioned from one as "Bouton 5" to
// "Bouton 8". Two pages share an address slot, so page index 2 falls in slot 2 / 2 = 1.
TEST_F(ConfigFormXEG4DTest, ThePageViewNamesItsButtonsAndItsAddressSlot)
{
    TXEG4D *panel = NewPanel();
    // 0xFF marks the slot as unassigned. Slot 1 serves the third and fourth pages, so the first
    // two pages stay editable for the checks before that.
    panel->Addresses().StoreAddress(1, 0xFF);
    panel->Button(4)->SetCaption(QStringLiteral("Salon"));
    panel->Pages().GetItem(1).Visible = true;
    TConfigFormXEG4D form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    // The form must be on screen for the isVisible checks: a child of a hidden window reports
    // false whatever its own state, and the check on lblUnassigned below would then prove nothing.
    form.show();
    EXPECT_EQ(form.lblPage->text(), QStringLiteral("1/8"));
    EXPECT_FALSE(form.btnPrevious->isEnabled());
    EXPECT_TRUE(form.chkShowPage->isEnabled());
    EXPECT_FALSE(form.lblUnassigned->isVisible());

    QTest::mouseClick(form.btnNext, Qt::LeftButton);
    EXPECT_EQ(form.PageIdx(), 1);
    EXPECT_EQ(form.lblNames[0]->text(), QStringLiteral("Bouton 5"));
    EXPECT_EQ(form.lblNames[3]->text(), QStringLiteral("Bouton 8"));
    // The first and third labels are written vertically, one character per line, with the blank of
    // the caption on a line of its own. The second label keeps the plain caption.
    EXPECT_EQ(form.lblButtons[0]->text(), QStringLiteral("B\no\nu\nt\no\nn\n \n5"));
    EXPECT_EQ(form.lblButtons[1]->text(), QStringLiteral("Bouton 6"));
    EXPECT_EQ(form.lblButtons[2]->text(), QStringLiteral("B\no\nu\nt\no\nn\n \n7"));
    EXPECT_EQ(form.txtButtons[0]->text(), QStringLiteral("Salon"));
    EXPECT_TRUE(form.chkShowPage->isChecked());

    // Page 3 uses address slot 1.
    QTest::mouseClick(form.btnNext, Qt::LeftButton);
    EXPECT_EQ(form.PageIdx(), 2);
    EXPECT_FALSE(form.chkShowPage->isEnabled());
    EXPECT_TRUE(form.lblUnassigned->isVisible());
    // The page numbers in the message follow from the slot: slot 1 gives 2 * 1 + 1 = 3 and 2 * 1 +
    // 2 = 4.
    EXPECT_EQ(form.lblUnassigned->text(),
              QStringLiteral("L'adresse de la page 3-4 n'a pas été assignée, vous ne pouvez pas effectuer des "
                             "modifications jusqu'à ce qu'une adresse soit assignée."));
    EXPECT_EQ(form.lblNames[0]->text(), QStringLiteral("Bouton 9"));

    // Leaving a page stores it; the page number is clamped.
    form.txtButtons[1]->setText(QStringLiteral("Cuisine"));
    form.chkShowMemo->setChecked(true);
    // The jump stores the page being left before it shows another. 42 is brought down to index 7,
    // the last of the eight pages, and -3 below is brought up to 0.
    form.SetPageIdx(42);
    EXPECT_EQ(form.PageIdx(), 7);
    EXPECT_FALSE(form.btnNext->isEnabled());
    // The second box on page index 2 belongs to button 4 * 2 + 1 = 9. The text was set from code,
    // and it is stored even though the slot of this page has no address.
    EXPECT_EQ(panel->Button(9)->GetCaption(), QStringLiteral("Cuisine"));
    EXPECT_TRUE(panel->Pages().GetItem(2).ShowMemo);
    form.SetPageIdx(-3);
    EXPECT_EQ(form.PageIdx(), 0);
    ASSERT_TRUE(form.CloseWith(mrOk));
}

// Separates what a control shows from what the module keeps. A stored value the control cannot
// show appears as one it can, and pressing OK without touching the control must not write that
// substitute back, with the OLED level as the exception.
TEST_F(ConfigFormXEG4DTest, StoredValuesOutsideTheControlsAreShownWithinAndKeptUntilMoved)
{
    TXEG4D *panel = NewPanel();
    panel->OledIntensity = 7;
    panel->ScreensaverDelay = 10;
    panel->ScreensaverEffect = 2;
    TConfigFormXEG4D form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(form.trOledIntensity->value(), 2);
    // The stored 10 is shown as 15. After OK the panel must still hold 10, since nobody moved the
    // box.
    EXPECT_EQ(form.spinScreensaverDelay->value(), 15);
    EXPECT_TRUE(form.radioDim->isChecked());
    EXPECT_EQ(form.cbScrollingEffect->currentText(), QStringLiteral("Carré"));
    EXPECT_EQ(form.cbScrollingEffect->count(), 3);
    EXPECT_EQ(form.cbLanguage->itemText(1), QStringLiteral("Français"));
    QStringList temperature;
    for (int i = 0; i < form.pcTemperature->count(); ++i)
        temperature << form.pcTemperature->tabText(i);
    EXPECT_EQ(temperature, (QStringList{"Capteurs", "Préréglages", "Alertes", "Avancé", "Contrôle local"}));
    ASSERT_TRUE(form.CloseWith(mrOk));
    // The level the module cannot hold is the one normalisation.
    EXPECT_EQ(panel->OledIntensity, 2);
    EXPECT_EQ(panel->ScreensaverDelay, 10);
    EXPECT_EQ(panel->ScreensaverEffect, 2);

    // A second editor on the same panel, opened after the first has saved. This time the controls
    // are moved, so their values must reach the panel.
    TConfigFormXEG4D again(nullptr, panel);
    ASSERT_TRUE(again.FormCreate());
    again.trOledIntensity->setValue(3);
    // 16 and not 15, because the box already shows 15 for the stored 10, and a QSpinBox signals a
    // change only when its value really becomes different.
    again.spinScreensaverDelay->setValue(16);
    // Choosing the dark screen stores effect 0 and disables the list of scrolling effects, which
    // has no use without a picture.
    again.radioScreenOff->setChecked(true);
    EXPECT_FALSE(again.cbScrollingEffect->isEnabled());
    ASSERT_TRUE(again.CloseWith(mrOk));
    EXPECT_EQ(panel->ScreensaverEffect, 0);
    EXPECT_EQ(panel->OledIntensity, 3);
    EXPECT_EQ(panel->ScreensaverDelay, 16);
}

// Runs the same stored flags through the two builds on either side of the limit. From 6480 the
// priority boxes can be used and keep their flags. With 6479 they are shown cleared and disabled,
// and a plain OK also clears the flag that was stored.
TEST_F(ConfigFormXEG4DTest, ScreensaverLightsByBuild)
{
    for (int build : {6479, 6480}) {
        SCOPED_TRACE(build);
        // Both panels live in the same engine during the loop, so each build gets its own address.
        TXEG4D *panel = NewPanel(build, static_cast<std::uint8_t>(build == 6479 ? 0x40 : 0x48));
        panel->ScreensaverMediumPriorityColors = true;
        panel->ScreensaverAllEdgeLights = false;
        TConfigFormXEG4D form(nullptr, panel);
        ASSERT_TRUE(form.FormCreate());
        EXPECT_EQ(form.chkScreensaverOnly->isEnabled(), build == 6480);
        EXPECT_EQ(form.chkScreensaverOnly->isChecked(), build == 6480);
        // Index 1 is the medium priority and index 2, used further down, the high one.
        EXPECT_EQ(form.chkScreensaverPriorities[1]->isChecked(), build == 6480);
        EXPECT_EQ(form.chkScreensaverPriorities[1]->isEnabled(), build == 6480);
        EXPECT_TRUE(form.radioScreensaverNoLights->isChecked());
        ASSERT_TRUE(form.CloseWith(mrOk));
        // For 6479 the flag goes in as true and comes out as false, although no control was
        // touched.
        EXPECT_EQ(panel->ScreensaverMediumPriorityColors, build == 6480);
        EXPECT_FALSE(panel->ScreensaverLowPriorityColors);
        EXPECT_FALSE(panel->ScreensaverAllEdgeLights);
    }
    // Unchecking "seulement le suivant:" clears the boxes and the flags.
    TXEG4D *panel = NewPanel(6480, 0x50);
    panel->ScreensaverHighPriorityColors = true;
    TConfigFormXEG4D form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    // Clicks near the left edge, on the box itself. By default QTest clicks the centre of the
    // widget, which may lie beyond the text of a check box that is stretched wide, where a click
    // has no effect.
    QTest::mouseClick(form.chkScreensaverOnly, Qt::LeftButton, {}, QPoint(5, form.chkScreensaverOnly->height() / 2));
    EXPECT_FALSE(form.chkScreensaverPriorities[2]->isChecked());
    EXPECT_FALSE(form.chkScreensaverPriorities[2]->isEnabled());
    ASSERT_TRUE(form.CloseWith(mrOk));
    EXPECT_FALSE(panel->ScreensaverHighPriorityColors);
}

// Makes one change per case through a widget, saves, and compares the memory image before and
// after. The sets must be equal, so a byte that should have changed and did not fails the case
// just as a stray write elsewhere does.
TEST_F(ConfigFormXEG4DTest, EachPreferenceChangesExactlyItsBytes)
{
    // One edit: a label for the failure trace, the action on the open form, and the addresses that
    // may differ after OK.
    struct Case
    {
        const char *what;
        std::function<void(TConfigFormXEG4D &)> change;
        std::set<int> bytes;
    };
    // Several preferences share a byte: 670 serves the key click, the group navigation and the
    // side lights, 672 the language and the screensaver page, 675 the start-up page, the operate
    // box and the screensaver effect. The colour timer spans two bytes, and this edit alters both.
    const Case cases[] = {
        {"key click", [](TConfigFormXEG4D &f) { f.chkKeyBeep->toggle(); }, {670}},
        {"group navigation", [](TConfigFormXEG4D &f) { f.radioNavigateGroup->setChecked(true); }, {670}},
        {"no lights", [](TConfigFormXEG4D &f) { f.radioScreensaverNoLights->setChecked(true); }, {670}},
        {"language", [](TConfigFormXEG4D &f) { f.cbLanguage->setCurrentIndex(4); }, {672}},
        {"screensaver page", [](TConfigFormXEG4D &f) { f.cbScreensaverPage->setCurrentIndex(3); }, {672}},
        {"delay", [](TConfigFormXEG4D &f) { f.spinScreensaverDelay->setValue(40); }, {673}},
        {"intensity", [](TConfigFormXEG4D &f) { f.trOledIntensity->setValue(4); }, {674}},
        {"start-up page", [](TConfigFormXEG4D &f) { f.cbStartupPage->setCurrentIndex(5); }, {675}},
        {"operate", [](TConfigFormXEG4D &f) { f.chkOperate->toggle(); }, {675}},
        {"screen off", [](TConfigFormXEG4D &f) { f.radioScreenOff->setChecked(true); }, {675}},
        {"scrolling effect", [](TConfigFormXEG4D &f) { f.cbScrollingEffect->setCurrentIndex(2); }, {675}},
        {"long press", [](TConfigFormXEG4D &f) { f.cbLongPressedDelay->setCurrentIndex(1); }, {668}},
        {"colour timer", [](TConfigFormXEG4D &f) { f.spinLedColorHours->setValue(2); }, {680, 681}},
        {"clock page", [](TConfigFormXEG4D &f) { f.chkShowClock->toggle(); }, {679}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The difference of the two pointers is the index of the case, so the panels sit four
        // addresses apart: case 0 at 0x10, case 13 at 0x10 + 52 = 0x44. The loop variable must
        // stay a reference, as a copy would not lie inside the array.
        TXEG4D *panel = NewPanel(6480, static_cast<std::uint8_t>(0x10 + 4 * (&c - cases)));
        // Known starting values that differ from what the cases set, such as delay 20 against 40
        // and intensity 2 against 4. An edit that set the value already stored would change no
        // byte. They also lie within the controls, so opening the editor does not adjust them.
        panel->ScreensaverPage = elpCurrentPage;
        panel->StartupPage = elpCurrentPage;
        panel->ScreensaverEffect = 1;
        panel->OledIntensity = 2;
        panel->ScreensaverDelay = 20;
        panel->SetModuleLongPressedDelay(0);
        panel->ColorTimer = 60;
        panel->Language = 1;
        panel->SaveToMemory();
        {
            // A round through the editor alone changes nothing.
            TConfigFormXEG4D form(nullptr, panel);
            ASSERT_TRUE(form.FormCreate());
            ASSERT_TRUE(form.CloseWith(mrOk));
        }
        // Taken after the round above, so whatever the editor writes by itself is already in the
        // baseline and the difference shows the edit alone.
        const std::vector<std::uint8_t> before = Snapshot(panel->Memory());
        TConfigFormXEG4D form(nullptr, panel);
        ASSERT_TRUE(form.FormCreate());
        c.change(form);
        ASSERT_TRUE(form.CloseWith(mrOk));
        EXPECT_EQ(ChangedAddresses(before, panel->Memory()), c.bytes);
    }
}

// A page selection is stored as a code, the first code of its list plus the position in the list.
// Remote sensors start at 13, so position 2 is code 15 and position 3 is code 16. When the list
// changes, the code must be adjusted to keep pointing at the same sensor.
TEST_F(ConfigFormXEG4DTest, BothPageSelectionsFollowTheSensorLists)
{
    TXEG4D *panel = NewPanel();
    std::vector<TChannel *> sensors;
    for (int i = 0; i < 4; ++i) {
        auto *other = dynamic_cast<TEdgeLit *>(engine.AddModel(XEG4, static_cast<std::uint8_t>(0x60 + 2 * i)));
        sensors.push_back(other->GetSensor());
        panel->RemoteSensors.Add(other->GetSensor(), true);
    }
    panel->ScreensaverPage = 15; // remote sensor 3
    panel->StartupPage = 16;     // remote sensor 4
    TConfigFormXEG4D form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(form.SelectedScreensaverPage(), 15);
    EXPECT_EQ(form.SelectedStartupPage(), 16);

    // Sensor 3 moves up: the screensaver page follows it.
    std::unique_ptr<TRemoteSensor> moved = panel->RemoteSensors.Extract(panel->RemoteSensors.GetSensor(2));
    // Extract hands over the entry and Insert takes it back, so the same object moves. The
    // position given to Insert counts in the list already shortened by the extraction.
    panel->RemoteSensors.Insert(1, std::move(moved));
    // The test edits the list directly, so it has to tell the form itself, and only after the list
    // is in its new order. For a move, the second argument is the new position and the third the
    // old one.
    form.PageListChanged(elpRemoteTemperature1, 1, 2);
    // The sensor went from position 2 to 1, so its code drops from 15 to 14. Sensor 4 stays at
    // position 3 and keeps 16.
    EXPECT_EQ(form.SelectedScreensaverPage(), 14);
    EXPECT_EQ(form.SelectedStartupPage(), 16);
    // And down again.
    moved = panel->RemoteSensors.Extract(panel->RemoteSensors.GetSensor(1));
    panel->RemoteSensors.Insert(2, std::move(moved));
    form.PageListChanged(elpRemoteTemperature1, 2, 1);
    EXPECT_EQ(form.SelectedScreensaverPage(), 15);

    // A move in another list with the same position leaves the sensor pages
    // where they are.
    form.PageListChanged(elpCounter1, 1, 2);
    form.PageListChanged(elpRemoteAnalog1, 2, 2);
    EXPECT_EQ(form.SelectedScreensaverPage(), 15);
    EXPECT_EQ(form.SelectedStartupPage(), 16);

    // Sensor 4 leaves the list: its page is gone, the selection is the current page.
    panel->RemoteSensors.Remove(panel->RemoteSensors.GetSensor(3));
    // The third argument is the position the sensor had. Position 2 lies before it, so the
    // screensaver page keeps code 15.
    form.PageListChanged(elpRemoteTemperature1, 0, 3);
    EXPECT_EQ(form.SelectedStartupPage(), static_cast<int>(elpCurrentPage));
    EXPECT_EQ(form.SelectedScreensaverPage(), 15);
    ASSERT_TRUE(form.CloseWith(mrOk));
    EXPECT_EQ(panel->ScreensaverPage, 15);
    EXPECT_EQ(panel->StartupPage, elpCurrentPage);
}

// Selects the row that shows the given channel, or leaves nothing selected when no row does. The
// position in Rows is used as the row of the model, so both must be in the same order. The actions
// are updated by hand at the end, because triggering a QAction that is still disabled does
// nothing.
void SelectSensor(TRemoteSensorPart &part, const TChannel *channel)
{
    part.Tree->clearSelection();
    for (int row = 0; row < static_cast<int>(part.Rows().size()); ++row)
        if (part.Rows()[static_cast<size_t>(row)].Sensor == channel)
            part.Tree->selectionModel()->select(part.Model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    part.UpdateActions();
}

// The three lists sit on their tabs, and what they show, hide or move
// reaches both page selections.
TEST_F(ConfigFormXEG4DTest, TheSensorCounterAndAnalogTabsFeedBothPageSelections)
{
    TXEG4D *panel = NewPanel();
    panel->SetLocalSensorVisible(false);
    // Empties what the filler may have put in the lists, so the first entry shown on each tab
    // takes the first page code of its list.
    panel->GetRemoteSensors().Clear();
    panel->GetEnergyCounters().Clear();
    panel->GetRemoteAnalogSensors().Clear();
    std::vector<TChannel *> sensors;
    for (int i = 0; i < 2; ++i)
        sensors.push_back(
            dynamic_cast<TEdgeLit *>(engine.AddModel(XEG4, static_cast<std::uint8_t>(0x60 + 2 * i)))->GetSensor());
    auto *inputs = dynamic_cast<TXDI7 *>(engine.AddModel(XDI7, 0x30, 0x1410));
    inputs->Button(0)->GetPowerSettings()->Pulses = 10;
    auto *meteo = dynamic_cast<TXWS1 *>(engine.AddModel(XWS1, 0x50));
    TConfigFormXEG4D form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    QStringList tabs;
    for (int i = 0; i < form.pageControl->count(); ++i)
        tabs << form.pageControl->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Panneau tactile", "LEDs latérales", "Température", "Compteurs d'énergie",
                                 "Capteurs analogiques", "Programmes"}));
    // The parts are dereferenced from here on, so a missing one has to end the test.
    ASSERT_TRUE(form.RemoteSensors && form.EnergyCounters && form.RemoteAnalogSensors);
    EXPECT_EQ(form.RemoteSensors->parentWidget(), form.tsSensors);
    EXPECT_EQ(form.EnergyCounters->parentWidget(), form.tsEnergyCounters);
    EXPECT_EQ(form.RemoteAnalogSensors->parentWidget(), form.tsAnalogSensors);
    // Looks a page up by the code kept as item data, not by its place in the list, which shifts as
    // pages come and go. findData returns -1 for a code that is not offered.
    auto offered = [&form](int code) { return form.cbScreensaverPage->findData(code) >= 0; };

    // "Capteurs": both remote sensors shown; the second one's page is the
    // screensaver, and it follows its sensor up the list.
    form.pageControl->setCurrentIndex(2);
    form.pcTemperature->setCurrentWidget(form.tsSensors);
    // Showing the sensors in this order puts sensors[0] at position 0 and sensors[1] at position
    // 1, hence the second page code below.
    for (TChannel *sensor : sensors) {
        SelectSensor(*form.RemoteSensors, sensor);
        ASSERT_TRUE(form.RemoteSensors->actShow->isEnabled());
        form.RemoteSensors->actShow->trigger();
    }
    SaveScreenshot(form, "xeg4d_sensors");
    ASSERT_TRUE(offered(elpRemoteTemperature1 + 1));
    form.cbScreensaverPage->setCurrentIndex(form.cbScreensaverPage->findData(elpRemoteTemperature1 + 1));
    SelectSensor(*form.RemoteSensors, sensors[1]);
    ASSERT_TRUE(form.RemoteSensors->btnListUp->isEnabled());
    QTest::mouseClick(form.RemoteSensors->btnListUp, Qt::LeftButton);
    EXPECT_EQ(panel->GetRemoteSensors().GetSensor(0)->Sensor, sensors[1]);
    // The second sensor is now first in the list, so the selected code drops by one with it.
    EXPECT_EQ(form.SelectedScreensaverPage(), elpRemoteTemperature1);

    // "Compteurs d'énergie": the counting input becomes the start page's choice.
    form.pageControl->setCurrentWidget(form.tsEnergyCounters);
    EXPECT_FALSE(offered(elpCounter1));
    const auto &counters = form.EnergyCounters->Rows();
    // The row is searched by channel, since the list may offer other counters too. Its distance
    // from the beginning then serves as the row in the view.
    const auto counter = std::find_if(counters.begin(), counters.end(),
                                      [&](const auto &row) { return row.Channel == inputs->Button(0); });
    ASSERT_NE(counter, counters.end());
    form.EnergyCounters->VTC->selectionModel()->select(
        form.EnergyCounters->VTC->model()->index(static_cast<int>(counter - counters.begin()), 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    form.EnergyCounters->UpdateActions();
    form.EnergyCounters->actShow->trigger();
    SaveScreenshot(form, "xeg4d_energy_counters");
    ASSERT_TRUE(offered(elpCounter1));
    form.cbStartupPage->setCurrentIndex(form.cbStartupPage->findData(elpCounter1));

    // "Capteurs analogiques": the rain sensor shown, then hidden again.
    form.pageControl->setCurrentWidget(form.tsAnalogSensors);
    SelectSensor(*form.RemoteAnalogSensors, meteo->RainSensor());
    form.RemoteAnalogSensors->actShow->trigger();
    SaveScreenshot(form, "xeg4d_analog_sensors");
    ASSERT_TRUE(offered(elpRemoteAnalog1));
    SelectSensor(*form.RemoteAnalogSensors, meteo->RainSensor());
    form.RemoteAnalogSensors->actHide->trigger();
    EXPECT_FALSE(offered(elpRemoteAnalog1));

    // The counter hidden: the start page it was is gone.
    form.pageControl->setCurrentWidget(form.tsEnergyCounters);
    // Relies on the shown counter standing in the first row.
    form.EnergyCounters->VTC->selectionModel()->select(form.EnergyCounters->VTC->model()->index(0, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    form.EnergyCounters->UpdateActions();
    form.EnergyCounters->actHide->trigger();
    // The start page falls back to the current page, while the screensaver page, which belongs to
    // another list, is not disturbed.
    EXPECT_EQ(form.SelectedStartupPage(), static_cast<int>(elpCurrentPage));
    EXPECT_EQ(form.SelectedScreensaverPage(), elpRemoteTemperature1);
    ASSERT_TRUE(form.CloseWith(mrOk));
    EXPECT_EQ(panel->ScreensaverPage, elpRemoteTemperature1);
    EXPECT_EQ(panel->StartupPage, elpCurrentPage);
}

// Loads four files in turn: a wrong size and an unreadable file are refused and leave the page as
// it was, a colour picture is taken with a warning and converted, and a one-bit picture is taken
// silently.
TEST_F(ConfigFormXEG4DTest, PictureFilesMustBe128By128)
{
    TXEG4D *panel = NewPanel();
    QTemporaryDir dir;
    // Writes a square BMP of one colour into the temporary directory and returns its path. The
    // directory and its files disappear at the end of the test.
    auto write = [&dir](const char *name, int size, QImage::Format format, bool white) {
        QImage image(size, size, format);
        image.fill(white ? Qt::white : Qt::black);
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    };
    const QString small = write("small.bmp", 64, QImage::Format_Mono, true);
    const QString colour = write("colour.bmp", 128, QImage::Format_RGB888, true);
    const QString mono = write("mono.bmp", 128, QImage::Format_Mono, true);
    const QString broken = dir.filePath(QStringLiteral("broken.bmp"));
    {
        // The file begins with the BMP signature but has no valid header after it, so decoding
        // must fail. The inner block closes the file, which puts its content on disk before the
        // form reads it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BM not a bitmap");
    }
    TConfigFormXEG4D form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.SetPageIdx(3);
    const QImage before = panel->Pages().GetItem(3).Picture().GetBitmap();
    // The answers are queued before the click because the click runs the whole exchange, file
    // question and message included, before it returns.
    ui.AnswerFile(small).Acknowledge(QStringLiteral("La dimension du bitmap devrait être 128x128!"));
    form.btnOpenFile->click();
    ui.AnswerFile(broken).Acknowledge(QStringLiteral("Impossible de charger le bitmap"));
    form.btnOpenFile->click();
    EXPECT_EQ(panel->Pages().GetItem(3).Picture().GetBitmap(), before);
    EXPECT_EQ(ui.Questions()[0].File.Title, QStringLiteral("Ouvrir fichier bitmap"));
    EXPECT_TRUE(ui.Questions()[0].File.FileMustExist);

    ui.AnswerFile(colour).Acknowledge(QStringLiteral("n’est pas au format 1 bit par pixel"));
    form.btnOpenFile->click();
    const QImage loaded = panel->Pages().GetItem(3).Picture().GetBitmap();
    EXPECT_EQ(loaded.size(), QSize(128, 128));
    EXPECT_EQ(loaded.format(), before.format());
    EXPECT_EQ(loaded.pixelColor(10, 10), QColor(Qt::white));
    EXPECT_NE(loaded, before);
    EXPECT_EQ(panel->Pages().GetItem(2).Picture().GetBitmap().pixelColor(10, 10), before.pixelColor(10, 10))
        << "only the shown page";
    // The file question alone adds one entry. A warning would add a second.
    const std::size_t asked = ui.Questions().size();
    ui.AnswerFile(mono);
    form.btnOpenFile->click();
    EXPECT_EQ(ui.Questions().size(), asked + 1) << "a one-bit picture raises no warning";

    const QString saved = dir.filePath(QStringLiteral("saved.bmp"));
    ui.AnswerFile(saved);
    form.btnSaveBitmap->click();
    // Reading the file back also proves that it was written: a QImage that fails to load has size
    // 0x0.
    EXPECT_EQ(QImage(saved).size(), QSize(128, 128));
    ASSERT_TRUE(form.CloseWith(mrOk));
}

TEST_F(ConfigFormXEG4DTest, ThePageEditorEditsACopyAndOnlyOkKeepsIt)
{
    TXEG4D *panel = NewPanel();
    TConfigFormXEG4D form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    form.SetPageIdx(5);
    // The page replaces its picture on OK: look it up afresh each time.
    auto picture = [panel]() -> TEdgeLitOledPicture & { return panel->Pages().GetItem(5).Picture(); };
    picture().Lines().GetLine(0).TextLeft = QStringLiteral("Salon");
    const QImage before = picture().GetBitmap();
    QString shown;
    // Cancel: whatever was typed, the page stays.
    OnNextModal<TEdgeLitBitmapEditorDialog>([&shown](TEdgeLitBitmapEditorDialog &editor) {
        shown = editor.TextEdit(0, 0)->text();
        QTest::keyClicks(editor.TextEdit(4, 1), QStringLiteral("Oublie"));
        QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
    });
    // The click returns only after the dialog has closed, so the callback has to be registered
    // beforehand, and it must press a button itself to let the test go on.
    QTest::mouseClick(form.btnOpenEditor, Qt::LeftButton);
    EXPECT_EQ(shown, QStringLiteral("Salon")) << "the editor opens on the shown page's picture";
    EXPECT_EQ(picture().GetBitmap(), before);
    EXPECT_TRUE(picture().Lines().GetLine(4).TextCenter.isEmpty());
    // OK: the page takes the composition, and the page view shows it.
    OnNextModal<TEdgeLitBitmapEditorDialog>([](TEdgeLitBitmapEditorDialog &editor) {
        QTest::keyClicks(editor.TextEdit(4, 1), QStringLiteral("Milieu"));
        QTest::mouseClick(editor.btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(form.btnOpenEditor, Qt::LeftButton);
    // This reference is taken after OK. One taken earlier would refer to the picture that has been
    // replaced.
    const TEdgeLitOledPicture &edited = picture();
    EXPECT_EQ(edited.Lines().GetLine(4).TextCenter, QStringLiteral("Milieu"));
    EXPECT_EQ(edited.Lines().GetLine(0).TextLeft, QStringLiteral("Salon"));
    EXPECT_NE(edited.GetBitmap(), before);
    // Both sides are brought to the same format first, because comparing two QImages also compares
    // their formats, and a pixmap does not keep the one-bit format of the page.
    EXPECT_EQ(form.imgLcd->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
              edited.GetBitmap().convertToFormat(QImage::Format_RGB32));
    ASSERT_TRUE(form.CloseWith(mrOk));
}

class EdgeLitDisplayFromMainWindowTest : public ProjectTest
{
protected:
    EdgeLitDisplayFromMainWindowTest()
    {
        store.Start();
        // The project fixture stands in for this type; the editor needs the real model.
        TModuleFactory::RegisterModelClass(XEG4D, nullptr);
        // Must follow the removal above, which would otherwise clear the entry just registered.
        RegisterModelClasses();
    }
    // Members are built before the constructor body runs, so this is in force when the classes are
    // registered and stays so for the whole test.
    TScopedUnreleasedModules admitAllTypes{true};
    TTemporarySettings store;
};

// Takes the full way from a saved project file through the main window to the editor, and checks
// that one key press opens exactly one form of the right class.
TEST_F(EdgeLitDisplayFromMainWindowTest, F6OpensTheEditor)
{
    TProject saved;
    saved.SetFileName(Path(QStringLiteral("house.tnp")));
    AddModule(saved, XEG4D, "40,41,42,43", 0x40, 6480);
    ASSERT_TRUE(saved.SaveToFile());
    TMainForm form;
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
    form.show();
    QApplication::setActiveWindow(&form);
    // Qt matches shortcuts only in the active window, so without this wait the key could go
    // nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TModule *module = form.Project().Modules().FindByAddress(0x40);
    ASSERT_TRUE(module);
    form.Selection().Modules = {module};
    // Brings the actions in line with the new selection at once, so the one behind F6 is ready
    // when the key arrives.
    form.UpdateActions();
    std::vector<std::string> opened;
    TShownWatcher<TConfigForm> watcher([&](TConfigForm &editor) {
        opened.push_back(editor.metaObject()->className());
        // The click is postponed to the event loop, so the editor has finished opening before it
        // is closed. Passing the editor as context drops the call if the form is destroyed first.
        QTimer::singleShot(0, &editor, [&editor] { editor.btnOK->click(); });
    });
    QTest::keyClick(&form, Qt::Key_F6);
    EXPECT_EQ(opened, std::vector<std::string>{"TConfigFormXEG4D"});
}

// Compares no pictures: it only requires that the form opens, can be shown on these tabs and
// closes with OK. Slot 1 is left unassigned and page index 2 chosen so that the first picture
// includes the message about the missing address.
TEST_F(ConfigFormXEG4DTest, Screenshots)
{
    TXEG4D *panel = NewPanel();
    panel->Addresses().StoreAddress(1, 0xFF);
    TConfigFormXEG4D form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    form.SetPageIdx(2);
    SaveScreenshot(form, "xeg4d_general");
    for (int tab = 1; tab <= 2; ++tab) {
        form.pcTouch->setCurrentIndex(tab);
        SaveScreenshot(form, tab == 1 ? "xeg4d_preferences" : "xeg4d_screensaver");
    }
    form.pageControl->setCurrentIndex(1);
    form.pcLeds->setCurrentIndex(2);
    SaveScreenshot(form, "xeg4d_feedback_colours");
    form.pcLeds->setCurrentIndex(4);
    SaveScreenshot(form, "xeg4d_led_preferences");
    ASSERT_TRUE(form.CloseWith(mrOk));
}

} // namespace config_form_xeg4d_test
