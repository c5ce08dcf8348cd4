// The main window with a link that gives nothing or goes away: a scan that
// finds no module says so, and a link lost on any transport is told the same
// way while the status bar follows at once. Against the simulated
// installation over a pseudo-terminal and over TCP on 127.0.0.1.

#include "DialogTesting.h"
#include "ProjectTesting.h"

#include "app/dialogs/BusTasks.h"
#include "app/dialogs/ScanProgressDialog.h"
#include "app/project/Project.h"
#include "app/shell/MainForm.h"
#include "bus/BusWrapper.h"
#include "bus/CustomBus.h"
#include "bus/TcpBus.h"
#include "core/Modules.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace link_faults_test {
namespace {

namespace {

enum class TWireKind { Serial, Tcp };

std::string WireName(const ::testing::TestParamInfo<TWireKind> &info)
{
    return info.param == TWireKind::Serial ? "Serial" : "Tcp";
}

class LinkFaultsTest : public ProjectTest, public ::testing::WithParamInterface<TWireKind>
{
protected:
    LinkFaultsTest() : m_intervals(GetBusTaskIntervals())
    {
        SetBusTaskIntervals({10, 10, 300});
    }
    ~LinkFaultsTest() override
    {
        form.Project().BusWrapper().CloseBus();
        SetBusTaskIntervals(m_intervals);
    }

    // An open, empty project, connected to the installation by the wire of
    // the test's parameter.
    void OpenAndConnect()
    {
        form.Project().SetFileName(Path(QStringLiteral("Maison.tnp")));
        ASSERT_TRUE(form.Project().CreateNew());
        form.ProjectOpened();
        form.show();
        if (GetParam() == TWireKind::Serial) {
            pty.Connect(form.Project());
        } else {
            tcp = std::make_unique<sim::TcpWire>(pty.installation);
            ASSERT_TRUE(tcp->IsListening());
            auto bus = std::make_unique<TGenericNetworkBus>();
            bus->SetHost(QStringLiteral("127.0.0.1"));
            bus->SetPort(tcp->Port());
            form.Project().BusWrapper().SetBus(std::move(bus));
            ASSERT_TRUE(sim::SpinUntil([&] { return form.Project().GetOnline(); }, 15000));
        }
        form.UpdateActions();
        ASSERT_EQ(form.StatusPanel(0)->text(), QStringLiteral("Bus actif"));
    }
    // Where the link goes, as the second line of a box names it.
    QString Endpoint() const
    {
        return GetParam() == TWireKind::Serial ? pty.wire->PortName()
                                               : QStringLiteral("127.0.0.1:%1").arg(tcp->Port());
    }
    // The far end goes: the pseudo-terminal is closed, the server closes
    // the connection.
    void CutTheLink()
    {
        if (GetParam() == TWireKind::Serial)
            pty.wire->Kill();
        else
            tcp->CloseClients();
    }

