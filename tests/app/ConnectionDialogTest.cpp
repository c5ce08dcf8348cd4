#include "app/Project.h"
#include "app/Settings.h"
#include "bus/UsbPnP.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"
#include "tools/BeaconAnswer.h"
#include "tools/ConnectionDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeView>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

constexpr std::uint16_t Vendor = 0x1A2B;
constexpr std::uint16_t BusInterface = 0x0B1B;

class TPluggedDevices : public TUsbDeviceEnumerator
{
public:
    std::vector<TUsbSerialDevice> EnumerateDevices() override { return devices; }
    void Plug(const QString &port) { devices.push_back({port, Vendor, BusInterface, QStringLiteral("SN-") + port}); }
    std::vector<TUsbSerialDevice> devices;
};

template <typename T> T *Child(QWidget &parent, const QString &text)
{
    for (T *widget : parent.findChildren<T *>())
        if (widget->text() == text)
            return widget;
    ADD_FAILURE() << "no control " << text.toStdString();
    return nullptr;
}

class ConnectionWizard : public ::testing::Test
{
protected:
    std::unique_ptr<TConnectionDialog> Open()
    {
        if (!m_group)
            m_group = std::make_unique<TUSBPnPGroup>(m_monitor, Vendor);
        return std::make_unique<TConnectionDialog>(nullptr, m_project, *m_group, m_settings.Settings(),
                                                   [] { return QStringList{QStringLiteral("127.0.0.1")}; });
    }
    QRadioButton *Option(TConnectionDialog &dialog, const char *text)
    {
        return Child<QRadioButton>(dialog, QString::fromUtf8(text));
    }
    static void Click(TConnectionDialog &dialog, QWizard::WizardButton which) { dialog.button(which)->click(); }
    static QLineEdit *Edit(TConnectionDialog &dialog, int page, int index)
    {
        QList<QLineEdit *> edits;
        for (QLineEdit *edit : dialog.page(page)->findChildren<QLineEdit *>())
            if (!qobject_cast<QComboBox *>(edit->parentWidget()))
                edits << edit;
        return edits.value(index);
    }

    TTemporarySettings m_settings;
    TProject m_project;
    std::shared_ptr<TPluggedDevices> m_devices = std::make_shared<TPluggedDevices>();
    std::shared_ptr<TUsbDeviceMonitor> m_monitor = std::make_shared<TUsbDeviceMonitor>(m_devices, std::chrono::milliseconds(0));
    std::unique_ptr<TUSBPnPGroup> m_group;
};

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
    for (const auto &[option, page] : cases) {
        SCOPED_TRACE(option);
        EXPECT_EQ(dialog->currentId(), TConnectionDialog::SelectionPage);
        EXPECT_TRUE(dialog->button(QWizard::CustomButton1)->isVisible());
        EXPECT_FALSE(dialog->button(QWizard::FinishButton)->isVisible());
        Option(*dialog, option)->setChecked(true);
        Click(*dialog, QWizard::CustomButton1);
        EXPECT_EQ(dialog->currentId(), page);
        EXPECT_TRUE(dialog->button(QWizard::FinishButton)->isVisible());
        EXPECT_TRUE(dialog->button(QWizard::BackButton)->isVisible());
        EXPECT_EQ(dialog->button(QWizard::FinishButton)->text(), QStringLiteral("&Terminer"));
        Click(*dialog, QWizard::BackButton);
    }
    EXPECT_EQ(dialog->currentId(), TConnectionDialog::SelectionPage);
    // Without a direct cable choice the automatic USB connection is off.
    auto *autoConnect = Child<QCheckBox>(*dialog, QStringLiteral("Connecter automatiquement si une connexion USB est trouvée"));
    Option(*dialog, "Connexion réseau (TCP/IP)")->setChecked(true);
    EXPECT_FALSE(autoConnect->isEnabled());
}

