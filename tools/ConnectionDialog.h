#pragma once

#include "bus/ConnectionMethod.h"
#include "tools/BeaconAnswer.h"
#include "tools/UdpDestinations.h"

#include <QStringList>
#include <QWizard>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStandardItemModel;
class QTimer;
class QTreeView;
class QUdpSocket;
class TApplicationSettings;
class TProject;
class TUSBPnPGroup;
struct TUSBConnectionInfo;

// The wizard where the user chooses how the project reaches the bus: a serial
// bus interface, the home controller, a network server given by address, or
// a server found by the beacon. Shown modally; on OK the caller runs Connect,
// then destroys the wizard, which saves the choice. With connect-on-finish
// set (as the program runs it) Finish connects itself and closes only once
// the link is up: a failure keeps the page and what was typed.
class TConnectionDialog : public QWizard
{
    Q_OBJECT

public:
    enum TPageId { SelectionPage, DirectCablePage, DomaryPage, NetworkPage, HalyardPage };

    // The destinations of each beacon pass and of each pass of the home
    // controller discovery; by default the system's broadcast addresses.
    TConnectionDialog(QWidget *owner, TProject &project, TUSBPnPGroup &usbGroup, TApplicationSettings &settings,
                      TUdpDestinations beaconDestinations = {}, TUdpDestinations discoveryDestinations = {});
    ~TConnectionDialog() override;

    // Returns whether the link came up; a failure has been shown.
    bool Connect();
    void SetConnectOnFinish(bool value) { m_connectOnFinish = value; }
    TConnectionMethod GetConnectionMethod() const;
    bool ValidateInput();
    void LoadSettings();
    void SaveSettings();
    void SendBeacon();
    TUSBConnectionInfo GetSerialConnection() const;
    void ShowDirectCablePage();

    // The selected server row (a copy); false when none is selected.
    bool GetSelectedServer(THalyardServerNode &node) const;
    const QStringList &ServerAddresses() const { return m_serverAddresses; }
    quint16 BeaconListenerPort() const;

    void done(int result) override;
    int nextId() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildPages();
    void UpdateActions();
    void USBPnPChange();
    void NextClicked();
    void CopyAddress();
    void ReadBeaconAnswers();
    void UserNameChanged(int index);
    void DiscoverClicked();
    void SetButtonsFor(int pageId);

    TProject &m_project;
    TUSBPnPGroup &m_usbGroup;
    TApplicationSettings &m_settings;
    TUdpDestinations m_destinations;
    TUdpDestinations m_discoveryDestinations;

    QRadioButton *m_optDirectCable = nullptr;
    QRadioButton *m_optDomary = nullptr;
    QRadioButton *m_optNetwork = nullptr;
    QRadioButton *m_optHalyard = nullptr;
    QCheckBox *m_chkAutoConnectUSB = nullptr;
    QComboBox *m_cbPort = nullptr;
    QLabel *m_lblNoConnectionFound = nullptr;
    QLabel *m_lblMultipleConnectionsFound = nullptr;
    QLineEdit *m_txtDomaryHost = nullptr;
    QLineEdit *m_txtDomaryPort = nullptr;
    QComboBox *m_cbDomaryUsername = nullptr;
    QLineEdit *m_txtDomaryPassword = nullptr;
    QCheckBox *m_chkRememberPassword = nullptr;
    QLineEdit *m_txtTcpHost = nullptr;
    QLineEdit *m_txtTcpPort = nullptr;
    QTreeView *m_vstHalyard = nullptr;
    QStandardItemModel *m_servers = nullptr;

    QByteArray m_beacon;
    QStringList m_serverAddresses;
    QList<THalyardServerNode> m_serverNodes;
    QString m_authorizationKey;
    QUdpSocket *m_udp = nullptr;
    QTimer *m_tmrHalyardRefresh = nullptr;
    int m_nextTarget = -1;
    bool m_connectOnFinish = false;
};

// Makes this wizard the one the windows below run (app/dialogs/ConnectionWizard.h).
void InstallConnectionWizard();
