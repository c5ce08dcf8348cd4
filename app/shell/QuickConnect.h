#pragma once
// Quick connect: connects the project to the bus with what it remembers,
// without the connection wizard.

#include <functional>
#include <memory>

class QWidget;
class TBusWrapper;
class TConnection;
class TCustomBus;
class TUSBPnPGroup;

// The transport the connection data names, in this order: the network
// gateway (a Brindo network server when NetworkType is 1, else a generic
// one), the home controller, the first bus interface UsbGroup detected.
// Null when none of these is available. UsbGroup may be null.
std::unique_ptr<TCustomBus> CreateQuickConnectBus(const TConnection &connection, const TUSBPnPGroup *usbGroup);

// Hands that transport to BusWrapper behind the connection wait dialog, or
// runs OpenWizard when there is none. A home controller whose password the
// project does not keep gets it asked for through the UI services first;
// a cancelled question connects nothing. Raises what ConnectBusWithProgress
// raises.
void QuickConnect(QWidget *owner, const TConnection &connection, const TUSBPnPGroup *usbGroup, TBusWrapper &busWrapper,
                  const std::function<void()> &openWizard);
