/*
 * Drives the USB hot-plug watchers from a scripted device list, so no hardware is needed. A test
 * plugs or unplugs entries in the fake enumerator, polls the monitor, and checks what reached the
 * watchers and their change callbacks. The monitor compares each list it reads with the one before
 * and tells its registered watchers of the differences; a watcher whose hardware id matches then
 * reads the list again. The tests after the fixture's own cover the background first read, the
 * timer, and the monitor shared across the system.
 */
#include "bus/ChimeLink.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "bus/UsbPnP.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace usb_pn_p_test {
namespace {

namespace {

// The same digits stand in the expected texts below, such as "vid_1a2b&pid_0b1b", so a new value
// here has to be carried over to them.
constexpr std::uint16_t Vendor = 0x1A2B;

// A device list the test scripts; counts how often it was asked.
class TScriptedDevices : public TUsbDeviceEnumerator
{
public:
    std::vector<TUsbSerialDevice> EnumerateDevices() override
    {
        // Counted before the failure check, so a read that throws counts as well.
        ++calls;
        if (fail)
            throw Exception(QStringLiteral("device list unavailable"));
        return devices;
    }

    void Plug(const QString &port, std::uint16_t product, std::uint16_t vendor = Vendor)
    {
        // The entry takes vendor before product, while Plug() takes product first so that the
        // vendor can have a default. New entries go to the end and nothing checks for duplicates,
        // so the list keeps plug order.
        devices.push_back({port, vendor, product, QStringLiteral("SN-") + port});
    }
    void Unplug(const QString &port)
    {
        // Removes each entry with that port name; an unknown name leaves the list as it was.
        std::erase_if(devices, [&](const TUsbSerialDevice &d) { return d.PortName == port; });
    }

    std::vector<TUsbSerialDevice> devices;
    int calls = 0;
    bool fail = false;
};

class UsbDetection : public ::testing::Test
{
protected:
    // The monitor is made on first use, so it starts from the devices the
    // test plugged before; it has no timer: each test polls when it wants.
    const std::shared_ptr<TUsbDeviceMonitor> &Monitor()
    {
        // Later calls return the same object, so the watchers of one test share a monitor and a
        // single Poll() reaches them all.
        if (!m_monitor)
            m_monitor = std::make_shared<TUsbDeviceMonitor>(m_devices, std::chrono::milliseconds(0));
        return m_monitor;
    }

