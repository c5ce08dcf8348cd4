// The live-control window ("Piloter") driven offscreen through its widgets,
// with real model classes: which channels get a tile, which panels the ticked
// channels bring and how the stack keeps them, the counts, the show-only
// filter, and the frames its panels put on the wire to brindo-sim.

#include "LiveControlTesting.h"
#include "app/dialogs/LiveControlHook.h"
#include "core/ModuleInfo.h"
#include "models/TemperatureSensor.h"
#include "models/Thermostat.h"
#include "models/XSHB.h"
#include "support/SimThermostats.h"
#include "support/ScopedValue.h"
#include "support/TemporarySettings.h"
#include "bus/Utils.h"
#include "tools/ActiveProgramOperationDialog.h"
#include "tools/AnalogSensorModeFrame.h"
#include "tools/BlindModeOperationDialog.h"
#include "tools/BlindOperationDialog.h"
#include "tools/BlindPositionOperationDialog.h"
#include "tools/ClockAlarmOperationDialog.h"
#include "tools/ControlDialogChannel.h"
#include "tools/ForceBlindOperationDialog.h"
#include "tools/ForceOperationDialog.h"
#include "tools/GlassSensorOperationDialog.h"
#include "tools/InhibitBlindOperationDialog.h"
#include "tools/InhibitOperationDialog.h"
#include "tools/LockOperationDialog.h"
#include "tools/NewControlDialog.h"
#include "tools/PressOperationDialog.h"
#include "tools/ProgramStepsActiveOperationDialog.h"
#include "tools/RelaySimulationOperationDialog.h"
#include "tools/SensorOperationDialog.h"
#include "tools/SunriseSunsetOperationDialog.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <set>
#include <typeinfo>

namespace live_control_window_test {

using namespace livecontrol;

// Fixture for the window tests. A test adds modules to site, connects the bus where frames or
// reports matter, opens a window on one module, clicks its tiles and panels, then reads back the
// widgets or the frames that reached the simulator. The helpers act on the window most recently
// stored in the window member, so one must be open before Toggle, Count, TileChannels or Stacked
// is called.
class LiveControlWindow : public ::testing::Test
{
protected:
    void SetUp() override { store.Start(); }
    void TearDown() override
    {
        // Destroying the window here, and not with the other members, puts anything its handlers
        // report while it goes into the list that the next line reads.
        window.reset();
        // An error reported at any point of the test fails it here, even if every expectation in
        // the body held. Take also empties the list.
        EXPECT_TRUE(errors.Take().isEmpty());
    }

