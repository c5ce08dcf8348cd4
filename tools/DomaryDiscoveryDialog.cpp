/*
 * Runs the discovery over one UDP socket and shows the answers in a two-column table. The
 * constructor builds the widgets, binds the socket and starts the first pass; SendDiscovery
 * empties the table and sends the request to each destination, and ReadAnswers fills the table
 * whenever datagrams arrive. m_rows and m_seen describe the same pass and have to be cleared
 * together. The selection in the table decides which buttons are enabled and what GetSelectedHost
 * returns.
 */
#include "tools/DomaryDiscoveryDialog.h"

#include "bus/Diagnostics.h"
#include "tools/DomaryDiscovery.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QUdpSocket>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The host's first IPv4 address that is not a loopback one; empty when it has none.
QString FirstLocalAddress()
{
    // The order is the one the system reports, so on a host with several network cards the
    // broadcasts are derived from whichever address comes first.
    for (const QHostAddress &address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    return {};
}

// Runs again for each pass, so a local address that changed while the dialog was open is picked up
// by the next refresh.
QList<TUdpDestination> SystemDiscoveryDestinations()
{
    return WithPort(DomaryDiscoveryDestinations(FirstLocalAddress()), DomaryDiscoveryPort);
}

} // namespace

// An empty destinations function is replaced by the system default, so m_destinations can be
// called without a test. The widgets created without a parent are owned by the dialog once the
// layouts are installed.
TDomaryDiscoveryDialog::TDomaryDiscoveryDialog(QWidget *owner, TUdpDestinations destinations)
    : QDialog(owner),
      m_destinations(destinations ? std::move(destinations) : TUdpDestinations(SystemDiscoveryDestinations)),
      m_request(DomaryDiscoveryRequest())
{
    setWindowTitle(tr("Rechercher serveurs Domary"));
    resize(420, 300);

    m_rows = new QStandardItemModel(0, 2, this);
    m_rows->setHorizontalHeaderLabels({tr("Hôté"), tr("Version")});
    m_vts = new QTreeView;
    m_vts->setObjectName(QStringLiteral("VTS"));
    m_vts->setModel(m_rows);
    m_vts->setRootIsDecorated(false);
    m_vts->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_vts->setSelectionMode(QAbstractItemView::SingleSelection);
    m_vts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_vts->header()->resizeSection(0, 180);

    auto *refresh = new QPushButton(tr("&Actualiser"));
    refresh->setObjectName(QStringLiteral("btnRefresh"));
    m_btnOpen = new QPushButton(tr("Ou&vrir"));
    m_btnOpen->setObjectName(QStringLiteral("btnOpen"));
    m_btnOk = new QPushButton(tr("&OK"));
    m_btnOk->setObjectName(QStringLiteral("btnOK"));
    m_btnOk->setDefault(true);
    auto *cancel = new QPushButton(tr("&Annuler"));
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(refresh);
    buttons->addWidget(m_btnOpen);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_vts);
    layout->addLayout(buttons);

    connect(refresh, &QPushButton::clicked, this, &TDomaryDiscoveryDialog::SendDiscovery);
    connect(m_btnOpen, &QPushButton::clicked, this, &TDomaryDiscoveryDialog::OpenSelected);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_vts, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            accept();
    });
    // Has to come after setModel, which gives the view a new selection model; a connection made
    // earlier would watch the old one.
    connect(m_vts->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TDomaryDiscoveryDialog::UpdateActions);

    // The listener: a free local port, broadcast allowed (Qt's default for
    // UDP), answers read on this thread as they arrive.
    m_udp = new QUdpSocket(this);
    // The signals are connected before bind so that its state changes and errors reach the log as
    // well.
    connect(m_udp, &QUdpSocket::readyRead, this, &TDomaryDiscoveryDialog::ReadAnswers);
    connect(m_udp, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        qCDebug(lcDebugOutput) << "Home controller discovery:" << m_udp->errorString();
    });
    connect(m_udp, &QUdpSocket::stateChanged, this, [](QAbstractSocket::SocketState state) {
        qCDebug(lcDebugOutput) << "Home controller discovery listener:" << state;
    });
    // Port 0 lets the system pick a free port. A failure is only logged, and the dialog still
    // opens.
    if (!m_udp->bind(QHostAddress::AnyIPv4, 0))
        qCDebug(lcDebugOutput) << "Home controller discovery cannot listen:" << m_udp->errorString();

    UpdateActions();
    // Comes last because it uses the table, both buttons and the bound socket.
    SendDiscovery();
}

TDomaryDiscoveryDialog::~TDomaryDiscoveryDialog() = default;

void TDomaryDiscoveryDialog::SendDiscovery()
{
    m_rows->removeRows(0, m_rows->rowCount());
    // If the addresses stayed here, controllers answering again would be taken for duplicates and
    // the cleared table would remain empty.
    m_seen.clear();
    UpdateActions();
    SendToEach(*m_udp, m_request, m_destinations(), [](const QString &address, const QString &error) {
        qCDebug(lcDebugOutput) << "Couldn't send discovery request on" << address << ":" << error;
    });
}

void TDomaryDiscoveryDialog::ReadAnswers()
{
    // Drains the queue, since one readyRead may stand for several datagrams and isn't emitted
    // again while some are left unread.
    while (m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram();
        const QString version = DomaryAnswerVersion(datagram.data());
        // Any datagram that isn't 16 bytes long is dropped here. It has already been taken from
        // the queue, so the loop still advances.
        if (version.isEmpty())
            continue;
        bool isV4 = false;
        const quint32 v4 = datagram.senderAddress().toIPv4Address(&isV4);
        const QString address = isV4 ? QHostAddress(v4).toString() : datagram.senderAddress().toString();
        // A controller reached through several of the broadcasts can answer more than once per
        // pass; its first answer makes the row.
        if (address.isEmpty() || m_seen.contains(address))
            continue;
        m_seen.append(address);
        // The model takes ownership of both items. The address must stay in column 0, where
        // GetSelectedHost reads it.
        m_rows->appendRow({new QStandardItem(address), new QStandardItem(version)});
    }
}

void TDomaryDiscoveryDialog::UpdateActions()
{
    const bool selected = !m_vts->selectionModel()->selectedRows().isEmpty();
    m_btnOk->setEnabled(selected);
    m_btnOpen->setEnabled(selected);
}

QString TDomaryDiscoveryDialog::GetSelectedHost() const
{
    const QModelIndexList rows = m_vts->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return QStringLiteral("127.0.0.1");
    return m_rows->item(rows.first().row(), 0)->text();
}

// Known only after bind, as the system chose the number.
quint16 TDomaryDiscoveryDialog::ListenerPort() const
{
    return m_udp->localPort();
}

void TDomaryDiscoveryDialog::OpenSelected()
{
    if (m_vts->selectionModel()->selectedRows().isEmpty())
        return;
    // The address is the sender's, as the socket parsed it: nothing else
    // goes into the link.
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(GetSelectedHost());
    if (!QDesktopServices::openUrl(url))
        qCDebug(lcDebugOutput) << "No program could open" << url.toString();
}
