/*
 * Builds the transport that the request's method calls for, copies in the fields which that method
 * uses, and hands the object to the caller as its owner.
 */
#include "bus/BusLink.h"

#include "bus/DomaryBus.h"
#include "bus/SerialBus.h"
#include "bus/TcpBus.h"
#include "bus/UsbPnP.h"

std::unique_ptr<TCustomBus> CreateBusLink(const TBusLinkRequest &request)
{
    switch (request.Method) {
    case cnDomary: {
        auto bus = std::make_unique<TDomaryBus>();
        bus->SetHost(request.Host);
        bus->SetPort(request.Port);
        bus->SetUserName(request.UserName);
        bus->SetPassword(request.Password);
        return bus;
    }
    case cnNetwork: {
        auto bus = std::make_unique<TGenericNetworkBus>();
        bus->SetPort(request.Port);
        bus->SetHost(request.Host);
        return bus;
    }
    case cnNetworkBrindo: {
        auto bus = std::make_unique<TBrindoNetworkBus>();
        bus->SetHost(request.Host);
        bus->SetPort(request.Port);
        bus->SetServerName(request.ServerName);
        bus->SetGreeting(request.Greeting);
        return bus;
    }
    // The cable methods share one serial factory, which gets the method along with the port name.
    // They leave the switch for the return below it, as would a value outside the enum.
    case cnDirectCable:
    case cnDirectCableHalyard:
    case cnDirectCableXGW2:
    case cnDirectCableXGW3:
        break;
    }
    return TSerialBus::CreateForConnection(TUSBConnectionInfo(request.SerialPort, request.Method));
}
