/*
 * Checks the run-length coding of 128 by 128 black and white pictures, first as bare streams and
 * then inside a module's memory. A picture travels as 2048 group bytes of eight pixels: the tests
 * turn them into an image, encode it, compare the stream, and decode it back to group bytes. The
 * encoder is also run at fixed thresholds from 8 to 48, which serve as the reference for its own
 * best choice. The later tests share a fixture holding a memory, eight pictures and the ranges to
 * skip, and there an encode must come before any check of lengths, slots or snapshot bytes.
 */
#include "bus/Exception.h"
#include "core/MemoryRanges.h"
#include "core/ModuleMemory.h"
#include "models/EdgeLitOledPicture.h"
#include "core/ImageMerge.h"
#include "models/RLEncoder.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace rl_encoder_test {
namespace {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture from its 2048 group bytes.
QImage FromGroups(const Bytes &groups) { return UnpackPicture(groups); }

// Lays the runs end to end from the first group and leaves the rest black. {{20, 0xFF}, {1, 0x0F}}
// gives 20 white groups, one 0x0F and 2027 zeros.
Bytes Groups(std::initializer_list<std::pair<int, std::uint8_t>> runs)
{
    Bytes groups;
    for (auto [count, value] : runs)
        groups.insert(groups.end(), static_cast<size_t>(count), value);
    // Fills up with black, and would also cut a list that adds up to more than 2048 groups, so the
    // result has the full picture size whatever the runs are.
    groups.resize(OledPackedSize, 0);
    return groups;
}

// Takes the generator by reference, so successive calls go on in one sequence and give different
// pictures, while a fixed seed repeats the same ones on the next run.
Bytes RandomGroups(std::mt19937 &rng)
{
    Bytes groups(OledPackedSize);
    for (auto &b : groups)
        b = static_cast<std::uint8_t>(rng());
    return groups;
}

// Makes a new encoder for each call, so no threshold is carried from one picture to the next.
// EncodeBest leaves its choice in Threshold, which is why that field is read after the encode and
// not before.
Bytes Encoded(const Bytes &groups, int *threshold = nullptr)
{
    TRLEncoder encoder(FromGroups(groups));
    Bytes stream = encoder.EncodeBest();
    if (threshold)
        *threshold = encoder.Threshold;
    return stream;
}

// One picture with its exact stream. The stream is used both ways: the encoder must produce it and
// the decoder must turn it back into Groups.
struct TGolden
{
    const char *Name;
    Bytes Groups;
    Bytes Stream;
};

Bytes Repeat(Bytes pattern, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(RLEncoder, GoldenStreams)
{
    // No two neighbours are equal here: the bytes run A5 5A A4 5B A7 58, and the last one is 25,
    // which also differs from the black after it. With no run inside, the 256 groups show how a
    // literal is split after 255.
    Bytes literal256(256);
    for (size_t i = 0; i < literal256.size(); ++i)
        literal256[i] = static_cast<std::uint8_t>(i % 2 ? 0x5A : 0xA5) ^ static_cast<std::uint8_t>(i / 2);
    Bytes literalGroups = literal256;
    literalGroups.resize(OledPackedSize, 0);
    // The last 16 rows repeat 0x7F up to the end.
    Bytes tail7f = Groups({{2048 - 256, 0}});
    std::fill(tail7f.end() - 256, tail7f.end(), 0x7F);

    // A run is a count and a value, with at most 248 groups (0xF8). White takes 8 * 248 + 64 =
    // 2048 groups, hence eight F8 pairs and 40 FF. Black up to the end of the picture is left out
    // and 00 01 closes the stream, but the 1792 black groups ahead of the 0x7F tail must be coded,
    // as 7 * 248 + 56.
    const std::vector<TGolden> cases = {
        {"all black", Groups({}), {0x00, 0x01}},
        {"all white", Groups({{2048, 0xFF}}),
         Concat({Repeat({0xF8, 0xFF}, 8), {0x40, 0xFF, 0x00, 0x01}})},
        {"white over black", Groups({{1024, 0xFF}}), Concat({Repeat({0xF8, 0xFF}, 4), {0x20, 0xFF, 0x00, 0x01}})},
        {"one group", Groups({{8, 0}, {1, 0xAA}}), {0x08, 0x00, 0x01, 0xAA, 0x00, 0x01}},
        {"tail of 0x7F", tail7f, {0xF8, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0x00,
                                 0xF8, 0x00, 0x38, 0x00, 0xF8, 0x7F, 0x08, 0x7F, 0x00, 0x01}},
        {"literal of 256", literalGroups,
         Concat({{0x00, 0xFF}, Bytes(literal256.begin(), literal256.begin() + 255), {0x01, literal256[255]},
                 {0x00, 0x01}})},
    };
    for (const TGolden &c : cases) {
        SCOPED_TRACE(c.Name);
        int threshold = 0;
        EXPECT_EQ(Encoded(c.Groups, &threshold), c.Stream);
        // Decodes the expected stream and not the encoder's output, so an error made alike on both
        // sides can't cancel out.
        EXPECT_EQ(PackPicture(DecodePicture(c.Stream)), c.Groups);
        // Single groups are runs only at threshold 8.
        EXPECT_EQ(threshold, std::string(c.Name) == "literal of 256" ? 9 : 8);
    }
}

// A lone group between runs stays the two bytes 01 AA even when the threshold is far above its 8
// pixels. As a literal it would need the same count and value, so the threshold has no say here.
TEST(RLEncoder, SingleGroupIsARunAtEveryThreshold)
{
    TRLEncoder encoder(FromGroups(Groups({{8, 0}, {1, 0xAA}})));
    for (int threshold = 8; threshold <= 48; ++threshold) {
        encoder.Threshold = threshold;
        EXPECT_EQ(JoinSegments(encoder.Encode()), Bytes({0x08, 0x00, 0x01, 0xAA, 0x00, 0x01})) << threshold;
    }
    // A new bitmap is black throughout, so there is nothing to code before the end marker.
    TRLEncoder black(NewOledBitmap());
    for (int threshold = 8; threshold <= 48; ++threshold) {
        black.Threshold = threshold;
        EXPECT_EQ(JoinSegments(black.Encode()), Bytes({0x00, 0x01}));
    }
}

TEST(RLEncoder, SegmentsRecordWhereTheyStart)
{
    // The 20 white groups reach the threshold of 16 pixels and form the first segment, the single
    // 0x0F is the second and the end marker the third.
    TRLEncoder encoder(FromGroups(Groups({{20, 0xFF}, {1, 0x0F}})));
    encoder.Threshold = 16;
    const auto segments = encoder.Encode();
    // Stops the test on a wrong count, since the next lines index the segments.
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[1].Column, 32); // 160 pixels = row 1, column 32
    EXPECT_EQ(segments[1].Row, 1);
    EXPECT_EQ(segments[1].Data, Bytes({0x01, 0x0F}));
}

TEST(RLEncoder, RoundTripAndDeterminism)
{
    // The fixed seed makes a failing picture come back on the next run. The name put with each
    // picture tells which one failed.
    std::mt19937 rng(20261216);
    std::vector<std::pair<std::string, Bytes>> pictures;
    for (int i = 0; i < 4; ++i)
        pictures.emplace_back("random", RandomGroups(rng));
    // Runs near the 248-group chunk limit, each followed by another value.
    for (int n : {246, 247, 248, 249, 250, 496, 497, 1000})
        pictures.emplace_back("run " + std::to_string(n), Groups({{n, 0x3C}, {1, 0x11}, {5, 0x00}, {n, 0xFF}}));
    // Long literals (non-repeating) between runs, and short runs in a literal.
    for (int n : {1, 2, 254, 255, 256, 510, 511, 1023}) {
        // The literal starts at group 100 in a white picture, so white runs stand on both sides of
        // it. The longest, 1023 groups, ends at group 1122 and stays inside the 2048.
        Bytes g(OledPackedSize, 0xFF);
        // The values go up by 7 modulo 256 (1, 8, 15 and so on), so two neighbours are never
        // equal. The lengths 254 to 256, 510 and 511 lie around one and two full literals of 255.
        for (int k = 0; k < n; ++k)
            g[static_cast<size_t>(100 + k)] = static_cast<std::uint8_t>(k * 7 + 1);
        pictures.emplace_back("literal " + std::to_string(n), g);
    }
    for (int i = 0; i < 20; ++i) {
        Bytes g(OledPackedSize);
        size_t p = 0;
        while (p < g.size()) {
            // Pieces are 1 to 300 groups long, which crosses both the 248 limit of a run and the
            // 255 of a literal. The minimum cuts the last piece at the picture's end.
            const size_t len = std::min<size_t>(g.size() - p, rng() % 300 + 1);
            const bool literal = rng() % 2;
            // About one run in four is black, so black also turns up in the middle of a picture,
            // where it has to be coded like any other value.
            const auto value = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0 : rng());
            for (size_t k = 0; k < len; ++k)
                g[p + k] = literal ? static_cast<std::uint8_t>(rng()) : value;
            p += len;
        }
        pictures.emplace_back("mixed", g);
    }
    for (const auto &[name, groups] : pictures) {
        SCOPED_TRACE(name);
        int t1 = 0, t2 = 0;
        const Bytes first = Encoded(groups, &t1);
        // A second encoder given the same picture must return the same bytes and, below, the same
        // threshold.
        EXPECT_EQ(Encoded(groups, &t2), first);
        EXPECT_EQ(t1, t2);
        EXPECT_EQ(PackPicture(DecodePicture(first)), groups);
        // Every single threshold decodes back too, ending with one marker.
        TRLEncoder encoder(FromGroups(groups));
        for (int threshold : {8, 13, 16, 24, 48}) {
            encoder.Threshold = threshold;
            const Bytes stream = JoinSegments(encoder.Encode());
            // The next line steps back two bytes from the end, which needs a stream at least that
            // long.
            ASSERT_GE(stream.size(), 2u);
            EXPECT_EQ(Bytes(stream.end() - 2, stream.end()), Bytes({0x00, 0x01}));
            EXPECT_EQ(PackPicture(DecodePicture(stream)), groups) << threshold;
        }
    }
}

