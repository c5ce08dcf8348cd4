// The sensitivity parts on their own models: which preset a stored set is
// taken for depends on the panel's touch print, the edge-lit part does the
// same over its advanced set; the full local-control part of the OLED
// panels with its remote-sensor switch; and a module with two thermostat
// channels, whose last one every part edits.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "core/CapParameters.h"
#include "core/ModuleInterfaces.h"
#include "editors/Cap1188AdvSensFrame.h"
#include "editors/Cap1188SensFrame.h"
#include "editors/ConfigFormXGL.h"
#include "editors/TemperatureFrames.h"
#include "models/EdgeLit.h"
#include "models/GlassPanel.h"
#include "models/OledGlassPanel.h"
#include "models/Thermostat.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>

namespace touch_and_thermostat_parts_test {

// The preset of Kind a panel of Revision offers.
std::unique_ptr<TCapParameters> PresetOf(kit::TKitEngine &engine, TModuleType type, std::uint8_t revision,
                                         TTouchSensitivity kind)
{
    // Adds a helper panel at 0x70, apart from the tested one at 0x40, just to ask it for a preset.
    // The revision has to be set first because the presets depend on it. The caller owns the
    // returned set, and a kind other than minimum or maximum yields the medium one.
    auto *panel = dynamic_cast<ICapParameters *>(engine.AddModel(type, 0x70, 5129));
    dynamic_cast<ITouchPrintRevisionFileData &>(*panel).SetTouchPrintRevision(revision);
    switch (kind) {
    case tsMinimum:
        return panel->GetPresetMinimum();
    case tsMaximum:
        return panel->GetPresetMaximum();
    default:
        return panel->GetPresetMedium();
    }
}

// When the two revisions differ, the panel holds a preset made for another print, which it must
// not recognise as its own.
struct PresetCase
{
    std::uint8_t PanelRevision;
    std::uint8_t StoredRevision; // the print whose preset is stored
    TTouchSensitivity Stored;
    TTouchSensitivity Shown;
};

TEST(TouchSensitivity, TheStoredSetIsTakenForAPresetOfThePanelsOwnPrintOnly)
{
    // Medium is also what the slider shows for a set it does not recognise. Trace {1, 0,
    // tsMinimum, tsMedium}: the minimum of print 0 is stored in a panel of print 1, matches none
    // of that panel's presets, and shows as medium. With {1, 1, tsMinimum, tsMinimum} the same
    // kind is recognised.
    const std::vector<PresetCase> cases = {
        {0, 0, tsMinimum, tsMinimum}, {0, 0, tsMaximum, tsMaximum}, {0, 0, tsMedium, tsMedium},
        {1, 1, tsMinimum, tsMinimum}, {1, 1, tsMaximum, tsMaximum}, {3, 3, tsMaximum, tsMaximum},
        // The other print's presets are no preset here.
        {1, 0, tsMinimum, tsMedium},  {1, 0, tsMaximum, tsMedium}, {0, 1, tsMinimum, tsMedium},
        {0, 1, tsMaximum, tsMedium},
    };
    for (TModuleType type : {XGL1_2, XGL4_2}) {
        for (const PresetCase &c : cases) {
            // The revisions are cast to int because a stream would print a std::uint8_t as a
            // character.
            SCOPED_TRACE(testing::Message() << "type " << type << " panel print " << int(c.PanelRevision)
                                            << " stored from print " << int(c.StoredRevision) << " preset "
                                            << c.Stored);
            // Settings, answers and engine are new in each round, so no model or stored value
            // carries over and both addresses are free again.
            TTemporarySettings store;
            store.Start();
            TScriptedUiServices ui;
            kit::TKitEngine engine;
            std::unique_ptr<TCapParameters> stored = PresetOf(engine, type, c.StoredRevision, c.Stored);
            TModule *module = engine.AddModel(type, 0x40, 5129);
            auto *touch = dynamic_cast<ICapParameters *>(module);
            // The print and the stored set both have to be in place before FormCreate, because the
            // slider is read directly after it.
            dynamic_cast<ITouchPrintRevisionFileData &>(*module).SetTouchPrintRevision(c.PanelRevision);
            touch->SetCapParameters(std::move(stored));
            TConfigFormXGL form(nullptr, module);
            ASSERT_TRUE(form.FormCreate());
            // The slider's position is compared with the enum value itself, so the order of
            // TTouchSensitivity has to match the positions on the track.
            EXPECT_EQ(form.Sensitivity->trackbarPresets->value(), c.Shown);
            ASSERT_TRUE(form.CloseWith(mrOk));
        }
    }
}

TEST(TouchSensitivity, TheEdgeLitPartMatchesTheAdvancedSetAndHidesItsControlsOffline)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    auto *panel = dynamic_cast<TEdgeLit *>(engine.AddModel(XEG4, 0x40));
    ASSERT_NE(panel, nullptr);
    struct Case
    {
        std::unique_ptr<TAdvancedCapParameters> Stored;
        TTouchSensitivity Shown;
    };
    auto other = std::make_unique<TAdvancedCapParameters>(panel->GetMaximumTouchPreset()->Bytes);
    // Flipping the lowest bit changes the byte whatever its value, for example 0x05 to 0x04, and
    // cannot overflow. A set one bit away from the maximum preset must count as no match and show
    // medium.
    other->Bytes[0] = static_cast<std::uint8_t>(other->Bytes[0] ^ 0x01);
    // The sets are held by unique_ptr and cannot be copied, which rules out an initializer list
    // for a vector. The loop takes a non-const reference because it moves each set into the panel,
    // leaving the case's pointer null.
    Case cases[] = {{panel->GetMinimumTouchPreset(), tsMinimum},
                    {panel->GetMaximumTouchPreset(), tsMaximum},
                    {panel->GetDefaultTouchPreset(), tsMedium},
                    {std::move(other), tsMedium}};
    for (Case &c : cases) {
        SCOPED_TRACE(c.Shown);
        panel->SetAdvancedCapParameters(std::move(c.Stored));
        // A new part is made after the set has been stored, so its slider position comes from this
        // round's set and not from the one before.
        TCap1188AdvSensFrame part;
        part.SetEdgeLit(panel);
        EXPECT_EQ(part.trackbarPresets->value(), c.Shown);
        part.UpdateActions();
        // The part itself is never shown, so isVisible would be false for all its children.
        // isHidden tells whether a control was hidden explicitly. The slider keeps its position
        // even while hidden.
        EXPECT_TRUE(part.btnApply->isHidden());
        EXPECT_TRUE(part.trackbarPresets->isHidden());
        EXPECT_FALSE(part.lblOffline->isHidden());
        EXPECT_EQ(part.lblOffline->text(),
                  QStringLiteral("Veuillez connecter avec le bus afin d'adapter la sensibilité"));
    }
}

