// The editors of the OLED glass panels: one page of four keys at a time, the
// address check of the page, the screensaver settings by build, the
// screensaver page following its sensor, the start page checks on closing,
// keys in dual mode, the page picture from a file, from the page editor and
// to a file, and the bytes a closed editor leaves in the image.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "core/ModuleInterfaces.h"
#include "core/PushButton.h"
#include "editors/BitmapEditorDialog.h"
#include "editors/ButtonModeFrame.h"
#include "editors/PowerSettingsFrame.h"
#include "editors/TemperatureFrames.h"
#include "models/OledGlassPanel.h"
#include "models/OledPicture.h"
#include "models/PushButtonsV2.h"
#include "models/XWS1.h"
#include "panel-editors/ConfigFormOLED.h"
#include "panel-editors/RemoteSensorFrames.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace oled_panel_editor_test {

// The names hold the decimal build and the values are the same number in hexadecimal: 0x163F is
// 5695, 0x1644 is 5700, 0x1650 is 5712. They mark steps in behaviour: the screensaver fields are
// shown from 5700 but read and written only by 5712 in these tests.
constexpr int Build5695 = 0x163F;
constexpr int Build5700 = 0x1644;
constexpr int Build5712 = 0x1650;

// Copies the raw image byte by byte, so it can be held against the same module's memory after an
// editor has changed it.
std::vector<std::uint8_t> Snapshot(const TModuleMemory &memory)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < memory.GetSize(); ++i)
        bytes.push_back(memory.GetByteRaw(i));
    return bytes;
}

// Maps each changed address to its old and new value; byte 750 going from 31 to 61 gives
// changed[750] = {31, 61}. The snapshot must be at least as long as the memory, because before is
// indexed without a check. Take both from the same module.
std::map<int, std::pair<int, int>> Differences(const std::vector<std::uint8_t> &before, const TModuleMemory &after)
{
    std::map<int, std::pair<int, int>> changed;
    for (int i = 0; i < after.GetSize(); ++i)
        if (before[static_cast<size_t>(i)] != after.GetByteRaw(i))
            changed[i] = {before[static_cast<size_t>(i)], after.GetByteRaw(i)};
    return changed;
}

// Lists only the visible tabs, in their order, since a tab that does not apply to a build can be
// hidden and still be counted by count().
QStringList Tabs(const QTabWidget *pages)
{
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i))
            tabs << pages->tabText(i);
    return tabs;
}

class OledPanelEditor : public ::testing::Test
{
protected:
    OledPanelEditor() { store.Start(); }