TEST(RLEncoder, BestThresholdIsTheLowestOfTheShortest)
{
    // Distinct groups with a pair now and then: the pairs cost less inside
    // the literals than as runs, so every threshold above 16 gives the same
    // shortest stream and 17 is the first of them.
    Bytes g(OledPackedSize);
    // The last two of each ten groups are equal: i = 8 gives 8 * 37 + 1 = 297, stored as 0x29, and
    // i = 9 repeats it. The next group is 0x73. The pair is 16 pixels long, so it is a run up to
    // threshold 16 and part of a literal from 17 on.
    for (size_t i = 0; i < g.size(); ++i)
        g[i] = static_cast<std::uint8_t>((i % 10 == 9 ? i - 1 : i) * 37 + 1);
    int threshold = 0;
    const Bytes best = Encoded(g, &threshold);
    TRLEncoder encoder(FromGroups(g));
    for (int t = 8; t <= 48; ++t) {
        encoder.Threshold = t;
        EXPECT_LE(best.size(), JoinSegments(encoder.Encode()).size()) << t;
    }
    EXPECT_EQ(threshold, 17);
}

// The best stream and its threshold are those of a search over every
// threshold from 8 to 48, whatever runs the picture holds: runs of one to
// seven groups at every band edge, and the lowest threshold of a tie.
TEST(RLEncoder, BestStreamIsTheShortestOverEveryThreshold)
{
    std::mt19937 rng(7);
    std::vector<Bytes> pictures;
    // Stretches of 0x5A take turns with changing values. Six groups are 48 pixels, the highest
    // threshold tried, and seven are 56, so the last picture's stretches stay runs at every
    // threshold.
    for (int run = 1; run <= 7; ++run) {
        Bytes g(OledPackedSize);
        for (size_t i = 0; i < g.size(); ++i)
            g[i] = static_cast<std::uint8_t>(i / static_cast<size_t>(run) % 2 == 0 ? 0x5A : i * 13 + 1);
        pictures.push_back(g);
    }
    for (int i = 0; i < 4; ++i) {
        Bytes g = RandomGroups(rng);
        // The bound leaves room for the longest fill: p is at most 2039 and seven groups from
        // there end at 2045. A step can be shorter than the run before it, so runs may overwrite
        // one another and leave shorter ones.
        for (size_t p = 0; p + 8 < g.size(); p += 1 + rng() % 24)
            std::fill_n(g.begin() + static_cast<std::ptrdiff_t>(p), 1 + rng() % 7, static_cast<std::uint8_t>(rng()));
        pictures.push_back(g);
    }
    for (size_t n = 0; n < pictures.size(); ++n) {
        SCOPED_TRACE(n);
        TRLEncoder reference(FromGroups(pictures[n]));
        Bytes shortest;
        int lowest = 0;
        for (int t = 8; t <= 48; ++t) {
            reference.Threshold = t;
            const Bytes stream = JoinSegments(reference.Encode());
            // The first pass has to store its stream, because no stream is shorter than the empty
            // start value. After that the strict comparison keeps the earlier threshold when two
            // lengths are equal.
            if (t == 8 || stream.size() < shortest.size()) {
                shortest = stream;
                lowest = t;
            }
        }
        int threshold = 0;
        EXPECT_EQ(Encoded(pictures[n], &threshold), shortest);
        EXPECT_EQ(threshold, lowest);
    }
}

