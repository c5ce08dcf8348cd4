#pragma once

#include "bus/ConnectionMethod.h"
#include "bus/Packet.h"
#include "bus/PacketParser.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class TCustomBus;

// Event types of the transports, the bus wrapper and TBusLink. Sender is the
// transport that raised the event (null only while the bus wrapper replaces
// its transport). The packet belongs to whoever fires the event and lives
// only for the call: a handler that keeps it takes a Clone().
using TBusNotifyEvent = std::function<void(TCustomBus *sender)>;
using TPacketEvent = std::function<void(TCustomBus *sender, const TPacket &packet)>;
using TBusErrorEvent = std::function<void(TCustomBus *sender, std::uint8_t code)>;

// Bus error codes passed to OnError. BusErrorText() gives the user's text.
enum TBusErrorCode : std::uint8_t {
    beAuthenticationFailed = 0, // login rejected; server dropped us right after the greeting
    beServerBusy = 1,           // home controller: maximum number of connections reached
    bePassThroughRefused = 2,   // home controller: pass-through not enabled for the user
    beServerClosed = 3,         // home controller ended the connection, or a socket error
    beConnectFailed = 4,        // port missing at open, connection refused, host not found
    beConnectionLost = 5,       // serial device removed or failing while open
    beUnexpected = 6,           // any other serial or TCP failure
};
constexpr int BusErrorCount = 7;

// The translated text of a bus error code; an unknown code gives its number.
QString BusErrorText(int code);

class TCustomBus;

// What the user is told of a bus error: the text of Code and, on a second
// line, where the link went (a port, a host and port) and the system's
// reason, as far as Bus knows them. Bus may be null.
QString BusErrorReport(const TCustomBus *bus, int code);

// The listener record registered with the bus wrapper. Assign the handlers
// you need; only assigned ones are called.
struct TBusLink
{
    TBusNotifyEvent OnConnected;
    TBusNotifyEvent OnDisconnected;
    TPacketEvent OnPacketReceived;
    TPacketEvent OnPacketSent;
    TBusNotifyEvent OnReady;
    TBusNotifyEvent OnStatusChanged;
    TBusErrorEvent OnError;
};

// The abstract transport. Every event fires on the main thread; exceptions
// raised by handlers travel back to whoever fired the event.
//
// A concrete transport implements Open, Close, GetConnected, QueuePacket,
// WritePacket, ClearQueue (and GetIsConnecting / GetDescription when it has
// them), reports received bytes through FeedReceived(), a fatal failure
// through StopWithError(), and calls DisconnectQuietly() first thing in its
// own destructor (the base destructor cannot reach the overrides any more).
class TCustomBus : public QObject
{
    Q_OBJECT

public:
    explicit TCustomBus(TConnectionMethod method, QObject *parent = nullptr);
    ~TCustomBus() override;

    TCustomBus(const TCustomBus &) = delete;
    TCustomBus &operator=(const TCustomBus &) = delete;

    // Events. Assigned by the bus wrapper.
    TBusNotifyEvent OnConnected;
    TBusNotifyEvent OnDisconnected;
    TBusNotifyEvent OnReady;
    TBusNotifyEvent OnStatusChanged;
    TPacketEvent OnPacketReceived;
    TPacketEvent OnPacketSent;
    TBusErrorEvent OnError;

    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool GetConnected() const = 0;
    virtual bool GetIsConnecting() const { return false; }

    // The simple sends queue with the default delay before and none after.
    virtual void Send(const TPacket &packet);
    virtual void Send(const TPacket &packet, const TPacketEvent &callback);
    virtual void Send(const TPacket &packet, int delay, const TPacketEvent &callback);

    // Sends a copy of Packet: the caller may reuse it at once. The delays
    // are milliseconds; what they mean is up to the transport (the serial
    // transport paces, the network transports write at once). Callback,
    // when assigned, runs after the frame was written, with the transport as
    // sender and the frame as sent.
    virtual void QueuePacket(const TPacket &packet, int delayBefore, int delayAfter,
                             const TPacketEvent &callback) = 0;
    // Writes one frame now (completing its checksum and end byte in place).
    virtual void WritePacket(TPacket &packet) = 0;
    virtual void ClearQueue() = 0;

    // One line naming the connection for status bars and titles.
    virtual QString GetDescription() const { return {}; }
    // Where the link goes, as the user typed it (a serial port, host:port);
    // empty when the transport has nothing to say.
    virtual QString GetEndpoint() const { return {}; }

    // The system's reason for the last failure (a serial port's or socket's
    // error text, a refused certificate), beyond its bus error code; empty
    // when there is nothing more to say.
    QString ErrorDetail() const { return m_errorDetail; }

    // Closes when connected, always fires OnDisconnected, then clears the
    // stop flag.
    void Disconnect();
    void OpenIfClosed();

    TConnectionMethod ConnectionMethod() const { return m_connectionMethod; }

    // Set after a fatal connection error; while set the bus counts as not
    // connected and nothing more is written. Disconnect() clears it.
    bool ShouldStopImmediately() const { return m_shouldStopImmediately; }
    void SetShouldStopImmediately(bool value) { m_shouldStopImmediately = value; }

    bool GetBufferFull() const { return m_bufferFull; }
    void SetBufferFull(bool value);
    bool BusActive() const { return m_busActive; }
    void SetBusActive(bool value);

    int DefaultDelay() const { return m_defaultDelay; }
    void SetDefaultDelay(int milliseconds) { m_defaultDelay = milliseconds; }

    // The Do operations fire the events; transports call them, subclasses
    // may extend them.
    virtual void DoConnected();
    virtual void DoDisconnected();
    virtual void DoReady();
    virtual void DoError(std::uint8_t code);
    // Applies the four bus-status commands (0x09 bus off, 0x0A bus active,
    // 0x0B receive buffer full, 0x0C receive buffer ready) before
    // OnPacketReceived fires; the status frames reach the listeners too.
    virtual void DoPacketReceived(const TPacket &packet);
    virtual void DoPacketSent(const TPacket &packet);
    virtual void DoStatusChanged();

protected:
    // Receive path for a chunk of any size: parses it and hands every frame
    // to DoPacketReceived. A frame that fails to parse goes to the debugger
    // output; an exception from a listener is reported through the shell
    // routine and the frames behind it are still delivered. Stops at once
    // when a listener frees the transport. Never throws.
    void FeedReceived(const std::uint8_t *bytes, int count);

    // First fatal failure of a connection: sets the stop flag and reports
    // Code through DoError. Later calls do nothing until Disconnect().
    // Returns whether this call reported.
    bool StopWithError(std::uint8_t code);
    void SetErrorDetail(const QString &detail) { m_errorDetail = detail; }

    // Disconnect() for destructors: a listener that raises is reported
    // through the shell routine instead of ending the program.
    void DisconnectQuietly() noexcept;

    TPacketParser &Parser() { return m_parser; }

private:
    TPacketParser m_parser;
    TConnectionMethod m_connectionMethod;
    QString m_errorDetail;
    bool m_shouldStopImmediately = false;
    bool m_bufferFull = false;
    bool m_busActive = true;
    int m_defaultDelay = 0;
};
