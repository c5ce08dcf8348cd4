/*
 * Tracks the ports of plugged-in chimes and carries raw bytes to and from one of them. The group
 * wraps a USB watcher and passes its changes on. The chime owns a serial port: SendValue and
 * SendBlock build a report and hand it to WriteBytes, while bytes coming in run from the port's
 * readyRead signal through DataReceived to the links. SetPort and Open come before any write,
 * since bytes written to a closed port are dropped with a debug message.
 */
#include "bus/ChimeLink.h"

#include "bus/Diagnostics.h"
#include "bus/Exception.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// The cast keeps the low byte of each shifted value, so 0x0000012C is appended as 00 00 01 2C.
void AppendBigEndian(TMyByteArray &bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

TUSBChimeGroup::TUSBChimeGroup(std::shared_ptr<TUsbDeviceMonitor> monitor, std::uint16_t vendorId)
    : m_watcher(std::move(monitor))
{
    m_watcher.SetHardwareId(UsbHardwareId(vendorId, UsbChimeProductId));
}

void TUSBChimeGroup::Refresh()
{
    // With the handler off, changes the watcher reports during its own refresh are not passed on;
    // the call at the end then tells the listener once, even when nothing changed.
    m_watcher.OnChange = nullptr;
    m_watcher.Refresh();
    m_watcher.OnChange = [this](TUSBPnP *) {
        if (OnChange)
            OnChange(this);
    };
    if (OnChange)
        OnChange(this);
}

TUSBChime::TUSBChime() : m_port(std::make_unique<QSerialPort>())
{
    m_port->setBaudRate(BaudRate);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // The port is also the context object, which lets the destructor drop both connections with
    // one disconnect call.
    QObject::connect(m_port.get(), &QSerialPort::readyRead, m_port.get(), [this] { DataReceived(); });
    QObject::connect(m_port.get(), &QSerialPort::errorOccurred, m_port.get(),
                     [this](QSerialPort::SerialPortError error) {
                         if (error != QSerialPort::NoError)
                             qCDebug(lcDebugOutput) << "Chime port" << m_port->portName() << "error:" << error
                                              << m_port->errorString();
                     });
}

TUSBChime::~TUSBChime()
{
    // No receive event may reach the links while the port goes away.
    QObject::disconnect(m_port.get(), nullptr, m_port.get(), nullptr);
    m_port->close();
}

void TUSBChime::SetPort(const QString &name)
{
    m_port->setPortName(name);
}

QString TUSBChime::GetPort() const
{
    return m_port->portName();
}

void TUSBChime::Open()
{
    if (m_port->isOpen())
        return;
    if (!m_port->open(QIODevice::ReadWrite))
        throw EBusError(QCoreApplication::translate("TUSBChime", "Connexion au port spécifié échoué") +
                        QStringLiteral(" (%1 : %2)").arg(m_port->portName(), m_port->errorString()));
}

void TUSBChime::Close()
{
    m_port->close();
}

bool TUSBChime::IsOpen() const
{
    return m_port->isOpen();
}

void TUSBChime::AddLink(TChimeLink *link)
{
    if (link)
        m_links.push_back(link);
}

void TUSBChime::RemoveLink(TChimeLink *link)
{
    // Erases every entry of this link, so one call is enough even if it was added twice.
    std::erase(m_links, link);
}

void TUSBChime::WriteBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    if (!m_port->isOpen()) {
        qCDebug(lcDebugOutput) << "Chime port not open:" << bytes.size() << "bytes not written";
        return;
    }
    const qint64 written =
        m_port->write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
    // The port buffers what it is given, so a full count means the bytes were queued, not that the
    // chime has received them.
    if (written != static_cast<qint64>(bytes.size()))
        qCDebug(lcDebugOutput) << "Chime port write failed:" << m_port->errorString();
}

void TUSBChime::SendValue(std::uint32_t value)
{
    TMyByteArray report{0x04};
    AppendBigEndian(report, value);
    WriteBytes(report);
}

void TUSBChime::SendBlock(std::uint32_t offset, std::span<const std::uint8_t> image)
{
    // Clamping the start keeps the subtraction below from wrapping. For a 130-byte image, offset
    // 100 gives start 100 and 30 bytes; offset 200 gives start 130 and none, yet the report still
    // goes out with 200 in its header.
    const size_t start = std::min<size_t>(offset, image.size());
    const size_t count = std::min<size_t>(image.size() - start, MaxBlockSize);
    TMyByteArray report{0x05};
    AppendBigEndian(report, offset);
    report.insert(report.end(), image.begin() + static_cast<std::ptrdiff_t>(start),
                  image.begin() + static_cast<std::ptrdiff_t>(start + count));
    WriteBytes(report);
}

void TUSBChime::DataReceived()
{
    ReportExceptions([this] {
        const qint64 count = m_port->bytesAvailable();
        if (count <= 0)
            return;
        if (count > m_receiveBufferSize) {
            // Left in the buffer, these bytes would make every later event
            // overflow as well: drop them so the link goes on with what follows.
            m_port->readAll();
            throw EBusError(QCoreApplication::translate("TUSBChime", "Dépassement de la mémoire tampon."));
        }
        // The bytes leave the port before any link runs, so a link that throws ends the walk and
        // the links after it do not get this chunk.
        const QByteArray chunk = m_port->read(count);
        const TMyByteArray bytes(chunk.begin(), chunk.end());
        // A link may remove itself or another one while we walk.
        const std::vector<TChimeLink *> links = m_links;
        for (TChimeLink *link : links) {
            // The walk uses the copy but checks the live list, so a link removed by an earlier
            // handler is skipped without being dereferenced. One added meanwhile waits for the
            // next event.
            if (std::find(m_links.begin(), m_links.end(), link) == m_links.end())
                continue;
            if (link->OnData)
                link->OnData(this, bytes);
        }
    });
}
