// Differential fuzz target of the frame parser: whatever the bytes and the
// chunk cuts (of one size up to 4096 bytes), the parser hands out exactly the frames that the simulator's
// independent stream decoder finds, less those with a bad priority byte
// (which the parser reports as errors).
#include "bus/Exception.h"
#include "bus/PacketParser.h"
#include "support/SimFrame.h"

#include <cstdio>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    ChecksumFunc = &sim::ChecksumUpTo;
    // Two leading bytes choose the cut, 1 to 4096 bytes: as much as the
    // transports hand over at once, so that Feed also has to take a chunk
    // in several passes through its buffer.
    if (size < 2)
        return 0;
    const size_t chunk = 1 + ((size_t{data[0]} << 8) | data[1]) % 4096;
    std::span<const std::uint8_t> stream(data + 2, size - 2);

    std::vector<sim::Bytes> expected;
    sim::StreamDecoder decoder;
    for (const auto &frame : decoder.Push(stream)) {
        if (frame.priority >= 0xF8 && frame.priority <= 0xFB)
            expected.push_back(frame.raw);
    }

    TPacketParser parser;
    std::vector<sim::Bytes> got;
    for (size_t at = 0; at < stream.size(); at += chunk) {
        const size_t n = std::min(chunk, stream.size() - at);
        parser.Feed(stream.data() + at, static_cast<int>(n),
                    [&](std::unique_ptr<TPacket> p) {
                        got.emplace_back(p->Frame().begin(), p->Frame().begin() + p->GetFrameLength());
                    },
                    [](const std::exception &) {});
    }
    if (got != expected) {
        auto dump = [](const char *what, const std::vector<sim::Bytes> &frames) {
            std::fprintf(stderr, "%s (%zu frames):\n", what, frames.size());
            for (const auto &f : frames) {
                for (auto b : f)
                    std::fprintf(stderr, " %02X", b);
                std::fprintf(stderr, "\n");
            }
        };
        dump("expected", expected);
        dump("parsed", got);
        std::abort();
    }
    return 0;
}