TEST(ThermostatParts, TheLocalControlPartFollowsTheLocalSensorAndEditsThePanelsThermostat)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    auto *panel = dynamic_cast<TOledGlassPanel_V2 *>(engine.AddModel(XGL4D, 0x40, 5129));
    ASSERT_NE(panel, nullptr);
    TThermostat &thermostat = panel->Thermostat();
    // All three values are the opposite of what is saved at the end, so a setting that
    // SaveToModule missed would be noticed.
    thermostat.LockButtons = true;
    thermostat.TemporaryMode = false;
    thermostat.LongPressControl = true;

    TTemperatureLocalControlFrame part;
    part.SetThermostat(thermostat);
    part.SetModule(panel);
    part.LoadFromModule();
    // 255 stands for no address. The thermostat needs a real one here, or the address warning
    // would take the place of the local sensor warning checked next.
    ASSERT_NE(part.Channel().GetAddress(), 255);
    EXPECT_TRUE(part.chkThermostatLocked->isChecked());
    EXPECT_TRUE(part.radioAutomatic->isChecked());
    EXPECT_TRUE(part.rbControlLongPress->isChecked());

    panel->SetLocalSensorVisible(false);
    // The part looks at the panel's state again in UpdateActions, so the call is repeated after
    // each change to the model.
    part.UpdateActions();
    EXPECT_FALSE(part.pnlSettings->isEnabled());
    EXPECT_FALSE(part.pnlWarning->isHidden());
    EXPECT_EQ(part.lblWarning->text(),
              QStringLiteral("Afficher le thermostat local (sous Capteurs) pour ajuster ces paramètres"));
    panel->SetLocalSensorVisible(true);
    part.UpdateActions();
    EXPECT_TRUE(part.pnlSettings->isEnabled());
    EXPECT_TRUE(part.pnlWarning->isHidden());
    // Without an address the address warning comes first.
    panel->Addresses().SetAddress(part.Channel().GetAddressIdx(), 255);
    // The local sensor is still visible at this point, so the missing address alone disables the
    // settings.
    part.UpdateActions();
    EXPECT_FALSE(part.pnlSettings->isEnabled());
    EXPECT_EQ(part.lblWarning->text(),
              QStringLiteral("Il faut assigner une adresse au thermostat avant de pouvoir l'utiliser"));

    // The settings panel is disabled now, but that only blocks user input: setChecked still works
    // from code, and SaveToModule writes the values although no address is assigned.
    part.chkThermostatLocked->setChecked(false);
    part.radioTempmode->setChecked(true);
    part.rbControlShortPress->setChecked(true);
    part.SaveToModule();
    EXPECT_FALSE(thermostat.LockButtons);
    EXPECT_TRUE(thermostat.TemporaryMode);
    EXPECT_FALSE(thermostat.LongPressControl);
}

