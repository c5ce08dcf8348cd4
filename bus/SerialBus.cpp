#include "bus/SerialBus.h"

#include "bus/Diagnostics.h"
#include "bus/Exception.h"

#include <QCoreApplication>
#include <algorithm>

// --- send queue --------------------------------------------------------------

TDispatcher::TDispatcher(TCustomBus &bus, std::unique_ptr<TDispatchClock> clock)
    : m_bus(bus), m_clock(clock ? std::move(clock) : std::make_unique<TTimerDispatchClock>())
{
}

TDispatcher::~TDispatcher()
{
    qCDebug(lcDebugOutput) << "TDispatcher.Destroy" << m_queue.size() << "requests discarded";
    m_clock->Stop();
}

void TDispatcher::Enqueue(const TPacket &packet, int delayBefore, int delayAfter, const TPacketEvent &callback)
{
    auto request = std::make_unique<TDispatchRequest>();
    request->packet.Assign(packet);
    request->callback = callback;
    request->delayBefore = delayBefore;
    request->delayAfter = delayAfter;
    m_queue.push_back(std::move(request));
    TakeNext();
}

std::unique_ptr<TDispatchRequest> TDispatcher::Dequeue()
{
    if (m_queue.empty())
        return nullptr;
    auto request = std::move(m_queue.front());
    m_queue.pop_front();
    return request;
}

void TDispatcher::Clear()
{
    m_queue.clear();
}

qint64 TDispatcher::HoldTime(int delayBefore, int previousDelayAfter, qint64 elapsedUs, bool moreBehind)
{
    const qint64 beforeUs = qint64(delayBefore) * 1000;
    // No previous write counts as an unbounded idle time.
    const bool beforeHasPassed = elapsedUs < 0 || beforeUs <= elapsedUs;
    if (!moreBehind && beforeHasPassed)
        return 0;
    const qint64 remaining = elapsedUs < 0 ? 0 : beforeUs - elapsedUs;
    return std::max<qint64>({remaining, qint64(previousDelayAfter) * 1000, 0});
}

void TDispatcher::TakeNext()
{
    if (m_current || m_writing || m_queue.empty() || m_bus.ShouldStopImmediately())
        return;
    m_current = Dequeue();
    const qint64 elapsed = m_hasWritten ? m_clock->NowUs() - m_previousWriteEnd : -1;
    const qint64 hold = HoldTime(m_current->delayBefore, m_previousDelayAfter, elapsed, !m_queue.empty());
    m_clock->Start(hold, [this] { WriteCurrent(); });
}

void TDispatcher::WriteCurrent()
{
    std::unique_ptr<TDispatchRequest> request = std::move(m_current);
    if (!request || m_bus.ShouldStopImmediately())
        return; // a fatal error came first: the queue stops here
    // The transport's listeners and the callback may free the transport and
    // with it this queue.
    const std::weak_ptr<bool> alive = m_alive;
    // Frames queued by the listeners or the callback are taken only after
    // this write has been recorded.
    m_writing = true;
    bool written = false;
    ReportExceptions([&] {
        m_bus.WritePacket(request->packet);
        written = true;
    });
    if (alive.expired())
        return;
    // A write that failed through the port's error path (the stop flag went
    // up under it) sent nothing: it gets no callback.
    if (written && !m_bus.ShouldStopImmediately() && request->callback)
        ReportExceptions([&] { request->callback(&m_bus, request->packet); });
    if (alive.expired())
        return;
    m_writing = false;
    m_previousWriteEnd = m_clock->NowUs();
    m_hasWritten = true;
    m_previousDelayAfter = request->delayAfter;
    TakeNext();
}

// --- serial transport --------------------------------------------------------

std::unique_ptr<TSerialBus> TSerialBus::CreateForConnection(const TUSBConnectionInfo &info)
{
    auto bus = std::make_unique<TSerialBus>(info.ConnectionMethod);
    bus->SetPort(info.PortName);
    return bus;
}

TSerialBus::TSerialBus(TConnectionMethod method, QObject *parent)
    : TCustomBus(method, parent), m_port(new QSerialPort)
{
    m_port->setBaudRate(QSerialPort::Baud38400);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    connect(m_port, &QSerialPort::readyRead, this, &TSerialBus::PortReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &TSerialBus::PortError);
    SetDefaultDelay(50);
}

TSerialBus::~TSerialBus()
{
    DisconnectQuietly();
    m_dispatcher.reset();
    ReleasePort();
}

