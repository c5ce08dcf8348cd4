#include "PluggedDevices.h"
#include "DialogTesting.h"
#include "LoopbackDatagrams.h"
#include "UdpResponder.h"

#include "app/dialogs/BusTasks.h"
#include "app/project/Project.h"
#include "app/services/Settings.h"
#include "bus/CustomBus.h"
#include "bus/UsbPnP.h"
#include "core/Modules.h"
#include "support/FakeController.h"
#include "support/NetPeers.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"
#include "tools/BeaconAnswer.h"
#include "tools/ConnectionDialog.h"
#include "tools/DomaryDiscovery.h"
#include "tools/DomaryDiscoveryDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QSslServer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QToolButton>
#include <QTreeView>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace connection_dialog_test {
namespace {

namespace {

constexpr std::uint16_t Vendor = TestUsbVendor;

// Finds a control by its exact visible text, first match first, because most controls of the
// wizard are looked up by label. A label that changed is reported here by name, which is easier to
// read than a failure further on.
template <typename T> T *Child(QWidget &parent, const QString &text)
{
    for (T *widget : parent.findChildren<T *>())
        if (widget->text() == text)
            return widget;
    ADD_FAILURE() << "no control " << text.toStdString();
    return nullptr;
}

// Opens wizards over members that last for the whole test. A test can therefore open several
// dialogs in a row and see in the later one what the earlier one stored.
class ConnectionWizard : public ::testing::Test
{
protected:
    std::unique_ptr<TConnectionDialog> Open()
    {
        // Built at the first Open and not with the fixture, so a test can plug in devices before
        // the group exists. Later dialogs share the same group; the tests poll the monitor to
        // bring in devices plugged in after that.
        if (!m_group)
            m_group = std::make_unique<TUSBPnPGroup>(m_monitor, Vendor);
        // Wraps a port into the function the dialog asks for its destinations. The port is copied
        // at this moment, so m_beaconPort and m_discoveryPort have to be set before Open.
        const auto loopback = [](quint16 port) {
            return [port] { return QList<TUdpDestination>{{QStringLiteral("127.0.0.1"), port}}; };
        };
        return std::make_unique<TConnectionDialog>(nullptr, m_project, *m_group, m_settings.Settings(),
                                                   loopback(m_beaconPort), loopback(m_discoveryPort));
    }
    // The labels contain accented letters, so they are read as UTF-8.
    QRadioButton *Option(TConnectionDialog &dialog, const char *text)
    {
        return Child<QRadioButton>(dialog, QString::fromUtf8(text));
    }
    static void Click(TConnectionDialog &dialog, QWizard::WizardButton which) { dialog.button(which)->click(); }
    // Picks a line edit of a page by its position among the page's children. The line edit inside
    // an editable combo box is skipped, so on DomaryPage the indices 0, 1 and 2 are host, port and
    // password although the user name is typed into a combo box. An index past the end gives null.
    static QLineEdit *Edit(TConnectionDialog &dialog, int page, int index)
    {
        QList<QLineEdit *> edits;
        for (QLineEdit *edit : dialog.page(page)->findChildren<QLineEdit *>())
            if (!qobject_cast<QComboBox *>(edit->parentWidget()))
                edits << edit;
        return edits.value(index);
    }

