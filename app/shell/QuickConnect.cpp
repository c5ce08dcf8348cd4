#include "app/shell/QuickConnect.h"

#include "app/dialogs/BusTasks.h"
#include "app/project/Project.h"
#include "bus/BusLink.h"
#include "bus/CustomBus.h"
#include "bus/UsbPnP.h"

namespace {

constexpr std::uint8_t NetworkTypeBrindo = 1;

} // namespace

std::unique_ptr<TCustomBus> CreateQuickConnectBus(const TConnection &connection, const TUSBPnPGroup *usbGroup)
{
    TBusLinkRequest request;
    if (!connection.NetworkHost.isEmpty()) {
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
    std::unique_ptr<TCustomBus> bus = CreateQuickConnectBus(connection, usbGroup);
    if (!bus) {
        if (openWizard)
            openWizard();
        return;
    }
    ConnectBusWithProgress(owner, busWrapper, std::move(bus));
}