    // The window of Module with Selected handed over, shown.
    TNewControlDialog &Open(TModule *module, std::vector<TChannel *> selected = {}, QSize size = QSize(640, 520))
    {
        // A test may call Open several times. The new window is built before the assignment
        // destroys the earlier one, so two exist for a moment, and tile or panel pointers taken
        // from the earlier window are dangling afterwards.
        window = std::make_unique<TNewControlDialog>(nullptr, *module);
        // The selection and the size are set before show, so the first exposed state already has
        // the ticked tiles and their panels at the size under test.
        window->SetSelectedChannels(selected);
        window->resize(size);
        window->show();
        // This is an EXPECT because the ASSERT macros return without a value and so cannot be used
        // in a function that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    // Ticks or unticks the tile of Channel with a click on its name.
    void Toggle(TChannel *channel)
    {
        // Tile gives null for a channel that has no tile. The ASSERT leaves just this helper; the
        // calling test goes on after the failure.
        TControlDialogChannel *tile = window->Tile(channel);
        ASSERT_NE(tile, nullptr);
        Click(tile->lblName);
    }

    QString Count() const { return window->pnlNumChannelsSelected->text(); }

    // The channels in the order of the window's tiles, so that a comparison checks their order as
    // well as which ones are there.
    std::vector<TChannel *> TileChannels() const
    {
        std::vector<TChannel *> channels;
        for (TControlDialogChannel *tile : window->Tiles())
            channels.push_back(tile->Channel());
        return channels;
    }

    // The panels in the order the stack shows them.
    std::vector<TBaseOperationDialog *> Stacked() const
    {
        // Each panel is paired with its position in the stack's layout, the pairs are sorted, and
        // the positions dropped. Comparing the result with Panels() shows whether the order on
        // screen matches the window's own list.
        std::vector<std::pair<int, TBaseOperationDialog *>> placed;
        QLayout *stack = window->frameBarOperations->widget()->layout();
        for (TBaseOperationDialog *panel : window->Panels())
            placed.emplace_back(stack->indexOf(panel), panel);
        // Pairs compare by position first. A panel missing from the layout has position -1 and
        // sorts to the front, so it usually shows up as a wrong order.
        std::sort(placed.begin(), placed.end());
        std::vector<TBaseOperationDialog *> panels;
        for (auto &[index, panel] : placed)
            panels.push_back(panel);
        return panels;
    }

    TTemporarySettings store;
    // Declared before site, so it is destroyed after it: the recording reporter stays installed
    // while the site closes its bus.
    TReportedErrors errors;
    TLiveSite site;
    // Declared last so that it is destroyed first. Tiles and panels point at channels owned by the
    // project's modules, and the window must not outlive them.
    std::unique_ptr<TNewControlDialog> window;
};

// Channels that get a tile ------------------------------------------------------

TEST_F(LiveControlWindow, TilesFollowTheOperableChannelRules)
{
    struct TCase
    {
        TModuleType Type;
        std::uint8_t Address;
        // ChannelIdx of each tile, in module order (the hub counts as 1).
        std::vector<int> Tiles;
    };
    // The leading 1 is the hub; the loop adds the buttons 1 to 32 and the thermostat follows as
    // 34. That makes 34 tiles, with index 33 left out.
    std::vector<int> xgl4e{1};
    for (int i = 1; i <= 32; ++i)
        xgl4e.push_back(i);
    xgl4e.push_back(34);
    // All these modules join the same project, one per turn of the loop, and each takes its main
    // address and the ones following it. A new case therefore needs a main address clear of the
    // ranges already used.
    const std::vector<TCase> cases = {
        {XRL4, 0x10, {1, 2, 3, 4, 1, 2, 3, 4}},         // relays and local buttons
        {XMS3, 0x18, {1}},                              // motion outputs and the sensor: only the hub
        {XGL4, 0x20, {1, 1, 2, 3, 4, 5, 6, 7, 8, 10}}, // the thermostat, not its outputs
        {XGL4M, 0x28, {1, 1, 2, 3, 4, 10}},            // no motion output
        {XGL4E, 0x30, xgl4e},                          // 32 buttons and the thermostat
        {XTM1, 0x40, {1}},                             // the thermostat, not its mirrored buttons
        {XSI1, 0x48, {1, 3, 4, 5, 6, 7, 8}},           // not the two motion channels
        {XAI4, 0x50, {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, // not the analog outputs
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(GetModuleInfo(c.Type).GetName().toStdString());
        TModule *module = site.Add(c.Type, c.Address);
        Open(module);
        std::vector<int> indexes;
        for (TChannel *channel : TileChannels())
            indexes.push_back(channel->GetChannelIdx());
        // A channel index is unique just within its kind: XRL4 has 1 to 4 twice, first the relays
        // and then the local buttons. Comparing whole vectors checks the order and these repeats
        // too.
        EXPECT_EQ(indexes, c.Tiles);
        EXPECT_TRUE(TNewControlDialog::CanOperateModule(*module));
        // The hook answers the same.
        for (TChannel *channel : module->Channels())
            EXPECT_EQ(TNewControlDialog::CanOperateChannel(*channel), window->Tile(channel) != nullptr);
    }
}

// An address of 0xFF stands for none. The test takes addresses away after the module was added,
// and the window and the static checks are expected to go by the addresses as they are when asked.
TEST_F(LiveControlWindow, ChannelsWithoutAddressAndModulesWithoutOperationsGetNothing)
{
    // The glass panel without its second address: no thermostat.
    TModule *glass = site.Add(XGL4, 0x20);
    // Just the second address goes; the main one stays 0x20, so the hub and the buttons keep their
    // tiles. The ten tiles XGL4 has with both addresses become nine.
    glass->Addresses().StoreAddress(1, 0xFF);
    Open(glass);
    EXPECT_EQ(window->Tiles().size(), 9u);
    for (TChannel *channel : TileChannels())
        EXPECT_EQ(dynamic_cast<TTemperatureSensorWithOutputs *>(channel), nullptr);

    // A module with nothing to operate.
    TModule *gateway = site.Add(XGW1, 0x30);
    EXPECT_FALSE(TNewControlDialog::CanOperateModule(*gateway));
    // A motion detector has only its hub, which goes with the module's address.
    TModule *motion = site.Add(XMS3, 0x40);
    EXPECT_TRUE(TNewControlDialog::CanOperateModule(*motion));
    // The hub is this module's one operable channel. Without the main address it drops out, and
    // the answer for the module turns from true to false.
    motion->Addresses().StoreAddress(0, 0xFF);
    EXPECT_FALSE(TNewControlDialog::CanOperateModule(*motion));
}

// The operation stack -------------------------------------------------------------

TEST_F(LiveControlWindow, EachKeyHasItsPanelAndFirstState)
{
    // The modules are all added before Connect, and each case then opens its own window over the
    // same bus. The expected keys of a case are the union over its selected channels, in the order
    // the panels must have.
    TModule *relays = site.Add(XRL4, 0x10);
    auto *blinds = site.Add<TXSHB>(XSH2B, 0x20);
    auto *sensor = site.Add<TXTM1>(XTM1, 0x28);
    TModule *analog = site.Add(XAI4, 0x30);
    TModule *glass = site.Add(XGL4, 0x40);
    TModule *buttons = site.Add(XBT8B, 0x50);
    site.Connect();
    struct TKey
    {
        const char *Key;
        // A reference is enough here, because the objects that typeid names live as long as the
        // program.
        const std::type_info &Panel;
        bool Expanded;
    };
    struct TCase
    {
        TModule *Module;
        std::vector<TChannel *> Selected;
        std::vector<TKey> Keys;
    };
    // The position in the channel list is fixed by hand. The check below stops the test if another
    // kind of channel stands there, before the glass case could fail for a less obvious reason.
    TChannel *thermostat = glass->Channels().GetItem(9);
    ASSERT_NE(dynamic_cast<TTemperatureSensorWithOutputs *>(thermostat), nullptr);
    const TCase cases[] = {
        {relays,
         {ChannelAt(relays, 0), ChannelAt(relays, 4)},
         {{"ISimulatableRelay", typeid(TRelaySimulationOperationDialog), true},
          {"IInhibitable", typeid(TInhibitOperationDialog), false},
          {"IForceable", typeid(TForceOperationDialog), false},
          {"ISimulatableInput", typeid(TPressOperationDialog), true}}},
        {blinds,
         {blinds->Blinds().GetItem(1), blinds->Hub()},
         {{"ILockable", typeid(TLockOperationDialog), false},
          {"IBlindOperation", typeid(TBlindOperationDialog), true},
          {"IBlindMode", typeid(TBlindModeOperationDialog), true},
          {"IForceableBlind", typeid(TForceBlindOperationDialog), false},
          {"IInhibitableBlind", typeid(TInhibitBlindOperationDialog), false},
          {"IBlindPosition", typeid(TBlindPositionOperationDialog), false},
          {"IClockAlarms", typeid(TClockAlarmOperationDialog), false},
          {"ISunriseSunset", typeid(TSunriseSunsetOperationDialog), false}}},
        {sensor, {sensor->GetSensorChannel()}, {{"TSensor", typeid(TSensorOperationDialog), true}}},
        {analog,
         {ChannelAt(analog, 10)},
         {{"ILockable", typeid(TLockOperationDialog), false},
          {"IChannelProgramSteps", typeid(TProgramStepsActiveOperationDialog), false},
          {"TAnalogSensor", typeid(TAnalogSensorModeFrame), false}}},
        {glass,
         {thermostat},
         {{"IChannelProgramSteps", typeid(TProgramStepsActiveOperationDialog), false},
          {"TGlassSensor", typeid(TGlassSensorOperationDialog), true}}},
        {buttons,
         {ChannelAt(buttons, 0)},
         {{"IProgramSteps", typeid(TActiveProgramOperationDialog), false},
          {"IClockAlarms", typeid(TClockAlarmOperationDialog), false},
          {"ISunriseSunset", typeid(TSunriseSunsetOperationDialog), false}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(GetModuleInfo(c.Module->GetTypeId()).GetName().toStdString());
        Open(c.Module, c.Selected);
        QStringList keys;
        for (const TKey &key : c.Keys)
            keys << QLatin1String(key.Key);
        EXPECT_EQ(window->Keys(), keys);
        // An ASSERT, since the loop below indexes Panels() by the number of expected keys and
        // would read past its end if panels were missing.
        ASSERT_EQ(window->Panels().size(), c.Keys.size());
        EXPECT_EQ(Stacked(), window->Panels());
        for (size_t i = 0; i < c.Keys.size(); ++i) {
            TBaseOperationDialog *panel = window->Panels()[i];
            SCOPED_TRACE(c.Keys[i].Key);
            // typeid of the dereferenced pointer gives the exact class of the object. A
            // dynamic_cast would also accept a class derived from the expected one.
            EXPECT_EQ(typeid(*panel), c.Keys[i].Panel);
            EXPECT_EQ(panel->GetExpanded(), c.Keys[i].Expanded);
            // A folded panel is as tall as its title plus the frame above and below it; an open
            // one adds the height of its operations. This ties the real height to the state that
            // GetExpanded reports.
            EXPECT_EQ(panel->height(), TBaseOperationDialog::TitleHeight + 2 * panel->frameWidth() +
                                           (c.Keys[i].Expanded ? panel->OperationHeight() : 0));
        }
        // The panel of the first selected thermostat acts on it.
        if (auto *glassPanel = dynamic_cast<TGlassSensorOperationDialog *>(window->Panel(QStringLiteral("TGlassSensor")))) {
            EXPECT_EQ(glassPanel->Channel(), thermostat);
        }
    }
}

TEST_F(LiveControlWindow, TickingAppendsAndUntickingKeepsThePanelsThatStayWanted)
{
    TModule *panel = site.Add(XEG2M, 0x20);
    TChannel *button = ChannelAt(panel, 1);
    TChannel *output = ChannelAt(panel, 18);
    // Confirms that position 18 is an output. The keys expected below depend on pairing a button
    // with an output of the same module.
    ASSERT_EQ(output->GetCaption(), QStringLiteral("Sortie"));
    Open(panel);
    EXPECT_TRUE(window->pnlNoChannels->isVisible());
    EXPECT_FALSE(window->pnlHasChannels->isVisible());
    EXPECT_EQ(window->pnlNoChannels->text(), QStringLiteral("Sélectionnez un canal pour commencer à piloter"));

    Toggle(button);
    EXPECT_EQ(window->Keys(), (QStringList{"ISimulatableInput", "ILockable", "IChannelProgramSteps"}));
    ASSERT_EQ(window->Panels().size(), 3u);
    EXPECT_FALSE(window->pnlNoChannels->isVisible());
    EXPECT_TRUE(window->pnlHasChannels->isVisible());
    // A copy of the pointers, to be compared with the window's list after each change. Equal
    // pointers show that a panel was kept and not replaced by a new one of the same class.
    const std::vector<TBaseOperationDialog *> first = window->Panels();

    // The open collector brings only what is new, at the bottom.
    Toggle(output);
    // The output also wants ILockable and IChannelProgramSteps, but those panels are already
    // there. So four keys result and not six, with the new one last even though the relay key
    // comes first for a module opened with its relay selected.
    EXPECT_EQ(window->Keys(), (QStringList{"ISimulatableInput", "ILockable", "IChannelProgramSteps", "ISimulatableRelay"}));
    ASSERT_EQ(window->Panels().size(), 4u);
    EXPECT_EQ(std::vector<TBaseOperationDialog *>(window->Panels().begin(), window->Panels().begin() + 3), first);
    TBaseOperationDialog *relay = window->Panels()[3];
    EXPECT_EQ(Stacked(), window->Panels());

    // Unticking the button takes its own panel away; the shared ones stay,
    // the same objects in the same order.
    QPointer<TBaseOperationDialog> press = first[0];
    // ISimulatableInput was wanted by the button alone, so its panel goes. The other two are still
    // wanted by the output and must survive, along with whatever state a user gave them.
    Toggle(button);
    EXPECT_EQ(window->Keys(), (QStringList{"ILockable", "IChannelProgramSteps", "ISimulatableRelay"}));
    EXPECT_EQ(window->Panels(), (std::vector<TBaseOperationDialog *>{first[1], first[2], relay}));
    EXPECT_EQ(Stacked(), window->Panels());
    // A QPointer turns null when its object is deleted, so this proves that the panel was
    // destroyed and not just hidden. The plain pointer in first[0] must not be used from here on.
    EXPECT_TRUE(press.isNull());

    // The last one out empties the stack.
    Toggle(output);
    EXPECT_TRUE(window->Keys().isEmpty());
    EXPECT_TRUE(window->Panels().empty());
    EXPECT_TRUE(window->pnlNoChannels->isVisible());
}

TEST_F(LiveControlWindow, AModuleWithOnlyItsHubOpensWithThreeFoldedModulePanels)
{
    TModule *motion = site.Add(XMS3, 0x18);
    // The title and the module name show the address as text. In hexadecimal 0x18 reads 18, as
    // expected below; in decimal it would read 24.
    TScopedValue<bool> hexadecimal(UseDecimalAddresses, false);
    // The hooks are global to the program, so the current ones are kept before InstallLiveControl
    // replaces them.
    const TLiveControlHooks previous = LiveControlHooks();
    InstallLiveControl();
    // As the module command opens it: its hub preselected.
    TChannel *hub = motion->Channels().FindByType(chHub);
    ASSERT_TRUE(CanOperateChannelLive(*hub));
    ASSERT_TRUE(CanOperateModuleLive(*motion));
    // The window comes from the hook, the way the application gets it, and the fixture takes
    // ownership. If the hook returned nothing or another class, the cast gives null and the check
    // below ends the test.
    window.reset(dynamic_cast<TNewControlDialog *>(CreateLiveControlWindow(nullptr, *motion, {hub})));
    SetLiveControlHooks(previous);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Piloter 18. ") + motion->GetCaption());
    EXPECT_EQ(window->lblModuleName->text(), QStringLiteral("18. ") + motion->GetCaption());
    EXPECT_EQ(window->lblModuleType->text(), QStringLiteral("XMS3"));
    ASSERT_EQ(window->Tiles().size(), 1u);
    EXPECT_TRUE(window->Tiles()[0]->IsChecked());
    EXPECT_EQ(Count(), QStringLiteral("1 canal sélectionné"));
    EXPECT_EQ(window->Keys(), (QStringList{"IProgramSteps", "IClockAlarms", "ISunriseSunset"}));
    for (TBaseOperationDialog *panel : window->Panels())
        EXPECT_FALSE(panel->GetExpanded());
    // Nobody clicked the box: a selection handed over by the opener turns the show-only filter on
    // by itself.
    EXPECT_TRUE(window->chkShowOnlySelectedChannels->isChecked());
    EXPECT_TRUE(window->chkShowOnlySelectedChannels->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->isModal());
}

// Counts, the filter and the two buttons -------------------------------------------

TEST_F(LiveControlWindow, CountsFilterAndSelectButtons)
{
    // The steps build on each other: each click starts from the selection, the filter and the
    // scroll position left by the one before, so a step cannot be moved or removed alone. The
    // height of 420 is chosen so that eight tiles do not fit.
    TModule *relays = site.Add(XRL4, 0x10);
    Open(relays, {}, QSize(640, 420));
    EXPECT_EQ(Count(), QStringLiteral("aucun canal sélectionné"));
    EXPECT_FALSE(window->chkShowOnlySelectedChannels->isVisible());
    EXPECT_EQ(window->chkShowOnlySelectedChannels->text(), QStringLiteral("Montrer seulement les canaux sélectionnés"));
    EXPECT_EQ(window->btnSelectAll->text(), QStringLiteral("Tout sélectionner"));
    EXPECT_EQ(window->btnDeselectAll->text(), QStringLiteral("Tout désélectionner"));
    // A tile that is filtered out keeps its place in Tiles() and has height 0; a shown one is 50
    // high. The vector therefore tells by position which tiles are shown.
    const auto heights = [this] {
        std::vector<int> result;
        for (TControlDialogChannel *tile : window->Tiles())
            result.push_back(tile->height());
        return result;
    };
    // Tile and inner widths of the shown tiles, as a set: when all are equally wide it has one
    // element, so comparing it with a single pair checks every shown tile. Filtered tiles are left
    // out.
    const auto widths = [this] {
        std::set<std::pair<int, int>> result;
        for (TControlDialogChannel *tile : window->Tiles())
            if (tile->height() > 0)
                result.insert({tile->width(), tile->pnlInner->width()});
        return result;
    };
    // With the scroll bar a tile is 177 wide, without it 194, so the bar costs 17 pixels. The
    // inner panel is 10 narrower than its tile in both cases.
    const std::set<std::pair<int, int>> narrow{{177, 167}}, wide{{194, 184}};
    // Guards the premise of the narrow widths: eight tiles need 8 * 53 = 424 pixels, and the list
    // must have less than that for the scroll bar to appear.
    ASSERT_LT(window->frameBarChannels->height(), 8 * 53);
    EXPECT_EQ(heights(), std::vector<int>(8, 50));
    EXPECT_EQ(widths(), narrow) << "eight tiles need the scroll bar";

    Toggle(ChannelAt(relays, 1));
    EXPECT_EQ(Count(), QStringLiteral("1 canal sélectionné"));
    EXPECT_TRUE(window->chkShowOnlySelectedChannels->isVisible());
    Toggle(ChannelAt(relays, 6));
    EXPECT_EQ(Count(), QStringLiteral("2 canaux sélectionnés"));
    EXPECT_EQ(window->SelectedChannels().GetCount(), 2);

    Click(window->chkShowOnlySelectedChannels);
    // Just positions 1 and 6 were ticked, so these two keep their height and the other six drop to
    // 0. The remaining tiles fit, the scroll bar goes and they take the wide form.
    EXPECT_EQ(heights(), (std::vector<int>{0, 50, 0, 0, 0, 0, 50, 0}));
    EXPECT_EQ(widths(), wide) << "two tiles fit";
    // Unticking a shown tile hides it at once.
    Toggle(ChannelAt(relays, 6));
    EXPECT_EQ(heights(), (std::vector<int>{0, 50, 0, 0, 0, 0, 0, 0}));
    // The last one: the box unticks and hides, every tile comes back.
    Toggle(ChannelAt(relays, 1));
    EXPECT_EQ(Count(), QStringLiteral("aucun canal sélectionné"));
    EXPECT_FALSE(window->chkShowOnlySelectedChannels->isChecked());
    EXPECT_FALSE(window->chkShowOnlySelectedChannels->isVisible());
    EXPECT_EQ(heights(), std::vector<int>(8, 50));

    Click(window->btnSelectAll);
    EXPECT_EQ(Count(), QStringLiteral("8 canaux sélectionnés"));
    for (TControlDialogChannel *tile : window->Tiles())
        EXPECT_TRUE(tile->IsChecked());
    EXPECT_EQ(window->SelectedChannels().GetCount(), 8);
    // After the button the selection runs in module order. A selection handed over by an opener
    // keeps the opener's order instead.
    EXPECT_EQ(window->SelectedChannels().GetItem(0), ChannelAt(relays, 0)) << "module order";
    EXPECT_EQ(window->Keys(), (QStringList{"ISimulatableRelay", "IInhibitable", "IForceable", "ISimulatableInput"}));
    Click(window->chkShowOnlySelectedChannels);
    EXPECT_EQ(heights(), std::vector<int>(8, 50));
    // Deselecting leaves the show-only box as it is: every tile goes.
    Click(window->btnDeselectAll);
    EXPECT_EQ(Count(), QStringLiteral("aucun canal sélectionné"));
    EXPECT_TRUE(window->chkShowOnlySelectedChannels->isChecked());
    EXPECT_EQ(heights(), std::vector<int>(8, 0));
    EXPECT_TRUE(window->Panels().empty());
    for (TControlDialogChannel *tile : window->Tiles())
        EXPECT_FALSE(tile->IsChecked());
    // The box was still ticked, so this click unticks it, and all eight tiles come back although
    // none is selected.
    Click(window->chkShowOnlySelectedChannels);
    EXPECT_EQ(heights(), std::vector<int>(8, 50));

    // A tall window has room for all eight.
    window->resize(640, 900);
    // The new size reaches the tile list through layout events, so the test runs the event loop
    // for up to two seconds until the 424 pixels are there. On failure the height that was reached
    // is printed.
    ASSERT_TRUE(sim::SpinUntil([&] { return window->frameBarChannels->height() >= 8 * 53; }, 2000))
        << window->frameBarChannels->height();
    EXPECT_EQ(widths(), wide);

    // One operable channel: "Tout sélectionner" says one.
    TModule *sensor = site.Add(XTM1, 0x28);
    Open(sensor);
    Click(window->btnSelectAll);
    EXPECT_EQ(Count(), QStringLiteral("1 canal sélectionné"));
}

TEST_F(LiveControlWindow, TheOpenerSelectionShowsOnlyItsTilesTicked)
{
    TModule *relays = site.Add(XRL4, 0x10);
    TModule *others = site.Add(XRL4, 0x20);
    // Channels of another module are no business of this window.
    Open(relays, {ChannelAt(relays, 2), ChannelAt(others, 0), ChannelAt(relays, 0), ChannelAt(relays, 2)});
    // Four channels were handed over. The one from the other module is dropped and the second
    // mention of channel 2 is ignored, which leaves two.
    EXPECT_EQ(window->SelectedChannels().GetCount(), 2);
    // The order is the opener's, 2 before 0, and not that of the module. It matters to whatever
    // acts on the first selected channel.
    EXPECT_EQ(window->SelectedChannels().GetItem(0), ChannelAt(relays, 2));
    EXPECT_EQ(window->SelectedChannels().GetItem(1), ChannelAt(relays, 0));
    EXPECT_EQ(Count(), QStringLiteral("2 canaux sélectionnés"));
    std::vector<bool> ticked, shown;
    for (TControlDialogChannel *tile : window->Tiles()) {
        ticked.push_back(tile->IsChecked());
        shown.push_back(tile->height() == 50);
    }
    EXPECT_EQ(ticked, (std::vector<bool>{true, false, true, false, false, false, false, false}));
    // The filter is on from the start, so exactly the ticked tiles are shown.
    EXPECT_EQ(shown, ticked);
}

// Tiles ------------------------------------------------------------------------------

TEST_F(LiveControlWindow, ATileTogglesOnAnyClickAndShowsItsChannel)
{
    TModule *relays = site.Add(XRL4, 0x10);
    site.Connect();
    Open(relays);
    TControlDialogChannel *tile = window->Tiles()[0];
    EXPECT_EQ(tile->lblName->text(), QStringLiteral("Relais 1"));
    EXPECT_EQ(tile->lblStatus->text(), QStringLiteral("Éteindre"));
    EXPECT_FALSE(tile->lblStatus->font().bold());
    EXPECT_EQ(tile->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(tile->cursor().shape(), Qt::PointingHandCursor);

    std::vector<bool> changes;
    // Wraps the handler that the window installed. The capture copies the old handler before the
    // assignment replaces it, and calling it keeps the window's own count and panels up to date.
    tile->OnChange = [&, inner = tile->OnChange](TControlDialogChannel *sender) {
        changes.push_back(sender->IsChecked());
        inner(sender);
    };
    Click(tile->lblStatus);
    Click(tile->imgChannel);
    Click(tile->pnlCheckbox);
    Click(tile->chkUse);
    Click(tile->pnlInner);
    // Five clicks on five different parts give five changes, starting from unticked: on, off, on,
    // off, on. A part that passed its click on twice would add entries, and one that swallowed it
    // would leave entries out.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false, true}));
    EXPECT_EQ(Count(), QStringLiteral("1 canal sélectionné"));

    // The mouse over the tile gives its box the focus.
    TControlDialogChannel *second = window->Tiles()[1];
    // The enter event is sent straight to the tile, so the test does not depend on where the
    // pointer is. The second tile is used because it was not clicked, so its focus can come from
    // nothing else.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(second, &enter);
    EXPECT_EQ(window->focusWidget(), second->chkUse);

    // The relay reports itself on: bold, and the text follows.
    sim::LiveControl::Report(site.installation(), 0x10, {0xFB, 0x01, 0x00, 0x01});
    // The report travels through the pseudo-terminal and is read in the event loop, so the test
    // has to wait for it. The text is read once the font has changed.
    ASSERT_TRUE(sim::SpinUntil([&] { return tile->lblStatus->font().bold(); }));
    EXPECT_EQ(tile->lblStatus->text(), QStringLiteral("Allumer"));
}

TEST_F(LiveControlWindow, ThermostatValuesFollowTheirNotifications)
{
    auto *sensor = site.Add<TXTM1>(XTM1, 0x28);
    // Set before Connect, so that the simulated thermostat already holds this mode when the window
    // asks for it. The value 2 is what the panel shows as JOUR/II.
    site.SimModule(0x28).kept[sim::ThermostatKey::Mode] = {2};
    site.Connect();
    Open(sensor, {sensor->GetSensorChannel()});
    auto *panel = dynamic_cast<TSensorOperationDialog *>(window->Panel(QStringLiteral("TSensor")));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(sim::SpinUntil([&] { return panel->lblMode->text() == QStringLiteral("JOUR/II"); }));
    TControlDialogChannel *tile = window->Tiles()[0];
    EXPECT_EQ(tile->lblStatus->text(), QStringLiteral("20.5 °C"));
    // Temperatures are in half degrees: 39 becomes 19.5 for the measured value and 20 becomes 10.0
    // for the target.
    sim::LiveControl::Report(site.installation(), 0x28, {0xEA, 0x00, 0x00, 0x01, 39, 20});
    // One frame carries the mode, both temperatures and the heater, so after waiting for the mode
    // the other labels are read without waiting again.
    ASSERT_TRUE(sim::SpinUntil([&] { return panel->lblMode->text() == QStringLiteral("ANTIGEL"); }));
    EXPECT_EQ(panel->lblTemperatureValue->text(), QStringLiteral("19.5°C"));
    EXPECT_EQ(panel->lblTargetValue->text(), QStringLiteral("10.0°C"));
    EXPECT_TRUE(panel->imgHeater->isVisible());
    // The tile writes a space before the unit and the panel does not, so the two expected texts
    // differ for the same value.
    EXPECT_EQ(tile->lblStatus->text(), QStringLiteral("19.5 °C"));
    EXPECT_TRUE(tile->lblStatus->font().bold()) << "the heater is on";
}

// Operating through the window ----------------------------------------------------

TEST_F(LiveControlWindow, ARelayAndAButtonOfOneModuleEachGetTheirOwnFrames)
{
    TModule *relays = site.Add(XRL4, 0x10);
    site.Connect();
    Open(relays, {ChannelAt(relays, 0), ChannelAt(relays, 4)});
    auto *relayPanel = dynamic_cast<TRelaySimulationOperationDialog *>(window->Panel(QStringLiteral("ISimulatableRelay")));
    auto *pressPanel = dynamic_cast<TPressOperationDialog *>(window->Panel(QStringLiteral("ISimulatableInput")));
    ASSERT_NE(relayPanel, nullptr);
    ASSERT_NE(pressPanel, nullptr);
    // Received clears the logs, runs the click, waits for one frame and then listens 40 ms more,
    // so an extra frame would fail the comparison. The data ends in 01, the selected relay; the
    // ticked button adds nothing to it.
    EXPECT_EQ(site.Received([&] { Click(relayPanel->btnOn); }, 1), Frames{"F8 10: 02 01"});
    EXPECT_EQ(site.outputs.Log(), std::vector<std::string>{"10 relay on 01"});
    // No override cursor may be left behind once the operation has ended.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A short click gives two frames: the press with the button's bit in the second data byte,
    // then the release with it in the third. The first local button of XRL4 has bit 10, and the
    // selected relay plays no part.
    EXPECT_EQ(site.Received([&] { Click(pressPanel->btnSimulate); }, 2),
              (Frames{"F8 10: 00 10 00 00", "F8 10: 00 00 10 00"}));
    // Folded panels are still there to open.
    auto *inhibit = window->Panel(QStringLiteral("IInhibitable"));
    Click(inhibit->lblTitle);
    EXPECT_TRUE(inhibit->GetExpanded());
    EXPECT_EQ(inhibit->height(), TBaseOperationDialog::TitleHeight + 2 * inhibit->frameWidth() + inhibit->OperationHeight());
    // A panel that was folded when the window opened works once opened by its title. The mask 01
    // after the command byte is again the selected relay alone.
    EXPECT_EQ(site.Received([&] { Click(dynamic_cast<TInhibitOperationDialog *>(inhibit)->btnInhibit); }, 1),
              Frames{"F8 10: 16 01 FF FF FF"});

    // Without a bus nothing is sent and nothing is said.
    site.project.BusWrapper().CloseBus();
    // With zero frames expected, the 40 ms of listening are what would catch one sent all the
    // same. The relay panel stays usable, and TearDown checks that it reported no error.
    EXPECT_TRUE(site.Received([&] { Click(relayPanel->btnOff); }, 0).empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LiveControlWindow, AHeldPressIsPressedLongPressedAndReleasedWithItsStateInTheTiles)
{
    // The hub stands at position 0 of this module, so positions 1 and 3 are its first and third
    // buttons. Their bits are 1 and 4, which makes the mask 05 in the frames below.
    TModule *buttons = site.Add(XBT8B, 0x40);
    site.Connect();
    TChannel *first = ChannelAt(buttons, 1);
    TChannel *third = ChannelAt(buttons, 3);
    Open(buttons, {first, third});
    auto *press = dynamic_cast<TPressOperationDialog *>(window->Panel(QStringLiteral("ISimulatableInput")));
    ASSERT_NE(press, nullptr);
    EXPECT_TRUE(press->GetExpanded());
    // The long-press time, shortened; the button is held until it ran out.
    press->tmrPressed->setInterval(120);
    TControlDialogChannel *firstTile = window->Tile(first);
    TControlDialogChannel *otherTile = window->Tile(ChannelAt(buttons, 2));
    const QString idle = firstTile->lblStatus->text();

    // Received is no use here, as it runs one operation and then waits; this test has to look at
    // the tiles between press and release. So the logs are cleared and read by hand.
    site.installation().ClearLogs();
    QTest::mousePress(press->btnSimulate, Qt::LeftButton);
    // Read directly after the press, without running the event loop in between: the tile follows
    // the button itself and not an answer from the bus.
    EXPECT_EQ(firstTile->lblStatus->text(), idle + QStringLiteral(" (Pression)"));
    EXPECT_EQ(window->Tile(third)->ExtraText(), QStringLiteral("Pression"));
    EXPECT_EQ(otherTile->ExtraText(), QString()) << "not selected";
    ASSERT_TRUE(sim::SpinUntil([&] { return firstTile->lblStatus->text() == idle + QStringLiteral(" (Pression+)"); },
                               3000))
        << firstTile->lblStatus->text().toStdString();
    EXPECT_TRUE(press->btnSimulate->isDown()) << "the button shows the press while it is held";
    QTest::mouseRelease(press->btnSimulate, Qt::LeftButton);
    EXPECT_EQ(firstTile->lblStatus->text(), idle);
    site.installation().WaitForReceived(3, 3000);
    // Waits until 60 ms pass without a new frame, so that a fourth one, such as a second release,
    // would show up in the comparison.
    site.Settle();
    // Press, long press and release carry the same mask 05 in the second, fourth and third data
    // byte. Both buttons travel together in each frame, and the order is that of the user's
    // action.
    EXPECT_EQ(site.Decoded(), (Frames{"F8 40: 00 05 00 00", "F8 40: 00 00 00 05", "F8 40: 00 00 05 00"}));
    EXPECT_EQ(site.outputs.Log(),
              (std::vector<std::string>{"40 pressed 05", "40 long pressed 05", "40 released 05"}));
}

TEST_F(LiveControlWindow, TheWindowClosesWhenItsModuleLeavesTheProject)
{
    TModule *buttons = site.Add(XBT8B, 0x40);
    TModule *other = site.Add(XRL4, 0x10);
    site.Connect();
    // This window deletes itself on closing, so it is not put in the fixture's unique_ptr, which
    // would delete it a second time.
    auto *raw = new TNewControlDialog(nullptr, *buttons);
    raw->setAttribute(Qt::WA_DeleteOnClose);
    raw->SetSelectedChannels({ChannelAt(buttons, 1), buttons->Channels().FindByType(chHub)});
    raw->show();
    QPointer<TNewControlDialog> open = raw;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(raw));
    // The tile of the first button, as the hub has tile 0. The pointer is used again after the
    // removal, while the window is known to exist still.
    TControlDialogChannel *tile = raw->Tiles()[1];
    ASSERT_NE(tile->Channel(), nullptr);

    // Another module going changes nothing, not even on a later turn of the
    // event loop (where a close and its deletion would come).
    site.project.Modules().Remove(other);
    // The first call delivers the posted events, a queued close among them. Deferred deletions are
    // not run by it here and need the second call, which names their type.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An ASSERT, because the lines below use the raw pointer.
    ASSERT_FALSE(open.isNull());
    EXPECT_TRUE(raw->isVisible());
    EXPECT_EQ(raw->Module(), buttons);

    site.project.Modules().Remove(buttons);
    // Let go of at once; the window itself goes on the next turn.
    ASSERT_FALSE(open.isNull());
    // No event has been processed since the removal, so these checks see what the window did
    // during the removal itself: tiles and window have dropped their pointers and input is blocked
    // before the module could be used again.
    EXPECT_EQ(tile->Channel(), nullptr);
    EXPECT_EQ(raw->Module(), nullptr);
    EXPECT_FALSE(raw->isEnabled());
    // The close and the deletion come through the event loop, and the QPointer turns null when
    // they are done.
    ASSERT_TRUE(sim::SpinUntil([&] { return open.isNull(); }, 2000));
}

// A long module name does not push the operations out of the window at its
// default size: every control of the panels is inside the visible part of
// the operation stack, at its full width.
TEST_F(LiveControlWindow, ALongModuleNameLeavesTheOperationsWhole)
{
    TModule *relays = site.Add(XRL4, 0x10);
    relays->SetCaption(QStringLiteral("Tableau principal du rez-de-chaussee cote jardin et garage"));
    site.Connect();
    // Built here and not with Open, which would set a size; the test is about the size the window
    // gives itself.
    window = std::make_unique<TNewControlDialog>(nullptr, *relays);
    window->SetSelectedChannels({ChannelAt(relays, 0)});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_FALSE(window->Panels().empty());
    // What lies outside the visible part of the stack, or is narrower than
    // it needs. The panels show, and the layouts settle, on events of their own.
    int controls = 0;
    // Collects the faults and counts the buttons it looked at. It is called repeatedly while the
    // layouts settle, so the count starts again at 0 each time.
    const auto cut = [&] {
        QStringList faults;
        controls = 0;
        QWidget *viewport = window->frameBarOperations->viewport();
        const QRect visible(QPoint(0, 0), viewport->size());
        for (TBaseOperationDialog *panel : window->Panels()) {
            if (panel->width() < panel->minimumSizeHint().width())
                faults << QStringLiteral("panel %1 is %2 wide of %3")
                              .arg(panel->Title())
                              .arg(panel->width())
                              .arg(panel->minimumSizeHint().width());
            for (QAbstractButton *control : panel->findChildren<QAbstractButton *>()) {
                // Skips buttons that are hidden themselves or lie in a hidden parent below the
                // window; their geometry says nothing about what the user sees.
                if (!control->isVisibleTo(window.get()))
                    continue;
                ++controls;
                const QRect at(control->mapTo(viewport, QPoint(0, 0)), control->size());
                // The rectangle is one pixel high and placed at the top of the viewport, so just
                // the horizontal extent counts; scrolling down to a button is allowed. In a
                // viewport 400 wide, a button at 380 with a width of 40 ends at 419 and is
                // reported.
                if (!visible.contains(QRect(at.left(), visible.top(), at.width(), 1)))
                    faults << QStringLiteral("%1 at %2..%3 of %4")
                                  .arg(control->text())
                                  .arg(at.left())
                                  .arg(at.right())
                                  .arg(visible.width());
            }
        }
        return faults;
    };
    // The result is not checked, because the same lambda is evaluated again below, where a failure
    // prints the list of faults. Requiring controls above 0 keeps the wait from ending before any
    // button is visible.
    sim::SpinUntil([&] { return cut().isEmpty() && controls > 0; }, 2000);
    SaveScreenshot(*window, "live-control-long-name");
    EXPECT_EQ(window->size(), QSize(640, 520)) << "the default size";
    // The label puts the address before the caption, so just its end is compared: the long name is
    // there in full and was not shortened to make room.
    EXPECT_TRUE(window->lblModuleName->text().endsWith(relays->GetCaption()))
        << window->lblModuleName->text().toStdString();
    EXPECT_EQ(cut(), QStringList());
    EXPECT_GT(controls, 0);
    const QRect left(window->lblModuleName->mapTo(window.get(), QPoint(0, 0)), window->lblModuleName->size());
    // Both positions are mapped to the window, since the two widgets have different parents. The
    // name must end no further right than where the operation stack begins.
    EXPECT_LE(left.right(), window->frameBarOperations->mapTo(window.get(), QPoint(0, 0)).x());
    // The column keeps to the tiles' width: the show-only box wraps its text
    // and is as tall as its lines.
    QCheckBox *only = window->chkShowOnlySelectedChannels;
    ASSERT_TRUE(only->isVisible());
    EXPECT_LE(only->width(), window->frameBarChannels->width());
    EXPECT_GE(only->height(), only->heightForWidth(only->width()));
    // One line of text stays below one and a half line heights and two lines exceed it: with a
    // font height of 16 the limit is 24. Without this the wrapping could go untested.
    EXPECT_GT(only->heightForWidth(only->width()), only->fontMetrics().height() * 3 / 2) << "two lines";
}

// What a failure message calls a control: the text of a button or label, and the object name for
// the kinds without such a text, like sliders.
QString ControlText(const QWidget *control)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    return control->objectName();
}

// Every control of every panel, opened, can be seen at the window's default
// size: it lies whole on the operation stack's page, at no less than its
// smallest size, and the stack's viewport shows it or scrolls to it.
// Empty when it can; else what keeps it from being seen.
QString Unreachable(QScrollArea *area, QWidget *control)
{
    QWidget *page = area->widget();
    // Page coordinates do not change when the area is scrolled, so the answer is the same wherever
    // the scroll bars stand.
    const QRect at(control->mapTo(page, QPoint(0, 0)), control->size());
    // Builds the description when a check fails. Each arg call fills the lowest marker still open,
    // so the calls must stay in the order of the numbers.
    const auto where = [&] {
        return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 (smallest %7x%8) on a page of %9x%10, viewport %11x%12")
            .arg(QString::fromLatin1(control->metaObject()->className()), ControlText(control))
            .arg(at.x())
            .arg(at.y())
            .arg(at.width())
            .arg(at.height())
            .arg(control->minimumSizeHint().width())
            .arg(control->minimumSizeHint().height())
            .arg(page->width())
            .arg(page->height())
            .arg(area->viewport()->width())
            .arg(area->viewport()->height());
    };
    // Scrolling moves the page under the viewport but shows nothing beyond the page's edge, so
    // what lies outside it cannot be reached at all.
    if (!page->rect().contains(at))
        return QStringLiteral("off the page: ") + where();
    const QSize smallest = control->minimumSizeHint();
    if (at.width() < smallest.width() || at.height() < smallest.height())
        return QStringLiteral("squeezed: ") + where();
    // How far the page can be moved under the viewport.
    const auto reach = [](const QScrollBar *bar) { return bar->isVisible() ? bar->maximum() : 0; };
    const QSize view = area->viewport()->size();
    // The right edge of a QRect is its last pixel, hence the >=. With a viewport 400 wide and a
    // bar that goes to 50, that pixel may be at most 449. A control wider than the viewport fails
    // in any case, as it could not be seen whole at one time.
    if (at.width() > view.width() || at.right() >= view.width() + reach(area->horizontalScrollBar()))
        return QStringLiteral("out of horizontal reach: ") + where();
    if (at.height() > view.height() || at.bottom() >= view.height() + reach(area->verticalScrollBar()))
        return QStringLiteral("out of vertical reach: ") + where();
    return {};
}

TEST_F(LiveControlWindow, EveryPanelOfEveryFamilyFitsOrScrollsAtTheDefaultSize)
{
    const TModuleType families[] = {XRL4, XRL1D, XDV4, XDV1B, XSH1, XSH2B, XBT8B, XBT6, XDI6,
                                    XTM1, XAI4, XGL4, XGL4E, XEG4D, XRX4, XMS3, XKY8};
    std::uint8_t address = 0x10;
    for (const TModuleType type : families) {
        TModule *module = site.Add(type, address);
        ASSERT_NE(module, nullptr) << GetModuleInfo(type).GetName().toStdString();
        address = static_cast<std::uint8_t>(address + 0x10);
        // A short name as well as the default one.
        for (const QString &caption : {module->GetCaption(), QStringLiteral("A")}) {
            // Both captions were copied into the list before the loop began, so the first turn
            // still has the default name even though the second overwrites it.
            module->SetCaption(caption);
            SCOPED_TRACE(GetModuleInfo(type).GetName().toStdString() + " \"" + caption.toStdString() + "\"");
            // A new window for each caption, without setting a size, so that the default size and
            // the width of the name column are worked out afresh.
            window = std::make_unique<TNewControlDialog>(nullptr, *module);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            Click(window->btnSelectAll);
            ASSERT_FALSE(window->Panels().empty());
            // Opened panels make the stack as tall as it can get for this module, and they bring
            // out controls that a folded panel keeps out of view.
            for (TBaseOperationDialog *panel : window->Panels())
                panel->SetExpanded(true);
            // The controls out of reach. The panels show, and the layouts
            // settle, on events of their own.
            int controls = 0;
            const auto unreachable = [&] {
                QStringList faults;
                controls = 0;
                for (TBaseOperationDialog *panel : window->Panels()) {
                    for (QWidget *control : panel->findChildren<QWidget *>()) {
                        // Keeps the kinds of widget a user reads or operates. Plain containers and
                        // inner parts, such as the line edit within a spin box, are passed over,
                        // as the control around them is checked.
                        const bool shown = qobject_cast<QAbstractButton *>(control) ||
                                           qobject_cast<QAbstractSlider *>(control) ||
                                           qobject_cast<QAbstractSpinBox *>(control) ||
                                           qobject_cast<QComboBox *>(control) || qobject_cast<QLabel *>(control);
                        if (!shown || !control->isVisibleTo(window.get()))
                            continue;
                        ++controls;
                        if (const QString fault = Unreachable(window->frameBarOperations, control); !fault.isEmpty())
                            faults << panel->Title() + QStringLiteral(": ") + fault;
                    }
                }
                return faults;
            };
            // Ends as soon as nothing is out of reach and at least one control was seen, or after
            // a second. The lines below evaluate the lambda again and print what is still wrong.
            sim::SpinUntil([&] { return unreachable().isEmpty() && controls > 0; }, 1000);
            EXPECT_EQ(window->size(), QSize(640, 520)) << "the default size";
            EXPECT_EQ(unreachable(), QStringList());
            EXPECT_GT(controls, 0);
        }
    }
}

// What is wrong with the caption a tile shows: it must be the whole caption,
// or the caption elided to the label's width, ending in "…", and the label
// must lie within its tile; the tooltip holds the whole caption. Empty when
// all is well.
QString CaptionFault(const TControlDialogChannel &tile)
{
    const QLabel *name = tile.lblName;
    const QString caption = tile.Channel()->GetCaption();
    const QString shown = name->text();
    // The width inside the label's margins, which is what its text really has.
    const int room = name->contentsRect().width();
    const QFontMetrics metrics = name->fontMetrics();
    const auto fault = [&](const char *what) {
        return QStringLiteral("\"%1\" shows \"%2\" in %3 px: %4")
            .arg(caption, shown)
            .arg(room)
            .arg(QString::fromLatin1(what));
    };
    // Checked first and for every tile, also for those whose caption fits: the tooltip carries the
    // whole caption either way.
    if (name->toolTip() != caption)
        return fault("the tooltip is not the caption");
    if (shown != caption) {
        // Hexadecimal 2026 is the character "…". Without that last character the text must be a
        // beginning of the caption, so "Sal…" passes for "Salon" and a bare "Sal" does not.
        if (!shown.endsWith(QChar(0x2026)) || !caption.startsWith(shown.chopped(1)))
            return fault("cut without a mark");
        // The text must be what Qt itself makes for the present width. This catches a label still
        // elided for an earlier width, for instance too short after the tile has grown.
        if (shown != metrics.elidedText(caption, Qt::ElideRight, room))
            return fault("not elided to its width");
    }
    // This also covers a caption shown whole: it must not have been left unelided where it does
    // not fit.
    if (metrics.horizontalAdvance(shown) > room)
        return fault("wider than its label");
    const QRect at(name->mapTo(tile.pnlInner, QPoint(0, 0)), name->size());
    // The strip at the right edge belongs to the check box. With an inner width of 184 and a strip
    // of 30, the last pixel of the label may be at most 153.
    if (!tile.pnlInner->rect().contains(at) || at.right() >= tile.pnlInner->width() - tile.pnlCheckbox->width())
        return fault("outside its tile");
    return {};
}

// Every tile of every family, at the default size and at a taller one: a
// caption too long for its tile ends in "…" and shows whole as a tooltip,
// elided again when the tiles change width with the window.
TEST_F(LiveControlWindow, TileCaptionsAreWholeOrElidedWithTheirTooltip)
{
    const TModuleType families[] = {XRL4, XRL1D, XDV4, XDV1B, XSH1, XSH2B, XBT8B, XBT6, XDI6, XTM1,
                                    XAI4, XGL4, XGL4E, XEG4D, XRX4, XMS3, XKY8, XWS1, XTM1C};
    std::uint8_t address = 0x10;
    int elided = 0;
    std::set<int> widths;
    for (const TModuleType type : families) {
        TModule *module = site.Add(type, address);
        ASSERT_NE(module, nullptr) << GetModuleInfo(type).GetName().toStdString();
        address = static_cast<std::uint8_t>(address + 0x08);
        SCOPED_TRACE(GetModuleInfo(type).GetName().toStdString());
        Open(module, {}, QSize(640, 520));
        Click(window->btnSelectAll);
        ASSERT_FALSE(window->Tiles().empty());
        // The taller window can make room for tiles that needed a scroll bar before, which widens
        // them, and the return to the first height narrows them again. So the captions are elided
        // anew in both directions.
        for (const QSize size : {QSize(640, 520), QSize(640, 960), QSize(640, 520)}) {
            SCOPED_TRACE(std::to_string(size.height()));
            window->resize(size);
            const auto faults = [&] {
                QStringList found;
                for (TControlDialogChannel *tile : window->Tiles())
                    if (const QString fault = CaptionFault(*tile); !fault.isEmpty())
                        found << fault;
                return found;
            };
            // The tiles take their widths, and the labels elide, on events of their own.
            sim::SpinUntil([&] { return faults().isEmpty(); }, 1000);
            EXPECT_EQ(faults(), QStringList());
            for (TControlDialogChannel *tile : window->Tiles()) {
                // The comparison counts as 1 for a shortened caption. The sum runs over all
                // families and sizes, so a caption cut at each size counts three times.
                elided += tile->lblName->text() != tile->Channel()->GetCaption();
                widths.insert(tile->width());
            }
        }
    }
    // This check and the next keep the test from passing on nothing: some caption must really have
    // been cut, and the tiles must have had at least two widths.
    EXPECT_GT(elided, 0) << "some caption is too long for its tile";
    EXPECT_GT(widths.size(), 1u) << "the tiles changed width with the window";
}

// Screenshots ------------------------------------------------------------------------

TEST_F(LiveControlWindow, Screenshots)
{
    // An unset and an empty variable both skip the test; any other value runs it. It compares no
    // pictures, but an error reported by a window still fails it in TearDown.
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only under xvfb-run with TARNWELL_SCREENSHOTS set";
    TModule *relays = site.Add(XRL4, 0x10);
    relays->SetCaption(QStringLiteral("Salon"));
    TModule *glass = site.Add(XGL4, 0x30);
    glass->SetCaption(QStringLiteral("Entrée"));
    site.SimModule(0x30).kept[sim::ThermostatKey::Mode] = {3};
    site.SimModule(0x30).kept[sim::ThermostatKey::Target] = {44};
    site.Connect();
    // Every tile, two of them ticked.
    Open(relays, {ChannelAt(relays, 0), ChannelAt(relays, 1)}, QSize(640, 520));
    // The selection handed over by Open switched the filter on, so this click switches it off and
    // the unticked relays show as well.
    Click(window->chkShowOnlySelectedChannels);
    QTest::qWait(300);
    SaveScreenshot(*window, "live-control-relays");
    Open(glass, {ChannelAt(glass, 1), ChannelAt(glass, 2), glass->Channels().GetItem(9)}, QSize(700, 640));
    // The condition never holds, which makes this a wait of 300 ms with the event loop running, so
    // that the values arrive from the bus and the layouts settle before the picture is taken.
    sim::SpinUntil([] { return false; }, 300);
    SaveScreenshot(*window, "live-control-glass-panel");
    // A dimmer channel at the default size.
    TModule *dimmers = site.Add(XDV4, 0x50);
    dimmers->SetCaption(QStringLiteral("Cuisine"));
    Open(dimmers, {ChannelAt(dimmers, 0)});
    sim::SpinUntil([] { return false; }, 300);
    SaveScreenshot(*window, "live-control-dimmer");
    // Every panel of a second-generation blind module, opened: the stack scrolls.
    auto *blinds = site.Add<TXSHB>(XSH2B, 0x60);
    Open(blinds);
    Click(window->btnSelectAll);
    for (TBaseOperationDialog *panel : window->Panels())
        panel->SetExpanded(true);
    sim::SpinUntil([] { return false; }, 300);
    SaveScreenshot(*window, "live-control-blinds");
    // Long channel captions, elided on their tiles, at two heights.
    TModule *station = site.Add(XWS1, 0x70);
    station->SetCaption(QStringLiteral("Toit"));
    Open(station, {}, QSize(640, 520));
    Click(window->btnSelectAll);
    sim::SpinUntil([] { return false; }, 300);
    SaveScreenshot(*window, "live-control-captions-640x520");
    // The same window is resized, not opened again, so the second picture shows captions elided
    // anew after a change of width.
    window->resize(640, 960);
    sim::SpinUntil([] { return false; }, 300);
    SaveScreenshot(*window, "live-control-captions-640x960");
}

} // namespace live_control_window_test
