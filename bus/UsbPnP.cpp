/*
 * Finds USB serial ports by vendor and product id and keeps lists of them current as devices come
 * and go. The monitor compares each poll with the list from the poll before and hands every
 * difference to its registered handlers. A watcher whose hardware id occurs in the reported path
 * then enumerates again and fires its own event. The group joins its watchers' ports into one
 * list, in the order of the interface table. Watchers inside the group report to it only after its
 * first Refresh.
 */
#include "bus/UsbPnP.h"

#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "bus/InstallationSettings.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <iterator>

namespace {

QString Hex4(std::uint16_t value)
{
    // Padding keeps leading zeros and the digits come out in lower case first: 0x051A gives
    // "051a", then "051A".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// What tells two listed devices apart.
QString DeviceKey(const TUsbSerialDevice &device)
{
    // With the serial number in the key, swapping two units on the same port between polls counts
    // as one removal and one arrival.
    return device.DevicePath() + QLatin1Char('\\') + device.SerialNumber;
}

} // namespace

QString TUsbSerialDevice::DevicePath() const
{
    // All three values go in with one arg call, so a percent sign in a port name is not taken for
    // a placeholder.
    return QStringLiteral("USB\\VID_%1&PID_%2\\%3").arg(Hex4(VendorId), Hex4(ProductId), PortName);
}

std::vector<TUsbSerialDevice> TSystemUsbDeviceEnumerator::EnumerateDevices()
{
    std::vector<TUsbSerialDevice> devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (!info.hasVendorIdentifier() || !info.hasProductIdentifier())
            continue;
        devices.push_back({info.portName(), info.vendorIdentifier(), info.productIdentifier(),
                           info.serialNumber()});
    }
    return devices;
}

TUsbDeviceMonitor::TUsbDeviceMonitor(std::shared_ptr<TUsbDeviceEnumerator> enumerator,
                                     std::chrono::milliseconds interval, TFirstRead firstRead)
    : m_enumerator(std::move(enumerator))
{
    if (firstRead == TFirstRead::InBackground) {
        // The thread holds the enumerator, not the monitor.
        std::promise<std::vector<TUsbSerialDevice>> promise;
        // The future has to be taken before the promise moves into the thread's function.
        m_firstRead = promise.get_future();
        m_firstReader.reset(QThread::create([enumerator = m_enumerator, promise = std::move(promise)]() mutable {
            // An exception must not leave the thread, so it travels through the promise and is
            // raised again in TakeFirstRead.
            try {
                promise.set_value(enumerator->EnumerateDevices());
            } catch (...) {
                promise.set_exception(std::current_exception());
            }
        }));
        m_firstReader->start(QThread::IdlePriority);
    } else {
        try {
            m_known = m_enumerator->EnumerateDevices();
        } catch (const std::exception &error) {
            // The first poll then reports every present device as arrived.
            ReportException(error);
        }
    }
    if (interval.count() > 0) {
        // The monitor is no QObject; the timer serves as context, so the connection ends with it.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Poll(); });
        m_timer.start(interval);
    }
}

TUsbDeviceMonitor::~TUsbDeviceMonitor()
{
    // A QThread must not be destroyed while it runs, so destruction blocks until the first read is
    // done.
    if (m_firstReader)
        m_firstReader->wait();
}

std::vector<TUsbSerialDevice> TUsbDeviceMonitor::EnumerateDevices() const
{
    return m_enumerator->EnumerateDevices();
}

int TUsbDeviceMonitor::Register(THandler handler)
{
    // Ids start at 1 and are not reused, which leaves 0 free to mean "not registered" in TUSBPnP.
    const int id = m_nextId++;
    m_handlers.emplace_back(id, std::move(handler));
    return id;
}

void TUsbDeviceMonitor::Unregister(int id)
{
    std::erase_if(m_handlers, [id](const auto &entry) { return entry.first == id; });
}

void TUsbDeviceMonitor::TakeFirstRead()
{
    // The future is valid only until get is called, so the background result is taken once;
    // without a background read this returns at once.
    if (!m_firstRead.valid())
        return;
    try {
        m_known = m_firstRead.get();
    } catch (const std::exception &error) {
        // As a failed read at once: every present device arrives at this poll.
        ReportException(error);
    }
}

void TUsbDeviceMonitor::Poll()
{
    // The earlier list must be in place before the new one is compared with it.
    TakeFirstRead();
    std::vector<TUsbSerialDevice> current;
    try {
        current = m_enumerator->EnumerateDevices();
    } catch (const std::exception &error) {
        ReportException(error);
        // The known list stays as it was, so the next successful poll still reports what changed
        // meanwhile.
        return;
    }

    // Each match uses up one key, so duplicates are counted: A, A against a single A leaves one A
    // missing.
    auto missingFrom = [](const std::vector<TUsbSerialDevice> &from,
                          const std::vector<TUsbSerialDevice> &in) {
        QStringList keys;
        for (const auto &device : in)
            keys << DeviceKey(device);
        std::vector<TUsbSerialDevice> missing;
        for (const auto &device : from) {
            const qsizetype at = keys.indexOf(DeviceKey(device));
            if (at < 0)
                missing.push_back(device);
            else
                keys.removeAt(at);
        }
        return missing;
    };
    std::vector<std::pair<TUsbDeviceChange, QString>> changes;
    for (const auto &device : missingFrom(m_known, current))
        changes.emplace_back(TUsbDeviceChange::Removed, device.DevicePath());
    for (const auto &device : missingFrom(current, m_known))
        changes.emplace_back(TUsbDeviceChange::Arrived, device.DevicePath());
    // Stored before the handlers run, so a handler that polls again does not get the same changes
    // twice.
    m_known = std::move(current);

    for (const auto &entry : changes) {
        const TUsbDeviceChange change = entry.first;
        const QString &path = entry.second;
        // A handler may unregister itself or another one while we walk.
        std::vector<int> ids;
        // Handlers registered during this walk are first told of the next change.
        for (const auto &entry : m_handlers)
            ids.push_back(entry.first);
        for (const int id : ids) {
            auto it = std::find_if(m_handlers.begin(), m_handlers.end(),
                                   [id](const auto &entry) { return entry.first == id; });
            if (it == m_handlers.end() || !it->second)
                continue;
            // The copy keeps the function alive when the handler unregisters itself or the vector
            // reallocates during the call.
            const THandler handler = it->second;
            ReportExceptions([&] { handler(change, path); });
        }
    }
}