TEST(ThermostatParts, TheLocalControlPartWantsRemoteSensors)
{
    TTemporarySettings store;
    store.Start();
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XGL4, 0x40, 5129);
    TThermostat thermostat;
    TTemperatureLocalControlFrame part;
    part.SetThermostat(thermostat);
    // FAIL records the failure and returns from the test, so a missing exception does not end up
    // in the handler below. The text is compared with EXPECT_STREQ because what() returns a C
    // string, and EXPECT_EQ would compare pointers.
    try {
        part.SetModule(module);
        FAIL() << "no exception";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Module does not support remote sensors");
    }
}

TEST(ThermostatParts, WithTwoThermostatChannelsThePartsEditTheLastOne)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XGL4, 0x40, 5129);
    TTemperatureSensorWithOutputs &first = dynamic_cast<TGlassPanel &>(*module).TemperatureSensor();
    // The channel list takes ownership and returns the plain pointer used below. The new channel
    // is appended behind the panel's own sensor, which makes it the last one.
    auto *second = module->Channels().Add(std::make_unique<TTemperatureSensorWithOutputs>(&module->Channels(), 9));
    first.SetCaption(QStringLiteral("Premier"));
    second->SetCaption(QStringLiteral("Second"));
    // The two channels get different names and temperatures, so a value read by a part shows which
    // channel it came from: 22.0 means the second, 18.0 the first.
    first.HeaterSet.SetTemperature(smDay, 18.0);
    second->HeaterSet.SetTemperature(smDay, 22.0);

    TTemperatureGeneralFrame general;
    general.SetModule(module);
    general.LoadFromModule();
    EXPECT_EQ(general.txtSensorName->text(), QStringLiteral("Second"));
    TTempSensorPresetFrame presets;
    presets.SetModule(module);
    presets.LoadFromModule();
    EXPECT_EQ(presets.txtHeaterDay->value(), 22.0);

    general.txtSensorName->setText(QStringLiteral("Bureau"));
    presets.txtHeaterDay->setValue(20.0);
    // Edits stay in the parts until they are saved. Both parts write to the same channel but to
    // different properties, so saving the presets second must not bring back the old caption
    // "Second".
    general.SaveToModule();
    presets.SaveToModule();
    EXPECT_EQ(second->GetCaption(), QStringLiteral("Bureau"));
    EXPECT_EQ(second->HeaterSet.GetTemperature(smDay), 20.0);
    // The first channel has to keep its original values, which shows that the parts wrote to the
    // last channel alone and not to both.
    EXPECT_EQ(first.GetCaption(), QStringLiteral("Premier"));
    EXPECT_EQ(first.HeaterSet.GetTemperature(smDay), 18.0);
}

} // namespace touch_and_thermostat_parts_test