    // Where the wizard's beacon and discovery requests go.
    quint16 m_beaconPort = BeaconPort;
    // Starts with the regular port; a test with a responder of its own replaces it before opening
    // the wizard.
    quint16 m_discoveryPort = DomaryDiscoveryPort;
    TTemporarySettings m_settings;
    TProject m_project;
    // Has to stand before m_monitor, whose initializer takes it. The test keeps its own pointer so
    // it can plug in devices while the monitor is in use.
    std::shared_ptr<TPluggedDevices> m_devices = std::make_shared<TPluggedDevices>();
    // The interval is zero and the tests call Poll themselves, which puts the moment a plug-in is
    // noticed under their control.
    std::shared_ptr<TUsbDeviceMonitor> m_monitor = std::make_shared<TUsbDeviceMonitor>(m_devices, std::chrono::milliseconds(0));
    std::unique_ptr<TUSBPnPGroup> m_group;
};

// Runs through the four options, goes forward to the page of each and back again. The wizard's
// Next is the custom button, since the page depends on the chosen option.
TEST_F(ConnectionWizard, NextPicksThePageOfTheChoiceAndBackReturnsToTheStart)
{
    auto dialog = Open();
    dialog->show();
    const std::pair<const char *, int> cases[] = {
        {"Connexion au serveur Domary (TCP/IP)", TConnectionDialog::DomaryPage},
        {"Connexion réseau (TCP/IP)", TConnectionDialog::NetworkPage},
        {"Connexion à Halyard ou XGW3 (TCP / IP)", TConnectionDialog::HalyardPage},
        {"Connexion directe par câble (RS232, USB)", TConnectionDialog::DirectCablePage},
    };
    SaveScreenshot(*dialog, "connection-wizard-0");
    for (const auto &[option, page] : cases) {
        SCOPED_TRACE(option);
        // Holds for the first case because the wizard starts here, and for the later ones because
        // Back ended the case before.
        EXPECT_EQ(dialog->currentId(), TConnectionDialog::SelectionPage);
        EXPECT_TRUE(dialog->button(QWizard::CustomButton1)->isVisible());
        EXPECT_FALSE(dialog->button(QWizard::FinishButton)->isVisible());
        Option(*dialog, option)->setChecked(true);
        Click(*dialog, QWizard::CustomButton1);
        EXPECT_EQ(dialog->currentId(), page);
        EXPECT_TRUE(dialog->button(QWizard::FinishButton)->isVisible());
        EXPECT_TRUE(dialog->button(QWizard::BackButton)->isVisible());
        // The ampersand marks the shortcut letter and is part of the button text.
        EXPECT_EQ(dialog->button(QWizard::FinishButton)->text(), QStringLiteral("&Terminer"));
        SaveScreenshot(*dialog, ("connection-wizard-" + std::to_string(page)).c_str());
        Click(*dialog, QWizard::BackButton);
    }
    EXPECT_EQ(dialog->currentId(), TConnectionDialog::SelectionPage);
    // Without a direct cable choice the automatic USB connection is off.
    auto *autoConnect = Child<QCheckBox>(*dialog, QStringLiteral("Connecter automatiquement si une connexion USB est trouvée"));
    // Choosing another method than the direct cable has to disable the box at once, without going
    // to the next page.
    Option(*dialog, "Connexion réseau (TCP/IP)")->setChecked(true);
    EXPECT_FALSE(autoConnect->isEnabled());
}

// With automatic USB connection on, the number of interfaces decides what Next does: one is taken
// straight away and closes the wizard, two open the cable page with a notice. A third one plugged
// in while that page is open joins the list.
TEST_F(ConnectionWizard, OneInterfaceFinishesOnNextTwoShowTheNoticeAndAPlugInRefills)
{
    m_settings.Settings().SetAutomaticallyConnectUSB(true);
    m_settings.Settings().SetConnectionMethod(cnDirectCable);
    m_devices->Plug(QStringLiteral("ttyACM0"));
    {
        auto dialog = Open();
        dialog->show();
        // A single click on Next is enough here; the cable page and its Finish button are not
        // needed.
        Click(*dialog, QWizard::CustomButton1);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->GetSerialConnection().PortName, QStringLiteral("ttyACM0"));
    }
    m_devices->Plug(QStringLiteral("ttyACM1"));
    // The group exists since the first dialog, so the second device becomes known only through
    // this poll.
    m_monitor->Poll();
    auto dialog = Open();
    dialog->show();
    EXPECT_EQ(m_group->GetCount(), 2);
    Click(*dialog, QWizard::CustomButton1);
    // A wizard that is still open has result 0, the same value as Rejected, so the page and the
    // visibility are checked as well.
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(dialog->currentId(), TConnectionDialog::DirectCablePage);
    EXPECT_TRUE(Child<QLabel>(*dialog, QStringLiteral("De multiples connexions ont été trouvées"))->isVisible());
    m_devices->Plug(QStringLiteral("ttyUSB0"));
    m_monitor->Poll();
    auto *port = dialog->page(TConnectionDialog::DirectCablePage)->findChild<QComboBox *>();
    // ttyACM0, ttyACM1 and the new ttyUSB0 make 3.
    EXPECT_EQ(port->count(), 3);
    EXPECT_TRUE(dialog->isVisible());
}

// The stored numbers 1, 2 and 4 have an option of their own; 0, 3, 5, 6 and the unknown 9 all fall
// back to the direct cable, so some option is checked whatever the settings hold.
TEST_F(ConnectionWizard, LoadSettingsPicksTheOptionOfTheStoredMethod)
{
    const std::pair<int, const char *> cases[] = {
        {0, "Connexion directe par câble (RS232, USB)"}, {1, "Connexion au serveur Domary (TCP/IP)"},
        {2, "Connexion réseau (TCP/IP)"}, {3, "Connexion directe par câble (RS232, USB)"},
        {4, "Connexion à Halyard ou XGW3 (TCP / IP)"}, {5, "Connexion directe par câble (RS232, USB)"},
        {6, "Connexion directe par câble (RS232, USB)"}, {9, "Connexion directe par câble (RS232, USB)"},
    };
    for (const auto &[method, option] : cases) {
        SCOPED_TRACE(method);
        // Written as a plain integer, which allows values that stand for no option, such as 9.
        m_settings.Settings().WriteInteger(QStringLiteral("ConnectionMethod"), method);
        auto dialog = Open();
        EXPECT_TRUE(Option(*dialog, option)->isChecked());
    }
}

// First the project holds no connection data and the wizard shows the stored settings, then the
// project's own data take precedence over them. The dialog is opened anew for the second half
// because the fields are filled on opening.
TEST_F(ConnectionWizard, LoadSettingsTakesTheProjectsHomeControllerFirstAndStoredCredentials)
{
    TApplicationSettings &settings = m_settings.Settings();
    settings.SetDomaryHost(QStringLiteral("10.0.0.9"));
    settings.SetDomaryPort(8445);
    settings.SaveCredential(QStringLiteral("alice"), QStringLiteral("a-secret"));
    settings.SaveCredential(QStringLiteral("bob"), QStringLiteral("b-secret"));
    settings.SetDomaryUsername(QStringLiteral("bob"));
    {
        auto dialog = Open();
        auto *user = dialog->page(TConnectionDialog::DomaryPage)->findChild<QComboBox *>();
        EXPECT_EQ(user->count(), 2);
        // Two credentials are stored, and the stored user name decides which one is shown, not the
        // order of saving.
        EXPECT_EQ(user->currentText(), QStringLiteral("bob"));
        EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 0)->text(), QStringLiteral("10.0.0.9"));
        EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 1)->text(), QStringLiteral("8445"));
        EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 2)->text(), QStringLiteral("b-secret"));
        user->setCurrentIndex(0);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a choice made by
        // the user, so the test sends it to have the password of alice filled in.
        emit user->activated(0);
        EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 2)->text(), QStringLiteral("a-secret"));
    }
    m_project.Connection().DomaryHost = QStringLiteral("192.168.1.5");
    m_project.Connection().DomaryPort = 9000;
    // carol has no stored credential, so name and password can come only from the project.
    m_project.Connection().DomaryUsername = QStringLiteral("carol");
    m_project.Connection().DomaryPassword = QStringLiteral("c-secret");
    auto dialog = Open();
    EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 0)->text(), QStringLiteral("192.168.1.5"));
    EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 1)->text(), QStringLiteral("9000"));
    EXPECT_EQ(dialog->page(TConnectionDialog::DomaryPage)->findChild<QComboBox *>()->currentText(), QStringLiteral("carol"));
    EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 2)->text(), QStringLiteral("c-secret"));
}

// Empties one field per case and expects the message for exactly that field. The cable case
// empties nothing: no device is plugged in, so the port is missing from the start.
TEST_F(ConnectionWizard, ValidateInputNamesTheFirstMissingValue)
{
    struct TCase
    {
        const char *option;
        int page;
        // Position of the field for Edit, or -1 when the page is left as it opened.
        int emptied;
        const char *message;
    };
    const TCase cases[] = {
        {"Connexion au serveur Domary (TCP/IP)", TConnectionDialog::DomaryPage, 0, "Veuillez compléter l'adresse IP du serveur Domary"},
        {"Connexion au serveur Domary (TCP/IP)", TConnectionDialog::DomaryPage, 1, "Veuillez compléter le port sur lequel le server Domary écoute (défaut = 8445)"},
        {"Connexion réseau (TCP/IP)", TConnectionDialog::NetworkPage, 0, "Veuillez saisir l'adresse IP du serveur"},
        {"Connexion réseau (TCP/IP)", TConnectionDialog::NetworkPage, 1, "Veuillez compléter le port sur lequel le server écoute"},
        {"Connexion directe par câble (RS232, USB)", TConnectionDialog::DirectCablePage, -1, "Veuillez saisir un port sériel"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.message);
        // Both hosts are filled beforehand, so the emptied field is the only thing missing and a
        // port case is not stopped by an empty host.
        m_settings.Settings().SetTcpHost(QStringLiteral("127.0.0.1"));
        m_settings.Settings().SetDomaryHost(QStringLiteral("127.0.0.1"));
        auto dialog = Open();
        Option(*dialog, c.option)->setChecked(true);
        if (c.emptied >= 0)
            Edit(*dialog, c.page, c.emptied)->clear();
        TScriptedUiServices ui;
        // The message has to be announced before ValidateInput, which shows its box while it runs.
        ui.Acknowledge(QString::fromUtf8(c.message));
        EXPECT_FALSE(dialog->ValidateInput());
    }
    // With nothing emptied the stored host is still there, and the same page passes without a box.
    auto dialog = Open();
    Option(*dialog, "Connexion réseau (TCP/IP)")->setChecked(true);
    EXPECT_TRUE(dialog->ValidateInput());
}