TEST(RLEncoder, PackingErrorsAndWhite)
{
    // FAIL ends the test if nothing is thrown. Eight pixels go into one byte, so a length of 12
    // can't be packed.
    try {
        PackPixels(TPictureData(12, 0));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can not reduce array, length is 12"));
    }
    try {
        PackPixels(TPictureData{0, 1, 2, 0, 0, 0, 0, 0});
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can not reduce array, value of byte is 2"));
    }
    // The first pixel of a group becomes the highest bit: pixels 0 and 7 give 0x80 + 0x01 = 0x81,
    // and pixel 1 alone gives 0x40.
    EXPECT_EQ(PackPixels(TPictureData{1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}), Bytes({0x81, 0x40}));
    // Only exact white is lit.
    QImage colour(128, 128, QImage::Format_RGB32);
    // One step of blue below white must already count as dark. The lit pixel at column 9, row 1
    // has the index 128 + 9 = 137 checked below.
    colour.fill(qRgb(255, 255, 254));
    colour.setPixel(0, 0, qRgb(255, 255, 255));
    colour.setPixel(9, 1, qRgb(255, 255, 255));
    const TPictureData pixels = PictureDataFromBitmap(colour);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 1), 2);
    EXPECT_EQ(pixels[0], 1);
    EXPECT_EQ(pixels[137], 1);
}

