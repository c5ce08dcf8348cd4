/*
 * Checks that TPacketParser turns a raw byte stream back into frames however the bytes arrive. The
 * simulator's encoder builds the input, Append or Feed puts it into the parser, and Wire turns the
 * packets that come out into bytes again for comparison. After Append the tests pull packets
 * themselves, through Drain or ExtractPacket, while Feed hands them to a callback. Several tests
 * also look at Length afterwards, because the bytes left behind show whether rejected input was
 * dropped and unfinished input was kept.
 */
#include "bus/Exception.h"
#include "bus/PacketParser.h"
#include "support/ScopedValue.h"
#include "support/SimFrame.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace packet_parser_test {
namespace {

namespace {

using sim::Bytes;

Bytes Frame(std::uint8_t priority, std::uint8_t address, Bytes data, bool rtr = false)
{
    return sim::Encode(sim::Frame{priority, address, rtr, std::move(data)});
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

void Append(TPacketParser &parser, const Bytes &bytes)
{
    parser.Append(bytes.data(), static_cast<int>(bytes.size()));
}

// Frame() is a fixed 14-byte array, so the copy stops at GetFrameLength() and keeps the unused
// tail out of comparisons.
Bytes Wire(const TPacket &packet)
{
    return Bytes(packet.Frame().begin(), packet.Frame().begin() + packet.GetFrameLength());
}

// Extracts until nil; a parse error is recorded as an empty entry.
std::vector<Bytes> Drain(TPacketParser &parser)
{
    std::vector<Bytes> out;
    // The loop ends only if each throw has taken bytes out of the parser. A failure that leaves
    // the buffer unchanged would spin here, so this must not run while ChecksumFunc is null.
    for (;;) {
        try {
            auto packet = parser.ExtractPacket();
            if (!packet)
                return out;
            out.push_back(Wire(*packet));
        } catch (const Exception &) {
            // The shortest real frame has 6 bytes, so an empty entry cannot be mistaken for one.
            out.push_back({});
        }
    }
}

// Encodes to the 8 bytes 0F FB 10 02 FA 01 E9 04.
const Bytes A = Frame(0xFB, 0x10, {0xFA, 0x01});
const Bytes B = Frame(0xF8, 0x21, {0xCC, 1, 2, 3, 4, 5, 6, 7});
// With no data this is the shortest frame: 0F FB 05 40 B1 04, where 0x40 in byte 3 is the RTR bit.
const Bytes C = Frame(0xFB, 0x05, {}, true);

struct ParseCase
{
    const char *name;
    Bytes input;
    std::vector<Bytes> expected; // an empty entry stands for a parse error
    int leftOver;
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of a
    // byte dump.
    friend void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }
};

class ParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserCases, ExtractsExactlyTheFrames)
{
    const ParseCase &c = GetParam();
    TPacketParser parser;
    Append(parser, c.input);
    // Draining has to come before the length check, since leftOver counts what remains once no
    // more packets come out.
    EXPECT_EQ(Drain(parser), c.expected);
    EXPECT_EQ(parser.Length(), c.leftOver);
}

Bytes WithBadChecksumHolding0F()
{
    // A frame whose data holds a valid frame's start: 0F FB 10 ... inside.
    Bytes bad = Frame(0xF8, 0x01, {0x0F, 0xFB, 0x10, 0x02, 0xFA, 0x01, 0xE9, 0x04});
    // Index 12 is the checksum: 4 header bytes plus 8 data bytes come before it. Flipping every
    // bit always changes the value, here from EC to 13.
    bad[12] ^= 0xFF; // break the checksum
    return bad;
}

Bytes BadPriority()
{
    // 0xF7 lies just below the valid range F8 to FB. The encoder still adds a matching checksum
    // and end byte, so the priority is the only thing wrong with this frame.
    Bytes f = Frame(0xF7, 0x03, {0x01});
    return f;
}

// In BadChecksumRestartsAtInner0F the parser gives up the outer start byte, finds the 0F at index
// 4, reads A from indexes 4 to 11 and keeps 13 04, too short to judge. In BadEndByteDropped the
// first four bytes add up to 0x108, so checksum F8 is right and the 05 alone condemns the frame.
// In LengthNineRejectedAtOnce four bytes suffice for the refusal; waiting for nine data bytes
// would leave 4 instead of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParserCases,
    ::testing::Values(
        ParseCase{"GarbageInFront", Cat({{0x12, 0x34}, A}), {A}, 0},
        ParseCase{"TwoFramesOneChunk", Cat({A, B}), {A, B}, 0},
        ParseCase{"RtrFrame", C, {C}, 0},
        ParseCase{"BadChecksumRestartsAtInner0F", WithBadChecksumHolding0F(), {A}, 2},
        ParseCase{"BadEndByteDropped", Cat({Bytes{0x0F, 0xF8, 0x01, 0x00, 0xF8, 0x05}, C}), {C}, 0},
        ParseCase{"LengthNineRejectedAtOnce", Bytes{0x0F, 0xF8, 0x01, 0x09}, {}, 0},
        ParseCase{"LengthNineThenFrame", Cat({Bytes{0x0F, 0xF8, 0x01, 0x09}, A}), {A}, 0},
        ParseCase{"BadPriorityRaisesThenGoesOn", Cat({BadPriority(), A}), {{}, A}, 0},
        ParseCase{"FewerThanFourNeverDropped", Bytes{0x55, 0x66, 0x77}, {}, 3},
        ParseCase{"PartialFrameKept", Bytes(A.begin(), A.begin() + 5), {}, 5},
        ParseCase{"NoStartByteDropsAll", Bytes{1, 2, 3, 4, 5, 6, 7}, {}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PacketParser, HighBitsOfLengthByteAreIgnored)
{
    // 0x82 holds size 2 in its low bits plus the stray bit 0x80. The RTR bit 0x40 is clear, so
    // this must parse as a plain frame with two data bytes.
    Bytes f = {0x0F, 0xF8, 0x07, 0x82, 0xFA, 0x00};
    // The checksum covers the six bytes pushed so far, so it has to be computed before the end
    // byte is added.
    f.push_back(sim::Checksum(f));
    f.push_back(0x04);
    TPacketParser parser;
    Append(parser, f);
    auto packet = parser.ExtractPacket();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->GetDataSize(), 2);
    EXPECT_FALSE(packet->GetRtr());
    EXPECT_EQ(packet->GetCommand(), 0xFA);
}

TEST(PacketParser, FrameSplitOverTwoChunks)
{
    TPacketParser parser;
    // B is 14 bytes long; the first 6 hold the header and two data bytes, enough to know the
    // length but not to finish the frame.
    parser.Append(B.data(), 6);
    EXPECT_EQ(parser.ExtractPacket(), nullptr);
    EXPECT_EQ(parser.Length(), 6);
    parser.Append(B.data() + 6, static_cast<int>(B.size()) - 6);
    auto packet = parser.ExtractPacket();
    ASSERT_TRUE(packet);
    EXPECT_EQ(Wire(*packet), B);
    EXPECT_EQ(parser.ExtractPacket(), nullptr);
}

TEST(PacketParser, AppendBeyondBufferRaisesAndKeepsBytes)
{
    Bytes big(4097, 0x00);
    TPacketParser parser;
    try {
        parser.Append(big.data(), 4097);
        FAIL();
    } catch (const EBusError &e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Dépassement de la mémoire tampon."));
    }
    // The chunk was one byte too long and was refused whole; storing the first 4096 bytes would
    // leave a cut-off stream behind.
    EXPECT_EQ(parser.Length(), 0);
    parser.Append(big.data(), 4096);
    EXPECT_EQ(parser.Length(), 4096);
    EXPECT_THROW(parser.Append(big.data(), 1), EBusError);
    EXPECT_EQ(parser.Length(), 4096);
    // On a full buffer AppendAvailable reports that it took 0 bytes, where Append raises.
    EXPECT_EQ(parser.AppendAvailable(big.data(), 1), 0);
}

TEST(PacketParser, ConsumeSkipAndClear)
{
    TPacketParser parser;
    Append(parser, Bytes{0x0F, 0x01, 0x02, 0x0F, 0x03});
    parser.SkipToStart(); // searches from position 1
    // Position 0 already holds a 0F, so a search from there would never get past a rejected start
    // byte. From position 1 the next 0F is at index 3, which leaves 0F 03.
    EXPECT_EQ(parser.Length(), 2);
    parser.Consume(1);
    EXPECT_EQ(parser.Length(), 1);
    // Just 03 is left, and with no start byte to find the buffer empties.
    parser.SkipToStart();
    EXPECT_EQ(parser.Length(), 0);
    Append(parser, A);
    parser.Clear();
    EXPECT_EQ(parser.Length(), 0);
    EXPECT_EQ(parser.ExtractPacket(), nullptr);
}

// A chunk far larger than the parser's buffer goes in piece by piece and
// loses no frame.
TEST(PacketParser, FeedTakesChunksLargerThanTheBuffer)
{
    Bytes stream;
    std::vector<Bytes> expected;
    for (int i = 0; stream.size() < 3 * TPacketParser::BufferSize; ++i) {
        // The low byte of i is the address and the high byte goes into the data, so frames stay
        // distinct past 256 and a lost or swapped one shows. Each takes 8 bytes; a 4096-byte
        // buffer needs 1536 of them to be filled three times.
        Bytes f = Frame(0xF8, static_cast<std::uint8_t>(i), {0xFE, static_cast<std::uint8_t>(i >> 8)});
        stream.insert(stream.end(), f.begin(), f.end());
        expected.push_back(f);
    }
    TPacketParser parser;
    std::vector<Bytes> got;
    parser.Feed(stream.data(), static_cast<int>(stream.size()),
                [&](std::unique_ptr<TPacket> p) { got.push_back(Wire(*p)); });
    EXPECT_EQ(got, expected);
}

TEST(PacketParser, FeedReportsBadPriorityAndContinues)
{
    const Bytes input = Cat({A, BadPriority(), B});
    TPacketParser parser;
    std::vector<Bytes> got;
    int errors = 0;
    parser.Feed(input.data(), static_cast<int>(input.size()),
                [&](std::unique_ptr<TPacket> p) { got.push_back(Wire(*p)); },
                [&](const std::exception &) { ++errors; });
    EXPECT_EQ(got, (std::vector<Bytes>{A, B}));
    EXPECT_EQ(errors, 1);

    // Without an error handler the exception reaches the caller, after the
    // frames in front of the bad one were handed out.
    TPacketParser strict;
    got.clear();
    EXPECT_THROW(strict.Feed(input.data(), static_cast<int>(input.size()),
                             [&](std::unique_ptr<TPacket> p) { got.push_back(Wire(*p)); }),
                 Exception);
    EXPECT_EQ(got, std::vector<Bytes>{A});
    // The bad frame was already removed when the exception left Feed, and B was already in the
    // buffer, so a later drain gets B without a second error.
    EXPECT_EQ(Drain(strict), std::vector<Bytes>{B});
}

// A failure that removes nothing from the buffer would repeat forever on the
// same bytes: it reaches the caller instead of the error handler.
TEST(PacketParser, FeedGivesUpOnAFailureThatTakesNoBytes)
{
    // Declared outside the inner scope so that its bytes can be drained once the checksum function
    // is back in place.
    TPacketParser parser;
    int errors = 0;
    bool threw = false;
    {
        const TScopedValue checksum(ChecksumFunc, nullptr); // every frame check now fails without consuming
        try {
            parser.Feed(A.data(), static_cast<int>(A.size()), [](std::unique_ptr<TPacket>) {},
                        [&](const std::exception &) {
                            // Stops the test from hanging if Feed keeps reporting the same bytes.
                            // The runtime_error lands in the second catch, which leaves threw
                            // false and fails the test.
                            if (++errors > 10)
                                throw std::runtime_error("the feed loops on the same bytes");
                        });
        } catch (const EBusError &) {
            threw = true;
        } catch (const std::exception &) {
        }
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(Drain(parser), std::vector<Bytes>{A}) << "the bytes stay for a later attempt";
}

// Valid frames laced with garbage, cut at random points into chunks, come
// out exactly, whatever the cuts.
TEST(PacketParser, RandomChunksOfAGarbageLacedStream)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        // The seed fixes the generator's sequence, and the failure message names it so that a bad
        // stream can be run again.
        std::mt19937 rng(seed);
        auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xFF); };
        Bytes stream;
        std::vector<Bytes> expected;
        const int frames = 20 + static_cast<int>(rng() % 40);
        for (int i = 0; i < frames; ++i) {
            // Garbage without a start byte cannot fake a frame.
            const int junk = static_cast<int>(rng() % 5);
            for (int j = 0; j < junk; ++j) {
                std::uint8_t g = byte();
                stream.push_back(g == 0x0F ? 0x0E : g);
            }
            // Data runs from 0 to 8 bytes and may contain 0F. That does no harm, because a valid
            // frame is consumed whole and its data is not searched for a start.
            Bytes data(rng() % 9);
            for (auto &d : data)
                d = byte();
            const std::uint8_t priority = static_cast<std::uint8_t>(0xF8 + rng() % 4);
            Bytes f = Frame(priority, byte(), data, rng() % 2);
            stream.insert(stream.end(), f.begin(), f.end());
            expected.push_back(f);
        }
        TPacketParser parser;
        std::vector<Bytes> got;
        size_t at = 0;
        while (at < stream.size()) {
            // Pieces of 1 to 20 bytes against frames of 6 to 14 put cuts inside headers, data and
            // checksums, and sometimes deliver more than one frame at once.
            const size_t n = std::min<size_t>(1 + rng() % 20, stream.size() - at);
            parser.Feed(stream.data() + at, static_cast<int>(n),
                        [&](std::unique_ptr<TPacket> p) { got.push_back(Wire(*p)); });
            at += n;
        }
        ASSERT_EQ(got, expected) << "seed " << seed;
        // Garbage goes in front of a frame, never after the last one, so the stream ends on a
        // complete frame and nothing may remain.
        EXPECT_EQ(parser.Length(), 0);
    }
}

} // namespace

} // namespace
} // namespace packet_parser_test
