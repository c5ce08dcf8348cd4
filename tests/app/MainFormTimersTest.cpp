// The main window's timers: the status notice after connecting, the traffic
// chart, the live status refresh of expanded modules and the change check.

#include "DialogTesting.h"
#include "ProjectTesting.h"
#include "app/dialogs/IntroForm.h"
#include "app/dialogs/SettingsForm.h"
#include "app/shell/MainForm.h"
#include "app/shell/CommandIcons.h"
#include "app/shell/StartupWindows.h"
#include "app/dialogs/StatusDialog.h"
#include "app/shell/TrafficChart.h"
#include "bus/BusWrapper.h"
#include "bus/PacketLog.h"
#include "core/Brindo.h"
#include "core/Channel.h"
#include "support/SimBus.h"

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QValueAxis>
#include <QLineSeries>
#include <QLabel>
#include <QTimer>
#include <QTest>
#include <QTabWidget>
#include <QToolButton>

namespace main_form_timers_test {
namespace {

namespace {

// Runs the main window's timer handlers by calling them directly, so that a test decides when a
// tick happens and, through a replaced clock, how much time has passed. A test builds its own
// form, connects it to a simulated installation or a serial line where it needs one, triggers
// ticks and then checks widgets, timers and received frames. The fixture holds what outlives the
// form: temporary settings, the status dialog behind a global pointer, and the installation whose
// log tells which addresses were asked. That log keeps growing until it is cleared, so tests clear
// it before the step they measure.
class MainFormTimersTest : public ProjectTest
{
protected:
    // Runs before the test body, so the settings store and the global dialog pointer are in place
    // when the body builds its form.
    MainFormTimersTest()
    {
        store.Start();
        StatusDialog = &status;
    }
    // The body of a destructor runs before the members go, so the global pointer is cleared while
    // the dialog it points to still exists.
    ~MainFormTimersTest() override { StatusDialog = nullptr; }

    // Connects the form's project to the simulated installation; the
    // transport reports ready at once.
    void Connect(TMainForm &form) { form.Project().BusWrapper().SetBus(std::make_unique<TSimBus>(installation)); }

    // Frames the installation received for Address.
    size_t FramesTo(std::uint8_t address) const
    {
        // Counts exact address matches over the whole log since the last ClearLogs; zero means
        // that nothing was sent to that address.
        size_t count = 0;
        for (const sim::LoggedFrame &f : installation.Received())
            if (f.frame.address == address)
                ++count;
        return count;
    }

    // Only the size matters to the tests, so the data bytes are not filled in. The log counts 6
    // bytes on top of the data: Frame(0) adds 6, Frame(8) adds 14. The size is narrowed to one
    // byte, so it must stay within 0 to 255.
    static TPacket Frame(int dataSize)
    {
        TPacket packet;
        packet.SetAddress(0x10);
        packet.SetDataSize(static_cast<std::uint8_t>(dataSize));
        return packet;
    }

