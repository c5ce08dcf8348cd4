// Quick connect against real peers on 127.0.0.1 and a real pseudo-terminal:
// the network gateway before the home controller before the first USB
// interface, and the wizard only when nothing is remembered.

#include "PluggedDevices.h"
#include "DialogTesting.h"
#include "app/dialogs/BusTasks.h"
#include "app/project/Project.h"
#include "app/shell/QuickConnect.h"
#include "bus/DomaryBus.h"
#include "bus/TcpBus.h"
#include "bus/UsbPnP.h"
#include "core/Brindo.h"
#include "support/FakeController.h"
#include "support/ScriptedUiServices.h"

#include <QApplication>
#include <QLoggingCategory>

#include <gtest/gtest.h>

namespace quick_connect_test {
namespace {

namespace {

constexpr std::uint16_t Vendor = TestUsbVendor;

// A test fills connection, plugs devices if it needs them, and calls Run. The group sees devices
// through its monitor, the chosen bus ends up in project.BusWrapper(), and wizards counts how
// often the fallback was called.
class QuickConnectTest : public ::testing::Test
{
protected:
    // Member initialisers run before this body, so m_intervals already holds the old values. Only
    // the second interval changes, to 10; DelayTick is passed through.
    QuickConnectTest() { SetBusTaskIntervals({GetBusTaskIntervals().DelayTick, 10}); }
    ~QuickConnectTest() override
    {
        // The intervals outlive the fixture, so later tests would run with the changed value if it
        // were not put back.
        SetBusTaskIntervals(m_intervals);
        // Peers that are local to a test body are already gone here, since the body ends before
        // the fixture is destroyed.
        project.BusWrapper().CloseBus();
    }

