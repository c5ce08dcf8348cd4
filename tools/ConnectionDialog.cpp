/*
 * Runs a wizard that gathers the settings for one of four kinds of connection and, if told to,
 * opens the link before it closes. The start page picks a target page, which ends its path. USB
 * changes refill the port list, while a one-second timer sends a UDP beacon whose answers fill the
 * server list. Accepting goes through done, which validates and then connects, and the destructor
 * stores the settings after an accepted result. GetConnectionMethod decides which fields are
 * validated, sent and saved.
 */
#include "tools/ConnectionDialog.h"

#include "app/dialogs/BusTasks.h"
#include "app/dialogs/ConnectionWizard.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/Project.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/BusLink.h"
#include "bus/DomaryBus.h"
#include "bus/SerialBus.h"
#include "bus/TcpBus.h"
#include "bus/UsbPnP.h"
#include "tools/DomaryDiscoveryDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// The limited broadcast, then the directed broadcast of each of the system's
// IPv4 interface addresses, in its order.
QList<TUdpDestination> SystemBeaconDestinations()
{
    // Only IPv4 entries are collected, since IPv6 has no broadcast.
    QList<TInterfaceAddress> interfaces;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                interfaces.append({entry.ip().toString(), entry.netmask().toString()});
    return WithPort(BeaconDestinations(interfaces), BeaconPort);
}

// Blanks around the number are dropped, so " 8445 " gives 8445, while "84x" or an empty text
// throws. Connect catches that and shows its general error message.
int PortFromText(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error("The port is no number");
    return value;
}

QLabel *WrappedLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Without a beaconDestinations function the beacon goes to the system's own broadcast addresses.
// The project, USB group and settings are used right up to the destructor, so they must outlive
// the dialog.
TConnectionDialog::TConnectionDialog(QWidget *owner, TProject &project, TUSBPnPGroup &usbGroup,
                                     TApplicationSettings &settings, TUdpDestinations beaconDestinations,
                                     TUdpDestinations discoveryDestinations)
    : QWizard(owner), m_project(project), m_usbGroup(usbGroup), m_settings(settings),
      m_destinations(beaconDestinations ? std::move(beaconDestinations) : TUdpDestinations(SystemBeaconDestinations)),
      m_discoveryDestinations(std::move(discoveryDestinations))
{
    setWindowTitle(tr("Etablir une connexion"));
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setOption(QWizard::HaveFinishButtonOnEarlyPages, false);
    // The custom button replaces the built-in Next so that the click reaches NextClicked, which
    // may finish the wizard instead of turning the page.
    setOption(QWizard::HaveCustomButton1, true);
    setButtonText(QWizard::CustomButton1, tr("&Suivant >"));
    setButtonText(QWizard::BackButton, tr("< &Précédent"));
    setButtonText(QWizard::FinishButton, tr("&Terminer"));
    setButtonText(QWizard::CancelButton, tr("Annuler"));
    BuildPages();
    // restart makes the start page current at once. Until then currentId is -1, and UpdateActions,
    // which LoadSettings can trigger through the radio buttons, would take that for a target page.
    setStartId(SelectionPage);
    restart();

    LoadSettings();

    // The handler is in place before the refresh, so a change reported during it already reaches
    // the port list.
    m_usbGroup.OnChange = [this](TUSBPnPGroup *) { USBPnPChange(); };
    m_usbGroup.Refresh();

    m_beacon = BeaconRequest();
    m_udp = new QUdpSocket(this);
    // Port 0 lets the system choose a free local port. Requests leave from this socket and answers
    // are read from it, so both use that port.
    m_udp->bind(QHostAddress::AnyIPv4, 0, QUdpSocket::ShareAddress);
    connect(m_udp, &QUdpSocket::readyRead, this, &TConnectionDialog::ReadBeaconAnswers);
    // The first request goes out now, so the list can fill without waiting for the timer's first
    // 1000 ms.
    SendBeacon();
    m_tmrHalyardRefresh = new QTimer(this);
    m_tmrHalyardRefresh->setInterval(1000);
    connect(m_tmrHalyardRefresh, &QTimer::timeout, this, &TConnectionDialog::SendBeacon);
    m_tmrHalyardRefresh->start();

    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        SetButtonsFor(id);
        UpdateActions();
    });
    // The start page became current before the handler above was connected, so its buttons have to
    // be set by hand once.
    SetButtonsFor(SelectionPage);
    UpdateActions();
}