    // An XGL4E (or another OLED panel) at build Build with its five address
    // slots placed, its image encoded and decoded again.
    TOledGlassPanel_V2 *Panel(int build, TModuleType type = XGL4E)
    {
        // The address is computed before AddModel adds the module, so it uses the old count; the
        // line below needs count - 1 to reach the same value. The third module of an engine gets
        // 0x40 + 8 * 2 = 0x50. A step of 8 leaves room for the five slots of each panel.
        auto *panel = dynamic_cast<TOledGlassPanel_V2 *>(
            engine.AddModel(type, static_cast<std::uint8_t>(0x40 + 8 * engine.Modules().GetCount()), build));
        EXPECT_TRUE(panel);
        kit::PlaceModule(*panel, static_cast<std::uint8_t>(0x40 + 8 * (engine.Modules().GetCount() - 1)));
        // After this round trip the image is already in encoded form, so a snapshot taken next
        // differs after editing only by what the editor changed.
        panel->SaveToMemory();
        panel->LoadFromMemory();
        return panel;
    }
    // A temperature channel of another module, to list on the panel.
    TChannel *Sensor()
    {
        // Every call adds another panel to the engine, so repeated calls give different channels.
        TOledGlassPanel_V2 *other = Panel(Build5712, XGL4D);
        return other->GetSensor();
    }
    template <typename Form>
    void GoToPage(Form &form, int page)
    {
        // Moves forward only, and page counts from 0, so 2 is the page labelled "3/8". It must not
        // exceed 7: the button stops at the last page and the loop would never end. UpdateActions
        // is called by hand because the tests read enabled states without waiting for the event
        // loop.
        while (form.CurrentPage() < page)
            QTest::mouseClick(form.btnNextPage, Qt::LeftButton);
        form.UpdateActions();
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
};

TEST_F(OledPanelEditor, TabsOfBothFormsByBuild)
{
    struct TCase
    {
        // Build configures the panel and Second chooses the form class; they are separate because
        // both forms are opened on the same model type.
        int Build;
        bool Second;
        QStringList Outer;
        QStringList Touch;
    };
    // The full set of seven tabs for the newest build. Build 5695 is described from it: mid(0, 5)
    // takes the tabs up to "Navigation" and the feedback tab is appended, which leaves out
    // "Fonctionnement des boutons".
    const QStringList secondTouch{"Général", "Page d'accueil", "Eclairage", "Préférences", "Navigation",
                                  "Fonctionnement des boutons", "Fonctionnement de la rétroaction"};
    const std::vector<TCase> cases = {
        {0x1350, false, {"Panneau tactile", "Température", "Compteurs d'énergie", "Programmes"},
         {"Général", "Eclairage", "Préférences", "Navigation", "Fonctionnement de la rétroaction"}},
        {Build5695, true, {"Panneau tactile", "Température", "Compteurs d'énergie", "Capteurs analogiques", "Programmes"},
         secondTouch.mid(0, 5) + QStringList{"Fonctionnement de la rétroaction"}},
        {Build5712, true, {"Panneau tactile", "Température", "Compteurs d'énergie", "Capteurs analogiques", "Programmes"},
         secondTouch},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Build);
        TOledGlassPanel_V2 *panel = Panel(c.Build);
        // Both forms are handled through the base class, so the same checks run on either and only
        // the expected values vary with c.Second or the build.
        std::unique_ptr<TConfigFormOLED> form = c.Second ? std::make_unique<TConfigFormOLED_V2>(nullptr, panel)
                                                         : std::make_unique<TConfigFormOLED>(nullptr, panel);
        ASSERT_TRUE(form->FormCreate());
        form->show();
        // Only as many tabs as the case names are compared; tabs that follow them do not matter
        // here.
        EXPECT_EQ(Tabs(form->pctrlConfiguration).mid(0, c.Outer.size()), c.Outer);
        // The touch parts go on a panel without touch controller.
        QStringList touch = Tabs(form->pctrlTouchPanel);
        touch.removeAll(QStringLiteral("Sensibilité"));
        EXPECT_EQ(touch, c.Touch);
        EXPECT_EQ(form->cbLanguage->itemText(0), c.Second ? QStringLiteral("Anglais") : QStringLiteral("English (default)"));
        EXPECT_EQ(form->cbLanguage->itemText(3), c.Second ? QStringLiteral("Espagnol") : QStringLiteral("Espanõl"));
        EXPECT_EQ(form->chkUseInfrared->text(),
                  c.Second ? QStringLiteral("Activer le récepteur infrarouge") : QStringLiteral("Capteur infrarouge activé"));
        // The wording follows the build, not the form: at 5695 the option speaks of a screen that
        // is off, in the other two cases of a dimmed screen as well.
        EXPECT_EQ(form->chkActionOnWake->text(),
                  c.Build == Build5695
                      ? QStringLiteral("Commander les boutons immédiatement, même si l'écran est éteint")
                      : QStringLiteral("Commander les boutons immédiatement, même si l'écran est en luminosité diminuée ou éteint"));
        // isHidden() tells whether the control itself was hidden. isVisible() would also be false
        // just because its tab is not the current one. With a limit of 5700, builds 0x1350 and
        // 5695 hide both fields and 5712 shows them.
        EXPECT_EQ(!form->txtScreensaverTime->isHidden(), c.Build >= Build5700);
        EXPECT_EQ(!form->cbScreensaverPage->isHidden(), c.Build >= Build5700);
        EXPECT_EQ(!form->chkShowMemo->isHidden(), c.Second);
        SaveScreenshot(*form, c.Second ? (c.Build == Build5712 ? "oled_v2_editor" : "oled_v2_editor_5695") : "oled_editor");
        form->pctrlTouchPanel->setCurrentWidget(form->tsPreferences);
        SaveScreenshot(*form, c.Second ? (c.Build == Build5712 ? "oled_v2_preferences" : "oled_v2_preferences_5695")
                                       : "oled_preferences");
        form->pctrlTouchPanel->setCurrentWidget(form->tsLighting);
        SaveScreenshot(*form, c.Second ? "oled_v2_lighting" : "oled_lighting");
        form->pctrlTouchPanel->setCurrentWidget(form->tsGeneral);
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
}

TEST_F(OledPanelEditor, APageWhoseAddressSlotIsMissingCannotBeShown)
{
    TOledGlassPanel_V2 *panel = Panel(Build5712);
    // 0xFF marks a slot without address. Each of the first slots serves two pages, so emptying
    // slot 1 blocks pages 3 and 4 and leaves the others usable.
    panel->Addresses().SetAddress(1, 0xFF);
    TConfigFormOLED_V2 form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    form.UpdateActions();
    EXPECT_EQ(form.lblPage->text(), QStringLiteral("1/8"));
    EXPECT_FALSE(form.actPreviousPage->isEnabled());
    EXPECT_TRUE(form.chkShowPage->isEnabled());
    EXPECT_FALSE(form.lblAssignAddress->isVisibleTo(&form));
    GoToPage(form, 2);
    EXPECT_EQ(form.lblPage->text(), QStringLiteral("3/8"));
    // Key labels follow the page: the first is page index * 4 + 1, here 2 * 4 + 1 = 9, and the
    // fourth is 12.
    EXPECT_EQ(form.lblButton[0]->text(), QStringLiteral("Bouton 9"));
    EXPECT_EQ(form.chkLedBacklight[3]->text(), QStringLiteral("Bouton 12"));
    EXPECT_FALSE(form.chkShowPage->isEnabled());
    EXPECT_TRUE(form.lblAssignAddress->isVisibleTo(&form));
    EXPECT_EQ(form.lblAssignAddress->text(),
              QStringLiteral("L'adresse de la page 3-4 n'a pas été assignée, vous ne pouvez pas effectuer des "
                             "modifications jusqu'à ce qu'une adresse soit assignée."));
    SaveScreenshot(form, "oled_v2_page_without_address");
    // Index 4 is page 5, which belongs to the next slot. That one has an address, so the controls
    // must become usable again after the blocked pages.
    GoToPage(form, 4);
    EXPECT_TRUE(form.chkShowPage->isEnabled());
    GoToPage(form, 7);
    EXPECT_FALSE(form.actNextPage->isEnabled());
    // A click on the disabled button at the last page must not run past index 7.
    QTest::mouseClick(form.btnNextPage, Qt::LeftButton);
    EXPECT_EQ(form.CurrentPage(), 7);
    ASSERT_TRUE(form.CloseWith(mrOk));
}

TEST_F(OledPanelEditor, NamesBacklightsAndScreensaverTimeChangeExactlyTheirBytes)
{
    TOledGlassPanel_V2 *panel = Panel(Build5712);
    // Taken before the form exists, so that changes made by merely opening and closing the editor
    // would show up in the difference too.
    const std::vector<std::uint8_t> before = Snapshot(panel->Memory());
    TConfigFormOLED_V2 form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    // Page index 1 holds the model's buttons 4 to 7, so txtButton[0] belongs to Button(4),
    // txtButton[3] to Button(7) and the second backlight box to Button(5).
    GoToPage(form, 1);
    form.txtButton[0]->setText(QStringLiteral("Salon"));
    form.txtButton[3]->setText(QStringLiteral("Cuisine"));
    QTest::mouseClick(form.chkLedBacklight[1], Qt::LeftButton);
    form.txtScreensaverTime->setValue(30);
    // Back to page 1: page 2 was stored on the way.
    QTest::mouseClick(form.btnPreviousPage, Qt::LeftButton);
    // The page on screen is now page 1, untouched. The edits below can only have reached the model
    // because turning the page stored page 2.
    ASSERT_TRUE(form.CloseWith(mrOk));

    EXPECT_EQ(panel->Button(4)->GetCaption(), QStringLiteral("Salon"));
    EXPECT_EQ(panel->Button(7)->GetCaption(), QStringLiteral("Cuisine"));
    EXPECT_TRUE(panel->Button(5)->GetBacklight());
    EXPECT_EQ(panel->GetScreensaverTime(), 30);
    std::map<int, std::pair<int, int>> changed = Differences(before, panel->Memory());
    // The time shares its byte with another bit. 30 shifted left by one is 60, and the old bit 0
    // is added: 60 if it was clear, 61 if it was set. The entry is then removed so the loop below
    // can treat all that is left alike.
    ASSERT_EQ(changed.count(750), 1u);
    EXPECT_EQ(changed[750].second, 60 + (before[750] & 1)) << "time in bits 1-7, terminator in bit 0";
    changed.erase(750);
    // The temperature pages flag (bit 5 of 756) is the module's as read: no
    // sensor list changed.
    EXPECT_EQ(changed.count(756), 0u);
    // Everything else lies in the records of buttons 5-8 (20 bytes each).
    ASSERT_FALSE(changed.empty());
    for (const auto &[address, values] : changed)
        EXPECT_TRUE(address >= 4 * 20 && address < 8 * 20) << address << ": " << values.first << " -> " << values.second;
}

TEST_F(OledPanelEditor, TheScreensaverSettingsAreLoadedAndSavedFromBuild5712Only)
{
    // Build 5700 shows the fields without connecting them to the model. With 40 stored, the form
    // shows 15 and the first page code, and after 90 is entered the model still holds 40 and the
    // clock. At 5712 the form shows 40 and the model ends with 90.
    for (const int build : {Build5700, Build5712}) {
        SCOPED_TRACE(build);
        TOledGlassPanel_V2 *panel = Panel(build);
        panel->SetScreensaverTime(40);
        panel->ScreensaverPage = scrsvrpClock;
        TConfigFormOLED_V2 form(nullptr, panel);
        ASSERT_TRUE(form.FormCreate());
        EXPECT_FALSE(form.txtScreensaverTime->isHidden());
        EXPECT_EQ(form.txtScreensaverTime->value(), build == Build5712 ? 40 : 15);
        EXPECT_EQ(form.SelectedScreensaverCode(), build == Build5712 ? int(scrsvrpClock) : form.ScreensaverCodes().front());
        form.txtScreensaverTime->setValue(90);
        form.SelectScreensaverCode(scrsvrpStartupPage);
        ASSERT_TRUE(form.CloseWith(mrOk));
        EXPECT_EQ(panel->GetScreensaverTime(), build == Build5712 ? 90 : 40);
        EXPECT_EQ(panel->ScreensaverPage, build == Build5712 ? scrsvrpStartupPage : scrsvrpClock);
    }
}

TEST_F(OledPanelEditor, TheScreensaverPageFollowsItsSensorWhenItMoves)
{
    TOledGlassPanel_V2 *panel = Panel(Build5712);
    TRemoteSensors &sensors = panel->GetRemoteSensors();
    std::vector<TChannel *> channels;
    // Remote sensors take codes from 5 in list order, so sensor index i has code 5 + i and four of
    // them fill 5 to 8. Code 4 is there because the panel's own sensor is visible; 21 and 22 stay
    // when no sensor is listed.
    for (int i = 0; i < 4; ++i) {
        channels.push_back(Sensor());
        sensors.Add(channels.back(), true);
    }
    panel->SetLocalSensorVisible(true);
    TConfigFormOLED_V2 form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(form.ScreensaverCodes(), (std::vector<int>{4, 5, 6, 7, 8, 21, 22}));
    EXPECT_EQ(form.cbScreensaverPage->count(), 7);

    // Sensor 2 (code 6) moves up: the choice follows it to code 5.
    form.SelectScreensaverCode(6);
    // Extract hands the entry over to the caller and Insert takes it back, so the target index
    // counts in the list without that entry. The form is not told by this; each use is followed by
    // OnListChanged.
    auto move = [&](int from, int to) {
        auto entry = sensors.Extract(sensors.GetSensor(from));
        sensors.Insert(to, std::move(entry));
    };
    move(1, 0);
    // The list is changed first and the form is told afterwards, with the index the sensor had
    // before the move. From index 1 the form can work out the old code 6 and follow it to 5.
    form.OnListChanged(TConfigFormOLED::TPageList::RemoteSensors, TConfigFormOLED::lcMovedUp, 1);
    EXPECT_EQ(form.SelectedScreensaverCode(), 5);
    // Another sensor moving leaves the choice where it is.
    move(3, 2);
    form.OnListChanged(TConfigFormOLED::TPageList::RemoteSensors, TConfigFormOLED::lcMovedUp, 3);
    EXPECT_EQ(form.SelectedScreensaverCode(), 5);
    // The followed sensor now stands at index 0; moving it to 1 must take the choice from code 5
    // to 6. This covers the downward direction.
    move(0, 1);
    form.OnListChanged(TConfigFormOLED::TPageList::RemoteSensors, TConfigFormOLED::lcMovedDown, 0);
    EXPECT_EQ(form.SelectedScreensaverCode(), 6);
    // A page that went away: the start page.
    form.SelectScreensaverCode(8);
    // Code 8 is index 3, the last of four sensors. Once removed, its code names no page, so the
    // choice cannot follow and falls back to the start page.
    sensors.Remove(sensors.GetSensor(3));
    form.OnListChanged(TConfigFormOLED::TPageList::RemoteSensors, TConfigFormOLED::lcHidden, 3);
    EXPECT_EQ(form.SelectedScreensaverCode(), int(scrsvrpStartupPage));
    ASSERT_TRUE(form.CloseWith(mrOk));
    EXPECT_EQ(panel->ScreensaverPage, scrsvrpStartupPage);
}

// The rows of Part's tree whose sensor is Channel, selected alone.
void SelectSensor(TRemoteSensorPart &part, const TChannel *channel)
{
    // The old selection is cleared first because the loop only adds rows. Rows are matched by
    // channel pointer, and a channel that is not listed leaves nothing selected. UpdateActions
    // then brings the part's buttons up to date without waiting for the event loop.
    part.Tree->clearSelection();
    for (int row = 0; row < static_cast<int>(part.Rows().size()); ++row)
        if (part.Rows()[static_cast<size_t>(row)].Sensor == channel)
            part.Tree->selectionModel()->select(part.Model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    part.UpdateActions();
}

void SelectRow(QTreeView *view, int row)
{
    // ClearAndSelect replaces the old selection. Unlike SelectSensor it does not refresh any
    // action, so the caller must do so before using one.
    view->selectionModel()->select(view->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The sensor, counter and analog tabs hold their lists, and what is shown
// there becomes a screensaver page at once; a moved sensor takes the
// screensaver choice with it.
TEST_F(OledPanelEditor, TheSensorCounterAndAnalogTabsFeedTheScreensaverPages)
{
    TOledGlassPanel_V2 *panel = Panel(Build5712);
    // With the own sensor hidden, code 4 is absent and the list starts with just 21 and 22, so
    // each code that appears later comes from a step of this test.
    panel->SetLocalSensorVisible(false);
    TChannel *first = Sensor();
    TChannel *second = Sensor();
    auto *inputs = dynamic_cast<TXDI7 *>(engine.AddModel(XDI7, 0x30, 0x1410));
    // The input gets its pulse count before the form is created; this is the channel looked up
    // among the counters further down.
    inputs->Button(0)->GetPowerSettings()->Pulses = 10;
    auto *meteo = dynamic_cast<TXWS1 *>(engine.AddModel(XWS1, 0x50));
    TConfigFormOLED_V2 form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    ASSERT_TRUE(form.RemoteSensors && form.EnergyCounters && form.RemoteAnalogSensors);
    EXPECT_EQ(form.RemoteSensors->parentWidget(), form.tsSensors);
    EXPECT_EQ(form.EnergyCounters->parentWidget(), form.tsEnergyCounters);
    EXPECT_EQ(form.RemoteAnalogSensors->parentWidget(), form.tsAnalogSensors);
    EXPECT_EQ(form.ScreensaverCodes(), (std::vector<int>{21, 22}));

    // "Capteurs": two remote sensors shown.
    form.pctrlConfiguration->setCurrentWidget(form.tsTemperature);
    form.pctrlTemperature->setCurrentWidget(form.tsSensors);
    // One sensor is shown at a time and the action's state is asserted first, because triggering a
    // disabled action does nothing and the failure would only appear later. The order fixes the
    // codes: first gets 5, second gets 6.
    for (TChannel *sensor : {first, second}) {
        SelectSensor(*form.RemoteSensors, sensor);
        ASSERT_TRUE(form.RemoteSensors->actShow->isEnabled());
        form.RemoteSensors->actShow->trigger();
    }
    SaveScreenshot(form, "oled_v2_sensors");
    EXPECT_EQ(form.ScreensaverCodes(), (std::vector<int>{5, 6, 21, 22}));
    // The second sensor's page is the screensaver; it moves up and the choice follows.
    form.SelectScreensaverCode(6);
    SelectSensor(*form.RemoteSensors, second);
    ASSERT_TRUE(form.RemoteSensors->btnListUp->isEnabled());
    // This goes through the real button, so it also covers the link between the list part and the
    // form that the test above replaces with a direct OnListChanged call. The second sensor
    // becomes index 0 and its code drops from 6 to 5.
    QTest::mouseClick(form.RemoteSensors->btnListUp, Qt::LeftButton);
    EXPECT_EQ(panel->GetRemoteSensors().GetSensor(0)->Sensor, second);
    EXPECT_EQ(form.SelectedScreensaverCode(), 5);

    // "Compteurs d'énergie": the counting input shown.
    form.pctrlConfiguration->setCurrentWidget(form.tsEnergyCounters);
    const auto &counters = form.EnergyCounters->Rows();
    // The row is found by its channel, so the test does not depend on how the list is sorted. The
    // distance from the beginning is the row number in the view.
    const auto counter = std::find_if(counters.begin(), counters.end(),
                                      [&](const auto &row) { return row.Channel == inputs->Button(0); });
    ASSERT_NE(counter, counters.end());
    SelectRow(form.EnergyCounters->VTC, static_cast<int>(counter - counters.begin()));
    form.EnergyCounters->UpdateActions();
    form.EnergyCounters->actShow->trigger();
    SaveScreenshot(form, "oled_v2_energy_counters");
    // The first energy counter takes code 0, ahead of the sensor codes, and leaves those
    // unchanged.
    EXPECT_EQ(form.ScreensaverCodes(), (std::vector<int>{0, 5, 6, 21, 22}));

    // "Capteurs analogiques": the meteo station's rain sensor shown.
    form.pctrlConfiguration->setCurrentWidget(form.tsAnalogSensors);
    SelectSensor(*form.RemoteAnalogSensors, meteo->RainSensor());
    form.RemoteAnalogSensors->actShow->trigger();
    SaveScreenshot(form, "oled_v2_analog_sensors");
    // The rain sensor's page has code 17, between the remote sensors and the fixed pages. The
    // choice made earlier is still 5, although codes were added both before and after it.
    EXPECT_EQ(form.ScreensaverCodes(), (std::vector<int>{0, 5, 6, 17, 21, 22}));
    EXPECT_EQ(form.SelectedScreensaverCode(), 5);

    ASSERT_TRUE(form.CloseWith(mrOk));
    // The three values are read from the panel after closing, which shows that the choice and the
    // page flags derived from the lists reached the model.
    EXPECT_EQ(panel->ScreensaverPage, 5);
    EXPECT_TRUE(panel->TemperaturePages);
    EXPECT_TRUE(panel->AnalogPages);
}

// The first form holds the sensor and counter lists too (no analog list);
// a sensor shown there makes the temperature pages exist.
TEST_F(OledPanelEditor, TheFirstFormHoldsTheSensorAndCounterLists)
{
    TOledGlassPanel_V2 *panel = Panel(0x1350);
    panel->SetLocalSensorVisible(false);
    TChannel *sensor = Sensor();
    TConfigFormOLED form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    ASSERT_TRUE(form.RemoteSensors && form.EnergyCounters);
    // No analog list may exist in this form, so code shared by both forms has to test
    // RemoteAnalogSensors before using it.
    EXPECT_FALSE(form.RemoteAnalogSensors);
    EXPECT_EQ(form.RemoteSensors->parentWidget(), form.tsSensors);
    EXPECT_EQ(form.EnergyCounters->parentWidget(), form.tsEnergyCounters);
    // With the own sensor hidden and no remote sensor shown there is no temperature page, so it
    // cannot be picked as start page. The same call after a sensor has been shown must enable the
    // choice.
    form.UpdateActions();
    EXPECT_FALSE(form.radioStartTemperature->isEnabled());
    form.pctrlConfiguration->setCurrentWidget(form.tsTemperature);
    SelectSensor(*form.RemoteSensors, sensor);
    form.RemoteSensors->actShow->trigger();
    SaveScreenshot(form, "oled_sensors");
    form.pctrlConfiguration->setCurrentWidget(form.tsEnergyCounters);
    SaveScreenshot(form, "oled_energy_counters");
    form.UpdateActions();
    EXPECT_TRUE(form.radioStartTemperature->isEnabled());
    ASSERT_TRUE(form.CloseWith(mrOk));
    EXPECT_TRUE(panel->TemperaturePages);
}

TEST_F(OledPanelEditor, ClosingAsksToResetAStartPageThatCannotBeShown)
{
    TOledGlassPanel_V2 *panel = Panel(Build5712);
    panel->StartPage = 1;
    TConfigFormOLED_V2 form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    // The panel has no energy counter, so this start page has nothing to show. Each scripted
    // answer names a piece of the expected question, which ties the reply to the right message.
    form.radioStartEnergy->setChecked(true);
    ui.Answer(mrNo, QStringLiteral("aucun compteur d'énergie n'est défini"));
    // Answering no keeps the form open with the choice as it was, so the user can correct it.
    EXPECT_FALSE(form.CloseWith(mrOk));
    EXPECT_TRUE(form.radioStartEnergy->isChecked());

    // Temperature with the own sensor page hidden and no remote sensor.
    form.radioStartTemperature->setChecked(true);
    panel->SetLocalSensorVisible(false);
    form.UpdateActions();
    EXPECT_FALSE(form.radioStartTemperature->isEnabled());
    ui.Answer(mrNo, QStringLiteral("mais ce dernier est caché"));
    EXPECT_FALSE(form.CloseWith(mrOk));
    // Answering yes resets the start page and lets the form close. The same form is closed twice,
    // so the refused attempt must not have changed the choice.
    ui.Answer(mrYes, QStringLiteral("mais ce dernier est caché"));
    ASSERT_TRUE(form.CloseWith(mrOk));
    EXPECT_EQ(panel->StartPage, 1);
    EXPECT_FALSE(panel->TemperaturePages);

    TOledGlassPanel_V2 *other = Panel(Build5712);
    // This panel starts at 0 on purpose. The first one already held 1, so its result could not
    // tell a reset to the old value from a reset to 1; here the reset gives 1, not 0.
    other->StartPage = 0;
    TConfigFormOLED_V2 second(nullptr, other);
    ASSERT_TRUE(second.FormCreate());
    second.radioStartEnergy->setChecked(true);
    ui.Answer(mrYes, QStringLiteral("aucun compteur d'énergie n'est défini"));
    ASSERT_TRUE(second.CloseWith(mrOk));
    EXPECT_EQ(other->StartPage, 1);
}

// A start page the module already held, though it cannot be shown, is the
// module's own: the form closes without a question and keeps it.
TEST_F(OledPanelEditor, AStoredStartPageThatCannotBeShownClosesUnchanged)
{
    TOledGlassPanel_V2 *panel = Panel(Build5712);
    // 2 is the energy start page, and no counter is defined. The previous test gets a question for
    // the same state, but there it was chosen in the form; here nothing was changed, so closing
    // must not ask.
    panel->StartPage = 2;
    TConfigFormOLED_V2 form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    EXPECT_TRUE(form.radioStartEnergy->isChecked());
    ASSERT_TRUE(form.CloseWith(mrOk));
    EXPECT_EQ(panel->StartPage, 2);
    // Without this check a question asked and answered along the way could go unnoticed.
    EXPECT_TRUE(ui.Questions().empty());
}

TEST_F(OledPanelEditor, AKeyInDualModeKeepsItsResponseTimeLocked)
{
    TOledGlassPanel_V2 *panel = Panel(Build5712);
    // The mode is reached through the IButtonMode interface, which the key must implement; the
    // assertion stops the test if it does not.
    auto *first = dynamic_cast<IButtonMode *>(panel->Button(0));
    ASSERT_TRUE(first);
    // The pair is built in the model before the form opens: key 0 has response time 2, mode 1, and
    // key 1 as its second channel. Key 0 is then the one in dual mode and key 1 the one it claims.
    panel->Button(0)->SetResponseTime(2);
    first->SetButtonMode(1);
    first->SetSecondChannelId(panel->Button(1)->GetChannelIdx());
    TConfigFormOLED_V2 form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    // The locked box still shows the stored index 2, so the user sees the value but cannot change
    // it.
    EXPECT_FALSE(form.cbResponseTime[0]->isEnabled());
    EXPECT_EQ(form.cbResponseTime[0]->currentIndex(), 2);
    EXPECT_EQ(form.ModePicture(0), TConfigFormOLED_V2::DualModePicture);
    EXPECT_TRUE(form.imgDualMulti[0]->toolTip().startsWith(QStringLiteral("Ce bouton est configuré en mode double")));
    // The second key is claimed: no "disabled" in its list.
    EXPECT_EQ(form.ModePicture(1), TConfigFormOLED_V2::ClaimedPicture);
    EXPECT_TRUE(form.cbResponseTime[1]->isEnabled());
    EXPECT_EQ(form.cbResponseTime[1]->findText(QStringLiteral("Désactivé")), -1);
    // Key 2 belongs to no pair and keeps the "disabled" entry, which shows that the entry is
    // removed for the claimed key alone. ModePicture gives -1 for a key without picture.
    EXPECT_NE(form.cbResponseTime[2]->findText(QStringLiteral("Désactivé")), -1);
    EXPECT_EQ(form.ModePicture(2), -1);
    SaveScreenshot(form, "oled_v2_dual_mode");

    // A mode set back to normal shows the page again.
    first->SetButtonMode(0);
    first->ResetChannelIds();
    ASSERT_TRUE(form.ButtonModes->OnChange);
    form.ButtonModes->OnChange();
    EXPECT_TRUE(form.cbResponseTime[0]->isEnabled());
    EXPECT_EQ(form.ModePicture(0), -1);
    // The response time set before the dual mode is still there when the lock is lifted.
    EXPECT_EQ(form.cbResponseTime[0]->currentIndex(), 2);

    // A key in dual mode cannot take another response time.
    first->SetButtonMode(1);
    first->SetSecondChannelId(panel->Button(1)->GetChannelIdx());
    form.cbResponseTime[0]->setCurrentIndex(3);
    // setCurrentIndex does not emit activated; only a user's choice does. The signal is sent by
    // hand so that the handler runs, and it puts the box on index 0 instead of the chosen 3.
    emit form.cbResponseTime[0]->activated(3);
    EXPECT_EQ(form.cbResponseTime[0]->currentIndex(), 0);
    ASSERT_TRUE(form.CloseWith(mrOk));
}

TEST_F(OledPanelEditor, PictureFilesOfAnotherSizeAreRefusedAndTheEditorSetsThePage)
{
    QTemporaryDir folder;
    // The height is right and only the width is wrong, so a check of the height alone would let
    // this file through.
    QImage small(64, 32, QImage::Format_RGB32);
    small.fill(Qt::white);
    const QString smallFile = folder.filePath(QStringLiteral("small.bmp"));
    ASSERT_TRUE(small.save(smallFile, "BMP"));
    QImage page(128, 32, QImage::Format_RGB32);
    page.fill(Qt::black);
    // One white pixel on black marks this file: it shows later whether the page still holds the
    // loaded bitmap or has been drawn anew.
    page.setPixel(5, 5, qRgb(255, 255, 255));
    const QString pageFile = folder.filePath(QStringLiteral("page.bmp"));
    ASSERT_TRUE(page.save(pageFile, "BMP"));

    for (const bool second : {true, false}) {
        SCOPED_TRACE(second);
        TOledGlassPanel_V2 *panel = Panel(second ? Build5712 : 0x1350);
        // A reference into the panel's own page, so every check below sees what the form has done
        // to the model without fetching it again.
        TOledPicture &picture = panel->Pages().GetPage(0).Picture();
        // The text is an element beside the bitmap. It is there to show whether loading a file
        // also clears the composition.
        picture.SetText(1, QStringLiteral("Texte"));
        const QImage before = picture.Bitmap().copy();
        std::unique_ptr<TConfigFormOLED> form = second ? std::make_unique<TConfigFormOLED_V2>(nullptr, panel)
                                                       : std::make_unique<TConfigFormOLED>(nullptr, panel);
        ASSERT_TRUE(form->FormCreate());
        form->show();

        // 64 x 32: ignored by the second form, reported by the first; the page stays.
        ui.AnswerFile(smallFile);
        if (!second)
            ui.Acknowledge(QStringLiteral("64 x 32"));
        QTest::mouseClick(form->btnBrowseBitmap, Qt::LeftButton);
        // The first form also shows a message about the size, so its file question is the second
        // from the end; the second form asks nothing more, so there it is the last one.
        EXPECT_EQ(ui.Questions()[ui.Questions().size() - (second ? 1 : 2)].File.Title, QStringLiteral("Ouvrir fichier bitmap"));
        EXPECT_EQ(picture.Bitmap(), before);
        EXPECT_EQ(picture.GetText(1), QStringLiteral("Texte"));

        // 128 x 32: the page takes it; the second form clears the composition.
        ui.AnswerFile(pageFile);
        QTest::mouseClick(form->btnBrowseBitmap, Qt::LeftButton);
        EXPECT_TRUE(picture.Bitmap().pixel(5, 5) == qRgb(255, 255, 255));
        EXPECT_EQ(picture.GetText(1), second ? QString() : QStringLiteral("Texte"));

        // The page editor: Cancel leaves the page, OK puts the composition in.
        const QImage loaded = picture.Bitmap().copy();
        // The handler is set before the click because the editor is modal and the click returns
        // only after it has closed. The text typed before Cancel must leave no trace in the page.
        OnNextModal<TBitmapEditorDialog>([](TBitmapEditorDialog &editor) {
            QTest::keyClicks(editor.txtCenter, QStringLiteral("Oublie"));
            QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(form->btnEditBitmap, Qt::LeftButton);
        EXPECT_EQ(picture.Bitmap(), loaded);
        OnNextModal<TBitmapEditorDialog>([](TBitmapEditorDialog &editor) {
            // setText replaces what the box holds, where typed keys would be added to it. With the
            // first form the page still has "Texte" in this slot.
            editor.txtCenter->setText(QStringLiteral("Salon"));
            QTest::mouseClick(editor.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(form->btnEditBitmap, Qt::LeftButton);
        EXPECT_EQ(picture.GetText(1), QStringLiteral("Salon"));
        EXPECT_FALSE(picture.Bitmap().pixel(5, 5) == qRgb(255, 255, 255)) << "the composition replaced the file's page";

        // Saved as a 128 x 32 bitmap.
        const QString saved = folder.filePath(second ? QStringLiteral("out2.bmp") : QStringLiteral("out1.bmp"));
        ui.AnswerFile(saved);
        QTest::mouseClick(form->btnSaveBitmap, Qt::LeftButton);
        EXPECT_EQ(ui.Questions().back().File.Filter, QStringLiteral("Windows Bitmap 128x32 (*.bmp)|*.bmp"));
        EXPECT_TRUE(ui.Questions().back().File.ConfirmOverwrite);
        QImage written(saved);
        EXPECT_EQ(written.size(), QSize(128, 32));
        // An image read from a file may come back in another pixel format, and QImage compares
        // formats as well as pixels, so it is converted before the comparison.
        EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), picture.Bitmap());
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
}

TEST_F(OledPanelEditor, AllBacklightsOfThePageAndThePanelSettingsReachTheModel)
{
    TOledGlassPanel_V2 *panel = Panel(Build5712);
    // The three settings are given values that differ from those entered later, so each later
    // check proves a change and not a value that was there from the start.
    panel->OledIntensity = 1;
    panel->Language = 4;
    panel->Screensaver = false;
    TConfigFormOLED_V2 form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    EXPECT_EQ(form.tbOledIntensity->value(), 1);
    EXPECT_EQ(form.cbLanguage->currentText(), QStringLiteral("Allemand"));
    EXPECT_TRUE(form.radioScreenOff->isChecked());
    // The action covers the four keys of the page on screen. Button 4, the first key of the next
    // page, is checked after closing and must still have its backlight off.
    form.actEnableAllBacklights->trigger();
    for (QCheckBox *box : form.chkLedBacklight)
        EXPECT_TRUE(box->isChecked());
    form.tbOledIntensity->setValue(4);
    form.radioDimScreen->setChecked(true);
    form.chkGroupScroll->setChecked(true);
    // The last-page choice is stored as start page 0.
    form.radioStartLastPage->setChecked(true);
    ASSERT_TRUE(form.CloseWith(mrOk));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(panel->Button(i)->GetBacklight()) << i;
    EXPECT_FALSE(panel->Button(4)->GetBacklight());
    EXPECT_EQ(panel->OledIntensity, 4);
    EXPECT_TRUE(panel->Screensaver);
    EXPECT_TRUE(panel->GroupScroll);
    // Screensaver was false with "screen off" checked and is true after choosing the dimmed
    // screen, so the flag tells dimming from switching off.
    EXPECT_EQ(panel->StartPage, 0);
}

TEST_F(OledPanelEditor, LeavingThePageControlsStoresThePage)
{
    // The first form stores on leaving "Général", the second on leaving "Panneau tactile".
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second);
        TOledGlassPanel_V2 *panel = Panel(second ? Build5712 : 0x1350);
        std::unique_ptr<TConfigFormOLED> form = second ? std::make_unique<TConfigFormOLED_V2>(nullptr, panel)
                                                       : std::make_unique<TConfigFormOLED>(nullptr, panel);
        ASSERT_TRUE(form->FormCreate());
        form->show();
        form->txtButton[2]->setText(QStringLiteral("Entrée"));
        form->chkShowPage->setChecked(false);
        // The two forms store at different moments, so each round leaves a different tab: the
        // first form changes the inner tab, the second changes the outer one.
        if (second)
            form->pctrlConfiguration->setCurrentWidget(form->tsTemperature);
        else
            form->pctrlTouchPanel->setCurrentWidget(form->tsLighting);
        // These checks stand before CloseWith, because closing stores the page as well and would
        // hide a form that does nothing on leaving the tab.
        EXPECT_EQ(panel->Button(2)->GetCaption(), QStringLiteral("Entrée"));
        EXPECT_FALSE(panel->Pages().GetPage(0).Visible);
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
}

TEST_F(OledPanelEditor, BeforeTheScreensaverSettingsActionOnWakeNeedsTheScreenOff)
{
    TOledGlassPanel_V2 *panel = Panel(Build5695);
    // A true Screensaver opens the form with the dimmed screen chosen, the state in which this
    // build does not offer action on wake.
    panel->Screensaver = true;
    TConfigFormOLED_V2 form(nullptr, panel);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    form.UpdateActions();
    EXPECT_FALSE(form.chkActionOnWake->isEnabled());
    // The choice is switched to off and back to dimmed, so the check box must follow in both
    // directions and not just become available once.
    QTest::mouseClick(form.radioScreenOff, Qt::LeftButton);
    EXPECT_TRUE(form.chkActionOnWake->isEnabled());
    QTest::mouseClick(form.radioDimScreen, Qt::LeftButton);
    EXPECT_FALSE(form.chkActionOnWake->isEnabled());
    ASSERT_TRUE(form.CloseWith(mrOk));
    // The last choice was the dimmed screen, so the flag ends as it began although it was changed
    // in between.
    EXPECT_TRUE(panel->Screensaver);
}

} // namespace oled_panel_editor_test