    // Members are destroyed in reverse order, so the fixture lets go of its monitor before its
    // device list.
    std::shared_ptr<TScriptedDevices> m_devices = std::make_shared<TScriptedDevices>();
    std::shared_ptr<TUsbDeviceMonitor> m_monitor;
};

// Flattens the group into pairs of port and method, so one comparison checks count, order and
// content together.
std::vector<std::pair<QString, TConnectionMethod>> Items(const TUSBPnPGroup &group)
{
    std::vector<std::pair<QString, TConnectionMethod>> items;
    for (int i = 0; i < group.GetCount(); ++i)
        items.emplace_back(group.GetItem(i).PortName, group.GetItem(i).ConnectionMethod);
    return items;
}

TEST(UsbHardwareIds, TextForm)
{
    // Both numbers are padded to four upper-case hex digits: 0x0b1b becomes 0B1B.
    EXPECT_EQ(UsbHardwareId(0x1a2b, 0x0b1b), QStringLiteral("VID_1A2B&PID_0B1B"));
    const TUsbSerialDevice device{QStringLiteral("ttyACM0"), 0x00ab, 0x051a, {}};
    EXPECT_EQ(device.DevicePath(), QStringLiteral("USB\\VID_00AB&PID_051A\\ttyACM0"));
}

TEST_F(UsbDetection, GroupListsEachProductsPortsInTableOrderAndNeverTheChime)
{
    // The gateway goes in first but has to come out last: the group sorts by its product table,
    // here 0B1B, 0516, 0517, 0518, and keeps plug order only within one product, as with ttyACM1
    // before ttyUSB0. Of the seven devices five are listed; the chime and the other vendor's
    // device drop out.
    m_devices->Plug(QStringLiteral("ttyACM0"), 0x0518); // controller/gateway
    m_devices->Plug(QStringLiteral("ttyACM1"), 0x0B1B); // bus interface
    m_devices->Plug(QStringLiteral("ttyACM2"), 0x051A); // chime
    m_devices->Plug(QStringLiteral("ttyACM3"), 0x0516); // home server
    m_devices->Plug(QStringLiteral("ttyUSB0"), 0x0B1B); // a second bus interface
    m_devices->Plug(QStringLiteral("ttyUSB1"), 0x0B1B, 0x2B1A); // another maker's
    m_devices->Plug(QStringLiteral("ttyACM4"), 0x0517); // USB/IP gateway

    TUSBPnPGroup group(Monitor(), Vendor);
    int changes = 0;
    group.OnChange = [&](TUSBPnPGroup *sender) {
        EXPECT_EQ(sender, &group);
        ++changes;
    };
    EXPECT_EQ(group.GetCount(), 0) << "nothing before the first refresh";
    group.Refresh();
    // Five devices were found, yet the group raises a single event for the whole refresh.
    EXPECT_EQ(changes, 1);
    const std::vector<std::pair<QString, TConnectionMethod>> expected = {
        {QStringLiteral("ttyACM1"), cnDirectCable},
        {QStringLiteral("ttyUSB0"), cnDirectCable},
        {QStringLiteral("ttyACM3"), cnDirectCableHalyard},
        {QStringLiteral("ttyACM4"), cnDirectCableXGW3},
        {QStringLiteral("ttyACM0"), cnDirectCableXGW2},
    };
    EXPECT_EQ(Items(group), expected);
    // Five items have the indexes 0 to 4, so 5 is the first one out of range.
    EXPECT_THROW(group.GetItem(5), Exception);

    TUSBChimeGroup chimes(Monitor(), Vendor);
    chimes.Refresh();
    EXPECT_EQ(chimes.GetPorts(), QStringList{QStringLiteral("ttyACM2")});
}

TEST_F(UsbDetection, OnePlugOrUnplugRefreshesOnlyTheMatchingWatcherAndFiresOnce)
{
    m_devices->Plug(QStringLiteral("ttyACM0"), 0x0516);
    TUSBPnPGroup group(Monitor(), Vendor);
    TUSBChimeGroup chimes(Monitor(), Vendor);
    int changes = 0;
    int chimeChanges = 0;
    group.OnChange = [&](TUSBPnPGroup *) { ++changes; };
    chimes.OnChange = [&](TUSBChimeGroup *) { ++chimeChanges; };
    group.Refresh();
    chimes.Refresh();
    // Forgets the events of the two starting refreshes, so the counts below come from polls alone.
    changes = chimeChanges = 0;

    m_devices->Plug(QStringLiteral("ttyUSB0"), 0x0B1B);
    m_devices->calls = 0;
    Monitor()->Poll();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(chimeChanges, 0);
    // Had all five watchers read the list again, this would be six.
    EXPECT_EQ(m_devices->calls, 2) << "the poll and the one matching watcher";
    EXPECT_EQ(group.GetCount(), 2);
    // Plugged last but listed first, because its product precedes the home server's in the table.
    EXPECT_EQ(group.GetItem(0).PortName, QStringLiteral("ttyUSB0"));

    Monitor()->Poll();
    EXPECT_EQ(changes, 1) << "no change, no event";

    m_devices->Unplug(QStringLiteral("ttyACM0"));
    Monitor()->Poll();
    EXPECT_EQ(changes, 2);
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // template list and the braces.
    EXPECT_EQ(Items(group), (std::vector<std::pair<QString, TConnectionMethod>>{
                                {QStringLiteral("ttyUSB0"), cnDirectCable}}));

    m_devices->Plug(QStringLiteral("ttyACM5"), 0x051A);
    Monitor()->Poll();
    EXPECT_EQ(changes, 2) << "a chime is no bus interface";
    EXPECT_EQ(chimeChanges, 1);
    EXPECT_EQ(chimes.GetPorts(), QStringList{QStringLiteral("ttyACM5")});
    EXPECT_EQ(group.GetCount(), 1);
}

TEST_F(UsbDetection, SameDeviceOnAnotherPortIsAnUnplugAndAPlug)
{
    m_devices->Plug(QStringLiteral("ttyACM0"), 0x0B1B);
    TUSBPnPGroup group(Monitor(), Vendor);
    group.Refresh();
    int changes = 0;
    group.OnChange = [&](TUSBPnPGroup *) { ++changes; };
    // Only the port changes, but it is part of the device path: the old path vanishes and a new
    // one appears, which makes two events in one poll.
    m_devices->devices[0].PortName = QStringLiteral("ttyACM1");
    Monitor()->Poll();
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(group.GetCount(), 1);
    EXPECT_EQ(group.GetItem(0).PortName, QStringLiteral("ttyACM1"));
}

TEST_F(UsbDetection, HardwareIdsMatchRegardlessOfCase)
{
    m_devices->Plug(QStringLiteral("ttyACM0"), 0x0B1B);
    TUSBPnP watcher(Monitor());
    // UsbHardwareId() writes upper case, so both the refresh and the removal seen by the poll must
    // match this text without regard to case.
    watcher.SetHardwareId(QStringLiteral("vid_1a2b&pid_0b1b"));
    int changes = 0;
    watcher.OnChange = [&](TUSBPnP *sender) {
        EXPECT_EQ(sender, &watcher);
        ++changes;
    };
    watcher.Refresh();
    EXPECT_EQ(watcher.GetPorts(), QStringList{QStringLiteral("ttyACM0")});
    m_devices->Unplug(QStringLiteral("ttyACM0"));
    Monitor()->Poll();
    // One event from Refresh() and one from the unplug.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(watcher.GetPorts().isEmpty());
}

TEST_F(UsbDetection, FailuresStayInsideThePollAndRefreshRaises)
{
    std::vector<QString> errors;
    // Poll() passes its failures to this reporter instead of throwing them. The call returns the
    // reporter it replaces, which is put back at the end because this one refers to the local
    // list.
    const TExceptionReporter previous =
        SetExceptionReporter([&](const QString &message) { errors.push_back(message); });
    TUSBPnPGroup group(Monitor(), Vendor);
    int changes = 0;
    group.OnChange = [&](TUSBPnPGroup *) { ++changes; };
    group.Refresh();

    m_devices->fail = true;
    Monitor()->Poll();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("device list unavailable"));
    EXPECT_THROW(group.Refresh(), Exception);
    EXPECT_EQ(group.GetCount(), 0);