// Saving waits until here because result tells only at the end whether the wizard was accepted. An
// exception that left a destructor would end the program, which is why errors from the store stop
// here.
TConnectionDialog::~TConnectionDialog()
{
    if (result() == QDialog::Accepted) {
        try {
            SaveSettings();
        } catch (const std::exception &) {
            // A store that refuses the write keeps its old values.
        }
    }
    // The handler captures this dialog and the group lives on, so it must be removed before the
    // dialog is gone.
    m_usbGroup.OnChange = nullptr;
}

// The widgets start without a parent. Putting them in a page's layout hands them to that page, and
// setPage hands the page to the wizard, so none is deleted by hand.
void TConnectionDialog::BuildPages()
{
    const QString directText = tr("Utilisez un câble directe pour établir une connexion vers un des modules d'interface XGW1, XGW3, XGW2, XBI1, XBI2 ou XBI3.");
    const QString domaryText = tr("Connectez-vous au serveur Domary sur votre réseau local ou via l'internet.");
    const QString networkText = tr("Connectez-vous à un autre serveur sur votre réseau local ou via l'internet.");

    // Selection
    auto *selection = new QWizardPage;
    selection->setTitle(tr("Assistant de Connexion Brindo"));
    selection->setSubTitle(tr("Sélectionner un mode de connexion basé sur votre configuration Brindo actuelle"));
    auto *selLayout = new QVBoxLayout(selection);
    m_optDirectCable = new QRadioButton(tr("Connexion directe par câble (RS232, USB)"));
    m_optDomary = new QRadioButton(tr("Connexion au serveur Domary (TCP/IP)"));
    m_optNetwork = new QRadioButton(tr("Connexion réseau (TCP/IP)"));
    m_optHalyard = new QRadioButton(tr("Connexion à Halyard ou XGW3 (TCP / IP)"));
    // Set before the toggled signals are connected, so UpdateActions does not run while pages are
    // still being built. It is also the choice that remains when LoadSettings meets an unknown
    // method.
    m_optDirectCable->setChecked(true);
    m_chkAutoConnectUSB = new QCheckBox(tr("Connecter automatiquement si une connexion USB est trouvée"));
    const std::pair<QRadioButton *, QString> choices[] = {
        {m_optDirectCable, directText},
        {m_optDomary, domaryText},
        {m_optNetwork, networkText},
        {m_optHalyard, tr("Connectez à un Halyard ou XGW3 sur votre réseau local.")},
    };
    for (const auto &[button, text] : choices) {
        selLayout->addWidget(button);
        QLabel *label = WrappedLabel(text);
        label->setContentsMargins(20, 0, 0, 6);
        selLayout->addWidget(label);
        if (button == m_optDirectCable) {
            m_chkAutoConnectUSB->setContentsMargins(20, 0, 0, 0);
            selLayout->addWidget(m_chkAutoConnectUSB);
        }
        // A new choice toggles two buttons and so runs UpdateActions twice, which does no harm
        // because it derives everything from the current widgets.
        connect(button, &QRadioButton::toggled, this, &TConnectionDialog::UpdateActions);
    }
    selLayout->addStretch();
    setPage(SelectionPage, selection);

    // Direct cable
    auto *direct = new QWizardPage;
    direct->setTitle(tr("Connexion directe par câble (RS232, USB)"));
    direct->setSubTitle(directText);
    auto *dirLayout = new QVBoxLayout(direct);
    dirLayout->addWidget(new QLabel(tr("Sélectionnez le port que vous voulez utiliser:")));
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel(tr("Porte:")));
    m_cbPort = new QComboBox;
    // Editable, so that a serial port that the USB group does not list can be typed in.
    m_cbPort->setEditable(true);
    m_cbPort->setMinimumWidth(200);
    portRow->addWidget(m_cbPort);
    portRow->addStretch();
    dirLayout->addLayout(portRow);
    m_lblNoConnectionFound = WrappedLabel(tr("Aucune connexion USB trouvée") + QLatin1Char('\n')
                                          + tr("Veuillez saisir le nom du port sériel ou connecter un câble afin de continuer"));
    m_lblMultipleConnectionsFound = WrappedLabel(tr("De multiples connexions ont été trouvées"));
    m_lblNoConnectionFound->hide();
    m_lblMultipleConnectionsFound->hide();
    dirLayout->addWidget(m_lblNoConnectionFound);
    dirLayout->addWidget(m_lblMultipleConnectionsFound);
    dirLayout->addStretch();
    setPage(DirectCablePage, direct);

    // Home controller
    auto *domary = new QWizardPage;
    domary->setTitle(tr("Connexion au serveur Domary (TCP/IP)"));
    domary->setSubTitle(domaryText);
    auto *domLayout = new QVBoxLayout(domary);
    auto *serverBox = new QGroupBox(tr("Données serveur Domary:"));
    auto *serverForm = new QFormLayout(serverBox);
    m_txtDomaryHost = new QLineEdit;
    auto *discover = new QPushButton(tr("&Rechercher.."));
    // No member holds this button, so the object name is what findChild can use to reach it.
    discover->setObjectName(QStringLiteral("btnDiscover"));
    auto *hostRow = new QHBoxLayout;
    hostRow->addWidget(m_txtDomaryHost);
    hostRow->addWidget(discover);
    serverForm->addRow(tr("Adresse de l'hôte"), hostRow);
    m_txtDomaryPort = new QLineEdit;
    auto *portLine = new QHBoxLayout;
    portLine->addWidget(m_txtDomaryPort);
    portLine->addWidget(new QLabel(tr("(Défaut 8445)")));
    serverForm->addRow(tr("Porte:"), portLine);
    domLayout->addWidget(serverBox);
    auto *authBox = new QGroupBox(tr("Données d'authentification:"));
    auto *authForm = new QFormLayout(authBox);
    m_cbDomaryUsername = new QComboBox;
    m_cbDomaryUsername->setEditable(true);
    authForm->addRow(tr("Nom d'utilisateur:"), m_cbDomaryUsername);
    m_txtDomaryPassword = new QLineEdit;
    m_txtDomaryPassword->setEchoMode(QLineEdit::Password);
    auto *toggle = new QToolButton;
    toggle->setText(QStringLiteral("*"));
    toggle->setCheckable(true);
    toggle->setToolTip(tr("Basculer/montrer mot de passe"));
    connect(toggle, &QToolButton::toggled, this, [this](bool plain) {
        m_txtDomaryPassword->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
    });
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_txtDomaryPassword);
    passwordRow->addWidget(toggle);
    authForm->addRow(tr("Mot de passe:"), passwordRow);
    m_chkRememberPassword = new QCheckBox(tr("Sauvegarder le mot de passe (réduit la sécurité)"));
    authForm->addRow(QString(), m_chkRememberPassword);
    domLayout->addWidget(authBox);
    domLayout->addStretch();
    // activated is emitted for a user's pick and not for setCurrentIndex, so LoadSettings can fill
    // the box without triggering a password lookup.
    connect(m_cbDomaryUsername, &QComboBox::activated, this, &TConnectionDialog::UserNameChanged);
    connect(discover, &QPushButton::clicked, this, &TConnectionDialog::DiscoverClicked);
    setPage(DomaryPage, domary);

    // Network server by address
    auto *network = new QWizardPage;
    network->setTitle(tr("Connexion réseau (TCP/IP)"));
    network->setSubTitle(networkText);
    auto *netLayout = new QVBoxLayout(network);
    auto *netBox = new QGroupBox(tr("Données serveur:"));
    auto *netForm = new QFormLayout(netBox);
    m_txtTcpHost = new QLineEdit;
    m_txtTcpPort = new QLineEdit;
    netForm->addRow(tr("Adresse de l'hôte"), m_txtTcpHost);
    netForm->addRow(tr("Porte:"), m_txtTcpPort);
    netLayout->addWidget(netBox);
    netLayout->addStretch();
    setPage(NetworkPage, network);

    // Servers found by the beacon
    auto *halyard = new QWizardPage;
    halyard->setTitle(tr("Connexion à Halyard ou XGW3 (TCP / IP)"));
    halyard->setSubTitle(tr("Connectez à un Halyard ou XGW3 sur votre réseau local. Cette liste est actualisée toutes les secondes"));
    auto *halLayout = new QVBoxLayout(halyard);
    // A view does not own its model, so the dialog is made its parent. Row n here matches entry n
    // of m_serverAddresses and m_serverNodes.
    m_servers = new QStandardItemModel(0, 4, this);
    m_servers->setHorizontalHeaderLabels({tr("Modèle"), tr("Name"), tr("IP"), tr("Mot de passe")});
    m_vstHalyard = new QTreeView;
    m_vstHalyard->setModel(m_servers);
    m_vstHalyard->setRootIsDecorated(false);
    m_vstHalyard->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_vstHalyard->setSelectionMode(QAbstractItemView::SingleSelection);
    m_vstHalyard->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_vstHalyard->installEventFilter(this);
    halLayout->addWidget(m_vstHalyard);
    auto *copy = new QPushButton(tr("Copier l'adresse IP dans le presse-papiers"));
    connect(copy, &QPushButton::clicked, this, &TConnectionDialog::CopyAddress);
    halLayout->addWidget(copy, 0, Qt::AlignLeft);
    // Must follow setModel, which gives the view a new selection model; a connection to the
    // earlier one would be lost.
    connect(m_vstHalyard->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TConnectionDialog::UpdateActions);
    setPage(HalyardPage, halyard);

    // Our own navigation: Next picks the page, Back returns to the start.
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which == QWizard::CustomButton1)
            NextClicked();
    });
}