// A changed field followed by a cancel must leave both places where connection data live as they
// were.
TEST_F(ConnectionWizard, CancelChangesNeitherSettingsNorProject)
{
    m_settings.Settings().SetTcpHost(QStringLiteral("old.host"));
    // A copy and not a reference, otherwise the comparison at the end would hold the project
    // against itself.
    const TConnection before = m_project.Connection();
    {
        auto dialog = Open();
        Option(*dialog, "Connexion réseau (TCP/IP)")->setChecked(true);
        Edit(*dialog, TConnectionDialog::NetworkPage, 0)->setText(QStringLiteral("new.host"));
        // The scope ends right after this, so a save made while the dialog is being destroyed
        // would show up too.
        dialog->reject();
    }
    EXPECT_EQ(m_settings.Settings().GetTcpHost(), QStringLiteral("old.host"));
    EXPECT_EQ(m_project.Connection(), before);
}

// Saving belongs to accepting the wizard and not to the success of the connection, so the new host
// is found in settings and project after a failed link.
TEST_F(ConnectionWizard, AFailedConnectionStillSavesAndAPortThatIsNoNumberKeepsTheStoredOne)
{
    m_settings.Settings().SetTcpPort(4000);
    {
        auto dialog = Open();
        Option(*dialog, "Connexion réseau (TCP/IP)")->setChecked(true);
        Edit(*dialog, TConnectionDialog::NetworkPage, 0)->setText(QStringLiteral("127.0.0.1"));
        // Not a number, so the stored port 4000 has to survive while the host beside it is
        // replaced.
        Edit(*dialog, TConnectionDialog::NetworkPage, 1)->setText(QStringLiteral("abc"));
        dialog->done(QDialog::Accepted);
        TScriptedUiServices ui;
        ui.Acknowledge(QStringLiteral("La connexion a échoué. Veuillez vérifier les paramètres de connexion."));
        // Connect is called apart from done, since this dialog was not told to connect on finish.
        // The box it shows on failure is acknowledged by the script.
        EXPECT_FALSE(dialog->Connect());
    }
    EXPECT_EQ(m_settings.Settings().GetConnectionMethod(), cnNetwork);
    EXPECT_EQ(m_settings.Settings().GetTcpHost(), QStringLiteral("127.0.0.1"));
    // The port is still the stored one, neither 0 nor a default.
    EXPECT_EQ(m_settings.Settings().GetTcpPort(), 4000);
    EXPECT_EQ(m_project.Connection().NetworkHost, QStringLiteral("127.0.0.1"));
}

// The same input is accepted twice and differs only in the check box. The project keeps the
// password just in the second pass.
TEST_F(ConnectionWizard, HomeControllerPasswordGoesIntoTheProjectOnlyWhenRemembered)
{
    for (bool remember : {false, true}) {
        SCOPED_TRACE(remember);
        {
            auto dialog = Open();
            Option(*dialog, "Connexion au serveur Domary (TCP/IP)")->setChecked(true);
            Edit(*dialog, TConnectionDialog::DomaryPage, 0)->setText(QStringLiteral("127.0.0.1"));
            Edit(*dialog, TConnectionDialog::DomaryPage, 2)->setText(QStringLiteral("pw"));
            dialog->page(TConnectionDialog::DomaryPage)->findChild<QCheckBox *>()->setChecked(remember);
            dialog->done(QDialog::Accepted);
        }
        EXPECT_EQ(m_project.Connection().DomaryPassword, remember ? QStringLiteral("pw") : QString());
        // Empties the connection between the passes, since a new wizard would fill its fields from
        // the project first.
        m_project.Connection().Clear();
    }
}

