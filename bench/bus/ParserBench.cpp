// Frames per second through the parser on a mixed stream: frames of every
// length, some garbage and some corrupted frames, fed in receive-sized chunks.
#include "bus/PacketParser.h"
#include "support/SimFrame.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Builds one pseudo-random byte stream and times the parser over it at three chunk sizes. The
// stream is made once and shared by the runs, so their results differ by chunking and not by
// content.
struct TStream
{
    sim::Bytes bytes;
    int frames = 0;
};

TStream MakeStream()
{
    // The fixed seed makes the stream repeatable; adding or reordering draws changes everything
    // after them.
    std::mt19937 rng(42);
    TStream s;
    while (s.bytes.size() < 64 * 1024) {
        // Gives 0 to 8 data bytes.
        sim::Bytes data(rng() % 9);
        for (auto &d : data)
            d = static_cast<std::uint8_t>(rng());
        auto frame = sim::Encode({static_cast<std::uint8_t>(0xF8 + rng() % 4),
                                  static_cast<std::uint8_t>(rng()), false, data});
        // About one frame in twenty has its second-last byte changed; XOR with a non-zero value
        // cannot leave it as it was.
        if (rng() % 20 == 0)
            frame[frame.size() - 2] ^= 0x5A; // corrupted: dropped by the parser
        else
            ++s.frames;
        s.bytes.insert(s.bytes.end(), frame.begin(), frame.end());
        if (rng() % 10 == 0)
            s.bytes.push_back(0x55);
    }
    return s;
}

void BM_ParseMixedStream(benchmark::State &state)
{
    ChecksumFunc = &sim::ChecksumUpTo;
    static const TStream stream = MakeStream();
    const size_t chunk = static_cast<size_t>(state.range(0));
    std::int64_t frames = 0;
    for (auto _ : state) {
        // A fresh parser per pass keeps leftover bytes from reaching the next one.
        TPacketParser parser;
        for (size_t at = 0; at < stream.bytes.size(); at += chunk) {
            // The last chunk may be shorter.
            const size_t n = std::min(chunk, stream.bytes.size() - at);
            parser.Feed(stream.bytes.data() + at, static_cast<int>(n),
                        [&](std::unique_ptr<TPacket> p) { benchmark::DoNotOptimize(p.get()); ++frames; });
        }
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.bytes.size()));
}

// The chunk size must stay above zero, or the feeding loop would not advance.
BENCHMARK(BM_ParseMixedStream)->Arg(1)->Arg(32)->Arg(1024);

} // namespace