TEST(RLEncoder, DecoderStaysInsideItsStreamAndPicture)
{
    struct TCase
    {
        const char *Name;
        Bytes Stream;
        Bytes Groups;
    };
    // A count without its value draws nothing, and a literal of 5 with 2 bytes left draws those 2.
    // A zero literal takes no room, and the end marker doesn't stop the decoder: the run after it
    // goes on at group 3. In the last case 8 * 248 + 7 = 1991 groups are taken, so 57 of the 255
    // literal bytes still fit.
    const std::vector<TCase> cases = {
        {"empty", {}, Groups({})},
        {"lone count", {0x05}, Groups({})},
        {"literal cut short", {0x00, 0x05, 0xAA, 0xBB}, Groups({{1, 0xAA}, {1, 0xBB}})},
        {"zero literal", {0x00, 0x00, 0x02, 0xF0}, Groups({{2, 0xF0}})},
        {"end then more", {0x03, 0xFF, 0x00, 0x01, 0x02, 0x0F}, Groups({{3, 0xFF}, {2, 0x0F}})},
        // 9 runs of 255 groups overflow the picture; the rest draws nothing.
        {"past the end", Repeat({0xFF, 0x81}, 20), Groups({{2048, 0x81}})},
        {"literal past the end", Concat({Repeat({0xF8, 0x00}, 8), {0x07, 0x00}, {0x00, 0xFF}, Bytes(255, 0xC3)}),
         Groups({{1991, 0x00}, {57, 0xC3}})},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A copy on the heap of exactly the stream's size: reads past it
        // show under the sanitizers.
        const auto heap = std::make_unique<std::uint8_t[]>(c.Stream.size() + 1);
        std::copy(c.Stream.begin(), c.Stream.end(), heap.get());
        EXPECT_EQ(PackPicture(DecodePicture({heap.get(), c.Stream.size()})), c.Groups);
    }
    // Group bytes beyond the first 2048 are ignored when a picture is unpacked.
    EXPECT_EQ(PackPicture(UnpackPicture(Bytes(3000, 0x55))), Bytes(OledPackedSize, 0x55));
}