TEST_F(ConnectionWizard, OneInterfaceFinishesOnNextTwoShowTheNoticeAndAPlugInRefills)
{
    m_settings.Settings().SetAutomaticallyConnectUSB(true);
    m_settings.Settings().SetConnectionMethod(cnDirectCable);
    m_devices->Plug(QStringLiteral("ttyACM0"));
    {
        auto dialog = Open();
        dialog->show();
        Click(*dialog, QWizard::CustomButton1);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->GetSerialConnection().PortName, QStringLiteral("ttyACM0"));
    }
    m_devices->Plug(QStringLiteral("ttyACM1"));
    m_monitor->Poll();
    auto dialog = Open();
    dialog->show();
    EXPECT_EQ(m_group->GetCount(), 2);
    Click(*dialog, QWizard::CustomButton1);
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(dialog->currentId(), TConnectionDialog::DirectCablePage);
    EXPECT_TRUE(Child<QLabel>(*dialog, QStringLiteral("De multiples connexions ont été trouvées"))->isVisible());
    m_devices->Plug(QStringLiteral("ttyUSB0"));
    m_monitor->Poll();
    auto *port = dialog->page(TConnectionDialog::DirectCablePage)->findChild<QComboBox *>();
    EXPECT_EQ(port->count(), 3);
    EXPECT_TRUE(dialog->isVisible());
}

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
        m_settings.Settings().WriteInteger(QStringLiteral("ConnectionMethod"), method);
        auto dialog = Open();
        EXPECT_TRUE(Option(*dialog, option)->isChecked());
    }
}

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
        EXPECT_EQ(user->currentText(), QStringLiteral("bob"));
        EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 0)->text(), QStringLiteral("10.0.0.9"));
        EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 1)->text(), QStringLiteral("8445"));
        EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 2)->text(), QStringLiteral("b-secret"));
        user->setCurrentIndex(0);
        emit user->activated(0);
        EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 2)->text(), QStringLiteral("a-secret"));
    }
    m_project.Connection().DomaryHost = QStringLiteral("192.168.1.5");
    m_project.Connection().DomaryPort = 9000;
    m_project.Connection().DomaryUsername = QStringLiteral("carol");
    m_project.Connection().DomaryPassword = QStringLiteral("c-secret");
    auto dialog = Open();
    EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 0)->text(), QStringLiteral("192.168.1.5"));
    EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 1)->text(), QStringLiteral("9000"));
    EXPECT_EQ(dialog->page(TConnectionDialog::DomaryPage)->findChild<QComboBox *>()->currentText(), QStringLiteral("carol"));
    EXPECT_EQ(Edit(*dialog, TConnectionDialog::DomaryPage, 2)->text(), QStringLiteral("c-secret"));
}

TEST_F(ConnectionWizard, ValidateInputNamesTheFirstMissingValue)
{
    struct TCase
    {
        const char *option;
        int page;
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
        m_settings.Settings().SetTcpHost(QStringLiteral("127.0.0.1"));
        m_settings.Settings().SetDomaryHost(QStringLiteral("127.0.0.1"));
        auto dialog = Open();
        Option(*dialog, c.option)->setChecked(true);
        if (c.emptied >= 0)
            Edit(*dialog, c.page, c.emptied)->clear();
        TScriptedUiServices ui;
        ui.Acknowledge(QString::fromUtf8(c.message));
        EXPECT_FALSE(dialog->ValidateInput());
    }
    auto dialog = Open();
    Option(*dialog, "Connexion réseau (TCP/IP)")->setChecked(true);
    EXPECT_TRUE(dialog->ValidateInput());
}

TEST_F(ConnectionWizard, CancelChangesNeitherSettingsNorProject)
{
    m_settings.Settings().SetTcpHost(QStringLiteral("old.host"));
    const TConnection before = m_project.Connection();
    {
        auto dialog = Open();
        Option(*dialog, "Connexion réseau (TCP/IP)")->setChecked(true);
        Edit(*dialog, TConnectionDialog::NetworkPage, 0)->setText(QStringLiteral("new.host"));
        dialog->reject();
    }
    EXPECT_EQ(m_settings.Settings().GetTcpHost(), QStringLiteral("old.host"));
    EXPECT_EQ(m_project.Connection(), before);
}