std::shared_ptr<TUsbDeviceMonitor> SystemUsbDeviceMonitor()
{
    // A weak pointer does not keep the monitor alive; once the last user is gone, the next call
    // makes a new one.
    static std::weak_ptr<TUsbDeviceMonitor> shared;
    std::shared_ptr<TUsbDeviceMonitor> monitor = shared.lock();
    if (!monitor) {
        monitor = std::make_shared<TUsbDeviceMonitor>(std::make_shared<TSystemUsbDeviceEnumerator>(),
                                                      TUsbDeviceMonitor::DefaultInterval,
                                                      TUsbDeviceMonitor::TFirstRead::InBackground);
        shared = monitor;
    }
    return monitor;
}

QString UsbHardwareId(std::uint16_t vendorId, std::uint16_t productId)
{
    return QStringLiteral("VID_%1&PID_%2").arg(Hex4(vendorId), Hex4(productId));
}

TUSBPnP::TUSBPnP(std::shared_ptr<TUsbDeviceMonitor> monitor) : m_monitor(std::move(monitor))
{
    RegisterNotification();
}

TUSBPnP::~TUSBPnP()
{
    UnregisterNotification();
}

void TUSBPnP::RegisterNotification()
{
    // The handler captures this, so the registration must end before the watcher does; the
    // destructor sees to that.
    m_registration = m_monitor->Register(
        [this](TUsbDeviceChange, const QString &devicePath) { DeviceChanged(devicePath); });
}

void TUSBPnP::UnregisterNotification()
{
    if (m_registration)
        m_monitor->Unregister(m_registration);
    m_registration = 0;
}

void TUSBPnP::DeviceChanged(const QString &devicePath)
{
    // Every path contains an empty string, so an unset id is ruled out first.
    if (!m_hardwareId.isEmpty() && devicePath.contains(m_hardwareId, Qt::CaseInsensitive))
        Refresh();
}

void TUSBPnP::Refresh()
{
    m_ports.clear();
    const std::vector<TUsbSerialDevice> devices = m_monitor->EnumerateDevices();
    if (!m_hardwareId.isEmpty()) {
        for (const auto &device : devices) {
            if (device.DevicePath().contains(m_hardwareId, Qt::CaseInsensitive))
                m_ports << device.PortName;
        }
    }
    if (OnChange)
        OnChange(this);
}

std::uint16_t TUSBPnPGroup::DefaultVendorId()
{
    return InstallationSettings().UsbVendorId;
}

// Watchers are created in table order, and Rebuild relies on watcher i belonging to entry i.
TUSBPnPGroup::TUSBPnPGroup(std::shared_ptr<TUsbDeviceMonitor> monitor, std::uint16_t vendorId)
{
    for (const TUsbProduct &product : UsbBusInterfaces) {
        auto watcher = std::make_unique<TUSBPnP>(monitor);
        watcher->SetHardwareId(UsbHardwareId(vendorId, product.ProductId));
        m_watchers.push_back(std::move(watcher));
    }
}

TUSBPnPGroup::~TUSBPnPGroup() = default;

void TUSBPnPGroup::AttachWatchers(bool attach)
{
    for (auto &watcher : m_watchers) {
        if (attach)
            watcher->OnChange = [this](TUSBPnP *) { WatcherChanged(); };
        else
            watcher->OnChange = nullptr;
    }
}

void TUSBPnPGroup::Refresh()
{
    AttachWatchers(false);
    // The destructor attaches the watchers again even when one of the refreshes raises; otherwise
    // later plug events would no longer reach the group.
    struct TReattach
    {
        TUSBPnPGroup *group;
        ~TReattach() { group->AttachWatchers(true); }
    } reattach{this};
    for (auto &watcher : m_watchers)
        watcher->Refresh();
    Rebuild();
    if (OnChange)
        OnChange(this);
}

void TUSBPnPGroup::WatcherChanged()
{
    // Uses the port lists the other watchers already hold, without enumerating for them.
    Rebuild();
    if (OnChange)
        OnChange(this);
}

void TUSBPnPGroup::Rebuild()
{
    // References obtained from GetItem end here.
    m_items.clear();
    // With ports COM3 at watcher 0, none at 1 and COM7 at 2, the items are COM3 with cnDirectCable
    // and COM7 with cnDirectCableXGW3.
    for (size_t i = 0; i < m_watchers.size(); ++i) {
        for (const QString &port : m_watchers[i]->GetPorts())
            m_items.push_back(
                std::make_unique<TUSBConnectionInfo>(port, UsbBusInterfaces[i].ConnectionMethod));
    }
}

const TUSBConnectionInfo &TUSBPnPGroup::GetItem(int index) const
{
    // Checked while still signed, before the cast; an empty list refuses every index.
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("USB interface index %1 out of bounds (%2 interfaces)")
                            .arg(index)
                            .arg(GetCount()));
    return *m_items[static_cast<size_t>(index)];
}