void TConnectionDialog::SetButtonsFor(int pageId)
{
    if (pageId == SelectionPage)
        setButtonLayout({QWizard::Stretch, QWizard::CustomButton1, QWizard::CancelButton});
    else
        setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::FinishButton, QWizard::CancelButton});
    // Every page but the first is the last one of its path.
    if (pageId != SelectionPage)
        button(QWizard::FinishButton)->setVisible(true);
}

void TConnectionDialog::UpdateActions()
{
    m_chkAutoConnectUSB->setEnabled(m_optDirectCable->isChecked());
    // The server list needs exactly one selected row before Finish is offered. The other target
    // pages leave it enabled and rely on ValidateInput to refuse missing input.
    if (currentId() == HalyardPage)
        button(QWizard::FinishButton)->setEnabled(m_vstHalyard->selectionModel()->selectedRows().size() == 1);
    else if (currentId() != SelectionPage)
        button(QWizard::FinishButton)->setEnabled(true);
}

void TConnectionDialog::NextClicked()
{
    // The direct cable has its own method because it may skip its page altogether.
    if (m_optDirectCable->isChecked()) {
        ShowDirectCablePage();
        return;
    }
    // The direct cable has already returned, so when neither of the two tested buttons is checked
    // the choice can only be the beacon list.
    const int target = m_optDomary->isChecked() ? DomaryPage : m_optNetwork->isChecked() ? NetworkPage : HalyardPage;
    // Only the start page leads anywhere; the path goes straight to the target.
    while (currentId() != SelectionPage)
        QWizard::back();
    // Has to be set before next, which asks nextId for the page to show.
    m_nextTarget = target;
    QWizard::next();
}