TEST_F(ConnectionWizard, AFailedConnectionStillSavesAndAPortThatIsNoNumberKeepsTheStoredOne)
{
    m_settings.Settings().SetTcpPort(4000);
    {
        auto dialog = Open();
        Option(*dialog, "Connexion réseau (TCP/IP)")->setChecked(true);
        Edit(*dialog, TConnectionDialog::NetworkPage, 0)->setText(QStringLiteral("127.0.0.1"));
        Edit(*dialog, TConnectionDialog::NetworkPage, 1)->setText(QStringLiteral("abc"));
        dialog->done(QDialog::Accepted);
        TScriptedUiServices ui;
        ui.Acknowledge(QStringLiteral("La connexion a échoué. Veuillez vérifier les paramètres de connexion."));
        EXPECT_FALSE(dialog->Connect());
    }
    EXPECT_EQ(m_settings.Settings().GetConnectionMethod(), cnNetwork);
    EXPECT_EQ(m_settings.Settings().GetTcpHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(m_settings.Settings().GetTcpPort(), 4000);
    EXPECT_EQ(m_project.Connection().NetworkHost, QStringLiteral("127.0.0.1"));
}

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
        m_project.Connection().Clear();
    }
}

// Waits until Condition holds or two seconds passed.
template <typename F> bool WaitFor(F condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

TEST_F(ConnectionWizard, ServerListKeepsOneRowPerSenderAndSavesTheAnnouncedPort)
{
    auto dialog = Open();
    QUdpSocket responder;
    ASSERT_TRUE(responder.bind(QHostAddress::LocalHost, 0));
    const auto answer = [&](const QByteArray &text) {
        responder.writeDatagram(text, QHostAddress::LocalHost, dialog->BeaconListenerPort());
    };
    answer(R"({"message":"brindo navigation guidance","hostname":"x"})");
    answer("not json");
    answer(R"({"message":"Brindo Navigation Guidance","hostname":"first","model":"XGW3","brindo_port":27100,"brindo_auth":true})");
    ASSERT_TRUE(WaitFor([&] { return !dialog->ServerAddresses().isEmpty(); }));
    answer(R"({"message":"Brindo Navigation Guidance","hostname":"renamed","brindo_port":"x"})");
    auto *tree = dialog->findChild<QTreeView *>();
    ASSERT_TRUE(WaitFor([&] { return tree->model()->index(0, 1).data().toString() == QStringLiteral("renamed"); }));
    EXPECT_EQ(dialog->ServerAddresses(), QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(tree->model()->rowCount(), 1);
    EXPECT_EQ(tree->model()->index(0, 0).data().toString(), QStringLiteral("XGW3"));
    EXPECT_EQ(tree->model()->index(0, 3).data().toString(), QStringLiteral("Non"));
    answer(R"({"message":"Brindo Navigation Guidance","hostname":"renamed","brindo_port":27100,"brindo_auth":true})");
    ASSERT_TRUE(WaitFor([&] { return tree->model()->index(0, 3).data().toString() == QStringLiteral("Oui"); }));

    Option(*dialog, "Connexion à Halyard ou XGW3 (TCP / IP)")->setChecked(true);
    tree->setCurrentIndex(tree->model()->index(0, 0));
    {
        TScriptedUiServices ui;
        ui.AnswerText(QString());
        EXPECT_FALSE(dialog->ValidateInput());
        ui.AnswerText(QStringLiteral("key"));
        EXPECT_TRUE(dialog->ValidateInput());
        // Finish validates again and so asks the key once more.
        ui.AnswerText(QStringLiteral("key"));
        dialog->done(QDialog::Accepted);
    }
    dialog.reset();
    EXPECT_EQ(m_project.Connection().NetworkType, 1);
    EXPECT_EQ(m_project.Connection().NetworkHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(m_project.Connection().NetworkPort, 27100);
    EXPECT_EQ(m_project.Connection().NetworkHostname, QStringLiteral("renamed"));
}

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
    EXPECT_EQ(BeaconRequest().size(), 25);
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

} // namespace