    TTemporarySettings store;
    TStatusDialog status;
    sim::Installation installation;
};

} // namespace

TEST_F(MainFormTimersTest, StatusNoticeOnlyWithModulesAndShutAfterASecondOfSilence)
{
    TMainForm form;
    qint64 now = 100000;
    // The handler reads the variable by reference, so adding to it later moves the form's time
    // without any waiting.
    form.Clock = [&now] { return now; };
    Connect(form);
    EXPECT_FALSE(status.isVisible()) << "an empty project asks nothing";
    EXPECT_FALSE(form.Timer(QStringLiteral("tmrStatusTimeout"))->isActive());
    EXPECT_FALSE(form.StatusRefreshActive());
    // These two timers depend on the connection alone and run even while the project has no
    // modules.
    EXPECT_TRUE(form.Timer(QStringLiteral("tmrLiveUpdate"))->isActive());
    EXPECT_TRUE(form.Timer(QStringLiteral("tmrRefreshTraffic"))->isActive());
    EXPECT_TRUE(form.TrafficChart()->isVisibleTo(&form));

    AddModule(form.Project(), XRL4, "10", 1);
    AddModule(form.Project(), XRL4, "11", 2);
    // The form was connected while the project was empty. With two modules added, the log is
    // emptied and BusReady is repeated by hand, so the frames counted below come from this call.
    installation.ClearLogs();
    form.BusReady();
    EXPECT_TRUE(status.isVisible());
    EXPECT_GE(FramesTo(0x10), 1u);
    EXPECT_GE(FramesTo(0x11), 1u);
    QTimer *timeout = form.Timer(QStringLiteral("tmrStatusTimeout"));
    EXPECT_TRUE(timeout->isActive());
    EXPECT_EQ(timeout->interval(), 500);

    // Answers 900 ms apart keep it open; whole seconds count.
    struct TStep
    {
        // Milliseconds added to the clock before the tick. Change then reports a module as
        // changed, and Open is whether the notice must still be visible after the tick.
        qint64 Advance;
        bool Change;
        bool Open;
    };
    // Starting at 100000, the silence at each tick is 500, then a change at 100900 starts it
    // again, then 500, 999 and 1000 ms. Only the last step reaches a full second and shuts the
    // notice; without the change it would already have shut at 101400.
    const TStep steps[] = {{500, false, true}, {400, true, true}, {500, false, true}, {499, false, true}, {1, false, false}};
    for (const TStep &step : steps) {
        now += step.Advance;
        // The change comes before the tick, so the handler already sees it when it measures the
        // silence.
        if (step.Change)
            form.Project().DoModuleChanged(form.Project().Modules().GetItem(0));
        form.tmrStatusTimeoutTimer();
        EXPECT_EQ(status.isVisible(), step.Open) << "at " << now;
    }
    EXPECT_FALSE(timeout->isActive());
}

TEST_F(MainFormTimersTest, TrafficChartCountsNewLogEntriesCapsAndKeepsTwentySixPoints)
{
    TMainForm form;
    TTrafficChart &chart = *form.TrafficChart();
    TPacketLog &log = form.Project().PacketLog();
    // Every entry carries this same time, so the rate can only come from what was added between
    // two ticks and not from the time stamps.
    const QDateTime at = QDateTime::currentDateTime();
    // 3000 bytes in one second: 210 frames of 14 bytes and 10 of 6.
    for (int i = 0; i < 210; ++i)
        log.Add(TPacketLogEvent::Received, Frame(8), at);
    for (int i = 0; i < 10; ++i)
        log.Add(TPacketLogEvent::Sent, Frame(0), at);
    // 210 * 14 + 10 * 6 = 2940 + 60. Both directions count, and the expected values below rest on
    // this sum, so the test stops here if the frame overhead differs.
    ASSERT_EQ(log.ReceivedBytes() + log.SentBytes(), 3000);
    form.tmrRefreshTrafficTimer();
    // The label shows the true rate, while the stored point is cut to the top of the scale, 2048.
    EXPECT_EQ(chart.BytesLabel()->text(), QStringLiteral("3000 bytes/sec"));
    EXPECT_EQ(chart.Values(), QList<qreal>{2048});

    // Nothing new: 0; then 25 more ticks with the tick number as bytes.
    form.tmrRefreshTrafficTimer();
    EXPECT_EQ(chart.BytesLabel()->text(), QStringLiteral("0 bytes/sec"));
    QList<qreal> expected{2048, 0};
    // Ticks 1 and 2 are already done. Data sizes run from 0 to 8 and then stay at 8, so tick 3
    // adds 6 bytes, tick 10 adds 13, and ticks 11 to 27 add 14 each.
    for (int tick = 3; tick <= 27; ++tick) {
        log.Add(TPacketLogEvent::Received, Frame(tick - 3 > 8 ? 8 : tick - 3), at);
        form.tmrRefreshTrafficTimer();
        expected << 6 + (tick - 3 > 8 ? 8 : tick - 3);
    }
    expected.removeFirst(); // the 27th tick drops the oldest point
    EXPECT_EQ(chart.Values().size(), TTrafficChart::MaxPoints);
    EXPECT_EQ(chart.Values(), expected);

    // A cleared log counts 0 and then only what came after.
    log.Clear();
    // Clear takes the log's totals back below those of the previous tick; a plain difference would
    // be negative here.
    form.tmrRefreshTrafficTimer();
    EXPECT_EQ(chart.BytesLabel()->text(), QStringLiteral("0 bytes/sec"));
    log.Add(TPacketLogEvent::Received, Frame(2), at);
    form.tmrRefreshTrafficTimer();
    // 6 bytes of overhead and 2 of data: the count starts afresh after the clearing, with nothing
    // lost or carried over.
    EXPECT_EQ(chart.BytesLabel()->text(), QStringLiteral("8 bytes/sec"));
    EXPECT_EQ(chart.Values().last(), 8);
}

TEST_F(MainFormTimersTest, LiveRefreshAsksOnlyModulesThatReportSensorValues)
{
    TMainForm form;
    struct TCase
    {
        const char *Name;
        TModuleType Type;
        const char *Addresses;
        int SensorSlot; // index of a slot made a sensor address, -1: none
        bool Asked;
    };
    // The same relay type appears three times: without a sensor slot, with one whose address is
    // FF, and with one at a real address. Only the last is asked, so the type alone does not
    // decide for relays. The slot index counts from 0, so slot 1 of "12,13" is 13.
    const TCase cases[] = {
        {"relay", XRL4, "10", -1, false},
        {"sensor address unassigned", XRL4, "11,FF", 1, false},
        {"sensor address", XRL4, "12,13", 1, true},
        {"meteo station", XWS1, "14", -1, true},
        {"temperature sensor", XTM1, "15", -1, true},
        {"temperature sensor at FF", XTM1, "FF", -1, false},
        {"seven-input module", XDI7, "16", -1, true},
    };
    std::vector<TModule *> modules;
    for (const TCase &c : cases) {
        TModule *module = AddModule(form.Project(), c.Type, c.Addresses, static_cast<int>(modules.size()) + 1);
        // The slot type is set after the module is added; the rows with -1 keep the types that
        // AddModule left.
        if (c.SensorSlot >= 0)
            module->Addresses().SetAddressType(c.SensorSlot, 2);
        modules.push_back(module);
    }
    // Stands in for the tree and reports all seven modules as expanded, so that only their type
    // and addresses decide who is asked.
    form.ExpandedModules = [&modules] { return modules; };
    form.tmrLiveUpdateTimer();
    form.VTExpanded(modules.front());
    EXPECT_TRUE(installation.Received().empty()) << "offline nothing is asked";

    Connect(form);
    // The bus is ready at once on connecting, and that may already ask the modules; those frames
    // must not count for the tick.
    installation.ClearLogs();
    form.tmrLiveUpdateTimer();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const std::uint8_t main = modules[i]->GetMainAddress();
        if (main != 0xFF) {
            EXPECT_EQ(FramesTo(main) > 0, cases[i].Asked);
        }
    }
    installation.ClearLogs();
    // Expanding a module asks that module right away, without waiting for the next tick, and
    // leaves the others alone.
    form.VTExpanded(modules[2]);
    EXPECT_GT(FramesTo(0x12), 0u);
    EXPECT_EQ(FramesTo(0x10), 0u);
}

TEST_F(MainFormTimersTest, ChangeCheckMarksTheCaptionAndTheSynchronizeImage)
{
    TMainForm form;
    // A fatal failure inside a helper only returns from the helper; this wrapper ends the test as
    // well, before it works on a project that did not open.
    ASSERT_NO_FATAL_FAILURE(OpenSavedFixture(form.Project(), QStringLiteral("fixture.tnp")));
    // The project was opened behind the form's back, so the form is told by hand.
    form.ProjectOpened();
    QTimer *check = form.Timer(QStringLiteral("tmrCheckForChanges"));
    EXPECT_TRUE(check->isActive());
    EXPECT_EQ(check->interval(), 2000);
    form.tmrCheckForChangesTimer();
    EXPECT_FALSE(form.windowTitle().endsWith(QLatin1Char('*')));
    // Whether the fixture starts out synchronized is left to the project to say; 7 is the picture
    // for pending changes and 8 the one for none.
    EXPECT_EQ(form.SynchronizeImageIndex(), form.Project().HasUnsynchronizedChanges() ? 7 : 8);
    QAction *synchronize = form.Action(QStringLiteral("actSynchronize"));
    EXPECT_EQ(synchronize->icon().name(), RibbonImageIconName(form.SynchronizeImageIndex()));

    TModule *module = nullptr;
    // Keeps the first module that has memory: once one is found, the null check passes over the
    // rest.
    for (TModule *m : form.Project().Modules())
        if (!module && m->GetMemorySize() > 0)
            module = m;
    ASSERT_NE(module, nullptr);
    // Flipping the lowest bit gives a different byte whatever the fixture holds: 0x00 becomes
    // 0x01, and 0x01 becomes 0x00.
    module->Memory().SetByte(0, static_cast<std::uint8_t>(module->Memory().GetByte(0) ^ 0x01));
    form.Project().SetName(QStringLiteral("Autre"));
    form.tmrCheckForChangesTimer();
    EXPECT_TRUE(form.windowTitle().endsWith(QLatin1Char('*')));
    EXPECT_EQ(form.SynchronizeImageIndex(), 7);
    EXPECT_EQ(synchronize->icon().name(), RibbonImageIconName(7)) << "the picture of pending changes";
    form.Project().Close();
    EXPECT_FALSE(check->isActive());
}

// Online over a serial line the chart shows the series on a 0..2048 scale
// with its two limits labelled; disconnecting hides it.
TEST_F(MainFormTimersTest, TrafficChartDrawsItsSeriesOnlineAndGoesOffline)
{
    TMainForm form;
    TPtyInstallation line;
    line.AddModule(XRL4, 0x10, 64);
    // A fixed size gives the plot enough room for the pixel checks further down.
    form.resize(1100, 700);
    form.show();
    ASSERT_NO_FATAL_FAILURE(line.Connect(form.Project()));
    status.hide();
    QApplication::processEvents();
    TTrafficChart &chart = *form.TrafficChart();
    ASSERT_TRUE(chart.isVisible());
    // A quiet half, then more than the scale holds.
    const QDateTime at = QDateTime::currentDateTime();
    // One tick for each point the chart can hold, so any earlier points are pushed out. The first
    // 13 ticks find nothing new; each of the last 13 finds 300 * 14 = 4200 bytes, which is stored
    // as 2048.
    for (int second = 0; second < TTrafficChart::MaxPoints; ++second) {
        if (second >= TTrafficChart::MaxPoints / 2)
            for (int i = 0; i < 300; ++i)
                form.Project().PacketLog().Add(TPacketLogEvent::Received, Frame(8), at);
        chart.Tick(form.Project().PacketLog());
    }
    EXPECT_EQ(chart.BytesLabel()->text(), QStringLiteral("4200 bytes/sec"));
    // Lets the chart lay itself out and repaint before its plot area is read.
    QApplication::processEvents();

    ASSERT_NE(chart.Chart(), nullptr);
    auto *view = chart.findChild<QChartView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    auto axes = chart.Chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    const auto *left = qobject_cast<QValueAxis *>(axes.front());
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->min(), 0);
    EXPECT_EQ(left->max(), TTrafficChart::MaxValue);
    EXPECT_TRUE(left->labelsVisible() && left->isVisible());
    EXPECT_EQ(left->titleText(), QStringLiteral("bytes/sec"));
    const QRectF plot = chart.Chart()->plotArea();
    // On a smaller plot the sampled points could fall on a border or a line instead of the fill.
    EXPECT_GE(plot.width(), 100) << "plot " << plot.width() << "x" << plot.height();
    EXPECT_GE(plot.height(), 30) << "plot " << plot.width() << "x" << plot.height();

