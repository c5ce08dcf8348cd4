// The navigator tree, its indicators and hints, the detector view and the
// search, driven through the main window offscreen; the detector against the
// simulated installation over a real pseudo-terminal.

#include "DialogTesting.h"
#include "ProjectTesting.h"
#include "app/shell/ActionCommands.h"
#include "app/shell/MainForm.h"
#include "app/shell/Navigator.h"
#include "app/shell/NavigatorIndicators.h"
#include "models/AnalogChannels.h"
#include "models/EdgeLit.h"
#include "models/XAI4.h"
#include "app/shell/NavigatorModel.h"
#include "app/dialogs/SearchDialog.h"
#include "core/Channel.h"
#include "core/Detector.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/PowerSettings.h"
#include "core/ProgramCollection.h"
#include "support/SimLinks.h"
#include "support/SimLiveControl.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QWidgetAction>

namespace navigator_test {
namespace {

namespace {

using Tester = QAbstractItemModelTester;

// The do-while form matters: with the default of 0 the pending events are still processed once.
// With a longer time it keeps processing events until that time has passed, which lets timers fire
// and frames arrive.
void Settle(int ms = 0)
{
    QElapsedTimer timer;
    timer.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    while (timer.elapsed() < ms);
}

// Base for the navigator tests: temporary settings, scripted questions and a small house loaded
// from a file. Most tests act on the navigator of a real main window and then compare the rows of
// the view, the selection or the project with what they expect.
class NavigatorTest : public ProjectTest
{
protected:
    NavigatorTest()
    {
        // The temporary settings are started before anything is written to them and before a test
        // creates its window, so the notation chosen next is already in force when texts are made.
        store.Start();
        // The texts below are written in decimal notation.
        store.Settings().SetDecimalAddresses(true);
        SetUiServices(&ui);
    }
    // The services are detached here because ui is destroyed right after this body; the global
    // pointer would otherwise be left pointing at a dead object.
    ~NavigatorTest() override { SetUiServices(nullptr); }

    // Saves a project with buttons at 01, a relay at 10 and an unaddressed
    // button module, and opens it in the window.
    void OpenHouse(TMainForm &form)
    {
        // The house is built in a project of its own, saved, and read back by the window. Pointers
        // to these modules are therefore useless to a test, which must fetch the loaded ones with
        // ModuleAt or ModuleNamed.
        TProject saved;
        saved.SetFileName(Path(QStringLiteral("nav.tnp")));
        saved.Layers().Add(QStringLiteral("Rez"));
        saved.Layers().Add(QStringLiteral("Étage"));
        AddModule(saved, XBT8, "01", 1)->SetCaption(QStringLiteral("Entrée"));
        AddModule(saved, XRL1, "10", 2)->SetCaption(QStringLiteral("Cuisine"));
        AddModule(saved, XBT8, "FF", 3)->SetCaption(QStringLiteral("Garage"));
        // A failed ASSERT leaves only this helper, not the test that called it. Callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE so that they stop as well.
        ASSERT_TRUE(saved.SaveToFile());
        ASSERT_TRUE(form.OpenProjectFile(saved.GetFileName()));
        Settle();
    }

    static TModule *ModuleAt(TMainForm &form, std::uint8_t address)
    {
        return form.Project().Modules().FindByAddress(address);
    }
    // Finds a module by caption, which also works for those at FF, where an address does not tell
    // one module from another. The first match wins, and nullptr means there is none.
    static TModule *ModuleNamed(TMainForm &form, const QString &caption)
    {
        for (int i = 0; i < form.Project().Modules().GetCount(); ++i)
            if (form.Project().Modules().GetItem(i)->GetCaption() == caption)
                return form.Project().Modules().GetItem(i);
        return nullptr;
    }
    // The captions of the visible rows under Parent, in view order.
    static QStringList Rows(QAbstractItemModel *model, const QModelIndex &parent)
    {
        QStringList rows;
        for (int row = 0; row < model->rowCount(parent); ++row)
            rows << model->index(row, 0, parent).data().toString();
        return rows;
    }
    // The project is the single top row of the tree, and the modules are its children. The index
    // belongs to the proxy, so it must not be passed to the source model.
    static QModelIndex Root(TNavigator &navigator) { return navigator.Proxy()->index(0, 0); }

