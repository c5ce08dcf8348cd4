// Fuzz target of the home controller's message reader: whatever the bytes
// and however they are cut into reads, the reader hands out exactly the
// whole messages that a straight walk over the stream finds, stops where the
// stream announces a length it cannot hold, and never reads past what it got.
#include "bus/DomaryProtocol.h"
#include "bus/Exception.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

struct Walked
{
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> messages;
    bool refused = false;
};

std::uint32_t Le32(const std::uint8_t *p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

Walked Walk(std::span<const std::uint8_t> stream)
{
    Walked walked;
    size_t at = 0;
    while (stream.size() - at >= 8) {
        const std::uint32_t length = Le32(&stream[at]);
        if (length > TDomaryReader::MaxPayload) {
            walked.refused = true;
            break;
        }
        if (stream.size() - at - 8 < length)
            break;
        walked.messages.push_back({Le32(&stream[at + 4]), {stream.begin() + at + 8, stream.begin() + at + 8 + length}});
        at += 8 + length;
    }
    return walked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t chunk = 1 + data[0] % 128;
    std::span<const std::uint8_t> stream(data + 1, size - 1);
    const Walked expected = Walk(stream);

    Walked got;
    TDomaryReader reader;
    size_t at = 0;
    try {
        while (at < stream.size()) {
            // Each read copies only what arrived into a buffer of exactly that size.
            const size_t n = std::min(chunk, stream.size() - at);
            std::vector<std::uint8_t> read(stream.begin() + at, stream.begin() + at + n);
            const int taken = reader.Append(read.data(), static_cast<int>(read.size()));
            at += static_cast<size_t>(taken);
            while (auto message = reader.Next()) {
                const auto *p = reinterpret_cast<const std::uint8_t *>(message->payload.constData());
                got.messages.push_back({message->type, {p, p + message->payload.size()}});
            }
            if (taken == 0 && reader.Room() == 0) {
                std::fprintf(stderr, "reader stalled with a full buffer\n");
                std::abort();
            }
        }
    } catch (const EBusError &) {
        got.refused = true;
    }
    if (got.messages != expected.messages || got.refused != expected.refused) {
        std::fprintf(stderr, "walked %zu messages (refused %d), reader gave %zu (refused %d)\n",
                     expected.messages.size(), expected.refused, got.messages.size(), got.refused);
        std::abort();
    }
    return 0;
}
