/*
 * Carries raw bytes between the program under test and the simulated installation over a
 * pseudo-terminal, TCP sockets or plain callbacks. Incoming bytes reach the installation through
 * Wire::Deliver, in whatever chunks the transport yields, and outgoing bytes go through each
 * wire's Write. The pseudo-terminal and TCP wires are driven by Qt signals, so they need a running
 * event loop to receive. After Kill a wire stays attached to its installation, but its Write sends
 * nothing more.
 */
#include "support/SimWires.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sim {

bool SerialLockExists(const QString &portName)
{
    // Where the serial port locks its device: "LCK.." and the name below
    // /dev with '/' as '_', in the first of the usual lock folders.
    QString lockName = portName;
    if (lockName.startsWith(QLatin1String("/dev/")))
        lockName.remove(0, 5);
    // "/dev/pts/7" has become "pts/7" by now and gives "LCK..pts_7".
    lockName = QStringLiteral("LCK..") + lockName.replace(QLatin1Char('/'), QLatin1Char('_'));
    // Only the presence of a file counts, not its owner, so a stale lock counts as well.
    for (const char *folder : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp", "/var/tmp",
                               "/var/lock/lockdev", "/run/lock"})
        if (QFile::exists(QLatin1String(folder) + QLatin1Char('/') + lockName))
            return true;
    return false;
}

bool OpenRawPseudoTerminal(int &master, int &slave, QString &portName, QString &error, bool baud38400)
{
    // The kernel hands out the lowest free number, and a program that has
    // just let go of that device may not have removed its lock file yet (a
    // test running beside this one, between closing its port and
    // unlocking): such a pair is kept open while the next one is taken, so
    // the number differs, and closed at the end.
    std::vector<std::pair<int, int>> locked;
    auto closeLocked = [&locked] {
        for (const auto &[m, s] : locked) {
            ::close(m);
            ::close(s);
        }
    };
    char name[256] = {};
    for (;;) {
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            // errno is read first, because the close calls in closeLocked may overwrite it.
            error = QString::fromLocal8Bit(std::strerror(errno));
            master = slave = -1;
            closeLocked();
            return false;
        }
        // Once 16 locked pairs are held, the next one is accepted even if it is locked, so
        // leftover lock files cannot keep the loop running.
        if (locked.size() >= 16 || !SerialLockExists(QString::fromLocal8Bit(name)))
            break;
        locked.emplace_back(master, slave);
    }
    closeLocked();
    portName = QString::fromLocal8Bit(name);
    // Raw mode turns off echo, line buffering and CR/LF translation, so binary frames pass
    // unaltered. The non-blocking master lets the loops in ReadMaster and WritePending end with
    // EAGAIN instead of stalling the thread.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    if (baud38400) {
        ::cfsetispeed(&raw, B38400);
        ::cfsetospeed(&raw, B38400);
    }
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    return true;
}

// --- Wire --------------------------------------------------------------------

Wire::Wire(Installation &installation)
    : m_installation(&installation)
{
    installation.Attach(this);
}

Wire::~Wire()
{
    // The pointer is null when the installation went first and called DetachFromInstallation.
    if (m_installation)
        m_installation->Detach(this);
}

void Wire::Deliver(const std::uint8_t *bytes, size_t count)
{
    if (m_installation && count > 0)
        m_installation->Receive(bytes, count);
}

// --- PtyWire -----------------------------------------------------------------

PtyWire::PtyWire(Installation &installation)
    : Wire(installation)
{
    // On failure both descriptors are -1 and the notifiers stay null, so Write and CloseAll must
    // cope with that state.
    if (!OpenRawPseudoTerminal(m_master, m_slave, m_portName, m_error, true))
        return;
    m_readNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &PtyWire::ReadMaster);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Write);
    // An idle terminal is nearly always writable, so an enabled notifier would fire continuously.
    // WritePending enables it only while bytes are waiting.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &PtyWire::WritePending);
}

PtyWire::~PtyWire()
{
    CloseAll();
}