// The result -1 tells QWizard that the page is final. From the start page the answer is whatever
// target was stored last, so callers store it before they move on.
int TConnectionDialog::nextId() const
{
    if (currentId() == SelectionPage)
        return m_nextTarget;
    return -1;
}

// Reached from NextClicked and, while the port page is showing, from USBPnPChange. In the second
// case the page is not turned and just the two labels are renewed, unless the automatic connection
// applies.
void TConnectionDialog::ShowDirectCablePage()
{
    // With the box ticked and exactly one device, no page is needed. This also holds on the port
    // page itself: if it opened with no port and one cable is then plugged in, the count becomes 1
    // and the wizard finishes by itself. done still validates and connects, so a failure leaves
    // the wizard open.
    if (m_chkAutoConnectUSB->isChecked() && m_usbGroup.GetCount() == 1 && m_cbPort->count() == 1) {
        done(QDialog::Accepted);
        return;
    }
    // No port shows the first label, one port shows neither, and two or more show the second.
    m_lblNoConnectionFound->setVisible(m_cbPort->count() == 0);
    m_lblMultipleConnectionsFound->setVisible(m_cbPort->count() > 1);
    if (currentId() != DirectCablePage) {
        m_nextTarget = DirectCablePage;
        QWizard::next();
    }
}