namespace {

// The area doesn't begin at address 0, so an address worked out without this offset misses it and
// the test fails.
constexpr int Base = 100;

// The area holds eight lengths of two bytes and then eight slots of 2048 bytes, so slot 1 starts
// at 100 + 16 + 2048 = 2164.
struct TPictureArea : ::testing::Test
{
    TPictureArea()
    {
        memory.SetSize(Base + OledPictureAreaSize + 50);
        // The pictures are owned here, and the encoder gets plain pointers to them. A test can set
        // a pointer to null to make a page absent while the object itself lives on.
        for (auto &p : owned)
            p = std::make_unique<TEdgeLitOledPicture>();
        for (size_t i = 0; i < owned.size(); ++i)
            pictures[i] = owned[i].get();
    }
    // The low byte comes first: 00 08 is read as 0x0800.
    int Length(int page) const { return memory.GetByte(Base + 2 * page) | memory.GetByte(Base + 2 * page + 1) << 8; }
    int Slot(int page) const { return Base + 16 + 2048 * page; }
    void Encode() { EncodeEdgeLitOledPages(memory, pictures, Base, skip); }
    // An encode as a save makes it without an image as read: the bytes the
    // encoder marks to send get a snapshot byte that differs.
    void Save()
    {
        // Recording must start before the encode and be taken right after it, as the merge needs
        // the fields written in between. Putting the merged image and snapshot back into the
        // memory lets the tests read the outcome there.
        memory.StartFieldRecord();
        Encode();
        TImageMergeInput input;
        input.Fields = memory.TakeFieldRecord();
        input.Encoded = memory.GetMemory();
        input.Snapshot = memory.GetSnapshot();
        const TMergedImage saved = MergeImage(input);
        memory.RestoreImages(saved.Image, saved.Snapshot);
    }
    void Decode() { DecodeEdgeLitOledPages(memory, pictures, Base); }

    TModuleMemory memory;
    TMemoryRanges skip;
    std::array<std::unique_ptr<TEdgeLitOledPicture>, 8> owned;
    std::array<TEdgeLitOledPicture *, 8> pictures{};
};

} // namespace

TEST_F(TPictureArea, CodedPlainAndAbsentPagesRoundTrip)
{
    std::mt19937 rng(7);
    const Bytes random = RandomGroups(rng);
    owned[0]->SetBitmap(FromGroups(Groups({{1024, 0xFF}})));
    owned[1]->SetBitmap(FromGroups(random));
    pictures[2] = nullptr;
    Encode();
    // Four runs of 248, one of 32 and the end marker make 6 * 2 = 12 bytes. The random page gains
    // nothing from coding and is stored plain, with the length 0x0800 = 2048.
    EXPECT_EQ(Length(0), 12);
    EXPECT_EQ(Length(1), 0x0800);
    EXPECT_EQ(memory.GetByte(Base + 2), 0x00);
    EXPECT_EQ(memory.GetByte(Base + 3), 0x08);
    EXPECT_EQ(Length(2), 0xFFFF); // untouched
    EXPECT_EQ(Length(3), 2);      // a black page: the end marker only
    for (int k = 0; k < 2048; ++k)
        ASSERT_EQ(memory.GetByte(Slot(1) + k), random[static_cast<size_t>(k)]);
    // The skipped range begins right after the coded bytes and runs to the slot's last byte. A
    // plain page fills its slot, so none of it is skipped.
    EXPECT_TRUE(skip.Contains(Slot(0) + 12));
    EXPECT_TRUE(skip.Contains(Slot(0) + 2047));
    EXPECT_FALSE(skip.Contains(Slot(0) + 11));
    EXPECT_FALSE(skip.Contains(Slot(1) + 100));

    // Page 2 was never encoded and its length still reads 0xFFFF, so decoding must leave both the
    // picture and the text set here.
    TEdgeLitOledPicture fresh[8];
    fresh[2].Lines().GetLine(0).TextLeft = QStringLiteral("kept");
    fresh[2].SetBitmap(FromGroups(Groups({{5, 0x99}})));
    std::array<TEdgeLitOledPicture *, 8> targets{};
    for (size_t i = 0; i < 8; ++i)
        targets[i] = &fresh[i];
    DecodeEdgeLitOledPages(memory, targets, Base);
    EXPECT_EQ(PackPicture(fresh[0].GetBitmap()), Groups({{1024, 0xFF}}));
    EXPECT_EQ(PackPicture(fresh[1].GetBitmap()), random);
    EXPECT_EQ(PackPicture(fresh[2].GetBitmap()), Groups({{5, 0x99}}));
    EXPECT_EQ(fresh[2].Lines().GetLine(0).TextLeft, QStringLiteral("kept"));
}

