#pragma once

#include "bus/ConnectionMethod.h"

#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

// USB detection of the maker's bus interfaces and of the USB chime. Each of
// them shows up as a serial port; it is recognised by the USB vendor id (a
// setting of the installation) and its product id.

// One serial port of a USB device as the platform lists it.
struct TUsbSerialDevice
{
    QString PortName; // the name a serial port opens by (ttyUSB0, COM3)
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    QString SerialNumber;

    // "USB\VID_vvvv&PID_pppp\<port>": the text a hardware id is looked for in.
    QString DevicePath() const;

    bool operator==(const TUsbSerialDevice &) const = default;
};

// Lists the USB serial devices present now. Tests put a scripted one in
// place of the platform's.
class TUsbDeviceEnumerator
{
public:
    virtual ~TUsbDeviceEnumerator() = default;
    virtual std::vector<TUsbSerialDevice> EnumerateDevices() = 0;
};

// The platform's list: every serial port that carries USB vendor and product ids.
class TSystemUsbDeviceEnumerator : public TUsbDeviceEnumerator
{
public:
    std::vector<TUsbSerialDevice> EnumerateDevices() override;
};

enum class TUsbDeviceChange { Arrived, Removed };

// Follows plug and unplug: polls the enumerator and tells every registered
// handler of each device that arrived or was removed since the last poll,
// one call per device (removals first), with the device's path. Failures
// while polling never leave the poll: they are reported through the shell's
// exception reporter.
class TUsbDeviceMonitor
{
public:
    using THandler = std::function<void(TUsbDeviceChange change, const QString &devicePath)>;
    static constexpr std::chrono::milliseconds DefaultInterval{1000};

    // How the devices present at the start are read: at once, or on a
    // thread of their own at idle priority (a system's list can take a tenth
    // of a second, which a window starting up should not wait for, even on a
    // single core); the first poll then waits for that read.
    enum class TFirstRead { Now, InBackground };

    // Interval 0 starts no timer: the owner calls Poll itself.
    explicit TUsbDeviceMonitor(std::shared_ptr<TUsbDeviceEnumerator> enumerator,
                               std::chrono::milliseconds interval = DefaultInterval,
                               TFirstRead firstRead = TFirstRead::Now);
    ~TUsbDeviceMonitor();
    TUsbDeviceMonitor(const TUsbDeviceMonitor &) = delete;
    TUsbDeviceMonitor &operator=(const TUsbDeviceMonitor &) = delete;

    // The devices present now (asks the enumerator; may raise).
    std::vector<TUsbSerialDevice> EnumerateDevices() const;

    int Register(THandler handler);
    void Unregister(int id);

    void Poll();

private:
    // Takes the result of a first read still running in the background.
    void TakeFirstRead();

    std::shared_ptr<TUsbDeviceEnumerator> m_enumerator;
    std::future<std::vector<TUsbSerialDevice>> m_firstRead;
    std::unique_ptr<QThread> m_firstReader;
    std::vector<TUsbSerialDevice> m_known;
    std::vector<std::pair<int, THandler>> m_handlers;
    int m_nextId = 1;
    QTimer m_timer;
};

// The monitor over the platform's devices that all watchers share: made by
// the first user and released with the last.
std::shared_ptr<TUsbDeviceMonitor> SystemUsbDeviceMonitor();

// "VID_vvvv&PID_pppp" with upper-case hexadecimal digits.
QString UsbHardwareId(std::uint16_t vendorId, std::uint16_t productId);

struct TUsbProduct
{
    std::uint16_t ProductId;
    TConnectionMethod ConnectionMethod;
};

// The bus interfaces, in the order their ports are listed.
inline constexpr TUsbProduct UsbBusInterfaces[] = {
    {0x0B1B, cnDirectCable},        // USB bus interface
    {0x0516, cnDirectCableHalyard}, // USB port of the home server
    {0x0517, cnDirectCableXGW3},    // USB port of the USB/IP gateway module
    {0x0518, cnDirectCableXGW2},    // USB port of the controller/gateway module
};
inline constexpr std::uint16_t UsbChimeProductId = 0x051A;

// Watches one kind of device: keeps the port names of the present devices
// whose path contains HardwareId (regardless of case), in enumeration order,
// and refreshes them whenever such a device arrives or is removed.
class TUSBPnP
{
public:
    explicit TUSBPnP(std::shared_ptr<TUsbDeviceMonitor> monitor = SystemUsbDeviceMonitor());
    ~TUSBPnP();
    TUSBPnP(const TUSBPnP &) = delete;
    TUSBPnP &operator=(const TUSBPnP &) = delete;

    const QString &GetHardwareId() const { return m_hardwareId; }
    void SetHardwareId(const QString &value) { m_hardwareId = value; }
    const QStringList &GetPorts() const { return m_ports; }

    // Rebuilds the port list, then fires OnChange. When the enumerator
    // raises, the list stays empty and the error goes to the caller.
    void Refresh();

    std::function<void(TUSBPnP *sender)> OnChange;

private:
    void RegisterNotification();
    void UnregisterNotification();
    void DeviceChanged(const QString &devicePath);

    std::shared_ptr<TUsbDeviceMonitor> m_monitor;
    int m_registration = 0;
    QString m_hardwareId;
    QStringList m_ports;
};

// One detected bus interface.
struct TUSBConnectionInfo
{
    TUSBConnectionInfo(QString portName, TConnectionMethod connectionMethod)
        : PortName(std::move(portName)), ConnectionMethod(connectionMethod)
    {
    }
    const QString PortName;
    const TConnectionMethod ConnectionMethod;
};

// The four bus-interface watchers combined: every port of the USB bus
// interfaces first, then those of the home server, the USB/IP gateway and the
// controller/gateway, each with its connection method.
class TUSBPnPGroup
{
public:
    // VendorId: the installation's unless a test gives one.
    explicit TUSBPnPGroup(std::shared_ptr<TUsbDeviceMonitor> monitor = SystemUsbDeviceMonitor(),
                          std::uint16_t vendorId = DefaultVendorId());
    ~TUSBPnPGroup();
    TUSBPnPGroup(const TUSBPnPGroup &) = delete;
    TUSBPnPGroup &operator=(const TUSBPnPGroup &) = delete;

    // Refreshes the four watchers, rebuilds the list and fires OnChange once.
    // From the first Refresh on, each plug or unplug of a matching device
    // rebuilds the list and fires OnChange.
    void Refresh();

    int GetCount() const { return static_cast<int>(m_items.size()); }
    const TUSBConnectionInfo &GetItem(int index) const;

    std::function<void(TUSBPnPGroup *sender)> OnChange;

    static std::uint16_t DefaultVendorId();

private:
    void WatcherChanged();
    void Rebuild();
    void AttachWatchers(bool attach);

    std::vector<std::unique_ptr<TUSBPnP>> m_watchers;
    std::vector<std::unique_ptr<TUSBConnectionInfo>> m_items;
};