void TSerialBus::ReleasePort()
{
    m_port->disconnect(this);
    m_port->close();
    // Freed from inside one of its own signals (a listener closed the bus
    // while handling a received frame): let it finish first.
    if (m_inPortEvent > 0)
        m_port->deleteLater();
    else
        delete m_port;
    m_port = nullptr;
}

void TSerialBus::SetDispatchClockFactory(std::function<std::unique_ptr<TDispatchClock>()> factory)
{
    m_clockFactory = std::move(factory);
}

void TSerialBus::Open()
{
    SetErrorDetail({});
    m_dispatcher = std::make_unique<TDispatcher>(*this, m_clockFactory ? m_clockFactory() : nullptr);
    // Failures while opening are handled once open() has returned, not from
    // inside it.
    m_opening = true;
    const bool opened = m_port->open(QIODevice::ReadWrite);
    if (opened) {
        // A pseudo-terminal or a bare USB bridge may not offer the modem
        // lines; that is no failure of the link.
        m_port->setDataTerminalReady(false);
        m_port->setRequestToSend(true);
    }
    m_opening = false;
    if (!opened) {
        HandleComError(m_port->error());
        return;
    }
    m_port->clearError();
    // A listener may close the connection from any of these events.
    QPointer<TSerialBus> self(this);
    DoConnected();
    if (self)
        DoReady();
}

void TSerialBus::Close()
{
    m_dispatcher.reset();
    m_port->close();
}

bool TSerialBus::GetConnected() const
{
    return m_port && m_port->isOpen();
}

void TSerialBus::QueuePacket(const TPacket &packet, int delayBefore, int delayAfter, const TPacketEvent &callback)
{
    if (!m_port->isOpen() || !m_dispatcher || ShouldStopImmediately())
        return;
    m_dispatcher->Enqueue(packet, delayBefore, delayAfter, callback);
}

void TSerialBus::WritePacket(TPacket &packet)
{
    if (ShouldStopImmediately())
        return;
    if (!m_port->isOpen())
        throw EBusError(QCoreApplication::translate("TSerialBus", "Echec de l'envoi. Le port est fermé."));
    TPacket::TFrame frame{};
    packet.BuildFrame(frame);
    // A failing write reports through errorOccurred (HandleComError), whose
    // listeners may free this transport.
    QPointer<TSerialBus> self(this);
    if (m_port->write(reinterpret_cast<const char *>(frame.data()), packet.GetFrameLength()) < 0 || !self)
        return;
    m_port->flush();
    if (!self || ShouldStopImmediately())
        return;
    DoPacketSent(packet);
}

void TSerialBus::ClearQueue()
{
    if (m_dispatcher)
        m_dispatcher->Clear();
}

QString TSerialBus::GetDescription() const
{
    return QCoreApplication::translate("TSerialBus", "Port %1").arg(Port().toUpper());
}

QString TSerialBus::GetEndpoint() const
{
    return m_portText;
}

int TSerialBus::ErrorCodeFor(QSerialPort::SerialPortError error, bool portOpen)
{
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError:
        return -1;
    case QSerialPort::DeviceNotFoundError:
        return portOpen ? beConnectionLost : beConnectFailed;
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        return portOpen ? beConnectionLost : beUnexpected;
    default:
        return beUnexpected;
    }
}

void TSerialBus::PortReadyRead()
{
    QPointer<TSerialBus> self(this);
    ++m_inPortEvent;
    const QByteArray bytes = m_port->readAll();
    FeedReceived(reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<int>(bytes.size()));
    if (self)
        --m_inPortEvent;
}

void TSerialBus::PortError(QSerialPort::SerialPortError error)
{
    if (m_opening)
        return;
    QPointer<TSerialBus> self(this);
    ++m_inPortEvent;
    ReportExceptions([&] { HandleComError(error); });
    if (self)
        --m_inPortEvent;
}

void TSerialBus::HandleComError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return; // clearError() announces itself too
    const int code = ErrorCodeFor(error, m_port->isOpen());
    if (code < 0) {
        m_port->clearError();
        return;
    }
    if (ShouldStopImmediately())
        return;
    SetErrorDetail(m_port->errorString());
    ClearQueue();
    // A dead port keeps signalling: close it once control is back in the
    // event loop (not from inside the port's own signal).
    if (m_port->isOpen()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (ShouldStopImmediately() && m_port->isOpen())
                    m_port->close();
            },
            Qt::QueuedConnection);
    }
    StopWithError(static_cast<std::uint8_t>(code));
}
