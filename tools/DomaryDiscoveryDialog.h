#pragma once

#include "tools/UdpDestinations.h"

#include <QDialog>
#include <QStringList>

class QPushButton;
class QStandardItemModel;
class QTreeView;
class QUdpSocket;

// Finds the home controllers on the network: broadcasts the discovery request
// at creation and at each "&Actualiser", and lists one row per controller that
// answered (its address and firmware version). OK takes the selected address.
class TDomaryDiscoveryDialog : public QDialog
{
    Q_OBJECT

public:
    // Destinations: those of each pass; by default the limited broadcast and
    // the broadcasts derived from the host's first local address.
    explicit TDomaryDiscoveryDialog(QWidget *owner, TUdpDestinations destinations = {});
    ~TDomaryDiscoveryDialog() override;

    // Clears the list and sends one pass of requests.
    void SendDiscovery();
    // The address of the first selected row; "127.0.0.1" when none is selected.
    QString GetSelectedHost() const;
    // The local port the requests leave from and the answers come back to.
    quint16 ListenerPort() const;

private:
    void ReadAnswers();
    void UpdateActions();
    void OpenSelected();

    TUdpDestinations m_destinations;
    QByteArray m_request;
    QStringList m_seen;
    QUdpSocket *m_udp = nullptr;
    QStandardItemModel *m_rows = nullptr;
    QTreeView *m_vts = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnOpen = nullptr;
};