void PtyWire::CloseAll()
{
    // The notifiers go before the descriptors are closed, so they never watch a closed or reused
    // number. Setting both to -1 makes a second call harmless, as when the destructor follows
    // Kill.
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    m_pending.clear();
}

void PtyWire::ReadMaster()
{
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            Deliver(buffer, static_cast<size_t>(n));
            if (m_master < 0)
                return; // killed by the installation meanwhile
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        // End of file or a hard error: nothing more will come.
        m_readNotifier->setEnabled(false);
        return;
    }
}

void PtyWire::Write(const Bytes &bytes)
{
    if (m_master < 0)
        return;
    // New bytes join the end of the queue, behind any that an earlier write left over, which keeps
    // the frames in order.
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    WritePending();
}

void PtyWire::WritePending()
{
    while (m_master >= 0 && !m_pending.empty()) {
        const ssize_t n = ::write(m_master, m_pending.data(), m_pending.size());
        if (n > 0) {
            // A write may take only part of the queue: of 10 bytes with 6 accepted, the last 4
            // move to the front and are tried next.
            m_pending.erase(m_pending.begin(), m_pending.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        // Any other error drops the queue, which also ends the loop.
        m_pending.clear();
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void PtyWire::Kill()
{
    CloseAll();
}

// --- TcpWire -----------------------------------------------------------------

TcpWire::TcpWire(Installation &installation, quint16 port, QTcpServer *server)
    : Wire(installation), m_server(server ? server : new QTcpServer)
{
    // This signal comes once a connection is in the pending queue, so Accept finds it there.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &TcpWire::Accept);
    m_server->listen(QHostAddress::LocalHost, port);
}

TcpWire::~TcpWire()
{
    for (const auto &client : m_clients)
        if (client) {
            // Cutting the signals first keeps abort from running the disconnected handler, which
            // would erase from m_clients during this loop.
            client->disconnect(this);
            client->abort();
            delete client.data();
        }
}

bool TcpWire::IsListening() const
{
    return m_server->isListening();
}

quint16 TcpWire::Port() const
{
    return m_server->serverPort();
}

void TcpWire::Accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Connections still queued when the wire was killed are refused here.
        if (m_killed) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The socket starts as a child of the server; from here the wire owns it.
        socket->setParent(this);
        m_clients.emplace_back(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray bytes = socket->readAll();
            Deliver(reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size()));
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), socket), m_clients.end());
            // Deletion is deferred because the socket is still emitting this signal.
            socket->deleteLater();
        });
    }
}

void TcpWire::Write(const Bytes &bytes)
{
    for (const auto &client : m_clients)
        if (client && client->state() == QAbstractSocket::ConnectedState)
            client->write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
}

void TcpWire::CloseClients()
{
    // Iterates over a copy, since a socket that disconnects at once removes itself from m_clients.
    // Kill does the same.
    for (const auto &client : std::vector<QPointer<QTcpSocket>>(m_clients))
        if (client)
            client->disconnectFromHost();
}

void TcpWire::Kill()
{
    // Set before the sockets are aborted, so code run by their signals already sees the wire as
    // dead.
    m_killed = true;
    m_server->close();
    for (const auto &client : std::vector<QPointer<QTcpSocket>>(m_clients))
        if (client)
            client->abort();
}

bool TcpWire::Alive() const
{
    return !m_killed;
}

// --- DirectWire --------------------------------------------------------------

DirectWire::DirectWire(Installation &installation, std::function<void(const Bytes &)> toProgram)
    : Wire(installation), ToProgram(std::move(toProgram))
{
}

void DirectWire::FromProgram(const Bytes &bytes)
{
    if (m_alive)
        Deliver(bytes.data(), bytes.size());
}

void DirectWire::Kill()
{
    if (!m_alive)
        return;
    // Cleared before the callback, so a Kill or FromProgram called from OnKilled does nothing.
    m_alive = false;
    if (OnKilled)
        OnKilled();
}

void DirectWire::Write(const Bytes &bytes)
{
    // Without a ToProgram callback, what the modules send is discarded.
    if (m_alive && ToProgram)
        ToProgram(bytes);
}

} // namespace sim