    // The watcher that fails inside a device event does not stop the others.
    m_devices->fail = false;
    group.Refresh();
    changes = 0;
    TUSBPnP failing(Monitor());
    failing.SetHardwareId(UsbHardwareId(Vendor, 0x0B1B));
    // This watcher listens for the same product as one in the group, so the one arrival below
    // reaches both.
    failing.OnChange = [](TUSBPnP *) { throw Exception(QStringLiteral("listener failed")); };
    m_devices->Plug(QStringLiteral("ttyACM0"), 0x0B1B);
    Monitor()->Poll();
    EXPECT_EQ(changes, 1);
    // The list still holds the device failure from above, so only its last entry belongs to this
    // poll.
    EXPECT_EQ(errors.back(), QStringLiteral("listener failed"));
    SetExceptionReporter(previous);
}

TEST_F(UsbDetection, WatchersLeaveTheMonitorWhenDestroyed)
{
    {
        // The group dies at the end of this block while the fixture's monitor lives on. A watcher
        // left registered would answer the matching plug below with a second read.
        TUSBPnPGroup group(Monitor(), Vendor);
        group.Refresh();
    }
    m_devices->Plug(QStringLiteral("ttyACM0"), 0x0B1B);
    m_devices->calls = 0;
    Monitor()->Poll();
    EXPECT_EQ(m_devices->calls, 1) << "only the poll itself";
}

// The system's monitor reads the devices present at the start on a thread
// of its own: the first poll waits for that read, so a device there at the
// start is no arrival and one plugged after it is; a failed first read is
// reported at that poll, and every device then arrives.
TEST(UsbMonitorFirstRead, InTheBackgroundCountsAsTheStartingList)
{
    auto devices = std::make_shared<TScriptedDevices>();
    devices->Plug(QStringLiteral("ttyACM0"), 0x0B1B);
    std::vector<std::pair<TUsbDeviceChange, QString>> seen;
    {
        TUsbDeviceMonitor monitor(devices, std::chrono::milliseconds(0), TUsbDeviceMonitor::TFirstRead::InBackground);
        monitor.Register([&](TUsbDeviceChange change, const QString &path) { seen.emplace_back(change, path); });
        monitor.Poll();
        EXPECT_TRUE(seen.empty());
        // The first poll has waited for the background read, so changing the list here no longer
        // races with that thread.
        devices->Plug(QStringLiteral("ttyACM1"), 0x0516);
        monitor.Poll();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, TUsbDeviceChange::Arrived);
        EXPECT_EQ(seen[0].second, QStringLiteral("USB\\VID_1A2B&PID_0516\\ttyACM1"));
        // One background read and two polls.
        EXPECT_EQ(devices->calls, 3);
    }