// The list is rebuilt from nothing in the group's order and the first port is selected, so the
// box's previous text does not survive a device change.
void TConnectionDialog::USBPnPChange()
{
    m_cbPort->clear();
    for (int i = 0; i < m_usbGroup.GetCount(); ++i)
        m_cbPort->addItem(m_usbGroup.GetItem(i).PortName);
    if (m_cbPort->count() > 0)
        m_cbPort->setCurrentIndex(0);
    // On other pages a device change just updates the list; acting on it there could turn the page
    // or close the wizard under the user.
    if (currentId() == DirectCablePage)
        ShowDirectCablePage();
}

// Cancelling passes straight through. For an accepted result validation must come first, because
// it may ask for the authorization key that Connect sends. Each early return skips QWizard::done
// and so keeps the wizard open. Without m_connectOnFinish the wizard just gathers and stores
// settings.
void TConnectionDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        if (!ValidateInput())
            return;
        // A connection that fails keeps the wizard on its page with what
        // the user typed, so a wrong port or host is mended in place.
        if (m_connectOnFinish && !Connect())
            return;
    }
    QWizard::done(result);
}

bool TConnectionDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_vstHalyard && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be exactly Ctrl, so Ctrl+Shift+C goes on to the view. Returning true
        // consumes the key; otherwise the view would run its own copy and put the current cell's
        // text on the clipboard.
        if (key->key() == Qt::Key_C && key->modifiers() == Qt::ControlModifier) {
            CopyAddress();
            return true;
        }
    }
    return QWizard::eventFilter(watched, event);
}

// When nothing is selected the result is false and node keeps its former content, so callers must
// test the result before using it.
bool TConnectionDialog::GetSelectedServer(THalyardServerNode &node) const
{
    const QModelIndexList rows = m_vstHalyard->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return false;
    node = m_serverNodes.value(rows.first().row());
    return true;
}

void TConnectionDialog::CopyAddress()
{
    THalyardServerNode node;
    if (GetSelectedServer(node))
        QApplication::clipboard()->setText(node.IP);
}

// The password field is overwritten at each pick, so a password typed for one user does not stay
// behind for another.
void TConnectionDialog::UserNameChanged(int index)
{
    const QString name = m_cbDomaryUsername->itemText(index);
    m_txtDomaryPassword->setText(m_settings.LoadCredential(name).Password);
}

void TConnectionDialog::DiscoverClicked()
{
    TDomaryDiscoveryDialog dialog(this, m_discoveryDestinations);
    // Only the host is taken over; the port field keeps its value, and a cancelled search changes
    // nothing.
    if (ExecModal(dialog) == QDialog::Accepted)
        m_txtDomaryHost->setText(dialog.GetSelectedHost());
}

quint16 TConnectionDialog::BeaconListenerPort() const
{
    return m_udp->localPort();
}

void TConnectionDialog::SendBeacon()
{
    // The destinations are asked for again at each beacon, so a network interface that comes up
    // while the wizard is open is included from the next tick. Errors go to the log, since a
    // message box could return every second.
    SendToEach(*m_udp, m_beacon, m_destinations(), [this](const QString &address, const QString &error) {
        m_project.AddLog(QStringLiteral("Couldn't send beacon request on %1: %2").arg(address, error));
    });
}