    TTemporarySettings store;
    TScriptedUiServices ui;
};

// ---------------------------------------------------------------------------
// Both models stay consistent through everything that changes them.

TEST_F(NavigatorTest, ModelsStayConsistentThroughOpenDetectionRemovalFilterAndRename)
{
    TMainForm form;
    TNavigator &nav = *form.Navigator();
    TDetectorView &detector = *form.DetectorView();
    // In Fatal mode the testers abort as soon as a model emits inconsistent signals or indexes.
    // They stay attached to all three models for the whole test, so every step below is also a
    // check, even without an EXPECT of its own.
    Tester sourceTester(nav.Model(), Tester::FailureReportingMode::Fatal);
    Tester proxyTester(nav.Proxy(), Tester::FailureReportingMode::Fatal);
    Tester detectorTester(detector.Model(), Tester::FailureReportingMode::Fatal);

    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    EXPECT_EQ(nav.Proxy()->rowCount(Root(nav)), 3);
    TModule *buttons = ModuleAt(form, 0x01);
    TModule *relay = ModuleAt(form, 0x10);

    detector.AddDetectedChannel(buttons->Channels().GetItem(0));
    detector.AddDetectedChannel(relay->Channels().GetItem(0));
    // The relay is already listed through its channel. Reporting the module as well must not add a
    // second row, so the detector still shows two modules.
    detector.AddDetectedModule(relay);
    EXPECT_EQ(detector.Model()->rowCount(), 2);

    // Switched twice, so the filter ends where it began, while the proxy has had to hide and show
    // rows in between.
    form.Action(QStringLiteral("actToggleFilter"))->trigger();
    form.Action(QStringLiteral("actToggleFilter"))->trigger();
    nav.RenameNode(NavigatorNode::ForModule(relay), QStringLiteral("Salle"));
    EXPECT_EQ(Rows(nav.Proxy(), Root(nav)).count(QStringLiteral("Salle")), 1);

    nav.SelectModuleNode(relay);
    // Makes sure the relay really is selected before it is removed; otherwise the empty selection
    // checked afterwards would prove nothing.
    ASSERT_EQ(form.Selection().Modules, std::vector<TModule *>{relay});
    nav.RemoveModule(relay);
    EXPECT_TRUE(form.Selection().Modules.empty());
    EXPECT_FALSE(form.Project().Modules().Contains(relay));
    EXPECT_EQ(nav.Proxy()->rowCount(Root(nav)), 2);
    EXPECT_FALSE(detector.Model()->FindModule(relay).isValid());

    // A module that joins the project through detection must get its row without a rebuild. The
    // count goes from two back to three.
    TModule *more = TModuleFactory::CreateModule(XRL1).release();
    more->Addresses().SetText(QStringLiteral("20"));
    form.Project().Modules().Add(more);
    form.Project().DoModuleDetected(more, true);
    EXPECT_EQ(nav.Proxy()->rowCount(Root(nav)), 3);

    // This time the module is removed from the project directly and not through the navigator.
    // Both views must still follow; the relay had already left the detector, so it is now empty.
    form.Project().Modules().Remove(buttons);
    EXPECT_EQ(nav.Proxy()->rowCount(Root(nav)), 2);
    EXPECT_EQ(detector.Model()->rowCount(), 0);
    nav.RebuildNavigator();
    form.Project().Close();
    EXPECT_EQ(nav.Model()->rowCount(), 0);
}

// ---------------------------------------------------------------------------
// Sorting: every column both ways; unaddressed modules first either way.

TEST_F(NavigatorTest, SortsByEachColumnBothWaysWithUnaddressedModulesFirst)
{
    TMainForm form;
    TProject &project = form.Project();
    // Each module gets a different value in every sortable column, so no order depends on how
    // equal rows are treated.
    auto add = [&](const char *address, const char *caption, TModuleType type, int build, int serial, int layer) {
        TModule *module = AddModule(project, type, address, serial, build);
        module->SetCaption(QString::fromUtf8(caption));
        module->SetLayer(layer);
    };
    add("FF", "Zed", XRL1, 0x0300, 9, 9);
    add("20", "beta", XBT8, 0x0100, 5, 2);
    add("10", "Alpha", XRL1, 0x0200, 7, 1);
    TNavigator &nav = *form.Navigator();
    nav.RebuildNavigator();

    struct Case
    {
        int Column;
        QStringList Ascending; // descending is this reversed but for "Zed"
    };
    // The expected orders follow from the values above. Caption, address and layer put Alpha first
    // (10 before 20, layer 1 before 2). Type, build and serial put beta first (XBT8 before XRL1,
    // 0x0100 before 0x0200, 5 before 7). "Zed" at FF leads in every case.
    const Case cases[] = {
        {0, {"Zed", "Alpha", "beta"}}, {1, {"Zed", "Alpha", "beta"}}, {2, {"Zed", "beta", "Alpha"}},
        {3, {"Zed", "beta", "Alpha"}}, {4, {"Zed", "beta", "Alpha"}}, {5, {"Zed", "Alpha", "beta"}},
    };
    for (const Case &c : cases) {
        nav.Tree()->sortByColumn(c.Column, Qt::AscendingOrder);
        EXPECT_EQ(Rows(nav.Proxy(), Root(nav)), c.Ascending) << "column " << c.Column << " ascending";
        nav.Tree()->sortByColumn(c.Column, Qt::DescendingOrder);
        // Only the last two names change places. Ascending Zed, Alpha, beta becomes Zed, beta,
        // Alpha; a plain reversal would wrongly move the unaddressed module to the end.
        const QStringList descending = {c.Ascending[0], c.Ascending[2], c.Ascending[1]};
        EXPECT_EQ(Rows(nav.Proxy(), Root(nav)), descending) << "column " << c.Column << " descending";
    }

    // Channels: by caption in column 0, by channel number otherwise.
    TModule *buttons = ModuleNamed(form, QStringLiteral("beta"));
    // The captions run against the channel numbers: the first channel is "Zz", the second "Aa". By
    // caption "Aa" leads and the untouched third, "Bouton 3", follows; by number the first two
    // come out as "Zz", "Aa".
    buttons->Channels().GetItem(0)->SetCaption(QStringLiteral("Zz"));
    buttons->Channels().GetItem(1)->SetCaption(QStringLiteral("Aa"));
    nav.Tree()->sortByColumn(0, Qt::AscendingOrder);
    const QModelIndex module = nav.ViewIndexOf(NavigatorNode::ForModule(buttons));
    EXPECT_EQ(Rows(nav.Proxy(), module).mid(0, 2), (QStringList{"Aa", "Bouton 3"}));
    nav.Tree()->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(Rows(nav.Proxy(), module).mid(0, 2), (QStringList{"Zz", "Aa"}));
}

// ---------------------------------------------------------------------------
// The node filter.

TEST_F(NavigatorTest, FilterHidesDisabledChannelsAndModulesOfHiddenLayersButNotLayersBeyondTheList)
{
    TMainForm form;
    TProject &project = form.Project();
    project.Layers().Add(QStringLiteral("A"));
    project.Layers().Add(QStringLiteral("B"));
    project.Layers().Add(QStringLiteral("C"));
    // Layer 7 has no entry in the project's layer list, so there is no visibility to look up for
    // it. Such a module has to stay in view whichever layers are hidden.
    TModule *seventh = AddModule(project, XRL1, "10", 1);
    seventh->SetCaption(QStringLiteral("Layer7"));
    seventh->SetLayer(7);
    TModule *second = AddModule(project, XRL1, "20", 2);
    second->SetCaption(QStringLiteral("Layer1"));
    second->SetLayer(1);
    TModule *unaddressed = AddModule(project, XBT8, "FF", 3);
    unaddressed->SetCaption(QStringLiteral("Off"));
    TNavigator &nav = *form.Navigator();
    nav.RebuildNavigator();

    // Hiding the layer at index 1 takes away only "Layer1". The two that remain are listed with
    // the unaddressed module first. The change reaches the view with no rebuild by the test.
    project.Layers().GetItem(1)->SetVisible(false);
    EXPECT_EQ(Rows(nav.Proxy(), Root(nav)), (QStringList{"Off", "Layer7"}));
    project.Layers().GetItem(1)->SetVisible(true);
    EXPECT_EQ(Rows(nav.Proxy(), Root(nav)).size(), 3);

    // Disabled channels: hidden by default; shown when the filter is off.
    const QModelIndex off = nav.ViewIndexOf(NavigatorNode::ForModule(unaddressed));
    // The module is at FF and its channels count as disabled, so none of its eight channels has a
    // row until the filter is switched off.
    EXPECT_EQ(nav.Proxy()->rowCount(off), 0);
    form.Action(QStringLiteral("actToggleFilter"))->trigger();
    // The index is looked up again instead of reusing the one above, because an index should not
    // be kept across changes to the model.
    EXPECT_EQ(nav.Proxy()->rowCount(nav.ViewIndexOf(NavigatorNode::ForModule(unaddressed))), 8);

    // A hidden selected channel clears the whole selection.
    int rebuilds = 0;
    nav.RebuildActionViews = [&] { ++rebuilds; };
    // Two channels are selected together: one that disappears when the filter returns, and one on
    // an addressed module. Losing the first must clear both, not leave half a selection.
    nav.SelectChannelNode(unaddressed->Channels().GetItem(2));
    nav.Tree()->selectionModel()->select(nav.ViewIndexOf(NavigatorNode::ForChannel(second->Channels().GetItem(0))),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(form.Selection().Channels.size(), 2u);
    // Selecting may already have called the callback, so the count starts afresh and covers only
    // what the filter causes.
    rebuilds = 0;
    form.Action(QStringLiteral("actToggleFilter"))->trigger();
    EXPECT_FALSE(form.Selection().HasSelection());
    EXPECT_GE(rebuilds, 1);
}

// ---------------------------------------------------------------------------
// Texts, images and hints.

TEST_F(NavigatorTest, TextsPerColumn)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TModule *relay = ModuleAt(form, 0x10);
    // Gives the layer column something to show; the value comes back as "1" in column 5.
    relay->SetLayer(1);
    TChannel *channel = relay->Channels().GetItem(0);
    const TProject &p = form.Project();
    struct Case
    {
        NavigatorNode Node;
        int Column;
        QString Text;
    };
    // The address reads "16" and not "10" because the fixture uses decimal notation. The project
    // has a text only in its first column here, and the serial number column stays empty for the
    // relay. The last argument of NavigatorText, false in these cases, stands for being offline.
    const Case cases[] = {
        {NavigatorNode::ForProject(&form.Project()), 0, "nav.tnp"},
        {NavigatorNode::ForProject(&form.Project()), 1, ""},
        {NavigatorNode::ForModule(relay), 0, "Cuisine"},
        {NavigatorNode::ForModule(relay), 1, "16"},
        {NavigatorNode::ForModule(relay), 2, "XRL1"},
        {NavigatorNode::ForModule(relay), 3, "0102"},
        {NavigatorNode::ForModule(relay), 4, ""},
        {NavigatorNode::ForModule(relay), 5, "1"},
        {NavigatorNode::ForChannel(channel), 0, channel->GetCaption()},
        {NavigatorNode::ForChannel(channel), 1, "CH1"},
        {NavigatorNode::ForChannel(channel), 2, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NavigatorText(p, c.Node, c.Column, false), c.Text) << "column " << c.Column;
    // Online the channel shows its state.
    EXPECT_EQ(NavigatorText(p, NavigatorNode::ForChannel(channel), 2, true), QStringLiteral("Éteindre"));
}

// Online, a temperature channel that never reported shows "-", not a
// reading of zero; its first report, a status or a temperature frame,
// shows the value.
TEST_F(NavigatorTest, ATemperatureChannelShowsADashUntilItReported)
{
    TProject project;
    struct Case
    {
        TModuleType Type;
        const char *Addresses;
        std::vector<std::uint8_t> Report;
        const char *Shown;
    };
    // The temperature byte is signed and counts half degrees: 45 gives 22.5, 39 gives 19.5, and
    // 0xFA, which is -6 as a signed byte, gives -3.0. In the 0xEA frames it is the fifth byte; the
    // 40 after it must not be shown. In the 0xE6 frames it is the second.
    const Case cases[] = {
        {XTM1, "28", {0xEA, 0x00, 0x00, 0x00, 45, 40}, "22.5 °C"}, // the thermostat's status
        {XTM1, "29", {0xE6, 39}, "19.5 °C"},                       // its temperature frame
        {XGL4, "30,31", {0xEA, 0x00, 0x00, 0x00, 41, 40}, "20.5 °C"},
        {XGL4, "32,33", {0xE6, 0xFA}, "-3.0 °C"},
        {XMS3, "40", {0xE6, 0x2D}, "22.5 °C"},
        {XWS1, "50", {0xE6, 0x2B, 0x00}, "21.5 °C"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Addresses);
        // The modules pile up in one project, so each case has addresses of its own.
        TModule *module = AddModule(project, c.Type, c.Addresses, 1);
        // Takes the first channel that can give a temperature, whatever its type or position. The
        // loop keeps going afterwards, but the check on sensor stops later channels from replacing
        // it.
        TChannel *sensor = nullptr;
        for (TChannel *channel : module->Channels())
            if (!sensor && dynamic_cast<ITemperatureReading *>(channel))
                sensor = channel;
        ASSERT_NE(sensor, nullptr);
        const NavigatorNode node = NavigatorNode::ForChannel(sensor);
        EXPECT_EQ(NavigatorText(project, node, 2, true), QStringLiteral("-"));
        // Offline the column is empty even for a channel without a reading; the dash belongs to
        // the online view only.
        EXPECT_EQ(NavigatorText(project, node, 2, false), QString());

        TPacket report;
        report.SetPriority(ppLow);
        // The address is taken from the channel and not from the module, since a module may answer
        // at more than one, like the glass panels in the table.
        report.SetAddress(sensor->GetAddress());
        report.SetDataSize(static_cast<std::uint8_t>(c.Report.size()));
        for (size_t i = 0; i < c.Report.size(); ++i)
            report.SetData(static_cast<int>(i), c.Report[i]);
        // The packet goes straight to the module, so no bus or simulation is needed to test the
        // decoding and the text together.
        module->DispatchPacket(report);
        EXPECT_EQ(NavigatorText(project, node, 2, true), QString::fromUtf8(c.Shown));
    }
}

// The other readings the navigator shows go the same way: the meteo
// station's rain, light and wind, and the counter of an energy-counting
// input, each "-" until its module reported it, then the value.
TEST_F(NavigatorTest, EveryOtherReadingShowsADashUntilItsModuleReportedIt)
{
    TProject project;
    struct Case
    {
        const char *Name;
        TModuleType Type;
        const char *Addresses;
        TChannelType Channel;
        std::vector<std::uint8_t> Report;
        const char *Shown;
    };
    // The weather station puts its three values in one frame, and each case looks at a different
    // channel. 0x000C is 12 and shows as 1.2 mm/h, 0x01F4 is 500 lx, and 0x00FA is 250 and shows
    // as 25.0 km/h. So rain and wind are sent in tenths and light in whole units.
    const Case cases[] = {
        {"rain", XWS1, "50", chMeteoSensorRain, {0xA9, 0x00, 0x0C, 0x01, 0xF4, 0x00, 0xFA}, "1.2 mm/h"},
        {"light", XWS1, "51", chMeteoSensorIlluminance, {0xA9, 0x00, 0x0C, 0x01, 0xF4, 0x00, 0xFA}, "500 lx"},
        {"wind", XWS1, "52", chMeteoSensorWind, {0xA9, 0x00, 0x0C, 0x01, 0xF4, 0x00, 0xFA}, "25.0 km/h"},
        // Input 1 at 10 pulses per kWh: 125 pulses, one every 3600 ms.
        {"energy", XDI7, "53", chPushButton, {0xBE, 0x28, 0x00, 0x00, 0x00, 0x7D, 0x0E, 0x10}, "125.00 Wh | 1000.00 W"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TModule *module = AddModule(project, c.Type, c.Addresses, 1);
        // The first channel of the wanted type is used, which for the station picks out one sensor
        // among several on the same module.
        TChannel *channel = nullptr;
        for (TChannel *candidate : module->Channels())
            if (!channel && candidate->GetTypeId() == c.Channel)
                channel = candidate;
        ASSERT_NE(channel, nullptr);
        // A channel with power settings has its pulse value set before its report is dispatched;
        // channels without this interface skip the step.
        if (auto *power = dynamic_cast<IPowerSettings *>(channel)) {
            ASSERT_TRUE(power->HasPowerSettings());
            power->GetPowerSettings()->Pulses = 10;
        }
        const NavigatorNode node = NavigatorNode::ForChannel(channel);
        EXPECT_EQ(NavigatorText(project, node, 2, true), QStringLiteral("-"));

        TPacket report;
        report.SetPriority(ppLow);
        report.SetAddress(channel->GetAddress());
        report.SetDataSize(static_cast<std::uint8_t>(c.Report.size()));
        for (size_t i = 0; i < c.Report.size(); ++i)
            report.SetData(static_cast<int>(i), c.Report[i]);
        module->DispatchPacket(report);
        EXPECT_EQ(NavigatorText(project, node, 2, true), QString::fromUtf8(c.Shown));
    }
}

TEST_F(NavigatorTest, AddressHintsAreExclusiveAndOrdered)
{
    TMainForm form;
    TProject &project = form.Project();
    // The modules cover each address state once: unassigned, zero, shared and in order. A second
    // one at FF follows, so that FF is also present twice without being a double address.
    TModule *unassigned = AddModule(project, XRL1, "FF", 1);
    TModule *zero = AddModule(project, XBT8, "00", 2);
    TModule *twin1 = AddModule(project, XRL1, "30", 3);
    AddModule(project, XRL1, "30", 4);
    TModule *fine = AddModule(project, XRL1, "40", 5);
    AddModule(project, XRL1, "FF", 6); // a second unassigned module
    EXPECT_EQ(NavigatorHint(project, NavigatorNode::ForModule(unassigned), 1),
              QStringLiteral("Aucune adresse attribuée au module, attribuez une adresse pour l'utiliser"));
    EXPECT_EQ(NavigatorHint(project, NavigatorNode::ForModule(zero), 1), QStringLiteral("L'adresse 0 n'est pas autorisée"));
    // Only the start is compared, because the text goes on inside the brackets with details this
    // test does not settle.
    EXPECT_TRUE(NavigatorHint(project, NavigatorNode::ForModule(twin1), 1).startsWith(QStringLiteral("Double adresse (")));
    EXPECT_EQ(NavigatorHint(project, NavigatorNode::ForModule(fine), 1), QString());
    // The hint depends on the column: the remark belongs to the name in column 0, while column 1
    // speaks only about the address.
    fine->SetRemark(QStringLiteral("Note"));
    EXPECT_EQ(NavigatorHint(project, NavigatorNode::ForModule(fine), 0), QStringLiteral("Note"));
}

TEST_F(NavigatorTest, FirmwareImageAndHintOnlyOnceTheCatalogueIsLoaded)
{
    TMainForm form;
    TProject &project = form.Project();
    TModule *relay = AddModule(project, XRL1, "10", 1);
    const NavigatorNode root = NavigatorNode::ForProject(&project);
    bool loaded = false;
    // The notes are the same from start to end; only the loaded flag, captured by reference,
    // changes. An empty hint before loading therefore shows that the flag is asked, not that there
    // was nothing to report.
    const TFirmwareNotes previous = SetFirmwareNotes(
        {[&] { return loaded; }, [](const TModule &) { return QStringList{"Build 0200: fix", "Build 0300: more"}; }});
    EXPECT_EQ(NavigatorHint(project, root, 3), QString());
    EXPECT_EQ(NavigatorHint(project, NavigatorNode::ForModule(relay), 3), QString());
    loaded = true;
    EXPECT_TRUE(NavigatorHint(project, root, 3).startsWith(QStringLiteral("Des mises à jour du micrologiciel")));
    // The module's hint is put together from a heading, the notes one to a line, and the menu to
    // use, with an empty line between the parts. The project's own hint is a general sentence
    // instead.
    EXPECT_EQ(NavigatorHint(project, NavigatorNode::ForModule(relay), 3),
              QStringLiteral("Firmware update recommandé\r\n\r\nBuild 0200: fix\r\nBuild 0300: more\r\n\r\n"
                             "Dans la barre de menu, sélectionnez Outils> Mises à jour du micrologiciel"));
    form.Navigator()->RebuildNavigator();
    const QModelIndex rootIndex = form.Navigator()->Model()->ProjectIndex();
    EXPECT_FALSE(rootIndex.siblingAtColumn(3).data(Qt::DecorationRole).value<QIcon>().isNull());
    // The same index is read again with no rebuild in between. The icon must go, which shows that
    // it is worked out on each request and not stored in the node.
    loaded = false;
    EXPECT_TRUE(rootIndex.siblingAtColumn(3).data(Qt::DecorationRole).value<QIcon>().isNull());
    // The former notes have to come back before the test ends: the lambda refers to the local
    // variable loaded, which no longer exists after that.
    SetFirmwareNotes(previous);
}

// ---------------------------------------------------------------------------
// Indicators.

TEST_F(NavigatorTest, ModuleAndChannelIndicators)
{
    TMainForm form;
    TProject &project = form.Project();
    TModule *buttons = AddModule(project, XBT8, "01", 1);
    TModule *relay = AddModule(project, XRL1, "10", 2);
    TModule *unaddressed = AddModule(project, XBT8, "FF", 3);
    TChannel *button = buttons->Channels().GetItem(0);
    TChannel *output = relay->Channels().GetItem(0);

    EXPECT_EQ(ModuleIndicators(*buttons), std::vector<int>{});
    buttons->SetRemark(QStringLiteral("x"));
    buttons->SetTerminator(true);
    // The remark's icon, 15, comes first. The terminator's icon depends on the module: 16 where it
    // can report a terminator itself, 41 where it cannot.
    EXPECT_EQ(ModuleIndicators(*buttons), (std::vector<int>{15, buttons->SupportsTerminator() ? 16 : 41}));

    // Action roles: the button initiates, the relay is subject.
    ASSERT_NE(output->Actions().Add(button, 1), nullptr);
    EXPECT_EQ(ChannelIndicators(*button, false), std::vector<int>{6});
    EXPECT_EQ(ChannelIndicators(*output, false), std::vector<int>{23});
    // A neighbour on the same module that takes part in no action has no role, given as -1.
    EXPECT_EQ(ChannelActionRole(*buttons->Channels().GetItem(1)), -1);

    // Nothing at all on the channels of an unaddressed module.
    TChannel *other = unaddressed->Channels().GetItem(0);
    // The action exists, so the channel would have had an icon to show. The empty list checked
    // below thus comes from the missing address, and the module itself still shows its remark.
    ASSERT_NE(output->Actions().Add(other, 1), nullptr);
    unaddressed->SetRemark(QStringLiteral("y"));
    EXPECT_EQ(ChannelIndicators(*other, false), std::vector<int>{});
    EXPECT_EQ(ModuleIndicators(*unaddressed), std::vector<int>{15});

    // The icons are drawn right to left from the cell's right edge.
    EXPECT_EQ(TIndicatorDelegate::IndicatorPositions(250, 3), (std::vector<int>{226, 206, 186}));
}

TEST_F(NavigatorTest, EdgeLitInhibitAndAnalogInputModeIndicators)
{
    TMainForm form;
    TProject &project = form.Project();
    auto *panel = dynamic_cast<TEdgeLit *>(AddModule(project, XEG4, "20", 1));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(ModuleIndicators(*panel), std::vector<int>{});
    panel->ColorInhibited = true;
    EXPECT_EQ(ModuleIndicators(*panel), std::vector<int>{42});

    // The app tests stand a plain model in for XAI4; the real one here.
    auto *analog = new TXAI4;
    analog->Addresses().SetText(QStringLiteral("30"));
    project.Modules().Add(analog);
    // The input is found by its class, as the module may have channels of other kinds. The loop
    // ends at the first one.
    TChannel *input = nullptr;
    for (int i = 0; i < analog->Channels().GetCount() && !input; ++i)
        if (dynamic_cast<TAnalogInChannel *>(analog->Channels().GetItem(i)))
            input = analog->Channels().GetItem(i);
    ASSERT_NE(input, nullptr);
    // The module's sensor status (0xEA) reports the input's mode in bits 4-5.
    const int expected[] = {20, 21, 22, 32};
    // Each mode is shifted into its bits: mode 1 sends 0x10 and must show icon 21, mode 3 sends
    // 0x30 and must show 32. The icons are looked up in the table because the last one breaks the
    // sequence.
    for (int mode = 0; mode < 4; ++mode) {
        TPacket status;
        status.SetAddress(0x30);
        status.SetDataSize(3);
        status.SetData(0, 0xEA);
        // Names the input the status is about, by the channel's internal number.
        status.SetData(1, static_cast<std::uint8_t>(input->GetInternalId()));
        status.SetData(2, static_cast<std::uint8_t>(mode << 4));
        analog->DispatchPacket(status);
        const std::vector<int> icons = ChannelIndicators(*input, false);
        ASSERT_FALSE(icons.empty());
        // Only the first icon is compared, so the mode has to lead the list; others may follow it.
        EXPECT_EQ(icons.front(), expected[mode]) << "mode " << mode;
    }
}

TEST_F(NavigatorTest, ProgramIndicatorsFollowTheStepsAndTheirCalendar)
{
    TMainForm form;
    TModule *module = AddModule(form.Project(), XBT8B, "40", 1);
    // The cast to a reference throws if the module has no programs, so the test cannot go on with
    // a null pointer.
    auto &programs = dynamic_cast<IPrograms &>(*module).GetPrograms();
    programs.ActiveProgram = 2;
    EXPECT_EQ(ModuleIndicators(*module), std::vector<int>{}) << "no steps: no program icons";

    programs.Calendar().SunriseEnabled = true;
    programs.Calendar().SunsetEnabled = false;
    TChannel *target = module->Channels().GetItem(0);
    // Steps with time bases 5 and 6 depend on the calendar's sunrise and sunset. With sunrise on
    // and sunset off the icons are 3 and 30; once both are on, the single icon 13 takes their
    // place. Icon 11 leads both times, with program 2 active.
    for (int timeBase : {5, 6}) {
        TProgramStep_V2 *step = programs.Steps().Add();
        step->TimeBase = static_cast<std::uint8_t>(timeBase);
        step->Channel = target;
    }
    EXPECT_EQ(ModuleIndicators(*module), (std::vector<int>{11, 3, 30}));
    programs.Calendar().SunsetEnabled = true;
    EXPECT_EQ(ModuleIndicators(*module), (std::vector<int>{11, 13}));

    programs.Steps().Add()->TimeBase = 3; // alarm clock 2
    programs.Alarm2().Enabled = false;
    EXPECT_EQ(ModuleIndicators(*module), (std::vector<int>{11, 13, 2}));
    // This step is added last, yet its icon 26 comes before the 2 of the second alarm clock. The
    // order of the icons is fixed and does not follow the order of the steps.
    programs.Steps().Add()->TimeBase = 1; // alarm clock 1
    EXPECT_EQ(ModuleIndicators(*module), (std::vector<int>{11, 13, 26, 2}));

    // The target channel of the steps must carry one of two icons, 0 or 5; either is accepted
    // here. A channel that no step uses must not carry 0.
    const std::vector<int> channel = ChannelIndicators(*target, false);
    EXPECT_TRUE(std::find(channel.begin(), channel.end(), 0) != channel.end() ||
                std::find(channel.begin(), channel.end(), 5) != channel.end());
    const std::vector<int> other = ChannelIndicators(*module->Channels().GetItem(1), false);
    EXPECT_TRUE(std::find(other.begin(), other.end(), 0) == other.end());
}

TEST_F(NavigatorTest, StateColumnIsGreyAndTheFilterButtonsSetTheCategories)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TNavigatorModel *model = form.Navigator()->Model();
    // The index comes from the source model, not from the sorted proxy, so the roles are read just
    // as the model supplies them.
    const QModelIndex channel = model->FindChannel(ModuleAt(form, 0x10)->Channels().GetItem(0));
    EXPECT_EQ(channel.siblingAtColumn(2).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    EXPECT_FALSE(channel.siblingAtColumn(1).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(channel.siblingAtColumn(2).data(Qt::FontRole).value<QFont>().bold()) << "a relay that is off";

    TDetectorView &detector = *form.DetectorView();
    EXPECT_TRUE(detector.GetFilter().IsEmpty());
    EXPECT_FALSE(form.ProjectTabs()->widget(1)->isEnabled()) << "offline";
    // Offline the detector page is disabled, and a button inside a disabled page ignores click().
    // The page is enabled by hand so that the two filter buttons can be tried without a bus.
    form.ProjectTabs()->widget(1)->setEnabled(true);
    detector.findChild<QPushButton *>(QStringLiteral("btnSelectChannelSelection"))->click();
    // 0x7F has the seven lowest bits set, one for each category. Push buttons fall within them and
    // chHub does not, so selecting everything still leaves some channel types out.
    EXPECT_EQ(detector.GetFilter().Bits(), 0x7Fu);
    EXPECT_TRUE(detector.GetChannelFilter().Contains(chPushButton));
    EXPECT_FALSE(detector.GetChannelFilter().Contains(chHub));
    detector.findChild<QPushButton *>(QStringLiteral("btnDeselectChannelDetection"))->click();
    EXPECT_TRUE(detector.GetFilter().IsEmpty());
    EXPECT_TRUE(detector.GetChannelFilter().IsEmpty());
}

// ---------------------------------------------------------------------------
// Renaming.

TEST_F(NavigatorTest, RenamingToEmptyRestoresTheDefaultCaptionAndMarksTheProject)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TNavigator &nav = *form.Navigator();
    TChannel *button = ModuleAt(form, 0x01)->Channels().GetItem(2);
    const QString defaultCaption = button->GetDefaultCaption();
    nav.RenameNode(NavigatorNode::ForChannel(button), QStringLiteral("Porte"));
    EXPECT_EQ(button->GetCaption(), QStringLiteral("Porte"));
    // The title is refreshed explicitly before it is read; its trailing star shows that a rename
    // counts as an unsaved change.
    form.UpdateCaption();
    EXPECT_TRUE(form.windowTitle().endsWith(QLatin1Char('*'))) << form.windowTitle().toStdString();

    // Through the editor of the tree, as typed.
    nav.SelectChannelNode(button);
    form.Navigator()->Tree()->setFocus();
    nav.Rename();
    // The rename editor is a line edit that exists as a child of the tree only while a name is
    // being edited. If the lookup finds nothing, editing did not start.
    auto *editor = nav.Tree()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // Return commits the emptied text. The channel then falls back to its default caption instead
    // of being left without a name.
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(button->GetCaption(), defaultCaption);

    // The detector renames through the same road, and only its name column.
    TModule *relay = ModuleAt(form, 0x10);
    // The detector has a model of its own but refers to the same channels. A name set there must
    // turn up in the navigator too, which the last line of this test compares.
    form.DetectorView()->AddDetectedChannel(relay->Channels().GetItem(0));
    TNavigatorModel *found = form.DetectorView()->Model();
    const QModelIndex channelRow = found->FindChannel(relay->Channels().GetItem(0));
    EXPECT_FALSE(found->flags(channelRow.siblingAtColumn(1)) & Qt::ItemIsEditable);
    // Clearing the editable flag only keeps the view from opening an editor. The model itself must
    // also refuse the value, since setData can be called directly.
    EXPECT_FALSE(found->setData(channelRow.siblingAtColumn(1), QStringLiteral("CH3")));
    EXPECT_TRUE(found->setData(channelRow, QStringLiteral("Lustre")));
    EXPECT_EQ(relay->Channels().GetItem(0)->GetCaption(), QStringLiteral("Lustre"));
    EXPECT_EQ(Rows(nav.Proxy(), nav.ViewIndexOf(NavigatorNode::ForModule(relay))).value(0), QStringLiteral("Lustre"));
}

// The rename editor takes no more characters than the caption holds, as the
// editors' name fields do, so that what is typed is what is stored; where
// nothing cuts the caption it takes the whole text.
TEST_F(NavigatorTest, TheRenameEditorTakesNoMoreThanTheCaptionHolds)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TNavigator &nav = *form.Navigator();
    TModule *relay = ModuleAt(form, 0x10);
    TModule *buttons = ModuleAt(form, 0x01);
    TModule *panel = AddModule(form.Project(), XGL4, "20", 4);
    // A second-generation relay keeps 65 characters of its name from build
    // 0x1409 on, and keeps none before.
    TModule *newRelay = AddModule(form.Project(), XRL4B, "30", 5, 0x1927);
    // Build 0x1408 is the last one before the limit, so together with the newer relay it tests
    // both sides of it.
    TModule *oldRelay = AddModule(form.Project(), XRL4B, "31", 6, 0x1408);
    nav.RebuildNavigator();
    // The text has 82 characters, more than the largest limit of 65. Every limited node is
    // therefore really cut, and the unlimited ones show the full length.
    const QString longText =
        QStringLiteral("Salon grand lustre central au-dessus de la table de la salle a manger, cote jardin");

    const struct
    {
        const char *What;
        NavigatorNode Node;
        int Kept; // -1: the whole text
    } cases[] = {
        {"relay channel", NavigatorNode::ForChannel(relay->Channels().GetItem(0)), 16},
        {"button channel", NavigatorNode::ForChannel(buttons->Channels().GetItem(1)), 15},
        {"glass panel", NavigatorNode::ForModule(panel), 63},
        {"relay module", NavigatorNode::ForModule(relay), -1},
        {"second-generation relay module", NavigatorNode::ForModule(newRelay), 65},
        {"second-generation relay module at an older build", NavigatorNode::ForModule(oldRelay), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString kept = c.Kept < 0 ? longText : longText.left(c.Kept);
        // A node stands for a module or a channel, and Module() is null for a channel. That
        // decides here how to select it and further down whose caption is compared.
        if (const TModule *module = c.Node.Module())
            nav.SelectModuleNode(module);
        else
            nav.SelectChannelNode(c.Node.Channel());
        nav.Tree()->setFocus();
        nav.Rename();
        auto *editor = nav.Tree()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        // The old name is selected so that typing replaces it; otherwise its length would count
        // towards the limit.
        editor->selectAll();
        QTest::keyClicks(editor, longText);
        // The text is checked while still being edited, and the caption again after Return. Both
        // must match, so nothing is cut out of the user's sight when the name is stored.
        EXPECT_EQ(editor->text(), kept);
        // The picture is optional: it is taken for the relay channel alone, and only when the
        // environment variable is set.
        if (c.Kept == 16 && !qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS")) {
            form.resize(900, 500);
            form.show();
            Settle(100);
            SaveScreenshot(form, "navigator-rename-editor");
        }
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
        EXPECT_EQ(c.Node.Module() ? c.Node.Module()->GetCaption() : c.Node.Channel()->GetCaption(), kept);
        EXPECT_EQ(nav.Tree()->findChild<QLineEdit *>(), nullptr) << "the editor closed";
    }
}

TEST_F(NavigatorTest, AModuleWithoutCaptionTakesItsModelNameAndCollapseKeepsTheProjectOpen)
{
    TMainForm form;
    TModule *module = AddModule(form.Project(), XRL1, "10", 1);
    module->SetCaption(QString());
    TNavigator &nav = *form.Navigator();
    // Rebuilding the tree also changes the module: an empty caption is replaced by the model name,
    // so the row has a text.
    nav.RebuildNavigator();
    EXPECT_EQ(module->GetCaption(), QStringLiteral("XRL1"));
    nav.ExpandAll();
    EXPECT_TRUE(nav.Tree()->isExpanded(nav.ViewIndexOf(NavigatorNode::ForModule(module))));
    // Collapsing everything still leaves the project open, since otherwise the modules would
    // disappear behind a single row.
    nav.CollapseAll();
    EXPECT_TRUE(nav.Tree()->isExpanded(Root(nav)));
    EXPECT_FALSE(nav.Tree()->isExpanded(nav.ViewIndexOf(NavigatorNode::ForModule(module))));
}

// ---------------------------------------------------------------------------
// Dragging.

TEST_F(NavigatorTest, PlainDropsBothWaysGiveOnePairAfterTheTimer)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TNavigator &nav = *form.Navigator();
    // A short interval keeps the test fast. The later wait of 100 ms is well above it, so the
    // timer has fired by then.
    nav.DragAndDropTimer()->setInterval(30);
    std::vector<std::pair<TChannel *, TChannel *>> pairs;
    nav.AddActionBetween = [&](TChannel *initiator, TChannel *subject) { pairs.emplace_back(initiator, subject); };
    // The window takes plain drops only with an action dialog to open; the pair is all that counts here.
    nav.CanLinkChannels = &TActionCommands::CanLinkChannels;
    TChannel *button = ModuleAt(form, 0x01)->Channels().GetItem(0);
    TChannel *relay = ModuleAt(form, 0x10)->Channels().GetItem(0);

    // The drag goes first from button to relay and then the other way. The pair must be (button,
    // relay) both times: which channel initiates depends on the channels, not on the direction of
    // the drag.
    for (auto [from, onto] : {std::pair{button, relay}, std::pair{relay, button}}) {
        // No mouse is involved. The selected node is what is being dragged, so each round begins
        // by selecting its source.
        nav.SelectChannelNode(from);
        const QModelIndex target = nav.ViewIndexOf(NavigatorNode::ForChannel(onto));
        EXPECT_TRUE(nav.DragOver(target, Qt::MoveAction));
        // The drop only records source and target; the work is done by the timer, after the drop
        // has returned. That is why no pair may be there yet.
        nav.DragDrop(target, Qt::MoveAction);
        EXPECT_TRUE(pairs.empty()) << "nothing happens inside the drop";
        Settle(100);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs.front(), std::make_pair(button, relay));
        // Once the timer has run, the recorded source must be gone, or a later drop could start
        // from an old channel.
        EXPECT_EQ(nav.DropSource(), nullptr);
        pairs.clear();
    }
}

TEST_F(NavigatorTest, DropsThatMakeNoPairAreRefused)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TNavigator &nav = *form.Navigator();
    TModule *buttons = ModuleAt(form, 0x01);
    TModule *relay = ModuleAt(form, 0x10);
    // A module is the source for the first three drops, and neither it nor the project is a place
    // where it can be dropped. The kind of drop makes no difference to the module itself.
    nav.SelectModuleNode(relay);
    EXPECT_FALSE(nav.DragOver(nav.ViewIndexOf(NavigatorNode::ForModule(relay)), Qt::MoveAction)) << "onto itself";
    EXPECT_FALSE(nav.DragOver(nav.ViewIndexOf(NavigatorNode::ForModule(relay)), Qt::CopyAction)) << "onto itself";
    EXPECT_FALSE(nav.DragOver(Root(nav), Qt::MoveAction)) << "the project node";
    nav.SelectChannelNode(buttons->Channels().GetItem(0));
    EXPECT_FALSE(nav.DragOver(nav.ViewIndexOf(NavigatorNode::ForChannel(buttons->Channels().GetItem(1))), Qt::MoveAction))
        << "two initiators";

