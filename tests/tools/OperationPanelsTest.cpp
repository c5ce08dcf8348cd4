// The operation panels of the live-control window, driven through their
// widgets offscreen: the collapsible frame, the texts of every panel, and
// what each panel puts on the bus for a selection of real model channels, as
// brindo-sim decodes it over a real pseudo-terminal.

#include "LiveControlTesting.h"
#include "app/dialogs/TemperatureDialog.h"
#include "core/ProgramCollection.h"
#include "models/AnalogChannels.h"
#include "models/Blind.h"
#include "models/GlassPanel.h"
#include "models/TemperatureSensor.h"
#include "models/Thermostat.h"
#include "models/XSHB.h"
#include "support/SimThermostats.h"
#include "support/TemporarySettings.h"
#include "tools/ActiveProgramOperationDialog.h"
#include "tools/AnalogSensorModeFrame.h"
#include "tools/BlindModeOperationDialog.h"
#include "tools/BlindOperationDialog.h"
#include "tools/BlindPositionOperationDialog.h"
#include "tools/ClockAlarmOperationDialog.h"
#include "tools/DimmerOperationDialog.h"
#include "tools/ForceBlindOperationDialog.h"
#include "tools/ForceOperationDialog.h"
#include "tools/GlassSensorOperationDialog.h"
#include "tools/InhibitBlindOperationDialog.h"
#include "tools/InhibitOperationDialog.h"
#include "tools/LockOperationDialog.h"
#include "tools/PressOperationDialog.h"
#include "tools/ProgramStepsActiveOperationDialog.h"
#include "tools/RelaySimulationOperationDialog.h"
#include "tools/SensorOperationDialog.h"
#include "tools/SunriseSunsetOperationDialog.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace operation_panels_test {

using namespace livecontrol;

// Shows Panel open, as the window holds it.
void ShowOpen(TBaseOperationDialog &panel)
{
    // Opened before it is shown, so the operation controls are already unfolded when a test clicks
    // them: a folded panel hides its buttons.
    panel.SetExpanded(true);
    panel.resize(460, panel.height());
    panel.show();
    // A failed ASSERT returns from this helper alone. The calling test is marked as failed but
    // carries on with its next line.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
}

// Opens the list of Box and clicks its item Index, as a person does.
void ChooseItem(QComboBox *box, int index)
{
    box->showPopup();
    // The view belongs to the combo box and lives in a popup window of its own, so the wait is for
    // that window and not for the panel.
    QAbstractItemView *list = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QRect item = list->visualRect(list->model()->index(index, 0));
    // visualRect gives coordinates within the viewport, so the click has to go to the viewport and
    // not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    // Waits up to a second for the popup to close, so that the next step does not start with a
    // list still open over the panel. A timeout is not reported here.
    sim::SpinUntil([box] { return !box->view()->isVisible(); }, 1000);
}

// Operates Panel on Channels the way the window does: the channels it
// supports, in order; what Execute raises goes to Errors.
void OperateOn(TBaseOperationDialog &panel, TChannelArray channels, QStringList *errors = nullptr)
{
    // The channel list is captured by value, since the panel keeps this callback after OperateOn
    // has returned; errors is a bare pointer and must outlive the last click. Assigning OnOperated
    // replaces the previous callback, so calling OperateOn again on a panel gives it a new
    // selection.
    panel.OnOperated = [channels, errors](TBaseOperationDialog *sender) {
        TChannelArray supported;
        // The filter is why a mixed selection is harmless: of a dimmer channel and a relay handed
        // to the relay panel, just the relay reaches Execute.
        for (TChannel *channel : channels)
            if (sender->Supports(*channel))
                supported.Add(channel);
        // The callback runs inside Qt's handling of a click, and exceptions must not travel
        // through Qt's event dispatch. They end here. Without an errors list they are dropped, and
        // such a test sees the failure as frames that did not come.
        try {
            sender->Execute(supported);
        } catch (const std::exception &e) {
            if (errors)
                errors->append(QString::fromUtf8(e.what()));
        }
    };
}

// The collapsible frame ---------------------------------------------------------