void TConnectionDialog::ReadBeaconAnswers()
{
    // One readyRead may stand for several datagrams, and the signal is not repeated while some are
    // left unread, so the queue is emptied here.
    while (m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram();
        QHostAddress sender = datagram.senderAddress();
        bool isV4 = false;
        // An IPv4 sender may be reported in its IPv6-mapped form. Reducing it to dotted text gives
        // one server one key, so it does not show up as two rows.
        const quint32 v4 = sender.toIPv4Address(&isV4);
        const QString address = isV4 ? QHostAddress(v4).toString() : sender.toString();
        const int row = m_serverAddresses.indexOf(address);
        THalyardServerNode node = row >= 0 ? m_serverNodes[row] : THalyardServerNode{};
        // A rejected datagram is skipped before any list is touched, so it neither adds a row nor
        // alters one.
        if (!ApplyBeaconAnswer(datagram.data(), address, node))
            continue;
        const QStringList texts{node.Model, node.HostName, node.IP, node.RequiresAuthorization ? tr("Oui") : tr("Non")};
        if (row < 0) {
            // Address, node and row are appended together. GetSelectedServer uses the row number
            // as index into the nodes, so the three must stay in step.
            m_serverAddresses.append(address);
            m_serverNodes.append(node);
            QList<QStandardItem *> items;
            for (const QString &text : texts)
                items << new QStandardItem(text);
            m_servers->appendRow(items);
        } else {
            // A known server is updated in its existing items. Removing and adding the row at each
            // answer would drop the user's selection about once a second.
            m_serverNodes[row] = node;
            for (int column = 0; column < texts.size(); ++column)
                m_servers->item(row, column)->setText(texts[column]);
        }
    }
}

void TConnectionDialog::LoadSettings()
{
    m_chkAutoConnectUSB->setChecked(m_settings.GetAutomaticallyConnectUSB());
    m_txtTcpHost->setText(m_settings.GetTcpHost());
    m_txtTcpPort->setText(QString::number(m_settings.GetTcpPort()));

    m_cbDomaryUsername->clear();
    m_txtDomaryPassword->clear();
    const QStringList names = m_settings.GetCredentialUserNames();
    const QString stored = m_settings.GetDomaryUsername();
    // With names A and B and a stored name C, indexOf gives -1, so no entry is selected and both
    // name and password stay empty. The stored name is shown only if it has a credential or if
    // there are no credentials at all.
    if (!names.isEmpty()) {
        m_cbDomaryUsername->addItems(names);
        const int index = names.indexOf(stored);
        m_cbDomaryUsername->setCurrentIndex(index);
        if (index >= 0)
            m_txtDomaryPassword->setText(m_settings.LoadCredential(stored).Password);
        else
            m_cbDomaryUsername->setEditText(QString());
    } else {
        m_cbDomaryUsername->addItem(stored);
        m_cbDomaryUsername->setCurrentIndex(0);
    }
    m_chkRememberPassword->setChecked(m_settings.GetRememberCredentials());

    const TConnection &connection = m_project.Connection();
    // Comes after the stored settings so that a project with its own Domary host wins. Host, port,
    // user and password are then replaced together, even if some of them are empty in the project.
    if (!connection.DomaryHost.isEmpty()) {
        m_txtDomaryHost->setText(connection.DomaryHost);
        m_txtDomaryPort->setText(QString::number(connection.DomaryPort));
        m_cbDomaryUsername->setEditText(connection.DomaryUsername);
        m_txtDomaryPassword->setText(connection.DomaryPassword);
    } else {
        m_txtDomaryHost->setText(m_settings.GetDomaryHost());
        m_txtDomaryPort->setText(QString::number(m_settings.GetDomaryPort()));
    }

    // The four direct methods share one button because the exact one is found again from the
    // chosen port. An unlisted value leaves the direct cable checked, as BuildPages set it.
    switch (static_cast<int>(m_settings.GetConnectionMethod())) {
    case cnDomary: m_optDomary->setChecked(true); break;
    case cnNetwork: m_optNetwork->setChecked(true); break;
    case cnNetworkBrindo: m_optHalyard->setChecked(true); break;
    case cnDirectCable:
    case cnDirectCableHalyard:
    case cnDirectCableXGW2:
    case cnDirectCableXGW3: m_optDirectCable->setChecked(true); break;
    default: break;
    }
}

// The text must equal a device's port name exactly. If the group lists just COM5 and the user
// types COM3, the result is COM3 as a plain direct cable.
TUSBConnectionInfo TConnectionDialog::GetSerialConnection() const
{
    const QString text = m_cbPort->currentText();
    for (int i = 0; i < m_usbGroup.GetCount(); ++i)
        if (m_usbGroup.GetItem(i).PortName == text)
            return m_usbGroup.GetItem(i);
    return TUSBConnectionInfo(text, cnDirectCable);
}

