/*
 * Picks the transport for a connection without the wizard and starts it. QuickConnect works on its
 * own copy of the connection data, fills in a missing password there, lets CreateQuickConnectBus
 * choose the bus, and passes the result on to be connected with progress shown.
 */
#include "app/shell/QuickConnect.h"

#include "app/dialogs/BusTasks.h"
#include "app/project/Project.h"
#include "app/services/UiServices.h"
#include "bus/BusLink.h"
#include "bus/CustomBus.h"
#include "bus/UsbPnP.h"

#include <QCoreApplication>

namespace {

constexpr std::uint8_t NetworkTypeBrindo = 1;

} // namespace

std::unique_ptr<TCustomBus> CreateQuickConnectBus(const TConnection &connection, const TUSBPnPGroup *usbGroup)
{
    TBusLinkRequest request;
    // The first filled source wins: with both NetworkHost and DomaryHost set, the Domary fields
    // are not looked at.
    if (!connection.NetworkHost.isEmpty()) {
        // A NetworkType of 1 gives cnNetworkBrindo; any other value, 0 or 2 say, gives cnNetwork.
        request.Method = connection.NetworkType == NetworkTypeBrindo ? cnNetworkBrindo : cnNetwork;
        request.Host = connection.NetworkHost;
        request.Port = connection.NetworkPort;
        request.ServerName = connection.NetworkHostname;
    } else if (!connection.DomaryHost.isEmpty()) {
        request.Method = cnDomary;
        request.Host = connection.DomaryHost;
        request.Port = connection.DomaryPort;
        request.UserName = connection.DomaryUsername;
        request.Password = connection.DomaryPassword;
    } else if (usbGroup && usbGroup->GetCount() > 0) {
        const TUSBConnectionInfo info = usbGroup->GetItem(0);
        request.Method = info.ConnectionMethod;
        request.SerialPort = info.PortName;
    } else {
        return nullptr;
    }
    return CreateBusLink(request);
}

void QuickConnect(QWidget *owner, const TConnection &connection, const TUSBPnPGroup *usbGroup, TBusWrapper &busWrapper,
                  const std::function<void()> &openWizard)
{
    // The wizard keeps the home controller's password in the project only
    // when the user asked it to; without one the password is asked for this
    // connection only (never kept, never logged). Cancelling connects nothing.
    TConnection used = connection;
    // This test follows the order in CreateQuickConnectBus: a network host wins there, so no
    // password is asked for when one is set.
    if (used.NetworkHost.isEmpty() && !used.DomaryHost.isEmpty() && used.DomaryPassword.isEmpty()) {
        used.DomaryPassword = UiServices().InputPassword(QCoreApplication::translate("TMainForm", "Connexion rapide"),
                                                         QCoreApplication::translate("TMainForm", "Mot de passe:"));
        if (used.DomaryPassword.isEmpty())
            return;
    }
    // Takes the copy, since a password just typed is not in the caller's connection.
    std::unique_ptr<TCustomBus> bus = CreateQuickConnectBus(used, usbGroup);
    if (!bus) {
        if (openWizard)
            openWizard();
        return;
    }
    ConnectBusWithProgress(owner, busWrapper, std::move(bus));
}