TEST(OperationPanel, TitleAndArrowsFoldAndUnfoldThePanel)
{
    TRelaySimulationOperationDialog panel(nullptr);
    // Each height the panel reports, in order. The last entry is the current height, and the
    // number of entries shows whether a click reported once, twice or not at all.
    std::vector<int> heights;
    panel.OnHeightChange = [&](TBaseOperationDialog *sender, int height) {
        EXPECT_EQ(sender, &panel);
        heights.push_back(height);
    };
    // Comes after the callback is set, so that the folded height is recorded: heights.back() below
    // needs at least one entry.
    panel.SetExpanded(false);
    panel.resize(400, panel.height());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The folded height is the base for the rest of the test: an open panel must measure this plus
    // OperationHeight(), and a folded one must come back to exactly this.
    const int folded = heights.back();
    EXPECT_FALSE(panel.GetExpanded());
    // isVisible() is true just for a widget whose parents are shown as well, so these checks mean
    // something only after the panel itself is on screen.
    EXPECT_FALSE(panel.imgArrowUp->isVisible());
    EXPECT_TRUE(panel.imgArrowDown->isVisible());
    EXPECT_FALSE(panel.btnOn->isVisible());
    EXPECT_EQ(panel.height(), folded);

    // A click on the title opens it by the height of its own controls.
    Click(panel.lblTitle);
    EXPECT_TRUE(panel.GetExpanded());
    EXPECT_EQ(heights.back(), folded + panel.OperationHeight());
    EXPECT_GT(panel.OperationHeight(), panel.btnOn->sizeHint().height());
    EXPECT_TRUE(panel.imgArrowUp->isVisible());
    EXPECT_FALSE(panel.imgArrowDown->isVisible());
    EXPECT_TRUE(panel.btnOn->isVisible());
    // Either arrow, and the bar itself, fold it again.
    Click(panel.imgArrowUp);
    EXPECT_FALSE(panel.GetExpanded());
    EXPECT_EQ(heights.back(), folded);
    Click(panel.imgArrowDown);
    EXPECT_TRUE(panel.GetExpanded());
    // Aimed at the bar widget itself, half way along and 3 pixels from its top, so neither the
    // label nor an arrow receives the click.
    QTest::mouseClick(panel.pnlTitle, Qt::LeftButton, {}, QPoint(panel.pnlTitle->width() / 2, 3));
    EXPECT_FALSE(panel.GetExpanded());
    // One report from the first folding plus one for each of the four clicks since. A click
    // handled by both an arrow and the bar under it would fold and unfold at once and add an extra
    // entry.
    EXPECT_EQ(heights.size(), 5u);
    // The controls of the panel do not fold it.
    panel.SetExpanded(true);
    Click(panel.pnlOperation);
    EXPECT_TRUE(panel.GetExpanded());

    // The hand over the title bar only.
    EXPECT_EQ(panel.pnlTitle->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(panel.pnlOperation->cursor().shape(), Qt::ArrowCursor);
}

// Builds one panel of each kind and compares its title and hint with the exact French text. No bus
// is involved: the panels that need a module or a sensor get one from a local project, the others
// are made with no parent and nothing else.
TEST(OperationPanel, EveryPanelCarriesItsTitleAndHint)
{
    TTemporarySettings store;
    store.Start();
    TProject project;
    // Creates a module, gives it its addresses and hands it to the project. The bare pointer is
    // read before release(), which empties the unique_ptr; what the lambda returns is therefore
    // borrowed and valid as long as the project keeps the module.
    auto add = [&project](TModuleType type, const char *addresses) {
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
        module->Addresses().SetText(QString::fromLatin1(addresses));
        TModule *raw = module.get();
        project.Modules().Add(module.release());
        return raw;
    };
    TModule *buttons = add(XBT8B, "10");
    auto *blinds = dynamic_cast<TXSHB *>(add(XSH2B, "20"));
    auto *sensorModule = dynamic_cast<TXTM1 *>(add(XTM1, "30"));
    // The glass panel is given two addresses where the other modules have one. Its thermostat is
    // one of its channels and is found by class below, not by position.
    TModule *glass = add(XGL4, "40,41");
    TTemperatureSensorWithOutputs *thermostat = nullptr;
    for (TChannel *channel : glass->Channels())
        if (auto *found = dynamic_cast<TTemperatureSensorWithOutputs *>(channel))
            thermostat = found;
    // Checked before the table, since the glass sensor panel is built from a reference to this
    // channel.
    ASSERT_NE(thermostat, nullptr);

    const QString forcing = QStringLiteral("Réglez le mode de forçage pour les canaux sélectionnés");
    const QString inhibit = QStringLiteral("Régler le mode d'inhibition pour les modules sélectionnés");
    const QString temperature =
        QStringLiteral("Régler le mode et la température cible du capteur de température de ce module");
    struct TCase
    {
        // A function rather than a ready panel, so that each panel comes into being when its row
        // is reached. The rows that capture by reference use the modules above, which outlive the
        // loop.
        std::function<TBaseOperationDialog *()> Create;
        QString Title;
        QString Hint;
    };
    const TCase cases[] = {
        {[] { return new TRelaySimulationOperationDialog(nullptr); }, QStringLiteral("Allumer / éteindre"),
         QStringLiteral("Fermer ou ouvrir les canaux de relais sélectionnés")},
        {[] { return new TPressOperationDialog(nullptr); }, QStringLiteral("Simuler le bouton"),
         QStringLiteral("Simuler un appui sur les canaux de boutons sélectionnés")},
        {[] { return new TLockOperationDialog(nullptr); }, QStringLiteral("Verrouiller / déverrouiller"),
         QStringLiteral("Verrouiller ou déverrouiller les canaux sélectionnés")},
        {[] { return new TDimmerOperationDialog(nullptr); }, QStringLiteral("Régler valeur de variation"),
         QStringLiteral("Régler la valeur des canaux de variateur sélectionnés")},
        {[] { return new TBlindOperationDialog(nullptr); }, QStringLiteral("Monter / descendre"),
         QStringLiteral("Monter/descendre les volets sélectionnés")},
        {[] { return new TBlindModeOperationDialog(nullptr); }, QStringLiteral("Mode de volet"),
         QStringLiteral("Régler le mode des canaux de volets sélectionnés")},
        {[] { return new TInhibitOperationDialog(nullptr); }, QStringLiteral("Inhiber"), inhibit},
        {[] { return new TProgramStepsActiveOperationDialog(nullptr); }, QStringLiteral("Étapes de programme du canal"),
         QStringLiteral("Activer ou désactiver les étapes de programme pour les canaux sélectionnés")},
        {[] { return new TAnalogSensorModeFrame(nullptr); }, QStringLiteral("Mode du capteur"),
         QStringLiteral("Mettez les canaux de capteur sur le mode désiré")},
        {[] { return new TForceOperationDialog(nullptr); }, QStringLiteral("Forcer"), forcing},
        {[] { return new TForceBlindOperationDialog(nullptr); }, QStringLiteral("Forcer"), forcing},
        {[] { return new TInhibitBlindOperationDialog(nullptr); }, QStringLiteral("Inhiber"), inhibit},
        {[] { return new TBlindPositionOperationDialog(nullptr); }, QStringLiteral("Position"),
         QStringLiteral("Définissez la position du ou des canaux volets sélectionnés. Le pourcentage représente la "
                        "position visuelle du svolet: si un délai de déroulement et de repliement a été spécifié dans "
                        "les paramètres de configuration, ceux-ci seront pris en compte.")},
        {[&] { return new TGlassSensorOperationDialog(nullptr, *thermostat); }, QStringLiteral("Température"),
         temperature},
        {[&] { return new TSensorOperationDialog(nullptr, *sensorModule->GetSensorChannel()); },
         QStringLiteral("Température"), temperature},
        {[&] { return new TActiveProgramOperationDialog(nullptr, *buttons); }, QStringLiteral("Programme de module actif"),
         QStringLiteral("Sélectionnez le programme actif pour le module entier (tous les canaux)")},
        {[&] { return new TClockAlarmOperationDialog(nullptr, *blinds); }, QStringLiteral("Alertes d'horloge"),
         QStringLiteral("Activer ou désactiver les alertes d'horloge pour le module entier (tous les canaux)")},
        {[&] { return new TSunriseSunsetOperationDialog(nullptr, *buttons); }, QStringLiteral("Lever/coucher du soleil"),
         QStringLiteral("Activer ou désactiver le lever ou coucher de soleil pour le module entier (tous les canaux)")},
    };
    for (const TCase &c : cases) {
        // The factories return a bare new object without a Qt parent, so nothing else would delete
        // it. The unique_ptr destroys each panel before the next one is made.
        std::unique_ptr<TBaseOperationDialog> panel(c.Create());
        EXPECT_EQ(panel->Title(), c.Title);
        // The title alone does not identify a row: "Forcer", "Inhiber" and "Température" each
        // belong to two panels. The row has to be found from the hint or its position as well.
        EXPECT_EQ(panel->Hint(), c.Hint) << c.Title.toStdString();
    }
}

// A panel made for a whole module acts on the module given to its constructor, not on a selection
// of channels. It therefore supports no channel, and an Execute call must pass without effect. The
// active program panel is the one tried here.
TEST(OperationPanel, ModuleAndSensorPanelsAreNeverOperatedThroughTheWindowsCalls)
{
    TTemporarySettings store;
    store.Start();
    TProject project;
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(XBT8B);
    module->Addresses().SetText(QStringLiteral("10"));
    TModule *buttons = module.get();
    project.Modules().Add(module.release());
    TActiveProgramOperationDialog panel(nullptr, *buttons);
    for (TChannel *channel : buttons->Channels())
        EXPECT_FALSE(panel.Supports(*channel));
    // There is no expectation on this call: the test passes when it returns, since an exception
    // leaving the test body would be counted as a failure.
    panel.Execute(Array({ChannelAt(buttons, 1)}));
}

// Frames on the bus ---------------------------------------------------------------

class OperationPanelsOnTheBus : public ::testing::Test
{
protected:
    // Fills the site with modules at addresses of their own and connects last. The distinct
    // addresses let the expected frames tell which module was meant: "F8 10: ..." is for relays,
    // "F8 20: ..." for otherRelays.
    void SetUp() override
    {
        store.Start();
        relays = site.Add(XRL4, 0x10);
        otherRelays = site.Add(XRL4, 0x20);
        glass = site.Add(XGL4, 0x30);
        buttons = site.Add(XBT6, 0x40);
        blinds = site.Add<TXSHB>(XSH2B, 0x50);
        dimmer = site.Add(XDV4, 0x60);
        analog = site.Add(XAI4, 0x70);
        site.Connect();
    }

    // The channels of Module whose class is T, in module order.
    template <typename T>
    static std::vector<T *> OfClass(TModule *module)
    {
        // The position in the result is not the position in the module, because channels of other
        // classes are skipped. In the analog module, position 1 is an alarm channel, yet the four
        // inputs come out as 0 to 3.
        std::vector<T *> found;
        for (TChannel *channel : module->Channels())
            if (auto *typed = dynamic_cast<T *>(channel))
                found.push_back(typed);
        return found;
    }

    // Declared before site and so destroyed after it: the temporary settings remain in place while
    // the site is taken down.
    TTemporarySettings store;
    TLiveSite site;
    // These pointers are borrowed from site and stay null until SetUp has filled them.
    // ThermostatPanels has a SetUp of its own that sets just glass, so the others must not be used
    // there.
    TModule *relays = nullptr;
    TModule *otherRelays = nullptr;
    TModule *glass = nullptr;
    TModule *buttons = nullptr;
    TXSHB *blinds = nullptr;
    TModule *dimmer = nullptr;
    TModule *analog = nullptr;
};

// Runs a table of clicks over ten panels that are all open together, and compares the decoded
// frames byte by byte. What matters is how a selection is packed: a bit mask per module in most
// cases, or one frame per channel where the module wants a channel number.
TEST_F(OperationPanelsOnTheBus, EachButtonSendsItsFramesForTheSelection)
{
    TChannel *relay1 = ChannelAt(relays, 0);
    TChannel *relay2 = ChannelAt(relays, 1);
    TChannel *otherRelay2 = ChannelAt(otherRelays, 1);
    TChannel *glass2 = ChannelAt(glass, 2); // Bouton 2: Id 0x02, InternalId 2
    TChannel *glass3 = ChannelAt(glass, 3); // Bouton 3: Id 0x04, InternalId 3
    // Buttons start at position 1 and relays at position 0. ChannelAt(buttons, 1) and
    // ChannelAt(buttons, 2) are bits 01 and 02, giving mask 03, while ChannelAt(relays, 0) is
    // already bit 01.
    TChannel *button1 = ChannelAt(buttons, 1);
    TChannel *button2 = ChannelAt(buttons, 2);
    TChannel *blind1 = blinds->Blinds().GetItem(0);
    TChannel *blind2 = blinds->Blinds().GetItem(1);
    TChannel *dim2 = ChannelAt(dimmer, 1);
    std::vector<TAnalogInChannel *> inputs = OfClass<TAnalogInChannel>(analog);
    // Fatal, because the table below indexes inputs[0] and inputs[2] directly.
    ASSERT_EQ(inputs.size(), 4u);

    TRelaySimulationOperationDialog relayPanel(nullptr);
    TLockOperationDialog lockPanel(nullptr);
    TInhibitOperationDialog inhibitPanel(nullptr);
    TForceOperationDialog forcePanel(nullptr);
    TBlindOperationDialog blindPanel(nullptr);
    TBlindModeOperationDialog blindModePanel(nullptr);
    TForceBlindOperationDialog forceBlindPanel(nullptr);
    TInhibitBlindOperationDialog inhibitBlindPanel(nullptr);
    TProgramStepsActiveOperationDialog stepsPanel(nullptr);
    TAnalogSensorModeFrame analogPanel(nullptr);
    // Opened together before the first case, since a case clicks a real button that must be on
    // screen. The panels are locals declared above the table, so the button pointers in it stay
    // valid to the end of the test.
    for (TBaseOperationDialog *panel :
         std::initializer_list<TBaseOperationDialog *>{&relayPanel, &lockPanel, &inhibitPanel, &forcePanel, &blindPanel,
                                                       &blindModePanel, &forceBlindPanel, &inhibitBlindPanel,
                                                       &stepsPanel, &analogPanel})
        ShowOpen(*panel);

    struct TCase
    {
        const char *Name;
        TBaseOperationDialog *Panel;
        TChannelArray Channels;
        // A child of Panel, borrowed. It has to belong to the panel in the same row, because only
        // that panel gets the row's channels.
        QAbstractButton *Button;
        // Serves twice: as the frames to compare with, and through its size as the number of
        // frames to wait for.
        Frames Expected;
    };
    // In "F8 10: 02 03" the module address is 10, 02 switches on and 03 is the mask of relay1 (01)
    // and relay2 (02). The glass panel is different: its buttons 2 and 3 travel as numbers in two
    // frames. Button 3 is the telling one, with Id 04 but number 03; button 2 has 02 for both.
    // Analog inputs go by number too: inputs[0] is 09 and inputs[2] is 0B.
    const TCase cases[] = {
        {"two relays of one module: one frame with both bits", &relayPanel, Array({relay1, relay2}), relayPanel.btnOn,
         {"F8 10: 02 03"}},
        {"switched off", &relayPanel, Array({relay1, relay2}), relayPanel.btnOff, {"F8 10: 01 03"}},
        {"relays of two modules: a frame each", &relayPanel, Array({relay2, otherRelay2}), relayPanel.btnOn,
         {"F8 10: 02 02", "F8 20: 02 02"}},
        {"glass-panel buttons lock one by one by their number", &lockPanel, Array({glass2, glass3}), lockPanel.btnLock,
         {"F8 30: 12 02 FF FF FF", "F8 30: 12 03 FF FF FF"}},
        {"and unlock so", &lockPanel, Array({glass2, glass3}), lockPanel.btnUnlock, {"F8 30: 13 02", "F8 30: 13 03"}},
        {"two XBT6 buttons lock in one frame", &lockPanel, Array({button1, button2}), lockPanel.btnLock,
         {"F8 40: 12 03 FF FF FF"}},
        {"XBT6 unlock", &lockPanel, Array({button1, button2}), lockPanel.btnUnlock, {"F8 40: 13 03"}},
        {"a blind locks with 0x1A", &lockPanel, Array({blind2}), lockPanel.btnLock, {"F8 50: 1A 02 FF FF FF"}},
        {"and unlocks with 0x1B", &lockPanel, Array({blind2}), lockPanel.btnUnlock, {"F8 50: 1B 02"}},
        {"inhibit", &inhibitPanel, Array({relay1, relay2}), inhibitPanel.btnInhibit, {"F8 10: 16 03 FF FF FF"}},
        {"cancel inhibition", &inhibitPanel, Array({relay1, relay2}), inhibitPanel.btnCancel, {"F8 10: 17 03"}},
        {"forced off", &forcePanel, Array({relay2}), forcePanel.btnForcedOff, {"F8 10: 12 02 FF FF FF"}},
        {"end forced off", &forcePanel, Array({relay2}), forcePanel.btnCancelForcedOff, {"F8 10: 13 02"}},
        {"forced on", &forcePanel, Array({relay2}), forcePanel.btnForcedOn, {"F8 10: 14 02 FF FF FF"}},
        {"end forced on", &forcePanel, Array({relay2}), forcePanel.btnCancelForcedOn, {"F8 10: 15 02"}},
        {"up", &blindPanel, Array({blind1, blind2}), blindPanel.btnUp, {"F8 50: 05 03 00 00 00"}},
        {"halt", &blindPanel, Array({blind1, blind2}), blindPanel.btnHalt, {"F8 50: 04 03"}},
        {"down", &blindPanel, Array({blind1}), blindPanel.btnDown, {"F8 50: 06 01 00 00 00"}},
        {"blind mode off", &blindModePanel, Array({blind2}), blindModePanel.btnDisabled, {"FB 50: B3 02 00"}},
        {"blind mode 2", &blindModePanel, Array({blind1, blind2}), blindModePanel.btnMode2, {"FB 50: B3 03 02"}},
        {"forced up", &forceBlindPanel, Array({blind1}), forceBlindPanel.btnForcedUp, {"F8 50: 12 01 FF FF FF"}},
        {"end forced up", &forceBlindPanel, Array({blind1}), forceBlindPanel.btnCancelForcedUp, {"F8 50: 13 01"}},
        {"forced down", &forceBlindPanel, Array({blind1}), forceBlindPanel.btnForcedDown, {"F8 50: 14 01 FF FF FF"}},
        {"end forced down", &forceBlindPanel, Array({blind1}), forceBlindPanel.btnCancelForcedDown, {"F8 50: 15 01"}},
        {"preset up inhibited", &inhibitBlindPanel, Array({blind2}), inhibitBlindPanel.btnPresetUp,
         {"F8 50: 18 02 FF FF FF"}},
        {"preset down inhibited", &inhibitBlindPanel, Array({blind2}), inhibitBlindPanel.btnPresetDown,
         {"F8 50: 19 02 FF FF FF"}},
        {"blind inhibition cancelled", &inhibitBlindPanel, Array({blind2}), inhibitBlindPanel.btnCancel,
         {"F8 50: 17 02"}},
        {"program steps on, by number on a glass panel", &stepsPanel, Array({glass2, glass3}), stepsPanel.btnEnable,
         {"FB 30: B2 02", "FB 30: B2 03"}},
        {"program steps off, by mask elsewhere", &stepsPanel, Array({button1, button2}), stepsPanel.btnDisable,
         {"FB 40: B1 03 FF FF FF"}},
        {"analog sensors in mode 2 (night)", &analogPanel, Array({inputs[0], inputs[2]}), analogPanel.btnMode2,
         {"FB 70: DD 09 00 00", "FB 70: DD 0B 00 00"}},
        {"a relay panel leaves a dimmer alone", &relayPanel, Array({dim2, relay1}), relayPanel.btnOn, {"F8 10: 02 01"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The selection is set anew for each row, as several rows share a panel and would
        // otherwise act on the channels of the row before.
        OperateOn(*c.Panel, c.Channels);
        // The click happens inside the function given to Received, so the frames it causes are the
        // ones collected. Their order counts as well: with two modules selected, the frame for 10
        // comes before the one for 20.
        EXPECT_EQ(site.Received([&] { Click(c.Button); }, c.Expected.size()), c.Expected);
    }
    // Left on by the row with relays of two modules, the only row that addresses 20. It is the
    // starting state for the deaf module below.
    EXPECT_EQ(site.outputs.At(0x20).relaysOn, 0x02);

    // A module that takes nothing any more: the frames still leave, nothing
    // waits for it.
    site.outputs.Deafen(0x20);
    OperateOn(relayPanel, Array({relay1, otherRelay2}));
    EXPECT_EQ(site.Received([&] { Click(relayPanel.btnOff); }, 2), (Frames{"F8 10: 01 01", "F8 20: 01 02"}));
    // Both frames were on the bus, but just module 10 acted. The log has the one entry of this
    // click, and relay 02 of module 20 stays on although it was told to switch off.
    EXPECT_EQ(site.outputs.Log(), std::vector<std::string>{"10 relay off 01"});
    EXPECT_EQ(site.outputs.At(0x20).relaysOn, 0x02);
}

// Bar and edit show one value between them. A quick button sets both and sends at once; moving the
// bar or typing sends nothing until btnSend is clicked.
TEST_F(OperationPanelsOnTheBus, TheDimmerSendsTheQuickValuesAndTheEditsValue)
{
    TDimmerOperationDialog panel(nullptr);
    ShowOpen(panel);
    EXPECT_EQ(panel.tbTargetValue->value(), 50);
    EXPECT_EQ(panel.txtTargetValue->value(), 50);
    // Positions 1 and 3 are bits 02 and 08, hence the mask 0A in each frame of this test.
    OperateOn(panel, Array({ChannelAt(dimmer, 1), ChannelAt(dimmer, 3)}));

    // The byte after the mask is the value in percent, in hexadecimal: 19 is 25, and further down
    // 64 is 100, 32 is 50 and 0F is 15. The simulator reads the closing 00 01 as "in 1".
    EXPECT_EQ(site.Received([&] { Click(panel.btn25); }, 1), Frames{"F8 60: 07 0A 19 00 01"});
    EXPECT_EQ(panel.tbTargetValue->value(), 25);
    EXPECT_EQ(panel.txtTargetValue->value(), 25);
    EXPECT_EQ(site.outputs.Log(), std::vector<std::string>{"60 dim 25 in 1 0A"});
    EXPECT_EQ(site.Received([&] { Click(panel.btnOn); }, 1), Frames{"F8 60: 07 0A 64 00 01"});
    EXPECT_EQ(panel.tbTargetValue->value(), 100);
    EXPECT_EQ(site.Received([&] { Click(panel.btnOff); }, 1), Frames{"F8 60: 07 0A 00 00 01"});
    // Also sets the bar back to 50, which the key step below counts on: one step to the right must
    // give 51.
    EXPECT_EQ(site.Received([&] { Click(panel.btn50); }, 1), Frames{"F8 60: 07 0A 32 00 01"});

    // The bar moves the edit, and nothing is sent until "Envoyer".
    EXPECT_TRUE(site.Received([&] { QTest::keyClick(panel.tbTargetValue, Qt::Key_Right); }, 0).empty());
    EXPECT_EQ(panel.txtTargetValue->value(), 51);
    // Typing in the edit moves the bar; 150 is refused, so the last digit does not go in.
    panel.txtTargetValue->selectAll();
    // The old text is selected first, so the first digit replaces it. "1" and "15" are accepted,
    // while "150" lies above the range and its last key is refused, which leaves 15 and not 100.
    QTest::keyClicks(panel.txtTargetValue, QStringLiteral("150"));
    EXPECT_EQ(panel.txtTargetValue->value(), 15);
    EXPECT_EQ(panel.tbTargetValue->value(), 15);
    EXPECT_EQ(site.Received([&] { Click(panel.btnSend); }, 1), Frames{"F8 60: 07 0A 0F 00 01"});
}

// One position is chosen for both blinds, but each frame carries the value for its own blind. That
// is why there are two frames even when the two values are equal and a shared mask might seem
// enough.
TEST_F(OperationPanelsOnTheBus, BlindPositionsAreConvertedPerBlind)
{
    TBlind_V2 *first = blinds->Blinds().GetItem(0);
    TBlind_V2 *second = blinds->Blinds().GetItem(1);
    // 30 s of travel with 3 s and 3 s of delay, and 300 s with none.
    first->SetTimeout(23);
    // 3 s of 30 s is a tenth of the travel at either end, which leaves 80 % for the visible
    // movement. A visual position p between the ends is therefore sent as 10 + p x 0.8 for this
    // blind.
    first->SetUnwind(3);
    first->SetCollapse(3);
    second->SetTimeout(229);
    // Without delays the visual position is the travel position, so the second blind gets the
    // chosen number unchanged: 25 goes out as 19, which is 25 in hexadecimal.
    second->SetUnwind(0);
    second->SetCollapse(0);
    TBlindPositionOperationDialog panel(nullptr);
    ShowOpen(panel);
    EXPECT_EQ(panel.txtPosition->value(), 50);
    OperateOn(panel, Array({first, second}));
    struct TCase
    {
        int Position;
        Frames Expected;
    };
    // The ends are sent as they are: 0 stays 0 and 100 stays 100, where the formula would give 10
    // and 90 and the blind would stop short. At 50 both blinds get the same value, so 25 and 1 are
    // the rows that show the conversion. For 1 the result 10.8 is rounded to 11, sent as 0B.
    const TCase cases[] = {
        {0, {"F8 50: 1C 01 00", "F8 50: 1C 02 00"}},
        {100, {"F8 50: 1C 01 64", "F8 50: 1C 02 64"}},
        {50, {"F8 50: 1C 01 32", "F8 50: 1C 02 32"}},   // 10 + 50 x 0.8 = 50
        {25, {"F8 50: 1C 01 1E", "F8 50: 1C 02 19"}},   // 10 + 25 x 0.8 = 30
        {1, {"F8 50: 1C 01 0B", "F8 50: 1C 02 01"}},    // 10.8
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Position);
        // Set outside the function given to Received: the frames expected below are those of the
        // click on btnSend.
        panel.txtPosition->setValue(c.Position);
        EXPECT_EQ(site.Received([&] { Click(panel.btnSend); }, 2), c.Expected);
    }
}

// Execute must look at the whole selection before it sends the first frame, so that a wrong
// channel does not leave part of the sensors switched to the new mode.
TEST_F(OperationPanelsOnTheBus, TheAnalogModeRefusesAChannelWithoutSensorModeAndSendsNothing)
{
    TAnalogSensorModeFrame panel(nullptr);
    ShowOpen(panel);
    const std::vector<TAnalogInChannel *> inputs = OfClass<TAnalogInChannel>(analog);
    // Position 1 of the analog module is a channel of another class than the inputs, with no
    // sensor mode to set.
    TChannel *alarm = ChannelAt(analog, 1);
    EXPECT_TRUE(panel.Supports(*inputs[0]));
    EXPECT_FALSE(panel.Supports(*alarm));
    // A selection the window would never hand over: the panel checks it all first.
    QStringList errors;
    // Written out instead of using OperateOn, which would drop the alarm channel through Supports
    // and never reach the check. The alarm stands between two valid inputs: a panel that checked
    // and sent channel by channel would already have sent a frame for inputs[0].
    panel.OnOperated = [&](TBaseOperationDialog *sender) {
        try {
            sender->Execute(Array({inputs[0], alarm, inputs[1]}));
        } catch (const std::exception &e) {
            errors << QString::fromUtf8(e.what());
        }
    };
    EXPECT_TRUE(site.Received([&] { Click(panel.btnMode4); }, 0).empty());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Channel does not have sensor mode")});
    // Modes count from 0, so btnMode4 is mode 3. The panel holds the chosen mode even though
    // Execute raised.
    EXPECT_EQ(panel.GetMode(), 3);
}

// Holding the button down starts a timer of 1000 ms for the long press. Letting go earlier must
// stop it, so that just the press and the release are sent.
TEST_F(OperationPanelsOnTheBus, APressLetGoBeforeTheLongPressGivesTwoFrames)
{
    TPressOperationDialog panel(nullptr);
    ShowOpen(panel);
    OperateOn(panel, Array({ChannelAt(buttons, 1), ChannelAt(buttons, 3)}));
    EXPECT_EQ(panel.tmrPressed->interval(), 1000);
    // Press and release are separate calls, so that the state in between can be checked. Both
    // happen within one Received call, well inside the 1000 ms.
    const Frames frames = site.Received(
        [&] {
            QTest::mousePress(panel.btnSimulate, Qt::LeftButton);
            EXPECT_TRUE(panel.btnSimulate->isDown());
            EXPECT_EQ(panel.GetState(), bsPressed);
            EXPECT_TRUE(panel.tmrPressed->isActive());
            QTest::mouseRelease(panel.btnSimulate, Qt::LeftButton);
            EXPECT_FALSE(panel.tmrPressed->isActive());
        },
        2);
    // Positions 1 and 3 are bits 01 and 04, together 05. The mask stands in the byte after the
    // command for the press and one byte further on for the release; the log confirms that the
    // simulator reads them so.
    EXPECT_EQ(frames, (Frames{"F8 40: 00 05 00 00", "F8 40: 00 00 05 00"}));
    EXPECT_EQ(site.outputs.Log(), (std::vector<std::string>{"40 pressed 05", "40 released 05"}));
    EXPECT_EQ(panel.GetState(), bsReleased);
}

// Thermostats ---------------------------------------------------------------------

// Answers the next "Ajuster la température" with Degrees and OK.
class TTemperatureAnswer
{
public:
    // Must exist before the click that opens the dialog, as that click is answered from here. The
    // value found in the dialog is noted first. Typing and OK are put off with a zero timer until
    // the event loop runs again, when the dialog has finished showing. The dialog is the timer's
    // context, so nothing fires if it is gone by then.
    explicit TTemperatureAnswer(double degrees)
        : m_watcher([this, degrees](TTemperatureDialog &dialog) {
              ++Shown;
              ShownWith = dialog.txtTemperature->value();
              QTimer::singleShot(0, &dialog, [&dialog, degrees] {
                  dialog.txtTemperature->setValue(degrees);
                  dialog.btnOK->click();
              });
          })
    {
    }
    int Shown = 0;
    // Stays at -1 when no dialog was shown, a value that cannot be mistaken for the target a test
    // expects.
    double ShownWith = -1;

private:
    // The last member on purpose: its callback writes to the two counters above, so they are
    // initialised before it and outlive it. The callback holds this, so the object has to stay
    // where it was made.
    TShownWatcher<TTemperatureDialog> m_watcher;
};

// Reuses the site and its members, but with a sensor module and a glass panel as the only modules.
// Both simulated modules get the same readings, so the two kinds of panel can be held to the same
// texts.
class ThermostatPanels : public OperationPanelsOnTheBus
{
protected:
    // Takes the place of the base SetUp and does not call it, which is why relays, buttons,
    // blinds, dimmer and analog remain null in these tests.
    void SetUp() override
    {
        store.Start();
        sensorModule = site.Add<TXTM1>(XTM1, 0x28);
        glass = site.Add(XGL4, 0x30);
        site.Connect();
        for (TChannel *channel : glass->Channels())
            if (auto *found = dynamic_cast<TTemperatureSensorWithOutputs *>(channel))
                thermostat = found;
        // Fatal in SetUp, so the test body is not run with a null thermostat.
        ASSERT_NE(thermostat, nullptr);
        // Both stand in comfort mode, heating, at 20.5 degrees, target 22.
        for (std::uint8_t address : {std::uint8_t(0x28), std::uint8_t(0x30)}) {
            // Temperatures are kept in half degrees: 44 is 22.0 and 41 is 20.5. These values are
            // in place before a test makes its panel, whose constructor asks for them.
            sim::Module &m = site.SimModule(address);
            m.kept[sim::ThermostatKey::Mode] = {3};
            m.kept[sim::ThermostatKey::Target] = {44};
            m.kept[sim::ThermostatKey::Temperature] = {41};
        }
    }

    TXTM1 *sensorModule = nullptr;
    TTemperatureSensorWithOutputs *thermostat = nullptr;
};

// Follows one panel through its life: it asks for the status when it is made, shows the answer,
// follows an unasked report, and lets go of the channel when it is destroyed.
TEST_F(ThermostatPanels, TheSensorPanelAsksOnceAndFollowsItsChannel)
{
    TSensor *sensor = sensorModule->GetSensorChannel();
    // Held by pointer because the panel has to be made inside the function given to Received, and
    // destroyed before the test ends.
    std::unique_ptr<TSensorOperationDialog> panel;
    const Frames asked = site.Received([&] { panel = std::make_unique<TSensorOperationDialog>(nullptr, *sensor); }, 1);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "FB 28: FA 01");
    // The answer travels over the simulated bus, so the text changes some time after the
    // constructor has returned. The checks below rely on this wait.
    ASSERT_TRUE(sim::SpinUntil([&] { return panel->lblMode->text() == QStringLiteral("CONFORT/III"); }));
    ShowOpen(*panel);
    EXPECT_EQ(panel->lblTemperatureValue->text(), QStringLiteral("20.5°C"));
    EXPECT_EQ(panel->lblTargetValue->text(), QStringLiteral("22.0°C"));
    EXPECT_TRUE(panel->btnHeating->isChecked());
    EXPECT_FALSE(panel->imgHeater->isVisible());
    EXPECT_EQ(panel->imgTargetHint->toolTip(), QStringLiteral("Valable jusqu'au prochain changement de mode"));

    // A report of the module: cooling, cooler on, locked, 23 degrees; the
    // lock box follows without a frame.
    const Frames quiet = site.Received(
        [&] { sim::LiveControl::Report(site.installation(), 0x28, {0xEA, 0x81 | 0x40, 0x00, 0x08, 46, 40}); }, 0);
    // A lock box that is set from a report must not behave as if it had been clicked: the panel
    // would then send the lock command back to the module that had just announced it.
    EXPECT_TRUE(quiet.empty());
    // The last two bytes of the report are temperature and target in half degrees: 46 is 23.0 and
    // 40 is 20.0.
    ASSERT_TRUE(sim::SpinUntil([&] { return panel->lblTemperatureValue->text() == QStringLiteral("23.0°C"); }));
    EXPECT_EQ(panel->lblTargetValue->text(), QStringLiteral("20.0°C"));
    EXPECT_TRUE(panel->btnCooling->isChecked());
    EXPECT_TRUE(panel->imgCooler->isVisible());
    EXPECT_FALSE(panel->imgHeater->isVisible());
    EXPECT_TRUE(panel->chkLockLocalControl->isChecked());

    // The panel goes: its link with it.
    panel.reset();
    sim::LiveControl::Report(site.installation(), 0x28, {0xEA, 0x00, 0x00, 0x00, 40, 40});
    // No expectation follows. Settling gives the report time to reach the channel, which is still
    // alive; a callback left behind by the panel would now run on a destroyed object.
    site.Settle();
}

// Each control sends one frame of its own. The order matters at the start, since the mode button
// sends the mode that follows the current one.
TEST_F(ThermostatPanels, TheSensorPanelSendsModeDispositionTargetAndLock)
{
    TSensorOperationDialog panel(nullptr, *sensorModule->GetSensorChannel());
    // The click below needs a known mode. Comfort is the last in the round, so the next mode is 0,
    // the safe one.
    ASSERT_TRUE(sim::SpinUntil([&] { return panel.lblMode->text() == QStringLiteral("CONFORT/III"); }));
    ShowOpen(panel);

    // From comfort, the next mode is the safe one.
    EXPECT_EQ(site.Received([&] { Click(panel.btnMode); }, 1), Frames{"FB 28: DE 00 00"});
    EXPECT_EQ(site.outputs.Log(), std::vector<std::string>{"28 mode safe"});
    EXPECT_EQ(site.Received([&] { Click(panel.btnCooling); }, 1), Frames{"FB 28: DF FF"});
    EXPECT_EQ(site.Received([&] { Click(panel.btnHeating); }, 1), Frames{"FB 28: E0 FF"});
    // One box, two commands: the first click ticks it and sends the lock E1, the second clears it
    // and sends the unlock E2.
    EXPECT_EQ(site.Received([&] { Click(panel.chkLockLocalControl); }, 1), Frames{"FB 28: E1 FF"});
    EXPECT_EQ(site.Received([&] { Click(panel.chkLockLocalControl); }, 1), Frames{"FB 28: E2 FF"});

    TTemperatureAnswer answer(18.5);
    // 18.5 degrees is 37 half degrees, which is 25 in hexadecimal. The dialog is answered during
    // the click, so the frame is there when Received returns.
    EXPECT_EQ(site.Received([&] { Click(panel.btnChangeTarget); }, 1), Frames{"FB 28: E4 00 25"});
    EXPECT_EQ(answer.Shown, 1);
    // The dialog opens with the target in force, 22.0 from the module's status, and not with a
    // fixed value.
    EXPECT_EQ(answer.ShownWith, 22.0);
    EXPECT_EQ(sensorModule->GetSensorChannel()->Target, 18.5);
    EXPECT_EQ(panel.lblTargetValue->text(), QStringLiteral("18.5°C"));
    EXPECT_EQ(site.outputs.Log(), std::vector<std::string>{"28 set 00 to 25"});
    // The module took them all.
    const sim::Module &m = site.SimModule(0x28);
    // Read from the simulated module, not from the panel: the mode went from 3 to 0 and the target
    // from 44 to 37 half degrees.
    EXPECT_EQ(m.kept.at(sim::ThermostatKey::Mode), sim::Bytes{0});
    EXPECT_EQ(m.kept.at(sim::ThermostatKey::Target), sim::Bytes{37});
}

// Until the sensor has reported, neither panel shows a temperature or a
// target of its own making (0, or the temperature sensor's 5.0 of a reset):
// each value shows "-" until the module's status brings it.
TEST_F(ThermostatPanels, ASensorThatNeverReportedShowsADash)
{
    // While this is true, the status reports (EA) of both modules are dropped on their way. The
    // requests still go out and the modules do have values, so the channels are in the state of
    // never having heard an answer.
    bool silent = true;
    site.installation().GetFaults().dropIf = [&](const sim::Frame &frame) {
        return silent && !frame.data.empty() && frame.data[0] == 0xEA;
    };
    // Both panels are made after the filter is in place, because making one already asks for the
    // status and the answer would fill the labels.
    TSensorOperationDialog sensorPanel(nullptr, *sensorModule->GetSensorChannel());
    TGlassSensorOperationDialog glassPanel(nullptr, *thermostat);
    // Lets the requests and the dropped answers pass first. A dash seen earlier could just mean
    // that the answer was still on its way.
    site.Settle();
    struct Reading
    {
        const char *Name;
        QLabel *Shown;
        const char *Reported;
    };
    const Reading readings[] = {
        {"temperature sensor, temperature", sensorPanel.lblTemperatureValue, "20.5°C"},
        {"temperature sensor, target", sensorPanel.lblTargetValue, "22.0°C"},
        {"glass panel, temperature", glassPanel.lblTemperatureValue, "20.5°C"},
        {"glass panel, target", glassPanel.lblTargetValue, "22.0°C"},
    };
    for (const Reading &r : readings)
        EXPECT_EQ(r.Shown->text(), QStringLiteral("-")) << r.Name;
    // Letting reports through again is not enough: the first answers are lost, so both channels
    // have to ask once more.
    silent = false;
    sensorModule->GetSensorChannel()->RequestStatus();
    thermostat->RequestStatus();
    // One wait for all four labels, since the two modules answer separately and in no fixed order.
    ASSERT_TRUE(sim::SpinUntil([&] {
        return std::all_of(std::begin(readings), std::end(readings),
                           [](const Reading &r) { return r.Shown->text() == QString::fromUtf8(r.Reported); });
    }));
}

// Closing the temperature dialog with its cancel button must leave the target alone, so the click
// on btnChangeTarget puts nothing on the bus.
TEST_F(ThermostatPanels, ACancelledTargetSendsNothing)
{
    TSensorOperationDialog panel(nullptr, *sensorModule->GetSensorChannel());
    ShowOpen(panel);
    // The status exchange started by the constructor has to be over, or its frames could be taken
    // for something the click had sent.
    site.Settle();
    TShownWatcher<TTemperatureDialog> cancel(
        [](TTemperatureDialog &dialog) { QTimer::singleShot(0, &dialog, [&dialog] { dialog.btnCancel->click(); }); });
    EXPECT_TRUE(site.Received([&] { Click(panel.btnChangeTarget); }, 0).empty());
}

// The same controls as on the sensor panel, for a thermostat that is one channel of a glass panel.
// Its commands go to the address of the glass panel, 30, while its own reports come from 31; both
// must lead to the same channel.
TEST_F(ThermostatPanels, TheGlassPanelThermostatSendsThroughItsChannel)
{
    std::unique_ptr<TGlassSensorOperationDialog> panel;
    const Frames asked = site.Received([&] { panel = std::make_unique<TGlassSensorOperationDialog>(nullptr, *thermostat); }, 1);
    ASSERT_FALSE(asked.empty());
    // The request names channel 09 here, where the sensor module is asked with 01.
    EXPECT_EQ(asked.front(), "FB 30: FA 09");
    ASSERT_TRUE(sim::SpinUntil([&] { return panel->lblMode->text() == QStringLiteral("CONFORT/III"); }));
    ShowOpen(*panel);
    EXPECT_EQ(panel->lblTemperatureValue->text(), QStringLiteral("20.5°C"));

    EXPECT_EQ(site.Received([&] { Click(panel->btnMode); }, 1), Frames{"FB 30: DE 00 00"});
    EXPECT_EQ(site.Received([&] { Click(panel->btnCooling); }, 1), Frames{"FB 30: DF FF"});
    EXPECT_EQ(site.Received([&] { Click(panel->btnHeating); }, 1), Frames{"FB 30: E0 FF"});
    // 21 degrees is 42 half degrees, sent as 2A.
    TTemperatureAnswer answer(21);
    EXPECT_EQ(site.Received([&] { Click(panel->btnChangeTarget); }, 1), Frames{"FB 30: E4 00 2A"});
    EXPECT_EQ(thermostat->Target, 21.0);
    EXPECT_EQ(site.outputs.Log(), std::vector<std::string>{"30 set 00 to 2A"});

    // The thermostat reports night mode, heater on, from its own address.
    sim::LiveControl::Report(site.installation(), 0x31, {0xEA, 0x10, 0x00, 0x01, 42, 36});
    // In this report the target byte 36 stands for 18.0 degrees, and 01 in the fourth byte is the
    // heater; the cooler was 08 in the same place.
    ASSERT_TRUE(sim::SpinUntil([&] { return panel->lblMode->text() == QStringLiteral("NUIT/I"); }));
    EXPECT_TRUE(panel->imgHeater->isVisible());
    EXPECT_EQ(panel->lblTargetValue->text(), QStringLiteral("18.0°C"));
}

// Module panels -------------------------------------------------------------------

TEST_F(OperationPanelsOnTheBus, TheModulePanelsSendWhatChangedAndNothingElse)
{
    // The programs are reached through an interface that not every module class has, so the cast
    // is checked before it is used.
    auto *programs = dynamic_cast<IPrograms *>(buttons);
    ASSERT_NE(programs, nullptr);
    // Set in the model before the panels are made, so that they start from these values: program 1
    // in use, and alarm 2 belonging to the group.
    programs->GetPrograms().ActiveProgram = 1;
    programs->GetPrograms().Alarm2().Global = true;

    TActiveProgramOperationDialog program(nullptr, *buttons);
    ShowOpen(program);
    // The index in the list is the program number, with 0 for no program. The frames below carry
    // that same number: B3 03 for the third and B3 00 for none.
    EXPECT_EQ(program.cbProgram->currentIndex(), 1);
    EXPECT_EQ(program.cbProgram->itemText(0), QStringLiteral("Aucun programme"));
    EXPECT_EQ(program.cbProgram->itemText(3), QStringLiteral("Programme 3"));
    EXPECT_EQ(site.Received([&] { ChooseItem(program.cbProgram, 3); }, 1), Frames{"FB 40: B3 03"});
    // The model takes over the choice as well. It is what a repeated choice is compared with, so
    // the second click on the same program has nothing to send.
    EXPECT_EQ(programs->GetPrograms().ActiveProgram, 3);
    EXPECT_EQ(site.outputs.At(0x40).moduleProgram, 3);
    EXPECT_EQ(site.outputs.Log(), std::vector<std::string>{"40 module program 3"});
    // Choosing the program in use again sends nothing.
    EXPECT_TRUE(site.Received([&] { ChooseItem(program.cbProgram, 3); }, 0).empty());
    EXPECT_EQ(site.Received([&] { ChooseItem(program.cbProgram, 0); }, 1), Frames{"FB 40: B3 00"});

    TClockAlarmOperationDialog alarms(nullptr, *buttons);
    ShowOpen(alarms);
    EXPECT_EQ(alarms.gbAlarm[0]->title(), QStringLiteral("Alerte d'horloge 1"));
    EXPECT_EQ(alarms.lblGroup[0]->text(), QStringLiteral("Pas membre du groupe 1"));
    EXPECT_EQ(alarms.lblGroup[1]->text(), QStringLiteral("Membre du groupe 2"));
    EXPECT_TRUE(alarms.rbEnabled[0]->isChecked());
    EXPECT_TRUE(site.Received([&] { Click(alarms.rbEnabled[0]); }, 0).empty()) << "already on";
    // The byte after C3 is the alarm number and the last byte says on or off, here 00.
    EXPECT_EQ(site.Received([&] { Click(alarms.rbDisabled[0]); }, 1), Frames{"FB 40: C3 01 07 00 16 00 00"});
    // The model has changed too, which is why a second click on the same button stays quiet.
    EXPECT_FALSE(programs->GetPrograms().Alarm1().Enabled);
    EXPECT_TRUE(site.Received([&] { Click(alarms.rbDisabled[0]); }, 0).empty()) << "already off";
    // A group alarm goes to everybody.
    EXPECT_EQ(site.Received([&] { Click(alarms.rbDisabled[1]); }, 1), Frames{"FB 00: C3 02 08 00 17 00 00"});
    // The frame to address 00 was decoded from the bus, but it switches no output, so the log is
    // empty.
    EXPECT_EQ(site.outputs.Log(), std::vector<std::string>{});

    TSunriseSunsetOperationDialog sun(nullptr, *buttons);
    ShowOpen(sun);
    EXPECT_EQ(sun.gbEvent[0]->title(), QStringLiteral("Lever du soleil"));
    EXPECT_EQ(sun.gbEvent[1]->title(), QStringLiteral("Coucher du soleil"));
    EXPECT_TRUE(sun.rbEnabled[1]->isChecked());
    // The last byte describes both events at once, not just the one clicked. Both start switched
    // on; with sunset off, 01 remains for sunrise, and after sunrise goes off as well it is 00.
    EXPECT_EQ(site.Received([&] { Click(sun.rbDisabled[1]); }, 1), Frames{"FB 40: AE FF 01"});
    EXPECT_EQ(site.outputs.Log(), std::vector<std::string>{"40 sunrise on sunset off"});
    EXPECT_TRUE(site.Received([&] { Click(sun.rbDisabled[1]); }, 0).empty());
    EXPECT_EQ(site.Received([&] { Click(sun.rbDisabled[0]); }, 1), Frames{"FB 40: AE FF 00"});
}

// The same two panels, made for a blind module, use other titles and start from the opposite
// state. The frames have the same form as for the buttons, with address 50.
TEST_F(OperationPanelsOnTheBus, SecondGenerationBlindsNameTheirAlarmsAndSunEventsAfterTheBlinds)
{
    TClockAlarmOperationDialog alarms(nullptr, *blinds);
    EXPECT_EQ(alarms.gbAlarm[0]->title(), QStringLiteral("Monter/descendre les volets lors d'alerte d'horloge 1"));
    EXPECT_EQ(alarms.gbAlarm[1]->title(), QStringLiteral("Monter/descendre les volets lors d'alerte d'horloge 2"));
    TSunriseSunsetOperationDialog sun(nullptr, *blinds);
    EXPECT_EQ(sun.gbEvent[0]->title(), QStringLiteral("Monter au lever du soleil"));
    EXPECT_EQ(sun.gbEvent[1]->title(), QStringLiteral("Descendre au coucher du soleil"));
    ShowOpen(alarms);
    ShowOpen(sun);
    // These modules start with both switched off.
    EXPECT_TRUE(alarms.rbDisabled[1]->isChecked());
    EXPECT_TRUE(sun.rbDisabled[0]->isChecked());
    EXPECT_EQ(site.Received([&] { Click(alarms.rbEnabled[1]); }, 1), Frames{"FB 50: C3 02 08 00 16 00 01"});
    // A blind module offers its alarms and sun events directly, without the programs interface
    // used for the buttons. The panel has to write to the right one of the two, which is checked
    // here in the model.
    EXPECT_TRUE(blinds->GetAlarm2().Enabled);
    EXPECT_EQ(site.Received([&] { Click(sun.rbEnabled[0]); }, 1), Frames{"FB 50: AE FF 01"});
    EXPECT_TRUE(blinds->GetSolarCalendar().SunriseEnabled);
}

// A module panel checks its module in the constructor and raises, so a panel that could not work
// never comes into being.
TEST_F(OperationPanelsOnTheBus, ModulePanelsRefuseAModuleWithoutTheirCapability)
{
    // Returns the text of the exception, or a fixed phrase when none was raised. A constructor
    // that wrongly accepts the module thus shows up as a plain difference in the comparison.
    const auto message = [](const std::function<void()> &create) {
        try {
            create();
        } catch (const std::exception &e) {
            return std::string(e.what());
        }
        return std::string("nothing raised");
    };
    EXPECT_EQ(message([&] { TActiveProgramOperationDialog(nullptr, *relays); }), "Module does not support program steps");
    // Blinds are refused here although they do have alarms and sun events: each panel asks for its
    // own capability, not for a kind of module.
    EXPECT_EQ(message([&] { TActiveProgramOperationDialog(nullptr, *blinds); }), "Module does not support program steps");
    EXPECT_EQ(message([&] { TClockAlarmOperationDialog(nullptr, *relays); }), "Module does not support Clock Alarms");
    EXPECT_EQ(message([&] { TSunriseSunsetOperationDialog(nullptr, *relays); }), "Module does not support Sunrise / sunset");
    // Settles first, so that a frame still under way would be seen. The refused constructors must
    // not have sent anything before they raised.
    site.Settle();
    EXPECT_TRUE(site.Decoded().empty());
}

} // namespace operation_panels_test