// Waits until Condition holds or two seconds passed.
template <typename F> bool WaitFor(F condition)
{
    QElapsedTimer timer;
    timer.start();
    // Events are handled in slices of at most 20 ms, so timers and sockets of the dialog go on
    // working while the test waits.
    while (!condition() && timer.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition that came true in the last slice still
    // counts.
    return condition();
}

// Sends answers straight to the listener of the wizard instead of waiting for its requests. Rows
// belong to sender addresses, so later answers from the same machine change the row that is there.
TEST_F(ConnectionWizard, ServerListKeepsOneRowPerSenderAndSavesTheAnnouncedPort)
{
    auto dialog = Open();
    QUdpSocket responder;
    ASSERT_TRUE(responder.bind(QHostAddress::LocalHost, 0));
    const auto answer = [&](const QByteArray &text) {
        // Goes to the port the dialog is listening on, which is known only once the dialog exists.
        responder.writeDatagram(text, QHostAddress::LocalHost, dialog->BeaconListenerPort());
    };
    // The message text differs only in case, and the next datagram is no JSON at all; neither may
    // produce a row.
    answer(R"({"message":"brindo navigation guidance","hostname":"x"})");
    answer("not json");
    answer(R"({"message":"Brindo Navigation Guidance","hostname":"first","model":"XGW3","brindo_port":27100,"brindo_auth":true})");
    ASSERT_TRUE(WaitFor([&] { return !dialog->ServerAddresses().isEmpty(); }));
    // The same sender under a new name and with a port that is no number. There is no key flag
    // either, so the last column has to turn from Oui to Non, while the missing model keeps XGW3.
    answer(R"({"message":"Brindo Navigation Guidance","hostname":"renamed","brindo_port":"x"})");
    auto *tree = dialog->findChild<QTreeView *>();
    // The changed name shows that the second answer has been handled; only then do the row count
    // and the other columns mean anything.
    ASSERT_TRUE(WaitFor([&] { return tree->model()->index(0, 1).data().toString() == QStringLiteral("renamed"); }));
    EXPECT_EQ(dialog->ServerAddresses(), QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(tree->model()->rowCount(), 1);
    EXPECT_EQ(tree->model()->index(0, 0).data().toString(), QStringLiteral("XGW3"));
    EXPECT_EQ(tree->model()->index(0, 3).data().toString(), QStringLiteral("Non"));
    // Brings back a valid port and the key flag, because the checks below need 27100 and the
    // question for the key.
    answer(R"({"message":"Brindo Navigation Guidance","hostname":"renamed","brindo_port":27100,"brindo_auth":true})");
    ASSERT_TRUE(WaitFor([&] { return tree->model()->index(0, 3).data().toString() == QStringLiteral("Oui"); }));

    Option(*dialog, "Connexion à Halyard ou XGW3 (TCP / IP)")->setChecked(true);
    // ValidateInput works on the selected server, so a row has to be current.
    tree->setCurrentIndex(tree->model()->index(0, 0));
    {
        TScriptedUiServices ui;
        ui.AnswerText(QString());
        // The server asks for a key, and an empty one counts as a refusal, so the wizard may not
        // go on.
        EXPECT_FALSE(dialog->ValidateInput());
        ui.AnswerText(QStringLiteral("key"));
        EXPECT_TRUE(dialog->ValidateInput());
        // Finish validates again and so asks the key once more.
        ui.AnswerText(QStringLiteral("key"));
        dialog->done(QDialog::Accepted);
    }
    dialog.reset();
    // The server list is stored as network type 1; the plain network page stores 0.
    EXPECT_EQ(m_project.Connection().NetworkType, 1);
    EXPECT_EQ(m_project.Connection().NetworkHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(m_project.Connection().NetworkPort, 27100);
    EXPECT_EQ(m_project.Connection().NetworkHostname, QStringLiteral("renamed"));
}

// Tests the parser without a dialog. An accepted answer sets port and key flag anew, to defaults
// if they are missing or of the wrong type, but keeps the old host name unless a text arrives. A
// refused answer touches nothing.
TEST(BeaconAnswers, EachMemberIsTakenOnlyWhenWellTyped)
{
    struct TCase
    {
        const char *json;
        bool taken;
        int port;
        bool auth;
        const char *host;
    };
    // The ports mark the range: 1 and 65535 are taken, while 0, 65536, 80.5 and the text "80" give
    // 27015. One extra space or another case in the message refuses the whole answer.
    const TCase cases[] = {
        {R"({"message":"Brindo Navigation Guidance"})", true, 27015, false, "old"},
        {R"({"message":"Brindo Navigation Guidance","brindo_port":1,"brindo_auth":true,"hostname":"h"})", true, 1, true, "h"},
        {R"({"message":"Brindo Navigation Guidance","brindo_port":65535})", true, 65535, false, "old"},
        {R"({"message":"Brindo Navigation Guidance","brindo_port":65536})", true, 27015, false, "old"},
        {R"({"message":"Brindo Navigation Guidance","brindo_port":0})", true, 27015, false, "old"},
        {R"({"message":"Brindo Navigation Guidance","brindo_port":80.5})", true, 27015, false, "old"},
        {R"({"message":"Brindo Navigation Guidance","brindo_port":"80","brindo_auth":"yes","hostname":5})", true, 27015, false, "old"},
        {R"({"message":"Brindo Navigation Guidance "})", false, 9, true, "old"},
        {R"({"message":"BRINDO NAVIGATION GUIDANCE"})", false, 9, true, "old"},
        {R"(["Brindo Navigation Guidance"])", false, 9, true, "old"},
        {"Brindo Navigation Guidance", false, 9, true, "old"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.json);
        // Starts with port 9 and the flag set, values unlike the defaults 27015 and false, so a
        // field left alone can be told from one that was reset.
        THalyardServerNode node{QStringLiteral("1.2.3.4"), QStringLiteral("old"), {}, 9, true};
        EXPECT_EQ(ApplyBeaconAnswer(QByteArray(c.json), QStringLiteral("10.0.0.2"), node), c.taken);
        EXPECT_EQ(node.Port, c.port);
        EXPECT_EQ(node.RequiresAuthorization, c.auth);
        EXPECT_EQ(node.HostName, QString::fromUtf8(c.host));
    }
}

TEST(BeaconAnswers, DestinationsAreTheLimitedThenEachDirectedBroadcast)
{
    EXPECT_EQ(BeaconRequest(), QByteArray("Brindo Navigation Request"));
    // The size is that of the text alone, so no terminating zero goes out with the request.
    EXPECT_EQ(BeaconRequest().size(), 25);
    // The IPv6 entry yields no destination, and the loopback interface is treated here like the
    // others.
    const QList<TInterfaceAddress> interfaces{
        {QStringLiteral("192.168.1.20"), QStringLiteral("255.255.255.0")},
        {QStringLiteral("10.1.2.3"), QStringLiteral("255.255.0.0")},
        {QStringLiteral("127.0.0.1"), QStringLiteral("255.0.0.0")},
        {QStringLiteral("172.16.5.9"), QStringLiteral("255.255.240.0")},
        {QStringLiteral("fe80::1"), QStringLiteral("ffff::")},
    };
    EXPECT_EQ(BeaconDestinations(interfaces),
              (QStringList{QStringLiteral("255.255.255.255"), QStringLiteral("192.168.1.255"), QStringLiteral("10.1.255.255"),
                           QStringLiteral("127.255.255.255"), QStringLiteral("172.16.15.255")}));
}


// A relay module of the simulated installation at Address.
sim::Module SimRelay(std::uint8_t address)
{
    sim::Module relay;
    // The simulation's type byte is one above the module's type id.
    relay.type = static_cast<std::uint8_t>(XRL4 + 1);
    // Derived from the address, for example 0x2005 for 0x05, so relays at different addresses have
    // different serial numbers.
    relay.serial = static_cast<std::uint16_t>(0x2000 + address);
    relay.build = 0x1416;
    relay.addresses = {address};
    relay.memory = sim::Bytes(16, 0xFF);
    return relay;
}

QByteArray Guidance(const char *members)
{
    // Members is pasted in before the closing brace and therefore has to bring its own leading
    // comma, as in ,"hostname":"Office".
    return QByteArray(R"({"message":"Brindo Navigation Guidance")") + members + '}';
}

// Types Text into Widget key by key, as a person at the keyboard.
void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // The key code is 0 and only the text is set, which is what a line edit inserts. The
        // events go directly to the widget, so it needs no keyboard focus.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Adds real peers to the wizard: a responder that answers its beacon requests and a bus that may
// be open when the test ends.
class ConnectionWizardPeers : public ConnectionWizard
{
protected:
    void SetUp() override
    {
        SetBusTaskIntervals({10, 10});
        // Has to happen before Open, which copies the port into the dialog's destinations.
        m_beaconPort = m_responder.Port();
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so a link opened by the test is closed while the project
        // still exists.
        m_project.BusWrapper().CloseBus();
    }

    // Chooses Option, goes to its page and clicks Finish there.
    void FinishOn(TConnectionDialog &dialog, const char *option)
    {
        Option(dialog, option)->setChecked(true);
        Click(dialog, QWizard::CustomButton1);
        Click(dialog, QWizard::FinishButton);
    }

    TUdpResponder m_responder{BeaconRequest()};
};

// Covers the whole way from the wizard's own request to the row. The first pass mixes unusable
// answers with a good one, the second checks how a repeated answer changes a known server.
TEST_F(ConnectionWizardPeers, BeaconAnswersOfTheResponderFillOneRowPerServer)
{
    m_responder.answers = {R"({"message":"brindo navigation guidance","hostname":"x"})", "not json",
                           Guidance(R"(,"hostname":"first","model":"XGW3","brindo_port":27100,"brindo_auth":true)")};
    auto dialog = Open();
    auto *tree = dialog->findChild<QTreeView *>();
    ASSERT_TRUE(WaitFor([&] { return tree->model()->rowCount() == 1; }));
    // The condition stays false, so this spends the full 50 ms and gives a wrong extra row the
    // time to appear.
    sim::SpinUntil([] { return false; }, 50);
    EXPECT_EQ(tree->model()->rowCount(), 1) << "the answers in another case or not in JSON add nothing";
    EXPECT_EQ(tree->model()->index(0, 0).data().toString(), QStringLiteral("XGW3"));
    EXPECT_EQ(tree->model()->index(0, 1).data().toString(), QStringLiteral("first"));
    EXPECT_EQ(tree->model()->index(0, 2).data().toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(tree->model()->index(0, 3).data().toString(), QStringLiteral("Oui"));
    // Only the pass made on opening has been sent so far, with the request unaltered.
    EXPECT_EQ(m_responder.requests, QList<QByteArray>{BeaconRequest()});

    // The timer repeats the pass every second; the same server keeps its row,
    // its new name shows and an answer without a port or key flag resets both.
    m_responder.answers = {Guidance(R"(,"hostname":"renamed")")};
    ASSERT_TRUE(WaitFor([&] { return tree->model()->index(0, 1).data().toString() == QStringLiteral("renamed"); }));
    // The first pass and one repeat; the new name can have arrived only with the second.
    EXPECT_EQ(m_responder.requests.size(), 2);
    EXPECT_EQ(tree->model()->rowCount(), 1);
    EXPECT_EQ(tree->model()->index(0, 0).data().toString(), QStringLiteral("XGW3")) << "a missing member keeps its field";
    EXPECT_EQ(tree->model()->index(0, 3).data().toString(), QStringLiteral("Non"));
    tree->setCurrentIndex(tree->model()->index(0, 0));
    THalyardServerNode node;
    ASSERT_TRUE(dialog->GetSelectedServer(node));
    // The second answer had no port, so the 27100 of the first is replaced by the default and not
    // kept.
    EXPECT_EQ(node.Port, DefaultBrindoServerPort);
    EXPECT_FALSE(node.RequiresAuthorization);
}

// Builds the dialog without Open, because it needs two destinations: the first fails, the second
// is the responder. The request that arrives there shows that the failure did not end the pass.
TEST_F(ConnectionWizardPeers, BeaconSendThatFailsIsLoggedAndThePassGoesOn)
{
    // The listener is IPv4: a send to an IPv6 address fails.
    auto dialog = std::make_unique<TConnectionDialog>(
        nullptr, m_project, *(m_group = std::make_unique<TUSBPnPGroup>(m_monitor, Vendor)), m_settings.Settings(),
        [this] {
            return QList<TUdpDestination>{{QStringLiteral("::1"), m_responder.Port()},
                                          {QStringLiteral("127.0.0.1"), m_responder.Port()}};
        });
    ASSERT_TRUE(WaitFor([&] { return !m_responder.requests.isEmpty(); }));
    // Checked as soon as the first request is in, when the failed send has left one line in the
    // log.
    ASSERT_EQ(m_project.Log().size(), 1);
    EXPECT_TRUE(m_project.Log()[0].startsWith(QStringLiteral("Couldn't send beacon request on ::1: "))) << m_project.Log()[0].toStdString();
    // Something must follow the prefix. The reason itself comes from the system, so its wording is
    // not compared.
    EXPECT_GT(m_project.Log()[0].size(), QStringLiteral("Couldn't send beacon request on ::1: ").size()) << "with the error text";
}

// Both ways of copying are tried without and with a selection. The clipboard holds a marker text,
// so a copy that should not happen would replace it.
TEST_F(ConnectionWizardPeers, CtrlCAndTheButtonCopyTheChosenServersAddress)
{
    m_responder.answers = {Guidance(R"(,"hostname":"Office")")};
    auto dialog = Open();
    dialog->show();
    auto *tree = dialog->findChild<QTreeView *>();
    ASSERT_TRUE(WaitFor([&] { return tree->model()->rowCount() == 1; }));
    auto *copy = Child<QPushButton>(*dialog, QStringLiteral("Copier l'adresse IP dans le presse-papiers"));
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // Sent straight to the tree, which handles the shortcut, and thus independent of focus.
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(tree, &event);
    };
    QApplication::clipboard()->setText(QStringLiteral("before"));
    press(Qt::Key_C, Qt::ControlModifier);
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before")) << "nothing without a selection";
    tree->setCurrentIndex(tree->model()->index(0, 0));
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before")) << "only Ctrl with C";
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("127.0.0.1"));
    // Puts the marker back, otherwise the address left by the keys would pass for the work of the
    // button.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("127.0.0.1"));
}

// Follows the key from the question to the wire: asked on Finish, refused when empty, sent ahead
// of everything else, and stored neither in the settings file nor anywhere the test looks. The
// announced port is that of the TLS server, so a wrong one would not connect.
TEST_F(ConnectionWizardPeers, KeyOfAServerAskingForOneIsTheGreetingOnItsTlsWireAndItsPortIsKept)
{
    // Without the certificates the server could not start, so the reason is reported here first.
    ASSERT_TRUE(nettest::Certificates().error.isEmpty()) << nettest::Certificates().error.toStdString();
    sim::Installation installation;
    // Port 0 lets the system pick a free one, which keeps parallel test runs apart. The
    // installation stands above the wire that refers to it.
    sim::TcpWire wire(installation, 0, nettest::MakeTlsServer(nettest::Certificates().selfSignedA));
    ASSERT_TRUE(wire.IsListening());
    // The real port of the wire goes into the answer. The temporary UTF-8 text lives until the end
    // of the statement, and Guidance has made its own copy by then.
    m_responder.answers = {Guidance(QStringLiteral(R"(,"hostname":"Office","model":"XGW3","brindo_port":%1,"brindo_auth":true)")
                                        .arg(wire.Port()).toUtf8().constData())};
    // The accents make the UTF-8 form differ from Latin-1, so the check of the received bytes also
    // settles the encoding.
    const QString key = QString::fromUtf8("clé secrète");
    {
        auto dialog = Open();
        dialog->show();
        auto *tree = dialog->findChild<QTreeView *>();
        ASSERT_TRUE(WaitFor([&] { return tree->model()->rowCount() == 1; }));
        Option(*dialog, "Connexion à Halyard ou XGW3 (TCP / IP)")->setChecked(true);
        Click(*dialog, QWizard::CustomButton1);
        EXPECT_FALSE(dialog->button(QWizard::FinishButton)->isEnabled()) << "no server chosen yet";
        tree->setCurrentIndex(tree->model()->index(0, 0));
        ASSERT_TRUE(dialog->button(QWizard::FinishButton)->isEnabled());
        SaveScreenshot(*dialog, "connection-wizard-servers");
        {
            TScriptedUiServices ui;
            ui.AnswerText(QString());
            Click(*dialog, QWizard::FinishButton);
            // Exactly one question per click on Finish, and its texts are compared in the two
            // checks below.
            ASSERT_EQ(ui.Questions().size(), 1u);
            EXPECT_EQ(ui.Questions()[0].Caption, QStringLiteral("Enter authorization key"));
            EXPECT_EQ(ui.Questions()[0].Prompt,
                      QStringLiteral("This connection requires authorization, please enter the authorization key"));
        }
        EXPECT_TRUE(dialog->isVisible()) << "an empty key keeps the wizard open";
        {
            TScriptedUiServices ui;
            ui.AnswerText(key);
            Click(*dialog, QWizard::FinishButton);
        }
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        // The wizard only accepts on Finish here; the link is opened by this separate call.
        EXPECT_TRUE(dialog->Connect());
        EXPECT_TRUE(m_project.BusWrapper().Connected());
        // The announced name comes before the address.
        EXPECT_EQ(m_project.BusWrapper().GetDescription(), QStringLiteral("Office - 127.0.0.1"));
        // A scan over the server reaches the modules behind it.
        installation.AddModule(SimRelay(0x05));
        m_project.Scan(0x05, 0x05);
        ASSERT_TRUE(sim::SpinUntil([&] { return m_project.Modules().FindByAddress(0x05) != nullptr; }));
    }
    EXPECT_TRUE(installation.RawReceived().startsWith(key.toUtf8())) << "the key leads, as UTF-8";
    EXPECT_EQ(m_project.Connection().NetworkType, 1);
    EXPECT_EQ(m_project.Connection().NetworkHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(m_project.Connection().NetworkPort, wire.Port()) << "the port the server announced";
    EXPECT_EQ(m_project.Connection().NetworkHostname, QStringLiteral("Office"));
    EXPECT_EQ(m_settings.Settings().GetConnectionMethod(), cnNetworkBrindo);
    QFile stored(m_settings.FileName());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // Looks for a part of the key without accents, which would be found however the settings file
    // writes é and è.
    EXPECT_FALSE(stored.readAll().contains("secr")) << "the key is kept nowhere";
}

TEST_F(ConnectionWizardPeers, PortTypedByHandReachesTheInstallationOnItsPseudoTerminal)
{
    TPtyInstallation bus;
    bus.AddModule(XRL4, 0x05, 16);
    bus.AddModule(XRL4, 0x0A, 16);
    bus.wire = std::make_unique<sim::PtyWire>(bus.installation);
    ASSERT_TRUE(bus.wire->IsOpen()) << bus.wire->Error().toStdString();
    // One device is present as in the test of the automatic connection, but that setting is not
    // turned on here, so Next opens the page.
    m_devices->Plug(QStringLiteral("ttyACM0"));
    {
        auto dialog = Open();
        dialog->show();
        Option(*dialog, "Connexion directe par câble (RS232, USB)")->setChecked(true);
        Click(*dialog, QWizard::CustomButton1);
        auto *port = dialog->page(TConnectionDialog::DirectCablePage)->findChild<QComboBox *>();
        EXPECT_EQ(port->currentText(), QStringLiteral("ttyACM0"));
        // Selected text is replaced by the first key; otherwise the path would be added to the
        // suggested name.
        port->lineEdit()->selectAll();
        TypeText(port->lineEdit(), bus.wire->PortName());
        EXPECT_EQ(dialog->GetConnectionMethod(), cnDirectCable);
        Click(*dialog, QWizard::FinishButton);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(dialog->Connect());
        EXPECT_TRUE(m_project.BusWrapper().Connected());
        // The range 0x01 to 0x0C takes in both relays, at 0x05 and 0x0A.
        ScanBusWithProgress(nullptr, m_project, 0x01, 0x0C);
        // Waits for the higher address; the lower one is expected to be known by then and is
        // checked without waiting.
        ASSERT_TRUE(sim::SpinUntil([&] { return m_project.Modules().FindByAddress(0x0A) != nullptr; }));
        EXPECT_NE(m_project.Modules().FindByAddress(0x05), nullptr);
    }
    EXPECT_EQ(m_settings.Settings().GetConnectionMethod(), cnDirectCable);
    // Reads the raw settings entry, so the typed path is compared with what was stored and not
    // with what a getter makes of it.
    EXPECT_EQ(m_settings.Raw()->value(QStringLiteral("SerialPort")).toString(), bus.wire->PortName());
}

// The plain network page: host and port are typed by hand, there is no server list and no key.
TEST_F(ConnectionWizardPeers, NetworkPageReachesTheInstallationOnItsTcpWire)
{
    sim::Installation installation;
    installation.AddModule(SimRelay(0x07));
    sim::TcpWire wire(installation);
    ASSERT_TRUE(wire.IsListening());
    {
        auto dialog = Open();
        dialog->show();
        Option(*dialog, "Connexion réseau (TCP/IP)")->setChecked(true);
        Click(*dialog, QWizard::CustomButton1);
        Edit(*dialog, TConnectionDialog::NetworkPage, 0)->setText(QStringLiteral("127.0.0.1"));
        Edit(*dialog, TConnectionDialog::NetworkPage, 1)->setText(QString::number(wire.Port()));
        Click(*dialog, QWizard::FinishButton);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(dialog->Connect());
        // An ASSERT, since the scan below makes sense only over an open link.
        ASSERT_TRUE(m_project.BusWrapper().Connected());
        m_project.Scan(0x07, 0x07);
        ASSERT_TRUE(sim::SpinUntil([&] { return m_project.Modules().FindByAddress(0x07) != nullptr; }));
    }
    EXPECT_EQ(m_settings.Settings().GetConnectionMethod(), cnNetwork);
    EXPECT_EQ(m_settings.Settings().GetTcpPort(), wire.Port());
    // Type 0 without a host name tells this connection from one made through the server list,
    // which stores 1 and the announced name.
    EXPECT_EQ(m_project.Connection().NetworkType, 0);
    EXPECT_EQ(m_project.Connection().NetworkHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(m_project.Connection().NetworkPort, wire.Port());
    EXPECT_TRUE(m_project.Connection().NetworkHostname.isEmpty());
}

// A port or server that cannot be reached: the box keeps the transport's
// text and says on a second line where the link went and the system's
// reason, and the wizard stays on its page with what was typed, so the user
// mends it there instead of starting again.
TEST_F(ConnectionWizardPeers, AFailedConnectionTellsWhereAndWhyAndKeepsThePage)
{
    // A device path that does not exist. Not a closed pseudo-terminal: tests
    // running alongside may be handed its number again at once.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString goneTty = folder.filePath(QStringLiteral("ttyUSB-unplugged"));
    // Makes sure of the precondition: if the path existed, the case would not test a missing
    // device.
    ASSERT_FALSE(QFileInfo::exists(goneTty)) << goneTty.toStdString();
    // A port on 127.0.0.1 where nothing listens any more.
    quint16 refused = 0;
    {
        // Listening once gets a free port number from the system. The server closes at the end of
        // the scope, so a later connection to that port is refused.
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        refused = server.serverPort();
    }
    const QString host = QStringLiteral("127.0.0.1");

    struct TCase
    {
        const char *Option;
        // The place the error text has to name: the device path, or host and port.
        int Page;
        QString Where;
    };
    const TCase cases[] = {
        {"Connexion directe par câble (RS232, USB)", TConnectionDialog::DirectCablePage, goneTty},
        {"Connexion réseau (TCP/IP)", TConnectionDialog::NetworkPage, QStringLiteral("%1:%2").arg(host).arg(refused)},
    };
    // Fills the page of a case; returns the field whose text must survive.
    const auto fill = [&](TConnectionDialog &dialog, const TCase &c) -> QLineEdit * {
        // The cable page has a combo box where the network page has two fields, so the cases are
        // filled differently and share only the returned field.
        if (c.Page == TConnectionDialog::DirectCablePage) {
            auto *port = dialog.page(c.Page)->findChild<QComboBox *>();
            port->setEditText(goneTty);
            return port->lineEdit();
        }
        Edit(dialog, c.Page, 0)->setText(host);
        Edit(dialog, c.Page, 1)->setText(QString::number(refused));
        return Edit(dialog, c.Page, 1);
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Option);
        auto dialog = Open();
        // Makes Finish open the link itself and close the wizard only if that works. The other
        // tests leave it off and call Connect afterwards.
        dialog->SetConnectOnFinish(true);
        dialog->show();
        Option(*dialog, c.Option)->setChecked(true);
        Click(*dialog, QWizard::CustomButton1);
        ASSERT_EQ(dialog->currentId(), c.Page);
        QLineEdit *typed = fill(*dialog, c);
        // Remembered before the click, to be compared with the field once the failure has been
        // shown.
        const QString typedText = typed->text();
        {
            TScriptedUiServices ui;
            ui.Acknowledge(BusErrorText(beConnectFailed));
            Click(*dialog, QWizard::FinishButton);
            // A single box, so the failure is not reported a second time by another layer.
            ASSERT_EQ(ui.Questions().size(), 1u);
            const TMessageBox &box = ui.Questions()[0].Message;
            EXPECT_EQ(box.Icon, TMessageIcon::Error);
            const QStringList lines = box.Text.split(QLatin1Char('\n'));
            ASSERT_EQ(lines.size(), 2) << box.Text.toStdString();
            EXPECT_EQ(lines[0], QStringLiteral("Connexion au port spécifié échoué"));
            const QString where = c.Where + QStringLiteral(" : ");
            EXPECT_TRUE(lines[1].startsWith(where)) << lines[1].toStdString();
            EXPECT_GT(lines[1].size(), where.size()) << "the system's reason follows";
        }
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->currentId(), c.Page);
        // The field itself is still the same widget, so the page was neither rebuilt nor reloaded
        // from the settings.
        EXPECT_EQ(typed->text(), typedText);
        EXPECT_FALSE(m_project.BusWrapper().Connected());
        dialog->reject();
    }

    // As a person sees it: the program's own box over the wizard.
    if (!qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS")) {
        auto dialog = Open();
        dialog->SetConnectOnFinish(true);
        dialog->show();
        Option(*dialog, cases[1].Option)->setChecked(true);
        Click(*dialog, QWizard::CustomButton1);
        fill(*dialog, cases[1]);
        // Has to be arranged before the click, because the click does not return until the box is
        // closed.
        ScreenshotNextBox("connection-wizard-error");
        Click(*dialog, QWizard::FinishButton);
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    }
}

// Types a login by hand with the password to be remembered, then compares it in three places: the
// message the controller received, the settings and the project.
TEST_F(ConnectionWizardPeers, HomeControllerPageLogsInToTheController)
{
    nettest::FakeController controller;
    {
        auto dialog = Open();
        dialog->show();
        Option(*dialog, "Connexion au serveur Domary (TCP/IP)")->setChecked(true);
        Click(*dialog, QWizard::CustomButton1);
        Edit(*dialog, TConnectionDialog::DomaryPage, 0)->setText(QStringLiteral("127.0.0.1"));
        Edit(*dialog, TConnectionDialog::DomaryPage, 1)->setText(QString::number(controller.Port()));
        auto *user = dialog->page(TConnectionDialog::DomaryPage)->findChild<QComboBox *>();
        user->setEditText(QStringLiteral("installer"));
        QLineEdit *password = Edit(*dialog, TConnectionDialog::DomaryPage, 2);
        password->setText(QStringLiteral("s3cret"));
        auto *reveal = dialog->page(TConnectionDialog::DomaryPage)->findChild<QToolButton *>();
        ASSERT_NE(reveal, nullptr);
        EXPECT_EQ(reveal->toolTip(), QStringLiteral("Basculer/montrer mot de passe"));
        // The password starts hidden; two clicks on the button show it and hide it again, and the
        // text must stay usable for the login.
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        reveal->click();
        EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
        reveal->click();
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // Ticked so that the password is kept; the last check of the project depends on it.
        dialog->page(TConnectionDialog::DomaryPage)->findChild<QCheckBox *>()->setChecked(true);
        Click(*dialog, QWizard::FinishButton);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(dialog->Connect());
        // Waits for both the link and the second message, since the login goes on in the event
        // loop after Connect has returned.
        ASSERT_TRUE(sim::SpinUntil([&] { return m_project.BusWrapper().Connected() && controller.messages.size() >= 2; }));
    }
    EXPECT_EQ(controller.hello, QByteArray("Tarnwell\x0F"));
    // The login is the first message after the greeting, which the controller keeps apart in
    // hello.
    EXPECT_EQ(controller.messages[0].type, 44u);
    // User and password with one 0xFF byte between them, the same form quick connect uses.
    EXPECT_EQ(controller.messages[0].payload, QByteArray("installer\xFFs3cret"));
    TApplicationSettings &settings = m_settings.Settings();
    EXPECT_EQ(settings.GetConnectionMethod(), cnDomary);
    EXPECT_EQ(settings.GetDomaryHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(settings.GetDomaryPort(), controller.Port());
    EXPECT_EQ(settings.GetDomaryUsername(), QStringLiteral("installer"));
    EXPECT_EQ(settings.LoadCredential(QStringLiteral("installer")).Password, QStringLiteral("s3cret"));
    EXPECT_EQ(m_project.Connection().DomaryPort, controller.Port());
    EXPECT_EQ(m_project.Connection().DomaryPassword, QStringLiteral("s3cret"));
}

// Opens the search window twice from the same wizard, first cancelled and then confirmed. That
// order lets the cancelled pass be checked against the stored host, before the confirmed one
// replaces it.
TEST_F(ConnectionWizard, DiscoverButtonPutsTheChosenControllerIntoTheHostField)
{
    TUdpResponder controller;
    controller.answers = {QByteArray::fromHex("000000004459000001020304000000ff")};
    // Set ahead of Open, which copies the port for the discovery requests.
    m_discoveryPort = controller.Port();
    m_settings.Settings().SetDomaryHost(QStringLiteral("old.host"));
    m_settings.Settings().SetDomaryPort(9001);
    auto dialog = Open();
    Option(*dialog, "Connexion au serveur Domary (TCP/IP)")->setChecked(true);
    dialog->show();
    Click(*dialog, QWizard::CustomButton1);
    auto *discover = dialog->findChild<QPushButton *>(QStringLiteral("btnDiscover"));
    ASSERT_NE(discover, nullptr);
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose);
        // Has to exist before the click, because the click runs the modal window and returns only
        // after it has closed. The timer then acts from inside that window's event loop.
        TShownWatcher<TDomaryDiscoveryDialog> watcher([&](TDomaryDiscoveryDialog &found) {
            QTimer::singleShot(0, &found, [&found, choose] {
                auto *rows = found.findChild<QTreeView *>(QStringLiteral("VTS"));
                // The row appears once the answer is in. Cancel waits for it too, so both passes
                // differ only in the button.
                ASSERT_TRUE(sim::SpinUntil([&] { return rows->model()->rowCount() == 1; }, 3000));
                rows->setCurrentIndex(rows->model()->index(0, 0));
                found.findChild<QPushButton *>(choose ? QStringLiteral("btnOK") : QStringLiteral("btnCancel"))->click();
            });
        });
        discover->click();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 0)->text(),
                  choose ? QStringLiteral("127.0.0.1") : QStringLiteral("old.host"));
        // Discovery supplies a host only, so the port keeps its stored value in both passes.
        EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 1)->text(), QStringLiteral("9001"));
    }
    // One request for each time the window was opened.
    EXPECT_EQ(controller.requests, (QList<QByteArray>{DomaryDiscoveryRequest(), DomaryDiscoveryRequest()}));
}

