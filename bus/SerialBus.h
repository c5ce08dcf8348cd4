#pragma once

#include "bus/CustomBus.h"
#include "bus/DispatchClock.h"
#include "bus/UsbPnP.h"

#include <QPointer>
#include <QSerialPort>
#include <deque>
#include <memory>

// One queued send: a copy of the frame, its sent-callback and its delays.
struct TDispatchRequest
{
    TPacket packet;
    TPacketEvent callback;
    int delayBefore = 0; // least time between the end of the previous write and this one
    int delayAfter = 0;  // least pause imposed on the write that follows this one
};

// The paced send queue of the serial transport. Frames leave in order, each
// written on the owner's thread by the transport's WritePacket, then its
// callback runs, before the next frame is taken. When a frame is taken:
//  - it is held back only when more frames wait behind it, or when its own
//    delay-before has not passed since the end of the previous write;
//  - it is then held for max(delay-before - elapsed, previous delay-after).
// Nothing blocks: the wait is a timer. The queue stops draining while the
// transport's stop flag is set.
class TDispatcher
{
public:
    explicit TDispatcher(TCustomBus &bus, std::unique_ptr<TDispatchClock> clock = {});
    // Discards the queued requests and the one waiting for its turn.
    ~TDispatcher();

    TDispatcher(const TDispatcher &) = delete;
    TDispatcher &operator=(const TDispatcher &) = delete;

    void Enqueue(const TPacket &packet, int delayBefore, int delayAfter, const TPacketEvent &callback);
    // Removes and returns the oldest queued request (not the one taken).
    std::unique_ptr<TDispatchRequest> Dequeue();
    // Discards every queued request without calling back; a request already
    // taken is still written.
    void Clear();
    // Queued requests, not counting the one taken.
    int Count() const { return static_cast<int>(m_queue.size()); }
    bool Busy() const { return m_current != nullptr; }

    // The pacing rule: microseconds to hold a request that was just taken,
    // from its delays in milliseconds and the microseconds elapsed since the
    // end of the previous write (< 0: no previous write).
    static qint64 HoldTime(int delayBefore, int previousDelayAfter, qint64 elapsedUs, bool moreBehind);

private:
    void TakeNext();
    void WriteCurrent();

    TCustomBus &m_bus;
    std::unique_ptr<TDispatchClock> m_clock;
    std::deque<std::unique_ptr<TDispatchRequest>> m_queue;
    std::unique_ptr<TDispatchRequest> m_current;
    bool m_writing = false;
    bool m_hasWritten = false;
    qint64 m_previousWriteEnd = 0; // microseconds, on m_clock
    int m_previousDelayAfter = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The bus through a serial port (USB bus interface, gateway, plain serial
// line) at 38400 baud, 8N1, RTS on, DTR off, no flow control. Every frame
// goes through the paced send queue; the simple sends hold 50 ms before.
class TSerialBus : public TCustomBus
{
    Q_OBJECT

public:
    explicit TSerialBus(TConnectionMethod method = cnDirectCable, QObject *parent = nullptr);
    ~TSerialBus() override;

    // A serial transport for a detected USB bus interface: its connection
    // method and its port.
    static std::unique_ptr<TSerialBus> CreateForConnection(const TUSBConnectionInfo &info);

    QString Port() const { return m_port->portName(); }
    void SetPort(const QString &port)
    {
        m_port->setPortName(port);
        m_portText = port;
    }

    // The clock the next Open() gives its send queue (tests only).
    void SetDispatchClockFactory(std::function<std::unique_ptr<TDispatchClock>()> factory);

    void Open() override;
    void Close() override;
    bool GetConnected() const override;
    void QueuePacket(const TPacket &packet, int delayBefore, int delayAfter,
                     const TPacketEvent &callback) override;
    void WritePacket(TPacket &packet) override;
    void ClearQueue() override;
    QString GetDescription() const override;
    QString GetEndpoint() const override;

    // Bus error code for a port failure: a port missing at open gives 4, a
    // device that disappears or stops working while open 5, anything else
    // 6. Failures that are no failure of the link (a time-out, a line
    // control the driver does not offer) give -1.
    static int ErrorCodeFor(QSerialPort::SerialPortError error, bool portOpen);

private:
    void PortReadyRead();
    void PortError(QSerialPort::SerialPortError error);
    void HandleComError(QSerialPort::SerialPortError error);
    void ReleasePort();

    QSerialPort *m_port; // owned; see ReleasePort()
    QString m_portText;  // the port as it was given (a path stays a path)
    std::unique_ptr<TDispatcher> m_dispatcher;
    std::function<std::unique_ptr<TDispatchClock>()> m_clockFactory;
    int m_inPortEvent = 0;
    bool m_opening = false;
};
