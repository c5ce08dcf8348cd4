#pragma once

// A home controller on 127.0.0.1 for the tests of the home-controller link.

#include "support/NetPeers.h"

#include <cstdint>
#include <vector>

namespace nettest {

// A scripted home controller: it takes the hello, asks for the credentials,
// answers the login and the pass-through request as told, and keeps every
// message the client sent, decoded by the test's own reader.
class FakeController
{
public:
    struct TReceived
    {
        std::uint32_t type;
        QByteArray payload;
    };

    bool acceptLogin = true;
    bool grantPassThrough = true;
    bool answerPassThrough = true;
    // Sent instead of the login request, when set.
    QByteArray onHello;

    FakeController()
    {
        server.OnData = [this](TScriptedServer &, int connection, const QByteArray &chunk) { Take(connection, chunk); };
    }

    quint16 Port() const { return server.Port(); }
    void Send(const QByteArray &bytes) { server.Write(0, bytes); }
    bool Closed() const { return server.Count() > 0 && server.Connections()[0].socket == nullptr; }

    TScriptedServer server;
    QByteArray hello;
    std::vector<TReceived> messages;

private:
    static std::uint32_t Le32(const QByteArray &bytes, int at)
    {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        return value;
    }

    void Take(int connection, const QByteArray &chunk)
    {
        if (connection != 0)
            return;
        m_pending += chunk;
        if (hello.isEmpty()) {
            const int end = m_pending.indexOf('\x0F');
            if (end < 0)
                return;
            hello = m_pending.left(end + 1);
            m_pending.remove(0, end + 1);
            Send(onHello.isNull() ? Message(44) : onHello);
        }
        while (m_pending.size() >= 8 && m_pending.size() >= 8 + static_cast<qsizetype>(Le32(m_pending, 0))) {
            const int length = static_cast<int>(Le32(m_pending, 0));
            TReceived message{Le32(m_pending, 4), m_pending.mid(8, length)};
            m_pending.remove(0, 8 + length);
            messages.push_back(message);
            if (message.type == 44)
                Send(Message(45, acceptLogin ? Hex("01") : Hex("00")));
            else if (message.type == 55 && answerPassThrough)
                Send(Message(55, grantPassThrough ? Hex("01") : Hex("00")));
        }
    }

    QByteArray m_pending;
};

} // namespace nettest