// First proves the guard with a probe, then uses it to read which addresses the wizard and the
// discovery window aim at by default. The expected lists are worked out from this machine's
// interfaces, so the test fits any network setup.
TEST(LoopbackDatagrams, DefaultDestinationsAreTheSystemsBroadcastsAndNoneLeavesTheMachine)
{
    // The guard first shows that it keeps back what it is told to.
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    QUdpSocket sender;
    loopback::ClearKeptBack();
    // Needed for the probe alone, which goes to loopback; the windows below are tested with this
    // switched off again.
    loopback::KeepBackEverything(true);
    sender.writeDatagram("probe", QHostAddress::LocalHost, receiver.localPort());
    loopback::KeepBackEverything(false);
    ASSERT_EQ(loopback::KeptBack(), QStringList{QStringLiteral("127.0.0.1:%1").arg(receiver.localPort())});
    // Gives the probe time to arrive if it had been sent after all.
    sim::SpinUntil([] { return false; }, 100);
    ASSERT_FALSE(receiver.hasPendingDatagrams());
    // The list goes on growing until cleared, so the probe has to go before the wizard's own
    // datagrams are compared.
    loopback::ClearKeptBack();

    // The windows without destinations of their own aim at the system's
    // broadcast addresses, each datagram held back here.
    TTemporarySettings settings;
    TProject project;
    auto monitor = std::make_shared<TUsbDeviceMonitor>(std::make_shared<TPluggedDevices>(), std::chrono::milliseconds(0));
    TUSBPnPGroup group(monitor, Vendor);
    {
        // No destination functions are passed, which selects the defaults. The first pass is sent
        // while the dialog is built, so the list can be read right away.
        TConnectionDialog wizard(nullptr, project, group, settings.Settings());
        QList<TInterfaceAddress> interfaces;
        for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces())
            for (const QNetworkAddressEntry &entry : interface.addressEntries())
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    interfaces.append({entry.ip().toString(), entry.netmask().toString()});
        QStringList expected;
        // The loopback broadcast is among the destinations but not in the list of datagrams kept
        // back, so it is left out of the expected list.
        for (const QString &address : BeaconDestinations(interfaces))
            if (!address.startsWith(QStringLiteral("127.")))
                expected << address + QStringLiteral(":32767");
        // The limited broadcast comes first, before the ones for each network.
        EXPECT_EQ(loopback::KeptBack().value(0), QStringLiteral("255.255.255.255:32767"));
        EXPECT_EQ(loopback::KeptBack(), expected);
    }
    loopback::ClearKeptBack();
    {
        TDomaryDiscoveryDialog discovery(nullptr);
        QString first;
        // Takes the first IPv4 address that is not loopback; it stays empty on a machine without a
        // network, and the destinations are then worked out from that.
        for (const QHostAddress &address : QNetworkInterface::allAddresses())
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() && first.isEmpty())
                first = address.toString();
        QStringList expected;
        for (const QString &address : DomaryDiscoveryDestinations(first))
            expected << address + QStringLiteral(":30718");
        EXPECT_EQ(loopback::KeptBack().value(0), QStringLiteral("255.255.255.255:30718"));
        // Compares the whole list, so an additional destination or another order fails as well.
        EXPECT_EQ(loopback::KeptBack(), expected);
    }
    // Leaves an empty list for whatever test runs next in the same process.
    loopback::ClearKeptBack();
}

} // namespace

} // namespace
} // namespace connection_dialog_test