    // The area under the curve is filled: the quiet half is the empty, light
    // plot, the busy half is filled from the bottom with the series' colour.
    const auto *area = qobject_cast<QAreaSeries *>(chart.Chart()->series().value(0));
    ASSERT_NE(area, nullptr);
    const QImage picture = view->grab().toImage();
    // Takes fractions of the plot measured from its top left corner, so a y of 0.9 is close to the
    // bottom. The point goes from the scene to the view before the pixel is read.
    const auto colourAt = [&](qreal xFraction, qreal yFraction) {
        const QPointF scene(plot.left() + plot.width() * xFraction, plot.top() + plot.height() * yFraction);
        return picture.pixelColor(view->mapFromScene(scene));
    };
    // 0.2 and 0.3 lie in the quiet half and 0.9 in the busy one. The busy points sit at the top of
    // the scale, so the fill there covers both sampled heights.
    EXPECT_EQ(colourAt(0.2, 0.5), QColor(Qt::white)) << "a quiet bus leaves the chart empty";
    EXPECT_EQ(colourAt(0.2, 0.9), QColor(Qt::white));
    EXPECT_EQ(colourAt(0.3, 0.3), QColor(Qt::white));
    EXPECT_EQ(colourAt(0.9, 0.5), area->color()) << "traffic fills the chart below its curve";
    EXPECT_EQ(colourAt(0.9, 0.9), area->color());
    // With a white series the checks for empty and for filled would both pass and prove nothing.
    EXPECT_NE(area->color(), QColor(Qt::white));
    SaveScreenshot(chart, "traffic-chart");
    SaveScreenshot(form, "main-window-traffic");