TConnectionMethod TConnectionDialog::GetConnectionMethod() const
{
    // An empty port text skips the device lookup and still counts as a direct cable, so
    // ValidateInput reaches its default case and asks for a port.
    if (m_optDirectCable->isChecked())
        return m_cbPort->currentText().isEmpty() ? cnDirectCable : GetSerialConnection().ConnectionMethod;
    if (m_optDomary->isChecked())
        return cnDomary;
    if (m_optNetwork->isChecked())
        return cnNetwork;
    return cnNetworkBrindo;
}

// Tests whether the fields are filled in, not whether a port is a number; that comes up later in
// Connect. The false result keeps the wizard open.
bool TConnectionDialog::ValidateInput()
{
    switch (GetConnectionMethod()) {
    case cnDomary:
        if (m_txtDomaryHost->text().isEmpty()) {
            ShowErrorMessage(tr("Veuillez compléter l'adresse IP du serveur Domary"));
            return false;
        }
        if (m_txtDomaryPort->text().isEmpty()) {
            ShowErrorMessage(tr("Veuillez compléter le port sur lequel le server Domary écoute (défaut = 8445)"));
            return false;
        }
        return true;
    case cnNetwork:
        if (m_txtTcpHost->text().isEmpty()) {
            ShowErrorMessage(tr("Veuillez saisir l'adresse IP du serveur"));
            return false;
        }
        if (m_txtTcpPort->text().isEmpty()) {
            ShowErrorMessage(tr("Veuillez compléter le port sur lequel le server écoute"));
            return false;
        }
        return true;
    case cnNetworkBrindo: {
        THalyardServerNode node;
        const bool selected = GetSelectedServer(node);
        if (selected && node.RequiresAuthorization) {
            // The key is asked for at each attempt and kept for Connect. An empty answer refuses
            // the input, so the user stays on the page.
            m_authorizationKey = InputTextBox(QStringLiteral("Enter authorization key"),
                                              QStringLiteral("This connection requires authorization, please enter the authorization key"));
            return !m_authorizationKey.isEmpty();
        }
        // Without authorization one selected row is enough. No message is shown here, as
        // UpdateActions already disables Finish without a selection.
        return m_vstHalyard->selectionModel()->selectedRows().size() == 1;
    }
    // Covers the direct cable methods, which all need nothing but a port name.
    default:
        if (m_cbPort->currentText().isEmpty()) {
            ShowErrorMessage(tr("Veuillez saisir un port sériel"));
            return false;
        }
        return true;
    }
}

// Fills one request from the fields of the chosen method, creates the link and passes it on. The
// result is true only if ConnectBusWithProgress reports success, and done closes the wizard on
// that alone.
bool TConnectionDialog::Connect()
{
    try {
        TBusLinkRequest request;
        request.Method = GetConnectionMethod();
        switch (request.Method) {
        case cnDomary:
            request.Host = m_txtDomaryHost->text();
            request.Port = PortFromText(m_txtDomaryPort->text());
            request.UserName = m_cbDomaryUsername->currentText();
            request.Password = m_txtDomaryPassword->text();
            break;
        case cnNetwork:
            request.Host = m_txtTcpHost->text();
            request.Port = PortFromText(m_txtTcpPort->text());
            break;
        case cnNetworkBrindo: {
            THalyardServerNode node;
            if (!GetSelectedServer(node))
                throw std::runtime_error("No server selected");
            request.Host = node.IP;
            request.Port = node.Port;
            request.ServerName = node.HostName;
            // Holds the key that ValidateInput asked for, which is why validation has to run
            // before this.
            request.Greeting = m_authorizationKey;
            break;
        }
        default: {
            // The device that owns the port decides the method, so a listed interface is opened as
            // its own kind and a typed name as a plain direct cable.
            const TUSBConnectionInfo serial = GetSerialConnection();
            request.Method = serial.ConnectionMethod;
            request.SerialPort = serial.PortName;
            break;
        }
        }
        // Owned here just until it is moved into the call below, so a throw in between would still
        // free it.
        std::unique_ptr<TCustomBus> bus = CreateBusLink(request);
        // A transport that failed to connect has been told about, with its
        // port or host and the reason.
        return ConnectBusWithProgress(this, m_project.BusWrapper(), std::move(bus));
    } catch (const std::exception &) {
        // Reached by exceptions, for instance when a port text is no number. A false result from
        // the call above does not come through here, so the user is not told twice.
        ShowErrorMessage(tr("La connexion a échoué. Veuillez vérifier les paramètres de connexion."));
        return false;
    }
}