TEST_F(TPictureArea, InvalidLengthKeepsThePictureAndReadsTheRest)
{
    // Page i has i + 1 lit groups, so a slot decoded into the wrong page would show.
    for (int i = 0; i < 8; ++i)
        owned[static_cast<size_t>(i)]->SetBitmap(FromGroups(Groups({{i + 1, 0xF0}})));
    Encode();
    std::array<TEdgeLitOledPicture, 8> read;
    std::array<TEdgeLitOledPicture *, 8> targets{};
    for (size_t i = 0; i < 8; ++i) {
        read[i].SetBitmap(FromGroups(Groups({{1, 0x01}})));
        targets[i] = &read[i];
    }
    // Five lengths that are no valid size: zero, one above 2048, two far above, and the value of
    // an untouched entry. The loop below stores them low byte first over pages 0 to 4, whose slots
    // still hold good streams.
    const std::vector<int> lengths = {0x0000, 0x0801, 0xFFFE, 0x8000, 0xFFFF};
    for (int i = 0; i < 5; ++i) {
        memory.SetByte(Base + 2 * i, static_cast<std::uint8_t>(lengths[static_cast<size_t>(i)] & 0xFF));
        memory.SetByte(Base + 2 * i + 1, static_cast<std::uint8_t>(lengths[static_cast<size_t>(i)] >> 8));
    }
    // The last slot's coded stream is read at the very end of the area.
    EXPECT_NO_THROW(DecodeEdgeLitOledPages(memory, targets, Base));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(PackPicture(read[static_cast<size_t>(i)].GetBitmap()), Groups({{1, 0x01}})) << i;
    for (int i = 5; i < 8; ++i)
        EXPECT_EQ(PackPicture(read[static_cast<size_t>(i)].GetBitmap()), Groups({{i + 1, 0xF0}})) << i;
}

TEST_F(TPictureArea, GrowingPageMarksItsNewBytesChanged)
{
    // A literal of n groups codes as 0, n, n bytes, then the end marker.
    auto literalPicture = [](int groups) {
        Bytes g(OledPackedSize, 0);
        for (int i = 0; i < groups; ++i)
            g[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i % 2 ? 0x11 : 0x22);
        return FromGroups(g);
    };
    owned[4]->SetBitmap(literalPicture(96)); // 100 bytes
    Encode();
    ASSERT_EQ(Length(4), 100);
    // From here the snapshot equals the memory, so a difference found later comes from the second
    // encode.
    memory.TakeSnapshot();
    Bytes old(2048);
    for (int k = 0; k < 2048; ++k)
        old[static_cast<size_t>(k)] = memory.GetByte(Slot(4) + k);
    // An encode adds to the ranges already there. Without this, bytes 100 to 299 of the slot would
    // still be skipped from the shorter stream.
    skip.Clear();
    Bytes g(OledPackedSize, 0);
    for (int i = 0; i < 294; ++i)
        g[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i % 2 ? 0x11 : 0x22);
    owned[4]->SetBitmap(FromGroups(g)); // 0, 255, 255 bytes, 0, 39, 39 bytes, 0, 1: 300 bytes
    Save();
    ASSERT_EQ(Length(4), 300);
    // The first 100 bytes were part of the old stream, so the snapshot keeps them. Bytes 100 to
    // 299 were unused tail until now and get the inverse of the new byte, which makes them differ
    // whatever the slot held before.
    for (int k = 0; k < 300; ++k) {
        // Below the old length the snapshot keeps what the module holds.
        const auto expected = static_cast<std::uint8_t>(k < 100 ? old[static_cast<size_t>(k)] : ~memory.GetByte(Slot(4) + k));
        ASSERT_EQ(memory.GetSnapshotByte(Slot(4) + k), expected) << k;
        ASSERT_FALSE(skip.Contains(Slot(4) + k));
    }
    EXPECT_TRUE(skip.Contains(Slot(4) + 300));
    EXPECT_TRUE(skip.Contains(Slot(4) + 2047));
    EXPECT_FALSE(skip.Contains(Slot(5)));

    // Plain after coded: the bytes from 300 on are marked changed too.
    memory.TakeSnapshot();
    skip.Clear();
    std::mt19937 rng(3);
    owned[4]->SetBitmap(FromGroups(RandomGroups(rng)));
    Save();
    ASSERT_EQ(Length(4), 2048);
    for (int k = 300; k < 2048; ++k)
        ASSERT_EQ(memory.GetSnapshotByte(Slot(4) + k), static_cast<std::uint8_t>(~memory.GetByte(Slot(4) + k))) << k;
    // A black page uses 2 bytes of its slot. Those keep the tails of neighbouring pages apart, so
    // they count as seven ranges, and the plain page adds none.
    EXPECT_EQ(skip.GetCount(), 7); // only the seven black pages' tails
}

} // namespace
} // namespace rl_encoder_test
