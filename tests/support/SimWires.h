#pragma once

// The ways the simulated installation is attached to the program.
//   PtyWire    - the far end of a real pseudo-terminal pair; point the serial
//                transport at PortName(). Kill() closes it: the program's
//                port fails as when a USB interface is pulled.
//   TcpWire    - a listener on 127.0.0.1 that relays raw frames both ways
//                (what a network bus server does) to every client. Kill()
//                aborts every connection and stops listening.
//   DirectWire - in-process: ToProgram receives what the modules send,
//                FromProgram() feeds the installation.
// A wire attaches itself to its installation on construction and detaches on
// destruction; it lives on the installation's thread.

#include "support/BrindoSim.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace sim {

// Opens a pseudo-terminal pair in raw mode (at 38400 baud when asked), the
// controlling side non-blocking, neither inherited by child processes.
// False, with Error set, when none could be opened.
// A pair whose device another process still holds locked is passed over.
bool OpenRawPseudoTerminal(int &master, int &slave, QString &portName, QString &error, bool baud38400);
// Whether a serial lock file exists for the device (e.g. /dev/pts/7).
bool SerialLockExists(const QString &portName);

class Wire : public QObject
{
    Q_OBJECT

public:
    explicit Wire(Installation &installation);
    ~Wire() override;

    virtual void Write(const Bytes &bytes) = 0;
    virtual void Kill() = 0;
    virtual bool Alive() const = 0;

    // Called by the installation when it goes first.
    void DetachFromInstallation() { m_installation = nullptr; }

protected:
    void Deliver(const std::uint8_t *bytes, size_t count);

private:
    Installation *m_installation;
};

class PtyWire : public Wire
{
    Q_OBJECT

public:
    explicit PtyWire(Installation &installation);
    ~PtyWire() override;

    // False when no pseudo-terminal could be opened (see Error()).
    bool IsOpen() const { return m_master >= 0; }
    QString Error() const { return m_error; }
    // The device path the program opens, e.g. /dev/pts/7.
    QString PortName() const { return m_portName; }

    void Write(const Bytes &bytes) override;
    void Kill() override;
    bool Alive() const override { return m_master >= 0; }

private:
    void ReadMaster();
    void WritePending();
    void CloseAll();

    int m_master = -1;
    int m_slave = -1; // held open so the master never reads end-of-file while the program is away
    QString m_portName;
    QString m_error;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    Bytes m_pending;
};

class TcpWire : public Wire
{
    Q_OBJECT

public:
    // Listens on 127.0.0.1:Port (0: any free port). Server, when given, is
    // used instead of a plain QTcpServer (a QSslServer, say) and owned.
    explicit TcpWire(Installation &installation, quint16 port = 0, QTcpServer *server = nullptr);
    ~TcpWire() override;

    bool IsListening() const;
    quint16 Port() const;
    int ClientCount() const { return static_cast<int>(m_clients.size()); }
    // Drops every client gracefully (the server closes the connection).
    void CloseClients();

    void Write(const Bytes &bytes) override;
    void Kill() override;
    bool Alive() const override;

private:
    void Accept();

    std::unique_ptr<QTcpServer> m_server;
    std::vector<QPointer<QTcpSocket>> m_clients;
    bool m_killed = false;
};

class DirectWire : public Wire
{
    Q_OBJECT

public:
    explicit DirectWire(Installation &installation, std::function<void(const Bytes &)> toProgram = {});

    std::function<void(const Bytes &)> ToProgram;
    // Called once when the link dies.
    std::function<void()> OnKilled;
    void FromProgram(const Bytes &bytes);

    void Write(const Bytes &bytes) override;
    void Kill() override;
    bool Alive() const override { return m_alive; }

private:
    bool m_alive = true;
};

} // namespace sim
