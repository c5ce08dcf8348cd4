#pragma once

// The program's three roads to a simulated installation, for tests that put
// an engine (TBrindo) on it:
//   Pty       - the serial transport on a real pseudo-terminal (PtyWire);
//   Tcp       - the network transport to a relay on 127.0.0.1 (TcpWire),
//               plain TCP after the TLS attempt fails;
//   InProcess - TSimBus, no operating-system link at all.
// Header only, like SimBus.h: the simulator does not link the program's
// libraries, the tests that include this do.

#include "bus/BusWrapper.h"
#include "bus/SerialBus.h"
#include "bus/ServerTrust.h"
#include "bus/TcpBus.h"
#include "core/Brindo.h"
#include "support/BrindoSim.h"
#include "support/SimBus.h"
#include "support/SimWires.h"

#include <QTemporaryDir>
#include <memory>
#include <string>

namespace sim {

enum class LinkKind { Pty, Tcp, InProcess };

inline std::string LinkKindName(LinkKind kind)
{
    switch (kind) {
    case LinkKind::Pty:
        return "Pty";
    case LinkKind::Tcp:
        return "Tcp";
    default:
        return "InProcess";
    }
}

// Keeps the installation's end of one road (the wire) and hands the
// program's end to an engine.
class EngineLink
{
public:
    EngineLink(Installation &installation, LinkKind kind) : m_installation(installation), m_kind(kind) {}

    // Puts a transport to the installation into Engine's bus wrapper and
    // waits until the engine is online. False, with Error() telling why,
    // when the road could not be opened. Serial requests leave 1 ms apart.
    bool Connect(TBrindo &engine, int timeoutMs = 15000)
    {
        std::unique_ptr<TCustomBus> bus = MakeBus();
        if (!bus)
            return false;
        engine.BusWrapper().SetBus(std::move(bus));
        if (!SpinUntil([&] { return engine.GetOnline(); }, timeoutMs)) {
            m_error = QStringLiteral("the engine did not come online");
            return false;
        }
        return true;
    }

    // The program's end of the road, or null (see Error()).
    std::unique_ptr<TCustomBus> MakeBus()
    {
        switch (m_kind) {
        case LinkKind::Pty: {
            auto pty = std::make_unique<PtyWire>(m_installation);
            if (!pty->IsOpen()) {
                m_error = pty->Error();
                return nullptr;
            }
            auto serial = std::make_unique<TSerialBus>();
            serial->SetPort(pty->PortName());
            serial->SetDefaultDelay(1);
            m_wire = std::move(pty);
            return serial;
        }
        case LinkKind::Tcp: {
            auto tcp = std::make_unique<TcpWire>(m_installation);
            if (!tcp->IsListening()) {
                m_error = QStringLiteral("the relay does not listen");
                return nullptr;
            }
            auto network = std::make_unique<TGenericNetworkBus>();
            network->SetHost(QStringLiteral("127.0.0.1"));
            network->SetPort(tcp->Port());
            network->SetTimings({5000, 200, 50}); // the relay speaks no TLS: plain after 200 ms
            network->SetTrust(m_trust);
            m_wire = std::move(tcp);
            return network;
        }
        default:
            return std::make_unique<TSimBus>(m_installation);
        }
    }

    QString Error() const { return m_error; }
    Wire *GetWire() const { return m_wire.get(); }

private:
    Installation &m_installation;
    LinkKind m_kind;
    QTemporaryDir m_dir;
    std::shared_ptr<TServerTrust> m_trust =
        std::make_shared<TServerTrust>(m_dir.filePath(QStringLiteral("trust.ini")));
    std::unique_ptr<Wire> m_wire;
    QString m_error;
};

} // namespace sim
