// Fuzz target of the answers the connection wizard reads from the network:
// the JSON answer to the server beacon and the home controller's discovery
// answer. Whatever the bytes, an answer that is not taken leaves the row as
// it was; one that is taken gives the sender's address, a port in 1-65535,
// and the same row when it is applied once more.
#include "tools/BeaconAnswer.h"
#include "tools/DomaryDiscovery.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool Same(const THalyardServerNode &a, const THalyardServerNode &b)
{
    return a.IP == b.IP && a.HostName == b.HostName && a.Model == b.Model && a.Port == b.Port
        && a.RequiresAuthorization == b.RequiresAuthorization;
}

void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString sender = QStringLiteral("10.0.0.2");
    const THalyardServerNode before{QStringLiteral("10.0.0.1"), QStringLiteral("old"), QStringLiteral("XGW3"), 9, true};

    THalyardServerNode node = before;
    if (!ApplyBeaconAnswer(datagram, sender, node)) {
        if (!Same(node, before))
            Fail("an answer that was not taken changed the row");
    } else {
        if (node.IP != sender)
            Fail("the row does not carry the sender's address");
        if (node.Port < 1 || node.Port > 65535)
            Fail("the port is outside 1-65535");
        THalyardServerNode again = node;
        if (!ApplyBeaconAnswer(datagram, sender, again) || !Same(again, node))
            Fail("the same answer applied twice gave another row");
    }

    const QString version = DomaryAnswerVersion(datagram);
    if (version.isEmpty() != (size != 16))
        Fail("a discovery answer of 16 bytes has a version, any other none");
    return 0;
}