    TBusTaskIntervals m_intervals;
    TTemporarySettings store;
    TScriptedUiServices ui;
    TPtyInstallation pty; // its installation serves the TCP wire too
    std::unique_ptr<sim::TcpWire> tcp;
    bool m_storeStarted = (store.Start(), true); // before the window reads the settings
    TMainForm form;
};

TEST_P(LinkFaultsTest, AScanFromTheWindowShowsItsProgressAndSaysWhenItFoundNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndConnect());
    int shown = 0;
    int lastPosition = -1;
    TShownWatcher<TScanProgressDialog> watcher([&](TScanProgressDialog &dialog) {
        ++shown;
        auto *gauge = Child<QProgressBar>(dialog, "ProgressBar");
        QObject::connect(gauge, &QProgressBar::valueChanged, &dialog, [&](int value) { lastPosition = value; });
        if (GetParam() == TWireKind::Serial)
            SaveScreenshot(dialog, "scan-progress-empty-bus");
    });
    ui.Acknowledge(QStringLiteral("Aucun module n'a été trouvé sur le bus."));
    ASSERT_TRUE(form.Action(QStringLiteral("actScan"))->isEnabled());
    form.Action(QStringLiteral("actScan"))->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(lastPosition, 255) << "the gauge followed the requests to the last";
    ASSERT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(ui.Questions()[0].Message.Text, QStringLiteral("Aucun module n'a été trouvé sur le bus."));
    EXPECT_EQ(ui.Questions()[0].Message.Icon, TMessageIcon::Information);
    EXPECT_EQ(form.Project().Modules().GetCount(), 0);
}

TEST_P(LinkFaultsTest, AScanThatFindsAModuleSaysNothingMore)
{
    pty.AddModule(XRL4, 0x05, 16);
    // The scan waits for late answers until the module's arrives; no bound
    // that a busy machine could outlast.
    SetBusTaskIntervals({10, 10, 60000});
    ASSERT_NO_FATAL_FAILURE(OpenAndConnect());
    form.Action(QStringLiteral("actScan"))->trigger();
    EXPECT_TRUE(ui.Questions().empty());
    ASSERT_TRUE(sim::SpinUntil([&] { return form.Project().Modules().FindByAddress(0x05) != nullptr; }));
}

TEST_P(LinkFaultsTest, ALostLinkIsToldOnEveryTransportAndTheStatusBarFollowsFirst)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndConnect());
    const QString endpoint = Endpoint();
    // What the status bar said when the loss reached the listeners behind
    // the window.
    QString statusWhenLost;
    TBusLink behind;
    const auto note = [&] {
        if (statusWhenLost.isEmpty())
            statusWhenLost = form.StatusPanel(0)->text();
    };
    behind.OnDisconnected = [&](TCustomBus *) { note(); };
    behind.OnError = [&](TCustomBus *, std::uint8_t) { note(); };
    form.Project().BusWrapper().AddLink(&behind);
    ui.Acknowledge();
    CutTheLink();
    const bool told = sim::SpinUntil([&] { return !ui.Questions().empty(); }, 5000);
    form.Project().BusWrapper().RemoveLink(&behind);
    ASSERT_TRUE(told) << "the loss was not told";
    EXPECT_EQ(statusWhenLost, QStringLiteral("Mode déconnecté"));
    const TMessageBox &box = ui.Questions()[0].Message;
    EXPECT_EQ(box.Icon, TMessageIcon::Error);
    const QStringList lines = box.Text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << box.Text.toStdString();
    EXPECT_TRUE(lines[0] == BusErrorText(beConnectionLost) || lines[0] == BusErrorText(beUnexpected))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(endpoint + QStringLiteral(" : "))) << lines[1].toStdString();
    EXPECT_FALSE(form.Project().GetOnline());
    // Told once.
    sim::SpinUntil([] { return false; }, 200);
    EXPECT_EQ(ui.Questions().size(), 1u);

    // Closing the link on purpose afterwards tells nothing more.
    form.Project().BusWrapper().CloseBus();
    QApplication::processEvents();
    EXPECT_EQ(ui.Questions().size(), 1u);
}

TEST_P(LinkFaultsTest, ALinkClosedOnPurposeTellsNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndConnect());
    form.Project().BusWrapper().CloseBus();
    sim::SpinUntil([] { return false; }, 200);
    EXPECT_TRUE(ui.Questions().empty());
    EXPECT_EQ(form.StatusPanel(0)->text(), QStringLiteral("Mode déconnecté"));
}

INSTANTIATE_TEST_SUITE_P(Wires, LinkFaultsTest, ::testing::Values(TWireKind::Serial, TWireKind::Tcp), WireName);

// The pictures a person looks at: the scan's box over the window after an
// empty scan, and the notice after a TCP server closed the link.
class LinkFaultScreens : public LinkFaultsTest
{
};

TEST_P(LinkFaultScreens, AsAPersonSeesThem)
{
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only";
    ASSERT_NO_FATAL_FAILURE(OpenAndConnect());
    {
        const TUiServices *scripted = SetUiServices(nullptr); // the program's own boxes
        ScreenshotNextBox("scan-no-module-found");
        form.Action(QStringLiteral("actScan"))->trigger();
        ScreenshotNextBox("tcp-link-lost");
        CutTheLink();
        sim::SpinUntil([&] { return !QApplication::activeModalWidget() && !form.Project().GetOnline(); }, 3000);
        sim::SpinUntil([] { return false; }, 1000);
        SetUiServices(const_cast<TUiServices *>(scripted));
    }
}

INSTANTIATE_TEST_SUITE_P(Wires, LinkFaultScreens, ::testing::Values(TWireKind::Tcp), WireName);

} // namespace

} // namespace
} // namespace link_faults_test