    std::vector<QString> errors;
    const TExceptionReporter previous =
        SetExceptionReporter([&](const QString &message) { errors.push_back(message); });
    // Set before the monitor exists, since its thread may read the list as soon as it is
    // constructed.
    devices->fail = true;
    seen.clear();
    {
        TUsbDeviceMonitor monitor(devices, std::chrono::milliseconds(0), TUsbDeviceMonitor::TFirstRead::InBackground);
        monitor.Register([&](TUsbDeviceChange change, const QString &path) { seen.emplace_back(change, path); });
        monitor.Poll(); // the first read's failure, then the poll's own
        EXPECT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors.front(), QStringLiteral("device list unavailable"));
        EXPECT_TRUE(seen.empty());
        devices->fail = false;
        monitor.Poll();
        // Both devices plugged in the first half are still listed, and with no starting list to
        // compare against each counts as an arrival.
        EXPECT_EQ(seen.size(), 2u);
    }
    SetExceptionReporter(previous);
}

TEST(UsbMonitorTimer, PollsByItselfOnItsInterval)
{
    auto devices = std::make_shared<TScriptedDevices>();
    TUsbDeviceMonitor monitor(devices, std::chrono::milliseconds(5));
    std::vector<std::pair<TUsbDeviceChange, QString>> seen;
    monitor.Register([&](TUsbDeviceChange change, const QString &path) { seen.emplace_back(change, path); });
    devices->Plug(QStringLiteral("ttyACM0"), 0x0B1B);
    // The timer needs a running event loop, which the loop below provides. Five seconds are a
    // thousand intervals, so a timer that never fires ends in a failed check and not in a hang.
    QDeadlineTimer deadline(5000);
    while (seen.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, TUsbDeviceChange::Arrived);
    EXPECT_EQ(seen[0].second, QStringLiteral("USB\\VID_1A2B&PID_0B1B\\ttyACM0"));
}

TEST(UsbSystemMonitor, SharedWhileUsedAndReleasedWithTheLastUser)
{
    // A weak pointer observes the shared monitor without keeping it alive, so the use count shows
    // the watchers' references alone.
    std::weak_ptr<TUsbDeviceMonitor> seen;
    {
        TUSBPnPGroup group;
        TUSBChimeGroup chimes;
        seen = SystemUsbDeviceMonitor();
        EXPECT_EQ(seen.use_count(), 5) << "four bus-interface watchers and the chime watcher";
        // These read the real machine's devices, so no result is compared; the test only needs
        // both calls to return without throwing.
        group.Refresh();
        chimes.Refresh();
    }
    EXPECT_TRUE(seen.expired());
}

} // namespace

} // namespace
} // namespace usb_pn_p_test