    // A copy drop hands on what was dropped on what.
    std::vector<std::pair<TChannel *, TChannel *>> copies;
    nav.CopyChannelActions = [&](TChannel *source, TChannel *target) { copies.emplace_back(source, target); };
    nav.DragAndDropTimer()->setInterval(10);
    // The same two buttons that could not be linked a moment ago can be used for a copy, because
    // copying actions does not need an initiator and a subject.
    nav.DragDrop(nav.ViewIndexOf(NavigatorNode::ForChannel(buttons->Channels().GetItem(1))), Qt::CopyAction);
    Settle(60);
    EXPECT_EQ(copies, (std::vector<std::pair<TChannel *, TChannel *>>{
                          {buttons->Channels().GetItem(0), buttons->Channels().GetItem(1)}}));

    // A module that leaves between the drop and the timer is not handed on.
    int added = 0;
    nav.AddActionBetween = [&](TChannel *, TChannel *) { ++added; };
    nav.DragDrop(nav.ViewIndexOf(NavigatorNode::ForChannel(relay->Channels().GetItem(0))), Qt::MoveAction);
    // Confirms that the drop was taken and is waiting for the timer. Without this, zero calls at
    // the end could just mean that it had been refused.
    ASSERT_NE(nav.DropTarget(), nullptr);
    nav.RemoveModule(relay);
    Settle(60);
    EXPECT_EQ(added, 0);
}

// ---------------------------------------------------------------------------
// Menus, keys and double clicks.

TEST_F(NavigatorTest, ContextMenusFollowTheSelection)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TNavigator &nav = *form.Navigator();
    QMenu *moduleMenu = form.Menu(QStringLiteral("pmModule"));
    QMenu *channelMenu = form.Menu(QStringLiteral("pmChannel"));
    // The band is a widget placed at the top of the module menu. It carries the number of selected
    // modules and is visible only when there are several.
    auto *band = moduleMenu->findChild<QWidgetAction *>(QStringLiteral("miModuleGroup"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(moduleMenu->actions().value(0), band);
    // Reports which of the two menus opened, then hides both. Without the hiding, a menu left open
    // by one step would be counted in the next.
    auto shown = [&] {
        Settle();
        const bool m = moduleMenu->isVisible(), c = channelMenu->isVisible();
        moduleMenu->hide();
        channelMenu->hide();
        return std::pair{m, c};
    };

    TModule *buttons = ModuleAt(form, 0x01);
    TModule *relay = ModuleAt(form, 0x10);
    nav.SelectModuleNode(buttons);
    nav.ContextPopup(QPoint(10, 10));
    EXPECT_EQ(shown(), std::pair(true, false));
    EXPECT_FALSE(band->isVisible());

    // Select without Clear adds the relay to the module already selected, as a click with Ctrl
    // held would do.
    nav.Tree()->selectionModel()->select(nav.ViewIndexOf(NavigatorNode::ForModule(relay)),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(form.Selection().Modules.size(), 2u);
    nav.ContextPopup(QPoint(10, 10));
    EXPECT_EQ(shown(), std::pair(true, false));
    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(qobject_cast<QLabel *>(band->defaultWidget())->text(), QStringLiteral("Groupe de 2 modules"));

    // A channel added to a module selection is refused (one level only).
    nav.Tree()->selectionModel()->select(nav.ViewIndexOf(NavigatorNode::ForChannel(relay->Channels().GetItem(0))),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The channel was just added in the tree, yet the selection still holds the two modules and no
    // channel. Selections never mix the two levels, so each menu can rely on a single kind.
    EXPECT_EQ(form.Selection().Modules.size(), 2u);
    EXPECT_TRUE(form.Selection().Channels.empty());

    nav.SelectChannelNode(relay->Channels().GetItem(0));
    nav.ContextPopup(QPoint(10, 10));
    EXPECT_EQ(shown(), std::pair(false, true));

    // A second channel, on another module, joins the first. For this pair neither menu opens.
    nav.Tree()->selectionModel()->select(nav.ViewIndexOf(NavigatorNode::ForChannel(buttons->Channels().GetItem(0))),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(form.Selection().Channels.size(), 2u);
    nav.ContextPopup(QPoint(10, 10));
    EXPECT_EQ(shown(), std::pair(false, false));
}

TEST_F(NavigatorTest, DeleteKeyAndDoubleClickRunTheirCommands)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TNavigator &nav = *form.Navigator();
    int removes = 0, adds = 0;
    // The counters listen to the actions' triggered signal, so they show that a key or a double
    // click reached the action, whatever else is connected to it.
    QObject::connect(form.Action(QStringLiteral("actRemoveModule")), &QAction::triggered, [&] { ++removes; });
    QObject::connect(form.Action(QStringLiteral("actAddAction")), &QAction::triggered, [&] { ++adds; });
    // Enabled by hand, since a disabled action emits nothing when it is triggered.
    form.Action(QStringLiteral("actRemoveModule"))->setEnabled(true);
    form.Action(QStringLiteral("actAddAction"))->setEnabled(true);
    QTest::keyClick(nav.Tree(), Qt::Key_Delete);
    EXPECT_EQ(removes, 1);

    TChannel *button = ModuleAt(form, 0x01)->Channels().GetItem(0);
    nav.SelectChannelNode(button);
    nav.DoubleClicked();
    EXPECT_EQ(adds, 1);
    // Removing the action type leaves a channel that cannot take part in actions. The double click
    // must then show the message and leave the count at one. The answer is queued beforehand
    // because the message comes up inside the call.
    button->SetActionType({});
    ui.Answer(mrOk);
    nav.DoubleClicked();
    EXPECT_EQ(adds, 1);
    ASSERT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(ui.Questions()[0].Message.Text,
              QStringLiteral("Ce canal ne peut pas être utilisé pour la configuration d'actions."));
}

// ---------------------------------------------------------------------------
// Search.

TEST_F(NavigatorTest, SearchRoundsWrapAndSurviveARebuild)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TNavigator &nav = *form.Navigator();
    TSearchDialog &search = *form.SearchDialog();
    TModule *kitchen = ModuleAt(form, 0x10);
    // Gives the caption of the first selected module, or an empty string with nothing selected, so
    // a failed search shows up as a failed comparison and not as a crash.
    auto selected = [&] {
        return form.Selection().Modules.empty() ? QString() : form.Selection().Modules.front()->GetCaption();
    };

    search.Keyword()->setText(QStringLiteral("cuisine"));
    // "cuisine" finds "Cuisine", so case is ignored unless the box is ticked.
    EXPECT_TRUE(search.FindNext());
    EXPECT_EQ(selected(), QStringLiteral("Cuisine"));
    // Cleared so that the checks after the next step can tell that nothing new was selected.
    nav.Tree()->selectionModel()->clearSelection();
    EXPECT_FALSE(search.FindNext()) << "one match: the next round ends without one";
    EXPECT_FALSE(form.Selection().HasSelection());
    // The failed step closed the round, so the same call now starts again from the top and finds
    // the only match once more.
    EXPECT_TRUE(search.FindNext());
    EXPECT_EQ(selected(), QStringLiteral("Cuisine"));

    // A rebuild between steps: the position starts again, the step still ends.
    nav.RebuildNavigator();
    // Without the rebuild this step would have ended the round with false, as above. Starting
    // again from the top makes it find the kitchen instead.
    EXPECT_TRUE(search.FindNext());
    EXPECT_EQ(form.Selection().Modules.front(), kitchen);

    // The module it stood on leaves: the next step starts a new round.
    nav.Tree()->selectionModel()->clearSelection();
    search.Keyword()->setText(QStringLiteral("Bouton"));
    ASSERT_TRUE(search.FindNext());
    TChannel *found = form.Selection().Channels.at(0);
    EXPECT_EQ(found->GetParent(), ModuleAt(form, 0x01));
    EXPECT_EQ(search.CurrentNode().data().toString(), QStringLiteral("Bouton 2"));
    // The search stands on "Bouton 2", and the module that holds it goes away. The next step must
    // not use that position; it finds the relay's "Bouton local 1" from a new start.
    nav.RemoveModule(found->GetParent());
    ASSERT_TRUE(search.FindNext());
    EXPECT_EQ(form.Selection().Channels.at(0)->GetCaption(), QStringLiteral("Bouton local 1"));
    nav.RemoveModule(kitchen);

    // Case and whole words.
    struct Case
    {
        bool MatchCase, WholeWords;
        const char *Keyword;
        bool Found;
    };
    // "entr" is part of "Entrée", so it matches until case or whole words are asked for. Accented
    // letters belong to the word: "entrée" counts as whole, "Entr" does not. An empty keyword
    // matches nothing, where a plain substring test would match everything.
    const Case cases[] = {
        {false, false, "entr", true}, {true, false, "entr", false}, {true, false, "Entr", true},
        {false, true, "Entr", false}, {false, true, "entrée", true}, {true, true, "Entrée", true},
        {false, false, "", false},
    };
    for (const Case &c : cases) {
        search.MatchCase()->setChecked(c.MatchCase);
        search.WholeWords()->setChecked(c.WholeWords);
        EXPECT_EQ(search.Matches(QStringLiteral("Entrée"), QString::fromUtf8(c.Keyword)), c.Found) << c.Keyword;
    }
    // The loop leaves the boxes as its last case set them, so they are reset before the search is
    // used again.
    search.MatchCase()->setChecked(false);
    search.WholeWords()->setChecked(false);

    // A module hidden by the filter is skipped.
    TModule *garage = ModuleNamed(form, QStringLiteral("Garage"));
    search.Keyword()->setText(QStringLiteral("Garage"));
    ASSERT_TRUE(search.FindNext());
    // Moves the garage to the layer that is hidden on the next line, which takes its row out of
    // the view.
    garage->SetLayer(1);
    form.Project().Layers().GetItem(1)->SetVisible(false);
    // One failure could simply be the end of the round that found the garage. The second call runs
    // through a full round, so only the two together prove that the hidden module is skipped.
    EXPECT_FALSE(search.FindNext());
    EXPECT_FALSE(search.FindNext());
}

// With no project loaded there is no row to start from. The search must return at once instead of
// going round for ever in search of a beginning.
TEST_F(NavigatorTest, SearchInAnEmptyTreeEndsAtOnce)
{
    TMainForm form;
    form.SearchDialog()->Keyword()->setText(QStringLiteral("x"));
    EXPECT_FALSE(form.SearchDialog()->FindNext());
}

// ---------------------------------------------------------------------------
// The detector view against the simulated installation.

TEST_F(NavigatorTest, DetectorListsPressedChannelsOnceOnlyOnItsPageAndThroughTheFilter)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TModule *buttons = ModuleAt(form, 0x01);
    TModule *relay = ModuleAt(form, 0x10);
    // The seventh button is made virtual. In the press mask it is bit 6, which is the 0x40 used
    // further down.
    buttons->Channels().GetItem(6)->SetOptions({coVirtual});
    sim::Installation installation;
    // Declared after the installation and the window, so it is destroyed first, while the objects
    // it connects still exist.
    sim::EngineLink link(installation, sim::LinkKind::Pty);
    ASSERT_TRUE(link.Connect(form.Project())) << link.Error().toStdString();
    form.UpdateOnlineState();
    TDetectorView &detector = *form.DetectorView();
    TNavigatorModel &found = *detector.Model();
    // Flattens the detector tree into one list: module names as they are, the channels under them
    // indented by two spaces. One comparison then covers content, order and nesting.
    auto listed = [&] {
        QStringList rows;
        for (int m = 0; m < found.rowCount(); ++m) {
            const QModelIndex module = found.index(m, 0);
            rows << module.data().toString();
            for (int c = 0; c < found.rowCount(module); ++c)
                rows << QStringLiteral("  ") + found.index(c, 0, module).data().toString();
        }
        return rows;
    };
    // Bit n of the mask stands for the channel at index n, so 0x01 is "Bouton 1" and 0x08 is
    // "Bouton 4". The wait gives the frames time to pass through the pseudo-terminal and reach the
    // view.
    auto press = [&](std::uint8_t address, std::uint8_t mask) {
        sim::LiveControl::Press(installation, address, mask);
        Settle(150);
    };

    // All seven categories are on before the first press, so the empty list can only be due to the
    // page that is showing.
    detector.SetFilter(TModuleCategories::FromBits(0x7F));
    press(0x01, 0x01);
    EXPECT_TRUE(listed().isEmpty()) << "the navigator page is shown";

    form.ProjectTabs()->setCurrentIndex(1);
    press(0x01, 0x01);
    press(0x01, 0x01);
    EXPECT_EQ(listed(), (QStringList{"Entrée", "  Bouton 1"})) << "pressed twice, listed once";
    press(0x01, 0x40);
    EXPECT_EQ(listed().size(), 2) << "a virtual channel is never listed";
    // The relay has local buttons of its own, and this mask presses one. It sends the same kind of
    // message as a wall button but must not be listed.
    press(0x10, 0x10);
    EXPECT_EQ(listed().size(), 2) << "a local button is never listed";

    // An operation of the analog module lists the module alone.
    TModule *analog = AddModule(form.Project(), XAI4, "60", 9);
    analog->SetCaption(QStringLiteral("Sondes"));
    sim::LiveControl::Report(installation, 0x60, {0xB8, 0x01});
    Settle(150);
    EXPECT_EQ(listed(), (QStringList{"Entrée", "  Bouton 1", "Sondes"}));

    // Only the blinds ticked: a button press and the analog module list nothing.
    detector.Clear();
    // The category filter and the channel types are set separately here: the replaced function
    // decides which types pass, and {mcBlinds} rules out the analog module.
    detector.SetFilter({mcBlinds});
    detector.GetChannelFilter = [] { return TChannelTypes{chBlind, chBlindV2}; };
    press(0x01, 0x02);
    sim::LiveControl::Report(installation, 0x60, {0xB8, 0x01});
    Settle(150);
    EXPECT_TRUE(listed().isEmpty());

    // Back to the navigator: nothing more; back again: collects without clearing.
    detector.GetChannelFilter = [] { return TChannelTypes{chPushButton}; };
    // "Bouton 2" is collected on the detector page, "Bouton 3" (mask 0x04) is pressed while the
    // navigator is showing and is lost, and "Bouton 4" is collected after the return. The earlier
    // find is still listed.
    press(0x01, 0x02);
    form.ProjectTabs()->setCurrentIndex(0);
    press(0x01, 0x04);
    form.ProjectTabs()->setCurrentIndex(1);
    press(0x01, 0x08);
    EXPECT_EQ(listed(), (QStringList{"Entrée", "  Bouton 2", "  Bouton 4"}));

    // Selecting a found channel selects it in the navigator; the jump shows that page.
    const QModelIndex row = found.FindChannel(buttons->Channels().GetItem(1));
    // ClearAndSelect makes the found channel the only one selected, so the main selection must
    // come down to exactly that channel.
    detector.Tree()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(form.Selection().Channels, std::vector<TChannel *>{buttons->Channels().GetItem(1)});
    form.Action(QStringLiteral("actDetectorJumpToProject"))->trigger();
    EXPECT_EQ(form.ProjectTabs()->currentIndex(), 0);

    // Clearing asks first.
    ui.Answer(mrNo);
    form.Action(QStringLiteral("actClearDetectedChannels"))->trigger();
    // After "No" all three rows are still there: the module and its two channels. Only "Yes"
    // empties the list.
    EXPECT_EQ(listed().size(), 3);
    ui.Answer(mrYes);
    form.Action(QStringLiteral("actClearDetectedChannels"))->trigger();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(ui.Questions().back().Message.Text, QStringLiteral("Effacer tous les résultats?"));
    Q_UNUSED(relay);
}

// ---------------------------------------------------------------------------
// A picture of the navigator with its icons, written where
// TARNWELL_NAVIGATOR_SCREENSHOT points.

// On first show every column is as wide as its caption and its rows (the
// serial number's too, once advanced mode shows it); a name and the marks
// behind it sit side by side, and each mark explains itself on hover.
TEST_F(NavigatorTest, ColumnsFitTheirContentsAndMarksLeaveTheNameAndExplainThemselves)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TModule *relay = ModuleAt(form, 0x10);
    // A long name makes the first column need more room than its heading, and the accents make
    // sure the measuring is not limited to plain letters.
    relay->SetCaption(QString::fromUtf8("Relais de la cuisine et de l'arrière-cuisine côté jardin"));
    relay->SetRemark(QStringLiteral("Sous l'évier"));
    relay->SetTerminator(true);
    // The caption, remark and terminator were changed directly on the module, so the tree is
    // rebuilt before it is shown and measured for the first time.
    form.Navigator()->RebuildNavigator();
    form.resize(1100, 700);
    form.show();
    Settle(50);

    TNavigatorTree *tree = form.Navigator()->Tree();
    QAbstractItemModel *model = tree->model();
    const QFontMetrics headerFont(tree->header()->font());
    // Only the first four columns, since the serial number column is hidden at this point and is
    // measured separately further down.
    for (int column = 0; column < 4; ++column) {
        const QString caption = model->headerData(column, Qt::Horizontal).toString();
        EXPECT_GT(tree->columnWidth(column), headerFont.horizontalAdvance(caption)) << caption.toStdString();
    }
    const QModelIndex module = form.Navigator()->ViewIndexOf(NavigatorNode::ForModule(relay));
    ASSERT_TRUE(module.isValid());
    const std::vector<int> marks = ModuleIndicators(*relay);
    // Exactly two marks are expected, one for the remark and one for the terminator; the position
    // calculations below use that number.
    ASSERT_EQ(marks.size(), 2u);
    const QRect cell = tree->visualRect(module);
    // QRect::right() is the last pixel inside the cell, so one is added to get the edge. Positions
    // run from right to left (an edge at 250 with three marks gives 226, 206 and 186), which makes
    // the last entry the leftmost mark.
    const std::vector<int> at = TIndicatorDelegate::IndicatorPositions(cell.right() + 1, 2);
    // The name, after the node's picture, ends before the leftmost mark.
    const int nameEnd = cell.left() + 16 + 6 + QFontMetrics(tree->font()).horizontalAdvance(relay->GetCaption());
    EXPECT_LT(nameEnd, at.back()) << "cell " << cell.left() << ".." << cell.right();
    // The same must hold for each module row, so a column fitted only to its first or its
    // longest-looking name would be noticed.
    for (int row = 0; row < model->rowCount(Root(*form.Navigator())); ++row) {
        const QModelIndex index = model->index(row, 0, Root(*form.Navigator()));
        EXPECT_LE(QFontMetrics(tree->font()).horizontalAdvance(index.data().toString()), tree->visualRect(index).width())
            << index.data().toString().toStdString();
    }

    // Advanced mode shows the serial number column with its whole caption.
    ASSERT_TRUE(tree->isColumnHidden(4));
    tree->setColumnHidden(4, false);
    Settle();
    EXPECT_GT(tree->columnWidth(4), headerFont.horizontalAdvance(model->headerData(4, Qt::Horizontal).toString()));

    // Hovering a mark gives its meaning; elsewhere the cell keeps its own hint.
    const QString terminator = relay->SupportsTerminator()
                                   ? QString::fromUtf8("La terminaison de ce module est fermée (détecté par Tarnwell)")
                                   : QString::fromUtf8("Symbole de terminaison ajouté par l'utilisateur");
    // Cell and marks are measured again, because showing another column may have moved them since
    // the first measurement.
    const QRect fresh = tree->visualRect(module);
    const std::vector<int> now = TIndicatorDelegate::IndicatorPositions(fresh.right() + 1, 2);
    // Marks keep the order of ModuleIndicators, so now[1] is the terminator, to the left of the
    // remark. Adding 8 puts the point inside that icon. The second point lies over the start of
    // the name, where the cell's own hint, the remark, is due.
    const struct
    {
        QPoint Where;
        QString Hint;
    } hovers[] = {
        {QPoint(now[1] + 8, fresh.center().y()), terminator},
        {QPoint(fresh.left() + 30, fresh.center().y()), QStringLiteral("Sous l'évier")},
    };
    for (const auto &hover : hovers) {
        // The former tip is removed first; otherwise its text could still be showing and be taken
        // for the answer to this hover.
        QToolTip::hideText();
        Settle();
        // The help event is sent to the viewport directly, which spares the test the mouse
        // movement and delay that normally come before a tool tip.
        QHelpEvent event(QEvent::ToolTip, hover.Where, tree->viewport()->mapToGlobal(hover.Where));
        QApplication::sendEvent(tree->viewport(), &event);
        EXPECT_EQ(QToolTip::text(), hover.Hint) << hover.Where.x();
    }
    QToolTip::hideText();
}

// Draws the navigator with marks, actions and unfiltered rows, and requires only that a picture
// results. Files are written solely when the environment variable names a target.
TEST_F(NavigatorTest, RendersTheNavigatorWithIcons)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenHouse(form));
    TModule *buttons = ModuleAt(form, 0x01);
    TModule *relay = ModuleAt(form, 0x10);
    buttons->SetRemark(QStringLiteral("Près de la porte"));
    relay->SetTerminator(true);
    relay->Channels().GetItem(0)->Actions().Add(buttons->Channels().GetItem(0), 1);
    // The relay's output is also made an initiator of itself, so the picture includes a channel
    // that has both roles in an action.
    relay->Channels().GetItem(0)->Actions().Add(relay->Channels().GetItem(0), 1);
    form.Action(QStringLiteral("actToggleFilter"))->trigger();
    form.Navigator()->ExpandAll();
    form.resize(1100, 700);
    form.show();
    Settle(50);
    const QPixmap picture = form.Navigator()->grab();
    EXPECT_FALSE(picture.isNull());
    const QString target = qEnvironmentVariable("TARNWELL_NAVIGATOR_SCREENSHOT");
    form.DetectorView()->AddDetectedChannel(buttons->Channels().GetItem(0));
    form.DetectorView()->AddDetectedChannel(relay->Channels().GetItem(0));
    form.DetectorView()->resize(520, 400);
    form.SearchDialog()->Keyword()->setText(QStringLiteral("Bouton"));
    form.SearchDialog()->show();
    Settle(50);
    if (!target.isEmpty()) {
        // Derives the other names from the target: "nav.png" becomes "nav-window.png",
        // "nav-detector.png" and "nav-search.png". The target has to contain ".png" for the names
        // to differ.
        auto named = [&](const char *suffix) { return QString(target).replace(QStringLiteral(".png"), QLatin1String(suffix)); };
        EXPECT_TRUE(picture.save(target));
        EXPECT_TRUE(form.grab().save(named("-window.png")));
        EXPECT_TRUE(form.DetectorView()->grab().save(named("-detector.png")));
        EXPECT_TRUE(form.SearchDialog()->grab().save(named("-search.png")));
    }
}

} // namespace

} // namespace
} // namespace navigator_test
