#pragma once

// A scripted USB device list for the bus-interface watchers: the tests plug
// bus interfaces of the test vendor by port name.

#include "bus/UsbPnP.h"

#include <cstdint>
#include <vector>

constexpr std::uint16_t TestUsbVendor = 0x1A2B;
constexpr std::uint16_t TestBusInterface = 0x0B1B;

class TPluggedDevices : public TUsbDeviceEnumerator
{
public:
    std::vector<TUsbSerialDevice> EnumerateDevices() override { return devices; }
    void Plug(const QString &port) { devices.push_back({port, TestUsbVendor, TestBusInterface, QStringLiteral("SN-") + port}); }
    std::vector<TUsbSerialDevice> devices;
};
