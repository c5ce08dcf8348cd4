/*
 * Chooses a bus from the stored connection data, sets it up and passes it on to be connected; when
 * nothing fits, the wizard callback takes over.
 */
#include "app/QuickConnect.h"

#include "app/BusTasks.h"
#include "app/Project.h"
#include "bus/DomaryBus.h"
#include "bus/SerialBus.h"
#include "bus/TcpBus.h"
#include "bus/UsbPnP.h"

namespace {

constexpr std::uint8_t NetworkTypeBrindo = 1;

} // namespace

// The first filled source wins: network host, then Domary host, then the first USB item. With both
// hosts filled, the Domary settings are ignored. Null means that no source was usable.
std::unique_ptr<TCustomBus> CreateQuickConnectBus(const TConnection &connection, const TUSBPnPGroup *usbGroup)
{
    if (!connection.NetworkHost.isEmpty()) {
        std::unique_ptr<TTcpBus> bus;
        if (connection.NetworkType == NetworkTypeBrindo) {
            auto brindo = std::make_unique<TBrindoNetworkBus>();
            // The server name is set through the concrete type, before the pointer moves into the
            // base-class one used for host and port.
            brindo->SetServerName(connection.NetworkHostname);
            bus = std::move(brindo);
        } else {
            bus = std::make_unique<TGenericNetworkBus>();
        }
        bus->SetHost(connection.NetworkHost);
        bus->SetPort(connection.NetworkPort);
        return bus;
    }
    if (!connection.DomaryHost.isEmpty()) {
        auto bus = std::make_unique<TDomaryBus>();
        bus->SetHost(connection.DomaryHost);
        bus->SetPort(connection.DomaryPort);
        bus->SetUserName(connection.DomaryUsername);
        bus->SetPassword(connection.DomaryPassword);
        return bus;
    }
    if (usbGroup && usbGroup->GetCount() > 0)
        return TSerialBus::CreateForConnection(usbGroup->GetItem(0));
    return nullptr;
}

// An empty openWizard is allowed; the call then ends without doing anything. Otherwise ownership
// of the new bus passes to ConnectBusWithProgress.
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