// Runs from the destructor's body, when the widgets and the server selection can still be read.
// The first group of values is stored for any method, the rest just for the chosen one; a direct
// cable leaves the project's connection as it was.
void TConnectionDialog::SaveSettings()
{
    const TConnectionMethod method = GetConnectionMethod();
    m_settings.SetConnectionMethod(method);
    m_settings.SetSerialPort(GetSerialConnection().PortName);
    m_settings.SetAutomaticallyConnectUSB(m_chkAutoConnectUSB->isChecked());
    m_settings.SetTcpHost(m_txtTcpHost->text());
    bool tcpPortOk = false;
    const int tcpPort = m_txtTcpPort->text().trimmed().toInt(&tcpPortOk);
    // A text such as "abc" fails to convert, and the stored port then keeps its old value.
    if (tcpPortOk)
        m_settings.SetTcpPort(tcpPort);

    TConnection &connection = m_project.Connection();
    if (method == cnDomary) {
        const QString userName = m_cbDomaryUsername->currentText();
        const QString password = m_txtDomaryPassword->text();
        bool portOk = false;
        const int port = m_txtDomaryPort->text().trimmed().toInt(&portOk);
        m_settings.SetDomaryHost(m_txtDomaryHost->text());
        if (portOk)
            m_settings.SetDomaryPort(port);
        m_settings.SetDomaryUsername(userName);
        // Unticking the box also clears a credential saved earlier for this user, so the choice
        // works backwards as well.
        const bool remember = m_chkRememberPassword->isChecked();
        m_settings.SetRememberCredentials(remember);
        if (remember)
            m_settings.SaveCredential(userName, password);
        else
            m_settings.ClearCredential(userName);
        connection.DomaryHost = m_txtDomaryHost->text();
        if (portOk)
            connection.DomaryPort = port;
        connection.DomaryUsername = userName;
        // The password goes into the project file only when the user asked
        // for it to be kept.
        connection.DomaryPassword = remember ? password : QString();
    } else if (method == cnNetwork) {
        connection.NetworkType = 0;
        connection.NetworkHost = m_txtTcpHost->text();
        if (tcpPortOk)
            connection.NetworkPort = tcpPort;
        // A typed address comes without a server name, so a name left by an earlier beacon choice
        // is cleared.
        connection.NetworkHostname.clear();
    } else if (method == cnNetworkBrindo) {
        THalyardServerNode node;
        if (GetSelectedServer(node)) {
            // Type 1 marks a server picked from the beacon list, type 0 an address typed by hand.
            connection.NetworkType = 1;
            connection.NetworkHost = node.IP;
            connection.NetworkPort = node.Port;
            connection.NetworkHostname = node.HostName;
        }
    }
}

// Registers the function that runs the wizard, which returns without showing anything while
// ApplicationSettings is unset.
void InstallConnectionWizard()
{
    SetConnectionWizardRunner([](QWidget *owner, TProject &project, TUSBPnPGroup *usbGroup) {
        if (!ApplicationSettings)
            return;
        // Stands in when the caller has no USB group. It is declared before the dialog so that it
        // is destroyed after it, because the dialog's destructor still clears OnChange in the
        // group.
        TUSBPnPGroup none;
        TConnectionDialog dialog(owner, project, usbGroup ? *usbGroup : none, *ApplicationSettings);
        // Makes done open the connection before it closes the wizard. The dialog's result can
        // therefore be ignored here, as the bus and the settings have been dealt with inside.
        dialog.SetConnectOnFinish(true);
        ExecModal(dialog);
    });
}