    void Run()
    {
        QuickConnect(nullptr, connection, &group, project.BusWrapper(), [this] { ++wizards; });
        // A progress or password box still open after QuickConnect returns would show up here.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    TBusTaskIntervals m_intervals = GetBusTaskIntervals();
    TConnection connection;
    // Must stay declared before group, whose initialiser copies this pointer; members are built in
    // declaration order.
    std::shared_ptr<TPluggedDevices> devices = std::make_shared<TPluggedDevices>();
    TUSBPnPGroup group{std::make_shared<TUsbDeviceMonitor>(devices, std::chrono::milliseconds(0)), Vendor};
    TBrindo project;
    int wizards = 0;
};

TEST_F(QuickConnectTest, NetworkGatewayComesBeforeTheHomeControllerAndUsb)
{
    sim::Installation installation;
    sim::TcpWire wire(installation);
    ASSERT_TRUE(wire.IsListening());
    nettest::FakeController controller;
    TPtyInstallation usb;
    auto usbBus = usb.NewBus();
    devices->Plug(usbBus->Port());
    group.Refresh();
    // Without a detected interface, the later checks would not show that the gateway was preferred
    // over USB.
    ASSERT_EQ(group.GetCount(), 1);

    connection.NetworkHost = QStringLiteral("127.0.0.1");
    connection.NetworkPort = wire.Port();
    connection.NetworkType = 0;
    connection.NetworkHostname = QStringLiteral("Salon");
    connection.DomaryHost = QStringLiteral("127.0.0.1");
    connection.DomaryPort = controller.Port();
    Run();
    EXPECT_TRUE(project.BusWrapper().Connected());
    EXPECT_TRUE(dynamic_cast<TGenericNetworkBus *>(project.BusWrapper().Bus())) << "type 0 is a generic gateway";
    // The server side may notice the client only after Run has returned, hence the wait of up to 3
    // seconds.
    EXPECT_TRUE(sim::SpinUntil([&] { return wire.ClientCount() == 1; }, 3000));
    // The condition is never true, so this waits the full 100 ms and gives a late contact with the
    // controller time to show before the checks for none.
    sim::SpinUntil([] { return false; }, 100);
    EXPECT_TRUE(controller.hello.isEmpty()) << "the home controller was not contacted";
    EXPECT_EQ(controller.server.Count(), 0);
    EXPECT_EQ(wizards, 0);
}

TEST_F(QuickConnectTest, TransportFollowsTheRememberedData)
{
    connection.NetworkHost = QStringLiteral("gateway.local");
    connection.NetworkPort = 10001;
    connection.NetworkHostname = QStringLiteral("Salon");
    // Each type must give a TTcpBus, but only type 1 the TBrindoNetworkBus, whose server name
    // comes from NetworkHostname.
    for (std::uint8_t type : {0, 1, 2}) {
        connection.NetworkType = type;
        std::unique_ptr<TCustomBus> bus = CreateQuickConnectBus(connection, nullptr);
        auto *tcp = dynamic_cast<TTcpBus *>(bus.get());
        ASSERT_TRUE(tcp) << int(type);
        EXPECT_EQ(tcp->Host(), QStringLiteral("gateway.local"));
        EXPECT_EQ(tcp->Port(), 10001);
        auto *brindo = dynamic_cast<TBrindoNetworkBus *>(bus.get());
        EXPECT_EQ(brindo != nullptr, type == 1) << int(type);
        if (brindo) {
            EXPECT_EQ(brindo->ServerName(), QStringLiteral("Salon"));
        }
    }
    // The network host has to be cleared first, because it takes precedence over the home
    // controller.
    connection = TConnection();
    connection.DomaryHost = QStringLiteral("maison.local");
    connection.DomaryPort = 4242;
    connection.DomaryUsername = QStringLiteral("admin");
    std::unique_ptr<TCustomBus> bus = CreateQuickConnectBus(connection, nullptr);
    auto *domary = dynamic_cast<TDomaryBus *>(bus.get());
    ASSERT_TRUE(domary);
    EXPECT_EQ(domary->Host(), QStringLiteral("maison.local"));
    EXPECT_EQ(domary->Port(), 4242);
    EXPECT_EQ(domary->UserName(), QStringLiteral("admin"));
    // With nothing remembered and a null second argument there is no transport to choose, so no
    // bus is created.
    EXPECT_EQ(CreateQuickConnectBus(TConnection(), nullptr), nullptr);
}

TEST_F(QuickConnectTest, HomeControllerWhenNoNetworkHost)
{
    nettest::FakeController controller;
    TPtyInstallation usb;
    auto usbBus = usb.NewBus();
    // The USB interface is present as well, so reaching the controller shows its precedence.
    devices->Plug(usbBus->Port());
    group.Refresh();

    connection.DomaryHost = QStringLiteral("127.0.0.1");
    connection.DomaryPort = controller.Port();
    connection.DomaryUsername = QStringLiteral("admin");
    connection.DomaryPassword = QStringLiteral("secret");
    Run();
    // The login can arrive after Run returns. The assertion ends the test on a timeout, before
    // messages[0] is read.
    ASSERT_TRUE(sim::SpinUntil([&] { return controller.messages.size() >= 1; }, 3000));
    EXPECT_EQ(controller.messages[0].type, 44u);
    // User name and password are joined by one 0xFF byte. A \x escape takes in every hex digit
    // after it, so a password starting with 0-9 or a-f would need the literal split.
    EXPECT_EQ(controller.messages[0].payload, QByteArray("admin\xFFsecret"));
    EXPECT_TRUE(dynamic_cast<TDomaryBus *>(project.BusWrapper().Bus()));
    EXPECT_EQ(wizards, 0);
}

// The connection wizard keeps the password in the project only when asked
// to; without one, quick connect asks for it instead of logging in with an
// empty password, and a cancelled question connects nothing.
TEST_F(QuickConnectTest, WithoutAStoredPasswordTheHomeControllerPasswordIsAskedFor)
{
    struct TCase
    {
        const char *Name;
        QString Stored;     // the project's password
        bool Asked;         // a password box shows
        bool Cancel;        // ... and is cancelled
        QByteArray Login;   // the login the controller receives; empty: none
    };
    const TCase cases[] = {
        {"stored password", QStringLiteral("secret"), false, false, QByteArray("admin\xFFsecret")},
        {"typed password", QString(), true, false, QByteArray("admin\xFFtyped-pw")},
        {"cancelled", QString(), true, true, QByteArray()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The controller and the scripted services are new in each pass, so connections, messages
        // and questions count from zero.
        nettest::FakeController controller;
        TScriptedUiServices ui;
        // The reply is scripted before Run, because the password box appears while Run is still
        // going.
        if (c.Asked)
            c.Cancel ? ui.CancelPassword() : ui.AnswerPassword(QStringLiteral("typed-pw"));
        connection = TConnection();
        connection.DomaryHost = QStringLiteral("127.0.0.1");
        connection.DomaryPort = controller.Port();
        connection.DomaryUsername = QStringLiteral("admin");
        connection.DomaryPassword = c.Stored;

        // Nothing that is logged may carry what was typed.
        static QStringList logged;
        // The handler is a plain function pointer and cannot capture, so the list is static and
        // still holds the previous case's lines until cleared.
        logged.clear();
        // Debug lines count too, so the check below also covers output that is normally switched
        // off.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { logged << message; });
        Run();
        // With a login expected, the wait ends at the first message. Without one there is no event
        // to wait for, so the full 200 ms pass before the absence is checked.
        if (!c.Login.isEmpty())
            sim::SpinUntil([&] { return controller.messages.size() >= 1; }, 3000);
        else
            sim::SpinUntil([] { return false; }, 200);
        // Put back after the wait, so lines logged during the login are caught, and before the
        // assertions, which could leave the test with the handler still installed.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        // Must be fatal, since Questions()[0] is read next.
        ASSERT_EQ(ui.Questions().size(), c.Asked ? 1u : 0u);
        if (c.Asked) {
            EXPECT_EQ(ui.Questions()[0].Kind, TScriptedUiServices::TKind::Password);
            EXPECT_EQ(ui.Questions()[0].Caption, QStringLiteral("Connexion rapide"));
            EXPECT_EQ(ui.Questions()[0].Prompt, QStringLiteral("Mot de passe:"));
        }
        if (c.Login.isEmpty()) {
            EXPECT_EQ(controller.server.Count(), 0) << "a cancelled question contacts nobody";
            EXPECT_EQ(project.BusWrapper().Bus(), nullptr);
        } else {
            ASSERT_GE(controller.messages.size(), 1u);
            EXPECT_EQ(controller.messages[0].type, 44u);
            EXPECT_EQ(controller.messages[0].payload, c.Login);
        }
        EXPECT_EQ(connection.DomaryPassword, c.Stored) << "a typed password is not kept in the project";
        EXPECT_EQ(wizards, 0);
        for (const QString &line : logged)
            EXPECT_FALSE(line.contains(QStringLiteral("typed-pw"))) << line.toStdString();
        // Closes the bus while this pass's controller still exists. The cancelled case follows a
        // connected one and expects no bus at all.
        project.BusWrapper().CloseBus();
    }
}

TEST_F(QuickConnectTest, FirstDetectedUsbInterfaceWhenNothingIsRemembered)
{
    TPtyInstallation first, second;
    first.AddModule(XRL4, 0x05, 16);
    auto firstBus = first.NewBus();
    auto secondBus = second.NewBus();
    devices->Plug(firstBus->Port());
    devices->Plug(secondBus->Port());
    group.Refresh();
    // Both interfaces must be detected, or picking the first would prove nothing.
    ASSERT_EQ(group.GetCount(), 2);
    Run();
    EXPECT_TRUE(project.BusWrapper().Connected());
    auto *serial = dynamic_cast<TSerialBus *>(project.BusWrapper().Bus());
    ASSERT_TRUE(serial);
    // The port plugged in first is expected, which tells the two interfaces apart.
    EXPECT_EQ(serial->Port(), firstBus->Port());
    EXPECT_EQ(wizards, 0);
}

TEST_F(QuickConnectTest, NothingRememberedOpensTheWizard)
{
    // The connection is still at its defaults and no device was plugged in, so only the fallback
    // remains; it merely counts, which is why no bus appears.
    Run();
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(project.BusWrapper().Bus(), nullptr);
    EXPECT_FALSE(project.BusWrapper().Connected());
}

} // namespace

} // namespace
} // namespace quick_connect_test