    form.Action(QStringLiteral("actDisconnect"))->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(form.Project().GetOnline());
    EXPECT_FALSE(chart.isVisible());
    EXPECT_FALSE(form.Timer(QStringLiteral("tmrRefreshTraffic"))->isActive());
}

// At the window's default size, online (the traffic chart takes its place
// beside the ribbon), every ribbon button of every page shows its whole
// caption under its picture, as does the traffic label.
TEST_F(MainFormTimersTest, RibbonCaptionsAreWholeAtTheDefaultSize)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenSavedFixture(form.Project(), QStringLiteral("fixture.tnp")));
    form.ProjectOpened();
    Connect(form);
    status.hide();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.UpdateActions();
    QApplication::processEvents();
    // Checked first, because the widths measured below only mean something at this size.
    EXPECT_EQ(form.size(), QSize(1207, 622)) << "the default size";
    ASSERT_TRUE(form.TrafficChart()->isVisible());
    QTabWidget *ribbon = form.Ribbon();
    int buttons = 0;
    for (int page = 1; page < ribbon->count(); ++page) {
        if (!ribbon->isTabVisible(page))
            continue;
        // Buttons on a page that is not current are not visible and would be skipped, so each page
        // is brought to the front and laid out before its buttons are measured.
        ribbon->setCurrentIndex(page);
        QApplication::processEvents();
        SaveScreenshot(form, QStringLiteral("main-window-ribbon-%1").arg(page).toLatin1().constData());
        for (QToolButton *button : ribbon->widget(page)->findChildren<QToolButton *>()) {
            if (!button->isVisible())
                continue;
            ++buttons;
            const QString caption = button->text();
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(caption))
                << caption.toStdString() << " on page " << page;
            // The size hint also takes in the picture and the margins, which the width of the text
            // alone leaves out.
            EXPECT_GE(button->width(), button->sizeHint().width()) << caption.toStdString() << " on page " << page;
        }
    }
    // Without a minimum the test would pass even if the loop found no button to measure.
    EXPECT_GE(buttons, 10);
    QLabel *bytes = form.TrafficChart()->BytesLabel();
    // Measured with a four-digit rate, because the text shown at this moment may be shorter.
    EXPECT_GE(bytes->width(), bytes->fontMetrics().horizontalAdvance(QStringLiteral("2048 bytes/sec")));
}

