#pragma once

#include "bus/UsbPnP.h"
#include "bus/Utils.h"

#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class TUSBChime;

// Listener record of the chime link: OnData gets the bytes of one receive
// event of the port, as they came (part of a report, or several).
struct TChimeLink
{
    std::function<void(TUSBChime *sender, const TMyByteArray &bytes)> OnData;
};

// Watches for the USB chime (its own product id under the installation's
// vendor id) and keeps the port names of the chimes present.
class TUSBChimeGroup
{
public:
    explicit TUSBChimeGroup(std::shared_ptr<TUsbDeviceMonitor> monitor = SystemUsbDeviceMonitor(),
                            std::uint16_t vendorId = TUSBPnPGroup::DefaultVendorId());

    // Refreshes the watcher and fires OnChange; from then on every plug or
    // unplug of a chime fires OnChange too.
    void Refresh();
    const QStringList &GetPorts() const { return m_watcher.GetPorts(); }

    std::function<void(TUSBChimeGroup *sender)> OnChange;

private:
    TUSBPnP m_watcher;
};

// The serial link to one chime at 115200 baud (8 data bits, no parity, one
// stop bit, no flow control). Reports go out as the caller built them, with
// no framing; what comes in is handed to every registered link per receive
// event. Port errors after opening only go to the debugger output. Failures
// on the receive path (an overflow, an exception of a link) cannot leave the
// event loop: they are reported through the shell's exception reporter.
class TUSBChime
{
public:
    static constexpr qint32 BaudRate = 115200;
    // More bytes than this waiting at one receive event is an overflow.
    static constexpr qint64 ReceiveBufferSize = 94096;
    // Image bytes in one block report.
    static constexpr int MaxBlockSize = 58;

    TUSBChime();
    ~TUSBChime();
    TUSBChime(const TUSBChime &) = delete;
    TUSBChime &operator=(const TUSBChime &) = delete;

    void SetPort(const QString &name);
    QString GetPort() const;

    // Opens the port; raises EBusError naming the port when it cannot.
    void Open();
    void Close();
    bool IsOpen() const;

    // Links are not owned; a link is called in registration order.
    void AddLink(TChimeLink *link);
    void RemoveLink(TChimeLink *link);

    // Writes the bytes as they are.
    void WriteBytes(std::span<const std::uint8_t> bytes);
    // 0x04 then Value, most significant byte first.
    void SendValue(std::uint32_t value);
    // 0x05, Offset most significant byte first, then the image bytes from
    // Offset on: as many as are left, at most 58 (none past the end).
    void SendBlock(std::uint32_t offset, std::span<const std::uint8_t> image);

    // The largest count accepted at one receive event (tests lower it).
    void SetReceiveBufferSize(qint64 size) { m_receiveBufferSize = size; }

private:
    void DataReceived();

    std::unique_ptr<QSerialPort> m_port;
    std::vector<TChimeLink *> m_links;
    qint64 m_receiveBufferSize = ReceiveBufferSize;
};