// Pictures of the main window online with a fixture project and a few
// seconds of traffic, and of the small windows, for a look under xvfb-run
// (TARNWELL_SCREENSHOTS=folder).
TEST_F(MainFormTimersTest, Screenshots)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenSavedFixture(form.Project(), QStringLiteral("fixture.tnp")));
    form.ProjectOpened();
    Connect(form);
    status.hide();
    const QDateTime at = QDateTime::currentDateTime();
    for (int second = 0; second < 12; ++second) {
        // Gives an uneven curve: 0 frames in second 0, 37 in second 1, 148 in second 4, then 185 %
        // 160 = 25 in second 5. The 148 frames make 2072 bytes, the one point that is cut to 2048.
        for (int i = 0; i < (second * 37) % 160; ++i)
            form.Project().PacketLog().Add(TPacketLogEvent::Received, Frame(8), at);
        form.tmrRefreshTrafficTimer();
    }
    // Shown only after the ticks, so the chart has to take over points that were counted before it
    // was built.
    form.show();
    form.UpdateActions();
    QApplication::processEvents();
    EXPECT_TRUE(form.TrafficChart()->isVisible());
    // The chart is built when first shown, with the points counted so far.
    ASSERT_NE(form.TrafficChart()->Chart(), nullptr);
    const auto *area = qobject_cast<QAreaSeries *>(form.TrafficChart()->Chart()->series().value(0));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->name(), QStringLiteral("Nombre total d'octets"));
    EXPECT_EQ(area->upperSeries()->count(), 12);
    EXPECT_EQ(area->upperSeries()->at(11).y(), form.TrafficChart()->Values().last());
    SaveScreenshot(form, "main-window-online");
    status.show();
    QApplication::processEvents();
    SaveScreenshot(status, "status-dialog");
    // This window and the next receive the form and are declared after it, so they are destroyed
    // before it.
    TSettingsForm settings(&form, *ApplicationSettings);
    settings.show();
    QApplication::processEvents();
    SaveScreenshot(settings, "settings-form");
    TIntroForm intro(&form);
    intro.show();
    QApplication::processEvents();
    SaveScreenshot(intro, "intro-form");
}

} // namespace
} // namespace main_form_timers_test
